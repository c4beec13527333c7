/* Menus and their items. A menu owns its items (the shared separator
 * aside) and its native menu; every change to the items is made to the
 * native menu at the same position, and positions are renumbered after
 * every removal, so item k of a menu is always native item k. */
#include "ui/menus/jmenu_private.h"
#include "ui/menus/sysmenu.h"
#include "ui/windows/jwind.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <string>

namespace {

// Builds menus from commands, submenus and separators, and carries enable, check and text changes
// to the native menus. jmenu_new registers a menu and passes its names to jmenu_addsymarray, and
// items of each kind end up in jmenu_appenditem, which extends both lists and registers command
// items by id. A state change on a command walks its menus list to find the items. Commands with
// an enumeration message have no fixed item: a target fills the menu, and invalidating means
// clearing those items and asking again. Code that removes items must renumber afterwards, because
// native calls go by position.
void forget_in_items(t_jmenu *menu)
{
    for (auto &entry : jmenu_reg().items) {
        t_jmenuitem *i = entry.second;
        if (i->submenu == menu)
            i->submenu = nullptr;
    }
    // State, text and check changes walk these lists, so a freed menu left in one would be read
    // again.
    for (auto &entry : jmenu_reg().commands) {
        _jcommand *c = entry.second;
        c->menus->erase(std::remove(c->menus->begin(), c->menus->end(), menu), c->menus->end());
        if (c->enummenus)
            c->enummenus->erase(std::remove(c->enummenus->begin(), c->enummenus->end(), menu), c->enummenus->end());
    }
}

// A command can have several items in one menu. Listing that menu twice would make each change run
// twice over the same items. A null list is ignored.
void add_once(std::vector<t_jmenu *> *list, t_jmenu *menu)
{
    if (list && std::find(list->begin(), list->end(), menu) == list->end())
        list->push_back(menu);
}

// The separator is one object shared by all menus, so it cannot hold a position, yet it takes up a
// native place. Cut, separator, Paste get 1, nothing and 3.
void renumber(t_jmenu *menu)
{
    short p = 1;
    for (t_jmenuitem *i : *menu->items)
        if (i != jmenu_reg().separator)
            i->position = p++;
        else
            ++p;
}

t_atom_long next_id(_jcommand *command)
{
    // Commands with a fixed id give that same id to each of their items; others draw a fresh
    // number.
    if (long fixed = command ? jmenu_jucecommandid(command->name) : 0)
        return fixed;
    return ++jmenu_reg().counter;
}

/* Removes the item at index from the menu and its native menu. */
void remove_at(t_jmenu *menu, size_t index)
{
    // The index counts from 0 and native positions from 1. The caller must call renumber
    // afterwards, since the items behind keep their old positions. A submenu of the item is not
    // freed here.
    t_jmenuitem *item = (*menu->items)[index];
    menu->items->erase(menu->items->begin() + (long)index);
    sysmenu_deleteitem(menu->native, (long)index + 1);
    // The shared separator is only taken out of the list, because other menus still use it.
    if (item != jmenu_reg().separator) {
        jmenuitem_unregister(item);
        item->menu = nullptr;
        object_free(item);
    }
}

// With the own-submenu flag set, jmenu_clearcommands would keep items marked with flag 1. The flag
// is lifted for this call so that the command's items all go, and is then put back.
void free_generated(t_jmenu *sub, _jcommand *command)
{
    t_atom_long flags = command->flags;
    command->flags &= ~(t_atom_long)JCOMMAND_OWNSUBMENU;
    jmenu_clearcommands(sub, command);
    command->flags = flags;
    jmenu_reg().menus.erase(sub->id);
    object_free(sub);
}


/* Asks the command's enumeration target to fill the menu; without a
 * target a placeholder stands in. */
void ask_enumerator(t_jmenu *menu, _jcommand *command)
{
    object *target = jmenu_bound(command->enumtarget);
    if (!target) {
        t_jmenuitem *item = nullptr;
        jmenu_addenum2(menu, command, "standin", &item);
        // Flag 1 marks the command's standing item: own_submenu looks for it, and
        // jmenu_clearcommands keeps it while the command has the own-submenu flag.
        if (item)
            item->flags = 1;
        return;
    }
    object *owner = (object *)object_attr_getobj(target, VEK_SYM("owner"));
    // The target's owner is preferred when it answers the message; otherwise the target itself is
    // asked. The receiver gets the menu and the command.
    if (owner && zgetfn(owner, command->enummsg))
        target = owner;
    /* A target that cannot list (yet) leaves the place empty. */
    if (zgetfn(target, command->enummsg))
        object_method(target, command->enummsg, menu, command);
}

/* The generated submenu a command of flag 8 fills instead of the menu: made
 * anew at every filling, under "<menu>_<command>_submenu", held by the
 * command's first item in the menu (appended when there is none). */
t_jmenu *own_submenu(t_jmenu *menu, _jcommand *command)
{
    // Menu "edit" and command "recent" give "edit_recent_submenu"; the name is cut at 255
    // characters.
    std::string name = std::string(menu->id->name) + "_" + command->name->name + "_submenu";
    symbol *id = gensym(name.substr(0, 255).c_str());
    t_jmenuitem *holder = nullptr;
    for (t_jmenuitem *i : *menu->items)
        if (i->command == command && (i->flags & 1)) {
            holder = i;
            break;
        }
    if (holder && holder->submenu) {
        // Both links to the old submenu, the item's and the native one, are cut before it is
        // freed, so neither points at it afterwards.
        t_jmenu *old = holder->submenu;
        holder->submenu = nullptr;
        sysmenu_assignsubmenu(menu->native, holder->position, nullptr);
        free_generated(old, command);
    }
    // A menu can still be registered under this id without the holder pointing at it; it is freed
    // before the new one takes the id.
    if (t_jmenu *old = jmenu_lookup(id))
        free_generated(old, command);
    // The generated flag makes jmenu_enumerate turn this menu away, so filling it cannot start
    // another submenu inside it.
    t_jmenu *sub = jmenu_new(id, command->label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, command->navkey,
                             JMENU_GENERATED, 0, nullptr);
    if (!holder) {
        holder = jmenuitem_new(JMENUITEM_COMMAND, command);
        // The id must be set before appending, since jmenu_appenditem registers the item under it.
        // The shortcut is cleared so that the item that opens the submenu claims no key.
        holder->id = next_id(command);
        holder->flags = 1;
        holder->shortcut = t_jshortcut{};
        jmenu_appenditem(menu, holder, str_tr(command->label->name));
    }
    // jmenu_appenditem links submenus only for items of the submenu kind. The holder is a command
    // item, so both links are made here.
    holder->submenu = sub;
    sysmenu_assignsubmenu(menu->native, holder->position, sub->native);
    return sub;
}

} // namespace

void menu_free_impl(t_jmenu *x)
{
    // The list is emptied first, so nothing finds a half-freed item through the menu. Submenus of
    // the items are not freed with them.
    std::vector<t_jmenuitem *> items;
    items.swap(*x->items);
    for (t_jmenuitem *i : items)
        if (i != jmenu_reg().separator) {
            jmenuitem_unregister(i);
            i->menu = nullptr;
            object_free(i);
        }
    delete x->items;
    forget_in_items(x);
    auto &menus = jmenu_reg().menus;
    auto it = menus.find(x->id);
    // A later menu may have taken the same id, so the entry is erased only if it is still this
    // menu.
    if (it != menus.end() && it->second == x)
        menus.erase(it);
    if (x->native)
        sysmenu_dispose(x->native);
}

void item_free_impl(t_jmenuitem *x) { jmenuitem_unregister(x); }

t_jmenuitem *jmenuitem_new(t_atom_long kind, _jcommand *command)
{
    // This makes the classes rather than calling jmenu_init, because jmenu_init calls here to make
    // the separator and would otherwise call itself without end.
    jmenu_makeclasses();
    t_jmenuitem *x = (t_jmenuitem *)object_alloc(jmenu_class("jmenuitem"));
    x->kind = kind;
    x->command = command;
    x->enabled = 1;
    // The shortcut is a copy, so an item can have it cleared without changing the command.
    if (command)
        x->shortcut = command->shortcut;
    return x;
}

void jmenuitem_unregister(t_jmenuitem *item)
{
    // Running this twice does no harm: remove_at and menu_free_impl call it, and the item's free
    // function calls it again.
    if (!item->id)
        return;
    auto &items = jmenu_reg().items;
    auto it = items.find(item->id);
    // Items of a command with a fixed id share that id, and the registry keeps the one appended
    // last. The test stops an older item from removing the newer one's entries.
    if (it != items.end() && it->second == item) {
        items.erase(it);
        auto &byid = jmenu_reg().commandsbyid;
        auto c = byid.find(item->id);
        if (c != byid.end() && c->second == item->command)
            byid.erase(c);
    }
}

_jm *jmenuitem_native(t_jmenuitem *item)
{
    return item && item->menu && item->menu->native ? jm_item(item->menu->native, item->position) : nullptr;
}

void jmenuitem_apply_enable(t_jmenuitem *item, long state)
{
    if (!item)
        return;
    // A state of -1 keeps the stored flag and only sends it to the native item again. While a
    // modal window is open, an enabled item shows as disabled but keeps enabled = 1, so a later
    // call with -1 brings it back.
    if (state != -1)
        item->enabled = state != 0;
    if (item->menu)
        sysmenu_setitem(item->menu->native, item->position, item->enabled && !jwind_anymodalwindowsactive());
}

VEK_BEGIN_C

t_jmenu *jmenu_new(symbol *id, symbol *label, symbol *enabler, symbol *icon, symbol *downicon, symbol *caption,
                   symbol *downcaption, symbol *defaultcommand, t_atom_long navkey, t_atom_long flags, long count,
                   atom *names)
{
    jmenu_init();
    t_jmenu *x = (t_jmenu *)object_alloc(jmenu_class("menu"));
    x->id = id ? id : jmenu_none();
    x->label = label ? label : jmenu_none();
    x->enabler = enabler ? enabler : jmenu_none();
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    // This may stay null; jmenu_add then puts in the name of the first ordinary command it adds.
    x->defaultcommand = defaultcommand;
    x->navkey = navkey;
    x->flags = flags;
    x->items = new std::vector<t_jmenuitem *>();
    x->native = sysmenu_new(nullptr, x->label->name);
    sysmenu_setreference(x->native, VEK_FOURCC('j','m','e','n'), x);
    // The menu is registered before its names are added, so a menu that lists its own id finds
    // itself and is refused as a loop. An earlier menu with the same id loses the entry but is not
    // freed.
    jmenu_reg().menus[x->id] = x;
    jmenu_addsymarray(x, count, names);
    return x;
}

void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text)
{
    if (!menu || !item)
        return;
    // An item belongs to one menu, so it leaves the list of its former one. The separator is
    // exempt because it stands in many menus at once.
    if (item->menu && item->menu != menu && item != jmenu_reg().separator) {
        auto &old = *item->menu->items;
        old.erase(std::remove(old.begin(), old.end(), item), old.end());
    }
    menu->items->push_back(item);
    item->menu = menu;
    if (item->kind == JMENUITEM_SEPARATOR) {
        sysmenu_appendseparator(menu->native);
        return;
    }
    // The text "-" draws a separator, but the item keeps its own position and is still registered
    // if it is a command.
    if (text && std::strcmp(text, "-") == 0)
        sysmenu_appendseparator(menu->native);
    else
        sysmenu_appenditem(menu->native, text ? text : "");
    // The native item was just added at the end, so the native count is its position.
    item->position = (short)sysmenu_itemcount(menu->native);
    if (item->kind == JMENUITEM_SUBMENU && item->submenu)
        sysmenu_assignsubmenu(menu->native, item->position, item->submenu->native);
    if (item->kind == JMENUITEM_COMMAND) {
        sysmenu_cmdid_set(menu->native, item->position, item->id);
        if (item->shortcut.kind)
            sysmenu_setshortcut(menu->native, item->id, item->position, item->shortcut.kind, item->shortcut.key,
                                item->shortcut.modifiers, item->shortcut.fkey);
        _jcommand *c = item->command;
        // An item made after the command was checked must start checked as well;
        // jmenu_command_setstate reaches only the items there are at the time.
        if (c && c->state)
            sysmenu_checkitem(menu->native, item->position, 1);
        if (c && (c->flags & JCOMMAND_HEADER))
            sysmenu_setheader(menu->native, item->position, 1);
        // From here the item and its command can be found by id, so the id must already be set.
        // lastid keeps the id of the newest item.
        jmenu_reg().items[item->id] = item;
        if (c) {
            jmenu_reg().commandsbyid[item->id] = c;
            c->lastid = item->id;
        }
    }
    if (!item->enabled)
        sysmenu_setitem(menu->native, item->position, 0);
}

t_jmenuitem *jmenu_add(t_jmenu *menu, _jcommand *command)
{
    if (!menu || !command)
        return nullptr;
    // An enumerating command may yield no item or many, so null is returned even on success. The
    // menu is listed before the filling so that a later invalidation can find it.
    if (!jmenu_isnone(command->enummsg)) {
        add_once(command->enummenus, menu);
        jmenu_enumerate(menu, command);
        return nullptr;
    }
    add_once(command->menus, menu);
    t_jmenuitem *item = jmenuitem_new(JMENUITEM_COMMAND, command);
    item->id = next_id(command);
    if (!menu->defaultcommand)
        menu->defaultcommand = command->name;
    jmenu_appenditem(menu, item, str_tr(command->label->name));
    return item;
}

/* True when inner is outer or one of its submenus, however deep. */
bool holds(t_jmenu *outer, t_jmenu *inner)
{
    std::vector<t_jmenu *> todo{outer};
    // A submenu reached along several paths is put on the list once, so shared menus are not
    // walked again.
    std::unordered_set<t_jmenu *> seen{outer};
    while (!todo.empty()) {
        t_jmenu *m = todo.back();
        todo.pop_back();
        if (m == inner)
            return true;
        for (t_jmenuitem *i : *m->items)
            if (i->submenu && seen.insert(i->submenu).second)
                todo.push_back(i->submenu);
    }
    return false;
}

/* Submenus nest at most this deep; the walks over menus stay shallow. */
constexpr long MENU_DEPTH_MAX = 32;

/* The levels of menus from m down (1: no submenus), counted no further
 * than past MENU_DEPTH_MAX. */
long levels(t_jmenu *m, long depth, std::unordered_map<t_jmenu *, long> &known)
{
    // The recursion stops one level past the limit, which is enough for the caller to refuse.
    // Finished menus are kept in known, so a shared submenu is measured once.
    if (depth > MENU_DEPTH_MAX)
        return MENU_DEPTH_MAX + 1;
    auto it = known.find(m);
    if (it != known.end())
        return it->second;
    long most = 0;
    for (t_jmenuitem *i : *m->items)
        if (i->submenu)
            most = std::max(most, levels(i->submenu, depth + 1, known));
    return known[m] = most + 1;
}

t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, _jcommand *command)
{
    if (!menu || !submenu)
        return nullptr;
    // Adding a menu to itself or to one of its own submenus is refused here, before the levels are
    // counted.
    if (holds(submenu, menu)) {
        object_error(nullptr, "jmenu: %s: holding %s would make a loop of submenus, refused", menu->id->name,
                     submenu->id->name);
        return nullptr;
    }
    std::unordered_map<t_jmenu *, long> known;
    // The menu adds one level above the submenu, so a submenu of 31 levels is accepted and one of
    // 32 is refused.
    if (levels(submenu, 1, known) >= MENU_DEPTH_MAX) {
        object_error(nullptr, "jmenu: %s: %s nests submenus deeper than %ld, refused", menu->id->name,
                     submenu->id->name, MENU_DEPTH_MAX);
        return nullptr;
    }
    t_jmenuitem *item = jmenuitem_new(JMENUITEM_SUBMENU, command);
    item->submenu = submenu;
    jmenu_appenditem(menu, item, str_tr(submenu->label->name));
    return item;
}

void jmenu_addseparator(t_jmenu *menu)
{
    // The separator exists only after jmenu_init; without it, jmenu_appenditem would get null and
    // do nothing.
    jmenu_init();
    jmenu_appenditem(menu, jmenu_reg().separator, nullptr);
}

void jmenu_addsymarray(t_jmenu *menu, long count, atom *names)
{
    for (long i = 0; i < count; ++i) {
        if (names[i].a_type != ATOM_SYM)
            continue;
        // The limit is tested before each name and counts the items already in the menu, so later
        // calls on a full menu are stopped too.
        if ((long)menu->items->size() >= JMENU_ITEMS_MAX) {
            object_error(nullptr, "jmenu: %s: more than %ld items, the rest refused", menu->id->name,
                         (long)JMENU_ITEMS_MAX);
            return;
        }
        symbol *s = names[i].a_w.w_sym;
        if (std::strcmp(s->name, "-") == 0)
            jmenu_addseparator(menu);
        else if (_jcommand *c = jcommand_lookup(s))
            jmenu_add(menu, c);
        else if (t_jmenu *sub = jmenu_lookup(s))
            jmenu_addsubmenu(menu, sub, jmenu_isnone(sub->enabler) ? nullptr : jcommand_lookup(sub->enabler));
        else
            object_error(nullptr, "jmenu: %s: reference to undefined command or submenu", s->name);
    }
}

t_jmenubar *jmenubar_new(symbol *id, long position, long count, atom *names)
{
    jmenu_init();
    t_jmenubar *x = (t_jmenubar *)object_alloc(jmenu_class("jmenubar"));
    x->id = id ? id : jmenu_none();
    x->menus = new std::vector<t_jmenu *>();
    // Names that match no menu are skipped without a message. The same position is passed for each
    // menu, and -1 keeps them all out of the native bar.
    for (long i = 0; i < count; ++i)
        if (names[i].a_type == ATOM_SYM)
            if (t_jmenu *m = jmenu_lookup(names[i].a_w.w_sym))
                jmenubar_addmenu(x, m, position);
    return x;
}

void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, long position)
{
    if (!bar || !menu)
        return;
    bar->menus->push_back(menu);
    if (position != -1)
        sysmenu_insert(menu->native, position);
}

/* ---- state ---- */

void jmenuitem_enable(t_jmenuitem *item, long state) { jmenuitem_apply_enable(item, state); }

void jmenu_enableitem(t_jmenu *menu, long position, long state)
{
    if (!menu)
        return;
    // Items are found by their stored position, and the separator is left out because it has none
    // of its own.
    for (t_jmenuitem *i : *menu->items)
        if (i->position == position && i != jmenu_reg().separator)
            jmenuitem_apply_enable(i, state);
}

long jcommand_enable(_jcommand *command, long state)
{
    if (!command)
        return -1;
    // Only menus in the command's list are visited. The result is 0 even when no item was found;
    // -1 means only that there was no command.
    for (t_jmenu *m : *command->menus)
        for (t_jmenuitem *i : *m->items)
            if (i->command == command && i->kind == JMENUITEM_COMMAND)
                jmenuitem_apply_enable(i, state);
    return 0;
}

long jmenu_command_enable(symbol *name, long state) { return jcommand_enable(jcommand_lookup(name), state); }

void jmenu_command_enableall_fortarget(symbol *target, long state)
{
    // This walks the id registry, so items that were never registered, such as those holding a
    // submenu, are not touched.
    for (auto &entry : jmenu_reg().items) {
        t_jmenuitem *i = entry.second;
        if (i->command && i->command->target == target)
            jmenuitem_apply_enable(i, state);
    }
}

void jmenu_checkitem(t_jmenu *menu, long position, long state)
{
    if (menu)
        sysmenu_checkitem(menu->native, position, state);
}

void jmenuitem_getcheck(t_jmenuitem *item, long *state)
{
    long s = 0;
    if (item && item->menu)
        sysmenu_getcheck(item->menu->native, item->position, &s);
    if (state)
        *state = s;
}

long jmenu_command_setstate(symbol *name, long state)
{
    // While updates are inhibited the state is not even stored, and the caller gets -1.
    if (jmenu_reg().inhibit)
        return -1;
    _jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    // The state is kept in the command as well as shown, so items appended later take it over.
    c->state = state != 0;
    for (t_jmenu *m : *c->menus)
        for (t_jmenuitem *i : *m->items)
            if (i->command == c && i->kind == JMENUITEM_COMMAND)
                sysmenu_checkitem(m->native, i->position, c->state);
    sysmenu_update();
    return 0;
}

long jmenu_command_getstate(symbol *name, long *state)
{
    _jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    if (state)
        *state = (long)c->state;
    return 0;
}

long jmenu_command_settext(symbol *name, const char *text)
{
    _jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    // Each item of the command in the listed menus gets the same text, those from an enumeration
    // included. The command's label stays as it was.
    for (t_jmenu *m : *c->menus)
        for (t_jmenuitem *i : *m->items)
            if (i->command == c && i->kind == JMENUITEM_COMMAND) {
                sysmenu_settext(m->native, i->position, text ? text : "");
                i->textchanged = 1;
            }
    return 0;
}

long jmenu_command_invert(symbol *name, long which)
{
    _jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    // A nonzero which shows the inverse label, zero the normal one. Both were set to non-null
    // symbols by jcommand_new.
    return jmenu_command_settext(name, str_tr((which ? c->invlabel : c->label)->name));
}

void jmenuitem_setshortcut(t_jmenuitem *item)
{
    if (item && item->menu)
        sysmenu_setshortcut(item->menu->native, item->id, item->position, item->shortcut.kind, item->shortcut.key,
                            item->shortcut.modifiers, item->shortcut.fkey);
}

// A plain value, not a count: after two calls with 1, a single call with 0 allows updates again.
void jmenu_inhibitupdates(long flag) { jmenu_reg().inhibit = flag; }
long jmenu_updatesinhibited(void) { return jmenu_reg().inhibit; }

void jmenuitem_gettext(t_jmenuitem *item, char *buffer)
{
    // The buffer is emptied first, so an item in no menu reads as empty text. Callers pass 256
    // bytes.
    buffer[0] = 0;
    if (item && item->menu)
        sysmenu_gettext(item->menu->native, item->position, buffer);
}

/* ---- generated items ---- */

void jmenu_enumerate(t_jmenu *menu, _jcommand *command)
{
    if (!menu || !command || (menu->flags & JMENU_GENERATED))
        return;
    // From here on the generated submenu is filled in place of the menu, and the menu itself keeps
    // just the holding item.
    if (command->flags & JCOMMAND_OWNSUBMENU)
        menu = own_submenu(menu, command);
    ask_enumerator(menu, command);
}

t_atom_long jmenu_addenum(t_jmenu *menu, _jcommand *command, const char *text)
{
    return jmenu_addenum2(menu, command, text, nullptr);
}

t_atom_long jmenu_addenum2(t_jmenu *menu, _jcommand *command, const char *text, t_jmenuitem **item)
{
    return jmenu_addenum3(menu, command, text, item, 1);
}

t_atom_long jmenu_addenum3(t_jmenu *menu, _jcommand *command, const char *text, t_jmenuitem **out, long enabled)
{
    if (!menu || !command)
        return 0;
    add_once(command->menus, menu);
    t_jmenuitem *item = jmenuitem_new(JMENUITEM_COMMAND, command);
    // Id, enabled flag and shortcut are all settled before appending, because jmenu_appenditem
    // copies them to the native menu. The shortcut is cleared so that the many items of one
    // command do not all claim its key.
    item->id = next_id(command);
    item->enabled = enabled != 0;
    item->shortcut = t_jshortcut{};
    jmenu_appenditem(menu, item, text);
    if (out)
        *out = item;
    return item->id;
}

void jmenu_clearcommands(t_jmenu *menu, _jcommand *command)
{
    if (!menu || !command)
        return;
    // The index moves on only when an item stays, since a removal brings the next one to the same
    // place. Clearing X from A, X, X, B removes index 1 twice, then passes B, leaving A at 1 and B
    // at 2.
    for (size_t k = 0; k < menu->items->size();) {
        t_jmenuitem *i = (*menu->items)[k];
        if (i->command != command) {
            ++k;
            continue;
        }
        if (i->kind == JMENUITEM_SUBMENU) {
            if (t_jmenu *sub = i->submenu) {
                // The link is cut before the submenu is freed, so the item does not point at it
                // while it goes away.
                i->submenu = nullptr;
                free_generated(sub, command);
            }
            remove_at(menu, k);
        } else if (i->kind == JMENUITEM_COMMAND && i->submenu) {
            t_jmenu *sub = i->submenu;
            i->submenu = nullptr;
            sysmenu_assignsubmenu(menu->native, i->position, nullptr);
            free_generated(sub, command);
            ++k;
        } else if ((command->flags & JCOMMAND_OWNSUBMENU) && (i->flags & 1)) {
            ++k;
        } else {
            remove_at(menu, k);
        }
        // Renumbering happens within the loop because a later step may address a native item by
        // its position.
        renumber(menu);
    }
    renumber(menu);
    // No longer listed, the menu is skipped by state changes until jmenu_addenum3 or jmenu_add
    // lists it again.
    command->menus->erase(std::remove(command->menus->begin(), command->menus->end(), menu), command->menus->end());
}

void jmenu_clearenums(t_jmenu *menu, _jcommand *command)
{
    if (!command)
        return;
    if (menu) {
        jmenu_clearcommands(menu, command);
        return;
    }
    // A null menu means every menu the command enumerates into. The list is copied because freeing
    // a generated submenu runs forget_in_items, which edits these lists.
    std::vector<t_jmenu *> all = command->enummenus ? *command->enummenus : std::vector<t_jmenu *>();
    for (t_jmenu *m : all)
        jmenu_clearcommands(m, command);
}

void jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *target)
{
    _jcommand *c = jcommand_lookup(name);
    if (jmenu_reg().inhibit || !c || jmenu_isnone(c->enummsg))
        return;
    symbol *owner = VEK_SYM("owner");
    void *saved = owner->thing;
    // When the command enumerates from "owner", that symbol is bound to the given target during
    // the refill, so that ask_enumerator finds it. The former binding is put back at the end, and
    // no return may come in between.
    bool bind = target && c->enumtarget == owner;
    if (bind)
        owner->thing = target;
    if (menu) {
        // Clearing must come first, or the refill would add to the old items. New items go to the
        // end of the menu, as jmenu_appenditem only appends.
        jmenu_clearcommands(menu, c);
        jmenu_enumerate(menu, c);
    } else {
        std::vector<t_jmenu *> all = *c->enummenus;
        for (t_jmenu *m : all) {
            jmenu_clearcommands(m, c);
            jmenu_enumerate(m, c);
        }
    }
    if (bind)
        owner->thing = saved;
}

void jmenu_invalidate(t_jmenu *menu, object *target)
{
    if (!menu)
        return;
    // The commands are gathered first because a refill frees and appends items of the very list
    // being walked. Each command is taken once, however many items it has, so it is refilled once.
    std::vector<_jcommand *> generated;
    for (t_jmenuitem *i : *menu->items)
        if (i->command && !jmenu_isnone(i->command->enummsg) &&
            std::find(generated.begin(), generated.end(), i->command) == generated.end())
            generated.push_back(i->command);
    for (_jcommand *c : generated)
        jmenu_command_invalidate(c->name, menu, target);
}

VEK_END_C
