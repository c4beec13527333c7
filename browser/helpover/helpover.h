/* The operator help bubble ("helpover", nobox): a small popup beside a box
 * of the code-generation language that names one operator, with a link
 * and a button to its documentation; or, when the operator has a help
 * patcher, that patcher, loaded in its place. Its background is the box
 * class "helpoverui"; its button the box class "tarn.button" (a plain
 * push button that notifies "modified" when clicked). */
#ifndef VEK_BROWSER_HELPOVER_HELPOVER_H
#define VEK_BROWSER_HELPOVER_HELPOVER_H
#include "kernel/types.h"

#include <string>

VEK_BEGIN_C
VEK_API void helpover_initclass(void);      /* "helpover_initclass" start-up step; idempotent */
/* The file-name form of an operator name ("==" is "eq"); other names unchanged. */
VEK_API symbol *map_objectname_to_filename(symbol *name);
VEK_END_C

/* The markup text of a bubble: the name as a link titled with the
 * translated title, then the description's plain text, both with the
 * markup characters as entities. */
std::string helpover_markuptext(symbol *name, const char *description);
/* The bubble's height for a description laid out 183 wide at 11 points:
 * at least two lines, plus one, plus 36. */
double helpover_height(const char *description);
/* The bubble's own patcher (null for anything else). */
typedef struct _jpatcher _jpatcher;
_jpatcher *helpover_patcher(object *x);
#endif
