// Fuzz target: a project file of any bytes loaded from a project folder,
// then its items looked up by name as a patcher inside would, and the
// project written back to a dictionary.
#include "fuzz/fuzzfile.h"
#include "environment/projects/project.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    static const char kProject[] = "{\"name\": \"fuzz\", \"version\": 1, \"contents\": {\"patchers\": "
                                   "{\"a.vekpat\": {\"kind\": \"patcher\", \"local\": 1}}}}";
    LLVMFuzzerTestOneInput((const uint8_t *)kProject, std::strlen(kProject));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    const short folder = fuzz_file("fuzz.vekproj", data, size);
    object *project = project_load("fuzz.vekproj", folder);
    if (!project)
        return 0;
    for (const char *name : {"a.vekpat", "../a.vekpat", "/etc/passwd", "fuzz.vekproj"}) {
        char buf[VEK_PATH_MAX];
        std::snprintf(buf, sizeof buf, "%s", name);
        short path = 0;
        t_fourcc type = 0;
        long local = 0;
        project_locatefile_flags(project, buf, &path, &type, nullptr, 0, &local, 0);
    }
    if (_dictionary *d = project_serialize(project))
        object_free(d);
    object_free(project);
    return 0;
}
