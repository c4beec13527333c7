/* The native services the windows use: window order by native view, the
 * zoom of a native window, the input state, the menus and the save-changes
 * question. The application serves them; platform.cpp holds weak
 * definitions that answer from the X server's own state, so programs
 * without those layers (the window tests) link and run. A native view is
 * the native handle of a desktop window's peer. */
#ifndef VEK_UI_WINDOWS_PLATFORM_H
#define VEK_UI_WINDOWS_PLATFORM_H
#include "kernel/vek.h"

/* The window order, the zoom and the input state (the application's
 * native windows), the save-changes question (its alerts) and the save
 * dialog (the environment's file dialogs). */
#include "app/shell/alerts.h"
#include "app/shellui/nativewindows.h"
#include "environment/filedialogs.h"

VEK_BEGIN_C
/* The Window menu hears which of its items a window command came from. */
void interface_menubar_process(long item);
/* Brings the native menus up to date with the active window. */
VEK_API void sysmenu_update(void);
/* Clears the menu system's target window when it is this one. */
void jmenu_cleartargetwind(object *window);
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
