/* Translations: a translation is a folder named by its language inside the
 * installation's translations folder, holding string files that map
 * English interface texts to translated ones (quoted pairs, or CSV tables
 * in files whose name holds ".csv") and translated copies of the help,
 * docs, content, tours, extras and interfaces folders.
 *
 * The chosen translation is read once, at start-up, into the kernel's
 * translation map, which every str_tr and gensym_tr lookup consults; a
 * text without an entry stays as it is, so a missing or damaged translation
 * leaves the interface English. A change of language takes effect after a
 * restart. */
#ifndef VEK_ENVIRONMENT_TRANSLATION_H
#define VEK_ENVIRONMENT_TRANSLATION_H
#include "kernel/vek.h"

#define TRANSLATION_CHOICE_FILENAME "translation2.vekpref"
#define TRANSLATION_OLD_CHOICE_FILENAME "translation.vekpref"
#define TRANSLATION_STRING_MAX 4000   /* characters kept of one quoted string */
#define TRANSLATION_MENU_MAX 4096     /* bytes of the language menu text */

VEK_BEGIN_C
VEK_API void translation_init(void);             /* once */
VEK_API void translation_initpreferences(void);  /* defines "translation" */
VEK_API void translation_initpaths(void);        /* once; the translated folders onto the search path */
VEK_API void translation_prefsloaded(long code, short path);
VEK_API t_vek_err preferences_attr_gettranslation(void *o, void *attr, long *argc, atom **argv);
VEK_API t_vek_err preferences_attr_settranslation(void *o, void *attr, long argc, atom *argv);
/* Makes name the current language and records it in the language choice
 * file; 0, or -1 after "%s: no such translation". */
VEK_API long translation_set(symbol *name);
VEK_API symbol *translation_current(void);       /* "English (en)" unless a translation is active */
VEK_API short translation_getinterfacepath(const char *filename, short *path);
VEK_API short translation_extrasfolder(void);    /* 0 unless the active translation has "extras" */
/* The active translation's folder, 0 when the interface is English (what
 * the package layer needs to find translated package folders). */
VEK_API short translation_activefolder(void);
/* The code of a language name: the two characters after its first "(", or
 * its first two characters. */
VEK_API void translation_code(const char *name, char code[3]);
VEK_API long translation_matchname(symbol *recordname, symbol *name);

/* String files into a map of English symbol -> translated symbol. A
 * translation whose printf conversions differ from its text's (texts are
 * used as formats) is refused with an error naming it, for the first few;
 * the count of refused entries comes back. */
VEK_API long translation_processfile(const char *text, _hashtab *map);
VEK_API long translation_processcsvfile(const char *text, _hashtab *map);
/* One CSV line (without its line feed): *english and *translation are
 * symbols, both the empty symbol when nothing was assigned. */
VEK_API void translation_parsecsvline(const char *line, long length, symbol **english, symbol **translation);
VEK_END_C
#endif
