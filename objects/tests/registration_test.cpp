// Registration of the built-in classes, their aliases and the legacy
// creators of the "#N" class factory.
#include "objects/tests/scenario.h"

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

vekclass *boxclass(const char *name)
{
    return class_findbyname(gensym("box"), gensym(name));
}

TEST(ObjectsRegistration, AliasesMakeTheirClasses)
{
    objtest::setup();
    const struct { const char *alias, *cls; } cases[] = {
        {"i", "int"}, {"t", "trigger"}, {"list", "pack"}, {"routepass", "route"}};
    for (const auto &c : cases) {
        void *o = make(c.alias);
        ASSERT_TRUE(o) << c.alias;
        EXPECT_STREQ(object_classname(o)->name, c.cls) << c.alias;
        object_free(o);
    }
}

TEST(ObjectsRegistration, LegacyCreatorsMakeObjectsWithoutBoxClasses)
{
    objtest::setup();
    EXPECT_EQ(boxclass("f"), nullptr);
    EXPECT_EQ(boxclass("float"), nullptr);
    EXPECT_EQ(boxclass("swap"), nullptr);
    EXPECT_EQ(boxclass("fswap"), nullptr);
    for (const char *text : {"f 2.5", "float 2.5"}) {
        void *o = make(text);
        ASSERT_TRUE(o) << text;
        EXPECT_EQ(g_vek_newest, o);
        Recorder rec;
        rec.listen(o, 0);
        send(o, 0, "bang");
        EXPECT_EQ(rec.take(), std::vector<std::string>{"0 float 2.5"}) << text;
        object_free(o);
    }
    void *s = make("swap 1"), *fs = make("fswap 1");
    ASSERT_TRUE(s && fs);
    EXPECT_EQ(object_class(s), object_class(fs)); // one class for both names
    object_free(s);
    object_free(fs);

    void *sel = make("sel 1 2"), *select = make("select 1 2");
    ASSERT_TRUE(sel && select);
    EXPECT_EQ(object_class(sel), object_class(select));
    EXPECT_EQ(object_class(select), boxclass("select"));
    object_free(sel);
    object_free(select);
    void *u = typedmess(g_vek_qnewobj, gensym("unpack"), 0, nullptr);
    ASSERT_TRUE(u);
    EXPECT_EQ(object_class(u), boxclass("unpack"));
    object_free(u);
}

TEST(ObjectsRegistration, SecondRegistrationChangesNothing)
{
    objtest::setup();
    const char *names[] = {"abs", "accum", "change", "error", "gate", "int", "i", "+", "<<", "pack", "list",
                           "print", "random", "route", "routepass", "messfilt", "select", "switch", "trigger",
                           "t", "unpack", "message", "button", "toggle", "number", "flonum", "comment"};
    std::vector<vekclass *> before;
    for (const char *n : names) {
        before.push_back(boxclass(n));
        EXPECT_TRUE(before.back()) << n;
    }
    vekclass *printobj = class_findbyname(gensym("nobox"), gensym("printobj"));
    EXPECT_TRUE(printobj);
    vek_internals_init();
    print_initclass();
    binop_initclass();
    for (size_t i = 0; i < sizeof names / sizeof *names; i++)
        EXPECT_EQ(boxclass(names[i]), before[i]) << names[i];
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("printobj")), printobj);
}

} // namespace
