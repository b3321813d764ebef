// A host that keeps parameter values as 32-bit floats and answers each value the plug-in reports
// at once with its rounded copy (VST3: through setParamNormalized and the next block's queue;
// CLAP: as the next block's input event). The real editor in a real window under Xvfb links and
// unlinks nodes with the pointer; every link mask it writes, those past 2^24 that no float
// holds included, stays as written, is saved as written, and is written once.
#include <chrono>
#include <cmath>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

// Last: it brings Xlib's macros.
#include "host_editor_fixture.h"

namespace {

using namespace quorvin::host;
using std::chrono::milliseconds;

constexpr double links_max = 268435455.0; // one bit per pair of the eight nodes

struct Standard {
    const char* name;
    const char* path;
    bool plain_steps; // CLAP carries whole-number parameters as themselves, VST3 normalised
};
constexpr Standard standards[] = {{"CLAP", QUORVIN_CLAP_FILE, true},
                                  {"VST3", QUORVIN_VST3_BUNDLE, false}};

// The centre of node `k`'s disc on the Nodes page with eight nodes: a ring of radius 72 px
// around (381, 239), node 1 at the top, clockwise.
struct Point {
    int x;
    int y;
};
Point node(int k) {
    const double angle = -M_PI / 2.0 + k * M_PI / 4.0;
    return {int(std::lround(381.0 + 72.0 * std::cos(angle))),
            int(std::lround(239.0 + 72.0 * std::sin(angle)))};
}

// The mask's bit of nodes a < b (0-based): pairs of node 0 first, then of node 1, and so on.
uint32_t link_bit(int a, int b) {
    int bit = 0;
    for (int i = 0; i < a; ++i)
        bit += 7 - i;
    return 1u << (bit + b - a - 1);
}

// What the user does on the graph: drag node a onto node b (link, or unlink a linked pair), or
// right-click node a (unlink it from all), and the mask that follows.
struct Action {
    bool drag;
    int a;
    int b;
    uint32_t mask;
};

// From the default (nodes 1 and 2 linked): 5-8 joins (16777217); unlinked again; then the
// report's session, 3-5, 6-8 and 1-2 (67125249); then every other pair up to all 28.
std::vector<Action> actions() {
    std::vector<Action> list = {{true, 4, 7, 16777217}, {false, 4, 0, 1},
                                {false, 0, 0, 0},       {true, 2, 4, 16384},
                                {true, 5, 7, 67125248}, {true, 0, 1, 67125249}};
    uint32_t mask = list.back().mask;
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            if (!(mask & link_bit(a, b))) list.push_back({true, a, b, mask |= link_bit(a, b)});
    return list;
}

class NodeLinksEchoTest : public host_test::HostEditorTest {
protected:
    void TearDown() override {
        editor.reset(); // before the windows it lives in
        instance.reset();
        HostEditorTest::TearDown();
    }

    void start(const Standard& s) {
        std::string error;
        module = open_module(s.path, error);
        ASSERT_NE(module, nullptr) << s.path << ": " << error;
        instance = module->create(module->list().front().id);
        ASSERT_NE(instance, nullptr);
        for (const ParamInfo& info : instance->params()) {
            if (info.name == "Node Links") links = info.id;
            if (info.name == "Nodes") node_count = info.id;
        }
        ASSERT_TRUE(instance->activate(48000.0, 256));
        // Eight nodes: the host's own change, before the editor opens.
        ASSERT_TRUE(instance->set_param(node_count, s.plain_steps ? 8.0 : 1.0));
        instance->listen_to_reported_values([this](const ParamChange& change) {
            instance->set_param(change.id, static_cast<float>(change.value));
        });
        editor = open_editor(*instance);
        ASSERT_NE(editor, nullptr);
        steps(4);
        link_reports = 0;
    }

    // Frames of the editor, each followed by a block of audio, counting the mask's writes.
    void steps(int count) {
        for (int i = 0; i < count; ++i)
            for (const ReportedEdit& edit : frame_interval(*instance, true))
                link_reports += edit.kind == GestureLedger::Kind::Value && edit.id == links;
    }

    // One pointer event, then a frame to see it.
    void step_pointer(int type, Point at, unsigned button = Button1, unsigned held = 0) {
        pointer(type, at.x, at.y, button, held);
        steps(1);
    }

    void perform(const Action& action) {
        const Point from = node(action.a);
        step_pointer(MotionNotify, from);
        if (!action.drag) {
            step_pointer(ButtonPress, from, Button3);
            step_pointer(ButtonRelease, from, Button3, Button3Mask);
            return;
        }
        step_pointer(ButtonPress, from);
        const Point to = node(action.b);
        for (int s = 1; s <= 6; ++s)
            step_pointer(MotionNotify,
                         {from.x + (to.x - from.x) * s / 6, from.y + (to.y - from.y) * s / 6},
                         Button1, Button1Mask);
        step_pointer(ButtonRelease, to, Button1, Button1Mask);
    }

    std::unique_ptr<PluginModule> module;
    std::unique_ptr<PluginInstance> instance;
    std::unique_ptr<EditorWindow> editor;
    uint32_t links = 0;
    uint32_t node_count = 0;
    int link_reports = 0;
};

TEST_F(NodeLinksEchoTest, EveryLinkMaskSurvivesAHostThatEchoesIn32BitFloats) {
    for (const Standard& s : standards) {
        SCOPED_TRACE(s.name);
        start(s);
        if (HasFatalFailure()) return;
        ASSERT_EQ(instance->param_value(links), s.plain_steps ? 1.0 : 1.0 / links_max);
        for (const Action& action : actions()) {
            const std::string what = std::string(action.drag ? "drag " : "right-click ") +
                                     std::to_string(action.a + 1) +
                                     (action.drag ? "-" + std::to_string(action.b + 1) : "") +
                                     ", mask " + std::to_string(action.mask);
            link_reports = 0;
            perform(action);
            steps(20); // the echoes come back; the editor runs on, long past a double-click
            const double mask = action.mask;
            const double expected = s.plain_steps ? mask : mask / links_max;
            const double read = instance->param_value(links).value_or(-1.0);
            EXPECT_EQ(read, expected) << what << ": reads " << std::setprecision(17)
                                      << (s.plain_steps ? read : read * links_max);
            EXPECT_EQ(link_reports, 1) << what << ": written once, not again after its echo";
            const auto state = instance->save_state();
            ASSERT_TRUE(state.has_value());
            const std::string saved =
                "\"node_links\":{\"i32\":" + std::to_string(action.mask) + "}";
            const bool kept =
                std::string(state->begin(), state->end()).find(saved) != std::string::npos;
            EXPECT_TRUE(kept) << what << ": the saved state";
            if (read != expected || link_reports != 1 || !kept) break; // the next masks build on it
        }
        link_reports = 0;
        steps(60);
        EXPECT_EQ(link_reports, 0) << "a second of the editor idle writes nothing";
        editor.reset();
        instance.reset();
    }
}

} // namespace
