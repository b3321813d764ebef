// What the audio thread may rely on: the kit's transients allocate nothing
// from their trigger to the end of the sound.
#include "synth/additive.h"
#include "synth/fm.h"
#include "synth/granular.h"
#include "synth/spectral.h"
#include "synth/waveshape.h"

#include "allocation_counter.h"

#include <gtest/gtest.h>

namespace pellmor::synth {
namespace {

TEST(KitTransientsRealtime, TriggerProcessAndResetAllocateNothing) {
    AdditiveTransient additive(48000.0f);
    GranularTransient granular(48000.0f);
    SpectralTransient spectral(48000.0f);
    WaveshapeTransient waveshape(48000.0f);
    FmTransient fm(48000.0f);
    float sink = 0.0f;

    test_support::AllocationCounter counter;
    auto run = [&](auto& g) {
        g.trigger();
        for (int i = 0; i < 30000; ++i)
            sink += g.process();
        g.set_sample_rate(96000.0f);
        g.set_duration(50.0f);
        g.reset();
    };
    run(additive);
    run(granular);
    spectral.set_num_bands(8);
    run(spectral);
    run(waveshape);
    run(fm);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(sink == sink);
}

} // namespace
} // namespace pellmor::synth
