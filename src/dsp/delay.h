#pragma once

#include "dsp/interfaces.h"
#include "dsp/zeroed_buffer.h"

#include <cstddef>
#include <cstdint>

namespace quorvin::dsp {

// Circular delay line with four-point Catmull-Rom reads.
struct InterpolatedDelay {
    // 10 s at 192 kHz.
    static constexpr std::size_t max_capacity = 1'920'000;
    // The smallest line whose delay range [1, L - 4] is not empty; shorter
    // requests are raised to it so that every read stays inside the buffer.
    static constexpr std::size_t min_capacity = 5;
    // Read positions are converted through int32 and kept exact as floats.
    static_assert(max_capacity < (std::size_t{1} << 23));

    ZeroedBuffer buffer;          // length L, fixed after construction
    std::size_t write_pos = 0;    // index the next input is written to
    float delay_samples = 1.0f;   // within [1, L - 4]
    float sample_rate = 44100.0f; // stored for the owner only

    // Allocates the only memory the line ever uses.
    explicit InterpolatedDelay(std::size_t max_delay_samples);

    // Clamped to [1, L - 4]; a value that is not a number gives 1.
    void set_delay_samples(float samples);

    // The four samples around the read position and the position's fraction
    // between the middle two.
    struct Taps {
        float y0, y1, y2, y3, t;
    };

    float process(float input) { return interpolate(write_and_read(input)); }

    // The first half of `process`: stores the input, gathers the taps of the
    // read and advances. The network gathers the taps of all its nodes and
    // then interpolates them together, which vectorises.
    Taps write_and_read(float input) {
        const std::size_t length = buffer.size();
        buffer[write_pos] = input;

        // Both fit in int32 (and exactly in a float), and a signed conversion
        // is a single instruction where an unsigned 64-bit one is several.
        float p = static_cast<float>(static_cast<int32_t>(write_pos)) - delay_samples;
        if (p < 0.0f) p += static_cast<float>(static_cast<int32_t>(length));
        // 0 <= p <= L < 2^23 here, so floor, trunc and the integer
        // conversion agree and the fraction is exact. Rounding can land p
        // exactly on L; the taps below wrap it like every other index.
        const int32_t whole = static_cast<int32_t>(p);
        const float t = p - static_cast<float>(whole);
        std::size_t i1 = static_cast<std::size_t>(whole);

        // Conditional wraps instead of a remainder: the same indexes, no division.
        if (i1 >= length) i1 -= length;
        const std::size_t i0 = i1 == 0 ? length - 1 : i1 - 1;
        std::size_t i2 = i1 + 1;
        if (i2 == length) i2 = 0;
        std::size_t i3 = i2 + 1;
        if (i3 == length) i3 = 0;

        const Taps taps{buffer[i0], buffer[i1], buffer[i2], buffer[i3], t};
        if (++write_pos == length) {
            write_pos = 0;
            wrapped_ = true;
        }
        return taps;
    }

    // Catmull-Rom through the taps.
    static float interpolate(float y0, float y1, float y2, float y3, float t) {
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }
    static float interpolate(const Taps& taps) {
        return interpolate(taps.y0, taps.y1, taps.y2, taps.y3, taps.t);
    }

    // Zeroes every sample written since the last clear and rewinds the write
    // position; the delay time and sample rate stay. Writes run from index 0
    // after every clear, so until the first wrap only [0, write_pos) is dirty.
    void reset() {
        buffer.clear_prefix(wrapped_ ? buffer.size() : write_pos);
        write_pos = 0;
        wrapped_ = false;
    }

private:
    bool wrapped_ = false;
};

static_assert(Process<InterpolatedDelay>);
static_assert(Resettable<InterpolatedDelay>);

} // namespace quorvin::dsp
