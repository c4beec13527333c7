// Copy, cut, paste and duplicate through the controller: where pastes land,
// that each is one undo step, which cords travel with the boxes, and old
// message text from the clipboard.
#include "patcher/controller/tests/controllertest.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/jpatchline.h"
#include "patcher/clipboard/systemclip.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace ctest;

namespace {

// Builds on Edit's patcher p and controller c and gives each test an empty clipboard, so text put
// there by one test can't be pasted by the next.
struct Clip : Edit {
    void SetUp() override
    {
        Edit::SetUp();
        // The backend is set before the text, so that the empty text goes to the clipboard the
        // test will then read and write.
        systemclip_setbackend(nullptr);
        systemclip_puttext("", 0);
    }
    static atom of(_jbox *b)
    {
        atom a;
        atom_setobj(&a, b);
        return a;
    }
    // Size of the undo stack (stack 0). Tests compare it before and after an edit, because making
    // cords for the setup already adds steps.
    long steps() const { return (long)undomanager_getsize(jpatchercontroller_getundomanager(c), 0); }
    // Returns the boxes in the patcher's own order. The tests lean on this order: pasted and
    // duplicated boxes come at the end, so back() is the newest paste, while a box made by box()
    // goes in front of the earlier ones.
    std::vector<_jbox *> boxes() const
    {
        std::vector<_jbox *> out;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
            out.push_back((_jbox *)b);
        return out;
    }
    // Place without size. Comparing doubles exactly is fine here, since the expected places are
    // small whole numbers.
    static std::pair<double, double> at(_jbox *b)
    {
        _rect r;
        jbox_get_patching_rect(b, &r);
        return {r.x, r.y};
    }
    // A failed read gives the same empty string as an empty clipboard. The text is copied into s
    // before the handle is freed.
    static std::string clip_text()
    {
        t_handle h = sysmem_newhandle(0);
        std::string s = systemclip_gettext(nullptr, h) == 0 ? *h : "";
        sysmem_freehandle(h);
        return s;
    }
};

// The offset is counted from the copied box, not from the paste before: 100, 50 gives 115, 65,
// then 130, 80, then 145, 95.
TEST_F(Clip, PastesStepFifteenFromTheCopyEachOneUndoStep)
{
    _jbox *a = box(100, 50, "obj-1");
    atom sel = of(a);
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 1, &sel, 0), 0);
    EXPECT_EQ(steps(), 0) << "a copy records nothing";
    for (int k = 1; k <= 3; k++) {
        ASSERT_EQ(jpatchercontroller_paste(c), 0);
        EXPECT_EQ(steps(), k);
        EXPECT_STREQ(jpatchercontroller_topundoname(c), "Paste");
        std::vector<_jbox *> all = boxes();
        ASSERT_EQ(all.size(), (size_t)k + 1);
        EXPECT_EQ(at(all.back()), std::make_pair(100.0 + 15 * k, 50.0 + 15 * k)) << "paste " << k;
    }
    // Takes away the third paste alone, leaving the original and two pastes.
    jpatchercontroller_undo(c);
    EXPECT_EQ(boxes().size(), 3u);
    // Redo puts the box back at its recorded place, 145, 95. It is not a fourth paste, which would
    // land at 160, 110.
    jpatchercontroller_redo(c);
    ASSERT_EQ(boxes().size(), 4u);
    EXPECT_EQ(at(boxes().back()), std::make_pair(145.0, 95.0));
}

// After a cut the first paste is not shifted by 15, because the old places are free again.
// Contrast with a copy, whose first paste would cover its source.
TEST_F(Clip, CutThenPasteRestoresThePlaceAndTheInnerCord)
{
    _jbox *a = box(30, 40, "obj-1"), *b = box(30, 120, "obj-2"), *outside = box(200, 40, "obj-3");
    ASSERT_EQ(drag_cord(a, 0, b, 0), 0);
    // This cord has one end outside the selection. The cut removes it along with b, but the
    // clipboard can't carry it because its source box stays behind.
    ASSERT_EQ(drag_cord(outside, 0, b, 1), 0);
    long before = steps();
    atom sel[2] = {of(a), of(b)};
    ASSERT_EQ(jpatchercontroller_cutboxes(c, 2, sel), 0);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Cut");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(cords(), 0);

    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    std::vector<_jbox *> all = boxes();
    ASSERT_EQ(all.size(), 3u);
    // The pasted boxes follow the one that stayed, so they are entries 1 and 2, in the order in
    // which they were cut.
    EXPECT_EQ(at(all[1]), std::make_pair(30.0, 40.0));
    EXPECT_EQ(at(all[2]), std::make_pair(30.0, 120.0));
    EXPECT_EQ(cords(), 1) << "only the cord between the cut boxes travels";
    EXPECT_NE(cord(all[1], 0, all[2], 0), nullptr);

    // Steps come off newest first: the first undo leaves the outside box alone, the second brings
    // back the two that were cut, three in all.
    jpatchercontroller_undo(c); // the paste
    jpatchercontroller_undo(c); // the cut
    EXPECT_EQ(boxes().size(), 3u);
    EXPECT_EQ(cords(), 2) << "undoing the cut brings back both cords";
}

// Both boxes move by the same 15, 15, so their layout holds: 10, 10 becomes 25, 25 and 10, 90
// becomes 25, 105.
TEST_F(Clip, DuplicateLandsFifteenAwayInOneStep)
{
    _jbox *a = box(10, 10, "obj-1"), *b = box(10, 90, "obj-2");
    ASSERT_EQ(drag_cord(a, 0, b, 0), 0);
    // A marker text, 9 characters without the closing zero. If duplicate worked by way of the
    // clipboard, this text would be gone afterwards.
    systemclip_puttext("untouched", 9);
    long before = steps();
    atom sel[2] = {of(a), of(b)};
    ASSERT_EQ(jpatchercontroller_duplicateboxes(c, 2, sel), 0);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Duplicate");
    std::vector<_jbox *> all = boxes();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(at(all[2]), std::make_pair(25.0, 25.0));
    EXPECT_EQ(at(all[3]), std::make_pair(25.0, 105.0));
    // The cord between the two boxes is duplicated with them, so one cord becomes two.
    EXPECT_EQ(cords(), 2);
    EXPECT_EQ(clip_text(), "untouched") << "duplicate leaves the clipboard alone";
    // The paste offset stays at zero too, so a duplicate does not shift where a later paste lands.
    _pt offset;
    jpatcher_getoffset(p, &offset);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
}

// A paste that finds nothing still counts as a paste for the offset. The copy of a box at 100, 100
// is followed by one failed paste (offset 15) and one good one (offset 30), hence 130, 130.
TEST_F(Clip, NothingToCopyOrPasteStillMovesTheOffset)
{
    systemclip_puttext("keep", 4);
    // An empty selection is answered with -1 and must not overwrite what the clipboard holds.
    EXPECT_EQ(jpatchercontroller_copyboxes(c, 0, nullptr, 0), -1);
    EXPECT_EQ(clip_text(), "keep");
    atom sel = of(box(100, 100, "obj-1"));
    jpatchercontroller_copyboxes(c, 1, &sel, 0);
    // The copied text is kept aside so that it can be put back after the failed paste. A second
    // copy instead would begin a new series of offsets and hide what is tested.
    std::string copied = clip_text();
    systemclip_puttext("keep", 4);
    EXPECT_EQ(jpatchercontroller_paste(c), -1) << "plain text is no patcher content";
    EXPECT_EQ(steps(), 0);
    // Putting the text back by hand leaves the offset as it is; a reset here would make the box
    // land at 115, 115.
    systemclip_puttext(copied.c_str(), (long)copied.size());
    jpatchercontroller_paste(c);
    EXPECT_EQ(at(boxes().back()), std::make_pair(130.0, 130.0)) << "the empty paste advanced the offset";
}

// Paste has to recognise the compressed form by itself, as it gets no hint from the caller. The
// usual first offset applies: 60 + 15 = 75.
TEST_F(Clip, CompressedCopyPastesBack)
{
    _jbox *a = box(60, 60, "obj-1");
    atom sel = of(a);
    ASSERT_EQ(object_method_typed(c, gensym("copycompressed"), 1, &sel, nullptr), VEK_ERR_NONE);
    // The key can't be found as plain text, which shows that the clipboard really holds the
    // compressed form and not the ordinary one.
    EXPECT_EQ(clip_text().find("\"boxes\""), std::string::npos);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(at(boxes().back()), std::make_pair(75.0, 75.0));
}

// The point is added to the place stored with the box, it does not replace it: 60 + 300 = 360 and
// 60 + 200 = 260. No 15 is added, and the patcher's offset is left at zero.
TEST_F(Clip, PasteAtPutsTheBoxesAtThePoint)
{
    _jbox *a = box(60, 60, "obj-1");
    atom sel = of(a);
    jpatchercontroller_copyboxes(c, 1, &sel, 0);
    ASSERT_EQ(jpatchercontroller_pasteat(c, 300, 200), 0);
    EXPECT_EQ(at(boxes().back()), std::make_pair(360.0, 260.0));
    _pt offset;
    jpatcher_getoffset(p, &offset);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(jpatchercontroller_disableoffset(c, 0), 0) << "the paste gave back its offset switch";
}

// Two boxes and their cord come from the #P messages and form one undo step. The last two messages
// address other receivers; they are turned away with a post, yet the paste as a whole still
// succeeds.
TEST_F(Clip, OldTextFromAnotherProgramKeepsItsRestrictions)
{
    const char text[] = "#P newex 40 40 60 196617 ptestobj;\r#P newex 40 90 60 196617 ptestobj;\r"
                        "#P connect 0 0 1 0;\r#X sendsomewhere 1;\rsomeone bang;";
    // sizeof counts the closing zero of the literal, which is not part of the text.
    systemclip_puttext(text, (long)sizeof text - 1);
    // Must exist before the paste, or the refusals would be posted with nobody listening.
    PostCapture posts;
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(steps(), 1);
    std::vector<_jbox *> all = boxes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(cords(), 1);
    EXPECT_TRUE(posts.contains("someone: no such object")) << "messages to other receivers are refused and said";
    EXPECT_TRUE(posts.contains("#X: no such object"));
    jpatchercontroller_undo(c);
    EXPECT_TRUE(boxes().empty());
}

} // namespace

#include "style/style.h"

namespace {

// Stores a style under this name in one patcher, with bg as its background. As styles are kept per
// patcher, the same name can mean red in one and blue in another.
_style *local_style(_jpatcher *p, const char *name, std::vector<double> bg)
{
    _style *s = style_new(gensym(name));
    style_store(p, gensym(name), s);
    std::vector<atom> av(bg.size());
    for (size_t i = 0; i < bg.size(); i++)
        atom_setfloat(&av[i], bg[i]);
    style_setvalueof(s, gensym("bgcolor"), gensym("default"), (long)av.size(), av.data());
    // Marks the colour as a value this style holds itself.
    inheritab_setflag(s, gensym("bgcolor"), INHERITAB_OWNVALUE, 1, 0);
    return s;
}

// v starts at zero, so a component that the attribute does not deliver reads as 0 and matches
// neither of the opaque test colours.
std::vector<double> bgcolor(void *b)
{
    double v[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(b, gensym("bgcolor"), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

// Both patchers have a style called look, red in the source and blue in p. Going by the name alone
// would turn the pasted box blue, so the paste has to carry the differing colour with the box.
TEST_F(Clip, PastedBoxKeepsItsLookWhereItsStyleDiffers)
{
    _jpatcher *source = ptest::new_patcher();
    local_style(source, "look", {1, 0, 0, 1});
    _jbox *red = newobject_sprintf(source, "@vekclass newobj @text ptestobj @style look @patching_rect 10 10 60 20");
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(bgcolor(red), (std::vector<double>{1, 0, 0, 1}));
    local_style(p, "look", {0, 0, 1, 1});
    // A box of p's own with the same style, there to show that the paste did not solve the clash
    // by changing p's style.
    _jbox *blue = newobject_sprintf(p, "@vekclass newobj @text ptestobj @style look @patching_rect 200 10 60 20");
    ASSERT_EQ(bgcolor(blue), (std::vector<double>{0, 0, 1, 1}));

    atom sel = of(red);
    // The copy goes through the source patcher's controller and the paste through c; the clipboard
    // is what joins them.
    _jpatchercontroller *from = (_jpatchercontroller *)jpatcher_get_controller(source);
    ASSERT_EQ(jpatchercontroller_copyboxes(from, 1, &sel, 0), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    std::vector<_jbox *> all = boxes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(bgcolor(all.back()), (std::vector<double>{1, 0, 0, 1})) << "the pasted box looks as it did";
    EXPECT_EQ(bgcolor(blue), (std::vector<double>{0, 0, 1, 1})) << "this patcher's style stays";
    object_free(source);
}

} // namespace

namespace {

// One copied box replaces two targets in a single step. Each replacement takes over the id of its
// target, and with it the cords that ran to the sink.
TEST_F(Clip, PasteOverBoxesReplacesEachKeepingIdsAndCords)
{
    _jbox *a = box(20, 20, "obj-1"), *b = box(120, 20, "obj-2"), *sink = box(60, 120, "obj-3");
    ASSERT_EQ(drag_cord(a, 0, sink, 0), 0);
    ASSERT_EQ(drag_cord(b, 0, sink, 1), 0);
    _jpatcher *other = ptest::new_patcher();
    _jbox *model = newobject_sprintf(other, "@vekclass newobj @text ptestobj @patching_rect 0 0 60 20");
    atom sel = of(model);
    jpatchercontroller_copyboxes((_jpatchercontroller *)jpatcher_get_controller(other), 1, &sel, 0);
    long before = steps();
    atom targets[2] = {of(a), of(b)};
    ASSERT_EQ(jpatchercontroller_pastereplaceboxes_imp(c, gensym("pastereplace"), 2, targets), 0);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Paste Replace");
    for (const char *id : {"obj-1", "obj-2"}) {
        // Looked up by id again, since a and b may no longer point to boxes once they have been
        // replaced.
        _jbox *now = jpatcher_getboxfromid(p, gensym(id));
        ASSERT_NE(now, nullptr) << id;
        EXPECT_STREQ(jbox_get_vekclass(now)->name, "ptestobj") << id;
    }
    EXPECT_EQ(cords(), 2) << "the cords stay";
    jpatchercontroller_undo(c);
    // The class name tells the two apart: ptestbox is what box() made, ptestobj what was pasted
    // over it.
    EXPECT_STREQ(jbox_get_vekclass(jpatcher_getboxfromid(p, gensym("obj-1")))->name, "ptestbox");
    EXPECT_EQ(cords(), 2);
    object_free(other);
}

} // namespace

#include "tests/support/tempfolder.h"

namespace {

// A box stored at 0, 0 lands exactly on the point given, 120, 80.
TEST_F(Clip, PatcherFileAtAPoint)
{
    vektest::TempFolder folder("vek-clip");
    // A file wraps its content in a "patcher" entry, while the clipboard texts in these tests have
    // "boxes" at the top.
    std::string json = R"({"patcher": {"boxes": [{"box": {"id": "obj-1", "vekclass": "newobj", "text": "ptestobj",)"
                       R"( "patching_rect": [0, 0, 60, 20]}}], "lines": []}})";
    std::string good = folder.file("snippet.vekpat", json);
    std::string nopatcher = folder.file("other.json", R"({"boxes": []})");
    ASSERT_EQ(jpatchercontroller_pastefileat(c, good.c_str(), 120, 80), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(at(boxes().back()), std::make_pair(120.0, 80.0));
    EXPECT_EQ(steps(), 1);
    // One file is valid JSON but has no "patcher" entry, the other does not exist. Neither may add
    // a box or an undo step.
    const std::string nothing[] = {nopatcher, folder.path("missing.vekpat")};
    for (const std::string &name : nothing) {
        jpatchercontroller_pastefileat(c, name.c_str(), 10, 10);
        EXPECT_EQ(boxes().size(), 1u) << name;
    }
    EXPECT_EQ(steps(), 1);
    _pt offset;
    jpatcher_getoffset(p, &offset);
    EXPECT_EQ(offset.x, 0);
}

} // namespace

namespace {

// The text describes a whole patcher, from #N vpatcher to #P pop. Its boxes must still go into p,
// where boxes() finds them, and the header must not cost a step of its own.
TEST_F(Clip, OldTextWithItsHeaderPastesItsBoxesHere)
{
    const char text[] = "vek v2;\r#N vpatcher 10 10 400 300;\r#P newex 40 40 60 196617 ptestobj;\r"
                        "#P newex 40 90 60 196617 ptestobj;\r#P pop;";
    systemclip_puttext(text, (long)sizeof text - 1);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_EQ(steps(), 1);
}

} // namespace

namespace {

// Hostile texts handed over as a paste: each is refused, or pasted as one
// undo step; cords to boxes that are not there are left out, rectangles
// that are no numbers are made finite, and more boxes than a paste makes
// are refused with the limit named.
TEST_F(Clip, HostilePastesAreRefusedOrMadeInOneStep)
{
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string deepjson = "{\"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"t\", "
                           "\"patching_rect\": [0, 0, 50, 20], \"deep\": " + deep + "}}]}";
    /* the bound reads the count of records alone */
    long most = (long)jpatchercontroller_pastemax();
    // Starts with one record and adds one for each round, so the text holds most + 1. With a limit
    // of 3 it would read [0,0,0,0].
    std::string many = "{\"boxes\": [0";
    for (long i = 0; i < most; i++)
        many += ",0";
    many += "]}";
    const struct {
        const char *what;
        std::string text;
        long boxes; /* -1: refused */
    } cases[] = {
        {"nested 100,000 deep", deepjson, -1},
        {"cut short", "{\"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\"", -1},
        {"cords to boxes not there",
         "{\"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"t\", \"patching_rect\": "
         "[0, 0, 50, 20]}}], \"lines\": [{\"patchline\": {\"source\": [\"obj-9\", 0], \"destination\": [\"obj-1\", 0]}},"
         " {\"patchline\": {\"source\": [\"obj-1\", 7], \"destination\": [\"nope\", 0]}}]}",
         1},
        {"hostile rectangles",
         "{\"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"t\", \"patching_rect\": "
         "[1e308, -1e308, -5, 1e308]}}, {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"t\", "
         "\"patching_rect\": [\"x\", null, {}, []]}}]}",
         2},
        {"one box more than memory holds", many, -1},
    };
    for (const auto &k : cases) {
        // boxes() returns a copy of the list, so freeing while looping does not disturb the walk
        // from box to box.
        for (_jbox *b : boxes())
            object_free(b);
        // Taken anew for each case, since the cases that succeed leave their steps on the stack.
        long before = steps();
        systemclip_puttext(k.text.data(), (long)k.text.size());
        PostCapture posts;
        long result = jpatchercontroller_paste(c);
        // A refusal has to be complete: result -1, no step and no box, even where the text was
        // readable up to some point.
        if (k.boxes < 0) {
            EXPECT_EQ(result, -1) << k.what;
            EXPECT_EQ(steps(), before) << k.what;
            EXPECT_TRUE(boxes().empty()) << k.what;
            if (k.text == many) {
                EXPECT_TRUE(posts.contains("the clipboard holds " + std::to_string(most + 1) +
                                           " boxes, more than this machine's memory holds (" + std::to_string(most) +
                                           "): paste refused"));
            }
            continue;
        }
        EXPECT_EQ(result, 0) << k.what;
        EXPECT_EQ(steps(), before + 1) << k.what;
        EXPECT_EQ((long)boxes().size(), k.boxes) << k.what;
        // 1e308 is a finite number, but adding it to itself already gives infinity. So the
        // rectangle is checked as the box ended up with it, not as it was written.
        for (_jbox *b : boxes()) {
            _rect r;
            jbox_get_patching_rect(b, &r);
            EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
                << k.what;
        }
    }
}

} // namespace


namespace {

/* A clipboard of n boxes, each second one corded to the one before. */
std::string clipboard_of_boxes(long n)
{
    std::string text = "{\"boxes\": [";
    // Boxes are laid out 1000 to a row, 10 apart: box 1234 is at 2340, 10.
    for (long i = 0; i < n; i++)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                "\", \"vekclass\": \"newobj\", \"text\": \"ptestobj\", \"numinlets\": 2, \"numoutlets\": 2, "
                "\"patching_rect\": [" + std::to_string(i % 1000 * 10) + ", " + std::to_string(i / 1000 * 10) +
                ", 50, 20]}}";
    text += "], \"lines\": [";
    // Pairs 0 with 1, 2 with 3 and so on, which makes n / 2 cords; with an odd n the last box
    // stays without one.
    for (long i = 1; i < n; i += 2)
        text += std::string(i > 1 ? "," : "") + "{\"patchline\": {\"source\": [\"obj-" + std::to_string(i - 1) +
                "\", 0], \"destination\": [\"obj-" + std::to_string(i) + "\", 0]}}";
    return text + "]}";
}

// Progress callback and its record in one. report() notes what it was told and asks for a stop, by
// a nonzero result, as soon as done reaches at.
struct Stop {
    long at, calls = 0, last = 0, total = 0;
    static long report(void *stop, long done, long total)
    {
        auto *s = (Stop *)stop;
        s->calls++, s->last = done, s->total = total;
        return done >= s->at;
    }
};

// 100,000 boxes and their 50,000 cords arrive in one undo step, and undo
// takes them all away again (20,000 in the sanitizers' far slower builds:
// still twice the old bound).
TEST_F(Clip, AHundredThousandBoxesPasteInOneStep)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const long n = 20000;
#else
    const long n = 100000;
#endif
    // Made outside the controller, so it adds no step, and undoing the paste must leave this very
    // box behind.
    _jbox *kept = box(5, 5, "keep");
    std::string text = clipboard_of_boxes(n);
    systemclip_puttext(text.data(), (long)text.size());
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ((long)boxes().size(), n + 1);
    EXPECT_EQ(cords(), n / 2);
    EXPECT_EQ(steps(), 1);
    jpatchercontroller_undo(c);
    std::vector<_jbox *> left = boxes();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], kept);
    EXPECT_EQ(cords(), 0);
}

// A paste stopped by its progress leaves the patcher, the undo steps and
// the paste offset as they were; the progress counted boxes and cords.
TEST_F(Clip, AStoppedPasteLeavesThePatcherAsItWas)
{
    // The corded pair gives a stop something to damage: its boxes, its cord and its undo step must
    // all survive.
    _jbox *a = box(5, 5, "obj-a"), *b = box(5, 60, "obj-b");
    ASSERT_EQ(drag_cord(a, 0, b, 0), 0);
    long before = steps();
    std::string text = clipboard_of_boxes(2000);
    systemclip_puttext(text.data(), (long)text.size());
    // Reports come every 64 items, and both numbers are multiples of 64. The 2000 boxes are
    // counted first, so 512 falls among them and 2496 falls 496 cords further on.
    for (long at : {512L, 2496L}) { /* among the boxes, among the cords */
        Stop stop{at};
        jpatchercontroller_setpasteprogress(Stop::report, &stop);
        EXPECT_EQ(jpatchercontroller_paste(c), -1) << at;
        // The callback is taken away before stop goes out of scope, or the controller would keep a
        // pointer to a dead object.
        jpatchercontroller_setpasteprogress(nullptr, nullptr);
        // The last report is the one that asked for the stop, so the paste went no further. The
        // total is 2000 boxes and 1000 cords.
        EXPECT_EQ(stop.last, at) << at;
        EXPECT_EQ(stop.total, 3000) << at;
        std::vector<_jbox *> all = boxes();
        // The same two objects in the same order; box() puts the newer one in front, hence b
        // before a.
        EXPECT_EQ(all, (std::vector<_jbox *>{b, a})) << at;
        EXPECT_EQ(cords(), 1) << at;
        EXPECT_EQ(steps(), before) << at;
    }
    // A limit far above 3000, so that this paste runs to its end.
    Stop never{1 << 30};
    jpatchercontroller_setpasteprogress(Stop::report, &never);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    jpatchercontroller_setpasteprogress(nullptr, nullptr);
    // Whole-number division: 46 reports, the last at 2944. The remaining 56 items bring no further
    // report.
    EXPECT_EQ(never.calls, 3000 / 64);
    EXPECT_EQ((long)boxes().size(), 2002);
    EXPECT_EQ(cords(), 1001);
    EXPECT_EQ(steps(), before + 1);
    _jbox *first = jpatcher_getboxfromid(p, gensym("obj-0"));
    ASSERT_NE(first, nullptr);
    // Unlike a paste that finds no patcher content, a stopped one does not advance the offset. Two
    // advances would have put this box at 30, 30.
    EXPECT_EQ(at(first), std::make_pair(0.0, 0.0)) << "the stopped pastes left the offset alone";
}

} // namespace
