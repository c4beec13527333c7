/* The standard folders: the application's name and folder, the support
 * path, the boot volume, the temporary, documents, user, shared and
 * application-support folders with the preferences folder inside it, the
 * examples copy and the first-run copy of the previous version's packages.
 *
 * On this platform the application is the running executable and its
 * folder is the application folder; the application-support folder is
 * $XDG_DATA_HOME (~/.local/share) with "Orbel/<user folder name>" below it,
 * the users' shared folder the first of $XDG_DATA_DIRS (/usr/local/share),
 * and Documents $XDG_DOCUMENTS_DIR or ~/Documents. Folders are found on
 * demand and answered as path ids; the start-up state is set once by
 * path_init on the main thread (the names are computed on first use when
 * path_init has not run). */
#include "kernel/files/files_internal.h"
#include "kernel/files/appfolder.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/dictionary.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands for "no support folder found yet". path_init and path_getplugpaths put it back before a
// new search, and path_getsupportpath answers 0 in its place, so callers do not see the marker.
constexpr short kSupportUnset = 1000;

// What the functions here remember between calls, read and written under the lock. The lock is not
// recursive: a function has to let it go before calling path_getappfilename,
// path_uservekfoldername, path_getapppath or anything else that takes it, or the thread would
// block on itself.
struct folderstate {
    std::mutex lock;
    bool named = false;
    std::string appname, appfilename;   /* 511 bytes at most each */
    std::string appfileref;             /* the executable */
    bool bundle = true;
    // 0 until path_getapppath finds the folder; path_init may replace it with the folder of the
    // Vek executable.
    short apppath = 0;
    short resources = 0;
    short support = kSupportUnset;
    std::string supportname;
    // Empty until path_uservekfoldername works it out; an empty name is what makes it compute.
    std::string uservekname;
    short shared = 0;
    // Set by whoever claims the copy of the previous version's packages, before the thread exists.
    // Only the test reset clears it, so the copy starts at most once in a process.
    bool copythread = false;
    std::string vftappfilename;
};

folderstate &fs()
{
    // Allocated and not freed, so the lock and the strings stay usable for a detached copy thread
    // that is still running while the process exits.
    static folderstate *s = new folderstate;
    return *s;
}

// A negative value means no override. 0 is a real override, with no target flag set.
std::atomic<long> s_flags_override{-1};

// Counts bytes: a name of 511 bytes is kept whole, one of 512 loses its last byte.
std::string cut511(const std::string &s)
{
    return s.size() > 511 ? s.substr(0, 511) : s;
}

std::string executable()
{
    char exe[PATH_MAX];
    // readlink writes no terminating null, so one byte of the buffer is held back for the one
    // stored at exe[n].
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    exe[n] = 0;
    return exe;
}

/* An installed program lies in PREFIX/bin, its files in PREFIX/lib/vek. */
std::string appfolder_of(const std::string &exe)
{
    std::string bin = native_parent(exe);
    std::string prefix = native_parent(bin);
    struct stat st;
    // For /opt/x/bin/app the folder is /opt/x/bin and the prefix /opt/x; the answer is
    // /opt/x/lib/vek if that is a folder, else /opt/x/bin. The size test leaves out "/bin" itself,
    // so a program lying there answers "/bin".
    if (bin.size() > 4 && bin.compare(bin.size() - 4, 4, "/bin") == 0 &&
        stat((prefix + "/lib/vek").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return prefix + "/lib/vek";
    return bin;
}

// Computes the names unless they are set already. The lock is dropped before the two calls because
// both take it; two threads may then both do the work, which only stores the same values twice.
void ensure_names()
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.named)
            return;
    }
    path_initappname();
    path_getappfileref();
}

/* Descends from a folder through the names; "resources" stands in for a
 * missing "Q31". 0 when a step is missing. */
short descend(short from, const std::vector<const char *> &names)
{
    short at = from;
    for (const char *name : names) {
        short next = 0;
        if (path_getpath(at, name, &next) != 0) {
            if (std::strcmp(name, "Q31") != 0 || path_getpath(at, "resources", &next) != 0)
                return 0;
        }
        at = next;
    }
    return at;
}

// Looks the folder up first and makes it only when the lookup fails and create is set. A parent of
// 0 gives 0, so calls can be nested or chained and only the last result needs a test.
short subfolder(short parent, const char *name, bool create)
{
    short id = 0;
    if (!parent)
        return 0;
    if (path_getpath(parent, name, &id) == 0)
        return id;
    if (create && path_createfolder(parent, name, &id) == 0)
        return id;
    return 0;
}

// Nonzero when at least one of the bits is set, not only when all of them are.
long target_has(long bits)
{
    return path_targetflags() & bits;
}

/* The copy thread's body: Packages of the previous version into the new
 * user folder, the packages list into the preferences folder. */
void *copy_previous(void *)
{
    path_copyuserfolder_frompreviousversion();
    return nullptr;
}

// Has the parameters of a deferred method and uses none of them. The copy queues it with defer_low
// as its last step.
void resume_packages(void *, symbol *, long, atom *)
{
    vekcore_packages_resume_startup();
}

// The date as decimal text, the form kept in examples_info.json. The record is written and
// compared through this one function, so a change of format makes every earlier record differ and
// the examples are copied again.
std::string date_text(short path)
{
    t_atom_ulong date = 0;
    path_getmoddate(path, &date);
    return std::to_string((unsigned long long)date);
}

/* The subfolders of a folder with their ids. */
std::vector<std::pair<std::string, short>> subfolders_of(short path)
{
    // Stays empty when the folder cannot be opened, which examples_current takes as a copy that is
    // out of date.
    std::vector<std::pair<std::string, short>> out;
    void *x = path_openfolder_flags(path, PATH_FOLDER_PACKAGES_AS_FOLDERS);
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (x && path_foldernextfile(x, &type, name, PATH_FOLDER_PACKAGES_AS_FOLDERS)) {
        short id = 0;
        if (type == kTypeFolder && path_getpath(path, name, &id) == 0)
            out.emplace_back(name, id);
    }
    path_closefolder(x);
    return out;
}

// Compares the record in the preferences folder with the copy on disk: the version, the date of
// the folder and the date of each direct subfolder. Anything missing or different answers false,
// which makes path_copyexamples_from replace the copy.
bool examples_current(short examples, short prefs, const std::string &version)
{
    _dictionary *info = nullptr;
    if (dictionary_read("examples_info.json", prefs, &info) != 0 || !info)
        return false;
    symbol *v = nullptr, *sig = nullptr;
    object *contents = nullptr;
    // The order matters: each symbol is read only after the lookup before it has succeeded, and v,
    // sig and contents are null until then.
    bool same = dictionary_getsym(info, VEK_SYM("version"), &v) == 0 && version == v->name &&
                dictionary_getsym(info, VEK_SYM("signature"), &sig) == 0 && date_text(examples) == sig->name &&
                dictionary_getdictionary(info, VEK_SYM("contents"), &contents) == 0 && contents;
    auto subs = subfolders_of(examples);
    // A copy without subfolders never counts as current, even if the version and date agree.
    same = same && !subs.empty();
    // Goes through the subfolders on disk, so one that the record does not list fails its lookup
    // and ends the loop.
    for (size_t i = 0; same && i < subs.size(); i++) {
        symbol *date = nullptr;
        same = dictionary_getsym((_dictionary *)contents, gensym(subs[i].first.c_str()), &date) == 0 &&
               date_text(subs[i].second) == date->name;
    }
    // Freed last, because contents was obtained from info and is read in the loop above.
    object_free(info);
    return same;
}

} // namespace

/* Refreshes the "Examples" copy inside a destination folder from a source
 * "Examples" folder; the preferences folder keeps what was copied. */
void path_copyexamples_from(short source, short destparent)
{
    short prefs = 0;
    if (!source || !destparent || preferences_path(nullptr, 1, &prefs) != 0)
        return;
    char version[16];
    // The low 16 bits of the version in hexadecimal without leading zeros: 0x0812 gives "812".
    std::snprintf(version, sizeof version, "%lx", (unsigned long)(unsigned short)vekversion());
    short dest = 0;
    if (path_getpath(destparent, "Examples", &dest) == 0 && examples_current(dest, prefs, version))
        return;
    // If the old copy cannot be deleted, nothing else is touched: it stays on the search path and
    // its record stays as it was.
    if (dest && cocoa_utils_path_deletefolder(destparent, "Examples") != 0)
        return;
    if (dest)
        path_remove(&g_path_pathlist_search, dest, 1);
    // Cleared so that the old id cannot pass for a new one in the test after the copy.
    dest = 0;
    if (cocoa_utils_path_copyfolder(source, destparent, "Examples", &dest, nullptr, 0) != 0 || !dest)
        return;
    _dictionary *info = dictionary_new();
    _dictionary *contents = dictionary_new();
    dictionary_appendsym(info, VEK_SYM("version"), gensym(version));
    // Dates are taken only now, when the copy is complete, since adding entries changes a folder's
    // date. The record lies outside the copied folder, so writing it does not disturb the dates it
    // holds.
    dictionary_appendsym(info, VEK_SYM("signature"), gensym(date_text(dest).c_str()));
    for (const auto &sub : subfolders_of(dest))
        dictionary_appendsym(contents, gensym(sub.first.c_str()), gensym(date_text(sub.second).c_str()));
    dictionary_appenddictionary(info, VEK_SYM("contents"), (object *)contents);
    if (dictionary_write(info, "examples_info.json", prefs) != 0)
        error("could not write %s", "examples_info.json");
    object_free(info);
    path_build(&g_path_pathlist_search, dest, 1);
}

long path_targetflags()
{
    long o = s_flags_override.load();
    return o >= 0 ? o : vek_target_flags_get();
}

// A negative value brings the real target flags back.
void path_settargetflags_for_test(long flags)
{
    s_flags_override.store(flags);
}

// Clears only the user folder name, the shared folder and the claim on the copy; the application
// and support folders stay as found. A null name leaves the application's names alone.
void path_folders_reset_for_test(const char *appfilename)
{
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    s.uservekname.clear();
    s.shared = 0;
    s.copythread = false;
    if (appfilename) {
        s.appname = s.appfilename = appfilename;
        s.named = true;
    }
}

// Nonzero for either editor target. VEK_TARGET_VFT does not count here, though path_uservekfolder
// and path_dovekfolder make folders for it as well.
long path_target_editor()
{
    return target_has(VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2);
}

// Returns a copy, so the caller does not depend on the lock. Empty until path_getplugpaths has
// settled on a support folder.
std::string path_supportname()
{
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.supportname;
}

/* Copies the old Packages folder into the user folder: whole when the new
 * one is not there yet, else each item the new one lacks (the package layer
 * may have made it meanwhile); the count of items that failed (1 for a
 * whole folder). */
static long copy_packages(short oldpackages, short user)
{
    short packages = 0;
    if (path_getpath(user, "Packages", &packages) != 0 || !packages) {
        short copied = 0;
        return cocoa_utils_path_copyfolder(oldpackages, user, "Packages", &copied, nullptr, 0) == 0 ? 0 : 1;
    }
    // The list is read completely and the folder closed before anything is copied, so no folder
    // iteration stays open during long copies.
    std::vector<std::pair<std::string, bool>> items;
    if (void *x = path_openfolder(oldpackages)) {
        t_fourcc type = 0;
        char item[VEK_FILENAME_MAX];
        while (path_foldernextfile(x, &type, item, 1))
            items.emplace_back(item, type == kTypeFolder);
        path_closefolder(x);
    }
    long failed = 0;
    for (const auto &[name, folder] : items) {
        // An item already present is left alone, whatever its contents, so the old version never
        // overwrites what the new folder holds.
        if (path_exists(packages, name.c_str()))
            continue;
        short item = 0, copied = 0;
        bool ok = folder ? path_getpath(oldpackages, name.c_str(), &item) == 0 &&
                               cocoa_utils_path_copyfolder(item, packages, name.c_str(), &copied, nullptr, 0) == 0
                         : path_copyfile(oldpackages, name.c_str(), packages, name.c_str()) == 0;
        // One failed item does not stop the others; the count ends up in the caller's message.
        if (!ok) {
            error("could not copy the package '%s'", name.c_str());
            failed++;
        }
    }
    return failed;
}

/* The body of the copy thread; declared here so that the thread layer and
 * the tests can run it. */
void path_copyuserfolder_frompreviousversion()
{
    short docs = path_userdocfolder();
    short previous = subfolder(docs, path_uservekfolderbasename_previousversion(), false);
    short oldpackages = subfolder(previous, "Packages", false);
    if (docs && previous && oldpackages) {
        short user = subfolder(docs, path_uservekfoldername(), true);
        // Without a user folder there is nowhere to copy to, which counts as one failure.
        long failed = user ? copy_packages(oldpackages, user) : 1;
        short prefs = 0, support = 0;
        if (preferences_path(nullptr, 1, &prefs) == 0 && cocoa_utils_appsupportfolderpath(&support) == 0) {
            short orbel = subfolder(support, "Orbel", true);
            short old = subfolder(orbel, path_uservekfolderbasename_previousversion(), false);
            // The packages list is copied whether or not all packages were, and only if the
            // previous version left one.
            if (old && path_exists(old, "vekpackages.json"))
                path_copyfile(old, "vekpackages.json", prefs, "vekpackages.json");
        }
        if (failed) {
            error("Vek could not copy %ld of your %s Packages to '~/Documents/%s/Packages'.", failed,
                  path_uservekfolderbasename_previousversion(), path_uservekfoldername());
        } else {
            warn("Vek copied your %s Packages to '~/Documents/%s/Packages'.",
                 path_uservekfolderbasename_previousversion(), path_uservekfoldername());
            warn("Restart Vek to complete the transition process.");
        }
    }
    // Reached even when there was nothing to copy. path_uservekfolder leaves this call out once a
    // copy is claimed, so it has to be made here, and the packages start-up it suspended has to be
    // resumed below.
    const vek_files_hooks &h = path_hooks();
    if (h.vekdb_update_setready)
        h.vekdb_update_setready(1);
    defer_low(nullptr, (method)resume_packages, nullptr, 0, nullptr);
}

VEK_BEGIN_C

const char *path_getappname(void)
{
    // Has to come before the lock is taken, since computing the names takes the same lock.
    ensure_names();
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    // The symbol's name is returned rather than the buffer of s.appname, which path_initappname
    // may replace as soon as the lock is released.
    return gensym(s.appname.c_str())->name;
}

const char *path_getappfilename(void)
{
    ensure_names();
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    return gensym(s.appfilename.c_str())->name;
}

// Tries the name the program was started by, then the last part of the executable's path, then
// "Vek". The result, conformed where that succeeds and cut to 511 bytes, becomes both the
// application name and its file name.
void path_initappname(void)
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    if (name.empty()) {
        std::string exe = executable();
        // When there is no slash, rfind gives npos and npos + 1 is 0, so the whole string is
        // taken; an empty path stays empty and falls to the next case.
        name = exe.substr(exe.rfind('/') + 1);
    }
    if (name.empty()) {
        veklogger_log(nullptr, VEKLOG_WARN, "path_initappname: falling back to \"Vek\"!");
        name = "Vek";
    }
    char *conformed = nullptr;
    long len = 0;
    // The conformed string is a separate allocation that has to be released here; if conforming
    // fails, the name is used as it was.
    if (vekstring_conform(name.c_str(), (long)name.size(), &conformed, &len) && conformed) {
        name.assign(conformed, (size_t)len);
        sysmem_freeptr(conformed);
    }
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    s.appname = s.appfilename = cut511(name);
    s.named = true;
}

void path_getappfileref(void)
{
    std::string exe = executable();
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    s.appfileref = exe;
}

const char *path_appfolder_native(void)
{
    // Worked out once and kept for the life of the process, so the pointer stays valid. It does
    // not follow path_init when that moves the application folder for a VFT target.
    static const std::string *folder = new std::string(appfolder_of(executable()));
    return folder->c_str();
}

void path_getboot(void)
{
    /* The root file system is the boot volume; its name is fixed. */
}

const char *path_getbootname(void)
{
    return "Linux";
}

// Finds the folder outside the lock, because ensure_names needs it, and takes the lock three times
// for short steps. A failed search leaves 0, so the next call tries again.
short path_getapppath(void)
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.apppath)
            return s.apppath;
    }
    ensure_names();
    std::string exe;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        exe = s.appfileref;
    }
    short id = path_fromnative(appfolder_of(exe));
    std::lock_guard<std::mutex> guard(s.lock);
    // Another thread may have stored an id meanwhile; the first one wins and both callers get the
    // same answer.
    if (!s.apppath)
        s.apppath = id;
    return s.apppath;
}

void path_init(void)
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.bundle = !(path_targetflags() & VEK_TARGET_NOBUNDLE);
        s.support = kSupportUnset;
        s.supportname.clear();
    }
    VEK_SYM("##temppath##")->thing = (void *)path_tempfolder;
    VEK_SYM("##remotevekpathsync_instance##");
    VEK_SYM("<none>");
    path_getboot();
    path_setexistingfile(nullptr, 0);
    path_maketable();
    ensure_names();
    short app = path_getapppath();
    // For this target the folder holding the Vek executable replaces the application folder, both
    // in the shared state and in app. If it cannot be found, the folder from path_getapppath
    // stays.
    if (path_targetflags() & VEK_TARGET_VFT) {
        char full[VEK_PATH_MAX];
        if (path_vft_getapppath(full) == 0) {
            std::string native = path_native_of(full);
            if (short vft = path_fromnative(native_parent(native))) {
                std::lock_guard<std::mutex> guard(s.lock);
                s.apppath = app = vft;
            }
        }
    }
    object *patcher = nullptr;
    if (app < 0 && !vekcore_event_getproject(&patcher) && !eventcontext_insideclass(EVENTCONTEXT_STARTUP))
        path_setdefault(app, 0);
    // Has to follow the step above, because it starts its search from the application folder
    // stored there.
    path_getplugpaths();
    if (path_targetflags() & VEK_TARGET_RUNTIME_APP) {
        long standalone = vekcore_get_interface()->single_check();
        bool bundle;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            bundle = s.bundle;
        }
        // With a bundle, an application folder that is the root is left off the search path, which
        // would otherwise take in the file system from the top.
        if (!(bundle && path_isroot(app)))
            path_build(&g_path_pathlist_search, app, standalone ? 0 : 1);
        if (standalone) {
            short folder = descend(app, {path_getappfilename(), "Contents", "Resources", "Q31", "support"});
            if (!folder) {
                /* the "resources" subfolder of the last folder reached */
                short at = app;
                // descend answers 0 without telling how far it got, so the names are walked again
                // up to the first one missing. If "Q31" is missing below "Resources", at ends as
                // the "Resources" folder and its "resources" subfolder is tried; if the very first
                // name is missing, the one in the application folder is.
                for (const char *name : {path_getappfilename(), "Contents", "Resources", "Q31", "support"}) {
                    short next = 0;
                    if (path_getpath(at, name, &next) != 0)
                        break;
                    at = next;
                }
                path_getpath(at, "resources", &folder);
            }
            if (folder) {
                path_build(&g_path_pathlist_search, folder, 1);
                path_build(&g_path_pathlist_support, folder, 1);
            }
        }
    }
    VEK_SYM("__pathlist_search__")->thing = (void *)&g_path_pathlist_search;
    VEK_SYM("__pathlist_startup__")->thing = (void *)&g_path_pathlist_startup;
    VEK_SYM("__pathlist_help__")->thing = (void *)&g_path_pathlist_help;
    VEK_SYM("__pathlist_default__")->thing = (void *)&g_path_pathlist_default;
    static short resfile = 0;
    VEK_SYM("__pref_resfile__")->thing = (void *)&resfile;
    VEK_SYM("__path_getsearchpath_forcontext__")->thing = (void *)path_getsearchpath_forcontext;
}

short path_resourcespath(void)
{
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.resources;   /* an executable has no bundle Resources folder */
}

// Chooses the support folder: the bundle's "Q31" folder or the "resources" that stands in for it,
// then "resources" in the application folder, then the application folder itself. Needs the
// application folder settled, and builds the resources only after the choice is stored.
void path_getplugpaths(void)
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.support = kSupportUnset;
        s.supportname.clear();
    }
    short app = path_getapppath();
    short found = descend(app, {path_getappfilename(), "Contents", "Resources", "Q31"});
    if (!found)
        path_getpath(app, "resources", &found);
    if (!found) {
        // For a VFT target the application folder serves only if a plug-in library folder exists;
        // the id itself is not used. Otherwise the support folder stays unset, path_getsupportpath
        // answers 0 and no resources are built.
        short lib = 0;
        if ((path_targetflags() & VEK_TARGET_VFT) && path_getpluginlibpath(&lib) != 0)
            return;
        found = app;
    }
    char name[VEK_FILENAME_MAX];
    if (path_getname(found, name, nullptr) != 0)
        std::strcpy(name, "resources");
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.support = found;
        s.supportname = cut511(name);
    }
    path_buildresources();
}

short path_getsupportpath(void)
{
    folderstate &s = fs();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.support == kSupportUnset ? 0 : s.support;
}

short path_tempfolder(void)
{
    t_pathobject po;
    if (pathobject_tempfolder(&po) != 0)
        return 0;
    return pathobject_genpath_dir(&po);
}

short path_userdocfolder(void)
{
    return path_fromnative(path_documents_native());
}

const char *path_uservekfolderbasename(void)
{
    // Uses only bits 8 to 11 of the version: 0x0812 gives 8 and so "Vek 8", and the function below
    // gives "Vek 7". Versions that differ only in the low byte share one user folder.
    static std::string name = "Vek " + std::to_string((vekversion() >> 8) & 0xF);
    return name.c_str();
}

const char *path_uservekfolderbasename_previousversion(void)
{
    static std::string name = "Vek " + std::to_string(((vekversion() >> 8) & 0xF) - 1);
    return name.c_str();
}

// Editor and VFT targets use the versioned name; others use the application's file name without
// ".app", so "Foo.app" gives "Foo" while a bare ".app" is kept. Computed outside the lock, as
// path_getappfilename takes it, and then kept.
const char *path_uservekfoldername(void)
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.uservekname.empty())
            return gensym(s.uservekname.c_str())->name;
    }
    std::string name;
    if (target_has(VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2 | VEK_TARGET_VFT)) {
        name = path_uservekfolderbasename();
    } else {
        name = path_getappfilename();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            name.resize(name.size() - 4);
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.uservekname = cut511(name);
    return gensym(s.uservekname.c_str())->name;
}

// Finds the user folder in the documents folder, and makes both when the target is an editor or
// VFT; other targets get 0 if either is missing. When a folder that already exists is found, it
// returns at once, so everything after the creation happens only when this call made the folder.
short path_uservekfolder(void)
{
    bool makes = target_has(VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2 | VEK_TARGET_VFT);
    short docs = path_userdocfolder();
    if (!docs && makes) {
        /* a new home may have no documents folder yet: made as desktop programs make it */
        std::string folder = path_documents_native();
        if (!path_make_folders_native(folder) || !(docs = path_fromnative(folder))) {
            error("could not create the documents folder '%s'", folder.c_str());
            return 0;
        }
    }
    if (!docs)
        return 0;
    const char *name = path_uservekfoldername();
    short id = 0;
    if (path_getpath(docs, name, &id) == 0)
        return id;
    if (!makes)
        return 0;
    if (path_getpath(docs, name, &id) != 0 && path_createfolder(docs, name, &id) != 0) {
        error("could not create '%s' folder in the documents folder", name);
        return 0;
    }
    folderstate &s = fs();
    if (path_target_editor()) {
        short previous = subfolder(docs, path_uservekfolderbasename_previousversion(), false);
        short packages = subfolder(previous, "Packages", false);
        bool hasfolder = false;
        if (void *x = packages ? path_openfolder(packages) : nullptr) {
            t_fourcc type = 0;
            char item[VEK_FILENAME_MAX];
            // One folder among the old packages is enough to justify a copy; loose files alone do
            // not start one.
            while (!hasfolder && path_foldernextfile(x, &type, item, 1))
                hasfolder = type == kTypeFolder;
            path_closefolder(x);
        }
        bool start = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            // Suspending the packages start-up comes last in the chain, so it is attempted only
            // when there is something to copy and no one has claimed it. Testing and setting the
            // claim under one lock keeps two callers from both starting a copy.
            start = hasfolder && !s.copythread && vekcore_get_interface()->packages_suspend_startup() == 0;
            if (start)
                s.copythread = true;
        }
        if (start) {
            systhread thread = nullptr;
            // No one waits for the thread, so it is detached and its resources are released when
            // it ends.
            if (systhread_create((systhread_fn)copy_previous, nullptr, 0, 0, 0, &thread) == 0)
                systhread_detach(thread);
        }
    }
    bool copying;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        copying = s.copythread;
    }
    const vek_files_hooks &h = path_hooks();
    // With a copy under way the update has to wait; the copy thread makes this call when it is
    // done.
    if (!copying && h.vekdb_update_setready)
        h.vekdb_update_setready(1);
    return id;
}

short path_uservekfolder_previousversion(void)
{
    // Other targets have no versioned folder to look for. The folder is only looked up, never
    // made.
    if (!path_target_editor())
        return 0;
    return subfolder(path_userdocfolder(), path_uservekfolderbasename_previousversion(), false);
}

short path_dovekfolder(short path, char create)
{
    if (!path)
        return 0;
    const char *name = path_uservekfoldername();
    short id = 0;
    if (path_getpath(path, name, &id) == 0)
        return id;
    // Makes the folder when create is 0 and the target is an editor or VFT; a nonzero create only
    // looks. path_systemvekfolder passes 0 for this reason.
    if (!create && target_has(VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2 | VEK_TARGET_VFT) &&
        path_createfolder(path, name, &id) == 0)
        return id;
    return 0;
}

short path_systemvekfolder(void)
{
    folderstate &s = fs();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.shared)
            return s.shared;
    }
    short shared = 0;
    if (cocoa_utils_usersharedfolderpath(&shared) != 0 || !shared) {
        error("could not locate shared folder");
        return 0;
    }
    short id = path_dovekfolder(shared, 0);
    if (!id && path_target_editor())
        error("could not create 'Vek/%s' folder in the shared folder", path_uservekfoldername());
    std::lock_guard<std::mutex> guard(s.lock);
    // A result of 0 is stored too, but reads as "not found yet", so the next call searches again.
    s.shared = id;
    return id;
}

short path_appsupport_vekfolder(void)
{
    short support = 0;
    if (cocoa_utils_appsupportfolderpath(&support) != 0)
        return 0;
    return subfolder(subfolder(support, "Orbel", true), path_uservekfoldername(), true);
}

short path_examplesfolder(void)
{
    // Does not make "Examples" itself, though path_appsupport_vekfolder makes the folders above
    // it.
    return subfolder(path_appsupport_vekfolder(), "Examples", false);
}

namespace {

/* The settings folder last found, under the support folder and user folder
 * name it was found for. Settings files are read and written dozens of
 * times at start-up, and finding the folder anew makes and canonicalises
 * every folder above it each time; a remembered one is used while it is
 * still a folder and the support folder's name and user folder name are
 * unchanged. */
struct settingscache {
    std::mutex lock;
    std::string key;
    std::string native; /* what the id named then: a reset path table may reuse it */
    // 0 means nothing is remembered; remembered_settings then answers 0 whatever the key.
    short id = 0;
};

settingscache &settings_cache()
{
    static settingscache *c = new settingscache;
    return *c;
}

std::string settings_key() { return path_appsupport_native() + "\n" + path_uservekfoldername(); }

short remembered_settings(const std::string &key)
{
    settingscache &c = settings_cache();
    short id;
    std::string native;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.key != key || !c.id)
            return 0;
        id = c.id;
        native = c.native;
    }
    struct stat st;
    // The id must still name the same path and that path must still be a folder. Both are checked
    // after the lock is released, on copies, so no file system call is made while holding it.
    return path_native(id) == native && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? id : 0;
}

void remember_settings(const std::string &key, short id)
{
    settingscache &c = settings_cache();
    std::string native = path_native(id);
    std::lock_guard<std::mutex> guard(c.lock);
    c.key = key;
    c.native = native;
    c.id = id;
}

} // namespace

// Answers 0 and the settings folder's id, or -1; outpath may be null when only the result matters.
// The create argument governs the user and "Settings" folders, while "Orbel" is made even when it
// is 0. A remembered folder is answered whatever create says.
short preferences_path(const char *, long create, short *outpath)
{
    std::string key = settings_key();
    if (short known = remembered_settings(key)) {
        if (outpath)
            *outpath = known;
        return 0;
    }
    short support = 0, orbel = 0, named = 0, settings = 0;
    if (cocoa_utils_appsupportfolderpath(&support) == 0)
        orbel = subfolder(support, "Orbel", true);
    /* No resources name another folder here: the user folder name always holds. */
    named = subfolder(orbel, path_uservekfoldername(), create != 0);
    settings = subfolder(named, "Settings", create != 0);
    if (!settings) {
        if (create) /* only a folder that could not be made is an error; asking may find none */
            veklogger_log(nullptr, VEKLOG_ERROR, "preferences_path: unable to create prefs folder in q31 folder!");
        return -1;
    }
    remember_settings(key, settings);
    if (outpath)
        *outpath = settings;
    return 0;
}

// Answers 1 for a regular, executable file whose last path part equals the application's file name
// in any case; a null path, a folder or a missing file gives 0.
long path_vft_appl_isvek(const char *bundlepath)
{
    if (!bundlepath)
        return 0;
    std::string native = path_native_of(bundlepath);
    struct stat st;
    if (native.empty() || stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(native.c_str(), X_OK) != 0)
        return 0;
    const char *base = std::strrchr(native.c_str(), '/');
    std::string app = path_getappfilename();
    return base && strcasecmp(base + 1, app.c_str()) == 0 ? 1 : 0;
}

void path_copyexamples(void)
{
    if (!path_target_editor())
        return;
    char name[VEK_FILENAME_MAX];
    short holder = 0, source = 0;
    // The source is the "Examples" folder next to the support folder: with support at /x/resources
    // it is /x/Examples. path_getplugpaths has to have run, or there is no support folder to start
    // from.
    if (path_getname(path_getsupportpath(), name, &holder) != 0 || path_getpath(holder, "Examples", &source) != 0)
        return;
    path_copyexamples_from(source, path_appsupport_vekfolder());
}

short path_vft_getapppath(char *buffer)
{
    if (!buffer)
        return -1;
    std::string exe = executable();
    // The test can fail for the running executable itself: its path comes from /proc/self/exe with
    // links resolved, while the application's name is the one it was started by.
    if (path_vft_appl_isvek(exe.c_str())) {
        char name[VEK_PATH_MAX];
        if (path_nameconform(exe.c_str(), name, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE) != 0)
            return -1;
        posix_copy(buffer, VEK_PATH_MAX, name);
        return 0;
    }
    std::string at = native_parent(exe);
    std::string app = path_getappfilename();
    // Looks for the application's name in each folder upwards: from /a/b/run with the name "app"
    // it tries /a/b/app, /a/app and /app. The root is tried before the loop stops there.
    while (!at.empty()) {
        std::string candidate = native_join(at, app.c_str());
        if (path_vft_appl_isvek(candidate.c_str()))
            return path_nameconform(candidate.c_str(), buffer, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE);
        if (at == "/")
            break;
        at = native_parent(at);
    }
    post("Could not locate the Vek executable. The Vek installation is probably broken.\n");
    buffer[0] = 0;
    return -1;
}

short path_getpluginlibpath(short *outpath)
{
    std::string shared = path_shared_native();
    std::vector<std::string> folders;
    struct stat st;
    // Only the presence of this file counts, its text is not read. It puts one more folder ahead
    // of the usual one, which is still tried if the first gives no id.
    if (stat("/Q31PlugInLibraryLocation.txt", &st) == 0)
        folders.push_back(shared + "/Q31 Plug-In Support");
    folders.push_back(shared + "/Orbel/Q31 Plug-In Support");
    for (const std::string &f : folders) {
        if (stat(f.c_str(), &st) != 0)
            continue;
        // If the path is a file rather than a folder, the folder holding it is answered.
        short id = path_fromnative(S_ISDIR(st.st_mode) ? f : native_parent(f));
        if (id) {
            if (outpath)
                *outpath = id;
            return 0;
        }
    }
    return -1;
}

VEK_END_C
