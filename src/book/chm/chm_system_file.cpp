#include "book/chm/chm_system_file.h"

#include "book/chm/itsf_bytes.h"

#include <string_view>

namespace lumetta {
namespace {

constexpr uint32_t SYSTEM_VERSION = 3;
// Seconds from 1601-01-01 to 1970-01-01, and file-time units per second.
constexpr uint64_t FILE_TIME_EPOCH_SECONDS = 11644473600ULL;
constexpr uint64_t FILE_TIME_UNITS = 10000000ULL;

enum SystemCode : uint16_t {
    CONTENTS_FILE = 0,
    INDEX_FILE = 1,
    DEFAULT_TOPIC = 2,
    TITLE = 3,
    BOOK_RECORD = 4,
    DEFAULT_WINDOW = 5,
    COMPILED_FILE = 6,
    COMPILER_VERSION = 9,
    COMPILE_TIME = 10,
    INDEX_HEADER = 13,
};

void appendEntry(std::string& out, uint16_t code, std::string_view data) {
    appendU16(out, code);
    appendU16(out, static_cast<uint16_t>(data.size()));
    out += data;
}

void appendText(std::string& out, uint16_t code, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.empty()) {
        return;
    }
    appendEntry(out, code, std::string(text.substr(0, 0xFFFE)) + '\0');
}

// The stem of the compiled file's name, lower-cased: "Site.CHM" gives "site".
std::string compiledStem(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    std::string stem(name);
    for (char& c : stem) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return stem;
}

} // namespace

bool ChmLanguageIsDoubleByte(uint32_t languageId) {
    const uint32_t primary = languageId & 0x3FF;
    return primary == 0x04 || primary == 0x11 || primary == 0x12; // Chinese, Japanese, Korean
}

std::string ChmSystemFile(const ChmSystemInfo& info) {
    std::string out;
    appendU32(out, SYSTEM_VERSION);

    std::string time;
    appendU32(time, info.timestamp);
    appendEntry(out, COMPILE_TIME, time);
    appendText(out, COMPILER_VERSION, info.compilerVersion);

    std::string record;
    appendU32(record, info.languageId);
    appendU32(record, ChmLanguageIsDoubleByte(info.languageId) ? 1 : 0);
    appendU32(record, info.fullTextSearch ? 1 : 0);
    appendU32(record, info.keywordLinks ? 1 : 0);
    appendU32(record, info.associativeLinks ? 1 : 0);
    appendU64(record, (info.timestamp + FILE_TIME_EPOCH_SECONDS) * FILE_TIME_UNITS);
    appendU32(record, 0);
    appendU32(record, 0);
    appendEntry(out, BOOK_RECORD, record);

    appendText(out, DEFAULT_TOPIC, info.defaultTopic);
    appendText(out, TITLE, info.title);
    appendText(out, COMPILED_FILE, compiledStem(info.compiledFile));
    appendText(out, CONTENTS_FILE, info.contentsFile);
    appendText(out, INDEX_FILE, info.indexFile);
    appendText(out, DEFAULT_WINDOW, info.defaultWindow);
    if (!info.indexHeader.empty()) {
        appendEntry(out, INDEX_HEADER, info.indexHeader);
    }
    return out;
}

} // namespace lumetta
