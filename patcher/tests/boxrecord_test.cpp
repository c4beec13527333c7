// The settings few boxes give (presentation rectangle, colours, hint,
// annotation, scripting and prototype names) live apart from the box
// record: a box that gives none keeps none, one that gives them reads and
// saves them back as given, and their defaults read the same either way.
// A box id of the form "obj-N" is kept as its number: every id reads,
// finds, joins cords and saves as the symbol it was given.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"
#include "tests/support/atoms.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace dtest;

namespace {

std::string text_of(void *o, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, gensym(name), &n, &av) != VEK_ERR_NONE)
        return "<none>";
    std::string s = vektest::text_of(n, av);
    sysmem_freeptr(av);
    return s;
}

const char *const kGiven =
    "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"precord b\", \"patching_rect\": [20, 60, 60, 22], "
    "\"presentation\": 1, \"presentation_rect\": [5, 6, 70, 22], \"hint\": \"a hint\", \"annotation\": \"a note\", "
    "\"varname\": \"named\", \"prototypename\": \"proto\", \"color\": [1, 0, 0, 1], \"bgcolor\": [0, 0, 1, 1]}}";

struct Setting {
    const char *name, *plain, *given;
};
const Setting kSettings[] = {
    {"presentation_rect", "20. 20. 60. 22.", "5. 6. 70. 22."}, {"presentation_position", "0. 0.", "5. 6."},
    {"presentation_size", "0. 0.", "70. 22."},                {"hint", "", "\"a hint\""},
    {"annotation", "", "\"a note\""},                          {"varname", "", "named"},
    {"prototypename", "", "proto"},                            {"color", "1. 1. 1. 1.", "1. 0. 0. 1."},
    {"bgcolor", "1. 1. 1. 1.", "0. 0. 1. 1."},
};

TEST(BoxRecord, RareSettingsAreKeptApartOnlyWhenGivenAndSaveBackAsGiven)
{
    setup();
    const std::string doc = document({newobj("obj-1", "precord a", 20, 20), kGiven}, {});
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    _jbox *plain = box(p, "obj-1"), *given = box(p, "obj-2");
    ASSERT_TRUE(plain && given);
    EXPECT_EQ(plain->b_rare, nullptr);
    EXPECT_NE(given->b_rare, nullptr);
    for (const Setting &s : kSettings) {
        EXPECT_EQ(text_of(plain, s.name), s.plain) << s.name;
        EXPECT_EQ(text_of(given, s.name), s.given) << s.name;
    }
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("named")), given);
    EXPECT_STREQ(jbox_get_hintstring(given), "a hint");
    EXPECT_STREQ(jbox_get_annotation(plain), "");

    /* setting a default stores nothing; the saved document reads back the same */
    object_attr_setsym(plain, gensym("prototypename"), gensym(""));
    double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(plain, gensym("color"), 4, white);
    object_attr_setdouble_array(plain, gensym("bgcolor"), 4, white);
    EXPECT_EQ(plain->b_rare, nullptr);
    const std::string saved = save(p);
    _jpatcher *again = load(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save(again), saved);
    for (const Setting &s : kSettings)
        EXPECT_EQ(text_of(box(again, "obj-2"), s.name), s.given) << "after saving: " << s.name;
    EXPECT_EQ(box(again, "obj-1")->b_rare, nullptr);

    /* out of the presentation the rectangle reads as none again */
    object_attr_setlong(given, gensym("presentation"), 0);
    EXPECT_EQ(text_of(given, "presentation_size"), "0. 0.");
    object_free(again);
    object_free(p);
}

namespace {
struct GivenRect {
    const char *text; /* as the document gives it */
    double x, y, width, height;
    bool apart;       /* a value a float does not hold: the box keeps a rare record */
};
const GivenRect kRects[] = {
    {"[20, 60, 60.5, 22]", 20, 60, 60.5, 22, false},
    {"[-0.0, 16777216, 0.25, 1e6]", -0.0, 16777216, 0.25, 1e6, false},
    {"[0.1, 60, 60, 22]", 0.1, 60, 60, 22, true},
    {"[20, 16777217, 60, 22]", 20, 16777217, 60, 22, true},
    {"[20, 60, 33.333333333333336, 22]", 20, 60, 33.333333333333336, 22, true},
    {"[20, 60, 60, 0.001]", 20, 60, 60, 0.001, true},
    {"[1e300, 60, 60, 22]", 1e300, 60, 60, 22, true},
};

void expect_rect(_jbox *b, const GivenRect &r, const char *when)
{
    const double want[4] = {r.x, r.y, r.width, r.height};
    double got[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(b, gensym("patching_rect"), 4, got), 4) << r.text << when;
    double pos[2] = {0, 0}, size[2] = {0, 0};
    object_attr_getdouble_array(b, gensym("patching_position"), 2, pos);
    object_attr_getdouble_array(b, gensym("patching_size"), 2, size);
    _rect direct = {0, 0, 0, 0};
    jbox_getrect(b, gensym("patching_rect"), &direct);
    const double direct4[4] = {direct.x, direct.y, direct.width, direct.height};
    const double parts[4] = {pos[0], pos[1], size[0], size[1]};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(got[i], want[i]) << r.text << when << " value " << i;
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << r.text << when << " value " << i;
        EXPECT_EQ(parts[i], want[i]) << r.text << when << " value " << i;
        EXPECT_EQ(direct4[i], want[i]) << r.text << when << " value " << i;
    }
}
} // namespace

TEST(BoxRecord, PatchingRectanglesReadAndSaveEveryValueExactlyKeepingApartOnlyWhatAFloatDoesNotHold)
{
    setup();
    std::vector<std::string> boxes;
    for (size_t i = 0; i < std::size(kRects); i++)
        boxes.push_back("{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                        "\", \"vekclass\": \"newobj\", \"text\": \"pemit\", \"patching_rect\": " + kRects[i].text + "}}");
    _jpatcher *p = load(document(boxes, {}));
    ASSERT_NE(p, nullptr);
    const std::string saved = save(p);
    _jpatcher *again = load(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save(again), saved);
    for (size_t i = 0; i < std::size(kRects); i++) {
        const std::string id = "obj-" + std::to_string(i + 1);
        _jbox *b = box(p, id.c_str());
        ASSERT_NE(b, nullptr);
        expect_rect(b, kRects[i], " loaded");
        EXPECT_EQ(b->b_rare != nullptr, kRects[i].apart) << kRects[i].text;
        expect_rect(box(again, id.c_str()), kRects[i], " saved and loaded again");
    }

    /* a box moved to a position a float does not hold, and back */
    _jbox *b = box(p, "obj-1");
    const double odd[2] = {0.1, 1.0 / 3}, even[2] = {20, 60};
    object_attr_setdouble_array(b, gensym("patching_position"), 2, odd);
    expect_rect(b, {"moved", odd[0], odd[1], 60.5, 22, true}, " moved");
    object_attr_setdouble_array(b, gensym("patching_position"), 2, even);
    expect_rect(b, kRects[0], " moved back");
    object_free(again);
    object_free(p);
}

TEST(BoxRecord, IdsOfEveryFormReadFindConnectAndSaveAsGiven)
{
    setup();
    /* the compact form and its near misses, which stay symbols */
    const char *const ids[] = {"obj-7",  "obj-1234567890", "obj-07", "obj-0", "obj-", "obj-12a",
                               "Obj-3",  "obj--4",         "obj-999999999999999999", "obj-9999999999999999999",
                               "named"};
    std::vector<std::string> boxes, lines;
    double y = 20;
    for (const char *id : ids) {
        boxes.push_back(newobj(id, "pemit", 20, y));
        y += 30;
    }
    for (size_t i = 0; i + 1 < std::size(ids); i++)
        lines.push_back(cord(ids[i], 0, ids[i + 1], 0));
    const std::string doc = document(boxes, lines);
    for (int round = 0; round < 2; round++) {
        _jpatcher *p = load(doc);
        ASSERT_NE(p, nullptr);
        const std::string saved = save(p);
        for (const char *id : ids) {
            _jbox *b = jpatcher_getboxfromid(p, gensym(id));
            ASSERT_NE(b, nullptr) << id;
            EXPECT_EQ(jbox_get_id(b), gensym(id)) << id;
            EXPECT_EQ(object_attr_getsym(b, gensym("id")), gensym(id)) << id;
            EXPECT_NE(saved.find(std::string("\"") + id + "\""), std::string::npos) << id;
        }
        /* each cord joins the boxes its ends name */
        ASSERT_EQ(linklist_getsize(p->p_lines), (long)std::size(ids) - 1);
        for (size_t i = 0; i + 1 < std::size(ids); i++) {
            _jbox *from = jpatcher_getboxfromid(p, gensym(ids[i])), *to = jpatcher_getboxfromid(p, gensym(ids[i + 1]));
            long found = 0;
            for (long k = 0; k < linklist_getsize(p->p_lines); k++) {
                _jpatchline *l = (_jpatchline *)linklist_getindex(p->p_lines, k);
                found += l->l_box1 == from && l->l_box2 == to && jpatchline_isconnected(l);
            }
            EXPECT_EQ(found, 1) << ids[i] << " to " << ids[i + 1];
        }
        _jpatcher *again = load(saved);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(save(again), saved);
        object_free(again);
        object_free(p);
    }
}

/* The id table holds boxes by 4 GB window while they lie in few, and turns
 * to whole addresses past them with every box still found; boxes removed
 * leave the rest found. The boxes are bare records, one in each window. */
TEST(BoxRecord, TheIdTableFindsBoxesSpreadOverManyWindowsOfTheAddressSpace)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    ASSERT_NE(p, nullptr);
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<void *> pages;
    std::vector<_jbox *> boxes;
    /* high in the address space, clear of the sanitizers' shadow ranges */
    const uintptr_t first = (uintptr_t)0x500000000000 >> 32;
    for (uintptr_t window = first; boxes.size() < JPATCHER_BOXIDS_WINDOWS + 3 && window < first + 64; window++) {
        void *m = mmap((void *)(window << 32), (size_t)page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(m, MAP_FAILED);
        pages.push_back(m);
        if ((uintptr_t)m >> 32 != window)
            continue; /* taken: the system put it elsewhere */
        _jbox *b = (_jbox *)((char *)m + 64);
        b->b_idkey = jbox_idkey(gensym(("obj-" + std::to_string(boxes.size() + 1)).c_str()));
        jpatcher_boxids_add(p, b);
        boxes.push_back(b);
        for (size_t i = 0; i < boxes.size(); i++)
            ASSERT_EQ(jpatcher_boxids_findkey(p, boxes[i]->b_idkey), boxes[i]) << i << " of " << boxes.size();
    }
    ASSERT_EQ(boxes.size(), (size_t)JPATCHER_BOXIDS_WINDOWS + 3);
    EXPECT_TRUE(p->p_boxids.wide);
    for (size_t i = 0; i < boxes.size(); i += 2)
        jpatcher_boxids_remove(p, boxes[i]);
    for (size_t i = 0; i < boxes.size(); i++)
        EXPECT_EQ(jpatcher_boxids_findkey(p, boxes[i]->b_idkey), i % 2 ? boxes[i] : nullptr) << i;
    for (size_t i = 1; i < boxes.size(); i += 2)
        jpatcher_boxids_remove(p, boxes[i]);
    EXPECT_EQ(p->p_boxids.count, 0);
    object_free(p);
    for (void *m : pages)
        munmap(m, (size_t)page);
}

TEST(BoxRecord, ACompactIdTakenTwiceIsRenamedAndCordsNamingItFollowTheRename)
{
    setup();
    const std::string doc = document({newobj("obj-3", "pemit", 20, 20), newobj("obj-3", "pemit", 20, 60),
                                      newobj("obj-4", "pemit", 20, 100)},
                                     {cord("obj-3", 0, "obj-4", 0)});
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    _jbox *first = jpatcher_getboxfromid(p, gensym("obj-3"));
    ASSERT_NE(first, nullptr);
    long boxes = linklist_getsize(p->p_boxes);
    ASSERT_EQ(boxes, 3);
    _jbox *second = nullptr;
    for (long i = 0; i < boxes; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(p->p_boxes, i); b != first && jbox_id(b) != gensym("obj-4"))
            second = b;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(jbox_id(second), gensym("obj-3"));
    EXPECT_EQ(jpatcher_getboxfromid(p, jbox_id(second)), second);
    ASSERT_EQ(linklist_getsize(p->p_lines), 1);
    _jpatchline *l = (_jpatchline *)linklist_getindex(p->p_lines, 0);
    EXPECT_EQ(l->l_box1, second);
    object_free(p);
}

} // namespace

namespace {

/* saved: written to the document; own: its setter takes any value but 0 as
 * 1, where the plain setter takes any value above 0 */
struct Flag {
    const char *name;
    long bit;
    bool saved, own;
};
const Flag kFlags[] = {
    {"hidden", JBOX_BIT_HIDDEN, true, true},
    {"background", JBOX_BIT_BACKGROUND, true, true},
    {"ignoreclick", JBOX_BIT_IGNORECLICK, true, true},
    {"presentation", JBOX_BIT_PRESENTATION, true, true},
    {"opaque", JBOX_BIT_OPAQUE, false, true},
    {"useimagebuffer", JBOX_BIT_USEIMAGEBUFFER, false, true},
    {"paintoverchildren", JBOX_BIT_PAINTOVERCHILDREN, false, false},
    {"mousedragdelta", JBOX_BIT_MOUSEDRAGDELTA, false, false},
    {"editactive", JBOX_BIT_EDITACTIVE, false, false},
    {"canhilite", JBOX_BIT_CANHILITE, false, false},
    {"drawfirstin", JBOX_BIT_DRAWFIRSTIN, false, false},
    {"growy", JBOX_BIT_GROWY, false, false},
    {"growboth", JBOX_BIT_GROWBOTH, false, false},
    {"nogrow", JBOX_BIT_NOGROW, false, false},
    {"drawinlast", JBOX_BIT_DRAWINLAST, false, false},
};

} // namespace

TEST(BoxRecord, EachFlagReadsWritesAndSavesOnItsOwn)
{
    setup();
    _jpatcher *p = load(document({newobj("obj-1", "precord a", 20, 20)}, {}));
    ASSERT_NE(p, nullptr);
    _jbox *b = box(p, "obj-1");
    ASSERT_NE(b, nullptr);
    std::vector<long> initial;
    for (const Flag &f : kFlags) {
        initial.push_back(object_attr_getlong(b, gensym(f.name)));
        EXPECT_EQ(initial.back(), (long)jbox_getbit(b, f.bit)) << f.name;
    }
    for (size_t i = 0; i < std::size(kFlags); i++) {
        const Flag &f = kFlags[i];
        if (f.bit == JBOX_BIT_USEIMAGEBUFFER) {
            EXPECT_EQ(initial[i], 1);
        }
        for (long given : {1L, 0L, 7L, -3L}) {
            object_attr_setlong(b, gensym(f.name), given);
            const long want = (f.own ? given != 0 : given > 0) ? 1 : 0;
            EXPECT_EQ(object_attr_getlong(b, gensym(f.name)), want) << f.name << " set to " << given;
            EXPECT_EQ((long)jbox_getbit(b, f.bit), want) << f.name;
            for (size_t k = 0; k < std::size(kFlags); k++) {
                if (k == i)
                    continue;
                EXPECT_EQ((long)jbox_getbit(b, kFlags[k].bit), initial[k]) << kFlags[k].name << " after " << f.name;
            }
        }
        object_attr_setlong(b, gensym(f.name), initial[i]);
    }

    /* the saved flags come back from the document, each alone */
    for (const Flag &f : kFlags) {
        if (!f.saved)
            continue;
        object_attr_setlong(b, gensym(f.name), 1);
        _jpatcher *again = load(save(p));
        ASSERT_NE(again, nullptr);
        for (const Flag &g : kFlags) {
            if (!g.saved)
                continue;
            EXPECT_EQ(object_attr_getlong(box(again, "obj-1"), gensym(g.name)), &g == &f ? 1 : 0)
                << g.name << " with " << f.name << " set";
        }
        object_free(again);
        object_attr_setlong(b, gensym(f.name), 0);
    }
    object_free(p);
}

namespace {

/* Fresh process, so the names are the first boxes are given: 300 boxes
 * each given a font name of its own, more than a box's number for its
 * name has room for. Each reads back, saves and reloads its own name;
 * only boxes past the room keep a rare record, and a box moves between
 * the two forms as its name changes. Exits 0 when all holds, else tells
 * on stderr what did not. */
void exit_giving_each_box_a_font_of_its_own()
{
    setup();
    const int n = 300;
    auto id = [](int i) { return "obj-" + std::to_string(i + 1); };
    auto font = [](int i) { return "font " + std::to_string(i); };
    std::vector<std::string> boxes;
    for (int i = 0; i < n; i++)
        boxes.push_back(newobj(id(i), "precord a", 20, 20 + 30 * i));
    _jpatcher *p = load(document(boxes, {}));
    int bad = 0;
    auto expect = [&](bool ok, const std::string &what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what.c_str());
            bad++;
        }
    };
    auto reads = [&](_jpatcher *q, int i, const std::string &want, const char *when) {
        _jbox *b = q ? box(q, id(i).c_str()) : nullptr;
        symbol *got = b ? object_attr_getsym(b, gensym("fontname")) : nullptr;
        expect(got && want == got->name, std::string(when) + ": box " + std::to_string(i) + " reads " +
                                             (got ? got->name : "nothing") + ", not " + want);
    };
    for (int i = 0; p && i < n; i++)
        object_attr_setsym(box(p, id(i).c_str()), gensym("fontname"), gensym(font(i).c_str()));
    for (int i = 0; p && i < n; i++)
        reads(p, i, font(i), "set");
    if (p) {
        expect(!box(p, id(0).c_str())->b_rare, "the first name took a rare record");
        expect(box(p, id(n - 1).c_str())->b_rare, "the last name took no rare record");
        const std::string saved = save(p);
        _jpatcher *again = load(saved);
        for (int i = 0; i < n; i++)
            reads(again, i, font(i), "reloaded");
        expect(again && save(again) == saved, "the reloaded patcher saves otherwise");
        if (again)
            object_free(again);
        object_attr_setsym(box(p, id(0).c_str()), gensym("fontname"), gensym(font(n - 1).c_str()));
        object_attr_setsym(box(p, id(n - 1).c_str()), gensym("fontname"), gensym(font(0).c_str()));
        reads(p, 0, font(n - 1), "exchanged");
        reads(p, n - 1, font(0), "exchanged");
        object_free(p);
    }
    expect(p, "the patcher did not load");
    std::fflush(stderr);
    _exit(bad ? 1 : 0);
}

} // namespace

TEST(BoxRecord, FontNamesOfEveryBoxReadAndSavePastTheRoomOfTheirNumber)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); /* a fresh process: no font names taken yet */
    EXPECT_EXIT(exit_giving_each_box_a_font_of_its_own(), ::testing::ExitedWithCode(0), "");
}

namespace {

/* Fresh process: 300 boxes of one font name, each at a size of its own,
 * more fonts than a box's number has room for. Name and size read back
 * exactly, save and reload, and each changes without the other, on boxes
 * inside the table and past it. Exits 0 when all holds, else tells on
 * stderr what did not. */
void exit_giving_each_box_a_size_of_its_own()
{
    setup();
    const int n = 300;
    auto id = [](int i) { return "obj-" + std::to_string(i + 1); };
    auto size = [](int i) { return 9 + i / 16.0 + 1e-12; };
    std::vector<std::string> boxes;
    for (int i = 0; i < n; i++)
        boxes.push_back(newobj(id(i), "precord a", 20, 20 + 30 * i));
    _jpatcher *p = load(document(boxes, {}));
    int bad = 0;
    auto reads = [&](_jpatcher *q, int i, const char *name, double want, const char *when) {
        _jbox *b = q ? box(q, id(i).c_str()) : nullptr;
        symbol *got = b ? object_attr_getsym(b, gensym("fontname")) : nullptr;
        double sz = b ? object_attr_getfloat(b, gensym("fontsize")) : 0;
        if (!got || std::string(got->name) != name || sz != want) {
            std::fprintf(stderr, "%s: box %d reads %s %.17g, not %s %.17g\n", when, i, got ? got->name : "nothing", sz,
                         name, want);
            bad++;
        }
    };
    for (int i = 0; p && i < n; i++) {
        object_attr_setsym(box(p, id(i).c_str()), gensym("fontname"), gensym("Arial"));
        object_attr_setfloat(box(p, id(i).c_str()), gensym("fontsize"), size(i));
    }
    for (int i = 0; p && i < n; i++)
        reads(p, i, "Arial", size(i), "set");
    if (p) {
        bad += box(p, id(0).c_str())->b_rare != nullptr;
        bad += box(p, id(n - 1).c_str())->b_rare == nullptr;
        const std::string saved = save(p);
        _jpatcher *again = load(saved);
        for (int i = 0; i < n; i++)
            reads(again, i, "Arial", size(i), "reloaded");
        bad += !again || save(again) != saved;
        if (again)
            object_free(again);
        struct Change {
            int box;
            const char *name; /* null: the size changes */
            double size;
            const char *wantname;
            double wantsize;
        };
        const Change changes[] = {
            {0, "Other", 0, "Other", size(0)},        {n - 1, "Other", 0, "Other", size(n - 1)},
            {0, nullptr, size(n - 1), "Other", size(n - 1)}, {n - 1, nullptr, size(0), "Other", size(0)},
            {1, nullptr, 1, "Arial", 4},              {n - 2, nullptr, 2, "Arial", 4},
        };
        for (const Change &c : changes) {
            _jbox *b = box(p, id(c.box).c_str());
            if (c.name)
                object_attr_setsym(b, gensym("fontname"), gensym(c.name));
            else
                object_attr_setfloat(b, gensym("fontsize"), c.size);
            reads(p, c.box, c.wantname, c.wantsize, "changed");
        }
        reads(p, 2, "Arial", size(2), "beside the changes");
        reads(p, n - 3, "Arial", size(n - 3), "beside the changes");
        object_free(p);
    }
    bad += !p;
    std::fflush(stderr);
    _exit(bad ? 1 : 0);
}

} // namespace

TEST(BoxRecord, FontSizesOfEveryBoxReadAndSaveWithTheirNamePastTheRoomOfTheirNumber)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); /* a fresh process: no fonts taken yet */
    EXPECT_EXIT(exit_giving_each_box_a_size_of_its_own(), ::testing::ExitedWithCode(0), "");
}
