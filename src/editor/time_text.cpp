/*
 * Formats a time with a precision that depends on its size, then appends the closest note division
 * at the given tempo. Closeness is the ratio of the smaller length to the larger, so 450 ms
 * against a 500 ms division gives 0.9, which is shown. A division replaces the current best only
 * when strictly closer, so on ties the lower index wins, and 0 ms never gets a note.
 */
#include "editor/time_text.h"

#include "params/enums.h"

#include <cstdio>

namespace quorvin::editor {

std::string format_time_with_tempo(float ms, std::optional<float> tempo) {
    char buffer[64];
    if (ms >= 1000.0f)
        std::snprintf(buffer, sizeof buffer, "%.2f s", double(ms / 1000.0f));
    else
        std::snprintf(buffer, sizeof buffer,
                      ms >= 100.0f  ? "%.0f ms"
                      : ms >= 10.0f ? "%.1f ms"
                                    : "%.2f ms",
                      double(ms));
    std::string text = buffer;
    if (!tempo) return text;

    using params::NoteDivision;
    const double m = ms;
    double best_ratio = 0.0;
    int best = 0;
    for (int i = 0; i < params::enum_count<NoteDivision>(); ++i) {
        const double d = params::length_ms(params::from_index<NoteDivision>(i), *tempo);
        const double ratio = m > d ? d / m : m / d;
        if (ratio > best_ratio) {
            best_ratio = ratio;
            best = i;
        }
    }
    if (best_ratio > 0.85) {
        text += " (~";
        text += params::display_name(params::from_index<NoteDivision>(best));
        text += ')';
    }
    return text;
}

} // namespace quorvin::editor
