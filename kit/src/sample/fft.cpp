#include "sample/fft.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace pellmor::sample {

namespace {

// Largest radix handled by the generic butterfly; a larger prime factor switches to chirp-z.
constexpr std::size_t MAX_RADIX = 31;

Complex unit_root(std::size_t numerator, std::size_t denominator) {
    // Exact angle per entry (no recurrence), so twiddle error stays at one rounding.
    const double angle =
        -2.0 * std::numbers::pi * static_cast<double>(numerator) / static_cast<double>(denominator);
    return {std::cos(angle), std::sin(angle)};
}

// Radices 4 first (fewest stages), then 2, then odd primes; empty when a factor above MAX_RADIX
// remains.
std::vector<std::size_t> small_radices(std::size_t n) {
    std::vector<std::size_t> radices;
    while (n % 4 == 0 && n > 4) {
        radices.push_back(4);
        n /= 4;
    }
    for (std::size_t p = 2; p <= MAX_RADIX && n > 1;) {
        if (n % p == 0) {
            radices.push_back(p);
            n /= p;
        } else {
            p = p == 2 ? 3 : p + 2;
        }
    }
    if (n > 1) radices.clear();
    return radices;
}

std::size_t power_of_two_at_least(std::size_t n) {
    std::size_t m = 1;
    while (m < n)
        m *= 2;
    return m;
}

} // namespace

Fft::Fft(std::size_t size) : size_(size) {
    assert(size >= 1);
    if (size == 1) return;
    radices_ = small_radices(size);
    if (!radices_.empty()) {
        twiddles_.resize(size);
        for (std::size_t j = 0; j < size; ++j)
            twiddles_[j] = unit_root(j, size);
        std::size_t span = size;
        for (const std::size_t radix : radices_) {
            span /= radix;
            spans_.push_back(span);
        }
        scratch_.resize(size);
        radix_work_.resize(MAX_RADIX);
        return;
    }
    // Chirp-z: with j k = (j^2 + k^2 - (k - j)^2) / 2 the transform becomes a convolution with
    // the chirp e^(pi i j^2 / n), done circularly at a power-of-two length m >= 2n - 1.
    const std::size_t m = power_of_two_at_least(2 * size - 1);
    inner_ = std::make_unique<Fft>(m);
    chirp_.resize(size);
    for (std::size_t j = 0; j < size; ++j) {
        // j^2 mod 2n keeps the angle small and exact.
        const std::size_t square =
            static_cast<std::size_t>((static_cast<unsigned long long>(j) * j) % (2ULL * size));
        chirp_[j] = unit_root(square, 2 * size);
    }
    chirp_spectrum_.assign(m, Complex{});
    chirp_spectrum_[0] = std::conj(chirp_[0]);
    for (std::size_t j = 1; j < size; ++j)
        chirp_spectrum_[j] = chirp_spectrum_[m - j] = std::conj(chirp_[j]);
    inner_->forward(chirp_spectrum_);
    const double scale = 1.0 / static_cast<double>(m);
    for (Complex& value : chirp_spectrum_)
        value *= scale;
    scratch_.resize(m);
}

Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;
Fft::~Fft() = default;

void Fft::forward(std::span<Complex> data) {
    assert(data.size() == size_);
    if (size_ == 1) return;
    if (inner_) {
        chirp_z(data.data());
        return;
    }
    std::copy(data.begin(), data.end(), scratch_.begin());
    mixed_radix(data.data(), scratch_.data(), 1, 0);
}

void Fft::inverse(std::span<Complex> data) {
    // conj(F(conj(x))) is the unscaled inverse.
    for (Complex& value : data)
        value = std::conj(value);
    forward(data);
    for (Complex& value : data)
        value = std::conj(value);
}

// Decimation in time: the sub-transforms of every radix-th input (starting at 0, 1, ...) land
// side by side in `out`, and one butterfly stage combines them.
void Fft::mixed_radix(Complex* out, const Complex* in, std::size_t stride, std::size_t stage) {
    const std::size_t radix = radices_[stage];
    const std::size_t span = spans_[stage];
    if (span == 1) {
        for (std::size_t q = 0; q < radix; ++q)
            out[q] = in[q * stride];
    } else {
        for (std::size_t q = 0; q < radix; ++q)
            mixed_radix(out + q * span, in + q * stride, stride * radix, stage + 1);
    }
    butterfly(out, stride, stage);
}

void Fft::butterfly(Complex* out, std::size_t stride, std::size_t stage) {
    const std::size_t radix = radices_[stage];
    const std::size_t span = spans_[stage];
    const Complex* tw = twiddles_.data();
    if (radix == 2) {
        for (std::size_t k = 0; k < span; ++k) {
            const Complex t = mul(out[k + span], tw[k * stride]);
            out[k + span] = out[k] - t;
            out[k] += t;
        }
        return;
    }
    if (radix == 4) {
        for (std::size_t k = 0; k < span; ++k) {
            const Complex a0 = out[k];
            const Complex a1 = mul(out[k + span], tw[k * stride]);
            const Complex a2 = mul(out[k + 2 * span], tw[2 * k * stride]);
            const Complex a3 = mul(out[k + 3 * span], tw[3 * k * stride]);
            const Complex s02 = a0 + a2;
            const Complex d02 = a0 - a2;
            const Complex s13 = a1 + a3;
            const Complex d13 = a1 - a3;
            const Complex d13_rot{d13.imag(), -d13.real()}; // times -i
            out[k] = s02 + s13;
            out[k + span] = d02 + d13_rot;
            out[k + 2 * span] = s02 - s13;
            out[k + 3 * span] = d02 - d13_rot;
        }
        return;
    }
    // Any odd prime: a direct DFT of the radix points, folded in pairs. With the roots
    // e^(-2 pi i q r / radix) = c - i s (at steps of n / radix in the table), points q and
    // radix - q give c (t_q + t_-q) - i s (t_q - t_-q), and outputs r and radix - r share every
    // term but the sign of the sine part.
    const std::size_t root_step = stride * span;
    const std::size_t half = radix / 2;
    Complex* sums = radix_work_.data();               // t_q + t_-q for q = 1 .. half
    Complex* differences = radix_work_.data() + half; // t_q - t_-q
    for (std::size_t k = 0; k < span; ++k) {
        const Complex t0 = out[k];
        Complex dc = t0;
        for (std::size_t q = 1; q <= half; ++q) {
            const Complex a = mul(out[k + q * span], tw[q * k * stride]);
            const Complex b = mul(out[k + (radix - q) * span], tw[(radix - q) * k * stride]);
            sums[q - 1] = a + b;
            differences[q - 1] = a - b;
            dc += a + b;
        }
        out[k] = dc;
        for (std::size_t r = 1; r <= half; ++r) {
            Complex cosine_part = t0;
            Complex sine_part{};
            std::size_t index = 0;
            for (std::size_t q = 1; q <= half; ++q) {
                index += r;
                if (index >= radix) index -= radix;
                const Complex root = tw[index * root_step];
                cosine_part += root.real() * sums[q - 1];
                const Complex d = differences[q - 1];
                // -i s d with s = -root.imag()
                sine_part += root.imag() * Complex{-d.imag(), d.real()};
            }
            out[k + r * span] = cosine_part + sine_part;
            out[k + (radix - r) * span] = cosine_part - sine_part;
        }
    }
}

void Fft::chirp_z(Complex* data) {
    const std::size_t m = scratch_.size();
    for (std::size_t j = 0; j < size_; ++j)
        scratch_[j] = mul(data[j], chirp_[j]);
    std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(size_), scratch_.end(), Complex{});
    inner_->forward(scratch_);
    for (std::size_t j = 0; j < m; ++j)
        scratch_[j] = mul(scratch_[j], chirp_spectrum_[j]);
    inner_->inverse(scratch_);
    for (std::size_t k = 0; k < size_; ++k)
        data[k] = mul(scratch_[k], chirp_[k]);
}

RealFft::RealFft(std::size_t size) : half_(size / 2), twiddles_(size / 2), work_(size / 2) {
    assert(size >= 2 && size % 2 == 0);
    for (std::size_t k = 0; k < size / 2; ++k)
        twiddles_[k] = unit_root(k, size);
}

void RealFft::forward(std::span<const double> input, std::span<Complex> spectrum) {
    const std::size_t h = half_.size();
    assert(input.size() == 2 * h && spectrum.size() == h + 1);
    for (std::size_t j = 0; j < h; ++j)
        work_[j] = {input[2 * j], input[2 * j + 1]};
    half_.forward(work_);
    // E[k] = (Z[k] + conj Z[h - k]) / 2 and O[k] = (Z[k] - conj Z[h - k]) / 2i are the
    // transforms of the even and odd samples; X[k] = E[k] + w^k O[k].
    for (std::size_t k = 0; k <= h; ++k) {
        const Complex z = work_[k == h ? 0 : k];
        const Complex mirror = std::conj(work_[k == 0 ? 0 : h - k]);
        const Complex even = 0.5 * (z + mirror);
        const Complex odd_times_2i = z - mirror;
        const Complex odd{0.5 * odd_times_2i.imag(), -0.5 * odd_times_2i.real()};
        const Complex w = k == h ? Complex{-1.0, 0.0} : twiddles_[k];
        spectrum[k] = even + mul(w, odd);
    }
}

void RealFft::inverse(std::span<const Complex> spectrum, std::span<double> output) {
    const std::size_t h = half_.size();
    assert(spectrum.size() == h + 1 && output.size() == 2 * h);
    // Z[k] = 2 E[k] + 2i O[k] with 2 E[k] = X[k] + conj X[h - k] and
    // 2 O[k] = (X[k] - conj X[h - k]) / w^k; its inverse gives x[2j] + i x[2j + 1].
    for (std::size_t k = 0; k < h; ++k) {
        const Complex x = spectrum[k];
        const Complex mirror = std::conj(spectrum[h - k]);
        const Complex odd = mul(x - mirror, std::conj(twiddles_[k]));
        work_[k] = x + mirror + Complex{-odd.imag(), odd.real()};
    }
    half_.inverse(work_);
    for (std::size_t j = 0; j < h; ++j) {
        output[2 * j] = work_[j].real();
        output[2 * j + 1] = work_[j].imag();
    }
}

} // namespace pellmor::sample
