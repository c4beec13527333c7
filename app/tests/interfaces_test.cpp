// The application's callback tables as the kernel reaches them: installed
// together, the forwarders reach the serving subsystems, and the key
// queries read only the low 16 bits of their functions' answers; the vek
// object's "vekwindow" reaches the console window through them. Also the
// process environment that start-up fixes.
#include <gtest/gtest.h>
#include "app/inputstate.h"
#include "app/startup.h"
#include "environment/builtinprefs.h"
#include "environment/questions.h"
#include "environment/templates.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/xinput.h"
#include "graphics/font.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "kernel/files/searchpath.h"
#include "kernel/services.h"
#include "parameters/parameters.h"
#include "parameters/global/paramglobal.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/patcher_private.h"
#include "patcher/vekpatcher.h"
#include "ui/console/view/vekwindowcontroller.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Installs the application's tables for one test and puts the program's
// own core interface and the loader's key queries back afterwards.
class ApplicationInterfaces : public ::testing::Test {
protected:
    // The earlier core interface has to be read before the application's tables go in, because
    // afterwards the getter would no longer return it and TearDown could not put it back.
    void SetUp() override
    {
        previous = vekcore_get_interface();
        register_vekcore_interface();
    }
    // Only the core interface gets its former value back; the other tables are cleared to null
    // whatever they held before. UninstalledInterfaces below uses no fixture and relies on finding
    // them cleared after these tests.
    void TearDown() override
    {
        vekcore_set_interface(previous);
        loading_set_interface(nullptr);
        vekpatcher_set_interface(nullptr);
        set_dialog_interface(nullptr);
        set_input_state_interface(nullptr);
        set_jboxview_interface(nullptr);
        set_jed_interface(nullptr);
        set_jfont_interface(nullptr);
        set_jpatcher_interface(nullptr);
        set_jpatchercontroller_interface(nullptr);
        set_vekdb_interface(nullptr);
        set_preferences_interface(nullptr);
        set_project_interface(nullptr);
        set_textfield_interface(nullptr);
        set_wind_interface(nullptr);
        set_xpcoll_interface(nullptr);
        set_menus_interface(nullptr);
    }
    vekcore_interface *previous = nullptr;
};

// Kept at file scope so that a test can change what answer() returns between queries without
// installing the function table again.
long s_answer = 0;
long answer() { return s_answer; }

// With the application's tables the patcher writer asks the environment
// for "dependency_cache": an abstraction found beside the patcher is listed
// as implicit, with its type.
TEST_F(ApplicationInterfaces, SavedPatcherListsItsFoundAbstractionsInTheDependencyCache)
{
    // The box text "innerabs" has no extension, so listing "innerabs.vekpat" in the cache shows
    // that the name was resolved to the file beside outer.vekpat.
    vektest::TempFolder dir("depcache");
    const std::string empty = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}\n";
    dir.file("innerabs.vekpat", empty);
    dir.file("outer.vekpat", "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
                              "\"vekclass\": \"newobj\", \"text\": \"innerabs\"}}], \"lines\": []}}\n");
    void *p = fileload("outer.vekpat", path_new_from_folder(dir.root().c_str()));
    ASSERT_NE(p, nullptr);
    t_handle h = nullptr;
    // The save fills h with a handle that the test then owns. The text is copied out by the
    // handle's size, so it need not end in a zero, and the handle is freed before the checks.
    ASSERT_EQ(jpatcher_savetohandle((_jpatcher *)p, &h), 0);
    const std::string text(*h, (size_t)sysmem_handlesize(h));
    sysmem_freehandle(h);
    object_free(p);
    const size_t at = text.find("\"dependency_cache\"");
    ASSERT_NE(at, std::string::npos) << text;
    // The cache is cut from its key up to the first ']', which is enough while no entry holds an
    // array of its own. The checks then cannot match text elsewhere in the patcher.
    const std::string cache = text.substr(at, text.find(']', at) - at);
    EXPECT_NE(cache.find("\"innerabs.vekpat\""), std::string::npos) << cache;
    // The space before the colon is the writer's own formatting; the JSON given as input has none.
    // A change of the writer's spacing would fail this check with the data still right.
    EXPECT_NE(cache.find("\"implicit\" : 1"), std::string::npos) << cache;
    EXPECT_NE(cache.find("\"JSON\""), std::string::npos) << cache;
}

// Saved into a folder, an abstraction found on the search path carries its
// full path and its path from the folder saved into; the same cache asked
// for outside a save carries the full path alone.
TEST_F(ApplicationInterfaces, SavingIntoAFolderGivesTheCacheThePathsFromThatFolder)
{
    // The two folders are siblings, and only "library" is put on the search path. The abstraction
    // therefore cannot be found beside the patcher, and its path from "docs" has to climb one
    // level: "../library/libabs.vekpat".
    vektest::TempFolder dir("deprel");
    dir.file("library/libabs.vekpat", "{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}\n");
    dir.file("docs/outer.vekpat", "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
                                  "\"vekclass\": \"newobj\", \"text\": \"libabs\"}}], \"lines\": []}}\n");
    path_build(&g_path_pathlist_search, path_new_from_folder(dir.folder("library").c_str()), 0);
    const short docs = path_new_from_folder(dir.folder("docs").c_str());
    void *p = fileload("outer.vekpat", docs);
    ASSERT_NE(p, nullptr);
    // A missing cache gives an empty string, in which no search for a key succeeds. That is why
    // the full path is looked for first below: without it, the check that no relative path is
    // present would also pass on a save with no cache at all.
    auto cache_of = [](const std::string &text) {
        const size_t at = text.find("\"dependency_cache\"");
        return at == std::string::npos ? std::string() : text.substr(at, text.find(']', at) - at);
    };
    t_handle h = nullptr;
    ASSERT_EQ(jpatcher_savetohandle((_jpatcher *)p, &h), 0);
    const std::string unsaved = cache_of(std::string(*h, (size_t)sysmem_handlesize(h)));
    sysmem_freehandle(h);
    EXPECT_NE(unsaved.find("\"bootpath\" : \"" + dir.root() + "/library/libabs.vekpat\""), std::string::npos) << unsaved;
    EXPECT_EQ(unsaved.find("patcherrelativepath"), std::string::npos) << unsaved;

    // The folder passed here is what the relative path is measured from; the save to a handle
    // above had none to measure from.
    ASSERT_EQ(jpatcher_saveto((_jpatcher *)p, nullptr, "saved.vekpat", docs, 0), 0);
    object_free(p);
    // The patcher is already freed, so what is checked comes from the file on disk. Stream buffer
    // iterators keep the white space that formatted reading would skip.
    std::ifstream in(dir.root() + "/docs/saved.vekpat");
    const std::string saved = cache_of(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_NE(saved.find("\"patcherrelativepath\" : \"../library/libabs.vekpat\""), std::string::npos) << saved;
}

// The answers are chosen around bit 16. 0x10000 and -0x10000 have low halves of zero and count as
// up, while 0x10001 leaves 1 and counts as down. 0x8000 sets only the top bit of the low half,
// which is negative as a signed short, and must still be reported as exactly 1.
TEST_F(ApplicationInterfaces, KeyQueriesTestOnlyTheLow16Bits)
{
    // Starting from the defaults leaves the other functions as they are, with only shift and
    // command replaced. The table handed back by the setter is reinstalled at the end, and the
    // loop uses EXPECT so that a failed row cannot skip that step.
    vekapp_inputfunctions fns = vekapp_inputfunctions_default();
    fns.shift = answer;
    fns.command = answer;
    vekapp_inputfunctions old = vekapp_setinputfunctions(fns);
    const struct {
        long answer;
        long down;
    } cases[] = {{0, 0}, {1, 1}, {0x10000, 0}, {0x10001, 1}, {0x8000, 1}, {-0x10000, 0}};
    for (const auto &c : cases) {
        s_answer = c.answer;
        EXPECT_EQ(interface_ShiftKeyDown(), c.down) << std::hex << c.answer;
        EXPECT_EQ(interface_CmdKeyDown(), c.down) << std::hex << c.answer;
    }
    vekapp_setinputfunctions(old);
}

// A key held on the X server, for one scope.
struct HeldKey {
    // The name is set in the initialiser list, before the body sends the press, and the destructor
    // releases the same key by it. XKeysymToString returns a string in static storage, so nothing
    // is freed.
    HeldKey(vektest::XInput &input, KeySym sym) : input(input), name(XKeysymToString(sym)) { input.send_key(name, true); }
    ~HeldKey() { input.send_key(name, false); }
    vektest::XInput &input;
    const char *name;
};

// Each row expects one modifier at most, so a left Shift that also counted as command would fail.
// The right-hand keys are expected to count as neither.
TEST_F(ApplicationInterfaces, TheKernelsKeyQueriesCountTheLeftHandKeys)
{
    vektest::XInput input;
    if (!input.ready())
        GTEST_SKIP() << "no display";
    const struct {
        KeySym key;
        bool shift, command;
    } cases[] = {{XK_Shift_L, true, false}, {XK_Shift_R, false, false}, {XK_Control_L, false, true},
                 {XK_Control_R, false, false}};
    for (const auto &c : cases) {
        // Released at the end of each pass, so no key is still held when the next row is tested.
        HeldKey held(input, c.key);
        EXPECT_EQ(interface_ShiftKeyDown(), c.shift) << XKeysymToString(c.key);
        EXPECT_EQ(interface_CmdKeyDown(), c.command) << XKeysymToString(c.key);
    }
}

TEST_F(ApplicationInterfaces, ForwardersReachTheServingSubsystems)
{
    // A patcher made with no arguments has no parent here, so it is expected to be its own top
    // patcher. The outlet flag is then set and read back, both through the forwarders.
    void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(interface_jpatcher_get_toppatcher((object *)p), p);
    interface_jpatcher_set_outletsdisabled((object *)p, 1);
    EXPECT_EQ(interface_jpatcher_get_outletsdisabled((object *)p), 1);
    object_free(p);

    char name[VEK_PATH_MAX] = "";
    EXPECT_EQ(interface_xpcoll_voltoname(-12345, name), -1) << "an unknown collective volume has a name";
    EXPECT_EQ(interface_xpcoll_fromvolid(-12345), nullptr);
    short path = 0;
    // No answer has been left in advance, so a nonzero result stands for no file chosen. The null
    // pointer and the count of 0 mean that no list of types is passed.
    EXPECT_NE(interface_open_dialog(name, &path, nullptr, nullptr, 0), 0) << "a file was chosen without a dialog";
    // The forwarder's result is compared with a direct call to the serving function, so the test
    // does not depend on which font is the default.
    EXPECT_EQ(interface_preferences_getdefaultfontname(), preferences_getdefaultfontname());
}

// "vekwindow" to the vek object shows the console window, with or without
// the menu item id a menu command sends; a second one shows the same window.
TEST_F(ApplicationInterfaces, VekwindowShowsTheConsoleWindow)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    // Must exist before the window is made and outlive it. Being a local, it is destroyed at the
    // end of the test, after vekwindowcontroller_shutdown has run.
    juce::ScopedJuceInitialiser_GUI toolkit;
    object *vek = (object *)VEK_SYM("vek")->thing;
    ASSERT_NE(vek, nullptr);
    object_method_typed(vek, VEK_SYM("vekwindow"), 0, nullptr, nullptr);
    juce::Component *window = vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShowing());
    EXPECT_EQ(window->getName(), "Vek Console");

    // Hidden first, so that the second message has to show the window again; otherwise isShowing
    // would be true from the first message alone.
    window->setVisible(false);
    atom id;
    atom_setlong(&id, 4400);
    object_method_typed(vek, VEK_SYM("vekwindow"), 1, &id, nullptr);
    EXPECT_EQ(vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone), window);
    EXPECT_TRUE(window->isShowing());
    vekwindowcontroller_shutdown();
}

// The dialog table reaches the environment's file dialogs: a file chosen in
// advance comes back as its folder, name and listed type.
TEST_F(ApplicationInterfaces, FileDialogsAskThroughTheEnvironment)
{
    // Leaves one answer for the next question, so it is called again before each dialog. The
    // lambda keeps only the pointer, which is fine for the string literals passed here.
    auto choose = [](const char *text) {
        vek_question_answer_in_advance([text](const VekQuestion &) {
            VekAnswer a;
            a.button = 1;
            a.text = text;
            return a;
        });
    };
    const short tmp = path_new_from_folder("/tmp");
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    unsigned int text = VEK_FOURCC('T', 'E', 'X', 'T'), type = 0;
    choose("/tmp/notes.txt");
    ASSERT_EQ(interface_open_dialog(name, &path, &type, &text, 1), 0);
    EXPECT_STREQ(name, "notes.txt");
    EXPECT_EQ(path, tmp);
    EXPECT_EQ(type, text);

    // The save dialog takes its types as a list built from the same single code, and gives the
    // chosen type back inside a _filetype instead of a plain integer. The list belongs to the
    // test, which frees it.
    t_filetypelist *list = filetypelist_from_types(&text, 1);
    _filetype out = {};
    choose("/tmp/saved.txt");
    ASSERT_EQ(interface_saveasdialog_extended_filetypelist(name, &path, &out, list), 0);
    EXPECT_STREQ(name, "saved.txt");
    EXPECT_EQ(out.value.type, text);
    sysmem_freeptr(list);

    // The open dialog already set path to this same folder, so without the reset the check below
    // could pass on the old value.
    path = 0;
    choose("/tmp");
    ASSERT_EQ(interface_getfolder(&path), 0);
    EXPECT_EQ(path, tmp);
    // The answer for "/tmp" was used up by the call before, so this one finds none and must report
    // failure.
    EXPECT_NE(interface_getfolder(&path), 0) << "nothing to answer, yet a folder was chosen";
}

// The last row passes a slant of 2 and a weight of 7 and expects the same italic and bold as 1 and
// 1, so these larger values must not be handed through unchanged as the drawing layer's own
// constants.
TEST_F(ApplicationInterfaces, FontForwardersReachTheDrawingLayersFonts)
{
    const struct {
        long slant, weight;
        t_jgraphics_font_slant wantslant;
        t_jgraphics_font_weight wantweight;
    } cases[] = {{0, 0, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL},
                 {1, 1, JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD},
                 {2, 7, JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD}};
    for (const auto &c : cases) {
        struct jfont_record *f = interface_jfont_create("Arial", c.slant, c.weight, 14.0);
        ASSERT_NE(f, nullptr) << c.slant << " " << c.weight;
        EXPECT_EQ(jfont_get_family(f), VEK_SYM("Arial"));
        EXPECT_NEAR(jfont_get_font_size(f), 14.0, 1e-4);
        EXPECT_EQ(jfont_get_slant(f), c.wantslant) << c.slant;
        EXPECT_EQ(jfont_get_weight(f), c.wantweight) << c.weight;
        EXPECT_GE(interface_jfont_get_heighttocharheightratio(f), 1.0);
        interface_jfont_destroy(f);
    }
}

// The message goes to the vek object and the effect is read from the font table: size 9 at scale
// 2.0 gives 18.
TEST_F(ApplicationInterfaces, ImportFontScaleReachesTheFontTable)
{
    void *vek = VEK_SYM("vek")->thing;
    ASSERT_NE(vek, nullptr);
    atom a;
    atom_setfloat(&a, 2.0);
    typedmess(vek, VEK_SYM("importfontscale"), 1, &a);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(9), 18.0);
    // The scale stays in force after the message, so it is set back to 1.0, which also shows that
    // size 9 returns to 9 and is not scaled on top of the earlier 18.
    atom_setfloat(&a, 1.0);
    typedmess(vek, VEK_SYM("importfontscale"), 1, &a);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(9), 9.0);
}

// "window setfont": "Sans Serif" takes the patcher's font and its number in
// the font list, -100 for a font the list lacks; a mapped name is -200.
TEST_F(ApplicationInterfaces, WindowSetfontNumbersTheFontThroughTheFontList)
{
    // Each row gives the patcher's font, the name sent, and the number and name expected. In the
    // third row "Courier New" is sent by name, so it keeps its own number 141 and the patcher's
    // Arial plays no part. In the last row the name is stored as sent, not as the "Lato" it maps
    // to.
    const struct { const char *fontname, *name; t_atom_long id; const char *stored; } cases[] = {
        {"Geneva", "Sans Serif", 3, "Geneva"},
        {"No Such Face", "Sans Serif", -100, "No Such Face"},
        {"Arial", "Courier New", 141, "Courier New"},
        {"Arial", "Old Mapped Face", -200, "Old Mapped Face"},
    };
    fontinfo_init();
    // The mapping has to be in place before the last row sends the name, since -200 is the number
    // for a mapped font.
    fontmap_set(FONTMAP_LOAD, VEK_SYM("Old Mapped Face"), VEK_SYM("Lato"));
    for (const auto &c : cases) {
        // A new patcher for each row keeps the legacy font set by one row from being read in the
        // next.
        _jpatcher *p = (_jpatcher *)object_new(VEK_SYM("nobox"), VEK_SYM("jpatcher"), nullptr);
        ASSERT_NE(p, nullptr);
        object_attr_setsym(p, VEK_SYM("fontname"), gensym(c.fontname));
        atom av[3];
        // This builds the message "window setfont <name> 12". The size is sent as an integer and
        // read back as 12.0.
        atom_setsym(av, VEK_SYM("setfont"));
        atom_setsym(av + 1, gensym(c.name));
        atom_setlong(av + 2, 12);
        typedmess(p, VEK_SYM("window"), 3, av);
        EXPECT_EQ(p->p_legacyfont->id, c.id) << c.fontname << " " << c.name;
        EXPECT_EQ(p->p_legacyfont->name, gensym(c.stored)) << c.fontname << " " << c.name;
        EXPECT_EQ(p->p_legacyfont->size, 12.0);
        object_free(p);
    }
    fontmap_set(FONTMAP_LOAD, VEK_SYM("Old Mapped Face"), VEK_SYM(""));
}

// The file database answers -1 where a caller must not read success.
TEST_F(ApplicationInterfaces, FileDatabaseCallsGetTheFileDatabasesAnswers)
{
    long id = 0;
    EXPECT_EQ(interface_vekdb_addfile("/a.vekpat", &id), -1);
    EXPECT_EQ(interface_vekdb_removefile("/a.vekpat"), -1);
    EXPECT_EQ(interface_vekdb_search(nullptr, nullptr), -1);
    // Adding a folder is the exception among these calls and answers 0.
    EXPECT_EQ(interface_vekdb_addfolder(1), 0);
    char out[2048];
    std::string home = std::string(std::getenv("HOME")) + "/a.vekpat";
    // The call returns the caller's buffer, with the home folder shortened to "~": with HOME at
    // /home/u, "/home/u/a.vekpat" becomes "~/a.vekpat".
    EXPECT_EQ(interface_vekdb_pathname_conform(home.c_str(), out), out);
    EXPECT_STREQ(out, "~/a.vekpat");
}

// A subpatcher made with a template name takes the template's settings
// through the patcher interface and keeps the name for its own subpatchers.
TEST_F(ApplicationInterfaces, ASubpatcherMadeWithATemplateNameTakesItsSettings)
{
    // The values read back differ in form from those in the file: "bgcolor" is read as
    // "locked_bgcolor", and a "gridonopen" of 2 comes back as 1.
    vektest::TempFolder folder("vek-templates");
    folder.file("tpl.vekpat", "{\"patcher\": {\"bgcolor\": [0.25, 0.5, 0.75, 1.0], \"gridonopen\": 2}}");
    templates_setfolders({path_new_from_folder(folder.root().c_str())}, nullptr, nullptr);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("newobj_subpatcher_template"), VEK_SYM("tpl"));
    atom a;
    atom_setobj(&a, d);
    void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
    // The template folders are global state, so they are emptied as soon as the patcher is made.
    // This and the freeing of the dictionary come before the ASSERT, which would otherwise skip
    // them if no patcher came back.
    templates_setfolders({}, nullptr, nullptr);
    object_free(d);
    ASSERT_NE(p, nullptr);
    double c[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, VEK_SYM("locked_bgcolor"), 4, c);
    EXPECT_DOUBLE_EQ(c[0], 0.25);
    EXPECT_DOUBLE_EQ(c[2], 0.75);
    EXPECT_EQ(object_attr_getlong(p, VEK_SYM("gridonopen")), 1);
    EXPECT_EQ(object_attr_getsym(p, VEK_SYM("subpatcher_template")), VEK_SYM("tpl"));
    object_free(p);
}

// A device document opened by the application alone: its patcher is a
// device's, with a project made from the device, so its objects are in a
// device; no host program holds it, so they are not in the host.
TEST_F(ApplicationInterfaces, ADevicePatcherOpenedAloneIsInADeviceNotInTheHost)
{
    parameter_init();
    // Builds one chunk of the device file: a tag of four characters, the data's length as four
    // bytes with the lowest first, then the data. A length of 4 is written as 04 00 00 00, and 300
    // (0x12C) as 2C 01 00 00.
    auto chunk = [](const char *tag, const std::string &data) {
        std::string out(tag, 4);
        for (int i = 0; i < 4; i++)
            out += (char)((data.size() >> (8 * i)) & 0xFF);
        return out + data;
    };
    vektest::TempFolder folder("vek-device");
    folder.file("dev.tvkd", chunk("ampf", "aaaa") +
                                chunk("ptch", R"({"patcher": {"boxes": [{"box": {"id": "obj-1", "vekclass": "newobj",
                                      "text": "t b", "patching_rect": [20, 20, 40, 22]}}]}})"));
    char name[VEK_FILENAME_MAX];
    short path = 0;
    // Splits the full path into the folder's id and the file name, the two parts that fileload
    // takes.
    ASSERT_EQ(path_frompathname(folder.path("dev.tvkd").c_str(), &path, name), 0);
    void *p = fileload(name, path);
    ASSERT_NE(p, nullptr);
    auto *box = (_jbox *)jpatcher_get_firstobject((_jpatcher *)p);
    ASSERT_NE(box, nullptr);
    void *o = jbox_get_object(box);
    // Asked of both the patcher and the object in its box, since the object has to get its answer
    // from the patcher that holds it.
    EXPECT_EQ(object_is_in_device(p), 1);
    EXPECT_EQ(object_is_in_device(o), 1);
    EXPECT_EQ(object_is_in_Tarn(o), 0);
    EXPECT_NE(object_attr_getobj(p, VEK_SYM("project")), nullptr);
    object_free(p);
}

// Uses plain TEST, as the fixture would install the tables. With none installed the forwarders
// must still return: dialogs give a nonzero result, the search gives -1, and the patcher query
// gives null.
TEST(UninstalledInterfaces, AnswerNothingFoundAndCancelled)
{
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    EXPECT_NE(interface_open_dialog(name, &path, nullptr, nullptr, 0), 0);
    EXPECT_NE(interface_getfolder(&path), 0);
    EXPECT_EQ(interface_xpcoll_filesearch("x", 0, &path, nullptr, nullptr, 0, name), -1);
    EXPECT_EQ(interface_jpatcher_get_toppatcher(nullptr), nullptr);
    EXPECT_EQ(interface_wind_allclean(), 0);
}

TEST(StartupEnvironment, LangIsRemovedAndTheLocaleIsAUtf8One)
{
    // A LANG with a different language and encoding is set first, so that its removal can be seen
    // and a locale taken from it would fail the checks below.
    setenv("LANG", "fr_FR.ISO-8859-1", 1);
    vek_startup_fixenvironment();
    EXPECT_EQ(std::getenv("LANG"), nullptr);
    const char *locale = vek_startup_locale();
    EXPECT_TRUE(!std::strcmp(locale, "en_US.UTF-8") || !std::strcmp(locale, "C.UTF-8")) << locale;
    // With a null name setlocale only reports the current locale, so this shows that start-up
    // really applied the one it names. The "C" locale, with which a C program starts, is then set
    // again for later tests.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), locale);
    std::setlocale(LC_ALL, "C");
}

} // namespace
