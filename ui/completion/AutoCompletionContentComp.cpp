/* The completion popup's list holder (see the header). */
#include "ui/completion/AutoCompletionContentComp.h"
#include "kernel/vek.h"
#include "style/jcolor.h"

// Holds the completion list and places it above an optional strip helpHeight pixels high, whose
// background paint fills. The holder owns the list through a unique_ptr, while the owner pointer
// is merely stored. resized and paint split the height by the same help flag, so the two must
// change together.
AutoCompletionContentComp::AutoCompletionContentComp(HierarchicalListBox *list, AutoCompletionComponent *owner,
                                                     bool help)
    : list_(list), owner_(owner), help_(help)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    if (list_)
        addAndMakeVisible(*list_);
}

AutoCompletionContentComp::~AutoCompletionContentComp() = default;

void AutoCompletionContentComp::resized()
{
    const int w = getWidth(), h = getHeight();
    if (list_)
        list_->setBounds(0, 0, w, help_ ? h - helpHeight : h);
}

void AutoCompletionContentComp::paint(juce::Graphics &g)
{
    if (!help_)
        return;
    _jrgba on, off;
    g.setColour(jcolor_getcolor(gensym("toolbar_background_active"), &on, &off) == VEK_ERR_NONE
                    ? juce::Colour::fromFloatRGBA((float)on.red, (float)on.green, (float)on.blue, (float)on.alpha)
                    : juce::Colour(0xff2b2b2b)); /* the popup's own */
    const int h = getHeight();
    // Under 60 pixels the strip's top would be negative, so the whole holder is filled; at 60 it
    // starts at 0.
    if (h <= helpHeight - 1)
        g.fillAll();
    else
        g.fillRect(0, h - helpHeight, getWidth(), helpHeight);
}
