/* The audio library's loader (see audiolib.h). The library is opened with
 * RTLD_GLOBAL: signal externals loaded after it bind its entry points by
 * name, as they bind the host API. */
#include "audio/audiolib.h"
#include "kernel/files/appfolder.h"

#include "kernel/vek.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

void *s_library = nullptr;

/* The private frameworks folder: "Frameworks" in the programs' folder. */
std::string frameworks_folder()
{
    std::string app = path_appfolder_native();
    return app.empty() ? "" : app + "/Frameworks";
}

} // namespace

long audiolib_load(void)
{
    if (s_library)
        return 0;
    std::string frameworks = frameworks_folder();
    if (frameworks.empty()) {
        object_post(nullptr, "unable to get frameworks URL to load audio lib!");
        return -1;
    }
    std::string bundle = frameworks + "/VekAudioAPI.framework/VekAudioAPI.so";
    void *lib = dlopen(bundle.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        object_post(nullptr, "unable to create bundle for audio lib!");
        return -1;
    }
    auto init = (void (*)(long))dlsym(lib, "z_sysinit");
    if (!init) {
        object_post(nullptr, "unable to get init function from audio lib!");
        dlclose(lib);
        return -1;
    }
    s_library = lib;
    init(0);
    return 0;
}

namespace {

void stop(bool release)
{
    if (!s_library)
        return;
    if (auto exit = (void (*)(void))dlsym(s_library, "z_sysexit"))
        exit();
    if (release)
        dlclose(s_library);
    s_library = nullptr;
}

} // namespace

void audiolib_unload(void) { stop(true); }

/* Unmapping the library as the process ends is a slow system call (0.05 to
 * 0.4 ms at the end of a one-box run, more than the rest of the shutdown's
 * frees), and the exit drops the mapping anyway. */
void audiolib_unload_atexit(void)
{
#ifdef VEK_SANITIZED
    stop(true);
#else
    stop(false);
#endif
}
