// Crawl benchmark: the engine against wget on the same loopback site.
//
//   lumetta_crawl_bench [files] [runs]
//
// Generates a static site of `files` files (default 2000), serves it from an
// in-process HTTP server on 127.0.0.1, and times
//   - the engine with 10 workers fetching every URL of the site,
//   - wget -r -l inf -np (discovers the same files by following links),
//   - wget -i (fetches the same list of URLs),
// taking the median of `runs` runs (default 3). Then it queues many URL
// lines into a session's queues and reports the resident memory before and
// after, to show that queued URLs live on disk.
#include "site_generator.h"

#include "engine/web_session.h"
#include "job/options_store.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using lumetta::bench::GeneratedSite;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t countFiles(const fs::path& root) {
    std::size_t count = 0;
    if (!fs::exists(root)) {
        return 0;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// One engine run over every URL of the site; seconds, and the files written.
double runEngine(const std::string& base, const GeneratedSite& site, const fs::path& out,
                 std::size_t& filesWritten) {
    fs::remove_all(out);
    lumetta::TWebSession session(nullptr);
    session.addRootUrl("");
    std::vector<std::string> urls;
    for (const std::string& path : site.paths) {
        urls.push_back(base + path);
    }
    session.addCollectedUrls(urls);
    auto begin = Clock::now();
    session.start("", (out / "site_WEB_SRC" / "site.job").string(), 10);
    session.resumeAll();
    while (session.getState() != lumetta::STATE_STOPPED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    session.stopThread();
    filesWritten = countFiles(out / "site_WEB_SRC");
    return seconds;
}

// One engine run that discovers the site from its index page by following
// links (web-host mode), as wget -r does; seconds, and the files written.
double runEngineCrawl(const std::string& base, const fs::path& out, std::size_t& filesWritten) {
    fs::remove_all(out);
    lumetta::OptionsStore::instance().downloadOptions()->DOWN_MODE = lumetta::DOWN_MODE_SAME_HOST;
    lumetta::TWebSession session(nullptr);
    auto begin = Clock::now();
    session.start(base + "/index.html", (out / "site_WEB_SRC" / "site.job").string(), 10);
    session.resumeAll();
    while (session.getState() != lumetta::STATE_STOPPED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    session.stopThread();
    lumetta::OptionsStore::instance().downloadOptions()->DOWN_MODE = lumetta::DOWN_MODE_ALL_LINKS;
    // The job file and the shortcut are the engine's own, not site files.
    filesWritten = countFiles(out / "site_WEB_SRC") - 2;
    return seconds;
}

double runCommand(const std::string& command) {
    auto begin = Clock::now();
    int status = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (status != 0) {
        std::fprintf(stderr, "command failed (%d): %s\n", status, command.c_str());
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    fs::path work = fs::temp_directory_path() / ("lumetta-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    ::setenv("TMPDIR", work.c_str(), 1);
    GeneratedSite site = lumetta::bench::generateSite(work / "site", files);

    httplib::Server server;
    server.set_mount_point("/", (work / "site").string());
    // Enough server threads for every client connection, and no Nagle delay
    // between a response's header and body writes.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    lumetta::OptionsStore::instance().loadDefaults();
    lumetta::SystemOptions system = *lumetta::OptionsStore::instance().systemOptions();
    system.THREAD_NUM = 3; // 10 workers
    lumetta::OptionsStore::instance().setSystemOptions(system);
    lumetta::DownloadOptions download = *lumetta::OptionsStore::instance().downloadOptions();
    download.DOWN_TYPES = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    lumetta::OptionsStore::instance().setDownloadOptions(download);

    {
        std::ofstream list(work / "urls.txt");
        for (const std::string& path : site.paths) {
            list << base << path << "\n";
        }
    }

    std::vector<double> engine, engineCrawl, wgetRecursive, wgetList;
    std::size_t engineFiles = 0;
    std::size_t crawlFiles = 0;
    for (int run = 0; run < runs; ++run) {
        engine.push_back(runEngine(base, site, work / "engine", engineFiles));
        engineCrawl.push_back(runEngineCrawl(base, work / "engine-crawl", crawlFiles));
        fs::remove_all(work / "wget-r");
        wgetRecursive.push_back(runCommand("wget -q -r -l inf -np -P '" +
                                           (work / "wget-r").string() + "' '" + base +
                                           "/index.html'"));
        fs::remove_all(work / "wget-i");
        wgetList.push_back(runCommand("wget -q -x -P '" + (work / "wget-i").string() + "' -i '" +
                                      (work / "urls.txt").string() + "'"));
    }
    std::size_t wgetFiles = countFiles(work / "wget-r");

    std::printf("site: %zu files (%zu pages, %zu resources), %d runs, median seconds\n",
                site.paths.size(), site.pages, site.resources, runs);
    std::printf("engine, 10 workers, list: %8.3f s  (%zu files)\n", median(engine), engineFiles);
    std::printf("engine, 10 workers, crawl:%8.3f s  (%zu files, pages rewritten)\n",
                median(engineCrawl), crawlFiles);
    std::printf("wget -r -l inf -np:       %8.3f s  (%zu files)\n", median(wgetRecursive),
                wgetFiles);
    std::printf("wget -i (same URL list):  %8.3f s\n", median(wgetList));
    std::printf("engine crawl vs wget -r:  %.2fx\n", median(wgetRecursive) / median(engineCrawl));
    std::printf("engine list vs wget -r:   %.2fx\n", median(wgetRecursive) / median(engine));
    std::printf("engine speed vs wget -i:  %.2fx\n", median(wgetList) / median(engine));

    // Memory as the queues grow: the lines go to the queue files.
    {
        lumetta::TWebSession session(nullptr);
        session.addRootUrl("");
        long before = residentKilobytes();
        std::string line;
        for (int i = 0; i < 500000; ++i) {
            line = base + "/queued/folder" + std::to_string(i % 100) + "/page" + std::to_string(i) +
                   ".html\n";
            session.pageQueue.append(line);
        }
        long after = residentKilobytes();
        std::printf("resident memory: %ld kB before, %ld kB after queueing 500000 URLs\n", before,
                    after);
    }

    server.stop();
    serving.join();
    fs::remove_all(work);
    return 0;
}
