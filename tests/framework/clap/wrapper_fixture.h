/*
 * Builds a test fixture that creates one GainPlugin through the CLAP entry's factory against a
 * stub host, initialises it and fetches its params and state extensions. TestHost answers only the
 * params extension. It counts flush requests and records each rescan together with its calling
 * thread, so tests can check both. Tests call activate before run. run fills both channels with a
 * constant and processes them in place, feeding the queued input events once, while output events
 * stay in out until a test clears them.
 */
#pragma once

// One wrapped GainPlugin instance with a minimal host around it.

#include "clap/entry.h"
#include "event_lists.h"
#include "gain_test_plugin.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace clap_test {

using Entry = fw::clap::Entry<gain_test::GainPlugin>;
using Wrapper = fw::clap::Wrapper<gain_test::GainPlugin>;

struct TestHost {
    TestHost() {
        host.clap_version = CLAP_VERSION;
        // host_data points back at this object so the static callbacks can reach it, so the
        // TestHost must stay at this address while the plugin holds the host.
        host.host_data = this;
        host.name = "test host";
        host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<TestHost*>(h->host_data);
            // Any other extension id gets null, so the plugin sees a host that offers only the
            // params extension.
            return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &self->params : nullptr;
        };
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
        // Each rescan keeps its flags and the calling thread; the state-load test checks both.
        params.rescan = [](const clap_host_t* h, uint32_t flags) {
            static_cast<TestHost*>(h->host_data)
                ->rescans.push_back({flags, std::this_thread::get_id()});
        };
        params.clear = [](const clap_host_t*, clap_id, uint32_t) {};
        params.request_flush = [](const clap_host_t* h) {
            ++static_cast<TestHost*>(h->host_data)->flush_requests;
        };
    }
    clap_host_t host{};
    clap_host_params_t params{};
    int flush_requests = 0;
    struct Rescan {
        uint32_t flags;
        std::thread::id thread;
    };
    std::vector<Rescan> rescans;
};

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
        // The host handed to the plugin is the fixture's own member, so it lives as long as the
        // plugin does.
        plugin = factory->create_plugin(factory, &host.host, Entry::descriptor()->id);
        ASSERT_NE(plugin, nullptr);
        // A failed assertion here returns from SetUp early, but plugin is already set, so TearDown
        // still destroys it.
        ASSERT_TRUE(plugin->init(plugin));
        params = static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state =
            static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    }
    void TearDown() override {
        if (plugin != nullptr) plugin->destroy(plugin);
    }

    void activate(double rate = 48000.0, uint32_t max_frames = 4096) {
        ASSERT_TRUE(plugin->activate(plugin, rate, 1, max_frames));
        ASSERT_TRUE(plugin->start_processing(plugin));
    }

    // Runs one block in place with a constant input; returns the status.
    clap_process_status run(uint32_t frames, float input = 1.0f,
                            const clap_event_transport_t* transport = nullptr) {
        left.assign(frames, input);
        right.assign(frames, input);
        return run_prepared(frames, transport);
    }
    clap_process_status run_prepared(uint32_t frames,
                                     const clap_event_transport_t* transport = nullptr) {
        channels[0] = left.data();
        channels[1] = right.data();
        // The same channel pointers serve as input and output, so the block is processed in place
        // and left/right hold the result afterwards.
        audio = {channels, nullptr, 2, 0, 0};
        clap_process_t process{};
        process.frames_count = frames;
        process.transport = transport;
        process.audio_inputs = &audio;
        process.audio_outputs = &audio;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = in.get();
        process.out_events = out.get();
        const clap_process_status status = plugin->process(plugin, &process);
        // Queued input events are dropped after each block so the next block doesn't replay them;
        // out is left alone, so output events accumulate until a test clears out.values.
        in.clear();
        return status;
    }

    gain_test::GainPlugin& instance() { return Wrapper::from(plugin)->plugin(); }
    // Reaches the wrapped plugin's parameter values directly, bypassing the CLAP interface, so
    // tests can check what the host calls really changed.
    gain_test::Params& values() { return *instance().params(); }

    TestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    InputEvents in;
    OutputEvents out;
    std::vector<float> left, right;
    float* channels[2] = {};
    clap_audio_buffer_t audio{};
};

} // namespace clap_test
