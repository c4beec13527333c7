/* The name tables of a hub holder (see paramnames.h). */
#include "parameters/core/paramnames.h"
#include "parameters/core/paramsyms.h"
#include "kernel/vek.h"

#include <cstdio>

namespace {

symbol *name_space() { return VEK_SYM("\"parameter\""); }

/* Slots of a name table and its reverse table. */
constexpr long kNameSlots = 4093;

} // namespace

VEK_BEGIN_C

symbol *param_object_patcher_to_hashtab_name(void *patcher)
{
    if (!patcher)
        return VEK_SYM("");
    /* the name follows from the address alone: the last one made is asked for again and again */
    thread_local struct {
        void *patcher;
        symbol *name;
    } last = {nullptr, nullptr};
    if (last.patcher == patcher)
        return last.name;
    char name[64];
    std::snprintf(name, sizeof name, "__parameter_%p", patcher);
    last = {patcher, gensym(name)};
    return last.name;
}

_hashtab *param_hub_nametable(symbol *key)
{
    if (!key || !key->name[0])
        return nullptr;
    void *t = object_findregistered(name_space(), key);
    return t && object_classname(t) == VEK_SYM("hashtab") ? (_hashtab *)t : nullptr;
}

_hashtab *param_hub_reversetable(symbol *key)
{
    void *t = key && key->name[0] ? key->thing : nullptr;
    return t && object_valid(t) && object_classname(t) == VEK_SYM("hashtab") ? (_hashtab *)t : nullptr;
}

void param_nametables_make(void *patcher)
{
    symbol *key = param_object_patcher_to_hashtab_name(patcher);
    if (param_hub_nametable(key))
        return;
    /* the registered table cannot be replaced by a larger one: it starts large */
    _hashtab *table = hashtab_new(kNameSlots);
    object_register(name_space(), key, table);
    object_obex_storeflags(patcher, s_ps->_parameter_hash, table, OBEX_STORE_REFERENCE);
    _hashtab *reverse = hashtab_new(kNameSlots);
    hashtab_flags(reverse, HASHTAB_FLAG_REFERENCE | HASHTAB_FLAG_SILENT);
    key->thing = reverse;
}

VEK_END_C
