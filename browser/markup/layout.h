/* The parser object "layout" ("nobox") and the steps it is driven by; the
 * messages of the same names reach the same functions. */
#pragma once

#include "browser/markup/markup.h"

class HypertextComponent;
class MarkupComponent;

/* "#rrggbb" or "rrggbb" (hexadecimal digits in either case) with alpha 1;
 * any other text opaque black. */
_jrgba markup_parsecolour(const char *text);
/* 0 left, 1 centred both ways, 2 right; any other value left. */
void markup_setjustification(HypertextComponent *h, long justification);

void layout_initclass(void);
/* A new layout object with its target; freed with object_free. */
object *layout_make(MarkupComponent *component);
void layout_setcomponent(object *layout, MarkupComponent *c);
void layout_setjustification(object *layout, long justification);
void layout_setinitialfont(object *layout, symbol *face, long size, const _jrgba *colour);
void layout_setlinkstyle(object *layout, long bold, long underline, const _jrgba *colour);
void layout_setbgcolor(object *layout, const _jrgba *colour);
void layout_initparsing(object *layout, const char *text, _hashtab *elements);
/* Non-zero on success. */
long layout_parse(object *layout);
/* After a failed parse: expat's line and error text, and the wrapped source. */
long layout_errorline(object *layout);
const char *layout_errorstring(object *layout);
const char *layout_source(object *layout);
