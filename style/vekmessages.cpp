/* The `vek` object's messages of the colour and style layer: loading and
 * saving themes, setting a named colour, resetting or changing the global
 * style's defaults, and opening the object defaults and colour windows.
 * Filed as a registration hook of the class "vek", so the messages exist
 * wherever this layer is linked.
 *
 * Every message checks its arguments and reports a wrong call on the
 * console; nothing is changed by a refused one. A theme that loads asks
 * every open patcher to paint again (the named colours have told their
 * followers already). */
#include "style/jcolor.h"
#include "kernel/extensions.h"
#include "style/style_registrations.h"
#include "style/jcolortheme.h"
#include "style/defaults.h"
#include "style/style.h"
#include "style/style_internal.h"
#include "kernel/vek.h"
#include "kernel/appinterfaces.h"
#include "kernel/core.h"
#include "kernel/external.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

#include <string>

namespace {

/* The "themes" folder of the interface folder; 0 when there is none. */
short themes_folder()
{
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != 0 || !interfaces)
        return 0;
    short themes = 0;
    return path_getpath(interfaces, "themes", &themes) == 0 ? themes : 0;
}

/* Asks open windows to paint again with the new colours: through the
 * application's "refresh" when it has one, else each top-level patcher. */
void refresh_windows(void *vek)
{
    if (zgetfn(vek, VEK_SYM("refresh"))) {
        object_method(vek, VEK_SYM("refresh"));
        return;
    }
    patcher_eachdo([](void *p, void *) -> long {
        object_method(p, VEK_SYM("refresh"));
        return 0;
    }, nullptr);
}

void vek_loadtheme(void *x, symbol *, long ac, atom *av)
{
    const char *name = ac > 0 && av->a_type == ATOM_SYM ? av->a_w.w_sym->name : "default.vektheme";
    if (!vekstyle::plain_name(name)) {
        object_error((object *)x, "loadtheme: theme name %s can't name a file in the themes folder", name);
        return;
    }
    std::string file = name;
    if (file.find(".vektheme") == std::string::npos)
        file += ".vektheme";
    short folder = themes_folder();
    if (!folder) {
        object_error((object *)x, "loadtheme: no themes folder");
        return;
    }
    if (jcolor_loadtheme(file.c_str(), folder, JCOLOR_THEME_STYLEDEFAULTS) != VEK_ERR_NONE)
        return;
    refresh_windows(x);
}

/* With a path, there; without, where the save dialog says. */
void vek_savetheme(void *x, symbol *, long ac, atom *av)
{
    const long flags = JCOLOR_THEME_STYLEDEFAULTS | JCOLOR_THEME_NOTHEMECOLORS;
    if (ac > 0 && (av->a_type != ATOM_SYM || !av->a_w.w_sym->name[0])) {
        object_error((object *)x, "savetheme: needs a file path");
        return;
    }
    if (ac > 0) {
        jcolor_savetheme(av->a_w.w_sym->name, 0, flags);
        return;
    }
    char name[VEK_FILENAME_MAX] = "untitled.vektheme";
    short path = 0;
    unsigned int type = VEK_FOURCC('v', 'k', 'C', 'T'), types[1] = {type};
    interface_saveas_setselectedtype(type);
    if (interface_saveasdialog_extended(name, &path, &type, types, 1) == 0)
        jcolor_savetheme(name, path, flags);
}

/* The windows of the colour editor and the object defaults are the
 * interface's; without it the message says so. */
void open_window(void *x, const char *message, const char *classname, void *target)
{
    if (!class_findbyname(VEK_SYM("nobox"), gensym(classname))) {
        object_error((object *)x, "%s: no %s window in this program", message, classname);
        return;
    }
    if (void *w = object_new(VEK_SYM("nobox"), gensym(classname), target))
        object_method(w, VEK_SYM("vis"));
}

void vek_defaults(void *x) { open_window(x, "defaults", "singleinspector", defaults_getinstance()); }
void vek_editcolors(void *x) { open_window(x, "editcolors", "coloreditor", nullptr); }

/* The colour editor of the interface fills the menu; without it the
 * message says so. */
void vek_listcolorfiles(void *x, void *menu, void *owner)
{
    if (!class_findbyname(VEK_SYM("nobox"), VEK_SYM("coloreditor"))) {
        object_error((object *)x, "listcolorfiles: no colour editor in this program");
        return;
    }
    if (void *editor = object_new(VEK_SYM("nobox"), VEK_SYM("coloreditor")))
        object_method(editor, VEK_SYM("listcolorfiles"), menu, owner);
}

void vek_setcolor(void *x, symbol *, long ac, atom *av)
{
    if (ac != 5 || av->a_type != ATOM_SYM) {
        object_error((object *)x, "setcolor: needs a colour name and four numbers");
        return;
    }
    _jrgba on = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    if (jcolor_setcolor(av->a_w.w_sym, &on, nullptr) != VEK_ERR_NONE)
        object_error((object *)x, "setcolor: unknown color name '%s'", av->a_w.w_sym->name);
}

void vek_resetdefaultstyle(void *) { style_resetdefault(); }

void vek_setdefaultstylecolor(void *x, symbol *, long ac, atom *av)
{
    if (ac < 2 || av->a_type != ATOM_SYM) {
        object_error((object *)x, "setdefaultstylecolor: needs an attribute name and its value");
        return;
    }
    style_setdefaultvalue(av->a_w.w_sym, ac - 1, av + 1);
}

void vek_messages(vekclass *c)
{
    class_addmethod(c, (method)vek_loadtheme, "loadtheme", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread<vek_savetheme>, "savetheme", ATOM_GIMME, 0);
    class_addmethod(c, (method)vek_setcolor, "setcolor", ATOM_GIMME, 0);
    class_addmethod(c, (method)vek_resetdefaultstyle, "resetdefaultstyle", 0);
    class_addmethod(c, (method)vek_setdefaultstylecolor, "setdefaultstylecolor", ATOM_GIMME, 0);
    class_addmethod(c, (method)on_main_thread_noargs<vek_defaults>, "defaults", 0);
    class_addmethod(c, (method)on_main_thread_noargs<vek_editcolors>, "editcolors", 0);
    class_addmethod(c, (method)vek_listcolorfiles, "listcolorfiles", ATOM_CANT, 0);
}

} // namespace

void vekmessages_register(void) { class_extend(&vek_vek_extensions, "style/vekmessages: vek_messages", vek_messages); }
