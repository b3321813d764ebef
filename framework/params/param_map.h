#pragma once

// The list through which the wrappers, the state code and the presets see a plug-in's
// parameters: string identifier, parameter and group, in the order the host shows them.

#include "param.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct ParamEntry {
    std::string id;
    Param* param = nullptr;
    std::string group; // empty for top-level parameters
};

using ParamMap = std::vector<ParamEntry>;

// The host-facing parameter number of an identifier: 32-bit FNV-1a of its bytes with the top
// bit cleared (VST3 reserves numbers from 0x80000000 up). Hosts store automation and projects
// under these numbers, so the function must never change.
constexpr uint32_t param_hash(std::string_view id) {
    uint32_t hash = 2166136261u;
    for (char c : id) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

// Linear look-up by identifier; nullptr when no parameter has it.
inline Param* find_param(const ParamMap& map, std::string_view id) {
    for (const auto& entry : map)
        if (entry.id == id) return entry.param;
    return nullptr;
}

} // namespace fw
