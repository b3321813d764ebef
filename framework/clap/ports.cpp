/*
 * Constant extension tables for a fixed layout: one stereo main audio port in each direction,
 * paired in place by id 0; one note input taking both CLAP and MIDI dialects and preferring CLAP;
 * and zero latency. Each callback ignores the plug-in pointer, so all instances share these
 * tables.
 */
#include "clap/ports.h"

#include <cstring>

namespace fw::clap {
namespace {

uint32_t audio_port_count(const clap_plugin_t*, bool) {
    // One port for input and output alike.
    return 1;
}

bool audio_port_info(const clap_plugin_t*, uint32_t index, bool, clap_audio_port_info_t* info) {
    if (index != 0 || info == nullptr) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // Names port id 0 on the other side, so input 0 and output 0 may share a buffer.
    info->in_place_pair = 0;
    return true;
}

uint32_t note_port_count(const clap_plugin_t*, bool is_input) {
    // Notes come in only; there is no note output.
    return is_input ? 1 : 0;
}

bool note_port_info(const clap_plugin_t*, uint32_t index, bool is_input,
                    clap_note_port_info_t* info) {
    if (index != 0 || !is_input || info == nullptr) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    // Copying at most `CLAP_NAME_SIZE - 1` bytes over the zeroed struct keeps the name terminated.
    std::strncpy(info->name, "Note Input", CLAP_NAME_SIZE - 1);
    return true;
}

uint32_t no_latency(const clap_plugin_t*) {
    return 0;
}

} // namespace

const clap_plugin_audio_ports_t stereo_audio_ports = {audio_port_count, audio_port_info};
const clap_plugin_note_ports_t note_input_port = {note_port_count, note_port_info};
const clap_plugin_latency_t zero_latency = {no_latency};

} // namespace fw::clap
