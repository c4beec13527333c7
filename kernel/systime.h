/* Time and dates. Seconds count from 1904-01-01 00:00 UTC. */
#ifndef VEK_KERNEL_SYSTIME_H
#define VEK_KERNEL_SYSTIME_H
#include "kernel/types.h"

#define SYSTIME_EPOCH_OFFSET 2082844800UL /* seconds from 1904 to 1970 */

typedef struct _datetime {
    t_uint32 year, month, day, hour, minute, second, millisecond;
    t_uint32 unused1, unused2, unused3;
} _datetime;

VEK_BEGIN_C
VEK_API t_atom_ulong systime_seconds(void);
VEK_API t_atom_ulong systime_seconds_local(void);
VEK_API t_atom_ulong systime_seconds_to_localseconds(t_atom_ulong secs);
VEK_API t_atom_ulong systime_localseconds_to_seconds(t_atom_ulong secs);
VEK_API void systime_datetime(_datetime *d);
VEK_API void systime_secondstodate(t_atom_ulong secs, _datetime *d);
VEK_API t_atom_ulong systime_datetoseconds(const _datetime *d);
VEK_API t_uint32 systime_ms(void);
VEK_API t_atom_ulong systime_ticks(void);             /* 60ths of a second since start */
VEK_API double systimer_gettime_ms(void);              /* monotonic ms, double precision */
VEK_API t_atom_ulong systime_hosttime_ns(void);        /* CLOCK_MONOTONIC in nanoseconds */
/* dateflags: 0 medium date and short time, 16 relative day names; timeflags unused */
VEK_API void sysdateformat_formatdatetime(const _datetime *d, long dateflags, long timeflags, char *buffer, long size);
VEK_API long sysdateformat_getfirstweekday(void);
VEK_END_C
#endif
