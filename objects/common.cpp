/* Helpers shared by the built-in objects (declared in common.h): hint
 * texts, the message form of atoms, attribute declarations, the fuzzy
 * epsilon, "send" targets, the number stores, routing descriptions and box
 * registration. Nothing here keeps state. */
#include "objects/common.h"
#include "kernel/data/dictionary.h"

#include <cstdarg>
#include <cstdio>

namespace vekobj {

// Formats a hint into the caller's buffer, which must hold ASSIST_MAX characters: the size is
// assumed here, not passed in. A null buffer is ignored.
void assist(char *text, const char *fmt, ...)
{
    if (!text)
        return;
    va_list args;
    va_start(args, fmt);
    vsnprintf_zero(text, ASSIST_MAX, fmt, args);
    va_end(args);
}

// Leaves text untouched when kind is neither inlet nor outlet, or when index lies outside the
// matching table, so a caller wanting a fallback hint can write it beforehand.
void assist_table(char *text, long kind, long index, const char *const *inlets, long nin,
                  const char *const *outlets, long nout)
{
    if (kind == ASSIST_INLET && index >= 0 && index < nin)
        assist(text, "%s", inlets[index]);
    else if (kind == ASSIST_OUTLET && index >= 0 && index < nout)
        assist(text, "%s", outlets[index]);
}

t_vek_err getvalueof_object(void *held, long *ac, atom **av)
{
    char alloc;
    // Testing held first means that nothing is allocated when there is no object to report.
    if (!held || atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setobj(*av, held);
    return VEK_ERR_NONE;
}

void outlet_message(outlet *x, long argc, const atom *argv)
{
    // The order of the tests matters: the empty case must go first because the next one reads
    // argv[0]. For example, "foo 1 2" leaves as message foo with two arguments, a lone 5 as a
    // single atom, and "1 2 3" as a list.
    if (argc <= 0)
        outlet_bang(x);
    else if (argv[0].a_type == ATOM_SYM)
        outlet_anything(x, argv[0].a_w.w_sym, argc - 1, argv + 1);
    else if (argc == 1)
        outlet_atoms(x, 1, argv);
    else
        outlet_list(x, nullptr, argc, argv);
}

_attr *declare_attr(vekclass *c, const char *name, const char *type, long offset, const char *label,
                    const char *style, const char *category, bool basic)
{
    _attr *a = attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset);
    // The attribute has to be on the class before the settings below, which find it by name.
    class_addattr(c, a);
    atom v;
    if (label) {
        // Label and category travel as ready-made symbol atoms rather than parsed text, so a label
        // of several words stays one symbol.
        atom_setsym(&v, gensym_tr(label));
        class_attr_addattr_atoms(c, name, "label", VEK_SYM("symbol"), 0, 1, &v);
    }
    if (style)
        attr_setting(c, name, "style", style);
    if (category) {
        atom_setsym(&v, gensym_tr(category));
        class_attr_addattr_atoms(c, name, "category", VEK_SYM("symbol"), 0, 1, &v);
    }
    if (basic)
        class_attr_addattr_parse(c, name, "basic", VEK_SYM("long"), 0, "1");
    return a;
}

// The text is parsed into atoms, so a value containing spaces needs its own quotation marks, as
// method_label adds them.
void attr_setting(vekclass *c, const char *name, const char *setting, const char *text)
{
    class_attr_addattr_parse(c, name, setting, VEK_SYM("symbol"), 0, text);
}

// The attribute must already be declared on c under this name. The limits are both published as
// "min" and "max" settings and enforced by a filter: with min 0 and max 127, a stored 200 becomes
// 127. Without usemax, max is ignored and only the lower limit applies.
void attr_clip(vekclass *c, const char *name, long min, bool usemax, long max)
{
    atom v;
    atom_setlong(&v, min);
    class_attr_addattr_atoms(c, name, "min", VEK_SYM("long"), 0, 1, &v);
    if (usemax) {
        atom_setlong(&v, max);
        class_attr_addattr_atoms(c, name, "max", VEK_SYM("long"), 0, 1, &v);
    }
    attr_addfilter_clip(class_attr_get(c, gensym(name)), 1, usemax, (double)min, (double)max);
}

// Accepts a number, which becomes the epsilon itself, or the symbol "epsilon", which selects
// 1e-06. The original atom is kept in value, so the symbol is not replaced by its number. Any
// failure leaves both outputs as they were, and atoms after the first are ignored.
t_vek_err fuzzy_store(atom *value, double *epsilon, long argc, const atom *argv)
{
    if (argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    switch (argv[0].a_type) {
    case ATOM_LONG:
    case ATOM_FLOAT:
        *epsilon = atom_getfloat(argv);
        break;
    case ATOM_SYM:
        if (argv[0].a_w.w_sym != VEK_SYM("epsilon"))
            return VEK_ERR_GENERIC;
        *epsilon = 1e-06;
        break;
    default:
        return VEK_ERR_GENERIC;
    }
    *value = argv[0];
    return VEK_ERR_NONE;
}

// Resolves a symbol to the object bound to it. Only a malformed argument posts an error; an
// unbound name or a stale object gives null silently, so callers must check the result.
void *send_target(void *x, long argc, const atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    void *target = argv[0].a_w.w_sym->thing;
    return target && object_valid(target) ? target : nullptr;
}

namespace {

void intstore_bang(t_intstore *x)
{
    outlet_int(x->out, x->value);
}

void intstore_float(t_intstore *x, double f)
{
    // Going through intstore_int stores and sends the converted value: -2.7 becomes -2, since the
    // cast drops the fraction.
    intstore_int(x, (t_atom_long)f);
}

void floatstore_bang(t_floatstore *x)
{
    outlet_float(x->out, x->value);
}

void floatstore_float(t_floatstore *x, double f)
{
    x->value = f;
    outlet_float(x->out, f);
}

void floatstore_int(t_floatstore *x, t_atom_long n)
{
    floatstore_float(x, (double)n);
}

} // namespace

void intstore_int(t_intstore *x, t_atom_long n)
{
    // Store before sending: the outlet may run other objects that bang this one again before it
    // returns, and they must get the new number.
    x->value = n;
    outlet_int(x->out, n);
}

// Stores silently; the number goes out at the next bang.
void intstore_set(t_intstore *x, t_atom_long n)
{
    x->value = n;
}

void floatstore_set(t_floatstore *x, double f)
{
    x->value = f;
}

// Instances of c must be laid out as a t_intstore, because the handlers receive the object pointer
// as that type.
void intstore_methods(vekclass *c)
{
    class_addmethod(c, (method)intstore_bang, "bang", 0);
    class_addmethod(c, (method)intstore_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)intstore_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)intstore_set, "set", ATOM_LONG, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
}

void floatstore_methods(vekclass *c)
{
    class_addmethod(c, (method)floatstore_bang, "bang", 0);
    class_addmethod(c, (method)floatstore_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)floatstore_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)floatstore_set, "set", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
}

namespace {

void append_long(_dictionary *d, const char *key, t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    dictionary_appendatom(d, gensym(key), &a);
}

// Leaves value alone when the key is absent, empty or not numeric, so the caller loads its default
// first.
void read_number(_dictionary *d, const char *key, atom *value)
{
    long argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, gensym(key), &argc, &argv) == VEK_ERR_NONE && argc > 0 &&
        (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT))
        *value = argv[0];
}

} // namespace

void routing_describe(_dictionary *d, long numins, long numouts, long in, long out)
{
    if (!d)
        return;
    append_long(d, "numins", numins);
    append_long(d, "numouts", numouts);
    append_long(d, "exclusive", 3);
    append_long(d, "offset", 1);
    append_long(d, "enablegain", 0);
    // A negative in means no connection: the general fields above are still written, but no
    // "connections" entry is added.
    if (in < 0)
        return;
    _dictionary *route = dictionary_new();
    if (!route)
        return;
    append_long(route, "in", in);
    append_long(route, "out", out);
    atom gain;
    atom_setfloat(&gain, 1.0);
    dictionary_appendatom(route, VEK_SYM("gain"), &gain);
    dictionary_appenddictionary(d, VEK_SYM("connections"), (object *)route);
}

// Reads back the first connection of a description; later ones are ignored. On false the outputs
// are not written.
bool routing_first(_dictionary *d, t_atom_long *in, t_atom_long *out, double *gain)
{
    long argc = 0;
    atom *argv = nullptr;
    if (!d || dictionary_getatoms(d, VEK_SYM("connections"), &argc, &argv) != VEK_ERR_NONE || argc < 1)
        return false;
    _dictionary *route = atomisdictionary(argv) ? (_dictionary *)atom_getobj(argv) : nullptr;
    atom vin, vout, vgain;
    // These defaults stand in for missing fields. They also apply when the first entry is not a
    // dictionary, in which case the result is still true with in 0, out 0 and gain 1.0.
    atom_setlong(&vin, 0);
    atom_setlong(&vout, 0);
    atom_setfloat(&vgain, 1.0);
    if (route) {
        read_number(route, "in", &vin);
        read_number(route, "out", &vout);
        read_number(route, "gain", &vgain);
    }
    *in = atom_getlong(&vin);
    *out = atom_getlong(&vout);
    *gain = atom_getfloat(&vgain);
    return true;
}

void fan_free(t_fan *x)
{
    // Releases just the entries block, not x or anything the entries refer to.
    sysmem_freeptr(x->entries);
}

void inletinfo_coldleft(void *, void *, long index, char *flag)
{
    // Flags the leftmost inlet as cold and the others as hot, the reverse of the usual box layout.
    if (flag)
        *flag = index == 0;
}

// aliases may be null for none; otherwise the array must end with a null pointer, which is what
// stops the loop.
void register_box(vekclass *c, const char *const *aliases)
{
    class_register(VEK_SYM("box"), c);
    for (; aliases && *aliases; aliases++)
        class_alias(c, gensym(*aliases));
}

// Builds a box from its typed text: "metro 500" creates class metro with the argument 500. Empty
// text, or text starting with a number, gives null.
void *box_fromtext(const char *text)
{
    long argc = 0;
    atom *argv = nullptr;
    text_toatoms(text, &argc, &argv);
    void *o = argc > 0 && atom_gettype(argv) == ATOM_SYM
                  ? object_new_typed(VEK_SYM("box"), atom_getsym(argv), argc - 1, argv + 1)
                  : nullptr;
    // Freed only after construction, since the constructor reads its arguments from this array;
    // the path that creates nothing passes here too.
    sysmem_freeptr(argv);
    return o;
}

void message_fromtext(void *o, const char *text)
{
    long argc = 0;
    atom *argv = nullptr;
    text_toatoms(text, &argc, &argv);
    // Text must start with a selector: "set 5" sends set with 5, while a bare "5" sends nothing.
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        typedmess(o, atom_getsym(argv), argc - 1, argv + 1);
    sysmem_freeptr(argv);
}

} // namespace vekobj
