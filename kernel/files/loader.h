/* The document loader and the load-time objects: reading a file by its
 * type into a patcher (JSON, old text or binary, device documents), the
 * guard against a patcher that loads itself, the JSON cache that parses an
 * abstraction once per load, object creation by class name with externals
 * and abstractions as fallbacks, the load-bang queue and its pass, and the
 * box classes "loadbang", "opened" and "pvar".
 * Everything here runs on the main thread. */
#ifndef VEK_FILES_LOADER_H
#define VEK_FILES_LOADER_H
#include "kernel/types.h"

/* The operations the loader and the lookup ask of the application that no
 * other interface carries: the project's own lookup, the key state, the
 * text editor and the server package list. A null member is absent: the
 * project is then not asked, keys read as up, nothing is shown, and no
 * package hint is given. */
typedef struct vek_loading_interface {
    short (*project_locatefile)(object *project, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                short count, long flags);                  /* 0 when the project holds it */
    long (*cmdkeydown)(void);
    long (*shiftkeydown)(void);
    void (*jed_openfile)(const char *name, short path);
    void (*jed_binbuf)(binbuf *b);
    _dictionary *(*getserverpackages)(void);                               /* package -> {"filelist": {"externals": ...}} */
} vek_loading_interface;

VEK_BEGIN_C
VEK_API void loading_set_interface(const vek_loading_interface *i); /* copied; null removes it */
VEK_API long loading_interface_has_project_locatefile(void);
VEK_API short project_object_locatefile(object *project, char *name, short *path, t_fourcc *type,
                                        const t_fourcc *types, short count, long flags);
VEK_API long interface_CmdKeyDown(void);
VEK_API long interface_ShiftKeyDown(void);
VEK_API void interface_jed_openfile(const char *name, short path);
VEK_API void interface_jed_binbuf(binbuf *b);

/* ---- loader state read by the patcher layer ---- */
VEK_API extern long g_loader_inlowload;      /* a top-level load is in progress */
VEK_API extern long g_jpatcher_loaddepth;    /* JSON patcher loads in progress */
VEK_API extern char g_vek_no_unlock;         /* a collective file or a memory buffer is being built */
VEK_API extern short g_vek_memislow;         /* set by object creation; 1 asks for a report */

/* ---- loading files ---- */
VEK_API void *lowload_type(const char *name, short path, t_fourcc type, short argc, atom *argv, short openastext);
VEK_API void *fileload_extended(const char *name, short path, t_fourcc type, short argc, atom *argv, short *out);
VEK_API void *fileload(const char *name, short path);
VEK_API void *fileload_type(const char *name, short path, t_fourcc type);
VEK_API void *fileload_unique(const char *name, short path, t_fourcc type, char unique);
VEK_API void *primload(const char *name, short path);
VEK_API long startupfile(const char *name, short path, t_fourcc type);
VEK_API void *stringload(const char *name);
VEK_API void *stringload_unique(const char *name, char unique);
VEK_API void *nameload(const char *name, short argc, atom *argv, short front);
VEK_API void *nameload_unique(const char *name, short argc, atom *argv, char front, char unique);
VEK_API void *intload_type(const char *name, short path, t_fourcc type, short argc, atom *argv);
VEK_API void *intload(const char *name, short path, long ignored, short argc, atom *argv, short openastext);
VEK_API void *extload(const char *name, short path, symbol *classname, short argc, atom *argv);
/* Object creation by class name, behind the "#N" receiver's "anything". */
VEK_API void *newload(symbol *classname, long argc, const atom *argv);
VEK_API void loader_setpath(t_fourcc type, short path);   /* for the next newload only */
VEK_API long loader_setdisablesetoldreadatom(long value);

/* ---- JSON patchers ---- */
VEK_API void *jpatcher_load(const char *name, short path, long argc, atom *argv);
VEK_API void *jpatcher_load_namespace(const char *name, short path, long argc, atom *argv, symbol *name_space);
VEK_API void *jpatcher_load_frombuffer(const char *name, short path, const char *text, long length, long argc,
                                       atom *argv);
VEK_API void *jpatcher_load_frombuffer_namespace(const char *name, short path, const char *text, long length,
                                                 long argc, atom *argv, symbol *name_space);
VEK_API void *jpatcher_load_fromdictionary(const char *name, short path, _dictionary *d, long argc, atom *argv);
VEK_API void *jpatcher_load_fromdictionary_namespace(const char *name, short path, _dictionary *d, long argc,
                                                     atom *argv, symbol *name_space);
VEK_API void *lowload_jpatcher_frombuffer(const char *text, long length);
VEK_API void *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, _hashtab *prototype);
VEK_API void jpatcher_bulk_load_begin(void);
VEK_API void jpatcher_bulk_load_end(void);
VEK_API void *loader_findtoplevelwindow(const char *name, short path);
/* Non-zero while the loader builds a patcher from that patcher dictionary
 * and owns the document: a paste from it may free each box's and cord's
 * record once made. A document kept in the JSON cache is never owned. */
VEK_API long jpatcher_load_ownsdocument(_dictionary *patcherdict);
/* The loader's own document leaves the dictionaries among its patcher's
 * "boxes" and "lines" as text until they are made: the one at that index
 * of that array, parsed now (the caller's to free), or null when the array
 * holds what stands there itself (or it was taken already). */
VEK_API _dictionary *jpatcher_load_takerecord(_dictionary *patcherdict, symbol *key, long index);
/* The places of that array its records left as text take up (the last
 * one's index and one), which the array itself may not hold; 0 for none. */
VEK_API long jpatcher_load_recordplaces(_dictionary *patcherdict, symbol *key);

/* ---- device documents (".tvkd") ---- */
VEK_API long loader_loadtvkd_tohandle(const char *name, short path, t_handle *out);
/* tag 0: the next chunk. 0 found; -1 a short read or no such chunk; -2 a
 * chunk claiming more bytes than the file holds after it. */
VEK_API long loader_loadtvkd_nextblock_oftype(_filestruct *file, t_fourcc *tag, long *size, t_handle *out);
VEK_API void *lowload_jpatcher_fromtvkd_data(symbol *name, const char *data, long length, _hashtab *table);

/* ---- standalones and deprecations ---- */
VEK_API void loader_initdeprecated(void);
VEK_API long single_check(void);
VEK_API void single_open(void);
VEK_API void single_checkappforfiles(void);

/* ---- load bangs ---- */
VEK_API long loadbang_suspend(void);
VEK_API long loadbang_resume(void);
VEK_API void loadbang_queueobject(void *patcher);
VEK_API void loadbang_clearqueue(void);
VEK_API void loadbang_deleteobject(void *patcher);
VEK_API void loadbang_dequeue(void);
VEK_API void loadbang_patcher(void *patcher);
VEK_API void jpatcher_doloadbang(void *patcher);
VEK_API void jpatcher_doloadbang_dequeue(void *patcher);
VEK_API long loadbang_disabled(void);
VEK_API void noloadbangdisable_set(long value);
VEK_API long noloadbangdisable_get(void);

/* ---- load-time box classes ---- */
VEK_API void loadbang_initclass(void);
VEK_API void pvar_initclass(void);
VEK_API void opened_initclass(void);
VEK_API long opened_load(const char *name, short path, t_fourcc type);
VEK_END_C
#endif
