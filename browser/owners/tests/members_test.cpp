// The snippet, collections, package, plug-in and language owners on a file
// database of a few dozen rows, driven through the browser model as the
// browser drives them, with a stand-in browser answering "getnthresult".
#include <gtest/gtest.h>
#include "browser/model/browsermodel.h"
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "browser/tests/things.h"
#include "browser/owners/tests/ownerquery.h"
#include "environment/db/db.h"
#include "environment/questions.h"
#include "graphics/jgraphics.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "objects/objects.h"
#include "tests/support/posts.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace unibrowser;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s) { return gensym(s); }

// The path is written into a local buffer and returned as a string of its own, so the result
// outlives the buffer. The tests append "/snippets" and "/outside" to it.
std::string user_folder()
{
    char out[VEK_PATH_MAX] = "";
    path_toabsolutesystempath(path_uservekfolder(), "", out);
    return out;
}

// One row of the _things table. Rows with the status "project:x" are there to be left out: no
// expected list below holds old.vekpat, dk.gone.vekpat or Broken.vst3. Of a text, the part between
// the "##" marks is what the package owners show as details.
struct Row {
    const char *filename, *kind, *path, *name, *tags, *package, *status, *meta, *text, *typedesc;
};

// "@SNIP@" is the user's snippets folder; a null meta is NULL.
const Row kRows[] = {
    {"drum loop.vekpat", "snippetfile", "@SNIP@", "drum loop", "", "", "", nullptr, "", ""},
    {"loopy.vekpat", "snippetfile", "@SNIP@", "loopy", "", "", "", nullptr, "", ""},
    {"osc.vekpat", "snippetfile", "@SNIP@", "osc", "", "", "", R"({"type" : "oruaudio"})", "", ""},
    {"mat.vekpat", "snippetfile", "@SNIP@", "mat", "", "", "", R"({"type" : "oruzarvel"})", "", ""},
    {"basic.vekpat", "snippetfile", "Q31:/snippets/basic", "basic", "", "", "", nullptr, "", ""},
    {"a<b>.vekpat", "snippetfile", "/home/u/a&b", "a<b>", "", "", "", nullptr, "", ""},
    {"old.vekpat", "snippetfile", "@SNIP@", "old", "", "", "project:x", nullptr, "", ""},
    {"dk.osc.vekpat", "clipping", "/pk/DROK/patchers/osc", "dk.osc", "", "DROK", "", "{}", "x ## An oscillator ## y", ""},
    {"dk.filter.vekpat", "clipping", "/pk/DROK/patchers/it's \"filters\"", "dk.filter", "", "DROK", "", "{}", "## A <filter> ##", ""},
    {"readme.vekpat", "clipping", "/pk/DROK/patchers/misc", "readme", "", "DROK", "", "{}", "", ""},
    {"dk.gone.vekpat", "clipping", "/pk/DROK/patchers/gone", "dk.gone", "", "DROK", "project:x", "{}", "", ""},
    {"blur.vekpat", "clipping", "/pk/glimbo/fx", "blur", "", "glimbo", "", "{}", "## Blurs & smears ##", ""},
    {"mix.vekpat", "clipping", "/pk/glimbo/mixers", "mix", "", "glimbo", "", "{}", "", ""},
    {"lfo.vekpat", "clipping", "/pk/vft/modulators", "lfo.vekpat", "", "Vek for Tarn", "", "{}", "## Wobbles ##", ""},
    {"tarn.map", "object", "/pk/vft/externals", "tarn.map", "Vek,TVA,MC", "Vek for Tarn", "", "{}", "", ""},
    {"tarn.routing", "object", "/pk/vft/externals", "tarn.routing", "Tarn,Routing", "Vek for Tarn", "", "{}", "", ""},
    {"tarn.modulate~", "object", "/pk/vft/externals", "tarn.modulate~", "V4T, Modulation", "Vek for Tarn", "", "{}", "", ""},
    {"Reverb.vst3", "audioplugin", "Q31_VST3:/", "Reverb", "", "", "", "{}", "", "VST3 Effect"},
    {"Delay.vst3", "audioplugin", "/usr/lib/vst3", "Delay", "", "", "", "{}", "", "VST3 Effect"},
    {"Synth.vst3", "audioplugin", "/opt/plugs/", "Synth", "", "", "", "{}", "", "VST3 Instrument"},
    {"Dev.tvkd", "vekfortarn", "/home/u/devices", "Dev", "", "", "", "{}", "", "<Device>"},
    {"Broken.vst3", "audioplugin", "/usr/lib/vst3", "Broken", "", "", "project:x", "{}", "", "Hidden"},
    {"gain.orudsp", "orudsp", "/home/u/oru", "gain", "", "", "", "{}", "", ""},
    {"filter.orudsp", "orudsp", "/home/u/oru", "filter", "", "", "", "{}", "", ""},
    {"blur.oruzvl", "oruzvl", "/home/u/oru", "blur", "", "", "", "{}", "", ""},
    {"kick.wav", "audiofile", "/home/u/Music", "kick", "", "", "", "{}", "", ""},
    {"snare.wav", "audiofile", "/home/u/Music", "snare", "", "", "", "{}", "", ""},
    {"Notes.txt", "textfile", "/home/u/Documents", "Notes", "", "", "", "{}", "", ""},
};

// Attached to the model to overhear what it sends. The dictionary in last is borrowed: the
// listener does not free it, and it is good only as long as its owner keeps it.
struct listener {
    object ob;
    _dictionary *last;
};

// Keeps the pointer of the newest "results" message without copying it and ignores other messages.
void listener_notify(listener *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("results"))
        x->last = (_dictionary *)data;
}

// A browser for the owner: the model's last results, by row.
struct browser {
    object ob;
    listener *heard;
};

// Rows count from 0 and refer to the latest results, whichever owner they came from. Without
// results, or with a row outside them (row 9 of three), the answer is null, which the drag test
// uses as a row without a path.
void *browser_getnthresult(browser *x, long row)
{
    long ac = 0;
    atom *av = nullptr;
    if (!x->heard->last || dictionary_getatoms(x->heard->last, S("results"), &ac, &av) != VEK_ERR_NONE || row < 0 ||
        row >= ac)
        return nullptr;
    return atom_getobj(&av[row]);
}

// SetUp runs before each test but a class is registered once per process, so a class found by name
// is used again. The name also chooses the struct size: a name other than "memberstest_listener"
// makes the browser class, so the caller's cast has to agree with the name it passes.
vekclass *helper_class(const char *name)
{
    vekclass *c = class_findbyname(S("nobox"), S(name));
    if (c)
        return c;
    if (std::string(name) == "memberstest_listener") {
        c = class_new(name, nullptr, nullptr, sizeof(listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)listener_notify, "notify", ATOM_CANT, 0);
    } else {
        c = class_new(name, nullptr, nullptr, sizeof(browser), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)browser_getnthresult, "getnthresult", ATOM_CANT, 0);
    }
    class_register(S("nobox"), c);
    return c;
}

// Each test gets a new database, snippets folder, model and listener. The owners are looked up
// rather than made here, and the fixture does not free them; tests that change what an owner has
// gathered send it "close" or "finalize" themselves.
class Members : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model's class has to exist before object_new asks for it by name further down.
        stdboxes_initclass();
        jgraphics_imageformats_init();
        browsercategories_initclass();
        browsermodel_initclass();
        snippets = user_folder() + "/snippets";
        fs::create_directories(snippets);
        // Rows in the snippets folder get a real file holding an empty patcher. For the other rows
        // SetUp makes no file, so their paths are just text in the database.
        for (const Row &r : kRows)
            if (std::string(r.path) == "@SNIP@")
                std::ofstream(snippets + "/" + r.filename) << R"({"patcher": {"boxes": []}})";
        // Remembered so that TearDown can put it back; the search database is shared by the whole
        // process.
        previous = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("memberstest", nullptr, &db), 0);
        // The insert below names nine columns. The rest take the defaults given here, except _meta
        // and _id, which have none and so start as NULL. _environment stays empty.
        db_query_direct(db, nullptr,
                        "CREATE TABLE _things (_filename TEXT, _kind TEXT, _path TEXT, _name TEXT, _tags TEXT, "
                        "_package TEXT, _status TEXT, _meta TEXT, _text TEXT, _typedesc TEXT, _type TEXT DEFAULT '', "
                        "_desc TEXT DEFAULT 'about', _id INTEGER, _added TEXT DEFAULT '2023-01-01', _created TEXT "
                        "DEFAULT '', _modified TEXT DEFAULT '2023-01-01', _icon TEXT DEFAULT '', _filtertext TEXT "
                        "DEFAULT '', _refs TEXT DEFAULT '', _aliasof TEXT DEFAULT '');"
                        "CREATE TABLE _environment (_key TEXT, _value TEXT)");
        for (const Row &r : kRows) {
            const std::string path = std::string(r.path) == "@SNIP@" ? snippets : r.path;
            db_query(db, nullptr,
                     "INSERT INTO _things (_filename, _kind, _path, _name, _tags, _package, _status, _text, "
                     "_typedesc) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s)", r.filename,
                     r.kind, path.c_str(), r.name, r.tags, r.package, r.status, r.text, r.typedesc);
            // A null meta has to be a real NULL in the table and not an empty text, so the column
            // is left out of the insert and set afterwards for the rows that have one.
            if (r.meta)
                db_query(db, nullptr, "UPDATE _things SET _meta = %s WHERE _filename = %s", r.meta, r.filename);
        }
        unibrowser_search_setdatabase(db);
        model = (object *)object_new(S("nobox"), S("browsermodel"));
        heard = (listener *)object_alloc(helper_class("memberstest_listener"));
        // Attaching is what makes the model's notifications reach listener_notify; without it
        // query() would return empty lists.
        object_attach_byptr(heard, model);
        standin = (browser *)object_alloc(helper_class("memberstest_browser"));
        standin->heard = heard;
    }
    void TearDown() override
    {
        // The listener is detached while both it and the model still exist.
        object_detach_byptr(heard, model);
        object_free(standin);
        object_free(heard);
        object_free(model);
        // The earlier database goes back before this one is closed, so the search never holds a
        // closed database.
        unibrowser_search_setdatabase(previous);
        db_close(&db);
        // Takes along whatever a test added to the folder. Symbolic links in it are removed
        // themselves, not what they point to.
        fs::remove_all(snippets);
    }

    // The language is part of the lookup: the same key under "box" and "dsp.oru" gives two
    // different owners.
    object *owner(const char *key, const char *ns = "box") { return categoryowner_lookup(S(key), S(ns), nullptr); }

    // Has the model run the category's base pass, from which owners such as the collections one
    // gather their tabs.
    void basepass(const char *key, const char *ns = "box")
    {
        object_method(model, S("basequery"), S(key), S(ns));
    }

    // "filename|kind|displayname" of each result.
    std::vector<std::string> query(const char *key, const char *text = "", _dictionary *extra = nullptr,
                                   const char *ns = "box")
    {
        // Sends one search through the model and reads the answer from the listener straight after
        // the call, so the results have to arrive before object_method returns.
        _dictionary *q = dictionary_new();
        dictionary_appendsym(q, S("category"), S(key));
        dictionary_appendsym(q, S("classnamespace"), S(ns));
        dictionary_appendsym(q, S("text"), S(text));
        // The query takes over what is appended to it and frees it with itself. A clone goes in,
        // so the caller can use its own dictionary again and still has to free it.
        if (extra)
            dictionary_appenddictionary(q, S("extra"), (object *)dictionary_clone(extra));
        // Forgets the previous results, so that a query that sends none gives an empty list and
        // not the old rows.
        heard->last = nullptr;
        object_method(model, S("query"), q);
        object_free(q);
        std::vector<std::string> out;
        long ac = 0;
        atom *av = nullptr;
        if (heard->last)
            dictionary_getatoms(heard->last, S("results"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            auto *r = (_dictionary *)atom_getobj(&av[i]);
            // A missing key shows as "?", an empty value as nothing: "unknown.bin||unknown.bin" is
            // a row whose kind is present but empty.
            symbol *f = nullptr, *k = nullptr, *n = nullptr;
            dictionary_getsym(r, S("filename"), &f);
            dictionary_getsym(r, S("kind"), &k);
            dictionary_getsym(r, S("displayname"), &n);
            out.push_back(std::string(f ? f->name : "?") + "|" + (k ? k->name : "?") + "|" + (n ? n->name : "?"));
        }
        return out;
    }
    std::vector<std::string> names(const char *key, const char *text = "", _dictionary *extra = nullptr,
                                   const char *ns = "box")
    {
        std::vector<std::string> out;
        // Cuts at the first bar: "loopy.vekpat|snippetfile|loopy" becomes "loopy.vekpat". A file
        // name holding a bar would be cut short; no row has one.
        for (const std::string &r : query(key, text, extra, ns))
            out.push_back(r.substr(0, r.find('|')));
        return out;
    }
    std::vector<std::string> tabs(object *o) { return ownertest::tabs(o); }
    // The criteria of a tab, to pass to a query; the caller frees them.
    _dictionary *tab(object *o, long n)
    {
        // Stays null if the owner sets nothing, which is how the collections test sees a tab
        // beyond the last one.
        _dictionary *d = nullptr;
        object_method(o, S("ouc_dictionary"), (void *)n, (void *)0L, &d);
        return d;
    }
    // The details of row n of the last query.
    std::string details(object *o, long row)
    {
        // mustfree starts at 1 so that the check fails unless the owner clears it, that is, says
        // that it keeps the text. The text is copied before the next call can change it.
        const char *text = nullptr;
        char mustfree = 1;
        object_method(o, S("makedetails"), browser_getnthresult(standin, row), &text, &mustfree);
        EXPECT_EQ(mustfree, 0);
        return text ? text : "?";
    }

    std::string snippets;
    t_database *db = nullptr, *previous = nullptr;
    object *model = nullptr;
    listener *heard = nullptr;
    browser *standin = nullptr;
};

using strings = std::vector<std::string>;

// ---- snippets ----

TEST_F(Members, SnippetsOfTheBrowsersLanguageOnlyAndNeverTheBuiltInOnes)
{
    // A snippet's language comes from the type in its meta: "oruaudio" goes with dsp.oru,
    // "oruzarvel" with zvl.oru, and a NULL meta with box. "bas" would match basic.vekpat, but that
    // one lies under "Q31:/snippets" and stays hidden.
    const struct {
        const char *ns, *text;
        strings found;
    } cases[] = {
        {"box", "", {"a<b>.vekpat", "drum loop.vekpat", "loopy.vekpat"}},
        {"box", "loo", {"drum loop.vekpat", "loopy.vekpat"}},
        {"box", "bas", {}},
        {"dsp.oru", "", {"osc.vekpat"}},
        {"zvl.oru", "", {"mat.vekpat"}},
        {"zepo", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names("browser_snippet", c.text, nullptr, c.ns), c.found) << c.ns << " " << c.text;
    EXPECT_NE(owner("browser_snippet", "box"), owner("browser_snippet", "dsp.oru"));
    EXPECT_EQ(query("browser_snippet", "loopy"), strings{"loopy.vekpat|snippetfile|loopy"});

    const categoryowner_sql *sql = nullptr;
    // Asks the owner for its SQL directly. The quote in "o'k" would end a literal if the text were
    // pasted into the statement, so the text must not be found there. The statement remains the
    // owner's and is not freed here.
    object_method(owner("browser_snippet", "dsp.oru"), S("query"), S("o'k"), nullptr, &sql);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->text.find("o'k"), std::string::npos) << "the text is bound";
    EXPECT_EQ(sql->text.find("oruaudio"), std::string::npos) << "the mark is bound";
}

TEST_F(Members, SnippetRowsDragByFullPathAndShowEscapedDetails)
{
    object *o = owner("browser_snippet");
    // This query also fills the rows the calls below refer to: 0 is a<b>.vekpat, 1 drum
    // loop.vekpat and 2 loopy.vekpat.
    EXPECT_EQ(names("browser_snippet"), (strings{"a<b>.vekpat", "drum loop.vekpat", "loopy.vekpat"}));
    symbol *drag = nullptr;
    object_method(o, S("getname"), standin, (void *)1L, S("drum loop.vekpat"), &drag);
    EXPECT_EQ(drag, S((snippets + "/drum loop.vekpat").c_str()));
    object_method(o, S("getname"), standin, (void *)9L, S("nothing.vekpat"), &drag);
    EXPECT_EQ(drag, S("nothing.vekpat")) << "a row without a path drags by its file name";
    // Markup characters come out as four-digit decimal entities, 60 for "<", 62 for ">" and 38 for
    // "&", in the file name as well as in the path.
    EXPECT_EQ(details(o, 0), "<b>a&#0060;b&#0062;.vekpat</b> <br />/home/u/a&#0038;b");

    t_atom_long count = 0;
    symbol **items = nullptr;
    object_method(o, S("getcontextmenu"), standin, (void *)2L, &count, &items);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(items[0], S("Remove loopy"));
    // The array belongs to the caller and is freed here; the symbols in it are not.
    sysmem_freeptr(items);
}

// "Remove" asks first and deletes only a plain file of the user's snippets
// folder: not one elsewhere, not a link, not through a linked folder.
TEST_F(Members, RemovingASnippetAsksAndStaysInsideTheSnippetsFolder)
{
    // A folder beside the snippets folder, with one file that has to survive each case. The two
    // links made below lie inside the snippets folder but lead here, one to the file and one to
    // the folder.
    const std::string outside = user_folder() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/target.vekpat") << "{}";
    fs::create_symlink(outside + "/target.vekpat", snippets + "/link.vekpat");
    fs::create_directory_symlink(outside, snippets + "/linked");
    std::ofstream(snippets + "/kept.vekpat") << "{}";
    // The order matters for the first two cases: answer 2 leaves kept.vekpat in place, so that
    // answer 1 can then remove it. The last case tries to climb out of the folder by "..".
    const struct {
        const char *filename, *folder; /* folder: below the user's folder */
        int answer;
        bool asked, removed;
    } cases[] = {
        {"kept.vekpat", "snippets", 2, true, false},
        {"kept.vekpat", "snippets", 1, true, true},
        {"link.vekpat", "snippets", 1, false, false},
        {"target.vekpat", "snippets/linked", 1, false, false},
        {"target.vekpat", "outside", 1, false, false},
        {"../outside/target.vekpat", "snippets", 1, false, false},
    };
    object *o = owner("browser_snippet");
    for (const auto &c : cases) {
        // These files have no rows in the database, so the result is built by hand in the shape
        // the owner reads: a file name, and the folder as "path" in the metadata.
        _dictionary *record = dictionary_new();
        dictionary_appendsym(record, S("filename"), S(c.filename));
        _dictionary *meta = dictionary_new();
        dictionary_appendstring(meta, S("path"), (user_folder() + "/" + c.folder).c_str());
        dictionary_appenddictionary(record, S("metadata"), (object *)meta);
        _dictionary *results = dictionary_new();
        atom a;
        atom_setobj(&a, record);
        dictionary_appendatoms(results, S("results"), 1, &a);
        heard->last = results;
        // Drops an answer left over from the case before, so the count below is about this case
        // alone: 0 if the question used up the answer, 1 if it was not asked.
        vek_question_clear_answers();
        vek_question_answer_in_advance(c.answer);
        const fs::path file = fs::path(user_folder()) / c.folder / c.filename;
        object_method(o, S("contextmenu"), standin, (void *)0L, (void *)0L);
        // symlink_status looks at the link itself. Following link.vekpat would test its target and
        // miss the removal of the link.
        EXPECT_EQ(!fs::exists(fs::symlink_status(file)), c.removed) << c.folder << "/" << c.filename;
        EXPECT_TRUE(fs::exists(outside + "/target.vekpat"));
        EXPECT_EQ(vek_question_pending_answers(), c.asked ? 0 : 1) << "asked only before a removal";
        heard->last = nullptr;
        object_free(results); /* its list frees the record */
    }
    // The last case leaves its answer unused; a later test's question would take it.
    vek_question_clear_answers();
    fs::remove_all(outside);
}

TEST_F(Members, SnippetTabsAreTheCollectionsHoldingSnippets)
{
    // Both collections are written, but Drums holds just an audio file, so it must not become a
    // snippet tab.
    for (const auto &c : {std::pair<const char *, const char *>{"Loops", "loopy.vekpat"}, {"Drums", "kick.wav"}}) {
        CollectionPtr coll = collection_new(c.first, kFileList);
        coll->contents.push_back({c.second, nullptr});
        ASSERT_EQ(collection_write(*coll, browsertest::user_collections()), 0);
    }
    object *o = owner("browser_snippet");
    // Drops the tabs gathered earlier, so that the base pass reads the collections just written.
    object_method(o, S("close"));
    basepass("browser_snippet");
    EXPECT_EQ(tabs(o), (strings{"All", "Loops"}));
    _dictionary *loops = tab(o, 1);
    EXPECT_EQ(names("browser_snippet", "", loops), strings{"loopy.vekpat"});
    object_free(loops);
    // TearDown deletes the snippets folder but no collections by name, so the test removes its
    // own.
    collection_deletenamed(S("Loops"));
    collection_deletenamed(S("Drums"));
}

// ---- collections ----

TEST_F(Members, CollectionsAreTheTabsAndTheirEntriesTheRows)
{
    // A file list names its files, here with one the database does not know. A query collection
    // holds a search text instead, and its rows are whatever that search finds.
    CollectionPtr music = collection_new("Music", kFileList);
    for (const char *f : {"kick.wav", "snare.wav", "Notes.txt", "unknown.bin"})
        music->contents.push_back({f, nullptr});
    CollectionPtr found = collection_new("Found", kQuery);
    found->contents.push_back({"kind:audio", nullptr});
    ASSERT_EQ(collection_write(*music, browsertest::user_collections()), 0);
    ASSERT_EQ(collection_write(*found, browsertest::user_collections()), 0);
    object *o = owner("browsecollections");
    object_method(o, S("close"));
    basepass("browsecollections");
    const strings all = tabs(o);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "All"), 0);
    // Other collections may be present, so the tabs are found by name. A missing name gives the
    // list's size as its index, which the asserts below catch.
    const long musictab = std::find(all.begin(), all.end(), "Music") - all.begin();
    const long foundtab = std::find(all.begin(), all.end(), "Found") - all.begin();
    ASSERT_LT(musictab, (long)all.size());
    ASSERT_LT(foundtab, (long)all.size());
    _dictionary *first = tab(o, 0), *beyond = tab(o, (long)all.size());
    symbol *category = nullptr;
    dictionary_getsym(first, S("category"), &category);
    EXPECT_EQ(category, S(all[0].c_str())) << "the first tab is the first collection";
    EXPECT_EQ(beyond, nullptr);

    _dictionary *m = tab(o, musictab), *f = tab(o, foundtab);
    // A file list keeps the order of its entries, so Notes.txt comes after snare.wav, and the
    // unknown file still gets a row, with an empty kind.
    EXPECT_EQ(query("browsecollections", "", m), (strings{"kick.wav|audiofile|kick.wav", "snare.wav|audiofile|snare.wav",
                                                         "Notes.txt|textfile|Notes.txt", "unknown.bin||unknown.bin"}));
    // Case does not count here. Two letters match at the start of a name and not inside it, so
    // "ic" misses kick.wav while "sn" finds snare.wav; the three letters of "ick" are found
    // inside.
    const struct {
        const char *text;
        strings found;
    } searches[] = {{"NOTES", {"Notes.txt"}}, {"ic", {}}, {"ick", {"kick.wav"}}, {"sn", {"snare.wav"}}};
    for (const auto &s : searches)
        EXPECT_EQ(names("browsecollections", s.text, m), s.found) << s.text;
    // Has to be the last query before the drag check, which asks for row 0 of these results.
    EXPECT_EQ(query("browsecollections", "", f), (strings{"kick.wav|audiofile|kick.wav", "snare.wav|audiofile|snare.wav"}));
    symbol *drag = nullptr;
    object_method(o, S("getname"), standin, (void *)0L, S("kick.wav"), &drag);
    EXPECT_EQ(drag, S("/home/u/Music/kick.wav")) << "a stored search's entries drag by their path";
    _dictionary *gone = dictionary_sprintf("@category Nowhere");
    EXPECT_EQ(names("browsecollections", "", gone), strings{});
    for (_dictionary *d : {first, m, f, gone})
        object_free(d);
    // once closed, a collection change empties the list at once; the next
    // base pass finds the collections anew
    CollectionPtr later = collection_new("Later", kFileList);
    later->contents.push_back({"kick.wav", nullptr});
    ASSERT_EQ(collection_write(*later, browsertest::user_collections()), 0);
    EXPECT_EQ(tabs(o), strings{});
    basepass("browsecollections");
    const strings again = tabs(o);
    EXPECT_EQ(again.size(), all.size() + 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), "Later"), 1);
    collection_deletenamed(S("Later"));
    collection_deletenamed(S("Music"));
    collection_deletenamed(S("Found"));
}

// ---- packages and plug-ins ----

TEST_F(Members, ModuleFoldersAreTabsAndAQuotedFolderStillNarrows)
{
    // DROK and glimbo take their tabs from the last folder of the path; Vek for Tarn also takes
    // some from the tags, so "V4T, Modulation" gives Modulation, while the tags of tarn.map give
    // none. The display name loses the prefix and the ending: dk.filter.vekpat shows as "filter".
    // readme.vekpat gets neither a row nor a tab for its folder.
    const struct {
        const char *key;
        strings tabs;
        strings all;
    } cases[] = {
        {"browsedrok", {"All", "it's \"filters\"", "osc"},
         {"dk.filter.vekpat|clipping|filter", "dk.osc.vekpat|clipping|osc"}},
        {"browseglimbo", {"All", "fx", "mixers"}, {"blur.vekpat|clipping|blur", "mix.vekpat|clipping|mix"}},
        {"browsevekfortarn", {"All", "Modulation", "Routing", "modulators"},
         {"lfo.vekpat|clipping|lfo", "tarn.map|object|tarn.map", "tarn.modulate~|object|tarn.modulate~",
          "tarn.routing|object|tarn.routing"}},
    };
    for (const auto &c : cases) {
        object *o = owner(c.key);
        basepass(c.key);
        EXPECT_EQ(tabs(o), c.tabs) << c.key;
        EXPECT_EQ(query(c.key), c.all) << c.key;
    }
    object *drok = owner("browsedrok");
    // This folder name holds both kinds of quotes, so it has to pass through the tab's criteria
    // and the search unharmed to find its one file.
    _dictionary *quoted = tab(drok, 1);
    EXPECT_EQ(names("browsedrok", "", quoted), strings{"dk.filter.vekpat"});
    EXPECT_EQ(details(drok, 0), "A &#0060;filter&#0062;");
    object_free(quoted);
    object *vft = owner("browsevekfortarn");
    for (long t : {1L, 2L, 3L}) {
        _dictionary *d = tab(vft, t);
        // Indexed by the tab number; the empty list at 0 only fills the place of "All".
        const strings expected[] = {{}, {"tarn.modulate~"}, {"tarn.routing"}, {"lfo.vekpat"}};
        EXPECT_EQ(names("browsevekfortarn", "", d), expected[t]) << t;
        object_free(d);
    }
    // The package name "Vek for Tarn" does not count as a match, otherwise lfo.vekpat would be
    // listed too.
    EXPECT_EQ(names("browsevekfortarn", "ta"), (strings{"tarn.map", "tarn.modulate~", "tarn.routing"}));
    // Run for its effect: details() reads the rows of the latest query.
    query("browseglimbo");
    EXPECT_EQ(details(owner("browseglimbo"), 0), "<b>blur</b> - Blurs &#0038; smears");
    query("browsevekfortarn");
    EXPECT_EQ(details(vft, 0), "<b>lfo</b> - Wobbles");
    EXPECT_EQ(details(vft, 1), "<b>tarn.map</b>");
}

TEST_F(Members, PluginTabsAreTypeDescriptionsAndRowsTheirFullPaths)
{
    object *o = owner("browser_plugin");
    basepass("browser_plugin");
    EXPECT_EQ(tabs(o), (strings{"All", "<Device>", "VST3 Effect", "VST3 Instrument"}));
    // The rows are ordered by display name, not by path. A folder ending in a slash gets no second
    // one, and the file under "Q31_VST3:/" is named without its ending.
    EXPECT_EQ(query("browser_plugin"), (strings{"/usr/lib/vst3/Delay.vst3|audioplugin|Delay",
                                                "/home/u/devices/Dev.tvkd|vekfortarn|Dev",
                                                "Q31_VST3:/Reverb|audioplugin|Reverb",
                                                "/opt/plugs/Synth.vst3|audioplugin|Synth"}));
    EXPECT_EQ(details(o, 1), "<b>Dev</b><br />&#0060;Device&#0062;");
    _dictionary *effects = tab(o, 2);
    EXPECT_EQ(names("browser_plugin", "", effects), (strings{"/usr/lib/vst3/Delay.vst3", "Q31_VST3:/Reverb"}));
    object_free(effects);
    // Past the last tab this owner answers with an empty dictionary, where the collections owner
    // gives null, so there is something to free here.
    _dictionary *beyond = tab(o, 9);
    EXPECT_EQ(dictionary_getentrycount(beyond), 0);
    object_free(beyond);
}

// ---- the language categories ----

// A dictionary of dictionaries (a null value: the long 5).
_dictionary *nested(std::initializer_list<std::pair<const char *, _dictionary *>> entries)
{
    // The outer dictionary takes over the inner ones, so freeing it is enough. The long 5 stands
    // where a dictionary is expected, to try an entry of the wrong type.
    _dictionary *d = dictionary_new();
    for (const auto &e : entries)
        if (e.second)
            dictionary_appenddictionary(d, S(e.first), (object *)e.second);
        else
            dictionary_appendlong(d, S(e.first), 5);
    return d;
}

_dictionary *keys(std::initializer_list<const char *> names)
{
    // The names and their order are what counts; the value 1 is a filler.
    _dictionary *d = dictionary_new();
    for (const char *n : names)
        dictionary_appendlong(d, S(n), 1);
    return d;
}

_dictionary *entry(const char *key, const char *value)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, S(key), S(value));
    return d;
}

void make_classes(const char *ns, std::initializer_list<const char *> names)
{
    // Registered classes outlive the test, and both operator tests ask for the same names, so
    // those already there are skipped.
    for (const char *n : names)
        if (!class_findbyname(S(ns), S(n)))
            class_register(S(ns), class_new(n, nullptr, nullptr, sizeof(object), nullptr, 0L));
}

TEST_F(Members, OperatorsWithoutTheirDictionaryShowAllAlone)
{
    make_classes("dsp.oru", {"cos", "acos", "counter", "cycle", "Cosine", "newobj"});
    object *o = owner("browseoruop_dsp", "dsp.oru");
    // Made before the first call to the owner, so that the count of posts below covers the calls
    // from there on. The classes are registered, yet without the dictionary none is listed.
    PostCapture posts;
    EXPECT_EQ(tabs(o), strings{"All"});
    basepass("browseoruop_dsp", "dsp.oru");
    EXPECT_EQ(names("browseoruop_dsp", "", nullptr, "dsp.oru"), strings{});
    EXPECT_EQ(posts.count("oruop_dsp can't get operator dictionary"), 2u);
}

TEST_F(Members, OperatorGroupsAreTabsAndNamesMatchWithCase)
{
    make_classes("dsp.oru", {"cos", "acos", "counter", "cycle", "Cosine", "newobj"});
    _dictionary *ops = nested({{"Math", keys({"cos", "acos"})}, {"Waveform", keys({"cycle"})}, {"Odd", nullptr}});
    // The owner finds its groups through this symbol. The test still owns the dictionary, so the
    // symbol is cleared at the end before it is freed.
    S("dsp.oru")->thing = ops;
    object *o = owner("browseoruop_dsp", "dsp.oru");
    basepass("browseoruop_dsp", "dsp.oru");
    EXPECT_EQ(tabs(o), (strings{"All", "Math", "Waveform", "Odd"}));
    // "All" is sorted with capitals first, while a group keeps its dictionary's order, cos before
    // acos. "co" matches at the start, so acos is missing; "cos" is also found inside a name.
    // Cosine needs the capital. newobj is registered but not listed, and Odd, whose value is no
    // dictionary, is a tab without rows.
    const struct {
        long tab;
        const char *text;
        strings found;
    } cases[] = {
        {0, "", {"Cosine", "acos", "cos", "counter", "cycle"}},
        {0, "co", {"cos", "counter"}},
        {0, "cos", {"acos", "cos"}},
        {0, "Cos", {"Cosine"}},
        {1, "", {"cos", "acos"}},
        {2, "cy", {"cycle"}},
        {3, "", {}},
    };
    for (const auto &c : cases) {
        _dictionary *d = tab(o, c.tab);
        EXPECT_EQ(names("browseoruop_dsp", c.text, d, "dsp.oru"), c.found) << c.tab << " " << c.text;
        object_free(d);
    }
    EXPECT_EQ(query("browseoruop_dsp", "cyc", nullptr, "dsp.oru"), strings{"cycle|object|cycle"});
    EXPECT_EQ(details(o, 0), "<b>cycle</b><br />");
    S("dsp.oru")->thing = nullptr;
    object_free(ops);
}

TEST_F(Members, ExportObjectsGroupByTheirReferenceCategories)
{
    make_classes("zepo", {"zepo_add", "zepo_sub", "zepo_print", "newobj"});
    // The category comes from this dictionary and the digest from the one below. zepo_print has an
    // entry but no category, so it appears under All and in no group.
    _dictionary *ref = nested({{"zepo_add", entry("category", "Math")},
                               {"zepo_sub", entry("category", "Math")},
                               {"zepo_print", entry("other", "1")}});
    _dictionary *descriptions = nested({{"zepo_add", entry("digest", "Adds <two> numbers")}});
    S("##zepo_refdict##")->thing = ref;
    S("zepo")->thing = descriptions;
    object *o = owner("browsezepo", "zepo");
    // Sent before the base pass so that the owner starts from the dictionaries set above, and
    // again below whenever they are about to be taken away.
    object_method(o, S("finalize"), (void *)0L);
    basepass("browsezepo", "zepo");
    EXPECT_EQ(tabs(o), (strings{"All", "Math"}));
    _dictionary *all = tab(o, 0), *math = tab(o, 1);
    EXPECT_EQ(names("browsezepo", "", all, "zepo"), (strings{"zepo_add", "zepo_print", "zepo_sub"}));
    EXPECT_EQ(names("browsezepo", "", math, "zepo"), (strings{"zepo_add", "zepo_sub"}));
    EXPECT_EQ(details(o, 0), "<b>zepo_add</b> - Adds &#0060;two&#0062; numbers");
    // zepo_sub has no digest, and the dash stays with nothing after it.
    EXPECT_EQ(details(o, 1), "<b>zepo_sub</b> - ");
    EXPECT_EQ(names("browsezepo", "sub", math, "zepo"), strings{"zepo_sub"});
    object_free(all);
    object_free(math);
    object_method(o, S("finalize"), (void *)0L);
    S("##zepo_refdict##")->thing = nullptr;
    S("zepo")->thing = nullptr;
    basepass("browsezepo", "zepo");
    EXPECT_EQ(tabs(o), strings{"All"}) << "without a reference dictionary";
    // Comes before the two dictionaries are freed, so that the owner is reset while they still
    // exist.
    object_method(o, S("finalize"), (void *)0L);
    object_free(ref);
    object_free(descriptions);
}

TEST_F(Members, LanguageFilesAreListedByKind)
{
    const struct {
        const char *key, *text;
        strings found;
    } cases[] = {
        {"browseorudsp", "", {"filter.orudsp|orudsp|filter", "gain.orudsp|orudsp|gain"}},
        {"browseorudsp", "ga", {"gain.orudsp|orudsp|gain"}},
        {"browseoruzvl", "", {"blur.oruzvl|oruzvl|blur"}},
    };
    for (const auto &c : cases) {
        // The tabs are asked for without a base pass, as these categories have no groups to
        // gather.
        EXPECT_EQ(tabs(owner(c.key, "dsp.oru")), strings{"All"});
        EXPECT_EQ(query(c.key, c.text, nullptr, "dsp.oru"), c.found) << c.key << " " << c.text;
    }
    // Relies on the order of the cases: the last one queried this category, so row 0 is
    // blur.oruzvl. The clipping blur.vekpat is of another kind and is not listed.
    EXPECT_EQ(details(owner("browseoruzvl", "dsp.oru"), 0), "<b>blur.oruzvl</b><br />");
}

} // namespace
