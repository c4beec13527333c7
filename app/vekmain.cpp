// Starts the kernel, posts a line and stops (until the application exists).
#include "kernel/vek.h"

int main(int argc, char **argv)
{
    vek_core_setargs(argc, (const char *const *)argv);
    post_setstdout(1);
    if (vek_core_init(VEK_TARGET_EDITOR) != 0)
        return 1;
    post("Vek %s kernel running", vek_versionstring());
    vek_core_deinit();
    return 0;
}
