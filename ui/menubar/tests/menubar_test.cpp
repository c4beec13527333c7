// The menubar box over the application's interface file (needs a display):
// its script puts a menu of its own in every window's bar and choosing an
// item sends its number out of that menu's outlet; it installs once,
// restores the application's bar; texts keep their shortcut and disabled
// mark through a save; script errors; Save and Save As; append items;
// the old text form saved in and loaded back from a patcher; the script
// edited in the box-editor dialog; texts past 255 bytes.
#include "ui/menubar/menubar.h"
#include "environment/questions.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/recorder.h"
#include "tests/support/tempfolder.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/sysmenu.h"
#include "ui/tests/windowtest.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace wintest;

// Drives menubar boxes through their messages against the bar built from the application's
// interface file, and checks both the menu trees of the current bar and the numbers sent out of
// the outlets. The fixture loads that interface once per process, keeps the boxes it makes in
// boxes_, and requires each test to start and end on the application's bar. A typical test makes a
// box with a script, installs it, looks up a command id by menu title and item text, passes the id
// to interface_process as if the user had chosen the item, and reads what the recorder took.
atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom num(t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

void send(object *o, const char *sel, std::vector<atom> args = {})
{
    // args is this function's own copy, so typedmess gets writable atoms. With no arguments the
    // count is 0 and the pointer may be null.
    typedmess(o, gensym(sel), (long)args.size(), args.data());
}

std::vector<std::string> bar_names()
{
    std::vector<std::string> out;
    for (const juce::String &s : sysmenu_getbar()->getMenuBarNames())
        out.push_back(s.toStdString());
    return out;
}

// The baseline for SetUp and TearDown. While a box is installed, View and Arrange are absent and
// the box's own titled menus stand between Edit and Window.
const std::vector<std::string> kApplicationBar = {"File", "Edit", "View", "Arrange", "Window", "Help"};

// The id of the item showing text in the bar's menu of that title, 0 when none.
t_atom_long item_id(const char *menu, const char *text)
{
    VekMenuModel *m = sysmenu_getbar();
    for (int i = 0; i < m->getNumMenus(); ++i) {
        _jm *jm = m->getMenu(i);
        if (std::string(jm->text->name) != menu)
            continue;
        // Only direct items are compared, not those in submenus, and the name must match exactly.
        for (_jm *item : *jm->items)
            if (std::string(item->text->name) == text)
                return item->cmdid;
    }
    return 0;
}

// Gives the tree's own node, so a test can read enabled and checked from it. Names have lost their
// script marks: the script text "(Quit/Q" is found here as "Quit".
_jm *item_of(const char *menu, const char *text)
{
    VekMenuModel *m = sysmenu_getbar();
    for (int i = 0; i < m->getNumMenus(); ++i)
        if (std::string(m->getMenu(i)->text->name) == menu)
            for (_jm *item : *m->getMenu(i)->items)
                if (std::string(item->text->name) == text)
                    return item;
    return nullptr;
}

// The text of a message buffer (freed).
std::string text_of(binbuf *b)
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    // The length comes from the size binbuf_totext reports, not from a terminating zero.
    std::string text(*h, (size_t)size);
    sysmem_freehandle(h);
    freeobject(b);
    return text;
}

class MenubarTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // for here before any menu is touched.
        if (IsSkipped())
            return;
        static bool once = false;
        if (!once) {
            // Set before the assertions below, so a failed load is not tried again by the next
            // test; that test then fails on the bar's names instead.
            once = true;
            vek_internals_init();
            short folder = 0;
            char name[VEK_PATH_MAX];
            ASSERT_EQ(path_frompathname(VEK_TEST_SOURCE_DIR "/app/interfaces/vekinterface.json", &folder, name), 0);
            ASSERT_EQ(jmenu_interface_fromfile(name, folder), VEK_ERR_NONE);
            jmenu_startup();
            menubar_initclass();
        }
        // Catches a bar left behind by an earlier test before this one builds on it.
        ASSERT_EQ(bar_names(), kApplicationBar);
    }
    void TearDown() override
    {
        // Must come before the check below, because freeing an installed box is what brings the
        // application's bar back when a test ends with it installed.
        boxes_.clear();
        // An answer prepared but not used would otherwise be given to a dialog of a later test.
        vek_question_clear_answers();
        if (!IsSkipped()) {
            EXPECT_EQ(bar_names(), kApplicationBar) << "the application's bar is back";
        }
        WindowTest::TearDown();
    }
    // A menubar box of 6 menus with the given script, its outlets recorded
// (the recorder numbers them from 0: "4 int 2" came out of the fifth).
    object *make(const std::vector<std::vector<atom>> &script, long menus = 6)
    {
        atom args[1] = {num(menus)};
        auto *o = (object *)object_new_typed(gensym("box"), gensym("menubar"), 1, args);
        EXPECT_NE(o, nullptr);
        // The box is stored before its outlets are connected and its script is sent, so TearDown
        // frees it whatever happens next.
        boxes_.push_back({o, std::make_unique<vektest::Recorder>(menus)});
        // Outlet i is recorded under the number i, one less than the menu number used in scripts:
        // a choice in menu 5 shows up as "4 int ...".
        for (long i = 0; i < menus; ++i)
            boxes_.back().rec->listen(o, i, i);
        // The first atom of a line is the selector and the rest are its arguments: {"item", 5, 2,
        // "Saw"} sends "item" with three atoms. The cast is there because the lines are const and
        // typedmess takes plain atom pointers.
        for (const auto &line : script)
            typedmess(o, atom_getsym(&line[0]), (long)line.size() - 1, const_cast<atom *>(line.data()) + 1);
        return o;
    }
    // Reads the recorder of the box made last and empties it, so each call shows only what came
    // out since the one before. There must be a box in boxes_.
    std::vector<std::string> outputs() { return boxes_.back().rec->take(); }
    void install(object *o, long on)
    {
        send(o, "int", {num(on)});
        settle(10);
    }
    // The smallest useful script: menu 5 is the first one a box can name itself, and its items 1
    // and 2 come out of the fifth outlet.
    static std::vector<std::vector<atom>> tools()
    {
        return {{sym("about"), sym("My"), sym("Patch")},
                {sym("menutitle"), num(5), sym("Tools")},
                {sym("item"), num(5), num(1), sym("Hammer")},
                {sym("item"), num(5), num(2), sym("Saw")},
                {sym("end")}};
    }
    // Owns one box together with its recorder. The destructor body frees the box before the member
    // rec is destroyed, so the recorder outlives the outlets it listens to.
    struct made {
        object *o;
        std::unique_ptr<vektest::Recorder> rec;
        ~made()
        {
            if (o)
                object_free(o);
        }
        made(object *x, std::unique_ptr<vektest::Recorder> r) : o(x), rec(std::move(r)) {}
        // Clearing the source keeps a box from being freed twice when the vector grows and moves
        // its elements.
        made(made &&m) noexcept : o(m.o), rec(std::move(m.rec)) { m.o = nullptr; }
    };
    std::vector<made> boxes_;
};

TEST_F(MenubarTest, ItsOwnMenuShowsInEveryWindowAndSendsTheChosenItem)
{
    t_jwind *w = owner_window(make_owner());
    object_method(w, gensym("vis"));
    settle();
    object *box = make(tools());
    install(box, 1);
    EXPECT_EQ(bar_names(), (std::vector<std::string>{"File", "Edit", "Tools", "Window", "Help"}));
    auto *bar = dynamic_cast<juce::MenuBarComponent *>(desktop_of(w)->getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getModel(), sysmenu_getbar()) << "the window shows the box's bar";
    // Kept in a variable because the id is used again after the bar is restored, when a lookup by
    // title would find nothing.
    const t_atom_long saw = item_id("Tools", "Saw");
    ASSERT_NE(saw, 0);
    interface_process(saw, nullptr);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"4 int 2"}));
    interface_process(item_id("Help", "My Patch"), nullptr);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"0 int 1"})) << "the about item";

    // Installing an installed box must change nothing; a second Tools menu in the list would show
    // that it had been built twice.
    install(box, 1);
    EXPECT_EQ(bar_names(), (std::vector<std::string>{"File", "Edit", "Tools", "Window", "Help"})) << "once";
    install(box, 0);
    EXPECT_EQ(bar_names(), kApplicationBar);
    interface_process(saw, nullptr);
    EXPECT_TRUE(outputs().empty()) << "its commands are gone";

    install(box, 1);
    // This destroys the recorder as well, so outputs() can't be called from here on.
    boxes_.clear(); // freeing an installed box restores the bar
    EXPECT_EQ(bar_names(), kApplicationBar);
}

TEST_F(MenubarTest, ItemTextsKeepTheirShortcutAndDisabledMarkAndScriptErrorsArePosted)
{
    // Has to exist before make, since the errors are posted while the script is being read.
    PostCapture posts;
    // The box has 6 menus, so 5 and 6 are the titles it may set: 4 is too low, 7 too high, and 6
    // is in range but never titled, which makes its item fail. "Late" fails for coming after
    // "end".
    object *box = make({{sym("about"), sym("x")},
                        {sym("menutitle"), num(5), sym("Tools")},
                        {sym("menutitle"), num(4), sym("Nope")},
                        {sym("menutitle"), num(7), sym("Nope")},
                        {sym("item"), num(5), num(1), sym("(Quit/Q")},
                        {sym("item"), num(6), num(1), sym("Lost")},
                        {sym("item"), num(5), num(0), sym("Zero")},
                        {sym("file"), sym("bad")},
                        {sym("end")},
                        {sym("item"), num(5), num(2), sym("Late")}});
    const std::vector<std::string> errors = {"menutitle: index must be >= 5 (was 4)",
                                             "menutitle: index must be <= 6 (was 7)",
                                             "item: menu 6 not initialized with menutitle message",
                                             "item: 0 illegal as item number", "file: bad or missing arguments",
                                             "item: not reading a script"};
    std::vector<std::string> seen;
    for (const PostedLine &l : posts.lines())
        if (l.kind == 1)
            seen.push_back(l.text);
    // Compared as a whole list, so the order and the absence of further errors count too.
    EXPECT_EQ(seen, errors);
    install(box, 1);
    _jm *quit = item_of("Tools", "Quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->enabled, 0);
    // The script's capital Q arrives as 'q' because defineKeyPress lowers the character.
    EXPECT_EQ(sysmenu_getbar()->getKeyPress((int)quit->cmdid).getKeyCode(), 'q');
    install(box, 0);

    binbuf *b = binbuf_new();
    object_method(box, gensym("save"), b);
    const std::string saved = text_of(b);
    // The saved line holds the text as it was written, marks included, although the menu shows
    // only "Quit"; without them a reload would lose the shortcut and the disabled state.
    EXPECT_NE(saved.find("#X item 5 1 (Quit/Q;"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("#N menubar 6 0;"), 0u) << saved;
    EXPECT_NE(saved.find("#X end;"), std::string::npos) << saved;
}

TEST_F(MenubarTest, SaveAsAndSaveSendTheirNumbersAndAppendedItemsAreSavedWhenPermanent)
{
    object *box = make(tools());
    send(box, "saveas", {num(8)});
    // Both append messages are accepted after "end", where "item" is refused. Both items appear in
    // the menu, but only the permanent one reaches the saved script, written there as an ordinary
    // item line.
    send(box, "append", {num(5), num(3), sym("Passing")});
    send(box, "appendpermanent", {num(5), num(4), sym("Staying")});
    install(box, 1);
    interface_process(item_id("File", "Save As..."), nullptr);
    interface_process(item_id("File", "Save"), nullptr);
    // "saveas 8" gave Save As its number, while Save sends 7 with no line in the script asking for
    // it. File is menu 2, hence outlet 1.
    EXPECT_EQ(outputs(), (std::vector<std::string>{"1 int 8", "1 int 7"}));
    interface_process(item_id("Tools", "Passing"), nullptr);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"4 int 3"}));
    install(box, 0);
    binbuf *b = binbuf_new();
    object_method(box, gensym("save"), b);
    const std::string saved = text_of(b);
    EXPECT_EQ(saved.find("Passing"), std::string::npos);
    EXPECT_NE(saved.find("#X item 5 4 Staying;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("#X saveas 8;"), std::string::npos) << saved;
}

TEST_F(MenubarTest, TheScriptIsSavedInThePatcherAndLoadsBack)
{
    const std::string doc = R"({"patcher": {"fileversion": 1, "rect": [0, 0, 300, 200], "boxes": [
        {"box": {"id": "obj-1", "vekclass": "newobj", "text": "menubar 6", "patching_rect": [20, 20, 80, 22]}}],
        "lines": []}})";
    auto *p = (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    ASSERT_NE(p, nullptr);
    _jbox *b = (_jbox *)jpatcher_get_firstobject(p);
    object *box = (object *)jbox_get_object(b);
    ASSERT_EQ(object_classname(box), gensym("menubar"));
    for (const auto &line : tools())
        typedmess(box, atom_getsym(&line[0]), (long)line.size() - 1, const_cast<atom *>(line.data()) + 1);
    _dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p, d), VEK_ERR_NONE);
    // The patcher goes before the dictionary is written, so the saved script must not depend on
    // the box still being alive.
    object_free(p);
    vektest::TempFolder folder;
    const std::string file = folder.file("saved.json", "{}");
    short path = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    ASSERT_EQ(dictionary_write(d, "saved.json", path), VEK_ERR_NONE);
    object_free(d);
    const std::string saved = vektest::read_file(file);

    auto *again = (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, saved.c_str(), (long)saved.size(), 0, nullptr);
    ASSERT_NE(again, nullptr) << saved;
    object *loaded = (object *)jbox_get_object((_jbox *)jpatcher_get_firstobject(again));
    ASSERT_EQ(object_classname(loaded), gensym("menubar")) << saved;
    EXPECT_NE(gensym("#X")->thing, loaded) << "\"end\" let go of #X";
    // The patcher owns this box, so it is not in boxes_ and needs a recorder of its own. Being a
    // local, the recorder is still there when the patcher is freed at the end.
    vektest::Recorder rec(6);
    for (long i = 0; i < 6; ++i)
        rec.listen(loaded, i, i);
    install(loaded, 1);
    EXPECT_EQ(bar_names(), (std::vector<std::string>{"File", "Edit", "Tools", "Window", "Help"}));
    interface_process(item_id("Tools", "Hammer"), nullptr);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"4 int 1"}));
    // Frees the box while it is installed; TearDown then checks that the application's bar
    // returned.
    object_free(again);
}

TEST_F(MenubarTest, TheEditorDialogChangesTheScriptAndMarksThePatcherDirty)
{
    const std::string doc = R"({"patcher": {"fileversion": 1, "rect": [0, 0, 300, 200], "boxes": [
        {"box": {"id": "obj-1", "vekclass": "newobj", "text": "menubar 6", "patching_rect": [20, 20, 80, 22]}}],
        "lines": []}})";
    auto *p = (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    ASSERT_NE(p, nullptr);
    object *box = (object *)jbox_get_object((_jbox *)jpatcher_get_firstobject(p));
    for (const auto &line : tools())
        typedmess(box, atom_getsym(&line[0]), (long)line.size() - 1, const_cast<atom *>(line.data()) + 1);
    // Installed before the dialog opens, so that accepting a new script can be seen to rebuild a
    // bar in use.
    install(box, 1);
    // Starts from a clean patcher, so the flag read below can only come from the dialog.
    jpatcher_set_dirty(p, 0);

    std::string shown, title;
    // The answer is queued before the double click so that the dialog doesn't wait for a user.
    // Button 2 cancels, and the callback keeps the question's text for the checks.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        shown = q.text;
        title = q.message;
        return VekAnswer{2, "", false};
    });
    object_method(box, gensym("dblclick"));
    EXPECT_EQ(title, "menubar script");
    EXPECT_EQ(shown.find("#N"), std::string::npos) << "no header line: " << shown;
    EXPECT_NE(shown.find("menutitle 5 Tools"), std::string::npos) << shown;
    EXPECT_EQ(object_attr_getchar(p, gensym("dirty")), 0) << "cancelled";

    vek_question_answer_in_advance([](const VekQuestion &) {
        return VekAnswer{1, "#X about x;\n#X menutitle 5 Gear;\n#X item 5 9 Wrench;\n#X end;\n", false};
    });
    _pt where = {5, 5};
    object_method(jpatcher_get_firstobject(p), gensym("mousedoubleclick"), nullptr, &where, 0); // as the view does
    EXPECT_EQ(object_attr_getchar(p, gensym("dirty")), 1);
    EXPECT_EQ(bar_names(), (std::vector<std::string>{"File", "Edit", "Gear", "Window", "Help"})) << "applied at once";
    // The accepted text replaces the old script instead of adding to it: the new menu 5 has none
    // of the former items.
    EXPECT_EQ(item_id("Gear", "Saw"), 0);
    EXPECT_NE(item_id("Gear", "Wrench"), 0);
    object_free(p);
}

TEST_F(MenubarTest, ATextPast255BytesIsCutWithOneErrorNamingTheBox)
{
    PostCapture posts;
    const std::string longer(300, 'a');
    object *box = make({{sym("about"), sym("x")},
                        {sym("menutitle"), num(5), sym(longer.c_str())},
                        {sym("item"), num(5), num(1), sym(longer.c_str())},
                        {sym("end")}});
    size_t errors = 0;
    // Counts only errors posted on behalf of this box, which is how the test knows that they name
    // it.
    for (const PostedLine &l : posts.lines())
        if (l.kind == 1 && l.o == box)
            ++errors;
    EXPECT_EQ(errors, 2u) << "one for each text";
    install(box, 1);
    // Both 300-byte texts are found by their first 255 bytes, so they are shortened and kept, not
    // dropped.
    EXPECT_NE(item_of(std::string(255, 'a').c_str(), std::string(255, 'a').c_str()), nullptr);
    install(box, 0);
}

// "enableitem" and "checkitem" reach the built items; "closeitem 0" turns
// the close command off for as long as the bar is installed.
TEST_F(MenubarTest, ItemsAreEnabledAndCheckedByNumberAndCloseCanBeTurnedOff)
{
    object *box = make(tools());
    send(box, "closeitem", {num(0)});
    install(box, 1);
    // Sent after the install, so these change items that are already built: menu 5 item 1 is
    // disabled, then menu 5 item 2 is checked.
    send(box, "enableitem", {num(5), num(1), num(0)});
    send(box, "checkitem", {num(5), num(2), num(1)});
    EXPECT_EQ(item_of("Tools", "Hammer")->enabled, 0);
    EXPECT_EQ(item_of("Tools", "Saw")->checked, 1);
    EXPECT_EQ(object_method(box, gensym("enableclose")), (void *)0);
    EXPECT_EQ(gensym("closetarget")->thing, box);
    install(box, 0);
    // The symbol is bound to the box only while its bar is installed; a binding left behind would
    // keep steering close commands to it.
    EXPECT_EQ(gensym("closetarget")->thing, nullptr);
}

} // namespace
