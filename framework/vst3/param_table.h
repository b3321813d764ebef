// How a plug-in's parameter map looks to VST3 hosts: stable numbers, parameter infos, and units
// made from the parameter groups. Built once per instance on the main thread; look-ups by number
// are allocation-free so the audio thread can use them.
#pragma once

#include "abi.h"

#include "params/param_map.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fw::vst3 {

class ParamTable {
public:
    struct Entry {
        ParamID id;
        Param* param;
        UnitID unit;
    };

    explicit ParamTable(const ParamMap& map);

    int32_t count() const { return static_cast<int32_t>(entries_.size()); }
    const Entry* at(int32_t index) const;
    const Entry* find(ParamID id) const;
    const Entry* find(const Param* param) const;
    // The position of an entry of this table.
    int32_t index_of(const Entry& entry) const {
        return static_cast<int32_t>(&entry - entries_.data());
    }

    tresult fill_info(int32_t index, ParameterInfo& info) const;

    // Unit 0 is the root; every distinct group becomes one unit below it, in map order.
    int32_t unit_count() const { return static_cast<int32_t>(unit_names_.size()); }
    tresult fill_unit_info(int32_t index, UnitInfo& info) const;

private:
    std::vector<Entry> entries_;
    std::vector<std::pair<ParamID, int32_t>> by_id_; // sorted by number
    std::vector<std::string> unit_names_;
};

// The flags a host sees: a hidden parameter is neither shown nor automated and the host treats
// it as read-only (never automatable and read-only at once, which hosts reject).
int32_t parameter_flags(const Param& param);

} // namespace fw::vst3
