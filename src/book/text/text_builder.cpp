#include "book/text/text_builder.h"

#include "html/text_utils.h"

#include <algorithm>

namespace lumetta {
namespace {

constexpr ByteSet COLLAPSIBLE_SPACE(" \t\n\r\f");

bool isCollapsibleSpace(char c) {
    return COLLAPSIBLE_SPACE.contains(c);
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
        std::size_t end = pos + 1;
        while (end < text.size() && !isCollapsibleSpace(text[end])) {
            ++end;
        }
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
