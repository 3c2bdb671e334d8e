#include "book/chm/lzx_compressor.h"

#include "book/chm/huffman_code.h"
#include "book/chm/lzx_format.h"
#include "book/chm/lzx_tree_writer.h"
#include "platform/parallel_indices.h"

#include <algorithm>
#include <span>

namespace lumetta {
namespace {

constexpr unsigned BLOCK_TYPE_BITS = 3;
constexpr unsigned BLOCK_SIZE_BITS = 24;
constexpr unsigned ALIGNED_LENGTH_BITS = 3;
constexpr unsigned MAX_RESET_INTERVAL_FRAMES = 64; // 2 MB, the largest window
// Intervals are gathered into batches and a batch is coded on this many
// threads at once.
constexpr unsigned CODING_THREADS = 2;
constexpr std::size_t INTERVALS_PER_BATCH = 8;

LzxSettings inRange(LzxSettings settings) {
    settings.windowBits = std::clamp(settings.windowBits, LZX_MIN_WINDOW_BITS, LZX_MAX_WINDOW_BITS);
    settings.resetIntervalFrames =
        std::clamp(settings.resetIntervalFrames, 1u, MAX_RESET_INTERVAL_FRAMES);
    settings.framesPerBlock = std::clamp(settings.framesPerBlock, 1u, settings.resetIntervalFrames);
    return settings;
}

// What a match token sends after its main tree symbol.
struct MatchParts {
    unsigned mainSymbol;
    unsigned lengthHeader;
    unsigned footerBits;
    uint32_t footer;
};

MatchParts matchParts(const LzxToken& token) {
    const unsigned slot = LzxPositionSlot(token.formattedOffset);
    const unsigned lengthHeader =
        std::min<unsigned>(token.length - LZX_MIN_MATCH, LZX_NUM_PRIMARY_LENGTHS);
    return {LZX_NUM_CHARS + slot * 8 + lengthHeader, lengthHeader, LzxFooterBits(slot),
            token.formattedOffset - LzxPositionBase(slot)};
}

} // namespace

// Codes whole reset intervals, one at a time: everything a reset empties
// (the window, the recent offsets, the previous trees) lives here.
class LzxCompressor::IntervalCoder {
public:
    explicit IntervalCoder(const LzxSettings& settings)
        : settings_(settings), finder_(settings.windowBits, settings.parse),
          previousMain_(LzxMainTreeSymbols(settings.windowBits), 0),
          previousLength_(LZX_LENGTH_SYMBOLS, 0) {}

    // Codes `data[0, size)`, one reset interval (the last may be short),
    // into `out`; each frame's offset in `out` goes to `frameOffsets`.
    void code(const uint8_t* data, uint32_t size, LzxBitWriter& out,
              std::vector<uint64_t>& frameOffsets) {
        startInterval();
        for (uint32_t parsed = 0; parsed < size;) {
            const uint32_t end = std::min<uint32_t>(parsed + LZX_FRAME_SIZE, size);
            finder_.parse(data, size, parsed, end, recent_, tokens_);
            frameEnds_.push_back(tokens_.size());
            blockBytes_ += end - parsed;
            parsed = end;
            if (frameEnds_.size() == settings_.framesPerBlock) {
                writeBlock(out, frameOffsets);
            }
        }
        writeBlock(out, frameOffsets);
    }

private:
    void startInterval() {
        recent_ = {};
        headerPending_ = true;
        std::fill(previousMain_.begin(), previousMain_.end(), 0);
        std::fill(previousLength_.begin(), previousLength_.end(), 0);
        finder_.reset();
    }

    void writeBlock(LzxBitWriter& out, std::vector<uint64_t>& frameOffsets);

    const LzxSettings& settings_;
    LzxMatchFinder finder_;
    LzxRecentOffsets recent_;
    bool headerPending_ = true; // the interval's translation bit is still to come

    // The block being gathered.
    std::vector<LzxToken> tokens_;
    std::vector<std::size_t> frameEnds_; // token count at the end of each frame
    uint32_t blockBytes_ = 0;

    // The previous block's code lengths, against which the next are sent.
    std::vector<uint8_t> previousMain_;
    std::vector<uint8_t> previousLength_;
};

LzxCompressor::LzxCompressor(const LzxSettings& settings)
    : settings_(inRange(settings)), intervalBytes_(settings_.resetIntervalFrames * LZX_FRAME_SIZE) {
    for (unsigned i = 0; i < CODING_THREADS; ++i) {
        coders_.push_back(std::make_unique<IntervalCoder>(settings_));
    }
}

LzxCompressor::~LzxCompressor() = default;

void LzxCompressor::write(std::string_view bytes) {
    if (finished_) {
        return;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    consumed_ += bytes.size();
    if (pending_.size() >= std::size_t{intervalBytes_} * INTERVALS_PER_BATCH) {
        codePending(false);
    }
}

void LzxCompressor::finish() {
    if (finished_) {
        return;
    }
    codePending(true);
    finished_ = true;
}

void LzxCompressor::codePending(bool final) {
    std::size_t count = pending_.size() / intervalBytes_;
    if (final && pending_.size() % intervalBytes_ != 0) {
        ++count;
    }
    if (count == 0) {
        return;
    }
    struct Coded {
        LzxBitWriter bits;
        std::vector<uint64_t> frameOffsets;
    };
    std::vector<Coded> coded(count);
    ForEachIndexOnThreads(count, static_cast<unsigned>(coders_.size()),
                          [&](std::size_t i, unsigned thread) {
                              const std::size_t start = i * intervalBytes_;
                              const auto size = static_cast<uint32_t>(
                                  std::min<std::size_t>(intervalBytes_, pending_.size() - start));
                              coders_[thread]->code(pending_.data() + start, size, coded[i].bits,
                                                    coded[i].frameOffsets);
                          });
    for (Coded& one : coded) {
        const uint64_t base = out_.size();
        for (uint64_t offset : one.frameOffsets) {
            frameOffsets_.push_back(base + offset);
        }
        out_ += one.bits.bytes();
    }
    const std::size_t used = std::min(count * std::size_t{intervalBytes_}, pending_.size());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void LzxCompressor::IntervalCoder::writeBlock(LzxBitWriter& out,
                                              std::vector<uint64_t>& frameOffsets) {
    if (frameEnds_.empty()) {
        return;
    }
    std::vector<uint32_t> mainCounts(previousMain_.size(), 0);
    std::vector<uint32_t> lengthCounts(LZX_LENGTH_SYMBOLS, 0);
    std::vector<uint32_t> alignedCounts(LZX_ALIGNED_SYMBOLS, 0);
    for (const LzxToken& token : tokens_) {
        if (token.length == 0) {
            ++mainCounts[token.literal];
            continue;
        }
        const MatchParts parts = matchParts(token);
        ++mainCounts[parts.mainSymbol];
        if (parts.lengthHeader == LZX_NUM_PRIMARY_LENGTHS) {
            ++lengthCounts[token.length - LZX_MIN_MATCH - LZX_NUM_PRIMARY_LENGTHS];
        }
        if (parts.footerBits >= 3) {
            ++alignedCounts[parts.footer & 7];
        }
    }
    const HuffmanCode main = BuildHuffmanCode(mainCounts, LZX_MAX_CODE_LENGTH);
    const HuffmanCode length = BuildHuffmanCode(lengthCounts, LZX_MAX_CODE_LENGTH);
    const HuffmanCode aligned = BuildHuffmanCode(alignedCounts, LZX_MAX_ALIGNED_LENGTH);

    // An aligned offset block pays 24 bits for its tree and then codes the
    // low three footer bits of far matches instead of sending them as is.
    uint64_t plainBits = 0;
    uint64_t alignedBits = LZX_ALIGNED_SYMBOLS * ALIGNED_LENGTH_BITS;
    for (unsigned symbol = 0; symbol < LZX_ALIGNED_SYMBOLS; ++symbol) {
        plainBits += uint64_t{alignedCounts[symbol]} * 3;
        alignedBits += uint64_t{alignedCounts[symbol]} * aligned.lengths[symbol];
    }
    const bool useAligned = alignedBits < plainBits;

    std::size_t token = 0;
    for (std::size_t frame = 0; frame < frameEnds_.size(); ++frame) {
        frameOffsets.push_back(out.bytes().size());
        if (frame == 0) {
            if (headerPending_) {
                out.write(0, 1); // no Intel E8 translation
                headerPending_ = false;
            }
            const LzxBlockType type = useAligned ? LzxBlockType::Aligned : LzxBlockType::Verbatim;
            out.write(static_cast<uint32_t>(type), BLOCK_TYPE_BITS);
            out.write(blockBytes_, BLOCK_SIZE_BITS);
            if (useAligned) {
                for (uint8_t bits : aligned.lengths) {
                    out.write(bits, ALIGNED_LENGTH_BITS);
                }
            }
            const std::span<const uint8_t> previous(previousMain_);
            const std::span<const uint8_t> lengths(main.lengths);
            WriteLzxTreeLengths(out, previous.first(LZX_NUM_CHARS), lengths.first(LZX_NUM_CHARS));
            WriteLzxTreeLengths(out, previous.subspan(LZX_NUM_CHARS),
                                lengths.subspan(LZX_NUM_CHARS));
            WriteLzxTreeLengths(out, previousLength_, length.lengths);
            previousMain_ = main.lengths;
            previousLength_ = length.lengths;
        }
        for (; token < frameEnds_[frame]; ++token) {
            const LzxToken& item = tokens_[token];
            if (item.length == 0) {
                out.write(main.words[item.literal], main.lengths[item.literal]);
                continue;
            }
            const MatchParts parts = matchParts(item);
            out.write(main.words[parts.mainSymbol], main.lengths[parts.mainSymbol]);
            if (parts.lengthHeader == LZX_NUM_PRIMARY_LENGTHS) {
                const unsigned symbol = item.length - LZX_MIN_MATCH - LZX_NUM_PRIMARY_LENGTHS;
                out.write(length.words[symbol], length.lengths[symbol]);
            }
            if (useAligned && parts.footerBits >= 3) {
                out.write(parts.footer >> 3, parts.footerBits - 3);
                out.write(aligned.words[parts.footer & 7], aligned.lengths[parts.footer & 7]);
            } else {
                out.write(parts.footer, parts.footerBits);
            }
        }
        out.alignToWord();
    }
    tokens_.clear();
    frameEnds_.clear();
    blockBytes_ = 0;
}

} // namespace lumetta
