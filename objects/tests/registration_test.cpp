// Registration of the built-in classes, their aliases and the legacy
// creators of the "#N" class factory.
#include "objects/tests/scenario.h"
#include "tests/support/atoms.h"
#include "tests/support/classtable.h"

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

// Checks how the built-in classes enter the class table and how names, aliases and factory
// creators lead to them. Tests in the main process share one registry, filled once by
// objtest::setup(). A lookup like this one may itself register a class that still waits, so the
// order of lookups matters. Tests that need untouched classes therefore run in a death-test child,
// which reports through its exit code.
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
    // With no box class under these names, make() falls through to the factory for them.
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
        // rec is still alive here, so the box goes before the recorder it is connected to.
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
    // Unlike swap, these two give the very class that the box lookup finds.
    EXPECT_EQ(object_class(select), boxclass("select"));
    object_free(sel);
    object_free(select);
    // Sent straight to the factory, since make() would find the box class unpack first and never
    // ask it.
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
    // Pointers are kept in the order of names, so before[i] belongs to names[i]; a class
    // registered anew would show as a different pointer.
    std::vector<vekclass *> before;
    for (const char *n : names) {
        before.push_back(boxclass(n));
        EXPECT_TRUE(before.back()) << n;
    }
    vekclass *printobj = class_findbyname(gensym("nobox"), gensym("printobj"));
    EXPECT_TRUE(printobj);
    // Called directly because setup() does its work only once and would skip a second round.
    vek_internals_init();
    print_initclass();
    binop_initclass();
    for (size_t i = 0; i < sizeof names / sizeof *names; i++)
        EXPECT_EQ(boxclass(names[i]), before[i]) << names[i];
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("printobj")), printobj);
}

} // namespace

namespace {

TEST(ObjectsRegistration, TheTableNamesExactlyWhatEachFunctionRegisters)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); /* a fresh process: nothing registered at first use yet */
    // In the threadsafe style the child runs the program again from its start, with this test
    // alone. RegistrationEnvironment has then called setup(), but no other test has looked up a
    // class. The empty pattern accepts whatever the child writes to stderr.
    EXPECT_EXIT(vektest::exit_checking_class_table(vek_internals_rows), ::testing::ExitedWithCode(0), "");
}

TEST(ObjectsRegistration, ClassesRegisteredAtFirstUseAreFoundEveryWay)
{
    objtest::setup();
    vekclass *route = boxclass("routepass"); // by alias first
    ASSERT_TRUE(route);
    EXPECT_EQ(boxclass("route"), route);
    EXPECT_TRUE(boxclass("messfilt")); // registered by the same function
    EXPECT_EQ(class_findbyname_casefree(gensym("box"), gensym("ARRAY.SORT")), boxclass("array.sort"));
    EXPECT_TRUE(class_findbyname(gensym("nobox"), gensym("printobj")));
    EXPECT_EQ(boxclass("no_such_builtin"), nullptr);

    long n = 0;
    const t_class_deferred *rows = vek_internals_rows(&n);
    // Called for its effect alone, and before the set of loaded classes is taken, or classes still
    // waiting would be missing from it.
    class_namespace_fromsym(gensym("box")); // a walk registers everything still waiting
    std::set<std::string> all = vektest::loaded_classes();
    for (long i = 0; i < n; i++)
        EXPECT_TRUE(all.count(vektest::row_key(rows[i]))) << vektest::row_key(rows[i]);
    EXPECT_EQ(class_deferred_waiting(), 0);
}

/* Each creator of the class factory whose class waits makes that class's
 * object. Exits 0 when all do. */
void check_creators_in_fresh_registry()
{
    const struct { const char *text, *cls; } cases[] = {
        {"sel 1", "select"}, {"unpack 0 0", "unpack"}, {"stripnote", "stripnote"}, {"seq", "seq"}};
    for (const auto &c : cases) {
        // The first atom names the creator and the rest are its arguments: "unpack 0 0" makes
        // three atoms, so two are passed on.
        std::vector<atom> av = vektest::message_atoms(c.text); // straight to the factory
        void *o = typedmess(g_vek_qnewobj, atom_getsym(av.data()), (long)av.size() - 1, av.data() + 1);
        // The lookup comes after the creator has run; done earlier, it could register the class
        // itself and hide a creator that does not.
        bool same = o && object_class(o) == boxclass(c.cls);
        if (o)
            object_free(o);
        if (!same) {
            // The child's stderr appears in the failure message, so this tells which creator
            // failed.
            std::fprintf(stderr, "%s\n", c.text);
            // _exit ends the child at once, without running exit handlers or static destructors.
            _exit(1);
        }
    }
    _exit(0);
}

TEST(ObjectsRegistration, CreatorsOfTheClassFactoryRegisterTheirClassesFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_creators_in_fresh_registry(), ::testing::ExitedWithCode(0), "");
}

/* The operators' object-name entries exist from start-up, and a mapping
 * filed later (as one read from a file) outlives the operator's first use.
 * Exits 0 when both hold. */
void check_operator_names_in_fresh_registry()
{
    char file[VEK_FILENAME_MAX];
    // Asked before any operator is made, so the entry can't come from its first use. Exit code 1
    // means this check failed, 2 one of the later ones.
    if (!nametab_filename(file, gensym("+")) || std::string(file) != "plus")
        _exit(1);
    // The new mapping must be filed before make(), since the operator's first use is what might
    // overwrite it.
    nametab_add(gensym("+"), gensym("myplus"), gensym(""), 0);
    void *o = make("+ 1");
    if (o)
        object_free(o);
    // The result isn't tested: if the lookup left the buffer alone, it would still read "plus" and
    // the exit code would be 2.
    nametab_filename(file, gensym("+"));
    _exit(o && std::string(file) == "myplus" ? 0 : 2);
}

TEST(ObjectsRegistration, OperatorNamesAreFiledAtStartUpAndALaterMappingStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_operator_names_in_fresh_registry(), ::testing::ExitedWithCode(0), "");
}

} // namespace
