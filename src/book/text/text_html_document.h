// One page parsed into an HTML element tree for the text output.
//
// The tree is built by gumbo from UTF-8 text, exactly as a browser builds
// it (implied elements, misnested tags, entities decoded, CR LF read as
// LF). All memory the parser takes is owned by the document and freed in
// one pass when it goes away, without walking the tree, so no nesting depth
// can exhaust the stack. Parse errors are not recorded.
//
// Callers bound the parser's work first (GuardMarkup), so that ordinary
// and hostile pages alike parse in time and memory linear in their size.
// The parse itself runs on a budget as well, the last line of defence: the
// memory the parser holds at once and the time it takes. When the parser
// asks for memory past the budget, or after the time is up, or the system
// has no memory left, the parse is abandoned at once (the parser never
// sees a failed allocation, which it cannot handle) and all it took is
// freed: the document is then not parsed (parsed() is false) and has no
// body and no title.
//
// Threads: one document is used by one thread; documents share nothing.
#pragma once

#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <string>
#include <string_view>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace lumetta {

// Memory the parser may hold at once: TEXT_PARSE_BYTES_FOR_ANY_PAGE plus
// TEXT_PARSE_BYTES_PER_PAGE_BYTE for each byte of the page, never more than
// MAX_TEXT_PARSE_BYTES. Pages the markup guard lets through take less than
// half of that (the densest about 40 bytes per page byte).
inline constexpr std::size_t TEXT_PARSE_BYTES_FOR_ANY_PAGE = 16u << 20;
inline constexpr std::size_t TEXT_PARSE_BYTES_PER_PAGE_BYTE = 96;
inline constexpr std::size_t MAX_TEXT_PARSE_BYTES = 192u << 20;
// Longest time one parse may take.
inline constexpr std::chrono::milliseconds MAX_TEXT_PARSE_TIME{20000};

struct ParseBudget {
    std::size_t bytes = MAX_TEXT_PARSE_BYTES;
    std::chrono::milliseconds time = MAX_TEXT_PARSE_TIME;
};

// The budget for a page of `pageBytes` bytes.
ParseBudget ParseBudgetForPage(std::size_t pageBytes);

// The text of a parsed node, made valid UTF-8. The parser writes a numeric
// character reference whose value overflows its integer ("&#x41ddd...d;")
// as bytes that are no UTF-8; they become U+FFFD, as a browser shows any
// reference beyond U+10FFFF.
std::string ParsedNodeText(std::string_view text);

// `text` without ASCII white space at its ends and each inner run of it one
// blank: a document title as a title element's text gives it.
std::string CollapsedTitle(std::string_view text);

class TextHtmlDocument {
public:
    // Parses `utf8Html` within `budget`; invalid UTF-8 reads as U+FFFD.
    explicit TextHtmlDocument(std::string_view utf8Html);
    TextHtmlDocument(std::string_view utf8Html, const ParseBudget& budget);
    ~TextHtmlDocument();
    TextHtmlDocument(const TextHtmlDocument&) = delete;
    TextHtmlDocument& operator=(const TextHtmlDocument&) = delete;

    // False when the parse was abandoned for its budget.
    bool parsed() const { return output_ != nullptr; }

    // The html element, root of the tree; null for a document that was
    // not parsed. Valid as long as the document.
    const GumboInternalNode* root() const;

    // The body element; null for a frameset page, which has none, and for
    // a document that was not parsed. Valid as long as the document.
    const GumboInternalNode* body() const;

    // The document title: the text of the first title element of the HTML
    // namespace in tree order (CollapsedTitle). "" when there is none.
    std::string title() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Block;
    static void* allocate(void* owner, std::size_t size);
    static void release(void* owner, void* memory);
    // Where an allocation past the budget resumes: in the constructor,
    // which then frees every block. Only the parser's own C frames lie in
    // between, so nothing with a destructor is skipped.
    [[noreturn]] void abandon();
    void freeBlocks();

    Block* blocks_ = nullptr; // every block the parser holds, newest first
    GumboInternalOutput* output_ = nullptr;
    ParseBudget budget_;
    std::size_t heldBytes_ = 0;
    std::size_t allocations_ = 0;
    Clock::time_point deadline_{};
    std::jmp_buf abandoned_;
};

} // namespace lumetta
