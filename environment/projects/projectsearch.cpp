/* A project's search path and every file lookup made through a project:
 * its items first, then the cache of its folders, then the global search,
 * then the default folder of the document being loaded when that folder
 * belongs to no other project. Also which project the current event
 * belongs to, the project's package folders and the file-usage messages.
 *
 * Invariant: the project's own folder is always the first entry of its
 * search path (flag `self`); the path cache holds the files of every
 * enabled, found entry, so a lookup never walks the disk for them again. */
#include "environment/projects/project_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/files/pathcache.h"
#include "kernel/files/searchpath.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

bool named_none(symbol *s) { return !s || s == _sym->s_nothing || !std::strcmp(s->name, "<none>"); }

// Slots in the pathslot messages count from 1 while the vector counts from 0, so slot 3 is element
// 2. Slot 0, a negative slot, one past the end or a missing search path gives null, and callers
// test for that instead of checking the range themselves.
pathslot *slot_at(t_project *x, long slot)
{
    if (!x->searchpath || slot < 1 || slot > (long)x->searchpath->size())
        return nullptr;
    return (*x->searchpath)[slot - 1];
}

// Success needs both a zero result and a non-zero folder id, so a caller that gets true can use
// `out` at once.
bool is_folder(const char *name, short path, short *out)
{
    return path_getpath(path, name, out) == 0 && *out;
}

bool has_file(short folder, const char *name) { return path_exists(folder, name) != 0; }

bool package_folder(short folder)
{
    _dictionary *d = nullptr;
    if (!has_file(folder, "package.json") || dictionary_read("package.json", folder, &d) != 0 || !d)
        return false;
    // Both keys must be present; a package.json with only one of them does not make the folder a
    // package. The answer is taken before the dictionary is freed.
    bool pkg = dictionary_hasentry(d, VEK_SYM("name")) && dictionary_hasentry(d, VEK_SYM("version"));
    object_free(d);
    return pkg;
}

/* The sub-folders of `folder` that the shallow filter passes. */
template <class F> void each_subfolder(short folder, F fn)
{
    // The names are gathered and the listing closed before `fn` runs. `fn` often recurses into
    // this same function, so a deep tree holds one listing open at a time instead of one per
    // level.
    void *listing = path_openfolder(folder);
    if (!listing)
        return;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    std::vector<std::string> subs;
    while (path_foldernextfile(listing, &type, name, 0))
        if (type == VEK_FOURCC('f', 'o', 'l', 'd'))
            subs.push_back(name);
    path_closefolder(listing);
    for (const std::string &s : subs) {
        short sub = 0;
        if (!project_folder_filtered_impl(nullptr, folder, s.c_str(), 0) && is_folder(s.c_str(), folder, &sub))
            fn(sub);
    }
}

void cache_addfolder(t_project *x, short folder, long recursive)
{
    // A non-zero result ends the work for this folder: it is not reported to the database and its
    // sub-folders are not visited.
    if (pathcache_fast_addfolder(x->pathcache, folder) != 0)
        return;
    if (!x->nodatabase)
        interface_vekdb_addfolder(folder);
    // The recursion passes through the shallow filter, so a folder refused there hides its whole
    // subtree from the cache.
    if (recursive)
        each_subfolder(folder, [&](short sub) { cache_addfolder(x, sub, 1); });
}

/* An entry without a folder, or a relative one whose folder left the
 * project folder, moves to the project's sub-folder of the same last name. */
void rehome(pathslot *s, short projectfolder)
{
    // Two cases lead to a move. `lost` is an entry with no folder id while the project folder has
    // a negative id; `moved` is a relative entry whose folder now lies outside the project folder.
    // An absolute entry that still has a folder is left alone.
    bool lost = !s->path && projectfolder < 0;
    bool moved = s->path && s->relative && !path_inpath(s->path, projectfolder);
    if ((!lost && !moved) || named_none(s->name))
        return;
    char last[VEK_PATH_MAX];
    path_lastname(s->name->name, last);
    short sub = 0;
    // The entry changes only when the project really has such a sub-folder. An entry whose last
    // name is "media" becomes "./media" with that folder's id; otherwise the name and id stay as
    // they were.
    if (*last && is_folder(last, projectfolder, &sub)) {
        s->name = gensym((std::string("./") + last).c_str());
        s->path = sub;
    }
}

void cache_packages(t_project *x, short projectfolder)
{
    short packages = 0;
    if (projectfolder >= 0 || !is_folder("packages", projectfolder, &packages))
        return;
    /* the package service answers the search folder names of a package */
    auto *names = (const char **)vekcore_get_interface()->packages_getsearchpaths();
    // The list ends with a null pointer, which is what stops the inner loop below. Without a list
    // there is nothing to look for inside a package.
    if (!names)
        return;
    void *listing = path_openfolder(packages);
    if (!listing)
        return;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    while (path_foldernextfile(listing, &type, name, 0)) {
        short pkg = 0;
        if (type != VEK_FOURCC('f', 'o', 'l', 'd') || !is_folder(name, packages, &pkg))
            continue;
        // The folder counts only if the package service resolves its name to this very folder id.
        // When the service answers with a folder elsewhere for the same name, the copy under the
        // project is skipped.
        if (vekcore_get_interface()->packages_getpackagepath_caseinsensitive(name) != pkg)
            continue;
        for (const char **n = names; *n; n++) {
            short sub = 0;
            if (is_folder(*n, pkg, &sub))
                cache_addfolder(x, sub, 1);
        }
    }
    path_closefolder(listing);
}

/* ---- finding files ---- */

short device_vol(t_project *x)
{
    if (!x->devicepatcher)
        return 0;
    t_atom_long vol = 0;
    object_obex_lookuplong(x->devicepatcher, VEK_SYM("vol"), &vol);
    return (short)vol;
}

// Fills in the type after a lookup that yields only a name and folder. The return value is 0 in
// every case and says nothing; a type that cannot be determined shows as 0 in `outtype`.
long found_type(const char *name, short path, t_fourcc *outtype, const t_fourcc *types, long ntypes)
{
    if (!outtype)
        return 0;
    *outtype = 0;
    if (fileformat_filetype(name, path, outtype, types, ntypes, 1) != 1)
        *outtype = 0;
    return 0;
}

// The default folder is masked out of each global search here, because
// locatefile_defaultsearchpath must first decide whether that folder may be used. Dropping the
// flag would let files of another project in through the global search. The kernel's result is
// reduced to 0 or -1.
long kernel_lookup(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *types, long ntypes, long flags)
{
    return locatefile_extended_flags_internal(name, outpath, outtype, types, (short)ntypes,
                                              flags | LOCATEFILE_SKIP_DEFAULTPATH) == 0 ? 0 : -1;
}

/* The item of that name and where it is; -1 when no item answers. */
long item_location(t_project *x, dataspec *item, char *name, short *outpath, long checkcollective)
{
    // The buffer takes the item's own name, which may differ from the one asked for, for instance
    // by an added suffix. It must hold PROJECT_NAME_MAX characters.
    std::snprintf(name, PROJECT_NAME_MAX, "%s", item->name->name);
    // The sources are tried in order of precedence: the folder held by the watcher, then a global
    // search for an item that is not local, then the project's folders for a local item without a
    // path, and last the stored path.
    short w = item->watcher ? (short)object_attr_getlong(item->watcher, VEK_SYM("path")) : 0;
    if (w) {
        *outpath = w;
        return 0;
    }
    if (!item->local)
        return kernel_lookup(name, outpath, nullptr, nullptr, 0, checkcollective ? 0 : LOCATEFILE_SKIP_COLLECTIVES);
    if (!item->path)
        return project_doresolvefile(x, name, outpath, checkcollective);
    *outpath = item->path;
    return 0;
}

/* Each suffix that may be added to a bare name for the given types. */
template <class F> bool each_suffix(const t_fourcc *types, long ntypes, F fn)
{
    for (long t = 0; t < ntypes; t++) {
        symbol *suffixes[64];
        long count = 64;
        if (fileformat_typetosuffix(types[t], suffixes, &count) != 0)
            continue;
        for (long i = 0; i < count && i < 64; i++)
            if (fileformat_subok(suffixes[i]) && fn(suffixes[i]->name))
                return true;
    }
    return false;
}

bool ends_with_type_suffix(const char *name, const t_fourcc *types, long ntypes)
{
    char suffix[VEK_PATH_MAX] = "";
    fileformat_typesuffix(name, suffix, types, ntypes);
    return *suffix != 0;
}

// The exact name is tried first. Only when that fails, types were given and the name lacks a
// suffix of those types are suffixes appended: "foo" may then match an item "foo.vekpat".
long docontainsfile(t_project *x, char *name, short *outpath, const t_fourcc *types, long ntypes,
                    dataspec **outitem, long checkcollective)
{
    dataspec *item = project_spec_find(x, gensym(name), nullptr);
    if (!item) {
        if (!ntypes || ends_with_type_suffix(name, types, ntypes))
            return -1;
        std::string base = name;
        each_suffix(types, ntypes, [&](const char *suffix) {
            item = project_spec_find(x, gensym((base + suffix).c_str()), nullptr);
            return item != nullptr;
        });
        if (!item)
            return -1;
    }
    // The item is handed out before its location is known, so a result of -1 can still come with
    // an item set. Callers must test the result as well as the pointer.
    if (outitem)
        *outitem = item;
    return item_location(x, item, name, outpath, checkcollective);
}

/* `tried` is cleared when no folder lookup was made at all. */
long resolvefile_extended(t_project *x, char *name, short *outpath, const t_fourcc *types, long ntypes, bool *tried)
{
    *tried = false;
    if (!ntypes)
        return -1;
    char suffix[VEK_PATH_MAX] = "";
    fileformat_typesuffix(name, suffix, types, ntypes);
    std::string base = name;
    auto attempt = [&](const std::string &candidate) {
        *tried = true;
        char buf[PROJECT_NAME_MAX];
        std::snprintf(buf, sizeof buf, "%s", candidate.c_str());
        if (project_doresolvefile(x, buf, outpath, 1) != 0)
            return false;
        std::snprintf(name, PROJECT_NAME_MAX, "%s", buf);
        return true;
    };
    if (*suffix) {
        // Subtracting the suffix length relies on the suffix being the end of the name:
        // "synth.pat" has 9 characters, less 4 leaves "synth". An old-style suffix is first tried
        // in its newer form, so "synth.vekpat" wins over "synth.pat" when both exist.
        std::string stem = base.substr(0, base.size() - std::strlen(suffix));
        if (!std::strcmp(suffix, ".pat"))
            return attempt(stem + ".vekpat") || attempt(stem + ".pat") ? 0 : -1;
        if (!std::strcmp(suffix, ".help"))
            return attempt(stem + ".vekhelp") || attempt(stem + ".help") ? 0 : -1;
        return attempt(base) ? 0 : -1;
    }
    // If none of the types has a usable suffix, no attempt is made and `tried` stays false.
    // project_locatefile_flags relies on that to fall back to an item it had set aside.
    return each_suffix(types, ntypes, [&](const char *s) { return attempt(base + s); }) ? 0 : -1;
}

// Either of the two locations may be 0, which means it is not set; it is then skipped rather than
// passed to path_inpath.
bool inside_default_projects(short folder)
{
    short a = project_getdefaultpotentialvol(0), b = project_getdefaultpotentialvol(1);
    return (a && path_inpath(folder, a)) || (b && path_inpath(folder, b));
}

long folder_holds_project(short folder)
{
    void *listing = path_openfolder(folder);
    if (!listing)
        return 0;
    t_fourcc type = 0;
    char name[VEK_PATH_MAX];
    long found = 0;
    while (!found && path_foldernextfile(listing, &type, name, 0)) {
        size_t n = std::strlen(name);
        // A project is recognised by file type or by name. The length must exceed 8, so
        // "a.vekproj" (9 characters) counts but a file named just ".vekproj" does not.
        found = type == VEK_FOURCC('m', 'P', 'r', 'j') || (n > 8 && !std::strcmp(name + n - 8, ".vekproj"));
    }
    path_closefolder(listing);
    return found;
}

// The folder is refused if it lies in a default projects location, if it or its direct parent
// holds a project file, or if no parent can be determined. Ancestors further up are not examined.
bool default_folder_accepted(short folder)
{
    if (inside_default_projects(folder) || folder_holds_project(folder))
        return false;
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    return path_getname(folder, name, &parent) == 0 && parent && !folder_holds_project(parent);
}

long locatefile_defaultsearchpath(t_project *x, char *name, short *outpath, t_fourcc *outtype,
                                  const t_fourcc *types, long ntypes)
{
    short folder = path_getdefault();
    if (folder == -1)
        return -1;
    char answer = 0;
    // Without a map the iterator is only value-initialised. The next line tests the map pointer
    // first, so that iterator is not compared or read.
    auto cached = x->defaultfolderchecks ? x->defaultfolderchecks->find(folder) : decltype(x->defaultfolderchecks->end()){};
    if (x->defaultfolderchecks && cached != x->defaultfolderchecks->end()) {
        answer = cached->second;
    } else {
        // Checking a folder means listing it and perhaps its parent, so the verdict is kept per
        // folder id, refusals included. Later lookups with the same default folder skip the
        // listings.
        answer = folder && default_folder_accepted(folder) ? 1 : 0;
        if (x->defaultfolderchecks)
            (*x->defaultfolderchecks)[folder] = answer;
    }
    if (!answer)
        return -1;
    return path_locatefile_defaultsearchpath(name, outpath, outtype, types, (short)ntypes) == 0 ? 0 : -1;
}

// The variant used when bit 1 of the flags is set. It asks the items, the cache or device folder,
// the global search and the default folder, in that order. `inoutlocal` is written here but not
// read, so it expresses no preference, and on failure it keeps its value.
long locatefile_nocollectives(t_project *x, char *name, short *outpath, t_fourcc *outtype, const t_fourcc *types,
                              long ntypes, long *inoutlocal, long flags)
{
    dataspec *item = nullptr;
    if (docontainsfile(x, name, outpath, types, ntypes, &item, 0) == 0 && item) {
        found_type(name, *outpath, outtype, types, ntypes);
        if (inoutlocal)
            *inoutlocal = item->local;
        return 0;
    }
    short vol = device_vol(x);
    if ((x->pathcache && pathcache_fast_locatefile(x->pathcache, name, outpath, outtype, types, (short)ntypes) == 0) ||
        (vol && path_resolvefile(name, vol, outpath) == 0)) {
        found_type(name, *outpath, outtype, types, ntypes);
        if (inoutlocal)
            *inoutlocal = 1;
        return 0;
    }
    if (kernel_lookup(name, outpath, outtype, types, ntypes, flags) == 0) {
        if (inoutlocal)
            *inoutlocal = 0;
        return 0;
    }
    // Only a negative folder id is accepted from the default folder on this route; a hit with
    // another id counts as not found.
    if (locatefile_defaultsearchpath(x, name, outpath, outtype, types, ntypes) == 0 && *outpath < 0) {
        if (inoutlocal)
            *inoutlocal = 1;
        return 0;
    }
    return -1;
}

void register_miss(t_project *x, const char *name, const t_fourcc *types, long ntypes)
{
    if (!x->missedfiles)
        return;
    // Misses for the same name add up: one for type A and a later one for type B leave both in the
    // set. A request without types is recorded separately in `anytype`, since it has no type to
    // insert.
    missrecord &r = (*x->missedfiles)[gensym(name)];
    for (long i = 0; i < ntypes; i++)
        r.types.insert(types[i]);
    if (!ntypes)
        r.anytype = 1;
}

bool missed_before(t_project *x, const char *name, const t_fourcc *types, long ntypes)
{
    if (!x->missedfiles)
        return false;
    auto it = x->missedfiles->find(gensym(name));
    if (it == x->missedfiles->end())
        return false;
    // A request without types is answered only by an earlier miss that also had none. Misses for
    // particular types do not prove that the name is absent altogether.
    if (!ntypes)
        return it->second.anytype != 0;
    /* only a request every type of which already failed is answered at
     * once: a wider request (an abstraction after the external of the same
     * name) is still searched for its other types */
    if (it->second.anytype)
        return true;
    for (long i = 0; i < ntypes; i++)
        if (!it->second.types.count(types[i]))
            return false;
    return true;
}

/* ---- messages ---- */

long m_getsearchpath(t_project *x, long *outcount, short **outpaths)
{
    if (!outcount || !outpaths)
        return 0;
    std::vector<short> ids;
    auto collect = [&](short id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    if (x->items)
        for (itemlist &list : *x->items)
            for (auto &e : list) {
                dataspec *item = e.second;
                char name[PROJECT_NAME_MAX];
                short where = 0;
                // Missing items and items marked as having no folder are left out before the
                // lookup, and a folder id of 0 is dropped after it.
                if (!item->missing && item->path != PROJECT_NOFOLDER &&
                    project_locate_dataspec(x, item, name, &where, nullptr) == 0 && where)
                    collect(where);
            }
    // This walks the disk through the shallow filter instead of reading the path cache, so it
    // works without a cache. The std::function is needed because the lambda has to name itself to
    // recurse.
    std::function<void(short)> deep = [&](short folder) {
        collect(folder);
        each_subfolder(folder, deep);
    };
    for (pathslot *s : *x->searchpath)
        if (s->enabled && s->path)
            s->recursive ? deep(s->path) : collect(s->path);
    *outcount = (long)ids.size();
    *outpaths = nullptr;
    if (!ids.empty()) {
        *outpaths = (short *)sysmem_newptr((long)(ids.size() * sizeof(short)));
        std::copy(ids.begin(), ids.end(), *outpaths);
    }
    return *outcount;
}

/* The cached folders as a new list of path ids (held as pointers), which
 * the caller frees with linklist_chuck, as the file layer does. */
void *m_getpathlist(t_project *x)
{
    auto *paths = x->pathcache ? (_atomarray *)object_method(x->pathcache, VEK_SYM("getpaths")) : nullptr;
    if (!paths)
        return nullptr;
    _linklist *ids = linklist_new();
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(paths, &ac, &av);
    // The ids must be copied out before `paths` is freed, since `av` points to atoms the array
    // holds. The list entries are plain numbers in pointer form and must not be treated as
    // objects.
    for (long i = 0; i < ac; i++)
        linklist_append(ids, (void *)(t_ptr_int)atom_getlong(av + i));
    object_free(paths);
    return ids;
}

void m_pathslot_getname(t_project *x, long slot, symbol **out)
{
    if (!out)
        return;
    // The first slot has a fixed name whatever its label. Other slots without a label get a
    // generated one that counts from the entry after the first, so slot 3 becomes
    // "project_searchpath_2".
    if (slot == 1) {
        *out = gensym("project default");
        return;
    }
    if (!x->searchpath)
        return;
    pathslot *s = slot_at(x, slot);
    if (s && s->label && s->label != _sym->s_nothing) {
        *out = s->label;
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "project_searchpath_%ld", slot - 1);
    *out = gensym(text);
}

void m_pathslot_setname(t_project *x, long slot, symbol *name)
{
    if (pathslot *s = slot_at(x, slot))
        s->label = name ? name : _sym->s_nothing;
}

void m_pathslot_getpath(t_project *x, long slot, symbol **out)
{
    if (!out)
        return;
    pathslot *s = slot_at(x, slot);
    *out = s && s->name ? s->name : _sym->s_nothing;
}

// Replaces an entry by removing it and adding a new one at the same index, with its flags and
// label carried over. They are read before the delete, as the entry is gone afterwards. An unknown
// slot simply adds an entry with the defaults: enabled, not recursive, no label.
long m_pathslot_setpath(t_project *x, long slot, symbol *name)
{
    char recursive = 0, enabled = 1, incoll = 0;
    symbol *label = nullptr;
    if (pathslot *s = slot_at(x, slot)) {
        recursive = s->recursive;
        enabled = s->enabled;
        label = s->label;
        incoll = s->includeincollective;
        x->searchpath->erase(x->searchpath->begin() + (slot - 1));
        delete s;
    }
    x->searchpathdirty = 1;
    // 255 tells project_searchpath_doadd to work out again whether the new folder is relative to
    // the project; the old entry's value could be wrong for the new folder.
    return project_searchpath_doadd(x, name, recursive, slot - 1, enabled, incoll, 255, label, nullptr, 0);
}

// Bit 1 stands for recursive and 256 for inclusion in a collective. Inclusion also reports bit 1,
// so an entry set with 256 alone reads back as 257. The first slot does not report 256.
long m_pathslot_getflags(t_project *x, long slot, long *out)
{
    pathslot *s = slot_at(x, slot);
    long flags = 0;
    if (s) {
        if (s->recursive || s->includeincollective)
            flags |= 1;
        if (s->includeincollective && slot != 1)
            flags |= 256;
    }
    if (out)
        *out = flags;
    return flags;
}

// Only the entry and the dirty mark change here. The path cache keeps its present folders until it
// is rebuilt.
void m_pathslot_setflags(t_project *x, long slot, long flags)
{
    if (pathslot *s = slot_at(x, slot)) {
        s->recursive = (flags & 1) ? 1 : 0;
        s->includeincollective = slot != 1 && (flags & 256) ? 1 : 0;
        x->searchpathdirty = 1;
    }
}

// Also registered for "pathslot_isincludedincollective", so that message too answers 1 for the
// first slot and 0 for the others.
long m_pathslot_isreadonly(t_project *, long slot) { return slot == 1; }
long m_pathslot_getprefsize(t_project *x) { return x->searchpath ? (long)x->searchpath->size() : 0; }

void m_pathslot_addslot(t_project *x, long slot, symbol *name, long flags, symbol *label)
{
    project_searchpath_doadd(x, name, flags & 1, slot - 1, 1, slot != 1 && (flags & 256), 255, label, nullptr, 0);
    x->searchpathdirty = 1;
}

void m_pathslot_removeslot(t_project *x, long slot)
{
    pathslot *s = slot_at(x, slot);
    // The project's own folder cannot be removed by message; the request is ignored without an
    // error.
    if (!s || s->self)
        return;
    x->searchpath->erase(x->searchpath->begin() + (slot - 1));
    delete s;
    x->searchpathdirty = 1;
}

// A slot is valid when it has a real name, a negative folder id and was found when it was added.
// Whether it is enabled plays no part.
bool slot_valid(pathslot *s) { return s && !named_none(s->name) && s->path < 0 && s->exists; }

long m_pathslot_isvalid(t_project *x, long slot) { return slot_valid(slot_at(x, slot)); }

// Returns a new handle with one path per line, each ended by a newline, and a closing zero byte.
// Unlike m_getsearchpath it removes no duplicates, so a folder reached through two entries is
// listed twice. If no slot is valid, the handle holds just the zero byte.
void *m_pathslot_listpaths(t_project *x)
{
    if (!x->searchpath || x->searchpath->empty())
        return nullptr;
    std::string text;
    std::function<void(short)> add = [&](short folder) {
        char name[VEK_PATH_MAX];
        if (path_topathname(folder, "", name) == 0)
            text += std::string(name) + "\n";
    };
    std::function<void(short)> deep = [&](short folder) {
        each_subfolder(folder, [&](short sub) {
            add(sub);
            deep(sub);
        });
    };
    for (pathslot *s : *x->searchpath)
        if (slot_valid(s)) {
            add(s->path);
            if (s->recursive)
                deep(s->path);
        }
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    std::memcpy(*h, text.c_str(), text.size() + 1);
    return h;
}

void *m_setfilewantsglobal(t_project *x, symbol *name, long flag)
{
    // The item stores the opposite of the message's flag: wanting the global file means `local` is
    // 0. item_location then uses the global search for it, unless the item has a watcher with a
    // folder.
    dataspec *item = project_spec_find(x, name, nullptr);
    if (item)
        item->local = flag ? 0 : 1;
    return item;
}

long m_filewantsglobal(t_project *x, symbol *name)
{
    dataspec *item = project_spec_find(x, name, nullptr);
    return item && !item->local ? 1 : 0;
}

/* A used file is copied into its category's folder when that lacks it. */
void project_fileusage_addfiletype(t_project *x, long flags, symbol *name, long path)
{
    symbol *kind = nullptr;
    if ((flags & 1) || !name)
        return;
    filekind_getname(name->name, (short)path, &kind);
    // A file whose kind cannot be named is treated as a plain "file". A negative index means that
    // no category takes this kind, and nothing is copied.
    long cat = project_catindex_forkind(kind ? kind->name : "file");
    if (cat < 0)
        return;
    short folder = project_getpathforcategory(x, cat);
    if (!folder || has_file(folder, name->name))
        return;
    // The rebuild puts the new copy in the path cache; until then a lookup by name would not find
    // it there. It runs only after a successful copy.
    if (path_copyfile((short)path, name->name, folder, name->name) == 0)
        project_pathcache_rebuild(x);
}

void project_fileusage_addfilename(t_project *x, long flags, symbol *name)
{
    if (!name)
        return;
    char buf[PROJECT_NAME_MAX];
    std::snprintf(buf, sizeof buf, "%s", name->name);
    short where = 0;
    // Passing 0 rather than a null pointer makes project_locatefile_flags try the global search
    // before the project's own items and folders.
    long local = 0;
    if (project_locatefile_flags((object *)x, buf, &where, nullptr, nullptr, 0, &local, 0) == 0)
        project_fileusage_addfiletype(x, flags, gensym(buf), where);
}

void project_fileusage_null(t_project *) {}

} // namespace

// Adds an entry, or moves the existing one for the same folder. `index` counts from 0, and a
// negative or too large one appends. `relative` is taken as given unless it is 255, which means it
// is worked out here. A name that matches no folder fails with -1 unless `entry` is given; then it
// is kept with `exists` at 0.
long project_searchpath_doadd(t_project *x, symbol *name, long recursive, long index, long enabled,
                              long includeincollective, long relative, symbol *label, _dictionary *entry,
                              long ignorelocation)
{
    short folder = 0;
    bool found = false;
    pathslot *s = nullptr;
    if (named_none(name)) {
        name = gensym("<none>");
    } else {
        char buf[PROJECT_NAME_MAX];
        std::snprintf(buf, sizeof buf, "%s", name->name);
        t_fourcc type = 0;
        // The lookup must report type 'fold', otherwise an ordinary file of that name would be
        // taken for a folder.
        found = kernel_lookup(buf, &folder, &type, nullptr, 0, 0) == 0 && folder &&
                type == VEK_FOURCC('f', 'o', 'l', 'd');
        if (found) {
            /* a folder name resolves to its parent and its own name */
            short sub = 0;
            found = is_folder(buf, folder, &sub);
            folder = found ? sub : 0;
        }
        if (!found) {
            char fn[VEK_PATH_MAX] = "";
            short f = 0;
            // The second attempt reads the name as a full path. An empty file part is required, as
            // it shows that the whole path names a folder.
            found = path_frompathname(name->name, &f, fn) == 0 && f && !*fn;
            folder = found ? f : 0;
        }
        if (found) {
            auto it = std::find_if(x->searchpath->begin(), x->searchpath->end(),
                                   [&](pathslot *p) { return p->path == folder; });
            if (it != x->searchpath->end()) {
                s = *it;
                x->searchpath->erase(it);
            }
        } else if (!entry) {
            return -1;
        }
    }
    short own = project_getprojectfolder_impl(x, 1);
    bool isown = found && folder == own;
    // A frozen device does not take its own folder as an entry. `s` may already have been lifted
    // out of the list above, so it has to be deleted here or it would leak.
    if (isown && project_is_frozendevice(x, nullptr)) {
        delete s;
        return -1;
    }
    // A reused entry is reset to defaults like a new one, so no flag from its former use survives,
    // above all not `self`.
    if (!s)
        s = new pathslot();
    *s = pathslot();
    s->owner = x;
    s->name = name;
    // With `ignorelocation` the entry has no folder id, yet `exists` and `relative` below still
    // describe the folder that was found.
    s->path = ignorelocation ? 0 : folder;
    s->recursive = recursive ? 1 : 0;
    s->enabled = enabled ? 1 : 0;
    s->includeincollective = includeincollective ? 1 : 0;
    s->label = label ? label : _sym->s_nothing;
    s->exists = found ? 1 : 0;
    s->relative = relative ? 1 : 0;
    // For a folder that was found, relative means it lies in the project folder. For one that was
    // not, only the name can tell, and it must begin with "./".
    if (relative == 255)
        s->relative = found ? (own < 0 && path_inpath(folder, own)) : !std::strncmp(name->name, "./", 2);
    // This keeps the project's own folder in front: `index` is ignored, and recursive and enabled
    // are forced on whatever the caller passed.
    if (isown) {
        s->recursive = s->enabled = s->self = 1;
        s->includeincollective = 0;
        x->searchpath->insert(x->searchpath->begin(), s);
    } else if (index < 0 || index >= (long)x->searchpath->size()) {
        x->searchpath->push_back(s);
    } else {
        x->searchpath->insert(x->searchpath->begin() + index, s);
    }
    return 0;
}

void project_searchpath_clear(t_project *x)
{
    // The vector holds plain pointers that it owns, so clearing it alone would leak the entries.
    for (pathslot *s : *x->searchpath)
        delete s;
    x->searchpath->clear();
}

void project_searchpath_addself(t_project *x)
{
    short folder = 0;
    if (project_has_path(x)) {
        folder = x->path;
    } else {
        short own = project_getprojectfolder_impl(x, 1);
        if (!own || own == PROJECT_NOFOLDER)
            return;
        folder = own;
    }
    char full[VEK_PATH_MAX];
    // The folder id is turned into a full path because project_searchpath_doadd takes names. This
    // comes before the old entry is removed, so a failure here leaves the list as it was.
    if (path_topotentialname(folder, "", full, 0) != 0)
        return;
    // Running backwards means an erase shifts only elements already visited, so none is skipped.
    for (long i = (long)x->searchpath->size() - 1; i >= 0; i--)
        if ((*x->searchpath)[i]->self) {
            delete (*x->searchpath)[i];
            x->searchpath->erase(x->searchpath->begin() + i);
        }
    project_searchpath_doadd(x, gensym(full), 1, -1, 1, 0, 0, nullptr, nullptr, 0);
}

void project_pathcache_free(t_project *x)
{
    if (!x->pathcache)
        return;
    // The list of cached folders is the record of what to withdraw from the database, so it must
    // be read before the cache object is freed.
    if (auto *paths = (_atomarray *)object_method(x->pathcache, VEK_SYM("getpaths"))) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(paths, &ac, &av);
        for (long i = 0; i < ac; i++)
            interface_vekdb_removefolder((short)atom_getlong(av + i));
        object_free(paths);
    }
    object_free(x->pathcache);
    // Lookups test this pointer and go on without a cache when it is null. It also makes a second
    // call harmless.
    x->pathcache = nullptr;
}

void project_pathcache_rebuild(t_project *x)
{
    // Rebuilds the cache from scratch: the old one is withdrawn and freed, each entry is given the
    // chance to move to the project's sub-folder, and then its files are added. If no new cache
    // can be made, the pointer stays null and lookups rely on their other sources.
    short own = project_getprojectfolder_impl(x, 1);
    project_pathcache_free(x);
    x->pathcache = pathcache_fast_new(0);
    if (!x->pathcache)
        return;
    for (pathslot *s : *x->searchpath) {
        rehome(s, own);
        if (!s->path)
            continue;
        // Entries inside the project folder are left to the walk of the project's own entry, which
        // project_searchpath_doadd makes recursive.
        if (!s->self && own < 0 && path_inpath(s->path, own))
            continue;
        // The check for a cached folder keeps one that an earlier recursive entry already covered
        // from being walked again.
        if (!pathcache_fast_containsfolder(x->pathcache, s->path) && s->enabled && s->exists)
            cache_addfolder(x, s->path, s->recursive);
    }
    // The folder filter refuses "packages" by name, so the walk above does not enter it. The
    // search folders of the packages have to be added separately.
    cache_packages(x, own);
}

// A result of 1 means the folder is left out. The shallow form looks at the name, that the folder
// exists and its ignore file. `deep` adds package folders, "export" and folders that contain
// another search path entry. `x` may be null, in which case that last test is skipped.
long project_folder_filtered_impl(t_project *x, short parent, const char *name, long deep)
{
    static const char *const kNever[] = {"CVS", "_DeletedItems", "node_modules", "packages"};
    // "discarded" and "duplicates" are matched as prefixes, so "duplicates-2" is left out too,
    // whereas the names in the table must match exactly.
    if (!name || name[0] == '.' || !std::strncmp(name, "discarded", 9) || !std::strncmp(name, "duplicates", 10))
        return 1;
    for (const char *n : kNever)
        if (!std::strcmp(name, n))
            return 1;
    short sub = 0;
    if (!is_folder(name, parent, &sub) || has_file(sub, ".vekignore"))
        return 1;
    if (!deep)
        return 0;
    if (package_folder(sub) || !std::strcmp(name, "export"))
        return 1;
    if (x)
        for (pathslot *s : *x->searchpath)
            if (!s->self && s->path && path_inpath(s->path, sub))
                return 1;
    return 0;
}

// Resolves a name within the project only. The collective of a frozen device comes first, when
// asked for, then the path cache, then the device folder. `outpath` is 0 on entry to these steps,
// so a miss in one does not pass on a stale folder.
long project_doresolvefile(t_project *x, char *name, short *outpath, long checkcollective)
{
    *outpath = 0;
    object *coll = nullptr;
    if (checkcollective && project_is_frozendevice(x, &coll) && coll) {
        short vol = interface_xpcoll_getvol(coll);
        if (vol && path_resolvefile(name, vol, outpath) == 0)
            return 0;
    }
    if (x->pathcache && pathcache_fast_locatefile(x->pathcache, name, outpath, nullptr, nullptr, 0) == 0)
        return 0;
    short vol = device_vol(x);
    if (vol)
        return path_resolvefile(name, vol, outpath) == 0 ? 0 : -1;
    return -1;
}

void project_searchpath_class(vekclass *c)
{
    // The casts drop the signatures, so a change to a method's parameters is not caught here and
    // must be matched by hand in whatever sends the message.
    const project_method rows[] = {
        {"getsearchpath", (method)m_getsearchpath},
        {"getpathlist", (method)m_getpathlist},
        {"pathslot_getname", (method)m_pathslot_getname},
        {"pathslot_setname", (method)m_pathslot_setname},
        {"pathslot_getpath", (method)m_pathslot_getpath},
        {"pathslot_setpath", (method)m_pathslot_setpath},
        {"pathslot_getflags", (method)m_pathslot_getflags},
        {"pathslot_setflags", (method)m_pathslot_setflags},
        {"pathslot_isreadonly", (method)m_pathslot_isreadonly},
        {"pathslot_isincludedincollective", (method)m_pathslot_isreadonly},
        {"pathslot_getprefsize", (method)m_pathslot_getprefsize},
        {"pathslot_addslot", (method)m_pathslot_addslot},
        {"pathslot_removeslot", (method)m_pathslot_removeslot},
        {"pathslot_listpaths", (method)m_pathslot_listpaths},
        {"pathslot_isvalid", (method)m_pathslot_isvalid},
        {"setfilewantsglobal", (method)m_setfilewantsglobal},
        {"filewantsglobal", (method)m_filewantsglobal},
    };
    project_addmethods(c, rows, sizeof rows / sizeof rows[0]);
    class_addmethod(c, (method)project_fileusage_addfiletype, "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, (method)project_fileusage_addfiletype, "addfiletype", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, (method)project_fileusage_addfilename, "addfilename", ATOM_LONG, ATOM_SYM, 0);
    // These messages are accepted and do nothing, so a sender that goes through the whole set of
    // file-usage messages gets a method for each of them.
    for (const char *n : {"addpathname", "copyfolder", "makefolder", "addpackage"})
        class_addmethod(c, (method)project_fileusage_null, n, ATOM_GIMME, 0);
}

VEK_BEGIN_C

long project_locatefile_flags(object *o, char *name, short *outpath, t_fourcc *outtype, const t_fourcc *types,
                              long ntypes, long *inoutlocal, long flags)
{
    t_project *x = (t_project *)o;
    if (!x || !name || !*name || !outpath)
        return -1;
    std::string original = name;
    auto restore = [&] { std::snprintf(name, PROJECT_NAME_MAX, "%s", original.c_str()); };
    char folderpart[VEK_PATH_MAX] = "", filepart[VEK_PATH_MAX] = "";
    path_splitnames(name, folderpart, filepart);
    bool both = *folderpart && *filepart;
    // A name with a folder part is first searched for globally as a whole. If that fails, the
    // project is searched for the file part alone: "sub/foo.vekpat" is then looked up as
    // "foo.vekpat".
    bool globalfirst = both || (inoutlocal && *inoutlocal == 0);
    if (globalfirst && kernel_lookup(name, outpath, outtype, types, ntypes, flags) == 0)
        return 0;
    if (*folderpart && *filepart)
        std::snprintf(name, PROJECT_NAME_MAX, "%s", filepart);
    if (flags & 1) {
        long r = locatefile_nocollectives(x, name, outpath, outtype, types, ntypes, inoutlocal, flags);
        if (r != 0)
            restore();
        return r;
    }
    bool wantlocal = inoutlocal && *inoutlocal;
    dataspec *item = nullptr;
    short itempath = 0;
    std::string itemname;
    if (docontainsfile(x, name, &itempath, types, ntypes, &item, 1) == 0 && item && itempath) {
        // An item on the side the caller did not ask for is not returned yet. Its name and folder
        // are kept, because the steps below may still find a better match.
        if (!inoutlocal || (item->local != 0) == wantlocal) {
            found_type(name, itempath, outtype, types, ntypes);
            if (inoutlocal)
                *inoutlocal = item->local;
            *outpath = itempath;
            return 0;
        }
        itemname = name;
    } else {
        item = nullptr;
    }
    // Without types project_doresolvefile does the lookup, so `tried` rightly stays true. Only a
    // typed request can reset it, when none of its types yields a suffix to try.
    bool tried = true;
    if (ntypes ? resolvefile_extended(x, name, outpath, types, ntypes, &tried) == 0
               : project_doresolvefile(x, name, outpath, 1) == 0) {
        found_type(name, *outpath, outtype, types, ntypes);
        if (inoutlocal)
            *inoutlocal = 1;
        return 0;
    }
    // The item set aside above is used only if no folder lookup took place. The buffer gets the
    // item's name back, since the result must pair that name with the item's folder.
    if (item && !tried) {
        std::snprintf(name, PROJECT_NAME_MAX, "%s", itemname.c_str());
        found_type(name, itempath, outtype, types, ntypes);
        if (inoutlocal)
            *inoutlocal = item->local;
        *outpath = itempath;
        return 0;
    }
    if (inoutlocal)
        *inoutlocal = 0;
    // `globalfirst` means this search has already failed at the top, so it is not repeated.
    if (!globalfirst && kernel_lookup(name, outpath, outtype, types, ntypes, flags) == 0)
        return 0;
    if (locatefile_defaultsearchpath(x, name, outpath, outtype, types, ntypes) == 0) {
        if (inoutlocal)
            *inoutlocal = 1;
        return 0;
    }
    restore();
    return -1;
}

long project_object_locatefile_impl(object *o, char *name, short *outpath, t_fourcc *outtype, const t_fourcc *types,
                               long ntypes, long flags)
{
    t_project *x = (t_project *)o;
    if (!x || !name)
        return -1;
    // A request that already failed is refused before any search. The record is keyed by the name
    // as asked, so a copy is kept below, before the lookup can rewrite the buffer.
    if (missed_before(x, name, types, ntypes))
        return -1;
    std::string asked = name;
    if (project_locatefile_flags(o, name, outpath, outtype, types, ntypes, nullptr, flags) == 0)
        return 0;
    register_miss(x, asked.c_str(), types, ntypes);
    return -1;
}

// Walks the event contexts from the current one to older ones until one leads to a project.
// `outpatcher` receives the last top patcher seen, which can be set even when no project was
// found.
object *event_getproject(object **outpatcher)
{
    object *top = nullptr, *answer = nullptr;
    for (eventcontext *ec = eventcontext_get(); ec && !answer; ec = ec->older) {
        object *o = ec->obj;
        if (!o || !object_valid(o))
            continue;
        if (object_classname(o) == VEK_SYM("project")) {
            answer = o;
            break;
        }
        symbol *cls = object_classname(o);
        // These helper objects are not used to find a patcher themselves, so the object that owns
        // them takes their place. Which classes qualify depends on whether the event came from the
        // scheduler or the queue.
        if ((ec->kind == EVENTCONTEXT_SCHEDULER && (cls == VEK_SYM("time") || cls == VEK_SYM("pipelink"))) ||
            (ec->kind == EVENTCONTEXT_QUEUE && cls == VEK_SYM("zvl_usurp"))) {
            if (object *owner = (object *)object_method(o, VEK_SYM("getowner")))
                o = owner;
        } else if (zgetfn(o, VEK_SYM("class_zarvel")) && object_method(o, VEK_SYM("class_zarvel"))) {
            void *wrapper = nullptr;
            if (object_obex_lookup(o, VEK_SYM("vekwrapper"), &wrapper) == 0 && wrapper)
                o = (object *)wrapper;
        }
        // `top` keeps its value when a context has no top patcher, so the patcher found in a newer
        // context is asked again.
        if (object *t = (object *)object_top_patcher(o))
            top = t;
        if (top) {
            // The attribute is asked first and the obex entry only when it gives nothing. The
            // result is checked for validity, and an invalid one lets the walk go on to older
            // contexts.
            object *p = (object *)object_attr_getobj(top, VEK_SYM("project"));
            if (!p)
                object_obex_lookup(top, VEK_SYM("project"), (void **)&p);
            if (p && object_valid(p))
                answer = p;
        }
    }
    if (outpatcher)
        *outpatcher = top;
    return answer;
}

// Answers for the project of the current event. A frozen device without a project folder uses the
// temporary folder of its collective instead. The result is 0 when there is no project, no
// "packages" folder or no package of that name.
short project_getpackagepath(const char *name)
{
    object *o = vekcore_event_getproject(nullptr);
    if (!o || !name)
        return 0;
    t_project *x = (t_project *)o;
    short folder = project_getprojectfolder_impl(x, 1);
    object *coll = nullptr;
    if (!folder && project_is_frozendevice(x, &coll) && coll)
        folder = interface_xpcoll_gettemppath_forinstance(coll);
    short packages = 0, pkg = 0;
    if (!folder || !is_folder("packages", folder, &packages) || !is_folder(name, packages, &pkg))
        return 0;
    return pkg;
}

VEK_END_C
