/* Start-up and shutdown glue of the environment. The class hooks run while
 * the class "vek" is registered, before its instance exists: translations
 * are read first so that the labels defined next are translated. The
 * start-up client runs once the instance is bound, in every program; the
 * application's step tables find the same steps under their labels. The
 * shutdown runs as a quit task, so every program that runs its quit tasks
 * saves. */
#include "environment/environment.h"
#include "environment/vekobject/vekobj.h"
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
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

/* The steps of the application's start-up and shutdown tables, filed
 * under their labels; each does its work once, so a program whose vek
 * object ran environment_startup already finds them done. */
struct labelled {
    const char *label;
    vek_core_step_fn fn;
};
const labelled kSteps[] = {
    {"translation_init", translation_init},         {"preferences_defaults", preferences_defaults},
    {"preferences_preload", preferences_preload},   {"translation_initpaths", translation_initpaths},
    {"simpleprefs_init", simpleprefs_init},         {"fileutils_init", fileutils_init},
    {"preferences_startup", preferences_startup},   {"preferences_shutdown", preferences_shutdown},
    {"fileutils_saveprefs", fileutils_saveprefs},   {"userhistory_save", userhistory_save},
};

struct registrar {
    registrar()
    {
        register_class_registration_hook("vek", vekclass_hook);
        register_class_registration_hook("defaults", defaults_register_editor);
        vek_addstartupclient(environment_startup);
        patcher_links_table()->userhistory_foreach = history_foreach;
        patcher_links_table()->userhistory_add = userhistory_add;
        for (const labelled &s : kSteps)
            vek_core_sethook(s.label, s.fn);
    }
} s_registrar;

} // namespace

VEK_BEGIN_C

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
