/*
 * Runs the gumbo parser over a page with its memory callbacks pointed at the document object, then
 * answers questions about the resulting tree. Each block the parser takes is linked into one list
 * and counted against a budget worked out from the page size. An allocation that would exceed the
 * budget jumps back into the constructor, which frees the list and leaves no output. The lookups
 * therefore test for a missing output first, and title() passes its raw text through the two
 * string helpers.
 */
#include "book/text/text_html_document.h"

#include "html/charset_decoding.h"

#include <algorithm>
#include <cstdlib>
#include <gumbo.h>
#include <vector>

namespace lumetta {

// A blank is held back until another character follows, so white space at the end is not written,
// and at the start it is ignored while the result is still empty: "  A \n B " gives "A B".
std::string CollapsedTitle(std::string_view text) {
    std::string result;
    bool blankPending = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blankPending = !result.empty();
            continue;
        }
        if (blankPending) {
            result += ' ';
            blankPending = false;
        }
        result += c;
    }
    return result;
}

// The time limit keeps its default; only the memory depends on the page. Comparing against the
// divided cap first keeps the product from overflowing for huge pages. A page of 1 MiB gets 16 +
// 96 = 112 MiB, while one of 2 MiB would reach 16 + 192 = 208 MiB and is held to 192 MiB.
ParseBudget ParseBudgetForPage(std::size_t pageBytes) {
    ParseBudget budget;
    const std::size_t perPage = pageBytes > MAX_TEXT_PARSE_BYTES / TEXT_PARSE_BYTES_PER_PAGE_BYTE
                                    ? MAX_TEXT_PARSE_BYTES
                                    : pageBytes * TEXT_PARSE_BYTES_PER_PAGE_BYTE;
    budget.bytes = std::min(MAX_TEXT_PARSE_BYTES, TEXT_PARSE_BYTES_FOR_ANY_PAGE + perPage);
    return budget;
}

std::string ParsedNodeText(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : ValidUtf8(text);
}

// Header in front of each block handed to the parser; keeps the block's
// memory aligned for any type.
struct alignas(std::max_align_t) TextHtmlDocument::Block {
    Block* previous;
    Block* next;
    std::size_t size;
};

void TextHtmlDocument::abandon() {
    std::longjmp(abandoned_, 1);
}

void* TextHtmlDocument::allocate(void* owner, std::size_t size) {
    auto* document = static_cast<TextHtmlDocument*>(owner);
    // The clock is read every few allocations: the parser allocates
    // steadily while it works, and reading it costs more than allocating.
    constexpr std::size_t CLOCK_EVERY = 64;
    // heldBytes_ stays within the budget because each grant has passed this test, so the
    // subtraction cannot wrap. Block headers are not counted.
    if (size > document->budget_.bytes - document->heldBytes_ ||
        (++document->allocations_ % CLOCK_EVERY == 0 && Clock::now() > document->deadline_)) {
        document->abandon();
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) {
        document->abandon(); // the parser has no way to go on without the memory
    }
    document->heldBytes_ += size;
    block->size = size;
    block->previous = nullptr;
    block->next = document->blocks_;
    if (block->next != nullptr) {
        block->next->previous = block;
    }
    document->blocks_ = block;
    // The parser gets the memory right behind the header; release steps back by one Block to find
    // the header again.
    return block + 1;
}

void TextHtmlDocument::release(void* owner, void* memory) {
    if (memory == nullptr) {
        return;
    }
    auto* document = static_cast<TextHtmlDocument*>(owner);
    Block* block = static_cast<Block*>(memory) - 1;
    // Links in both directions let a block leave the middle of the list without a search; one
    // without a predecessor is the head.
    if (block->previous != nullptr) {
        block->previous->next = block->next;
    } else {
        document->blocks_ = block->next;
    }
    if (block->next != nullptr) {
        block->next->previous = block->previous;
    }
    document->heldBytes_ -= block->size;
    std::free(block);
}

TextHtmlDocument::TextHtmlDocument(std::string_view utf8Html)
    : TextHtmlDocument(utf8Html, ParseBudgetForPage(utf8Html.size())) {}

TextHtmlDocument::TextHtmlDocument(std::string_view utf8Html, const ParseBudget& budget)
    : budget_(budget), deadline_(Clock::now() + budget.time) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &TextHtmlDocument::allocate;
    options.deallocator = &TextHtmlDocument::release;
    options.userdata = this;
    options.max_errors = 0;
    // Gives 0 when first reached and 1 when abandon() jumps back here, so it has to run before the
    // parser makes its first allocation.
    if (setjmp(abandoned_) != 0) {
        // The budget is spent: the parser's half-built state goes, all of it
        // in blocks of ours.
        freeBlocks();
        output_ = nullptr;
        return;
    }
    output_ = gumbo_parse_with_options(&options, utf8Html.data(), utf8Html.size());
}

TextHtmlDocument::~TextHtmlDocument() {
    freeBlocks();
}

void TextHtmlDocument::freeBlocks() {
    // Freeing block by block replaces gumbo_destroy_output, which walks the
    // tree recursively.
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
    heldBytes_ = 0;
}

const GumboNode* TextHtmlDocument::root() const {
    return output_ == nullptr ? nullptr : output_->root;
}

const GumboNode* TextHtmlDocument::body() const {
    if (output_ == nullptr) {
        return nullptr;
    }
    const GumboNode* root = output_->root;
    if (root == nullptr || root->type != GUMBO_NODE_ELEMENT) {
        return nullptr;
    }
    const GumboVector& children = root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) {
            return child;
        }
    }
    return nullptr;
}

std::string TextHtmlDocument::title() const {
    if (output_ == nullptr) {
        return {};
    }
    // Tree order, without recursion: children are pushed last to first.
    std::vector<const GumboNode*> pending{output_->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT) { // not into template contents
            const GumboElement& element = node->v.element;
            // The namespace test passes over the title of an inline svg, which describes the
            // drawing and not the page.
            if (element.tag == GUMBO_TAG_TITLE && element.tag_namespace == GUMBO_NAMESPACE_HTML) {
                std::string text;
                for (unsigned i = 0; i < element.children.length; ++i) {
                    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
                    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
                        text += ParsedNodeText(child->v.text.text);
                    }
                }
                // The first match ends the search, even when its text is empty.
                return CollapsedTitle(text);
            }
            children = &element.children;
        }
        if (children != nullptr) {
            for (unsigned i = children->length; i > 0; --i) {
                pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
    }
    return {};
}

} // namespace lumetta
