/* Two boxes that exercise the data view from a patcher: "jdatatest", a
 * small sectioned table with a column of each kind, and "fcb", an editable
 * grid of numbers with one selected cell. Each is the client of its own
 * data view and shows it in every view of its patcher. */
#ifndef VEK_UI_DATAVIEW_JDATATEST_H
#define VEK_UI_DATAVIEW_JDATATEST_H
#include "kernel/vek.h"

VEK_BEGIN_C

/* Registers "jdatatest" and "fcb" (once). */
void jdatatest_initclass(void);

VEK_END_C

#endif
