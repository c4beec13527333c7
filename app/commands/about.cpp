/* The About window: a locked 492 x 444 patcher built in code and centred on
 * the first display, with the version, a button that copies the support
 * information to the clipboard (through a hidden message to `vek`), the
 * copyright notice and the artwork "aboutbox.svg". The "sysabout" object
 * (nobox, one at a time) keeps it, forgets it when it is freed and builds
 * it again at the next "about". */
#include "app/commands/commands.h"
#include "app/commands/commands_private.h"
#include "environment/builtinprefs.h"
#include "kernel/core.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/windows/jmouse.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Two pieces of state drive the window: s_about, the one object, and its patcher field, null while
// no window exists. commands_about gets the object from sysabout_new, has sysabout_makepatcher
// fill the field if it is null, then sends the patcher "vis". The object is attached to the
// patcher, so a "free" notification resets the field and the next "about" builds a new patcher.
// Freeing the object frees its patcher too and clears s_about.
struct t_sysabout {
    object ob;
    void *obex;
    _jpatcher *patcher;
};

vekclass *s_class;
t_sysabout *s_about;

void window_message(_jpatcher *p, std::initializer_list<const char *> words)
{
    // Callers pass at most two words, the size of this array: {"flags", "nogrow"} sends n = 2
    // atoms, {"exec"} sends n = 1.
    atom a[2];
    long n = 0;
    for (const char *w : words)
        atom_setsym(a + n++, gensym(w));
    typedmess((object *)p, VEK_SYM("window"), n, a);
}

void *sysabout_make(symbol *, long, atom *)
{
    auto *x = (t_sysabout *)object_alloc(s_class);
    if (x)
        x->patcher = nullptr;
    return x;
}

void sysabout_destroy(t_sysabout *x)
{
    // The field is cleared and the patcher detached before it is freed, so a "free" notification
    // sent during object_free would match nothing in sysabout_notify.
    if (x->patcher) {
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (s_about == x)
        s_about = nullptr;
}

void sysabout_notify(t_sysabout *x, symbol *, symbol *msg, void *sender, void *)
{
    // The sender is compared as well, so the end of some other object leaves the field alone.
    if (msg == VEK_SYM("free") && sender == x->patcher)
        x->patcher = nullptr;
}

long sysabout_updatecommand(t_sysabout *x, symbol *command, long *enabled)
{
    if (enabled)
        *enabled = 1;
    return object_commandenabled(x, command);
}

} // namespace

VEK_BEGIN_C

void *sysabout_new(void)
{
    // The class is registered on the first call only; s_class then stays set, even after the
    // object itself has been freed and is made again.
    if (!s_class) {
        vekclass *c = class_new("sysabout", (method)sysabout_make, (method)sysabout_destroy, sizeof(t_sysabout),
                                nullptr, ATOM_GIMME, 0L);
        class_obexoffset_set(c, offsetof(t_sysabout, obex));
        class_addmethod(c, (method)sysabout_notify, "notify", ATOM_CANT, 0L);
        class_addmethod(c, (method)sysabout_updatecommand, "updatecommand", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
    }
    if (!s_about)
        s_about = (t_sysabout *)object_new(VEK_SYM("nobox"), VEK_SYM("sysabout"));
    return s_about;
}

void sysabout_free(void *x)
{
    if (x)
        object_free(x);
}

void sysabout_makepatcher(void *about)
{
    auto *x = (t_sysabout *)about;
    // A patcher that already exists is kept, so a repeated "about" shows the same window again.
    if (!x || x->patcher)
        return;
    _rect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect(1, 0, &area);
    auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return;
    // 246 and 222 are half of 492 and 444. On a 1920 x 1080 display at 0, 0 the left edge is 960 -
    // 246 = 714 and the top 540 - 222 = 318.
    const _rect defrect = {area.x + area.width * 0.5 - 246, area.y + area.height * 0.5 - 222, 492, 444};
    jpatcher_set_defrect(p, &defrect);
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM(""));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setsym(p, VEK_SYM("title"), VEK_SYM(""));
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    for (const char *flag : {"nozoom", "nominimize", "nogrow"})
        window_message(p, {"flags", flag});
    window_message(p, {"exec"});
    // The attachment is what brings the "free" notification; without it the field would keep
    // pointing at a freed patcher. When it is refused, the patcher is registered under a unique
    // name and attached again.
    if (object_attach_byptr(x, p) != VEK_ERR_NONE) {   /* a patcher without a name yet */
        object_register(VEK_SYM("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }
    symbol *font = systemfontsym();
    const char *fontname = font && *font->name ? font->name : "Liberation Sans";
    newobject_sprintf(p,
                      "@vekclass comment @patching_rect 8 0 220 12 @fixwidth 1 @text \"Version %s (x64 linux)\" "
                      "@textcolor .8 .8 .8 1 @fontsize 11 @bgcolor 1 1 1 0 @fontname \"%s\"",
                      vek_versionstring(), fontname);
    newobject_sprintf(p,
                      "@vekclass textbutton @varname about_tb @patching_rect 257 0 227 20 "
                      "@text \"Copy support information to clipboard\" @bgcolor 0 0 0 0 @textoncolor 0.8 0.89 0.9 1 "
                      "@fontname \"%s\"",
                      fontname);
    newobject_sprintf(p, "@vekclass message @varname about_mm @patching_rect 301 239 180 32 @hidden 1 "
                         "@text \";vek copysupportinfotoclipboard\"");
    // The message names both boxes by their varnames, about_tb and about_mm, so it has to follow
    // their creation.
    atom script[6];
    atom_setsym(script, VEK_SYM("hidden")), atom_setsym(script + 1, VEK_SYM("connect"));
    atom_setsym(script + 2, VEK_SYM("about_tb")), atom_setlong(script + 3, 0);
    atom_setsym(script + 4, VEK_SYM("about_mm")), atom_setlong(script + 5, 0);
    typedmess((object *)p, VEK_SYM("script"), 6, script);
    newobject_sprintf(p,
                      "@vekclass comment @patching_rect 24 364 464 60 @text \"Vek, a visual programming environment. "
                      "Copyright the Vek developers.\" @fontname \"%s\" @fontsize 11 @textcolor .8 .8 .8 1",
                      fontname);
    _jbox *art = newobject_sprintf(p, "@vekclass svgcolor @patching_rect 0. 0. 492. 444. @filename aboutbox.svg "
                                      "@draggable 0 @freesize 1");
    if (art)
        jbox_sendtoback(art);   /* behind the text and the button, which take the clicks */
    jpatcher_set_dirty(p, 0);   /* built, not edited */
    // Stored last: after an early return the field is still null, and the next call tries again.
    x->patcher = p;
}

VEK_END_C

/* The vek object's "about": the About window, built when needed and shown. */
void commands_about(object *)
{
    auto *x = (t_sysabout *)sysabout_new();
    if (!x)
        return;
    sysabout_makepatcher(x);
    if (x->patcher)
        object_method(x->patcher, VEK_SYM("vis"));
}

// Builds nothing, unlike commands_about; the patcher still belongs to the sysabout object, so
// callers must not free it.
object *sysabout_patcher(void) { return s_about ? (object *)s_about->patcher : nullptr; }
