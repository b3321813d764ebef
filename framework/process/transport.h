#pragma once

#include <optional>

namespace fw {

// What the host's transport tells the plug-in: only the tempo matters here.
struct Transport {
    std::optional<double> tempo; // beats per minute
};

} // namespace fw
