#include "state.h"

#include "number_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace fw {

namespace {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void append_value(std::string& out, const Param& param) {
    switch (param.kind()) {
    case ParamKind::Float: {
        const auto value = static_cast<float>(param.unmodulated_plain());
        out += "{\"f32\":";
        out += std::isfinite(value) ? format_shortest(value) : "null";
        out += '}';
        return;
    }
    case ParamKind::Int:
    case ParamKind::Enum: {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                          static_cast<int32_t>(param.unmodulated_plain()));
        out += "{\"i32\":";
        out.append(buffer, result.ptr);
        out += '}';
        return;
    }
    case ParamKind::Bool:
        out += param.unmodulated_plain() != 0.0 ? "{\"bool\":true}" : "{\"bool\":false}";
        return;
    }
}

using Json = nlohmann::json;

// The state needs four levels: root, "params", one parameter's object, its value. Anything
// nested deeper is dropped while parsing, so hostile nesting cannot build a deep tree. The
// parser itself keeps its nesting on the heap, not on the call stack.
constexpr int deepest_kept_level = 3;

std::optional<Json> parse_state_document(std::string_view text) {
    Json document = Json::parse(
        text.begin(), text.end(),
        [](int depth, Json::parse_event_t, Json&) { return depth <= deepest_kept_level; },
        /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;

    const auto params = document.find("params");
    if (params == document.end() || !params->is_object()) return std::nullopt;
    const auto version = document.find("version");
    if (version != document.end() && !version->is_string()) return std::nullopt;
    const auto fields = document.find("fields");
    if (fields != document.end() && !fields->is_object()) return std::nullopt;
    return document;
}

// Applies one "params" member to its parameter; false when the value is skipped.
bool apply_value(Param& param, const Json& value) {
    if (!value.is_object() || value.size() != 1) return false;
    const auto member = value.begin();
    const std::string& type = member.key();
    const Json& payload = member.value();

    switch (param.kind()) {
    case ParamKind::Float: {
        if (type != "f32" || !payload.is_number()) return false; // null: a non-finite save
        const double number = payload.get<double>();
        if (!std::isfinite(number)) return false;
        param.set_plain(number); // clamps into the range
        return true;
    }
    case ParamKind::Int:
    case ParamKind::Enum: {
        // An enumeration saved by variant name ("string") would need stable variant names,
        // which these parameters do not have: such a member changes nothing.
        if (type != "i32" || !payload.is_number_integer()) return false;
        if (payload.is_number_unsigned()) {
            const auto number = payload.get<uint64_t>();
            if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            param.set_plain(static_cast<double>(number));
            return true;
        }
        const auto number = payload.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            return false;
        param.set_plain(static_cast<double>(number)); // as given; readers keep it in range
        return true;
    }
    case ParamKind::Bool:
        if (type != "bool" || !payload.is_boolean()) return false;
        param.set_plain(payload.get<bool>() ? 1.0 : 0.0);
        return true;
    }
    return false;
}

} // namespace

std::string save_state(const ParamMap& map, std::string_view version) {
    std::vector<const ParamEntry*> sorted;
    sorted.reserve(map.size());
    for (const auto& entry : map)
        if (entry.param != nullptr) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ParamEntry* a, const ParamEntry* b) { return a->id < b->id; });

    std::string out = "{\"version\":";
    append_json_string(out, version);
    out += ",\"params\":{";
    bool first = true;
    for (const ParamEntry* entry : sorted) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, entry->id);
        out += ':';
        append_value(out, *entry->param);
    }
    out += "},\"fields\":{}}";
    return out;
}

bool load_state(const ParamMap& map, std::string_view json,
                [[maybe_unused]] std::optional<float> sample_rate) {
    const std::optional<Json> document = parse_state_document(json);
    if (!document) return false;

    std::unordered_map<std::string_view, Param*> by_id;
    by_id.reserve(map.size());
    for (const auto& entry : map)
        if (entry.param != nullptr) by_id.emplace(entry.id, entry.param);

    for (const auto& [id, value] : document->at("params").items()) {
        const auto found = by_id.find(id);
        if (found == by_id.end()) continue;
        // A loaded float must not glide from a stale value, nor stay parked at one when no
        // sample rate is known yet, so its smoother is snapped either way.
        if (apply_value(*found->second, value)) found->second->reset_smoother();
    }
    // The "fields" member carries no persisted fields for any map this loader serves.
    return true;
}

} // namespace fw
