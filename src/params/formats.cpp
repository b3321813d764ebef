/*
 * Implements the conversions declared in formats.h. Formatters scale the float where the unit
 * needs it and print it with fw::format_fixed at a fixed number of decimals, picking the unit from
 * thresholds; parsers lower-case and trim host text, strip a unit suffix, read the number with
 * fw::parse_decimal and scale it back. Every parser returns nullopt whenever parse_decimal does.
 * freq_to_note_name maps hertz to the MIDI note scale and names the nearest note.
 */
#include "formats.h"

#include <params/number_text.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorvin::params {

namespace {

using fw::format_fixed;
using fw::parse_decimal;
using fw::trim;

// Float to int32 the saturating way: NaN gives 0.
int32_t saturate_to_int32(float value) {
    // A float cast to int32 outside its range is undefined behaviour, so NaN and both ends are
    // handled before the cast; 2147483648 is 2^31, which a float holds exactly.
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

} // namespace

std::string format_percentage(float value) {
    return format_fixed(value * 100.0f, 0);
}

std::optional<float> parse_percentage(std::string_view text) {
    // Trailing spaces and percent signs are peeled in any mix, so "50 % %" becomes "50".
    while (!text.empty() && (text.back() == ' ' || text.back() == '%'))
        text.remove_suffix(1);
    const auto number = parse_decimal(text);
    if (!number) return std::nullopt;
    return *number / 100.0f;
}

std::string format_rounded(float value, int decimals) {
    const float scale = std::pow(10.0f, static_cast<float>(decimals));
    // Rounding first only detects a readout of zero: -0.04 at one decimal gives round(-0.4) = -0,
    // which equals 0, so "0.0" is printed instead of "-0.0".
    const float rounded = std::round(value * scale) / scale; // halves away from zero
    if (rounded == 0.0f) return format_fixed(0.0f, decimals);
    return format_fixed(value, decimals);
}

std::string format_delay_time(float value) {
    // 1500 becomes "1.50 s", 250 becomes "250 ms", 12.5 becomes "12.5 ms" and 0.1 becomes "0.10
    // ms".
    if (value >= 1000.0f) return format_fixed(value / 1000.0f, 2) + " s";
    if (value >= 100.0f) return format_fixed(value, 0) + " ms";
    if (value >= 10.0f) return format_fixed(value, 1) + " ms";
    return format_fixed(value, 2) + " ms";
}

std::optional<float> parse_delay_time(std::string_view text) {
    const std::string lower = fw::to_lower_ascii(trim(text));
    const std::string_view whole = lower;
    // A trailing "s" means seconds unless what precedes it ends in "m": "100 m s" leaves "100 m",
    // then "100" ms, while "1.5 s" gives 1.5 x 1000 = 1500 ms.
    if (ends_with(whole, "s")) {
        const std::string_view rest = trim(whole.substr(0, whole.size() - 1));
        if (ends_with(rest, "m")) return parse_decimal(trim(rest.substr(0, rest.size() - 1)));
        const auto seconds = parse_decimal(rest);
        if (!seconds) return std::nullopt;
        return *seconds * 1000.0f;
    }
    return parse_decimal(whole);
}

std::string format_frequency(float value) {
    // 12500 becomes "12.5k", 1000 becomes "1.00k", 440 stays "440" and 20 becomes "20.0".
    if (value >= 10000.0f) return format_fixed(value / 1000.0f, 1) + "k";
    if (value >= 1000.0f) return format_fixed(value / 1000.0f, 2) + "k";
    if (value >= 100.0f) return format_fixed(value, 0);
    return format_fixed(value, 1);
}

std::optional<float> parse_frequency(std::string_view text) {
    const std::string lower = fw::to_lower_ascii(trim(text));
    const std::string_view whole = lower;
    const auto kilohertz = [](std::string_view number) -> std::optional<float> {
        const auto value = parse_decimal(trim(number));
        if (!value) return std::nullopt;
        return *value * 1000.0f;
    };
    // "khz" is tested before "hz", since "2.5khz" also ends in "hz" and would leave "2.5k" for the
    // decimal reader.
    if (whole.size() >= 3 && ends_with(whole, "khz"))
        return kilohertz(whole.substr(0, whole.size() - 3));
    if (whole.size() >= 2 && ends_with(whole, "hz"))
        return parse_decimal(trim(whole.substr(0, whole.size() - 2)));
    // The value texts themselves end in a bare "k" ("2.00k"); a host may hand them back.
    if (ends_with(whole, "k")) return kilohertz(whole.substr(0, whole.size() - 1));
    return parse_decimal(whole);
}

std::string format_cents(float value) {
    std::string text = format_fixed(value, 0);
    // A plus is added unless the text already starts with a minus: 0 gives "+0", 12 gives "+12",
    // and "-7" is left as is.
    if (text.empty() || text.front() != '-') text.insert(text.begin(), '+');
    return text;
}

std::optional<float> parse_cents(std::string_view text) {
    std::string without_plus;
    without_plus.reserve(text.size());
    // Every plus is removed wherever it sits: "+-5" reads as -5, and "1+2" as 12.
    for (const char c : text)
        if (c != '+') without_plus += c;
    return parse_decimal(without_plus);
}

std::string format_retrig_rate(float value) {
    return format_fixed(value, 1) + " Hz";
}

std::string format_lfo_rate(float value) {
    if (value < 1.0f) return format_fixed(value, 2) + " Hz";
    return format_fixed(value, 1) + " Hz"; // NaN lands here too
}

NoteName freq_to_note_name(float frequency) {
    static constexpr std::array<const char*, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // 440 Hz gives note 69; 450 Hz gives 69.389. A frequency of 0 gives minus infinity, which
    // saturates to INT32_MIN and clamps to note 0.
    const float note = 12.0f * std::log2(frequency / 440.0f) + 69.0f;
    const int32_t nearest = saturate_to_int32(std::round(note));
    const int32_t clamped = std::clamp<int32_t>(nearest, 0, 127);
    // Cents come from the unclamped nearest note: 450 Hz gives round(0.389 x 100) = 39.
    const int32_t cents =
        saturate_to_int32(std::round((note - static_cast<float>(nearest)) * 100.0f));

    // Note 69 gives names[9], "A", and octave 69 / 12 - 1 = 4, so "A4"; note 0 gives "C-1" and
    // note 127 gives "G9".
    std::string name = names[static_cast<std::size_t>(clamped % 12)];
    name += std::to_string(clamped / 12 - 1);
    return {std::move(name), cents};
}

} // namespace quorvin::params
