#include "sample/fft_resampler.h"

#include "sample/sample_rates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace pellmor::sample {

namespace {

constexpr std::size_t MAX_CHUNK = std::size_t{1} << 20;
// Block length aimed at, in input samples: never shorter than MIN_BLOCK on either side (the
// filter spans one block, so this bounds its transition), never longer than MAX_WANTED unless the
// other side needs it (longer gains nothing).
constexpr std::size_t MIN_BLOCK = 512;
constexpr std::size_t MAX_WANTED = std::size_t{1} << 16;
// Largest input_rate / gcd or output_rate / gcd. Every common pair of rates has a few hundred at
// most; rates with almost no common factor (767,999 and 768,000 Hz) would need blocks of the
// whole rate, hundreds of megabytes of transforms for a damaged header's sake.
constexpr std::size_t MAX_UNIT = std::size_t{1} << 17;
// Kaiser window shape: side lobes about 117 dB down.
constexpr double KAISER_BETA = 12.0;

// Zeroth-order modified Bessel function of the first kind, by its power series.
double bessel_i0(double x) {
    const double quarter_square = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
        term *= quarter_square / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

} // namespace

Result<FftResampler, std::string> FftResampler::create(uint32_t input_rate, uint32_t output_rate,
                                                       std::size_t chunk, std::size_t sub_chunks) {
    if (auto problem = sample_rate_problem(input_rate)) return "input " + *problem;
    if (auto problem = sample_rate_problem(output_rate)) return "output " + *problem;
    if (chunk == 0) return std::string("chunk size must be at least 1 sample");
    if (chunk > MAX_CHUNK)
        return "chunk size " + std::to_string(chunk) + " exceeds " + std::to_string(MAX_CHUNK);
    if (sub_chunks == 0) return std::string("sub-chunk count must be at least 1");

    const uint32_t divisor = std::gcd(input_rate, output_rate);
    const std::size_t unit_input = input_rate / divisor;
    const std::size_t unit_output = output_rate / divisor;
    if (std::max(unit_input, unit_output) > MAX_UNIT)
        return "sample rates " + std::to_string(input_rate) + " Hz and " +
               std::to_string(output_rate) + " Hz share too small a factor (" +
               std::to_string(divisor) + ")";
    const std::size_t wanted = std::clamp(chunk / sub_chunks, MIN_BLOCK, MAX_WANTED);
    // Both sides get at least MIN_BLOCK samples: a steep downsampling (768 to 1 kHz) filters
    // over the output's length as well.
    const std::size_t units = std::max((wanted + unit_input - 1) / unit_input,
                                       (MIN_BLOCK + unit_output - 1) / unit_output);
    FftResampler resampler(chunk, units * unit_input, units * unit_output);

    // Cut-off in cycles per input sample, placed so that the stop band starts at the lower of
    // the two Nyquist frequencies; the transition width follows the window length.
    const double window_length = static_cast<double>(resampler.block_input_);
    const double attenuation_db = KAISER_BETA / 0.1102 + 8.7;
    const double transition =
        (attenuation_db - 8.0) / (2.285 * 2.0 * std::numbers::pi) / window_length;
    const double nyquist = 0.5 * std::min(1.0, static_cast<double>(output_rate) / input_rate);
    const double cutoff = std::max(nyquist - 0.5 * transition, 0.5 * nyquist);
    // Centre on a whole output sample so that removing the delay keeps the timing exact.
    const double centre = static_cast<double>(resampler.delay_) *
                          static_cast<double>(resampler.block_input_) /
                          static_cast<double>(resampler.block_output_);
    resampler.design_filter(cutoff, centre);
    return resampler;
}

FftResampler::FftResampler(std::size_t chunk, std::size_t block_input, std::size_t block_output)
    : chunk_(chunk), block_input_(block_input), block_output_(block_output),
      delay_(block_output / 2), forward_(2 * block_input), inverse_(2 * block_output),
      filter_spectrum_(block_input + 1), input_block_(2 * block_input, 0.0),
      input_spectrum_(block_input + 1), output_spectrum_(block_output + 1),
      output_block_(2 * block_output), overlap_(block_output, 0.0) {
    pending_.reserve(block_input + chunk);
}

// A Kaiser-windowed sinc centred at `centre` (input samples, at most half a block), reaching
// from 0 to 2 * centre so that a block convolved with it fits the doubled transform length
// without wrapping around.
void FftResampler::design_filter(double cutoff, double centre) {
    const double half_width = centre;
    const double window_norm = 1.0 / bessel_i0(KAISER_BETA);
    double sum = 0.0;
    std::vector<double> taps(2 * block_input_, 0.0);
    for (std::size_t n = 0; n <= block_input_; ++n) {
        const double t = static_cast<double>(n) - centre;
        if (std::abs(t) >= half_width) continue;
        const double r = t / half_width;
        const double window = bessel_i0(KAISER_BETA * std::sqrt(1.0 - r * r)) * window_norm;
        taps[n] = 2.0 * cutoff * sinc(2.0 * cutoff * t) * window;
        sum += taps[n];
    }
    // Unity gain at 0 Hz, and the 1 / (2 * block_input) of the trigonometric interpolation.
    const double scale = 1.0 / (sum * static_cast<double>(2 * block_input_));
    for (double& tap : taps)
        tap *= scale;
    forward_.forward(taps, filter_spectrum_);
}

std::optional<std::string> FftResampler::process(std::span<const float> input,
                                                 std::vector<float>& output) {
    if (input.size() != chunk_)
        return "expected " + std::to_string(chunk_) + " input samples, got " +
               std::to_string(input.size());
    pending_.insert(pending_.end(), input.begin(), input.end());
    std::size_t used = 0;
    while (pending_.size() - used >= block_input_) {
        run_block(pending_.data() + used, output);
        used += block_input_;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    return std::nullopt;
}

void FftResampler::run_block(const float* input, std::vector<float>& output) {
    const std::size_t n_in = block_input_;
    const std::size_t n_out = block_output_;
    std::copy_n(input, n_in, input_block_.begin()); // the second half stays zero
    forward_.forward(input_block_, input_spectrum_);

    // Bins below the lower Nyquist frequency carry over; the Nyquist bin itself and everything
    // above it lie in the filter's stop band and stay zero.
    const std::size_t shared = std::min(n_in, n_out);
    for (std::size_t k = 0; k < shared; ++k)
        output_spectrum_[k] = mul(input_spectrum_[k], filter_spectrum_[k]);
    std::fill(output_spectrum_.begin() + static_cast<std::ptrdiff_t>(shared),
              output_spectrum_.end(), Complex{});
    inverse_.inverse(output_spectrum_, output_block_);

    // Ringing past a full-scale step of the largest floats would leave the float range.
    constexpr double largest = std::numeric_limits<float>::max();
    for (std::size_t j = 0; j < n_out; ++j) {
        output.push_back(
            static_cast<float>(std::clamp(output_block_[j] + overlap_[j], -largest, largest)));
        overlap_[j] = output_block_[j + n_out];
    }
}

} // namespace pellmor::sample
