/* Simple preferences. The dictionary is registered so that watchers can
 * attach to it; every store notifies "hashtab_entry_new", which sets the
 * watcher's queue element, and the element's task writes the whole
 * dictionary. A removal alone writes nothing: it reaches the file with the
 * next store. */
#include "environment/simpleprefs.h"
#include "environment/settingsfile.h"

#include <vector>

namespace {

struct spwatcher {
    object ob;
    qelem *q;
};

vekclass *s_class = nullptr;
_dictionary *s_dict = nullptr;
std::vector<spwatcher *> s_watchers; /* freed at quit */
bool s_pending = false;              /* a store waits for its write */

void watcher_free(spwatcher *x)
{
    if (x->q)
        qelem_free(x->q);
    x->q = nullptr;
}

void make_class()
{
    if (s_class)
        return;
    vekclass *c = class_new("simpleprefs_watcher", (method)simpleprefs_watcher_new, (method)watcher_free,
                            sizeof(spwatcher), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)simpleprefs_watcher_notify, "notify", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

} // namespace

VEK_BEGIN_C

void simpleprefs_init(void)
{
    if (s_dict)
        return;
    make_class();
    short folder = 0;
    if (preferences_path(nullptr, 1, &folder) == 0)
        settingsfile_read(SIMPLEPREFS_FILENAME, folder, &s_dict);
    if (!s_dict)
        s_dict = dictionary_new();
    simpleprefs_watcher_new();
}

_dictionary *simpleprefs_dictionary(void) { return s_dict; }

void *simpleprefs_watcher_new(void)
{
    make_class();
    auto *x = (spwatcher *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->q = qelem_new(x, (method)simpleprefs_watcher_qfn);
    if (s_dict)
        object_attach_byptr_register(x, s_dict, VEK_SYM("nobox"));
    s_watchers.push_back(x);
    return x;
}

void simpleprefs_watcher_notify(void *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == VEK_SYM("hashtab_entry_new")) {
        s_pending = true;
        qelem_set(((spwatcher *)x)->q);
    }
}

void simpleprefs_watcher_qfn(void *)
{
    s_pending = false;
    short folder = 0;
    if (s_dict && preferences_path(nullptr, 1, &folder) == 0)
        settingsfile_writedictionary(s_dict, SIMPLEPREFS_FILENAME, folder, 0);
}

void simpleprefs_shutdown(void)
{
    if (s_pending)
        simpleprefs_watcher_qfn(nullptr);
    for (spwatcher *x : s_watchers)
        object_free(x);
    s_watchers.clear();
}

VEK_END_C
