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

// The end of the run that starts at `from` and is already as collapsing
// leaves it: the first white space at or after `from` that is not a single
// blank between two other characters (a tab, a line break, a blank beside
// other white space or at the end of `text`), or the size of `text`. Where
// the machine has SSE2, sixteen bytes are looked at a time.
std::size_t findRunEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i formFeed = _mm_set1_epi8('\f');
    // The byte after a block is looked at too, so a block ends before the
    // text's last byte.
    while (i + 16 < text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)));
        const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lineFeed)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, formFeed)))));
        const unsigned next = isCollapsibleSpace(text[i + 16]) ? 1u << 15 : 0u;
        const unsigned spaceAfter = ((blanks | others) >> 1) | next;
        const unsigned irregular = others | (blanks & spaceAfter);
        if (irregular != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(irregular));
        }
        i += 16;
    }
#endif
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            if (i + 1 == text.size() || isCollapsibleSpace(text[i + 1])) {
                return i;
            }
        } else if (isCollapsibleSpace(c)) {
            return i;
        }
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
        // A run that collapsing leaves as it is (words with single blanks
        // between them) is written whole.
        const std::size_t end = findRunEnd(text, pos + 1);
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
