#pragma once

// Bridges the plug-in's enumerations and the framework's enumerated parameters.

#include "enum_traits.h"

#include <params/param.h>

#include <string>

namespace quorvin::params {

// An enumerated parameter over E's display names with `default_variant` as its default.
template <ParamEnum E>
fw::EnumParam make_enum_param(std::string name, E default_variant) {
    return fw::EnumParam(std::move(name), to_index(default_variant), display_names<E>());
}

// The parameter's variant; an index outside the enumeration (possible after a host state load)
// reads as the first variant.
template <ParamEnum E>
E variant(const fw::EnumParam& param) {
    return from_index<E>(param.index());
}

} // namespace quorvin::params
