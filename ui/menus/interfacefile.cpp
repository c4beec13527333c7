/* Reading the interface definition file into the command model. The
 * lists are read in a fixed order (commands, menus, the menu bar, controls,
 * command groups, toolbars, toolbar groups) and names are resolved while
 * reading, so a menu can name only commands and menus read before it. The
 * "interface" dictionary is kept for the whole run; per-patcher bars read
 * its "menubar" entry again. The key commands beside it
 * ("vekkeycommands.txt") are "vek" messages, sent as they are read. */
#include "ui/menus/jmenu_private.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/fileops.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/regularfile.h"
#include "kernel/data/dictsyntax.h"

#include <cctype>
#include <cstring>
#include <map>
#include <tuple>
#include <string>

namespace {

/* An interface file is read only when it is a regular file within this size. */
constexpr size_t INTERFACE_FILE_MAX = 16u << 20;

// Owned here: a later reading frees it when it installs another dictionary.
_dictionary *s_interface;
// The bar of the latest reading that had a "menubar" entry. A reading without one leaves it in
// place.
t_jmenubar *s_appbar;

symbol *sym(_dictionary *d, const char *key, symbol *def)
{
    // The default comes back as it was passed, so a caller can tell an absent key by passing null,
    // or get the "none" symbol by passing jmenu_none(). A key that yields no text counts as
    // absent.
    symbol *key_s = gensym(key);
    if (!dictionary_hasentry(d, key_s))
        return def;
    const char *text = nullptr;
    dictionary_getstring(d, key_s, &text);
    return text ? gensym(text) : def;
}

/* A scalar key, or its "_mac" variant when the key itself is absent. */
symbol *sym_mac(_dictionary *d, const char *key, symbol *def)
{
    // Presence alone decides. A key that is there but holds no text gives the default, and its
    // "_mac" variant is not tried.
    if (dictionary_hasentry(d, gensym(key)))
        return sym(d, key, def);
    return sym(d, (std::string(key) + "_mac").c_str(), def);
}

t_atom_long num(_dictionary *d, const char *key, t_atom_long def)
{
    // Starting from the default means an absent key needs no branch of its own.
    t_atom_long v = def;
    if (dictionary_hasentry(d, gensym(key)))
        dictionary_getlong(d, gensym(key), &v);
    return v;
}

t_atom_long num_mac(_dictionary *d, const char *key, t_atom_long def)
{
    if (dictionary_hasentry(d, gensym(key)))
        return num(d, key, def);
    return num(d, (std::string(key) + "_mac").c_str(), def);
}

double real(_dictionary *d, const char *key, double def)
{
    double v = def;
    if (dictionary_hasentry(d, gensym(key)))
        dictionary_getfloat(d, gensym(key), &v);
    return v;
}

/* A list key: K_runtime, K_runtime_mac, K, K_mac, the first present. The
 * names come back as symbols (string objects by their text); the key used
 * in *used. */
std::vector<atom> names(_dictionary *d, const std::string &key, std::string *used = nullptr)
{
    std::vector<atom> out;
    // The first key present ends the search even when its list is empty. With both
    // "commands_runtime" and "commands" in the dictionary, an empty "commands_runtime" gives an
    // empty list.
    for (const std::string &k : {key + "_runtime", key + "_runtime_mac", key, key + "_mac"}) {
        if (!dictionary_hasentry(d, gensym(k.c_str())))
            continue;
        long n = 0;
        atom *av = nullptr;
        dictionary_copyatoms(d, gensym(k.c_str()), &n, &av);
        // The atoms are a copy that belongs to this function, so they are taken into the vector
        // before being freed.
        out.assign(av, av + n);
        sysmem_freeptr(av);
        if (used)
            *used = k;
        return out;
    }
    return out;
}

// The cast keeps bytes above 127 positive: 0xE9 gives 233, not -23. Only the first byte counts,
// also for a character stored in several.
t_atom_long first_char(symbol *s) { return jmenu_isnone(s) ? 0 : (unsigned char)s->name[0]; }

// Null passes through, so an optional caption that is absent stays absent instead of being
// translated.
symbol *translated(symbol *s) { return s ? symbol_tr(s) : s; }

/* Each dictionary element of an array entry. */
template <typename F> void each_dictionary(_dictionary *d, const char *key, F fn)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE)
        return;
    // The elements are gathered before the first callback runs, so nothing a callback does can
    // disturb the walk over the array. Elements that are not dictionaries are skipped without a
    // message.
    std::vector<object *> dicts;
    for (long i = 0; i < n; ++i)
        if (av[i].a_type == ATOM_OBJ && object_classname(av[i].a_w.w_obj) == VEK_SYM("dictionary"))
            dicts.push_back(av[i].a_w.w_obj);
    for (object *o : dicts)
        fn((_dictionary *)o);
}

/* The commands of one reading by their key equivalents: a key that is
 * already another command's stays that command's. The commands of the
 * menubar box's bar, which stands in for the application's while a box
 * has installed it, hold keys of their own. */
std::map<std::tuple<bool, short, t_atom_long, short, short>, symbol *> s_keys;

void keep_one_command_a_key(_jcommand *c)
{
    if (!c || c->shortcut.kind == JSHORTCUT_NONE)
        return;
    const t_jshortcut &k = c->shortcut;
    const bool boxbar = c->target == VEK_SYM("menubar");
    // The character is lowered, so "N" and "n" with the same modifiers are one key. Looking up a
    // new key creates an empty entry, which reads as not yet taken.
    symbol *&owner = s_keys[{boxbar, k.kind, (t_atom_long)std::tolower((int)k.key), k.fkey, k.modifiers}];
    // The same name may claim its key again, so a command defined twice in one file is not
    // refused. For any other command the key is removed, but the command itself stays.
    if (owner && owner != c->name) {
        object_error(nullptr, "jmenu: %s: its key is %s's already, refused", c->name->name, owner->name);
        jcommand_setshortcut(c, "");
        return;
    }
    owner = c->name;
}

void command_fromdictionary(_dictionary *d)
{
    // The message is the command's name and its only required key; an entry without it is skipped.
    symbol *name = sym(d, "message", nullptr);
    if (jmenu_isnone(name))
        return;
    symbol *none = jmenu_none();
    std::vector<_dictionary *> attrs;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("attributes"), &n, &av) == VEK_ERR_NONE)
        for (long i = 0; i < n; ++i)
            if (av[i].a_type == ATOM_OBJ && object_classname(av[i].a_w.w_obj) == VEK_SYM("dictionary"))
                attrs.push_back((_dictionary *)av[i].a_w.w_obj);
    // Only what the user reads is translated: labels and captions. The message, target and clue
    // name are looked up by name, so they must stay as written. A command without a target goes to
    // "vek".
    _jcommand *c = jcommand_new(name, translated(sym_mac(d, "label", none)), sym(d, "target", VEK_SYM("vek")),
                 sym(d, "enumtarget", nullptr), sym(d, "enummsg", none), sym(d, "invmsg", none),
                 translated(sym_mac(d, "invlabel", none)), sym_mac(d, "shortcut", none), num_mac(d, "flags", 0),
                 first_char(sym(d, "navkey", none)), sym(d, "icon", nullptr), sym(d, "downicon", nullptr),
                 translated(sym(d, "caption", nullptr)), translated(sym(d, "downcaption", nullptr)),
                 sym(d, "cluename", none), sym(d, "color", none), (long)attrs.size(), attrs.data());
    keep_one_command_a_key(c);
}

void control_fromdictionary(_dictionary *d)
{
    // Both keys are required, and the check comes before the allocation, so a refused entry leaves
    // nothing to free.
    symbol *id = sym(d, "id", nullptr), *classname = sym(d, "classname", nullptr);
    if (jmenu_isnone(id) || jmenu_isnone(classname))
        return;
    _jcontrol *x = (_jcontrol *)object_alloc(jmenu_class("jcontrol"));
    x->id = id;
    x->classname = classname;
    x->label = sym(d, "label", nullptr);
    x->updatemessage = sym(d, "updatemessage", VEK_SYM("update"));
    x->target = sym(d, "target", VEK_SYM("owner"));
    x->enabler = sym(d, "enabler", jmenu_none());
    x->extra = sym(d, "extra", jmenu_none());
    x->color = sym(d, "color", nullptr);
    x->length = num(d, "length", 100);
    x->minlength = num(d, "minlength", 100);
    x->initial = real(d, "initial", 0);
    x->min = real(d, "min", 0);
    x->max = real(d, "max", 1);
    x->flags = num(d, "flags", 0);
    // The slot is a reference into the registry. A second definition of an id frees the first
    // control and takes its place, so the last one wins.
    _jcontrol *&slot = jmenu_reg().controls[id];
    if (slot)
        object_free(slot);
    slot = x;
}

void commandgroup_fromdictionary(_dictionary *d)
{
    symbol *id = sym(d, "id", nullptr);
    if (jmenu_isnone(id))
        return;
    // An empty list still defines the group, whereas a toolbar without commands is not made at
    // all.
    std::vector<atom> list = names(d, "commands");
    jcommandgroup_new(id, (long)list.size(), list.data());
}

void toolbar_fromdictionary(_dictionary *d)
{
    std::vector<atom> list = names(d, "commands");
    if (list.empty())
        return;
    t_jtoolbar *t = jtoolbar_new(sym(d, "id", jmenu_none()), (long)list.size(), list.data());
    // Flags are written only when the entry has them; otherwise those that jtoolbar_new gave stay.
    if (dictionary_hasentry(d, VEK_SYM("flags")))
        t->flags = num(d, "flags", 0);
}

void toolbargroup_fromdictionary(_dictionary *d)
{
    symbol *id = sym(d, "id", nullptr);
    if (jmenu_isnone(id))
        return;
    symbol *none = jmenu_none();
    jtoolbargroup_new(id, sym(d, "toolbar", none), sym(d, "toptoolbar", none), sym(d, "lefttoolbar", none),
                      sym(d, "righttoolbar", none));
}

/* An interface text: 0 when it held an "interface" dictionary, which is
 * read; otherwise an error with the reason. */
t_vek_err interface_fromtext(const std::string &text, std::string &reason)
{
    _dictionary *d = nullptr;
    char why[256] = "";
    if (dictobj_dictionaryfromstring(&d, text.c_str(), 1, why) != VEK_ERR_NONE || !d) {
        // The parser's own message is preferred. The fixed text covers a failure that left none,
        // so the reason is not empty when this returns an error.
        reason = *why ? why : "not a JSON dictionary";
        return VEK_ERR_GENERIC;
    }
    object *interface = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("interface"), &interface) != VEK_ERR_NONE || !interface) {
        object_free(d);
        reason = "no \"interface\" dictionary";
        return VEK_ERR_GENERIC;
    }
    // Taken out of the outer dictionary without being freed, so that freeing d on the next line
    // does not take the "interface" dictionary with it. From then on it belongs to
    // jmenu_interface_fromdictionary.
    dictionary_chuckentry(d, VEK_SYM("interface"));
    object_free(d);
    jmenu_interface_fromdictionary((_dictionary *)interface);
    return VEK_ERR_NONE;
}

void give_fixed_ids()
{
    jmenu_command_setid(VEK_SYM("quit"), VEK_FOURCC('q','u','i','t'));
    jmenu_command_setid(VEK_SYM("about"), VEK_FOURCC('a','b','o','u'));
    jmenu_command_setid(VEK_SYM("preferences"), VEK_FOURCC('p','r','e','f'));
}

} // namespace

VEK_BEGIN_C

t_jmenu *jmenu_fromdictionary(_dictionary *d)
{
    std::vector<atom> list = names(d, "commands");
    symbol *none = jmenu_none();
    t_jmenu *m = jmenu_new(sym(d, "id", none), translated(sym_mac(d, "label", none)), sym(d, "enabler", none),
                           sym(d, "icon", nullptr), sym(d, "downicon", nullptr), translated(sym(d, "caption", nullptr)),
                           translated(sym(d, "downcaption", nullptr)), sym(d, "defaultcommand", nullptr),
                           first_char(sym(d, "navkey", none)), num(d, "flags", 0), (long)list.size(), list.data());
    return m;
}

t_jmenubar *jmenubar_fromdictionary(_dictionary *d, symbol *id, symbol *listkey)
{
    if (!d)
        return nullptr;
    // Only this exact key is read: unlike names(), there is no search through "_runtime" and
    // "_mac" variants. An absent key still gives a bar, with no menus in it.
    std::string key = listkey ? listkey->name : "menus_runtime";
    std::vector<atom> list;
    if (dictionary_hasentry(d, gensym(key.c_str()))) {
        long n = 0;
        atom *av = nullptr;
        dictionary_copyatoms(d, gensym(key.c_str()), &n, &av);
        list.assign(av, av + n);
        sysmem_freeptr(av);
    }
    // The first character of the list key chooses the position: "_menus" gives -1, "menus_runtime"
    // gives 0.
    long position = key[0] == '_' ? -1 : 0;
    return jmenubar_new(id ? id : sym(d, "id", jmenu_none()), position, (long)list.size(), list.data());
}

void jmenu_interface_fromdictionary(_dictionary *interface)
{
    jmenu_init();
    // Emptied before the commands so that a second reading does not refuse keys held by the first
    // one's commands, and again after them because only this step uses the map.
    s_keys.clear();
    each_dictionary(interface, "commands", command_fromdictionary);
    s_keys.clear();
    each_dictionary(interface, "menus", [](_dictionary *d) { jmenu_fromdictionary(d); });
    object *bar = nullptr;
    if (dictionary_getdictionary(interface, VEK_SYM("menubar"), &bar) == VEK_ERR_NONE && bar) {
        // The old bar is freed only once the new interface is known to have a "menubar" entry.
        if (s_appbar)
            object_free(s_appbar); /* its menus stay */
        s_appbar = jmenubar_fromdictionary((_dictionary *)bar, nullptr, VEK_SYM("menus_runtime"));
    }
    each_dictionary(interface, "controls", control_fromdictionary);
    each_dictionary(interface, "commandgroups", commandgroup_fromdictionary);
    each_dictionary(interface, "toolbars", toolbar_fromdictionary);
    each_dictionary(interface, "toolbargroups", toolbargroup_fromdictionary);
    // The old dictionary is released last, after everything has been read from the new one. The
    // comparison lets the dictionary in use be read again without being freed.
    if (s_interface && s_interface != interface)
        object_free(s_interface);
    s_interface = interface;
}

t_vek_err jmenu_interface_fromfile(const char *name, short path)
{
    t_fileinfo info{};
    if (!name || path_fileinfo(name, path, &info) != 0)
        return -1;
    // A ".json" name is accepted whatever file type is reported. The length must exceed 5, so a
    // file called just ".json" does not count as one.
    size_t length = std::strlen(name);
    bool json_name = length > 5 && std::strcmp(name + length - 5, ".json") == 0; /* whatever it holds */
    // A file of another type is passed over without being read, and the result 0 is not an error.
    // A missing file gives -1.
    if (info.type != VEK_FOURCC('T', 'E', 'X', 'T') && info.type != VEK_FOURCC('J', 'S', 'O', 'N') && !json_name)
        return 0;
    char native[VEK_PATH_MAX];
    std::string text, reason;
    if (path_toabsolutesystempath(path, name, native) != 0)
        return -1;
    // Both steps write into the same reason, so the message below names the cause whether the
    // reading or the parsing failed.
    t_vek_err err = regularfile_read(native, INTERFACE_FILE_MAX, text, &reason) ? interface_fromtext(text, reason)
                                                                                : (t_vek_err)VEK_ERR_GENERIC;
    if (err != VEK_ERR_NONE)
        object_error(nullptr, "%s: %s", native, reason.c_str());
    return err;
}

_dictionary *jmenu_interface_getdictionary(void) { return s_interface; }

t_jmenubar *jmenubar_application(void) { return s_appbar; }

void jmenu_interface_init(void)
{
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != 0 || !interfaces)
        return; /* the colour step has said so */
    jmenu_init();
    // Any error leads to the built-in text, which goes through the same parser and fills the same
    // tables. Its own reason is not reported.
    if (jmenu_interface_fromfile("vekinterface.json", interfaces) != VEK_ERR_NONE) {
        std::string reason;
        interface_fromtext(jmenu_builtin_interface(), reason);
        object_error(nullptr, "vekinterface.json could not be read: the built-in menus are used");
    }
    // Comes after either source has been read, so the three commands get their fixed ids in both
    // cases.
    give_fixed_ids();
    t_fileinfo keys{};
    // Read last, when the commands exist. The file is optional: without it nothing is sent and
    // nothing is reported.
    if (path_fileinfo("vekkeycommands.txt", interfaces, &keys) == 0) /* the key commands, as "vek" messages */
        startupfile("vekkeycommands.txt", interfaces, keys.type);
}

VEK_END_C
