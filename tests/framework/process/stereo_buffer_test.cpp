#include "process/stereo_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(StereoBuffer, PieceViewsTheSameSamplesAtAnOffset) {
    float left[8] = {};
    float right[8] = {};
    fw::StereoBuffer buffer{{left, right}, 2, 8};
    fw::StereoBuffer piece = buffer.piece(5, 3);
    EXPECT_EQ(piece.frame_count, 3u);
    piece.channels[0][0] = 1.0f;
    piece.channels[1][2] = 2.0f;
    EXPECT_EQ(left[5], 1.0f);
    EXPECT_EQ(right[7], 2.0f);

    // A mono host buffer keeps its single channel and no stray second pointer.
    fw::StereoBuffer mono{{left, nullptr}, 1, 8};
    EXPECT_FALSE(mono.piece(2, 2).is_stereo());
    EXPECT_EQ(mono.piece(2, 2).channels[1], nullptr);
}

} // namespace
