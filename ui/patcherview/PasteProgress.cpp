/* The panel of a long paste and the slices of the message loop it runs
 * while the paste reports. */
#include "ui/patcherview/PasteProgress.h"

namespace {
const juce::uint32 kSliceMs = 30; /* between two runs of the message loop */
}

PasteProgressPanel::PasteProgressPanel() : bar_(value), cancel_("Cancel")
{
    setName("pasteprogress");
    label_.setText("Pasting...", juce::dontSendNotification);
    addAndMakeVisible(label_);
    addAndMakeVisible(bar_);
    addAndMakeVisible(cancel_);
    cancel_.onClick = [this] { cancelled = true; };
    setWantsKeyboardFocus(true);
    /* it fills itself: its bar's repaints paint nothing of the patcher under it */
    setOpaque(true);
    setSize(320, 96);
}

/* Escape cancels; every other key is the panel's while the paste runs. */
bool PasteProgressPanel::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress::escapeKey)
        cancelled = true;
    return true;
}

void PasteProgressPanel::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(0xFFE8E8E8u));
    g.setColour(juce::Colour(0xFF707070u));
    g.drawRect(getLocalBounds());
}

void PasteProgressPanel::resized()
{
    juce::Rectangle<int> r = getLocalBounds().reduced(10);
    label_.setBounds(r.removeFromTop(22));
    r.removeFromTop(4);
    bar_.setBounds(r.removeFromTop(20));
    r.removeFromTop(8);
    cancel_.setBounds(r.removeFromRight(80));
}

PasteProgress::PasteProgress(juce::Component *over, int delayMs)
    : over_(over), start_(juce::Time::getMillisecondCounter()), last_(start_), delay_(delayMs)
{
}

PasteProgress::~PasteProgress()
{
    if (panel_ && panel_->isCurrentlyModal(false))
        panel_->exitModalState(0);
}

long PasteProgress::report(void *progress, long done, long total)
{
    auto *p = (PasteProgress *)progress;
    juce::uint32 now = juce::Time::getMillisecondCounter();
    if (now - p->last_ < kSliceMs)
        return p->panel_ && p->panel_->cancelled;
    p->last_ = now;
    if (!p->panel_) {
        juce::Component *window = p->over_ ? p->over_->getTopLevelComponent() : nullptr;
        if ((int)(now - p->start_) < p->delay_ || !window || !window->isShowing())
            return 0;
        p->panel_ = std::make_unique<PasteProgressPanel>();
        window->addAndMakeVisible(*p->panel_);
        p->panel_->setCentrePosition(window->getLocalBounds().getCentre());
        p->panel_->enterModalState(true);
    }
    /* the keys are the panel's, though a box made meanwhile took the focus */
    if (!p->panel_->hasKeyboardFocus(false))
        p->panel_->grabKeyboardFocus();
    p->panel_->value = total > 0 ? (double)done / (double)total : -1.0;
    if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(2))
        p->panel_->cancelled = true; /* the application is quitting */
    return p->panel_->cancelled;
}
