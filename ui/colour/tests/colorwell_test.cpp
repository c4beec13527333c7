// The colour well box: a click opens its popup (a stand-in "colorpopup" of
// the tests' own that records what it is told), not again within 500 ms of
// the popup closing, and "showpopup" while it is open closes it; the
// popup's colours and the colour panel's gestures reach the well's clients
// and outlet; dynamic colours; the popup follows the box; the swatch drawn
// in an SVG preview, translucent colours split over black and white, and
// darkened under a press of the real pointer outside its right third;
// drags only when draggable.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/colorpanel.h"
#include "ui/colour/colorwell.h"
#include "ui/colour/panelbridges.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/svg.h"
#include "kernel/registry.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "tests/support/recorder.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace colourtest;
using namespace viewtest;

namespace {

// The stand-in popup: made with (owner, offset, flags), it keeps what it is
// sent and, freed, tells its owner's clients "popuphiding" as the real one does.
struct t_standin {
    object ob;
    object *owner;
    long offset, flags;
    // The last rectangle from show or updateviewrect; the counters below let a test see that a
    // message came, or that it did not.
    _rect shown;
    long shows, viewrects, dynamics;
};
vekclass *s_standin;
// The newest popup still alive: set by standin_new and cleared by standin_free, so the tests read
// nullptr as no popup open.
t_standin *s_last;

void *standin_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_standin *)object_alloc(s_standin);
    x->owner = (object *)atom_getobj(argv);
    x->offset = (long)atom_getlong(argv + 1);
    x->flags = (long)atom_getlong(argv + 2);
    x->shown = {0, 0, 0, 0};
    x->shows = x->viewrects = x->dynamics = 0;
    // The owner becomes a client of the popup, the same argument order by which make() attaches
    // heard to the well.
    object_attach_byptr_register(x->owner, x, gensym("nobox"));
    s_last = x;
    (void)argc;
    return x;
}
void standin_free(t_standin *x)
{
    // Sent in the owner's name while x is still whole, so the owner has to outlive its popup.
    object_notify(x->owner, gensym("popuphiding"), x);
    if (s_last == x)
        s_last = nullptr;
}
void standin_show(t_standin *x, symbol *, long argc, atom *argv)
{
    x->shows++;
    // The rectangle sits in atoms 2 to 5; a shorter list is counted but leaves shown as it was.
    if (argc >= 6)
        x->shown = {atom_getfloat(argv + 2), atom_getfloat(argv + 3), atom_getfloat(argv + 4), atom_getfloat(argv + 5)};
}
void standin_viewrect(t_standin *x, symbol *, long argc, atom *argv)
{
    x->viewrects++;
    if (argc >= 4)
        x->shown = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
}
void standin_dynamic(t_standin *x) { x->dynamics++; }

// A client of the well that keeps the names of its notifications.
struct t_heard {
    object ob;
    // Belongs to the fixture, and has to be set before the object is attached to a well, as
    // heard_notify uses it unchecked.
    std::vector<std::string> *names;
    _fillspec lastfill;
};
vekclass *s_heard;
void heard_notify(t_heard *x, symbol *, symbol *msg, void *, void *data)
{
    // Setting an attribute can send this one; the tests compare names with whole lists, which it
    // would clutter.
    if (msg == gensym("attr_modified"))
        return;
    x->names->push_back(msg->name);
    if (msg == gensym("colorchange") && data)
        x->lastfill = *(_fillspec *)data;
}

// Called from SetUp for each test, but s_standin stays set, so the classes are registered once per
// process.
void classes()
{
    if (s_standin)
        return;
    s_standin = class_new("colorpopup", (method)standin_new, (method)standin_free, sizeof(t_standin), nullptr,
                          ATOM_GIMME, 0L);
    class_addmethod(s_standin, (method)standin_show, "show", ATOM_GIMME, 0L);
    class_addmethod(s_standin, (method)standin_viewrect, "updateviewrect", ATOM_GIMME, 0L);
    class_addmethod(s_standin, (method)standin_dynamic, "update_dynamic", 0L);
    class_register(gensym("nobox"), s_standin);
    s_heard = class_new("cwheard", nullptr, nullptr, sizeof(t_heard), nullptr, ATOM_CANT, 0L);
    class_addmethod(s_heard, (method)heard_notify, "notify", ATOM_CANT, 0L);
    class_register(gensym("nobox"), s_heard);
}

// A frame of white around a black square: the preview drawing.
const char *const kPreview =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
    "<rect width=\"20\" height=\"20\" fill=\"#ffffff\"/><rect x=\"2\" y=\"2\" width=\"16\" height=\"16\" "
    "fill=\"#000000\"/></svg>";

// A test calls make() for a locked patcher with one well, acts on it by messages, attributes or
// mouse calls, then reads s_last for what the popup was told and names for what the well told its
// clients.
class ColourWell : public ViewTest {
protected:
    void SetUp() override
    {
        classes_register();
        classes();
        // A well asks for this file by the middle of its name: "preview": "cwtest" stands for
        // cp_cwtest.svg.
        files().file("cp_cwtest.svg", kPreview);
        files_path();
        heard = (t_heard *)object_alloc(s_heard);
        heard->names = &names;
    }
    void TearDown() override
    {
        // A popup left open goes first, because standin_free still notifies through the well.
        if (s_last)
            object_free(s_last);
        ViewTest::TearDown();
        // Freed after the base class has torn down, so that anything the well sends on its way out
        // still finds its client.
        object_free(heard);
        jgraphics_shutdown();
    }
    // Loads a 24 by 24 well at (30, 40) and makes heard its client. extra is JSON text without a
    // leading comma, which is added here. Calling it again replaces well, as the preview test does
    // for each row.
    object *make(const std::string &extra = "")
    {
        load(document({box("colorwell", "w", 30, 40, 24, 24,
                           "\"color\": [0.2, 0.4, 0.6, 1]" + (extra.empty() ? "" : ", " + extra))},
                      {}, "\"locked\": 1"));
        well = (object *)boxnamed("w");
        // Attached after loading, so names holds nothing sent while the box was being built.
        object_attach_byptr_register(heard, well, gensym("box"));
        return well;
    }
    ColorWellComponent *component() { return colorwell_component(well); }
    // A press and release on the component, not moved in between.
    void click(float x = 5)
    {
        // The handlers are called directly, without a real pointer. The default x of 5 is left of
        // 16, where the right third of the 24 pixel box begins.
        ColorWellComponent *c = component();
        c->mouseDown(at(c, x, 5));
        c->mouseUp(at(c, x, 5));
    }
    bool heard_name(const char *n) const { return std::find(names.begin(), names.end(), n) != names.end(); }
    object *well = nullptr;
    t_heard *heard = nullptr;
    std::vector<std::string> names;
};

// In milliseconds: the tests move it by 600 to get past the 500 ms limit. The result stays 0 if
// the attribute gives no value.
double close_time(object *well)
{
    double t = 0;
    object_attr_getdouble_array(well, gensym("popupclosetime"), 1, &t);
    return t;
}

TEST_F(ColourWell, AClickOpensThePopupButNotWithin500msOfItClosingAndShowpopupClosesIt)
{
    make("\"isfillattr\": 1, \"popupoffset\": 7");
    ASSERT_NE(component(), nullptr) << "the view made the well's component";
    click();
    t_standin *popup = s_last;
    ASSERT_NE(popup, nullptr) << "a click opens the popup";
    EXPECT_EQ(popup->owner, well);
    EXPECT_EQ(popup->offset, 7);
    EXPECT_EQ(popup->flags, 3 | 8) << "captions and the fill's toolbar";
    EXPECT_EQ(popup->shows, 1);
    double sx = 0, sy = 0;
    // The popup is shown at the box's corner, (30, 40) on the canvas, in whole screen pixels, so
    // the expected values are cut to long as well.
    patcherview_canvas_to_screen(view(), 30, 40, &sx, &sy);
    EXPECT_EQ(popup->shown.x, (long)sx);
    EXPECT_EQ(popup->shown.y, (long)sy);
    EXPECT_EQ(popup->shown.width, 24);
    EXPECT_TRUE(heard_name("popupshowing"));
    EXPECT_TRUE(component()->isActive());
    EXPECT_EQ(object_attr_getobj(well, gensym("popup")), (object *)popup);

    object_method(well, gensym("showpopup"));
    EXPECT_EQ(s_last, nullptr) << "showpopup while it is open closes it";
    EXPECT_EQ(object_attr_getobj(well, gensym("popup")), nullptr);

    // This click has to open a popup at once although one has just closed: closing by showpopup
    // does not hold up the next click, while the popup going by itself, below, does.
    click();
    ASSERT_NE(s_last, nullptr);
    object_free(s_last);   // the popup goes by itself (a click outside it)
    EXPECT_FALSE(component()->isActive());
    EXPECT_GT(close_time(well), 0) << "the well keeps when its popup went";
    click();
    EXPECT_EQ(s_last, nullptr) << "a click right after the popup closed opens nothing";
    // Moves the stored time back instead of sleeping: a close at 10000 becomes 9400, so a click at
    // 10005 counts as 605 ms later, beyond the 500.
    const double earlier = close_time(well) - 600;
    object_attr_setdouble_array(well, gensym("popupclosetime"), 1, &earlier);
    click();
    EXPECT_NE(s_last, nullptr) << "a later click opens it";
}

TEST_F(ColourWell, ColoursReachTheClientsAndTheOutletAndDynamicColoursSendOnlyChanges)
{
    make("\"dynamiccolor_enable\": 1");
    vektest::Recorder out(1, false);
    out.listen(well, 0);
    _jrgba red = {1, 0, 0, 1};
    g_vek_testing_dialogsuppress = 1;
    object_method(well, gensym("updatecolor"), &red);
    g_vek_testing_dialogsuppress = 0;
    EXPECT_EQ(names, (std::vector<std::string>{"colorchange"}));
    EXPECT_EQ(heard->lastfill.color.red, 1) << "the fill record is the data";
    EXPECT_EQ(colour_attr(well, "color").red, 1);
    EXPECT_EQ(out.take(), (std::vector<std::string>{"list 1. 0. 0. 1."}));

    names.clear();
    _fillspec fs = {};
    fs.isgradient = 1;
    fs.color1 = {0, 1, 0, 1};
    // The two flags choose what set does: 0, 1 tells the clients and leaves the attributes alone,
    // so filltype is still 0; 1, 0 below keeps the fill, so filltype becomes 1 and get returns its
    // green.
    object_method(well, gensym("set"), &fs, (void *)0, (void *)1);
    EXPECT_EQ(names, (std::vector<std::string>{"colorchanged"}));
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 0) << "shown, not kept";
    object_method(well, gensym("set"), &fs, (void *)1, (void *)0);
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 1);
    _fillspec got = {};
    object_method(well, gensym("get"), &got);
    EXPECT_EQ(got.color1.green, 1);

    names.clear();
    // Sent twice: the first switches the dynamic colour on and is announced, the second repeats
    // the current name and must add nothing to names.
    object_method(well, gensym("updatecolor_dynamic"), gensym("cwaccent"));
    object_method(well, gensym("updatecolor_dynamic"), gensym("cwaccent"));
    EXPECT_EQ(names, (std::vector<std::string>{"colorchange_dynamic"})) << "the current name while on sends nothing";
    EXPECT_EQ(object_attr_getchar(well, gensym("dynamiccolor_on")), 1);

    click();
    ASSERT_NE(s_last, nullptr);
    EXPECT_EQ(s_last->flags, 3 | 16);
    names.clear();
    // Passing the address of red.red hands over the whole struct as four doubles, which relies on
    // _jrgba holding red, green, blue and alpha in a row.
    object_attr_setdouble_array(well, gensym("color"), 4, &red.red);
    EXPECT_EQ(names, (std::vector<std::string>{"colorchanged"})) << "a colour set while the popup is open";
    atom six[6];
    atom_setfloat(six, 0), atom_setfloat(six + 1, 0), atom_setfloat(six + 2, 1), atom_setfloat(six + 3, 1);
    atom_setsym(six + 4, gensym("cwother")), atom_setlong(six + 5, 1);
    object_method_typed(well, gensym("dynamiccolor"), 6, six, nullptr);
    EXPECT_EQ(colour_attr(well, "color").blue, 1);
    EXPECT_EQ(object_attr_getsym(well, gensym("dynamiccolor")), gensym("cwother"));
    EXPECT_EQ(s_last->dynamics, 1) << "the open popup updates its dynamic colour";
}

TEST_F(ColourWell, ThePopupFollowsTheBoxOnlyWhenItsLeftEdgeMoved)
{
    make();
    click();
    ASSERT_NE(s_last, nullptr);
    // A touch announces the attribute without changing it, so the well has to compare the box's
    // place with the earlier one.
    object_attr_touch(view(), gensym("rect"));
    EXPECT_EQ(s_last->viewrects, 0) << "the box did not move";
    _rect moved = {80, 40, 24, 24};
    jbox_set_patching_rect((_jbox *)well, &moved);
    pump();
    object_attr_touch(view(), gensym("visiblecanvasrect"));
    // Exactly one for the move, the pump and the touch together; a second would mean that the same
    // place was sent twice.
    EXPECT_EQ(s_last->viewrects, 1);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view(), 80, 40, &sx, &sy);
    EXPECT_EQ(s_last->shown.x, (long)sx);
}

TEST_F(ColourWell, ThePanelsGesturesReachTheClientsAndSuppressedDialogsLeaveThePanelAlone)
{
    make();
    g_vek_testing_dialogsuppress = 1;
    object_method(well, gensym("picker"), (void *)1, nullptr);
    g_vek_testing_dialogsuppress = 0;
    EXPECT_EQ(colorpanel_attachedproxy(), nullptr) << "the panel is never attached";
    ColourPanelWindowRef w = colorpanel_window();
    EXPECT_TRUE(!w.window || !w.window->isVisible());

    object_method(well, gensym("picker"), (void *)0, nullptr);
    object *proxy = colorpanel_attachedproxy();
    ASSERT_NE(proxy, nullptr) << "the well's proxy holds the panel";
    EXPECT_TRUE(component()->isActive());
    _jrgba green = {0, 1, 0, 1};
    // Two changes and a mouse-up make a single gesture: the first change begins the transaction,
    // the second falls inside it, and colormouseup ends it.
    colorpanel_colorchanged(colorpanel_instance(), &green);
    colorpanel_colorchanged(colorpanel_instance(), &green);
    object_notify(colorpanel_instance(), gensym("colormouseup"), nullptr);
    EXPECT_EQ(colour_attr(well, "pickercolor").green, 1);
    // Made with no owner; enabling it pushes the well's proxy off the panel, which sends
    // colorwell_stop and makes the well inactive.
    object *other = colorproxy_new(nullptr, nullptr);
    colorpanel_enable(other, &green, 0);   // another client takes the panel
    EXPECT_EQ(names, (std::vector<std::string>{"colorwell_begintransaction", "colorwell_endtransaction",
                                               "colorwell_stop"}));
    EXPECT_FALSE(component()->isActive());
    object_free(other);
    pump();   // the proxy let go is freed after its notification
}

TEST_F(ColourWell, APreviewShowsATranslucentColourOverBlackAndOverWhiteAndAnOpaqueOneWhole)
{
    // The expected values follow from red at alpha 0.5: over black, 255 x 0.5 gives about 128 red
    // and no green; over white, red stays 255 and green is about 128. The isfillattr row expects
    // the same split.
    struct row {
        const char *extra;
        double alpha;
    } rows[] = {{"", 0.5}, {", \"isfillattr\": 1", 0.5}, {"", 1}};
    for (const row &r : rows) {
        make(std::string("\"preview\": \"cwtest\", \"bgcolor\": [1, 1, 1, 1]") + r.extra);
        ASSERT_NE(component()->getPreviewDrawable(), nullptr) << "cp_cwtest.svg";
        const double c[4] = {1, 0, 0, r.alpha};
        object_attr_setdouble_array(well, gensym("color"), 4, c);
        _fillspec fs = {};
        object_method(well, gensym("get"), &fs);
        object_method(well, gensym("set"), &fs, (void *)0, (void *)0);
        const juce::Image image = component()->createComponentSnapshot(component()->getLocalBounds());
        // The 24 pixel box splits at y = 12, so 7 lies in the upper half and 16 in the lower.
        const juce::Colour top = image.getPixelAt(12, 7), bottom = image.getPixelAt(12, 16);
        const std::string what = std::string("alpha ") + std::to_string(r.alpha) + r.extra;
        if (r.alpha < 1) {
            EXPECT_NEAR(top.getRed(), 128, 4) << what << ": the upper half over black";
            EXPECT_LT(top.getGreen(), 3) << what;
            EXPECT_EQ(bottom.getRed(), 255) << what << ": the lower half over white";
            EXPECT_NEAR(bottom.getGreen(), 128, 4) << what;
        } else {
            EXPECT_EQ(top, juce::Colours::red) << what;
            EXPECT_EQ(bottom, top) << what << ": one colour";
        }
        // Both bgcolor and the frame in the file are white, so a green below 200 shows that the
        // frame was not drawn in its own white.
        EXPECT_LT(image.getPixelAt(3, 12).getGreen(), 200) << what << ": the frame contrasts with the background";
    }
}

TEST_F(ColourWell, APressDarkensTheSwatchExceptInItsRightThird)
{
    VEKTEST_NEEDS_DISPLAY();
    make();
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    ColorWellComponent *c = colorwell_component(well);
    ASSERT_NE(c, nullptr);
    const juce::Colour plain = c->createComponentSnapshot(c->getLocalBounds()).getPixelAt(12, 12);
    vektest::XInput input;
    // The right third starts at 24 x 2 / 3 = 16: 5 lies left of it, 21 inside.
    for (int x : {5, 21}) {
        const juce::Point<int> at = c->localPointToGlobal(juce::Point<int>(x, 12));
        input.move_to(at);
        input.button(true);
        // Real pointer events arrive through the message loop, so the snapshot waits until the
        // component has seen the button go down.
        ASSERT_TRUE(vektest::run_until([&] { return c->isMouseButtonDown(); })) << x;
        const juce::Colour pressed = c->createComponentSnapshot(c->getLocalBounds()).getPixelAt(12, 12);
        input.button(false);
        vektest::run_until([&] { return !c->isMouseButtonDown(); });
        if (object_attr_getobj(well, gensym("popup")))
            object_method(well, gensym("showpopup"));   // the release opened it
        // Puts the last closing more than 500 ms back, so that it cannot hold up the next pass.
        const double later = close_time(well) - 600;
        object_attr_setdouble_array(well, gensym("popupclosetime"), 1, &later);
        if (x == 5)
            EXPECT_LT(pressed.getBrightness(), plain.getBrightness()) << "pressed on the left: darker";
        else
            EXPECT_EQ(pressed, plain) << "pressed in the right third: as it was";
    }
    object_method(patcher(), gensym("wclose"));
}

TEST_F(ColourWell, OnlyADraggableWellStartsADrag)
{
    make();
    // No mouse is needed here: an empty description is what tells that there is nothing to drag.
    EXPECT_TRUE(component()->getDragSourceDescription().isEmpty());
    object_attr_setchar(well, gensym("draggable"), 1);
    EXPECT_FALSE(component()->getDragSourceDescription().isEmpty());
}

} // namespace
