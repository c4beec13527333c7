/* Shows another component clipped to a path, with a 5-pixel border along
 * the path, while that component keeps receiving input as on a window of
 * its own (the patcher magnifier's round lens).
 *
 * The content sits in a holder, a fully transparent child: the toolkit
 * never paints it, but finds it under the mouse and gives it every event,
 * the keyboard focus and its listeners' calls as usual. The component
 * paints the holder into an image and fills the path with it. Points
 * outside the path are not the component's, so clicks there go to what
 * lies below. Wheel turns the content does not use go on to the
 * component's parent, so the view around it scrolls. */
#ifndef VEK_UI_WIDGETS_CLIPPEDTOPATHCOMPONENT_H
#define VEK_UI_WIDGETS_CLIPPEDTOPATHCOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class ClippedToPathComponent : public juce::Component {
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    /* Replaces the content (not owned; null only removes it). */
    void setContentComponent(juce::Component *c);
    juce::Component *getContentComponent() const { return content_; }
    void setClippingPath(const juce::Path &path);
    bool isComponentContentComponentOrHolderComponent(juce::Component *c) const;

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    juce::Component holder_;
    juce::Component *content_ = nullptr;
    juce::Path clipPath_;
};
#endif
