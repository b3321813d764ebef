/*
 * Picks a module loader by the file's extension once trailing slashes are dropped, so a bundle
 * directory given as "x.vst3/" still matches; the VST3 branch exists only when the build enables
 * it, and the error message quotes the path as given.
 */
#include "clap_module.h"
#include "plugin_instance.h"

#if QUORVIN_HOST_HAS_VST3
#include "vst3_module.h"
#endif

namespace quorvin::host {
namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::unique_ptr<PluginModule> open_module(const std::string& path, std::string& error) {
    std::string trimmed = path;
    // Stopping at size 1 keeps a lone "/" from becoming empty.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (ends_with(trimmed, ".clap")) return open_clap_module(trimmed, error);
#if QUORVIN_HOST_HAS_VST3
    if (ends_with(trimmed, ".vst3")) return open_vst3_module(trimmed, error);
#endif
    error = "unknown plug-in format: " + path;
    return nullptr;
}

} // namespace quorvin::host
