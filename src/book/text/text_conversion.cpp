#include "book/text/text_conversion.h"

#include "book/text/text_direct_render.h"
#include "book/text/text_folder.h"
#include "book/text/text_html_document.h"
#include "book/text/text_markup_guard.h"
#include "book/text/text_plain_extraction.h"
#include "book/text/text_rendered_text.h"
#include "html/charset_decoding.h"
#include "html/encoding_labels.h"
#include "html/folder_paths.h"
#include "html/page_charset.h"
#include "platform/emergency_cleanup.h"
#include "platform/path_entry.h"
#include "platform/temp_file_name.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

// A title shorter than this many characters (of any script, not bytes) does
// not name the text file.
constexpr std::size_t MIN_TITLE_CHARACTERS = 2;

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    // Closes now; false when closing reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

std::optional<std::string> ReadPageForText(std::string_view pagePath) {
    FileHandle file(::open(std::string(pagePath).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= static_cast<off_t>(MAX_TEXT_SKIPPED_PAGE_BYTES) ||
        info.st_size > static_cast<off_t>(MAX_TEXT_PAGE_BYTES)) {
        return std::nullopt;
    }
    // Read up to one byte past the size seen, so a page that grew meanwhile
    // is still held to the cap.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    if (!TakesPageText(used)) {
        return std::nullopt;
    }
    bytes.resize(used);
    return bytes;
}

namespace {

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The longest name part of a text file: room for a number and ".txt"
// within the file system's 255-byte limit.
constexpr std::size_t MAX_TEXT_NAME_BYTES = 200;

// `name` cut to MAX_TEXT_NAME_BYTES without splitting a UTF-8 sequence.
std::string fittingName(std::string name) {
    if (name.size() <= MAX_TEXT_NAME_BYTES) {
        return name;
    }
    std::size_t cut = MAX_TEXT_NAME_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    name.resize(cut);
    return name;
}

// The name (without ".txt") the text of a page goes to: named after the
// title, or after the page's file when the title is too short, with a "_"
// in front of a name that starts with ".".
std::string textFileName(std::string_view pagePath, std::string title) {
    std::string name;
    if (characterCount(title) < MIN_TITLE_CHARACTERS) {
        const std::string fileName = FileNameOfPath(pagePath);
        const std::size_t dot = fileName.rfind('.');
        name = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    } else {
        TitleToFileName(title);
        name = std::move(title);
    }
    name = fittingName(std::move(name));
    if (name.starts_with('.')) {
        name.insert(0, 1, '_'); // a name starting with "." would be a hidden file
    }
    return name;
}

// The title and text of the page: rendered straight from the markup when its
// tree needs none of the parser's repairs, else parsed and rendered when the
// markup guard lets the page through and the parse ends within its budget,
// otherwise read by the plain extraction. Nothing for a parsed page without a body (a
// frameset page).
std::optional<PageText> pageText(std::string_view html) {
    if (std::optional<DirectText> direct = DirectPageText(html)) {
        return PageText{std::move(direct->title), std::move(direct->text)};
    }
    if (const std::optional<std::string> guarded = GuardMarkup(html)) {
        const TextHtmlDocument document(*guarded, ParseBudgetForPage(guarded->size()));
        if (document.parsed()) {
            if (document.body() == nullptr) {
                return std::nullopt;
            }
            return PageText{document.title(), RenderedText(document.body())};
        }
    }
    PlainPageText plain = PlainTextOfPage(html);
    return PageText{std::move(plain.title), std::move(plain.text)};
}

// `text` with every line feed as CR LF.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    std::size_t pos = 0;
    for (std::size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
         lineFeed = text.find('\n', pos)) {
        out.append(text.substr(pos, lineFeed - pos));
        out += "\r\n";
        pos = lineFeed + 1;
    }
    out.append(text.substr(pos));
    return out;
}

enum class NewFile { Written, Exists, NotWritten };

// Creates `path` (never over an existing file) holding `bytes`; a file that
// cannot be written completely is removed. While it is being written, an
// end of the process at once (a second Ctrl+C) removes it too, so no
// half-written text file outlives the process. Exists: something is at
// `path` already (the exclusive create says so, with no test before it).
NewFile writeNewFile(const std::string& path, std::string_view bytes) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return errno == EEXIST ? NewFile::Exists : NewFile::NotWritten;
    }
    EmergencyFile unfinished(path);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    if (!file.close() || written < bytes.size()) {
        ::unlink(path.c_str());
        return NewFile::NotWritten;
    }
    return NewFile::Written;
}

} // namespace

bool TakesPageText(std::size_t size) {
    return size > MAX_TEXT_SKIPPED_PAGE_BYTES && size <= MAX_TEXT_PAGE_BYTES;
}

std::optional<PageText> RenderPageText(std::string_view page) {
    // A page in valid UTF-8 without NUL bytes (most pages) is read as it
    // stands; any other is decoded into a copy first.
    const PageCharset charset = FindPageCharset(page, {});
    const std::string_view body = page.substr(charset.byteOrderMarkLength);
    if (charset.encoding == ENCODING_UTF8 && IsValidUtf8(body) &&
        body.find('\0') == std::string_view::npos) {
        return pageText(body);
    }
    std::string html = DecodeToUtf8(body, charset.encoding);
    if (html.find('\0') != std::string::npos) {
        std::replace(html.begin(), html.end(), '\0', ' ');
    }
    return pageText(html);
}

void WritePageTextFile(std::string_view pagePath, PageText text, std::string_view textFolder) {
    if (textFolder.empty()) {
        return;
    }
    std::string folder(textFolder);
    if (folder.back() != '/') {
        folder += '/';
    }
    // A name that is taken gets the first free number ("<name>0.txt",
    // "<name>1.txt", ...), so pages of the same title or the same file name
    // in different folders each keep their text; nothing when even that
    // name exists.
    const std::string name = textFileName(pagePath, std::move(text.title));
    const std::string bytes = withCrLf(text.text);
    if (writeNewFile(folder + name + ".txt", bytes) == NewFile::Exists) {
        const std::string numbered = MakeTempFileName(folder, name, "txt");
        if (!PathEntryExists(numbered)) {
            writeNewFile(numbered, bytes);
        }
    }
}

void ConvertPageToText(std::string_view pagePath, std::string_view textFolder) {
    if (textFolder.empty()) {
        return;
    }
    std::optional<std::string> page = ReadPageForText(pagePath);
    if (!page) {
        return;
    }
    std::optional<PageText> text = RenderPageText(*page);
    page.reset();
    if (!text) {
        return;
    }
    WritePageTextFile(pagePath, std::move(*text), textFolder);
}

bool WritePageText(std::string_view jobPath, std::string_view pagePath) {
    const std::string folder = GetTextFolder(jobPath);
    if (folder.empty()) {
        return false;
    }
    EnsureFolder(folder);
    ConvertPageToText(pagePath, folder);
    return true;
}

} // namespace lumetta
