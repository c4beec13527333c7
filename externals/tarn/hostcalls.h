/* What the tarn.* externals bind by name beyond the kernel: the audio
 * library's signal calls and plug-in interface services (loaded with the
 * program) and the patcher layer's box path and hub holder, exported by the
 * program. */
#ifndef VEK_EXTERNALS_TARN_HOSTCALLS_H
#define VEK_EXTERNALS_TARN_HOSTCALLS_H
#include "kernel/vek.h"

VEK_BEGIN_C
typedef void (*dsp_perform64)(object *x, object *dsp64, double **ins, long numins, double **outs, long numouts,
                              long sampleframes, long flags, void *userparam);
void class_dspinit(vekclass *c);
void z_dsp_setup(object *x, long nsignals);
void z_dsp_free(object *x);
void dsp_add64(object *dsp64, object *x, dsp_perform64 fn, long flags, void *userparam);
void *pluginterface_audiobuffer(object *interface);
void *pluginterface_automationoutput_audio(object *interface);
long audiobuffer_server_getschedtime(void *buffer, double *time);
long parambuffer_write(void *buffer, long kind, long count, void *records);

symbol *jbox_get_boxpath(void *box);
void *jpatcher_get_hubholder(void *patcher);
void *jpatcher_get_toppatcher(void *patcher);
VEK_END_C
#endif
