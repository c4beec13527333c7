/* Path ids and path names, file references, the standard folders and the
 * hooks to the outside services the file layer consults.
 * A path id is a signed 16-bit number: 0 the default path, negative a slot
 * of the path table (stable for the run, never reused), positive a
 * collective volume. Path names hold at most 2047 bytes; every buffer that
 * receives one has VEK_PATH_MAX bytes. */
#ifndef VEK_FILES_PATH_H
#define VEK_FILES_PATH_H
#include "kernel/types.h"

#define VEK_PATH_MAX 2048   /* buffers for path names */
#define VEK_FILENAME_MAX 512 /* buffers that receive one file name */
enum { PATH_READ_PERM = 1, PATH_WRITE_PERM = 2, PATH_RW_PERM = 3 };

/* Name styles (separators) and name kinds of path_nameconform. */
enum {
    PATH_STYLE_VEK = 0, PATH_STYLE_NATIVE = 1, PATH_STYLE_COLON = 2, PATH_STYLE_SLASH = 3,
    PATH_STYLE_BACKSLASH = 4
};
enum {
    PATH_TYPE_IGNORE = 0, PATH_TYPE_ABSOLUTE = 1, PATH_TYPE_RELATIVE = 2, PATH_TYPE_BOOT = 3,
    PATH_TYPE_C74 = 4, PATH_TYPE_PATH = 5, PATH_TYPE_DESKTOP = 6, PATH_TYPE_TILDE = 7,
    PATH_TYPE_TEMPFOLDER = 8, PATH_TYPE_USERVEK = 9, PATH_TYPE_DATABASE = 10, PATH_TYPE_PLUGIN = 11,
    PATH_TYPE_PACKAGE = 12, PATH_TYPE_PROJECT = 13, PATH_TYPE_PATCHER = 14
};

/* File information: bit 0 of flags alias, bit 1 folder, bit 2 package. */
enum { PATH_FILEINFO_ALIAS = 1, PATH_FILEINFO_FOLDER = 2, PATH_FILEINFO_PACKAGE = 4 };
typedef struct _fileinfo {
    t_fourcc type;
    t_fourcc creator;
    char unused;
    char flags;
} t_fileinfo;

/* A platform reference to one item: its identity and native name. */
typedef struct _fsref {
    unsigned long long dev;
    unsigned long long ino;
    char path[VEK_PATH_MAX];
} t_fsref;

/* Folder iteration flags (path_foldernextfile, path_openfolder_flags). */
enum { PATH_FOLDER_PACKAGES_AS_FOLDERS = 1, PATH_FOLDER_SNIFF = 2, PATH_FOLDER_NO_ALIASES = 4 };

/* One node of a folder list (search, support, help, start-up, default). */
typedef struct _pathlink {
    short path;
    short root;        /* the folder added explicitly whose scan found this one */
    short mark;        /* scratch flag while a changed folder is rescanned */
    struct _pathlink *next;
    short parent;      /* the folder whose listing held it; 0 for a root */
    short recursive;
} t_pathlink;

/* Outside services the file layer asks: the platform's package test, open
 * collectives and the file database. A null member means the service is
 * absent, and the file layer answers as for nothing registered. (Types come
 * from the file-format registry, kernel/files/fileformat.h.) */
typedef struct vek_files_hooks {
    long (*ispackage)(const char *name, t_fourcc *type);                  /* 1 for a package folder */
    void *(*xpcoll_fromvolid)(short vol);
    void *(*xpcoll_getnamedentry)(void *coll, const char *name);
    short (*xpcoll_getpath)(void *coll);
    short (*xpcoll_gettype)(short vol, const char *name, t_fileinfo *info);
    short (*xpcoll_gettemppath_forinstance)(void *coll);
    short (*xpcoll_openfile)(short vol, const char *name, _filestruct **file, short perm);
    long (*xpcoll_sourcetype)(short vol);                                 /* 1: a resource-fork collective */
    void (*vekdb_addfolder)(short path);
    void (*vekdb_removefolder)(short path);
    void (*vekdb_enablenotifications)(long on);
    void (*vekdb_update_setready)(long ready);
    void (*vekdb_pathname_conform)(const char *src, char *dst);
    long (*vekdb_addfile)(const char *name, long singleton);              /* 0 on success */
    long (*vekdb_removefile)(const char *name, long singleton);
    long (*vekdb_issingleton)(const char *name);
    void (*vekdb_transaction)(long begin, long arg);
} vek_files_hooks;

VEK_BEGIN_C
VEK_API void path_set_hooks(const vek_files_hooks *hooks); /* copied; null removes them */

/* ---- path ids and path names ---- */
VEK_API short path_nameconform(const char *src, char *dst, long style, long type);
VEK_API short path_getdefault(void);
VEK_API void path_setdefault(short path, long recursive);
VEK_API short path_getapppath(void);
VEK_API short path_new_from_folder(const char *folder);  /* the id of an existing folder, 0 on failure */
/* A descriptor (open flags as for open) of a native absolute name that is its
 * own canonical name: no link, "." or ".." component nor doubled slash on
 * the way. -1 otherwise, errno ENOENT or ENOTDIR when nothing is there. */
VEK_API int path_native_opencanonical(const char *native, int flags);
VEK_API short path_topathname(short path, const char *file, char *name);
VEK_API short path_topotentialname(short path, const char *file, char *name, short check);
VEK_API short path_frompathname(const char *name, short *path, char *filename);
VEK_API short path_getpath(short path, const char *name, short *outpath);
VEK_API short path_createfolder(short path, const char *name, short *outpath);
VEK_API short path_getname(short path, char *name, short *parentpath);
VEK_API short path_isroot(short path);
VEK_API short path_exists(short path, const char *file);
VEK_API short path_extendedfileinfo(const char *name, short path, t_fileinfo *info, const t_fourcc *typelist,
                                    short numtypes, short resolve);
VEK_API short path_getmoddate(short path, t_atom_ulong *date);
VEK_API short path_tofsref(short path, const char *name, t_fsref *ref);
VEK_API short path_fromfsref(const t_fsref *ref);
VEK_API void *path_openfolder(short path);
VEK_API short path_foldernextfile(void *folder, t_fourcc *type, char *name, short flags);
VEK_API void path_closefolder(void *folder);
VEK_API short path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname);
VEK_API short path_copyfolder(short srcpath, short dstpath, const char *name, long flags, short *newpath);
VEK_API short path_deletefolder(short path, const char *name);
VEK_API short path_namehasseparators(const char *name, char *flag);
VEK_API short path_nameisrelative(const char *name, short *kind);
VEK_API void path_finalseparator(char *name, long style);
VEK_API long path_allocate_internal(long count, long lock);
VEK_API t_fourcc path_typeofname(const char *name);     /* the registry's type of the suffix, 0 when unknown */

/* ---- names of files and folders ---- */
VEK_API short path_resolvefile(char *name, short path, short *outpath);
VEK_API short path_frompotentialpathname(const char *name, short *path, char *filename);
VEK_API short path_fromunicodepathname(const unsigned short *name, short *path, char *filename, long mustexist);
VEK_API short path_topotentialunicodename(short path, const char *file, unsigned short **out, long *outlen);
VEK_API short path_toabsolutesystempath(short path, const char *file, char *out); /* out: 512 bytes */
VEK_API short path_toabsoluteplatformpath(short path, const char *file, char *out, long potential);
VEK_API short path_infoforopensysfile(_filestruct *file, char *name, short *path);
VEK_API short path_splitnames(const char *pathname, char *foldername, char *filename);
VEK_API short path_getnext(t_pathlink *list, short *path);
VEK_API short path_getstyle(const char *name);
VEK_API char path_getseparator(const char *name);
VEK_API short path_collpathnamefrompath(short vol, short *path, char *name);
VEK_API short path_getpath_pack(short path, const char *name, short *outpath);
VEK_API void path_lastname(const char *name, char *out);
VEK_API void path_normalize(char *name, char separator);
VEK_API short path_tourl(const char *name, char *out);
VEK_API void path_sanitizeplugname(const char *src, char *dst);
VEK_API void path_desanitizeplugname(const char *src, char *dst);

/* ---- standard folders ---- */
VEK_API void path_init(void);
VEK_API void path_initappname(void);
VEK_API void path_getappfileref(void);
VEK_API void path_getboot(void);
VEK_API const char *path_getbootname(void);             /* "Linux" */
VEK_API short path_resourcespath(void);
VEK_API short path_getsupportpath(void);
VEK_API short path_tempfolder(void);
VEK_API short path_userdocfolder(void);
VEK_API short path_uservekfolder(void);
VEK_API const char *path_uservekfoldername(void);
VEK_API const char *path_uservekfolderbasename(void);
VEK_API const char *path_uservekfolderbasename_previousversion(void);
VEK_API short path_uservekfolder_previousversion(void);
VEK_API short path_systemvekfolder(void);
VEK_API short path_dovekfolder(short path, char create);
VEK_API short path_appsupport_vekfolder(void);
VEK_API short path_examplesfolder(void);
VEK_API short preferences_path(const char *ignored, long create, short *outpath);
VEK_API void path_copyexamples(void);
VEK_API void path_getplugpaths(void);
VEK_API short path_vft_getapppath(char *buffer);
VEK_API long path_vft_appl_isvek(const char *bundlepath);
VEK_API short path_getpluginlibpath(short *outpath);
VEK_API const char *path_getappname(void);              /* g_vek_appname */
VEK_API const char *path_getappfilename(void);          /* g_vek_appfilename */
VEK_END_C

#ifdef __cplusplus
#include <set>
#include <string>
#include <vector>
/* One entry of a folder listing: its name and file type ('fold' for a folder). */
struct path_entry {
    std::string name;
    t_fourcc type;
};
/* The folder's entries in the order it lists them; none when it cannot be opened. */
std::vector<path_entry> path_listfolder(short folder);
/* The names of the folder's entries, read in one listing without a look at
 * any of them; false when it cannot be listed. */
bool path_entrynames(short folder, std::set<std::string> &names);
#endif

#include "kernel/files/fileops.h"
#include "kernel/files/searchpath.h"
#include "kernel/files/pathcache.h"
#endif
