/* Files handed to the application open through the loader's unique load,
 * so the same file dropped twice is found again rather than loaded twice. */
#include "environment/shell/dropload.h"
#include "kernel/files/loader.h"
#include "kernel/vek.h"

VEK_BEGIN_C

long dropload(const char *name, short path)
{
    if (!name || !*name)
        return 0;
    void *o = fileload_unique(name, path, 0, 1);
    if (o && zgetfn((object *)o, VEK_SYM("vis")))
        object_method(o, VEK_SYM("vis"));
    return o ? 1 : 0;
}

void dropload_markready(void) {}

VEK_END_C
