// What an element's inline style (its `style` attribute) says about how its
// text is shown: whether it is displayed, whether it is visible, and how its
// white space is laid out. Style sheets are not read: only the inline
// declarations count, as the text output has no style engine.
#pragma once

#include <optional>
#include <string_view>

namespace lumetta {

// How white space in text is shown (the CSS white-space property).
enum class WhiteSpace {
    Collapse,       // normal, nowrap: runs of white space become one blank
    Preserve,       // pre, pre-wrap, break-spaces: every blank and line break is kept
    PreserveBreaks, // pre-line: line breaks are kept, other runs become one blank
};

// The declarations of one inline style that matter for the text; each is
// empty when the style does not set it (or sets it to a value that leaves
// it inherited).
struct InlineStyle {
    std::optional<bool> displayed;        // display: false for none, true for any other value
    std::optional<bool> visible;          // visibility: false for hidden and collapse
    std::optional<WhiteSpace> whiteSpace; // white-space
};

// Reads `style`, a `style` attribute value: declarations separated by ";",
// property names and keywords in any letter case, any spacing, comments
// allowed; a later declaration of a property wins over an earlier one
// unless only the earlier one is "!important". Declarations with values
// that are not understood are ignored, as browsers ignore invalid ones.
InlineStyle ParseInlineStyle(std::string_view style);

} // namespace lumetta
