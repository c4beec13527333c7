// The document commands of a patcher view without a window: undo and redo
// named after their step, the edit/lock toggle, zoom steps, commands held
// back while an edit is recorded, and saving to a file (atomic, a failure
// is an alert and leaves the patcher dirty).
#include "app/commands/tests/commandstest.h"
#include "environment/questions.h"
#include "kernel/files/path.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "ui/menus/jmenu.h"
#include "patcher/clipboard/systemclip.h"
#include "ui/patcherview/patcherview.h"
#include "ui/windows/jwind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace commandstest;

// Tests drive the view by messages: enabled() refreshes a command's menu item and tells whether
// the command may run, run() sends the command, and the effect is read back from the patcher, the
// view or the item. SetUp builds only the menus. A test calls load() itself, because the file name
// and folder can differ; until then patcher and view are null.
class ViewCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // text_of() searches only the first menu and check_of() only the second, so a test that
        // reads another command's item needs that item added here.
        undomenu = commands_menu("vc_undomenu", {{"undo", "undo"}, {"redo", "redo"}});
        lockmenu = commands_menu("vc_lockmenu", {{"togglelock", "Edit"}});
    }
    void TearDown() override
    {
        object_free(undomenu);
        object_free(lockmenu);
        // Answers are queued ahead of their questions, so one that was never used has to be
        // dropped here or it could answer a question of the next test.
        vek_question_clear_answers();
        // patcher is still null when a test skips before load(), as the window test does without a
        // display.
        if (patcher)
            object_free(patcher);
        pump();
    }
    // A patcher of two boxes from text, with a view that has no window.
    void load(const std::string &filename = "", short path = 0)
    {
        // There is no cord in this text, so a cord found later, in the patcher or in a saved file,
        // can only come from connect(). The ids are what connect() looks the boxes up by.
        const std::string json = R"({"patcher": {"fileversion": 1, "boxes": [
            {"box": {"id": "obj-1", "vekclass": "newobj", "text": "t b", "patching_rect": [20, 20, 40, 22]}},
            {"box": {"id": "obj-2", "vekclass": "newobj", "text": "t b", "patching_rect": [20, 80, 40, 22]}}]}})";
        patcher = (object *)jpatcher_load_frombuffer(filename.empty() ? nullptr : filename.c_str(), path,
                                                     json.c_str(), (long)json.size(), 0, nullptr);
        // A fatal assertion returns from load() only, which is why load() returns void; the
        // calling test goes on with its next line.
        ASSERT_NE(patcher, nullptr);
        atom args[2];
        atom_setobj(args, patcher);
        atom_setsym(args + 1, gensym(""));
        view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        ASSERT_NE(view, nullptr);
        pump();
    }
    _jpatchercontroller *controller() const { return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher); }
    // Joins outlet 0 of the upper box to inlet 0 of the lower one. It goes through the controller
    // so that the edit is recorded as an undo step named "Connect" and marks the patcher dirty.
    // Needs load() first.
    void connect()
    {
        _jbox *a = jpatcher_getboxfromid((_jpatcher *)patcher, gensym("obj-1"));
        _jbox *b = jpatcher_getboxfromid((_jpatcher *)patcher, gensym("obj-2"));
        ASSERT_EQ(jpatchercontroller_connectobjects(controller(), a, 0, b, 0, gensym("connect")), 0);
    }
    // More than a query: "updatecommand" also writes the item's text and check mark. Call it
    // before text_of() or check_of(), even when the result is of no interest.
    long enabled(const char *command)
    {
        return (long)(t_ptr_int)object_method(view, gensym("updatecommand"), gensym(command));
    }
    // Returns the error of the send, not the command's answer: 0 when the command ran, nonzero
    // when the view held it back. The answer atom is preset to 0 and not read.
    long run(const char *command)
    {
        atom result;
        atom_setlong(&result, 0);
        return (long)object_method_typed(view, gensym(command), 0, nullptr, &result);
    }
    // The text the menu shows for a command, and its check mark.
    std::string text_of(const char *command)
    {
        char text[256] = "";
        jmenuitem_gettext(item_of(undomenu, command), text);
        return text;
    }
    long check_of(const char *command)
    {
        long state = 0;
        jmenuitem_getcheck(item_of(lockmenu, command), &state);
        return state;
    }
    object *patcher = nullptr;
    object *view = nullptr;
    t_jmenu *undomenu = nullptr;
    t_jmenu *lockmenu = nullptr;
};

TEST_F(ViewCommands, UndoAndRedoNameTheirStepInTheMenu)
{
    load();
    EXPECT_EQ(enabled("undo"), 0);
    EXPECT_EQ(text_of("undo"), "Undo");
    connect();
    EXPECT_EQ(enabled("undo"), 1);
    EXPECT_EQ(text_of("undo"), "Undo Connect");
    EXPECT_EQ(enabled("redo"), 0);

    run("undo");
    EXPECT_EQ(jpatcher_get_firstline((_jpatcher *)patcher), nullptr) << "the cord went";
    EXPECT_EQ(enabled("redo"), 1);
    EXPECT_EQ(text_of("redo"), "Redo Connect");
    // One step exists, and it moves between the two sides: after Connect undo is 1 and redo 0,
    // after Undo it is 0 and 1, after Redo undo is 1 again.
    EXPECT_EQ(enabled("undo"), 0);
    run("redo");
    EXPECT_NE(jpatcher_get_firstline((_jpatcher *)patcher), nullptr);
    EXPECT_EQ(enabled("undo"), 1);
}

TEST_F(ViewCommands, EditToggleFlipsTheLockAndIsCheckedWhileUnlocked)
{
    load();
    // Set explicitly, so that the test doesn't depend on the state a new view starts in. The check
    // mark is the inverse of this attribute: locked 1 gives check 0.
    object_attr_setchar(view, gensym("locked"), 1);
    EXPECT_EQ(enabled("togglelock"), 1);
    EXPECT_EQ(check_of("togglelock"), 0);
    run("togglelock");
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 0);
    // Called only for its refresh of the check mark; the toggle above changed the lock, and the
    // item is read right after.
    enabled("togglelock");
    EXPECT_EQ(check_of("togglelock"), 1);
    run("togglelock");
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 1);
}

// The Edit menu's commands reach the canvas: enabled by the lock, the
// selection and the clipboard; Duplicate, Select All and Delete each act
// once and undo.
TEST_F(ViewCommands, EditMenuCommandsActOnTheSelectionOfAnUnlockedView)
{
    load();
    auto boxes = [this] { return jpatcher_get_count((_jpatcher *)patcher); };
    object_attr_setchar(view, gensym("locked"), 0);
    // The clipboard outlives a single test, and a patcher left on it would enable Paste and break
    // the loop below.
    systemclip_puttext("", 0);
    for (const char *c : {"cut", "copy", "clr", "dup", "paste"})
        EXPECT_EQ(enabled(c), 0) << c << " with nothing selected and no patcher to paste";
    EXPECT_EQ(enabled("selectall"), 1);

    atom one;
    atom_setobj(&one, jpatcher_getboxfromid((_jpatcher *)patcher, gensym("obj-1")));
    patcherview_addboxestoselection(view, 1, &one);
    EXPECT_EQ(enabled("dup"), 1);
    run("copy");
    EXPECT_EQ(enabled("paste"), 1) << "a copied box can be pasted";
    run("dup");
    EXPECT_EQ(boxes(), 3);
    run("selectall");
    // All three boxes go in one step. If each box were a step of its own, the single undo below
    // would bring back one box and not three.
    run("clr");
    EXPECT_EQ(boxes(), 0);
    run("undo");
    EXPECT_EQ(boxes(), 3) << "Delete is one step";

    // Paste was enabled above after the copy, so its 0 here comes from the lock and not from a
    // lack of something to paste.
    object_attr_setchar(view, gensym("locked"), 1);
    for (const char *c : {"cut", "copy", "paste", "clr", "dup", "selectall"})
        EXPECT_EQ(enabled(c), 0) << c << " in a locked view";
}

TEST_F(ViewCommands, ZoomStepsThroughTheZoomTableAndStopsAtItsEnds)
{
    load();
    // Each row holds the starting zoom, the command, the zoom expected afterwards and the expected
    // enabled state. 1.1 lies between two table entries and moves to the neighbour in the
    // command's direction: 1.25 going in, 1.0 going out. Snapping to the nearest entry first would
    // turn the second into 0.75.
    struct row {
        double from;
        const char *command;
        double to;
        long enabled;
    } rows[] = {
        {1.0, "zoomin", 1.25, 1},  {1.0, "zoomout", 0.75, 1}, {1.1, "zoomin", 1.25, 1},
        {1.1, "zoomout", 1.0, 1},  {4.0, "zoomin", 4.0, 0},   {0.25, "zoomout", 0.25, 0},
        {3.0, "zoomin", 4.0, 1},
    };
    for (const row &r : rows) {
        object_attr_setfloat(view, gensym("zoomfactor"), r.from);
        EXPECT_EQ(enabled(r.command), r.enabled) << r.command << " from " << r.from;
        // Run even where the row says disabled: at 4.0 "zoomin" must leave 4.0, and at 0.25
        // "zoomout" must leave 0.25.
        run(r.command);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(view, gensym("zoomfactor")), r.to) << r.command << " from " << r.from;
    }
}

TEST_F(ViewCommands, NoCommandRunsWhileTheControllerRecordsAnEdit)
{
    load();
    object_attr_setchar(view, gensym("locked"), 0);
    jpatchercontroller_begintransaction(controller(), "outer");
    // The nonzero result reports the refusal, and the unchanged lock on the next line proves that
    // the toggle did not happen anyway.
    EXPECT_NE(run("togglelock"), 0);
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 0);
    jpatchercontroller_endtransaction(controller());
    // The same command works as soon as the transaction has ended, so the refusal lasts only while
    // the edit is open.
    EXPECT_EQ(run("togglelock"), 0);
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 1);
}

// Turns a native path into the path number that the file calls take beside a bare file name. The
// name part is dropped, and the 0 that path starts with is returned if the call writes nothing.
short folder_of(const std::string &native)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    path_frompathname(native.c_str(), &path, name);
    return path;
}

TEST_F(ViewCommands, SaveToWritesTheFileAndAFailureIsAnAlertThatKeepsTheChanges)
{
    vektest::TempFolder dir("vek-saveto");
    dir.folder("gone");
    // The number is taken while the folder still exists. The folder is deleted further down, which
    // leaves a path number that leads nowhere and so a save that must fail.
    const short gone = folder_of(dir.path("gone"));
    // The patcher gets this name and folder, but its text comes from memory. No such file is on
    // disk until "saveto" writes it.
    load("doc.vekpat", folder_of(dir.root()));
    connect();
    ASSERT_EQ(jpatcher_get_dirty((_jpatcher *)patcher), 1);

    EXPECT_EQ((long)(t_ptr_int)object_method(view, gensym("saveto"), (void *)"doc.vekpat",
                                             (void *)(t_ptr_int)folder_of(dir.root()), (void *)0), 0);
    // The loaded text holds no cord, so finding this word shows that the file has the connected
    // state and not the text the patcher was loaded from.
    EXPECT_NE(dir.read("doc.vekpat").find("patchline"), std::string::npos);
    EXPECT_EQ(jpatcher_get_dirty((_jpatcher *)patcher), 0);

    jpatcher_set_dirty((_jpatcher *)patcher, 1); // a change not saved yet
    vektest::remove_tree(dir.path("gone"));
    std::vector<std::string> alerts;
    // The handler stores into alerts by reference, so the vector is declared before it and
    // outlives the call that raises the question.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        alerts.push_back(q.message);
        VekAnswer a;
        a.button = 1;
        return a;
    });
    EXPECT_NE((long)(t_ptr_int)object_method(view, gensym("saveto"), (void *)"doc.vekpat", (void *)(t_ptr_int)gone,
                                             (void *)0), 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("doc.vekpat"), std::string::npos) << alerts[0];
    EXPECT_EQ(jpatcher_get_dirty((_jpatcher *)patcher), 1);
}

// An owner of a view: it saves by itself and handles "togglelock" when
// s_ownerhandles is set (it answers the result 1 then).
struct TestOwner {
    object ob;
};
vekclass *s_ownerclass;
// Plain globals, because the owner's methods are free functions. No fixture resets them, so a test
// that counts from zero again has to clear them first, as the window test does.
long s_ownerhandles, s_ownersaves, s_ownerlocks;

// The result atom decides who acts: nonzero means the owner has handled the command, 0 leaves it
// to the view. The counter goes up in both cases, so it counts how often the owner was asked.
t_vek_err owner_togglelock(TestOwner *, symbol *, long, atom *, atom *result)
{
    ++s_ownerlocks;
    atom_setlong(result, s_ownerhandles);
    return VEK_ERR_NONE;
}
object *s_mappingsview; // the active view when the owner got "showmappings"
t_vek_err owner_showmappings(TestOwner *x, symbol *, long, atom *, atom *result)
{
    // The attribute is read during the call, so it shows which view was stored in it when the
    // message arrived.
    s_mappingsview = (object *)object_attr_getobj(x, gensym("activeview"));
    atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
// The comma expression counts the call and then returns 0, which callers read as a successful
// save.
long owner_saveto(TestOwner *, const char *, short) { return ++s_ownersaves, 0; }
void owner_getdefext(TestOwner *, char *suffix) { std::strcpy(suffix, ".txt"); }

// Registers the class on the first call and reuses it afterwards. The caller owns the returned
// object and must detach it from any view before freeing it.
object *make_owner()
{
    if (!s_ownerclass) {
        // The unary plus turns the lambda into a plain function pointer, which the cast to method
        // needs. The lambda reads s_ownerclass only when an object is made, by which time the
        // assignment is done.
        s_ownerclass = class_new("vtestowner", (method)+[]() -> void * { return object_alloc(s_ownerclass); },
                                 nullptr, sizeof(TestOwner), nullptr, 0);
        class_addmethod(s_ownerclass, (method)owner_togglelock, "togglelock", ATOM_GIMMEBACK, 0);
        class_addmethod(s_ownerclass, (method)owner_showmappings, "showmappings", ATOM_GIMMEBACK, 0);
        // These two are called directly with C arguments and not with atoms, so their parameters
        // must match exactly what the view passes; nothing converts or checks them.
        class_addmethod(s_ownerclass, (method)owner_saveto, "saveto", ATOM_CANT, 0);
        class_addmethod(s_ownerclass, (method)owner_getdefext, "getdefext", ATOM_CANT, 0);
        class_addattr(s_ownerclass, attribute_new("activeview", gensym("object"), 0, nullptr, nullptr));
        class_register(gensym("nobox"), s_ownerclass);
    }
    return (object *)object_new(gensym("nobox"), gensym("vtestowner"));
}

TEST_F(ViewCommands, AnOwnerAnswersFirstAndTheViewRunsWhatItLeaves)
{
    load();
    object *owner = make_owner();
    ASSERT_NE(owner, nullptr);
    object_attr_setobj(view, gensym("owner"), owner);
    object_attr_setchar(view, gensym("locked"), 0);
    struct row {
        long handles;
        char locked_after;
    } rows[] = {{1, 0}, {0, 1}};
    for (const row &r : rows) {
        s_ownerhandles = r.handles;
        // Each row starts unlocked. With handles 1 the owner has dealt with the command and the
        // view stays at 0; with handles 0 the view toggles itself to 1.
        object_attr_setchar(view, gensym("locked"), 0);
        run("togglelock");
        EXPECT_EQ(object_attr_getchar(view, gensym("locked")), r.locked_after) << "owner result " << r.handles;
    }
    EXPECT_EQ(s_ownerlocks, 2);

    object_method(view, gensym("saveto"), (void *)"x.txt", (void *)0, (void *)0);
    EXPECT_EQ(s_ownersaves, 1) << "the owner saves its own document";
    char suffix[64] = "";
    object_method(view, gensym("getdefext"), suffix);
    EXPECT_STREQ(suffix, ".txt");
    // The view outlives this test body and is still there in TearDown, so it must drop its pointer
    // before the owner is freed.
    object_attr_setobj(view, gensym("owner"), nullptr);
    object_free(owner);
}

// A second view shown in a window goes on sending most commands to itself,
// while the window-wide ones go to the view whose window it is. Needs a
// display for the window.
TEST_F(ViewCommands, WindowWideCommandsGoToTheWindowsRootView)
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    load();
    atom args[2];
    atom_setobj(args, patcher);
    atom_setsym(args + 1, gensym("jwind"));
    object *root = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(root, nullptr);
    object *window = nullptr;
    for (long i = 0, n = jwind_getcount(); i < n && !window; ++i)
        if (object_method(jwind_getat(i), gensym("getowner")) == root)
            window = (object *)jwind_getat(i);
    ASSERT_NE(window, nullptr);
    // The third argument puts the second view into the existing window, whose owner stays root.
    // That difference between the two views is what the test relies on.
    atom inner[3];
    atom_setobj(inner, patcher);
    atom_setsym(inner + 1, gensym("jwind"));
    atom_setobj(inner + 2, window);
    object *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 3, inner);
    ASSERT_NE(second, nullptr);
    object *owner = make_owner();
    // Both views share one owner, so the "activeview" it records is what tells which view a
    // command was routed to.
    object_attr_setobj(root, gensym("owner"), owner);
    object_attr_setobj(second, gensym("owner"), owner);

    s_mappingsview = nullptr;
    atom av[1], result;
    atom_setsym(av, gensym("showmappings"));
    // Goes through "command" with the name as an argument, since that is where the routing is
    // decided; run() sends the name straight to the view.
    object_method_typed(second, gensym("command"), 1, av, &result);
    EXPECT_EQ(s_mappingsview, root);
    s_ownerlocks = 0, s_ownerhandles = 1;
    atom_setsym(av, gensym("togglelock"));
    object_method_typed(second, gensym("command"), 1, av, &result);
    EXPECT_EQ(s_ownerlocks, 1) << "other commands stay with the view";

    object_attr_setobj(root, gensym("owner"), nullptr);
    object_attr_setobj(second, gensym("owner"), nullptr);
    object_free(second);
    object_free(root);
    object_free(owner);
}

TEST_F(ViewCommands, SaveDialogTypesComeFromThePatcher)
{
    load();
    short count = 0;
    t_fourcc *types = nullptr;
    ASSERT_EQ((long)(t_ptr_int)object_method(view, gensym("gettypelist"), &count, &types), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], VEK_FOURCC('J', 'S', 'O', 'N'));
    // The list is allocated for the caller, who has to free it.
    sysmem_freeptr(types);
    t_fourcc deftype = 0;
    object_method(view, gensym("getdeftype"), &deftype);
    EXPECT_EQ(deftype, VEK_FOURCC('J', 'S', 'O', 'N'));
    char suffix[64] = "";
    object_method(view, gensym("getdefext"), suffix);
    EXPECT_STREQ(suffix, ".vekpat");
}

} // namespace
