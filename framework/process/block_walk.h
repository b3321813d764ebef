#pragma once

#include "block_splitter.h"
#include "note_event.h"
#include "note_queue.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>

namespace fw {

// The offset a source reports once it has nothing left.
inline constexpr int64_t no_event = std::numeric_limits<int64_t>::max();

// The host's changes of one block that hold for the rest of it (parameter values, transport):
// the offset of the next one, and applying it.
template <class S>
concept ChangeSource = requires(S source) {
    { source.peek_offset() } -> std::convertible_to<int64_t>;
    source.apply_next();
};

// The host's notes of one block: the offset of the next one, and the note itself (its timing
// is set by the walk).
template <class S>
concept NoteSource = requires(S source) {
    { source.peek_offset() } -> std::convertible_to<int64_t>;
    { source.take() } -> std::same_as<NoteEvent>;
};

// Walks a host block of `frames` samples as both host wrappers do: cuts it at every change,
// queues each note at its offset within its piece, and calls `process_piece(offset, length)`
// for every piece with `notes` holding that piece's notes. Pieces never exceed `max_piece`
// samples (0: no limit), the length the plug-in was prepared for, even when a host sends a
// longer block.
//
// Events at one sample act as if the changes came first, whatever order the host listed them
// in: a note sounds with the values set at its own sample, under either standard. Times are
// compared as the block can honour them (clamped into it, never running backwards), so a
// queued note always lies inside the piece that is processed next.
template <ChangeSource Changes, NoteSource Notes, class ProcessPiece>
void walk_block(uint32_t frames, uint32_t max_piece, Changes& changes, Notes& host_notes,
                NoteQueue& notes, BlockSplitter& splitter, ProcessPiece&& process_piece) {
    uint32_t block_start = 0;
    do {
        const uint32_t left = frames - block_start;
        const uint32_t length = max_piece > 0 && left > max_piece ? max_piece : left;
        const uint32_t block_end = block_start + length;
        const bool last = block_end >= frames;
        splitter.begin(length);
        notes.clear();
        auto emit = [&](const BlockPiece& piece) {
            process_piece(block_start + piece.start, piece.length);
            notes.advance(piece.length);
        };
        // An offset as a time within this stretch of the block.
        auto local_time = [&](int64_t offset) {
            const int64_t local = offset - block_start;
            return splitter.clamp(
                static_cast<uint32_t>(std::clamp<int64_t>(local, 0, int64_t{frames})));
        };
        for (;;) {
            // What lies beyond this stretch waits for the next one; the last takes everything.
            const int64_t change_at = changes.peek_offset();
            const int64_t note_at = host_notes.peek_offset();
            const bool change_due = change_at != no_event && (last || change_at < block_end);
            const bool note_due = note_at != no_event && (last || note_at < block_end);
            if (!change_due && !note_due) break;
            const bool change_first =
                change_due && (!note_due || local_time(change_at) <= local_time(note_at));
            if (change_first) {
                BlockPiece piece;
                if (splitter.cut_at(local_time(change_at), piece)) emit(piece);
                changes.apply_next();
            } else {
                NoteEvent event = host_notes.take();
                event.timing = local_time(note_at) - splitter.piece_start();
                notes.push(event);
            }
        }
        BlockPiece piece;
        if (splitter.finish(piece)) emit(piece);
        block_start = block_end;
    } while (block_start < frames);
}

} // namespace fw
