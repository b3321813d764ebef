/*
 * Implements a reference-counted VST3 factory that describes one audio-module class and creates
 * its instances. Factory::make builds it from a plug-in descriptor with a count of one.
 * query_interface hands out one of three embedded vtable fields, one per interface version, all
 * over the same state. All three class-info queries go through describe_class, and release deletes
 * the object when the count reaches zero.
 */
#include "factory.h"

#include "text.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace fw::vst3 {

namespace {

// The factory describes exactly one class.
bool is_our_class(int32_t index) {
    // Any other index, including a negative one, is rejected, which matches count_classes
    // returning 1.
    return index == 0;
}

// The three class-info records share their first fields; the two later ones add the flags,
// subcategories, vendor and versions, in narrow or wide text.
template <class Info>
tresult describe_class(const Factory& factory, int32_t index, Info* info) {
    // For example, index 1 or a null record gives kInvalidArgument and leaves the record
    // untouched.
    if (!is_our_class(index) || info == nullptr) return kInvalidArgument;
    std::memcpy(info->cid, factory.class_id.bytes, sizeof info->cid);
    info->cardinality = kManyInstances;
    copy_text(info->category, kAudioModuleClass);
    copy_text(info->name, factory.name);
    // PClassInfo has none of these fields, so if constexpr keeps this block from being compiled
    // for it.
    if constexpr (!std::is_same_v<Info, PClassInfo>) {
        info->class_flags = kSimpleModeSupported;
        copy_text(info->sub_categories, factory.subcategories);
        copy_text(info->vendor, factory.vendor);
        copy_text(info->version, factory.version);
        copy_text(info->sdk_version, kSdkVersion);
    }
    return kResultOk;
}

} // namespace

Factory* Factory::make(const PluginDescriptor& descriptor, const IPluginFactoryVtbl* face1,
                       const IPluginFactory2Vtbl* face2, const IPluginFactory3Vtbl* face3) {
    std::string subcategories;
    for (const char* item : descriptor.vst3_subcategories) {
        // The separator goes only between items, so {"Fx", "Delay"} becomes "Fx|Delay" and an
        // empty list gives an empty string.
        if (!subcategories.empty()) subcategories += '|';
        subcategories += item;
    }
    // The descriptor's sixteen bytes are the identifier's reading order; hosts on each platform
    // expect it in their own memory order.
    const Uid class_id =
        Uid::from_text(reinterpret_cast<const char*>(descriptor.vst3_class_id.data()));
    // Aggregate initialization is positional, so this list must follow Factory's member order; {1}
    // starts the count at one for the caller's reference.
    return new Factory{face1,
                       face2,
                       face3,
                       {1},
                       std::move(subcategories),
                       class_id,
                       std::string(descriptor.name),
                       std::string(descriptor.vendor),
                       std::string(descriptor.version),
                       std::string(descriptor.url),
                       std::string(descriptor.email)};
}

tresult Factory::query_interface(const char* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    void* face = nullptr;
    if (iid::FUnknown.matches(iid) || iid::IPluginFactory.matches(iid))
        face = &factory_vtbl;
    else if (iid::IPluginFactory2.matches(iid))
        face = &factory2_vtbl;
    else if (iid::IPluginFactory3.matches(iid))
        face = &factory3_vtbl;
    *obj = face;
    // On failure *obj has already been set to null, so the caller never sees a stale pointer.
    if (face == nullptr) return kNoInterface;
    // On success the caller receives its own reference, which it must release.
    add_ref();
    return kResultOk;
}

uint32_t Factory::add_ref() {
    // An increment needs no ordering, because the caller already holds a reference that keeps the
    // object alive.
    return ref_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Factory::release() {
    // Acquire-release ordering makes other holders' earlier writes visible before the last release
    // deletes the object.
    const uint32_t left = ref_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult Factory::get_factory_info(PFactoryInfo* info) const {
    if (info == nullptr) return kInvalidArgument;
    copy_text(info->vendor, vendor);
    copy_text(info->url, url);
    copy_text(info->email, email);
    info->flags = kUnicode;
    return kResultOk;
}

int32_t Factory::count_classes() const {
    return 1;
}

tresult Factory::get_class_info(int32_t index, PClassInfo* info) const {
    return describe_class(*this, index, info);
}

tresult Factory::get_class_info2(int32_t index, PClassInfo2* info) const {
    return describe_class(*this, index, info);
}

tresult Factory::get_class_info_unicode(int32_t index, PClassInfoW* info) const {
    return describe_class(*this, index, info);
}

tresult Factory::create_instance(FIDString cid, FIDString iid, void** obj,
                                 CreateInstanceFn create) const {
    // Clearing the pointer first leaves it null on every failure path, including the argument
    // checks below.
    if (obj != nullptr) *obj = nullptr;
    if (cid == nullptr || iid == nullptr || obj == nullptr || !class_id.matches(cid))
        return kInvalidArgument;
    // Every failure from create is reported as kInvalidArgument, whatever its code.
    if (create(iid, obj) != kResultOk) {
        *obj = nullptr;
        return kInvalidArgument;
    }
    return kResultOk;
}

tresult Factory::set_host_context(FUnknown*) {
    return kResultOk;
}

} // namespace fw::vst3
