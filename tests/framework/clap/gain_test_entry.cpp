/*
 * Exports the gain probe's CLAP entry as the C symbol clap_entry.
 */
#include "clap/entry.h"
#include "gain_test_plugin.h"

extern "C" FW_CLAP_EXPORT const fw::clap::clap_plugin_entry_t clap_entry =
    fw::clap::Entry<gain_test::GainPlugin>::entry;
