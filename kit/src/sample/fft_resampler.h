#pragma once

#include "sample/fft.h"
#include "sample/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellmor::sample {

// A synchronous sample-rate converter for one channel, working in the frequency domain.
//
// Input is taken in steps of a fixed chunk and cut into blocks of `block_input()` samples (a
// multiple of input_rate / gcd, so every block maps onto exactly `block_output()` output
// samples). Each block is zero-padded to twice its length, transformed, shaped by a Kaiser-
// windowed low-pass, its spectrum cut or zero-extended to the output length, transformed back
// and overlap-added with the previous block's tail. Input that does not fill a block waits for
// the next step, so a step may produce nothing.
//
// The low-pass is linear-phase: output sample j describes input time
// (j - delay()) * input_rate / output_rate, with delay() a whole number of output samples.
class FftResampler {
public:
    // Fails for a rate outside 1,000 to 768,000 Hz, rates with too small a common factor
    // (input_rate / gcd or output_rate / gcd above 2^17), a chunk of 0 or above 2^20 samples, or
    // a sub-chunk count of 0. The blocks aim at chunk / sub_chunks input samples, kept within
    // 512 and 65,536, and have at least 512 output samples (the filter spans one block, so its
    // quality follows the block).
    static Result<FftResampler, std::string> create(uint32_t input_rate, uint32_t output_rate,
                                                    std::size_t chunk, std::size_t sub_chunks);

    std::size_t chunk() const { return chunk_; }
    std::size_t block_input() const { return block_input_; }
    std::size_t block_output() const { return block_output_; }
    std::size_t delay() const { return delay_; }

    // One step: exactly chunk() input samples; appends every output sample the step completes.
    // Fails (and changes nothing) for input of another length.
    std::optional<std::string> process(std::span<const float> input, std::vector<float>& output);

private:
    FftResampler(std::size_t chunk, std::size_t block_input, std::size_t block_output);
    void design_filter(double cutoff, double centre);
    void run_block(const float* input, std::vector<float>& output);

    std::size_t chunk_;
    std::size_t block_input_;
    std::size_t block_output_;
    std::size_t delay_;
    RealFft forward_;
    RealFft inverse_;
    std::vector<Complex> filter_spectrum_; // the low-pass's bins, with the 1 / n scale
    std::vector<double> input_block_;      // one block, zero-padded to twice its length
    std::vector<Complex> input_spectrum_;
    std::vector<Complex> output_spectrum_;
    std::vector<double> output_block_;
    std::vector<double> overlap_; // second half of the previous block's output
    std::vector<float> pending_;  // input waiting for a whole block
};

} // namespace pellmor::sample
