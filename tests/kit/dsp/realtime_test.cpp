// What the audio thread may rely on: once built, the utilities' per-sample
// calls allocate nothing.
#include "dsp/envelope.h"
#include "dsp/kit_lfo.h"
#include "dsp/ring_buffer.h"

#include "allocation_counter.h"

#include <gtest/gtest.h>

namespace pellmor::dsp {
namespace {

TEST(KitDspRealtime, ProcessAllocatesNothing) {
    RingBuffer ring(4800);
    EnvelopeFollower follower(48000.0f, 5.0f, 50.0f);
    Lfo lfo(3.0f, 48000.0f);
    lfo.waveform = Lfo::SampleAndHold;
    float sink = 0.0f;

    test_support::AllocationCounter counter;
    for (int i = 0; i < 48000; ++i) {
        const float x = lfo.process();
        sink += follower.process(ring.process(x));
        if (i == 24000) {
            ring.set_delay(100);
            ring.clear();
            follower.set_attack(1.0f);
        }
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(sink == sink);
}

} // namespace
} // namespace pellmor::dsp
