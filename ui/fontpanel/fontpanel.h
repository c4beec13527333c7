/* The font panel object "fontpanel": the one object behind the platform
 * font panel. It keeps the targets whose font the panel edits and the
 * client (a patcher view or a client window) whose selection decides them,
 * follows the active window, turns the user's choice (the application
 * object's "fontpanel..." attributes) into attribute changes on the targets
 * (one undoable step for boxes of a patcher with a controller), and keeps
 * the recent and favourite fonts, saved in the preferences folder.
 *
 * Main thread only. The platform panel itself is reached through hooks. */
#ifndef VEK_UI_FONTPANEL_FONTPANEL_H
#define VEK_UI_FONTPANEL_FONTPANEL_H
#include "kernel/vek.h"

/* The platform panel: shown, hidden, whether visible, and its selection
 * (family, fixed-width flag, mixed mask: 1 family, 2 face, 4 size; size). */
struct fontpanel_platform {
    void (*show)(void);
    void (*hide)(void);
    long (*visible)(void);
    void (*setselection)(symbol *family, long fixedwidth, long mixed, double size);
};

VEK_BEGIN_C
VEK_API void fontpanel_initclass(void);
VEK_API void *fontpanel_getinstance(void);
VEK_API void fontpanel_setplatform(const struct fontpanel_platform *platform);
VEK_API void fontpanel_refresh(void);
VEK_API void fontpanel_shutdown(void);
VEK_API void fontpanel_addrecent(symbol *name);
/* The panel's own dictionary, or with the flag a copy of only the fixed-width
 * fonts, kept by the panel until the next such call. */
VEK_API _dictionary *fontpanel_getrecent(long fixedwidthonly);
VEK_API _dictionary *fontpanel_getfavorites(void);
VEK_API void fontpanel_addfavorite(symbol *name);
VEK_API symbol *fontpanel_enforce_fixedwidth(symbol *name);
/* Adds the client-window attributes and the show and hide commands to a class. */
VEK_API void fontpanel_clientwindow_initclass(vekclass *c);
VEK_API long fontpanel_clientwindow_show(void *window);
VEK_API long fontpanel_clientwindow_hide(void *window);
VEK_API void fontpanel_clientwindow_setfontinfo(void *window, symbol *name, char face, double size);
VEK_API void fontpanel_clientwindow_getfontinfo(void *window, symbol **name, double *size, char *face);
VEK_END_C
#endif
