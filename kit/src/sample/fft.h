#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace pellmor::sample {

using Complex = std::complex<double>;

// The plain product: std::complex's operator* also rescues infinities and not-a-numbers, a slow
// path that finite transforms never need.
inline Complex mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// A complex discrete Fourier transform of one fixed length (any length from 1 up).
//
// Lengths made of small primes (every pair of common audio rates gives factors 2, 3, 5 and 7)
// run as a mixed-radix Cooley-Tukey transform; a length with a prime factor above 31 runs as a
// chirp-z (Bluestein) convolution through a power-of-two transform, so odd rate pairs still cost
// O(n log n). Set-up allocates; the transforms do not.
class Fft {
public:
    explicit Fft(std::size_t size);
    Fft(Fft&&) noexcept;
    Fft& operator=(Fft&&) noexcept;
    ~Fft();

    std::size_t size() const { return size_; }

    // In place: X[k] = sum over j of x[j] e^(-2 pi i j k / n). `data` holds size() values.
    void forward(std::span<Complex> data);
    // In place and unscaled: x[j] = sum over k of X[k] e^(+2 pi i j k / n).
    void inverse(std::span<Complex> data);

private:
    void mixed_radix(Complex* out, const Complex* in, std::size_t stride, std::size_t stage);
    void butterfly(Complex* out, std::size_t stride, std::size_t stage);
    void chirp_z(Complex* data);

    std::size_t size_ = 0;
    std::vector<std::size_t> radices_; // outermost stage first
    std::vector<std::size_t> spans_;   // length of the sub-transforms below each stage
    std::vector<Complex> twiddles_;    // e^(-2 pi i j / n)
    std::vector<Complex> scratch_;
    std::vector<Complex> radix_work_; // one generic butterfly's inputs
    // Chirp-z for lengths with a large prime factor.
    std::unique_ptr<Fft> inner_;
    std::vector<Complex> chirp_;          // e^(-pi i j^2 / n)
    std::vector<Complex> chirp_spectrum_; // transform of the conjugate chirp, scaled by 1 / m
};

// The transform of real signals of an even length n, run as a complex transform of n / 2 (the
// even samples as real parts, the odd ones as imaginary parts) and one pass that separates them.
// Only bins 0 to n / 2 are kept: the rest mirror them.
class RealFft {
public:
    explicit RealFft(std::size_t size);

    std::size_t size() const { return 2 * half_.size(); }

    // `input` holds size() values; `spectrum` receives bins 0 to size() / 2.
    void forward(std::span<const double> input, std::span<Complex> spectrum);
    // Unscaled inverse of a conjugate-symmetric spectrum given by its bins 0 to size() / 2:
    // x[j] = sum over all k of X[k] e^(+2 pi i j k / n).
    void inverse(std::span<const Complex> spectrum, std::span<double> output);

private:
    Fft half_;
    std::vector<Complex> twiddles_; // e^(-2 pi i k / n) for k below n / 2
    std::vector<Complex> work_;
};

} // namespace pellmor::sample
