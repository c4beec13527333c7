// "Interface Colors": a colour row sets the named colour and tells its
// followers, an off row changes the off colour quietly, the style's
// colours are rows but not its fill keys, and colour files save, list and
// load (unknown keys skipped, names with separators refused).
#include "ui/dataview/colourcell.h"
#include "ui/colorpopup/tests/cptest.h"

#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "environment/questions.h"
#include "ui/inspector/inspector.h"

#include <functional>
#include <typeinfo>

#include <fstream>

using namespace cptest;

namespace {

// Drives the colour editor through its attributes, messages and file functions, and checks the
// results in the named colours, on a linked object and on disk. The fixture registers two test
// colours, one with an off colour and one without, and a small follower class whose "bg" can be
// linked to a named colour. Tests that expect a refusal also check that something was posted. The
// last fixture opens the real window and so needs a display.
struct t_follower {
    object ob;
    _jrgba bg;
};
vekclass *s_follower;

// Reads one setting of an attribute, such as its label, as text. "(none)" means the setting
// couldn't be read, which differs from an empty value. Both the atoms and the text are allocated
// for the caller and freed here.
std::string setting(object *o, const char *attr, const char *name)
{
    long ac = 0, size = 0;
    atom *av = nullptr;
    char *text = nullptr;
    if (object_attr_attr_getvalueof(o, gensym(attr), gensym(name), &ac, &av) != VEK_ERR_NONE)
        return "(none)";
    atom_gettext(ac, av, &size, &text, 0);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    return s;
}

std::string save_folder()
{
    char path[512] = "";
    path_toabsolutesystempath(coloreditor_savefolder(), "", path);
    std::string s = path;
    // Trailing slashes go so that tests can append "/name"; a bare "/" is kept.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

class ColorEditor : public PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        const _jrgba on = {0.1, 0.1, 0.1, 1}, off = {0.3, 0.3, 0.3, 1};
        // The only test colour with an off colour, a label and a category, so the tests can check
        // that its off row takes over both texts.
        jcolor_new(gensym("ce_test"), &on, &off, 0, "Test Colour", "Testing", nullptr);
        // Has no label, so its row is expected to fall back to the colour's own name.
        jcolor_new(gensym("ce_plain"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr, nullptr);
        coloreditor_initclass();
        editor = (object *)object_new(gensym("nobox"), gensym("coloreditor"));
        // The class stays registered after a test ends, so only the first SetUp creates it.
        if (!s_follower) {
            s_follower = class_new("cefollower", (method)make, nullptr, sizeof(t_follower), nullptr, 0L);
            // Four float64 values at the offset of bg match the four doubles of _jrgba, so a
            // linked colour is written straight into the struct.
            class_addattr(s_follower, attr_offset_array_new("bg", gensym("float64"), 4, 0, nullptr, nullptr, -1,
                                                            (long)offsetof(t_follower, bg)));
            class_register(gensym("nobox"), s_follower);
        }
    }
    static void *make() { return object_alloc(s_follower); }
    _jrgba row(const char *name) { return rgba_of(editor, name); }
    void set(const char *name, double r, double g, double b, double a)
    {
        const double v[4] = {r, g, b, a};
        object_attr_setdouble_array(editor, gensym(name), 4, v);
    }
    object *editor = nullptr;
};

TEST_F(ColorEditor, ARowSetsTheNamedColourAndItsFollowersAndOffRowsAreQuiet)
{
    ASSERT_NE(editor, nullptr);
    // Asking for a new editor must give back the existing one, which is also bound to the symbol
    // checked next.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("coloreditor")), editor) << "one editor";
    EXPECT_EQ(gensym("__coloreditor__")->thing, editor);
    auto *f = (t_follower *)object_new(gensym("nobox"), gensym("cefollower"));
    // From here a change of ce_test should reach f->bg without any call from the test.
    jcolor_linkcolor(f, gensym("ce_test"), gensym("bg"));
    set("ce_test", 1, 0, 0, 1);
    _jrgba on, off;
    jcolor_getcolor(gensym("ce_test"), &on, &off);
    expect_rgba(on, 1, 0, 0, 1, "the named colour");
    expect_rgba(f->bg, 1, 0, 0, 1, "a linked attribute follows at once");
    set("ce_test_off", 0, 1, 0, 1);
    jcolor_getcolor(gensym("ce_test"), &on, &off);
    expect_rgba(off, 0, 1, 0, 1, "the off colour");
    // The follower still shows red from the first change; green here would mean that the off
    // colour had been sent out.
    expect_rgba(f->bg, 1, 0, 0, 1, "no notice for the off colour");
    expect_rgba(row("ce_test_off"), 0, 1, 0, 1, "read back");
    object_free(f);

    EXPECT_EQ(object_attr_get(editor, gensym("ce_plain_off")), nullptr) << "no off row without an off colour";
    EXPECT_EQ(setting(editor, "ce_test_off", "label"), "\"Test Colour (off)\"");
    EXPECT_EQ(setting(editor, "ce_test_off", "category"), "Testing");
    EXPECT_EQ(setting(editor, "ce_plain", "label"), "ce_plain");
    EXPECT_EQ(setting(editor, "ce_plain", "default"), "0.1 0.1 0.1 1.");
    for (long i = 0; i < style_defaultcolor_count(); i++) {
        const style_defaultcolor *d = style_defaultcolor_get(i);
        const bool fill = std::strstr(d->name, "bgfillcolor_") != nullptr;
        // Checks both directions: a style colour has a row, and a fill key has none.
        EXPECT_EQ(object_attr_get(editor, gensym(d->name)) != nullptr, !fill) << d->name;
    }
}

TEST_F(ColorEditor, AColourFileRestoresEveryColourAndSkipsUnknownKeys)
{
    set("ce_test", 0.25, 0.5, 0.75, 1);
    const style_defaultcolor *style = nullptr;
    // Takes the first style colour that isn't a fill key, since fill keys have no row to set or
    // read.
    for (long i = 0; i < style_defaultcolor_count() && !style; i++)
        if (!std::strstr(style_defaultcolor_get(i)->name, "bgfillcolor_"))
            style = style_defaultcolor_get(i);
    ASSERT_NE(style, nullptr);
    set(style->name, 0.5, 0.5, 0.5, 1);
    // Saved under the bare name and loaded below as "mine.vekcolors", so saving has to add the
    // ending.
    ASSERT_EQ(coloreditor_savenamed("mine"), 0);
    set("ce_test", 0, 0, 0, 1);
    set(style->name, 0, 0, 0, 1);
    // Both colours were set to black after the save, so only the file can bring the earlier values
    // back.
    ASSERT_EQ(coloreditor_loadcolorfile("mine.vekcolors"), 0);
    expect_rgba(row("ce_test"), 0.25, 0.5, 0.75, 1, "a named colour");
    expect_rgba(row(style->name), 0.5, 0.5, 0.5, 1, "a style colour");

    // Written by hand to hold one good value, one key no colour has and one value out of range: 5
    // must load as 1 and -2 as 0.
    _dictionary *d = dictionary_fromjson(R"({"ce_test": [0, 1, 0, 1], "no_such_colour": [1, 1, 1, 1],
                                             "ce_plain": [5, -2, 0.5, 1]})");
    ASSERT_EQ(dictionary_write(d, "other.vekcolors", coloreditor_savefolder()), VEK_ERR_NONE);
    object_free(d);
    // An unknown key doesn't make the load fail; the result is still 0.
    EXPECT_EQ(coloreditor_loadcolorfile("other.vekcolors"), 0);
    expect_rgba(row("ce_test"), 0, 1, 0, 1, "the known key");
    expect_rgba(row("ce_plain"), 1, 0, 0.5, 1, "values clamped");

    symbol **names = nullptr;
    const long n = coloreditor_getcolorfiles(&names);
    std::vector<std::string> listed;
    // The names are copied into strings before the array, which the caller owns, is freed.
    for (long i = 0; i < n; i++)
        listed.push_back(names[i]->name);
    sysmem_freeptr(names);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "mine.vekcolors"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "other.vekcolors"), listed.end());
}

TEST_F(ColorEditor, SaveColorsAsksForTheNameAndRefusesOnesThatLeaveTheFolder)
{
    const std::string folder = save_folder();
    EXPECT_NE(folder.find("customized-interfaces"), std::string::npos) << folder;
    std::string asked, offered;
    // Supplies the reply before the question is asked, so savecolors runs without a dialog, and
    // notes the message and the suggested name for the checks below.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        asked = q.message;
        offered = q.text;
        return VekAnswer(1, "asked");
    });
    {
        LogCapture log;
        PostCapture console;
        object_method(editor, gensym("savecolors"));
        const std::string logged = log.text();
        // The second search starts at this position, so the folder name has to follow "path is "
        // and not just appear somewhere in the log.
        const size_t at = logged.find("path is ");
        ASSERT_NE(at, std::string::npos) << "the folder goes to the log:\n" << logged;
        EXPECT_NE(logged.find("customized-interfaces", at), std::string::npos) << logged;
        for (const std::string &line : console.texts())
            EXPECT_EQ(line.find("path is"), std::string::npos) << "and not to the console: " << line;
    }
    EXPECT_EQ(asked, "Color Filename");
    EXPECT_EQ(offered, "untitled");
    EXPECT_TRUE(juce::File(folder + "/asked.vekcolors").existsAsFile());
    PostCapture posts;
    // The reply is accepted like the first one, so it is the name itself that has to be refused.
    vek_question_answer_in_advance([](const VekQuestion &) { return VekAnswer(1, "../outside"); });
    object_method(editor, gensym("savecolors"));
    // Looks in the parent folder, where the file would land if the name were used as a path.
    EXPECT_FALSE(juce::File(folder + "/../outside.vekcolors").exists());
    EXPECT_FALSE(posts.lines().empty()) << "the refusal is said";
    vek_question_answer_in_advance(0);
    object_method(editor, gensym("savecolors"));   // cancelled: nothing
    // Zero pending answers shows that the cancelled question was really asked and used up its
    // reply.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

TEST_F(ColorEditor, NamesThatLeaveTheFolderAndDamagedFilesChangeNothing)
{
    PostCapture posts;
    // Covers a step up, a subfolder, the parent itself and an empty name.
    for (const char *bad : {"../evil", "a/b", "..", ""})
        EXPECT_EQ(coloreditor_savenamed(bad), -1) << bad;
    // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk
    // before it is loaded.
    std::ofstream(save_folder() + "/broken.vekcolors") << "{\"ce_test\": [1, ";
    // Makes sure the -1 below comes from the damaged content and not from a missing file.
    ASSERT_TRUE(juce::File(save_folder() + "/broken.vekcolors").existsAsFile());
    set("ce_test", 0.5, 0.5, 0.5, 1);
    EXPECT_EQ(coloreditor_loadcolorfile("broken.vekcolors"), -1);
    // The file names ce_test, so a partial load would show up as a changed colour.
    expect_rgba(row("ce_test"), 0.5, 0.5, 0.5, 1, "unchanged");
    EXPECT_EQ(coloreditor_loadcolorfile("../broken.vekcolors"), -1);
    EXPECT_FALSE(posts.lines().empty()) << "refusals are said";
}

} // namespace

namespace {

class ColorEditorWindow : public ColorEditor {};

// The window shows its rows: the setting and value columns are visible and
// a colour row's value is a colour cell.
TEST_F(ColorEditorWindow, InterfaceColorsShowsItsColumnsAndColourCells)
{
    VEKTEST_NEEDS_DISPLAY();
    coloreditor_open();
    juce::Component *window = nullptr;
    // The window may appear only after messages have been handled, so the desktop is searched
    // again until one with this title turns up.
    vektest::run_until([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
            if (juce::Desktop::getInstance().getComponent(i)->getName() == "Interface Colors")
                window = juce::Desktop::getInstance().getComponent(i);
        return window != nullptr;
    });
    ASSERT_NE(window, nullptr);
    // Searches depth first and returns the first table found. It is a std::function because the
    // lambda calls itself by name.
    std::function<juce::TableListBox *(juce::Component *)> find = [&](juce::Component *c) -> juce::TableListBox * {
        if (auto *t = dynamic_cast<juce::TableListBox *>(c))
            return t;
        for (int i = 0; i < c->getNumChildComponents(); i++)
            if (juce::TableListBox *t = find(c->getChildComponent(i)))
                return t;
        return nullptr;
    };
    juce::TableListBox *table = find(window);
    ASSERT_NE(table, nullptr);
    juce::TableHeaderComponent &header = table->getHeader();
    // Passing true counts visible columns only.
    EXPECT_EQ(header.getNumColumns(true), 2) << "setting and value; the attribute name column stays hidden";
    // A separate inspector on the same editor, made to read its settings and freed at the end of
    // the test.
    object *single = singleinspector_new(coloreditor_get());
    EXPECT_EQ(object_attr_getfloat(singleinspector_getinspector(single), gensym("name_width")), 260);
    EXPECT_EQ(jpatcher_get_title(singleinspector_getpatcher(single)), gensym("Interface Colors"));
    EXPECT_EQ(object_attr_getsym(singleinspector_getpatcher(single), gensym("toolbarid")), gensym("coloreditorwindow"));
    int colourcells = 0;
    std::function<void(juce::Component *)> count = [&](juce::Component *c) {
        // The comparison adds 1 for each component that is a colour cell; the walk covers the
        // whole tree below the table.
        colourcells += dynamic_cast<ColorCustomComponent *>(c) != nullptr;
        for (int i = 0; i < c->getNumChildComponents(); i++)
            count(c->getChildComponent(i));
    };
    count(table);
    EXPECT_GT(colourcells, 0);
    object_free(single);
}

} // namespace
