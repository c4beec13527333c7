/* Colour attributes: the getter and setters classes install for colour
 * attributes (four doubles at the attribute's field), a named theme colour
 * as a pair of toolkit colours, the image file types the drawing layer
 * accepts, and four retired drawing settings that change nothing. */
#ifndef VEK_GRAPHICS_COLORATTR_H
#define VEK_GRAPHICS_COLORATTR_H
#include "graphics/jgraphics.h"
#include "kernel/types.h"
#include "style/fillcodec.h"

VEK_BEGIN_C
/* Sets a colour attribute from the four doubles of c. */
VEK_API t_vek_err object_attr_setjrgba(void *o, symbol *name, const _jrgba *c);
/* Getter: the four doubles at the attribute's field as floats; -1 for a null
 * object or an attribute without a field offset. */
VEK_API t_vek_err jgraphics_attr_getrgba(void *o, void *attr, long *ac, atom **av);
/* The setter of colour attributes: a one-symbol value a dynamic colour
 * takes over ends there; an "alias" naming a style attribute of the object
 * gets the value instead; otherwise red, green, blue and alpha are written
 * into the field, missing green and blue 0, missing alpha 1. -1 for a null
 * object or an attribute without a field offset. */
VEK_API t_vek_err jgraphics_attr_setrgba(void *o, void *attr, long ac, atom *av);
/* Makes the fill held by the box's attribute the source of g for area (the
 * gradient's points measured from g's origin); answers the gradient
 * pattern, which the caller destroys, or null for a plain colour. An
 * attribute without a fill sets nothing and answers null. */
VEK_API t_jpattern *jgraphics_attr_setfill(void *box, t_jgraphics *g, symbol *attrname, _rect *area);
/* Fills area with the box attribute's fill, the gradient laid out from the
 * area's top-left corner; g's transform is left as it was. An attribute
 * without a fill draws nothing. */
VEK_API void jgraphics_attr_fillrect(void *box, t_jgraphics *g, symbol *attrname, _rect *area);
/* As jgraphics_attr_setfill, with the fill's colours changed first by the
 * entries of transforms: "darker", "brighter", "contrasting" (amounts),
 * "contrastwith", "interpolated" (with "proportion", 0.5), "overlay"
 * (colours), each on the colours' 8-bit form, in that order; then
 * "withalpha" sets the alpha exactly. The attribute is not changed. */
VEK_API t_jpattern *jgraphics_attr_setfill_transformed(void *box, t_jgraphics *g, symbol *attrname, _rect *area,
                                                       _dictionary *transforms);
/* The colour of a fill at a proportion along its gradient (0 the first
 * colour, 1 the second; outside, the nearer end) with 8-bit precision; a
 * plain fill's colour anywhere. */
VEK_API void fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *out);
/* Setter of a legacy colour: up to three longs 0..255, alpha 1; set on the
 * attribute that the attribute's "stylealias" names, else on this one. */
VEK_API t_vek_err jgraphics_attr_setrgb_alias(void *o, void *attr, long ac, atom *av);
/* 34 four-character codes in a static table the caller must not free (*mustfree 0). */
VEK_API void jgraphics_getfiletypes(void *unused, long *count, t_fourcc **types, char *mustfree);
/* Retired: each posts that it is no longer supported. */
VEK_API void jgraphics_setdebugrepaints(long flag);
VEK_API void jgraphics_setcoalescerepaintrectangles(long flag);
VEK_API void jgraphics_settriggerrepaintsfrommainthread(long flag);
VEK_API void jgraphics_setscrollmultiplier(double multiplier);
VEK_END_C

#ifdef __cplusplus
#include <juce_graphics/juce_graphics.h>
/* The on and off colours of a named theme colour (8-bit red, green and blue,
 * float alpha). An unknown name changes neither; an entry without an off
 * colour leaves second as it was. */
void jcolor_getjucecolors(symbol *name, juce::Colour &first, juce::Colour &second);
#endif
#endif
