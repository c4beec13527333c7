/* The swatch palette shared by every colour picker: 56 colours with their
 * defaults, read from "swatches.vekswatches" in the preferences folder the
 * first time a picker asks (the older "swatches.vekpref" when that is
 * missing) and written back there at shutdown when changed; the number
 * display mode pickers share. Swatch files are JSON: {"swatches": [{"color":
 * [r, g, b, a]}, ...]}. Main thread only. */
#ifndef VEK_UI_COLOUR_SWATCHES_H
#define VEK_UI_COLOUR_SWATCHES_H
#include "kernel/vek.h"

enum { SWATCHES_COUNT = 56 };

VEK_BEGIN_C
/* 0, or -1 with an error naming the file and why when it cannot be read or
 * has the wrong shape (then no swatch changes). Entries without four
 * numbers under "color" leave their swatch; entries past 56 are ignored. */
VEK_API long swatches_read(const char *filename, short path);
/* 0, or the write's error (reported; the old file stays whole). */
VEK_API long swatches_write(const char *filename, short path);
/* Writes the palette to the preferences folder when it changed. */
VEK_API void swatches_shutdown(void);
VEK_END_C

/* Loads the preferences copy once; the palette is the defaults until then. */
void swatches_init_once(void);
_jrgba swatches_get(int index);
/* Stores a colour and marks the palette changed. */
void swatches_set(int index, const _jrgba &c);
void swatches_setdirty(void);
bool swatches_dirty(void);
/* 1 integers 0-255, 2 fractions 0-1 (the start), 3 hexadecimal. */
int swatches_displaymode(void);
void swatches_setdisplaymode(int mode);
/* Back to the start: defaults, not looked for, clean, mode 2 (for tests). */
void swatches_reset(void);
#endif
