/* Start-up and shutdown glue of the environment. The class hooks run while
 * the class "vek" is registered, before its instance exists: translations
 * are read first so that the labels defined next are translated. The
 * start-up client runs once the instance is bound; the shutdown runs as a
 * quit task, so every program that runs its quit tasks saves. */
#include "environment/environment.h"
#include "app/vekobject/vekobj.h"
#include "environment/builtinprefs.h"
#include "environment/environment_internal.h"
#include "environment/filedialogs.h"
#include "environment/patcherdefaults.h"
#include "environment/preferences.h"
#include "environment/simpleprefs.h"
#include "environment/translation.h"
#include "environment/userhistory.h"

namespace {

void vekclass_hook(vekclass *c)
{
    preferences_setregisteringclass(c);
    translation_init();
    preferences_vekclass(c);
    vekobj_register_defaults(c);
    filedialogs_vekclass(c);
}

void quit_task(void *) { environment_shutdown(); }

struct registrar {
    registrar()
    {
        register_class_registration_hook("vek", vekclass_hook);
        register_class_registration_hook("defaults", defaults_register_editor);
        vek_addstartupclient(environment_startup);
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
}

VEK_END_C
