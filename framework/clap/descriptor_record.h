#pragma once

#include "clap/abi.h"
#include "plugin/descriptor.h"

#include <string>
#include <vector>

namespace fw::clap {

// The CLAP descriptor of a plug-in: zero-terminated copies of its identity texts and the
// null-terminated feature list, owned together so the pointers stay valid for the module's life.
class DescriptorRecord {
public:
    explicit DescriptorRecord(const PluginDescriptor& identity);
    DescriptorRecord(const DescriptorRecord&) = delete;
    DescriptorRecord& operator=(const DescriptorRecord&) = delete;

    const clap_plugin_descriptor_t* get() const { return &descriptor_; }

private:
    std::string id_, name_, vendor_, url_, version_, description_;
    std::vector<std::string> feature_texts_;
    std::vector<const char*> features_;
    clap_plugin_descriptor_t descriptor_{};
};

} // namespace fw::clap
