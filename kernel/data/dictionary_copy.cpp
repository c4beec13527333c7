/* Deep copies between dictionaries: clones, exact copies, merges and the
 * partial copies (keys the destination has, keys it lacks, listed keys).
 *
 * Every copy visits the source's entries in insertion order and stores
 * each one with copy_entry(), which gives the destination a value of its
 * own: objects the source does not own are shared (same flags), owned
 * objects are cloned, memory blocks duplicated, plain atoms copied. Both
 * dictionaries' locks are held for the whole copy, taken in address order. */
#include "kernel/data/dictionary_private.h"

#include <cstring>
#include <vector>

namespace {

enum class which { all, present, absent, listed };

struct copyjob {
    _dictionary *dst;
    which filter;
    symbol **keys;      /* null-terminated, for which::listed */
    const char *caller; /* names the copy in the non-clonable message */
};

bool listed(symbol **keys, symbol *key)
{
    for (; keys && *keys; keys++)
        if (*keys == key)
            return true;
    return false;
}

void copy_entry(_dictionary_entry *e, void *arg)
{
    auto *job = (copyjob *)arg;
    switch (job->filter) {
    case which::present:
        if (!dictionary_findentry(job->dst, e->e_key))
            return;
        break;
    case which::absent:
        if (dictionary_findentry(job->dst, e->e_key))
            return;
        break;
    case which::listed:
        if (!listed(job->keys, e->e_key))
            return;
        break;
    case which::all: break;
    }
    atom value = e->e_value;
    long flags = 0;
    if (value.a_type == ATOM_OBJ) {
        object *o = value.a_w.w_obj;
        if (e->e_flags & (DICTIONARY_FLAG_NOFREE | DICTIONARY_FLAG_REFERENCE)) {
            flags = (long)e->e_flags; /* not the source's to give: shared */
        } else if (o && (e->e_flags & DICTIONARY_FLAG_MEMORY)) {
            long size = sysmem_ptrsize(o);
            void *copy = size > 0 ? sysmem_newptr(size) : nullptr;
            if (copy)
                std::memcpy(copy, o, (size_t)size);
            value.a_w.w_obj = (object *)copy;
            flags = copy ? DICTIONARY_FLAG_MEMORY : 0;
        } else {
            void *clone = o ? object_clone(o) : nullptr;
            if (!clone)
                cpost("%s: non-clonable entity for key %s; class is %s", job->caller, e->e_key->name,
                      o ? object_classname(o)->name : "<NULL>");
            value.a_w.w_obj = (object *)clone;
        }
    }
    if (dictionary_appendatom_flags(job->dst, e->e_key, &value, flags) != VEK_ERR_NONE && value.a_type == ATOM_OBJ &&
        value.a_w.w_obj != e->e_value.a_w.w_obj)
        dictionary_freevalue(&value, flags);
}

t_vek_err copy_entries(_dictionary *src, _dictionary *dst, which filter, symbol **keys, const char *caller)
{
    if (!src || !dst || src == dst)
        return VEK_ERR_GENERIC;
    dictionary_pairguard g(src, dst);
    copyjob job{dst, filter, keys, caller};
    dictionary_funall(src, copy_entry, &job);
    return VEK_ERR_NONE;
}

const char *const kCloneCaller = "dictionary_clone_cb";

} // namespace

t_vek_err dictionary_copy_to_existing(_dictionary *src, _dictionary *dst)
{
    return copy_entries(src, dst, which::all, nullptr, kCloneCaller);
}

VEK_BEGIN_C

_dictionary *dictionary_clone(_dictionary *d)
{
    if (!d)
        return nullptr;
    _dictionary *copy = dictionary_new();
    if (copy && dictionary_clone_to_existing(d, copy) != VEK_ERR_NONE) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

t_vek_err dictionary_clone_to_existing(_dictionary *src, _dictionary *dst)
{
    if (!src || !dst || src == dst)
        return VEK_ERR_GENERIC;
    dictionary_pairguard g(src, dst);
    dictionary_clear(dst);
    long slots = dictionary_slotcount(src);
    if (slots != dictionary_slotcount(dst) && dictionary_setslots(dst, slots) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    return copy_entries(src, dst, which::all, nullptr, kCloneCaller);
}

t_vek_err dictionary_merge_to_existing(_dictionary *src, _dictionary *dst)
{
    return dictionary_copy_to_existing(src, dst);
}

t_vek_err dictionary_copy_nonunique_to_existing(_dictionary *src, _dictionary *dst)
{
    return copy_entries(src, dst, which::present, nullptr, kCloneCaller);
}

t_vek_err dictionary_copyunique(_dictionary *dst, _dictionary *src)
{
    return copy_entries(src, dst, which::absent, nullptr, "dictionary_copyunique_cb");
}

t_vek_err dictionary_copyentries(_dictionary *src, _dictionary *dst, symbol **keys)
{
    return copy_entries(src, dst, which::listed, keys, kCloneCaller);
}

VEK_END_C
