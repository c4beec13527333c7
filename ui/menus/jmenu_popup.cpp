/* Command-model menus shown as popup menus of the drawing API: separators,
 * headers, sub-menus and items in the model's order, each item with the
 * model item's id, text, check mark and enabled state at the moment the
 * popup is made. */
#include "ui/menus/jmenu.h"
#include "ui/popupmenu/jpopupmenu.h"

namespace {

void fill_from_jmenu(t_jpopupmenu *p, t_jmenu *m, const _jrgba *textcolor)
{
    for (t_jmenuitem *i : *m->items) {
        char text[256] = "";
        jmenuitem_gettext(i, text);
        if (i->kind == JMENUITEM_SEPARATOR)
            jpopupmenu_addseparator(p);
        else if (i->flags & 2)
            jpopupmenu_addheader(p, text);
        else if (i->kind == JMENUITEM_SUBMENU && i->submenu) {
            t_jpopupmenu *sub = jpopupmenu_create();
            fill_from_jmenu(sub, i->submenu, nullptr);
            jpopupmenu_addsubmenu_owned(p, text, sub, !i->enabled);
        } else {
            long checked = 0;
            jmenuitem_getcheck(i, &checked);
            jpopupmenu_additem(p, (int)i->id, text, textcolor, checked != 0, !i->enabled, nullptr);
        }
    }
}

} // namespace

VEK_BEGIN_C

t_jpopupmenu *jpopupmenu_makefromjmenu_idbased(t_jmenu *jmenu, const _jrgba *textcolor, const _jrgba *headercolor)
{
    t_jpopupmenu *p = jpopupmenu_create();
    if (headercolor)
        jpopupmenu_setheadercolor(p, *headercolor);
    if (jmenu)
        fill_from_jmenu(p, jmenu, textcolor);
    return p;
}

VEK_END_C
