/*
 * Builds user presets for preset tests: one with deliberately varied values in every field, and
 * one copied from a factory row as a save of that row would hold it.
 */
#pragma once

#include "presets/factory_presets.h"
#include "presets/preset.h"

#include <string>

namespace preset_samples {

using namespace quorvin::presets;
namespace qp = quorvin::params;

// A user preset that touches every kind of value the file holds: escaped and non-ASCII text,
// negative and fractional numbers, a wide mask and a non-default variant in every enumeration.
inline UserPreset varied_user_preset() {
    UserPreset p;
    // Mixes a quote and slash that a JSON writer must handle with multibyte UTF-8 characters.
    p.name = "Bass: Deep/Low? \"Ünïcode\" ✓";
    // Newline, tab, backslash and a control character below 0x20, each of which JSON writes as an
    // escape.
    p.description = "Line one\nTab\there \\ back\u0001";
    p.mix = 0.35f;
    p.output_gain = -7.5f;
    p.global_feedback = 1.1f;
    p.damping = 0.125f;
    p.stereo_spread = 0.0f;
    p.node_count = 6;
    p.freeze_mode = qp::FreezeModeParam::WithInput;
    p.node_links = 134217729;
    p.exciter.source = qp::ExciterSourceParam::NoiseBurst;
    p.exciter.level = 0.7f;
    p.exciter.trigger_mode = qp::TriggerModeParam::Retrigger;
    p.exciter.impulse_freq = 1234.5f;
    p.exciter.impulse_fine = -33.3f;
    p.exciter.impulse_resonance = 0.99f;
    p.exciter.impulse_filter = qp::ImpulseFilterParam::Highpass;
    p.exciter.impulse_decay = 10.0f;
    p.exciter.noise_duration = 2.5f;
    p.exciter.noise_color = qp::NoiseColorParam::Brown;
    p.exciter.osc_freq = 27.5f;
    p.exciter.osc_fine = 100.0f;
    p.exciter.osc_waveform = qp::OscWaveformParam::Square;
    p.exciter.osc_decay = 5000.0f;
    p.exciter.retrig_rate = 0.1f;
    p.exciter.velocity_sensitivity = 1.0f;
    p.exciter.pitch_tracking = true;
    p.exciter.attack = 0.001f;
    p.exciter.spread = 0.5f;
    p.modulation = {0.03f,
                    0.75f,
                    qp::LfoShapeParam::SampleAndHold,
                    qp::ModulationTargetParam::ExciterDecay,
                    true,
                    qp::NoteDivision::QuarterDotted};
    // Each field is derived from k so no two nodes agree: k=0 gives delay 0.1, division 13, filter
    // 20000 and gain -24; k=3 gives delay 3333.1, division 10, filter 5000 and gain -12.75.
    for (size_t k = 0; k < p.nodes.size(); ++k) {
        NodePreset& n = p.nodes[k];
        n.delay_ms = 0.1f + 1111.0f * static_cast<float>(k);
        n.delay_sync = k % 2 == 1;
        n.delay_division = static_cast<qp::NoteDivision>(13 - k);
        n.filter_type = static_cast<qp::FilterModeParam>(k % 5);
        n.filter_freq = 20000.0f / static_cast<float>(k + 1);
        n.filter_resonance = 0.1f * static_cast<float>(k);
        n.drive_type = static_cast<qp::DriveTypeParam>(k % 4);
        n.drive_amount = 1.0f - 0.125f * static_cast<float>(k);
        n.gain = -24.0f + 3.75f * static_cast<float>(k);
        n.invert = k % 3 == 0;
        // Only indices 6 and above are muted, and those lie past the node_count of 6 set above.
        n.mute = k >= 6;
    }
    return p;
}

// A factory row as the user preset it would be saved as.
inline UserPreset user_preset_from_row(const Preset& row) {
    UserPreset p;
    // Copies every shared value field through the base-class slice; name and description are then
    // converted separately into owned strings.
    static_cast<PresetValues&>(p) = row;
    p.name = std::string(row.name);
    p.description = std::string(row.description);
    return p;
}

} // namespace preset_samples
