/* The cache folder and its index (see vekcache.h).
 *
 * The index lives in memory for the whole run from the first call on, so
 * checks work (on an empty index) even while there is no cache folder;
 * only reading and writing the file need the folder. The cache object,
 * made once and never freed, carries the clock whose task sets the queue
 * element that writes the index again on the main thread. */
#include "environment/db/vekcache.h"
#include "environment/settingsfile.h"
#include "kernel/files/fileops.h"
#include "kernel/files/path.h"
#include "kernel/systime.h"
#include "kernel/time/clock.h"

#include <cstring>

namespace {

struct t_vekcache {
    object ob;
    _clock *clock;
    qelem *write;
};

struct cachestate {
    t_vekcache *cache = nullptr;
    _dictionary *index = nullptr;
    short folder = 0;
    bool done = false;
} s;

void write_index()
{
    if (s.folder && s.index)
        settingsfile_writedictionary(s.index, VEKCACHE_INDEX, s.folder, 0);
}

void cache_tick(t_vekcache *x) { qelem_set(x->write); }
void cache_write(t_vekcache *) { write_index(); }

void make_cache()
{
    vekclass *c = class_new("vekcache", nullptr, nullptr, sizeof(t_vekcache), nullptr, 0);
    class_register(VEK_SYM("nobox"), c);
    s.cache = (t_vekcache *)object_alloc(c);
    s.cache->clock = clock_new(s.cache, (method)cache_tick);
    s.cache->write = qelem_new(s.cache, (method)cache_write);
    s.index = dictionary_new();
}

void cache_init()
{
    if (s.done)
        return;
    if (!s.cache)
        make_cache();
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || !prefs)
        return;
    if (path_createfolder(prefs, "Cache", &s.folder) != 0) {
        s.folder = 0;
        return;
    }
    _dictionary *read = nullptr;
    if (settingsfile_read(VEKCACHE_INDEX, s.folder, &read) == VEK_ERR_NONE && read) {
        object_free(s.index);
        s.index = read;
    }
    s.done = true;
}

_dictionary *entry_of(const char *key)
{
    object *entry = nullptr;
    if (!key || !s.index || dictionary_getdictionary(s.index, gensym(key), &entry) != VEK_ERR_NONE)
        return nullptr;
    return (_dictionary *)entry;
}

bool absolute_name(short path, const char *filename, char *out)
{
    return path_topathname(path, filename, out) == 0 && out[0];
}

} // namespace

VEK_BEGIN_C

short vekcache_getpath(void)
{
    cache_init();
    return s.folder;
}

bool vekcache_checkfile(const char *key, short path, const char *filename)
{
    cache_init();
    _dictionary *entry = entry_of(key);
    if (!entry)
        return false;
    if (path == 0)
        return true;
    t_atom_long modified = 0;
    const char *recorded = nullptr;
    if (!filename || dictionary_getlong(entry, VEK_SYM("modified"), &modified) != VEK_ERR_NONE ||
        !dictionary_hasentry(entry, VEK_SYM("path")) ||
        dictionary_getstring(entry, VEK_SYM("path"), &recorded) != VEK_ERR_NONE || !recorded)
        return false;
    t_atom_ulong now = 0;
    char name[VEK_PATH_MAX];
    return path_getfilemoddate(filename, path, &now) == 0 && (t_atom_long)now == modified &&
           absolute_name(path, filename, name) && std::strcmp(name, recorded) == 0;
}

void vekcache_usefile(const char *key, short path, const char *filename)
{
    cache_init();
    if (!key || !s.index)
        return;
    _dictionary *entry = entry_of(key);
    bool fresh = !entry;
    if (fresh)
        entry = dictionary_new();
    dictionary_appendlong(entry, VEK_SYM("last_accessed"), (t_atom_long)systime_seconds_local());
    if (path && filename) {
        char name[VEK_PATH_MAX];
        if (absolute_name(path, filename, name))
            dictionary_appendstring(entry, VEK_SYM("path"), name);
        t_atom_ulong modified = 0;
        if (path_getfilemoddate(filename, path, &modified) == 0)
            dictionary_appendlong(entry, VEK_SYM("modified"), (t_atom_long)modified);
    }
    if (fresh)
        dictionary_appenddictionary(s.index, gensym(key), (object *)entry);
    write_index();
    clock_delay(s.cache->clock, 0);
}

VEK_END_C
