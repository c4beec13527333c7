/* The tables of commands and menu items and the command state helpers
 * (see menucommands.h). A command's check state changes only through
 * jmenu_command_setstate, which refuses while updates are inhibited. */
#include "ui/console/menucommands.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Keeps commands by name and a list of menu items pointing at them, and passes check states and
// texts on to the menus through replaceable hooks. A command must be registered before an item can
// be added for it. The tables, hooks and inhibit flag are shared by the whole process, with no
// lock around them.
struct jmenuitem {
    jcommand *command;
    void *menu;
    long index;
    char textoverridden;
};

std::unordered_map<symbol *, std::unique_ptr<jcommand>> &commands()
{
    // Each command has its own allocation, so the pointers kept in items survive a rehash of the
    // table.
    static std::unordered_map<symbol *, std::unique_ptr<jcommand>> table;
    return table;
}

std::vector<jmenuitem> &items()
{
    static std::vector<jmenuitem> table;
    return table;
}

long s_inhibit;
sysmenu_hooks s_hooks;

} // namespace

VEK_BEGIN_C

jcommand *jcommand_register(symbol *name, symbol *label, long flags)
{
    if (!name)
        return nullptr;
    std::unique_ptr<jcommand> &slot = commands()[name];
    // A name registered again returns the existing command, and the new label and flags are
    // ignored. Bit 4 of flags is taken out as a char: 16 gives 1, 15 gives 0.
    if (!slot)
        slot.reset(new jcommand{name, label, (char)((flags >> 4) & 1), flags, {}});
    return slot.get();
}

long jmenu_additem(void *menu, long index, symbol *name, long direct)
{
    jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    items().push_back({c, menu, index, 0});
    // Each call adds an item, but a direct menu is listed only once per command.
    if (direct && menu && std::find(c->menus.begin(), c->menus.end(), menu) == c->menus.end())
        c->menus.push_back(menu);
    return 0;
}

void jmenu_removemenu(void *menu)
{
    std::vector<jmenuitem> &all = items();
    // The menu pointer must leave both the items and the commands' lists, or later state changes
    // would still pass it to the hooks.
    all.erase(std::remove_if(all.begin(), all.end(), [menu](const jmenuitem &i) { return i.menu == menu; }),
              all.end());
    for (auto &entry : commands()) {
        std::vector<void *> &menus = entry.second->menus;
        menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
    }
}

void jmenu_inhibitupdates(long inhibit) { s_inhibit = inhibit; }

void sysmenu_sethooks(const sysmenu_hooks *hooks) { s_hooks = hooks ? *hooks : sysmenu_hooks{}; }

jcommand *jcommand_lookup(symbol *name)
{
    // find is used because operator[] would insert an empty slot for an unknown name.
    auto it = commands().find(name);
    return it == commands().end() ? nullptr : it->second.get();
}

long jmenu_command_setstate(symbol *name, long state)
{
    if (s_inhibit)
        return -1;
    jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    // update runs only on a real change, and only for a command with direct menus; the loop below
    // tells the items even when the state is the same.
    if (c->checkstate != (char)state) {
        c->checkstate = (char)state;
        if (!c->menus.empty() && s_hooks.update)
            s_hooks.update();
    }
    for (const jmenuitem &item : items())
        if (item.command == c && item.menu && s_hooks.checkitem)
            s_hooks.checkitem(item.menu, item.index, state);
    return 0;
}

long jmenu_command_settext(symbol *name, const char *text)
{
    jcommand *c = jcommand_lookup(name);
    if (!c)
        return -1;
    for (jmenuitem &item : items())
        if (item.command == c) {
            item.textoverridden = 1;
            if (item.menu && s_hooks.settext)
                s_hooks.settext(item.menu, item.index, text);
        }
    return 0;
}

long jmenu_item_textoverridden(void *menu, long index)
{
    for (const jmenuitem &item : items())
        if (item.menu == menu && item.index == index)
            return item.textoverridden;
    return 0;
}

VEK_END_C
