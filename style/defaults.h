/* The object defaults registry: for every class attribute marked with a
 * "defaultname" (its factory default), one attribute of a registry object
 * (class "defaults", named "<class>_<attribute>") that holds the user's
 * default. Objects ask which default applies to them and whether they are
 * at it; a changed default moves every object still at the old one to the
 * new one, at once or in one batch (an update transaction).
 *
 * One global registry (bound to "defs"); an object or its patcher may carry
 * its own under "defaults" in its extension store, which wins. Main thread
 * only; no locks. */
#ifndef VEK_STYLE_DEFAULTS_H
#define VEK_STYLE_DEFAULTS_H
#include "kernel/types.h"

/* One changed default: what the registry tells the patchers (data of
 * "defaultvaluechanged") and keeps per attribute inside a transaction. */
typedef struct _defaults_change {
    void *registry;
    long oldc;
    atom *oldv;
    symbol *attrname;
    symbol *classname;
    long newc;
    atom *newv;
    symbol *regname;   /* the registry attribute's name */
} t_defaults_change;

VEK_BEGIN_C
VEK_API void *defaults_getinstance(void);
VEK_API void *defaults_new(void);
VEK_API void defaults_startup(void);
/* Registers (or refreshes) the user default of a class attribute with a
 * "defaultname"; the class prototype must already hold its value. */
VEK_API void defaults_register(vekclass *c, void *attr);
VEK_API void defaults_class_addattr(void *registry, symbol *classname, void *attr);
VEK_API void *defaults_class_attr_get(void *registry, symbol *classname, symbol *attrname);
/* 0 with the user default of o's attribute (a fresh copy, *mustfree 1);
 * -1 when none applies. */
VEK_API t_vek_err defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree);
VEK_API long defaults_comparevalue(void *o, symbol *attrname);
/* o follows a change when its value is still the old default. */
VEK_API t_vek_err defaults_setdefaultvalue(void *o, t_defaults_change *change);
VEK_API void defaults_update_transaction_begin(void *registry);
VEK_API void defaults_update_transaction_end(void *registry);
VEK_API t_vek_err defaults_update_transaction_object_apply(void *registry, void *o);
/* A patcher's answer to the registry's "defaultvaluechanged" and
 * "defaultupdatetransaction": itself and each of its boxes follow. */
VEK_API void defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data);
VEK_END_C
#endif
