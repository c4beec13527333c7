/* Kernel-private pieces shared by the transport, its events, the time
 * values and the time objects. C++ only. */
#ifndef VEK_KERNEL_ITM_PRIVATE_H
#define VEK_KERNEL_ITM_PRIVATE_H
#include "kernel/internal.h"
#include "kernel/time/itm.h"
#include "kernel/noboxclass.h"
#include "kernel/time/timevalue.h"

/* A symbol looked up once per use site. */
#define ITM_SYM(text) ([]() -> symbol * { static symbol *const s_ = gensym(text); return s_; }())

namespace vitm {

vekclass *itm_class();
vekclass *itmclock_class();
vekclass *time_class();
bool is_itm(void *o);
bool is_timeobject(void *o);

/* The source's raw tempo and sample rate (0 or less when it has none). */
double raw_tempo(_itm *t);
double raw_sr(_itm *t);
/* The signature, each part at least 1. */
void signature(_itm *t, t_atom_long *num, t_atom_long *den);
bool source_running(_itm *t);
bool internal_source(_itm *t);
double now(_itm *t);
bool in_event_context(_itm *t);

/* Events (itm_events.cpp). */
void repoke(_itm *t);
void move_oneshots(_itm *t, double oldpos, double newpos);
void refresh_permanent_signatures(_itm *t);
void oneshot_pass(_itm *t);
void permanent_pass(_itm *t);
void forget_events(_itm *t);       /* clears the transport link of every event it holds */

/* Conversions against a signature and origin (timevalue.cpp). */
struct origin {
    double pos = 0;
    t_atom_long bar = 1, beat = 1;
    double units = 0;
};
origin origin_of(_itm *t);
void ticks_to_bbu(double ticks, t_atom_long num, t_atom_long den, double res, const origin *o, long position,
                  t_atom_long *bar, t_atom_long *beat, double *units);
double bbu_to_ticks(t_atom_long bar, t_atom_long beat, double units, t_atom_long num, t_atom_long den, double res,
                    const origin *o, long position);
/* The note-value map, made on first use. */
_quickmap *notevalues();

/* A valid full object of exactly class c. */
inline bool is_instance_of(void *o, vekclass *c)
{
    return o && c && object_valid(o) && !object_is_smallheader(o) && vek_class_of(o) == c;
}

/* Room for one atom in a getter's out arguments. */
inline bool one_atom(long *argc, atom **argv)
{
    char alloc;
    return argc && argv && atom_alloc(argc, argv, &alloc) == VEK_ERR_NONE;
}

/* Whole-number conversion that never overflows: NaN gives 0, out-of-range values the nearest bound. */
t_atom_long trunc_long(double v);

} // namespace vitm
#endif
