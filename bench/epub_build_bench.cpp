// Times the EPUB book of a finished job alone, without the crawl: the job
// file of a mirror in, the book beside it out.
//
//   lumetta_epub_build_bench JOB_PATH [runs]
#include "book/epub/epub_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s JOB_PATH [runs]\n", argv[0]);
        return 2;
    }
    const std::string jobPath = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    lumetta::ChmProjectInputs inputs;
    double best = 0;
    lumetta::EpubBuildSummary summary;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        summary = lumetta::BuildEpub(jobPath, inputs, nullptr);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = i == 0 ? seconds : std::min(best, seconds);
    }
    if (summary.result != lumetta::EpubBuildResult::BookWritten) {
        std::fprintf(stderr, "no book written\n");
        return 1;
    }
    std::printf("pages %zu, resources %zu, best of %d: %.2f s, %s\n", summary.pages,
                summary.resources, runs, best, lumetta::EpubBookPath(jobPath).c_str());
    return 0;
}
