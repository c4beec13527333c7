/* Patchers shown on tabs of another patcher's window: the tab entries and
 * the host's ordered list of them. */
#ifndef VEK_JPATCHER_TABS_H
#define VEK_JPATCHER_TABS_H

#include "patcher/jpatcher.h"

typedef struct t_patchertabimpl t_patchertabimpl;

VEK_BEGIN_C
VEK_API void patchertabimpl_initclass(void);
VEK_API t_patchertabimpl *patchertabimpl_new(_jpatcher *tabpatcher, long mode);
VEK_API void patchertabimpl_free(t_patchertabimpl *x);
VEK_API void patchertabimpl_addtab(t_patchertabimpl *x, _jpatcher *host);
VEK_API void jpatcher_addtab(_jpatcher *host, t_patchertabimpl *entry);
VEK_API void jpatcher_removetab(_jpatcher *host, t_patchertabimpl *entry);
VEK_API void jpatcher_set_showrootpatcherontab(_jpatcher *x, char on);
VEK_API void jpatcher_freetabs(_jpatcher *x);
/* The host's entries in tab order, or null. */
VEK_API _linklist *jpatcher_gettablist(_jpatcher *x);
VEK_API long jpatcher_addtab_cmpfun(void *a, void *b);
VEK_API long jpatcher_matchtabname(t_patchertabimpl *entry, symbol *name);
VEK_API void jpatcher_register_tab(vekclass *c);
VEK_END_C

#endif
