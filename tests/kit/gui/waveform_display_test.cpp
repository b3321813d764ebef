/*
 * Tests the kit's waveform view at the level of painted vertices. for_each_column is checked alone
 * for how it splits values into one min/max range per point of width. WaveFixture then paints a
 * WaveformDisplay at (20, 20) in the shared widget harness and reads back the vertices and bounds
 * of each theme colour. distinct_theme gives every palette slot its own colour, so the trace
 * (accent), centre line (control_bg), background (surface) and overlay bars can be told apart. A
 * 200 x 80 view has an inner area of 192 x 72, from (24, 24) to (216, 96), with its centre at y =
 * 60.
 */
#include "gui/waveform_columns.h"
#include "gui/waveform_display.h"

#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pellmor::gui {
namespace {

using testing::color;
using testing::distinct_theme;
using testing::vertices_of;
using testing::WidgetFixture;

// The phase steps by 0.05 rad per sample, so 100 samples (4.95 rad) already pass both the
// +amplitude peak near sample 31 and the −amplitude peak near sample 94.
std::vector<float> sine(std::size_t n, float amplitude = 1.0f) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amplitude * std::sin(0.05f * float(i));
    return s;
}

TEST(KitWaveformColumns, OneColumnPerPointOfTheInnerWidth) {
    const auto many = sine(10000);
    int columns = 0;
    std::size_t last = 0;
    // 10,000 values over a width of 192 give each column about 52 values; every column reports its
    // index and the lowest and highest of them.
    for_each_column(many, 192.0f, [&](std::size_t x, float lo, float hi) {
        ++columns;
        last = x;
        EXPECT_LE(lo, hi);
    });
    EXPECT_EQ(columns, 192);
    EXPECT_EQ(last, 191u);

    // Fewer values than columns leave the columns whose range is empty out.
    columns = 0;
    for_each_column(sine(100), 192.0f, [&](std::size_t, float, float) { ++columns; });
    EXPECT_EQ(columns, 100);

    // NaN is passed over; a column of NaN alone draws nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Over three columns the six values pair up as {NaN, 0.5}, {NaN, NaN} and {−0.25, NaN}. The
    // first and last columns keep their single number as both lo and hi, and the middle one is
    // skipped.
    const std::vector<float> holes = {nan, 0.5f, nan, nan, -0.25f, nan};
    std::vector<std::pair<float, float>> ranges;
    for_each_column(holes, 3.0f, [&](std::size_t, float lo, float hi) {
        ranges.push_back({lo, hi});
    });
    EXPECT_EQ(ranges, (std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {-0.25f, -0.25f}}));

    columns = 0;
    for_each_column(many, 0.5f, [&](std::size_t, float, float) { ++columns; });
    EXPECT_EQ(columns, 0) << "narrower than a point: no columns";
}

// Members are built in declaration order, so theme, samples, overlay and the size exist before f,
// whose constructor already runs a first frame through the lambda. The lambda reads the members
// through this on every frame, so a test changes them and calls frame() to repaint.
struct WaveFixture {
    Theme theme = distinct_theme();
    std::vector<float> samples;
    std::optional<std::vector<float>> overlay;
    float width = 200.0f, height = 80.0f;
    WidgetFixture f{[this](fw::gui::Context& ctx, fw::ParamSetter&) {
        // A fresh view is built each frame from the current members; the overlay is attached only
        // when one has been set.
        WaveformDisplay view{samples, theme, std::nullopt, width, height};
        if (overlay) view.overlay = std::span<const float>(*overlay);
        view.show(ctx);
    }};

    // Runs one more frame so that members changed since the last one are painted before the draw
    // data is inspected.
    const ImDrawData& frame() { return f.h().run_frame(); }
    // The painter gives every line, thin or thick, four vertices in its own colour.
    std::size_t trace_lines() {
        return vertices_of(f.h().draw_data(), color(theme.accent)).size() / 4;
    }
    // When nothing was painted in c there is nothing outside, so the check passes; otherwise the
    // colour's bounding box must lie in the width x height rectangle at (20, 20), widened by pad
    // on every side.
    bool inside(fw::gui::Color32 c, float pad = 0.0f) {
        const auto b = f.h().bounds_of(c);
        if (!b) return true;
        return b->min.x >= 20.0f - pad && b->max.x <= 20.0f + width + pad &&
               b->min.y >= 20.0f - pad && b->max.y <= 20.0f + height + pad;
    }
};

TEST(KitWaveformDisplay, ColumnsForLongSamplesAPolylineForShortOnes) {
    WaveFixture w;
    w.samples = sine(10000);
    w.frame();
    // 10,000 samples are more than the 192 inner points, so each column draws one line.
    EXPECT_EQ(w.trace_lines(), 192u) << "one column per point of the inner width, 192";

    w.samples = sine(100);
    w.frame();
    // 100 samples are fewer than the columns, so they are joined as a polyline of 99 segments.
    // Point i sits at x = 24 + i / 100 × 192, so the last (i = 99) lands near 214.1, short of 216.
    EXPECT_EQ(w.trace_lines(), 99u) << "a polyline through 100 points";
    const auto trace = w.f.h().bounds_of(color(w.theme.accent));
    ASSERT_TRUE(trace);
    EXPECT_NEAR(trace->min.x, 24.0f, 1.0f);
    EXPECT_NEAR(trace->max.x, 24.0f + 99.0f / 100.0f * 192.0f, 1.5f)
        << "the last point lies short of the right edge";
    // The sine reaches 1, and one unit is 0.45 of the inner height, so the top of the trace is at
    // 60 − 0.45 × 72 = 27.6.
    EXPECT_NEAR(trace->min.y, 20.0f + 40.0f - 0.45f * 72.0f, 1.5f);

    // The centre line spans the whole inner width, from 24 to 216.
    const auto centre = w.f.h().bounds_of(color(w.theme.control_bg));
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->min.x, 24.0f, 1.0f);
    EXPECT_NEAR(centre->max.x, 216.0f, 1.0f);
}

TEST(KitWaveformDisplay, WithoutSamplesOnlyTheFrameAndACentreLine) {
    WaveFixture w;
    w.frame();
    // With an empty sample vector neither the trace colour nor the centre-line colour is painted,
    // while the background still fills the full 200 x 80 view up to (220, 100).
    EXPECT_FALSE(w.f.h().bounds_of(color(w.theme.accent)));
    EXPECT_FALSE(w.f.h().bounds_of(color(w.theme.control_bg)));
    const auto fill = w.f.h().bounds_of(color(w.theme.surface));
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->max.x, 220.0f, 0.6f);
    EXPECT_NEAR(fill->max.y, 100.0f, 0.6f);
}

// Samples beyond ±1 and views narrower than their insets used to reach past
// the rectangle; nothing is drawn outside it now.
TEST(KitWaveformDisplay, DrawsNothingOutsideItsRectangle) {
    struct Case {
        float width, height, amplitude;
        std::size_t count;
    };
    // The cases are peaks of 6 and 30 times full scale, and a width of 6 whose 4-point insets
    // leave an inner width of −2. They also include a height of 5, with an inner height of −3, and
    // a 3 x 3 view.
    for (const Case c : {Case{200, 80, 6.0f, 10000}, Case{200, 80, -30.0f, 50},
                         Case{6, 80, 1.0f, 1000}, Case{200, 5, 1.0f, 1000}, Case{3, 3, 1.0f, 10}}) {
        WaveFixture w;
        w.width = c.width;
        w.height = c.height;
        w.samples = sine(c.count, c.amplitude);
        // An infinite sample, plus an overlay peak of 40 in every column, must also stay inside
        // the rectangle.
        w.samples[3] = std::numeric_limits<float>::infinity();
        w.overlay = std::vector<float>(c.count, 40.0f);
        w.frame();
        // The trace and the centre line are checked here and the overlay bars below; a colour that
        // was not painted at all passes.
        for (Rgba slot : {w.theme.accent, w.theme.control_bg})
            EXPECT_TRUE(w.inside(color(slot)))
                << c.width << " x " << c.height << " at " << c.amplitude;
        EXPECT_TRUE(w.inside(fw::gui::Color32::hex(0xF87171, 100)));
    }
}

TEST(KitWaveformDisplay, OverlayBarsOnlyAboveTheThreshold) {
    WaveFixture w;
    w.samples = sine(1000);
    // One overlay value per inner column, 192 in all, each too small to draw a bar.
    w.overlay = std::vector<float>(192, 0.01f);
    w.frame();
    const fw::gui::Color32 bars = fw::gui::Color32::hex(0xF87171, 100);
    EXPECT_FALSE(w.f.h().bounds_of(bars)) << "a peak of 0.01 draws nothing";

    (*w.overlay)[96] = 0.5f;
    w.frame();
    // Column 96 starts at x = 24 + 96 = 120, so its bar is stroked through x = 120.5.
    const auto b = w.f.h().bounds_of(bars);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->min.y, 24.0f, 0.6f) << "from the inner top edge";
    EXPECT_NEAR(b->max.y, 96.0f, 0.6f) << "and from the inner bottom edge";
    // One column, stroked through the centre of its pixel.
    EXPECT_NEAR((b->min.x + b->max.x) * 0.5f, 24.0f + 96.0f + 0.5f, 0.01f);
}

// Each bar is peak × 0.45 of the inner height long, one from each inner edge;
// a peak so high that a bar would leave the view reaches the far inner edge.
TEST(KitWaveformDisplay, OverlayBarLengthsFollowThePeak) {
    struct Case {
        float peak, length;
    };
    // With an inner height of 72, a peak of 0.5 gives 16.2, 1.5 gives 48.6 and 2.0 gives 64.8, so
    // from 1.5 on the two bars cross the centre at 60. A peak of 40 would give 1296 and is held to
    // 72.
    for (const Case c : {Case{0.5f, 0.5f * 72.0f * 0.45f}, Case{1.5f, 1.5f * 72.0f * 0.45f},
                         Case{2.0f, 2.0f * 72.0f * 0.45f}, Case{40.0f, 72.0f}}) {
        WaveFixture w;
        w.samples = sine(1000);
        w.overlay = std::vector<float>(192, 0.0f);
        (*w.overlay)[96] = c.peak;
        w.frame();
        // Two lines of four vertices each, the top bar first; the painter
        // strokes through pixel centres, half a point down.
        const auto vertices =
            vertices_of(w.f.h().draw_data(), fw::gui::Color32::hex(0xF87171, 100));
        ASSERT_EQ(vertices.size(), 8u) << c.peak;
        float top_bar_end = -1e9f, bottom_bar_end = 1e9f;
        // The top bar's far end is its largest y and the bottom bar's far end its smallest y; the
        // half-point stroke offset is why the edges read 24.5 and 96.5.
        for (std::size_t i = 0; i < 4; ++i) {
            top_bar_end = std::max(top_bar_end, vertices[i].y);
            bottom_bar_end = std::min(bottom_bar_end, vertices[i + 4].y);
        }
        EXPECT_NEAR(top_bar_end, 24.5f + c.length, 0.01f)
            << "bar down from the top, peak " << c.peak;
        EXPECT_NEAR(bottom_bar_end, 96.5f - c.length, 0.01f)
            << "bar up from the bottom, peak " << c.peak;
    }
}

} // namespace
} // namespace pellmor::gui
