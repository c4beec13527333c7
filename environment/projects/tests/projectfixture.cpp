/*
 * Starts the kernel for the project tests and provides their small helpers. The static s_env hands
 * wire to start_kernel; wire sets the core interface first, then initializes the internals and the
 * project class, and last routes file lookups to the project code. The helpers at the end turn
 * folders into path ids, write project files and list dictionary keys in order.
 */
#include "environment/projects/tests/projectfixture.h"
#include "kernel/data/dicttext.h"
#include "objects/objects.h"
#include "patcher/headless_core.h"
#include "tests/support/kernel.h"

#include <fstream>

namespace projtest {
namespace {

class ProjectCore : public vekpatcher_headless_core {
public:
    object *event_getproject(object **patcher) override { return ::event_getproject(patcher); }
};
ProjectCore s_core;

void wire()
{
    vekcore_set_interface(&s_core);
    vek_internals_init();
    project_init();
    vek_loading_interface li = {};
    li.project_locatefile = [](object *project, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                               short count, long flags) {
        return (short)project_object_locatefile_impl(project, name, path, type, types, count, flags);
    };
    loading_set_interface(&li);
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, wire);

} // namespace

short folder_id(const std::string &native)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    // A name left over means the path did not end in a folder, so a file gives 0 just as a failed
    // lookup does.
    if (path_frompathname(native.c_str(), &path, name) != 0 || *name)
        return 0;
    return path;
}

void write_project(const vektest::TempFolder &tmp, const std::string &folder, const std::string &name,
                   const std::string &json)
{
    tmp.file(folder + "/" + name + ".vekproj", json);
}

std::vector<std::string> keys(_dictionary *d)
{
    long n = 0;
    symbol **k = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &k) != 0)
        return out;
    for (long i = 0; i < n; i++)
        out.push_back(k[i]->name);
    dictionary_freekeys(d, n, k);
    return out;
}

} // namespace projtest
