// The book's system file, "/#SYSTEM": what a viewer needs to open the book.
//
// The file is a version number (3) followed by entries, each a 16-bit code,
// a 16-bit data length and the data. Texts are zero-terminated. The
// entries written here, in the order the platform's books have them:
//  10  the compile time (32 bits)
//   9  the compiler's name and version
//   4  a 36-byte record: the language id, whether the language needs
//      double-byte text, whether the book has a full-text index, keyword
//      (K) and associative (A) links, the compile time as a 64-bit file
//      time (100 ns since 1601), and two zero values
//   2  the default topic, 3 the title, 6 the compiled file's name (its
//      stem, lower-cased), 0 the contents file, 1 the index file,
//   5  the default window,
//  13  a copy of the index header (chm_index_header.h), when there is one.
// Empty texts are left out.
#pragma once

#include <cstdint>
#include <string>

namespace lumetta {

struct ChmSystemInfo {
    uint32_t timestamp = 0; // seconds since 1970
    std::string compilerVersion;
    uint32_t languageId = 0x409;
    bool fullTextSearch = false;
    bool keywordLinks = false;
    bool associativeLinks = false;
    std::string defaultTopic;
    std::string title;
    std::string compiledFile; // the book's file name or path
    std::string contentsFile;
    std::string indexFile;
    std::string defaultWindow;
    std::string indexHeader; // empty: none
};

std::string ChmSystemFile(const ChmSystemInfo& info);

// True for the languages whose text is double-byte (Chinese, Japanese,
// Korean).
bool ChmLanguageIsDoubleByte(uint32_t languageId);

} // namespace lumetta
