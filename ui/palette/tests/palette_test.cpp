// The object palette: its size for the icon counts, the icons and tabs it
// builds from a description of the tests' own (at most six categories),
// choosing a category, the hover title with the insert key, and a release
// on an icon inserting that class at the middle of the owner view as one
// undo step.
#include "ui/palette/palettepopup.h"
#include "kernel/data/dicttext.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/desktop/desktop.h"
#include "ui/colour/colour.h"
#include "ui/inspector/inspector.h"
#include "ui/menus/keycommands.h"
#include "ui/patcherview/tests/viewtest.h"

#include <string>
#include <vector>

namespace {

TEST(PaletteLayout, TheSizeFollowsTheIconCountsAndTheCategories)
{
    struct Case {
        long categories, shown, widest;
        t_palettelayout want; // rows, columns, width, height
    } cases[] = {
        {1, 30, 30, {2, 15, 496, 113}}, // a last row of 13 of 17: fewer columns, fuller rows
        {1, 29, 29, {2, 15, 496, 113}}, // r = 12 is enough
        {1, 28, 28, {2, 17, 560, 113}}, // r = 11 is not
        {1, 10, 10, {1, 10, 336, 81}},
        {1, 5, 5, {1, 5, 240, 81}},     // narrow palettes keep 240
        {1, 17, 17, {1, 17, 560, 81}},
        {3, 9, 9, {1, 9, 304, 114}},    // tabs: the widest category in one row
        {0, 0, 0, {0, 17, 560, 49}},    // no description: an empty palette
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.categories) + " categories, " + std::to_string(k.shown) + " icons");
        const t_palettelayout l = palettepopup_layout(k.categories, k.shown, k.widest);
        EXPECT_EQ(l.rows, k.want.rows);
        EXPECT_EQ(l.columns, k.want.columns);
        EXPECT_EQ(l.width, k.want.width);
        EXPECT_EQ(l.height, k.want.height);
    }
}

// A description: one category a count, named "c0", "c1"...; the classes
// cycle through a few box classes, the first category's first being toggle.
_dictionary *description(const std::vector<long> &counts)
{
    static const char *const kClasses[] = {"toggle", "button", "message", "comment", "print"};
    std::string json = "{\"categories\": [";
    for (size_t i = 0; i < counts.size(); i++) {
        json += std::string(i ? ", " : "") + "{\"name\": \"c" + std::to_string(i) + "\", \"primary_classes\": [";
        for (long k = 0; k < counts[i]; k++)
            json += std::string(k ? ", " : "") + "\"" + kClasses[k % 5] + "\"";
        json += "], \"secondary_classes\": []}";
    }
    json += "]}";
    return dictionary_fromjson(json.c_str());
}

class PaletteTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        if (!vektest::have_display())
            GTEST_SKIP() << "no display: the palette opens a window";
        static bool done = false;
        if (!done) {
            jpopupholder_initclass();
            jinspector_initclass(); /* "tarn.line" */
            vekcolour_init();      /* "svgcolor" */
            vekcolorpopup_init();  /* "clickscreen" */
            palettepopup_initclass();
        }
        done = true;
        load(viewtest::document({}));
    }
    void TearDown() override
    {
        if (palette_)
            object_free(palette_);
        viewtest::ViewTest::TearDown();
    }
    // A palette of the description opened as its window, owned by the test view.
    object *open(const std::vector<long> &counts)
    {
        palette_ = (object *)object_new_typed(gensym("box"), gensym("palettepopup"), 0, nullptr);
        EXPECT_NE(palette_, nullptr);
        _dictionary *d = description(counts);
        palettepopup_setdescription(palette_, d);
        object_free(d);
        palettepopup_setownerview(palette_, view());
        object_method(palette_, gensym("dblclick"));
        return palettepopup_getpatcher(palette_);
    }
    // The palette's boxes of a class in the order they were made (a new box goes in front).
    std::vector<_jbox *> of_class(const char *cls) const
    {
        std::vector<_jbox *> out;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)palettepopup_getpatcher(palette_)); b;
             b = jbox_get_nextobject((_jbox *)b))
            if (jbox_get_vekclass((_jbox *)b) == gensym(cls))
                out.insert(out.begin(), (_jbox *)b);
        return out;
    }
    std::vector<_rect> shown_icons() const
    {
        std::vector<_rect> out;
        for (_jbox *b : of_class("svgcolor")) {
            _rect r{};
            jbox_get_patching_rect(b, &r);
            if (r.x >= 0)
                out.push_back(r);
        }
        return out;
    }
    static std::string text(_jbox *b)
    {
        long size = 0;
        char *t = nullptr;
        object_method(jbox_get_object(b), gensym("gettext"), &size, &t);
        std::string out = t ? t : "";
        sysmem_freeptr(t);
        return out;
    }
    object *palette_ = nullptr;
};

TEST_F(PaletteTest, TabsShowOneCategoryAtATimeAndAClickOnATabShowsItsIcons)
{
    object *p = open({4, 9, 6});
    ASSERT_NE(p, nullptr);
    double rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, gensym("defrect"), 4, rect);
    EXPECT_EQ(rect[2], 9 * 32 + 16);
    EXPECT_EQ(rect[3], 114);
    EXPECT_EQ(of_class("svgcolor").size(), 19u);
    std::vector<_rect> icons = shown_icons();
    ASSERT_EQ(icons.size(), 4u) << "only the first category's icons are on screen";
    EXPECT_EQ(icons[0].x, 12);
    EXPECT_EQ(icons[0].y, 45) << "below the tabs";
    EXPECT_EQ(icons[3].x, 3 * 32 + 12);
    std::vector<_jbox *> areas = of_class("clickscreen");
    ASSERT_EQ(areas.size(), 3u);
    object_method(palette_, gensym("clickscreen_mousedown"), areas[1], nullptr, nullptr, nullptr, nullptr);
    icons = shown_icons();
    ASSERT_EQ(icons.size(), 9u);
    EXPECT_EQ(icons[8].x, 8 * 32 + 12);
}

TEST_F(PaletteTest, ASeventhCategoryAndTheRestAreLeftOutWithAWarning)
{
    PostCapture posts;
    object *p = open({1, 1, 1, 1, 1, 1, 1, 2});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(of_class("svgcolor").size(), 6u);
    EXPECT_EQ(of_class("clickscreen").size(), 6u);
    bool warned = false;
    for (const std::string &t : posts.texts())
        warned = warned || t.find("8 categories: only the first 6 are shown") != std::string::npos;
    EXPECT_TRUE(warned);
    std::vector<_jbox *> areas = of_class("clickscreen");
    object_method(palette_, gensym("clickscreen_mousedown"), areas[5], nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown_icons().size(), 1u);
}

TEST_F(PaletteTest, HoveringShowsTheNameAndInsertKeyAndAReleaseInsertsTheClassInTheOwnerView)
{
    atom def[4];
    for (int i = 0; i < 4; i++)
        atom_setsym(def + i, gensym(i == 0 ? "t" : i == 1 ? "patcher" : i == 2 ? "insertobj" : "toggle"));
    keycommands_define(nullptr, gensym("definecommand"), 4, def, nullptr);
    ASSERT_NE(open({5}), nullptr);
    std::vector<_jbox *> icons = of_class("svgcolor");
    ASSERT_EQ(icons.size(), 5u);
    _jbox *title = of_class("comment")[0];
    struct Case {
        size_t icon;
        std::string title;
    } cases[] = {
        {0, "toggle  (\xe2\x80\x89t\xe2\x80\x89)"}, // the insert key between thin spaces
        {1, "button"},                              // no key: the name alone
    };
    for (const Case &k : cases) {
        object_notify(jbox_get_object(icons[k.icon]), gensym("mouseenter"), nullptr);
        EXPECT_EQ(text(title), k.title);
        object_notify(jbox_get_object(icons[k.icon]), gensym("mouseleave"), nullptr);
        EXPECT_EQ(text(title), "");
    }

    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    for (const char *cls : {"toggle", "print"}) {
        SCOPED_TRACE(cls);
        const size_t icon = std::string(cls) == "toggle" ? 0 : 4;
        object_notify(jbox_get_object(icons[icon]), gensym("mouseup"), nullptr);
        void *made = jpatcher_get_lastobject((_jpatcher *)patcher());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(object_classname(jbox_get_object((_jbox *)made)), gensym(cls)) << "a box class or an object box";
        jpatchercontroller_undo(c);
        EXPECT_EQ(jpatcher_get_firstobject((_jpatcher *)patcher()), nullptr) << "one step";
    }
}

} // namespace
