/* The regular-expression service "vekpcre" (a "nobox" class), made by
 * name: object_new(VEK_SYM("nobox"), VEK_SYM("vekpcre"), pattern, template),
 * each a C text or null. Its messages take private arguments:
 *   "set" (const char *pattern): compiles a new pattern; on failure the
 *       previous one stays (0, or -1 on failure);
 *   "set_substitution_string" (const char *template or null);
 *   "execute" (const char *subject, _atomarray **result, _string **text or
 *       null): 0 when something matched, with the matches in a new atom
 *       array (each match's text, followed by an atom array of its groups
 *       when any group took part) and, with a template and a text place,
 *       the substituted subject as a new string object; otherwise a
 *       negative result (-1 no match). The caller frees what it gets. */
#ifndef VEK_OBJECTS_VEKPCRE_H
#define VEK_OBJECTS_VEKPCRE_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void vekpcre_init(void);
VEK_END_C
#endif
