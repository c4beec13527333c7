/* Localized labels of interface elements, looked up by class name and
 * element id in a table read once from "vekelements.json" in the
 * "interfaces" folder, each label translated as it is read. A missing
 * class table, element or label answers the id's own text, so callers
 * always get something to show. */
#include "patcher/jpatcher_files.h"
#include "patcher/patcher_private.h"
#include "kernel/data/dicttext.h"

#include <mutex>

namespace {

/* class name -> element table (id -> label symbol, null for none); made by
 * localize_init, read on the main thread only. */
_hashtab *s_classes;
bool s_initialized;
std::once_flag s_quitonce;

void free_tables(void *)
{
    if (s_classes)
        object_free(s_classes);
    s_classes = nullptr;
}

_hashtab *element_table(symbol *cls)
{
    void *t = nullptr;
    return s_classes && cls && hashtab_lookup(s_classes, cls, &t) == VEK_ERR_NONE ? (_hashtab *)t : nullptr;
}

} // namespace

VEK_BEGIN_C

long localize_class_fromdictionary(_dictionary *d)
{
    symbol *cls = nullptr;
    if (!s_classes)
        s_classes = hashtab_new(0);
    if (!d || dictionary_getsym(d, VEK_SYM("class"), &cls) != VEK_ERR_NONE || !cls)
        return 0;
    _hashtab *elements = hashtab_new(0);
    hashtab_flags(elements, HASHTAB_FLAG_REFERENCE);
    hashtab_store(s_classes, cls, elements); /* frees an earlier table of the class */
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("elements"), &n, &av) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++) {
        if (!atomisdictionary(av + i))
            continue;
        _dictionary *e = (_dictionary *)av[i].a_w.w_obj;
        symbol *id = nullptr, *label = nullptr;
        if (dictionary_getsym(e, VEK_SYM("id"), &id) != VEK_ERR_NONE || !id)
            continue;
        if (dictionary_hasentry(e, VEK_SYM("label")) && dictionary_getsym(e, VEK_SYM("label"), &label) == VEK_ERR_NONE)
            label = symbol_tr(label);
        else
            label = nullptr;
        hashtab_storeflags(elements, id, label, HASHTAB_FLAG_REFERENCE);
    }
    return 0;
}

t_vek_err localize_interface_fromjsonfile(const char *name, short path)
{
    _dictionary *d = nullptr;
    t_vek_err err = dictionary_read(name, path, &d);
    if (err != VEK_ERR_NONE)
        return err;
    if (!d)
        return VEK_ERR_GENERIC;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("vekelements"), &n, &av) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            if (atomisdictionary(av + i))
                localize_class_fromdictionary((_dictionary *)av[i].a_w.w_obj);
    object_free(d);
    return VEK_ERR_NONE;
}

void localize_init(void)
{
    free_tables(nullptr);
    s_initialized = true;
    std::call_once(s_quitonce, [] { quittask_install((method)free_tables, nullptr); });
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder)
        return;
    s_classes = hashtab_new(0);
    if (path_exists(folder, "vekelements.json"))
        localize_interface_fromjsonfile("vekelements.json", folder);
}

long localize_lookupstring(symbol *cls, symbol *id, const char **text)
{
    if (!s_initialized)
        localize_init();
    symbol *label = nullptr;
    _hashtab *elements = element_table(cls);
    void *held = nullptr;
    if (elements && id && hashtab_lookup(elements, id, &held) == VEK_ERR_NONE)
        label = (symbol *)held;
    if (text)
        *text = label ? label->name : id ? id->name : "";
    return label ? 0 : -1;
}

VEK_END_C
