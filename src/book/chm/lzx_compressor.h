// An LZX compressor for the compressed section of a help book.
//
// The input is one stream (the concatenated files of the section). It is
// cut into 32 KB frames; after every `resetIntervalFrames` frames the
// compressor resets, as a decoder reading the book will: the window is
// emptied, the recent offsets are 1, 1, 1 again and the next trees are
// sent against all-zero lengths. A reader can so start decoding at any
// reset point, which the book's reset table lists by its compressed offset
// (every frame's offset is recorded; the reset points are every
// `resetIntervalFrames`-th of them).
//
// Each reset interval starts with the one-bit header of the Intel E8 call
// translation. The translation only helps x86 machine code, so the
// compressor writes 0 there ("no translation") and leaves the bytes as
// they are.
//
// Blocks hold whole frames (at most `framesPerBlock`) and never span a
// reset. A block is written as a verbatim block, or as an aligned offset
// block when coding the low three footer bits of its far matches with an
// aligned offset tree is shorter. The bit stream is padded to a 16-bit word
// after every frame.
#pragma once

#include "book/chm/lzx_match_finder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

struct LzxSettings {
    unsigned windowBits = 16;         // 15..21: a window of 32 KB to 2 MB
    unsigned resetIntervalFrames = 2; // frames from one reset to the next
    unsigned framesPerBlock = 2;      // frames one block covers at most
    LzxParseSettings parse;
};

class LzxCompressor {
public:
    // Out-of-range settings are brought into range: the window to 15..21
    // bits, the reset interval to at least one frame, a block to 1..the
    // reset interval.
    explicit LzxCompressor(const LzxSettings& settings = {});
    ~LzxCompressor();
    LzxCompressor(const LzxCompressor&) = delete;
    LzxCompressor& operator=(const LzxCompressor&) = delete;

    // Appends `bytes` to the stream. Complete reset intervals are
    // compressed in batches, several at once: a reset leaves nothing of the
    // interval before it, so each interval is coded on its own and the
    // stream is the same whichever thread coded which.
    void write(std::string_view bytes);

    // Compresses what is left. Nothing may be written afterwards.
    void finish();

    const LzxSettings& settings() const { return settings_; }

    // The compressed stream; complete only after `finish`.
    const std::string& output() const { return out_; }
    std::string takeOutput() { return std::move(out_); }

    // The offset in the compressed stream at which each frame starts.
    const std::vector<uint64_t>& frameOffsets() const { return frameOffsets_; }

    uint64_t uncompressedSize() const { return consumed_; }

private:
    class IntervalCoder;

    // Codes the complete intervals waiting (and, when `final`, the partial
    // one at the end) and appends them to the output in order.
    void codePending(bool final);

    LzxSettings settings_;
    uint32_t intervalBytes_;
    std::vector<std::unique_ptr<IntervalCoder>> coders_; // one per thread
    std::vector<uint8_t> pending_; // input not yet coded, from an interval's start
    std::string out_;
    std::vector<uint64_t> frameOffsets_;
    uint64_t consumed_ = 0;
    bool finished_ = false;
};

} // namespace lumetta
