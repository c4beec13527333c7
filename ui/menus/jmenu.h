/* The command, menu and toolbar model: every command, menu, menu item,
 * menu bar, toolbar, toolbar control and command group of the application
 * as kernel objects, read from the interface definition file and extended
 * at run time; the dispatch of a chosen item as a message to its target;
 * and the per-window menu state.
 *
 * Each `t_jmenu` owns a native menu (`_jm`) that mirrors its items one to
 * one, so a model item's position is its position in the native menu.
 * Item ids come from one counter (first id 4353) and are never reused; the
 * six edit commands keep the toolkit's standard ids. Calls answer 0 for
 * success and -1 for an unknown command; lookups answer null for unknown
 * names. Main thread only. */
#ifndef VEK_UI_MENUS_JMENU_H
#define VEK_UI_MENUS_JMENU_H
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "ui/menus/jm.h"

#ifdef __cplusplus
#include <vector>
#endif

enum { JSHORTCUT_NONE = 0, JSHORTCUT_CHAR = 1, JSHORTCUT_FKEY = 2 };

/* A parsed key equivalent: modifiers 1 shift, 2 option, 4 control (the
 * command key is implied for characters). */
typedef struct _jshortcut {
    t_atom_long key; /* the character, 16 for a function key, 9 for delete */
    short kind;
    short fkey;
    short modifiers;
    short glyph; /* 23 for delete */
} t_jshortcut;

enum {
    JCOMMAND_TOGGLE = 1,
    JCOMMAND_NOPREFSDIRTY = 2,
    JCOMMAND_OWNSUBMENU = 8,
    JCOMMAND_CHECKED = 16,
    JCOMMAND_HEADER = 512
};
enum { JMENU_GENERATED = 1, JMENU_FOLDERSUBMENU = 2, JMENU_NOPOPUP = 8 };
enum { JMENUITEM_COMMAND = 1, JMENUITEM_SUBMENU = 2, JMENUITEM_SEPARATOR = 3 };

#ifdef __cplusplus
struct t_jmenu;
struct t_jmenuitem;

/* An attribute of a command whose value moves a check mark among the
 * command's items: type "name" (by text), "number" (by the text's decimal
 * value), "index" (by position); any other type marks nothing. */
struct jcommand_attr {
    symbol *name, *type;
    atom value;
};

struct _jcommand {
    object ob;
    void *obex; /* the command's own attributes live here */
    symbol *name, *label, *target, *invmsg, *invlabel, *enummsg, *enumtarget;
    symbol *icon, *downicon, *downcaption, *caption, *cluename, *color;
    t_atom_long flags;
    t_jshortcut shortcut;
    t_atom_long state;
    t_atom_long navkey;
    t_atom_long lastid;
    std::vector<t_jmenu *> *menus;     /* menus holding plain items of this command */
    std::vector<t_jmenu *> *enummenus; /* menus it generates items into */
    std::vector<object *> *watchers;   /* folder watchers, made on first use */
    std::vector<jcommand_attr> *attrs;
};

struct t_jmenu {
    object ob;
    symbol *id, *label, *enabler, *icon, *downicon, *downcaption, *caption, *defaultcommand;
    t_atom_long navkey;
    std::vector<t_jmenuitem *> *items;
    t_atom_long flags;
    _jm *native;
};

struct t_jmenuitem {
    object ob;
    t_atom_long kind;
    t_jmenu *menu;
    t_jmenu *submenu;
    _jcommand *command;
    t_atom_long id;
    t_atom_long enabled;
    t_jshortcut shortcut;
    short position;    /* 1-based, in the menu and the native menu */
    short textchanged; /* set by jmenu_command_settext / jmenu_command_invert */
    t_atom_long flags;     /* 1: a placeholder or holder that clearing keeps */
    t_atom_long data;      /* what generated the item (a window-list item: the window) */
};

struct t_jmenubar {
    object ob;
    symbol *id;
    std::vector<t_jmenu *> *menus;
};

struct _jcontrol {
    object ob;
    symbol *id, *label, *classname, *updatemessage, *target, *extra;
    t_atom_long length, minlength;
    double initial, min, max;
    symbol *enabler;
    _jcommand *enablercommand;
    symbol *color;
    t_atom_long flags;
};

struct _jtoolbaritem {
    object ob;
    symbol *name;
    _jcommand *command;
    t_jmenu *menu;
    symbol *dragrole;
    _jcontrol *control;
};

struct t_jtoolbar {
    object ob;
    symbol *id;
    std::vector<_jtoolbaritem *> *items;
    t_atom_long flags;
};

struct t_jtoolbargroup {
    object ob;
    symbol *id, *toolbar, *toptoolbar, *lefttoolbar, *righttoolbar;
};

struct t_jcommandgroup {
    object ob;
    symbol *id;
    std::vector<symbol *> *commands;
};
#else
typedef struct _jcommand _jcommand;
typedef struct t_jmenu t_jmenu;
typedef struct t_jmenuitem t_jmenuitem;
typedef struct t_jmenubar t_jmenubar;
typedef struct _jcontrol _jcontrol;
typedef struct _jtoolbaritem _jtoolbaritem;
typedef struct t_jtoolbar t_jtoolbar;
typedef struct t_jtoolbargroup t_jtoolbargroup;
typedef struct t_jcommandgroup t_jcommandgroup;
#endif

/* The items a menu's list in the interface file may name; the rest are refused. */
#define JMENU_ITEMS_MAX 10000

VEK_BEGIN_C
/* Classes, registries and the shared separator (once). */
VEK_API void jmenu_init(void);
/* Start-up step before the class "vek" is made: its menu messages, the menu
 * model's and the windows' menu hooks, the interface file's and the menu
 * bar's installers. */
VEK_API void vekmenus_register(void);

/* ---- the interface definition file ---- */
/* The interface file of the "interfaces" folder on the search path and the
 * fixed ids of "quit", "about" and "preferences"; a start-up step. A file
 * that is missing, damaged or holds no "interface" dictionary is reported
 * by name and the built-in interface (the one shipped) is read instead. */
VEK_API void jmenu_interface_init(void);
/* -1 when not found, 0 when read or not of a readable type (a name ending
 * in ".json" always is), else an error,
 * posted with the file's name and the reason (not a regular file, larger
 * than the reader takes, not JSON, no "interface" dictionary). */
VEK_API t_vek_err jmenu_interface_fromfile(const char *name, short path);
/* The interface file shipped with the application, built in. */
VEK_API const char *jmenu_builtin_interface(void);
/* Reads an "interface" dictionary: commands, menus, the menu bar, controls,
 * command groups, toolbars and toolbar groups, and keeps it. */
VEK_API void jmenu_interface_fromdictionary(_dictionary *interface);
VEK_API _dictionary *jmenu_interface_getdictionary(void);
VEK_API t_jmenubar *jmenubar_fromdictionary(_dictionary *d, symbol *id, symbol *listkey);
/* The application menu bar read from the file, or null. */
VEK_API t_jmenubar *jmenubar_application(void);

/* ---- commands ---- */
VEK_API void jmenu_parseshortcut(const char *text, t_jshortcut *shortcut);
VEK_API _jcommand *jcommand_new(symbol *name, symbol *label, symbol *target, symbol *enumtarget, symbol *enummsg,
                                symbol *invmsg, symbol *invlabel, symbol *shortcut, t_atom_long flags, t_atom_long navkey,
                                symbol *icon, symbol *downicon, symbol *caption, symbol *downcaption,
                                symbol *cluename, symbol *color, long attrcount, _dictionary **attrs);
VEK_API _jcommand *jcommand_lookup(symbol *name);
VEK_API _jcommand *jcommand_fromid(t_atom_long id);
VEK_API t_jmenuitem *jmenuitem_fromid(t_atom_long id);
VEK_API t_jmenu *jmenu_lookup(symbol *id);
VEK_API t_jtoolbar *jtoolbar_lookup(symbol *id);
VEK_API t_jtoolbargroup *jtoolbargroup_lookup(symbol *id);
VEK_API _jcontrol *jcontrol_lookup(symbol *id);
VEK_API void jcommand_setshortcut(_jcommand *command, const char *text);
/* Frees a command made at run time and forgets its name and ids; its items
 * must have left their menus first (jmenu_clearcommands). */
VEK_API void jcommand_free(_jcommand *command);
/* Registers the command under an extra id; refused (-1) when the id is
 * taken or the command unknown. */
VEK_API long jmenu_command_setid(symbol *name, t_atom_long id);

/* ---- menus and items ---- */
VEK_API t_jmenu *jmenu_new(symbol *id, symbol *label, symbol *enabler, symbol *icon, symbol *downicon,
                           symbol *caption, symbol *downcaption, symbol *defaultcommand, t_atom_long navkey,
                           t_atom_long flags, long count, atom *names);
VEK_API t_jmenu *jmenu_fromdictionary(_dictionary *d);
VEK_API t_jmenuitem *jmenu_add(t_jmenu *menu, _jcommand *command);
VEK_API t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, _jcommand *command);
VEK_API void jmenu_addseparator(t_jmenu *menu);
VEK_API void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text);
VEK_API void jmenu_addsymarray(t_jmenu *menu, long count, atom *names);
VEK_API t_jmenubar *jmenubar_new(symbol *id, long position, long count, atom *names);
VEK_API void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, long position);

/* ---- state ---- */
VEK_API long jmenu_command_enable(symbol *name, long state);
VEK_API long jcommand_enable(_jcommand *command, long state);
VEK_API void jmenu_command_enableall_fortarget(symbol *target, long state);
VEK_API void jmenuitem_enable(t_jmenuitem *item, long state);
VEK_API void jmenu_enableitem(t_jmenu *menu, long position, long state);
VEK_API void jmenu_checkitem(t_jmenu *menu, long position, long state);
VEK_API void jmenuitem_getcheck(t_jmenuitem *item, long *state);
VEK_API long jmenu_command_setstate(symbol *name, long state);
VEK_API long jmenu_command_getstate(symbol *name, long *state);
VEK_API long jmenu_command_settext(symbol *name, const char *text);
VEK_API long jmenu_command_invert(symbol *name, long which);
VEK_API void jmenuitem_setshortcut(t_jmenuitem *item);
VEK_API void jmenu_inhibitupdates(long flag);
VEK_API long jmenu_updatesinhibited(void);
/* The native text of an item ("" without a menu), into 256 bytes. */
VEK_API void jmenuitem_gettext(t_jmenuitem *item, char *buffer);

/* ---- generated items ---- */
VEK_API void jmenu_enumerate(t_jmenu *menu, _jcommand *command);
VEK_API t_atom_long jmenu_addenum(t_jmenu *menu, _jcommand *command, const char *text);
VEK_API t_atom_long jmenu_addenum2(t_jmenu *menu, _jcommand *command, const char *text, t_jmenuitem **item);
VEK_API t_atom_long jmenu_addenum3(t_jmenu *menu, _jcommand *command, const char *text, t_jmenuitem **item,
                               long enabled);
VEK_API void jmenu_clearcommands(t_jmenu *menu, _jcommand *command);
VEK_API void jmenu_clearenums(t_jmenu *menu, _jcommand *command);
VEK_API void jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *target);
VEK_API void jmenu_invalidate(t_jmenu *menu, object *target);

/* ---- toolbars ---- */
VEK_API t_jtoolbar *jtoolbar_new(symbol *id, long count, atom *names);
VEK_API t_jtoolbargroup *jtoolbargroup_new(symbol *id, symbol *toolbar, symbol *top, symbol *left, symbol *right);
VEK_API t_jcommandgroup *jcommandgroup_new(symbol *id, long count, atom *names);
VEK_API long jcommandgroup_contains(symbol *groupid, symbol *name);
VEK_API void jtoolbar_funall(t_jtoolbar *toolbar, method fn, void *arg);
VEK_API void jtoolbaritem_getname(_jtoolbaritem *item, symbol **name);
VEK_API void jtoolbaritem_getlabel(_jtoolbaritem *item, symbol **label);
VEK_API long jtoolbaritem_getstatus(_jtoolbaritem *item, object *target, long *state, long *enabled);
VEK_API void jtoolbaritem_processclick(_jtoolbaritem *item, object *window, object *target, long menuclick,
                                       double x, double y);

/* ---- dispatch and menu state ---- */
VEK_API long interface_process(t_atom_long id, object *window);
VEK_API long jmenu_process(t_atom_long id, object *window);
VEK_API long jmenuitem_process(_jcommand *command, t_jmenuitem *item, t_atom_long id, object *window);
VEK_API long jmenu_processitem(t_jmenu *menu, t_atom_long id, object *window);
VEK_API void jmenu_popup(t_jmenu *menu, object *window, double x, double y, symbol *name);
/* Pops up a plain list of names for the object's window at (x, y): "-" is
 * a separator, "(name" a disabled name. The index of the name chosen, or
 * -1 (nothing chosen, or the object has no window). */
VEK_API t_atom_long jmenu_proxy_popup(long count, symbol **names, object *o, double x, double y);
/* A popup menu of the drawing API (ui/popupmenu/jpopupmenu.h) holding the
 * menu's items, each carrying the model item's id. */
VEK_API struct t_jpopupmenu *jpopupmenu_makefromjmenu_idbased(t_jmenu *jmenu, const _jrgba *textcolor,
                                                              const _jrgba *headercolor);
VEK_API object *jmenu_gettargetwind(void);
VEK_API void jmenu_cleartargetwind(object *window);
VEK_API long jmenu_showcmdclue(t_atom_long id);
VEK_API void jmenu_update(t_jmenu *menu, object *target);
VEK_API void jmenu_updatecommand(t_jmenuitem *item, object *target);
VEK_API long jcommand_getenable(_jcommand *command, object *target);
VEK_API void interface_setmenus_forwindow(object *window, _jm *native);
VEK_API void interface_setmenus_default(void);
VEK_API object *interface_gettopwindow(void);
VEK_API object *interface_gettopnonfloatingwindow(void);
VEK_API void interface_listwindows(t_jmenu *menu, _jcommand *command);
VEK_API void interface_selectwindow_fromcmd(t_atom_long id);
VEK_API void interface_menubar_process(t_atom_long id);
/* While on, the edit commands stay enabled (a file chooser is up). */
VEK_API void interface_editmenuoverride_enable(long on);
VEK_API long interface_editmenuoverride_enabled(void);
/* Installs the application bar (the first pass of the main-thread pump). */
VEK_API void jmenu_startup(void);
VEK_END_C
#endif
