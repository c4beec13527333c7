// Registration of the built-in classes, their aliases and the legacy
// creators of the "#N" class factory.
#include "objects/tests/scenario.h"
#include "tests/support/atoms.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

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

namespace {

/* Classes the kernel makes at its own first use of them (attributes, method
 * objects, atom arrays and strings and their operator inlets), whichever
 * built-in class happens to use them first. */
const std::set<std::string> kKernelOwn = {
    "nobox attr",      "nobox attr_offset",        "nobox attr_offset_array", "nobox method",
    "nobox atomarray", "nobox string",             "nobox arrayobj_atomcache", "nobox arrayobj_inlet",
    "nobox arrayobj_outlet", "nobox stringobj_inlet", "nobox stringobj_outlet"};

std::set<std::string> loaded_classes()
{
    std::set<std::string> out;
    for (const char *ns : {"box", "nobox"}) {
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(class_namespace_loaded(gensym(ns)), &n, &keys);
        for (long i = 0; i < n; i++)
            out.insert(std::string(ns) + " " + keys[i]->name);
        sysmem_freeptr(keys);
    }
    return out;
}

std::string row_key(const t_class_deferred &r) { return std::string(r.name_space) + " " + r.name; }

/* In a registry holding only what start-up registers: no row is registered
 * yet, and each function, run in the table's order, registers exactly the
 * classes and aliases its rows name. Exits 0 when all holds. */
void check_table_against_its_functions()
{
    long n = 0;
    const t_class_deferred *rows = vek_internals_rows(&n);
    std::string problems;
    std::set<std::string> start = loaded_classes();
    std::vector<class_deferred_fn> order;
    for (long i = 0; i < n; i++) {
        if (start.count(row_key(rows[i])))
            problems += row_key(rows[i]) + " is registered at start-up\n";
        if (std::find(order.begin(), order.end(), rows[i].init) == order.end())
            order.push_back(rows[i].init);
    }
    for (class_deferred_fn fn : order) {
        std::set<std::string> named, before = loaded_classes();
        for (long i = 0; i < n; i++)
            if (rows[i].init == fn)
                named.insert(row_key(rows[i]));
        fn();
        for (const std::string &key : loaded_classes())
            if (!before.count(key) && !kKernelOwn.count(key) && !named.erase(key))
                problems += key + " is registered by a function whose rows do not name it\n";
        for (const std::string &key : named)
            problems += key + " is named by a row but its function does not register it\n";
    }
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    _exit(problems.empty() ? 0 : 1);
}

TEST(ObjectsRegistration, TheTableNamesExactlyWhatEachFunctionRegisters)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); /* a fresh process: nothing registered at first use yet */
    EXPECT_EXIT(check_table_against_its_functions(), ::testing::ExitedWithCode(0), "");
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
    class_namespace_fromsym(gensym("box")); // a walk registers everything still waiting
    std::set<std::string> all = loaded_classes();
    for (long i = 0; i < n; i++)
        EXPECT_TRUE(all.count(row_key(rows[i]))) << row_key(rows[i]);
    EXPECT_EQ(class_deferred_waiting(), 0);
}

/* Each creator of the class factory whose class waits makes that class's
 * object. Exits 0 when all do. */
void check_creators_in_fresh_registry()
{
    const struct { const char *text, *cls; } cases[] = {
        {"sel 1", "select"}, {"unpack 0 0", "unpack"}, {"stripnote", "stripnote"}, {"seq", "seq"}};
    for (const auto &c : cases) {
        std::vector<atom> av = vektest::message_atoms(c.text); // straight to the factory
        void *o = typedmess(g_vek_qnewobj, atom_getsym(av.data()), (long)av.size() - 1, av.data() + 1);
        bool same = o && object_class(o) == boxclass(c.cls);
        if (o)
            object_free(o);
        if (!same) {
            std::fprintf(stderr, "%s\n", c.text);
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

} // namespace
