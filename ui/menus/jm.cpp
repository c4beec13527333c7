/* The kernel menu objects (see jm.h). A menu owns its items; an item with
 * a submenu does not own it. Every live `_jm` is in one set, so freeing a
 * menu can make every item that showed it forget it: no item ever points
 * at a freed submenu. */
#include "ui/menus/jm.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <cstring>
#include <unordered_set>

namespace {

// Keeps the trees of native menu items and the model that shows them as a menu bar or popup. Every
// _jm comes from make, which enters it in the live set, and leaves through jm_free, which uses
// that set to clear links to it. Calls that take a position go through jm_item, where the range is
// checked. Key presses and inserted menus go to s_current, which current() creates on demand,
// while jm_setbar makes a model both current and installed. A model being deleted must be passed
// to jm_forgetbar, or these pointers would outlive it.
vekclass *s_class;
VekMenuModel *s_current;   /* receives new menus and key presses */
VekMenuModel *s_installed; /* the bar shown in the windows */

std::unordered_set<_jm *> &live()
{
    static std::unordered_set<_jm *> *all = new std::unordered_set<_jm *>(); /* never destroyed */
    return *all;
}

_jm *make(const char *text, char separator)
{
    jm_initclass();
    _jm *x = (_jm *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->items = new std::vector<_jm *>();
    // Null text becomes the empty symbol, so text can be read without a null test.
    x->text = gensym(text ? text : "");
    x->separator = separator;
    x->enabled = 1;
    live().insert(x);
    return x;
}

/* True when inner is outer or a submenu of it, however deep. */
bool holds(_jm *outer, _jm *inner)
{
    std::vector<_jm *> todo{outer};
    // The seen set makes a submenu shared by several items be walked only once.
    std::unordered_set<_jm *> seen{outer};
    while (!todo.empty()) {
        _jm *m = todo.back();
        todo.pop_back();
        if (m == inner)
            return true;
        for (_jm *i : *m->items)
            if (i->submenu && seen.insert(i->submenu).second)
                todo.push_back(i->submenu);
    }
    return false;
}

void jm_free(_jm *x)
{
    // The menu leaves the set first, and the scan of the others ends before any item is freed.
    // Freeing an item runs jm_free again, which erases from the same set and would upset a scan
    // still under way.
    live().erase(x);
    for (_jm *other : live())
        if (other->submenu == x)
            other->submenu = nullptr;
    VekMenuModel::forgetMenu(x);
    for (_jm *item : *x->items)
        object_free(item);
    delete x->items;
}

/* The current model, made on first need; null once the toolkit is gone. */
VekMenuModel *current()
{
    if (!s_current && !vekmenumodel_toolkitgone())
        s_current = new VekMenuModel();
    return s_current;
}

void copy_text(symbol *s, char *buffer)
{
    if (!buffer)
        return;
    // strncpy pads with zeros, so 255 bytes are written even for a short text; the last byte ends
    // a text that was cut.
    std::strncpy(buffer, s ? s->name : "", 255);
    buffer[255] = 0;
}

} // namespace

VEK_BEGIN_C

void jm_initclass(void)
{
    if (s_class)
        return;
    s_class = class_new("_jm", nullptr, (method)jm_free, sizeof(_jm), nullptr, 0, 0L);
    class_register(VEK_SYM("nobox"), s_class);
}

_jm *jm_new(void *, const char *text)
{
    // The result is not used; the call is there to create the model before the first menu.
    current();
    return make(text, 0);
}

// Positions count from 1, so position 3 reads index 2. Zero, negative or too large positions, or a
// null menu, give null, which lets the callers skip their work.
_jm *jm_item(_jm *menu, long position)
{
    if (!menu || position < 1 || position > (long)menu->items->size())
        return nullptr;
    return (*menu->items)[position - 1];
}

// The count returned is also the position of the new item; 0 means there was no menu.
long jm_appenditem(_jm *menu, const char *text)
{
    if (!menu)
        return 0;
    menu->items->push_back(make(text, 0));
    return (long)menu->items->size();
}

long jm_appendseparator(_jm *menu)
{
    if (!menu)
        return 0;
    menu->items->push_back(make("", 1));
    return (long)menu->items->size();
}

long jm_itemcount(_jm *menu) { return menu ? (long)menu->items->size() : 0; }

void jm_deleteallitems(_jm *menu)
{
    if (!menu)
        return;
    // The items are moved out first, so the menu is already empty while they are being freed.
    std::vector<_jm *> items;
    items.swap(*menu->items);
    for (_jm *item : items)
        object_free(item);
}

void jm_deleteitem(_jm *menu, long position)
{
    if (_jm *item = jm_item(menu, position)) {
        // The item leaves the list before it is freed, so the menu never lists a freed item.
        menu->items->erase(menu->items->begin() + (position - 1));
        object_free(item);
    }
}

void jm_delete(_jm *menu)
{
    if (menu)
        object_free(menu);
}

void jm_setitem(_jm *menu, long position, long enabled)
{
    if (_jm *item = jm_item(menu, position))
        item->enabled = enabled != 0;
}

void jm_checkitem(_jm *menu, long position, long checked)
{
    if (_jm *item = jm_item(menu, position))
        item->checked = checked != 0;
}

void jm_setheader(_jm *menu, long position, long header)
{
    if (_jm *item = jm_item(menu, position))
        item->header = header != 0;
}

// The state comes back both as the result and through checked, which may be null. A missing item
// reads as unchecked.
long jm_getcheck(_jm *menu, long position, long *checked)
{
    _jm *item = jm_item(menu, position);
    long state = item ? item->checked : 0;
    if (checked)
        *checked = state;
    return state;
}

void jm_settext(_jm *menu, long position, const char *text)
{
    if (_jm *item = jm_item(menu, position))
        item->text = gensym(text ? text : "");
}

void jm_gettext(_jm *menu, long position, char *buffer)
{
    _jm *item = jm_item(menu, position);
    copy_text(item ? item->text : nullptr, buffer);
}

void jm_gettitle(_jm *menu, char *buffer) { copy_text(menu ? menu->text : nullptr, buffer); }

t_atom_long jm_getid(_jm *menu) { return menu ? menu->cmdid : 0; }

void jm_setcmdid(_jm *menu, long position, t_atom_long id)
{
    if (_jm *item = jm_item(menu, position))
        item->cmdid = id;
}

void jm_assignsubmenu(_jm *menu, long position, _jm *submenu)
{
    _jm *item = jm_item(menu, position);
    if (!item)
        return;
    // If A already holds B, putting A under B is refused, because holds(A, B) finds B inside A. A
    // null submenu skips the test and detaches the present one.
    if (submenu && holds(submenu, menu)) {
        object_error(nullptr, "menu %s: holding %s would make a loop of submenus, refused", menu->text->name,
                     submenu->text->name);
        return;
    }
    // The submenu held before is only let go, not freed.
    item->submenu = submenu;
}

void jm_setreference(_jm *menu, void *owner)
{
    if (menu)
        menu->reference = owner;
}

void *jm_getreference(_jm *menu) { return menu ? menu->reference : nullptr; }

long jm_gethelp(void) { return -1; }

void jm_copyitems(void) {}

void jm_setshortcut(void *, t_atom_long id, long kind, t_atom_long key, long modifiers, long fkey)
{
    if (VekMenuModel *model = current())
        model->defineKeyPress(id, kind, key, modifiers, fkey);
}

void jm_insertmenu(_jm *menu, long position)
{
    // A position of -1 means the menu is not to go into the bar. Other values are not passed on to
    // the model.
    if (!menu || position == -1)
        return;
    if (VekMenuModel *model = current())
        model->insertMenu(menu);
}

void jm_setbar(VekMenuModel *model)
{
    // The former bar is dropped before the new model registers its commands, so jm_getbar does not
    // return it meanwhile. A null model stops here: nothing is installed, but the current model
    // stays.
    if (s_installed && s_installed != model)
        s_installed = nullptr;
    if (model) {
        model->registerCommands();
        s_installed = model;
        s_current = model;
        model->menuItemsChanged();
    }
}

// With no bar installed this may create a model, and it can give null once the toolkit is gone.
VekMenuModel *jm_getbar(void) { return s_installed ? s_installed : current(); }

void jm_forgetbar(VekMenuModel *model)
{
    if (s_installed == model)
        s_installed = nullptr;
    if (s_current == model)
        s_current = nullptr;
}

void jm_destroybar(VekMenuModel *model)
{
    delete model; /* forgets itself */
}

void jm_shutdown(void) { jm_destroybar(s_current); }

// Uses s_current directly, so an update creates no model when there is none.
void jm_update(void)
{
    if (s_current)
        s_current->requestUpdate();
}

// The popup opens at the mouse; the coordinates and default position passed in are ignored. The
// menu is prepared and the commands registered before it is built. Without a menu or a model the
// result is 0.
t_atom_long jm_popup(_jm *menu, void *view, double, double, long)
{
    if (!menu)
        return 0;
    VekMenuModel *model = current();
    if (!model)
        return 0;
    vekmenumodel_prepare(menu, view);
    model->registerCommands();
    juce::PopupMenu m = model->buildMenu(menu, true);
    return vekpopup_show(m, juce::PopupMenu::Options().withMousePosition());
}

// The match is exact: "undo" gives 4104, while "Undo" or a null name gives 0, which next_id takes
// to mean that no fixed id exists.
long jmenu_jucecommandid(symbol *name)
{
    static const struct {
        const char *name;
        long id;
    } kFixed[] = {{"cut", 4099}, {"copy", 4100}, {"paste", 4101}, {"selectall", 4102}, {"undo", 4104}, {"redo", 4105}};
    for (const auto &f : kFixed)
        if (name && std::strcmp(name->name, f.name) == 0)
            return f.id;
    return 0;
}

VEK_END_C
