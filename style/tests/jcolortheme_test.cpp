// Colour files and themes: reading colours in create and update mode,
// the style defaults a theme may carry, damaged files changing nothing,
// writing the present colours atomically, and the "themecolor" box
// following and setting named colours.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "style/jcolor.h"
#include "style/jcolortheme.h"
#include "style/boxcolor.h"
#include "style/style.h"
#include "kernel/core.h"
#include "kernel/external.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/searchpath.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/recorder.h"
#include "tests/support/tempfolder.h"

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

using namespace stest;

namespace {

using vektest::S;

// The colour file functions take a folder as a numeric path id, while the temporary folder knows
// only its native path.
short folder_id(const std::string &native) { return path_new_from_folder(native.c_str()); }

// An unknown id gives -1 in all components, because jcolor_getcolor leaves its outputs alone when
// it fails.
_jrgba on_of(const char *id)
{
    _jrgba on = {-1, -1, -1, -1}, off;
    jcolor_getcolor(S(id), &on, &off);
    return on;
}

} // namespace

// The interface file creates entries; the theme, read afterwards, updates them. Both calls can
// return an error and still have taken the colours in.
TEST(ColourFiles, ColoursAreReadInCreateAndUpdateMode)
{
    vektest::TempFolder t;
    // Components may be bytes or fractions: 255, 128, 0 is read as 1, 128/255, 0, and three
    // components mean full alpha. A list item that isn't a dictionary, or has no id, is skipped
    // without stopping the rest.
    t.file("vekcolors.json", R"({"colors": [
        {"id": "tt_int", "oncolor": [255, 128, 0], "offcolor": [1.0, 1.0, 1.0, 1.0], "label": "TT Int", "category": "Patching"},
        {"id": "tt_plain", "oncolor": [0.25, 0.5, 0.75, 0.5, 9]},
        "not a colour", {"oncolor": [1, 1, 1]}]})");
    t.file("theme.vektheme", R"({"colors": [{"id": "tt_int", "oncolor": [0.0, 0.0, 1.0, 1.0]},
        {"id": "tt_new", "oncolor": [0.5, 0.5, 0.5, 1.0]}]})");
    short f = folder_id(t.root());
    EXPECT_NE(jcolor_interface_fromfile("vekcolors.json", f), VEK_ERR_NONE) << "read with style defaults it lacks";
    _jrgba c = on_of("tt_int");
    EXPECT_DOUBLE_EQ(c.red, 1.0);
    EXPECT_NEAR(c.green, 128 / 255., 1e-12);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    _jrgba plain = on_of("tt_plain");
    EXPECT_DOUBLE_EQ(plain.alpha, 0.5) << "a fifth number is ignored";
    // An entry created without an off colour gets the flag that says it has none.
    EXPECT_TRUE(jcolor_lookup(S("tt_plain"))->flags & JCOLOR_FLAG_NOOFFCOLOR);

    // A theme without an off colour clears the entry's; labels stay; unknown ids are hidden.
    EXPECT_NE(jcolor_loadtheme("theme.vektheme", f, JCOLOR_THEME_STYLEDEFAULTS), VEK_ERR_NONE)
        << "colours but no style defaults";
    _jcolor *e = jcolor_lookup(S("tt_int"));
    EXPECT_DOUBLE_EQ(e->oncolor.blue, 1.0);
    // The interface file gave this off colour an alpha of 1.0; the theme leaves the off colour
    // out, which resets it to 0.
    EXPECT_DOUBLE_EQ(e->offcolor.alpha, 0.0);
    EXPECT_EQ(e->label, S("TT Int"));
    EXPECT_EQ(jcolor_lookup(S("tt_new"))->visibility, S("hidden"));
    // The same file loads without an error when the caller doesn't ask for style defaults.
    EXPECT_EQ(jcolor_loadtheme("theme.vektheme", f, 0), VEK_ERR_NONE);
}

// Covers three ways to fail: a file cut off in the middle, one that isn't JSON, and one that
// doesn't exist.
TEST(ColourFiles, ADamagedOrMissingFileIsReportedByNameAndChangesNothing)
{
    vektest::TempFolder t;
    t.file("good.vektheme", R"({"colors": [{"id": "tt_keep", "oncolor": [0.1, 0.1, 0.1, 1.0]}]})");
    // The broken text already contains tt_keep with 0.9, so a loader that applied colours while
    // still parsing would be caught by the check for 0.1.
    t.file("cut.vektheme", R"({"colors": [{"id": "tt_keep", "oncolor": [0.9, 0.9)");
    t.file("junk.vektheme", "\x01\x02 not json");
    short f = folder_id(t.root());
    // The result isn't checked, because the file has no style defaults and the call returns an
    // error although the colour is read.
    jcolor_interface_fromfile("good.vektheme", f);
    for (const char *bad : {"cut.vektheme", "junk.vektheme", "missing.vektheme"}) {
        // A new capture for each file, so that one file's message can't pass for another's.
        PostCapture posts;
        EXPECT_NE(jcolor_loadtheme(bad, f, 0), VEK_ERR_NONE) << bad;
        EXPECT_NEAR(on_of("tt_keep").red, 0.1, 1e-12) << bad;
        bool named = false;
        for (const std::string &line : posts.texts())
            named |= line.find(bad) != std::string::npos;
        EXPECT_TRUE(named) << bad;
    }
}

TEST(ColourFiles, ASavedThemeListsColoursByIdWithoutThemeColoursAndReadsBack)
{
    vektest::TempFolder t;
    short f = folder_id(t.root());
    _jrgba red = {1, 0, 0, 1};
    // tt_b is registered before tt_a, so finding tt_a first in the file proves sorting by id and
    // not by creation.
    jcolor_newnotify(S("tt_b"), &red, &red, 0, "TT B", "Patching", nullptr);
    jcolor_newnotify(S("tt_a"), &red, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    jcolor_newnotify(S("theme_tt"), &red, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "T", "Vek Theme Colors", "essential");
    ASSERT_EQ(jcolor_savetheme("saved.vektheme", f, 6), VEK_ERR_NONE);
    std::string text = t.read("saved.vektheme");
    EXPECT_EQ(text.find("theme_tt"), std::string::npos);
    EXPECT_LT(text.find("tt_a"), text.find("tt_b"));
    EXPECT_NE(text.find("styledefaults"), std::string::npos);
    EXPECT_EQ(text.find("visibility"), std::string::npos);
    // The saved file carries style defaults, so reading it back with the flag that asks for them
    // succeeds.
    EXPECT_EQ(jcolor_loadtheme("saved.vektheme", f, JCOLOR_THEME_STYLEDEFAULTS), VEK_ERR_NONE);
    // A theme name has to be a plain file name: one that climbs to the parent folder or points
    // into a subfolder is refused, and nothing is written outside.
    for (const char *bad : {"../out.vektheme", "a/b.vektheme", ""}) {
        PostCapture posts;
        EXPECT_NE(jcolor_savetheme(bad, f, 6), VEK_ERR_NONE) << bad;
    }
    EXPECT_FALSE(t.exists("../out.vektheme"));
    // Loading a theme with style defaults changes the global style, so it is reset for the tests
    // that follow.
    style_resetdefault();
}

TEST(ColourFiles, ThemesAreFoundInTheThemesFolderAndTheDefaultOneLoaded)
{
    vektest::TempFolder t;
    t.file("themes/default.vektheme", R"({"colors": [{"id": "tt_default", "oncolor": [0.0, 1.0, 0.0, 1.0]}]})");
    t.file("themes/night.vektheme", R"({"colors": []})");
    t.file("themes/readme.txt", "x");
    // Looks in the "themes" folder below the given one, collects the theme files and loads the
    // default theme, which is why tt_default is green straight afterwards.
    jcolor_initthemes(folder_id(t.root()));
    char *names = nullptr;
    jcolor_theme_getenumstring(&names);
    ASSERT_TRUE(names);
    // The names come without their extension, separated by spaces, and readme.txt is ignored.
    EXPECT_STREQ(names, "default night");
    // The string is allocated for the caller.
    sysmem_freeptr(names);
    EXPECT_EQ(jcolor_gettheme(), S("default"));
    EXPECT_DOUBLE_EQ(on_of("tt_default").green, 1.0);
    jcolor_settheme(S("night"));
    EXPECT_EQ(jcolor_gettheme(), S("night"));
}

// The application's interface step reads the interface colour file and
// the installed themes from the "interfaces" folder; a theme loaded later
// reaches every theme colour box that follows one of its colours.
TEST(ColourFiles, TheInterfaceStartUpStepReadsTheColourFileAndTheThemes)
{
    vektest::TempFolder t;
    t.file("interfaces/vekcolors.json", R"({"colors": [{"id": "tt_iface", "oncolor": [0.0, 0.0, 1.0, 1.0],
        "label": "TT Interface", "category": "Patching"}], "styledefaults": {}})");
    t.file("interfaces/themes/default.vektheme", R"({"colors": []})");
    t.file("interfaces/themes/red.vektheme", R"({"colors": [{"id": "tt_iface", "oncolor": [1.0, 0.0, 0.0, 1.0]}],
        "styledefaults": {}})");
    // style_interface_init takes no folder and finds "interfaces" through the search path, so the
    // folder has to be added first.
    path_searchpath_add(folder_id(t.path("interfaces")), 0);
    style_interface_init();
    EXPECT_DOUBLE_EQ(on_of("tt_iface").blue, 1.0);
    EXPECT_EQ(jcolor_themecount(), 2);

    atom arg;
    atom_setsym(&arg, S("tt_iface"));
    // Made after the start-up step, so that tt_iface is already registered when the box looks for
    // it.
    object *box = (object *)object_new_typed(S("box"), S("themecolor"), 1, &arg);
    ASSERT_TRUE(box);
    vektest::Recorder r(2);
    r.listen(box, 0, 0);
    r.listen(box, 1, 1);
    // jcolor_loadtheme needs the id of the folder that holds the file, so "themes" is resolved
    // below "interfaces" first.
    short themes = 0;
    ASSERT_EQ(path_getpath(folder_id(t.path("interfaces")), "themes", &themes), 0);
    EXPECT_EQ(jcolor_loadtheme("red.vektheme", themes, JCOLOR_THEME_STYLEDEFAULTS), VEK_ERR_NONE);
    // The order is part of the check: outlet 1 sends its bang before outlet 0 sends the new
    // colour.
    EXPECT_EQ(r.take(), (std::vector<std::string>{"1 bang", "0 list 1. 0. 0. 1."}));
    object_free(box);
    // The search path is global, and the temporary folder must not stay on it for later tests.
    path_searchpath_clear();
}

namespace {

// Global because the refresh method gets only the object and has no other place to count. Tests
// set it to 0 before they rely on it.
long s_refreshes = 0;
void standin_refresh(object *) { s_refreshes++; }

// An object standing in for the `vek` object, whose class takes the preferences.
struct StandInVek {
    void *was = VEK_SYM("vek")->thing;
    object *vek = nullptr;
    StandInVek()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("tt_vekstandin", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
            class_addmethod(k, (method)standin_refresh, "refresh", 0);
            class_register(S("nobox"), k);
            return k;
        }();
        vek = (object *)object_alloc(c);
        VEK_SYM("vek")->thing = vek;
    }
    // The old binding is restored before the object is freed, so the symbol doesn't point at freed
    // memory in between.
    ~StandInVek()
    {
        VEK_SYM("vek")->thing = (object *)was;
        object_free(vek);
    }
};

} // namespace

// Checks that the preferences are defined with their category and saved, that setting the theme
// only records its name, and at which values the host's file is loaded.
TEST(ColourFiles, ThemePreferencesRecordTheThemeAndFollowTheHostsFile)
{
    StandInVek v;
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    char file[VEK_PATH_MAX] = {0};
    path_toabsolutesystempath(prefs, "followtarntheme.vektheme", file);
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything reads it.
        std::ofstream(file) << R"({"colors": [{"id": "tt_host", "oncolor": [0.0, 0.0, 1.0, 1.0]}], "styledefaults": {}})";
    }
    // Starts grey, so a blue of 0.5 means the host's file hasn't been loaded and 1.0 means it has.
    _jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(S("tt_host"), &grey, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    jcolor_theme_initpreferences();
    EXPECT_EQ(object_attr_getsym(v.vek, S("colortheme")), jcolor_gettheme());
    for (const char *pref : {"colortheme", "followtarntheme"}) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(v.vek, S(pref), S("category"), &ac, &av), VEK_ERR_NONE) << pref;
        EXPECT_EQ(atom_getsym(av), S("Interface"));
        sysmem_freeptr(av);
        EXPECT_EQ(object_attr_attr_getlong(v.vek, S(pref), S("save")), 1) << pref;
    }
    object_attr_setsym(v.vek, S("colortheme"), S("tt_other"));
    EXPECT_EQ(jcolor_gettheme(), S("tt_other")) << "recorded; nothing is loaded";
    EXPECT_DOUBLE_EQ(on_of("tt_host").blue, 0.5);

    s_refreshes = 0;
    object_attr_setlong(v.vek, S("followtarntheme"), 1);
    EXPECT_DOUBLE_EQ(on_of("tt_host").blue, 0.5) << "On loads only when the host started us";
    jcolor_theme_initpreferences();   // defined again: the stored 1 goes to the new setter
    EXPECT_EQ(object_attr_getlong(v.vek, S("followtarntheme")), 1);
    EXPECT_DOUBLE_EQ(on_of("tt_host").blue, 0.5);
    EXPECT_EQ(s_refreshes, 0);
    // Setting 2 loads the file at once and asks for one refresh, where 1 did neither.
    object_attr_setlong(v.vek, S("followtarntheme"), 2);
    EXPECT_DOUBLE_EQ(on_of("tt_host").blue, 1.0) << "Persist loads the host's theme";
    EXPECT_EQ(s_refreshes, 1);
    object_attr_setlong(v.vek, S("followtarntheme"), 0);

    // The host's file left as a named pipe: refused by name, nothing waits for a writer.
    std::remove(file);
    // mkfifo fails if the path already exists, so the regular file had to be removed just before.
    ASSERT_EQ(mkfifo(file, 0644), 0);
    {
        PostCapture posts;
        object_attr_setlong(v.vek, S("followtarntheme"), 2);
        EXPECT_TRUE(posts.contains(std::string("colour file ") + file + ": a named pipe, not a regular file", 1));
    }
    object_attr_setlong(v.vek, S("followtarntheme"), 0);
    jcolor_settheme(S("default"));
    std::remove(file);
}

// "loadtheme" takes a theme from the interface folder's themes and asks
// the windows to paint again; one it can't read changes nothing.
TEST(ColourFiles, TheLoadThemeMessageTakesAThemeAndRefreshesTheWindows)
{
    StandInVek v;
    static bool given = false;
    if (!given)
        run_class_registration_with_name(object_class(v.vek), "vek");   // the colour layer's vek messages
    given = true;
    vektest::TempFolder t;
    t.file("interfaces/themes/blue.vektheme", R"({"colors": [{"id": "tt_msg", "oncolor": [0.0, 0.0, 1.0, 1.0]}],
        "styledefaults": {}})");
    t.file("interfaces/themes/broken.vektheme", R"({"colors": [{"id": "tt_msg", "oncolor": [1.0, )");
    _jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(S("tt_msg"), &grey, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
    path_searchpath_add(folder_id(t.path("interfaces")), 0);
    s_refreshes = 0;
    atom name;
    {
        PostCapture posts;
        atom_setsym(&name, S("broken"));
        typedmess(v.vek, S("loadtheme"), 1, &name);
        std::vector<std::string> texts = posts.texts();
        // Exactly one message is required, and the test must stop otherwise, since texts[0] is
        // read next.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("broken.vektheme"), std::string::npos) << texts[0];
    }
    // The broken file already contains a red tt_msg, so 0.5 shows that no part of it was applied;
    // a failed load must not ask for a refresh either.
    EXPECT_DOUBLE_EQ(on_of("tt_msg").blue, 0.5);
    EXPECT_EQ(s_refreshes, 0);
    // A name that would reach outside the themes folder is refused as it is.
    t.file("outside.vektheme", R"({"colors": [{"id": "tt_msg", "oncolor": [0.0, 1.0, 0.0, 1.0]}], "styledefaults": {}})");
    // The first name would reach the file just written, which would turn tt_msg green and its blue
    // to 0. The second leads back into the themes folder but is refused all the same: the name is
    // judged, not where it ends up. A name of blanks is refused too.
    for (const char *bad : {"../../outside", "../themes/blue", "..", "   "}) {
        PostCapture posts;
        atom_setsym(&name, S(bad));
        typedmess(v.vek, S("loadtheme"), 1, &name);
        EXPECT_TRUE(posts.contains(std::string("loadtheme: theme name ") + bad + " can't name a file in the themes folder", 1))
            << bad;
    }
    EXPECT_DOUBLE_EQ(on_of("tt_msg").blue, 0.5);
    atom_setsym(&name, S("blue"));
    // The message takes the bare name and the extension is added when the file is looked for. A
    // good load after the refusals changes the colour and refreshes once.
    typedmess(v.vek, S("loadtheme"), 1, &name);
    EXPECT_DOUBLE_EQ(on_of("tt_msg").blue, 1.0);
    EXPECT_EQ(s_refreshes, 1);
    path_searchpath_clear();
}

TEST(ThemeColour, ReportsSetsAndFollowsANamedColour)
{
    themecolor_initclass();
    _jrgba green = {0, 1, 0, 1};
    jcolor_newnotify(S("tt_follow"), &green, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "TT Follow", "Patching", nullptr);
    atom arg;
    atom_setsym(&arg, S("tt_follow"));
    object *a = (object *)object_new_typed(S("box"), S("themecolor"), 1, &arg);
    atom_setsym(&arg, S("TT Follow"));   // by label
    object *b = (object *)object_new_typed(S("box"), S("themecolor"), 1, &arg);
    // A box without a colour name, used below to show what such a box ignores and what it can
    // still do.
    object *other = (object *)object_new_typed(S("box"), S("themecolor"), 0, nullptr);
    ASSERT_TRUE(a && b && other);
    vektest::Recorder ra(2), rb(2);
    for (long i = 0; i < 2; i++) {
        ra.listen(a, i, i);
        rb.listen(b, i, i);
    }
    // A bang reports the present colour from outlet 0 only; the bang from outlet 1 is kept for
    // changes.
    object_method(a, S("bang"));
    object_method(b, S("bang"));
    EXPECT_EQ(ra.take(), std::vector<std::string>{"0 list 0. 1. 0. 1."});
    EXPECT_EQ(rb.take(), std::vector<std::string>{"0 list 0. 1. 0. 1."});

    // Holds four atoms, 1, 0, 0, 1, in spite of its name. The first send passes three of them,
    // which is too few for a colour.
    atom three[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(three + i, i == 0 || i == 3 ? 1 : 0);
    typedmess(a, S("list"), 3, three);
    typedmess(other, S("list"), 4, three);
    EXPECT_TRUE(ra.take().empty()) << "three numbers, or no name: nothing";
    // A message named like a colour sets that colour, even from a box that follows none. Both
    // followers then report it, the one linked by id and the one linked by label.
    typedmess(other, S("tt_follow"), 4, three);
    EXPECT_EQ(ra.take(), (std::vector<std::string>{"1 bang", "0 list 1. 0. 0. 1."}));
    EXPECT_EQ(rb.take(), (std::vector<std::string>{"1 bang", "0 list 1. 0. 0. 1."}));
    {
        PostCapture posts;
        // A message the box doesn't know is taken for a colour name, so the complaint is about the
        // colour and not the message.
        typedmess(a, S("tt_nosuch"), 0, nullptr);
        EXPECT_TRUE(posts.contains("unknown color name 'tt_nosuch'"));
    }
    for (object *o : {a, b, other})
        object_free(o);
}

// The palette is shared, so entry 3 is read before it is changed and put back at the end.
TEST(BoxColours, OnlyEntriesOneToFifteenChangeAndLookUpIsExact)
{
    boxcolor16 grey = {43690, 43690, 43690}, near = {43690, 43690, 43691}, red = {65280, 0, 0}, out = {};
    EXPECT_EQ(boxcolor_rgb2index(&grey), 0);
    // Differs from entry 0 by one in blue alone (43691 against 43690) and isn't found, so there is
    // no nearest match.
    EXPECT_EQ(boxcolor_rgb2index(&near), -1);
    // Indexes 0 and 16 lie just outside the range that can be changed, and both calls have to be
    // ignored.
    boxcolor_setcolor(0, &red, 0);
    boxcolor_setcolor(16, &red, 0);
    {
        PostCapture posts;
        box_getcolor(nullptr, 0, &out);
    }
    EXPECT_EQ(out.red, 43690) << "entry 0 never changes";
    boxcolor16 was = {};
    palette_getcolor(nullptr, 47, &was);
    EXPECT_EQ(was.red, 24243);
    box_getcolor(nullptr, 3, &was);
    boxcolor_setcolor(3, &red, 0);
    EXPECT_EQ(boxcolor_rgb2index(&red), 3);
    boxcolor_setcolor(3, &was, 0);
}

// The file keeps the high byte of each 16-bit component: 0x1200, 0x3400, 0x5600 are written as 18,
// 52, 86.
TEST(BoxColours, SavingWritesSixteenLinesWithTheHighBytes)
{
    boxcolor16 was = {}, c = {0x1200, 0x3400, 0x5600};
    box_getcolor(nullptr, 15, &was);
    // The last argument is 1 here so that the change is also written to the preferences file.
    boxcolor_setcolor(15, &c, 1);
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    char file[VEK_PATH_MAX] = {0};
    path_toabsolutesystempath(prefs, "vekboxcolors.txt", file);
    std::string text = vektest::read_file(file);
    long lines = 0;
    // Counts line ends, so the last of the sixteen lines needs one too.
    for (char ch : text)
        lines += ch == '\n';
    EXPECT_EQ(lines, 16) << text;
    EXPECT_NE(text.find("boxcolor 15 18 52 86 0"), std::string::npos) << text;
    // Saves again, so the file as well as the palette gets the old colour back.
    boxcolor_setcolor(15, &was, 1);
}
