/*
 * Loads a CLAP plug-in library and adapts it to the host's PluginModule and PluginInstance
 * interfaces. ClapLibrary owns the dlopen handle and the entry's init/deinit pair, and it is
 * shared by the module and by every instance it creates, so the code stays loaded until the last
 * instance is gone. ClapInstance builds the host-side tables the plug-in calls back into, pointing
 * each at itself through host_data, then queries the plug-in's extensions once after init.
 * Parameter changes go in as events, either through process while processing or through a params
 * flush otherwise. Values and gestures the plug-in reports come back through out_list_ into
 * reported_ and edits_, which the take_ methods empty. Timers and fds work only while an editor
 * window holds loop_.
 */
#include "clap_module.h"
#include "clap_event_list.h"
#include "run_loop.h"

#include "clap/abi.h"

#ifdef _WIN32
#include "win32_dlfcn.h"
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvin::host {
namespace {

using namespace fw::clap;

#ifdef _WIN32
// The window API named when asking the plug-in whether it can embed, when creating its gui and
// when handing it a parent.
constexpr const char* native_window_api = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* native_window_api = CLAP_WINDOW_API_X11;
#endif

// The dlopen handle and the entry's init/deinit pairing; instances keep it alive.
class ClapLibrary {
public:
    // Steps run in a fixed order: dlopen, look up clap_entry, check the version, init, get the
    // factory. Each failure sets error, undoes only the steps already done (deinit only once init
    // has succeeded) and returns null.
    static std::shared_ptr<ClapLibrary> open(const std::string& path, std::string& error) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* message = dlerror();
            error = message != nullptr ? message : "dlopen failed";
            return nullptr;
        }
        const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
        if (entry == nullptr || entry->init == nullptr || entry->get_factory == nullptr) {
            error = "no clap_entry in " + path;
            dlclose(handle);
            return nullptr;
        }
        // Any entry that declares a major version of 0 is refused before init is called.
        if (entry->clap_version.major < 1) {
            error = "unsupported CLAP version";
            dlclose(handle);
            return nullptr;
        }
        if (!entry->init(path.c_str())) {
            error = "clap_entry init failed";
            dlclose(handle);
            return nullptr;
        }
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr) {
            error = "no plug-in factory";
            entry->deinit();
            dlclose(handle);
            return nullptr;
        }
        // The constructor is private, so open is the only way to build one, and a returned library
        // has always completed init and has a factory.
        return std::shared_ptr<ClapLibrary>(new ClapLibrary(handle, entry, factory));
    }
    // Runs in the reverse order of open. It happens only after every ClapModule and ClapInstance
    // holding the shared_ptr has let go.
    ~ClapLibrary() {
        entry_->deinit();
        dlclose(handle_);
    }
    const clap_plugin_factory_t* factory() const { return factory_; }

private:
    ClapLibrary(void* handle, const clap_plugin_entry_t* entry,
                const clap_plugin_factory_t* factory)
        : handle_(handle), entry_(entry), factory_(factory) {}
    void* handle_;
    const clap_plugin_entry_t* entry_;
    const clap_plugin_factory_t* factory_;
};

class ClapInstance final : public PluginInstance {
public:
    // The host tables are members whose addresses are given to the plug-in, and host_data points
    // at this. The instance must therefore stay at one address for its whole life, which
    // ClapModule::create ensures by building it with make_unique.
    ClapInstance(std::shared_ptr<ClapLibrary> library) : library_(std::move(library)) {
        host_.clap_version = CLAP_VERSION;
        host_.host_data = this;
        host_.name = "quorvin_host";
        host_.vendor = "Quorvin";
        host_.url = "";
        host_.version = "1.0";
        // Returns the addresses of this instance's own extension tables for the six known ids, and
        // null for a null or unknown id.
        host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<ClapInstance*>(h->host_data);
            if (id == nullptr) return nullptr;
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->host_params_;
            if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &self->thread_check_;
            if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &self->host_state_;
            if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &self->timer_support_;
            if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &self->fd_support_;
            if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &self->log_;
            return nullptr;
        };
        host_.request_restart = [](const clap_host_t*) {};
        host_.request_process = [](const clap_host_t*) {};
        host_.request_callback = [](const clap_host_t*) {};
        host_params_.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
        host_params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        // Only records the request. answer_flush_request acts on it later, from the calling
        // thread.
        host_params_.request_flush = [](const clap_host_t* h) {
            static_cast<ClapInstance*>(h->host_data)->flush_requested_ = true;
        };
        // The harness drives everything from one thread, which plays both roles.
        thread_check_.is_main_thread = [](const clap_host_t*) { return true; };
        thread_check_.is_audio_thread = [](const clap_host_t*) { return true; };
        host_state_.mark_dirty = [](const clap_host_t*) {};
        // Severity is ignored, and a null message is dropped. Messages pile up until take_host_log
        // empties them.
        log_.log = [](const clap_host_t* h, clap_log_severity, const char* message) {
            if (message != nullptr)
                static_cast<ClapInstance*>(h->host_data)->log_messages_.emplace_back(message);
        };
        // Timers and fds live in the run loop of the open editor's window; none without one.
        timer_support_.register_timer = [](const clap_host_t* h, uint32_t period_ms,
                                           clap_id* timer_id) {
            // Registration fails unless an editor is open (loop_ set), timer_id is non-null and
            // the plug-in itself offers the timer-support extension. The callback calls that
            // extension's on_timer.
            auto* self = static_cast<ClapInstance*>(h->host_data);
            const auto* timers =
                self->plugin_extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
            if (self->loop_ == nullptr || timer_id == nullptr || timers == nullptr) return false;
            *timer_id = self->loop_->add_timer(
                period_ms, [self, timers](uint32_t id) { timers->on_timer(self->plugin_, id); });
            return true;
        };
        timer_support_.unregister_timer = [](const clap_host_t* h, clap_id timer_id) {
            auto* self = static_cast<ClapInstance*>(h->host_data);
            return self->loop_ != nullptr && self->loop_->remove_timer(timer_id);
        };
        // Like timers, fd registration needs an open editor and the plug-in's own fd-support
        // extension, otherwise it returns false.
        fd_support_.register_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t) {
            auto* self = static_cast<ClapInstance*>(h->host_data);
            const auto* fds =
                self->plugin_extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
            if (self->loop_ == nullptr || fds == nullptr) return false;
            return self->loop_->add_fd(fd, [self, fds](int ready) {
                fds->on_fd(self->plugin_, ready, CLAP_POSIX_FD_READ);
            });
        };
        fd_support_.modify_fd = [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; };
        fd_support_.unregister_fd = [](const clap_host_t* h, int fd) {
            auto* self = static_cast<ClapInstance*>(h->host_data);
            return self->loop_ != nullptr && self->loop_->remove_fd(fd);
        };
        out_list_.ctx = this;
        // Always returns true, so a plug-in never sees a full queue. Non-core events and
        // undersized events are accepted and dropped. A parameter value goes to reported_, edits_
        // and tell_reported_value. A gesture begin or end goes only to edits_, with 0.0 as its
        // value.
        out_list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* h) {
            auto* self = static_cast<ClapInstance*>(l->ctx);
            if (h->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
            if (h->type == CLAP_EVENT_PARAM_VALUE && h->size >= sizeof(clap_event_param_value_t)) {
                const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(h);
                self->reported_.push_back({e.param_id, e.value});
                self->edits_.push_back({GestureLedger::Kind::Value, e.param_id, e.value});
                self->tell_reported_value({e.param_id, e.value});
            } else if ((h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                        h->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                       h->size >= sizeof(clap_event_param_gesture_t)) {
                const auto& e = *reinterpret_cast<const clap_event_param_gesture_t*>(h);
                self->edits_.push_back({h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN
                                            ? GestureLedger::Kind::Begin
                                            : GestureLedger::Kind::End,
                                        e.param_id, 0.0});
            }
            return true;
        };
    }

    // Returns false if the factory knows no plug-in with this id or if init fails. In the second
    // case the plug-in is destroyed and plugin_ reset, so the destructor skips it. Any extension
    // pointer may stay null, and every user checks for that.
    bool create(const std::string& id) {
        const auto* factory = library_->factory();
        plugin_ = factory->create_plugin(factory, &host_, id.c_str());
        if (plugin_ == nullptr) return false;
        if (!plugin_->init(plugin_)) {
            plugin_->destroy(plugin_);
            plugin_ = nullptr;
            return false;
        }
        params_ = static_cast<const clap_plugin_params_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        audio_ports_ = static_cast<const clap_plugin_audio_ports_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
        note_ports_ = static_cast<const clap_plugin_note_ports_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_NOTE_PORTS));
        return true;
    }

    // Teardown runs deactivate, then any last flush, then destroy. library_ is a member and is
    // released only after this body, so the plug-in is destroyed before the library can deinit and
    // unload.
    ~ClapInstance() override {
        if (plugin_ == nullptr) return;
        deactivate();
        answer_flush_request(); // as a host does before it lets a plug-in go
        plugin_->destroy(plugin_);
    }

    // Reads only the first port in each direction. For example, a plug-in with a stereo input port
    // and a mono sidechain reports 2 input channels. note_inputs is a count of note ports, not of
    // channels.
    PortLayout ports() const override {
        PortLayout layout;
        if (audio_ports_ != nullptr) {
            clap_audio_port_info_t info{};
            if (audio_ports_->count(plugin_, true) > 0 &&
                audio_ports_->get(plugin_, 0, true, &info))
                layout.audio_input_channels = info.channel_count;
            if (audio_ports_->count(plugin_, false) > 0 &&
                audio_ports_->get(plugin_, 0, false, &info))
                layout.audio_output_channels = info.channel_count;
        }
        if (note_ports_ != nullptr) layout.note_inputs = note_ports_->count(plugin_, true);
        return layout;
    }

    // Entries whose get_info fails are skipped, so the list can be shorter than count. strnlen
    // bounds the fixed-size name fields, which may not be terminated.
    std::vector<ParamInfo> params() const override {
        std::vector<ParamInfo> list;
        if (params_ == nullptr) return list;
        const uint32_t count = params_->count(plugin_);
        for (uint32_t i = 0; i < count; ++i) {
            clap_param_info_t info{};
            if (!params_->get_info(plugin_, i, &info)) continue;
            ParamInfo p;
            p.id = info.id;
            p.name.assign(info.name, strnlen(info.name, sizeof info.name));
            p.module.assign(info.module, strnlen(info.module, sizeof info.module));
            p.min = info.min_value;
            p.max = info.max_value;
            p.default_value = info.default_value;
            p.stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
            p.hidden = (info.flags & CLAP_PARAM_IS_HIDDEN) != 0;
            p.automatable = (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
            list.push_back(std::move(p));
        }
        return list;
    }

    std::optional<double> param_value(uint32_t id) const override {
        double value = 0.0;
        if (params_ == nullptr || !params_->get_value(plugin_, id, &value)) return std::nullopt;
        return value;
    }

    // The 256-byte buffer is zeroed first, so the text ends at the buffer's size even if the
    // plug-in writes nothing.
    std::optional<std::string> value_to_text(uint32_t id, double value) const override {
        char text[256] = {};
        if (params_ == nullptr || !params_->value_to_text(plugin_, id, value, text, sizeof text))
            return std::nullopt;
        return std::string(text);
    }

    std::optional<double> text_to_value(uint32_t id, const std::string& text) const override {
        double value = 0.0;
        if (params_ == nullptr || !params_->text_to_value(plugin_, id, text.c_str(), &value))
            return std::nullopt;
        return value;
    }

    // Deactivates first so a second call can re-activate at a new rate. If activation works but
    // start_processing fails, this returns false with active_ still true, so a later deactivate
    // still reaches the plug-in.
    bool activate(double sample_rate, uint32_t max_frames) override {
        deactivate();
        if (!plugin_->activate(plugin_, sample_rate, 1, max_frames)) return false;
        active_ = true;
        processing_ = plugin_->start_processing(plugin_);
        return processing_;
    }

    // Does nothing unless active. stop_processing is called only when processing had started, and
    // always before deactivate.
    void deactivate() override {
        if (!active_) return;
        if (processing_) plugin_->stop_processing(plugin_);
        processing_ = false;
        plugin_->deactivate(plugin_);
        active_ = false;
    }

    // Fails at once unless processing has started. Changes queued by set_param go first, all at
    // frame 0, ahead of the block's own events. The event list is rebuilt for every block.
    bool process(const AudioBlock& block) override {
        if (!processing_) return false;
        events_.clear();
        for (const ParamChange& change : pending_)
            events_.param(0, change.id, change.value);
        pending_.clear();
        for (const HostEvent& e : block.events)
            add_event(e);

        // Two channels are assumed on both sides. With no input, the plug-in gets no input buffer
        // at all, rather than null channel pointers.
        float* inputs[2] = {const_cast<float*>(block.input ? block.input[0] : nullptr),
                            const_cast<float*>(block.input ? block.input[1] : nullptr)};
        clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0};
        float* outputs[2] = {block.output[0], block.output[1]};
        clap_audio_buffer_t out{outputs, nullptr, 2, 0, 0};
        clap_event_transport_t transport{};
        // Flags stay zero unless the block carries a tempo, so only the tempo flag is ever set.
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        if (block.tempo) {
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
            transport.tempo = *block.tempo;
        }
        clap_process_t process{};
        process.steady_time = static_cast<int64_t>(steady_time_);
        process.frames_count = block.frames;
        process.transport = &transport;
        process.audio_inputs = block.input ? &in : nullptr;
        process.audio_inputs_count = block.input ? 1 : 0;
        process.audio_outputs = &out;
        process.audio_outputs_count = 1;
        process.in_events = events_.get();
        process.out_events = &out_list_;
        // steady_time_ counts frames across blocks and is read before it is advanced. With
        // 512-frame blocks, the blocks see 0, 512 and 1024.
        steady_time_ += block.frames;
        // Any status other than CLAP_PROCESS_ERROR counts as success.
        return plugin_->process(plugin_, &process) != CLAP_PROCESS_ERROR;
    }

    // While processing, the change is queued for the next process call and true is returned at
    // once. Otherwise it is delivered through a params flush with a one-event list, and anything
    // the plug-in reports back lands in reported_ and edits_ right away.
    bool set_param(uint32_t id, double value) override {
        if (params_ == nullptr) return false;
        if (processing_) {
            pending_.push_back({id, value});
            return true;
        }
        ClapEventList list;
        list.param(0, id, value);
        params_->flush(plugin_, list.get(), &out_list_);
        return true;
    }

    // Answers any pending flush request first, so that values the plug-in asked to report are
    // collected before the list is handed over and emptied.
    std::vector<ParamChange> take_reported_changes() override {
        answer_flush_request();
        return std::exchange(reported_, {});
    }

    std::vector<ReportedEdit> take_reported_edits() override {
        answer_flush_request();
        return std::exchange(edits_, {});
    }

    // While processing, the next block collects what the plug-in has; otherwise a flush does.
    void answer_flush_request() {
        // When processing, no flush is done: the next process call passes out_list_ and collects
        // the output there. The flag is cleared in every case.
        if (flush_requested_ && !processing_ && params_ != nullptr) {
            ClapEventList empty;
            params_->flush(plugin_, empty.get(), &out_list_);
        }
        flush_requested_ = false;
    }

    std::vector<std::string> take_host_log() override { return std::exchange(log_messages_, {}); }

    std::optional<std::vector<uint8_t>> save_state() override {
        if (state_ == nullptr) return std::nullopt;
        std::vector<uint8_t> bytes;
        // The write callback appends at most 61 bytes per call and returns the number it took. For
        // example, a 150-byte state needs three calls, taking 61, 61 and 28 bytes.
        clap_ostream_t stream{&bytes, [](const clap_ostream_t* s, const void* data, uint64_t size) {
                                  auto* out = static_cast<std::vector<uint8_t>*>(s->ctx);
                                  const auto* p = static_cast<const uint8_t*>(data);
                                  // Take at most a few bytes per call: plug-ins must cope.
                                  const uint64_t n = std::min<uint64_t>(size, 61);
                                  out->insert(out->end(), p, p + n);
                                  return static_cast<int64_t>(n);
                              }};
        if (!state_->save(plugin_, &stream)) return std::nullopt;
        return bytes;
    }

    bool load_state(std::span<const uint8_t> bytes) override {
        if (state_ == nullptr) return false;
        struct Reader {
            std::span<const uint8_t> bytes;
            size_t position = 0;
        } reader{bytes};
        // The read callback returns at most 61 bytes and never more than remain. At the end of the
        // data it returns 0, which tells the plug-in the stream is finished.
        clap_istream_t stream{&reader, [](const clap_istream_t* s, void* data, uint64_t size) {
                                  auto* r = static_cast<Reader*>(s->ctx);
                                  const size_t n =
                                      std::min<size_t>({static_cast<size_t>(size), size_t{61},
                                                        r->bytes.size() - r->position});
                                  std::memcpy(data, r->bytes.data() + r->position, n);
                                  r->position += n;
                                  return static_cast<int64_t>(n);
                              }};
        return state_->load(plugin_, &stream);
    }

    // The editor through the gui extension: created, sized, embedded and shown, as hosts do.
    std::unique_ptr<EditorWindow> open_editor(RunLoop& loop, const MakeParentWindow& make_parent,
                                              std::string& error) override {
        // The checks run in this order: gui extension, at most one editor per instance (loop_
        // already set), then support for the native API in embedded (non-floating) mode.
        const auto* gui = plugin_extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (gui == nullptr) {
            error = "the plug-in has no gui extension";
            return nullptr;
        }
        if (loop_ != nullptr) {
            error = "an editor is open already";
            return nullptr;
        }
        if (!gui->is_api_supported(plugin_, native_window_api, false)) {
            error =
                std::string("the plug-in cannot embed into windows of API ") + native_window_api;
            return nullptr;
        }
        // loop_ is set before gui create, so timers and fds the plug-in registers during create
        // already have a run loop. It is reset if create fails.
        loop_ = &loop;
        if (!gui->create(plugin_, native_window_api, false)) {
            loop_ = nullptr;
            error = "gui create failed";
            return nullptr;
        }
        // From here on, any failure returns null and drops window. Its destructor then destroys
        // the plug-in's gui and clears loop_, so no extra cleanup is written on these paths.
        auto window = std::make_unique<ClapEditorWindow>(*this, *gui);
        if (!gui->get_size(plugin_, &window->width, &window->height)) {
            error = "gui get_size failed";
            return nullptr;
        }
        clap_window_t parent{};
        parent.api = native_window_api;
        const uintptr_t handle = make_parent(window->width, window->height);
#ifdef _WIN32
        parent.win32 = reinterpret_cast<clap_hwnd>(handle);
#else
        parent.x11 = static_cast<clap_xwnd>(handle);
#endif
        // A zero handle from make_parent counts as failure, just like a refused set_parent.
        if (handle == 0 || !gui->set_parent(plugin_, &parent)) {
            error = "gui set_parent failed";
            return nullptr;
        }
        gui->show(plugin_);
        return window;
    }

private:
    // Closing the editor is done by destroying this object. It holds a reference to the instance,
    // so it must be destroyed before the instance. After it goes, timer and fd registration fail
    // again.
    class ClapEditorWindow final : public EditorWindow {
    public:
        ClapEditorWindow(ClapInstance& instance, const clap_plugin_gui_t& gui)
            : instance_(instance), gui_(gui) {}
        ~ClapEditorWindow() override {
            gui_.destroy(instance_.plugin_);
            instance_.loop_ = nullptr;
        }

    private:
        ClapInstance& instance_;
        const clap_plugin_gui_t& gui_;
    };

    // Asks the plug-in on every call, with no caching, so extensions such as gui and timer support
    // are looked up each time they are used.
    template <class Extension>
    const Extension* plugin_extension(const char* id) const {
        return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }

    // Notes go either as MIDI or as CLAP note events. For MIDI, the key is clamped to 0..127 and
    // the velocity is scaled and rounded. For example, a velocity of 0.5 gives 0.5 × 127 + 0.5 =
    // 64.
    void add_event(const HostEvent& e) {
        switch (e.kind) {
        case HostEvent::Kind::NoteOn:
        case HostEvent::Kind::NoteOff: {
            const bool on = e.kind == HostEvent::Kind::NoteOn;
            if (e.as_midi) {
                events_.midi(
                    e.frame, on ? 0x90 : 0x80, static_cast<uint8_t>(std::clamp<int>(e.key, 0, 127)),
                    static_cast<uint8_t>(std::clamp(e.velocity * 127.0 + 0.5, 0.0, 127.0)));
            } else {
                events_.note(e.frame, on, e.key, e.velocity);
            }
            break;
        }
        case HostEvent::Kind::Param:
            events_.param(e.frame, e.param_id, e.value);
            break;
        case HostEvent::Kind::Tempo:
            events_.tempo(e.frame, e.value);
            break;
        }
    }

    std::shared_ptr<ClapLibrary> library_;
    clap_host_t host_{};
    clap_host_params_t host_params_{};
    clap_host_thread_check_t thread_check_{};
    clap_host_state_t host_state_{};
    clap_host_timer_support_t timer_support_{};
    clap_host_posix_fd_support_t fd_support_{};
    clap_host_log_t log_{};
    std::vector<std::string> log_messages_;
    // Also serves as the flag for whether an editor is open, for open_editor and the timer and fd
    // callbacks.
    RunLoop* loop_ = nullptr; // while an editor is open
    clap_output_events_t out_list_{};
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    const clap_plugin_audio_ports_t* audio_ports_ = nullptr;
    const clap_plugin_note_ports_t* note_ports_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
    bool flush_requested_ = false;
    uint64_t steady_time_ = 0;
    ClapEventList events_;
    // Changes from set_param made while processing, which the next process call drains.
    std::vector<ParamChange> pending_;
    std::vector<ParamChange> reported_;
    std::vector<ReportedEdit> edits_;
};

class ClapModule final : public PluginModule {
public:
    explicit ClapModule(std::shared_ptr<ClapLibrary> library) : library_(std::move(library)) {}

    // Descriptors the factory returns as null are skipped. Null strings become empty. Features are
    // read up to the first null in their null-terminated array.
    std::vector<PluginListing> list() const override {
        std::vector<PluginListing> listings;
        const auto* factory = library_->factory();
        const uint32_t count = factory->get_plugin_count(factory);
        for (uint32_t i = 0; i < count; ++i) {
            const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, i);
            if (d == nullptr) continue;
            auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
            PluginListing listing{
                text(d->id), text(d->name), text(d->vendor), text(d->version), {}};
            for (auto f = d->features; f != nullptr && *f != nullptr; ++f)
                listing.features.emplace_back(*f);
            listings.push_back(std::move(listing));
        }
        return listings;
    }

    // Returns null when the plug-in cannot be created or initialised. The half-built instance is
    // then destroyed, and its destructor does nothing because plugin_ is null.
    std::unique_ptr<PluginInstance> create(const std::string& plugin_id) override {
        auto instance = std::make_unique<ClapInstance>(library_);
        if (!instance->create(plugin_id)) return nullptr;
        return instance;
    }

private:
    std::shared_ptr<ClapLibrary> library_;
};

} // namespace

// On failure, error holds the reason given by ClapLibrary::open.
std::unique_ptr<PluginModule> open_clap_module(const std::string& path, std::string& error) {
    auto library = ClapLibrary::open(path, error);
    if (!library) return nullptr;
    return std::make_unique<ClapModule>(std::move(library));
}

} // namespace quorvin::host
