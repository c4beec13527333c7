// The browser object and its render handler against an owner double and a
// stand-in for the engine program: the owner's double geometry reaches the
// engine rounded (halves to even), paints hand over their dirty
// rectangles as doubles and the pixels untouched, the kernel's modifiers,
// buttons and wheel become the engine's events and then the program's
// input, and nothing reaches the owner before the first load or after the
// object is freed.
#include "web/client/cefbrowser.h"
#include "web/client/client.h"
#include "web/client/engine.h"
#include "web/client/renderhandler.h"

#include "tests/support/kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One call that reached the owner, with its arguments flattened to doubles in their order. The
// buffer address is kept for comparing, not for reading later.
struct Call {
    std::string name;
    std::vector<double> args;
    const void *buffer = nullptr;
    std::string pixels;   // read during the call, the only time they are valid
};

// Shared by all the owner methods below; each new Owner empties it.
std::vector<Call> s_calls;
// The answer of the view query, rounded by the handler to 10, 20, 300 and 201: two halves that go
// down to even, one plain round down and one up. A test that changes it has to put it back.
_rect s_view = {10.5, 20.5, 300.4, 200.6};

// Needs no fields of its own, since the calls are recorded in s_calls.
struct t_owner {
    object ob;
};

// The pixels are copied at once, while the caller's buffer is still valid; without a buffer the
// length is 0 and the copy is empty.
void record(const char *name, std::vector<double> args, const void *buffer = nullptr, size_t bytes = 0)
{
    s_calls.push_back({name, std::move(args), buffer, std::string((const char *)buffer, buffer ? bytes : 0)});
}

// Also pins the calling convention: the second argument is null, and the rectangle is the
// handler's own, to be filled in place.
void owner_viewrect(t_owner *, void *reserved, _rect *r)
{
    EXPECT_EQ(reserved, nullptr);
    EXPECT_TRUE(r->x == 0 && r->y == 0 && r->width == 0 && r->height == 0) << "zeros before the call";
    *r = s_view;
    record("getviewrect", {});
}

void owner_rootrect(t_owner *, void *, _rect *r)
{
    *r = {-0.5, 1.5, 2.5, 1919.5};
    record("getrootscreenrect", {});
}

// The offsets turn whole view coordinates into halves, one rounding up and one down: 3 becomes
// 103.5 and then 104, 4 becomes 4.5 and then 4.
void owner_screenpoint(t_owner *, void *, _pt *p, double vx, double vy)
{
    EXPECT_TRUE(p->x == 0 && p->y == 0);
    *p = {vx + 100.5, vy + 0.5};
    record("getscreenpoint", {vx, vy});
}

void owner_popupshow(t_owner *, void *, long show) { record("onpopupshow", {(double)show}); }

void owner_popupsize(t_owner *, void *, double x, double y, double w, double h) { record("onpopupsize", {x, y, w, h}); }

// Recorded as the popup flag, the number of rectangles, four numbers for each rectangle, then
// width and height.
void owner_paint(t_owner *, void *, long popup, long n, double *rects, const void *buffer, int w, int h)
{
    std::vector<double> args = {(double)popup, (double)n};
    args.insert(args.end(), rects, rects + n * 4);
    args.push_back(w);
    args.push_back(h);
    // Four bytes a pixel without row padding, so a buffer handed to a paint here must hold at
    // least w * h * 4 bytes: 16 for a page of 2 by 2.
    record("onpaint", std::move(args), buffer, (size_t)w * (size_t)h * 4);
}

// Unlike the render handler's calls, this one gets the browser object as second argument. Its
// address cannot be predicted, so only its being non-null is recorded, as 1. The 7 is an arbitrary
// answer to recognise at the caller.
void *owner_cursor(t_owner *, void *browser, void *cursor)
{
    record("oncursorchange", {(double)(browser != nullptr), (double)(t_ptr_int)cursor});
    return (void *)7;
}

// The first class has every method the tests expect to be called, the second has none.
vekclass *s_owner, *s_bare;

void *owner_new() { return object_alloc(s_owner); }

// The browser class is registered here along with the owners, so the tests can create it by name.
void register_classes()
{
    vekcefbrowser_initclass();
    s_owner = class_new("cefowner", (method)owner_new, nullptr, sizeof(t_owner), nullptr, 0);
    // The names and C signatures have to agree with what the callers look up and cast to. The
    // casts to method hide a mismatch from the compiler.
    class_addmethod(s_owner, (method)owner_viewrect, "getviewrect", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_rootrect, "getrootscreenrect", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_screenpoint, "getscreenpoint", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_popupshow, "onpopupshow", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_popupsize, "onpopupsize", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_paint, "onpaint", ATOM_CANT, 0);
    class_addmethod(s_owner, (method)owner_cursor, "oncursorchange", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_owner);
    s_bare = class_new("cefbareowner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
    class_register(gensym("nobox"), s_bare);
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, register_classes);

// Frees the owner at the end of the scope. Handlers declared after it are released before it, so
// they never outlive the object they point to.
struct Owner {
    explicit Owner(vekclass *c) : o((object *)object_alloc(c)) { s_calls.clear(); }
    ~Owner() { object_free(o); }
    object *o;
};

TEST(CefRenderHandler, RoundsToTheNearestWithHalvesToEven)
{
    // 2.5 and 3.5 reach their even neighbours from opposite sides, so plain rounding up of halves
    // would fail on the first. The last values cover NaN, both ends and infinity.
    const struct {
        double v;
        int engine;
    } cases[] = {{2.5, 2},      {3.5, 4},         {-2.5, -2},          {10.5, 10},       {20.5, 20},
                 {300.4, 300},  {200.6, 201},     {-0.6, -1},          {NAN, 0},         {1e12, INT_MAX},
                 {-1e12, INT_MIN}, {INFINITY, INT_MAX}};
    for (const auto &c : cases)
        EXPECT_EQ(vekcef::toint(c.v), c.engine) << c.v;
}

TEST(CefRenderHandler, AsksTheOwnerDirectlyAndRoundsItsAnswers)
{
    Owner owner(s_owner);
    VekCefRenderHandler::Ptr h(new VekCefRenderHandler(owner.o));
    // Filled with other numbers first, so a query that wrote nothing would be noticed.
    vekcef::Rect r{1, 2, 3, 4};
    h->GetViewRect(r);
    EXPECT_EQ(r, (vekcef::Rect{10, 20, 300, 201}));
    ASSERT_TRUE(h->GetRootScreenRect(r));
    EXPECT_EQ(r, (vekcef::Rect{0, 2, 2, 1920}));
    int sx = 0, sy = 0;
    ASSERT_TRUE(h->GetScreenPoint(3, 4, sx, sy));
    EXPECT_EQ(sx, 104);   // 103.5
    EXPECT_EQ(sy, 4);     // 4.5
    h->OnPopupShow(true);
    h->OnPopupShow(false);
    h->OnPopupSize({5, 6, 70, 80});
    // In the order made: 0 is the view rectangle, 1 the root rectangle, 2 the screen point, 3 and
    // 4 the popup's show and hide, 5 its size.
    ASSERT_EQ(s_calls.size(), 6u);
    EXPECT_EQ(s_calls[2].args, (std::vector<double>{3, 4}));
    EXPECT_EQ(s_calls[3].args, (std::vector<double>{1}));
    EXPECT_EQ(s_calls[4].args, (std::vector<double>{0}));
    EXPECT_EQ(s_calls[5].name, "onpopupsize");
    EXPECT_EQ(s_calls[5].args, (std::vector<double>{5, 6, 70, 80}));
}

TEST(CefRenderHandler, PaintsHandOverTheDirtyRectanglesAndThePixelsAsTheyAre)
{
    Owner owner(s_owner);
    VekCefRenderHandler::Ptr h(new VekCefRenderHandler(owner.o));
    const char pixels[16] = {};
    // Three rectangles with twelve different numbers, so a wrong order or stride in the flattened
    // block would show.
    h->OnPaint(vekcef::PaintElement::View, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, pixels, 2, 2);
    h->OnPaint(vekcef::PaintElement::Popup, {{0, 0, 2, 2}}, pixels, 2, 2);
    h->OnPaint(vekcef::PaintElement::View, {}, pixels, 2, 2);
    ASSERT_EQ(s_calls.size(), 2u) << "a paint of no rectangles has no block and is dropped";
    // View layer 0, three rectangles, their twelve numbers, then the page's 2 by 2.
    EXPECT_EQ(s_calls[0].args, (std::vector<double>{0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 2}));
    // The same address, not merely equal bytes: the handler makes no copy.
    EXPECT_EQ(s_calls[0].buffer, pixels);
    EXPECT_EQ(s_calls[1].args, (std::vector<double>{1, 1, 0, 0, 2, 2, 2, 2}));
}

TEST(CefRenderHandler, WithoutAnOwnerOrItsMethodsTheAnswersStandAsZeros)
{
    vekcef::Rect r{1, 2, 3, 4};
    int sx = 9, sy = 9;
    const char pixels[16] = {};
    {
        Owner owner(s_owner);
        // A handler that never had an owner and one whose owner was cleared have to behave alike,
        // so both run through the same loop.
        VekCefRenderHandler::Ptr none(new VekCefRenderHandler(nullptr)), cleared(new VekCefRenderHandler(owner.o));
        cleared->clearOwner();
        for (auto *h : {none.get(), cleared.get()}) {
            r = {1, 2, 3, 4};
            EXPECT_FALSE(h->GetRootScreenRect(r));
            EXPECT_EQ(r, (vekcef::Rect{1, 2, 3, 4})) << "left as it was";
            // The view rectangle is the exception among the queries: it is zeroed even without an
            // owner.
            h->GetViewRect(r);
            EXPECT_EQ(r, vekcef::Rect{});
            EXPECT_FALSE(h->GetScreenPoint(1, 1, sx, sy));
            h->OnPopupShow(true);
            h->OnPaint(vekcef::PaintElement::View, {{0, 0, 2, 2}}, pixels, 2, 2);
        }
        // The cleared handler's owner is still alive here and has all the methods, so an empty
        // record shows that the clearing itself cut it off.
        EXPECT_TRUE(s_calls.empty());
    }
    // With an owner present the query counts as answered, and the zeros set before the call are
    // rounded and returned with true.
    Owner bare(s_bare);
    VekCefRenderHandler::Ptr h(new VekCefRenderHandler(bare.o));
    r = {1, 2, 3, 4};
    EXPECT_TRUE(h->GetRootScreenRect(r)) << "an owner without the method still answers";
    EXPECT_EQ(r, vekcef::Rect{});
    EXPECT_TRUE(h->GetScreenPoint(5, 5, sx, sy));
    // It was 9 before, so the zero was really written.
    EXPECT_EQ(sx, 0);
    // No expectation follows, since a bare owner records nothing; the call only has to return.
    h->OnPaint(vekcef::PaintElement::View, {{0, 0, 2, 2}}, pixels, 2, 2);
}

TEST(CefBrowserEvents, KernelModifiersBecomeTheEnginesFlagsAndButtons)
{
    using namespace vekcef;
    // The held buttons are compared element by element, so their order counts: left, right,
    // middle, whatever the combination.
    const struct {
        long modifiers;
        uint32_t flags;
        std::vector<MouseButton> held;
    } cases[] = {
        {0, 0, {}},
        {1, CommandDown, {}},
        {2 | 4 | 8, ShiftDown | ControlDown | AltDown, {}},
        {16, LeftMouseButton, {MouseButton::Left}},
        {32, RightMouseButton, {MouseButton::Right}},
        {64, MiddleMouseButton, {MouseButton::Middle}},
        {16 | 32 | 64, LeftMouseButton | RightMouseButton | MiddleMouseButton,
         {MouseButton::Left, MouseButton::Right, MouseButton::Middle}},
        {256, CapsLockOn, {}},
        {128, AltDown, {}},   // the popup click
        {512, 0, {}},         // a key repeat has no flag
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.modifiers);
        EXPECT_EQ(event_flags(c.modifiers), c.flags);
        EXPECT_EQ(held_buttons(c.modifiers), c.held);
    }
    // Mouse positions are cut toward zero, not rounded: 10.9 gives 10 and -3.7 gives -3, where
    // toint would give 11 and -4.
    const MouseEvent e = mouse_event({10.9, -3.7}, 32);
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, -3);
    EXPECT_EQ(e.modifiers, (uint32_t)RightMouseButton);

    // The wheel steps are cut to whole numbers before they are multiplied by ten: 1.7 becomes 1
    // and then 10, not 17, and -0.9 becomes 0. NaN gives 0, and a huge step ends at INT_MAX.
    const struct {
        double x, y;
        int dx, dy;
    } wheels[] = {{1.7, -2.2, 10, -20}, {0.5, -0.9, 0, 0}, {0, 3, 0, 30}, {NAN, 1e300, 0, INT_MAX}};
    for (const auto &w : wheels) {
        // Starting at 1 makes an output that was never written differ from an expected 0.
        int dx = 1, dy = 1;
        wheel_deltas(w.x, w.y, dx, dy);
        EXPECT_EQ(dx, w.dx) << w.x;
        EXPECT_EQ(dy, w.dy) << w.y;
    }
}

/* The engine program's stand-in: every message of every view. */
struct Program : vekcef::ProgramDouble {
    // Installed for the lifetime of the object. A test declares it before the owner and the
    // browser, so that it is still there when they go and catches their last messages.
    Program() { vekcef::use_double(this); }
    ~Program() override { vekcef::use_double(nullptr); }
    void received(const vekweb::Message &m) override { messages.push_back(m); }
    std::vector<vekweb::Message> messages;
};

// Calls the method through a function type built from the arguments as written, with no conversion
// to the method's real parameters. A long therefore needs its "L" and a null object its cast; a
// plain 32 would build the wrong type.
template <typename... A> void call(object *x, const char *name, A... args)
{
    method m = zgetfn(x, gensym(name));
    // In a helper, a failed ASSERT leaves only the helper; the test itself goes on.
    ASSERT_NE(m, nullptr) << name;
    ((void (*)(object *, A...))m)(x, args...);
}

// A frame of a page of 2 by 2 with one dirty rectangle: x 1, y 0, width 1, height 2. The stride is
// in bytes, and the default of 8 is two pixels of four bytes with no padding.
vekweb::Message snapshot(uint32_t view, std::string pixels, int stride = 8)
{
    using vekweb::Value;
    return vekweb::make_message(vekweb::Kind::Snapshot, view,
                                {Value::integer(2), Value::integer(2), Value::integer(stride), Value::integer(1),
                                 Value::integer(0), Value::integer(1), Value::integer(2), Value::binary(pixels),
                                 Value::string("")});
}

TEST(CefBrowserObject, DrivesOnePageForItsOwnerBetweenItsFirstLoadAndItsFreeing)
{
    Program program;
    Owner owner(s_owner);
    object *x = (object *)object_new(gensym("nobox"), gensym("vekcefbrowser"), owner.o);
    ASSERT_TRUE(x);
    // Holds a reference of its own, so the handler can still be called after the browser object is
    // freed.
    VekCefRenderHandler::Ptr handler(vekcefbrowser_renderhandler(x));
    ASSERT_TRUE(handler);
    // Fractions that tell cutting from rounding: the messages must carry 10 and 20, while rounding
    // would give 11 for x.
    const _pt at = {10.7, 20.2};

    // no browser yet: input does nothing and nothing paints
    call(x, "mousedown", (object *)nullptr, at, 32L);
    call(x, "mousewheel", (object *)nullptr, at, 0L, 1.7, -2.2);
    call(x, "key", (object *)nullptr, 97L, 0L, 97L);
    call(x, "focusgained");
    call(x, "resized");
    EXPECT_TRUE(program.messages.empty());
    EXPECT_TRUE(s_calls.empty());

    // The first load creates the view, and the size in its message comes from asking the owner.
    object_method(x, gensym("loadurl"), nullptr);
    ASSERT_EQ(program.messages.size(), 1u);
    // A copy, because the list is cleared below while the view number is needed to the end.
    const vekweb::Message create = program.messages[0];
    EXPECT_EQ(create.kind, vekweb::Kind::CreateView);
    EXPECT_EQ(create.i(0), 0) << "windowless";
    EXPECT_EQ(create.i(2), 300) << "the owner's view, rounded";
    EXPECT_EQ(create.i(3), 201);
    EXPECT_EQ(create.s(4), "") << "no symbol loads the empty url";
    const uint32_t view = create.view;

    // Emptied so that the messages from here on line up with the rows of the table below.
    program.messages.clear();
    call(x, "mousedown", (object *)nullptr, at, 32L | 2L);
    call(x, "mouseup", (object *)nullptr, at, 32L);
    call(x, "mousemove", (object *)nullptr, at, 0L);
    call(x, "mouseleave", (object *)nullptr, at, 0L);
    call(x, "mousewheel", (object *)nullptr, at, 0L, 1.7, -2.2);
    call(x, "key", (object *)nullptr, 97L, 1L, 97L);
    call(x, "keyup", (object *)nullptr, 97L, 0L, 97L);
    call(x, "focuslost");
    // The browser asks the owner again when resized: the halves 640.5 and 480.5 both go down to
    // the even 640 and 480.
    s_view = {0, 0, 640.5, 480.5};
    call(x, "resized");
    // The view exists by now, so a second load sends only the url and creates nothing.
    object_method(x, gensym("loadurl"), gensym("http://127.0.0.1/b.html"));
    // Put back because the other tests share it.
    s_view = {10.5, 20.5, 300.4, 200.6};
    using vekweb::Kind;
    // The first number of a mouse row tells pressed, released, moved and left apart, as 0 to 3. In
    // the key rows it is 1 for the press, which also carries the text "a", and 0 for the release,
    // which carries none. The kernel's modifier 1 arrives as ModControl.
    const struct {
        Kind kind;
        std::vector<double> numbers;   // the integer and double arguments in order
        std::string text;
    } sent[] = {
        {Kind::Mouse, {0, 10, 20, 3, 1, vekweb::ModShift}, ""},   // the right button, pressed
        {Kind::Mouse, {1, 10, 20, 3, 1, 0}, ""},
        {Kind::Mouse, {2, 10, 20, 0, 0, 0}, ""},
        {Kind::Mouse, {3, 10, 20, 0, 0, 0}, ""},
        {Kind::Wheel, {10, 20, -1, 2, 0}, ""},   // deltas 10 and -20: a line left, two down
        {Kind::Key, {1, 'a', 0, vekweb::ModControl}, "a"},
        {Kind::Key, {0, 'a', 0, 0}, ""},
        {Kind::Focus, {0}, ""},
        {Kind::Resize, {640, 480}, ""},
        {Kind::LoadUrl, {}, "http://127.0.0.1/b.html"},
    };
    // An ASSERT, since the loop indexes the messages by the table's length.
    ASSERT_EQ(program.messages.size(), std::size(sent));
    for (size_t n = 0; n < std::size(sent); n++) {
        const vekweb::Message &m = program.messages[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(m.kind, sent[n].kind);
        EXPECT_EQ(m.view, view);
        std::vector<double> numbers;
        std::string text;
        // Sorts the arguments by type, so a row need not say where the text stood among the
        // numbers; the numbers keep their order.
        for (const auto &a : m.args)
            if (a.type() == vekweb::ValueType::String)
                text = a.getString();
            else
                numbers.push_back(a.getDouble());
        EXPECT_EQ(numbers, sent[n].numbers);
        EXPECT_EQ(text, sent[n].text);
    }

    // a frame of the program reaches the owner with its dirty rectangle
    s_calls.clear();
    const std::string pixels("0123456789abcdef", 16);
    vekcef::deliver(snapshot(view, pixels));
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].name, "onpaint");
    // Layer 0 and one rectangle, 1 0 1 2, followed by the page's size.
    EXPECT_EQ(s_calls[0].args, (std::vector<double>{0, 1, 1, 0, 1, 2, 2, 2}));
    // Compares the copy taken during the call, as the pointer itself may no longer be valid.
    EXPECT_EQ(s_calls[0].pixels, pixels);
    // A stride of 12: each row is 8 bytes of pixels and 4 of padding, the dashes. The owner must
    // get the same 16 bytes as before.
    vekcef::deliver(snapshot(view, "01234567----89abcdef----", 12));
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[1].pixels, pixels) << "rows wider than the page lose their padding";

    s_calls.clear();
    // The cursor value passes through to the owner unchanged, and the owner's answer comes back to
    // the caller.
    void *answer = object_method(x, gensym("oncursorchange"), (void *)42);
    EXPECT_EQ(answer, (void *)7);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].args, (std::vector<double>{1, 42}));

    program.messages.clear();
    s_calls.clear();
    // Freeing the browser closes its view with a single message and cuts the handler off from the
    // owner.
    object_free(x);
    ASSERT_EQ(program.messages.size(), 1u);
    EXPECT_EQ(program.messages[0].kind, Kind::CloseView);
    // A frame that arrives between the closing message and the program's ViewClosed must not reach
    // the owner, even though the owner is still alive.
    vekcef::deliver(snapshot(view, pixels));
    vekcef::Rect r;
    EXPECT_FALSE(handler->GetRootScreenRect(r)) << "the engine may still hold the handler";
    // Calls the kept handler directly, past the message path, to show that it drops the paint by
    // itself.
    handler->OnPaint(vekcef::PaintElement::View, {{0, 0, 2, 2}}, pixels.data(), 2, 2);
    EXPECT_TRUE(s_calls.empty());
    vekcef::deliver(vekweb::make_message(Kind::ViewClosed, view));
}

TEST(CefBrowserObject, AnOwnerWithoutCursorMethodAnswersZero)
{
    Owner bare(s_bare);
    object *x = (object *)object_new(gensym("nobox"), gensym("vekcefbrowser"), bare.o);
    ASSERT_TRUE(x);
    // The owner exists but lacks the method, so the answer is null and not the 7 of the other
    // owner class.
    EXPECT_EQ(object_method(x, gensym("oncursorchange"), (void *)42), nullptr);
    // Freed by hand while its owner still lives; the owner goes at the end of the scope.
    object_free(x);
}

} // namespace
