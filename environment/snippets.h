/* Snippets, small patchers saved for reuse: finding one in the file
 * database, whether a folder's snippets can be changed, and showing one in
 * the file browser. No file database is kept, so finding answers -1. */
#ifndef VEK_ENVIRONMENT_SNIPPETS_H
#define VEK_ENVIRONMENT_SNIPPETS_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void snippet_init(void); /* nothing to start */
/* By "id" (long) or "name" (string) of d: 0 with the file's name (512
 * bytes) and folder; -1 for no dictionary, no key or nothing found. */
VEK_API long snippet_locate(_dictionary *d, char *filename, short *path);
/* 1 when a snippet "NAME Example" exists. */
VEK_API long snippet_exists_forobjectname(symbol *name);
/* 0 inside the "snippets" folder of the user's folder, else 1. */
VEK_API long snippet_pathisreadonly(short path);
VEK_API void snippet_showbrowserforname(const char *name);
VEK_API void snippet_showbrowserforid(t_atom_long id);
VEK_API long snippet_file_to_dbid(const char *name, short path); /* 0: no database id */
VEK_END_C

#endif
