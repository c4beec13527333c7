/* The prototypes' start-up step (see the header). */
#include "browser/prototypes/prototypes.h"
#include "environment/packages/packages.h"
#include "kernel/files/path.h"
#include "patcher/prototype.h"

#include <algorithm>
#include <vector>

// Gathers the folder ids in search order and hands them to the prototype table in a single call.
VEK_BEGIN_C

void prototype_init5(void)
{
    std::vector<short> folders;
    short own = 0;
    if (short resources = path_getsupportpath(); resources && path_getpath(resources, "object-prototypes", &own) == 0)
        folders.push_back(own);
    // A folder already listed keeps its earlier place, so it is collected once.
    for (short folder : packages_createsubpathlist("object-prototypes", 0))
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    // The last argument tells whether the application's folder heads the list.
    prototype_collect(folders.data(), (long)folders.size(), own != 0);
}

VEK_END_C
