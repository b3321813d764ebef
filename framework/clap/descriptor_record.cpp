/*
 * Copies a plug-in's identity texts and feature names into strings it owns, then points the CLAP
 * descriptor at them. Feature pointers are taken only after every feature string is stored, since
 * adding strings may move the earlier ones.
 */
#include "clap/descriptor_record.h"

namespace fw::clap {

DescriptorRecord::DescriptorRecord(const PluginDescriptor& identity)
    : id_(identity.clap_id), name_(identity.name), vendor_(identity.vendor), url_(identity.url),
      version_(identity.version), description_(identity.clap_description) {
    for (const char* feature : identity.clap_features)
        feature_texts_.emplace_back(feature);
    for (const auto& text : feature_texts_)
        features_.push_back(text.c_str());
    // The host reads features up to a null pointer, so with no features the list holds only that
    // null.
    features_.push_back(nullptr);

    descriptor_.clap_version = CLAP_VERSION;
    descriptor_.id = id_.c_str();
    descriptor_.name = name_.c_str();
    descriptor_.vendor = vendor_.c_str();
    descriptor_.url = url_.c_str();
    descriptor_.manual_url = nullptr;
    descriptor_.support_url = nullptr;
    descriptor_.version = version_.c_str();
    descriptor_.description = description_.c_str();
    descriptor_.features = features_.data();
}

} // namespace fw::clap
