#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace quorvin::viz {

// Live state shared between the audio thread and the editor.
//
// The audio thread is the only writer of the numeric cells and stores them with
// relaxed ordering: each cell is independent, so an editor frame may combine
// values of neighbouring blocks, which a meter never notices. The panic flag
// travels the other way and is consumed by a single exchange so that a request
// is honoured by exactly one block. The preset name belongs to the editor; its
// mutex is never taken on the audio thread.
class VisualizationData {
public:
    static constexpr std::size_t max_nodes = 8;
    static constexpr float level_decay = 0.95f;
    static constexpr float trigger_decay = 0.85f;

    VisualizationData() = default;
    VisualizationData(const VisualizationData&) = delete;
    VisualizationData& operator=(const VisualizationData&) = delete;

    // Audio side ------------------------------------------------------------

    // Peak-hold per node: a louder value replaces the stored one, otherwise the
    // stored one falls by `decay`. Values beyond the eighth are ignored.
    void update_node_levels(std::span<const float> levels, float decay) noexcept;
    void set_exciter_level(float x) noexcept;
    void set_output_levels(float left, float right) noexcept;
    void set_frozen(bool frozen) noexcept;
    void set_tempo(float bpm) noexcept;
    void set_lfo_phase(float phase) noexcept;
    void set_trigger() noexcept;
    // Multiplies the indicator by `factor` while it is above 0.001 and snaps it
    // to exactly 0 once it has fallen to that or below.
    void decay_trigger(float factor) noexcept;
    // Takes a pending panic request; true once per request.
    bool check_and_clear_panic() noexcept;

    // Editor side -----------------------------------------------------------

    void trigger_panic() noexcept;
    float get_node_level(std::size_t index) const noexcept;
    std::array<float, max_nodes> get_all_node_levels() const noexcept;
    float get_exciter_level() const noexcept;
    std::pair<float, float> get_output_levels() const noexcept;
    float get_lfo_phase() const noexcept;
    float get_trigger_indicator() const noexcept;
    bool is_frozen() const noexcept;
    // The last tempo a host reported; none while no host has reported one.
    std::optional<float> get_tempo() const;
    std::string get_current_preset_name() const;
    // The same into `out`, whose storage is reused: a frame reading it allocates nothing.
    void copy_current_preset_name(std::string& out) const;
    void set_current_preset_name(std::string name);

    // Main thread: counts the saved states the host loaded, so that an open editor notices.
    void note_host_state_load() noexcept;
    uint32_t host_state_loads() const noexcept;

private:
    static void hold_peak(std::atomic<float>& cell, float value, float decay) noexcept;

    std::array<std::atomic<float>, max_nodes> node_levels_{};
    mutable std::mutex preset_name_mutex_;
    std::string current_preset_name_;
    std::atomic<float> exciter_level_{0.0f};
    std::atomic<float> output_level_left_{0.0f};
    std::atomic<float> output_level_right_{0.0f};
    std::atomic<float> frozen_{0.0f};
    std::atomic<float> tempo_{0.0f};
    std::atomic<float> lfo_phase_{0.0f};
    std::atomic<float> trigger_indicator_{0.0f};
    std::atomic<bool> panic_requested_{false};
    std::atomic<uint32_t> host_state_loads_{0};
};

} // namespace quorvin::viz
