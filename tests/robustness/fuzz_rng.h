#pragma once

// The dice of the host-abuse tests. The generator is our own (splitmix64) rather than a standard
// distribution, so one seed makes the same call sequence with every compiler and library and a
// failing seed reproduces anywhere.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace robustness {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1 (0 when n is 0).
    uint32_t below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
    int32_t between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(below(static_cast<uint64_t>(int64_t{hi} - lo + 1)));
    }
    bool chance(uint32_t percent) { return below(100) < percent; }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    template <class T>
    T pick(std::initializer_list<T> items) {
        return items.begin()[below(items.size())];
    }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

private:
    uint64_t state_;
};

// Quorvin ends in a peak limiter with a ceiling of 0.94: whatever comes in, no processed sample
// goes past it (and a NaN fails the comparison).
inline bool within_output_ceiling(float sample) {
    return std::fabs(sample) <= 0.9400001f;
}

// A number where a host should send a plain value: mostly ordinary, often odd.
inline double odd_double(Rng& rng) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (rng.below(4)) {
    case 0:
        return rng.unit();
    case 1:
        return rng.unit() * 4.0 - 2.0;
    default:
        return rng.pick<double>({0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1e-310, -1e-310, 1e9, -1e9, 1e308,
                                 -1e308, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::lowest(), 0.999999999, 1.0000001});
    }
}

// Sample rates hosts use, and some no host should.
inline double any_sample_rate(Rng& rng) {
    return rng.pick<double>({8000.0,
                             11025.0,
                             11025.5,
                             22050.0,
                             32000.0,
                             44100.0,
                             48000.0,
                             88200.0,
                             96000.0,
                             176400.0,
                             192000.0,
                             384000.0,
                             44100.0001,
                             1.0,
                             40.0,
                             41.0,
                             1e6,
                             1e12,
                             0.0,
                             -44100.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             1e-300});
}

// What a block of host input may hold.
inline void fill_input(Rng& rng, std::span<float> samples) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const uint32_t kind = rng.below(8);
    for (float& s : samples) {
        switch (kind) {
        case 0:
            s = 0.0f;
            break;
        case 1:
            s = static_cast<float>(rng.unit() * 2.0 - 1.0);
            break;
        case 2:
            s = static_cast<float>(rng.unit() * 2.0 - 1.0) * 1e30f;
            break;
        case 3:
            s = rng.chance(50) ? std::numeric_limits<float>::denorm_min() * rng.between(1, 1000)
                               : -std::numeric_limits<float>::denorm_min();
            break;
        case 4:
            s = rng.pick<float>({inf, -inf, std::numeric_limits<float>::quiet_NaN()});
            break;
        case 5:
            s = rng.pick<float>({std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(), 1.0f, -1.0f});
            break;
        default: // a mixture of everything, sample by sample
            s = rng.pick<float>({0.0f, 0.25f, -0.9f, inf, -inf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(), 3e38f, -3e38f});
            break;
        }
    }
}

// Texts a host or a user may type into a value field.
inline std::string odd_text(Rng& rng) {
    switch (rng.below(3)) {
    case 0:
        return rng.pick<std::string>({"",
                                      " ",
                                      "0",
                                      "-0",
                                      "1",
                                      "0.5",
                                      "50 %",
                                      "-6 dB",
                                      "1e400",
                                      "-1e400",
                                      "nan",
                                      "NaN",
                                      "inf",
                                      "-inf",
                                      "+-3",
                                      "++3",
                                      "3..",
                                      ".",
                                      "-",
                                      "+",
                                      "1,5",
                                      "0x10",
                                      "On",
                                      "off",
                                      "TRUE",
                                      "Impulse",
                                      "1/4",
                                      "1/4T",
                                      "999999999999999999999",
                                      "-2147483649",
                                      "2147483648",
                                      " 7 ",
                                      "\t\n",
                                      "ms",
                                      "Hz",
                                      "\xff\xfe",
                                      "\xc3\x28",
                                      "caf\xc3\xa9"});
    case 1: {
        std::string text(rng.below(40), ' ');
        for (char& c : text)
            c = static_cast<char>(rng.between(1, 255));
        return text;
    }
    default:
        return std::string(rng.pick<size_t>({300, 1000, 5000}), rng.pick<char>({'9', 'x', ' '}));
    }
}

// A saved state bent out of shape: cut short, bytes changed, bytes inserted or repeated.
inline std::string mutate(Rng& rng, std::string bytes) {
    const uint32_t edits = 1 + rng.below(4);
    for (uint32_t e = 0; e < edits; ++e) {
        switch (rng.below(6)) {
        case 0:
            bytes.resize(rng.below(bytes.size() + 1));
            break;
        case 1:
            if (!bytes.empty()) bytes[rng.below(bytes.size())] = static_cast<char>(rng.below(256));
            break;
        case 2:
            bytes.insert(rng.below(bytes.size() + 1), 1,
                         rng.pick<char>({'{', '}', '[', ']', '"', ',', ':', '\\', '\0', '-', 'e'}));
            break;
        case 3:
            if (!bytes.empty()) {
                const size_t at = rng.below(bytes.size());
                bytes.insert(at, bytes.substr(at, rng.below(64)));
            }
            break;
        case 4:
            // A number swapped for an extreme one.
            if (const size_t at = bytes.find_first_of("0123456789", rng.below(bytes.size() + 1));
                at != std::string::npos)
                bytes.insert(at, rng.pick<std::string>({"1e39", "-1e39", "99999999999", "1e-46",
                                                        "-", "0.", "1e", "NaN"}));
            break;
        default:
            if (!bytes.empty()) bytes.erase(rng.below(bytes.size()), rng.below(32));
            break;
        }
    }
    return bytes;
}

// A saved state whose values are swapped for extreme or mistyped ones, keeping it well formed
// JSON, so the load goes through and the engine meets the values.
inline std::string with_odd_values(Rng& rng, std::string bytes) {
    const uint32_t swaps = 1 + rng.below(30);
    for (uint32_t i = 0; i < swaps; ++i) {
        // A value sits between a type key's colon and the closing brace: {"f32":0.5}.
        const size_t from = bytes.find("\":", rng.below(bytes.size() + 1));
        if (from == std::string::npos) continue;
        const size_t start = from + 2;
        const size_t end = bytes.find('}', start);
        if (end == std::string::npos || bytes.find(',', start) < end) continue;
        bytes.replace(start, end - start,
                      rng.pick<std::string>(
                          {"-1",    "0",     "1",      "2147483647", "-2147483648", "4294967296",
                           "1e38",  "-1e38", "3.4e38", "1e-45",      "1e300",       "-0.0",
                           "0.5",   "255",   "9",      "true",       "false",       "null",
                           "\"x\"", "[]",    "{}",     "1.5",        "-7.25"}));
    }
    return bytes;
}

// The bytes of a state a host might hand over: the good one, nothing, random bytes, odd values
// or a mutated copy.
inline std::string random_state_bytes(Rng& rng, const std::string& good) {
    switch (rng.below(7)) {
    case 0:
        return good;
    case 1:
        return {};
    case 2: {
        std::string bytes(rng.below(2000), '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng.below(256));
        return bytes;
    }
    case 3:
    case 4:
        return with_odd_values(rng, good);
    default:
        return mutate(rng, good);
    }
}

} // namespace robustness
