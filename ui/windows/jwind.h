/* The window object "jwind" behind every document window, and the
 * functions that find, order, walk, close and move the document windows.
 *
 * Kernel code reaches a document window only through the window object's
 * attributes and messages and these functions. The system keeps no window
 * list of its own: the document windows are the toolkit's top-level
 * windows that are desktop windows of window objects. */
#ifndef VEK_UI_WINDOWS_JWIND_H
#define VEK_UI_WINDOWS_JWIND_H
#include "kernel/vek.h"

typedef struct t_jwind t_jwind;

VEK_BEGIN_C
/* Makes the class "jwind" in "nobox" (once). */
VEK_API void jwind_initclass(void);

/* Untitled-document numbers: the counter starts at 1; a restored title
 * "Untitled<n>" raises it past n. */
VEK_API void jwind_setuntitlednum_inuse(long n);
VEK_API const char *jwind_getuntitledprefix(void);
VEK_API long jwind_getuntitlednum(void);
/* The next untitled window title, "Untitled<n>"; the counter advances. */
VEK_API const char *jwind_nextuntitled(void);

/* The window list. */
VEK_API long jwind_getcount(void);
VEK_API t_jwind *jwind_getat(long index);
VEK_API t_jwind *jwind_getactive(void);
VEK_API t_jwind *jwind_gettopwindow(void);
VEK_API t_jwind *jwind_getbottomwindow(void);
VEK_API t_jwind *jwind_getnext(t_jwind *x);
VEK_API t_jwind *jwind_getprev(t_jwind *x);
VEK_API void jwind_checkactive(t_jwind *x);
VEK_API long jwind_canfullscreen(void);
VEK_API long jwind_anymodalwindowsactive(void);
VEK_API void jwind_refreshscrollbarmode(void);
VEK_API void jwind_notifyprocessactive(long active);
VEK_API void jwind_moveallwindowstomaindisplay(void);
/* Hides every temporary window of the desktop (popups, menus, tooltips):
 * a step of the application's shutdown. */
VEK_API void jwind_close_temporaries(void);
/* Start-up step before the class "vek" is made: the window class and the
 * window atoms are made with it, before the toolkit opens its first window. */
VEK_API void vekwindows_register(void);

/* Class messages, called with a null receiver. */
VEK_API long jwind_closeall(void *unused);
VEK_API long jwind_iterate(void *unused, method fn, void *arg);
VEK_API t_jwind *jwind_withnativehandle(void *unused, void *handle);
VEK_END_C

#ifdef __cplusplus
namespace juce {
class Component;
class TopLevelWindow;
} // namespace juce
/* A modal component that a document window's close refuses quietly,
 * without telling it input was attempted (the modal editor window). */
class QuietModalComponent {
public:
    virtual ~QuietModalComponent() = default;
};
bool jwind_isactivenonfloatingwindow(juce::TopLevelWindow *w);
bool jwind_isfloating(juce::TopLevelWindow *w);
/* Moves a component onto the main display's user area when it lies off
 * it; each given offset then becomes the offset used plus the title
 * height, so successive components cascade. */
void jwind_movecomponenttomainscreen(juce::Component *c, int *xoffset, int *yoffset);
#endif
/* A tool window (console, inspector, watchpoints) about to open at the
 * content rectangle r with no place of its own: r moves beside the front
 * window of a patcher that can be edited, to its right, else to its left,
 * where the display has room for it; otherwise it stays. True when moved. */
VEK_API bool jwind_placebesidefrontpatcher(_rect *r);
#endif
