// The code editor: what Return inserts, "dirty" following edits and undo,
// paste through the owner and the expansion of compressed patcher text,
// Ctrl+Return evaluating, the text operations, and the annotations' "!"
// markers.
#include "editors/code/JedTextEditor.h"
#include "editors/syntax/tokenisers.h"
#include "editors/tests/editortest.h"

#include "kernel/compression.h"
#include "patcher/clipboard/systemclip.h"

#include <cstring>

using namespace editortest;

namespace {

// Runs the code editor without a desktop window: an Editor pairs a recording owner with a
// JedTextEditor, tests load text, place the caret and call key handlers or text operations
// directly, then compare the document and what the owner heard. The owner has to exist first,
// because the editor is built on its object, so owner is declared before ed. The annotation
// component gets a fixed 400 by 300 area, which decides the lines that count as on screen in the
// marker test. Byte repair is checked at the end on a bare document.
struct Editor {
    explicit Editor(const char *syntax) : owner(owner_new(syntax)), ed(std::make_unique<JedTextEditor>(&owner->ob))
    {
        ed->getAnnotationComponent().setBounds(0, 0, 400, 300);
    }
    // The explicit reset matters: members are destroyed after this body ends, so without it
    // owner_free would release the object while the editor built on it still existed.
    ~Editor()
    {
        ed.reset();
        owner_free(owner);
    }
    JedCodeEditorComponent &code() { return ed->getCodeEditor(); }
    std::string text() { return ed->getDocument().getAllContent().toStdString(); }
    // Line and index count from 0, and index is a character position, so a tab counts as one. The
    // false means the caret moves without extending a selection.
    void caret(int line, int index) { code().moveCaretTo({ed->getDocument(), line, index}, false); }
    Owner *owner;
    std::unique_ptr<JedTextEditor> ed;
};

struct Listener : JedCodeEditorComponent::JedListener {
    void evaluate() override { ++evaluated; }
    int evaluated = 0;
};

TEST(CodeEditor, ReturnInsertsTheLineBreakAndIndentation)
{
    // The cases fix the indentation rule. With .js, "\tif (x) {" has one tab and an open brace, so
    // the new line gets 1 + 1 = 2 tabs; "{ {" has no tab but two open braces, so also 2. Splitting
    // before "f (x) {" adds no tabs, while splitting before trailing blanks does, so what follows
    // the caret matters. With an empty syntax the break comes alone.
    const struct {
        const char *syntax, *text;
        int line, index;
        const char *after;
    } cases[] = {
        {".js", "\tif (x) {", 0, 9, "\tif (x) {\n\t\t"},
        {"", "\tif (x) {", 0, 9, "\tif (x) {\n"},
        {".js", "\tif (x) {", 0, 2, "\ti\nf (x) {"},
        {".js", "\t\tx = 1;   ", 0, 8, "\t\tx = 1;\n\t\t   "},
        {".js", "a\n{ {", 1, 3, "a\n{ {\n\t\t"},
        {".js", "\tone\ntwo", 0, 4, "\tone\n\t\ntwo"},
        {".cpp", "f() {", 0, 5, "f() {\n\t"},
    };
    for (const auto &c : cases) {
        // A fresh editor per case keeps the undo history and caret of one case out of the next.
        Editor e(c.syntax);
        e.ed->setText(c.text, true);
        e.caret(c.line, c.index);
        EXPECT_TRUE(e.code().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_EQ(e.text(), c.after) << c.syntax << " " << c.text << " at " << c.index;
        // one undo takes back the break with its tabs
        e.ed->getDocument().undo();
        EXPECT_EQ(e.text(), c.text);
    }
}

TEST(CodeEditor, DirtyFollowsEditsAndUndo)
{
    Editor e(".js");
    // Set beforehand so that the 0 expected below must come from setText and not from the owner's
    // initial value.
    e.owner->dirty = 1;
    e.ed->setText("let a;", true);
    EXPECT_EQ(e.owner->dirty, 0);
    EXPECT_FALSE(e.ed->getDocument().getUndoManager().canUndo()) << "loading is not an edit";
    // Index 6 is the end of "let a;", so the typed letter is appended.
    e.caret(0, 6);
    EXPECT_TRUE(e.code().keyPressed(juce::KeyPress('x', {}, 'x')));
    EXPECT_EQ(e.text(), "let a;x");
    EXPECT_EQ(e.owner->dirty, 1);
    // Undoing back to the loaded text clears the flag and redo sets it again, so dirty compares
    // the document with its loaded state and is not a one-way switch.
    e.ed->getDocument().undo();
    EXPECT_EQ(e.owner->dirty, 0);
    e.ed->getDocument().redo();
    EXPECT_EQ(e.owner->dirty, 1);
    e.ed->setText("other", false);
    EXPECT_EQ(e.owner->dirty, 1) << "a replacement without reset is an edit";
}

TEST(CodeEditor, NormalizeMakesLineEndsLFAsOneUndoableEdit)
{
    Editor e("");
    e.ed->setText("a\r\nb\rc\n", true);
    // "\r\n" has to turn into one "\n", not two, and the lone "\r" also becomes "\n". The single
    // undo below must bring back both kinds of line end together.
    e.ed->normalize();
    EXPECT_EQ(e.text(), "a\nb\nc\n");
    EXPECT_EQ(e.code().getCaretPos().getPosition(), 0);
    e.ed->getDocument().undo();
    EXPECT_EQ(e.text(), "a\r\nb\rc\n");
}

TEST(CodeEditor, PasteGoesThroughTheOwnerAndExpandsCompressedPatchers)
{
    const char json[] = R"({"patcher": {"boxes": [{"box": {"id": "obj-1", "maxclass": "newobj"}}], "lines": []}})";
    // The handle starts empty and the compressor fills it. The text is copied into block as a
    // zero-terminated string before the handle is freed, because *h is not valid afterwards.
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(compression_compressjson(json, (long)std::strlen(json), h), VEK_ERR_NONE);
    const std::string block(*h);
    sysmem_freehandle(h);
    ASSERT_NE(block.find(COMPRESSION_BEGIN_MARKER), std::string::npos);

    Editor e(".js");
    systemclip_puttext(block.data(), (long)block.size());
    const juce::KeyPress ctrlV('v', juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE(e.code().keyPressed(ctrlV));
    EXPECT_TRUE(e.code().keyPressed(juce::KeyPress(juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0)));
    // The owner writes "paste" just when the message carries one object argument, so this also
    // checks that both key combinations hand over the editor. The test owner records the message
    // without acting on it, which is why the document stays empty.
    EXPECT_EQ(*e.owner->heard, (std::vector<std::string>{"paste", "paste"}));
    EXPECT_EQ(e.text(), "") << "the owner pastes, not the key";

    // This is the call that does the inserting. It must recognise the block on the clipboard and
    // put in the original JSON, character for character.
    e.code().handlePaste();
    EXPECT_EQ(e.text(), json);
    EXPECT_EQ(e.owner->dirty, 1);

    // plain text, and a damaged block, go in as they are
    const std::string broken = std::string(COMPRESSION_BEGIN_MARKER) + "\n!!!\n" + COMPRESSION_END_MARKER;
    // The first text has a two-byte UTF-8 letter that must survive the clipboard. The second has
    // both markers around a body that cannot be expanded, so the markers alone must not cause text
    // to be lost.
    for (const std::string &t : {std::string("plain \xc3\xa9"), broken}) {
        e.ed->setText("", true);
        systemclip_puttext(t.data(), (long)t.size());
        e.code().handlePaste();
        EXPECT_EQ(e.text(), t);
    }
}

TEST(CodeEditor, CtrlReturnEvaluatesAndEscapeEndsFind)
{
    Editor e(".js");
    Listener a, b;
    e.code().addJedListener(&a);
    e.code().addJedListener(&b);
    // The second registration of a must have no effect; otherwise one Ctrl+Return would count 2
    // for it.
    e.code().addJedListener(&a);
    e.ed->setText("x", true);
    EXPECT_TRUE(e.code().keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(a.evaluated, 1) << "a listener is listed once";
    EXPECT_EQ(b.evaluated, 1);
    EXPECT_EQ(e.text(), "x") << "Ctrl+Return inserts nothing";
    e.code().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(e.owner->heard->back(), "finddoneclicked");
    // The listeners are declared after e and so are destroyed before it. Removing them keeps the
    // editor from holding pointers to dead objects.
    e.code().removeJedListener(&a);
    e.code().removeJedListener(&b);
}

TEST(CodeEditor, DetectTokenWidensToTheName)
{
    const struct {
        const char *text;
        int at;
        const char *want;
    } cases[] = {
        {"a = obj.method_2(x)", 10, "method_2"},
        {"a = 1.5 + b", 5, "1.5"},
        {"foo", 0, "foo"},
        {"(x)", 1, "x"},
    };
    for (const auto &c : cases) {
        Editor e(".js");
        e.ed->setText(c.text, true);
        juce::CodeDocument &doc = e.ed->getDocument();
        // Both positions start at the same place and detectToken moves them apart. In the first
        // case index 10 is the "t" of "method_2"; start goes back to 8 and end forward to 16,
        // stopping at "." and "(". In "1.5" the given index is the dot itself, so a dot between
        // digits belongs to the token.
        juce::CodeDocument::Position start(doc, c.at), end(doc, c.at);
        e.code().detectToken(start, end);
        EXPECT_EQ(doc.getTextBetween(start, end).toStdString(), c.want) << c.text;
    }
}

// Parses JSON into a new dictionary that the caller must free. A parse error fails the test and
// prints the text with the parser's message.
_dictionary *annotation(const char *json)
{
    _dictionary *d = nullptr;
    char error[256] = "";
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, json, 1, error), VEK_ERR_NONE) << json << error;
    return d;
}

TEST(Annotations, MarkTheirLineWhileItIsOnScreen)
{
    Editor e(".js");
    juce::String text;
    for (int i = 1; i <= 200; ++i)
        text << "line " << i << "\n";
    e.ed->setText(text, true);
    JedCodeAnnotationComponent &ac = e.ed->getAnnotationComponent();
    const char *const dicts[] = {R"({"line": 3, "msg": "oops"})", R"({"msg": "first"})",
                                 R"({"type": "warning", "line": 5, "msg": "w", "description": "longer"})",
                                 R"({"line": 150, "msg": "far"})", R"({"line": 900, "msg": "beyond"})"};
    for (const char *j : dicts) {
        _dictionary *d = annotation(j);
        annotation_component_add_annotation_to_editor(&ac, d);
        // Released straight after adding, while the checks below still read messages and types, so
        // an annotation must not depend on the caller's reference.
        object_free(d);
    }
    ASSERT_EQ(ac.getNumAnnotations(), 5);
    JedCodeAnnotation *oops = ac.getAnnotation(0), *first = ac.getAnnotation(1), *warn = ac.getAnnotation(2),
                      *far = ac.getAnnotation(3), *beyond = ac.getAnnotation(4);
    EXPECT_EQ(oops->getLine(), 3);
    EXPECT_EQ(oops->getMessage(), "oops");
    EXPECT_EQ(oops->getType(), JedCodeAnnotation::error);
    EXPECT_EQ(first->getLine(), 1) << "no line: line 1";
    EXPECT_EQ(first->getColumn(), -1);
    EXPECT_EQ(warn->getType(), JedCodeAnnotation::warning);
    EXPECT_TRUE(warn->hasDescription());

    // the "!" sits at the line's start, the overlay after it, on line 3's row
    const juce::Rectangle<int> row = e.code().getCharacterBounds({e.ed->getDocument(), 2, 0});
    EXPECT_TRUE(oops->getButton().isVisible());
    EXPECT_EQ(oops->getButton().getBounds(), juce::Rectangle<int>(4, row.getY(), e.code().getLineHeight(), row.getHeight()));
    EXPECT_EQ(oops->getLineComponent().getY(), row.getY());
    EXPECT_FALSE(oops->getLineComponent().hitTest(5, 5)) << "clicks reach the editor";
    EXPECT_FALSE(far->getButton().isVisible());
    EXPECT_FALSE(beyond->getButton().isVisible());

    // scrolled: line 3 goes out of view, line 150 comes in (at the next
    // paint); the marker stays on its number
    juce::Image img(juce::Image::ARGB, 400, 300, true);
    // Painting into an image replaces waiting for the screen. It has to follow a scroll before
    // visibility is checked, since the markers are brought up to date during paint.
    auto paint = [&] {
        juce::Graphics g(img);
        ac.paintEntireComponent(g, false);
    };
    e.code().scrollToLine(140);
    paint();
    EXPECT_FALSE(oops->getButton().isVisible());
    EXPECT_TRUE(far->getButton().isVisible());
    e.code().scrollToLine(0);
    paint();
    EXPECT_TRUE(oops->getButton().isVisible());
    e.ed->getDocument().insertText({e.ed->getDocument(), 0}, "new\n");
    EXPECT_EQ(oops->getLine(), 3);

    // the round "!" in the error colour; a click on it hides the message, another shows it
    paint();
    juce::Colour errorBg = jed_theme_colour("vekwindow_errorbackground");
    const juce::Rectangle<int> b = oops->getButton().getBounds();
    // The sample point is 2 pixels in from the left edge at mid height, where the circle is
    // widest. The image began transparent, so the alpha check below rules out a theme colour that
    // would paint nothing.
    EXPECT_EQ(img.getPixelAt(b.getX() + 2, b.getCentreY()).getRed(), errorBg.getRed());
    EXPECT_NE(errorBg.getAlpha(), 0);
    EXPECT_TRUE(oops->getButton().isExpanded());
    oops->getButton().toggle();
    EXPECT_FALSE(oops->getButton().isExpanded());
    oops->getButton().toggle();
    EXPECT_TRUE(oops->getButton().isExpanded());

    ac.clearAnnotations();
    EXPECT_EQ(ac.getNumAnnotations(), 0);
}

} // namespace

namespace {

TEST(CodeEditor, OutsideBytesBecomeTextTheDocumentCanHold)
{
    const std::string bad = "\xef\xbf\xbd";
    // Valid UTF-8 passes unchanged, and a byte that cannot be used becomes one replacement
    // character. "\xc3\x28" loses its first byte but keeps "(", and the three bytes of a surrogate
    // give three marks. The string with a zero byte needs its length of 3 spelled out, or it would
    // end after "a".
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"plain\n\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", "plain\n\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        {std::string("a\0b", 3), "a" + bad + "b"},
        {"\xc3\x28", bad + "("},
        {"\xe2\x82", bad + bad},
        {"\xed\xa0\x80", bad + bad + bad},   // a surrogate
        {"\xc0\xaf", bad + bad},             // an overlong form
        {"\xff", bad},
        {"", ""},
    };
    for (const auto &c : cases) {
        const juce::String s = jed_text_from_bytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(s.toStdString(), c.text);
        // The round trip through a document shows that the repaired text is stored without further
        // change, line breaks included.
        juce::CodeDocument doc;
        doc.replaceAllContent(s);
        EXPECT_EQ(doc.getAllContent(), s);
    }
}

} // namespace
