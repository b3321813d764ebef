/*
 * Builds the VST3 view of a parameter map. Each parameter gets a number from param_hash, a unit
 * from its group, and a position. A number index sorted once serves find. fill_info and
 * fill_unit_info copy that data into host structures.
 */
#include "param_table.h"

#include "text.h"

#include <algorithm>

namespace fw::vst3 {

namespace {

std::string_view trim(std::string_view text) {
    // Only spaces and tabs are trimmed; an all-blank text becomes empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

ParamTable::ParamTable(const ParamMap& map) {
    // The root takes slot 0, so a unit's id equals its index in unit_names_.
    unit_names_.emplace_back("Root");
    entries_.reserve(map.size());
    for (const ParamEntry& entry : map) {
        UnitID unit = kRootUnitId;
        if (!entry.group.empty()) {
            // The search starts past the root, so a group named Root gets its own unit. The id is
            // taken before push_back, so a new group gets the old size: groups "", Osc, Filter,
            // Osc give units 0, 1, 2, 1.
            auto found = std::find(unit_names_.begin() + 1, unit_names_.end(), entry.group);
            unit = static_cast<UnitID>(found - unit_names_.begin());
            if (found == unit_names_.end()) unit_names_.push_back(entry.group);
        }
        entries_.push_back({param_hash(entry.id), entry.param, unit});
    }
    by_id_.reserve(entries_.size());
    for (int32_t i = 0; i < count(); ++i)
        by_id_.emplace_back(entries_[i].id, i);
    std::sort(by_id_.begin(), by_id_.end());
}

const ParamTable::Entry* ParamTable::at(int32_t index) const {
    return index >= 0 && index < count() ? &entries_[index] : nullptr;
}

const ParamTable::Entry* ParamTable::find(ParamID id) const {
    // Pairs sort by number, then by index, so searching with index 0 finds the earliest entry when
    // two ids hash alike.
    auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair<ParamID, int32_t>{id, 0});
    return it != by_id_.end() && it->first == id ? &entries_[it->second] : nullptr;
}

const ParamTable::Entry* ParamTable::find(const Param* param) const {
    // Linear scan; the first entry holding the pointer wins.
    for (const Entry& entry : entries_)
        if (entry.param == param) return &entry;
    return nullptr;
}

int32_t parameter_flags(const Param& param) {
    if (param.is_hidden()) return kIsHidden | kIsReadOnly;
    int32_t flags = kCanAutomate;
    if (param.kind() == ParamKind::Enum) flags |= kIsList;
    return flags;
}

tresult ParamTable::fill_info(int32_t index, ParameterInfo& info) const {
    const Entry* entry = at(index);
    if (entry == nullptr) return kInvalidArgument;
    const Param& param = *entry->param;
    info.id = entry->id;
    copy_text(info.title, param.name());
    copy_text(info.short_title, param.name());
    // Units arrive with the separating space of their value texts (" %"); hosts add their own.
    copy_text(info.units, trim(param.unit()));
    info.step_count = param.step_count();
    info.default_normalized_value = param.default_normalized();
    info.unit_id = entry->unit;
    info.flags = parameter_flags(param);
    return kResultOk;
}

tresult ParamTable::fill_unit_info(int32_t index, UnitInfo& info) const {
    if (index < 0 || index >= unit_count()) return kInvalidArgument;
    info.id = index;
    // Every unit but the root hangs directly under the root.
    info.parent_unit_id = index == kRootUnitId ? kNoParentUnitId : kRootUnitId;
    copy_text(info.name, unit_names_[index]);
    info.program_list_id = kNoProgramListId;
    return kResultOk;
}

} // namespace fw::vst3
