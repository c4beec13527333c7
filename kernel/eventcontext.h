/* Event contexts: a per-thread stack of records opened around every
 * dispatched event, taken from a pool of 256. */
#ifndef VEK_KERNEL_EVENTCONTEXT_H
#define VEK_KERNEL_EVENTCONTEXT_H
#include "kernel/types.h"

enum {
    EVENTCONTEXT_UNKNOWN = 0, EVENTCONTEXT_STARTUP = 1, EVENTCONTEXT_UI = 2, EVENTCONTEXT_QUEUE = 3,
    EVENTCONTEXT_SCHEDULER = 4, EVENTCONTEXT_SYSQUEUE = 5, EVENTCONTEXT_AUDIO = 6, EVENTCONTEXT_MIDI = 7,
    EVENTCONTEXT_LOADING = 8, EVENTCONTEXT_PARAMETER = 9, EVENTCONTEXT_COLLECTIVE = 10,
    EVENTCONTEXT_TRANSPORT = 11, EVENTCONTEXT_HELP = 12, EVENTCONTEXT_SAVETOHANDLE = 13,
    EVENTCONTEXT_MAPPING = 16
};
#define EVENTCONTEXT_POOLSIZE 256
/* Variants of interface contexts (kind EVENTCONTEXT_UI). */
enum { EVENTCONTEXT_VARIANT_ENTERTEXT = 774 };

struct eventcontext {
    long kind;
    long variant;
    t_ptr_int flags[2];
    object *obj;
    t_atom_long id;
    struct eventcontext *older;
};

VEK_BEGIN_C
VEK_API void eventcontext_init(void);                 /* the "event contexts" start-up step */
VEK_API eventcontext *eventcontext_begin(long kind, long variant, t_ptr_int flags, void *o);
VEK_API void eventcontext_end(eventcontext *ec);
VEK_API eventcontext *eventcontext_get(void);
VEK_API eventcontext *eventcontext_set(eventcontext *ec);
VEK_API long eventcontext_insideclass(long kind);
VEK_API void eventcontext_setobject(eventcontext *ec, void *o);
VEK_API void eventcontext_clearobject(void *o);       /* freeobject clears a freed object from the thread's contexts */
VEK_API t_atom_long eventcontext_serial(void);
VEK_API void eventcontext_bumpserial(void);
VEK_END_C
#endif
