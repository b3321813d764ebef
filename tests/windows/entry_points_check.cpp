/*
 * Loads the plug-in's CLAP and VST3 DLLs with dlopen and calls their exported C entry points
 * directly, recording each outcome through CheckReport::expect, whose returned condition also
 * decides whether a later step runs. The CLAP check goes from clap_entry's version and init
 * through the factory lookup to one instance, and then back to deinit. The VST3 check runs
 * InitDll, then uses the factory from GetPluginFactory for class info, a controller, deliberate
 * refusals, the third factory face and the reference count, and ends with ExitDll. Both checks
 * close the module on every return path once it has opened. The interface-id check loads nothing
 * and only compares declared bytes with published words.
 */
#include "entry_points_check.h"

#include "vst3_host_objects.h"
#include "vst3_published_iids.h"

#include "clap/abi.h"
#include "vst3/abi.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include "win32_dlfcn.h"
#else
#include <dlfcn.h>
#endif

namespace quorvin::windows_tests {

namespace clap = fw::clap;
namespace vst3 = fw::vst3;

namespace {

// A host that offers no extensions: enough for an instance to start and answer questions.
const void* no_host_extension(const clap::clap_host_t*, const char*) {
    // Every extension query is refused, so an instance created with quiet_host sees no host
    // extension at all.
    return nullptr;
}
// Serves as all three request callbacks of the host struct, and each request is ignored.
void no_request(const clap::clap_host_t*) {}

// The fields follow clap_host_t's order: version, host_data (null), name, vendor, url (empty),
// version, get_extension, and the restart, process and callback requests.
const clap::clap_host_t quiet_host = {
    clap::CLAP_VERSION, nullptr,    "quorvin windows check",
    "Quorvin",          "",         "0",
    no_host_extension,  no_request, no_request,
    no_request,
};

// The sixteen characters "CorvalentQuorvin" with the first four, the next two and the next two
// bytes each reversed: the GUID layout Windows hosts read.
constexpr char expected_class_id[16] = {'v', 'r', 'o', 'C', 'l', 'a', 'n', 'e',
                                        't', 'Q', 'u', 'o', 'r', 'v', 'i', 'n'};

// COM's result codes, which Windows hosts compare against (other systems use small numbers).
constexpr vst3::tresult k_result_ok = 0;
// These codes are compared as raw values, so a refusal that returns any other failure code also
// fails the refusal check.
constexpr auto k_invalid_argument = static_cast<vst3::tresult>(0x80070057u);
constexpr auto k_no_interface = static_cast<vst3::tresult>(0x80004002u);

template <class Function>
Function symbol(void* module, const char* name) {
    // Casts dlsym's untyped result to the requested function pointer type. A missing symbol comes
    // back null, and the callers test for that before calling.
    return reinterpret_cast<Function>(dlsym(module, name));
}

} // namespace

void check_clap_entry_points(CheckReport& report, const std::string& clap_file) {
    void* module = dlopen(clap_file.c_str(), RTLD_NOW);
    const auto* entry =
        module ? static_cast<const clap::clap_plugin_entry_t*>(dlsym(module, "clap_entry"))
               : nullptr;
    // expect returns its condition, so a missing entry ends the check here. The module is closed
    // only if it opened.
    if (!report.expect(entry != nullptr, "CLAP: clap_entry is found in the DLL")) {
        if (module) dlclose(module);
        return;
    }
    const auto& v = entry->clap_version;
    // Because && short-circuits, init is called only after all three version numbers match.
    report.expect(v.major == 1 && v.minor == 2 && v.revision == 2 && entry->init(clap_file.c_str()),
                  "CLAP: the entry declares version 1.2.2 and initialises");

    const auto* factory =
        static_cast<const clap::clap_plugin_factory_t*>(entry->get_factory("clap.plugin-factory"));
    // A name with a suffix and an empty name must both give null, so a lookup that matched only a
    // prefix would fail here.
    report.expect(factory != nullptr && entry->get_factory("clap.plugin-factory2") == nullptr &&
                      entry->get_factory("") == nullptr,
                  "CLAP: the plug-in factory answers only to its exact id");
    if (factory != nullptr) {
        const clap::clap_plugin_t* plugin =
            factory->create_plugin(factory, &quiet_host, "com.corvalent.quorvin");
        // init is called only on a created plugin, and the editor extension is asked for only
        // after init succeeded.
        if (report.expect(plugin != nullptr && plugin->init(plugin), "CLAP: an instance starts")) {
            report.expect(plugin->get_extension(plugin, "clap.gui") != nullptr,
                          "CLAP: the plug-in offers its editor (clap.gui)");
        }
        // The instance is destroyed whenever it was created, whether or not its init succeeded.
        if (plugin != nullptr) plugin->destroy(plugin);
        // Index 1 is one past the single descriptor. The id missing its last character must not
        // match the listed id by prefix.
        report.expect(factory->get_plugin_count(factory) == 1 &&
                          factory->get_plugin_descriptor(factory, 1) == nullptr &&
                          factory->create_plugin(factory, &quiet_host, "com.corvalent.quorvi") ==
                              nullptr,
                      "CLAP: one descriptor, and no instance for a shortened id");
    }
    // deinit comes before dlclose, so no plug-in code is left to run once the module is unloaded.
    entry->deinit();
    dlclose(module);
}

void check_vst3_interface_ids(CheckReport& report) {
    using namespace quorvin::test_support;
    std::string wrong;
    // Each identifier's declared bytes are compared with the bytes built from its four published
    // 32-bit words in the platform's layout. The names of any mismatches are collected, so a
    // single report lists all of them.
    for (const PublishedIid& id : published_iids)
        if (bytes_of(id.declared) != native_layout(id.words)) wrong += std::string(" ") + id.name;
    // The message claims COM order only when the build marks its identifiers as COM-compatible.
    report.expect(wrong.empty(),
                  vst3::com_compatible
                      ? "VST3: every interface identifier has its published bytes in COM order"
                      : "VST3: every interface identifier has its published bytes",
                  "wrong:" + wrong);
}

// The third factory face, asked for with the published identifier as a host builds it.
void check_third_factory_face(CheckReport& report, vst3::IPluginFactory* factory) {
    using namespace quorvin::test_support;
    // The four words are laid out the way a host builds the identifier. A plug-in that compared
    // against another byte order would therefore refuse this query.
    const UidBytes iid = native_layout({0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931});
    void* face = nullptr;
    const bool found =
        factory->vtbl->unknown.query_interface(factory, reinterpret_cast<const char*>(iid.data()),
                                               &face) == k_result_ok &&
        face != nullptr;
    vst3::PClassInfoW info{};
    bool described = false;
    if (found) {
        auto* factory3 = static_cast<vst3::IPluginFactory3*>(face);
        // Class 0 must carry the same 16 class-id bytes as the narrow listing. Only the first
        // UTF-16 character of the name and of the vendor is checked.
        described = factory3->vtbl->get_class_info_unicode(factory3, 0, &info) == k_result_ok &&
                    std::memcmp(info.cid, expected_class_id, 16) == 0 && info.name[0] == u'Q' &&
                    info.vendor[0] == u'C';
        // Released through the FUnknown at the base of the factory3 vtable. This balances the
        // reference that a successful query_interface adds under COM rules.
        factory3->vtbl->factory2.factory.unknown.release(factory3);
    }
    report.expect(found && described,
                  "VST3: the factory answers IPluginFactory3 and describes its class in UTF-16");
}

void check_vst3_entry_points(CheckReport& report, const std::string& vst3_dll) {
    void* module = dlopen(vst3_dll.c_str(), RTLD_NOW);
    auto init_dll = module ? symbol<bool (*)()>(module, "InitDll") : nullptr;
    auto exit_dll = module ? symbol<bool (*)()>(module, "ExitDll") : nullptr;
    using GetFactory = vst3::IPluginFactory*(FW_VST3_API*)();
    auto get_factory = module ? symbol<GetFactory>(module, "GetPluginFactory") : nullptr;
    // Each symbol is looked up only if the module opened, and all three must be present before any
    // of them is called.
    if (!report.expect(init_dll && exit_dll && get_factory,
                       "VST3: InitDll, ExitDll and GetPluginFactory are found in the DLL")) {
        if (module) dlclose(module);
        return;
    }
    // A failing InitDll is recorded but does not stop the check.
    report.expect(init_dll(), "VST3: InitDll succeeds");

    vst3::IPluginFactory* factory = get_factory();
    if (report.expect(factory != nullptr, "VST3: GetPluginFactory gives a factory")) {
        const auto& calls = *factory->vtbl;
        vst3::PClassInfo info{};
        // get_class_info is called only when the factory reports exactly one class.
        const bool listed = calls.count_classes(factory) == 1 &&
                            calls.get_class_info(factory, 0, &info) == k_result_ok;
        report.expect(listed && std::memcmp(info.cid, expected_class_id, 16) == 0,
                      "VST3: the class identifier is \"CorvalentQuorvin\" in GUID byte order");

        void* object = nullptr;
        // The controller is asked for by the class id taken from the listing, and only when that
        // listing succeeded.
        if (listed &&
            report.expect(calls.create_instance(factory, info.cid, vst3::iid::IEditController.bytes,
                                                &object) == k_result_ok &&
                              object != nullptr,
                          "VST3: the class creates an edit controller")) {
            auto* controller = static_cast<vst3::IEditController*>(object);
            host::HostApplication application;
            // The host application object lives in this block, so terminate and release run on the
            // controller before that object goes out of scope.
            controller->vtbl->base.initialize(controller, application.unknown());
            vst3::FUnknown* view = controller->vtbl->create_view(controller, "editor");
            report.expect(view != nullptr, "VST3: the plug-in offers its editor view");
            if (view != nullptr) view->vtbl->release(view);
            controller->vtbl->base.terminate(controller);
            controller->vtbl->base.unknown.release(controller);
        }
        vst3::PClassInfo beyond{};
        // Not null beforehand, so that a refusal must clear them.
        void* face = &beyond;
        void* refused = &beyond;
        // Index 1 is out of range for a one-class factory. IPlugView is not a face of the factory,
        // nor an interface its class creates, so each path must refuse with its named code and
        // null its out pointer.
        report.expect(calls.get_class_info(factory, 1, &beyond) == k_invalid_argument &&
                          calls.unknown.query_interface(factory, vst3::iid::IPlugView.bytes,
                                                        &face) == k_no_interface &&
                          face == nullptr &&
                          calls.create_instance(factory, info.cid, vst3::iid::IPlugView.bytes,
                                                &refused) == k_invalid_argument &&
                          refused == nullptr,
                      "VST3: refusals carry COM's E_INVALIDARG and E_NOINTERFACE");
        check_third_factory_face(report, factory);
        // Expects the factory to hold exactly one reference after GetPluginFactory: add_ref gives
        // 2, release gives 1, and the last release gives 0. The factory is not used after that.
        report.expect(calls.unknown.add_ref(factory) == 2 && calls.unknown.release(factory) == 1 &&
                          calls.unknown.release(factory) == 0,
                      "VST3: the factory counts its references down to zero");
    }
    // ExitDll runs whether or not a factory came back, pairing it with InitDll before the unload.
    report.expect(exit_dll(), "VST3: ExitDll succeeds");
    dlclose(module);
}

} // namespace quorvin::windows_tests
