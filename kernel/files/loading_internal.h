/* Internals shared by the sources of the format registry, the file kinds,
 * the lookup and the loader: what one of them needs of another beyond the
 * public headers, and the counters tests and benchmarks read. */
#ifndef VEK_FILES_LOADING_INTERNAL_H
#define VEK_FILES_LOADING_INTERNAL_H
#include "kernel/vek.h"

#include <string>

/* ASCII capitals lowered, every other byte kept. */
void lower_string(char *text);
std::string lower_copy(const char *text);
/* The suffix from the last dot, at most 63 bytes; "" without a dot. */
std::string fileformat_suffix_string(const char *name);
/* The registry's format list exists (built and not shut down). */
bool fileformat_ready();

/* The kind named so, or null. */
object *filekind_find(symbol *name);

/* The vek object's "useslowbutcompletesearching" (0 or 1). */
void locatefile_setslowsearch(long on);
long locatefile_getslowsearch();
/* Collective-exclusive mode (the inverse of "searchformissingfiles"). */
void locatefile_setcollectiveexclusive(long on);

/* ---- lookup internals ---- */
extern "C" short event_locatefile_collectiveload(char *name, short *outpath, t_fourcc *outtype,
                                                 const t_fourcc *typelist, short count);
short locatefile_extended_flags_internal_xpcoll(char *name, short *outpath, t_fourcc *outtype,
                                                const t_fourcc *typelist, short count, char *lowpriority);
short path_findfile(const char *name, short path, short *outsub, t_fourcc *outtype, const t_fourcc *typelist,
                    t_fourcc creator, short count, long resolve);
short path_searchfilelist(t_pathlink *list, const char *name, short *outpath, t_fourcc *outtype,
                          const t_fourcc *typelist, t_fourcc creator, short count, long usesub);
short path_pathlistextendedsearch(t_pathlink *list, char *name, short *outpath, t_fourcc *outtype,
                                  const t_fourcc *typelist, short count);
short path_xpcollextendedsearch(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, short count,
                                char *lowpriority);
short path_searchpathname(char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist, t_fourcc creator,
                          short count);
short path_searchvekfile(t_pathlink *list, const char *name, short *outpath, short *binary);
short locateanyfile(const char *name, char *out, short *outpath);
short path_nameinpath_iterate_searchpath(const char *name, short root, short *outpath);
short path_nameinpath_iterate_project(const char *name, short root, short *outpath);
short path_locatefile_filetypelist(char *name, short *outpath, t_filetype *outentry, const t_filetypelist *list);
short path_absolutepath_impl(char *out, const char *name, const t_filetypelist *list);

/* The load-bang suspension count. */
long loadbang_suspendcount();

/* The JSON texts parsed by the loader since the start of the run. */
long loader_jsonparsecount();
/* The recursion list's length (0 between top-level loads). */
long loader_recursiondepth();
/* The loader's settings and tables back to those of a fresh start. */
void loader_reset_for_test();
#endif
