/* The application's start-up list: two start-up stages and the shutdown
 * stage, in their fixed orders.
 *
 * Each stage is a table of steps, each one function of one library, run in
 * order by the kernel's vek_startup_run: timed between the "-> label(arg)"
 * and "<- label(arg): ms" trace lines. A step whose function belongs to a
 * part of the system this build does not hold has none, and says so. The
 * layers' class-registration hooks are filed first, before the kernel makes
 * its classes; the callback tables and the pump hooks are installed before
 * the kernel starts, so no kernel call into the application layer finds
 * them missing. */
#include "app/startup.h"
#include "browser/helpover/helpover.h"
#include "browser/markup/markup.h"
#include "browser/projectview/projectview.h"
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/PlayCircleComponent.h"
#include "browser/slideout/patcherbrowser.h"
#include "browser/slideout/ResultsComponent.h"
#include "browser/objdb/objdata.h"
#include "browser/objdb/objectcollection.h"
#include "browser/prototypes/prototypes.h"
#include "browser/reflist/reflist.h"
#include "browser/refpage/refpage.h"
#include "browser/unibrowser/unibrowser.h"
#include "browser/xmltree/xmltree.h"
#include "ui/watchpoints/watchpoints.h"
#include "ui/chooser/chooser.h"
#include "ui/calendar/calendargrid.h"
#include "ui/calendar/calendarstream.h"
#include "app/vekdisplay.h"
#include "app/filekinds.h"
#include "app/application.h"
#include "app/commands/commands.h"
#include "browser/collections/collection.h"
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "browser/owners/objectsearch.h"
#include "browser/search/search.h"
#include "environment/environment.h"
#include "environment/filedialogs.h"
#include "environment/packages/packages.h"
#include "environment/snippets.h"
#include "environment/preferences.h"
#include "environment/projects/project.h"
#include "environment/recent.h"
#include "environment/calendar.h"
#include "environment/lessons/lessons.h"
#include "environment/simpleprefs.h"
#include "environment/userhistory.h"
#include "environment/workspace.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/mgraphics.h"
#include "graphics/sketch_image.h"
#include "style/boxcolor.h"
#include "style/defaults.h"
#include "style/style.h"
#include "ui/boxpaint/boxpaint.h"
#include "ui/clipboard/juce/systemclip_juce.h"
#include "ui/menus/jmenu.h"
#include "ui/palette/palettepopup.h"
#include "ui/patcherview/patcherview.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/drag/jdrag.h"
#include "ui/patcherview/patcherview_eventcontexts.h"
#include "ui/patcherwindow/patcherwindow.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "ui/windows/jwind.h"
#include "editors/jed/jed.h"
#include "environment/shell/dropload.h"
#include "environment/shell/sysinfo.h"
#include "environment/vekobject/vekobj.h"
#include "app/x11state.h"
#include "audio/audiolib.h"
#include "audio/audioservices.h"
#include "audio/plugins/pluginwrapper.h"
#include "audio/jsoundfile.h"
#include "environment/db/db.h"
#include "environment/db/vekdb.h"
#include "environment/translation.h"
#include "graphics/bitwrap.h"
#include "kernel/extensions.h"
#include "kernel/files/collective.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/fileops.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/services.h"
#include "objects/key.h"
#include "objects/midi.h"
#include "objects/objects.h"
#include "objects/patcherboxes.h"
#include "objects/vekpcre.h"
#include "parameters/mapping/parammapwindow.h"
#include "ui/paramwindow/paramwindow.h"
#include "ui/filepreferences/filepreferences.h"
#include "parameters/parameters.h"
#include "patcher/vekpatcher.h"
#include "patcher/jpatcher_tabs.h"
#include "remote/vekremote.h"
#include "ui/clue/jclue.h"
#include "ui/console/vekwindow.h"
#include "ui/dataview/jdatatest.h"
#include "ui/dataview/jdatatree.h"
#include "ui/dataview/jdataview.h"
#include "ui/inspector/inspector.h"
#include "ui/midisetup/midisetup.h"
#include "ui/lessons/lessonbrowser.h"
#include "ui/lessons/lessonwindow.h"
#include "ui/tours/tours.h"
#include "ui/dictview/dictview.h"
#include "ui/drawtest/jgraphics_tester.h"
#include "ui/menubar/menubar.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/widgets/widgets.h"
#include "ui/dialogs/dialogs.h"
#include "ui/boxactions/boxactions.h"
#include "ui/bpatcher/bpatcher.h"
#include "ui/colour/colour.h"
#include "environment/shell/alerts.h"
#include "web/client/engine.h"
#include "web/client/jweb.h"
#include "ui/colour/filldemo.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/colour/swatches.h"
#include "patcher/jboxgroup.h"
#include "patcher/jboxview.h"
#include "ui/magnifier/magnifier.h"
#include "ui/preset/jpreset.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/glbox.h"
#include "ui/desktop/hostwindow.h"
#include "ui/colour/colorpanel.h"
#include "ui/colour/colorwell.h"
#include "ui/colour/rectbar.h"
#include "ui/colour/svgcolor.h"
#include "ui/draglist/draglist.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/favoritesave.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/snapshots/snapshots.h"
#include "environment/packages/dependencylist.h"
#include "graphics/layer.h"
#include "graphics/qd.h"
#include "kernel/midi/jmidifile.h"
#include "parameters/mapping/parammap.h"
#include "patcher/clipboard/jclipboard.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jinout.h"
#include "patcher/jnewobj.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatchline.h"
#include "patcher/textfield.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

char *g_vekapp_commandline = nullptr;
char g_vek_startupload_init = 0;
short g_vek_resnum = 0;
long g_plug_audiooptions = 0, g_plug_midioptions = 0, g_plug_extraoptions = 0;

namespace {

eventcontext *s_startupcontext = nullptr;
const char *s_locale = "C.UTF-8";
bool s_localefallback = false;

using stepfn = vek_startup_fn;
using step = vek_startup_step;

void timed(const char *label, stepfn fn, const char *arg = "") { vek_startup_runstep(label, fn, arg); }

template <size_t N> void run(const step (&steps)[N]) { vek_startup_run(steps, (long)N); }

/* ---- early start-up ---- */

} // namespace

VEK_BEGIN_C

/* LANG would override the locale of child processes and of libraries that
 * read it; the process runs in one known locale whatever the user's. */
void vek_startup_fixenvironment(void)
{
    unsetenv("LANG");
    if (std::setlocale(LC_ALL, "en_US.UTF-8")) {
        s_locale = "en_US.UTF-8";
    } else {
        std::setlocale(LC_ALL, "C.UTF-8");
        s_locale = "C.UTF-8";
        s_localefallback = true;
    }
}

VEK_END_C

namespace {

/* Each layer files its class-registration hooks (and the links and
 * interfaces it fills) before the kernel makes "#N" and the list below
 * makes "vek", the patcher classes and the boxes; hooks of one class run in
 * the order filed. */
const step kRegister[] = {
    {"vek_objects_register", vek_objects_register},
    {"commands_register", commands_register},
    {"vekobj_register", vekobj_register},
    {"fontinfo_register", fontinfo_register}, /* the font table follows "importfontscale" */
    {"environment_register", environment_register},
    {"vek_style_register", vek_style_register},
    {"vek_patcher_register", vek_patcher_register},
    {"vekwindows_register", vekwindows_register},
    {"vekboxpaint_register", vekboxpaint_register},
    {"vekpatcherview_register", vekpatcherview_register},
    {"vekpatcherwindow_register", vekpatcherwindow_register},
    {"vekpatchlines_register", vekpatchlines_register},
    {"systemclip_juce_install", systemclip_juce_install},
    {"vekmenus_register", vekmenus_register},
    {"vekinspector_register", vekinspector_register},
    {"vekboxactions_register", vekboxactions_register}, /* drops onto boxes, the object box's transform */
    {"vekparamwindow_register", vekparamwindow_register},
    {"vekfilepreferences_register", vekfilepreferences_register},
    {"vekmidisetup_register", vekmidisetup_register},
    {"vektours_register", vektours_register}, /* "showtour" and the start-up tour of "vek" */
    {"vekmagnifier_register", vekmagnifier_register}, /* "magnifier" of "vek" */
    {"vekwatchpoints_register", vekwatchpoints_register}, /* "watchpointswindow" of "vek" */
    {"vekdisplay_register", vekdisplay_register},
    {"filekinds_register", filekinds_register},
};

/* The editor application carries the editor flag for the whole run. */
void core_init() { vek_core_init(VEK_TARGET_EDITOR); }

void begin_startupcontext() { s_startupcontext = eventcontext_begin(1, 0, 0, nullptr); }

void project_start() { project_init(); }

const step kEarly[] = {
    {"sketch_image_init", sketch_image_init},
    {"object_refpage_init", object_refpage_init}, /* the class-information provider and help by name */
    {"xmltree_init", xmltree_init},
    {"param_hub_window_initclass", param_hub_window_initclass},
    {"param_banks_window_initclass", param_banks_window_initclass},
    {"parameter_map_window_initclass", parameter_map_window_initclass},
    {"project_init", project_start},
    {"filepreferences_initclass", filepreferences_initclass},
    {"remotevekpathsync_initclass", remotevekpathsync_initclass},
    {"get_vekversion", get_vekversion},
    {"translation_init", translation_init},
    {"m_obj_init", m_obj_init},
    {"preferences_defaults", preferences_defaults},
    {"global_eventnotifier_init", global_eventnotifier_init},
    {"preferences_preload", preferences_preload},
    {"path_initprefs", path_initprefs},
    {"translation_initpaths", translation_initpaths},
    {"simpleprefs_init", simpleprefs_init},
};

/* ---- main start-up ---- */

void tempfolder() { path_tempfolder(); }

/* The font table, then the drawing layer's fonts and layers. */
void fontinfo_start()
{
    fontinfo_init();
    jgraphics_init();
}

void boxcolor_start() { boxcolor_init(); }

/* The patcher layer and the user interface: the drawing layer, the
 * toolkit and, in a fixed order, the classes of the view, the editing
 * layer, the patcher's boxes, the windows, browsers, editors, toolbars and
 * widgets, then the patcher file format. A step whose classes this build
 * does not hold has no function and says so once. */
const step kPatcherApi[] = {
    {"jboxview_init", jboxview_init},
    {"jpatcher_syms_init", jpatcher_syms_init},
    {"mgraphics_initclass", mgraphics_initclass},
    {"jgraphics_init", jgraphics_init},
    {"patcherview_initjuce", patcherview_initjuce},
    {"patcherview_initclass", patcherview_initclass},
    {"jwind_initclass", jwind_initclass},
    {"jpatchline_initclass", jpatchline_initclass},
    {"jpatchercontroller_initclass", jpatchercontroller_initclass},
    {"undomanager_initclass", undomanager_initclass},
    {"jsoundfile_initclass", jsoundfile_initclass},
    {"localize_init", localize_init},
    {"jnewobj_initclass", jnewobj_initclass},
    {"textfield_initclass", textfield_initclass},
    {"jinlet_initclass", jinlet_initclass},
    {"joutlet_initclass", joutlet_initclass},
    {"clipboard_initclass", jclipboard_initclass},
    {"vekwindow_initclass", vekwindow_initclass},
    {"cweb_initclass", cweb_initclass},
    {"jglbox_initclass", jglbox_initclass},
    {"qd_initclass", qd_initclass},
    {"jbpatcher_initclass", vekbpatcher_init}, /* "bpatcher" and its transforms */
    {"jpopupholder_initclass", jpopupholder_initclass},
    {"jgraphics_tester_initclass", jgraphics_tester_initclass},
    {"jdatatest_initclass", jdatatest_initclass}, /* the data view's test boxes "jdatatest" and "fcb" */
    {"indexmap_initclass", nullptr},
    {"jdataview_initclass", jdataview_initclass}, /* the data view and column classes */
    {"jdatatree_initclass", jdatatree_initclass}, /* the data tree, its items and the "jdtquery" box */
    {"jinspector_initclass", jinspector_initclass}, /* the inspector, its windows, preferences and recents */
    {"jdrag_initclass", jdrag_initclass},
    {"wiretap_initclass", watchpoints_initclass}, /* the "Watchpoints" window's table box and controller */
    {"unibrowser_initclass", unibrowser_initclass}, /* the browser window class and its preferences */
    {"unibrowser_search_initclass", unibrowser_search_initclass}, /* the search symbols and the object of the day */
    {"unibrowser_communicator_initclass", unibrowser_communicator_initclass},
    {"refbarwindow_initclass", refbarwindow_initclass},
    {"snapshotwindow_initclass", snapshotwindow_initclass}, /* the snapshots sidebar and its list box */
    {"jed_initclass", jed_initclass}, /* the text editor window and the code box classes "codebox" and "codebox~" */
    {"drawercontroller_initclass", drawercontroller_initclass},
    {"jpreset_initclass", jpreset_initclass},
    {"boxlayer_initclass", boxlayer_initclass},
    {"tarnwind_initclass", tarnwind_initclass},
    {"dependencylist_initclass", dependencylist_initclass},
    {"dependency_initclass", dependency_initclass},
    {"objdata_init", objdata_initstep}, /* the object database and its category messages */
    {"querykind_initclass", querykind_initclass},
    {"querylist_initclass", querylist_initclass},
    {"refbar_initclass", refbar_initclass},
    {"obc_initclass", obc_initclass},
    {"parameter_map_init", parameter_map_init},
    {"projectview_initclass", projectview_initclass}, /* the project window's tree and divider */
    {"jpluginwrapper_initclass", jpluginwrapper_initclass}, /* the plug-in wrapper, its editor view, the formats */
    {"jaudiowrapper_initclass", jaudiowrapper_initclass},
    {"jipcwrapper_initclass", jipcwrapper_initclass},
    {"colorpanel_initclass", colorpanel_initclass},
    {"markup_initclass", markup_initclass}, /* the "markup" box and its "layout" parser */
    {"dictionaryview_initclass", dictview_initclass}, /* the dictionary view and its test window */
    {"helpover_initclass", helpover_initclass}, /* the operator help bubble and its boxes */
    {"draglist_initclass", draglist_initclass},
    {"toolbarmeterslider_initclass", toolbarmeterslider_initclass},
    {"toolbarzepostatus_initclass", toolbarzepostatus_initclass},
    {"toolbarsearchbar_initclass", toolbarsearchbar_initclass},
    {"toolbartitle_initclass", toolbartitle_initclass},
    {"viewzoommenu_initclass", viewzoommenu_initclass},
    {"patcherbrowser_initclass", patcherbrowser_initclass},
    {"toolbartransport_initclass", toolbartransport_initclass},
    {"toolbarcalendar_initclass", toolbarcalendar_initclass},
    {"browsermodel_initclass", browsermodel_initclass},
    {"results_initclass", results_initclass},
    {"browsercategories_initclass", browsercategories_initclass}, /* the category owners */
    {"playcircle_initclass", playcircle_initclass},
    {"photogrid2_initclass", photogrid2_initclass},
    {"colorwell_initclass", colorwell_initclass},
    {"favoritesave_initclass", favoritesave_initclass},
    {"projectsave_initclass", projectsave_initclass},
    {"svgcolor_initclass", svgcolor_initclass},
    {"palettepopup_initclass", palettepopup_initclass},
    {"collection_initclass", collection_initclass}, /* the collection manager */
    {"lesson_initclass", lesson_initclass},
    {"lessonwindow_initclass", lessonwindow_initclass}, /* the lesson window; it shows lessons */
    {"lessonbrowser_initclass", lessonbrowser_initclass}, /* the lessons sidebar and its list */
    {"closebutton_initclass", closebutton_initclass},
    {"calendargrid_initclass", calendargrid_initclass},
    {"calendar_init", calendar_init},
    {"calendarstream_initclass", calendarstream_initclass},
    {"coloreditor_initclass", nullptr},
    {"colorpopup_initclass", vekcolorpopup_init}, /* the colour popup, its boxes and "coloreditor" */
    {"objectsearch_initclass", objectsearch_initclass}, /* the object search results controller */
    {"objectcollection_initclass", objectcollection_initclass}, /* the recent objects */
    {"caption_initclass", caption_initclass},
    {"rectbar_initclass", rectbar_initclass},
    {"toolbarautosavesnapshot_initclass", toolbarautosavesnapshot_initclass},
    {"toolbarsnapshotmenu_initclass", toolbarsnapshotmenu_initclass},
    {"toolbaraudiopower_initclass", toolbaraudiopower_initclass},
    {"jpatcher_registerfileformats", jpatcher_registerfileformats},
    {"jboxgroup_initclass", jboxgroup_initclass},
    {"tourguide_initclass", tourguide_initclass},
    {"jmidifile_initclass", jmidifile_initclass},
    {"chooser_initclass", chooser_initclass},
};

/* The patcher and user-interface classes, the object box and text field
 * among them. */
void patcher_init()
{
    vek_patcher_init();
    vek_patcher_editor_init();
}

const step kMainClasses[] = {
    {"path_copyexamples", path_copyexamples},
    {"path_tempfolder", tempfolder},
    {"xpcoll_init", xpcoll_init},
    {"fontinfo_init", fontinfo_start},
    {"fontmap_init", fontmap_init},
    {"vekpcre_init", vekpcre_init},
    {"sched_ui_init", sched_ui_init},
    {"fileutils_init", fileutils_init},
    {"boxcolor_init", boxcolor_start},
    {"vekdb_listener_init", vekdb_listener_init},
    {"jpatcher_kernel_syms_init", jpatcher_kernel_syms_init},
    {"vek_patcher_init", patcher_init},
    {"style_restorelibrary", style_restorelibrary}, /* the style libraries, once the style class is made */
    {"parameter_init", parameter_init}, /* the parameter classes and host colours, on the patcher classes */
    {"jpatcher_api_init", jpatcher_api_init}, /* the view layer and the patcher and interface classes */
    {"vekdialogs_init", vekdialogs_init}, /* the name-and-password dialog published by name */
    {"vekdesktop_init", vekdesktop_init}, /* the font panel and the native view box, beside the desktop classes */
    {"vekcolour_init", vekcolour_init}, /* "colorselector" and "textbutton", beside the colour classes */
    {"jclue_init", jclue_init}, /* the clue window's class and preferences, "showclue" */
    {"filldemo_initclass", filldemo_initclass},
    {"preferences_startup", preferences_startup},
    {"onecopy_init", nullptr},
    {"bitwrap_init", bitwrap_init},
    {"internals_initclass", internals_initclass},
};

const step kMainMidi[] = {
    {"sysmidi_ui_initclass", sysmidi_ui_initclass},
    {"sysmidi_createinstance", sysmidi_createinstance},
    {"sysmidi_initdrivers", sysmidi_initdrivers},
    {"path_buildcache", path_buildcache},
    {"packages_startup", packages_startup},
    {"ad_load_tva", ad_load_tva},
};

/* Every class of the start-up is made by now: an extension filed that no
 * class took is a misnamed class or one made before its extensions. */
void report_extensions() { class_extensions_report(); }

const step kMainLate[] = {
    {"snippet_init", snippet_init},
    {"defaults_startup", defaults_startup},
    {"prototype_init5", prototype_init5},
    {"class_extensions_report", report_extensions},
};

void load_init_folder()
{
    g_vek_startupload_init = 1;
    timed("startup_load", packages_load_init, "init");
    g_vek_startupload_init = 0;
    timed("startup_load_from_packages", packages_load_init_frompackages, "init");
}

void checkappforfiles(void *, symbol *, long, atom *) { single_checkappforfiles(); }

void end_startupcontext()
{
    eventcontext_end(s_startupcontext);
    s_startupcontext = nullptr;
}

void setdefaultpath() { path_setdefault(path_getapppath(), 0); }

/* The interface language's code and name, posted to the log. */
char *s_langcode = nullptr, *s_langname = nullptr;

void getpreferredlanguage() { cocoa_utils_getpreferredlanguage(&s_langcode, &s_langname); }

void preferredlanguage()
{
    timed("translation_getpreferredlanguage", getpreferredlanguage);
    cpost("translation_getpreferredlanguage-> code: %s, name %s\n", s_langcode ? s_langcode : "",
          s_langname ? s_langname : "");
    for (char **text : {&s_langcode, &s_langname}) {
        if (*text)
            sysmem_freeptr(*text);
        *text = nullptr;
    }
}

/* Edits a crashed run left in its recovery logs, before the command line's
 * files open. */
void recover_workspace() { workspace_startup(); }

void finish_normal(double start)
{
    if (jclue_startupoption())
        timed("jclue_show", jclue_show);
    timed("vekdb_new", vekdb_new);
    timed("workspace_recover", recover_workspace);
    timed("vekupdatechecker_init", nullptr);
    timed("avauthchecker_init", avauthchecker_init);
    preferredlanguage();
    timed("eventcontext_end", end_startupcontext);
    timed("path_setdefault", setdefaultpath);
    veklogger_log(nullptr, VEKLOG_TRACE, "<- vek_startup: %0.3f\n", systimer_gettime() - start);
}

void finish_standalone()
{
    defer_low(nullptr, (method)checkappforfiles, nullptr, 0, nullptr);
    timed("eventcontext_end", end_startupcontext);
}

/* ---- shutdown ---- */

void free_toplevel_patchers()
{
    std::vector<void *> open;
    patcher_eachdo([](void *p, void *arg) -> long {
        ((std::vector<void *> *)arg)->push_back(p);
        return 0;
    }, &open);
    for (void *p : open)
        if (object_valid(p))
            object_free(p);
}

void project_stop() { project_shutdown(); }

void cef_shutdown() { vek_cef_shutdown(); }

/* The quit's commit once the pages closed: at most once a quit, though the
 * wait may call it twice. */
bool s_quitcommitted = false;

void commit_after_pages(long)
{
    if (s_quitcommitted)
        return;
    s_quitcommitted = true;
    wind_quit_commit();
}

const step kShutdownServices[] = {
    {"parameter_free", vekcore_parameter_free}, /* the host colours the parameter system keeps */
    {"obex_shutdown", obex_shutdown},
    {"object_refpage_free", object_refpage_free},
    {"project_shutdown", project_stop},
    {"unibrowser_communicator_shutdown", unibrowser_communicator_shutdown},
};

const step kShutdownSave[] = {
    {"workspace_save", workspace_shutdown}, /* windows closed: the crash-recovery entries they leave */
    {"preferences_shutdown", preferences_shutdown},
    {"defaults_shutdown", nullptr},
    {"swatches_shutdown", swatches_shutdown},
    {"fontpanel_shutdown", fontpanel_shutdown},
    {"fileutils_saveprefs", fileutils_saveprefs},
    {"path_saveprefpaths", path_saveprefpaths},
    {"recent_save", [] { recent_save(); }}, /* the recent files and projects, when they changed */
    {"userhistory_save", userhistory_save},
    {"simpleprefs_shutdown", simpleprefs_shutdown}, /* a store still waiting for its write */
};

const step kShutdownClose[] = {
    {"sched_close", sched_close},
    {"jwind_close_temporaries", jwind_close_temporaries},
    {"path_deletetempfiles", path_deletetempfiles},
    {"quittask_exec", quittask_exec},
    {"path_freecache", path_freecache},             /* the watcher threads of the file layer end here */
    {"filewatcher_shutdown", filewatcher_shutdown},
    {"systhread_shutdown", systhread_shutdown},
    {"vek_cef_shutdown", cef_shutdown}, /* no engine program outlives vek */
    {"vekwindow_shutdown", vekwindow_shutdown},
    {"vekwidgets_shutdown", vekwidgets_shutdown}, /* fades end while the window system is up */
    {"patcherview_uninitjuce", patcherview_uninitjuce},
    {"xpcoll_close", xpcoll_close},
    {"bitwrap_quit", bitwrap_quit},
    {"fileformat_shutdown", fileformat_shutdown},
};

} // namespace

VEK_BEGIN_C

void jpatcher_api_init(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    run(kPatcherApi);
}

long vek_safemode_frommodifiers(long modifiers)
{
    const long all = 2 | 4 | 8; /* Shift, Control (Super), Option (Alt) */
    return (modifiers & all) == all ? 1 : 0;
}

const char *vek_startup_locale(void) { return s_locale; }

void vek_app_quit(void)
{
    if (!wind_quit_closeall())
        return;
    s_quitcommitted = false;
    vek_cef_preparetoquit(commit_after_pages);
}

void vek_early_startup(void)
{
    register_vekcore_interface();
    sched_set_triggerschedpollmethod(vekapplication_triggerschedpoll);
    sched_set_triggerscheddequeuemethod(vekapplication_triggerscheddequeue);
    sysqelem_set_triggersysqelemdequeuemethod(vekapplication_triggersysqelemdequeue);
    vek_startup_fixenvironment();
    g_vek_safemode = (char)vek_safemode_frommodifiers(vek_x11_modifiers());
    /* The patcher layer comes up at the application's own steps below. */
    vek_core_startlogging();
    run(kRegister);
    timed("vek_core_init", core_init);
    if (s_localefallback)
        veklogger_log(nullptr, VEKLOG_INFO, "locale en_US.UTF-8 is not available; using C.UTF-8");
    timed("eventcontext_begin", begin_startupcontext);
    timed("vek_patcher_early_init", vek_patcher_early_init);
    g_vek_resnum = 0; /* no resource files on this platform */
    g_plug_audiooptions = 1;
    g_plug_midioptions = 1;
    g_plug_extraoptions = 0;
    run(kEarly);
}

long vek_startup(void)
{
    timed("sysinfo_init", sysinfo_init);
    vekremote_prepare(g_vekapp_commandline, 2);
    double start = systimer_gettime();
    cpost("-> vek_startup\n");
    run(kMainClasses);
    load_init_folder();
    run(kMainMidi);
    timed("startup_load", packages_load_extensions, "extensions");
    timed("db_init", db_init);
    timed("vekdb_startup", vekdb_startup);
    timed("sysmenu_init", nullptr);
    timed("interface_init", style_interface_init);
    timed("startup_load_from_packages", packages_load_extensions_frompackages, "extensions");
    run(kMainLate);
    if (single_check()) {
        timed("single_open", single_open);
        finish_standalone();
        return 0;
    }
    finish_normal(start);
    return 0;
}

void vek_startup_phase2(void) { dropload_markready(); }

void vek_shutdown(void)
{
    /* Windows free their patchers when they close; those left open (a quit
     * from the system, a patcher without a window) go before the services. */
    free_toplevel_patchers();
    run(kShutdownServices);
    run(kShutdownSave);
    run(kShutdownClose);
    ad_unload_tva();
    vek_core_deinit();
}

void ad_load_tva(void) { audiolib_load(); }

void ad_unload_tva(void) { audiolib_unload(); }

void internals_initclass(void)
{
    vek_internals_init();
    vek_patcher_internals_init();
    timed("menubar_initclass", menubar_initclass);
    loadbang_initclass();
    follow_initclass();
    key_initclass();
    keyup_initclass();
    timed("patchertabimpl_initclass", patchertabimpl_initclass);
    midicommon_ui_initclasses();
    pcontrol_initclass();
    toolfile_initclass();
    timed("send_ui_initclass", nullptr);
    timed("receive_ui_initclass", nullptr);
    timed("through_ui_initclass", nullptr);
}

void get_vekversion(void)
{
    if (single_check())
        vekversion_set((short)(vekversion() + 0x4000));
}

void plug_getoptions(long *audio, long *midi, long *extra)
{
    *audio = g_plug_audiooptions = 1;
    *midi = g_plug_midioptions = 1;
    *extra = g_plug_extraoptions = 0;
}

void vft_init(void) {}
void vft_exit(void) {}
void vft_guiidle(void) {}
void vft_idle(void) { sched_dequeue(); }

VEK_END_C
