/* The application's answers to the kernel's callback interfaces, and their
 * installation as the first step of start-up.
 *
 * Each implementation holds no state: an operation hands its arguments to
 * the function of the subsystem that serves it and returns its result.
 * Where that subsystem is not part of this build the operation answers as
 * if nothing were there: no object, nothing done, dialogs cancelled. The
 * instances are static and live until the process ends. */
#include "patcher/jboxgroup.h"
#include "patcher/jboxview.h"
#include "app/inputstate.h"
#include "app/commands/commands.h"
#include "ui/windows/jwind.h"
#include "editors/jed/jed.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/controller/mappingedits.h"
#include "patcher/controller/snapshotedits.h"
#include "environment/shell/alerts.h"
#include "environment/builtinprefs.h"
#include "environment/db/vekdb.h"
#include "environment/filedialogs.h"
#include "environment/preferences.h"
#include "environment/projects/project.h"
#include "environment/recent.h"
#include "environment/templates.h"
#include "ui/windows/jmouse.h"
#include "app/startup.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/colorattr.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "parameters/mapping/parammap.h"
#include "parameters/parameters.h"
#include "patcher/headless_core.h"
#include "ui/console/consolecore.h"
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/menus/jmenu.h"
#include "ui/widgets/popup.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatcher_dependencies.h"
#include "environment/packages/dependencylist.h"
#include "patcher/vekpatcher.h"
#include "ui/filepreferences/filepreferences.h"

namespace {

// Carries the kernel's calls into the patcher, window, dialog, database, project and collective
// code through one adapter class per interface, each with a single static instance.
// register_vekcore_interface hands over the instances; from then on a kernel call arrives as a
// virtual call and continues in a global function, usually one of the same name. The loader gets a
// table of lambdas instead, which lead back to the same instances. The input function table
// defined here is the only changeable state: vekapp_input_state reads it and
// vekapp_setinputfunctions replaces it.
vekapp_inputfunctions s_inputfunctions = vekapp_inputfunctions_default();

/* The key queries test the low 16 bits of their function's answer. */
bool key_query(long (*fn)(void)) { return fn && (fn() & 0xFFFF) != 0; }

/* The core interface: the patcher layer's answers (prototypes, the object a
 * box wraps), the console's (posting, reveal, obtrusive errors) and the
 * kernel's defaults (loading), plus the vek object's overdrive unlock, the
 * project of the current event and the parameter system's shutdown. */
class vekapp_vekcore_interface : public vekconsole_core {
public:
    // The leading :: is essential in these forwarders. Inside the class the plain name would find
    // the override itself, which would then call itself without end.
    object *event_getproject(object **patcher) override { return ::event_getproject(patcher); }
    void filepreferences_update() override { ::filepreferences_update(); }
    // The first argument is dropped, since the function takes the flag alone.
    long vek_unlockoverdrive(void *, long flag) override { return ::vek_unlockoverdrive(flag); }
    // The arguments arrive as a va_list that is already started. Such a list cannot be passed on
    // through "...", so the call goes to the variant that takes a va_list.
    void ouchstring(const char *format, va_list args) override { ::ouchstring_va(format, args); }
    void vekwindowcontroller_showstandalone() override { ::vekwindowcontroller_showstandalone(); }
    // Ends in the same function as the method above, so a request from the interface is not told
    // apart from others.
    void vekwindowcontroller_showstandalone_frominterface() override { ::vekwindowcontroller_showstandalone(); }
    void parameter_free() override { ::parameter_free(); }
    void parameter_map_global_midievent(_midi_eventnotification *e) override { ::parameter_map_global_midievent(e); }
    // The popup is an opaque pointer to the kernel. What popup_new returns is what popup_show and
    // popup_free expect back.
    void *popup_new() override { return ::popup_new(); }
    void popup_free(void *popup) override { ::popup_free(popup); }
    void popup_show(void *popup, object *owner, const char *text) override { ::popup_show(popup, owner, text); }
};

// Patchers reach this class as plain objects and are cast to _jpatcher with no test, so callers
// must pass real patchers. The outlet calls of vekapp_jpatcher differ in this: they ask ispatcher
// first.
class vekapp_vekpatcher_interface : public vekpatcher_interface {
public:
    object *jmouse_getobject() override { return (object *)::jmouse_getobject(); }
    void jboxgroup_restorefromdictionary(object *patcher, _dictionary *d) override
    {
        ::jboxgroup_restorefromdictionary((_jpatcher *)patcher, d);
    }
    void jboxgroup_appendtodictionary(object *patcher, _dictionary *d) override
    {
        ::jboxgroup_appendtodictionary((_jpatcher *)patcher, d);
    }
    // Ignores its arguments, and the 0 tells the caller that no layer was invalidated.
    long jbox_invalidate_layer(object *, object *, symbol *) override { return 0; }
    void fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *colour) override
    {
        ::fillspec_getfillcolor_atposition(fill, position, colour);
    }
    long appbuilder_logfile_forstandalonecopy(char *, short, unsigned int) override { return 0; }
    void *packages_getserverpackages() override { return nullptr; }
    void *snippet_file_to_dbid(const char *, short) override { return nullptr; }
    void templates_applyattributes(object *o, symbol *name) override { ::templates_applyattributes(o, name); }
    object *templates_loaddefault(symbol *kind) override { return ::templates_loaddefault(kind); }
    long recent_add(char *name, short path, unsigned int type, short flags) override
    {
        return ::recent_add(name, path, type, flags);
    }
    void jgraphics_path_destroy(t_jpath *path) override { ::jgraphics_path_destroy(path); }
    void jgraphics_destroy(t_jgraphics *g) override { ::jgraphics_destroy(g); }
    // The last parameter, through which text could come back, is not written. A caller has to go
    // by the 0 and not read a result from it.
    long jdialog_showtext(const char *, const char *, long, const char **) override { return 0; }
    object *jpatcher_newdefault() override { return (object *)::jpatcher_newdefault(); }
    const char *jwind_nextuntitled() override { return ::jwind_nextuntitled(); }
};

class vekapp_dialog : public interface_dialog {
public:
    short open_dialog(char *name, short *path, unsigned int *outtype, unsigned int *typelist, short n) override
    {
        return ::open_dialog(name, path, outtype, typelist, n);
    }
    void saveas_promptset(const char *prompt) override { ::saveas_promptset(prompt); }
    // The function takes a number, so the bool is turned into exactly 1 or 0.
    void saveas_autoextension(bool on) override { ::saveas_autoextension(on ? 1 : 0); }
    void saveas_setselectedtype(unsigned int type) override { ::saveas_setselectedtype(type); }
    short saveasdialog_extended(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                short n) override
    {
        return ::saveasdialog_extended(name, path, outtype, typelist, n);
    }
    short saveasdialog_extended_filetypelist(char *name, short *path, _filetype *outtype,
                                             const _filetypelist *list) override
    {
        // Starts out as "no type" (notype 1, type 0). When the caller's outtype holds a type, that
        // type becomes the preselection instead. value.type is read only for that kind, because
        // for another kind it need not hold a type.
        t_dialog_typeinfo info = {1, 0};
        if (outtype && outtype->kind == FILETYPE_KIND_TYPE)
            info = {0, outtype->value.type};
        // info works in both directions: it carries the preselected type in and the type chosen in
        // the dialog out.
        short result = ::saveasdialog_extended_filetypelist(name, path, &info, list);
        // Only a result of 0 changes outtype; otherwise the caller keeps what it passed in. The
        // kind becomes FILETYPE_KIND_TYPE whatever it was before, and a choice without a type is
        // stored as 0: notype 1 gives 0, notype 0 gives info.type.
        if (!result && outtype) {
            outtype->kind = FILETYPE_KIND_TYPE;
            outtype->value.type = info.notype ? 0 : info.type;
        }
        return result;
    }
    short getfolder(short *path) override { return ::getfolder(path); }
    void dialog_setkey(unsigned int key) override { ::dialog_setkey(key); }
};

// The function table is read at each query, so a table installed by vekapp_setinputfunctions
// counts from the next query on. An entry left null answers false, which means a table may fill in
// just the functions it has.
class vekapp_input_state : public input_state_interface {
public:
    bool CmdPeriodDown() override { return key_query(s_inputfunctions.cmdperiod); }
    bool OptionKeyDown() override { return key_query(s_inputfunctions.option); }
    bool ShiftKeyDown() override { return key_query(s_inputfunctions.shift); }
    bool CmdKeyDown() override { return key_query(s_inputfunctions.command); }
    bool AnyKeyDown() override { return key_query(s_inputfunctions.anykey); }
    bool CurrentOptionKeysDown() override { return key_query(s_inputfunctions.optionkeys); }
    // Takes an argument and so cannot go through key_query, but it keeps the same rules: a null
    // function gives false, and just the low 16 bits count. An answer of 0x10000 is false, 0x0001
    // is true.
    bool IsKeyDown(short key) override { return s_inputfunctions.iskey && (s_inputfunctions.iskey(key) & 0xFFFF) != 0; }
    bool CtrlKeyDown() override { return key_query(s_inputfunctions.control); }
    bool AlphaLockDown() override { return key_query(s_inputfunctions.capslock); }
    // Not masked like the key queries: here any non-zero answer means the button is down, 0x10000
    // included.
    bool IsLeftMouseButtonDown() override { return s_inputfunctions.leftbutton && s_inputfunctions.leftbutton() != 0; }
};

// The loader's jed entries, set in install_loading_interface, call this instance as well, so a
// change here affects both routes.
class vekapp_jed : public interface_jed {
public:
    long jed_openfile(const char *name, short path) override { return ::jed_openfile(name, path); }
    void jed_binbuf(void *binbuf) override { ::jed_binbuf(binbuf); }
};

class vekapp_jfont : public interface_jfont {
public:
    struct jfont_record *jfont_create(const char *family, long slant, long weight, double size) override
    {
        // The kernel passes slant and weight as plain numbers that act as switches: 0 gives the
        // normal face and any other value italic or bold. A weight of 1 and one of 700 therefore
        // ask for the same font.
        return ::jfont_create(family, slant ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                              weight ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    }
    // Counterpart of jfont_create: the record handed out there is given back here.
    void jfont_destroy(struct jfont_record *font) override { ::jfont_destroy(font); }
    double jfont_get_heighttocharheightratio(struct jfont_record *font) override
    {
        return ::jfont_get_heighttocharheightratio(font);
    }
    short fontinfo_getnumber(symbol *name) override { return ::fontinfo_getnumber(name); }
};

class vekapp_jpatcher : public interface_jpatcher {
public:
    // The two objects change places on the way: the function gets o before the message and owner
    // after it. Both have the same type, so the compiler would not notice if they were swapped by
    // mistake.
    void jpatcher_error_obtrusive_owner(_jpatcher *patcher, object *owner, const char *message, object *o, long flags,
                                        const char *link, const char *url, symbol *key) override
    {
        ::jpatcher_error_obtrusive_owner(patcher, o, message, owner, flags, link, url, key);
    }
    // Tests the object before the cast. Anything that is not a patcher answers 0, so its outlets
    // never count as disabled.
    char jpatcher_get_outletsdisabled(object *patcher) override
    {
        return ispatcher(patcher) ? ::jpatcher_get_outletsdisabled((_jpatcher *)patcher) : 0;
    }
    // Mirrors the getter: for an object that is not a patcher the call is ignored instead of
    // writing through a wrong cast.
    void jpatcher_set_outletsdisabled(object *patcher, char disabled) override
    {
        if (ispatcher(patcher))
            ::jpatcher_set_outletsdisabled((_jpatcher *)patcher, disabled);
    }
    // nullptr means that the object passed in was not a patcher, so callers have to test the
    // result before using it.
    object *jpatcher_get_toppatcher(object *patcher) override
    {
        return ispatcher(patcher) ? (object *)::jpatcher_get_toppatcher((_jpatcher *)patcher) : nullptr;
    }
    // The workspace calls from here on keep no record. Restoring reports 0 and leaves the table as
    // it is, and removing gives nullptr, so there is nothing for the caller to take over.
    long jpatcher_workspace_vft_restore(_jpatcher *, _hashtab *) override { return 0; }
    void jpatcher_workspace_recoveredits(_jbox *) override {}
    void jpatcher_workspace_add(_jpatcher *) override {}
    void *jpatcher_workspace_remove(_jpatcher *) override { return nullptr; }
    // The dictionary is left as it came, so a patcher saved through this call gains no toolbar
    // entries; the reading side below likewise changes nothing in the patcher.
    void jpatcher_toolbarmods_appendtodictionary(_jpatcher *, _dictionary *) override {}
    void jpatcher_toolbarmods_fromdictionary(_jpatcher *, _dictionary *) override {}
    void jpatcher_cleardependencies(_jpatcher *p) override { ::jpatcher_cleardependencies(p); }
    void jpatcher_cleardependencylist(_jpatcher *p) override { ::jpatcher_cleardependencylist(p); }
    /* non-null once the cache was written (or, for a subpatcher, needs nothing) */
    void *jpatcher_doappenddependencycachetodictionary(_jpatcher *p, _dictionary *d, long flags) override
    {
        ::jpatcher_doappenddependencycachetodictionary(p, d, flags);
        // The answer is the caller's own dictionary and not a new object, so the caller gets
        // nothing further to free.
        return d;
    }
    void *jpatcher_savedependencies(_jpatcher *p, _dictionary *d) override
    {
        ::jpatcher_savedependencies(p, d);
        // The null is no sign of failure: the work is done by then, and its outcome is in the
        // dictionary.
        return nullptr;
    }
    void *jpatcher_restoredependencies(_jpatcher *p, _dictionary *d) override
    {
        ::jpatcher_restoredependencies(p, d);
        // As with saving, the null says nothing about success; the call above has already run.
        return nullptr;
    }
};

class vekapp_jpatchercontroller : public interface_jpatchercontroller {
public:
    void jpatchercontroller_addsnapshot(_jpatchercontroller *c, object *o, _dictionary *d, long index) override
    {
        ::jpatchercontroller_addsnapshot(c, o, d, index);
    }
    void jpatchercontroller_replacesnapshot(_jpatchercontroller *c, object *o, symbol *id, _dictionary *d) override
    {
        ::jpatchercontroller_replacesnapshot(c, o, id, d);
    }
    void jpatchercontroller_deletesnapshot(_jpatchercontroller *c, object *o, symbol *id, long index) override
    {
        ::jpatchercontroller_deletesnapshot(c, o, id, index);
    }
    void jpatchercontroller_movesnapshot(_jpatchercontroller *c, object *o, symbol *id, long index) override
    {
        ::jpatchercontroller_movesnapshot(c, o, id, index);
    }
    void jpatchercontroller_namesnapshot(_jpatchercontroller *c, object *o, symbol *id, symbol *oldname,
                                         symbol *newname) override
    {
        ::jpatchercontroller_namesnapshot(c, o, id, oldname, newname);
    }
    // Does nothing, so a caller may send it at any time without a snapshot being written or an
    // edit recorded.
    void jpatchercontroller_autosavesnapshot(_jpatchercontroller *, object *, char) override {}
    // The patcher view's "command" handler asks the same function and refuses to run a command
    // while the answer is not 0.
    long jpatchercontroller_insidetransaction(_jpatchercontroller *c) override
    {
        return ::jpatchercontroller_insidetransaction(c);
    }
    void *jpatchercontroller_wrapper_begin(_jpatchercontroller *c, symbol *key) override
    {
        // The result is a number carried in a pointer. The cast through t_ptr_int first brings it
        // to pointer size; the receiver must read it back as a number and never follow it.
        return (void *)(t_ptr_int)::jpatchercontroller_wrapper_begin(c, key);
    }
    void *jpatchercontroller_wrapper_end(_jpatchercontroller *c, long cancel) override
    {
        // Again a number in a pointer, as for the beginning of the wrapper. cancel is passed on
        // unchanged, so the controller decides what it does to the edits in between.
        return (void *)(t_ptr_int)::jpatchercontroller_wrapper_end(c, cancel);
    }
    void jpatchercontroller_mapping_state(_jpatchercontroller *c, _dictionary *d) override
    {
        ::jpatchercontroller_mapping_state(c, d);
    }
    long jpatchercontroller_mapping_update(_jpatchercontroller *c, _dictionary *o, _dictionary *n) override
    {
        return ::jpatchercontroller_mapping_update(c, o, n);
    }
    long jpatchercontroller_mapping_delete(_jpatchercontroller *c, _dictionary *d, unsigned char apply) override
    {
        return ::jpatchercontroller_mapping_delete(c, d, apply);
    }
    long jpatchercontroller_mapping_create(_jpatchercontroller *c, _dictionary *d, unsigned char apply) override
    {
        return ::jpatchercontroller_mapping_create(c, d, apply);
    }
    // The three parameter bank calls record no edit. They answer 0 and leave the object and the
    // atoms alone.
    long jpatchercontroller_parameterbanks_newbank(_jpatchercontroller *, object *, long, symbol *, long,
                                                   atom *) override
    {
        return 0;
    }
    long jpatchercontroller_parameterbanks_deletebank(_jpatchercontroller *, object *, long) override { return 0; }
    long jpatchercontroller_parameterbanks_editbank(_jpatchercontroller *, object *, long, symbol *, long,
                                                    atom *) override
    {
        return 0;
    }
};

class vekapp_vekdb : public interface_vekdb {
public:
    long vekdb_addfile(const char *name, long *id) override { return ::vekdb_addfile(name, id); }
    long vekdb_addfolder(short path) override { return ::vekdb_addfolder(path); }
    void vekdb_enablenotifications(long on) override { ::vekdb_enablenotifications(on); }
    // No buffer size is passed along, so the caller must provide an out buffer large enough for
    // the converted path.
    void *vekdb_pathname_conform(const char *in, char *out) override { return ::vekdb_pathname_conform(in, out); }
    long vekdb_removefile(const char *name) override { return ::vekdb_removefile(name); }
    void vekdb_removefolder(short path) override { ::vekdb_removefolder(path); }
    // Start and end are separate calls with nothing here to pair them. A caller that starts a
    // transaction has to end it on each way out, the error paths included.
    void vekdb_transaction_start() override { ::vekdb_transaction_start(); }
    void vekdb_transaction_end() override { ::vekdb_transaction_end(); }
    void vekdb_update_setready(long ready) override { ::vekdb_update_setready(ready); }
    void vekdb_user_singleton_import(_atomarray *names) override { ::vekdb_user_singleton_import(names); }
    void vekdb_user_singleton_add(const char *name) override { ::vekdb_user_singleton_add(name); }
    void vekdb_user_singleton_remove(const char *name) override { ::vekdb_user_singleton_remove(name); }
    long vekdb_user_singleton_exists(const char *name) override { return ::vekdb_user_singleton_exists(name); }
    void *vekdb_user_singleton_getall() override { return ::vekdb_user_singleton_getall(); }
    void *vekdb_getlistener() override { return ::vekdb_getlistener(); }
    long vekdb_search(_dictionary *result, const _dictionary *query) override
    {
        // The order is reversed: the interface names the result first, the function takes the
        // query first. Both are dictionaries, so take care when editing this call. The const is
        // cast away because the function's parameter lacks it.
        return ::vekdb_search((_dictionary *)query, result);
    }
};

class vekapp_project : public interface_project {
public:
    short project_getdefaultpotentialvol(bool device) override { return ::project_getdefaultpotentialvol(device); }
    // types is a plain array with count entries, while name, path and outtype are handed over for
    // the search to use. The loader's project_locatefile comes through here too, so both routes
    // search in the same way.
    long project_object_locatefile(object *project, char *name, short *path, unsigned int *outtype,
                                   const unsigned int *types, long count, long flags) override
    {
        return ::project_object_locatefile_impl(project, name, path, outtype, types, count, flags);
    }
    object *project_newfrompatcherdictionary(object *patcher, _dictionary *d) override
    {
        return ::project_newfrompatcherdictionary(patcher, d);
    }
    object *project_newfromdevicepatcher(symbol *name, object *patcher) override
    {
        return ::project_newfromdevicepatcher(name, patcher);
    }
    short project_getpackagepath(const char *name) override { return ::project_getpackagepath(name); }
};

class vekapp_textfield : public interface_textfield {
public:
    long textfield_settext(_textfield *tf, const char *text) override
    {
        // The kernel knows the text field by its struct, the function by its object, hence the
        // cast.
        return ::textfield_settext((object *)tf, text);
    }
    // Writes none of its output parameters. Callers see the values they put there themselves, so
    // they should set them before the call.
    void textfield_getlayoutinfo(_textfield *, long, double *, double *, long *, double *, double *) override {}
    long textfield_sizeboxtofittext(_textfield *, symbol *, double, double) override { return 0; }
};

class vekapp_wind : public interface_wind {
public:
    short wind_advise_explain(object *window, const char *message, const char *explanation, const char *button1,
                              const char *button2, const char *button3) override
    {
        // The function takes message and button3 as non-const text, so the const is cast away for
        // these two. Its result is narrowed to the short that the interface promises.
        return (short)::wind_advise_explain(window, (char *)message, explanation, button1, button2, (char *)button3);
    }
    void wind_clean(object *owner) override { ::wind_clean(owner); }
    long wind_allclean() override { return ::wind_allclean(); }
    // Goes to the application's quit function and not to a window function: the request is about
    // the whole program.
    void wind_quit() override { vek_app_quit(); }
};

// Collectives cross this interface as plain objects and are cast to t_xpcoll without a test. The
// object passed in must therefore be a collective, such as one that xpcoll_fromvolid returned.
class vekapp_xpcoll : public interface_xpcoll {
public:
    short xpcoll_filesearch(const char *name, short path, short *outpath, unsigned int *outtype,
                            const unsigned int *typelist, short numtypes, char *outname) override
    {
        return ::xpcoll_filesearch(name, path, outpath, outtype, typelist, numtypes, outname);
    }
    object *xpcoll_fromvolid(short volume) override { return (object *)::xpcoll_fromvolid(volume); }
    short xpcoll_getpath(object *collective) override { return ::xpcoll_getpath((t_xpcoll *)collective); }
    short xpcoll_getvol(object *collective) override { return ::xpcoll_getvol((t_xpcoll *)collective); }
    short xpcoll_gettemppath_forinstance(object *collective) override
    {
        return ::xpcoll_gettemppath_forinstance((t_xpcoll *)collective);
    }
    short xpcoll_gettype(const char *name, short path, const unsigned int *typelist, short numtypes,
                         unsigned int *outtype) override
    {
        return ::xpcoll_gettype(name, path, typelist, numtypes, outtype);
    }
    // The opened file comes back through file; the return value is the function's own result,
    // passed on unchanged.
    long xpcoll_openfile(const char *name, short path, _filestruct **file, short mode) override
    {
        return ::xpcoll_openfile(name, path, file, mode);
    }
    short xpcoll_sourcetype(char *name, short path) override { return (short)::xpcoll_sourcetype(name, path); }
    short xpcoll_voltoname(short volume, char *name) override { return ::xpcoll_voltoname(volume, name); }
    short xpcoll_extload(char *name, symbol *classname, short path) override
    {
        return (short)::xpcoll_extload(name, classname, path);
    }
    void *xpcoll_getnamedentry(object *collective, symbol *name) override
    {
        return ::xpcoll_getnamedentry((t_xpcoll *)collective, name);
    }
};

class vekapp_menus : public interface_menus {
public:
    // Installing the instance does not set up the menus by itself. That happens when this method
    // is called.
    void jmenu_interface_init() override { ::jmenu_interface_init(); }
};

// The instances need static storage because the kernel calls them long after the registration has
// returned. They stand before install_loading_interface because its lambdas use them by name.
vekapp_vekcore_interface s_vekcore;
vekapp_vekpatcher_interface s_vekpatcher_interface;
vekapp_dialog s_dialog;
vekapp_input_state s_input_state;
vekapp_jed s_jed;
vekapp_jfont s_jfont;
vekapp_jpatcher s_jpatcher;
vekapp_jpatchercontroller s_jpatchercontroller;
vekapp_vekdb s_vekdb;
vekapp_project s_project;
vekapp_textfield s_textfield;
vekapp_wind s_wind;
vekapp_xpcoll s_xpcoll;
vekapp_menus s_menus;

/* The loader's own forwarders of the key queries and the text editor reach
 * the same implementations. */
void install_loading_interface()
{
    // The empty braces set each entry to null first, so an entry that is not assigned below is
    // null and not a stray value.
    vek_loading_interface li = {};
    // The lambdas capture nothing, which lets them serve as plain function pointers; they can
    // still use the instances because those are static. Here the long result is narrowed to the
    // short that the loader expects.
    li.project_locatefile = [](object *project, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                               short count, long flags) {
        return (short)s_project.project_object_locatefile(project, name, path, type, types, count, flags);
    };
    // The bool becomes a long, so the loader sees exactly 1 or 0 and not the raw answer of the
    // input function.
    li.cmdkeydown = [] { return (long)s_input_state.CmdKeyDown(); };
    li.shiftkeydown = [] { return (long)s_input_state.ShiftKeyDown(); };
    // The result of opening the file is dropped, so the loader does not learn from this call
    // whether it worked.
    li.jed_openfile = [](const char *name, short path) { s_jed.jed_openfile(name, path); };
    li.jed_binbuf = [](binbuf *b) { s_jed.jed_binbuf(b); };
    loading_set_interface(&li);
}

} // namespace

// Replaces the whole table and returns the previous one, so a caller can put it back: keep the
// result, run with its own functions, then pass the result in again. Entries that are null in the
// new table are not filled from the old one; their queries answer false.
vekapp_inputfunctions vekapp_setinputfunctions(const vekapp_inputfunctions &fns)
{
    vekapp_inputfunctions old = s_inputfunctions;
    s_inputfunctions = fns;
    return old;
}

VEK_BEGIN_C

/* Installed in the interfaces' fixed order, before the kernel starts. */
void register_vekcore_interface(void)
{
    vekcore_set_interface(&s_vekcore);
    // Runs once the core interface is in place, so what the console asks of the core during its
    // set-up reaches s_vekcore.
    vekconsoleui_init();
    vekpatcher_set_interface(&s_vekpatcher_interface);
    set_dialog_interface(&s_dialog);
    set_input_state_interface(&s_input_state);
    // The box view layer provides its own implementation, which is fetched here instead of being
    // defined among the classes above.
    set_jboxview_interface(jboxview_interface());
    set_jed_interface(&s_jed);
    set_jfont_interface(&s_jfont);
    set_jpatcher_interface(&s_jpatcher);
    set_jpatchercontroller_interface(&s_jpatchercontroller);
    set_vekdb_interface(&s_vekdb);
    // The preferences install their interface themselves, so no instance for them is listed above.
    // The call keeps its place in the sequence.
    preferences_installinterface();
    set_project_interface(&s_project);
    set_textfield_interface(&s_textfield);
    set_wind_interface(&s_wind);
    set_xpcoll_interface(&s_xpcoll);
    set_menus_interface(&s_menus);
    // The loader has its own table apart from the interfaces above, so it needs this separate
    // step. Its lambdas call the static instances directly and do not depend on the setters before
    // it.
    install_loading_interface();
}

VEK_END_C
