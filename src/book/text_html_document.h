// One page parsed into an HTML element tree for the text output.
//
// The tree is built by gumbo from UTF-8 text, exactly as a browser builds
// it (implied elements, misnested tags, entities decoded, CR LF read as
// LF). All memory the parser takes is owned by the document and freed in
// one pass when it goes away, without walking the tree, so no nesting depth
// can exhaust the stack. Parse errors are not recorded.
//
// Callers bound the parser's work first (GuardMarkup): parsing itself has
// no cap on time or depth.
//
// Threads: one document is used by one thread; documents share nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace lumetta {

class TextHtmlDocument {
public:
    // Parses `utf8Html`; invalid UTF-8 reads as U+FFFD.
    explicit TextHtmlDocument(std::string_view utf8Html);
    ~TextHtmlDocument();
    TextHtmlDocument(const TextHtmlDocument&) = delete;
    TextHtmlDocument& operator=(const TextHtmlDocument&) = delete;

    // The body element; null for a frameset page, which has none. Valid as
    // long as the document.
    const GumboInternalNode* body() const;

    // The document title: the text of the first title element of the HTML
    // namespace in tree order, with ASCII white space stripped from both
    // ends and each inner run of it made one blank. "" when there is none.
    std::string title() const;

private:
    struct Block;
    static void* allocate(void* owner, std::size_t size);
    static void release(void* owner, void* memory);

    Block* blocks_ = nullptr; // every block the parser holds, newest first
    GumboInternalOutput* output_ = nullptr;
};

} // namespace lumetta
