// The File Preferences window: its rows following the global search-path
// slots (add, remove at the end and in the middle, read-only slots), and a
// window of an owner's slots with the "Embedded" column, its edits and its
// unusable path in red; the conflicts window of a collective.
#include "ui/filepreferences/filepreferences.h"
#include "environment/shell/desktopopen.h"
#include "kernel/files/collective.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/sysmem.h"
#include "kernel/interfaces.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "ui/dataview/jdataview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vektest;

namespace {

// Interned symbols compare by pointer, so a symbol made here equals the one the window code makes
// from the same text.
symbol *S(const char *s) { return gensym(s); }
// Rows are identified by their slot number cast to a pointer, with nothing allocated. Slots count
// from 1, so row 3 stands for slot 3.
void *row(long slot) { return (void *)(intptr_t)slot; }
t_jdataview *dv_of(object *fp) { return (t_jdataview *)filepreferences_getdataview(fp); }

// The buffer starts empty, so a cell for which the view writes nothing reads as "" and fails the
// comparison with the expected text.
std::string cell(object *fp, const char *col, long slot)
{
    char text[256] = "";
    jdataview_getcelltext(dv_of(fp), S(col), row(slot), text, sizeof text);
    return text;
}

// Starts from -1 and also returns -1 unless exactly one atom comes back. A value that could not be
// read is therefore distinct from the 0 and 1 of a checkbox column.
long value(object *fp, const char *col, long slot)
{
    long count = 1;
    atom a;
    atom_setlong(&a, -1);
    jdataview_getcellvalue(dv_of(fp), S(col), row(slot), &count, &a);
    return count == 1 ? (long)atom_getlong(&a) : -1;
}

// Moves the selection before a command that acts on the selected row, as when a test goes from
// slot 5 to slot 7 between two "removepath" calls.
void select_only(object *fp, long slot) { jdataview_selectrow(dv_of(fp), row(slot), 1); }

/* The path layer's changes reach the window as in the application. */
struct updating_core : vekcore_default_interface {
    // The leading :: is needed: without it the name would resolve to this member, which would then
    // call itself without end.
    void filepreferences_update() override { ::filepreferences_update(); }
};
// Static storage keeps the interface alive for the whole run, since SetUp hands out its address
// and TearDown withdraws it.
updating_core s_core;

// Each test starts from seven named slots, p1 to p7, whose folders 1 to 7 lie under a fresh
// temporary root. The search path is global state, so TearDown has to empty it again or the next
// test would inherit its slots.
class FilePreferencesGlobal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is. This
        // is why members such as root_ may be empty there.
        if (!have_display())
            GTEST_SKIP() << "no display";
        // Installed before any slot is set, so that the changes made through the path layer can
        // reach an open window.
        vekcore_set_interface(&s_core);
        filepreferences_initclass();
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/fpXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
        setslots(7);
    }
    void TearDown() override
    {
        // The window goes first and its pending events are run, and then the slots are cleared. In
        // this order no open window has to follow the slots as they vanish.
        if (object *w = filepreferences_getwindow(filepreferences_global()))
            object_free(w);
        pump();
        setslots(0);
        vekcore_set_interface(nullptr);
        // An empty root_ means that SetUp stopped before making the folder, so there is nothing to
        // delete.
        if (!root_.empty())
            std::system(("rm -rf " + root_).c_str());
    }
    /* Slots 1 to n named and with a folder each, the rest cleared. */
    void setslots(long n)
    {
        // Runs to 10 whatever n is, so slots left by an earlier call or by an "addpath" are
        // cleared too. After setslots(7) and one added slot, setslots(0) still reaches slot 8.
        for (long i = 1; i <= 10; ++i) {
            std::string dir = root_ + "/" + std::to_string(i);
            if (i <= n)
                std::system(("mkdir -p " + dir).c_str());
            // For a slot in use this passes its folder, the flags value 1 (recursive) and a name
            // such as "p3". For a slot above n it passes null, 0 and null, so setslots(6) after
            // setslots(7) clears slot 7 but leaves its folder on disk.
            path_setprefstring(PATH_PREF_SEARCH, i, i <= n ? S(dir.c_str()) : nullptr, i <= n ? 1 : 0,
                               i <= n ? S(("p" + std::to_string(i)).c_str()) : nullptr, 0);
        }
    }
    object *show()
    {
        object *fp = filepreferences_global();
        filepreferences_doshow(fp);
        // Lets the events queued by opening the window run before a test reads its rows.
        pump();
        return fp;
    }
    std::string root_;
};

TEST_F(FilePreferencesGlobal, OpensAtItsPlaceWithOneRowPerSlot)
{
    object *fp = show();
    ASSERT_TRUE(dv_of(fp));
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp)), 7);
    EXPECT_EQ(cell(fp, "slot", 3), "3");
    EXPECT_EQ(cell(fp, "name", 3), "p3");
    EXPECT_EQ(cell(fp, "path", 3), root_ + "/3");
    EXPECT_EQ(value(fp, "recursive", 3), 1);
    for (const char *col : {"slot", "name", "path", "recursive"})
        EXPECT_TRUE(jdataview_getnamedcolumn(dv_of(fp), S(col))) << col;
    // The "Embedded" column depends on the showincludeincollective attribute, which this window is
    // not given. The owner fixture sets it and expects the column.
    EXPECT_FALSE(jdataview_getnamedcolumn(dv_of(fp), S("includeincollective")));
    _rect r = {0, 0, 0, 0};
    jpatcher_get_defrect((_jpatcher *)filepreferences_getwindow(fp), &r);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 585);
    EXPECT_EQ(r.height, 380);
    // a second show keeps the one window
    object *w = filepreferences_getwindow(fp);
    // The pointer is compared, not just tested, because a second show must bring back the same
    // window and not build another.
    filepreferences_doshow(fp);
    EXPECT_EQ(filepreferences_getwindow(fp), w);
    // fewer slots than rows: the update drops the extra rows
    setslots(6);
    filepreferences_update();
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp)), 6);
}

// A slot's number is its position, so an inner slot cannot simply vanish without renumbering those
// after it. Slot 5 keeps its number and its name and just loses its path, while slot 7, being
// last, really shortens the list from 7 to 6.
TEST_F(FilePreferencesGlobal, RemovingTheLastSlotDropsItsRowAnInnerOneLeavesNone)
{
    object *fp = show();
    select_only(fp, 5);
    ASSERT_TRUE(object_commandenabled(fp, S("removepath")));
    object_method(fp, S("removepath"));
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp)), 7);
    EXPECT_EQ(cell(fp, "path", 5), "<none>");
    EXPECT_EQ(cell(fp, "name", 5), "p5");
    select_only(fp, 7);
    object_method(fp, S("removepath"));
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp)), 6);
    EXPECT_EQ(path_getprefsize(PATH_PREF_SEARCH), 6);
}

TEST_F(FilePreferencesGlobal, SlotsOneToFourAreReadOnly)
{
    // The cases sit on both sides of the boundary: 4 is the last read-only slot and 5 the first
    // that can be removed.
    object *fp = show();
    struct {
        long slot, removable;
    } cases[] = {{1, 0}, {4, 0}, {5, 1}};
    for (auto c : cases) {
        select_only(fp, c.slot);
        EXPECT_EQ(object_commandenabled(fp, S("removepath")) != 0, c.removable != 0) << c.slot;
        // Both start at -1, so a message that nobody answers cannot pass for one of the expected
        // cell kinds.
        long kind = -1, options = -1;
        object_method(jdataview_getclient(dv_of(fp)), S("path_rowcomponent"), S("path"), row(c.slot), &kind, &options);
        EXPECT_EQ(kind, c.removable ? JDV_CELL_TEXT : JDV_CELL_NONE) << c.slot;
    }
    // an edit of a read-only slot changes nothing
    atom a;
    atom_setsym(&a, S("/elsewhere"));
    // Sends the edit straight to the data view's client, past the cell that offers no text field,
    // so the setter itself has to refuse a read-only slot.
    object_method(jdataview_getclient(dv_of(fp)), S("path_setvalue"), S("path"), row(2), (void *)1, &a);
    EXPECT_EQ(cell(fp, "path", 2), root_ + "/2");
    jdataview_selectrow(dv_of(fp), row(1), 1);
    // The command is disabled for slot 1, but a method can still be called directly, so
    // "removepath" must make the same check on its own.
    object_method(fp, S("removepath"));
    EXPECT_EQ(cell(fp, "path", 1), root_ + "/1");
}

// With seven slots in use the new one is number 8, and its default name is built from that number.
// It starts without a path and with the recursive flag on.
TEST_F(FilePreferencesGlobal, AddingMakesAnEmptyNumberedSlotAndItsRow)
{
    object *fp = show();
    object_method(fp, S("addpath"));
    EXPECT_EQ(path_getprefsize(PATH_PREF_SEARCH), 8);
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp)), 8);
    EXPECT_EQ(cell(fp, "name", 8), "userpath_8");
    EXPECT_EQ(cell(fp, "path", 8), "<none>");
    EXPECT_EQ(value(fp, "recursive", 8), 1);
}

TEST_F(FilePreferencesGlobal, ASlotsPathEditMovesItOnTheSearchPath)
{
    object *fp = show();
    std::string dir = root_ + "/moved";
    // The target folder is made first, so the edit gives the slot a path that exists on disk.
    std::system(("mkdir -p " + dir).c_str());
    atom a;
    atom_setsym(&a, S(dir.c_str()));
    object_method(jdataview_getclient(dv_of(fp)), S("path_setvalue"), S("path"), row(6), (void *)1, &a);
    EXPECT_EQ(cell(fp, "path", 6), dir);
    EXPECT_EQ(cell(fp, "name", 6), "p6");
    // Reads the stored preference and not the cell, to show that a change of path keeps the slot's
    // flags. The -1 makes a failed read visible.
    long flags = -1;
    path_getprefflags(PATH_PREF_SEARCH, 6, &flags);
    EXPECT_EQ(flags, 1);
}

TEST_F(FilePreferencesGlobal, RevealShowsTheSelectedSlotsFolderInTheFileManager)
{
    // a recording file manager first on PATH, and no session bus to ask first
    std::string bin = root_ + "/bin", log = root_ + "/revealed.txt";
    std::system(("mkdir -p " + bin).c_str());
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run. The script appends each of its arguments to the log on
    // a line of its own.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << log << "\n";
    std::system(("chmod +x " + bin + "/xdg-open").c_str());
    // getenv may return null, from which a std::string must not be built, hence the test.
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because the pointer from getenv may not survive unsetenv. Afterwards bus
    // serves just as a flag that the variable was set.
    std::string oldbus = bus ? bus : "";
    setenv("PATH", (bin + ":" + oldpath).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    workspace_initclass();
    object *fp = show();
    select_only(fp, 5);
    ASSERT_TRUE(object_commandenabled(fp, S("revealinfinder")));
    object_method(fp, S("revealinfinder"));
    std::string text;
    // The file manager is a separate process, so its log may appear some time after the method
    // returns. The loop keeps running until there is text in it.
    run_until([&] {
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        return !text.empty();
    });
    // The environment is put back before the result is checked, so a mismatch in the text does not
    // leave later tests with the changed PATH.
    setenv("PATH", oldpath.c_str(), 1);
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldbus.c_str(), 1);
    // The exact match also shows that the script got one argument, once: a second argument or a
    // second call would add a line.
    EXPECT_EQ(text, root_ + "/5\n");
}

/* An owner of four slots: path, name, flags, and whether its path is usable. */
struct slotowner {
    // Must stay the first member, because the owner is passed around as a plain object pointer.
    object ob;
    struct slot {
        symbol *name, *path;
        long flags;
        bool usable, readonly;
    };
    // A pointer and not a vector by value, since object_alloc hands out raw memory and runs no C++
    // constructor. It points to the fixture's own vector, which lets tests inspect the slots
    // directly.
    std::vector<slot> *slots;
};
// Set when the first owner test registers the class and kept for the rest of the run, so the class
// is registered once.
vekclass *s_owner_class;

std::vector<slotowner::slot> &slots_of(slotowner *x) { return *x->slots; }
// Slot numbers are 1-based. With three slots, 1 to 3 are accepted and 0 and 4 refused, which
// guards the n - 1 index used by the accessors below.
bool in(slotowner *x, long n) { return n >= 1 && n <= (long)slots_of(x).size(); }

long o_size(slotowner *x) { return (long)slots_of(x).size(); }
void o_getname(slotowner *x, long n, symbol **s) { *s = in(x, n) ? slots_of(x)[(size_t)n - 1].name : nullptr; }
void o_getpath(slotowner *x, long n, symbol **s) { *s = in(x, n) ? slots_of(x)[(size_t)n - 1].path : nullptr; }
// An unknown slot reports -1, which differs from 0, the flags of a real slot with nothing set.
void o_getflags(slotowner *x, long n, long *f) { *f = in(x, n) ? slots_of(x)[(size_t)n - 1].flags : -1; }
long o_readonly(slotowner *x, long n) { return in(x, n) && slots_of(x)[(size_t)n - 1].readonly; }
long o_valid(slotowner *x, long n) { return in(x, n) && slots_of(x)[(size_t)n - 1].usable; }
void o_setflags(slotowner *x, long n, long f)
{
    if (in(x, n))
        slots_of(x)[(size_t)n - 1].flags = f;
}
// The three arguments are ignored: the new slot goes at the end, editable and usable, with no path
// and the recursive flag set.
void o_addslot(slotowner *x, long, long, long) { slots_of(x).push_back({S("new"), S("<none>"), 1, true, false}); }
// Really erases the entry, so the later slots move down by one: removing slot 2 of 3 makes the old
// slot 3 the new slot 2.
void o_removeslot(slotowner *x, long n)
{
    if (in(x, n))
        slots_of(x).erase(slots_of(x).begin() + (n - 1));
}

// Runs the window against an owner object that answers the pathslot_ messages from a vector, so a
// test can make an edit in the window and see its effect in slots_.
class FilePreferencesOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_display())
            GTEST_SKIP() << "no display";
        filepreferences_initclass();
        if (!s_owner_class) {
            // The unary plus turns the lambda into a plain function pointer, which can then be
            // cast to method. Its body reads s_owner_class when an object is made, by which time
            // the assignment further down has been done.
            vekclass *c = class_new("fptestowner", (method) + []() { return object_alloc(s_owner_class); }, nullptr,
                                    sizeof(slotowner), nullptr, 0);
            const std::pair<method, const char *> m[] = {
                {(method)o_size, "pathslot_getprefsize"},   {(method)o_getname, "pathslot_getname"},
                {(method)o_getpath, "pathslot_getpath"},    {(method)o_getflags, "pathslot_getflags"},
                {(method)o_readonly, "pathslot_isreadonly"}, {(method)o_valid, "pathslot_isvalid"},
                {(method)o_setflags, "pathslot_setflags"},  {(method)o_addslot, "pathslot_addslot"},
                {(method)o_removeslot, "pathslot_removeslot"},
            };
            for (const auto &e : m)
                class_addmethod(c, e.first, e.second, ATOM_CANT, 0);
            class_register(_sym->s_nobox, c);
            s_owner_class = c;
        }
        owner_ = (slotowner *)object_new(_sym->s_nobox, S("fptestowner"));
        // Has to be set before the window is made, because the owner's methods follow this pointer
        // without a null test.
        owner_->slots = &slots_;
        // One slot of each sort: a is read-only, b can be edited, and c has an unusable path and
        // no flags.
        slots_ = {{S("a"), S("/a"), 1, true, true}, {S("b"), S("/b"), 1, true, false},
                  {S("c"), S("/gone"), 0, false, false}};
        fp_ = filepreferences_new((object *)owner_);
        // Set before the window is shown, so that it opens with the "Embedded" column.
        object_attr_setchar(fp_, S("showincludeincollective"), 1);
        filepreferences_doshow(fp_);
        pump();
    }
    void TearDown() override
    {
        // The window object goes before the owner it asks for its slots. Both pointers are still
        // null when SetUp skipped the test.
        if (fp_)
            object_free(fp_);
        if (owner_)
            object_free(owner_);
        pump();
    }
    std::vector<slotowner::slot> slots_;
    slotowner *owner_ = nullptr;
    object *fp_ = nullptr;
};

TEST_F(FilePreferencesOwner, ShowsEmbeddedAndEditsTheOwnersFlags)
{
    ASSERT_TRUE(dv_of(fp_));
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp_)), 3);
    EXPECT_TRUE(jdataview_getnamedcolumn(dv_of(fp_), S("includeincollective")));
    object *viewer = jdataview_getclient(dv_of(fp_));
    atom on;
    atom_setlong(&on, 1);
    // Row 2 is slots_[1]. Embedding is bit 256 and recursion bit 1, so the flags go from 1 to 257,
    // and clearing the recursive flag below leaves 256. Each edit must leave the other bit alone.
    object_method(viewer, S("includeincollective_setvalue"), S("includeincollective"), row(2), (void *)1, &on);
    EXPECT_EQ(slots_[1].flags, 257);
    EXPECT_EQ(value(fp_, "includeincollective", 2), 1);
    atom off;
    atom_setlong(&off, 0);
    object_method(viewer, S("recursive_setvalue"), S("recursive"), row(2), (void *)1, &off);
    EXPECT_EQ(slots_[1].flags, 256);
    // a read-only slot of the owner keeps its flags
    object_method(viewer, S("includeincollective_setvalue"), S("includeincollective"), row(1), (void *)1, &on);
    EXPECT_EQ(slots_[0].flags, 1);
}

TEST_F(FilePreferencesOwner, AnUnusablePathIsRed)
{
    struct {
        long slot;
        bool red;
    } cases[] = {{2, false}, {3, true}};
    for (auto c : cases) {
        // Starts as blue, so a usable path for which the client leaves the colour alone fails the
        // test for red. For slot 3 both the red and the blue component have to have been written.
        _jrgba colour = {0, 0, 1, 1};
        object_method(jdataview_getclient(dv_of(fp_)), S("getcelltextcolor"), S("path"), row(c.slot), &colour);
        EXPECT_EQ(colour.red == 0.8 && colour.blue == 0, c.red) << c.slot;
    }
}

TEST_F(FilePreferencesOwner, AddAndRemoveGoToTheOwner)
{
    object_method(fp_, S("addpath"));
    EXPECT_EQ(slots_.size(), 4u);
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp_)), 4);
    // The added slot is last and editable, so removing it restores the three original slots. Slot
    // 1 is read-only in the owner, so the command must be disabled there.
    select_only(fp_, 4);
    object_method(fp_, S("removepath"));
    EXPECT_EQ(slots_.size(), 3u);
    EXPECT_EQ(jdataview_getnumrows(dv_of(fp_)), 3);
    select_only(fp_, 1);
    EXPECT_FALSE(object_commandenabled(fp_, S("removepath")));
}

/* A patcher holding a collective of three files, the first two in conflict
 * with their disk copies. */
class ResolveConflicts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_display())
            GTEST_SKIP() << "no display";
        char tmpl[] = "/tmp/rcXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
        char file[VEK_FILENAME_MAX];
        // Turns the temporary root into the folder number that the collective calls take. The file
        // part is not used.
        ASSERT_EQ(path_frompathname(root_.c_str(), &folder_, file), 0);
        t_xpcoll *w = nullptr;
        ASSERT_EQ(xpcoll_beginwrite("dev.vkf", folder_, &w), 0);
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            t_handle h = sysmem_newhandle(4);
            std::memcpy(*h, "data", 4);
            // Each file is stored with 4 bytes of data and the date 1000. The disk copies set up
            // below are compared with these two values.
            xpcoll_addhandle(w, h, name, VEK_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, 1000);
            sysmem_freehandle(h);
        }
        // The collective has to be finished and its writer released before the same file is opened
        // for reading.
        ASSERT_EQ(xpcoll_endwrite(w), 0);
        xpcoll_free(w);
        coll_ = xpcoll_open("dev.vkf", folder_, VEK_FOURCC('v', 'k', '@', 'c'), 0, 0, nullptr);
        ASSERT_TRUE(coll_);
        // This reference belongs to the fixture and is given back in TearDown, so the entries that
        // the tests reach through coll_ stay valid after the patcher is freed.
        xpcoll_reference(coll_);
        // a: the disk copy of the same second but 1024 bytes; b: newer on disk, 1 MB
        t_xpcentry *a = xpcoll_entryat(coll_, 0), *b = xpcoll_entryat(coll_, 1);
        // The entry for a has the stored date 1000 but 1024 bytes against 4, so its size alone
        // makes the conflict. For b both the date and the size differ. The third entry is left as
        // it was and must not be listed.
        a->diskpath = folder_, a->diskdate = 1000, a->disksize = 1024;
        b->diskpath = folder_, b->diskdate = 5000, b->disksize = 1048576;
        // Only a is made undecided, so row 1 starts with "Choose..." in its action cell.
        xpcentry_setmergeaction(a, XPC_MERGE_UNDECIDED);
        patcher_ = (object *)object_new_typed(_sym->s_nobox, S("jpatcher"), 0, nullptr);
        atom c;
        // The window finds the collective through this attribute of the patcher, so it has to be
        // set before resolveconflicts_show.
        atom_setobj(&c, coll_);
        object_attr_setvalueof(patcher_, S("collective"), 1, &c);
        rc_ = resolveconflicts_show(patcher_);
        pump();
    }
    void TearDown() override
    {
        // The patcher is freed and its events are run while the fixture still holds its own
        // reference to the collective.
        if (patcher_)
            object_free(patcher_);
        pump();
        if (coll_)
            xpcoll_dereference(coll_);
        if (!root_.empty())
            std::system(("rm -rf " + root_).c_str());
    }
    // Rows count from 1 but the entries of the collective from 0, so row 1 shows entry 0.
    std::string text(const char *col, long n)
    {
        char buf[512] = "";
        jdataview_getcelltext((t_jdataview *)resolveconflicts_getdataview(rc_), S(col), row(n), buf, sizeof buf);
        return buf;
    }
    std::string root_;
    short folder_ = 0;
    t_xpcoll *coll_ = nullptr;
    object *patcher_ = nullptr, *rc_ = nullptr;
};

TEST_F(ResolveConflicts, ListsTheConflictsWithTheirCopiesAndActions)
{
    ASSERT_TRUE(rc_);
    auto *dv = (t_jdataview *)resolveconflicts_getdataview(rc_);
    ASSERT_TRUE(dv);
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
    EXPECT_EQ(text("name", 1), "a.txt");
    EXPECT_EQ(text("name", 2), "b.txt");
    // The length test comes first because the sizes are unsigned: for a text shorter than the tail
    // the subtraction would wrap round. Checking the tail alone leaves whatever precedes the size
    // out of the comparison.
    auto ends = [](const std::string &s, const std::string &tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends(text("disk", 1), " - 1 KB")) << text("disk", 1);
    EXPECT_TRUE(ends(text("disk", 2), " - 1 MB")) << text("disk", 2);
    EXPECT_TRUE(ends(text("device", 2), " - 4 bytes")) << text("device", 2);
    // copies of the same second: both items read "Older"; else the later one is "Newer"
    struct {
        long row;
        const char *device, *disk;
    } menus[] = {{1, "← Use (Older) Device Version", "Use (Older) Disk Version →"},
                 {2, "← Use (Older) Device Version", "Use (Newer) Disk Version →"}};
    object *viewer = jdataview_getclient(dv);
    for (auto m : menus) {
        // Goes in as 8, the room in items, and has to come back as 3, the number of items filled
        // in.
        long count = 8;
        atom items[8];
        char *enabled = nullptr;
        long current = 0;
        object_method(viewer, S("getcellmenu"), S("action"), row(m.row), &count, items, &enabled, &current);
        // The array of enabled marks is allocated by the callee and released by the caller.
        sysmem_freeptr(enabled);
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(atom_getsym(items)->name, "No Action");
        EXPECT_STREQ(atom_getsym(items + 1)->name, m.device);
        EXPECT_STREQ(atom_getsym(items + 2)->name, m.disk);
    }
    // an undecided action is red until the device item is chosen
    _jrgba red = {0, 0, 0, 1};
    object_method(viewer, S("getcelltextcolor"), S("action"), row(1), &red);
    EXPECT_EQ(red.red, 1);
    EXPECT_EQ(text("action", 1), "Choose...");
    atom one;
    atom_setlong(&one, 1);
    // The value is the index of the menu item: 0 is "No Action", 1 the device copy and 2 the disk
    // copy. Choosing 1 is stored in the entry itself as XPC_MERGE_USECOLL, after which the cell
    // text drops the "(Older)" of the menu.
    object_method(viewer, S("action_setvalue"), S("action"), row(1), (void *)1, &one);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_entryat(coll_, 0)), XPC_MERGE_USECOLL);
    _jrgba plain = {0, 0, 0, 1};
    object_method(viewer, S("getcelltextcolor"), S("action"), row(1), &plain);
    EXPECT_EQ(plain.red, 0);
    EXPECT_EQ(text("action", 1), "← Use Device Version");

    // Created just before the command, so that it holds the lines of "listconflicts" and none from
    // the set-up.
    PostCapture posts;
    object_method(rc_, S("listconflicts"));
    std::vector<std::string> lines = posts.texts();
    ASSERT_EQ(lines.size(), 2u);
    // The first line is rebuilt in full from the cells of row 1, which ties the printed list to
    // what the window shows. For the second, rfind with position 0 tests the beginning alone.
    EXPECT_EQ(lines[0], "conflict 1: a.txt: device (" + text("device", 1) + "), disk (" + text("disk", 1) + ")");
    EXPECT_EQ(lines[1].rfind("conflict 2: b.txt: device (", 0), 0u) << lines[1];
}

TEST_F(ResolveConflicts, RefreshDropsAResolvedConflictAndTheWindowComesBackOnce)
{
    ASSERT_TRUE(rc_);
    // Gives b's disk copy the stored date 1000 and size 4, so it no longer differs and only a is
    // left.
    xpcoll_entryat(coll_, 1)->diskdate = 1000;
    xpcoll_entryat(coll_, 1)->disksize = 4;
    object_method(rc_, S("refreshconflicts"));
    EXPECT_EQ(jdataview_getnumrows((t_jdataview *)resolveconflicts_getdataview(rc_)), 1);
    // Showing the conflicts of the same patcher again must return the existing object.
    EXPECT_EQ(resolveconflicts_show(patcher_), rc_);
}

} // namespace

