// The preset box through the real view: the slot grid and its clicks, which
// objects a store asks, recalls, the saved form and its box ids, files, and
// damaged saved data.
#include "ui/patcherview/tests/viewtest.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"
#include "ui/preset/jpreset.h"

#include <algorithm>
#include <regex>

using namespace viewtest;

namespace {

bool has_number(const std::string &json, long n)
{
    return std::regex_search(json, std::regex("\"number\"\\s*:\\s*" + std::to_string(n) + "\\b"));
}

void send_long(object *o, const char *sel, long n)
{
    atom a;
    atom_setlong(&a, n);
    object_method_typed(o, gensym(sel), 1, &a, nullptr);
}

std::string json_of(_dictionary *d)
{
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    const std::string text = h && *h ? *h : "";
    object_free(w);
    return text;
}

std::string number(const std::string &id, double x, double y) { return box("number", id, x, y, 50, 22); }

class Preset : public ViewTest {
protected:
    void SetUp() override { jpreset_initclass(); }
    object *preset() { return jbox_get_object(boxnamed("p")) ? (object *)jbox_get_object(boxnamed("p")) : nullptr; }
    object *obj(const char *id) { return (object *)jbox_get_object(boxnamed(id)); }
    double value(const char *id)
    {
        double v = -1;
        object_method(obj(id), gensym("getvalue"), &v);
        return v;
    }
    void set(const char *id, long v) { send_long(obj(id), "int", v); }
    void mouse(const char *msg, double x, double y, long modifiers)
    {
        ((void (*)(object *, object *, double, double, long))zgetfn(preset(), gensym(msg)))(preset(), view(), x, y,
                                                                                          modifiers);
    }
    // A click at the centre of slot k of a box of 8 columns (the defaults).
    void click(long k, long modifiers = 0)
    {
        const double x = 4 + ((k - 1) % 8) * 12 + 4, y = 4 + ((k - 1) / 8) * 12 + 4;
        mouse("mousedown", x, y, modifiers);
        mouse("mouseup", x, y, modifiers);
    }
    void message(const char *sel, long n) { send_long(preset(), sel, n); }
    std::vector<std::string> slot(long n)
    {
        long count = 0;
        atom *atoms = nullptr;
        std::vector<std::string> out;
        if (!jpreset_slotatoms(preset(), n, &count, &atoms))
            return out;
        for (long i = 0; i < count; i++) {
            const atom *a = atoms + i;
            if (a->a_type == ATOM_LONG)
                out.push_back(std::to_string((long)a->a_w.w_long));
            else if (a->a_type == ATOM_SYM)
                out.push_back(a->a_w.w_sym->name);
            else if (a->a_type == ATOM_OBJ)
                out.push_back(a->a_w.w_obj == obj("a") ? "<a>" : a->a_w.w_obj == obj("b") ? "<b>" : "<other>");
            else
                out.push_back("?");
        }
        sysmem_freeptr(atoms);
        return out;
    }
};

// Shift-click stores and sends the slot from the fourth outlet, a click
// recalls and sends it from the second, Shift-Option-click clears the
// current slot; "int" of an empty slot does nothing, "bang" recalls again
// without output; a 100 x 40 box shows 8 x 3 slots.
TEST_F(Preset, ClicksStoreRecallAndClearTheSlotUnderThePointer)
{
    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10), number("r", 10, 100),
                   number("s", 100, 100)},
                  {cord("p", 0, "a", 0), cord("p", 1, "r", 0), cord("p", 3, "s", 0)}));
    set("a", 5);
    click(3, 2);
    EXPECT_EQ(value("s"), 3);

    EXPECT_TRUE(jpreset_holds(preset(), 3));
    EXPECT_EQ(slot(3), (std::vector<std::string>{"5", "<a>", "number", "int", "5"}));
    set("a", 9);
    click(3);
    EXPECT_EQ(value("r"), 3);
    EXPECT_EQ(value("a"), 5);
    EXPECT_EQ(jpreset_current(preset()), 3);

    // the last slot of the grid is 24, below and right of it still 24
    set("a", 11);
    mouse("mousedown", 99, 39, 2);
    mouse("mouseup", 99, 39, 0);
    EXPECT_EQ(value("s"), 24);

    set("r", 0);
    message("int", 5); // empty: nothing
    set("a", 1);
    object_method(preset(), gensym("bang"));
    EXPECT_EQ(value("a"), 5); // slot 3 again
    EXPECT_EQ(value("r"), 0) << "neither an empty slot nor a bang sends a number";

    click(3, 2 | 8);
    EXPECT_FALSE(jpreset_holds(preset(), 3));
    EXPECT_EQ(jpreset_current(preset()), 0);
}

// Nothing on the include outlet: every box of the patcher with a preset
// method takes part, but those on the exclude outlet; on the include
// outlet only those connected, each one record.
TEST_F(Preset, AStoreAsksTheIncludedOrElseAllButTheExcludedBoxes)
{
    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10), number("b", 150, 50),
                   number("c", 150, 90)},
                  {cord("p", 2, "c", 0)}));
    set("a", 1), set("b", 2), set("c", 3);
    message("store", 1);
    const std::vector<std::string> s = slot(1);
    ASSERT_EQ(s.size(), 10u) << "two records of five atoms";
    EXPECT_EQ(std::count(s.begin(), s.end(), "<other>"), 0) << "c is excluded";
    set("a", 7), set("b", 8), set("c", 9);
    message("int", 1);
    EXPECT_EQ(value("a"), 1);
    EXPECT_EQ(value("b"), 2);
    EXPECT_EQ(value("c"), 9);

    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10), number("b", 150, 50)},
                  {cord("p", 0, "b", 0)}));
    set("a", 1), set("b", 2);
    message("store", 2);
    EXPECT_EQ(slot(2), (std::vector<std::string>{"5", "<b>", "number", "int", "2"}));
}

// Saved, slots 2 and 7 become "preset_data" with box ids; loaded again, a
// recall of 7 reaches the same boxes. A record of a box since retyped is
// skipped.
TEST_F(Preset, SavedSlotsNameTheirBoxesByIdAndComeBack)
{
    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10), number("b", 150, 50)}));
    set("a", 3), set("b", 4);
    message("store", 2);
    set("a", 30), set("b", 40);
    message("store", 7);
    _dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary((_jpatcher *)patcher(), d), VEK_ERR_NONE);
    const std::string json = json_of(d);
    object_free(d);
    EXPECT_NE(json.find("\"preset_data\""), std::string::npos) << json;
    EXPECT_TRUE(has_number(json, 7) && has_number(json, 2)) << json;
    EXPECT_NE(json.find("\"a\""), std::string::npos) << "box ids in place of objects";

    load(json);
    message("int", 7);
    EXPECT_EQ(value("a"), 30);
    EXPECT_EQ(value("b"), 40);
    message("int", 2);
    EXPECT_EQ(value("a"), 3);
}

// "write 3 NAME" writes only slot 3, "read NAME" fills only it; a file that
// is not a JSON dictionary is refused by name.
TEST_F(Preset, FilesHoldOneSlotOrAllAndOldFilesAreRefused)
{
    vektest::TempFolder folder;
    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10)}));
    for (long n : {1, 3}) {
        set("a", n * 10);
        message("store", n);
    }
    atom av[2];
    const std::string file = folder.path("three.vekpresets");
    atom_setlong(av, 3), atom_setsym(av + 1, gensym(file.c_str()));
    object_method_typed(preset(), gensym("write"), 2, av, nullptr);
    pump();
    const std::string written = vektest::read_file(file);
    EXPECT_TRUE(has_number(written, 3)) << written;
    EXPECT_FALSE(has_number(written, 1)) << written;

    load(document({box("preset", "p", 10, 10, 100, 40), number("a", 150, 10)}));
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
    atom_setsym(av, gensym("three.vekpresets"));
    object_method_typed(preset(), gensym("read"), 1, av, nullptr);
    pump();
    EXPECT_TRUE(jpreset_holds(preset(), 3));
    EXPECT_FALSE(jpreset_holds(preset(), 1));
    message("int", 3);
    EXPECT_EQ(value("a"), 30);

    folder.file("old.txt", "preset 1 2 3;\n");
    PostCapture posts;
    atom_setsym(av, gensym("old.txt"));
    object_method_typed(preset(), gensym("read"), 1, av, nullptr);
    pump();
    EXPECT_TRUE(posts.contains("importing old preset files not implemented"));
}

// Damaged saved data: a record length of 0 or past the end ends the walk,
// a slot number outside 1 to 2048 is refused, so nothing loops or grows.
TEST_F(Preset, DamagedSavedSlotsStopTheWalkAndBadNumbersAreRefused)
{
    PostCapture posts;
    const std::string data = "\"preset_data\": [{\"number\": 1, \"data\": [0, \"a\", \"number\", \"int\", 4]},"
                             "{\"number\": 2, \"data\": [5, \"a\", \"number\", \"int\", 6, 99, \"a\"]},"
                             "{\"number\": 2147483647, \"data\": [5, \"a\", \"number\", \"int\", 1]}]";
    load(document({box("preset", "p", 10, 10, 100, 40, data), number("a", 150, 10)}));
    EXPECT_EQ(jpreset_slotcount(preset()), 2);
    message("int", 1); // a zero length: nothing sent, no endless walk
    EXPECT_EQ(value("a"), 0);
    message("int", 2); // the first record goes, the one running past the end not
    EXPECT_EQ(value("a"), 6);
    bool refused = false;
    for (const auto &l : posts.lines())
        refused = refused || l.text.find("outside 1 to 2048") != std::string::npos;
    EXPECT_TRUE(refused);
}

// Painting: stored slots in "stored1", the current one in "active1", empty
// ones in "emptycolor", over "bgcolor".
TEST_F(Preset, SlotsArePaintedByState)
{
    load(document({box("preset", "p", 0, 0, 100, 40,
                       "\"stored1\": [1, 0, 0, 1], \"active1\": [0, 0, 1, 1], \"emptycolor\": [0, 1, 0, 1], "
                       "\"bgcolor\": [1, 1, 1, 1]"),
                   number("a", 150, 10)}));
    message("store", 1);
    message("store", 2);
    message("int", 2);
    pump();
    const juce::Image image = snapshot();
    const rgb stored = pixel(image, 8, 8), current = pixel(image, 20, 8), empty = pixel(image, 32, 8),
              back = pixel(image, 2, 2);
    EXPECT_GT(stored.r, 200);
    EXPECT_LT(stored.b, 60);
    EXPECT_GT(current.b, 200);
    EXPECT_LT(current.r, 60);
    EXPECT_GT(empty.g, 200);
    EXPECT_LT(empty.r, 60);
    EXPECT_GT(back.r + back.g + back.b, 700);
}

} // namespace
