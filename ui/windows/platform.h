/* The services the windows use from the layers that serve them: window
 * order, zoom and input state from the application's native windows, the
 * save-changes question from its alerts, the save dialog from the
 * environment's file dialogs, each through its own header. The menus are
 * reached through hooks they set; until one is set, its call does
 * nothing. A native view is
 * the native handle of a desktop window's peer. */
#ifndef VEK_UI_WINDOWS_PLATFORM_H
#define VEK_UI_WINDOWS_PLATFORM_H
#include "kernel/vek.h"

#include "environment/shell/alerts.h"
#include "ui/shellui/nativewindows.h"
#include "environment/filedialogs.h"

/* What the windows tell the menus; a null member does nothing. */
struct vekwindows_menuhooks {
    void (*menubar_process)(long item);       /* the Window menu item a window command came from */
    void (*update)(void);                     /* a window became active: bring the native menus up to date */
    void (*cleartargetwind)(object *window);  /* the window is freed: clear it as the menus' target */
    void *(*menubarmodel)(void);              /* the juce::MenuBarModel a document window shows */
    void *(*keylistener)(void);               /* the juce::KeyListener that runs the menus' key presses */
    void *(*makemenubar)(void *model);        /* a new juce::MenuBarComponent over the model, owned by the caller */
};
/* Installs the menus' hooks (copied); null withdraws them. */
VEK_API void vekwindows_setmenuhooks(const vekwindows_menuhooks *hooks);
void vekwindows_menubar_process(long item);
void vekwindows_menuupdate(void);
void vekwindows_cleartargetwind(object *window);
/* The menu bar a window shows, or null without menus. */
void *vekwindows_menubarmodel(void);
void *vekwindows_menukeylistener(void);
void *vekwindows_makemenubar(void *model);

/* Interns the window-manager atoms the toolkit only looks up (it sets
 * properties with them as it makes a window), so that windows open on an
 * X server without a window manager, such as Xvfb. Call before the
 * toolkit first opens the display. */
void vek_x11_intern_window_atoms(void);
/* The same on a new connection to the display named (null: the one
 * $DISPLAY names), which the server keeps the atoms for while it stays
 * open; null when no connection opens. */
void *vek_x11_window_atoms_connection(const char *display);

/* Hands the X events already read from the server, and still queued, to
 * the toolkit as its loop would; nothing when none are queued. */
void vek_x11_dispatch_queued(void);
/* The same as a message of its own, posted once while events are queued:
 * safe to call from inside the toolkit's callbacks. */
void vek_x11_dispatch_queued_soon(void);
/* The exposures of the desktop window (a juce::Component) left queued
 * become repaints now, so the frame about to be drawn holds them instead of
 * a second drawing once the queue is handed on. */
void vek_x11_take_exposures(void *window);

/* Stops the toolkit's connection hearing of every top-level window's
 * structure changes through the root window. The toolkit answers each such
 * configure by asking the server about every window it has, so with many
 * windows each move, raise or open cost one request a window; it needs
 * them only for windows embedded in another program's, which Vek's are
 * not (its own windows hear their own moves). Once for each connection. */
void vek_x11_ignore_root_structure(void);

/* Turns one key's code into text on the toolkit's connection as the
 * toolkit does for each key press (in the environment's locale, then back
 * to the process's), so that the X library reads its locale files and the
 * keyboard map now rather than at the first key the user presses. Once
 * for each connection; the process's locale is left as it was. */
void vek_x11_prepare_keys(void);

/* Moves the desktop window (a juce::Component) that the window manager has
 * framed so that its client area stands at x, y: the toolkit leaves the
 * frame out of the place it gives a window before the window manager
 * frames it, and the window manager puts the frame there. */
void vek_x11_place_framed(void *window, int x, int y);
#endif
