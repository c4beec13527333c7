// The SVG button box: its remap tables (one entry a source, at most 8, the
// errors), which state table paints under the real pointer and in toggle
// mode, the picture's place, pulsing, dragging, named dictionaries and
// reloading.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/svgcolor.h"
#include "graphics/svg.h"
#include "kernel/data/dictobj.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace colourtest;
using namespace viewtest;

namespace {

// Tests svgcolor boxes that show a plain red square, so the colour of a single pixel in a snapshot
// tells which remap table was applied. The fixture writes the square and a green variant as files,
// and make loads a patcher with one box named s. Tests then send messages or set attributes on the
// box and look at its tables through svgcolor_getremap or at its component in the view. Only the
// last test opens a window and moves the real pointer, because the table chosen there depends on
// it.
const char *const kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><rect width=\"20\" height=\"20\" "
    "fill=\"#ff0000\"/></svg>";

// A box listener of the patcher that counts enters and leaves.
struct t_edges {
    // Stays the first member, so that a t_edges pointer can also be used as an object pointer.
    object ob;
    int enters, leaves;
};
void edges_enter(t_edges *x, _jbox *, object *, _pt *, long) { x->enters++; }
void edges_leave(t_edges *x, _jbox *, object *, _pt *, long) { x->leaves++; }
// The static local runs its lambda on the first call only, so the class is registered once however
// many listeners are made. The caller frees the returned object.
t_edges *edges_new()
{
    static vekclass *c = [] {
        vekclass *k = class_new("cwedges", nullptr, nullptr, sizeof(t_edges), nullptr, 0L);
        class_addmethod(k, (method)edges_enter, "boxmouseenter", ATOM_CANT, 0L);
        class_addmethod(k, (method)edges_leave, "boxmouseleave", ATOM_CANT, 0L);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (t_edges *)object_alloc(c);
    x->enters = x->leaves = 0;
    return x;
}

class SvgButton : public ViewTest {
protected:
    void SetUp() override
    {
        classes_register();
        files().file("cwsquare.svg", kSquare);
        // Seven characters are replaced, the length of "#ff0000"; the second temporary string
        // serves only to find their position.
        files().file("cwother.svg", std::string(kSquare).replace(std::string(kSquare).find("#ff0000"), 7, "#00ff00"));
        files_path();
    }
    // the drawings' cache goes before the toolkit counts what is left
    void TearDown() override
    {
        ViewTest::TearDown();
        jgraphics_shutdown();
    }
    // extra is raw JSON, put after the filename member with a comma, so it must hold complete
    // members such as "togglemode": 1. The default size is deliberately not square: it separates
    // fitting the picture from stretching it.
    object *make(const std::string &extra = "", double w = 100, double h = 50)
    {
        load(document({box("svgcolor", "s", 10, 10, w, h, "\"filename\": \"cwsquare.svg\"" + (extra.empty() ? "" : ", " + extra))}));
        return (object *)boxnamed("s");
    }
    // Looks the box up by name on each call, so it finds the new box after another load, when
    // pointers kept from before no longer apply.
    SvgButtonComponent *component() { return svgcolor_component((object *)boxnamed("s"), view()); }
    // The number of values is also the argument count, so a vector of seven makes a message that
    // is one short. Each value travels as a float atom.
    static void send(object *o, const char *msg, std::vector<double> v)
    {
        std::vector<atom> av(v.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&av[i], v[i]);
        object_method_typed(o, gensym(msg), (long)av.size(), av.data(), nullptr);
    }
    // Pixel 25, 25 is the middle of the 50 by 50 square at the left where the picture is drawn,
    // not the middle of the 100 by 50 box.
    static juce::Colour centre(SvgButtonComponent *c)
    {
        juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
        return image.getPixelAt(25, 25);
    }
};

TEST_F(SvgButton, ATableKeepsOneEntryASourceAtMostEightAndRefusesShortMessages)
{
    object *s = make();
    // The eight numbers are a source colour followed by its target, each as red, green, blue and
    // alpha. Both messages name red as source, so the second turns red to blue into red to green
    // instead of adding an entry.
    send(s, "remap_on", {1, 0, 0, 1, 0, 0, 1, 1});
    send(s, "remap_on", {1, 0, 0, 1, 0, 1, 0, 1});
    _jrgba from[8], to[8];
    ASSERT_EQ(svgcolor_getremap(s, SVGCOLOR_ON, from, to), 1);
    EXPECT_EQ(to[0].green, 1) << "the second target";
    // The sources differ only in red, from 0.0 to 0.8, which makes nine distinct ones for eight
    // places.
    for (int i = 0; i < 9; i++)
        send(s, "remap_global", {i / 10.0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(svgcolor_getremap(s, SVGCOLOR_GLOBAL, from, to), 8) << "a ninth source is ignored";
    {
        PostCapture posts;
        send(s, "remap_off", {1, 0, 0, 1, 0, 0, 1});
        EXPECT_TRUE(posts.contains("remap_off requires 8 arguments"));
        EXPECT_EQ(svgcolor_getremap(s, SVGCOLOR_OFF, from, to), 0);
    }
    send(s, "remap_off", {1, 0, 0, 1, 0, 0, 1, 1});
    object_method(s, gensym("clear"), gensym("remap_on"));
    EXPECT_EQ(svgcolor_getremap(s, SVGCOLOR_ON, from, to), 0);
    EXPECT_EQ(svgcolor_getremap(s, SVGCOLOR_OFF, from, to), 1) << "only the one named";
    object_method(s, gensym("clear"), gensym("nosuchtable"));
    EXPECT_EQ(svgcolor_getremap(s, SVGCOLOR_GLOBAL, from, to), 8);
    object_method_typed(s, gensym("clear"), 0, nullptr, nullptr);
    for (int t = 0; t < SVGCOLOR_TABLES; t++)
        EXPECT_EQ(svgcolor_getremap(s, t, from, to), 0) << "all emptied";

    atom blue[4];
    atom_setfloat(blue, 0), atom_setfloat(blue + 1, 0), atom_setfloat(blue + 2, 1), atom_setfloat(blue + 3, 1);
    // The attribute supplies a target only, here blue. The on table was emptied just above, so
    // there is no source to reuse and the new entry gets the all-zero one; the result is found in
    // the table, not by reading the attribute back.
    object_attr_setvalueof(s, gensym("on_remap"), 4, blue);
    ASSERT_EQ(svgcolor_getremap(s, SVGCOLOR_ON, from, to), 1);
    EXPECT_EQ(from[0].alpha, 0) << "an empty table's source is 0 0 0 0";
    EXPECT_EQ(colour_attr(s, "on_remap").blue, 0) << "the attribute is not written";
}

TEST_F(SvgButton, TheValueChoosesTheOnOrOffTableAndTheGlobalOneAlwaysApplies)
{
    object *s = make();
    SvgButtonComponent *c = component();
    ASSERT_NE(c, nullptr);
    // Without a loaded drawable the pixel checks below would say nothing about remapping.
    ASSERT_NE(c->getDrawable(), nullptr);
    EXPECT_EQ(centre(c), juce::Colours::red);
    // Both tables are filled before the first look, so the change from blue to lime comes from the
    // value alone. Lime is the JUCE name for full green, 00ff00.
    send(s, "remap_off", {1, 0, 0, 1, 0, 0, 1, 1});
    send(s, "remap_on", {1, 0, 0, 1, 0, 1, 0, 1});
    EXPECT_EQ(centre(c), juce::Colours::blue) << "off";
    object_method(s, gensym("int"), (void *)1);
    EXPECT_EQ(centre(c), juce::Colours::lime) << "on";
    object_method_typed(s, gensym("clear"), 0, nullptr, nullptr);
    // The value is still 1 and the on table is empty by now, so the yellow can come only from the
    // global table.
    send(s, "remap_global", {1, 0, 0, 1, 1, 1, 0, 1});
    EXPECT_EQ(centre(c), juce::Colours::yellow);
}

TEST_F(SvgButton, WithoutFreeSizeThePictureFitsASquareAtTheLeftAndPulsingStartsOnce)
{
    object *s = make();
    SvgButtonComponent *c = component();
    ASSERT_NE(c, nullptr);
    // The square's side is the smaller of width and height, here 50. A border of 5 then moves the
    // corner to 5, 5 and takes 10 off the side, leaving 40.
    EXPECT_EQ(c->destination(), juce::Rectangle<float>(0, 0, 50, 50));
    EXPECT_EQ(c->createComponentSnapshot(c->getLocalBounds()).getPixelAt(75, 25).getAlpha(), 0) << "nothing right of it";
    object_attr_setlong(s, gensym("bordersize"), 5);
    EXPECT_EQ(c->destination(), juce::Rectangle<float>(5, 5, 40, 40));
    object_attr_setlong(s, gensym("bordersize"), 0);
    load(document({box("svgcolor", "s", 10, 10, 100, 50, "\"filename\": \"cwsquare.svg\", \"freesize\": 1")}));
    EXPECT_EQ(component()->destination(), juce::Rectangle<float>(0, 0, 100, 50));

    // The second load made a new box and component, so both pointers are fetched again before use.
    s = (object *)boxnamed("s");
    c = component();
    object_method(s, gensym("pulsate"), (void *)1);
    ASSERT_TRUE(c->isTimerRunning());
    // The fade runs on a timer, so each step is awaited with run_until, and against a bound rather
    // than an exact opacity that a timer step might jump over.
    ASSERT_TRUE(vektest::run_until([&] { return c->getOpacity() < 0.9f; }));
    const float faded = c->getOpacity();
    // A restart would put the opacity back to 1, above the value just noted.
    object_method(s, gensym("pulsate"), (void *)1);
    EXPECT_LE(c->getOpacity(), faded) << "a second start does not restart";
    EXPECT_TRUE(vektest::run_until([&] { return c->getOpacity() <= 0.55f; }));
    EXPECT_TRUE(vektest::run_until([&] { return c->getOpacity() >= 0.95f; })) << "it fades back";
    // Stopping has to restore full opacity as well as end the timer, whatever point the fade has
    // reached.
    object_method(s, gensym("pulsate"), (void *)0);
    EXPECT_FALSE(c->isTimerRunning());
    EXPECT_EQ(c->getOpacity(), 1.0f);
}

TEST_F(SvgButton, DragsAsItsObjectOrNotAtAllAndKeepsItsDataForAnUnknownDictionary)
{
    object *s = make();
    SvgButtonComponent *c = component();
    EXPECT_TRUE(c->getDragSourceDescription().isNotEmpty());
    object_attr_setlong(s, gensym("draggable"), 0);
    EXPECT_TRUE(c->getDragSourceDescription().isEmpty()) << "no drag starts";

    EXPECT_STREQ(object_attr_getsym(s, gensym("dragrole"))->name, "object");
    {
        PostCapture posts;
        object_method(s, gensym("dictionary"), gensym("cwnosuchdict"));
        EXPECT_TRUE(posts.contains("no dictionary named cwnosuchdict"));
    }
    EXPECT_STREQ(object_attr_getsym(s, gensym("dragrole"))->name, "object");
    EXPECT_STREQ(object_attr_getsym(s, gensym("dataname"))->name, "");
    symbol *name = gensym("cwnamedict");
    _dictionary *d = dictionary_new();
    // name is passed by address, so the checks below use whatever the call leaves in it, and the
    // object freed at the end is the one returned, not d.
    _dictionary *registered = dictobj_register(d, &name);
    object_method(s, gensym("dictionary"), name);
    EXPECT_STREQ(object_attr_getsym(s, gensym("dragrole"))->name, "patcherdictionary");
    EXPECT_EQ(object_attr_getsym(s, gensym("dataname")), name);
    // This runs the base TearDown early, and the fixture runs it again after the test, so it has
    // to stand a second call.
    ViewTest::TearDown();   // the box lets go of the dictionary
    object_free(registered);
}

TEST_F(SvgButton, AChangedFileNameLoadsAndReloadReadsTheFileAgain)
{
    object *s = make();
    SvgButtonComponent *c = component();
    object_attr_setsym(s, gensym("filename"), gensym("cwnosuchfile.svg"));
    EXPECT_EQ(centre(c), juce::Colours::red) << "a picture that does not load leaves the old one";
    object_attr_setsym(s, gensym("filename"), gensym("cwother.svg"));
    EXPECT_EQ(centre(c), juce::Colours::lime);
    // Only the file's content changes, not the attribute, so nothing tells the box to load again
    // until reload is sent.
    files().file("cwother.svg", std::string(kSquare).replace(std::string(kSquare).find("#ff0000"), 7, "#0000ff"));
    EXPECT_EQ(centre(c), juce::Colours::lime) << "cached";
    object_method(s, gensym("reload"));
    EXPECT_EQ(centre(c), juce::Colours::blue);
}

TEST_F(SvgButton, UnderThePointerTheMousedownTableWinsOverTheMouseoverOneAndToggleClicksFlip)
{
    VEKTEST_NEEDS_DISPLAY();
    object *s = make("\"togglemode\": 1");
    object_attr_setlong(patcher(), gensym("locked"), 1);
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    // Asked for with the shown view, not through component(), because the lookup is by box and
    // view together.
    SvgButtonComponent *c = svgcolor_component(s, shown);
    ASSERT_NE(c, nullptr);
    send(s, "remap_mouseover", {1, 0, 0, 1, 0, 0, 1, 1});
    send(s, "remap_mousedown", {1, 0, 0, 1, 0, 1, 0, 1});
    send(s, "remap_on", {1, 0, 0, 1, 1, 1, 0, 1});
    vektest::XInput input;
    const juce::Point<int> over = c->localPointToGlobal(juce::Point<int>(25, 25));
    input.move_to(over.translated(200, 200));
    // The pointer is parked away from the button first. The result of the wait is not checked
    // here; the expectation that follows it would fail if the pointer were still over the button.
    vektest::run_until([&] { return !c->isMouseOver(); });
    vektest::run_until([] { return false; }, 0.1);   // a pointer left over the window by a test before has left
    EXPECT_EQ(c->chooseStateTable(), SVGCOLOR_OFF);
    t_edges *edges = edges_new();
    // Added only once the pointer is away, so the counts start with the entry made below.
    jpatcher_addboxlistener((_jpatcher *)patcher(), edges);
    input.move_to(over);
    EXPECT_TRUE(vektest::run_until([&] { return c->chooseStateTable() == SVGCOLOR_MOUSEOVER; }));
    EXPECT_EQ(edges->enters, 1) << "the box's listeners hear the button's enter";
    input.button(true);
    EXPECT_TRUE(vektest::run_until([&] { return c->chooseStateTable() == SVGCOLOR_MOUSEDOWN; }));
    input.button(false);
    // The value can be seen only after the pointer has gone, since the mouseover and mousedown
    // tables come before the on and off ones.
    input.move_to(over.translated(200, 200));
    EXPECT_TRUE(vektest::run_until([&] { return c->chooseStateTable() == SVGCOLOR_ON; })) << "one click: on";
    input.click(over);
    input.move_to(over.translated(200, 200));
    EXPECT_TRUE(vektest::run_until([&] { return c->chooseStateTable() == SVGCOLOR_OFF; })) << "another: off";
    EXPECT_EQ(edges->enters, 2);
    EXPECT_EQ(edges->leaves, 2) << "and its exits";
    // Removed from the patcher before it is freed, so that no later enter or leave reaches a dead
    // object.
    jpatcher_removeboxlistener((_jpatcher *)patcher(), edges);
    object_free(edges);
    object_method(patcher(), gensym("wclose"));
}

} // namespace
