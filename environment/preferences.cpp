/* Preferences as attributes: the defining calls, the option accessors, the
 * preferences file and the save watcher.
 *
 * The watcher exists only between start-up and shutdown, and is attached to
 * the vek object after the file was applied: values set while the file is
 * read never cause a save, and every later change of an attribute whose
 * "save" setting is on sets the watcher's one queue element, so any number
 * of changes within one main-thread pass give one write. A failed write
 * leaves the save pending, so the next one (at the latest at shutdown)
 * writes again. */
#include "environment/preferences.h"
#include "environment/vekobject/vekobj.h"
#include "environment/settingsfile.h"
#include "environment/translation.h"
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
#include "kernel/files/regularfile.h"

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ob has to stay first, because the memory object_alloc returns is used both as an object and as a
// watcher. q is owned: made in make_watcher, freed in watcher_free.
struct watcher {
    object ob;
    qelem *q;
};

// started and stopped go from false to true once and are not reset, so start-up and shutdown each
// take effect at most one time. pending means that the last attempted write failed.
struct prefstate {
    vekclass *registered = nullptr;   /* the class "vek" while its registration runs */
    std::vector<preferences_client> clients;
    _dictionary *kept = nullptr;      /* the file as read at start-up */
    _dictionary *keptsub = nullptr;   /* its "preferences" dictionary, borrowed from kept */
    _dictionary *preread = nullptr;   /* the file as the preload read it, until start-up takes it */
    short prereadfolder = 0;          /* the folder it was read from */
    vekclass *watcherclass = nullptr;
    watcher *w = nullptr;
    bool started = false, stopped = false, pending = false;
};

prefstate &P()
{
    static prefstate *s = new prefstate;
    return *s;
}

void *vek_object() { return vek_getinstance(); }

const char *const kObsoleteKeys[] = {"fallback_fontname", "objectpalette_bgcolor", "setmixerasyncmode",
                                     "politeautocompletion"};

bool is_obsolete(symbol *key)
{
    for (const char *k : kObsoleteKeys)
        if (!std::strcmp(key->name, k))
            return true;
    return false;
}

/* A text setting as one symbol: surrounding quotes (which made a text with
 * spaces one word for the message parser) are not part of it. */
symbol *setting_text(const char *text, bool translate)
{
    // The 11 characters of "Two Words" with its quotes become the 9 in between; a lone quote has n
    // 1 and stays. unquoted is declared outside the branch because text points into it until the
    // symbol is made.
    size_t n = std::strlen(text);
    std::string unquoted;
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"')
        text = unquoted.assign(text + 1, n - 2).c_str(); /* most texts have none: no copy */
    return translate ? gensym_tr(text) : gensym(text);
}

void add_sym_setting(vekclass *c, const char *name, const char *setting, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, name, setting, VEK_SYM("symbol"), 0, 1, &a);
}

void add_long_setting(vekclass *c, const char *name, const char *setting, t_atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, name, setting, VEK_SYM("long"), 0, 1, &a);
}

/* A pointer kept in a setting of type "pointer" (as its address). */
void add_pointer_setting(vekclass *c, const char *name, const char *setting, const void *p)
{
    atom a;
    atom_setlong(&a, (t_atom_long)(intptr_t)p);
    class_attr_addattr_atoms(c, name, setting, VEK_SYM("pointer"), 0, 1, &a);
}

// Reads back an address stored by add_pointer_setting, or null when the attribute has no such
// setting. The call allocates the atoms, as ac and av start at zero, and they are freed here
// whether or not a value was found.
void *pointer_setting(void *o, void *attr, const char *setting)
{
    long ac = 0;
    atom *av = nullptr;
    void *p = nullptr;
    if (object_attr_attr_getvalueof(o, attr_getname(attr), gensym(setting), &ac, &av) == VEK_ERR_NONE && ac > 0)
        p = (void *)(intptr_t)atom_getlong(av);
    sysmem_freeptr(av);
    return p;
}

// Definitions can come before the vek object exists, while its class is being registered. The
// instance's class is preferred; when neither is known the answer is null and preferences_define
// and preferences_defineoption give up.
vekclass *class_of_vek()
{
    if (void *v = vek_object())
        return object_class(v);
    return P().registered;
}

/* Hands the value an existing attribute holds to a setter installed late. */
void pass_value_to(void *attr, method setter)
{
    void *v = vek_object();
    long ac = 0;
    atom *av = nullptr;
    if (v && object_attr_getvalueof(v, attr_getname(attr), &ac, &av) == VEK_ERR_NONE && ac > 0 && av)
        ((attr_setter)setter)(v, attr, ac, av);
    sysmem_freeptr(av);
}

/* ---- the save watcher ---- */

void watcher_qfn(watcher *) { preferences_savenow(); }

void watcher_notify(watcher *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != VEK_SYM("attr_modified") || !data || !object_valid(data))
        return;
    // Setting the element only marks the work: the file is written later by watcher_qfn and not
    // inside the attribute's setter.
    if (object_attr_attr_getlong(sender, attr_getname(data), VEK_SYM("save")))
        qelem_set(x->q);
}

void watcher_free(watcher *x)
{
    if (x->q)
        qelem_free(x->q);
    x->q = nullptr;
}

void make_watcher()
{
    prefstate &s = P();
    if (s.w)
        return;
    if (!s.watcherclass) {
        vekclass *c = class_new("preferences_watcher", nullptr, (method)watcher_free, sizeof(watcher), nullptr,
                                ATOM_NOTHING, 0);
        class_addmethod(c, (method)watcher_notify, "notify", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s.watcherclass = c;
    }
    s.w = (watcher *)object_alloc(s.watcherclass);
    if (!s.w)
        return;
    s.w->q = qelem_new(s.w, (method)watcher_qfn);
    // Attaching comes last: watcher_notify uses q without a test, so no notification may arrive
    // before the element has been made.
    if (void *v = vek_object())
        object_attach_byptr(s.w, v);
}

/* ---- reading ---- */

/* A key met only in the file: a hidden, saved attribute that keeps its value. */
void add_placeholder(void *o, symbol *key)
{
    void *v = vek_object();
    // For the vek object the attribute goes on its class, where a later preferences_define finds
    // it with class_attr_get and completes it. On another object it is added to that one instance,
    // leaving the rest of its class unchanged.
    if (o == v) {
        vekclass *c = object_class(o);
        if (class_attr_get(c, key))
            return;
        class_addattr(c, attribute_new(key->name, nullptr, 0, nullptr, nullptr));
        add_long_setting(c, key->name, "save", 1);
        add_long_setting(c, key->name, "invisible", 1);
        return;
    }
    if (object_attr_get(o, key))
        return;
    object_addattr(o, attribute_new(key->name, nullptr, 0, nullptr, nullptr));
    object_attr_addattr_parse(o, key->name, "save", VEK_SYM("long"), 0, "1");
    object_attr_addattr_parse(o, key->name, "invisible", VEK_SYM("long"), 0, "1");
}

void apply_keys(void *o, _dictionary *sub)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(sub, &count, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < count; i++) {
        if (is_obsolete(keys[i]))
            continue;
        // The placeholder has to exist before the value is applied, because
        // dictionary_getattribute sets the attribute of that name on o.
        add_placeholder(o, keys[i]);
        dictionary_getattribute(sub, keys[i], keys[i], o);
    }
    dictionary_freekeys(sub, count, keys);
}

/* ---- writing ---- */

bool equals_prototype(_dictionary *proto, void *o, symbol *name)
{
    // True means that the value can be left out of the file. That holds for an equal list and for
    // an attribute with no value. Without a prototype, or a default in it to compare with, the
    // answer is false and the value is written. "1 2" against "1 2 3" differs by count alone.
    long pc = 0, oc = 0;
    atom *pv = nullptr, *ov = nullptr;
    if (!proto || dictionary_getatoms(proto, name, &pc, &pv) != VEK_ERR_NONE)
        return false;
    bool same = false;
    if (object_attr_getvalueof(o, name, &oc, &ov) == VEK_ERR_NONE) {
        if (oc <= 0) {
            same = true; /* nothing to write */
        } else if (oc == pc) {
            same = true;
            for (long i = 0; i < oc && same; i++)
                same = atom_equal(pv + i, ov + i);
        }
    }
    sysmem_freeptr(ov);
    return same;
}

bool wanted(void *o, symbol *name, long flags, _dictionary *proto)
{
    // PREFERENCES_SAVE_ALL overrides a missing "save" setting, but not the second filter: combined
    // with PREFERENCES_SAVE_NONDEFAULT, values equal to the defaults are still left out.
    if (!(flags & PREFERENCES_SAVE_ALL) && !object_attr_attr_getlong(o, name, VEK_SYM("save")))
        return false;
    return !((flags & PREFERENCES_SAVE_NONDEFAULT) && equals_prototype(proto, o, name));
}

} // namespace

/* The class "vek" before its instance exists: its registration hook
 * records it here so that definitions made from the hook reach it. */
void preferences_setregisteringclass(vekclass *c) { P().registered = c; }

VEK_BEGIN_C

/* ---- definition ---- */

vekclass *preferences_class(void) { return class_of_vek(); }

void *preferences_addattrattrs(vekclass *c, const char *name, const char *label, const char *category,
                               const char *style, char *optionpointer, preferences_notifier notifier, long flags)
{
    // The attribute must have been added to the class already, else null comes back and nothing is
    // set. Null arguments leave their settings as they were, so a repeated definition may supply
    // only some of them.
    void *attr = c && name ? class_attr_get(c, gensym(name)) : nullptr;
    if (!attr)
        return nullptr;
    if (category)
        add_sym_setting(c, name, "category", setting_text(category, true));
    if (label)
        add_sym_setting(c, name, "label", setting_text(label, true));
    if (style)
        add_sym_setting(c, name, "style", gensym(style));
    if (optionpointer)
        add_pointer_setting(c, name, "optionpointer", optionpointer);
    if (notifier)
        add_pointer_setting(c, name, "notifier", (const void *)notifier);
    // Without the flag, an "invisible" setting left by a placeholder is turned off, so a
    // preference first met in the file shows up once it is defined.
    if (flags & PREFERENCES_FLAG_INVISIBLE)
        add_long_setting(c, name, "invisible", 1);
    else if (class_attr_attr_get(c, gensym(name), VEK_SYM("invisible")))
        add_long_setting(c, name, "invisible", 0);
    if (!(flags & PREFERENCES_FLAG_NOSAVE))
        add_long_setting(c, name, "save", 1);
    return attr;
}

void *preferences_define(const char *name, const char *type, const char *label, const char *style,
                         const char *category, long attrflags, method getter, method setter, long flags)
{
    vekclass *c = class_of_vek();
    if (!c || !name)
        return nullptr;
    // The name may exist already, from an earlier definition or as a placeholder from the file.
    // The attribute and its value are then kept, and only its settings and accessors are brought
    // up to date.
    void *attr = class_attr_get(c, gensym(name));
    if (!attr) {
        class_addattr(c, attribute_new(name, type ? gensym(type) : nullptr, attrflags, getter, setter));
        return preferences_addattrattrs(c, name, label, category, style, nullptr, nullptr, flags);
    }
    preferences_addattrattrs(c, name, label, category, style, nullptr, nullptr, flags);
    // The stored value is handed to the setter while the old accessors are still in place, because
    // pass_value_to reads it through the attribute. With the new getter installed first, it would
    // get that getter's answer instead of the value from the file.
    if (setter) {
        pass_value_to(attr, setter);
        object_method(attr, VEK_SYM("setmethod"), VEK_SYM("set"), setter);
    }
    if (getter)
        object_method(attr, VEK_SYM("setmethod"), VEK_SYM("get"), getter);
    return attr;
}

void *preferences_defineoption(const char *name, const char *label, const char *category, char *optionpointer,
                               preferences_notifier notifier, long flags)
{
    vekclass *c = class_of_vek();
    if (!c || !name)
        return nullptr;
    if (!class_attr_get(c, gensym(name))) {
        method get = optionpointer ? (method)preferences_attr_getoption : nullptr;
        method set = optionpointer ? (method)preferences_attr_setoption : nullptr;
        class_addattr(c, attribute_new(name, VEK_SYM("char"), 0, get, set));
    }
    return preferences_addattrattrs(c, name, label, category, "onoff", optionpointer, notifier, flags);
}

void *preferences_class_define(vekclass *c, const char *name, const char *type, const char *label,
                               const char *style, const char *category, long, method getter, method setter,
                               long flags)
{
    if (!c || !name)
        return nullptr;
    class_addattr(c, attribute_new(name, type ? gensym(type) : nullptr, flags, getter, setter));
    return preferences_addattrattrs(c, name, label, category, style, nullptr, nullptr, flags);
}

void *preferences_class_defineoption(vekclass *c, const char *name, const char *label, const char *category,
                                     char *optionpointer, preferences_notifier notifier, long flags)
{
    if (!c || !name)
        return nullptr;
    method get = optionpointer ? (method)preferences_attr_getoption : nullptr;
    method set = optionpointer ? (method)preferences_attr_setoption : nullptr;
    class_addattr(c, attribute_new(name, VEK_SYM("char"), 0, get, set));
    return preferences_addattrattrs(c, name, label, category, "onoff", optionpointer, notifier, flags);
}

t_vek_err preferences_attr_getoption(void *o, void *attr, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The accessors are shared by all options; the setting on attr tells which byte is meant. An
    // option without one reads as 0.
    char *option = (char *)pointer_setting(o, attr, "optionpointer");
    atom_setlong(*argv, option ? (t_atom_long)*option : 0);
    return VEK_ERR_NONE;
}

t_vek_err preferences_attr_setoption(void *o, void *attr, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return VEK_ERR_NONE;
    char *option = (char *)pointer_setting(o, attr, "optionpointer");
    // Only the low byte counts, read as signed: 1 stays 1, 255 becomes -1 and 256 becomes 0.
    signed char value = (signed char)(atom_getlong(argv) & 0xff);
    if (option)
        *option = (char)value;
    // The notifier comes after the byte is stored, so it can read the new value through the
    // option. It runs on each set, also when the value is the same or there is no option byte.
    if (auto notifier = (preferences_notifier)pointer_setting(o, attr, "notifier"))
        notifier(attr, value);
    return VEK_ERR_NONE;
}

/* ---- the file and the life cycle ---- */

void preferences_defaults(void)
{
    // Start-up calls this only when no preferences could be restored, and before the watcher
    // exists, so these values do not by themselves cause a write.
    void *v = vek_object();
    if (!v)
        return;
    object_attr_setlong(v, VEK_SYM("export_dpi"), 72);
    object_attr_setlong(v, VEK_SYM("wiggletime"), 350);
    object_attr_setlong(v, VEK_SYM("httpanswermax"), 64);
    object_attr_setfloat(v, VEK_SYM("wheelzoomfactor"), 75);
    object_attr_setlong(v, VEK_SYM("autocompletionspace"), 1);
    object_attr_setlong(v, VEK_SYM("vstscanmode"), 0);
    object_attr_setsym(v, VEK_SYM("videoengine"), VEK_SYM("avf"));
    object_attr_setsym(v, VEK_SYM("gfxengine"), VEK_SYM("glcore"));
    object_attr_setsym(v, VEK_SYM("defaultglcontext"), VEK_SYM(""));
}

void preferences_preload(void)
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a file that is missing or unreadable now is not tried again by a
    // second call.
    done = true;
    translation_initpreferences();
    short folder = 0;
    if (preferences_path(nullptr, 1, &folder) != 0)
        return;
    _dictionary *d = nullptr;
    if (settingsfile_read(PREFERENCES_FILENAME, folder, &d) != VEK_ERR_NONE)
        return;
    object *sub = nullptr;
    t_atom_long port = 0;
    if (dictionary_getdictionary(d, VEK_SYM("preferences"), &sub) == VEK_ERR_NONE && sub &&
        dictionary_getlong((_dictionary *)sub, VEK_SYM("jwebremotedebuggingport"), &port) == VEK_ERR_NONE)
        cweb_setremotedebuggingport(port);
    prefstate &s = P();
    if (s.preread)
        object_free(s.preread);
    s.preread = d;   /* start-up applies it instead of reading the file again */
    s.prereadfolder = folder;
}

namespace {

/* Applies the "key" dictionary of a read file to o; *sub borrows from
 * *whole. A file without it is freed and nothing is applied. */
long restore_read(void *o, const char *key, _dictionary **whole, _dictionary **sub)
{
    object *inner = nullptr;
    if (dictionary_getdictionary(*whole, gensym(key), &inner) != VEK_ERR_NONE || !inner) {
        object_free(*whole);
        *whole = nullptr;
        return -1;
    }
    *sub = (_dictionary *)inner;
    apply_keys(o, *sub);
    return 0;
}

/* The file the preload read from folder, taken over by the caller; null
 * when it read none there. */
_dictionary *take_preread(short folder)
{
    prefstate &s = P();
    _dictionary *d = s.preread;
    // Cleared at once so that the dictionary has one owner: the caller, or nobody when a different
    // folder makes it useless and it is freed.
    s.preread = nullptr;
    if (d && s.prereadfolder != folder) {
        object_free(d);
        d = nullptr;
    }
    return d;
}

} // namespace

long preferences_restore(void *o, const char *filename, const char *key, short path, _dictionary **whole,
                         _dictionary **sub)
{
    if (!whole || !sub || !o)
        return -1;
    *sub = nullptr;
    if (settingsfile_read(filename, path, whole) != VEK_ERR_NONE || !*whole)
        return -1;
    return restore_read(o, key, whole, sub);
}

void preferences_startup(void)
{
    prefstate &s = P();
    if (s.started)
        return;
    s.started = true;
    short folder = 0;
    void *v = vek_object();
    if (!v || preferences_path(nullptr, 1, &folder) != 0) {
        object_free(take_preread(0));
        return;
    }
    s.kept = take_preread(folder);
    // Uses the preloaded dictionary when there is one, else reads the file now. Either way keptsub
    // points into kept, and a file without a "preferences" dictionary leaves kept null and leads
    // to the defaults.
    long restored = s.kept ? restore_read(v, "preferences", &s.kept, &s.keptsub)
                           : preferences_restore(v, PREFERENCES_FILENAME, "preferences", folder, &s.kept, &s.keptsub);
    if (restored != 0)
        preferences_defaults();
    // Clients are told before the watcher is attached, so what they change in answer does not
    // trigger a save.
    preferences_invokeclient(PREFERENCES_LOADED, folder);
    make_watcher();
}

long preferences_savetohandle(void *o, const char *key, t_handle *text, long flags)
{
    if (!o || !text)
        return -1;
    // The result has the shape key -> name -> value. inner belongs to top once appended, so
    // freeing top at the end releases both. The text is made before that and passes to the caller,
    // who frees it with sysmem_freehandle.
    _dictionary *top = dictionary_new();
    _dictionary *inner = dictionary_new();
    dictionary_appenddictionary(top, gensym(key), (object *)inner);
    _dictionary *proto = nullptr;
    if (flags & PREFERENCES_SAVE_NONDEFAULT) {
        vekclass *c = object_class(o);
        proto = dictionary_prototypefromclass(c);
        if (proto && dictionary_getentrycount(proto) == 0) /* not built yet: the class defaults */
            vekcore_class_buildprototype(c);
    }
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &count, &names) == VEK_ERR_NONE) {
        for (long i = 0; i < count; i++)
            if (wanted(o, names[i], flags, proto))
                dictionary_appendattribute(inner, names[i], names[i], o);
        sysmem_freeptr(names);
    }
    *text = nullptr;
    t_vek_err err = dictionary_serializeblob(top, text);
    object_free(top);
    return err == VEK_ERR_NONE ? 0 : -1;
}

void preferences_savenow(void)
{
    short folder = 0;
    void *v = vek_object();
    if (!v || preferences_path(nullptr, 1, &folder) != 0)
        return;
    t_handle text = nullptr;
    // Preset to a failure, so that text which could not be produced also leaves the save pending.
    int err = EINVAL;
    if (preferences_savetohandle(v, "preferences", &text, PREFERENCES_SAVE_MARKED) == 0 && text && *text)
        err = settingsfile_write(PREFERENCES_FILENAME, folder, *text, std::strlen(*text), 1);
    else
        error("error %d writing %s", err, PREFERENCES_FILENAME);
    sysmem_freehandle(text);
    P().pending = err != 0;
    // Sent after a failed write too; preferences_savepending already tells the outcome by then.
    preferences_invokeclient(PREFERENCES_SAVED, folder);
}

long preferences_savepending(void) { return P().pending ? 1 : 0; }

void preferences_shutdown(void)
{
    prefstate &s = P();
    // Without start-up the file's values were never applied, and saving now would overwrite the
    // file with a state that lacks them.
    if (s.stopped || !s.started)
        return;
    s.stopped = true;
    // The watcher goes first, so that nothing can queue another save around the final write below,
    // which is made whether or not anything changed.
    if (s.w) {
        object_free(s.w);
        s.w = nullptr;
    }
    preferences_savenow();
    if (s.kept)
        object_free(s.kept);
    s.kept = nullptr;
    // Borrowed from kept, so it is cleared along with it. preferences_getatomforkey tests it and
    // then answers an error instead of reading freed memory.
    s.keptsub = nullptr;
}

void preferences_addclient(preferences_client client)
{
    if (client)
        P().clients.push_back(client);
}

void preferences_invokeclient(long code, short path)
{
    std::vector<preferences_client> clients = P().clients; /* a client may add another */
    for (preferences_client c : clients)
        c(code, path);
}

/* ---- access by name ---- */

t_atom_long preferences_getlong(const char *name)
{
    void *v = vek_object();
    // A 0 can be the stored value, a null name or the absence of the vek object; the caller cannot
    // tell these apart.
    return v && name ? object_attr_getlong(v, gensym(name)) : 0;
}

t_vek_err preferences_setlong(const char *name, t_atom_long value)
{
    void *v = vek_object();
    return v && name ? object_attr_setlong(v, gensym(name), value) : (t_vek_err)VEK_ERR_INVALID_PTR;
}

signed char preferences_getchar(const char *name)
{
    void *v = vek_object();
    return v && name ? (signed char)object_attr_getchar(v, gensym(name)) : 0;
}

t_vek_err preferences_setchar(const char *name, t_atom_long value)
{
    void *v = vek_object();
    // Only the low byte is passed on, so a value of 300 arrives as 44.
    return v && name ? object_attr_setchar(v, gensym(name), (char)(value & 0xff)) : (t_vek_err)VEK_ERR_INVALID_PTR;
}

t_vek_err preferences_getatoms(const char *name, long *argc, atom **argv)
{
    void *v = vek_object();
    return v && name ? object_attr_getvalueof(v, gensym(name), argc, argv) : (t_vek_err)VEK_ERR_INVALID_PTR;
}

t_vek_err preferences_setatoms(const char *name, long argc, atom *argv)
{
    void *v = vek_object();
    return v && name ? object_attr_setvalueof(v, gensym(name), argc, argv) : (t_vek_err)VEK_ERR_INVALID_PTR;
}

t_vek_err preferences_getatomforkey(const char *key, atom *a)
{
    // Answers from the file as it was read at start-up, so later changes are not seen, and it
    // fails before start-up and after shutdown.
    prefstate &s = P();
    if (!s.keptsub || !key || !a)
        return VEK_ERR_GENERIC;
    return dictionary_getatom(s.keptsub, gensym(key), a);
}

t_vek_err preferences_readdictionary(const char *filename, _dictionary **d)
{
    short folder = 0;
    if (short err = preferences_path(nullptr, 1, &folder))
        return err;
    char native[VEK_PATH_MAX];
    std::string why;
    // A file that is absent still goes on to dictionary_read, while one that exists but does not
    // fit is refused here. The two are told apart by the message text, so "no such file" has to
    // match the wording of regularfile_fits exactly.
    if (filename && path_toabsolutesystempath(folder, filename, native) == 0 &&
        !regularfile_fits(native, REGULARFILE_SETTINGS_MAX, &why) && why != "no such file") {
        error("%s: %s, not read", native, why.c_str());
        return VEK_ERR_GENERIC;
    }
    return dictionary_read(filename, folder, d);
}

t_vek_err preferences_writedictionary(_dictionary *d, const char *filename)
{
    short folder = 0;
    if (short err = preferences_path(nullptr, 1, &folder))
        return err;
    // An answer other than 0 is folded into VEK_ERR_GENERIC, so the cause of a failed write does
    // not reach the caller.
    return settingsfile_writedictionary(d, filename, folder, 0) == 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

VEK_END_C
