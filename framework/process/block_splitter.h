#pragma once

#include <algorithm>
#include <cstdint>

namespace fw {

// A stretch of a host block that is processed with one set of parameter values.
struct BlockPiece {
    uint32_t start = 0;
    uint32_t length = 0;

    bool operator==(const BlockPiece&) const = default;
};

// Cuts a host block at every event that changes what the plug-in sees for the rest of the block
// (parameter values, transport). Both host wrappers drive it through walk_block:
//
//   splitter.begin(frames);
//   for each host event in time order, changes before notes at one sample:
//       uint32_t t = splitter.clamp(event time);
//       if the event cuts: if (splitter.cut_at(t, piece)) process piece; then apply it;
//       else (a note): queue it at t - splitter.piece_start();
//   if (splitter.finish(piece)) process piece;
//
// Event times are clamped into the block and never run backwards, so a host that sends times
// out of order or past the end can neither reorder pieces nor make one overrun the buffer.
class BlockSplitter {
public:
    void begin(uint32_t frames) {
        frames_ = frames;
        start_ = 0;
        emitted_ = false;
    }

    uint32_t piece_start() const { return start_; }

    // The event time as the block can honour it: within [piece start, last frame].
    uint32_t clamp(uint32_t time) const {
        const uint32_t last = frames_ == 0 ? 0 : frames_ - 1;
        return std::clamp(time, start_, std::max(start_, last));
    }

    // Closes the piece that ends at `time` (a clamped time). Nothing to process when the cut
    // falls on the current piece's start: several events at one sample make one cut.
    bool cut_at(uint32_t time, BlockPiece& piece) {
        if (time <= start_) return false;
        piece = {start_, time - start_};
        start_ = time;
        emitted_ = true;
        return true;
    }

    // The rest of the block. An empty block still yields one empty piece, so the events it
    // carried take effect and the plug-in runs its per-piece work once.
    bool finish(BlockPiece& piece) {
        if (start_ < frames_ || !emitted_) {
            piece = {start_, frames_ - start_};
            start_ = frames_;
            emitted_ = true;
            return true;
        }
        return false;
    }

private:
    uint32_t frames_ = 0;
    uint32_t start_ = 0;
    bool emitted_ = false;
};

} // namespace fw
