/* Private records of the file layer: platform references, path objects,
 * file references, folder listings, the path table and the helpers the
 * files of this folder share. Only kernel/files sources include it.
 *
 * A platform reference names an item by its native (POSIX) name and its
 * device and inode numbers; a folder's name is canonical (realpath), so one
 * folder has one name, and the numbers tell a replaced item from the one
 * that was referenced. */
#ifndef VEK_FILES_INTERNAL_H
#define VEK_FILES_INTERNAL_H
#include "kernel/vek.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

typedef long long t_int64;
typedef unsigned long long t_uint64;

constexpr t_fourcc kTypeFolder = VEK_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc kTypeText = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kTypeJson = VEK_FOURCC('J', 'S', 'O', 'N');
/* Seconds from 1904-01-01 to 1970-01-01: file dates count from the former. */
constexpr t_int64 kEpoch1904 = 2082844800LL;

struct platref {
    std::string path;   /* absolute native name; empty: no reference */
    dev_t dev = 0;
    ino_t ino = 0;
    bool valid() const { return !path.empty(); }
};

/* Catalogue facts of one item. */
struct catinfo {
    bool folder = false;
    bool alias = false;      /* the item itself is a symbolic link */
    t_int64 cdate = 0, mdate = 0, adate = 0;   /* 1904-based seconds */
    t_uint64 size = 0;
};

/* A reference to the item at a native name; follow: resolve a final
 * symbolic link. False when nothing is there. */
bool platref_make(platref *ref, const std::string &native, bool follow);
bool platref_child(const platref &folder, const char *name, platref *out, bool follow,
                   catinfo *info = nullptr);   /* info: the item's own, when not followed */
bool platref_same(const platref &a, const platref &b);
/* identity (may be null) receives the item's device and inode numbers. */
bool platref_catinfo(const platref &ref, catinfo *info, platref *identity = nullptr);
std::string native_join(const std::string &folder, const char *name);
std::string native_parent(const std::string &native);     /* "" for a name without '/' */
/* One item name: not empty, not "." or "..", no '/'. */
bool path_valid_itemname(const char *name);

struct _pathobject {
    short id = 0;
    platref ref;
    std::string cached;      /* native path name; empty until needed */
    symbol *key = nullptr;   /* the cached name reversed and lower-cased */
};
typedef struct _pathobject t_pathobject;

enum { FILEREF_FOLDER = 1, FILEREF_PACKAGE = 2, FILEREF_TYPEKNOWN = 4 };
struct t_fileref {
    long flags = 0;
    short folder = 0;
    platref ref;
    symbol *name = nullptr;
    t_fourcc type = 0, creator = 0;
    char package = 0;        /* 0 unknown, 1 package, 2 not */
    t_int64 cdate = 0, mdate = 0, adate = 0;
    t_uint64 size = 0;
};

/* One open folder listing: every item read and sorted when opened. */
struct t_folderstate {
    t_pathobject folder;
    void *iterator = nullptr;                 /* the folder's reader while reading */
    struct record {
        std::string name;
        platref ref;
        catinfo info;
    };
    std::vector<record> batch;                /* up to 32 records */
    size_t batchnext = 0;
    long visited = 0, subfolders = 0;
    std::vector<t_fileref *> list;
    size_t cursor = 0;
    t_fileref *current = nullptr;
    bool done = false;
    bool foldersonly = false;                 /* regular files are passed over unlooked-up */
};

/* ---- path table ---- */
/* Registers the folder and writes its id out; 0, or -1 when it has none. */
short path_register_out(t_pathobject *po, short *out);
void path_maketable(void);                                /* makes the empty table when none */
short path_lookup(short id, t_pathobject *out);          /* 0, or -1 (posts for an empty slot) */
short pathobject_genpath_dir(t_pathobject *po);
short pathobject_genpath_pack(t_pathobject *po);
short pathobject_lookup(t_pathobject *po);
short path_newfrompathobject(t_pathobject *po);
short path_fromnative(const std::string &native);        /* registered folder id, 0 when none */
std::string path_native(short id);                       /* "" for an unknown id */

/* ---- path objects and file references ---- */
short pathobject_fromstring(t_pathobject *po, const char *name);
short pathobject_fromnative(t_pathobject *po, const std::string &native);
short pathobject_topotentialname(t_pathobject *po, const char *file, char *name, short check);
short pathobject_subfolder(t_pathobject *po, const char *name, t_pathobject *out);
short pathobject_parse(const char *name, t_pathobject *po, char *filename, long flags);
long pathobject_equal(t_pathobject *a, t_pathobject *b);
short pathobject_tostring(t_pathobject *po, char *out);
short pathobject_getname(t_pathobject *po, char *out);
symbol *pathobject_revlowerhash(const char *text);
const std::string &pathobject_native(t_pathobject *po);  /* fills the cache */
short pathobject_getfileref_name_doit(t_pathobject *po, t_fileref *ref, const char *name, long resolve);
short fileref_frompath(t_fileref *ref, short path, const char *name);
short fileref_fromstring_impl(t_fileref *ref, const char *name, long resolve);
short fileref_fromfsref_catinfo_doit(t_fileref *ref, const platref &pr, const catinfo *info, const char *name,
                                     t_pathobject *folder, long resolve);
short fileref_resolvealias(t_fileref *ref, long chains, char *isfolder, char *wasalias);
long fileref_ispackage(t_fileref *ref);
short fileref_getname(t_fileref *ref, symbol **out);
t_fourcc fileref_getfiletype(t_fileref *ref, long sniff);
short fileref_getdatesandsize(t_fileref *ref, t_uint64 *mod, t_uint64 *acc, t_uint64 *cre, t_uint64 *size);
short path_resolvefile_pack(char *name, short path, short *outpath, long packages);
short fileref_folderid(t_fileref *ref);                  /* registers the holding folder when needed */
extern bool g_path_resolvealiases;

/* ---- file operations ---- */
short pathobject_createfolder(t_pathobject *parent, const char *name, t_pathobject *out, long makenew);
short pathobject_createfile_mac(t_pathobject *folder, const char *name, _filestruct **file, t_fourcc type,
                                short perm, long create, long resfork);
short pathobject_copyfile(t_pathobject *src, const char *srcname, t_pathobject *dst, const char *dstname);
short pathobject_movefile(t_pathobject *src, const char *srcname, t_pathobject *dst, const char *dstname);
short pathobject_tempfolder(t_pathobject *out);
short pathobject_getfileinfo(t_pathobject *folder, const char *name, t_fileinfo *info, const t_fourcc *typelist,
                             short count, long sniff);
short pathobject_getfiledatesandsize(t_pathobject *folder, const char *name, t_uint64 *cre, t_uint64 *mod,
                                     t_uint64 *acc, t_uint64 *size);
long path_foldernextfile_imp(t_folderstate *x, t_fileref *ref, long flags);
short path_foldernextfileref(t_folderstate *x, t_fileref **out);
/* The sorted listing of a folder, as path_openfolder_flags makes it; with
 * foldersonly, without the entries the folder reports as regular files. */
t_folderstate *folderstate_open(short path, long flags, bool foldersonly);
int folderfiles_cmpfn(const t_fileref *a, const t_fileref *b);
void folderstate_free(t_folderstate *x);
bool path_tempfolder_lockheld();
/* Reads a whole text file (encodings made UTF-8, as sysfile_readtextfile
 * does); 0, the open error, or -1 when it cannot be read. A name that is
 * there but no regular file (a pipe, a device, a folder) is refused with an
 * error naming it, before anything opens it. */
short path_readtext(const char *name, short path, std::string &out);
/* path_writefile_safely into a folder this process made for itself (a
 * collective's extracted copies), where no killed save left temporaries to
 * sweep and a crash costs nothing the next run does not make again: no
 * sweep and no sync, so each write costs the same however many files the
 * folder holds. */
short path_writefile_intofreshfolder(const char *name, short path, const char *data, long size);
/* True when the name is one of an exclusion list's symbols or strings. */
bool path_name_excluded(const char *name, _atomarray *exclusions);
/* Copies what is left of the descriptor in to out; false on a read or
 * write error. */
bool copy_bytes(int in, int out);
void path_copyuserfolder_frompreviousversion();           /* the copy thread's body */
void path_copyexamples_from(short source, short destparent);                          /* this process holds its lock file */

/* ---- names ---- */
/* Mount points that are volumes: absolute native folder -> volume name. */
struct volumemount {
    std::string mountpoint;
    std::string name;
};
std::vector<volumemount> path_volumes();
/* The native folder is a volume's mount point. */
bool path_isvolume_mountpoint(const std::string &native);
/* Tests replace the mount table; an empty override restores /proc/self/mounts. */
void path_setvolumes_for_test(const std::vector<volumemount> *mounts);
std::string path_native_of(const char *name);          /* any kind -> native absolute, "" on failure */
void posix_copy(char *dst, size_t size, const std::string &src);

/* ---- inotify ---- */
struct inotify_event;
/* Reads inotify events from ifd until stopfd turns readable. Each event of
 * a batch goes to each() with the lock held; after() runs once, unlocked,
 * after a batch in which each() answered true. */
void inotify_read_until(int ifd, int stopfd, const std::function<bool(const inotify_event *)> &each, std::mutex *lock,
                        const std::function<void()> &after);

/* ---- outside services ---- */
const vek_files_hooks &path_hooks();
t_fourcc path_filetype_by_registry(const char *name, short path, long sniff);

/* ---- search path internals ---- */
bool path_tempfolder_switch();                            /* application-local temp folder */
std::string path_home_native();
std::string path_desktop_native();
std::string path_documents_native();
std::string path_appsupport_native();
std::string path_shared_native();
bool path_make_folders_native(const std::string &path);  /* mkdir -p (0755); true when it stands */
long path_targetflags();                                  /* the kernel target flags */
void path_settargetflags_for_test(long flags);            /* -1: the kernel's own again */
long path_target_editor();                                /* flags & 0x21 */
/* Tests: forget the names computed once (user folder, shared folder, copy
 * thread); a non-null name replaces the application's file name. */
void path_folders_reset_for_test(const char *appfilename);
/* Tests: behave as a process that has not used its temporary folder yet
 * (a forked child drops its copy of the parent's lock descriptor). */
void path_tempfolder_reset_for_test();
/* Tests: empty the search, support, help and start-up lists and the
 * preference entries, and free the file-name cache. */
void path_searchpath_reset_for_test();
std::string path_supportname();                           /* the support path's folder name */
/* The kernel's start-up steps of the file layer: "path_init" and the
 * loader's part of "qnew_init". */
void path_startup(void);
void loader_startup(void);

/* Whether two file times are the same to the nanosecond. */
inline bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/* ---- folder listings (listings.cpp) ---- */
/* A folder read with getdents64; keep: the stat of the open folder, which
 * opendir would take anyway, stamps the names read for lookups, kept when
 * the reading went to the end (folderlisting_keep). */
struct folderreader;
folderreader *folderreader_open(const std::string &native, bool keep);
const struct dirent64 *folderreader_next(folderreader *r); /* null at the end or on error */
void folderreader_close(folderreader *r, const std::string &native);
/* Keeps the names read from a folder whose stat, taken before the reading,
 * is st (a folder changed too lately to trust keeps none). */
void folderlisting_keep(const std::string &native, const struct stat &st, std::vector<std::string> names);
void folderlisting_forget_all(void);
/* The listing kept for a folder while it still is the folder read (one
 * stat), else null; hold it for the names of one search. */
std::shared_ptr<const void> folderlisting_current(const std::string &native);
/* True when the listing shows the folder holds no item of that single
 * name, so looking it up there would fail. */
bool folderlisting_lacks(const std::shared_ptr<const void> &current, const char *name);
long folderlisting_answers(void); /* absences told so far (tests) */
#endif
