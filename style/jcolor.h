/* The named-colour registry: colour ids ("toolbar_background_active",
 * "theme_bgcolor", ...) mapped to an on colour, an optional off colour, a
 * label, a category and a visibility word, and the listeners through which
 * object attributes follow a named colour.
 *
 * Main thread only; the tables take no lock. Every change of a colour is
 * announced once with "color_modified" (data: the id) from the id table,
 * to which the listeners are attached. */
#ifndef VEK_STYLE_JCOLOR_H
#define VEK_STYLE_JCOLOR_H
#include "kernel/types.h"

enum { JCOLOR_FLAG_NOOFFCOLOR = 1 };

/* One named colour (nobox class "jcolor"). */
typedef struct _jcolor {
    object ob;
    symbol *id;
    _jrgba oncolor;
    _jrgba offcolor;      /* meaningful only while bit 0 of flags is clear */
    t_atom_long flags;
    symbol *label;        /* null when none */
    symbol *category;
    symbol *visibility;   /* "hidden", "essential" or null */
} _jcolor;

VEK_BEGIN_C
VEK_API void jcolor_initclass(void);                 /* idempotent */
VEK_API void jcolorlistener_initclass(void);         /* idempotent */
/* Creates (or replaces) the entry of an id; the texts may be null. */
VEK_API _jcolor *jcolor_new(symbol *id, const _jrgba *on, const _jrgba *off, t_atom_long flags, const char *label,
                            const char *category, const char *visibility);
VEK_API _jcolor *jcolor_newnotify(symbol *id, const _jrgba *on, const _jrgba *off, t_atom_long flags,
                                  const char *label, const char *category, const char *visibility);
VEK_API _jcolor *jcolor_lookup(symbol *id);
VEK_API _jcolor *jcolor_lookup_label(symbol *label);
/* 0, or -1 for an unknown id (outputs untouched). The off colour is copied
 * only when the entry has one. */
VEK_API t_vek_err jcolor_getcolor(symbol *id, _jrgba *on, _jrgba *off);
/* Replaces the given colours (the off colour only when the entry has one)
 * and notifies, also when both are null; -1 for an unknown id. */
VEK_API t_vek_err jcolor_setcolor(symbol *id, const _jrgba *on, const _jrgba *off);
/* Links attribute name of o to the colour: o follows every later change,
 * and the attribute is set to the colour at once (when the id is known). */
VEK_API t_vek_err jcolor_linkcolor(void *o, symbol *id, symbol *name);
VEK_API t_vek_err jcolor_linkcolor_fromdynamic(void *o, symbol *id, symbol *name);
VEK_API void jcolor_unlinkcolor_fromdynamic(void *o, symbol *id, symbol *name);
/* Whether name of o follows id (tests and the inspector). */
VEK_API long jcolor_islinked(void *o, symbol *id, symbol *name);
/* Non-zero while the registry itself sets a linked attribute (a set from
 * anywhere else ends the link). */
VEK_API long jcolor_isapplying(void);
/* Every id; the caller frees the array with sysmem_freeptr. */
VEK_API void jcolor_getnames(long *count, symbol ***ids);
/* category -> {label: id text}, sorted with "Vek Theme Colors" last; null
 * when the registry is empty. The caller frees the dictionary. */
VEK_API _dictionary *jcolor_get_categorized_labels(long essentialonly);
VEK_END_C
#endif
