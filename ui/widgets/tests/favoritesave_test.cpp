// The save-snippet client and the name-and-password content: the default
// name counts up after each save request and never passes its 256-byte
// buffer; a bar within a second of the last one's disappearance is
// refused; "cleanup" unchecks the command and tells the view. The
// password content confirms with Return and cancels with Escape (real
// keys in a real dialog), shows bullets, and writes only the caller's
// outputs, each field its own.
#include "ui/widgets/NameAndPasswordContentComponent.h"
#include "ui/widgets/favoritesave.h"
#include "ui/widgets/tests/widgettest.h"
#include "ui/menus/jmenu.h"

#include <cstring>

using namespace widgettest;

namespace {

// Drives the save-snippet client through the messages its bar would send, and the
// name-and-password content through a real dialog. Frame just records which clients asked to be
// shown, so a refused bar leaves no entry. The name counter and the time of the last disappearance
// are shared between clients, which makes the order of steps in the first test matter. The
// password fixture owns the variables that the content writes to, and they outlive the dialogs.
struct Frame : SaveByNameHost {
    std::vector<object *> shown;
    void showSaveByName(object *client) override { shown.push_back(client); }
};

// The message hands back the text through a pointer and returns its length without the terminator,
// or -1 when there is no text; both are checked against each other here.
std::string gettext(object *client)
{
    const char *text = nullptr;
    const long n = (long)(t_ptr_int)object_method(client, gensym("gettext"), &text);
    EXPECT_EQ(n, text ? (long)std::strlen(text) : -1);
    return text ? text : "";
}

object *new_client(object *view, Frame *frame, object *first)
{
    atom a;
    atom_setobj(&a, first);
    // Each call rewrites this one atom, so earlier clients see the newest object too; the test
    // passes the same selection every time.
    static atom kept; // the client keeps the atoms, not a copy
    kept = a;
    return favoritesave_new(view, frame, gensym("wtest_savesnippet"), 1, &kept);
}

TEST(favoritesave, ProposesCountingNamesAndCleansUpItsCommand)
{
    object *view = recorder_new();
    object *selection = recorder_new(); // its class names the default
    Frame frame;
    ASSERT_NE(jcommand_new(gensym("wtest_savesnippet"), gensym("Save Snippet"), gensym("vek"), nullptr, nullptr, nullptr,
                           nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              nullptr);
    // Checked beforehand, so that the 0 read after the cleanup can't be just the initial state.
    jmenu_command_setstate(gensym("wtest_savesnippet"), 1);

    object *client = new_client(view, &frame, selection);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(frame.shown, std::vector<object *>{client});
    EXPECT_EQ(gettext(client), "snippet-wtestrecorder001"); // no save was asked for before in this program
    // The request alone moves the counter from 001 to 002, even though the view saves nothing.
    object_method(client, gensym("savebynamereturnkey"), "my snippet");
    EXPECT_EQ(gettext(client), "snippet-wtestrecorder002");
    // the view keeps no snippets: the bar must not claim it saved one
    EXPECT_STREQ((const char *)object_method(client, gensym("savebynamesuccessstring")), "Snippet not saved");
    EXPECT_STREQ((const char *)object_method(client, gensym("savebynamedescriptionstring")), "Save Snippet");
    symbol *cmd = nullptr;
    long count = 0;
    object_method(client, gensym("getcmd"), &cmd);
    object_method(client, gensym("getcount"), &count);
    EXPECT_EQ(cmd, gensym("wtest_savesnippet"));
    EXPECT_EQ(count, 1);

    // Created before a disappearance is reported, so it is not refused; it is needed later to send
    // a time once the first client is gone.
    object *other = new_client(view, nullptr, selection);
    ASSERT_NE(other, nullptr);
    const long long now = juce::Time::currentTimeMillis();
    object_method(client, gensym("disappeartime"), (void *)(t_ptr_int)now);
    object_method(client, gensym("cleanup")); // frees it
    long state = -1;
    jmenu_command_getstate(gensym("wtest_savesnippet"), &state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(heard(view), std::vector<std::string>{"commandupdate"});

    // A refusal returns null and never reaches the host, so the count of shown clients stays at 1.
    EXPECT_EQ(new_client(view, &frame, selection), nullptr); // within a second of the last bar
    EXPECT_EQ(frame.shown.size(), 1u);
    // Sent through another client, yet it decides whether the next one may open, so the time is
    // shared. At 1001 milliseconds back, the one-second limit has just passed.
    object_method(other, gensym("disappeartime"), (void *)(t_ptr_int)(now - 1001));
    object *later = new_client(view, nullptr, selection);
    EXPECT_NE(later, nullptr);
    // The first client was already freed by its cleanup message and must not be freed again.
    for (object *o : {other, later})
        object_free(o);
    recorder_free(view);
    recorder_free(selection);
}

TEST(favoritesave, ALongClassNameIsCutInsideTheBufferAtACharacter)
{
    std::string longname = "wtest";
    // Each added letter takes two bytes, so the name grows from 5 by twos to 301 bytes, and a cut
    // at a fixed byte count could split a letter.
    while (longname.size() < 300)
        longname += "\xc3\xa9"; // é
    vekclass *c = class_new(longname.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0L);
    class_register(gensym("nobox"), c);
    object *o = (object *)object_alloc(c);
    object *view = recorder_new();
    atom a;
    atom_setobj(&a, o);
    // The client keeps a pointer to this local atom, so it has to be freed before the function
    // ends.
    object *client = favoritesave_new(view, nullptr, gensym("wtest_savesnippet"), 1, &a);
    ASSERT_NE(client, nullptr);
    const std::string text = gettext(client);
    // 255 bytes leave room for the terminator in 256. More than 250 shows that little was cut off
    // needlessly, and the UTF-8 check finds a letter cut in half.
    EXPECT_LE(text.size(), 255u);
    EXPECT_GT(text.size(), 250u);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.c_str(), (int)text.size()));
    object_free(client);
    object_free(o);
    recorder_free(view);
}

class NameAndPassword : public ::testing::Test {
protected:
    std::unique_ptr<NameAndPasswordContentComponent> make(const juce::String &remember)
    {
        auto c = std::make_unique<NameAndPasswordContentComponent>("enter name and password", "Name:", "Password:",
                                                                    "me", "", remember, "Cancel", "Connect", false);
        c->setSize(430, 220);
        // The content gets the addresses of the fixture's variables; their odd starting values
        // show whether something was written.
        c->setOutputs(&name, &password, &rememberOut);
        return c;
    }
    juce::String name = "unset", password = "unset";
    char rememberOut = 7;
};

TEST_F(NameAndPassword, ShowsItsTextsAndBulletsAndHasNoCheckBoxWithoutARememberText)
{
    auto c = make("Remember Me");
    EXPECT_EQ(c->getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar)0x2022);
    EXPECT_EQ(c->getOkButton().getButtonText(), "Connect");
    EXPECT_EQ(c->getCancelButton().getButtonText(), "Cancel");
    EXPECT_EQ(c->getRememberToggle().getParentComponent(), c.get());
    // In 430 by 220 pixels this leaves 430 - 409 = 21 to the right of the button and 220 - 203 =
    // 17 below it.
    EXPECT_EQ(c->getOkButton().getBounds(), juce::Rectangle<int>(330, 180, 79, 23));
    auto bare = make("");
    // Without a text the toggle still exists and can be asked for, but it has no parent and so
    // isn't shown.
    EXPECT_EQ(bare->getRememberToggle().getParentComponent(), nullptr);
}

TEST_F(NameAndPassword, TypingFillsEachOutputAndReturnConfirmsEscapeCancels)
{
    WIDGETTEST_NEEDS_DISPLAY();
    Input input;
    for (const char *finish : {"Return", "Escape"}) {
        name = password = "unset";
        NativeDialogWindow dialog("Connect", juce::Colours::white, true, true);
        // release() gives the content to the dialog, which deletes it; true makes the dialog take
        // its size from the content.
        dialog.setContentOwned(make("Remember Me").release(), true);
        dialog.setUsingNativeTitleBar(false);
        dialog.setTopLeftPosition(200, 200);
        int result = -1;
        dialog.enterModalState(true, juce::ModalCallbackFunction::create([&](int r) { result = r; }), false);
        ASSERT_TRUE(vektest::showing(dialog));
        auto *content = (NameAndPasswordContentComponent *)dialog.getContentComponent();
        juce::TextEditor &pw = content->getPasswordEditor();
        input.click(on_screen(pw, 10, 12));
        input.type("secret");
        // The output is filled while typing, before the dialog is confirmed, so it holds the
        // password even in the pass that ends with Escape.
        EXPECT_TRUE(settle_until([&] { return password == "secret"; }));
        EXPECT_EQ(name, "unset"); // the name field was not touched
        juce::ToggleButton &remember = content->getRememberToggle();
        input.click(on_screen(remember, 8, 9));
        EXPECT_EQ(rememberOut, 1);
        // The click on the check box came in between, so the password field is clicked again to
        // receive the finishing key.
        input.click(on_screen(pw, 10, 12));
        input.tap(finish);
        EXPECT_TRUE(settle_until([&] { return result >= 0; }));
        EXPECT_EQ(result, std::string(finish) == "Return" ? 1 : 0);
    }
}

} // namespace
