/* The vek object's messages that reach the desktop: the menu bar, the
 * cursor and the mouse, refreshing every window, marking every document
 * unchanged, the console, the font panel's favourites and the glossary
 * shown in the clue window. Added to the
 * class "vek" by its registration hook; a program without windows has
 * none of them. */
#include "app/vekdisplay.h"
#include "kernel/extensions.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/font.h"
#include "patcher/jpatcher.h"
#include "ui/console/reveal.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dictionary.h"
#include "ui/clue/jclue.h"
#include "ui/console/vekwindow.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/shellui/nativewindows.h"
#include "ui/windows/jmouse.h"
#include "ui/windows/jwind.h"

namespace {

char s_vek_cursor = 0; /* 1 while "hidecursor" holds the cursor hidden */
long s_tinged = 0;     /* boxes the last "tinge" or "showtinge" pointed at */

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

/* ---- the glossary: term -> text, made on first use (main thread) ---- */

_dictionary *s_jargon = nullptr;

void definejargon(void *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_getsym(argv) == VEK_SYM("clear"))
        return;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 2) != VEK_ERR_NONE || !text || !text[0]) {
        sysmem_freeptr(text);
        return;
    }
    if (!s_jargon)
        s_jargon = dictionary_new();
    if (!s_jargon)
        error("could not initialize jargon dictionary");
    else
        dictionary_appendstring(s_jargon, atom_getsym(argv), text);
    sysmem_freeptr(text);
}

void jargon(void *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || atom_getsym(argv) == VEK_SYM("clear")) {
        jclue_writetext(-1, "", "");
        return;
    }
    const char *text = nullptr;
    symbol *term = atom_getsym(argv);
    if (s_jargon && dictionary_getstring(s_jargon, term, &text) == VEK_ERR_NONE && text)
        jclue_writetext(-1, term->name, text);
}

void killjargon(void *, symbol *, long, atom *)
{
    if (s_jargon)
        object_free(s_jargon);
    s_jargon = nullptr;
}

/* ---- boxes of a front document pointed at ---- */

/* "tinge" acts only on a visible patcher; "showtinge" shows it first. */
void tinge(void *, symbol *s, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM)
        return;
    void *patcher = vek_openfront(atom_getsym(argv));
    if (!patcher || !object_valid(patcher) || object_classname(patcher) != VEK_SYM("jpatcher"))
        return;
    void *boxes[256];
    long n = 0;
    for (long i = 1; i < argc && n < 256; i++)
        if (atom_gettype(argv + i) == ATOM_SYM)
            if (void *box = jpatcher_getnamedbox((_jpatcher *)patcher, atom_getsym(argv + i)))
                boxes[n++] = box;
    if (n == 0)
        return;
    s_tinged = n;
    if (s == VEK_SYM("showtinge"))
        object_show(n, boxes, nullptr);
    else
        object_show_ifvisible(n, boxes, nullptr);
}

void fontinfo(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM)
        fontinfo_add(nullptr, (short)atom_getlong(argv), atom_getsym(argv + 1));
}

void add_display_messages(vekclass *c)
{
    class_addmethod(c, (method)on_main_thread<tinge>, "tinge", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<tinge>, "showtinge", ATOM_GIMME, 0);
    class_addmethod(c, (method)fontinfo, "fontinfo", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<definejargon>, "definejargon", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<jargon>, "jargon", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<killjargon>, "killjargon", ATOM_GIMME, 0);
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
long vekdisplay_tinged(void) { return s_tinged; }

void vekdisplay_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "app: add_display_messages", add_display_messages);
}
