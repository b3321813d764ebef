/*
 * Opens a plug-in module, keeps the id of its single listing so tests can create instances, and
 * scans rendered output for non-finite or denormal samples. load reports failures with EXPECT
 * rather than ASSERT, so callers must check module before using it.
 */
#pragma once

#include "plugin_instance.h"
#include "render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace host_test {

using namespace quorvin::host;

struct Loaded {
    std::unique_ptr<PluginModule> module;
    std::string id;

    // Requires a non-null module, so callers assert on module first.
    std::unique_ptr<PluginInstance> create() const { return module->create(id); }
};

inline Loaded load(const std::string& path) {
    Loaded loaded;
    std::string error;
    loaded.module = open_module(path, error);
    EXPECT_NE(loaded.module, nullptr) << path << ": " << error;
    if (loaded.module) {
        const auto listings = loaded.module->list();
        EXPECT_EQ(listings.size(), 1u);
        if (!listings.empty()) loaded.id = listings.front().id;
    }
    return loaded;
}

// The first sample that is not finite or is denormal, or -1.
inline long first_bad_sample(const RenderResult& result) {
    for (size_t i = 0; i < result.left.size(); ++i) {
        // Right is read at left's index, so both channels must be at least as long as left.
        for (float x : {result.left[i], result.right[i]}) {
            if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL)
                return static_cast<long>(i);
        }
    }
    return -1;
}

} // namespace host_test
