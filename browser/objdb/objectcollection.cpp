/* The object collections and their place in the simple preferences. */
#include "browser/objdb/objectcollection.h"
#include "environment/simpleprefs.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dictionary.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Keeps named lists of object names in memory and mirrors them in the simple preferences. The add
// functions work out a name and pass it to objectcollection_insert_limited, which reorders the
// list and sets a queue element; that element later runs objectcollection_save, which writes the
// whole state anew. Start-up installs the interface and then reads the saved form back. All state
// sits in one process-wide object reached through C(). Symbols are compared by address, which
// works because gensym gives one symbol for equal texts.
struct _objectcollection {
    std::map<symbol *, std::vector<symbol *>> lists; /* most recent first */
};

namespace {

struct collections {
    std::map<std::string, _objectcollection> of; /* by "NAMESPACE|KIND" */
    qelem *save = nullptr;
    long saves = 0;
};

collections &C()
{
    // Made on first use and never deleted, so a collection pointer given out earlier holds until
    // the process ends.
    static collections *c = new collections;
    return *c;
}

std::string key_of(symbol *name_space, symbol *kind)
{
    char key[256];
    // A null symbol counts as empty text: a null name space with the kind "newobj" gives
    // "|newobj". The key is cut at 255 characters.
    snprintf(key, sizeof key, "%s|%s", name_space ? name_space->name : "", kind ? kind->name : "");
    return key;
}

void save_task(void *) { objectcollection_save(); }

void set_save()
{
    collections &c = C();
    // One element serves all changes. Setting it again before it has run adds no second save.
    if (!c.save)
        c.save = qelem_new(nullptr, (method)save_task);
    qelem_set(c.save);
}

class road : public interface_objectcollection {
public:
    long objectcollection_addobject(symbol *name_space, symbol *collection, object *box) override
    {
        return ::objectcollection_addobject(name_space, collection, box);
    }
    long objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text) override
    {
        return ::objectcollection_addtext(name_space, kind, collection, text);
    }
};

} // namespace

VEK_BEGIN_C

void objectcollection_initclass(void)
{
    // Static because its address is handed out and must outlive this call.
    static road r;
    set_objectcollection_interface(&r);
    objectcollection_restore();
}

t_objectcollection *objectcollection_get(symbol *name_space, symbol *kind)
{
    // The map makes a missing collection here, and its nodes do not move when others are added, so
    // the address stays good.
    return &C().of[key_of(name_space, kind)];
}

long objectcollection_insert_limited(t_objectcollection *x, symbol *collection, symbol *item)
{
    if (!x || !collection || !item || !item->name[0])
        return 0;
    std::vector<symbol *> &list = x->lists[collection];
    if (!list.empty() && list.front() == item)
        return 0;
    auto found = std::find(list.begin(), list.end(), item);
    // A name already listed is moved, so the length stays the same and nothing falls off the end.
    // A new name in a full "recent" first pushes out the last of the 20.
    if (found != list.end())
        list.erase(found);
    else if (collection == VEK_SYM("recent") && list.size() >= OBJECTCOLLECTION_RECENT_MAX)
        list.pop_back();
    list.insert(list.begin(), item);
    set_save();
    return 1;
}

long objectcollection_addobject(symbol *name_space, symbol *collection, object *box)
{
    symbol *cls = box && object_valid(box) ? object_classname(box) : nullptr;
    if (!cls)
        return 0;
    // Object boxes are all recorded as "newobj", whatever their text; the text is read just to
    // refuse an empty box.
    if (cls == VEK_SYM("newobj")) {
        object *tf = (object *)jbox_get_textfield((_jbox *)box);
        const char *text = tf ? (const char *)object_method(tf, VEK_SYM("getptr")) : nullptr;
        if (!text || !*text)
            return 0;
    }
    return objectcollection_insert_limited(objectcollection_get(name_space, VEK_SYM("newobj")), collection, cls);
}

long objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text)
{
    return objectcollection_insert_limited(objectcollection_get(name_space, kind), collection, text);
}

void objectcollection_getlist(t_objectcollection *x, symbol *collection, long *count, symbol ***items)
{
    *count = 0;
    *items = nullptr;
    if (!x)
        return;
    auto it = x->lists.find(collection);
    if (it == x->lists.end() || it->second.empty())
        return;
    *items = (symbol **)sysmem_newptr((long)(it->second.size() * sizeof(symbol *)));
    // The count is still 0 here, so a failed allocation looks like an empty list to the caller.
    if (!*items)
        return;
    std::copy(it->second.begin(), it->second.end(), *items);
    *count = (long)it->second.size();
}

void objectcollection_save(void)
{
    collections &c = C();
    c.saves++;
    _dictionary *prefs = simpleprefs_dictionary();
    if (!prefs)
        return;
    _dictionary *all = dictionary_new();
    for (auto &[key, x] : c.of) {
        _dictionary *sub = nullptr;
        for (auto &[name, list] : x.lists) {
            if (list.empty())
                continue;
            // Made at the first list with items, so a collection without any leaves no key in the
            // preferences.
            if (!sub)
                sub = dictionary_new();
            std::vector<atom> atoms(list.size());
            for (size_t i = 0; i < list.size(); i++)
                atom_setsym(&atoms[i], list[i]);
            dictionary_appendatoms(sub, name, (long)atoms.size(), atoms.data());
        }
        if (sub)
            dictionary_appenddictionary(all, gensym(key.c_str()), (object *)sub);
    }
    dictionary_appenddictionary(prefs, VEK_SYM("objectcollection"), (object *)all);
}

void objectcollection_restore(void)
{
    _dictionary *prefs = simpleprefs_dictionary();
    object *saved = nullptr;
    if (!prefs || !dictionary_entryisdictionary(prefs, VEK_SYM("objectcollection")) ||
        dictionary_getdictionary(prefs, VEK_SYM("objectcollection"), &saved) != 0 || !saved)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered((_dictionary *)saved, &n, &keys);
    for (long i = 0; i < n; i++) {
        const char *bar = std::strchr(keys[i]->name, '|');
        object *sub = nullptr;
        // Keys from key_of have a bar and at most 255 characters; a key of another form could not
        // be looked up again, so it is passed over.
        if (!bar || std::strlen(keys[i]->name) > 255 || !dictionary_entryisdictionary((_dictionary *)saved, keys[i]) ||
            dictionary_getdictionary((_dictionary *)saved, keys[i], &sub) != 0 || !sub)
            continue;
        _objectcollection &x = C().of[keys[i]->name];
        long ln = 0;
        symbol **names = nullptr;
        dictionary_getkeys_ordered((_dictionary *)sub, &ln, &names);
        for (long k = 0; k < ln; k++) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_copyatoms((_dictionary *)sub, names[k], &ac, &av) != 0)
                continue;
            std::vector<symbol *> list;
            for (long a = 0; a < ac; a++)
                if (atom_gettype(av + a) == ATOM_SYM && atom_getsym(av + a)->name[0])
                    list.push_back(atom_getsym(av + a));
            sysmem_freeptr(av);
            // Cuts from the back, which keeps the 20 most recent names when the saved list is
            // longer.
            if (names[k] == VEK_SYM("recent") && list.size() > OBJECTCOLLECTION_RECENT_MAX)
                list.resize(OBJECTCOLLECTION_RECENT_MAX);
            // An entry with no usable symbol leaves a list already in memory as it is; otherwise
            // the saved list replaces it.
            if (!list.empty())
                x.lists[names[k]] = list;
        }
        if (names)
            sysmem_freeptr(names);
    }
    if (keys)
        sysmem_freeptr(keys);
}

long objectcollection_savecount(void) { return C().saves; }

VEK_END_C
