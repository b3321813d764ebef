// Module entry points of a VST3 plug-in library. One use of FW_VST3_ENTRY(PluginType) in the
// library exports everything a host looks up by name:
//   GetPluginFactory                - a new factory for PluginType (reference count 1) per call
//   ModuleEntry, ModuleExit         - Linux hosts call these around the module's use
//   InitDll, ExitDll                - their Windows counterparts
#pragma once

#include "factory.h"
#include "wrapper.h"

#if defined(_WIN32)
// Places the function in the DLL's export table so the host can find it by name with
// GetProcAddress.
#define FW_VST3_EXPORT __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the library is built with hidden
// visibility by default.
#define FW_VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace fw::vst3 {

// P must satisfy the Plugin concept; its static descriptor() supplies the class identity and the
// text the factory reports.
template <Plugin P>
Factory* make_factory() {
    // Wrapper<P>::create is bound at compile time as the function that builds plug-in instances.
    return Factory::make<&Wrapper<P>::create>(P::descriptor());
}

} // namespace fw::vst3

#if defined(_WIN32)
// These entry points do no setup or teardown and always report success.
#define FW_VST3_MODULE_FUNCTIONS                                                                   \
    extern "C" FW_VST3_EXPORT bool InitDll() {                                                     \
        return true;                                                                               \
    }                                                                                              \
    extern "C" FW_VST3_EXPORT bool ExitDll() {                                                     \
        return true;                                                                               \
    }
#else
// The library handle passed to ModuleEntry is ignored.
#define FW_VST3_MODULE_FUNCTIONS                                                                   \
    extern "C" FW_VST3_EXPORT bool ModuleEntry(void*) {                                            \
        return true;                                                                               \
    }                                                                                              \
    extern "C" FW_VST3_EXPORT bool ModuleExit() {                                                  \
        return true;                                                                               \
    }
#endif

// The try block stops any exception, such as a failed allocation, from crossing the C boundary
// into the host, which gets a null factory instead. Use the macro only once per library, because
// each use defines the same exported names.
#define FW_VST3_ENTRY(PluginType)                                                                  \
    extern "C" FW_VST3_EXPORT ::fw::vst3::IPluginFactory* FW_VST3_API GetPluginFactory() {         \
        try {                                                                                      \
            return ::fw::vst3::make_factory<PluginType>()->as_plugin_factory();                    \
        } catch (...) {                                                                            \
            return nullptr;                                                                        \
        }                                                                                          \
    }                                                                                              \
    FW_VST3_MODULE_FUNCTIONS
