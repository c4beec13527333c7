// pack, int, float and swap beyond the group tables: sending to named
// objects, preset capture, element types and hints.
#include "objects/tests/scenario.h"

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;

// Binds a recorder to a name for the length of a test.
struct Bound {
    Bound(const char *name, void *o) : s(gensym(name)) { s->thing = o; }
    ~Bound() { s->thing = nullptr; }
    symbol *s;
};

TEST(ObjectsStore, SendToNamedObjects)
{
    Recorder rec;
    Bound b("vekstoretarget", rec.box);
    void *i = make("int 5"), *f = make("f 1.5"), *pk = make("pack 1 2"), *pf = make("pack foo 3");
    send(i, 0, "send vekstoretarget");
    send(i, 0, "send vekstoretarget 9 x");
    send(i, 0, "send vekstoretarget 2.5"); // a float second atom is ignored
    send(f, 0, "send vekstoretarget 16777217");
    send(f, 0, "send vekstoretarget");
    send(pk, 0, "send vekstoretarget");
    send(pf, 0, "send vekstoretarget");
    send(pk, 1, "send vekstoretarget"); // only from the left inlet
    send(i, 0, "send nobodyhere");
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 5", "0 int 9", "0 int 9", "0 float 16777216.",
                                                    "0 float 16777216.", "0 list 1 2", "0 foo 3"}));
    PostCapture c;
    send(pk, 0, "send 3");
    send(f, 0, "send");
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_EQ(PostCapture::console_line(c.lines()[0]), "pack: missing or incorrect arguments to send");
    EXPECT_EQ(PostCapture::console_line(c.lines()[1]), "float: missing or incorrect arguments to send");
    for (void *o : {i, f, pk, pf})
        object_free(o);
}

TEST(ObjectsStore, PackElementsKeepTheirTypes)
{
    void *p = make("pack i f s 2.5");
    Recorder rec;
    rec.listen(p, 0);
    send(p, 2, "int 2");   // a number into a symbol element stores the empty symbol
    send(p, 3, "int 4");   // an int into a float element is converted
    send(p, 1, "foo");     // a selector into a float element stores 0.
    send(p, 0, "float 2.7");
    send(p, 0, "nth 3");
    send(p, 0, "symbol bar"); // a symbol into an int element stores 0
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 list 2 0.  4.", "0 ", "0 list 0 0.  4."}));
    EXPECT_EQ(hint(p, 2, 0), "Combined list from Inputs");
    EXPECT_EQ(hint(p, 1, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(hint(p, 1, 1), "float to be Element 2 In List");
    EXPECT_EQ(hint(p, 1, 2), "symbol to be Element 3 In List");
    object_free(p);
}

TEST(ObjectsStore, PackAppendsToACapturedPreset)
{
    void *p = make("pack 4 bar");
    binbuf *b = binbuf_new();
    gensym("_preset")->thing = b;
    send(p, 0, "preset");
    gensym("_preset")->thing = nullptr;
    send(p, 0, "preset"); // no capture running
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(b, &n, &av);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(atom_getobj(av), p);
    EXPECT_EQ(atom_getsym(av + 1), gensym("pack"));
    EXPECT_EQ(atom_getsym(av + 2), gensym("list"));
    EXPECT_EQ(atom_getlong(av + 3), 4);
    EXPECT_EQ(atom_getsym(av + 4), gensym("bar"));
    EXPECT_EQ(av[5].a_type, ATOM_SEMI);
    sysmem_freeptr(av);
    object_free(b);
    object_free(p);
}

TEST(ObjectsStore, Hints)
{
    void *i = make("int"), *s = make("swap");
    EXPECT_EQ(hint(i, 1, 0), " bang Outputs Value, int Sets and Outputs Value");
    EXPECT_EQ(hint(i, 1, 1), " Set Value Without Output");
    EXPECT_EQ(hint(i, 2, 0), " Value");
    EXPECT_EQ(hint(s, 1, 0), " Sets Value for Right Outlet, Causes Output");
    EXPECT_EQ(hint(s, 1, 1), " Sets Value for Left Outlet");
    EXPECT_EQ(hint(s, 2, 0), " Value From Right Inlet");
    EXPECT_EQ(hint(s, 2, 1), " Value From Left Inlet");
    EXPECT_STREQ(outlet_gettype(outlet_nth(s, 0))->name, "int");
    object_free(i);
    object_free(s);
    void *fs = make("swap 2.5");
    EXPECT_STREQ(outlet_gettype(outlet_nth(fs, 0))->name, "float");
    EXPECT_STREQ(outlet_gettype(outlet_nth(fs, 1))->name, "float");
    object_free(fs);
}

} // namespace
