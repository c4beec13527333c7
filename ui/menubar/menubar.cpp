/* The `menubar` box (see menubar.h).
 *
 * The box keeps its menus as item records in 64 slots (slot i is menu
 * i + 1); installing builds commands and menus from them, restoring frees
 * what the build made, so the records are the only lasting state and a
 * script applied again starts from them. The application's bar is the set
 * of menus of the one menu-bar model every window shows: installing
 * remembers that set and shows the box's menus in its place, restoring
 * puts the remembered set back, and every window's bar follows the model.
 *
 * Texts come from documents and the editor: each is cut to 255 bytes (one
 * error names the box), as the 256-byte buffers the menus build them in
 * hold. */
#include "ui/menubar/menubar.h"
#include "environment/questions.h"
#include "kernel/time/defer.h"
#include "patcher/jpatcher.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/sysmenu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// kFirstOwnMenu is a menu number counted from 1, while slots count from 0, so loops over the box's
// own menus start at slot kFirstOwnMenu - 1, which is 4.
constexpr long kMaxMenus = 64, kFirstOwnMenu = 5, kTextMax = 255;
enum { SLOT_APP = 0, SLOT_FILE = 1, SLOT_EDIT = 2, SLOT_WINDOW = 3 };

// One menu entry as the script gave it. new_item allocates it, the slot's items vector owns it and
// free_items deletes it; itemsbyid only borrows the pointer.
struct mbitem {
    long menu; /* slot index */
    long item; /* the number sent out when chosen */
    symbol *text;
    char shortcut;
    char enabled;
    char transient; /* "append": never saved */
    char pending;   /* appended while not installed: not built yet */
};

// A menu's lasting records together with what a build made from them. Items survive a restore;
// commands and menu are emptied by destroy_menus and made again by build.
struct mbslot {
    std::vector<mbitem *> items;
    symbol *lookupname = nullptr;
    // Set from the start for the four standard slots, and by menutitle for the box's own.
    // Building, saving and item messages pass over a slot without it.
    char used = 0;
    // Null from slot count upward, since mb_new makes one outlet for each slot below count.
    outlet *out = nullptr;
    std::vector<_jcommand *> commands;
    symbol *menuname = nullptr;
    symbol *title = nullptr;
    t_jmenu *menu = nullptr; /* the box's own menu, while built */
};

// The box itself. The slots and the id map are held by pointer, so mb_new constructs them with new
// and mb_free deletes them.
struct t_menubar {
    object ob;
    symbol *abouttext;
    // For the first three, 0 means no number was given, and mb_notify then runs the standard
    // action instead of sending one out. closeitem is 1 for enabled and -1 for disabled.
    long openitem, newitem, saveasitem, closeitem;
    mbslot *slots;
    // Stays between 4 and kMaxMenus once mb_new has clamped it, and an edited script does not
    // change it. It bounds the menu numbers that menutitle and item accept.
    long count;
    // From the id of a built menu item to its record; empty while no menus are built. This is how
    // a chosen id finds its outlet and number.
    std::unordered_map<t_atom_long, mbitem *> *itemsbyid;
    long flags;
    t_jmenubar *bar;
    // inscript is on between "about" and "end", the stretch in which file, edit, menutitle and
    // item are accepted. editing is on only while script_text calls mb_save, to leave out the
    // header line.
    char installed, scriptread, editing, inscript;
    object *home;
};

vekclass *s_class, *s_receiverclass;
object *s_receiver;

/* The application's bar while a box's is shown. */
struct remembered_bar {
    // Shared by every menubar box. While set, the menus below are the application's own and must
    // not be overwritten by those of a box.
    bool held = false;
    std::vector<_jm *> menus;
    _jm *application = nullptr;
} s_appbar;

symbol *X() { return VEK_SYM("#X"); }

/* ---- texts ---- */

std::string joined(t_menubar *x, long argc, atom *argv)
{
    char *text = nullptr;
    long size = 0;
    std::string s;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == VEK_ERR_NONE && text)
        s = text;
    sysmem_freeptr(text);
    if ((long)s.size() > kTextMax) {
        size_t cut = kTextMax;
        // s[cut] is the first byte to be dropped. If it continues a UTF-8 character, the cut moves
        // back to that character's lead byte: with a two-byte character at bytes 254 and 255, cut
        // goes from 255 to 254 and the whole character is dropped.
        while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
            --cut; /* not inside a character */
        s.resize(cut);
        object_error((object *)x, "text longer than %ld bytes cut: %s", kTextMax, s.c_str());
    }
    return s;
}

/* An item text: a leading "(" disables it, a trailing "/c" (c printable)
 * is its shortcut. */
void parse_item(t_menubar *x, long argc, atom *argv, mbitem *item)
{
    std::string s = joined(x, argc, argv);
    item->enabled = 1;
    item->shortcut = 0;
    // The "(" goes first, so the shortcut test below sees the bare text: "(Save/S" gives a
    // disabled item "Save" with shortcut S.
    if (!s.empty() && s[0] == '(') {
        item->enabled = 0;
        s.erase(0, 1);
    }
    const size_t n = s.size();
    // At least one byte must remain as text, so "/S" alone stays an item named "/S". The cast
    // keeps bytes above 127 from reaching isprint as negative values, which is undefined.
    if (n > 2 && s[n - 2] == '/' && std::isprint((unsigned char)s[n - 1])) {
        item->shortcut = s[n - 1];
        s.resize(n - 2);
    }
    item->text = gensym(s.c_str());
}

/* The item's text in the form it was given. */
std::string item_source(const mbitem *item)
{
    // The inverse of parse_item: disabled "Save" with shortcut S becomes "(Save/S" again, so a
    // saved script reads back to the same record.
    std::string s = item->enabled ? "" : "(";
    s += item->text->name;
    if (item->shortcut)
        s += std::string("/") + item->shortcut;
    return s;
}

/* ---- the box's slots ---- */

void init_fields(t_menubar *x)
{
    // Sets the defaults a new box starts with, and those an edited script is applied over. It
    // leaves items, commands, outlets, count and flags alone, so apply_script has to clear the
    // items itself.
    x->abouttext = gensym("About Vek");
    x->openitem = x->newitem = x->saveasitem = 0;
    x->closeitem = 1;
    static const char *const titles[] = {"Application", "File", "Edit", "Window"};
    static const char *const lookups[] = {"", "customfile", "customedit", ""};
    static const char *const menus[] = {"", "customfilemenu", "customeditmenu", "windowmenu"};
    for (long i = 0; i < kMaxMenus; ++i) {
        mbslot &s = x->slots[i];
        s.used = i < 4;
        s.title = i < 4 ? gensym(titles[i]) : VEK_SYM("");
        s.lookupname = i < 4 ? gensym(lookups[i]) : VEK_SYM("");
        // Own menus get a unique name, so the menus of two boxes can't collide. The first four use
        // fixed names, through which menu_of finds the shared menus.
        s.menuname = i < 4 ? gensym(menus[i]) : symbol_unique();
    }
}

void free_items(t_menubar *x)
{
    for (long i = 0; i < kMaxMenus; ++i) {
        for (mbitem *item : x->slots[i].items)
            delete item;
        x->slots[i].items.clear();
    }
    // The map points at the records just deleted, so it has to be emptied with them.
    x->itemsbyid->clear();
}

/* ---- building ---- */

void rc_item(object *x, symbol *s, long argc, atom *argv);

/* The receiver answers the command's message (it gets no other way). */
void receive_command(symbol *name)
{
    // Command names are unique symbols made at build time, so their methods can't be listed when
    // the class is set up. The lookup keeps a name from being added twice.
    if (!class_mess(s_receiverclass, name))
        class_addmethod(s_receiverclass, (method)rc_item, name->name, ATOM_GIMME, 0);
}


t_jmenu *menu_of(t_menubar *x, long slot)
{
    mbslot &s = x->slots[slot];
    // Slots from 4 up hold their own menu, null until built. The lower ones are looked up by name
    // on each call, so no pointer to a shared menu is kept in the box.
    return slot >= kFirstOwnMenu - 1 ? s.menu : jmenu_lookup(s.menuname);
}

/* The command of one item, added to the built menu. */
void make_command(t_menubar *x, long slot, mbitem *item)
{
    // Without a menu nothing is created, so a command on the slot's list implies that its menu was
    // there when the command was made.
    t_jmenu *menu = menu_of(x, slot);
    if (!menu)
        return;
    // The shortcut as a one-character string, for gensym; with no shortcut the key symbol passed
    // is null.
    const char key[2] = {item->shortcut, 0};
    // "menubar" is the symbol whose thing is the receiver, set in menubar_initclass. The receiver
    // turns the command into an "itemchosen" notification.
    _jcommand *c = jcommand_new(symbol_unique(), item->text, VEK_SYM("menubar"), nullptr, nullptr, nullptr, nullptr,
                                item->shortcut ? gensym(key) : nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, nullptr);
    if (!c)
        return;
    // Listed before it is added to the menu, so remove_commands frees the command even when
    // jmenu_add returns null.
    x->slots[slot].commands.push_back(c);
    receive_command(c->name);
    if (t_jmenuitem *mi = jmenu_add(menu, c)) {
        if (!item->enabled)
            jmenuitem_enable(mi, 0);
        (*x->itemsbyid)[mi->id] = item;
    }
}

void remove_commands(t_menubar *x, long slot)
{
    mbslot &s = x->slots[slot];
    t_jmenu *menu = menu_of(x, slot);
    for (_jcommand *c : s.commands) {
        // The menu has to let go of its items for this command before the command is freed, or
        // they would refer to freed memory.
        jmenu_clearcommands(menu, c);
        jcommand_free(c);
    }
    s.commands.clear();
}

void build_slot(t_menubar *x, long slot)
{
    // Starting from an empty slot means a rebuild doesn't add the items a second time, which
    // matters for the shared File and Edit menus that outlive the box's build.
    remove_commands(x, slot);
    for (mbitem *item : x->slots[slot].items) {
        // An item from "append" therefore lasts for one installed period: after a restore its
        // record is still there, but the next install passes over it. Items from the script and
        // from "appendpermanent" are built each time.
        if (item->transient && !item->pending)
            continue; /* built once, when it was appended */
        item->pending = 0;
        make_command(x, slot, item);
    }
}

void destroy_menus(t_menubar *x)
{
    for (long i = 0; i < kMaxMenus; ++i) {
        // Has to come before the menu is freed, since menu_of hands remove_commands this same
        // pointer.
        remove_commands(x, i);
        // A reference to the slot's field, so that setting own to null clears the slot and a later
        // build makes a new menu.
        if (t_jmenu *&own = x->slots[i].menu) {
            object_free(own);
            own = nullptr;
        }
    }
    x->itemsbyid->clear();
}

void add_shared_menu(t_menubar *x, const char *name)
{
    if (t_jmenu *m = jmenu_lookup(gensym(name)))
        jmenubar_addmenu(x->bar, m, 0);
}

void build(t_menubar *x)
{
    if (jcommand_lookup(VEK_SYM("customabout")))
        jmenu_command_settext(VEK_SYM("customabout"), x->abouttext->name);
    if (x->bar)
        object_free(x->bar);
    x->bar = nullptr;
    if (_dictionary *interface = jmenu_interface_getdictionary()) {
        object *d = nullptr;
        if (dictionary_getdictionary(interface, VEK_SYM("menubar"), &d) == VEK_ERR_NONE && d)
            x->bar = jmenubar_fromdictionary((_dictionary *)d, VEK_SYM("menus_menubar"), VEK_SYM("menus_menubar"));
    }
    // Must precede the build_slot calls, which fill the map with the ids of this build.
    x->itemsbyid->clear();
    jcommand_enable(jcommand_lookup(VEK_SYM("close")), x->closeitem == 1);
    build_slot(x, SLOT_FILE);
    // Bit 1 of flags disables "overdrive" and bit 2 disables "resume", so flags 3 disables both.
    // restore enables both again whatever the flags say.
    jmenu_command_enable(VEK_SYM("overdrive"), !(x->flags & 1));
    jmenu_command_enable(VEK_SYM("resume"), !(x->flags & 2));
    build_slot(x, SLOT_EDIT);
    // Own menus are added in slot order and the window and help menus after them, so those two end
    // up to the right of the box's menus. Unused numbers leave no gap.
    for (long i = kFirstOwnMenu - 1; i < x->count; ++i) {
        mbslot &s = x->slots[i];
        if (!s.used)
            continue;
        if (!s.menu)
            s.menu = jmenu_new(s.menuname, s.title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                               nullptr);
        build_slot(x, i);
        if (x->bar)
            jmenubar_addmenu(x->bar, s.menu, 0);
    }
    if (x->bar) {
        add_shared_menu(x, "windowmenu");
        add_shared_menu(x, "customhelpmenu");
    }
}

/* ---- installing ---- */

VekMenuModel *model() { return sysmenu_getbar(); }

void clear_model(VekMenuModel *m)
{
    // Works from the last menu back until the count is 0. The application menu is reached through
    // its own accessor and so is removed separately.
    while (m->getNumMenus() > 0)
        m->removeMenu(m->getMenu(m->getNumMenus() - 1));
    if (_jm *app = m->getApplicationMenu())
        m->removeMenu(app);
}

void install(t_menubar *x, symbol *, long, atom *)
{
    VekMenuModel *m = model();
    if (x->installed || !m)
        return;
    // When another box is already showing its menus, the model holds that box's set and not the
    // application's. The first box's record is then kept, so a restore still brings back the
    // application's bar.
    if (!s_appbar.held) {
        s_appbar.held = true;
        s_appbar.menus.clear();
        for (int i = 0; i < m->getNumMenus(); ++i)
            s_appbar.menus.push_back(m->getMenu(i));
        s_appbar.application = m->getApplicationMenu();
    }
    // Has to follow the remembering above, which reads the menus out of the model that this
    // empties.
    clear_model(m);
    build(x);
    VEK_SYM("closetarget")->thing = x;
    sysmenu_setbar(m);
    x->installed = 1;
    // From here the receiver's notifications arrive in mb_notify, which ignores them unless
    // installed is set.
    object_attach_byptr_register(x, s_receiver, VEK_SYM("nobox"));
}

void restore(t_menubar *x, symbol *, long, atom *)
{
    // Makes restore harmless to repeat, as mb_free and apply_script may call it on a box that is
    // not showing.
    if (!x->installed)
        return;
    object_detach_byptr(x, s_receiver);
    x->installed = 0;
    // Cleared only when it is still this box, since another box installed later may have taken it
    // over.
    if (VEK_SYM("closetarget")->thing == x)
        VEK_SYM("closetarget")->thing = nullptr;
    VekMenuModel *m = model();
    if (!s_appbar.held || !m)
        return;
    // Undoes what build did to commands that the whole application shares; without this they would
    // stay disabled after the box is gone.
    jmenu_command_enable(VEK_SYM("overdrive"), 1);
    jmenu_command_enable(VEK_SYM("resume"), 1);
    jcommand_enable(jcommand_lookup(VEK_SYM("close")), 1);
    destroy_menus(x);
    clear_model(m);
    // The application menu goes back first, then the others in the order they were read, which
    // gives the original order from left to right.
    if (s_appbar.application)
        m->insertMenu(s_appbar.application);
    for (_jm *menu : s_appbar.menus)
        m->insertMenu(menu);
    // Drops held as well, so the next install remembers the bar afresh instead of reusing old
    // pointers.
    s_appbar = {};
    sysmenu_setbar(m);
}

/* ---- script messages ---- */

bool reading(t_menubar *x, symbol *s)
{
    if (!x->inscript)
        object_error((object *)x, "%s: not reading a script", s->name);
    return x->inscript;
}

bool numbered(t_menubar *x, symbol *s, long argc, atom *argv)
{
    // Accepts a float as well as an integer; callers read it with atom_getlong. Callers that need
    // two numbers call this again with argc - 1 and argv + 1.
    if (argc < 1 || (atom_gettype(argv) != ATOM_LONG && atom_gettype(argv) != ATOM_FLOAT)) {
        object_error((object *)x, "%s: bad or missing arguments", s->name);
        return false;
    }
    return true;
}

mbitem *new_item(t_menubar *x, long slot, long number, long argc, atom *argv)
{
    // Starts enabled, permanent and not pending; parse_item fills in the text, shortcut and
    // enabled state, and mb_append may then change the last two flags.
    auto *item = new mbitem{slot, number, nullptr, 0, 1, 0, 0};
    parse_item(x, argc, argv, item);
    x->slots[slot].items.push_back(item);
    return item;
}

void mb_about(t_menubar *x, symbol *, long argc, atom *argv)
{
    // "about" opens the script, which is why mb_save writes it before the lines that reading()
    // guards. A script without it gets an error for each of those lines.
    x->inscript = 1;
    x->abouttext = gensym(joined(x, argc, argv).c_str());
}

void add_standard(t_menubar *x, symbol *s, long argc, atom *argv, long slot)
{
    if (reading(x, s) && numbered(x, s, argc, argv))
        new_item(x, slot, atom_getlong(argv), argc - 1, argv + 1);
}

void mb_file(t_menubar *x, symbol *s, long argc, atom *argv) { add_standard(x, s, argc, argv, SLOT_FILE); }
void mb_edit(t_menubar *x, symbol *s, long argc, atom *argv) { add_standard(x, s, argc, argv, SLOT_EDIT); }

void mb_menutitle(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s) || !numbered(x, s, argc, argv))
        return;
    const long n = (long)atom_getlong(argv);
    if (n < kFirstOwnMenu) {
        object_error((object *)x, "menutitle: index must be >= 5 (was %ld)", n);
        return;
    }
    // With a count of 8, menus 5 to 8 can be titled and 9 is refused. The array has room for 64,
    // but slots past count have no outlet.
    if (n > x->count) {
        object_error((object *)x, "menutitle: index must be <= %ld (was %ld)", x->count, n);
        return;
    }
    mbslot &slot = x->slots[n - 1];
    slot.used = 1;
    slot.title = gensym(joined(x, argc - 1, argv + 1).c_str());
    slot.lookupname = slot.title;
}

/* The slot of own menu n when it is named, else -1 with the error. */
long own_slot(t_menubar *x, const char *sel, long n)
{
    // The title must come before the items: used is set by menutitle, so an item line ahead of its
    // menu's title is refused. sel only selects the wording of the error.
    if (n >= kFirstOwnMenu && n <= x->count && x->slots[n - 1].used)
        return n - 1;
    if (!std::strcmp(sel, "item"))
        object_error((object *)x, "item: menu %ld not initialized with menutitle message", n);
    else
        object_error((object *)x, "append: menu %ld not initialized", n);
    return -1;
}

void mb_item(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s) || !numbered(x, s, argc, argv) || !numbered(x, s, argc - 1, argv + 1))
        return;
    // For "item 5 3 Foo/F", n is 5 and number 3, so the record goes to slot 4 with text "Foo" and
    // shortcut F, and choosing it sends 3 out of the fifth outlet.
    const long n = (long)atom_getlong(argv), number = (long)atom_getlong(argv + 1);
    if (number < 1) {
        object_error((object *)x, "item: %ld illegal as item number", number);
        return;
    }
    const long slot = own_slot(x, "item", n);
    if (slot >= 0)
        new_item(x, slot, number, argc - 2, argv + 2);
}

void mb_end(t_menubar *x)
{
    // scriptread is set only if an "about" had opened the script. Giving up #X below stops later
    // script lines from reaching this box.
    if (x->inscript)
        x->scriptread = 1;
    x->inscript = 0;
    if (X()->thing == x)
        X()->thing = nullptr;
}

/* ---- other messages ---- */

void mb_int(t_menubar *x, t_atom_long n)
{
    // Deferred, so the menus are not rebuilt inside the call that delivered the number. install
    // and restore have the four arguments defer passes on.
    defer(x, (method)(n ? install : restore), nullptr, 0, nullptr);
}

void mb_open(t_menubar *x, t_atom_long n) { x->openitem = (long)n; }
void mb_newitem(t_menubar *x, t_atom_long n) { x->newitem = (long)n; }
void mb_saveas(t_menubar *x, t_atom_long n) { x->saveasitem = (long)n; }

void mb_closeitem(t_menubar *x, symbol *, long argc, atom *argv)
{
    // Reads as (no argument or nonzero) ? 1 : -1, so a bare "closeitem" enables and "closeitem 0"
    // disables.
    x->closeitem = argc < 1 || atom_getlong(argv) != 0 ? 1 : -1;
}

void mb_append(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (!numbered(x, s, argc, argv) || !numbered(x, s, argc - 1, argv + 1))
        return;
    const long n = (long)atom_getlong(argv), number = (long)atom_getlong(argv + 1);
    if (number < 1) {
        object_error((object *)x, "append: %ld illegal as item number", number);
        return;
    }
    const long slot = own_slot(x, "append", n);
    if (slot < 0)
        return;
    mbitem *item = new_item(x, slot, number, argc - 2, argv + 2);
    // "appendpermanent" shares this method; its items are saved with the script and rebuilt at
    // each install.
    item->transient = s == VEK_SYM("append");
    item->pending = item->transient && !x->installed;
    // While installed the item joins the live menu at once. Otherwise the record waits for the
    // next build.
    if (x->installed && x->slots[slot].menu) {
        make_command(x, slot, item);
        jm_update();
    }
}

/* "checkitem" / "enableitem" menu item flag: on the built menu item. */
void set_item_state(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (argc < 3)
        return;
    const long n = (long)atom_getlong(argv), number = (long)atom_getlong(argv + 1);
    const long flag = (long)atom_getlong(argv + 2);
    long slot = -1;
    // Here 1 and 2 stand for File and Edit, unlike the own menus, where menu n is slot n - 1.
    // Numbers 3, 4 and those past count leave slot at -1, and the message does nothing.
    if (n == 1 || n == 2)
        slot = n == 1 ? (long)SLOT_FILE : (long)SLOT_EDIT;
    else if (n >= kFirstOwnMenu && n <= x->count)
        slot = n - 1;
    t_jmenu *menu = slot >= 0 ? menu_of(x, slot) : nullptr;
    if (!menu)
        return;
    for (t_jmenuitem *mi : *menu->items) {
        // Shared menus also hold entries that are not the box's, which have no id in the map and
        // are skipped. There is no break, so all items with the same number change together.
        auto it = x->itemsbyid->find(mi->id);
        if (it == x->itemsbyid->end() || it->second->item != number || it->second->menu != slot)
            continue;
        // Changes the built item only. The record keeps the enabled state from its text, so the
        // next build starts from that again.
        if (s == VEK_SYM("checkitem"))
            jmenu_checkitem(menu, mi->position, flag);
        else
            jmenuitem_enable(mi, flag != 0);
    }
    if (x->installed)
        jm_update();
}

void mb_markitem(t_menubar *x, symbol *, long, atom *) { object_error((object *)x, "markitem no longer supported"); }

void insert_line(binbuf *b, std::vector<atom> line)
{
    // The line is taken by value, so callers can pass a braced list and data() is still writable.
    binbuf_insert(b, nullptr, (long)line.size(), line.data());
}

atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom long_atom(t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

/* Appends a text as the atoms it reads as. */
void append_text(std::vector<atom> &line, const std::string &text)
{
    long n = 0;
    atom *av = nullptr;
    if (!text.empty() && atom_setparse(&n, &av, text.c_str()) == VEK_ERR_NONE)
        line.insert(line.end(), av, av + n);
    sysmem_freeptr(av);
}

void write_items(t_menubar *x, binbuf *b, long slot, const char *sel, long menunumber)
{
    // Gives lines such as "#X item 5 3 Foo/F" for own menus. File and Edit pass menunumber 0,
    // which leaves the menu number out, as mb_file and mb_edit expect.
    for (const mbitem *item : x->slots[slot].items) {
        if (item->transient)
            continue;
        std::vector<atom> line = {sym_atom("#X"), sym_atom(sel)};
        if (menunumber)
            line.push_back(long_atom(menunumber));
        line.push_back(long_atom(item->item));
        append_text(line, item_source(item));
        insert_line(b, line);
    }
}

void mb_save(t_menubar *x, binbuf *b)
{
    // The "#N" line creates a box with its count and flags. The editor's text is applied to a box
    // that exists already, so it goes without.
    if (!x->editing)
        insert_line(b, {sym_atom("#N"), sym_atom("menubar"), long_atom(x->count), long_atom(x->flags)});
    std::vector<atom> about = {sym_atom("#X"), sym_atom("about")};
    append_text(about, x->abouttext->name);
    insert_line(b, about);
    const struct {
        const char *name;
        long value;
    } numbers[] = {{"open", x->openitem}, {"newitem", x->newitem}, {"saveas", x->saveasitem}};
    for (const auto &n : numbers)
        if (n.value)
            insert_line(b, {sym_atom("#X"), sym_atom(n.name), long_atom(n.value)});
    // The bare form reads back as 1 and the form with 0 as -1, matching mb_closeitem.
    if (x->closeitem == 1)
        insert_line(b, {sym_atom("#X"), sym_atom("closeitem")});
    else if (x->closeitem == -1)
        insert_line(b, {sym_atom("#X"), sym_atom("closeitem"), long_atom(0)});
    write_items(x, b, SLOT_FILE, "file", 0);
    write_items(x, b, SLOT_EDIT, "edit", 0);
    for (long i = kFirstOwnMenu - 1; i < x->count; ++i) {
        if (!x->slots[i].used)
            continue;
        std::vector<atom> title = {sym_atom("#X"), sym_atom("menutitle"), long_atom(i + 1)};
        append_text(title, x->slots[i].title->name);
        insert_line(b, title);
        write_items(x, b, i, "item", i + 1);
    }
    insert_line(b, {sym_atom("#X"), sym_atom("end")});
}

/* The script as the editor shows it: no header line. */
std::string script_text(t_menubar *x)
{
    binbuf *b = binbuf_new();
    x->editing = 1;
    mb_save(x, b);
    x->editing = 0;
    t_handle text = sysmem_newhandle(0);
    long size = 0;
    std::string s;
    if (text && binbuf_totext(b, text, &size) == VEK_ERR_NONE && *text)
        s.assign(*text, (size_t)size);
    if (text)
        sysmem_freehandle(text);
    freeobject(b);
    // Trailing zero bytes are not part of the script and would count as a difference when
    // mb_dblclick compares the texts.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

/* Applies an edited script: the box starts again from its defaults. */
void apply_script(t_menubar *x, const std::string &text)
{
    binbuf *b = binbuf_new();
    if (!b)
        return;
    char *chars = const_cast<char *>(text.c_str());
    // The text is read before the box is touched, so a failure here leaves the menus and records
    // as they were.
    if (binbuf_text(b, &chars, (long)text.size()) != VEK_ERR_NONE) {
        object_error((object *)x, "can't read the edited script");
        freeobject(b);
        return;
    }
    const bool was = x->installed;
    // Taken down while the old commands and records still exist, and put back at the end from the
    // new ones.
    if (was)
        restore(x, nullptr, 0, nullptr);
    void *saved = X()->thing;
    // The script's "#X" lines go to whatever #X points at, so it has to be this box while the text
    // is evaluated.
    X()->thing = x;
    destroy_menus(x);
    free_items(x);
    for (long i = kFirstOwnMenu - 1; i < kMaxMenus; ++i)
        x->slots[i].used = 0;
    init_fields(x);
    x->inscript = 0;
    binbuf_eval(b, 0, nullptr, nullptr);
    // Puts back the earlier target, except when that was this box, whose script has now been read.
    X()->thing = saved == x ? nullptr : saved;
    freeobject(b);
    if (was)
        install(x, nullptr, 0, nullptr);
}

/* The box-editor dialog: the script as text, OK and Cancel, answered
 * through the one question function. */
bool edit_text(const char *title, std::string &text, void *view)
{
    VekQuestion q;
    q.kind = VekQuestionKind::text;
    q.view = view;
    q.message = title;
    q.hasField = true;
    q.multiline = true;
    q.text = text;
    q.setButton(1, "OK");
    q.setButton(2, "Cancel");
    q.escapeButton = 2;
    VekAnswer a = vek_question_ask(q);
    // text is changed only on OK, so after Cancel or Escape the caller still has what it passed
    // in.
    if (a.button != 1)
        return false;
    text = a.text;
    return true;
}

void mb_dblclick(t_menubar *x)
{
    const std::string before = script_text(x);
    std::string text = before;
    // Cancelling, or pressing OK on unchanged text, neither marks the patcher dirty nor rebuilds
    // the menus.
    if (!edit_text("menubar script", text, nullptr) || text == before)
        return;
    if (x->home)
        jpatcher_set_dirty((_jpatcher *)x->home, 1);
    apply_script(x, text);
}

long mb_enableclose(t_menubar *x) { return x->closeitem == 1; }

void send_file(t_menubar *x, long n) { outlet_int(x->slots[SLOT_FILE].out, n); }

/* The patcher of the front window's view, or null. */
object *front_patcher()
{
    object *window = interface_gettopwindow();
    object *view = window ? (object *)object_method(window, VEK_SYM("getassoc")) : nullptr;
    return view ? (object *)object_attr_getobj(view, VEK_SYM("patcher")) : nullptr;
}

void mb_notify(t_menubar *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The first test drops notifications from other senders, the second those that arrive while
    // the box's menus are not showing.
    if (sender != s_receiver || !x->installed)
        return;
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (msg == VEK_SYM("itemchosen")) {
        // data carries the menu-item id as an integer, not an address. An id with no record is
        // ignored.
        auto it = x->itemsbyid->find((t_atom_long)data);
        if (it == x->itemsbyid->end())
            return;
        mbslot &slot = x->slots[it->second->menu];
        if (slot.used && slot.out)
            outlet_int(slot.out, it->second->item);
    } else if (msg == VEK_SYM("customabout")) {
        outlet_int(x->slots[SLOT_APP].out, 1);
    } else if (msg == VEK_SYM("customnew")) {
        // A nonzero number from the script replaces the standard action: it goes out of the File
        // outlet and no patcher is made. Open and save below follow the same pattern.
        if (x->newitem)
            send_file(x, x->newitem);
        else if (vek)
            object_method(vek, VEK_SYM("newjpatcher"));
    } else if (msg == VEK_SYM("customopen")) {
        if (x->openitem)
            send_file(x, x->openitem);
        else if (vek)
            object_method(vek, VEK_SYM("jopen"));
    } else if (msg == VEK_SYM("customsaveas") || msg == VEK_SYM("customsave")) {
        const bool as = msg == VEK_SYM("customsaveas");
        if (x->saveasitem)
            send_file(x, as ? x->saveasitem : x->saveasitem - 1);
        else if (object *p = front_patcher())
            object_method(p, as ? VEK_SYM("windsaveas") : VEK_SYM("windsave"));
    } else if (msg == VEK_SYM("windowmenuindex")) {
        outlet_int(x->slots[SLOT_WINDOW].out, (t_atom_long)data);
    } else if (msg == VEK_SYM("backtovek")) {
        // restore detaches from the receiver, which is in the middle of notifying this box, and
        // frees the built menus, so it is put off until later.
        defer_low(x, (method)restore, nullptr, 0, nullptr);
    }
}

void mb_assist(t_menubar *x, void *, long kind, long index, char *text)
{
    if (kind == 1) { /* an inlet */
        std::snprintf(text, 256, "1 Enables Menus, 0 Disables Menus");
        return;
    }
    // Untitled slots fall through to the number, counted from 1: index 6 reads "Menu 7 Item Index
    // Chosen".
    symbol *title = index >= 0 && index < x->count ? x->slots[index].title : nullptr;
    if (title && *title->name)
        std::snprintf(text, 256, "%s Menu Item Index Chosen", title->name);
    else
        std::snprintf(text, 256, "Menu %ld Item Index Chosen", index + 1);
}

void *mb_new(symbol *, long argc, atom *argv)
{
    t_menubar *x = (t_menubar *)object_alloc(s_class);
    if (!x)
        return nullptr;
    long count = argc > 0 ? (long)atom_getlong(argv) : 4;
    // Anything below 5 gives the four standard menus alone and anything above 64 gives 64: 3
    // becomes 4, 100 becomes 64.
    x->count = count < 5 ? 4 : count > kMaxMenus ? kMaxMenus : count;
    x->flags = argc > 1 ? (long)atom_getlong(argv + 1) : 0;
    x->slots = new mbslot[kMaxMenus];
    x->itemsbyid = new std::unordered_map<t_atom_long, mbitem *>();
    x->home = (object *)VEK_SYM("#P")->thing;
    init_fields(x);
    // Runs from the last slot down so that slot 0 ends up with the leftmost outlet and outlets
    // follow menu order.
    for (long i = x->count; i-- > 0;)
        x->slots[i].out = intout(x); /* each new outlet goes to the left */
    // Lets the "#X" lines that follow the box's creation line in a saved patcher reach this box,
    // until "end".
    X()->thing = x;
    return x;
}

void mb_free(t_menubar *x)
{
    restore(x, nullptr, 0, nullptr);
    // Needed even after restore, which returns before destroying the menus when no application bar
    // is remembered.
    destroy_menus(x);
    if (x->bar)
        object_free(x->bar);
    free_items(x);
    // Only these slots have names from symbol_unique; the first four use ordinary shared symbols.
    for (long i = kFirstOwnMenu - 1; i < kMaxMenus; ++i)
        symbol_unique_release(x->slots[i].menuname);
    // The steps above all read the slots, so the array goes after them.
    delete[] x->slots;
    delete x->itemsbyid;
    if (X()->thing == x)
        X()->thing = nullptr;
    // Symbols outlive the box, so a thing left pointing here would dangle.
    if (VEK_SYM("closetarget")->thing == x)
        VEK_SYM("closetarget")->thing = nullptr;
}

/* ---- the menu receiver ---- */

const char *const kNamedChoices[] = {"customabout", "customnew",  "customopen", "customclose",
                                     "customsaveas", "customsave", "backtovek"};

/* A named command of the custom menus: a notification of its name. */
void rc_named(object *x, symbol *s, long, atom *) { object_notify(x, s, nullptr); }

void rc_windowmenuindex(object *x, symbol *s, long argc, atom *argv)
{
    object_notify(x, s, (void *)(t_ptr_int)(argc > 0 ? atom_getlong(argv) : 0));
}

/* An item's command with the chosen menu-item id. */
void rc_item(object *x, symbol *, long argc, atom *argv)
{
    // Anything without an integer first is dropped. The id travels in the pointer-sized data
    // argument, and mb_notify casts it back.
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG)
        object_notify(x, VEK_SYM("itemchosen"), (void *)(t_ptr_int)atom_getlong(argv));
}

} // namespace

VEK_BEGIN_C

void menubar_initclass(void)
{
    // A second call does nothing, so there is one class and one receiver for all boxes.
    if (s_class)
        return;
    vekclass *c = class_new("menubar", (method)mb_new, (method)mb_free, sizeof(t_menubar), nullptr, ATOM_GIMME, 0);
    const struct {
        const char *name;
        method fn;
    } gimme[] = {{"about", (method)mb_about},         {"apple", (method)mb_about},
                 {"file", (method)mb_file},           {"edit", (method)mb_edit},
                 {"menutitle", (method)mb_menutitle}, {"item", (method)mb_item},
                 {"closeitem", (method)mb_closeitem}, {"append", (method)mb_append},
                 {"appendpermanent", (method)mb_append}, {"checkitem", (method)set_item_state},
                 {"enableitem", (method)set_item_state}, {"markitem", (method)mb_markitem}};
    for (const auto &m : gimme)
        class_addmethod(c, m.fn, m.name, ATOM_GIMME, 0);
    class_addmethod(c, (method)mb_end, "end", 0);
    class_addmethod(c, (method)mb_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)mb_open, "open", ATOM_LONG, 0);
    class_addmethod(c, (method)mb_newitem, "newitem", ATOM_LONG, 0);
    class_addmethod(c, (method)mb_saveas, "saveas", ATOM_LONG, 0);
    class_addmethod(c, (method)mb_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)restore, "stop", ATOM_CANT, 0);
    class_addmethod(c, (method)mb_save, "save", ATOM_CANT, 0);
    class_addmethod(c, (method)mb_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)mb_enableclose, "enableclose", ATOM_CANT, 0);
    class_addmethod(c, (method)mb_assist, "assist", ATOM_CANT, 0);
    class_register(VEK_SYM("box"), c);
    s_class = c;

    s_receiverclass = class_new("mbreceiver", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(s_receiverclass, (method)rc_item, "anything", ATOM_GIMME, 0);
    for (const char *name : kNamedChoices)
        class_addmethod(s_receiverclass, (method)rc_named, name, ATOM_GIMME, 0);
    class_addmethod(s_receiverclass, (method)rc_windowmenuindex, "windowmenuindex", ATOM_GIMME, 0);
    class_register(VEK_SYM("nobox"), s_receiverclass);
    // Every installed box attaches to this one object and gets its choices as notifications. It is
    // registered under "nobox", the name space install gives when attaching.
    s_receiver = (object *)object_alloc(s_receiverclass);
    object_register(VEK_SYM("nobox"), symbol_unique(), s_receiver);
    // Commands made with the target "menubar" reach the receiver through this symbol.
    VEK_SYM("menubar")->thing = s_receiver;
}

VEK_END_C
