// Helpers of the help book tests: the fixture site as a job's source
// folder, file reading, and running the reader programs that check a book.
#pragma once

#include "job/job_file.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumetta::testing {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every LF of `text` as CR LF.
inline std::string withCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

inline void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
}

// The done records of the fixture job: the root page, pages with depth
// bytes, an empty page, a query page, a repeated page, a line too short
// to be a record and a page whose title holds references and quotes.
inline JobFileContents fixtureJob() {
    JobFileContents job;
    job.root = "http://example.com/index.html";
    job.done = {
        "http://example.com/index.html",
        "\x01http://example.com/docs/a.html",
        "\x01http://example.com/docs/b.htm",
        "\x01http://example.com/docs/cut.html",
        "\x01http://example.com/empty.html",
        "\x02http://example.com/list.php?id=5",
        "\x01http://example.com/docs/a.html",
        "ab",
        "\x02http://example.com/docs/notitle.html",
        "\x02http://example.com/docs/quoted.html",
    };
    job.pendingPages = {"\x02http://example.com/never.html"};
    return job;
}

// A job made of the fixture site: "<temp>/site/site_WEB_SRC/site.v2.job"
// and the site beside it, plus an empty folder (git keeps none).
class FixtureJob {
public:
    explicit FixtureJob(const JobFileContents& job = fixtureJob()) {
        sourceFolder_ = folder_.path() / "site" / "site_WEB_SRC";
        std::filesystem::create_directories(sourceFolder_);
        std::filesystem::copy(std::filesystem::path(LUMETTA_TEST_FIXTURES) / "book" / "chm_site",
                              sourceFolder_, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(sourceFolder_ / "example.com" / "emptydir");
        jobPath_ = (sourceFolder_ / "site.v2.job").string();
        EXPECT_TRUE(WriteJobFile(jobPath_, job));
    }

    const std::string& jobPath() const { return jobPath_; }
    std::string sourceFolder() const { return sourceFolder_.string(); }
    const std::filesystem::path& sourcePath() const { return sourceFolder_; }

    // Names in the source folder, relative, that start with "~".
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sourceFolder_)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("~")) {
                names.push_back(name);
            }
        }
        return names;
    }

private:
    TestTempFolder folder_;
    std::filesystem::path sourceFolder_;
    std::string jobPath_;
};

// The Name value of every page entry of a contents or index file, by its
// Local value (folder entries have none).
inline std::map<std::string, std::string> namesByLocal(const std::string& sitemap) {
    std::map<std::string, std::string> names;
    const std::string nameMarker = "name=\"Name\" value=\"";
    const std::string localMarker = "name=\"Local\" value=\"";
    for (std::size_t at = sitemap.find(nameMarker); at != std::string::npos;
         at = sitemap.find(nameMarker, at)) {
        at += nameMarker.size();
        const std::string name = sitemap.substr(at, sitemap.find('"', at) - at);
        const std::size_t local = sitemap.find(localMarker, at);
        const std::size_t nextName = sitemap.find(nameMarker, at);
        if (local == std::string::npos || (nextName != std::string::npos && nextName < local)) {
            continue; // a folder entry
        }
        const std::size_t value = local + localMarker.size();
        names[sitemap.substr(value, sitemap.find('"', value) - value)] = name;
    }
    return names;
}

struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output and error
};

// Runs `argv` (looked up in PATH) with its output captured, no shell.
inline ProgramRun runProgram(const std::vector<std::string>& argv) {
    ProgramRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& arg : copies) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 ||
               (got < 0 && errno == EINTR)) {
            if (got > 0) {
                run.output.append(buffer, static_cast<std::size_t>(got));
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(pipeEnds[0]);
    return run;
}

} // namespace lumetta::testing
