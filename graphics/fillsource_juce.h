/* Fill specifications and named colours as toolkit values, for code that
 * paints with JUCE itself (colour widgets, the colour remapping of SVG
 * drawings, the look and feel). Not exported. */
#ifndef VEK_GRAPHICS_FILLSPEC_JUCE_H
#define VEK_GRAPHICS_FILLSPEC_JUCE_H
#include "graphics/fillsource.h"
#include "graphics/jgraphics_juce.h"

/* The fill for a box at (x, y, w, h): the box position is added, the
 * stored points are used as they are and autogradient is not applied. */
void jgraphics_filltype_from_fillspec(const _fillspec *fs, double x, double y, double w, double h, juce::FillType *out);
/* As above from a fill dictionary, whose "width" and "height" keys win over w and h. */
void jgraphics_filltype_from_dictionary(_dictionary *d, double x, double y, double w, double h, juce::FillType *out);
/* The on colour of a named interface colour: red, green and blue times 255
 * truncated, alpha as a float. False, and c untouched, for an unknown id. */
bool jcolor_getjucecolor(symbol *id, juce::Colour &c);
#endif
