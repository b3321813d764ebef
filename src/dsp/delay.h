#pragma once

#include "dsp/interfaces.h"
#include "dsp/zeroed_buffer.h"

#include <cstddef>
#include <cstdint>

namespace quorvin::dsp {

// Circular delay line with four-point Catmull-Rom reads.
//
// A reset costs the same however much was written: the line remembers where
// writing began after it (its origin) and reads every older sample as 0,
// exactly as if the memory had been cleared (non-finite leftovers included).
// `forget` does the same without moving the write position. The first three
// samples are mirrored past the end of the buffer, so the four taps of any
// read lie side by side in memory.
struct InterpolatedDelay {
    // 10 s at 192 kHz.
    static constexpr std::size_t max_capacity = 1'920'000;
    // The smallest line whose delay range [1, L - 4] is not empty; shorter
    // requests are raised to it so that every read stays inside the buffer.
    static constexpr std::size_t min_capacity = 5;
    // Copies of samples 0, 1 and 2 kept at L, L + 1 and L + 2.
    static constexpr std::size_t mirrored = 3;
    // Read positions are converted through int32 and kept exact as floats.
    static_assert(max_capacity < (std::size_t{1} << 23));

    ZeroedBuffer buffer;          // length L (plus the mirror), fixed after construction
    std::size_t write_pos = 0;    // index the next input is written to
    float delay_samples = 1.0f;   // within [1, L - 4]
    float sample_rate = 44100.0f; // stored for the owner only

    // Allocates the only memory the line ever uses.
    explicit InterpolatedDelay(std::size_t max_delay_samples);

    // Clamped to [1, L - 4]; a value that is not a number gives 1.
    void set_delay_samples(float samples) {
        delay_samples = clamp_or_low(samples, 1.0f, static_cast<float>(buffer.size() - 4));
    }

    // The four samples around the read position and the position's fraction
    // between the middle two.
    struct Taps {
        float y0, y1, y2, y3, t;
    };

    float process(float input) { return interpolate(write_and_read(input)); }

    // Stores a sample at the write position (and in the mirror), without
    // advancing.
    void write(float input) {
        float* const data = buffer.data();
        data[write_pos] = input;
        if (write_pos < mirrored) data[buffer.size() + write_pos] = input;
    }

    // Moves the write position on by one, wrapping at the end; back at the
    // origin, every sample has been written since the last reset.
    void advance() {
        if (++write_pos == buffer.size()) write_pos = 0;
        if (write_pos == origin_) wrapped_ = true;
    }

    // Index of the first of the four taps of a read `delay` samples behind
    // the write position, and the fraction between the middle two.
    static int32_t first_tap(int32_t write_index, int32_t length, float delay, float& t) {
        // Both fit in int32 (and exactly in a float), and a signed conversion
        // is a single instruction where an unsigned 64-bit one is several.
        float p = static_cast<float>(write_index) - delay;
        if (p < 0.0f) p += static_cast<float>(length);
        // 0 <= p <= L < 2^23 here, so floor, trunc and the integer
        // conversion agree and the fraction is exact. Rounding can land p
        // exactly on L, which reads like index 0.
        const int32_t whole = static_cast<int32_t>(p);
        t = p - static_cast<float>(whole);
        // The tap before index 0 is the last sample, L - 1, whose three
        // successors run on into the mirror; so does a p rounded onto L.
        const int32_t first = whole - 1;
        return first < 0 ? length - 1 : first;
    }

    // The first half of `process`: stores the input, gathers the taps of the
    // read and advances. The network gathers the taps of all its nodes and
    // then interpolates them together, which vectorises.
    Taps write_and_read(float input) {
        write(input);
        float t;
        const int32_t length = static_cast<int32_t>(buffer.size());
        const int32_t first = first_tap(static_cast<int32_t>(write_pos), length, delay_samples, t);
        const float* const y = buffer.data() + first;
        Taps taps{y[0], y[1], y[2], y[3], t};
        advance();
        if (!all_fresh(first)) {
            taps.y0 = sample(static_cast<std::size_t>(first));
            taps.y1 = sample(static_cast<std::size_t>(first) + 1);
            taps.y2 = sample(static_cast<std::size_t>(first) + 2);
            taps.y3 = sample(static_cast<std::size_t>(first) + 3);
        }
        return taps;
    }

    // How far `index` (below L) lies after the origin, around the circle.
    static int32_t since_origin(int32_t index, int32_t origin, int32_t length) {
        const int32_t distance = index - origin;
        return distance < 0 ? distance + length : distance;
    }

    // Whether the four taps from `first` on were all written since the last
    // reset. Only in the first moments after a reset (and with the shortest
    // delays) is any of them older.
    bool all_fresh(int32_t first) const {
        const int32_t length = static_cast<int32_t>(buffer.size());
        const int32_t origin = static_cast<int32_t>(origin_);
        return wrapped_ || since_origin(first, origin, length) + 3 <
                               since_origin(static_cast<int32_t>(write_pos), origin, length);
    }

    // The sample at `index` (a mirror index counts as its original) as reads
    // see it: 0 unless written since the last reset. Until the line comes
    // round to its origin, exactly the indexes from the origin up to the
    // write position have been.
    float sample(std::size_t index) const {
        const int32_t length = static_cast<int32_t>(buffer.size());
        const int32_t origin = static_cast<int32_t>(origin_);
        const int32_t wrapped_index =
            static_cast<int32_t>(index >= buffer.size() ? index - buffer.size() : index);
        const bool written =
            wrapped_ || since_origin(wrapped_index, origin, length) <
                            since_origin(static_cast<int32_t>(write_pos), origin, length);
        return written ? buffer[index] : 0.0f;
    }

    // Catmull-Rom through the taps; for floats or vectors of floats.
    template <class T>
    [[gnu::always_inline]] static T interpolate(T y0, T y1, T y2, T y3, T t) {
        const T c1 = 0.5f * (y2 - y0);
        const T c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const T c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }
    static float interpolate(const Taps& taps) {
        return interpolate(taps.y0, taps.y1, taps.y2, taps.y3, taps.t);
    }

    // Forgets every sample written so far (they read as 0 from now on) and
    // rewinds the write position, in constant time; the delay time and
    // sample rate stay.
    void reset() {
        write_pos = 0;
        forget();
    }

    // Forgets every sample written so far, as `reset` does, but keeps the
    // write position.
    void forget() {
        origin_ = write_pos;
        wrapped_ = false;
    }

    // Whether the line has come round to its origin since the last reset.
    bool wrapped() const { return wrapped_; }
    std::size_t origin() const { return origin_; }

    // Takes back the write position, origin and whether the line has come
    // round from an owner that ran the line itself.
    void restore_position(std::size_t position, std::size_t origin, bool wrapped) {
        write_pos = position;
        origin_ = origin;
        wrapped_ = wrapped;
    }

private:
    std::size_t origin_ = 0;
    bool wrapped_ = false;
};

static_assert(Process<InterpolatedDelay>);
static_assert(Resettable<InterpolatedDelay>);

} // namespace quorvin::dsp
