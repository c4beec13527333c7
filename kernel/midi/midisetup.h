/* The MIDI set-up files of the preferences folder, read at start-up. */
#ifndef VEK_MIDI_MIDISETUP_H
#define VEK_MIDI_MIDISETUP_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Reads a set-up file: each line a message to the MIDI system ("#SM") or
 * the driver being set up ("#MD"); other lines are skipped. A name that is
 * no regular file (a pipe, a folder) or is longer than a set-up file can be
 * is refused with an error naming it; 1 when the file was read. */
VEK_API long sysmidi_readsetup(const char *name, short path);
VEK_END_C
#endif
