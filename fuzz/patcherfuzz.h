// Shared by the patcher fuzz targets: the kernel started once, quietly,
// and a patcher's saved text (empty when saving gave nothing).
#ifndef VEK_FUZZ_PATCHERFUZZ_H
#define VEK_FUZZ_PATCHERFUZZ_H
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("VEK_LOGGING", "disabled", 1);
    vektest::start(VEK_TARGET_EDITOR);
    return 0;
}

static std::string save(void *patcher)
{
    t_handle h = nullptr;
    jpatcher_savetohandle((_jpatcher *)patcher, &h);
    std::string text = h && *h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return text;
}
#endif
