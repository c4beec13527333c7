/* What the attribute sources (attr.cpp, attrobject.cpp, attrargs.cpp), the
 * extension store and the registry share: lookups, the value paths through
 * getters and setters, settings of attributes, the per-instance attribute
 * state and the client bit of the extension record. Kernel-private; nothing
 * here is exported. */
#ifndef VEK_KERNEL_ATTR_PRIVATE_H
#define VEK_KERNEL_ATTR_PRIVATE_H
#include "kernel/internal.h"
#include "kernel/quicklock.h"

#include <mutex>
#include <vector>

namespace vekattr {

/* A valid object with the full header (only those have flags and a store). */
inline bool full(const void *o)
{
    return object_valid_fast(o) && !(vek_class_of(o)->c_flags & CLASS_FLAG_SMALLHEADER);
}

/* Atomic bit changes of object.o_flags, which several threads may touch. */
inline void flags_set(object *o, t_int32 bits) { __atomic_fetch_or(&o->o_flags, bits, __ATOMIC_ACQ_REL); }
inline void flags_clear(object *o, t_int32 bits) { __atomic_fetch_and(&o->o_flags, ~bits, __ATOMIC_ACQ_REL); }
inline t_int32 flags_get(const object *o) { return __atomic_load_n(&o->o_flags, __ATOMIC_ACQUIRE); }

/* Atoms made from a format or a text, freed with the holder. */
struct madeatoms {
    long ac = 0;
    atom *av = nullptr;
    t_vek_err err = VEK_ERR_NONE;
    madeatoms() = default;
    madeatoms(const madeatoms &) = delete;
    madeatoms &operator=(const madeatoms &) = delete;
    ~madeatoms() { sysmem_freeptr(av); }
    void format(const char *fmt, va_list args)
    {
        if (fmt)
            err = atom_setformat_va(&ac, &av, fmt, args);
    }
    void parse(const char *text)
    {
        if (text && text_toatoms(text, &ac, &av) != VEK_ERR_NONE)
            ac = 0;
    }
};

/* Appends the symbols of a list that names lacks, in list order. */
void append_names(_linklist *order, std::vector<symbol *> &names);
/* Symbols in a new block for the caller (null for none). */
t_vek_err symbols_out(const std::vector<symbol *> &v, long *count, symbol ***names);

/* A value made at most once: find() again under one lock before make(). */
quicklock &make_mutex();
template <typename Find, typename Make> auto made_once(Find find, Make make) -> decltype(find())
{
    if (auto v = find())
        return v;
    std::lock_guard<quicklock> lock(make_mutex());
    if (auto v = find())
        return v;
    return make();
}

/* Tables and lists made on first use; a racing maker's copy is freed. */
/* Per-object tables hold a handful of keys: a few slots keep every box small. */
constexpr long kSmallTableSlots = 7;
/* Classes declare tens of attributes, read on every lookup by name. */
constexpr long kClassTableSlots = 31;
_hashtab *table_enforce(_hashtab **slot, long flags, bool *made = nullptr, long slots = kSmallTableSlots); /* made: this call made it */
_linklist *list_enforce(_linklist **slot, long flags);

/* Field layouts of _attr.fieldtype; FT_ARRAY marks an offset array. */
enum { FT_ATOM = 0, FT_CHAR, FT_LONG, FT_FLOAT32, FT_FLOAT64, FT_SYM, FT_OBJ, FT_KIND = 0xff, FT_ARRAY = 0x100 };

void attr_initclasses();
bool is_attr(void *o);                          /* an attribute record (answers the attribute messages) */
/* The record or null, never made. */
inline obexrecord *obex_record(void *o)
{
    return full(o) ? obex_head((object *)o).record : nullptr;
}
/* The bit of obexextra.attrnames for the name: most names an object is
 * asked for are not among its few instance attributes, known without a
 * search of their table. */
inline unsigned long name_bit(symbol *name)
{
    /* every bit of the address mixed into the top six: names side by side in
     * the symbol table fall on bits apart */
    return 1UL << ((uint64_t)(uintptr_t)name * 0x9E3779B97F4A7C15ull >> 58);
}
/* The extra part of o's record, both made when missing; inline for the
 * common case, both there already. */
inline obexextra *extra_enforce(void *o)
{
    if (obexextra *e = obex_extra(obex_record(o)))
        return e;
    return obex_extra_enforce(object_obex_enforce(o));
}
_attr *attr_find_listed(obexextra *e, symbol *name); /* the table of e's instance attributes searched */
/* Inline: most objects have no instance attributes, and most names asked
 * of the rest are not theirs. */
inline _attr *attr_find_instance(void *o, symbol *name)
{
    if (!full(o) || !(flags_get((const object *)o) & OBJFLAG_INSTANCEATTRS))
        return nullptr;
    obexextra *e = obex_extra(obex_record(o));
    if (!e || !(__atomic_load_n(&e->attrnames, __ATOMIC_ACQUIRE) & name_bit(name)))
        return nullptr;
    return attr_find_listed(e, name);
}
_attr *attr_find_class(vekclass *c, symbol *name);
_attr *attr_find(void *o, symbol *name);        /* instance, then the class and its superclasses */

/* Values through the installed or standard accessors and the filters. The
 * get keeps the caller's places as given; the set neither marks nor notifies. */
t_vek_err attr_get(void *o, _attr *a, long *ac, atom **av);
t_vek_err attr_set(void *o, _attr *a, long ac, const atom *av);
void attr_changed(void *o, _attr *a);           /* modified mark and "attr_modified" */

/* A standalone attribute holding a copy of the atoms. */
_attr *attr_standalone_new(symbol *name, symbol *type, long flags, long ac, const atom *av);

/* Settings of one attribute record. put takes ownership; an existing setting
 * of that name is replaced when replace is set, else the new one is freed. */
_attr *setting_find(_attr *a, symbol *setting);
/* The value of a's setting without making the record of one that still
 * waits: that one's declared value is handed out in *ac and *av as attr_get
 * hands out a value, *waited is set and null returned; any other setting is
 * returned as setting_find finds it, for the caller to read. */
_attr *setting_find_value(_attr *a, symbol *setting, long *ac, atom **av, bool *waited, t_vek_err *err);
void setting_put(_attr *a, _attr *setting, bool replace);
void setting_store(_attr *a, _attr *setting, bool replace); /* put, the waiting settings left waiting */
void settings_make(_attr *a);                   /* the settings still waiting made into records */
/* A setting by value that waits until it is asked for (filed at once where
 * a's settings are filed already), replacing one of its name. */
t_vek_err setting_declare(_attr *a, symbol *name, symbol *type, long flags, long ac, const atom *av);
/* Each in order as setting_declare declares it, the first error returned. */
t_vek_err setting_declare_list(_attr *a, long n, const struct _attr_setting_decl *decls);
/* as setting_declare_list, for n declarations that are the same at every call with them: a record
 * with no settings yet shares one block of them until it changes one */
t_vek_err setting_declare_shared(_attr *a, long n, const struct _attr_setting_decl *decls);
/* Sets a setting of holder, making it (of type, or "atom") when missing. */
t_vek_err setting_setvalue(_attr *holder, symbol *setting, symbol *type, long ac, const atom *av);
void sticky_apply(_hashtab *sticky, _attr *a);  /* copies of sticky settings a lacks */

/* Sticky settings, one owning table per kind ("sticky_attr", "sticky_method"). */
_hashtab **sticky_table(symbol *kind, _hashtab **attrs, _hashtab **methods); /* null for another kind */
t_vek_err sticky_store(_hashtab **slot, symbol *name, object *value);
t_vek_err sticky_clear(_hashtab *t, symbol *name); /* no name or "all": every one; -1 when none */
void sticky_methods_changed(vekclass *c);       /* the class's sticky method settings were stored or cleared */
void class_attrs_changed();                     /* a class's attributes, superclass or life changed */
void attr_lookups_changed();                    /* bumps attr_lookup_changes */
/* gensym of a name given again and again, mostly a literal: a per-thread
 * cache keyed by the text's address, checked against the text. */
symbol *literal_sym(const char *text);

/* Per-instance attribute state kept in the extension record. */
struct attrstate {
    _attr *settings;            /* holder of instance-level settings, null until the first */
};
attrstate *attrstate_get(void *o, symbol *name, bool create);
void attrstate_free_all(obexrecord *r);


/* A private bit of obexrecord.flags: the object is attached to servers as a
 * client. Clients always have a record, so obex_free_record can detach them. */
enum { OBEX_FLAG_CLIENT = 0x1000 };
void registry_forget(object *o);                /* "free" to what is left, every attachment undone */
} // namespace vekattr
#endif
