/* The mouse hider (see the header). It listens to the desktop's mouse only
 * while the cursor is hidden; the timer catches moves that reach no
 * component of the application. */
#include "ui/widgets/MouseHider.h"
#include "ui/shellui/nativewindows.h"

namespace {

MouseHider *s_instance = nullptr;

juce::Point<float> pointer() { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition(); }

} // namespace

MouseHider *MouseHider::getInstance()
{
    if (!s_instance)
        s_instance = new MouseHider();
    return s_instance;
}

MouseHider::~MouseHider()
{
    if (hidden_)
        unhide();
    s_instance = nullptr;
}

void MouseHider::hideUntilMouseMoves()
{
    if (hidden_)
        return;
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    at_ = pointer();
    cocoa_utils_hidecursor();
    startTimer(200);
    hidden_ = true;
}

void MouseHider::unhide()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    cocoa_utils_showcursor();
    stopTimer();
    hidden_ = false;
}

void MouseHider::unhideIfMoved()
{
    if (hidden_ && pointer().getDistanceFrom(at_) > 3.0f)
        unhide();
}

void MouseHider::mouseMove(const juce::MouseEvent &) { unhideIfMoved(); }

void MouseHider::timerCallback() { unhideIfMoved(); }

void MouseHider::mouseDown(const juce::MouseEvent &)
{
    if (hidden_)
        unhide();
}

void MouseHider::mouseDrag(const juce::MouseEvent &)
{
    if (hidden_)
        unhide();
}
