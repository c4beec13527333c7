// Making and connecting boxes: box text, "connect" and "disconnect",
// replacing a box with its cords, ids, scripting names and the new-object log.
#include "patcher/tests/docfixtures.h"

using namespace dtest;

namespace {

// Makes boxes from text or small documents, then checks what connecting, removing, replacing and
// naming them leaves behind. Cords are tested by their effect: a bang sent to a pemit box shows up
// in records() as the receiving precord's name, its inlet and the message. That list is shared, so
// it is cleared before each send that is checked. Messages posted to the user are caught by
// PostCapture, which must exist before the call that posts. The larger tests remove boxes and look
// the rest up again by id and name.
atom num(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

TEST(ObjectCreation, BoxTextBecomesAnObjectBoxWithThatText)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    // Quoted words and escaped quotes have to come back from the saved form character for
    // character.
    for (const char *text : {"pemit 1 2", "pemit \"a b\" c", "pemit say \\\"hi\\\""}) {
        _jbox *b = newobject_fromboxtext(p, text);
        ASSERT_NE(b, nullptr) << text;
        EXPECT_EQ(jbox_get_vekclass(b), gensym("pemit"));
        _dictionary *d = dictionary_new();
        jbox_appendtodictionary(b, d);
        symbol *saved = nullptr;
        dictionary_getsym(d, gensym("text"), &saved);
        // A std::string cannot be built from null, so a missing entry becomes empty text and fails
        // the comparison instead of crashing.
        EXPECT_EQ(std::string(saved ? saved->name : ""), text);
        symbol *cls = nullptr;
        dictionary_getsym(d, gensym("vekclass"), &cls);
        // The saved class is the general newobj while the live box answers pemit; the saved text
        // is what carries the real name.
        EXPECT_EQ(cls, gensym("newobj"));
        object_free(d);
    }
    object_free(p);
}

TEST(ObjectCreation, ConnectByIndexAndDisconnect)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *dst = newobject_fromboxtext(p, "precord r");
    _jbox *src = newobject_fromboxtext(p, "pemit 4");
    PostCapture posts;
    // The atoms read source box, outlet, destination box, inlet. Boxes count from the newest, so 0
    // is src, made last, and 1 is dst.
    atom av[4] = {num(0), num(0), num(1), num(0)}; // the newest box into the one before it
    EXPECT_EQ(jpatcher_connect(p, gensym("connect"), 4, av), 0);
    // The same cord a second time is refused.
    EXPECT_NE(jpatcher_connect(p, gensym("connect"), 4, av), 0);
    atom bad[2] = {num(0), num(0)};
    EXPECT_NE(jpatcher_connect(p, gensym("connect"), 2, bad), 0);
    EXPECT_TRUE(posts.contains("patcher: connect: invalid arguments"));
    records().clear();
    send(src, "bang");
    EXPECT_EQ(records(), std::vector<std::string>{"r 0 list 4"});
    // Disconnecting uses the same four places, here with the boxes themselves instead of their
    // indexes.
    atom which[4];
    atom_setobj(which, src);
    which[1] = num(0);
    atom_setobj(which + 2, dst);
    which[3] = num(0);
    EXPECT_EQ(jpatcher_disconnect(p, gensym("disconnect"), 4, which), 0);
    EXPECT_NE(jpatcher_disconnect(p, gensym("disconnect"), 4, which), 0);
    records().clear();
    send(src, "bang");
    EXPECT_TRUE(records().empty());
    object_free(p);
}

TEST(ObjectCreation, ReplacingABoxKeepsItsIdAndCords)
{
    // "precord old 3" has three inlets, and each gets a cord from a different pemit, so the
    // numbers sent later tell the cords apart.
    _jpatcher *p = load(document({newobj("obj-1", "pemit 1", 0, 0), newobj("obj-2", "precord old 3", 50, 50),
                                  newobj("obj-3", "pemit 2", 100, 0), newobj("obj-4", "pemit 3", 150, 0)},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-3", 0, "obj-2", 1), cord("obj-4", 0, "obj-2", 2)}));
    // The replacement gives neither id nor position, so the id obj-2 and the corner at 50, 50
    // found later must come from the box it replaces.
    _dictionary *repl = parse(document({"{\"box\": {\"vekclass\": \"newobj\", \"text\": \"precord new 2\"}}"}, {}));
    atom av[2];
    atom_setobj(av, repl);
    atom_setsym(av + 1, gensym("obj-2"));
    PostCapture posts;
    EXPECT_EQ(jpatcher_replace(p, gensym("replace"), 2, av), 0);
    // The dictionary still belongs to the caller after the replacement.
    object_free(repl);
    _jbox *b = box(p, "obj-2");
    ASSERT_NE(b, nullptr);
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.y, 50);
    records().clear();
    send(box(p, "obj-1"), "bang");
    send(box(p, "obj-3"), "bang");
    send(box(p, "obj-4"), "bang");
    // the new object has two inlets: the cord into the third is not made again
    EXPECT_EQ(records(), (std::vector<std::string>{"new 0 list 1", "new 1 list 2"}));
    EXPECT_TRUE(posts.contains("patchcord inlet out of range: deleting patchcord"));
    object_free(p);
}

TEST(ObjectCreation, IdsNamesAndTheNewObjectLog)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    // The prefix goes between "obj-" and the number, giving obj-x-1 and obj-x-2.
    object_attr_setsym(p, gensym("boxidprefix"), gensym("x"));
    jpatcher_beginlognewobjects(p);
    _jbox *a = newobject_fromboxtext(p, "pemit");
    _jbox *b = newobject_fromboxtext(p, "pemit");
    EXPECT_EQ(jbox_get_id(a), gensym("obj-x-1"));
    EXPECT_EQ(jbox_get_id(b), gensym("obj-x-2"));
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 2);
    long n = 0;
    atom *objs = nullptr;
    ASSERT_EQ(jpatcher_getnewobjects(p, &n, &objs), 0);
    // The log keeps the order of making, so the second entry is b.
    EXPECT_EQ(atom_getobj(objs + 1), (void *)b);
    sysmem_freeptr(objs);
    jpatcher_endlognewobjects(p);
    // Once the log is ended, asking for it is an error.
    EXPECT_NE(jpatcher_getnewobjects(p, &n, &objs), 0);

    jbox_set_varname(a, gensym("thing"));
    // This only proposes a free name; nothing is renamed. Forcing the name on b, by contrast,
    // takes it away from a, which is left with the empty name.
    EXPECT_EQ(jpatcher_uniqueboxname(p, gensym("thing")), gensym("thing[1]"));
    jpatcher_forceboxname(p, b, gensym("thing"));
    EXPECT_EQ(jbox_get_varname(b), gensym("thing"));
    EXPECT_EQ(jbox_get_varname(a), vek_sym_empty());
    object_free(p);
}

TEST(ObjectCreation, LookupsHoldInALargePatcher)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    std::vector<_jbox *> made;
    for (int i = 0; i < 400; i++) {
        made.push_back(newobject_fromboxtext(p, "pemit"));
        jbox_set_varname(made.back(), gensym(("n" + std::to_string(i)).c_str()));
    }
    atom a;
    // Box i has id i + 1, so obj-17 is made[16], named n16. Removing it must clear both the id and
    // the name lookup.
    atom_setsym(&a, gensym("obj-17"));
    jpatcher_remove(p, gensym("remove"), 1, &a);
    for (int i = 0; i < 400; i++) {
        std::string id = "obj-" + std::to_string(i + 1), name = "n" + std::to_string(i);
        _jbox *want = i == 16 ? nullptr : made[(size_t)i];
        EXPECT_EQ(jpatcher_getboxfromid(p, gensym(id.c_str())), want) << id;
        EXPECT_EQ(jpatcher_getnamedbox(p, gensym(name.c_str())), want) << name;
    }
    // Numbering goes on after the 400 boxes made; the freed 17 is not handed out again.
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-401"));
    object_free(p);
}

// The id table moves entries when one leaves: every id still resolves
// after boxes leave in scattered order and others are added after them.
TEST(ObjectCreation, IdsResolveAfterScatteredRemovalsAndAdditions)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    std::vector<_jbox *> made;
    for (int i = 0; i < 300; i++)
        made.push_back(newobject_fromboxtext(p, "pemit"));
    std::vector<bool> gone(made.size());
    // The step is 1 or 2 in turn: 0, 1, 3, 4, 6, 7 and so on. Two of every three boxes go, leaving
    // gaps all through the table.
    for (size_t i = 0; i < made.size(); i += 1 + i % 3) {
        object_free(made[i]);
        gone[i] = true;
    }
    for (int i = 0; i < 100; i++) {
        made.push_back(newobject_fromboxtext(p, "pemit"));
        gone.push_back(false);
    }
    // Boxes added after the removals are expected at obj-301 and up, so made[i] matches obj-(i +
    // 1) for old and new alike.
    for (size_t i = 0; i < made.size(); i++) {
        std::string id = "obj-" + std::to_string(i + 1);
        EXPECT_EQ(jpatcher_getboxfromid(p, gensym(id.c_str())), gone[i] ? nullptr : made[i]) << id;
    }
    // a loaded box keeps its saved id; one pasted under a taken id gets a new one
    _jpatcher *q = load(document({newobj("obj-9", "pemit", 0, 0), newobj("obj-4", "precord r", 0, 50)},
                                 {cord("obj-9", 0, "obj-4", 0)}));
    EXPECT_EQ(jbox_get_id(box(q, "obj-9")), gensym("obj-9"));
    EXPECT_EQ(jbox_get_id(box(q, "obj-4")), gensym("obj-4"));
    // The saved ids were kept, not renumbered from 1.
    EXPECT_EQ(jpatcher_getboxfromid(q, gensym("obj-1")), nullptr);
    object_free(q);
    object_free(p);
}

TEST(ObjectCreation, BagAndRestoreLinesRoundTrip)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit 9", 0, 0), newobj("obj-2", "precord r", 0, 50)},
                                 {cord("obj-1", 0, "obj-2", 0)}));
    long n = 0;
    atom *kept = nullptr;
    ASSERT_EQ(jpatcher_baglines(p, box(p, "obj-2"), &n, &kept), 0);
    ASSERT_EQ(n, 1);
    // The cord itself is freed, yet the bagged atoms can still restore it: they hold objects of
    // their own. Restoring does not take them over, so they are freed afterwards.
    object_free(jpatcher_get_firstline(p));
    EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
    jpatcher_restorelines(p, n, kept);
    for (long i = 0; i < n; i++)
        object_free(atom_getobj(kept + i));
    sysmem_freeptr(kept);
    records().clear();
    send(box(p, "obj-1"), "bang");
    EXPECT_EQ(records(), std::vector<std::string>{"r 0 list 9"});
    object_free(p);
}

TEST(ObjectCreation, NearestInletTiesGoToTheFirst)
{
    _jpatcher *p = ptest::new_patcher();
    _jbox *a = ptest::make_box(p, 0, 100, 40, 20, 0, 1, "obj-1");
    _jbox *b = ptest::make_box(p, 40, 100, 40, 20, 0, 1, "obj-2");
    atom list[2];
    atom_setobj(list, a);
    atom_setobj(list + 1, b);
    _jbox *found = nullptr;
    long index = -1;
    // the middle between the two first inlets' centres
    _rect ra, rb;
    // Placements are relative to the box, so the test adds each box's own corner, 0 and 40 across
    // and 100 down.
    jbox_ioplacement(a, nullptr, 0, &ra, nullptr, 0);
    jbox_ioplacement(b, nullptr, 0, &rb, nullptr, 0);
    double mid = ((0 + ra.x + ra.width / 2) + (40 + rb.x + rb.width / 2)) / 2;
    ASSERT_EQ(jpatcher_nearestinlet(p, nullptr, 2, list, &found, &index, mid, 100 + ra.y + ra.height / 2), 0);
    // Both inlets are equally far from the point, and the box listed first wins.
    EXPECT_EQ(found, a);
    EXPECT_EQ(index, 0);
    object_free(p);
}

} // namespace
