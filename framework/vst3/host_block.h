// Reading one host block of VST3 processing: the parameter points of all queues and the note
// events, merged in time order, and the stereo buffer. The block is cut at every parameter
// point with the shared block splitter, so each piece runs with the values the host asked for
// at its first sample, and notes land at their offsets within their piece.
#pragma once

#include "abi.h"
#include "param_table.h"

#include "process/block_splitter.h"
#include "process/edit_echoes.h"
#include "process/note_queue.h"
#include "process/stereo_buffer.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace fw::vst3 {

// The points of every queue of one block in time order. Queues of numbers no parameter has are
// skipped. Holds its cursors in storage sized at construction, so reading never allocates.
class ParamChangeReader {
public:
    static constexpr int64_t none = std::numeric_limits<int64_t>::max();

    // Points that echo an editor edit older than its latest are skipped (see EditEchoes).
    ParamChangeReader(const ParamTable& table, EditEchoes& echoes);

    void begin(IParameterChanges* changes);
    // Offset of the earliest point not yet applied, or `none`.
    int64_t peek_offset() const;
    // Sets the earliest point's parameter to its value.
    void apply_next();
    // Sets every remaining point in order, so each parameter ends at its last value.
    void apply_all();

private:
    struct Cursor {
        IParamValueQueue* queue;
        Param* param;
        std::size_t index;
        int32_t point_count;
        int32_t next_index;
        int32_t next_offset;
        double next_value;
    };
    void load_point(Cursor& cursor);
    int32_t earliest() const;

    const ParamTable& table_;
    EditEchoes& echoes_;
    std::vector<Cursor> cursors_;
    int32_t active_ = 0;
};

// Note-on and note-off events of the block's one event bus, in the host's order.
class NoteEventReader {
public:
    void begin(IEventList* events);
    int64_t peek_offset();
    // The pending event as the plug-in sees it; its timing is set by the caller.
    NoteEvent take();

private:
    bool load();

    IEventList* events_ = nullptr;
    int32_t count_ = 0;
    int32_t index_ = 0;
    bool loaded_ = false;
    NoteEvent pending_{};
    int32_t pending_offset_ = 0;
};

// The main output as an in-place stereo view, filled with the main input (or silence where the
// input is missing or flagged silent). Without a usable stereo output the view has no channels
// and whatever output channels exist are silenced.
StereoBuffer prepare_stereo_buffer(ProcessData& data);

// Marks each output channel that holds only zeros, and no other.
void update_output_silence_flags(ProcessData& data);

// Zeros every output channel and flags it silent.
void silence_outputs(ProcessData& data);

// The host's tempo when its process context carries a valid one.
std::optional<double> host_tempo(const ProcessData& data);

// Walks a block of `frames` samples: cuts it at every parameter point, queues notes at their
// offsets, and calls `process_piece(offset, length)` for each piece with `notes` holding that
// piece's events. Pieces never exceed `max_piece` samples (0: no limit), the length the plug-in
// was prepared for, even when a host sends a longer block.
template <class ProcessPiece>
void run_block(uint32_t frames, uint32_t max_piece, ParamChangeReader& params,
               NoteEventReader& events, NoteQueue& notes, BlockSplitter& splitter,
               ProcessPiece&& process_piece) {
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
            notes.clear();
        };
        for (;;) {
            const int64_t param_at = params.peek_offset();
            const int64_t event_at = events.peek_offset();
            const int64_t at = param_at < event_at ? param_at : event_at;
            if (at == ParamChangeReader::none || (!last && at >= block_end)) break;
            const int64_t local = at - block_start;
            const uint32_t time = splitter.clamp(local > 0 ? static_cast<uint32_t>(local) : 0);
            // A parameter point and a note at the same sample: the value changes first, so the
            // note sounds with it.
            if (param_at <= event_at) {
                BlockPiece piece;
                if (splitter.cut_at(time, piece)) emit(piece);
                params.apply_next();
            } else {
                NoteEvent event = events.take();
                event.timing = time - splitter.piece_start();
                notes.push(event);
            }
        }
        BlockPiece piece;
        if (splitter.finish(piece)) emit(piece);
        block_start = block_end;
    } while (block_start < frames);
}

} // namespace fw::vst3
