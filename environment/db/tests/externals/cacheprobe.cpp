/* A test external: the box "cacheprobe", a client of the cache as the
 * file browser's pictures are. "check KEY [FILE]" posts "KEY valid" or
 * "KEY invalid" (vekcache_checkfile, with path 0 when no file is given);
 * "use KEY [FILE]" records the use (vekcache_usefile). FILE is a native
 * absolute path. */
#include "environment/db/vekcache.h"
#include "kernel/vek.h"

namespace {

struct cacheprobe {
    object ob;
};

vekclass *s_class;

/* The key and, when given, the file's folder and name. */
bool arguments(long argc, atom *argv, const char *&key, short &path, char *file)
{
    path = 0;
    file[0] = 0;
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return false;
    key = atom_getsym(argv)->name;
    return argc < 2 || path_frompathname(atom_getsym(argv + 1)->name, &path, file) == 0;
}

void m_check(cacheprobe *x, symbol *, long argc, atom *argv)
{
    const char *key = nullptr;
    short path = 0;
    char file[VEK_PATH_MAX];
    if (arguments(argc, argv, key, path, file))
        object_post((object *)x, "%s %s", key, vekcache_checkfile(key, path, file) ? "valid" : "invalid");
}

void m_use(cacheprobe *, symbol *, long argc, atom *argv)
{
    const char *key = nullptr;
    short path = 0;
    char file[VEK_PATH_MAX];
    if (arguments(argc, argv, key, path, file))
        vekcache_usefile(key, path, path ? file : nullptr);
}

void *cacheprobe_new(symbol *, long, atom *) { return object_alloc(s_class); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("cacheprobe", (method)cacheprobe_new, nullptr, sizeof(cacheprobe), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)m_check, "check", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_use, "use", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
