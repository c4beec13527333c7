/* The package roots, the scan that fills the package information
 * dictionary, the choice among copies of one name, the platform check,
 * logical names, the path tables and the package start-up.
 *
 * Invariant: the dictionary is replaced whole by each scan and sorted by
 * name at its end; a folder joins the search path only when its package is
 * enabled, its logical package is enabled and it is not a "snippets"
 * folder. The roots are found once; the user's package folder is one of
 * them, so a package installed there is found by the next scan. */
#include "environment/packages/packages.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/interfaces.h"
#include "kernel/services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace {

// The null at the end is what build_searchpath stops at, and packages_getsearchpaths hands this
// same array out, so a name added here must stay before it. The order is also the order in which
// the folders join the search path.
const char *const kSearchPaths[] = {"devices",   "examples", "extensions", "externals",    "patchers", "help",
                                    "interfaces", "java-classes", "jsextensions", "jsui", "media",    "misc",
                                    "docs",      "lessons",  "clippings",  "javascript",   "code",     "extras",
                                    "tours",     "object-icons", "ad",    nullptr};
// These names are stored by every scan even when no folder carries them. The match in isbuiltin is
// exact in case, so "vek" in a program root counts as an ordinary installed package.
const char *const kBuiltin[] = {"Vek", "TVA", "Zarvel", "Vek for Tarn", "Oru"};
const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');

struct root {
    short path;
    long kind; /* the domain a copy in it gets: 32 (program, shared) or 4 (user) */
};

// State shared by the whole layer, reached through st(). The dictionaries infos, prefs and
// translation are owned here; what the lookups return from them is borrowed.
struct pkgstate {
    bool rootsfound = false;
    std::vector<root> roots;
    // The user folder id serves as "no such root found" for both fields;
    // packages_getinfo_fordomain tests for it before it uses q31 as a folder.
    short q31 = PACKAGE_USER_FOLDER_ID, app = PACKAGE_USER_FOLDER_ID;
    _dictionary *infos = nullptr;
    _dictionary *prefs = nullptr;
    // owner and owned are the two directions of one table, folder to package and package to
    // folders, so a change to one must be made in the other too.
    std::map<short, symbol *> owner;
    std::map<symbol *, std::vector<short>> owned;
    bool tables = false;
    // Points at a map local to build_searchpath while that runs and is null otherwise.
    // packages_getlogicalname uses it as a memo when it is set.
    std::map<symbol *, symbol *> *logical = nullptr;
    // Names taken out of each scan's result by drop_removed, even if a folder of that name is
    // still found.
    std::set<symbol *> removed;
    _dictionary *translation = nullptr;
    bool translationset = false;
    // instartup begins as true, so packages_instartup answers yes before packages_startup has run
    // as well as during it.
    bool started = false, suspended = false, instartup = true;
    object *watcher = nullptr;
    object *instance = nullptr;
};

pkgstate &st()
{
    static pkgstate s;
    return s;
}

bool inactive() { return g_vek_safemode || st().suspended; }


/* "package-info.json" of a folder, or null. */
_dictionary *read_info(short folder)
{
    // Folder id 0 is the failed lookup and gives null. A dictionary that is returned belongs to
    // the caller, who must store it or free it.
    if (!folder || !path_exists(folder, "package-info.json"))
        return nullptr;
    _dictionary *d = nullptr;
    if (dictionary_read("package-info.json", folder, &d) != 0)
        return nullptr;
    return d;
}

std::string pathname_of(short path)
{
    char name[VEK_PATH_MAX] = "";
    if (path_topathname(path, "", name) != 0)
        return "";
    return name;
}

/* ---- roots ---- */

short resolve_root(const char *name)
{
    short path = 0;
    char file[VEK_PATH_MAX] = "";
    if (path_frompathname(name, &path, file) != 0 || !path)
        return 0;
    // When the last part of the name comes back as a file name, it is looked up once more as a
    // folder inside path, since a root is needed as a folder id of its own.
    if (*file) {
        short sub = 0;
        return path_getpath(path, file, &sub) == 0 ? sub : 0;
    }
    return path;
}

void packages_class_init();
void watcher_create();

// The order of the roots is the order of the scan, and append_packageinfo lets a later copy
// replace an earlier one of equal domain. The user's folder comes last, after the program's and
// shared roots.
void find_roots()
{
    pkgstate &s = st();
    packages_class_init();
    if (short q = resolve_root("Q31:/packages/")) {
        s.roots.push_back({q, PACKAGE_DOMAIN_INSTALLATION});
        s.q31 = q;
    }
    // Both names can resolve to one folder; listing it twice would scan and watch it twice.
    if (short a = resolve_root("./packages/"); a && a != s.q31) {
        s.roots.push_back({a, PACKAGE_DOMAIN_INSTALLATION});
        s.app = a;
    }
    short shared = path_systemvekfolder(), sub = 0;
    if (shared && path_getpath(shared, "Packages", &sub) == 0)
        s.roots.push_back({sub, PACKAGE_DOMAIN_INSTALLATION});
    if (short user = packages_userfolder())
        s.roots.push_back({user, PACKAGE_DOMAIN_USER});
    s.rootsfound = true;
    // The watcher makes one file watcher for each root in the list, so it has to come after the
    // last root was added.
    watcher_create();
}

bool isbuiltin(const char *name)
{
    for (const char *b : kBuiltin)
        if (std::strcmp(b, name) == 0)
            return true;
    return false;
}

// For a program or shared root, "Vek" gives 1 and another name gives 32. The user's folder gives
// 4, and root 0, which store_translation_only passes, gives 2.
long pathtodomain(const char *name, short rootpath)
{
    const pkgstate &s = st();
    bool program = rootpath == s.q31 || rootpath == s.app;
    for (const root &r : s.roots)
        program |= r.path == rootpath && r.kind == PACKAGE_DOMAIN_INSTALLATION;
    if (program)
        return isbuiltin(name) ? PACKAGE_DOMAIN_BUILTIN : PACKAGE_DOMAIN_INSTALLATION;
    // packages_userfolder returns 0 when the folder cannot be had. Without the test for a non-zero
    // rootpath, entries from the translation, whose root is 0, would then be taken for user
    // packages.
    if (rootpath == PACKAGE_USER_FOLDER_ID || (rootpath && rootpath == packages_userfolder()))
        return PACKAGE_DOMAIN_USER;
    return PACKAGE_DOMAIN_OTHER;
}

/* ---- storing a description ---- */

void validate(symbol *name, _dictionary *d, long domain)
{
    // packages_cloneinfo later reads this mark together with "removable" to leave out program
    // packages that have no version.
    if (domain == PACKAGE_DOMAIN_BUILTIN || domain == PACKAGE_DOMAIN_INSTALLATION)
        dictionary_appendlong(d, VEK_SYM("q31install"), 1);
    dictionary_appendlong(d, VEK_SYM("domain"), domain);
    dictionary_appendlong(d, VEK_SYM("removable"), domain == PACKAGE_DOMAIN_USER);
    dictionary_appendlong(d, VEK_SYM("enable"), packages_getenable(name));
    dictionary_appendsym(d, VEK_SYM("type"), VEK_SYM("package"));
}

void set_domains(_dictionary *d, t_atom_long bits) { dictionary_appendlong(d, VEK_SYM("domains"), bits); }

/* Stores d (owned) under name, or frees it when a stored copy wins. */
void append_packageinfo(symbol *name, _dictionary *d, short rootpath)
{
    _dictionary *infos = st().infos;
    // The domain comes from the root the copy was found in, not from anything its description
    // says.
    long domain = pathtodomain(name->name, rootpath);
    validate(name, d, domain);
    // 0 when the state file holds no choice; no domain code is 0, so the comparison below then
    // fails for each copy.
    long active = packages_getactivedomain(name);
    object *existing = nullptr;
    if (dictionary_getdictionary(infos, name, &existing) != 0 || !existing) {
        set_domains(d, domain);
        dictionary_appenddictionary(infos, name, (object *)d);
        return;
    }
    _dictionary *e = (_dictionary *)existing;
    // The bits collect the places where copies were found, whichever copy is kept: one in a
    // program root and one in the user's folder give 32 | 4 = 36.
    t_atom_long bits = packages_getlong(e, "domains", 0) | domain;
    bool keep_existing;
    // A copy from outside the program's roots loses to the stored one when the installed copy on
    // disk has a later version. Otherwise the new copy wins if its domain is the active one or is
    // not above the stored one. Stored 32 and new 4 gives 32 >= 4, so the user's copy replaces it;
    // stored 1 and new 4 keeps the built-in entry unless the state names domain 4.
    if (domain != PACKAGE_DOMAIN_BUILTIN && domain != PACKAGE_DOMAIN_INSTALLATION &&
        packages_is_domain_newer_than_info(name, PACKAGE_DOMAIN_INSTALLATION, d, nullptr))
        keep_existing = true;
    else if (dictionary_hasentry(e, VEK_SYM("domain")))
        keep_existing = !(domain == active || packages_getlong(e, "domain", 0) >= domain);
    else
        keep_existing = false;
    if (keep_existing) {
        // The losing copy still leaves its bit in the stored entry before it is freed.
        set_domains(e, bits);
        object_free(d);
        return;
    }
    set_domains(d, bits);
    dictionary_appenddictionary(infos, name, (object *)d);
}

/* ---- the scan ---- */

symbol *existing_key_nocase(symbol *name)
{
    // An exact match is tried first, so the walk over all keys runs just for names that differ in
    // case or are new.
    if (dictionary_hasentry(st().infos, name))
        return name;
    long n = 0;
    symbol **keys = nullptr;
    symbol *found = name;
    dictionary_getkeys_ordered(st().infos, &n, &keys);
    for (long i = 0; i < n; i++)
        if (strcasecmp(keys[i]->name, name->name) == 0) {
            found = keys[i];
            break;
        }
    dictionary_freekeys(st().infos, n, keys);
    // With no match this is the very symbol passed in. packages_verifypackagename relies on that
    // and compares the pointers.
    return found;
}

// The key names are passed in because an entry can hold two places: "path" and "vol" for the
// translated folder, "basepath" and "basevol" for the package folder it was made from.
void set_place(_dictionary *d, const char *pathkey, const char *volkey, short folder)
{
    dictionary_appendstring(d, gensym(pathkey), pathname_of(folder).c_str());
    dictionary_appendlong(d, gensym(volkey), folder);
}

// A clone is needed because the translation dictionary serves every scan, while the entries stored
// in infos are freed with it at the next scan.
_dictionary *translation_copy(symbol *key)
{
    object *o = nullptr;
    if (st().translation && dictionary_getdictionary(st().translation, key, &o) == 0 && o)
        return dictionary_clone((_dictionary *)o);
    return nullptr;
}

// Decides name and description for one folder, then hands the description to append_packageinfo or
// frees it. A name in the description wins over the folder name: folder "foo-2" whose file says
// "Foo" is stored as "Foo".
void scan_folder(short rootpath, short folder, const char *foldername)
{
    _dictionary *file = read_info(folder);
    char name[512];
    snprintf(name, sizeof name, "%s", foldername);
    symbol *named = nullptr;
    if (file && packages_getsym(file, VEK_SYM("name"), &named) == 0 && named && *named->name) {
        // A difference in case alone is not reported, but the spelling in the description is still
        // the one used.
        if (strcasecmp(named->name, foldername) != 0) {
            cpost("packages: package name (%s) is different from folder name (%s)\n", named->name, foldername);
            _dictionary *stored = packages_getdescription(named);
            // The same name in another domain is an ordinary second copy; the message is for two
            // folders of one name in the same domain.
            if (stored && packages_getlong(stored, "domain", 0) == pathtodomain(named->name, rootpath))
                cpost("packages: package of the same name (%s) is already installed\n", named->name);
        }
        snprintf(name, sizeof name, "%s", named->name);
    }
    // A copy spelled "foo" joins an entry already stored as "Foo", so the choice among copies sees
    // them as one package.
    symbol *key = existing_key_nocase(gensym(name));
    _dictionary *d = translation_copy(key);
    // A translated description replaces the one in the folder, whose file is then freed; the
    // folder itself is kept as the base place.
    if (d) {
        if (file)
            object_free(file);
        set_place(d, "basepath", "basevol", folder);
    } else {
        d = file;
        if (!d) {
            object *taken = nullptr;
            if (dictionary_getdictionary(st().infos, key, &taken) == 0 && taken) {
                // A folder without a description takes over the entry already stored under its
                // name, so what that entry holds, such as "extensible" on a built-in, is kept. It
                // is taken out without being freed because it is stored again below.
                dictionary_chuckentry(st().infos, key);
                d = (_dictionary *)taken;
            } else {
                d = dictionary_new();
                dictionary_appendsym(d, VEK_SYM("name"), key);
            }
        }
        set_place(d, "path", "vol", folder);
    }
    // append_packageinfo takes ownership of d. On a refused platform it is freed here, and an
    // entry taken over above goes with it.
    if (packages_verifyversions(key, d))
        append_packageinfo(key, d, rootpath);
    else
        object_free(d);
}

void scan_root(short rootpath)
{
    void *x = path_openfolder(rootpath);
    if (!x)
        return;
    std::vector<std::string> folders;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (path_foldernextfile(x, &type, name, 0))
        if (type == kFolder)
            folders.push_back(name);
    path_closefolder(x);
    // The names were collected and the folder closed first, so no listing is open while
    // scan_folder reads descriptions and looks up other folders.
    for (const std::string &f : folders) {
        short sub = 0;
        if (path_getpath(rootpath, f.c_str(), &sub) == 0 && sub)
            scan_folder(rootpath, sub, f.c_str());
    }
}

// Runs before the roots are scanned, so a folder found later under one of these names meets an
// existing entry. "extensible" is what lets other packages name it in "extends".
void store_builtins()
{
    for (const char *b : kBuiltin) {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, VEK_SYM("name"), gensym(b));
        dictionary_appendlong(d, VEK_SYM("extensible"), 1);
        // If the first root was not found, q31 still holds its placeholder. pathtodomain compares
        // it with that same field, so the entry gets domain 1 either way.
        append_packageinfo(gensym(b), d, st().q31);
    }
}

void store_translation_only()
{
    if (!st().translation)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(st().translation, &n, &keys);
    // Names already stored were merged with their translation in scan_folder; what is left has no
    // folder in any root and is stored with root 0.
    for (long i = 0; i < n; i++)
        if (!dictionary_hasentry(st().infos, keys[i]))
            if (_dictionary *d = translation_copy(keys[i]))
                append_packageinfo(keys[i], d, 0);
    dictionary_freekeys(st().translation, n, keys);
}

void drop_removed()
{
    for (symbol *name : st().removed)
        dictionary_deleteentry(st().infos, name);
}

// Decides whether a recorded folder goes on the search path; a folder that does not join keeps its
// entry in the owner table.
bool folder_joins(symbol *owner, const char *subname)
{
    if (strcasecmp(subname, "snippets") == 0)
        return false;
    _dictionary *state = packages_subdict(packages_statedict(), owner->name);
    if (state && packages_getlong(state, "enable", 1) == 0)
        return false;
    symbol *logical = packages_getlogicalname(owner);
    if (!logical || !*logical->name)
        return false;
    // A package that extends another depends on that one's switch too: if A extends "Vek" and
    // "Vek" is disabled, A's folders stay off the path although A itself is enabled.
    return logical == owner || packages_getenable(logical);
}

void build_searchpath()
{
    pkgstate &s = st();
    // packages_createsubpathlist records each folder with its package as it goes, so clearing the
    // tables here and walking all names below fills them again from nothing.
    s.owner.clear();
    s.owned.clear();
    s.tables = true;
    std::map<symbol *, symbol *> logical;
    s.logical = &logical;
    // "snippets" is walked so that its folders are recorded with their packages; folder_joins
    // keeps them off the search path.
    std::vector<const char *> names = {"snippets"};
    for (const char *const *n = kSearchPaths; *n; n++)
        names.push_back(*n);
    packages_listing_scope listings;
    for (const char *sub : names)
        for (short folder : packages_createsubpathlist(sub, 0)) {
            auto o = s.owner.find(folder);
            if (o != s.owner.end() && folder_joins(o->second, sub))
                path_build(&g_path_pathlist_search, folder, 1);
        }
    // The map dies with this function, so the pointer has to be cleared before the return; a later
    // packages_getlogicalname would otherwise read freed memory.
    s.logical = nullptr;
}

/* Names each loop of packages extending extensible packages, once. A
 * logical name is one step, so the loop's packages still load; the walk
 * marks what it has seen and is linear in the packages. */
void name_extension_loops()
{
    _dictionary *infos = st().infos;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(infos, &n, &keys);
    std::map<symbol *, symbol *> extends;
    for (long i = 0; i < n; i++) {
        symbol *to = nullptr;
        _dictionary *d = packages_getdescription(keys[i]);
        // An entry is made under the same conditions as in packages_getlogicalname: the target
        // must be known and marked extensible. A link to any other package cannot be part of a
        // loop.
        if (d && packages_getsym(d, VEK_SYM("extends"), &to) == 0 && to && *to->name &&
            packages_getlong(packages_getdescription(to), "extensible", 0) != 0)
            extends[keys[i]] = to;
    }
    std::map<symbol *, int> seen; // 1 on this walk, 2 walked before
    for (long i = 0; i < n; i++) {
        std::vector<symbol *> walk;
        symbol *at = keys[i];
        while (at && !seen[at]) {
            seen[at] = 1;
            walk.push_back(at);
            auto next = extends.find(at);
            at = next == extends.end() ? nullptr : next->second;
        }
        // Mark 1 means the walk ran into itself and so closed a new loop. Mark 2 means it reached
        // an earlier walk, whose loop, if it had one, was named then.
        if (at && seen[at] == 1) {
            // The part of the walk that merely leads into the loop is cut off: D, A, B, C with C
            // extending A leaves A, B, C. Rotating the first name in the alphabet to the front
            // makes the message the same wherever the walk began, here "A -> B -> C -> A".
            std::vector<symbol *> loop(std::find(walk.begin(), walk.end(), at), walk.end());
            std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end(), [](symbol *a, symbol *b) {
                            return strcasecmp(a->name, b->name) < 0;
                        }), loop.end());
            if (loop.size() == 1) {
                warn("package '%s' extends itself", at->name);
            } else {
                std::string text;
                for (symbol *p : loop)
                    text += std::string(p->name) + " -> ";
                warn("packages extending each other in a loop: %s%s", text.c_str(), loop.front()->name);
            }
        }
        // The marks change after the test above, which needs to tell this walk from the earlier
        // ones.
        for (symbol *w : walk)
            seen[w] = 2;
    }
    dictionary_freekeys(infos, n, keys);
}

// Lower case makes the order ignore case. The leading \x01 makes any name, even an empty one, sort
// after the empty text given for an entry without a name.
std::string sortname(_dictionary *d)
{
    symbol *n = nullptr;
    if (d && dictionary_hasentry(d, VEK_SYM("name")) && packages_getsym(d, VEK_SYM("name"), &n) == 0 && n) {
        std::string lower = n->name;
        for (char &c : lower)
            c = (char)tolower((unsigned char)c);
        return "\x01" + lower;
    }
    return "";
}

void sort_infos()
{
    _dictionary *infos = st().infos;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(infos, &n, &keys);
    std::vector<std::pair<symbol *, object *>> entries;
    for (long i = 0; i < n; i++) {
        object *o = nullptr;
        dictionary_getdictionary(infos, keys[i], &o);
        entries.push_back({keys[i], o});
    }
    dictionary_freekeys(infos, n, keys);
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return sortname((_dictionary *)a.second) < sortname((_dictionary *)b.second);
    });
    // The entries are taken out without being freed and appended again in sorted order, so the
    // dictionaries themselves, and pointers to them, stay as they were.
    for (auto &e : entries)
        dictionary_chuckentry(infos, e.first);
    for (auto &e : entries)
        dictionary_appenddictionary(infos, e.first, e.second);
}

/* ---- semantic versions and the platform ---- */

bool parse_semver(const char *text, long *major, long *minor, long *patch)
{
    _semver v;
    // On failure the three outputs are left untouched, so callers set them beforehand.
    if (!text || semver_parse(text, &v) != 0)
        return false;
    *major = v.major;
    *minor = v.minor;
    *patch = v.patch;
    semver_free(&v);
    return true;
}

bool has_symbol(_dictionary *d, const char *key, const char *value)
{
    long argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, gensym(key), &argc, &argv) != 0)
        return false;
    // Atoms that are not symbols are passed over, and the comparison is exact in case.
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_SYM && std::strcmp(atom_getsym(argv + i)->name, value) == 0)
            return true;
    return false;
}

/* ---- the watcher ---- */

struct t_packagewatcher {
    object ob;
    // Held by pointer because the object comes from object_alloc, which runs no C++ constructor;
    // watcher_new makes the vector and watcher_free deletes it.
    std::vector<object *> *watchers;
    qelem *q;
};

vekclass *s_watcherclass = nullptr, *s_packagesclass = nullptr;

void watcher_rebuild(t_packagewatcher *) { packages_rebuild(1); }

void *watcher_new()
{
    t_packagewatcher *x = (t_packagewatcher *)object_alloc(s_watcherclass);
    if (!x)
        return nullptr;
    x->watchers = new std::vector<object *>;
    x->q = qelem_new(x, (method)watcher_rebuild);
    return x;
}

void watcher_free(t_packagewatcher *x)
{
    // The file watchers go first, since a change they report would set the qelem that is freed at
    // the end.
    for (object *w : *x->watchers) {
        filewatcher_stop(w);
        object_free(w);
    }
    delete x->watchers;
    qelem_free(x->q);
}

// The rebuild is left to the qelem and does not run inside the file watcher's own notification.
void watcher_filechanged(t_packagewatcher *x, symbol *, short) { qelem_set(x->q); }

// Runs both as a quit task and from packages_shutdown. Clearing the pointer makes a second run
// skip the free and go on to the join.
void quit_watcher(void *)
{
    if (st().watcher)
        object_free(st().watcher);
    st().watcher = nullptr;
    packages_backup_join();
}

void watcher_create()
{
    pkgstate &s = st();
    if (s.watcher)
        return;
    if (!s_watcherclass) {
        s_watcherclass = class_new("packagewatcher", (method)watcher_new, (method)watcher_free,
                                   sizeof(t_packagewatcher), nullptr, ATOM_CANT, 0);
        class_addmethod(s_watcherclass, (method)watcher_filechanged, "filechanged", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_watcherclass);
    }
    t_packagewatcher *w = (t_packagewatcher *)object_new(VEK_SYM("nobox"), VEK_SYM("packagewatcher"));
    if (!w)
        return;
    for (const root &r : s.roots)
        if (object *fw = filewatcher_new((object *)w, r.path, "")) {
            w->watchers->push_back(fw);
            filewatcher_start(fw);
        }
    s.watcher = (object *)w;
    quittask_install((method)quit_watcher, nullptr);
}

/* ---- the "packages" object ---- */

/* "getsubpaths" (sub-folder name[, path id]) -> an atom array of the
 * folders' absolute path names, nothing when there are none. */
long packages_getsubpaths(object *, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    short base = argc > 1 ? (short)atom_getlong(argv + 1) : 0;
    std::vector<short> list = packages_createsubpathlist(atom_getsym(argv)->name, base);
    // No folders is no error: the result atom is left as it was and 0 is returned.
    if (list.empty())
        return 0;
    _atomarray *names = atomarray_new(0, nullptr);
    for (short folder : list) {
        atom a;
        atom_setsym(&a, gensym(pathname_of(folder).c_str()));
        atomarray_appendatom(names, &a);
    }
    // The array goes to the caller through result; with no result to hold it, it is freed here.
    if (result)
        atom_setobj(result, names);
    else
        object_free(names);
    return 0;
}

void *packages_new() { return object_alloc(s_packagesclass); }

void packages_class_init()
{
    if (s_packagesclass)
        return;
    s_packagesclass = class_new("packages", (method)packages_new, nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
    class_addmethod(s_packagesclass, (method)packages_getsubpaths, "getsubpaths", ATOM_GIMMEBACK, 0);
    class_register(VEK_SYM("nobox"), s_packagesclass);
    st().instance = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("packages"));
}

} // namespace

VEK_BEGIN_C

void packages_register(void)
{
    // Static, so the table the kernel is pointed to outlives this call.
    static const vekcore_packages_ops ops = {
        packages_getpackagepath_caseinsensitive,
        [] { return (void *)packages_getsearchpaths(); },
        packages_path_build,
        packages_resume_startup,
        packages_suspend_startup,
        packages_handlesupportfolder,
    };
    vekcore_set_packages_ops(&ops);
}

void packages_load_init(void) { startup_load("init"); }
void packages_load_init_frompackages(void) { startup_load_from_packages("init"); }
void packages_load_extensions(void) { startup_load("extensions"); }
void packages_load_extensions_frompackages(void) { startup_load_from_packages("extensions"); }

void packages_initpaths(void)
{
    // While inactive, rootsfound stays false, so a call made after packages_resume_startup still
    // finds the roots.
    if (st().rootsfound || inactive())
        return;
    find_roots();
}

// The steps depend on each other: built-ins before the roots, translation entries once the roots
// show which names are left over, removals when all sources are in, and the search path from the
// finished set. Pointers borrowed from packages_getinfo or packages_getdescription end with each
// call.
void packages_path_build(void)
{
    if (inactive())
        return;
    pkgstate &s = st();
    packages_initpaths();
    _dictionary *previous = s.infos;
    // The new dictionary is put in place before it is filled, because the lookups used during the
    // scan read st().infos and must see the entries stored so far.
    s.infos = dictionary_new();
    store_builtins();
    for (const root &r : s.roots)
        scan_root(r.path);
    store_translation_only();
    drop_removed();
    if (previous)
        object_free(previous);
    build_searchpath();
    sort_infos();
    name_extension_loops();
}

void packages_startup(void)
{
    pkgstate &s = st();
    // A call made while inactive returns before started is set, so packages_resume_startup can
    // still run the start-up later.
    if (inactive() || s.started)
        return;
    // The function is hung on a named symbol, so code that knows the name can reach it without
    // linking to it.
    VEK_SYM("##packages_registerzepotargets##")->thing = (void *)packages_registerzepotargets;
    s.started = true;
    packages_initpaths();
    s.instartup = true;
    // Pending removals and installs come before the first scan that packages_resume_startup makes,
    // so that scan sees the folders as they are afterwards.
    packages_process_pending();
    s.instartup = false;
}

long packages_suspend_startup(void)
{
    if (st().started)
        return -1;
    st().suspended = true;
    return 0;
}

void packages_resume_startup(void)
{
    // The flag is cleared first because both calls below do nothing while start-up is suspended.
    st().suspended = false;
    packages_startup();
    packages_path_build();
}

long packages_instartup(void) { return st().instartup; }

void packages_shutdown(void) { quit_watcher(nullptr); }

_dictionary *packages_getinfo(void) { return st().infos; }

_dictionary *packages_getdescription(symbol *name) { return name ? packages_subdict(st().infos, name->name) : nullptr; }

// A package without an entry in the state counts as enabled; a stored 0 switches it off.
long packages_getenable(symbol *name)
{
    _dictionary *prefs = packages_statedict();
    if (!prefs)
        return 1;
    return packages_getlong(packages_subdict(prefs, name->name), "enable", 1);
}

long packages_getactivedomain(symbol *name)
{
    _dictionary *prefs = packages_statedict();
    return prefs ? packages_getlong(packages_subdict(prefs, name->name), "domain", 0) : 0;
}

symbol *packages_getlogicalname(symbol *name)
{
    pkgstate &s = st();
    if (s.logical) {
        auto f = s.logical->find(name);
        if (f != s.logical->end() && *f->second->name)
            return f->second;
    }
    _dictionary *d = packages_getdescription(name);
    symbol *extends = nullptr;
    if (!d || packages_getsym(d, VEK_SYM("extends"), &extends) != 0 || !extends || !*extends->name)
        return name;
    // Extending an unknown package, or one not marked "extensible", has no effect: the package
    // keeps its own name.
    if (packages_getlong(packages_getdescription(extends), "extensible", 0) == 0)
        return name;
    if (s.logical)
        (*s.logical)[name] = extends;
    return extends;
}

// Gives the stored spelling of a name, or the empty symbol when nothing matches; it does not
// return null.
symbol *packages_verifypackagename(symbol *name)
{
    _dictionary *infos = st().infos;
    if (!infos || !name)
        return gensym("");
    if (dictionary_hasentry(infos, name))
        return name;
    symbol *key = existing_key_nocase(name);
    return key != name ? key : gensym("");
}

short packages_getpackagepath_caseinsensitive(const char *name)
{
    symbol *key = packages_verifypackagename(gensym(name ? name : ""));
    if (_dictionary *d = packages_getdescription(key))
        if (short vol = (short)packages_getlong(d, "vol", 0))
            return vol;
    // Reached when the package is unknown or its entry has no "vol"; the lookup is then left to
    // the project interface.
    return interface_project_getpackagepath(key->name);
}

const char *const *packages_getsearchpaths(void) { return kSearchPaths; }

// Reads the description from disk again and leaves the stored entries alone, so the caller owns
// what comes back. The package is looked for by its folder name.
_dictionary *packages_getinfo_fordomain(symbol *name, long domain)
{
    short root = 0;
    if (domain == PACKAGE_DOMAIN_BUILTIN || domain == PACKAGE_DOMAIN_INSTALLATION)
        root = st().q31 != PACKAGE_USER_FOLDER_ID ? st().q31 : 0;
    else if (domain == PACKAGE_DOMAIN_USER || domain == PACKAGE_DOMAIN_USERCOPY)
        root = packages_userfolder();
    short folder = 0;
    if (!root || path_getpath(root, name->name, &folder) != 0)
        return nullptr;
    return read_info(folder);
}

long packages_is_domain_newer_than_info(symbol *name, long domain, _dictionary *description, _dictionary **result)
{
    _dictionary *copy = packages_getinfo_fordomain(name, domain);
    if (!copy)
        return 0;
    symbol *v = nullptr, *w = nullptr;
    bool hasv = packages_getsym(description, VEK_SYM("version"), &v) == 0 && v && *v->name;
    bool hasw = packages_getsym(copy, VEK_SYM("version"), &w) == 0 && w && *w->name;
    // The comparison counts as newer when versioncmp gives 1 with the description's version first.
    // A copy with no version is not newer; against a description with no version, a copy that has
    // one is.
    bool newer = hasw && (!hasv || versioncmp(v->name, w->name) == 1);
    // The caller gets the copy, and must free it, just when it is newer and was asked for.
    // Otherwise it is freed here and *result keeps its old value.
    if (newer && result) {
        dictionary_appendlong(copy, VEK_SYM("domain"), PACKAGE_DOMAIN_INSTALLATION);
        *result = copy;
    } else {
        object_free(copy);
    }
    return newer;
}

long packages_verifyversions(symbol *name, _dictionary *description)
{
    _dictionary *os = packages_subdict(description, "os");
    // No "os" entry means no restriction. An "os" entry that is not a dictionary, or has no
    // "linux" part, is refused below.
    if (!os && !dictionary_hasentry(description, VEK_SYM("os")))
        return 1;
    _dictionary *linux_ = packages_subdict(os, "linux");
    if (!linux_) {
        warn("Could not load package '%s', unsupported platform '%s'.", name->name, "linux");
        return 0;
    }
    symbol *min = nullptr;
    if (packages_getsym(linux_, VEK_SYM("min_version"), &min) == 0 && min && std::strcmp(min->name, "none") != 0) {
        long major = 0, minor = 0, patch = 0, osmaj = 0, osmin = 0, ospatch = 0;
        // A minimum that cannot be read is treated as major 0, and major 0 sets no limit in the
        // test below.
        if (!parse_semver(min->name, &major, &minor, &patch))
            major = 0;
        sysinfo_getosversion(&osmaj, &osmin, &ospatch);
        // Compared part by part: a minimum of 6.2.0 on 5.15.0 is later because 6 > 5, while 5.15.0
        // on 5.15.3 is not, because the patch 0 is not above 3.
        bool later = major > osmaj || (major == osmaj && (minor > osmin || (minor == osmin && patch > ospatch)));
        if (major != 0 && later) {
            warn("Could not load package '%s', OS version unsupported.", name->name);
            return 0;
        }
    }
    if (dictionary_hasentry(linux_, VEK_SYM("platform")) && !has_symbol(linux_, "platform", "x64")) {
        warn("Could not load package '%s', %s architecture unsupported.", name->name, "64-bit");
        return 0;
    }
    return 1;
}

// The caller owns the result, an empty dictionary before the first scan. With reduce set, each
// description is replaced by its version text, or by "" when it has none.
_dictionary *packages_cloneinfo(long reduce)
{
    if (!st().infos)
        return dictionary_new();
    _dictionary *copy = dictionary_clone(st().infos);
    if (!reduce)
        return copy;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(copy, &n, &keys);
    for (long i = 0; i < n; i++) {
        _dictionary *d = packages_subdict(copy, keys[i]->name);
        symbol *version = nullptr;
        bool hasversion = d && packages_getsym(d, VEK_SYM("version"), &version) == 0 && version && *version->name;
        // Packages that came with the program, cannot be removed and have no version are left out.
        // A missing "removable" counts as 1 and so keeps the entry.
        if (packages_getlong(d, "q31install", 0) == 1 && packages_getlong(d, "removable", 1) == 0 && !hasversion)
            dictionary_deleteentry(copy, keys[i]);
        else
            dictionary_appendsym(copy, keys[i], hasversion ? version : gensym(""));
    }
    dictionary_freekeys(copy, n, keys);
    return copy;
}

void packages_registerzepotargets(const char *version, packages_target_fn callback)
{
    long major = 0, minor = 0, patch = 0;
    _dictionary *infos = st().infos;
    if (!version || !callback || !parse_semver(version, &major, &minor, &patch) || major != 1 || !infos ||
        dictionary_getentrycount(infos) == 0)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(infos, &n, &keys);
    // Sorted by name, so the callbacks come in the same order whatever order the dictionary gives
    // its keys in.
    std::sort(keys, keys + n, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (long i = 0; i < n; i++) {
        _dictionary *d = packages_getdescription(keys[i]);
        // The nested lookups need no checks between them: packages_subdict passes null on and
        // packages_getlong turns it into 0.
        if (!packages_getlong(packages_subdict(packages_subdict(d, "package_extra"), "zepo"), "hastargets", 0))
            continue;
        short vol = (short)packages_getlong(d, "vol", 0);
        if (!vol)
            vol = interface_project_getpackagepath(keys[i]->name);
        short zepo = 0, targets = 0;
        if (!vol || path_getpath(vol, "zepo", &zepo) != 0 || path_getpath(zepo, "targets", &targets) != 0)
            continue;
        void *x = path_openfolder(targets);
        t_fourcc type = 0;
        char name[VEK_FILENAME_MAX], full[VEK_PATH_MAX];
        while (x && path_foldernextfile(x, &type, name, 0))
            if (type == kFolder && path_toabsoluteplatformpath(targets, name, full, 0) == 0)
                callback(full);
        if (x)
            path_closefolder(x);
    }
    dictionary_freekeys(infos, n, keys);
}

long packages_hasupdates(void) { return 0; }

void *packages_getserverpackages(void) { return nullptr; }

void packages_handlesupportfolder(short) {}

void packages_settranslation(const char *, short path)
{
    pkgstate &s = st();
    short packages = 0;
    // The first folder that has a "packages" folder is kept for the whole run. A call without one
    // leaves the flag unset, so a later call can still supply it.
    if (s.translationset || path_getpath(path, "packages", &packages) != 0)
        return;
    s.translationset = true;
    s.translation = dictionary_new();
    void *x = path_openfolder(packages);
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (x && path_foldernextfile(x, &type, name, 0)) {
        short folder = 0;
        if (type != kFolder || path_getpath(packages, name, &folder) != 0)
            continue;
        _dictionary *d = read_info(folder);
        if (!d) {
            d = dictionary_new();
            dictionary_appendsym(d, VEK_SYM("name"), gensym(name));
        }
        // Marks the translated folder as the entry's main place; scan_folder adds the real package
        // folder beside it as "basepath" and "basevol".
        set_place(d, "path", "vol", folder);
        dictionary_appenddictionary(s.translation, gensym(name), (object *)d);
    }
    if (x)
        path_closefolder(x);
}

void sysinfo_getosversion(long *major, long *minor, long *patch)
{
    struct utsname u;
    *major = *minor = *patch = 0;
    // Reads the leading numbers of the kernel release: "5.15.0-91-generic" gives 5, 15 and 0.
    // Parts that are missing stay 0.
    if (uname(&u) == 0)
        sscanf(u.release, "%ld.%ld.%ld", major, minor, patch);
}

short packages_userfolder(void)
{
    short user = path_uservekfolder(), folder = 0;
    if (!user)
        return 0;
    if (path_getpath(user, "Packages", &folder) == 0 || path_createfolder(user, "Packages", &folder) == 0)
        return folder;
    return 0;
}

long packages_nameok(const char *name, const char *what)
{
    // Both kinds of slash are refused, so "../x" fails on its separator while "a..b" passes.
    bool ok = name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
              !std::strchr(name, '/') && !std::strchr(name, '\\');
    if (!ok)
        error("package installer: refused %s '%s': not a name inside its folder", what, name ? name : "");
    return ok;
}

void packages_cachepathsforpackage(short path, symbol *name, long recurse)
{
    pkgstate &s = st();
    // Clears the tables just when no scan has built them yet; after that, calls add to what is
    // there.
    if (!s.tables) {
        s.owner.clear();
        s.owned.clear();
        s.tables = true;
    }
    /* The folders walked, by their file: a folder linking back up into the
     * package is named and not walked again. */
    std::set<std::pair<dev_t, ino_t>> walked;
    auto native_of = [](short folder) {
        char native[VEK_PATH_MAX];
        return std::string(path_toabsolutesystempath(folder, "", native) == 0 ? native : "");
    };
    auto first_time = [&](short folder, short parent, const std::string &entry) {
        struct stat sb;
        // A folder whose file cannot be read counts as new, so it is still recorded.
        if (::stat(native_of(folder).c_str(), &sb) != 0)
            return true;
        // Device and inode name the folder itself, however it was reached, so a link to a folder
        // already seen is caught even though its path differs.
        if (walked.insert({sb.st_dev, sb.st_ino}).second)
            return true;
        error("package folder %s/%s: a link to a folder it is in, not followed", native_of(parent).c_str(),
              entry.c_str());
        return false;
    };
    std::vector<short> todo{path};
    // The starting folder is marked before the walk, so a link back to it is caught as well.
    if (recurse)
        first_time(path, 0, "");
    while (!todo.empty()) {
        short at = todo.back();
        todo.pop_back();
        // The last package to claim a folder becomes its owner, while the list below keeps each
        // folder once per package.
        s.owner[at] = name;
        std::vector<short> &list = s.owned[name];
        if (std::find(list.begin(), list.end(), at) == list.end())
            list.push_back(at);
        if (!recurse)
            return;
        void *x = path_openfolder(at);
        std::vector<std::string> subs;
        t_fourcc type = 0;
        char entry[VEK_FILENAME_MAX];
        while (x && path_foldernextfile(x, &type, entry, 0))
            if (type == kFolder)
                subs.push_back(entry);
        if (x)
            path_closefolder(x);
        // Pushed in reverse because the stack is taken from its end; the folders are then walked
        // in the order they were listed.
        for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub) {
            short id = 0;
            if (path_getpath(at, sub->c_str(), &id) == 0 && first_time(id, at, *sub))
                todo.push_back(id);
        }
    }
}

void packages_uncachepathsforpackage(symbol *name)
{
    pkgstate &s = st();
    auto found = s.owned.find(name);
    if (!s.tables || found == s.owned.end())
        return;
    // A copy, because erasing the entry on the next line destroys the vector it came from.
    std::vector<short> list = found->second;
    s.owned.erase(found);
    for (short path : list) {
        if (!path)
            continue;
        path_remove(&g_path_pathlist_search, path, 1);
        auto o = s.owner.find(path);
        // Another package may have claimed the folder since; its record stays.
        if (o != s.owner.end() && o->second == name)
            s.owner.erase(o);
    }
}

symbol *packages_pathowner(short path)
{
    // find is used because indexing the map would add a null owner for each folder asked about.
    auto o = st().owner.find(path);
    return o == st().owner.end() ? nullptr : o->second;
}

VEK_END_C

t_atom_long packages_getlong(_dictionary *d, const char *key, t_atom_long def)
{
    t_atom_long v = def;
    // A null dictionary gives def, which lets callers pass the result of packages_subdict straight
    // in.
    if (d && dictionary_hasentry(d, gensym(key)))
        dictionary_getlong(d, gensym(key), &v);
    return v;
}

_dictionary *packages_subdict(_dictionary *d, const char *key)
{
    object *o = nullptr;
    if (d && dictionary_getdictionary(d, gensym(key), &o) == 0)
        return (_dictionary *)o;
    return nullptr;
}

t_vek_err packages_getsym(_dictionary *d, symbol *key, symbol **out)
{
    *out = nullptr;
    const char *text = nullptr;
    if (!d || !dictionary_hasentry(d, key))
        return -1;
    // Text read from JSON can be stored as a string, so that form is tried first and turned into a
    // symbol; the symbol form is the second try.
    if (dictionary_entryisstring(d, key) && dictionary_getstring(d, key, &text) == 0 && text) {
        *out = gensym(text);
        return 0;
    }
    return dictionary_getsym(d, key, out) == 0 && *out ? 0 : -1;
}

bool packages_active() { return !inactive(); }

void packages_markremoved(symbol *name, bool removed)
{
    // Changes just the set; the package information follows at the next scan, through
    // drop_removed.
    if (removed)
        st().removed.insert(name);
    else
        st().removed.erase(name);
}

void packages_watchers_stop()
{
    // The watchers are stopped but kept, so packages_watchers_start can start the same ones again
    // once the folders have been changed.
    if (t_packagewatcher *w = (t_packagewatcher *)st().watcher)
        for (object *fw : *w->watchers)
            filewatcher_stop(fw);
}

void packages_watchers_start()
{
    if (t_packagewatcher *w = (t_packagewatcher *)st().watcher)
        for (object *fw : *w->watchers)
            filewatcher_start(fw);
}

std::string packages_native(short path)
{
    char native[VEK_PATH_MAX] = "";
    if (!path || path_toabsolutesystempath(path, "", native) != 0)
        return "";
    std::string s = native;
    // Trailing slashes are cut so that names can be joined on with one: "/a/b/" becomes "/a/b".
    // The size test keeps the root "/" whole.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

_dictionary *packages_statedict()
{
    pkgstate &s = st();
    if (s.prefs)
        return s.prefs;
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) == 0 && path_exists(prefs, "vekpackages.json"))
        dictionary_read("vekpackages.json", prefs, &s.prefs);
    // A missing or unreadable file gives an empty state, in which packages count as enabled and
    // have no chosen domain. The dictionary stays in memory from then on, so changes made to it
    // reach the file through packages_writestate.
    if (!s.prefs)
        s.prefs = dictionary_new();
    return s.prefs;
}

long packages_writestate()
{
    short prefs = 0;
    // If the state was not loaded in this run there is nothing to write, and the file on disk is
    // left as it is.
    if (!st().prefs || preferences_path(nullptr, 1, &prefs) != 0)
        return -1;
    return dictionary_write(st().prefs, "vekpackages.json", prefs) == 0 ? 0 : -1;
}
