/* The folder lists (search, support, help, start-up, default), the
 * search-path preference entries and their saved file, the text
 * preference files, search-path membership of files and folders, and the
 * handlers of the kernel object's search-path messages.
 * Everything here runs on the main thread. */
#ifndef VEK_FILES_SEARCHPATH_H
#define VEK_FILES_SEARCHPATH_H
#include "kernel/types.h"

struct _pathlink;
struct _pathobject;

/* A scan callback: list, subfolder path object (a copy), root id, parent id;
 * non-zero descends into the subfolder. */
typedef long (*path_eachdo_fn)(struct _pathlink **list, struct _pathobject *sub, short root, short parent);

/* Preference entry kinds of path_setprefstring and friends. */
enum { PATH_PREF_STARTUP = 0, PATH_PREF_SEARCH = 1, PATH_PREF_HELP = 3 };

/* One handler of the kernel object "vek": a method of its class,
 * called as fn(receiver, selector, argc, argv). */
typedef struct path_vekmessage {
    const char *name;
    method fn;
} path_vekmessage;

VEK_BEGIN_C
VEK_API extern struct _pathlink *g_path_pathlist_search;
VEK_API extern struct _pathlink *g_path_pathlist_support;
VEK_API extern struct _pathlink *g_path_pathlist_help;
VEK_API extern struct _pathlink *g_path_pathlist_startup;
VEK_API extern struct _pathlink *g_path_pathlist_default;
VEK_API extern long g_vek_enablepathcache;

VEK_API void path_build(struct _pathlink **list, short path, short recursive);
VEK_API void path_eachdo(short path, path_eachdo_fn fn, struct _pathlink **list, short root);
VEK_API long pathlink_append(struct _pathlink **list, struct _pathlink *node, struct _pathlink **existing);
VEK_API long pathlink_add(struct _pathlink **list, struct _pathobject *sub, short root, short parent);
VEK_API void path_remove(struct _pathlink **list, short path, long children);
VEK_API void path_removechildren(struct _pathlink **list, short parent, long recursive);
VEK_API void path_removefromlist(struct _pathlink **list, short root);
VEK_API void path_addpath(short path, short recursive, long index);
VEK_API void path_removepath(short path);
VEK_API void path_addnamed(long kind, const char *name, short recursive);
VEK_API void path_removenamed(long ignored, const char *name);
VEK_API long path_getsearchpath_forcontext(long *count, short **paths);
VEK_API short path_folder_filtered(short path);
VEK_API short path_folder_filtered_by_name(const char *name);
VEK_API void path_buildcache(void);
VEK_API void path_freecache(void);     /* frees the cache and stops its folder watcher (shutdown) */
VEK_API void *path_getcache(void);
VEK_API void path_dumppathcache(void);
VEK_API void path_pathcache_notifyfolderchanged(void *cache, short path);
VEK_API void path_setprefstring(long kind, long index, symbol *name, long flags, symbol *label, long save);
VEK_API long path_getprefstring(long kind, long index, symbol **out);
VEK_API void path_getpreflabel(long kind, long index, symbol **out);
VEK_API void path_getprefflags(long kind, long index, long *out);
VEK_API long path_getprefsize(long kind);
VEK_API long path_expandsearchnames(long index, long reading, long flags);
VEK_API void path_saveprefpaths(void);
VEK_API binbuf *textpreferences_open(void);
VEK_API void textpreferences_add(binbuf *b, const char *fmt, ...);
VEK_API short textpreferences_close(binbuf *b, const char *name, short path);
VEK_API long textpreferences_read(const char *name, short path, short hook);
VEK_API void textpreferences_addraw(binbuf *b, const char *fmt, ...);
VEK_API void textpreferences_addoption(binbuf *b, const char *fmt, ...);
VEK_API void textpreferences_addrect(binbuf *b, const char *name, long x, long y, long width, long height);
VEK_API void path_setsearchpath(symbol *s, long argc, const atom *argv);
VEK_API void path_sethelppath(symbol *name);
VEK_API long path_setactionpath(symbol *name);
VEK_API void path_sendapppath(symbol *receiver);
VEK_API void path_setpermanent(void);
VEK_API void path_initprefs(void);
/* Reads the saved search-path entries ("veksearchpaths.txt" in the
 * preferences folder) back, as path_initprefs does, without the library and
 * example folders it adds. */
VEK_API void path_readprefpaths(void);
VEK_API void path_buildresources(void);
VEK_API symbol *path_gethelpname(void);
/* The kernel object's search-path messages, ended by a null name. */
VEK_API const path_vekmessage *path_vekmessages(void);
/* The first listed search folder is searched first; kept for older callers. */
VEK_API void path_searchpath_add(short path, long recursive);
VEK_API void path_searchpath_clear(void);

/* ---- folder tests and membership ---- */
VEK_API short path_namesfolder(short path, const char *name, long notpackages);
VEK_API short path_folder_is_essentially_empty(short path);
VEK_API short path_inpath(short path, short ancestor);
VEK_API short path_isknownlocation(short path);
VEK_API short path_inprojectfolder_test(short path);
VEK_API short path_inprojectfolder(short path);
VEK_API short path_userfolder(void);
VEK_API short path_desktopfolder(void);
VEK_API short path_addfile(const char *name);
VEK_API short path_removefile(const char *name);
VEK_API short path_doaddfile(const char *name, long singleton);
VEK_API short path_doremovefile(const char *name, long singleton);
VEK_API short path_canaddpath(short path);
VEK_API long path_addfiles(long argc, const atom *argv, long transaction);
VEK_API long path_removefiles(long argc, const atom *argv, long transaction);
VEK_API long path_addfolders(long argc, const atom *argv);
VEK_API long path_file_inpreferences(const char *name);
VEK_API long path_insearchpath(short path);
VEK_API short updatepath_pathhaschanged(const char *name, short path);
VEK_API long path_watch_updatefolder(struct _pathlink **list, struct _pathobject *sub, short root, short parent);
VEK_API void path_settemp_children(struct _pathlink *list, short parent, long recursive, short mark);
VEK_API void path_printlist(struct _pathlink *list);
VEK_API t_handle path_tobuffer(struct _pathlink *list);
VEK_API void path_printnamed(const char *name);
VEK_API void path_test(const char *name);
VEK_API short preferences_subpath(const char *name, short path, long create, short *outpath);
VEK_END_C
#endif
