// Editing a patcher as a whole or a set of its boxes: moving and sizing,
// stacking order and background, scaling, abstraction locks, searching,
// colours, projects and the small forwarding messages.
#include "tests/support/startup.h"
#include "patcher/tests/viewfixtures.h"

#include "tests/support/posts.h"

#include <algorithm>
#include <cmath>

using namespace mtest;

namespace {

// Parses args into atoms and sends them as a typed message, so a table row can spell a whole
// message as text. The result is the method's error code, which callers compare with 0 or ignore.
t_vek_err send(_jpatcher *p, const char *sel, const char *args)
{
    std::vector<atom> av = atoms(args);
    /* the methods answer a 32-bit error code in the low half of the word */
    return (t_vek_err)(int)(t_ptr_int)typedmess(p, gensym(sel), (long)av.size(), av.data());
}

// The values are a flat list of x and y in turn, so {50, 100, 50, 120} is two points with x at
// indexes 0 and 2.
void set_midpoints(_jpatchline *l, std::initializer_list<double> v)
{
    std::vector<atom> av;
    for (double d : v) {
        atom a;
        atom_setfloat(&a, d);
        av.push_back(a);
    }
    object_attr_setvalueof(l, gensym("midpoints"), (long)av.size(), av.data());
}

/* Four boxes obj-1..obj-4 at x 0, 100, 200, 300 (list order obj-1 first). */
_jpatcher *four_boxes()
{
    _jpatcher *p = ptest::new_patcher();
    // Boxes are made from the highest id down, because a box made later comes earlier in the list.
    // With i = 0 the box obj-4 lands at x 300, and with i = 3 obj-1 lands at x 0. Tests below rely
    // on these positions, on y 10 and on the 40 by 20 size.
    const char *ids[] = {"obj-4", "obj-3", "obj-2", "obj-1"};
    for (int i = 0; i < 4; i++)
        ptest::make_box(p, 300 - 100 * i, 10, 40, 20, 1, 1, ids[i]);
    return p;
}

_jbox *box(_jpatcher *p, const char *id) { return jpatcher_getboxfromid(p, gensym(id)); }

} // namespace

TEST(EditingMessages, MovingBoxesMovesTheCordsBetweenThem)
{
    struct row {
        const char *args;
        double x1, x2, midx;
    };
    // The atoms are the rectangle to change, the x and y distance, then the box ids. In the first
    // row obj-1 goes from 0 to 10, obj-2 from 100 to 110, and the bend at 50 to 60. The unknown id
    // is skipped without an error. The second row moves only the presentation rectangle, so the
    // patching positions and the cord stay where they were.
    const row rows[] = {
        {"patching_rect 10 0 obj-1 obj-2 nosuchbox", 10, 110, 60},
        {"presentation_rect 10 0 obj-1 obj-2", 0, 100, 50},
    };
    for (const row &r : rows) {
        _jpatcher *p = four_boxes();
        _jpatchline *inside = jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
        _jpatchline *outside = jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-3"), 0);
        ASSERT_TRUE(inside && outside);
        // Both cords get the same bends, so a difference afterwards can only come from which of
        // their end boxes moved.
        set_midpoints(inside, {50, 100, 50, 120});
        set_midpoints(outside, {50, 100, 50, 120});
        EXPECT_EQ(send(p, "moveboxes", r.args), 0) << r.args;
        EXPECT_EQ(getd(box(p, "obj-1"), "patching_rect", 0), r.x1) << r.args;
        EXPECT_EQ(getd(box(p, "obj-2"), "patching_rect", 0), r.x2) << r.args;
        EXPECT_EQ(getd(inside, "midpoints", 0), r.midx) << r.args;
        EXPECT_EQ(getd(inside, "midpoints", 2), r.midx) << r.args;
        EXPECT_EQ(getd(outside, "midpoints", 0), 50) << r.args; // only one end moved
        object_free(p);
    }
}

TEST(EditingMessages, SizingAndMovingNeedFourAtoms)
{
    _jpatcher *p = four_boxes();
    // The two numbers are added to the size, not set as the size: 40 + 5 = 45 wide and 20 + 7 = 27
    // high. The position stays at x 200.
    EXPECT_EQ(send(p, "sizeboxes", "patching_rect 5 7 obj-3"), 0);
    EXPECT_EQ(getd(box(p, "obj-3"), "patching_rect", 2), 45);
    EXPECT_EQ(getd(box(p, "obj-3"), "patching_rect", 3), 27);
    EXPECT_EQ(getd(box(p, "obj-3"), "patching_rect", 0), 200);
    for (const char *sel : {"moveboxes", "sizeboxes"}) {
        // Three atoms name no box and are refused. The next call has its four atoms but is refused
        // too, because "width" is not a rectangle the methods accept.
        EXPECT_NE(send(p, sel, "patching_rect 5 7"), 0) << sel;
        EXPECT_NE(send(p, sel, "width 5 7 obj-3"), 0) << sel;
    }
    // Still 45 from the one accepted call, so none of the refused messages changed the box before
    // returning its error.
    EXPECT_EQ(getd(box(p, "obj-3"), "patching_rect", 2), 45);
    object_free(p);
}

TEST(EditingMessages, StackingAndBackgroundKeepTheNamedBoxesInOrder)
{
    struct row {
        const char *sel, *args;
        std::vector<std::string> order;
    };
    // The expected lists run from back to front: bringtofront puts the named boxes at the end,
    // sendtoback and includebg at the start. The named boxes keep their order among themselves.
    // The forward and backward messages move a box by a single place, so obj-1 changes places with
    // obj-2 only. An id that matches no box leaves the list as it was.
    const row rows[] = {
        {"bringtofront", "obj-1 obj-3", {"obj-2", "obj-4", "obj-1", "obj-3"}},
        {"sendtoback", "obj-2 obj-4", {"obj-2", "obj-4", "obj-1", "obj-3"}},
        {"bringforward", "obj-1", {"obj-2", "obj-1", "obj-3", "obj-4"}},
        {"sendbackward", "obj-4", {"obj-1", "obj-2", "obj-4", "obj-3"}},
        {"includebg", "obj-3 obj-4", {"obj-3", "obj-4", "obj-1", "obj-2"}},
        {"bringtofront", "nosuchbox", {"obj-1", "obj-2", "obj-3", "obj-4"}},
    };
    for (const row &r : rows) {
        _jpatcher *p = four_boxes();
        // The expected orders are worked out from this starting order, so a changed fixture stops
        // the test here instead of failing each row in a confusing way.
        ASSERT_EQ(order(p), (std::vector<std::string>{"obj-1", "obj-2", "obj-3", "obj-4"}));
        send(p, r.sel, r.args);
        EXPECT_EQ(order(p), r.order) << r.sel << " " << r.args;
        EXPECT_EQ(p->p_tempbit, 0) << r.sel; // the mark level is given back
        object_free(p);
    }
    _jpatcher *p = four_boxes();
    // Besides reordering, includebg sets the background flag of each named box. excludebg then
    // clears it for obj-2 alone, and obj-3 has to keep its own.
    send(p, "includebg", "obj-2 obj-3");
    EXPECT_EQ(jbox_get_background(box(p, "obj-2")), 1);
    send(p, "excludebg", "obj-2");
    EXPECT_EQ(jbox_get_background(box(p, "obj-2")), 0);
    EXPECT_EQ(jbox_get_background(box(p, "obj-3")), 1);
    object_free(p);
}

TEST(EditingMessages, ScalingIsAbsoluteAndClamped)
{
    struct row {
        std::vector<double> factors;
        double width, fontsize;
    };
    // Each factor applies to the original size, not to the current one, so 2 followed by 2 gives
    // 80 and not 160. A factor of 20 acts as 10 (40 * 10 = 400, font 12 * 10 = 120), and 0.5 acts
    // as 1, giving 40 where an unclamped factor would give 20.
    const row rows[] = {
        {{2}, 80, 24},
        {{2, 2}, 80, 24},
        {{2, 0.5}, 40, 12},
        {{20}, 400, 120},
        {{3, 1}, 40, 12},
    };
    setup();
    for (const row &r : rows) {
        _jpatcher *p = four_boxes();
        _jbox *text = newobject_fromboxtext(p, "mobj");
        // The method takes a real double, so it is fetched and called through a pointer of that
        // exact type. scalefonts, in the loop below, takes its factor as an atom instead.
        void (*scale)(void *, double) = (void (*)(void *, double))zgetfn(p, gensym("scale"));
        ASSERT_NE(scale, nullptr);
        for (double f : r.factors) {
            scale(p, f);
            atom a;
            atom_setfloat(&a, f);
            typedmess(p, gensym("scalefonts"), 1, &a);
        }
        EXPECT_DOUBLE_EQ(getd(box(p, "obj-2"), "patching_rect", 2), r.width);
        // Positions scale by the same ratio as sizes: at width 80 the box that began at x 100 is
        // expected at 200.
        EXPECT_DOUBLE_EQ(getd(box(p, "obj-2"), "patching_rect", 0), 100 * r.width / 40);
        EXPECT_DOUBLE_EQ(jbox_get_fontsize(text), r.fontsize);
        object_free(p);
    }
}

TEST(EditingMessages, FindMatchesClassTextAndNames)
{
    setup();
    _jpatcher *p = dtest::load(dtest::document(
        {dtest::newobj("obj-1", "mobj alpha", 0, 0), dtest::newobj("obj-2", "pemit mobj", 0, 50),
         dtest::subpatcher("obj-3", "p inner", 0, 100,
                           dtest::body({dtest::newobj("obj-1", "mobj", 0, 0), dtest::newobj("obj-2", "mobj", 0, 40)}, {}))},
        {}));
    ASSERT_NE(p, nullptr);
    // The name is given in mixed case so that the "finder" row also shows that names are matched
    // without regard to case.
    jbox_set_varname(dtest::box(p, "obj-2"), gensym("Finder"));
    _jpatcher *inner = (_jpatcher *)jbox_get_object(dtest::box(p, "obj-3"));
    struct row {
        const char *pattern;
        long flags;
        std::vector<std::string> own;
        long nested;
    };
    // The low bits choose what is searched: 1 the class, 2 the box text, 4 the name. Adding
    // 0x10000 makes case count, so "MOBJ" finds nothing, and 0x20000 asks for a whole match, so
    // "mob" no longer finds "mobj". obj-2 has the class pemit and mentions mobj only in its text,
    // which is why it appears with flag 2 but not with flag 1.
    const row rows[] = {
        {"MOBJ", 1, {"obj-1"}, 2},
        {"MOBJ", 1 | 0x10000, {}, 0},
        {"mob", 1 | 0x20000, {}, 0},
        {"mobj", 1 | 0x20000, {"obj-1"}, 2},
        {"mobj", 2, {"obj-1", "obj-2"}, 2},
        {"finder", 4, {"obj-2"}, 0},
        {"", 7, {}, 0},
    };
    for (const row &r : rows) {
        // Starting at -1 shows that the call writes both counts even when it finds nothing.
        long n = -1, n2 = -1;
        atom *ids = nullptr, *pairs = nullptr;
        ASSERT_EQ(jpatcher_find(p, r.pattern, r.flags, &n, &ids, &n2, &pairs), 0);
        std::vector<std::string> own;
        for (long i = 0; i < n; i++)
            own.push_back(atom_getsym(ids + i)->name);
        // Only the set of boxes found matters here, so sorting keeps the test independent of the
        // search order.
        std::sort(own.begin(), own.end());
        EXPECT_EQ(own, r.own) << r.pattern << " " << r.flags;
        // Matches inside subpatchers are not listed box by box. Each patcher that has some gives
        // one pair of atoms, its id and its number of matches, so two hits in the inner patcher
        // still make n2 equal 1.
        EXPECT_EQ(n2, r.nested ? 1 : 0) << r.pattern << " " << r.flags;
        if (n2 == 1) {
            EXPECT_EQ(atom_getsym(pairs), jpatcher_get_patcherid(inner));
            EXPECT_EQ(atom_getlong(pairs + 1), r.nested);
        }
        // Both arrays belong to the caller once the search returns and are released in every round
        // of the loop.
        sysmem_freeptr(ids);
        sysmem_freeptr(pairs);
    }
    long n = 0;
    atom *ids = nullptr;
    // The outputs for nested matches are required: leaving them null is an error, even for a
    // caller that only wants the patcher's own boxes.
    EXPECT_NE(jpatcher_find(p, "x", 1, &n, &ids, nullptr, nullptr), 0);
    char text[64];
    jpatcher_getdescription(inner, text, sizeof text);
    EXPECT_STREQ(text, "subpatcher inner");
    jpatcher_getdescription(p, text, sizeof text);
    EXPECT_STREQ(text, "");
    // A file name is what turns the description from "subpatcher" into "abstraction".
    inner->p_filename = gensym("inner.vekpat");
    // The size includes the terminating zero: 12 bytes hold the 11 letters of "abstraction" and
    // the end of the string, so whatever follows is dropped.
    jpatcher_getdescription(inner, text, 12);
    EXPECT_STREQ(text, "abstraction"); // cut to the given size
    object_free(p);
}

TEST(EditingMessages, AllowmodMarksTheAbstractionAndItsOwnSubpatchers)
{
    dtest::TempFolder folder;
    std::string inner = dtest::body({dtest::newobj("obj-1", "pemit", 0, 0)}, {});
    _jpatcher *p = dtest::load(dtest::document(
        {dtest::subpatcher("obj-1", "p plain", 0, 0, inner), dtest::subpatcher("obj-2", "p file", 0, 50, inner)}, {}));
    ASSERT_NE(p, nullptr);
    _jpatcher *plain = (_jpatcher *)jbox_get_object(dtest::box(p, "obj-1"));
    _jpatcher *file = (_jpatcher *)jbox_get_object(dtest::box(p, "obj-2"));
    object_method(plain, gensym("allowmod")); // no patcher on the way up has a file
    EXPECT_EQ(p->p_editedabstraction, 0);
    // A path marks a patcher as coming from a file. Now p and file each have one while plain does
    // not, so plain counts as part of p and file as an abstraction of its own.
    p->p_path = folder.path;
    file->p_path = folder.path; // an abstraction of its own inside
    object_method(p, gensym("setclass"));
    EXPECT_EQ(object_attr_getlong(plain, gensym("abstraction")), 1);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    object_attr_setlong(p, gensym("locked"), 0);
    EXPECT_EQ(jpatcher_get_locked(p), 1); // an unedited abstraction stays locked
    // Sent to the subpatcher, the message climbs to the nearest patcher with a file, here p, and
    // marks it as edited. The mark also covers plain, but stops at file, which has its own path.
    object_method(plain, gensym("allowmod"));
    EXPECT_EQ(p->p_editedabstraction, 1);
    EXPECT_EQ(plain->p_editedabstraction, 1);
    EXPECT_EQ(file->p_editedabstraction, 0);
    // The same request that was refused above now succeeds, because the edited mark lifts the
    // lock.
    object_attr_setlong(p, gensym("locked"), 0);
    EXPECT_EQ(jpatcher_get_locked(p), 0);
    // Clearing goes further down than the edited mark did: file loses its abstraction state as
    // well, despite having its own path.
    object_method(p, gensym("clearclass"));
    EXPECT_EQ(object_attr_getlong(file, gensym("abstraction")), 0);
    object_free(p);
}

TEST(EditingMessages, LockdownLocksViewsAndSetsNoedit)
{
    _jpatcher *p = four_boxes();
    LogView *v = add_view(p);
    object_method(p, gensym("lockdown"));
    EXPECT_EQ(v->locked, 1);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    drop_view(v);
    object_free(p);
    // In this style the child process runs the test program afresh, so the runtime target is
    // started away from the process the other tests share. The child reports through its exit
    // code: 0 means that under that target lockdown left the view unlocked but still set noedit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vektest::start(VEK_TARGET_RUNTIME_ANY);
            _jpatcher *q = ptest::new_patcher();
            LogView *w = add_view(q);
            object_method(q, gensym("lockdown"));
            std::exit(w->locked == 0 && jpatcher_get_noedit(q) == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EditingMessages, BackgroundColourMessages)
{
    struct row {
        const char *sel, *args;
        double r, g, b, a;
    };
    // brgb counts from 0 to 255, so 51 becomes 51 / 255 = 0.2, and components left out are 0 with
    // alpha 1. brgba takes its values as they are, from 0 to 1, with alpha last.
    const row rows[] = {
        {"brgb", "255 0 51", 1, 0, 0.2, 1},
        {"brgb", "255", 1, 0, 0, 1},
        {"brgba", "0.5 0.25 0 0.5", 0.5, 0.25, 0, 0.5},
        {"brgba", "", 0, 0, 0, 1},
    };
    for (const row &r : rows) {
        _jpatcher *p = ptest::new_patcher();
        send(p, r.sel, r.args);
        EXPECT_DOUBLE_EQ(getd(p, "locked_bgcolor", 0), r.r) << r.sel << " " << r.args;
        EXPECT_DOUBLE_EQ(getd(p, "locked_bgcolor", 1), r.g) << r.sel << " " << r.args;
        EXPECT_DOUBLE_EQ(getd(p, "locked_bgcolor", 2), r.b) << r.sel << " " << r.args;
        EXPECT_DOUBLE_EQ(getd(p, "locked_bgcolor", 3), r.a) << r.sel << " " << r.args;
        object_free(p);
    }
}

TEST(EditingMessages, ForwardingToBoxesViewsAndObjects)
{
    setup();
    std::string inner = dtest::body({dtest::newobj("obj-1", "mobj", 0, 0)}, {});
    _jpatcher *p = dtest::load(dtest::document(
        {dtest::newobj("obj-1", "mobj", 0, 0), dtest::subpatcher("obj-2", "p inner", 0, 50, inner)}, {}));
    ASSERT_NE(p, nullptr);
    _jpatcher *sub = (_jpatcher *)jbox_get_object(dtest::box(p, "obj-2"));
    MObj *top = obj_of(dtest::box(p, "obj-1")), *deep = obj_of(dtest::box(sub, "obj-1"));
    atom rock[2];
    atom_setlong(rock, 0), atom_setlong(rock + 1, 0);
    // This call is untyped, so the atom count travels as a pointer-sized argument ahead of the
    // array. The objects in the top patcher and in the subpatcher are checked separately because
    // this first call leaves them with different values.
    object_method(p, gensym("setrock"), (void *)2, rock);
    EXPECT_EQ(top->enabled, 2);
    EXPECT_EQ(deep->enabled, 0);
    atom_setlong(rock, 1), atom_setlong(rock + 1, 1);
    object_method(p, gensym("setrock"), (void *)2, rock);
    EXPECT_EQ(top->enabled, 1);
    EXPECT_EQ(deep->enabled, 1);

    LogView *v = add_view(p);
    EXPECT_NE(send(p, "grabfocus", ""), 0);
    EXPECT_EQ(send(p, "grabfocus", "5"), 0);
    object_method(p, gensym("snaptogrid_notify"));
    send(p, "refresh", "");
    // The refresh is only queued by the message. The view must not hear of it until the queue
    // runs, and then exactly once.
    EXPECT_EQ(std::count(log_of(v).begin(), log_of(v).end(), "patchernotify refresh"), 0);
    run_queue();
    EXPECT_EQ(std::count(log_of(v).begin(), log_of(v).end(), "patchernotify refresh"), 1);
    EXPECT_EQ(std::count(log_of(v).begin(), log_of(v).end(), "patchernotify snaptogrid"), 1);
    bool focus = false;
    // Only the start of the entry is compared, so the test does not depend on what the log writes
    // after the message name.
    for (const std::string &s : log_of(v))
        focus |= s.rfind("boxnotify grabfocus", 0) == 0;
    EXPECT_TRUE(focus);
    drop_view(v);

    send(p, "setclassnamespace", "zepo");
    EXPECT_EQ(object_attr_getsym(p, gensym("classnamespace")), gensym("zepo"));
    object_free(p);
}

TEST(EditingMessages, PupdateRunsInThePatchersFolder)
{
    setup();
    dtest::TempFolder folder;
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = newobject_fromboxtext(p, "mobj");
    p->p_path = folder.path;
    short before = path_getdefault();
    // A null object must be harmless and reach nobody: pupdates is 1 after both calls, and that
    // one comes from the second.
    jpatcher_pupdate(p, nullptr);
    object_method(p, gensym("pupdate"), obj_of(b));
    EXPECT_EQ(obj_of(b)->pupdates, 1);
    EXPECT_EQ(obj_of(b)->pupdatearg, (void *)obj_of(b));
    // The object recorded the default path while it was being called. The patcher's folder is in
    // force only for that time, and the previous default has to be back afterwards, since it is
    // shared by the whole program.
    EXPECT_EQ(obj_of(b)->pathduring, folder.path);
    EXPECT_EQ(path_getdefault(), before);
    object_free(p);
}

TEST(EditingMessages, EmbeddedProjectsAreFreedWithThePatcherOnly)
{
    _jpatcher *p = ptest::new_patcher();
    _dictionary *a = dictionary_new(), *b = dictionary_new();
    // The watchers tell whether a dictionary has been freed without touching its memory. They have
    // to outlive the dictionaries, so they are freed last.
    object *wa = objectdeletionwatcher_new(a), *wb = objectdeletionwatcher_new(b);
    object_method(p, gensym("embedproject"), a);
    EXPECT_EQ(object_attr_getobj(p, gensym("project")), (void *)a);
    /* replacing an embedded project frees it; a project merely set is not the patcher's */
    object_attr_setobj(p, gensym("project"), b);
    EXPECT_TRUE(objectdeletionwatcher_wasobjectdeleted(wa));
    object_free(p);
    EXPECT_FALSE(objectdeletionwatcher_wasobjectdeleted(wb));
    object_free(b);
    object_free(wa);
    object_free(wb);
}

TEST(EditingMessages, OneMixerOwnerForSeveralRequests)
{
    // The constructor below is a lambda turned into a plain function pointer, which cannot capture
    // a local variable, so the counter is static. It is reset because a static keeps its value if
    // the test is run again in the same process.
    static long made = 0;
    made = 0;
    // This substitute class makes no object. Its constructor counts the call and stores a mark on
    // the top patcher, as a plain value so that the 1 is not treated as an object to free.
    vekclass *c = class_new("mixerpatcherowner",
                            (method)+[](void *, void *top) -> void * {
                                made++;
                                object_obex_storeflags(top, gensym("##mixerpatcherowner##"), (void *)1,
                                                       OBEX_STORE_VALUE);
                                return nullptr;
                            },
                            nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    _dictionary *engine = dictionary_new(); // any object stands in for the mixer engine
    gensym("##mixerengineinstance##")->thing = engine;
    _jpatcher *p = ptest::new_patcher();
    object_method(p, gensym("makemixerpatcherowner"));
    // Two requests made before the queue runs must end in one owner, and nothing may be created
    // until then.
    object_method(p, gensym("makemixerpatcherowner"));
    EXPECT_EQ(made, 0);
    run_queue();
    EXPECT_EQ(made, 1);
    object_method(p, gensym("makemixerpatcherowner"));
    run_queue();
    EXPECT_EQ(made, 1); // the top patcher has its owner
    object_free(p);
    // Symbols are shared by the whole program, so the binding is cleared before the engine is
    // freed. Otherwise later tests would find a pointer to freed memory.
    gensym("##mixerengineinstance##")->thing = nullptr;
    object_free(engine);
    class_unregister(gensym("nobox"), c);
    class_free(c);
}

TEST(EditingMessages, ExcludingBoxesAndThePasteOffset)
{
    _jpatcher *p = four_boxes();
    // obj-9 matches no box and is simply ignored.
    std::vector<atom> named = atoms("obj-2 obj-9");
    atom objects[4];
    const char *ids[] = {"obj-1", "obj-2", "obj-3", "obj-2"};
    for (int i = 0; i < 4; i++)
        atom_setobj(objects + i, box(p, ids[i]));
    long n = 4;
    // The array is compacted in place and the count updated. obj-1, obj-2, obj-3, obj-2 becomes
    // obj-1, obj-3, because every entry for a named box goes, including the repeated one.
    EXPECT_EQ(jpatcher_excludeboxes(p, (long)named.size(), named.data(), &n, objects), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(objects + 1), (void *)box(p, "obj-3"));
    EXPECT_NE(jpatcher_excludeboxes(p, 1, named.data(), nullptr, objects), 0);
    EXPECT_EQ(jpatcher_excludeboxes(p, 0, nullptr, &n, objects), 0);
    EXPECT_EQ(n, 2);

    // Marks live in a level that is pushed, cleared before use and popped again. With obj-3
    // marked, the two remaining entries shrink to obj-1.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_settemp(p, box(p, "obj-3"), 1);
    EXPECT_EQ(jpatcher_excludemarkedboxes(p, &n, objects), 0);
    jpatcher_box_poptemp(p);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(objects), (void *)box(p, "obj-1"));

    _jbox *b = box(p, "obj-4");
    jpatcher_offsetobject(p, b); // no offset: nothing moves
    EXPECT_EQ(getd(b, "patching_rect", 0), 300);
    jpatcher_setoffset(p, 5, 6);
    _rect pr = {1, 2, 30, 40};
    jbox_set_presentation_rect(b, &pr);
    // The offset applies to both rectangles: patching goes from 300, 10 to 305, 16 and
    // presentation from 1, 2 to 6, 8.
    jpatcher_offsetobject(p, b);
    EXPECT_EQ(getd(b, "patching_rect", 0), 305);
    EXPECT_EQ(getd(b, "patching_rect", 1), 16);
    jbox_getrect(b, gensym("presentation_rect"), &pr);
    EXPECT_EQ(pr.x, 6);
    EXPECT_EQ(pr.y, 8);
    object_free(p);
}

TEST(EditingMessages, CollectivesAreReferencedAndFrontcollShowsTheLockedPatcher)
{
    MadeViews made;
    _jpatcher *p = ptest::new_patcher();
    _dictionary *a = dictionary_new(), *b = dictionary_new();
    // Both dictionaries are new, so the count taken from one also serves as the base for the
    // other.
    long base = object_getrefcount(a);
    object_method(p, gensym("setcoll"), a);
    EXPECT_EQ(object_getrefcount(a), base + 1);
    // Replacing the collective drops the reference held on the first one and takes one on the
    // second. That one is released when the patcher is freed, leaving the test's own references to
    // free at the end.
    object_method(p, gensym("frontcoll"), b, (void *)0);
    EXPECT_EQ(object_getrefcount(a), base);
    EXPECT_EQ(object_attr_getobj(p, gensym("collective")), (void *)b);
    EXPECT_EQ(made.all().size(), 1u);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    EXPECT_EQ(object_method(p, gensym("signal_getcpuusage"), nullptr, nullptr, nullptr), nullptr); // no chain
    object_free(p);
    EXPECT_EQ(object_getrefcount(b), base);
    object_free(a);
    object_free(b);
}

TEST(EditingMessages, OffsetAndBorderGoToTheHoldingBoxWhenItHasThem)
{
    _jpatcher *host = ptest::new_patcher();
    _jbox *holder = ptest::make_box(host, 0, 0, 50, 20);
    // The attribute is added to this one box, which is what makes it a holder that can receive the
    // offset.
    object_addattr_parse(holder, "offset", gensym("long"), 0, "0 0");
    _jpatcher *inner = ptest::new_patcher();
    inner->p_box = holder; // as a box that shows a patcher sets it
    send(inner, "offset", "3 4");
    EXPECT_EQ(getd(holder, "offset", 0), 3);
    EXPECT_EQ(getd(holder, "offset", 1), 4);
    send(inner, "border", "2"); // the box has no "border": nothing changes
    // Reading an attribute the box does not have gives NaN, which shows that the message did not
    // create one.
    EXPECT_TRUE(std::isnan(getd(holder, "border", 0)));
    // The link was set by hand, so it is undone by hand before either patcher is freed.
    inner->p_box = nullptr;
    object_free(inner);
    object_free(host);
}
