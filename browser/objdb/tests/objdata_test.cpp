// The object database read from small files: merging, categories, filters
// and the kernel object's category messages.
#include "browser/objdb/objdata.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

symbol *S(const char *s) { return gensym(s); }

// Each object covers one rule. "Buffer" has a category on either side of "Unlisted", "hidden" has
// no other category, "slider" has categories both outside and inside its palette, "zebra" has a
// lower-case and an empty category, and "Abs" differs from "abs" by case alone.
const char *const kApp = R"({
  "abs": { "digest": "Absolute value", "category": ["Math", "Basic"] },
  "Buffer": { "digest": "Sample storage", "category": ["Audio", "Unlisted", "Basic"] },
  "hidden": { "category": ["Unlisted"] },
  "slider": { "digest": "Slider", "category": ["Ignored"],
              "palette": { "category": ["Sliders", "Zarvel Tools"], "caption": "Fader", "action": "drag" } },
  "zebra": { "digest": "Striped", "category": ["Zebra", "apple", ""] },
  "Abs": { "digest": "Same name, other case", "category": ["Math"] }
})";

// "abs" clashes with the application's entry and "pkgshared" with the second package's, so the
// digest that comes back tells which file won.
const char *const kFirstPackage = R"({
  "abs": { "digest": "from the first package", "category": ["Package"] },
  "pkgone": { "digest": "first", "category": ["Package"] },
  "pkgshared": { "digest": "first package wins", "category": ["Package"] }
})";

const char *const kSecondPackage = R"({
  "pkgshared": { "digest": "second package loses", "category": ["Package"] },
  "pkgtwo": { "category": ["Package"] }
})";

// Each test gets its own folder and its own record of posted texts, while the database itself is
// shared by the process and has to be emptied after each test.
struct Database : ::testing::Test {
    vektest::TempFolder dir{"vek-objdata"};
    PostCapture posts;
    // Writes each text to its own folder, f0, f1 and so on, under the same file name. The first
    // text stands for the application's file and the rest for packages, in order of precedence.
    long read(std::vector<std::string> contents)
    {
        std::vector<std::string> files;
        for (size_t i = 0; i < contents.size(); i++)
            files.push_back(dir.file("f" + std::to_string(i) + "/obj-qlookup.json", contents[i]));
        // The pointers are taken after the last push_back, since a growing vector moves its
        // strings and would leave earlier pointers dangling.
        std::vector<const char *> names;
        for (const std::string &f : files)
            names.push_back(f.c_str());
        return objdata_initfromfiles(names.data(), (long)names.size());
    }
    void TearDown() override { objdata_free(); }
    long posted(const std::string &part) const
    {
        long n = 0;
        // Adds 1 for a text that contains the part, however often the part occurs in it.
        for (const std::string &t : posts.texts())
            n += t.find(part) != std::string::npos;
        return n;
    }
};

// Gives "" both for an unknown object and for one without a digest, so tests of presence call
// objdata_lookup instead.
std::string digest(const char *name)
{
    const t_objdata_entry *e = objdata_lookup(S(name));
    return e && e->digest ? e->digest->name : "";
}

std::string names_of(symbol *category)
{
    std::string out;
    for (long i = 0; i < objdata_category_entrycount(category); i++)
        out += (out.empty() ? "" : " ") + std::string(objdata_category_entry(category, i)->name->name);
    return out;
}

// The filter callback that accepts each name it is asked about.
long everything(void *, symbol *, symbol *, long, symbol *) { return 1; }

/* "category: names; ..." of a filter result */
std::string listing(const t_objdata_result *r)
{
    std::string out;
    for (long c = 0; c < objdata_result_categorycount(r); c++) {
        out += std::string(c ? "; " : "") + objdata_result_categoryname(r, c)->name + ":";
        for (long e = 0; e < objdata_result_entrycount(r, c); e++)
            out += std::string(" ") + objdata_result_entry(r, c, e)->name->name;
    }
    return out;
}

TEST_F(Database, TheApplicationsEntriesWinThenTheFirstPackagesAndADamagedPackageIsNamedAndSkipped)
{
    // The damaged text is third, so its folder is f2, the path expected in the posted error below.
    ASSERT_EQ(read({kApp, kFirstPackage, "{ \"broken\": ", kSecondPackage}), 0);
    EXPECT_EQ(digest("abs"), "Absolute value");
    EXPECT_EQ(digest("pkgshared"), "first package wins");
    EXPECT_NE(objdata_lookup(S("pkgone")), nullptr);
    EXPECT_NE(objdata_lookup(S("pkgtwo")), nullptr) << "a package after the damaged one is still read";
    EXPECT_EQ(objdata_lookup(S("broken")), nullptr);
    EXPECT_EQ(posted("objdata_init: error reading dictionary " + dir.path("f2/obj-qlookup.json")), 1);
}

TEST_F(Database, AMissingOrDamagedApplicationFileLeavesTheDatabaseEmpty)
{
    // The first text is no JSON; the second is valid JSON but an array where a dictionary is
    // needed. Both must fail alike.
    for (const char *text : {"not json at all", "[1, 2]"}) {
        EXPECT_EQ(read({text}), -1) << text;
        // With no database a filter gives no result at all, a membership question gives 0 and an
        // attempt to add gives -1.
        EXPECT_EQ(objdata_performfilter(everything, nullptr, 0, 0, nullptr), nullptr);
        EXPECT_EQ(objdata_ismemberofcategory(S("abs"), S("Math")), 0);
        EXPECT_EQ(objdata_addobjecttocategory(S("abs"), S("Math")), -1);
    }
    // Both rounds write to f0 and the posts are kept for the whole test, so the count is 2.
    EXPECT_EQ(posted("objdata_init: error reading dictionary " + dir.path("f0/obj-qlookup.json")), 2)
        << "named once for each read";
}

TEST_F(Database, CategoriesAtStartUp)
{
    ASSERT_EQ(read({kApp}), 0);
    EXPECT_EQ(names_of(S("Math")), "abs Abs") << "case-insensitive order, equal names in file order";
    EXPECT_EQ(names_of(S("Audio")), "Buffer");
    // "Buffer" lists Audio, Unlisted, Basic: it joins Audio, and reading its categories stops at
    // Unlisted. The filter test below does find it under Basic.
    EXPECT_EQ(names_of(S("Basic")), "abs") << "nothing after Unlisted at start-up";
    EXPECT_EQ(names_of(S("Sliders")), "slider");
    EXPECT_EQ(names_of(S("Ignored")), "") << "a palette object lists only the palette's categories";
    EXPECT_EQ(objdata_ismemberofcategory(S("hidden"), S("Unlisted")), 0);
    const t_objdata_entry *slider = objdata_lookup(S("slider"));
    ASSERT_NE(slider, nullptr);
    // Compared for equality, so a stray third flag would fail as well as a missing one.
    EXPECT_EQ(slider->flags, OBJDATA_PALETTE | OBJDATA_ZARVEL);
    EXPECT_EQ(slider->palette_caption, S("Fader"));
    EXPECT_EQ(slider->palette_action, S("drag"));
    EXPECT_EQ(objdata_lookup(S("Buffer"))->flags, OBJDATA_AUDIO);
    EXPECT_EQ(objdata_lookup(S("Buffer"))->palette_caption, nullptr);
    EXPECT_EQ(posted("zebra has an empty category"), 1);
    std::string order;
    for (long i = 0; i < objdata_categorycount(); i++)
        order += std::string(i ? " " : "") + objdata_categoryname(i)->name;
    // Sorted without regard to case, so "apple" comes before "Audio". Neither "Unlisted",
    // "Ignored" nor the empty name became a category, which leaves seven.
    EXPECT_EQ(order, "apple Audio Basic Math Sliders Zarvel Tools Zebra");
}

/* A query kind: rows of names and roles under a label. */
struct kindrows {
    // The object header comes first, so that the block from object_alloc can be used as an object.
    object ob;
};
// Kept between runs of the test, because the class is registered for the whole process.
vekclass *s_kindclass = nullptr;
// Gives two parallel arrays in new blocks: "rowa" goes with "role1" and "Math" with "role2". The
// names are out of byte order on purpose of the check below, which expects "Math" first.
void kind_execute(kindrows *, long *count, symbol ***names, symbol ***roles)
{
    const char *n[] = {"rowa", "Math"}, *r[] = {"role1", "role2"};
    *count = 2;
    *names = (symbol **)sysmem_newptr(2 * sizeof(symbol *));
    *roles = (symbol **)sysmem_newptr(2 * sizeof(symbol *));
    for (int i = 0; i < 2; i++)
        (*names)[i] = S(n[i]), (*roles)[i] = S(r[i]);
}
// The label equals a category of the application file, so the kind's rows have to take that
// category's place.
void kind_getlabel(kindrows *, symbol **label) { *label = S("Math"); }

// Compares symbols by address, so "Abs" passes and just the lower-case "abs" is refused.
long not_abs(void *, symbol *name, symbol *, long, symbol *) { return name != S("abs"); }

TEST_F(Database, FiltersListBasicFirstThenByteOrderAndKindsReplaceACategory)
{
    ASSERT_EQ(read({kApp}), 0);
    t_objdata_result *r = objdata_performfilter(everything, nullptr, 0, 0, nullptr);
    // After Basic the names go by byte value, so "apple" follows "Zebra". "Buffer" is under Basic
    // here although the start-up lists leave it out.
    EXPECT_EQ(listing(r), "Basic: abs Buffer; Audio: Buffer; Math: abs Abs; Sliders: slider; Zarvel Tools: slider; "
                          "Zebra: zebra; apple: zebra");
    objdata_result_free(r);

    if (!s_kindclass) {
        s_kindclass = class_new("objdatatest.kind", (method)nullptr, nullptr, sizeof(kindrows), nullptr, 0, 0);
        class_addmethod(s_kindclass, (method)kind_execute, "execute", ATOM_CANT, 0);
        class_addmethod(s_kindclass, (method)kind_getlabel, "getlabel", ATOM_CANT, 0);
        class_register(S("nobox"), s_kindclass);
    }
    object *kind = (object *)object_alloc(s_kindclass);
    r = objdata_performfilter(not_abs, nullptr, OBJDATA_FILTER_KINDS, 1, &kind);
    // "abs" is gone from Basic, and Math holds the two rows of the kind in place of "abs" and
    // "Abs".
    EXPECT_EQ(listing(r), "Basic: Buffer; Audio: Buffer; Math: Math rowa; Sliders: slider; Zarvel Tools: slider; "
                          "Zebra: zebra; apple: zebra");
    // Category 2 is Math, after Basic and Audio, and entry 1 is "rowa". Its role must have moved
    // with it when the rows were sorted.
    EXPECT_EQ(objdata_result_entry(r, 2, 1)->rolename, S("role1"));
    EXPECT_EQ(objdata_result_entry(r, 2, 1)->flags, OBJDATA_KINDROW);
    objdata_result_free(r);
    object_free(kind);
}

// Sends a message with two symbols to the object bound to the symbol "vek", the way a typed
// message would reach it.
void tell(const char *selector, const char *a, const char *b)
{
    atom av[2];
    atom_setsym(av, S(a));
    atom_setsym(av + 1, S(b));
    object_method_typed(S("vek")->thing, S(selector), 2, av, nullptr);
}

TEST_F(Database, TheKernelObjectsCategoryMessagesChangeMembershipFiltersAndBadges)
{
    objdata_init(); /* gives the vek object its messages; the files read below replace the shipped one */
    ASSERT_EQ(read({kApp}), 0);
    ASSERT_NE(S("vek")->thing, nullptr);
    // Of these three messages just the first names both a known object and a known category; the
    // other two must change nothing.
    tell("addobjecttocategory", "zebra", "Math");
    tell("addobjecttocategory", "nosuchobject", "Math");
    tell("addobjecttocategory", "abs", "NoSuchCategory");
    EXPECT_EQ(objdata_ismemberofcategory(S("zebra"), S("Math")), 1);
    EXPECT_EQ(objdata_ismemberofcategory(S("nosuchobject"), S("Math")), 0);
    EXPECT_EQ(names_of(S("Math")), "abs Abs zebra");
    EXPECT_EQ(objdata_categorycount(), 7) << "no category is made";
    t_objdata_result *r = objdata_performfilter(everything, nullptr, 0, 0, nullptr);
    // The semicolon is part of the search text, so the test also shows that nothing follows
    // "zebra" in Math.
    EXPECT_NE(listing(r).find("Math: abs Abs zebra;"), std::string::npos) << listing(r);
    objdata_result_free(r);

    using member_fn = long (*)(symbol *, symbol *);
    // The function is published as the thing of a symbol, which carries no signature, so the cast
    // must match the real one.
    auto published = (member_fn)S("objdata_ismemberofcategory")->thing;
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published(S("zebra"), S("Math")), 1);

    tell("setbadgeforcategory", "Math", "new");
    // A second badge for the same category replaces the first.
    tell("setbadgeforcategory", "Math", "newer");
    tell("setbadgeforcategory", "NoSuchCategory", "new");
    EXPECT_EQ(objdata_getcategorybadge(S("Math")), S("newer"));
    EXPECT_EQ(objdata_getcategorybadge(S("NoSuchCategory")), nullptr);
}

} // namespace

namespace {

/* The start-up step finds the shipped file beside the program and leaves it
 * to be read at the first use, whichever use comes first. */
TEST_F(Database, TheStartUpStepsFileIsReadAtTheFirstUse)
{
    // Each row names a first use and performs it. The lookup row does nothing itself, because the
    // digest check after it is the lookup.
    struct first_use {
        const char *what;
        void (*use)();
    } uses[] = {
        {"a lookup", [] {}},
        {"a category message", [] { tell("addobjecttocategory", "metro", "Basic"); }},
        {"a filter", [] { objdata_result_free(objdata_performfilter(everything, nullptr, 0, 0, nullptr)); }},
    };
    for (const first_use &u : uses) {
        // Drops what the row before has read, so that each row starts with an unread file.
        objdata_free();
        ASSERT_EQ(objdata_init(), 0);
        u.use();
        EXPECT_EQ(digest("print"), "Post messages in the console") << u.what;
        EXPECT_EQ(objdata_ismemberofcategory(S("print"), S("Basic")), 1) << u.what;
        EXPECT_GT(objdata_categorycount(), 1) << u.what;
    }
    EXPECT_EQ(posted("objdata_init: error reading dictionary"), 0);
}

} // namespace
