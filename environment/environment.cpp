/* Start-up and shutdown glue of the environment. The class hooks, filed by
 * environment_register before the class "vek" is made, run while it is
 * registered, before its instance exists: translations are read first so
 * that the labels defined next are translated. A program without the
 * application's own steps runs environment_startup once the instance is
 * bound; its shutdown runs as a quit task, so every such program that runs
 * its quit tasks saves. */
#include "environment/environment.h"
#include "style/style_extensions.h"
#include "kernel/extensions.h"
#include "environment/vekobject/vekobj.h"
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
#include "environment/packages/dependencylist.h"
#include "environment/workspace.h"
#include "environment/packages/packages.h"
#include "environment/packages/vekzlib.h"
#include "environment/filedialogs.h"
#include "environment/patcherdefaults.h"
#include "environment/preferences.h"
#include "environment/projects/project.h"
#include "environment/lessons/lessons.h"
#include "environment/recent.h"
#include "environment/shell/desktopopen.h"
#include "environment/shell/dropload.h"
#include "environment/simpleprefs.h"
#include "environment/translation.h"
#include "environment/userhistory.h"
#include "kernel/appinterfaces.h"

namespace {

/* "settranslation": the empty symbol, "en" or a name of code "en" selects
 * English; another name must be an installed translation. */
void vek_settranslation(void *, symbol *, long argc, atom *argv)
{
    translation_set(argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : vek_sym_empty());
}

void vekclass_hook(vekclass *c)
{
    class_addmethod(c, (method)vek_settranslation, "settranslation", ATOM_GIMME, 0);
    workspace_initclass();
    vekzlib_initclass();
    supportinfo_vekclass(c);
    preferences_setregisteringclass(c);
    preferences_installinterface();
    translation_init();
    preferences_vekclass(c);
    vekobj_register_defaults(c);
    filedialogs_vekclass(c);
    vekobj_register_recent(c);
    class_addmethod(c, (method)vek_openlesson, "openlesson", ATOM_GIMME, 0);
}

void quit_task(void *) { environment_shutdown(); }

/* What the patcher layer asks of the environment: the user history as the
 * completion reads it, and the vek object's safe mode. */
class patcher_environment : public interface_environment {
public:
    void userhistory_foreach(symbol *historyclass, const char *text, vek_history_fn fn, void *arg) override
    {
        long n = 0;
        t_userhistory_entry *entries = nullptr;
        userhistory_search(historyclass, text, &n, &entries);
        for (long i = 0; i < n && entries; i++)
            fn(entries[i].text, entries[i].date, arg);
        sysmem_freeptr(entries);
    }
    long vek_safemode_get() override { return ::vek_safemode_get(); }
    void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext) override
    {
        ::userhistory_add(historyclass, text, kind, othertext);
    }
};

} // namespace

VEK_BEGIN_C

void environment_install_interface(void)
{
    static patcher_environment environment;
    set_environment_interface(&environment);
}

void environment_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "environment: vekclass_hook", vekclass_hook);
    class_extend(&defaults_extensions, "environment: defaults_register_editor", defaults_register_editor);
    environment_install_interface();
    dropload_setprojectloader([](const char *name, short path) { return (void *)project_load(name, path); });
    vek_setprojectunpacker(project_unpack);
    packages_register();
    dependencylist_register();
    workspace_register();
}

void environment_startup(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    preferences_defaults();
    preferences_preload();
    translation_initpaths();
    simpleprefs_init();
    fileutils_init();
    preferences_startup();
    quittask_install((method)quit_task, nullptr);
}

void environment_shutdown(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    preferences_shutdown();
    fileutils_saveprefs();
    userhistory_save();
    simpleprefs_shutdown();
}

VEK_END_C
