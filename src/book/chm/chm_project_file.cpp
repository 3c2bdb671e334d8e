/*
 * Reads the text of a help project, a file of "[section]" headers with lines under them, in a
 * single pass. The section last seen decides how a line is taken: as a file name, as a window with
 * its fields, or as an option; other lines are passed over without an error. Window values are
 * split into text fields here, and WindowNumber turns a field into a number when one is wanted.
 */
#include "book/chm/chm_project_file.h"

#include "html/text_utils.h"

#include <charconv>

namespace lumetta {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // Lines are cut at "\n", so a file with "\r\n" endings leaves the "\r" here at the end.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view unquoted(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// The number at the start of `text` ("0x419 Russian" gives 0x419).
bool leadingNumber(std::string_view text, uint32_t& value) {
    text = trimmed(text);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars knows no "0x" prefix, which is why it was taken off above, and it leaves `value`
    // alone when it fails, so the project's language id then stays as it was.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc() && result.ptr != text.data();
}

} // namespace

// Commas inside quotes or brackets do not split: `"Main, view",,[0,0,640,480]` gives three fields,
// the second empty. The loop runs one step past the end to close the last field, so an empty value
// gives one empty field.
std::vector<std::string> SplitWindowFields(std::string_view value) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    bool quoted = false;
    int brackets = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || (value[i] == ',' && !quoted && brackets == 0)) {
            fields.emplace_back(unquoted(value.substr(start, i - start)));
            start = i + 1;
            continue;
        }
        if (value[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && value[i] == '[') {
            ++brackets;
        } else if (!quoted && value[i] == ']' && brackets > 0) {
            --brackets;
        }
    }
    return fields;
}

uint32_t WindowNumber(std::string_view field, uint32_t fallback) {
    uint32_t value = 0;
    return leadingNumber(field, value) ? value : fallback;
}

ChmProject ParseChmProject(std::string_view text) {
    ChmProject project;
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // Without the test for npos, end + 1 would wrap to 0 for a last line without "\n", and the
        // loop would not end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = asciiLowered(line.substr(1, line.size() - 2));
            continue;
        }
        if (line.empty()) {
            continue;
        }
        // Taken whole before the search for "=", which a file name may contain.
        if (section == "files") {
            project.files.emplace_back(line);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (section == "windows") {
            project.windows.push_back({std::string(key), SplitWindowFields(value)});
            continue;
        }
        if (section != "options") {
            continue;
        }
        if (equalsNoCase(key, "Compiled file")) {
            project.compiledFile = value;
        } else if (equalsNoCase(key, "Contents file")) {
            project.contentsFile = value;
        } else if (equalsNoCase(key, "Index file")) {
            project.indexFile = value;
        } else if (equalsNoCase(key, "Default topic")) {
            project.defaultTopic = value;
        } else if (equalsNoCase(key, "Default Window")) {
            project.defaultWindow = value;
        } else if (equalsNoCase(key, "Title")) {
            project.title = value;
        } else if (equalsNoCase(key, "Language")) {
            leadingNumber(value, project.languageId);
        } else if (equalsNoCase(key, "Full-text search")) {
            project.fullTextSearch = equalsNoCase(value, "Yes");
        }
    }
    return project;
}

} // namespace lumetta
