/* A plug-in binary that crashes as soon as a host asks it for its factory. */
#include <stdlib.h>

__attribute__((visibility("default"))) void *GetPluginFactory(void)
{
    abort();
    return 0;
}
