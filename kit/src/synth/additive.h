#pragma once

#include "synth/one_shot.h"
#include "synth/traits.h"

#include <array>
#include <cstddef>

namespace pellmor::synth {

// A bank of up to sixteen decaying partials: a struck, bell- or string-like
// tone whose upper partials die away first.
struct AdditiveTransient {
    static constexpr std::size_t max_harmonics = 16;
    static constexpr float min_duration_ms = 10.0f;
    static constexpr float max_duration_ms = 500.0f;

    OneShot shot;
    std::size_t num_harmonics = 8;             // partials summed, 1 to 16
    std::array<float, max_harmonics> phases{}; // in cycles
    float frequency = 440.0f;                  // fundamental in hertz
    float partial_damping = 0.5f;              // how much faster higher partials decay
    float inharmonicity = 0.0f;                // stretch of the partial frequencies
    float brightness = 0.5f;                   // roll-off of higher partials (1 = flat)
    float decay = 0.5f;                        // 0 to 1; larger decays more slowly

    explicit AdditiveTransient(float sample_rate) : shot(sample_rate, 100.0f) {}

    void set_duration(float ms) { shot.set_duration(ms, min_duration_ms, max_duration_ms); }
    void set_sample_rate(float rate) { shot.set_sample_rate(rate); }
    // 0 becomes 1, anything above 16 becomes 16.
    void set_num_harmonics(std::size_t n);

    // Restarts from the fixed start phases, so every hit sounds alike.
    void trigger();
    void reset();
    float process();

private:
    // Each partial's gain and phase step depend only on settings that rarely
    // change, so they are kept from the sample that last computed them and
    // recomputed, with the same arithmetic, when one of those settings differs.
    struct PartialSettings {
        float brightness = 0.0f;
        float frequency = 0.0f;
        float inharmonicity = 0.0f;
        float sample_rate = 0.0f;
        std::size_t count = 0; // partials computed; 0 before the first sample
        friend bool operator==(const PartialSettings&, const PartialSettings&) = default;
    };
    PartialSettings cached_;
    std::array<float, max_harmonics> amplitudes_{};
    std::array<float, max_harmonics> phase_steps_{};

    void update_partials(std::size_t count);
};

static_assert(Synth<AdditiveTransient>);

} // namespace pellmor::synth
