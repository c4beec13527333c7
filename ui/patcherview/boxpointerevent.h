/* The record a multitouch box class gets with its "mt_" mouse messages
 * (view, address of the record): which pointer, where (patcher units from
 * the box's top-left corner), the modifier word, and the pointer's pressure,
 * orientation, rotation and tilt. It lives only for the call. */
#ifndef VEK_UI_PATCHERVIEW_BOXPOINTEREVENT_H
#define VEK_UI_PATCHERVIEW_BOXPOINTEREVENT_H
#include <stdint.h>

/* Pointer kinds. */
enum { BOXPOINTER_MOUSE = 1, BOXPOINTER_TOUCH = 2, BOXPOINTER_OTHER = 3 };

typedef struct _boxpointerevent {
    int32_t kind;
    int64_t index;
    double x, y;
    int32_t modifiers;
    double pressure, orientation, rotation, tiltx, tilty;
} t_boxpointerevent;
#endif
