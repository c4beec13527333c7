/* Templates: patcher files in the template folders whose patcher-level
 * settings (window, colours, fonts, grid, toolbars, styles) are given to
 * new patchers; the default template of each kind of patcher; and the list
 * of template names for the "default_template" preference's menu.
 *
 * The template folders are the list the Templates menu hands over each
 * time it is listed (empty until then), in its order. A template name is a
 * file name without ".vekpat". Saving writes into "Templates" of the
 * user's Vek folder; a name that would leave that folder (a separator,
 * ".."), a blank one or one too long is refused with an error, and a save
 * that fails is reported, never taken as done. Main thread only. */
#ifndef VEK_ENVIRONMENT_TEMPLATES_H
#define VEK_ENVIRONMENT_TEMPLATES_H
#include "kernel/vek.h"

/* The buffer templates_find writes the file name into. */
#define TEMPLATES_FILENAME_MAX 2048

VEK_BEGIN_C
/* The file name (name, with ".vekpat" added when it holds none) into
 * filename, and the first template folder holding it: 0, or -1. */
VEK_API long templates_find(const char *name, char *filename, short *folder);
/* Applies the named template's settings; a template not found, unreadable
 * or not a patcher document changes nothing. */
VEK_API void templates_applyattributes(object *patcher, symbol *name);
/* Applies the "patcher" dictionary of a patcher document. */
VEK_API void templates_applyattributesfrompatcherdictionary(object *patcher, _dictionary *document);
/* Saves the patcher as the template name; with setdefault the name (the
 * empty symbol for "<none>") becomes the default of the patcher's kind.
 * 0, or -1 after an error naming what failed. */
VEK_API t_vek_err templates_savepatcher(object *patcher, symbol *name, long setdefault);
/* A new untitled patcher made from the kind's default template (from the
 * named template), or null when there is none. */
VEK_API object *templates_loaddefault(symbol *kind);
VEK_API object *templates_load(symbol *name);
VEK_API object *templates_load_quiet(symbol *name);
/* The default template of a kind ("box" for ordinary patchers): a name
 * symbol, the empty symbol for none. */
VEK_API symbol *templates_getdefault(symbol *kind);
VEK_API void templates_setdefault(symbol *kind, symbol *name);
/* The names for the default-template menu: "<none>" then the names of
 * every template folder's patcher files, sorted (a name in two folders
 * twice); count 0 and no array without any. The caller frees the array
 * (sysmem_freeptr). */
VEK_API void templates_getfilenames(long *count, symbol ***names);
/* The "enumvals" getter of "default_template": the names above as
 * symbols, nothing without any. */
VEK_API t_vek_err templates_getenum(object *o, void *attr, long *argc, atom **argv);
VEK_END_C

#ifdef __cplusplus
#include <vector>
/* The Templates menu hands over its folders and its command, and how that
 * command watches a folder (the user's template folder once a save made
 * or found it). */
typedef void (*templates_watchfn)(void *command, short path);
VEK_API void templates_setfolders(const std::vector<short> &folders, void *command, templates_watchfn watch);
#endif
#endif
