/* Parameter setting contexts: event contexts of kind 9 whose object is a
 * parameter data object (or, for a preset restore, a host device). The
 * variant's low 16 bits say who moves a value, bit 28 whether listeners
 * are told:
 *   0x900 a plain change (loading, initial values, restores, requests made
 *         with no context open), 0x901 host automation, 0x902 a write of
 *         the owner's "valueof", 0x903 inside the linear-value setter, 0x904
 *         conversion only, 0x905 a preset restore of the host device, 0x906
 *         the hub's end of a restore and its file references.
 * Contexts live on the per-thread event-context stack and nest; the
 * innermost one of a parameter decides what a value request does, which is
 * how the owner's setter calling back into its parameter is recognised. */
#ifndef VEK_PARAMETERS_CORE_PARAMCONTEXT_H
#define VEK_PARAMETERS_CORE_PARAMCONTEXT_H
#include "kernel/eventcontext.h"

enum {
    PARAM_CONTEXT_PLAIN = 0x900,
    PARAM_CONTEXT_AUTOMATION = 0x901,
    PARAM_CONTEXT_VALUEOF = 0x902,
    PARAM_CONTEXT_SETTER = 0x903,
    PARAM_CONTEXT_CONVERT = 0x904,
    PARAM_CONTEXT_PRESET = 0x905,
    PARAM_CONTEXT_RESTORE = 0x906,
    PARAM_CONTEXT_NOTIFY = 0x10000000,
    PARAM_CONTEXT_WHO = 0xFFFF
};

typedef struct _param_object t_param_object;

VEK_BEGIN_C
/* Opens a context on the parameter: index -1 and 0 give 0x900, 1 to 4 give
 * 0x901 to 0x904, any other 0x902; notify adds the notify bit. */
VEK_API eventcontext *param_begin_setting_state(t_param_object *x, long index, long notify);
/* Closes the innermost context of the calling thread. */
VEK_API void param_end_setting_state(void);
/* The notify bit of the innermost context of the parameter, 1 when none is open. */
VEK_API long param_get_notify_state(t_param_object *x);
/* The innermost kind-9 context whose object is o, null when none. */
VEK_API eventcontext *param_innermost_context(const void *o);
/* Its low 16 bits, 0 for none. */
VEK_API long param_context_who(const eventcontext *ec);
VEK_END_C

#ifdef __cplusplus
/* A context open for one scope. */
struct param_setting_scope {
    eventcontext *ec;
    param_setting_scope(void *o, long variant) : ec(eventcontext_begin(EVENTCONTEXT_PARAMETER, variant, 0, o)) {}
    ~param_setting_scope() { eventcontext_end(ec); }
    param_setting_scope(const param_setting_scope &) = delete;
    param_setting_scope &operator=(const param_setting_scope &) = delete;
};
#endif
#endif
