// The standard boxes drawn into images and driven by their mouse and key
// methods, with what reaches the objects connected after them.
#include "ui/boxpaint/tests/paintfixture.h"

#include "ui/boxpaint/boxpaint.h"

#include "kernel/data/dictionary.h"
#include "patcher/textfield.h"
#include "tests/support/atoms.h"

using namespace bptest;
using strings = std::vector<std::string>;

namespace {

// Each test makes a standard box from record text, drives it, and checks its pixels, the messages
// it sends, or both. Mouse and key calls go to the box, whose output runs through a cord into a
// recorder; take() empties the recorder, so each check sees just what came since the last one.
// send_int() skips the mouse and speaks to the box's object directly. Mouse positions count from
// the box's own top left corner, and image pixels are those units times the zoom. Many steps build
// on the value left by the step before, so their order matters.
const _jrgba kRed = {1, 0, 0, 1}, kBlue = {0, 0, 1, 1}, kGreen = {0, 1, 0, 1};

void send_int(_jbox *b, long n)
{
    atom a;
    atom_setlong(&a, n);
    // The message goes to the object inside the box, as if it came in by a cord, and not to the
    // box.
    typedmess((object *)jbox_get_object(b), gensym("int"), 1, &a);
}

TEST(BoxPaintToggle, DrawsACrossOnlyWhenOnAtEveryZoom)
{
    Patch patch;
    // The box sits at 10 10 in the patcher, yet its image starts at its own corner, so the centre
    // is at 20 20, or 40 40 at zoom 2.
    _jbox *t = patch.box("@vekclass toggle @patching_rect 10 10 40 40 @checkedcolor 1. 0. 0. 1. @bgcolor 0. 0. 1. 1.");
    ASSERT_NE(t, nullptr);
    for (double zoom : {1., 2.}) {
        // The second round begins with the toggle still on from the first, so it is switched off
        // before the dark image.
        send_int(t, 0);
        t_jsurface *off = paint(t, patch.view, zoom);
        EXPECT_TRUE(near(pixel(off, (long)(20 * zoom), (long)(20 * zoom)), kBlue));
        EXPECT_EQ(count_near(off, kRed), 0);
        jgraphics_surface_destroy(off);
        // 7 rather than 1 shows that a nonzero value other than 1 also draws the cross.
        send_int(t, 7);
        t_jsurface *on = paint(t, patch.view, zoom);
        EXPECT_TRUE(near(pixel(on, (long)(20 * zoom), (long)(20 * zoom)), kRed)) << zoom;
        EXPECT_TRUE(near(pixel(on, (long)(12 * zoom), (long)(12 * zoom)), kRed)) << "the cross reaches a corner";
        EXPECT_TRUE(near(pixel(on, (long)(20 * zoom), (long)(10 * zoom)), kBlue)) << "between the arms";
        jgraphics_surface_destroy(on);
    }
}

TEST(BoxPaintToggle, ClickFlipsInALockedViewOnly)
{
    Patch patch;
    _jbox *t = patch.box("@vekclass toggle @patching_rect 0 0 20 20");
    _jbox *rec = patch.recorder_after(t);
    mousedown(t, patch.view, 5, 5);
    mouseup(t, patch.view, 5, 5);
    mousedown(t, patch.view, 5, 5);
    // Two presses and one release gave two messages: the press flips the toggle and the release
    // sends nothing.
    EXPECT_EQ(take(rec), (strings{"int 1", "int 0"}));
    // The view's "locked" attribute reads this very field, so the next click meets an unlocked
    // view and must send nothing.
    patch.view->locked = 0;
    mousedown(t, patch.view, 5, 5);
    EXPECT_EQ(take(rec), strings{});
}

// A radio group's items stack from the top: a click chooses the item under
// it, or flips it as a check box; the chosen item is filled.
TEST(BoxPaintRadioGroup, ClickChoosesOrFlipsTheItemUnderIt)
{
    Patch patch;
    _jbox *r = patch.box("@vekclass radiogroup @size 3 @patching_rect 0 0 20 60 @activecolor 1. 0. 0. 1. "
                         "@bgcolor 0. 0. 1. 1.");
    ASSERT_NE(r, nullptr);
    void *o = jbox_get_object(r);
    EXPECT_EQ(object_attr_getlong(o, gensym("size")), 3) << "one value: the items, not the box's size";
    EXPECT_EQ(jbox_patchingrect(r).height, 60);
    _jbox *rec = patch.recorder_after(r);
    // Three items in 60 units are 20 high each, so y 50 falls on item 2 and y 5 on item 0.
    mousedown(r, patch.view, 10, 50);
    mousedown(r, patch.view, 10, 5);
    EXPECT_EQ(take(rec), (strings{"int 2", "int 0"}));
    t_jsurface *first = paint(r, patch.view);
    EXPECT_TRUE(near(pixel(first, 10, 10), kRed)) << "the first item filled";
    EXPECT_TRUE(near(pixel(first, 10, 50), kBlue)) << "the third one not";
    jgraphics_surface_destroy(first);
    // From here the value is a set of bits, one for each item. Starting from 0, item 1 sets 2,
    // item 2 adds 4 to make 6, and item 1 again takes its 2 away, leaving 4.
    object_attr_setlong(o, gensym("itemtype"), 1);
    mousedown(r, patch.view, 10, 30);
    mousedown(r, patch.view, 10, 50);
    mousedown(r, patch.view, 10, 30);
    EXPECT_EQ(take(rec), (strings{"int 2", "int 6", "int 4"}));
    _dictionary *d = dictionary_new();
    object_method(r, gensym("appendtodictionary"), d);
    // Starting at 0 makes the check fail if the dictionary has no size entry.
    t_atom_long size = 0;
    dictionary_getlong(d, gensym("size"), &size);
    EXPECT_EQ(size, 3) << "saved with the box";
    object_free(d);
}

// A standing range slider runs upwards: a click moves the nearer end there,
// a drag keeps moving it (past the other end it moves that one), and the
// band between the ends is filled.
TEST(BoxPaintRangeSlider, ClickAndDragMoveTheNearerEnd)
{
    Patch patch;
    // At a height of 127 one unit is one step of the value, so value v lies at y = 127 - v. The
    // checks below are written in that form.
    _jbox *r = patch.box("@vekclass rslider @patching_rect 0 0 20 127 @fgcolor 1. 0. 0. 1. @bgcolor 0. 0. 1. 1.");
    ASSERT_NE(r, nullptr);
    _jbox *rec = patch.recorder_after(r);
    atom ends[2];
    atom_setlong(&ends[0], 25);
    atom_setlong(&ends[1], 75);
    typedmess((object *)jbox_get_object(r), gensym("set"), 2, ends);
    EXPECT_EQ(take(rec), strings{}) << "set sends nothing";
    t_jsurface *s = paint(r, patch.view);
    EXPECT_TRUE(near(pixel(s, 10, 127 - 50), kRed)) << "inside the range";
    EXPECT_TRUE(near(pixel(s, 10, 127 - 100), kBlue)) << "above it";
    EXPECT_TRUE(near(pixel(s, 10, 127 - 10), kBlue)) << "below it";
    jgraphics_surface_destroy(s);
    // The rows run in order on one slider. From 25 and 75, a click at 30 is 5 from the low end and
    // 45 from the high one, so the low end moves. Dragging on to 90 passes 75: the low end stays
    // at 60 and the high end goes to 90. The click at y -50 would be value 177 and is held at 127.
    const struct {
        char what; /* d down, m drag, u up */
        double y;
        std::string sent;
    } steps[] = {
        {'d', 127 - 30, "list 30 75"}, // nearer the low end
        {'m', 127 - 60, "list 60 75"},
        {'m', 127 - 90, "list 60 90"}, // past the high end: that one follows
        {'u', 127 - 90, ""},
        {'d', 127 - 120, "list 60 120"},
        {'u', 127 - 120, ""},
        {'d', -50, "list 60 127"},      // clipped to the range
        {'u', -50, ""},
    };
    for (const auto &st : steps) {
        if (st.what == 'd')
            mousedown(r, patch.view, 10, st.y);
        else if (st.what == 'm')
            mousedrag(r, patch.view, 10, st.y);
        else
            mouseup(r, patch.view, 10, st.y);
        // An empty string in the table stands for no message at all, which is an empty list and
        // not a list holding one empty text.
        EXPECT_EQ(take(rec), st.sent.empty() ? strings{} : strings{st.sent}) << st.what << " " << st.y;
    }
}

TEST(BoxPaintButton, ClickSendsBangAndAnyMessageFlashes)
{
    Patch patch;
    _jbox *b = patch.box("@vekclass button @patching_rect 0 0 30 30 @blinkcolor 0. 1. 0. 1. @bgcolor 0. 0. 1. 1.");
    _jbox *rec = patch.recorder_after(b);
    t_jsurface *dark = paint(b, patch.view);
    EXPECT_TRUE(near(pixel(dark, 15, 15), kBlue));
    jgraphics_surface_destroy(dark);
    // No mouse up follows: the press alone sends the bang and lights the button for the next
    // image.
    mousedown(b, patch.view, 15, 15);
    EXPECT_EQ(take(rec), strings{"bang"});
    t_jsurface *lit = paint(b, patch.view);
    EXPECT_TRUE(near(pixel(lit, 15, 15), kGreen));
    EXPECT_TRUE(near(pixel(lit, 1, 1), kBlue)) << "outside the circle";
    jgraphics_surface_destroy(lit);
    send_int(b, 3);
    // The int comes out as a bang; its value 3 is not passed on.
    EXPECT_EQ(take(rec), strings{"bang"});
}

TEST(BoxPaintMessage, ClickSendsItsMessageAndTextTakesItsColour)
{
    Patch patch;
    _jbox *m = patch.box("@vekclass message @text \"hello 5\" @patching_rect 0 0 80 22 @textcolor 1. 0. 0. 1. "
                         "@bgcolor 0. 0. 1. 1.");
    _jbox *rec = patch.recorder_after(m);
    t_jsurface *s = paint(m, patch.view);
    EXPECT_GT(count_near(s, kRed, 0.1), 10);
    // x 78 of 80 is clear of the short text, so this point shows the background in all three
    // images.
    EXPECT_TRUE(near(pixel(s, 78, 11), kBlue)) << "right of the text";
    jgraphics_surface_destroy(s);
    mousedown(m, patch.view, 10, 10);
    t_jsurface *held = paint(m, patch.view);
    EXPECT_FALSE(near(pixel(held, 78, 11), kBlue)) << "a held message box lightens";
    jgraphics_surface_destroy(held);
    mouseup(m, patch.view, 10, 10);
    // The recorder is read after the release, so this proves one message for the whole click
    // without telling whether press or release sent it.
    EXPECT_EQ(take(rec), strings{"hello 5"});
    t_jsurface *after = paint(m, patch.view);
    EXPECT_TRUE(near(pixel(after, 78, 11), kBlue));
    jgraphics_surface_destroy(after);
}

TEST(BoxPaintNumber, TextOfEachFormat)
{
    // Format 1 writes hexadecimal, 2 Roman numerals, 3 binary, and 4 and 5 note names that differ
    // by one octave: 60 is C3 in format 4, and 61 is C#4 in format 5. Values a format cannot write
    // fall back to plain digits, such as 0 in Roman or 128 as a note. With decimals 0 a float
    // keeps its point, as in "0."; otherwise it has that many digits, so 2 with 3 decimals is
    // "2.000".
    struct {
        double value;
        bool isfloat;
        long format, decimals;
        const char *text;
    } const cases[] = {
        {42, false, 0, 0, "42"},     {-42, false, 0, 0, "-42"},  {255, false, 1, 0, "FF"},
        {-255, false, 1, 0, "-FF"},  {1994, false, 2, 0, "MCMXCIV"}, {0, false, 2, 0, "0"},
        {5, false, 3, 0, "101"},     {60, false, 4, 0, "C3"},    {61, false, 5, 0, "C#4"},
        {0, false, 4, 0, "C-2"},     {128, false, 4, 0, "128"},  {0, true, 0, 0, "0."},
        {3.25, true, 0, 0, "3.25"},  {-0.5, true, 0, 0, "-0.5"}, {3.14159, true, 0, 2, "3.14"},
        {2, true, 0, 3, "2.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(boxpaint::number_text(c.value, c.isfloat, c.format, c.decimals), c.text)
            << c.value << " format " << c.format;
}

TEST(BoxPaintNumber, ShowsItsValue)
{
    Patch patch;
    _jbox *n = patch.box("@vekclass number @patching_rect 0 0 60 22 @textcolor 1. 0. 0. 1. @tricolor 0. 1. 0. 1.");
    // Taken before a value is sent, so the box still shows its single starting digit. Both images
    // are kept until the counts have been compared.
    t_jsurface *one = paint(n, patch.view);
    send_int(n, 8888);
    t_jsurface *four = paint(n, patch.view);
    // Four digits should give about four times the ink; asking for more than twice leaves room for
    // different digit shapes.
    EXPECT_GT(count_near(four, kRed, 0.1), 2 * count_near(one, kRed, 0.1)) << "four digits show more ink than one";
    EXPECT_TRUE(near(pixel(one, 5, 11), kGreen)) << "the triangle";
    jgraphics_surface_destroy(one);
    jgraphics_surface_destroy(four);
}

TEST(BoxPaintNumber, DragChangesTheValueWithinItsBounds)
{
    Patch patch;
    _jbox *n = patch.box("@vekclass number @patching_rect 0 0 60 22 @maximum 5");
    _jbox *rec = patch.recorder_after(n);
    mousedown(n, patch.view, 20, 10);
    mousedrag(n, patch.view, 20, 7);
    mousedrag(n, patch.view, 20, 7);
    mousedrag(n, patch.view, 20, -20);
    mouseup(n, patch.view, 20, -20);
    // The press at y 10 is the origin. Moving to 7 is 3 units up and gives 3; the same position
    // again sends nothing; y -20 is 30 units up and is held at the maximum of 5.
    EXPECT_EQ(take(rec), (strings{"int 3", "int 5"}));

    _jbox *f = patch.box("@vekclass flonum @patching_rect 0 40 60 22");
    _jbox *frec = patch.recorder_after(f);
    mousedown(f, patch.view, 55, 10); /* right of the decimal point: hundredths */
    mousedrag(f, patch.view, 55, 0);
    mouseup(f, patch.view, 55, 0);
    mousedown(f, patch.view, 14, 10); /* on the whole part: units */
    mousedrag(f, patch.view, 14, 8);
    // Ten units up in hundredths give 0.1. The second drag starts from that value and adds two
    // whole units, giving 2.1.
    EXPECT_EQ(take(frec), (strings{"float 0.1", "float 2.1"}));
}

TEST(BoxPaintNumber, TypingShowsDigitsAndReturnSendsThem)
{
    Patch patch;
    _jbox *n = patch.box("@vekclass number @patching_rect 0 0 60 22");
    _jbox *rec = patch.recorder_after(n);
    using namespace boxpaint;
    EXPECT_EQ(key(n, patch.view, '-', '-'), 1);
    EXPECT_EQ(key(n, patch.view, '4', '4'), 1);
    // The character is 0 here, so the digit has to come from the key code. If this key added
    // nothing, the backspace below would remove the 4 and the result would be -7 instead of -47.
    EXPECT_EQ(key(n, patch.view, KEY_PAD0 - 2, 0), 1);
    EXPECT_EQ(key(n, patch.view, '.', '.'), 0) << "no point in an integer box";
    EXPECT_EQ(key(n, patch.view, KEY_BACKSPACE, 8), 1);
    EXPECT_EQ(key(n, patch.view, '7', '7'), 1);
    EXPECT_EQ(take(rec), strings{}) << "nothing is sent while typing";
    EXPECT_EQ(key(n, patch.view, KEY_RETURN, '\r'), 1);
    EXPECT_EQ(key(n, patch.view, '9', '9'), 1);
    // Escape drops the 9 just typed and leaves the value at -47, so the up key steps to -46 and
    // sends it at once. Return then sends -46 a second time.
    EXPECT_EQ(key(n, patch.view, KEY_ESCAPE, 27), 1);
    EXPECT_EQ(key(n, patch.view, KEY_UP, 30), 1);
    EXPECT_EQ(key(n, patch.view, KEY_RETURN, '\r'), 1);
    // A result of 0 tells the caller that the box did not use the key.
    EXPECT_EQ(key(n, patch.view, 'x', 'x'), 0);
    EXPECT_EQ(take(rec), (strings{"int -47", "int -46", "int -46"}));
}

TEST(BoxPaintComment, TextInItsColourAndPanelFillsARoundedRectangle)
{
    Patch patch;
    _jbox *c = patch.box("@vekclass comment @text \"a note\" @patching_rect 0 0 80 20 @textcolor 1. 0. 0. 1.");
    t_jsurface *s = paint(c, patch.view);
    EXPECT_GT(count_near(s, kRed, 0.1), 10);
    // The last pixel of the 80 by 20 image lies away from the text, so alpha 0 there means that
    // nothing was painted behind it.
    EXPECT_EQ(pixel(s, 79, 19).alpha, 0) << "a comment has no background by default";
    jgraphics_surface_destroy(s);

    _jbox *p = patch.box("@vekclass panel @patching_rect 0 0 60 40 @bgcolor 0. 0. 1. 1. @border 2 "
                         "@bordercolor 1. 0. 0. 1. @rounded 16");
    ASSERT_NE(p, nullptr);
    t_jsurface *ps = paint(p, patch.view);
    // The centre shows the fill, row 1 lies within the border of 2 units, and the corner pixel is
    // cut off by the rounding of 16 and stays transparent.
    EXPECT_TRUE(near(pixel(ps, 30, 20), kBlue));
    EXPECT_TRUE(near(pixel(ps, 30, 1), kRed)) << "the border";
    EXPECT_EQ(pixel(ps, 0, 0).alpha, 0) << "a rounded corner";
    jgraphics_surface_destroy(ps);
}

/* The object keeps a message's or comment's text: the box makes its text
 * field when it is edited, holding the object's text, and the edit goes
 * back to the object. */
TEST(BoxPaintMessage, TheTextFieldIsMadeForEditingAndHoldsTheObjectsText)
{
    // The view is unlocked, the state in which a patcher is edited.
    Patch patch(false);
    struct {
        const char *record, *text;
        char justification;
    } const cases[] = {{"@vekclass message @text \"hello 5\" @patching_rect 0 0 80 22", "hello 5", 1 | 32},
                       {"@vekclass comment @text \"a note\" @patching_rect 0 40 80 20", "a note", 1}};
    for (const auto &c : cases) {
        _jbox *b = patch.box(c.record);
        ASSERT_NE(b, nullptr) << c.record;
        // Read as a member on purpose: the jbox_get_textfield() call further down is what makes
        // the field, and painting must not have done so before.
        EXPECT_EQ(b->b_textfield, nullptr) << c.record;
        t_jsurface *s = paint(b, patch.view);
        jgraphics_surface_destroy(s);
        EXPECT_EQ(b->b_textfield, nullptr) << "the object paints its text: " << c.record;
        object *tf = (object *)jbox_get_textfield(b);
        ASSERT_NE(tf, nullptr);
        EXPECT_STREQ(textfield_gettext(tf), c.text);
        EXPECT_EQ(object_attr_getchar(tf, gensym("dontsave")), 1);
        EXPECT_EQ(object_attr_getchar(tf, gensym("justification")), c.justification);
        EXPECT_EQ(object_attr_getchar(tf, gensym("ready")), 1);
        // The text is put in through the box, and after enter it is read back from the object,
        // which shows that the edit went all the way through.
        object_method(b, gensym("settext"), (void *)"typed 7");
        object_method(b, gensym("enter"));
        EXPECT_EQ(vektest::gettext_of(jbox_get_object(b)), "typed 7") << c.record;
    }
}

/* A message given no size fits its text in the font its object draws in. */
TEST(BoxPaintMessage, WithoutASizeItFitsItsTextInItsOwnFont)
{
    Patch patch(false);
    // Neither record has a @patching_rect, so the width comes from the text. The records differ in
    // font size alone, so a fit made in one shared font would give equal widths and fail.
    _jbox *small = patch.box("@vekclass message @text \"hello there\" @fontsize 12");
    _jbox *large = patch.box("@vekclass message @text \"hello there\" @fontsize 24");
    ASSERT_TRUE(small && large);
    _rect s = {0, 0, 0, 0}, l = {0, 0, 0, 0};
    jbox_get_patching_rect(small, &s);
    jbox_get_patching_rect(large, &l);
    EXPECT_GT(l.width, s.width + 20);
}

TEST(BoxPaintRecord, LookAttributesLoadSaveAndRepaint)
{
    Patch patch;
    _jbox *t = patch.box("@vekclass toggle @patching_rect 0 0 20 20 @checkedcolor 1. 0. 0. 1.");
    void *o = jbox_get_object(t);
    // Starts transparent, so a read that fills in nothing cannot pass for red.
    _jrgba c = {0, 0, 0, 0};
    object_attr_getcolor(o, gensym("checkedcolor"), &c);
    EXPECT_TRUE(near(c, kRed));
    _dictionary *d = dictionary_new();
    object_method(t, gensym("appendtodictionary"), d);
    symbol *cls = nullptr;
    dictionary_getsym(d, gensym("vekclass"), &cls);
    EXPECT_EQ(cls, gensym("toggle"));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("checkedcolor")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("bgcolor"))) << "defaults are not saved";
    object_free(d);
    // The flag is cleared by hand before each change, so that each check sees the repaint asked
    // for by that change and not one left from earlier.
    t->b_redrawpending = 0;
    send_int(t, 1);
    EXPECT_EQ(t->b_redrawpending, 2) << "a new value repaints";
    t->b_redrawpending = 0;
    object_attr_setcolor(o, gensym("bgcolor"), &kBlue);
    EXPECT_EQ(t->b_redrawpending, 2) << "a look attribute repaints";
}

} // namespace
