/* Files handed to the application open by their type; documents through
 * the loader's unique load, so the same file dropped twice is found again
 * rather than loaded twice. */
#include "environment/shell/dropload.h"
#include "kernel/appinterfaces.h"
#include "kernel/external.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>

namespace {

// Counts depth instead of holding a flag: a drop inside a drop takes it from 1 to 2 and back to 1,
// so loader_in_dropload stays true until the outermost call returns.
long s_loader_in_dropload = 0; /* main thread only */
dropload_project_fn s_projectloader = nullptr;
dropload_project_fn s_lessonloader = nullptr;

constexpr t_fourcc fourcc(const char (&s)[5]) { return VEK_FOURCC(s[0], s[1], s[2], s[3]); }

// Ties the count to a scope, so dropload lowers it again on whichever return dropload_do takes.
struct depth {
    depth() { s_loader_in_dropload++; }
    ~depth() { s_loader_in_dropload--; }
};

} // namespace

VEK_BEGIN_C

long dropload(const char *name, short path)
{
    depth inside;
    return dropload_do(name, path);
}

long dropload_do(const char *name, short path)
{
    if (!name || !*name)
        return 0;
    // Lessons are tried before the type lookup, so a name holding ".veklesson" is taken even when
    // the lookup below would fail.
    if (dropload_openlesson(name, path))
        return 1;
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 0x4F, &ntypes);
    t_fileinfo info = {};
    if (path_extendedfileinfo(name, path, &info, types, ntypes, 1) != 0)
        return 0;
    t_fourcc type = info.type;
    char file[VEK_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", name);
    if (type == fourcc("vk@c") || type == fourcc("vekc")) {
        path_setdefault(path, 0);
        atom arguments[10];
        for (int i = 0; i < 10; i++) {
            char placeholder[4];
            std::snprintf(placeholder, sizeof placeholder, "#%d", i);
            // Slot 3 gets the symbol "#3". Ten slots keep the index to one digit, which fits the
            // four-byte buffer with its terminator.
            atom_setsym(arguments + i, gensym(placeholder));
        }
        xpcoll_open(file, path, type, 1, 10, arguments);
        vekpatcher_recent_add(file, path, type, 0);
        return 1;
    }
    if (type == fourcc("kWoX") || type == EXTERNAL_FILETYPE) {
        symbol *objectname = nullptr;
        if (nametab_objectname(file, &objectname) != 0 || !objectname) {
            char base[VEK_PATH_MAX];
            std::snprintf(base, sizeof base, "%s", file);
            // Only the last dot is cut: "a.b.ext" gives "a.b".
            if (char *dot = std::strrchr(base, '.'))
                *dot = 0;
            objectname = gensym(base);
        }
        external_load(file, path, objectname);
        return 1;
    }
    if (type == fourcc("JSON") || type == fourcc("TEXT") || type == fourcc("tvkd") || type == fourcc("mSnp") ||
        type == fourcc("vekb")) {
        // A null result passes the file to the "opened" handlers under the same type, with no
        // recent entry made here. The answer is 1 either way.
        if (void *o = fileload_unique(file, path, type, 1)) {
            if (zgetfn((object *)o, VEK_SYM("vis")))
                object_method(o, VEK_SYM("vis"));
            vekpatcher_recent_add(file, path, type, 0);
        } else {
            opened_load(file, path, type);
        }
        return 1;
    }
    if (type == fourcc("mPrj")) {
        if (s_projectloader)
            s_projectloader(file, path);
        vekpatcher_recent_add(file, path, type, 0);
        return 1;
    }
    opened_load(file, path, type);
    // The handlers have run, but 0 still tells the caller that no typed route took the file.
    return 0;
}

long loader_in_dropload(void) { return s_loader_in_dropload > 0; }

void dropload_markready(void) {}

void dropload_setprojectloader(dropload_project_fn fn) { s_projectloader = fn; }

void dropload_setlessonloader(dropload_project_fn fn) { s_lessonloader = fn; }

long dropload_openlesson(const char *name, short path)
{
    // The name is searched first; path_typeofname is asked only when ".veklesson" is nowhere in
    // it.
    if (!name || (!std::strstr(name, ".veklesson") && path_typeofname(name) != fourcc("vLsn")))
        return 0;
    if (s_lessonloader) {
        s_lessonloader(name, path);
        vekpatcher_recent_add((char *)name, path, fourcc("vLsn"), 0);
    }
    return 1;
}

long vek_debug_is_debugger_attached(void) { return 0; }

VEK_END_C
