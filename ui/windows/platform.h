/* The native services the windows use: window order by native view, the
 * zoom of a native window, the input state and the save-changes question.
 * The application's platform layer serves them; platform.cpp holds weak
 * definitions that answer from JUCE's own state, so programs without that
 * layer (the window tests) link and run. A native view is the native handle
 * of a desktop window's peer. */
#ifndef VEK_UI_WINDOWS_PLATFORM_H
#define VEK_UI_WINDOWS_PLATFORM_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Front-to-back order of the application's native windows: next is the
 * one behind (none after the last), previous the one in front (the front
 * window's previous is the last); none for a view not in the list. */
void *cocoa_utils_topwindow(void);
void *cocoa_utils_bottomwindow(void);
void *cocoa_utils_nextwindow(void *view);
void *cocoa_utils_prevwindow(void *view);
/* Maximises or restores the view's window, as its zoom button does. */
void cocoa_utils_zoom(void *view);

/* Input state: 1 or 0. */
long cocoa_utils_cmddown(void);
long cocoa_utils_shiftdown(void);
long cocoa_utils_optiondown(void);
long cocoa_utils_ctrldown(void);
long cocoa_utils_alphalockdown(void);
long cocoa_utils_keydown(long code);
long cocoa_utils_cmdperioddown(void);
long cocoa_utils_leftmousebuttondown(void);

/* The Window menu hears which of its items a window command came from. */
void interface_menubar_process(long item);
/* Clears the menu system's target window when it is this one. */
void jmenu_cleartargetwind(object *window);
/* The save dialog: 0 when a file was chosen (name, folder and type
 * written back), non-zero when cancelled. */
VEK_API short saveasdialog_extended(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count);

/* The save-changes question of a window: 1 Save, 3 Cancel, 2 Don't Save;
 * wind_nocancel offers no Cancel button in the next question only. */
VEK_API long wind_advise(object *window, const char *format, ...);
VEK_API void wind_nocancel(void);
/* Set by wind_nocancel until the next question; a close that asks nothing
 * withdraws it. */
VEK_API extern char g_vek_advise_nocancel;
VEK_END_C

/* Interns the window-manager atoms the toolkit only looks up (it sets
 * properties with them as it makes a window), so that windows open on an
 * X server without a window manager, such as Xvfb. Call before the
 * toolkit first opens the display. */
void vek_x11_intern_window_atoms(void);

/* Raises the native window of a view above the others. (The toolkit only
 * asks the window manager, so without one nothing would rise.) */
void vek_x11_raise(void *view);

/* Puts the native window of a view directly behind another one's. (The
 * toolkit's own toBehind puts it in front on X11.) */
void vek_x11_putbehind(void *view, void *otherview);

/* The Super and Caps Lock keys from the X keyboard state (0 without a
 * display); the window server's state, so callable from any thread. */
bool vek_x11_superdown(void);
bool vek_x11_capslock(void);
#endif
