// Checking a compiled book's file structure and repairing its directory
// header.
//
// A book starts with a file header ("ITSF") that gives the offset of the
// directory: a directory header ("ITSP") followed by fixed-size chunks. The
// listing chunks ("PMGL") hold the names of the book's files and are
// chained by their previous and next chunk numbers; index chunks ("PMGI")
// speed up lookups. The directory header names the first and the last
// listing chunk; readers that enumerate the book start at the first.
//
// chmcmd writes 1 instead of 0 as the first listing chunk once a book's
// directory grows past one chunk (about a hundred files), and readers then
// lose the files of chunk 0, "#SYSTEM" among them.
#pragma once

#include <cstdint>
#include <string>

namespace lumetta {

// Sizes and fields of the headers, as offsets into each header.
inline constexpr uint32_t CHM_FILE_HEADER_MIN_BYTES = 0x58;
inline constexpr uint32_t CHM_FILE_HEADER_LENGTH_FIELD = 0x08;
inline constexpr uint32_t CHM_DIRECTORY_OFFSET_FIELD = 0x48;
inline constexpr uint32_t CHM_DIRECTORY_HEADER_BYTES = 0x54;
inline constexpr uint32_t CHM_CHUNK_SIZE_FIELD = 0x10;
inline constexpr uint32_t CHM_FIRST_LISTING_FIELD = 0x20;
inline constexpr uint32_t CHM_CHUNK_COUNT_FIELD = 0x2C;
// Chunk sizes and counts accepted; real books use 4096-byte chunks.
inline constexpr uint32_t CHM_MAX_CHUNK_BYTES = 1u << 20;
inline constexpr uint32_t CHM_MAX_CHUNKS = 1u << 20;

enum class ChmDirectoryRepair {
    Correct,    // the header already named the first listing chunk
    Corrected,  // it named another chunk and now names the first
    Unreadable, // not a book, cut short, or no listing chunk starts the chain
};

// True when `path` is a regular file that starts with a book's file header
// and is larger than that header.
bool IsChmBook(const std::string& path);

// Makes the directory header of the book at `path` name the listing chunk
// that has no previous chunk as the first. Writes four bytes in place at
// most.
ChmDirectoryRepair RepairFirstListingChunk(const std::string& path);

} // namespace lumetta
