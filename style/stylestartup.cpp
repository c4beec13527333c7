/* The colour layer's start-up: its hooks and patcher links, filed before
 * the classes are made (vek_style_register), and the interface colour file
 * with the themes (style_interface_init), which the application's list runs
 * while the interface comes up; its other steps (boxcolor_init,
 * style_restorelibrary, defaults_startup) are the list's own.
 *
 * The "themecolor" box class is registered with the patcher class as
 * well, so a patcher that holds one loads in a program without the
 * interface; registering it again when the themes start does nothing. */
#include "style/boxcolor.h"
#include "patcher/patcher_extensions.h"
#include "style/defaults.h"
#include "style/jcolortheme.h"
#include "style/style.h"
#include "kernel/appinterfaces.h"
#include "style/style_registrations.h"
#include "kernel/vek.h"
#include "kernel/core.h"
#include "kernel/external.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

namespace {

void themecolor_with_patchers(vekclass *) { themecolor_initclass(); }

} // namespace

/* The interface colour file, the interface definition file, then the
 * installed themes, from the application's "interfaces" folder. */
void style_interface_init(void)
{
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != 0 || !interfaces) {
        veklogger_log(nullptr, VEKLOG_ERROR, "no interfaces folder, you are in serious trouble!");
        return;
    }
    jcolor_interface_fromfile("vekcolors.json", interfaces);
    /* the menus and commands of the interface file, by the menus' interface */
    interface_jmenu_interface_init();
    jcolor_initthemes(interfaces);
}

void vek_style_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    boxcolor_register();
    style_install_interfaces();
    stylelinks_register();
    class_extend(&jpatcher_extensions, "style: themecolor_with_patchers", themecolor_with_patchers);
    vekmessages_register();
}
