// Completion, the recent-file condition, snippet search and the object of
// the day, on the fixture database.
#include "browser/collections/collection.h"
#include "browser/search/complete.h"
#include "browser/search/snippetsearch.h"
#include "browser/tests/things.h"
#include "environment/recent.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace unibrowser;

namespace {

// Reads the array stored under key in d. Without field every atom is taken as a symbol; with field
// every atom is taken as a dictionary whose string under that name is read. The results are copied
// into std::string, so the list stays valid after d is freed. ac starts at 0, so a lookup that
// sets nothing gives an empty list.
std::vector<std::string> words(_dictionary *d, const char *key, const char *field = nullptr)
{
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, gensym(key), &ac, &av);
    for (long i = 0; i < ac; i++) {
        if (!field) {
            out.push_back(atom_getsym(&av[i])->name);
            continue;
        }
        const char *v = nullptr;
        dictionary_getstring((_dictionary *)atom_getobj(&av[i]), gensym(field), &v);
        // A row without the field still adds an empty string, so the length of the list equals the
        // number of rows.
        out.push_back(v ? v : "");
    }
    return out;
}

// Runs one completion, checks its return code against expect and gives back the matches sorted.
// Mode 0 is read as rows with a _filename, the other modes as plain symbols.
std::vector<std::string> complete(long mode, const char *text, long expect = 0)
{
    _dictionary *d = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(mode, text, d), expect) << text;
    std::vector<std::string> out = words(d, "sqlresult", mode == 0 ? "_filename" : nullptr);
    // Sorting is by byte value, so expected lists must put a blank before capitals and capitals
    // before small letters: " drums loop", "Drum", "drums".
    std::sort(out.begin(), out.end());
    object_free(d);
    return out;
}

TEST(Completion, FileNamesTagsAndCollections)
{
    // The text after the last comma is the word being completed, and the part before it narrows
    // the search. "dru" leaves out dry-run.wav, which "dr" below lets in; hydrant.wav has "dr"
    // only inside a word and appears in neither list.
    EXPECT_EQ(complete(0, "kind:audio, dru"), (std::vector<std::string>{"drum loop.wav", "drums2.aif"}));
    EXPECT_EQ(complete(0, "kind:audio, dr"), (std::vector<std::string>{"drum loop.wav", "drums2.aif", "dry-run.wav"}));
    // A valid search without matches returns 0 and an empty list, unlike the texts without a word
    // below, which return -1.
    EXPECT_EQ(complete(0, "kind:video, dr"), std::vector<std::string>{});
    EXPECT_EQ(complete(0, "name:drum loop, dr"), (std::vector<std::string>{"drum loop.vekpat", "drum loop.wav"}));
    // The tags come from "Drum, drums loop, Bass" and "drums" in the fixture rows. They are split
    // at the commas only, so the second one keeps its leading blank.
    EXPECT_EQ(complete(1, "dr"), (std::vector<std::string>{" drums loop", "Drum", "drums"}));
    for (const char *bad : {"", ","})
        EXPECT_EQ(complete(0, bad, -1), std::vector<std::string>{}) << bad;
    EXPECT_EQ(complete(3, "dr", -1), std::vector<std::string>{});

    const std::string folder = browsertest::user_collections();
    // The folder is emptied so that only the collections written below can match.
    for (const auto &e : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(e.path());
    // "My Drums" matches at its second word and "drumkit" at its first, whatever the case of "Dr";
    // "Bass" is there to be left out.
    for (const char *name : {"My Drums", "Bass", "drumkit"}) {
        CollectionPtr c = collection_new(name, kFileList);
        c->contents.push_back({"x", nullptr});
        ASSERT_EQ(collection_write(*c, folder), 0);
    }
    _dictionary *d = dictionary_new();
    // Mode 2 answers 1 here and stores a dictionary rather than an array under sqlresult, which is
    // why words runs on inner and not on d.
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(2, "kind:audio, Dr@user", d), 1);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("sqlresult"), &inner), 0);
    // This list is not sorted first, so the order the search gives is checked too.
    EXPECT_EQ(words((_dictionary *)inner, "collections"), (std::vector<std::string>{"My Drums", "drumkit"}));
    EXPECT_FALSE(dictionary_hasentry((_dictionary *)inner, gensym("orbel"))); // no factory name matches "dr"
    long ac = 0;
    atom *av = nullptr;
    // The array holds one dictionary, keyed by package name. The package "drok" and its collection
    // "Drums" are written to disk by the EarlierSession environment before the tests run.
    ASSERT_EQ(dictionary_getatoms((_dictionary *)inner, gensym("packages"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(words((_dictionary *)atom_getobj(&av[0]), "drok"), std::vector<std::string>{"Drums"});
    object_free(d);
    EXPECT_EQ(searchcollectionnames({"Examples/Texts", "Old Texts", "context"}, "tex"),
              (std::vector<std::string>{"Old Texts"}));
}

TEST(RecentCondition, ListsTheRecentFilesByName)
{
    vektest::TempFolder dir;
    for (const char *name : {"it's.txt", "drums2.aif"}) {
        dir.file(name);
        short path = 0;
        char file[VEK_PATH_MAX] = "";
        // recent_add takes the folder and the file name apart, so the full path is split first.
        ASSERT_EQ(path_frompathname(dir.path(name).c_str(), &path, file), 0);
        ASSERT_EQ(recent_add(file, path, VEK_FOURCC('T', 'E', 'X', 'T'), 0), 0);
    }
    // The files lie in a temporary folder while the fixture rows of the same names have paths
    // under /home/u, so a match can rest on the name alone. The apostrophe in it's.txt would break
    // a statement that pasted the name in unescaped.
    EXPECT_EQ(browsertest::found("recent:true"), (std::vector<std::string>{"drums2.aif", "it's.txt"}));
    // Three audio files match "dr"; drums2.aif is recent and drops out.
    EXPECT_EQ(browsertest::found("kind:audio recent:false dr"), (std::vector<std::string>{"drum loop.wav", "dry-run.wav"}));
    // The recent files are shared by the whole test program, so they are cleared for the tests
    // that follow.
    recent_forget();
}

TEST(SnippetSearch, ByNameWordsUsedObjectsAndId)
{
    // A row searches by text when id is 0 and by id when text is null. The files must be written
    // in sorted order, because the keys found are sorted before the comparison.
    const struct {
        t_atom_long id;
        const char *text;
        long exact;
        std::vector<std::string> files;
    } cases[] = {
        {0, "drum loop", 0, {"drum loop.vekpat", "loopy.vekpat"}}, // the gone file is skipped
        {0, "cycle~", 1, {"drum loop.vekpat"}},                   // ":cycle~:" only, not ":cycle~x:"
        {0, "bassline", 1, {"bassline.vekpat"}},
        {0, "line", 0, {"loopy.vekpat"}},                         // a used object ":line~:"
        {8, nullptr, 0, {"loopy.vekpat"}},
        {0, "x' OR 1=1 --", 0, {}},
        {0, "", 0, {}},
    };
    for (const auto &c : cases) {
        _dictionary *d = dictionary_new();
        const long r = unibrowser_search_snippets_dosearch(c.id, c.text, d, c.exact);
        // A search that finds nothing returns -1, not 0.
        EXPECT_EQ(r, c.files.empty() ? -1 : 0) << (c.text ? c.text : "id");
        long n = 0;
        // The result is keyed by file name. The key array has to go back through
        // dictionary_freekeys, after the names are copied.
        symbol **keys = nullptr;
        dictionary_getkeys(d, &n, &keys);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.files) << (c.text ? c.text : "id");
        object *info = nullptr;
        // Runs only for the rows that find this snippet. Its id 7 is the _id in kRows, and
        // orusnippet reflects the "orudsp" type that fill gives to the meta text of that row
        // alone.
        if (dictionary_getdictionary(d, gensym("drum loop.vekpat"), &info) == 0) {
            t_atom_long id = 0, oru = 0, readonly = 0;
            dictionary_getlong((_dictionary *)info, gensym("id"), &id);
            dictionary_getlong((_dictionary *)info, gensym("orusnippet"), &oru);
            dictionary_getlong((_dictionary *)info, gensym("readonly"), &readonly);
            EXPECT_EQ(id, 7);
            EXPECT_EQ(oru, 1);
            EXPECT_EQ(readonly, 1); // not the user's own snippets folder
            EXPECT_TRUE(dictionary_hasentry((_dictionary *)info, gensym("tags")));
        }
        object_free(d);
    }
}

TEST(ObjectOfTheDay, SameAllDayBoundedAndLeavesOthersRandomNumbersAlone)
{
    typedef long (*ootd_fn)(_dictionary *);
    // The function is reached through the thing of a named symbol, so the compiler cannot check
    // the cast: ootd_fn must match the real signature.
    auto ootd = (ootd_fn)gensym("##unibrowser_search_ootd##")->thing;
    ASSERT_TRUE(ootd);
    // Notes the first number that seed 42 gives, then seeds again. If the calls below drew from or
    // reseeded the C generator, the rand at the end would give another number.
    std::srand(42);
    const int expected = std::rand();
    std::srand(42);
    std::string first;
    for (int i = 0; i < 3; i++) {
        _dictionary *d = dictionary_new();
        // No object has an example snippet here: the draws still stop.
        EXPECT_EQ(ootd(d), 0);
        const char *name = nullptr, *desc = nullptr;
        ASSERT_EQ(dictionary_getstring(d, gensym("name"), &name), 0);
        ASSERT_EQ(dictionary_getstring(d, gensym("description"), &desc), 0);
        // These are the two rows of kind "object" in the fixture.
        EXPECT_TRUE(std::string(name) == "cycle~" || std::string(name) == "metro") << name;
        if (i == 0)
            first = name;
        // The first pass compares the name with itself; the second and third check that the choice
        // repeats.
        EXPECT_EQ(first, name);
        object_free(d);
    }
    EXPECT_EQ(std::rand(), expected);
}

} // namespace
