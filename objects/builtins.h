/* The second set of built-in classes: the named send and receive hub and
 * the boxes on it (send, receive, value), bag and grab, the event boxes
 * (bangbang, active, closebang, freebang, savebang, stripnote), key and
 * keyup, the regular-expression service, the expression boxes (expr, if)
 * and the patcher-facing boxes (thispatcher, pcontrol).
 *
 * Each initclass is idempotent; vek_internals_init calls them once. The
 * family headers hold the functions other code calls directly. */
#ifndef VEK_OBJECTS_BUILTINS_H
#define VEK_OBJECTS_BUILTINS_H
#include "objects/expr.h"
#include "objects/key.h"
#include "objects/patcherboxes.h"
#include "objects/send.h"
#include "objects/vekpcre.h"

VEK_BEGIN_C
VEK_API void value_initclass(void);
VEK_API void bag_initclass(void);
VEK_API void grab_initclass(void);
VEK_API void bangbang_initclass(void);
VEK_API void active_initclass(void);
VEK_API void closebang_initclass(void);
VEK_API void freebang_initclass(void);
VEK_API void savebang_initclass(void);
VEK_API void stripnote_initclass(void);
/* Adds the legacy creator "stripnote" to the "#N" class factory. */
VEK_API void stripnote_qnew_register(vekclass *c);
VEK_END_C

#ifdef __cplusplus
#include "objects/common.h"

namespace vekobj {
/* Gives a class's method a method attribute ("label" "Retrigger" and the
 * like), shown for the box's double-click action. */
void method_label(vekclass *c, const char *sel, const char *label);

/* Double to integer, truncating toward zero without undefined behaviour:
 * NaN gives 0, values beyond the integer range the nearest end. */
t_atom_long trunc_long(double v);

/* "bang", "int" and "float" methods that hand the message on, as its
 * selector and atoms, to one function F of the class. */
template <class X, void (*F)(X *, symbol *, long, atom *)> struct as_message {
    static void bang(X *x) { F(x, VEK_SYM("bang"), 0, nullptr); }
    static void integer(X *x, t_atom_long n)
    {
        atom a;
        atom_setlong(&a, n);
        F(x, VEK_SYM("int"), 1, &a);
    }
    static void real(X *x, double f)
    {
        atom a;
        atom_setfloat(&a, f);
        F(x, VEK_SYM("float"), 1, &a);
    }
    /* Adds them, and F itself as "list" and "anything". */
    static void add(vekclass *c)
    {
        class_addmethod(c, (method)bang, "bang", 0);
        class_addmethod(c, (method)integer, "int", ATOM_LONG, 0);
        class_addmethod(c, (method)real, "float", ATOM_FLOAT, 0);
        class_addmethod(c, (method)F, "list", ATOM_GIMME, 0);
        class_addmethod(c, (method)F, "anything", ATOM_GIMME, 0);
    }
};
} // namespace vekobj
#endif
#endif
