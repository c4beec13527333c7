/* Stateless services of the parameter system: MIDI note names in both
 * directions, a number typed with a unit, copies of atoms for a stored blob
 * value, and the linear ramps of host-driven values.
 *
 * The two text readers follow the first match of their patterns,
 *   note:  "([0-9]*[A-G,a-g]?#?) *([\+|-]?\d|)"
 *   value: "([-+]?[0-9]*\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)" on the
 *          upper-cased text,
 * with each group read as the regular-expression service reads it (a
 * number when the whole group is one, else a symbol). Both patterns match
 * at the start of every non-empty text, so the readers scan that one match
 * directly; they never change the caller's text and allocate nothing. */
#ifndef VEK_PARAMETERS_CORE_PARAMUTILS_H
#define VEK_PARAMETERS_CORE_PARAMUTILS_H
#include "kernel/types.h"

/* A ramp of one host-driven value. */
typedef struct param_rampstate {
    double increment; /* change per millisecond; 0 when no ramp runs */
    double lasttime;  /* scheduler time of the last update */
    double remaining; /* time left until the target */
} param_rampstate;

VEK_BEGIN_C
VEK_API void parameter_utils_init(void);

/* The name of a note number ("C-2" for 0, "C3" for 60, "G8" for 127), cut
 * to size bytes. */
VEK_API void param_utils_parameter_num2note(long note, char *text, long size);
/* The display form: "-" below 0, "+" from 128; shift non-zero names note 60
 * "C4". */
VEK_API void param_utils_parameter_cnote2str(double value, char *text, long size, long shift);
/* A note name or number as a note number, not clipped; -1 when nothing
 * can be read. */
VEK_API long param_utils_parameter_note2num(const char *text);
/* A number and an optional unit ("ST", "HZ", "KHZ", "DB", "S", "MS", "%",
 * "L", "R"; at most three letters and a zero into unit). Without a match
 * both outputs are left alone; a matched text without a unit empties unit. */
VEK_API void param_utils_get_value_and_unit(const char *text, double *value, char *unit);

/* Copies of one atom for a stored blob value: strings, atom arrays and
 * dictionaries are cloned; other objects become the empty symbol. The
 * legacy copier turns a string into the symbol of its text (freeing the
 * string when freestrings is set). Both answer 0. */
VEK_API long param_utils_atom_fix_objects(const atom *src, atom *dst);
VEK_API long param_utils_atom_fix_objects_legacy(const atom *src, atom *dst, long freestrings);

/* Starts a ramp from from to to over duration ms (0 counts as 1). */
VEK_API void param_utils_set_rampstate(param_rampstate *state, double from, double to, double now, double duration);
/* Advances a ramped value to now; callers advance only while the
 * increment is not 0. */
VEK_API void param_utils_update_value_from_rampstate(double *value, param_rampstate *state, double now);
VEK_END_C
#endif
