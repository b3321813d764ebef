// The VST3 plug-in factory: one class, three faces (IPluginFactory, IPluginFactory2 and
// IPluginFactory3), an atomic reference count, and the identity texts it reports.
//
// The factory itself knows nothing of the plug-in type: the operation tables carry the function
// that creates an instance, so one non-template object serves every plug-in.
#pragma once

#include "abi.h"

#include "plugin/descriptor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace fw::vst3 {

inline constexpr const char* kAudioModuleClass = "Audio Module Class";
inline constexpr const char* kSdkVersion = "VST 3.6.14";

// Creates one plug-in instance and hands out the interface `iid` with one reference for the
// caller; returns kResultOk, or kNoInterface with *obj null (the instance is then discarded).
using CreateInstanceFn = tresult (*)(FIDString iid, void** obj);

struct Factory {
    const IPluginFactoryVtbl* factory_vtbl;
    const IPluginFactory2Vtbl* factory2_vtbl;
    const IPluginFactory3Vtbl* factory3_vtbl;
    std::atomic<uint32_t> ref_count;
    std::string subcategories;
    Uid class_id;
    std::string name;
    std::string vendor;
    std::string version;
    std::string url;
    std::string email;

    // A new factory with reference count 1; the last release frees it.
    template <CreateInstanceFn create>
    static Factory* make(const PluginDescriptor& descriptor);

    // The factory's first face, the IPluginFactory a host asked for.
    IPluginFactory* as_plugin_factory() { return reinterpret_cast<IPluginFactory*>(&factory_vtbl); }

    tresult query_interface(const char* iid, void** obj);
    uint32_t add_ref();
    uint32_t release();
    tresult get_factory_info(PFactoryInfo* info) const;
    int32_t count_classes() const;
    tresult get_class_info(int32_t index, PClassInfo* info) const;
    tresult get_class_info2(int32_t index, PClassInfo2* info) const;
    tresult get_class_info_unicode(int32_t index, PClassInfoW* info) const;
    tresult create_instance(FIDString cid, FIDString iid, void** obj,
                            CreateInstanceFn create) const;
    tresult set_host_context(FUnknown* context);

private:
    static Factory* make(const PluginDescriptor& descriptor, const IPluginFactoryVtbl* face1,
                         const IPluginFactory2Vtbl* face2, const IPluginFactory3Vtbl* face3);
};

// Each face sits one table pointer further into the object; offsetof needs a standard layout.
static_assert(std::is_standard_layout_v<Factory>);
static_assert(offsetof(Factory, factory2_vtbl) == sizeof(void*));
static_assert(offsetof(Factory, factory3_vtbl) == 2 * sizeof(void*));

namespace detail {

template <int face>
Factory* factory_of(void* self) {
    return reinterpret_cast<Factory*>(static_cast<char*>(self) - face * sizeof(void*));
}

template <int face, CreateInstanceFn create>
struct FactoryThunks {
    static tresult FW_VST3_API query_interface(void* self, const TUID iid, void** obj) {
        return factory_of<face>(self)->query_interface(iid, obj);
    }
    static uint32_t FW_VST3_API add_ref(void* self) { return factory_of<face>(self)->add_ref(); }
    static uint32_t FW_VST3_API release(void* self) { return factory_of<face>(self)->release(); }
    static tresult FW_VST3_API get_factory_info(void* self, PFactoryInfo* info) {
        return factory_of<face>(self)->get_factory_info(info);
    }
    static int32_t FW_VST3_API count_classes(void* self) {
        return factory_of<face>(self)->count_classes();
    }
    static tresult FW_VST3_API get_class_info(void* self, int32_t index, PClassInfo* info) {
        return factory_of<face>(self)->get_class_info(index, info);
    }
    static tresult FW_VST3_API create_instance(void* self, FIDString cid, FIDString iid,
                                               void** obj) {
        return factory_of<face>(self)->create_instance(cid, iid, obj, create);
    }
    static tresult FW_VST3_API get_class_info2(void* self, int32_t index, PClassInfo2* info) {
        return factory_of<face>(self)->get_class_info2(index, info);
    }
    static tresult FW_VST3_API get_class_info_unicode(void* self, int32_t index,
                                                      PClassInfoW* info) {
        return factory_of<face>(self)->get_class_info_unicode(index, info);
    }
    static tresult FW_VST3_API set_host_context(void* self, FUnknown* context) {
        return factory_of<face>(self)->set_host_context(context);
    }

    static constexpr IPluginFactoryVtbl factory_table = {
        {query_interface, add_ref, release},
        get_factory_info,
        count_classes,
        get_class_info,
        create_instance,
    };
    static constexpr IPluginFactory2Vtbl factory2_table = {factory_table, get_class_info2};
    static constexpr IPluginFactory3Vtbl factory3_table = {factory2_table, get_class_info_unicode,
                                                           set_host_context};
};

} // namespace detail

template <CreateInstanceFn create>
Factory* Factory::make(const PluginDescriptor& descriptor) {
    return make(descriptor, &detail::FactoryThunks<0, create>::factory_table,
                &detail::FactoryThunks<1, create>::factory2_table,
                &detail::FactoryThunks<2, create>::factory3_table);
}

} // namespace fw::vst3
