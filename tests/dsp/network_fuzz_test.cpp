// Randomised differential test of the network: many random networks and
// random runs, each fed to one network sample by sample and to one network
// per processor path in blocks. Every output sample and every piece of state
// an owner can see must match bit for bit.
//
// QUORVIN_NETWORK_FUZZ_SEEDS and QUORVIN_NETWORK_FUZZ_FIRST (environment)
// run more or other seeds than the few CI takes.

#include "dsp/network.h"

#include "network_recipe.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quorvin::dsp {
namespace {

// Every distinct kernel any processor path gives here, the baseline first.
// Asks more values than the enum has, so that a path added later is
// included without a change here.
std::vector<NetworkKernel> every_kernel() {
    // The baseline kernel goes in first, so blocks[0] in run_seed always runs on it, and std::find
    // drops any kernel already listed, so two processor paths that give the same kernel are tested
    // only once.
    std::vector<NetworkKernel> kernels{network_kernel(KernelIsa::Baseline)};
    // Every value from 0 to 15 is cast to KernelIsa, whether or not the enum names it; what a
    // value without an enumerator gives is left to network_kernel.
    for (unsigned v = 0; v < 16; ++v) {
        const NetworkKernel k = network_kernel(static_cast<KernelIsa>(v));
        if (std::find(kernels.begin(), kernels.end(), k) == kernels.end()) kernels.push_back(k);
    }
    return kernels;
}

// A small, fast, seeded generator (splitmix64).
struct Random {
    uint64_t state;
    // Each call adds a fixed odd constant to the state and scrambles the sum, so a copy of a
    // Random replays exactly the draws of the original from that point on. run_seed relies on this
    // to give every network the same choices.
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // n must not be 0, because the modulo would divide by zero. For n that is not a power of two,
    // small results come up very slightly more often; at these sizes that does not matter.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    // Keeps the top 24 bits, which a float holds exactly, and scales them by 2^-24, so the result
    // lies in [0, 1). The largest result is 1 - 2^-24, and the result is never 1.
    float uniform() { return static_cast<float>(next() >> 40) * 0x1p-24f; }
    float between(float low, float high) { return low + (high - low) * uniform(); }
    template <class T, std::size_t N>
    T pick(const T (&values)[N]) {
        return values[below(N)];
    }
};

// Bit for bit, except that any NaN equals any other: which operand's NaN an
// operation passes on (and so its sign) depends on the order of operands.
bool same_bits(float a, float b) {
    // Comparing bits keeps +0 and -0 apart, so a path that loses the sign of a zero is caught;
    // only NaNs are compared loosely.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

float random_delay(Random& r, std::size_t line) {
    // The length of the delay line, in samples, as the upper end for the longer delay cases below.
    const float longest = static_cast<float>(line);
    switch (r.below(8)) {
    case 0:
        return r.between(0.0f, 3.0f); // below 1 clamps; below 2 reads the sample just written
    case 1:
        return r.between(1.0f, 8.0f);
    case 2:
        return static_cast<float>(1 + r.below(200)); // whole delays
    case 3:
        return r.between(100.0f, 140.0f); // around a sub-block
    case 4:
        return r.between(4.0f, longest); // up to and past the end
    case 5:
        // Delays the line cannot hold: either not a number, or far past any line length used here.
        return r.chance(2) ? std::numeric_limits<float>::quiet_NaN() : 1e9f;
    default:
        // Cases 5 to 7 all land here, so this range is drawn three times in eight. The cap of 600
        // only matters for long lines; with a line of 5 the range is [2, 5).
        return r.between(2.0f, std::min(longest, 600.0f));
    }
}

float random_cutoff(Random& r) {
    // Cases 3 to 5 share the default, so half of the cutoffs are spread evenly on a log scale over
    // 20 × 2^[0, 10), that is from 20 Hz to just under 20480 Hz.
    switch (r.below(6)) {
    case 0:
        return r.between(0.0f, 30.0f);
    case 1:
        return r.between(20000.0f, 60000.0f); // past Nyquist: clamped
    case 2:
        return r.chance(2) ? -5.0f : std::numeric_limits<float>::quiet_NaN();
    default:
        return 20.0f * std::exp2(r.between(0.0f, 10.0f));
    }
}

// Every network in a seed must get the same draws in the same order. Adding, removing or
// reordering a draw here changes every seed's network, but the networks still agree with each
// other. The closing reset starts all of them from the configured settings.
void configure(FeedbackNetwork& net, Random& r, std::size_t line) {
    static constexpr float rates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f};
    net.set_sample_rate(r.pick(rates));
    // 8 appears three times so that eight nodes are drawn most often; 0 and 12 test the ends of
    // the range.
    static constexpr std::size_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 12};
    net.set_num_nodes(r.pick(counts));
    net.set_stereo_spread(r.uniform());
    // One time in five, feedback is set exactly to 0, 1 or 1.5, the edges of the range drawn
    // otherwise.
    net.feedback = r.chance(5) ? r.pick({0.0f, 1.0f, 1.5f}) : r.between(0.0f, 1.5f);
    net.damping = r.chance(4) ? 0.0f : r.uniform();
    // Seven times in eight, normalization keeps the value the network already has.
    net.normalization = r.chance(8) ? r.between(0.0f, 2.0f) : net.normalization;
    // Freeze glides of any length, some over within a run.
    net.freeze_ramp_length =
        r.chance(2) ? r.pick({1.0f, 2.0f, 7.0f, 100.0f}) : r.between(0.0f, 5000.0f);
    net.partial_freeze_level = r.between(0.0f, 1.2f);
    // One time in three, the whole 8×8 matrix is replaced. The diagonal stays 0, so no node feeds
    // itself through the matrix.
    if (r.chance(3)) {
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t j = 0; j < 8; ++j)
                net.matrix.gains[i][j] = i == j ? 0.0f : r.between(-0.6f, 0.6f);
    }
    // All eight node slots are configured, not only the active ones, so a later set_num_nodes that
    // adds nodes brings in nodes that are configured the same way in every network.
    for (std::size_t k = 0; k < 8; ++k) {
        net.input_left[k] = r.chance(2);
        net.input_right[k] = r.chance(2);
        Node& node = net.nodes[k];
        node.delay.set_delay_samples(random_delay(r, line));
        node.filter.mode = static_cast<uint8_t>(r.below(7)); // unknown modes too
        node.filter.set_resonance(r.chance(4) ? r.pick({0.0f, 1.0f}) : r.uniform());
        node.filter.set_cutoff(random_cutoff(r));
        node.drive.drive_type = static_cast<uint8_t>(r.below(5)); // unknown type too
        node.drive.amount = r.chance(3) ? r.pick({0.0f, 0.0009f, 0.001f, 1.0f}) : r.uniform();
        // The gain is 0, -1 or 2 one time in six, and otherwise drawn from [0.2, 1.2).
        node.set_output_gain(r.chance(6) ? r.pick({0.0f, -1.0f, 2.0f}) : r.between(0.2f, 1.2f));
        node.invert = r.chance(3);
        node.mute = r.chance(6);
        // Mute slews that settle at once, quickly or never.
        if (r.chance(4)) node.mute_coef = r.pick({1.0f, 0.5f, 0.01f, 1e-7f, 0.0f});
    }
    // All eight slots were configured before this reset, so whatever the reset derives from the
    // settings comes out the same in every network.
    net.reset();
}

// Returns whether it reset the network.
bool apply_between_runs(FeedbackNetwork& net, Random r, std::size_t line) {
    // Same draws for every network: `r` is a copy.
    switch (r.below(16)) {
    case 0:
        net.reset();
        return true;
    case 1:
        // Two to eight nodes; unlike configure, this never drops to zero nodes.
        net.set_num_nodes(2 + r.below(7));
        break;
    case 2:
    // Cases 2 and 9 share this branch, so a change of freeze mode is twice as likely as any other
    // change. Modes 0 to 4 are drawn.
    case 9:
        net.set_freeze_mode(static_cast<uint8_t>(r.below(5)));
        break;
    case 3: {
        Node& node = net.nodes[r.below(8)];
        node.mute = !node.mute;
        break;
    }
    case 4:
        net.nodes[r.below(8)].delay.set_delay_samples(random_delay(r, line));
        break;
    case 5: {
        Node& node = net.nodes[r.below(8)];
        // Narrower ranges than configure uses: known filter modes 0 to 5 and known drive types 0
        // to 3.
        node.filter.mode = static_cast<uint8_t>(r.below(6));
        node.drive.drive_type = static_cast<uint8_t>(r.below(4));
        node.drive.amount = r.chance(2) ? 0.0f : r.uniform();
        node.invert = !node.invert;
        break;
    }
    case 6:
        net.feedback = r.between(0.0f, 1.5f);
        break;
    case 7:
        net.set_stereo_spread(r.uniform());
        break;
    case 8:
        // A change of sample rate in the middle of a sequence, between runs.
        net.set_sample_rate(r.chance(2) ? 48000.0f : 44100.0f);
        break;
    default:
        break;
    }
    return false;
}

// The node-by-node recipe with the silence rule written out: after a sample
// at which every active node has been fed nothing but magnitudes below the
// floor for longer than its delay reaches back (the delay and four taps),
// and its filter states and output are below the floor, those nodes are
// cleared, unless they hold exactly nothing already.
struct Recipe {
    // The network is stepped by testing::literal_sample. quiet counts, for each node, how many
    // samples in a row it has been fed magnitudes below the floor, up to long_quiet. dirty records
    // whether it has been fed anything non-zero since it was last cleared.
    FeedbackNetwork net;
    int32_t quiet[8];
    bool dirty[8];

    // Starting the counts at long_quiet treats a new network as long silent, so a quiet node does
    // not have to wait out its delay before it can be cleared.
    explicit Recipe(std::size_t line) : net(line) { forget_silence(); }

    void forget_silence() {
        std::fill_n(quiet, 8, NodeLanes::long_quiet);
        std::fill_n(dirty, 8, false);
    }

    // True only when every active node is clean and its two filter states and its output are
    // exactly zero. Slots at or past num_nodes are skipped, so with zero nodes this is true.
    bool silent() const {
        for (std::size_t k = 0; k < net.num_nodes; ++k) {
            const Node& node = net.nodes[k];
            if (dirty[k] || node.filter.ic1eq != 0.0f || node.filter.ic2eq != 0.0f ||
                node.last_output != 0.0f)
                return false;
        }
        return true;
    }

    // First the whole sample is computed as literally written. After that the counters are updated
    // from what each delay line was just fed, and only then may the nodes be cleared. This order
    // makes a clear take effect after the sample, not before it.
    StereoSample sample(float in_l, float in_r, float e, float spread) {
        const StereoSample out = testing::literal_sample(net, in_l, in_r, e, spread);
        const std::size_t n = net.num_nodes;
        const auto below_floor = [](float x) {
            return std::fabs(x) < FeedbackNetwork::silence_floor;
        };
        bool clear = true;
        for (std::size_t k = 0; k < n; ++k) {
            Node& node = net.nodes[k];
            const float fed = testing::last_written(node.delay);
            // NaN fails the below_floor test, so a NaN resets the count to 0 just as a loud sample
            // does. The min keeps the count from overflowing during long silences.
            quiet[k] = below_floor(fed) ? std::min(quiet[k] + 1, NodeLanes::long_quiet) : 0;
            // Sticky: once a node has been fed a non-zero value, only a clear makes it clean
            // again.
            dirty[k] = dirty[k] || fed != 0.0f;
            // The count must pass the delay plus four taps. For example, with delay_samples 10 the
            // count has to reach 15 before this node allows a clear. A single node that is not
            // quiet blocks the clear for all of them.
            clear = clear && static_cast<float>(quiet[k]) > node.delay.delay_samples + 4.0f &&
                    below_floor(node.filter.ic1eq) && below_floor(node.filter.ic2eq) &&
                    below_floor(node.last_output);
        }
        // With zero nodes, clear and silent() are both true, so nothing is touched.
        if (clear && !silent()) {
            for (std::size_t k = 0; k < n; ++k) {
                Node& node = net.nodes[k];
                node.filter.ic1eq = node.filter.ic2eq = node.last_output = 0.0f;
                // Wipes the delay line as well, so old samples below the floor cannot come back
                // later.
                node.delay.forget();
                // A node that has just been cleared counts as long quiet again, as it does in a
                // new network.
                quiet[k] = NodeLanes::long_quiet;
                dirty[k] = false;
            }
        }
        return out;
    }
};

// Tiny: below the silence floor; AtFloor: on both sides of it; Subnormal: below the
// smallest normal float.
enum class Sound : uint8_t { Zero, Tiny, Quiet, Normal, Loud, Huge, Bad, AtFloor, Subnormal };

// cutoffs and delays hold one value per node slot per frame, indexed 8 × frame + slot; feedbacks
// holds one value per frame. The with_ flags say whether the run changes that setting at all.
struct RunData {
    std::vector<float> in_l, in_r, e, cutoffs, delays, feedbacks;
    float spread = 0.0f;
    // Even at HUGE_VALF a NaN output still ends the run, because fabs(NaN) <= stop_above is false.
    // An infinite output does not end it, because inf <= inf is true.
    float stop_above = HUGE_VALF;
    bool with_cutoffs = false, with_delays = false, with_feedbacks = false;
};

std::size_t random_frames(Random& r) {
    // Lengths of 1, 2 and one on either side of 8, 16, 128 and 256, half the time; otherwise any
    // length from 1 to 600.
    static constexpr std::size_t special[] = {1,  2,   7,   8,   9,   15,  16,
                                              17, 127, 128, 129, 255, 256, 257};
    return r.chance(2) ? r.pick(special) : 1 + r.below(600);
}

// t0 is the absolute sample count, so the sine on the right channel keeps its phase from one run
// to the next.
RunData random_run(Random& r, std::size_t frames, Sound sound, std::size_t line, std::size_t t0) {
    RunData d;
    d.in_l.resize(frames);
    d.in_r.resize(frames);
    d.e.assign(frames, 0.0f);
    // Indexed by Sound, in the enum's order. Bad has the same level as Normal but adds the
    // non-finite samples below. 1e-39 is below the smallest normal float, about 1.18e-38.
    const float levels[] = {0.0f, 1e-33f, 1e-4f, 0.5f, 40.0f, 1e30f, 0.5f, 4e-30f, 1e-39f};
    const float level = levels[static_cast<int>(sound)];
    const bool right_silent = r.chance(3);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(t0 + i);
        // The left channel is noise in ±level/2. The right channel is a sine at full level, except
        // in one run in three, where it is exactly zero.
        d.in_l[i] = level * (r.uniform() - 0.5f);
        d.in_r[i] = right_silent ? 0.0f : level * std::sin(0.02f * t);
        if (sound == Sound::Bad && r.chance(50))
            d.in_l[i] = r.chance(2) ? std::numeric_limits<float>::quiet_NaN() : HUGE_VALF;
        if (sound != Sound::Zero && r.chance(200)) d.e[i] = r.between(-1.0f, 1.0f);
    }
    if (sound == Sound::Zero && r.chance(10)) d.e[r.below(static_cast<uint32_t>(frames))] = 1.0f;
    static constexpr float spreads[] = {-0.5f, 0.0f, 0.3f, 0.999f, 1.0f, 1.7f};
    d.spread = r.chance(2) ? r.pick(spreads) : r.uniform();
    // A stop limit of 0 ends the run at the first sample whose output is not zero; 1e-6 ends it at
    // the first output just above that.
    d.stop_above = r.chance(4) ? r.pick({1e-6f, 0.01f, 0.2f, 1.0f, 0.0f}) : HUGE_VALF;
    d.with_cutoffs = r.chance(3);
    d.with_delays = r.chance(4);
    d.with_feedbacks = r.chance(4);
    if (d.with_cutoffs) {
        d.cutoffs.resize(8 * frames);
        // A jumpy run draws a fresh cutoff every frame. Any other run moves slowly, ±30%, around a
        // fixed base cutoff for each slot.
        const bool jumpy = r.chance(4);
        float base[8];
        for (float& b : base)
            b = random_cutoff(r);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t k = 0; k < 8; ++k)
                d.cutoffs[8 * i + k] =
                    jumpy ? random_cutoff(r)
                          : base[k] * (1.0f + 0.3f * std::sin(0.01f * static_cast<float>(i) + k));
    }
    if (d.with_delays) {
        d.delays.resize(8 * frames);
        const bool jumpy = r.chance(4);
        float base[8];
        for (float& b : base) {
            b = random_delay(r, line);
            // A NaN base is replaced by 50, because a NaN base would make every frame of that slot
            // NaN. Jumpy runs can still draw a NaN in single frames.
            if (std::isnan(b)) b = 50.0f;
        }
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t k = 0; k < 8; ++k)
                d.delays[8 * i + k] =
                    jumpy ? random_delay(r, line)
                          : base[k] * (1.0f + 0.2f * std::sin(0.003f * static_cast<float>(i) + k));
    }
    if (d.with_feedbacks) {
        d.feedbacks.resize(frames);
        const float base = r.between(0.0f, 1.5f);
        for (std::size_t i = 0; i < frames; ++i)
            d.feedbacks[i] = r.chance(50)
                                 ? r.between(0.0f, 1.5f)
                                 : base * (1.0f + 0.1f * std::sin(0.01f * static_cast<float>(i)));
    }
    return d;
}

NetworkRun as_run(const RunData& d, std::size_t from, std::size_t frames, float* out_l,
                  float* out_r) {
    // Every lane is sliced from frame `from`, and the per-node lanes are offset by 8 × from. A
    // lane the run does not vary is given as a null pointer, not as a copy of the current value.
    return {.in_left = d.in_l.data() + from,
            .in_right = d.in_r.data() + from,
            .exciter = d.e.data() + from,
            .out_left = out_l,
            .out_right = out_r,
            .frames = frames,
            .exciter_spread = d.spread,
            .cutoffs = d.with_cutoffs ? d.cutoffs.data() + 8 * from : nullptr,
            .delays = d.with_delays ? d.delays.data() + 8 * from : nullptr,
            .feedbacks = d.with_feedbacks ? d.feedbacks.data() + from : nullptr,
            .stop_above = d.stop_above};
}

// What differs between the two networks an owner could see, or "".
std::string state_difference(const FeedbackNetwork& got, const FeedbackNetwork& want,
                             bool want_silent) {
    // All eight slots are compared, not just the active ones, so stray writes to inactive nodes
    // are caught too. is_silent is compared with a value the caller passes in, because the Recipe
    // works out its silence with its own counters.
    std::ostringstream out;
    for (std::size_t k = 0; k < 8; ++k) {
        const Node& a = got.nodes[k];
        const Node& b = want.nodes[k];
        auto check = [&](const char* what, float x, float y) {
            if (!same_bits(x, y))
                out << "node " << k << " " << what << ": " << x << " vs " << y << "; ";
        };
        check("last_output", a.last_output, b.last_output);
        check("ic1eq", a.filter.ic1eq, b.filter.ic1eq);
        check("ic2eq", a.filter.ic2eq, b.filter.ic2eq);
        check("a1", a.filter.a1, b.filter.a1);
        check("a2", a.filter.a2, b.filter.a2);
        check("a3", a.filter.a3, b.filter.a3);
        check("k", a.filter.k, b.filter.k);
        check("cutoff", a.filter.cutoff, b.filter.cutoff);
        check("mute_gain", a.mute_gain, b.mute_gain);
        check("delay_samples", a.delay.delay_samples, b.delay.delay_samples);
        if (a.delay.write_pos != b.delay.write_pos)
            out << "node " << k << " write_pos " << a.delay.write_pos << " vs " << b.delay.write_pos
                << "; ";
    }
    if (!same_bits(got.feedback, want.feedback)) out << "feedback; ";
    if (!same_bits(got.freeze_ramp_remaining, want.freeze_ramp_remaining)) out << "freeze ramp; ";
    if (got.is_silent() != want_silent)
        out << "is_silent " << got.is_silent() << " vs " << want_silent << "; ";
    // Levels are compared through get_node_levels, so whatever the network derives for them must
    // match bit for bit as well.
    const auto la = got.get_node_levels();
    const auto lb = want.get_node_levels();
    for (std::size_t k = 0; k < 8; ++k)
        if (!same_bits(la[k], lb[k])) out << "level " << k << "; ";
    return out.str();
}

// One seed: a random network, then random runs through it. Returns "" or
// what went wrong first.
std::string run_seed(uint64_t seed, int runs) {
    // The generator state depends on the seed alone, so setting QUORVIN_NETWORK_FUZZ_FIRST to a
    // failing seed reproduces its failure.
    Random r{seed * 0x2545f4914f6cdd1dull + 1};
    static constexpr std::size_t lines[] = {5, 16, 64, 200, 700, 4096};
    const std::size_t line = r.pick(lines);
    const std::vector<NetworkKernel> kernels = every_kernel();

    // The reference: the baseline kernel, one sample per call. The Recipe checks this network, and
    // this network in turn checks every block path.
    FeedbackNetwork single(line);
    single.kernel = network_kernel(KernelIsa::Baseline);
    Recipe recipe(line);
    {
        Random copy = r;
        configure(recipe.net, copy, line);
    }
    std::vector<std::unique_ptr<FeedbackNetwork>> blocks;
    {
        Random copy = r;
        configure(single, copy, line);
    }
    for (const NetworkKernel kernel : kernels) {
        blocks.push_back(std::make_unique<FeedbackNetwork>(line));
        Random copy = r;
        configure(*blocks.back(), copy, line);
        blocks.back()->kernel = kernel;
    }
    // Configuring single a second time with r itself repeats the same draws and ends in the same
    // reset, so it leaves single unchanged. Its purpose is to move r past the configuration draws.
    configure(single, r, line); // advances r past the configuration

    Sound sound = Sound::Normal;
    std::size_t t = 0;
    for (int run = 0; run < runs; ++run) {
        // The sound changes in one run in three and otherwise carries over, so quiet or silent
        // stretches can last over several runs.
        if (r.chance(3)) {
            // Long stretches of silence, so that clears and silent passes happen.
            static constexpr Sound sounds[] = {Sound::Zero,   Sound::Zero,    Sound::Zero,
                                               Sound::Tiny,   Sound::Quiet,   Sound::Normal,
                                               Sound::Normal, Sound::Loud,    Sound::Huge,
                                               Sound::Bad,    Sound::AtFloor, Sound::Subnormal};
            sound = r.pick(sounds);
        }
        // Every network is given the same copy, so all of them take the same change. Afterwards r
        // moves on by exactly one draw, however many draws the change used.
        if (r.chance(3)) {
            const Random copy = r;
            apply_between_runs(single, copy, line);
            if (apply_between_runs(recipe.net, copy, line)) recipe.forget_silence();
            for (auto& b : blocks)
                apply_between_runs(*b, copy, line);
            r.next();
        }
        const std::size_t frames = random_frames(r);
        const RunData d = random_run(r, frames, sound, line, t);

        // Sample by sample.
        std::vector<float> want_l(frames), want_r(frames);
        std::size_t want_done = frames;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t n = single.num_nodes;
            // single gets its changing settings through its own setters, the Recipe through each
            // node's setters. Comparing the two checks that both routes agree.
            if (d.with_cutoffs) single.set_filter_cutoffs(d.cutoffs.data() + 8 * i, n);
            if (d.with_delays)
                for (std::size_t k = 0; k < n; ++k)
                    single.nodes[k].delay.set_delay_samples(d.delays[8 * i + k]);
            if (d.with_feedbacks) single.feedback = d.feedbacks[i];
            const StereoSample s =
                single.process_with_exciter(d.in_l[i], d.in_r[i], d.e[i], d.spread);
            for (std::size_t k = 0; k < n; ++k) {
                if (d.with_cutoffs) recipe.net.nodes[k].filter.set_cutoff(d.cutoffs[8 * i + k]);
                if (d.with_delays) recipe.net.nodes[k].delay.set_delay_samples(d.delays[8 * i + k]);
            }
            if (d.with_feedbacks) recipe.net.feedback = d.feedbacks[i];
            const StereoSample want = recipe.sample(d.in_l[i], d.in_r[i], d.e[i], d.spread);
            // At the first mismatch the test stops and prints every node of both networks, since
            // later samples would only repeat the error.
            if (!same_bits(s.left, want.left) || !same_bits(s.right, want.right)) {
                std::ostringstream o;
                o << "seed " << seed << ", run " << run << " (sample " << t << ", " << frames
                  << " frames, nodes " << n << ", line " << line << "): single sample " << i << ": "
                  << s.left << ", " << s.right << " instead of the recipe's " << want.left << ", "
                  << want.right << "\n";
                for (std::size_t k = 0; k < 8; ++k) {
                    const Node& a = single.nodes[k];
                    const Node& b = recipe.net.nodes[k];
                    o << "  node " << k << ": out " << a.last_output << " / " << b.last_output
                      << ", ic " << a.filter.ic1eq << " " << a.filter.ic2eq << " / "
                      << b.filter.ic1eq << " " << b.filter.ic2eq << ", fed "
                      << testing::last_written(a.delay) << " / " << testing::last_written(b.delay)
                      << ", mode " << int(a.filter.mode) << " cutoff " << a.filter.cutoff << " res "
                      << a.filter.resonance << " drive " << int(a.drive.drive_type) << " amount "
                      << a.drive.amount << " delay " << a.delay.delay_samples << " gain "
                      << a.output_gain << " mute " << a.mute_gain << " wp " << a.delay.write_pos
                      << " origin " << a.delay.origin() << "/" << b.delay.origin() << " wrapped "
                      << a.delay.wrapped() << "/" << b.delay.wrapped() << " bad at";
                    for (std::size_t q = 0; q < a.delay.buffer.size() + 3; ++q)
                        if (!std::isfinite(a.delay.buffer.data()[q])) o << " " << q;
                    o << " | ";
                    for (std::size_t q = 0; q < b.delay.buffer.size() + 3; ++q)
                        if (!std::isfinite(b.delay.buffer.data()[q]))
                            o << " " << q << ":" << b.delay.buffer.data()[q];
                    o << "\n";
                }
                o << "  in " << d.in_l[i] << " " << d.in_r[i] << " " << d.e[i] << " feedback "
                  << single.feedback << " damping " << single.damping << " frozen "
                  << single.frozen;
                return o.str();
            }
            want_l[i] = s.left;
            want_r[i] = s.right;
            // Mirrors the stop rule the block call should follow: the sample that passes the limit
            // is still counted and kept, so want_done is i + 1.
            if (!(std::fabs(s.left) <= d.stop_above && std::fabs(s.right) <= d.stop_above)) {
                want_done = i + 1;
                break;
            }
        }

        {
            // Checked after the whole run, not after each sample, so the cost per sample stays
            // low.
            const std::string state = state_difference(single, recipe.net, recipe.silent());
            if (!state.empty())
                return "seed " + std::to_string(seed) + ", run " + std::to_string(run) +
                       ": single samples against the recipe: " + state;
        }
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            FeedbackNetwork& net = *blocks[b];
            std::vector<float> got_l(frames, 7.0f), got_r(frames, 7.0f);
            // The whole run goes into one call from frame 0, so the kernel has to split it and
            // carry its state across its own internal blocks.
            const std::size_t done =
                net.process_block(as_run(d, 0, frames, got_l.data(), got_r.data()));
            std::ostringstream where;
            where << "seed " << seed << ", run " << run << " (sample " << t << ", " << frames
                  << " frames, sound " << static_cast<int>(sound) << ", nodes " << net.num_nodes
                  << ", line " << line << "), kernel " << b << ": ";
            // The number of samples run must match first; the outputs are then compared only up to
            // done.
            if (done != want_done)
                return where.str() + "ran " + std::to_string(done) + " samples instead of " +
                       std::to_string(want_done);
            for (std::size_t i = 0; i < done; ++i) {
                if (!same_bits(got_l[i], want_l[i]) || !same_bits(got_r[i], want_r[i])) {
                    std::ostringstream o;
                    o << where.str() << "sample " << i << ": " << got_l[i] << ", " << got_r[i]
                      << " instead of " << want_l[i] << ", " << want_r[i];
                    return o.str();
                }
            }
            // Each block network is compared with single, not with the Recipe, and it must report
            // silence exactly when single does.
            const std::string state = state_difference(net, single, single.is_silent());
            if (!state.empty()) return where.str() + "state: " + state;
        }
        // Advances by the samples actually run, so a run that stopped early resumes the sine at
        // the right phase.
        t += want_done;
    }
    return "";
}

// Cases the random test found, kept small.

// A run that stops after a sample at which the network falls silent still
// clears it, as the single call for that sample does; only a stop limit
// below the floor makes the two meet.
TEST(NetworkFuzz, AStopAfterASampleStillClearsItsSilence) {
    for (const NetworkKernel kernel : every_kernel()) {
        auto build = [&] {
            // Two nodes with the filter off, each reading back the sample it has just written.
            FeedbackNetwork network(64);
            network.set_num_nodes(2);
            for (Node& node : network.nodes) {
                node.delay.set_delay_samples(1.5f); // reads what the same sample wrote
                node.filter.mode = MultiModeFilter::Off;
            }
            network.reset();
            network.kernel = kernel;
            return network;
        };
        FeedbackNetwork single = build();
        FeedbackNetwork blocks = build();
        // A single value of 1e-33 followed by zeros; that is the Tiny level, below the silence
        // floor.
        const float in_l[8] = {1e-33f};
        const float zeros[8] = {};
        float out_l[8], out_r[8];
        // The output is not zero, yet the network is cleared at once. With the stop limit of 0,
        // the block call must stop after this very sample and still apply the clear.
        const StereoSample want = single.process_with_exciter(in_l[0], 0.0f, 0.0f, 0.0f);
        ASSERT_NE(want.left, 0.0f);
        ASSERT_TRUE(single.is_silent());
        // in_right and exciter share one zero array, and the lanes left out of the initializer
        // stay at their defaults.
        const std::size_t done = blocks.process_block({.in_left = in_l,
                                                       .in_right = zeros,
                                                       .exciter = zeros,
                                                       .out_left = out_l,
                                                       .out_right = out_r,
                                                       .frames = 8,
                                                       .exciter_spread = 0.0f,
                                                       .stop_above = 0.0f});
        EXPECT_EQ(done, 1u);
        EXPECT_EQ(out_l[0], want.left);
        EXPECT_TRUE(blocks.is_silent());
        EXPECT_EQ(blocks.nodes[0].last_output, single.nodes[0].last_output);
        EXPECT_EQ(blocks.nodes[0].delay.write_pos, single.nodes[0].delay.write_pos);
    }
}

// A node is not fed its own output: where that output is not a number, the
// matrix's zero on its diagonal must not carry it back (0 × NaN is NaN), while
// every other node takes it even through a gain of 0.
TEST(NetworkFuzz, ANodeIsNotFedItsOwnNaN) {
    for (const NetworkKernel kernel : every_kernel()) {
        auto build = [&] {
            FeedbackNetwork network(256);
            network.set_num_nodes(2);
            // This gain is set to 0 so that the NaN has to travel through a zero gain to get from
            // one node to the other.
            network.matrix.gains[0][1] = 0.0f;
            network.nodes[0].delay.set_delay_samples(10.0f);
            network.nodes[1].delay.set_delay_samples(30.0f);
            network.reset();
            // Set after reset, so that reset cannot clear it.
            network.nodes[0].last_output = std::numeric_limits<float>::quiet_NaN();
            network.kernel = kernel;
            return network;
        };
        FeedbackNetwork blocks = build();
        FeedbackNetwork reference = build();
        constexpr std::size_t frames = 40;
        std::vector<float> in_l(frames, 0.25f), zeros(frames, 0.0f), out_l(frames), out_r(frames);
        const std::size_t done = blocks.process_block({.in_left = in_l.data(),
                                                       .in_right = zeros.data(),
                                                       .exciter = zeros.data(),
                                                       .out_left = out_l.data(),
                                                       .out_right = out_r.data(),
                                                       .frames = frames,
                                                       .exciter_spread = 0.0f});
        for (std::size_t i = 0; i < done; ++i) {
            // The reference follows the literal recipe sample by sample, with no silence clearing.
            const StereoSample want = testing::literal_sample(reference, in_l[i], 0.0f, 0.0f, 0.0f);
            ASSERT_TRUE(same_bits(out_l[i], want.left))
                << i << ": " << out_l[i] << " " << want.left;
            ASSERT_TRUE(same_bits(out_r[i], want.right)) << i;
        }
        // Node 1 took the NaN at the first sample and gives it out after its
        // delay, less the reach of its newest tap; a NaN ends the run.
        EXPECT_EQ(done, 29u);
        // The last sample run is the one that stopped the run.
        EXPECT_TRUE(std::isnan(out_l[done - 1]));
    }
}

uint64_t from_environment(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    // The text is read as decimal. Text that is not a number reads as 0, and an unset variable
    // gives the default.
    return text != nullptr ? std::strtoull(text, nullptr, 10) : otherwise;
}

TEST(NetworkFuzz, RandomNetworksInBlocksEqualSingleSamplesOnEveryPath) {
    // The seeds run are [first, first + seeds). QUORVIN_NETWORK_FUZZ_RUNS sets how many runs each
    // seed takes.
    const uint64_t first = from_environment("QUORVIN_NETWORK_FUZZ_FIRST", 1);
    const uint64_t seeds = from_environment("QUORVIN_NETWORK_FUZZ_SEEDS", 60);
    const int runs = static_cast<int>(from_environment("QUORVIN_NETWORK_FUZZ_RUNS", 60));
    int failures = 0;
    // After five failing seeds the loop stops early, so the report stays short; each failure
    // reports only the first thing that went wrong for its seed.
    for (uint64_t seed = first; seed < first + seeds && failures < 5; ++seed) {
        const std::string fault = run_seed(seed, runs);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            ++failures;
        }
    }
}

} // namespace
} // namespace quorvin::dsp
