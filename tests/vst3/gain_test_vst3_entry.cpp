// The framework's gain probe as a VST3 bundle, for the harness and third-party scanners.
#include "gain_test_plugin.h"
#include "vst3/entry.h"

FW_VST3_ENTRY(gain_test::GainPlugin)
