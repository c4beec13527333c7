/* Start-up and shutdown glue of the environment. The class hooks, filed by
 * environment_register before the class "vek" is made, run while it is
 * registered, before its instance exists: translations are read first so
 * that the labels defined next are translated. A program without the
 * application's own steps runs environment_startup once the instance is
 * bound; its shutdown runs as a quit task, so every such program that runs
 * its quit tasks saves. */
#include "environment/environment.h"
#include "environment/vekobject/vekobj.h"
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
#include "environment/packages/dependencylist.h"
#include "environment/packages/packages.h"
#include "environment/filedialogs.h"
#include "environment/patcherdefaults.h"
#include "environment/preferences.h"
#include "environment/simpleprefs.h"
#include "environment/translation.h"
#include "environment/userhistory.h"
#include "patcher/patcher_links.h"

namespace {

void vekclass_hook(vekclass *c)
{
    preferences_setregisteringclass(c);
    preferences_installinterface();
    translation_init();
    preferences_vekclass(c);
    vekobj_register_defaults(c);
    filedialogs_vekclass(c);
}

void quit_task(void *) { environment_shutdown(); }

/* The user history as the patcher's completion reads it. */
void history_foreach(symbol *historyclass, const char *text, void (*fn)(symbol *, t_atom_long, void *), void *arg)
{
    long n = 0;
    t_userhistory_entry *entries = nullptr;
    userhistory_search(historyclass, text, &n, &entries);
    for (long i = 0; i < n && entries; i++)
        fn(entries[i].text, entries[i].date, arg);
    sysmem_freeptr(entries);
}

} // namespace

VEK_BEGIN_C

void environment_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    register_class_registration_hook("vek", vekclass_hook);
    register_class_registration_hook("defaults", defaults_register_editor);
    patcher_links_table()->userhistory_foreach = history_foreach;
    packages_register();
    dependencylist_register();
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
