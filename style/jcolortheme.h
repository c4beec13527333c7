/* Interface colour files and colour themes: reading "colors" (and, when
 * asked, the global style's "styledefaults") from a JSON file into the
 * named-colour registry, writing the present colours as a theme, the list
 * of installed themes and the current theme's name, and the "themecolor"
 * box that reports and sets named colours.
 *
 * Main thread only. A file that can't be read or parsed changes nothing. */
#ifndef VEK_STYLE_JCOLORTHEME_H
#define VEK_STYLE_JCOLORTHEME_H
#include "kernel/types.h"

/* Flags of loading and of the present-theme dictionary. */
enum { JCOLOR_THEME_STYLEDEFAULTS = 2, JCOLOR_THEME_NOTHEMECOLORS = 4 };
/* The most colours one file may hold; a file with more is refused whole. */
enum { JCOLOR_THEME_MAXCOLORS = 10000 };

VEK_BEGIN_C
/* One colour dictionary: create mode replaces the entry, update mode
 * changes an existing entry's colours (or makes a "hidden" one). */
VEK_API void jcolor_fromdictionary(_dictionary *d, long create);
/* 0 on success; the reader's error for a bad file; non-zero without
 * "colors", or, with flag 2, without "styledefaults". */
VEK_API t_vek_err jcolor_loadtheme_impl(const char *name, short path, long flags, long create);
VEK_API t_vek_err jcolor_interface_fromfile(const char *name, short path);
VEK_API t_vek_err jcolor_loadtheme(const char *name, short path, long flags);
/* The present colours in ascending id order; null when there are none. */
VEK_API _dictionary *jcolor_create_current_theme_dictionary(long flags);
/* Written atomically; with a folder the name must be a plain file name,
 * without one it is a full path. -1 when no colour exists or on failure. */
VEK_API t_vek_err jcolor_savetheme(const char *name, short path, long flags);
VEK_API void jcolor_initthemes(short interfaces);
VEK_API void jcolor_initthemes_impl(short path);
VEK_API void jcolor_theme_getenumstring(char **text);   /* sysmem_freeptr; null when no theme */
VEK_API symbol *jcolor_gettheme(void);
VEK_API void jcolor_settheme(symbol *name);
VEK_API long jcolor_themecount(void);
/* The preferences "colortheme" and "followtarntheme" on the `vek` object,
 * and the host program's theme when they ask for it. */
VEK_API void jcolor_theme_initpreferences(void);
VEK_API t_vek_err jcolor_attr_gettheme(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err jcolor_attr_settheme(void *o, void *attr, long ac, atom *av);
VEK_API t_vek_err jcolor_attr_getfollowtarntheme(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err jcolor_attr_setfollowtarntheme(void *o, void *attr, long ac, atom *av);

VEK_API void themecolor_initclass(void);                /* idempotent */
VEK_END_C
#endif
