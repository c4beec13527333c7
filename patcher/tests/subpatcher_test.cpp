// Subpatchers and abstractions: messages crossing inlet and outlet boxes,
// the holding box's inlets ordered by the inner boxes' positions, and the
// loader handing files to the patcher (load bangs, file names, recursion).
#include "patcher/tests/docfixtures.h"

using namespace dtest;

namespace {

/* A subpatcher with inlet boxes at x 200 ("b") and 50 ("a") feeding two
 * recorders, and a pemit that answers through an outlet box. */
std::string holder_document()
{
    // The boxes are listed right to left, obj-1 at x 200 before obj-2 at x 50, so an inlet order
    // taken from the file instead of the positions would fail the tests. The left inlet feeds both
    // recorder a and the pemit; the right one feeds recorder b alone.
    std::string inner = body({iobox("obj-1", "inlet", 200, 10), iobox("obj-2", "inlet", 50, 10),
                              newobj("obj-3", "precord b", 200, 80), newobj("obj-4", "precord a", 50, 80),
                              newobj("obj-5", "pemit answer", 120, 80), iobox("obj-6", "outlet", 120, 150)},
                             {cord("obj-1", 0, "obj-3", 0), cord("obj-2", 0, "obj-4", 0), cord("obj-2", 0, "obj-5", 0),
                              cord("obj-5", 0, "obj-6", 0)});
    // "pemit 1" goes to the holder's inlet 0 and "pemit 2" to inlet 1, so the number in a record
    // tells which outer box sent it.
    return document({subpatcher("obj-1", "p inner", 20, 20, inner), newobj("obj-2", "pemit 1", 20, 0),
                     newobj("obj-3", "pemit 2", 100, 0), newobj("obj-4", "precord out", 20, 100)},
                    {cord("obj-2", 0, "obj-1", 0), cord("obj-3", 0, "obj-1", 1), cord("obj-1", 0, "obj-4", 0)});
}

// The cast is unchecked: call it only for a box that holds a patcher.
_jpatcher *inner_of(_jbox *holder) { return (_jpatcher *)jbox_get_object(holder); }

TEST(Subpatcher, MessagesCrossInletAndOutletBoxesInPositionOrder)
{
    _jpatcher *p = load(holder_document());
    ASSERT_NE(p, nullptr);
    _jbox *holder = box(p, "obj-1");
    EXPECT_EQ(jbox_numinlets(holder), 2);
    EXPECT_EQ(jbox_numoutlets(holder), 1);
    // The records are shared by all tests and may hold lines from loading or from an earlier test.
    records().clear();
    send(box(p, "obj-2"), "bang"); // into the left inlet: the inlet box at x 50
    send(box(p, "obj-3"), "bang"); // into the right inlet: the inlet box at x 200
    // The first bang gives two lines, as the left inlet box feeds two boxes, and the pemit's
    // answer is out before a records, though its cord is listed second. The second bang reaches b
    // alone.
    EXPECT_EQ(records(), (std::vector<std::string>{"out 0 int 1", "a 0 list 1", "b 0 list 2"}));
    _jpatcher *inner = inner_of(holder);
    // Inlet and outlet boxes count from 1, while cords count the holder's inlets from 0: index 1
    // here is inlet 0 in a patchline.
    EXPECT_EQ(jinlet_getindex(box(inner, "obj-2")), 1);
    EXPECT_EQ(jinlet_getindex(box(inner, "obj-1")), 2);
    EXPECT_EQ(joutlet_getindex(box(inner, "obj-6")), 1);
    object_free(p);
}

TEST(Subpatcher, MovingAnInletBoxReordersTheHoldersInlets)
{
    _jpatcher *p = load(holder_document());
    _jbox *holder = box(p, "obj-1");
    _jpatcher *inner = inner_of(holder);
    // Kept to show later that the cord is the same object with a new inlet number, and not a new
    // cord.
    _jpatchline *before = jpatcher_getpatchline(p, box(p, "obj-2"), 0, holder, 0);
    ASSERT_NE(before, nullptr);
    // x goes from 50 to 400, past b at 200, so the two inlet boxes swap places.
    _rect r = {400, 10, 30, 30};
    jbox_set_patching_rect(box(inner, "obj-2"), &r); // "a" moves right of "b"
    EXPECT_EQ(jinlet_getindex(box(inner, "obj-2")), 2);
    // the cords follow their inlets: each keeps reaching the same inner box,
    // and is found by its new inlet number only
    _jpatchline *l = jpatcher_getpatchline(p, box(p, "obj-2"), 0, holder, 1);
    EXPECT_EQ(l, before);
    EXPECT_EQ(jpatcher_getpatchline(p, box(p, "obj-2"), 0, holder, 0), nullptr);
    records().clear();
    send(box(p, "obj-2"), "bang");
    // The same lines as before the move: the sender still reaches a and the pemit, now through
    // inlet 1.
    EXPECT_EQ(records(), (std::vector<std::string>{"out 0 int 1", "a 0 list 1"}));
    object_free(p);
}

TEST(Subpatcher, FreeingAnInletBoxDropsTheInletAndItsCords)
{
    _jpatcher *p = load(holder_document());
    _jbox *holder = box(p, "obj-1");
    _jpatcher *inner = inner_of(holder);
    atom a;
    atom_setsym(&a, gensym("obj-2"));
    // The message takes the id of the box to remove, here the inlet box at x 50 behind the
    // holder's inlet 0.
    jpatcher_remove(inner, gensym("remove"), 1, &a);
    EXPECT_EQ(jbox_numinlets(holder), 1);
    // This cord ended at the removed inlet. It must go, and not slide over to the inlet that takes
    // number 0.
    EXPECT_EQ(jpatcher_getpatchline(p, box(p, "obj-2"), 0, holder, 0), nullptr);
    // the remaining cord now reaches inlet 0, the one inlet box left
    _jpatchline *l = jpatcher_getpatchline(p, box(p, "obj-3"), 0, holder, 0);
    ASSERT_NE(l, nullptr);
    records().clear();
    send(box(p, "obj-3"), "bang");
    // No "out" line appears, since the pemit that answers was fed by the removed inlet box.
    EXPECT_EQ(records(), std::vector<std::string>{"b 0 list 2"});
    object_free(p);
}

TEST(Subpatcher, SubpatcherSavesItsContentsInItsBox)
{
    _jpatcher *p = load(holder_document());
    _dictionary *doc = parse(save(p));
    _dictionary *record = nullptr;
    // The record is searched for by id, so the test does not depend on the order in which the four
    // outer boxes are saved.
    for (long i = 0; i < 4 && !record; i++) {
        _dictionary *r = element(sub(doc, "patcher"), "boxes", i, "box");
        symbol *id = nullptr;
        if (dictionary_getsym(r, gensym("id"), &id) == VEK_ERR_NONE && id == gensym("obj-1"))
            record = r;
    }
    ASSERT_NE(record, nullptr);
    // "boxes" must be an array, so asking for it as a dictionary has to find nothing. If it did
    // find one, inner would be null and the next check would stop the test.
    _dictionary *inner = sub(sub(record, "patcher"), "boxes") ? nullptr : sub(record, "patcher");
    ASSERT_NE(inner, nullptr);
    // The six boxes and four cords that holder_document puts into the inner patcher.
    EXPECT_EQ(count(inner, "boxes"), 6);
    EXPECT_EQ(count(inner, "lines"), 4);
    EXPECT_FALSE(dictionary_hasentry(inner, gensym("dependency_cache"))); // top level only
    // Starts at 0, so a record without an "index" entry fails the check below.
    t_atom_long index = 0;
    dictionary_getlong(element(inner, "boxes", 0, "box"), gensym("index"), &index);
    EXPECT_GT(index, 0);
    // record and inner point into this document, so nothing may use them from here on.
    object_free(doc);
    object_free(p);
}

TEST(Subpatcher, LoaderHandsAbstractionsToThePatcher)
{
    TempFolder dir;
    // Both files must be on disk before fileload runs, because loading main.vekpat makes the pabs
    // box, which reads this one.
    dir.write("pabs.vekpat", document({iobox("obj-1", "inlet", 10, 10), newobj("obj-2", "loadbang", 100, 10),
                                       newobj("obj-3", "precord inside", 100, 60), newobj("obj-4", "pemit abs", 10, 60),
                                       iobox("obj-5", "outlet", 10, 120)},
                                      {cord("obj-2", 0, "obj-3", 0), cord("obj-1", 0, "obj-4", 0),
                                       cord("obj-4", 0, "obj-5", 0)}));
    // The loadbang feeds both the recorder and the abstraction, so a single bang shows up as "top
    // 0 bang" and as a second "out 0 abs".
    dir.write("main.vekpat", document({newobj("obj-1", "pabs", 20, 20), newobj("obj-2", "loadbang", 100, 0),
                                       newobj("obj-3", "precord top", 100, 60), newobj("obj-4", "precord out", 20, 80)},
                                      {cord("obj-2", 0, "obj-3", 0), cord("obj-2", 0, "obj-1", 0),
                                       cord("obj-1", 0, "obj-4", 0)}));
    setup();
    // Has to come before the load, because load bangs write their records while fileload is
    // running.
    records().clear();
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_filename(p), gensym("main.vekpat"));
    // The name is the file name without its extension.
    EXPECT_EQ(jpatcher_get_name(p), gensym("main"));
    // the abstraction's load bangs first (its pemit in the first phase, its
    // loadbang box in the second), then the top patcher's, whose bang also
    // goes through the abstraction's inlet box to the pemit
    EXPECT_EQ(records(), (std::vector<std::string>{"out 0 abs", "inside 0 bang", "top 0 bang", "out 0 abs"}));
    _jbox *abs = box(p, "obj-1");
    // One inlet box and one outlet box in pabs.vekpat give the holder its one inlet and one
    // outlet.
    EXPECT_EQ(jbox_numinlets(abs), 1);
    EXPECT_EQ(jbox_numoutlets(abs), 1);
    // an abstraction's box saves no contents
    _dictionary *doc = parse(save(p));
    // All four boxes are checked, so their order does not matter. A subpatcher's box would have a
    // "patcher" entry here, as the file holds its only copy.
    for (long i = 0; i < 4; i++)
        EXPECT_FALSE(dictionary_hasentry(element(sub(doc, "patcher"), "boxes", i, "box"), gensym("patcher")));
    object_free(doc);
    object_free(p);
}

TEST(Subpatcher, AbstractionArgumentsFillPoundArgumentsAndSaveAsWritten)
{
    TempFolder dir;
    // With "pargs hello 42" the recorder's text becomes "precord hello 42", so the load bang is
    // recorded under the name hello.
    dir.write("pargs.vekpat", document({newobj("obj-1", "loadbang", 10, 10), newobj("obj-2", "precord #1 #2", 10, 60)},
                                       {cord("obj-1", 0, "obj-2", 0)}));
    dir.write("main.vekpat", document({newobj("obj-1", "pargs hello 42", 20, 20)}, {}));
    setup();
    records().clear();
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(records(), (std::vector<std::string>{"hello 0 bang"}));
    _jpatcher *inner = (_jpatcher *)jbox_getobject(box(p, "obj-1"));
    // Had the file not been found, the box would hold some other object, and the cast above would
    // be wrong.
    ASSERT_TRUE(inner && object_classname(inner) == gensym("jpatcher"));
    // the box runs with the arguments but keeps and saves the text as written
    _dictionary *doc = parse(save(inner));
    const char *text = nullptr;
    // Index 1 is the recorder, the second box in pargs.vekpat.
    ASSERT_EQ(dictionary_getstring(element(sub(doc, "patcher"), "boxes", 1, "box"), gensym("text"), &text),
              VEK_ERR_NONE);
    EXPECT_STREQ(text, "precord #1 #2");
    object_free(doc);
    object_free(p);
}

TEST(Subpatcher, AbstractionArgumentsInAttributesAreFrozenAsWritten)
{
    TempFolder dir;
    dir.write("phint.vekpat",
              document({"{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"precord h\", "
                        "\"hint\": \"#1 tip\", \"patching_rect\": [10, 10, 60, 22]}}"},
                       {}));
    dir.write("main.vekpat", document({newobj("obj-1", "phint hello", 20, 20)}, {}));
    setup();
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    _jpatcher *inner = (_jpatcher *)jbox_getobject(box(p, "obj-1"));
    ASSERT_TRUE(inner && object_classname(inner) == gensym("jpatcher"));
    // A zero count and a null pointer ask the getter to allocate the atoms, so the test has to
    // free av. The text fetched below works the same way.
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box(inner, "obj-1"), gensym("hint"), &ac, &av), VEK_ERR_NONE);
    char *text = nullptr;
    long size = 0;
    // The value contains a space, and without this flag it could come back in quotes and fail the
    // comparison.
    atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_NOQUOTE);
    EXPECT_STREQ(text, "hello tip");
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    _dictionary *doc = parse(save(inner));
    _dictionary *rec = element(sub(doc, "patcher"), "boxes", 0, "box");
    const char *hint = nullptr;
    // The running box shows "hello tip" while the file must keep "#1 tip"; saving the filled-in
    // text would tie the abstraction to the arguments of one holder.
    ASSERT_EQ(dictionary_getstring(rec, gensym("hint"), &hint), VEK_ERR_NONE);
    EXPECT_STREQ(hint, "#1 tip");
    EXPECT_FALSE(dictionary_hasentry(rec, gensym("frozen_box_attributes"))) << "frozen by itself, not by the user";
    object_free(doc);
    object_free(p);
}

TEST(Subpatcher, AbstractionIsFoundOnTheSearchPath)
{
    // Two folders, so that the abstraction does not lie beside the patcher that uses it and must
    // be found through the search path.
    TempFolder lib, dir;
    lib.write("plibabs.vekpat", document({iobox("obj-1", "inlet", 10, 10), newobj("obj-2", "pemit lib", 10, 60),
                                          iobox("obj-3", "outlet", 10, 120)},
                                         {cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)}));
    // Has to come before the load, as the plibabs box is looked up while user.vekpat is being
    // read.
    path_searchpath_add(lib.path, 0);
    dir.write("user.vekpat", document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "plibabs", 0, 40),
                                       newobj("obj-3", "precord out", 0, 80)},
                                      {cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)}));
    setup();
    _jpatcher *p = (_jpatcher *)fileload("user.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    _jbox *abs = box(p, "obj-2");
    // Checked before the cast in the next line, since a box whose file was not found holds no
    // patcher.
    ASSERT_TRUE(jpatcher_is_patcher(jbox_get_object(abs)));
    EXPECT_EQ(jpatcher_get_filename((_jpatcher *)jbox_get_object(abs)), gensym("plibabs.vekpat"));
    records().clear();
    send(box(p, "obj-1"), "bang");
    // The bang makes the outer pemit send into the inlet box, which sets off "pemit lib", whose
    // output leaves by the outlet box to the recorder.
    EXPECT_EQ(records(), std::vector<std::string>{"out 0 lib"});
    object_free(p);
}

TEST(Subpatcher, PatcherThatLoadsItselfIsRefused)
{
    TempFolder dir;
    dir.write("selfish.vekpat", document({newobj("obj-1", "selfish", 0, 0), newobj("obj-2", "pemit", 0, 50)}, {}));
    // Must exist before the load, as the error is posted while the file is read.
    PostCapture posts;
    _jpatcher *p = (_jpatcher *)fileload("selfish.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    // The refusal stops only the inner load: the selfish box stays in the patcher, and the pemit
    // after it is still made.
    EXPECT_EQ(jpatcher_get_count(p), 2);
    EXPECT_TRUE(posts.contains("patcher attempting to load itself: selfish.vekpat", POST_KIND_ERROR));
    object_free(p);
}

TEST(Subpatcher, TypedSubpatcherIsAnEmptyOpenPatcher)
{
    _jpatcher *p = ptest::new_patcher();
    setup();
    _jbox *b = newobject_fromboxtext(p, "p fresh");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(jbox_get_object(b)));
    // A new subpatcher has no inlet boxes, and the holder's inlets are made from those.
    EXPECT_EQ(jbox_numinlets(b), 0);
    _jpatcher *inner = (_jpatcher *)jbox_get_object(b);
    _jbox *in = newobject_sprintf(inner, "@vekclass inlet @patching_rect 10 10 30 30");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(jbox_numinlets(b), 1); // an inlet box made later joins the holder at once
    object_free(p);
}

} // namespace
