// How the program's heap hands memory back.
//
// The C library's allocator serves large blocks from mappings of their own,
// returned to the system when freed, but after such a block is freed it
// raises the size from which it does so (up to 32 MB). A crawl that meets a
// page of a megabyte or more then keeps that page, its copies and its link
// lists in the heaps of the worker threads that handled it, and the memory
// stays with the process long after the page is done.
//
// Building a book is the other way round: it makes and frees large blocks
// (page texts, index lists, compressed frames) all the time, and mapping
// each of them anew costs it a tenth of its time. While a book is built the
// allocator keeps them.
#pragma once

#include <cstddef>

namespace lumetta {

// Blocks of this size or more get a mapping of their own during a crawl.
inline constexpr std::size_t LARGE_BLOCK_BYTES = 128 * 1024;
// Free memory at the top of a heap beyond this goes back to the system.
inline constexpr std::size_t HEAP_TRIM_BYTES = 1024 * 1024;
// The same two sizes while a book is built.
inline constexpr std::size_t BOOK_LARGE_BLOCK_BYTES = 32 * 1024 * 1024;
inline constexpr std::size_t BOOK_HEAP_TRIM_BYTES = 64 * 1024 * 1024;

// Fixes the sizes above for the crawl. Call once, first thing in main,
// before any thread starts; without it the allocator keeps its own ways and
// HeapForBookBuild changes nothing.
void KeepLargeBlocksSeparate();

// While one exists, large blocks stay in the heap (a book is being built);
// when the last one ends, the crawl's sizes are back and the free memory
// of the heaps goes back to the system. Scopes may nest and may exist on
// several threads at once.
class HeapForBookBuild {
public:
    HeapForBookBuild();
    ~HeapForBookBuild();
    HeapForBookBuild(const HeapForBookBuild&) = delete;
    HeapForBookBuild& operator=(const HeapForBookBuild&) = delete;
};

} // namespace lumetta
