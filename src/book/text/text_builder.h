// Collects the rendered text of a page: strings as they come, white space
// collapsed, and the line breaks owed by block edges, which are written
// only when more text follows and then as many as the largest owed count.
// Lines are separated by "\n".
#pragma once

#include "book/text/text_inline_style.h"

#include <string>
#include <string_view>

namespace lumetta {

class TextBuilder {
public:
    // A block edge: `count` line breaks are owed before the next text.
    void requireLineBreaks(int count);

    // A break of its own ("\n" of a br or between rows, "\t" between cells):
    // written even at the start, after any owed line breaks.
    void addBreak(char c);

    // Where a line or a cell starts or ends: a blank waiting to be written
    // is dropped, and blanks that follow are not kept.
    void lineEdge();

    void addText(std::string_view text, WhiteSpace whiteSpace);

    // Room for `bytes` of text, so a long text is not copied as it grows.
    void reserve(std::size_t bytes) { text_.reserve(bytes); }

    // True while nothing has been written.
    bool empty() const { return text_.empty(); }

    std::string take() { return std::move(text_); }

private:
    void addCollapsed(std::string_view text);
    void addPreformatted(std::string_view text);
    void payOwedBreaks();

    std::string text_;
    int owedBreaks_ = 0;
    bool blankPending_ = false;
    bool atLineEdge_ = true;
};

} // namespace lumetta
