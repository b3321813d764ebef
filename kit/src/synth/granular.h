#pragma once

#include "synth/one_shot.h"
#include "synth/traits.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellmor::synth {

// One windowed sine grain of a granular cloud.
struct Grain {
    uint64_t position = 0; // samples played of this grain
    uint64_t length = 0;   // at least 1 once spawned
    float phase = 0.0f;    // in cycles
    float frequency = 440.0f;
    float amplitude = 1.0f; // peak gain, the main envelope at the spawn
    float pan = 0.0f;       // random offset kept with the grain; the mono output ignores it
    bool active = false;
};

// A short cloud of Hann-windowed sine grains spawned at random spacings.
struct GranularTransient {
    static constexpr std::size_t grain_count = 8;
    static constexpr float min_duration_ms = 20.0f;
    static constexpr float max_duration_ms = 500.0f;

    OneShot shot;
    std::array<Grain, grain_count> grains{};
    std::size_t next_grain = 0;   // slot the next grain takes
    uint64_t grain_countdown = 0; // samples until the next spawn
    float density = 0.5f;         // 1 gives the shortest spacing
    float randomness = 0.3f;      // spread of grain length, pitch, spacing and pan
    float grain_size_ms = 20.0f;  // nominal grain length
    float decay = 0.5f;
    uint32_t seed = 0xDEADBEEF;

    explicit GranularTransient(float sample_rate) : shot(sample_rate, 200.0f) {}

    void set_duration(float ms) { shot.set_duration(ms, min_duration_ms, max_duration_ms); }
    void set_sample_rate(float rate) { shot.set_sample_rate(rate); }

    // Clears the cloud, stirs the seed, spawns the first grain at once and
    // schedules the next.
    void trigger();
    // Idle, every grain silent, nothing scheduled.
    void reset();
    float process();

    // Starts one grain in the next slot, overwriting whatever it held, with
    // the main envelope at normalised time `t` as its level.
    void spawn_grain(float t);

private:
    void schedule_next_grain();
};

static_assert(Synth<GranularTransient>);

} // namespace pellmor::synth
