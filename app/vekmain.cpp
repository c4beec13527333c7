// vek: the editing environment as a JUCE application.
//
//   vek [--log LEVEL] [FILE...]
//
// Starts the kernel with the editor flag, runs the start-up stages, opens
// each file named as the loader does, and runs until asked to quit, then
// shuts down in order and exits 0. Console lines also go to standard
// output. Without a display it says so in one line and exits 2; the
// headless runner is vekrun.
#include "app/application.h"
#include "app/x11state.h"
#include "kernel/vek.h"

#include <cstdio>

juce::JUCEApplicationBase *juce_CreateApplication() { return new VekApplication(); }

int main(int argc, char **argv)
{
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
