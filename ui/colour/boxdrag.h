/* Drags started from a box's component: the box as the source of a shared
 * drag object, and the component's picture over grey as the drag image.
 * Main thread only. */
#ifndef VEK_UI_COLOUR_BOXDRAG_H
#define VEK_UI_COLOUR_BOXDRAG_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/* The text of a drag whose source is box; empty when none could be made. */
juce::String boxdrag_description(object *box);
/* When the enclosing drag container is not dragging already and describe
 * gives a description, starts dragging it from c with a w x h image of c;
 * true when started. */
bool boxdrag_start(juce::Component *c, const juce::MouseEvent &e, const std::function<juce::String()> &describe,
                   int w, int h, juce::Point<int> offset);
#endif
