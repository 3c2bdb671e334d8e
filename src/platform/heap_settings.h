// How the program's heap hands memory back.
//
// The C library's allocator serves large blocks from mappings of their own,
// returned to the system when freed, but after such a block is freed it
// raises the size from which it does so (up to 32 MB). A crawl that meets a
// page of a megabyte or more then keeps that page, its copies and its link
// lists in the heaps of the worker threads that handled it, and the memory
// stays with the process long after the page is done.
#pragma once

#include <cstddef>

namespace lumetta {

// Blocks of this size or more always get a mapping of their own.
inline constexpr std::size_t LARGE_BLOCK_BYTES = 128 * 1024;

// Fixes the size from which blocks are mapped on their own at
// LARGE_BLOCK_BYTES, so that freed large blocks go back to the system. Call
// once, first thing in main, before any thread starts.
void KeepLargeBlocksSeparate();

} // namespace lumetta
