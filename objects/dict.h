/* The data boxes. Chiefly the dict box and its script twin dictwrap: a
 * handle on a named dictionary that reads, writes, parses, imports and
 * exports it and announces changes to every box bound to the same name;
 * also the start-up of the array and string boxes. */
#ifndef VEK_OBJECTS_DICT_H
#define VEK_OBJECTS_DICT_H
#include "kernel/types.h"

/* What the user interface lends the dict box: the open and save dialogs,
 * 0 when a file was chosen (name a 2048-byte buffer, path and type set),
 * non-zero when cancelled. A missing dialog answers as cancelled. */
typedef struct _dictobj_ui {
    short (*open_dialog)(char *name, short *path, t_fourcc *type);
    short (*saveas_dialog)(const char *prompt, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                           long count);
} t_dictobj_ui;

/* A coll's shared data as the dict box reads it: the object bound to the
 * coll's name has the symbol attribute "name" (that same name) and answers
 * "getentries" (long *count, t_coll_entry **entries) with a new block of
 * borrowed entries in order, which the caller frees with sysmem_freeptr. */
typedef struct _coll_entry {
    long argc;
    long keytype; /* 1 integer key, 2 symbol key, else none */
    t_atom_long ikey;
    symbol *skey;
    atom *argv;
} t_coll_entry;

VEK_BEGIN_C
/* Registers "dict" (box) and "dictwrap" (nobox); idempotent. */
VEK_API void dictobj_initclass(void);
VEK_API void dictobj_set_ui(const t_dictobj_ui *ui);
/* The other data boxes: "array" and "string" (box) with "arraywrap" and
 * "stringwrap" (nobox), then their operator families. */
VEK_API void arrayobj_initclass(void);
VEK_API void stringobj_initclass(void);
/* The suffix rule of the file messages on a 2048-byte name: type 'JSON'
 * or 'YAML' appends its suffix unless the name has it, type 0 takes the
 * type from the suffix (".json" by default). */
VEK_API void dictobj_enforce_filesuffix(char *name, t_fourcc *type);
VEK_END_C
#endif
