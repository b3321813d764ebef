// The gui extension as hosts probe it before any window exists (no X server needed).
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace clap_test {
namespace {

// From the same host, the plain GainPlugin offers none of the gui, timer and fd extensions, while
// the editor subclass offers all three.
TEST(ClapGuiTest, APluginWithoutAnEditorOffersNoGui) {
    GuiHost host;
    GuiInstance<gain_test::GainPlugin> plain(host);
    EXPECT_EQ(plain.gui, nullptr);
    EXPECT_EQ(plain.timer, nullptr);
    EXPECT_EQ(plain.fd, nullptr);

    GuiInstance<EditorGainPlugin> with_editor(host);
    EXPECT_NE(with_editor.gui, nullptr);
    EXPECT_NE(with_editor.timer, nullptr);
    EXPECT_NE(with_editor.fd, nullptr);
}

TEST(ClapGuiTest, EmbedsIntoTheNativeWindowApiOnly) {
    GuiHost host;
    GuiInstance<EditorGainPlugin> p(host);
    // Each case pairs an api string and a floating flag with whether both is_api_supported and
    // create must accept them. Only embedded, lowercase, exact "x11" passes; a null api must be
    // refused too.
    const struct {
        const char* api;
        bool floating;
        bool supported;
    } cases[] = {
        {"x11", false, true},    {"x11", true, false},      {"win32", false, false},
        {"cocoa", false, false}, {"wayland", false, false}, {"X11", false, false},
        {"x11 ", false, false},  {"", false, false},        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.api ? c.api : "(null)";
        EXPECT_EQ(p.gui->is_api_supported(p.plugin, c.api, c.floating), c.supported)
            << label << (c.floating ? " floating" : " embedded");
        EXPECT_EQ(p.gui->create(p.plugin, c.api, c.floating), c.supported) << label;
        // destroy runs after every case, including refused creates, so each create starts with no
        // gui open.
        p.gui->destroy(p.plugin);
    }
    const char* api = nullptr;
    bool floating = true;
    // The starting values are the opposite of the expected answer, so a call that wrote nothing
    // would fail.
    ASSERT_TRUE(p.gui->get_preferred_api(p.plugin, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
}

TEST(ClapGuiTest, FixedSizeAndNoResizing) {
    GuiHost host;
    GuiInstance<EditorGainPlugin> p(host);
    uint32_t width = 0, height = 0;
    // The size is only known after create.
    EXPECT_FALSE(p.gui->get_size(p.plugin, &width, &height)) << "no size before create";
    ASSERT_TRUE(p.gui->create(p.plugin, "x11", false));
    ASSERT_TRUE(p.gui->get_size(p.plugin, &width, &height));
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 580u);
    EXPECT_FALSE(p.gui->can_resize(p.plugin));
    clap_gui_resize_hints_t hints{};
    EXPECT_FALSE(p.gui->get_resize_hints(p.plugin, &hints));
    // A request for another size is not adjusted, and set_size accepts only exactly 900 x 580.
    width = 1200;
    height = 700;
    EXPECT_FALSE(p.gui->adjust_size(p.plugin, &width, &height));
    EXPECT_TRUE(p.gui->set_size(p.plugin, 900, 580));
    EXPECT_FALSE(p.gui->set_size(p.plugin, 901, 580));
    EXPECT_FALSE(p.gui->set_size(p.plugin, 900, 0));
    // The host's scale is accepted and changes nothing.
    EXPECT_TRUE(p.gui->set_scale(p.plugin, 2.0));
    ASSERT_TRUE(p.gui->get_size(p.plugin, &width, &height));
    EXPECT_EQ(width, 900u);
    EXPECT_EQ(height, 580u);
    // set_transient is refused, here with a null window.
    EXPECT_FALSE(p.gui->set_transient(p.plugin, nullptr));
    p.gui->destroy(p.plugin);
}

TEST(ClapGuiTest, CreateNeedsAHostTimerAndMakesOneEditorAtATime) {
    // Timers are off and fd support is on.
    GuiHost no_timers(false, true);
    GuiInstance<EditorGainPlugin> without(no_timers);
    EXPECT_FALSE(without.gui->create(without.plugin, "x11", false))
        << "the plug-in starts no thread: without host timers nothing would draw";

    GuiHost no_fds(true, false);
    GuiInstance<EditorGainPlugin> p(no_fds);
    ASSERT_TRUE(p.gui->create(p.plugin, "x11", false)) << "fd support is optional";
    // A second create while a gui exists is refused. After destroy, create works again.
    EXPECT_FALSE(p.gui->create(p.plugin, "x11", false));
    p.gui->destroy(p.plugin);
    EXPECT_TRUE(p.gui->create(p.plugin, "x11", false));
    p.gui->destroy(p.plugin);
    p.gui->destroy(p.plugin); // a second destroy is harmless
}

TEST(ClapGuiTest, SetParentRefusesWindowsItCannotUse) {
    GuiHost host;
    GuiInstance<EditorGainPlugin> p(host);
    clap_window_t window{};
    window.api = "x11";
    window.x11 = 0x1234;
    // set_parent before create is refused, even with an x11 api and a nonzero window id.
    EXPECT_FALSE(p.gui->set_parent(p.plugin, &window)) << "before create";
    ASSERT_TRUE(p.gui->create(p.plugin, "x11", false));
    // After create, a null window, a non-x11 api and a zero window id are each refused.
    EXPECT_FALSE(p.gui->set_parent(p.plugin, nullptr));
    window.api = "win32";
    EXPECT_FALSE(p.gui->set_parent(p.plugin, &window));
    window.api = "x11";
    window.x11 = 0;
    EXPECT_FALSE(p.gui->set_parent(p.plugin, &window));
    // The host's log says why no editor is shown, as an error (severity 3 in the published
    // list of log severities).
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].first, 3);
    EXPECT_EQ(host.log[0].second, "editor: the host gave no window; no editor is shown");
    // None of the refused parents left a timer or fd registered, and only one of the refusals was
    // logged.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
    // Show and hide without a window are accepted; a timer tick with no window does nothing.
    EXPECT_TRUE(p.gui->show(p.plugin));
    EXPECT_TRUE(p.gui->hide(p.plugin));
    // 7 is the first id GuiHost hands out, so this tick reaches the plug-in's timer id even though
    // the plug-in registered none.
    p.timer->on_timer(p.plugin, 7);
    EXPECT_EQ(p.instance().probe->frames, 0);
    p.gui->destroy(p.plugin);
    EXPECT_FALSE(p.gui->show(p.plugin)) << "after destroy";
}

} // namespace
} // namespace clap_test
