#include "param.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {

namespace {

// How far, in steps of a 32-bit normalised value, a number read from a text may lie from the
// values that show the text (a format's edge; see `normalized_showing`).
constexpr int max_edge_steps = 64;

// A double squeezed into float range without undefined conversions.
float to_float(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

std::optional<int64_t> parse_integer(std::string_view text) {
    // One optional sign: "+8" and "-8" read, "+-8" does not.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The plain value whose text a normalised value shows. Many 32-bit plain values share one
// normalised value, and the way back lands on just one of them: 41.25 ms comes back as
// 41.250008 and 0.875 ms as 0.87499994, whose fixed-decimal texts round the other way. The
// shortest decimal among the values that share the normalised value is the one a user, a
// preset or a default put there whenever one did, so its text is the one to show. (Allocates
// nothing, but texts are built on the main thread anyway.)
float text_plain(const FloatRange& range, float normalized) {
    const float plain = range.unnormalize(normalized);
    const float shared = range.normalize(plain);
    std::array<char, 48> buffer{};
    for (int digits = 1; digits < 9; ++digits) {
        const auto written =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(plain),
                          std::chars_format::scientific, digits - 1);
        float candidate = 0.0f;
        const auto read = std::from_chars(buffer.data(), written.ptr, candidate);
        if (read.ec != std::errc() || read.ptr != written.ptr) continue;
        if (candidate < range.min || candidate > range.max) continue;
        const float n = range.normalize(candidate);
        if (n == normalized || n == shared) return candidate;
    }
    return plain; // nine digits name every float
}

std::string integer_text(int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

Param::Param(ParamKind kind, std::string name, std::string unit, double default_plain,
             Smoothing smoothing)
    : kind_(kind), name_(std::move(name)), unit_(std::move(unit)), default_plain_(default_plain),
      smoother_(smoothing, kind == ParamKind::Float ? static_cast<float>(default_plain) : 0.0f) {}

int32_t Param::step_count() const {
    switch (kind_) {
    case ParamKind::Float:
        return 0;
    case ParamKind::Int:
        return max_ - min_;
    case ParamKind::Enum:
        return std::max<int32_t>(static_cast<int32_t>(variants_.size()) - 1, 0);
    case ParamKind::Bool:
        return 1;
    }
    return 0;
}

double Param::plain() const {
    return kind_ == ParamKind::Float ? static_cast<double>(float_value()) : int_value();
}

double Param::unmodulated_plain() const {
    return kind_ == ParamKind::Float
               ? static_cast<double>(unmodulated_float_value_.load(std::memory_order_relaxed))
               : unmodulated_int_value_.load(std::memory_order_relaxed);
}

double Param::normalized() const {
    if (kind_ == ParamKind::Float) return normalized_.load(std::memory_order_relaxed);
    return plain_to_normalized(in_use(plain())); // exact in 64-bit, unlike the 32-bit cell
}

double Param::unmodulated_normalized() const {
    if (kind_ == ParamKind::Float) return unmodulated_normalized_.load(std::memory_order_relaxed);
    return plain_to_normalized(in_use(unmodulated_plain()));
}

double Param::in_use(double plain) const {
    // The readers' rule for a stored index outside the enumeration: the first variant. (An
    // integer outside its range is clamped, as the range mapping does anyway.)
    if (kind_ == ParamKind::Enum &&
        !(plain >= 0.0 && plain < static_cast<double>(variants_.size())))
        return 0.0;
    return plain;
}

double Param::plain_to_normalized(double plain) const {
    if (std::isnan(plain)) return 0.0;
    switch (kind_) {
    case ParamKind::Float:
        return range_.settable_normalize(to_float(plain));
    case ParamKind::Int:
    case ParamKind::Enum: {
        if (max_ <= min_) return 0.0;
        const double clamped =
            std::clamp(plain, static_cast<double>(min_), static_cast<double>(max_));
        return (clamped - min_) / (static_cast<double>(max_) - min_);
    }
    case ParamKind::Bool:
        return plain != 0.0 ? 1.0 : 0.0;
    }
    return 0.0;
}

double Param::normalized_to_plain(double normalized) const {
    const double n = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
    switch (kind_) {
    case ParamKind::Float:
        return range_.unnormalize(static_cast<float>(n));
    case ParamKind::Int:
    case ParamKind::Enum:
        // std::round: halves away from zero.
        return min_ + std::round((static_cast<double>(max_) - min_) * n);
    case ParamKind::Bool:
        return n > 0.5 ? 1.0 : 0.0;
    }
    return 0.0;
}

void Param::store(double plain, float normalized) {
    if (kind_ == ParamKind::Float) {
        const float value = static_cast<float>(plain);
        float_value_.store(value, std::memory_order_relaxed);
        unmodulated_float_value_.store(value, std::memory_order_relaxed);
    } else {
        const int32_t value = static_cast<int32_t>(plain);
        int_value_.store(value, std::memory_order_relaxed);
        unmodulated_int_value_.store(value, std::memory_order_relaxed);
    }
    normalized_.store(normalized, std::memory_order_relaxed);
    unmodulated_normalized_.store(normalized, std::memory_order_relaxed);
}

void Param::set_normalized(double normalized) {
    if (std::isnan(normalized)) return;
    const double n = std::clamp(normalized, 0.0, 1.0);
    const double plain = normalized_to_plain(n);
    // Kept as the stored plain value's normalised value, not as given: a state load can only
    // recompute it from the plain value, and must read back the same.
    store(plain, static_cast<float>(plain_to_normalized(plain)));
    if (kind_ == ParamKind::Float) smoother_.set_target(sample_rate(), static_cast<float>(plain));
}

void Param::set_plain(double plain) {
    switch (kind_) {
    case ParamKind::Float: {
        if (!std::isfinite(plain)) return;
        const float value = range_.clamp(to_float(plain));
        store(value, range_.settable_normalize(value));
        return;
    }
    case ParamKind::Int:
    case ParamKind::Enum:
        if (!(plain >= std::numeric_limits<int32_t>::min() &&
              plain <= std::numeric_limits<int32_t>::max()))
            return;
        store(std::trunc(plain), static_cast<float>(plain_to_normalized(std::trunc(plain))));
        return;
    case ParamKind::Bool:
        if (std::isnan(plain)) return;
        store(plain != 0.0 ? 1.0 : 0.0, plain != 0.0 ? 1.0f : 0.0f);
        return;
    }
}

std::string Param::to_text(double normalized, bool with_unit) const {
    if (kind_ == ParamKind::Float) {
        const float n =
            static_cast<float>(std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0));
        return plain_to_text(text_plain(range_, n), with_unit);
    }
    return plain_to_text(normalized_to_plain(normalized), with_unit);
}

std::string Param::plain_to_text(double plain, bool with_unit) const {
    switch (kind_) {
    case ParamKind::Float: {
        const float value = to_float(plain);
        std::string text = value_to_text_ ? value_to_text_(value) : format_shortest(value);
        if (with_unit) text += unit_;
        return text;
    }
    case ParamKind::Int:
        if (std::isnan(plain)) return "0";
        return integer_text(static_cast<int64_t>(std::clamp(plain, -9.0e18, 9.0e18)));
    case ParamKind::Enum:
        if (variants_.empty()) return {};
        return std::string(variants_[static_cast<std::size_t>(in_use(plain))]);
    case ParamKind::Bool:
        return plain != 0.0 && !std::isnan(plain) ? "On" : "Off";
    }
    return {};
}

std::optional<float> Param::read_number(std::string_view text) const {
    std::optional<float> value;
    if (text_to_value_) {
        value = text_to_value_(text);
    } else {
        std::string_view number = text;
        if (!unit_.empty() && number.ends_with(unit_)) number.remove_suffix(unit_.size());
        value = parse_decimal(number);
    }
    // "nan" and "inf" parse as numbers but must never become a parameter value.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<float> Param::normalized_showing(float normalized, std::string_view text) const {
    const auto shows = [&](float n) {
        return n >= 0.0f && n <= 1.0f && (to_text(n, false) == text || to_text(n, true) == text);
    };
    if (shows(normalized)) return normalized;
    // Where a text sits at a format's edge ("1000 ms" is shown up to just below 1000, which
    // itself shows "1.00 s"; "-0" is shown for small negatives), the number read back lands a
    // few steps of the normalised value beside the values that show it: the nearest one wins.
    float below = normalized;
    float above = normalized;
    for (int step = 0; step < max_edge_steps; ++step) {
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 1.0f);
        if (shows(below)) return below;
        if (shows(above)) return above;
    }
    return std::nullopt;
}

std::optional<double> Param::float_text_to_normalized(std::string_view text) const {
    if (const auto value = read_number(text)) {
        const auto n = static_cast<float>(plain_to_normalized(*value));
        return normalized_showing(n, text).value_or(n);
    }
    // Texts the parameter shows itself read back even where the conversion alone would not
    // take them: the unit (" cents") or a suffix of the value text ("4.0 Hz") follows the
    // number. Such a text is taken only when the number's value shows exactly this text, so
    // "4 Hz" or "5 cents", which no value shows, stay refused.
    const size_t number_end = text.find_first_not_of("+-.0123456789");
    if (number_end == 0 || number_end == std::string_view::npos) return std::nullopt;
    const auto value = read_number(text.substr(0, number_end));
    if (!value) return std::nullopt;
    return normalized_showing(static_cast<float>(plain_to_normalized(*value)), text);
}

std::optional<double> Param::text_to_normalized(std::string_view text) const {
    const std::string_view trimmed = trim(text);
    switch (kind_) {
    case ParamKind::Float:
        return float_text_to_normalized(trimmed);
    case ParamKind::Int: {
        const auto value = parse_integer(trimmed);
        if (!value) return std::nullopt;
        return plain_to_normalized(static_cast<double>(*value));
    }
    case ParamKind::Enum:
        for (std::size_t i = 0; i < variants_.size(); ++i)
            if (variants_[i] == trimmed) return plain_to_normalized(static_cast<double>(i));
        return std::nullopt;
    case ParamKind::Bool: {
        const std::string lower = to_lower_ascii(trimmed);
        return lower == "on" || lower == "true" ? 1.0 : 0.0;
    }
    }
    return std::nullopt;
}

void Param::set_sample_rate(float sample_rate) {
    sample_rate_.store(sample_rate, std::memory_order_relaxed);
}

void Param::reset_smoother() {
    if (kind_ == ParamKind::Float) smoother_.reset(float_value());
}

FloatParam::FloatParam(FloatParamSpec spec)
    : Param(ParamKind::Float, std::move(spec.name), std::move(spec.unit), spec.default_value,
            spec.smoothing) {
    range_ = spec.range;
    value_to_text_ = std::move(spec.value_to_text);
    text_to_value_ = std::move(spec.text_to_value);
    store(spec.default_value, range_.settable_normalize(spec.default_value));
}

IntParam::IntParam(IntParamSpec spec)
    : Param(ParamKind::Int, std::move(spec.name), {}, spec.default_value) {
    min_ = spec.min;
    max_ = spec.max;
    hidden_ = spec.hidden;
    store(spec.default_value, static_cast<float>(plain_to_normalized(spec.default_value)));
}

EnumParam::EnumParam(std::string name, int32_t default_index,
                     std::span<const std::string_view> names)
    : Param(ParamKind::Enum, std::move(name), {}, default_index) {
    variants_ = names;
    min_ = 0;
    max_ = std::max<int32_t>(static_cast<int32_t>(names.size()) - 1, 0);
    store(default_index, static_cast<float>(plain_to_normalized(default_index)));
}

BoolParam::BoolParam(std::string name, bool default_value)
    : Param(ParamKind::Bool, std::move(name), {}, default_value ? 1.0 : 0.0) {
    store(default_value ? 1.0 : 0.0, default_value ? 1.0f : 0.0f);
}

} // namespace fw
