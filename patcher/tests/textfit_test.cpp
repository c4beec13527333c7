// Fitting text boxes to their text: the text field's layout figures once the
// font layer's measuring calls are in, their cache, and the box heights
// that follow them.
#include "patcher/tests/fixtures.h"
#include "graphics/font.h"
#include "patcher/textfield.h"

#include <algorithm>
#include <cmath>

using namespace ptest;

namespace {

struct Figures {
    double width, height, minwidth, minheight;
    long lines;
    long err;
};

Figures layout_of(object *tf, double width, double height = 0)
{
    Figures f = {width, height, 0, 0, 0, 0};
    f.err = (long)(t_ptr_int)object_method(tf, gensym("getlayoutinfo"), (void *)1, &f.width, &f.height, &f.lines,
                                           &f.minwidth, &f.minheight);
    return f;
}

// The text field's "sizeboxtofittext", called as the box layer calls it.
void *size_to_fit(object *tf, const char *rect, double minimum, double maximum)
{
    method fit = zgetfn(tf, gensym("sizeboxtofittext"));
    if (!fit)
        return (void *)(t_ptr_int)-99;
    return ((void *(*)(void *, symbol *, double, double))fit)(tf, gensym(rect), minimum, maximum);
}

struct TextFit : ::testing::Test {
    _jpatcher *p = nullptr;
    View *v = nullptr;
    _jbox *b = nullptr;
    object *tf = nullptr;
    t_jfont *font = nullptr;
    void SetUp() override
    {
        jfont_init();
        p = new_patcher();
        v = make_view(p);                                // boxes lay out once shown
        b = newobject_fromboxtext(p, "ptestobj 1");
        ASSERT_TRUE(b);
        tf = (object *)jbox_get_textfield(b);
        font = jbox_createfont((object *)b);
    }
    void TearDown() override
    {
        jfont_destroy(font);
        free_view(p, v);
        object_free(p);
    }
    double text_width(const char *text)
    {
        double w = 0;
        jfont_text_measure(font, text, &w, nullptr);
        return w;
    }
};

}  // namespace

TEST_F(TextFit, FiguresFollowTheTextAndItsMargins)
{
    textfield_settext(tf, "ptestobj 1");
    Figures f = layout_of(tf, 1000);
    ASSERT_EQ(f.err, 0);
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(font, &emw, &emh);
    const double margins = getd(tf, "textmargins", 0) + getd(tf, "textmargins", 2);
    EXPECT_EQ(f.width, margins + std::ceil(text_width("ptestobj 1") - 0.0001));
    EXPECT_EQ(f.lines, 1);
    EXPECT_EQ(f.minwidth, std::ceil(emw - 0.0001) + margins);
    EXPECT_EQ(f.minheight, std::ceil(emh - 0.0001) + getd(tf, "textmargins", 1) + getd(tf, "textmargins", 3));
    EXPECT_EQ(f.height, f.minheight);                    // one line is one em high

    // A narrow width wraps onto more lines; leading line breaks add lines.
    textfield_settext(tf, "ptestobj one two three four");
    Figures narrow = layout_of(tf, 60);
    EXPECT_GT(narrow.lines, 1);
    EXPECT_GT(narrow.height, f.height);
    t_jgraphics_font_extents e;
    jfont_extents(font, &e);
    // Line breaks at either end count once each (a CR LF pair is one).
    const struct { const char *text; long extra, lines; } breaks[] = {
        {"\n\nptestobj", 2, 3}, {"ptestobj\r\n", 1, 2}, {"\r\rptestobj\n", 3, 4}, {"\n\n", 2, 2},
    };
    for (const auto &c : breaks) {
        textfield_settext(tf, c.text);
        Figures got = layout_of(tf, 1000);
        EXPECT_EQ(got.lines, c.lines) << c.text;
        EXPECT_NEAR(got.height, f.height + c.extra * e.height, 1.0) << c.text;
    }

    // No wrapping: one line whatever the width.
    object_attr_setchar(tf, gensym("wordwrap"), 0);
    textfield_settext(tf, "ptestobj one two three four");
    EXPECT_EQ(layout_of(tf, 60).lines, 1);
}

TEST_F(TextFit, CacheIsDroppedByChanges)
{
    textfield_settext(tf, "ptestobj 1");
    Figures a = layout_of(tf, 1000);
    EXPECT_EQ(layout_of(tf, 1000).width, a.width);       // answered from the cache
    textfield_settext(tf, "ptestobj 1 2 3");
    EXPECT_GT(layout_of(tf, 1000).width, a.width);
    char *text = nullptr;
    object_method(tf, gensym("gettextptr"), &text, nullptr);
    text[8] = 0;                                        // written in place: "ptestobj"
    EXPECT_LT(layout_of(tf, 1000).width, a.width);
    double m[4] = {10, 3, 10, 3};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, m);
    EXPECT_EQ(layout_of(tf, 1000).width, 20 + std::ceil(text_width("ptestobj") - 0.0001));
    object_attr_setsym(b, gensym("fontname"), gensym("Lato"));
    jfont_destroy(font);
    font = jbox_createfont((object *)b);
    EXPECT_EQ(layout_of(tf, 1000).width, 20 + std::ceil(text_width("ptestobj") - 0.0001));
}

// The text field hears its own settings' changes without attaching to itself
// (no registry entry a box): the ones the box shows reach the box's views.
TEST_F(TextFit, SettingsOfTheTextFieldReachItsBoxUnregistered)
{
    EXPECT_EQ(object_isregistered(tf), 0);
    struct Case {
        const char *setting;
        bool told;
    } cases[] = {{"wordwrap", true}, {"readonly", true}, {"underline", true}, {"dontsave", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        clear(v);
        object_attr_setchar(tf, gensym(c.setting), 1);
        std::vector<std::string> told = names(v, "boxnotify", b);
        EXPECT_EQ(std::count(told.begin(), told.end(), c.setting), c.told ? 1 : 0);
    }
}

TEST_F(TextFit, BoxHeightFollowsItsText)
{
    const Figures one = layout_of(tf, 200);
    double wanted[4] = {10, 10, 200, 5};
    object_attr_setdouble_array(b, gensym("patching_rect"), 4, wanted);
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.height, one.height);                     // raised to the text
    EXPECT_EQ(r.width, 200);
    wanted[2] = 1;
    object_attr_setdouble_array(b, gensym("patching_rect"), 4, wanted);
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.width, one.minwidth);                    // never narrower than an em
}

// The box takes its text's width within the limits asked, the current width
// for no text, and the height of the text at that width; its place stays.
TEST_F(TextFit, SizeBoxToFitTextWithinItsLimits)
{
    const struct {
        const char *text;
        double minimum, maximum;
        char wordwrap;
        enum { Text, Current, Minimum, Maximum } width;
    } rows[] = {
        {"ptestobj 1", 0, 1000, 1, rows[0].Text},
        {"ptestobj 1", 300, 1000, 1, rows[0].Minimum},
        {"", 0, 1000, 1, rows[0].Current},
        {"ptestobj one two three four five six", 0, 60, 1, rows[0].Text},
        {"ptestobj one two three four five six", 0, 60, 0, rows[0].Maximum},
    };
    for (const auto &w : rows) {
        object_attr_setchar(tf, gensym("wordwrap"), w.wordwrap);
        double start[4] = {12, 34, 150, 20};
        object_attr_setdouble_array(b, gensym("patching_rect"), 4, start);
        _rect before;
        jbox_get_patching_rect(b, &before);
        textfield_settext(tf, w.text);
        const Figures text = layout_of(tf, w.maximum);
        void *err = size_to_fit(tf, "patching_rect", w.minimum, w.maximum);
        EXPECT_EQ(err, nullptr) << w.text;
        _rect r;
        jbox_get_patching_rect(b, &r);
        const double want[] = {text.width, before.width, w.minimum, w.maximum};
        EXPECT_EQ(r.width, want[w.width]) << w.text;
        EXPECT_EQ(r.height, layout_of(tf, r.width).height) << w.text;
        EXPECT_EQ(r.x, 12) << w.text;
        EXPECT_EQ(r.y, 34) << w.text;
    }
    object_attr_setchar(tf, gensym("wordwrap"), 1);
    EXPECT_GT(layout_of(tf, 60).lines, 1) << "the narrow case did not wrap";
    EXPECT_NE(size_to_fit(tf, "no_such_rect", 0, 100), nullptr);
}

// "bfixwidth" grows a box to text typed past its width.
TEST_F(TextFit, FixWidthGrowsTheBoxToItsText)
{
    double start[4] = {10, 10, 40, 20};
    object_attr_setdouble_array(b, gensym("patching_rect"), 4, start);
    textfield_settext(tf, "ptestobj one two three");
    object_method_typed(b, gensym("bfixwidth"), 0, nullptr, nullptr);
    _rect r;
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.width, layout_of(tf, 1200).width);
    EXPECT_GT(r.width, 40);
}
