#include "process/block_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Host changes at the given offsets, in the host's order; counts those applied.
struct Changes {
    std::vector<int64_t> offsets;
    size_t next = 0;

    int64_t peek_offset() const { return next < offsets.size() ? offsets[next] : fw::no_event; }
    void apply_next() { ++next; }
};

// Host notes at the given offsets, in the host's order; each note carries its list index.
struct Notes {
    std::vector<int64_t> offsets;
    size_t next = 0;

    int64_t peek_offset() const { return next < offsets.size() ? offsets[next] : fw::no_event; }
    fw::NoteEvent take() {
        fw::NoteEvent event;
        event.kind = fw::NoteEventKind::NoteOn;
        event.note = static_cast<uint8_t>(next++);
        return event;
    }
};

struct HeardNote {
    uint8_t index; // in the host's note list
    uint32_t timing;
    bool operator==(const HeardNote&) const = default;
};

// What a plug-in sees of one piece: where it lies, how many changes were applied before it,
// and every note it was handed (taken all, as a plug-in that drains its queue does).
struct Piece {
    uint32_t start;
    uint32_t length;
    size_t changes_applied;
    std::vector<HeardNote> notes;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> walk(uint32_t frames, uint32_t max_piece, Changes changes, Notes notes) {
    std::vector<Piece> pieces;
    fw::NoteQueue queue;
    fw::BlockSplitter splitter;
    fw::walk_block(frames, max_piece, changes, notes, queue, splitter,
                   [&](uint32_t start, uint32_t length) {
                       Piece piece{start, length, changes.next, {}};
                       fw::NoteEvent event;
                       while (queue.pop(event))
                           piece.notes.push_back({event.note, event.timing});
                       pieces.push_back(piece);
                   });
    return pieces;
}

TEST(BlockWalk, ChangesActBeforeNotesAtTheirSampleAndNotesStayInTheirPiece) {
    struct Case {
        const char* name;
        uint32_t frames;
        uint32_t max_piece;
        std::vector<int64_t> changes;
        std::vector<int64_t> notes;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        {"no events", 64, 0, {}, {}, {{0, 64, 0, {}}}},
        {"a note and a change at one sample: the note opens the piece after the cut",
         64,
         0,
         {20},
         {20},
         {{0, 20, 0, {}}, {20, 44, 1, {{0, 0}}}}},
        {"notes before, at and after a change",
         64,
         0,
         {32},
         {5, 32, 40},
         {{0, 32, 0, {{0, 5}}}, {32, 32, 1, {{1, 0}, {2, 8}}}}},
        {"a note at the last sample and a change held there from past the end",
         64,
         0,
         {500},
         {63},
         {{0, 63, 0, {}}, {63, 1, 1, {{0, 0}}}}},
        {"a note past the end is held at the last sample too",
         64,
         0,
         {63},
         {99},
         {{0, 63, 0, {}}, {63, 1, 1, {{0, 0}}}}},
        {"notes running backwards stay inside the piece being filled",
         64,
         0,
         {20},
         {30, 10},
         {{0, 20, 0, {}}, {20, 44, 1, {{1, 0}, {0, 10}}}}},
        {"a change in the next stretch of a long block waits for it",
         128,
         64,
         {64},
         {63},
         {{0, 64, 0, {{0, 63}}}, {64, 64, 1, {}}}},
        {"an empty block takes its change and its note in one empty piece",
         0,
         0,
         {0},
         {0},
         {{0, 0, 1, {{0, 0}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.frames, c.max_piece, {c.changes}, {c.notes}), c.pieces);
    }
}

} // namespace
