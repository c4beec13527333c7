/* The built-in preferences on the class "vek": one table of rows defined in
 * order by the class's registration hook, before any file is read. A row is
 * an on/off option over a one-byte switch, a preference whose accessors
 * read and write a setting kept elsewhere, or a stored value kept in the
 * attribute itself. Accessors answer one atom (allocated when the caller
 * gives none) and act only when given a value, unless the row says what an
 * empty set does. */
#include "environment/builtinprefs.h"
#include "environment/vekobject/vekobj.h"
#include "environment/dialogs.h"
#include "environment/preferences.h"
#include "environment/simpleprefs.h"
#include "environment/templates.h"

#include <cstring>
#include <string>

// Registers a set of preferences on one class and keeps the state behind them, either in the
// switches here or in a single block reached through K(). preferences_vekclass builds the rows and
// passes each to define_row, which defines the attribute by kind and then attaches menu items,
// order and the basic mark. Accessors shared by several rows find their target by the attribute's
// own name, so the keys in the small lookup tables must match the row keys exactly. Setters of the
// zepo settings store first and then publish a snapshot through a function pointer bound to a
// symbol.
char g_pref_autofixwidth = 1, g_pref_segpatchcords = 0, g_pref_assistance = 1, g_pref_layoutbubbles = 0,
     g_pref_autoconnectusesmouseposition = 0, g_pref_patchingmechanics = 1, g_pref_vekatstartup = 1,
     g_pref_filebrowseratstartup = 0, g_pref_helpinlockedpatchers = 0, g_pref_loadbangonpaste = 0,
     g_pref_probeenable = 0, g_pref_eventprobing = 0, g_pref_disableschedstop = 0, g_pref_startuptour = 1,
     g_pref_autocompletionspace = 1, g_pref_imprint_setdefaults = 0, g_pref_checkforupdates = 1,
     g_pref_restorewindows = 1, g_pref_useexternaleditor = 0, g_pref_showpatcherstyle = 0,
     g_pref_prioritizepatchlines = 0, g_pref_savesingletons = 0, g_pref_constrainduplicates = 0,
     g_pref_savedependencies = 1, g_pref_n4v_debug_log_enabled = 0, g_pref_zepo_server_autostart = 1;
// Derived from the "crashrecovery" setting and written by its setter. The starting 1 agrees with
// the starting choice "Ask" in K(); if one of the two defaults changes, the other must follow.
char g_pref_recoveredits = 1;

namespace {

constexpr long kHidden = PREFERENCES_FLAG_INVISIBLE, kNoSave = PREFERENCES_FLAG_NOSAVE;

/* ---- settings kept here until their owners exist ---- */

struct kept {
    // Holds what systimer_setinterval answered to the last set, not the number asked for, so a
    // read shows the interval reported by the timer.
    double interval = 1.0;
    // The symbols start as null only until K() fills them on first use. Code here compares them by
    // pointer with VEK_SYM values, so "no value" is the empty symbol and not null.
    symbol *projectsfolder = nullptr, *devicesfolder = nullptr;
    symbol *crashrecovery = nullptr, *externaleditor = nullptr, *gfxengine = nullptr;
    // vstscan doubles as the state of the scan: the empty symbol means idle, and other text is the
    // status shown while a scan runs.
    symbol *vstscan = nullptr, *n4vlogname = nullptr, *n4vlogfolder = nullptr;
    symbol *zepologfile = nullptr, *zepologfolder = nullptr;
    // Level 1 is also what set_zepo_log_level falls back to on a set without a value, so the two
    // must be changed together.
    t_atom_long zepologlevel = 1, webport = 0;
};

// Answers the one block of kept settings. It is built on the first call rather than at load time,
// so the symbols are made only when someone needs them, and it is never deleted, so references
// into it stay valid until the process ends.
kept &K()
{
    static kept *k = [] {
        kept *n = new kept;
        symbol *none = VEK_SYM("");
        n->projectsfolder = n->devicesfolder = n->externaleditor = n->gfxengine = none;
        n->vstscan = n->n4vlogname = n->n4vlogfolder = n->zepologfile = n->zepologfolder = none;
        n->crashrecovery = VEK_SYM("Ask");
        return n;
    }();
    return *k;
}

/* ---- answering one atom ---- */

bool given(long argc, atom *argv) { return argc > 0 && argv; }

/* ---- preferences that stand for another attribute of the vek object ---- */

struct alias {
    // pref is the key of a row in the table below, target the attribute of the same object that
    // holds the value. A row using get_alias and set_alias needs an entry here; without one its
    // getter answers an error and its setter does nothing.
    const char *pref, *target;
};
const alias kAliases[] = {
    {"seteventinterval", "eventinterval"}, {"setmixergbitmode", "mixergbitmode"},
    {"setmixerlatency", "mixerlatency"},   {"setmixerramptime", "mixerramptime"},
    {"setmixerparallel", "mixerparallel"}, {"setscrollbarmode", "scrollbarmode"},
    {"setarrowkeysscrollpatcher", "arrowkeysscrollpatcher"}, {"setnativefontpanel", "nativefontpanel"},
};

// Maps the attribute being accessed to the one it stands for by comparing names, for example
// "setmixerlatency" to "mixerlatency". Answers null for a name not in the list, which both callers
// test.
symbol *alias_target(void *attr)
{
    symbol *name = attr_getname(attr);
    for (const alias &a : kAliases)
        if (!std::strcmp(name->name, a.pref))
            return gensym(a.target);
    return nullptr;
}

t_vek_err get_alias(void *o, void *attr, long *argc, atom **argv)
{
    symbol *target = alias_target(attr);
    if (!target)
        return VEK_ERR_GENERIC;
    // The type is taken from the target attribute, not from the row's declared type, so a
    // fractional value is not cut to a whole number on the way out. A target that is not found has
    // no type and goes through the long branch.
    void *a = object_attr_get(o, target);
    symbol *type = a ? attr_gettype(a) : nullptr;
    if (type == VEK_SYM("float64") || type == VEK_SYM("float32"))
        return atom_answer_float(argc, argv, object_attr_getfloat(o, target));
    return atom_answer_long(argc, argv, object_attr_getlong(o, target));
}

t_vek_err set_alias(void *o, void *attr, long argc, atom *argv)
{
    if (symbol *target = alias_target(attr))
        if (given(argc, argv))
            object_attr_setvalueof(o, target, 1, argv);
    return VEK_ERR_NONE;
}

/* ---- the scheduler ---- */

struct throttle {
    const char *pref;
    // One function serves both directions: the getter calls it with -1 and a place for the old
    // value, the setter with the new value and null.
    void (*fn)(long n, long *old);
};
const throttle kThrottles[] = {
    {"setpollthrottle", sched_setpollthrottle},
    {"setqueuethrottle", sched_setqueuethrottle},
    {"setsysqelemthrottle", sysqelem_setthrottle},
};

// Finds the entry whose name equals the attribute's, or null. The pointer is into a static table,
// so callers may keep it.
const throttle *throttle_of(void *attr)
{
    for (const throttle &t : kThrottles)
        if (!std::strcmp(attr_getname(attr)->name, t.pref))
            return &t;
    return nullptr;
}

t_vek_err get_throttle(void *, void *attr, long *argc, atom **argv)
{
    // Stays 0, and is answered as such, when the attribute has no entry in the table.
    long old = 0;
    if (const throttle *t = throttle_of(attr))
        t->fn(-1, &old);
    return atom_answer_long(argc, argv, old);
}

t_vek_err set_throttle(void *, void *attr, long argc, atom *argv)
{
    const throttle *t = throttle_of(attr);
    if (t && given(argc, argv))
        t->fn((long)atom_getlong(argv), nullptr);
    return VEK_ERR_NONE;
}

t_vek_err get_flushrate(void *, void *, long *argc, atom **argv) { return atom_answer_float(argc, argv, g_vek_flushrate); }

t_vek_err set_flushrate(void *, void *, long argc, atom *argv)
{
    // Zero and negative rates are ignored and the rate in force stays: after 60, a set of 0 still
    // reads back as 60.
    if (given(argc, argv) && atom_getfloat(argv) > 0)
        g_vek_flushrate = atom_getfloat(argv);
    return VEK_ERR_NONE;
}

t_vek_err get_interval(void *, void *, long *argc, atom **argv) { return atom_answer_float(argc, argv, K().interval); }

t_vek_err set_interval(void *, void *, long argc, atom *argv)
{
    if (given(argc, argv))
        K().interval = systimer_setinterval(atom_getfloat(argv));
    return VEK_ERR_NONE;
}

t_vek_err get_slop(void *, void *, long *argc, atom **argv)
{
    double old = 0;
    // Reads through the setter: -1 goes in as the value and the current slop comes back in old.
    // set_slop makes the opposite call, with null for the old value.
    sched_setslop(&old, -1);
    return atom_answer_float(argc, argv, old);
}

t_vek_err set_slop(void *, void *, long argc, atom *argv)
{
    if (given(argc, argv))
        sched_setslop(nullptr, atom_getfloat(argv));
    return VEK_ERR_NONE;
}

/* ---- symbols kept here ---- */

symbol *&kept_symbol(void *attr)
{
    // Shared by names that match no row, so that the reference is always bound to something. It
    // belongs to no setting, and rows that landed here would overwrite each other's value.
    static symbol *unused = nullptr;
    const char *n = attr_getname(attr)->name;
    kept &k = K();
    struct row {
        const char *name;
        symbol **slot;
    } rows[] = {
        {"defaultprojectsfolder", &k.projectsfolder}, {"defaultv4tdevicesfolder", &k.devicesfolder},
        {"n4v_debug_log_name", &k.n4vlogname},
        {"zepo_log_file", &k.zepologfile},
    };
    for (const row &r : rows)
        if (!std::strcmp(n, r.name))
            return *r.slot;
    return unused;
}

t_vek_err get_kept(void *, void *attr, long *argc, atom **argv) { return atom_answer_sym(argc, argv, kept_symbol(attr)); }

/* The default template of ordinary patchers; a set without a value
 * clears it. */
t_vek_err get_defaulttemplate(void *, void *, long *argc, atom **argv)
{
    return atom_answer_sym(argc, argv, templates_getdefault(VEK_SYM("box")));
}

t_vek_err set_defaulttemplate(void *, void *, long argc, atom *argv)
{
    templates_setdefault(VEK_SYM("box"), given(argc, argv) ? atom_getsym(argv) : VEK_SYM(""));
    return VEK_ERR_NONE;
}

/* A set without a value clears the name. */
t_vek_err set_kept(void *, void *attr, long argc, atom *argv)
{
    // The value must be in its slot before the call below, since publishing reads the slot again
    // from K(). Only the zepo file name is published; the other keys handled here are just stored.
    kept_symbol(attr) = given(argc, argv) ? atom_getsym(argv) : VEK_SYM("");
    if (!std::strcmp(attr_getname(attr)->name, "zepo_log_file"))
        preferences_zepo_attr_modified();
    return VEK_ERR_NONE;
}

/* A folder given by name is kept only when it names an existing folder. */
symbol *existing_folder(symbol *s)
{
    char text[VEK_PATH_MAX];
    std::strncpy(text, s ? s->name : "", sizeof text - 1);
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand. Longer paths are cut to VEK_PATH_MAX - 1 characters before the lookup.
    text[sizeof text - 1] = 0;
    char name[VEK_FILENAME_MAX];
    short folder = 0, sub = 0;
    if (!text[0] || path_frompathname(text, &folder, name) != 0 || !folder)
        return VEK_SYM("");
    // path_frompathname splits the path into a folder and a remaining name. A remaining name means
    // the last part still has to be resolved inside that folder, and the path is refused when this
    // fails; an empty name means the folder was found whole.
    if (name[0] && path_getpath(folder, name, &sub) != 0)
        return VEK_SYM("");
    return s;
}

t_vek_err get_n4vpath(void *, void *, long *argc, atom **argv) { return atom_answer_sym(argc, argv, K().n4vlogfolder); }

t_vek_err set_n4vpath(void *, void *, long argc, atom *argv)
{
    if (given(argc, argv))
        K().n4vlogfolder = existing_folder(atom_getsym(argv));
    return VEK_ERR_NONE;
}

t_vek_err get_zepo_path(void *, void *, long *argc, atom **argv) { return atom_answer_sym(argc, argv, K().zepologfolder); }

t_vek_err set_zepo_path(void *, void *, long argc, atom *argv)
{
    // Without a value nothing changes and nothing is published, unlike the file name and the log
    // level, where an empty set stores a default and publishes it.
    if (given(argc, argv)) {
        K().zepologfolder = existing_folder(atom_getsym(argv));
        preferences_zepo_attr_modified();
    }
    return VEK_ERR_NONE;
}

t_vek_err get_zepo_log_level(void *, void *, long *argc, atom **argv)
{
    return atom_answer_long(argc, argv, K().zepologlevel);
}

t_vek_err set_zepo_log_level(void *, void *, long argc, atom *argv)
{
    // A set without a value returns the level to 1, and this change is published like any other.
    // The level is stored first because the publisher reads it from K().
    K().zepologlevel = given(argc, argv) ? atom_getlong(argv) : 1;
    preferences_zepo_attr_modified();
    return VEK_ERR_NONE;
}

t_vek_err get_vekurlproxy(void *o, void *, long *argc, atom **argv)
{
    return atom_answer_sym(argc, argv, object_attr_getsym(o, VEK_SYM("vekurlproxy")));
}

t_vek_err set_vekurlproxy(void *o, void *, long argc, atom *argv)
{
    // Nothing is kept here: the value lives in the object's "vekurlproxy" attribute, while the row
    // has the key "vekurlproxyname". The differing names are what stop this setter from calling
    // itself.
    object_attr_setsym(o, VEK_SYM("vekurlproxy"), given(argc, argv) ? atom_getsym(argv) : VEK_SYM(""));
    return VEK_ERR_NONE;
}

t_vek_err get_crashrecovery(void *, void *, long *argc, atom **argv)
{
    return atom_answer_sym(argc, argv, K().crashrecovery);
}

t_vek_err set_crashrecovery(void *, void *, long argc, atom *argv)
{
    if (!given(argc, argv))
        return VEK_ERR_NONE;
    K().crashrecovery = atom_getsym(argv);
    // Symbols are compared by pointer, so exactly "Never" gives 0; "Ask", "Always" or other text
    // gives 1. The switch is updated in the same call as the symbol to keep the two in step.
    g_pref_recoveredits = K().crashrecovery != VEK_SYM("Never");
    return VEK_ERR_NONE;
}

t_vek_err get_externaleditor(void *, void *, long *argc, atom **argv)
{
    return atom_answer_sym(argc, argv, K().externaleditor);
}

/* A path to an application is kept as its name without folders and
 * extension; a name without "/" is kept exactly as given. */
t_vek_err set_externaleditor(void *, void *, long argc, atom *argv)
{
    if (!given(argc, argv))
        return VEK_ERR_NONE;
    symbol *s = atom_getsym(argv);
    std::string text = std::string(s->name).substr(0, 2047);
    // The extension is cut from the copy first and the folders after. "/Applications/Editor.app"
    // becomes "/Applications/Editor" and then "Editor". For "Editor.app" there is no slash, so the
    // uncut symbol s is kept and the shortened copy is dropped.
    size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text.resize(dot);
    size_t slash = text.rfind('/');
    K().externaleditor = slash != std::string::npos ? gensym(text.c_str() + slash + 1) : s;
    return VEK_ERR_NONE;
}

// Used by both accessors: the getter answers it when nothing is held, and the setter compares with
// it so that setting the default is not taken for a change.
constexpr double kDefaultCacheSize = 1;

t_vek_err get_defaultcachesize(void *, void *, long *argc, atom **argv)
{
    // Preset so that the default is answered when there is no dictionary to read from.
    double size = kDefaultCacheSize;
    if (_dictionary *d = simpleprefs_dictionary())
        dictionary_getfloat(d, VEK_SYM("defaultcachesize"), &size);
    return atom_answer_float(argc, argv, size);
}

/* A store writes the simple preferences' file: the value they answer
 * already (the default while they hold none) is not stored again. */
t_vek_err set_defaultcachesize(void *, void *, long argc, atom *argv)
{
    _dictionary *d = simpleprefs_dictionary();
    if (!d || !given(argc, argv))
        return VEK_ERR_NONE;
    atom held;
    // With no stored entry, held becomes the float 1. Setting 1.0 then compares equal and writes
    // nothing, while 2.0 differs and is appended. The atom is stored as it came, with its own
    // type.
    if (dictionary_getatom(d, VEK_SYM("defaultcachesize"), &held) != VEK_ERR_NONE)
        atom_setfloat(&held, kDefaultCacheSize);
    if (!atom_equal(&held, argv))
        dictionary_appendatom(d, VEK_SYM("defaultcachesize"), argv);
    return VEK_ERR_NONE;
}

// A read-only view of the graphics engine under another name: "glcore" is answered as "gl3", and
// other engines, such as "gl2", as they are.
t_vek_err get_glengine(void *, void *, long *argc, atom **argv)
{
    symbol *engine = K().gfxengine;
    return atom_answer_sym(argc, argv, engine == VEK_SYM("glcore") ? VEK_SYM("gl3") : engine);
}

// Accepts a value and drops it, since the engine is changed only through "gfxengine".
t_vek_err set_glengine(void *, void *, long, atom *) { return VEK_ERR_NONE; }

t_vek_err get_gfxengine(void *, void *, long *argc, atom **argv) { return atom_answer_sym(argc, argv, K().gfxengine); }

/* Changing the engine once a video window class is loaded needs a restart. */
t_vek_err set_gfxengine(void *, void *, long argc, atom *argv)
{
    if (!given(argc, argv))
        return VEK_ERR_NONE;
    // The choice is kept before the question is asked, so "Cancel" postpones the restart but does
    // not undo the new engine. When the window class is not loaded, storing the symbol is all that
    // happens.
    K().gfxengine = atom_getsym(argv);
    if (class_getifloaded(VEK_SYM("zarvel"), VEK_SYM("zvl_window"))) {
        long answer = envdialog_advise("Restart Vek?", "Restart Vek to change graphics engine", "OK", "Cancel");
        warn("Restart Vek to change graphics engine.");
        if (answer == 1)
            envdialog_relaunch();
    }
    return VEK_ERR_NONE;
}

t_vek_err get_vstscan(void *, void *, long *argc, atom **argv) { return atom_answer_sym(argc, argv, K().vstscan); }

/* The scan button: "inscan" only marks a scan in progress; another text
 * while idle starts a full scan; any text while scanning (the empty one
 * ends the scan) becomes the status. */
t_vek_err set_vstscan(void *, void *, long argc, atom *argv)
{
    if (!given(argc, argv))
        return VEK_ERR_NONE;
    symbol *s = atom_getsym(argv);
    kept &k = K();
    // Taken once, before anything is stored, because the branches below depend on the state at
    // entry.
    bool idle = k.vstscan == VEK_SYM("");
    if (idle && s == VEK_SYM("inscan")) {
        k.vstscan = gensym_tr("scanning...");
        return VEK_ERR_NONE;
    }
    if (idle && s->name[0])
        if (auto fullscan = (void (*)(symbol *))VEK_SYM("##setplugpath_fullscan##")->thing)
            fullscan(VEK_SYM("full"));
    // Reached with "inscan" only while a scan is already under way, since the idle case has
    // returned above. The status on show is left alone so that repeated marks do not replace it.
    if (s == VEK_SYM("inscan"))
        return VEK_ERR_NONE;
    // From idle, "x" starts a scan and becomes the status; a later "y" only replaces the text; the
    // empty symbol then brings the state back to idle, and the next text starts a scan again.
    k.vstscan = s;
    return VEK_ERR_NONE;
}

t_vek_err get_webport(void *, void *, long *argc, atom **argv)
{
    return atom_answer_long(argc, argv, cweb_getremotedebuggingport());
}

t_vek_err set_webport(void *, void *, long argc, atom *argv)
{
    // An unchanged port returns early, so the restart message appears only for a real change. With
    // the starting port 0, setting 0 is silent, while setting 8080 posts the message and stores
    // it.
    if (!given(argc, argv) || atom_getlong(argv) == cweb_getremotedebuggingport())
        return VEK_ERR_NONE;
    post("jweb: Remote Debugging Port will update on Vek restart");
    cweb_setremotedebuggingport(atom_getlong(argv));
    return VEK_ERR_NONE;
}

/* ---- the table ---- */

enum kind { OPTION, ACCESSORS, STORED };

// One line of the table, filled by position in opt, acc and stored, so a new or moved field must
// be matched in all three. The strings are held as bare pointers and come from literals, so rows
// can be copied freely.
struct prefrow {
    kind k;
    const char *key, *type, *label, *category, *style;
    long flags, attrflags;
    // Set for OPTION rows only: the address of the switch the option reads and writes. It must
    // outlive the class.
    char *option;
    preferences_notifier notifier;
    // Both null in OPTION and STORED rows. For STORED that null is the whole difference from
    // ACCESSORS, which is why define_row treats the two alike.
    method get, set;
    const char *enumvals;  /* the items of an "enum" or "enumindex" menu */
    long order;            /* "order" when non-zero */
    bool basic;
};

// The type is fixed to "char" to agree with the one-byte switch behind sw.
prefrow opt(const char *key, const char *label, const char *category, long flags, char *sw, long order = 0)
{
    return {OPTION, key, "char", label, category, "onoff", flags, 0, sw, nullptr, nullptr, nullptr, nullptr, order,
            false};
}

// get and set are typed here so that the compiler checks their signatures before they are cast to
// the untyped method. The trailing arguments are positional, so marking a row basic means writing
// out flags, attrflags and order first.
prefrow acc(const char *key, const char *type, const char *label, const char *category, t_vek_err (*get)(void *, void *, long *, atom **),
            t_vek_err (*set)(void *, void *, long, atom *), const char *style = nullptr, const char *enumvals = nullptr,
            long flags = 0, long attrflags = 0, long order = 0, bool basic = false)
{
    return {ACCESSORS, key, type, label, category, style, flags, attrflags, nullptr, nullptr, (method)get, (method)set,
            enumvals, order, basic};
}

prefrow stored(const char *key, const char *type, const char *label, const char *category, const char *style = nullptr,
               const char *enumvals = nullptr)
{
    return {STORED, key, type, label, category, style, 0, 0, nullptr, nullptr, nullptr, nullptr, enumvals, 0, false};
}

// The quotes are part of the text. Category names with spaces carry them, here and in kNode, while
// the one-word categories in the table are written without.
const char *const kFiles = "\"Files and Folders\"";
const char *const kNode = "\"Node for Vek\"";

// Built anew on each call and answered by value. The order of the entries is the order of
// definition, and the second entry is also addressed by its index after the list.
std::vector<prefrow> rows()
{
    std::vector<prefrow> r = {
        stored("export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum", "72 96 150 300"),
        opt("overdrive", "Overdrive", "Scheduler", 0, &g_vek_wantpreempt),
        opt("autofixwidth", "Auto Fix Width", "Patching", kHidden, &g_pref_autofixwidth),
        opt("segpatchcords", "Segmented Patch Cords", "Patching", 0, &g_pref_segpatchcords),
        opt("assistance", "Assistance Bubbles", "Patching", 0, &g_pref_assistance),
        opt("layoutbubbles", "Layout Bubbles", "Patching", 0, &g_pref_layoutbubbles),
        opt("autoconnectusesmouseposition", "Mouse position determines inlet/outlet autoconnection", "Patching", 0,
            &g_pref_autoconnectusesmouseposition),
        opt("patchingmechanics", "Enable Patching Mechanics", "Patching", 0, &g_pref_patchingmechanics),
        opt("vekatstartup", "Vek Console at Startup", "Windows", kHidden, &g_pref_vekatstartup),
        opt("filebrowseratstartup", "File Browser at Startup", "Browser", kHidden, &g_pref_filebrowseratstartup),
        opt("helpinlockedpatchers", "Help In Locked Patchers", "Assistance", kHidden, &g_pref_helpinlockedpatchers),
        opt("loadbangonpaste", "Edit Operations Trigger Loadbang", "Patching", 0, &g_pref_loadbangonpaste),
        opt("autoboxedit_patching", "Typing Edits Selected Box", "Patching", 0, &g_vek_autoboxedit_patching),
        opt("selecttextonclick_patching", "Edit Box Text on Click", "Patching", 0, &g_vek_selecttextonclick_patching),
        opt("probeenable", "Probing", "Debugging", kHidden, &g_pref_probeenable),
        opt("eventprobing", "Event Probing", "Debugging", kHidden, &g_pref_eventprobing),
        opt("disableschedstop", "Disable Scheduler Stopping", "Debugging", kHidden, &g_pref_disableschedstop),
        opt("startuptour", "Show Tour on Startup", "Interface", kHidden, &g_pref_startuptour),
        acc("refreshrate", "float64", "Refresh Rate (fps)", "Scheduler", get_flushrate, set_flushrate),
        opt("autocompletionspace", "Space Bar Accepts Autocompletion", "Interface", 0, &g_pref_autocompletionspace),
        acc("setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", get_interval, set_interval),
        acc("seteventinterval", "long", "Event Interval (ms)", "Scheduler", get_alias, set_alias),
        acc("setslop", "float64", "Scheduler Slop (ms)", "Scheduler", get_slop, set_slop),
        acc("setpollthrottle", "long", "Poll Throttle", "Scheduler", get_throttle, set_throttle),
        acc("setqueuethrottle", "long", "Queue Throttle", "Scheduler", get_throttle, set_throttle),
        acc("setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", get_throttle, set_throttle),
        acc("setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer", get_alias, set_alias,
            "enumindex", "Off On Auto", 0, 0, 0, true),
        acc("setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", get_alias, set_alias),
        acc("setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", get_alias, set_alias),
        acc("setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", get_alias, set_alias, "onoff",
            nullptr, 0, 0, 0, true),
        acc("defaultprojectsfolder", "symbol", "Default Folder for Projects", kFiles, get_kept, set_kept,
            "filefolder"),
        acc("defaultv4tdevicesfolder", "symbol", "Default Folder for Vek for Tarn Device Projects", kFiles, get_kept,
            set_kept, "filefolder"),
        acc("setscrollbarmode", "long", "Show Scroll Bars", "Interface", get_alias, set_alias, "enumindex",
            "Dynamically Always \"System Default\"", 0, 0, 0, true),
        acc("setarrowkeysscrollpatcher", "long", "Arrow Keys Scroll Patcher", "Interface", get_alias, set_alias,
            "onoff"),
        acc("setnativefontpanel", "long", "Native Font Panel", "Interface", get_alias, set_alias, "onoff"),
        opt("imprint_setdefaults", "Import Patches Using Default Values", kFiles, kHidden, &g_pref_imprint_setdefaults),
        acc("vekurlproxyname", "symbol", "URL Proxy", kFiles, get_vekurlproxy, set_vekurlproxy),
        stored("httpanswermax", "long", "Largest HTTP Answer Kept in Memory (MB)", kFiles),
        opt("checkforupdates", "Check for updates automatically", "Interface", 0, &g_pref_checkforupdates),
        opt("restorewindows", "Restore Windows on Launch", "Interface", 0, &g_pref_restorewindows),
        acc("crashrecovery", "symbol", "Recover Edits After Crash", "Interface", get_crashrecovery, set_crashrecovery,
            "enum", "Ask Always Never"),
        acc("externaleditor", "symbol", "External Text Editor", "Interface", get_externaleditor, set_externaleditor,
            "application"),
        opt("useexternaleditor", "Always use External Text Editor", "Interface", 0, &g_pref_useexternaleditor),
        stored("videoengine", "symbol", "Video Engine", "Zarvel", "enum", "qt movana avf"),
        acc("defaultcachesize", "float64", "Default Cache Size", "Zarvel", get_defaultcachesize, set_defaultcachesize),
        acc("glengine", "symbol", "OpenGL Engine", "Zarvel", get_glengine, set_glengine, nullptr, nullptr, kHidden,
            ATTR_GET_OPAQUE),
        acc("gfxengine", "symbol", "Graphics Engine", "Zarvel", get_gfxengine, set_gfxengine, "enum", "gl2"),
        stored("defaultglcontext", "symbol", "Default GL Context", "Zarvel"),
        stored("wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching"),
        acc("default_template", "symbol", "Default Patcher Template", kFiles, get_defaulttemplate, set_defaulttemplate,
            "enum", nullptr, 0, 0, 0, true),
        opt("showpatcherstyle", "Show Patcher Style", "Patching", kHidden, &g_pref_showpatcherstyle),
        opt("prioritizepatchlines", "Prioritize Patch Cords", "Patching", 0, &g_pref_prioritizepatchlines),
        opt("savesingletons", "Add Patchers to Search Path on Save", kFiles, 0, &g_pref_savesingletons),
        stored("wheelzoomfactor", "float32", "Mouse Wheel Zoom Sensitivity", "Patching"),
        stored("vstscanmode", "long", "Audio Plug-In Scanning", "Audio", "enumindex", "Minimal/Fast Complete/Slow"),
        acc("vstscan", "symbol", "Full Scan", "Audio", get_vstscan, set_vstscan, "scanbutton", nullptr, kNoSave,
            ATTR_SET_OPAQUE),
        opt("constrainduplicates", "Keep Duplicated Objects in View", "Patching", 0, &g_pref_constrainduplicates),
        opt("savedependencies", "Save Dependency Paths", kFiles, 0, &g_pref_savedependencies),
        opt("n4v_debug_log_enabled", "Enable Node for Vek Logging", kNode, 0, &g_pref_n4v_debug_log_enabled, 1),
        acc("n4v_debug_log_name", "symbol", "Debug Log Filename", kNode, get_kept, set_kept, "text", nullptr, 0, 0,
            2),
        acc("n4v_debug_log_folder", "symbol", "Debug Log Folder", kNode, get_n4vpath, set_n4vpath, "filefolder",
            nullptr, 0, 0, 3),
        stored("n4v_external_node_binary", "symbol", "External Node Executable", kNode, "file"),
        stored("n4v_process_manager_path", "symbol", "Process Manager Script", kNode, "file"),
        acc("jwebremotedebuggingport", "long", "Remote Debugging Port", "jweb", get_webport, set_webport),
        opt("zepo_server_autostart", "Start Zepo Server on Launch", "Zepo", kHidden, &g_pref_zepo_server_autostart, 1),
        acc("zepo_log_file", "symbol", "Zepo Log Filename", "Zepo", get_kept, set_kept, "text", nullptr, kHidden,
            ATTR_GET_OPAQUE, 2),
        acc("zepo_log_folder", "symbol", "Zepo Log Folder", "Zepo", get_zepo_path, set_zepo_path, "filefolder",
            nullptr, kHidden, ATTR_GET_OPAQUE, 3),
        acc("zepo_log_level", "long", "Zepo Log Level", "Zepo", get_zepo_log_level, set_zepo_log_level, "enumindex",
            "Debug Info Warn Error", kHidden, ATTR_GET_OPAQUE, 4),
    };
    // Index 1 is the "overdrive" row. A row inserted ahead of it would receive the notifier in its
    // place, and changing overdrive would no longer reach the scheduler through
    // preferences_preempt, so the index must move with the row.
    r[1].notifier = preferences_preempt;
    return r;
}

/* The items of a menu, each translated, as one text the parser splits. */
std::string translated_items(const char *items)
{
    long ac = 0;
    atom *av = nullptr;
    std::string out;
    if (atom_setparse(&ac, &av, items) != VEK_ERR_NONE)
        return out;
    for (long i = 0; i < ac; i++) {
        char text[256];
        atom_string(av + i, text, sizeof text);
        std::string t = gensym_tr(text)->name;
        // Parsing strips the quotes, so they are put back around items with a space. The test is
        // made on the translated text: a one-word item whose translation has two words is quoted
        // as well, or it would split into two menu items.
        out += (out.empty() ? "" : " ") + (t.find(' ') != std::string::npos ? "\"" + t + "\"" : t);
    }
    // The atoms were allocated by atom_setparse, as av went in null, and are freed here after the
    // last one is used.
    sysmem_freeptr(av);
    return out;
}

// Defines the attribute first and decorates it after, because the calls below the switch find it
// by class and key.
void define_row(vekclass *c, const prefrow &r)
{
    switch (r.k) {
    case OPTION:
        preferences_class_defineoption(c, r.key, r.label, r.category, r.option, r.notifier, r.flags);
        break;
    case ACCESSORS:
    case STORED:
        class_addattr(c, attribute_new(r.key, gensym(r.type), r.attrflags, r.get, r.set));
        preferences_addattrattrs(c, r.key, r.label, r.category, r.style, nullptr, nullptr, r.flags);
        break;
    }
    if (r.enumvals)
        class_attr_addattr_parse(c, r.key, "enumvals", VEK_SYM("symbol"), 0, translated_items(r.enumvals).c_str());
    // Zero stands for "no order given", so a row cannot ask for order 0; the numbered groups in
    // the table start at 1.
    if (r.order)
        class_attr_addattr_format(c, r.key, "order", VEK_SYM("long"), 0, "l", (t_atom_long)r.order);
    if (r.basic)
        class_attr_addattr_parse(c, r.key, "basic", VEK_SYM("long"), 0, "1");
    /* the template names, listed afresh at each read */
    if (!std::strcmp(r.key, "default_template"))
        class_attr_addattr(c, r.key, attribute_new("enumvals", VEK_SYM("symbol"), 0, (method)templates_getenum, nullptr));
}

/* ---- the Preferences window's hooks ---- */

void m_inspector_rect(t_vekobj *, double *width, double *height)
{
    // Either pointer may be null, and only the sizes asked for are written.
    if (width)
        *width = 640.0;
    if (height)
        *height = 360.0;
}

void m_inspector_customize(t_vekobj *, void *inspector)
{
    if (!inspector)
        return;
    object_attr_setlong(inspector, VEK_SYM("name_width"), 336);
    object_attr_setlong(inspector, VEK_SYM("cluelookupattr"), 1);
}

void *m_inspector_title(t_vekobj *) { return gensym_tr("Preferences"); }
void *m_inspector_clueclass(t_vekobj *) { return VEK_SYM("vek"); }
void *m_inspector_toolbarid(t_vekobj *) { return VEK_SYM("preferenceswindow_group"); }
void *m_inspector_getcommontabname(t_vekobj *) { return gensym_tr("Patching"); }

/* Fills names (room for three) and answers the count. */
void *m_inspector_fontattr(t_vekobj *, symbol **names)
{
    if (names) {
        names[0] = VEK_SYM("default_fontname");
        names[1] = VEK_SYM("default_fontsize");
        names[2] = VEK_SYM("default_fontface");
    }
    // The count travels as a pointer-sized integer because the hook returns void *. With names
    // null the caller still learns the count; it must match the number of entries filled above.
    return (void *)(t_ptr_int)3;
}

void *m_command_enable(t_vekobj *, symbol *command)
{
    // Answers 1 for "showprefsfolder" and 0 for any other command. A new command method needs its
    // name here too.
    return (void *)(t_ptr_int)(command == VEK_SYM("showprefsfolder") ? 1 : 0);
}

void *m_showprefsfolder(t_vekobj *)
{
    short folder = 0;
    // A nonzero answer means no preferences folder is to be had, and the command ends without
    // doing anything.
    if (preferences_path(nullptr, 1, &folder) != 0)
        return nullptr;
    // The workspace object is made just for this one call and freed right after it. If it cannot
    // be created, the command silently does nothing.
    if (void *ws = object_new(VEK_SYM("nobox"), VEK_SYM("workspace"))) {
        object_method(ws, VEK_SYM("revealinfinder"), (void *)(t_ptr_int)folder, (void *)"");
        object_free(ws);
    }
    return nullptr;
}

void add_window_hooks(vekclass *c)
{
    class_addmethod(c, (method)m_inspector_rect, "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_customize, "inspector_customize", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_title, "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_clueclass, "inspector_clueclass", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_fontattr, "inspector_fontattr", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_toolbarid, "inspector_toolbarid", ATOM_CANT, 0);
    class_addmethod(c, (method)m_inspector_getcommontabname, "inspector_getcommontabname", ATOM_CANT, 0);
    class_addmethod(c, (method)m_command_enable, "command_enable", ATOM_CANT, 0);
    // The only hook registered with an empty argument list, since it takes nothing but the object.
    // The hooks above are called with C arguments or for a returned pointer, and carry ATOM_CANT.
    class_addmethod(c, (method)m_showprefsfolder, "showprefsfolder", 0);
}

} // namespace

VEK_BEGIN_C

void preferences_vekclass(vekclass *c)
{
    for (const prefrow &r : rows())
        define_row(c, r);
    add_window_hooks(c);
}

// Notifier of the "overdrive" option. Any nonzero value is first reduced to 1, so 5 is stored and
// passed on as 1.
void preferences_preempt(void *, signed char value)
{
    char on = value != 0;
    // Receives the old state and the new one, so it has to run before g_vek_preempt is overwritten
    // below.
    sched_preempt(g_vek_preempt, on);
    g_vek_wantpreempt = on;
    g_vek_preempt = on;
    sched_setoverdrive(on);
}

// Sends the three zepo settings as one serialized dictionary, whichever of them changed. Setters
// call it after storing, as it reads the current values from K().
void preferences_zepo_attr_modified(void)
{
    auto publish = (void (*)(const char *))VEK_SYM("##zepo_setpreferences##")->thing;
    // With no receiver bound to the symbol nothing is sent, but the values remain in K() and go
    // out with the next change made once one is bound.
    if (!publish)
        return;
    _dictionary *d = dictionary_new();
    kept &k = K();
    dictionary_appendsym(d, VEK_SYM("zepo_log_file"), k.zepologfile);
    dictionary_appendsym(d, VEK_SYM("zepo_log_folder"), k.zepologfolder);
    dictionary_appendlong(d, VEK_SYM("zepo_log_level"), k.zepologlevel);
    t_handle blob = nullptr;
    if (dictionary_serializeblob(d, &blob) == VEK_ERR_NONE && blob) {
        // The handle is dereferenced to pass the text itself. The text is freed as soon as the
        // call returns, so the receiver must copy what it wants to keep.
        publish(*blob);
        sysmem_freehandle(blob);
    }
    // Runs whether or not serializing succeeded, so the temporary dictionary is released on both
    // paths.
    object_free(d);
}

// Stores the number without a range check or message; the message about restarting comes from the
// preference's setter, so direct callers change the port silently.
void cweb_setremotedebuggingport(t_atom_long port) { K().webport = port; }
t_atom_long cweb_getremotedebuggingport(void) { return K().webport; }

symbol *preferences_getdefaultfontname(void) { return VEK_SYM("Arial"); }
double preferences_getdefaultfontsize(void) { return 12.0; }
symbol *preferences_getsystemfontname(void) { return VEK_SYM("Lato Regular"); }
// Forwards to the function above, so a change of the system font's name needs to be made there and
// in the plain case of the styled version below.
symbol *systemfontsym(void) { return preferences_getsystemfontname(); }

// Only the exact value 1 turns a style on; 2 or -1 counts as off. Both styles together are tested
// first, since otherwise bold with italic would stop at "Lato Italic".
symbol *preferences_getsystemfontname_style(long bold, long italic)
{
    if (bold == 1 && italic == 1)
        return VEK_SYM("Lato Heavy Italic");
    if (italic == 1)
        return VEK_SYM("Lato Italic");
    if (bold == 1)
        return VEK_SYM("Lato Heavy");
    return VEK_SYM("Lato Regular");
}

VEK_END_C
