// vek: the editing environment as a JUCE application.
//
//   vek [--log LEVEL] [FILE | LINK]...    (vek --help for the whole usage)
//
// Starts the kernel with the editor flag, runs the start-up stages, opens
// each file named as the loader does, and runs until asked to quit, then
// shuts down in order and exits 0. Console lines also go to standard
// output. "--help" and "--version" answer without a display; otherwise,
// without a display it says so in one line and exits 2; the headless
// runner is vekrun.
#include "app/application.h"
#include "app/commandline.h"
#include "app/x11state.h"
#include "kernel/vek.h"

#include <cstdio>

juce::JUCEApplicationBase *juce_CreateApplication() { return new VekApplication(); }

namespace {

const char kUsage[] =
    "usage: vek [OPTION]... [FILE | q31vek://LINK]...\n"
    "\n"
    "The Vek editing environment. Opens each FILE (a patcher, or any file Vek\n"
    "knows) in a window as File > Open does, and a q31vek:// link the patcher it\n"
    "names; a file that cannot be opened is refused by name on the console and\n"
    "the others still open. Console lines also go to standard output.\n"
    "\n"
    "Options:\n"
    "  --log LEVEL   also print the log at LEVEL and above on standard error:\n"
    "                trace, debug, info, warn, error, critical or off (the log\n"
    "                file, vek.log in the Logs folder of the user's Vek folder,\n"
    "                takes info and above)\n"
    "  --help        print this help and exit\n"
    "  --version     print the version and exit\n"
    "A file whose name starts with \"-\" is named with its folder (./-name).\n"
    "\n"
    "vek needs an X display ($DISPLAY); to run patchers without one use vekrun.\n"
    "\n"
    "Exit status:\n"
    "  0  vek was quit\n"
    "  2  no display, or a wrong command line (an unknown option, --log without\n"
    "     a level)\n";

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        int status = -1;
        if (vek_common_option("vek", kUsage, argc, argv, i, status)) {
            if (status >= 0)
                return status;
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return vek_unknown_option("vek", argv[i]);
        }
    }
    std::string why;
    if (!vek_x11_displayavailable(why)) {
        std::fprintf(stderr, "vek: no display (%s); run patchers headless with vekrun\n", why.c_str());
        return 2;
    }
    vek_core_setargs(argc, (const char *const *)argv);
    post_setstdout(1); /* the console's lines, until there is a console window */
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, (const char **)argv);
}
