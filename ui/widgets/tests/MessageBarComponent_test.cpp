// The message bar: which messages it refuses to show and what it keeps of
// them (link, check box, key); ticking "Don't show again" stores 1 under
// the key; the clear button counts only a press and release both on it;
// a long text ends 22 pixels before the bar's right edge.
// A web link opens through the desktop's opener, any other only reaches the
// bar's listeners.
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/widgets/MessageBarComponent.h"
#include "ui/widgets/tests/widgettest.h"
#include "environment/simpleprefs.h"
#include "tests/support/tempfolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace widgettest;

namespace {

// Follows a message from setMessage through the bar's link, check box and clear button to the
// listeners and the stored preferences. The recorder turns each callback into a string, so the
// order and number of calls can be compared at once. Preferences are written straight into the
// shared dictionary under keys of the tests' own, and a test sets its key before the message that
// reads it. Tests with clicks put the bar in a window first, because screen positions depend on
// it.
struct Listener : MessageBarComponentListener {
    std::vector<std::string> calls;
    void messageBarClicked(MessageBarComponent *) override { calls.push_back("clicked"); }
    void messageBarClearButtonClicked(MessageBarComponent *) override { calls.push_back("clear"); }
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *b) override
    {
        calls.push_back("link " + b->getButtonText().toStdString());
    }
};

void set_preference(const char *key, t_atom_long v) { dictionary_appendlong(simpleprefs_dictionary(), gensym(key), v); }

TEST(MessageBarComponent, RefusesEmptyAndSilencedMessagesAndKeepsOneCheckBoxAndTheCurrentLink)
{
    MessageBarComponent bar;
    bar.setSize(600, MessageBarComponent::defaultHeight);
    set_preference("wtest_silenced", 1);
    set_preference("wtest_shown", 0);
    // The result is true when the message is refused and false when it is shown; the empty last
    // argument selects the default check box label.
    EXPECT_FALSE(bar.setMessage("metro", "bad interval", "help", "https://example.org/", gensym("wtest_shown"), ""));
    ASSERT_NE(bar.getCheckBox(), nullptr);
    EXPECT_EQ(bar.getCheckBox()->getButtonText(), "Don't show again");
    ASSERT_NE(bar.getLinkButton(), nullptr);
    CheckBoxToggleButton *first = bar.getCheckBox();
    // The same key with another label must reuse the existing check box, while the empty link text
    // must remove the link.
    EXPECT_FALSE(bar.setMessage("metro", "again", "", "", gensym("wtest_shown"), "Hide it"));
    EXPECT_EQ(bar.getCheckBox(), first); // one check box for the key
    EXPECT_EQ(bar.getLinkButton(), nullptr); // the earlier message's link is not this one's

    struct Case {
        const char *text;
        const char *key;
    } hidden[] = {{"", "wtest_shown"}, {"a message", "wtest_silenced"}, {"", nullptr}};
    // The three refusals are an empty text under a key that is not silenced, a real text under a
    // silenced key, and an empty text without a key.
    for (const Case &c : hidden) {
        // A message with a link, a check box and a key is shown first, so the refusal has
        // something to clear away; otherwise the null checks could pass on a bar that never had
        // them.
        bar.setMessage("metro", "shown", "link", "", gensym("wtest_shown"), "");
        EXPECT_TRUE(bar.setMessage("metro", c.text, "link", "https://example.org/", c.key ? gensym(c.key) : nullptr, ""))
            << c.text;
        EXPECT_EQ(bar.getLinkButton(), nullptr);
        EXPECT_EQ(bar.getCheckBox(), nullptr);
        EXPECT_EQ(bar.getPreferenceKey(), nullptr);
    }
}

TEST(MessageBarComponent, ALongTextEndsTwentyTwoPixelsBeforeTheEdge)
{
    MessageBarComponent bar;
    bar.setSize(200, MessageBarComponent::defaultHeight);
    bar.setMessage("", std::string(300, 'l').c_str(), "", "", nullptr, ""); // narrow letters: the cut is close to the edge
    const juce::Image im = bar.createComponentSnapshot(bar.getLocalBounds());
    // A column counts as dark when one of its top 24 pixels has a brightness below 0.75, which
    // separates letter strokes from the lighter background.
    auto dark = [&](int x) {
        for (int y = 0; y < 24; ++y)
            if (im.getPixelAt(x, y).getBrightness() < 0.75f)
                return true;
        return false;
    };
    int last = -1;
    for (int x = 0; x < 181; ++x) // the clear button's grey disc starts at 181
        if (dark(x))
            last = x;
    // The text may reach 200 - 22 = 178 and must reach at least 173, which leaves room for a
    // narrow letter that no longer fits. With no text drawn, last stays -1 and the lower bound
    // fails.
    EXPECT_LE(last, 200 - 22);
    EXPECT_GE(last, 200 - 22 - 5);
}

TEST(MessageBarComponent, TheClearButtonCountsOnlyAPressAndReleaseOnItAndTheBoxStoresOne)
{
    WIDGETTEST_NEEDS_DISPLAY();
    MessageBarComponent bar;
    bar.setSize(600, MessageBarComponent::defaultHeight);
    Listener first, second;
    bar.addListener(&first);
    bar.addListener(&second);
    // A stored 1 would make setMessage refuse the message and leave no check box to click, so the
    // key is set to 0 first.
    set_preference("wtest_box", 0);
    bar.setMessage("metro", "bad interval", "", "", gensym("wtest_box"), "");
    Window window(bar, {100, 100, 600, MessageBarComponent::defaultHeight});
    Input input;
    // Taken after the window exists, since the point is in screen coordinates; it lies 13 pixels
    // from the bar's right edge.
    const juce::Point<int> clear = on_screen(bar, 600 - 13, 13);

    // Pressed on the clear button but released at x = 300, the gesture must count neither as a
    // clear nor as a click on the bar.
    input.move_to(clear);
    input.button(true);
    input.move_to(on_screen(bar, 300, 13));
    input.button(false);
    EXPECT_TRUE(first.calls.empty());

    input.click(clear);
    EXPECT_EQ(first.calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"clear"});

    input.click(on_screen(bar, 200, 13));
    EXPECT_EQ(first.calls.back(), "clicked");

    CheckBoxToggleButton *box = bar.getCheckBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    input.click(on_screen(*box, 8, box->getHeight() / 2));
    // Starting from -1 keeps a failed lookup from passing for a stored value.
    t_atom_long stored = -1;
    dictionary_getlong(simpleprefs_dictionary(), gensym("wtest_box"), &stored);
    EXPECT_EQ(stored, 1);
    // Ticking the box stored the 1 that now silences the key, so the very same message is refused.
    EXPECT_TRUE(bar.setMessage("metro", "bad interval", "", "", gensym("wtest_box"), ""));
}

TEST(MessageBarComponent, ALinkReachesTheListenersOnly)
{
    WIDGETTEST_NEEDS_DISPLAY();
    MessageBarComponent bar;
    bar.setSize(600, MessageBarComponent::defaultHeight);
    Listener listener;
    bar.addListener(&listener);
    bar.setMessage("metro", "see", "the reference", "", nullptr, "");
    Window window(bar, {100, 100, 600, MessageBarComponent::defaultHeight});
    juce::Button *link = bar.getLinkButton();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getX(), bar.hyperLinkWidth() + 30);
    Input input;
    input.click(on_screen(*link, link->getWidth() / 2, 13));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"link the reference"});
}

} // namespace

namespace {

// A file that can't be opened yields an empty string, which lets the caller poll until another
// process has written it.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VekHyperlinkButton, AWebLinkMadeFromItsTextOpensInTheBrowserAndOtherLinksOnlyReachTheListeners)
{
    // The scheme decides, whatever its case: http and https open, while ftp, file and the
    // program's own vek links don't.
    struct Case {
        const char *url;
        bool opens;
    } cases[] = {{"https://example.org/a", true}, {"HTTP://example.org/", true}, {"ftp://example.org/", false},
                 {"vek:supportinfo", false}, {"file:///etc/hostname", false}};
    for (const Case &c : cases)
        EXPECT_EQ(VekHyperlinkButton::opens(juce::URL(c.url)), c.opens) << c.url;

    WIDGETTEST_NEEDS_DISPLAY();
    // the desktop's opener: a stand-in that notes what it was asked to open
    vektest::TempFolder folder("vek-link");
    // The script finds its folder from $0 and appends $1 alone as one line. A text split into
    // several arguments would lose its tail, and a second run would add a second line.
    const std::string opener = folder.file("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
    ::chmod(opener.c_str(), 0755);
    // Copied into a string because setenv may invalidate what getenv returned; the copy also
    // restores the variable at the end. The script's folder goes in front of it, so this xdg-open
    // is found first.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.root() + ":" + path).c_str(), 1);

    MessageBarComponent bar;
    bar.setSize(600, MessageBarComponent::defaultHeight);
    Listener listener;
    bar.addListener(&listener);
    Window window(bar, {100, 100, 600, MessageBarComponent::defaultHeight});
    Input input;
    for (const char *text : {"vek:supportinfo", "HTTPS://example.org/$(touch x)"}) {
        // The URL argument is empty, so the address has to come from the link's text.
        bar.setMessage("metro", "see", text, "", nullptr, "");
        juce::Button *link = bar.getLinkButton();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(vektest::showing(*link));
        input.click(on_screen(*link, link->getWidth() / 2, 13));
    }
    // Listeners hear about both links and get the text as written, capitals included, whereas the
    // opener receives the scheme in lower case.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"link vek:supportinfo", "link HTTPS://example.org/$(touch x)"}));
    EXPECT_TRUE(settle_until([&] { return !read_file(folder.path("opened")).empty(); }));
    // Leaves time for an unwanted second opening to reach the file before its content is compared.
    settle();
    // opened once, the text one argument as typed: no shell expanded it
    EXPECT_EQ(read_file(folder.path("opened")), "https://example.org/$(touch x)\n");
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace
