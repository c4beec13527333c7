/* The "nobox" service classes over JUCE: the audio device wrapper
 * (jaudiowrapper, jaw_typelist), the HTTP request object (jurl) and the
 * local connection object (ipcwrapper). Their callbacks reach objects on
 * the main thread, which is JUCE's message thread. */
#ifndef VEK_AUDIO_AUDIOSERVICES_H
#define VEK_AUDIO_AUDIOSERVICES_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Registers jaudiowrapper and jaw_typelist; makes the device types once. */
VEK_API void jaudiowrapper_initclass(void);
/* Registers ipcwrapper and jurl. */
VEK_API void jipcwrapper_initclass(void);
VEK_END_C

/* A device or channel name as a symbol: a bare number equal to its 1-based
 * position becomes "prefix position" ("Input 1"). */
symbol *jaudiowrapper_channelname(const char *name, const char *prefix, long position);
/* What a wrapper does when its device starts at rate and size: 1 when they
 * are the ones stored (audio may flow), else 0 after telling the "dsp"
 * object the new "sr" (a change of 2 Hz or more) and "iovs". */
long jaudiowrapper_abouttostart(object *wrapper, double rate, long size);

/* The largest message an ipcwrapper peer may announce; a larger one ends
 * the connection before anything is allocated for it. */
#define IPCWRAPPER_MAX_MESSAGE (16L * 1024 * 1024)
#endif
