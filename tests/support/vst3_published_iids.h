#pragma once

// Every VST3 interface identifier the framework declares, beside the four words the standard's
// interface definitions publish for it, and the two byte layouts hosts store identifiers in.
// The words and the layouts are written here from the published text, never from our own
// declarations, so a wrong word or a wrong byte order in a declaration shows as a mismatch.
// Shared by the unit tests and the Windows check program run under wine.

#include "vst3/abi.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quorvin::test_support {

using UidWords = std::array<uint32_t, 4>;
using UidBytes = std::array<unsigned char, 16>;

struct PublishedIid {
    const char* name;
    const fw::vst3::Uid& declared;
    UidWords words;
};

// clang-format off
inline const PublishedIid published_iids[] = {
    {"FUnknown",                    fw::vst3::iid::FUnknown,                    {0x00000000, 0x00000000, 0xC0000000, 0x00000046}},
    {"IPluginBase",                 fw::vst3::iid::IPluginBase,                 {0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625}},
    {"IPluginFactory",              fw::vst3::iid::IPluginFactory,              {0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F}},
    {"IPluginFactory2",             fw::vst3::iid::IPluginFactory2,             {0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB}},
    {"IPluginFactory3",             fw::vst3::iid::IPluginFactory3,             {0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931}},
    {"IComponent",                  fw::vst3::iid::IComponent,                  {0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802}},
    {"IAudioProcessor",             fw::vst3::iid::IAudioProcessor,             {0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D}},
    {"IEditController",             fw::vst3::iid::IEditController,             {0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E}},
    {"IMidiMapping",                fw::vst3::iid::IMidiMapping,                {0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5}},
    {"INoteExpressionController",   fw::vst3::iid::INoteExpressionController,   {0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3}},
    {"IProcessContextRequirements", fw::vst3::iid::IProcessContextRequirements, {0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0}},
    {"IUnitInfo",                   fw::vst3::iid::IUnitInfo,                   {0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1}},
    {"IConnectionPoint",            fw::vst3::iid::IConnectionPoint,            {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}},
    {"IComponentHandler",           fw::vst3::iid::IComponentHandler,           {0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6}},
    {"IHostApplication",            fw::vst3::iid::IHostApplication,            {0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}},
    {"IBStream",                    fw::vst3::iid::IBStream,                    {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B}},
    {"IParameterChanges",           fw::vst3::iid::IParameterChanges,           {0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D}},
    {"IParamValueQueue",            fw::vst3::iid::IParamValueQueue,            {0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA}},
    {"IEventList",                  fw::vst3::iid::IEventList,                  {0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44}},
    {"IPlugView",                   fw::vst3::iid::IPlugView,                   {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}},
    {"IPlugFrame",                  fw::vst3::iid::IPlugFrame,                  {0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3}},
    {"IRunLoop",                    fw::vst3::iid::IRunLoop,                    {0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389}},
    {"IEventHandler",               fw::vst3::iid::IEventHandler,               {0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983}},
    {"ITimerHandler",               fw::vst3::iid::ITimerHandler,               {0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9}},
};
// clang-format on

// Everywhere but Windows: the four words one after another, each most significant byte first.
constexpr UidBytes plain_layout(const UidWords& w) {
    UidBytes b{};
    for (int word = 0; word < 4; ++word)
        for (int i = 0; i < 4; ++i)
            b[4 * word + i] = static_cast<unsigned char>(w[word] >> (24 - 8 * i));
    return b;
}

// Windows (COM's GUID): word 1 least significant byte first; word 2 as its upper 16-bit half
// then its lower half, each least significant byte first (0xAABBCCDD gives BB AA DD CC); words
// 3 and 4 as on other systems.
constexpr UidBytes com_layout(const UidWords& w) {
    UidBytes b = plain_layout(w);
    const auto byte = [](uint32_t word, int shift) {
        return static_cast<unsigned char>(word >> shift);
    };
    b[0] = byte(w[0], 0);
    b[1] = byte(w[0], 8);
    b[2] = byte(w[0], 16);
    b[3] = byte(w[0], 24);
    b[4] = byte(w[1], 16);
    b[5] = byte(w[1], 24);
    b[6] = byte(w[1], 0);
    b[7] = byte(w[1], 8);
    return b;
}

// The layout hosts of the platform this was built for expect.
constexpr UidBytes native_layout(const UidWords& w) {
    return fw::vst3::com_compatible ? com_layout(w) : plain_layout(w);
}

inline UidBytes bytes_of(const fw::vst3::Uid& uid) {
    UidBytes b{};
    std::memcpy(b.data(), uid.bytes, b.size());
    return b;
}

} // namespace quorvin::test_support
