#include "book/chm/chm_topic_tables.h"

#include "book/chm/chm_code_page_conversion.h"
#include "book/chm/itsf_bytes.h"

#include <algorithm>
#include <optional>

namespace lumetta {
namespace {

constexpr int32_t CODE_PAGE_UTF8 = 65001;
constexpr uint32_t NO_TITLE = 0xFFFFFFFF;
constexpr uint16_t IN_CONTENTS = 6;
constexpr uint16_t NOT_IN_CONTENTS = 2;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends one #URLSTR entry for `path`, starting a new block when it would
// cross one; its offset.
uint32_t appendUrlString(std::string& out, const std::string& path) {
    const std::string_view name = std::string_view(path).substr(0, CHM_URLSTR_BLOCK - 9);
    const std::size_t size = 8 + name.size() + 1;
    const std::size_t used = out.size() % CHM_URLSTR_BLOCK;
    if (used + size > CHM_URLSTR_BLOCK) {
        out.append(CHM_URLSTR_BLOCK - used, '\0');
    }
    const auto offset = static_cast<uint32_t>(out.size());
    appendU32(out, 0); // no outside URL
    appendU32(out, 0); // no frame name
    out += name;
    out.push_back('\0');
    return offset;
}

} // namespace

std::string ChmTextInCodePage(const std::string& utf8, int32_t codePage) {
    if (isAscii(utf8) || codePage == CODE_PAGE_UTF8) {
        return utf8;
    }
    std::optional<std::string> converted = ConvertCodePage(utf8, CODE_PAGE_UTF8, codePage);
    return converted ? std::move(*converted) : utf8;
}

uint32_t ChmUrltblOffset(uint32_t number) {
    return number / CHM_URLTBL_ENTRIES_PER_BLOCK * CHM_URLTBL_BLOCK +
           number % CHM_URLTBL_ENTRIES_PER_BLOCK * CHM_URLTBL_ENTRY_SIZE;
}

ChmTopicTables MakeChmTopicTables(const std::vector<ChmTopic>& topics, ChmStringTable& strings,
                                  int32_t codePage, const std::vector<uint32_t>& contentsEntries) {
    ChmTopicTables tables;
    tables.topics.reserve(topics.size() * CHM_TOPIC_ENTRY_SIZE);
    tables.urlstr.push_back('\0');
    for (const ChmTopic& topic : topics) {
        const std::string title = ChmTextInCodePage(topic.title, codePage);
        appendU32(tables.topics,
                  topic.number < contentsEntries.size() ? contentsEntries[topic.number] : 0);
        appendU32(tables.topics, title.empty() ? NO_TITLE : strings.offsetOf(title));
        appendU32(tables.topics, ChmUrltblOffset(topic.number));
        appendU16(tables.topics, topic.inContents ? IN_CONTENTS : NOT_IN_CONTENTS);
        appendU16(tables.topics, 0);

        if (topic.number > 0 && topic.number % CHM_URLTBL_ENTRIES_PER_BLOCK == 0) {
            tables.urltbl.append(
                CHM_URLTBL_BLOCK - CHM_URLTBL_ENTRIES_PER_BLOCK * CHM_URLTBL_ENTRY_SIZE, '\0');
        }
        appendU32(tables.urltbl, topic.number);
        appendU32(tables.urltbl, topic.number);
        appendU32(tables.urltbl, appendUrlString(tables.urlstr, topic.path));
    }
    return tables;
}

} // namespace lumetta
