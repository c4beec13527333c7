/* The object database: for each object name a one-line digest, the
 * categories it is listed under and, for palette objects, how the palette
 * shows it. Its files are found at start-up (objdata_init), "obj-qlookup.json"
 * in the interfaces folder completed by the same-named files of the enabled
 * packages, and read at the first call that needs the database: the
 * application's entries win, then the first package's.
 *
 * Categories list their entries in case-insensitive name order; a filter
 * result lists its categories "Basic" first, then in byte order. The kernel
 * object's "addobjecttocategory" and "setbadgeforcategory" change them.
 * Main thread only. */
#ifndef VEK_BROWSER_OBJDB_OBJDATA_H
#define VEK_BROWSER_OBJDB_OBJDATA_H
#include "kernel/vek.h"

#define OBJDATA_FILENAME "obj-qlookup.json"

/* Entry flags. */
enum {
    OBJDATA_PALETTE = 1, /* offered in the palette */
    OBJDATA_KINDROW = 2, /* a row of a query kind, not a database entry */
    OBJDATA_AUDIO = 8,   /* a category holding "TVA" or "Audio" */
    OBJDATA_ZARVEL = 16  /* a category holding "Zarvel" */
};

/* Filter flags. */
enum { OBJDATA_FILTER_KINDS = 2 };

typedef struct _objdata_entry {
    symbol *name;
    symbol *digest;          /* null when the entry has none */
    symbol *palette_action;  /* null when none */
    symbol *palette_caption; /* palette objects only: the caption or the name */
    symbol *pic;             /* null when none */
    symbol *rolename;        /* kind rows only */
    long flags;
} t_objdata_entry;

typedef struct _objdata_result t_objdata_result;

/* Non-zero includes: called with the entry's name, digest (or null), flags
 * and role ("object" for database entries, the row's role for kind rows). */
typedef long (*objdata_filter_fn)(void *data, symbol *name, symbol *digest, long flags, symbol *role);

VEK_BEGIN_C
/* 0, or -1 when no application file is found (then the database stays
 * empty). The files are read at first use: an unreadable application file
 * leaves the database empty, and a file that is no JSON dictionary is named
 * in an error and skipped. Binds "objdata_ismemberofcategory" and
 * "objdata_getcategorybadge" to their functions and gives the kernel object
 * its two category messages. */
VEK_API long objdata_init(void);
/* The start-up step: objdata_init without its answer. */
VEK_API void objdata_initstep(void);
/* Reads the given files (native paths) as the database, the first as the
 * application's: what objdata_init does with the files it finds. */
VEK_API long objdata_initfromfiles(const char *const *files, long count);
/* Empties the database (tests). */
VEK_API void objdata_free(void);

/* The entries passing the filter, grouped by category; with
 * OBJDATA_FILTER_KINDS the kind objects' rows too, each kind a category
 * named by its label. Null when no database was read. */
VEK_API t_objdata_result *objdata_performfilter(objdata_filter_fn filter, void *data, long flags, long kindcount,
                                               object **kinds);
VEK_API void objdata_result_free(t_objdata_result *r);
VEK_API long objdata_result_categorycount(const t_objdata_result *r);
VEK_API symbol *objdata_result_categoryname(const t_objdata_result *r, long index);
VEK_API long objdata_result_entrycount(const t_objdata_result *r, long index);
VEK_API const t_objdata_entry *objdata_result_entry(const t_objdata_result *r, long index, long entry);
/* Non-zero when category a lists before b: "Basic" first, then byte order. */
VEK_API long objdata_categoryname_sort(symbol *a, symbol *b);

VEK_API const t_objdata_entry *objdata_lookup(symbol *name);
/* The categories in case-insensitive order, and a category's entries. */
VEK_API long objdata_categorycount(void);
VEK_API symbol *objdata_categoryname(long index);
VEK_API long objdata_category_entrycount(symbol *category);
VEK_API const t_objdata_entry *objdata_category_entry(symbol *category, long index);

VEK_API long objdata_ismemberofcategory(symbol *name, symbol *category);
VEK_API symbol *objdata_getcategorybadge(symbol *category);
/* Both need the object's entry and the category to exist: 0, else -1
 * and nothing changes. */
VEK_API long objdata_addobjecttocategory(symbol *name, symbol *category);
VEK_API long objdata_setcategorybadge(symbol *category, symbol *badge);
VEK_END_C

#endif
