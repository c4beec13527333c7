/* Functions of neighbouring subsystems that the patcher layer calls but
 * that a headless build may not link (scheduler, queues, load bangs,
 * styles, parameters, debug counters). Each is a weak reference: the call
 * sites test it for null and skip the step when its owner is absent, so the
 * patcher runs alone and picks the real work up as soon as it is linked. */
#ifndef VEK_PATCHER_LINKS_H
#define VEK_PATCHER_LINKS_H
#include "kernel/types.h"

#define PATCHER_WEAK __attribute__((weak))

VEK_BEGIN_C
/* Load bangs (subsystem 6). */
void loadbang_queueobject(void *patcher) PATCHER_WEAK;
void loadbang_deleteobject(void *patcher) PATCHER_WEAK;
void loadbang_initclass(void) PATCHER_WEAK;
void pvar_initclass(void) PATCHER_WEAK;
/* Styles and colours (subsystem 10), parameters (19), built-ins (9). */
void style_initclass(void) PATCHER_WEAK;
t_vek_err defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree) PATCHER_WEAK;
void jpatcher_class_style_init(vekclass *c) PATCHER_WEAK;
void jpatcher_initstyle(void *patcher) PATCHER_WEAK;
void jcolor_initclass(void) PATCHER_WEAK;
void jcolorlistener_initclass(void) PATCHER_WEAK;
void parameter_init(void) PATCHER_WEAK;
void *parameter_get_hub_for_patcher(void *patcher) PATCHER_WEAK;
void thispatcher_initclass(void) PATCHER_WEAK;
/* Style inheritance and registered defaults (subsystem 10). */
long object_attr_isstyleattr(void *o, symbol *name) PATCHER_WEAK;
long object_attr_getinherited(void *o, symbol *name) PATCHER_WEAK;
long object_attr_setinherited(void *o, symbol *name, long flag) PATCHER_WEAK;
long object_attr_dynamiccolor_equalsdefault(void *o, symbol *name) PATCHER_WEAK;
long defaults_comparevalue(void *o, symbol *name) PATCHER_WEAK;
void defaults_register(vekclass *c, void *attr) PATCHER_WEAK;
void dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *d) PATCHER_WEAK;
long style_mergetopatcher(void *patcher, _dictionary *style, long *conflict) PATCHER_WEAK;
void style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *style) PATCHER_WEAK;
/* Debug counters and safe mode (subsystem 13). */
long vekdebug_isenabled(void) PATCHER_WEAK;
void vekdebug_setformat(const char *name, const char *fmt, ...) PATCHER_WEAK;
long vek_safemode_get(void) PATCHER_WEAK;
VEK_END_C
#endif
