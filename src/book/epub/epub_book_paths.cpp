/*
 * Gives the files of the mirror their places in the book, the links between them and their media
 * types. BookPaths cleans each path segment, resolves clashes and remembers the result, so a file
 * asked for twice has one name, and names depend on the order of the first calls. The free
 * functions keep no state: they resolve a link as written to a path under the source folder, build
 * the reference between two book paths, and tell a file's type from its head, tail and extension.
 */
#include "book/epub/epub_book_paths.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace lumetta {
namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__"; "a b.png" gives "a_b.png", ".."
// gives "_.." and an empty segment gives "_".
std::string safeSegment(std::string_view segment) {
    std::string out;
    for (char ch : segment) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        out += kept ? ch : '_';
    }
    // "." and ".." and hidden names are no file names a book can hold.
    if (out.empty() || out[0] == '.') {
        out.insert(out.begin(), '_');
    }
    return out;
}

// The parts are views into `path`, which must outlive them. Empty parts are kept: "a/" gives "a"
// and "", and an empty path gives one empty part, so the result has a last element in either case.
std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

BookPaths::BookPaths(std::string sourceFolder) : folder_(std::move(sourceFolder)) {
    // Name compares paths with folder_ + "/" as a prefix, so trailing slashes have to go.
    while (folder_.size() > 1 && folder_.back() == '/') {
        folder_.pop_back();
    }
}

void BookPaths::Reserve(const std::string& name) {
    taken_.insert(lowerAscii(name));
}

std::string BookPaths::Find(const std::string& path) const {
    const auto found = names_.find(path);
    return found == names_.end() ? std::string() : found->second;
}

std::string BookPaths::Name(const std::string& path, bool page) {
    // A name once given stands; `page` counts only on the first call for a path.
    if (auto found = names_.find(path); found != names_.end()) {
        return found->second;
    }
    if (!startsWith(path, folder_ + "/") || path.size() == folder_.size() + 1) {
        return {};
    }
    const std::string relative = path.substr(folder_.size() + 1);
    const std::vector<std::string_view> parts = segmentsOf(relative);
    std::string folderPart;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folderPart += safeSegment(parts[i]) + "/";
    }
    std::string stem = safeSegment(parts.back());
    std::string extension;
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        extension = stem.substr(dot);
        stem.resize(dot);
    }
    // "index.html" and "index.htm" in one folder both want "index.xhtml"; the loop below gives the
    // second one "index-1.xhtml".
    if (page) {
        extension = ".xhtml";
    }
    std::string name = folderPart + stem + extension;
    for (int n = 1; taken_.count(lowerAscii(name)) != 0; ++n) {
        name = folderPart + stem + "-" + std::to_string(n) + extension;
    }
    taken_.insert(lowerAscii(name));
    names_.emplace(path, name);
    return name;
}

std::string RelativeBookHref(std::string_view from, std::string_view to) {
    const std::vector<std::string_view> a = segmentsOf(from);
    const std::vector<std::string_view> b = segmentsOf(to);
    std::size_t common = 0;
    // The last part of either path is a file name and is not compared. From "h/a/p.xhtml" to
    // "h/img/x.png" only "h" is shared, which gives "../img/x.png".
    while (common + 1 < a.size() && common + 1 < b.size() && a[common] == b[common]) {
        ++common;
    }
    std::string href;
    for (std::size_t i = common; i + 1 < a.size(); ++i) {
        href += "../";
    }
    for (std::size_t i = common; i < b.size(); ++i) {
        href += b[i];
        if (i + 1 < b.size()) {
            href += '/';
        }
    }
    return href;
}

namespace {

// Reads four bytes without a check of its own: callers test the size first.
uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Whether an image's bytes hold its whole structure as far as its head and
// end show it: a PNG starts with its header chunk and ends with its end
// chunk, a GIF ends with its trailer, a JPEG with its end-of-image marker.
// A download cut short, or bytes that only look like an image at their
// start, fail; readers and checkers refuse them as corrupted.
bool imageLooksWhole(const std::string& type, std::string_view head, std::string_view tail) {
    if (type == "image/png") {
        // The signature (8 bytes) and a chunk of length (4), type (4), data (13) and checksum (4)
        // make 33 bytes. The end chunk takes 12, so its type starts 8 bytes before the end of the
        // file.
        return head.size() >= 33 && bigEndian32(head, 8) == 13 && head.substr(12, 4) == "IHDR" &&
               tail.size() >= 12 && tail.substr(tail.size() - 8, 4) == "IEND";
    }
    if (type == "image/gif") {
        return head.size() >= 13 && !tail.empty() && tail.back() == '\x3B';
    }
    if (type == "image/jpeg") {
        return tail.size() >= 2 && tail.substr(tail.size() - 2) == "\xFF\xD9";
    }
    return true;
}

// A web font's header names its own length.
bool fontLooksWhole(const std::string& type, std::string_view head, std::size_t size) {
    if (type == "font/woff" || type == "font/woff2") {
        return head.size() >= 12 && bigEndian32(head, 8) == size;
    }
    return true;
}

} // namespace

std::string BookMediaType(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    // tellg gives -1 on failure, which counts as size 0 and ends in an empty result.
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    std::string head(std::min<std::size_t>(size, 1024), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string tail(std::min<std::size_t>(size, 16), '\0');
    // A short read of the head would leave the stream failed, and the seek to the tail would then
    // do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(size - tail.size()));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty()) {
        return {};
    }
    std::string type;
    if (startsWith(head, "\x89PNG\r\n\x1a\n")) {
        type = "image/png";
    } else if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) {
        type = "image/gif";
    } else if (startsWith(head, "\xFF\xD8\xFF")) {
        type = "image/jpeg";
    } else if (startsWith(head, "wOFF")) {
        type = "font/woff";
    } else if (startsWith(head, "wOF2")) {
        type = "font/woff2";
    } else if (startsWith(head, std::string_view("\0\1\0\0", 4)) || startsWith(head, "true")) {
        // The signature is given with its length because it starts with a zero byte, where a plain
        // literal would end.
        type = "font/ttf";
    } else if (startsWith(head, "OTTO")) {
        type = "font/otf";
    }
    if (!type.empty()) {
        // A known signature settles the matter: a damaged image gives an empty type and is not
        // tried by its extension.
        return imageLooksWhole(type, head, tail) && fontLooksWhole(type, head, size)
                   ? type
                   : std::string();
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/a.b/file" has no extension.
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash)
            ? std::string()
            : lowerAscii(path.substr(dot));
    if (extension == ".css") {
        return "text/css";
    }
    if (extension == ".svg" && head.find("<svg") != std::string::npos) {
        return "image/svg+xml";
    }
    return {};
}

std::string ResolvedPathUnder(std::string_view root, std::string_view base,
                              std::string_view relative) {
    // A leading slash means the root: with root "/s", "/img/a.png" gives "/s/img/a.png". From base
    // "/s/h/d", "../x.png" gives "/s/h/x.png", while "../../../x" comes out as "/x", which the
    // check at the end refuses.
    std::string joined = relative.empty() || relative[0] != '/'
                             ? std::string(base) + "/" + std::string(relative)
                             : std::string(root) + std::string(relative);
    std::vector<std::string_view> kept;
    for (std::string_view part : segmentsOf(joined)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (kept.empty()) {
                return {};
            }
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string path;
    for (std::string_view part : kept) {
        path += "/";
        path += part;
    }
    std::string top(root);
    while (top.size() > 1 && top.back() == '/') {
        top.pop_back();
    }
    // The slash in the comparison keeps "/s2/x" from counting as a path under "/s"; the root
    // itself is refused too.
    if (!startsWith(path, top + "/")) {
        return {};
    }
    return path;
}

} // namespace lumetta
