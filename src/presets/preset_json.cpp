#include "presets/preset_json.h"

#include <json/reader.h>
#include <json/utf8.h>
#include <json/writer.h>

#include <array>
#include <span>
#include <vector>

namespace quorvin::presets {

namespace {

using namespace std::string_view_literals;

// ---- Writing ---------------------------------------------------------------------------------

// Members by key, in the file's pretty layout; enumerations by their stable file names.
class PresetWriter {
public:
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

void write_exciter(PresetWriter& w, const ExciterPreset& e) {
    w.begin_object("exciter");
    w.variant("source", e.source);
    w.number("level", e.level);
    w.variant("trigger_mode", e.trigger_mode);
    w.number("impulse_freq", e.impulse_freq);
    w.number("impulse_fine", e.impulse_fine);
    w.number("impulse_resonance", e.impulse_resonance);
    w.variant("impulse_filter", e.impulse_filter);
    w.number("impulse_decay", e.impulse_decay);
    w.number("noise_duration", e.noise_duration);
    w.variant("noise_color", e.noise_color);
    w.number("osc_freq", e.osc_freq);
    w.number("osc_fine", e.osc_fine);
    w.variant("osc_waveform", e.osc_waveform);
    w.number("osc_decay", e.osc_decay);
    w.number("retrig_rate", e.retrig_rate);
    w.number("velocity_sensitivity", e.velocity_sensitivity);
    w.boolean("pitch_tracking", e.pitch_tracking);
    w.number("attack", e.attack);
    w.number("spread", e.spread);
    w.end_object();
}

void write_modulation(PresetWriter& w, const ModulationPreset& m) {
    w.begin_object("modulation");
    w.number("rate", m.rate);
    w.number("depth", m.depth);
    w.variant("shape", m.shape);
    w.variant("target", m.target);
    w.boolean("sync", m.sync);
    w.variant("division", m.division);
    w.end_object();
}

void write_node(PresetWriter& w, const NodePreset& n) {
    w.begin_object();
    w.number("delay_ms", n.delay_ms);
    w.boolean("delay_sync", n.delay_sync);
    w.variant("delay_division", n.delay_division);
    w.variant("filter_type", n.filter_type);
    w.number("filter_freq", n.filter_freq);
    w.number("filter_resonance", n.filter_resonance);
    w.variant("drive_type", n.drive_type);
    w.number("drive_amount", n.drive_amount);
    w.number("gain", n.gain);
    w.boolean("invert", n.invert);
    w.boolean("mute", n.mute);
    w.end_object();
}

// ---- Reading ---------------------------------------------------------------------------------

using fw::json::Reader;

constexpr std::array USER_PRESET_KEYS = {
    "name"sv,    "description"sv,   "mix"sv,        "output_gain"sv, "global_feedback"sv,
    "damping"sv, "stereo_spread"sv, "node_count"sv, "freeze_mode"sv, "node_links"sv,
    "exciter"sv, "modulation"sv,    "nodes"sv,
};

constexpr std::array EXCITER_KEYS = {
    "source"sv,         "level"sv,
    "trigger_mode"sv,   "impulse_freq"sv,
    "impulse_fine"sv,   "impulse_resonance"sv,
    "impulse_filter"sv, "impulse_decay"sv,
    "noise_duration"sv, "noise_color"sv,
    "osc_freq"sv,       "osc_fine"sv,
    "osc_waveform"sv,   "osc_decay"sv,
    "retrig_rate"sv,    "velocity_sensitivity"sv,
    "pitch_tracking"sv, "attack"sv,
    "spread"sv,
};

constexpr std::array MODULATION_KEYS = {"rate"sv,   "depth"sv, "shape"sv,
                                        "target"sv, "sync"sv,  "division"sv};

constexpr std::array NODE_KEYS = {
    "delay_ms"sv,    "delay_sync"sv,       "delay_division"sv, "filter_type"sv,
    "filter_freq"sv, "filter_resonance"sv, "drive_type"sv,     "drive_amount"sv,
    "gain"sv,        "invert"sv,           "mute"sv,
};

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
        if (r.failed()) return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!seen[i]) return r.fail("missing field `" + std::string(keys[i]) + "`");
        return true;
    }
    case fw::json::Type::Array: {
        if (!r.begin_array()) return false;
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
    return r.fail_invalid_type("struct " + std::string(struct_name));
}

bool read_node(Reader& r, NodePreset& n) {
    return read_record(r, "NodePreset", NODE_KEYS, [&](size_t field) {
        switch (field) {
        case 0:
            return r.read_float(n.delay_ms);
        case 1:
            return r.read_bool(n.delay_sync);
        case 2:
            return read_enum(r, n.delay_division);
        case 3:
            return read_enum(r, n.filter_type);
        case 4:
            return r.read_float(n.filter_freq);
        case 5:
            return r.read_float(n.filter_resonance);
        case 6:
            return read_enum(r, n.drive_type);
        case 7:
            return r.read_float(n.drive_amount);
        case 8:
            return r.read_float(n.gain);
        case 9:
            return r.read_bool(n.invert);
        default:
            return r.read_bool(n.mute);
        }
    });
}

bool read_exciter(Reader& r, ExciterPreset& e) {
    return read_record(r, "ExciterPreset", EXCITER_KEYS, [&](size_t field) {
        switch (field) {
        case 0:
            return read_enum(r, e.source);
        case 1:
            return r.read_float(e.level);
        case 2:
            return read_enum(r, e.trigger_mode);
        case 3:
            return r.read_float(e.impulse_freq);
        case 4:
            return r.read_float(e.impulse_fine);
        case 5:
            return r.read_float(e.impulse_resonance);
        case 6:
            return read_enum(r, e.impulse_filter);
        case 7:
            return r.read_float(e.impulse_decay);
        case 8:
            return r.read_float(e.noise_duration);
        case 9:
            return read_enum(r, e.noise_color);
        case 10:
            return r.read_float(e.osc_freq);
        case 11:
            return r.read_float(e.osc_fine);
        case 12:
            return read_enum(r, e.osc_waveform);
        case 13:
            return r.read_float(e.osc_decay);
        case 14:
            return r.read_float(e.retrig_rate);
        case 15:
            return r.read_float(e.velocity_sensitivity);
        case 16:
            return r.read_bool(e.pitch_tracking);
        case 17:
            return r.read_float(e.attack);
        default:
            return r.read_float(e.spread);
        }
    });
}

bool read_modulation(Reader& r, ModulationPreset& m) {
    return read_record(r, "ModulationPreset", MODULATION_KEYS, [&](size_t field) {
        switch (field) {
        case 0:
            return r.read_float(m.rate);
        case 1:
            return r.read_float(m.depth);
        case 2:
            return read_enum(r, m.shape);
        case 3:
            return read_enum(r, m.target);
        case 4:
            return r.read_bool(m.sync);
        default:
            return read_enum(r, m.division);
        }
    });
}

// Exactly eight nodes: fewer is a length error, more is trailing content.
bool read_nodes(Reader& r, std::array<NodePreset, PRESET_NODE_COUNT>& nodes) {
    constexpr std::string_view expected = "an array of length 8";
    if (r.peek_type() != fw::json::Type::Array) return r.fail_invalid_type(expected);
    if (!r.begin_array()) return false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!r.next_element()) {
            if (r.failed()) return false;
            return r.fail("invalid length " + std::to_string(i) + ", expected " +
                          std::string(expected));
        }
        if (!read_node(r, nodes[i])) return false;
    }
    return r.end_array();
}

bool read_user_preset(Reader& r, UserPreset& p) {
    return read_record(r, "UserPreset", USER_PRESET_KEYS, [&](size_t field) {
        switch (field) {
        case 0:
            return r.read_string(p.name);
        case 1:
            return r.read_string(p.description);
        case 2:
            return r.read_float(p.mix);
        case 3:
            return r.read_float(p.output_gain);
        case 4:
            return r.read_float(p.global_feedback);
        case 5:
            return r.read_float(p.damping);
        case 6:
            return r.read_float(p.stereo_spread);
        case 7:
            return r.read_int32(p.node_count);
        case 8:
            return read_enum(r, p.freeze_mode);
        case 9:
            return r.read_int32(p.node_links);
        case 10:
            return read_exciter(r, p.exciter);
        case 11:
            return read_modulation(r, p.modulation);
        default:
            return read_nodes(r, p.nodes);
        }
    });
}

} // namespace

PresetResult<std::string> user_preset_to_json(const UserPreset& p) {
    PresetWriter w;
    w.begin_object();
    w.string("name", p.name);
    w.string("description", p.description);
    w.number("mix", p.mix);
    w.number("output_gain", p.output_gain);
    w.number("global_feedback", p.global_feedback);
    w.number("damping", p.damping);
    w.number("stereo_spread", p.stereo_spread);
    w.integer("node_count", p.node_count);
    w.variant("freeze_mode", p.freeze_mode);
    w.integer("node_links", p.node_links);
    write_exciter(w, p.exciter);
    write_modulation(w, p.modulation);
    w.begin_array("nodes");
    for (const NodePreset& node : p.nodes)
        write_node(w, node);
    w.end_array();
    w.end_object();
    if (w.json().wrote_non_finite())
        return PresetError::json("a number is infinite or not a number");
    if (w.json().wrote_invalid_utf8()) return PresetError::json("a text is not valid UTF-8");
    return w.take();
}

PresetResult<UserPreset> user_preset_from_json(std::string_view text) {
    if (!fw::json::is_valid_utf8(text))
        return PresetError::json("stream did not contain valid UTF-8");
    // A preset nests three levels deep; far deeper nesting under unknown keys marks a damaged
    // or hostile file.
    Reader reader(text, {.max_depth = 128});
    UserPreset preset;
    if (!read_user_preset(reader, preset) || !reader.finish())
        return PresetError::json(reader.error());
    return preset;
}

} // namespace quorvin::presets
