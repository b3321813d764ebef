#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace fw {

// The constant identity a plug-in declares to the host wrappers. Texts must be zero-terminated
// literals (the wrappers hand their pointers to C interfaces).
struct PluginDescriptor {
    std::string_view name;
    std::string_view vendor;
    std::string_view version;
    std::string_view url;
    std::string_view email;

    std::string_view clap_id;
    std::string_view clap_description;
    std::span<const char* const> clap_features; // in the order hosts should see them

    std::array<uint8_t, 16> vst3_class_id{};
    std::span<const char* const> vst3_subcategories;
};

} // namespace fw
