/* File lookup: where a file named by a bare, relative or absolute name is,
 * in a fixed order of places (a full name where it points, collectives,
 * the project, the folder of the patcher being built, the default path
 * list, the file-name cache, the search path list, the support path list),
 * optionally restricted to a list of types and completing bare names with
 * their suffixes. Name buffers hold VEK_PATH_MAX bytes; a failed lookup
 * leaves the caller's name as it was. */
#ifndef VEK_FILES_LOCATEFILE_H
#define VEK_FILES_LOCATEFILE_H
#include "kernel/types.h"

struct _filetypelist;

/* Flags of locatefile_extended_flags. */
enum {
    LOCATEFILE_SKIP_COLLECTIVES = 1,
    LOCATEFILE_COLLECTIVES_AND_SUPPORT = 2,
    LOCATEFILE_SKIP_DEFAULTPATH = 8
};

VEK_BEGIN_C
/* 0 when found: the (possibly completed) name, folder and type are written back. */
VEK_API short locatefile_extended(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count);
VEK_API short locatefile_extended_flags(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                                        short count, long flags);
/* The lookup without asking the current project (the project's own lookup
 * calls it for the global steps); flags as above. 0 found. */
VEK_API short locatefile_extended_flags_internal(char *name, short *outpath, t_fourcc *outtype,
                                                 const t_fourcc *typelist, short count, long flags);
/* The default path list alone (the folders of the document being loaded). */
VEK_API short path_locatefile_defaultsearchpath(char *name, short *outpath, t_fourcc *outtype,
                                                const t_fourcc *typelist, short count);
/* Patcher files ('vekb' or 'TEXT'); binary receives 1 for 'vekb'. 0 found, 1 not. */
VEK_API short locatefile(const char *name, short *outpath, short *binary);
/* type and creator 0: any. 0 found, 1 not. */
VEK_API short locatefiletype(const char *name, short *outpath, t_fourcc type, t_fourcc creator);
VEK_API short locatefilelist(const char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                             short count);
/* Folders of the search path named so (case-sensitive); 0 or -1. */
VEK_API short nameinpath(const char *name, short *outpath);
VEK_API short path_nameinpath(const char *name, short root, short *outpath);
VEK_API short path_sysnameinpath(const char *name, short *outpath);
/* out: VEK_PATH_MAX bytes for the absolute name; 0 found, 1 or -1 not. */
VEK_API short path_absolutepath_filetypelist(char *out, const char *name, const struct _filetypelist *list);
VEK_API short path_absolutepath(symbol **out, symbol *name, const t_fourcc *typelist, short count);
VEK_END_C
#endif
