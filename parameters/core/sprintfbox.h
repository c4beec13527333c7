/* The formatting object "sprintf" (name space "box"), made with one
 * format text: the custom units of a parameter come from documents, so the
 * format is checked when the object is made and only its own conversions
 * are ever formatted.
 *
 * Accepted: "%%" and conversions of the forms %[flags][width][.precision]
 * [length]conv with the flags "-+ #0", width and precision of at most 255,
 * the length letters "hh h l ll L q j z t" (read, then ignored) and conv
 * one of "d i o u x X c" (a long), "f F e E g G a A" (a float) or "s" (a
 * symbol). Anything else ("%n", "%p", "*", "$", an unfinished "%") refuses
 * the object with an error that names the format.
 *
 * Messages (private arguments):
 *   "getargs" (long *count, atom **atoms): one atom of each conversion's
 *       type, in order, in a new block the caller frees; 0.
 *   "eval" (char *buffer, long count, atom *atoms): the format applied to
 *       the atoms into the buffer of SPRINTF_EVAL_SIZE bytes (cut to fit);
 *       missing atoms format as 0 or the empty text; 0. */
#ifndef VEK_PARAMETERS_CORE_SPRINTFBOX_H
#define VEK_PARAMETERS_CORE_SPRINTFBOX_H
#include "kernel/types.h"

enum { SPRINTF_EVAL_SIZE = 4096 };

VEK_BEGIN_C
VEK_API void sprintf_initclass(void);
VEK_END_C
#endif
