// The test programs' start-up list (see startup.h). Compiled into each
// program with VEK_LAYER_<library> defined for each layer it links.
#include "tests/support/startup.h"
#include "kernel/vek.h"

#ifdef VEK_LAYER_vekshell
#include "app/application.h"
#endif
#ifdef VEK_LAYER_vekobjects
#include "objects/objects.h"
#endif
#ifdef VEK_LAYER_vekcommands
#include "app/commands/commands.h"
#endif
#ifdef VEK_LAYER_vekobj
#include "environment/vekobject/vekobj.h"
#endif
#ifdef VEK_LAYER_vekenvironment
#include "environment/environment.h"
#endif
#ifdef VEK_LAYER_vekshell
#include "graphics/font.h"
#endif
#ifdef VEK_LAYER_vekstyle
#include "style/style.h"
#endif
#ifdef VEK_LAYER_vekpatcher
#include "patcher/vekpatcher.h"
#endif
#ifdef VEK_LAYER_vekwindows
#include "ui/windows/jwind.h"
#endif
#ifdef VEK_LAYER_vekboxpaint
#include "ui/boxpaint/boxpaint.h"
#endif
#ifdef VEK_LAYER_vekpatcherview
#include "ui/patcherview/patcherview.h"
#endif
#ifdef VEK_LAYER_vekpatcherwindow
#include "ui/patcherwindow/patcherwindow.h"
#endif
#ifdef VEK_LAYER_vekpatchlines
#include "ui/patchlines/jpatchline_paint.h"
#endif
#ifdef VEK_LAYER_vekclipboardjuce
#include "ui/clipboard/juce/systemclip_juce.h"
#endif
#ifdef VEK_LAYER_vekmenus
#include "ui/menus/jmenu.h"
#endif
#ifdef VEK_LAYER_vekinspector
#include "ui/inspector/inspector.h"
#endif
#ifdef VEK_LAYER_vekboxactions
#include "ui/boxactions/boxactions.h"
#endif
#ifdef VEK_LAYER_vekmidisetup
#include "ui/midisetup/midisetup.h"
#endif
#ifdef VEK_LAYER_vektours
#include "ui/tours/tours.h"
#endif
#ifdef VEK_LAYER_vekbrowser
#include "browser/refpage/refpage.h"
#endif
#ifdef VEK_LAYER_vekxmltree
#include "browser/xmltree/xmltree.h"
#endif

namespace vektest {

namespace {

// Builds one table of start-up steps at compile time, with rows chosen by the layer macros, and
// runs it in table order on the first call of start. Registration rows stand before the kernel's
// init row, and rows that start or initialize something stand after it. A step takes no arguments,
// so the target flags reach the kernel's row through this variable, which start must set before it
// runs the table.
long s_flags = 0;

// Gives vek_core_init the argument-free form that a table row needs. The flags are read when the
// step runs, not when the table is built, so the row sees the value start has just stored.
void core_init() { vek_core_init(s_flags); }

// The order of the rows is the order of execution, so a new row belongs on the right side of
// vek_core_init. A program with only vekobj and vekenvironment gets six rows: vekobj_register,
// environment_register, vek_core_init, vekobj_start, environment_startup, vekobj_startremote. The
// kernel's row has no guard, so the table has at least one row in every program.
const vek_startup_step kSteps[] = {
#ifdef VEK_LAYER_vekobjects
    {"vek_objects_register", vek_objects_register},
#endif
#ifdef VEK_LAYER_vekcommands
    {"commands_register", commands_register},
#endif
#ifdef VEK_LAYER_vekobj
    {"vekobj_register", vekobj_register},
#endif
#ifdef VEK_LAYER_vekshell
    {"fontinfo_register", fontinfo_register}, /* as the application's list */
#endif
#ifdef VEK_LAYER_vekenvironment
    {"environment_register", environment_register},
#endif
#ifdef VEK_LAYER_vekstyle
    {"vek_style_register", vek_style_register},
#endif
#ifdef VEK_LAYER_vekpatcher
    {"vek_patcher_register", vek_patcher_register},
#endif
#ifdef VEK_LAYER_vekwindows
    {"vekwindows_register", vekwindows_register},
#endif
#ifdef VEK_LAYER_vekboxpaint
    {"vekboxpaint_register", vekboxpaint_register},
#endif
#ifdef VEK_LAYER_vekpatcherview
    {"vekpatcherview_register", vekpatcherview_register},
#endif
#ifdef VEK_LAYER_vekpatcherwindow
    {"vekpatcherwindow_register", vekpatcherwindow_register},
#endif
#ifdef VEK_LAYER_vekpatchlines
    {"vekpatchlines_register", vekpatchlines_register},
#endif
#ifdef VEK_LAYER_vekclipboardjuce
    {"systemclip_juce_install", systemclip_juce_install},
#endif
#ifdef VEK_LAYER_vekmenus
    {"vekmenus_register", vekmenus_register},
#endif
#ifdef VEK_LAYER_vekinspector
    {"vekinspector_register", vekinspector_register},
#endif
#ifdef VEK_LAYER_vekboxactions
    {"vekboxactions_register", vekboxactions_register},
#endif
#ifdef VEK_LAYER_vekmidisetup
    {"vekmidisetup_register", vekmidisetup_register},
#endif
#ifdef VEK_LAYER_vektours
    {"vektours_register", vektours_register},
#endif
    {"vek_core_init", core_init},
#ifdef VEK_LAYER_vekobj
    {"vekobj_start", vekobj_start},
#endif
#ifdef VEK_LAYER_vekenvironment
    {"environment_startup", environment_startup},
#endif
#ifdef VEK_LAYER_vekobj
    {"vekobj_startremote", vekobj_startremote},
#endif
#ifdef VEK_LAYER_vekpatcher
    {"vek_patcher_start", vek_patcher_start},
#endif
#ifdef VEK_LAYER_vekinspector
    {"jinspector_initclass", jinspector_initclass},
#endif
#ifdef VEK_LAYER_vekbrowser
    {"object_refpage_init", object_refpage_init},
#endif
#ifdef VEK_LAYER_vekxmltree
    {"xmltree_init", xmltree_init},
#endif
};

} // namespace

void start(long target_flags)
{
    static bool started = false;
    if (started) {
        // Hands over just this call's flags; s_flags keeps the value of the first call, and no
        // layer is registered or started twice.
        vek_core_init(target_flags);
        return;
    }
    // Set before the table runs, so a step that itself called start would take the short path
    // above instead of running the table again.
    started = true;
    s_flags = target_flags;
    vek_core_startlogging();
    // The count comes from the array's size, so it follows the layers compiled in: six rows give
    // 6, with nothing to adjust when a row is added.
    vek_startup_run(kSteps, (long)(sizeof kSteps / sizeof kSteps[0]));
}

} // namespace vektest
