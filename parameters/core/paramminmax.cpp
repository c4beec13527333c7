/* Minimum and maximum overrides: the exchange between an object's own
 * range and its parameter's range (see paramminmax.h).
 *
 * The declaration's functions travel as attribute settings of the two
 * hidden attributes ("getter", "setter", "enumgetter", "enumsetter", each
 * an object atom holding the function), the recorded range attributes as
 * the settings "override_minimum", "override_maximum" and "override_size"
 * (the attribute's name and its previous setter). The object model runs an
 * attribute's filter before its setter, so the installed setters pass the
 * filtered atoms straight to the previous setter. Generated item lists are
 * held to the 256 atoms of an array attribute. */
#include "parameters/core/paramminmax.h"
#include "parameters/core/paramobject_private.h"
#include "kernel/attrlists.h"

#include <algorithm>
#include <cstring>

using namespace vekparam;

namespace {

const long kMaxItems = 256;
// Codes for object_parameter_setinfo. The first two carry one bound in a single atom; kCodeRange
// carries a list, either the items of an enum or a low and high pair. put_prototype writes 6 and 7
// as literals for the class defaults, so a change here has to be made there too.
const long kCodeMin = 6, kCodeMax = 7, kCodeRange = 39;

/* ---- settings holding functions and records ---- */

void class_set_setting_atoms(vekclass *c, symbol *attr, const char *setting, long ac, const atom *av)
{
    class_attr_addattr_atoms(c, attr->name, setting, VEK_SYM("atom"), 0, ac, av);
}

// The function pointer travels as the object field of an atom, and setting_function casts it back.
// The reader has to cast it to the same signature it was stored with, since nothing in the atom
// records the type.
void class_set_function(vekclass *c, symbol *attr, const char *setting, void *fn)
{
    atom a;
    atom_setobj(&a, fn);
    class_attr_addattr_atoms(c, attr->name, setting, VEK_SYM("object"), 0, 1, &a);
}

/* The setting's atoms on the object: their count (0 when it has none), the
 * first two of them in out. */
long setting_atoms(void *o, symbol *attr, symbol *setting, atom (&out)[2])
{
    // The call is offered the two atoms of out as room. If av still points at out afterwards, the
    // answer is already in place and nothing needs freeing.
    long ac = 2;
    atom *av = out;
    long n = object_attr_attr_getvalueof(o, attr, setting, &ac, &av) == VEK_ERR_NONE && av ? ac : 0;
    if (av != out) {   /* more than out holds: a new block */
        // The returned count can exceed 2 although just two atoms are copied, so a caller testing
        // for exactly 1 or 2 also rejects settings that are too long.
        if (n > 0)
            std::memcpy(out, av, (size_t)std::min(n, 2L) * sizeof(atom));
        sysmem_freeptr(av);
    }
    return n;
}

// Gives null when the setting is absent, has a count other than one, or holds something other than
// an object atom. Callers treat null as "the class declared no such function" and go on to their
// fallback.
void *setting_function(void *o, symbol *attr, symbol *setting)
{
    atom v[2];
    return setting_atoms(o, attr, setting, v) == 1 && v[0].a_type == ATOM_OBJ ? (void *)v[0].a_w.w_obj : nullptr;
}

/* A record of a range attribute: its name and previous setter. */
struct record {
    symbol *name = nullptr;
    method setter = nullptr;
};

// Accepts exactly a symbol followed by an object atom, the pair record_attribute stores. On any
// other shape r stays untouched and the result is false.
bool read_record(void *o, symbol *setting, record &r)
{
    atom v[2];
    if (setting_atoms(o, s_ps->parameter_minmax, setting, v) != 2 || v[0].a_type != ATOM_SYM ||
        v[1].a_type != ATOM_OBJ)
        return false;
    r.name = v[0].a_w.w_sym;
    r.setter = (method)v[1].a_w.w_obj;
    return true;
}

/* The range's records and functions, read in one call: the two bounds, the
 * size, and the getter or setter. */
struct range_settings {
    record min, max, size;
    bool hasmin = false, hasmax = false, hassize = false;
    void *fn = nullptr;
};

// Each of the four settings gets its own two-atom room, and its own error, so one missing setting
// does not spoil the others. The order of names fixes the meaning of indexes 0 to 3 below.
range_settings read_settings_of(void *o, symbol *fnsetting)
{
    symbol *names[4] = {s_ps->override_minimum, s_ps->override_maximum, s_ps->override_size, fnsetting};
    atom room[4][2];
    long ac[4];
    atom *av[4];
    t_vek_err err[4];
    for (int i = 0; i < 4; i++) {
        ac[i] = 2;
        av[i] = room[i];
    }
    object_attr_attr_getvalueof_list(o, s_ps->parameter_minmax, 4, names, ac, av, err);
    long n[4];
    for (int i = 0; i < 4; i++) {   /* as setting_atoms of each */
        n[i] = err[i] == VEK_ERR_NONE && av[i] ? ac[i] : 0;
        // A changed pointer is freed whatever the count, after at most two atoms have been copied
        // back, so the code below can read room alone.
        if (av[i] != room[i]) {
            if (n[i] > 0)
                std::memcpy(room[i], av[i], (size_t)std::min(n[i], 2L) * sizeof(atom));
            sysmem_freeptr(av[i]);
        }
    }
    range_settings r;
    auto as_record = [&](int i, record &out) {
        if (n[i] != 2 || room[i][0].a_type != ATOM_SYM || room[i][1].a_type != ATOM_OBJ)
            return false;
        out.name = room[i][0].a_w.w_sym;
        out.setter = (method)room[i][1].a_w.w_obj;
        return true;
    };
    r.hasmin = as_record(0, r.min);
    r.hasmax = as_record(1, r.max);
    r.hassize = as_record(2, r.size);
    // The function setting is a single object atom, unlike the records, so its count must be 1
    // where theirs must be 2.
    r.fn = n[3] == 1 && room[3][0].a_type == ATOM_OBJ ? (void *)room[3][0].a_w.w_obj : nullptr;
    return r;
}

/* The last answer on this thread, which stands while the object, its class
 * and the kernel's count of lookup changes stay the same: a set-up reads
 * the same range several times over. */
struct range_answer {
    void *o = nullptr;
    vekclass *c = nullptr;
    symbol *fnsetting = nullptr;
    unsigned long changes = 0;
    range_settings r;
};
// One slot per thread, so no lock is needed. Because fnsetting is part of the key, a read for the
// getter followed by one for the setter of the same object replaces the answer rather than reusing
// it.
thread_local range_answer t_last_range;

range_settings read_range_settings(void *o, symbol *fnsetting)
{
    unsigned long changes = attr_lookup_changes();   /* read first: a change under way drops the answer */
    vekclass *c = object_class(o);
    range_answer &last = t_last_range;
    if (last.o == o && last.c == c && last.fnsetting == fnsetting && last.changes == changes)
        return last.r;
    range_settings r = read_settings_of(o, fnsetting);
    last = {o, c, fnsetting, changes, r};
    return r;
}

/* Records a class attribute's name and setter and installs fn in its place. */
bool record_attribute(vekclass *c, symbol *name, const char *setting, method fn)
{
    _attr *a = name ? (_attr *)class_attr_get(c, name) : nullptr;
    if (!a)
        return false;
    atom rec[2];
    atom_setsym(rec, name);
    // The previous setter has to be fetched before setmethod below replaces it. In the other order
    // the record would hold fn itself, and the installed setter would call itself without end.
    atom_setobj(rec + 1, object_method(a, VEK_SYM("getmethod"), _sym->s_set));
    class_set_setting_atoms(c, s_ps->parameter_minmax, setting, 2, rec);
    object_method(a, VEK_SYM("setmethod"), _sym->s_set, (void *)fn);
    return true;
}

t_vek_err call_setter(method setter, void *o, symbol *name, long ac, atom *av)
{
    void *attr = object_attr_get(o, name);
    if (!attr || !setter)
        return VEK_ERR_GENERIC;
    return ((attr_setter)setter)(o, attr, ac, av);
}

long readonly(void *o) { return object_attr_attr_getlong(o, s_ps->parameter_minmax, VEK_SYM("readonly")); }

/* The object's range as two numbers; false when it has none. */
bool owner_range(void *o, double &lo, double &hi)
{
    attrvalue mm;
    if (mm.read(o, s_ps->parameter_minmax) != VEK_ERR_NONE || mm.ac != 2)
        return false;
    lo = atom_getfloat(mm.av);
    hi = atom_getfloat(mm.av + 1);
    return true;
}

t_vek_err longs_upto(long count, long *ac, atom **av)
{
    count = std::clamp(count, 1L, kMaxItems);
    atom *items = (atom *)sysmem_newptr(count * (long)sizeof(atom));
    if (!items)
        return VEK_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < count; i++)
        atom_setlong(items + i, i);
    *ac = count;
    *av = items;
    return VEK_ERR_NONE;
}

/* ---- the hidden attributes ---- */

t_vek_err hasminmax_get(void *o, void *, long *ac, atom **av)
{
    auto fn = (param_hasminmax_get_fn)setting_function(o, s_ps->parameter_hasminmax, s_ps->getter);
    if (answer_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The cast keeps a char of 128 or more from reading as negative where char is signed. An
    // object without a getter answers 0.
    atom_setlong(*av, fn ? (unsigned char)fn(o) : 0);
    return VEK_ERR_NONE;
}

t_vek_err hasminmax_set(void *o, void *, long ac, atom *av)
{
    auto fn = (param_hasminmax_set_fn)setting_function(o, s_ps->parameter_hasminmax, s_ps->setter);
    if (fn && ac > 0 && av)
        fn(o, (char)atom_getlong(av));
    return VEK_ERR_NONE;
}

t_vek_err minmax_get(void *o, void *, long *ac, atom **av)
{
    // With recorded bounds these defaults survive when a bound attribute cannot be read or is
    // empty: a missing minimum reads as 0, a missing maximum as 1.
    double lo = 0, hi = 1;
    range_settings rs = read_range_settings(o, s_ps->getter);
    if (rs.hasmin || rs.hasmax) {
        // Recorded bounds count when both exist and the object currently says it has a range;
        // parameter_hasminmax at 0 makes the read fail even though the attributes hold numbers.
        if (!rs.hasmin || !rs.hasmax || !object_attr_getlong(o, s_ps->parameter_hasminmax))
            return VEK_ERR_GENERIC;
        for (auto [name, out] : {std::pair<symbol *, double *>{rs.min.name, &lo}, {rs.max.name, &hi}}) {
            long n = 0;
            atom *v = nullptr;
            if (object_attr_getvalueof(o, name, &n, &v) == VEK_ERR_NONE && n > 0) {
                bool symbolic = v->a_type == ATOM_SYM;
                double value = atom_getfloat(v);
                sysmem_freeptr(v);
                // A bound holding a symbol has no number to give, so the whole range is refused.
                // The type is noted before v is freed.
                if (symbolic)
                    return VEK_ERR_GENERIC;
                *out = value;
            } else {
                sysmem_freeptr(v);
            }
        }
    } else if (rs.hassize) {
        lo = 0;
        // A size counts from zero, so a size of 128 reads as the range 0 to 127. minmax_set adds
        // the 1 back.
        hi = object_attr_getfloat(o, rs.size.name) - 1;
    } else if (auto fn = (param_minmax_get_fn)rs.fn) {
        if (fn(o, &lo, &hi) != VEK_ERR_NONE)
            return VEK_ERR_GENERIC;
    } else if (t_param_object *x = object_parameter_get(o)) {
        lo = x->parameter_mmin;
        hi = x->parameter_mmax;
    } else {
        return VEK_ERR_GENERIC;
    }
    if (answer_room(2, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, lo);
    atom_setfloat(*av + 1, hi);
    return VEK_ERR_NONE;
}

t_vek_err minmax_set(void *o, void *, long ac, atom *av)
{
    if (ac < 2 || !av)
        return VEK_ERR_GENERIC;
    range_settings rs = read_range_settings(o, s_ps->setter);
    if (rs.hasmin && rs.hasmax) {
        // These writes go through the installed setters, so each bound reaches both the previous
        // setter and object_parameter_setinfo. The maximum is skipped when the minimum is refused.
        if (object_attr_setvalueof(o, rs.min.name, 1, av) == VEK_ERR_NONE)
            object_attr_setvalueof(o, rs.max.name, 1, av + 1);
        // object_parameter_minmax_set_fromrange relies on this error: it falls through to reading
        // the range again, which picks up any clamping done by the object's own setters.
        return VEK_ERR_GENERIC;   /* the caller reads back what the object kept */
    }
    if (rs.hassize)
        return object_attr_setfloat(o, rs.size.name, atom_getfloat(av + 1) + 1);
    if (auto fn = (param_minmax_set_fn)rs.fn)
        return fn(o, atom_getfloat(av), atom_getfloat(av + 1));
    return VEK_ERR_GENERIC;
}

/* ---- setters installed on the object's own range attributes ---- */

t_vek_err override_bound_set(void *o, void *, long ac, atom *av, symbol *setting, long code)
{
    record r;
    if (!object_attr_get(o, s_ps->parameter_minmax) || !read_record(o, setting, r))
        return VEK_ERR_GENERIC;
    // At most one atom goes on, since a bound is a single value; a count of 0 passes unchanged so
    // that the previous setter can handle an empty write.
    call_setter(r.setter, o, r.name, ac > 1 ? 1 : ac, av);
    if (ac > 0 && av)
        object_parameter_setinfo(o, code, 1, av);
    return VEK_ERR_NONE;
}

t_vek_err override_minimum_set(void *o, void *attr, long ac, atom *av)
{
    return override_bound_set(o, attr, ac, av, s_ps->override_minimum, kCodeMin);
}

t_vek_err override_maximum_set(void *o, void *attr, long ac, atom *av)
{
    return override_bound_set(o, attr, ac, av, s_ps->override_maximum, kCodeMax);
}

t_vek_err override_size_set(void *o, void *, long ac, atom *av)
{
    record r;
    if (!object_attr_get(o, s_ps->parameter_minmax) || !read_record(o, s_ps->override_size, r))
        return VEK_ERR_GENERIC;
    // An empty write counts as size 1, so the previous setter receives one float atom in every
    // case.
    double size = ac > 0 && av ? atom_getfloat(av) : 1;
    atom sized;
    atom_setfloat(&sized, size);
    call_setter(r.setter, o, r.name, 1, &sized);
    t_param_object *x = object_parameter_get(o);
    // Without a parameter the write ends here, with just the object's own attribute changed.
    if (!x)
        return VEK_ERR_NONE;
    if (x->parameter_type == PARAM_TYPE_ENUM) {
        long n = 0;
        atom *items = nullptr;
        auto get = (param_enum_get_fn)setting_function(o, s_ps->parameter_minmax, s_ps->enumgetter);
        if (!get || get(o, &n, &items) != VEK_ERR_NONE) {
            // A getter that failed may still have left a block, so it is released before the
            // numbered list takes its place. With size 4 that list is 0, 1, 2, 3.
            sysmem_freeptr(items);
            items = nullptr;
            n = 0;
            longs_upto(trunc_long(size), &n, &items);
        }
        // An empty write changes the object's size but does not send an item list; neither does a
        // list that came out empty.
        if (ac > 0 && n > 0)
            object_parameter_setinfo(o, kCodeRange, n, items);
        sysmem_freeptr(items);
    } else {
        atom range[2];
        atom_setfloat(range, 0);
        // A size of 128 gives the parameter the range 0 to 127.
        atom_setfloat(range + 1, size - 1);
        object_parameter_setinfo(o, kCodeRange, 2, range);
    }
    return VEK_ERR_NONE;
}

void add_hidden_attributes(vekclass *c)
{
    class_addattr(c, attribute_new(s_ps->parameter_hasminmax->name, VEK_SYM("char"), 0, (method)hasminmax_get,
                                   (method)hasminmax_set));
    class_attr_addattr_parse(c, s_ps->parameter_hasminmax->name, "invisible", VEK_SYM("long"), 0, "1");
    class_addattr(c, attribute_new(s_ps->parameter_minmax->name, VEK_SYM("atom"), 0, (method)minmax_get,
                                   (method)minmax_set));
    class_attr_addattr_parse(c, s_ps->parameter_minmax->name, "invisible", VEK_SYM("long"), 0, "1");
}

/* The class's parameter defaults for its kind. */
void put_prototype(vekclass *c, long type, double lo, double hi, bool bounds)
{
    atom a;
    atom_setlong(&a, type);
    class_parameter_setinfo(c, 1, 1, &a);
    if (!bounds)
        return;
    atom_setfloat(&a, lo);
    class_parameter_setinfo(c, 6, 1, &a);
    atom_setfloat(&a, hi);
    class_parameter_setinfo(c, 7, 1, &a);
}

} // namespace

VEK_BEGIN_C

char object_parameter_hasminmax_true(void *) { return 1; }
char object_parameter_hasminmax_false(void *) { return 0; }

t_vek_err object_parameter_enum_toggle_zeroone(void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    atom *items = (atom *)sysmem_newptr(2 * (long)sizeof(atom));
    if (!items)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(items, 0);
    atom_setlong(items + 1, 1);
    *ac = 2;
    *av = items;
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_enum_toggle_offon(void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    atom *items = (atom *)sysmem_newptr(2 * (long)sizeof(atom));
    if (!items)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setsym(items, VEK_SYM("off"));
    atom_setsym(items + 1, VEK_SYM("on"));
    *ac = 2;
    *av = items;
    return VEK_ERR_NONE;
}

void class_parameter_mappable(vekclass *c, param_mappable_info *info)
{
    if (!c || !info)
        return;
    if (!(class_getflags(c) & CLASS_FLAG_PARAMETER) || (info->mappable_flags & PARAM_MAPPABLE_NOT_MAPPABLE)) {
        if (class_attr_get(c, s_ps->parameter_mappable))
            class_attr_addattr_parse(c, s_ps->parameter_mappable->name, "invisible", VEK_SYM("long"), 0, "1");
        return;
    }
    // A class already set up is left alone. Running twice would record the installed setters as
    // the previous ones, and each would then call itself.
    if (class_attr_get(c, s_ps->parameter_hasminmax) || class_attr_get(c, s_ps->parameter_minmax))
        return;
    add_hidden_attributes(c);
    long kind = info->mappable_flags & PARAM_MAPPABLE_KIND_MASK;
    // Collects whether the range is read-only. The kind proposes a value, the override below may
    // replace it, and the setting is written once at the end.
    long ro = 0;
    // The kind's defaults, including the built-in enum getters and the override flag of kinds 3
    // and 6, apply just to a class that has a prototype dictionary.
    if (dictionary_prototypefromclass(c)) {
        switch (kind) {
        case 1:
        case 2:
            put_prototype(c, PARAM_TYPE_ENUM, 0, 1, true);
            if (!info->enum_get)
                info->enum_get = kind == 1 ? object_parameter_enum_toggle_zeroone : object_parameter_enum_toggle_offon;
            ro = 1;
            break;
        case 3:
            put_prototype(c, PARAM_TYPE_ENUM, 0, 1, true);
            info->mappable_flags |= PARAM_MAPPABLE_OVERRIDE;
            break;
        case 4: put_prototype(c, PARAM_TYPE_INT, 0, 127, true); ro = 1; break;
        case 5: put_prototype(c, PARAM_TYPE_INT, 0, 255, true); ro = 1; break;
        case 6:
            put_prototype(c, PARAM_TYPE_INT, 0, 0, false);
            info->mappable_flags |= PARAM_MAPPABLE_OVERRIDE;
            break;
        default: break;
        }
    }
    if (kind >= 1 && kind <= 3) {
        if (info->enum_get)
            class_set_function(c, s_ps->parameter_minmax, "enumgetter", (void *)info->enum_get);
        if (info->enum_set)
            class_set_function(c, s_ps->parameter_minmax, "enumsetter", (void *)info->enum_set);
    }
    // Without a function of its own, the class is taken to have a range on every object.
    if (!info->hasminmax_get)
        info->hasminmax_get = object_parameter_hasminmax_true;
    class_set_function(c, s_ps->parameter_hasminmax, "getter", (void *)info->hasminmax_get);
    if (info->hasminmax_set)
        class_set_function(c, s_ps->parameter_hasminmax, "setter", (void *)info->hasminmax_set);
    if (info->mappable_flags & PARAM_MAPPABLE_OVERRIDE) {
        switch (info->override_kind) {
        case PARAM_OVERRIDE_MINMAX: {
            auto *lo = (symbol *)info->override_a, *hi = (symbol *)info->override_b;
            // Both attributes are checked before either is recorded. A single recorded bound would
            // make minmax_get fail for every object of the class.
            if (lo && hi && class_attr_get(c, lo) && class_attr_get(c, hi)) {
                record_attribute(c, lo, "override_minimum", (method)override_minimum_set);
                record_attribute(c, hi, "override_maximum", (method)override_maximum_set);
                // Here override_c carries a small number in a pointer-sized field, not an address.
                // It replaces the kind's proposal, so kind 4 with override_c at 0 ends up
                // writable. When an attribute is missing, the proposal stands.
                ro = (unsigned char)(t_ptr_int)info->override_c;
            }
            break;
        }
        case PARAM_OVERRIDE_SIZE:
            if (record_attribute(c, (symbol *)info->override_a, "override_size", (method)override_size_set))
                ro = (unsigned char)(t_ptr_int)info->override_b;
            break;
        case PARAM_OVERRIDE_FUNCTIONS: {
            if (info->override_a)
                class_set_function(c, s_ps->parameter_minmax, "getter", info->override_a);
            if (info->override_b)
                class_set_function(c, s_ps->parameter_minmax, "setter", info->override_b);
            else
                ro = 1;
            auto *watch = (symbol *)info->override_c;
            if (watch && class_attr_get(c, watch)) {
                atom a;
                atom_setsym(&a, watch);
                class_attr_addattr_atoms(c, s_ps->parameter_minmax->name, "override_watch", VEK_SYM("symbol"), 0,
                                         1, &a);
            }
            break;
        }
        default: ro = 1; break;
        }
    } else {
        // With no override there is nothing of the object's own to write to, and minmax_get
        // answers from the parameter's range.
        ro = 1;
    }
    if (ro)
        class_attr_addattr_parse(c, s_ps->parameter_minmax->name, "readonly", VEK_SYM("long"), 0, "1");
}

t_vek_err object_parameter_range_from_minmax(void *o, long type, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    double lo = 0, hi = 0;
    if (!owner_range(o, lo, hi))
        return VEK_ERR_GENERIC;
    *ac = 0;
    *av = nullptr;
    if (type == PARAM_TYPE_ENUM) {
        if (auto get = (param_enum_get_fn)setting_function(o, s_ps->parameter_minmax, s_ps->enumgetter))
            return get(o, ac, av);
        // The upper bound is itself an item, hence the + 1: a range of 0 to 3 gives the four items
        // 0, 1, 2, 3. The lower bound plays no part.
        return longs_upto(trunc_long(hi) + 1, ac, av);
    }
    if (type != PARAM_TYPE_INT && type != PARAM_TYPE_FLOAT)
        return VEK_ERR_GENERIC;
    atom *pair = (atom *)sysmem_newptr(2 * (long)sizeof(atom));
    if (!pair)
        return VEK_ERR_OUT_OF_MEMORY;
    if (type == PARAM_TYPE_INT) {
        atom_setlong(pair, trunc_long(lo));
        atom_setlong(pair + 1, trunc_long(hi));
    } else {
        atom_setfloat(pair, lo);
        atom_setfloat(pair + 1, hi);
    }
    *ac = 2;
    *av = pair;
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_minmax_set_fromrange(void *o, long type, atom *lower, atom *upper, long ac, atom *av,
                                                long *outc, atom **outv)
{
    if (!outc || !outv)
        return VEK_ERR_GENERIC;
    // An object without the hidden attribute has no say, and the range passes through unchanged.
    if (!o || !object_attr_get(o, s_ps->parameter_minmax)) {
        *outc = ac;
        *outv = av;
        return VEK_ERR_NONE;
    }
    *outc = 0;
    *outv = nullptr;
    // The mark stops a nested exchange: setting the object's range can call
    // object_parameter_setinfo through the installed setters. A call that finds the mark set
    // returns success with an empty result and touches neither side.
    t_atom_long busy = 0;
    if (object_obex_lookuplong(o, s_ps->parameter_minmax_setting, &busy) == VEK_ERR_NONE && busy)
        return VEK_ERR_NONE;
    /* the mark is cleared only by the exchange that set it: an object whose
     * range is read-only is only read, and the mark stays as it was */
    bool marked = false;
    // Common exit that hands the caller's list back. It captures by reference, so it sees marked
    // as it stands at the moment of the call.
    auto done = [&]() {
        if (marked)
            object_obex_storelong(o, s_ps->parameter_minmax_setting, 0);
        *outc = ac;
        *outv = av;
        return VEK_ERR_NONE;
    };
    if (!readonly(o)) {
        object_obex_storelong(o, s_ps->parameter_minmax_setting, 1);
        marked = true;
        atom pair[2];
        if (type == PARAM_TYPE_ENUM) {
            auto set = (param_enum_set_fn)setting_function(o, s_ps->parameter_minmax, s_ps->enumsetter);
            // An enum setter that accepts the items ends the exchange with the given list. If it
            // is missing or refuses, the list is reduced to its index range: 5 items become 0 to
            // 4.
            if (set && set(o, ac, av) == VEK_ERR_NONE)
                return done();
            atom_setfloat(pair, 0);
            atom_setfloat(pair + 1, (double)(ac - 1));
        } else {
            atom_setfloat(pair, lower ? atom_getfloat(lower) : 0);
            atom_setfloat(pair + 1, upper ? atom_getfloat(upper) : 0);
        }
        // Success means the object took the values as given. Any error, including the deliberate
        // one for recorded bounds, leads to the read-back below.
        if (object_attr_setvalueof(o, s_ps->parameter_minmax, 2, pair) == VEK_ERR_NONE)
            return done();
    }
    if (type == PARAM_TYPE_INT || type == PARAM_TYPE_FLOAT) {
        /* as object_parameter_range_from_minmax's two numbers, read in place */
        double lo = 0, hi = 0;
        // The kept values overwrite the caller's atoms in place. For an int parameter they are
        // truncated, so a bound of 10.7 comes back as 10. If the range cannot be read, lower and
        // upper keep what was asked for.
        if (owner_range(o, lo, hi) && lower && upper) {
            if (type == PARAM_TYPE_INT) {
                atom_setlong(lower, trunc_long(lo));
                atom_setlong(upper, trunc_long(hi));
            } else {
                atom_setfloat(lower, lo);
                atom_setfloat(upper, hi);
            }
        }
        return done();
    }
    long n = 0;
    atom *kept = nullptr;
    if (object_parameter_range_from_minmax(o, type, &n, &kept) == VEK_ERR_NONE) {
        if (type == PARAM_TYPE_ENUM) {
            // The mark is cleared by hand here because done() would also put the caller's list
            // back in place of the one the object kept.
            if (marked)
                object_obex_storelong(o, s_ps->parameter_minmax_setting, 0);
            *outc = n;
            *outv = kept;
            return VEK_ERR_NONE;
        }
        if (n == 2 && lower && upper) {
            *lower = kept[0];
            *upper = kept[1];
        }
    }
    sysmem_freeptr(kept);
    return done();
}

VEK_END_C
