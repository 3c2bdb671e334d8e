// Book compiler benchmark: our own compiler and chmcmd, side by side, on
// the same project.
//
//   lumetta_chm_compile_bench [--only ours|chmcmd] [--keep DIR] [--no-full-text]
//                             [FOLDER]
//
// Copies FOLDER (default: the PostgreSQL manual of postgresql-doc-15,
// /usr/share/doc/postgresql-doc-15/html) into a temporary project folder,
// writes a project (full-text index on) that lists every file, a contents file that names every
// page and an index file with one keyword per page, compiles it with each
// compiler in turn (or only the one named) and prints the time of the
// compile, the book's size and the peak memory (ours: of this process;
// chmcmd: of the child). chmcmd is skipped when it is not installed. Both
// books are checked with `7z t`. bench/chm_compile_compare.sh runs each
// compiler in a process of its own under /usr/bin/time -v.
#include "book/chm/chm_cmd_compiler.h"
#include "book/chm/native_chm_compiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool isPage(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".html" || extension == ".htm";
}

// The project: every file in [FILES], every page in the contents.
std::string writeProject(const fs::path& folder, bool fullText, std::size_t& files) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    files = names.size();
    std::string contents = "<HTML><BODY><UL>\r\n";
    std::string project =
        "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=bench.chm\r\n"
        "Contents file=bench.hhc\r\nIndex file=bench.hhk\r\nDefault topic=index.html\r\n"
        "Language=0x409\r\nTitle=Benchmark\r\nFull-text search=" +
        std::string(fullText ? "Yes" : "No") + "\r\n\r\n[FILES]\r\n";
    for (const std::string& name : names) {
        project += name + "\r\n";
        if (isPage(name)) {
            contents += "<LI> <OBJECT type=\"text/sitemap\">\r\n<param name=\"Name\" value=\"" +
                        name + "\">\r\n<param name=\"Local\" value=\"" + name +
                        "\">\r\n</OBJECT>\r\n";
        }
    }
    contents += "</UL></BODY></HTML>\r\n";
    writeText(folder / "bench.hhc", contents);
    // The same entries make the index: one keyword per page.
    writeText(folder / "bench.hhk", contents);
    const fs::path projectPath = folder / "bench.hhp";
    writeText(projectPath, project);
    return projectPath.string();
}

long peakKilobytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

void report(const char* name, lumetta::ChmCompiler& compiler, const std::string& project,
            const fs::path& book, int usageOf, const fs::path& keep) {
    fs::remove(book);
    const auto start = Clock::now();
    const bool ok = compiler.CompileHHP(
        project, [](std::string_view) { return true; }, [](std::string_view) { return true; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok || !fs::exists(book)) {
        std::printf("%-10s failed\n", name);
        return;
    }
    const std::string test = "7z t -bso0 -bsp0 '" + book.string() + "' > /dev/null 2>&1";
    const bool readable = std::system(test.c_str()) == 0;
    std::printf("%-10s %7.2f s  %10ju bytes  peak %6ld MB  7z: %s\n", name, seconds,
                static_cast<uintmax_t>(fs::file_size(book)), peakKilobytes(usageOf) / 1024,
                readable ? "ok" : "ERRORS");
    if (!keep.empty()) {
        fs::create_directories(keep);
        fs::copy_file(book, keep / (std::string(name) + ".chm"),
                      fs::copy_options::overwrite_existing);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string only;
    fs::path keep;
    bool fullText = true;
    int next = 1;
    for (; next < argc; ++next) {
        const std::string flag = argv[next];
        if (flag == "--no-full-text") {
            fullText = false;
        } else if ((flag == "--only" || flag == "--keep") && next + 1 < argc) {
            if (flag == "--only") {
                only = argv[++next];
            } else {
                keep = argv[++next];
            }
        } else {
            break;
        }
    }
    const fs::path source = argc > next ? argv[next] : "/usr/share/doc/postgresql-doc-15/html";
    if (!fs::is_directory(source)) {
        std::fprintf(stderr, "no folder %s\n", source.c_str());
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / "lumetta-chm-compile-bench";
    fs::remove_all(work);
    fs::copy(source, work, fs::copy_options::recursive);
    std::size_t files = 0;
    const std::string project = writeProject(work, fullText, files);
    std::printf("%s: %zu files\n", source.c_str(), files);

    if (only.empty() || only == "ours") {
        lumetta::NativeChmCompiler native;
        report("ours", native, project, work / "bench.chm", RUSAGE_SELF, keep);
    }
    lumetta::ChmcmdCompiler chmcmd;
    const bool chmcmdWanted = only.empty() || only == "chmcmd";
    if (chmcmdWanted && chmcmd.IsAvailable()) {
        report("chmcmd", chmcmd, project, work / "bench.chm", RUSAGE_CHILDREN, keep);
    } else if (chmcmdWanted) {
        std::printf("chmcmd    not installed\n");
    }
    fs::remove_all(work);
    return 0;
}
