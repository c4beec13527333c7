/*
 * Shows hypertext in a JUCE component, optionally inside a scrolling viewport, and passes a
 * clicked link's target to the owner as an "action" message.
 */
#include "browser/markup/MarkupComponent.h"

#include "kernel/object.h"

MarkupComponent::MarkupComponent(object *o, bool useViewport) : owner(o)
{
    if (useViewport) {
        viewport = std::make_unique<juce::Viewport>(juce::String());
        viewport->setWantsKeyboardFocus(false);
        addAndMakeVisible(*viewport);
        hypertext = std::make_unique<HypertextComponent>(viewport.get());
        // False leaves ownership with the unique_ptr; otherwise the viewport would delete the
        // hypertext as well.
        viewport->setViewedComponent(hypertext.get(), false);
    } else {
        hypertext = std::make_unique<HypertextComponent>();
        addAndMakeVisible(*hypertext);
    }
    hypertext->addLinkListener(this);
}

MarkupComponent::~MarkupComponent()
{
    hypertext->removeLinkListener(this);
    // The viewport lets go of the hypertext before either is destroyed.
    if (viewport)
        viewport->setViewedComponent(nullptr, false);
    viewport.reset();
    hypertext.reset();
}

void MarkupComponent::setBorderSize(int size)
{
    border = size;
    hypertext->setBorder(size, size);
    resized();
    repaint();
}

void MarkupComponent::resized()
{
    if (viewport)
        viewport->setBounds(getLocalBounds());
    hypertext->setBounds(getLocalBounds());
    // Setting unchanged bounds triggers no resize, so a new border needs this explicit layout.
    hypertext->relayout();
}

void MarkupComponent::paint(juce::Graphics &g) { g.fillAll(background); }

void MarkupComponent::linkClicked(HypertextComponent *, juce::String &target)
{
    if (owner)
        object_method(owner, VEK_SYM("action"), target.toRawUTF8());
}
