/* The audio library's entry points ("VekAudioAPI.so" in the frameworks
 * folder beside the program). The program loads it and calls z_sysinit;
 * signal externals bind the rest by name once it is loaded.
 *
 * A signal class is marked with class_dspinit; its objects call
 * z_dsp_setup(object, n) in their constructor (n signal inlets) and
 * z_dsp_free first in their destructor. When audio starts, each signal
 * object, in the order of its signal connections, is sent "dsp64" (compile
 * object, connection flags, sample rate, vector size, flags) and adds its
 * perform routine with dsp_add64 (or the compile object's "dsp_add64").
 * The object bound to "dsp" runs the routines once a vector: when asked
 * ("tick" n, for runs without a device) or from a device's I/O callback
 * (dsp_iocallback, the jaudiowrapper callback). */
#ifndef VEK_AUDIO_DSP_Z_DSP_H
#define VEK_AUDIO_DSP_Z_DSP_H
#include "kernel/types.h"

typedef void (*dsp_perform64)(object *x, object *dsp64, double **ins, long numins, double **outs, long numouts,
                              long sampleframes, long flags, void *userparam);

VEK_BEGIN_C
VEK_API void z_sysinit(long argument);
VEK_API void z_sysexit(void);
VEK_API void class_dspinit(vekclass *c);
VEK_API void z_dsp_setup(object *x, long nsignals);
VEK_API void z_dsp_free(object *x);
VEK_API void dsp_add64(object *dsp64, object *x, dsp_perform64 fn, long flags, void *userparam);
/* A jaudiowrapper I/O callback whose owner is the "dsp" object. */
VEK_API void dsp_iocallback(object *owner, const float *const *ins, int nins, float *const *outs, int nouts,
                            int frames);
/* The plug-in interface object of a device patcher ("##pluginterface##"):
 * its audio buffer and automation output; the scheduler time (ms) of the
 * current vector; records appended to a parameter buffer (answers what the
 * buffer took, 0 when full). */
VEK_API void *pluginterface_audiobuffer(object *interface);
VEK_API void *pluginterface_automationoutput_audio(object *interface);
VEK_API long audiobuffer_server_getschedtime(void *buffer, double *time);
VEK_API long parambuffer_write(void *buffer, long kind, long count, void *records);
VEK_END_C
#endif
