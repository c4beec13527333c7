/* The two interface preferences of the colour themes, "colortheme" (the
 * current theme's name, one of the installed themes) and
 * "followtarntheme" (Off, On, Persist: whether the colours of the host
 * program are taken from the theme file it leaves in the preferences
 * folder), and following the host at start-up.
 *
 * Preferences are attributes of the `vek` object's class with the settings
 * the preferences file reads ("save", "label", "category", "style"); one
 * that the file defined before it is redefined here hands its stored value
 * to the new setter. Main thread only. */
#include "style/jcolortheme.h"
#include "kernel/vek.h"
#include "kernel/files/path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

char s_follow = 0;   /* 0 Off, 1 On, 2 Persist */

const char kFollowFile[] = "followtarntheme.vektheme";

void add_setting(vekclass *c, const char *attr, const char *setting, symbol *type, const char *text)
{
    class_attr_addattr_parse(c, attr, setting, type, 0, text);
}

void add_sym(vekclass *c, const char *attr, const char *setting, const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("symbol"), 0, 1, &a);
}

/* The preference's attribute with its accessors; a value stored before is
 * handed to the setter. */
void define(object *vek, const char *name, const char *type, const char *label, method get, method set)
{
    vekclass *c = object_class(vek);
    _attr *old = (_attr *)class_attr_get(c, gensym(name));
    long ac = 0;
    atom *av = nullptr;
    bool stored = old && object_attr_getvalueof(vek, gensym(name), &ac, &av) == VEK_ERR_NONE && ac > 0;
    if (old)
        class_deleteattr(c, gensym(name));
    class_addattr(c, attribute_new(name, gensym(type), 0, get, set));
    add_sym(c, name, "label", label);
    add_sym(c, name, "category", "Interface");
    add_setting(c, name, "save", VEK_SYM("long"), "1");
    if (stored)
        ((attr_setter)set)(vek, class_attr_get(c, gensym(name)), ac, av);
    sysmem_freeptr(av);
}

/* Whether the host program started the application: its command line
 * holds "/sms " and a port. */
bool started_by_host()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char &ch : line)
        if (!ch)
            ch = ' ';
    return line.find("/sms ") != std::string::npos;
}

/* The host's theme file from the preferences folder, then every window
 * paints again. A missing folder or file loads nothing. */
void follow_host(void *vek)
{
    short prefs = 0;
    char file[VEK_PATH_MAX] = {0};
    if (preferences_path(nullptr, 1, &prefs) != 0 || !prefs ||
        path_toabsolutesystempath(prefs, kFollowFile, file) != 0 || !std::filesystem::exists(file))
        return;
    jcolor_loadtheme(kFollowFile, prefs, JCOLOR_THEME_STYLEDEFAULTS);
    if (object_valid(vek) && zgetfn(vek, VEK_SYM("refresh")))
        object_method(vek, VEK_SYM("refresh"));
}

} // namespace

VEK_BEGIN_C

t_vek_err jcolor_attr_gettheme(void *, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_NONE;
    if (!*av || *ac < 1)
        *av = (atom *)sysmem_newptr(sizeof(atom));
    *ac = 1;
    atom_setsym(*av, jcolor_gettheme());
    return VEK_ERR_NONE;
}

t_vek_err jcolor_attr_settheme(void *, void *, long ac, atom *av)
{
    if (ac > 0 && av && av->a_type == ATOM_SYM)
        jcolor_settheme(av->a_w.w_sym);
    return VEK_ERR_NONE;
}

t_vek_err jcolor_attr_getfollowtarntheme(void *, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_NONE;
    if (!*av || *ac < 1)
        *av = (atom *)sysmem_newptr(sizeof(atom));
    *ac = 1;
    atom_setlong(*av, s_follow);
    return VEK_ERR_NONE;
}

t_vek_err jcolor_attr_setfollowtarntheme(void *o, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    s_follow = (char)atom_getlong(av);
    if (s_follow == 2)
        follow_host(o);
    return VEK_ERR_NONE;
}

void jcolor_theme_initpreferences(void)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (!object_valid(vek))
        return;
    vekclass *c = object_class(vek);
    define(vek, "colortheme", "symbol", "Color Theme", (method)jcolor_attr_gettheme, (method)jcolor_attr_settheme);
    add_setting(c, "colortheme", "basic", VEK_SYM("long"), "1");
    add_sym(c, "colortheme", "style", "enum");
    char *names = nullptr;
    jcolor_theme_getenumstring(&names);
    if (names)
        add_setting(c, "colortheme", "enumvals", VEK_SYM("atom"), names);
    sysmem_freeptr(names);
    define(vek, "followtarntheme", "char", "Follow Tarn Theme", (method)jcolor_attr_getfollowtarntheme,
           (method)jcolor_attr_setfollowtarntheme);
    add_sym(c, "followtarntheme", "style", "enumindex");
    add_setting(c, "followtarntheme", "enumvals", VEK_SYM("atom"), "Off On Persist");
    if (s_follow >= 2)
        object_attr_setlong(vek, VEK_SYM("followtarntheme"), s_follow);
    else if (s_follow == 1 && started_by_host())
        follow_host(vek);
}

VEK_END_C
