// Box views: the nine attributes of a box whose object can show a view, kept
// from its dictionary, saved and restored; one contained view per patcher
// view; content dragging with Ctrl and Shift.
#include "patcher/jboxview.h"
#include "kernel/appinterfaces.h"
#include "patcher/tests/fixtures.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using namespace ptest;

namespace {

// A contained view: the attributes a box view sets, and the offsets and
// "vis" it was sent.
struct Contained {
    // The object header has to come first, because the same pointer serves as an object and as a
    // Contained.
    object ob;
    char locked, enablehscroll, enablevscroll;
    double zoomfactor;
    double offset[2];
    // Counts of the "updateoffset" and "vis" messages received. They show that a message came even
    // when it carried the same values as before.
    long offsets, shown;
};

// A patcher view stand-in with the attributes a box view reads.
struct PView {
    object ob;
    char locked, presentation;
    double zoomfactor;
};

// The box is the first member, so a ViewBox pointer and a _jbox pointer are the same address and
// can be cast either way. The colour behind it backs the class's own "bgcolor" attribute.
struct ViewBox {
    _jbox box;
    double bgcolor[4];
};

// Classes outlive a single test, so these pointers are kept for the whole run; a null s_contained
// means nothing is registered yet.
vekclass *s_contained = nullptr, *s_pview = nullptr, *s_plain = nullptr;

void contained_updateoffset(Contained *x, double dx, double dy)
{
    x->offset[0] = dx, x->offset[1] = dy;
    x->offsets++;
}
void contained_vis(Contained *x) { x->shown++; }
void *viewbox_candisplayview(ViewBox *) { return (void *)1; }
// A new object at each call, which is what lets two patcher views have separate contained views.
void *viewbox_getboxview(ViewBox *) { return object_alloc(s_contained); }
// Goes up at each request for default sizes and is not reset between tests, so a test takes its
// value first and compares against that.
long s_defaultsizes = 0;
void viewbox_defaultsize(ViewBox *, double *patching, double *presentation)
{
    // The sizes differ from the 100x80 that make() gives a box and from the 60x40 of the size
    // test, so a measured size tells where it came from.
    s_defaultsizes++;
    patching[0] = 200, patching[1] = 150;
    presentation[0] = 120, presentation[1] = 90;
}

void *viewbox_new(symbol *, long argc, atom *argv)
{
    ViewBox *x = (ViewBox *)object_alloc(class_findbyname(gensym("box"), gensym("bvtestbox")));
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own object. This is set before jbox_ready, so the box is complete when it is
    // announced.
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}
void viewbox_free(ViewBox *x) { jbox_free(&x->box); }

void add_char(vekclass *c, const char *name, size_t off)
{
    // No getter or setter is given, so the attribute reads and writes the byte at this offset
    // directly, and the tests can look at the struct member instead of asking the attribute.
    class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, nullptr, (long)off));
}

void register_once()
{
    // Runs for each test, ahead of the guard; only the class registration below is limited to the
    // first call.
    jboxview_init();
    if (s_contained)
        return;
    // There is no constructor, as instances are made straight from the class pointer with
    // object_alloc.
    s_contained = class_new("bvtestcontained", nullptr, nullptr, sizeof(Contained), nullptr, ATOM_NOTHING, 0);
    add_char(s_contained, "locked", offsetof(Contained, locked));
    add_char(s_contained, "enablehscroll", offsetof(Contained, enablehscroll));
    add_char(s_contained, "enablevscroll", offsetof(Contained, enablevscroll));
    class_addattr(s_contained, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                               (long)offsetof(Contained, zoomfactor)));
    // ATOM_CANT marks a method called with plain C arguments, here two doubles, and not with a
    // list of atoms.
    class_addmethod(s_contained, (method)contained_updateoffset, "updateoffset", ATOM_CANT, 0);
    class_addmethod(s_contained, (method)contained_vis, "vis", 0);
    class_register(gensym("nobox"), s_contained);

    s_pview = class_new("bvtestpview", nullptr, nullptr, sizeof(PView), nullptr, ATOM_NOTHING, 0);
    add_char(s_pview, "locked", offsetof(PView, locked));
    add_char(s_pview, "presentation", offsetof(PView, presentation));
    class_addattr(s_pview, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                           (long)offsetof(PView, zoomfactor)));
    class_register(gensym("nobox"), s_pview);

    vekclass *c = class_new("bvtestbox", (method)viewbox_new, (method)viewbox_free, sizeof(ViewBox), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    // The flag gives the class the box-view messages, such as "mousedown" and "clearsizecache",
    // which the last test looks up. The plain class below passes 0 and must have none of them.
    jbox_initclass(c, BOXFLAG_CONTAININGVIEW);
    class_addmethod(c, (method)viewbox_candisplayview, "candisplayview", ATOM_CANT, 0);
    class_addmethod(c, (method)viewbox_getboxview, "getboxview", ATOM_CANT, 0);
    class_addmethod(c, (method)viewbox_defaultsize, "boxview_getdefaultsize", ATOM_CANT, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                           (long)offsetof(ViewBox, bgcolor)));
    class_register(gensym("box"), c);

    // Not registered under a name and not instantiated: it exists so that its method table can be
    // searched.
    s_plain = class_new("bvtestplain", nullptr, nullptr, sizeof(ViewBox), nullptr, ATOM_GIMME, 0);
    class_setflags(s_plain, CLASS_FLAG_BOX);
    jbox_initclass(s_plain, 0);
}


// "viewvisibility" is the odd one out: it stays enabled while the view is hidden, since otherwise
// the view could not be shown again.
const char *const kNine[] = {"viewvisibility", "offset", "lockeddragscroll", "clickthrough", "enablehscroll",
                             "enablevscroll", "lockedsize", "bgmode", "border"};

struct BoxView : ::testing::Test {
    _jpatcher *p = nullptr;
    void SetUp() override
    {
        register_once();
        // Set before the patcher and its boxes are made, and taken away in TearDown only after
        // they are freed, so that boxes have the interface for their whole life.
        set_jboxview_interface(jboxview_interface());
        p = new_patcher();
    }
    void TearDown() override
    {
        object_free(p);
        set_jboxview_interface(nullptr);
    }
    // A box from a dictionary, with the further entries given as text.
    _jbox *make(const char *cls, const std::vector<std::pair<const char *, const char *>> &entries)
    {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("vekclass"), gensym(cls));
        atom r[4];
        // Each box starts at 10, 10 with size 100 x 80; the size test counts on these numbers.
        atom_setfloat(r, 10), atom_setfloat(r + 1, 10), atom_setfloat(r + 2, 100), atom_setfloat(r + 3, 80);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        for (auto &e : entries) {
            // A count of 0 and a null pointer ask atom_setparse to allocate the array, which is
            // why it is released below. The text "5. -7.", for example, becomes two float atoms.
            long ac = 0;
            atom *av = nullptr;
            atom_setparse(&ac, &av, e.second);
            dictionary_appendatoms(d, gensym(e.first), ac, av);
            sysmem_freeptr(av);
        }
        _jbox *b = from(d);
        object_free(d);
        return b;
    }
    _jbox *from(_dictionary *d)
    {
        atom a, res;
        atom_setobj(&a, d);
        // Preset to a null object, so that a patcher that makes no box yields nullptr; the tests
        // assert on that before going on.
        atom_setobj(&res, nullptr);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
        return (_jbox *)atom_getobj(&res);
    }
    // The caller owns the result and frees it; neither the fixture nor the patcher does.
    PView *pview(char locked, double zoom)
    {
        PView *v = (PView *)object_alloc(s_pview);
        v->locked = locked;
        v->zoomfactor = zoom;
        return v;
    }
};

TEST_F(BoxView, TheNineAttributesComeFromTheDictionaryAndAreSavedAndRestored)
{
    // Six of the nine are given. The scroll and click-through entries are left out, so the loops
    // below also cover attributes that start from their defaults.
    _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}, {"offset", "5. -7."}, {"border", "1"},
                                  {"lockeddragscroll", "1"}, {"bgmode", "2"}, {"lockedsize", "1"}});
    ASSERT_TRUE(b);
    ASSERT_TRUE(jbox_get_jboxview(b));
    for (const char *name : kNine)
        EXPECT_TRUE(object_attr_get(b, gensym(name))) << name;
    EXPECT_EQ(getd(b, "offset", 0), 5.);
    EXPECT_EQ(getd(b, "offset", 1), -7.);
    EXPECT_EQ(jbox_get_nogrow(b), 1);
    EXPECT_EQ(jboxview_display_containingview(b), 1);

    _dictionary *saved = dictionary_new();
    // The box writes itself into an empty dictionary, and a second box is built from that alone,
    // so whatever is not saved cannot come back.
    object_method(b, gensym("appendtodictionary"), saved);
    for (const char *name : kNine)
        EXPECT_TRUE(dictionary_hasentry(saved, gensym(name))) << name;
    _jbox *again = from(saved);
    object_free(saved);
    ASSERT_TRUE(again);
    for (const char *name : kNine)
        for (long i = 0; i < 2; i++) {
            // The loop asks for two values of each attribute, though only some, such as "offset",
            // hold a pair. A NaN from the first box is skipped, because NaN equals nothing, not
            // even itself.
            const double was = getd(b, name, i);
            EXPECT_TRUE(std::isnan(was) || getd(again, name, i) == was) << name << " " << i;
        }

    // A box whose object cannot show a view has none of them.
    _jbox *plain = make("ptestbox", {{"border", "1"}});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(jbox_get_jboxview(plain));
    EXPECT_FALSE(object_attr_get(plain, gensym("viewvisibility")));
    EXPECT_EQ(jboxview_display_containingview(plain), 0);
}

TEST_F(BoxView, HidingTheViewGreysTheOtherAttributesAndSettersIgnoreBadValues)
{
    _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}, {"offset", "3. 4."}});
    ASSERT_TRUE(b);
    EXPECT_EQ(object_attr_getdisabled(b, gensym("border")), 0);
    object_attr_setchar(b, gensym("viewvisibility"), 0);
    for (const char *name : kNine)
        EXPECT_EQ(object_attr_getdisabled(b, gensym(name)), std::string(name) == "viewvisibility" ? 0 : 1) << name;
    EXPECT_EQ(jboxview_display_containingview(b), 0);

    // Three values for a pair and none for a single value: both calls report success, and the
    // offset must still be 3, 4 and not 1, 2.
    atom three[3];
    atom_setfloat(three, 1), atom_setfloat(three + 1, 2), atom_setfloat(three + 2, 3);
    EXPECT_EQ(object_attr_setvalueof(b, gensym("offset"), 3, three), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_setvalueof(b, gensym("border"), 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(getd(b, "offset", 0), 3.);
    EXPECT_EQ(getd(b, "offset", 1), 4.);
}

// The box starts hidden at 100 x 80. Its first showing takes the object's
// default sizes; each view telling it again changes nothing; hiding and
// showing go back to the sizes each state last had; after the cache is
// cleared the defaults are asked again, and a hide with no hidden size
// keeps the width and lets the height become natural.
TEST_F(BoxView, ShowingAndHidingTheViewSwapsTheBoxsKeptSizes)
{
    _jbox *b = make("bvtestbox", {{"viewvisibility", "0"}, {"presentation_rect", "5. 5. 60. 40."}});
    ASSERT_TRUE(b);
    auto size = [&](const char *name) {
        _rect r{};
        jbox_getrect(b, gensym(name), &r);
        return std::to_string((int)r.width) + "x" + std::to_string((int)r.height);
    };
    // Sets the attribute and then reports the change twice, as two open views would. If the second
    // report were acted on, the sizes would be swapped again or the defaults asked for twice.
    auto show = [&](char on) {
        object_attr_setchar(b, gensym("viewvisibility"), on);
        jboxview_viewvisibilitychanged(b);
        jboxview_viewvisibilitychanged(b); /* a second view */
    };
    // The counter runs on across tests, so only the increase since this point means anything.
    const long asked = s_defaultsizes;
    show(1);
    EXPECT_EQ(size("patching_rect"), "200x150");
    EXPECT_EQ(size("presentation_rect"), "120x90");
    EXPECT_EQ(s_defaultsizes, asked + 1);
    // Resized while shown. This size, and not the default 200x150, has to return at the next
    // showing.
    jbox_setrect(b, gensym("patching_rect"), 10, 10, 220, 160);
    show(0);
    EXPECT_EQ(size("patching_rect"), "100x80");
    EXPECT_EQ(size("presentation_rect"), "60x40");
    EXPECT_EQ(object_attr_getdisabled(b, gensym("border")), 1);
    show(1);
    EXPECT_EQ(size("patching_rect"), "220x160");
    EXPECT_EQ(s_defaultsizes, asked + 1) << "the kept sizes were known";
    EXPECT_EQ(object_attr_getdisabled(b, gensym("border")), 0);

    // A height of 0 makes the box work out its natural height, which is read back here as the
    // expected value, so no font-dependent number is written into the test. The shown size is then
    // put back before the cache is cleared.
    jbox_setrect(b, gensym("patching_rect"), 10, 10, 220, 0);
    const std::string natural = size("patching_rect");
    jbox_setrect(b, gensym("patching_rect"), 10, 10, 220, 160);
    object_method(b, gensym("clearsizecache"));
    show(0);
    EXPECT_EQ(size("patching_rect"), natural) << "no hidden size: the width stays, the height is natural";
    // With nothing remembered, this showing cannot return to 220x160 and has to ask for the
    // defaults, the second request in this test.
    object_method(b, gensym("clearsizecache"));
    show(1);
    EXPECT_EQ(s_defaultsizes, asked + 2);
    EXPECT_EQ(size("patching_rect"), "200x150");
}

// A patcher shown by the box: "bgmode" 0 makes its background transparent,
// 1 keeps it, 2 takes the box's "bgcolor" (which is greyed out otherwise);
// with the view hidden the patcher keeps its own.
TEST_F(BoxView, APatcherShownInABoxViewTakesItsBackgroundByBgmode)
{
    _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}});
    ASSERT_TRUE(b);
    const double bg[4] = {0.2, 0.4, 0.6, 1};
    // Red 0.2 and alpha 1 differ from the 0.9 and 0.8 passed in below, so the result shows whose
    // colour was used.
    object_attr_setdouble_array(b, gensym("bgcolor"), 4, (double *)bg);
    _jpatcher *inner = new_patcher();
    // Ties the inner patcher to the box, which is how the override below finds the box's settings
    // from the patcher alone.
    jpatcher_imbed(inner, b);
    struct row {
        char visible, bgmode;
        double red, alpha;
        // Expected greying of "bgcolor"; -1 means the row leaves it unchecked.
        long bgcolordisabled;
    } rows[] = {{1, 0, 0.9, 0, 1}, {1, 1, 0.9, 0.8, 1}, {1, 2, 0.2, 1, 0}, {0, 0, 0.9, 0.8, -1}};
    for (const row &r : rows) {
        object_attr_setchar(b, gensym("viewvisibility"), r.visible);
        object_attr_setchar(b, gensym("bgmode"), r.bgmode);
        // Made afresh for each row, since the override changes it in place. "bgmode" 0 lowers the
        // alpha from 0.8 to 0 but leaves red at 0.9; the last row has the same mode with the view
        // hidden, and the alpha stays 0.8.
        _jrgba c = {0.9, 0.9, 0.9, 0.8};
        jpatcher_bgcolor_override(inner, &c);
        EXPECT_DOUBLE_EQ(c.red, r.red) << (int)r.visible << " " << (int)r.bgmode;
        EXPECT_DOUBLE_EQ(c.alpha, r.alpha) << (int)r.visible << " " << (int)r.bgmode;
        if (r.bgcolordisabled >= 0) {
            EXPECT_EQ(object_attr_getdisabled(b, gensym("bgcolor")), r.bgcolordisabled) << (int)r.bgmode;
        }
    }
    _jrgba plain = {0.9, 0.9, 0.9, 0.8};
    jpatcher_bgcolor_override(p, &plain);
    EXPECT_EQ(plain.alpha, 0.8) << "a patcher in no box keeps its colour";
    object_free(inner);
}

TEST_F(BoxView, EachPatcherViewGetsItsOwnContainedView)
{
    _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}, {"offset", "2. 3."}, {"enablevscroll", "1"}});
    ASSERT_TRUE(b);
    // The two differ in both lock state and zoom, so the checks below can tell what a contained
    // view takes from its patcher view.
    PView *one = pview(0, 1), *two = pview(1, 2);
    jboxview_internal_newpatcherview(b, one);
    jboxview_internal_newpatcherview(b, two);
    Contained *c1 = (Contained *)jboxview_find_containedview(b, one);
    Contained *c2 = (Contained *)jboxview_find_containedview(b, two);
    ASSERT_TRUE(c1 && c2);
    EXPECT_NE(c1, c2);
    for (Contained *c : {c1, c2}) {
        // Locked in both, although the first patcher view is unlocked: the lock state is not
        // copied from the patcher view.
        EXPECT_EQ(c->locked, 1);
        EXPECT_EQ(c->enablehscroll, 0);
        EXPECT_EQ(c->enablevscroll, 1);
        EXPECT_EQ(c->offset[0], 2.);
        EXPECT_EQ(c->offset[1], 3.);
        EXPECT_EQ(c->shown, 1);
    }
    EXPECT_EQ(c1->zoomfactor, 1.);
    EXPECT_EQ(c2->zoomfactor, 2.);

    // A zoom change in one view reaches only its contained view; the offset reaches both.
    long before = c2->offsets;
    // Goes through the attribute, because a plain store into the struct would tell nobody about
    // the change.
    object_attr_setfloat(one, gensym("zoomfactor"), 4.);
    EXPECT_EQ(c1->zoomfactor, 4.);
    EXPECT_EQ(c2->zoomfactor, 2.);
    // The offset itself is still 2, 3, so only the count can show that the second contained view
    // was sent it again after a zoom change in the first.
    EXPECT_GT(c2->offsets, before);
    atom off[2];
    atom_setfloat(off, 9), atom_setfloat(off + 1, 8);
    object_attr_setvalueof(b, gensym("offset"), 2, off);
    for (Contained *c : {c1, c2})
        EXPECT_EQ(c->offset[0], 9.);
    object_attr_setchar(b, gensym("enablehscroll"), 1);
    EXPECT_EQ(c1->enablehscroll, 1);
    EXPECT_EQ(c2->enablehscroll, 1);

    // Drops only the pair that belongs to this patcher view; the other must keep the very same
    // contained view.
    jboxview_freepatcherview(b, one);
    EXPECT_FALSE(jboxview_find_containedview(b, one));
    EXPECT_EQ(jboxview_find_containedview(b, two), (void *)c2);
    // freeing the box frees the contained view still held
    object_free(p);
    // TearDown frees p, so it needs a live patcher again; without this line the old one would be
    // freed twice.
    p = new_patcher();
    // Freed only after the box, since the second view was still attached to it when the patcher
    // went.
    object_free(one);
    object_free(two);
}

TEST_F(BoxView, AContentDragNeedsCtrlAndShiftAndWhenLockedLockedDragScroll)
{
    const long ctrl = JBOXVIEW_DRAG_COMMAND, shift = JBOXVIEW_DRAG_SHIFT;
    // The first three rows are unlocked and show that both keys are needed together. The fourth
    // shows that "lockeddragscroll" does not replace the keys, and the last two that a locked view
    // needs it in addition to them.
    struct Case {
        long modifiers;
        char locked, lockeddragscroll;
        bool drags;
    } cases[] = {
        {ctrl | shift, 0, 0, true}, {ctrl, 0, 0, false},       {shift, 0, 0, false},
        {0, 0, 1, false},           {ctrl | shift, 1, 0, false}, {ctrl | shift, 1, 1, true},
    };
    for (const Case &k : cases) {
        _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}, {"offset", "1. 1."},
                                      {"lockeddragscroll", k.lockeddragscroll ? "1" : "0"}});
        ASSERT_TRUE(b);
        PView *v = pview(k.locked, 1);
        // Gets no contained view, so a press in it must be refused even with both keys down.
        PView *other = pview(0, 1);
        jboxview_internal_newpatcherview(b, v);
        EXPECT_EQ(jboxview_mousedown(b, other, 0, 0, ctrl | shift), 0) << "a view without a contained view";
        EXPECT_EQ(jboxview_mousedown(b, v, 10, 10, k.modifiers), k.drags ? 1 : 0) << k.modifiers;
        // The moves carry no modifiers: the keys count only at the press. From a press at 10, 10
        // and an offset of 1, 1, the move to 14, 7 gives 5, -2 and the one to 15, 5 gives 6, -4.
        // Adding the whole distance from the press at each move would end at 10, -7 instead.
        jboxview_mousedrag(b, v, 14, 7, 0);
        jboxview_mousedrag(b, v, 15, 5, 0);
        jboxview_mouseup(b, v, 15, 5, 0);
        EXPECT_EQ(getd(b, "offset", 0), k.drags ? 6. : 1.) << k.modifiers;
        EXPECT_EQ(getd(b, "offset", 1), k.drags ? -4. : 1.) << k.modifiers;
        // The new offset must also have reached the contained view, not just the box's attribute.
        EXPECT_EQ(((Contained *)jboxview_find_containedview(b, v))->offset[0], k.drags ? 6. : 1.);
        EXPECT_EQ(jboxview_mousedrag(b, v, 20, 20, 0), 0) << "after the mouse went up";
        jboxview_freepatcherview(b, v);
        object_free(v);
        object_free(other);
    }
}

TEST_F(BoxView, ABoxViewClassAnswersTheBoxViewMessages)
{
    _jbox *b = make("bvtestbox", {{"viewvisibility", "1"}, {"offset", "1. 1."}});
    ASSERT_TRUE(b);
    PView *v = pview(0, 1);
    using mousefn = long (*)(_jbox *, void *, double, double, long);
    auto mouse = [&](const char *name, double x, double y, long modifiers) {
        // The handler is fetched and called through its exact signature, so that the coordinates
        // are passed as doubles and the result comes back as a long.
        return ((mousefn)zgetfn((object *)b, gensym(name)))(b, v, x, y, modifiers);
    };
    const long both = JBOXVIEW_DRAG_COMMAND | JBOXVIEW_DRAG_SHIFT;
    const long defaults = s_defaultsizes;
    // The order matters, as the steps share one box and one view: the view is attached before the
    // press, the drag needs the press, and detaching comes last. The drag from 10, 10 to 13, 14
    // moves the vertical offset from 1 to 5.
    struct Step {
        const char *message;
        std::function<void()> send;
        std::function<bool()> done;
    } steps[] = {
        {"internalnewpatcherview", [&] { object_method(b, gensym("internalnewpatcherview"), v); },
         [&] { return jboxview_find_containedview(b, v) != nullptr; }},
        {"displaycontainingview", [] {}, [&] { return object_method(b, gensym("displaycontainingview")) != nullptr; }},
        {"mousedown", [&] { EXPECT_EQ(mouse("mousedown", 10, 10, both), 1); }, [] { return true; }},
        {"mousedrag", [&] { mouse("mousedrag", 13, 14, 0); }, [&] { return getd(b, "offset", 1) == 5.; }},
        {"mouseup", [&] { mouse("mouseup", 13, 14, 0); }, [&] { return mouse("mousedrag", 20, 20, 0) == 0; }},
        {"clearsizecache",
         [&] {
             object_attr_setchar(b, gensym("viewvisibility"), 0);
             jboxview_viewvisibilitychanged(b);
             // Cleared while the view is hidden, so that the showing that follows finds no
             // remembered size and has to ask for the defaults, which raises the counter.
             object_method(b, gensym("clearsizecache"));
             object_attr_setchar(b, gensym("viewvisibility"), 1);
             jboxview_viewvisibilitychanged(b);
         },
         [&] { return s_defaultsizes > defaults; }},
        {"freepatcherview", [&] { object_method(b, gensym("freepatcherview"), v); },
         [&] { return jboxview_find_containedview(b, v) == nullptr; }},
    };
    for (const Step &s : steps) {
        // Looked up in the class before sending, so a message the class lacks is reported by name.
        EXPECT_TRUE(class_method(object_class(b), gensym(s.message))) << s.message;
        EXPECT_FALSE(class_method(s_plain, gensym(s.message))) << "a class without the box-view flag: " << s.message;
        s.send();
        EXPECT_TRUE(s.done()) << s.message;
    }
    // Already detached from the box by the "freepatcherview" step, so it can go before the patcher
    // does.
    object_free(v);
}

} // namespace
