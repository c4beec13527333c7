/* Plug-in hosting: the "nobox" class jpluginwrapper, which hosts one VST3
 * plug-in for an owner outside this system that drives it by message name,
 * and jpluginwrapper_editorview, a plug-in's parameter editor as a box view.
 * Formats, preset kinds and the per-format scan caches are shared by every
 * wrapper of the process. */
#ifndef VEK_AUDIO_PLUGINS_PLUGINWRAPPER_H
#define VEK_AUDIO_PLUGINS_PLUGINWRAPPER_H
#include "kernel/types.h"

#include <stdint.h>

VEK_BEGIN_C
/* Registers both classes, then makes the format manager and the preset kinds. */
VEK_API void jpluginwrapper_initclass(void);
VEK_END_C

/* The owner's transport record, whose address the owner hands back to
 * "timeupdate"; flag bits as below. */
struct t_plugintransport {
    double ppq;
    t_int32 numerator, denominator;
    int64_t beat;          /* within the bar, from 1 */
    double beatfraction;
    int64_t playing;
    long flags;
    double tempo;
};
enum {
    PLUGINTRANSPORT_POSITION = 2,
    PLUGINTRANSPORT_TIMESIG = 4,
    PLUGINTRANSPORT_TEMPO = 8,
    PLUGINTRANSPORT_PLAYING = 16,
};

/* One MIDI record of the queues that perform reads and fills. */
struct t_pluginmidi {
    unsigned char bytes[4]; /* status, two data bytes, 0 */
    t_int32 offset;         /* sample within the vector */
};
#endif
