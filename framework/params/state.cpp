#include "state.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace fw {

namespace {

// {"f32":0.5}, {"i32":4} or {"bool":false}; a non-finite float is written as null.
void write_value(json::Writer& writer, const Param& param) {
    writer.begin_object();
    switch (param.kind()) {
    case ParamKind::Float:
        writer.key("f32");
        writer.number(static_cast<float>(param.unmodulated_plain()));
        break;
    case ParamKind::Int:
    case ParamKind::Enum:
        writer.key("i32");
        writer.integer(static_cast<int32_t>(param.unmodulated_plain()));
        break;
    case ParamKind::Bool:
        writer.key("bool");
        writer.boolean(param.unmodulated_plain() != 0.0);
        break;
    }
    writer.end_object();
}

// One member of "params" as read, before anything is applied.
struct PendingValue {
    enum class Type { Unusable, Number, Integer, Bool, Null, Other };
    std::string id;
    std::string type_key; // "f32", "i32", "bool", ...
    Type type = Type::Unusable;
    std::string number; // the number's text
    bool flag = false;
};

// The payload of a parameter's single-member object.
bool read_payload(json::Reader& reader, PendingValue& value) {
    using Type = PendingValue::Type;
    switch (reader.peek_type()) {
    case json::Type::Number: {
        std::string_view token;
        bool is_integer = false;
        if (!reader.read_number(token, is_integer)) return false;
        value.number = token;
        value.type = is_integer ? Type::Integer : Type::Number;
        return true;
    }
    case json::Type::Bool:
        value.type = Type::Bool;
        return reader.read_bool(value.flag);
    case json::Type::Null:
        value.type = Type::Null;
        return reader.read_null();
    default:
        value.type = Type::Other;
        return reader.skip_value();
    }
}

// {"f32": 0.5} and the like. Anything but exactly one member leaves the value unusable.
bool read_param_value(json::Reader& reader, PendingValue& value) {
    if (reader.peek_type() != json::Type::Object) {
        value.type = PendingValue::Type::Unusable;
        return reader.skip_value();
    }
    if (!reader.begin_object()) return false;
    int members = 0;
    std::string key;
    while (reader.next_key(key)) {
        if (++members == 1) {
            value.type_key = key;
            if (!read_payload(reader, value)) return false;
        } else if (!reader.skip_value()) {
            return false;
        }
    }
    if (reader.failed()) return false;
    if (members != 1) value.type = PendingValue::Type::Unusable;
    return true;
}

bool read_params(json::Reader& reader, std::vector<PendingValue>& values) {
    values.clear(); // a repeated "params" member replaces the earlier one
    if (!reader.begin_object()) return false;
    std::string id;
    while (reader.next_key(id)) {
        PendingValue value;
        value.id = id;
        if (!read_param_value(reader, value)) return false;
        values.push_back(std::move(value));
    }
    return !reader.failed();
}

bool read_state_member(json::Reader& reader, std::string_view key,
                       std::vector<PendingValue>& values, bool& has_params) {
    if (key == "params") {
        has_params = true;
        return read_params(reader, values);
    }
    if (key == "version") {
        std::string version;
        return reader.read_string(version);
    }
    if (key == "fields") return reader.peek_type() == json::Type::Object && reader.skip_value();
    return reader.skip_value();
}

// The whole text must be one state object: {"version": string, "params": {...},
// "fields": {...}}; "params" is required, other members are skipped. Nesting has no depth
// limit: nothing recurses, and a host's state must not fail on what a limit would cut.
std::optional<std::vector<PendingValue>> read_state(std::string_view text) {
    json::Reader reader(text);
    std::vector<PendingValue> values;
    bool has_params = false;
    if (!reader.begin_object()) return std::nullopt;
    std::string key;
    while (reader.next_key(key))
        if (!read_state_member(reader, key, values, has_params)) return std::nullopt;
    if (!reader.finish() || !has_params) return std::nullopt;
    return values;
}

// A finite JSON number as the nearest 32-bit float when it is one, else as a double so that
// the parameter can clamp it; nothing when even a double overflows.
std::optional<double> finite_number(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    float narrow = 0.0f;
    if (const auto [end, error] = std::from_chars(first, last, narrow);
        error == std::errc() && end == last)
        return narrow;
    double wide = 0.0;
    if (const auto [end, error] = std::from_chars(first, last, wide);
        error == std::errc() && end == last && std::isfinite(wide))
        return wide;
    return std::nullopt;
}

// Applies one "params" member to its parameter; false when the value is skipped.
bool apply_value(Param& param, const PendingValue& value) {
    using Type = PendingValue::Type;
    switch (param.kind()) {
    case ParamKind::Float: {
        // null stands for a non-finite value that was saved: skipped like any other.
        if (value.type_key != "f32" || (value.type != Type::Number && value.type != Type::Integer))
            return false;
        const auto number = finite_number(value.number);
        if (!number) return false;
        param.set_plain(*number); // clamps into the range
        return true;
    }
    case ParamKind::Int:
    case ParamKind::Enum: {
        // An enumeration saved by variant name ("string") would need stable variant names,
        // which these parameters do not have: such a member changes nothing.
        if (value.type_key != "i32" || value.type != Type::Integer) return false;
        int32_t number = 0;
        const char* last = value.number.data() + value.number.size();
        const auto [end, error] = std::from_chars(value.number.data(), last, number);
        if (error != std::errc() || end != last) return false; // beyond 32 bits
        param.set_plain(number);                               // as given; readers keep it in range
        return true;
    }
    case ParamKind::Bool:
        if (value.type_key != "bool" || value.type != Type::Bool) return false;
        param.set_plain(value.flag ? 1.0 : 0.0);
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

    json::Writer writer(json::Layout::Compact);
    writer.begin_object();
    writer.key("version");
    writer.string(version);
    writer.key("params");
    writer.begin_object();
    for (const ParamEntry* entry : sorted) {
        writer.key(entry->id);
        write_value(writer, *entry->param);
    }
    writer.end_object();
    writer.key("fields");
    writer.begin_object();
    writer.end_object();
    writer.end_object();
    return writer.take();
}

bool load_state(const ParamMap& map, std::string_view json,
                [[maybe_unused]] std::optional<float> sample_rate) {
    // Read everything first: a text that fails anywhere changes nothing.
    const std::optional<std::vector<PendingValue>> values = read_state(json);
    if (!values) return false;

    std::unordered_map<std::string_view, Param*> by_id;
    by_id.reserve(map.size());
    for (const auto& entry : map)
        if (entry.param != nullptr) by_id.emplace(entry.id, entry.param);

    for (const PendingValue& value : *values) {
        const auto found = by_id.find(value.id);
        if (found == by_id.end()) continue;
        // A loaded float must not glide from a stale value, nor stay parked at one when no
        // sample rate is known yet, so its smoother is snapped either way.
        if (apply_value(*found->second, value)) found->second->reset_smoother();
    }
    // The "fields" member carries no persisted fields for any map this loader serves.
    return true;
}

} // namespace fw
