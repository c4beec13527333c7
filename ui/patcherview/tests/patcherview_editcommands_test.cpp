// The view's Edit commands: enablement while a box's text is edited, in a
// locked view and with the keyboard in a dialog's text field; Copy
// Attributes of one box; the messages that begin, steer and end a box's
// text edit; a new object box with typed text.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/clipboard/systemclip.h"
#include "ui/textedit/TextfieldComponent.h"
#include "kernel/eventcontext.h"

#include <cstdlib>

using namespace viewtest;

namespace {

// Checks which Edit commands the view offers and how a text edit changes the answer. A test loads
// a document, sets the selection, lock, clipboard or keyboard focus, then asks
// patcherview_edit_enabled for a command's state; Copy Attributes is also run through
// patcherview_edit. Text edits are driven by messages to the view and read back from the box's
// juce::TextEditor. The clipboard is shared between tests, so SetUp writes it before each one.
const char *const kEditCommands[] = {"cut", "copy", "copycompressed", "copyattributes", "paste", "clr", "dup"};

// The helpers look boxes up by the ids of the loaded document, so load() has to come before
// select(), editor() or a message that names a box.
class EditCommandsTest : public ViewTest {
protected:
    void SetUp() override
    {
        systemclip_setbackend(nullptr);
        systemclip_puttext("", 0);
    }
    long enabled(const char *cmd) { return patcherview_edit_enabled(view(), gensym(cmd)); }
    long run(const char *cmd) { return patcherview_edit(view(), gensym(cmd)); }
    void select(std::vector<const char *> ids)
    {
        std::vector<atom> av(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&av[i], boxnamed(ids[i]));
        canvas()->setSelectedBoxes((long)av.size(), av.data());
    }
    static std::string clipboard()
    {
        // The handle is owned here: its text is copied into a std::string before it is freed. A
        // nonzero return from systemclip_gettext becomes an empty string, so a failed read and an
        // empty clipboard look alike to the caller.
        t_handle h = sysmem_newhandle(0);
        std::string text = systemclip_gettext(nullptr, h) == 0 ? std::string(*h) : std::string();
        sysmem_freehandle(h);
        return text;
    }
    static void put(const std::string &text) { systemclip_puttext(text.c_str(), (long)text.size()); }
    // Sends a message of atoms to the view.
    void *send(const char *message, std::vector<atom> av)
    {
        // The call is untyped, so the count is widened to pointer size before it is passed; the
        // atoms need to live only until the call returns.
        return object_method(view(), gensym(message), (void *)(t_ptr_int)av.size(), av.data());
    }
    static atom sym(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom num(long n)
    {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    juce::TextEditor *editor(const char *id) const
    {
        // The component is dereferenced unchecked, so the id must name a box that has one. Null
        // means that the box has no text field or that the field has no editor at the moment.
        TextfieldComponent *f = component(id)->getTextfieldComponent();
        return f ? f->getEditor() : nullptr;
    }
    std::string two_boxes() const
    {
        // Both boxes carry the same text but do not overlap: the first covers y 20 to 42, the
        // second starts at 80.
        return document({box("newobj", "obj-1", 20, 20, 60, 22, "\"text\": \"t b\""),
                         box("newobj", "obj-2", 20, 80, 60, 22, "\"text\": \"t b\"")});
    }
};

TEST_F(EditCommandsTest, WhileTextIsEditedPasteTakesPlainTextOnlyAndCopyFollowsTheTextSelection)
{
    load(two_boxes());
    select({"obj-1", "obj-2"});
    send("begineditbox", {sym("obj-1")});
    ASSERT_EQ(canvas()->getEditBox(), component("obj-1"));
    EXPECT_TRUE(canvas()->getSelectedBoxes().empty()) << "editing begins with nothing selected";

    struct row {
        std::string clipboard;
        long paste;
    } rows[] = {
        {"some words", 1},
        {R"({"patcher": {"boxes": [{"box": {"vekclass": "newobj", "text": "t b"}}]}})", 0},
        {"#N vpatcher 10 10 200 200;", 1}, // the old text form is text to the editor
    };
    // The editor stays open for all rows and only the clipboard changes, so the differing answers
    // come from the clipboard's content: a patcher in JSON turns Paste off here, although it turns
    // Paste on for a canvas that is not editing.
    for (const row &r : rows) {
        put(r.clipboard);
        EXPECT_EQ(enabled("paste"), r.paste) << r.clipboard;
    }
    EXPECT_EQ(enabled("copy"), 1) << "editing begins with the text selected";
    // Placing the caret drops the selection that the edit began with, which is what turns Copy
    // off. The region from 0 to 1 then selects the "t" of "t b" and turns it on again.
    send("seteditboxcaretposition", {num(1)});
    EXPECT_EQ(enabled("copy"), 0) << "no text selected";
    send("seteditboxhighlightedregion", {num(0), num(1)});
    EXPECT_EQ(enabled("copy"), 1);
    EXPECT_EQ(enabled("clr"), 1);
    EXPECT_EQ(enabled("dup"), 1);
}

TEST_F(EditCommandsTest, ALockedViewWithoutAFocusedBoxDisablesEveryEditCommand)
{
    load(two_boxes());
    object_attr_setchar(view(), gensym("locked"), 1);
    select({"obj-1"});
    // This clipboard text would enable Paste in an unlocked view, so the 0 for "paste" below is
    // due to the lock and not to unusable content.
    put(R"({"patcher": {"boxes": [{"box": {"vekclass": "newobj", "text": "t b"}}]}})");
    for (const char *cmd : kEditCommands)
        EXPECT_EQ(enabled(cmd), 0) << cmd;
    // Starting from 0 shows that the call itself sets the flag to 1. The return value says whether
    // the command is enabled, while handled says whether that answer is final.
    long handled = 0;
    EXPECT_EQ(patcherview_focusedbox_menu_enable(view(), gensym("bcopy"), &handled), 0);
    EXPECT_EQ(handled, 1) << "a locked view decides without a box";
    object_attr_setchar(view(), gensym("locked"), 0);
    // The flag still holds 1 from the locked case, so reading 0 afterwards proves that the
    // unlocked view writes it too.
    EXPECT_EQ(patcherview_focusedbox_menu_enable(view(), gensym("bcopy"), &handled), 0);
    EXPECT_EQ(handled, 0);
}

TEST_F(EditCommandsTest, CopyAttributesCopiesTheClassAndValuesOfExactlyOneBox)
{
    load(document({testbox("obj-1", 20, 20, 40, 22), testbox("obj-2", 20, 80, 40, 22)}));
    // A marker text: if the refused command wrote anything, the clipboard would no longer read
    // "kept".
    put("kept");
    select({"obj-1", "obj-2"});
    // The answer is a number and not just a yes or no: it is 2 with two boxes selected, so callers
    // should not compare it with 1 to learn whether Copy is enabled.
    EXPECT_EQ(enabled("copy"), 2);
    EXPECT_EQ(enabled("copyattributes"), 0);
    EXPECT_EQ(run("copyattributes"), 0);
    EXPECT_EQ(clipboard(), "kept");

    select({"obj-1"});
    EXPECT_EQ(enabled("copyattributes"), 1);
    EXPECT_EQ(run("copyattributes"), 1);
    const std::string copied = clipboard();
    EXPECT_NE(copied.find("\"classname\""), std::string::npos) << copied;
    EXPECT_NE(copied.find("vtestbox"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("\"boxes\""), std::string::npos) << "attributes, not a patcher: " << copied;
}

TEST_F(EditCommandsTest, EditMessagesActOnlyOnTheBoxBeingEdited)
{
    load(two_boxes());
    send("seteditboxcaretposition", {num(1)}); // nothing is edited: no harm
    EXPECT_EQ(send("endeditbox", {}), nullptr);

    // On a box that is not being edited the message opens the editor first, and does so even when
    // the text is null.
    object_method(view(), gensym("insertboxtext"), boxnamed("obj-1"), nullptr);
    ASSERT_NE(editor("obj-1"), nullptr) << "editing began";
    EXPECT_EQ(editor("obj-1")->getText(), "t b") << "a null text inserts nothing";
    send("seteditboxcaretposition", {num(1)});
    EXPECT_EQ(editor("obj-1")->getCaretPosition(), 1);
    send("seteditboxcaretposition", {});
    EXPECT_EQ(editor("obj-1")->getCaretPosition(), 1) << "no atoms: the caret stays";
    send("seteditboxhighlightedregion", {num(0)});
    EXPECT_EQ(editor("obj-1")->getHighlightedText(), "") << "one atom is not a region";
    // An end of -1 stands for the end of the text: in "t b", three characters long, the region
    // runs from 2 to 3 and holds "b".
    send("seteditboxhighlightedregion", {num(2), num(-1)});
    EXPECT_EQ(editor("obj-1")->getHighlightedText(), "b") << "to the end";

    // The message replaces the whole text and not the highlighted part. With "b" highlighted, a
    // plain insertion would have given "t f 2".
    object_method(view(), gensym("insertboxtext"), boxnamed("obj-1"), "f 2");
    EXPECT_EQ(editor("obj-1")->getText(), "f 2");
    object_method(view(), gensym("insertboxtext"), boxnamed("obj-1"), "t b"); // back: the box stays itself
    // Ending an edit returns the box that was edited, where the same message returned null above
    // with no edit open.
    EXPECT_EQ(send("endeditbox", {}), (void *)boxnamed("obj-1"));
    EXPECT_EQ(canvas()->getEditBox(), nullptr);
}

TEST_F(EditCommandsTest, InsertedObjectBoxLandsAtThePointWithItsTextTyped)
{
    load(document({}));
    atom text = sym("t b");
    // The text comes as atoms, here a single symbol that contains a space. The point becomes the
    // top left corner of the box's patching rectangle.
    auto *made = (_jbox *)patcherview_inserttextobj_autocomplete(view(), 1, &text, _pt{60, 70}, 0);
    ASSERT_NE(made, nullptr);
    _rect r;
    jbox_get_patching_rect(made, &r);
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.y, 70);
    BoxComponent *c = canvas()->getBoxComponent((object *)made);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(canvas()->getEditBox(), c);
    EXPECT_EQ(c->getTextfieldComponent()->getEditor()->getText(), "t b");
    // No atoms are needed to make a box. The first box survives the end of its edit because it has
    // text, so the patcher holds two.
    EXPECT_EQ(patcherview_inserttextobj_autocomplete(view(), 0, nullptr, _pt{60, 140}, 0) != nullptr, true);
    EXPECT_EQ(jpatcher_get_count((_jpatcher *)patcher()), 2) << "the second insert ended the first edit";
}

// A box that keeps the keyboard in a locked view answers for the edit
// commands itself. Needs a display for the focus.
long box_menuitem_enable(object *, symbol *cmd) { return cmd == gensym("bcopy"); }

TEST_F(EditCommandsTest, AFocusedBoxOfALockedViewDecidesForItself)
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: focus tests run under Xvfb";
    load(document({testbox("obj-1", 20, 20, 40, 22)}));
    object *o = (object *)jbox_getobject(boxnamed("obj-1"));
    // The class outlives the test, so the method is added only when it is not there yet, as when
    // the tests are repeated in one process.
    if (!zgetfn(o, gensym("menuitem_enable")))
        class_addmethod(object_class(o), (method)box_menuitem_enable, "menuitem_enable", ATOM_CANT, 0);
    PatcherComponent *shown = nullptr;
    object *windowed = showInWindow(&shown);
    ASSERT_NE(shown, nullptr);
    // The lock is set on the windowed view alone. view() shows the same patcher but stays unlocked
    // and does not contain the focused component.
    object_attr_setchar(windowed, gensym("locked"), 1);
    BoxComponent *c = shown->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_TRUE(focus(c));
    long handled = 0;
    EXPECT_EQ(patcherview_focusedbox_menu_enable(windowed, gensym("bcopy"), &handled), 1);
    EXPECT_EQ(handled, 1);
    // The box's method says yes to "bcopy" only, so a 1 for "copy" shows that the view translates
    // the command's name before it asks the box.
    EXPECT_EQ(patcherview_edit_enabled(windowed, gensym("copy")), 1) << "the box enables Copy";
    EXPECT_EQ(patcherview_edit_enabled(windowed, gensym("cut")), 0) << "and not Cut";
    EXPECT_EQ(patcherview_focusedbox_menu_enable(view(), gensym("bcopy"), &handled), 0)
        << "another view's box has no say";
}

// One menu update asks for every command within one event: the selection
// is counted once then, and afresh in the next event.
TEST_F(EditCommandsTest, TheSelectionIsCountedOncePerEventAndAgainWhenItChanges)
{
    load(two_boxes());
    // Begin and end must pair up, and the first event is closed before the next one opens. The 0
    // read before the selection is the count that must not be reused once a box is selected.
    eventcontext *first = eventcontext_begin(EVENTCONTEXT_UI, 0, 0, nullptr);
    EXPECT_EQ(enabled("clr"), 0);
    select({"obj-1"});
    EXPECT_EQ(enabled("clr"), 1) << "a selection changed within the event is counted again";
    eventcontext_end(first);
    eventcontext *next = eventcontext_begin(EVENTCONTEXT_UI, 0, 0, nullptr);
    EXPECT_EQ(enabled("clr"), 1);
    eventcontext_end(next);
    canvas()->deselectAll();
    EXPECT_EQ(enabled("clr"), 0) << "outside any event it is counted each time";
}

// The keyboard in a dialog's text field: the canvas's clipboard commands
// stand down. Needs a display for the focus.
TEST_F(EditCommandsTest, AFocusedDialogTextFieldDisablesCopyAndPaste)
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: focus tests run under Xvfb";
    load(two_boxes());
    select({"obj-1"});
    put(R"({"patcher": {"boxes": [{"box": {"vekclass": "newobj", "text": "t b"}}]}})");
    // Both commands are confirmed as enabled first, so that the zeros below can only come from the
    // focus.
    ASSERT_EQ(enabled("copy"), 1);
    ASSERT_EQ(enabled("paste"), 1);
    juce::TextEditor dialogField;
    dialogField.setBounds(0, 0, 200, 24);
    // The field gets a desktop window of its own, outside the canvas, because a component must be
    // on screen to take the keyboard.
    dialogField.addToDesktop(0);
    dialogField.setVisible(true);
    // The window system grants focus asynchronously, so the request is repeated with the message
    // loop running in between: at most 20 rounds of 20 ms, about 400 ms.
    for (int i = 0; i < 20 && !dialogField.hasKeyboardFocus(false); ++i) {
        dialogField.grabKeyboardFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    ASSERT_TRUE(dialogField.hasKeyboardFocus(false));
    EXPECT_EQ(enabled("copy"), 0);
    EXPECT_EQ(enabled("paste"), 0);
    EXPECT_EQ(enabled("clr"), 1) << "Delete is not a clipboard command";
}

} // namespace
