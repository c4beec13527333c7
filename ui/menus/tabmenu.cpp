/* The patcher tab action menu (see tabmenu.h). Every appended popup item,
 * separators and headers included, takes one entry, so an item's id minus
 * one is always its entry; the table refuses entries past its size rather
 * than writing beyond it. */
#include "ui/menus/tabmenu.h"
#include "ui/menus/jmenu_private.h"
#include "graphics/jgraphics.h"
#include "kernel/appinterfaces.h"

#include <algorithm>
#include <vector>

#include <cstring>
#include <string>

namespace {

struct entry {
    symbol *label;
    object *element;
    t_atom_long flags;
    _jcommand *command;
};

entry s_entries[TABMENU_MAXENTRIES];
long s_count;

bool add_entry(const entry &e)
{
    if (s_count >= TABMENU_MAXENTRIES)
        return false;
    s_entries[s_count++] = e;
    return true;
}

symbol *attr_sym(object *o, const char *name)
{
    symbol *s = object_attr_getsym(o, gensym(name));
    return s && *s->name ? s : nullptr;
}

/* What an element shows: its display name (or name), with the description
 * when it is an object, the description alone otherwise. */
std::string element_text(object *element)
{
    symbol *display = attr_sym(element, "displayname");
    if (!display)
        display = attr_sym(element, "name");
    std::string name = display ? display->name : "";
    symbol *description = attr_sym(element, "description");
    if (!description)
        return name;
    if (attr_sym(element, "kind") == VEK_SYM("object"))
        return " " + name + " - " + description->name;
    return description->name;
}

/* The file-kind icon of an element that has a kind; objects of the two
 * outside object families have icons of their own. */
t_jsurface *element_icon(object *element)
{
    symbol *kind = attr_sym(element, "kind");
    if (!kind)
        return nullptr;
    symbol *type = attr_sym(element, "type");
    if (type == VEK_SYM("zepo"))
        kind = VEK_SYM("zepoobject");
    else if (type == VEK_SYM("oru_dsp"))
        kind = VEK_SYM("oruobject");
    return (t_jsurface *)interface_filekind_nametoicon(kind);
}

void add_generated(object *view, t_jmenuitem *item, t_jpopupmenu *popup, _linklist **list)
{
    _jcommand *c = item->command;
    item->data = s_count;
    _linklist *elements = nullptr;
    symbol *header = nullptr;
    object_method(view, c->enummsg, &elements, &header);
    if (header && add_entry({header, nullptr, 512, nullptr}))
        jpopupmenu_addheader(popup, header->name);
    for (long i = 0; elements && i < (long)linklist_getsize(elements); ++i) {
        object *element = (object *)linklist_getindex(elements, i);
        if (!add_entry({nullptr, element, 0, c}))
            continue;
        t_jsurface *icon = element_icon(element);
        jpopupmenu_additem(popup, (int)s_count, element_text(element).c_str(), nullptr, 0, 0, icon);
        if (icon)
            jgraphics_surface_destroy(icon);
    }
    if (list)
        *list = elements;
}

} // namespace

VEK_BEGIN_C

void tabmenu_popup(object *view, void *, t_jpopupmenu *popup, _linklist **list)
{
    s_count = 0;
    if (list)
        *list = nullptr;
    t_jmenu *m = jmenu_lookup(VEK_SYM("tab_actionmenu"));
    if (!m || !popup)
        return;
    std::vector<_jcommand *> generated; /* each generator lists once */
    for (t_jmenuitem *item : *m->items) {
        if (item->kind == JMENUITEM_SEPARATOR) {
            if (add_entry({VEK_SYM("-"), nullptr, 0, nullptr}))
                jpopupmenu_addseparator(popup);
            continue;
        }
        _jcommand *c = item->command;
        if (!c)
            continue;
        if (*c->enummsg->name) {
            if (std::find(generated.begin(), generated.end(), c) != generated.end())
                continue;
            generated.push_back(c);
            if (view && zgetfn(view, c->enummsg))
                add_generated(view, item, popup, list);
            continue;
        }
        if (add_entry({c->label, nullptr, c->flags & JCOMMAND_HEADER, c}))
            jpopupmenu_additem(popup, (int)s_count, str_tr(c->label->name), nullptr, 0, 0, nullptr);
    }
}

void tabmenu_result(object *view, void *, void *, long id)
{
    if (!view || id < 1 || id > s_count)
        return;
    const entry &e = s_entries[id - 1];
    if (!e.command)
        return;
    atom a;
    atom_setobj(&a, e.element);
    jmenu_send(view, e.command->name, e.element ? 1 : 0, &a);
}

VEK_END_C
