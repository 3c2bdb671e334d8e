// Every seed input of the fuzz targets, and every input a fuzzer found a
// fault with (fuzz/regressions/<target>/), run through the target's entry
// function: each check of the entry must hold for it.
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace lumetta::fuzz {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs every file of `folder` through `target`; the number of files run.
int runFolder(const FuzzTarget& target, const fs::path& folder) {
    int run = 0;
    if (!fs::is_directory(folder)) {
        return run;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        EXPECT_EQ(target.entry(readBytes(entry.path())), "") << entry.path();
        ++run;
    }
    return run;
}

} // namespace

void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

namespace {

class FuzzInputs : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzInputs, SeedsAndFoundFaultsPassEveryCheck) {
    const fs::path root = LUMETTA_FUZZ_FOLDER;
    const FuzzTarget& target = GetParam();
    // A target without seeds would start from nothing; the seeds must be found.
    EXPECT_GT(runFolder(target, root / "corpus" / target.name), 0) << target.name;
    runFolder(target, root / "regressions" / target.name);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace lumetta::fuzz
