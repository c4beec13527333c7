// The document loader: choosing the reader by type and content, the
// recursion guard, the JSON cache, open documents, device documents and
// their damaged forms, and object creation by name.
#include "kernel/files/tests/loadtest.h"
#include "kernel/files/collective.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using loadtest::World;

constexpr t_fourcc TEXT = VEK_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc TVKD = VEK_FOURCC('t', 'v', 'k', 'd');

// Returns one entry for each time the named file was built, so the size of the result is the build
// count.
std::vector<std::string> built(const std::string &name)
{
    std::vector<std::string> out;
    for (const std::string &l : loadtest::log())
        if (l == "built " + name)
            out.push_back(l);
    return out;
}

// A chunk of a device document: tag, 32-bit little-endian size, data.
std::string chunk(const char *tag, const std::string &data, long size = -1)
{
    // The default of -1 writes the true length of the data. Any size from 0 up is written as
    // given, which lets a test make a header that promises more than follows it.
    unsigned long n = size < 0 ? data.size() : (unsigned long)size;
    // Takes exactly four characters, so the tag must have at least that many.
    std::string out(tag, 4);
    // The low byte goes first: four bytes of data give the size bytes 04 00 00 00.
    for (int i = 0; i < 4; i++)
        out += (char)((n >> (8 * i)) & 0xFF);
    return out + data;
}

// The application object: answers "showdoc" and "checkpatcherversion".
struct appobject {
    object ob;
};
vekclass *s_appclass;
std::vector<std::string> *s_appcalls = new std::vector<std::string>;

void app_showdoc(appobject *, symbol *name) { s_appcalls->push_back(std::string("showdoc ") + name->name); }
// Records the question and answers nonzero for any major version above 8, so 9 gives 1 and 8 gives
// 0. The loader treats a nonzero answer as a refusal, as the device document test expects.
void *app_checkversion(appobject *, t_atom_long major, t_atom_long, t_atom_long)
{
    s_appcalls->push_back("checkpatcherversion " + std::to_string(major));
    return (void *)(t_ptr_int)(major > 8);
}

// Puts a stand-alone application object behind the symbol "vek" for as long as the App lives, then
// restores what was there. Tests create it only at the point where the loader should find an
// application, and the call list starts empty each time.
struct App {
    App()
    {
        if (!s_appclass) {
            s_appclass = class_new("testapp", nullptr, nullptr, sizeof(appobject), nullptr, 0, 0);
            class_addmethod(s_appclass, (method)app_showdoc, "showdoc", ATOM_CANT, 0);
            class_addmethod(s_appclass, (method)app_checkversion, "checkpatcherversion", ATOM_CANT, 0);
        }
        o = object_alloc(s_appclass);
        saved = gensym("vek")->thing;
        gensym("vek")->thing = o;
        s_appcalls->clear();
    }
    ~App()
    {
        // Restored before the object is freed, so the symbol never points at a dead object.
        gensym("vek")->thing = saved;
        object_free(o);
    }
    void *o, *saved;
};

class Loader : public ::testing::Test {
protected:
    World w;
};

TEST_F(Loader, ReaderByTypeAndContent)
{
    w.write("j.vekpat", loadtest::patcher_json({}));
    w.write("t.vekpat", "this is a message, not json");
    // The opening takes 7 characters and the filler 300, which puts the quoted key at offset 310,
    // past the 256 bytes that are searched. The file is valid JSON with a patcher in it and is
    // still treated as text.
    w.write("late.vekpat", "{\"x\": \"" + std::string(300, 'y') + "\", \"patcher\": {}}");
    void *j = fileload("j.vekpat", w.folder());
    ASSERT_TRUE(j);
    EXPECT_EQ(object_attr_getsym(j, gensym("filename")), gensym("j.vekpat"));
    object_free(j);

    // without the key in the first 256 bytes the file is message text
    EXPECT_EQ(fileload("t.vekpat", w.folder()), nullptr);
    EXPECT_EQ(fileload("late.vekpat", w.folder()), nullptr);
    // A null result does not mean that nothing happened: both files were handed to the text
    // editor, in the order they were loaded.
    EXPECT_EQ(World::edited, (std::vector<std::string>{"file t.vekpat", "file late.vekpat"}));
    EXPECT_TRUE(built("late.vekpat").empty());

    // a 'TEXT' file with a JSON suffix is tested for the key as well
    void *again = fileload_type("j.vekpat", w.folder(), TEXT);
    EXPECT_TRUE(again);
    object_free(again);

    // a documentation page goes to the application object, never to the editor
    App app;
    w.write("intro.vekref.xml", "<page/>");
    // Cleared because the two text files above are still listed, and the check below needs an
    // empty list.
    World::edited.clear();
    EXPECT_EQ(fileload_type("intro.vekref.xml", w.folder(), TEXT), nullptr);
    EXPECT_TRUE(World::edited.empty());
    ASSERT_EQ(s_appcalls->size(), 1u);
    EXPECT_EQ((*s_appcalls)[0], "showdoc Linux:" + w.tree.path("intro.vekref.xml"));
    // The name is that of a good patcher, but the type passed in is none that the loader reads, so
    // the type alone decides.
    EXPECT_EQ(lowload_type("j.vekpat", w.folder(), VEK_FOURCC('P', 'N', 'G', ' '), 0, nullptr, 0), nullptr);
}

TEST_F(Loader, PatcherThatLoadsItself)
{
    w.write("self.vekpat", loadtest::patcher_json({"self"}));
    PostCapture posts;
    void *p = fileload("self.vekpat", w.folder());
    ASSERT_TRUE(p);   // the outer load completes, the inner box stays empty
    EXPECT_TRUE(posts.contains("patcher attempting to load itself: self.vekpat", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("perhaps you have mistakenly named a patcher file the same name as an object it "
                               "contains. this is not permitted.",
                               POST_KIND_ERROR));
    // A refused box keeps its place in the list as a null entry, so code that walks these objects
    // has to expect nulls.
    EXPECT_EQ(loadtest::objects_of(p), std::vector<object *>{nullptr});
    // The depth must return to 0 after a refusal too, or the leftover would count against later
    // loads.
    EXPECT_EQ(loader_recursiondepth(), 0);
    object_free(p);
}

/* Abstractions a thousand deep, each the next one's only box: loading stops
 * at the bound with an error naming the file, and the outer loads finish. */
TEST_F(Loader, AbstractionsNestedPastTheBoundAreRefused)
{
    // Far more files than the bound allows, so a missing check would show as a much deeper load.
    // Each file holds one box naming the next, and the last has none.
    const int depth = 1000;
    for (int i = 0; i < depth; i++)
        w.write("n" + std::to_string(i) + ".vekpat",
                loadtest::patcher_json(i + 1 < depth ? std::vector<std::string>{"n" + std::to_string(i + 1)}
                                                     : std::vector<std::string>{}));
    PostCapture posts;
    void *p = fileload("n0.vekpat", w.folder());
    ASSERT_TRUE(p);
    // Files n0 to n255 make up the 256 allowed levels, so n256 is the first one refused. Its box
    // is never looked at, which is why no error may name n257.
    EXPECT_TRUE(posts.contains("patcher nesting too deep (more than 256 files inside one another): n256.vekpat",
                               POST_KIND_ERROR));
    EXPECT_FALSE(posts.contains("patcher nesting too deep (more than 256 files inside one another): n257.vekpat",
                                POST_KIND_ERROR));
    EXPECT_EQ(loader_recursiondepth(), 0);
    object_free(p);
}

TEST_F(Loader, JsonCacheParsesEachFileOncePerLoad)
{
    w.write("abs.vekpat", loadtest::patcher_json({}));
    w.write("top.vekpat", loadtest::patcher_json(std::vector<std::string>(100, "abs 1 2")));
    // A hundred boxes name the same file. The expected 2 parses are one for top.vekpat and one for
    // abs.vekpat, while the build count below is still 100: the parsed text is shared, the
    // patchers are not.
    long before = loader_jsonparsecount();
    void *top = fileload("top.vekpat", w.folder());
    ASSERT_TRUE(top);
    EXPECT_EQ(loader_jsonparsecount() - before, 2);
    EXPECT_EQ(built("abs.vekpat").size(), 100u);
    object_free(top);
    before = loader_jsonparsecount();
    top = fileload("top.vekpat", w.folder());   // the cache lasts one top-level load
    EXPECT_EQ(loader_jsonparsecount() - before, 2);
    object_free(top);

    // a bulk load keeps the cache over several loads
    before = loader_jsonparsecount();
    // Between begin and end the cache outlives the single loads, so three loads cost one parse.
    // Once the bulk load has ended the next load parses again, which makes 2.
    jpatcher_bulk_load_begin();
    for (int i = 0; i < 3; i++)
        object_free(jpatcher_load("abs.vekpat", w.folder(), 0, nullptr));
    jpatcher_bulk_load_end();
    EXPECT_EQ(loader_jsonparsecount() - before, 1);
    object_free(jpatcher_load("abs.vekpat", w.folder(), 0, nullptr));
    EXPECT_EQ(loader_jsonparsecount() - before, 2);
}

// A window class whose "iterate" shows one window holding a given patcher.
void *s_windowpatcher;
// Set by the test and read back by window_get() as the window's file path.
symbol *s_windowfile;
struct window {
    object ob;
};
vekclass *s_windowclass;
// Serves both window attributes and tells them apart by name: "patcher" gives the object, anything
// else the file path. atom_alloc() runs first so that there is an atom to write to.
t_vek_err window_get(window *, void *attr, long *ac, atom **av)
{
    char alloc = 0;
    atom_alloc(ac, av, &alloc);
    if (attr_getname(attr) == gensym("patcher"))
        atom_setobj(*av, s_windowpatcher);
    else
        atom_setsym(*av, s_windowfile);
    return VEK_ERR_NONE;
}
// Shows the callback one window made on the spot and frees it as soon as the callback returns, so
// the callback must not keep the pointer.
void window_iterate(void *, void (*fn)(object *, void *), void *data)
{
    object *w = (object *)object_alloc(s_windowclass);
    fn(w, data);
    object_free(w);
}

TEST_F(Loader, OpenDocumentIsReturned)
{
    if (!s_windowclass) {
        s_windowclass = class_new("jwind", nullptr, nullptr, sizeof(window), nullptr, 0, 0);
        class_addattr(s_windowclass, attribute_new("filepath", gensym("symbol"), ATTR_READONLY, (method)window_get,
                                                   nullptr));
        class_addattr(s_windowclass, attribute_new("patcher", gensym("object"), ATTR_READONLY, (method)window_get,
                                                   nullptr));
        class_addmethod(s_windowclass, (method)window_iterate, "iterate", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_windowclass);
    }
    w.write("doc.vekpat", loadtest::patcher_json({}));
    void *open = fileload("doc.vekpat", w.folder());
    ASSERT_TRUE(open);
    s_windowpatcher = open;
    // The path carries the "Linux:" volume prefix, the form in which the loader's full paths
    // appear elsewhere in these tests.
    s_windowfile = gensym(("Linux:" + w.tree.path("doc.vekpat")).c_str());
    // Cleared so that the empty log below speaks for the fileload_unique() call alone and not for
    // the load above.
    loadtest::log().clear();
    EXPECT_EQ(fileload_unique("doc.vekpat", w.folder(), 0, 1), open);
    EXPECT_TRUE(loadtest::log().empty());   // nothing loaded
    // With the last argument 0 the open document is not handed back, and a second patcher is
    // loaded from the same file. The test owns and frees both.
    void *other = fileload_unique("doc.vekpat", w.folder(), 0, 0);
    EXPECT_NE(other, open);
    object_free(other);
    object_free(open);
    s_windowfile = gensym("");
}

TEST_F(Loader, ReportsOfDamagedFiles)
{
    w.write("bad.vekpat", "{\"patcher\": {\"boxes\": [");
    // The quoted word is a value here, not a key. It still satisfies the search of the first 256
    // bytes, so the file is parsed as JSON and fails only when the patcher is looked up.
    w.write("nopatcher.vekpat", "{\"x\": \"patcher\"}");
    PostCapture posts;
    EXPECT_EQ(fileload("bad.vekpat", w.folder()), nullptr);
    std::vector<PostedLine> lines = posts.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "error parsing patcher file bad.vekpat");
    // rfind() from position 0 tests for a prefix, so the rest of the parser's message is free to
    // vary. The text is printed if the check fails.
    EXPECT_EQ(lines[1].text.rfind("parsing array: line=1", 0), 0u) << lines[1].text;
    posts.clear();
    EXPECT_EQ(fileload("nopatcher.vekpat", w.folder()), nullptr);
    EXPECT_TRUE(posts.contains("patcher file nopatcher.vekpat missing patcher!", POST_KIND_ERROR));
    // An array is valid JSON but cannot hold a patcher. No file name is given with the buffer,
    // hence the two spaces in a row in the message.
    EXPECT_EQ(jpatcher_load_frombuffer_namespace(nullptr, 0, "[1, 2]", 6, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("patcher file  missing patcher!", POST_KIND_ERROR));
    // The setter returns the value it replaces, so the pair gives 0 and then 1 and leaves the
    // switch at 0.
    EXPECT_EQ(loader_setdisablesetoldreadatom(1), 0);
    EXPECT_EQ(loader_setdisablesetoldreadatom(0), 1);
}

TEST_F(Loader, SettingsFilesReachTheLoaderThroughTheCoreInterface)
{
    // what a settings file holds: messages to named receivers, old and new
    // syntax alike, never a patcher
    loadtest::Recorder r;
    symbol *name = gensym("ldtest_settings");
    // A message is sent to whatever object its first word's symbol points at. Binding the
    // recorder's box to the symbol makes the test the receiver.
    name->thing = r.box;
    w.write("prefs.txt", "ldtest_settings setsearchpath 7 \"Linux:/a b\" <none>;\nldtest_settings bang;\n");
    vekcore_interface *core = vekcore_get_interface();
    char file[] = "prefs.txt";
    // Null is the normal result here, because messages produce no patcher. The missing file below
    // gives null too, so only the recorder shows that the text was read.
    EXPECT_EQ(core->primload(file, w.folder()), nullptr);
    EXPECT_EQ(r.take(), (std::vector<std::string>{"setsearchpath 7 \"Linux:/a b\" <none>", "bang"}));
    // Unbound while the recorder is still alive, so the symbol does not keep a pointer to its box.
    name->thing = nullptr;

    char missing[] = "none.txt";
    EXPECT_EQ(core->primload(missing, w.folder()), nullptr);
    // Set through the interface and read back through the direct call as 1, which shows that both
    // work on one value.
    EXPECT_EQ(core->loader_setdisablesetoldreadatom(1), 0);   // the loader's own switch
    EXPECT_EQ(loader_setdisablesetoldreadatom(0), 1);
}

TEST_F(Loader, SettingsTextsAreMessagesUnlessTheirFirstBytesNameAPatcher)
{
    // the patcher key counts only in the first 256 bytes; a byte-order mark
    // is no message
    loadtest::Recorder r;
    symbol *name = gensym("ldtest_settings");
    name->thing = r.box;
    // The bang line is 22 characters long. In "key early" the quoted word therefore starts at
    // offset 38 and the text is not run as messages, not even its first line. In "key late" 300
    // spaces move the word to offset 338, and both lines are delivered.
    const std::string bang = "ldtest_settings bang;\n", key = "ldtest_settings \"patcher\";\n";
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {"marked", "\xEF\xBB\xBF" + bang, {"bang"}},
        {"empty", "", {}},
        {"key late", bang + std::string(300, ' ') + key, {"bang", "\"patcher\""}},
        {"key early", bang + key, {}},
    };
    vekcore_interface *core = vekcore_get_interface();
    for (const Case &c : cases) {
        w.write("case.txt", c.text);
        char file[] = "case.txt";
        EXPECT_EQ(core->primload(file, w.folder()), nullptr) << c.what;
        // take() also empties the recorder, so each case is compared with its own messages only.
        EXPECT_EQ(r.take(), c.messages) << c.what;
    }
    name->thing = nullptr;
}

TEST(LoaderState, SettingsFromManyThreadsAreNeverLost)
{
    // every value set replaces exactly one: the values handed back, with the
    // one left at the end, are the values set and the starting 0
    loader_reset_for_test();
    constexpr long kThreads = 4, kEach = 20000;
    // Sized before the threads start, so the outer vector never moves and each thread appends only
    // to its own inner one. No lock is needed.
    std::vector<std::vector<long>> back(kThreads);
    std::vector<std::thread> threads;
    for (long t = 0; t < kThreads; t++)
        threads.emplace_back([t, &back] {
            for (long i = 1; i <= kEach; i++) {
                // The values never repeat: thread 0 sets 1 to 20000, thread 1 sets 20001 to 40000,
                // and so on up to 80000. This relies on the setter swapping old for new in one
                // step; with a separate read and write, two threads could get the same old value
                // back.
                back[(size_t)t].push_back(loader_setdisablesetoldreadatom(t * kEach + i));
                // Runs alongside to put load on another setting; its result is not compared. The
                // values reach -20000, which fits a short.
                loader_setpath(VEK_FOURCC('T', 'E', 'X', 'T'), (short)-i);
            }
        });
    for (std::thread &t : threads)
        t.join();
    // The last value set was never handed back to any thread, so this final swap fetches it.
    // Together with 80000 returned values that makes 80001 entries.
    std::vector<long> seen{loader_setdisablesetoldreadatom(0)};
    for (const std::vector<long> &b : back)
        seen.insert(seen.end(), b.begin(), b.end());
    std::sort(seen.begin(), seen.end());
    // Once sorted, the list must read 0, 1, 2 up to 80000. A lost value leaves a gap and a doubled
    // one shifts the rest, so either fails at the first wrong place.
    for (long v = 0; v <= kThreads * kEach; v++)
        ASSERT_EQ(seen[(size_t)v], v);
    loader_reset_for_test();
}

TEST_F(Loader, AResetForgetsSettingsAndTables)
{
    w.write("p.vekpat", loadtest::patcher_json({}));
    loader_setdisablesetoldreadatom(1);
    // Left open on purpose across the reset, so that a live cache exists when
    // loader_reset_for_test() is called.
    jpatcher_bulk_load_begin();
    void *o = fileload("p.vekpat", w.folder());
    ASSERT_NE(o, nullptr);
    object_free(o);
    EXPECT_GT(loader_jsonparsecount(), 0);
    loader_reset_for_test();   // frees the bulk load's cache
    EXPECT_EQ(loader_jsonparsecount(), 0);
    EXPECT_EQ(loader_setdisablesetoldreadatom(0), 0);
    EXPECT_EQ(loader_recursiondepth(), 0);
    jpatcher_bulk_load_end();   // nothing left to end
    o = fileload("p.vekpat", w.folder());
    object_free(o);
    // Counted from the 0 left by the reset, so the load after it has parsed the file once.
    EXPECT_EQ(loader_jsonparsecount(), 1);
}

TEST_F(Loader, DeviceDocumentsByTheirChunks)
{
    std::string json = "{\"patcher\": {\"boxes\": []}}";
    // The "head" chunk is of no use to the loader and has to be passed over on the way to "ampf"
    // and "ptch".
    w.write("dev.tvkd", chunk("head", "xx") + chunk("ampf", "aaaa") + chunk("ptch", json));
    // Holds the same two chunks in the other order. The search only moves forward, so after "ampf"
    // there is no "ptch" left to find.
    w.write("late.tvkd", chunk("ptch", json) + chunk("ampf", "aaaa"));
    // The header promises nearly 4 GB and four bytes follow, so the size has to be checked against
    // the file before it is used.
    w.write("huge.tvkd", chunk("ampf", "aaaa", 0xFFFFFFF0L));
    // Eight of the 20 bytes kept are the chunk's header, which leaves 12 bytes of data where the
    // size says 26.
    w.write("cut.tvkd", chunk("ampf", "aaaa") + chunk("ptch", json).substr(0, 20));
    w.write("new.tvkd", chunk("ampf", "nagg") +
                            chunk("ptch", "{\"patcher\": {\"appversion\": {\"major\": 9, \"minor\": 0, "
                                          "\"revision\": 1}, \"boxes\": []}}"));
    void *p = fileload("dev.tvkd", w.folder());
    ASSERT_TRUE(p);
    EXPECT_EQ(loadtest::log().front(), "table dev.tvkd");   // the load table reaches the patcher
    object_free(p);

    PostCapture posts;
    EXPECT_EQ(lowload_type("late.tvkd", w.folder(), TVKD, 0, nullptr, 0), nullptr);   // "ptch" before "ampf"
    EXPECT_EQ(lowload_type("huge.tvkd", w.folder(), TVKD, 0, nullptr, 0), nullptr);
    EXPECT_TRUE(posts.contains("huge.tvkd: damaged device document: a chunk is longer than the file",
                               POST_KIND_ERROR));
    EXPECT_EQ(lowload_type("cut.tvkd", w.folder(), TVKD, 0, nullptr, 0), nullptr);
    EXPECT_TRUE(posts.contains("cut.tvkd: damaged device document: a chunk is longer than the file",
                               POST_KIND_ERROR));

    _filestruct *f = nullptr;
    ASSERT_EQ(path_opensysfile("dev.tvkd", w.folder(), &f, PATH_READ_PERM), 0);
    t_fourcc tag = 0;
    long size = 0;
    t_handle h = nullptr;
    EXPECT_EQ(loader_loadtvkd_nextblock_oftype(f, &tag, &size, &h), 0);   // tag 0: the next chunk
    EXPECT_EQ(tag, VEK_FOURCC('h', 'e', 'a', 'd'));
    EXPECT_EQ(size, 2);
    // A block that was found comes with a handle that the caller must free.
    sysmem_freehandle(h);
    tag = VEK_FOURCC('n', 'o', 'n', 'e');
    // No chunk has this tag, so the search runs to the end of the file and fails. The handle comes
    // back null, so there is nothing to free on this path.
    EXPECT_EQ(loader_loadtvkd_nextblock_oftype(f, &tag, &size, &h), -1);
    EXPECT_EQ(h, nullptr);
    sysfile_close(f);

    // Installed only now, so the one call recorded below comes from new.tvkd. Its major version 9
    // is above 8, the application answers nonzero and the load ends with null.
    App app;
    EXPECT_EQ(fileload("new.tvkd", w.folder()), nullptr);   // the application refuses the version
    EXPECT_EQ(*s_appcalls, std::vector<std::string>{"checkpatcherversion 9"});
}

// A collective of one main document, as a device document's patcher chunk carries it.
std::string collective_bytes(short folder, const std::string &main)
{
    // Gets the bytes by writing a real collective to dev.vkf in the folder and reading that file
    // back. An empty string is returned if the file cannot be created or reopened.
    t_xpcoll *x = nullptr;
    if (xpcoll_beginwrite("dev.vkf", folder, &x) != 0)
        return "";
    t_handle h = sysmem_newhandle((long)main.size());
    std::memcpy(*h, main.data(), main.size());
    // With empty text no entry is added, which gives a well-formed collective without a main
    // document.
    if (!main.empty())
        xpcoll_addhandle(x, h, "dev.vekpat", VEK_FOURCC('J', 'S', 'O', 'N'), 0, 0, XPCENTRY_FLAG_MAIN, 0);
    sysmem_freehandle(h);
    // The writing must be ended before the file is opened again below, or the bytes read back
    // would not be the whole collective.
    xpcoll_endwrite(x);
    xpcoll_free(x);
    _filestruct *f = nullptr;
    t_handle bytes = nullptr;
    if (path_opensysfile("dev.vkf", folder, &f, PATH_READ_PERM) != 0)
        return "";
    sysfile_readtohandle(f, &bytes);
    sysfile_close(f);
    // Built with an explicit length, because a collective is binary data and may contain zero
    // bytes that would end a plain C string.
    std::string out(*bytes, (size_t)sysmem_handlesize(bytes));
    sysmem_freehandle(bytes);
    return out;
}

TEST_F(Loader, DeviceDocumentsWithACollectiveLoadItsMainDocument)
{
    w.write("frozen.tvkd", chunk("ampf", "aaaa") +
                               chunk("ptch", collective_bytes(w.folder(), "{\"patcher\": {\"boxes\": []}}")));
    // Reuses the name dev.vkf. That does no harm to frozen.tvkd, whose bytes were copied into its
    // own file above.
    w.write("nomain.tvkd", chunk("ampf", "aaaa") + chunk("ptch", collective_bytes(w.folder(), "")));
    PostCapture posts;
    void *p = fileload("frozen.tvkd", w.folder());
    ASSERT_TRUE(p);
    EXPECT_EQ(loadtest::log().front(), "table frozen.tvkd");
    object_free(p);
    EXPECT_EQ(fileload("nomain.tvkd", w.folder()), nullptr);
    EXPECT_TRUE(posts.contains("nomain.tvkd: the device document's collective has no main document", POST_KIND_ERROR));
}

TEST_F(Loader, ObjectsByName)
{
    PostCapture posts;
    EXPECT_EQ(newload(gensym("nosuchthing"), 0, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("nosuchthing: No such object", POST_KIND_ERROR));

    // with a server package list: the package hint, else the deprecation notes
    w.write("vekdeprecated.json", "{\"deprecated\": {\"oldthing\": {\"version\": \"7.3\"}}}");
    // The lambda below must convert to a plain function pointer and so cannot capture anything; a
    // static is the way for it to reach the dictionary. It is assigned on its own line so that
    // each run builds a new one, since the test frees it at the end.
    static _dictionary *packages = nullptr;
    packages = dictionary_new();
    _dictionary *pkg = dictionary_new(), *files = dictionary_new();
    atom ext;
    atom_setsym(&ext, gensym("packthing.vkl_x86_64"));
    dictionary_appendatoms(files, gensym("externals"), 1, &ext);
    // The lookup goes from package name to "filelist" to "externals". The entry there is a file
    // name with its platform suffix, yet it has to match the bare object name packthing.
    dictionary_appenddictionary(pkg, gensym("filelist"), (object *)files);
    dictionary_appenddictionary(packages, gensym("goodies"), (object *)pkg);
    vek_loading_interface li = {};
    li.getserverpackages = [] { return packages; };
    loading_set_interface(&li);
    posts.clear();
    EXPECT_EQ(newload(gensym("packthing"), 0, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("packthing: object is available in the goodies package", POST_KIND_BUG));
    // Once a package offers the object, the deprecation notes are not consulted. For oldthing no
    // package matches, so the entry in vekdeprecated.json supplies the two extra lines.
    EXPECT_EQ(posts.count("packthing is no longer supported"), 0u);
    posts.clear();
    EXPECT_EQ(newload(gensym("oldthing"), 0, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("oldthing: No such object", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("oldthing is no longer supported", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("the last version containing oldthing is 7.3", POST_KIND_ERROR));
    // The interface is taken away before the dictionary is freed; otherwise a later lookup could
    // be handed a freed pointer.
    loading_set_interface(nullptr);
    object_free(packages);

    // an abstraction found on the search path, with its arguments padded
    w.write("ab.vekpat", loadtest::patcher_json({}));
    atom arg;
    atom_setlong(&arg, 7);
    void *ab = newload(gensym("ab"), 1, &arg);
    ASSERT_TRUE(ab);
    // The name was given without a suffix, so the attribute shows which file on the search path
    // answered.
    EXPECT_EQ(object_attr_getsym(ab, gensym("filename")), gensym("ab.vekpat"));
    object_free(ab);
}

} // namespace
