#pragma once

// The DLL's exported entry points called directly, as a Windows host calls them, below the
// harness's own view of a plug-in.

#include "check_report.h"

#include <string>

namespace quorvin::windows_tests {

// clap_entry: version, init/deinit, the factory lookup and an instance without an editor.
void check_clap_entry_points(CheckReport& report, const std::string& clap_file);

// Every VST3 interface identifier we declare against its published words, in the byte order of
// the platform's hosts (COM's under Windows).
void check_vst3_interface_ids(CheckReport& report);

// InitDll, GetPluginFactory and ExitDll: the class identifier in COM byte order, a controller
// without an editor view, the third factory face, and the factory's reference count.
void check_vst3_entry_points(CheckReport& report, const std::string& vst3_dll);

} // namespace quorvin::windows_tests
