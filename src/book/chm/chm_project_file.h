// Reading a help project file (.hhp) for the book compiler.
//
// A project is a text of "[SECTION]" lines followed by their lines:
// [OPTIONS] holds "Key=value" options (keys without regard to case),
// [WINDOWS] window definitions "name=field,field,...", [FILES] one file
// per line. Paths are absolute or relative to the project's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// A window definition: its name and its fields in order, quotes removed.
// The fields are the caption, the contents, index, default and home files,
// the texts and URLs of two jump buttons, the navigation pane style, its
// width, the buttons, the window position ("[left,top,right,bottom]"), the
// window style, the extended style, the show state, whether the navigation
// pane starts closed, its default tab, its position, and the notification
// id. Absent fields are empty.
struct ChmWindowDefinition {
    std::string name;
    std::vector<std::string> fields;
};

struct ChmProject {
    std::string compiledFile;
    std::string contentsFile;
    std::string indexFile;
    std::string defaultTopic;
    std::string defaultWindow;
    std::string title;
    uint32_t languageId = 0x409;
    bool fullTextSearch = false; // "Full-text search=Yes"
    std::vector<ChmWindowDefinition> windows;
    std::vector<std::string> files; // [FILES], trimmed, empty lines dropped
};

ChmProject ParseChmProject(std::string_view text);

// The fields of a window definition's value (after "name="): split at
// commas outside double quotes and square brackets, each trimmed and
// stripped of its quotes.
std::vector<std::string> SplitWindowFields(std::string_view value);

// A number field of a window definition: decimal or "0x" hexadecimal;
// `fallback` when empty or not a number.
uint32_t WindowNumber(std::string_view field, uint32_t fallback = 0);

} // namespace lumetta
