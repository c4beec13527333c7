/* The built-in objects: registration of every built-in class, the legacy
 * creators of the "#N" class factory and the error-listener functions.
 * Each class registers itself through its initclass function, which is
 * idempotent; the class lookup calls it at the class's first use. */
#ifndef VEK_OBJECTS_OBJECTS_H
#define VEK_OBJECTS_OBJECTS_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Start-up step before the kernel makes "#N": the built-in creators' hook and
 * the forwarding box's interface to the patcher layer. */
VEK_API void vek_objects_register(void);
/* Files the built-in classes of "box" and "nobox" with the class lookup,
 * which registers each at its first use; a second call changes nothing. */
VEK_API void vek_internals_init(void);
/* The rows filed: every built-in class and alias and its init function. */
VEK_API const t_class_deferred *vek_internals_rows(long *count);
/* Adds the legacy creators ("f", "float", "select", "sel", "fswap", "swap",
 * "unpack") to the class given, the "#N" class factory. */
VEK_API void qnew_register_internals(vekclass *c);

/* Error listeners: objects that receive "error" with the atoms of every
 * error line posted. subscribe answers the new count (-1 on failure),
 * unsubscribe 0, or -1 when the object was not listening. */
VEK_API t_atom_long error_subscribe(void *o);
VEK_API t_vek_err error_unsubscribe(void *o);
/* Hands one error line to the listeners, on the posting thread; a line
 * posted while this thread is already dispatching is not dispatched again. */
VEK_API void error_dispatch(object *o, symbol *name, const char *text);

VEK_API void abs_initclass(void);
VEK_API void accum_initclass(void);
VEK_API void change_initclass(void);
VEK_API void error_initclass(void);
VEK_API void gate_initclass(void);
VEK_API void int_initclass(void);
VEK_API void binop_initclass(void);
/* The operators' entries in the object-name table ("+" is the file "plus"),
 * filed at start-up so a mapping read later replaces them (once). */
VEK_API void binop_names_init(void);
VEK_API void pack_initclass(void);
VEK_API void print_initclass(void);
VEK_API void random_initclass(void);
VEK_API void route_initclass(void);
VEK_API void select_initclass(void);
VEK_API void switch_initclass(void);
VEK_API void trigger_initclass(void);
VEK_API void unpack_initclass(void);
/* The standard patcher boxes: "message", "button", "toggle", "number",
 * "flonum", "comment", "panel". Each answers the private messages "gettext"
 * (long *size, char **text: a new block the caller frees with
 * sysmem_freeptr) and "settext" (const char *text); button, toggle, number
 * and flonum also "getvalue" (double *out: the value shown, for a button 1
 * while it flashes). They tell their clients "redraw" when what they show
 * changes. */
VEK_API void stdboxes_initclass(void);

/* The constructors that the "#N" legacy creators call; float and swap are
 * built on first use and reachable only this way. */
VEK_API void *float_new(double value);
VEK_API void *swap_new(symbol *sel, long argc, atom *argv);
VEK_API void *fswap_new(symbol *sel, long argc, atom *argv);
VEK_API void *select_new(symbol *sel, long argc, atom *argv);
VEK_API void *unpack_new(symbol *sel, long argc, atom *argv);
VEK_END_C
#endif
