/* random: a random number on "bang", an integer from a range whose upper
 * end is excluded or a float from a range, from a generator of the
 * object's own (xoshiro256+), or for integers the kernel's older
 * process-wide generator when "classic" is on.
 *
 * The range is kept as two atoms in their own types with low never above
 * high; integer output works in unsigned arithmetic so that no range, however
 * wide, overflows. */
#include "objects/common.h"

namespace {

using namespace vekobj;

// An object holds its own generator state and range. Both number outputs and the range getter read
// the range through conversions, so the stored atoms need not match the current output type.
struct t_random {
    object ob;
    outlet *out;
    long inletnum;
    vek_xoshiro256 state;
    char classic;
    // Besides choosing the output, this decides in which type random_range_get reports the bounds.
    char floatoutput;
    char seeded;        /* a "seed" attribute argument seeded it */
    atom range[2];      /* low, high */
    // Holds what the seeding call returned, which need not be the number that was asked for.
    t_atom_long seed;
};

vekclass *s_random_class;

void set_range(t_random *x, const atom *a, const atom *b)
{
    // The comparison is made in floating point so that an integer and a float bound can be mixed,
    // while whole atoms are stored and keep their types. Bounds 5 and 2 are stored as 2 and 5.
    bool swap = atom_getfloat(b) < atom_getfloat(a);
    x->range[0] = swap ? *b : *a;
    x->range[1] = swap ? *a : *b;
}

t_vek_err random_range_set(t_random *x, void *, long argc, atom *argv)
{
    if (argc < 2 || !argv)
        return VEK_ERR_GENERIC;
    set_range(x, argv, argv + 1);
    return VEK_ERR_NONE;
}

// Reports the bounds as the output uses them, not as they are stored.
t_vek_err random_range_get(t_random *x, void *, long *argc, atom **argv)
{
    char allocated;
    if (atom_alloc_array(2, argc, argv, &allocated) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    if (x->floatoutput) {
        atom_setfloat(*argv, atom_getfloat(x->range));
        atom_setfloat(*argv + 1, atom_getfloat(x->range + 1));
    } else {
        t_atom_long low = atom_getlong(x->range), high = atom_getlong(x->range + 1);
        atom_setlong(*argv, low);
        // Equal integer bounds are reported one apart because random_bang treats them as a span of
        // one: a stored 4 4 reads back as 4 5.
        atom_setlong(*argv + 1, high == low ? high + 1 : high);
    }
    return VEK_ERR_NONE;
}

void seed_with(t_random *x, t_atom_long seed)
{
    x->seed = (t_atom_long)random_xoshiro256_seed((t_atom_ulong)seed, &x->state);
    rand_setseed(x->seed);
}

t_vek_err random_seed_set(t_random *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    seed_with(x, atom_getlong(argv));
    // Tells random_new, which processes attribute arguments before its own seeding, to leave this
    // seed in place.
    x->seeded = 1;
    return VEK_ERR_NONE;
}

void random_bang(t_random *x)
{
    if (x->floatoutput) {
        double low = atom_getfloat(x->range), high = atom_getfloat(x->range + 1);
        outlet_float(x->out, low + (high - low) * random_xoshiro256_nextdouble_unipolar(&x->state));
        return;
    }
    t_atom_long low = atom_getlong(x->range), high = atom_getlong(x->range + 1);
    // Unsigned subtraction gives the distance even across zero: for -3 and 2 the span is 5, r % 5
    // is 0 to 4, and adding it to low wraps back to -3 to 1.
    t_atom_ulong span = (t_atom_ulong)high - (t_atom_ulong)low;
    // Bounds that come out as the same integer would make the remainder below divide by zero. A
    // span of one sends low every time.
    if (span == 0)
        span = 1;
    t_atom_ulong r = x->classic ? (t_atom_ulong)rerand() : random_xoshiro256_nextint(&x->state);
    outlet_int(x->out, (t_atom_long)((t_atom_ulong)low + r % span));
}

/* A number at the right inlet: the range from zero to it. */
void right_range(t_random *x, const atom *high)
{
    // The zero takes the type of the new bound, so both ends of the range agree.
    atom low;
    if (high->a_type == ATOM_FLOAT)
        atom_setfloat(&low, 0);
    else
        atom_setlong(&low, 0);
    set_range(x, &low, high);
    // set_range writes the fields directly, without the attribute's setter, so the attribute has
    // to be touched by hand.
    object_attr_touch(x, VEK_SYM("range"));
}

void random_int(t_random *x, t_atom_long n)
{
    if (!proxy_getinlet(x))
        return;
    atom a;
    // Anything below 2 becomes 1, which leaves 0 as the only integer result. A 10 gives 0 to 9.
    atom_setlong(&a, n < 2 ? 1 : n);
    right_range(x, &a);
}

void random_float(t_random *x, double f)
{
    if (!proxy_getinlet(x))
        return;
    atom a;
    // Zero and negative values become 1.0. This changes the range but not floatoutput, so an
    // object set to integers goes on sending integers.
    atom_setfloat(&a, f <= 0 ? 1.0 : f);
    right_range(x, &a);
}

void random_list(t_random *x, symbol *, long argc, atom *argv)
{
    // Goes through the attribute, so random_range_set orders the bounds and ignores items after
    // the second. Lists at the left inlet have no effect.
    if (proxy_getinlet(x) && argc >= 2)
        object_attr_setvalueof(x, VEK_SYM("range"), argc, argv);
}

void random_assist(t_random *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_OUTLET)
        assist(text, " Random Number Output");
    else
        assist(text, "%s", index == 0 ? " Causes Random Number Output" : " Set the Random Number Range");
}

void *random_new(symbol *, long argc, atom *argv)
{
    t_random *x = (t_random *)object_alloc(s_random_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, nullptr);
    proxy_new(x, 1, &x->inletnum);
    // n counts the plain arguments ahead of the first attribute argument.
    long n = attr_args_offset((short)argc, argv);
    atom low, high;
    atom_setlong(&low, 0);
    atom_setlong(&high, 1);
    t_atom_long seed = 0;
    if (n >= 1) {
        // A zero argument falls back to 1 in either type. A negative one is kept, unlike at the
        // right inlet: -5 is stored as -5 to 0 and gives -5 to -1.
        if (argv[0].a_type == ATOM_FLOAT)
            atom_setfloat(&high, argv[0].a_w.w_float == 0 ? 1.0 : argv[0].a_w.w_float);
        else if (argv[0].a_type == ATOM_LONG && argv[0].a_w.w_long != 0)
            high = argv[0];
        if (n >= 2)
            seed = atom_getlong(argv + 1);
    }
    // The plain arguments are stored first so that a range given as an attribute argument replaces
    // them.
    set_range(x, &low, &high);
    attr_args_process(x, (short)argc, argv);
    // Tested after the attributes, on the final range. Either bound may be the float one, since a
    // float argument is paired with the integer 0 from above.
    if (x->range[0].a_type == ATOM_FLOAT || x->range[1].a_type == ATOM_FLOAT)
        x->floatoutput = 1;
    if (!x->seeded)
        seed_with(x, seed);
    return x;
}

} // namespace

VEK_BEGIN_C

void random_initclass(void)
{
    if (s_random_class)
        return;
    vekclass *c = class_new("random", (method)random_new, nullptr, sizeof(t_random), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)random_bang, "bang", 0);
    class_addmethod(c, (method)random_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)random_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)random_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)random_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);

    declare_attr(c, "classic", "char", offsetof(t_random, classic), "Use Bad Old Random Number Generator", "onoff",
                 nullptr, false);
    class_attr_addattr_parse(c, "classic", "default", VEK_SYM("long"), 0, "0");
    declare_attr(c, "floatoutput", "char", offsetof(t_random, floatoutput), "Generate Floating-Point Values", "onoff",
                 nullptr, false);
    class_attr_addattr_parse(c, "floatoutput", "default", VEK_SYM("long"), 0, "0");
    // The range has a getter and setter of its own because it is two atoms that must be ordered on
    // writing and converted on reading.
    _attr *range = attribute_new("range", VEK_SYM("atom"), 0, (method)random_range_get, (method)random_range_set);
    class_addattr(c, range);
    atom label;
    atom_setsym(&label, gensym_tr("Range of Generated Values"));
    class_attr_addattr_atoms(c, "range", "label", VEK_SYM("symbol"), 0, 1, &label);
    class_attr_addattr_parse(c, "range", "default", VEK_SYM("atom"), 0, "0 1");
    _attr *seed = declare_attr(c, "seed", "atom_long", offsetof(t_random, seed), "Random Seed", nullptr, nullptr,
                               false);
    // Writing the field alone would leave the generator where it was, so setting the attribute has
    // to go through seed_with.
    object_method(seed, VEK_SYM("setmethod"), VEK_SYM("set"), (method)random_seed_set);
    register_box(c);
    s_random_class = c;
}

VEK_END_C
