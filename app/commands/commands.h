/* The application's commands: the messages the menus send to the "vek"
 * object (new, open, templates, examples, windows, menu state), the
 * document commands of a patcher view (save, undo and redo with the step's
 * name, the edit/lock toggle, zoom), and the lists of files that menus
 * show as generated items, with the record of which file each item stands
 * for and the folder watchers that refresh a list when its folder changes.
 *
 * The menu model is reached through one table of functions, the menu sink:
 * this library adds items and folder sub-menus only through it, so a list
 * can be filled into any model (and into a recording one in tests). The
 * application's sink is the command model's (ui/menus, installed by this
 * library's start-up); without one nothing is listed. Main thread only. */
#ifndef VEK_APP_COMMANDS_COMMANDS_H
#define VEK_APP_COMMANDS_COMMANDS_H
#include "kernel/vek.h"

/* What the menu model does for the lists; menus and commands are the
 * model's own objects, opaque here. */
typedef struct _jmenu_sink {
    /* Appends an enabled generated item of the command; answers its id. */
    t_atom_long (*addenum)(void *menu, void *command, const char *text);
    /* Removes the command's items from the menu, or from all its menus for
     * a null menu. */
    void (*clearcommands)(void *menu, void *command);
    /* A new generated folder sub-menu of that id and label; a menu left
     * under the same id is emptied and freed first. */
    void *(*newfoldermenu)(symbol *id, symbol *label);
    long (*itemcount)(void *menu);
    /* Appends the sub-menu to the menu as an item of the command. */
    void (*addsubmenu)(void *menu, void *submenu, void *command);
    /* Frees a sub-menu that received nothing. */
    void (*freemenu)(void *menu);
    /* Regenerates the command's items in all its menus. */
    void (*invalidate)(void *command);
    /* The command of that name, or null. */
    void *(*lookup)(symbol *name);
    /* The command's name. */
    symbol *(*commandname)(void *command);
    /* Non-zero while menu updates are inhibited. */
    long (*inhibited)(void);
} t_jmenu_sink;

/* Flags of jmenu_enumerate_path. */
enum {
    JMENU_ENUM_FOLDERS = 1,  /* sub-folders become sub-menus */
    JMENU_ENUM_NOSUFFIX = 2, /* known suffixes are removed from the text */
    JMENU_ENUM_ELLIPSIS = 4, /* "..." is appended to the text */
    JMENU_ENUM_APPEND = 8    /* the command's items are kept */
};

/* A filter answers 0 to keep a file (or a folder, for folders). */
typedef long (*jmenu_enumfilter)(t_fourcc type, const char *name, short path);

typedef struct _jenumtable t_jenumtable;

VEK_BEGIN_C
/* Start-up step before the class "vek" is made (see above). */
VEK_API void commands_register(void);
VEK_API void jmenu_setsink(const t_jmenu_sink *sink); /* copied; null removes it */
VEK_API const t_jmenu_sink *jmenu_getsink(void);

/* ---- the About window (about.cpp) ---- */
/* The one "sysabout" object, made on first use. */
VEK_API void *sysabout_new(void);
VEK_API void sysabout_free(void *about);
/* Builds its patcher when it has none (centred on the first display). */
VEK_API void sysabout_makepatcher(void *about);

/* ---- file records of generated items ---- */
VEK_API t_jenumtable *jenumtable_new(void);
VEK_API void jenumtable_free(t_jenumtable *table);
VEK_API void jenumtable_store(t_jenumtable *table, t_atom_long id, t_fourcc type, const char *name, short path,
                              t_atom_long data);
/* 0 and the record (name into 512 bytes, data only when asked), or -1 and
 * the outputs untouched. */
VEK_API long jmenu_enumerate_getfile(t_jenumtable *table, t_atom_long id, t_fourcc *type, char *name, short *path,
                                     t_atom_long *data);
VEK_API long jmenu_enumerate_getfilebyname(t_jenumtable *table, symbol *name, t_fourcc *type, char *filename,
                                           short *path, t_atom_long *data);

/* ---- filling menus ---- */
/* Lists the folder into the menu as items of the command (see the flags);
 * typelistkind: typelist_make flags, 0 for any type; label names the
 * folder sub-menus' ids ("enumeratepath_<folder>_<label>_<path id>"). */
VEK_API void jmenu_enumerate_path(void *menu, void *command, short path, long flags, jmenu_enumfilter filter,
                                  long typelistkind, t_jenumtable *table, const char *label);
/* Calls back for i = 0, 1, ... until it answers 0; each non-zero answer
 * adds an item named by name (512 bytes) and, with a table, stores a
 * record of the data under its id. */
typedef long (*jmenu_enumcallback)(long i, void *arg, char *name, t_atom_long *data);
VEK_API void jmenu_enumerate_data(void *menu, void *command, jmenu_enumcallback callback, void *arg,
                                  t_jenumtable *table);

/* ---- folder watchers ---- */
VEK_API void jcommand_watchpath(void *command, short path, t_atom_long data);
VEK_API long jcommand_iswatchingpath(void *command, short path);
/* Stops and frees the command's watchers (the model calls it when it frees
 * a command). */
VEK_API void jcommand_unwatchall(void *command);

/* ---- documents ---- */
/* A new empty patcher named by the next untitled title, shown in a window. */
VEK_API void *jpatcher_newdefault(void);
/* The Open dialog and the opening of the chosen file. */
VEK_API void menuload(void);
/* Fills the templates list of the command (all template folders). */
VEK_API void templates_enumerate(void *menu, void *command);
/* The tables of the template and example lists (null before a fill). */
VEK_API t_jenumtable *templates_table(void);
VEK_API t_jenumtable *examples_table(void);

/* Switches tracing of messages on or off (the debugger of the kernel). */
VEK_API void trace_enable(long on);

/* Installs the messages of the "vek" object and of the patcher view (once;
 * the "vek" class registration runs it). */
VEK_API void commands_init(void);
VEK_END_C

/* The About patcher while it exists, or null. */
object *sysabout_patcher(void);
#endif
