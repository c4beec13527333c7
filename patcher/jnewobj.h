/* The object box (box class "newobj", alias "newex"): a text box that makes
 * the object its text names and wraps it. */
#ifndef VEK_PATCHER_JNEWOBJ_H
#define VEK_PATCHER_JNEWOBJ_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void jnewobj_initclass(void);
VEK_API void jbogus_placeholder_initclass(void);  /* the empty placeholder object "jbogus" */
VEK_API long patcher_boxname(void *x, void *box, symbol **out);
/* The placeholder box of a missing class (box class "juibogus"). */
VEK_API void juibogus_initclass(void);
/* The box around a standard box object (nobox class "stdbox"), and the
 * test for the classes it wraps: plain classes that answer "settext". */
VEK_API void jstdbox_initclass(void);
VEK_API long jstdbox_wraps(vekclass *c);
/* The text that replaces an entered object box text whose first word is
 * word (the atoms as message text); an empty text stores nothing. */
VEK_API void substitute_set(symbol *word, long argc, const atom *argv);
VEK_END_C
#endif
