/*
 * Drives fw::BlockSplitter over lists of timed events and checks the pieces it cuts a block into.
 * split() clamps each event time into the block, cuts at every changing event and records notes
 * against the start of the current piece, as the block walk does. Every case must produce pieces
 * that follow one another from sample 0 and cover exactly the block's frames.
 */
#include "process/block_splitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Event {
    uint32_t time;
    bool cuts; // parameter or transport change; otherwise a note
};

struct Result {
    std::vector<fw::BlockPiece> pieces;
    // For every note: the piece it landed in and its time relative to that piece.
    std::vector<std::pair<size_t, uint32_t>> notes;
};

// Drives the splitter over events in the order given, as the block walk does once it has put
// them in time order.
Result split(uint32_t frames, const std::vector<Event>& events) {
    // Each note is given the index of the piece it falls in and its offset into that piece.
    Result result;
    std::vector<uint32_t> pending_notes;
    fw::BlockSplitter splitter;
    // Notes seen since the last cut belong to the piece about to be pushed, whose index is the
    // current count of pieces.
    auto flush = [&](const fw::BlockPiece& piece) {
        for (uint32_t t : pending_notes)
            result.notes.emplace_back(result.pieces.size(), t);
        pending_notes.clear();
        result.pieces.push_back(piece);
    };
    splitter.begin(frames);
    fw::BlockPiece piece;
    for (const Event& event : events) {
        // Times past the end are held at the last sample, and a time before the current piece's
        // start makes no new cut.
        const uint32_t t = splitter.clamp(event.time);
        if (event.cuts) {
            // cut_at reports no piece when the cut would leave it empty, such as a cut at the
            // current start.
            if (splitter.cut_at(t, piece)) flush(piece);
        } else {
            pending_notes.push_back(t - splitter.piece_start());
        }
    }
    // The rest of the block becomes the last piece; a zero-frame block still gives one empty
    // piece.
    if (splitter.finish(piece)) flush(piece);
    return result;
}

struct Case {
    const char* name;
    uint32_t frames;
    std::vector<Event> events;
    std::vector<fw::BlockPiece> pieces;
};

TEST(BlockSplitter, CutsTheBlockAtEveryChangingEvent) {
    const std::vector<Case> cases = {
        {"no events", 64, {}, {{0, 64}}},
        {"change at the first sample makes no empty piece", 64, {{0, true}}, {{0, 64}}},
        {"changes in the middle", 64, {{10, true}, {40, true}}, {{0, 10}, {10, 30}, {40, 24}}},
        {"several changes at one sample make one cut",
         64,
         {{16, true}, {16, true}, {16, true}},
         {{0, 16}, {16, 48}}},
        {"change at the last sample leaves a one-sample piece",
         64,
         {{63, true}},
         {{0, 63}, {63, 1}}},
        {"times past the end are held at the last sample", 64, {{500, true}}, {{0, 63}, {63, 1}}},
        {"times running backwards never reorder pieces",
         64,
         {{30, true}, {5, true}},
         {{0, 30}, {30, 34}}},
        {"notes alone do not cut", 64, {{3, false}, {50, false}}, {{0, 64}}},
        {"a one-sample block with a change", 1, {{0, true}}, {{0, 1}}},
        {"an empty block still yields one empty piece", 0, {{0, true}, {7, true}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = split(c.frames, c.events);
        EXPECT_EQ(result.pieces, c.pieces);
        // The pieces must follow one another with no gap or overlap and add up to the block
        // length.
        uint32_t covered = 0;
        for (const auto& piece : result.pieces) {
            EXPECT_EQ(piece.start, covered);
            covered += piece.length;
        }
        EXPECT_EQ(covered, c.frames);
    }
}

TEST(BlockSplitter, NotesLandInTheirPieceAtTheirOffset) {
    // Note at 5, change at 20, notes at 20 and 31, change at 32, note past the end.
    const Result result =
        split(48, {{5, false}, {20, true}, {20, false}, {31, false}, {32, true}, {99, false}});
    ASSERT_EQ(result.pieces.size(), 3u);
    // Note 5 lands in piece 0 at 5; after the cut at 20, notes 20 and 31 land in piece 1 at 0 and
    // 11; note 99 is held at 47, which is 15 into the piece that starts at 32.
    const std::vector<std::pair<size_t, uint32_t>> expected = {{0, 5}, {1, 0}, {1, 11}, {2, 15}};
    EXPECT_EQ(result.notes, expected);
}

} // namespace
