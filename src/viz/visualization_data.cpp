/*
 * Implements the shared live state. Audio-thread setters store into relaxed atomics, the meters
 * through a peak-hold, and editor getters load them. A panic request travels the other way through
 * a release store and an acquire-release exchange. Only the preset name is guarded by a mutex.
 */
#include "viz/visualization_data.h"

#include <algorithm>
#include <cmath>

namespace quorvin::viz {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float trigger_floor = 0.001f;
} // namespace

// The load and the store are separate operations, which holds up only while the audio thread is
// the sole writer. Example: stored 0.5, value -0.3, decay 0.95 gives a magnitude of 0.3, below
// 0.5, so 0.475 is stored; a value of -0.8 would store 0.8.
void VisualizationData::hold_peak(std::atomic<float>& cell, float value, float decay) noexcept {
    const float magnitude = std::fabs(value);
    const float stored = cell.load(relaxed);
    cell.store(stored < magnitude ? magnitude : stored * decay, relaxed);
}

void VisualizationData::update_node_levels(std::span<const float> levels, float decay) noexcept {
    // Levels beyond eight are ignored, and nodes beyond a shorter span keep their stored values
    // untouched.
    const std::size_t count = std::min(levels.size(), max_nodes);
    for (std::size_t i = 0; i < count; ++i)
        hold_peak(node_levels_[i], levels[i], decay);
}

void VisualizationData::set_exciter_level(float x) noexcept {
    hold_peak(exciter_level_, x, level_decay);
}

void VisualizationData::set_output_levels(float left, float right) noexcept {
    hold_peak(output_level_left_, left, level_decay);
    hold_peak(output_level_right_, right, level_decay);
}

void VisualizationData::set_frozen(bool frozen) noexcept {
    // Kept as a float; `is_frozen` reads anything above 0.5 as frozen.
    frozen_.store(frozen ? 1.0f : 0.0f, relaxed);
}

void VisualizationData::set_tempo(float bpm) noexcept {
    tempo_.store(bpm, relaxed);
}

void VisualizationData::set_lfo_phase(float phase) noexcept {
    lfo_phase_.store(phase, relaxed);
}

void VisualizationData::set_trigger() noexcept {
    trigger_indicator_.store(1.0f, relaxed);
}

// With factor 0.85 and a start of 1.0, 43 calls bring the value to about 0.00092. The 44th call
// finds it at or below the floor and snaps it to exactly 0, so the indicator never lingers as a
// tiny nonzero value.
void VisualizationData::decay_trigger(float factor) noexcept {
    const float value = trigger_indicator_.load(relaxed);
    if (value > trigger_floor)
        trigger_indicator_.store(value * factor, relaxed);
    else if (value > 0.0f)
        trigger_indicator_.store(0.0f, relaxed);
}

bool VisualizationData::check_and_clear_panic() noexcept {
    // A plain load first: the exchange is a locked instruction, and the
    // answer is nearly always no.
    return panic_requested_.load(std::memory_order_relaxed) &&
           panic_requested_.exchange(false, std::memory_order_acq_rel);
}

void VisualizationData::trigger_panic() noexcept {
    panic_requested_.store(true, std::memory_order_release);
}

// An index of eight or more reads as silence rather than failing.
float VisualizationData::get_node_level(std::size_t index) const noexcept {
    return index < max_nodes ? node_levels_[index].load(relaxed) : 0.0f;
}

std::array<float, VisualizationData::max_nodes>
VisualizationData::get_all_node_levels() const noexcept {
    std::array<float, max_nodes> levels{};
    for (std::size_t i = 0; i < max_nodes; ++i)
        levels[i] = node_levels_[i].load(relaxed);
    return levels;
}

float VisualizationData::get_exciter_level() const noexcept {
    return exciter_level_.load(relaxed);
}

std::pair<float, float> VisualizationData::get_output_levels() const noexcept {
    return {output_level_left_.load(relaxed), output_level_right_.load(relaxed)};
}

float VisualizationData::get_lfo_phase() const noexcept {
    return lfo_phase_.load(relaxed);
}

float VisualizationData::get_trigger_indicator() const noexcept {
    return trigger_indicator_.load(relaxed);
}

bool VisualizationData::is_frozen() const noexcept {
    return frozen_.load(relaxed) > 0.5f;
}

// The cell starts at 0, so zero or a negative tempo means no host has reported one.
std::optional<float> VisualizationData::get_tempo() const {
    const float bpm = tempo_.load(relaxed);
    if (bpm > 0.0f) return bpm;
    return std::nullopt;
}

std::string VisualizationData::get_current_preset_name() const {
    std::lock_guard lock(preset_name_mutex_);
    return current_preset_name_;
}

void VisualizationData::copy_current_preset_name(std::string& out) const {
    std::lock_guard lock(preset_name_mutex_);
    out.assign(current_preset_name_);
}

void VisualizationData::note_host_state_load() noexcept {
    host_state_loads_.fetch_add(1, std::memory_order_relaxed);
}

// A plain count with no data published alongside it, so relaxed ordering is enough.
uint32_t VisualizationData::host_state_loads() const noexcept {
    return host_state_loads_.load(std::memory_order_relaxed);
}

void VisualizationData::set_current_preset_name(std::string name) {
    // The old string is freed after the lock is released, outside the critical section.
    std::lock_guard lock(preset_name_mutex_);
    current_preset_name_.swap(name);
}

} // namespace quorvin::viz
