/* The window object's record and the calls its files share with the
 * desktop window; not for other areas (they use jwind.h and messages). */
#ifndef VEK_UI_WINDOWS_JWIND_PRIVATE_H
#define VEK_UI_WINDOWS_JWIND_PRIVATE_H
#include "ui/windows/jwind.h"

class VekTopLevelWindow;

enum { JWIND_MAXPENDING = 20 };
enum { JWIND_RECT_NONE = 0, JWIND_RECT_SIZE = 1, JWIND_RECT_WINDOWRECT = 2 };

struct t_jwind {
    object w_ob;
    void *w_obex;
    VekTopLevelWindow *w_component;
    object *w_assoc;         /* the owner */
    object *w_commandtarget; /* the owner unless set otherwise */
    t_atom_long w_refcount;
    symbol *w_pending[JWIND_MAXPENDING];
    t_atom_long w_pendingcount;
    atom w_pendingrect[4];
    char w_pendingrectkind;
    qelem *w_repaint;
    char w_userwantsmenu;
    char w_active;
    int w_contentlimits[4]; /* minimum width, minimum height, maximum width, maximum height */
    char w_fs_wasfloating;
    char w_fs_wasfixedsize;
    char w_fs_hadnotitle;
};

/* The desktop window, or null. Only the main thread may touch it: every
 * call that reaches it comes through here and asserts that. */
inline VekTopLevelWindow *jwind_desktop(t_jwind *x)
{
    VEK_ASSERT_MAIN_THREAD();
    return x ? x->w_component : nullptr;
}

/* The vek object, and its window attributes. */
object *jwind_vekobject(void);
object *jwind_vek_activewindow(void);
void jwind_vek_setwindow(const char *attribute, object *window);

/* The native view of the window's desktop window (its peer's handle), or null. */
void *jwind_getsyswind(t_jwind *x);
/* The content area's screen rectangle, and setting it (rounded). */
bool jwind_getcontentrect(t_jwind *x, _rect *r);
bool jwind_setcontentrect(t_jwind *x, const _rect *r);
void jwind_setcommandtarget(t_jwind *x, object *target);
void jwind_setfullscreen(t_jwind *x, VekTopLevelWindow *w, bool on);
void jwind_notify(t_jwind *x, symbol *s, symbol *msg, void *sender, void *data);
void jwind_messages_register(vekclass *c);

/* The close procedure: 0 when closed or hidden, -1 when refused or
 * cancelled. */
long jwind_closeprocedure(t_jwind *x);
long jwind_save(t_jwind *x);
long jwind_saveas(t_jwind *x);

/* The window-word protocol ("jw_" methods) and the legacy window lines. */
void jwind_words_register(vekclass *c);
void jwind_savewindow(t_jwind *x, void *buffer, symbol *firstword);

/* The document window of a toolkit top-level window, or null. */
t_jwind *jwind_of_toplevel(juce::TopLevelWindow *w);
/* Puts the desktop window directly behind another one. */
void jwind_putbehind(t_jwind *x, t_jwind *other);

/* Owner attributes, read and written by name. */
bool jwind_owner_flag(t_jwind *x, const char *name);
symbol *jwind_owner_sym(object *owner, const char *name);
#endif
