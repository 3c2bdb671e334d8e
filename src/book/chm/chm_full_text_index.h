// The book's full-text index, "/$FIftiMain": every word of every topic,
// with the topics it occurs in and where.
//
// Layout (integers little-endian):
//  - a 1024-byte header: at 0x14 the offset of the root node, at 0x18 the
//    depth of the tree (1: the root is the only leaf, 2: the root is an
//    index node over the leaves), at 0x1E..0x23 the scale and root of the
//    three number codes below (document index, location count, location
//    code; the scale is always 2), at 0x2E the length of a node, at 0x7E
//    the book's language id; the rest is zero.
//  - the word-location lists, one per leaf entry (below).
//  - the leaf nodes, each `node length` bytes: the offset of the next leaf
//    (0 for the last), 16 zero bits, the number of unused bytes at the end
//    of the node, then the entries in byte order of their words. An entry
//    is: the count of stored word bytes plus one, the number of leading
//    bytes it shares with the word before it in the same node, the bytes
//    that differ, a context byte (0: the word occurs in the topic, title
//    included; 1: it occurs in the topic's title), the number of topics
//    (an ENCINT), the offset of its word-location list, 16 zero bits and
//    the list's length in bytes (an ENCINT). These ENCINTs are seven bits
//    per byte, least significant group first, the high bit set on every
//    byte but the last. A word's two entries (context 0 first, then 1)
//    always share one leaf. Words are in the order viewers compare them:
//    byte by byte as unsigned values, A..Z read as a..z.
//  - with more than one leaf, one index node: the number of unused bytes at
//    its end, then for each leaf in order the leaf's last word (length
//    plus one, 0 shared bytes, the bytes), the leaf's offset and 16 zero
//    bits. Viewers walk it to the first leaf whose last word is not before
//    the word they look for.
// A word-location list holds, for each topic in ascending order of topic
// number, starting on a byte: the topic number's distance from the one
// before (from 0 for the first), the count of positions and the
// positions' distances from the one before (from 0 for the first). Each
// number is a scale-2 code of root r, written from the most significant
// bit of a byte down: a value below 2^r is a 0 bit and r bits; a larger
// value v with its highest bit at m (m >= r) is m-r+1 one bits, a 0 bit
// and the m bits below its highest bit. The root of each of the three kinds
// of number is the one that makes the index smallest.
//
// Words are lower-cased before they are stored (chm_word_splitter.h); a
// viewer lower-cases what is typed, or compares ignoring the case of A..Z.
// A word is stored in the book's 8-bit code page (the one its language id
// gives, as the book's other text): a program that encodes what the user
// types in that code page (pychm's search takes bytes) matches it byte for
// byte. A word the code page cannot hold is stored in ISO-8859-1 when that
// holds it ("café" in a Russian book), else in UTF-8 ("日本" in an English
// book). ISO-8859-1 first, because xchm, the Linux viewer, reads every
// stored word as ISO-8859-1 whatever the book's language and compares it
// with the Unicode text typed: it finds the words of ISO-8859-1 letters
// (which cp1252 stores alike) and no others. UTF-8 last, so a program that
// searches in UTF-8 still finds the rest. Words whose stored form is
// longer than MAX_INDEXED_WORD_BYTES are not indexed. Shared leading bytes
// are counted over ASCII bytes only, so a viewer that decodes stored words
// with a multi-byte code page before rebuilding them still counts the same
// characters.
//
// Nodes are 4096 bytes; when the leaves of a large book do not fit under
// one index node, the node length doubles (up to MAX_NODE_BYTES) rather
// than the tree growing a third level, which the viewers' lookup does not
// walk correctly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::size_t MAX_INDEXED_WORD_BYTES = 100;
inline constexpr uint32_t MIN_NODE_BYTES = 4096;
inline constexpr uint32_t MAX_NODE_BYTES = 32768;

struct ChmFullTextFigures {
    std::size_t words = 0;   // distinct stored words
    std::size_t entries = 0; // leaf entries (a word in text, in titles)
    std::size_t leaves = 0;
    uint32_t nodeBytes = 0;
};

class ChmFullTextIndex {
public:
    // `languageId` decides the code page the words are stored in.
    explicit ChmFullTextIndex(uint32_t languageId);
    ~ChmFullTextIndex();
    ChmFullTextIndex(const ChmFullTextIndex&) = delete;
    ChmFullTextIndex& operator=(const ChmFullTextIndex&) = delete;

    // False when the word rules could not be made; no topic is then added.
    bool valid() const;

    // Adds a topic: its number in the book's topic table, its title and its
    // visible text, both UTF-8. Topics are added in ascending order of
    // number; a topic whose number is not above the last one added is left
    // out (returns false).
    bool addTopic(uint32_t topicNumber, std::string_view title, std::string_view text);

    // Takes over the topics of `later`, an index of the same language whose
    // topics all come after this one's (so two halves of a book can be
    // indexed at once). False, and nothing taken, when they do not.
    bool append(ChmFullTextIndex&& later);

    // The "/$FIftiMain" file of the topics added; empty when the words do
    // not fit under one index node of MAX_NODE_BYTES.
    std::optional<std::string> build(ChmFullTextFigures* figures = nullptr) const;

private:
    struct Words;
    std::unique_ptr<Words> words_;
};

} // namespace lumetta
