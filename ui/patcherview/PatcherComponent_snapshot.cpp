/* The canvas content as a picture: drawn as the current mode shows it,
 * without selection highlights, optionally of the selected boxes and the
 * cords between them only. Everything the picture changes (the selection,
 * the boxes and cords hidden for it, the fade time) is put back exactly as
 * it was before the call returns. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "patcher/jpatchline.h"

#include <algorithm>

juce::Image PatcherComponent::createPatcherSnapshot(const _rect *area, bool selectedOnly, bool noFade)
{
    /* A hidden view hears no redraws: what its boxes cached may be old. */
    if (view_ && !object_attr_getchar(view_, VEK_SYM("visible")))
        freeCachedImages();
    const int fadetime = s_boxfadetime;
    const std::vector<BoxComponent *> selection = selected_;
    std::vector<juce::Component *> hidden;
    if (selectedOnly) {
        for (auto &c : boxes_)
            if (c->isVisible() && !isSelected(c.get()))
                hidden.push_back(c.get());
        for (auto &l : lines_) {
            BoxComponent *a = getBoxComponent((object *)jpatchline_get_box1((_jpatchline *)l->getObject()));
            BoxComponent *b = getBoxComponent((object *)jpatchline_get_box2((_jpatchline *)l->getObject()));
            if (l->isVisible() && !(a && b && isSelected(a) && isSelected(b)))
                hidden.push_back(l.get());
        }
        for (juce::Component *c : hidden)
            c->setVisible(false);
    }
    /* the highlights go for the picture; the selection itself stays */
    auto show_selected = [&selection](bool on) {
        for (BoxComponent *c : selection) {
            c->getProperties().set(SelectableComponent::PROP_SELECTED, on);
            c->selectionStatusChanged(on);
        }
    };
    show_selected(false);

    juce::Rectangle<int> captured = content_->getLocalBounds();
    if (area && area->width > 0 && area->height > 0)
        captured = zoom_->toContent(area->x, area->y, area->width, area->height);
    if (noFade)
        s_boxfadetime = 0;
    /* the sizing handles are editing aids, not part of the picture */
    const bool handles = hideWhenDraggingLayer_.isVisible();
    hideWhenDraggingLayer_.setVisible(false);
    juce::Image image = captured.isEmpty() ? juce::Image() : content_->createComponentSnapshot(captured, true, 1.0f);
    hideWhenDraggingLayer_.setVisible(handles);
    s_boxfadetime = fadetime;

    show_selected(true);
    for (juce::Component *c : hidden)
        c->setVisible(true);
    return image;
}
