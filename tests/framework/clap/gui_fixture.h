/*
 * Sets up the gain probe with an editor, and a C host that offers it params, timer-support,
 * posix-fd-support and log. EditorGainPlugin's editor records its builds and frames in an
 * EditorProbe it shares with the test, and on request writes the gain or shows a knob. GuiHost
 * points host_data back at itself so its C callbacks can record every registered timer and fd,
 * each flush request and each log line. GuiInstance creates and initializes one wrapped plug-in,
 * looks up its extensions, and destroys it when it goes out of scope.
 */
#pragma once

// The gain probe with an editor, inside a host that offers the services an editor needs (params,
// timer-support, posix-fd-support) and records what the plug-in registers with them.

#include "clap/entry.h"
#include "event_lists.h"
#include "gain_test_plugin.h"

#include "drag_knob.h"
#include "framework/gui/editor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace clap_test {

// What the probe's editors saw: openings (each a fresh GUI context) and frames. A frame writes
// the gain through the host's setter when asked to, and shows a knob for it (test_support's
// drag_knob) while `knob` is set, counting the frames it set the gain in.
struct EditorProbe {
    // Each build of a new GUI context adds one, so every reopening of the editor should raise it
    // by one.
    int sessions = 0;
    int frames = 0;
    // An optional normalized value; the next frame writes it once.
    std::optional<double> gain_to_write;
    bool knob = false;
    int knob_sets = 0;
};

struct EditorGainPlugin : gain_test::GainPlugin {
    // The editor's fixed size, which the tests expect back from get_size.
    static constexpr fw::gui::Size size{900, 580};

    // Shared, so the editor's closures keep the probe alive and tests can read it through
    // instance().
    std::shared_ptr<EditorProbe> probe = std::make_shared<EditorProbe>();
    std::shared_ptr<fw::gui::EditorState> state = std::make_shared<fw::gui::EditorState>(size);

    // Each call makes a new Editor. Its closures copy the probe and params pointers, so they stay
    // valid for as long as that editor lives. The shared EditorState carries the open state that
    // tests query.
    std::unique_ptr<fw::gui::Editor> editor() const {
        fw::gui::EditorConfig config;
        config.state = state;
        config.build = [probe = probe](fw::gui::Context&) { ++probe->sessions; };
        config.update = [probe = probe, values = params()](fw::gui::Context& ctx,
                                                           fw::ParamSetter& setter) {
            ++probe->frames;
            if (probe->gain_to_write) setter.set_normalized(values->gain, *probe->gain_to_write);
            // Cleared after every frame, so a value requested once is written in only one frame.
            probe->gain_to_write.reset();
            if (probe->knob) {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("##probe", nullptr, ImGuiWindowFlags_NoDecoration);
                // Counts only the frames in which drag_knob reports that it set the gain.
                if (test_support::drag_knob(ctx, setter, values->gain)) ++probe->knob_sets;
                ImGui::End();
            }
        };
        return std::make_unique<fw::gui::Editor>(std::move(config));
    }
};
// Having editor() makes EditorGainPlugin meet the concept while the bare GainPlugin does not. The
// tests show the wrapper offering a gui only for the first.
static_assert(fw::PluginWithEditor<EditorGainPlugin>);
static_assert(!fw::PluginWithEditor<gain_test::GainPlugin>);

struct GuiHost {
    // Both optional services are offered by default; a test turns one off to see how the plug-in
    // copes without it.
    explicit GuiHost(bool offer_timers = true, bool offer_fds = true)
        : offer_timers(offer_timers), offer_fds(offer_fds) {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "gui test host";
        host.vendor = host.url = host.version = "";
        // Compares extension ids as exact strings. Timer and fd support give null when they are
        // not offered, exactly as if the host lacked them.
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<GuiHost*>(h->host_data);
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
            if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && self->offer_timers)
                return &self->timer_support;
            if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && self->offer_fds)
                return &self->fd_support;
            if (std::strcmp(id, "clap.log") == 0) return &self->log_support; // the published id
            return nullptr;
        };
        // Restart, process and callback requests are all accepted and ignored.
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
        params.rescan = [](const clap_host_t*, uint32_t) {};
        params.clear = [](const clap_host_t*, clap_id, uint32_t) {};
        // Counts flush requests, so tests can tell when the plug-in has parameter output waiting.
        params.request_flush = [](const clap_host_t* h) {
            ++static_cast<GuiHost*>(h->host_data)->flush_requests;
        };
        // Ids start at 7 and rise by one with each registration, so the first timer registered is
        // always 7. The period is stored as given.
        timer_support.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
            auto* self = static_cast<GuiHost*>(h->host_data);
            *id = self->next_timer_id++;
            self->timers[*id] = period;
            return true;
        };
        timer_support.unregister_timer = [](const clap_host_t* h, clap_id id) {
            // Gives true only for a registered id, so a second unregister of the same id gives
            // false.
            return static_cast<GuiHost*>(h->host_data)->timers.erase(id) == 1;
        };
        fd_support.register_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            // Registering the same fd again overwrites its flags.
            static_cast<GuiHost*>(h->host_data)->fds[fd] = flags;
            return true;
        };
        fd_support.modify_fd = [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; };
        log_support.log = [](const clap_host_t* h, clap_log_severity severity, const char* msg) {
            static_cast<GuiHost*>(h->host_data)->log.push_back({severity, msg});
        };
        // As with timers, gives true only when the fd was registered.
        fd_support.unregister_fd = [](const clap_host_t* h, int fd) {
            return static_cast<GuiHost*>(h->host_data)->fds.erase(fd) == 1;
        };
    }

    clap_host_t host{};
    clap_host_params_t params{};
    clap_host_timer_support_t timer_support{};
    clap_host_posix_fd_support_t fd_support{};
    clap_host_log_t log_support{};
    bool offer_timers;
    bool offer_fds;
    int flush_requests = 0;
    clap_id next_timer_id = 7;
    std::map<clap_id, uint32_t> timers; // id -> period (ms)
    std::map<int, clap_posix_fd_flags_t> fds;
    std::vector<std::pair<int32_t, std::string>> log; // severity, message
};

// One wrapped instance of `P` with its gui extensions.
template <class P>
struct GuiInstance {
    using Wrapper = fw::clap::Wrapper<P>;
    using Entry = fw::clap::Entry<P>;

    // The extensions are looked up after init. Each pointer stays null when the plug-in does not
    // offer that extension.
    explicit GuiInstance(GuiHost& host) {
        plugin = Wrapper::create(&host.host, Entry::descriptor());
        EXPECT_NE(plugin, nullptr);
        EXPECT_TRUE(plugin->init(plugin));
        gui = extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        fd = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }
    // Destroys the plug-in when the instance goes out of scope, which is why copying is deleted.
    ~GuiInstance() { plugin->destroy(plugin); }
    GuiInstance(const GuiInstance&) = delete;

    template <class E>
    const E* extension(const char* id) const {
        return static_cast<const E*>(plugin->get_extension(plugin, id));
    }
    // Reaches the user plug-in object inside the wrapper, for example to read its probe or state.
    P& instance() { return Wrapper::from(plugin)->plugin(); }

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_posix_fd_support_t* fd = nullptr;
    const clap_plugin_params_t* params = nullptr;
};

} // namespace clap_test
