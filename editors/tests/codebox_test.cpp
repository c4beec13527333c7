// The code box in a patcher view: the font size rule, the code saved under
// "code" and shown again, read-only when locked, the frame, caption and
// compile icon, compiling by Ctrl+Return and by the icon (real clicks),
// and the annotations kept for new views.
#include "editors/codebox/CodeBoxComponent.h"
#include "editors/codebox/codebox.h"
#include "editors/syntax/tokenisers.h"
#include "editors/tests/editortest.h"

#include "kernel/compression.h"
#include "kernel/data/json.h"
#include "patcher/clipboard/systemclip.h"
#include "patcher/jbox.h"
#include "patcher/accessors.h"
#include "style/jcolor.h"
#include "patcher/jpatcher.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <cstring>

using namespace viewtest;

namespace {

struct Target {
    object ob;
    int compiled;
};
vekclass *s_target = nullptr;
void target_compile(Target *t) { ++t->compiled; }

Target *target_new()
{
    // The class is registered on the first call and kept in s_target, so later calls only
    // allocate.
    if (!s_target) {
        s_target = class_new("edtestcompiletarget", nullptr, nullptr, sizeof(Target), nullptr, 0L);
        class_addmethod(s_target, (method)target_compile, "compile", 0L);
        class_register(gensym("nobox"), s_target);
    }
    auto *t = (Target *)object_alloc(s_target);
    // The count is set here so that the tests can compare it with exact numbers.
    t->compiled = 0;
    return t;
}

class CodeBox : public ViewTest {
protected:
    void SetUp() override
    {
        // The box class must exist and the colours be loaded before open() builds a document, as
        // the tests compare against theme colours and box classes by name.
        codebox_initclass();
        editortest::load_colours();
    }
    object *open(const std::string &extra, const std::string &patcherExtra = "")
    {
        // The document holds one code box, "obj-1", of 200 x 200. extra is JSON text added to the
        // box and patcherExtra JSON text added to the patcher. The box is then looked up by its
        // id, so the tests check the result before relying on it.
        load(document({box("codebox", "obj-1", 20, 20, 200, 200, extra)}, {}, patcherExtra));
        return (object *)boxnamed("obj-1");
    }
    // The component is looked up afresh on each call, so it stays right after a reload. The
    // parameter hides the fixture's view(), hence this->view() for the default.
    CodeBoxComponent *comp(object *view = nullptr) { return codebox_component((object *)boxnamed("obj-1"), view ? view : this->view()); }
    std::string text(CodeBoxComponent *c) { return c->getTextEditor().getDocument().getAllContent().toStdString(); }
};

TEST_F(CodeBox, FontSizeOutOfRangeGivesTheDefault)
{
    // 0 and 300 are out of range and fall back to the default, 14 is kept, and the last case gives
    // no size at all.
    const struct {
        const char *extra;
        double size;
    } cases[] = {{"\"fontsize\": 0", jed_default_fontsize()},
                 {"\"fontsize\": 300", jed_default_fontsize()},
                 {"\"fontsize\": 14", 14},
                 {"\"code\": \"x\"", jed_default_fontsize()}};
    for (const auto &c : cases) {
        object *b = open(c.extra);
        ASSERT_TRUE(b) << c.extra;
        EXPECT_EQ(jbox_get_fontsize((_jbox *)b), c.size) << c.extra;
        // The font's height at one point, times the size, must equal the height in use: the editor
        // has to take the size as points. If one point were 1.2 high, size 14 would have to give
        // 16.8.
        EXPECT_FLOAT_EQ(comp()->getCodeEditor().getFont().withPointHeight(1.0f).getHeight() *
                            (float)c.size,
                        comp()->getCodeEditor().getFont().getHeight()) << c.extra;
    }
}

TEST_F(CodeBox, CodeIsSavedAndShownAgain)
{
    object *b = open("");
    ASSERT_TRUE(comp());
    EXPECT_EQ(text(comp()), "") << "no code: an empty editor";
    EXPECT_EQ(object_attr_getsym(b, gensym("syntax")), gensym(".js"));
    EXPECT_TRUE(dynamic_cast<JSCodeTokeniser *>(comp()->getTextEditor().getTokeniser()));
    // Inserting at the caret counts as an edit, so it must set the dirty flag, unlike the loading
    // further down.
    comp()->getCodeEditor().insertTextAtCaret("let a = \"q\";\n\tb();");
    EXPECT_EQ(object_attr_getchar(b, gensym("dirty")), 1);

    _dictionary *saved = dictionary_new();
    jpatcher_appendtodictionary((_jpatcher *)patcher(), saved);
    const std::string json = [&] {
        _jsonwriter *w = jsonwriter_new();
        t_handle h = nullptr;
        std::string s;
        // The text ends at the first NUL or at the handle's size, whichever comes first. If
        // writing fails, s stays empty and the search for "code" below fails the test.
        if (jsonwriter_writedictionary(w, saved) == VEK_ERR_NONE && jsonwriter_getoutput(w, &h) == VEK_ERR_NONE && h)
            s.assign(*h, strnlen(*h, (size_t)sysmem_handlesize(h)));
        object_free(w);
        return s;
    }();
    // Freed before the assertion, which would leave the test on failure and skip anything after
    // it.
    object_free(saved);
    ASSERT_NE(json.find("\"code\""), std::string::npos) << json;

    // reopened from the saved text, the box shows the code, as loaded text
    load(json);
    ASSERT_TRUE(comp());
    EXPECT_EQ(text(comp()), "let a = \"q\";\n\tb();");
    // Loading is not an edit: the box must come up unmodified and with nothing to undo, or the
    // first undo would take away the saved code.
    EXPECT_EQ(object_attr_getchar((object *)boxnamed("obj-1"), gensym("dirty")), 0);
    EXPECT_FALSE(comp()->getTextEditor().getDocument().getUndoManager().canUndo());
}

TEST_F(CodeBox, ReadOnlyInALockedPatcher)
{
    open("\"code\": \"x\"", "\"locked\": 1");
    ASSERT_TRUE(comp());
    EXPECT_TRUE(comp()->getCodeEditor().isReadOnly());
    // The lock is switched both ways on the open view, because the check above covers only the
    // state at opening.
    object_attr_setchar(view(), gensym("locked"), 0);
    pump();
    EXPECT_FALSE(comp()->getCodeEditor().isReadOnly());
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    EXPECT_TRUE(comp()->getCodeEditor().isReadOnly());
}

TEST_F(CodeBox, InDrawerModeItStaysEditableAndFillsTheView)
{
    object *b = open("\"code\": \"x\", \"drawermode\": 1", "\"locked\": 1");
    ASSERT_TRUE(comp());
    EXPECT_FALSE(comp()->getCodeEditor().isReadOnly());
    // Unlocking and locking again checks that a lock change on an open view does not make the
    // drawer's editor read-only either.
    object_attr_setchar(view(), gensym("locked"), 0);
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    EXPECT_FALSE(comp()->getCodeEditor().isReadOnly());
    atom av[4];
    // The values are 0, 0, 420 and 330, for a view of 420 x 330 at the origin.
    for (int i = 0; i < 4; ++i)
        atom_setfloat(av + i, i < 2 ? 0. : (i == 2 ? 420. : 330.));
    object_attr_setvalueof(view(), gensym("rect"), 4, av);
    pump();
    _rect v = {}, r = {};
    ASSERT_EQ(patcherview_get_rect(view(), &v), VEK_ERR_NONE);
    ASSERT_EQ(jbox_get_rect_for_view((_jbox *)b, view(), &r), VEK_ERR_NONE);
    // The expected size is read back from the view rather than assumed to be 420 x 330; the box
    // must start at 0, 0 and match it.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({0, 0, v.width, v.height}));
}

TEST_F(CodeBox, AThemeChangeOfTheTextBackgroundRecoloursTheEditor)
{
    open("\"code\": \"x\"");
    ASSERT_TRUE(comp());
    _jrgba old = {}, red = {1, 0, 0, 1};
    // The colour is shared beyond this test, so its old value is kept and put back at the end.
    // After the change only EXPECT checks are used, as they do not leave the test before the
    // restore.
    ASSERT_EQ(jcolor_getcolor(VEK_SYM("jed_background"), &old, nullptr), VEK_ERR_NONE);
    jcolor_setcolor(VEK_SYM("jed_background"), &red, nullptr);
    auto background = [&] { return comp()->getCodeEditor().findColour(juce::CodeEditorComponent::backgroundColourId); };
    // The new colour may reach the editor later, so the test waits for it; the check after this
    // reports the colour if it never comes.
    vektest::run_until([&] { return background() == juce::Colours::red; });
    EXPECT_EQ(background(), juce::Colours::red);
    jcolor_setcolor(VEK_SYM("jed_background"), &old, nullptr);
}

TEST_F(CodeBox, LayoutAndPainting)
{
    open("\"bgcolor\": [1.0, 0.0, 0.0, 1.0], \"textcolor\": [0.0, 0.0, 1.0, 1.0]");
    CodeBoxComponent *c = comp();
    ASSERT_TRUE(c);
    const struct {
        int w, h;
        bool sidebar;
        // A margin of 4 on both sides leaves 200 - 8 = 192, and strips of 16 above and below leave
        // 200 - 32 = 168. A height of 20 or a width of 6 would go negative and is held at 0. In
        // the sidebar both strips go, but the side margins stay.
        juce::Rectangle<int> editor;
    } cases[] = {{200, 200, false, {4, 16, 192, 168}}, {200, 20, false, {4, 16, 192, 0}},
                 {6, 200, false, {4, 16, 0, 168}},     {200, 200, true, {4, 0, 192, 200}}};
    for (const auto &k : cases) {
        c->setInsideSidebar(k.sidebar);
        c->setSize(k.w, k.h);
        // JUCE calls resized() from setSize only when the size really changes, so it is called
        // directly in case the box already has this size.
        c->resized();
        EXPECT_EQ(c->getTextEditor().getAnnotationComponent().getBounds(), k.editor) << k.w << "x" << k.h;
    }
    c->setInsideSidebar(false);
    c->setSize(200, 200);
    object_attr_setlong(boxnamed("obj-1"), gensym("margin"), 10);
    EXPECT_EQ(c->getTextEditor().getAnnotationComponent().getBounds(), juce::Rectangle<int>(10, 16, 180, 168));
    // Back to 4, since the pixel positions below are chosen for that margin.
    object_attr_setlong(boxnamed("obj-1"), gensym("margin"), 4);
    juce::Image img(juce::Image::ARGB, 200, 200, true);
    {
        // The inner block ends the Graphics object before any pixel is read. Calling paint
        // directly draws the box itself without its child components, so the editor does not cover
        // the frame.
        juce::Graphics g(img);
        c->paint(g);
    }
    EXPECT_EQ(img.getPixelAt(20, 8), juce::Colours::red) << "the header in bgcolor";
    EXPECT_EQ(img.getPixelAt(1, 100), juce::Colours::red) << "the side bar";
    int caption = 0;
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 16; ++y)
            caption += img.getPixelAt(x, y).getBlue() > 128 && img.getPixelAt(x, y).getRed() < 128;
    EXPECT_GT(caption, 10) << "\"CodeBox\" in textcolor at the header's right";
    EXPECT_EQ(c->getCodeEditor().findColour(juce::CodeEditorComponent::defaultTextColourId), juce::Colours::blue);
    EXPECT_EQ(c->getCodeEditor().findColour(juce::CodeEditorComponent::lineNumberBackgroundId), juce::Colours::red);
    int icon = 0;
    // This area of 12 x 11 pixels lies inside the bottom strip, which starts at y = 184.
    for (int x = 10; x <= 21; ++x)
        for (int y = 187; y < 198; ++y)
            icon += img.getPixelAt(x, y) != juce::Colours::red;
    EXPECT_GT(icon, 10) << "the compile icon in the bottom-left corner";
    EXPECT_EQ(std::string(((symbol *)object_method(boxnamed("obj-1"), gensym("getcaption")))->name), "CodeBox");
    load(document({box("codebox~", "obj-1", 20, 20, 200, 200)}));
    ASSERT_TRUE(boxnamed("obj-1"));
    EXPECT_EQ(std::string(((symbol *)object_method(boxnamed("obj-1"), gensym("getcaption")))->name), "CodeBox~");
}

TEST_F(CodeBox, ErrorsAreKeptForNewViews)
{
    object *b = open("\"code\": \"a\\nb\\nc\\nd\"");
    ASSERT_TRUE(comp());
    _dictionary *d = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"line": 3, "msg": "oops"})", 1, nullptr), VEK_ERR_NONE);
    atom a, rv;
    atom_setobj(&a, d);
    object_method_typed(b, gensym("seterror"), 1, &a, &rv);
    // A seterror without arguments must neither add an annotation nor drop the one already there,
    // so the count below stays 1.
    object_method_typed(b, gensym("seterror"), 0, nullptr, &rv);
    object_free(d);
    EXPECT_EQ(comp()->getTextEditor().getAnnotationComponent().getNumAnnotations(), 1);

    // a second view starts with the kept annotation
    atom args[2];
    // The second view is opened on the same patcher after the error was set, so it can only get
    // the annotation from what the box kept.
    atom_setobj(args, patcher());
    atom_setsym(args + 1, gensym(""));
    object *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    pump();
    ASSERT_TRUE(comp(second));
    ASSERT_EQ(comp(second)->getTextEditor().getAnnotationComponent().getNumAnnotations(), 1);
    EXPECT_EQ(comp(second)->getTextEditor().getAnnotationComponent().getAnnotation(0)->getMessage(), "oops");

    // One message must clear the annotations in both views.
    object_method_typed(b, gensym("clearerrors"), 0, nullptr, &rv);
    EXPECT_EQ(comp()->getTextEditor().getAnnotationComponent().getNumAnnotations(), 0);
    EXPECT_EQ(comp(second)->getTextEditor().getAnnotationComponent().getNumAnnotations(), 0);
    object_free(second);
    pump();
}

TEST_F(CodeBox, CompilesByCtrlReturnAndByTheIconUnderRealClicks)
{
    VEKTEST_NEEDS_DISPLAY();
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    // The patcher is locked, which makes the editor read-only; compiling has to work all the same.
    object *b = open("\"code\": \"go()\"", "\"locked\": 1");
    Target *t = target_new();
    object_method(b, gensym("compile"));   // no target yet: nothing, no crash
    object_method(b, gensym("setcompiletarget"), t);
    PatcherComponent *canvas = nullptr;
    // The window has its own view and so its own component, which is why comp() is asked for that
    // view.
    object *shown = showInWindow(&canvas);
    ASSERT_TRUE(shown);
    CodeBoxComponent *c = comp(shown);
    ASSERT_TRUE(c && vektest::showing(*c));

    // Ctrl+Return in the editor
    juce::Component &ed = c->getCodeEditor();
    ASSERT_TRUE(input.click(ed.localPointToGlobal(juce::Point<int>(40, 10))));
    // Key presses go to whatever has the focus, so the test waits until the editor has it.
    ASSERT_TRUE(vektest::run_until([&] { return ed.hasKeyboardFocus(true); }));
    input.key("Control_L", true);
    input.tap("Return");
    input.key("Control_L", false);
    EXPECT_EQ(t->compiled, 1);
    // The key press must only compile, not put a line break into the code.
    EXPECT_EQ(text(c), "go()");

    // a click on the icon; a press there released elsewhere does nothing
    const juce::Point<int> icon = c->localPointToGlobal(juce::Point<int>(15, c->getHeight() - 7));
    ASSERT_TRUE(input.click(icon));
    EXPECT_EQ(t->compiled, 2);
    input.move_to(icon);
    input.button(true);
    input.move_to(c->localPointToGlobal(juce::Point<int>(100, c->getHeight() - 7)));
    input.button(false);
    EXPECT_EQ(t->compiled, 2);

    // The box is told to forget the target before the target is freed, so it never holds a pointer
    // to freed memory.
    object_method(b, gensym("setcompiletarget"), nullptr);
    object_free(t);
}

} // namespace

namespace {

TEST_F(CodeBox, CtrlVExpandsCompressedPatchersAndBpasteDoesNot)
{
    const char json[] = R"({"patcher": {"boxes": [], "lines": []}})";
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(compression_compressjson(json, (long)std::strlen(json), h), VEK_ERR_NONE);
    // The block is copied as text up to its NUL, so the handle can be freed at once.
    const std::string block(*h);
    sysmem_freehandle(h);
    object *b = open("");
    CodeBoxComponent *c = comp();
    ASSERT_TRUE(c);
    systemclip_puttext(block.data(), (long)block.size());
    // The key press is handed straight to the editor, so this test needs no display.
    EXPECT_TRUE(c->getCodeEditor().keyPressed(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(text(c), json);
    // Emptied first, so that the comparison below sees only what bpaste inserted.
    c->getTextEditor().setText("", true);
    object_method(b, gensym("bpaste"));
    EXPECT_EQ(text(c), block);
}

TEST_F(CodeBox, EditMessagesActOnTheFirstViewsEditor)
{
    object *b = open("");
    CodeBoxComponent *c = comp();
    ASSERT_TRUE(c);
    auto enabled = [&](const char *command) {
        return (long)(t_ptr_int)object_method(b, gensym("menuitem_enable"), gensym(command));
    };
    EXPECT_EQ(enabled("selectall"), 0) << "an empty document";
    EXPECT_EQ(enabled("bundo"), 0);
    c->getTextEditor().setText("one\ntwo\nthree", true);
    EXPECT_EQ(enabled("selectall"), 1);
    EXPECT_EQ(enabled("bcopy"), 0) << "nothing selected";

    atom args[4], rv;
    const long range[] = {1, 0, 1, 3};
    for (int i = 0; i < 4; ++i)
        atom_setlong(args + i, range[i]);
    object_method_typed(b, gensym("highlight_range"), 3, args, &rv);
    EXPECT_TRUE(c->getCodeEditor().getHighlightedRegion().isEmpty()) << "three arguments do nothing";
    object_method_typed(b, gensym("highlight_range"), 4, args, &rv);
    EXPECT_EQ(c->getCodeEditor().getTextInRange(c->getCodeEditor().getHighlightedRegion()), "two");
    EXPECT_EQ(enabled("bcut"), 1);
    EXPECT_EQ(enabled("nosuch"), 0);

    object_method(b, gensym("bclear"));
    // Only the selected word goes; its line break stays, which leaves an empty line between the
    // others.
    EXPECT_EQ(text(c), "one\n\nthree");
    EXPECT_EQ(enabled("bundo"), 1);
    object_method(b, gensym("bundo"));
    EXPECT_EQ(text(c), "one\ntwo\nthree");
    EXPECT_EQ(enabled("bredo"), 1);
    object_method(b, gensym("selectall"));
    long can = 0;
    // The answer comes back through the pointer, not as the result of the call; can starts at 0,
    // so the 1 must have been written.
    object_method(b, gensym("cancopy_forview"), view(), &can);
    EXPECT_EQ(can, 1);
    object_method_typed(b, gensym("clear_highlights"), 0, nullptr, &rv);
    EXPECT_TRUE(c->getCodeEditor().getHighlightedRegion().isEmpty());
}

} // namespace
