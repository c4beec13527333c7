/* The file database interface: the vekdb_ functions through which the
 * system would index, tag and search the search path's files. No file
 * database is kept, so every function answers its fixed result (nothing
 * found, nothing done, -1 where a caller must not take the call for a
 * success), apart from the path-name conversion, the quote escaping and the
 * path enumeration. The application's file-database callback interface
 * answers through these functions.
 *
 * vekdb_listener_init adds the file database's messages to the class of
 * the application object "vek" ("db.reset", "userdb.reset",
 * "userdb.purge", "userdb.resetvalidated", none with an effect); the
 * application's start-up calls it, db_init and the other steps below. */
#ifndef VEK_ENVIRONMENT_DB_VEKDB_H
#define VEK_ENVIRONMENT_DB_VEKDB_H
#include "kernel/vek.h"

/* The size of the buffer vekdb_pathname_conform writes. */
#define VEKDB_PATHNAME_MAX 2048

/* Called with 0 and the folder's path id; answers a string object or null. */
typedef object *(*vekdb_enumfilter)(long index, short path);

VEK_BEGIN_C
/* Start-up steps. */
VEK_API void vekdb_listener_init(void);
VEK_API void vekdb_startup(void);
VEK_API void vekdb_new(void);
/* Adds the four messages to the class (the class of "vek"). */
VEK_API void vekobj_register_vekdb(vekclass *c);

/* ---- fixed results ---- */
VEK_API void *vekdb_tags_new(void);                 /* null */
VEK_API void *vekdb_getlistener(void);              /* null */
VEK_API symbol *vekdb_getpath(void);                /* the empty symbol */
VEK_API long vekdb_query_direct(const char *query); /* -1 */
VEK_API long vekdb_query(const char *query, ...);   /* -1 */
VEK_API const char *vekdb_q31repos(void);           /* null: no repository is ever set */
VEK_API void vekdb_update_setready(long ready);
VEK_API void vekdb_filter(void);
VEK_API long vekdb_reset(void);                                /* 0 */
VEK_API long vekdb_object_typed(object *o, symbol *selector);  /* 0 */
VEK_API long vekdb_addfolder(short path);                      /* 0 */
VEK_API long vekdb_addfile(const char *name, long *id);        /* -1 */
VEK_API long vekdb_removefile(const char *name);               /* -1 */
VEK_API void vekdb_removefolder(short path);
VEK_API void vekdb_tag(void *item, const char *tag, object *o);
VEK_API long vekdb_search_or(const char *query);                     /* -1 */
VEK_API long vekdb_search(_dictionary *query, _dictionary *result);  /* -1 */
VEK_API long vekdb_search_sprintf(const char *format, ...);          /* -1 */
VEK_API void vekdb_transaction_start(void);
VEK_API void vekdb_transaction_end(void);
VEK_API t_int32 vekdb_getstate(void);     /* -1 */
VEK_API void vekdb_enablenotifications(long on);
VEK_API double vekdb_getprogress(void);   /* -1, never changed */
VEK_API void vekdb_tags_fromstring(void *taglist, const char *text);
VEK_API void vekdb_user_singleton_drop(void);
VEK_API void vekdb_user_singleton_purge(void);
VEK_API void vekdb_user_singleton_import(_atomarray *names);
VEK_API void vekdb_user_singleton_add(const char *name);
VEK_API void vekdb_user_singleton_remove(const char *name);
VEK_API long vekdb_user_singleton_exists(const char *name); /* 0 */
VEK_API void *vekdb_user_singleton_getall(void);            /* null */
VEK_API void userdb_reset_validatedexterns(void);

/* ---- with behaviour ---- */
/* The path name in the database's style into result (VEKDB_PATHNAME_MAX
 * bytes): the plug-in form for a name in a plug-in folder, else the first
 * of the C74, tilde, relative, boot and absolute forms the path layer
 * gives, else the name unchanged. Answers result. */
VEK_API char *vekdb_pathname_conform(const char *pathname, char *result);
/* 0 with *result = text itself (no quote in it); 1 with *result new
 * memory (sysmem_freeptr) holding the text with every "'" doubled. */
VEK_API long vekdb_escape_singlequotes(const char *text, char **result);
/* Lists nothing: with no type flags it only asks the filter once for the
 * folder (when it has an absolute name) and frees what it answers. */
VEK_API void vekdb_enumerate_path(void *menu, void *command, short path, long flags, vekdb_enumfilter filter,
                                  long typeflags);
VEK_END_C
#endif
