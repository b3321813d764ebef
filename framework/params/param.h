#pragma once

// The framework's parameter model: one non-virtual, kind-tagged type. Every value lives in an
// atomic 32-bit cell that any thread may read without a lock; writes come through the
// framework (host automation, state load, the editor's and presets' set-normalised calls).
// FloatParam, IntParam, EnumParam and BoolParam are typed views that add no data, so a
// `Param&` reaches any of them.

#include "range.h"
#include "smoother.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw {

enum class ParamKind { Float, Int, Enum, Bool };

// Value-to-text and text-to-value conversions of float parameters (plain values).
using ValueToText = std::function<std::string(float)>;
using TextToValue = std::function<std::optional<float>(std::string_view)>;

struct FloatParamSpec {
    std::string name;
    float default_value = 0.0f;
    FloatRange range;
    std::string unit;
    Smoothing smoothing;
    ValueToText value_to_text; // empty: the shortest round-trip decimal
    TextToValue text_to_value; // empty: strip the unit from the end, parse a decimal number
};

struct IntParamSpec {
    std::string name;
    int32_t default_value = 0;
    int32_t min = 0;
    int32_t max = 1;
    bool hidden = false;
};

class Param {
public:
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    ParamKind kind() const { return kind_; }
    std::string_view name() const { return name_; }
    std::string_view unit() const { return unit_; }
    bool is_hidden() const { return hidden_; }
    // 0 for Float (continuous), max - min for Int, count - 1 for Enum, 1 for Bool.
    int32_t step_count() const;

    // Plain values as doubles whatever the kind (a switch is 0 or 1).
    double plain() const;
    double default_plain() const { return default_plain_; }
    double unmodulated_plain() const;

    // Stepped kinds: of the value in use, so an index loaded out of range gives the first
    // variant's normalised value, as its readers use it.
    double normalized() const;
    double default_normalized() const { return plain_to_normalized(default_plain_); }
    double unmodulated_normalized() const;

    // Float: 32-bit range mapping; a plain value's normalised value is the one that sets it
    // back where one does (FloatRange::settable_normalize). Int and Enum: 64-bit, so every
    // value of a range up to 2^31 survives the round trip; half steps round away from zero.
    // Bool: above 0.5 is on.
    double plain_to_normalized(double plain) const;
    double normalized_to_plain(double normalized) const;

    // Any thread. Stores plain, normalised and unmodulated values, then gives the smoother its
    // new target. A NaN normalised value is ignored; others are clamped to 0..1. A float keeps
    // (and reports) the normalised value of the plain value it stores, not the one given, so a
    // value set, saved and loaded again reads back bit for bit.
    void set_normalized(double normalized);

    // State load. Integer and enumerated values are stored as given, without clamping: their
    // readers keep them in range. Float values are clamped into the range and non-finite ones
    // ignored, so the audio path never reads NaN or a wildly out-of-range value. The smoother
    // is left alone; the loader resets it when the sample rate is known.
    void set_plain(double plain);

    // Texts from and to normalised values. `to_text` appends the unit when asked; for a float
    // it prints the shortest decimal that has this normalised value, so a value that was set
    // (41.25 ms) reads as itself and not as the neighbour the way back lands on (41.250008).
    // The parsing trims white space and clamps the result into the range. Non-finite numbers
    // are refused. Every text `to_text` gives, with or without the unit, reads back as a value
    // that shows the same text.
    std::string to_text(double normalized, bool with_unit) const;
    std::optional<double> text_to_normalized(std::string_view text) const;
    std::string plain_to_text(double plain, bool with_unit) const;

    // Enumerated parameters: the display names in index order (empty for other kinds).
    std::span<const std::string_view> variant_names() const { return variants_; }

    // Smoothing (float parameters; a no-op on other kinds).
    void set_sample_rate(float sample_rate);
    float sample_rate() const { return sample_rate_.load(std::memory_order_relaxed); }
    // Snaps the smoother to the current value.
    void reset_smoother();

protected:
    Param(ParamKind kind, std::string name, std::string unit, double default_plain,
          Smoothing smoothing = {});

    void store(double plain, float normalized);
    // Float text reading: the conversion's number (finite only), and the normalised value at
    // or beside `normalized` whose text, with or without the unit, is `text`.
    std::optional<float> read_number(std::string_view text) const;
    std::optional<float> normalized_showing(float normalized, std::string_view text) const;
    std::optional<double> float_text_to_normalized(std::string_view text) const;
    // The plain value its readers act on: an enumerated index outside the variants reads as
    // the first one. Hosts are shown this value, so they see what the plug-in does.
    double in_use(double plain) const;
    float float_value() const { return float_value_.load(std::memory_order_relaxed); }
    int32_t int_value() const { return int_value_.load(std::memory_order_relaxed); }

    ParamKind kind_;
    std::string name_;
    std::string unit_;
    bool hidden_ = false;
    double default_plain_;

    FloatRange range_; // Float
    int32_t min_ = 0;  // Int, Enum, Bool
    int32_t max_ = 1;
    std::span<const std::string_view> variants_; // Enum
    ValueToText value_to_text_;
    TextToValue text_to_value_;

    // Value cells. Float uses the float cells; Int, Enum and Bool the integer cells.
    std::atomic<float> float_value_{0.0f};
    std::atomic<float> unmodulated_float_value_{0.0f};
    std::atomic<int32_t> int_value_{0};
    std::atomic<int32_t> unmodulated_int_value_{0};
    std::atomic<float> normalized_{0.0f};
    std::atomic<float> unmodulated_normalized_{0.0f};

    std::atomic<float> sample_rate_{0.0f};
    mutable Smoother smoother_;
};

class FloatParam : public Param {
public:
    explicit FloatParam(FloatParamSpec spec);

    float value() const { return float_value(); }
    float unmodulated_value() const {
        return unmodulated_float_value_.load(std::memory_order_relaxed);
    }
    float default_value() const { return static_cast<float>(default_plain_); }
    const FloatRange& range() const { return range_; }

    // Audio thread only: advances the smoother one sample and returns its value.
    float next_smoothed() const { return smoother_.next(); }
    // Audio thread only: `count` steps of the smoother at once, as many next_smoothed() give.
    void next_smoothed_block(float* values, uint32_t count) const {
        smoother_.next_block(values, count);
    }
    const Smoother& smoother() const { return smoother_; }
};

class IntParam : public Param {
public:
    explicit IntParam(IntParamSpec spec);

    // The stored value; after a state load it may lie outside min..max, so readers clamp.
    int32_t value() const { return int_value(); }
    int32_t clamped_value() const {
        const int32_t v = value();
        return v < min_ ? min_ : v > max_ ? max_ : v;
    }
    int32_t default_value() const { return static_cast<int32_t>(default_plain_); }
    int32_t min() const { return min_; }
    int32_t max() const { return max_; }
};

class EnumParam : public Param {
public:
    // `names` must outlive the parameter (the enumerations keep them in static tables).
    EnumParam(std::string name, int32_t default_index, std::span<const std::string_view> names);

    // The stored index; after a state load it may lie outside 0..count-1.
    int32_t index() const { return int_value(); }
    // The index to use for lookups: anything outside 0..count-1 reads as the first variant.
    int32_t checked_index() const {
        const int32_t i = index();
        return i >= 0 && i < variant_count() ? i : 0;
    }
    int32_t default_index() const { return static_cast<int32_t>(default_plain_); }
    int32_t variant_count() const { return static_cast<int32_t>(variants_.size()); }
};

class BoolParam : public Param {
public:
    BoolParam(std::string name, bool default_value);

    bool value() const { return int_value() != 0; }
    bool default_value() const { return default_plain_ != 0.0; }
};

} // namespace fw
