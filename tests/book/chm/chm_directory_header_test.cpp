/*
 * Builds small book skeletons in memory, writes them to a file and checks what IsChmBook and
 * RepairFirstListingChunk make of them. The repair must find the listing chunk that has no
 * previous chunk and store its number in the directory header. A damaged file must be reported as
 * Unreadable and keep its bytes. The skeletons hold just the signatures, sizes and links, with no
 * file entries in their chunks.
 */
#include "book/chm/chm_directory_header.h"

#include "book/chm/chm_test_support.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using testing::readBytes;
using testing::TestTempFolder;
using testing::writeBytes;

constexpr uint32_t FILE_HEADER_BYTES = 0x60;
constexpr uint32_t CHUNK_BYTES = 0x100;

// Writes the low byte first, so 0x100 becomes 00 01 00 00. It overwrites in place: the string must
// already reach four bytes past `at`.
void putU32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

uint32_t getU32(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the unsigned char step a byte of 80 or more could widen with its sign and spoil
        // the higher bytes.
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// A book skeleton: file header, directory header naming `firstListing`,
// and listing chunks chained in the order `chain` gives (chain[0] has no
// previous chunk), then an index chunk.
std::string bookWith(uint32_t firstListing, const std::vector<uint32_t>& chain) {
    // One more than the chain for the index chunk, which takes the number after the last listing
    // chunk. The chain must therefore use each number from 0 to its size less one exactly once.
    const uint32_t chunkCount = static_cast<uint32_t>(chain.size()) + 1;
    std::string bytes(
        FILE_HEADER_BYTES + CHM_DIRECTORY_HEADER_BYTES + chunkCount * CHUNK_BYTES + 16, '\0');
    bytes.replace(0, 4, "ITSF");
    putU32(bytes, 4, 3);
    putU32(bytes, CHM_FILE_HEADER_LENGTH_FIELD, FILE_HEADER_BYTES);
    putU32(bytes, CHM_DIRECTORY_OFFSET_FIELD, FILE_HEADER_BYTES);
    const std::size_t directory = FILE_HEADER_BYTES;
    bytes.replace(directory, 4, "ITSP");
    putU32(bytes, directory + 8, CHM_DIRECTORY_HEADER_BYTES);
    putU32(bytes, directory + CHM_CHUNK_SIZE_FIELD, CHUNK_BYTES);
    putU32(bytes, directory + CHM_FIRST_LISTING_FIELD, firstListing);
    putU32(bytes, directory + CHM_CHUNK_COUNT_FIELD, chunkCount);
    const std::size_t chunks = directory + CHM_DIRECTORY_HEADER_BYTES;
    // The place of a chunk in the file comes from its number, and its links come from its
    // neighbours in the chain; FFFFFFFF stands for no neighbour. With the chain 2, 0, 1, chunk 2
    // has no previous chunk and points on to 0, chunk 0 links 2 and 1, and chunk 1 ends the chain.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::size_t at = chunks + chain[i] * CHUNK_BYTES;
        bytes.replace(at, 4, "PMGL");
        putU32(bytes, at + 12, i == 0 ? 0xFFFFFFFFu : chain[i - 1]);
        putU32(bytes, at + 16, i + 1 == chain.size() ? 0xFFFFFFFFu : chain[i + 1]);
    }
    bytes.replace(chunks + chain.size() * CHUNK_BYTES, 4, "PMGI");
    return bytes;
}

TEST(ChmDirectoryHeader, FirstListingChunkIsTheStartOfTheChain) {
    struct Case {
        const char* name;
        // The number stored in the header before the repair; `first` is the one expected after it.
        uint32_t written;
        std::vector<uint32_t> chain;
        ChmDirectoryRepair repair;
        uint32_t first;
    };
    const Case cases[] = {
        {"chmcmd's off-by-one", 1, {0, 1, 2}, ChmDirectoryRepair::Corrected, 0},
        {"already right", 0, {0, 1, 2}, ChmDirectoryRepair::Correct, 0},
        {"chain in another order", 0, {2, 0, 1}, ChmDirectoryRepair::Corrected, 2},
        {"single chunk", 0, {0}, ChmDirectoryRepair::Correct, 0},
    };
    TestTempFolder folder;
    const std::string path = folder.str() + "/book.chm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string book = bookWith(c.written, c.chain);
        writeBytes(path, book);
        EXPECT_TRUE(IsChmBook(path));
        EXPECT_EQ(RepairFirstListingChunk(path), c.repair);
        std::string repaired = readBytes(path);
        // Once this field is checked, it is set back to the number written before, so that
        // comparing the whole file shows any other byte that changed.
        EXPECT_EQ(getU32(repaired, FILE_HEADER_BYTES + CHM_FIRST_LISTING_FIELD), c.first);
        // Nothing else changes.
        putU32(repaired, FILE_HEADER_BYTES + CHM_FIRST_LISTING_FIELD, c.written);
        EXPECT_EQ(repaired, book);
    }
}

TEST(ChmDirectoryHeader, DamagedBooksAreRefused) {
    TestTempFolder folder;
    const std::string path = folder.str() + "/book.chm";
    // Undamaged, this book would be Corrected, since it names chunk 1 and the chain starts at 0.
    // Each Unreadable below thus comes from the damage.
    const std::string book = bookWith(1, {0, 1});
    struct Case {
        const char* name;
        std::string bytes;
        bool isBook;
    };
    std::string noChainStart = book;
    // Chunk 0 now names chunk 1 as its previous one, and chunk 1 already names chunk 0, so no
    // chunk is left without a previous one.
    putU32(noChainStart, FILE_HEADER_BYTES + CHM_DIRECTORY_HEADER_BYTES + 12, 1);
    std::string hugeCount = book;
    putU32(hugeCount, FILE_HEADER_BYTES + CHM_CHUNK_COUNT_FIELD, 0x7FFFFFFF);
    std::string farDirectory = book;
    // So near the top of 32 bits that adding 0x100 in that width would wrap round to 0.
    putU32(farDirectory, CHM_DIRECTORY_OFFSET_FIELD, 0xFFFFFF00u);
    // Whether a file counts as a book is decided apart from whether its directory can be followed:
    // the last four still count as books. The one cut in its chunks keeps one chunk and 16 bytes
    // of the three chunks its header announces.
    const Case cases[] = {
        {"empty file", "", false},
        {"header only", book.substr(0, FILE_HEADER_BYTES), false},
        {"not a book", std::string(book.size(), 'x'), false},
        {"cut in its chunks", book.substr(0, book.size() - CHUNK_BYTES * 2), true},
        {"no chunk starts the chain", noChainStart, true},
        {"chunk count past the end", hugeCount, true},
        {"directory past the end", farDirectory, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        EXPECT_EQ(IsChmBook(path), c.isBook);
        EXPECT_EQ(RepairFirstListingChunk(path), ChmDirectoryRepair::Unreadable);
        EXPECT_EQ(readBytes(path), c.bytes);
    }
    // A folder and a missing path must simply give false.
    EXPECT_FALSE(IsChmBook(folder.str()));
    EXPECT_FALSE(IsChmBook(folder.str() + "/missing.chm"));
}

} // namespace
} // namespace lumetta
