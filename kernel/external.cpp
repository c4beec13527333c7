/* External loading, file-type lists, the object-name tables, class
 * registration hooks, the "#N" class factory and creation by name.
 *
 * An external is an ELF shared library "<class>.vkl_x86_64" found on the
 * search path. It is checked (a regular file nobody else may write), opened
 * once and never closed, and entered at "ext_main", which makes and
 * registers its classes; a library already open is not entered again, so
 * its classes are made once. The loader lock is recursive because an
 * ext_main may itself load another external.
 *
 * The "#D" symbol needs nothing here: while a box is made from its saved
 * dictionary the patcher layer binds that dictionary to "#D"->thing and
 * clears it afterwards. */
#include "kernel/appinterfaces.h"
#include "kernel/extensions.h"
#include "kernel/internal.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "kernel/files/regularfile.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns object names into classes and instances, loading a library when the class is not there
// yet. newinstance asks class_load, which maps the name to a file name through the name tables,
// searches for an external of that name and has it loaded; external_bundleload then enters the
// library and checks that the wanted class appeared. The name tables, the extension table and the
// loader each have a lock of their own. Only the loader's is recursive, so code holding one of the
// other two must not call back into a function that takes it. Class extensions have to be filed
// before their class runs them.
constexpr size_t kNameMax = 512;   /* buffers that receive one file or object name */


vekclass *find_class(symbol *name)
{
    // A name present in both namespaces resolves to the "box" class; "nobox" is only the fallback.
    vekclass *c = class_findbyname(VEK_SYM("box"), name);
    return c ? c : class_findbyname(VEK_SYM("nobox"), name);
}

void copy_name(char *buffer, const char *text)
{
    // Cuts the text to 511 characters plus the terminator. The size of the caller's buffer is not
    // passed in, so a buffer handed to nametab_filename or nametab_helpname must hold kNameMax
    // bytes.
    std::snprintf(buffer, kNameMax, "%s", text ? text : "");
}

/* ---- the object-name tables ---- */

struct nameentry {
    // nametab_add keeps one entry per object, while several objects may share a file or a help
    // name. Symbols are compared by pointer throughout, never by text.
    symbol *object;
    symbol *file;
    // Never empty: nametab_add puts the file name here when no help name is given.
    symbol *help;
    long flags;
};

struct nametables {
    std::mutex lock;
    // Searched from the front, so when several objects share a file, the one entered first answers
    // for it in nametab_objectname.
    std::vector<nameentry> entries;                       /* in order of first entry */
    std::unordered_map<symbol *, symbol *> classcategory;  /* class name -> help category */
    std::unordered_map<symbol *, std::vector<symbol *>> categoryhelp;
    // Indexed by kind - 1, so kinds 1 to 3 use slots 0 to 2; callers check the range first.
    std::unordered_map<symbol *, symbol *> keycategory[3]; /* text, tag, general -> help category */
};

nametables &names()
{
    // Allocated and never deleted, so the tables still work for code that runs while static
    // objects are being destroyed at exit.
    static nametables *t = new nametables;
    return *t;
}

/* Call with the lock held. */
const nameentry *entry_for(nametables &t, symbol *objectname)
{
    // The result points into the vector, and a later push_back may move the entries, so it must
    // not be used after the lock is released.
    for (const nameentry &e : t.entries)
        if (e.object == objectname)
            return &e;
    return nullptr;
}

/* "foo.vkl_x86_64" -> "foo"; names without a known suffix stay whole. */
std::string strip_known_suffix(const char *filename)
{
    std::string name = filename;
    size_t dot = name.rfind('.');
    // Only the last suffix goes, and only when path_typeofname knows the name's type. A dot in
    // first place is kept, so the result never becomes empty by stripping.
    if (dot != std::string::npos && dot > 0 && path_typeofname(filename))
        name.erase(dot);
    return name;
}

// Mode 1 wants the text at the start, mode -1 somewhere after the start, and other modes anywhere.
// Case counts.
bool matches(const char *name, const char *text, long mode)
{
    const char *at = std::strstr(name, text);
    if (mode == 1)
        return at == name;
    // A first hit at the very start does not settle it, so the search goes on from the second
    // character: "ga" fails for "gate" but passes for "gaga", where it is found again at index 2.
    if (mode == -1)
        return at && (at != name || std::strstr(name + 1, text));
    return at != nullptr;
}

/* Symbols into a sysmem array the caller frees; null when there are none. */
symbol **symbol_array(const std::vector<symbol *> &list, long *count)
{
    // Cleared first, so the count is also 0 on the early returns, for an empty list and for a
    // failed allocation alike.
    if (count)
        *count = 0;
    if (list.empty())
        return nullptr;
    symbol **out = (symbol **)sysmem_newptr((long)(list.size() * sizeof(symbol *)));
    if (!out)
        return nullptr;
    std::copy(list.begin(), list.end(), out);
    if (count)
        *count = (long)list.size();
    return out;
}

/* ---- class extensions ---- */

struct extension {
    // The filing functions fill this struct by position, so the order of the fields matters;
    // label, add, runs and optional must stay in step with their initialisers.
    std::string label;
    vek_class_registration_hook add;
    // Raised by take just before the adder is called; zero at report time means that no class ran
    // it.
    long runs;
    bool optional = false; /* for a class only an external may make: never reported */
};

/* The points in the order first filed, the extensions by name, each with
 * the times it ran. */
struct extensiontable {
    std::mutex lock;
    // Keyed by the address of the point, not by its class name, so two points with equal names
    // keep separate lists.
    std::vector<std::pair<const vek_class_extensions *, std::vector<extension>>> points;
    std::map<std::string, std::vector<extension>> named;
    bool reported = false;
};

/* Made on first use. */
extensiontable &extensions()
{
    // Built by the first call, whichever source file it comes from, so extensions can be filed
    // even from a static initialiser elsewhere.
    static extensiontable table;
    return table;
}

// Finds the list of a point or adds an empty one. Call with the lock held and use the reference at
// once: adding another point may move the lists.
std::vector<extension> &filed_on(extensiontable &t, const vek_class_extensions *point)
{
    for (auto &p : t.points)
        if (p.first == point)
            return p.second;
    t.points.emplace_back(point, std::vector<extension>{});
    return t.points.back().second;
}

/* Counts the runs and copies the adders under the lock: an adder may file
 * further extensions. */
void take(std::vector<extension> &list, std::vector<extension> &copies)
{
    for (extension &e : list) {
        e.runs++;
        copies.push_back(e);
    }
}

/* The adders of a point (or of every point of that name when none is
 * given), then those filed under the name. */
void run_extensions(vekclass *c, const vek_class_extensions *point, const char *name)
{
    // The adders run from this copy after the lock is released. The mutex is not recursive, so an
    // adder calling class_extend under it would block itself. What an adder files during the run
    // is not in the copy and waits for a later run.
    std::vector<extension> list;
    {
        extensiontable &t = extensions();
        std::lock_guard<std::mutex> guard(t.lock);
        for (auto &p : t.points)
            if (point ? p.first == point : std::strcmp(p.first->classname, name) == 0)
                take(p.second, list);
        auto it = t.named.find(name);
        if (it != t.named.end())
            take(it->second, list);
    }
    for (const extension &e : list) {
        veklogger_log(nullptr, VEKLOG_TRACE, "extension %s of %s: %s", e.label.c_str(), name, class_nameget(c)->name);
        e.add(c);
    }
}

/* ---- loaded externals ---- */

struct loader {
    std::recursive_mutex lock;
    // An entry here means the library was opened and its ext_main was, or is being, called.
    std::map<std::string, void *> libraries;       /* full path -> handle, never closed */
    // Filled by external_bundleload under the class name it was asked for; other classes made by
    // the same library are not listed.
    std::unordered_map<symbol *, std::string> classes; /* class name -> the file it came from */
};

loader &externals()
{
    static loader *l = new loader;
    return *l;
}

/* The "#N" receiver's "anything": any selector names an object to make. */
void *qnew_anything(object *, symbol *sel, long argc, atom *argv) { return newload(sel, argc, argv); }

/* Opens the library and enters it, once per file; false (posted) on failure. */
bool open_library(const std::string &full)
{
    // The caller must hold the loader lock, as external_bundleload does. True says only that the
    // library is open, not that it made a particular class.
    loader &l = externals();
    if (l.libraries.count(full))
        return true;
    // RTLD_NOW makes an unresolved symbol fail here, where it can be posted, instead of at some
    // later call. RTLD_LOCAL keeps the library's symbols, ext_main among them, from being used to
    // resolve those of libraries loaded later.
    void *handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable because dlerror clears the message as it returns it.
        const char *why = dlerror();
        error("%s: can't load external: %s", full.c_str(), why ? why : "unknown error");
        return false;
    }
    ext_main_fn entry = (ext_main_fn)dlsym(handle, "ext_main");
    if (!entry) {
        error("%s: can't load external: no ext_main", full.c_str());
        // Closing is fine only because nothing in the library has been entered yet. The path is
        // not recorded, so a later request tries the file again.
        dlclose(handle);
        return false;
    }
    // Recorded before the entry call: if ext_main leads back to a load of this same file, the
    // check at the top returns true instead of entering it a second time.
    l.libraries.emplace(full, handle);
    entry(nullptr);
    return true;
}

} // namespace

VEK_BEGIN_C

object *g_vek_qnewobj = nullptr;

/* ---- file-type lists ---- */

void typelist_make(t_fourcc *types, long flags, short *count)
{
    // The flags are bits and may be combined; the types come out in table order, not in bit order.
    // Flags 3, for example, give the two types of bit 2 first and then the eight of bit 1, so the
    // count is 10.
    static const struct {
        long flag;
        t_fourcc type;
    } table[] = {
        {2, VEK_FOURCC('k', 'W', 'o', 'X')}, {2, EXTERNAL_FILETYPE},
        {1, VEK_FOURCC('J', 'S', 'O', 'N')}, {1, VEK_FOURCC('v', 'e', 'k', 'b')},
        {1, VEK_FOURCC('T', 'E', 'X', 'T')}, {1, VEK_FOURCC('O', 'r', 'u', 'X')},
        {1, VEK_FOURCC('m', 'P', 'r', 'j')}, {1, VEK_FOURCC('m', 'Z', 'i', 'p')},
        {1, VEK_FOURCC('v', 'L', 's', 'n')}, {1, VEK_FOURCC('m', 'P', 'a', 'k')},
        {4, VEK_FOURCC('v', 'k', '@', 'c')}, {8, VEK_FOURCC('t', 'v', 'k', 'd')},
        {0x10, VEK_FOURCC('v', 'k', '@', 's')}, {0x20, VEK_FOURCC('g', 'D', 'S', 'P')},
        {0x20, VEK_FOURCC('g', 'Z', 'V', 'L')}, {0x40, VEK_FOURCC('m', 'S', 'n', 'p')},
    };
    short n = 0;
    for (const auto &entry : table)
        if ((flags & entry.flag) && types && n < TYPELIST_MAX)
            types[n++] = entry.type;
    // With a null types array nothing is stored and the count is 0, not the number of types that
    // would have matched.
    if (count)
        *count = n;
}

long typelist_included(t_fourcc type, const t_fourcc *types, long count)
{
    // An empty list means no restriction, so every type is accepted. This test comes before the
    // null check, so a null list with count 0 accepts too.
    if (count <= 0)
        return 1;
    if (!types)
        return 0;
    return std::find(types, types + count, type) != types + count ? 1 : 0;
}

/* ---- the object-name tables ---- */

void nametab_add(symbol *objectname, symbol *filename, symbol *helpname, long flags)
{
    if (!objectname || !filename)
        return;
    // A missing or empty help name falls back to the file name.
    symbol *help = helpname && *helpname->name ? helpname : filename;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    for (nameentry &e : t.entries)
        if (e.object == objectname) {
            // A repeated object name overwrites its entry in place, so it keeps its position in
            // the search order.
            e = {objectname, filename, help, flags};
            return;
        }
    t.entries.push_back({objectname, filename, help, flags});
}

long nametab_filename(char *buffer, symbol *objectname)
{
    // Returns 1 only for a listed object. The buffer is filled on a miss too, with the object's
    // own name, which lets class_load search for a file named after the class.
    if (!buffer)
        return 0;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    const nameentry *e = objectname ? entry_for(t, objectname) : nullptr;
    copy_name(buffer, e ? e->file->name : objectname ? objectname->name : "");
    return e ? 1 : 0;
}

long nametab_objectname(const char *filename, symbol **objectname)
{
    if (!filename || !objectname)
        return 0;
    // Entries may hold the file name with or without its suffix, so both forms are looked up:
    // "foo.vkl_x86_64" matches an entry filed as that or as "foo". If neither is found, the bare
    // name is still handed out with a return of 0.
    std::string stripped = strip_known_suffix(filename);
    symbol *whole = gensym(filename), *bare = gensym(stripped.c_str());
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const nameentry &e : t.entries)
        if (e.file == whole || e.file == bare) {
            *objectname = e.object;
            return 1;
        }
    *objectname = bare;
    return 0;
}

long nametab_helpname(char *buffer, symbol *name)
{
    // Unlike nametab_filename, a miss leaves the buffer untouched.
    if (!buffer || !name)
        return 0;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    const nameentry *e = entry_for(t, name);
    if (!e)
        return 0;
    copy_name(buffer, e->help->name);
    return 1;
}

symbol **nametab_filenames_for_helpname(symbol *helpname, long *count)
{
    // Despite the function's name, the symbols collected are object names, those whose help name
    // is the one given.
    std::vector<symbol *> found;
    nametables &t = names();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        for (const nameentry &e : t.entries)
            if (e.help == helpname)
                found.push_back(e.object);
    }
    return symbol_array(found, count);
}

long nametab_objectcount(symbol *name)
{
    // Counts the objects that share a file with this one. If "a", "b" and "c" are all filed under
    // "abc", each of them gives 3, and so does "abc" itself when it has no entry of its own. Null
    // or unknown names count as 1, never 0.
    if (!name)
        return 1;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    const nameentry *mine = entry_for(t, name);
    symbol *file = mine ? mine->file : name;
    long n = (long)std::count_if(t.entries.begin(), t.entries.end(), [file](const nameentry &e) { return e.file == file; });
    return n > 0 ? n : 1;
}

symbol **nametab_getmatches(const char *text, long *count, long mode)
{
    std::vector<symbol *> found;
    // Texts under two characters match nothing, so the result is null with a count of 0.
    if (text && std::strlen(text) >= 2) {
        nametables &t = names();
        std::lock_guard<std::mutex> guard(t.lock);
        for (const nameentry &e : t.entries)
            if (matches(e.object->name, text, mode))
                found.push_back(e.object);
    }
    // Byte order, so capitals sort before small letters.
    std::sort(found.begin(), found.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return symbol_array(found, count);
}

void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category)
{
    if (!classname || !category)
        return;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    t.classcategory[classname] = category;
}

void nametab_definehelpnameforcategory(symbol *category, symbol *helpname)
{
    if (!category || !helpname)
        return;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    // Indexing creates the list on first use. Help names keep the order in which they were
    // defined, and a repeated one is ignored.
    std::vector<symbol *> &list = t.categoryhelp[category];
    if (std::find(list.begin(), list.end(), helpname) == list.end())
        list.push_back(helpname);
}

void nametab_definehelpcategory(long kind, symbol *key, symbol *category)
{
    // The range check also guards the array index kind - 1 below.
    if (kind < NAMETAB_HELP_TEXT || kind > NAMETAB_HELP_GENERAL || !key || !category)
        return;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    t.keycategory[kind - 1][key] = category;
}

symbol *nametab_helpcategory(long kind, symbol *key)
{
    if (kind < NAMETAB_HELP_TEXT || kind > NAMETAB_HELP_GENERAL || !key)
        return nullptr;
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    auto &m = t.keycategory[kind - 1];
    auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

symbol *nametab_helpcategoryforclassname(symbol *classname)
{
    nametables &t = names();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = classname ? t.classcategory.find(classname) : t.classcategory.end();
    return it == t.classcategory.end() ? nullptr : it->second;
}

t_vek_err nametab_generalhelpforbox(void *box, long *count, void *, _atomarray **out)
{
    // The outputs are cleared before any check, so they are defined on the error returns as well.
    // The count is optional; out is not.
    if (count)
        *count = 0;
    if (out)
        *out = nullptr;
    if (!box || !out || !object_valid(box))
        return VEK_ERR_INVALID_PTR;
    object *o = vekcore_jbox_get_object((object *)box);
    // Looked up before the lock is taken below, because this call locks the same non-recursive
    // mutex. When the box yields no separate object, its own class is used.
    symbol *category = nametab_helpcategoryforclassname(object_classname(o ? o : box));
    std::vector<atom> topics;
    {
        nametables &t = names();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = category ? t.categoryhelp.find(category) : t.categoryhelp.end();
        if (it != t.categoryhelp.end())
            for (symbol *s : it->second) {
                atom a;
                atom_setsym(&a, s);
                topics.push_back(a);
            }
    }
    // Having no topics is not an error: the caller gets VEK_ERR_NONE and must still test *out for
    // null.
    if (topics.empty())
        return VEK_ERR_NONE;
    *out = atomarray_new((long)topics.size(), topics.data());
    if (count && *out)
        *count = (long)topics.size();
    return *out ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

/* ---- class extensions ---- */

const vek_class_extensions vek_qnew_extensions = {"#N"};
const vek_class_extensions vek_vek_extensions = {"vek"};

void class_extend(const vek_class_extensions *point, const char *label, vek_class_registration_hook add)
{
    if (!point || !add)
        return;
    extensiontable &t = extensions();
    std::lock_guard<std::mutex> guard(t.lock);
    // Duplicates are not looked for: an adder filed twice runs twice.
    filed_on(t, point).push_back({label ? label : "", add, 0});
}

void class_extensions_run(const vek_class_extensions *point, vekclass *c)
{
    // Passes the point itself, so other points with the same class name are left out, but hooks
    // filed under that name run as well.
    if (point && c)
        run_extensions(c, point, point->classname);
}

void register_class_registration_hook(const char *name, vek_class_registration_hook hook)
{
    if (!name || !hook)
        return;
    extensiontable &t = extensions();
    std::lock_guard<std::mutex> guard(t.lock);
    t.named[name].push_back({"", hook, 0});
}

void register_class_registration_hook_optional(const char *name, vek_class_registration_hook hook)
{
    if (!name || !hook)
        return;
    extensiontable &t = extensions();
    std::lock_guard<std::mutex> guard(t.lock);
    // The last initialiser sets optional, which only class_extensions_report reads; the hook runs
    // like the others.
    t.named[name].push_back({"", hook, 0, true});
}

void run_class_registration_with_name(vekclass *c, const char *name)
{
    // With no point given, every point whose class name equals this name is taken, then the hooks
    // filed under it.
    if (c && name)
        run_extensions(c, nullptr, name);
}

void run_class_registration(vekclass *c)
{
    if (c)
        run_class_registration_with_name(c, class_nameget(c)->name);
}

long class_extensions_report(void)
{
    std::vector<std::string> untaken;
    {
        extensiontable &t = extensions();
        std::lock_guard<std::mutex> guard(t.lock);
        // Reports once per process; later calls return 0 whatever has been filed since.
        if (t.reported)
            return 0;
        t.reported = true;
        for (auto &p : t.points)
            for (const extension &e : p.second)
                if (!e.runs)
                    untaken.push_back(e.label + " of " + p.first->classname);
        for (auto &n : t.named)
            for (const extension &e : n.second)
                if (!e.runs && !e.optional)
                    untaken.push_back("filed under " + n.first);
    }
    // The messages are posted after the lock is released, from strings collected under it.
    for (const std::string &u : untaken)
        error("class extension %s: no class took it", u.c_str());
    return (long)untaken.size();
}

/* ---- loading ---- */

long external_checkfile(const char *fullpath)
{
    if (!fullpath)
        return VEK_ERR_INVALID_PTR;
    struct stat st;
    // stat follows symbolic links, so the type and mode tested are those of the file a link leads
    // to.
    if (stat(fullpath, &st) != 0) {
        error("%s: can't load external: %s", fullpath, std::strerror(errno));
        return VEK_ERR_GENERIC;
    }
    if (!S_ISREG(st.st_mode)) {
        error("%s: refusing to load: not a regular file", fullpath);
        interface_external_refused();
        return VEK_ERR_GENERIC;
    }
    // Write permission for the owner is accepted. Mode 0644 passes, while 0664 has the group write
    // bit and is refused.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error("%s: refusing to load: the file is writable by other users", fullpath);
        interface_external_refused();
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err external_bundleload(const char *name, short path, symbol *classname)
{
    char full[VEK_PATH_MAX];
    if (!name || !*name || path_toabsolutesystempath(path, name, full) != 0)
        return VEK_ERR_GENERIC;
    // The name is known to be non-null here, so this call sets classname whether or not the tables
    // list the file.
    if (!classname)
        nametab_objectname(name, &classname);
    if (external_checkfile(full) != 0)
        return VEK_ERR_GENERIC;
    loader &l = externals();
    // Held through the entry call and the class lookup, so another thread cannot see the library
    // as open before its classes exist. An ext_main that loads another external comes back here on
    // the same thread.
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (!open_library(full))
        return VEK_ERR_GENERIC;
    // The library being open is not enough: it must have made a class of the expected name, or the
    // load fails although the library stays open.
    vekclass *c = find_class(classname);
    if (!c) {
        error("%s: the external made no class %s", full, classname->name);
        return VEK_ERR_GENERIC;
    }
    class_setpath(c, path ? path : path_getdefault());
    l.classes[classname] = full;
    return VEK_ERR_NONE;
}

short external_load(char *name, short path, symbol *classname)
{
    if (path > 0) /* a collective volume: its entry is written out and loaded from there */
        return xpcoll_extload(name, classname, path) == 0 ? 0 : -1;
    return external_bundleload(name, path, classname) == VEK_ERR_NONE ? 0 : -1;
}

long classfilename_verify_version(const char *name, short path, symbol *)
{
    char full[VEK_PATH_MAX];
    if (!name || path_toabsolutesystempath(path, name, full) != 0)
        return -1;
    // Reads just the file header and loads nothing. A file shorter than the header fails, as does
    // anything but a 64-bit little-endian x86-64 shared object.
    int fd = regularfile_open(full, nullptr);
    if (fd < 0)
        return -1;
    Elf64_Ehdr header;
    ssize_t n = read(fd, &header, sizeof header);
    close(fd);
    bool ok = n == (ssize_t)sizeof header && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
              header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
              header.e_type == ET_DYN && header.e_machine == EM_X86_64;
    return ok ? 0 : -1;
}

long classname_ispath(symbol *classname)
{
    const char *s = classname ? classname->name : "";
    // A colon counts only in first place: ":foo" is a path and "a:b" is not. A null name is
    // treated as empty and gives 0.
    return *s == ':' || *s == '~' || std::strpbrk(s, "/\\") ? 1 : 0;
}

long classname_isexternal(symbol *classname)
{
    loader &l = externals();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    return classname && l.classes.count(classname) ? 1 : 0;
}

t_vek_err class_load(symbol *classname)
{
    if (!classname)
        return VEK_ERR_INVALID_PTR;
    // A class in either namespace counts as loaded, so an external is never sought for a name
    // already taken.
    if (find_class(classname))
        return VEK_ERR_NONE;
    if (classname_ispath(classname)) /* externals come from the search path only */
        return VEK_ERR_GENERIC;
    char file[VEK_PATH_MAX];
    nametab_filename(file, classname);
    t_fourcc types[TYPELIST_MAX], type = 0;
    short count = 0, path = 0;
    // Flag 2 restricts the search to the external file types.
    typelist_make(types, 2, &count);
    if (locatefile_extended(file, &path, &type, types, count) != 0)
        return VEK_ERR_GENERIC;
    if (vekcore_external_load(file, path, classname) != 0)
        return VEK_ERR_GENERIC;
    // Looked up again, so success means that the class exists now and not merely that the load
    // call returned 0.
    return find_class(classname) ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

void *newinstance(symbol *classname, long argc, const atom *argv)
{
    if (!classname)
        return nullptr;
    // The result of the load is not tested here; the creation call below is made either way, and
    // what it returns goes to the caller.
    if (!class_findbyname(VEK_SYM("box"), classname))
        class_load(classname);
    return object_new_typed(VEK_SYM("box"), classname, argc, argv);
}

/* ---- creation by name ---- */

void *auxtable_search(long *found, symbol *classname, long argc, const atom *argv)
{
    // Looks only among registered box classes and never loads an external, unlike newinstance. The
    // found flag tells an unknown class (0) from a known one whose creation gave null (1).
    vekclass *c = classname ? class_findbyname(VEK_SYM("box"), classname) : nullptr;
    if (found)
        *found = c ? 1 : 0;
    return c ? object_new_typed(VEK_SYM("box"), classname, argc, argv) : nullptr;
}

void *auxtable_checkname(const char *filename, long argc, const atom *argv)
{
    symbol *objectname = nullptr;
    if (!filename)
        return nullptr;
    nametab_objectname(filename, &objectname);
    long found = 0;
    return auxtable_search(&found, objectname, argc, argv);
}

void qnew_init(void)
{
    // The order matters: the methods and extensions join the class before it is registered, and
    // the instance is made from the finished class. Binding it to the symbol's thing is what lets
    // messages to "#N" reach qnew_anything.
    vek_once([] {
        vekclass *c = class_new("#N", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)qnew_anything, "anything", ATOM_GIMME, 0);
        class_extensions_run(&vek_qnew_extensions, c); /* the legacy creators join the class here */
        class_register(VEK_SYM("nobox"), c);
        g_vek_qnewobj = (object *)object_alloc(c);
        VEK_SYM("#N")->thing = g_vek_qnewobj;
    });
}

long isnewex(void *box)
{
    return box && object_valid(box) && object_classname(box) == VEK_SYM("newobj") ? 1 : 0;
}

t_vek_err patcherdomain_namespace_init(symbol *name_space, method creator)
{
    if (!name_space)
        return VEK_ERR_INVALID_PTR;
    symbol *factories = VEK_SYM("jpatcher_classfactory");
    // Repeated calls are harmless: an existing factory is kept, and the creator passed by the
    // later call is then ignored.
    if (!object_findregistered(factories, name_space)) {
        void *factory = object_new(VEK_SYM("nobox"), factories, name_space, creator);
        if (!factory)
            return VEK_ERR_GENERIC;
        object_register(factories, name_space, factory);
    }
    symbol *newobj = VEK_SYM("newobj");
    vekclass *c = class_findbyname(VEK_SYM("box"), newobj);
    _hashtab *table = class_namespace_fromsym(name_space);
    void *old = nullptr;
    // A non-zero lookup means the name is absent, so a "newobj" the namespace already has is not
    // replaced. If the box class is not registered yet, nothing is stored and the call still
    // succeeds; a later call can add it.
    if (c && table && hashtab_lookup(table, newobj, &old) != 0)
        hashtab_store(table, newobj, c);
    return VEK_ERR_NONE;
}

VEK_END_C
