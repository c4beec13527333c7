/* Drags of a box's component (see the header). */
#include "ui/colour/boxdrag.h"
#include "ui/drag/DragRecipient.h"
#include "ui/drag/jdrag.h"

// The box is added as the only source, and the drag object's text form becomes the description. A
// null at either step gives an empty string, which boxdrag_start takes as nothing to drag.
juce::String boxdrag_description(object *box)
{
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, box);
    const char *text = jdrag_tostring(drag);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

bool boxdrag_start(juce::Component *c, const juce::MouseEvent &e, const std::function<juce::String()> &describe,
                   int w, int h, juce::Point<int> offset)
{
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(c);
    if (!container || container->isDragAndDropActive())
        return false;
    // Asked for only after the container check, so mouse moves during a running drag build no
    // further descriptions.
    const juce::String description = describe();
    if (description.isEmpty())
        return false;
    juce::Image image(juce::Image::ARGB, std::max(1, w), std::max(1, h), true);
    {
        // Grey goes first, so see-through parts of the component show it.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        c->paintEntireComponent(g, false);
    }
    // Fades grey and component together: full alpha 255 drops to about 230.
    image.multiplyAllAlphas(0.9f);
    DragRecipient::startDragging(*container, description, c, juce::ScaledImage(image, 1.0), true, &offset, &e.source);
    return true;
}
