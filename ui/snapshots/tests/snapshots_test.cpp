// The snapshots sidebar, its list and the snapshot toolbar items, against a
// stand-in snapshot object (the box "snaptest") that notes every request,
// "*" after those made inside the snapshot-edit context.
#include "ui/snapshots/snapshots.h"
#include "ui/snapshots/SnapshotListView.h"
#include "ui/snapshots/snapshots_internal.h"
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/menus/jmenu.h"
#include "kernel/data/dictsyntax.h"
#include "patcher/accessors.h"
#include "kernel/eventcontext.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

std::vector<std::string> g_log;

bool in_edit(object *o)
{
    // Walks from the innermost context outwards, so an edit is found even when other contexts have
    // been opened inside it. The object has to match too: an edit that names another object does
    // not count.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == 2 && ec->variant == 772 && ec->obj == o)
            return true;
    return false;
}

// Bounds embed and names. Indexes beyond it are still allowed: they read as not embedded and get a
// made-up name, which lets the menu test use 12000 snapshots.
constexpr int kNames = 8;

// box has to stay the first member, because the same pointer is used as the object and as its box.
struct SnapTest {
    _jbox box;
    long can;
    long count;
    long current;
    char embed[kNames];
    symbol *names[kNames];
    char autosave;
    char valid;
};

vekclass *s_snaptest = nullptr;

void note(SnapTest *x, const std::string &text) { g_log.push_back(text + (in_edit((object *)x) ? "*" : "")); }

std::string args(long argc, atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; ++i) {
        s += " ";
        if (atom_gettype(argv + i) == ATOM_SYM)
            s += atom_getsym(argv + i)->name;
        else
            s += std::to_string((long)atom_getlong(argv + i));
    }
    return s;
}

symbol *name_of(SnapTest *x, long i)
{
    // No test sets a name, so snapshot 2 is called "s2", and that is the text the rename and menu
    // tests look for.
    if (i >= 0 && i < kNames && x->names[i])
        return x->names[i];
    return gensym(("s" + std::to_string(i)).c_str());
}

void *st_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (SnapTest *)object_alloc(s_snaptest);
    if (!d || jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // jbox_get_object returns this pointer, and both the sidebar and the tests reach the object
    // through it.
    x->box.b_object = (object *)x;
    x->can = 1;
    x->valid = 1;
    // Reads the attributes registered below, such as "can", from the box's dictionary. It comes
    // after the defaults so that "can": 0 overrides the 1 set above.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}
void st_free(SnapTest *x) { jbox_free(&x->box); }
long st_can(SnapTest *x) { return x->can; }
long st_count(SnapTest *x) { return x->count; }
long st_current(SnapTest *x) { return x->current; }
symbol *st_name(SnapTest *x, long i) { return name_of(x, i); }
long st_getembed(SnapTest *x, long i) { return i >= 0 && i < kNames ? x->embed[i] : 0; }
void st_setembed(SnapTest *x, long i, long v)
{
    // Unlike the other requests this one is also stored, so a second toggle of the same snapshot
    // asks for 0 after the first asked for 1.
    note(x, "setembedsnapshot " + std::to_string(i) + " " + std::to_string(v));
    if (i >= 0 && i < kNames)
        x->embed[i] = (char)v;
}
void st_move(SnapTest *x, long from, long to) { note(x, "movesnapshot " + std::to_string(from) + " " + std::to_string(to)); }
void st_rename(SnapTest *x, long i, symbol *s) { note(x, "setsnapshotname " + std::to_string(i) + " " + s->name); }
// Puts the row it was asked with into the name, so the log shows which row the caller passed.
symbol *st_propose(SnapTest *, long i) { return gensym(("proposed" + std::to_string(i)).c_str()); }
void st_setcurrent(SnapTest *x, long i) { note(x, "setcurrentsnapshot " + std::to_string(i)); }
void st_files(SnapTest *x) { note(x, "updatefilesnapshots"); }
// Serves five messages; the selector s supplies the name in the log, as in "addsnapshot 3
// proposed2".
void st_gimme(SnapTest *x, symbol *s, long argc, atom *argv) { note(x, s->name + args(argc, argv)); }

void snaptest_initclass()
{
    if (s_snaptest)
        return;
    vekclass *c = class_new("snaptest", (method)st_new, (method)st_free, sizeof(SnapTest), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // "exportallsnapshots", "importsnapshots" and "helpname" are left out. The first two commands
    // are thus off for this object, and the title falls back to the class name.
    const std::pair<method, const char *> cant[] = {
        {(method)st_can, "cansnapshot"},          {(method)st_count, "getnumsnapshots"},
        {(method)st_current, "getcurrentsnapshot"}, {(method)st_name, "getsnapshotname"},
        {(method)st_getembed, "getembedsnapshot"}, {(method)st_setembed, "setembedsnapshot"},
        {(method)st_move, "movesnapshot"},        {(method)st_rename, "setsnapshotname"},
        {(method)st_propose, "proposename"},      {(method)st_setcurrent, "setcurrentsnapshot"},
        {(method)st_files, "updatefilesnapshots"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    for (const char *m : {"restore", "addsnapshot", "deletesnapshot", "snapshot", "exportsnapshot"})
        class_addmethod(c, (method)st_gimme, m, ATOM_GIMME, 0);
    class_addattr(c, attr_offset_new("can", gensym("long"), 0, nullptr, nullptr, (long)offsetof(SnapTest, can)));
    class_addattr(c, attr_offset_new("autosave", gensym("char"), 0, nullptr, nullptr, (long)offsetof(SnapTest, autosave)));
    // Changing this attribute sends the sidebar "attr_modified", which is a way to make it run
    // check_selection without touching the selection.
    class_addattr(c, attr_offset_new("snapshotvalid", gensym("char"), 0, nullptr, nullptr, (long)offsetof(SnapTest, valid)));
    class_register(gensym("box"), c);
    s_snaptest = c;
}

// The document window's stand-in: its holder and its active window at once.
struct Window {
    object ob;
    object *tab;
};
vekclass *s_window = nullptr;
void *win_new() { return object_alloc(s_window); }
object *win_assoc(Window *x) { return x->tab; }
// Answers with itself, so the active window equals the sidebar's holder and active_window accepts
// it. The tab it reports is then the document view of the test.
void win_holder(Window *x, object **out) { *out = (object *)x; }
void win_tab(Window *x, object **out) { *out = x->tab; }
void window_initclass()
{
    if (s_window)
        return;
    vekclass *c = class_new("snaptestwindow", (method)win_new, nullptr, sizeof(Window), nullptr, 0);
    class_addmethod(c, (method)win_assoc, "getassoc", ATOM_CANT, 0);
    class_addmethod(c, (method)win_holder, "getholder", ATOM_CANT, 0);
    class_addmethod(c, (method)win_tab, "currenttabpatcherview", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_window = c;
}

// A single press at x, y relative to c, with no drag and the left button unless told otherwise.
// The handlers are called directly with it, so no real pointer is moved.
juce::MouseEvent mouse(juce::Component *c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0, 0, 0, 0, 0, c, c, now,
                            {x, y}, now, 1, false);
}

class Snapshots : public ViewTest {
protected:
    void SetUp() override
    {
        snaptest_initclass();
        window_initclass();
        snapshotwindow_initclass();
        toolbarsnapshotmenu_initclass();
        toolbarautosavesnapshot_initclass();
        g_log.clear();
    }
    void TearDown() override
    {
        // The answerer is global and would otherwise answer popups of later tests.
        vekpopup_setanswerer(nullptr);
        if (sidebarPatcher) { // as the drawer does: the view, then the patcher, and the sidebar with it
            object_free(object_attr_getobj(sidebar, gensym("patcherview")));
            object_free(sidebarPatcher);
        }
        if (window) {
            // The sidebar has gone by now, so it no longer needs the window as its container. The
            // application's attribute is cleared before the window is freed, so that it does not
            // name a dead object.
            object_attr_setobj(gensym("vek")->thing, gensym("activewindow"), nullptr);
            object_free(window);
        }
        ViewTest::TearDown();
    }
    // The document: snapshot objects a (3 snapshots, the second current),
    // b, and c that takes none.
    void loadDocument()
    {
        load(document({box("snaptest", "a", 10, 10, 40, 20, "\"count\": 3, \"current\": 1"),
                       box("snaptest", "b", 100, 10, 40, 20), box("snaptest", "c", 200, 10, 40, 20, "\"can\": 0")}));
        auto *a = (SnapTest *)jbox_get_object(boxnamed("a"));
        // "count" and "current" in the dictionary are not attributes of the class, so they are
        // written into the struct directly.
        a->count = 3;
        a->current = 1;
    }
    object *obj(const char *id) { return (object *)jbox_get_object(boxnamed(id)); }
    // A sidebar hosted by the stand-in window, following the test's view.
    object *makeSidebar()
    {
        window = (object *)object_new(gensym("nobox"), gensym("snaptestwindow"));
        ((Window *)window)->tab = view();
        object_attr_setobj(gensym("vek")->thing, gensym("activewindow"), window);
        atom a[2];
        // No object is given to start with; what the sidebar shows comes from the selection alone.
        atom_setobj(a, nullptr);
        atom_setobj(a + 1, window);
        sidebar = (object *)object_new_typed(gensym("nobox"), gensym("snapshotwindow"), 2, a);
        if (!sidebar)
            return nullptr;
        object *v = (object *)object_attr_getobj(sidebar, gensym("patcherview"));
        sidebarPatcher = (object *)patcherview_get_patcher(v);
        // The check skips a hidden view, so the sidebar has to be made visible before a selection
        // can show in it.
        patcherview_set_visible(v, 1);
        return sidebar;
    }
    t_snapshotlistview *list()
    {
        object *v = (object *)object_attr_getobj(sidebar, gensym("patcherview"));
        auto *p = (_jpatcher *)patcherview_get_patcher(v);
        for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym("snapshotlistview"))
                return (t_snapshotlistview *)jbox_get_object(b);
        return nullptr;
    }
    void select(std::vector<const char *> ids)
    {
        std::vector<atom> boxes(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            atom_setobj(&boxes[i], boxnamed(ids[i]));
        // An empty list of ids sends a count of 0, which clears the selection.
        object_attr_setvalueof(view(), gensym("selectedboxes"), (long)boxes.size(), boxes.data());
        pump();
    }
    std::string title()
    {
        symbol *t = object_attr_getsym(sidebarPatcher, gensym("title"));
        return t ? t->name : "";
    }
    // Reads the list's own "refobject" and not the sidebar's field, so a passing test shows that
    // the choice got as far as the list.
    object *shown() { return list() ? list()->refobject : nullptr; }
    object *window = nullptr, *sidebar = nullptr, *sidebarPatcher = nullptr;
};

TEST_F(Snapshots, TheSidebarShowsTheSnapshotsOfTheOneSelectedObjectElseThePatchers)
{
    loadDocument();
    ASSERT_NE(makeSidebar(), nullptr);
    ASSERT_NE(list(), nullptr);
    // Whether the patcher class takes snapshots depends on what is registered, so the expectations
    // below hold either way.
    const bool patcherTakes = zgetfn(patcher(), gensym("cansnapshot")) != nullptr;
    struct Case {
        std::vector<const char *> selected;
        const char *shows; // box id, "patcher" or none
        const char *title;
    } cases[] = {
        {{"a"}, "a", "snaptest snapshots"},
        {{"c"}, nullptr, "snapshots"},      // its object takes no snapshots
        {{"a", "b"}, nullptr, "snapshots"}, // two boxes: none, patcher snapshots or not
        {{}, "patcher", "patcher snapshots"},
    };
    for (const Case &c : cases) {
        select(c.selected);
        object *want = !c.shows ? nullptr : std::string(c.shows) == "patcher" ? (patcherTakes ? patcher() : nullptr)
                                                                              : obj(c.shows);
        EXPECT_EQ(shown(), want) << (c.shows ? c.shows : "none");
        // Where the patcher was expected but takes no snapshots, the title would be the plain
        // "snapshots" and not the one in the table, so it is not compared.
        if (want || !c.shows) {
            EXPECT_EQ(title(), c.title);
        }
    }
    // the switch is shared: off, nothing selected shows none
    object_handlecommand(sidebar, gensym("sidebarpatchersnapshots"), 0, nullptr, nullptr);
    EXPECT_EQ(shown(), nullptr);
    object_handlecommand(sidebar, gensym("sidebarpatchersnapshots"), 0, nullptr, nullptr);
    EXPECT_EQ(shown(), patcherTakes ? patcher() : nullptr);

    // a drag in the document leaves the sidebar alone until it ends
    object_notify(view(), gensym("startdrag"), nullptr);
    select({"b"});
    EXPECT_EQ(shown(), patcherTakes ? patcher() : nullptr);
    object_notify(view(), gensym("enddrag"), nullptr);
    EXPECT_EQ(shown(), obj("b"));
    // the button for patcher snapshots hides while a box's are shown
    EXPECT_EQ(object_method(sidebar, gensym("toolbarcommandvisible"), gensym("sidebarpatchersnapshots"), (void *)0),
              nullptr);
    EXPECT_NE(object_method(sidebar, gensym("toolbarcommandvisible"), gensym("closesidebar"), (void *)0), nullptr);

    // an open rename survives the check while the same object stays selected
    select({"a"});
    object_attr_setlong(list(), gensym("selectedsnapshot"), 1);
    object_attr_setlong(list(), gensym("rowtoedit"), 1);
    // The attribute goes from 1 to 0, which calls check_selection. The candidate is still a and a
    // row is being edited, so the check returns before it sets the object again.
    object_attr_setlong(obj("a"), gensym("snapshotvalid"), 0);
    EXPECT_EQ(list()->rowtoedit, 1);
    EXPECT_EQ(shown(), obj("a"));
}

TEST_F(Snapshots, CommandsAskTheSnapshotObjectAndAreOffWithoutWhatTheyNeed)
{
    loadDocument();
    ASSERT_NE(makeSidebar(), nullptr);
    select({"a"});
    auto enabled = [&](const char *c) { return object_commandenabled(sidebar, gensym(c)) != 0; };
    EXPECT_FALSE(enabled("snapshotwindowrestore")) << "no row selected";
    EXPECT_TRUE(enabled("snapshotwindowaddsnapshot"));
    EXPECT_FALSE(enabled("exportallsnapshots")) << "nothing receives it";
    EXPECT_FALSE(enabled("importsnapshots")) << "nothing receives it";
    EXPECT_FALSE(enabled("undo")) << "no snapshot step to undo";
    // Selecting row 2 turns the row commands on and also becomes the last selected row, from which
    // the name "proposed2" is made further down.
    object_attr_setlong(list(), gensym("selectedsnapshot"), 2);
    for (const char *c : {"snapshotwindowrestore", "snapshotwindowsnapshot", "snapshotwindowdeletesnapshot",
                          "exportsnapshot", "snapshotwindowtoggleembedsnapshot"}) {
        EXPECT_TRUE(enabled(c)) << c;
        object_handlecommand(sidebar, gensym(c), 0, nullptr, nullptr);
    }
    object_handlecommand(sidebar, gensym("snapshotwindowaddsnapshot"), 0, nullptr, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"restore 2", "snapshot 2*", "setcurrentsnapshot 2*",
                                               "deletesnapshot 2*", "exportsnapshot 2", "setembedsnapshot 2 1",
                                               "addsnapshot 3 proposed2*"}));
    // Two boxes leave the sidebar without an object, so the action itself answers -1 although the
    // command was run past its enabler.
    select({"a", "b"});
    atom result;
    object_handlecommand(sidebar, gensym("snapshotwindowrestore"), 0, nullptr, &result);
    EXPECT_EQ(atom_getlong(&result), -1) << "no snapshot object";
    EXPECT_FALSE(enabled("snapshotwindowaddsnapshot"));

    // the autosave state through the sidebar, heard by its clients
    select({"a"});
    // Sent through the sidebar and read back both through it and from the object, which shows that
    // the sidebar keeps no copy of the state.
    object_method(sidebar, gensym("setautosavesnapshotstate"), (void *)1);
    EXPECT_EQ(object_method(sidebar, gensym("getautosavesnapshotstate")), (void *)1);
    object_method(sidebar, gensym("setautosavesnapshotstate"), (void *)0);
    EXPECT_EQ(object_attr_getlong(obj("a"), gensym("autosave")), 0);
}

TEST_F(Snapshots, ListClicksKeysAndDragsAskTheSnapshotObject)
{
    loadDocument();
    ASSERT_NE(makeSidebar(), nullptr);
    select({"a"});
    auto *sn = (SnapTest *)obj("a");
    // The struct is changed without a message, so "refobject" is set again to make the list count
    // its rows anew.
    sn->count = 4;
    object_attr_setobj(list(), gensym("refobject"), sn);
    ASSERT_NE(list()->component, nullptr);
    SnapshotListBox &box = list()->component->getList();
    SnapshotListBoxModel &model = list()->component->getModel();
    box.setBounds(0, 0, 250, 400);
    EXPECT_EQ(box.getNumRows(), 6) << "the header, four snapshots and New...";
    juce::Image icon, second;
    juce::String text, detail;
    // Items count from 0 within the section, without the header: with 4 snapshots at 0 to 3, item
    // 4 is "New...". The list box counts the header too, which makes the same entry row 5.
    model.getSectionItem(nullptr, 4, icon, &second, text, detail);
    EXPECT_EQ(text, "New...");

    // The x values sit on both sides of the limits between the columns: up to 41 restores, 42 to
    // 53 toggles embedding, and from 54 on the click just selects.
    struct Click {
        float x;
        std::vector<std::string> sent;
        t_atom_long lastselected;
    } clicks[] = {
        {41, {"restore 1"}, -1},
        {42, {"setembedsnapshot 1 1"}, -1},
        {53, {"setembedsnapshot 1 0"}, -1},
        {54, {}, 1},
    };
    for (const Click &c : clicks) {
        g_log.clear();
        list()->lastselectedrow = -1;
        object_attr_setlong(list(), gensym("selectedsnapshot"), 1);
        // Selecting a snapshot also sets lastselectedrow, so it is reset once more; otherwise the
        // test could not tell whether the click had changed it.
        list()->lastselectedrow = -1;
        model.sectionItemClicked(nullptr, 1, mouse(&box, c.x, 5));
        EXPECT_EQ(g_log, c.sent) << c.x;
        EXPECT_EQ(list()->lastselectedrow, c.lastselected) << c.x;
    }
    g_log.clear();
    // The count is 4, so both additions go to index 4. Row 1 was the last one selected in the
    // clicks above, hence "proposed1".
    model.sectionItemClicked(nullptr, 4, mouse(&box, 100, 5));
    model.returnKeyPressed(nullptr, 4);
    model.deleteKeyPressed(nullptr, 4); // nothing on New...
    // The row passed is 2 while snapshot 1 is selected, so the log shows which of the two is used.
    model.deleteKeyPressed(nullptr, 2);
    model.sectionItemDoubleClicked(nullptr, 4, mouse(&box, 100, 5)); // no rename on New...
    EXPECT_EQ(list()->rowtoedit, -1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"addsnapshot 4 proposed1*", "addsnapshot 4 proposed1*",
                                               "deletesnapshot 1*"}))
        << "delete acts on the selected snapshot";

    // down on the last snapshot stays; New... selected falls back to it
    object_attr_setlong(list(), gensym("selectedsnapshot"), 3);
    box.selectNext();
    EXPECT_EQ(object_attr_getlong(list(), gensym("selectedsnapshot")), 3);
    box.selectRow(5);
    box.fixSelection();
    EXPECT_EQ(object_attr_getlong(list(), gensym("selectedsnapshot")), 3);

    // drags: the gap before a row names it; past New... is the end
    const int h = model.getRowHeight();
    struct Drag {
        t_atom_long from;
        float y;
        const char *sent;
    } drags[] = {
        {1, 4.0f * h + 2, "movesnapshot 1 2*"}, // the gap before snapshot 3 (list row 4)
        {3, 2.0f * h + 2, "movesnapshot 3 1*"}, // the gap before snapshot 1
        {0, 5.0f * h + 20, "movesnapshot 0 3*"},
        {1, 9.0f * h, "movesnapshot 1 3*"},     // below everything: the end, not the top
    };
    for (const Drag &d : drags) {
        g_log.clear();
        // The drag starts by setting the field, with no press before it; mouseDrag then works out
        // the gap and mouseUp sends the move.
        list()->draggedrow = d.from;
        list()->component->mouseDrag(mouse(&box, 100, d.y));
        list()->component->mouseUp(mouse(&box, 100, d.y));
        EXPECT_EQ(g_log, std::vector<std::string>{d.sent}) << d.from << " at " << d.y;
        EXPECT_EQ(list()->draggedrow, -1);
        EXPECT_EQ(list()->insertionindex, -1);
    }

    // a rename in place: Escape keeps the old name and still sends it
    g_log.clear();
    object_attr_setlong(list(), gensym("selectedsnapshot"), 2);
    object_attr_setlong(list(), gensym("rowtoedit"), 2);
    EXPECT_EQ(model.editingRow, 2);
    // Ending the edit from outside, with no text typed, sends the present name "s2" once, inside
    // the edit context.
    object_attr_setlong(list(), gensym("rowtoedit"), -1);
    EXPECT_EQ(g_log, std::vector<std::string>{"setsnapshotname 2 s2*"});
    EXPECT_EQ(model.editingRow, -1);

    // the selection at half its alpha without focus
    list()->focused = 1;
    const float focusedAlpha = model.getSectionItemBackgroundColour(nullptr, 1, true).getFloatAlpha();
    list()->focused = 0;
    // Colours hold their alpha in 8 bits, so half of it can be off by a rounding step of about
    // 0.004; the tolerance of 0.01 covers that.
    EXPECT_NEAR(model.getSectionItemBackgroundColour(nullptr, 1, true).getFloatAlpha(), focusedAlpha * 0.5f, 0.01f);

    // without snapshots: the header and New...; fixing onto New... selects nothing
    sn->count = 0;
    object_attr_setobj(list(), gensym("refobject"), sn);
    EXPECT_EQ(box.getNumRows(), 2);
    // With no snapshots row 1 is "New...", and there is no last snapshot to fall back to.
    box.selectRow(1);
    box.fixSelection();
    EXPECT_EQ(box.getSelectedRow(), -1);
}

// Answers every popup with the entry of text `choose`.
void answer(const std::string &choose)
{
    // choose is captured by value, because the answerer is called later, when the popup opens. If
    // no entry has that text the id stays 0, which JUCE takes as a menu dismissed without a
    // choice.
    vekpopup_setanswerer([choose](const juce::PopupMenu &m) {
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().text.toStdString() == choose)
                id = it.getItem().itemID;
        return id;
    });
}

TEST_F(Snapshots, TheMenuBoxListsTheSnapshotsChecksTheCurrentAndAddsByNew)
{
    load(document({box("snaptest", "a", 10, 10, 40, 20), box("toolbarsnapshotmenu", "m", 60, 10, 100, 20)}));
    auto *sn = (SnapTest *)obj("a");
    sn->count = 3;
    sn->current = 1;
    object *menu = obj("m");
    ASSERT_NE(menu, nullptr);
    object_attr_setobj(menu, gensym("snapshotobject"), sn);
    juce::Component *c = nullptr;
    object_method(view(), gensym("getcontainedcomponent"), boxnamed("m"), &c);
    auto *area = dynamic_cast<BasicMenu *>(c);
    ASSERT_NE(area, nullptr);
    std::vector<std::string> texts;
    // The position of an entry is its distance from the first one, and it is compared with the
    // selected index to put "*" before the current snapshot.
    for (const MenuItem &i : area->items)
        texts.push_back((area->selected == (juce::int64)(&i - &area->items[0]) ? "*" : "") + i.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"s0", "*s1", "s2", "New..."}));

    g_log.clear();
    answer("s2");
    area->mouseDownMenu(mouse(c, 5, 5));
    answer("New...");
    area->mouseDownMenu(mouse(c, 5, 5));
    EXPECT_EQ(g_log, (std::vector<std::string>{"restore 2", "addsnapshot 3 proposed1*"}));

    // Beyond the limit the list is cut off, but "New..." is still added after it: 10000 + 1
    // entries for 12000 snapshots.
    sn->count = 12000;
    object_attr_setobj(menu, gensym("snapshotobject"), sn);
    EXPECT_EQ(area->items.size(), (size_t)SNAPSHOTMENU_MAX + 1) << "the first 10,000 and New...";

    object_attr_setlong(menu, gensym("visible"), 0);
    EXPECT_FALSE(c->isVisible());
    // the snapshot object freed: the menu lets go of it
    object_free(boxnamed("a"));
    EXPECT_EQ(object_attr_getobj(menu, gensym("snapshotobject")), nullptr);
    g_log.clear();
    object_method(menu, gensym("itemselected"), (void *)0);
    EXPECT_TRUE(g_log.empty());
}

} // namespace

namespace {

// A window's owner that keeps an autosave state.
struct Owner {
    object ob;
    long state;
};
vekclass *s_owner = nullptr;
void *owner_new() { return object_alloc(s_owner); }
long owner_get(Owner *x) { return x->state; }
void owner_set(Owner *x, long v)
{
    g_log.push_back("setautosavesnapshotstate " + std::to_string(v));
    x->state = v;
}

class AutosaveItem : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        toolbarautosavesnapshot_initclass();
        // The class and the toolbar control are registered once for the whole run, while the
        // toolbar group below is set up anew for each test.
        if (!s_owner) {
            s_owner = class_new("snaptestowner", (method)owner_new, nullptr, sizeof(Owner), nullptr, 0);
            class_addmethod(s_owner, (method)owner_get, "getautosavesnapshotstate", ATOM_CANT, 0);
            class_addmethod(s_owner, (method)owner_set, "setautosavesnapshotstate", ATOM_CANT, 0);
            class_register(gensym("nobox"), s_owner);
            _dictionary *d = nullptr;
            char reason[256] = "";
            ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"controls": [
                {"id": "tc_autosave", "classname": "toolbarautosavesnapshot", "length": 150}]})", 1, reason),
                      VEK_ERR_NONE)
                << reason;
            jmenu_interface_fromdictionary(d);
        }
        frametest::group({"tc_autosave", "--"}, {}, {}, {});
        g_log.clear();
    }
};

TEST_F(AutosaveItem, TheCheckBoxSwitchesTheOwnersStateAndFollowsItWithoutSendingBack)
{
    load(document({}));
    PatcherFrameComponent &f = frameAround(500, 300);
    PatcherToolbarItemComponent *item = nullptr;
    // The item may sit in any of the frame's toolbars, so they are searched in turn until it is
    // found.
    for (int i = 0; i < 4 && !item; ++i)
        if (PatcherToolbarComponent *t = f.getToolbar(i))
            item = t->findItem(gensym("tc_autosave"));
    ASSERT_NE(item, nullptr);
    juce::Component *c = item->getControlComponent();
    ASSERT_NE(c, nullptr);
    auto *box = dynamic_cast<CheckBoxToggleButton *>(c->getChildComponent(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getButtonText(), "Autosave Snapshot");
    object_method(item->getControlObject(), gensym("setstate"), (void *)1);
    EXPECT_TRUE(g_log.empty()) << "no owner: nothing is sent";

    auto *owner = (Owner *)object_new(gensym("nobox"), gensym("snaptestowner"));
    owner->state = 1;
    object_attr_setobj(view(), gensym("owner"), owner);
    // The log is not cleared between here and the comparison below, so that comparison also proves
    // that reading the state from the new owner sent nothing back.
    EXPECT_TRUE(box->getToggleState()) << "read from the new owner";
    // The box is on at this point, so both calls are real changes, and the synchronous
    // notification fills the log before the next line runs.
    box->setToggleState(false, juce::sendNotificationSync); // as a press turns it off and on
    box->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(g_log, (std::vector<std::string>{"setautosavesnapshotstate 0", "setautosavesnapshotstate 1"}));
    g_log.clear();
    // Written past owner_set, so the log stays empty unless the check box itself answers the
    // notification. An answer would send the owner's own change back to it.
    owner->state = 0;
    object_notify(owner, gensym("updateautosavesnapshotstate"), nullptr);
    EXPECT_FALSE(box->getToggleState());
    EXPECT_TRUE(g_log.empty());
    object_free(owner);
    // The item must have dropped its pointer when the owner was freed; a call through it would now
    // reach dead memory.
    object_method(item->getControlObject(), gensym("setstate"), (void *)1);
    EXPECT_TRUE(g_log.empty()) << "the freed owner is let go";
    object_attr_setobj(view(), gensym("owner"), nullptr);
}

} // namespace
