/*
 * Turns the flat, levelled entries of an index into a sorted list of keywords with their full
 * paths. CollectChmKeywords builds a tree of Nodes, merging entries of the same name under the
 * same parent, and resolves their pages to topic numbers. emitChildren and emit then call each
 * other to walk the tree depth first, so a keyword comes directly before its subkeywords.
 */
#include "book/chm/chm_keywords.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace lumetta {
namespace {

// A keyword while the index is read: its own text and what hangs below.
struct Node {
    std::u16string text;
    std::vector<uint32_t> topics;
    std::unordered_set<uint32_t> known;
    std::u16string seeAlso;
    std::vector<std::unique_ptr<Node>> children;
    // Plain pointers into `children`; they stay valid as that vector grows because each Node is
    // allocated on its own.
    std::unordered_map<std::u16string, Node*> byText;

    // Finds or creates the child of this name. The match is exact, so "Cat" and "cat" remain two
    // keywords.
    Node* child(const std::u16string& name) {
        const auto known = byText.find(name);
        if (known != byText.end()) {
            return known->second;
        }
        children.push_back(std::make_unique<Node>());
        children.back()->text = name;
        byText.emplace(name, children.back().get());
        return children.back().get();
    }
};

// Simple lower-casing for sorting: ASCII, Latin-1, Greek and Cyrillic capitals. 0xD7 is the
// multiplication sign, not a letter, so it is left alone.
char16_t folded(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) {
        return static_cast<char16_t>(c + 0x50);
    }
    return c;
}

// Case decides only between texts otherwise equal: "Cat" comes before "cat", and both before
// "cats". The final raw comparison makes the order of distinct texts definite.
bool keywordLess(const std::u16string& a, const std::u16string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = folded(a[i]);
        const char16_t y = folded(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

void emit(const Node& node, const std::u16string& parents, uint16_t level,
          std::vector<ChmKeyword>& out);

// The children of `node`, sorted, each followed by its own children.
void emitChildren(const Node& node, const std::u16string& full, uint16_t level,
                  std::vector<ChmKeyword>& out) {
    std::vector<const Node*> sorted;
    for (const std::unique_ptr<Node>& child : node.children) {
        sorted.push_back(child.get());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Node* a, const Node* b) { return keywordLess(a->text, b->text); });
    for (const Node* child : sorted) {
        emit(*child, full, level, out);
    }
}

void emit(const Node& node, const std::u16string& parents, uint16_t level,
          std::vector<ChmKeyword>& out) {
    std::u16string full = parents.empty() ? node.text : parents + u", " + node.text;
    // Skips the parents and the ", " after them: in "fruit, apple" the own text starts at 7. The
    // clamp below keeps the start inside a shortened path.
    const auto start = static_cast<uint32_t>(parents.empty() ? 0 : parents.size() + 2);
    full.resize(std::min(full.size(), MAX_KEYWORD_PATH_UNITS));
    const uint32_t ownStart = std::min<uint32_t>(start, static_cast<uint32_t>(full.size()));
    // A keyword that leads nowhere is dropped; a mere heading is kept for the sake of its
    // children.
    if (!node.topics.empty() || !node.seeAlso.empty() || !node.children.empty()) {
        out.push_back({full, ownStart, level, node.topics, node.seeAlso});
    }
    emitChildren(node, full, static_cast<uint16_t>(level + 1), out);
}

} // namespace

std::u16string Utf16Of(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: for "é" (C3 A9) 0xC3 & 0x1F is 3, and 3 << 6 |
        // 0x29 gives 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (point >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 becomes 0xD83D, 0xDE00.
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
    }
    return out;
}

std::vector<ChmKeyword> CollectChmKeywords(
    const std::vector<ChmSitemapEntry>& entries,
    const std::function<std::optional<uint32_t>(const std::string& local)>& topicOfLocal) {
    Node root;
    std::vector<Node*> path; // the keyword last seen at each level
    for (const ChmSitemapEntry& entry : entries) {
        if (entry.names.empty() || entry.names.front().empty()) {
            // The path is left as it was, so deeper entries that follow attach to the last named
            // keyword.
            continue;
        }
        std::u16string name = Utf16Of(entry.names.front());
        name.resize(std::min(name.size(), MAX_KEYWORD_UNITS));
        // A level that skips ahead is pulled back to one below the last keyword: with two keywords
        // on the path, level 3 becomes 2.
        const std::size_t level =
            std::min<std::size_t>(static_cast<std::size_t>(entry.level), path.size());
        path.resize(level);
        Node* parent = level == 0 ? &root : path.back();
        Node* node = parent->child(name);
        path.push_back(node);
        for (const std::string& local : entry.locals) {
            const std::optional<uint32_t> topic = topicOfLocal(local);
            // Keeps pages in order of first mention, once each, even when several entries merge
            // into this node.
            if (topic && node->known.insert(*topic).second) {
                node->topics.push_back(*topic);
            }
        }
        // The first see-also given for a keyword stays.
        if (!entry.seeAlso.empty() && node->seeAlso.empty()) {
            node->seeAlso = Utf16Of(entry.seeAlso);
            node->seeAlso.resize(std::min(node->seeAlso.size(), MAX_KEYWORD_UNITS));
        }
    }
    std::vector<ChmKeyword> keywords;
    emitChildren(root, u"", 0, keywords);
    return keywords;
}

} // namespace lumetta
