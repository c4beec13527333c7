/* File lookup, and the start-up step of the path layer.
 *
 * The extended search tries, in order: a full name where it points; the
 * open collectives; the folder of the patcher being built; the default path
 * list; the file-name cache; the search path list (only with
 * slow-but-complete searching); the support path list in restricted mode.
 * Every place is asked for the name as given and then, for wanted types,
 * for the name completed with each substitutable suffix of those types, so
 * the first place that holds the file in either form answers. A failed
 * search gives the caller back the name it passed in.
 *
 * A low-priority collective hit does not end the search: it is remembered
 * and answers only when every other place has failed. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/files/collective.h"
#include "kernel/files/filewatcher.h"
#include "kernel/data/dicttext.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Kept as 0 or 1 by its setter. It matters only in the unrestricted branch of
// locatefile_extended_flags_internal, where it adds a direct walk of the search path list after
// the cache has missed.
long s_slowsearch;
// Non-zero narrows several lookups at once: the extended search keeps to collectives and the
// support list, locatefile and locatefiletype stop after the collectives, and
// locatefile_extended_flags no longer asks the project. locatefile_extended still asks the project
// first, whatever this says.
long s_collexclusive;

/* The project's own lookup and the other upward operations are installed
 * by the application (loader.h); without one the project is not asked. */
bool project_locate(object *project, char *name, short *path, t_fourcc *type, const t_fourcc *types, short count,
                    long flags, short *result)
{
    // The return value tells whether the project was asked, not whether it holds the file; that
    // goes into *result as 0 or -1. Callers return *result as it is, so a project that misses ends
    // the search, and false is what lets the general search run.
    if (!project || !loading_interface_has_project_locatefile())
        return false;
    *result = project_object_locatefile(project, name, path, type, types, count, flags) == 0 ? 0 : -1;
    return true;
}

// The destination must have room for VEK_PATH_MAX bytes. A longer name is cut to VEK_PATH_MAX - 1
// bytes and still terminated, with no sign to the caller, which is why code that builds names
// checks their length first.
void copy_name(char *dst, const char *src)
{
    size_t n = std::min(std::strlen(src), (size_t)VEK_PATH_MAX - 1);
    std::memmove(dst, src, n);
    dst[n] = 0;
}

// The conformed text arrives in a new block that is released here; when none is produced the name
// stays as it was. The result may be longer than the input, so the buffer needs the full
// VEK_PATH_MAX bytes even for a short name.
void conform_in_place(char *name)
{
    char *out = nullptr;
    long len = 0;
    vekstring_conform(name, -1, &out, &len);
    if (out) {
        copy_name(name, out);
        sysmem_freeptr(out);
    }
}

// Returns 0, the success code of the lookups, so a caller can store its outputs and leave in one
// statement. Either output may be null.
short found(short *outpath, t_fourcc *outtype, short path, t_fourcc type)
{
    if (outpath)
        *outpath = path;
    if (outtype)
        *outtype = type;
    return 0;
}

bool is_separator(char c) { return c == '/' || c == ':' || c == '\\'; }

// Accepts ":x", "./x" and ".\x". A name such as "../x" is not relative here, though its slash
// makes it pathlike, so the extended search gives it up once the direct lookup fails, while "./x"
// goes on to the path lists.
bool is_relative(const char *name)
{
    return name[0] == ':' || (name[0] == '.' && (name[1] == '/' || name[1] == '\\'));
}

// "a.txt" is a plain name; "sub/a.txt" and "./a.txt" are pathlike. A colon or a backslash counts
// as a separator on every platform.
bool is_pathlike(const char *name)
{
    if (is_relative(name))
        return true;
    for (const char *p = name; *p; p++)
        if (is_separator(*p))
            return true;
    return false;
}

/* A search of one collective volume, or of every open one by name (vol 0). */
bool collective_search(short vol, const char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                       short count, char *lowpriority)
{
    char low = 0;
    bool hit = xpcoll_filesearch(name, vol, outpath, outtype, typelist, count, &low) == 0;
    // A miss clears the flag, so a caller that tests it after the call never sees a value left
    // from an earlier search.
    if (lowpriority)
        *lowpriority = hit ? low : 0;
    return hit;
}

/* A low-priority hit kept until every other place has failed. */
struct lowhit {
    bool held = false;
    short path = 0;
    t_fourcc type = 0;
    std::string name;
    // The first hit stays. The extended search offers the name as given before its completions, so
    // an exact low-priority match is not replaced by a completed one.
    void keep(const char *n, short p, t_fourcc t)
    {
        if (held)
            return;
        held = true;
        name = n;
        path = p;
        type = t;
    }
    bool answer(char *n, short *outpath, t_fourcc *outtype) const
    {
        if (!held)
            return false;
        // The stored name is written back because the searches since then worked in the caller's
        // buffer, and the hit may have been found under a completed name that differs from what
        // was passed in.
        copy_name(n, name.c_str());
        if (outpath)
            *outpath = path;
        if (outtype)
            *outtype = type;
        return true;
    }
};

/* The name + each substitutable suffix of the wanted types, in type order;
 * none when the count is 0 or the name already ends with a wanted suffix. */
std::vector<std::string> completions(const char *name, const t_fourcc *types, short count)
{
    std::vector<std::string> out;
    if (count <= 0 || !types)
        return out;
    // The suffix tables have to exist before the two queries below, and a lookup may be the first
    // thing to need them.
    fileformat_init();
    char has[FILEFORMAT_SUFFIX_MAX];
    fileformat_typesuffix(name, has, types, count);
    if (*has)
        return out;
    // With two wanted types whose suffixes are ".a" and then ".b" and ".c", the name "kick" gives
    // "kick.a", "kick.b", "kick.c" in that order. Callers try them in turn, so the order of the
    // type list is an order of preference. Two types that share a suffix give the same candidate
    // twice, which costs a second lookup but changes no result.
    for (short i = 0; i < count; i++) {
        symbol *suffixes[FILEFORMAT_SUFFIXES_MAX];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (long k = 0; k < n; k++)
            if (fileformat_subok(suffixes[k])) {
                std::string candidate = std::string(name) + suffixes[k]->name;
                // A candidate that does not fit is dropped here. Copied into a VEK_PATH_MAX buffer
                // it would lose the end of its suffix and a different file would be looked for.
                if (candidate.size() < VEK_PATH_MAX)
                    out.push_back(candidate);
            }
    }
    return out;
}

/* path_findfile on each entry; the hit's folder is the sub-path when one
 * was reported (use-sub-path), else the entry's. */
bool search_entries(t_pathlink *list, const char *name, short *path, t_fourcc *type, const t_fourcc *types,
                    t_fourcc creator, short count, bool usesub)
{
    for (t_pathlink *n = list; n; n = n->next) {
        // Both are reset for each entry: path_findfile can report a sub-path and still fail on the
        // type, and such a value must not carry over to the next folder.
        short sub = 0;
        t_fourcc t = 0;
        if (path_findfile(name, n->path, &sub, &t, types, creator, count, 1) == 0) {
            if (path)
                *path = usesub && sub ? sub : n->path;
            if (type)
                *type = t;
            return true;
        }
    }
    return false;
}

/* Step 6 of the extended search: a list by name, then by completion. */
bool search_list_extended(t_pathlink *list, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                          short count)
{
    // The whole list is asked for the plain name before any completion is tried. If the second
    // folder holds "foo" and the first holds "foo.a", the answer is "foo" in the second.
    if (search_entries(list, name, path, type, types, 0, count, true))
        return true;
    return count > 0 && path_pathlistextendedsearch(list, name, path, type, types, count) == 0;
}

/* The listings of the uncached search folders for one search: each
 * folder's is checked (one stat) the first time a name is asked there. */
struct searchlistings {
    // Lives for one search, so a folder asked for the name and then for five completions has its
    // listing fetched once. Null listings are stored as well, which keeps a folder that gave none
    // from being looked up again.
    std::unordered_map<short, std::shared_ptr<const void>> folders;
    const std::shared_ptr<const void> &of(short path)
    {
        auto it = folders.find(path);
        if (it != folders.end())
            return it->second;
        t_pathobject po;
        std::shared_ptr<const void> l;
        // Negative path numbers are folders on disk and positive ones are collective volumes,
        // which have no native folder to list; those keep a null listing. The returned reference
        // stays valid as further folders are added, since the map does not move its elements.
        if (path < 0 && path_lookup(path, &po) == 0)
            l = folderlisting_current(pathobject_native(&po));
        return folders.emplace(path, std::move(l)).first->second;
    }
};

/* A search-list folder is one the cache holds; the folders it does not
 * hold (every one while there is no cache) are read directly, finding
 * folders only when 'fold' is wanted, as the cache does; a folder whose
 * listing shows the name absent is passed over unasked. */
bool search_uncached(object *cache, const char *name, short *path, t_fourcc *type, const t_fourcc *types,
                     short count, searchlistings &listings)
{
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next) {
        // Folders the cache holds were already answered for by the cache lookup that the caller
        // makes first, so only the remainder costs disk access.
        if (cache && pathcache_fast_containsfolder(cache, n->path))
            continue;
        if (folderlisting_lacks(listings.of(n->path), name))
            continue;
        short sub = 0;
        t_fourcc t = 0;
        if (path_findfile(name, n->path, &sub, &t, types, 0, count, 1) != 0 || (t == kTypeFolder && count <= 0))
            continue;
        if (path)
            *path = sub ? sub : n->path;
        if (type)
            *type = t;
        return true;
    }
    return false;
}

/* Step 7: the search path through the cache, by name, then by completion
 * (the completed name is written back). */
bool search_cache(char *name, short *path, t_fourcc *type, const t_fourcc *types, short count)
{
    object *cache = (object *)path_getcache();
    // The plain name goes first, then its completions. Each one is put to the cache and then to
    // the uncached folders before the next is tried, so an exact name in an uncached folder wins
    // over a completed name in the cache.
    std::vector<std::string> names{name};
    for (const std::string &c : completions(name, types, count))
        names.push_back(c);
    searchlistings listings;
    for (const std::string &c : names) {
        char buf[VEK_PATH_MAX];
        // Each candidate gets a fresh buffer. The caller's name is changed only after a hit, and a
        // failed attempt cannot alter the text of the next one.
        copy_name(buf, c.c_str());
        if ((cache && pathcache_fast_locatefile(cache, buf, path, type, types, count) == 0) ||
            search_uncached(cache, buf, path, type, types, count, listings)) {
            copy_name(name, buf);
            return true;
        }
    }
    return false;
}

/* Step 5: the folder the top patcher being built came from. */
bool search_patcher_folder(char *name, short *path, t_fourcc *type, const t_fourcc *types, short count)
{
    // Walks from the newest context outwards and takes the first one that leads to a valid top
    // patcher. That patcher decides the result; older contexts are not tried after it, even when
    // its folder lacks the file.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older) {
        object *o = ec->obj;
        if (!o || !object_valid(o))
            continue;
        // A context object that is not itself a patcher is replaced by the patcher it sits in,
        // found under "#P". A context with neither is skipped.
        if (object_classname(o) != VEK_SYM("jpatcher")) {
            void *p = nullptr;
            if (object_obex_lookup(o, VEK_SYM("#P"), &p) != VEK_ERR_NONE || !p || !object_valid(p))
                continue;
            o = (object *)p;
        }
        object *top = (object *)object_attr_getobj(o, VEK_SYM("toppatcher"));
        if (!top || !object_valid(top))
            continue;
        short vol = (short)object_attr_getlong(top, VEK_SYM("vol"));
        t_pathlink *head = g_path_pathlist_default;
        short saved = head ? head->path : 0;
        short savedrecursive = head ? head->recursive : 0;
        // Nothing is gained by a switch when the patcher has no folder or its folder is already
        // the default one: the caller searches the default path list right after this returns
        // false.
        if (vol == 0 || vol == saved)
            return false;
        // The default path is switched for the length of one search, so its folder and recursive
        // flag were copied out beforehand and the list is read again from the global afterwards.
        // This is global state: a return added between the switch and the restore would leave
        // later lookups in the patcher's folder.
        if (vol < 0)
            path_setdefault(vol, 0);     /* only outside start-up and projects */
        bool hit = search_list_extended(g_path_pathlist_default, name, path, type, types, count);
        if (saved < 0)
            path_setdefault(saved, savedrecursive);
        return hit;
    }
    return false;
}

/* Reads file information the way path_findfile does, following an alias
 * into the folder it resolves to. */
short fileinfo_resolved(const char *name, short path, t_fileinfo *info, short *sub, const t_fourcc *types,
                        short count, long resolve)
{
    short err = path_extendedfileinfo(name, path, info, types, count, 1);
    if (err)
        return err;
    if (!(info->flags & PATH_FILEINFO_ALIAS))
        return 0;
    // With resolve 0 an alias counts as a failure, so the caller gets real files only.
    if (!resolve)
        return -1;
    char resolved[VEK_PATH_MAX];
    copy_name(resolved, name);
    short folder = 0;
    if (path_resolvefile_pack(resolved, path, &folder, 1) != 0)
        return -1;
    // Set before the target's information is read, so it may hold a folder even when this function
    // fails. It means something only together with a 0 result.
    if (sub)
        *sub = folder;
    // The information now describes the alias's target, which is what the later type and creator
    // checks should see, not the alias file.
    return path_extendedfileinfo(resolved, folder, info, types, count, 1);
}

/* A found file's creator and type against what is wanted; 0 writes the type. */
short accept_info(const t_fileinfo &info, t_fourcc creator, const t_fourcc *types, short count, t_fourcc *outtype)
{
    // A creator of 0 and a count of 0 each stand for no restriction. The type is written only once
    // both tests have passed.
    if ((creator && info.creator != creator) || (count > 0 && !typelist_included(info.type, types, count)))
        return -1;
    if (outtype)
        *outtype = info.type;
    return 0;
}

/* The walk of nameinpath: re-reads the list before each step and goes on
 * after the entry visited last, stopping when that entry has left the list. */
short walk_searchpath(const char *name, short root, short *outpath)
{
    short last = 0;
    bool started = false;
    for (;;) {
        // The list head is fetched again on each step and the position is kept as a path number,
        // not as a pointer, so links that were replaced between two steps are never followed.
        t_pathlink *n = g_path_pathlist_search;
        if (started) {
            while (n && n->path != last)
                n = n->next;
            if (!n)
                return -1;
            n = n->next;
        }
        if (!n)
            return -1;
        last = n->path;
        started = true;
        // A root of 0 accepts any entry. Otherwise an entry qualifies when it was listed under
        // that root or is the root folder itself.
        if (root && n->root != root && n->path != root)
            continue;
        char folder[VEK_FILENAME_MAX];
        // The whole folder name has to match byte for byte, so "Media" does not find "media".
        if (path_getname(n->path, folder, nullptr) == 0 && std::strcmp(folder, name) == 0) {
            if (outpath)
                *outpath = n->path;
            return 0;
        }
    }
}

} // namespace

/* The kernel's "path_init" step: the path layer, the dictionaries' text
 * forms, the collectives and the file watchers. */
void path_startup(void)
{
    path_init();
    dictionary_textforms_init();
    xpcoll_init();
    filewatcher_initclasses();
}

void locatefile_setslowsearch(long on) { s_slowsearch = on != 0; }
long locatefile_getslowsearch() { return s_slowsearch; }
void locatefile_setcollectiveexclusive(long on) { s_collexclusive = on != 0; }

short locatefile_extended_flags_internal(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                                         short count, long flags)
{
    if (!name || !*name)
        return 1;
    // A count without a list is meaningless; with 0, completions gives nothing and type checks
    // accept everything further down.
    if (!typelist)
        count = 0;
    // The name is used as a working buffer: resolving a path or completing a suffix rewrites it.
    // This copy is what restores it between stages and on failure, and what the error message
    // shows.
    char saved[VEK_PATH_MAX];
    copy_name(saved, name);
    if (path_searchpathname(name, outpath, outtype, typelist, 0, count) == 0)
        return 0;
    copy_name(name, saved);
    // A name that points to a definite place is not looked for elsewhere, so "sub/a.txt" ends here
    // after the direct lookup. Relative forms such as "./a.txt" go on.
    if (is_pathlike(name) && !is_relative(name))
        return 1;
    lowhit remembered;
    if (!(flags & LOCATEFILE_SKIP_COLLECTIVES)) {
        // Hits land in locals first, so that a low-priority one can be set aside without touching
        // the caller's outputs while better places are still being asked.
        char low = 0;
        short p = 0;
        t_fourcc t = 0;
        if (locatefile_extended_flags_internal_xpcoll(name, &p, &t, typelist, count, &low) == 0) {
            if (!low)
                return found(outpath, outtype, p, t);
            remembered.keep(name, p, t);
        }
        // Runs even when a low-priority hit is already held: an ordinary hit under a completed
        // name is preferred to a low-priority hit under the exact name.
        if (count && path_xpcollextendedsearch(name, &p, &t, typelist, count, &low) == 0) {
            if (!low)
                return found(outpath, outtype, p, t);
            remembered.keep(name, p, t);
        }
        // The completion step may have left a completed name in the buffer, and the places below
        // must start from the name as given.
        copy_name(name, saved);
    }
    bool restricted = (flags & LOCATEFILE_COLLECTIVES_AND_SUPPORT) || s_collexclusive;
    if (!restricted) {
        if (!(flags & LOCATEFILE_SKIP_DEFAULTPATH)) {
            // Goes ahead of the default path list, so a file beside the patcher being built wins
            // over one of the same name in the current default folder.
            if (search_patcher_folder(name, outpath, outtype, typelist, count))
                return 0;
            if (search_list_extended(g_path_pathlist_default, name, outpath, outtype, typelist, count))
                return 0;
        }
        if (search_cache(name, outpath, outtype, typelist, count))
            return 0;
        if (s_slowsearch && search_list_extended(g_path_pathlist_search, name, outpath, outtype, typelist, count))
            return 0;
        if (remembered.answer(name, outpath, outtype))
            return 0;
    } else {
        // In restricted mode the remembered hit answers before the support path list is asked,
        // unlike the branch above, where it comes last.
        if (remembered.answer(name, outpath, outtype))
            return 0;
        if (path_searchfilelist(g_path_pathlist_support, name, outpath, outtype, typelist, 0, count, 1) == 0)
            return 0;
        if (count > 0 && path_pathlistextendedsearch(g_path_pathlist_support, name, outpath, outtype, typelist,
                                                     count) == 0)
            return 0;
        error("%s: no such file in collective", saved);
    }
    copy_name(name, saved);
    return 1;
}

/* The frozen volume (which 0) or the device volume (which 1) of a project. */
static short project_volumes(object *project, int which)
{
    // A result of 0 means the project has no such volume. Callers must not pass that on to a
    // collective search, where 0 stands for all open collectives.
    if (which == 0) {
        void *coll = nullptr;
        if (object_method(project, VEK_SYM("isfrozendevice"), &coll) && coll)
            return xpcoll_getvol((t_xpcoll *)coll);
        return 0;
    }
    object *device = (object *)object_method(project, VEK_SYM("getdevice"));
    if (!device || !object_valid(device))
        return 0;
    void *coll = object_attr_getobj(device, VEK_SYM("openfile_xpcoll"));
    return coll ? xpcoll_getvol((t_xpcoll *)coll) : 0;
}

short locatefile_extended_flags_internal_xpcoll(char *name, short *outpath, t_fourcc *outtype,
                                                const t_fourcc *typelist, short count, char *lowpriority)
{
    if (lowpriority)
        *lowpriority = 0;
    object *project = vekcore_event_getproject(nullptr);
    // Without a current project all open collectives are searched. With one, only its own volumes
    // are, and a project that has neither gives a miss even if another open collective holds the
    // file.
    if (!project)
        return collective_search(0, name, outpath, outtype, typelist, count, lowpriority) ? 0 : 1;
    short vols[2] = {project_volumes(project, 0), project_volumes(project, 1)};
    // Brings an only volume to the front: frozen 0 and device 5 become {5, 0}. The test for a zero
    // volume in the loop is essential, as searching volume 0 would reach collectives outside the
    // project.
    if (!vols[0])
        std::swap(vols[0], vols[1]);
    for (short vol : vols)
        if (vol && collective_search(vol, name, outpath, outtype, typelist, count, lowpriority))
            return 0;
    return 1;
}

short path_xpcollextendedsearch(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count,
                                char *lowpriority)
{
    if (lowpriority)
        *lowpriority = 0;
    // The first completion that hits is taken, low-priority or not, and later ones are not
    // compared with it. The caller learns which kind it was from the flag, and the name is
    // rewritten only on a hit.
    for (const std::string &c : completions(name, typelist, count)) {
        char buf[VEK_PATH_MAX];
        copy_name(buf, c.c_str());
        if (locatefile_extended_flags_internal_xpcoll(buf, outpath, outtype, typelist, count, lowpriority) == 0) {
            copy_name(name, buf);
            return 0;
        }
    }
    return 1;
}

short path_pathlistextendedsearch(t_pathlink *list, char *name, short *outpath, t_fourcc *outtype,
                                  const t_fourcc *typelist, short count)
{
    // Suffixes are the outer loop and folders the inner one. For suffixes ".a" and ".b", "x.a" in
    // the second folder wins over "x.b" in the first, because the preferred type counts for more
    // than the position of the folder.
    for (const std::string &c : completions(name, typelist, count)) {
        for (t_pathlink *n = list; n; n = n->next) {
            short folder = n->path, sub = 0;
            t_fourcc type = 0;
            if (folder > 0) {
                if (!collective_search(folder, c.c_str(), &sub, &type, nullptr, 0, nullptr))
                    continue;
            } else {
                t_fileinfo info = {};
                // No types are passed on, since the candidate's suffix already came from a wanted
                // type. The reported type is therefore the file's own and is not checked against
                // the list.
                if (fileinfo_resolved(c.c_str(), folder, &info, &sub, nullptr, 0, 1) != 0)
                    continue;
                type = info.type;
            }
            copy_name(name, c.c_str());
            if (outpath)
                *outpath = sub ? sub : folder;
            if (outtype)
                *outtype = type;
            return 0;
        }
    }
    return 1;
}

// Returns 0 for a hit and non-zero for a miss. For a collective volume the creator and resolve
// arguments have no effect; for a folder they decide whether aliases are followed and whose files
// count.
short path_findfile(const char *name, short path, short *outsub, t_fourcc *outtype, const t_fourcc *typelist,
                    t_fourcc creator, short count, long resolve)
{
    if (outsub)
        *outsub = 0;
    if (!name)
        return -1;
    if (path > 0) {
        if (!collective_search(path, name, outsub, outtype, typelist, count, nullptr))
            return -1;
        // Replaces whatever path the collective search reported with the volume that was asked
        // for, so callers see the place they named.
        if (outsub)
            *outsub = path;
        return 0;
    }
    t_fileinfo info = {};
    short err = fileinfo_resolved(name, path, &info, outsub, typelist, count, resolve);
    return err ? err : accept_info(info, creator, typelist, count, outtype);
}

short path_searchfilelist(t_pathlink *list, const char *name, short *outpath, t_fourcc *outtype,
                          const t_fourcc *typelist, t_fourcc creator, short count, long usesub)
{
    return search_entries(list, name, outpath, outtype, typelist, creator, count, usesub != 0) ? 0 : 1;
}

// Asks the default path list alone: no collectives, project or cache. The name changes only when a
// completion hits, so after a -1 it is still what the caller passed.
short path_locatefile_defaultsearchpath(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                                        short count)
{
    if (!name)
        return -1;
    return search_list_extended(g_path_pathlist_default, name, outpath, outtype, typelist, count) ? 0 : -1;
}

short path_searchpathname(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, t_fourcc creator,
                          short count)
{
    // Plain names are turned away at once, so the extended search can call this first for every
    // name at little cost.
    if (!name || !is_pathlike(name))
        return -1;
    short folder = 0;
    // Rewrites the name in place to go with the folder it yields. After a failure further down the
    // caller's buffer no longer holds the original, so a caller that wants to go on searching must
    // have kept a copy.
    if (path_resolvefile_pack(name, 0, &folder, 1) != 0)
        return -1;
    t_fileinfo info = {};
    short err = path_extendedfileinfo(name, folder, &info, typelist, count, 1);
    if (err || (err = accept_info(info, creator, typelist, count, outtype)) != 0)
        return err;
    if (outpath)
        *outpath = folder;
    return 0;
}

short path_searchvekfile(t_pathlink *list, const char *name, short *outpath, short *binary)
{
    // The order matters: the binary flag is worked out by comparing with the first entry.
    static const t_fourcc types[] = {VEK_FOURCC('v', 'e', 'k', 'b'), kTypeText};
    for (t_pathlink *n = list; n; n = n->next) {
        t_fourcc type = 0;
        if (n->path > 0) {
            if (!collective_search(n->path, name, nullptr, &type, types, 2, nullptr))
                continue;
        } else {
            t_fileinfo info = {};
            if (path_extendedfileinfo(name, n->path, &info, types, 2, 1) != 0 || (info.flags & PATH_FILEINFO_ALIAS))
                continue;
            type = info.type;
        }
        // Checked again after both branches, so a file of another type is passed over even if the
        // lookup that was given the list reported it.
        if (type != types[0] && type != types[1])
            continue;
        if (outpath)
            *outpath = n->path;
        if (binary)
            *binary = type == types[0] ? 1 : 0;
        return 0;
    }
    return 1;
}

// Tries a path where it points, then looks for its last part in the default and search path lists.
// Types are not considered. After a miss out holds the name that was searched for, which may be
// shorter than the one passed in.
short locateanyfile(const char *name, char *out, short *outpath)
{
    if (!name || !out)
        return 1;
    copy_name(out, name);
    if (is_pathlike(out)) {
        char resolved[VEK_PATH_MAX];
        copy_name(resolved, out);
        short folder = 0;
        t_fileinfo info = {};
        if (path_resolvefile_pack(resolved, 0, &folder, 1) == 0 &&
            path_extendedfileinfo(resolved, folder, &info, nullptr, 0, 1) == 0) {
            copy_name(out, resolved);
            if (outpath)
                *outpath = folder;
            return 0;
        }
        // The folder part is dropped when the file is not there: "old/dir/a.txt" becomes "a.txt".
        // Source and destination overlap in the same buffer, hence memmove, and the extra byte
        // carries the terminator along.
        const char *last = out;
        for (const char *p = out; *p; p++)
            if (is_separator(*p))
                last = p + 1;
        std::memmove(out, last, std::strlen(last) + 1);
    }
    for (t_pathlink *list : {g_path_pathlist_default, g_path_pathlist_search})
        if (search_entries(list, out, outpath, nullptr, nullptr, 0, 0, true))
            return 0;
    return 1;
}

short path_nameinpath_iterate_searchpath(const char *name, short root, short *outpath)
{
    return name && *name ? walk_searchpath(name, root, outpath) : -1;
}

short path_nameinpath_iterate_project(const char *name, short root, short *outpath)
{
    object *project = vekcore_event_getproject(nullptr);
    if (!name || !*name || !project)
        return -1;
    _linklist *ids = (_linklist *)object_method(project, VEK_SYM("getpathlist"));
    if (!ids)
        return -1;
    linklist_readonly(ids, 1);
    // The loop ends through this variable instead of returning, so that the list always reaches
    // linklist_chuck below.
    short found = -1;
    for (long i = 0; found != 0 && i < linklist_getsize(ids); i++) {
        // The list's items are path numbers stored directly in the pointer slots, not objects.
        // They must not be dereferenced or freed.
        short id = (short)(t_ptr_int)linklist_getindex(ids, i);
        // Here a root matches only the folder with that very number; folders listed beneath it do
        // not count, unlike in the walk of the search path.
        if (root && id != root)
            continue;
        char folder[VEK_FILENAME_MAX];
        if (path_getname(id, folder, nullptr) == 0 && std::strcmp(folder, name) == 0) {
            if (outpath)
                *outpath = id;
            found = 0;
        }
    }
    linklist_chuck(ids);
    return found;
}

// Searches by the list's types first, then by its suffixes, and reports which entry matched. Apart
// from a null name or a list that cannot be converted, a failure empties the caller's name and
// sets the path to 0, so a caller that wants to try something else must keep its own copy.
short path_locatefile_filetypelist(char *name, short *outpath, t_filetype *outentry, const t_filetypelist *list)
{
    t_types_and_suffixes *ts = nullptr;
    if (!name || !filetypelist_to_types_and_suffixes(list, &ts))
        return -1;
    char found[VEK_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    t_filetype entry = {};
    bool ok = false;
    long index = -1;
    copy_name(found, name);
    if (locatefile_extended(found, &path, &type, ts->types, (short)ts->numtypes) == 0)
        ok = !*found || !list || list->count <= 0 || fileformat_filetypelist_containsfiletype(found, &entry, list);
    if (!ok && ts->numsuffixes > 0) {
        // Looks for the exact name without a type restriction and lets the list judge the result.
        // When the list has no types the first search was already unrestricted, so it is not
        // repeated.
        if (ts->numtypes > 0) {
            copy_name(found, name);
            ok = locatefile_extended(found, &path, &type, nullptr, 0) == 0 &&
                 filetypelist_file_matches(list, found, type, &index) && index >= 0;
        }
        std::string whole = name;
        std::string last = whole.substr(whole.find_last_of("/:\\") == std::string::npos ? 0
                                                                                       : whole.find_last_of("/:\\") + 1);
        // A name that ends in a separator has nothing after it, so the dot test below then looks
        // at the whole name.
        if (last.empty())
            last = whole;
        // Suffixes are added only to a last part without a dot. "dir.x/kick" is still completed,
        // as the dot belongs to the folder, while "kick.old" is not.
        for (long i = 0; !ok && last.find('.') == std::string::npos && i < ts->numsuffixes; i++) {
            std::string candidate = whole + ts->suffixes[i]->name;
            if (candidate.size() >= VEK_PATH_MAX)
                continue;
            copy_name(found, candidate.c_str());
            ok = locatefile_extended(found, &path, &type, nullptr, 0) == 0 &&
                 filetypelist_file_matches(list, found, type, &index) && index >= 0;
        }
        if (ok && index >= 0)
            entry = list->entries[index];
    }
    types_and_suffixes_free(ts);
    if (!ok) {
        name[0] = 0;
        if (outpath)
            *outpath = 0;
        return -1;
    }
    copy_name(name, found);
    if (outpath)
        *outpath = path;
    if (outentry)
        *outentry = entry;
    return 0;
}

// Tries the name as a file in the lookup, then as the name of a search folder, then as a path in
// its own right. The result is 0 with the path in out, 1 when the name is null or cannot be read
// as a path, and -1 for other failures, such as a readable path whose file is absent or does not
// match the list.
short path_absolutepath_impl(char *out, const char *name, const t_filetypelist *list)
{
    if (!out)
        return -1;
    out[0] = 0;
    if (!name)
        return 1;
    char copy[VEK_PATH_MAX];
    short path = 0;
    t_filetype entry;
    copy_name(copy, name);
    if (path_locatefile_filetypelist(copy, &path, &entry, list) == 0)
        return path_topathname(path, copy, out) == 0 ? 0 : -1;
    // Needed because the failed lookup above has emptied the buffer.
    copy_name(copy, name);
    if (nameinpath(copy, &path) == 0)
        return path_topathname(path, "", out) == 0 ? 0 : -1;   /* the folder itself */
    t_pathobject po;
    char file[VEK_PATH_MAX];
    if (pathobject_parse(name, &po, file, 0) != 0 || !pathobject_genpath_dir(&po))
        return 1;
    char conformed[VEK_PATH_MAX];
    if (path_nameconform(name, conformed, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE) != 0)
        return 1;
    // Parsed a second time because the first parse only showed that the name is a path. The folder
    // that is checked must come from the conformed text, which is also what the caller receives.
    t_pathobject again;
    if (pathobject_parse(conformed, &again, file, 0) != 0)
        return -1;
    short folder = pathobject_genpath_dir(&again);
    t_fileinfo info = {};
    if (!folder || path_extendedfileinfo(file, folder, &info, nullptr, 0, 1) != 0 ||
        !filetypelist_file_matches(list, file, info.type, nullptr))
        return -1;
    copy_name(out, conformed);
    return 0;
}

VEK_BEGIN_C

short locatefile_extended(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count)
{
    if (!name || !*name)
        return 1;
    // Changes the caller's buffer for good: after a failed search it holds the conformed spelling,
    // not the original one.
    conform_in_place(name);
    // A collective being loaded is asked before the project, so objects inside it find their own
    // files first. The call goes through the interface table, not straight to the function in this
    // file.
    if (vekcore_get_interface()->event_locatefile_collectiveload(name, outpath, outtype, typelist, count) == 0)
        return 0;
    short result = 1;
    if (project_locate(vekcore_event_getproject(nullptr), name, outpath, outtype, typelist, count, 0, &result))
        return result;
    return locatefile_extended_flags_internal(name, outpath, outtype, typelist, count, 0);
}

short locatefile_extended_flags(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count,
                                long flags)
{
    if (!name || !*name)
        return 1;
    conform_in_place(name);
    short result = 1;
    // Restricted searches must not leave the collectives and the support list, so the project is
    // passed over for them. Unlike locatefile_extended, this form never asks the collective being
    // loaded.
    if (!s_collexclusive && !(flags & LOCATEFILE_COLLECTIVES_AND_SUPPORT) &&
        project_locate(vekcore_event_getproject(nullptr), name, outpath, outtype, typelist, count, flags, &result))
        return result;
    return locatefile_extended_flags_internal(name, outpath, outtype, typelist, count, flags);
}

/* One volume searched for the name, then for its completions (until a
 * low-priority hit is seen); true for a hit that is not low-priority. */
bool collective_search_completions(short vol, char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                                   short count)
{
    char low = 0;
    if (collective_search(vol, name, outpath, outtype, typelist, count, &low)) {
        if (!low)
            return true;
        // A low-priority hit is reported as a miss so that the caller goes on to other places. The
        // outputs may already be written by then, which leaves the return value as the one sign of
        // a hit.
        return false;
    }
    for (const std::string &c : completions(name, typelist, count)) {
        if (!collective_search(vol, c.c_str(), outpath, outtype, typelist, count, &low))
            continue;
        copy_name(name, c.c_str());
        if (!low)
            return true;
        break;
    }
    return false;
}

short event_locatefile_collectiveload(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                                      short count)
{
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older) {
        if (ec->kind != EVENTCONTEXT_COLLECTIVE || !ec->obj || !object_valid(ec->obj))
            continue;
        short vol = (short)object_attr_getlong(ec->obj, VEK_SYM("vol"));
        // Only a positive number names a collective volume. A context without one is reported and
        // passed over, and the walk goes on to the older contexts.
        if (vol <= 0) {
            symbol *file = object_attr_getsym(ec->obj, VEK_SYM("filename"));
            cpost("bad trigger of collective load for patcher %s\n", file ? file->name : "");
            continue;
        }
        // The nearest usable collective settles the answer. When it lacks the file, collectives
        // further out are not asked.
        return collective_search_completions(vol, name, outpath, outtype, typelist, count) ? 0 : 1;
    }
    return 1;
}

short locatefile(const char *name, short *outpath, short *binary)
{
    if (!name || !*name)
        return 1;
    t_fourcc found = 0;
    // Any open collective that holds the name answers first, whatever the type, and without regard
    // to low priority.
    if (collective_search(0, name, outpath, &found, nullptr, 0, nullptr)) {
        if (binary)
            *binary = found == VEK_FOURCC('v', 'e', 'k', 'b') ? 1 : 0;
        return 0;
    }
    if (s_collexclusive) {
        error("%s: can't find in collective", name);
        return 1;
    }
    return path_searchvekfile(g_path_pathlist_default, name, outpath, binary) == 0 ||
                   path_searchvekfile(g_path_pathlist_search, name, outpath, binary) == 0
               ? 0
               : 1;
}

short locatefiletype(const char *name, short *outpath, t_fourcc type, t_fourcc creator)
{
    if (!name || !*name)
        return 1;
    char low = 0;
    short p = 0;
    // A type of 0 means any, expressed as a count of 0. A low-priority hit leaves its volume in p
    // for the two fallbacks below, and its flag is non-zero only after a real hit.
    if (collective_search(0, name, &p, nullptr, &type, type ? 1 : 0, &low) && !low)
        return found(outpath, nullptr, p, 0);
    bool lowhit = low != 0;
    if (s_collexclusive)
        return lowhit ? found(outpath, nullptr, p, 0) : 1;
    for (t_pathlink *list : {g_path_pathlist_default, g_path_pathlist_search})
        for (t_pathlink *n = list; n; n = n->next) {
            if (n->path > 0) {
                // The creator is not compared for collective volumes, only for files in folders.
                if (collective_search(n->path, name, nullptr, nullptr, &type, type ? 1 : 0, nullptr))
                    return found(outpath, nullptr, n->path, 0);
                continue;
            }
            t_fileinfo info = {};
            if (path_extendedfileinfo(name, n->path, &info, nullptr, 0, 1) != 0 || (info.flags & PATH_FILEINFO_ALIAS))
                continue;
            if ((creator && info.creator != creator) || (type && info.type != type))
                continue;
            if (outpath)
                *outpath = n->path;
            return 0;
        }
    return lowhit ? found(outpath, nullptr, p, 0) : 1;
}

// Walks the default and then the search path list for the exact name. Open collectives count only
// if their volume stands in one of those lists, no suffix is added, and aliases are passed over,
// not followed.
short locatefilelist(const char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count)
{
    if (!name || !*name)
        return 1;
    if (!typelist)
        count = 0;
    for (t_pathlink *list : {g_path_pathlist_default, g_path_pathlist_search})
        for (t_pathlink *n = list; n; n = n->next) {
            if (n->path > 0) {
                t_fourcc t = 0;
                if (collective_search(n->path, name, nullptr, &t, typelist, count, nullptr))
                    return found(outpath, outtype, n->path, t);
                continue;
            }
            t_fileinfo info = {};
            if (path_extendedfileinfo(name, n->path, &info, typelist, count, 1) != 0 ||
                (info.flags & PATH_FILEINFO_ALIAS) || (count > 0 && !typelist_included(info.type, typelist, count)))
                continue;
            if (outtype)
                *outtype = info.type;
            if (outpath)
                *outpath = n->path;
            return 0;
        }
    return 1;
}

short nameinpath(const char *name, short *outpath)
{
    if (!name || !*name)
        return -1;
    // The search path has precedence over the project's folders; the project is asked only when no
    // entry of the search path has that name.
    if (walk_searchpath(name, 0, outpath) == 0)
        return 0;
    return path_nameinpath_iterate_project(name, 0, outpath);
}

short path_nameinpath(const char *name, short root, short *outpath)
{
    if (!name || !*name)
        return -1;
    if (path_nameinpath_iterate_searchpath(name, root, outpath) == 0)
        return 0;
    return path_nameinpath_iterate_project(name, root, outpath);
}

short path_sysnameinpath(const char *name, short *outpath)
{
    if (!name)
        return -1;
    short q31 = path_resourcespath(), found = 0;
    // Each step tests for an empty name, so one falls through to nameinpath at the end, which
    // turns it down with -1.
    if (*name && q31 && path_getpath(q31, name, &found) == 0) {
        if (outpath)
            *outpath = found;
        return 0;
    }
    short app = path_getapppath();
    if (*name && app && path_getpath(app, name, &found) == 0) {
        if (outpath)
            *outpath = found;
        return 0;
    }
    short support = 0;
    // In a runtime target with a support folder the search is confined to that folder's entries.
    // Its result is final, so a folder of the same name elsewhere on the search path is not found.
    if ((path_targetflags() & VEK_TARGET_RUNTIME_ANY) && q31 && path_getpath(q31, "support", &support) == 0 && *name) {
        if (path_nameinpath_iterate_searchpath(name, support, outpath) == 0)
            return 0;
        return path_nameinpath_iterate_project(name, support, outpath);
    }
    return nameinpath(name, outpath);
}

short path_absolutepath_filetypelist(char *out, const char *name, const t_filetypelist *list)
{
    return path_absolutepath_impl(out, name, list);
}

short path_absolutepath(symbol **out, symbol *name, const t_fourcc *typelist, short count)
{
    if (out)
        *out = nullptr;
    if (!name)
        return -1;
    // A null list or a count of 0 or less gives a file type list without types. The list belongs
    // to this function and is released as soon as the lookup is done.
    t_filetypelist *list = filetypelist_from_types(typelist, typelist && count > 0 ? count : 0);
    char buf[VEK_PATH_MAX];
    short result = path_absolutepath_impl(buf, name->name, list);
    sysmem_freeptr(list);
    // Only a successful result becomes a symbol. After a failure the output stays null, as set at
    // the start.
    if (result == 0 && out)
        *out = gensym(buf);
    return result;
}

VEK_END_C
