#pragma once

#include "plugin_instance.h"

#include <memory>
#include <string>

namespace quorvin::host {

// Loads a .clap with dlopen and speaks CLAP to it through our own declaration of the interface.
std::unique_ptr<PluginModule> open_clap_module(const std::string& path, std::string& error);

} // namespace quorvin::host
