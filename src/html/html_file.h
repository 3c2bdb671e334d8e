// CHtmlFile: one HTML page held as raw bytes, searched and edited in place.
//
// The scanner is a plain text matcher, not a parser: it finds the
// occurrences of one tag name (whole elements, from the opening "<" to the
// end of the matching closing tag) or of one attribute name (the attribute's
// value), remembers them as HTML_ITEM records that point into the text, lets
// the caller give items new values, and writes the page back with every
// changed item replaced. It knows nothing of comments, CDATA or script
// contents, matches names as case-insensitive substrings (ASCII letters
// only) and never decodes a character set.
//
// Positions are byte indexes into the text. Item lists are built once per
// name on first request and kept until Clear; their positions stay valid
// until the next Clear, Load, SetText or InsertAfter. A tag list and an
// attribute list share one map, so the first request for a name decides
// whether that name's list holds elements or attribute values.
//
// Hostile input: every search advances, every index is checked against the
// text, and the growth of the text and of the lists is capped by the named
// limits below, so no input can make the scanner read out of bounds, hang,
// or take unbounded memory.
//
// Threads: one object is used by one thread at a time; separate objects
// share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta {

// Largest page file Load accepts; a larger file fails to load.
inline constexpr std::size_t MAX_HTML_PAGE_BYTES = 64u * 1024u * 1024u;
// Most items one list holds; further occurrences are not listed.
inline constexpr std::size_t MAX_HTML_LIST_ITEMS = 262144;
// Most bytes the values of one list hold together. Values of ordinary pages
// never overlap and stay below the page size; only broken markup (closing
// tags without a ">" between them) makes elements overlap.
inline constexpr std::size_t MAX_HTML_LIST_VALUE_BYTES = MAX_HTML_PAGE_BYTES;
// Most elements of one tag open at once while an element is matched; deeper
// opening tags are read as plain text.
inline constexpr std::size_t MAX_HTML_OPEN_ELEMENTS = 65536;

// Shown (through the message callback) when Save cannot write the page.
inline constexpr std::string_view HTML_SAVE_FAILURE_MESSAGE = "Open File Failure!";

struct HTML_ITEM {
    std::string name;      // the tag or attribute name searched, as the caller passed it
    std::string value;     // element text or attribute value (no quotes); the new text once set
    std::size_t begin = 0; // first byte of the range that the value replaces
    std::size_t end = 0;   // first byte after that range
    bool changed = false;  // set by SetValue; only changed items are written differently
    char quote = 0;        // the quote around an attribute value, 0 when unquoted

    void SetValue(std::string_view newValue) {
        value.assign(newValue);
        changed = true;
    }
};

using HtmlItemList = std::vector<HTML_ITEM>;

class CHtmlFile {
public:
    using MessageCallback = std::function<void(std::string_view message)>;

    // Where Save's failure message goes; none set: nothing is shown.
    void SetMessageCallback(MessageCallback callback) { showMessage_ = std::move(callback); }

    // Reads the page at `path`: CR LF reads as LF, a 0x1A byte ends the
    // text, NUL bytes are kept. Length() becomes the number of bytes read;
    // the text is trimmed of space, tab, LF, VT, FF and CR at both ends.
    // Lists of an earlier page are not touched (Clear first). Returns 0
    // when loaded; 1 when the file cannot be opened or read, is empty, is
    // larger than MAX_HTML_PAGE_BYTES, or gives no bytes. On failure the
    // text stays as it was.
    int Load(const std::string& path);
    // Load from bytes already in memory, with the same text reading (CR LF
    // as LF, 0x1A ends the text, white space trimmed at both ends): 0 when
    // loaded, 1 when no bytes are left.
    int LoadBytes(std::string bytes);

    // Writes the text with every changed item replaced, in text order; a
    // changed item that begins inside a range already written over (an
    // attribute inside a removed element) is skipped, and so is an item
    // whose range no longer lies inside the text. The bytes go to a
    // temporary file beside `path` that is then renamed over it, so a
    // failed write leaves an existing page as it was. Returns 0 when
    // written; 1 on failure, after HTML_SAVE_FAILURE_MESSAGE has gone to the
    // message callback. Empty text replaces the file with an empty one and
    // returns 1.
    int Save(const std::string& path) const;
    // As Save, with the rendered page handed to `write` (false: it could not
    // be written) instead of replacing a file.
    int SaveTo(const std::function<bool(std::string_view)>& write) const;
    // The bytes Save would write: the text with every changed item's range
    // replaced by its value.
    std::string Rendered() const;

    // Frees all lists and empties the text.
    void Clear();
    // Clear followed by LoadBytes(Rendered()), done in place when that gives
    // the text back as it stands: no item has changed, the text holds no CR
    // and no 0x1A byte, and has no white space at its ends. Then the lists
    // are freed, Length() becomes the text's size, and the result is true;
    // otherwise nothing is done and the result is false.
    bool ReloadInPlace();

    // Replaces the text; Length() becomes its size. Lists are not touched
    // (Clear first).
    void SetText(std::string_view text);

    // Every NUL byte becomes a space, so that the rest of a page with stray
    // NUL bytes is scanned and written like any other part.
    void ReplaceNulBytes();

    // The bytes between "<title ...>" and the next "<", without CR and LF;
    // `count` is the number of bytes taken. Returns 1 when found, 0 when
    // there is no title or it is empty. `title` is replaced.
    int GetTitle(std::string& title, std::size_t& count) const;

    // The raw text of the document's own title, as a browser finds it: the
    // first title start tag that stands outside comments, outside the text
    // of script, style, textarea and the other elements whose text is not
    // markup, and outside svg, math and template (an icon's <title> is not
    // the page's), up to the end tag "</title" that closes it. Inside the
    // title a "<" is text and line breaks are kept; character references
    // are not decoded. Returns 1 when such a title is closed (its text may
    // be empty), 0 when there is none or it never ends. `title` is replaced.
    int GetDocumentTitle(std::string& title) const;

    // The encoding the page's first usable <meta> declares (MetaCharset of
    // page_charset.h: <meta charset>, or charset= in the content of an
    // http-equiv Content-Type meta, the label quoted or bare), by its
    // canonical name ("windows-1252" for a declared "iso-8859-1"), appended
    // to `charset`. Returns 1 when found, 0 when not. The lookup is linear
    // in the page size.
    int GetCharset(std::string& charset) const;

    // True when "</html>" (any case) occurs at or after text start plus
    // half of Length().
    bool IsCompletePage() const;

    // The elements of `tag` / the values of `attribute`, built on the first
    // request for the lower-cased name and kept. An empty name gives a new
    // empty list that is not kept. References stay valid until Clear.
    HtmlItemList& GetElements(std::string_view tag);
    HtmlItemList& GetAttributes(std::string_view attribute);

    // Every element of `tag` with non-empty text gets an empty value: Save
    // then drops the element completely.
    void RemoveElements(std::string_view tag);
    // Every value of `attribute` gets an empty value: onclick="x()" is
    // saved as onclick="", an unquoted value disappears after its "=".
    void RemoveAttributeValues(std::string_view attribute);

    // Inserts `text` right after the first occurrence of `marker` (any
    // case), or at the very start when the marker does not occur; Length()
    // grows by the inserted size. Returns 1; 0 (nothing inserted) when the
    // page text is empty. Lists are not updated: save and load again.
    int InsertAfter(std::string_view marker, std::string_view text);

    const std::string& Text() const { return text_; }
    // Bytes read by Load (before trimming), or the size given to SetText.
    uint64_t Length() const { return length_; }

private:
    enum class ListKind { Elements, Attributes };

    HtmlItemList& list(std::string_view name, ListKind kind);
    void fail(std::string_view message) const;

    std::string text_;
    uint64_t length_ = 0;
    std::map<std::string, HtmlItemList> lists_; // by lower-cased name, byte order
    HtmlItemList unnamed_;                      // handed out for an empty name
    MessageCallback showMessage_;
};

} // namespace lumetta
