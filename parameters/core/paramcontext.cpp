/* Parameter setting contexts (see paramcontext.h). The stack is the
 * thread's own, so a context opened on the scheduler thread never decides a
 * request made on the main thread. */
#include "parameters/core/paramcontext.h"
#include "kernel/vek.h"

VEK_BEGIN_C

eventcontext *param_begin_setting_state(t_param_object *x, long index, long notify)
{
    long variant = index >= 1 && index <= 4 ? PARAM_CONTEXT_PLAIN + index
                   : index == -1 || index == 0 ? (long)PARAM_CONTEXT_PLAIN
                                                : (long)PARAM_CONTEXT_VALUEOF;
    if (notify)
        variant |= PARAM_CONTEXT_NOTIFY;
    return eventcontext_begin(EVENTCONTEXT_PARAMETER, variant, 0, x);
}

void param_end_setting_state(void) { eventcontext_end(eventcontext_get()); }

eventcontext *param_innermost_context(const void *o)
{
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_PARAMETER && ec->obj == o)
            return ec;
    return nullptr;
}

long param_context_who(const eventcontext *ec) { return ec ? ec->variant & PARAM_CONTEXT_WHO : 0; }

long param_get_notify_state(t_param_object *x)
{
    eventcontext *ec = param_innermost_context(x);
    return !ec || (ec->variant & PARAM_CONTEXT_NOTIFY) ? 1 : 0;
}

VEK_END_C
