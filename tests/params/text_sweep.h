#pragma once

// Normalised values to sweep a parameter's texts over: an even grid, and the neighbourhood of
// every plain value where a value format changes its decimals or its unit, or where rounding
// tips a small value over to a sign.

#include <params/param.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvin::params_test {

inline std::vector<double> text_sweep_points(const fw::Param& param, int grid_steps) {
    std::vector<double> points;
    for (int i = 0; i <= grid_steps; ++i)
        points.push_back(static_cast<double>(i) / grid_steps);
    if (param.kind() != fw::ParamKind::Float) return points;
    const auto& range = static_cast<const fw::FloatParam&>(param).range();
    for (const float edge : {0.0f, 0.5f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f}) {
        for (const float sign : {1.0f, -1.0f}) {
            for (const float offset : {0.0f, 1e-7f, 1e-6f, 1e-5f, 1e-4f, 1e-3f, 4e-3f, 4e-2f}) {
                const float plain = sign * (edge - offset * std::max(edge, 1.0f));
                if (plain < range.min || plain > range.max) continue;
                const float n = range.normalize(plain);
                for (const float near : {n, std::nextafter(n, 0.0f), std::nextafter(n, 1.0f)})
                    points.push_back(near);
            }
        }
    }
    return points;
}

} // namespace quorvin::params_test
