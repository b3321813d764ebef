#include "presets/preset_json.h"

#include "presets/json_reader.h"
#include "presets/json_writer.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace quorvin::presets {

namespace {

using namespace std::string_view_literals;

// ---- Writing ---------------------------------------------------------------------------------

// Builds the pretty-printed text line by line; members know nothing of their neighbours, so
// the separating comma is added when the next member starts.
class PrettyWriter {
public:
    void open(std::string_view key, char bracket) {
        begin_member(key);
        text_ += bracket;
        ++depth_;
        first_ = true;
    }
    void close(char bracket) {
        --depth_;
        new_line();
        text_ += bracket;
        first_ = false;
    }
    void number(std::string_view key, float value) {
        if (!std::isfinite(value))
            non_finite_ = true;
        else
            raw(key, format_float32(value));
    }
    void integer(std::string_view key, int32_t value) { raw(key, std::to_string(value)); }
    void boolean(std::string_view key, bool value) { raw(key, value ? "true" : "false"); }
    void string(std::string_view key, std::string_view value) {
        if (!is_valid_utf8(value)) invalid_text_ = true;
        raw(key, quote_json_string(value));
    }
    template <params::ParamEnum E>
    void variant(std::string_view key, E value) {
        raw(key, quote_json_string(params::file_name(value)));
    }

    bool non_finite() const { return non_finite_; }
    bool invalid_text() const { return invalid_text_; }
    std::string take() { return std::move(text_); }

private:
    void begin_member(std::string_view key) {
        if (depth_ > 0) {
            if (!first_) text_ += ',';
            new_line();
        }
        if (!key.empty()) {
            text_ += quote_json_string(key);
            text_ += ": ";
        }
        first_ = false;
    }
    void raw(std::string_view key, std::string_view value) {
        begin_member(key);
        text_ += value;
    }
    void new_line() {
        text_ += '\n';
        text_.append(static_cast<size_t>(depth_) * 2, ' ');
    }

    std::string text_;
    int depth_ = 0;
    bool first_ = true;
    bool non_finite_ = false;
    bool invalid_text_ = false;
};

void write_exciter(PrettyWriter& w, const ExciterPreset& e) {
    w.open("exciter", '{');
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
    w.close('}');
}

void write_modulation(PrettyWriter& w, const ModulationPreset& m) {
    w.open("modulation", '{');
    w.number("rate", m.rate);
    w.number("depth", m.depth);
    w.variant("shape", m.shape);
    w.variant("target", m.target);
    w.boolean("sync", m.sync);
    w.variant("division", m.division);
    w.close('}');
}

void write_node(PrettyWriter& w, const NodePreset& n) {
    w.open("", '{');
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
    w.close('}');
}

// ---- Reading ---------------------------------------------------------------------------------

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
bool read_enum(JsonReader& r, E& out) {
    uint8_t index = 0;
    if (!r.read_variant(params::file_names<E>(), index)) return false;
    out = params::from_index<E>(index);
    return true;
}

// One record, as an object in any key order or as an array in key order. `read_field` reads
// the value of the key with the given index.
template <class ReadField>
bool read_record(JsonReader& r, std::string_view struct_name,
                 std::span<const std::string_view> keys, ReadField&& read_field) {
    switch (r.peek_shape()) {
    case JsonReader::Shape::Object: {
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
    case JsonReader::Shape::Array: {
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
    case JsonReader::Shape::Other:
        break;
    }
    return r.fail_invalid_type("struct " + std::string(struct_name));
}

bool read_node(JsonReader& r, NodePreset& n) {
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

bool read_exciter(JsonReader& r, ExciterPreset& e) {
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

bool read_modulation(JsonReader& r, ModulationPreset& m) {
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
bool read_nodes(JsonReader& r, std::array<NodePreset, PRESET_NODE_COUNT>& nodes) {
    constexpr std::string_view expected = "an array of length 8";
    if (r.peek_shape() != JsonReader::Shape::Array) return r.fail_invalid_type(expected);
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

bool read_user_preset(JsonReader& r, UserPreset& p) {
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
    PrettyWriter w;
    w.open("", '{');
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
    w.open("nodes", '[');
    for (const NodePreset& node : p.nodes)
        write_node(w, node);
    w.close(']');
    w.close('}');
    if (w.non_finite()) return PresetError::json("a number is infinite or not a number");
    if (w.invalid_text()) return PresetError::json("a text is not valid UTF-8");
    return w.take();
}

PresetResult<UserPreset> user_preset_from_json(std::string_view text) {
    if (!is_valid_utf8(text)) return PresetError::json("stream did not contain valid UTF-8");
    JsonReader reader(text);
    UserPreset preset;
    if (!read_user_preset(reader, preset) || !reader.finish())
        return PresetError::json(reader.error());
    return preset;
}

} // namespace quorvin::presets
