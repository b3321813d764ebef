#pragma once

#include "synth/one_shot.h"
#include "synth/traits.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellmor::synth {

// A few decaying sine bands spread over a frequency range, with a short
// noise click on top.
struct SpectralTransient {
    static constexpr std::size_t max_bands = 8;
    static constexpr std::size_t min_bands = 2;
    static constexpr float min_duration_ms = 20.0f;
    static constexpr float max_duration_ms = 500.0f;

    OneShot shot;
    std::size_t num_bands = 4;             // bands summed, 2 to 8
    std::array<float, max_bands> phases{}; // in cycles
    // Only the first `num_bands` entries are computed and used.
    std::array<float, max_bands> frequencies{};
    std::array<float, max_bands> amplitudes{};
    std::array<float, max_bands> decay_rates{};
    float spread = 0.5f;     // 0 to 1: width of the band frequency range
    float tilt = 0.0f;       // -1 to 1: amplitude slope over the bands
    float decay_rate = 0.5f; // 0 to 1; larger decays more slowly
    uint32_t seed = 0x5EED1234;

    explicit SpectralTransient(float sample_rate) : shot(sample_rate, 150.0f) {
        recalculate_bands();
    }

    void set_duration(float ms) { shot.set_duration(ms, min_duration_ms, max_duration_ms); }
    void set_sample_rate(float rate) { shot.set_sample_rate(rate); }
    // Each of these clamps, stores and recomputes the bands.
    void set_num_bands(std::size_t n);
    void set_spread(float value);
    void set_tilt(float value);
    void set_decay_rate(float value);
    void recalculate_bands();

    // Restarts from the fixed start phases and stirs the click's seed.
    void trigger();
    void reset();
    float process();

private:
    std::size_t band_count() const;
};

static_assert(Synth<SpectralTransient>);

} // namespace pellmor::synth
