#pragma once

// Value texts of the float parameters and the parsers for host-typed text. All numbers are
// printed from the exact 32-bit value with fixed decimals, ties to the even digit, and nothing
// depends on the process locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvin::params {

// 0.5 -> "50"; the unit " %" is the parameter's.
std::string format_percentage(float value);
// "50", "50%", "50 %", "50 % %" -> 0.5
std::optional<float> parse_percentage(std::string_view text);

// Decibel readouts: no "-0.0" for values that round to zero (-0.04 -> "0.0", -0.05 -> "-0.1").
std::string format_rounded(float value, int decimals);

// Milliseconds: "1.50 s", "250 ms", "12.5 ms", "0.10 ms".
std::string format_delay_time(float value);
// "1.5 s", "2S" (seconds), "100ms", "100 m s", "250" (milliseconds).
std::optional<float> parse_delay_time(std::string_view text);

// Hertz without a unit: "12.5k", "1.00k", "440", "20.0".
std::string format_frequency(float value);
// "2.5 kHz", "440 Hz", "440"; a bare "k" ("2.00k", as shown) also reads as kilohertz.
std::optional<float> parse_frequency(std::string_view text);

// Always signed: "+0", "+12", "-7", "-0".
std::string format_cents(float value);
// Every "+" is dropped first: "+5", "-5", "+-5".
std::optional<float> parse_cents(std::string_view text);

// "4.0 Hz"
std::string format_retrig_rate(float value);
// "0.50 Hz" below 1 Hz, "1.0 Hz" from there on.
std::string format_lfo_rate(float value);

struct NoteName {
    std::string name; // note and octave, "A4", "C#-1", "G9"
    int32_t cents;    // offset from that note, -50..50 for finite positive frequencies
    bool operator==(const NoteName&) const = default;
};

// The nearest MIDI note's name (clamped to notes 0..127) and the offset in cents from the
// unclamped nearest note.
NoteName freq_to_note_name(float frequency);

} // namespace quorvin::params
