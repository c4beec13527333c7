/* Workspace entries of patchers and their restore. */
#include "environment/workspace.h"
#include "patcher/patcher_extensions.h"
#include "environment/questions.h"
#include "environment/templates.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <utility>

namespace {

bool nonempty(symbol *s) { return s && *s->name; }

// False as well when the application object or its attribute doesn't exist, so early calls count
// as not quitting.
bool quitting()
{
    void *vek = VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, VEK_SYM("quitting")) &&
           object_attr_getchar(vek, VEK_SYM("quitting"));
}

// Accepts a value held as a symbol or as a string and gives a symbol for both; null when the key
// is missing or holds something else.
symbol *entry_sym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s)
        return s;
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == VEK_ERR_NONE && text)
        return gensym(text);
    return nullptr;
}

/* A log name as a workspace may give it: a bare file name, else null. */
const char *bare_logname(_dictionary *d)
{
    symbol *name = entry_sym(d, "logfilename");
    if (!nonempty(name))
        return nullptr;
    // The name is later joined to the log folder, both to replay the file and to delete it, so a
    // name that could point outside that folder is refused.
    if (std::strchr(name->name, '/') || !std::strcmp(name->name, ".") || !std::strcmp(name->name, "..")) {
        error("workspace: recovery log name refused: %s", name->name);
        return nullptr;
    }
    return name->name;
}

/* The per-patcher keys of one patcher with a controller. */
void put_patcher_keys(_jpatcher *p, _dictionary *d)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    if (!c)
        return;
    // While quitting, the log name and serial are left out. names_a_log then finds nothing,
    // collect_entry drops the entry, and a normal quit leaves no open patcher to recover.
    if (!quitting()) {
        const char *log = jpatchercontroller_getlogname(c);
        if (log && *log)
            dictionary_appendsym(d, VEK_SYM("logfilename"), gensym(log));
        dictionary_appendlong(d, VEK_SYM("savedserialnumber"), jpatcher_get_savedserial(p));
    }
    if (nonempty(jpatcher_get_title(p)))
        dictionary_appendsym(d, VEK_SYM("title"), jpatcher_get_title(p));
    void *view = jpatcher_getfirstview(p);
    // Without a valid view that answers getsaverect, the entry has no "views" key, and a restore
    // leaves the window alone.
    if (object_valid(view) && zgetfn(view, VEK_SYM("getsaverect"))) {
        _dictionary *v = dictionary_new();
        _rect r = {0, 0, 0, 0};
        object_method(view, VEK_SYM("getsaverect"), &r);
        dictionary_appendlong(v, VEK_SYM("visible"), object_attr_getchar(view, VEK_SYM("visible")));
        dictionary_appendtrect(v, VEK_SYM("rect"), &r);
        for (const char *key : {"presentation", "locked"})
            dictionary_appendlong(v, gensym(key), object_attr_getchar(view, gensym(key)));
        atom a;
        atom_setobj(&a, v);
        _atomarray *views = (_atomarray *)atomarray_new(1, &a);
        // The array owns v from here on, so v isn't freed separately. It holds one element, the
        // only one apply_patcher_keys reads.
        atomarray_flags(views, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(d, VEK_SYM("views"), (object *)views);
    }
}

// Carried through jpatcher_traverse. The subpatchers dictionary stays null until the first
// subpatcher needs it, so an entry without any has no such key.
struct describing {
    _jpatcher *top;
    _dictionary *d;
    _dictionary *subpatchers;
};

long describe_fun(_jpatcher *p, void *context)
{
    describing &x = *(describing *)context;
    // The top patcher's keys go directly into the entry; each subpatcher gets its own dictionary,
    // filed under its box path.
    if (p == x.top) {
        put_patcher_keys(p, x.d);
        return 0;
    }
    _jbox *box = (_jbox *)object_attr_getobj(p, VEK_SYM("box"));
    symbol *path = box ? jbox_get_boxpath(box) : nullptr;
    // The box path is the key by which init_subpatcher_fun finds the subpatcher again, so one
    // without a path can't be recorded.
    if (!nonempty(path) || !jpatcher_get_controller(p))
        return 0;
    if (!x.subpatchers) {
        x.subpatchers = dictionary_new();
        dictionary_appenddictionary(x.d, VEK_SYM("subpatchers"), (object *)x.subpatchers);
    }
    _dictionary *sub = dictionary_new();
    put_patcher_keys(p, sub);
    dictionary_appenddictionary(x.subpatchers, path, (object *)sub);
    return 0;
}

/* The per-patcher keys applied: the log (a bare name of an existing file
 * of the log folder), the saved serial, the first view, then the replay. */
void apply_patcher_keys(_jpatcher *p, _dictionary *d)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    if (!c || !d)
        return;
    const char *log = bare_logname(d);
    // Only a log that still exists is attached; otherwise the controller keeps the name it has.
    if (log && path_exists(jpatchercontroller_logfolder(), log))
        jpatchercontroller_setlogname(c, log);
    t_atom_long saved = 0;
    if (dictionary_getlong(d, VEK_SYM("savedserialnumber"), &saved) == VEK_ERR_NONE)
        jpatcher_set_savedserial(p, saved);
    // Only the presence of the key counts; its value isn't read.
    if (dictionary_hasentry(d, VEK_SYM("allowmod")))
        jpatcher_allowmod(p);
    long n = 0;
    atom *av = nullptr;
    void *view = jpatcher_getfirstview(p);
    if (dictionary_getatoms(d, VEK_SYM("views"), &n, &av) == VEK_ERR_NONE && n > 0 && atomisdictionary(av) &&
        object_valid(view)) {
        _dictionary *v = (_dictionary *)atom_getobj(av);
        _rect r;
        if (dictionary_gettrect(v, VEK_SYM("rect"), &r) == VEK_ERR_NONE)
            object_attr_setdouble_array(view, VEK_SYM("rect"), 4, &r.x);
        // A missing key leaves the view's own setting, and any nonzero value is stored as 1.
        for (const char *key : {"presentation", "locked"}) {
            t_atom_long on = 0;
            if (dictionary_getlong(v, gensym(key), &on) == VEK_ERR_NONE)
                object_attr_setchar(view, gensym(key), on ? 1 : 0);
        }
        // Starts at 1, so a view entry without the key is shown. A stored 0 only skips the showing
        // and hides nothing.
        t_atom_long visible = 1;
        dictionary_getlong(v, VEK_SYM("visible"), &visible);
        if (visible)
            jpatcher_vis(p);
    }
    // The replay is given only the undo manager, so the log name has to be set before it. The
    // dirty state is worked out after the replay, and the notification comes last so that
    // listeners find the patcher finished.
    undomanager_loadfromlogfile(jpatchercontroller_getundomanager(c));
    jpatcher_updatedirty(p);
    object_notify(p, VEK_SYM("restorefromworkspace"), nullptr);
}

long init_subpatcher_fun(_jpatcher *p, void *context)
{
    _dictionary *subpatchers = (_dictionary *)context;
    _jbox *box = (_jbox *)object_attr_getobj(p, VEK_SYM("box"));
    symbol *path = box ? jbox_get_boxpath(box) : nullptr;
    object *entry = nullptr;
    // A subpatcher whose path has no entry stays as it was loaded.
    if (nonempty(path) && dictionary_getdictionary(subpatchers, path, &entry) == VEK_ERR_NONE && entry)
        apply_patcher_keys(p, (_dictionary *)entry);
    return 0;
}

long loadfinished_fun(_jpatcher *p, void *) { return jpatcher_notifyloadfinished_fun(p, nullptr); }

// True once initpatcher has marked the patcher; load_entry uses it to avoid restoring two entries
// into the same one.
bool was_restored(void *p)
{
    void *mark = nullptr;
    return object_obex_lookup(p, VEK_SYM("##wasrestored##"), &mark) == VEK_ERR_NONE && mark;
}

// The order matters: the mark and name first, then the top patcher with its log replay, then the
// subpatchers as they stand after that replay, and the load-finished call for the whole tree at
// the end.
void initpatcher(_jpatcher *p, _dictionary *d)
{
    if (!jpatcher_is_patcher(p))
        return;
    // Only the presence of this empty dictionary matters, and it is stored once even if the
    // patcher is restored again.
    if (!was_restored(p))
        object_obex_store(p, VEK_SYM("##wasrestored##"), (object *)dictionary_new()); /* the store frees it */
    if (symbol *name = entry_sym(d, "name"); nonempty(name))
        object_attr_setsym(p, VEK_SYM("name"), name);
    apply_patcher_keys(p, d);
    object *subpatchers = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("subpatchers"), &subpatchers) == VEK_ERR_NONE && subpatchers) {
        // The traversal also visits the top patcher, whose keys are already applied. Carrying it
        // in the pair lets the callback skip it, so its log isn't replayed twice.
        std::pair<_jpatcher *, void *> top(p, subpatchers);
        long result = 0;
        jpatcher_traverse(p, [](_jpatcher *q, void *ctx) -> long {
            auto *t = (std::pair<_jpatcher *, void *> *)ctx;
            return q == t->first ? 0 : init_subpatcher_fun(q, t->second);
        }, &top, &result);
    }
    long result = 0;
    jpatcher_traverse(p, loadfinished_fun, nullptr, &result);
}

/* A full path as an existing folder and a file name in it (which need not
 * exist). */
bool split_path(const char *pathname, short *folder, char *file)
{
    const char *slash = std::strrchr(pathname, '/');
    // Refuses a path with no slash, one ending in a slash, and a file name too long for the
    // buffer, so the copy below never cuts a name short.
    if (!slash || !slash[1] || std::strlen(slash + 1) >= VEK_FILENAME_MAX)
        return false;
    std::string dir(pathname, (size_t)(slash - pathname));
    // A file directly under a root needs its slash back: /main leaves an empty folder part, which
    // becomes /, and Disk:/main leaves Disk:, which becomes Disk:/.
    if (dir.empty() || dir.back() == ':')
        dir += '/';
    char inside[VEK_FILENAME_MAX] = "";
    if (path_frompathname(dir.c_str(), folder, inside) != 0 || !*folder)
        return false;
    // The lookup can return the parent folder and leave the last part as a name in it; a second
    // step then resolves that part to the folder itself.
    if (*inside && path_getpath(*folder, inside, folder) != 0)
        return false;
    std::snprintf(file, VEK_FILENAME_MAX, "%s", slash + 1);
    return true;
}

// Tries the saved file, then the template, then an empty patcher. An entry with a file path that
// fails to load gives null and doesn't fall back to an empty patcher, while a failed template
// does.
void *load_entry(_dictionary *d)
{
    symbol *filepath = entry_sym(d, "filepath");
    if (nonempty(filepath)) {
        short folder = 0;
        char file[VEK_FILENAME_MAX] = "";
        if (!split_path(filepath->name, &folder, file)) {
            post("crash recovery: patcher no longer exists at path [%s]", filepath->name);
            return nullptr;
        }
        void *p = fileload_unique(file, folder, 0, 1);
        // Two entries can name the same file. If the unique load hands back a patcher that an
        // earlier entry has restored, a separate copy is loaded, so the second log isn't replayed
        // on top of the first.
        if (p && was_restored(p))
            p = fileload(file, folder);
        if (!p)
            error("Unable to load patcher %s", filepath->name);
        return p;
    }
    if (symbol *tmpl = entry_sym(d, "template_file_pathname"); nonempty(tmpl))
        if (object *p = templates_load(tmpl))
            return p;
    void *p = object_new(VEK_SYM("nobox"), VEK_SYM("jpatcher"), nullptr);
    if (p)
        object_method(p, VEK_SYM("loadbang"));
    return p;
}

/* ---- the entries kept between runs ---- */

const char *const kStore = "workspace.json";
// Made at the first change notice and shared by all patchers; freed in workspace_shutdown.
qelem *s_storewriter;
/* Entries of a crashed run whose recovery question was closed unanswered:
 * written again with every save, so the next start asks once more. */
std::vector<std::string> s_kept;
/* Restores running (main thread only). */
long s_restoredepth;

// Keeps the entries as text because each workspace_save needs fresh dictionaries: those it writes
// are freed together with the store. The file itself isn't touched here.
void keep_entries()
{
    _dictionary *store = nullptr;
    if (dictionary_read(kStore, jpatchercontroller_logfolder(), &store) != VEK_ERR_NONE || !store)
        return;
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(store, VEK_SYM("patchers"), &n, &av);
    for (long i = 0; i < n; i++) {
        t_handle blob = nullptr;
        if (atomisdictionary(av + i) &&
            dictionary_serializeblob((_dictionary *)atom_getobj(av + i), &blob) == VEK_ERR_NONE && blob)
            s_kept.emplace_back(*blob);   /* JSON text */
        // Freed whether or not the entry was kept.
        if (blob)
            sysmem_freehandle(blob);
    }
    object_free(store);
}

/* An entry's log, or one of its subpatchers', names a file; with
 * existing set, a file still in the log folder. */
bool names_a_log(_dictionary *d, bool existing = false)
{
    // collect_entry asks only whether the key is there; workspace_startup also asks that the file
    // still exists, since a name without its log has nothing to replay.
    auto has_log = [existing](_dictionary *e) {
        if (!existing)
            return dictionary_hasentry(e, VEK_SYM("logfilename")) != 0;
        const char *log = bare_logname(e);
        short folder = jpatchercontroller_logfolder();
        return log && folder && path_exists(folder, log);
    };
    if (has_log(d))
        return true;
    object *subs = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("subpatchers"), &subs) != VEK_ERR_NONE || !subs)
        return false;
    long n = 0;
    symbol **keys = nullptr;
    bool found = false;
    dictionary_getkeys((_dictionary *)subs, &n, &keys);
    // Stops at the first match. A log in one subpatcher is enough, even if the top patcher has
    // none.
    for (long i = 0; i < n && !found; i++) {
        object *e = nullptr;
        found = dictionary_getdictionary((_dictionary *)subs, keys[i], &e) == VEK_ERR_NONE && e &&
                has_log((_dictionary *)e);
    }
    dictionary_freekeys((_dictionary *)subs, n, keys);
    return found;
}

long collect_entry(void *patcher, void *arg)
{
    // Subpatchers are skipped here because the entry of their top patcher already describes them.
    if (!jpatcher_is_patcher(patcher) || jpatcher_get_parentpatcher((_jpatcher *)patcher))
        return 0;
    _dictionary *d = dictionary_new();
    // A result of 0 isn't enough: an unsaved patcher without changes gives 0 too but has no log,
    // so names_a_log filters it out. A kept dictionary passes to the caller with its atom; a
    // rejected one is freed here.
    if (jpatcher_getvekworkspacedata(patcher, d) == 0 && names_a_log(d)) {
        atom a;
        atom_setobj(&a, d);
        ((std::vector<atom> *)arg)->push_back(a);
    } else {
        object_free(d);
    }
    return 0;
}

void store_task(void *) { workspace_save(); }

void m_notifychange(_jpatcher *)
{
    if (!s_storewriter)
        s_storewriter = qelem_new(nullptr, (method)store_task);
    // The save is queued rather than run inside the notification.
    qelem_set(s_storewriter);
}

void m_getvekworkspacedata(_jpatcher *p, _dictionary *d) { jpatcher_getvekworkspacedata(p, d); }
void *m_restorefromvekworkspace(_jpatcher *, _dictionary *d, long flag)
{
    return jpatcher_restorefromvekworkspace(d, flag);
}

void patcher_hook(vekclass *c)
{
    class_addmethod(c, (method)m_getvekworkspacedata, "getvekworkspacedata", ATOM_CANT, 0);
    class_addmethod(c, (method)m_restorefromvekworkspace, "restorefromvekworkspace", ATOM_CANT, 0);
    class_addmethod(c, (method)m_notifychange, "notifyvekworkspacechange", 0);
}

} // namespace

VEK_BEGIN_C

void workspace_register(void) { class_extend(&jpatcher_extensions, "environment/workspace: patcher_hook", patcher_hook); }

// Fills d for a top-level patcher and returns 0, or returns -1 for a null d, a subpatcher or a
// patcher with an associated object. On success d may still hold little or nothing, so callers
// have to look at its keys.
long jpatcher_getvekworkspacedata(void *patcher, _dictionary *d)
{
    _jpatcher *p = (_jpatcher *)patcher;
    void *assoc = nullptr;
    if (!jpatcher_is_patcher(p) || !d || jpatcher_get_parentpatcher(p))
        return -1;
    jpatcher_getassoc(p, &assoc);
    if (assoc)
        return -1;
    symbol *filepath = jpatcher_get_filepath(p);
    if (nonempty(filepath)) {
        dictionary_appendsym(d, VEK_SYM("filepath"), filepath);
    } else {
        void *tmpl = nullptr;
        if (object_obex_lookup(p, VEK_SYM("##template_file_pathname##"), &tmpl) == VEK_ERR_NONE && tmpl)
            dictionary_appendsym(d, VEK_SYM("template_file_pathname"), (symbol *)tmpl);
        // An unsaved patcher that is unchanged, or any unsaved one during a quit, ends here with
        // at most its template, so no log is recorded for it.
        if (quitting() || !jpatcher_get_dirty(p))
            return 0;
        // An unsaved patcher has no file to take its name from, so the name is stored for
        // initpatcher to set again.
        dictionary_appendsym(d, VEK_SYM("name"), jpatcher_get_name(p));
    }
    object *project = (object *)object_attr_getobj(p, VEK_SYM("project"));
    if (object_valid(project)) {
        symbol *projectpath = object_attr_getsym(project, VEK_SYM("filepath"));
        if (nonempty(projectpath))
            dictionary_appendsym(d, VEK_SYM("projectfilepath"), projectpath);
    }
    describing x = {p, d, nullptr};
    long result = 0;
    jpatcher_traverse(p, describe_fun, &x, &result);
    return 0;
}

// Deletes the log files named by the entry and its subpatchers; the dictionary itself stays as it
// is and remains the caller's.
void jpatcher_cleanupoldworkspace(_dictionary *d)
{
    if (!d)
        return;
    short folder = jpatchercontroller_logfolder();
    auto remove_log = [folder](_dictionary *entry) {
        char native[VEK_PATH_MAX];
        const char *log = bare_logname(entry);
        // bare_logname lets only plain names through, so the deletion stays inside the log folder.
        // A log that is already gone does no harm, as the result of the removal isn't used.
        if (log && folder && path_toabsolutesystempath(folder, log, native) == 0)
            std::remove(native);
    };
    remove_log(d);
    object *subpatchers = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("subpatchers"), &subpatchers) != VEK_ERR_NONE || !subpatchers)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys((_dictionary *)subpatchers, &n, &keys);
    for (long i = 0; i < n; i++) {
        object *entry = nullptr;
        if (dictionary_getdictionary((_dictionary *)subpatchers, keys[i], &entry) == VEK_ERR_NONE && entry)
            remove_log((_dictionary *)entry);
    }
    dictionary_freekeys((_dictionary *)subpatchers, n, keys);
}

// Writes the whole store anew from the open patchers and the kept entries. Returns -1 without a
// log folder or when the write fails, otherwise 0.
long workspace_save(void)
{
    short folder = jpatchercontroller_logfolder();
    if (!folder)
        return -1;
    std::vector<atom> entries;
    patcher_eachdo(collect_entry, &entries);
    // Parsed again at each save, because the array below takes over the dictionaries and frees
    // them with the store. Text that doesn't parse is skipped.
    for (const std::string &text : s_kept) {
        if (_dictionary *d = dictionary_fromjson(text.c_str())) {
            atom a;
            atom_setobj(&a, d);
            entries.push_back(a);
        }
    }
    // An empty list removes the file instead of writing an empty one: workspace_startup takes its
    // presence as the sign that something was left behind.
    if (entries.empty()) {
        char native[VEK_PATH_MAX];
        if (path_toabsolutesystempath(folder, kStore, native) == 0)
            std::remove(native);
        return 0;
    }
    _dictionary *store = dictionary_new();
    _atomarray *array = (_atomarray *)atomarray_new((long)entries.size(), entries.data());
    // With this flag, freeing the store also frees the array and every entry in it.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(store, VEK_SYM("patchers"), (object *)array);
    t_vek_err err = dictionary_write(store, kStore, folder);
    object_free(store);
    return err ? -1 : 0;
}

// With restore set, opens each stored entry and returns how many patchers came back. With 0 it
// deletes their logs and returns 0, since a discarded entry gives null.
long workspace_recover(long restore)
{
    // The question has been settled by now, so entries kept from an unanswered one must not be
    // written again.
    s_kept.clear();
    short folder = jpatchercontroller_logfolder();
    _dictionary *store = nullptr;
    if (!folder || !path_exists(folder, kStore))
        return 0;
    long count = 0;
    if (dictionary_read(kStore, folder, &store) == VEK_ERR_NONE && store) {
        long n = 0;
        atom *av = nullptr;
        dictionary_getatoms(store, VEK_SYM("patchers"), &n, &av);
        for (long i = 0; i < n; i++)
            if (atomisdictionary(av + i) && jpatcher_restorefromvekworkspace((_dictionary *)atom_getobj(av + i), restore))
                count++;
        object_free(store);
    } else {
        error("workspace: %s could not be read", kStore);
    }
    char native[VEK_PATH_MAX];
    // Removed after the entries have been handled, so the next start doesn't offer them a second
    // time.
    if (path_toabsolutesystempath(folder, kStore, native) == 0)
        std::remove(native);
    return count;
}

// Decides what happens to a store left by the previous run: discard, restore, ask, or put the
// question off. Returns the number of patchers restored.
long workspace_startup(void)
{
    short folder = jpatchercontroller_logfolder();
    if (!folder || !path_exists(folder, kStore))
        return 0;
    /* entries whose logs are gone hold no edits: nothing to ask about */
    bool edits = false;
    _dictionary *store = nullptr;
    if (dictionary_read(kStore, folder, &store) == VEK_ERR_NONE && store) {
        long n = 0;
        atom *av = nullptr;
        dictionary_getatoms(store, VEK_SYM("patchers"), &n, &av);
        for (long i = 0; i < n && !edits; i++)
            edits = atomisdictionary(av + i) && names_a_log((_dictionary *)atom_getobj(av + i), true);
        object_free(store);
    }
    // Discarding here still clears away the store and any logs it names.
    if (!edits)
        return workspace_recover(0);
    void *vek = VEK_SYM("vek")->thing;
    symbol *mode = object_valid(vek) ? object_attr_getsym(vek, VEK_SYM("crashrecovery")) : nullptr;
    // Symbols are unique for their text, so comparing pointers is enough. A mode that is null or
    // has another value leads to the question.
    if (mode == VEK_SYM("Never"))
        return workspace_recover(0);
    if (mode != VEK_SYM("Always")) {
        VekQuestion q;
        q.message = str_tr("Recover unsaved edits?");
        q.informative = str_tr("Vek did not quit normally last time. Its patchers' unsaved edits can be brought "
                               "back, or discarded.");
        q.setButton(1, str_tr("Recover"));
        q.setButton(2, str_tr("Discard"));
        q.defaultButton = 1;
        q.escapeButton = 2;
        const int answer = vek_question_ask(q).button;
        // 0 means the question was closed without a choice: the file stays, and its entries are
        // held in memory so that later saves don't drop them. Escape isn't this case; it gives 2
        // and discards.
        if (answer == 0) {
            keep_entries();
            return 0;
        }
        if (answer == 2)
            return workspace_recover(0);
    }
    return workspace_recover(1);
}

void workspace_shutdown(void)
{
    // The queued writer goes first, so it can't run after shutdown. The direct save then covers
    // any change it was still waiting to write.
    if (s_storewriter) {
        qelem_free(s_storewriter);
        s_storewriter = nullptr;
    }
    workspace_save();
}

long vekworkspace_inside_restore(void) { return s_restoredepth > 0; }

// Counts instead of storing a flag, so restores can nest: on, on, off leaves 1, which is still
// inside. Each call with 1 needs a matching call with 0.
void vekworkspace_set_inside_restore(long on) { s_restoredepth += on ? 1 : -1; }

// With flag 0 it deletes the entry's logs and returns null; otherwise it loads the patcher,
// applies the entry and returns it, or null if the load fails. The caller keeps ownership of d.
void *jpatcher_restorefromvekworkspace(_dictionary *d, long flag)
{
    if (!d)
        return nullptr;
    if (!flag) {
        jpatcher_cleanupoldworkspace(d);
        return nullptr;
    }
    // Raised before the load, so code that runs while the patcher loads can already see that a
    // restore is under way. It is lowered again on a failed load too.
    vekworkspace_set_inside_restore(1);
    void *p = load_entry(d);
    if (p)
        initpatcher((_jpatcher *)p, d);
    vekworkspace_set_inside_restore(0);
    return p;
}

VEK_END_C
