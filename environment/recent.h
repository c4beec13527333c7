/* The recently used documents: one list of files, one of projects, most
 * recent first, each holding at most RECENT_MAX entries. Opening and saving
 * a document records it (recent_add); the lists are read from
 * "recentitems.txt" in the preferences folder on first use and written back
 * at shutdown (recent_save), whole or not at all. The file's lines are the
 * kernel object's messages "recentfile TYPE PATHNAME" and "recentproject
 * TYPE PATHNAME". A line that is no such message is skipped and the file is
 * named once in an error.
 *
 * An entry keeps the document's name, folder, type and full path name; the
 * menu entry id is the one the last listing gave it. */
#ifndef VEK_ENVIRONMENT_RECENT_H
#define VEK_ENVIRONMENT_RECENT_H
#include "kernel/vek.h"

#define RECENT_FILENAME "recentitems.txt"
#define RECENT_MAX 20

enum { RECENT_FILES = 0, RECENT_PROJECTS = 1 };

typedef struct _recent_entry {
    symbol *name;
    short path;
    t_fourcc type;
    symbol *pathname; /* the full path name */
    t_atom_long menuentry;
} t_recent_entry;

VEK_BEGIN_C
/* Records a document opened or saved: a project type ('mPrj', 'mZip') goes
 * to the projects list, anything else to the files list. It moves to the
 * front; the oldest entry past RECENT_MAX drops. 0, or -1 for a file that
 * has no full path name. */
VEK_API long recent_add(const char *name, short path, t_fourcc type, short flags);
VEK_API long recent_project_add(const char *name, short path, t_fourcc type, short flags);
/* 1 until the lists have been read. */
VEK_API long recent_initializing(void);
/* The full path names, in list order, as a new array of symbol atoms the
 * caller frees (sysmem_freeptr); an empty list gives 0 and no array. */
VEK_API void recent_getlist(long *count, atom **atoms);
VEK_API void recent_project_getlist(long *count, atom **atoms);
/* The entries of a list (RECENT_FILES, RECENT_PROJECTS): count and the
 * index-th entry, copied; 0, or -1 past the end. */
VEK_API long recent_count(long list);
VEK_API long recent_entry(long list, long index, t_recent_entry *out);
/* Remembers the menu entry the index-th entry was listed as. */
VEK_API void recent_setmenuentry(long list, long index, t_atom_long menuentry);
/* The index of the entry listed as menuentry, or whose full path name is
 * pathname; -1 when there is none. */
VEK_API long recent_fromcmd(long list, t_atom_long menuentry);
VEK_API long recent_fromname(long list, symbol *pathname);
/* Opens the index-th entry of a list (recent_openfile). A file that has
 * gone is dropped from the list with an error naming it, and -1 answers. */
VEK_API long recent_open(long list, long index);
/* Opens a document by its file type; the local time in seconds. */
VEK_API long recent_openfile(const char *name, short path, t_fourcc type);
/* Writes the lists when they changed since read: 0, or -1 when the write
 * failed (the old file stays whole). */
VEK_API long recent_save(void);
/* The kernel object's messages "recentfile", "recentproject",
 * "sendrecentlist" and "sendrecentprojectlist". */
VEK_API void vekobj_register_recent(vekclass *c);
/* Forgets both lists unsaved; the next use reads the file again. */
VEK_API void recent_forget(void);
VEK_END_C

#endif
