#pragma once

#include "clap/abi.h"

namespace fw::clap {

// One stereo main input and one stereo main output, processed in place; one note input.
extern const clap_plugin_audio_ports_t stereo_audio_ports;
extern const clap_plugin_note_ports_t note_input_port;
// Always reports no latency.
extern const clap_plugin_latency_t zero_latency;

} // namespace fw::clap
