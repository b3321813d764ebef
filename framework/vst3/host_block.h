// Reading one host block of VST3 processing: the parameter points of all queues in time order,
// the note events, and the stereo buffer. The shared block walk merges the two and cuts the
// block at every parameter point, so each piece runs with the values the host asked for at its
// first sample, and notes land at their offsets within their piece.
#pragma once

#include "abi.h"
#include "param_table.h"

#include "process/block_walk.h"
#include "process/edit_echoes.h"
#include "process/stereo_buffer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace fw::vst3 {

// The points of every queue of one block in time order. Queues of numbers no parameter has are
// skipped. Holds its cursors in storage sized at construction, so reading never allocates.
class ParamChangeReader {
public:
    // Points that echo an editor edit older than its latest are skipped, and the echo of the
    // latest sets the value the editor reported (see EditEchoes).
    ParamChangeReader(const ParamTable& table, EditEchoes& echoes);

    void begin(IParameterChanges* changes);
    // Offset of the earliest point not yet applied, or `no_event`.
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
    // Offset of the next note event, or `no_event`.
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

} // namespace fw::vst3
