#pragma once

#include "plugin_instance.h"

#include "vst3/abi.h"

#include <memory>
#include <string>

namespace quorvin::host {

// Loads a .vst3 bundle (the library in Contents/<architecture>/ named after the bundle, or a
// single-file module) and speaks VST3 to it through our own declaration of the interface:
// ModuleEntry (InitDll on Windows), GetPluginFactory, one instance per create, and ModuleExit
// (ExitDll) once the last instance is gone.
std::unique_ptr<PluginModule> open_vst3_module(const std::string& path, std::string& error);

// A loaded VST3 library: the module entry has run and the factory is held until the last owner
// lets go, then the module exit runs and the library is unloaded.
class Vst3Library {
public:
    using GetFactory = fw::vst3::IPluginFactory*(FW_VST3_API*)();

    // `path` is the library itself (see vst3_library_path). Null with a message in `error`.
    static std::shared_ptr<Vst3Library> open(const std::string& path, std::string& error);
    ~Vst3Library();
    Vst3Library(const Vst3Library&) = delete;
    Vst3Library& operator=(const Vst3Library&) = delete;

    fw::vst3::IPluginFactory* factory() const { return factory_; }
    // The exported GetPluginFactory, for asking it again.
    GetFactory get_factory() const { return get_factory_; }

private:
    Vst3Library(void* handle, bool (*exit)(), GetFactory get_factory,
                fw::vst3::IPluginFactory* factory)
        : handle_(handle), exit_(exit), get_factory_(get_factory), factory_(factory) {}

    void* handle_;
    bool (*exit_)();
    GetFactory get_factory_;
    fw::vst3::IPluginFactory* factory_;
};

// The library inside a bundle, as hosts on this platform look for it.
std::string vst3_library_path(const std::string& bundle_path);

// An identifier's sixteen bytes as the hexadecimal text hosts print, undoing the platform's
// memory order, so the text is the same on every platform.
std::string uid_text(const char* bytes, bool com_order = fw::vst3::com_compatible);

} // namespace quorvin::host
