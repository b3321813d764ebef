#pragma once

#include "dsp/drive.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quorvin::dsp {

struct FeedbackNetwork;

// The eight nodes of a network side by side, one array per field, so that
// each stage of a sample runs across all of them as one vector. The network
// copies its nodes in before a run and the running state back after it; the
// nodes stay the place where owners and tests read and set everything.
struct alignas(32) NodeLanes {
    static constexpr std::size_t count = 8;
    // The most samples a run takes stage by stage.
    static constexpr std::size_t sub_block = 128;

    // Delay lines.
    float* line[count];
    int32_t length[count];
    float delay[count];
    int32_t write_pos[count];
    int32_t origin[count];
    uint8_t wrapped[count];
    // Silence: quiet samples written in a row (counted up to long_quiet) and
    // whether anything but 0 was written since the line was last cleared
    // (all ones if so).
    static constexpr int32_t long_quiet = 1 << 30;
    int32_t quiet[count];
    int32_t dirty[count];
    // Filters: the mode as a mask per output (all ones where chosen).
    float a1[count], a2[count], a3[count], k[count];
    float ic1[count], ic2[count];
    uint32_t low_pass[count], high_pass[count], band_pass[count], band_reject[count];
    uint32_t filter_off[count];
    // What a moved cutoff needs.
    float sample_rate[count], resonance[count], cutoff[count];
    double reciprocal_rate[count];
    // Waveshapers.
    Drive drive[count];
    float amount[count];
    // Output stage.
    float output_gain[count], mute_coef[count], mute_target[count], mute_gain[count];
    uint32_t sign_flip[count]; // the sign bit where the node is inverted
    float last_output[count];
    // Room for seven values per node and sample of a sub-block.
    alignas(32) float scratch[7 * sub_block * count];
};

// What one run of the network reads and writes, per sample.
struct NetworkRun {
    const float* in_left;
    const float* in_right;
    const float* exciter;
    float* out_left;
    float* out_right;
    std::size_t frames;
    float exciter_spread;
    // Each either null or moved before its sample, as the owner would between
    // calls of process_with_exciter: eight values per sample (the first
    // `num_nodes` are used) for set_filter_cutoffs and for each node's
    // set_delay_samples, and one for `feedback`.
    const float* cutoffs = nullptr;
    const float* delays = nullptr;
    const float* feedbacks = nullptr;
    // The run ends after the first sample whose output exceeds this in
    // magnitude or is not a number, as if it had been given no more samples.
    float stop_above = std::numeric_limits<float>::infinity();
};

// Runs the network over `run.frames` samples from the lanes' state and
// returns how many it ran (fewer only where it stopped early). One
// version runs on any x86-64, one uses AVX2, one AVX-512 (on the same
// eight-lane vectors, with twice the registers and mask registers); all give
// the same results bit for bit.
using NetworkKernel = std::size_t (*)(FeedbackNetwork& network, NodeLanes& lanes,
                                      const NetworkRun& run);
enum class KernelIsa : uint8_t { Baseline, Avx2, Avx512 };

// Whether this processor (and its operating system) runs the version for
// `isa`; asked once.
bool cpu_runs(KernelIsa isa);
// The version for `isa`, or the widest narrower one where the processor
// lacks it.
NetworkKernel network_kernel(KernelIsa isa);
// The fastest version this processor runs.
NetworkKernel select_network_kernel();

} // namespace quorvin::dsp
