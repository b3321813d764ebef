/*
 * Loads a VST3 module library, lists its audio classes and wraps each created component as a
 * PluginInstance. open_vst3_module turns a bundle path into a library path, Vst3Library::open runs
 * the module entry and gets the factory, and Vst3Module asks that factory for listings and new
 * instances. Each Vst3PluginInstance holds a shared_ptr to the library, so the module exit and the
 * unload wait until the module object and every instance have let go. For each block an instance
 * turns host events and queued parameter sets into VST3 change and event lists, and it records the
 * controller's handler calls for two independent readers.
 */
#include "vst3_module.h"

#include "run_loop.h"
#include "vst3_host_objects.h"
#include "vst3_instance.h"

#include "vst3/abi.h"
#include "vst3/text.h"

#if defined(_WIN32)
#include "win32_dlfcn.h"
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quorvin::host {
namespace {

using namespace fw::vst3;

#if defined(_WIN32)
// Windows looks in the bundle's x86_64-win folder for a file that keeps the .vst3 extension, and
// embeds editors into HWND parents.
constexpr const char* architecture_folder = "x86_64-win";
constexpr const char* library_extension = ".vst3";
constexpr const char* native_platform_type = kPlatformTypeHWND;
#else
// Linux looks in the bundle's x86_64-linux folder for a .so, and embeds editors through an X11
// window id.
constexpr const char* architecture_folder = "x86_64-linux";
constexpr const char* library_extension = ".so";
constexpr const char* native_platform_type = kPlatformTypeX11EmbedWindowID;
#endif

// strnlen stops at `capacity`, so a fixed char array that fills its whole size without a
// terminator is still read only within its bounds.
std::string fixed_text(const char* text, std::size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

class Vst3PluginInstance final : public PluginInstance {
public:
    Vst3PluginInstance(std::shared_ptr<Vst3Library> library, IComponent* component)
        : library_(std::move(library)), instance_(component) {
        // The lambda captures this, so each edit the plug-in performs reaches tell_reported_value
        // with its id and normalised value while the instance is alive.
        handler_.on_perform_edit = [this](ParamID id, double value) {
            tell_reported_value({id, value});
        };
    }

    // Both interfaces must exist before initialize is called; a component that is not also its own
    // processor and controller is refused here and never initialized.
    bool initialize() {
        return instance_.processor() != nullptr && instance_.controller() != nullptr &&
               instance_.initialize(application_.unknown(), handler_.handler()) == kResultOk;
    }

    // Only bus 0 of each audio direction is read; if a direction has no bus or its info call
    // fails, that channel count is left as PortLayout sets it.
    PortLayout ports() const override {
        IComponent* c = instance_.component();
        PortLayout layout;
        BusInfo bus{};
        if (c->vtbl->get_bus_count(c, kAudio, kInput) > 0 &&
            c->vtbl->get_bus_info(c, kAudio, kInput, 0, bus) == kResultOk)
            layout.audio_input_channels = static_cast<uint32_t>(bus.channel_count);
        if (c->vtbl->get_bus_count(c, kAudio, kOutput) > 0 &&
            c->vtbl->get_bus_info(c, kAudio, kOutput, 0, bus) == kResultOk)
            layout.audio_output_channels = static_cast<uint32_t>(bus.channel_count);
        // This is the number of event input buses, not a count of channels or notes.
        layout.note_inputs = static_cast<uint32_t>(c->vtbl->get_bus_count(c, kEvent, kInput));
        return layout;
    }

    // Values are normalised, as VST3 hosts see them.
    std::vector<ParamInfo> params() const override {
        IEditController* ec = instance_.controller();
        // The unit interface is optional; its reference is released after the loop.
        auto* units = query<IUnitInfo>(instance_.component(), iid::IUnitInfo);
        std::vector<ParamInfo> list;
        const int32_t count = ec->vtbl->get_parameter_count(ec);
        for (int32_t i = 0; i < count; ++i) {
            ParameterInfo info{};
            // A parameter whose info cannot be read is left out, so the list can be shorter than
            // the count.
            if (ec->vtbl->get_parameter_info(ec, i, info) != kResultOk) continue;
            ParamInfo p;
            p.id = info.id;
            p.name = to_utf8(info.title, 128);
            p.default_value = info.default_normalized_value;
            p.stepped = info.step_count > 0;
            p.hidden = (info.flags & kIsHidden) != 0;
            p.automatable = (info.flags & kCanAutomate) != 0;
            // Parameters in the root unit get no module name; for the others every unit is
            // scanned, and if more than one unit carries the same id the last one's name wins.
            if (units != nullptr && info.unit_id != kRootUnitId) {
                for (int32_t u = 0; u < units->vtbl->get_unit_count(units); ++u) {
                    UnitInfo unit{};
                    if (units->vtbl->get_unit_info(units, u, unit) == kResultOk &&
                        unit.id == info.unit_id)
                        p.module = to_utf8(unit.name, 128);
                }
            }
            list.push_back(std::move(p));
        }
        if (units != nullptr) release(units);
        return list;
    }

    std::optional<double> param_value(uint32_t id) const override {
        // An unknown id gives nullopt instead of asking the controller.
        if (!has_param(id)) return std::nullopt;
        IEditController* ec = instance_.controller();
        return ec->vtbl->get_param_normalized(ec, id);
    }

    std::optional<std::string> value_to_text(uint32_t id, double value) const override {
        IEditController* ec = instance_.controller();
        String128 text{};
        if (ec->vtbl->get_param_string_by_value(ec, id, value, text) != kResultOk)
            return std::nullopt;
        return to_utf8(text, 128);
    }

    std::optional<double> text_to_value(uint32_t id, const std::string& text) const override {
        IEditController* ec = instance_.controller();
        String128 wide{};
        // The UTF-8 text is converted into the fixed 128-unit buffer the controller expects.
        copy_text(wide, text);
        double value = 0.0;
        if (ec->vtbl->get_param_value_by_string(ec, id, wide, value) != kResultOk)
            return std::nullopt;
        return value;
    }

    bool activate(double sample_rate, uint32_t max_frames) override {
        // Stopping first lets activate be called again with a new rate or block size without a
        // separate deactivate.
        deactivate();
        active_ = instance_.start(sample_rate, static_cast<int32_t>(max_frames)) == kResultOk;
        return active_;
    }

    void deactivate() override {
        instance_.stop();
        active_ = false;
    }

    bool process(const AudioBlock& block) override {
        // Blocks are refused until activate has succeeded.
        if (!active_) return false;
        // Both lists are refilled per block: values queued by set_param go in first at sample
        // offset 0, then each block event at its own frame.
        changes_.clear();
        events_.clear();
        for (const ParamChange& change : pending_)
            changes_.add(change.id, 0, change.value);
        pending_.clear();
        for (const HostEvent& e : block.events) {
            const auto frame = static_cast<int32_t>(e.frame);
            switch (e.kind) {
            case HostEvent::Kind::NoteOn:
                events_.add_note_on(frame, e.key, static_cast<float>(e.velocity));
                break;
            case HostEvent::Kind::NoteOff:
                events_.add_note_off(frame, e.key, static_cast<float>(e.velocity));
                break;
            case HostEvent::Kind::Param:
                changes_.add(e.param_id, frame, e.value);
                break;
            case HostEvent::Kind::Tempo:
                // The block's tempo is handed over through b.tempo below.
                break; // VST3 reports the tempo once per block, in the process context
            }
        }
        Vst3Instance::Block b;
        if (block.input != nullptr) {
            b.inputs[0] = const_cast<float*>(block.input[0]);
            b.inputs[1] = const_cast<float*>(block.input[1]);
        } else {
            // With no input buffers, bits 0 and 1 mark both input channels as silent.
            b.input_silence = 0x3;
        }
        b.outputs[0] = block.output[0];
        b.outputs[1] = block.output[1];
        b.frames = static_cast<int32_t>(block.frames);
        b.changes = changes_.changes();
        b.events = events_.list();
        b.tempo = block.tempo;
        return instance_.process(b) == kResultOk;
    }

    // The controller takes the value at once; while active it is also queued, so the processor
    // sees it at offset 0 of the next block.
    bool set_param(uint32_t id, double value) override {
        if (!has_param(id)) return false;
        IEditController* ec = instance_.controller();
        ec->vtbl->set_param_normalized(ec, id, value);
        if (active_) pending_.push_back({id, value});
        return true;
    }

    // The handler's calls are read by two takers, each from where it last stopped.
    std::vector<ParamChange> take_reported_changes() override {
        // Reads from where this taker last stopped and keeps only PerformEdit calls; begin, end
        // and restart calls are skipped here but stay for take_reported_edits.
        std::vector<ParamChange> reported;
        for (std::size_t i = changes_taken_; i < handler_.calls.size(); ++i)
            if (handler_.calls[i].call == ComponentHandler::Call::PerformEdit)
                reported.push_back({handler_.calls[i].id, handler_.calls[i].value});
        changes_taken_ = handler_.calls.size();
        // The log is cleared only once both readers have caught up.
        forget_taken_calls();
        return reported;
    }

    std::vector<ReportedEdit> take_reported_edits() override {
        using Call = ComponentHandler::Call;
        std::vector<ReportedEdit> edits;
        for (std::size_t i = edits_taken_; i < handler_.calls.size(); ++i) {
            const auto& call = handler_.calls[i];
            // Restart calls are dropped; BeginEdit maps to Begin, EndEdit to End, and every other
            // call to Value.
            if (call.call == Call::Restart) continue;
            edits.push_back({call.call == Call::BeginEdit ? GestureLedger::Kind::Begin
                             : call.call == Call::EndEdit ? GestureLedger::Kind::End
                                                          : GestureLedger::Kind::Value,
                             call.id, call.value});
        }
        edits_taken_ = handler_.calls.size();
        forget_taken_calls();
        return edits;
    }

    std::optional<std::vector<uint8_t>> save_state() override {
        auto bytes = instance_.save_state();
        if (!bytes) return std::nullopt;
        return std::vector<uint8_t>(bytes->begin(), bytes->end());
    }

    bool load_state(std::span<const uint8_t> bytes) override {
        // Hosts' streams move state in pieces; so does this one.
        return instance_.load_state(std::string(bytes.begin(), bytes.end()), 61) == kResultOk;
    }

    Vst3Instance& instance() { return instance_; }

    // The editor through IPlugView: created, sized, given its frame, attached, as hosts do.
    std::unique_ptr<EditorWindow> open_editor(RunLoop& loop, const MakeParentWindow& make_parent,
                                              std::string& error) override {
        IEditController* controller = instance_.controller();
        // The view pointer is taken as an IPlugView without a query; a null result means the
        // controller offers no editor.
        auto* view = reinterpret_cast<IPlugView*>(
            controller->vtbl->create_view(controller, kViewTypeEditor));
        if (view == nullptr) {
            error = "the plug-in has no editor view";
            return nullptr;
        }
        // The window owns the view from here on, so each early return below destroys it and its
        // destructor releases the view; attached stays false, so removed is not called for a view
        // never attached.
        auto window = std::make_unique<Vst3EditorWindow>(view, loop);
        if (view->vtbl->is_platform_type_supported(view, native_platform_type) != kResultTrue) {
            error = std::string("the plug-in cannot embed into windows of type ") +
                    native_platform_type;
            return nullptr;
        }
        ViewRect rect{};
        // An empty or inverted rectangle counts as no size; for example left 0, right 800, top 0,
        // bottom 600 gives an 800 by 600 window.
        if (view->vtbl->get_size(view, &rect) != kResultOk || rect.right <= rect.left ||
            rect.bottom <= rect.top) {
            error = "the view reports no size";
            return nullptr;
        }
        window->width = static_cast<uint32_t>(rect.right - rect.left);
        window->height = static_cast<uint32_t>(rect.bottom - rect.top);
        // The parent is made at the view's own size; a zero handle means it could not be made.
        const uintptr_t parent = make_parent(window->width, window->height);
        // The frame is set before attachment so the view can ask it for resizes as soon as it is
        // attached.
        view->vtbl->set_frame(view, window->frame.frame());
        if (parent == 0 || view->vtbl->attached(view, reinterpret_cast<void*>(parent),
                                                native_platform_type) != kResultOk) {
            error = "attaching the view failed";
            return nullptr;
        }
        window->attached = true;
        return window;
    }

private:
    void forget_taken_calls() {
        // Example: with 5 logged calls, changes_taken_ at 5 and edits_taken_ at 3, nothing is
        // cleared; once the edits reader also reaches 5, the log empties and both positions return
        // to 0.
        if (changes_taken_ < handler_.calls.size() || edits_taken_ < handler_.calls.size()) return;
        handler_.calls.clear();
        changes_taken_ = edits_taken_ = 0;
    }

    // A linear scan of every parameter, run on each param_value and set_param call.
    bool has_param(uint32_t id) const {
        IEditController* ec = instance_.controller();
        const int32_t count = ec->vtbl->get_parameter_count(ec);
        for (int32_t i = 0; i < count; ++i) {
            ParameterInfo info{};
            if (ec->vtbl->get_parameter_info(ec, i, info) == kResultOk && info.id == id)
                return true;
        }
        return false;
    }

private:
    class Vst3EditorWindow final : public EditorWindow {
    public:
        Vst3EditorWindow(IPlugView* view, RunLoop& loop) : view(view), frame(loop) {}
        ~Vst3EditorWindow() override {
            // Teardown runs in the reverse order of open_editor: removed if attached, then the
            // frame is cleared, then the view is released.
            if (attached) view->vtbl->removed(view);
            view->vtbl->set_frame(view, nullptr);
            release(view);
        }
        IPlugView* view;
        PlugFrame frame;
        bool attached = false;
    };

    // Members are destroyed in reverse order, so the module stays loaded until the component has
    // been released.
    std::shared_ptr<Vst3Library> library_; // declared first: destroyed after the instance
    // application_ and handler_ are declared before instance_, so they are still alive while
    // instance_ is destroyed.
    HostApplication application_;
    ComponentHandler handler_;
    Vst3Instance instance_;
    ParameterChanges changes_;
    EventList events_;
    // Parameter values set while active, waiting for the next process call.
    std::vector<ParamChange> pending_;
    std::size_t changes_taken_ = 0; // handler calls read by take_reported_changes
    std::size_t edits_taken_ = 0;   // and by take_reported_edits
    bool active_ = false;
};

class Vst3Module final : public PluginModule {
public:
    explicit Vst3Module(std::shared_ptr<Vst3Library> library) : library_(std::move(library)) {}

    std::vector<PluginListing> list() const override {
        std::vector<PluginListing> listings;
        IPluginFactory* f = library_->factory();
        // IPluginFactory2 is optional; without it, listings carry no vendor, version or features.
        auto* f2 = query<IPluginFactory2>(f, iid::IPluginFactory2);
        const int32_t count = f->vtbl->count_classes(f);
        for (int32_t i = 0; i < count; ++i) {
            PClassInfo info{};
            if (f->vtbl->get_class_info(f, i, &info) != kResultOk ||
                fixed_text(info.category, sizeof info.category) != "Audio Module Class")
                continue;
            PluginListing listing;
            listing.id = uid_text(info.cid);
            listing.name = fixed_text(info.name, sizeof info.name);
            PClassInfo2 info2{};
            if (f2 != nullptr && f2->vtbl->get_class_info2(f2, i, &info2) == kResultOk) {
                listing.vendor = fixed_text(info2.vendor, sizeof info2.vendor);
                listing.version = fixed_text(info2.version, sizeof info2.version);
                // Subcategories are split on '|': "Fx|Delay" gives "Fx" and then "Delay", since
                // the last substr runs to the end once find returns npos; an empty string adds no
                // features.
                std::string subcategories =
                    fixed_text(info2.sub_categories, sizeof info2.sub_categories);
                std::size_t start = 0;
                while (start <= subcategories.size() && !subcategories.empty()) {
                    const std::size_t bar = subcategories.find('|', start);
                    listing.features.push_back(subcategories.substr(start, bar - start));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
            }
            listings.push_back(std::move(listing));
        }
        if (f2 != nullptr) release(f2);
        return listings;
    }

    std::unique_ptr<PluginInstance> create(const std::string& plugin_id) override {
        IPluginFactory* f = library_->factory();
        const int32_t count = f->vtbl->count_classes(f);
        for (int32_t i = 0; i < count; ++i) {
            PClassInfo info{};
            if (f->vtbl->get_class_info(f, i, &info) != kResultOk ||
                uid_text(info.cid) != plugin_id)
                continue;
            void* obj = nullptr;
            // The component's reference passes to Vst3PluginInstance; a failed or null creation
            // gives nullptr.
            if (f->vtbl->create_instance(f, info.cid, iid::IComponent.bytes, &obj) != kResultOk ||
                obj == nullptr)
                return nullptr;
            auto instance =
                std::make_unique<Vst3PluginInstance>(library_, static_cast<IComponent*>(obj));
            // On failure the unique_ptr destroys the half-made instance before nullptr is
            // returned.
            if (!instance->initialize()) return nullptr;
            return instance;
        }
        return nullptr;
    }

private:
    std::shared_ptr<Vst3Library> library_;
};

} // namespace

std::shared_ptr<Vst3Library> Vst3Library::open(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return nullptr;
    }
#if defined(_WIN32)
    using Entry = bool (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "InitDll"));
    auto exit = reinterpret_cast<Entry>(dlsym(handle, "ExitDll"));
    // On Windows both hooks are optional: a missing InitDll counts as success, and a missing
    // ExitDll is simply never called.
    const bool entered = entry == nullptr || entry();
#else
    using Entry = bool (*)(void*);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    // Elsewhere both hooks are required, and the entry receives the library handle.
    if (entry == nullptr || exit == nullptr) {
        error = "no ModuleEntry/ModuleExit in " + path;
        dlclose(handle);
        return nullptr;
    }
    const bool entered = entry(handle);
#endif
    if (!entered) {
        error = "module entry failed";
        dlclose(handle);
        return nullptr;
    }
    auto get_factory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
    IPluginFactory* factory = get_factory != nullptr ? get_factory() : nullptr;
    if (factory == nullptr) {
        error = "no plug-in factory in " + path;
        // The entry has already succeeded here, so the exit runs before the library is unloaded.
        if (exit != nullptr) exit();
        dlclose(handle);
        return nullptr;
    }
    return std::shared_ptr<Vst3Library>(new Vst3Library(handle, exit, get_factory, factory));
}

Vst3Library::~Vst3Library() {
    // The factory is released before the module exit runs and before the unload.
    release(factory_);
    if (exit_ != nullptr) exit_();
    dlclose(handle_);
}

std::string uid_text(const char* bytes, bool com_order) {
    unsigned char b[16];
    // Example: for bytes 01 02 03 04 05 06 07 08 and so on, COM order swaps within the first
    // 4-byte group and then within the next two 2-byte groups, so the text begins 04030201 0605
    // 0807, and the last eight bytes stay as they are.
    std::memcpy(b, bytes, 16);
    if (com_order) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
        std::swap(b[4], b[5]);
        std::swap(b[6], b[7]);
    }
    std::string text;
    char hex[3];
    for (unsigned char byte : b) {
        std::snprintf(hex, sizeof hex, "%02X", byte);
        text += hex;
    }
    return text;
}

std::string vst3_library_path(const std::string& bundle_path) {
    namespace fs = std::filesystem;
    const fs::path bundle(bundle_path);
    std::error_code ec;
    // A path that is already a file is taken as the library itself; otherwise "/p/Foo.vst3"
    // becomes "/p/Foo.vst3/Contents/x86_64-linux/Foo.so" on Linux, the stem giving "Foo".
    if (fs::is_regular_file(bundle, ec)) return bundle_path;
    return (bundle / "Contents" / architecture_folder /
            (bundle.stem().string() + library_extension))
        .string();
}

std::unique_ptr<PluginModule> open_vst3_module(const std::string& path, std::string& error) {
    auto library = Vst3Library::open(vst3_library_path(path), error);
    if (library == nullptr) return nullptr;
    return std::make_unique<Vst3Module>(std::move(library));
}

} // namespace quorvin::host
