/* The proxy that pops up a plain list of names as a menu: a temporary menu
 * holding one enumerated command whose target is the proxy, which lists
 * the names and records the one chosen. */
#include "ui/menus/jmenu.h"
#include "ui/menus/jmenu_private.h"

#include <cstring>

namespace {

struct t_menuproxy {
    object ob;
    long count;
    symbol **names;
    t_atom_long chosen;
};

vekclass *s_proxyclass;

/* "-" a separator, "(name" a disabled "name", anything else an item. */
void proxy_enumerate(t_menuproxy *x, t_jmenu *menu, _jcommand *command)
{
    for (long i = 0; i < x->count; i++) {
        const char *name = x->names[i] ? x->names[i]->name : "";
        if (std::strcmp(name, "-") == 0)
            jmenu_addseparator(menu);
        else if (name[0] == '(')
            jmenu_addenum3(menu, command, name + 1, nullptr, 0);
        else
            jmenu_addenum(menu, command, name);
    }
}

/* The chosen item's text: the index of the first name equal to it. */
void proxy_invoke(t_menuproxy *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *text = atom_getsym(argv);
    for (long i = 0; i < x->count; i++)
        if (x->names[i] == text) {
            x->chosen = i;
            return;
        }
}

vekclass *proxy_class()
{
    if (!s_proxyclass) {
        s_proxyclass = class_new("menu_proxy", nullptr, nullptr, sizeof(t_menuproxy), nullptr, 0, 0L);
        class_addmethod(s_proxyclass, (method)proxy_enumerate, "enumerate", ATOM_CANT, 0);
        class_addmethod(s_proxyclass, (method)proxy_invoke, "invoke", ATOM_GIMME, 0);
        class_register(VEK_SYM("nobox"), s_proxyclass);
    }
    return s_proxyclass;
}

/* The window an object belongs to: its "getwind", else its holder. */
object *window_of(object *o)
{
    if (!o)
        return nullptr;
    for (const char *ask : {"getwind", "getholder"})
        if (zgetfn(o, gensym(ask)))
            if (object *w = (object *)object_method(o, gensym(ask)))
                return w;
    return nullptr;
}

} // namespace

VEK_BEGIN_C

t_atom_long jmenu_proxy_popup(long count, symbol **names, object *o, double x, double y)
{
    object *window = window_of(o);
    if (!window || count <= 0 || !names)
        return -1;
    jmenu_init();
    t_menuproxy *proxy = (t_menuproxy *)object_alloc(proxy_class());
    proxy->count = count;
    proxy->names = names;
    proxy->chosen = -1;
    symbol *bound = VEK_SYM("__jmenu_proxy__");
    void *before = bound->thing;
    bound->thing = proxy;
    _jcommand *command = jcommand_new(VEK_SYM("invoke"), VEK_SYM("Inv"), bound, bound, VEK_SYM("enumerate"), nullptr,
                                      nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                      nullptr);
    t_jmenu *menu = jmenu_new(VEK_SYM("proxypop"), VEK_SYM("proxypop"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 0, nullptr);
    jmenu_add(menu, command);
    jmenu_popup(menu, window, x, y, nullptr);
    const t_atom_long chosen = proxy->chosen;
    jmenu_clearcommands(menu, command);
    object_free(menu);
    jcommand_free(command);
    bound->thing = before;
    object_free(proxy);
    return chosen;
}

VEK_END_C
