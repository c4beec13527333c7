/* Desktop windows and panels (ui/desktop/, library vekdesktop): popovers
 * ("jpopupholder", a patcher view's window beside a toolbar button of
 * another window), desktop overlays drawn by their owner (jdesktopui_),
 * captions, the font panel window, the native
 * view box "jglbox", the host program's device window "tarnwind" and the
 * audio-input permission checker. Main thread only.
 *
 * vekdesktop_init registers the library's kernel classes; the application
 * calls it once after the patcher layer is up. */
#ifndef VEK_UI_DESKTOP_DESKTOP_H
#define VEK_UI_DESKTOP_DESKTOP_H
#include "kernel/vek.h"

void vekdesktop_init(void);

VEK_BEGIN_C
VEK_API void jpopupholder_initclass(void);

/* ---- desktop overlays ---- */
typedef long _jdesktopui_flags;
typedef struct _jdesktopui t_jdesktopui;
VEK_API t_jdesktopui *jdesktopui_new(object *owner, _jdesktopui_flags flags, _rect rect);
VEK_API void jdesktopui_destroy(t_jdesktopui *ui);
VEK_API void jdesktopui_setvisible(t_jdesktopui *ui, long visible);
VEK_API void jdesktopui_setalwaysontop(t_jdesktopui *ui, long ontop);
VEK_API void jdesktopui_setrect(t_jdesktopui *ui, _rect rect);
VEK_API void jdesktopui_getrect(t_jdesktopui *ui, _rect *rect);
VEK_API void jdesktopui_setposition(t_jdesktopui *ui, long x, long y);
VEK_API void jdesktopui_setfadetimes(t_jdesktopui *ui, long fade_in, long fade_out);
VEK_API void *jdesktopui_get_jgraphics(t_jdesktopui *ui);
VEK_API void jdesktopui_redraw(t_jdesktopui *ui);
VEK_API void jdesktopui_redrawrect(t_jdesktopui *ui, _rect rect);
VEK_API void caption_initclass(void);

/* ---- audio-input permission ---- */
VEK_API void avauthchecker_init(void);
VEK_API long avauthchecker_hasaudioauthorization(void);
VEK_API long avauthchecker_hasrequestedaudioauthorization(void);
/* The client gets "audiocaptureauth" (a long, 1: granted) on the main thread. */
VEK_API void avauthchecker_requestaudioauthorization(object *client);
/* Nothing to tell: no permission is asked here. */
VEK_API void avauthchecker_warnaudiocapturedenied(void);
VEK_END_C
#endif
