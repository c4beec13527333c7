/* Operations on files and folders named by a path id and a name: open and
 * create, list, copy, move, rename, delete, temporary files and folders,
 * type information, dates and sizes. Resource forks and stored file types do
 * not exist on this platform: the fork calls fail as for a file without
 * one, and types come from the file-format registry. */
#ifndef VEK_FILES_FILEOPS_H
#define VEK_FILES_FILEOPS_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API short path_opensysfile(const char *name, short path, _filestruct **file, short perm);
VEK_API short path_createsysfile(const char *name, short path, t_fourcc type, _filestruct **file);
VEK_API short path_closesysfile(_filestruct *file);
VEK_API void path_setexistingfile(const char *name, short path);
VEK_API short path_openresfile(const char *name, short path, short *refnum, short perm);
VEK_API short path_openressysfile(const char *name, short path, _filestruct **file, short perm);
VEK_API short path_createressysfile(const char *name, short path, t_fourcc type, _filestruct **file);
VEK_API short path_docreatefolder(short path, const char *name, short *newpath, long makenew);
VEK_API short path_createnewfolder(short path, const char *name, short *newpath);
VEK_API short path_copytotempfile(short path, const char *name, short *outpath, char *outname);
VEK_API short path_tempfilename(const char *name, char *outname, short *outpath);
VEK_API void path_deletetempfiles(void);
VEK_API short path_deletefile(const char *name, short path);
VEK_API short path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname);
VEK_API short path_mergefolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath);
VEK_API short path_movefolder(short srcpath, short dstpath, const char *name, short *newpath);
/* exclusions: null, or an atom array of symbols or string objects naming items to skip */
VEK_API short path_do_copyfolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath,
                                 long merge, _atomarray *exclusions);
VEK_API short path_renamefile(const char *name, short path, const char *newname);
VEK_API short path_overwritefile(const char *srcname, short path, const char *dstname, t_fourcc type);
VEK_API short getfiletype(const char *name, short path, t_fourcc *type);
VEK_API short path_fileisresource(const char *name, short path);
VEK_API short path_fileinfo(const char *name, short path, t_fileinfo *info);
VEK_API short path_getvekfiletype(const char *name, short path, t_fourcc *type);
VEK_API short path_setfileinfo(const char *name, short path, t_fileinfo *info);
VEK_API short path_getfiledatesandsize(const char *name, short path, t_atom_ulong *created, t_atom_ulong *modified,
                                       t_atom_ulong *accessed, t_atom_ulong *size);
VEK_API short path_getfilemoddate(const char *name, short path, t_atom_ulong *date);
VEK_API short path_getfilecreationdate(const char *name, short path, t_atom_ulong *date);
VEK_API short path_getfilesize(const char *name, short path, t_atom_ulong *size);
VEK_API short path_setfilemoddate(const char *name, short path, t_atom_ulong date);
VEK_API void *path_openfolder_flags(short path, long flags);
/* Writes a whole file through atomicfile_write: a link is followed to its
 * file, the mode is kept, and a failed write leaves the old file whole. In
 * the default folder the name may carry folders, as for path_createsysfile. */
VEK_API short path_writefile_safely(const char *name, short path, const char *data, long size);
VEK_END_C
#endif
