// The book's index header, "/#IDXHDR", also stored in "/#SYSTEM" (code 13).
//
// A 4096-byte record: the signature "T#SM", the compile time, 1, the
// number of topics, then the values the contents file's site properties
// can set (image list, image type, colours, font, window styles, frame
// and window names, information types, merged files), all zero here since
// the books made here set none of them.
#pragma once

#include <cstdint>
#include <string>

namespace lumetta {

inline constexpr uint32_t CHM_INDEX_HEADER_SIZE = 4096;

std::string ChmIndexHeader(uint32_t timestamp, uint32_t topicCount);

} // namespace lumetta
