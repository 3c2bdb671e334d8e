/*
 * Lays the contents list out as linked binary records. Each record stores the offsets of its
 * parent, next sibling and first child, and the last two lie further on, so nothing can be written
 * in one go. The first loop links nodes by their index in one vector, the second gives each node
 * its byte offset and fills the topic table, and the third writes the records in the same order.
 */
#include "book/chm/chm_contents_index.h"

#include "book/chm/chm_topic_tables.h"
#include "book/chm/itsf_bytes.h"

#include <algorithm>

namespace lumetta {
namespace {

// Two 16-bit and four 32-bit fields make 20 bytes; a book's first child offset makes 24. These
// must match what the write loop appends, or the stored offsets point into the wrong records.
constexpr uint32_t ENTRY_SIZE = 20;
constexpr uint32_t BOOK_ENTRY_SIZE = 24;
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

struct Node {
    std::optional<uint32_t> topic;
    std::string name;
    std::size_t parent = NONE;
    std::size_t next = NONE;
    std::size_t firstChild = NONE;
    std::size_t lastChild = NONE;
    uint32_t offset = 0;
    bool book() const { return !topic || firstChild != NONE; }
};

} // namespace

ChmContentsIndex MakeChmContentsIndex(
    const std::vector<ChmSitemapEntry>& contents, std::size_t topicCount,
    const std::function<std::optional<uint32_t>(const std::string& local)>& topicOfLocal,
    ChmStringTable& strings, int32_t codePage) {
    // The tree, in the contents' order; `path` holds the last entry of each
    // level, and an entry deeper by more than one level hangs below it.
    std::vector<Node> nodes;
    std::vector<std::size_t> path;
    std::size_t lastTop = NONE;
    for (const ChmSitemapEntry& entry : contents) {
        Node node;
        node.name = entry.names.empty() ? std::string() : entry.names.front();
        if (!entry.locals.empty()) {
            node.topic = topicOfLocal(entry.locals.front());
        }
        // Negative levels count as 0, and a jump is cut to one step: after a single top-level
        // entry, level 5 becomes 1.
        const std::size_t level =
            std::min(static_cast<std::size_t>(std::max(entry.level, 0)), path.size());
        path.resize(level);
        const std::size_t index = nodes.size();
        node.parent = level == 0 ? NONE : path.back();
        nodes.push_back(node);
        if (level == 0) {
            if (lastTop != NONE) {
                nodes[lastTop].next = index;
            }
            lastTop = index;
        } else {
            // Taken only after the push_back above, which may move the vector's storage and would
            // leave an earlier reference dangling.
            Node& parent = nodes[path.back()];
            if (parent.lastChild != NONE) {
                nodes[parent.lastChild].next = index;
            } else {
                parent.firstChild = index;
            }
            parent.lastChild = index;
        }
        path.push_back(index);
    }

    ChmContentsIndex index;
    index.topicEntries.assign(topicCount, 0);
    uint32_t offset = CHM_CONTENTS_INDEX_HEADER_SIZE;
    for (Node& node : nodes) {
        node.offset = offset;
        offset += node.book() ? BOOK_ENTRY_SIZE : ENTRY_SIZE;
        // Zero marks a topic not yet seen, so the first entry keeps its place when several open
        // the same topic.
        if (node.topic && *node.topic < topicCount && index.topicEntries[*node.topic] == 0) {
            index.topicEntries[*node.topic] = node.offset;
        }
    }
    // Zero can stand for "no entry" because the header fills the first 4096 bytes, so no record
    // starts there.
    auto offsetOf = [&](std::size_t at) { return at == NONE ? 0 : nodes[at].offset; };

    std::string& out = index.bytes;
    appendU32(out, nodes.empty() ? 0 : CHM_CONTENTS_INDEX_HEADER_SIZE);
    out.resize(CHM_CONTENTS_INDEX_HEADER_SIZE, '\0');
    for (const Node& node : nodes) {
        appendU16(out, 0);
        appendU16(out, 0);
        appendU32(out,
                  (node.book() ? CHM_CONTENTS_BOOK : 0) | (node.topic ? CHM_CONTENTS_TOPIC : 0));
        appendU32(out, node.topic ? *node.topic
                                  : strings.offsetOf(ChmTextInCodePage(node.name, codePage)));
        appendU32(out, offsetOf(node.parent));
        appendU32(out, offsetOf(node.next));
        if (node.book()) {
            appendU32(out, offsetOf(node.firstChild));
        }
    }
    return index;
}

} // namespace lumetta
