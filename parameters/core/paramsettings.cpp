/* The accessors of the parameter data object's attributes: what each
 * setting accepts, how it is clipped, and what changes with it.
 *
 * The type decides the rest: Float and Int have a range and steps (an Int
 * range spans at most 255), Enum has items for a range (at least two once
 * its type is set, effective bounds 0 and count - 1, unit style 9 or 10),
 * Blob and File have neither and are never automated. Changing the type
 * re-reads and re-sets the range so it is reinterpreted, and switches which
 * settings the inspector offers on the owner's "valueof" attribute and on
 * its "_parameter_" twins. Side effects on the linear value wait until the
 * parameter is initialized (loaded into its hub). */
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramminmax.h"
#include "parameters/core/paramload.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramvalue.h"
#include "kernel/files/loader.h"
#include "kernel/attrlists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vekparam {

// Gives a getter room for n atoms. A null ac or av is an error. With n of zero or less the count
// becomes 0 and *av is left as it was, so callers must not write through *av after asking for
// none.
t_vek_err answer_room(long n, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    if (n <= 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    return atom_alloc_array(n, ac, av, nullptr);
}

// Converts without the undefined behaviour of casting a double that a long cannot hold. The limits
// sit a little inside the 64-bit range, so a value such as 9.21e18 already becomes INT64_MAX. The
// fraction is dropped toward zero: -3.7 gives -3.
long trunc_long(double v)
{
    // NaN is the one value that differs from itself.
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return (long)v;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3, while -0.4 becomes -0.9 and
// truncates to 0.
long round_half(double v) { return trunc_long(v >= 0 ? v + 0.5 : v - 0.5); }

// Joins the atoms into one symbol of at most limit bytes, counted without the terminator. A single
// symbol that fits is returned as it is, which skips the conversion to text and back.
symbol *text_symbol(long ac, const atom *av, long limit)
{
    if (ac <= 0 || !av)
        return VEK_SYM("");
    if (ac == 1 && av->a_type == ATOM_SYM && av->a_w.w_sym && (long)std::strlen(av->a_w.w_sym->name) <= limit)
        return av->a_w.w_sym;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(ac, av, &size, &text, 0) != VEK_ERR_NONE || !text)
        return VEK_SYM("");
    if ((long)std::strlen(text) > limit) {
        // In UTF-8 a continuation byte has the top bits 10. With limit 1023 and a three-byte
        // character starting at 1022, text[1023] is a continuation, so cut steps back to 1022 and
        // the whole character is dropped.
        long cut = limit;
        while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)   /* never inside a character */
            cut--;
        text[cut] = 0;
    }
    symbol *s = gensym(text);
    // The text buffer belongs to this function once atom_gettext has filled it, and gensym must
    // have read it before it goes.
    sysmem_freeptr(text);
    return s;
}

// Goes through set_attr and not straight to the field, so the clipping and side effects of the
// attribute's setter apply.
void set_long(t_param_object *x, symbol *name, t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    set_attr(x, name, 1, &a);
}

void set_float(t_param_object *x, symbol *name, double v)
{
    atom a;
    atom_setfloat(&a, v);
    set_attr(x, name, 1, &a);
}

// Shared getter for attributes kept as 32-bit fields: the attribute's offset finds the field in
// the object, and the value is widened to a long atom.
t_vek_err int32_get(void *o, void *attr, long *ac, atom **av)
{
    t_vek_err err = answer_room(1, ac, av);
    if (err != VEK_ERR_NONE)
        return err;
    t_int32 v;
    std::memcpy(&v, (char *)o + ((_attr *)attr)->offset, sizeof v);
    atom_setlong(*av, v);
    return VEK_ERR_NONE;
}

// Counterpart of int32_get. The value is clamped before it is narrowed, so 3000000000 is stored as
// INT32_MAX and does not wrap to a negative number. A call without arguments changes nothing.
t_vek_err int32_set(void *o, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    t_atom_long l = atom_getlong(av);
    t_int32 v = (t_int32)std::clamp<t_atom_long>(l, INT32_MIN, INT32_MAX);
    std::memcpy((char *)o + ((_attr *)attr)->offset, &v, sizeof v);
    return VEK_ERR_NONE;
}

void set_flag_disabled(void *o, symbol *name, bool disabled)
{
    if ((object_attr_getdisabled(o, name) != 0) != disabled)
        object_attr_setdisabled(o, name, disabled);
}

} // namespace vekparam

using namespace vekparam;

namespace {

bool numeric(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }
bool is_blobfile(const t_param_object *x)
{
    return x->parameter_type == PARAM_TYPE_BLOB || x->parameter_type == PARAM_TYPE_FILE;
}
long clip_long(t_atom_long v, long lo, long hi) { return (long)std::clamp<t_atom_long>(v, lo, hi); }

/* One-atom answers; a failed allocation answers -1. */
t_vek_err answer_long(long *ac, atom **av, t_atom_long v)
{
    return atom_answer_long(ac, av, v) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err answer_float(long *ac, atom **av, double v)
{
    return atom_answer_float(ac, av, v) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

/* A copy of n atoms for a getter; an empty answer for none. */
t_vek_err answer_atoms(long *ac, atom **av, t_atom_long n, const atom *items)
{
    // The atoms are copied bit by bit, so an object atom in the answer is the same pointer that
    // items holds, and its ownership does not move to the caller.
    if (answer_room((long)n, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    if (n > 0)
        std::memcpy(*av, items, (size_t)n * sizeof(atom));
    return VEK_ERR_NONE;
}

/* ---- what the inspector offers ---- */


/* Disables or enables a setting on the "valueof" attribute and the
 * owner's twin; the pair changes only when the twin differs. */
void set_disabled(t_param_object *x, symbol *name, bool disabled)
{
    // The twin is looked at first because it decides whether there is work at all. When the owner
    // has no twin, the attribute on "valueof" is still brought into line, and set_flag_disabled
    // does the comparing there.
    if (!x->owner)
        return;
    symbol *twin = twin_of(name);
    bool twinned = object_attr_get(x->owner, twin) != nullptr;
    if (twinned && (object_attr_getdisabled(x->owner, twin) != 0) == disabled)
        return;
    if (object *valueof = param_object_get_valueof(x))
        set_flag_disabled(valueof, name, disabled);
    if (twinned)
        object_attr_setdisabled(x->owner, twin, disabled);
}

// Float and Int can always have units. An Enum has them with the custom unit style alone, so this
// must be asked again after a change of type or unit style.
bool units_disabled(const t_param_object *x)
{
    return is_blobfile(x) || (x->parameter_type == PARAM_TYPE_ENUM && x->parameter_unitstyle != PARAM_UNITSTYLE_CUSTOM);
}

// Modulation bounds mean something for a Float or Int in absolute mode. The type and mode fields
// must already hold their new values when this is called.
bool modrange_disabled(const t_param_object *x)
{
    return (x->parameter_type != PARAM_TYPE_FLOAT && x->parameter_type != PARAM_TYPE_INT) ||
           x->parameter_modmode != PARAM_MODMODE_ABSOLUTE;
}

/* The choosable items of a menu setting, one flag an item. */
struct menuflags {
    // Room for 16 items. The longest masks in kMenus have 11, and parse_menu stops at 16 whatever
    // the mask holds.
    atom flags[16];
    long count = 0;
};

menuflags parse_menu(const char *mask)
{
    // Characters other than 0 and 1 are skipped, so the blanks in a mask are just for reading: "1
    // 0 0 0 1" gives count 5 and the flags 1, 0, 0, 0, 1.
    menuflags m;
    for (const char *p = mask; *p && m.count < 16; p++)
        if (*p == '0' || *p == '1')
            atom_setlong(m.flags + m.count++, *p - '0');
    return m;
}

void set_menu(t_param_object *x, symbol *name, symbol *twin, const menuflags &m)
{
    if (object *valueof = param_object_get_valueof(x))
        object_attr_setenumenabled(valueof, name, m.count, m.flags);
    // The owner's twin also announces a change, so that whatever listens to that attribute can
    // pick up the new choice of items. This happens even when the flags are the same as before,
    // which is one reason offer_settings avoids needless calls.
    if (void *attr = x->owner ? object_attr_get(x->owner, twin) : nullptr) {
        object_attr_setenumenabled(x->owner, twin, m.count, m.flags);
        object_notify(x->owner, _sym->s_attr_modified, attr);
    }
}

struct menumasks {
    const char *modmode, *invisible, *unitstyle;
};
// The rows are indexed by parameter type and must stay in the order of the type constants.
// Position in a mask is the value of the setting: the Enum row leaves unit styles 9 and 10, and
// the Blob and File rows leave out invisible 0, which their setter does not store either.
const menumasks kMenus[PARAM_TYPE_COUNT] = {
    {"1 1 1 1 1", "1 1 1", "1 1 1 1 1 1 1 1 1 1 1"},   /* Float */
    {"1 0 0 0 1", "1 1 1", "1 1 1 1 1 1 1 1 1 1 1"},   /* Int */
    {"1 0 0 0 0", "1 1 1", "0 0 0 0 0 0 0 0 0 1 1"},   /* Enum */
    {"0 0 0 0 0", "0 1 1", "0 0 0 0 0 0 0 0 0 0 1"},   /* Blob */
    {"0 0 0 0 0", "0 1 1", "0 0 0 0 0 0 0 0 0 0 1"},   /* File */
};

/* The three menus of each type, their flags worked out once. */
void set_menus(t_param_object *x, long type)
{
    struct menus {
        symbol *name[3], *twin[3];
        menuflags of[PARAM_TYPE_COUNT][3];
    };
    // Filled on the first call and shared by all parameters afterwards, so the symbols in s_ps
    // must exist by then.
    static const menus all = [] {
        menus m;
        symbol *names[3] = {s_ps->parameter_modmode, s_ps->parameter_invisible, s_ps->parameter_unitstyle};
        for (int i = 0; i < 3; i++) {
            m.name[i] = names[i];
            m.twin[i] = twin_of(names[i]);
        }
        for (long t = 0; t < PARAM_TYPE_COUNT; t++) {
            m.of[t][0] = parse_menu(kMenus[t].modmode);
            m.of[t][1] = parse_menu(kMenus[t].invisible);
            m.of[t][2] = parse_menu(kMenus[t].unitstyle);
        }
        return m;
    }();
    // The type is used as an array index here and must lie within the table.
    // param_object_parameter_type_set clips it before storing it.
    for (int i = 0; i < 3; i++)
        set_menu(x, all.name[i], all.twin[i], all.of[type][i]);
}

// Brings the owner's "valueof" attribute and the twins into line with the current type, unit style
// and modulation mode. It uses x->owner without a test, so the caller must have made sure there is
// one.
void offer_settings(t_param_object *x, bool changed)
{
    bool blobfile = is_blobfile(x);
    long type = x->parameter_type;
    /* the offer follows from these alone: made again only when one changed */
    bool valueof = param_object_get_valueof(x) != nullptr;
    // Packs the inputs into one number, four bits each, with the presence of "valueof" in bit 12.
    // An Enum (2) with unit style 10, mode 0 and a "valueof" gives 2 + 160 + 0 + 4096 = 4258. A
    // further input to the rules below needs its own bits here, or its changes would go unnoticed.
    t_atom_long offer = type | (t_atom_long)x->parameter_unitstyle << 4 | (t_atom_long)x->parameter_modmode << 8 |
                        (t_atom_long)valueof << 12;
    // A changed type forces the work even if the number matches the last one.
    if (offer == x->offered && !changed)
        return;
    x->offered = offer;
    set_flag_disabled(x->owner, s_ps->parameter_mappable, blobfile);   /* nothing without the attribute */
    /* as set_disabled of each in turn, the twins' flags read at once */
    const struct {
        symbol *name;
        bool disabled;
    } offer_of[] = {
        {s_ps->parameter_range, blobfile},
        {s_ps->parameter_exponent, blobfile},
        {s_ps->parameter_steps, blobfile},
        {s_ps->parameter_speedlim, blobfile},
        {s_ps->parameter_defer, blobfile},
        {s_ps->parameter_unitstyle, blobfile},
        {s_ps->parameter_info, blobfile},
        {s_ps->parameter_units, units_disabled(x)},
        {s_ps->parameter_modmode, type != PARAM_TYPE_FLOAT && type != PARAM_TYPE_INT},
        {s_ps->parameter_modrange, modrange_disabled(x)},
        {s_ps->parameter_enum_icons, type != PARAM_TYPE_ENUM},
    };
    constexpr long count = (long)(sizeof offer_of / sizeof offer_of[0]);
    struct twinlist {
        symbol *at[count];
    };
    // Built once from the names in offer_of. Both lists share count and order, so index i means
    // the same setting in twins, flags and offer_of.
    static const twinlist twins = [&offer_of] {
        twinlist t;
        for (long i = 0; i < count; i++)
            t.at[i] = twin_of(offer_of[i].name);
        return t;
    }();
    long flags[count];
    object_attr_getdisabled_list(x->owner, count, twins.at, flags);
    object *valueof_attr = param_object_get_valueof(x);
    for (long i = 0; i < count; i++) {
        bool disabled = offer_of[i].disabled;
        // A negative flag stands for a setting without a twin on the owner. Such a setting cannot
        // be skipped, because its state on "valueof" is still unknown at this point.
        if (flags[i] >= 0 && (flags[i] != 0) == disabled)
            continue;
        if (valueof_attr)
            set_flag_disabled(valueof_attr, offer_of[i].name, disabled);
        if (flags[i] >= 0)
            object_attr_setdisabled(x->owner, twins.at[i], disabled);
    }
    if (!valueof_attr)
        return;
    // A parameter that has just become an Int and was modulated keeps modulation, in the absolute
    // mode. Without this step a unipolar Float turned Int would read as unmodulated, since the
    // getter reports no other mode for an Int. While x->starting is set the stored mode is left
    // alone.
    if (changed && !x->starting && type == PARAM_TYPE_INT && x->parameter_modmode != PARAM_MODMODE_NONE)
        set_long(x, s_ps->parameter_modmode, PARAM_MODMODE_ABSOLUTE);
    set_menus(x, type);
}

/* Sets the linear value again (after a change of range, steps or type). */
void resettle(t_param_object *x) { param_object_parameter_settarnval(x, x->tarnval); }

/* ---- forwarding ---- */

t_vek_err forward_get(object *target, symbol *name, long *ac, atom **av)
{
    // Without a target the getter succeeds with an empty answer, so a parameter that has no owner
    // or no "valueof" can still be read.
    if (!target)
        return answer_room(0, ac, av);
    long n = 0;
    atom *got = nullptr;
    // The target allocates the value into got. It is copied into the room the caller gets, and got
    // is freed here whether or not the copy succeeded.
    t_vek_err err = object_attr_getvalueof(target, name, &n, &got);
    if (err == VEK_ERR_NONE)
        err = answer_atoms(ac, av, n, got);
    sysmem_freeptr(got);
    return err;
}

t_vek_err forward_set(object *target, symbol *name, long ac, atom *av)
{
    // Setting without a target succeeds and does nothing.
    return target ? object_attr_setvalueof(target, name, ac, av) : (t_vek_err)VEK_ERR_NONE;
}

/* ---- items ---- */

/* Each atom's text, at most 1024 bytes, as a symbol. */
atom *item_symbols(long ac, const atom *av)
{
    // The array returned belongs to the caller. Null means that there was no memory, and av is not
    // changed in either case.
    atom *items = (atom *)sysmem_newptr(ac * (long)sizeof(atom));
    if (!items)
        return nullptr;
    for (long i = 0; i < ac; i++)
        atom_setsym(items + i, text_symbol(1, av + i, 1023));
    return items;
}

// Replaces a list of items and its count together. An empty list is ignored, so the items cannot
// be cleared this way.
t_vek_err set_items(atom *&items, t_atom_long &count, long ac, atom *av)
{
    if (ac <= 0 || !av)
        return VEK_ERR_NONE;
    // The new list is complete before the old one is freed. A failed allocation therefore keeps
    // the old items, and av may even point into them.
    atom *fresh = item_symbols(ac, av);
    if (!fresh)
        return VEK_ERR_OUT_OF_MEMORY;
    sysmem_freeptr(items);
    items = fresh;
    count = ac;
    return VEK_ERR_NONE;
}

// Makes the items 0 to count - 1. They go through the attribute, so they end up as the symbols
// "0", "1" and so on, and the type is set again by the enum setter.
void make_long_items(t_param_object *x, long count)
{
    std::vector<atom> v((size_t)count);
    for (long i = 0; i < count; i++)
        atom_setlong(&v[(size_t)i], i);
    set_attr(x, s_ps->parameter_enum, count, v.data());
}

/* ---- bounds ---- */

/* After a bound moved: the automation value stays inside, the linear value
 * is clipped and stepped again. */
void bound_moved(t_param_object *x)
{
    x->pending_value = param_object_automation_value(x);
    // The linear value is sent again just when the new bounds or steps would change it. A bound
    // that moves without touching the value causes no further set.
    if (param_object_clip_and_step(x, x->tarnval) != x->tarnval)
        resettle(x);
}

} // namespace

/* ---- accessors ---- */

namespace vekparam {

// Anything but an integer atom is ignored, floats included.
t_vek_err param_object_parameter_order_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac > 0 && av && av->a_type == ATOM_LONG)
        x->parameter_order = av->a_w.w_long;
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_longname_set(t_param_object *x, void *, long ac, atom *av)
{
    symbol *name = text_symbol(ac, av);
    if (!name->name[0])
        return VEK_ERR_NONE;
    // Has to come before the field is overwritten, or the new name would be stored as the old one.
    object_obex_storesym(x, s_ps->old_longname, x->parameter_longname);
    x->parameter_longname = name;
    void *box = nullptr;
    if (x->parameter_linknames && x->owner && object_obex_lookup(x->owner, _sym->s_B, &box) == VEK_ERR_NONE &&
        object_valid(box)) {
        // The flag is up just while the box's varname is set, which marks that change as coming
        // from the parameter itself and not from an edit of the box.
        x->renaming = 1;
        object_attr_setsym(box, VEK_SYM("varname"), name);
        x->renaming = 0;
    }
    // A new name means loading the parameter again. initialized is cleared first, so the parameter
    // counts as not loaded when the load function starts. Neither happens while g_loader_inlowload
    // is set.
    if (!g_loader_inlowload) {
        x->initialized = 0;
        param_object_loadfn(x);
    }
    return VEK_ERR_NONE;
}

// Empty text is ignored and the previous short name stays.
t_vek_err param_object_parameter_shortname_set(t_param_object *x, void *, long ac, atom *av)
{
    symbol *name = text_symbol(ac, av);
    if (name->name[0])
        x->parameter_shortname = name;
    return VEK_ERR_NONE;
}

// Stores the type, then derives in turn the effective bounds, the linear value, the visibility,
// the offered settings and the range. It also runs with an unchanged type, because the enum setter
// calls it to refresh the bounds after new items.
t_vek_err param_object_parameter_type_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    long type = clip_long(atom_getlong(av), PARAM_TYPE_FLOAT, PARAM_TYPE_FILE);
    long previous = x->parameter_type;
    // Stored before anything else, since is_blobfile and the setters called below read the field
    // and not the local.
    x->parameter_type = (t_int32)type;
    if (!is_blobfile(x)) {
        // The call to make_long_items comes back into this function through the enum setter, now
        // with two items. That inner call does the rest of the work, so this one must stop here.
        if (type == PARAM_TYPE_ENUM && x->enum_count < 2) {
            make_long_items(x, 2);   /* the items set the type again */
            return VEK_ERR_NONE;
        }
        if (type == PARAM_TYPE_ENUM) {
            x->parameter_lmin = 0;
            // Three items give the linear range 0 to 2.
            x->parameter_lmax = (double)(x->enum_count - 1);
            if (x->parameter_unitstyle <= PARAM_UNITSTYLE_MIDI)
                x->parameter_unitstyle = PARAM_UNITSTYLE_NATIVE;
        } else {
            x->parameter_lmin = x->parameter_mmin;
            x->parameter_lmax = x->parameter_mmax;
        }
        resettle(x);
    }
    // Sends the value through its own setter to have it read under the new type: 0 on a parameter
    // that has become a Blob turns into 1.
    set_long(x, s_ps->parameter_invisible, x->parameter_invisible);
    if (!x->owner)
        return VEK_ERR_NONE;
    offer_settings(x, type != previous);
    // The range is read and written back to fit the new type. A Float of 0.5 to 300.7 that becomes
    // an Int reads as 0 and 300 and is set as 0 to 255. For an Enum the write leads back here with
    // the type unchanged, which ends the recursion. For Blob and File the read fails and nothing
    // is written.
    if (type != previous) {
        attrvalue range;
        if (range.read(x, s_ps->parameter_range) == VEK_ERR_NONE && range.ac > 0)
            set_attr(x, s_ps->parameter_range, range.ac, range.av);
    }
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_mmin_get(t_param_object *x, void *, long *ac, atom **av)
{
    if (x->parameter_type == PARAM_TYPE_ENUM)
        return answer_long(ac, av, 0);
    return answer_float(ac, av, x->parameter_mmin);
}

t_vek_err param_object_parameter_mmin_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    // A symbol is no number, so it keeps the present bound, though the steps below still run.
    double v = av->a_type == ATOM_SYM ? x->parameter_mmin : atom_getfloat(av);
    // An Enum starts at 0. For an Int the bound being set gives way and the other stays: with a
    // maximum of 127, a request for -200 becomes 127 - 255 = -128.
    if (x->parameter_type == PARAM_TYPE_ENUM)
        v = 0;
    else if (x->parameter_type == PARAM_TYPE_INT && v < x->parameter_mmax - 255)
        v = x->parameter_mmax - 255;
    x->parameter_mmin = v;
    {
        // The guard covers the change of the automation value alone. The block releases it before
        // bound_moved, which works on the automation and linear values itself.
        param_ramp_guard guard(x);
        x->parameter_automation_value = std::max(x->parameter_automation_value, v);
    }
    x->parameter_lmin = param_object_parameter_do_mmin_get(x);
    bound_moved(x);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_mmax_get(t_param_object *x, void *, long *ac, atom **av)
{
    if (x->parameter_type == PARAM_TYPE_ENUM)
        return answer_long(ac, av, x->enum_count - 1);
    return answer_float(ac, av, x->parameter_mmax);
}

t_vek_err param_object_parameter_mmax_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    double v = av->a_type == ATOM_SYM ? x->parameter_mmax : atom_getfloat(av);
    // The same limit as for the minimum, seen from the other end: with a minimum of 0, a request
    // for 300 is stored as 255.
    if (x->parameter_type == PARAM_TYPE_INT && v > x->parameter_mmin + 255)
        v = x->parameter_mmin + 255;
    x->parameter_mmax = v;
    {
        param_ramp_guard guard(x);
        x->parameter_automation_value = std::min(x->parameter_automation_value, v);
    }
    x->parameter_lmax = param_object_parameter_do_mmax_get(x);   /* an Enum's stays its last item */
    bound_moved(x);
    // An Enum without items gets numbered ones from its maximum: 3.7 makes the four items 0 to 3.
    // A maximum of 0 or less asks for one item, which the type setter then raises to two.
    if (x->parameter_type == PARAM_TYPE_ENUM && x->enum_count == 0)
        make_long_items(x, v > 0 ? (long)v + 1 : 1);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_vekval_get(t_param_object *x, void *, long *ac, atom **av)
{
    return forward_get(x->owner, s_ps->valueof, ac, av);
}

t_vek_err param_object_parameter_vekval_set(t_param_object *x, void *, long ac, atom *av)
{
    return forward_set(x->owner, s_ps->valueof, ac, av);
}

t_vek_err param_object_parameter_enum_get(t_param_object *x, void *, long *ac, atom **av)
{
    return answer_atoms(ac, av, x->enum_count, x->enum_items);
}

t_vek_err param_object_parameter_enum_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac <= 0 || !av)
        return VEK_ERR_NONE;
    t_vek_err err = set_items(x->enum_items, x->enum_count, ac, av);
    if (err != VEK_ERR_NONE)
        return err;
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_PARAMETER, 0x900, 0, x);
    // Setting the same type again makes the upper bound follow the new count. For an Enum it also
    // enforces the minimum of two: a list of one item is replaced by the items 0 and 1.
    set_long(x, s_ps->parameter_type, x->parameter_type);
    eventcontext_end(ec);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_enum_icons_get(t_param_object *x, void *, long *ac, atom **av)
{
    return answer_atoms(ac, av, x->enum_icon_count, x->enum_icon_items);
}

// Unlike the items, the icons have no bearing on the bounds, so the type is not set again.
t_vek_err param_object_parameter_enum_icons_set(t_param_object *x, void *, long ac, atom *av)
{
    return set_items(x->enum_icon_items, x->enum_icon_count, ac, av);
}

t_vek_err param_object_parameter_range_get(t_param_object *x, void *, long *ac, atom **av)
{
    long type = x->parameter_type;
    if (type == PARAM_TYPE_ENUM)
        return answer_atoms(ac, av, x->enum_count, x->enum_items) == VEK_ERR_NONE ? VEK_ERR_NONE
                                                                                   : VEK_ERR_OUT_OF_MEMORY;
    // The error tells param_object_parameter_type_set that there is no range to write back.
    if (is_blobfile(x))
        return VEK_ERR_GENERIC;
    double lo = x->parameter_mmin, hi = x->parameter_mmax;
    if (x->owner) {
        // The owner's own minimum and maximum take precedence over the stored ones when it answers
        // exactly two values.
        attrvalue mm;   /* an owner without the attribute answers nothing */
        if (mm.read(x->owner, s_ps->parameter_minmax) == VEK_ERR_NONE && mm.ac == 2) {
            lo = atom_getfloat(mm.av);
            hi = atom_getfloat(mm.av + 1);
        }
    }
    if (answer_room(2, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    if (type == PARAM_TYPE_INT) {
        atom_setlong(*av, trunc_long(lo));
        atom_setlong(*av + 1, trunc_long(hi));
    } else {
        atom_setfloat(*av, lo);
        atom_setfloat(*av + 1, hi);
    }
    return VEK_ERR_NONE;
}

// Accepts the two bounds of a Float or Int in either order, or the item list of an Enum. Fewer
// than two atoms, or a bound that is not a number, leave the range as it was.
t_vek_err param_object_parameter_range_set(t_param_object *x, void *, long ac, atom *av)
{
    long type = x->parameter_type;
    if (is_blobfile(x) || ac < 2 || !av)
        return VEK_ERR_NONE;
    atom lower, upper;
    atom_setlong(&lower, 0);
    atom_setlong(&upper, 0);
    if (type != PARAM_TYPE_ENUM) {
        if (!numeric(av) || !numeric(av + 1))
            return VEK_ERR_NONE;
        double a = atom_getfloat(av), b = atom_getfloat(av + 1);
        double lo = std::min(a, b), hi = std::max(a, b);
        // The bounds are cut to whole numbers and the span is limited from the lower end: 300 and
        // 10.9 become 10 and 300, then 10 and 265.
        if (type == PARAM_TYPE_INT) {
            lo = (double)trunc_long(lo);
            hi = std::min((double)trunc_long(hi), lo + 255);
        }
        atom_setfloat(&lower, lo);
        atom_setfloat(&upper, hi);
    }
    atom pair[2] = {lower, upper};
    long n = type == PARAM_TYPE_ENUM ? ac : 2;
    atom *offered = type == PARAM_TYPE_ENUM ? av : pair;
    // The owner may adjust the bounds through lower and upper, or put a list of its own in outv.
    // Comparing outv with offered afterwards shows whether there is a new list to free. The
    // offered one belongs to the caller or to the stack.
    long outc = n;
    atom *outv = offered;
    if (x->owner)
        object_parameter_minmax_set_fromrange(x->owner, type, &lower, &upper, n, offered, &outc, &outv);
    if (type == PARAM_TYPE_ENUM) {
        // The setter makes its own array of items from outv, so the list can be freed after this
        // call but not before it.
        set_attr(x, s_ps->parameter_enum, outc, outv);
        if (outv != offered)
            sysmem_freeptr(outv);
        return VEK_ERR_NONE;
    }
    if (outv != offered)
        sysmem_freeptr(outv);
    // Read back from the atoms and not from the earlier locals, because the owner may have changed
    // them.
    double lo = atom_getfloat(&lower), hi = atom_getfloat(&upper);
    if (type == PARAM_TYPE_INT) {
        // Both fields are stored before either setter runs, since each setter limits its bound by
        // the other one. Going from 500..600 to 0..100 without this, the minimum would be held at
        // 600 - 255 = 345.
        x->parameter_mmin = lo;
        x->parameter_mmax = hi;
        set_long(x, s_ps->parameter_mmin, trunc_long(lo));
        set_long(x, s_ps->parameter_mmax, trunc_long(hi));
    } else {
        // A Float has no limit on its span, so the setters can run one after the other without
        // preparation.
        set_float(x, s_ps->parameter_mmin, lo);
        set_float(x, s_ps->parameter_mmax, hi);
    }
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_tarnval_get(t_param_object *x, void *, long *ac, atom **av)
{
    // With a "valueof" the value is the one that attribute reports. The field answers just when
    // there is none.
    if (object *valueof = param_object_get_valueof(x))
        return forward_get(valueof, s_ps->parameter_tarnval, ac, av);
    return answer_float(ac, av, x->tarnval);
}

t_vek_err param_object_parameter_tarnval_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac > 0 && av)
        param_object_parameter_settarnval(x, atom_getfloat(av));
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_modmode_get(t_param_object *x, void *, long *ac, atom **av)
{
    // Answers what the type allows and not simply what is stored: an Int reports absolute or 0,
    // and an Enum, Blob or File reports 0.
    long mode = 0;
    if (x->parameter_type == PARAM_TYPE_FLOAT)
        mode = x->parameter_modmode;
    else if (x->parameter_type == PARAM_TYPE_INT && x->parameter_modmode == PARAM_MODMODE_ABSOLUTE)
        mode = PARAM_MODMODE_ABSOLUTE;
    return answer_long(ac, av, mode);
}

t_vek_err param_object_parameter_modmode_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    long mode = clip_long(atom_getlong(av), PARAM_MODMODE_NONE, PARAM_MODMODE_ABSOLUTE);
    // An Int knows two modes, so a request for one of the others becomes none and not the nearest
    // allowed mode.
    if (x->parameter_type == PARAM_TYPE_INT)
        mode = mode == PARAM_MODMODE_ABSOLUTE ? mode : (long)PARAM_MODMODE_NONE;
    else if (x->parameter_type != PARAM_TYPE_FLOAT)
        mode = PARAM_MODMODE_NONE;
    x->parameter_modmode = (t_int32)mode;
    // modrange_disabled reads the mode from the field, so this has to follow the store above.
    set_disabled(x, s_ps->parameter_modrange, modrange_disabled(x));
    param_ramp_guard guard(x);
    // The modulation value starts afresh for the new mode, 1.0 for unipolar and 0.0 otherwise.
    // Clearing the increment keeps a ramp begun under the old mode from moving it on.
    x->parameter_clipmodulation_value = mode == PARAM_MODMODE_UNIPOLAR ? 1.0 : 0.0;
    x->clipmodulation_ramp.increment = 0;
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_modmin_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac > 0 && av)
        x->parameter_modmin = atom_getfloat(av);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_modmax_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac > 0 && av)
        x->parameter_modmax = atom_getfloat(av);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_modrange_get(t_param_object *x, void *, long *ac, atom **av)
{
    if (answer_room(2, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setfloat(*av, x->parameter_modmin);
    atom_setfloat(*av + 1, x->parameter_modmax);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_modrange_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 2 || !av || !numeric(av) || !numeric(av + 1))
        return VEK_ERR_NONE;
    double a = atom_getfloat(av), b = atom_getfloat(av + 1);
    // The pair is sorted, so 2 and -1 are stored as minimum -1 and maximum 2.
    set_float(x, s_ps->parameter_modmin, std::min(a, b));
    set_float(x, s_ps->parameter_modmax, std::max(a, b));
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_initial_enable_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    bool on = atom_getlong(av) != 0;
    bool was = x->parameter_initial_enable != 0;
    x->parameter_initial_enable = on;
    // Just the step from off to on takes the current value as the initial one. Switching on again
    // keeps the initial value, and so does a parameter that is not initialized yet, whose stored
    // initial value would otherwise be overwritten while it loads.
    if (on && !was && x->initialized && x->owner)
        object_parameter_current_to_initial(x->owner);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_initial_get(t_param_object *x, void *, long *ac, atom **av)
{
    if (!x->initial_value)
        return answer_room(0, ac, av);
    long n = 0;
    atom *items = nullptr;
    if (atomarray_getatoms(x->initial_value, &n, &items) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // The answer holds copies of the atoms, but strings or arrays among them still belong to
    // initial_value and last no longer than it does.
    return answer_atoms(ac, av, n, items);
}

/* The initial value owns what it holds: strings, arrays and dictionaries
 * among the atoms are cloned, other objects become the empty symbol, so
 * the caller's objects are never freed with it. */
t_vek_err param_object_parameter_initial_set(t_param_object *x, void *, long ac, atom *av)
{
    if (!x)
        return VEK_ERR_GENERIC;
    // An empty set clears the initial value, unlike most setters here, which ignore one.
    if (ac <= 0 || !av) {
        if (x->initial_value)
            object_free(x->initial_value);
        x->initial_value = nullptr;
        return VEK_ERR_NONE;
    }
    _atomarray *fresh = nullptr;
    // An atom array as first argument is taken as the whole value and cloned, whatever the type.
    // Atoms after it are not looked at.
    if (atomisatomarray(av)) {
        fresh = atomarray_clone((_atomarray *)av->a_w.w_obj);
    } else {
        // Blob and File keep the full list. The other types hold a single value, so just the first
        // atom counts.
        long n = is_blobfile(x) ? ac : 1;
        std::vector<atom> copy((size_t)n);
        for (long i = 0; i < n; i++)
            param_utils_atom_fix_objects(av + i, &copy[(size_t)i]);
        fresh = atomarray_new(n, copy.data());
        // Without an array nobody owns the cloned objects in copy, so they are freed here. The
        // vector would release just its own memory.
        if (!fresh)
            for (atom &a : copy)
                if (a.a_type == ATOM_OBJ)
                    object_free(a.a_w.w_obj);
    }
    if (!fresh)
        return VEK_ERR_GENERIC;
    atomarray_flags(fresh, ATOMARRAY_FLAG_FREECHILDREN);
    // The old value goes after the new one is complete. A failure above therefore leaves it in
    // place, and av may have come from it.
    if (x->initial_value)
        object_free(x->initial_value);
    x->initial_value = fresh;
    // Until the parameter is initialized, the initial value also serves as its blob value. Later
    // changes of the initial value leave the current one alone.
    if (!x->initialized) {
        long n = 0;
        atom *items = nullptr;
        if (atomarray_getatoms(fresh, &n, &items) == VEK_ERR_NONE)
            param_object_parameter_setblobval(x, n, items);
    }
    return VEK_ERR_NONE;
}

/* Settings the owner's "valueof" attribute keeps, under the same name. */
t_vek_err valueof_forward_get(t_param_object *x, void *attr, long *ac, atom **av)
{
    // One getter and one setter serve several attributes, because the name is taken from the
    // attribute that was asked for.
    return forward_get(param_object_get_valueof(x), attr_getname(attr), ac, av);
}

t_vek_err valueof_forward_set(t_param_object *x, void *attr, long ac, atom *av)
{
    return forward_set(param_object_get_valueof(x), attr_getname(attr), ac, av);
}

t_vek_err param_object_parameter_unitstyle_set(t_param_object *x, void *, long ac, atom *av)
{
    if (!x->owner || ac < 1 || !av)
        return VEK_ERR_NONE;
    t_atom_long v = atom_getlong(av);
    // Styles below native become custom for an Enum, so a request for 3 is stored as custom. The
    // other types are clipped to the full list of styles.
    if (x->parameter_type == PARAM_TYPE_ENUM)
        v = v < PARAM_UNITSTYLE_NATIVE ? PARAM_UNITSTYLE_CUSTOM : PARAM_UNITSTYLE_NATIVE;
    x->parameter_unitstyle = (t_int32)clip_long(v, PARAM_UNITSTYLE_INT, PARAM_UNITSTYLE_NATIVE);
    set_disabled(x, s_ps->parameter_units, units_disabled(x));
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_steps_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    // Negative counts are stored as 0.
    x->parameter_steps = std::max<t_atom_long>(atom_getlong(av), 0);
    if (param_object_get_valueof(x))
        resettle(x);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_units_set(t_param_object *x, void *, long ac, atom *av)
{
    x->parameter_units = text_symbol(ac, av);
    return VEK_ERR_NONE;
}

/* A text setting mirrored to an attribute of the owner. */
void set_mirrored(t_param_object *x, symbol *&field, symbol *ownerattr, long ac, atom *av)
{
    // The field changes even on a call without arguments, but the owner's attribute is then left
    // as it is.
    field = text_symbol(ac, av);
    if (ac > 0 && av && x->owner && object_attr_get(x->owner, ownerattr))
        object_attr_setsym(x->owner, ownerattr, field);
}

t_vek_err param_object_parameter_annotation_name_set(t_param_object *x, void *, long ac, atom *av)
{
    set_mirrored(x, x->parameter_annotation_name, VEK_SYM("annotation_name"), ac, av);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_info_set(t_param_object *x, void *, long ac, atom *av)
{
    set_mirrored(x, x->parameter_info, VEK_SYM("annotation"), ac, av);
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_invisible_get(t_param_object *x, void *, long *ac, atom **av)
{
    long v = x->parameter_invisible;
    // Blob and File have no value 0 here, so a stored 0 is reported as 1. The setter applies the
    // same rule.
    if (is_blobfile(x))
        v = v < 2 ? 1 : 2;
    return answer_long(ac, av, v);
}

t_vek_err param_object_parameter_invisible_set(t_param_object *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    t_atom_long v = atom_getlong(av);
    x->parameter_invisible = (char)(is_blobfile(x) ? (v < 2 ? 1 : 2) : clip_long(v, 0, 2));
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_type_enable_set(t_param_object *x, void *, long ac, atom *av)
{
    /* a "valueof" stores it with the twin's face; without one it is stored here */
    object *valueof = param_object_get_valueof(x);
    if (void *attr = valueof ? object_attr_get(valueof, s_ps->parameter_type_enable) : nullptr)
        return object_attr_setvalueof_attr(valueof, attr, ac, av);   /* as forward_set, found once */
    // A call without arguments stores 0.
    x->parameter_type_enable = (char)(ac > 0 && av ? atom_getcharfix(av) : 0);
    return VEK_ERR_NONE;
}

/* The device's learning colour record: four doubles, then the mode. */
t_vek_err param_object_parameter_learning_mode_get(t_param_object *x, void *, long *ac, atom **av)
{
    // The mode stays 0 when there is no device or when the device has no such method.
    t_int32 mode = 0;
    if (object *device = param_object_get_plugdevice(x))
        if (method fn = zgetfn(device, VEK_SYM("getlearningcolor"))) {
            // The method writes a colour as well as the mode, so it needs this record even though
            // just the mode is used. The cast must match the method's real signature.
            _jrgba colour = {0, 0, 0, 0};
            ((void (*)(object *, _jrgba *, t_int32 *))fn)(device, &colour, &mode);
        }
    x->parameter_learning_mode = mode;
    return answer_long(ac, av, mode);
}

t_vek_err param_object_parameter_mapping_index_get(t_param_object *x, void *, long *ac, atom **av)
{
    return answer_long(ac, av, x->parameter_mapping_index);
}

t_vek_err param_object_parameter_mapping_index_set(t_param_object *x, void *, long ac, atom *av)
{
    // A value that is not an integer is reported as an error and the present index stays.
    if (ac < 1 || !av || av->a_type != ATOM_LONG)
        return VEK_ERR_GENERIC;
    t_atom_long index = av->a_w.w_long;
    // Index 0 is not checked for duplicates, nor is a parameter that is not yet loaded into a hub.
    // A duplicate brings a warning on the owner, and the index is stored all the same.
    if (index && x->hub && x->owner && x->initialized) {
        void *existing = nullptr;
        if (object_method(x->hub, VEK_SYM("automappingindexexists"), (void *)index, &existing) && existing)
            object_warn(x->owner, "Automapping index exists.");
    }
    x->parameter_mapping_index = index;
    return VEK_ERR_NONE;
}

t_vek_err param_object_parameter_fileref_path_set(t_param_object *x, void *, long ac, atom *av)
{
    // Just a symbol is taken as a path. Other atoms leave the present one in place without an
    // error.
    if (ac > 0 && av && av->a_type == ATOM_SYM)
        x->parameter_fileref_path = av->a_w.w_sym;
    return VEK_ERR_NONE;
}

} // namespace vekparam
