/* A tooltip client that may also choose how long the pointer rests before
 * its tip shows and where the tip goes; the canvas's tooltip window asks
 * these, the toolkit's own asks only for the text. */
#ifndef VEK_UI_SHELLUI_VEKTOOLTIPCLIENT_H
#define VEK_UI_SHELLUI_VEKTOOLTIPCLIENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class VekTooltipClient : public juce::TooltipClient {
public:
    /* Milliseconds before the tip shows; 0 keeps the tooltip window's own. */
    virtual int getDelayBeforeTipAppears() { return 0; }
    /* False where no tip ever shows, so that the tooltip window need not
     * look under the mouse there. */
    virtual bool mayHaveTip() { return true; }
    /* Places the tip of the pointer at screenPos within parentArea: bounds
     * holds the tip's size on entry and its rectangle on return. */
    virtual void updateTooltipBounds(const juce::String &, juce::Point<int>, juce::Rectangle<int>,
                                     juce::Rectangle<int> &)
    {
    }
};
#endif
