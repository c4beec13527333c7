/* The inheritance record of an object (nobox "inheritab", in its extension
 * store): per attribute the own-value bit, and the object's own fills.
 *
 * A key whose bits become 0 is removed, so a record holds only what the
 * object owns. A box of a class with styles makes its record only when it
 * first owns a value, gets a fill or has a style read kept for it; until
 * then it answers as an empty record. Other objects without a record may
 * still own values through their "defaultattr" answer (patch cords do). */
#include "style/style_internal.h"

namespace vekstyle {
namespace {

vekclass *s_inheritabclass;

void inheritab_free(inheritab *x)
{
    style_changed();   /* a holder or a reader goes */
    if (x->flags)
        object_free(x->flags);
    if (x->fills)
        object_free(x->fills);
}

} // namespace

void inheritab_initclass()
{
    s_inheritabclass = class_new("inheritab", nullptr, (method)inheritab_free, sizeof(inheritab), nullptr,
                                 ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), s_inheritabclass);
}

inheritab *inheritab_of(void *o, bool create)
{
    void *x = nullptr;
    if (object_obex_lookup(o, VEK_SYM("inheritab"), &x) == VEK_ERR_NONE && x)
        return (inheritab *)x;
    if (!create)
        return nullptr;
    style_initclass();
    x = object_alloc(s_inheritabclass);
    if (x)
        object_obex_store(o, VEK_SYM("inheritab"), x);
    return (inheritab *)x;
}

bool waits_for_record(void *o) { return is_box(o) && class_attr_get(object_class(o), VEK_SYM("style")); }

bool has_ownvalue(void *o, symbol *name) { return inheritab_getflags(o, name) & INHERITAB_OWNVALUE; }

void set_ownvalue(void *o, symbol *name, bool own) { inheritab_setflag(o, name, INHERITAB_OWNVALUE, own, 0); }

} // namespace vekstyle

using namespace vekstyle;

VEK_BEGIN_C

t_atom_long inheritab_getflags(void *o, symbol *attrname)
{
    if (!o || !attrname)
        return 0;
    if (inheritab *x = inheritab_of(o, false)) {
        t_atom_long bits = 0;
        if (x->flags)
            hashtab_lookuplong(x->flags, attrname, &bits);
        return bits;
    }
    if (waits_for_record(o) || !has_setting(o, attrname, VEK_SYM("defaultattr")))
        return 0;
    return (t_ptr_int)object_method(o, VEK_SYM("defaultattr"), attrname) == 0 ? INHERITAB_OWNVALUE : 0;
}

void inheritab_setflag(void *o, symbol *attrname, t_atom_long mask, long set, long notify)
{
    if (!o || !attrname)
        return;
    bool clears = !set || !mask;
    if (clears && waits_for_record(o) && !inheritab_of(o, false))
        return; /* nothing owned yet: clearing leaves it so */
    inheritab *x = inheritab_of(o, object_hasstyle(o) || object_attr_get(o, VEK_SYM("style")));
    if (!x) {
        if ((mask & INHERITAB_OWNVALUE) && has_setting(o, attrname, VEK_SYM("defaultattr")))
            object_method(o, VEK_SYM("setdefaultattr"), attrname, (void *)(t_ptr_int)(set ? 0 : 1),
                          (void *)(t_ptr_int)notify);
        return;
    }
    if (!x->flags)   /* styles hold many values, boxes a few */
        x->flags = unlocked_table(is_style(o) ? 0 : 3, HASHTAB_FLAG_DATA);
    style_changed();
    t_atom_long bits = 0;
    hashtab_lookuplong(x->flags, attrname, &bits);
    bits = set ? (bits | mask) : (bits & ~mask);
    if (bits)
        hashtab_storelong(x->flags, attrname, bits);
    else
        hashtab_delete(x->flags, attrname);
}

long object_attr_getinherited(void *o, symbol *attrname) { return !(inheritab_getflags(o, attrname) & INHERITAB_OWNVALUE); }

t_vek_err object_attr_setinherited(void *o, symbol *attrname, long inherit, long notify)
{
    if (!object_valid(o) || !attrname)
        return VEK_ERR_INVALID_PTR;
    inheritab_setflag(o, attrname, INHERITAB_OWNVALUE, !inherit, notify);
    if (notify)
        if (void *a = object_attr_get(o, attrname))
            object_notify(o, VEK_SYM("attr_modified"), a);
    return VEK_ERR_NONE;
}

VEK_END_C
