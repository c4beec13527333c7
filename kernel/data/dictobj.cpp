/* Named dictionaries: registration in the name space "dictionary",
 * reference counting, the instance table of dict boxes by name, and the
 * change notification that reaches every box bound to a name.
 *
 * Each holder of a named dictionary keeps one reference; the last release
 * unregisters and frees it. The instance table lists each box once, under
 * the name it is bound to; a name's list goes when its last box leaves.
 * Notification walks a copy of the list, so boxes may rebind meanwhile. */
#include "kernel/data/dictionary_private.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/registered.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct instancetable {
    std::mutex lock;
    std::unordered_map<symbol *, std::vector<void *>> boxes;
};

instancetable &instances()
{
    static instancetable *t = new instancetable;
    return *t;
}

bool has_name(symbol *s)
{
    return s && s != VEK_SYM("");
}

symbol *box_name(void *box)
{
    return box && object_valid(box) ? object_attr_getsym(box, VEK_SYM("name")) : nullptr;
}

_dictionary *registered(symbol *name)
{
    return (_dictionary *)datareg::find(VEK_SYM("dictionary"), VEK_SYM("dictionary"), name);
}

} // namespace

VEK_BEGIN_C

_dictionary *dictobj_register(_dictionary *d, symbol **name)
{
    return (_dictionary *)datareg::register_named(VEK_SYM("dictionary"), d, name);
}

t_vek_err dictobj_unregister(_dictionary *d)
{
    return object_unregister(d);
}

_dictionary *dictobj_findregistered_retain(symbol *name)
{
    return (_dictionary *)datareg::find_retain(VEK_SYM("dictionary"), VEK_SYM("dictionary"), name);
}

t_vek_err dictobj_release(_dictionary *d)
{
    return object_release(d);
}

_dictionary *dictobj_findregistered_clone(symbol *name)
{
    return (_dictionary *)datareg::find_clone(VEK_SYM("dictionary"), VEK_SYM("dictionary"), name);
}

symbol *dictobj_namefromptr(_dictionary *d)
{
    return datareg::name_of(VEK_SYM("dictionary"), d);
}

void dictobj_modify(void *box, _dictionary *d)
{
    symbol *name = box_name(box);
    _dictionary *own = registered(name);
    _dictionary *changed = d ? d : own;
    if (changed)
        object_notify(changed, VEK_SYM("modified"), nullptr);
    if (own && changed != own)
        object_notify(own, VEK_SYM("modified"), nullptr);
    dictobj_notify_modified(box, name);
}

VEK_END_C

void dictobj_registername(void *box, symbol *newname, symbol *oldname)
{
    instancetable &t = instances();
    std::lock_guard<std::mutex> guard(t.lock);
    if (oldname) {
        auto it = t.boxes.find(oldname);
        if (it != t.boxes.end()) {
            auto at = std::find(it->second.begin(), it->second.end(), box);
            if (at != it->second.end())
                it->second.erase(at);
            if (it->second.empty())
                t.boxes.erase(it);
        }
    }
    if (newname) {
        std::vector<void *> &list = t.boxes[newname];
        if (std::find(list.begin(), list.end(), box) == list.end())
            list.push_back(box);
    }
}

void dictobj_notify_modified(void *box, symbol *name)
{
    if (!has_name(name))
        return;
    std::vector<void *> boxes;
    {
        instancetable &t = instances();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.boxes.find(name);
        if (it != t.boxes.end())
            boxes = it->second;
    }
    bool embed = box && object_valid(box) && object_attr_getlong(box, VEK_SYM("embed"));
    for (void *b : boxes) {
        if (!object_valid(b) || box_name(b) != name)
            continue;
        object_notify(b, VEK_SYM("modified"), nullptr);
        void *patcher = nullptr;
        if (embed && object_obex_lookup(b, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE && patcher)
            object_attr_setlong(patcher, VEK_SYM("dirty"), 1);
    }
}

t_vek_err dictobj_bindname(void *box, symbol *requested, symbol **boxname, _dictionary **boxdict)
{
    if (!boxname || !boxdict)
        return VEK_ERR_GENERIC;
    symbol *name = has_name(requested) ? requested : symbol_unique();
    if (name == *boxname)
        return VEK_ERR_NONE;
    _dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        d = dictionary_new();
        if (!d || !(d = dictobj_register(d, &name)))
            return VEK_ERR_GENERIC;
    }
    _dictionary *old = *boxdict;
    symbol *oldname = *boxname;
    *boxdict = d;
    *boxname = name;
    dictobj_registername(box, name, oldname);
    if (old)
        dictobj_release(old);
    return VEK_ERR_NONE;
}
