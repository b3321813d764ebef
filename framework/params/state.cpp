#include "state.h"

#include "json_reader.h"
#include "number_text.h"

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
bool read_payload(JsonReader& reader, PendingValue& value) {
    using Type = PendingValue::Type;
    const char c = reader.peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
        std::string_view token;
        bool is_integer = false;
        if (!reader.read_number(token, is_integer)) return false;
        value.number = token;
        value.type = is_integer ? Type::Integer : Type::Number;
        return true;
    }
    if (c == 't' || c == 'f' || c == 'n') {
        std::string_view literal;
        if (!reader.read_literal(literal)) return false;
        value.type = literal == "null" ? Type::Null : Type::Bool;
        value.flag = literal == "true";
        return true;
    }
    value.type = Type::Other;
    return reader.skip_value();
}

// {"f32": 0.5} and the like. Anything but exactly one member leaves the value unusable.
bool read_param_value(JsonReader& reader, PendingValue& value) {
    if (reader.peek() != '{') {
        value.type = PendingValue::Type::Unusable;
        return reader.skip_value();
    }
    reader.consume('{');
    int members = 0;
    if (!reader.consume('}')) {
        std::string key;
        do {
            if (!reader.read_string(key) || !reader.consume(':')) return false;
            if (++members == 1) {
                value.type_key = key;
                if (!read_payload(reader, value)) return false;
            } else if (!reader.skip_value()) {
                return false;
            }
        } while (reader.consume(','));
        if (!reader.consume('}')) return false;
    }
    if (members != 1) value.type = PendingValue::Type::Unusable;
    return true;
}

bool read_params(JsonReader& reader, std::vector<PendingValue>& values) {
    values.clear(); // a repeated "params" member replaces the earlier one
    if (!reader.consume('{')) return false;
    if (reader.consume('}')) return true;
    do {
        PendingValue value;
        if (!reader.read_string(value.id) || !reader.consume(':')) return false;
        if (!read_param_value(reader, value)) return false;
        values.push_back(std::move(value));
    } while (reader.consume(','));
    return reader.consume('}');
}

// The whole text must be one state object: {"version": string, "params": {...},
// "fields": {...}}; "params" is required, other members are skipped.
std::optional<std::vector<PendingValue>> read_state(std::string_view text) {
    JsonReader reader(text);
    std::vector<PendingValue> values;
    bool has_params = false;
    if (!reader.consume('{')) return std::nullopt;
    if (!reader.consume('}')) {
        std::string key;
        do {
            if (!reader.read_string(key) || !reader.consume(':')) return std::nullopt;
            if (key == "params") {
                if (!read_params(reader, values)) return std::nullopt;
                has_params = true;
            } else if (key == "version") {
                std::string version;
                if (!reader.read_string(version)) return std::nullopt;
            } else if (key == "fields") {
                if (reader.peek() != '{' || !reader.skip_value()) return std::nullopt;
            } else if (!reader.skip_value()) {
                return std::nullopt;
            }
        } while (reader.consume(','));
        if (!reader.consume('}')) return std::nullopt;
    }
    if (!reader.at_end() || !has_params) return std::nullopt;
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
