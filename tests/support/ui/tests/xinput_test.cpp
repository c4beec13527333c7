// The interface tests' support: the X input driver returns only once the
// toolkit has handled its event (no other wait in between), wherever the
// event goes; the wait runs the kernel's queue with the message loop and
// meets its deadline.
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "tests/support/kernel.h"
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// As in the application: a standalone program, whose window system sets
// its own X error handlers (a server without a window manager lacks atoms
// the toolkit asks for).
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase * { return nullptr; };
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juce_.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR);
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// A desktop window that records the mouse and keys it gets.
struct Heard : juce::Component {
    Heard()
    {
        setWantsKeyboardFocus(true);
        setBounds(120, 120, 200, 100);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
        toFront(true);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    void note(const char *what, const juce::MouseEvent &e)
    {
        heard.push_back(std::string(what) + " " + e.getScreenPosition().toString().toStdString());
    }
    void mouseMove(const juce::MouseEvent &e) override { note("move", e); }
    void mouseDown(const juce::MouseEvent &e) override { note("down", e); }
    void mouseDrag(const juce::MouseEvent &e) override { note("drag", e); }
    void mouseUp(const juce::MouseEvent &e) override { note("up", e); }
    bool keyPressed(const juce::KeyPress &k) override
    {
        heard.push_back("key " + k.getTextDescription().toStdString());
        return true;
    }
    std::vector<std::string> heard;
};

TEST(XInput, EachEventIsHandledWhenTheCallReturns)
{
    VEKTEST_NEEDS_DISPLAY();
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    Heard window;
    ASSERT_TRUE(vektest::showing(window));
    ASSERT_TRUE(vektest::run_until([&] { return window.getPeer()->isFocused(); }));
    ASSERT_TRUE(input.move_to({10, 10})); // off the window: nothing to hear
    window.heard.clear();

    const std::vector<std::pair<std::function<bool()>, std::string>> steps = {
        {[&] { return input.move_to({150, 140}); }, "move 150, 140"},
        {[&] { return input.button(true); }, "down 150, 140"},
        {[&] { return input.move_to({170, 150}); }, "drag 170, 150"},
        {[&] { return input.button(false); }, "up 170, 150"},
        {[&] { return input.tap("a"); }, "key A"},
        {[&] { return input.tap("Return"); }, "key return"},
    };
    for (const auto &[step, expected] : steps) {
        const size_t before = window.heard.size();
        ASSERT_TRUE(step());
        ASSERT_GT(window.heard.size(), before) << "not handled on return: " << expected;
        EXPECT_EQ(window.heard.back(), expected);
    }
    ASSERT_TRUE(input.key("Shift_L", true));
    EXPECT_TRUE(juce::ModifierKeys::currentModifiers.isShiftDown());
    ASSERT_TRUE(input.key("Shift_L", false));
    EXPECT_FALSE(juce::ModifierKeys::currentModifiers.isShiftDown());
}

bool s_ran = false;
void note_run(void *, symbol *, long, atom *) { s_ran = true; }

TEST(RunUntil, RunsTheKernelsQueueAndMeetsItsDeadline)
{
    VEKTEST_NEEDS_DISPLAY();
    defer_low(nullptr, (method)note_run, nullptr, 0, nullptr);
    EXPECT_FALSE(s_ran) << "deferred, not run at once";
    EXPECT_TRUE(vektest::run_until([] { return s_ran; }));
    const double start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(vektest::run_until([] { return false; }, 0.05));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, 50);
}

} // namespace
