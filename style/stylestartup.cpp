/* The colour layer's steps of the application's start-up, filed under the
 * start-up steps' labels (vek_core_sethook), so the application runs them
 * in its fixed order without linking this layer by name: the box colours
 * before the patcher classes, the style libraries once the patcher classes
 * (the style class among them) are made, the interface colour file and the
 * themes while the interface comes up, the defaults registry's start-up
 * once the interface files are read.
 *
 * The "themecolor" box class is registered with the patcher class as
 * well, so a patcher that holds one loads in a program without the
 * interface; registering it again when the themes start does nothing. */
#include "style/boxcolor.h"
#include "style/defaults.h"
#include "style/jcolortheme.h"
#include "style/style.h"
#include "kernel/appinterfaces.h"
#include "kernel/vek.h"
#include "kernel/core.h"
#include "kernel/external.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

namespace {

void boxcolor_step() { boxcolor_init(); }

/* The interface colour file, the interface definition file, then the
 * installed themes, from the application's "interfaces" folder. */
void interface_step()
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

void themecolor_with_patchers(vekclass *) { themecolor_initclass(); }

struct registrar {
    registrar()
    {
        vek_core_sethook("boxcolor_init", boxcolor_step);
        vek_core_sethook("interface_init", interface_step);
        vek_core_sethook("style_restorelibrary", style_restorelibrary);
        vek_core_sethook("defaults_startup", defaults_startup);
        register_class_registration_hook("jpatcher", themecolor_with_patchers);
    }
} s_registrar;

} // namespace
