/*
 * Checks the parameter enumerations' name tables and conversions. Each enumeration maps an index
 * to a variant, and a variant to a file name used in saved state and a display name shown to the
 * host, with lookups back from each. File-name lookups need an exact byte match. Out-of-range
 * indexes and stray variant values fall back to the first entry. Note divisions also carry a
 * length in beats, which turns into milliseconds at a given tempo.
 */
#include "params/enums.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvin::params;

// Walks every index of one enumeration and checks that the index, the file name and the display
// name each lead back to the same variant.
template <class E>
void expect_file_names_round_trip() {
    for (int32_t i = 0; i < enum_count<E>(); ++i) {
        const E variant = from_index<E>(i);
        EXPECT_EQ(to_index(variant), i);
        EXPECT_EQ(from_file_name<E>(file_name(variant)), variant) << file_name(variant);
        EXPECT_EQ(from_display_name<E>(display_name(variant)), variant) << display_name(variant);
    }
}

TEST(Enums, FileAndDisplayNamesRoundTripForEveryVariant) {
    expect_file_names_round_trip<NoteDivision>();
    expect_file_names_round_trip<FilterModeParam>();
    expect_file_names_round_trip<DriveTypeParam>();
    expect_file_names_round_trip<FreezeModeParam>();
    expect_file_names_round_trip<ExciterSourceParam>();
    expect_file_names_round_trip<TriggerModeParam>();
    expect_file_names_round_trip<OscWaveformParam>();
    expect_file_names_round_trip<NoiseColorParam>();
    expect_file_names_round_trip<ImpulseFilterParam>();
    expect_file_names_round_trip<LfoShapeParam>();
    expect_file_names_round_trip<ModulationTargetParam>();
}

// File-name lookup compares bytes exactly. The two filter enumerations spell their names "LowPass"
// and "Lowpass", so neither accepts the other's spelling or any other case.
TEST(Enums, EachEnumerationReadsOnlyItsOwnFileNamesByteForByte) {
    EXPECT_EQ(from_file_name<FilterModeParam>("LowPass"), FilterModeParam::LowPass);
    EXPECT_FALSE(from_file_name<ImpulseFilterParam>("LowPass"));
    EXPECT_EQ(from_file_name<ImpulseFilterParam>("Lowpass"), ImpulseFilterParam::Lowpass);
    EXPECT_FALSE(from_file_name<FilterModeParam>("Lowpass"));
    for (const char* wrong_case : {"lowpass", "LOWPASS"}) {
        EXPECT_FALSE(from_file_name<FilterModeParam>(wrong_case));
        EXPECT_FALSE(from_file_name<ImpulseFilterParam>(wrong_case));
    }
    // Display names are not file names.
    EXPECT_FALSE(from_file_name<ExciterSourceParam>("Noise"));
    EXPECT_EQ(from_file_name<ExciterSourceParam>("NoiseBurst"), ExciterSourceParam::NoiseBurst);
    EXPECT_FALSE(from_file_name<LfoShapeParam>("S&H"));
    EXPECT_EQ(from_file_name<LfoShapeParam>("SampleAndHold"), LfoShapeParam::SampleAndHold);
    EXPECT_FALSE(from_file_name<FreezeModeParam>("With Input"));
    EXPECT_EQ(from_file_name<FreezeModeParam>("WithInput"), FreezeModeParam::WithInput);
}

// NoteDivision has indexes 0..13 and FilterModeParam 0..4, so 14, -1 and 5 all read as the first
// variant.
TEST(Enums, OutOfRangeIndexesReadAsTheFirstVariant) {
    EXPECT_EQ(display_name(from_index<NoteDivision>(14)), "1/1");
    EXPECT_EQ(display_name(from_index<NoteDivision>(-1)), "1/1");
    EXPECT_EQ(display_name(from_index<FilterModeParam>(5)), "Low Pass");
    EXPECT_EQ(display_name(from_index<FilterModeParam>(4)), "Off");
    // A stray variant value never reaches past the tables either.
    EXPECT_EQ(display_name(static_cast<LfoShapeParam>(99)), "Sine");
    // A stray division falls back to Whole, whose length is 4 beats.
    EXPECT_EQ(beats(static_cast<NoteDivision>(-3)), 4.0);
}

TEST(Enums, TablesHoldTheExpectedNames) {
    EXPECT_EQ(display_name(NoteDivision::QuarterTriplet), "1/4T");
    EXPECT_EQ(file_name(NoteDivision::SixteenthTriplet), "SixteenthTriplet");
    EXPECT_EQ(display_name(ModulationTargetParam::ExciterDecay), "Exciter Decay");
    EXPECT_EQ(display_name(LfoShapeParam::SampleAndHold), "S&H");
    EXPECT_EQ(display_name(FreezeModeParam::WithInput), "With Input");
    EXPECT_EQ(display_name(ExciterSourceParam::NoiseBurst), "Noise");
    EXPECT_EQ(display_name(DriveTypeParam::Bit), "Bit");
    EXPECT_EQ(display_name(ImpulseFilterParam::Highpass), "Highpass");
    EXPECT_EQ(display_name(FilterModeParam::BandReject), "Band Reject");
}

// The length in milliseconds is beats × 60000 / tempo. A quarter at 120 is 500 ms, a dotted half
// is 3 × 500 = 1500, and a thirty-second at 300 is 0.125 × 200 = 25.
TEST(NoteDivision, LengthsFollowBeatsAndTempo) {
    struct Case {
        NoteDivision division;
        double tempo;
        double ms;
    };
    for (const Case c : {Case{NoteDivision::Whole, 120, 2000},
                         {NoteDivision::HalfDotted, 120, 1500},
                         {NoteDivision::Quarter, 120, 500},
                         {NoteDivision::ThirtySecond, 120, 62.5},
                         {NoteDivision::ThirtySecond, 300, 25}}) {
        EXPECT_DOUBLE_EQ(length_ms(c.division, c.tempo), c.ms) << display_name(c.division);
    }
    // A triplet lasts two thirds of its plain note: an eighth triplet at 120 is 1/3 beat × 500 =
    // 166.67 ms.
    EXPECT_NEAR(length_ms(NoteDivision::EighthTriplet, 120), 166.6666666, 1e-6);
    EXPECT_NEAR(length_ms(NoteDivision::Quarter, 90), 666.6666666, 1e-6);
    EXPECT_NEAR(length_ms(NoteDivision::SixteenthTriplet, 90), 111.1111111, 1e-6);
    // These are the double quotients 4/3 and 1/6, compared exactly with no tolerance.
    EXPECT_EQ(beats(NoteDivision::HalfTriplet), 1.3333333333333333);
    EXPECT_EQ(beats(NoteDivision::SixteenthTriplet), 0.16666666666666666);
}

TEST(Enums, UnknownVariantMessageListsEveryFileNameInOrder) {
    // The message quotes the rejected text, then lists every file name in index order, each in
    // backticks and separated by commas.
    EXPECT_EQ(unknown_variant_message<NoteDivision>("Quaver"),
              "unknown variant `Quaver`, expected one of `Whole`, `HalfDotted`, `Half`, "
              "`HalfTriplet`, `QuarterDotted`, `Quarter`, `QuarterTriplet`, `EighthDotted`, "
              "`Eighth`, `EighthTriplet`, `SixteenthDotted`, `Sixteenth`, `SixteenthTriplet`, "
              "`ThirtySecond`");
    // The expectation names the enumeration's type.
    EXPECT_EQ(enum_expectation<ModulationTargetParam>(), "enum ModulationTargetParam");
}

} // namespace
