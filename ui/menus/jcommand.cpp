/* Commands: their registries, ids and key equivalents. A command is
 * registered by name (a later command of the same name replaces the
 * earlier registration) and under the id of every item made for it; ids
 * come from one counter that only grows, so an id never names two items. */
#include "ui/menus/jmenu_private.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace {

// Makes commands, parses their shortcuts and finds them again by name or id. Classes must exist
// before an object is allocated, so jcommand_new first runs jmenu_init, which fills this
// name-to-class table and creates the shared separator. The new command then takes its name in the
// registries behind jmenu_reg, which the menu code uses too. Ids are entered later, when items are
// appended to menus or through jmenu_command_setid. jcommand_free takes a command out of the name,
// id and replaced lists before the object goes.
std::unordered_map<std::string, vekclass *> &classes()
{
    static std::unordered_map<std::string, vekclass *> all;
    return all;
}

// The menu lists are deleted but not the menus in them, which the command does not own. The
// watchers are objects it does own, so they are freed before their list; the list may be null.
void command_free(_jcommand *x)
{
    delete x->menus;
    delete x->enummenus;
    if (x->watchers)
        for (object *w : *x->watchers)
            object_free(w);
    delete x->watchers;
    delete x->attrs;
}

// A bar deletes only its list and leaves the menus alive, as group_free does with commands; a
// toolbar frees its items as well.
void bar_free(t_jmenubar *x) { delete x->menus; }
void toolbar_free(t_jtoolbar *x)
{
    for (_jtoolbaritem *i : *x->items)
        object_free(i);
    delete x->items;
}
void group_free(t_jcommandgroup *x) { delete x->commands; }

symbol *orempty(symbol *s) { return s ? s : jmenu_none(); }

/* A registry's value for a key, or null. */
template <typename K, typename V> V *found(const std::unordered_map<K, V *> &registry, K key)
{
    auto it = registry.find(key);
    return it == registry.end() ? nullptr : it->second;
}

// Names are compared as symbol pointers, not as text. The result points into the attrs vector, so
// it holds only while nothing is added to that vector; null means the command has no such
// attribute.
jcommand_attr *attr_of(_jcommand *x, void *attr)
{
    for (jcommand_attr &a : *x->attrs)
        if (a.name == ((_attr *)attr)->name)
            return &a;
    return nullptr;
}

t_vek_err commandattr_get(_jcommand *x, void *attr, long *argc, atom **argv)
{
    jcommand_attr *a = attr_of(x, attr);
    char alloc = 0;
    if (!a || atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    **argv = a->value;
    *argc = 1;
    return VEK_ERR_NONE;
}

/* Whether an item matches an attribute value, by the attribute's type. */
bool matches(const jcommand_attr &a, t_jmenuitem *item, long index, const atom &value)
{
    char text[256] = "";
    jmenuitem_gettext(item, text);
    if (a.type == VEK_SYM("name"))
        return value.a_type == ATOM_SYM && std::strcmp(text, value.a_w.w_sym->name) == 0;
    // Empty text is ruled out first, since strtol would read it as 0 and match a value of 0.
    // Trailing text is ignored: "12 steps" matches 12.
    if (a.type == VEK_SYM("number"))
        return *text && std::strtol(text, nullptr, 10) == atom_getlong(&value);
    // The index counts from 0 and includes separators, while an item's position counts from 1.
    if (a.type == VEK_SYM("index"))
        return index == atom_getlong(&value);
    return false;
}

/* Unchecks the item of the old value, checks the one of the new value. */
void move_check(_jcommand *x, const jcommand_attr &a, const atom &from, const atom &to)
{
    for (t_jmenu *m : *x->menus)
        for (long k = 0; k < (long)m->items->size(); ++k) {
            t_jmenuitem *i = (*m->items)[k];
            if (i->kind != JMENUITEM_COMMAND || i->command != x)
                continue;
            // Unchecking comes before checking, so an item that matches both the old and the new
            // value ends up checked.
            if (matches(a, i, k, from))
                jmenu_checkitem(m, i->position, 0);
            if (matches(a, i, k, to))
                jmenu_checkitem(m, i->position, 1);
        }
}

t_vek_err commandattr_set(_jcommand *x, void *attr, long argc, atom *argv)
{
    jcommand_attr *a = attr_of(x, attr);
    if (!a || argc < 1)
        return VEK_ERR_GENERIC;
    // The old value is copied before it is overwritten, because move_check needs both to find the
    // item to uncheck. Only the first atom given is used.
    atom old = a->value;
    a->value = argv[0];
    move_check(x, *a, old, a->value);
    return VEK_ERR_NONE;
}

void add_attributes(_jcommand *x, long count, _dictionary **dicts)
{
    x->attrs = new std::vector<jcommand_attr>();
    for (long i = 0; i < count; ++i) {
        symbol *name = nullptr, *type = nullptr;
        // An entry without a dictionary, or with a missing or empty name, is skipped; the
        // remaining ones are still added.
        if (!dicts[i] || dictionary_getsym(dicts[i], VEK_SYM("name"), &name) != VEK_ERR_NONE || !*name->name)
            continue;
        dictionary_getsym(dicts[i], VEK_SYM("type"), &type);
        jcommand_attr a{name, type ? type : jmenu_none(), {}};
        // Until it is set, the value is the integer 0. The first set therefore unchecks whatever
        // matches 0, such as the first item for an "index" attribute.
        atom_setlong(&a.value, 0);
        x->attrs->push_back(a);
        object_addattr(x, attribute_new(name->name, VEK_SYM("atom"), 771, (method)commandattr_get,
                                        (method)commandattr_set));
    }
}

/* "F<n>": a function key n, or none for n = 0 or no number. */
bool parse_fkey(const char *text, t_jshortcut *sc)
{
    const char *f = std::strchr(text, 'F');
    // A capital F at the very end is the letter key, so the caller goes on to read it as a
    // character.
    if (!f || !f[1])
        return false;
    char *end = nullptr;
    long n = std::strtol(f + 1, &end, 10);
    // "F5" gives fkey 5. "F0" and "Fx" set no key but still return true, which keeps the caller
    // from taking the last character as the key.
    if (end != f + 1 && n != 0) {
        sc->kind = JSHORTCUT_FKEY;
        sc->key = 16;
        sc->fkey = (short)n;
    }
    return true;
}

} // namespace

void menu_free_impl(t_jmenu *x);
void item_free_impl(t_jmenuitem *x);

jmenu_registries &jmenu_reg()
{
    /* Never destroyed: what the registries hold lives for the whole run. */
    static jmenu_registries *r = new jmenu_registries();
    return *r;
}

// Gives null for an unknown name, and for every name until jmenu_makeclasses has run.
vekclass *jmenu_class(const char *name)
{
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second;
}

void jmenu_makeclasses()
{
    // Both jmenu_init and jmenuitem_new call this, so a filled table ends the second call at once.
    if (!classes().empty())
        return;
    struct classdef {
        const char *name;
        method freefn;
        long size;
    } const kClasses[] = {
        {"command", (method)command_free, sizeof(_jcommand)},
        {"jmenuitem", (method)item_free_impl, sizeof(t_jmenuitem)},
        {"menu", (method)menu_free_impl, sizeof(t_jmenu)},
        {"jmenubar", (method)bar_free, sizeof(t_jmenubar)},
        {"toolbar", (method)toolbar_free, sizeof(t_jtoolbar)},
        {"toolbargroup", nullptr, sizeof(t_jtoolbargroup)},
        {"toolbaritem", nullptr, sizeof(_jtoolbaritem)},
        {"jcontrol", nullptr, sizeof(_jcontrol)},
        {"jcommandgroup", (method)group_free, sizeof(t_jcommandgroup)},
    };
    for (const classdef &s : kClasses) {
        vekclass *c = class_new(s.name, nullptr, s.freefn, s.size, nullptr, 0, 0L);
        classes()[s.name] = c;
        // Commands get attributes one object at a time through object_addattr, so their class must
        // say where the obex field lies.
        if (std::strcmp(s.name, "command") == 0)
            class_obexoffset_set(c, offsetof(_jcommand, obex));
    }
}

object *jmenu_bound(symbol *name)
{
    if (jmenu_isnone(name) || !name->thing)
        return nullptr;
    return (object *)name->thing;
}

VEK_BEGIN_C

void jmenu_init(void)
{
    // The separator doubles as the mark that setup is done. It is made last, once its class
    // exists.
    if (jmenu_reg().separator)
        return;
    jm_initclass();
    jmenu_makeclasses();
    for (const char *name : {"command", "jmenuitem", "menu", "jmenubar", "toolbar", "toolbargroup", "toolbaritem",
                             "jcontrol", "jcommandgroup"})
        class_register(VEK_SYM("nobox"), jmenu_class(name));
    jmenu_reg().separator = jmenuitem_new(JMENUITEM_SEPARATOR, nullptr);
}

// Modifiers are collected first, then the key is chosen: function key, "del", or else the last
// character. "ctrl-shift-S" gives modifiers 4 + 1 = 5 and key 'S'. The modifier words match in
// lower case only, and null or empty text leaves the shortcut cleared.
void jmenu_parseshortcut(const char *text, t_jshortcut *sc)
{
    *sc = t_jshortcut{};
    if (!text || !*text)
        return;
    if (std::strstr(text, "shift"))
        sc->modifiers |= 1;
    if (std::strstr(text, "alt") || std::strstr(text, "opt"))
        sc->modifiers |= 2;
    if (std::strstr(text, "ctrl"))
        sc->modifiers |= 4;
    if (parse_fkey(text, sc))
        return;
    // This must come before the last-character rule, which would turn "shift-del" into the key
    // 'l'.
    if (std::strstr(text, "del")) {
        sc->kind = JSHORTCUT_CHAR;
        sc->key = 9;
        sc->glyph = 23;
        return;
    }
    sc->kind = JSHORTCUT_CHAR;
    sc->key = (unsigned char)text[std::strlen(text) - 1];
}

_jcommand *jcommand_new(symbol *name, symbol *label, symbol *target, symbol *enumtarget, symbol *enummsg,
                        symbol *invmsg, symbol *invlabel, symbol *shortcut, t_atom_long flags, t_atom_long navkey,
                        symbol *icon, symbol *downicon, symbol *caption, symbol *downcaption, symbol *cluename,
                        symbol *color, long attrcount, _dictionary **attrs)
{
    jmenu_init();
    if (!name)
        return nullptr;
    _jcommand *x = (_jcommand *)object_alloc(jmenu_class("command"));
    x->name = name;
    x->label = orempty(label);
    x->target = jmenu_isnone(target) ? VEK_SYM("vek") : target;
    x->enumtarget = enumtarget;
    x->enummsg = orempty(enummsg);
    x->invmsg = orempty(invmsg);
    x->invlabel = orempty(invlabel);
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    x->cluename = orempty(cluename);
    x->color = orempty(color);
    x->flags = flags;
    x->state = (flags & JCOMMAND_CHECKED) ? 1 : 0;
    x->navkey = navkey;
    x->menus = new std::vector<t_jmenu *>();
    // The list exists only for commands that enumerate. jmenu_command_invalidate relies on that:
    // it checks enummsg and then uses the list without a null test.
    if (!jmenu_isnone(x->enummsg))
        x->enummenus = new std::vector<t_jmenu *>();
    jmenu_parseshortcut(shortcut ? shortcut->name : "", &x->shortcut);
    add_attributes(x, attrcount, attrs);
    // Indexing adds a null entry for a new name, so a non-null slot means the name was already
    // taken.
    _jcommand *&slot = jmenu_reg().commands[name];
    if (slot) {
        veklogger_log(nullptr, VEKLOG_INFO, "jcommand_new: duplicate command for %s\n", name->name);
        jmenu_reg().replaced.push_back(slot); /* items made for it may still show it */
    }
    slot = x;
    return x;
}

void jcommand_free(_jcommand *command)
{
    if (!command)
        return;
    jmenu_registries &reg = jmenu_reg();
    auto named = reg.commands.find(command->name);
    // The name may by now belong to a later command, so the entry goes only if it still points at
    // this one.
    if (named != reg.commands.end() && named->second == command)
        reg.commands.erase(named);
    reg.replaced.erase(std::remove(reg.replaced.begin(), reg.replaced.end(), command), reg.replaced.end());
    // One command can stand under many ids, one for each item made for it, so the whole map is
    // walked; erase returns the next entry to go on from.
    for (auto it = reg.commandsbyid.begin(); it != reg.commandsbyid.end();)
        it = it->second == command ? reg.commandsbyid.erase(it) : std::next(it);
    object_free(command);
}

// The lookups use find rather than indexing, so asking for an unknown key adds no empty entry.
_jcommand *jcommand_lookup(symbol *name) { return found(jmenu_reg().commands, name); }
_jcommand *jcommand_fromid(t_atom_long id) { return found(jmenu_reg().commandsbyid, id); }
t_jmenuitem *jmenuitem_fromid(t_atom_long id) { return found(jmenu_reg().items, id); }
t_jmenu *jmenu_lookup(symbol *id) { return found(jmenu_reg().menus, id); }
t_jtoolbar *jtoolbar_lookup(symbol *id) { return found(jmenu_reg().toolbars, id); }
t_jtoolbargroup *jtoolbargroup_lookup(symbol *id) { return found(jmenu_reg().toolbargroups, id); }
_jcontrol *jcontrol_lookup(symbol *id) { return found(jmenu_reg().controls, id); }

// Items copy the shortcut when they are made, so those that already exist keep their old one.
void jcommand_setshortcut(_jcommand *command, const char *text)
{
    if (command)
        jmenu_parseshortcut(text, &command->shortcut);
}

// Puts a command under an id picked by the caller. An unknown name or an id already in use gives
// -1 and changes nothing.
long jmenu_command_setid(symbol *name, t_atom_long id)
{
    _jcommand *c = jcommand_lookup(name);
    auto &byid = jmenu_reg().commandsbyid;
    if (!c || byid.count(id))
        return -1;
    byid[id] = c;
    return 0;
}

VEK_END_C
