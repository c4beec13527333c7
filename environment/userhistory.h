/* User history: texts the user entered, grouped by a history class name
 * ("newobj" for object boxes), most recent first, one entry per distinct
 * text. Read lazily from "userhistory.vekpref" in the preferences folder on
 * first use and written once, at shutdown. */
#ifndef VEK_ENVIRONMENT_USERHISTORY_H
#define VEK_ENVIRONMENT_USERHISTORY_H
#include "kernel/vek.h"

#define USERHISTORY_FILENAME "userhistory.vekpref"

/* One entry as handed to callers: a copy of the history's entry. */
typedef struct _userhistory_entry {
    symbol *text;
    symbol *kind;
    symbol *othertext; /* the empty symbol when absent */
    t_atom_long date;  /* larger is more recent */
} t_userhistory_entry;

VEK_BEGIN_C
VEK_API void userhistory_init(void);
VEK_API void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext);
/* The entries of the class whose text contains text (case-sensitive), in
 * history order, as a new array (sysmem_freeptr); count 0 and no array when
 * nothing matches; a class never added leaves the outputs as they were. */
VEK_API void userhistory_search(symbol *historyclass, const char *text, long *count, t_userhistory_entry **entries);
VEK_API void userhistory_save(void);
VEK_END_C
#endif
