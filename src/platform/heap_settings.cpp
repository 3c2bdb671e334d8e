#include "platform/heap_settings.h"

#include <malloc.h>

#include <mutex>

namespace lumetta {
namespace {

std::mutex settingsLock;
bool separate = false; // KeepLargeBlocksSeparate was called
int bookBuilds = 0;    // HeapForBookBuild scopes that exist

void apply(std::size_t largeBlock, std::size_t trim) {
    // Setting the threshold also turns off its automatic rise.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlock));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trim));
}

} // namespace

void KeepLargeBlocksSeparate() {
    std::lock_guard guard(settingsLock);
    separate = true;
    if (bookBuilds == 0) {
        apply(LARGE_BLOCK_BYTES, HEAP_TRIM_BYTES);
    }
}

HeapForBookBuild::HeapForBookBuild() {
    std::lock_guard guard(settingsLock);
    if (bookBuilds++ == 0 && separate) {
        apply(BOOK_LARGE_BLOCK_BYTES, BOOK_HEAP_TRIM_BYTES);
    }
}

HeapForBookBuild::~HeapForBookBuild() {
    std::lock_guard guard(settingsLock);
    if (--bookBuilds == 0 && separate) {
        apply(LARGE_BLOCK_BYTES, HEAP_TRIM_BYTES);
        // What the book took goes back now, not at some later free.
        malloc_trim(0);
    }
}

} // namespace lumetta
