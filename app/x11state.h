/* What the application asks of the X server before its toolkit runs: whether
 * a display can be opened, and the modifier keys held right now (for safe
 * mode at start-up). Each call opens and closes its own connection, so
 * nothing is held between calls. */
#ifndef VEK_APP_X11STATE_H
#define VEK_APP_X11STATE_H
#include <string>

/* 1 when the display can be opened; else 0 and why not. */
int vek_x11_displayavailable(std::string &why);
/* Kernel modifier bits of the keys held: 1 Command (Ctrl), 2 Shift,
 * 4 Control (Super), 8 Option (Alt); 0 without a display. */
long vek_x11_modifiers(void);
#endif
