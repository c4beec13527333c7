// The chooser box: messages and the order of its outlets, its items
// attribute, multiple selection, saving, population from small folders
// (filters, depth, link loops), the source attributes clearing one another,
// preview through a player of the tests' own, and sorting on two threads.
#include "ui/chooser/chooser.h"

#include "browser/search/search.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "tests/support/posts.h"
#include "tests/support/recorder.h"
#include "tests/support/tempfolder.h"
#include "ui/dataview/jdataview.h"
#include "ui/patcherview/tests/viewtest.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace viewtest;

namespace {

// A player the chooser links: it logs what it is sent, links itself on
// "__controller__", flips its state on "toggleplay" and answers "getplaystate".
struct t_player {
    // The object header must come first, so that a t_player pointer also serves as an object
    // pointer.
    object ob;
    // A pointer because object_alloc runs no C++ constructors; player_new creates the log and
    // player_free deletes it.
    std::vector<std::string> *log;
    // The tests write `state` and `progress` directly and then notify "update", which makes the
    // chooser read them through "getplaystate".
    long state;
    double progress;
};
vekclass *s_player;

// Completes the handshake: the chooser has put itself behind the symbol before it sends
// "__controller__".
void player_controller(t_player *p) { object_method(VEK_SYM("__controller__")->thing, VEK_SYM("link"), p); }
void player_open(t_player *p, symbol *s) { p->log->push_back(std::string("open ") + s->name); }
void player_loop(t_player *p, t_atom_long n) { p->log->push_back("loop " + std::to_string(n)); }
// Flips the state without notifying, so the chooser does not hear of a change until a test sends
// "update".
void player_toggle(t_player *p)
{
    p->state = !p->state;
    p->log->push_back("toggleplay");
}
void player_state(t_player *p, long *state, double *progress)
{
    *state = p->state;
    *progress = p->progress;
}
void *player_new(symbol *, long, atom *)
{
    auto *p = (t_player *)object_alloc(s_player);
    p->log = new std::vector<std::string>;
    p->state = 0;
    p->progress = 0;
    return p;
}
void player_free(t_player *p) { delete p->log; }

// Registers the class once for all tests. The name "sfplay~" makes it a type 3 player: the chooser
// loads it with "open" and never polls it.
void player_register()
{
    if (s_player)
        return;
    s_player = class_new("sfplay~", (method)player_new, (method)player_free, sizeof(t_player), nullptr, ATOM_GIMME, 0L);
    class_addmethod(s_player, (method)player_controller, "__controller__", 0L);
    class_addmethod(s_player, (method)player_open, "open", ATOM_SYM, 0L);
    class_addmethod(s_player, (method)player_loop, "loop", ATOM_LONG, 0L);
    class_addmethod(s_player, (method)player_toggle, "toggleplay", 0L);
    class_addmethod(s_player, (method)player_state, "getplaystate", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), s_player);
}

// Turns atoms into text for comparison, with names that need quotes shown in them, and frees the
// buffer atom_gettext allocated.
std::string atoms_string(long ac, atom *av)
{
    char *text = nullptr;
    long size = 0;
    atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_RAWQUOTE);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// The fixture for a single chooser named "c". make() loads a patcher and puts a recorder on the
// six outlets, send() and setattr() act on the chooser and pump so that deferred work is done, and
// heard() takes what came out. The chooser pointer may be moved to another box, which attr(),
// send() and setattr() then follow.
class Chooser : public ViewTest {
protected:
    void SetUp() override
    {
        chooser_initclass();
        player_register();
    }
    void TearDown() override
    {
        ViewTest::TearDown(); // the patcher first: its cords still reach the recorder's inlets as they go
        recorder.reset();
    }
    // Can be called several times in one test, each call loading a fresh patcher. `extra` is JSON
    // for the chooser's box, `more` adds boxes and `lines` adds cords.
    object *make(const std::string &extra = "", const std::vector<std::string> &more = {},
                 const std::vector<std::string> &lines = {})
    {
        std::vector<std::string> boxes{box("chooser", "c", 10, 10, 200, 300, extra)};
        boxes.insert(boxes.end(), more.begin(), more.end());
        load(document(boxes, lines, "\"locked\": 1"));
        chooser = (object *)boxnamed("c")->b_object;
        recorder.reset(new vektest::Recorder(6));
        // Outlet i goes to recorder inlet i, so a heard line begins with the outlet's number: "5
        // count 3" came from the dump outlet.
        for (long i = 0; i < 6; i++)
            recorder->listen(chooser, i, i);
        pump();
        return chooser;
    }
    // Sends a message written as text ("int 5", "append b c").
    void send(const std::string &text)
    {
        long ac = 0;
        atom *av = nullptr;
        // The zero count and null pointer ask for a new block, which is freed below.
        atom_setparse(&ac, &av, text.c_str());
        ASSERT_GT(ac, 0);
        // A leading word is the message and the rest its arguments. Text that begins with a number
        // goes out whole as "int" or "float".
        if (atom_gettype(av) == ATOM_SYM)
            typedmess(chooser, atom_getsym(av), ac - 1, av + 1);
        else
            typedmess(chooser, atom_gettype(av) == ATOM_LONG ? VEK_SYM("int") : VEK_SYM("float"), ac, av);
        sysmem_freeptr(av);
        pump();
    }
    std::string attr(const char *name)
    {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(chooser, gensym(name), &ac, &av);
        std::string s = atoms_string(ac, av);
        sysmem_freeptr(av);
        return s;
    }
    // The text is parsed into atoms, so words separated by blanks arrive as separate arguments.
    // The pump lets the queued rebuild run before the test looks at the rows.
    void setattr(const char *name, const std::string &text)
    {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, text.c_str());
        object_attr_setvalueof(chooser, gensym(name), ac, av);
        sysmem_freeptr(av);
        pump();
    }
    // Tests also call this just to drop what their setup sent.
    std::vector<std::string> heard() { return recorder->take(); }
    t_jdataview *dataview() { return (t_jdataview *)chooser_dataview(chooser); }

    object *chooser = nullptr;
    std::unique_ptr<vektest::Recorder> recorder;
};

// Outlets fire from right to left: the item leaves outlet 1 before the index leaves outlet 0. An
// index outside the list sends nothing, 2.7 is cut to 2, and a text must match a whole item
// including its case, so "foo 2" finds index 1 and not "Foo 2". "set" moves silently, and "prev"
// at the first item stays quiet.
TEST_F(Chooser, MessagesReportTheItemThenTheIndexOrNothing)
{
    struct Case {
        const char *items, *message;
        std::vector<std::string> expected;
    } cases[] = {
        {"a, b c, d", "int 1", {"1 b c", "0 int 1"}},
        {"a, b c, d", "float 2.7", {"1 d", "0 int 2"}},
        {"a, b c, d", "int 5", {}},
        {"a, b c, d", "int -1", {}},
        {"Foo 2, foo 2", "foo 2", {"1 foo 2", "0 int 1"}},
        {"a, b", "b", {"1 b", "0 int 1"}},
        {"a, b", "c", {}},
        {"a, b", "set 1", {}},
        {"a, b", "next", {"1 b", "0 int 1"}},
        {"a, b", "prev", {}},
        {"a, b, c", "count", {"5 count 3"}},
        {"<empty>", "bang", {}},
    };
    for (const Case &c : cases) {
        make();
        setattr("items", c.items);
        heard();
        send(c.message);
        EXPECT_EQ(heard(), c.expected) << c.items << " / " << c.message;
    }
}

// Deleting items does not move the current index. After "delete 0 1" a single item is left while
// the index is still 2, so "bang" is silent until "set 0" points it at that item.
TEST_F(Chooser, BangAndStepsFollowTheCurrentIndexThroughDeletions)
{
    make();
    setattr("items", "a, b, c");
    send("int 2");
    heard();
    send("bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"1 c", "0 int 2"}));
    send("delete 0 1");
    EXPECT_EQ(attr("items"), "c");
    send("bang"); // the current index 2 is past the end now
    EXPECT_EQ(heard(), std::vector<std::string>{});
    send("setprev"); // nothing before index 2 of one item
    send("set 0");
    send("bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"1 c", "0 int 0"}));
}

TEST_F(Chooser, ItemsAttributeEditingAndSorting)
{
    make();
    // Each case starts from an empty list and compares the attribute after its last message.
    // Inserting or appending without a text adds nothing, and deleting an index outside the list
    // changes nothing. "sort 0" orders downwards, "sort 1" upwards. An empty list reads as
    // "<empty>".
    struct Case {
        std::vector<const char *> messages;
        const char *items;
    } cases[] = {
        {{"append a", "append b c", "append d"}, "a , b c , d"},
        {{"append a", "append b", "append c", "delete 0 1"}, "c"},
        {{"append a", "append c", "insert 1 b"}, "a , b , c"},
        {{"append a", "insert 1", "append"}, "a"},
        {{"append a", "delete 7 -1", "delete"}, "a"},
        {{"append A", "append b", "sort 0"}, "b , A"},
        {{"append b", "append A", "sort 1"}, "A , b"},
        {{"append a", "clear"}, "<empty>"},
    };
    for (const Case &c : cases) {
        send("clear");
        for (const char *m : c.messages)
            send(m);
        EXPECT_EQ(attr("items"), c.items) << c.messages.back();
    }
    setattr("items", "a, b c, d");
    EXPECT_EQ(attr("items"), "a , b c , d");
    setattr("items", "<empty>");
    EXPECT_EQ(attr("items"), "<empty>");
    send("count");
    EXPECT_EQ(heard().back(), "5 count 0");
    // the rows follow the items once the deferred rebuild ran
    setattr("items", "x, y, z");
    EXPECT_EQ(jdataview_getnumrows(dataview()), 3);
}

// Saves the box to a dictionary and builds a second box from it, so whatever the attributes read
// afterwards has passed through the saved form.
TEST_F(Chooser, AttributesAreSavedWithTheBoxAndComeBack)
{
    make("\"margin\": 7, \"multiselect\": 1, \"headerheight\": 12, \"depth\": 2");
    setattr("items", "one, two words");
    _dictionary *d = dictionary_new();
    jbox_appendtodictionary(boxnamed("c"), d);
    // The copy needs an id of its own, because boxnamed("copy") has to find it beside the original
    // in the same patcher.
    dictionary_appendsym(d, VEK_SYM("id"), VEK_SYM("copy"));
    _dictionary *wrap = dictionary_new();
    dictionary_appenddictionary(wrap, VEK_SYM("box"), (object *)d);
    ASSERT_NE(newobject_fromdictionary((_jpatcher *)patcher(), wrap), nullptr);
    object_free(wrap);
    pump();
    // From here attr() reads the copy.
    chooser = (object *)boxnamed("copy")->b_object;
    EXPECT_EQ(attr("items"), "one , two words");
    EXPECT_EQ(attr("margin"), "7");
    EXPECT_EQ(attr("multiselect"), "1");
    EXPECT_EQ(attr("headerheight"), "12");
    EXPECT_EQ(attr("depth"), "2");
}

// Prefix mode 1 and multiple selection exclude each other in either order, with a message each
// time and the mode back at 0. A mode past the range is brought down to the highest, so 9 reads as
// 2. The last part selects 2000 rows and expects reports of 1024.
TEST_F(Chooser, MultipleSelectionReportsAtMost1024AndRefusesPrefixMode1)
{
    make("\"prefix_mode\": 1");
    {
        PostCapture posts;
        setattr("multiselect", "1");
        EXPECT_TRUE(posts.contains("multiple selection disables prefix mode 1"));
        EXPECT_EQ(attr("prefix_mode"), "0");
    }
    {
        PostCapture posts;
        setattr("prefix_mode", "1");
        EXPECT_TRUE(posts.contains("cannot use prefix mode 1 with multiple selection"));
        EXPECT_EQ(attr("prefix_mode"), "0");
        setattr("prefix_mode", "9");
        EXPECT_EQ(attr("prefix_mode"), "2");
    }
    std::string items;
    // Gives r0 to r1999, more than one report may hold.
    for (int i = 0; i < 2000; i++)
        items += (i ? ", r" : "r") + std::to_string(i);
    setattr("items", items);
    // Rows count from 1, and the row id travels as a pointer-sized number rather than an address.
    for (long r = 1; r <= 2000; r++)
        jdataview_selectrow(dataview(), (void *)(t_ptr_int)r, 0);
    heard();
    send("bang");
    const std::vector<std::string> lines = heard();
    ASSERT_EQ(lines.size(), 2u);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, lines[0].c_str());
    EXPECT_EQ(ac, 2 + 1024); // the inlet, "selecteditems", then the items
    EXPECT_EQ(atom_getsym(av + 1), VEK_SYM("selecteditems"));
    sysmem_freeptr(av);
    ac = 0; // a block given back is no room for the next parse
    av = nullptr;
    atom_setparse(&ac, &av, lines[1].c_str());
    EXPECT_EQ(ac, 2 + 1024);
    EXPECT_EQ(atom_getsym(av + 1), VEK_SYM("selectedindices"));
    // The last index reported is 1023, so the report holds the first 1024 selected items, counted
    // from 0.
    EXPECT_EQ(atom_getlong(av + ac - 1), 1023);
    sysmem_freeptr(av);
}

TEST_F(Chooser, ADraggedRowCarriesItsFileKind)
{
    // Ties the .wav extension to the kind "audio". The item "notes" has no extension and falls
    // back to "file".
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"), gensym("audio"));
    make();
    setattr("items", "kick.wav, notes");
    for (const auto &c : std::vector<std::pair<long, const char *>>{{1, "audio"}, {2, "file"}}) {
        object *drag = (object *)jdataview_getrowobject(dataview(), (void *)(t_ptr_int)c.first);
        ASSERT_NE(drag, nullptr);
        symbol *role = object_attr_getsym(drag, VEK_SYM("dragrole"));
        EXPECT_STREQ(role->name, c.second) << c.first;
        symbol *name = nullptr;
        object_method(drag, VEK_SYM("getname"), &name);
        EXPECT_EQ(name, c.first == 1 ? VEK_SYM("kick.wav") : VEK_SYM("notes"));
        object_free(drag);
    }
    // A row past the two items has no drag object.
    EXPECT_EQ(jdataview_getrowobject(dataview(), (void *)(t_ptr_int)9), nullptr);
}

// ---- population ----

class Population : public Chooser {
protected:
    // The root holds alpha.wav, data.wav, the dot file .hidden and the folder sub, and sub holds
    // two more files. The counts expected in the tests below follow from this tree.
    void SetUp() override
    {
        Chooser::SetUp();
        files.file("alpha.wav");
        files.file("data.wav");
        files.file(".hidden");
        files.folder("sub");
        files.file("sub/loop one.aif");
        files.file("sub/x;$1,y.wav");
    }
    // Ends with a separator, the form in which the chooser keeps a prefix.
    std::string root() const { return files.root() + "/"; }
    vektest::TempFolder files{"vek-chooser"};
};

// Folders count as items, so depth 0 gives alpha.wav, data.wav and sub, which makes 3. Depth 1
// adds the two files in sub for 5, and dot files add .hidden for 4. The filter "loop" finds a file
// inside sub although the name sub itself does not pass.
TEST_F(Population, DepthFiltersAndDotFilesShapeTheList)
{
    struct Case {
        const char *attrs;
        const char *populate;
    } cases[] = {
        {"\"depth\": 0", "populate 3"},
        {"\"depth\": 1", "populate 5"},
        {"\"depth\": 0, \"showdotfiles\": 1", "populate 4"},
        {"\"depth\": 0, \"filtertext\": \"a\"", "populate 1"},
        {"\"depth\": 0, \"filtertext\": \"at\"", "populate 1"},
        {"\"depth\": 1, \"filtertext\": \"loop\"", "populate 1"},
    };
    for (const Case &c : cases) {
        make(c.attrs);
        // Autopopulate is still off here, so the prefix is resolved without a run; switching it on
        // then causes the one that is checked.
        setattr("prefix", root());
        heard();
        setattr("autopopulate", "1");
        EXPECT_EQ(heard().back(), std::string("5 ") + c.populate) << c.attrs;
    }
    make("\"depth\": 0");
    setattr("prefix", root());
    setattr("autopopulate", "1");
    // With autopopulate on, the filter change alone starts a new run.
    setattr("filtertext", "a");
    EXPECT_EQ(attr("items"), "alpha.wav");
    setattr("filtertext", "at");
    EXPECT_EQ(attr("items"), "data.wav");
}

// Mode 0 sends the full path name, mode 1 the folder and the name as two atoms, mode 2 the name
// alone. Sorting first gives the items fixed indices, because a folder's listing order is not
// fixed.
TEST_F(Population, PrefixModesShapeTheItemMessageAndTextsStayOneSymbol)
{
    make("\"depth\": 1");
    setattr("prefix", root());
    setattr("autopopulate", "1");
    send("sort 1");
    char folder[VEK_PATH_MAX];
    // The expected folder text comes from the same path functions the chooser relies on, so a
    // temporary folder that has two spellings cannot break the comparison.
    path_topathname(path_new_from_folder(files.root().c_str()), "", folder);
    const std::string f = folder;
    struct Case {
        const char *mode;
        std::string item;
    } cases[] = {
        {"0", "1 " + f + "/alpha.wav"},
        {"1", "1 " + f + " alpha.wav"},
        {"2", "1 alpha.wav"},
    };
    for (const Case &c : cases) {
        setattr("prefix_mode", c.mode);
        heard();
        send("int 0");
        EXPECT_EQ(heard(), (std::vector<std::string>{c.item, "0 int 0"})) << c.mode;
    }
    // a name with a semicolon, a comma and a dollar leaves as one symbol
    setattr("prefix_mode", "2");
    heard();
    // In ascending order the items are alpha.wav, data.wav, loop one.aif, sub and x;$1,y.wav, so
    // index 4 is the awkward name.
    send("int 4");
    const std::vector<std::string> lines = heard();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1 x;$1,y.wav");
}

TEST_F(Population, ALinkLoopOrATooDeepTreeEndsWithAnErrorNamingTheFolder)
{
    // sub/back leads to the root, which the walk has already read, so entering it again must end
    // in the loop error.
    files.link("sub/back", files.root());
    make("\"depth\": 1000");
    setattr("prefix", root());
    PostCapture posts;
    setattr("autopopulate", "1");
    bool named = false;
    for (const std::string &t : posts.texts())
        named |= t.rfind("folder loop at ", 0) == 0 && t.find("back") != std::string::npos;
    EXPECT_TRUE(named);
    // Three entries in the root and three in sub, the link among them, make 6.
    EXPECT_EQ(heard().back(), "5 populate 6"); // the link itself is an item, its folder is not read again

    // "deep" is level 1 and each "/d" adds one, so the innermost folder lies at CHOOSER_DEPTH_MAX
    // + 5. The depth of 1000 set above lets the walk run into the limit.
    std::string deep = "deep";
    for (int i = 0; i < CHOOSER_DEPTH_MAX + 4; i++)
        deep += "/d";
    files.folder(deep);
    PostCapture more;
    // Any change of the filter starts the new run. The filter does not hold the walk back, since
    // subfolders are entered whatever their names.
    setattr("filtertext", "d");
    bool past = false;
    for (const std::string &t : more.texts())
        past |= t.rfind("folder depth past", 0) == 0;
    EXPECT_TRUE(past);
}

// The prefix must resolve while the folder exists; it is then removed, so the next run has a valid
// path number but nothing to open. The error is posted and a count of 0 still goes out.
TEST_F(Population, AnUnreadableFolderSaysNoFolder)
{
    files.folder("gone");
    make();
    setattr("prefix", files.path("gone"));
    setattr("autopopulate", "1");
    rmdir(files.path("gone").c_str());
    PostCapture posts;
    setattr("filtertext", "z");
    EXPECT_TRUE(posts.contains("no folder"));
    EXPECT_EQ(heard().back(), "5 populate 0");
}

// Autopopulate is off for the first part, so the setters change just the attributes. A collection
// clears the prefix and the file kind, a file kind clears the collection and the prefix, and a
// prefix clears the collection.
TEST_F(Population, SourceAttributesClearOneAnother)
{
    make();
    setattr("prefix", root());
    setattr("collection", "My Sounds");
    EXPECT_EQ(attr("prefix"), "");
    EXPECT_EQ(attr("collection"), "\"My Sounds\"");
    setattr("filekind", "audio");
    EXPECT_EQ(attr("collection"), "");
    setattr("prefix", root());
    EXPECT_EQ(attr("filekind"), "audio"); // a prefix leaves the file kind alone
    setattr("collection", "mine");
    EXPECT_EQ(attr("filekind"), "");
    setattr("prefix", root());
    EXPECT_EQ(attr("collection"), "");
    EXPECT_NE(attr("prefix"), "");
    // database mode without a database empties the list and reports none
    setattr("items", "a, b");
    setattr("filekind", "audio");
    heard();
    setattr("autopopulate", "1");
    EXPECT_EQ(heard().back(), "5 populate 0");
    EXPECT_EQ(attr("items"), "<empty>");
    // nothing chosen: the list empties and nothing is sent
    make();
    setattr("items", "a");
    heard();
    setattr("autopopulate", "1");
    EXPECT_EQ(heard(), std::vector<std::string>{});
    EXPECT_EQ(attr("items"), "<empty>");
}

// A search database of a few files: the chooser's database mode runs "kind:" through the search language.
TEST_F(Population, DatabaseModeListsTheKindsFilesAsOneSymbolEach)
{
    // The search needs a database with its tables in place, so the test builds a small one in the
    // temporary folder and hands it to the browser.
    sqlite_initclass();
    db_init();
    t_database *db = nullptr;
    ASSERT_EQ(db_open("chooserthings", files.path("things.db").c_str(), &db), 0);
    db_query_direct(db, nullptr,
                    "CREATE TABLE _things (_id INTEGER, _filename TEXT, _kind TEXT, _type TEXT, _typedesc TEXT, "
                    "_added TEXT, _created TEXT, _modified TEXT, _tags TEXT, _path TEXT, _name TEXT, _desc TEXT, "
                    "_package TEXT, _icon TEXT, _meta TEXT, _status TEXT, _filtertext TEXT, _refs TEXT, _aliasof TEXT);"
                    "CREATE TABLE _environment (_key TEXT, _value TEXT);");
    // Three rows are of kind audiofile, but .hidden.wav is dropped as a dot file, so the run
    // reports 2. The kind with a blank is there for the quoted query at the end.
    const std::pair<const char *, const char *> rows[] = {
        {"kick.wav", "audiofile"}, {"x;$1,y.wav", "audiofile"}, {".hidden.wav", "audiofile"},
        {"notes.txt", "textfile"}, {"pad.wav", "my kind"}};
    long id = 1;
    for (const auto &r : rows)
        db_query(db, nullptr,
                 "INSERT INTO _things (_id, _filename, _kind, _path, _name, _type, _status, _meta) VALUES "
                 "(%ld, \"%s\", \"%s\", '/home/u', \"%s\", '', '', '{}')",
                 id++, r.first, r.second, r.first);
    // From here the chooser's queries run against this database instead of none.
    unibrowser_search_setdatabase(db);
    make();
    setattr("filekind", "audiofile");
    heard();
    setattr("autopopulate", "1");
    EXPECT_EQ(heard().back(), "5 populate 2");
    send("sort 1");
    EXPECT_EQ(attr("items"), "kick.wav , x ; $1 , y.wav"); // the attribute reads the texts as atoms
    heard();
    send("int 1");
    EXPECT_EQ(heard(), (std::vector<std::string>{"1 x;$1,y.wav", "0 int 1"}));
    // A single character has to begin the name, so of the two items just kick.wav stays.
    setattr("filtertext", "k");
    EXPECT_EQ(attr("items"), "kick.wav");
    setattr("filtertext", "");
    // Set as a symbol and not through setattr(), which would parse the text into two atoms; the
    // setter reads the first one alone.
    object_attr_setsym(chooser, gensym("filekind"), gensym("my kind")); // a value with a blank goes in double quotes
    pump();
    EXPECT_EQ(attr("items"), "pad.wav");
    // The search lets go of the database before it is closed.
    unibrowser_search_setdatabase(nullptr);
    db_close(&db);
}

// ---- preview ----

TEST_F(Chooser, APlayerLinkedFromThePreviewOutletIsDrivenByThePlayButtons)
{
    // Two players of the same class: q hangs on outlet 0 and p on outlet 4, the preview outlet.
    // Just p may be linked, so q's log must stay empty.
    make("\"preview\": 1",
         {box("newobj", "p", 300, 10, 60, 22, "\"text\": \"sfplay~\""), box("newobj", "q", 300, 60, 60, 22, "\"text\": \"sfplay~\"")},
         {cord("c", 0, "q", 0), cord("c", 4, "p", 0)});
    setattr("items", "kick.wav, snare.wav, hat.wav");
    auto *p = (t_player *)boxnamed("p")->b_object;
    auto *q = (t_player *)boxnamed("q")->b_object;
    EXPECT_TRUE(q->log->empty());
    snapshot(); // paints the rows, which gives the play buttons their size
    const double h = jdataview_getrowheight(dataview());
    method click = zgetfn(chooser, VEK_SYM("click"));
    ASSERT_NE(click, nullptr);
    // Calls the click method through its C signature, with the row counted from 1 and passed as a
    // pointer, at half the row's height.
    auto press = [&](long row, double cx) {
        ((void *(*)(object *, symbol *, void *, double, double))click)(chooser, VEK_SYM("list"), (void *)(t_ptr_int)row,
                                                                       cx, 0.5 * h);
        pump();
    };
    // the effective margin is 0.8 of the font's line height, the button 0.2 h to 0.8 h past it
    const double button = 0.8 * (h / 1.6) + 0.5 * h;
    // The position works out to h, as 0.8 / 1.6 is 0.5: about the middle of a button that reaches
    // from 0.7 h to 1.3 h.
    press(2, button);
    EXPECT_EQ(*p->log, (std::vector<std::string>{"open snare.wav", "loop 0", "toggleplay"}));
    p->log->clear();
    // With progress above 0, the next click on the same row just toggles instead of loading the
    // file again.
    p->progress = 0.3;
    object_notify(p, VEK_SYM("update"), nullptr);
    pump();
    press(2, button);
    EXPECT_EQ(*p->log, std::vector<std::string>{"toggleplay"});
    p->log->clear();
    // The toggle has just stopped the player, so the test sets it playing again; a click on
    // another row must then stop the old item before it loads the new one.
    p->state = 1;
    object_notify(p, VEK_SYM("update"), nullptr);
    press(3, button);
    EXPECT_EQ(*p->log, (std::vector<std::string>{"toggleplay", "open hat.wav", "loop 0", "toggleplay"}));
    p->log->clear();
    press(1, 4 * h); // beside the button
    EXPECT_TRUE(p->log->empty());
    // The third row is still playing, as the click beside the button changed nothing.
    send("stop");
    EXPECT_EQ(*p->log, std::vector<std::string>{"toggleplay"});
    p->log->clear();
    send("play 0");
    EXPECT_EQ(*p->log, (std::vector<std::string>{"open kick.wav", "loop 0", "toggleplay"}));
    p->log->clear();
    // There are three items, so index 7 is outside the list and the player hears nothing.
    send("play 7");
    EXPECT_TRUE(p->log->empty());
    // the cord goes: the player is unlinked and the buttons do nothing
    _jpatchline *line = jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("c"), 4, boxnamed("p"), 0);
    ASSERT_NE(line, nullptr);
    // Removing the cord reaches the chooser as a "patchlineupdate" of type 0, which unlinks the
    // player. The player box itself stays, so its log can still be read.
    object_free(line);
    pump();
    p->log->clear();
    press(1, button);
    EXPECT_TRUE(p->log->empty());
}

// The play buttons as painted: a pause sign on the playing row, play signs
// elsewhere, and a text colour at half alpha once no player is linked.
TEST_F(Chooser, PlayButtonsShowPauseOnThePlayingRowAndFadeWithoutAPlayer)
{
    // Black text on white rows, so one colour channel tells painted from unpainted pixels.
    make("\"preview\": 1, \"textcolor\": [0.0, 0.0, 0.0, 1.0], \"bgcolor\": [1.0, 1.0, 1.0, 1.0], "
         "\"stripecolor\": [1.0, 1.0, 1.0, 1.0]",
         {box("newobj", "p", 300, 10, 60, 22, "\"text\": \"sfplay~\"")}, {cord("c", 4, "p", 0)});
    setattr("items", "kick.wav, snare.wav");
    const double h = jdataview_getrowheight(dataview());
    // Repeats the geometry of chooser_paint_playbutton, with the box's left edge at 10 and the
    // margin cut to a whole number.
    const double x0 = 10 + (double)(long)(0.8 * (h / 1.6)), e = 0.35 * h, sq = h - 2 * e;
    // the middle of the symbol's square: inside a play sign, between a pause sign's bars
    auto middle = [&](long row) {
        return pixel(snapshot(), (int)(x0 + e + 0.5 * sq), (int)(10 + (row - 1) * h + e + 0.5 * sq));
    };
    // The message counts from 0 and middle() from 1, so item 1 is row 2.
    send("play 1");
    // Both signs are probed at the same spot: the gap of the pause sign shows the white row, the
    // play sign is solid black there.
    const rgb pause = middle(2), play = middle(1);
    EXPECT_GT(pause.r, 200) << "the gap between the bars";
    EXPECT_LT(play.r, 60) << "inside the triangle";
    _jpatchline *line = jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("c"), 4, boxnamed("p"), 0);
    ASSERT_NE(line, nullptr);
    object_free(line);
    pump();
    const rgb faded = middle(1);
    // Black at half alpha over white comes out near 128, so the range tells it from both full
    // black and white.
    EXPECT_GT(faded.r, 90);
    EXPECT_LT(faded.r, 170);
}

// ---- threads ----

TEST_F(Chooser, TwoChoosersSortOnTwoThreadsEachInItsOwnDirection)
{
    load(document({box("chooser", "a", 10, 10, 100, 100), box("chooser", "b", 120, 10, 100, 100)}));
    object *a = (object *)boxnamed("a")->b_object, *b = (object *)boxnamed("b")->b_object;
    std::string items;
    // 7919 shares no factor with 300, so the numbers are 0 to 299 once each in mixed order. The
    // capital on odd entries makes the case of letters matter to the order.
    for (int i = 0; i < 300; i++)
        items += (i ? ", " : "") + std::string(i % 2 ? "Item" : "item") + std::to_string((i * 7919) % 300);
    for (object *o : {a, b}) {
        chooser = o;
        setattr("items", items);
    }
    std::atomic<bool> stop{false};
    // The methods are called directly, without send() and its pump, because these calls come from
    // other threads.
    auto sorter = [](object *o, long direction) {
        for (int i = 0; i < 40; i++)
            object_method(o, VEK_SYM("sort"), (void *)(t_ptr_int)direction);
    };
    std::thread ints([&] {
        // Steps through the valid indices 0 to 299 again and again until told to stop.
        for (long n = 0; !stop; n = (n + 1) % 300)
            object_method(a, VEK_SYM("int"), (void *)(t_ptr_int)n);
    });
    std::thread up(sorter, a, 1L), down(sorter, b, 0L);
    up.join();
    down.join();
    // Set after both sorters have ended, so the "int" messages cover the whole sorting of the
    // first list. The pump below then runs what the threads queued.
    stop = true;
    ints.join();
    pump();
    for (auto c : std::vector<std::pair<object *, bool>>{{a, true}, {b, false}}) {
        chooser = c.first;
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(chooser, VEK_SYM("items"), &ac, &av);
        std::vector<std::string> texts;
        std::string cur;
        // Runs one step past the last atom, because the last text has no comma after it to close
        // it.
        for (long i = 0; i <= ac; i++) {
            if (i == ac || atom_gettype(av + i) == ATOM_COMMA) {
                texts.push_back(cur);
                cur.clear();
            } else {
                cur += atom_getsym(av + i)->name;
            }
        }
        sysmem_freeptr(av);
        ASSERT_EQ(texts.size(), 300u);
        for (size_t i = 1; i < texts.size(); i++) {
            // Compares neighbours without regard to case, the order the chooser is expected to
            // sort by; equal texts pass in both directions.
            const int cmp = strcasecmp(texts[i - 1].c_str(), texts[i].c_str());
            EXPECT_TRUE(c.second ? cmp <= 0 : cmp >= 0) << texts[i - 1] << " / " << texts[i];
        }
    }
}

} // namespace
