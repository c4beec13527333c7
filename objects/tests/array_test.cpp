// The array box: contents from every kind of message with the keywords,
// edits by index and index path, sharing by name, output, and arraywrap;
// the operator layer's comparison and element output.
#include "objects/tests/scenario.h"

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;
using lines = std::vector<std::string>;

// An array box with recorders on its outlets (array 0, atoms 1, dumpout 2).
struct Array {
    // The recorder gets one inlet per outlet of the box, and outlet i is wired to inlet i. That is
    // how each recorded line comes to start with the number of the outlet it left. Without
    // arguments the text is plain "array", with no trailing space.
    explicit Array(const std::string &args = "") : box(make("array" + (args.empty() ? "" : " " + args))), rec(3)
    {
        for (long i = 0; i < 3; i++)
            rec.listen(box, i, i);
    }
    // The destructor's body runs before rec is destroyed, so the box goes first while its listener
    // still exists.
    ~Array() { object_free(box); }
    // Lines left from earlier messages are taken and dropped first, so the result belongs to this
    // message alone.
    lines operator()(const std::string &msg, long inlet = 0)
    {
        rec.take();
        send(box, inlet, msg);
        return rec.take();
    }
    // The contents as the "atoms" message gives them.
    std::string atoms()
    {
        // An empty array answers "atoms" with no line at all, which is turned into a visible mark
        // so that tables can expect it.
        lines l = (*this)("atoms");
        return l.empty() ? "<empty>" : l[0];
    }
    void *box;
    Recorder rec;
};

} // namespace

// The steps run on one box and build on each other, so a step's expected contents depend on those
// before it and rows cannot be reordered freely.
TEST(ArrayBox, ContentsByTable)
{
    objtest::setup();
    Array a;
    // No name is given, so the box has one of its own, which has to be read back before the
    // expected lines can be written.
    std::string name = object_attr_getsym(a.box, gensym("name"))->name;
    // Inlet 0 stores and sends the array's name; inlet 1 stores silently, as "4" shows. Edits send
    // nothing. An insert at 99 clips to the end, a get outside the array answers with the index
    // and no value, and an unknown array name is kept as a plain symbol.
    struct Step {
        const char *msg;
        long inlet;
        lines out;
        const char *atoms;
    } steps[] = {
        {"1 2 3", 0, {"0 array " + name}, "1 list 1 2 3"},
        {"4", 1, {}, "1 int 4"},
        {"foo 1", 0, {"0 array " + name}, "1 foo 1"},
        {"emptyarray", 0, {"0 array " + name}, "<empty>"},
        {"list 1 emptystring", 0, {"0 array " + name}, "1 list 1 "},
        {"array dicttest_nosuch", 0, {"0 array " + name}, "1 dicttest_nosuch"},
        {"list a b c d", 0, {"0 array " + name}, "1 a b c d"},
        {"insert 0 x y", 0, {}, "1 x a b c d"},
        {"insert 99 z", 0, {}, "1 x a b c d z"},
        {"replace 1 q", 0, {}, "1 x q b c d z"},
        {"delete 0", 0, {}, "1 q b c d z"},
        {"get -1", 0, {"2 get -1 z"}, "1 q b c d z"},
        {"get 7", 0, {"2 get 7"}, "1 q b c d z"},
        {"prepend 0", 0, {}, "1 list 0 q b c d z"},
        {"append 9", 0, {}, "1 list 0 q b c d z 9"},
        {"clear", 0, {}, "<empty>"},
    };
    for (auto &s : steps) {
        // The message's own output is compared first, because atoms() sends another message and
        // clears the recorder.
        EXPECT_EQ(a(s.msg, s.inlet), s.out) << s.msg;
        EXPECT_EQ(a.atoms(), s.atoms) << s.msg;
    }
    EXPECT_EQ(object_attr_getlong(a.box, gensym("size")), 0);
    a("1 2 3");
    EXPECT_EQ(object_attr_getlong(a.box, gensym("size")), 3);
}

TEST(ArrayBox, NegativeIndicesCountFromTheEndInEveryEdit)
{
    objtest::setup();
    // Each edit starts from [a b c]; a number counts from the end when
    // negative, a one-index symbol path is taken as written.
    struct Case {
        // A plain negative index must fall inside the array: -3 is the first of three elements and
        // -4 does nothing. "insert -1 x" goes before the last element and gives a b x c. In
        // brackets [-1] is not counted from the end, so it finds nothing, while "insert [3] x"
        // names the position just past the end and appends.
        const char *msg;
        lines out;
        const char *atoms;
    } cases[] = {
        {"get -1", {"2 get -1 c"}, "1 a b c"},
        {"get -3", {"2 get -3 a"}, "1 a b c"},
        {"get -4", {"2 get -4"}, "1 a b c"},
        {"get [1]", {"2 get [1] b"}, "1 a b c"},
        {"get [-1]", {"2 get [-1]"}, "1 a b c"},
        {"delete -1", {}, "1 a b"},
        {"delete -4", {}, "1 a b c"},
        {"delete [-1]", {}, "1 a b c"},
        {"replace -1 q", {}, "1 a b q"},
        {"replace [-1] q", {}, "1 a b c"},
        {"insert -1 x", {}, "1 a b x c"},
        {"insert -3 x", {}, "1 x a b c"},
        {"insert -4 x", {}, "1 a b c"},
        {"insert [-1] x", {}, "1 a b c"},
        {"insert [3] x", {}, "1 a b c x"},
    };
    for (auto &c : cases) {
        Array a;
        a("list a b c");
        EXPECT_EQ(a(c.msg), c.out) << c.msg;
        EXPECT_EQ(a.atoms(), c.atoms) << c.msg;
    }
    // Inside a path every index but the last counts from the end.
    Array a;
    // The keyword adds an empty nested array as the fourth element, at index 3, which the test
    // fills through the API.
    a("list a b c emptyarray");
    // The lookup by name retains the array, so it is paired with the release below.
    _atomarray *arr = arrayobj_findregistered_retain(object_attr_getsym(a.box, gensym("name")));
    ASSERT_TRUE(arr);
    atom inner, v[2];
    ASSERT_EQ(atomarray_getindex(arr, 3, &inner), VEK_ERR_NONE);
    ASSERT_TRUE(atomisatomarray(&inner));
    atom_setsym(&v[0], gensym("p"));
    atom_setsym(&v[1], gensym("q"));
    // The atom refers to the nested array itself, so appending through it changes what the box
    // holds; the paths below then see p and q.
    atomarray_appendatoms((_atomarray *)inner.a_w.w_obj, 2, v);
    arrayobj_release(arr);
    // [-1] resolves to index 3, the nested array, and [1] picks q in it. As the last index, [-1]
    // is taken literally and finds nothing.
    EXPECT_EQ(a("get [-1][1]"), lines{"2 get [-1][1] q"});
    EXPECT_EQ(a("get [-1][-1]"), lines{"2 get [-1][-1]"});
    a("insert [-1][0] o");
    // The insert put o before p. The first index of a path may also stand without brackets.
    EXPECT_EQ(a("get 3[0]"), lines{"2 get 3[0] o"});
}

TEST(ArrayBox, NestedPathsAndObjects)
{
    objtest::setup();
    Array a;
    a("nestedarray");
    EXPECT_EQ(object_attr_getlong(a.box, gensym("size")), 1);
    _atomarray *arr = arrayobj_findregistered_retain(object_attr_getsym(a.box, gensym("name")));
    ASSERT_TRUE(arr);
    atom inner;
    ASSERT_EQ(atomarray_getindex(arr, 0, &inner), VEK_ERR_NONE);
    ASSERT_TRUE(atomisatomarray(&inner));
    EXPECT_NE((void *)inner.a_w.w_obj, (void *)arrayobj_emptyarray()); // a copy, never the shared constant
    atom v;
    atom_setsym(&v, gensym("deep"));
    // The nested array is filled behind the box's back, so the paths below prove that they walk
    // into the stored object.
    atomarray_appendatoms((_atomarray *)inner.a_w.w_obj, 1, &v);
    EXPECT_EQ(a("get [0][0]"), lines{"2 get [0][0] deep"});
    EXPECT_EQ(a("get 0[0]"), lines{"2 get 0[0] deep"});
    // A nested array element leaves as a name that resolves to it.
    lines l = a("get 0");
    ASSERT_EQ(l.size(), 1u);
    // The rest of the name is generated, so the comparison stops at the prefix.
    EXPECT_EQ(l[0].rfind("2 get 0 obj:array:u", 0), 0u) << l[0];
    arrayobj_release(arr);
    // A dictionary message stores a copy as the one element; delete frees it.
    _dictionary *d = dictionary_new();
    symbol *dn = gensym("arraytest_d");
    dictobj_register(d, &dn);
    a("dictionary arraytest_d");
    EXPECT_EQ(object_attr_getlong(a.box, gensym("size")), 1);
    a("delete 0");
    EXPECT_EQ(object_attr_getlong(a.box, gensym("size")), 0);
    // The test still owns the dictionary it registered, apart from the copy that was deleted with
    // the element.
    object_free(d);
}

TEST(ArrayBox, SharedByName)
{
    objtest::setup();
    Array a("@name arraytest_shared"), b("@name arraytest_shared");
    a("list 5 6");
    // b was sent nothing, so its contents can have come just from a, through the common name.
    EXPECT_EQ(b.atoms(), "1 list 5 6");
    EXPECT_EQ(b("bang"), lines{"0 array arraytest_shared"});
}

TEST(ArrayWrap, SetDropsUndefinedAndParses)
{
    objtest::setup();
    // The object is made directly in the "nobox" class space, without a box or outlets, so each
    // result comes back through rv or an attribute.
    void *w = object_new_typed(VEK_SYM("nobox"), gensym("arraywrap"), 0, nullptr);
    ASSERT_TRUE(w);
    atom args[3], rv;
    atom_setlong(&args[0], 1);
    atom_setsym(&args[1], gensym("<undefined>"));
    atom_setlong(&args[2], 2);
    object_method_typed(w, gensym("set"), 3, args, &rv);
    EXPECT_EQ(object_attr_getlong(w, gensym("length")), 2);
    // With the undefined entry dropped, 1 and 2 close up, so index 1 holds the 2 that was third in
    // the list.
    atom_setlong(&args[0], 1);
    ASSERT_EQ(object_method_typed(w, gensym("at"), 1, args, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 2);
    atom_setsym(&args[0], gensym("[1, [2, 3], \"x\"]"));
    ASSERT_EQ(object_method_typed(w, gensym("parse"), 1, args, &rv), VEK_ERR_NONE);
    // The nested [2, 3] counts as one element, which makes three.
    EXPECT_EQ(object_attr_getlong(w, gensym("size")), 3);
    ASSERT_EQ(object_method_typed(w, gensym("stringify"), 0, nullptr, &rv), VEK_ERR_NONE);
    ASSERT_TRUE(atomisstring(&rv));
    // The text is copied out first, because the string object in rv belongs to the caller and is
    // freed on the next line.
    std::string json = string_getptr((_string *)rv.a_w.w_obj);
    object_free(rv.a_w.w_obj);
    EXPECT_NE(json.find("\"x\""), std::string::npos) << json;
    atom_setsym(&args[0], gensym("not json"));
    EXPECT_NE(object_method_typed(w, gensym("parse"), 1, args, &rv), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(w, gensym("size")), 2); // read as message atoms instead
    object_free(w);
}

// An int and a float differ even at the same value, while floats match within a small tolerance. A
// string object equals a symbol with the same text, and the symbol emptydict equals an empty
// dictionary.
TEST(ArrayOps, CompareAtoms)
{
    objtest::setup();
    _dictionary *empty = dictionary_new();
    _string *abc = string_new("abc");
    auto L = [](t_atom_long v) { atom a; atom_setlong(&a, v); return a; };
    auto F = [](double v) { atom a; atom_setfloat(&a, v); return a; };
    auto Y = [](const char *t) { atom a; atom_setsym(&a, gensym(t)); return a; };
    auto O = [](void *o) { atom a; atom_setobj(&a, o); return a; };
    struct Case {
        atom a, b;
        long equal;
    } cases[] = {
        {L(1), F(1.0), 0},        {F(0.1), F(0.1000000001), 1}, {Y("abc"), O(abc), 1}, {O(abc), Y("abd"), 0},
        {Y("emptydict"), O(empty), 1}, {L(2), L(2), 1},          {Y("a"), Y("b"), 0},
    };
    // Just zero or not zero is compared; the sign of a difference is left open.
    for (auto &c : cases)
        EXPECT_EQ(arrayobj_compare_atoms(&c.a, &c.b) == 0, c.equal != 0);
    // The atoms in the table refer to these two objects without owning them, so they are freed
    // after the last comparison.
    object_free(empty);
    object_free(abc);
}
