#pragma once

// The module-level CLAP records of a plug-in type: entry, factory and descriptor. A plug-in
// library exports its entry with one definition:
//
//   extern "C" FW_CLAP_EXPORT const fw::clap::clap_plugin_entry_t clap_entry =
//       fw::clap::Entry<MyPlugin>::entry;

#include "clap/abi.h"
#include "clap/descriptor_record.h"
#include "clap/wrapper.h"
#include "plugin/plugin.h"

#include <cstring>

#if defined(_WIN32)
#define FW_CLAP_EXPORT __declspec(dllexport)
#else
#define FW_CLAP_EXPORT __attribute__((visibility("default")))
#endif

namespace fw::clap {

template <Plugin P>
struct Entry {
    // Built on first use; safe when several host threads ask at once.
    static const clap_plugin_descriptor_t* descriptor() {
        static const DescriptorRecord record(P::descriptor());
        return record.get();
    }

    static bool init(const char* /*plugin_path*/) { return true; }
    static void deinit() {}

    static const void* get_factory(const char* factory_id) {
        if (factory_id == nullptr || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0)
            return nullptr;
        return &factory;
    }

    static uint32_t plugin_count(const clap_plugin_factory_t*) { return 1; }

    static const clap_plugin_descriptor_t* plugin_descriptor(const clap_plugin_factory_t*,
                                                             uint32_t index) {
        return index == 0 ? descriptor() : nullptr;
    }

    // The id must match the descriptor's byte for byte; a null host gets no instance.
    static const clap_plugin_t* create_plugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                              const char* plugin_id) {
        if (host == nullptr || plugin_id == nullptr) return nullptr;
        if (std::strcmp(plugin_id, descriptor()->id) != 0) return nullptr;
        return Wrapper<P>::create(host, descriptor());
    }

    static constexpr clap_plugin_factory_t factory = {plugin_count, plugin_descriptor,
                                                      create_plugin};
    static constexpr clap_plugin_entry_t entry = {CLAP_VERSION, init, deinit, get_factory};
};

} // namespace fw::clap
