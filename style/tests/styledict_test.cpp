// Styles as dictionaries: writing and reading back, comparison at eight
// bits per component, merging a loaded style into a patcher, the paste
// protocol that keeps a pasted box's look and drops what the paste brought
// in unused, and copying with the parents flattened.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "kernel/data/dicttext.h"
#include "style/style_internal.h"
#include "patcher/controller/clipboardedits.h"
#include "tests/support/posts.h"

#include <filesystem>
#include <fstream>
#include <tuple>
#include <stdlib.h>

using namespace stest;

namespace {

using vektest::S;

// Returns a new dictionary that the caller frees. It doesn't depend on the style afterwards:
// several tests free the style first and go on using the dictionary.
_dictionary *dict_of(_style *s)
{
    _dictionary *d = dictionary_new();
    style_appendtodictionary(s, d);
    return d;
}

// Provides an empty patcher; the tests add the boxes and styles they need.
struct StyleDict : ::testing::Test {
    _jpatcher *p = nullptr;
    void SetUp() override { p = new_patcher(); }
    void TearDown() override { free_patcher(p); }
};

} // namespace

TEST_F(StyleDict, WritingAndReadingBackGivesAnEqualStyleInKeyOrder)
{
    _style *s = make_style(p, "rt", "global");
    // fontsize goes in before accentcolor, so the sorted order checked below can't come from the
    // order of insertion.
    put(s, "fontsize", {14});
    put(s, "accentcolor", {0.1, 0.2, 0.3, 1});
    _dictionary *d = dict_of(s);
    std::string json = vekstyle::json_text(d);
    // "default" with sorted attributes, then the parent, the name and the kind.
    EXPECT_LT(json.find("accentcolor"), json.find("fontsize")) << json;
    EXPECT_LT(json.find("\"default\""), json.find("parentstyle")) << json;
    EXPECT_LT(json.find("parentstyle"), json.find("\"name\"")) << json;
    EXPECT_LT(json.find("\"name\""), json.find("multi")) << json;

    // The style read back belongs to no patcher, so the test frees it itself.
    _style *back = style_fromdictionary(d);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, S("rt"));
    EXPECT_EQ(back->parentstyle, S("global"));
    EXPECT_TRUE(style_equal(s, back));
    _dictionary *again = dict_of(back);
    // Comparing the texts covers what style_equal passes over, namely the name and the parent.
    EXPECT_EQ(json, vekstyle::json_text(again));
    object_free(again);
    object_free(back);
    object_free(d);
}

TEST_F(StyleDict, EqualityComparesValuesAtEightBitsAndIgnoresTheParent)
{
    // Components are compared as whole steps of 255: 0.5 gives 127.5 and 0.503 gives 128.3, both
    // rounded to 128, while 0.51 gives 130.05 and so 130. A missing fourth component is not filled
    // in, so three numbers differ from four.
    struct row {
        const char *what;
        std::vector<double> a, b;
        const char *parent_b;
        long multi_b;
        bool equal;
    } rows[] = {
        {"same colour, other parent", {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, "other", 0, true},
        {"0.5 and 0.503 round to 128", {0.5, 0, 0, 1}, {0.503, 0, 0, 1}, "", 0, true},
        {"0.5 and 0.51 are 128 and 130", {0.5, 0, 0, 1}, {0.51, 0, 0, 1}, "", 0, false},
        {"other kind", {0.5, 0, 0, 1}, {0.5, 0, 0, 1}, "", 1, false},
        {"other count", {0.5, 0, 0, 1}, {0.5, 0, 0}, "", 0, false},
        {"single values compare exactly", {12}, {13}, "", 0, false},
    };
    for (const row &r : rows) {
        _style *a = style_new(S("a")), *b = style_new(S("b"));
        put(a, "accentcolor", r.a);
        put(b, "accentcolor", r.b);
        // Written straight to the field, since no style called "other" exists and only the
        // comparison is of interest. The two names differ in all the rows as well, which must not
        // count either.
        b->parentstyle = S(r.parent_b);
        b->multi = r.multi_b;
        EXPECT_EQ(style_equal(a, b) != 0, r.equal) << r.what;
        object_free(a);
        object_free(b);
    }
    _style *a = style_new(S("a")), *b = style_new(S("b"));
    put(a, "accentcolor", {0.5, 0, 0, 1});
    // The same value under another attribute: styles are equal only if they hold the same entries.
    put(b, "textcolor", {0.5, 0, 0, 1});
    EXPECT_FALSE(style_equal(a, b)) << "other attributes";
    object_free(a);
    object_free(b);
}

TEST_F(StyleDict, ADictionaryWithoutNameOrValuesStillMakesAStyle)
{
    // Has no name and no parent, and an empty list for accentcolor. An empty list counts as no
    // value and leaves no entry, while fontsize beside it is kept.
    _dictionary *d = dictionary_fromjson("{\"default\": {\"accentcolor\": [], \"fontsize\": [9]}, \"multi\": 0}");
    _style *s = style_fromdictionary(d);
    ASSERT_TRUE(s);
    // A style without a name is given one that is not empty, so that it can be stored and looked
    // up.
    EXPECT_TRUE(s->name && s->name->name[0]);
    EXPECT_FALSE(dictionary_hasentry(s->values, S("accentcolor")));
    EXPECT_TRUE(dictionary_hasentry(s->values, S("fontsize")));
    object_free(s);
    object_free(d);
}

TEST_F(StyleDict, ALoadedStyleNamedLikeALibraryStyleKeepsTheLibraryOneAndReportsTheConflict)
{
    // With no patcher given, the style goes into the library, where lookups from p find it too.
    _style *lib = make_style(nullptr, "libstyle");
    put(lib, "accentcolor", {1, 0, 0, 1});
    struct row {
        std::vector<double> loaded;
        long conflict;
    } rows[] = {{{0, 0, 1, 1}, 1}, {{1, 0, 0, 1}, 0}};
    // The first row loads blue against the library's red and is a conflict. The second loads the
    // same red and is none. In both, p must go on finding the library's style.
    for (const row &r : rows) {
        _style *other = style_new(S("libstyle"));
        put(other, "accentcolor", r.loaded);
        _dictionary *d = dict_of(other);
        object_free(other);
        // Starts at a value that is neither answer, so the merge has to write the result even when
        // there is no conflict.
        long conflict = -1;
        style_mergetopatcher(p, d, &conflict);
        EXPECT_EQ(conflict, r.conflict);
        EXPECT_EQ(style_lookup(p, S("libstyle")), lib);
        object_free(d);
    }
    _style *fresh = style_new(S("fresh"));
    _dictionary *d = dict_of(fresh);
    object_free(fresh);
    long conflict = -1;
    style_mergetopatcher(p, d, &conflict);
    EXPECT_EQ(conflict, 0);
    // No library style has this name, so the merge stores the style in the patcher and sets its
    // owner.
    _style *stored = style_lookup(p, S("fresh"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->patcher, (void *)p);
    object_free(d);
    // Library styles outlive the patcher, so this one has to be taken out for the tests that
    // follow.
    style_remove(nullptr, S("libstyle"), 0);
}

TEST_F(StyleDict, APasteDropsOnlyTheStylesItBroughtInThatNoBoxUses)
{
    // Three styles that are there before the paste. No box names before_unused or used_parent, yet
    // both must stay, because the clean-up looks only at what the paste brought in.
    make_style(p, "before_unused");
    make_style(p, "used_parent");
    make_style(p, "used", "used_parent");
    _jbox *b = make_box(p, "used");
    // Has to come before the merge: it marks where the paste begins, and only styles that arrive
    // later may be dropped.
    jpatcher_prepastestyles(p);
    EXPECT_TRUE(jpatcher_ispastingstyles(p));
    for (const char *name : {"pasted_unused", "pasted_used"}) {
        _style *s = style_new(S(name));
        _dictionary *d = dict_of(s);
        object_free(s);
        style_mergetopatcher(p, d, nullptr);
        object_free(d);
    }
    // The box is made before the paste ends, since use is judged by jpatcher_postpastestyles.
    setsym(make_box(p), "style", "pasted_used");
    jpatcher_postpastestyles(p);
    EXPECT_FALSE(jpatcher_ispastingstyles(p));
    for (const char *kept : {"before_unused", "used_parent", "used", "pasted_used"})
        EXPECT_TRUE(style_lookup(p, S(kept))) << kept;
    EXPECT_FALSE(style_lookup(p, S("pasted_unused")));
    (void)b;
}

TEST_F(StyleDict, APastedBoxShowsThePastedStyleWhereTheTwoDiffer)
{
    // Two styles with one name: bgcolor is red here and blue in the copied one, while
    // textcolor_inverse is the same in both.
    _style *mine = make_style(p, "look");
    put(mine, "bgcolor", {1, 0, 0, 1});
    put(mine, "textcolor_inverse", {0, 1, 0, 1});
    _jbox *b = make_box(p, "look");
    _style *theirs = style_new(S("look"));
    put(theirs, "bgcolor", {0, 0, 1, 1});
    put(theirs, "textcolor_inverse", {0, 1, 0, 1});
    _dictionary *d = dict_of(theirs);
    object_free(theirs);
    long n = 0;
    // The box keeps naming the patcher's "look". Only the blue, where the two styles differ, is
    // written to the box as its own value.
    style_applydifferences(p, b, S("look"), d);
    EXPECT_EQ(get(b, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_FALSE(object_attr_getinherited(b, S("bgcolor")));
    EXPECT_TRUE(object_attr_getinherited(b, S("textcolor_inverse"))) << "equal values stay inherited";
    symbol **names = nullptr;
    style_getnames(p, &n, &names);
    EXPECT_EQ(n, 1) << "the temporary style is gone";
    sysmem_freeptr(names);
    object_free(d);
}

// The whole paste: a same-named style with other values keeps the
// patcher's style, its boxes still look as they did when copied, a pasted
// style no box uses goes, and the patcher's own boxes don't move.
TEST_F(StyleDict, APasteWithAConflictingStyleKeepsBothLooks)
{
    put(make_style(p, "look"), "bgcolor", {1, 0, 0, 1});
    _jbox *home = make_box(p, "look");
    _style *theirs = style_new(S("look")), *extra = style_new(S("extra")), *same = style_new(S("same"));
    put(theirs, "bgcolor", {0, 0, 1, 1});
    // Same name and same value as the copied "same", so the merge has nothing to report for it.
    put(make_style(p, "same"), "bgcolor", {0.5, 0.5, 0.5, 1});
    put(same, "bgcolor", {0.5, 0.5, 0.5, 1});
    atom styles[4];
    // The atoms hold dictionaries made from the styles, and the styles are freed at once. The
    // dictionaries remain the test's own and are freed at the end.
    for (auto [i, s] : {std::pair<int, _style *>{0, theirs}, {1, extra}, {2, same}}) {
        atom_setobj(styles + i, dict_of(s));
        object_free(s);
    }
    atom_setlong(styles + 3, 7);   // not a style: skipped

    jpatcher_prepastestyles(p);
    // Returns the conflicts keyed by style name, for the caller to free. "extra" is new and "same"
    // is equal, which leaves "look" as the one entry.
    _dictionary *conflicts = style_pastemerge(p, 4, styles);
    EXPECT_EQ(dictionary_getentrycount(conflicts), 1);
    EXPECT_TRUE(dictionary_hasentry(conflicts, S("look")));
    // Made after the merge, so the names already resolve. The first box would look red here, as
    // the patcher's "look" does.
    void *pasted[2] = {make_box(p, "look"), make_box(p, "same")};
    // Gives the boxes whose style is in conflict their copied look, here blue. It runs before the
    // paste is closed, which then drops "extra".
    style_pasteboxes(p, conflicts, 2, pasted);
    jpatcher_postpastestyles(p);

    EXPECT_EQ(get(pasted[0], "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_TRUE(object_attr_getinherited(pasted[1], S("bgcolor"))) << "an equal style is no conflict";
    EXPECT_EQ(get(home, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_FALSE(style_lookup(p, S("extra")));
    EXPECT_TRUE(style_lookup(p, S("look")) && style_lookup(p, S("same")));
    object_free(conflicts);
    // Stops at three because the fourth atom holds a number and no object.
    for (int i = 0; i < 3; i++)
        object_free(styles[i].a_w.w_obj);
}

TEST_F(StyleDict, CopyingFlattensTheParentsWithNearerStylesWinning)
{
    _style *grand = make_style(p, "grand");
    put(grand, "bgcolor", {0.1, 0.1, 0.1, 1});
    put(grand, "textcolor", {0.2, 0.2, 0.2, 1});
    _style *parent = make_style(p, "parent", "grand");
    put(parent, "bgcolor", {0.3, 0.3, 0.3, 1});
    // Belongs to no patcher and has no parent, so whatever it answers below must have been copied
    // into it.
    _style *target = style_new(S("flat"));
    // Starts from parent and takes in grand as well: bgcolor is in both and the nearer 0.3 wins
    // over 0.1, while textcolor is only in grand and comes over as 0.2.
    style_copy(p, parent, target);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(style_getvalueof(target, S("bgcolor"), nullptr, nullptr, &n, &av, nullptr), VEK_ERR_NONE);
    EXPECT_NEAR(atom_getfloat(av), 0.3, 1e-9);
    // The atoms are the caller's to free. Count and pointer are cleared before the second call so
    // that it starts from nothing again.
    sysmem_freeptr(av);
    n = 0;
    av = nullptr;
    ASSERT_EQ(style_getvalueof(target, S("textcolor"), nullptr, nullptr, &n, &av, nullptr), VEK_ERR_NONE);
    EXPECT_NEAR(atom_getfloat(av), 0.2, 1e-9);
    sysmem_freeptr(av);
    object_free(target);
}

namespace {

// A folder with a unique name that is removed with its contents when the object goes out of scope.
struct TempFolder {
    std::filesystem::path dir;
    TempFolder()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char tmpl[] = "/tmp/vekstyleXXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempFolder() { std::filesystem::remove_all(dir); }
    void write(const std::string &rel, const std::string &text)
    {
        // rel may contain a subfolder, as "sub/b.vekstyle.old" does, which has to exist before the
        // file can be opened.
        std::filesystem::create_directories((dir / rel).parent_path());
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before anything reads it.
        std::ofstream(dir / rel) << text;
    }
};

} // namespace

TEST(StyleLibrary, ReadsEveryStyleFileBelowAFolderAndReportsDamagedOnes)
{
    TempFolder t;
    t.write("a.vekstyle", R"({"name": "lib_a", "default": {"fontsize": [11]}, "parentstyle": "", "multi": 0})");
    t.write("sub/b.vekstyle.old", R"({"name": "lib_b", "default": {"fontsize": [12]}, "multi": 0})");
    // The text breaks off after "[1", inside the list, so it can't be parsed. The file must be
    // reported and yield no style.
    t.write("c.vekstyle", R"({"name": "lib_c", "default": {"fontsize": [1)");
    // Readable as a style, but without the suffix in its file name, so it must be passed over.
    t.write("notes.txt", R"({"name": "lib_d"})");
    PostCapture posts;
    style_loadstylesfromfolder(path_new_from_folder(t.dir.c_str()), 0, 0);
    EXPECT_TRUE(style_lookup(nullptr, S("lib_a")));
    EXPECT_TRUE(style_lookup(nullptr, S("lib_b"))) << "the name may go on after the suffix";
    EXPECT_FALSE(style_lookup(nullptr, S("lib_c")));
    EXPECT_FALSE(style_lookup(nullptr, S("lib_d")));
    bool reported = false;
    // Looks for the full path of the damaged file in any of the messages, leaving their wording
    // open.
    for (const std::string &line : posts.texts())
        reported |= line.find((t.dir / "c.vekstyle").string()) != std::string::npos;
    EXPECT_TRUE(reported) << "the damaged file is named";
    // These styles went into the shared library and would otherwise be found by later tests.
    for (const char *n : {"lib_a", "lib_b"})
        style_remove(nullptr, S(n), 0);
}

TEST(StyleLibrary, ANameThatIsNotPlainNeverNamesAFileToDelete)
{
    for (const char *bad : {"../escape", "a/b", "..", ""}) {
        // One capture per name, so each refusal has to post a message of its own besides returning
        // an error.
        PostCapture posts;
        EXPECT_NE(style_deletelibraryfile(S(bad)), VEK_ERR_NONE) << bad;
        EXPECT_FALSE(posts.texts().empty()) << bad;
    }
}

// The same paste made by the patcher's controller, which reaches the style
// layer through the kernel's style interface: the pasted box keeps the look of
// its copied style, the patcher's own box keeps the patcher's, and a pasted
// style that no box uses goes.
TEST_F(StyleDict, AControllerPasteOfAConflictingStyleKeepsBothLooks)
{
    put(make_style(p, "look"), "bgcolor", {1, 0, 0, 1});
    _jbox *home = make_box(p, "look");
    atom styles[2];
    // Both copied styles differ from the patcher's red "look": the one of the same name is full
    // blue, and "extra" is a half blue that no box names.
    for (auto [i, name, blue] : {std::tuple<int, const char *, double>{0, "look", 1}, {1, "extra", 0.5}}) {
        _style *theirs = style_new(S(name));
        put(theirs, "bgcolor", {0, 0, blue, 1});
        atom_setobj(styles + i, dict_of(theirs));
        object_free(theirs);
    }
    _dictionary *box = dictionary_new();
    dictionary_appendsym(box, S("id"), S("obj-9"));
    dictionary_appendsym(box, S("vekclass"), S("stylebox"));
    dictionary_appendsym(box, S("style"), S("look"));
    atom rect[4];
    atom_setfloat(rect, 10), atom_setfloat(rect + 1, 60), atom_setfloat(rect + 2, 50), atom_setfloat(rect + 3, 20);
    dictionary_appendatoms(box, S("patching_rect"), 4, rect);
    // A box is stored wrapped in an entry under the key "box", and "boxes" is a list of such
    // entries.
    _dictionary *entry = dictionary_new();
    dictionary_appenddictionary(entry, S("box"), (object *)box);
    atom boxes;
    atom_setobj(&boxes, entry);
    _dictionary *content = dictionary_new();
    dictionary_appendatoms(content, S("boxes"), 1, &boxes);
    // The nested dictionaries are handed over to content, so freeing content at the end is enough.
    dictionary_appendatoms(content, S("styles"), 2, styles);

    auto *controller = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_TRUE(controller);
    // This one call takes the place of the separate steps of the earlier paste test: begin, merge,
    // make the boxes, settle their looks, clean up.
    jpatchercontroller_pastefromdictionary(controller, content, 0);
    _jbox *pasted = nullptr;
    // The patcher held only home before the paste, so whichever other box the walk meets is the
    // pasted one.
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (b != home)
            pasted = b;
    ASSERT_TRUE(pasted);
    EXPECT_EQ(get(pasted, "bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(get(home, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_TRUE(style_lookup(p, S("look")));
    EXPECT_FALSE(style_lookup(p, S("extra")));
    object_free(content);
}
