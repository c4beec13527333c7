/* The application's answers about its windows and the input devices: the
 * front-to-back order of its windows, zooming and minimising them, which
 * keys and mouse buttons are down right now, the cursor, the menu-bar mode
 * and the clipboard's change count.
 *
 * A window is named by its view: the native handle of its peer (what a
 * window object's "getsyswind" answers); the component itself is accepted
 * too. The order is the one the window server shows. Keys follow the platform's meaning of the modifiers: Command is
 * Ctrl, Option is Alt, Control is Super. Input state is read from the X
 * server at each call; without a display every answer is 0. */
#pragma once
#include "kernel/types.h"

namespace juce {
class Component;
}

VEK_BEGIN_C
/* The window just behind (no wrap-around) or in front of (the front one's
 * is the last) the view's window; null when it is not in the list. */
VEK_API void *cocoa_utils_nextwindow(void *view);
VEK_API void *cocoa_utils_prevwindow(void *view);
VEK_API void *cocoa_utils_topwindow(void);
VEK_API void *cocoa_utils_bottomwindow(void);
/* Maximises or restores the view's window. */
VEK_API void cocoa_utils_zoom(void *view);
VEK_API void cocoa_utils_miniaturizeall(void);

/* 1 while the left-hand key is down, else 0. */
VEK_API long cocoa_utils_optiondown(void);
VEK_API long cocoa_utils_shiftdown(void);
VEK_API long cocoa_utils_cmddown(void);
VEK_API long cocoa_utils_alphalockdown(void);   /* Caps Lock is on */
VEK_API long cocoa_utils_ctrldown(void);
/* The X key code in the low 16 bits. */
VEK_API long cocoa_utils_keydown(long code);
/* The X key code of a key symbol, 0 without a server or such a key. */
VEK_API long cocoa_utils_keycodeforkeysym(long keysym);
/* Command-period while the application is in front. */
VEK_API long cocoa_utils_cmdperioddown(void);
VEK_API long cocoa_utils_leftmousebuttondown(void);

/* Hides are counted: the cursor shows again after as many shows. */
VEK_API void cocoa_utils_hidecursor(void);
VEK_API void cocoa_utils_showcursor(void);
/* Non-zero: normal; 0: the kiosk mode, the front window covering the
 * screen with nothing else shown. */
VEK_API void cocoa_utils_showmenubar(long show);
/* Grows by one whenever the clipboard's text was changed since the last
 * call. */
VEK_API long cocoa_utils_pasteboardchangenumber(void);
VEK_END_C

/* The desktop window a view names, or null. */
juce::Component *nativewindows_windowforview(void *view);
/* The view of a window (its peer's native handle), or null. */
void *nativewindows_viewof(juce::Component *window);
/* Raises the view's window above the others, or puts it directly behind
 * another view's, on the window server itself: the toolkit only asks the
 * window manager to raise (so without one nothing would rise), and its
 * own toBehind puts the window in front. */
void nativewindows_raise(void *view);
void nativewindows_putbehind(void *view, void *otherview);
/* Makes the view's window a transient of the parent view's, which the
 * window manager keeps above it (the toolkit has no call for it); a null
 * parent detaches it. */
void nativewindows_stayabove(void *view, void *parentview);
