// Collections: the shipped factory list, user collection files and their
// names, writing, renaming and deleting with the manager's notices, damaged
// files, and the conditions the "collection" key gives a search.
#include "browser/collections/collection.h"
#include "browser/search/conditions.h"
#include "browser/tests/things.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/registry.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace unibrowser;
namespace fs = std::filesystem;

namespace {

// Records the notices sent by the collection manager.
struct listener {
    object ob;
    // Belongs to the fixture, not to the listener, which is why the class has no free method.
    std::vector<std::string> *heard;
};

// Logs "<message> <collection>", for example "modified Loops", with "-" in place of a null name.
// The data pointer is read as a symbol, so this suits only notices that carry one.
t_vek_err listener_notify(listener *x, symbol *, symbol *msg, void *, void *data)
{
    x->heard->push_back(std::string(msg->name) + " " + (data ? ((symbol *)data)->name : "-"));
    return VEK_ERR_NONE;
}

vekclass *listener_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("collectiontest_listener", nullptr, nullptr, sizeof(listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)listener_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Gives an empty list if the lookup fails. The atoms belong to the array, so the names are copied
// out before it is freed.
std::vector<std::string> names(long sources)
{
    std::vector<std::string> out;
    _atomarray *array = nullptr;
    if (collection_getallnames(&array, sources) == 0) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(array, &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(&av[i])->name);
        object_free(array);
    }
    return out;
}

// A file that cannot be opened reads as an empty string.
std::string read(const std::string &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Collections : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = browsertest::user_collections();
        // Stops before the loop below if there is no folder, as that loop deletes everything it
        // finds.
        ASSERT_FALSE(folder.empty());
        for (const auto &e : fs::directory_iterator(folder))
            fs::remove_all(e.path());
        heard.clear();
        client = (listener *)object_alloc(listener_class());
        client->heard = &heard;
        // From here on the manager's notices arrive in heard.
        object_attach_byptr(client, collection_getmanager());
    }
    // Runs before the fixture's members are destroyed, so the listener never outlives the vector
    // it writes to.
    void TearDown() override { object_free(client); }

    // Goes through collection_write, so it also causes a "modified" notice; tests that compare
    // heard either expect that entry or clear the log afterwards.
    void user(const char *name, int type, std::vector<std::string> entries)
    {
        CollectionPtr c = collection_new(name, type);
        for (auto &e : entries)
            c->contents.push_back({e, nullptr});
        ASSERT_EQ(collection_write(*c, folder), 0);
    }

    std::string folder;
    std::vector<std::string> heard;
    listener *client = nullptr;
};

TEST_F(Collections, SourcesAndNestedNames)
{
    // The shipped factory list: a container's members by path, not the container.
    EXPECT_EQ(names(kFactorySource), (std::vector<std::string>{"Examples/Patchers", "Examples/Texts", "Recently Added"}));
    user("Mine", kFileList, {"a"});
    EXPECT_EQ(names(kUserSource), std::vector<std::string>{"Mine"});
    EXPECT_EQ(names(kUserSource | kPackageSource), (std::vector<std::string>{"Mine", "Drums"})); // no factory ones
    // One user collection and three factory names make four.
    EXPECT_EQ(names(kUserSource | kFactorySource).size(), 4u);

    vektest::TempFolder dir;
    Source list;
    // The names come out as paths from the top container, in file order and to any depth shown
    // here. "NoContents" is left out because a collection without "contents" cannot be read.
    list.listfile = dir.file("list.json", R"({"collections": [
        {"name": "Tutorials", "type": "container", "contents": [
            {"name": "Audio", "type": "filelist", "contents": ["a.wav"]},
            {"name": "Deep", "type": "container", "contents": [{"name": "Down", "type": "query", "contents": ["x"]}]}]},
        {"name": "NoContents", "type": "filelist"},
        {"name": "Flat", "type": "query", "contents": ["kind:audio", "dr"]}]})");
    EXPECT_EQ(collection_getnamesinvol(list), (std::vector<std::string>{"Tutorials/Audio", "Tutorials/Deep/Down", "Flat"}));
    CollectionPtr audio = collection_getnamedinvol(list, "Tutorials/Audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->type, kFileList);
    EXPECT_EQ(collection_text(*audio, ", "), "a.wav");
    // A container cannot be looked up as a collection, and a member is not found by its last name
    // alone: "Audio" needs "Tutorials/" before it.
    EXPECT_FALSE(collection_getnamedinvol(list, "Tutorials"));
    EXPECT_FALSE(collection_getnamedinvol(list, "Audio"));
    EXPECT_FALSE(collection_new("", kQuery));

    // A file lacking "contents" is listed by name but not read.
    std::ofstream(folder + "/Bare.vekcoll") << R"({"name": "Bare", "type": "filelist"})";
    // "Bare" comes first although it was written last, so the list does not follow the order of
    // creation.
    EXPECT_EQ(names(kUserSource), (std::vector<std::string>{"Bare", "Mine"}));
    EXPECT_FALSE(collection_findnamed("Bare", kUserSource));
    ASSERT_TRUE(collection_findnamed("Mine", kUserSource | kFactorySource));
    EXPECT_TRUE(collection_findnamed("Examples/Texts", 7));
}

TEST_F(Collections, WritingRenamingAndDeletingAreAnnounced)
{
    user("Loops", kQuery, {"lastadded:10"});
    EXPECT_EQ(heard, std::vector<std::string>{"modified Loops"});
    // The file is parsed directly instead of being looked up by name, which checks what was really
    // written.
    const std::string text = read(folder + "/Loops.vekcoll");
    _dictionary *d = dictionary_fromjson(text.c_str());
    ASSERT_TRUE(d);
    CollectionPtr back = collection_fromdictionary(d);
    // The dictionary is freed before the collection is examined, so the collection has to hold its
    // own copy of the type and contents.
    object_free(d);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, kQuery);
    EXPECT_EQ(collection_text(*back, " "), "lastadded:10");

    heard.clear();
    EXPECT_EQ(collection_renamenamed(gensym("Loops"), gensym("Grooves")), 0);
    // The notice for the new name comes before the one for the old, so a listener hears of
    // "Grooves" before "Loops" disappears.
    EXPECT_EQ(heard, (std::vector<std::string>{"modified Grooves", "delete Loops"}));
    EXPECT_FALSE(fs::exists(folder + "/Loops.vekcoll"));
    EXPECT_TRUE(fs::exists(folder + "/Grooves.vekcoll"));
    EXPECT_EQ(collection_renamenamed(gensym("Missing"), gensym("Other")), -1);

    // A container or an untyped collection is never written, and says so.
    heard.clear();
    for (int type : {kContainer, kUntyped}) {
        CollectionPtr c = collection_new("Box", type);
        EXPECT_EQ(collection_write(*c, folder), -1);
    }
    EXPECT_FALSE(fs::exists(folder + "/Box.vekcoll"));
    EXPECT_TRUE(heard.empty());

    EXPECT_EQ(collection_deletenamed(gensym("Grooves")), 0);
    EXPECT_EQ(heard, std::vector<std::string>{"delete Grooves"});
    // The file is already gone, so a second deletion fails.
    EXPECT_EQ(collection_deletenamed(gensym("Grooves")), -1);
    // No temporary of the atomic writes is left behind.
    for (const auto &e : fs::directory_iterator(folder))
        ADD_FAILURE() << "left " << e.path();
}

TEST_F(Collections, NamesNeverReachOutsideTheFolder)
{
    // Sits one level above the collections folder, exactly where "../victim" would lead once the
    // extension is added.
    const std::string outside = fs::path(folder).parent_path().string() + "/victim.vekcoll";
    std::ofstream(outside) << R"({"name": "victim", "type": "filelist", "contents": ["x"]})";
    user("Mine", kFileList, {"a"});
    PostCapture posts;
    // Covers a step to the parent, the dot names, an empty name, a subfolder and an absolute path.
    // Each is tried as the name to delete, as the new name and as the old one.
    for (const char *bad : {"../victim", "..", ".", "", "a/b", "/tmp/x"}) {
        EXPECT_EQ(collection_deletenamed(gensym(bad)), -1) << bad;
        EXPECT_EQ(collection_renamenamed(gensym("Mine"), gensym(bad)), -1) << bad;
        EXPECT_EQ(collection_renamenamed(gensym(bad), gensym("Other")), -1) << bad;
    }
    // One refused entry does not stop the update: it still returns 0 and writes "Good".
    _dictionary *d = dictionary_fromjson(R"({"collections": [
        {"name": "../victim", "type": "filelist", "contents": ["evil"]},
        {"name": "Good", "type": "filelist", "contents": ["g"]}]})");
    EXPECT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    // The full text is compared, so an overwrite with the "evil" entry would show as well as a
    // deletion.
    EXPECT_EQ(read(outside), R"({"name": "victim", "type": "filelist", "contents": ["x"]})");
    EXPECT_TRUE(fs::exists(folder + "/Mine.vekcoll"));
    EXPECT_FALSE(fs::exists(folder + "/Other.vekcoll"));
    // The update writes into the folder everything else reads.
    EXPECT_EQ(names(kUserSource), (std::vector<std::string>{"Good", "Mine"}));
    bool named = false;
    for (const std::string &line : posts.texts())
        named |= line.find("\"../victim\" is refused") != std::string::npos;
    EXPECT_TRUE(named);
    // SetUp empties only the collections folder, so this file has to be removed here.
    fs::remove(outside);
}

TEST_F(Collections, ADamagedFileIsNamedOnceAndSkipped)
{
    user("Mine", kFileList, {"a"});
    // The JSON breaks off inside an open array and cannot be parsed.
    std::ofstream(folder + "/Broken.vekcoll") << "{\"name\": \"Broken\", \"contents\": [";
    PostCapture posts;
    // Everything is gathered twice, because the complaint about a damaged file must not come back
    // on the second pass.
    _dictionary *first = dictionary_new(), *second = dictionary_new();
    EXPECT_EQ(unibrowser_search_collection_getall(first), 0);
    EXPECT_EQ(unibrowser_search_collection_getall(second), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(second, gensym("collections"), &ac, &av), 0);
    EXPECT_EQ(ac, 1); // only Mine
    EXPECT_TRUE(dictionary_hasentry(second, gensym("factory")));
    // Each package's collections as a container named after the package.
    ASSERT_EQ(dictionary_getatoms(second, gensym("packages"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    const char *package = nullptr;
    // The pointer refers to text held by the dictionary, so it is compared before second is freed.
    dictionary_getstring((_dictionary *)atom_getobj(&av[0]), gensym("name"), &package);
    EXPECT_STREQ(package, "drok");
    // Counts over both passes: a result of 2 would mean that the file was reported again, and 0
    // that it was skipped silently.
    int times = 0;
    for (const std::string &line : posts.texts())
        times += line.find("Broken.vekcoll\" cannot be read") != std::string::npos;
    EXPECT_EQ(times, 1);
    object_free(first);
    object_free(second);
}

TEST_F(Collections, ConditionsOfTheCollectionKey)
{
    // This collection exists only in memory; the condition is built from its contents without any
    // file being written.
    CollectionPtr ab = collection_new("ab", kFileList);
    ab->contents.push_back({"a", nullptr});
    ab->contents.push_back({"b", nullptr});
    QueryInfo q;
    Values v;
    // Two entries give two question marks, and the names go into v in the same order. They never
    // become part of the SQL text, so the apostrophe in "it's.txt" needs no escaping.
    EXPECT_EQ(collection_contents_condition(*ab, q, v), " (_filename IN (?,?)) ");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].text, "b");

    user("Mine", kFileList, {"drum loop.wav", "it's.txt"});
    // A package has a "Drums" of its own, so the cases below can show which one is chosen: the
    // user's without a suffix, the package's with "@drok".
    user("Drums", kQuery, {"kind:audio", "dru"});
    user("Newest", kQuery, {"lastadded:10"});
    // The part after "@" restricts the source, and a source without that collection finds nothing
    // instead of falling back to another.
    const struct {
        const char *text;
        std::vector<std::string> files;
    } cases[] = {
        {"collection:Mine", {"drum loop.wav", "it's.txt"}},
        {"collection:Drums", {"drum loop.wav", "drums2.aif"}},
        {"collection:Drums@user", {"drum loop.wav", "drums2.aif"}},
        {"collection:Drums@orbel", {}},                                 // only the factory list
        {"collection:Drums@drok", {"drok synth.vekpat"}},               // only that package
        {"collection:Drums@nosuchpackage", {}},
        {"collection:Examples/Patchers", {"hello.vekpat"}},             // factory, since the user has none
        {"collection:\"Examples/Patchers@orbel\"", {"hello.vekpat"}},
        {"collection:Examples/Patchers@user", {}},
        {"collection:Missing", {}},
        {"collection:Newest", {"drum loop.wav", "drums2.aif", "intro.mov"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(browsertest::found(c.text), c.files) << c.text;

    // A query collection hands its ordering and limit up unless the search has its own.
    for (const auto &c : {std::make_pair("collection:Newest", 10L), std::make_pair("lastadded:3 collection:Newest", 3L)}) {
        // The query info keeps a pointer to the tokens, so they have to stay alive while it is
        // parsed.
        TokenList tokens = tokenize(c.first);
        QueryInfo outer;
        outer.tokens = &tokens;
        ASSERT_EQ(parse(outer, nullptr), 0) << c.first;
        EXPECT_EQ(outer.orderby, "_added DESC") << c.first;
        // With the collection alone the limit is its own 10; when the search also says
        // "lastadded:3", the 3 wins.
        EXPECT_EQ(outer.limit, c.second) << c.first;
    }
    // The entries are keyed by file name, and the two expected are the same files that
    // "collection:Drums" finds above.
    _dictionary *set = collection_maketestdictionary(gensym("Drums"), kUserSource);
    EXPECT_TRUE(dictionary_hasentry(set, gensym("drums2.aif")));
    EXPECT_EQ(dictionary_getentrycount(set), 2);
    object_free(set);
}

} // namespace
