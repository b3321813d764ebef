/*
 * Declares the parameter enumerations and, beside each, the EnumInfo specialisation that the
 * generic helpers in enum_traits.h read: a type name for reader errors, file names for preset
 * files and display names for the host. Both tables are indexed by the enumerator's underlying
 * value, so their order must follow the enumerator order. A variant inserted mid-list shifts every
 * later index and changes what a stored index means; appending keeps earlier indices intact.
 * NoteDivision also carries a beats table that beats() and length_ms() turn into quarter notes and
 * milliseconds. The static_asserts at the end pin every count, so a table left out of step fails
 * to compile.
 */
#pragma once

// The eleven enumerations behind the enumerated parameters. Variants are numbered from 0 in
// the order listed; that index is what the parameter holds and what the host sees. Each
// variant's C++ name is also its name in preset files.

#include "enum_traits.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvin::params {

using std::string_view_literals::operator""sv;

// ---------------------------------------------------------------------------------------------
// Note divisions of tempo-synced delays and of the synced LFO rate ("." dotted, "T" triplet).

enum class NoteDivision : int32_t {
    // Index 0, so from_index turns any out-of-range index into Whole.
    Whole,
    HalfDotted,
    Half,
    HalfTriplet,
    QuarterDotted,
    Quarter,
    QuarterTriplet,
    EighthDotted,
    Eighth,
    EighthTriplet,
    SixteenthDotted,
    Sixteenth,
    SixteenthTriplet,
    ThirtySecond,
};

// Each file_names array deduces std::array<std::string_view, N> from the sv literals, and
// enum_count's static_assert rejects a display table of a different length.
template <>
struct EnumInfo<NoteDivision> {
    static constexpr std::string_view type_name = "NoteDivision";
    static constexpr std::array file_names = {
        "Whole"sv,
        "HalfDotted"sv,
        "Half"sv,
        "HalfTriplet"sv,
        "QuarterDotted"sv,
        "Quarter"sv,
        "QuarterTriplet"sv,
        "EighthDotted"sv,
        "Eighth"sv,
        "EighthTriplet"sv,
        "SixteenthDotted"sv,
        "Sixteenth"sv,
        "SixteenthTriplet"sv,
        "ThirtySecond"sv,
    };
    // Same order as file_names and beats: index 4, QuarterDotted, shows "1/4." and lasts 1.5
    // quarter notes.
    static constexpr std::array display_names = {
        "1/1"sv,  "1/2."sv, "1/2"sv,  "1/2T"sv,  "1/4."sv, "1/4"sv,   "1/4T"sv,
        "1/8."sv, "1/8"sv,  "1/8T"sv, "1/16."sv, "1/16"sv, "1/16T"sv, "1/32"sv,
    };
    // Quarter notes per division; the thirds and sixths are the nearest doubles.
    static constexpr std::array<double, 14> beats = {
        4.0,  3.0, 2.0,       4.0 / 3.0, 1.5,  1.0,       2.0 / 3.0,
        0.75, 0.5, 1.0 / 3.0, 0.375,     0.25, 1.0 / 6.0, 0.125,
    };
};

// Length of the division in quarter notes.
constexpr double beats(NoteDivision division) {
    // The round trip through from_index maps an out-of-range value, such as
    // static_cast<NoteDivision>(20), to Whole and so returns 4.0 instead of reading past the
    // table.
    return EnumInfo<NoteDivision>::beats[static_cast<std::size_t>(
        to_index(from_index<NoteDivision>(to_index(division))))];
}

// Milliseconds at `tempo` beats per minute, in 64-bit: beats x (60000 / tempo). Callers that
// keep 32-bit fields convert after the multiplication.
constexpr double length_ms(NoteDivision division, double tempo) {
    // Quarter at 120 BPM: 1.0 x (60000 / 120) = 500 ms; EighthDotted at 90 BPM: 0.75 x 666.67 =
    // 500 ms.
    return beats(division) * (60000.0 / tempo);
}

// ---------------------------------------------------------------------------------------------
// Node filter.

enum class FilterModeParam : int32_t { LowPass, HighPass, BandPass, BandReject, Off };

// Off is the last variant, index 4, so it is not the fallback for bad indices; the first variant,
// LowPass, is.
template <>
struct EnumInfo<FilterModeParam> {
    // Used by enum_expectation to form "enum FilterModeParam" in reader errors.
    static constexpr std::string_view type_name = "FilterModeParam";
    // Preset files store these exact spellings; from_file_name compares byte for byte, so
    // "lowpass" or "Low Pass" is rejected here.
    static constexpr std::array file_names = {"LowPass"sv, "HighPass"sv, "BandPass"sv,
                                              "BandReject"sv, "Off"sv};
    static constexpr std::array display_names = {"Low Pass"sv, "High Pass"sv, "Band Pass"sv,
                                                 "Band Reject"sv, "Off"sv};
};

// ---------------------------------------------------------------------------------------------
// Node waveshaper.

enum class DriveTypeParam : int32_t { Soft, Hard, Fold, Bit };

template <>
struct EnumInfo<DriveTypeParam> {
    static constexpr std::string_view type_name = "DriveTypeParam";
    static constexpr std::array file_names = {"Soft"sv, "Hard"sv, "Fold"sv, "Bit"sv};
    // A copy of file_names, so for these four variants the host text and the preset text are the
    // same.
    static constexpr std::array display_names = file_names;
};

// ---------------------------------------------------------------------------------------------
// Network freeze.

enum class FreezeModeParam : int32_t { Off, Full, WithInput, Partial };

template <>
struct EnumInfo<FreezeModeParam> {
    static constexpr std::string_view type_name = "FreezeModeParam";
    static constexpr std::array file_names = {"Off"sv, "Full"sv, "WithInput"sv, "Partial"sv};
    // Only WithInput differs: the host sees "With Input", preset files hold "WithInput", and each
    // lookup accepts only its own spelling.
    static constexpr std::array display_names = {"Off"sv, "Full"sv, "With Input"sv, "Partial"sv};
};

// ---------------------------------------------------------------------------------------------
// Exciter source.

enum class ExciterSourceParam : int32_t { Off, Impulse, NoiseBurst, Oscillator };

template <>
struct EnumInfo<ExciterSourceParam> {
    static constexpr std::string_view type_name = "ExciterSourceParam";
    static constexpr std::array file_names = {"Off"sv, "Impulse"sv, "NoiseBurst"sv, "Oscillator"sv};
    // NoiseBurst is shown as "Noise", so from_display_name("NoiseBurst") finds nothing.
    static constexpr std::array display_names = {"Off"sv, "Impulse"sv, "Noise"sv, "Oscillator"sv};
};

// ---------------------------------------------------------------------------------------------
// Exciter trigger behaviour.

enum class TriggerModeParam : int32_t { Trigger, Gate, Retrigger };

template <>
struct EnumInfo<TriggerModeParam> {
    static constexpr std::string_view type_name = "TriggerModeParam";
    static constexpr std::array file_names = {"Trigger"sv, "Gate"sv, "Retrigger"sv};
    static constexpr std::array display_names = file_names;
};

// ---------------------------------------------------------------------------------------------
// Exciter oscillator waveform.

enum class OscWaveformParam : int32_t { Sine, Triangle, Saw, Square };

template <>
struct EnumInfo<OscWaveformParam> {
    static constexpr std::string_view type_name = "OscWaveformParam";
    static constexpr std::array file_names = {"Sine"sv, "Triangle"sv, "Saw"sv, "Square"sv};
    static constexpr std::array display_names = file_names;
};

// ---------------------------------------------------------------------------------------------
// Exciter noise colour.

enum class NoiseColorParam : int32_t { White, Pink, Brown };

template <>
struct EnumInfo<NoiseColorParam> {
    static constexpr std::string_view type_name = "NoiseColorParam";
    static constexpr std::array file_names = {"White"sv, "Pink"sv, "Brown"sv};
    static constexpr std::array display_names = file_names;
};

// ---------------------------------------------------------------------------------------------
// Exciter impulse filter. Lower-case "p", unlike the node filter's file names.

enum class ImpulseFilterParam : int32_t { Lowpass, Bandpass, Highpass };

template <>
struct EnumInfo<ImpulseFilterParam> {
    static constexpr std::string_view type_name = "ImpulseFilterParam";
    // Byte-for-byte matching means the node filter's "LowPass" is an unknown variant here, and
    // "Lowpass" is unknown to FilterModeParam.
    static constexpr std::array file_names = {"Lowpass"sv, "Bandpass"sv, "Highpass"sv};
    static constexpr std::array display_names = file_names;
};

// ---------------------------------------------------------------------------------------------
// LFO shape.

enum class LfoShapeParam : int32_t { Sine, Triangle, Sawtooth, Square, SampleAndHold };

template <>
struct EnumInfo<LfoShapeParam> {
    static constexpr std::string_view type_name = "LfoShapeParam";
    static constexpr std::array file_names = {"Sine"sv, "Triangle"sv, "Sawtooth"sv, "Square"sv,
                                              "SampleAndHold"sv};
    // SampleAndHold is shown as "S&H" but stored in presets under its full name.
    static constexpr std::array display_names = {"Sine"sv, "Triangle"sv, "Sawtooth"sv, "Square"sv,
                                                 "S&H"sv};
};

// ---------------------------------------------------------------------------------------------
// LFO modulation target.

enum class ModulationTargetParam : int32_t { DelayTimes, FilterCutoffs, Feedback, ExciterDecay };

template <>
struct EnumInfo<ModulationTargetParam> {
    static constexpr std::string_view type_name = "ModulationTargetParam";
    // Spaced forms such as "Delay Times" are display names only; preset files need the joined
    // form.
    static constexpr std::array file_names = {"DelayTimes"sv, "FilterCutoffs"sv, "Feedback"sv,
                                              "ExciterDecay"sv};
    static constexpr std::array display_names = {"Delay Times"sv, "Filter Cutoffs"sv, "Feedback"sv,
                                                 "Exciter Decay"sv};
};

// Changing a variant count means updating the matching assertion below.
static_assert(enum_count<NoteDivision>() == 14);
static_assert(enum_count<FilterModeParam>() == 5);
static_assert(enum_count<DriveTypeParam>() == 4);
static_assert(enum_count<FreezeModeParam>() == 4);
static_assert(enum_count<ExciterSourceParam>() == 4);
static_assert(enum_count<TriggerModeParam>() == 3);
static_assert(enum_count<OscWaveformParam>() == 4);
static_assert(enum_count<NoiseColorParam>() == 3);
static_assert(enum_count<ImpulseFilterParam>() == 3);
static_assert(enum_count<LfoShapeParam>() == 5);
static_assert(enum_count<ModulationTargetParam>() == 4);

} // namespace quorvin::params
