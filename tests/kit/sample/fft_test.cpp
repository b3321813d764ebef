/*
 * Checks Fft and RealFft against a direct O(n²) DFT on random data of many lengths. Each test
 * compares the forward bins, then runs the inverse and divides by n, since the inverse returns n
 * times the input. Tolerances grow linearly with n, as rounding error accumulates with length.
 */
#include "sample/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using pellmor::sample::Complex;
using pellmor::sample::Fft;
using pellmor::sample::RealFft;

std::vector<Complex> naive_dft(const std::vector<Complex>& x) {
    const size_t n = x.size();
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) {
            // Reducing j·k modulo n keeps the angle within one turn, so cos and sin stay accurate
            // even when j·k is large.
            const double angle = -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / n;
            out[k] += x[j] * Complex(std::cos(angle), std::sin(angle));
        }
    return out;
}

// Every length the resampler uses for common rates (2, 3, 5 and 7 as factors), powers of two,
// odd small primes, and lengths with a large prime factor (the chirp-z path).
TEST(Fft, MatchesTheDirectTransformForMixedRadixAndPrimeLengths) {
    // A fixed seed makes every run use the same inputs, so a failing length reproduces.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (size_t n :
         {1u,  2u,  3u,        4u,        5u,        7u,   8u,       16u,
          12u, 30u, 49u,       64u,       294u,      320u, 1176u,    1280u,
          37u, 97u, 2u * 101u, 3u * 257u, 11u * 13u, 29u,  4u * 31u, 2u * 3u * 5u * 7u * 11u}) {
        std::vector<Complex> x(n);
        for (auto& v : x)
            v = {value(random), value(random)};
        const auto expected = naive_dft(x);
        Fft fft(n);
        auto y = x;
        fft.forward(y);
        double error = 0.0;
        for (size_t k = 0; k < n; ++k)
            error = std::max(error, std::abs(y[k] - expected[k]));
        EXPECT_LT(error, 1e-11 * static_cast<double>(n)) << "length " << n;

        fft.inverse(y);
        double round_trip = 0.0;
        for (size_t j = 0; j < n; ++j)
            round_trip = std::max(round_trip, std::abs(y[j] / static_cast<double>(n) - x[j]));
        EXPECT_LT(round_trip, 1e-13 * static_cast<double>(n)) << "length " << n;
    }
}

// Real input through half-length complex transforms: the same bins as the complex transform,
// and back again.
TEST(Fft, RealTransformsMatchTheComplexOnes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // Every length is even, since the real transform goes through a half-length complex one; 2 ×
    // 1009 puts the prime 1009 into that half.
    for (size_t n : {2u, 6u, 14u, 588u, 1176u, 1280u, 2u * 1009u}) {
        std::vector<double> x(n);
        for (auto& v : x)
            v = value(random);
        std::vector<Complex> expected(x.begin(), x.end());
        Fft(n).forward(expected);

        RealFft real(n);
        // A real input of length n has only n/2 + 1 independent bins, 0 through n/2; the others
        // are their conjugate mirrors, so only these are compared.
        std::vector<Complex> spectrum(n / 2 + 1);
        real.forward(x, spectrum);
        double error = 0.0;
        for (size_t k = 0; k <= n / 2; ++k)
            error = std::max(error, std::abs(spectrum[k] - expected[k]));
        EXPECT_LT(error, 1e-11 * static_cast<double>(n)) << "length " << n;

        std::vector<double> back(n);
        // All n real values are rebuilt from the half spectrum, again scaled by n.
        real.inverse(spectrum, back);
        double round_trip = 0.0;
        for (size_t j = 0; j < n; ++j)
            round_trip = std::max(round_trip, std::abs(back[j] / static_cast<double>(n) - x[j]));
        EXPECT_LT(round_trip, 1e-13 * static_cast<double>(n)) << "length " << n;
    }
}

} // namespace
