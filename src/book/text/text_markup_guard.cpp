#include "book/text/text_markup_guard.h"

#include "html/text_utils.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// How a start tag takes part in the nesting estimate.
enum class TagKind {
    Opens,      // opens an element that may hold others
    Void,       // opens nothing (br, img, ...)
    RawText,    // holds text up to its own end tag
    NonNesting, // closes an open element of its own kind rather than nest in it
};

TagKind kindOf(std::string_view name) {
    static const std::unordered_map<std::string_view, TagKind> kinds = [] {
        std::unordered_map<std::string_view, TagKind> map;
        for (std::string_view tag :
             {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
              "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"}) {
            map.emplace(tag, TagKind::Void);
        }
        for (std::string_view tag : {"script", "style", "xmp", "iframe", "noembed", "noframes",
                                     "title", "textarea", "plaintext"}) {
            map.emplace(tag, TagKind::RawText);
        }
        for (std::string_view tag :
             {"p",        "li",   "dt",   "dd",    "option", "optgroup", "select",
              "tr",       "td",   "th",   "tbody", "thead",  "tfoot",    "caption",
              "colgroup", "html", "head", "body",  "h1",     "h2",       "h3",
              "h4",       "h5",   "h6",   "a",     "nobr",   "button",   "form"}) {
            map.emplace(tag, TagKind::NonNesting);
        }
        return map;
    }();
    const auto found = kinds.find(name);
    return found == kinds.end() ? TagKind::Opens : found->second;
}

bool isForeignRoot(std::string_view name) {
    return name == "svg" || name == "math";
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The formatting elements a parser keeps in its list of active formatting
// elements.
bool isFormatting(std::string_view name) {
    return isOneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
                          "strike", "strong", "tt", "u"});
}

// Start tags after which the parser may have closed open elements (a
// paragraph, a list item, a heading, a button, ...); the parser re-creates
// nothing for them.
bool closesElements(std::string_view name) {
    return isOneOf(name,
                   {"address",    "article",   "aside",   "blockquote", "body",     "button",
                    "caption",    "center",    "col",     "colgroup",   "dd",       "details",
                    "dialog",     "dir",       "div",     "dl",         "dt",       "fieldset",
                    "figcaption", "figure",    "footer",  "form",       "frameset", "h1",
                    "h2",         "h3",        "h4",      "h5",         "h6",       "head",
                    "header",     "hgroup",    "hr",      "html",       "li",       "listing",
                    "main",       "menu",      "nav",     "ol",         "optgroup", "option",
                    "p",          "plaintext", "pre",     "rb",         "rp",       "rt",
                    "rtc",        "section",   "summary", "table",      "tbody",    "td",
                    "tfoot",      "th",        "thead",   "tr",         "ul",       "xmp"});
}

// Elements that start a level of the list of their own.
bool isMarkerElement(std::string_view name) {
    return isOneOf(name, {"applet", "marquee", "object", "template"});
}

bool isCellOrCaption(std::string_view name) {
    return isOneOf(name, {"td", "th", "caption"});
}

// Tags that end the open cell or caption of a table.
bool endsCell(std::string_view name, bool endTag) {
    if (endTag) {
        return isOneOf(name, {"td", "th", "caption", "tr", "tbody", "thead", "tfoot", "table"});
    }
    return isOneOf(name,
                   {"td", "th", "caption", "tr", "tbody", "thead", "tfoot", "col", "colgroup"});
}

// One tag as the tokenizer reads it.
struct Tag {
    std::string name;               // lower case
    std::size_t end = npos;         // position of the closing ">"; npos: the page ends first
    std::size_t cutFrom = npos;     // first byte of the first attribute over the cap
    std::size_t attributes = npos;  // first byte after the name
    std::size_t attributesKept = 0; // attributes within the cap
    bool selfClosing = false;       // "/" right before the ">"
};

// The estimate of the parser's list of active formatting elements.
class ActiveFormatting {
public:
    // How many entries of the current level the next text or start tag
    // makes the parser re-create: all of them when something may have
    // closed them since they were last (re-)created. They count as open
    // again afterwards.
    std::size_t recreate() {
        if (!mayBeClosed_) {
            return 0;
        }
        mayBeClosed_ = false;
        return entries_.size() - levelStart();
    }

    // An end tag or a start tag that may close elements.
    void closing() { mayBeClosed_ = true; }

    // A formatting start tag; `key` tells its attributes apart.
    void add(std::string_view name, std::size_t key) {
        const std::size_t from = levelStart();
        if (name == "a" || name == "nobr") {
            removeNewest(name);
        }
        std::size_t same = 0;
        std::size_t first = npos;
        for (std::size_t i = from; i < entries_.size(); ++i) {
            if (entries_[i].name == name && entries_[i].key == key) {
                first = same++ == 0 ? i : first;
            }
        }
        if (same >= 3) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first));
            --elements_;
        }
        entries_.push_back({std::string(name), key});
        ++elements_;
    }

    // A formatting end tag: the newest entry of its name in the level goes.
    void removeNewest(std::string_view name) {
        for (std::size_t i = entries_.size(); i > levelStart(); --i) {
            if (entries_[i - 1].name == name) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i - 1));
                --elements_;
                return;
            }
        }
    }

    void openLevel(bool cell) { levels_.push_back({entries_.size(), cell}); }

    // Ends the current level with all its entries.
    void closeLevel() {
        if (levels_.empty()) {
            return;
        }
        elements_ -= entries_.size() - levels_.back().start;
        entries_.resize(levels_.back().start);
        levels_.pop_back();
    }

    bool inCell() const { return !levels_.empty() && levels_.back().cell; }

    // Entries in the whole list.
    std::size_t elements() const { return elements_; }

private:
    struct Entry {
        std::string name;
        std::size_t key;
    };
    struct Level {
        std::size_t start; // index of its first entry
        bool cell;         // a table cell or caption
    };

    std::size_t levelStart() const { return levels_.empty() ? 0 : levels_.back().start; }

    std::vector<Entry> entries_;
    std::vector<Level> levels_;
    std::size_t elements_ = 0;
    bool mayBeClosed_ = false;
};

class MarkupGuard {
public:
    MarkupGuard(std::string_view html, const MarkupCaps& caps) : in_(html), caps_(caps) {
        out_.reserve(html.size());
    }

    std::optional<std::string> run() {
        std::size_t pos = 0;
        while (pos < in_.size() && !refused_) {
            const std::size_t lt = in_.find('<', pos);
            if (lt != pos) {
                addNodes(1 + active_.recreate()); // a run of text
            }
            if (lt == npos) {
                break;
            }
            pos = markupAt(lt);
        }
        if (refused_) {
            return std::nullopt;
        }
        out_.append(in_.substr(copied_));
        return std::move(out_);
    }

private:
    // Handles what starts with the "<" at `lt`; returns where reading goes on.
    std::size_t markupAt(std::size_t lt) {
        const std::string_view rest = in_.substr(lt);
        if (rest.starts_with("<!--")) {
            return commentEnd(lt + 4);
        }
        if (rest.size() < 2) {
            return in_.size();
        }
        if (rest[1] == '!' || rest[1] == '?') {
            const std::size_t gt = in_.find('>', lt + 2);
            return gt == npos ? in_.size() : gt + 1;
        }
        if (rest[1] == '/' && rest.size() > 2 && isAsciiLetter(rest[2])) {
            return endTag(lt);
        }
        if (isAsciiLetter(rest[1])) {
            return startTag(lt);
        }
        return lt + 1;
    }

    std::size_t commentEnd(std::size_t from) const {
        const std::string_view body = in_.substr(from);
        if (body.starts_with(">")) {
            return from + 1;
        }
        if (body.starts_with("->")) {
            return from + 2;
        }
        const std::size_t close = in_.find("-->", from);
        return close == npos ? in_.size() : close + 3;
    }

    // Reads the tag whose name starts at `nameStart`, counting attributes.
    Tag readTag(std::size_t nameStart) const {
        Tag tag;
        std::size_t p = nameStart;
        while (p < in_.size() && !isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>') {
            tag.name.push_back(asciiLower(in_[p]));
            ++p;
        }
        tag.attributes = p;
        std::size_t attributes = 0;
        while (true) {
            while (p < in_.size() && (isSpace(in_[p]) || in_[p] == '/')) {
                ++p;
            }
            if (p >= in_.size()) {
                return tag;
            }
            if (in_[p] == '>') {
                tag.end = p;
                tag.selfClosing = in_[p - 1] == '/';
                tag.attributesKept = std::min(attributes, caps_.attributes);
                return tag;
            }
            const std::size_t attributeStart = p;
            ++p; // a name may start with "="
            while (p < in_.size() && !isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>' &&
                   in_[p] != '=') {
                ++p;
            }
            while (p < in_.size() && isSpace(in_[p])) {
                ++p;
            }
            if (p < in_.size() && in_[p] == '=') {
                ++p;
                while (p < in_.size() && isSpace(in_[p])) {
                    ++p;
                }
                if (p < in_.size() && (in_[p] == '"' || in_[p] == '\'')) {
                    const std::size_t close = in_.find(in_[p], p + 1);
                    if (close == npos) {
                        return tag;
                    }
                    p = close + 1;
                } else {
                    while (p < in_.size() && !isSpace(in_[p]) && in_[p] != '>') {
                        ++p;
                    }
                }
            }
            if (++attributes == caps_.attributes + 1) {
                tag.cutFrom = attributeStart;
            }
        }
    }

    // Leaves out the input bytes [from, to).
    void omit(std::size_t from, std::size_t to) {
        out_.append(in_.substr(copied_, from - copied_));
        copied_ = to;
    }

    bool inForeignContent() const { return foreignDepth_ > 0; }

    std::size_t openCount(const std::string& name) const {
        const auto found = openCounts_.find(name);
        return found == openCounts_.end() ? 0 : found->second;
    }

    std::size_t startTag(std::size_t lt) {
        Tag tag = readTag(lt + 1);
        if (tag.end == npos) {
            // The parser drops a tag the page ends in, but reads it first,
            // checking each of its attributes against those before it.
            omit(lt, in_.size());
            return in_.size();
        }
        const TagKind kind = kindOf(tag.name);
        const bool rawText = kind == TagKind::RawText && !inForeignContent();
        const bool opens = (kind == TagKind::Opens || (kind == TagKind::RawText && !rawText)) &&
                           !(tag.selfClosing && inForeignContent());
        if (opens && open_.size() >= caps_.nesting) {
            omit(lt, tag.end + 1);
            ++dropped_[tag.name];
            return tag.end + 1;
        }
        if (tag.cutFrom != npos) {
            omit(tag.cutFrom, tag.end);
        }
        formattingOfStartTag(tag);
        if (opens) {
            ++openCounts_[tag.name];
            foreignDepth_ += isForeignRoot(tag.name) ? 1 : 0;
            open_.push_back(std::move(tag.name));
            return tag.end + 1;
        }
        if (rawText) {
            return rawTextEnd(tag.name, tag.end + 1);
        }
        return tag.end + 1;
    }

    // Where the raw text of `name` that starts at `from` ends: at its end tag.
    std::size_t rawTextEnd(const std::string& name, std::size_t from) const {
        if (name == "plaintext") {
            return in_.size();
        }
        const std::string closing = "</" + name;
        for (std::size_t at = findNoCase(in_, closing, from); at != npos;
             at = findNoCase(in_, closing, at + 1)) {
            const std::size_t after = at + closing.size();
            if (after >= in_.size() || isSpace(in_[after]) || in_[after] == '/' ||
                in_[after] == '>') {
                return at;
            }
        }
        return in_.size();
    }

    std::size_t endTag(std::size_t lt) {
        Tag tag = readTag(lt + 2);
        if (tag.end == npos) {
            omit(lt, in_.size());
            return in_.size();
        }
        if (auto found = dropped_.find(tag.name); found != dropped_.end() && found->second > 0) {
            --found->second;
            omit(lt, tag.end + 1);
            return tag.end + 1;
        }
        if (tag.cutFrom != npos) {
            omit(tag.cutFrom, tag.end); // the parser reads end tag attributes too
        }
        formattingOfEndTag(tag.name);
        if (openCount(tag.name) > 0) {
            while (true) {
                const std::string name = std::move(open_.back());
                open_.pop_back();
                --openCounts_[name];
                foreignDepth_ -= isForeignRoot(name) ? 1 : 0;
                if (name == tag.name) {
                    break;
                }
            }
        }
        return tag.end + 1;
    }

    void addNodes(std::size_t count) {
        nodes_ += count;
        refused_ = refused_ || nodes_ > caps_.nodes;
    }

    // What a kept start tag does to the list of active formatting elements
    // and to the count of nodes.
    void formattingOfStartTag(const Tag& tag) {
        const bool closes = closesElements(tag.name);
        addNodes(1 + tag.attributesKept + (closes ? 0 : active_.recreate()));
        if (isFormatting(tag.name)) {
            const std::string_view attributes =
                in_.substr(tag.attributes, tag.end - std::min(tag.attributes, tag.end));
            active_.add(tag.name, std::hash<std::string_view>{}(attributes));
            refused_ = refused_ || active_.elements() > caps_.formatting;
            if (tag.name == "a" || tag.name == "nobr") {
                active_.closing(); // the one it replaces may take others with it
            }
            return;
        }
        if (closes) {
            active_.closing();
        }
        if (active_.inCell() && endsCell(tag.name, false)) {
            active_.closeLevel();
        }
        if (isMarkerElement(tag.name) && !tag.selfClosing) {
            active_.openLevel(false);
        } else if (isCellOrCaption(tag.name) && openCount("table") > 0) {
            active_.openLevel(true);
        }
    }

    void formattingOfEndTag(const std::string& name) {
        active_.closing();
        if (isFormatting(name)) {
            active_.removeNewest(name);
        } else if (active_.inCell() && endsCell(name, true)) {
            active_.closeLevel();
        } else if (isMarkerElement(name) && openCount(name) > 0) {
            active_.closeLevel();
        }
    }

    std::string_view in_;
    MarkupCaps caps_;
    ActiveFormatting active_;
    std::size_t nodes_ = 0;
    bool refused_ = false;
    std::string out_;
    std::size_t copied_ = 0;       // input before this is in out_ or left out
    std::size_t foreignDepth_ = 0; // open svg and math elements
    std::vector<std::string> open_;
    std::unordered_map<std::string, std::size_t> openCounts_;
    std::unordered_map<std::string, std::size_t> dropped_; // start tags left out, by name
};

} // namespace

MarkupCaps MarkupCapsForPage(std::size_t pageBytes) {
    MarkupCaps caps;
    caps.nodes =
        std::min(MAX_TEXT_NODES, TEXT_NODES_FOR_ANY_PAGE + TEXT_NODES_PER_PAGE_BYTE * pageBytes);
    return caps;
}

std::optional<std::string> GuardMarkup(std::string_view html, const MarkupCaps& caps) {
    return MarkupGuard(html, caps).run();
}

std::optional<std::string> GuardMarkup(std::string_view html) {
    return GuardMarkup(html, MarkupCapsForPage(html.size()));
}

} // namespace lumetta
