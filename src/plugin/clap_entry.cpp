// The CLAP face of the library: the exported entry record. Its factory lists the one Quorvin
// descriptor, built once on first use, and creates a wrapper around a new plug-in object.
#include "clap/entry.h"
#include "plugin/quorvin.h"

extern "C" FW_CLAP_EXPORT const fw::clap::clap_plugin_entry_t clap_entry =
    fw::clap::Entry<quorvin::Quorvin>::entry;
