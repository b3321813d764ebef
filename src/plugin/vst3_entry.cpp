// The VST3 face of the library: GetPluginFactory hands out a new factory for the one Quorvin
// class, plus the module entry and exit functions of the platform.
#include "plugin/quorvin.h"
#include "vst3/entry.h"

FW_VST3_ENTRY(quorvin::Quorvin)
