// Writing a help book's container (ITSF version 3).
//
// The file is laid out as
//  - the header: "ITSF", version 3, header length 0x60, the timestamp and
//    language, two GUIDs, the offsets and lengths of header sections 0 and
//    1, and the offset of the content;
//  - header section 0: 0x1FE and the length of the whole file;
//  - header section 1: the directory (itsf_directory.h);
//  - the content, which is section 0: files stored as they are, among them
//    the compressed section's LZX stream and the files that describe it
//    (itsf_data_space.h).
// Files of the compressed section (section 1) go through one LZX
// compressor as they are added, so only their compressed bytes are kept.
//
// Names are the readers' paths: they start with "/" (the book's pages and
// internal files such as "/#SYSTEM"); the "::DataSpace" names belong to the
// writer. A name is UTF-8 and at most ITSF_MAX_NAME_BYTES long, the most
// the readers accept. Readers find names without regard to the case of
// ASCII letters. A name that differs from an earlier one only there is
// still kept, so that a site with "Guide.html" and "guide.html" loses
// neither page: the directory orders such names by their bytes, readers
// that list the book (7-Zip, chmlib's enumeration) give each its own
// bytes, and a reader that looks one of them up by name may be given the
// other. Only an exact repeat is refused.
//
// The readers decode the compressed section in whole 32 KB frames, so its
// last frame is filled up with zero bytes (a section without files gets one
// frame of them); the lengths stated for the section leave them out.
#pragma once

#include "book/chm/itsf_directory.h"
#include "book/chm/lzx_compressor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumetta {

inline constexpr std::size_t ITSF_MAX_NAME_BYTES = 512;

struct ItsfSettings {
    uint32_t languageId = 0x409;
    uint32_t timestamp = 0; // written as is; 0 for reproducible output
    LzxSettings lzx;        // brought to what a book can state (ItsfBookLzxSettings)
};

class ItsfWriter {
public:
    explicit ItsfWriter(const ItsfSettings& settings = {});

    // True when `name` may name a file of the book.
    static bool IsValidName(std::string_view name);

    // Adds a file stored as is (section 0). False for an invalid or
    // repeated name, or after `write`.
    bool addStored(std::string name, std::string_view bytes);

    // Adds a file to the compressed section (section 1). False as above.
    bool addCompressed(std::string name, std::string_view bytes);

    // Adds the file at `path` to the compressed section, read in pieces.
    // Also false when the file cannot be read to its end (the bytes read
    // so far stay in the section, listed by no name).
    bool addCompressedFile(std::string name, const std::string& path);

    // Writes the book to `path`. False when it cannot be written completely
    // (no file is left then). Nothing can be added afterwards.
    bool write(const std::string& path);

    std::size_t fileCount() const { return entries_.size() + stored_.size(); }
    uint64_t compressedSectionSize() const { return compressor_.uncompressedSize(); }

private:
    struct StoredFile {
        std::string name;
        std::string bytes;
    };

    bool claim(const std::string& name);

    ItsfSettings settings_;
    LzxCompressor compressor_;
    std::vector<ItsfDirectoryEntry> entries_; // the compressed section's files
    std::vector<StoredFile> stored_;
    std::unordered_set<std::string> names_;
    bool written_ = false;
};

} // namespace lumetta
