/*
 * Checks that format_float writes each float as the shortest text that reads back to the same
 * float, always with a point or an exponent: 3.0f gives "3.0", and 268435455.0f, which is stored
 * as 268435456, prints as 268435460.0 because that shorter digit string reads back to the same
 * float.
 */
#include <json/float_text.h>

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

TEST(FormatFloat, ShortestRoundTripWithDecimalPoint) {
    const std::pair<float, std::string_view> cases[] = {
        {0.5f, "0.5"},
        {3.0f, "3.0"},
        {1000.0f, "1000.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-2.0f, "-2.0"},
        {0.1f, "0.1"},
        {6666.6665f, "6666.6665"},
        {268435455.0f, "268435460.0"},
        {1e-7f, "1e-7"},
        {0.00001f, "0.00001"},
        {1.5e20f, "1.5e20"},
        {3.4028235e38f, "3.4028235e38"},
    };
    // Comparing with text that keeps the sign shows -0.0f prints as "-0.0", not "0.0".
    for (const auto& [value, text] : cases)
        EXPECT_EQ(fw::json::format_float(value), text);
}

} // namespace
