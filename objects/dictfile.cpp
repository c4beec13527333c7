/* The dict box's files and colls: import and export (JSON or YAML by
 * suffix), the remembered file and its watcher, and copying to and from a
 * coll's shared data.
 *
 * File work runs on the main thread only; from elsewhere it is deferred
 * with its arguments copied. The three remembered-file fields are set and
 * cleared together, and the watcher always follows them. */
#include "objects/dict_internal.h"
#include "kernel/data/dicttext.h"

#include <cstring>
#include <string>
#include <vector>

namespace vekobj {

namespace {

// The size of the name buffers that the dialogs and the suffix code write into, terminator
// included, so a name holds at most 2047 characters.
constexpr long NAME_MAX_BYTES = 2048;
const t_fourcc TYPE_JSON = VEK_FOURCC('J', 'S', 'O', 'N');
const t_fourcc TYPE_YAML = VEK_FOURCC('Y', 'A', 'M', 'L');
// Offered in the save dialog only. The suffix rule leaves a name of this type alone, and do_export
// then takes the dictionary_write branch, as for JSON.
const t_fourcc TYPE_DICT = VEK_FOURCC('D', 'I', 'C', 'T');

// Zeroed at start, so until dictobj_set_ui is called a message without a file name ends as a
// cancelled dialog.
t_dictobj_ui s_ui = {};

// Returns the part from the last dot on, dot included: "a.b.yaml" gives ".yaml", and a name
// without a dot gives "". The callers compare it exactly, so ".JSON" does not count as ".json".
std::string extension(const char *name)
{
    const char *dot = strrchr(name, '.');
    return dot ? dot : "";
}

bool is_yaml_ext(const std::string &e)
{
    return e == ".yaml" || e == ".yml";
}

// Appends within the 2048-byte buffer. strncat writes its terminator after the characters it
// copies, hence the one byte held back; a name that already fills the buffer stays unchanged.
void append_suffix(char *name, const char *suffix)
{
    size_t len = strnlen(name, NAME_MAX_BYTES);
    if (len >= (size_t)NAME_MAX_BYTES - 1)
        return;
    strncat(name, suffix, NAME_MAX_BYTES - 1 - len);
}

bool on_main_thread()
{
    return systhread_ismainthread() != 0;
}

/* ---- reporting and remembering ---- */

void report(t_dictobj *x, symbol *sel, const char *name, long ok)
{
    // Sends the selector with the file name and 1 or 0, for example "read a.json 1", or nothing
    // when the box has no notifyout.
    if (!x->notifyout)
        return;
    atom a[2];
    atom_setsym(&a[0], gensym(name));
    atom_setlong(&a[1], ok);
    outlet_anything(x->notifyout, sel, 2, a);
}

// Points the watcher at the file that remember() stored, so it must run after it. An earlier
// watcher is freed first, which keeps the box at one watcher at most.
void watch_begin(t_dictobj *x)
{
    if (x->watcher) {
        object_free(x->watcher);
        x->watcher = nullptr;
    }
    if (!x->filename)
        return;
    x->watcher = filewatcher_new((object *)x, x->filefolder, x->filename->name);
    if (x->watcher)
        filewatcher_start((object *)x->watcher);
}

// Sets the three file fields but on success leaves the watcher as it was; the caller decides
// whether to call watch_begin. When no absolute path can be made, the old file and its watcher are
// dropped too.
void remember(t_dictobj *x, short folder, const char *name)
{
    char abs[VEK_PATH_MAX] = "";
    if (path_toabsolutesystempath(folder, name, abs) != 0) {
        dict_forgetfile(x);
        return;
    }
    x->filepath = gensym(abs);
    // Folder 0 means the caller had none, so it is taken from the absolute path. The file part
    // found on the way is not used.
    if (!folder) {
        char file[NAME_MAX_BYTES];
        if (path_frompathname(abs, &folder, file) != 0)
            folder = 0;
    }
    x->filefolder = folder;
    x->filename = gensym(name);
}

// Repeated, "any" and selectorless reads are all reported as "read". Others, such as "import_yaml"
// or "filechanged", are reported under their own name.
symbol *reported_selector(symbol *s)
{
    if (!s || s == vek_sym_empty() || s == VEK_SYM("readagain") || s == VEK_SYM("readany"))
        return VEK_SYM("read");
    return s;
}

/* ---- import ---- */

/* Finds the file: 0 with its folder and type, else non-zero. */
short locate(char *name, short *folder, t_fourcc *type)
{
    *type = 0;
    // An absolute path skips the search. The name is cut down to its file part, because the
    // readers take folder and name separately; the type stays 0, which leaves the format to the
    // suffix.
    if (name[0] == '/') {
        char file[NAME_MAX_BYTES];
        if (path_frompathname(name, folder, file) != 0 || !path_exists(*folder, file))
            return 1;
        snprintf(name, NAME_MAX_BYTES, "%s", file);
        return 0;
    }
    return locatefile_extended(name, folder, type, nullptr, 0);
}

// Hands back a new dictionary that the caller must free, or null after posting the error. A
// dictionary that came with an error is freed here.
_dictionary *read_file(t_dictobj *x, const char *name, short folder, t_fourcc type)
{
    _dictionary *d = nullptr;
    bool yaml = type == TYPE_YAML || is_yaml_ext(extension(name));
    t_vek_err err = yaml ? dictionary_read_yaml(name, folder, &d) : dictionary_read(name, folder, &d);
    if (err != VEK_ERR_NONE || !d) {
        object_error(&x->ob, "cannot read dictionary: %ld", (long)err);
        if (d)
            object_free(d);
        return nullptr;
    }
    return d;
}

// Runs locate, read, copy, announce, remember and report in that order. Each failure returns
// before the copy, so a failed import leaves the box's dictionary and its remembered file as they
// were.
void do_import(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    symbol *sel = reported_selector(s);
    bool changed = s == VEK_SYM("filechanged");
    char name[NAME_MAX_BYTES] = "";
    short folder = 0;
    t_fourcc type = 0;
    if (argc >= 1 && argv[0].a_type == ATOM_SYM) {
        snprintf(name, NAME_MAX_BYTES, "%s", argv[0].a_w.w_sym->name);
        // These three take the name literally. For the other selectors "read foo" looks for
        // foo.json and "import_yaml foo" for foo.yaml, while "read foo.yml" keeps its suffix.
        if (s != VEK_SYM("readany") && s != VEK_SYM("readagain") && !changed) {
            t_fourcc want = s == VEK_SYM("import_yaml") ? TYPE_YAML : 0;
            dictobj_enforce_filesuffix(name, &want);
        }
        if (locate(name, &folder, &type) != 0) {
            object_error(&x->ob, "file not found: %s", name);
            report(x, sel, name, 0);
            return;
        }
    } else if (!s_ui.open_dialog || s_ui.open_dialog(name, &folder, &type) != 0) {
        report(x, sel, "<unknown>", 0);
        return;
    }
    _dictionary *d = read_file(x, name, folder, type);
    if (!d) {
        report(x, sel, name, 0);
        return;
    }
    // The contents are copied into the existing dictionary instead of swapping the pointer, so
    // whoever holds x->dict keeps a valid one.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dict_announce(x, nullptr);
    remember(x, folder, name);
    // A reload caused by a file change keeps the running watcher; watch_begin would free it and
    // build another for the same file.
    if (!changed)
        watch_begin(x);
    report(x, sel, name, 1);
}

/* ---- export ---- */

/* The destination of an export: false when the dialog was cancelled. */
bool export_target(long argc, atom *argv, char *name, short *folder, t_fourcc *type)
{
    if (argc >= 1 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym != vek_sym_empty()) {
        const char *text = argv[0].a_w.w_sym->name;
        const char *slash = strrchr(text, '/');
        if (slash && path_frompathname(text, folder, name) == 0)
            return true; /* an existing file */
        if (slash) {     /* a new file in an existing folder */
            // The folder is the text before the last slash: "/tmp/a.json" gives "/tmp". When that
            // slash is the first character, one character is kept so that "/a.json" gives "/" and
            // not an empty name.
            std::string dir(text, slash == text ? 1 : (size_t)(slash - text));
            if ((*folder = path_new_from_folder(dir.c_str())) != 0) {
                snprintf(name, NAME_MAX_BYTES, "%s", slash + 1);
                return true;
            }
        }
        snprintf(name, NAME_MAX_BYTES, "%s", text);
        *folder = path_getdefault();
        return true;
    }
    static const t_fourcc types[] = {TYPE_DICT, TYPE_JSON, TYPE_YAML};
    // A missing dialog makes this false, just like a cancelled one. The final 3 is the length of
    // types and must change with it.
    return s_ui.saveas_dialog && s_ui.saveas_dialog("Export as file...", name, folder, type, types, 3) == 0;
}

void do_export(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    symbol *sel = s == VEK_SYM("writeagain") ? VEK_SYM("write") : s;
    char name[NAME_MAX_BYTES] = "";
    short folder = 0;
    // Type 0 lets the suffix decide. A type fixed by the selector wins over the suffix:
    // "export_yaml a.json" writes a.json.yaml.
    t_fourcc type = s == VEK_SYM("export_yaml") ? TYPE_YAML : s == VEK_SYM("export_json") ? TYPE_JSON : 0;
    if (!export_target(argc, argv, name, &folder, &type)) {
        report(x, sel, "<unknown>", 0);
        return;
    }
    // Must come before the writer is chosen, since it turns type 0 into JSON or YAML.
    dictobj_enforce_filesuffix(name, &type);
    t_vek_err err = type == TYPE_YAML ? dictionary_write_yaml(x->dict, name, folder)
                                      : dictionary_write(x->dict, name, folder);
    // The old file is forgotten whatever the outcome, so after a failed write the box has no
    // remembered file and no watcher.
    dict_forgetfile(x);
    if (err == VEK_ERR_NONE) {
        remember(x, folder, name);
        watch_begin(x);
    }
    report(x, sel, name, err == VEK_ERR_NONE);
}

/* ---- colls ---- */

void *coll_of(t_dictobj *x, symbol *name)
{
    // An unbound name and a name bound to something other than a coll get different errors.
    // Validity is tested before the object is asked for its attribute.
    void *o = name ? name->thing : nullptr;
    if (!o) {
        object_error(&x->ob, "%s is not an object reference", name ? name->name : "");
        return nullptr;
    }
    if (!object_valid(o) || object_attr_getsym(o, VEK_SYM("name")) != name) {
        object_error(&x->ob, "%s is not a valid coll reference", name->name);
        return nullptr;
    }
    return o;
}

symbol *entry_key(const t_coll_entry &e)
{
    if (e.keytype == 2)
        return e.skey;
    if (e.keytype != 1)
        return nullptr;
    // An integer key becomes its decimal text, so 5 turns into the symbol "5". The longest 64-bit
    // value needs 20 characters and a terminator.
    char text[32];
    snprintf(text, sizeof text, "%lld", (long long)e.ikey);
    return gensym(text);
}

bool coll_entries(void *coll, long *count, t_coll_entry **entries)
{
    *count = 0;
    *entries = nullptr;
    // A null answer from the method means success, but a null block still counts as failure. After
    // true the caller owns the block.
    return object_method(coll, VEK_SYM("getentries"), count, entries) == nullptr && *entries;
}

/* "store" of one key: the key, then its atoms with each named dictionary
 * as the pair "dictionary" name. */
void store_key(void *coll, _dictionary *d, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms_ext(d, key, 0, &ac, &av) != VEK_ERR_NONE || ac < 1)
        return;
    std::vector<atom> msg(1);
    atom_setsym(&msg[0], key);
    for (long i = 0; i < ac; i++) {
        // Only a dictionary with a name can be written as a pair; one without is passed on as the
        // atom it is. A key k holding 1 and a dictionary named d1 is sent as "store k 1 dictionary
        // d1".
        symbol *n = atomisdictionary(&av[i]) ? dictobj_namefromptr((_dictionary *)av[i].a_w.w_obj) : nullptr;
        if (n && n != vek_sym_empty()) {
            atom pair[2];
            atom_setsym(&pair[0], VEK_SYM("dictionary"));
            atom_setsym(&pair[1], n);
            msg.insert(msg.end(), pair, pair + 2);
        } else {
            msg.push_back(av[i]);
        }
    }
    typedmess((object *)coll, VEK_SYM("store"), (long)msg.size(), msg.data());
}

void deferred_import(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    do_import(x, s, argc, argv);
}

void deferred_export(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    do_export(x, s, argc, argv);
}

} // namespace

// Can be called repeatedly: the watcher pointer is cleared once freed, and the fields simply
// become empty again.
void dict_forgetfile(t_dictobj *x)
{
    if (x->watcher) {
        object_free(x->watcher);
        x->watcher = nullptr;
    }
    x->filepath = nullptr;
    x->filefolder = 0;
    x->filename = nullptr;
}

// Without a dictionary the message is dropped with no report.
void dict_import(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    if (!x->dict)
        return;
    if (on_main_thread())
        do_import(x, s, argc, argv);
    else
        defer_low(x, (method)deferred_import, s, argc, argv);
}

void dict_export(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    if (!x->dict)
        return;
    if (on_main_thread())
        do_export(x, s, argc, argv);
    else
        defer_low(x, (method)deferred_export, s, argc, argv);
}

void dict_writeagain(t_dictobj *x)
{
    // The atom may live on the stack because deferring copies the arguments. With no remembered
    // path the count is 0, so the atom is not read and the save dialog opens.
    atom a;
    atom_setsym(&a, x->filepath);
    dict_export(x, VEK_SYM("writeagain"), x->filepath ? 1 : 0, &a);
}

// Passes the absolute path, so the file is found without a search. With nothing remembered it
// opens the file dialog.
void dict_readagain(t_dictobj *x)
{
    atom a;
    atom_setsym(&a, x->filepath);
    dict_import(x, VEK_SYM("readagain"), x->filepath ? 1 : 0, &a);
}

void dict_bindfile(t_dictobj *x, short folder, const char *name)
{
    remember(x, folder, name);
    // remember() clears the path when it fails and has then freed the watcher already.
    if (x->filepath)
        watch_begin(x);
}

void dict_filechanged(t_dictobj *x, char *name, short path)
{
    // The remembered file takes precedence; the name and folder passed in count only when there is
    // none.
    if (!x->filepath && name)
        remember(x, path, name);
    if (!x->filepath)
        return;
    atom a[2];
    atom_setsym(&a[0], x->filepath);
    atom_setlong(&a[1], 1);
    dict_import(x, VEK_SYM("filechanged"), 2, a);
}

// Merges the coll into the dictionary: keys that only the dictionary has stay.
void dict_pullcoll(t_dictobj *x, symbol *name)
{
    void *coll = x->dict ? coll_of(x, name) : nullptr;
    long count = 0;
    t_coll_entry *entries = nullptr;
    if (!coll || !coll_entries(coll, &count, &entries))
        return;
    for (long i = 0; i < count; i++) {
        symbol *key = entry_key(entries[i]);
        if (!key)
            continue;
        // Deleting first makes the entry replace the old value. If the coll holds both integer 5
        // and symbol "5", they share one key and the later entry wins.
        dictionary_deleteentry(x->dict, key);
        dictionary_appendatoms(x->dict, key, entries[i].argc, entries[i].argv);
    }
    // Frees the block alone; the atoms inside the entries still belong to the coll.
    sysmem_freeptr(entries);
    dict_announce(x, nullptr);
}

// Writes through a temporary coll box made with the same name, one "store" for each key. Nothing
// is cleared beforehand, so coll keys missing from the dictionary stay.
void dict_pushcoll(t_dictobj *x, symbol *name)
{
    void *shared = x->dict ? coll_of(x, name) : nullptr;
    long count = 0;
    t_coll_entry *entries = nullptr;
    if (!shared)
        return;
    if (!coll_entries(shared, &count, &entries))
        return; /* no entry storage */
    // The entries were fetched only to learn that the name has entry storage.
    sysmem_freeptr(entries);
    atom args[2];
    atom_setsym(&args[0], name);
    atom_setlong(&args[1], 1);
    void *coll = object_new_typed(VEK_SYM("box"), VEK_SYM("coll"), 2, args);
    if (!coll)
        return;
    // Held from listing the keys to reading the last value, so both describe the same state. No
    // path may return before the unlock below.
    dictionary_transaction_lock(x->dict);
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(x->dict, &nkeys, &keys);
    for (long i = 0; i < nkeys; i++)
        store_key(coll, x->dict, keys[i]);
    if (keys)
        dictionary_freekeys(x->dict, nkeys, keys);
    dictionary_transaction_unlock(x->dict);
    object_free(coll);
}

} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

void dictobj_set_ui(const t_dictobj_ui *ui)
{
    // The table is copied, so the caller's struct need not outlive the call. Null takes the
    // dialogs away again.
    s_ui = ui ? *ui : t_dictobj_ui{};
}

void dictobj_enforce_filesuffix(char *name, t_fourcc *type)
{
    if (!name || !type)
        return;
    std::string e = extension(name);
    if (*type == TYPE_JSON) {
        if (e != ".json")
            append_suffix(name, ".json");
    } else if (*type == TYPE_YAML) {
        if (!is_yaml_ext(e))
            append_suffix(name, ".yaml");
    } else if (*type == 0) {
        if (e == ".json") {
            *type = TYPE_JSON;
        } else if (is_yaml_ext(e)) {
            *type = TYPE_YAML;
        } else {
            // An unknown suffix is kept and extended: "a.txt" becomes "a.txt.json".
            append_suffix(name, ".json");
            *type = TYPE_JSON;
        }
    }
}

VEK_END_C
