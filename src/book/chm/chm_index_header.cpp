/*
 * Writes four leading fields, 16 bytes in all, and leaves the rest of the record to zero padding.
 */
#include "book/chm/chm_index_header.h"

#include "book/chm/itsf_bytes.h"

namespace lumetta {

std::string ChmIndexHeader(uint32_t timestamp, uint32_t topicCount) {
    std::string out = "T#SM";
    appendU32(out, timestamp);
    appendU32(out, 1);
    appendU32(out, topicCount);
    out.resize(CHM_INDEX_HEADER_SIZE, '\0');
    return out;
}

} // namespace lumetta
