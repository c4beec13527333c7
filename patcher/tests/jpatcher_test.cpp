// The patcher object: construction forms, ids, walks, class registration,
// attribute rules and start-up.
#include "tests/support/startup.h"
#include "patcher/tests/fixtures.h"
#include "tests/support/atoms.h"

#include <cstdlib>
#include <cstring>

using namespace ptest;

namespace {

// Packs the numbers into float atoms and sets the attribute with exactly as many values as the
// caller listed. The count matters: several tests pass fewer values than the attribute has to see
// how the setter fills the rest. The setter's result is dropped, so callers judge the outcome by
// reading the attribute back.
void setd(void *o, const char *name, std::initializer_list<double> values)
{
    std::vector<atom> av;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        av.push_back(a);
    }
    object_attr_setvalueof(o, gensym(name), (long)av.size(), av.data());
}

} // namespace

TEST(PatcherObject, IdsAreSequentialAndNeverReused)
{
    _jpatcher *a = new_patcher(), *b = new_patcher();
    ASSERT_TRUE(a && b);
    // The + 4 skips the "pat-" prefix so that atol sees only the digits: "pat-12" gives 12. No
    // other patcher may be created between a and b, or the na + 1 check below fails.
    long na = std::atol(jpatcher_get_patcherid(a)->name + 4), nb = std::atol(jpatcher_get_patcherid(b)->name + 4);
    EXPECT_EQ(std::strncmp(jpatcher_get_patcherid(a)->name, "pat-", 4), 0);
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(jpatcher_getbyid(jpatcher_get_patcherid(a)), a);
    // The id symbol has to be fetched while a is still alive; after the free only the symbol is
    // left to look up.
    symbol *gone = jpatcher_get_patcherid(a);
    object_free(a);
    EXPECT_EQ(jpatcher_getbyid(gone), nullptr);
    _jpatcher *c = new_patcher();
    // If a was 7 and b was 8, c must be 9: the number released by freeing a is not handed out
    // again.
    EXPECT_EQ(std::atol(jpatcher_get_patcherid(c)->name + 4), nb + 1);
    object_free(b);
    object_free(c);
}

TEST(PatcherObject, DefaultsOfAnEmptyPatcher)
{
    _jpatcher *p = new_patcher();
    _rect r = {};
    ASSERT_EQ(jpatcher_get_rect(p, &r), 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    double gx = 0, gy = 0;
    EXPECT_EQ(jpatcher_get_gridsize(p, &gx, &gy), 0);
    EXPECT_EQ(gx, 15);
    EXPECT_EQ(gy, 15);
    // Both outputs are optional, and the call still reports success when neither is wanted.
    EXPECT_EQ(jpatcher_get_gridsize(p, nullptr, nullptr), 0);
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("boxanimatetime")), 200);
    EXPECT_EQ(object_attr_getlong(p, gensym("fileversion")), 1);
    EXPECT_EQ(object_attr_getsym(p, gensym("classnamespace")), gensym("box"));
    EXPECT_EQ(object_attr_getlong(p, gensym("statusbarvisible")), 2);
    EXPECT_EQ(object_attr_getlong(p, gensym("objectsnaponopen")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("enablehscroll")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("enablevscroll")), 1);
    EXPECT_EQ(object_attr_getsym(p, gensym("vekclass")), gensym("jpatcher"));
    EXPECT_EQ(object_attr_getobj(p, gensym("toppatcher")), p);
    EXPECT_EQ(object_attr_getobj(p, gensym("parentpatcher")), nullptr);
    // A finished patcher must not stay bound to "#P", or whatever is created next would be built
    // inside it.
    EXPECT_EQ(gensym("#P")->thing, nullptr);
    object_free(p);
}

TEST(PatcherObject, LegacyArgumentsImportUntilPop)
{
    // "#P" is global and outlives this test, so its binding is kept here for comparison after the
    // pop and for restoring at the end.
    void *savedP = gensym("#P")->thing;
    atom av[6];
    for (int i = 0; i < 6; i++)
        atom_setlong(av + i, std::vector<long>{100, 50, 400, 300, 0, 1}[i]);
    jpatcher_set_dontshowsubpatcher(nullptr, 1); /* no views to make headless */
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, av);
    // Reset before the assertion, because a failed ASSERT_TRUE returns at once and would leave the
    // setting on for later tests.
    jpatcher_set_dontshowsubpatcher(nullptr, 0);
    ASSERT_TRUE(p);
    // The first four arguments land in rect unchanged as x, y, width and height, so 400 is a width
    // here and not a right edge.
    EXPECT_EQ(getd(p, "rect", 0), 100);
    EXPECT_EQ(getd(p, "rect", 1), 50);
    EXPECT_EQ(getd(p, "rect", 2), 400);
    EXPECT_EQ(getd(p, "rect", 3), 300);
    EXPECT_EQ(object_attr_getlong(p, gensym("importing")), 1);
    EXPECT_EQ(gensym("#P")->thing, p);
    // "pop" ends the import and puts back the binding that "#P" had before p was created.
    object_method(p, gensym("pop"));
    EXPECT_EQ(object_attr_getlong(p, gensym("importing")), 0);
    EXPECT_EQ(gensym("#P")->thing, savedP);

    /* freeing a patcher still bound to "#P" unbinds it */
    _jpatcher *q = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, av);
    // Four arguments are enough to bind "#P", and without a "pop" q is still bound when it is
    // freed.
    ASSERT_EQ(gensym("#P")->thing, q);
    object_free(q);
    EXPECT_EQ(gensym("#P")->thing, nullptr);
    // Freeing q leaves "#P" null instead of returning to the earlier binding, so the test has to
    // restore it by hand.
    gensym("#P")->thing = savedP;
    object_free(p);
}

// Entries handed to the next top-level patcher all reach its store; only
// those flagged for subpatchers (0x200) are passed on to them.
TEST(PatcherObject, HandedOnEntriesFillTheStoreAndFlaggedOnesPassOn)
{
    _hashtab *handed = hashtab_new(0);
    // The table only refers to its entries. The two dictionaries stay owned by this test, which
    // frees them itself at the end.
    hashtab_flags(handed, HASHTAB_FLAG_REFERENCE);
    object *inherited = (object *)dictionary_new(), *local = (object *)dictionary_new();
    hashtab_storeflags(handed, gensym("inherited"), inherited, 0x200);
    hashtab_storeflags(handed, gensym("local"), local, 0);
    // The table is handed over through the symbol's thing, so this must be set before new_patcher
    // runs.
    gensym("##nextobexprototype##")->thing = handed;
    _jpatcher *p = new_patcher();
    EXPECT_EQ(gensym("##nextobexprototype##")->thing, handed); /* handed back after use */
    void *v = nullptr;
    EXPECT_EQ(object_obex_lookup(p, gensym("inherited"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, inherited);
    EXPECT_EQ(object_obex_lookup(p, gensym("local"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, local);
    void *passed = nullptr;
    // The patcher keeps a second table under this name for what its subpatchers receive. Of the
    // two entries only the one flagged 0x200 may appear in it.
    ASSERT_EQ(object_obex_lookup(p, gensym("##obexprototype##"), &passed), VEK_ERR_NONE);
    EXPECT_EQ(hashtab_lookup((_hashtab *)passed, gensym("inherited"), &v), VEK_ERR_NONE);
    EXPECT_NE(hashtab_lookup((_hashtab *)passed, gensym("local"), &v), VEK_ERR_NONE);
    // Unbind before the table is destroyed, otherwise the next patcher created would read a
    // dangling pointer.
    gensym("##nextobexprototype##")->thing = nullptr;
    object_free(p);
    hashtab_chuck(handed);
    object_free(inherited);
    object_free(local);
}

TEST(PatcherObject, SubpatcherWalksAndHubHolder)
{
    _jpatcher *top = new_patcher();
    gensym("#P")->thing = top; /* building inside top */
    _jpatcher *mid = new_patcher();
    gensym("#P")->thing = mid;
    _jpatcher *low = new_patcher();
    gensym("#P")->thing = nullptr;
    /* complete patchers keep no creation parent: attach through associated objects instead */
    EXPECT_EQ(jpatcher_get_parentpatcher(low), nullptr);
    // Marks top as a plug device in its own store. Since low has no parent link leading up to top,
    // the mark must not affect it, and low remains its own hub holder and top patcher.
    object_obex_storeflags(top, gensym("##plugdevice##"), top, 1);
    EXPECT_EQ(jpatcher_get_hubholder(low), low);
    EXPECT_EQ(jpatcher_get_toppatcher(low), low);
    EXPECT_EQ(jpatcher_getdspchain(low), nullptr);
    object_free(low);
    object_free(mid);
    object_free(top);
}

TEST(PatcherObject, DirectAccessorMessages)
{
    _jpatcher *p = new_patcher();
    View *v = make_view(p);
    object_method(p, gensym("setname"), gensym("alpha"));
    EXPECT_EQ(jpatcher_get_name(p), gensym("alpha"));
    EXPECT_EQ(object_attr_getsym(p, gensym("fulltitle")), gensym("alpha"));
    EXPECT_EQ(names(v, "patchernotify"), std::vector<std::string>{"title"});
    char ext[16];
    // object_method passes its arguments as pointer-sized words, so the int-sized value is widened
    // before the cast.
    object_method(p, gensym("extension"), ext, (void *)(t_ptr_int)sizeof ext);
    EXPECT_STREQ(ext, ".vekpat");
    // ".vekpat" needs 8 bytes with its terminator. With room for only 4 the answer is an empty
    // string, not a truncated ".ve".
    object_method(p, gensym("extension"), ext, (void *)(t_ptr_int)4);
    EXPECT_STREQ(ext, "");
    // Index 0 answers with the patcher itself and index 1 ends the walk with null.
    EXPECT_EQ(object_method(p, gensym("subpatcher"), (void *)0, nullptr), p);
    EXPECT_EQ(object_method(p, gensym("subpatcher"), (void *)1, nullptr), nullptr);
    // Starts at 1 so that reading 0 afterwards proves the method wrote to it.
    char freed = 1;
    object_method(p, gensym("getfreed"), &freed);
    EXPECT_EQ(freed, 0);
    free_view(p, v);
    object_free(p);
}

TEST(PatcherAttributes, SetterRules)
{
    _jpatcher *p = new_patcher();
    View *v = make_view(p);

    // Each component is judged separately: 0.5 is refused and x keeps its default 15, while y
    // takes 20.
    setd(p, "gridsize", {0.5, 20});
    EXPECT_EQ(getd(p, "gridsize", 0), 15);
    EXPECT_EQ(getd(p, "gridsize", 1), 20);
    // A single value applies to both axes.
    setd(p, "gridsize", {10});
    EXPECT_EQ(getd(p, "gridsize", 0), 10);
    EXPECT_EQ(getd(p, "gridsize", 1), 10);
    // Drops the notifications recorded so far, so the next check sees only what setting an
    // unchanged grid size causes, which is nothing.
    clear(v);
    setd(p, "gridsize", {10, 10});
    EXPECT_TRUE(names(v, "patchernotify").empty());

    setd(p, "openrect", {10, 10, 300, 200});
    // While devicewidth is 0, setting openrect leaves it alone. Once it has a value it follows the
    // rectangle's width, so 400 becomes 300 below.
    EXPECT_EQ(getd(p, "devicewidth"), 0);
    setd(p, "devicewidth", {400});
    setd(p, "openrect", {10, 10, 300, 200});
    EXPECT_EQ(getd(p, "devicewidth"), 300);

    // Missing colour components are filled in: blue becomes 0 and alpha becomes 1, giving 1, 0.5,
    // 0, 1.
    setd(p, "locked_bgcolor", {1, 0.5});
    EXPECT_EQ(getd(p, "locked_bgcolor", 2), 0);
    EXPECT_EQ(getd(p, "locked_bgcolor", 3), 1);

    // Values above the limit are clamped, not refused: 20000 is stored as 10000.
    setd(p, "boxanimatetime", {20000});
    EXPECT_EQ(object_attr_getlong(p, gensym("boxanimatetime")), 10000);

    // noedit can only be switched on. Setting 0 returns an error both before it is on and after,
    // and in the second case the value stays 1.
    EXPECT_NE(object_attr_setlong(p, gensym("noedit"), 0), 0);
    object_attr_setlong(p, gensym("noedit"), 1);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    EXPECT_NE(object_attr_setlong(p, gensym("noedit"), 0), 0);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    /* unlocking a noedit patcher is refused */
    object_attr_setlong(p, gensym("locked"), 0);
    EXPECT_EQ(jpatcher_get_locked(p), 1);

    clear(v);
    object_attr_setsym(p, gensym("title"), gensym("hello"));
    EXPECT_EQ(jpatcher_get_title(p), gensym("hello"));
    EXPECT_EQ(names(v, "patchernotify"), std::vector<std::string>{"title"});
    free_view(p, v);
    object_free(p);
}

TEST(PatcherAttributes, GlobalNamesStayUnique)
{
    _jpatcher *a = new_patcher(), *b = new_patcher();
    object_attr_setsym(a, gensym("globalpatchername"), gensym("gname"));
    object_attr_setsym(b, gensym("globalpatchername"), gensym("gname"));
    EXPECT_EQ(object_attr_getsym(a, gensym("globalpatchername")), gensym("gname"));
    // The second claim on a name still in use does not get it; a keeps "gname" and b ends up with
    // something else.
    EXPECT_NE(object_attr_getsym(b, gensym("globalpatchername")), gensym("gname"));
    // Giving up the name makes it available again, which c shows by taking it while a is still
    // alive.
    object_attr_setsym(a, gensym("globalpatchername"), vek_sym_empty());
    _jpatcher *c = new_patcher();
    object_attr_setsym(c, gensym("globalpatchername"), gensym("gname"));
    EXPECT_EQ(object_attr_getsym(c, gensym("globalpatchername")), gensym("gname"));
    object_free(a);
    object_free(b);
    object_free(c);
}

TEST(PatcherAttributes, RuntimeTargetMakesLockReadOnly)
{
    // The threadsafe style runs the child as a fresh process, so starting it with the runtime
    // target does not touch the state the other tests share.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code: 0 means the patcher was still locked after
    // the attempt to unlock it.
    EXPECT_EXIT(
        {
            vektest::start(VEK_TARGET_RUNTIME_ANY);
            _jpatcher *p = new_patcher();
            object_attr_setlong(p, gensym("locked"), 0);
            std::exit(jpatcher_get_locked(p) == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PatcherClass, RegistrationAndStartUp)
{
    vekclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(class_is_ui(c));
    for (const char *a : {"box", "locked", "presentation", "count", "bgcount", "rect", "defrect", "gridsize",
                          "fontname", "fontsize", "fontface", "globalpatchername", "boxidprefix", "dirty"})
        EXPECT_TRUE(class_attr_get(c, gensym(a))) << a;
    EXPECT_EQ(class_attr_attr_get(c, gensym("title"), gensym("label")) != nullptr, true);
    EXPECT_TRUE(class_findbyname(gensym("nobox"), gensym("jpatchline")));
    EXPECT_TRUE(class_findbyname(gensym("nobox"), gensym("varname_notifier")));
    EXPECT_TRUE(class_findbyname(gensym("nobox"), gensym("jpatcher_classfactory")));
    EXPECT_TRUE(class_findbyname(gensym("box"), gensym("newobj")));
    EXPECT_TRUE(gensym("##varname_notifier##")->thing);
    EXPECT_TRUE(object_findregistered(gensym("nobox"), gensym("__pattr_marker_tab")));

    /* "#N" answers the legacy "vpatcher" with four longs */
    void *qn = gensym("#N")->thing;
    ASSERT_TRUE(qn);
    void *savedP = gensym("#P")->thing;
    atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(av + i, std::vector<long>{10, 20, 110, 220}[i]);
    jpatcher_set_dontshowsubpatcher(nullptr, 1);
    _jpatcher *p = (_jpatcher *)typedmess(qn, gensym("vpatcher"), 4, av);
    jpatcher_set_dontshowsubpatcher(nullptr, 0);
    ASSERT_TRUE(p);
    // Unlike the direct "jpatcher" arguments, these four longs are edges: left 10, top 20, right
    // 110, bottom 220. The size is the difference, 110 - 10 = 100 wide and 220 - 20 = 200 high.
    EXPECT_EQ(getd(p, "rect", 2), 100);
    EXPECT_EQ(getd(p, "rect", 3), 200);
    object_method(p, gensym("pop"));
    gensym("#P")->thing = savedP;
    object_free(p);
}

// The attribute table's compact settings: a bare word is a flag set to 1
// ("hidden" meaning invisible), labels and categories are symbols, values
// the enumerated choices, anything else parsed as atoms.
TEST(PatcherClass, TableSettingsBecomeTheAttributesSettings)
{
    vekclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_TRUE(c);
    // Expected values are compared as atom text, so a symbol containing a space appears in quotes.
    // That is how "bold italic" is told apart from two separate choices.
    const struct {
        const char *attr, *setting, *text;
    } cases[] = {
        {"openinpresentation", "category", "View"},
        {"openinpresentation", "style", "onoff"},
        {"openinpresentation", "label", "\"Open in Presentation\""},
        {"openinpresentation", "basic", "1"},
        {"openinpresentation", "selfsave", "1"},
        {"default_sigplcolor", "invisible", "1"},
        {"default_sigplcolor", "defaultname", "0.854 1. 0.514 1."},
        {"fontface", "enumvals", "regular bold italic \"bold italic\""},
        {"fontsize", "enumvals", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72"},
        {"fontsize", "category", "Font"},
    };
    for (const auto &k : cases) {
        // A zero count and null pointer ask the getter to allocate the atoms, which is why each
        // round frees av.
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(class_attr_attr_getvalueof(c, gensym(k.attr), gensym(k.setting), &ac, &av), VEK_ERR_NONE)
            << k.attr << " " << k.setting;
        EXPECT_EQ(vektest::text_of(ac, av), k.text) << k.attr << " " << k.setting;
        sysmem_freeptr(av);
    }
    // "hidden" is the table's spelling only; the class stores it as "invisible", so looking it up
    // under the table's word must find nothing.
    for (const char *absent : {"hidden", "values"})
        EXPECT_EQ(class_attr_attr_get(c, gensym("default_sigplcolor"), gensym(absent)), nullptr) << absent;
}

TEST(PatcherClass, KernelQueriesAnswer)
{
    _jpatcher *p = new_patcher();
    _jbox *b = make_box(p, 0, 0, 50, 20);
    EXPECT_EQ(ispatcher(p), 1);
    EXPECT_EQ(ispatcher(b), 0);
    EXPECT_EQ(object_top_patcher(b), p);
    // index carries the position between calls, so the same variable goes into both: the first
    // call yields the patcher itself, the second finds nothing further.
    long index = 0;
    EXPECT_EQ(object_subpatcher(p, &index, nullptr), p);
    EXPECT_EQ(object_subpatcher(p, &index, nullptr), nullptr);
    struct seen {
        void *want;
        bool found;
    } s = {p, false};
    // The callback is a plain function pointer and its lambda cannot capture, so the target and
    // the result travel through the argument. It looks for p alone, since other patchers may also
    // be visited.
    patcher_eachdo(
        [](void *patcher, void *arg) -> long {
            seen *x = (seen *)arg;
            if (patcher == x->want)
                x->found = true;
            return 0;
        },
        &s);
    EXPECT_TRUE(s.found);
    object_free(p);
}
