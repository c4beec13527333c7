// Minimum and maximum overrides: a slider whose minimum and maximum
// attributes follow the parameter range and back, a menu whose size makes
// the range, the toggles' item lists, classes that are not mappable, and
// the guard against an exchange re-entering itself.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramminmax.h"

#include <algorithm>
#include <tuple>

namespace {

using namespace ptest;

// A box-like object with its own range; its maximum stops at 150.
struct Ranged {
    // The header has to stay first: the class is created with sizeof(Ranged), and what
    // object_alloc returns is cast straight to this struct.
    object ob;
    char enabled;
    // Each is exposed as a float64 attribute at its offset. Setting the attribute goes through the
    // object system, while assigning the field directly tells nobody; the tests below use both
    // ways on purpose.
    double min, max, size;
    char mappable;
};

// The setter stores the value itself, so an attribute write of 200 leaves 150 in the field. Direct
// assignments to max skip this limit.
t_vek_err max_set(Ranged *x, void *, long ac, atom *av)
{
    // An empty message leaves max as it was and still reports success.
    if (ac > 0 && av)
        x->max = std::min(atom_getfloat(av), 150.0);
    return VEK_ERR_NONE;
}

// Builds and registers one test class. Callers pass a name of their own for each class, and the
// info decides how the range is derived; everything else is the same for all of them.
vekclass *ranged_class(const char *name, bool capable, param_mappable_info info)
{
    vekclass *c = class_new(name, nullptr, nullptr, sizeof(Ranged), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("parameter_enable", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(Ranged, enabled)));
    class_addattr(c, attr_offset_new("parameter_mappable", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(Ranged, mappable)));
    class_addattr(c, attr_offset_new("min", gensym("float64"), 0, nullptr, nullptr, (long)offsetof(Ranged, min)));
    // max alone has a setter of its own, which lets a test tell the value the object kept from the
    // value it was sent.
    class_addattr(c, attr_offset_new("max", gensym("float64"), 0, nullptr, (method)max_set,
                                     (long)offsetof(Ranged, max)));
    class_addattr(c, attr_offset_new("size", gensym("float64"), 0, nullptr, nullptr, (long)offsetof(Ranged, size)));
    if (capable)
        class_setflags(c, CLASS_FLAG_PARAMETER);
    // By now the class has the attributes that an info may name (min, max, size) as well as its
    // capability flag, and it is not yet registered. Keep this order when adding attributes.
    class_parameter_mappable(c, &info);
    class_register(gensym("nobox"), c);
    return c;
}

// An object of the class with its parameter, enabled.
struct Mapped {
    // Builds the pair in steps: allocate the object, make a parameter with it as owner, store the
    // parameter under "_parameter", then enable it. A type other than float is set last, through
    // the finished parameter.
    explicit Mapped(vekclass *c, long type = PARAM_TYPE_FLOAT)
    {
        o = (Ranged *)object_alloc(c);
        // Written directly, so no setter runs. The re-entry test relies on this 1 to see that a
        // refused exchange changed nothing.
        o->max = 1;
        param = param_object_new((object *)o);
        object_obex_storeflags(o, gensym("_parameter"), param, OBEX_STORE_REFERENCE);
        o->enabled = 1;
        if (type != PARAM_TYPE_FLOAT)
            object_attr_setlong(param, gensym("parameter_type"), type);
    }
    // Both pointers are owned here. The parameter is stored on the object by reference, so it is
    // freed explicitly, and before its owner.
    ~Mapped()
    {
        object_free(param);
        object_free(o);
    }
    Ranged *o;
    t_param_object *param;
};

// Fetches the function held in the range attribute's "enumgetter" setting, calls it on the object
// and returns the items as text. A missing getter or a failing call gives "none".
std::string enumgetter_items(void *o)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_attr_getvalueof(o, gensym("##parameter_minmax##"), gensym("enumgetter"), &ac, &av);
    // The function pointer travels in the atom's object slot. It is copied out here, before the
    // atom array is freed, and any count other than one means there is no getter.
    auto get = ac == 1 ? (param_enum_get_fn)av->a_w.w_obj : nullptr;
    sysmem_freeptr(av);
    long n = 0;
    atom *items = nullptr;
    if (!get || get(o, &n, &items) != VEK_ERR_NONE)
        return "none";
    // The items are copied into a vector and turned into text first, because the array is released
    // on the next line.
    std::string t = text(std::vector<atom>(items, items + n));
    sysmem_freeptr(items);
    return t;
}

TEST(ParamMinMax, ASliderAndItsParameterShareOneRange)
{
    static vekclass *c = ranged_class("ptest_slider", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_MINMAX, gensym("min"), gensym("max"),
                                       nullptr, nullptr, nullptr, nullptr, nullptr});
    Mapped m(c);
    // Object to parameter: the checks read the parameter's own fields, so the new bound must have
    // arrived there without anyone asking for the range.
    object_attr_setfloat(m.o, gensym("max"), 50);
    EXPECT_EQ(m.param->parameter_mmax, 50);
    object_attr_setfloat(m.o, gensym("min"), 10);
    EXPECT_EQ(m.param->parameter_mmin, 10);
    EXPECT_EQ(text(get(m.param, "parameter_range")), "10 50");   // read through the object

    // Parameter to object: 200 passes through max_set, which keeps 150, and the parameter must
    // then report 150 and not the 200 it was given.
    atom range[2];
    atom_setlong(range, 0);
    atom_setlong(range + 1, 200);
    object_attr_setvalueof(m.param, gensym("parameter_range"), 2, range);
    EXPECT_EQ(m.o->min, 0);
    EXPECT_EQ(m.o->max, 150);   // the slider kept less, and the parameter takes that
    EXPECT_EQ(m.param->parameter_mmax, 150);
    EXPECT_EQ(text(get(m.param, "parameter_range")), "0 150");
}

TEST(ParamMinMax, AMenusSizeMakesTheRange)
{
    static vekclass *c = ranged_class("ptest_menu", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_SIZE, gensym("size"), nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr});
    Mapped e(c, PARAM_TYPE_ENUM);
    object_attr_setlong(e.o, gensym("size"), 5);
    EXPECT_EQ(e.o->size, 5);
    EXPECT_EQ(text(get(e.param, "parameter_enum")), "0 1 2 3 4");
    // Same class, but a float parameter: a size of 5 now gives the bounds 0 and 4 where the enum
    // got five items.
    Mapped f(c);
    object_attr_setlong(f.o, gensym("size"), 5);
    EXPECT_EQ(text(get(f.param, "parameter_range")), "0 4");
    object_attr_setlong(f.o, gensym("size"), 1000000000);   // generated items stay within an array attribute
    // The item limit shows on an enum parameter, so a second one is made here; its count stops at
    // 256 however large the size.
    Mapped big(c, PARAM_TYPE_ENUM);
    object_attr_setlong(big.o, gensym("size"), 1000000000);
    EXPECT_EQ(big.param->enum_count, 256);
}

TEST(ParamMinMax, TogglesAndClassesThatAreNotMappable)
{
    static vekclass *offon = ranged_class("ptest_offon", true, {2, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                nullptr, nullptr});
    static vekclass *zeroone = ranged_class("ptest_zeroone", true, {1, 0, nullptr, nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr});
    Mapped t(offon);
    EXPECT_EQ(enumgetter_items(t.o), "off on");
    Mapped z(zeroone);
    EXPECT_EQ(enumgetter_items(z.o), "0 1");
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(class_parameter_getinfo(offon, 1, &ac, &av), VEK_ERR_NONE);   // an Enum 0 to 1 by default
    EXPECT_EQ(text(std::vector<atom>(av, av + ac)), "2");
    sysmem_freeptr(av);
    av = nullptr;
    EXPECT_EQ(object_attr_attr_getlong(t.o, gensym("##parameter_minmax##"), gensym("readonly")), 1);

    // Either condition alone rules a class out: the first has the capability flag but carries
    // 0x1000, the second lacks the capability flag. Both must end up without a range attribute and
    // with parameter_mappable hidden.
    for (auto [name, capable, flags] : {std::tuple{"ptest_unmappable", true, 0x1000L},
                                        std::tuple{"ptest_incapable", false, 0x10L}}) {
        vekclass *c = ranged_class(name, capable, {flags, 1, gensym("min"), gensym("max"), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr});
        EXPECT_FALSE(class_attr_get(c, gensym("##parameter_minmax##"))) << name;
        EXPECT_EQ(class_attr_attr_getvalueof(c, gensym("parameter_mappable"), gensym("invisible"), &ac, &av),
                  VEK_ERR_NONE)
            << name;
        // An empty answer counts as 0, so the check fails cleanly without reading av.
        EXPECT_EQ(ac > 0 ? atom_getlong(av) : 0, 1) << name;
        sysmem_freeptr(av);
        av = nullptr;
        ac = 0;
    }
}

// The info names min and max, yet the predicate in its sixth slot answers no, so reading the range
// must fail and not return the two fields.
TEST(ParamMinMax, NoRangeWhileTheObjectHasNone)
{
    static vekclass *c = ranged_class("ptest_norange", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_MINMAX, gensym("min"), gensym("max"),
                                       nullptr, object_parameter_hasminmax_false, nullptr, nullptr, nullptr});
    Mapped m(c);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(m.o, gensym("##parameter_minmax##"), &ac, &av), VEK_ERR_GENERIC);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(m.o, gensym("##parameter_hasminmax##")), 0);
}

// Derives the range from the object, 0 up to size. It only reads, so a class using it without a
// counterpart for writing has a read-only range.
t_vek_err size_range(void *o, double *min, double *max)
{
    *min = 0;
    *max = ((Ranged *)o)->size;
    return VEK_ERR_NONE;
}

TEST(ParamMinMax, AChangeOfTheWatchedAttributeRederivesTheRange)
{
    static vekclass *c = ranged_class("ptest_watched", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_FUNCTIONS, (void *)size_range, nullptr,
                                       gensym("size"), nullptr, nullptr, nullptr, nullptr});
    Mapped m(c);
    object_attr_setfloat(m.o, gensym("size"), 40);
    EXPECT_EQ(object_attr_getfloat(m.param, gensym("parameter_mmax")), 40);
    // Were the range derived again on any attribute change, setting min on the next line would
    // pick up this 70; the expected 40 shows that only size triggers it.
    m.o->size = 70;                                  // unannounced
    object_attr_setfloat(m.o, gensym("min"), 5);     // not watched: the range stays
    EXPECT_EQ(object_attr_getfloat(m.param, gensym("parameter_mmax")), 40);
    object_attr_setfloat(m.o, gensym("size"), 60);
    EXPECT_EQ(object_attr_getfloat(m.param, gensym("parameter_mmax")), 60);
}

// The settings that say where an object's range lives are its own: one
// object's changed settings are read at once, and never stand for another's.
TEST(ParamMinMax, EachObjectsRangeSettingsAreReadAsTheyStand)
{
    static vekclass *c = ranged_class("ptest_resettled", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_MINMAX, gensym("min"), gensym("max"),
                                       nullptr, nullptr, nullptr, nullptr, nullptr});
    Mapped a(c), b(c);
    a.o->min = 1;
    a.o->max = 9;
    a.o->size = 5;
    b.o->min = 2;
    b.o->max = 8;
    EXPECT_EQ(text(get(a.param, "parameter_range")), "1 9");
    const struct {
        const char *lower;   // the attribute a's minimum is read from
        const char *a, *b;
    } cases[] = {{"size", "5 9", "2 8"}, {"max", "9 9", "2 8"}, {"min", "1 9", "2 8"}};
    for (const auto &k : cases) {
        // The record is an attribute name followed by a null object. It is added to a alone, so b
        // goes on using what the class set up.
        atom record[2];
        atom_setsym(record, gensym(k.lower));
        atom_setobj(record + 1, nullptr);
        object_attr_addattr_atoms(a.o, "##parameter_minmax##", "override_minimum", gensym("atom"), 0, 2, record);
        // Reading a, then b, then a again would expose settings remembered from the previous
        // object. With size 5, a reads "5 9" while b stays at "2 8".
        EXPECT_EQ(text(get(a.param, "parameter_range")), k.a) << k.lower;
        EXPECT_EQ(text(get(b.param, "parameter_range")), k.b) << k.lower;
        EXPECT_EQ(text(get(a.param, "parameter_range")), k.a) << k.lower;
    }
}

TEST(ParamMinMax, AReadOnlyRangeIsTakenInTheParametersType)
{
    static vekclass *c = ranged_class("ptest_readonly", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_FUNCTIONS, (void *)size_range, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr});
    const struct {
        long type;
        const char *exchanged, *range;
    } cases[] = {
        {PARAM_TYPE_FLOAT, "0 40.7", "0 40.7"},
        {PARAM_TYPE_INT, "0 40", "0 40"},
    };
    for (const auto &k : cases) {
        Mapped m(c, k.type);
        m.o->size = 40.7;
        atom bounds[2];
        atom_setfloat(bounds, 3);
        atom_setfloat(bounds + 1, 9);
        atom pair[2] = {bounds[0], bounds[1]};
        long outc = -1;
        atom *outv = nullptr;
        // If the first round left its mark behind, the second would return a count of 0, as the
        // re-entry test below shows.
        for (int round = 0; round < 2; round++) {   // the first leaves no exchange marked in progress
            EXPECT_EQ(object_parameter_minmax_set_fromrange(m.o, k.type, bounds, bounds + 1, 2, pair, &outc, &outv),
                      VEK_ERR_NONE);
            EXPECT_EQ(text(std::vector<atom>(bounds, bounds + 2)), k.exchanged) << k.type;
            EXPECT_EQ(bounds[1].a_type, k.type == PARAM_TYPE_INT ? ATOM_LONG : ATOM_FLOAT) << k.type;
            EXPECT_EQ(outc, 2);
            EXPECT_EQ(outv, pair);
            // The exchange overwrote the bounds with the object's range, so 3 and 9 are put back
            // for the next round.
            atom_setfloat(bounds, 3);
            atom_setfloat(bounds + 1, 9);
        }
        EXPECT_EQ(m.o->size, 40.7);   // only read
        // Writing through the parameter cannot move the range either: it still reads back what
        // size gives, cut to 40 for the integer type.
        object_attr_setvalueof(m.param, gensym("parameter_range"), 2, pair);
        EXPECT_EQ(text(get(m.param, "parameter_range")), k.range) << k.type;
    }
}

TEST(ParamMinMax, AnExchangeDoesNotReenter)
{
    static vekclass *c = ranged_class("ptest_guarded", true,
                                      {PARAM_MAPPABLE_OVERRIDE, PARAM_OVERRIDE_MINMAX, gensym("min"), gensym("max"),
                                       nullptr, nullptr, nullptr, nullptr, nullptr});
    Mapped m(c);
    // Sets by hand the mark that stands for a running exchange, so the call below meets it as a
    // nested one would.
    object_obex_storelong(m.o, gensym("##parameter_minmax_setting##"), 1);   // one is in progress
    atom lower, upper;
    atom_setfloat(&lower, 3);
    atom_setfloat(&upper, 9);
    atom pair[2] = {lower, upper};
    // Both outputs start with values the call must replace, so a count of 0 and a null pointer
    // prove that it cleared them.
    long outc = -1;
    atom *outv = pair;
    EXPECT_EQ(object_parameter_minmax_set_fromrange(m.o, PARAM_TYPE_FLOAT, &lower, &upper, 2, pair, &outc, &outv),
              VEK_ERR_NONE);
    EXPECT_EQ(outc, 0);
    EXPECT_EQ(outv, nullptr);
    EXPECT_EQ(m.o->max, 1);   // untouched
    // With the mark cleared, the same arguments go through and max becomes 9, so it was the mark
    // alone that held the first call back.
    object_obex_storelong(m.o, gensym("##parameter_minmax_setting##"), 0);
    object_parameter_minmax_set_fromrange(m.o, PARAM_TYPE_FLOAT, &lower, &upper, 2, pair, &outc, &outv);
    EXPECT_EQ(m.o->max, 9);
    EXPECT_EQ(outv, pair);
}

} // namespace
