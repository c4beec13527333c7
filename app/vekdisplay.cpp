/* The vek object's messages that reach the desktop: the menu bar, the
 * cursor and the mouse, refreshing every window, marking every document
 * unchanged, the console and the font panel's favourites. Added to the
 * class "vek" by its registration hook; a program without windows has
 * none of them. */
#include "app/vekdisplay.h"
#include "kernel/appinterfaces.h"
#include "ui/console/vekwindow.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/shellui/nativewindows.h"
#include "ui/windows/jmouse.h"
#include "ui/windows/jwind.h"

namespace {

char s_vek_cursor = 0; /* 1 while "hidecursor" holds the cursor hidden */

void showmenubar(void *, symbol *s, long, atom *) { cocoa_utils_showmenubar(s == VEK_SYM("showmenubar")); }

/* One "showcursor" undoes any number of "hidecursor". */
void hidecursor(void *, symbol *, long, atom *)
{
    if (!s_vek_cursor) {
        s_vek_cursor = 1;
        cocoa_utils_hidecursor();
    }
}

void showcursor(void *, symbol *, long, atom *)
{
    if (s_vek_cursor) {
        s_vek_cursor = 0;
        cocoa_utils_showcursor();
    }
}

t_atom_long long_at(long argc, atom *argv, long i) { return i < argc ? atom_getlong(argv + i) : 0; }

/* "movecursor" takes each coordinate as a 16-bit value; "pupdate" does not. */
void movecursor(void *, symbol *s, long argc, atom *argv)
{
    t_atom_long x = long_at(argc, argv, 0), y = long_at(argc, argv, 1);
    if (s == VEK_SYM("movecursor"))
        jmouse_setposition_global((short)x, (short)y);
    else
        jmouse_setposition_global((int)x, (int)y);
}

/* Last window to first. */
void refresh(void *, symbol *, long, atom *)
{
    for (long i = jwind_getcount() - 1; i >= 0; i--)
        if (t_jwind *w = jwind_getat(i))
            object_method(w, VEK_SYM("refresh"));
}

void clean(void *) { interface_wind_allclean(); }
void clearvekwindow(void *, symbol *, long, atom *) { vekwindowcontroller_clearall(); }
void favoritefont(void *, symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        fontpanel_addfavorite(atom_getsym(argv));
}

void add_display_messages(vekclass *c)
{
    class_addmethod(c, (method)on_main_thread<showmenubar>, "hidemenubar", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<showmenubar>, "showmenubar", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<hidecursor>, "hidecursor", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<showcursor>, "showcursor", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<movecursor>, "movecursor", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<movecursor>, "pupdate", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<refresh>, "refresh", ATOM_GIMME, 0);
    class_addmethod(c, (method)clean, "clean", 0);
    class_addmethod(c, (method)on_main_thread<clearvekwindow>, "clearvekwindow", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<favoritefont>, "favoritefont", ATOM_GIMME, 0);
}

} // namespace

long vekdisplay_cursorhidden(void) { return s_vek_cursor; }

void vekdisplay_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    register_class_registration_hook("vek", add_display_messages);
}
