/* What the application asks of the X server before its toolkit runs:
 * whether a display can be opened, and the modifier keys held right now
 * (safe mode at start-up). Each call opens and closes its own connection. */
#ifndef VEK_APP_X11STATE_H
#define VEK_APP_X11STATE_H
#include <string>

/* 1 when the display can be opened; else 0 and why not. */
int vek_x11_displayavailable(std::string &why);
/* Kernel modifier bits of what is held: 1 Command (Ctrl), 2 Shift,
 * 4 Control (Super), 8 Option (Alt), 16 left button, 256 Caps Lock;
 * 0 without a display. */
long vek_x11_modifiers(void);
#endif
