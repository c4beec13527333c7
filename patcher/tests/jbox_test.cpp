// Boxes: creation, ids and names, attributes, geometry and inlet placement,
// z-order, cords and their outlet order, notifications and dirty state,
// and the object box.
#include "patcher/jnewobj.h"
#include "patcher/textfield.h"
#include "kernel/data/dicttext.h"
#include "patcher/tests/fixtures.h"
#include "tests/support/wait.h"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace ptest;

namespace {

// Exercises boxes and cords inside a patcher that each test gets new, with a recording view linked
// before the first box exists. A test acts through the box or patcher functions or through
// attributes, then reads the effect back from attributes and from the notes the view collected;
// clear(v) marks where the notes of interest begin. TearDown frees the view first, because
// unlinking it needs the living patcher, and leftover boxes are left to the patcher. index_of
// rebuilds the box list at each call, so it shows the order of that moment.
struct Patch : ::testing::Test {
    _jpatcher *p = nullptr;
    View *v = nullptr;
    void SetUp() override
    {
        p = new_patcher();
        v = make_view(p);
    }
    void TearDown() override
    {
        free_view(p, v);
        object_free(p);
    }
    long index_of(_jbox *b) { return (long)linklist_objptr2index((_linklist *)getlist(), b); }
    void *getlist()
    {
        /* the box list in drawing order, read through the attributes */
        static _linklist *l = nullptr;
        if (l)
            linklist_chuck(l);
        l = linklist_new();
        // The list only refers to the boxes, which belong to the patcher, so discarding it must
        // leave them alive.
        linklist_flags(l, LINKLIST_FLAG_REFERENCE);
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
            linklist_append(l, b);
        return l;
    }
};

// Gives an empty vector when the attribute cannot be read, so a comparison with expected numbers
// then fails instead of crashing. Every value is read as a float.
std::vector<double> values(void *o, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// Passes as many floats as the caller lists, which lets a test send too many values on purpose.
void setvalues(void *o, const char *name, std::initializer_list<double> vs)
{
    std::vector<atom> av;
    for (double x : vs) {
        atom a;
        atom_setfloat(&a, x);
        av.push_back(a);
    }
    object_attr_setvalueof(o, gensym(name), (long)av.size(), av.data());
}

} // namespace

// The first holder of an id keeps it. The second box asking for obj-7 gets a new id, as does the
// box that names none, and a lookup of obj-7 still finds the first.
TEST_F(Patch, BoxesGetIdsAndDuplicateIdsAreReplaced)
{
    _jbox *a = make_box(p, 0, 0, 50, 20, 1, 1, "obj-7");
    _jbox *b = make_box(p, 0, 40, 50, 20, 1, 1, "obj-7");
    _jbox *c = make_box(p, 0, 80, 50, 20);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(jbox_get_id(a), gensym("obj-7"));
    EXPECT_NE(jbox_get_id(b), gensym("obj-7"));
    EXPECT_NE(jbox_get_id(c), jbox_get_id(b));
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-7")), a);
    EXPECT_EQ(jpatcher_get_count(p), 3);
    EXPECT_EQ(jbox_get_patcher(a), p);
    EXPECT_EQ(jbox_get_vekclass(a), gensym("ptestbox"));
    EXPECT_EQ(names(v, "boxnotify", a).back(), "newobject");
}

TEST_F(Patch, BoxidPrefixGoesBetweenObjAndNumber)
{
    object_attr_setsym(p, gensym("boxidprefix"), gensym("zz"));
    symbol *id = jpatcher_newobjid(p);
    // Only the start is compared, because the number after the prefix depends on the patcher.
    EXPECT_EQ(std::string(id->name).rfind("obj-zz-", 0), 0u);
}

TEST_F(Patch, ScriptingNamesStayUnique)
{
    _jbox *a = make_box(p, 0, 0, 50, 20), *b = make_box(p, 0, 40, 50, 20), *c = make_box(p, 0, 80, 50, 20);
    jbox_set_varname(a, gensym("osc"));
    // The name is taken, so the box gets it with a number added.
    jbox_set_varname(b, gensym("osc"));
    EXPECT_EQ(jbox_get_varname(b), gensym("osc[1]"));
    // Asking for the taken "osc[1]" raises the number to "osc[2]" and does not append a second
    // bracket. The next free name is then "osc[3]".
    jbox_set_varname(c, gensym("osc[1]"));
    EXPECT_EQ(jbox_get_varname(c), gensym("osc[2]"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc[2]")), c);
    EXPECT_EQ(jpatcher_uniqueboxname(p, gensym("osc")), gensym("osc[3]"));
    clear(v);
    // Setting the name a box already has is no change and tells the view nothing.
    jbox_set_varname(a, gensym("osc"));
    EXPECT_TRUE(names(v, "boxnotify", a).empty());
    // A real change is told in two parts, the old name's end before the new one's start, and
    // afterwards only the new name finds the box.
    jbox_set_varname(a, gensym("other"));
    EXPECT_EQ((names(v, "boxnotify", a)), (std::vector<std::string>{"varname_unset", "varname_set"}));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc")), nullptr);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("other")), a);
    // Freeing the box takes its name out of the patcher, so a lookup cannot return a dead pointer.
    object_free(a);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("other")), nullptr);
}

TEST_F(Patch, BoxAttributeSettersNotify)
{
    _jbox *b = make_box(p, 0, 0, 50, 20);
    clear(v);
    jbox_set_hidden(b, 1);
    object_attr_setsym(b, gensym("hint"), gensym("a hint"));
    object_attr_setsym(b, gensym("annotation"), gensym("note"));
    object_attr_setlong(b, gensym("ignoreclick"), 1);
    // Setting the hint is missing from this list: its text is stored, but no notification is sent
    // for it.
    EXPECT_EQ((names(v, "boxnotify", b)), (std::vector<std::string>{"hidden", "annotation", "ignoreclick"}));
    EXPECT_STREQ(jbox_get_hintstring(b), "a hint");
    EXPECT_STREQ(jbox_get_annotation(b), "note");
    EXPECT_EQ(object_attr_getdisabled(b, gensym("annotation")), 1);
    // A number is refused as a hint and the earlier text stays in place.
    EXPECT_NE(object_attr_setlong(b, gensym("hint"), 3), 0);
    EXPECT_STREQ(jbox_get_hintstring(b), "a hint");
    EXPECT_NE(object_attr_setvalueof(b, gensym("opaque"), 0, nullptr), 0);
}

TEST_F(Patch, RectanglesFollowTheSizeRules)
{
    _jbox *b = make_box(p, 10, 20, 100, 30);
    EXPECT_EQ(values(b, "presentation_rect"), (std::vector<double>{10, 20, 100, 30})); /* off: the patching one */
    // Each side has a minimum of 10, so 5 by 5 becomes 10 by 10.
    setvalues(b, "patching_size", {5, 5});
    EXPECT_EQ(values(b, "patching_size"), (std::vector<double>{10, 10}));
    EXPECT_NE(object_attr_setvalueof(b, gensym("size"), 3, nullptr), 0);
    // The third value is ignored: the position becomes 1 2 and the size stays as it was.
    setvalues(b, "position", {1, 2, 3});
    EXPECT_EQ(values(b, "patching_rect"), (std::vector<double>{1, 2, 10, 10}));

    /* a class minimum replaces the box's own */
    vekclass *c = object_class(b);
    // This changes the class, which every box of it shares, so the minimum is set back to 10 below
    // before other tests can meet it.
    class_attr_addattr_parse(c, "patching_size", "min", gensym("atom"), 0, "20. 20.");
    setvalues(b, "patching_size", {5, 5});
    EXPECT_EQ(values(b, "patching_size"), (std::vector<double>{20, 20}));
    class_attr_addattr_parse(c, "patching_size", "min", gensym("atom"), 0, "10. 10.");

    /* presentation membership copies and clears the presentation rectangle */
    setvalues(b, "patching_rect", {10, 20, 100, 30});
    clear(v);
    object_attr_setlong(b, gensym("presentation"), 1);
    EXPECT_EQ(values(b, "presentation_position"), (std::vector<double>{10, 20}));
    EXPECT_EQ(values(b, "presentation_size"), (std::vector<double>{100, 30}));
    // Leaving presentation zeroes the stored rectangle but sends only "presentation". Entering it
    // sent the copied rectangle first and the membership after.
    object_attr_setlong(b, gensym("presentation"), 0);
    EXPECT_EQ(values(b, "presentation_size"), (std::vector<double>{0, 0}));
    EXPECT_EQ((names(v, "boxnotify", b)), (std::vector<std::string>{"presentation_rect", "presentation", "presentation"}));

    /* rect sets both, presentation first */
    clear(v);
    setvalues(b, "rect", {10, 20, 30, 40});
    EXPECT_EQ(values(b, "patching_rect"), (std::vector<double>{10, 20, 30, 40}));
    _rect r;
    jbox_getrect(b, gensym("presentation_rect"), &r);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ((names(v, "boxnotify", b)), (std::vector<std::string>{"presentation_rect", "patching_rect"}));
    /* an unchanged rectangle tells no one */
    clear(v);
    setvalues(b, "patching_rect", {10, 20, 30, 40});
    EXPECT_TRUE(names(v, "boxnotify", b).empty());
}

// One row: a box's width and inlet count, the inlet to look at, and the left edge and width
// expected for that inlet.
struct Placement {
    double width;
    long inlets;
    long index;
    double x, w;
};

TEST_F(Patch, InletPlacementTable)
{
    // At width 100 the first inlet starts at 6 and the last at 100 - 6 - 7 = 87, with the middle
    // one halfway at 46.5. A box 12 wide centres a single inlet of 6, leaving 3 on each side. Four
    // inlets on a width of 30 shrink the last to 4.
    const Placement cases[] = {
        {100, 3, 0, 6, 7},  {100, 3, 1, 46.5, 7}, {100, 3, 2, 87, 7}, {12, 1, 0, 3, 6},
        {15.5, 1, 0, 6, 7}, {40, 1, 0, 6, 7},     {30, 4, 0, 6, 7},   {30, 4, 3, 19, 4},
    };
    for (const Placement &c : cases) {
        // make_box counts the inlets beyond the first, hence the minus one.
        _jbox *b = make_box(p, 0, 0, c.width, 40, c.inlets - 1, 2);
        ASSERT_EQ(jbox_numinlets(b), c.inlets);
        _rect r = {};
        ASSERT_EQ(jbox_ioplacement(b, nullptr, c.index, &r, nullptr, 0), 0);
        EXPECT_NEAR(r.x, c.x, 1e-9) << c.width << " " << c.inlets << " " << c.index;
        EXPECT_NEAR(r.width, c.w, 1e-9) << c.width << " " << c.inlets << " " << c.index;
        // Ports are 8 high and sit half over the edge: inlets run from -4 to 4, and outlets on
        // this box of height 40 run from 36 to 44.
        EXPECT_EQ(r.y, -4);
        EXPECT_EQ(r.height, 8);
        ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &r, nullptr, 1), 0);
        EXPECT_EQ(r.y, 40 - 4);
        // The index one past the last inlet is refused with -1.
        EXPECT_EQ(jbox_ioplacement(b, nullptr, c.inlets, &r, nullptr, 0), -1);
        object_free(b);
    }
    /* further inlets carry their drawn offset, truncated */
    _jbox *b = make_box(p, 0, 0, 100, 20, 2, 1);
    // The second of three inlets is drawn at 46.5 and stored as 46, since the stored position is a
    // whole number.
    EXPECT_EQ(inlet_getposition((inlet *)jbox_getinlet(b, 1)), 46);
    EXPECT_EQ(inlet_getposition((inlet *)jbox_getinlet(b, 2)), 87);
    // The leftmost inlet is the box itself, not a proxy.
    EXPECT_EQ(jbox_getinlet(b, 0), (void *)b);
    EXPECT_EQ(jbox_getinletindex(b, jbox_getinlet(b, 2)), 2);
    EXPECT_EQ(values(b, "numoutlets"), std::vector<double>{1});
    _jboxdrawparams dp;
    jbox_getdrawparams(b, nullptr, &dp);
    EXPECT_EQ(dp.d_inletheight, 8);
    EXPECT_EQ(dp.d_borderthickness, 1);
}

/* A box of thousands of inlets: every inlet sits where the placement rule
 * puts it, left to right, and is found at its own index. */
TEST_F(Patch, WideBoxPlacesAndIndexesEveryInlet)
{
    const long further = 3000;
    // Positions are kept in a short, whose limit is 32767 on the usual platforms, so a width of
    // 20000 still fits. A much wider box would not.
    _jbox *b = make_box(p, 0, 0, 20000, 20, further, further);
    ASSERT_EQ(jbox_numinlets(b), further + 1);
    ASSERT_EQ(jbox_numoutlets(b), further);
    // Starts below any position an inlet can have, so the first comparison passes.
    short previous = -1;
    for (long k = 1; k <= further; k++) {
        inlet *in = (inlet *)jbox_getinlet(b, k);
        _rect r = {};
        ASSERT_EQ(jbox_ioplacement(b, nullptr, k, &r, nullptr, 0), 0);
        ASSERT_EQ(inlet_getposition(in), (short)std::trunc(r.x)) << k;
        ASSERT_GE(inlet_getposition(in), previous) << k;
        previous = inlet_getposition(in);
        ASSERT_EQ(jbox_getinletindex(b, in), k);
    }
    // Outlets are fetched from 0, but jbox_getoutletindex counts from 1: the outlet fetched as
    // 2999 answers 3000.
    EXPECT_EQ(jbox_getoutletindex(b, jbox_getoutlet(b, further - 1)), further);
    object_free(b);
}

TEST_F(Patch, ZOrderKeepsLayers)
{
    _jbox *a = make_box(p, 0, 0, 50, 20), *b = make_box(p, 0, 0, 50, 20), *c = make_box(p, 0, 0, 50, 20);
    /* new boxes go to the head: c b a */
    jbox_set_background(a, 1);
    /* a moved to the back of the background layer: a c b */
    EXPECT_EQ(index_of(a), 0);
    clear(v);
    // The order is a c b, counted from the back. A background box cannot climb past its layer, so
    // the call reports success without moving it, while sending the rearmost box further back
    // fails with -1.
    EXPECT_EQ(jbox_bringforward(a), 0); /* last background box: no move, still notified */
    EXPECT_EQ(index_of(a), 0);
    EXPECT_EQ(names(v, "boxnotify", a), std::vector<std::string>{"zorder"});
    EXPECT_EQ(jbox_sendbackward(a), -1);
    // The back of the normal layer lies above the background box, so b stops at 1 and the order is
    // a b c. Bringing it to the front gives a c b again.
    EXPECT_EQ(jbox_sendtoback(b), 0);
    EXPECT_EQ(index_of(b), 1);
    EXPECT_EQ(jbox_bringtofront(b), 0);
    EXPECT_EQ(index_of(b), 2);
    // c now rests directly on the background box, which it may not pass, but b is still above it.
    EXPECT_EQ(jbox_canmovebackward(c), 0);
    EXPECT_EQ(jbox_canmoveforward(c), 1);
    clear(v);
    jbox_set_background(a, 1); /* unchanged: no reordering */
    EXPECT_TRUE(names(v, "boxnotify").empty());
    _jpatcher *q = new_patcher();
    _jbox *other = make_box(q, 0, 0, 50, 20);
    clear(v);
    // Boxes of two different patchers have no common order, so the call fails and nobody is
    // notified.
    EXPECT_EQ(jbox_orderafter(b, other), -1);
    EXPECT_TRUE(names(v, "boxnotify").empty());
    object_free(q);
}

// The ports a cord reaches, for painting: all of a box's at once, right as
// cords and boxes come and go, and never written past the sizes asked for.
TEST_F(Patch, ConnectionsOfABoxMarkEveryPortACordReaches)
{
    _jbox *src = make_box(p, 0, 0, 50, 20, 1, 2), *dst = make_box(p, 0, 100, 50, 20, 3, 1);
    _jbox *third = make_box(p, 100, 100, 50, 20, 1, 1);
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 1, dst, 2));
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 1, third, 0));
    _jpatchline *gone = jpatcher_doconnectobj(p, third, 0, dst, 0);
    ASSERT_TRUE(gone);
    auto ports = [](_jbox *b, long nin, long nout) {
        // Each array is one longer than the size handed over and filled with 7. The extra last
        // element has to stay 7, which proves that nothing was written past the size.
        std::vector<char> in((size_t)nin + 1, 7), out((size_t)nout + 1, 7);
        jbox_io_connections(b, in.data(), nin, out.data(), nout);
        std::string s;
        for (long i = 0; i <= nin; i++)
            s += (char)('0' + in[(size_t)i]);
        s += '/';
        for (long i = 0; i <= nout; i++)
            s += (char)('0' + out[(size_t)i]);
        return s;
    };
    // The text lists inlets, a slash, then outlets. Cords reach inlets 0 and 2, giving 101, and
    // the 7 behind them is the untouched extra element; the one outlet has no cord, giving 0 and
    // another 7.
    EXPECT_EQ(ports(dst, 3, 1), "1017/07");
    EXPECT_EQ(ports(src, 1, 2), "07/017");
    EXPECT_EQ(ports(dst, 2, 0), "107/7") << "a cord to a port past the sizes is left out";
    object_free(gone);
    EXPECT_EQ(ports(dst, 3, 1), "0017/07");
    EXPECT_EQ(ports(third, 1, 1), "17/07");
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 0, dst, 1));
    EXPECT_EQ(ports(dst, 3, 1), "0117/07") << "a cord made after the first answer";
    EXPECT_EQ(ports(src, 1, 2), "07/117");
    // Outlet 1 of src stays marked because its other cord, to the third box, remains.
    jpatcher_deleteobj(p, dst);
    EXPECT_EQ(ports(src, 1, 2), "07/017") << "the cords of a deleted box";
    EXPECT_EQ(ports(third, 1, 1), "17/07");
}

TEST_F(Patch, CordsOrderOutletsRightToLeft)
{
    _jbox *src = make_box(p, 0, 0, 50, 20);
    _jbox *left = make_box(p, 50, 100, 50, 20), *right = make_box(p, 200, 100, 50, 20);
    _jbox *lower = make_box(p, 200, 150, 50, 20);
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 0, left, 0));
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 0, right, 0));
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 0, lower, 0));
    outlet *o = (outlet *)jbox_getoutlet(src, 0);
    // Destinations are ordered from right to left, and from the bottom up where x is equal. The
    // cords were made in the opposite order, so the result comes from sorting and not from the
    // order of creation.
    EXPECT_EQ(outlet_nthconnection(o, 0), (void *)lower);
    EXPECT_EQ(outlet_nthconnection(o, 1), (void *)right);
    EXPECT_EQ(outlet_nthconnection(o, 2), (void *)left);
    EXPECT_EQ(jpatcher_doconnectobj(p, src, 0, left, 0), nullptr); /* duplicate */
    EXPECT_EQ(jbox_io_isconnected(src, 0, 1), 1);
    EXPECT_EQ(jbox_io_isconnected(left, 1, 0), 0);
    // The destination box comes first in this call, then the source, the outlet and the inlet. An
    // index of -1, a cord from a box to itself and a cord that exists already are all refused.
    EXPECT_EQ(jbox_outletcanconnecttoinlet(left, src, -1, -1), 0);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(src, src, 0, 0), 0);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(left, src, 0, 1), 1);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(left, src, 0, 0), 0); /* already connected */

    /* moving a destination re-sorts; in a bulk update once at the end */
    jpatcher_beginbulkupdate(p);
    // The box moves from x = 50 to x = 400, which makes it the rightmost, yet inside the bulk
    // update the old order still stands.
    setvalues(left, "patching_position", {400, 100});
    EXPECT_EQ(outlet_nthconnection(o, 0), (void *)lower);
    jpatcher_finishbulkupdate(p);
    EXPECT_EQ(outlet_nthconnection(o, 0), (void *)left);
    // Outside a bulk update the move re-sorts the cords at once, and at x = 10 the box is last
    // again.
    setvalues(left, "patching_position", {10, 100});
    EXPECT_EQ(outlet_nthconnection(o, 2), (void *)left);
}

TEST_F(Patch, FreeingABoxTellsTheBoxThenItsCords)
{
    _jbox *a = make_box(p, 0, 0, 50, 20), *b = make_box(p, 0, 100, 50, 20);
    _jpatchline *l = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_TRUE(l);
    EXPECT_EQ(names(v, "linenotify", l).front(), "linechanged");
    clear(v);
    jpatcher_deleteobj(p, b);
    // Stops the test before the list is indexed if fewer than two notes came.
    ASSERT_GE(v->notes->size(), 2u);
    EXPECT_EQ((*v->notes)[0].kind, "boxnotify");
    EXPECT_EQ((*v->notes)[0].name, "free");
    bool linefree = false;
    for (const Note &n : *v->notes)
        linefree |= n.kind == "linenotify" && n.name == "free" && n.subject == l;
    EXPECT_TRUE(linefree);
    EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
    EXPECT_EQ(outlet_connectioncount((outlet *)jbox_getoutlet(a, 0)), 0);
}

TEST_F(Patch, RedrawRequestsAndMarks)
{
    _jbox *a = make_box(p, 0, 0, 50, 20), *b = make_box(p, 0, 0, 50, 20);
    clear(v);
    jbox_redrawcontents(a);
    jbox_redraw(b);
    // Delivers the waiting requests at once, so the notes can be read without running a queue.
    // Each box keeps the kind of redraw it asked for.
    jpatcher_redrawpendingnow(p);
    EXPECT_EQ(names(v, "boxnotify", a), std::vector<std::string>{"redrawcontents"});
    EXPECT_EQ(names(v, "boxnotify", b), std::vector<std::string>{"redraw"});

    PostCapture posts;
    // Marks exist only between a push and its pop; outside one the call posts an error.
    jpatcher_box_marktemp(p, 0, nullptr);
    EXPECT_TRUE(posts.contains("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!"));
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    atom id;
    atom_setsym(&id, jbox_get_id(a));
    jpatcher_box_marktemp(p, 1, &id);
    jpatcher_box_pushtemp(p); /* an inner user does not see or disturb the outer marks */
    EXPECT_EQ(jpatcher_box_checktemp(p, a), 0);
    // This mark belongs to the inner level and vanishes with the pop, so afterwards a is marked
    // again and b is not.
    jpatcher_box_settemp(p, b, 1);
    jpatcher_box_poptemp(p);
    EXPECT_EQ(jpatcher_box_checktemp(p, a), 1);
    EXPECT_EQ(jpatcher_box_checktemp(p, b), 0);
    EXPECT_EQ(jpatcher_box_checktemp(p, nullptr), 0);
    jpatcher_box_poptemp(p);
}

// A redraw asked for on another thread only marks the box there: whether a
// view shows it is found on the main thread, which tells the views once,
// with the kind asked for last. A request that found no view showing the
// box does not stop later ones.
TEST_F(Patch, RedrawsFromAnotherThreadReachTheViewsOnTheMainThread)
{
    _jbox *a = make_box(p, 0, 0, 50, 20);
    auto redraws = [&] { return names(v, "boxnotify", a); };
    // The hidden case runs first on the same box, so the visible case also shows that its
    // unanswered requests left nothing behind that blocks new ones.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "a view shows the box" : "no view shows the box");
        v->visible = shown;
        clear(v);
        // Twenty requests for the contents and a last one for a full redraw must end as a single
        // "redraw". The join ends the thread before the notes are read, so the two threads never
        // use the list together.
        std::thread([a] {
            for (int i = 0; i < 20; i++)
                jbox_redrawcontents(a);
            jbox_redraw(a);
        }).join();
        EXPECT_TRUE(redraws().empty()) << "the views were told on the other thread";
        // Nothing runs the main thread's queues by itself here, so the test pumps both by hand.
        auto queues = [] {
            sched_pump_queue();
            sched_pump_sysqueue();
        };
        if (shown) {
            // The redraw may take several rounds, so this waits until a note appears. Without a
            // visible view no note is due, and the other branch can only pump and then look.
            ASSERT_TRUE(vektest::run_until([&] { return !redraws().empty(); }, queues));
        } else {
            queues(); /* the thread's deferral is queued: it runs now */
            queues();
        }
        EXPECT_EQ(redraws(), shown ? std::vector<std::string>{"redraw"} : std::vector<std::string>{});
        for (const Note &n : *v->notes)
            EXPECT_TRUE(n.mainthread) << n.kind << " " << n.name;
        EXPECT_EQ(v->visibleoffmain, 0) << "the views were walked on the other thread";
    }
}

TEST_F(Patch, DirtyStateFollowsEditsAndWalksUp)
{
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    _jbox *a = make_box(p, 0, 0, 50, 20);
    // Making a box counts as an edit, and the exact comparison below allows just one "dirty" note
    // for it.
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    EXPECT_EQ(names(v, "patchernotify"), std::vector<std::string>{"dirty"});
    object_method(p, gensym("clean"));
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    setvalues(a, "patching_position", {30, 30});
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    object_attr_setlong(p, gensym("cansave"), 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 0); /* patchers that cannot be saved read clean */
}

TEST_F(Patch, ViewsAndListenersLinkOnce)
{
    // SetUp has linked this view already, so linking it again must leave the count of views at 1.
    jpatcher_linkview(p, v);
    EXPECT_EQ(object_attr_getlong(p, gensym("numviews")), 1);
    EXPECT_EQ(jpatcher_getfirstview(p), (void *)v);
    EXPECT_EQ(jpatcher_addboxlistener(p, v), 1);
    jpatcher_removeboxlistener(p, v);
    // Removing a listener a second time is accepted and does not touch the link of the view.
    jpatcher_removeboxlistener(p, v);
    jpatcher_unlinkview(p, (void *)p); /* not linked: nothing */
    EXPECT_EQ(object_attr_getlong(p, gensym("numviews")), 1);
}

TEST_F(Patch, ObjectBoxMakesItsObjectFromText)
{
    // The first word picks the class and the rest become its arguments. The object's own inlet and
    // one proxy give the box two inlets.
    _jbox *b = newobject_fromboxtext(p, "ptestobj 100 2");
    ASSERT_TRUE(b);
    EXPECT_EQ(object_classname(b), gensym("newobj"));
    TestObj *o = (TestObj *)jbox_get_object(b);
    ASSERT_TRUE(o);
    EXPECT_EQ(object_classname(o), gensym("ptestobj"));
    EXPECT_EQ(o->first, 100);
    EXPECT_EQ(jbox_numinlets(b), 2);
    EXPECT_EQ(jbox_numoutlets(b), 1);
    EXPECT_EQ(jbox_get_bogus(b), 0);

    /* retyping the same retypeable class keeps the object */
    object *tf = (object *)jbox_get_textfield(b);
    ASSERT_TRUE(tf);
    // Changing the text alone does nothing yet; the "enter" message makes the box act on it. The
    // same object then receives the new arguments, so first goes from 100 to 500.
    textfield_settext(tf, "ptestobj 500");
    object_method(b, gensym("enter"));
    EXPECT_EQ(jbox_get_object(b), (void *)o);
    EXPECT_EQ(o->retyped, 1);
    EXPECT_EQ(o->first, 500);

    /* cords to the object box plug into its object */
    _jbox *src = make_box(p, 0, 0, 50, 20);
    ASSERT_TRUE(jpatcher_doconnectobj(p, src, 0, b, 1));
    // The source's outlet holds the inner object's inlet, so messages reach the object without
    // passing through the box.
    EXPECT_EQ(outlet_nthconnection((outlet *)jbox_getoutlet(src, 0), 0), jbox_getinlet(b, 1));
    object_free(b);
    // Freeing the box has to remove the connection from the source as well, or its outlet would
    // keep a pointer to a freed inlet.
    EXPECT_EQ(outlet_connectioncount((outlet *)jbox_getoutlet(src, 0)), 0);
}

TEST_F(Patch, ObjectBoxTypedWithAnInterfaceClassBecomesThatBox)
{
    // The text names a class that is a box itself, in different letter case. Position, id and
    // scripting name belong to the object box and have to pass to the box that replaces it.
    _dictionary *d = dictionary_sprintf("@vekclass newobj @text \"PTestBox @ins 2\" @patching_rect 40 50 100 22"
                                        " @id obj-7 @varname knob");
    _jbox *b = (_jbox *)newobject_fromdictionary(p, d);
    object_free(d);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(object_classname(b)->name, "ptestbox");
    // Two further inlets and the box's own make three.
    EXPECT_EQ(jbox_numinlets(b), 3); // the rest of the text became its attributes
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_DOUBLE_EQ(r.x, 40);
    EXPECT_DOUBLE_EQ(r.y, 50);
    EXPECT_STREQ(jbox_get_id(b)->name, "obj-7");
    EXPECT_STREQ(jbox_get_varname(b)->name, "knob");
    long boxes = 0;
    for (void *o = jpatcher_get_firstobject(p); o; o = jbox_get_nextobject((_jbox *)o))
        boxes++;
    EXPECT_EQ(boxes, 1); // the object box is gone
}

TEST_F(Patch, EnteredTextWhoseFirstWordHasASubstitutionIsReplacedWhole)
{
    std::vector<atom> av(3);
    atom_setsym(&av[0], gensym("ptestobj")), atom_setlong(&av[1], 1), atom_setlong(&av[2], 2);
    substitute_set(gensym("pfoo"), 3, av.data());
    _jbox *b = newobject_fromboxtext(p, "ptestobj 9");
    ASSERT_NE(b, nullptr);
    // Entering the text may put another box in place of this one, so the id is noted first and the
    // box is looked up by it afterwards, not through the old pointer.
    symbol *id = jbox_get_id(b);
    jbox_settext(b, "pfoo 3");
    object_method(b, gensym("enter"));
    _jbox *now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(textfield_gettext((object *)jbox_get_textfield(now)), "ptestobj 1 2"); // the typed 3 is not kept
}

TEST_F(Patch, ObjectBoxRefusalsAndPlaceholders)
{
    // Must exist before the boxes are made, so that it catches what their creation posts.
    PostCapture posts;
    // A comma in the text is reported, but a box is still made.
    _jbox *comma = newobject_fromboxtext(p, "ptestobj 1, 2");
    ASSERT_TRUE(comma);
    EXPECT_TRUE(posts.contains("object box has comma or semicolon"));
    // An unknown class leaves a box marked as bogus in its place.
    _jbox *missing = newobject_fromboxtext(p, "nosuchclass_xyz 1");
    ASSERT_TRUE(missing);
    EXPECT_EQ(jbox_get_bogus(missing), 1);
    _jbox *empty = newobject_fromboxtext(p, "");
    ASSERT_TRUE(empty);
    // An empty box is not an error: it is not bogus, and it has one inlet and one outlet.
    EXPECT_EQ(jbox_get_bogus(empty), 0);
    EXPECT_EQ(jbox_numinlets(empty), 1);
    EXPECT_EQ(jbox_numoutlets(empty), 1);
}

// A box remembers whether an attribute's change repaints it: a change of the
// attribute's "paint" setting, or a new attribute of the same name, is seen
// at the next change.
TEST_F(Patch, AChangedPaintSettingDecidesTheNextRedraw)
{
    _jbox *b = make_box(p, 0, 0, 50, 20);
    object_addattr(b, attribute_new_long("shade", gensym("long"), 0, 0));
    // True only when the change led to exactly one note, a "redraw". Every call below passes a new
    // value, so each is a real change.
    auto redraws = [&](long value) {
        clear(v);
        object_attr_setlong(b, gensym("shade"), value);
        jpatcher_redrawpendingnow(p);
        return names(v, "boxnotify", b) == std::vector<std::string>{"redraw"};
    };
    EXPECT_FALSE(redraws(1));
    EXPECT_FALSE(redraws(2));
    atom one;
    atom_setlong(&one, 1);
    // The setting is added after two changes that did not repaint, so an answer remembered from
    // them must be dropped here.
    ASSERT_EQ(object_attr_attr_setvalueof(b, gensym("shade"), gensym("paint"), 1, &one), VEK_ERR_NONE);
    EXPECT_TRUE(redraws(3));
    atom zero;
    atom_setlong(&zero, 0);
    object_attr_attr_setvalueof(b, gensym("shade"), gensym("paint"), 1, &zero);
    EXPECT_FALSE(redraws(4));
    // The new attribute has the same name but is another object with its own "paint" setting, so
    // what was remembered for the old one must not be used for it.
    object_deleteattr(b, gensym("shade"));
    _attr *painting = attribute_new_long("shade", gensym("long"), 0, 0);
    object_addattr(b, painting);
    object_attr_addattr_atoms(b, "shade", "paint", gensym("long"), 0, 1, &one);
    EXPECT_TRUE(redraws(5));
}
