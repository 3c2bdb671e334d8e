// Full-text index benchmark: what the book's search index costs on the
// realistic generated site.
//
//   lumetta_full_text_bench [PAGES] [LANGUAGE_ID]
//
// Writes the realistic site (default 500 pages) into a temporary folder,
// reads the text of every page (IsPageFile) as the compiler does
// (ReadChmPageText), builds
// the full-text index of all pages and prints the time of each step, the
// words and leaves of the index, its size and its size compressed the way
// the book stores it (LZX with the compiler's settings). Then compiles the
// whole site (every file in [FILES]) with our compiler twice, with
// "Full-text search=Yes" and "=No", and prints the time and the book's size
// of each. The language id (default 0x409) decides the code page the words
// are stored in.
#include "book/chm/chm_full_text_index.h"
#include "book/chm/chm_page_text.h"
#include "book/chm/lzx_compressor.h"
#include "book/chm/native_chm_compiler.h"
#include "html/page_file.h"
#include "site_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t pages = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
    const auto languageId =
        static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0x409);
    const fs::path folder =
        fs::temp_directory_path() / ("lumetta-full-text-" + std::to_string(::getpid()));
    lumetta::bench::generateRealisticSite(folder, "127.0.0.1:8080", pages);

    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && lumetta::IsPageFile(entry.path().string())) {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());

    auto start = Clock::now();
    std::vector<lumetta::ChmPageText> texts;
    std::size_t pageBytes = 0;
    std::size_t textBytes = 0;
    for (const fs::path& path : paths) {
        pageBytes += fs::file_size(path);
        if (auto text = lumetta::ReadChmPageText(path.string())) {
            textBytes += text->title.size() + text->text.size();
            texts.push_back(std::move(*text));
        }
    }
    const double readSeconds = secondsSince(start);

    start = Clock::now();
    lumetta::ChmFullTextIndex index(languageId);
    uint32_t number = 0;
    for (const lumetta::ChmPageText& text : texts) {
        index.addTopic(number++, text.title, text.text);
    }
    const double splitSeconds = secondsSince(start);
    start = Clock::now();
    lumetta::ChmFullTextFigures figures;
    const std::optional<std::string> bytes = index.build(&figures);
    const double buildSeconds = secondsSince(start);
    if (!bytes) {
        std::fprintf(stderr, "the index does not fit\n");
        fs::remove_all(folder);
        return 1;
    }

    start = Clock::now();
    lumetta::LzxCompressor compressor(lumetta::NativeChmSettings{}.lzx);
    compressor.write(*bytes);
    compressor.finish();
    const double compressSeconds = secondsSince(start);

    std::printf("pages indexed:          %zu (%zu bytes of HTML, %zu bytes of text)\n",
                texts.size(), pageBytes, textBytes);
    std::printf("read and extract (s):   %.3f\n", readSeconds);
    std::printf("split words (s):        %.3f\n", splitSeconds);
    std::printf("build index (s):        %.3f\n", buildSeconds);
    std::printf("compress index (s):     %.3f\n", compressSeconds);
    std::printf("words / entries:        %zu / %zu\n", figures.words, figures.entries);
    std::printf("leaves x node bytes:    %zu x %u\n", figures.leaves, figures.nodeBytes);
    std::printf("index bytes:            %zu\n", bytes->size());
    std::printf("index bytes compressed: %zu\n", compressor.output().size());

    // The whole compile, with and without the index.
    std::string files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files += entry.path().lexically_relative(folder).generic_string() + "\r\n";
        }
    }
    char language[16];
    std::snprintf(language, sizeof language, "0x%x", languageId);
    for (const char* fullText : {"Yes", "No"}) {
        const fs::path project = folder / "bench.hhp";
        {
            std::ofstream out(project, std::ios::binary);
            out << "[OPTIONS]\r\nCompiled file=bench.chm\r\nDefault topic=index.html\r\n"
                << "Language=" << language << "\r\nFull-text search=" << fullText
                << "\r\n[FILES]\r\n"
                << files;
        }
        lumetta::NativeChmCompiler compiler;
        start = Clock::now();
        const bool ok = compiler.CompileHHP(
            project.string(), [](std::string_view) { return true; },
            [](std::string_view) { return true; });
        const double seconds = secondsSince(start);
        std::printf("compile, full-text %-3s %s: %.3f s, book %ju bytes\n", fullText,
                    ok ? "ok" : "FAILED", seconds,
                    static_cast<uintmax_t>(ok ? fs::file_size(folder / "bench.chm") : 0));
    }
    fs::remove_all(folder);
    return 0;
}
