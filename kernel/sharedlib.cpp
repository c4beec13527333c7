/* Binding a system library's entry points by name (see sharedlib.h).
 *
 * Every address is looked up into a local array first and copied into the
 * caller's slots only once all were found, which is what makes a binding
 * all or nothing. */
#include "kernel/sharedlib.h"

#include <dlfcn.h>
#include <vector>

bool sharedlib_bind(const char *soname, const char *const *names, void **const *slots, size_t count,
                    std::string &why)
{
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *e = dlerror();
        why = std::string("the library ") + soname + " could not be loaded" + (e ? std::string(": ") + e : "");
        return false;
    }
    std::vector<void *> found(count);
    for (size_t i = 0; i < count; i++) {
        found[i] = dlsym(handle, names[i]);
        if (!found[i]) {
            why = std::string("the library ") + soname + " has no " + names[i];
            dlclose(handle);
            return false;
        }
    }
    for (size_t i = 0; i < count; i++)
        *slots[i] = found[i];
    return true;
}
