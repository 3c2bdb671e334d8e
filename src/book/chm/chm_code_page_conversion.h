// Converting text between code pages with iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

// Longest text converted; longer input is not converted at all. Titles and
// names are far shorter; the cap bounds the work done for hostile pages.
inline constexpr std::size_t MAX_CONVERTED_TEXT_BYTES = 1u << 20;

// `text` decoded from code page `from` (by the page decoder,
// charset_decoding.h) and encoded into code page `to`. A character that
// `to` cannot hold becomes "?"; a byte that is not valid text of `from`
// decodes as U+FFFD, so it becomes "?" too unless `to` holds U+FFFD.
// Empty optional when either code page has no iconv encoding, iconv cannot
// convert between them, or `text` is longer than MAX_CONVERTED_TEXT_BYTES.
std::optional<std::string> ConvertCodePage(std::string_view text, int32_t from, int32_t to);

} // namespace lumetta
