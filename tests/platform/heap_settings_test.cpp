#include "platform/heap_settings.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace lumetta {
namespace {

// Whether a block of `bytes` gets a mapping of its own: the allocator's
// count of such mappings while it is held.
bool mappedOnItsOwn(std::size_t bytes) {
    const std::size_t before = mallinfo2().hblks;
    // Volatile, so that the compiler cannot leave out the allocation.
    void* volatile block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    const bool mapped = mallinfo2().hblks > before;
    std::free(block);
    return mapped;
}

// During a crawl a freed large block goes back to the system, however large
// the blocks freed before it; while a book is built (nested scopes too)
// large blocks stay in the heap, and afterwards the crawl's way is back.
TEST(HeapSettings, LargeBlocksAreMappedOnTheirOwnExceptWhileABookIsBuilt) {
    // Larger than the free memory a heap may keep at its top, from which a
    // block is served before any mapping is thought of.
    const std::size_t large = 2 * HEAP_TRIM_BYTES;
    KeepLargeBlocksSeparate();
    // Without the fixed threshold, freeing an 8 MB block would raise it past
    // `large`.
    void* volatile big = std::malloc(8 * 1024 * 1024);
    std::free(big);
    EXPECT_TRUE(mappedOnItsOwn(large));
    {
        const HeapForBookBuild outer;
        EXPECT_FALSE(mappedOnItsOwn(large));
        {
            const HeapForBookBuild inner;
            EXPECT_FALSE(mappedOnItsOwn(large));
        }
        EXPECT_FALSE(mappedOnItsOwn(large)) << "the outer scope still holds";
    }
    EXPECT_TRUE(mappedOnItsOwn(large));
}

} // namespace
} // namespace lumetta
