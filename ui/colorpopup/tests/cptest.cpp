// The colour popup tests' fixture (see cptest.h).
#include "ui/colorpopup/tests/cptest.h"

#include "environment/simpleprefs.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jbox.h"
#include "ui/colour/colour.h"
#include "ui/colour/filldemo.h"
#include "ui/desktop/desktop.h"
#include "ui/inspector/inspector.h"
#include "ui/popupmenu/jpopupmenu.h"

namespace cptest {

// Builds the state the popup tests share and drives the popup without a mouse. SetUp registers the
// classes, loads a locked patcher with one colour well and answers menus in advance; open() then
// makes the popup whose boxes part() finds by role. Clicks are sent by looking up a box's mouse
// method and calling it directly, so neither hit testing nor the desktop takes part. TearDown
// undoes this in the reverse direction.
void classes_register()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    jpopupholder_initclass();
    jinspector_initclass();
    vekcolour_init();
    filldemo_initclass();
    simpleprefs_init();
    vekcolorpopup_init();
}

vektest::TempFolder &files()
{
    static vektest::TempFolder folder("vek-colorpopup");
    return folder;
}

short files_path()
{
    // 0 stands for a path not made yet, so the folder is turned into a path number once and then
    // reused.
    static short path = 0;
    if (!path)
        path = path_new_from_folder(files().root().c_str());
    return path;
}

_jrgba rgba_of(object *o, const char *attr)
{
    // Starts outside the colour range, so an attribute that can't be read fails expect_rgba
    // instead of passing as black.
    double v[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(o, gensym(attr), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

void expect_rgba(const _jrgba &got, double r, double g, double b, double a, const char *what)
{
    EXPECT_NEAR(got.red, r, 1e-4) << what;
    EXPECT_NEAR(got.green, g, 1e-4) << what;
    EXPECT_NEAR(got.blue, b, 1e-4) << what;
    EXPECT_NEAR(got.alpha, a, 1e-4) << what;
}

void PopupTest::SetUp()
{
    classes_register();
    load(viewtest::document({viewtest::box("colorwell", "w", 20, 20, 40, 20,
                                           "\"color\": [0.2, 0.4, 0.6, 1], \"captiontext\": \"Color\"")},
                            {}, "\"locked\": 1"));
    well = (object *)jbox_get_object(boxnamed("w"));
    vekpopup_setanswerer([](const juce::PopupMenu &) { return 0; });
}

void PopupTest::TearDown()
{
    // The answerer set by answer() holds this fixture's address, so it goes before the fixture
    // does.
    vekpopup_setanswerer(nullptr);
    // Asks for the popup that is open now, since a test may have replaced or freed the one it
    // opened.
    if (object *p = colorpopup_current())
        object_free(p);
    popup = nullptr;
    viewtest::pump();
    viewtest::ViewTest::TearDown();
}

object *PopupTest::open(long flags) { return open_at(flags, {100, 100, 40, 20}); }

object *PopupTest::open_at(long flags, const _rect &owner)
{
    popup = colorpopup_open(well, 0, flags, view(), &owner);
    return popup;
}

void PopupTest::click_grid(int column, int row, long modifiers)
{
    object *grid = part("grid");
    ASSERT_NE(grid, nullptr);
    auto down = (void (*)(object *, object *, _pt, long))zgetfn(grid, gensym("mousedown"));
    auto up = (void (*)(object *, object *, _pt, long))zgetfn(grid, gensym("mouseup"));
    // The middle of a swatch in a grid of 198 by 58 with 10 columns and 3 rows: (4, 1) gives 19.8
    // * 4.5 = 89.1 and 19.33 * 1.5 = 29.
    const _pt pt = {198.0 / 10 * (column + 0.5), 58.0 / 3 * (row + 0.5)};
    down(grid, colorpopup_getview(popup), pt, modifiers);
    up(grid, colorpopup_getview(popup), pt, modifiers);
}

void PopupTest::press(const char *role)
{
    object *b = part(role);
    ASSERT_NE(b, nullptr) << role;
    auto down = (void (*)(object *, object *, _pt, long))zgetfn(b, gensym("mousedown"));
    down(b, colorpopup_getview(popup), _pt{1, 1}, 0);
}

void PopupTest::release(const char *role)
{
    object *b = part(role);
    ASSERT_NE(b, nullptr) << role;
    auto up = (void (*)(object *, object *, _pt, long))zgetfn(b, gensym("mouseup"));
    up(b, colorpopup_getview(popup), _pt{1, 1}, 0);
}

void PopupTest::answer(const std::string &prefix)
{
    // The prefix is captured by value because the menu is shown after answer() has returned. The
    // answerer stays for later menus too, until another is set.
    vekpopup_setanswerer([this, prefix](const juce::PopupMenu &m) {
        shown.clear();
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const juce::PopupMenu::Item &i = it.getItem();
            shown.push_back({i.itemID, i.text.toStdString(), i.isTicked, i.isEnabled, i.isSectionHeader});
            // The first match wins. An empty prefix matches nothing, so the menu is recorded in
            // shown and then dismissed with 0.
            if (!chosen && !prefix.empty() && i.text.startsWith(juce::String::fromUTF8(prefix.c_str())))
                chosen = i.itemID;
        }
        return chosen;
    });
}

} // namespace cptest
