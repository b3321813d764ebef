// A preset's float values land exactly on their stored plain values wherever the parameter's
// range holds them. The way back from a 32-bit normalised value reaches only some plain values:
// where one normalised step spans several 32-bit plain values (the steep part of a skewed range,
// and linear ranges wider than 0..1), the values between are held by no normalised value, and
// such a value (2000 Hz on a filter, 100 ms on a delay) can only land on a held neighbour. Values
// beyond the range land on its end.

#include "applying_setter.h"
#include "presets/factory_presets.h"
#include "presets/preset.h"

#include <params/param.h>
#include <params/quorvin_params.h>
#include <process/param_setter.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iomanip>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quorvin::presets;
using preset_samples::ApplyingSetter;
using quorvin::params::QuorvinParams;

struct FloatValue {
    const fw::FloatParam* param;
    float stored;
};

// Every float parameter with the record's value for it.
std::vector<FloatValue> float_values(const QuorvinParams& p, const PresetValues& v) {
    const auto& x = p.exciter;
    const auto& e = v.exciter;
    std::vector<FloatValue> values = {
        {&p.mix, v.mix},
        {&p.output, v.output_gain},
        {&p.global_fb, v.global_feedback},
        {&p.damping, v.damping},
        {&p.stereo_spread, v.stereo_spread},
        {&x.exc_level, e.level},
        {&x.exc_impulse_freq, e.impulse_freq},
        {&x.exc_impulse_fine, e.impulse_fine},
        {&x.exc_impulse_reso, e.impulse_resonance},
        {&x.exc_impulse_decay, e.impulse_decay},
        {&x.exc_noise_dur, e.noise_duration},
        {&x.exc_osc_freq, e.osc_freq},
        {&x.exc_osc_fine, e.osc_fine},
        {&x.exc_osc_decay, e.osc_decay},
        {&x.exc_retrig_rate, e.retrig_rate},
        {&x.exc_velocity, e.velocity_sensitivity},
        {&x.exc_attack, e.attack},
        {&x.exc_spread, e.spread},
        {&p.modulation.mod_rate, v.modulation.rate},
        {&p.modulation.mod_depth, v.modulation.depth},
    };
    for (std::size_t k = 0; k < v.nodes.size(); ++k) {
        const auto& node = p.nodes[k];
        const auto& n = v.nodes[k];
        values.push_back({&node.delay_ms, n.delay_ms});
        values.push_back({&node.filter_freq, n.filter_freq});
        values.push_back({&node.filter_reso, n.filter_resonance});
        values.push_back({&node.drive, n.drive_amount});
        values.push_back({&node.gain, n.gain});
    }
    return values;
}

// The plain values the range's way back reaches at and around `target`, found by bisecting every
// 32-bit normalised value (the way back never falls as the normalised value rises).
struct Held {
    bool exact = false;
    float below = 0.0f; // without `exact`: the nearest held values on either side
    float above = 0.0f;
};

Held held_around(const fw::FloatRange& range, float target) {
    const auto back = [&](uint32_t bits) { return range.unnormalize(std::bit_cast<float>(bits)); };
    uint32_t first = 0; // the first normalised value whose way back reaches `target`
    uint32_t end = std::bit_cast<uint32_t>(1.0f) + 1;
    while (first < end) {
        const uint32_t mid = first + (end - first) / 2;
        if (back(mid) < target)
            first = mid + 1;
        else
            end = mid;
    }
    Held held;
    held.exact = first <= std::bit_cast<uint32_t>(1.0f) && back(first) == target;
    held.below = first > 0 ? back(first - 1) : range.min;
    held.above = first <= std::bit_cast<uint32_t>(1.0f) ? back(first) : range.max;
    return held;
}

TEST(PresetApplyExact, FloatValuesLandOnTheirStoredValuesWhereTheRangeHoldsThem) {
    QuorvinParams params;
    ApplyingSetter host(params);

    // The list above names every float parameter once.
    std::set<const fw::Param*> listed;
    for (const FloatValue& value : float_values(params, FACTORY_PRESETS[0]))
        listed.insert(value.param);
    std::set<const fw::Param*> floats;
    for (const auto& entry : params.param_map())
        if (entry.param->kind() == fw::ParamKind::Float) floats.insert(entry.param);
    ASSERT_EQ(listed, floats);

    int exact = 0;
    int between = 0;
    for (const Preset& row : FACTORY_PRESETS) {
        SCOPED_TRACE(std::string(row.name));
        row.apply(host, params);
        for (const FloatValue& value : float_values(params, row)) {
            const fw::FloatRange& range = value.param->range();
            const float target = range.clamp(value.stored);
            const Held held = held_around(range, target);
            const float landed = value.param->value();
            if (held.exact) {
                ++exact;
                EXPECT_EQ(landed, target)
                    << std::setprecision(9) << value.param->name() << " landed on " << landed;
            } else {
                ++between;
                EXPECT_TRUE(landed == held.below || landed == held.above)
                    << std::setprecision(9) << value.param->name() << " " << value.stored
                    << " landed on " << landed << ", held beside it: " << held.below << ", "
                    << held.above;
            }
        }
    }
    // Both kinds occur in the factory table, so both branches above are exercised.
    EXPECT_GT(exact, 0);
    EXPECT_GT(between, 0);
}

// Values the ranges hold but whose bare normalisation comes back a step beside them land on
// themselves; 2000 Hz, which no normalised value reaches, on a neighbour.
TEST(PresetApplyExact, HeldValuesLandExactlyAndOthersOnANeighbour) {
    QuorvinParams params;
    ApplyingSetter host(params);
    Preset preset = FACTORY_PRESETS[0];
    preset.modulation.rate = 0.35f;
    preset.exciter.attack = 16.59f;
    preset.nodes[0].filter_freq = 2000.0f;
    preset.apply(host, params);

    struct Case {
        const fw::FloatParam& param;
        float stored;
    };
    const Case cases[] = {
        {params.modulation.mod_rate, 0.35f},
        {params.exciter.exc_attack, 16.59f},
    };
    for (const Case& c : cases) {
        const fw::FloatRange& range = c.param.range();
        ASSERT_TRUE(held_around(range, c.stored).exact) << c.param.name();
        ASSERT_NE(range.unnormalize(range.normalize(c.stored)), c.stored) << c.param.name();
        EXPECT_EQ(c.param.value(), c.stored) << c.param.name();
    }
    const fw::FloatParam& freq = params.nodes[0].filter_freq;
    const Held held = held_around(freq.range(), 2000.0f);
    ASSERT_FALSE(held.exact) << "one normalised step spans several plain values here";
    EXPECT_TRUE(freq.value() == held.below || freq.value() == held.above) << freq.value();
}

} // namespace
