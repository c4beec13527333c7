/* The on-screen part of markup text: a hypertext component, inside a
 * viewport unless asked otherwise, over a background colour. A clicked
 * link's target goes to the owner object as "action" (a UTF-8 text). */
#pragma once

#include "kernel/vek.h"
#include "ui/viewers/HypertextComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MarkupComponent : public juce::Component, public HypertextComponent::Listener {
public:
    MarkupComponent(object *owner, bool useViewport);
    ~MarkupComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void linkClicked(HypertextComponent *, juce::String &target) override;

    void setBorderSize(int size);
    void setBackgroundColor(juce::Colour c) { background = c; }
    juce::Colour getBackgroundColor() const { return background; }
    HypertextComponent *getLayout() { return hypertext.get(); }
    juce::Viewport *getViewport() { return viewport.get(); }
    /* The owner no longer takes clicks (it is being freed). */
    void forgetOwner() { owner = nullptr; }

private:
    object *owner;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<HypertextComponent> hypertext;
    int border = 2;
    juce::Colour background{juce::Colours::transparentBlack};
};
