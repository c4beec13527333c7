/* The installed implementations of the application-layer interfaces and
 * their forwarders. The pointers are written once, on the main thread,
 * before any other thread exists. */
#include "kernel/appinterfaces.h"

#include <atomic>

namespace {
// Each pointer starts null, and null is a working state: the forwarders below test it and give a
// neutral answer instead of calling. The pointers are plain, not atomic, so reading them from
// other threads relies on each one being set before those threads start. Nothing here frees what
// they point to, so an implementation has to stay alive for as long as calls can reach it.
vekpatcher_interface *s_vekpatcher_interface = nullptr;
interface_dialog *s_interface_dialog = nullptr;
input_state_interface *s_input_state_interface = nullptr;
interface_jboxview *s_interface_jboxview = nullptr;
interface_jed *s_interface_jed = nullptr;
interface_jfont *s_interface_jfont = nullptr;
interface_jpatcher *s_interface_jpatcher = nullptr;
interface_jpatchercontroller *s_interface_jpatchercontroller = nullptr;
interface_vekdb *s_interface_vekdb = nullptr;
interface_preferences *s_interface_preferences = nullptr;
interface_project *s_interface_project = nullptr;
interface_textfield *s_interface_textfield = nullptr;
interface_wind *s_interface_wind = nullptr;
interface_xpcoll *s_interface_xpcoll = nullptr;
interface_thispatcher *s_interface_thispatcher = nullptr;
interface_parameters *s_interface_parameters = nullptr;
interface_style *s_interface_style = nullptr;
interface_defaults *s_interface_defaults = nullptr;
interface_environment *s_interface_environment = nullptr;
interface_objectcollection *s_interface_objectcollection = nullptr;
interface_refpage *s_interface_refpage = nullptr;
interface_markup *s_interface_markup = nullptr;
interface_menus *s_interface_menus = nullptr;
} // namespace

extern "C" {

// Stores the address only, without copying, locking or looking at an earlier value, so the last
// call wins and passing null brings the fallbacks back. The forwarders test this pointer and not
// the single entry they call, so an installed implementation must supply each entry that gets
// called. The other interface setters work the same way.
void vekpatcher_set_interface(vekpatcher_interface *impl) { s_vekpatcher_interface = impl; }
void set_dialog_interface(interface_dialog *impl) { s_interface_dialog = impl; }

namespace {
// These two hooks are single functions rather than interfaces, and they are atomic, unlike the
// pointers above. One thread may therefore replace a hook while another is calling through it,
// without a data race on the pointer.
std::atomic<void (*)(void)> s_external_refusal_notice{nullptr};
std::atomic<void *(*)(symbol *)> s_filekind_icon_source{nullptr};
}
// Replaces the source for later lookups; a lookup that has already loaded the old function still
// calls it. Null removes the source, and lookups then give null.
void set_filekind_icon_source(void *(*icon)(symbol *kind)) { s_filekind_icon_source.store(icon); }
void *interface_filekind_nametoicon(symbol *kind)
{
    // The hook is loaded once into a local, so the test and the call use the same value. With two
    // separate loads, a store of null between them could pass the test and then call through null.
    void *(*icon)(symbol *) = s_filekind_icon_source.load();
    return icon ? icon(kind) : nullptr;
}
// Installs the function that interface_external_refused runs, or removes it with null. The notice
// gets no arguments, so it cannot learn from the call which external was refused.
void set_external_refusal_notice(void (*notice)(void)) { s_external_refusal_notice.store(notice); }
void interface_external_refused(void)
{
    // The declaration inside the condition keeps the one loaded value for both the test and the
    // call, as in the icon lookup. With no notice installed the refusal passes silently here, so
    // callers need not check first.
    if (void (*notice)(void) = s_external_refusal_notice.load())
        notice();
}
// Input state has the same storage rule as the rest: the pointer is borrowed, and installing it
// triggers no call into the implementation.
void set_input_state_interface(input_state_interface *impl) { s_input_state_interface = impl; }
void set_jboxview_interface(interface_jboxview *impl) { s_interface_jboxview = impl; }
void set_jed_interface(interface_jed *impl) { s_interface_jed = impl; }
void set_jfont_interface(interface_jfont *impl) { s_interface_jfont = impl; }
// Installing an implementation does not replay earlier calls. What a forwarder dropped while the
// pointer was null stays dropped, so a layer has to be installed before the first call that
// matters to it.
void set_jpatcher_interface(interface_jpatcher *impl) { s_interface_jpatcher = impl; }
void set_jpatchercontroller_interface(interface_jpatchercontroller *impl) { s_interface_jpatchercontroller = impl; }
void set_vekdb_interface(interface_vekdb *impl) { s_interface_vekdb = impl; }
void set_preferences_interface(interface_preferences *impl) { s_interface_preferences = impl; }
void set_project_interface(interface_project *impl) { s_interface_project = impl; }
void set_textfield_interface(interface_textfield *impl) { s_interface_textfield = impl; }
void set_wind_interface(interface_wind *impl) { s_interface_wind = impl; }
void set_xpcoll_interface(interface_xpcoll *impl) { s_interface_xpcoll = impl; }
void set_thispatcher_interface(interface_thispatcher *impl) { s_interface_thispatcher = impl; }
void set_parameters_interface(interface_parameters *impl) { s_interface_parameters = impl; }
// This pointer is also what interface_style_installed reports on, so that answer turns to 1 as
// soon as the setter has run, before any of the style init calls below.
void set_style_interface(interface_style *impl) { s_interface_style = impl; }
// As with style, interface_defaults_installed answers from this pointer alone: it says that an
// implementation is set, not that an instance of it exists yet.
void set_defaults_interface(interface_defaults *impl) { s_interface_defaults = impl; }
void set_environment_interface(interface_environment *impl) { s_interface_environment = impl; }
void set_objectcollection_interface(interface_objectcollection *impl) { s_interface_objectcollection = impl; }
void set_markup_interface(interface_markup *impl) { s_interface_markup = impl; }

long interface_objectcollection_addobject(symbol *name_space, symbol *collection, object *box)
{
    // Gives 0 when no collection layer is installed, and the box is left as it was. The
    // implementation's own result is passed back unchanged, so a 0 alone does not tell the two
    // cases apart.
    return s_interface_objectcollection ? s_interface_objectcollection->objectcollection_addobject(name_space, collection, box) : 0;
}

long interface_objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text)
{
    // The order of arguments differs from addobject: the kind comes second and the collection
    // third. All four are symbols, so the compiler cannot catch a swap.
    return s_interface_objectcollection ? s_interface_objectcollection->objectcollection_addtext(name_space, kind, collection, text)
                                        : 0;
}
void set_refpage_interface(interface_refpage *impl) { s_interface_refpage = impl; }

void interface_refpage_object_openhelp(object *o)
{
    // Opening help for an object returns nothing, so a caller cannot tell whether a page was
    // opened. The two calls below that take a class name do report back.
    if (s_interface_refpage)
        s_interface_refpage->object_openhelp(o);
}

long interface_refpage_classname_openhelp_ex(symbol *name_space, const char *classname)
{
    // The fallback is -1, not 0, so that a missing reference layer reads as a failure to open
    // rather than as a page opened.
    return s_interface_refpage ? s_interface_refpage->classname_openhelp_ex(name_space, classname) : -1;
}

long interface_refpage_openrefpage(const char *classname)
{
    // Takes the class name without a name space, unlike the call above, and shares its -1 when
    // there is nobody to open the page.
    return s_interface_refpage ? s_interface_refpage->openrefpage(classname) : -1;
}
void set_menus_interface(interface_menus *impl) { s_interface_menus = impl; }
/* vekpatcher_interface */
object *vekpatcher_jmouse_getobject(void)
{
    // Null stands for no object under the mouse as well as for no implementation, so the result
    // has to be tested before use.
    return s_vekpatcher_interface ? s_vekpatcher_interface->jmouse_getobject() : nullptr;
}
void vekpatcher_jboxgroup_restorefromdictionary(object *patcher, _dictionary *d)
{
    // Without an implementation the dictionary is not read and the patcher's groups stay as they
    // are; the call reports nothing either way.
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->jboxgroup_restorefromdictionary(patcher, d);
}
void vekpatcher_jboxgroup_appendtodictionary(object *patcher, _dictionary *d)
{
    // With no implementation nothing is added to the dictionary, so a save made then simply holds
    // no entry from this call.
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->jboxgroup_appendtodictionary(patcher, d);
}
long vekpatcher_jbox_invalidate_layer(object *box, object *view, symbol *layer)
{
    // A result of 0 comes back without the view or the layer being touched when no implementation
    // is there to invalidate them.
    return s_vekpatcher_interface ? s_vekpatcher_interface->jbox_invalidate_layer(box, view, layer) : 0;
}
void vekpatcher_fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *colour)
{
    // The colour is written by the implementation only. With none installed, *colour keeps its
    // former content, so a caller that goes on to read it must set it beforehand.
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->fillspec_getfillcolor_atposition(fill, position, colour);
}
void *vekpatcher_packages_getserverpackages(void)
{
    return s_vekpatcher_interface ? s_vekpatcher_interface->packages_getserverpackages() : nullptr;
}
void *vekpatcher_snippet_file_to_dbid(const char *name, short path)
{
    // The id comes back as a pointer, so a missing implementation gives null rather than a number
    // such as -1.
    return s_vekpatcher_interface ? s_vekpatcher_interface->snippet_file_to_dbid(name, path) : nullptr;
}
void vekpatcher_templates_applyattributes(object *o, symbol *templatename)
{
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->templates_applyattributes(o, templatename);
}
long vekpatcher_recent_add(char *name, short path, unsigned int type, short flags)
{
    // The name is a non-const char pointer, so the implementation is free to write into it; pass a
    // writable buffer and not a string literal.
    return s_vekpatcher_interface ? s_vekpatcher_interface->recent_add(name, path, type, flags) : 0;
}
void vekpatcher_jgraphics_path_destroy(t_jpath *path)
{
    // Destruction is handed on to the layer that knows the path's layout. This forwarder frees
    // nothing itself, and it passes a null path through untested, so what null means is up to the
    // implementation.
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->jgraphics_path_destroy(path);
}
void vekpatcher_jgraphics_destroy(t_jgraphics *g)
{
    // Follows the same rule as the path above: the context is passed on as it is, and the caller
    // should drop its pointer afterwards.
    if (s_vekpatcher_interface)
        s_vekpatcher_interface->jgraphics_destroy(g);
}
long vekpatcher_jdialog_showtext(const char *prompt, const char *text, long flags, const char **result)
{
    // When this gives 0 for want of an implementation, *result has not been written. Set it to
    // null before the call if it is read afterwards.
    return s_vekpatcher_interface ? s_vekpatcher_interface->jdialog_showtext(prompt, text, flags, result) : 0;
}
object *vekpatcher_jpatcher_newdefault(void)
{
    // The new patcher may be null, so callers have to test it before sending it messages.
    return s_vekpatcher_interface ? s_vekpatcher_interface->jpatcher_newdefault() : nullptr;
}

const char *vekpatcher_jwind_nextuntitled(void)
{
    // The fallback is a null pointer, not an empty string, so it must be tested before being
    // copied or formatted.
    return s_vekpatcher_interface ? s_vekpatcher_interface->jwind_nextuntitled() : nullptr;
}

/* interface_dialog: without one, every dialog is cancelled */
short interface_open_dialog(char *name, short *path, unsigned int *outtype, unsigned int *typelist, short numtypes)
{
    // The 1 is the cancelled answer, the reverse of the many forwarders whose fallback is 0. A
    // caller that goes on only when the result is 0 therefore stops here, and name, path and
    // outtype still hold what it put in them.
    return s_interface_dialog ? s_interface_dialog->open_dialog(name, path, outtype, typelist, numtypes) : 1;
}
void interface_saveas_promptset(const char *prompt)
{
    // A prompt set while no dialog layer is installed is lost: it is not kept here for a layer
    // that arrives later.
    if (s_interface_dialog)
        s_interface_dialog->saveas_promptset(prompt);
}
void interface_saveas_autoextension(bool on)
{
    if (s_interface_dialog)
        s_interface_dialog->saveas_autoextension(on);
}
void interface_saveas_setselectedtype(unsigned int type)
{
    // The three saveas setters return nothing and keep no state in this file, so whatever they set
    // lives in the dialog implementation, and their effect on a later dialog is decided there.
    if (s_interface_dialog)
        s_interface_dialog->saveas_setselectedtype(type);
}
short interface_saveasdialog_extended(char *name, short *path, unsigned int *outtype, unsigned int *typelist,
                                      short numtypes)
{
    // Gives 1 for cancelled, as the open dialog does, so that a save attempted without a dialog
    // layer ends as if the user had backed out and no file name is taken from the untouched
    // buffers.
    return s_interface_dialog ? s_interface_dialog->saveasdialog_extended(name, path, outtype, typelist, numtypes) : 1;
}
short interface_saveasdialog_extended_filetypelist(char *name, short *path, _filetype *outtype,
                                                   const _filetypelist *list)
{
    // Works from a file type list in place of an array with a count, but keeps the same answer of
    // 1 and leaves name, path and outtype alone without a dialog layer.
    return s_interface_dialog ? s_interface_dialog->saveasdialog_extended_filetypelist(name, path, outtype, list) : 1;
}
short interface_getfolder(short *path) { return s_interface_dialog ? s_interface_dialog->getfolder(path) : 1; }
void interface_dialog_setkey(unsigned int key)
{
    // The key is passed on for the dialog layer to use and is not stored here, so it has no effect
    // unless a layer is already installed.
    if (s_interface_dialog)
        s_interface_dialog->dialog_setkey(key);
}

/* input_state_interface */

/* interface_jboxview */
long interface_jboxview_cachejboxviewattributes(_jbox *box, _dictionary *d)
{
    // Without a view layer nothing is cached in the dictionary and the result is 0. Kernel code
    // can thus call this for a box in a program that has no views.
    return s_interface_jboxview ? s_interface_jboxview->jboxview_cachejboxviewattributes(box, d) : 0;
}
long interface_jboxview_can_display_containingview(_jbox *box)
{
    // Answers 0, which reads as no, when there is no view layer: a box cannot be displayed in a
    // view that does not exist.
    return s_interface_jboxview ? s_interface_jboxview->jboxview_can_display_containingview(box) : 0;
}
void interface_jboxview_restorejboxviewattributes(_jbox *box)
{
    // Takes no dictionary, unlike the caching call, so the implementation has to find the
    // attributes to restore from the box itself.
    if (s_interface_jboxview)
        s_interface_jboxview->jboxview_restorejboxviewattributes(box);
}
void interface_jboxview_updatescrollbars(_jbox *box)
{
    if (s_interface_jboxview)
        s_interface_jboxview->jboxview_updatescrollbars(box);
}
void interface_jboxview_notifybgcolor(_jbox *box)
{
    if (s_interface_jboxview)
        s_interface_jboxview->jboxview_notifybgcolor(box);
}
long interface_jboxview_dictionary_appendattributes(_jbox *box, _dictionary *d)
{
    // Adds to the dictionary only through the implementation, so with none installed the caller's
    // dictionary comes back exactly as it went in.
    return s_interface_jboxview ? s_interface_jboxview->jboxview_dictionary_appendattributes(box, d) : 0;
}

/* interface_jed */

/* interface_jfont */
struct jfont_record *interface_jfont_create(const char *family, long slant, long weight, double size)
{
    // A null font means that none was made. Whoever gets a font here gives it back through
    // interface_jfont_destroy, so that the same implementation both creates and destroys it.
    return s_interface_jfont ? s_interface_jfont->jfont_create(family, slant, weight, size) : nullptr;
}
void interface_jfont_destroy(struct jfont_record *font)
{
    // Passes the record on untested. The null that interface_jfont_create gives without an
    // implementation does no harm here, since this call then does nothing too.
    if (s_interface_jfont)
        s_interface_jfont->jfont_destroy(font);
}
double interface_jfont_get_heighttocharheightratio(struct jfont_record *font)
{
    // The fallback ratio is 0, which is no usable scale. A caller that divides by the result, or
    // multiplies a size by it, has to check for 0 first.
    return s_interface_jfont ? s_interface_jfont->jfont_get_heighttocharheightratio(font) : 0;
}
short interface_fontinfo_getnumber(symbol *name)
{
    // Gives -1 rather than 0 with no font layer, so the fallback cannot be mistaken for a font
    // numbered 0.
    return s_interface_jfont ? s_interface_jfont->fontinfo_getnumber(name) : -1;
}

/* interface_jpatcher */
void interface_jpatcher_error_obtrusive_owner(_jpatcher *patcher, object *owner, const char *message, object *o,
                                              long flags, const char *link, const char *url, symbol *key)
{
    // The forwarder has no second way to report. Without a patcher layer the message is dropped
    // and not printed, so an error that must be seen in that state needs its own report from the
    // caller.
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_error_obtrusive_owner(patcher, owner, message, o, flags, link, url, key);
}
char interface_jpatcher_get_outletsdisabled(object *patcher)
{
    // Reads as outlets enabled when there is no patcher layer. A value set through the call below
    // is not remembered here either: setting 1 and then asking still gives 0 in that state.
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_get_outletsdisabled(patcher) : 0;
}
void interface_jpatcher_set_outletsdisabled(object *patcher, char disabled)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_set_outletsdisabled(patcher, disabled);
}
object *interface_jpatcher_get_toppatcher(object *patcher)
{
    // Null here does not mean that the patcher is its own top: the fallback does not hand the
    // argument back, so the caller has to treat null separately.
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_get_toppatcher(patcher) : nullptr;
}
long interface_jpatcher_workspace_vft_restore(_jpatcher *patcher, _hashtab *state)
{
    // The hashtab is passed on as it is, and with no implementation it is neither read nor
    // emptied; the result is then 0.
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_workspace_vft_restore(patcher, state) : 0;
}
void interface_jpatcher_workspace_recoveredits(_jbox *box)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_workspace_recoveredits(box);
}
void interface_jpatcher_workspace_add(_jpatcher *patcher)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_workspace_add(patcher);
}
void *interface_jpatcher_workspace_remove(_jpatcher *patcher)
{
    // Returns a pointer where the matching add returns nothing. Null is the answer when there is
    // no patcher layer to remove the patcher from.
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_workspace_remove(patcher) : nullptr;
}
void interface_jpatcher_toolbarmods_appendtodictionary(_jpatcher *patcher, _dictionary *d)
{
    // This and the call below are the two directions of one exchange with the dictionary, and both
    // do nothing without an implementation, so a save and a reload then agree in carrying nothing.
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_toolbarmods_appendtodictionary(patcher, d);
}
void interface_jpatcher_toolbarmods_fromdictionary(_jpatcher *patcher, _dictionary *d)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_toolbarmods_fromdictionary(patcher, d);
}
void interface_jpatcher_cleardependencies(_jpatcher *patcher)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_cleardependencies(patcher);
}
void interface_jpatcher_cleardependencylist(_jpatcher *patcher)
{
    if (s_interface_jpatcher)
        s_interface_jpatcher->jpatcher_cleardependencylist(patcher);
}
void *interface_jpatcher_doappenddependencycachetodictionary(_jpatcher *patcher, _dictionary *d, long flags)
{
    // The flags go through untouched and a missing implementation gives null. The dictionary is
    // the caller's own, so null says nothing about entries that it already held.
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_doappenddependencycachetodictionary(patcher, d, flags)
                                : nullptr;
}
void *interface_jpatcher_savedependencies(_jpatcher *patcher, _dictionary *d)
{
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_savedependencies(patcher, d) : nullptr;
}
void *interface_jpatcher_restoredependencies(_jpatcher *patcher, _dictionary *d)
{
    return s_interface_jpatcher ? s_interface_jpatcher->jpatcher_restoredependencies(patcher, d) : nullptr;
}

/* interface_jpatchercontroller */
void interface_jpatchercontroller_addsnapshot(_jpatchercontroller *c, object *o, _dictionary *d, long flags)
{
    // The controller calls below all follow one pattern: the controller is passed on untested, and
    // only the presence of the implementation is checked. A null controller is therefore the
    // implementation's business and not caught here.
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_addsnapshot(c, o, d, flags);
}
void interface_jpatchercontroller_replacesnapshot(_jpatchercontroller *c, object *o, symbol *name, _dictionary *d)
{
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_replacesnapshot(c, o, name, d);
}
void interface_jpatchercontroller_deletesnapshot(_jpatchercontroller *c, object *o, symbol *name, long index)
{
    // Passes both a name and an index. Which of them picks the snapshot is settled by the
    // implementation, so callers should fill in both with care.
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_deletesnapshot(c, o, name, index);
}
void interface_jpatchercontroller_movesnapshot(_jpatchercontroller *c, object *o, symbol *name, long index)
{
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_movesnapshot(c, o, name, index);
}
void interface_jpatchercontroller_namesnapshot(_jpatchercontroller *c, object *o, symbol *name, symbol *oldname,
                                               symbol *newname)
{
    // The three symbols come in the order name, oldname, newname. They share one type, so
    // exchanging the last two would compile and go unnoticed.
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_namesnapshot(c, o, name, oldname, newname);
}
void *interface_jpatchercontroller_wrapper_begin(_jpatchercontroller *c, symbol *name)
{
    // Begin and end are forwarded separately, and no count of open wrappers is kept here. Matching
    // each begin with an end is left to the caller.
    return s_interface_jpatchercontroller ? s_interface_jpatchercontroller->jpatchercontroller_wrapper_begin(c, name)
                                          : nullptr;
}
void *interface_jpatchercontroller_wrapper_end(_jpatchercontroller *c, long flags)
{
    // Without an implementation, end gives null just as begin does, so a matched pair has no
    // effect and needs no special case in the caller.
    return s_interface_jpatchercontroller ? s_interface_jpatchercontroller->jpatchercontroller_wrapper_end(c, flags)
                                          : nullptr;
}
void interface_jpatchercontroller_mapping_state(_jpatchercontroller *c, _dictionary *d)
{
    // Any answer has to come back through the dictionary, since the call returns nothing. With no
    // implementation the dictionary is left unchanged.
    if (s_interface_jpatchercontroller)
        s_interface_jpatchercontroller->jpatchercontroller_mapping_state(c, d);
}
long interface_jpatchercontroller_mapping_update(_jpatchercontroller *c, _dictionary *olddict, _dictionary *newdict)
{
    // The old dictionary comes before the new one, and both have the same type, so the order of
    // the arguments is the only thing that tells them apart.
    return s_interface_jpatchercontroller
               ? s_interface_jpatchercontroller->jpatchercontroller_mapping_update(c, olddict, newdict)
               : 0;
}
long interface_jpatchercontroller_mapping_delete(_jpatchercontroller *c, _dictionary *d, unsigned char flags)
{
    return s_interface_jpatchercontroller
               ? s_interface_jpatchercontroller->jpatchercontroller_mapping_delete(c, d, flags)
               : 0;
}
long interface_jpatchercontroller_mapping_create(_jpatchercontroller *c, _dictionary *d, unsigned char flags)
{
    return s_interface_jpatchercontroller
               ? s_interface_jpatchercontroller->jpatchercontroller_mapping_create(c, d, flags)
               : 0;
}
long interface_jpatchercontroller_parameterbanks_newbank(_jpatchercontroller *c, object *o, long bank, symbol *name,
                                                         long argc, atom *argv)
{
    // The atoms are handed over as a count and a pointer without copying. They need to stay valid
    // for the length of the call, and longer only if the implementation keeps them.
    return s_interface_jpatchercontroller
               ? s_interface_jpatchercontroller->jpatchercontroller_parameterbanks_newbank(c, o, bank, name, argc, argv)
               : 0;
}
long interface_jpatchercontroller_parameterbanks_deletebank(_jpatchercontroller *c, object *o, long bank)
{
    // A bank is picked by object and number alone. No range check is made on the number here, so a
    // negative or too large one reaches the implementation.
    return s_interface_jpatchercontroller
               ? s_interface_jpatchercontroller->jpatchercontroller_parameterbanks_deletebank(c, o, bank)
               : 0;
}
long interface_jpatchercontroller_parameterbanks_editbank(_jpatchercontroller *c, object *o, long bank, symbol *name,
                                                          long argc, atom *argv)
{
    // Takes the same arguments as newbank, so only the choice of function separates making a bank
    // from editing one. With no implementation both give 0.
    return s_interface_jpatchercontroller ? s_interface_jpatchercontroller->jpatchercontroller_parameterbanks_editbank(
                                                c, o, bank, name, argc, argv)
                                          : 0;
}

/* interface_vekdb */
long interface_vekdb_addfile(const char *name, long *id)
{
    // On the fallback path *id is not written, and the 0 does not flag that. A caller that uses
    // the id should give it a known value first.
    return s_interface_vekdb ? s_interface_vekdb->vekdb_addfile(name, id) : 0;
}
long interface_vekdb_addfolder(short path) { return s_interface_vekdb ? s_interface_vekdb->vekdb_addfolder(path) : 0; }
void interface_vekdb_enablenotifications(long on)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_enablenotifications(on);
}
void *interface_vekdb_pathname_conform(const char *in, char *out)
{
    // The out buffer is filled only by the implementation, and no size is passed along, so the
    // caller must provide one large enough for it. A null result without a database layer means
    // that out still holds its old bytes.
    return s_interface_vekdb ? s_interface_vekdb->vekdb_pathname_conform(in, out) : nullptr;
}
long interface_vekdb_removefile(const char *name)
{
    return s_interface_vekdb ? s_interface_vekdb->vekdb_removefile(name) : 0;
}
void interface_vekdb_removefolder(short path)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_removefolder(path);
}
void interface_vekdb_transaction_start(void)
{
    // Start and end are tested on their own. Because the pointer is set once and then left alone,
    // both reach the implementation or neither does, and a pair cannot be half forwarded. Callers
    // still have to end what they start, as nothing here counts or closes transactions.
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_transaction_start();
}
void interface_vekdb_transaction_end(void)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_transaction_end();
}
void interface_vekdb_update_setready(long ready)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_update_setready(ready);
}
void interface_vekdb_user_singleton_add(const char *name)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_user_singleton_add(name);
}
void interface_vekdb_user_singleton_remove(const char *name)
{
    if (s_interface_vekdb)
        s_interface_vekdb->vekdb_user_singleton_remove(name);
}
long interface_vekdb_user_singleton_exists(const char *name)
{
    // Without a database layer this gives 0 even right after an add of the same name, because the
    // add was dropped. Code that adds and then waits for the name to exist would not get its
    // answer in that state.
    return s_interface_vekdb ? s_interface_vekdb->vekdb_user_singleton_exists(name) : 0;
}
void *interface_vekdb_getlistener(void) { return s_interface_vekdb ? s_interface_vekdb->vekdb_getlistener() : nullptr; }
long interface_vekdb_search(_dictionary *result, const _dictionary *query)
{
    // The result dictionary comes first and the query second. Only the query is const, so the
    // compiler rejects a constant query passed in the place of the result.
    return s_interface_vekdb ? s_interface_vekdb->vekdb_search(result, query) : 0;
}

/* interface_preferences */
symbol *interface_preferences_getdefaultfontname(void)
{
    // A null symbol, not an empty name, is what comes back without preferences, so test it before
    // reading its name and bring a font name of your own.
    return s_interface_preferences ? s_interface_preferences->preferences_getdefaultfontname() : nullptr;
}
symbol *interface_preferences_getsystemfontname(void)
{
    return s_interface_preferences ? s_interface_preferences->preferences_getsystemfontname() : nullptr;
}
double interface_preferences_getdefaultfontsize(void)
{
    // A size of 0 means that no preference is known. Callers need a size of their own for that
    // case, since text laid out at 0 has no extent.
    return s_interface_preferences ? s_interface_preferences->preferences_getdefaultfontsize() : 0;
}
long interface_preferences_attr_gettemplate_enum(object *o, void *attribute, long *argc, atom **argv)
{
    // On the fallback, argc and argv are left as they were. Starting them at 0 and null lets the
    // caller run its loop or clean up without a special case.
    return s_interface_preferences
               ? s_interface_preferences->preferences_attr_gettemplate_enum(o, attribute, argc, argv)
               : 0;
}
void *interface_preferences_define(const char *name, const char *type, const char *label, const char *style,
                                   const char *category, long attrflags, vek_generic_fn getter, vek_generic_fn setter,
                                   long flags)
{
    // The getter and setter are only passed along; they are not called here. With no preferences
    // layer the preference is not defined and the result is null.
    return s_interface_preferences ? s_interface_preferences->preferences_define(name, type, label, style, category,
                                                                                 attrflags, getter, setter, flags)
                                   : nullptr;
}
void *interface_preferences_defineoption(const char *name, const char *label, const char *category, char *storage,
                                         vek_generic_fn notify, long flags)
{
    // The storage belongs to the caller. If no layer is installed, it keeps the value that the
    // caller gave it and notify is not called, so an option should start out at its intended
    // default.
    return s_interface_preferences
               ? s_interface_preferences->preferences_defineoption(name, label, category, storage, notify, flags)
               : nullptr;
}

/* interface_project: without one, no project holds a file */
short interface_project_getdefaultpotentialvol(bool create)
{
    // Gives path 0 and creates nothing without a project layer, even when create is true.
    return s_interface_project ? s_interface_project->project_getdefaultpotentialvol(create) : 0;
}
long interface_project_object_locatefile(object *o, char *name, short *path, unsigned int *outtype,
                                         const unsigned int *typelist, long numtypes, long flags)
{
    // Uses -1 for not found, unlike the path calls around it that give 0, since 0 here would read
    // as success. The name, path and outtype are then unchanged, so a caller can go on to search
    // elsewhere with the same values.
    return s_interface_project
               ? s_interface_project->project_object_locatefile(o, name, path, outtype, typelist, numtypes, flags)
               : -1;
}
object *interface_project_newfrompatcherdictionary(object *patcher, _dictionary *d)
{
    return s_interface_project ? s_interface_project->project_newfrompatcherdictionary(patcher, d) : nullptr;
}
object *interface_project_newfromdevicepatcher(symbol *name, object *patcher)
{
    return s_interface_project ? s_interface_project->project_newfromdevicepatcher(name, patcher) : nullptr;
}
short interface_project_getpackagepath(const char *name)
{
    // Falls back to 0, the same answer as the default volume call, so test for 0 before using the
    // result as a folder.
    return s_interface_project ? s_interface_project->project_getpackagepath(name) : 0;
}

/* interface_textfield */
long interface_textfield_settext(_textfield *tf, const char *text)
{
    return s_interface_textfield ? s_interface_textfield->textfield_settext(tf, text) : 0;
}
void interface_textfield_getlayoutinfo(_textfield *tf, long line, double *x, double *y, long *count, double *width,
                                       double *height)
{
    // Has five outputs and no result, so a caller cannot learn that nothing was measured. Clear x,
    // y, count, width and height first if they are used afterwards.
    if (s_interface_textfield)
        s_interface_textfield->textfield_getlayoutinfo(tf, line, x, y, count, width, height);
}
long interface_textfield_sizeboxtofittext(_textfield *tf, symbol *how, double width, double height)
{
    // The result is 0 when nothing was resized as well, so it does not prove that the box now fits
    // its text.
    return s_interface_textfield ? s_interface_textfield->textfield_sizeboxtofittext(tf, how, width, height) : 0;
}

/* interface_wind */
long interface_wind_advise_explain(object *window, const char *message, const char *explanation, const char *button1,
                                   const char *button2, const char *button3)
{
    // Without a window layer nobody is asked and 0 comes back at once. Code that switches on the
    // result has to treat 0 as no choice made, and should not pick a destructive action for it.
    return s_interface_wind
               ? s_interface_wind->wind_advise_explain(window, message, explanation, button1, button2, button3)
               : 0;
}
long interface_wind_allclean(void) { return s_interface_wind ? s_interface_wind->wind_allclean() : 0; }
void interface_wind_quit(void)
{
    // Only asks the window layer to quit. With none installed it returns and the program runs on,
    // so code after the call must still be valid.
    if (s_interface_wind)
        s_interface_wind->wind_quit();
}

/* interface_xpcoll: without one, nothing is found in a collective */
long interface_xpcoll_filesearch(const char *name, short path, short *outpath, unsigned int *outtype,
                                 const unsigned int *typelist, short numtypes, char *outname)
{
    // The -1 lets the caller fall through to an ordinary file search. The outputs, outname among
    // them, are then untouched and must not be taken for a match.
    return s_interface_xpcoll
               ? s_interface_xpcoll->xpcoll_filesearch(name, path, outpath, outtype, typelist, numtypes, outname)
               : -1;
}
object *interface_xpcoll_fromvolid(short volume)
{
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_fromvolid(volume) : nullptr;
}
short interface_xpcoll_getpath(object *collective)
{
    // The three calls that turn a collective into a path or volume fall back to 0, while the
    // searches and openings by name around them use -1. Test each result against its own value: a
    // check for below 0 would miss the fallback here.
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_getpath(collective) : 0;
}
short interface_xpcoll_getvol(object *collective)
{
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_getvol(collective) : 0;
}
short interface_xpcoll_gettemppath_forinstance(object *collective)
{
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_gettemppath_forinstance(collective) : 0;
}
short interface_xpcoll_gettype(const char *name, short path, const unsigned int *typelist, short numtypes,
                               unsigned int *outtype)
{
    // Reports the type through outtype and success through the result. On -1 from the fallback,
    // outtype has not been set.
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_gettype(name, path, typelist, numtypes, outtype) : -1;
}
long interface_xpcoll_openfile(const char *name, short path, _filestruct **file, short mode)
{
    // On the fallback, *file is left alone, so it must not be read from or closed unless the
    // result says that the file was opened.
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_openfile(name, path, file, mode) : -1;
}
short interface_xpcoll_sourcetype(char *name, short path)
{
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_sourcetype(name, path) : -1;
}
short interface_xpcoll_voltoname(short volume, char *name)
{
    // Writes the name into the caller's buffer without being told its size, so the buffer must
    // suit the implementation's longest name. On the fallback the buffer is not even cleared.
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_voltoname(volume, name) : -1;
}
short interface_xpcoll_extload(char *name, symbol *classname, short path)
{
    // Gives -1 with no collective layer, so a loader can treat the external as not found in a
    // collective and look for it on disk.
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_extload(name, classname, path) : -1;
}
void *interface_xpcoll_getnamedentry(object *collective, symbol *name)
{
    return s_interface_xpcoll ? s_interface_xpcoll->xpcoll_getnamedentry(collective, name) : nullptr;
}
/* interface_markup */
void *interface_markup_component_new(object *owner, long viewport)
{
    // The viewport is a plain number and goes through unchecked. Null means that no component was
    // made, and the caller has to do without one.
    return s_interface_markup ? s_interface_markup->markup_component_new(owner, viewport) : nullptr;
}
void *interface_markup_element_new(symbol *name, symbol *format, long link, long bold, long italic, long underline,
                                   const _jrgba *color)
{
    return s_interface_markup ? s_interface_markup->markup_element_new(name, format, link, bold, italic, underline, color)
                              : nullptr;
}
/* interface_thispatcher */
void interface_thispatcher_initclass(void)
{
    // Like the other initclass forwarders, this lets start-up code call it without asking whether
    // the layer is present: the class is then just not made.
    if (s_interface_thispatcher)
        s_interface_thispatcher->thispatcher_initclass();
}
outlet *interface_thispatcher_getoutlet2(void)
{
    return s_interface_thispatcher ? s_interface_thispatcher->thispatcher_getoutlet2() : nullptr;
}
/* interface_parameters */
object *interface_parameter_get_hub_for_patcher(object *patcher, long create)
{
    // The create flag is followed only by an implementation. Without one the result is null even
    // when create is nonzero, so asking for creation does not guarantee a hub.
    return s_interface_parameters ? s_interface_parameters->parameter_get_hub_for_patcher(patcher, create) : nullptr;
}
long interface_class_parameter_init(vekclass *c)
{
    // A 0 from this call during class set-up leaves the class as it was, so a class can ask for
    // parameter support in a program that has none.
    return s_interface_parameters ? s_interface_parameters->class_parameter_init(c) : 0;
}
long interface_object_parameter_alloc(object *o)
{
    return s_interface_parameters ? s_interface_parameters->object_parameter_alloc(o) : 0;
}
/* interface_style */
long interface_style_installed(void) { return s_interface_style != nullptr; }
void interface_style_initclass(void)
{
    if (s_interface_style)
        s_interface_style->style_initclass();
}
void interface_jcolor_initclass(void)
{
    if (s_interface_style)
        s_interface_style->jcolor_initclass();
}
void interface_jcolorlistener_initclass(void)
{
    if (s_interface_style)
        s_interface_style->jcolorlistener_initclass();
}
void interface_jpatcher_class_style_init(vekclass *c)
{
    if (s_interface_style)
        s_interface_style->jpatcher_class_style_init(c);
}
void interface_jpatcher_initstyle(void *patcher)
{
    if (s_interface_style)
        s_interface_style->jpatcher_initstyle(patcher);
}
long interface_attribute_isstyleattr(void *attr)
{
    return s_interface_style ? s_interface_style->attribute_isstyleattr(attr) : 0;
}
t_vek_err interface_class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags)
{
    // Answers VEK_ERR_NONE without a style layer, not an error: the attribute simply does without
    // dynamic colour, and a class that checks the result goes on with its set-up.
    return s_interface_style ? s_interface_style->class_attr_dynamiccolor_init(c, attrname, flags)
                             : (t_vek_err)VEK_ERR_NONE;
}
void interface_object_dynamiccolor_postprocess(void *o, _dictionary *d)
{
    if (s_interface_style)
        s_interface_style->object_dynamiccolor_postprocess(o, d);
}
long interface_object_attr_isstyleattr(void *o, symbol *name)
{
    // Without styles no attribute counts as a style attribute, so callers take their ordinary path
    // for plain attributes.
    return s_interface_style ? s_interface_style->object_attr_isstyleattr(o, name) : 0;
}
long interface_object_attr_getinherited(void *o, symbol *name)
{
    return s_interface_style ? s_interface_style->object_attr_getinherited(o, name) : 0;
}
long interface_object_attr_setinherited(void *o, symbol *name, long flag)
{
    // A flag set with no style layer is not kept, and the matching get then gives 0 whatever was
    // set.
    return s_interface_style ? s_interface_style->object_attr_setinherited(o, name, flag) : 0;
}
long interface_object_attr_dynamiccolor_equalsdefault(void *o, symbol *name)
{
    return s_interface_style ? s_interface_style->object_attr_dynamiccolor_equalsdefault(o, name) : 0;
}
void interface_dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *d)
{
    if (s_interface_style)
        s_interface_style->dynamiccolor_process_saved_attr_attributes(o, d);
}
long interface_object_hasstyle(void *o) { return s_interface_style ? s_interface_style->object_hasstyle(o) : 0; }
symbol *interface_object_attr_attrname_forstylemap(void *o, symbol *name)
{
    // The fallback is the name itself and not null, so a caller can use the result as an attribute
    // name without a test. For example, bgcolor comes back as bgcolor when no style layer is there
    // to map it.
    return s_interface_style ? s_interface_style->object_attr_attrname_forstylemap(o, name) : name;
}
void interface_object_style_init(void *box)
{
    if (s_interface_style)
        s_interface_style->object_style_init(box);
}
void interface_object_attr_style_process(void *box, _dictionary *d)
{
    if (s_interface_style)
        s_interface_style->object_attr_style_process(box, d);
}
long interface_style_mergetopatcher(void *patcher, _dictionary *style, long *conflict)
{
    // On the fallback, *conflict is not written. Set it to 0 beforehand, or a stale value could be
    // read as a conflict in a merge that did not take place.
    return s_interface_style ? s_interface_style->style_mergetopatcher(patcher, style, conflict) : 0;
}
void interface_style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *style)
{
    if (s_interface_style)
        s_interface_style->style_applydifferences(patcher, box, stylename, style);
}
void interface_jpatcher_prepastestyles(void *patcher)
{
    // Forwarded apart from the postpaste call below, with no record here of a paste in progress,
    // so the caller has to issue the two in order.
    if (s_interface_style)
        s_interface_style->jpatcher_prepastestyles(patcher);
}
void interface_jpatcher_postpastestyles(void *patcher)
{
    if (s_interface_style)
        s_interface_style->jpatcher_postpastestyles(patcher);
}
_dictionary *interface_style_pastemerge(void *patcher, long count, atom *styles)
{
    // The count gives the number of atoms in styles. A null dictionary is a normal answer without
    // a style layer and has to be allowed for by the code that goes on with the paste.
    return s_interface_style ? s_interface_style->style_pastemerge(patcher, count, styles) : nullptr;
}
void interface_style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes)
{
    // The boxes are an array of count pointers, passed on without being copied or checked one by
    // one.
    if (s_interface_style)
        s_interface_style->style_pasteboxes(patcher, conflicts, count, boxes);
}
void interface_style_writestyles(void *patcher, _dictionary *pd)
{
    if (s_interface_style)
        s_interface_style->style_writestyles(patcher, pd);
}
void interface_jpatcher_stylecolors_appendtodictionary(void *patcher, _dictionary *pd)
{
    if (s_interface_style)
        s_interface_style->jpatcher_stylecolors_appendtodictionary(patcher, pd);
}
void interface_jpatcher_stylecolors_fromdictionary(void *patcher, _dictionary *pd)
{
    if (s_interface_style)
        s_interface_style->jpatcher_stylecolors_fromdictionary(patcher, pd);
}
/* interface_defaults */
long interface_defaults_installed(void) { return s_interface_defaults != nullptr; }
void *interface_defaults_getinstance(void)
{
    // Null both when no defaults layer is installed and whenever the implementation gives null;
    // interface_defaults_installed separates the two.
    return s_interface_defaults ? s_interface_defaults->defaults_getinstance() : nullptr;
}
t_vek_err interface_defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree)
{
    // Answers with an error here, where the dynamic colour init answers VEK_ERR_NONE, because the
    // caller is waiting for a value and there is none. On that path ac, av and mustfree are all
    // unwritten, so check the result before reading the atoms or freeing them.
    return s_interface_defaults ? s_interface_defaults->defaults_attr_getvalueof(o, attrname, ac, av, mustfree)
                                : (t_vek_err)VEK_ERR_GENERIC;
}
long interface_defaults_comparevalue(void *o, symbol *name)
{
    // A 0 without a defaults layer comes from no comparison at all, so it should not be taken as
    // proof of how the value relates to its default.
    return s_interface_defaults ? s_interface_defaults->defaults_comparevalue(o, name) : 0;
}
void interface_defaults_register(vekclass *c, void *attr)
{
    if (s_interface_defaults)
        s_interface_defaults->defaults_register(c, attr);
}
void interface_defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data)
{
    // Passes a notification on with its sender and data as they came. Without a defaults layer it
    // ends here and is not queued.
    if (s_interface_defaults)
        s_interface_defaults->defaults_patcher_notify(patcher, msg, sender, data);
}
/* interface_environment */
void interface_userhistory_foreach(symbol *historyclass, const char *text, vek_history_fn fn, void *arg)
{
    // Tests the callback as well as the layer, so an implementation may call fn for each entry
    // without checking it. Without a layer, or with a null fn, there are no calls, which looks the
    // same as an empty history. The arg is handed on untouched for fn to use.
    if (s_interface_environment && fn)
        s_interface_environment->userhistory_foreach(historyclass, text, fn, arg);
}
void interface_userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext)
{
    if (s_interface_environment)
        s_interface_environment->userhistory_add(historyclass, text, kind, othertext);
}
long interface_vek_safemode_get(void)
{
    // With no environment layer the answer is 0, so a caller that tests it as a flag takes the
    // branch for the mode being off.
    return s_interface_environment ? s_interface_environment->vek_safemode_get() : 0;
}
/* interface_menus */
void interface_jmenu_interface_init(void)
{
    if (s_interface_menus)
        s_interface_menus->jmenu_interface_init();
}
/* interface_parameters: the patchers' snapshot lists */
object *interface_snapshotlist_setup(object *owner, symbol *name, symbol *origin, long typecount, symbol **types,
                                     _dictionary *saved, char autosave)
{
    // The list may be null, and the calls below accept that. An owner can keep the result
    // untested, pass it to appendtodictionary and get 0 back. The types array must hold typecount
    // symbols, which is not checked here.
    return s_interface_parameters
               ? s_interface_parameters->snapshotlist_setup(owner, name, origin, typecount, types, saved, autosave)
               : nullptr;
}
long interface_snapshotlist_appendtodictionary(object *list, _dictionary *d)
{
    // The && binds tighter than the ?:, so the call is made only when both the layer and the list
    // are there, and 0 is the answer otherwise. Testing the list here spares the implementation
    // from seeing the null that setup can give.
    return s_interface_parameters && list ? s_interface_parameters->snapshotlist_appendtodictionary(list, d) : 0;
}
void interface_snapshotlist_rewriteorigin(object *list, symbol *origin)
{
    // A null list has no origin to rewrite, so the new one is dropped and not kept for a list made
    // later.
    if (s_interface_parameters && list)
        s_interface_parameters->snapshotlist_rewriteorigin(list, origin);
}
long interface_snapshotlist_initial_restore(object *list)
{
    // Gives 0 for a null list, so a patcher without snapshots can run its initial restore step
    // like any other.
    return s_interface_parameters && list ? s_interface_parameters->snapshotlist_initial_restore(list) : 0;
}
void interface_snapshotlist_deleteallsnapshots(object *list)
{
    // Empties the list through its implementation and does not clear the caller's pointer, which
    // this function receives by value.
    if (s_interface_parameters && list)
        s_interface_parameters->snapshotlist_deleteallsnapshots(list);
}
long interface_snapshotlist_devalidate_snapshot(object *list)
{
    // Here too 0 covers a missing layer and a null list, besides whatever the implementation means
    // by it, so the result alone does not tell which case applied.
    return s_interface_parameters && list ? s_interface_parameters->snapshotlist_devalidate_snapshot(list) : 0;
}
}
