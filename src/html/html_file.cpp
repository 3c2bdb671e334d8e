#include "html/html_file.h"

#include "html/page_charset.h"
#include "html/text_utils.h"
#include "job/path_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The white space Load trims from both ends of a page.
bool isTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Position of `needle` (ASCII letters in any case) at or after `from`.
std::size_t findName(std::string_view text, std::string_view needle, std::size_t from) {
    return findNoCase(text, needle, from);
}

std::size_t skipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    return pos;
}

// Searches for ">" with answers remembered, so that the many searches of
// one list build cost one pass over the text even when the markup is broken
// (a run of closing tags that all end at the same far ">"). Queries made
// while one list is built come with positions that never decrease; a query
// below the remembered one is answered by a fresh scan.
class GtFinder {
public:
    explicit GtFinder(std::string_view text) : text_(text) {}

    // First ">" at or after `from`.
    std::size_t nextFrom(std::size_t from) {
        if (haveNext_ && nextQuery_ <= from && (nextAnswer_ == npos || from <= nextAnswer_)) {
            return nextAnswer_;
        }
        nextQuery_ = from;
        nextAnswer_ = from < text_.size() ? text_.find('>', from) : npos;
        haveNext_ = true;
        return nextAnswer_;
    }

    // Last ">" before `limit`.
    std::size_t lastBefore(std::size_t limit) {
        limit = std::min(limit, text_.size());
        if (limit < prevLimit_) {
            prevLimit_ = 0;
            prevAnswer_ = npos;
        }
        for (std::size_t i = limit; i > prevLimit_; --i) {
            if (text_[i - 1] == '>') {
                prevLimit_ = limit;
                prevAnswer_ = i - 1;
                return prevAnswer_;
            }
        }
        prevLimit_ = limit;
        return prevAnswer_;
    }

private:
    std::string_view text_;
    bool haveNext_ = false;
    std::size_t nextQuery_ = 0;
    std::size_t nextAnswer_ = npos;
    std::size_t prevLimit_ = 0;
    std::size_t prevAnswer_ = npos;
};

// Characters that end a tag name in a start or end tag.
bool endsTagName(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when a tag named `name` (any case) starts at `pos`, just after its
// "<" or "</": the name is followed by the end of the text or a character
// that ends a tag name.
bool tagNameAt(std::string_view text, std::size_t pos, std::string_view name) {
    return pos + name.size() <= text.size() && equalsNoCase(text.substr(pos, name.size()), name) &&
           (pos + name.size() == text.size() || endsTagName(text[pos + name.size()]));
}

// Position just after the ">" that ends the tag whose name ends at `pos`;
// a ">" inside a quoted attribute value does not end it. npos when the tag
// never ends.
std::size_t afterTag(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '>') {
            return pos + 1;
        }
        ++pos;
        if (c != '=') {
            continue;
        }
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                                     text[pos] == '\f' || text[pos] == '\r')) {
            ++pos;
        }
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            const std::size_t close = text.find(text[pos], pos + 1);
            if (close == npos) {
                return npos;
            }
            pos = close + 1;
        }
    }
    return npos;
}

// Position of the "</" of the first end tag of `name` at or after `from`.
std::size_t findEndTag(std::string_view text, std::string_view name, std::size_t from) {
    for (std::size_t at = text.find("</", from); at != npos; at = text.find("</", at + 2)) {
        if (tagNameAt(text, at + 2, name)) {
            return at;
        }
    }
    return npos;
}

// Position just after the end tag that closes the element `name` whose
// start tag ends at `from`; elements of the same name inside it nest. npos
// when it is never closed.
std::size_t afterNestedElement(std::string_view text, std::string_view name, std::size_t from) {
    std::size_t depth = 1;
    for (std::size_t at = text.find('<', from); at != npos; at = text.find('<', at + 1)) {
        const bool closing = at + 1 < text.size() && text[at + 1] == '/';
        const std::size_t nameAt = at + (closing ? 2 : 1);
        if (!tagNameAt(text, nameAt, name)) {
            continue;
        }
        const std::size_t end = afterTag(text, nameAt + name.size());
        if (end == npos) {
            return npos;
        }
        if (closing && --depth == 0) {
            return end;
        }
        if (!closing && text[end - 2] != '/') {
            ++depth;
        }
        at = end - 1;
    }
    return npos;
}

// Elements whose text is not markup: a "<title>" inside them is text.
constexpr std::string_view RAW_TEXT_ELEMENTS[] = {"script", "style",   "textarea", "xmp",
                                                  "iframe", "noembed", "noframes", "noscript"};
// Elements whose titles are not the document's.
constexpr std::string_view OTHER_TITLE_ELEMENTS[] = {"svg", "math", "template"};

bool isOneOf(std::string_view name, const std::string_view* first, std::size_t count) {
    return std::any_of(first, first + count,
                       [name](std::string_view entry) { return equalsNoCase(name, entry); });
}

struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Finds the elements of one tag, one per call, from a cursor that only
// moves forward.
//
// An occurrence of the name right after "<" opens an element (unless a
// double quote stands before the "<": a tag written inside a script
// string); right after "</" it closes the innermost open one, and the
// element comes back when none is left open, so nested elements of one tag
// come back as the outermost. A closing tag with nothing open is an element
// that begins after the nearest ">" before it. Any other occurrence (inside
// a longer word or a value) is ignored. An element still open when the name
// occurs no more runs to the end of the text.
class ElementFinder {
public:
    ElementFinder(std::string_view text, std::string_view name)
        : text_(text), name_(name), gt_(text) {}

    bool next(Range& found) {
        if (stopped_ || text_.empty() || pos_ >= text_.size()) {
            return false;
        }
        open_.clear();
        while (true) {
            const std::size_t h = findName(text_, name_, pos_);
            if (h == npos) {
                break;
            }
            const std::size_t after = h + name_.size();
            if (h >= 1 && text_[h - 1] == '<') {
                const std::size_t lt = h - 1;
                const bool inQuotes = lt >= 1 && text_[lt - 1] == '"';
                if (!inQuotes && open_.size() < MAX_HTML_OPEN_ELEMENTS) {
                    open_.push_back(lt);
                }
                pos_ = after;
                continue;
            }
            if (h >= 2 && text_[h - 1] == '/' && text_[h - 2] == '<') {
                const std::size_t lt = h - 2;
                const std::size_t gt = gt_.nextFrom(lt);
                if (open_.empty()) {
                    if (gt == npos) {
                        return stop();
                    }
                    const std::size_t before = gt_.lastBefore(lt);
                    found = {before == npos ? 0 : before + 1, gt + 1};
                    pos_ = after;
                    return true;
                }
                if (gt == npos) {
                    open_.pop_back();
                    return stop();
                }
                const std::size_t begin = open_.back();
                open_.pop_back();
                if (open_.empty()) {
                    found = {begin, gt + 1};
                    pos_ = gt + 1;
                    return true;
                }
                pos_ = after;
                continue;
            }
            pos_ = after;
        }
        if (open_.empty()) {
            return stop();
        }
        found = {open_.back(), text_.size()};
        pos_ = text_.size();
        return true;
    }

private:
    bool stop() {
        stopped_ = true;
        return false;
    }

    std::string_view text_;
    std::string_view name_;
    GtFinder gt_;
    std::vector<std::size_t> open_;
    std::size_t pos_ = 0;
    bool stopped_ = false;
};

// Finds the values of one attribute, one per call. The name may occur
// anywhere (inside longer names, inside text); it counts when "=" follows
// it, with only spaces between. A quoted value runs to the next same quote
// (an empty quoted value is skipped); an unquoted one to the next space or
// ">".
class AttributeFinder {
public:
    AttributeFinder(std::string_view text, std::string_view name) : text_(text), name_(name) {}

    bool next(Range& found) {
        if (text_.empty()) {
            return false;
        }
        while (pos_ < text_.size()) {
            const std::size_t occurrence = findName(text_, name_, pos_);
            if (occurrence == npos) {
                return false;
            }
            const std::size_t p = skipSpaces(text_, occurrence + name_.size());
            // The first "=" at or after the occurrence must be the one at p.
            const bool nameHoldsEquals = name_.find('=') != npos;
            if (nameHoldsEquals || p >= text_.size() || text_[p] != '=') {
                pos_ = p;
                continue;
            }
            const std::size_t q = skipSpaces(text_, p + 1);
            if (q < text_.size() && (text_[q] == '"' || text_[q] == '\'')) {
                const std::size_t close = text_.find(text_[q], q + 1);
                if (close == npos) {
                    return false;
                }
                if (close == q + 1) {
                    pos_ = q + 1;
                    continue;
                }
                found = {q + 1, close};
                pos_ = close;
                return true;
            }
            const std::size_t end = q < text_.size() ? text_.find_first_of(" >", q) : npos;
            if (end == npos) {
                return false;
            }
            found = {q, end};
            pos_ = end;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    std::string_view name_;
    std::size_t pos_ = 0;
};

template <typename Finder> HtmlItemList buildList(std::string_view text, std::string_view name) {
    HtmlItemList items;
    Finder finder(text, name);
    std::size_t valueBytes = 0;
    Range range;
    while (items.size() < MAX_HTML_LIST_ITEMS && finder.next(range)) {
        const std::size_t size = range.end - range.begin;
        if (size > MAX_HTML_LIST_VALUE_BYTES - valueBytes) {
            break;
        }
        valueBytes += size;
        HTML_ITEM item;
        item.name.assign(name);
        item.value.assign(text.substr(range.begin, size));
        item.begin = range.begin;
        item.end = range.end;
        if (range.begin > 0 && (text[range.begin - 1] == '"' || text[range.begin - 1] == '\'') &&
            range.end < text.size() && text[range.end] == text[range.begin - 1]) {
            item.quote = text[range.begin - 1];
        }
        items.push_back(std::move(item));
    }
    return items;
}

// An open file descriptor, closed when it goes away.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // True when the descriptor was open and closed without error.
    bool close() {
        if (fd_ < 0) {
            return false;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The process's file-creation mask, read once from /proc/self/status
// (umask itself cannot be read without changing it); -1 when unknown.
int creationMask() {
    static const int mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) {
                char* end = nullptr;
                const long value = std::strtol(line.c_str() + 6, &end, 8);
                return end != line.c_str() + 6 && value >= 0 && value <= 0777
                           ? static_cast<int>(value)
                           : -1;
            }
        }
        return -1;
    }();
    return mask;
}

// Creates a new, empty file for the next version of a page in `folder`,
// named like a partial download (".<name>#.part") so that a copy left by an
// abrupt end is never taken for a page of the mirror, with the permissions
// `mode` as far as the creation mask lets them through. Sets `temp` to its
// path.
Descriptor createPageCopy(const std::string& folder, mode_t mode, std::string& temp) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "/.lumetta-page-";
        uint64_t bits = random();
        for (int i = 0; i < 8; ++i) {
            name.push_back(letters[bits % (sizeof letters - 1)]);
            bits /= sizeof letters - 1;
        }
        temp = folder + name + "#.part";
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return Descriptor(fd);
        }
    }
    return Descriptor(-1);
}

// Puts the finished copy `temp` in the place of `path`. Where the file
// system can, the two names swap atomically and the old page goes with the
// copy's name: replacing an existing file by a plain rename makes some file
// systems (ext4) write the new file out at once, which costs a crawl a disk
// flush per page. Elsewhere, or when no regular file is there (no page
// yet, or a folder that must make the save fail), a plain rename.
bool replaceWithCopy(const std::string& temp, const std::string& path, bool pageThere) {
    if (pageThere &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        // The copy's name now holds the old page; a failed unlink leaves a
        // partial-download name behind, which nothing takes for a page.
        ::unlink(temp.c_str());
        return true;
    }
    return ::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int CHtmlFile::Load(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return 1;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > MAX_HTML_PAGE_BYTES) {
        return 1;
    }
    // A file that grew since it was measured is read no further than a
    // few bytes past its measured size.
    const std::size_t capacity = static_cast<std::size_t>(info.st_size) + 20;
    std::string bytes(capacity, '\0');
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, capacity - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return 1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return LoadBytes(std::move(bytes));
}

int CHtmlFile::LoadBytes(std::string bytes) {
    // Text reading: CR LF becomes LF, and 0x1A ends the text. The bytes
    // between two CRs move as one block (most pages have none to move).
    const char* data = bytes.data();
    const void* stop = std::memchr(data, '\x1a', bytes.size());
    const std::size_t end = stop != nullptr
                                ? static_cast<std::size_t>(static_cast<const char*>(stop) - data)
                                : bytes.size();
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < end) {
        const void* found = std::memchr(data + i, '\r', end - i);
        const std::size_t cr =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data)
                             : end;
        if (out != i) {
            std::memmove(bytes.data() + out, data + i, cr - i);
        }
        out += cr - i;
        i = cr;
        if (i < end) {
            // A CR before an LF goes; any other CR stays.
            if (i + 1 < end && data[i + 1] == '\n') {
                ++i;
                continue;
            }
            bytes[out++] = '\r';
            ++i;
        }
    }
    if (out == 0) {
        return 1;
    }
    bytes.resize(out);
    length_ = out;
    std::size_t first = 0;
    while (first < out && isTrimmedSpace(bytes[first])) {
        ++first;
    }
    std::size_t last = out;
    while (last > first && isTrimmedSpace(bytes[last - 1])) {
        --last;
    }
    bytes.resize(last);
    bytes.erase(0, first);
    text_ = std::move(bytes);
    return 0;
}

std::string CHtmlFile::Rendered() const {
    // The changed items in the order they are written: by begin, then by
    // the list's place in the map, then by their place in the list.
    std::vector<const HTML_ITEM*> changed;
    for (const auto& [name, items] : lists_) {
        for (const HTML_ITEM& item : items) {
            if (item.changed) {
                changed.push_back(&item);
            }
        }
    }
    std::stable_sort(changed.begin(), changed.end(),
                     [](const HTML_ITEM* a, const HTML_ITEM* b) { return a->begin < b->begin; });
    std::string out;
    out.reserve(text_.size());
    const std::string_view text(text_);
    std::size_t pos = 0;
    for (const HTML_ITEM* item : changed) {
        if (item->begin < pos || item->end < item->begin || item->end > text.size()) {
            continue;
        }
        out.append(text.substr(pos, item->begin - pos));
        out.append(item->value);
        pos = item->end;
    }
    out.append(text.substr(pos));
    return out;
}

int CHtmlFile::Save(const std::string& path) const {
    const std::string out = Rendered();
    // The page keeps the permissions it had; a new one gets the usual ones.
    // The copy is created with them, and changed afterwards only when the
    // creation mask took some away.
    struct stat info {};
    const bool pageThere = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const mode_t mode = pageThere ? (info.st_mode & 07777) : 0644;
    std::string temp;
    Descriptor file = createPageCopy(containingFolder(path), mode & 0777, temp);
    if (!file.valid()) {
        fail(HTML_SAVE_FAILURE_MESSAGE);
        return 1;
    }
    bool ok = writeAll(file.get(), out);
    const int mask = creationMask();
    if (mask < 0 || (mode & static_cast<mode_t>(mask)) != 0 || (mode & ~mode_t{0777}) != 0) {
        ok = ok && ::fchmod(file.get(), mode) == 0;
    }
    ok = file.close() && ok;
    ok = ok && replaceWithCopy(temp, path, pageThere);
    if (!ok) {
        ::unlink(temp.c_str());
        fail(HTML_SAVE_FAILURE_MESSAGE);
        return 1;
    }
    return text_.empty() ? 1 : 0;
}

int CHtmlFile::SaveTo(const std::function<bool(std::string_view)>& write) const {
    if (!write(Rendered())) {
        fail(HTML_SAVE_FAILURE_MESSAGE);
        return 1;
    }
    return text_.empty() ? 1 : 0;
}

bool CHtmlFile::ReloadInPlace() {
    if (text_.empty() || isTrimmedSpace(text_.front()) || isTrimmedSpace(text_.back()) ||
        text_.find('\r') != std::string::npos || text_.find('\x1a') != std::string::npos) {
        return false;
    }
    for (const auto& [name, items] : lists_) {
        for (const HTML_ITEM& item : items) {
            if (item.changed) {
                return false;
            }
        }
    }
    lists_.clear();
    unnamed_.clear();
    length_ = text_.size();
    return true;
}

void CHtmlFile::Clear() {
    lists_.clear();
    unnamed_.clear();
    text_.clear();
    length_ = 0;
}

void CHtmlFile::SetText(std::string_view text) {
    text_.assign(text);
    length_ = text.size();
}

void CHtmlFile::ReplaceNulBytes() {
    std::replace(text_.begin(), text_.end(), '\0', ' ');
}

int CHtmlFile::GetTitle(std::string& title, std::size_t& count) const {
    title.clear();
    count = 0;
    const std::string_view text(text_);
    std::size_t from = 0;
    while (true) {
        const std::size_t tag = findName(text, "<title", from);
        if (tag == npos) {
            return 0;
        }
        const std::size_t open = text.find_first_of("<>", tag + 6);
        if (open == npos || text[open] == '<') {
            return 0;
        }
        const std::size_t close = text.find_first_of("<>", open + 1);
        if (close == npos || text[close] == '>') {
            from = open + 1;
            continue;
        }
        for (char c : text.substr(open + 1, close - open - 1)) {
            if (c != '\r' && c != '\n') {
                title.push_back(c);
            }
        }
        count = title.size();
        return count > 0 ? 1 : 0;
    }
}

int CHtmlFile::GetDocumentTitle(std::string& title) const {
    title.clear();
    const std::string_view text(text_);
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find('<', pos);
        if (open == npos || open + 1 >= text.size()) {
            return 0;
        }
        const std::size_t next = open + 1;
        if (text.substr(next, 3) == "!--") {
            // "<!-->" and "<!--->" are whole comments.
            const std::size_t body = next + 3;
            if (text.substr(body, 1) == ">" || text.substr(body, 2) == "->") {
                pos = text.find('>', body) + 1;
                continue;
            }
            const std::size_t end = text.find("-->", body);
            if (end == npos) {
                return 0;
            }
            pos = end + 3;
            continue;
        }
        if (text[next] == '!' || text[next] == '?') {
            const std::size_t end = text.find('>', next);
            if (end == npos) {
                return 0;
            }
            pos = end + 1;
            continue;
        }
        if (!isAsciiLetter(text[next])) {
            pos = next; // an end tag or a "<" that is text
            continue;
        }
        std::size_t nameEnd = next;
        while (nameEnd < text.size() && !endsTagName(text[nameEnd])) {
            ++nameEnd;
        }
        const std::string_view name = text.substr(next, nameEnd - next);
        const std::size_t tagEnd = afterTag(text, nameEnd);
        if (tagEnd == npos || equalsNoCase(name, "plaintext")) {
            return 0; // the rest of the page is text
        }
        pos = tagEnd;
        if (equalsNoCase(name, "title")) {
            const std::size_t close = findEndTag(text, "title", tagEnd);
            if (close == npos) {
                return 0;
            }
            title.assign(text.substr(tagEnd, close - tagEnd));
            return 1;
        }
        if (isOneOf(name, std::begin(RAW_TEXT_ELEMENTS), std::size(RAW_TEXT_ELEMENTS))) {
            pos = findEndTag(text, name, tagEnd);
        } else if (isOneOf(name, std::begin(OTHER_TITLE_ELEMENTS),
                           std::size(OTHER_TITLE_ELEMENTS)) &&
                   text[tagEnd - 2] != '/') {
            pos = afterNestedElement(text, name, tagEnd);
        }
        if (pos == npos) {
            return 0;
        }
    }
}

int CHtmlFile::GetCharset(std::string& charset) const {
    const std::string_view encoding = MetaCharset(text_);
    if (encoding.empty()) {
        return 0;
    }
    charset.append(encoding);
    return 1;
}

bool CHtmlFile::IsCompletePage() const {
    const uint64_t start = length_ / 2;
    if (start > text_.size()) {
        return false;
    }
    return findName(text_, "</html>", static_cast<std::size_t>(start)) != npos;
}

HtmlItemList& CHtmlFile::GetElements(std::string_view tag) {
    return list(tag, ListKind::Elements);
}

HtmlItemList& CHtmlFile::GetAttributes(std::string_view attribute) {
    return list(attribute, ListKind::Attributes);
}

void CHtmlFile::RemoveElements(std::string_view tag) {
    for (HTML_ITEM& item : GetElements(tag)) {
        if (!item.value.empty()) {
            item.SetValue({});
        }
    }
}

void CHtmlFile::RemoveAttributeValues(std::string_view attribute) {
    for (HTML_ITEM& item : GetAttributes(attribute)) {
        item.SetValue({});
    }
}

int CHtmlFile::InsertAfter(std::string_view marker, std::string_view text) {
    if (text_.empty()) {
        return 0;
    }
    const std::size_t found = findName(text_, marker, 0);
    const std::size_t at = found == npos ? 0 : found + marker.size();
    text_.insert(at, text);
    length_ += text.size();
    return 1;
}

HtmlItemList& CHtmlFile::list(std::string_view name, ListKind kind) {
    if (name.empty()) {
        unnamed_.clear();
        return unnamed_;
    }
    std::string key = asciiLowered(name);
    if (auto it = lists_.find(key); it != lists_.end()) {
        return it->second;
    }
    HtmlItemList items = kind == ListKind::Elements ? buildList<ElementFinder>(text_, name)
                                                    : buildList<AttributeFinder>(text_, name);
    return lists_.emplace(std::move(key), std::move(items)).first->second;
}

void CHtmlFile::fail(std::string_view message) const {
    if (showMessage_) {
        showMessage_(message);
    }
}

} // namespace lumetta
