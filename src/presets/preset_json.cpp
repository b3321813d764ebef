/*
 * Converts user presets to and from JSON text. Four field tables name each record's members by key
 * in file order. The writer and the reader both walk these tables: `PresetWriter` with
 * `FieldWriter` emits one pretty-printed object, and `read_struct` sends each parsed key to its
 * member through the overloaded `read_value`. `keys_of` derives each record's key list from the
 * same tables at compile time. The two public functions at the end turn the writer's flags and the
 * reader's error text into `Json` errors.
 */
#include "presets/preset_json.h"

#include <json/reader.h>
#include <json/utf8.h>
#include <json/writer.h>

#include <array>
#include <span>
#include <string>
#include <vector>

namespace quorvin::presets {

namespace {

// ---- Fields ----------------------------------------------------------------------------------

// Each record's fields with their keys, in the file's order. Writing, reading and the key lists
// all come from these, so a field cannot be written under one key and read under another.

struct NodeFields {
    static constexpr std::string_view name = "NodePreset";
    // `visit` calls `v` with each key and a reference to the member. With a const record the
    // writer only reads the members; with a mutable one the reader fills them. The call order here
    // is also the element order of the array form.
    template <class Node, class Visit>
    static constexpr void visit(Node& n, Visit&& v) {
        v("delay_ms", n.delay_ms);
        v("delay_sync", n.delay_sync);
        v("delay_division", n.delay_division);
        v("filter_type", n.filter_type);
        v("filter_freq", n.filter_freq);
        v("filter_resonance", n.filter_resonance);
        v("drive_type", n.drive_type);
        v("drive_amount", n.drive_amount);
        v("gain", n.gain);
        v("invert", n.invert);
        v("mute", n.mute);
    }
};

struct ExciterFields {
    static constexpr std::string_view name = "ExciterPreset";
    template <class Exciter, class Visit>
    static constexpr void visit(Exciter& e, Visit&& v) {
        v("source", e.source);
        v("level", e.level);
        v("trigger_mode", e.trigger_mode);
        v("impulse_freq", e.impulse_freq);
        v("impulse_fine", e.impulse_fine);
        v("impulse_resonance", e.impulse_resonance);
        v("impulse_filter", e.impulse_filter);
        v("impulse_decay", e.impulse_decay);
        v("noise_duration", e.noise_duration);
        v("noise_color", e.noise_color);
        v("osc_freq", e.osc_freq);
        v("osc_fine", e.osc_fine);
        v("osc_waveform", e.osc_waveform);
        v("osc_decay", e.osc_decay);
        v("retrig_rate", e.retrig_rate);
        v("velocity_sensitivity", e.velocity_sensitivity);
        v("pitch_tracking", e.pitch_tracking);
        v("attack", e.attack);
        v("spread", e.spread);
    }
};

struct ModulationFields {
    static constexpr std::string_view name = "ModulationPreset";
    template <class Modulation, class Visit>
    static constexpr void visit(Modulation& m, Visit&& v) {
        v("rate", m.rate);
        v("depth", m.depth);
        v("shape", m.shape);
        v("target", m.target);
        v("sync", m.sync);
        v("division", m.division);
    }
};

struct UserPresetFields {
    static constexpr std::string_view name = "UserPreset";
    template <class User, class Visit>
    static constexpr void visit(User& p, Visit&& v) {
        v("name", p.name);
        v("description", p.description);
        v("mix", p.mix);
        v("output_gain", p.output_gain);
        v("global_feedback", p.global_feedback);
        v("damping", p.damping);
        v("stereo_spread", p.stereo_spread);
        v("node_count", p.node_count);
        v("freeze_mode", p.freeze_mode);
        v("node_links", p.node_links);
        v("exciter", p.exciter);
        v("modulation", p.modulation);
        v("nodes", p.nodes);
    }
};

// Visits a default-built record twice. The first pass runs inside a constant-evaluated lambda and
// only counts, so that `count` can size the array. The second pass stores the keys. For
// `ModulationFields` this gives six keys, "rate" through "division". The record must be
// default-constructible and its `visit` usable at compile time.
template <class Fields, class Record>
constexpr auto keys_of() {
    constexpr size_t count = [] {
        size_t n = 0;
        Record record{};
        Fields::visit(record, [&n](std::string_view, const auto&) { ++n; });
        return n;
    }();
    std::array<std::string_view, count> keys{};
    size_t i = 0;
    Record record{};
    Fields::visit(record, [&](std::string_view key, const auto&) { keys[i++] = key; });
    return keys;
}

// ---- Writing ---------------------------------------------------------------------------------

// Members by key, in the file's pretty layout; enumerations by their stable file names.
class PresetWriter {
public:
    // An empty key writes no member name. Top-level objects and array elements are written that
    // way.
    void begin_object(std::string_view key = {}) {
        name(key);
        json_.begin_object();
    }
    void end_object() { json_.end_object(); }
    void begin_array(std::string_view key) {
        name(key);
        json_.begin_array();
    }
    void end_array() { json_.end_array(); }
    void number(std::string_view key, float value) {
        name(key);
        json_.number(value);
    }
    void integer(std::string_view key, int32_t value) {
        name(key);
        json_.integer(value);
    }
    void boolean(std::string_view key, bool value) {
        name(key);
        json_.boolean(value);
    }
    void string(std::string_view key, std::string_view value) {
        name(key);
        json_.string(value);
    }
    template <params::ParamEnum E>
    void variant(std::string_view key, E value) {
        string(key, params::file_name(value));
    }

    const fw::json::Writer& json() const { return json_; }
    std::string take() { return json_.take(); }

private:
    void name(std::string_view key) {
        if (!key.empty()) json_.key(key);
    }

    fw::json::Writer json_{fw::json::Layout::Pretty};
};

// One member per field, by the field's type.
struct FieldWriter {
    PresetWriter& w;

    // Overload resolution picks the member kind from the field's type. Any `ParamEnum` goes to the
    // template and is written as its file-name string. Nested records recurse through `object`.
    void operator()(std::string_view key, float value) { w.number(key, value); }
    void operator()(std::string_view key, int32_t value) { w.integer(key, value); }
    void operator()(std::string_view key, bool value) { w.boolean(key, value); }
    void operator()(std::string_view key, const std::string& value) { w.string(key, value); }
    template <params::ParamEnum E>
    void operator()(std::string_view key, E value) {
        w.variant(key, value);
    }
    void operator()(std::string_view key, const ExciterPreset& e) { object<ExciterFields>(key, e); }
    void operator()(std::string_view key, const ModulationPreset& m) {
        object<ModulationFields>(key, m);
    }
    void operator()(std::string_view key, const std::array<NodePreset, PRESET_NODE_COUNT>& nodes) {
        w.begin_array(key);
        for (const NodePreset& node : nodes)
            object<NodeFields>({}, node);
        w.end_array();
    }

    // Passes itself as the visitor, so each nested record's fields go back through these same
    // overloads.
    template <class Fields, class Record>
    void object(std::string_view key, const Record& record) {
        w.begin_object(key);
        Fields::visit(record, *this);
        w.end_object();
    }
};

// ---- Reading ---------------------------------------------------------------------------------

using fw::json::Reader;

// `read_variant` matches the string against the enum's file names and gives the matched position.
// That position becomes the value.
template <params::ParamEnum E>
bool read_enum(Reader& r, E& out) {
    size_t index = 0;
    if (!r.read_variant(params::file_names<E>(), index)) return false;
    out = params::from_index<E>(static_cast<int64_t>(index));
    return true;
}

// One record, as an object in any key order or as an array in key order. `read_field` reads
// the value of the key with the given index.
template <class ReadField>
bool read_record(Reader& r, std::string_view struct_name, std::span<const std::string_view> keys,
                 ReadField&& read_field) {
    switch (r.peek_type()) {
    case fw::json::Type::Object: {
        if (!r.begin_object()) return false;
        // `seen[i]` marks key `i` as read. It catches repeats in the loop and missing keys after
        // it. The search is linear, but a record has at most 19 keys.
        std::vector<bool> seen(keys.size(), false);
        std::string key;
        while (r.next_key(key)) {
            size_t index = 0;
            while (index < keys.size() && keys[index] != key)
                ++index;
            if (index == keys.size()) {
                if (!r.skip_value()) return false;
                continue;
            }
            if (seen[index]) return r.fail("duplicate field `" + key + "`");
            seen[index] = true;
            if (!read_field(index)) return false;
        }
        // `next_key` ends the loop both at the closing brace and on an error, so `failed()` is
        // needed to tell the two apart before looking for missing keys.
        if (r.failed()) return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!seen[i]) return r.fail("missing field `" + std::string(keys[i]) + "`");
        return true;
    }
    case fw::json::Type::Array: {
        if (!r.begin_array()) return false;
        // The array form must supply one element per key, in visit order. For example, three
        // elements for a `ModulationPreset` give "invalid length 3, expected struct
        // ModulationPreset with 6 elements".
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!r.next_element()) {
                if (r.failed()) return false;
                return r.fail("invalid length " + std::to_string(i) + ", expected struct " +
                              std::string(struct_name) + " with " + std::to_string(keys.size()) +
                              " elements");
            }
            if (!read_field(i)) return false;
        }
        return r.end_array();
    }
    default:
        break;
    }
    // Strings, numbers and other scalars cannot be records.
    return r.fail_invalid_type("struct " + std::string(struct_name));
}

bool read_value(Reader& r, float& out) {
    return r.read_float(out);
}
bool read_value(Reader& r, int32_t& out) {
    return r.read_int32(out);
}
bool read_value(Reader& r, bool& out) {
    return r.read_bool(out);
}
bool read_value(Reader& r, std::string& out) {
    return r.read_string(out);
}
template <params::ParamEnum E>
bool read_value(Reader& r, E& out) {
    return read_enum(r, out);
}
// These are declared ahead because `read_struct` below calls `read_value` on nested records, and
// their definitions in turn call `read_struct`.
bool read_value(Reader& r, ExciterPreset& e);
bool read_value(Reader& r, ModulationPreset& m);
bool read_value(Reader& r, NodePreset& n);
bool read_value(Reader& r, std::array<NodePreset, PRESET_NODE_COUNT>& nodes);

template <class Fields, class Record>
bool read_struct(Reader& r, Record& record) {
    // Built once per field table, since it is `static`.
    static constexpr auto keys = keys_of<Fields, Record>();
    // The visitor counts the fields until it reaches `index` and reads only that one. For example,
    // index 2 of `ModulationFields` reads "shape". Each key thus walks the table once, and `ok`
    // stays false if the index is past the end.
    return read_record(r, Fields::name, keys, [&](size_t index) {
        size_t at = 0;
        bool ok = false;
        Fields::visit(record, [&](std::string_view, auto& field) {
            if (at++ == index) ok = read_value(r, field);
        });
        return ok;
    });
}

bool read_value(Reader& r, ExciterPreset& e) {
    return read_struct<ExciterFields>(r, e);
}
bool read_value(Reader& r, ModulationPreset& m) {
    return read_struct<ModulationFields>(r, m);
}
bool read_value(Reader& r, NodePreset& n) {
    return read_struct<NodeFields>(r, n);
}

// Exactly eight nodes: fewer is a length error, more is trailing content.
bool read_value(Reader& r, std::array<NodePreset, PRESET_NODE_COUNT>& nodes) {
    // This text is used both as the wrong-type message and inside the short-array message.
    constexpr std::string_view expected = "an array of length 8";
    if (r.peek_type() != fw::json::Type::Array) return r.fail_invalid_type(expected);
    if (!r.begin_array()) return false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!r.next_element()) {
            if (r.failed()) return false;
            return r.fail("invalid length " + std::to_string(i) + ", expected " +
                          std::string(expected));
        }
        if (!read_value(r, nodes[i])) return false;
    }
    return r.end_array();
}

} // namespace

// The top-level object has no key. The flags are checked only after the whole preset is written,
// so a NaN or bad UTF-8 anywhere fails the save instead of producing text that could not be read
// back.
PresetResult<std::string> user_preset_to_json(const UserPreset& p) {
    PresetWriter w;
    FieldWriter{w}.object<UserPresetFields>({}, p);
    if (w.json().wrote_non_finite())
        return PresetError::json("a number is infinite or not a number");
    if (w.json().wrote_invalid_utf8()) return PresetError::json("a text is not valid UTF-8");
    return w.take();
}

PresetResult<UserPreset> user_preset_from_json(std::string_view text) {
    // The whole text is checked up front, so invalid UTF-8 fails even inside values that would
    // otherwise be skipped as unknown.
    if (!fw::json::is_valid_utf8(text))
        return PresetError::json("stream did not contain valid UTF-8");
    // A preset nests three levels deep; far deeper nesting under unknown keys marks a damaged
    // or hostile file.
    Reader reader(text, {.max_depth = 128});
    UserPreset preset;
    // `finish` rejects anything but trailing white space. Both failures report the reader's
    // message.
    if (!read_struct<UserPresetFields>(reader, preset) || !reader.finish())
        return PresetError::json(reader.error());
    return preset;
}

} // namespace quorvin::presets
