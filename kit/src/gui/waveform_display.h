#pragma once

#include "framework/gui/context.h"
#include "framework/gui/interaction.h"
#include "gui/theme.h"

#include <optional>
#include <span>

namespace pellmor::gui {

// One waveform view, described anew every frame: the samples (nominally -1
// to 1) over the inner width, and optionally a second series drawn as bars
// from the top and bottom edges. However long the samples are, it draws at
// most one line per point of width, and nothing outside its rectangle.
struct WaveformDisplay {
    std::span<const float> samples;
    const Theme& theme;
    std::optional<std::span<const float>> overlay;
    float width = 0.0f;
    float height = 0.0f;

    fw::gui::Interaction show(fw::gui::Context& ctx) const;
};

// A view without overlay.
fw::gui::Interaction waveform_display(fw::gui::Context& ctx, std::span<const float> samples,
                                      float width, float height, const Theme& theme);

} // namespace pellmor::gui
