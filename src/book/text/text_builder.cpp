#include "book/text/text_builder.h"

#include "html/text_utils.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumetta {
namespace {

constexpr ByteSet COLLAPSIBLE_SPACE(" \t\n\r\f");

bool isCollapsibleSpace(char c) {
    return COLLAPSIBLE_SPACE.contains(c);
}

// The first position at or after `from` holding white space, or the size of
// `text`. Where the machine has SSE2, sixteen bytes are passed at a time
// while none of them is below 0x21 (white space is).
std::size_t findCollapsibleSpace(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i firstPrintable = _mm_set1_epi8(0x21);
    while (i + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Bytes at or above 0x21 (unsigned) are their own maximum with it.
        const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(bytes, firstPrintable), bytes);
        const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(printable)) ^ 0xFFFFu;
        if (low == 0) {
            i += 16;
            continue;
        }
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(low));
        if (isCollapsibleSpace(text[at])) {
            return at;
        }
        i = at + 1;
    }
#endif
    while (i < text.size() && !isCollapsibleSpace(text[i])) {
        ++i;
    }
    return i;
}

} // namespace

void TextBuilder::requireLineBreaks(int count) {
    owedBreaks_ = std::max(owedBreaks_, count);
    lineEdge();
}

void TextBuilder::addBreak(char c) {
    payOwedBreaks();
    text_ += c;
    lineEdge();
}

void TextBuilder::lineEdge() {
    blankPending_ = false;
    atLineEdge_ = true;
}

void TextBuilder::addText(std::string_view text, WhiteSpace whiteSpace) {
    switch (whiteSpace) {
    case WhiteSpace::Preserve:
        addPreformatted(text);
        return;
    case WhiteSpace::PreserveBreaks:
        // Each line break is kept; blanks around it are dropped.
        while (true) {
            const std::size_t lineEnd = text.find('\n');
            addCollapsed(text.substr(0, lineEnd));
            if (lineEnd == std::string_view::npos) {
                return;
            }
            addBreak('\n');
            text.remove_prefix(lineEnd + 1);
        }
    case WhiteSpace::Collapse:
        addCollapsed(text);
        return;
    }
}

void TextBuilder::addCollapsed(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (isCollapsibleSpace(text[pos])) {
            blankPending_ = blankPending_ || !atLineEdge_;
            ++pos;
            continue;
        }
        // A run up to the next white space is written as it is.
        const std::size_t end = findCollapsibleSpace(text, pos + 1);
        payOwedBreaks();
        if (blankPending_) {
            text_ += ' ';
            blankPending_ = false;
        }
        text_.append(text.substr(pos, end - pos));
        atLineEdge_ = false;
        pos = end;
    }
}

void TextBuilder::addPreformatted(std::string_view text) {
    if (text.empty()) {
        return;
    }
    payOwedBreaks();
    if (blankPending_) {
        text_ += ' ';
        blankPending_ = false;
    }
    text_ += text;
    atLineEdge_ = text.back() == '\n';
}

void TextBuilder::payOwedBreaks() {
    if (owedBreaks_ == 0) {
        return;
    }
    if (!text_.empty()) {
        text_.append(static_cast<std::size_t>(owedBreaks_), '\n');
    }
    owedBreaks_ = 0;
}

} // namespace lumetta
