// Patch cords: sending order, the saved form, dictionary creation errors,
// midpoints and their snapping, colour, disabling.
#include "patcher/tests/docfixtures.h"
#include "patcher/tests/fixtures.h"
#include "tests/support/atoms.h"

#include <algorithm>
#include <functional>

using namespace dtest;

namespace {

// Loads small documents with boxes and cords, changes the cords, and checks them in three ways:
// what the receiving boxes record, what the cord's getters answer, and what the saved document
// holds. Cords are reached through the patcher's list or by their ends, and records() is cleared
// before each send that is checked. Several tests reload or recreate cords to see that rarely set
// state, outlet and inlet numbers, and places in a fan stay right. An extra class, porders, logs
// the news of order changes that its cords give it.
_jpatchline *first_line(_jpatcher *p) { return (_jpatchline *)jpatcher_get_firstline(p); }

// The atoms under a key, as text.
std::string atoms_text(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    return dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE ? vektest::text_of(n, av) : "<none>";
}

// Reads at most 64 numbers, which is 32 points as x and y pairs. A negative count is treated as no
// midpoints, so the vector's range stays valid.
std::vector<double> midpoints(_jpatchline *l)
{
    double v[64];
    long n = object_attr_getdouble_array(l, gensym("midpoints"), 64, v);
    return std::vector<double>(v, v + (n > 0 ? n : 0));
}

// A message of numbers to a cord, typed as the class declares it.
void message(_jpatchline *l, const char *selector, std::vector<double> values)
{
    // The values all go out as floats, indexes included; the typed call is what fits them to the
    // method's declared arguments.
    std::vector<atom> av(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&av[i], values[i]);
    object_method_typed(l, gensym(selector), (long)av.size(), av.data(), nullptr);
}

// The count is in numbers, not points: two points are four values.
void set_midpoints(_jpatchline *l, std::vector<double> values)
{
    object_attr_setdouble_array(l, gensym("midpoints"), (long)values.size(), values.data());
}

TEST(PatchCord, OutletSendsRightmostDestinationFirstAndSavesTheOrder)
{
    // The two destinations differ in x only, 100 against 200, so the sending order can come from
    // nothing but their horizontal place.
    _jpatcher *p = load(document({newobj("obj-1", "pemit 5", 20, 20), newobj("obj-2", "precord left", 100, 80),
                                  newobj("obj-3", "precord right", 200, 80)},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0)}));
    records().clear();
    send(box(p, "obj-1"), "bang");
    EXPECT_EQ(records(), (std::vector<std::string>{"right 0 list 5", "left 0 list 5"}));
    _dictionary *doc = parse(save(p));
    _dictionary *pd = sub(doc, "patcher");
    for (long i = 0; i < 2; i++) {
        _dictionary *record = element(pd, "lines", i, "patchline");
        long n = 0;
        atom *dest = nullptr;
        dictionary_getatoms(record, gensym("destination"), &n, &dest);
        // Starts at -1, so a record without an order fails whichever cord it is.
        t_atom_long order = -1;
        dictionary_getlong(record, gensym("order"), &order);
        // Order 0 is the cord sent to first, here the one to the rightmost box.
        EXPECT_EQ(order, atom_getsym(dest) == gensym("obj-3") ? 0 : 1);
    }
    object_free(doc);

    // moving the left box past the right one re-sorts the outlet
    _rect r = {300, 80, 60, 22};
    jbox_set_patching_rect(box(p, "obj-2"), &r);
    records().clear();
    send(box(p, "obj-1"), "bang");
    EXPECT_EQ(records(), (std::vector<std::string>{"left 0 list 5", "right 0 list 5"}));
    object_free(p);

    // depth first: the right branch runs to its end before the left one starts
    p = load(document({newobj("obj-1", "pemit 5", 20, 20), newobj("obj-2", "precord left", 100, 80),
                       newobj("obj-3", "pemit", 200, 80), newobj("obj-4", "precord deep", 200, 140)},
                      {cord("obj-1", 0, "obj-2", 0), cord("obj-1", 0, "obj-3", 0), cord("obj-3", 0, "obj-4", 0)}));
    records().clear();
    send(box(p, "obj-1"), "bang");
    // The 5 passes through obj-3 and reaches deep before left hears anything. It arrives as an int
    // there, while obj-1 itself sends a list.
    EXPECT_EQ(records(), (std::vector<std::string>{"deep 0 int 5", "left 0 list 5"}));
    object_free(p);

    // a single cord has no order
    p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 0, 50)}, {cord("obj-1", 0, "obj-2", 0)}));
    doc = parse(save(p));
    EXPECT_FALSE(dictionary_hasentry(element(sub(doc, "patcher"), "lines", 0, "patchline"), gensym("order")));
    object_free(doc);
    object_free(p);
}

TEST(PatchCord, DictionaryFormRefusesUnknownEndsAndDuplicates)
{
    PostCapture posts;
    // Three of the four cords are refused, each for a different reason: no such source, no such
    // destination, and an inlet that "precord r" does not have. Only the last is made.
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 0, 50)},
                                 {cord("obj-7", 0, "obj-2", 0), cord("obj-1", 0, "obj-8", 0), cord("obj-1", 0, "obj-2", 3),
                                  cord("obj-1", 0, "obj-2", 0)}));
    EXPECT_TRUE(posts.contains("patchcord source not found: deleting patchcord"));
    EXPECT_TRUE(posts.contains("patchcord destination not found: deleting patchcord"));
    EXPECT_TRUE(posts.contains("patchcord inlet out of range: deleting patchcord"));
    ASSERT_NE(first_line(p), nullptr);
    EXPECT_EQ(jpatchline_get_nextline(first_line(p)), nullptr);
    posts.clear();
    // The same ends are already joined, so no second cord is made.
    EXPECT_EQ(jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    // once the cord is gone the same ends connect again, once
    object_free(first_line(p));
    EXPECT_EQ(first_line(p), nullptr);
    // The lookup by ends has to forget a freed cord as well as the list does, or connecting again
    // would be taken for a duplicate.
    EXPECT_EQ(jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    EXPECT_NE(jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    EXPECT_EQ(jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    object_free(p);
}

TEST(PatchCord, ARefusedCordPostsOneLine)
{
    // Every row spoils one end of an otherwise good cord. 4294967296 is 2 to the 32nd: cut to 32
    // bits it would be 0, a real outlet or inlet, and the cord would be made.
    struct row {
        std::string cord;
        const char *line;
    } rows[] = {
        {cord("obj-1", 5, "obj-2", 0), "patchcord outlet out of range: deleting patchcord"},
        {cord("obj-1", 0, "obj-2", 3), "patchcord inlet out of range: deleting patchcord"},
        {cord("obj-7", 0, "obj-2", 0), "patchcord source not found: deleting patchcord"},
        {cord("obj-1", 0, "obj-8", 0), "patchcord destination not found: deleting patchcord"},
        // indices past 32 bits stay out of range instead of wrapping onto a real one
        {cord("obj-1", 4294967296L, "obj-2", 0), "patchcord outlet out of range: deleting patchcord"},
        {cord("obj-1", 0, "obj-2", 4294967296L), "patchcord inlet out of range: deleting patchcord"},
    };
    for (const row &r : rows) {
        // Made anew for each row, so the count of posted lines is for that row's cord alone.
        PostCapture posts;
        _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 0, 50)}, {r.cord}));
        std::vector<PostedLine> lines = posts.lines();
        ASSERT_EQ(lines.size(), 1u) << r.line << (lines.size() > 1 ? ", then: " + lines[1].text : "");
        EXPECT_EQ(lines[0].text, r.line);
        EXPECT_EQ(first_line(p), nullptr);
        object_free(p);
    }
}

// A cord has no trail of its own until it gets a midpoint: every way of
// reading or changing midpoints must work on a cord that has none.
TEST(PatchCord, CordsWithoutMidpointsAnswerEveryMidpointMessage)
{
    // Every step gets a newly loaded cord, so none can lean on state that an earlier step created.
    // Only inserting leaves a midpoint: its message is the segment index 0 followed by x 150 and y
    // 120.
    struct Step {
        const char *what;
        std::function<void(_jpatchline *)> act;
        std::vector<double> want;
    } steps[] = {
        {"offset of none", [](_jpatchline *l) { message(l, "offsetmidpoints", {5, 5}); }, {}},
        {"removing from none", [](_jpatchline *l) { message(l, "removesegment", {0}); }, {}},
        {"straightening none", [](_jpatchline *l) { message(l, "straighten", {}); }, {}},
        {"setting one of none", [](_jpatchline *l) { EXPECT_NE(jpatchline_dosetmidpoint(l, 0, 1, 2), 0); }, {}},
        {"inserting the first", [](_jpatchline *l) { message(l, "insertsegment", {0, 150, 120}); }, {150, 120}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 300, 300)},
                                     {cord("obj-1", 0, "obj-2", 0)}));
        _jpatchline *l = first_line(p);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(jpatchline_get_nummidpoints(l), 0);
        step.act(l);
        EXPECT_EQ(midpoints(l), step.want);
        _dictionary *doc = parse(save(p));
        // The saved cord has a midpoints entry only if it has midpoints; an empty list must not be
        // written.
        EXPECT_EQ(dictionary_hasentry(element(sub(doc, "patcher"), "lines", 0, "patchline"), gensym("midpoints")),
                  step.want.empty() ? 0 : 1);
        object_free(doc);
        object_free(p);
    }
}

TEST(PatchCord, MidpointsSnapAndStraighten)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 300, 300)},
                                 {cord("obj-1", 0, "obj-2", 0)}));
    _jpatchline *l = first_line(p);
    ASSERT_NE(l, nullptr);
    // Seven numbers make three points, (100, 100), (150, 200) and (250, 300); the odd 400 at the
    // end is dropped.
    set_midpoints(l, {100, 100, 150, 200, 250, 300, 400});
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 3);
    // 4 units below and 50 to the right of the previous point: same y; at 8 it stays
    ASSERT_EQ(jpatchline_dosetmidpoint(l, 1, 150, 104), 0);
    // Index 3 is the y of the second point. Its distance of 4 from the previous y is below the
    // default threshold of 6, so 104 becomes 100; the 8 of the next call is above it, so 108
    // stays.
    EXPECT_EQ(midpoints(l)[3], 100);
    jpatchline_dosetmidpoint(l, 1, 150, 108);
    EXPECT_EQ(midpoints(l)[3], 108);
    // Setting the attribute replaces the whole trail: three points become one, then none.
    set_midpoints(l, {1, 2});
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 1);
    set_midpoints(l, {});
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 0);
    object_method(l, gensym("removesegment"), (void *)0);
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 0);

    // a first midpoint close to the outlet's x lines up with it
    double sx = 0, sy = 0;
    // Asked of the cord itself, so the check does not depend on where the box draws its outlet.
    jpatchline_getstartpoint(l, &sx, &sy);
    set_midpoints(l, {sx + 3, 100, 250, 100});
    // 3 units from the outlet's x is within the threshold of 6, so the midpoint takes that x, and
    // the cord's first segment counts as straight.
    EXPECT_EQ(midpoints(l)[0], sx);
    EXPECT_EQ(jpatchline_get_straightstart(l), 1);
    object_free(p);
}

TEST(PatchCord, ColourEqualToThePatchersHasNoOwnColour)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 0, 50)},
                                 {cord("obj-1", 0, "obj-2", 0)}));
    _jpatchline *l = first_line(p);
    // The red must differ from the patcher's default for the first check to mean anything, since a
    // cord set to that very colour counts as having none of its own.
    _jrgba own = {1, 0, 0, 1}, patchers;
    object_attr_getcolor(p, gensym("default_plcolor"), &patchers);
    jpatchline_set_color(l, &own);
    EXPECT_EQ((long)object_method(l, gensym("defaultattr")), 0);
    jpatchline_set_color(l, &patchers);
    // Setting the patcher's colour does not store a copy: the cord is back to having no colour of
    // its own, so the change to green below reaches it too.
    EXPECT_EQ((long)object_method(l, gensym("defaultattr")), 1);
    // it follows the patcher from then on
    _jrgba green = {0, 1, 0, 1}, now;
    object_attr_setcolor(p, gensym("default_plcolor"), &green);
    jpatchline_getcolor(l, &now);
    EXPECT_TRUE(jrgba_compare(&now, &green));
    // A null colour is refused with -1.
    EXPECT_EQ(jpatchline_set_color(l, nullptr), -1);
    object_free(p);
}

// A cord keeps rarely set state in a record of its own, made on the first
// change: a cord that never had one reads the defaults, and each change
// survives saving and loading whether or not the record was made for it.
TEST(PatchCord, OwnStateReadsItsDefaultsAndSurvivesAReload)
{
    std::string plain = document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 300, 300)},
                                 {cord("obj-1", 0, "obj-2", 0)});
    {
        _jpatcher *p = load(plain);
        _jpatchline *l = first_line(p);
        ASSERT_NE(l, nullptr);
        // The distance below which midpoints line up, unless the cord is given another.
        EXPECT_EQ(jpatchline_get_straightthresh(l), 6.0);
        EXPECT_EQ(jpatchline_get_straightstart(l) | jpatchline_get_straightend(l), 0);
        EXPECT_EQ(object_attr_getchar(l, gensym("editactive")), 0);
        EXPECT_EQ(jpatchline_get_wiretap(l), nullptr);
        EXPECT_EQ(jpatchline_get_outletnum(l), 0);
        EXPECT_EQ(jpatchline_get_inletnum(l), 0);
        EXPECT_EQ((long)object_method(l, gensym("defaultattr")), 1);
        // Peeking must come before getting: it only reports a view that exists, while getting
        // makes one on first use and gives the same one from then on.
        EXPECT_EQ(jpatchline_peek_view(l), nullptr);
        jpatchline_view *v = jpatchline_get_view(l);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->defpaintmethod, gensym(""));
        EXPECT_EQ(jpatchline_get_view(l), v);
        object_free(p);
    }
    // Each change is made on a newly loaded cord and must leave its key in the saved document.
    struct Change {
        const char *what;
        std::function<void(_jpatchline *)> act;
        const char *key; // the saved entry it makes
    } changes[] = {
        {"a colour", [](_jpatchline *l) { _jrgba c = {0.25, 0.5, 0.75, 1}; jpatchline_set_color(l, &c); }, "color"},
        {"midpoints", [](_jpatchline *l) { set_midpoints(l, {40, 150, 260, 150}); }, "midpoints"},
        {"hidden", [](_jpatchline *l) { jpatchline_set_hidden(l, 1); }, "hidden"},
        {"a drawn cord's colour", [](_jpatchline *l) {
             // Getting the view first gives the cord extra state before the colour is set, so this
             // row covers a colour added to a cord that already has some.
             jpatchline_get_view(l);
             _jrgba c = {1, 0, 0, 1};
             jpatchline_set_color(l, &c);
         }, "color"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        _jpatcher *p = load(plain);
        change.act(first_line(p));
        std::string once = save(p);
        object_free(p);
        _dictionary *doc = parse(once);
        EXPECT_TRUE(dictionary_hasentry(element(sub(doc, "patcher"), "lines", 0, "patchline"), gensym(change.key)));
        object_free(doc);
        p = load(once);
        // Saving the reloaded patcher must give the same text, so nothing was lost, added or
        // reordered on the way.
        EXPECT_EQ(save(p), once);
        object_free(p);
    }
    // threshold and highlighting are kept while the cord lives, and a
    // threshold of 0 turns snapping off
    _jpatcher *p = load(plain);
    _jpatchline *l = first_line(p);
    // With the default of 6 the second point set below, 4 units under the first, would be pulled
    // from 104 up to 100.
    jpatchline_set_straightthresh(l, 0);
    object_attr_setchar(l, gensym("editactive"), 1);
    EXPECT_EQ(jpatchline_get_straightthresh(l), 0);
    EXPECT_EQ(object_attr_getchar(l, gensym("editactive")), 1);
    set_midpoints(l, {100, 100, 150, 104});
    EXPECT_EQ(midpoints(l), (std::vector<double>{100, 100, 150, 104}));
    object_free(p);
}

// Each cord's own record is found by its cord alone: cords freed and made
// again, in the freed cords' places, read the defaults; the others keep
// their own values.
TEST(PatchCord, OwnRecordsStayWithTheirCordsAsCordsComeAndGo)
{
    // One source fans out to eight boxes, obj-2 to obj-9, so box number i has the id i + 2.
    constexpr long kCords = 8;
    std::vector<std::string> boxes = {newobj("obj-1", "pemit", 0, 0)}, lines;
    for (long i = 0; i < kCords; i++) {
        const std::string id = "obj-" + std::to_string(i + 2);
        boxes.push_back(newobj(id, "precord r", 40.0 * i, 100));
        lines.push_back(cord("obj-1", 0, id, 0));
    }
    _jpatcher *p = load(document(boxes, lines));
    auto to = [&](long i) { return box(p, ("obj-" + std::to_string(i + 2)).c_str()); };
    // Walks the patcher's list on every call and compares destinations. Cords are freed and made
    // again during the test, so a kept pointer would go stale.
    auto cord_to = [&](long i) {
        for (_jpatchline *l = first_line(p); l; l = (_jpatchline *)jpatchline_get_nextline(l))
            if (jpatchline_get_box2(l) == to(i))
                return l;
        return (_jpatchline *)nullptr;
    };
    // The thresholds run from 10 to 17, each different and none equal to the default 6, so a value
    // left behind or given to the wrong cord would show.
    for (long i = 0; i < kCords; i++)
        jpatchline_set_straightthresh(cord_to(i), 10.0 + i);
    // Frees the cords at even places; those at odd places are never touched again and must keep
    // their thresholds.
    for (long i = 0; i < kCords; i += 2)
        object_free(cord_to(i));
    for (long i = 0; i < kCords; i += 2) {
        // The arguments are the patcher, the source box, its outlet, the destination box and its
        // inlet.
        atom av[5];
        atom_setobj(av, p);
        atom_setobj(av + 1, box(p, "obj-1"));
        atom_setlong(av + 2, 0);
        atom_setobj(av + 3, to(i));
        atom_setlong(av + 4, 0);
        ASSERT_NE(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av), nullptr);
    }
    for (long i = 0; i < kCords; i++) {
        ASSERT_NE(cord_to(i), nullptr) << i;
        // Odd places still read 11, 13, 15 and 17; the cords made again at even places read the
        // default.
        EXPECT_EQ(jpatchline_get_straightthresh(cord_to(i)), i % 2 ? 10.0 + i : 6.0) << i;
    }
    object_free(p);
}

TEST(PatchCord, DisabledCordKeepsNoConnectionUntilEnabled)
{
    // Written out by hand because it needs a disabled entry beside the two ends.
    std::string disabled = "{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0], \"disabled\": 1}}";
    _jpatcher *p = load(document({newobj("obj-1", "pemit 3", 0, 0), newobj("obj-2", "precord r", 0, 50),
                                  newobj("obj-3", "precord s", 100, 50)},
                                 {disabled, cord("obj-1", 0, "obj-3", 0)}));
    records().clear();
    send(box(p, "obj-1"), "bang");
    EXPECT_EQ(records(), std::vector<std::string>{"s 0 list 3"});
    // The disabled cord delivers nothing but is still an object in the patcher, found by its ends
    // like the others.
    _jpatchline *l = jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    ASSERT_NE(l, nullptr);
    _dictionary *doc = parse(save(p));
    bool saved = false;
    // Looks at both saved cords, so it does not matter which place the disabled one was saved in.
    for (long i = 0; i < 2; i++)
        saved |= dictionary_hasentry(element(sub(doc, "patcher"), "lines", i, "patchline"), gensym("disabled")) != 0;
    EXPECT_TRUE(saved);
    object_free(doc);
    // enabled again, its connection goes to the head: it is sent to first
    object_attr_setchar(l, gensym("disabled"), 0);
    records().clear();
    send(box(p, "obj-1"), "bang");
    // By position s, at x 100, would come first; the cord that was enabled again goes ahead of it
    // all the same.
    EXPECT_EQ(records(), (std::vector<std::string>{"r 0 list 3", "s 0 list 3"}));
    object_free(p);
}

// Outlet and inlet numbers of every size, and the orders of a wide fan:
// each cord reads its own numbers, delivers to its own inlet and saves
// them; cords loaded with such numbers do the same and save as loaded.
TEST(PatchCord, NumbersOfEverySizeConnectAndSave)
{
    // One more than the highest number used below, 40000, because outlets and inlets count from 0.
    const long many = 40001;
    _jpatcher *p = load(document({newobj("obj-2", "precord r " + std::to_string(many), 0, 50)}, {}));
    ptest::make_box(p, 0, 0, 40, 20, 1, many, "obj-9");
    struct end {
        long outlet, inlet;
    };
    // The pairs sit on both sides of 127 and 32767, the largest values of a signed 8-bit and
    // 16-bit number, and mix a small outlet with a large inlet.
    std::vector<end> ends = {{0, 0}, {127, 128}, {32767, 32767}, {32768, 32769}, {40000, 40000}, {2, 32768}};
    const long fan = 1, fanned = 130; // orders past the narrow field's
    // Outlet 1 gets 130 cords, into inlets 1000 to 1129. These do not overlap the inlets above, so
    // each inlet belongs to exactly one cord.
    for (long i = 0; i < fanned; i++)
        ends.push_back({fan, 1000 + i});
    _jbox *src = box(p, "obj-9"), *dst = box(p, "obj-2");
    for (const end &e : ends)
        ASSERT_NE(jpatcher_doconnectobj(p, src, e.outlet, dst, e.inlet), nullptr);
    for (const end &e : ends) {
        _jpatchline *l = jpatcher_getpatchline(p, src, e.outlet, dst, e.inlet);
        ASSERT_NE(l, nullptr) << e.outlet << " " << e.inlet;
        EXPECT_EQ(jpatchline_get_outletnum(l), e.outlet);
        EXPECT_EQ(jpatchline_get_inletnum(l), e.inlet);
        // Sending through the fan's outlet would reach 130 inlets at once, so it is tested on its
        // own after the loop.
        if (e.outlet == fan)
            continue;
        records().clear();
        // Sends straight from the one outlet, so the single record that follows must be from the
        // cord under test.
        outlet_int((outlet *)jbox_getoutlet(src, e.outlet), 7);
        EXPECT_EQ(records(), std::vector<std::string>{"r " + std::to_string(e.inlet) + " int 7"});
    }
    records().clear();
    outlet_int((outlet *)jbox_getoutlet(src, fan), 7);
    EXPECT_EQ((long)records().size(), fanned);

    _dictionary *doc = parse(save(p));
    std::vector<std::string> sources, destinations;
    std::vector<t_atom_long> orders;
    for (long i = 0; i < (long)ends.size(); i++) {
        _dictionary *line = element(sub(doc, "patcher"), "lines", i, "patchline");
        sources.push_back(atoms_text(line, "source"));
        destinations.push_back(atoms_text(line, "destination"));
        t_atom_long order = -1;
        // A cord alone on its outlet is saved without an order, so only the 130 cords of the fan
        // should add one here.
        if (dictionary_getlong(line, gensym("order"), &order) == VEK_ERR_NONE)
            orders.push_back(order);
    }
    object_free(doc);
    object_free(p);
    for (const end &e : ends) {
        // Whole strings are compared, so "obj-9 1" counts the fan's 130 cords and not those from
        // outlet 127.
        EXPECT_EQ(std::count(sources.begin(), sources.end(), "obj-9 " + std::to_string(e.outlet)),
                  e.outlet == fan ? fanned : 1);
        EXPECT_EQ(std::count(destinations.begin(), destinations.end(), "obj-2 " + std::to_string(e.inlet)), 1);
    }
    std::sort(orders.begin(), orders.end());
    ASSERT_EQ((long)orders.size(), fanned);
    // Once sorted, the orders must be exactly 0 to 129: a number cut short would show as a gap, a
    // repeat or a negative value.
    for (long i = 0; i < fanned; i++)
        EXPECT_EQ(orders[i], i);

    // The same check for numbers that arrive through a loaded document rather than a direct call.
    const long inlets[] = {32767, 32768, 40000};
    std::vector<std::string> cords;
    for (long in : inlets)
        cords.push_back(cord("obj-1", 0, "obj-2", in));
    p = load(document({newobj("obj-1", "pemit 3", 0, 0), newobj("obj-2", "precord r " + std::to_string(many), 0, 50)},
                      cords));
    for (long in : inlets) {
        _jpatchline *l = jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), in);
        ASSERT_NE(l, nullptr) << in;
        EXPECT_EQ(jpatchline_get_inletnum(l), in);
    }
    records().clear();
    send(box(p, "obj-1"), "bang");
    std::vector<std::string> heard = records();
    // Sorted because only delivery to the right inlets matters here, not which is sent to first.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"r 32767 list 3", "r 32768 list 3", "r 40000 list 3"}));
    doc = parse(save(p));
    destinations.clear();
    for (long i = 0; i < 3; i++)
        destinations.push_back(atoms_text(element(sub(doc, "patcher"), "lines", i, "patchline"), "destination"));
    std::sort(destinations.begin(), destinations.end());
    EXPECT_EQ(destinations, (std::vector<std::string>{"obj-2 32767", "obj-2 32768", "obj-2 40000"}));
    object_free(doc);
    object_free(p);
}

namespace {

// "porders": an object told of its cords' moves in their outlet's order.
std::vector<_jpatchline *> &order_news()
{
    // Lives as long as the program, so the class's callback and the test share one list. It holds
    // bare pointers, which must be cleared before the cords go.
    static std::vector<_jpatchline *> news;
    return news;
}

void orders_update(object *, _jpatchline *cord, long type, void *, long, void *, long)
{
    // Type 2 is the one the test passes to jpatchline_patchlineupdate; updates of other types are
    // not logged.
    if (type == 2)
        order_news().push_back(cord);
}

vekclass *s_orders;

void *orders_new(symbol *, long, atom *) { return object_alloc(s_orders); }

void register_orders()
{
    // The class pointer doubles as the mark that registration is done, and orders_new allocates
    // from it.
    if (s_orders)
        return;
    s_orders = class_new("porders", (method)orders_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_orders, (method)orders_update, "patchlineupdate", ATOM_CANT, 0);
    class_register(gensym("box"), s_orders);
}

} // namespace

// A cord's place in a fan is told to its ends when it moves, and not again
// while it stays, however far along the fan it sits.
TEST(PatchCord, AnOrderThatStaysIsToldNoMoreAtEveryPlaceOfAWideFan)
{
    // The class has to be there before the document that names porders in its boxes is loaded.
    register_orders();
    const long fanned = 130; // places past the narrow field's
    std::vector<std::string> boxes = {newobj("obj-1", "pemit", 0, 0)}, lines;
    // The boxes share one x and differ only in y, 30 units apart.
    for (long i = 0; i < fanned; i++) {
        boxes.push_back(newobj("obj-" + std::to_string(i + 2), "porders", 0, 50 + 30 * i));
        lines.push_back(cord("obj-1", 0, "obj-" + std::to_string(i + 2), 0));
    }
    _jpatcher *p = load(document(boxes, lines));
    ASSERT_NE(p, nullptr);
    std::vector<_jpatchline *> cords;
    for (_jpatchline *l = first_line(p); l; l = (_jpatchline *)jpatchline_get_nextline(l))
        cords.push_back(l);
    ASSERT_EQ((long)cords.size(), fanned);
    // Asks the outlet for the place of this cord's inlet among its connections, the value the
    // cord's own news is checked against.
    auto order_of = [](_jpatchline *l) {
        return outlet_getorder((outlet *)object_attr_getobj(l, gensym("outlet")), object_attr_getobj(l, gensym("inlet")));
    };
    _jpatchline *far = nullptr;
    for (_jpatchline *l : cords) {
        // The first update may still have a move to tell, so its news is thrown away. The second
        // finds the place unchanged and must tell nothing, up to place 129.
        jpatchline_patchlineupdate(l, 2);
        order_news().clear();
        jpatchline_patchlineupdate(l, 2);
        EXPECT_TRUE(order_news().empty()) << "told again of place " << order_of(l) << ", which stayed";
        if (order_of(l) == fanned - 1)
            far = l;
    }
    /* the cord at the far end, enabled again, goes to the head: told once */
    ASSERT_NE(far, nullptr);
    // Disabling drops the connection and enabling makes it again at the head, so the cord goes
    // from place 129 to 0. What was told meanwhile is cleared, so only the two updates below
    // count.
    object_attr_setchar(far, gensym("disabled"), 1);
    object_attr_setchar(far, gensym("disabled"), 0);
    order_news().clear();
    jpatchline_patchlineupdate(far, 2);
    jpatchline_patchlineupdate(far, 2);
    // Two updates, one entry: the first tells of the move, the second finds nothing new.
    EXPECT_EQ(order_news(), std::vector<_jpatchline *>{far});
    EXPECT_EQ(order_of(far), 0);
    // The list outlives the test, and the cords it points to are about to be freed with their
    // patcher.
    order_news().clear();
    object_free(p);
}

TEST(PatchCord, LineQueriesAndFormatting)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r 2", 0, 50),
                                  newobj("obj-3", "pemit", 100, 0)},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-3", 0, "obj-2", 1)}));
    // The queries take a set of boxes, here a single one given by its id, and return an array that
    // the caller frees.
    atom set[1];
    atom_setsym(set, gensym("obj-1"));
    long n = 0;
    atom *lines = nullptr;
    EXPECT_EQ(jpatcher_getoutletlines(p, 1, set, &n, &lines), 0);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(lines);
    atom_setsym(set, gensym("obj-2"));
    jpatcher_getinletlines(p, 1, set, &n, &lines);
    // Both cords end in obj-2, one at each of its inlets.
    EXPECT_EQ(n, 2);
    sysmem_freeptr(lines);
    // Counts only cords with both ends in the set. The set holds obj-2 alone, so there are none,
    // and the array stays null with nothing to free.
    jpatcher_getfullyconnectedlines(p, 1, set, &n, &lines);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(lines, nullptr);
    // Without a place to put the count the query fails with -1.
    EXPECT_EQ(jpatcher_getinletlines(p, 1, set, nullptr, &lines), -1);

    _jpatchline *l = jpatcher_getpatchline(p, box(p, "obj-3"), 0, box(p, "obj-2"), 1);
    jpatchline_set_hidden(l, 1);
    // The dictionary carries the look of the cord, hidden included, and belongs to the caller.
    // Applying it to the other cord does not use it up.
    _dictionary *format = jpatchline_getformatting(l);
    _jpatchline *other = jpatcher_getpatchline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    jpatchline_applyformatting(other, format);
    object_free(format);
    EXPECT_EQ(jpatchline_get_hidden(other), 1);
    object_free(p);
}

TEST(PatchCord, ACordStaysInThePatcherItWasMadeInWhateverItsEnds)
{
    const std::string two = document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord r", 0, 50)}, {});
    struct Case {
        const char *what;
        bool source;              /* made with a source, in the destination's patcher */
        bool destination_in_q;    /* else in p, where the cord is made */
        bool pending_source_in_q; /* a cord made with its destination alone, its source given after */
    };
    // In each case the cord is made in p; only where its ends lie changes. The second case has
    // both ends in q, the third starts with no source and gets one from q.
    const Case cases[] = {
        {"both ends in its own patcher", true, false, false},
        {"both ends in another patcher", true, true, false},
        {"its destination in its own patcher, its source given from another", false, false, true},
    };
    for (const Case &c : cases) {
        _jpatcher *p = load(two), *q = load(two);
        ASSERT_TRUE(p && q) << c.what;
        // The two patchers get different default colours, so the colour a cord shows tells which
        // of them it belongs to.
        const double red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
        object_attr_setdouble_array(p, gensym("default_plcolor"), 4, (double *)red);
        object_attr_setdouble_array(q, gensym("default_plcolor"), 4, (double *)blue);
        _jbox *source = c.source ? box(c.destination_in_q ? q : p, "obj-1") : nullptr;
        _jbox *destination = box(c.destination_in_q ? q : p, "obj-2");
        atom av[5];
        atom_setobj(av, p);
        // Without a source a plain 0 stands in the box's place, and the cord is made with its
        // destination only.
        if (source)
            atom_setobj(av + 1, source);
        else
            atom_setlong(av + 1, 0);
        atom_setlong(av + 2, 0);
        atom_setobj(av + 3, destination);
        atom_setlong(av + 4, 0);
        auto *l = (_jpatchline *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av);
        ASSERT_NE(l, nullptr) << c.what;
        if (c.pending_source_in_q) {
            // Giving the missing end from q completes the cord but must not move it to q's list.
            EXPECT_EQ(jpatchline_setpendingend(l, box(q, "obj-1"), 0), VEK_ERR_NONE) << c.what;
        }
        EXPECT_EQ(first_line(p), l) << c.what;
        EXPECT_EQ(jpatchline_get_nextline(l), nullptr) << c.what;
        EXPECT_EQ(first_line(q), nullptr) << c.what;
        _jrgba colour;
        // The cord has no colour of its own, so it shows its patcher's: red means p, blue would
        // mean q.
        jpatchline_getcolor(l, &colour);
        EXPECT_TRUE(colour.red == 1 && colour.blue == 0) << c.what << ": not its patcher's colour";
        // Freed before either patcher, so the checks see it leave p's list while p is still alive.
        object_free(l);
        EXPECT_EQ(first_line(p), nullptr) << c.what << ": freed";
        EXPECT_EQ(first_line(q), nullptr) << c.what << ": freed";
        object_free(p);
        object_free(q);
    }
}

} // namespace
