/* Exported accessors of patchers, boxes, cords, views, text fields and
 * watchpoints: each reads or writes one attribute by name, so every setter,
 * notification and undo record applies as when the attribute is set by
 * message. A missing attribute or object reads as 0 or null. */
#ifndef VEK_PATCHER_ACCESSORS_H
#define VEK_PATCHER_ACCESSORS_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

/* Declares the C interface through which callers reach attributes without knowing their names or
   atom layouts. Calls fall into two kinds: those that return t_vek_err, where zero or more outputs
   come through pointers, and those that return the value itself and so cannot report a failure.
   Pair getters leave both outputs alone on an error, so the error must be checked before the
   values are used. */
VEK_BEGIN_C
/* Any attribute of two values. */
VEK_API t_vek_err object_attr_getpt(void *o, symbol *name, double *x, double *y);
/* Stores the same two atoms as object_attr_setsize; the two pairs of functions differ in parameter
   names only. */
VEK_API t_vek_err object_attr_setpt(void *o, symbol *name, double x, double y);
VEK_API t_vek_err object_attr_getsize(void *o, symbol *name, double *width, double *height);
VEK_API t_vek_err object_attr_setsize(void *o, symbol *name, double width, double height);

/* Chars returned directly carry no error: 0 may mean a null box. */
VEK_API char jbox_get_outline(_jbox *b);
VEK_API t_vek_err jbox_set_outline(_jbox *b, char c);
VEK_API char jbox_get_mousedragdelta(_jbox *b);
VEK_API t_vek_err jbox_set_mousedragdelta(_jbox *b, char c);
VEK_API t_vek_err jbox_set_fontsize(_jbox *b, double size);
VEK_API t_vek_err jbox_set_fontname(_jbox *b, symbol *name);
/* Both pointers are required here, unlike the outputs of patcherview_canvas_to_screen. */
VEK_API t_vek_err jbox_get_patching_position(_jbox *b, double *x, double *y);
VEK_API t_vek_err jbox_set_patching_position(_jbox *b, double x, double y);
VEK_API t_vek_err jbox_get_presentation_position(_jbox *b, double *x, double *y);
VEK_API t_vek_err jbox_set_presentation_position(_jbox *b, double x, double y);
VEK_API t_vek_err jbox_get_patching_size(_jbox *b, double *width, double *height);
VEK_API t_vek_err jbox_set_patching_size(_jbox *b, double width, double height);
VEK_API t_vek_err jbox_get_presentation_size(_jbox *b, double *width, double *height);
VEK_API t_vek_err jbox_set_presentation_size(_jbox *b, double width, double height);
VEK_API t_vek_err jbox_set_position(_jbox *b, const _pt *p);    /* presentation, then patching */
/* Presentation size first, then patching size, stopping at the first error; a null size is
   refused. */
VEK_API t_vek_err jbox_set_size(_jbox *b, const _pt *size);
/* Answers 1 or 0, and 0 for a null box or selector. */
VEK_API long jbox_get_understanding(_jbox *b, symbol *selector);
/* Answers null for every box. */
VEK_API void *jbox_get_autocompletion(_jbox *b);
/* Answers 0 for every box and logs a message each time. */
VEK_API long jbox_get_hinttrack(_jbox *b);
/* Zero is accepted and returns 0; other values are logged and return -1, without changing the box. */
VEK_API long jbox_set_hinttrack(_jbox *b, long value);

VEK_API char patcherview_get_presentation(void *v);
VEK_API t_vek_err patcherview_set_presentation(void *v, char c);
VEK_API char patcherview_get_visible(void *v);
VEK_API t_vek_err patcherview_set_visible(void *v, char c);
VEK_API char patcherview_get_locked(void *v);
VEK_API t_vek_err patcherview_set_locked(void *v, char c);
/* 0 for a null view. */
VEK_API double patcherview_get_zoomfactor(void *v);
VEK_API t_vek_err patcherview_set_zoomfactor(void *v, double z);
VEK_API void *patcherview_get_nextview(void *v);
VEK_API void *patcherview_get_patcher(void *v);
/* The controller of a view's or a box's patcher, null when none. */
VEK_API void *patcherview_get_controller(void *v);
VEK_API void *jbox_get_controller(_jbox *b);
/* The patcher an object was made in (its "#P"), null when none. */
VEK_API _jpatcher *object_get_patcher(void *o);
VEK_API void *patcherview_get_topview(void *v);
VEK_API t_vek_err patcherview_get_rect(void *v, _rect *r);
VEK_API t_vek_err patcherview_set_rect(void *v, const _rect *r);
/* Results are whole pixels held in doubles; sx or sy may be null. */
VEK_API t_vek_err patcherview_canvas_to_screen(void *v, double x, double y, double *sx, double *sy);
/* Rounds sx and sy to whole pixels before converting, so fractions of a pixel are lost. */
VEK_API t_vek_err patcherview_screen_to_canvas(void *v, double sx, double sy, double *x, double *y);

/* Each use declares a getter and a setter; a name added here needs the matching line in
   accessors.cpp. */
#define VEK_TEXTFIELD_CHAR(name)                       \
    VEK_API char textfield_get_##name(void *tf);       \
    VEK_API t_vek_err textfield_set_##name(void *tf, char c);
VEK_TEXTFIELD_CHAR(editonclick)
VEK_TEXTFIELD_CHAR(selectallonedit)
VEK_TEXTFIELD_CHAR(noactivate)
VEK_TEXTFIELD_CHAR(readonly)
VEK_TEXTFIELD_CHAR(wordwrap)
VEK_TEXTFIELD_CHAR(useellipsis)
VEK_TEXTFIELD_CHAR(autoscroll)
VEK_TEXTFIELD_CHAR(wantsreturn)
VEK_TEXTFIELD_CHAR(wantstab)
VEK_TEXTFIELD_CHAR(underline)
VEK_TEXTFIELD_CHAR(justification)
VEK_TEXTFIELD_CHAR(autofixwidth)
#undef VEK_TEXTFIELD_CHAR
VEK_API void *textfield_get_owner(void *tf);
/* Null for a null text field. */
VEK_API symbol *textfield_get_emptytext(void *tf);
VEK_API t_vek_err textfield_set_emptytext(void *tf, symbol *s);
VEK_API t_vek_err textfield_get_textcolor(void *tf, _jrgba *c);
VEK_API t_vek_err textfield_set_textcolor(void *tf, const _jrgba *c);
VEK_API t_vek_err textfield_get_bgcolor(void *tf, _jrgba *c);
VEK_API t_vek_err textfield_set_bgcolor(void *tf, const _jrgba *c);
/* Needs exactly four stored values; each output pointer may be null on its own. */
VEK_API t_vek_err textfield_get_textmargins(void *tf, double *left, double *top, double *right, double *bottom);
VEK_API t_vek_err textfield_set_textmargins(void *tf, double left, double top, double right, double bottom);

VEK_API t_atom_long wiretap_get_id(void *w);
/* Flags are read and written whole, so changing one bit means reading them, altering that bit and
   setting the result. */
VEK_API t_atom_long wiretap_get_flags(void *w);
VEK_API t_vek_err wiretap_set_flags(void *w, t_atom_long flags);
VEK_END_C
#endif
