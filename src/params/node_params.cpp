/*
 * Builds one node's parameters, with a delay default that depends on the node's number, and lists
 * them under bare identifiers for the framework.
 */
#include "node_params.h"

#include "param_builders.h"

namespace quorvin::params {

using namespace detail;

// Node 1 defaults to 100 ms and node 8 to 100 + 50 x 7 = 450 ms. The delay is unsmoothed; filter
// frequency smooths logarithmically, while resonance, drive and gain smooth exponentially.
NodeParams::NodeParams(int node_number)
    : delay_ms(time_param("Delay", 100.0f + 50.0f * static_cast<float>(node_number - 1), 0.1f,
                          10000.0f)),
      delay_sync("Sync", false), delay_division(make_enum_param("Division", NoteDivision::Quarter)),
      filter_type(make_enum_param("Filter", FilterModeParam::LowPass)),
      filter_freq(
          frequency_param("Freq", 2000.0f, 20.0f, 20000.0f, fw::Smoothing::logarithmic(30.0f))),
      filter_reso(percentage_param("Reso", 0.0f, 1.0f, fw::Smoothing::exponential(20.0f))),
      drive(percentage_param("Drive", 0.0f, 1.0f, fw::Smoothing::exponential(20.0f))),
      drive_type(make_enum_param("Type", DriveTypeParam::Soft)),
      gain(decibel_param("Gain", 0.0f, fw::Smoothing::exponential(30.0f))), invert("Invert", false),
      mute("Mute", false) {}

// The entries hold member addresses, so the map stays usable only while this node object lives at
// the same address.
fw::ParamMap NodeParams::param_map() {
    return {
        {"delay_ms", &delay_ms, ""},
        {"delay_sync", &delay_sync, ""},
        {"delay_division", &delay_division, ""},
        {"filter_type", &filter_type, ""},
        {"filter_freq", &filter_freq, ""},
        {"filter_reso", &filter_reso, ""},
        {"drive", &drive, ""},
        {"drive_type", &drive_type, ""},
        {"gain", &gain, ""},
        {"invert", &invert, ""},
        {"mute", &mute, ""},
    };
}

} // namespace quorvin::params
