/* Loading the audio library: "VekAudioAPI.so" in
 * "Frameworks/VekAudioAPI.framework" beside the running program, opened
 * once and started with its entry point z_sysinit(0). Every program that
 * runs patchers loads it the same way; a library that is missing or has no
 * entry point is said once on the console and the program goes on. */
#ifndef VEK_AUDIO_AUDIOLIB_H
#define VEK_AUDIO_AUDIOLIB_H
#include "kernel/types.h"

VEK_BEGIN_C
/* 0 when the library is loaded and started, else -1 (the reason posted). */
long audiolib_load(void);
/* Stops the library (z_sysexit) and releases it; nothing without one. */
void audiolib_unload(void);
/* audiolib_unload for a process about to end: the library is stopped as
 * there, and a later audiolib_load starts it again, but it stays mapped
 * for the exit to take down (sanitizer builds release it). */
void audiolib_unload_atexit(void);
VEK_END_C
#endif
