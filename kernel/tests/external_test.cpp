// External loading, file-type lists, the object-name tables, class
// registration hooks, the "#N" receiver and creation by name.
#include "tests/support/posts.h"
#include "kernel/vek.h"
#include "kernel/extensions.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const t_fourcc JSON = VEK_FOURCC('J', 'S', 'O', 'N'), VEKB = VEK_FOURCC('v', 'e', 'k', 'b'),
               TEXT = VEK_FOURCC('T', 'E', 'X', 'T'), ORUX = VEK_FOURCC('O', 'r', 'u', 'X'),
               MPRJ = VEK_FOURCC('m', 'P', 'r', 'j'), MZIP = VEK_FOURCC('m', 'Z', 'i', 'p'),
               VLSN = VEK_FOURCC('v', 'L', 's', 'n'), MPAK = VEK_FOURCC('m', 'P', 'a', 'k'),
               KWOX = VEK_FOURCC('k', 'W', 'o', 'X'), ELFX = VEK_FOURCC('E', 'L', 'F', 'X'),
               COLL = VEK_FOURCC('v', 'k', '@', 'c'), TVKD = VEK_FOURCC('t', 'v', 'k', 'd'),
               SNAP = VEK_FOURCC('v', 'k', '@', 's'), GDSP = VEK_FOURCC('g', 'D', 'S', 'P'),
               GZVL = VEK_FOURCC('g', 'Z', 'V', 'L'), MSNP = VEK_FOURCC('m', 'S', 'n', 'p');

// A class with no constructor and nothing but the object header.
vekclass *plain_class(const char *name)
{
    return class_new(name, nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
}

// Wraps the fixed array and the short count of typelist_make in a vector that can be compared
// directly. n starts at -1 so that a count left unwritten can't pass for an empty list.
std::vector<t_fourcc> typelist(long flags)
{
    t_fourcc types[TYPELIST_MAX];
    short n = -1;
    typelist_make(types, flags, &n);
    return std::vector<t_fourcc>(types, types + n);
}

TEST(TypeList, FlagsGiveTheirTypesInTableOrder)
{
    const std::vector<t_fourcc> docs{JSON, VEKB, TEXT, ORUX, MPRJ, MZIP, VLSN, MPAK};
    // Flags combine as bits: 77 is 64 + 8 + 4 + 1 and joins the lists of those four. The order is
    // the table's and not that of the bits, since flags 3 puts the two types of flag 2 ahead of
    // the documents of flag 1.
    struct {
        long flags;
        std::vector<t_fourcc> types;
    } cases[] = {
        {0, {}},
        {1, docs},
        {2, {KWOX, ELFX}},
        {4, {COLL}},
        {8, {TVKD}},
        {0x10, {SNAP}},
        {0x20, {GDSP, GZVL}},
        {0x40, {MSNP}},
        {3, {KWOX, ELFX, JSON, VEKB, TEXT, ORUX, MPRJ, MZIP, VLSN, MPAK}},
        {77, {JSON, VEKB, TEXT, ORUX, MPRJ, MZIP, VLSN, MPAK, COLL, TVKD, MSNP}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typelist(c.flags), c.types) << "flags " << c.flags;
}

TEST(TypeList, IncludedWhenListedOrTheListIsEmpty)
{
    const t_fourcc list[] = {JSON, TEXT};
    EXPECT_EQ(typelist_included(TEXT, list, 2), 1);
    EXPECT_EQ(typelist_included(ELFX, list, 2), 0);
    EXPECT_EQ(typelist_included(TEXT, list, 1), 0); // only the counted part is the list
    EXPECT_EQ(typelist_included(ELFX, list, 0), 1);
    // A count of zero or less means there is no restriction, so a null list goes with it.
    EXPECT_EQ(typelist_included(ELFX, nullptr, -1), 1);
}

// ---- the object-name tables ----

std::vector<std::string> texts(symbol **list, long count)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(list[i]->name);
    sysmem_freeptr(list);
    return out;
}

TEST(NameTable, FileAndHelpNames)
{
    // The tables are shared by the process and the tests don't remove entries, so each test uses
    // names with a prefix of its own. These two objects share one file, and only the second has a
    // help name.
    nametab_add(gensym("nt.alpha"), gensym("nt.shared.vkl_x86_64"), gensym(""), 0);
    nametab_add(gensym("nt.beta"), gensym("nt.shared.vkl_x86_64"), gensym("nt.betahelp"), 0);
    char buffer[512];
    EXPECT_EQ(nametab_filename(buffer, gensym("nt.alpha")), 1);
    EXPECT_STREQ(buffer, "nt.shared.vkl_x86_64");
    EXPECT_EQ(nametab_filename(buffer, gensym("nt.unknown")), 0);
    // A miss still fills the buffer, with the name that was asked for, so the return value is what
    // tells the two cases apart.
    EXPECT_STREQ(buffer, "nt.unknown");

    EXPECT_EQ(nametab_helpname(buffer, gensym("nt.alpha")), 1);
    EXPECT_STREQ(buffer, "nt.shared.vkl_x86_64"); // an empty help name means the file name
    EXPECT_EQ(nametab_helpname(buffer, gensym("nt.beta")), 1);
    EXPECT_STREQ(buffer, "nt.betahelp");
    EXPECT_EQ(nametab_helpname(buffer, gensym("nt.unknown")), 0);

    long count = -1;
    symbol **sharing = nametab_filenames_for_helpname(gensym("nt.betahelp"), &count);
    EXPECT_EQ(texts(sharing, count), std::vector<std::string>{"nt.beta"});
    EXPECT_EQ(nametab_filenames_for_helpname(gensym("nt.nobodyshelp"), &count), nullptr);
    // count held 1 from the call before, so the 0 shows that a search without results writes it as
    // well.
    EXPECT_EQ(count, 0);

    EXPECT_EQ(nametab_objectcount(gensym("nt.alpha")), 2); // two objects share the file
    // An unknown name counts as one object, not as none.
    EXPECT_EQ(nametab_objectcount(gensym("nt.unknown")), 1);
}

TEST(NameTable, ObjectNameFromFileName)
{
    nametab_add(gensym("nt.gamma"), gensym("nt.gammafile"), nullptr, 0);
    symbol *name = nullptr;
    // The file was entered without a suffix and is found both with and without one.
    EXPECT_EQ(nametab_objectname("nt.gammafile.vkl_x86_64", &name), 1);
    EXPECT_EQ(name, gensym("nt.gamma"));
    EXPECT_EQ(nametab_objectname("nt.gammafile", &name), 1);
    EXPECT_EQ(name, gensym("nt.gamma"));
    // The 0 says that the table has no such file; name is still set, to a name derived from the
    // file name.
    EXPECT_EQ(nametab_objectname("nt.other.vekpat", &name), 0); // a known suffix goes
    EXPECT_EQ(name, gensym("nt.other"));
    EXPECT_EQ(nametab_objectname("nt.other.thing", &name), 0);  // an unknown one stays
    EXPECT_EQ(name, gensym("nt.other.thing"));
}

TEST(NameTable, MatchesByMode)
{
    // Added out of alphabetical order on purpose for the check: the expected lists below are
    // sorted, with "mq.abc.abc" ahead of "mq.xabc" although it goes in last.
    for (const char *n : {"mq.abc", "mq.xabc", "zz.mqabc", "mq.abc.abc"})
        nametab_add(gensym(n), gensym(n), nullptr, 0);
    // Mode 1 matches at the start of a name. Mode -1 matches further in but not at the start, so
    // "mq" finds "zz.mqabc" and leaves out "mq.abc". Mode 0 finds "mqab" inside "zz.mqabc".
    struct {
        const char *text;
        long mode;
        std::vector<std::string> found;
    } cases[] = {
        {"mq.", 1, {"mq.abc", "mq.abc.abc", "mq.xabc"}},
        {"abc", 1, {}},
        {"mq", -1, {"zz.mqabc"}},
        {"abc", -1, {"mq.abc", "mq.abc.abc", "mq.xabc", "zz.mqabc"}},
        {"mqab", 0, {"zz.mqabc"}},
        {"m", 0, {}}, // under two characters nothing matches
    };
    for (const auto &c : cases) {
        long count = -1;
        symbol **list = nametab_getmatches(c.text, &count, c.mode);
        std::vector<std::string> got = texts(list, count);
        // Names entered by anyone else may match as well, so only those with this test's prefixes
        // are compared.
        std::vector<std::string> mine;
        for (const std::string &s : got)
            if (s.rfind("mq.", 0) == 0 || s.rfind("zz.mq", 0) == 0)
                mine.push_back(s);
        EXPECT_EQ(mine, c.found) << c.text << " mode " << c.mode;
        // The list has to be null only when nothing at all matched; a match from elsewhere makes
        // it non-null even if none of this test's names is in it.
        if (c.found.empty() && got.empty()) {
            EXPECT_EQ(list, nullptr);
        }
    }
}

TEST(NameTable, GeneralHelpForABox)
{
    vekclass *c = plain_class("nt.helpbox");
    object *box = (object *)object_alloc(c);
    nametab_defineclassnamehelpcategory(gensym("nt.helpbox"), gensym("nt.cat"));
    nametab_definehelpnameforcategory(gensym("nt.cat"), gensym("nt.topic1"));
    nametab_definehelpnameforcategory(gensym("nt.cat"), gensym("nt.topic2"));
    // topic1 is filed a second time, yet the result below holds two topics in the order they were
    // first filed.
    nametab_definehelpnameforcategory(gensym("nt.cat"), gensym("nt.topic1"));
    EXPECT_EQ(nametab_helpcategoryforclassname(gensym("nt.helpbox")), gensym("nt.cat"));

    long count = -1;
    _atomarray *topics = nullptr;
    EXPECT_EQ(nametab_generalhelpforbox(box, &count, nullptr, &topics), VEK_ERR_NONE);
    ASSERT_NE(topics, nullptr);
    ASSERT_EQ(count, 2);
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(topics, &n, &av);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(av), gensym("nt.topic1"));
    EXPECT_EQ(atom_getsym(av + 1), gensym("nt.topic2"));
    // The caller owns the array it was given and frees it; the atoms read through av are not freed
    // separately.
    object_free(topics);
    object_free(box);
    class_free(c);
}

// ---- class registration hooks ----

std::vector<std::string> *s_hooklog = new std::vector<std::string>;

// The two hooks log who ran and for which class, so one list shows both the order of the calls and
// the class each one received.
void hook_first(vekclass *c) { s_hooklog->push_back(std::string("first ") + class_nameget(c)->name); }
void hook_second(vekclass *c) { s_hooklog->push_back(std::string("second ") + class_nameget(c)->name); }
void qnew_hook(vekclass *c)
{
    // legacy creators join "#N" before it is registered
    s_hooklog->push_back(class_namespace(c) ? "#N registered" : "#N unregistered");
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer that
    // can be cast to method. The QNew test sends this message with 21 and expects 42, which shows
    // that a method added by a hook works.
    class_addmethod(c, (method)+[](object *, t_atom_long n) -> void * { return (void *)(t_ptr_int)(n * 2); },
                    "qnewtest_double", ATOM_LONG, 0);
}

// Filed before any test makes a class, as the upper layers' start-up steps
// file theirs before the kernel starts.
bool s_hooks_filed = false;
// SetUp runs before the first test, so the "#N" hook is in place whichever test makes that class
// first. The tests assert s_hooks_filed, so a run without this step fails with a clear cause.
struct FileHooks : ::testing::Environment {
    void SetUp() override
    {
        register_class_registration_hook("hooktest.class", hook_first);
        register_class_registration_hook("hooktest.class", hook_second);
        register_class_registration_hook("#N", qnew_hook);
        s_hooks_filed = true;
    }
};
::testing::Environment *const s_filehooks = ::testing::AddGlobalTestEnvironment(new FileHooks);

TEST(ClassRegistration, HooksRunInFilingOrderUnderTheirName)
{
    ASSERT_TRUE(s_hooks_filed);
    vekclass *mine = plain_class("hooktest.class");
    vekclass *other = plain_class("hooktest.other");
    // The log is shared with other tests, so it is emptied just before the runs being measured.
    s_hooklog->clear();
    run_class_registration(other);
    EXPECT_TRUE(s_hooklog->empty());
    run_class_registration(mine);
    // The name given selects the hooks and the class is only handed on to them: other gets the
    // hooks of "hooktest.class", and mine gets none under a name that has no hooks.
    run_class_registration_with_name(other, "hooktest.class");
    run_class_registration_with_name(mine, "hooktest.nothing");
    EXPECT_EQ(*s_hooklog, (std::vector<std::string>{"first hooktest.class", "second hooktest.class",
                                                    "first hooktest.other", "second hooktest.other"}));
    class_free(mine);
    class_free(other);
}

const vek_class_extensions s_typed = {"hooktest.typed"};
// No class is ever made for this point, so what is filed on it stays untaken for the report test.
const vek_class_extensions s_unmade = {"hooktest.unmade"};

// A point runs its own adders in filing order, then those filed by its
// class's name; a run by name reaches the point of that name too.
TEST(ClassRegistration, APointRunsItsAddersThenThoseFiledByName)
{
    class_extend(&s_typed, "second typed", hook_second);
    // Filed between the two adders of the point, yet it runs after both, because those filed by
    // name come after the point's own.
    register_class_registration_hook("hooktest.typed", hook_first);
    class_extend(&s_typed, "first typed", hook_first);
    vekclass *c = plain_class("hooktest.typed");
    s_hooklog->clear();
    class_extensions_run(&s_typed, c);
    run_class_registration_with_name(c, "hooktest.typed");
    // Six entries are two equal runs of three, one started through the point and one by name:
    // second and first from the point, then first from the name.
    EXPECT_EQ(*s_hooklog, (std::vector<std::string>{"second hooktest.typed", "first hooktest.typed",
                                                    "first hooktest.typed", "second hooktest.typed",
                                                    "first hooktest.typed", "first hooktest.typed"}));
    class_free(c);
}

// An extension that no class took (a misspelt name, a class never made or
// made before its extensions were filed) is reported once, each by its
// label and class; those taken are not.
TEST(ClassRegistration, TheReportNamesEachExtensionNoClassTook)
{
    class_extend(&s_unmade, "never run", hook_first);
    register_class_registration_hook("hooktest.misspelt", hook_second);
    vekclass *c = plain_class("hooktest.taken");
    register_class_registration_hook("hooktest.taken", hook_first);
    // This extension was filed before the run, so it counts as taken. For "hooktest.late" the
    // order is reversed: the run comes first, and the extension filed afterwards stays untaken.
    run_class_registration(c);
    class_free(c);
    vekclass *late = plain_class("hooktest.late");
    run_class_registration(late);
    register_class_registration_hook("hooktest.late", hook_first);
    class_free(late);
    PostCapture posts;
    // At least 3 and not exactly 3, because extensions left untaken elsewhere in the process are
    // reported as well.
    EXPECT_GE(class_extensions_report(), 3);
    for (const char *line : {"class extension never run of hooktest.unmade: no class took it",
                             "class extension filed under hooktest.misspelt: no class took it",
                             "class extension filed under hooktest.late: no class took it"})
        EXPECT_EQ(posts.count(line), 1u) << line;
    for (const std::string &text : posts.texts())
        EXPECT_EQ(text.find("hooktest.taken"), std::string::npos) << text;
    // The second report finds nothing new; the capture is still active, so the count of 1 below
    // covers both calls.
    EXPECT_EQ(class_extensions_report(), 0);
    EXPECT_EQ(posts.count("class extension never run of hooktest.unmade: no class took it"), 1u);
}

// ---- the "#N" receiver ----

std::vector<std::string> *s_qnewmade = new std::vector<std::string>;

// Logs only the argument count. The class is looked up by name, so it must be registered in "box"
// before this constructor runs.
void *qnewmade_new(symbol *, long argc, atom *)
{
    s_qnewmade->push_back(std::to_string(argc));
    return object_alloc(class_findbyname(gensym("box"), gensym("qnewtest.made")));
}

TEST(QNew, ReceiverIsBoundAndAnythingGoesToNewload)
{
    s_hooklog->clear();
    qnew_init();
    qnew_init(); // made once
    ASSERT_NE(g_vek_qnewobj, nullptr);
    EXPECT_EQ(gensym("#N")->thing, g_vek_qnewobj);
    EXPECT_EQ(object_classname(g_vek_qnewobj), gensym("#N"));
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("#N")), object_class(g_vek_qnewobj));
    if (!s_hooklog->empty()) { // empty when another test made "#N" first
        EXPECT_EQ(*s_hooklog, std::vector<std::string>{"#N unregistered"});
    }
    atom a;
    atom_setlong(&a, 21);
    // The hook on "#N" added this method when the class was made. Its result is a number carried
    // in a pointer, hence the cast back to an integer.
    EXPECT_EQ((t_ptr_int)typedmess(g_vek_qnewobj, gensym("qnewtest_double"), 1, &a), 42);

    vekclass *c = class_new("qnewtest.made", (method)qnewmade_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    s_qnewmade->clear();
    // The receiver has no method of this name, so the message is taken as a request to create an
    // object of that class. The constructor sees one argument: the class name is not counted.
    auto *made = (object *)typedmess(g_vek_qnewobj, gensym("qnewtest.made"), 1, &a);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("qnewtest.made"));
    EXPECT_EQ(*s_qnewmade, std::vector<std::string>{"1"});
    object_free(made);
    {
        PostCapture posts;
        EXPECT_EQ(typedmess(g_vek_qnewobj, gensym("qnewtest.thing"), 1, &a), nullptr);
    }
    // Taken out of the name space before it is freed, so that no later lookup by name returns a
    // dead class.
    class_unregister(gensym("box"), c);
    class_free(c);
}

TEST(QNew, IsnewexAnswersForObjectBoxesOnly)
{
    vekclass *newobj = plain_class("newobj");
    vekclass *other = plain_class("qnewtest.notabox");
    void *a = object_alloc(newobj), *b = object_alloc(other);
    // The class name "newobj" alone decides the answer, so a class with nothing but the object
    // header will do.
    EXPECT_EQ(isnewex(a), 1);
    EXPECT_EQ(isnewex(b), 0);
    EXPECT_EQ(isnewex(nullptr), 0);
    object_free(a);
    object_free(b);
    class_free(newobj);
    class_free(other);
}

// ---- name spaces of patcher domains ----

struct factory {
    // The object header has to come first, because the kernel's object functions receive a pointer
    // to the factory and treat it as an object.
    object ob;
    symbol *ns;
    method creator;
};
vekclass *s_factory_class;
long s_factories_made;

// Receives the name space and the creator as raw arguments, since the class is declared with
// ATOM_CANT. It counts its calls, which lets the test prove that a second init makes no second
// factory.
void *factory_new(symbol *ns, method creator)
{
    factory *x = (factory *)object_alloc(s_factory_class);
    x->ns = ns;
    x->creator = creator;
    s_factories_made++;
    return x;
}

// Never called; the test only compares its address with the one stored in the factory.
void *some_creator(symbol *, symbol *, long, atom *) { return nullptr; }

TEST(PatcherDomain, RegistersOneFactoryAndCopiesTheObjectBoxClass)
{
    symbol *ns = gensym("domaintest");
    // Has to come before the factory class is registered below, since its absence is what causes
    // the error.
    EXPECT_EQ(patcherdomain_namespace_init(ns, (method)some_creator), VEK_ERR_GENERIC); // no factory class yet

    s_factory_class = class_new("jpatcher_classfactory", (method)factory_new, nullptr, sizeof(factory), nullptr,
                                ATOM_CANT, 0);
    class_register(gensym("nobox"), s_factory_class);
    vekclass *newobj = plain_class("newobj");
    class_register(gensym("box"), newobj);

    EXPECT_EQ(patcherdomain_namespace_init(ns, (method)some_creator), VEK_ERR_NONE);
    // The name space already has its factory, so this call succeeds without making another. The
    // null creator doesn't replace the first one, as the check on f->creator shows.
    EXPECT_EQ(patcherdomain_namespace_init(ns, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(s_factories_made, 1);
    factory *f = (factory *)object_findregistered(gensym("jpatcher_classfactory"), ns);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ns, ns);
    EXPECT_EQ(f->creator, (method)some_creator);
    // The lookup gives the same class pointer as in "box", so the two name spaces share one class
    // and it must not be freed twice.
    EXPECT_EQ(class_findbyname(ns, gensym("newobj")), newobj);
    EXPECT_EQ(class_namespace(newobj), gensym("box")); // copied, not moved
    EXPECT_EQ(patcherdomain_namespace_init(nullptr, nullptr), VEK_ERR_INVALID_PTR);
}

// ---- loading externals ----

const char *const kExternals = VEK_TEST_BINARY_DIR "/test-externals";

class TempDir : public vektest::TempFolder {
public:
    TempDir() : TempFolder("vek-exttest") {}
    const std::string &path() const { return root(); }
    std::string copy_in(const std::string &from, const std::string &name, mode_t mode) const
    {
        std::string to = root() + "/" + name;
        std::ifstream in(from, std::ios::binary);
        // The stream is a temporary and closes at the end of this statement, so the copy is fully
        // written before its mode is changed.
        std::ofstream(to, std::ios::binary) << in.rdbuf();
        // The mode is set explicitly because the umask would otherwise take bits away: with a
        // umask of 022, a file created with 0664 ends up as 0644, and the refusal test needs that
        // group write bit.
        chmod(to.c_str(), mode);
        return to;
    }

private:
    std::string path_;
};

class ExternalTest : public ::testing::Test {
protected:
    // Runs once for the suite and puts the folder of test externals on the search path, which is
    // how class_load finds them from the class name alone.
    static void SetUpTestSuite() { path_searchpath_add(path_new_from_folder(kExternals), 0); }
};

TEST_F(ExternalTest, ClassLoadFindsTheExternalAndItsObjectsRun)
{
    symbol *name = gensym("vektestext");
    ASSERT_EQ(class_load(name), VEK_ERR_NONE);
    vekclass *c = class_findbyname(gensym("box"), name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getpath(c), path_new_from_folder(kExternals));
    EXPECT_EQ(classname_isexternal(name), 1);
    EXPECT_EQ(classname_isexternal(gensym("#N")), 0);
    EXPECT_EQ(class_load(name), VEK_ERR_NONE);
    // The second load succeeds and leaves the same class in place, so pointers to it stay good.
    EXPECT_EQ(class_findbyname(gensym("box"), name), c); // entered once

    PostCapture posts;
    void *x = object_new_typed(gensym("box"), name, 0, nullptr);
    ASSERT_NE(x, nullptr);
    // An untyped call: the 5 travels as a pointer-sized argument. The next test sends the same
    // message with typedmess, where it travels as an atom.
    object_method(x, gensym("int"), (void *)5);
    EXPECT_TRUE(posts.contains("vektestext: int 5", POST_KIND_POST));
    object_free(x);
}

TEST_F(ExternalTest, NewinstanceLoadsWhenTheClassIsUnknown)
{
    PostCapture posts;
    atom a;
    atom_setlong(&a, 3);
    void *x = newinstance(gensym("vektestext"), 1, &a);
    ASSERT_NE(x, nullptr);
    typedmess(x, gensym("int"), 1, &a);
    EXPECT_TRUE(posts.contains("vektestext: int 3"));
    object_free(x);
    EXPECT_EQ(newinstance(gensym("exttest.nosuchclass"), 0, nullptr), nullptr);
    // The two calls report an unknown class differently: newinstance returns null, class_load an
    // error code.
    EXPECT_EQ(class_load(gensym("exttest.nosuchclass")), VEK_ERR_GENERIC);
}

TEST_F(ExternalTest, AuxtableCreatesOnlyKnownClasses)
{
    // auxtable_search creates objects only of classes that are already known, so the external is
    // loaded first.
    ASSERT_EQ(class_load(gensym("vektestext")), VEK_ERR_NONE);
    long found = -1;
    void *x = auxtable_search(&found, gensym("vektestext"), 0, nullptr);
    EXPECT_EQ(found, 1);
    ASSERT_NE(x, nullptr);
    object_free(x);
    EXPECT_EQ(auxtable_search(&found, gensym("exttest.nosuchclass"), 0, nullptr), nullptr);
    EXPECT_EQ(found, 0);
    // A file name is accepted as well: the suffix is dropped and the class found by what remains.
    x = auxtable_checkname("vektestext.vkl_x86_64", 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("vektestext"));
    object_free(x);
}

TEST_F(ExternalTest, FilesOthersMayWriteAreRefused)
{
    TempDir dir;
    short path = path_new_from_folder(dir.path().c_str());
    const std::string lib = std::string(kExternals) + "/vektestext.vkl_x86_64";
    // One foreign write bit at a time: 0664 lets the group write, 0646 everybody else. The file is
    // a copy of a library that loads elsewhere in this suite, so its mode is the only ground for
    // refusal.
    for (mode_t mode : {0664, 0646}) {
        std::string file = dir.copy_in(lib, "vektestext.vkl_x86_64", mode);
        PostCapture posts;
        char name[] = "vektestext.vkl_x86_64";
        EXPECT_EQ(external_load(name, path, gensym("vektestext")), -1) << std::oct << mode;
        EXPECT_TRUE(posts.contains(file + ": refusing to load: the file is writable by other users", POST_KIND_ERROR))
            << std::oct << mode;
    }
    EXPECT_EQ(external_checkfile(dir.path().c_str()), VEK_ERR_GENERIC); // a folder is no library
}

TEST_F(ExternalTest, BrokenExternalsAreReportedByFileName)
{
    TempDir dir;
    short path = path_new_from_folder(dir.path().c_str());
    std::ofstream(dir.path() + "/notelf.vkl_x86_64") << "not a library";
    // With 0644 the check for files writable by others lets this one through whatever the umask,
    // so the failure comes from its content.
    chmod((dir.path() + "/notelf.vkl_x86_64").c_str(), 0644);
    // Three different failures: a file that isn't a library, a file that doesn't exist, and a
    // working library that makes no class of the name asked for.
    struct {
        const char *file;
        symbol *classname;
        std::string error;
    } cases[] = {
        {"notelf.vkl_x86_64", gensym("notelf"), dir.path() + "/notelf.vkl_x86_64: can't load external: "},
        {"missing.vkl_x86_64", gensym("missing"), dir.path() + "/missing.vkl_x86_64: can't load external: "},
        {"vektestext.vkl_x86_64", gensym("exttest.notmade"),
         std::string(kExternals) + "/vektestext.vkl_x86_64: the external made no class exttest.notmade"},
    };
    for (const auto &c : cases) {
        PostCapture posts;
        char name[512];
        std::snprintf(name, sizeof name, "%s", c.file);
        // The working library stays in its own folder; the other two names are looked for in the
        // temporary one.
        short where = std::string(c.file) == "vektestext.vkl_x86_64" ? path_new_from_folder(kExternals) : path;
        EXPECT_EQ(external_load(name, where, c.classname), -1) << c.file;
        bool seen = false;
        // Only the beginning is compared, because the reason that follows "can't load external: "
        // is not fixed by this test.
        for (const PostedLine &l : posts.lines())
            seen |= l.kind == POST_KIND_ERROR && l.text.rfind(c.error, 0) == 0;
        EXPECT_TRUE(seen) << c.error;
    }
}

TEST_F(ExternalTest, VersionCheckWantsAnX86_64SharedObject)
{
    TempDir dir;
    std::ofstream(dir.path() + "/text.vkl_x86_64") << "plain text, long enough to hold an ELF header........";
    short folder = path_new_from_folder(dir.path().c_str());
    EXPECT_EQ(classfilename_verify_version("vektestext.vkl_x86_64", path_new_from_folder(kExternals), nullptr), 0);
    // This file exists but begins with plain text instead of the ELF signature; it gives the same
    // -1 as the missing file below.
    EXPECT_EQ(classfilename_verify_version("text.vkl_x86_64", folder, nullptr), -1);
    EXPECT_EQ(classfilename_verify_version("missing.vkl_x86_64", folder, nullptr), -1);
}

} // namespace
