#pragma once

#include "sample/loaded_sample.h"

#include <cstddef>
#include <memory>

namespace pellmor::sample {

// Plays one shared sample once, sample by sample, at a settable level. `process` runs on the
// audio thread: one read and one multiplication, no allocation, no lock. Loading and clearing
// release a sample and belong on another thread.
struct SamplePlayer {
    std::shared_ptr<const LoadedSample> sample;
    std::size_t position = 0;   // index of the next sample to output
    float level_db = 0.0f;      // -60 to +12
    float gain = 1.0f;          // 10^(level_db / 20), or 0 at -60 dB
    float playback_gain = 1.0f; // the gain taken when playback started
    bool playing = false;

    // Takes the sample over (or shares one already shared); stops playback at position 0.
    void load_sample(LoadedSample loaded);
    void load_sample_arc(std::shared_ptr<const LoadedSample> shared);
    void clear_sample();

    // Clamps to -60..+12 dB; not-a-number keeps the current level. A sound already playing
    // keeps its gain.
    void set_level_db(float db);

    // Plays from the first sample at the current level.
    void start();

    // The next output sample; 0 when stopped. The call that outputs the last sample stops.
    float process();
};

} // namespace pellmor::sample
