/* Named interface colours for the shell's painters: the current value of a
 * theme colour by name, read at every paint so a theme change shows at the
 * next repaint. The theme registry answers, and the built-in defaults for
 * names it does not hold; a source installed in its place (tests) answers
 * instead. */
#pragma once
#include "kernel/symbol.h"

#include <juce_graphics/juce_graphics.h>

/* Writes the colour of name into out and answers true; an unknown name
 * leaves out as it was and answers false. */
bool vek_named_colour(symbol *name, juce::Colour &out);

using VekColourSource = bool (*)(symbol *name, juce::Colour &out);
/* Installs a source; null goes back to the registry. */
void vek_named_colour_setsource(VekColourSource source);
/* The built-in defaults, for sources that only change a few names. */
bool vek_named_colour_default(symbol *name, juce::Colour &out);
