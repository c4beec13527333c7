/* Projects: a folder of patchers, media, code, data, externals and other
 * files with a search path of its own, read from its ".vekproj" file or
 * from the "project" entry of a document. A project is the "nobox" object
 * "project"; other areas drive it by message and attribute. The functions
 * here are the ones the application, the loader and tests call directly.
 * Everything runs on the main thread. */
#ifndef VEK_PROJECTS_PROJECT_H
#define VEK_PROJECTS_PROJECT_H
#include "kernel/vek.h"

/* Creation flags of project_new. */
enum { PROJECT_QUIETLOAD = 1, PROJECT_NODATABASE = 2 };

/* An item by category reference and name, as "getimplicititemsforcategoryitem"
 * hands them out (each freed by the caller with sysmem_freeptr). */
struct project_itemref {
    void *category;
    symbol *name;
};

VEK_BEGIN_C
/* The class and the category table (early start-up); 0. */
VEK_API long project_init(void);
/* Frees the category table and removes the empty default folders; 0. */
VEK_API long project_shutdown(void);

/* A project named `name` in folder `path` (0x7fff: no folder of its own),
 * reading its file when it has a folder; null on refusal. */
VEK_API object *project_new(symbol *name, short path, long flags);
/* Loads "<name>.vekproj" of `folder`, or answers the project already open
 * from it; null when refused. */
VEK_API object *project_load(const char *filename, short folder);
/* Makes folder `name` inside `folder` and a new project in it. `name`
 * (2048 bytes) receives the name used: an existing entry of that name is
 * never replaced unless `replace`, and the next free "name-N" is taken. */
VEK_API object *project_newatpath(char *name, short folder, long flags, long replace);
/* The File menu's new project: a save dialog, then project_newatpath
 * without replacing. */
VEK_API object *project_newfrommenu(void);
VEK_API object *project_newfrompatcherdictionary(object *patcher, _dictionary *d);
VEK_API object *project_newfromdevicepatcher(symbol *name, object *patcher);
VEK_API short project_getdefaultpotentialvol(long device);
/* A copy of the project's folder named `name` inside `folder` (0: the
 * default projects folder), its file renamed and its name changed. */
VEK_API object *project_clone(object *project, symbol *name, short folder);
/* Unpacks a zipped project into the default projects folder and loads it. */
VEK_API object *project_unpack(const char *archivename, short folder);

/* The project dictionary. */
VEK_API _dictionary *project_serialize(object *project);
VEK_API void project_deserialize(object *project, _dictionary *d);

/* Relative path names: 0 on success, -1 on failure; out and outname hold
 * VEK_PATH_MAX bytes. */
VEK_API long path_torelativepath(short base, const char *pathname, char *out);
VEK_API long path_fromrelativepath(short base, const char *relative, char *outname, short *outpath, long create);

/* Lookups through a project; names are VEK_PATH_MAX buffers that receive
 * the name found. 0 found. */
VEK_API long project_locatefile_flags(object *project, char *name, short *outpath, t_fourcc *outtype,
                                      const t_fourcc *types, long ntypes, long *inoutlocal, long flags);
VEK_API long project_object_locatefile_impl(object *project, char *name, short *outpath, t_fourcc *outtype,
                                       const t_fourcc *types, long ntypes, long flags);
/* The project the current event belongs to, or null; outpatcher receives
 * the event's top patcher. */
VEK_API object *event_getproject(object **outpatcher);
VEK_API short project_getpackagepath(const char *name);
VEK_END_C
#endif
