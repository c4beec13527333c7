/* A patcher's files, help name, error list, snapshot list and localized
 * labels: the functions the rest of the patcher layer and
 * the built-in objects call. Paths are derived from the patcher's file
 * name and path id on each call, never cached. */
#ifndef VEK_PATCHER_JPATCHER_FILES_H
#define VEK_PATCHER_JPATCHER_FILES_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

VEK_BEGIN_C
/* ---- file identity ---- */
VEK_API symbol *jpatcher_getfilepath(_jpatcher *x);     /* full path of the file, else its name, else "" */
VEK_API symbol *jpatcher_getpathname(_jpatcher *x);     /* folder holding the file, else "" */
VEK_API void jpatcher_filewatch(_jpatcher *x, const char *name, long path); /* keeps the watcher on the file */
VEK_API void jpatcher_path(_jpatcher *x);
VEK_API void jpatcher_helpname(_jpatcher *x, char *out); /* out: 512 bytes */
VEK_API long jpatcher_file_contains_bpatcher(const char *name);
VEK_API long jpatcher_openoriginal(_jpatcher *x);
VEK_API long jpatcher_openparent(_jpatcher *x);
VEK_API long jpatcher_opentoppatcher(_jpatcher *x);
VEK_API long jpatcher_updateobjectpaths(_jpatcher *x);  /* 1 when the patcher's own file moved */
VEK_API long jpatcher_updatepathids(_jpatcher *x);
VEK_API void jpatcher_filechanged(_jpatcher *x);
VEK_API void jpatcher_listfiles(_jpatcher *x);
VEK_API t_vek_err jpatcher_collectfiles(_jpatcher *x);
VEK_API void *collector_new(void);
VEK_API void *jpatcher_getoverriddenprototype(_jpatcher *x, symbol *classname);
/* The old creation messages ("newex", "message", "user" ...): the new box, or none when refused. */
VEK_API void *jpatcher_newinstance(_jpatcher *x, symbol *classname, long argc, atom *argv);
VEK_API long jpatcher_newinstance_prepareargs(_jpatcher *x, symbol **classname, long argc, atom *argv, long *outc,
                                              atom **outv);

/* ---- obtrusive errors ---- */
VEK_API void jpatcher_error_obtrusive_owner_options(_jpatcher *x, void *object, const char *message, void *owner,
                                                    long param, const char *linktext, const char *hyperlink,
                                                    symbol *dontshowid, long noraise);
VEK_API void jpatcher_error_obtrusive_owner(_jpatcher *x, void *object, const char *message, void *owner, long param,
                                            const char *linktext, const char *hyperlink, symbol *dontshowid);
VEK_API void jpatcher_error_obtrusive(_jpatcher *x, void *object, const char *message, const char *linktext,
                                      const char *hyperlink, symbol *dontshowid);
VEK_API long jpatcher_obtrusiveerror_count(_jpatcher *x);
/* 0, or -1 without that entry; every out pointer may be null */
VEK_API long jpatcher_get_obtrusiveerror(_jpatcher *x, long index, void **object, const char **message, void **owner,
                                         long *param, const char **linktext, const char **hyperlink,
                                         symbol **dontshowid);
VEK_API void jpatcher_clear_obtrusiveerror(_jpatcher *x, long index);
VEK_API long jpatcher_clear_obtrusiveerror_matching_dontshowid(_jpatcher *x, symbol *id);
VEK_API void jpatcher_clear_obtrusiveerrors(_jpatcher *x); /* every entry, owners told; for freeing */
VEK_API void jpatcher_obtrusiveerror_linkclicked(_jpatcher *x, const char *linktext, const char *hyperlink);

/* ---- localized labels ---- */
VEK_API void localize_init(void);      /* (re)reads "vekelements.json" of the "interfaces" folder */
VEK_API t_vek_err localize_interface_fromjsonfile(const char *name, short path);
VEK_API long localize_class_fromdictionary(_dictionary *d); /* replaces the class's table; 0 */
/* 0 with the label; -1 with the id's own text */
VEK_API long localize_lookupstring(symbol *cls, symbol *id, const char **text);

/* ---- snapshots of a top-level patcher ---- */
VEK_API void jpatcher_init_snapshotlist(_jpatcher *x, _dictionary *d);
VEK_API long jpatcher_cansnapshot(_jpatcher *x);
VEK_API symbol *jpatcher_snapshotname(_jpatcher *x);
/* the payload is the caller's; none and 0 without a parameter hub */
VEK_API long jpatcher_createsnapshotpayload(_jpatcher *x, symbol **type, symbol **subtype, symbol **name,
                                            _dictionary **payload);
VEK_API void jpatcher_applysnapshotpayload(_jpatcher *x, _dictionary *payload);
VEK_API void jpatcher_getsearchdata(_jpatcher *x, void *reserved, symbol **name, symbol **type);
VEK_API void *jpatcher_get_snapshotlist(_jpatcher *x);
/* Frees the list; a patcher never saved under the untitled name deletes its snapshot files first. */
VEK_API void jpatcher_free_snapshotlist(_jpatcher *x);
/* The list's restore of its current snapshot at the end of a load: 1 when one was restored. */
VEK_API long jpatcher_snapshot_initial_restore(_jpatcher *x);
VEK_API void jpatcher_snapshot_appendtodictionary(_jpatcher *x, _dictionary *d);
VEK_API void jpatcher_snapshot_rewriteorigin(_jpatcher *x); /* after saving under a new name */
VEK_API void jpatcher_register_snapshotlist(vekclass *c);
/* Each box's "aftersnapshotrestore", or its object's when the box has none. */
VEK_API void jpatcher_aftersnapshotrestorefun(_jpatcher *x);

VEK_END_C

#ifdef __cplusplus
#include <string>
#include <vector>
/* The lines "listfiles" shows after its heading, each ending in a newline. */
std::vector<std::string> jpatcher_filelist_lines(_jpatcher *x);
/* "collectfiles" once the folder is chosen. */
t_vek_err jpatcher_collectfiles_into(_jpatcher *x, short folder);
#endif
#endif
