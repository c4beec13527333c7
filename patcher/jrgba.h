/* Colour and geometry helpers: _jrgba colours, _rect rectangles and _pt
 * points to and from atoms and dictionary entries, colour attributes, the
 * legacy box colour numbers and the system font's name. Stateless. */
#ifndef VEK_PATCHER_JRGBA_H
#define VEK_PATCHER_JRGBA_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Colours and atoms: four float atoms red, green, blue, alpha. */
VEK_API void jrgba_to_atoms(const _jrgba *c, atom *av);
VEK_API void jrgbatoatoms(const _jrgba *c, atom *av);
VEK_API t_vek_err atoms_to_jrgba(long argc, const atom *argv, _jrgba *c);  /* -1 with fewer than 3 */
VEK_API void atomstojrgba(long argc, const atom *argv, _jrgba *c);         /* never fails */
VEK_API t_vek_err jrgba_attr_set(_jrgba *c, long argc, const atom *argv);  /* -1 with fewer than 4 */
VEK_API void jrgba_set(_jrgba *c, double red, double green, double blue, double alpha);
VEK_API void jrgba_copy(_jrgba *dst, const _jrgba *src);
VEK_API long jrgba_compare(const _jrgba *a, const _jrgba *b);              /* 1 when all four are equal */

/* Colour attributes and dictionary entries. */
VEK_API t_vek_err object_attr_getcolor(void *o, symbol *name, _jrgba *c);
VEK_API t_vek_err object_attr_setcolor(void *o, symbol *name, const _jrgba *c);
VEK_API t_vek_err dictionary_appendjrgba(_dictionary *d, symbol *key, const _jrgba *c);
VEK_API t_vek_err dictionary_getdefjrgba(_dictionary *d, symbol *key, _jrgba *c, const _jrgba *def);

/* Rectangles and points as float atoms in dictionaries. */
VEK_API t_vek_err dictionary_appendtrect(_dictionary *d, symbol *key, const _rect *r);
VEK_API t_vek_err dictionary_appendtpt(_dictionary *d, symbol *key, const _pt *p);
VEK_API t_vek_err dictionary_gettrect(_dictionary *d, symbol *key, _rect *r);
VEK_API t_vek_err dictionary_gettpt(_dictionary *d, symbol *key, _pt *p);

/* Legacy colour numbers. Box colour numbers run from 1 (table entry 0). */
VEK_API void jrgba_boxcolor_entry(long entry, _jrgba *c);                  /* table entry 0..15, others 0 */
VEK_API void set_jrgba_from_boxcolor_index(long index, _jrgba *c);
VEK_API long get_boxcolor_index_from_jrgba(const _jrgba *c);
VEK_API void set_jrgba_from_palette_index(long index, _jrgba *c);

/* The system font of the preferences, and its name quoted when it has blanks. */
VEK_API symbol *systemfontsym(void);
VEK_API const char *systemfontname(void);
VEK_END_C
#endif
