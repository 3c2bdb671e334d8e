/*
 * Rewrites the text of a help project and of its contents and index files for chmcmd, working on
 * strings only and opening no file. RelativeSitemap makes Local values relative and collects them;
 * RewriteProjectForChmcmd goes through the project once, line by line, with the current section as
 * its state, and takes names of that kind as its extra files. Both judge absolute paths through
 * ProjectRelativePath, which compares whole components. The helpers pass views into the caller's
 * text, and results are copied into new strings.
 */
#include "book/chm/chm_project_staging.h"

#include "book/chm/chm_project_file.h"

#include "html/text_utils.h"

#include <set>
#include <utility>

namespace lumetta {
namespace {

// The lines are views into `text`, without the LF and without one CR before it. A final LF opens
// no further line: "a\r\nb\n" gives "a" and "b", while "a\n\n" gives "a" and an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Needed to end the loop: npos + 1 wraps to 0, so the last line would otherwise be pushed
        // again and again.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Blanks and tabs at both ends and CRs at the end removed, as the project
// reader (ParseChmProject) trims its lines, so that both read the same
// sections and paths.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The section a "[NAME]" line opens (upper-cased; "[]" opens one without a
// name, as for the project reader), or nothing for another line.
std::optional<std::string> sectionOf(std::string_view line) {
    line = trimmed(line);
    // The size is tested first because front() and back() must not be called on an empty view, and
    // because size() - 2 below would wrap for fewer than two characters.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
        return std::nullopt;
    }
    std::string name(line.substr(1, line.size() - 2));
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

// Normalised components; false when ".." climbs above the start.
bool components(std::string_view path, std::vector<std::string_view>& parts) {
    // Works on the text alone and asks nothing of the file system: "/a/./b//../c" gives "a" and
    // "c". The leading "/" only yields an empty component, which is dropped, so a caller has to
    // look at the first character itself to tell an absolute path from a relative one.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") {
            // Tested at each step, so "a/../../b" fails at its second "..", whatever follows it.
            // `parts` may then hold a partial result.
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return true;
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) {
            out.push_back('/');
        }
        out += parts[i];
    }
    return out;
}

// An absolute `value` below the folder made relative; anything else as it is.
std::string relativeIfBelow(std::string_view value, std::string_view folder) {
    // A relative value returns before ProjectRelativePath could normalise it: "./a.htm" stays as
    // it is, while "/site/./a.htm" with the folder "/site" becomes "a.htm".
    if (value.empty() || value.front() != '/') {
        return std::string(value);
    }
    std::optional<std::string> relative = ProjectRelativePath(value, folder);
    return relative ? *relative : std::string(value);
}

// One option line "Key=value" of [OPTIONS]: key (trimmed) and value.
bool splitOption(std::string_view line, std::string_view& key, std::string_view& value) {
    // Only the first "=" divides the line, so a value may contain more of them. `key` and `value`
    // are set only when the result is true.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = trimmed(line.substr(0, equals));
    value = trimmed(line.substr(equals + 1));
    return true;
}

// A window definition "name=field,field,...": quoted fields that name the
// contents or index file name the staged files; other quoted paths below
// the folder become relative.
std::string rewriteWindow(std::string_view line, std::string_view folder,
                          const ChmProjectOptions& original, const ChmcmdStagedNames& staged) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::string(line);
    }
    std::string out(line.substr(0, equals + 1));
    std::string_view rest = line.substr(equals + 1);
    while (!rest.empty()) {
        // Everything outside quotes is copied character by character, so commas, absent fields and
        // the bracketed position keep their places in the definition.
        if (rest.front() != '"') {
            out.push_back(rest.front());
            rest.remove_prefix(1);
            continue;
        }
        const std::size_t close = rest.find('"', 1);
        // A quote that is never closed ends the rewriting; the remainder is kept as written.
        if (close == std::string_view::npos) {
            out += rest;
            break;
        }
        const std::string_view value = rest.substr(1, close - 1);
        std::string replaced;
        // The value is compared with the option exactly as the project spells it, so this comes
        // before any path is made relative. The test for an empty original name matters: without
        // it an empty quoted field, such as a blank caption, would equal an absent contents file
        // and be replaced by the staged name.
        if (!staged.contentsFile.empty() && !original.contentsFile.empty() &&
            value == original.contentsFile) {
            replaced = staged.contentsFile;
        } else if (!staged.indexFile.empty() && !original.indexFile.empty() &&
                   value == original.indexFile) {
            replaced = staged.indexFile;
        } else {
            replaced = relativeIfBelow(value, folder);
        }
        out += "\"" + replaced + "\"";
        rest.remove_prefix(close + 1);
    }
    return out;
}

// Finds the end of a tag that starts at `from` ("<"): the first ">" outside
// double quotes; npos when the text ends first.
std::size_t tagEnd(std::string_view text, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == '>' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Holds positions and not text, so that RelativeSitemap can cut out exactly the value. `end` is
// one past the last character and the quotes lie outside: in the tag text param name="Local" the
// value has begin 12 and end 17. `found` tells an empty value from an absent attribute.
struct AttributeValue {
    std::size_t begin = 0; // within the tag
    std::size_t end = 0;
    bool found = false;
};

// The value of the attribute `name` in `tag`, quoted or not.
AttributeValue attributeValue(std::string_view tag, std::string_view name) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Skip the tag name.
    while (i < tag.size() && !isSpace(tag[i])) {
        ++i;
    }
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag[i])) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i])) {
            ++i;
        }
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i])) {
            ++i;
        }
        // An attribute without "=", such as a "/" that closes the tag, has no value; the search
        // goes on with what follows it.
        if (i >= tag.size() || tag[i] != '=') {
            if (i == nameStart) {
                ++i;
            }
            continue;
        }
        ++i;
        while (i < tag.size() && isSpace(tag[i])) {
            ++i;
        }
        AttributeValue value;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char quote = tag[i];
            // The closing quote must be of the same kind as the opening one, so the other kind may
            // stand inside the value. Without a closing quote the value runs to the end of the
            // tag.
            const std::size_t close = tag.find(quote, i + 1);
            value.begin = i + 1;
            value.end = close == std::string_view::npos ? tag.size() : close;
            i = close == std::string_view::npos ? tag.size() : close + 1;
        } else {
            value.begin = i;
            while (i < tag.size() && !isSpace(tag[i])) {
                ++i;
            }
            value.end = i;
        }
        // Compared only after the value has been passed over, so text like "name=" inside another
        // attribute's quoted value is not taken for an attribute. The first match wins.
        if (equalsNoCase(attribute, name)) {
            value.found = true;
            return value;
        }
    }
    return {};
}

} // namespace

std::optional<std::string> ProjectRelativePath(std::string_view path, std::string_view folder) {
    std::vector<std::string_view> parts;
    if (path.empty() || !components(path, parts)) {
        return std::nullopt;
    }
    if (path.front() != '/') {
        // A path such as "a/.." cancels itself out and names the folder itself.
        if (parts.empty()) {
            return std::nullopt;
        }
        return joined(parts, 0);
    }
    std::vector<std::string_view> base;
    // A path below the folder has at least one component more than the folder. This also keeps
    // parts[i] in range in the loop below.
    if (!components(folder, base) || parts.size() <= base.size()) {
        return std::nullopt;
    }
    // Comparing components and not characters keeps "/site2/a.htm" out of "/site", though its text
    // begins the same. "/site/img/../a.htm" has the parts "site" and "a.htm" and gives "a.htm".
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (parts[i] != base[i]) {
            return std::nullopt;
        }
    }
    return joined(parts, base.size());
}

ChmProjectOptions ReadProjectOptions(std::string_view project) {
    // The same reading as our own compiler's, so both compilers see one
    // project.
    ChmProject parsed = ParseChmProject(project);
    // The values are matched to the fields of ChmProjectOptions by position. All four are strings,
    // so a changed order would still compile.
    return {std::move(parsed.compiledFile), std::move(parsed.contentsFile),
            std::move(parsed.indexFile), std::move(parsed.defaultTopic)};
}

std::string RelativeSitemap(std::string_view sitemap, std::string_view folder,
                            std::vector<std::string>& locals) {
    std::string out;
    out.reserve(sitemap.size());
    // `copied` is the position up to which the sitemap is already in `out`. Unchanged text is
    // appended in one piece before each replaced value and once after the loop, so a sitemap
    // without replacements comes out identical.
    std::size_t copied = 0;
    std::size_t at = 0;
    while ((at = findNoCase(sitemap, "<param", at)) != std::string_view::npos) {
        const std::size_t end = tagEnd(sitemap, at);
        if (end == std::string_view::npos) {
            break;
        }
        // The tag text starts after "<", at position at + 1 of the sitemap; that sum turns
        // positions within the tag into positions within the sitemap.
        const std::string_view tag = sitemap.substr(at + 1, end - at - 1);
        const AttributeValue name = attributeValue(tag, "name");
        const AttributeValue value = attributeValue(tag, "value");
        // Only parameters named "Local" are touched; a title in a "Name" parameter stays even if
        // it looks like a path.
        if (name.found && value.found &&
            equalsNoCase(tag.substr(name.begin, name.end - name.begin), "Local")) {
            const std::size_t begin = at + 1 + value.begin;
            const std::string_view local = tag.substr(value.begin, value.end - value.begin);
            const std::string relative = relativeIfBelow(local, folder);
            // Values that were already relative, or lie outside the folder, are neither replaced
            // nor reported. A file named twice is reported twice.
            if (relative != local) {
                out.append(sitemap.substr(copied, begin - copied));
                out += relative;
                copied = at + 1 + value.end;
                locals.push_back(relative);
            }
        }
        at = end + 1;
    }
    out.append(sitemap.substr(copied));
    return out;
}

std::string RewriteProjectForChmcmd(std::string_view project, std::string_view folder,
                                    const ChmcmdStagedNames& staged,
                                    const std::vector<std::string>& extraFiles,
                                    std::vector<std::string>& leftOut) {
    // Read from the text before any change, because window definitions still carry the original
    // file names.
    const ChmProjectOptions original = ReadProjectOptions(project);
    std::string out;
    // The relative paths already written under [FILES], shared by the project's own lines and the
    // extra files, so that neither group repeats the other.
    std::set<std::string> listed;
    bool hasFiles = false;
    std::string section;

    // A name that reads as "[NAME]" would open a section, one with blanks,
    // tabs or CRs at an end would lose them when read: it cannot be listed.
    auto listable = [](std::string_view file) { return !sectionOf(file) && trimmed(file) == file; };
    // Extra files are compared and written as given, without normalising: "./a.htm" would not be
    // recognised as the listed "a.htm".
    auto addFiles = [&]() {
        for (const std::string& file : extraFiles) {
            if (!listable(file)) {
                leftOut.push_back(file);
            } else if (listed.insert(file).second) {
                out += file + "\r\n";
            }
        }
    };

    for (std::string_view line : splitLines(project)) {
        if (std::optional<std::string> name = sectionOf(line)) {
            // `section` still names the section that ends here, so the extra files land at the end
            // of [FILES], before the next header is written.
            if (section == "FILES") {
                addFiles();
            }
            section = *name;
            hasFiles = hasFiles || section == "FILES";
            out += std::string(line) + "\r\n";
            continue;
        }
        if (section == "FILES") {
            const std::string_view file = trimmed(line);
            if (file.empty()) {
                continue;
            }
            std::optional<std::string> relative = ProjectRelativePath(file, folder);
            // The relative form is tested, not the line: "/site/[x]" is no header by itself but
            // becomes "[x]" once the folder "/site" is removed. For the same reason the set holds
            // relative forms, so "./a.htm" and "/site/a.htm" count as one file.
            if (!relative || !listable(*relative)) {
                leftOut.emplace_back(file);
            } else if (listed.insert(*relative).second) {
                out += *relative + "\r\n";
            }
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (section == "OPTIONS" && splitOption(line, key, value)) {
            // Copied from the line up to and including "=", which keeps the key's own spelling and
            // spacing. splitOption has returned true, so the "=" exists.
            const std::string_view keyText = line.substr(0, line.find('=') + 1);
            if (equalsNoCase(key, "Compiled file")) {
                out += std::string(keyText) + staged.compiledFile + "\r\n";
                continue;
            }
            // With no staged name the line matches no case here and is copied unchanged at the end
            // of the loop, unlike "Compiled file", which is replaced without a test.
            if (equalsNoCase(key, "Contents file") && !staged.contentsFile.empty()) {
                out += std::string(keyText) + staged.contentsFile + "\r\n";
                continue;
            }
            if (equalsNoCase(key, "Index file") && !staged.indexFile.empty()) {
                out += std::string(keyText) + staged.indexFile + "\r\n";
                continue;
            }
            if (equalsNoCase(key, "Default topic")) {
                out += std::string(keyText) + relativeIfBelow(value, folder) + "\r\n";
                continue;
            }
        }
        if (section == "WINDOWS") {
            out += rewriteWindow(line, folder, original, staged) + "\r\n";
            continue;
        }
        out += std::string(line) + "\r\n";
    }
    // When [FILES] is the last section, no later header triggers addFiles, so it is called here.
    // If another section followed it, the files are already in place and neither branch runs.
    if (section == "FILES") {
        addFiles();
    } else if (!hasFiles) {
        out += "[FILES]\r\n";
        addFiles();
    }
    return out;
}

} // namespace lumetta
