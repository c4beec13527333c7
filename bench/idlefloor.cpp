// The toolkit's own idle cost: a program that opens the two windows vek
// shows at start-up (a patcher window of 1068 x 792 at 100, 76 and a console
// of 575 x 504 beside it), each a document window with a native title bar
// and a plain painted content, and then waits with no timers, threads or
// polling of its own. bench/idle.sh reads its CPU beside vek's, so what vek
// spends above this figure is vek's.
//   bench_idlefloor
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

class Plain : public juce::Component {
public:
    explicit Plain(juce::Colour colour) : colour_(colour) {}
    void paint(juce::Graphics &g) override { g.fillAll(colour_); }

private:
    juce::Colour colour_;
};

class Window : public juce::DocumentWindow {
public:
    Window(const juce::String &name, juce::Rectangle<int> bounds, juce::Colour colour)
        : DocumentWindow(name, colour, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        setContentOwned(new Plain(colour), false);
        setBounds(bounds);
        setVisible(true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class IdleFloor : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "idlefloor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String &) override
    {
        patcher_ = std::make_unique<Window>("idle", juce::Rectangle<int>(100, 76, 1068, 792), juce::Colours::white);
        console_ = std::make_unique<Window>("console", juce::Rectangle<int>(705, 76, 575, 504),
                                            juce::Colours::lightgrey);
    }
    void shutdown() override
    {
        console_.reset();
        patcher_.reset();
    }

private:
    std::unique_ptr<Window> patcher_, console_;
};

} // namespace

START_JUCE_APPLICATION(IdleFloor)
