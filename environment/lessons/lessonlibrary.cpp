/* The library of installed lessons (see lessons.h): the records found in
 * the "lessons" folders, their cover images, the known-lessons preference
 * and the deferred rescan. */
#include "environment/db/vekcache.h"
#include "environment/lessons/lessons_internal.h"
#include "environment/packages/packages.h"
#include "environment/simpleprefs.h"
#include "graphics/jgraphics.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/time/defer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');

vekclass *s_globalclass;
object *s_global;
std::vector<t_lesson *> *s_list; /* null until a scan finds a lesson */
// Holds only the images that loaded. The surfaces belong to this map and are destroyed with the
// library, so a pointer from lessonbrowser_getimage does not outlive a rescan.
std::map<t_lesson *, t_jsurface *> *s_images;
// A private copy of the preference, freed and cloned again by each full scan.
_dictionary *s_known;
bool s_savetask, s_rescanpending;

std::string realfolder(short path)
{
    char native[VEK_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, "", native) != 0)
        return "";
    // realpath resolves symbolic links, so two routes to one folder give the same text, which the
    // loop check in walk needs. When it fails the unresolved path serves instead.
    char *real = realpath(native, nullptr);
    std::string out = real ? real : native;
    std::free(real);
    return out;
}

bool is_lessonname(const char *name) { return std::strstr(name, LESSON_SUFFIX) != nullptr; }

/* Walks a folder depth first: each real folder once, at most LESSON_MAXDEPTH
 * below the start; a loop or a deeper folder is named in an error. fn gets
 * each lesson file and answers false to stop the walk. */
template <class Fn> bool walk(short path, int depth, std::set<std::string> &seen, Fn &&fn)
{
    std::string real = realfolder(path);
    // The set is shared by the whole recursion. A folder whose path cannot be found has an empty
    // name and is not tracked; the depth limit still bounds the walk there.
    if (!real.empty() && !seen.insert(real).second) {
        error("lessons: %s: folder loop, not scanned again", real.c_str());
        return true;
    }
    if (depth > LESSON_MAXDEPTH) {
        error("lessons: %s: more than %d folders deep, not scanned", real.c_str(), LESSON_MAXDEPTH);
        return true;
    }
    void *folder = path_openfolder(path);
    if (!folder)
        return true;
    // Names are collected and the folder closed before any recursion, so one folder is open at a
    // time however deep the walk goes. Sorting makes the order independent of how the file system
    // lists entries, and a folder's own files come before its subfolders.
    std::vector<std::string> files, folders;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (type == kFolder)
            folders.push_back(name);
        else if (is_lessonname(name))
            files.push_back(name);
    }
    path_closefolder(folder);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string &f : files)
        if (!fn(f.c_str(), path))
            return false;
    for (const std::string &f : folders) {
        short sub = 0;
        // A false from fn passes up through every level, so one refusal ends the whole walk, not
        // just the current folder.
        if (path_getpath(path, f.c_str(), &sub) == 0 && sub && !walk(sub, depth + 1, seen, fn))
            return false;
    }
    return true;
}

void free_library()
{
    if (s_images)
        for (auto &i : *s_images)
            jgraphics_surface_destroy(i.second);
    delete s_images;
    s_images = nullptr;
    /* a lesson still open stays: its lesson window holds it */
    static std::vector<t_lesson *> *s_stillopen = new std::vector<t_lesson *>;
    if (s_list)
        for (t_lesson *l : *s_list) {
            // Such a record leaves the list but is not freed, because its window still uses it.
            // The following scan makes a new record for the same file.
            if (l->workpatcher)
                s_stillopen->push_back(l);
            else
                object_free(l);
        }
    delete s_list;
    s_list = nullptr;
}

void loadimage(t_lesson *x)
{
    // The default folder is switched to the cache for the lookup only, and put back before the
    // result is tested, so both outcomes restore it.
    short old = path_getdefault();
    short cache = vekcache_getpath();
    if (cache)
        path_setdefault(cache, 0);
    char name[VEK_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", x->coverimage->name);
    short path = 0;
    t_fourcc type = 0;
    bool found = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    path_setdefault(old, 0);
    if (!found)
        return;
    if (t_jsurface *s = jgraphics_image_surface_create_from_file(name, path))
        (*s_images)[x] = s;
}

/* The ordering lessonbrowser_sort describes, made strict for sorting. */
bool goes_before(const t_lesson *a, const t_lesson *b)
{
    // Sequence -1 comes first, ordered by title without regard to case; the others follow by
    // number, so 3, -1, 0 become -1, 0, 3. Equal records answer false both ways, which
    // std::stable_sort requires.
    bool anyA = a->sequence == -1, anyB = b->sequence == -1;
    if (anyA != anyB)
        return anyA;
    if (!anyA)
        return a->sequence < b->sequence;
    return strcasecmp(a->title->name, b->title->name) < 0;
}

void lesson_add(t_lesson *x)
{
    if (!s_list)
        s_list = new std::vector<t_lesson *>;
    if (!s_images)
        s_images = new std::map<t_lesson *, t_jsurface *>;
    s_list->push_back(x);
    // The image map must exist before this call, since loadimage writes into it. coverimage is
    // null when a lesson names none.
    if (x->coverimage && *x->coverimage->name)
        loadimage(x);
    // Without a known-lessons dictionary, as before the first full scan, a lesson counts as new.
    x->isnew = !(s_known && dictionary_hasentry(s_known, x->id));
    std::stable_sort(s_list->begin(), s_list->end(), goes_before);
}

bool add_found(const char *name, short path)
{
    if (t_lesson *x = lesson_open(name, path, 0))
        lesson_add(x);
    return true;
}

void harvest(object *, symbol *, long, atom *)
{
    // Cleared before the work, so a change reported during the scan can queue another one. The old
    // library is freed first because the scan appends to the list, and listeners are told only
    // when the new list is complete.
    s_rescanpending = false;
    free_library();
    lessonbrowser_findlessons();
    object_notify(lesson_getheadmaster(), gensym("lesson_status_changed"), nullptr);
}

void save_task(void *) { lessonbrowser_saveknownlessons(); }
void cleanup_task(void *) { lessonbrowserglobal_cleanup(); }

} // namespace

void lessonbrowser_initglobal(void)
{
    if (s_globalclass)
        return;
    s_globalclass = class_new("lessonbrowserglobal", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), s_globalclass);
    s_global = (object *)object_alloc(s_globalclass);
    quittask_install((method)cleanup_task, nullptr);
}

VEK_BEGIN_C

void lessonbrowser_findlessons(void)
{
    std::vector<short> folders = packages_createsubpathlist("lessons", 1);
    // Replaces the known lessons but not the list: a caller that wants a fresh library frees the
    // old one first, as harvest does.
    if (s_known)
        object_free(s_known);
    s_known = nullptr;
    object *known = nullptr;
    if (_dictionary *prefs = simpleprefs_dictionary())
        if (dictionary_getdictionary(prefs, gensym("knownlessons"), &known) == VEK_ERR_NONE && known)
            s_known = dictionary_clone((_dictionary *)known);
    if (!s_known)
        s_known = dictionary_new();
    if (!s_savetask) {
        quittask_install((method)save_task, nullptr);
        s_savetask = true;
    }
    // One set serves all the folders, so a folder reachable from two of them is scanned once.
    std::set<std::string> seen;
    for (short folder : folders)
        walk(folder, 0, seen, add_found);
}

void lesson_checkfolder(short path)
{
    std::set<std::string> seen;
    walk(path, 0, seen, add_found);
}

void lessonbrowser_ensure(void)
{
    // An empty library leaves the list null, so each call scans again until a lesson turns up.
    if (!s_list)
        lessonbrowser_findlessons();
}

long lessonbrowser_count(void) { return s_list ? (long)s_list->size() : 0; }

t_lesson *lessonbrowser_nth(long index)
{
    // An index holds only until the next lesson is added, since adding sorts the list again.
    return s_list && index >= 0 && index < (long)s_list->size() ? (*s_list)[(size_t)index] : nullptr;
}

void *lessonbrowser_getimage(t_lesson *x)
{
    if (!s_images)
        return nullptr;
    auto it = s_images->find(x);
    return it == s_images->end() ? nullptr : it->second;
}

long lessonbrowser_sort(t_lesson *a, t_lesson *b)
{
    // Unlike goes_before, equal titles answer 1 in both directions here, so this function does not
    // suit std::sort.
    if (a->sequence != -1)
        return b->sequence != -1 && a->sequence < b->sequence;
    return b->sequence != -1 || strcasecmp(a->title->name, b->title->name) <= 0;
}

void lessonbrowser_harvestlessons(void)
{
    // Requests made while a rescan is pending merge into that one. It is deferred because harvest
    // frees records the caller may still be using.
    if (!s_global || s_rescanpending)
        return;
    s_rescanpending = true;
    defer_low(s_global, (method)harvest, nullptr, 0, nullptr);
}

void lessonbrowser_packagechanged(short packagefolder)
{
    short sub = 0;
    if (!packagefolder || path_getpath(packagefolder, "lessons", &sub) != 0 || !sub)
        return;
    bool found = false;
    std::set<std::string> seen;
    // The callback answers false at the first lesson file, so the walk stops there without opening
    // any lesson.
    walk(sub, 0, seen, [&found](const char *, short) {
        found = true;
        return false;
    });
    if (found)
        lessonbrowser_harvestlessons();
}

void lessonbrowser_saveknownlessons(void)
{
    if (!s_known)
        return;
    // Ids are added to those already known, so a lesson that is no longer installed stays known. A
    // lesson without an id cannot be recorded.
    if (s_list)
        for (t_lesson *l : *s_list)
            if (l->id && *l->id->name)
                dictionary_appendlong(s_known, l->id, 1);
    if (_dictionary *prefs = simpleprefs_dictionary()) {
        dictionary_deleteentry(prefs, gensym("knownlessons"));
        // The preferences get a clone, so s_known remains this file's own to free.
        dictionary_appenddictionary(prefs, gensym("knownlessons"), (object *)dictionary_clone(s_known));
    }
}

void lessonbrowserglobal_cleanup(void)
{
    // lessonbrowser_saveknownlessons has to come before this; afterwards it finds s_known null and
    // writes nothing.
    free_library();
    if (s_known)
        object_free(s_known);
    s_known = nullptr;
}

VEK_END_C
