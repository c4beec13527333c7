/* The kernel's callback interfaces to the application layer beyond the core
 * one (kernel/interfaces.h): the patcher layer's services, file dialogs,
 * modifier keys, box views, the text editor, fonts, patcher workspaces,
 * snapshots and mappings, the file database, preferences, projects, text
 * fields, window closing, collectives, the forwarding box of patchers, the
 * parameter system, the styles and the defaults registry, the environment
 * around documents, the menus' interface file and help by class name.
 *
 * Each interface is an abstract class whose slot order is fixed; the
 * application installs one implementation of each before the kernel starts
 * and never changes it. A forwarder loads its interface's pointer at every
 * call; while none is installed (a kernel test, the headless runner) it
 * does nothing and answers zero or null. The forwarders of the Shift and
 * Command keys and of the text editor are the loader's (kernel/files/
 * loader.h), which the application points at these interfaces. */
#ifndef VEK_KERNEL_APPINTERFACES_H
#define VEK_KERNEL_APPINTERFACES_H
#include "kernel/files/fileformat.h"
#include "kernel/types.h"

#ifdef __cplusplus
/* These tags stay incomplete here, because the signatures below pass such records around by
   pointer alone. A caller can hold and hand on a _jbox or _jpatcher pointer, but needs the header
   that defines the record to read a field or take its size. Everything from here to the end is
   compiled as C++ only; a C file that includes this header gets just the two includes above. */
typedef struct _jbox _jbox;
typedef struct _jpatcher _jpatcher;
typedef struct _jpatchercontroller _jpatchercontroller;
typedef struct _textfield _textfield;
typedef struct _fillspec _fillspec;
typedef struct _jpath t_jpath;
typedef struct _jgraphics t_jgraphics;
/* Declared without a typedef, so the signatures below spell it struct jfont_record. The font calls
   hand out and take back pointers to it, and nothing in this header depends on its contents. */
struct jfont_record; /* t_jfont of the drawing layer */
/* A common pointer type for callbacks whose real signatures differ, used for preference getters,
   setters and notify functions. Cast the function to it when passing, and cast it back to its true
   type before calling: C++ leaves a call through a mismatched function type undefined. */
typedef void *(*vek_generic_fn)(void *);

/* Calls reach an implementation by position in the virtual table, so the number beside each method
   is part of the binary contract. Put a new method after the last one: inserted between slots 3
   and 4, it would send an already compiled call for slot 4 to the new method. A virtual destructor
   would take up slots as well, which is one reason to leave the list as it is; without one, an
   implementation must not be deleted through this type. */
class vekpatcher_interface {
public:
    virtual object *jmouse_getobject() = 0;                                                                   /* 0 */
    /* This and the next slot are the two directions of one exchange, reading box groups from a
       dictionary and adding them to one. A key written by one has to be understood by the other,
       so change the two implementations together. */
    virtual void jboxgroup_restorefromdictionary(object *patcher, _dictionary *d) = 0;                        /* 1 */
    virtual void jboxgroup_appendtodictionary(object *patcher, _dictionary *d) = 0;                           /* 2 */
    virtual long jbox_invalidate_layer(object *box, object *view, symbol *layer) = 0;                         /* 3 */
    /* The result comes back through colour, since the method returns nothing. A caller that may
       run without an implementation should set the colour first, or it goes on to read an
       uninitialised value. */
    virtual void fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *colour) = 0;      /* 4 */
    /* Here name is a plain char pointer and not a const one, so the implementation is allowed to
       write into it. Pass a writable buffer, never a string literal. */
    virtual long appbuilder_logfile_forstandalonecopy(char *name, short path, unsigned int type) = 0;         /* 5 */
    virtual void *packages_getserverpackages() = 0;                                                           /* 6 */
    /* The answer is an identifier carried in a pointer-sized value. Treat it as opaque and compare
       it or pass it on; null is what a caller sees when no application is installed. */
    virtual void *snippet_file_to_dbid(const char *name, short path) = 0;                                     /* 7 */
    virtual void templates_applyattributes(object *o, symbol *templatename) = 0;                              /* 8 */
    virtual object *templates_loaddefault(symbol *kind) = 0;                                                  /* 9 */
    virtual long recent_add(char *name, short path, unsigned int type, short flags) = 0;                      /* 10 */
    /* This and the next slot let kernel code give up drawing objects whose types are incomplete
       here. The kernel cannot delete them itself, since it knows neither their size nor how they
       were made. After the call the pointer must not be used again. */
    virtual void jgraphics_path_destroy(t_jpath *path) = 0;                                                   /* 11 */
    virtual void jgraphics_destroy(t_jgraphics *g) = 0;                                                       /* 12 */
    /* The text that results is handed back through result, as a pointer and not as a copy into the
       caller's buffer. Set *result to null before the call, so that a run without an application
       leaves something that can be tested. */
    virtual long jdialog_showtext(const char *prompt, const char *text, long flags, const char **result) = 0; /* 13 */
    /* a new untitled patcher for the user, shown: the default template when there is one */
    virtual object *jpatcher_newdefault() = 0; /* 14 */
    /* the next untitled window title, shared by patchers and text windows; the counter advances */
    virtual const char *jwind_nextuntitled() = 0; /* 15 */
};

/* The three saveas_ setters take no dialog handle, so what they set is state held by the
   implementation between calls. Call them before the save dialog they are meant for, with no other
   save dialog in between. The dialogs report through name, path and outtype, and the short they
   return is the status. */
class interface_dialog {
public:
    /* The typelist array must hold at least numtypes entries, because its length is given by that
       count alone. No size is passed for name either, so the caller's buffer has to be large
       enough for whatever file name the kernel's file layer can produce. */
    virtual short open_dialog(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                              short numtypes) = 0;              /* 0 */
    virtual void saveas_promptset(const char *prompt) = 0;      /* 1 */
    virtual void saveas_autoextension(bool on) = 0;             /* 2 */
    virtual void saveas_setselectedtype(unsigned int type) = 0; /* 3 */
    virtual short saveasdialog_extended(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                        short numtypes) = 0; /* 4 */
    /* Does the work of slot 4 with the file layer's own type records: a _filetypelist carries the
       list, so there is no separate count, and the chosen type comes back as a _filetype. The two
       outtype parameters are therefore not interchangeable. */
    virtual short saveasdialog_extended_filetypelist(char *name, short *path, _filetype *outtype,
                                                     const _filetypelist *list) = 0; /* 5 */
    virtual short getfolder(short *path) = 0;                                        /* 6 */
    virtual void dialog_setkey(unsigned int key) = 0;                                /* 7 */
};

/* Each method answers for the moment of the call and takes no event, so the answer may change
   between two calls. Code that tests the same key twice in one action should read it once and keep
   the value, or the two halves of the action can disagree. */
class input_state_interface {
public:
    virtual bool CmdPeriodDown() = 0;         /* 0 */
    virtual bool OptionKeyDown() = 0;         /* 1 */
    virtual bool ShiftKeyDown() = 0;          /* 2 */
    virtual bool CmdKeyDown() = 0;            /* 3 */
    virtual bool AnyKeyDown() = 0;            /* 4 */
    virtual bool CurrentOptionKeysDown() = 0; /* 5 */
    /* The one query here that takes an argument. The key is a short, so a wider key value is cut
       down before the implementation sees it. */
    virtual bool IsKeyDown(short key) = 0;    /* 6 */
    virtual bool CtrlKeyDown() = 0;           /* 7 */
    virtual bool AlphaLockDown() = 0;         /* 8 */
    virtual bool IsLeftMouseButtonDown() = 0; /* 9 */
};

/* These slots let kernel code act on what a box shows without knowing any view class: it names the
   box, and the implementation finds the views that belong to it. */
class interface_jboxview {
public:
    /* The attributes go into the dictionary the caller supplies, while the matching restore in
       slot 2 receives just the box. The implementation therefore has to find the cached values
       again starting from the box, and the box must still be alive at that point. */
    virtual long jboxview_cachejboxviewattributes(_jbox *box, _dictionary *d) = 0;     /* 0 */
    virtual bool jboxview_can_display_containingview(_jbox *box) = 0;                  /* 1 */
    virtual void jboxview_restorejboxviewattributes(_jbox *box) = 0;                   /* 2 */
    virtual void jboxview_updatescrollbars(_jbox *box) = 0;                            /* 3 */
    virtual void jboxview_notifybgcolor(_jbox *box) = 0;                               /* 4 */
    virtual long jboxview_dictionary_appendattributes(_jbox *box, _dictionary *d) = 0; /* 5 */
};

/* Two ways to give the editor its content: slot 0 takes a file by name and path, slot 1 takes a
   binbuf that is already in memory. Slot 0 has a result to check and slot 1 has none. */
class interface_jed {
public:
    virtual long jed_openfile(const char *name, short path) = 0; /* 0 */
    virtual void jed_binbuf(void *binbuf) = 0;                   /* 1 */
};

/* A font made by slot 0 is given up through slot 1, and slot 2 reads it in between. The record is
   opaque to the kernel, so a font must go back to the same implementation that made it and not to
   a general free function. */
class interface_jfont {
public:
    virtual struct jfont_record *jfont_create(const char *family, long slant, long weight, double size) = 0; /* 0 */
    virtual void jfont_destroy(struct jfont_record *font) = 0;                                               /* 1 */
    /* A ratio is normally used as a factor or divisor. Zero is the answer when no drawing layer is
       installed, so test for it before dividing. */
    virtual double jfont_get_heighttocharheightratio(struct jfont_record *font) = 0;                         /* 2 */
    virtual short fontinfo_getnumber(symbol *name) = 0; /* 3: the font list's number, -1 not found */
};

/* The methods mix two pointer types, object and _jpatcher. The compiler does not convert between
   unrelated types by itself, so check which one a slot wants before adding a cast; a cast silences
   the compiler whether or not it is right. */
class interface_jpatcher {
public:
    /* It takes two objects that are easily swapped, since both are plain object pointers: owner
       comes before the message and o after it. The compiler accepts either order. */
    virtual void jpatcher_error_obtrusive_owner(_jpatcher *patcher, object *owner, const char *message, object *o,
                                                long flags, const char *link, const char *url, symbol *key) = 0; /* 0 */
    virtual char jpatcher_get_outletsdisabled(object *patcher) = 0;                                              /* 1 */
    /* To disable outlets for a while, read the flag with slot 1 first and put that value back
       afterwards instead of writing 0. With nested use the outer caller reads 0 and sets 1, the
       inner one reads 1, sets 1 and puts back 1, and the outer one puts back 0. Writing 0 in the
       inner caller would enable the outlets too early. */
    virtual void jpatcher_set_outletsdisabled(object *patcher, char disabled) = 0;                               /* 2 */
    virtual object *jpatcher_get_toppatcher(object *patcher) = 0;                                                /* 3 */
    /* The saved state arrives as a _hashtab, unlike the toolbar and dependency slots below, which
       use a _dictionary. The two are different types and one cannot stand in for the other. */
    virtual long jpatcher_workspace_vft_restore(_jpatcher *patcher, _hashtab *state) = 0;                        /* 4 */
    virtual void jpatcher_workspace_recoveredits(_jbox *box) = 0;                                                /* 5 */
    virtual void jpatcher_workspace_add(_jpatcher *patcher) = 0;                                                 /* 6 */
    virtual void *jpatcher_workspace_remove(_jpatcher *patcher) = 0;                                             /* 7 */
    /* Slots 8 and 9 form a pair that writes to and reads from a dictionary. A change to the keys
       on one side needs the same change on the other, and also has to cope with dictionaries
       stored before it. */
    virtual void jpatcher_toolbarmods_appendtodictionary(_jpatcher *patcher, _dictionary *d) = 0;                /* 8 */
    virtual void jpatcher_toolbarmods_fromdictionary(_jpatcher *patcher, _dictionary *d) = 0;                    /* 9 */
    virtual void jpatcher_cleardependencies(_jpatcher *patcher) = 0;   /* 10 */
    virtual void jpatcher_cleardependencylist(_jpatcher *patcher) = 0; /* 11 */
    /* This slot and the next two return a pointer-sized answer where a status might be expected.
       Do not read an error code into it or dereference it without knowing the implementation; null
       is also what comes back with no application installed. */
    virtual void *jpatcher_doappenddependencycachetodictionary(_jpatcher *patcher, _dictionary *d,
                                                               long flags) = 0;         /* 12 */
    virtual void *jpatcher_savedependencies(_jpatcher *patcher, _dictionary *d) = 0;    /* 13 */
    virtual void *jpatcher_restoredependencies(_jpatcher *patcher, _dictionary *d) = 0; /* 14 */
};

/* Each slot takes the controller first and, for snapshots and parameter banks, the object
   concerned second. The kernel holds no snapshot data of its own here: it passes names, positions
   and dictionaries, and the implementation applies them. */
class interface_jpatchercontroller {
public:
    /* A new snapshot is given by its dictionary and has no name parameter, while slots 1 to 4 find
       an existing snapshot by name. Slots 2 and 3 also take an index, which is the position to act
       on and not a count. */
    virtual void jpatchercontroller_addsnapshot(_jpatchercontroller *c, object *o, _dictionary *d,
                                                long flags) = 0; /* 0 */
    virtual void jpatchercontroller_replacesnapshot(_jpatchercontroller *c, object *o, symbol *name,
                                                    _dictionary *d) = 0; /* 1 */
    virtual void jpatchercontroller_deletesnapshot(_jpatchercontroller *c, object *o, symbol *name,
                                                   long index) = 0; /* 2 */
    virtual void jpatchercontroller_movesnapshot(_jpatchercontroller *c, object *o, symbol *name,
                                                 long index) = 0; /* 3 */
    /* Three symbols stand side by side here: name plays the same part as in the neighbouring
       slots, followed by the old and the new name. All have the same type, so swapping the last
       two compiles and would ask for the rename in reverse. */
    virtual void jpatchercontroller_namesnapshot(_jpatchercontroller *c, object *o, symbol *name, symbol *oldname,
                                                 symbol *newname) = 0;                                /* 4 */
    virtual void jpatchercontroller_autosavesnapshot(_jpatchercontroller *c, object *o, char on) = 0; /* 5 */
    virtual long jpatchercontroller_insidetransaction(_jpatchercontroller *c) = 0;                    /* 6 */
    /* Begin and end form a bracket. The end call receives neither the name nor the pointer that
       begin returned, so the controller can match the two by order alone. Each begin needs exactly
       one end on every way out, early returns included, or later edits land inside a bracket that
       was never closed. */
    virtual void *jpatchercontroller_wrapper_begin(_jpatchercontroller *c, symbol *name) = 0;         /* 7 */
    virtual void *jpatchercontroller_wrapper_end(_jpatchercontroller *c, long flags) = 0;             /* 8 */
    virtual void jpatchercontroller_mapping_state(_jpatchercontroller *c, _dictionary *d) = 0;        /* 9 */
    /* An update needs both dictionaries, because the old one tells which mapping is meant and the
       new one what it becomes. Create and delete, in the two slots after this, make do with one
       dictionary and a byte of flags. */
    virtual long jpatchercontroller_mapping_update(_jpatchercontroller *c, _dictionary *olddict,
                                                   _dictionary *newdict) = 0; /* 10 */
    virtual long jpatchercontroller_mapping_delete(_jpatchercontroller *c, _dictionary *d,
                                                   unsigned char flags) = 0; /* 11 */
    virtual long jpatchercontroller_mapping_create(_jpatchercontroller *c, _dictionary *d,
                                                   unsigned char flags) = 0; /* 12 */
    /* The contents of the bank are the argc atoms at argv, so argv may be null only when argc is
       0. Editing a bank in slot 15 takes the same arguments, while deleting one in slot 14 needs
       just its number. */
    virtual long jpatchercontroller_parameterbanks_newbank(_jpatchercontroller *c, object *o, long bank, symbol *name,
                                                           long argc, atom *argv) = 0; /* 13 */
    virtual long jpatchercontroller_parameterbanks_deletebank(_jpatchercontroller *c, object *o,
                                                              long bank) = 0; /* 14 */
    virtual long jpatchercontroller_parameterbanks_editbank(_jpatchercontroller *c, object *o, long bank, symbol *name,
                                                            long argc, atom *argv) = 0; /* 15 */
};

/* Files are named by a string and folders by a short path number, so adding and removing look
   different for the two. There is no handle for the database: what these calls switch on or open
   is shared by all users of the installed implementation. */
class interface_vekdb {
public:
    /* The result is a status, and the identifier of the file is written through id. Check the
       status before using the identifier, and give id a starting value for runs where nothing is
       installed. */
    virtual long vekdb_addfile(const char *name, long *id) = 0;                   /* 0 */
    virtual long vekdb_addfolder(short path) = 0;                                 /* 1 */
    virtual void vekdb_enablenotifications(long on) = 0;                          /* 2 */
    /* Input and output are separate parameters, and no length goes with out. The caller must
       supply a buffer that can take the converted name, which need not be as short as the one
       passed in. */
    virtual void *vekdb_pathname_conform(const char *in, char *out) = 0;          /* 3 */
    virtual long vekdb_removefile(const char *name) = 0;                          /* 4 */
    virtual void vekdb_removefolder(short path) = 0;                              /* 5 */
    /* Start and end take no argument and return nothing, so a caller learns of no failure here and
       has no handle to close later. Put the end call on every path that follows a start, error
       paths as well; a forgotten one leaves the shared database inside the transaction for whoever
       comes next. */
    virtual void vekdb_transaction_start() = 0;                                   /* 6 */
    virtual void vekdb_transaction_end() = 0;                                     /* 7 */
    virtual void vekdb_update_setready(long ready) = 0;                           /* 8 */
    /* Import takes a whole _atomarray of names at once, while the next two slots add or remove a
       single name. Use import for many names and slot 12 to ask about one of them. */
    virtual void vekdb_user_singleton_import(_atomarray *names) = 0;              /* 9 */
    virtual void vekdb_user_singleton_add(const char *name) = 0;                  /* 10 */
    virtual void vekdb_user_singleton_remove(const char *name) = 0;               /* 11 */
    virtual long vekdb_user_singleton_exists(const char *name) = 0;               /* 12 */
    virtual void *vekdb_user_singleton_getall() = 0;                              /* 13 */
    virtual void *vekdb_getlistener() = 0;                                        /* 14 */
    /* The caller provides both dictionaries: query is const and is not changed through this
       pointer, and result is the one to be filled. The long that is returned goes with it, so an
       empty result and a failed search can be told apart. */
    virtual long vekdb_search(_dictionary *result, const _dictionary *query) = 0; /* 15 */
};

/* The font answers are defaults for kernel code that has to make text without asking the user.
   They are read at the time of use, so a name or size kept from an earlier call can differ from
   the present setting. */
class interface_preferences {
public:
    virtual symbol *preferences_getdefaultfontname() = 0;                                                    /* 0 */
    virtual symbol *preferences_getsystemfontname() = 0;                                                     /* 1 */
    virtual double preferences_getdefaultfontsize() = 0;                                                     /* 2 */
    /* Both argc and argv are passed by address, with argv one level deeper, so the implementation
       can hand back a new count and a new array of atoms. Start with a count of 0 and a null
       array, so that a loop over the result does nothing when no answer was written. */
    virtual long preferences_attr_gettemplate_enum(object *o, void *attribute, long *argc, atom **argv) = 0; /* 3 */
    /* Getter and setter arrive in the generic function type, so the type string and the real
       signatures must agree: nothing checks at compile time that a getter fits the type named
       beside it. Five of the parameters are plain strings in a row, which makes their order worth
       a second look. */
    virtual void *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                     const char *category, long attrflags, vek_generic_fn getter, vek_generic_fn setter,
                                     long flags) = 0; /* 4 */
    /* An option is bound to a char owned by the caller, passed by address, and to a notify
       function. Use storage that lasts as long as the program and never a local variable, because
       this interface has no call that withdraws an option once it is defined. */
    virtual void *preferences_defineoption(const char *name, const char *label, const char *category, char *storage,
                                           vek_generic_fn notify, long flags) = 0; /* 5 */
};

/* Answers come in two kinds: short numbers for folders and volumes, and objects for new projects.
   The project objects are returned as plain object pointers, so their class stays unknown to the
   kernel. */
class interface_project {
public:
    virtual short project_getdefaultpotentialvol(bool create) = 0; /* 0 */
    /* Here name and path are both input and possible output: name is writable and path is a
       pointer, so the place found can replace the place asked for. Keep a copy of the original
       values if they are needed after the call. */
    virtual long project_object_locatefile(object *o, char *name, short *path, unsigned int *outtype,
                                           const unsigned int *typelist, long numtypes, long flags) = 0; /* 1 */
    virtual object *project_newfrompatcherdictionary(object *patcher, _dictionary *d) = 0;               /* 2 */
    virtual object *project_newfromdevicepatcher(symbol *name, object *patcher) = 0;                     /* 3 */
    virtual short project_getpackagepath(const char *name) = 0;                                          /* 4 */
};

/* The text field stays opaque to the kernel, which sets its text and asks for sizes. Layout
   answers depend on the text held at the time, so set the text first and measure afterwards. */
class interface_textfield {
public:
    virtual long textfield_settext(_textfield *tf, const char *text) = 0; /* 0 */
    /* One line is asked about per call, and five values come back through pointers. There is no
       status, so a caller that can run without an application should set all five beforehand and
       choose values it can do arithmetic with. */
    virtual void textfield_getlayoutinfo(_textfield *tf, long line, double *x, double *y, long *count, double *width,
                                         double *height) = 0;                                              /* 1 */
    virtual long textfield_sizeboxtofittext(_textfield *tf, symbol *how, double width, double height) = 0; /* 2 */
};

class interface_wind {
public:
    /* The message and its explanation are separate strings, followed by up to three button labels.
       The returned short tells which way the user went; zero also comes back when no application
       is there to ask, so do not let zero alone stand for consent to something that cannot be
       undone. */
    virtual short wind_advise_explain(object *window, const char *message, const char *explanation, const char *button1,
                                      const char *button2, const char *button3) = 0; /* 0 */
    /* Clean concerns one owner and returns nothing, whereas slot 2 asks about all windows and does
       have an answer. A check before quitting needs slot 2. */
    virtual void wind_clean(object *owner) = 0;                                      /* 1 */
    virtual long wind_allclean() = 0;                                                /* 2 */
    virtual void wind_quit() = 0;                                                    /* 3 */
};

/* Collectives are reached in two ways: by object, once slot 1 has turned a volume number into one,
   or by a file name with a path number. Slots 2, 3, 4 and 10 need the object, so test the result
   of slot 1 for null before going on to them. */
class interface_xpcoll {
public:
    /* Unlike the object-based slots, this one reports through three outputs, outpath, outtype and
       outname, and leaves the searched name const. The typelist array holds numtypes entries, and
       no size is passed for outname, so the buffer must be big enough for any file name that can
       come back. */
    virtual short xpcoll_filesearch(const char *name, short path, short *outpath, unsigned int *outtype,
                                    const unsigned int *typelist, short numtypes, char *outname) = 0; /* 0 */
    virtual object *xpcoll_fromvolid(short volume) = 0;                                               /* 1 */
    virtual short xpcoll_getpath(object *collective) = 0;                                             /* 2 */
    virtual short xpcoll_getvol(object *collective) = 0;                                              /* 3 */
    virtual short xpcoll_gettemppath_forinstance(object *collective) = 0;                             /* 4 */
    virtual short xpcoll_gettype(const char *name, short path, const unsigned int *typelist, short numtypes,
                                 unsigned int *outtype) = 0;                                        /* 5 */
    /* The file comes back through a double pointer, since the _filestruct is made by the
       implementation and the returned long is the status. Use *file only after a good status, and
       set it to null beforehand. */
    virtual long xpcoll_openfile(const char *name, short path, _filestruct **file, short mode) = 0; /* 6 */
    virtual short xpcoll_sourcetype(char *name, short path) = 0;                                    /* 7 */
    virtual short xpcoll_voltoname(short volume, char *name) = 0;                                   /* 8 */
    virtual short xpcoll_extload(char *name, symbol *classname, short path) = 0;                    /* 9 */
    virtual void *xpcoll_getnamedentry(object *collective, symbol *name) = 0;                       /* 10 */
};

/* The patcher layer's tie to the forwarding box "thispatcher" of the
 * built-in objects: its class and its second outlet while it forwards a
 * message to its patcher (null otherwise). Installed by the built-in
 * objects (objects/objects.cpp) when they are linked. */
class interface_thispatcher {
public:
    virtual void thispatcher_initclass() = 0;      /* 0 */
    /* The outlet is valid just while a message is being forwarded, so ask for it at the moment of
       sending and do not keep it. A null answer is normal and means there is nowhere to send. */
    virtual outlet *thispatcher_getoutlet2() = 0;  /* 1 */
};

/* The parameter system's answers to the patcher layer and the kernel: the
 * parameter hub of a hub-holder patcher (made when create is non-zero), and
 * the set-up of a parameter-capable class and of a new object of one.
 * Installed by the parameter library's start-up step (parameter_init,
 * parameters/parameters.h); without it there is no hub and classes stay
 * plain. */
class interface_parameters {
public:
    /* With create zero this is a pure question, and null means the patcher has no hub yet. Code
       that merely looks, for example while closing or saving, should pass 0, or it would bring a
       hub into being as a side effect. */
    virtual object *parameter_get_hub_for_patcher(object *patcher, long create) = 0; /* 0 */
    /* Class set-up and object set-up are separate steps and belong in that order: slot 1 prepares
       the class once, and slot 2 is for each new object of a class so prepared. */
    virtual long class_parameter_init(vekclass *c) = 0;                             /* 1 */
    virtual long object_parameter_alloc(object *o) = 0;                             /* 2 */
    /* a top-level patcher's snapshot list (the list is the parameter layer's object) */
    virtual object *snapshotlist_setup(object *owner, symbol *name, symbol *origin, long typecount, symbol **types,
                                       _dictionary *saved, char autosave) = 0;   /* 3 */
    /* The list argument of this slot and the four after it is the object that slot 3 returned. The
       patcher layer keeps that pointer without knowing its class. Slot 3 can also take a saved
       dictionary, which is how a list written by this slot finds its way back. */
    virtual long snapshotlist_appendtodictionary(object *list, _dictionary *d) = 0; /* 4 */
    virtual void snapshotlist_rewriteorigin(object *list, symbol *origin) = 0;      /* 5 */
    virtual long snapshotlist_initial_restore(object *list) = 0;                    /* 6 */
    virtual void snapshotlist_deleteallsnapshots(object *list) = 0;                 /* 7 */
    virtual long snapshotlist_devalidate_snapshot(object *list) = 0;                /* 8 */
};

/* The style layer's answers to the patcher layer: the classes it makes
 * with the patcher classes, the style attributes of the patcher class and
 * of boxes, a patcher's local styles and colours in its document, and the
 * styles a paste brings. Installed by the style library
 * (style_install_interfaces, style/style.h); without it a patcher has no
 * styles: nothing inherits, no style is written or merged, and the
 * forwarders answer 0, null or (the style-map name) the name asked for. */
class interface_style {
public:
    /* Slots 0 to 2 make classes and slot 3 adds style attributes to the patcher class, so they
       belong to class set-up. The slots after them work on attributes, boxes or patchers and rely
       on that set-up having been done. Objects are mostly passed as void pointers, so the compiler
       will not notice a box given where a patcher is wanted. */
    virtual void style_initclass() = 0;                                                            /* 0 */
    virtual void jcolor_initclass() = 0;                                                           /* 1 */
    virtual void jcolorlistener_initclass() = 0;                                                   /* 2 */
    virtual void jpatcher_class_style_init(vekclass *c) = 0;                                       /* 3 */
    virtual void jpatcher_initstyle(void *patcher) = 0;                                            /* 4 */
    virtual long attribute_isstyleattr(void *attr) = 0;                                            /* 5 */
    /* Reports failure as a t_vek_err, unlike the neighbouring questions, which answer a long used
       as true or false. Testing it like one of those would turn the meaning round, because zero is
       the good result of an error code. */
    virtual t_vek_err class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags) = 0; /* 6 */
    virtual void object_dynamiccolor_postprocess(void *o, _dictionary *d) = 0;                     /* 7 */
    virtual long object_attr_isstyleattr(void *o, symbol *name) = 0;                               /* 8 */
    /* Reading and setting the inherited flag are two slots with the same object and attribute
       name. An inherited value comes from a style and not from the box itself, so code that stores
       a value of the box's own has to consider this flag too. */
    virtual long object_attr_getinherited(void *o, symbol *name) = 0;                              /* 9 */
    virtual long object_attr_setinherited(void *o, symbol *name, long flag) = 0;                   /* 10 */
    virtual long object_attr_dynamiccolor_equalsdefault(void *o, symbol *name) = 0;                /* 11 */
    virtual void dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *d) = 0;          /* 12 */
    virtual long object_hasstyle(void *o) = 0;                                                     /* 13 */
    /* Returns a name and not a flag: the name under which the style map knows the attribute. Where
       there is no separate name the caller can go on with the one it asked about, which is why the
       answer without a style library is that same symbol and not null. */
    virtual symbol *object_attr_attrname_forstylemap(void *o, symbol *name) = 0;                   /* 14 */
    virtual void object_style_init(void *box) = 0;                                                 /* 15 */
    virtual void object_attr_style_process(void *box, _dictionary *d) = 0;                         /* 16 */
    /* Two results come out of one call, the returned long and *conflict. Set *conflict to 0 before
       calling, since it is not written when no style library is there to do so. */
    virtual long style_mergetopatcher(void *patcher, _dictionary *style, long *conflict) = 0;      /* 17 */
    virtual void style_applydifferences(void *patcher, void *box, symbol *stylename,
                                        _dictionary *style) = 0;                               /* 18 */
    /* Slots 19 to 22 serve a single paste: prepare the patcher, merge the styles that came along,
       adjust the pasted boxes, then finish. The dictionary returned by the merge in slot 21 is of
       the kind slot 22 takes as conflicts, so the merge has to come before the boxes are treated. */
    virtual void jpatcher_prepastestyles(void *patcher) = 0;                                   /* 19 */
    virtual void jpatcher_postpastestyles(void *patcher) = 0;                                  /* 20 */
    virtual _dictionary *style_pastemerge(void *patcher, long count, atom *styles) = 0;        /* 21 */
    virtual void style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes) = 0; /* 22 */
    /* Styles and style colours are written to the document by separate slots, 23 and 24, into the
       same dictionary pd. Saving a patcher needs both calls; slot 25 reads the colours back. */
    virtual void style_writestyles(void *patcher, _dictionary *pd) = 0;                        /* 23 */
    virtual void jpatcher_stylecolors_appendtodictionary(void *patcher, _dictionary *pd) = 0;  /* 24 */
    virtual void jpatcher_stylecolors_fromdictionary(void *patcher, _dictionary *pd) = 0;      /* 25 */
};

/* The registry of class defaults ("defaults") as the patcher layer reaches
 * it: the global instance a patcher attaches to, the registered value of an
 * attribute, whether an object's value is the registered one, the
 * registration of a class's named defaults, and a patcher's answer to the
 * registry's "defaultvaluechanged" and "defaultupdatetransaction".
 * Installed by the style library with the styles (style_install_interfaces,
 * style/style.h); without it there are no registered defaults. */
class interface_defaults {
public:
    virtual void *defaults_getinstance() = 0;                                                             /* 0 */
    /* The value comes back as *ac atoms at *av, and *mustfree tells whether the caller has to free
       them. Start with a count of 0, a null pointer and 0 for mustfree; then, without a registry,
       nothing is read and nothing is freed. Ignoring the flag would either leak the array or free
       one that belongs to the registry. */
    virtual t_vek_err defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av,
                                               char *mustfree) = 0;                                       /* 1 */
    virtual long defaults_comparevalue(void *o, symbol *name) = 0;                                        /* 2 */
    virtual void defaults_register(vekclass *c, void *attr) = 0;                                          /* 3 */
    /* The registry's messages reach the patcher through this slot, so a patcher's notify method
       can pass on what it received without knowing the message names. The arguments are the usual
       ones of a notification: message, sender and data. */
    virtual void defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data) = 0;       /* 4 */
};

/* The environment around documents as the patcher layer asks it: the user
 * history of a class, each entry whose text contains text passed to fn
 * with its date (larger is more recent), in history order; and the
 * application's safe mode. Installed by the environment library
 * (environment_install_interface, environment/environment.h); without it
 * there is no history and no safe mode. */
typedef void (*vek_history_fn)(symbol *entrytext, t_atom_long date, void *arg);
class interface_environment {
public:
    /* Entries come in history order, which need not be order of date. To find the latest match,
       keep the best date so far in the record passed as arg: with dates 5, 9 and 7 the function
       keeps 5, replaces it by 9, and leaves 9 in place when 7 arrives. The arg pointer reaches fn
       unchanged, so it can point to a local variable of the caller. */
    virtual void userhistory_foreach(symbol *historyclass, const char *text, vek_history_fn fn, void *arg) = 0; /* 0 */
    virtual long vek_safemode_get() = 0;                                                                      /* 1 */
    /* records a text the user entered under its history class */
    virtual void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext) = 0; /* 2 */
};

/* The menus' reading of the interface file (its menus and commands), which
 * the colour layer's start-up runs between the interface colours and the
 * themes. Installed by the application with its other interfaces
 * (register_vekcore_interface, app/startup.h); a program without menus
 * reads no interface file. */
class interface_menus {
public:
    virtual void jmenu_interface_init() = 0; /* 0 */
};

/* The recent objects the patcher records: a box made when its caller asks
 * (the controller's flag 0x800) and the text typed into an object box.
 * Installed by the object collections' start-up (objectcollection_initclass,
 * browser/objdb/objectcollection.h); without it nothing is recorded. */
class interface_objectcollection {
public:
    /* The parameter is spelled name_space because namespace is a reserved word in C++. The
       collection comes second here but third in the next slot, where kind stands before it; since
       these are all symbols, a call with the wrong order still compiles. */
    virtual long objectcollection_addobject(symbol *name_space, symbol *collection, object *box) = 0;            /* 0 */
    virtual long objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text) = 0; /* 1 */
};

/* Help and reference pages as the layers below the browser ask for them:
 * the help of an object, the help of a class in a name space (none: null)
 * and the reference page of a class name. Installed by the reference
 * service's start-up (object_refpage_init, browser/refpage/refpage.h);
 * without it nothing opens, nothing is said and the openers answer -1. */
class interface_refpage {
public:
    virtual void object_openhelp(object *o) = 0;                                   /* 0 */
    /* Takes the name space as a symbol but the class name as a C string. Its long tells whether
       help was found, whereas slot 0 starts from an object and returns nothing, so use this slot
       when the caller has to react to missing help. */
    virtual long classname_openhelp_ex(symbol *name_space, const char *classname) = 0; /* 1 */
    virtual long openrefpage(const char *classname) = 0;                           /* 2 */
};

/* The markup layer's tie to the user interface below it (the completion
 * popup's description pane): a markup component (a juce::Component) whose
 * clicked links go to the owner as "action", a markup element definition
 * (sysmem_newptr). Installed by the markup class's start-up step; every
 * answer is null without it. Its links open reference pages through
 * interface_refpage. */
class interface_markup {
public:
    /* Returned as void so that this header needs no JUCE include. The implementation must convert
       to juce::Component pointer before it becomes void, and the caller must cast back to exactly
       that type: if a derived class with several bases were converted directly, the address could
       be off. */
    virtual void *markup_component_new(object *owner, long viewport) = 0;                            /* 0 */
    /* Four long flags stand in a row, in the order link, bold, italic, underline, and the compiler
       cannot spot a swap. Plain bold text, for example, is 0, 1, 0, 0. The colour is passed by
       const pointer and is not changed through it. */
    virtual void *markup_element_new(symbol *name, symbol *format, long link, long bold, long italic,
                                     long underline, const _jrgba *color) = 0;                        /* 1 */
};

extern "C" {
/* From here on the functions have C linkage: their exported names carry no parameter types, so no
   two may share a name and a mismatch between a declaration and its definition is not caught by
   the linker. Each setter takes a pointer to an implementation, which must stay alive until the
   last forwarder call, since the forwarders go back to that pointer at every call. */
VEK_API void vekpatcher_set_interface(vekpatcher_interface *impl);
VEK_API void set_objectcollection_interface(interface_objectcollection *impl);
VEK_API void set_refpage_interface(interface_refpage *impl);
VEK_API void interface_refpage_object_openhelp(object *o);
/* Answers -1 where most forwarders answer 0, so a caller can tell that nothing opened. Test for -1
   or a negative value; a plain truth test would take the failure for success. */
VEK_API long interface_refpage_classname_openhelp_ex(symbol *name_space, const char *classname);
VEK_API long interface_refpage_openrefpage(const char *classname);
VEK_API void set_markup_interface(interface_markup *impl);
VEK_API void *interface_markup_component_new(object *owner, long viewport);
VEK_API void *interface_markup_element_new(symbol *name, symbol *format, long link, long bold, long italic,
                                           long underline, const _jrgba *color);
VEK_API long interface_objectcollection_addobject(symbol *name_space, symbol *collection, object *box);
VEK_API long interface_objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text);
VEK_API void set_dialog_interface(interface_dialog *impl);
VEK_API void set_input_state_interface(input_state_interface *impl);
VEK_API void set_jboxview_interface(interface_jboxview *impl);
VEK_API void set_jed_interface(interface_jed *impl);
VEK_API void set_jfont_interface(interface_jfont *impl);
VEK_API void set_jpatcher_interface(interface_jpatcher *impl);
VEK_API void set_jpatchercontroller_interface(interface_jpatchercontroller *impl);
VEK_API void set_vekdb_interface(interface_vekdb *impl);
VEK_API void set_preferences_interface(interface_preferences *impl);
VEK_API void set_project_interface(interface_project *impl);
VEK_API void set_textfield_interface(interface_textfield *impl);
VEK_API void set_wind_interface(interface_wind *impl);
VEK_API void set_xpcoll_interface(interface_xpcoll *impl);
VEK_API void set_thispatcher_interface(interface_thispatcher *impl);
VEK_API void set_parameters_interface(interface_parameters *impl);
VEK_API void set_style_interface(interface_style *impl);
VEK_API void set_defaults_interface(interface_defaults *impl);
VEK_API void set_environment_interface(interface_environment *impl);
VEK_API void set_menus_interface(interface_menus *impl);
/* The application's notice of an external the loader's check refused; with
 * none installed nothing is shown beyond the loader's own error. */
VEK_API void set_external_refusal_notice(void (*notice)(void));
/* Called by the loader's side when an external is refused; it runs the notice installed above. The
   notice gets no argument, so the name of the external and the reason have to be reported
   elsewhere. */
VEK_API void interface_external_refused(void);
/* The application's file-kind icons (a drawing surface with one reference
 * for the caller, or null); with none installed, no icon. */
VEK_API void set_filekind_icon_source(void *(*icon)(symbol *kind));
/* A surface returned here carries a reference that now belongs to the caller, who must release it
   once after drawing. Asking again for the same kind gives another reference to release. Test for
   null first, since having no icon is an ordinary answer. */
VEK_API void *interface_filekind_nametoicon(symbol *kind);
VEK_API object *vekpatcher_jmouse_getobject(void);
VEK_API void vekpatcher_jboxgroup_restorefromdictionary(object *patcher, _dictionary *d);
VEK_API void vekpatcher_jboxgroup_appendtodictionary(object *patcher, _dictionary *d);
VEK_API long vekpatcher_jbox_invalidate_layer(object *box, object *view, symbol *layer);
VEK_API void vekpatcher_fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *colour);
VEK_API void *vekpatcher_packages_getserverpackages(void);
VEK_API void *vekpatcher_snippet_file_to_dbid(const char *name, short path);
VEK_API void vekpatcher_templates_applyattributes(object *o, symbol *templatename);
VEK_API long vekpatcher_recent_add(char *name, short path, unsigned int type, short flags);
VEK_API void vekpatcher_jgraphics_path_destroy(t_jpath *path);
VEK_API void vekpatcher_jgraphics_destroy(t_jgraphics *g);
VEK_API long vekpatcher_jdialog_showtext(const char *prompt, const char *text, long flags, const char **result);
VEK_API object *vekpatcher_jpatcher_newdefault(void); /* null without the application */
VEK_API const char *vekpatcher_jwind_nextuntitled(void); /* null without the application */
/* With no application, this and the other dialog forwarders return 0 without having written name,
   path or outtype. Zero by itself therefore does not prove that a file was chosen; give the
   outputs recognisable starting values where that can happen. */
VEK_API short interface_open_dialog(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                    short numtypes);
VEK_API void interface_saveas_promptset(const char *prompt);
VEK_API void interface_saveas_autoextension(bool on);
VEK_API void interface_saveas_setselectedtype(unsigned int type);
VEK_API short interface_saveasdialog_extended(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                              short numtypes);
VEK_API short interface_saveasdialog_extended_filetypelist(char *name, short *path, _filetype *outtype,
                                                           const _filetypelist *list);
VEK_API short interface_getfolder(short *path);
VEK_API void interface_dialog_setkey(unsigned int key);
VEK_API long interface_jboxview_cachejboxviewattributes(_jbox *box, _dictionary *d);
/* Returns long although the interface method returns bool, so true arrives as 1 and false as 0.
   Without an application the answer is 0, the same as for a box whose view cannot be displayed. */
VEK_API long interface_jboxview_can_display_containingview(_jbox *box);
VEK_API void interface_jboxview_restorejboxviewattributes(_jbox *box);
VEK_API void interface_jboxview_updatescrollbars(_jbox *box);
VEK_API void interface_jboxview_notifybgcolor(_jbox *box);
VEK_API long interface_jboxview_dictionary_appendattributes(_jbox *box, _dictionary *d);
/* Gives null when no drawing layer is installed, so check the font before measuring with it. */
VEK_API struct jfont_record *interface_jfont_create(const char *family, long slant, long weight, double size);
VEK_API void interface_jfont_destroy(struct jfont_record *font);
VEK_API double interface_jfont_get_heighttocharheightratio(struct jfont_record *font);
VEK_API short interface_fontinfo_getnumber(symbol *name); /* -1 without the drawing layer */
VEK_API void interface_jpatcher_error_obtrusive_owner(_jpatcher *patcher, object *owner, const char *message, object *o,
                                                      long flags, const char *link, const char *url, symbol *key);
VEK_API char interface_jpatcher_get_outletsdisabled(object *patcher);
VEK_API void interface_jpatcher_set_outletsdisabled(object *patcher, char disabled);
/* Can answer null, which here means no application and not that the patcher is its own top. Code
   that walks upwards must stop on null before using the result. */
VEK_API object *interface_jpatcher_get_toppatcher(object *patcher);
VEK_API long interface_jpatcher_workspace_vft_restore(_jpatcher *patcher, _hashtab *state);
VEK_API void interface_jpatcher_workspace_recoveredits(_jbox *box);
VEK_API void interface_jpatcher_workspace_add(_jpatcher *patcher);
VEK_API void *interface_jpatcher_workspace_remove(_jpatcher *patcher);
VEK_API void interface_jpatcher_toolbarmods_appendtodictionary(_jpatcher *patcher, _dictionary *d);
VEK_API void interface_jpatcher_toolbarmods_fromdictionary(_jpatcher *patcher, _dictionary *d);
VEK_API void interface_jpatcher_cleardependencies(_jpatcher *patcher);
VEK_API void interface_jpatcher_cleardependencylist(_jpatcher *patcher);
VEK_API void *interface_jpatcher_doappenddependencycachetodictionary(_jpatcher *patcher, _dictionary *d, long flags);
VEK_API void *interface_jpatcher_savedependencies(_jpatcher *patcher, _dictionary *d);
VEK_API void *interface_jpatcher_restoredependencies(_jpatcher *patcher, _dictionary *d);
VEK_API void interface_jpatchercontroller_addsnapshot(_jpatchercontroller *c, object *o, _dictionary *d, long flags);
VEK_API void interface_jpatchercontroller_replacesnapshot(_jpatchercontroller *c, object *o, symbol *name,
                                                          _dictionary *d);
VEK_API void interface_jpatchercontroller_deletesnapshot(_jpatchercontroller *c, object *o, symbol *name, long index);
VEK_API void interface_jpatchercontroller_movesnapshot(_jpatchercontroller *c, object *o, symbol *name, long index);
VEK_API void interface_jpatchercontroller_namesnapshot(_jpatchercontroller *c, object *o, symbol *name, symbol *oldname,
                                                       symbol *newname);
/* The bracket rule holds for the forwarders too: a null from begin does not mean that the end call
   may be left out, because null is also a possible answer of an installed controller. */
VEK_API void *interface_jpatchercontroller_wrapper_begin(_jpatchercontroller *c, symbol *name);
VEK_API void *interface_jpatchercontroller_wrapper_end(_jpatchercontroller *c, long flags);
VEK_API void interface_jpatchercontroller_mapping_state(_jpatchercontroller *c, _dictionary *d);
VEK_API long interface_jpatchercontroller_mapping_update(_jpatchercontroller *c, _dictionary *olddict,
                                                         _dictionary *newdict);
VEK_API long interface_jpatchercontroller_mapping_delete(_jpatchercontroller *c, _dictionary *d, unsigned char flags);
VEK_API long interface_jpatchercontroller_mapping_create(_jpatchercontroller *c, _dictionary *d, unsigned char flags);
VEK_API long interface_jpatchercontroller_parameterbanks_newbank(_jpatchercontroller *c, object *o, long bank,
                                                                 symbol *name, long argc, atom *argv);
VEK_API long interface_jpatchercontroller_parameterbanks_deletebank(_jpatchercontroller *c, object *o, long bank);
VEK_API long interface_jpatchercontroller_parameterbanks_editbank(_jpatchercontroller *c, object *o, long bank,
                                                                  symbol *name, long argc, atom *argv);
VEK_API long interface_vekdb_addfile(const char *name, long *id);
VEK_API long interface_vekdb_addfolder(short path);
VEK_API void interface_vekdb_enablenotifications(long on);
VEK_API void *interface_vekdb_pathname_conform(const char *in, char *out);
VEK_API long interface_vekdb_removefile(const char *name);
VEK_API void interface_vekdb_removefolder(short path);
VEK_API void interface_vekdb_transaction_start(void);
VEK_API void interface_vekdb_transaction_end(void);
VEK_API void interface_vekdb_update_setready(long ready);
VEK_API void interface_vekdb_user_singleton_add(const char *name);
VEK_API void interface_vekdb_user_singleton_remove(const char *name);
VEK_API long interface_vekdb_user_singleton_exists(const char *name);
VEK_API void *interface_vekdb_getlistener(void);
VEK_API long interface_vekdb_search(_dictionary *result, const _dictionary *query);
/* Null without an application, so a caller that makes text needs a fallback name of its own before
   it reads the symbol. The size two lines below is 0 in the same case and needs a fallback as
   well. */
VEK_API symbol *interface_preferences_getdefaultfontname(void);
VEK_API symbol *interface_preferences_getsystemfontname(void);
VEK_API double interface_preferences_getdefaultfontsize(void);
VEK_API long interface_preferences_attr_gettemplate_enum(object *o, void *attribute, long *argc, atom **argv);
VEK_API void *interface_preferences_define(const char *name, const char *type, const char *label, const char *style,
                                           const char *category, long attrflags, vek_generic_fn getter,
                                           vek_generic_fn setter, long flags);
VEK_API void *interface_preferences_defineoption(const char *name, const char *label, const char *category,
                                                 char *storage, vek_generic_fn notify, long flags);
VEK_API short interface_project_getdefaultpotentialvol(bool create);
VEK_API long interface_project_object_locatefile(object *o, char *name, short *path, unsigned int *outtype,
                                                 const unsigned int *typelist, long numtypes, long flags);
VEK_API object *interface_project_newfrompatcherdictionary(object *patcher, _dictionary *d);
VEK_API object *interface_project_newfromdevicepatcher(symbol *name, object *patcher);
VEK_API short interface_project_getpackagepath(const char *name);
VEK_API long interface_textfield_settext(_textfield *tf, const char *text);
VEK_API void interface_textfield_getlayoutinfo(_textfield *tf, long line, double *x, double *y, long *count,
                                               double *width, double *height);
VEK_API long interface_textfield_sizeboxtofittext(_textfield *tf, symbol *how, double width, double height);
/* Widens the short of the interface to long. The sign is kept, so a negative answer stays negative
   and comparisons give the same result as on the short. */
VEK_API long interface_wind_advise_explain(object *window, const char *message, const char *explanation,
                                           const char *button1, const char *button2, const char *button3);
VEK_API long interface_wind_allclean(void);
VEK_API void interface_wind_quit(void);
/* Also widened from short to long, while most of the collective forwarders below keep short. Keep
   the result in a type that holds negative values, and do not read the three outputs before
   checking it. */
VEK_API long interface_xpcoll_filesearch(const char *name, short path, short *outpath, unsigned int *outtype,
                                         const unsigned int *typelist, short numtypes, char *outname);
VEK_API object *interface_xpcoll_fromvolid(short volume);
VEK_API short interface_xpcoll_getpath(object *collective);
VEK_API short interface_xpcoll_getvol(object *collective);
VEK_API short interface_xpcoll_gettemppath_forinstance(object *collective);
VEK_API short interface_xpcoll_gettype(const char *name, short path, const unsigned int *typelist, short numtypes,
                                       unsigned int *outtype);
VEK_API long interface_xpcoll_openfile(const char *name, short path, _filestruct **file, short mode);
VEK_API short interface_xpcoll_sourcetype(char *name, short path);
VEK_API short interface_xpcoll_voltoname(short volume, char *name);
VEK_API short interface_xpcoll_extload(char *name, symbol *classname, short path);
VEK_API void *interface_xpcoll_getnamedentry(object *collective, symbol *name);
VEK_API void interface_thispatcher_initclass(void);
VEK_API outlet *interface_thispatcher_getoutlet2(void);
VEK_API object *interface_parameter_get_hub_for_patcher(object *patcher, long create);
VEK_API long interface_class_parameter_init(vekclass *c);
VEK_API long interface_object_parameter_alloc(object *o);
/* Lets a caller tell a real answer of 0 from the 0 that stands for no style library. Ask this
   first wherever the two cases need different handling, for instance before deciding that an
   attribute is not a style attribute. */
VEK_API long interface_style_installed(void);
VEK_API void interface_style_initclass(void);
VEK_API void interface_jcolor_initclass(void);
VEK_API void interface_jcolorlistener_initclass(void);
VEK_API void interface_jpatcher_class_style_init(vekclass *c);
VEK_API void interface_jpatcher_initstyle(void *patcher);
VEK_API long interface_attribute_isstyleattr(void *attr);
VEK_API t_vek_err interface_class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags);
VEK_API void interface_object_dynamiccolor_postprocess(void *o, _dictionary *d);
VEK_API long interface_object_attr_isstyleattr(void *o, symbol *name);
VEK_API long interface_object_attr_getinherited(void *o, symbol *name);
VEK_API long interface_object_attr_setinherited(void *o, symbol *name, long flag);
VEK_API long interface_object_attr_dynamiccolor_equalsdefault(void *o, symbol *name);
VEK_API void interface_dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *d);
VEK_API long interface_object_hasstyle(void *o);
/* The one style forwarder whose answer without a library is its own argument. The result can
   therefore be used directly as an attribute name with no null test added for that case. */
VEK_API symbol *interface_object_attr_attrname_forstylemap(void *o, symbol *name);
VEK_API void interface_object_style_init(void *box);
VEK_API void interface_object_attr_style_process(void *box, _dictionary *d);
VEK_API long interface_style_mergetopatcher(void *patcher, _dictionary *style, long *conflict);
VEK_API void interface_style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *style);
VEK_API void interface_jpatcher_prepastestyles(void *patcher);
VEK_API void interface_jpatcher_postpastestyles(void *patcher);
/* Null without a style library, and that null can go straight on to the pasteboxes forwarder
   below, which then does nothing either. A paste needs no special case for programs without
   styles. */
VEK_API _dictionary *interface_style_pastemerge(void *patcher, long count, atom *styles);
VEK_API void interface_style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes);
VEK_API void interface_style_writestyles(void *patcher, _dictionary *pd);
VEK_API void interface_jpatcher_stylecolors_appendtodictionary(void *patcher, _dictionary *pd);
VEK_API void interface_jpatcher_stylecolors_fromdictionary(void *patcher, _dictionary *pd);
/* Plays the part for defaults that interface_style_installed plays for styles. The two pointers
   are set by separate calls, so test the one whose answers are about to be used. */
VEK_API long interface_defaults_installed(void);
VEK_API void *interface_defaults_getinstance(void);
/* Zero is the value a forwarder gives when nothing is installed, and it is also the usual good
   result of an error code. Look at the count and the pointer as well as the error before using a
   value. */
VEK_API t_vek_err interface_defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree);
VEK_API long interface_defaults_comparevalue(void *o, symbol *name);
VEK_API void interface_defaults_register(vekclass *c, void *attr);
VEK_API void interface_defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data);
/* Without an environment library fn is not called at all, so whatever arg points to keeps its
   starting value. Choose one that means no match. */
VEK_API void interface_userhistory_foreach(symbol *historyclass, const char *text, vek_history_fn fn, void *arg);
VEK_API void interface_userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext);
VEK_API long interface_vek_safemode_get(void);
VEK_API void interface_jmenu_interface_init(void);
/* Null when no parameter library is installed. The typecount argument gives the number of symbols
   at types, and the forwarders after this one take the returned list; with no library they do
   nothing, so the patcher layer can call them with the null it was given. */
VEK_API object *interface_snapshotlist_setup(object *owner, symbol *name, symbol *origin, long typecount,
                                             symbol **types, _dictionary *saved, char autosave);
VEK_API long interface_snapshotlist_appendtodictionary(object *list, _dictionary *d);
VEK_API void interface_snapshotlist_rewriteorigin(object *list, symbol *origin);
VEK_API long interface_snapshotlist_initial_restore(object *list);
VEK_API void interface_snapshotlist_deleteallsnapshots(object *list);
VEK_API long interface_snapshotlist_devalidate_snapshot(object *list);
}
#endif
#endif
