/* Random numbers and float comparison. */
#ifndef VEK_KERNEL_RANDOM_H
#define VEK_KERNEL_RANDOM_H
#include "kernel/types.h"

/* Declares float comparison, a process-wide generator and one whose state the caller owns. Seed
   that state before drawing: four zero words would yield zeros forever. */
typedef struct vek_xoshiro256 { t_atom_ulong s[4]; } vek_xoshiro256;

VEK_BEGIN_C
VEK_API long fuzzy_floatcmp(double a, double b, double epsilon);
VEK_API void fuzzy_floatcmp_runtests(void);
VEK_API long rerand(void);
VEK_API void rand_setseed(long seed);
VEK_API long rand_make_seed(void);
VEK_API t_atom_ulong random_xoshiro256_seed(t_atom_ulong seed, vek_xoshiro256 *state);
/* Drops the low 4 bits, so results stay below 2^60. */
VEK_API t_atom_ulong random_xoshiro256_nextint(vek_xoshiro256 *state);
VEK_API double random_xoshiro256_nextdouble_unipolar(vek_xoshiro256 *state);
VEK_END_C
#endif
