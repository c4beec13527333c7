// Box text editing in a view: a new object box at a point, text typed with
// key presses and committed with Return, Tab or Shift+Return, unknown and
// refused texts, interface classes typed as text, and retyping that keeps
// the cords; each edit is one undo step.
#include "ui/patcherview/tests/viewtest.h"
#include "graphics/font.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatchline.h"
#include "patcher/textfield.h"
#include "tests/support/atoms.h"
#include "tests/support/posts.h"

using namespace viewtest;

namespace {

class BoxEditTest : public ViewTest {
protected:
    _jpatchercontroller *controller() const
    {
        return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    }
    // Types the text into the component's editor one key at a time.
    static void type(BoxComponent *c, const std::string &text)
    {
        for (char ch : text)
            c->getTextfieldComponent()->handleKey(juce::KeyPress((int)ch, 0, (juce::juce_wchar)ch));
    }
    static bool press(BoxComponent *c, int code, juce::ModifierKeys mods = {})
    {
        return c->getTextfieldComponent()->handleKey(juce::KeyPress(code, mods, 0));
    }
    std::vector<_jbox *> boxes() const
    {
        std::vector<_jbox *> out;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            out.push_back((_jbox *)b);
        return out;
    }
    static const char *class_of(_jbox *b) { return object_classname(jbox_get_object(b))->name; }
    static std::string text_of(_jbox *b) { return textfield_gettext((object *)jbox_get_textfield(b)); }
};

TEST_F(BoxEditTest, NewObjectBoxTakesTypedTextAndBecomesItsObject)
{
    struct Case {
        const char *text;
        int commit;
        juce::ModifierKeys mods;
        const char *boxclass, *objectclass;
        size_t boxes; // Shift+Return goes on with a new box below
    } cases[] = {
        {"+ 5", juce::KeyPress::returnKey, {}, "newobj", "+", 1},
        {"* 2", juce::KeyPress::tabKey, {}, "newobj", "*", 1},
        {"- 1", juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, "newobj", "-", 2},
        {"toggle", juce::KeyPress::returnKey, {}, "stdbox", "toggle", 1}, // the standard box of that class
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        load(document({}));
        BoxComponent *c = canvas()->showObjectPalette(100, 80);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isEditing());
        EXPECT_EQ(canvas()->getEditBox(), c);
        type(c, k.text);
        EXPECT_TRUE(press(c, k.commit, k.mods));
        pump();
        std::vector<_jbox *> all = boxes();
        ASSERT_EQ(all.size(), k.boxes);
        if (k.boxes > 1) {
            BoxComponent *next = canvas()->getEditBox();
            ASSERT_NE(next, nullptr);
            _rect below;
            jbox_get_patching_rect((_jbox *)next->getBox(), &below);
            EXPECT_GT(below.y, 80);
            canvas()->endEditBox();
            jpatchercontroller_undo(controller()); // the box below
            all = boxes();
        }
        EXPECT_STREQ(object_classname(all[0])->name, k.boxclass);
        EXPECT_STREQ(class_of(all[0]), k.objectclass);
        _rect r;
        jbox_get_patching_rect(all[0], &r);
        EXPECT_DOUBLE_EQ(r.x, 100);
        EXPECT_DOUBLE_EQ(r.y, 80);
        EXPECT_EQ(canvas()->getEditBox(), nullptr);
        EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Typing");
        jpatchercontroller_undo(controller()); // the typing: the empty box again
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(text_of(boxes()[0]), "");
        jpatchercontroller_undo(controller()); // the new box
        EXPECT_EQ(boxes().size(), 0u);
    }
}

// An interface class typed with attributes takes them; "@text" is the text
// of a message or comment box, whatever its words, numbers or quotes, and
// the box is made wide enough to show it.
TEST_F(BoxEditTest, InterfaceClassesTypedWithTextTakeIt)
{
    jfont_init(); // text measuring, as the application starts it
    struct Case {
        const char *typed, *objectclass, *text;
    } cases[] = {
        {"message @text hello world", "message", "hello world"},
        {"message @text set", "message", "set"},
        {"message @text 1 2.5 foo", "message", "1 2.5 foo"},
        {"message @text \"a b\" c", "message", "\"a b\" c"},
        {"message @text a much longer message that fits", "message", "a much longer message that fits"},
        {"comment @text two words", "comment", "two words"},
        {"message", "message", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        load(document({}));
        BoxComponent *c = canvas()->showObjectPalette(100, 80);
        ASSERT_NE(c, nullptr);
        type(c, k.typed);
        EXPECT_TRUE(press(c, juce::KeyPress::returnKey));
        pump();
        ASSERT_EQ(boxes().size(), 1u);
        _jbox *b = boxes()[0];
        ASSERT_STREQ(class_of(b), k.objectclass);
        char *text = nullptr;
        long size = 0;
        object_method(jbox_get_object(b), gensym("gettext"), &size, &text);
        EXPECT_STREQ(text ? text : "", k.text);
        sysmem_freeptr(text);
        EXPECT_EQ(text_of(b), k.text) << "the box shows it";
        _rect r;
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(juce::Point<double>(r.x, r.y), juce::Point<double>(100, 80)) << "where the object box was";
        EXPECT_GE(r.width, 50) << "a box to click on";
        EXPECT_GE(r.height, 18);
        EXPECT_LE(r.height, 24) << "its text on one line";
    }
}

TEST_F(BoxEditTest, UnknownAndRefusedTextsLeavePlaceholdersWithTheirError)
{
    struct Case {
        const char *text, *post;
        bool bogus;
    } cases[] = {
        {"nosuchthing 1", "nosuchthing: No such object", true},
        {"foo bar, 2", "newobj: object box has comma or semicolon", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        load(document({}));
        PostCapture posts;
        BoxComponent *c = canvas()->showObjectPalette(40, 40);
        ASSERT_NE(c, nullptr);
        type(c, k.text);
        press(c, juce::KeyPress::returnKey);
        pump();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(jbox_get_bogus(boxes()[0]), k.bogus ? 1 : 0);
        EXPECT_EQ(text_of(boxes()[0]), k.text);
        // as the console shows it: the box's name heads the line once
        size_t found = 0;
        for (const auto &l : posts.lines())
            found += PostCapture::console_line(l) == k.post;
        EXPECT_EQ(found, 1u) << k.post << " in " << testing::PrintToString(posts.console());
    }
}

TEST_F(BoxEditTest, RetypingKeepsTheCordsTheNewObjectCanTake)
{
    load(document({box("newobj", "obj-1", 20, 20, 60, 22, "\"text\": \"t b b\""),
                   box("newobj", "obj-2", 20, 80, 60, 22, "\"text\": \"+ 1\""),
                   box("newobj", "obj-3", 20, 140, 60, 22, "\"text\": \"print\"")},
                  {cord("obj-1", 1, "obj-2", 0), cord("obj-2", 0, "obj-3", 0)}));
    struct Case {
        const char *text;
        long cords;
    } cases[] = {{"* 3", 2}, {"print x", 1}}; // print has no outlet: its cord goes
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(canvas()->beginEditBox((object *)boxnamed("obj-2"), nullptr));
        BoxComponent *c = canvas()->getEditBox();
        ASSERT_NE(c, nullptr);
        c->insertText(k.text);
        press(c, juce::KeyPress::returnKey);
        pump();
        _jbox *b = boxnamed("obj-2");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(text_of(b), k.text);
        long n = 0;
        for (void *l = jpatcher_get_firstline((_jpatcher *)patcher()); l; l = jpatchline_get_nextline((_jpatchline *)l))
            n++;
        EXPECT_EQ(n, k.cords);
        EXPECT_TRUE(canvas()->isSelected(component("obj-2")));
        jpatchercontroller_undo(controller());
        EXPECT_EQ(text_of(boxnamed("obj-2")), "+ 1");
        n = 0;
        for (void *l = jpatcher_get_firstline((_jpatcher *)patcher()); l; l = jpatchline_get_nextline((_jpatchline *)l))
            n++;
        EXPECT_EQ(n, 2);
    }
}

TEST_F(BoxEditTest, EditingServicesActOnlyWhileEditing)
{
    load(document({box("newobj", "obj-1", 20, 20, 80, 22, "\"text\": \"abcdef\"")}));
    BoxComponent *c = component("obj-1");
    c->setTextHighlightedRegion(0, 2); // not editing: nothing happens
    EXPECT_FALSE(c->isEditing());
    ASSERT_TRUE(c->beginEdit(nullptr));
    TextfieldTextEditor *e = c->getTextfieldComponent()->getEditor();
    c->setTextHighlightedRegion(3, -1);
    EXPECT_EQ(e->getHighlightedText(), "def");
    c->setTextHighlightedRegion(2, 0);
    EXPECT_TRUE(e->getHighlightedRegion().isEmpty());
    c->insertText("xyz");
    EXPECT_EQ(e->getText(), "xyz");
    EXPECT_EQ(e->getCaretPosition(), 3);
    c->endEdit(); // "xyz" names no class: the box is made anew, with a new component
    pump();
    ASSERT_NE(component("obj-1"), nullptr);
    EXPECT_FALSE(component("obj-1")->isEditing());
    EXPECT_EQ(canvas()->getEditBox(), nullptr);
}

} // namespace

namespace {

// Message and comment boxes wrap their object: the text typed into the box
// becomes the object's (what the box shows, sends and saves) in one undo
// step, the editor starts from the object's current text, and measuring
// the text keeps the box at the height its font needs.
TEST_F(BoxEditTest, MessageAndCommentBoxesTakeTypedText)
{
    jfont_init(); // text measuring, as the application starts it
    for (const char *vekclass : {"message", "comment"}) {
        SCOPED_TRACE(vekclass);
        load(document({box(vekclass, "obj-1", 20, 20, 100, 22, "\"text\": \"hello\"")}));
        object_attr_setchar(view(), gensym("locked"), 0);
        pump();
        _jbox *b = boxnamed("obj-1");
        auto object_text = [b] { return vektest::gettext_of(jbox_get_object(b)); };
        BoxComponent *c = component("obj-1");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->canEdit());
        ASSERT_TRUE(c->beginEdit(nullptr));
        EXPECT_EQ(text_of(b), "hello") << "the editor starts from the object's text";
        c->getTextfieldComponent()->getEditor()->selectAll();
        type(c, "hello world");
        EXPECT_TRUE(press(c, juce::KeyPress::returnKey));
        pump();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0], b) << "the same box";
        EXPECT_EQ(object_text(), "hello world");
        // What sizes the box to its text measures it in the font it is drawn in.
        double w = 100, h = 0, minw = 0, minh = 0;
        long lines = 0;
        ASSERT_EQ((t_ptr_int)object_method(jbox_get_textfield(b), gensym("getlayoutinfo"), (void *)1, &w, &h, &lines,
                                           &minw, &minh),
                  0);
        EXPECT_GE(h, 18) << "text height with the margins";
        EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Typing");
        jpatchercontroller_undo(controller());
        EXPECT_EQ(object_text(), "hello");
    }
}

// The text laid out at the box's width: the height it needs and its lines.
struct Fit {
    double height;
    long lines;
};
Fit fit_at_width(_jbox *b)
{
    _rect r;
    jbox_get_patching_rect(b, &r);
    double w = r.width, h = 0, minw = 0, minh = 0;
    long lines = 0;
    object_method(jbox_get_textfield(b), gensym("getlayoutinfo"), (void *)1, &w, &h, &lines, &minw, &minh);
    return {std::max(h, minh), lines};
}

// A text box placed with its key, retyped, or set by a message while shown
// is as tall as its text needs at its width: typing widens it as far as the
// view's visible right edge and wraps there; a "set" keeps the width. No
// line is clipped while typing or after.
TEST_F(BoxEditTest, TextBoxesFitWhatIsTypedOrSetIntoThem)
{
    jfont_init();
    const std::string longtext = "a long message with many words that goes on past the right edge of the view "
                                 "and wraps onto more lines";
    enum How { placed, retyped, set };
    struct Case {
        const char *vekclass;
        How how;
        std::string text;
        long lines;         // at least
        bool grows = true;  // the preference "autofixwidth"
    } cases[] = {
        {"message", placed, "hi there", 1},       {"message", placed, longtext, 2}, {"comment", placed, "a comment", 1},
        {"comment", placed, longtext, 2},         {"message", retyped, longtext, 2}, {"message", set, longtext, 3},
        {"message", retyped, longtext, 3, false}, // only taller, never wider
    };
    object *vek = (object *)gensym("vek")->thing;
    ASSERT_TRUE(vek && object_attr_get(vek, gensym("autofixwidth")));
    struct Restore {
        object *vek;
        ~Restore() { object_attr_setlong(vek, gensym("autofixwidth"), 1); }
    } restore{vek};
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: boxes size their text once their patcher is shown";
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.vekclass << " " << k.how << " " << k.text << " " << k.grows);
        object_attr_setlong(vek, gensym("autofixwidth"), k.grows ? 1 : 0);
        load(document({box(k.vekclass, "obj-1", 100, 20, 50, 22, "\"text\": \"hi\"")}));
        PatcherComponent *canvas = nullptr;
        object *shown = showInWindow(&canvas);
        ASSERT_TRUE(shown && canvas);
        object_attr_setchar(shown, gensym("locked"), 0);
        pump();
        _rect visible = {0, 0, 0, 0};
        object_method(shown, gensym("getvisiblecanvasrect"), &visible);
        ASSERT_GT(visible.width, 200);
        _jbox *b = nullptr;
        auto fits = [&](const char *when) {
            _rect r;
            jbox_get_patching_rect(b, &r);
            const Fit f = fit_at_width(b);
            EXPECT_GE(r.height, f.height) << when << ": a line is clipped";
            EXPECT_GE(f.lines, k.lines) << when;
            EXPECT_LE(r.x + r.width, visible.x + visible.width) << when << ": wider than the view";
            if (!k.grows) {
                EXPECT_EQ(r.width, 50) << when;
            }
        };
        if (k.how == set) {
            b = boxnamed("obj-1");
            object_method_parse(jbox_get_object(b), gensym("set"), k.text.c_str(), nullptr);
            pump();
            fits("set");
            continue;
        }
        BoxComponent *c = nullptr;
        if (k.how == placed) {
            atom cls;
            atom_setsym(&cls, gensym(k.vekclass));
            auto insert = (void *(*)(object *, long, atom *, double, double))zgetfn(shown, gensym("insertobj"));
            ASSERT_NE(insert, nullptr);
            insert(shown, 1, &cls, 100, 80);
            pump();
            c = canvas->getEditBox();
            ASSERT_NE(c, nullptr) << "a placed text box opens for typing";
        } else {
            c = canvas->getBoxComponent((object *)boxnamed("obj-1"));
            ASSERT_TRUE(c && c->beginEdit(nullptr));
            c->getTextfieldComponent()->getEditor()->selectAll();
        }
        b = (_jbox *)c->getBox();
        type(c, k.text);
        fits("typing");
        EXPECT_TRUE(press(c, juce::KeyPress::returnKey));
        pump();
        EXPECT_EQ(text_of(b), k.text) << "the same box, with the text";
        fits("entered");
    }
}

} // namespace

namespace {

// The rows and columns of the box's area where text is drawn: pixels much
// brighter than the box's fill.
juce::Rectangle<int> text_bounds(const juce::Image &image, juce::Rectangle<int> area)
{
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); y++)
        for (int x = area.getX(); x < area.getRight(); x++)
            if (image.getPixelAt(x, y).getBrightness() > 0.7f) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int>(left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

// The editor shows the text as the box draws it, in the box's font at the
// view's zoom and in its text colour, so nothing moves or changes size when
// editing begins.
TEST_F(BoxEditTest, TheEditorShowsTheTextWhereAndAsTheBoxDrawsIt)
{
    jfont_init();
    struct Case {
        const char *vekclass;
        double height; // a message box centres its line
    } cases[] = {{"newobj", 22}, {"message", 22}, {"message", 40}};
    for (const Case &k : cases)
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << k.vekclass << " " << k.height << " high at zoom " << zoom);
            load(document({box(k.vekclass, "obj-1", 20, 20, 140, k.height, "\"text\": \"print hello world\"")}));
            object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
            object_attr_setchar(view(), gensym("locked"), 0);
            pump();
            const juce::Rectangle<int> area = juce::Rectangle<double>(20, 20, 140, k.height).toNearestInt() * zoom;
            const juce::Rectangle<int> drawn = text_bounds(snapshot(), area);
            ASSERT_FALSE(drawn.isEmpty());
            BoxComponent *c = component("obj-1");
            ASSERT_TRUE(c->beginEdit(nullptr));
            TextfieldTextEditor *e = c->getTextfieldComponent()->getEditor();
            e->setCaretVisible(false);
            e->moveCaretToEnd(); // no selection colours
            const double size = jbox_get_fontsize(boxnamed("obj-1"));
            EXPECT_NEAR(e->getFont().getHeightInPoints(), size * zoom, 0.01);
            const juce::Rectangle<int> editing = text_bounds(snapshot(), area);
            // the same place and size, give or take the rounding of a glyph's edge
            SCOPED_TRACE(testing::Message() << "drawn " << drawn.toString() << ", editing " << editing.toString());
            EXPECT_LE(std::abs(editing.getX() - drawn.getX()), 1);
            EXPECT_LE(std::abs(editing.getY() - drawn.getY()), 1);
            EXPECT_LE(std::abs(editing.getRight() - drawn.getRight()), 1);
            EXPECT_LE(std::abs(editing.getBottom() - drawn.getBottom()), 1);
            c->endEdit();
            pump();
        }
}

} // namespace
