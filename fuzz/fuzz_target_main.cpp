// One libFuzzer target: LUMETTA_FUZZ_ENTRY names its entry function. A
// broken check is reported on stderr and aborts, so libFuzzer keeps the
// input as a crash.
#include "fuzz_entries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = lumetta::fuzz::LUMETTA_FUZZ_ENTRY(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz check failed: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
