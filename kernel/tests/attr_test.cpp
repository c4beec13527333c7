// Attributes: offset fields of every type, arrays, the getter's room
// convention, accessors and filters, attribute messages, settings and sticky
// settings, instance attributes, per-instance state and tests, the "foo" /
// "getfoo" messages, the attribute lock and attribute arguments.
#include "kernel/attrlists.h"
#include "kernel/data/dictionary.h"
#include "tests/support/posts.h"
#include "kernel/vek.h"
#include "tests/support/symbols.h"
#include "tests/support/atoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One struct serves nearly all classes in these tests: the attributes are offsets into it, so a
// test can write through an attribute and look at the field, or the other way round. count is the
// count field of arr, darr has none, and custom is the field behind three attributes: "custom",
// "ro" and "hidden".
struct thing {
    object ob;
    char c;
    t_atom_long l;
    float f32;
    double f64;
    symbol *s;
    object *obj;
    atom at;
    t_atom_long al;
    double af;
    long count;
    t_atom_long arr[4];
    double darr[3];
    t_atom_long custom;
    long getcalls, setcalls;
};

using vektest::S;

// Answers ten times the field, so a value read through this getter cannot be mistaken for the raw
// field: a stored 5 reads as 50. atom_alloc provides the room for one atom by way of the caller's
// ac and av.
t_vek_err custom_get(thing *x, void *, long *ac, atom **av)
{
    x->getcalls++;
    char alloc;
    atom_alloc(ac, av, &alloc);
    atom_setlong(*av, x->custom * 10);
    return VEK_ERR_NONE;
}

// Stores the value plus one, which marks that this setter ran: setting 4 leaves 5 in the field.
// With no atoms the field stays as it is, yet success is returned.
t_vek_err custom_set(thing *x, void *, long ac, atom *av)
{
    x->setcalls++;
    if (ac)
        x->custom = atom_getlong(av) + 1;
    return VEK_ERR_NONE;
}

// Negates the value, so a test that swaps setters can tell this one from custom_set: setting 3
// gives -3 here and 4 there.
t_vek_err other_set(thing *x, void *, long ac, atom *av)
{
    if (ac)
        x->custom = -atom_getlong(av);
    return VEK_ERR_NONE;
}

// The class is built on the first call and shared by every test that uses thing_new. A setting or
// accessor changed on it therefore outlasts the test, which is why several tests put accessors or
// flags back at their end. The order of the additions also matters: a later test expects "c" as
// the first name and 14 class attributes.
vekclass *thing_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("attrtest_thing", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
        struct { const char *name, *type; size_t off; } fields[] = {
            {"c", "char", offsetof(thing, c)},          {"l", "long", offsetof(thing, l)},
            {"f32", "float32", offsetof(thing, f32)},   {"f64", "float64", offsetof(thing, f64)},
            {"s", "symbol", offsetof(thing, s)},        {"obj", "object", offsetof(thing, obj)},
            {"at", "atom", offsetof(thing, at)},        {"al", "atom_long", offsetof(thing, al)},
            {"af", "atom_float", offsetof(thing, af)},
        };
        for (auto &f : fields)
            class_addattr(k, attr_offset_new(f.name, S(f.type), 0, nullptr, nullptr, (long)f.off));
        // The offset of count lets arr report fewer than its four values. darr passes -1 instead,
        // has no count field and so reports three values from the start.
        class_addattr(k, attr_offset_array_new("arr", S("long"), 4, 0, nullptr, nullptr, offsetof(thing, count),
                                               offsetof(thing, arr)));
        class_addattr(k, attr_offset_array_new("darr", S("float64"), 3, 0, nullptr, nullptr, -1,
                                               offsetof(thing, darr)));
        class_addattr(k, attr_offset_new("custom", S("long"), 0, (method)custom_get, (method)custom_set,
                                         offsetof(thing, custom)));
        // Neither "ro" nor "hidden" has accessors of its own, so both reach the raw custom field,
        // without the changes that custom_get and custom_set make.
        class_addattr(k, attr_offset_new("ro", S("long"), ATTR_READONLY, nullptr, nullptr, offsetof(thing, custom)));
        class_addattr(k, attr_offset_new("hidden", S("long"), ATTR_GET_OPAQUE | ATTR_GET_OPAQUE_USER, nullptr,
                                         nullptr, offsetof(thing, custom)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

thing *thing_new() { return (thing *)object_alloc(thing_class()); }

// A client that records its notifications and a receiver for dumpout.
struct listener {
    object ob;
    // The vectors are held by pointer because the struct's memory comes from object_alloc:
    // listener_new creates them afterwards and listener_free deletes them.
    std::vector<std::string> *log;
    std::vector<void *> *data;
};

// Both vectors grow by one for each notice, so entry i of log and of data describe the same
// notice, as long as listener_anything, which adds to log alone, has not run in between.
t_vek_err listener_notify(listener *x, symbol *, symbol *msg, void *, void *data)
{
    x->log->push_back(msg->name);
    x->data->push_back(data);
    return VEK_ERR_NONE;
}

// Turns what arrives from the dumpout outlet into one line: the selector, a blank, then the atoms
// as text. The blank is added even without atoms, so an empty answer for "arr" is logged as "arr
// ".
void listener_anything(listener *x, symbol *s, long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    atom_gettext(argc, argv, &size, &text, 0);
    x->log->push_back(std::string(s->name) + " " + (text ? text : ""));
    sysmem_freeptr(text);
}

void listener_free(listener *x)
{
    delete x->log;
    delete x->data;
}

listener *listener_new()
{
    static vekclass *c = [] {
        vekclass *k = class_new("attrtest_listener", nullptr, (method)listener_free, sizeof(listener), nullptr,
                                ATOM_NOTHING, 0);
        class_addmethod(k, (method)listener_notify, "notify", ATOM_CANT, 0);
        // Registered as "anything", the method receives the attribute's name as the selector, so a
        // single method can take the answer of whichever attribute was asked.
        class_addmethod(k, (method)listener_anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    listener *x = (listener *)object_alloc(c);
    x->log = new std::vector<std::string>();
    x->data = new std::vector<void *>();
    return x;
}

// An object with a listener attached and the listener as its dumpout receiver.
struct Watched {
    thing *t = thing_new();
    listener *l = listener_new();
    Watched()
    {
        // The listener is connected twice: attached to the object, it hears the notices, and
        // through the outlet it gets the answers of "get" messages. The outlet must be stored
        // under "dumpout", the name under which those answers look for it.
        object_attach_byptr_register(l, t, S("nobox"));
        outlet *dump = outlet_new(t, nullptr);
        outlet_add(dump, l);
        object_obex_storeflags(t, S("dumpout"), dump, OBEX_STORE_REFERENCE);
    }
    ~Watched()
    {
        // The watched object goes first, so a notice sent while it is being freed would still find
        // the listener and its vectors.
        object_free(t);
        object_free(l);
    }
    std::vector<std::string> &log() { return *l->log; }
};

using vektest::A;
// Short names for table entries: A makes an integer atom, F a float and Y a symbol.
atom (&F)(double) = vektest::AF;
atom (&Y)(const char *) = vektest::AS;

using vektest::text_of;

// Starts with no room, so the value comes in a new block that is freed here. "<error>" keeps a
// failed read apart from an attribute that holds no atoms, which gives an empty string.
std::string value_of(void *o, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, S(name), &ac, &av) != VEK_ERR_NONE)
        return "<error>";
    std::string s = text_of(ac, av);
    sysmem_freeptr(av);
    return s;
}

} // namespace

TEST(AttrOffset, EveryTypeReadsAndWritesItsField)
{
    thing *x = thing_new();
    object *other = (object *)thing_new();
    // The rows show the conversions on the way in. A char is held within 0 to 255, so 300 becomes
    // 255 and -5 becomes 0. A float stored in an integer field loses its fraction towards zero:
    // -7.9 gives -7. A number given to a symbol field leaves the empty symbol.
    struct { const char *name; atom in; const char *out; } cases[] = {
        {"c", A(65), "65"},         {"c", A(300), "255"},   {"c", A(-5), "0"},     {"l", F(-7.9), "-7"},
        {"f32", F(0.5), "0.5"},     {"f64", A(3), "3."},    {"s", Y("hey"), "hey"}, {"s", A(4), ""},
        {"at", Y("anything"), "anything"}, {"al", F(2.5), "2"}, {"af", A(9), "9."},
        {"l", F(1e300), "9223372036854775807"}, {"l", F(-1e300), "-9223372036854775808"}, // saturate
    };
    for (auto &k : cases) {
        EXPECT_EQ(object_attr_setvalueof(x, S(k.name), 1, &k.in), VEK_ERR_NONE) << k.name;
        EXPECT_EQ(value_of(x, k.name), k.out) << k.name;
    }
    object_attr_setlong(x, S("c"), 7);
    object_attr_setfloat(x, S("f32"), 1.25);
    object_attr_setsym(x, S("s"), S("field"));
    object_attr_setobj(x, S("obj"), other);
    // 1 << 40 does not fit in 32 bits, so reading it back shows that the value passed through at
    // full width.
    object_attr_setlong(x, S("l"), 1L << 40);
    EXPECT_EQ(x->c, 7);
    EXPECT_EQ(x->f32, 1.25f);
    EXPECT_EQ(x->s, S("field"));
    EXPECT_EQ(x->obj, other);
    EXPECT_EQ(x->l, 1L << 40);
    EXPECT_EQ(object_attr_getobj(x, S("obj")), other);
    EXPECT_EQ(object_attr_getchar(x, S("c")), 7);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("f32")), 1.25);
    // a zeroed symbol field reads as the empty symbol, never null
    thing *fresh = thing_new();
    EXPECT_EQ(object_attr_getsym(fresh, S("s")), vek_sym_empty());
    // no atoms leaves a scalar field alone and reports it
    EXPECT_NE(object_attr_setvalueof(x, S("l"), 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(x->l, 1L << 40);
    object_free(fresh);
    object_free(other);
    object_free(x);
}

TEST(AttrOffset, ArraysHonourTheCountFieldOrTheLargestCount)
{
    thing *x = thing_new();
    atom six[] = {A(1), A(2), A(3), A(4), A(5), A(6)};
    EXPECT_EQ(value_of(x, "arr"), "");
    // Setting three atoms also writes 3 to the count field. Six atoms are cut to the four that arr
    // can hold, and count becomes 4, not 6.
    object_attr_setvalueof(x, S("arr"), 3, six);
    EXPECT_EQ(x->count, 3);
    EXPECT_EQ(value_of(x, "arr"), "1 2 3");
    object_attr_setvalueof(x, S("arr"), 6, six);
    EXPECT_EQ(x->count, 4);
    EXPECT_EQ(value_of(x, "arr"), "1 2 3 4");
    x->count = 99; // an out-of-range count field is clamped, never overread
    EXPECT_EQ(value_of(x, "arr"), "1 2 3 4");

    EXPECT_EQ(value_of(x, "darr"), "0. 0. 0.");
    double d[] = {0.5, 1.5};
    // With no count field, setting two values changes only the first two; the third keeps its 0
    // and is still reported.
    object_attr_setdouble_array(x, S("darr"), 2, d);
    EXPECT_EQ(value_of(x, "darr"), "0.5 1.5 0.");
    double back[3] = {};
    // The result is the attribute's own count, 3, although only 2 values were asked for. A caller
    // must not take it as the number of values written to its buffer.
    EXPECT_EQ(object_attr_getdouble_array(x, S("darr"), 2, back), 3);
    EXPECT_EQ(back[1], 1.5);
    EXPECT_EQ(back[2], 0.0); // only max values written
    t_atom_long longs[] = {7, 8};
    object_attr_setlong_array(x, S("arr"), 2, longs);
    t_atom_long lback[4] = {};
    EXPECT_EQ(object_attr_getlong_array(x, S("arr"), 4, lback), 2);
    EXPECT_EQ(lback[1], 8);
    // A missing attribute gives a count of 0, the same answer as one with no values.
    EXPECT_EQ(object_attr_getlong_array(x, S("nope"), 4, lback), 0);
    EXPECT_EQ(object_attr_numeric(x, S("arr")), 0);
    object_free(x);
}

TEST(AttrGetvalueof, CallerRoomIsUsedWhenLargeEnoughElseANewBlock)
{
    thing *x = thing_new();
    atom vals[] = {A(4), A(5), A(6)};
    object_attr_setvalueof(x, S("arr"), 3, vals);

    atom room[4];
    // On entry ac is the number of atoms the caller has room for and av points to them. Three
    // values fit into four, so the caller's own room is filled and nothing has to be freed.
    long ac = 4;
    atom *av = room;
    ASSERT_EQ(object_attr_getvalueof(x, S("arr"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(av, room);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(room + 2), 6);

    // Room for two is too small for three values, so av comes back pointing to a new block.
    // Comparing av with the room is how a caller knows whether it has something to free.
    ac = 2;
    av = room;
    ASSERT_EQ(object_attr_getvalueof(x, S("arr"), &ac, &av), VEK_ERR_NONE);
    EXPECT_NE(av, room);
    EXPECT_EQ(ac, 3);
    sysmem_freeptr(av);

    // With no values the caller's pointer is left in place, so the same comparison still says that
    // there is nothing to free.
    x->count = 0;
    ac = 4;
    av = room;
    ASSERT_EQ(object_attr_getvalueof(x, S("arr"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, room);

    ac = 7;
    av = room;
    EXPECT_EQ(object_attr_getvalueof(x, S("missing"), &ac, &av), VEK_ERR_GENERIC);
    EXPECT_EQ(ac, 7); // untouched
    EXPECT_EQ(object_attr_getvalueof(nullptr, S("l"), &ac, &av), VEK_ERR_GENERIC);
    object_free(x);
}

TEST(AttrByName, MissingThingsAnswerNeutralValuesAndErrors)
{
    thing *x = thing_new();
    // The typed getters return no error, so a missing attribute looks like 0, 0.0, the empty
    // symbol or null. To tell a missing attribute from a zero value, use object_attr_get or
    // object_attr_getvalueof.
    EXPECT_EQ(object_attr_getlong(x, S("missing")), 0);
    EXPECT_EQ(object_attr_getfloat(x, S("missing")), 0.0);
    EXPECT_EQ(object_attr_getsym(x, S("missing")), vek_sym_empty());
    EXPECT_EQ(object_attr_getsym(nullptr, S("s")), vek_sym_empty());
    EXPECT_EQ(object_attr_getobj(x, S("l")), nullptr); // not an object value
    EXPECT_EQ(object_attr_getlong(x, nullptr), 0);
    EXPECT_EQ(object_attr_get(x, S("missing")), nullptr);
    atom a = A(1);
    // A null object, a null name and an unknown name all give the same error code, also through
    // the typed setter and the touch.
    EXPECT_EQ(object_attr_setvalueof(nullptr, S("l"), 1, &a), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_setvalueof(x, nullptr, 1, &a), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_setvalueof(x, S("missing"), 1, &a), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_setlong(x, S("missing"), 1), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_touch(x, S("missing")), VEK_ERR_GENERIC);
    object_free(x);
}

TEST(AttrAccessors, InstalledGetterSetterAndTheStandardOnes)
{
    thing *x = thing_new();
    _attr *a = (_attr *)object_attr_get(x, S("custom"));
    ASSERT_NE(a, nullptr);
    // The setter stores 4 + 1 = 5 and the getter answers 5 * 10 = 50, so both installed accessors
    // took part, and the getter ran exactly once.
    object_attr_setlong(x, S("custom"), 4);
    EXPECT_EQ(x->custom, 5);
    EXPECT_EQ(object_attr_getlong(x, S("custom")), 50);
    EXPECT_EQ(x->getcalls, 1);

    // "getmethod" answers the installed one, or a callable standard one
    EXPECT_EQ((method)object_method(a, S("getmethod"), S("set")), (method)custom_set);
    method stdget = (method)object_method(object_attr_get(x, S("l")), S("getmethod"), S("get"));
    ASSERT_NE(stdget, nullptr);
    x->l = 12;
    long ac = 0;
    atom *av = nullptr;
    // The standard getter needs the attribute as its second argument, because the offset to read
    // from belongs to the attribute and not to the function.
    EXPECT_EQ(((attr_getter)stdget)(x, object_attr_get(x, S("l")), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(av), 12);
    sysmem_freeptr(av);

    // "get_default" runs the standard getter in spite of the installed one
    av = nullptr;
    ac = 0;
    EXPECT_EQ((t_vek_err)(t_ptr_int)object_method(a, S("get_default"), x, &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(av), 5);
    sysmem_freeptr(av);
    atom nine = A(9);
    // The count is passed as a pointer-sized 1. The field ends at 9 and not 10, so custom_set was
    // passed by.
    object_method(a, S("set_default"), x, (void *)1, &nine);
    EXPECT_EQ(x->custom, 9);

    // The attribute belongs to the shared class, so replacing its setter affects every thing. The
    // last two calls of this test install the original pair again; without them, later tests that
    // rely on it would get the standard accessors.
    object_method(a, S("setmethod"), S("set"), (method)other_set);
    object_attr_setlong(x, S("custom"), 3);
    EXPECT_EQ(x->custom, -3);
    object_method(a, S("setmethod"), S("set"), nullptr); // back to the standard setter
    object_method(a, S("setmethod"), S("get"), nullptr);
    object_attr_setlong(x, S("custom"), 3);
    EXPECT_EQ(x->custom, 3);
    EXPECT_EQ(object_attr_getlong(x, S("custom")), 3);
    object_method(a, S("setmethod"), S("get"), (method)custom_get);
    object_method(a, S("setmethod"), S("set"), (method)custom_set);
    object_free(x);
}

TEST(AttrMessages, NameTypeOffsetCloneAndDefaultType)
{
    vekclass *c = thing_class();
    _attr *a = (_attr *)class_attr_get(c, S("f64"));
    EXPECT_EQ(object_method(a, S("getname")), S("f64"));
    EXPECT_EQ(object_method(a, S("gettype")), S("float64"));
    EXPECT_EQ((long)(t_ptr_int)object_method(a, S("getoffset")), (long)offsetof(thing, f64));
    EXPECT_EQ(object_method(a, S("get_filterset")), nullptr);

    // An attribute made without a type answers "atom" as its type.
    _attr *untyped = attribute_new("u", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(attr_gettype(untyped), S("atom"));
    object_method(untyped, S("setname"), S("renamed"));
    EXPECT_EQ(attr_getname(untyped), S("renamed"));
    object_free(untyped);

    // the clone is an alias: the same field, its own copy of the settings
    class_attr_addattr_parse(c, "f64", "label", S("symbol"), 0, "Level");
    _attr *copy = (_attr *)object_clone(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(object_classname(copy), S("attr_offset"));
    thing *x = thing_new();
    atom v = F(2.5);
    attr_getter get = (attr_getter)object_method(copy, S("getmethod"), S("get"));
    // The value is set through the original attribute and read with the clone's getter. 2.5 coming
    // back shows that the clone kept the offset into the object.
    object_attr_setvalueof(x, S("f64"), 1, &v);
    long ac = 0;
    atom *av = nullptr;
    get(x, copy, &ac, &av);
    EXPECT_EQ(atom_getfloat(av), 2.5);
    sysmem_freeptr(av);
    void *label = nullptr;
    // The clone has a settings table of its own with a label object of its own, so freeing the
    // clone leaves the original's settings alone.
    ASSERT_NE(copy->settings, nullptr);
    EXPECT_NE(copy->settings, a->settings);
    EXPECT_EQ(hashtab_lookup(copy->settings, S("label"), &label), VEK_ERR_NONE);
    EXPECT_NE(label, class_attr_attr_get(c, S("f64"), S("label")));
    object_free(copy);
    object_free(x);
}

TEST(AttrStandalone, KeepTheirOwnValue)
{
    // Without an offset these attributes have no field to point at and carry the value in
    // themselves. Each constructor takes the value in another form: none, a long, a symbol, atoms,
    // a text to parse, or a format in which "ls" takes a long and then a symbol.
    _attr *plain = attribute_new("plain", S("long"), 0, nullptr, nullptr);
    _attr *l = attribute_new_long("l", S("long"), 0, 42);
    _attr *s = attribute_new_sym("s", S("symbol"), 0, S("word"));
    atom two[] = {A(1), Y("x")};
    _attr *at = attribute_new_atoms("at", nullptr, 0, 2, two);
    _attr *p = attribute_new_parse("p", S("atom"), 0, "3 4.5 five");
    _attr *f = attribute_new_format("f", S("atom"), 0, "ls", 7L, S("seven"));
    thing *x = thing_new();
    struct { _attr *a; const char *text; } cases[] = {
        {plain, ""}, {l, "42"}, {s, "word"}, {at, "1 x"}, {p, "3 4.5 five"}, {f, "7 seven"},
    };
    for (auto &k : cases) {
        object_addattr(x, k.a);
        EXPECT_EQ(value_of(x, attr_getname(k.a)->name), k.text);
    }
    atom nine = A(9);
    // "plain" started with no atoms; after this it holds 9, so an attribute made without a value
    // can still be given one.
    object_attr_setvalueof(x, S("plain"), 1, &nine);
    EXPECT_EQ(object_attr_getlong(x, S("plain")), 9);
    object_free(x); // the instance attributes go with it
}

namespace {
long s_filtercalls;
// Works in place on the atoms it is given. The filter passes a copy, which is why the test can
// require that the caller's atom keeps its value.
t_vek_err double_it(void *, void *, long ac, atom *av)
{
    s_filtercalls++;
    for (long i = 0; i < ac; i++)
        atom_setlong(av + i, atom_getlong(av + i) * 2);
    return VEK_ERR_NONE;
}
// Returns an error without touching the atoms, to show that a refusing procedure stops the store.
t_vek_err refuse(void *, void *, long, atom *) { return VEK_ERR_GENERIC; }
} // namespace

TEST(AttrFilter, ClipAndProcedureRunBeforeStoringOnACopy)
{
    // The filters are set on the attributes themselves and would act on every instance, so they go
    // on a class of this test's own.
    vekclass *c = class_new("attrtest_filtered", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    _attr *clipped = attr_offset_new("l", S("long"), 0, nullptr, nullptr, offsetof(thing, l));
    _attr *ratio = attr_offset_new("f64", S("float64"), 0, nullptr, nullptr, offsetof(thing, f64));
    _attr *doubled = attr_offset_new("al", S("long"), 0, nullptr, nullptr, offsetof(thing, al));
    // The first two numbers switch the lower and the upper bound on, and the last two are the
    // bounds. clipped keeps 0 to 10. ratio has only its upper bound on, so -3 passes and 1.5
    // becomes 1.
    attr_addfilter_clip(clipped, 1, 1, 0, 10);
    attr_addfilter_clip(ratio, 0, 1, 0, 1);
    attr_addfilterset_proc(doubled, (method)double_it);
    // Filters run in the order they were added: 21 doubles to 42, and 70 doubles to 140 and is
    // then cut to 100. Clipping before doubling would have let 140 through.
    attr_addfilter_clip(doubled, 0, 1, 0, 100); // after the procedure
    for (_attr *a : {clipped, ratio, doubled})
        class_addattr(c, a);
    EXPECT_NE(object_method(clipped, S("get_filterset")), nullptr);
    thing *x = (thing *)object_alloc(c);

    struct { const char *name; atom in; const char *out; } cases[] = {
        {"l", A(-4), "0"}, {"l", A(40), "10"}, {"l", A(5), "5"},
        {"f64", F(-3.0), "-3."}, {"f64", F(1.5), "1."}, {"al", A(21), "42"}, {"al", A(70), "100"},
    };
    for (auto &k : cases) {
        atom in = k.in;
        object_attr_setvalueof(x, S(k.name), 1, &in);
        EXPECT_EQ(value_of(x, k.name), k.out) << k.name;
        EXPECT_EQ(in.a_w.w_long, k.in.a_w.w_long) << "the caller's atom stays as it was";
    }
    // The procedure's error becomes the result of the set, and the field keeps the 100 of the last
    // row.
    attr_addfilterset_proc(doubled, (method)refuse);
    EXPECT_EQ(object_attr_setlong(x, S("al"), 1), VEK_ERR_GENERIC);
    EXPECT_EQ(x->al, 100);
    // a setter wrapped by hand goes through the same filter
    atom big = A(99);
    // Called directly with the attribute, the wrapper still clips 99 to 10 before it stores.
    attr_filterset_wrap_method(x, clipped, 1, &big, nullptr);
    EXPECT_EQ(x->l, 10);
    object_free(x);
    class_free(c);
}

TEST(AttrFlags, CodeIgnoresOpaqueFlagsMessagesDoNot)
{
    Watched w;
    thing *x = w.t;
    // The flags limit what messages may do, not what code may do: "ro" can be set and "hidden" can
    // be read from here. Both share one field, so the 7 set through "ro" is what "hidden" answers.
    EXPECT_EQ(object_attr_setlong(x, S("ro"), 7), VEK_ERR_NONE);
    EXPECT_EQ(x->custom, 7);
    EXPECT_EQ(object_attr_getlong(x, S("hidden")), 7);

    PostCapture posts;
    atom eight = A(8);
    typedmess(x, S("ro"), 1, &eight);
    EXPECT_EQ(x->custom, 7);
    EXPECT_TRUE(posts.contains("doesn't understand \"ro\""));
    // Setting "ro" above has already logged a notice. Clearing the log makes an empty one mean
    // that "gethidden" sent nothing to the dumpout.
    w.log().clear();
    typedmess(x, S("gethidden"), 0, nullptr);
    EXPECT_TRUE(posts.contains("doesn't understand \"gethidden\""));
    EXPECT_TRUE(w.log().empty());

    typedmess(x, S("l"), 1, &eight);
    EXPECT_EQ(x->l, 8);
    typedmess(x, S("getl"), 0, nullptr);
    ASSERT_FALSE(w.log().empty());
    // Setting "l" by message also logs a notice, so only the last entry is compared with the
    // answer.
    EXPECT_EQ(w.log().back(), "l 8");
    typedmess(x, S("getarr"), 0, nullptr); // no value still answers, with no atoms
    EXPECT_EQ(w.log().back(), "arr ");

    // The two questions are independent: "ro" can be read but not set, "hidden" can be set but not
    // read, and a missing name can do neither.
    struct { const char *name; long canget, canset; } cases[] = {
        {"l", 1, 1}, {"ro", 1, 0}, {"hidden", 0, 1}, {"missing", 0, 0},
    };
    for (auto &k : cases) {
        EXPECT_EQ(object_attr_usercanget(x, S(k.name)), k.canget) << k.name;
        EXPECT_EQ(object_attr_usercanset(x, S(k.name)), k.canset) << k.name;
    }
}

TEST(AttrNotify, SetsAndTouchesNotifyAndMarkModified)
{
    Watched w;
    thing *x = w.t;
    void *la = object_attr_get(x, S("l"));
    object_attr_setlong(x, S("l"), 1);
    object_attr_setsym(x, S("s"), S("a"));
    object_attr_touch(x, S("f64"));
    object_attr_setvalueof(x, S("l"), 0, nullptr); // fails: no notice
    // Four calls give three notices, because a set that fails announces nothing. The notice data
    // is the attribute object itself: entry 0 is the one for "l", and entry 1 answers the name
    // "s".
    ASSERT_EQ(w.log().size(), 3u);
    EXPECT_EQ(w.log()[0], "attr_modified");
    EXPECT_EQ((*w.l->data)[0], la);
    EXPECT_EQ(object_method((*w.l->data)[1], S("getname")), S("s"));
    EXPECT_EQ(object_attr_modified(x, S("l")), 1);
    EXPECT_EQ(object_attr_modified(x, S("f64")), 1);
    EXPECT_EQ(object_attr_modified(x, S("c")), 0);

    thing *other = thing_new(); // marks belong to one instance
    EXPECT_EQ(object_attr_modified(other, S("l")), 0);
    object_free(other);
    // Cleaning removes the marks and leaves the values alone.
    object_attr_cleanall(x);
    EXPECT_EQ(object_attr_modified(x, S("l")), 0);
    // The text is split at blanks, and the double blank between "l" and "s" does not count as a
    // name. A name that is not found makes the whole call answer an error.
    EXPECT_EQ(object_attr_touch_parse(x, "l  s"), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_modified(x, S("s")), 1);
    EXPECT_EQ(object_attr_touch_parse(x, "l nope"), VEK_ERR_GENERIC);
}

// The cleaning stamp moves with every cleaning, of an object with or without
// an extension record, and with no set, touch or question.
TEST(AttrNotify, TheCleaningStampMovesWithEveryCleaning)
{
    // bare is never set or touched, so it stands for an object without marks when it is cleaned.
    thing *x = thing_new(), *bare = thing_new();
    EXPECT_NE(object_attr_cleanall_stamp(), 0u);
    struct step {
        const char *name;
        bool moves;
        std::function<void()> run;
    };
    // The steps run in this order on the same x, and cleaning it a second time must move the stamp
    // again although no mark is left.
    const step steps[] = {
        {"set", false, [&] { object_attr_setlong(x, S("l"), 3); }},
        {"touch", false, [&] { object_attr_touch(x, S("s")); }},
        {"ask", false, [&] { object_attr_modified(x, S("l")); }},
        {"clean", true, [&] { object_attr_cleanall(x); }},
        {"clean again", true, [&] { object_attr_cleanall(x); }},
        {"clean an object without a record", true, [&] { object_attr_cleanall(bare); }},
    };
    for (const step &st : steps) {
        unsigned long before = object_attr_cleanall_stamp();
        st.run();
        // Only whether the stamp changed is compared, not by how much, so callers should compare
        // stamps for equality and nothing more.
        EXPECT_EQ(object_attr_cleanall_stamp() != before, st.moves) << st.name;
    }
    EXPECT_EQ(object_attr_modified(x, S("l")), 0);
    object_free(x);
    object_free(bare);
}

// Marks of many attributes of one object: each name keeps its own, whatever
// the order of the sets, and cleaning leaves every one unmarked.
TEST(AttrNotify, MarksOfManyAttributesAreEachTheirOwn)
{
    thing *x = thing_new();
    const int n = 15;
    for (int i = 0; i < n; i++)
        object_addattr(x, attribute_new_long(("m" + std::to_string(i)).c_str(), S("long"), 0, 0));
    auto name = [](int i) { return S(("m" + std::to_string(i)).c_str()); };
    // Nine of the fifteen names are marked, starting with the last one, so the order of marking
    // differs from the order in which the attributes were added.
    const int order[] = {14, 3, 7, 0, 12, 9, 5, 13, 1};
    for (int i : order) {
        object_attr_setlong(x, name(i), 1);
        object_attr_setlong(x, name(i), 2); // a second set adds no second mark
    }
    std::string marked, want;
    for (int i = 0; i < n; i++) {
        marked += object_attr_modified(x, name(i)) ? '1' : '0';
        // Marked and expected states are built as strings with one digit per name. Here both
        // should read 110101010100111, and a mismatch shows at once which name is wrong.
        want += std::find(std::begin(order), std::end(order), i) != std::end(order) ? '1' : '0';
    }
    EXPECT_EQ(marked, want);
    object_attr_cleanall(x);
    // A touch after cleaning must mark only m9 again; a mark left over from before the cleaning
    // would show up under one of the other names.
    object_attr_touch(x, name(9));
    for (int i = 0; i < n; i++)
        EXPECT_EQ(object_attr_modified(x, name(i)), i == 9 ? 1 : 0) << i;
    object_free(x);
}

namespace {

// A class of n long attributes "n0".."n<n-1>" sharing one field: more names
// than a class keeps marks for in order.
vekclass *wide_class(const std::string &name, int n)
{
    vekclass *k = class_new(name.c_str(), nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    // All the attributes share the field l, since these tests look at the marks and not at the
    // values.
    for (int i = 0; i < n; i++)
        class_addattr(k, attr_offset_new(("n" + std::to_string(i)).c_str(), S("long"), 0, nullptr, nullptr,
                                         offsetof(thing, l)));
    return k;
}

symbol *nth(int i) { return S(("n" + std::to_string(i)).c_str()); }

// One digit per attribute, so position i of the string is the mark of "n" followed by i.
std::string marks_of(void *o, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += object_attr_modified(o, nth(i)) ? '1' : '0';
    return s;
}

} // namespace

// Marks of more class attributes than the class keeps in order, and of an
// instance attribute: each object keeps its own marks of every name,
// whichever object marked a name first, and cleaning one leaves the others.
TEST(AttrNotify, MarksPastTheClassOrderStayEachObjectsOwn)
{
    const int n = 160; // more odd names than the class keeps in order
    vekclass *c = wide_class("attrtest_wide", n);
    void *x = object_alloc(c), *y = object_alloc(c);
    object_addattr(x, attribute_new_long("own", S("long"), 0, 0));
    // x gets the odd names and y the even ones, so the expected strings are 0101... and 1010... A
    // mark leaking from one object to the other would break the pattern.
    std::string wantx(n, '0'), wanty(n, '0');
    for (int i = 1; i < n; i += 2) { // the odd names fill the order and go on past it
        object_attr_setlong(x, nth(i), 1);
        wantx[i] = '1';
    }
    for (int i = 0; i < n; i += 2) { // the even ones find it full
        object_attr_touch(y, nth(i));
        wanty[i] = '1';
    }
    // The instance attribute belongs to x alone, so y must answer 0 for the name.
    object_attr_setlong(x, S("own"), 2);
    EXPECT_EQ(marks_of(x, n), wantx);
    EXPECT_EQ(marks_of(y, n), wanty);
    EXPECT_EQ(object_attr_modified(x, S("own")), 1);
    EXPECT_EQ(object_attr_modified(y, S("own")), 0);

    // Cleaning x covers the marks in the class's order, those past it and the one of its own
    // attribute, while y keeps its even marks.
    object_attr_cleanall(x);
    EXPECT_EQ(marks_of(x, n), std::string(n, '0'));
    EXPECT_EQ(object_attr_modified(x, S("own")), 0);
    EXPECT_EQ(marks_of(y, n), wanty);
    for (int i : {1, 0, n - 1}) { // in the order, past it, past it
        // Each name is touched twice, so the second touch meets a mark that is already there, both
        // inside the order and past it.
        object_attr_touch(x, nth(i));
        object_attr_touch(x, nth(i));
    }
    std::string again(n, '0');
    again[1] = again[0] = again[n - 1] = '1';
    EXPECT_EQ(marks_of(x, n), again);
    object_free(x);
    object_free(y);
    class_free(c);
}

// Threads marking one fresh object of a fresh class at once, while another
// reads: a reader sees every mark made before it looks, and none is lost.
TEST(AttrNotify, ThreadsMarkingTogetherLoseNoMark)
{
    // Writer w takes the names w, w + 4, w + 8 and so on, 20 each, so no two writers touch the
    // same name and a lost mark must come from their sharing the object.
    const int n = 80, writers = 4;
    for (int round = 0; round < 10; round++) {
        // Every round uses a new class and a new object, because the first marks on them, made by
        // several threads together, can only happen once for each.
        vekclass *c = wide_class("attrtest_race" + std::to_string(round), n);
        void *x = object_alloc(c);
        std::vector<symbol *> names;
        for (int i = 0; i < n; i++)
            names.push_back(nth(i));
        std::atomic<int> go{0}, finished{0};
        std::atomic<bool> made[n] = {};
        std::atomic<long> missed{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; w++)
            threads.emplace_back([&, w] {
                // The threads wait here until all of them have been created, so that they start
                // marking at nearly the same moment.
                while (!go.load()) {
                }
                for (int i = w; i < n; i += writers) {
                    object_attr_touch(x, names[i]);
                    // The flag is set after the touch and with release order, and the reader loads
                    // it with acquire. A reader that sees the flag is therefore sure the touch
                    // came before; setting it first would count misses that are none.
                    made[i].store(true, std::memory_order_release);
                }
                finished++;
            });
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            // The reader may leave before it has looked at the last marks, so the complete check
            // comes after the join.
            while (finished.load() < writers)
                for (int i = 0; i < n; i++)
                    if (made[i].load(std::memory_order_acquire) && !object_attr_modified(x, names[i]))
                        missed++;
        });
        go = 1;
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(missed.load(), 0);
        EXPECT_EQ(marks_of(x, n), std::string(n, '1'));
        object_free(x);
        class_free(c);
    }
}

TEST(AttrClass, AddReplaceDeleteAndNamesInOrder)
{
    vekclass *c = class_new("attrtest_names", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("b", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_addattr(c, attr_offset_new("a", S("long"), 0, nullptr, nullptr, offsetof(thing, al)));
    // The replacement has another type and another field. Finding it under "b", while the names
    // still read b, a, shows that the place was kept and the attribute exchanged.
    _attr *again = attr_offset_new("b", S("float64"), 0, nullptr, nullptr, offsetof(thing, f64));
    class_addattr(c, again); // replaces, keeps its place
    EXPECT_EQ(class_attr_get(c, S("b")), again);
    long n = 0;
    symbol **names = nullptr;
    ASSERT_EQ(class_attr_getnames(c, &n, &names), VEK_ERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(names[0], S("b"));
    EXPECT_EQ(names[1], S("a"));
    // The array of names is the caller's to free.
    sysmem_freeptr(names);
    EXPECT_EQ(class_deleteattr(c, S("b")), VEK_ERR_NONE);
    // Deleting a name a second time fails with the generic error, while adding a null attribute
    // has a code of its own.
    EXPECT_EQ(class_deleteattr(c, S("b")), VEK_ERR_GENERIC);
    EXPECT_EQ(class_attr_get(c, S("b")), nullptr);
    EXPECT_EQ(class_addattr(c, nullptr), VEK_ERR_INVALID_PTR);
    class_free(c);
}

namespace {

// These are file-level variables because a destructor that runs at thread exit takes no arguments
// and has no other way to hand back its results.
vekclass *s_exit_class;
void *s_at_exit_found = nullptr, *s_at_exit_replaced = nullptr;
_attr *s_replacement;

/* Looks up from a thread's exit clean-up, after the thread's own cached
 * lookups are gone: made before the thread's first lookup, it is cleaned
 * up after them. */
struct exitprobe {
    // Looks the attribute up, replaces it and looks again, all while the thread is ending. The
    // second lookup must not answer with what the first one found.
    ~exitprobe()
    {
        s_at_exit_found = class_attr_get(s_exit_class, S("a"));
        class_addattr(s_exit_class, s_replacement);
        s_at_exit_replaced = class_attr_get(s_exit_class, S("a"));
    }
};

} // namespace

// Class attribute lookups answer on any thread, from its first lookup to
// those its exit clean-up makes, and follow a replacement there too.
TEST(AttrClass, LookupsAnswerOnAThreadFromItsFirstToItsExit)
{
    s_exit_class = class_new("attrtest_threadexit", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    _attr *a = attr_offset_new("a", S("long"), 0, nullptr, nullptr, offsetof(thing, l));
    class_addattr(s_exit_class, a);
    s_replacement = attr_offset_new("a", S("float64"), 0, nullptr, nullptr, offsetof(thing, f64));
    // missing starts out pointing at an attribute, so it can only be null at the end if the lookup
    // itself answered null.
    void *first = nullptr, *again = nullptr, *missing = a;
    std::thread([&] {
        // A thread_local inside a function is constructed when control first passes its
        // declaration, and such objects are destroyed in reverse order of construction. Declared
        // after the first lookup, the probe would run before whatever that lookup set up is
        // cleaned away, and the exit case would not be tested.
        static thread_local exitprobe probe;
        (void)probe;
        first = class_attr_get(s_exit_class, S("a"));
        again = class_attr_get(s_exit_class, S("a"));
        missing = class_attr_get(s_exit_class, S("b"));
    }).join();
    // Reading the results needs no lock: join returns only after the thread's exit destructors
    // have finished.
    EXPECT_EQ(first, a);
    EXPECT_EQ(again, a);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(s_at_exit_found, a);
    EXPECT_EQ(s_at_exit_replaced, s_replacement);
    EXPECT_EQ(class_attr_get(s_exit_class, S("a")), s_replacement);
    class_free(s_exit_class);
}

// Class attribute lookups stay right when a thread asks more names than its
// remembered lookups hold: each name, asked again, answers its own
// attribute or none, through a subclass too, and a replacement is found.
TEST(AttrClass, LookupsOfMoreNamesThanRememberedAnswerEachTheirOwn)
{
    vekclass *base = class_new("attrtest_manynames", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    vekclass *sub = class_new("attrtest_manynames_sub", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_setsuperclass(sub, base);
    auto name = [](const char *kind, int i) { return S((std::string(kind) + std::to_string(i)).c_str()); };
    // Each round asks 9000 questions: 3000 names in the base class, the same ones through the
    // subclass, and 3000 that do not exist. The second round repeats them after all the others
    // have gone by.
    constexpr int n = 3000;
    std::vector<_attr *> made;
    for (int i = 0; i < n; i++) {
        made.push_back(attr_offset_new(name("many", i)->name, S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
        class_addattr(base, made.back());
    }
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(class_attr_get(base, name("many", i)), made[i]) << i;
            ASSERT_EQ(class_attr_get(sub, name("many", i)), made[i]) << i;
            ASSERT_EQ(class_attr_get(base, name("none", i)), nullptr) << i;
        }
    _attr *again = attr_offset_new("many7", S("float64"), 0, nullptr, nullptr, offsetof(thing, f64));
    // The attribute is replaced in the base class and then asked for through the subclass, so an
    // answer remembered for the subclass has to give way too. "many8" checks that its neighbour
    // was left alone.
    class_addattr(base, again);
    EXPECT_EQ(class_attr_get(sub, S("many7")), again);
    EXPECT_EQ(class_attr_get(base, S("many8")), made[8]);
    // The subclass goes first, as it refers to the base class.
    class_free(sub);
    class_free(base);
}

TEST(AttrSettings, ClassSettingsAndInstanceOverrides)
{
    vekclass *c = class_new("attrtest_settings", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    // The inner quotes belong to the text being parsed and make "Play Mode" one symbol. Without
    // them it would be two atoms.
    EXPECT_EQ(class_attr_addattr_parse(c, "mode", "label", S("symbol"), 0, "\"Play Mode\""), VEK_ERR_NONE);
    EXPECT_EQ(class_attr_addattr_format(c, "mode", "default", S("long"), 0, "l", 2L), VEK_ERR_NONE);
    atom vals[] = {Y("off"), Y("on")};
    EXPECT_EQ(class_attr_addattr_atoms(c, "mode", "enumvals", S("atom"), 0, 2, vals), VEK_ERR_NONE);
    // A setting can only be declared on an attribute the class has.
    EXPECT_EQ(class_attr_addattr_parse(c, "nope", "label", S("symbol"), 0, "x"), VEK_ERR_GENERIC);

    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(class_attr_attr_getvalueof(c, S("mode"), S("label"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "\"Play Mode\"");
    sysmem_freeptr(av);
    atom three[] = {Y("a"), Y("b"), Y("c")};
    // Setting a value replaces the whole list, two atoms by three here, and creates the setting if
    // the attribute does not have it yet.
    EXPECT_EQ(class_attr_attr_setvalueof(c, S("mode"), S("enumvals"), 3, three), VEK_ERR_NONE);
    EXPECT_EQ(class_attr_attr_setvalueof(c, S("mode"), S("style"), 1, three), VEK_ERR_NONE); // made when missing
    av = nullptr;
    class_attr_attr_getvalueof(c, S("mode"), S("enumvals"), &ac, &av);
    EXPECT_EQ(text_of(ac, av), "a b c");
    sysmem_freeptr(av);
    EXPECT_NE(class_attr_attr_get(c, S("mode"), S("style")), nullptr);
    EXPECT_EQ(class_attr_attr_get(c, S("mode"), S("nothing")), nullptr);
    EXPECT_EQ(class_attr_attr_getvalueof(c, S("mode"), S("nothing"), &ac, &av), VEK_ERR_GENERIC);

    thing *x = (thing *)object_alloc(c);
    thing *y = (thing *)object_alloc(c);
    EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("default")), 2);
    EXPECT_EQ(object_attr_hasdefault(x, S("mode")), 1);
    EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("absent")), 0);
    // The object gets its own "default" of 5 over the class's 2. y still reads 2, so the class's
    // setting was not changed.
    EXPECT_EQ(object_attr_addattr_parse(x, "mode", "default", S("long"), 0, "5"), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("default")), 5);
    EXPECT_EQ(object_attr_attr_getlong(y, S("mode"), S("default")), 2);
    atom one = A(1);
    // Setting a value through the object makes the setting for that object alone: y is frozen and
    // x is not.
    EXPECT_EQ(object_attr_attr_setvalueof(y, S("mode"), S("frozen"), 1, &one), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_frozen(y, S("mode")), 1);
    EXPECT_EQ(object_attr_frozen(x, S("mode")), 0);
    EXPECT_EQ(object_attr_addattr_parse(x, "nope", "label", S("symbol"), 0, "x"), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_attr_setvalueof(x, S("nope"), S("label"), 1, &one), VEK_ERR_GENERIC);
    object_free(x);
    object_free(y);
    class_free(c);
}

// Instance-level settings of many class attributes stay each attribute's
// own, however their names fall together: the others answer the class's
// setting. An instance attribute answers the settings it carries.
TEST(AttrSettings, InstanceSettingsOfManyAttributesAreEachTheirOwn)
{
    vekclass *c = class_new("attrtest_manysettings", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    const int count = 150;
    for (int i = 0; i < count; i++) {
        std::string name = "a" + std::to_string(i);
        class_addattr(c, attr_offset_new(name.c_str(), S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
        class_attr_addattr_format(c, name.c_str(), "save", S("long"), 0, "l", 1L);
    }
    thing *x = (thing *)object_alloc(c);
    thing *y = (thing *)object_alloc(c);
    atom zero = A(0);
    // x overrides every seventh name, 0, 7, 14 up to 147, which makes 22 of the 150. The others
    // must still answer the class's 1, and y must answer 1 for all of them.
    for (int i = 0; i < count; i += 7)
        ASSERT_EQ(object_attr_attr_setvalueof(x, S(("a" + std::to_string(i)).c_str()), S("save"), 1, &zero), VEK_ERR_NONE);
    for (int i = 0; i < count; i++) {
        symbol *name = S(("a" + std::to_string(i)).c_str());
        EXPECT_EQ(object_attr_attr_getlong(x, name, S("save")), i % 7 ? 1 : 0) << name->name;
        EXPECT_EQ(object_attr_attr_getlong(y, name, S("save")), 1) << name->name;
    }
    EXPECT_EQ(object_addattr(y, attribute_new_long("mine", S("long"), 0, 3)), VEK_ERR_NONE);
    // An instance attribute has no class setting to fall back on, so "save" is missing until it is
    // declared on the attribute itself.
    EXPECT_EQ(object_attr_attr_get(y, S("mine"), S("save")), nullptr);
    EXPECT_EQ(object_attr_addattr_parse(y, "mine", "save", S("long"), 0, "1"), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(y, S("mine"), S("save")), 1);
    EXPECT_EQ(object_attr_attr_getlong(y, S("a7"), S("save")), 1);
    object_free(x);
    object_free(y);
    class_free(c);
}

namespace {

/* "name:type:flags=value" of each setting of a, in the order they are filed. */
std::string filed_settings(_attr *a)
{
    std::string out;
    // Asking for the settings files those still waiting as declarations, so it has to come before
    // settingorder is read. An attribute without settings gives an empty string.
    if (!attr_settings(a))
        return out;
    for (long i = 0, n = (long)linklist_getsize(a->settingorder); i < n; i++) {
        symbol *name = (symbol *)linklist_getindex(a->settingorder, i);
        _attr *s = (_attr *)attr_setting_get(a, name);
        out += std::string(i ? " " : "") + name->name + ":" + s->type->name + ":" + std::to_string(s->flags) + "=" +
               text_of(s->ownc, s->ownv);
    }
    return out;
}

} // namespace

// Settings declared on a class attribute keep their declaration order, type,
// flags and value, and one declared again keeps its first place, however the
// settings are first reached: one by name, all at once, through a copy of the
// attribute or by a setting object added between declarations.
TEST(AttrSettings, DeclaredSettingsKeepOrderAndValuesHoweverFirstReached)
{
    enum reach { untouched, by_name, all, copy, object_between };
    // Four of the five ways must give the same text. Only object_between differs, as it adds
    // "save" between "order" and "default". The 16 is the 0x10 passed with "default".
    struct { reach how; const char *filed; } cases[] = {
        {untouched, "label:symbol:0=Again order:long:0=7 default:long:16=3"},
        {by_name, "label:symbol:0=Again order:long:0=7 default:long:16=3"},
        {all, "label:symbol:0=Again order:long:0=7 default:long:16=3"},
        {copy, "label:symbol:0=Again order:long:0=7 default:long:16=3"},
        {object_between, "label:symbol:0=Again order:long:0=7 save:long:0=1 default:long:16=3"},
    };
    for (auto &k : cases) {
        vekclass *c = class_new("attrtest_declared", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
        class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
        _attr *a = (_attr *)class_attr_get(c, S("mode"));
        atom seven = A(7);
        class_attr_addattr_parse(c, "mode", "label", S("symbol"), 0, "Mode");
        class_attr_addattr_atoms(c, "mode", "order", S("long"), 0, 1, &seven);
        void *early = nullptr;
        switch (k.how) {
        // This asks for a single record while "label" is left waiting. The pointer is kept to
        // check later that further declarations do not replace the record.
        case by_name: early = class_attr_attr_get(c, S("mode"), S("order")); break;
        case all: attr_settings(a); break;
        case copy: object_free(object_clone(a)); break;
        case object_between: class_attr_addattr(c, "mode", attribute_new_long("save", S("long"), 0, 1)); break;
        case untouched: break;
        }
        class_attr_addattr_format(c, "mode", "default", S("long"), 0x10, "l", 3L);
        // "label" is declared a second time, with a new value. It must stay first in the list and
        // must not move behind "default".
        class_attr_addattr_parse(c, "mode", "label", S("symbol"), 0, "Again");
        if (early) {
            EXPECT_EQ(class_attr_attr_get(c, S("mode"), S("order")), early) << "a record asked for stays the same";
        }
        // The copy is made and listed before the original is listed, so it is taken while
        // declarations may still be waiting.
        _attr *dup = (_attr *)object_clone(a);
        EXPECT_EQ(filed_settings(dup), k.filed) << k.how;
        EXPECT_EQ(filed_settings(a), k.filed) << k.how;
        object_free(dup);
        object *x = (object *)object_alloc(c);
        EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("default")), 3);
        object_free(x);
        class_free(c);
    }
}

// A setting's value reads the same through every reader whether the setting
// still waits as a declaration or its record was made first: none, one and
// more atoms than a caller's room, an instance's own setting over its
// class's, and a declaration given again.
TEST(AttrSettings, ValuesReadTheSameWaitingOrMade)
{
    // Twelve atoms are more than the caller's room of eight used below, so "many" has to come back
    // in a new block.
    atom many[12];
    for (int i = 0; i < 12; i++)
        many[i] = A(i + 1);
    struct {
        const char *name;
        long ac;
        const char *text;
    } settings[] = {{"none", 0, ""}, {"one", 1, "1"}, {"many", 12, "1 2 3 4 5 6 7 8 9 10 11 12"}};
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "made first" : "waiting");
        vekclass *c = class_new("attrtest_waitread", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
        class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
        // Each setting takes the first k.ac of the twelve atoms: none, one or all of them.
        for (auto &k : settings)
            class_attr_addattr_atoms(c, "mode", k.name, S("long"), 0, k.ac, many);
        atom nine = A(9), four = A(4);
        class_attr_addattr_atoms(c, "mode", "again", S("long"), 0, 1, &nine);
        // The same name declared again: the later value, 4, must win, whether or not a record has
        // been made.
        class_attr_addattr_atoms(c, "mode", "again", S("long"), 0, 1, &four);
        thing *x = (thing *)object_alloc(c), *y = (thing *)object_alloc(c);
        object_attr_addattr_parse(y, "mode", "one", S("long"), 0, "7");
        if (made) {
            // Asking for the records creates them, so the second run reads from records where the
            // first reads from waiting declarations.
            for (const char *n : {"none", "one", "many", "again"})
                ASSERT_TRUE(class_attr_attr_get(c, S("mode"), S(n)));
        }
        for (auto &k : settings) {
            SCOPED_TRACE(k.name);
            atom room[8];
            long ac = 8;
            atom *av = room;
            EXPECT_EQ(class_attr_attr_getvalueof(c, S("mode"), S(k.name), &ac, &av), VEK_ERR_NONE);
            EXPECT_EQ(text_of(ac, av), k.text);
            // Up to eight atoms must land in the caller's room, and that includes the setting with
            // no atoms, where the pointer stays as it was.
            EXPECT_EQ(av == room, k.ac <= 8);
            if (av != room)
                sysmem_freeptr(av);
            // ac still holds the last count here. With a null pointer there is no room, whatever
            // ac says, so a new block is returned.
            av = nullptr;
            EXPECT_EQ(object_attr_attr_getvalueof(x, S("mode"), S(k.name), &ac, &av), VEK_ERR_NONE);
            EXPECT_EQ(text_of(ac, av), k.text);
            sysmem_freeptr(av);
            // A single-value read takes the first atom, so "many" answers 1, and a setting without
            // atoms answers 0.
            EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S(k.name)), k.ac ? 1 : 0);
        }
        EXPECT_EQ(object_attr_attr_getlong(y, S("mode"), S("one")), 7);
        EXPECT_EQ(object_attr_attr_getlong(y, S("mode"), S("many")), 1);
        EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("again")), 4);
        EXPECT_EQ(object_attr_attr_getlong(x, S("mode"), S("absent")), 0);
        long ac = 0;
        atom *av = nullptr;
        EXPECT_EQ(object_attr_attr_getvalueof(x, S("mode"), S("absent"), &ac, &av), VEK_ERR_GENERIC);
        // A null count pointer has its own error code, apart from the generic one for a setting
        // that does not exist.
        EXPECT_EQ(object_attr_attr_getvalueof(x, S("mode"), S("one"), nullptr, &av), VEK_ERR_INVALID_PTR);
        EXPECT_EQ(class_attr_attr_getvalueof(c, S("mode"), S("absent"), &ac, &av), VEK_ERR_GENERIC);
        _attr *later = (_attr *)class_attr_attr_get(c, S("mode"), S("many")); // the record made after the reads
        ASSERT_TRUE(later);
        // In the waiting run this record is first made after all the reads, and it must still
        // carry the complete value.
        EXPECT_EQ(text_of(later->ownc, later->ownv), "1 2 3 4 5 6 7 8 9 10 11 12");
        object_free(x);
        object_free(y);
        class_free(c);
    }
}

// Settings an object gives by atoms to its instance attribute, or to a class
// attribute for itself, keep their order, type and value and one given again
// keeps its place, however they are first reached and whether declared one
// at a time or as a list; reads answer for the object alone.
TEST(AttrSettings, InstanceSettingsByAtomsKeepOrderAndValues)
{
    enum reach { untouched, by_name, all, copy };
    const char *filed = "label:symbol:0=Again order:long:0=7.4 default:long:16=3";
    for (bool listed : {false, true})
    for (bool instance : {true, false})
        for (reach how : {untouched, by_name, all, copy}) {
            thing *x = thing_new(), *y = thing_new();
            if (instance)
                object_addattr(x, attribute_new_long("mode", S("long"), 0, 0));
            // Without an instance attribute the settings go to the class attribute "l", but are
            // held for x alone, as the question to y shows.
            const char *name = instance ? "mode" : "l";
            // 7.4 is given to a setting of type long. The atom is filed as it came, so the listing
            // shows 7.4, while reading it as a long gives 7.
            atom label = Y("Mode"), seven = F(7.4), three = A(3), again = Y("Again");
            if (listed) {
                t_attr_setting_decl both[] = {{S("label"), S("symbol"), 0, 1, &label}, {S("order"), S("long"), 0, 1, &seven}};
                EXPECT_EQ(object_attr_addattr_list(x, S(name), 2, both), VEK_ERR_NONE);
                EXPECT_EQ(object_attr_addattr_list(x, S("nope"), 2, both), VEK_ERR_GENERIC);
            } else {
                EXPECT_EQ(object_attr_addattr_atoms(x, name, "label", S("symbol"), 0, 1, &label), VEK_ERR_NONE);
                EXPECT_EQ(object_attr_addattr_atoms(x, name, "order", S("long"), 0, 1, &seven), VEK_ERR_NONE);
            }
            void *early = nullptr;
            // holder is null for a class attribute, because there the object's own settings are
            // not on the attribute. The steps and listings that need the attribute are skipped in
            // that case.
            _attr *holder = instance ? (_attr *)object_attr_get(x, S(name)) : nullptr;
            switch (how) {
            case by_name: early = object_attr_attr_get(x, S(name), S("order")); break;
            case all: if (holder) attr_settings(holder); break;
            case copy: if (holder) object_free(object_clone(holder)); break;
            case untouched: break;
            }
            object_attr_addattr_atoms(x, name, "default", S("long"), 0x10, 1, &three);
            object_attr_addattr_atoms(x, name, "label", S("symbol"), 0, 1, &again);
            if (early) {
                // The two later declarations, one new and one repeated, must leave the record
                // already handed out in place, as callers may still hold its pointer.
                EXPECT_EQ(object_attr_attr_get(x, S(name), S("order")), early) << "a record asked for stays the same";
            }
            EXPECT_EQ(object_attr_attr_getlong(x, S(name), S("order")), 7) << how;
            EXPECT_EQ(object_attr_attr_getlong(x, S(name), S("default")), 3) << how;
            EXPECT_EQ(object_attr_attr_get(y, S("l"), S("order")), nullptr) << how;
            if (holder) {
                _attr *dup = (_attr *)object_clone(holder);
                EXPECT_EQ(filed_settings(dup), filed) << how;
                EXPECT_EQ(filed_settings(holder), filed) << how;
                object_free(dup);
            }
            EXPECT_EQ(object_attr_addattr_atoms(x, "nope", "label", S("symbol"), 0, 1, &label), VEK_ERR_GENERIC);
            object_free(x);
            object_free(y);
        }
}

// A list of settings declared at once files as the declarations one by one:
// the same order, types, flags and values and the same first error, whether
// the attribute holds no settings yet, some still waiting, or made ones.
TEST(AttrSettings, DeclaredListsFileAsTheDeclarationsOneByOne)
{
    atom one = A(1), two = Y("two"), many[3] = {A(1), F(2.5), Y("three")};
    struct decl {
        const char *setting; /* null stands for a null name */
        long ac;
        const atom *av;
    };
    // The second list repeats "label", so the later value must appear in the first place. The
    // third has a null name in the middle, which gives an error to compare. The fourth has ten
    // different names.
    const std::vector<std::vector<decl>> cases = {
        {{"label", 1, &two}, {"order", 1, &one}, {"style", 1, &two}},
        {{"label", 1, &two}, {"order", 3, many}, {"label", 1, &one}},   /* a name again keeps its place */
        {{"label", 1, &two}, {nullptr, 1, &one}, {"order", 0, nullptr}},
        {{"a", 1, &one}, {"b", 1, &two}, {"c", 3, many}, {"d", 1, &one}, {"e", 1, &one},
         {"f", 1, &two}, {"g", 1, &one}, {"h", 1, &one}, {"i", 3, many}, {"j", 1, &two}},
        {{"only", 1, &two}},
    };
    // The attribute starts with no settings, with "category" still waiting, or with "category"
    // already made into a record.
    enum before { nothing, waiting, made };
    for (before b : {nothing, waiting, made})
        for (size_t k = 0; k < cases.size(); k++) {
            thing *listed = thing_new(), *single = thing_new();
            t_vek_err first = VEK_ERR_NONE;
            std::vector<t_attr_setting_decl> decls;
            for (thing *x : {listed, single}) {
                object_addattr(x, attribute_new_long("mode", S("long"), 0, 0));
                if (b != nothing)
                    object_attr_addattr_atoms(x, "mode", "category", S("symbol"), 0, 1, &two);
                if (b == made)
                    attr_settings((_attr *)object_attr_get(x, S("mode")));
            }
            for (const decl &d : cases[k]) {
                decls.push_back({d.setting ? S(d.setting) : nullptr, S("atom"), 0, d.ac, d.av});
                // The same declarations are made one at a time on the other object, and the first
                // error among them is remembered. The list call must return exactly that error.
                t_vek_err err = object_attr_addattr_atoms(single, "mode", d.setting, S("atom"), 0, d.ac, d.av);
                if (err != VEK_ERR_NONE && first == VEK_ERR_NONE)
                    first = err;
            }
            EXPECT_EQ(object_attr_addattr_list(listed, S("mode"), (long)decls.size(), decls.data()), first)
                << "case " << k << ", before " << b;
            // Comparing the complete listings also covers what happens to the declarations that
            // follow a bad one: the list has to treat them as the single calls do.
            EXPECT_EQ(filed_settings((_attr *)object_attr_get(listed, S("mode"))),
                      filed_settings((_attr *)object_attr_get(single, S("mode"))))
                << "case " << k << ", before " << b;
            object_free(listed);
            object_free(single);
        }
}

// Declarations one by one after a list, while the settings still wait, file
// as if every one had come alone: the list leaves no less room than it takes
// and no more than the next ones may need to grow past.
TEST(AttrSettings, DeclarationsAfterAListFileAsOneByOne)
{
    atom one = A(1), many[3] = {A(1), F(2.5), Y("three")};
    // The lists have two to five entries, and the last one repeats "a", so three entries file as
    // two settings.
    const std::vector<std::vector<const char *>> lists = {
        {"a", "b"}, {"a", "b", "c", "d"}, {"a", "b", "c", "d", "e"}, {"a", "a", "b"},
    };
    // "b" is in all of the lists, so declaring it again replaces a value in place, while the other
    // eight names are added at the end.
    const char *later[] = {"f", "b", "g", "h", "i", "j", "k", "l", "m"};
    for (bool waiting : {false, true})
        for (size_t k = 0; k < lists.size(); k++) {
            thing *listed = thing_new(), *single = thing_new();
            std::vector<t_attr_setting_decl> decls;
            for (const char *name : lists[k])
                decls.push_back({S(name), S("atom"), 0, 1, &one});
            for (thing *x : {listed, single}) {
                object_addattr(x, attribute_new_long("mode", S("long"), 0, 0));
                if (waiting)
                    object_attr_addattr_atoms(x, "mode", "category", S("symbol"), 0, 1, &one);
            }
            EXPECT_EQ(object_attr_addattr_list(listed, S("mode"), (long)decls.size(), decls.data()), VEK_ERR_NONE);
            for (const char *name : lists[k])
                object_attr_addattr_atoms(single, "mode", name, S("atom"), 0, 1, &one);
            for (thing *x : {listed, single})
                for (const char *name : later)
                    EXPECT_EQ(object_attr_addattr_atoms(x, "mode", name, S("atom"), 0, 3, many), VEK_ERR_NONE);
            EXPECT_EQ(filed_settings((_attr *)object_attr_get(listed, S("mode"))),
                      filed_settings((_attr *)object_attr_get(single, S("mode"))))
                << "list " << k << (waiting ? ", one waiting before" : "");
            object_free(listed);
            object_free(single);
        }
}

// Objects given the same unchanging list share its settings until one
// changes its own: whatever one does first (asks for a record or a value,
// files them all, is copied, declares one again or a new one, sets one), it
// files as with a list of its own, and the others' stay as declared.
TEST(AttrSettings, SharedListsFileAsListsOfTheirOwn)
{
    // The list and its atoms are static and constant because the objects may go on reading them
    // after the call; a list on the stack or one changed later would not do.
    static const atom one = A(1), two = Y("two"), many[3] = {A(1), F(2.5), Y("three")};
    // "label" appears twice, so the second entry's type long and value 1 win while the first place
    // is kept. That is the "label:long:0=1 order:atom:16=1 2.5 three" expected below.
    static const t_attr_setting_decl list[] = {
        {S("label"), S("symbol"), 0, 1, &two}, {S("order"), S("atom"), 0x10, 3, many}, {S("label"), S("long"), 0, 1, &one}};
    enum reach { untouched, by_name, by_value, all, copy, again, more, set };
    for (bool waiting : {false, true})
        for (reach how : {untouched, by_name, by_value, all, copy, again, more, set}) {
            // Each of the four has its part: x shares the list and does one thing, own does the
            // same with a list of its own for comparison, other shares the list and has one record
            // asked for, and idle is left alone until the end.
            thing *x = thing_new(), *other = thing_new(), *idle = thing_new(), *own = thing_new();
            for (thing *t : {x, other, idle, own}) {
                object_addattr(t, attribute_new_long("mode", S("long"), 0, 0));
                if (waiting && t != other && t != idle)
                    object_attr_addattr_atoms(t, "mode", "category", S("symbol"), 0, 1, &two);
                EXPECT_EQ(t == own ? object_attr_addattr_list(t, S("mode"), 3, list)
                                   : object_attr_addattr_list_shared(t, S("mode"), 3, list),
                          VEK_ERR_NONE);
            }
            EXPECT_EQ(object_attr_addattr_list_shared(x, S("nope"), 3, list), VEK_ERR_GENERIC);
            // The record is asked for before x does anything, so it can show afterwards that x's
            // change left other's record in place.
            void *early = object_attr_attr_get(other, S("mode"), S("order"));
            for (thing *t : {x, own}) {
                _attr *holder = (_attr *)object_attr_get(t, S("mode"));
                long ac = 0;
                atom *av = nullptr;
                switch (how) {
                // Each object must get a record of its own from the shared list, so the pointer
                // may not be the one that other holds.
                case by_name: EXPECT_NE(object_attr_attr_get(t, S("mode"), S("order")), early); break;
                case by_value:
                    object_attr_attr_getvalueof(t, S("mode"), S("order"), &ac, &av);
                    EXPECT_EQ(text_of(ac, av), "1 2.5 three");
                    sysmem_freeptr(av);
                    break;
                case all: attr_settings(holder); break;
                case copy: object_free(object_clone(holder)); break;
                case again: object_attr_addattr_atoms(t, "mode", "order", S("long"), 0, 1, &one); break;
                case more: object_attr_addattr_atoms(t, "mode", "style", S("symbol"), 0, 1, &two); break;
                case set: object_attr_attr_setvalueof(t, S("mode"), S("label"), 1, &two); break;
                case untouched: break;
                }
            }
            EXPECT_EQ(object_attr_attr_get(other, S("mode"), S("order")), early) << how;
            EXPECT_EQ(filed_settings((_attr *)object_attr_get(x, S("mode"))),
                      filed_settings((_attr *)object_attr_get(own, S("mode"))))
                << how << (waiting ? ", one waiting before" : "");
            // x is freed before other and idle are read again, so its going must not take the
            // shared settings along.
            object_free(x);
            EXPECT_EQ(filed_settings((_attr *)object_attr_get(other, S("mode"))),
                      "label:long:0=1 order:atom:16=1 2.5 three")
                << how;
            EXPECT_EQ(object_attr_attr_getlong(idle, S("mode"), S("label")), 1) << how;
            for (thing *t : {other, idle, own})
                object_free(t);
        }
}

// A setting whose flags are wider than a waiting declaration holds is filed
// at once with them whole, declared alone, in a list or a shared list, and
// the settings around it keep their order and values.
TEST(AttrSettings, WideFlagsAreKeptWholeInDeclarationOrder)
{
    const long wide = 1L << 40;
    static const atom five = A(5), seven = A(7), mode = Y("Mode");
    // The setting with the wide flags stands between two ordinary ones, so filing it at once must
    // not push it ahead of "label", which was declared earlier.
    static const t_attr_setting_decl list[] = {
        {S("label"), S("symbol"), 0, 1, &mode}, {S("wide"), S("long"), 1L << 40, 1, &five}, {S("order"), S("long"), 0, 1, &seven}};
    const std::string filed = "label:symbol:0=Mode wide:long:" + std::to_string(wide) + "=5 order:long:0=7";
    enum way { alone, as_list, shared };
    for (way how : {alone, as_list, shared}) {
        thing *t = thing_new();
        object_addattr(t, attribute_new_long("mode", S("long"), 0, 0));
        if (how == alone)
            for (const t_attr_setting_decl &d : list)
                object_attr_addattr_atoms(t, "mode", d.setting->name, d.type, d.flags, d.ac, d.av);
        else
            EXPECT_EQ((how == shared ? object_attr_addattr_list_shared : object_attr_addattr_list)(t, S("mode"), 3, list),
                      VEK_ERR_NONE);
        // The listing prints the flags in full, so a value cut to fewer bits would show up in the
        // text.
        EXPECT_EQ(filed_settings((_attr *)object_attr_get(t, S("mode"))), filed) << how;
        object_free(t);
    }
}

// Declarations read the names and texts they are given now: a buffer
// reused for another attribute, setting or value, an attribute replaced
// under the same name, and quoted text read under either tokenizer rule.
TEST(AttrSettings, DeclarationsReadTheTextsTheyAreGivenNow)
{
    vekclass *c = class_new("attrtest_texts", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("a1", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_addattr(c, attr_offset_new("a2", S("long"), 0, nullptr, nullptr, offsetof(thing, al)));
    // The three buffers keep their addresses while their contents change. A declaration that
    // recognised a text by its address alone would file under the last name or with the last
    // value.
    char attrname[8], setting[8], text[8];
    // Declared with a null type, the settings are filed as "atom". a1 ends with label 1, order 2 3
    // and style 1, while a2 keeps only the second label, 5.
    struct { const char *attr, *setting, *text; } declared[] = {
        {"a1", "label", "1"}, {"a1", "order", "2 3"}, {"a2", "label", "4"}, {"a2", "label", "5"}, {"a1", "style", "1"},
    };
    for (auto &d : declared) {
        std::strcpy(attrname, d.attr);
        std::strcpy(setting, d.setting);
        std::strcpy(text, d.text);
        EXPECT_EQ(class_attr_addattr_parse(c, attrname, setting, nullptr, 0, text), VEK_ERR_NONE);
    }
    EXPECT_EQ(filed_settings((_attr *)class_attr_get(c, S("a1"))), "label:atom:0=1 order:atom:0=2 3 style:atom:0=1");
    EXPECT_EQ(filed_settings((_attr *)class_attr_get(c, S("a2"))), "label:atom:0=5");

    // a replaced attribute takes the settings declared after it
    class_attr_addattr_parse(c, "a1", "label", nullptr, 0, "old");
    // The new a1 starts without the settings of the old one, so only "new" is listed, and label,
    // order and style from above are gone.
    class_addattr(c, attr_offset_new("a1", S("long"), 0, nullptr, nullptr, offsetof(thing, custom)));
    class_attr_addattr_parse(c, "a1", "label", nullptr, 0, "new");
    EXPECT_EQ(filed_settings((_attr *)class_attr_get(c, S("a1"))), "label:atom:0=new");

    // The tokenizer rule is a global switch. The earlier value is kept and put back after the two
    // declarations, so other tests parse as before.
    long before = cmdlex_setoldreadatom(1);
    // The same text is declared under both rules and read only after the rule has been put back.
    // The counts 2 and 1 show that the rule in force at the declaration decides.
    class_attr_addattr_parse(c, "a2", "old", nullptr, 0, "\"x y\"");
    cmdlex_setoldreadatom(0);
    class_attr_addattr_parse(c, "a2", "new", nullptr, 0, "\"x y\"");
    cmdlex_setoldreadatom(before);
    long ac = 0;
    atom *av = nullptr;
    class_attr_attr_getvalueof(c, S("a2"), S("old"), &ac, &av);
    EXPECT_EQ(ac, 2) << "old rules: the quotes are plain characters";
    sysmem_freeptr(av);
    av = nullptr;
    class_attr_attr_getvalueof(c, S("a2"), S("new"), &ac, &av);
    EXPECT_EQ(ac, 1) << "new rules: one quoted symbol";
    sysmem_freeptr(av);
    class_free(c);
}

// A setting asked for while others wait, and found missing, is found once
// declared: through either reader, declared on this thread or another, and on
// attributes made again and again (one may come at the address of the last).
TEST(AttrSettings, ASettingFoundMissingIsFoundOnceDeclared)
{
    enum reader { by_value, by_record };
    // Answers -1 for a missing setting. The declared values are the round numbers 0 to 3, so -1
    // cannot be confused with any of them.
    auto read = [](vekclass *c, reader r) -> t_atom_long {
        if (r == by_record) {
            _attr *s = (_attr *)class_attr_attr_get(c, S("mode"), S("late"));
            return s && s->ownc ? atom_getlong(s->ownv) : -1;
        }
        long ac = 0;
        atom *av = nullptr;
        t_vek_err err = class_attr_attr_getvalueof(c, S("mode"), S("late"), &ac, &av);
        t_atom_long v = err == VEK_ERR_NONE && ac ? atom_getlong(av) : -1;
        sysmem_freeptr(av);
        return v;
    };
    for (reader r : {by_value, by_record})
        for (bool elsewhere : {false, true})
            for (int round = 0; round < 4; round++) {
                vekclass *c = class_new("attrtest_missing", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
                class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
                // "label" is declared and not asked for, so a declaration is waiting when "late"
                // is looked for and found missing.
                class_attr_addattr_parse(c, "mode", "label", S("symbol"), 0, "Mode");
                EXPECT_EQ(read(c, r), -1);
                // The second question may be answered from what the first one found, and that
                // remembered answer must not outlive the declaration that follows.
                EXPECT_EQ(read(c, r), -1) << "asked again";
                auto declare = [c, round] {
                    // The value is the number of the round, so an answer left over from an earlier
                    // attribute of the same name would be seen as wrong.
                    class_attr_addattr_parse(c, "mode", "late", S("long"), 0, std::to_string(round).c_str());
                };
                if (elsewhere)
                    std::thread(declare).join();
                else
                    declare();
                EXPECT_EQ(read(c, r), round) << "reader " << r << (elsewhere ? ", declared on another thread" : "");
                class_free(c);
            }
}

// Settings still waiting are made once, whichever threads ask for them
// together, one by name or all at once.
TEST(AttrSettings, WaitingSettingsAreMadeOnceForThreadsAskingTogether)
{
    vekclass *c = class_new("attrtest_threads", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    std::vector<symbol *> names;
    for (int i = 0; i < 16; i++) {
        names.push_back(S(("s" + std::to_string(i)).c_str()));
        class_attr_addattr_parse(c, "mode", names.back()->name, S("long"), 0, std::to_string(i).c_str());
    }
    std::vector<std::vector<void *>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); t++)
        threads.emplace_back([&, t] {
            // Thread 0 files everything at once while the other three ask name by name, so both
            // ways of making the records meet.
            if (t == 0)
                attr_settings(class_attr_get(c, S("mode")));
            for (size_t i = 0; i < names.size(); i++) /* each thread in its own order */
                seen[t].push_back(class_attr_attr_get(c, S("mode"), names[(i * (2 * t + 1)) % names.size()]));
            // The answers are put back into the order of the names, so the four lists can be
            // compared directly.
            std::vector<void *> byname(names.size());
            for (size_t i = 0; i < names.size(); i++)
                byname[(i * (2 * t + 1)) % names.size()] = seen[t][i];
            seen[t] = byname;
        });
    for (auto &th : threads)
        th.join();
    for (size_t t = 1; t < seen.size(); t++)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    for (size_t i = 0; i < names.size(); i++) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(((_attr *)seen[0][i])->ownv[0].a_w.w_long, (t_atom_long)i);
    }
    class_free(c);
}

namespace {
void plain_method(void *) {}
} // namespace

TEST(AttrSticky, LaterDeclarationsGetTheSettingUntilCleared)
{
    vekclass *c = class_new("attrtest_sticky", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("before", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    // The setting object is named "x" but is filed under "category", the name passed to
    // class_sticky, as the lookups below show.
    EXPECT_EQ(class_sticky(c, S("sticky_attr"), S("category"), (object *)attribute_new_parse("x", S("symbol"), 0, "Behavior")),
              VEK_ERR_NONE);
    class_addattr(c, attr_offset_new("during", S("long"), 0, nullptr, nullptr, offsetof(thing, al)));
    class_sticky(c, S("sticky_method"), S("undocumented"), (object *)attribute_new_long("undocumented", S("long"), 0, 1));
    class_addmethod(c, (method)plain_method, "hush", ATOM_CANT, 0);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), S("category")), VEK_ERR_NONE);
    // Clearing a second time fails because nothing is left under the name. A null name clears
    // whatever is sticky for that kind.
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), S("category")), VEK_ERR_GENERIC);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_method"), nullptr), VEK_ERR_NONE);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_method"), S("all")), VEK_ERR_GENERIC);
    class_addattr(c, attr_offset_new("after", S("long"), 0, nullptr, nullptr, offsetof(thing, f64)));
    class_addmethod(c, (method)plain_method, "loud", ATOM_CANT, 0);

    // Only "during" was added while the setting was sticky, so the attributes added before and
    // after it do not have it.
    EXPECT_EQ(class_attr_attr_get(c, S("before"), S("category")), nullptr);
    ASSERT_NE(class_attr_attr_get(c, S("during"), S("category")), nullptr);
    EXPECT_EQ(class_attr_attr_get(c, S("after"), S("category")), nullptr);
    thing *x = (thing *)object_alloc(c);
    long ac = 0;
    atom *av = nullptr;
    class_attr_attr_getvalueof(c, S("during"), S("category"), &ac, &av);
    EXPECT_EQ(text_of(ac, av), "Behavior");
    sysmem_freeptr(av);
    // For methods the setting becomes an attribute of the method's object, so it is read with the
    // object calls and not with the class attribute calls.
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("hush")), S("undocumented")), 1);
    EXPECT_EQ(object_attr_get(class_getmethod_object(c, S("loud")), S("undocumented")), nullptr);

    EXPECT_EQ(class_sticky(nullptr, S("sticky_attr"), S("a"), (object *)x), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(class_sticky(c, S("sticky_attr"), S("a"), nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_other"), nullptr), VEK_ERR_GENERIC);

    // the same on one instance
    object_sticky(x, S("sticky_attr"), S("label"), (object *)attribute_new_parse("label", S("symbol"), 0, "Mine"));
    object_addattr(x, attribute_new_long("extra", S("long"), 0, 3));
    EXPECT_NE(object_attr_attr_get(x, S("extra"), S("label")), nullptr);
    EXPECT_EQ(object_sticky_clear(x, S("sticky_attr"), nullptr), VEK_ERR_NONE);
    EXPECT_EQ(object_sticky_clear(x, S("sticky_attr"), nullptr), VEK_ERR_GENERIC);
    object_free(x);
    class_free(c);
}

// Sticky method settings wait until a method's object is first asked for:
// one made earlier takes them at once, a method added twice keeps what each
// addition was given, and a class freed with settings still waiting frees
// them.
TEST(AttrSticky, MethodSettingsWaitForTheMethodObject)
{
    vekclass *c = class_new("attrtest_stickylate", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)plain_method, "early", ATOM_CANT, 0);
    // Asking for the method object now creates it before the setting becomes sticky, so the
    // setting cannot wait and must be put on this object when the method is added again.
    object *early = class_getmethod_object(c, S("early"));
    class_sticky(c, S("sticky_method"), S("undocumented"), (object *)attribute_new_long("undocumented", S("long"), 0, 1));
    class_addmethod(c, (method)plain_method, "early", ATOM_CANT, 0);
    class_addmethod(c, (method)plain_method, "twice", ATOM_CANT, 0);
    class_addmethod(c, (method)plain_method, "waiting", ATOM_CANT, 0);
    class_sticky_clear(c, S("sticky_method"), nullptr);
    // By now nothing is sticky, but the setting given at the first addition of "twice" must
    // survive the second.
    class_addmethod(c, (method)plain_method, "twice", ATOM_CANT, 0);
    EXPECT_EQ(object_attr_getlong(early, S("undocumented")), 1) << "an existing method object takes it at once";
    EXPECT_EQ(class_getmethod_object(c, S("early")), early);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("twice")), S("undocumented")), 1);
    EXPECT_EQ(class_getmethod_object(c, S("nomethod")), nullptr);
    class_free(c); /* "waiting" never had its object made */
}

// Methods added while the sticky settings stay the same share one set of
// copies, yet each method's object reads the settings as they were when its
// method was added: after a new setting, after clearing, and after the
// class's setting object was changed in place.
TEST(AttrSticky, MethodObjectsReadTheSettingsOfTheirMethodsAddition)
{
    vekclass *c = class_new("attrtest_stickyshare", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    // The pointer is kept because the setting's value is changed in place further down, after the
    // class has been given the object.
    _attr *level = attribute_new_long("level", S("long"), 0, 1);
    class_sticky(c, S("sticky_method"), S("level"), (object *)level);
    class_addmethod(c, (method)plain_method, "one", ATOM_CANT, 0);
    class_addmethod(c, (method)plain_method, "two", ATOM_CANT, 0);
    atom two = A(2);
    // With a null object the value goes into the attribute itself. Methods one and two were added
    // while it was 1 and must keep reading 1; three, added afterwards, reads 2.
    object_method(level, S("set_default"), nullptr, (void *)(t_ptr_int)1, &two);
    class_addmethod(c, (method)plain_method, "three", ATOM_CANT, 0);
    // A new object under the same name takes the place of the earlier one, so "five" gets 5 and
    // not 2.
    class_sticky(c, S("sticky_method"), S("level"), (object *)attribute_new_long("level", S("long"), 0, 5));
    class_addmethod(c, (method)plain_method, "five", ATOM_CANT, 0);
    class_sticky_clear(c, S("sticky_method"), nullptr);
    class_addmethod(c, (method)plain_method, "none", ATOM_CANT, 0);
    // The methods are asked for in a different order from their addition, so a method object made
    // late must not pick up the settings in force at that moment.
    struct { const char *method; t_atom_long level; bool has; } cases[] = {
        {"five", 5, true}, {"one", 1, true}, {"three", 2, true}, {"two", 1, true}, {"none", 0, false},
    };
    for (auto &k : cases) {
        object *mo = class_getmethod_object(c, S(k.method));
        ASSERT_NE(mo, nullptr) << k.method;
        EXPECT_EQ(object_attr_get(mo, S("level")) != nullptr, k.has) << k.method;
        EXPECT_EQ(object_attr_getlong(mo, S("level")), k.level) << k.method;
        EXPECT_EQ(class_getmethod_object(c, S(k.method)), mo);
    }
    // Added once method objects exist and never asked for, so freeing the class also has to deal
    // with a method that has no object.
    class_addmethod(c, (method)plain_method, "later", ATOM_CANT, 0);
    class_free(c);
}

TEST(AttrInstance, AddHideDeleteAndNames)
{
    Watched w;
    thing *x = w.t;
    // The instance attribute carries 77 in itself, and the class field l stays 0. That is why 0
    // can be read again once the attribute is deleted.
    _attr *mine = attribute_new_long("l", S("long"), 0, 77); // hides the class attribute
    EXPECT_EQ(object_addattr(x, mine), VEK_ERR_NONE);
    EXPECT_EQ(w.log().back(), "attr_added");
    EXPECT_EQ(w.l->data->back(), mine);
    EXPECT_EQ(object_attr_getlong(x, S("l")), 77);
    EXPECT_EQ(object_attr_instanceattr(x, S("l")), 1);
    EXPECT_EQ(object_attr_instanceattr(x, S("c")), 0);
    // With no atoms the attribute is still created, just without a value.
    EXPECT_EQ(object_addattr_atoms(x, S("extra"), S("long"), 0, 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(object_addattr_parse(x, "words", S("symbol"), 0, "one two"), VEK_ERR_NONE);
    EXPECT_EQ(value_of(x, "words"), "one two");
    thing *other = thing_new();
    EXPECT_EQ(object_attr_getlong(other, S("words")), 0);
    object_free(other);

    long n = 0;
    symbol **names = nullptr;
    // The names of the class come first and the object's own after them. "l" is on both sides but
    // is listed once, so 14 and the two new names make 16.
    object_attr_getnames(x, &n, &names);
    std::vector<std::string> got;
    for (long i = 0; i < n; i++)
        got.push_back(names[i]->name);
    sysmem_freeptr(names);
    EXPECT_EQ(got.size(), 16u); // 14 class attributes, "l" once, then "extra" and "words"
    EXPECT_EQ(got.front(), "c");
    EXPECT_EQ(got.back(), "words");

    EXPECT_EQ(object_deleteattr(x, S("l")), VEK_ERR_NONE);
    EXPECT_EQ(w.log().back(), "attr_deleted");
    EXPECT_EQ(object_attr_getlong(x, S("l")), 0); // the class field again
    EXPECT_EQ(object_deleteattr(x, S("c")), VEK_ERR_GENERIC); // a class attribute stays
    // Chucking takes the attribute off the object without freeing it, so its pointer is fetched
    // beforehand and the test frees it.
    _attr *kept = (_attr *)object_attr_get(x, S("extra"));
    EXPECT_EQ(object_chuckattr(x, S("extra")), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_get(x, S("extra")), nullptr);
    object_free(kept);
}

TEST(AttrState, DisabledInvisibleAndEnumerations)
{
    Watched w;
    thing *x = w.t;
    vekclass *c = thing_class();
    // These settings go on the shared class. The last two lines of the test set them back to 0,
    // using the second atom of flags, so that later tests find f32 visible and enabled.
    class_attr_addattr_parse(c, "f32", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "f32", "disabled", S("long"), 0, "1");

    EXPECT_EQ(object_attr_setdisabled(x, S("missing"), 1), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_setdisabled(x, S("l"), 1), VEK_ERR_NONE);
    EXPECT_EQ(w.log().back(), "attr_setdisabled");
    EXPECT_EQ(w.l->data->back(), object_attr_get(x, S("l")));
    // The object's flags are kept in a table stored under "disabledattrs", with the attribute's
    // name as the key and the flag as the value.
    void *table = nullptr;
    ASSERT_EQ(object_obex_lookup(x, S("disabledattrs"), &table), VEK_ERR_NONE);
    t_atom_long flag = 0;
    EXPECT_EQ(hashtab_lookuplong((_hashtab *)table, S("l"), &flag), VEK_ERR_NONE);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(object_attr_getdisabled(x, S("l")), 1);
    EXPECT_EQ(object_attr_disabled(x, S("c")), 0);
    EXPECT_EQ(object_attr_getdisabled(x, S("f32")), 1); // from the class setting
    object_attr_setdisabled(x, S("f32"), 0);            // the instance overrides it
    EXPECT_EQ(object_attr_getdisabled(x, S("f32")), 0);

    EXPECT_EQ(object_attr_getinvisible(x, S("f32")), 1);
    // An attribute that is invisible is not offered for inspection either.
    EXPECT_EQ(object_attr_inspectable(x, S("f32")), 0);
    object_attr_setinvisible(x, S("f32"), 0);
    EXPECT_EQ(object_attr_getinvisible(x, S("f32")), 0);
    object_attr_setinvisible(x, S("l"), 1);
    EXPECT_EQ(object_attr_getinvisible(x, S("l")), 1);
    EXPECT_EQ(object_attr_setinvisible(x, S("missing"), 1), VEK_ERR_GENERIC);

    // ac starts at 5, so the 0 must come from the call. Asking when nothing was set is a success
    // with no atoms and not an error.
    long ac = 5;
    atom *av = nullptr;
    EXPECT_EQ(object_attr_getenumenabled(x, S("l"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    // Flags are brought to 0 or 1 when they are kept, so the 7 reads back as 1.
    atom flags[] = {A(1), A(0), A(7)};
    EXPECT_EQ(object_attr_setenumenabled(x, S("l"), 3, flags), VEK_ERR_NONE);
    ASSERT_EQ(object_attr_getenumenabled(x, S("l"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "1 0 1");
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_setenumenabled(x, S("missing"), 3, flags), VEK_ERR_GENERIC);
    class_attr_attr_setvalueof(c, S("f32"), S("invisible"), 1, flags + 1);
    class_attr_attr_setvalueof(c, S("f32"), S("disabled"), 1, flags + 1);
}

// Instances shown alike share their visibility: each still answers only for
// itself, whatever order the names were set in and however often they switch.
TEST(AttrState, InvisibleStaysPerInstance)
{
    vekclass *c = thing_class();
    class_attr_addattr_parse(c, "f32", "invisible", S("long"), 0, "1");
    thing *x[3] = {thing_new(), thing_new(), thing_new()};
    const char *names[] = {"f32", "l", "c"};
    // The rows are the three things and the columns f32, l and c. The first column starts at 1
    // because the class setting hides f32 until an instance says otherwise.
    long expect[3][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};   /* f32 hidden by the class */
    struct step {
        int who;
        int name;
        long flag;
    } steps[] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 1}, {2, 2, 1}, {0, 0, 1},
                 {0, 0, 0}, {2, 2, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {0, 2, 1}};
    for (const step &s : steps) {
        EXPECT_EQ(object_attr_setinvisible(x[s.who], S(names[s.name]), s.flag), VEK_ERR_NONE);
        expect[s.who][s.name] = s.flag;
        // The complete grid is checked after every step, so a change that leaks to another
        // instance or another name is seen at the step that caused it.
        for (int i = 0; i < 3; i++)
            for (int n = 0; n < 3; n++)
                EXPECT_EQ(object_attr_getinvisible(x[i], S(names[n])), expect[i][n])
                    << "thing " << i << " " << names[n] << " after thing " << s.who << " set " << names[s.name];
    }
    // enumerations set alike, then apart, and cleared back to the attribute's
    atom on[] = {A(1), A(0), A(1)}, other[] = {A(0), A(2)};
    object_attr_setenumenabled(x[0], S("l"), 3, on);
    object_attr_setenumenabled(x[1], S("l"), 3, on);
    object_attr_setenumenabled(x[1], S("c"), 2, other);
    object_attr_setenumenabled(x[0], S("l"), 2, other);
    object_attr_setenumenabled(x[2], S("l"), 3, on);
    object_attr_setenumenabled(x[2], S("l"), 0, nullptr);
    const char *enums[3][2] = {{"0 1", ""}, {"1 0 1", "0 1"}, {"", ""}};
    for (int i = 0; i < 3; i++)
        for (int n = 0; n < 2; n++) {
            long ac = 0;
            atom *av = nullptr;
            EXPECT_EQ(object_attr_getenumenabled(x[i], S(n ? "c" : "l"), &ac, &av), VEK_ERR_NONE);
            EXPECT_EQ(text_of(ac, av), enums[i][n]) << "thing " << i << (n ? " c" : " l");
            sysmem_freeptr(av);
        }
    EXPECT_EQ(object_attr_getinvisible(x[1], S("l")), expect[1][1]) << "an enumeration leaves the visibility alone";
    for (thing *t : x)
        object_free(t);

    // threads setting different names of one instance keep every change
    thing *y = thing_new();
    std::vector<std::thread> threads;
    // Each thread has a name of its own, but all of them change the state of one object, so an
    // update built on an old copy of that state would undo another thread's last setting.
    for (int n = 0; n < 3; n++)
        threads.emplace_back([y, &names, n] {
            for (int k = 0; k < 200; k++)
                object_attr_setinvisible(y, S(names[n]), (k + n) % 2);
            // The last write fixes the expected end: only names[1], which is l, stays hidden,
            // however the 200 switches before it fell together.
            object_attr_setinvisible(y, S(names[n]), n == 1);
        });
    for (std::thread &t : threads)
        t.join();
    for (int n = 0; n < 3; n++)
        EXPECT_EQ(object_attr_getinvisible(y, S(names[n])), n == 1 ? 1L : 0L) << names[n];
    object_free(y);
    atom off = A(0);
    class_attr_attr_setvalueof(c, S("f32"), S("invisible"), 1, &off);
}

// The object's own "disabled" settings of class attributes, held beside the
// class's, read by the list as one by one: over a class setting, where the
// class has none, and for names the object holds other settings of only.
TEST(AttrState, ListsReadTheObjectsOwnSettings)
{
    vekclass *c = class_new("attrtest_ownsettings", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    const char *names[] = {"a", "b", "d", "e", "g"};
    for (const char *n : names)
        class_addattr(c, attr_offset_new(n, S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_attr_addattr_parse(c, "a", "disabled", S("long"), 0, "1");
    class_attr_addattr_parse(c, "b", "disabled", S("long"), 0, "1");
    const struct {
        const char *name, *setting, *value;
    } own[] = {
        {"b", "disabled", "0"},   /* over the class's 1 */
        {"d", "disabled", "1"},   /* the class has none */
        {"e", "order", "3"},      /* a holder without the setting */
    };
    // With the object's own settings in place, a keeps the class's 1, b is 0 over the class's 1, d
    // is 1 on its own, e has only an "order" and falls back to no setting, g has none at all, and
    // -1 marks the missing name.
    const long expected[] = {1, 0, 1, 0, 0, -1};
    thing *x = (thing *)object_alloc(c);
    for (int round = 0; round < 2; round++) {   /* without holders, then with them */
        if (round)
            for (const auto &o : own)
                object_attr_addattr_parse(x, o.name, o.setting, S("long"), 0, o.value);
        std::vector<symbol *> asked;
        for (const char *n : names)
            asked.push_back(S(n));
        asked.push_back(S("missing"));
        // Filled with 7, which is not a valid answer here, so an entry the list call did not write
        // would be noticed.
        std::vector<long> flags(asked.size(), 7);
        object_attr_getdisabled_list(x, (long)asked.size(), asked.data(), flags.data());
        for (size_t i = 0; i < asked.size(); i++) {
            // The single call has no way to say that an attribute is missing, so the -1 that the
            // list gives is worked out here with a separate lookup.
            long one = object_attr_get(x, asked[i]) ? object_attr_getdisabled(x, asked[i]) : -1;
            EXPECT_EQ(flags[i], one) << "round " << round << " " << asked[i]->name;
            if (round) {
                EXPECT_EQ(flags[i], expected[i]) << asked[i]->name;
            }
        }
    }
    // the first flag makes the object's table, later ones fill it
    EXPECT_EQ(object_attr_setdisabled(x, S("g"), 1), VEK_ERR_NONE);
    // The 0 for "a" must be stored like the 1 for "g", because it overrides the class's 1. That is
    // why the table holds two entries.
    EXPECT_EQ(object_attr_setdisabled(x, S("a"), 0), VEK_ERR_NONE);
    void *table = nullptr;
    ASSERT_EQ(object_obex_lookup(x, S("disabledattrs"), &table), VEK_ERR_NONE);
    EXPECT_EQ(hashtab_getsize((_hashtab *)table), 2);
    symbol *both[] = {S("g"), S("a")};
    long flags[2] = {7, 7};
    object_attr_getdisabled_list(x, 2, both, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    object_free(x);
}

// The list forms answer as the calls one by one: the same flags and the same
// first error, with names missing, repeated or null among them.
// The lists answer for the classes as they stand: another class asked the
// same list, a class attribute added and deleted between two calls with the
// same list, and an instance attribute over the class attribute of its name.
TEST(AttrState, ListsFollowTheClassAsItChanges)
{
    vekclass *c = class_new("attrtest_lists_c", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    vekclass *d = class_new("attrtest_lists_d", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    for (vekclass *k : {c, d})
        class_addattr(k, attr_offset_new("p", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_addattr(d, attr_offset_new("q", S("long"), 0, nullptr, nullptr, offsetof(thing, custom)));
    class_attr_addattr_parse(d, "q", "disabled", S("long"), 0, "1");
    class_attr_addattr_parse(d, "q", "invisible", S("long"), 0, "0");
    thing *x = (thing *)object_alloc(c), *y = (thing *)object_alloc(d);
    // The third name is null, and the list must answer -1 for it, as for a name that is missing.
    symbol *asked[] = {S("p"), S("q"), nullptr}, *shown[] = {S("p"), S("q")};
    /* q's disabled flag (-1: missing), the list's answer when hiding both, q hidden after */
    auto expect = [&](thing *o, long qflag, t_vek_err hidden, long qhidden, const char *step) {
        long flags[3] = {7, 7, 7};
        object_attr_getdisabled_list(o, 3, asked, flags);
        EXPECT_EQ(flags[0], 0) << step;
        EXPECT_EQ(flags[1], qflag) << step;
        EXPECT_EQ(flags[2], -1) << step;
        // Hiding both names when q does not exist answers an error. Showing both again at the end
        // of the lambda puts the object back, so the next step starts from visible attributes.
        EXPECT_EQ(object_attr_setinvisible_list(o, 2, shown, 1), hidden) << step;
        EXPECT_EQ(object_attr_getinvisible(o, S("q")), qhidden) << step;
        object_attr_setinvisible_list(o, 2, shown, 0);
    };
    expect(x, -1, VEK_ERR_GENERIC, 0, "a class without q");
    expect(y, 1, VEK_ERR_NONE, 1, "a class with q");
    // c now gets the q it did not have when the same list was asked a moment ago, so the list's
    // answers may not be remembered across a change of the class.
    class_addattr(c, attr_offset_new("q", S("long"), 0, nullptr, nullptr, offsetof(thing, custom)));
    class_attr_addattr_parse(c, "q", "disabled", S("long"), 0, "1");
    expect(x, 1, VEK_ERR_NONE, 1, "q added");
    class_deleteattr(c, S("q"));
    expect(x, -1, VEK_ERR_GENERIC, 0, "q deleted");
    // The object's own q has no "disabled" setting, so the flag is 0 although the class's q says
    // 1: the instance attribute hides the class one together with its settings.
    object_addattr(y, attribute_new_long("q", S("long"), 0, 0));
    object_attr_addattr_parse(y, "q", "invisible", S("long"), 0, "1");
    expect(y, 0, VEK_ERR_NONE, 1, "the instance's q over the class's");
    // invisibility read where no state is kept: the instance's attribute, then the object's own setting
    thing *own = (thing *)object_alloc(d), *set = (thing *)object_alloc(d), *plain = (thing *)object_alloc(d);
    object_addattr(own, attribute_new_long("q", S("long"), 0, 0));
    object_attr_addattr_parse(own, "q", "invisible", S("long"), 0, "1");
    object_attr_addattr_parse(set, "q", "invisible", S("long"), 0, "1");
    EXPECT_EQ(object_attr_getinvisible(own, S("q")), 1);
    EXPECT_EQ(object_attr_getinvisible(set, S("q")), 1);
    EXPECT_EQ(object_attr_getinvisible(plain, S("q")), 0);
    EXPECT_EQ(object_attr_getinvisible(plain, S("missing")), 0);
    for (thing *o : {own, set, plain})
        object_free(o);
    object_free(x);
    object_free(y);
    class_free(c);
    class_free(d);
}

TEST(AttrState, ListsAnswerAsTheCallsOneByOne)
{
    vekclass *c = thing_class();
    class_attr_addattr_parse(c, "f32", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "f64", "disabled", S("long"), 0, "1");
    const char *all[] = {"c", "l", "f32", "f64", "s", "missing"};
    // The cases run one after the other on the same objects, so each list starts from the state
    // the ones before it left behind.
    struct listcase {
        std::vector<const char *> names; /* null stands for a null name */
        long flag;
    } cases[] = {
        {{}, 1},
        {{"l", "c"}, 1},
        {{"f32", "missing", "l"}, 0},
        {{"c", "c", "s", "f32"}, 1},
        {{nullptr, "l"}, 1},
        {{"missing"}, 0},
        {{"s", "f32", "c", "l", "f64"}, 0},
        {{"f64", "s"}, 1},
        {{"l", "c"}, 0},
        {{"l", "c"}, 1},
    };
    thing *listed = thing_new(), *single = thing_new();
    thing *twin = thing_new(); // given the same lists: each from the same set as listed
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++) {
        const listcase &lc = cases[k];
        std::vector<symbol *> names;
        t_vek_err first = VEK_ERR_NONE;
        for (const char *n : lc.names) {
            names.push_back(n ? S(n) : nullptr);
            // A null name is not passed to the single call; the test counts it as the generic
            // error, which the list is expected to return for it.
            t_vek_err err = n ? object_attr_setinvisible(single, S(n), lc.flag) : (t_vek_err)VEK_ERR_GENERIC;
            if (err != VEK_ERR_NONE && first == VEK_ERR_NONE)
                first = err;
        }
        EXPECT_EQ(object_attr_setinvisible_list(listed, (long)names.size(), names.data(), lc.flag), first)
            << "case " << k;
        for (const char *n : all)
            EXPECT_EQ(object_attr_getinvisible(listed, S(n)), object_attr_getinvisible(single, S(n)))
                << "case " << k << " " << n;
        // the same list again on the twin, and on fresh objects from the empty set with either flag,
        object_attr_setinvisible_list(twin, (long)names.size(), names.data(), lc.flag);
        for (const char *n : all)
            EXPECT_EQ(object_attr_getinvisible(twin, S(n)), object_attr_getinvisible(single, S(n)))
                << "twin, case " << k << " " << n;
        // and as the last one: another name in front
        std::vector<symbol *> swapped = names;
        // Only the first name is exchanged, for "s" or, if it is "s" already, for "l". The list
        // keeps its length and its other names, so a list recognised by less than its full
        // contents would give wrong answers.
        if (!swapped.empty())
            swapped[0] = S(swapped[0] == S("s") ? "l" : "s");
        const std::pair<const std::vector<symbol *> *, long> freshlists[] = {
            {&names, lc.flag}, {&names, 1 - lc.flag}, {&swapped, 1 - lc.flag}};
        for (const auto &fl : freshlists) {
            const std::vector<symbol *> &list = *fl.first;
            // Two new objects take the list and the single calls from the empty state, once with
            // the case's flag and twice with the opposite one.
            thing *fresh = thing_new(), *freshsingle = thing_new();
            object_attr_setinvisible_list(fresh, (long)list.size(), list.data(), fl.second);
            for (symbol *n : list)
                if (n)
                    object_attr_setinvisible(freshsingle, n, fl.second);
            for (const char *n : all)
                EXPECT_EQ(object_attr_getinvisible(fresh, S(n)), object_attr_getinvisible(freshsingle, S(n)))
                    << "fresh, flag " << fl.second << ", case " << k << " " << n;
            object_free(fresh);
            object_free(freshsingle);
        }
        // the disabled flags of both, read by the list and one by one
        if (k % 2)
            for (symbol *n : names)
                if (n)
                    object_attr_setdisabled(listed, n, lc.flag);
        std::vector<symbol *> asked;
        for (const char *n : all)
            asked.push_back(S(n));
        asked.push_back(nullptr);
        std::vector<long> flags(asked.size(), 7);
        object_attr_getdisabled_list(listed, (long)asked.size(), asked.data(), flags.data());
        for (size_t i = 0; i < asked.size(); i++) {
            long one = asked[i] && object_attr_get(listed, asked[i]) ? object_attr_getdisabled(listed, asked[i]) : -1;
            EXPECT_EQ(flags[i], one) << "case " << k << " " << (asked[i] ? asked[i]->name : "(null)");
        }
    }
    // A count without an array of names is refused with the code for a bad pointer.
    EXPECT_EQ(object_attr_setinvisible_list(listed, 2, nullptr, 1), VEK_ERR_INVALID_PTR);
    object_attr_setdisabled(listed, S("f64"), 0);
    symbol *f64 = S("f64");
    long flag = 7;
    object_attr_getdisabled_list(listed, 1, &f64, &flag);
    EXPECT_EQ(flag, 0) << "the instance's flag over the class's";
    object_free(listed);
    object_free(single);
    object_free(twin);

    // more contents than a thread remembers, taken in turn, each read back as set
    thing *x = thing_new();
    for (int round = 0; round < 3; round++)
        for (int k = 0; k < 12; k++) {
            atom flags[5];
            std::string text;
            for (int i = 0; i < 5; i++) {
                // The five flags are the low bits of k, lowest first, so each of the twelve
                // contents is different: k = 5 gives 1 0 1 0 0. Even k goes to c and odd k to l.
                flags[i] = A((k >> i) & 1);
                text += std::string(i ? " " : "") + ((k >> i) & 1 ? "1" : "0");
            }
            ASSERT_EQ(object_attr_setenumenabled(x, S(k % 2 ? "l" : "c"), 5, flags), VEK_ERR_NONE);
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(object_attr_getenumenabled(x, S(k % 2 ? "l" : "c"), &ac, &av), VEK_ERR_NONE);
            EXPECT_EQ(text_of(ac, av), text) << "round " << round << " contents " << k;
            sysmem_freeptr(av);
        }
    object_free(x);
    // f32 and f64 belong to the shared class, so their flags go back to 0 for the tests that
    // follow.
    atom off = A(0);
    class_attr_attr_setvalueof(c, S("f32"), S("invisible"), 1, &off);
    class_attr_attr_setvalueof(c, S("f64"), S("disabled"), 1, &off);
}

TEST(AttrState, SettingsReadByListAnswerAsOneByOne)
{
    vekclass *c = class_new("attrtest_settinglist", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("held", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_addattr(c, attr_offset_new("bare", S("long"), 0, nullptr, nullptr, offsetof(thing, custom)));
    class_attr_addattr_parse(c, "held", "one", S("long"), 0, "7");
    class_attr_addattr_parse(c, "held", "pair", S("atom"), 0, "lo 2.5");
    class_attr_addattr_parse(c, "held", "many", S("atom"), 0, "a b c d e");
    class_attr_addattr_parse(c, "held", "mine", S("long"), 0, "1");
    // plain has nothing but the class's settings. own gets a "mine" of three atoms over the
    // class's single one, and an "extra" that the class does not have.
    thing *plain = (thing *)object_alloc(c), *own = (thing *)object_alloc(c);
    atom mine[3] = {A(4), A(5), A(6)};
    ASSERT_EQ(object_attr_attr_setvalueof(own, S("held"), S("mine"), 3, mine), VEK_ERR_NONE);
    ASSERT_EQ(object_attr_attr_setvalueof(own, S("held"), S("extra"), 1, mine), VEK_ERR_NONE);
    struct listcase {
        const char *attr;
        std::vector<const char *> settings; /* null stands for a null name */
    } cases[] = {
        {"held", {"one", "pair", "many", "mine", "extra"}},
        {"held", {"missing", nullptr, "one", "one"}},
        {"bare", {"one", "pair"}},
        {"missing", {"one"}},
    };
    for (thing *x : {plain, own})
        for (const listcase &lc : cases)
            for (bool room : {true, false}) {
                const long n = (long)lc.settings.size();
                std::vector<symbol *> names;
                for (const char *s : lc.settings)
                    names.push_back(s ? S(s) : nullptr);
                // Two atoms of room for each setting, side by side: setting i owns the entries 2i
                // and 2i + 1. "pair" fits there, while the five atoms of "many" must come in a
                // block of their own.
                std::vector<atom> space(2 * (size_t)n);
                std::vector<long> ac(n);
                std::vector<atom *> av(n);
                // 99 is put in first, so an entry for which no result was written cannot pass as
                // an answer.
                std::vector<t_vek_err> err(n, (t_vek_err)99);
                for (long i = 0; i < n; i++) {
                    ac[i] = room ? 2 : 0;
                    av[i] = room ? &space[2 * (size_t)i] : nullptr;
                }
                object_attr_attr_getvalueof_list(x, S(lc.attr), n, names.data(), ac.data(), av.data(), err.data());
                for (long i = 0; i < n; i++) {
                    atom oneroom[2];
                    long oac = room ? 2 : 0;
                    atom *oav = room ? oneroom : nullptr;
                    // The single call gets the same amount of room as the list's entry, so the
                    // error, the atoms and the choice between room and new block can be compared
                    // one to one.
                    t_vek_err oerr = object_attr_attr_getvalueof(x, S(lc.attr), names[i], &oac, &oav);
                    std::string at = std::string(x == own ? "own " : "plain ") + lc.attr + " " +
                                     (lc.settings[i] ? lc.settings[i] : "(null)") + (room ? " in room" : "");
                    EXPECT_EQ(err[i], oerr) << at;
                    if (oerr != VEK_ERR_NONE)
                        continue;
                    EXPECT_EQ(text_of(ac[i], av[i]), text_of(oac, oav)) << at;
                    EXPECT_EQ(av[i] == &space[2 * (size_t)i], oav == oneroom) << at << ": the room used alike";
                    // Only a value that did not land in the given room is in a block that must be
                    // freed here.
                    if (av[i] != &space[2 * (size_t)i])
                        sysmem_freeptr(av[i]);
                    if (oav != oneroom)
                        sysmem_freeptr(oav);
                }
            }
    symbol *one = S("one");
    t_vek_err err = VEK_ERR_NONE;
    // Without arrays for the counts and values the call can still report, so the error array has
    // to show the bad pointer.
    object_attr_attr_getvalueof_list(plain, S("held"), 1, &one, nullptr, nullptr, &err);
    EXPECT_EQ(err, VEK_ERR_INVALID_PTR);
    object_attr_attr_getvalueof_list(plain, S("held"), 1, nullptr, nullptr, nullptr, &err); /* nothing asked */
    object_free(plain);
    object_free(own);
    class_free(c);
}

TEST(AttrTests, InspectorQuestionsFromFlagsAndSettings)
{
    vekclass *c = class_new("attrtest_tests", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    // All ten attributes point to the same field whatever their type, because the questions asked
    // here depend on type, flags and settings and not on values.
    struct { const char *name, *type; long flags; const char *setting; } decl[] = {
        {"plain", "long", 0, nullptr},           {"ratio", "float32", 0, nullptr},
        {"gain", "atom_float", 0, nullptr},      {"flag", "char", 0, nullptr},
        {"word", "symbol", 0, nullptr},          {"secret", "long", ATTR_GET_OPAQUE_USER, nullptr},
        {"aliased", "long", 0, "alias"},         {"dyn", "long", 0, "dynamicattr"},
        {"once", "long", 0, "unique"},           {"boxy", "long", 0, "jboxattr"},
    };
    for (auto &d : decl) {
        class_addattr(c, attr_offset_new(d.name, S(d.type), d.flags, nullptr, nullptr, offsetof(thing, l)));
        if (d.setting)
            class_attr_addattr_parse(c, d.name, d.setting, S("long"), 0, "1");
    }
    thing *x = (thing *)object_alloc(c);
    // numeric answers 1 for the integer types, 2 for the float types and 0 otherwise. Hidden from
    // the user, an alias or a dynamic attribute is not inspectable, while "unique" and "jboxattr"
    // do not affect that. A missing name answers 0 throughout.
    struct { const char *name; long inspectable, numeric, unique, jbox; } cases[] = {
        {"plain", 1, 1, 0, 0}, {"ratio", 1, 2, 0, 0}, {"gain", 1, 2, 0, 0}, {"flag", 1, 1, 0, 0},
        {"word", 1, 0, 0, 0},  {"secret", 0, 1, 0, 0}, {"aliased", 0, 1, 0, 0}, {"dyn", 0, 1, 0, 0},
        {"once", 1, 1, 1, 0},  {"boxy", 1, 1, 0, 1},  {"missing", 0, 0, 0, 0},
    };
    for (auto &k : cases) {
        EXPECT_EQ(object_attr_inspectable(x, S(k.name)), k.inspectable) << k.name;
        EXPECT_EQ(object_attr_numeric(x, S(k.name)), k.numeric) << k.name;
        EXPECT_EQ(object_attr_unique(x, S(k.name)), k.unique) << k.name;
        EXPECT_EQ(object_attr_jboxattr(x, S(k.name)), k.jbox) << k.name;
    }
    _linklist *list = nullptr;
    ASSERT_EQ(object_getattrlist(x, 1, &list), VEK_ERR_NONE);
    EXPECT_EQ(linklist_getsize(list), 9); // all but the box attribute
    object_free(list);
    object_free(x);
    class_free(c);
}

TEST(AttrTests, ParameterListsFollowTheFirstObject)
{
    vekclass *c = class_new("attrtest_params", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("parameter_enable", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
    class_addattr(c, attr_offset_new("parameter_mappable", S("long"), 0, nullptr, nullptr, offsetof(thing, al)));
    class_addattr(c, attr_offset_new("range", S("float64"), 0, nullptr, nullptr, offsetof(thing, f64)));
    class_addattr(c, attr_offset_new("color", S("float64"), 0, nullptr, nullptr, offsetof(thing, af)));
    for (const char *n : {"parameter_mappable", "range"})
        class_attr_addattr_parse(c, n, "category", S("symbol"), 0, "Parameter");
    thing *x = (thing *)object_alloc(c);
    _linklist *list = linklist_new();
    // The list only refers to x and does not own it, so freeing the list leaves x alive to be
    // freed separately.
    linklist_flags(list, LINKLIST_FLAG_REFERENCE);
    EXPECT_EQ(objectlist_attr_isparam(list, S("range")), 0); // empty list
    linklist_append(list, x);
    EXPECT_EQ(objectlist_attr_isparam(list, S("range")), 1);
    EXPECT_EQ(objectlist_attr_isparam(list, S("color")), 0);
    // A parameter can be purged only while "parameter_enable" is 0. "parameter_mappable" is in the
    // same category but is an exception, and "color" is not a parameter at all.
    EXPECT_EQ(objectlist_params_purgeable(list, S("range")), 1);
    EXPECT_EQ(objectlist_params_purgeable(list, S("parameter_mappable")), 0);
    EXPECT_EQ(objectlist_params_purgeable(list, S("color")), 0);
    x->l = 1; // parameters enabled: nothing to purge
    EXPECT_EQ(objectlist_params_purgeable(list, S("range")), 0);
    _linklist *params = nullptr;
    // Kind 2 asks for parameters only, which leaves the two attributes whose category is
    // "Parameter".
    object_getattrlist(x, 2, &params);
    EXPECT_EQ(linklist_getsize(params), 2);
    object_free(params);
    object_free(list);
    object_free(x);
    class_free(c);
}

TEST(AttrLock, RecursivePerObjectMutexMadeOnFirstLock)
{
    thing *x = thing_new();
    // No mutex has been made yet, so unlocking first is an error and does not create one.
    EXPECT_EQ(object_attr_unlock(x), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_lock(x), VEK_ERR_NONE);
    // A second lock by the same thread must succeed at once. Each lock needs its own unlock, hence
    // the two below.
    EXPECT_EQ(object_attr_lock(x), VEK_ERR_NONE);
    void *m = nullptr;
    ASSERT_EQ(object_obex_lookup(x, S("attr_lock"), &m), VEK_ERR_NONE);
    EXPECT_EQ(object_classname(m), S("mutex_object"));
    EXPECT_EQ(object_attr_unlock(x), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_unlock(x), VEK_ERR_NONE);
    object_free(x); // the mutex goes with the store
}

TEST(AttrArgs, OffsetAndProcessing)
{
    // The offset is the number of arguments before the first attribute word. An "@" on its own and
    // an "@" inside a word do not start an attribute, so the fourth row gives 2.
    struct { std::vector<atom> args; long offset; } cases[] = {
        {{}, 0},
        {{A(1), A(2)}, 2},
        {{A(1), Y("@l"), A(3)}, 1},
        {{Y("@"), Y("x@y"), Y("@c"), A(1)}, 2},
        {{Y("@l")}, 0},
    };
    for (auto &k : cases)
        EXPECT_EQ(attr_args_offset((short)k.args.size(), k.args.data()), k.offset);

    thing *x = thing_new();
    // The leading 100 comes before the first attribute word and is left alone. "@l" takes 3 and
    // "@arr" takes 1 2, each up to the next attribute word. "@bogus" names no attribute and gives
    // a post, and "@s" has no values behind it.
    std::vector<atom> args = {A(100), Y("@l"), A(3), Y("@arr"), A(1), A(2), Y("@bogus"), A(5), Y("@s")};
    PostCapture posts;
    attr_args_process(x, (short)args.size(), args.data());
    EXPECT_EQ(x->l, 3);
    EXPECT_EQ(value_of(x, "arr"), "1 2");
    EXPECT_TRUE(posts.contains("no attribute \"bogus\""));
    object_free(x);
}

TEST(AttrDictionary, ArgumentsIntoADictionaryAndBack)
{
    _dictionary *d = dictionary_new();
    // The 9 in front belongs to no attribute and makes no entry, and "@none" is dropped too, so
    // "l", "arr" and "s" remain.
    std::vector<atom> args = {A(9), Y("@l"), A(4), Y("@arr"), A(1), A(2), Y("@s"), Y("word"), Y("@none")};
    attr_args_dictionary(d, (short)args.size(), args.data());
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    EXPECT_EQ(n, 3); // "none" has no values and is left out
    dictionary_freekeys(d, n, keys);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("arr"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 2);

    thing *x = thing_new();
    // c is marked but is not in the dictionary, so finding it clean afterwards shows that
    // processing cleans the whole object and not just what it set.
    object_attr_touch(x, S("c"));
    attr_dictionary_process(x, d);
    EXPECT_EQ(x->l, 4);
    EXPECT_EQ(x->s, S("word"));
    EXPECT_EQ(value_of(x, "arr"), "1 2");
    EXPECT_EQ(object_attr_modified(x, S("l")), 0); // processed attributes end clean
    EXPECT_EQ(object_attr_modified(x, S("c")), 0);

    atom one = A(1);
    dictionary_appendatom(d, S("bogus"), &one);
    PostCapture posts;
    attr_dictionary_check(x, d);
    EXPECT_TRUE(posts.contains("no attribute \"bogus\""));
    // The three known names must pass without a post, so the only line is the one about "bogus".
    EXPECT_EQ(posts.lines().size(), 1u);
    object_free(x);
    object_free(d);
}

// The count of changes that can alter a lookup moves with each of them and
// stays put while only field values are written.
TEST(AttrLookupChanges, MoveWithEveryChangeALookupCanSee)
{
    thing *x = thing_new();
    atom one;
    atom_setlong(&one, 1);
    // The changes depend on their order: "shade" must exist before it can be given a setting, the
    // setting before its value is changed, and the deletion comes after these.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"instance attribute added", [&] { object_addattr(x, attribute_new_long("shade", S("long"), 0, 0)); }},
        {"setting stored", [&] { object_attr_addattr_parse(x, "shade", "paint", S("long"), 0, "0"); }},
        {"setting's value", [&] { object_attr_attr_setvalueof(x, S("shade"), S("paint"), 1, &one); }},
        {"class-level setting's value", [&] { object_attr_attr_setvalueof(x, S("l"), S("paint"), 1, &one); }},
        {"own value", [&] { object_attr_setlong(x, S("shade"), 2); }},
        {"instance attribute deleted", [&] { object_deleteattr(x, S("shade")); }},
        {"class setting declared", [&] { class_attr_addattr_parse(thing_class(), "l", "tint", S("long"), 0, "1"); }},
        {"class setting declared again", [&] { class_attr_addattr_parse(thing_class(), "l", "tint", S("long"), 0, "0"); }},
    };
    for (auto &c : changes) {
        unsigned long before = attr_lookup_changes();
        c.second();
        EXPECT_NE(attr_lookup_changes(), before) << c.first;
    }
    // "l" and "s" are fields of the object, so writing them alters nothing a lookup returns. The
    // "own value" row above differs, because "shade" carries its value in the attribute itself.
    unsigned long before = attr_lookup_changes();
    object_attr_setlong(x, S("l"), 5);
    object_attr_setsym(x, S("s"), S("b"));
    EXPECT_EQ(attr_lookup_changes(), before);
    object_free(x);
}

// An attribute is taken wholly from the class until the object holds a
// setting of its own for it or has an attribute of its own of that name.
TEST(AttrLookupChanges, ClassOnlyUntilTheObjectHoldsItsOwn)
{
    thing *x = thing_new();
    EXPECT_EQ(object_attr_classonly(x, S("l")), 1);
    EXPECT_EQ(object_attr_classonly(x, S("missing")), 0);
    // A setting on "l" takes only "l" out of the class's hands, so "s" still answers 1 until the
    // object gets an attribute of that name.
    object_attr_addattr_parse(x, "l", "paint", S("long"), 0, "1");
    EXPECT_EQ(object_attr_classonly(x, S("l")), 0);
    EXPECT_EQ(object_attr_classonly(x, S("s")), 1);
    object_addattr(x, attribute_new_long("s", S("long"), 0, 0));
    EXPECT_EQ(object_attr_classonly(x, S("s")), 0);
    object_free(x);
}

// A lookup of a class attribute by name, found or missed before, follows
// every change of the class and of its superclass.
TEST(AttrLookupChanges, ClassLookupsFollowTheClass)
{
    vekclass *base = class_new("attrtest_base", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    vekclass *c = class_new("attrtest_derived", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
    class_setsuperclass(c, base);
    // These hold the attribute that should be found: the class's own if there is one, else the
    // superclass's, else null. Each step updates them together with the class.
    _attr *mine = nullptr, *theirs = nullptr;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"missing", [] {}},
        {"added to the superclass", [&] { class_addattr(base, theirs = attribute_new_long("tone", S("long"), 0, 1)); }},
        {"added to the class", [&] { class_addattr(c, mine = attribute_new_long("tone", S("long"), 0, 2)); }},
        {"replaced in the class", [&] { class_addattr(c, mine = attribute_new_long("tone", S("long"), 0, 3)); }},
        {"deleted from the class", [&] { class_deleteattr(c, S("tone")); mine = nullptr; }},
        {"superclass gone", [&] { class_setsuperclass(c, nullptr); theirs = nullptr; }},
    };
    for (auto &s : steps) {
        s.second();
        // Asked twice after each step, so both a new lookup and a possibly remembered one have to
        // give the present answer, including the answer that there is none.
        for (int twice = 0; twice < 2; twice++)
            EXPECT_EQ(class_attr_get(c, S("tone")), mine ? (void *)mine : (void *)theirs) << s.first;
    }
    class_free(c);
    class_free(base);
}

// Instance attributes are found by name however many an object has, and
// names it never had, or had and lost, are not.
TEST(AttrInstance, ManyFoundByNameAndNoOthers)
{
    thing *x = thing_new();
    auto name = [](const char *kind, int i) { return S((std::string(kind) + std::to_string(i)).c_str()); };
    // Each attribute's value is its number, so finding the wrong one would show in the value.
    for (int i = 0; i < 150; i++)
        object_addattr(x, attribute_new_long(name("own", i)->name, S("long"), 0, i));
    // Every third attribute goes, from own0 to own147, which leaves 100 and puts gaps between the
    // ones that stay.
    for (int i = 0; i < 150; i += 3)
        object_deleteattr(x, name("own", i));
    for (int i = 0; i < 150; i++) {
        EXPECT_EQ(object_attr_getlong(x, name("own", i)), i % 3 ? i : 0) << i;
        // The value alone cannot decide for own0, whose value was 0 before it was deleted, so the
        // lookup is checked for null as well.
        EXPECT_EQ(object_attr_get(x, name("own", i)) != nullptr, i % 3 != 0) << i;
        EXPECT_EQ(object_attr_get(x, name("other", i)), nullptr) << i;
    }
    EXPECT_NE(object_attr_get(x, S("l")), nullptr) << "class attributes stay found";
    object_free(x);
}
