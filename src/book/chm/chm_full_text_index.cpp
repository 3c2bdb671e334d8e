#include "book/chm/chm_full_text_index.h"

#include "book/chm/chm_code_pages.h"
#include "book/chm/chm_language.h"
#include "book/chm/chm_word_splitter.h"
#include "book/chm/itsf_bytes.h"
#include "html/iconv_converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace lumetta {
namespace {

constexpr std::size_t HEADER_BYTES = 1024;
constexpr std::size_t ROOT_OFFSET_AT = 0x14;
constexpr std::size_t TREE_DEPTH_AT = 0x18;
constexpr std::size_t CODES_AT = 0x1E;
constexpr std::size_t NODE_BYTES_AT = 0x2E;
constexpr std::size_t LANGUAGE_AT = 0x7E;
constexpr uint8_t SCALE = 2;
constexpr std::size_t LEAF_HEADER_BYTES = 8;
constexpr uint8_t CONTEXT_TEXT = 0;
constexpr uint8_t CONTEXT_TITLE = 1;
constexpr unsigned MAX_ROOT = 32;

// The positions of one word in one topic.
struct TopicHits {
    uint32_t topic;
    std::vector<uint32_t> positions;
};

// The positions of one word, topic by topic in ascending topic order. A
// book holds a few hundred thousand (word, topic) pairs; they are kept in
// one array per word, as groups of the topic, the count and the positions,
// so that gathering, joining, reading and freeing them is a walk over one
// block each rather than one allocation per pair.
class Hits {
public:
    bool empty() const { return groups_ == 0; }
    // The number of topics.
    uint32_t size() const { return groups_; }

    void add(uint32_t topic, uint32_t position) {
        if (groups_ == 0 || data_[lastGroup_] != topic) {
            lastGroup_ = static_cast<uint32_t>(data_.size());
            data_.push_back(topic);
            data_.push_back(0);
            ++groups_;
        }
        data_.push_back(position);
        ++data_[lastGroup_ + 1];
    }

    // Appends hits whose topics all come after this one's.
    void append(Hits&& later) {
        if (later.groups_ == 0) {
            return;
        }
        const auto offset = static_cast<uint32_t>(data_.size());
        if (data_.empty()) {
            data_ = std::move(later.data_);
        } else {
            data_.insert(data_.end(), later.data_.begin(), later.data_.end());
        }
        lastGroup_ = offset + later.lastGroup_;
        groups_ += later.groups_;
        later = Hits();
    }

    // Calls visit(topic, positions, count) for each topic in order.
    template <typename Visit> void forEach(Visit&& visit) const {
        for (std::size_t at = 0; at < data_.size();) {
            const uint32_t topic = data_[at];
            const uint32_t count = data_[at + 1];
            visit(topic, data_.data() + at + 2, count);
            at += 2 + count;
        }
    }

    std::vector<TopicHits> topics() const {
        std::vector<TopicHits> out;
        forEach([&out](uint32_t topic, const uint32_t* positions, uint32_t count) {
            out.push_back({topic, std::vector<uint32_t>(positions, positions + count)});
        });
        return out;
    }

    static Hits fromTopics(const std::vector<TopicHits>& topics) {
        Hits hits;
        for (const TopicHits& one : topics) {
            for (uint32_t position : one.positions) {
                hits.add(one.topic, position);
            }
        }
        return hits;
    }

private:
    std::vector<uint32_t> data_;
    uint32_t groups_ = 0;
    uint32_t lastGroup_ = 0; // where the last topic's group starts
};

// Merges `from` into `into`, both in ascending topic order: a topic in
// both gets the positions of both, in order.
void mergeHits(Hits& into, const Hits& from) {
    std::vector<TopicHits> all = into.topics();
    std::vector<TopicHits> more = from.topics();
    all.insert(all.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
    std::stable_sort(all.begin(), all.end(),
                     [](const TopicHits& a, const TopicHits& b) { return a.topic < b.topic; });
    std::vector<TopicHits> merged;
    for (TopicHits& hits : all) {
        if (!merged.empty() && merged.back().topic == hits.topic) {
            auto& positions = merged.back().positions;
            positions.insert(positions.end(), hits.positions.begin(), hits.positions.end());
            std::sort(positions.begin(), positions.end());
            continue;
        }
        merged.push_back(std::move(hits));
    }
    into = Hits::fromTopics(merged);
}

struct WordHits {
    Hits text;
    Hits title;
};

// A word in `converter`'s encoding, when it holds every character of it.
std::optional<std::string> convertWhole(const IconvConverter& converter, const std::string& utf8) {
    if (!converter.valid()) {
        return std::nullopt;
    }
    ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
    if (result != 0 || inLeft != 0) {
        return std::nullopt; // a character the encoding lacks, or a lossy one
    }
    out.resize(out.size() - outLeft);
    return out;
}

// Words in the book's code page when it holds them, else in ISO-8859-1
// when that does, else in UTF-8.
class WordEncoder {
public:
    explicit WordEncoder(int32_t codePage)
        : codePage_(std::string(IconvEncodingOfCodePage(codePage)).c_str(), "UTF-8"),
          latin1_("ISO-8859-1", "UTF-8") {}

    std::string encode(const std::string& utf8) const {
        if (std::optional<std::string> bytes = convertWhole(codePage_, utf8)) {
            return *bytes;
        }
        if (std::optional<std::string> bytes = convertWhole(latin1_, utf8)) {
            return *bytes;
        }
        return utf8;
    }

private:
    IconvConverter codePage_;
    IconvConverter latin1_;
};

// An MSB-first bit stream of scale-2 codes.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    ~BitWriter() { align(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // The low `count` bits of `value`, the highest first.
    void putBits(uint64_t value, unsigned count) {
        while (count > CHUNK_BITS) {
            count -= CHUNK_BITS;
            putChunk((value >> count) & lowBits(CHUNK_BITS), CHUNK_BITS);
        }
        putChunk(value & lowBits(count), count);
    }
    void putOnes(unsigned count) {
        for (; count > CHUNK_BITS; count -= CHUNK_BITS) {
            putChunk(lowBits(CHUNK_BITS), CHUNK_BITS);
        }
        putChunk(lowBits(count), count);
    }
    void putCode(uint64_t value, unsigned root) {
        if (value < (uint64_t{1} << root)) {
            putBits(value, root + 1); // a 0 bit, then the value in `root` bits
            return;
        }
        const unsigned high = static_cast<unsigned>(std::bit_width(value)) - 1;
        putOnes(high - root + 1);
        putBits(0, 1);
        putBits(value, high);
    }
    // Writes out the bits not yet written; the next code starts on a new
    // byte, the rest of this one left zero.
    void align() {
        if (pending_ > 0) {
            out_.push_back(static_cast<char>(bits_ << (8 - pending_)));
            bits_ = 0;
            pending_ = 0;
        }
    }

private:
    // Bits are gathered in a word and written out a byte at a time: fewer
    // than eight wait, so a chunk of 32 always fits beside them.
    static constexpr unsigned CHUNK_BITS = 32;
    static constexpr uint64_t lowBits(unsigned count) {
        return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    }
    void putChunk(uint64_t chunk, unsigned count) {
        bits_ = (bits_ << count) | chunk;
        pending_ += count;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<char>(bits_ >> pending_));
        }
        bits_ &= lowBits(pending_);
    }

    std::string& out_;
    uint64_t bits_ = 0;    // the pending bits, in the low `pending_` bits
    unsigned pending_ = 0; // fewer than 8 between calls
};

// Counts of values by bit width, to pick the cheapest root.
class RootChooser {
public:
    void add(uint64_t value) { ++widths_[std::bit_width(value)]; }
    unsigned best() const {
        unsigned bestRoot = 0;
        uint64_t bestBits = UINT64_MAX;
        for (unsigned root = 0; root <= MAX_ROOT; ++root) {
            uint64_t bits = 0;
            for (unsigned width = 0; width < widths_.size(); ++width) {
                if (widths_[width] == 0) {
                    continue;
                }
                const uint64_t one = width <= root ? 1 + root : 2ull * (width - 1) - root + 2;
                bits += one * widths_[width];
            }
            if (bits < bestBits) {
                bestBits = bits;
                bestRoot = root;
            }
        }
        return bestRoot;
    }

private:
    std::array<uint64_t, 65> widths_{};
};

// ENCINT of the index: seven bits per byte, least significant first.
void appendLowFirstEncint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

struct LeafEntry {
    std::string word;
    uint8_t context;
    uint32_t topics;
    uint32_t listOffset; // from the start of the lists
    uint32_t listBytes;
};

// The order viewers look words up in: bytes compared as unsigned values,
// A..Z as a..z. Stored words hold no upper-case ASCII letter of their own,
// but the second byte of a double-byte character (Shift_JIS, GBK, Big5)
// may be one.
bool beforeAsViewersCompare(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

std::size_t sharedAsciiPrefix(std::string_view a, std::string_view b) {
    std::size_t shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared] &&
           static_cast<unsigned char>(a[shared]) < 0x80) {
        ++shared;
    }
    return shared;
}

void appendLeafEntry(std::string& out, const LeafEntry& entry, std::string_view previous,
                     uint32_t listsBase) {
    const std::size_t shared = sharedAsciiPrefix(previous, entry.word);
    const std::string_view rest = std::string_view(entry.word).substr(shared);
    out.push_back(static_cast<char>(rest.size() + 1));
    out.push_back(static_cast<char>(shared));
    out += rest;
    out.push_back(static_cast<char>(entry.context));
    appendLowFirstEncint(out, entry.topics);
    appendU32(out, listsBase + entry.listOffset);
    appendU16(out, 0);
    appendLowFirstEncint(out, entry.listBytes);
}

struct Tree {
    std::vector<std::string> leaves; // entries only, no header
    std::vector<std::string> lastWords;
};

// The leaves of `entries` in nodes of `nodeBytes`, a word's entries in
// one leaf.
Tree fillLeaves(const std::vector<LeafEntry>& entries, uint32_t nodeBytes, uint32_t listsBase) {
    Tree tree;
    std::string leaf;
    std::string previous;
    std::string group;
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].word == entries[i].word) {
            ++end;
        }
        auto makeGroup = [&](std::string_view before) {
            group.clear();
            for (std::size_t k = i; k < end; ++k) {
                appendLeafEntry(group, entries[k], k == i ? before : entries[k].word, listsBase);
            }
        };
        makeGroup(previous);
        if (!leaf.empty() && leaf.size() + group.size() > nodeBytes - LEAF_HEADER_BYTES) {
            tree.leaves.push_back(std::move(leaf));
            tree.lastWords.push_back(previous);
            leaf.clear();
            makeGroup("");
        }
        leaf += group;
        previous = entries[i].word;
        i = end;
    }
    tree.leaves.push_back(std::move(leaf));
    tree.lastWords.push_back(previous);
    return tree;
}

} // namespace

struct ChmFullTextIndex::Words {
    explicit Words(uint32_t languageId) : languageId(languageId) {}
    uint32_t languageId;
    ChmWordSplitter splitter;
    std::unordered_map<std::string, WordHits> hits;
    bool anyTopic = false;
    uint32_t firstTopic = 0;
    uint32_t lastTopic = 0;
};

ChmFullTextIndex::ChmFullTextIndex(uint32_t languageId)
    : words_(std::make_unique<Words>(languageId)) {}

ChmFullTextIndex::~ChmFullTextIndex() = default;

bool ChmFullTextIndex::valid() const {
    return words_->splitter.valid();
}

bool ChmFullTextIndex::addTopic(uint32_t topicNumber, std::string_view title,
                                std::string_view text) {
    Words& words = *words_;
    if (!valid() || (words.anyTopic && topicNumber <= words.lastTopic)) {
        return false;
    }
    if (!words.anyTopic) {
        words.firstTopic = topicNumber;
    }
    words.anyTopic = true;
    words.lastTopic = topicNumber;
    // The title's words count as the topic's first words and, apart, as
    // its title.
    const uint32_t titleWords =
        words.splitter.split(title, [&](const std::string& word, uint32_t position) {
            WordHits& hits = words.hits[word];
            hits.title.add(topicNumber, position);
            hits.text.add(topicNumber, position);
        });
    words.splitter.split(text, [&](const std::string& word, uint32_t position) {
        words.hits[word].text.add(topicNumber, titleWords + position);
    });
    return true;
}

bool ChmFullTextIndex::append(ChmFullTextIndex&& later) {
    Words& words = *words_;
    Words& other = *later.words_;
    if (other.languageId != words.languageId ||
        (words.anyTopic && other.anyTopic && other.firstTopic <= words.lastTopic)) {
        return false;
    }
    if (!other.anyTopic) {
        return true;
    }
    for (auto& [word, hits] : other.hits) {
        WordHits& mine = words.hits[word];
        mine.text.append(std::move(hits.text));
        mine.title.append(std::move(hits.title));
    }
    other.hits.clear();
    if (!words.anyTopic) {
        words.firstTopic = other.firstTopic;
    }
    words.anyTopic = true;
    words.lastTopic = other.lastTopic;
    other.anyTopic = false;
    return true;
}

std::optional<std::string> ChmFullTextIndex::build(ChmFullTextFigures* figures) const {
    const Words& words = *words_;

    // Stored form of every word, merged where two words store alike.
    WordEncoder encoder(AnsiCodePageOfLanguage(static_cast<int32_t>(words.languageId)));
    // The hits are read where they are; only words that store alike get a
    // merged copy of their own.
    struct Stored {
        const WordHits* hits;
        std::unique_ptr<WordHits> merged;
    };
    std::unordered_map<std::string, Stored> stored;
    for (const auto& [word, hits] : words.hits) {
        std::string bytes = encoder.encode(word);
        if (bytes.empty() || bytes.size() > MAX_INDEXED_WORD_BYTES) {
            continue;
        }
        auto [at, added] = stored.try_emplace(std::move(bytes), Stored{&hits, nullptr});
        if (!added) {
            Stored& both = at->second;
            if (!both.merged) {
                both.merged = std::make_unique<WordHits>(*both.hits);
                both.hits = both.merged.get();
            }
            mergeHits(both.merged->text, hits.text);
            mergeHits(both.merged->title, hits.title);
        }
    }
    std::vector<const std::pair<const std::string, Stored>*> order;
    order.reserve(stored.size());
    for (const auto& item : stored) {
        order.push_back(&item);
    }
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return beforeAsViewersCompare(a->first, b->first);
    });

    // The roots that make the lists smallest.
    RootChooser topicRoot;
    RootChooser countRoot;
    RootChooser positionRoot;
    auto measure = [&](const Hits& hits) {
        uint32_t topic = 0;
        hits.forEach([&](uint32_t one, const uint32_t* positions, uint32_t count) {
            topicRoot.add(one - topic);
            topic = one;
            countRoot.add(count);
            uint32_t position = 0;
            for (uint32_t i = 0; i < count; ++i) {
                positionRoot.add(positions[i] - position);
                position = positions[i];
            }
        });
    };
    for (const auto* item : order) {
        measure(item->second.hits->text);
        measure(item->second.hits->title);
    }
    const unsigned roots[3] = {topicRoot.best(), countRoot.best(), positionRoot.best()};

    // The word-location lists and the leaf entries that point to them.
    std::string lists;
    std::vector<LeafEntry> entries;
    entries.reserve(order.size() * 2);
    auto addEntry = [&](const std::string& word, uint8_t context, const Hits& hits) {
        if (hits.empty()) {
            return;
        }
        const std::size_t start = lists.size();
        BitWriter bits(lists);
        uint32_t topic = 0;
        hits.forEach([&](uint32_t one, const uint32_t* positions, uint32_t count) {
            bits.align();
            bits.putCode(one - topic, roots[0]);
            topic = one;
            bits.putCode(count, roots[1]);
            uint32_t position = 0;
            for (uint32_t i = 0; i < count; ++i) {
                bits.putCode(positions[i] - position, roots[2]);
                position = positions[i];
            }
        });
        bits.align();
        entries.push_back({word, context, static_cast<uint32_t>(hits.size()),
                           static_cast<uint32_t>(start),
                           static_cast<uint32_t>(lists.size() - start)});
    };
    for (const auto* item : order) {
        addEntry(item->first, CONTEXT_TEXT, item->second.hits->text);
        addEntry(item->first, CONTEXT_TITLE, item->second.hits->title);
    }

    const auto listsBase = static_cast<uint32_t>(HEADER_BYTES);
    const auto leavesBase = static_cast<uint32_t>(HEADER_BYTES + lists.size());
    for (uint32_t nodeBytes = MIN_NODE_BYTES; nodeBytes <= MAX_NODE_BYTES; nodeBytes *= 2) {
        const Tree tree = fillLeaves(entries, nodeBytes, listsBase);
        const std::size_t leafCount = tree.leaves.size();
        std::string index;
        if (leafCount > 1) {
            appendU16(index, 0);
            for (std::size_t i = 0; i < leafCount; ++i) {
                const std::string& word = tree.lastWords[i];
                index.push_back(static_cast<char>(word.size() + 1));
                index.push_back('\0');
                index += word;
                appendU32(index, static_cast<uint32_t>(leavesBase + i * nodeBytes));
                appendU16(index, 0);
            }
            if (index.size() > nodeBytes) {
                continue;
            }
            putU16(index, 0, static_cast<uint16_t>(nodeBytes - index.size()));
            index.resize(nodeBytes, '\0');
        }

        std::string out(HEADER_BYTES, '\0');
        const uint32_t root =
            static_cast<uint32_t>(leafCount > 1 ? leavesBase + leafCount * nodeBytes : leavesBase);
        putU32(out, ROOT_OFFSET_AT, root);
        putU16(out, TREE_DEPTH_AT, leafCount > 1 ? 2 : 1);
        for (int kind = 0; kind < 3; ++kind) {
            out[CODES_AT + 2 * kind] = static_cast<char>(SCALE);
            out[CODES_AT + 2 * kind + 1] = static_cast<char>(roots[kind]);
        }
        putU32(out, NODE_BYTES_AT, nodeBytes);
        putU32(out, LANGUAGE_AT, words.languageId);
        out += lists;
        for (std::size_t i = 0; i < leafCount; ++i) {
            const std::string& entriesBytes = tree.leaves[i];
            appendU32(out, i + 1 < leafCount
                               ? static_cast<uint32_t>(leavesBase + (i + 1) * nodeBytes)
                               : 0);
            appendU16(out, 0);
            appendU16(out,
                      static_cast<uint16_t>(nodeBytes - LEAF_HEADER_BYTES - entriesBytes.size()));
            out += entriesBytes;
            out.resize(HEADER_BYTES + lists.size() + (i + 1) * nodeBytes, '\0');
        }
        out += index;
        if (figures != nullptr) {
            figures->words = order.size();
            figures->entries = entries.size();
            figures->leaves = leafCount;
            figures->nodeBytes = nodeBytes;
        }
        return out;
    }
    return std::nullopt;
}

} // namespace lumetta
