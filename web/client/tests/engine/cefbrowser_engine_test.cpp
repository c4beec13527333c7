// The browser object made by class name after the web view box's
// registration, driving a real page in the engine program under Xvfb: the
// owner gets the page's frames at the view size it answers, and a click,
// a key and the wheel sent as the object's messages reach the page (it
// repaints itself red, blue, then white when scrolled).
#include "web/client/cefbrowser.h"
#include "web/client/jweb.h"
#include "web/client/engine.h"

#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"
#include "tests/support/logcapture.h"
#include "tests/support/ui/loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct t_owner {
    object ob;
};

uint32_t s_pixel = 0;   // (5, 5) of the last whole frame, as the engine lays it out
int s_width = 0, s_height = 0, s_paints = 0;

void owner_viewrect(t_owner *, void *, _rect *r) { *r = {0, 0, 200.4, 150.5}; }

void owner_paint(t_owner *, void *, long popup, long n, double *rects, const void *buffer, int w, int h)
{
    if (popup || n < 1 || w < 6 || h < 6)
        return;
    ++s_paints;
    s_width = w;
    s_height = h;
    if (rects[0] <= 5 && rects[1] <= 5 && rects[0] + rects[2] > 5 && rects[1] + rects[3] > 5)
        std::memcpy(&s_pixel, (const char *)buffer + ((size_t)5 * w + 5) * 4, 4);
}

vekclass *s_owner;

void register_classes()
{
    cweb_initclass();
    s_owner = class_new("cefengineowner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
    class_addmethod(s_owner, (method)owner_viewrect, "getviewrect", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_paint, "onpaint", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_owner);
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, register_classes);
::testing::Environment *const s_juce = vektest::release_juce_at_end();

template <typename... A> void call(object *x, const char *name, A... args)
{
    method m = zgetfn(x, gensym(name));
    ASSERT_NE(m, nullptr) << name;
    ((void (*)(object *, A...))m)(x, args...);
}

bool shows(uint32_t argb)
{
    return vektest::run_until([argb] { return s_pixel == argb; }, 30);
}

TEST(CefBrowserEngine, APageDrivenByTheObjectsMessages)
{
    VEKTEST_NEEDS_DISPLAY();
    LogCapture log;
    vektest::pump();   // the message loop, which watches the engine program's pipe, runs before the first load
    object *owner = (object *)object_alloc(s_owner);
    object *x = (object *)object_new(gensym("nobox"), gensym("vekcefbrowser"), owner);
    ASSERT_TRUE(x) << "registered with the web view box";
    const std::string url = std::string("file://") + VEK_CEFBROWSER_PAGES + "/colours.html";
    object_method(x, gensym("loadurl"), gensym(url.c_str()));
    ASSERT_TRUE(shows(0xff00ff00)) << "green: " << std::hex << s_pixel << "\n" << log.text();
    EXPECT_EQ(s_width, 200);
    EXPECT_EQ(s_height, 150);   // 150.5 to the even neighbour

    const _pt at = {20.9, 30.2};
    call(x, "mousedown", (object *)nullptr, at, 16L);
    call(x, "mouseup", (object *)nullptr, at, 16L);
    EXPECT_TRUE(shows(0xffff0000)) << "red after the click: " << std::hex << s_pixel;
    call(x, "focusgained");
    call(x, "key", (object *)nullptr, 98L, 0L, 98L);
    call(x, "keyup", (object *)nullptr, 98L, 0L, 98L);
    EXPECT_TRUE(shows(0xff0000ff)) << "blue after the key: " << std::hex << s_pixel;
    call(x, "mousewheel", (object *)nullptr, at, 0L, 0.0, -2.2);
    EXPECT_TRUE(shows(0xffffffff)) << "white when scrolled down: " << std::hex << s_pixel;

    object_free(x);
    const int paints = s_paints;
    vektest::run_until([] { return false; }, 0.5);
    EXPECT_EQ(s_paints, paints) << "no frame after freeing";
    object_free(owner);
    vek_cef_shutdown();
}

} // namespace
