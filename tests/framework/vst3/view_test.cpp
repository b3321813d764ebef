// IPlugView as hosts probe it before attaching (no X server needed).
#include "view_fixture.h"

#include <gtest/gtest.h>

namespace fw::vst3::testing {
namespace {

// Built without the fixture, straight through create for IEditController. create_view returns null
// even for the editor type. The final release reaching 0 shows that create's reference was the
// only one.
TEST(ViewWithoutEditor, APluginWithoutAnEditorHasNoView) {
    void* obj = nullptr;
    ASSERT_EQ(Wrapper<ProbePlugin>::create(iid::IEditController.bytes, &obj), kResultOk);
    auto* controller = static_cast<IEditController*>(obj);
    EXPECT_EQ(controller->vtbl->create_view(controller, kViewTypeEditor), nullptr);
    EXPECT_EQ(release(controller), 0u);
}

// The type must match exactly. Null, empty, a different case and a longer name all give no view.
TEST_F(ViewTest, EditorViewsAreNewWithOneReferenceAndOnlyForTheEditorType) {
    EXPECT_EQ(create_view(nullptr), nullptr);
    EXPECT_EQ(create_view(""), nullptr);
    EXPECT_EQ(create_view("Editor"), nullptr);
    EXPECT_EQ(create_view("editor2"), nullptr);

    // Each call gives a new object with a single reference, so add_ref reaches 2 and release comes
    // back to 1.
    IPlugView* first = create_view();
    IPlugView* second = create_view();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(add_ref(first), 2u);
    EXPECT_EQ(release(first), 1u);

    // The timer and event handler faces belong to the same object.
    auto* timer = query<ITimerHandler>(first, iid::ITimerHandler);
    // Each successful query adds a reference, so every face queried here is released before the
    // last release of first reaches 0.
    auto* events = query<IEventHandler>(first, iid::IEventHandler);
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(query<IPlugView>(timer, iid::IPlugView), first);
    // IPlugFrame is the host's interface, and the view does not answer for it.
    EXPECT_EQ(query<IPlugFrame>(first, iid::IPlugFrame), nullptr);
    release(first); // the IPlugView just queried
    release(timer);
    release(events);
    EXPECT_EQ(release(first), 0u);
    EXPECT_EQ(release(second), 0u);
    // sessions counts GUI contexts, and views that are created and released without attaching open
    // none.
    EXPECT_EQ(plugin.probe->sessions, 0) << "no GUI context before a window";
}

TEST_F(ViewTest, AViewKeepsItsControllerAlive) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    // The host lets go of the controller first; the view still writes through it.
    EXPECT_GT(add_ref(controller), 1u);
    const uint32_t held = release(controller);
    EXPECT_GE(held, 2u) << "the instance's and the view's references";
    EXPECT_EQ(release(view), 0u);
    // add_ref now returns held, one below what it would be with the view alive, so releasing the
    // view dropped exactly one controller reference.
    EXPECT_EQ(add_ref(controller), held);
    release(controller);
}

TEST_F(ViewTest, PlatformTypeSizeAndConstraints) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    const struct {
        const char* type;
        tresult expected;
    } types[] = {
        {"X11EmbedWindowID", kResultTrue},   {"HWND", kResultFalse}, {"NSView", kResultFalse},
        {"X11EmbedWindowIDs", kResultFalse}, {"", kResultFalse},     {nullptr, kResultFalse},
    };
    // Only the exact X11 embed string is supported. Null is printed as "(null)" because streaming
    // a null char pointer is undefined.
    for (const auto& t : types)
        EXPECT_EQ(view->vtbl->is_platform_type_supported(view, t.type), t.expected)
            << (t.type ? t.type : "(null)");

    ViewRect rect{};
    // The view reports a fixed 900 x 580 at the origin.
    ASSERT_EQ(view->vtbl->get_size(view, &rect), kResultOk);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 900);
    EXPECT_EQ(rect.bottom, 580);
    EXPECT_EQ(view->vtbl->get_size(view, nullptr), kInvalidArgument);
    EXPECT_EQ(view->vtbl->can_resize(view), kResultFalse);

    const struct {
        ViewRect rect;
        tresult expected;
    } sizes[] = {
        {{0, 0, 900, 580}, kResultOk},
        {{20, 30, 920, 610}, kResultOk},
        {{0, 0, 1200, 800}, kResultFalse},
        {{0, 0, 0, 0}, kResultFalse},
    };
    // on_size accepts any rect 900 wide and 580 tall at any offset, such as 20..920 by 30..610. It
    // refuses other sizes, including zero.
    for (auto s : sizes)
        EXPECT_EQ(view->vtbl->on_size(view, &s.rect), s.expected) << s.rect.right;
    EXPECT_EQ(view->vtbl->on_size(view, nullptr), kInvalidArgument);

    ViewRect wanted{10, 20, 1600, 1000};
    // The left and top are kept and the size is forced back to 900 x 580: right 10 + 900 = 910 and
    // bottom 20 + 580 = 600. The call still returns kResultTrue after changing the rect.
    ASSERT_EQ(view->vtbl->check_size_constraint(view, &wanted), kResultTrue);
    EXPECT_EQ(wanted.left, 10);
    EXPECT_EQ(wanted.top, 20);
    EXPECT_EQ(wanted.right, 910);
    EXPECT_EQ(wanted.bottom, 600);
    EXPECT_EQ(view->vtbl->check_size_constraint(view, nullptr), kInvalidArgument);

    // Not attached: keys and the wheel go on to the host; focus changes are fine.
    EXPECT_EQ(view->vtbl->on_key_down(view, u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->vtbl->on_key_up(view, u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->vtbl->on_wheel(view, 1.0f), kResultFalse);
    EXPECT_EQ(view->vtbl->on_focus(view, 1), kResultOk);
    // removed on a view that never attached returns kResultFalse rather than succeeding.
    EXPECT_EQ(view->vtbl->removed(view), kResultFalse) << "never attached";
    EXPECT_EQ(release(view), 0u);
}

// A null parent and a non-X11 platform type are both argument errors, and neither opens the
// plugin's GUI state.
TEST_F(ViewTest, AttachRefusesParentsAndTypesItCannotUse) {
    IPlugView* view = create_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->vtbl->attached(view, nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
    EXPECT_EQ(view->vtbl->attached(view, reinterpret_cast<void*>(0x1234), kPlatformTypeHWND),
              kInvalidArgument);
    EXPECT_FALSE(plugin.state->is_open());
    EXPECT_EQ(release(view), 0u);
}

} // namespace
} // namespace fw::vst3::testing
