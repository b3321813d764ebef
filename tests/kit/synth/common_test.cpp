// What every kit transient shares: its length, its duration range, silence
// before a trigger and the exact end of the sound; and the kit's helpers.
#include "synth/additive.h"
#include "synth/fm.h"
#include "synth/granular.h"
#include "synth/phase.h"
#include "synth/random.h"
#include "synth/sine.h"
#include "synth/spectral.h"
#include "synth/waveshape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace pellmor::synth {
namespace {

// Used both as a sample rate and as a duration; the tests expect it to be handled like zero or
// like the minimum, never passed on.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Calls `check` with a fresh generator of every kind at `rate`, and its name.
template <class F>
void for_each_generator(float rate, F&& check) {
    {
        // Each generator lives in its own block and is destroyed before the next is built. The
        // order is additive, granular, spectral, waveshape, fm, and the tests index their tables
        // by that order.
        AdditiveTransient g(rate);
        check(g, "additive");
    }
    {
        GranularTransient g(rate);
        check(g, "granular");
    }
    {
        SpectralTransient g(rate);
        check(g, "spectral");
    }
    {
        WaveshapeTransient g(rate);
        check(g, "waveshape");
    }
    {
        FmTransient g(rate);
        check(g, "fm");
    }
}

// These two are given a constant seed of 0, so the seed check below is trivially met for them. As
// non-templates they win over the template on an equal match.
uint32_t seed_of(const AdditiveTransient&) {
    return 0;
}
uint32_t seed_of(const FmTransient&) {
    return 0;
}
// Every other generator reports its seed field, which changes with each random draw.
template <class G>
uint32_t seed_of(const G& g) {
    return g.seed;
}

TEST(KitTransients, DefaultLengthsInSamples) {
    struct Expected {
        std::string name;
        uint64_t at_48k;
        uint64_t at_44k1;
    };
    // The default durations are 100, 200, 150, 30 and 50 ms; for example 150 ms is 7200 samples at
    // 48 kHz and 6615 at 44.1 kHz.
    const Expected table[] = {{"additive", 4800, 4410},
                              {"granular", 9600, 8820},
                              {"spectral", 7200, 6615},
                              {"waveshape", 1440, 1323},
                              {"fm", 2400, 2205}};
    int i = 0;
    for_each_generator(48000.0f, [&](auto& g, const char* name) {
        EXPECT_EQ(name, table[i].name);
        EXPECT_EQ(g.shot.length, table[i].at_48k) << name;
        EXPECT_FALSE(g.shot.active) << name;
        // A new rate recomputes the length from the stored duration.
        g.set_sample_rate(44100.0f);
        EXPECT_EQ(g.shot.length, table[i].at_44k1) << name;
        ++i;
    });
    // A zero, negative or NaN rate gives a shot of length 0: a trigger still makes the next call
    // silent and ends the sound.
    for (float rate : {0.0f, -48000.0f, nan})
        for_each_generator(rate, [&](auto& g, const char* name) {
            EXPECT_EQ(g.shot.length, 0u) << name << " at " << rate;
            g.trigger();
            EXPECT_EQ(g.process(), 0.0f) << name;
            EXPECT_FALSE(g.shot.active) << "the first call ends the sound: " << name;
        });
}

TEST(KitTransients, DurationsAreClampedToEachRange) {
    struct Case {
        float requested;
        float additive, granular, spectral, waveshape, fm;
    };
    // Expected ranges are additive 10-500 ms, granular and spectral 20-500, waveshape 5-200, fm
    // 10-200; a request below the range or a NaN lands on the minimum.
    const Case cases[] = {{3.0f, 10.0f, 20.0f, 20.0f, 5.0f, 10.0f},
                          {300.0f, 300.0f, 300.0f, 300.0f, 200.0f, 200.0f},
                          {1000.0f, 500.0f, 500.0f, 500.0f, 200.0f, 200.0f},
                          {nan, 10.0f, 20.0f, 20.0f, 5.0f, 10.0f}};
    for (const Case& c : cases) {
        const float expected[] = {c.additive, c.granular, c.spectral, c.waveshape, c.fm};
        int i = 0;
        for_each_generator(48000.0f, [&](auto& g, const char* name) {
            g.set_duration(c.requested);
            EXPECT_EQ(g.shot.duration_ms, expected[i]) << name << " asked " << c.requested;
            // For example 10 ms gives round(0.01 * 48000) = 480 samples.
            EXPECT_EQ(g.shot.length, uint64_t(std::round(expected[i] * 0.001f * 48000.0f)));
            ++i;
        });
    }
}

TEST(KitTransients, SilentBeforeATriggerAndDrawNothing) {
    for_each_generator(48000.0f, [](auto& g, const char* name) {
        // Taken before any process() call, so a draw before a trigger would show up as a changed
        // seed.
        const uint32_t seed = seed_of(g);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(g.process(), 0.0f) << name;
        EXPECT_EQ(g.shot.position, 0u) << name;
        EXPECT_EQ(seed_of(g), seed) << name;
    });
}

TEST(KitTransients, TheSoundEndsExactlyAtItsLength) {
    for_each_generator(48000.0f, [](auto& g, const char* name) {
        g.set_duration(20.0f); // 960 samples
        g.trigger();
        bool any_sound = false;
        // Each of the 960 calls must still find the shot active, including the last.
        for (uint64_t i = 0; i < 960; ++i) {
            any_sound |= g.process() != 0.0f;
            ASSERT_TRUE(g.shot.active) << name << " at " << i;
        }
        EXPECT_TRUE(any_sound) << name;
        EXPECT_EQ(g.shot.position, 960u);
        // The 961st call returns silence and clears active without moving position.
        EXPECT_EQ(g.process(), 0.0f) << name;
        EXPECT_FALSE(g.shot.active) << name;
        EXPECT_EQ(g.shot.position, 960u) << "the last call does not advance: " << name;
        EXPECT_EQ(g.process(), 0.0f) << name;

        // A trigger after the end starts again at position 0.
        g.trigger();
        EXPECT_TRUE(g.shot.active);
        EXPECT_EQ(g.shot.position, 0u);
        g.process();
        // A reset in the middle of a sound stops it at once.
        g.reset();
        EXPECT_FALSE(g.shot.active) << name;
        EXPECT_EQ(g.process(), 0.0f) << name;
    });
}

TEST(KitTransients, ARateChangeWhileSoundingKeepsThePosition) {
    for_each_generator(48000.0f, [](auto& g, const char* name) {
        g.trigger();
        for (int i = 0; i < 500; ++i)
            g.process();
        // Only the length changes with the rate; a sound in progress is neither restarted nor
        // stopped.
        g.set_sample_rate(4000.0f);
        EXPECT_EQ(g.shot.position, 500u) << name;
        EXPECT_TRUE(g.shot.active) << name;
    });
    // The default 150 ms is 7200 samples at 48 kHz; after 700 samples the rate drops so the length
    // is only 600.
    SpectralTransient shortened(48000.0f);
    shortened.trigger();
    for (int i = 0; i < 700; ++i)
        shortened.process();
    shortened.set_sample_rate(4000.0f); // 600 samples long now
    // Position 700 already lies past the new length of 600, so the next call ends the sound.
    EXPECT_EQ(shortened.process(), 0.0f);
    EXPECT_FALSE(shortened.shot.active);
}

TEST(KitRandom, StepsFollowTheirRecurrences) {
    uint32_t x = 1;
    // Each step updates the state in place and returns the new value.
    EXPECT_EQ(xorshift_step(x), 270369u);
    EXPECT_EQ(x, 270369u);
    EXPECT_EQ(xorshift_step(x), 67634689u);
    EXPECT_EQ(unit_from(0xFFFFFFFFu), 1.0f) << "the conversion rounds up to 1 at the top";
    // 0x80000000 maps to 0.5, which fits a scale of 2^-32.
    EXPECT_EQ(unit_from(0x80000000u), 0.5f);
    uint32_t s = 12345;
    // Worked in uint32_t, so the expected value wraps modulo 2^32 just as the step does.
    EXPECT_EQ(lcg_step(s), 12345u * 1103515245u + 12345u);
    // Both values fit reading the word as a signed 32-bit integer times 2^-31: 0x80000000 is
    // -2^31, giving -1.
    EXPECT_EQ(signed_unit_from(0x80000000u), -1.0f);
    EXPECT_EQ(signed_unit_from(0x40000000u), 0.5f);
}

TEST(KitPhase, WrapsOnceNormallyAndFullyOtherwise) {
    struct Case {
        float in, out;
        bool wrapped;
    };
    // The returned flag says whether the value changed. A value in [0, 1) is left as it is, 1.75
    // loses one cycle, larger and negative values are fully reduced, and NaN or infinity become 0.
    // -1e-9 + 1 rounds to exactly 1 in float, so it must end at 0, not 1.
    for (const Case c :
         {Case{0.25f, 0.25f, false}, Case{1.0f, 0.0f, true}, Case{1.75f, 0.75f, true},
          Case{5.5f, 0.5f, true}, Case{-0.25f, 0.75f, true}, Case{-3.5f, 0.5f, true},
          Case{nan, 0.0f, true}, Case{-1e-9f, 0.0f, true},
          Case{std::numeric_limits<float>::infinity(), 0.0f, true}}) {
        float p = c.in;
        EXPECT_EQ(wrap_cycles(p), c.wrapped) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
    struct Radians {
        float in, out;
    };
    // Unlike the cycle wrap, two_pi itself is kept and only values strictly above it are reduced.
    const float above = std::nextafter(two_pi, 10.0f);
    for (const Radians c : {Radians{two_pi, two_pi}, Radians{above, above - two_pi},
                            Radians{3.0f * two_pi - 1.0f, 3.0f * two_pi - 1.0f - 2.0f * two_pi},
                            Radians{-1.0f, two_pi - 1.0f}, Radians{nan, 0.0f}}) {
        float p = c.in;
        wrap_radians(p);
        // A tolerance allows for the float rounding of the multiples of two_pi.
        EXPECT_NEAR(p, c.out, 2e-6f) << c.in;
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, two_pi);
    }
}

TEST(KitPhase, PreciseCosineEqualsTheRoundedTrueCosine) {
    int worst = 0;
    // Stepping through bit patterns samples every magnitude evenly, subnormals included, not just
    // evenly spaced values.
    for (uint32_t bits = 0; bits < 0x41800000u; bits += 1009) { // every 1009th float below 16
        float x;
        std::memcpy(&x, &bits, sizeof x);
        // Both signs are checked.
        for (float v : {x, -x}) {
            // The long double cosine rounded to float is the correctly rounded result, so any
            // mismatch counts.
            const float expected = static_cast<float>(std::cos(static_cast<long double>(v)));
            if (precise_cos(v) != expected) ++worst;
        }
    }
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(precise_cos(0.0f), 1.0f);
    // Outside the tested range the expected value is the plain float std::cos.
    EXPECT_EQ(precise_cos(100.0f), std::cos(100.0f));
}

} // namespace
} // namespace pellmor::synth
