// The audio owner on a small database of sound files with _meta blobs (one
// damaged, one missing): the duration slider through the real "rslider"
// box, the details text, and the preview patcher driven by play buttons,
// with player, output and sampler classes of the test's own.
#include <gtest/gtest.h>
#include "browser/model/browsermodel.h"
#include "browser/owners/owner_internal.h"
#include "browser/owners/tests/ownerquery.h"
#include "browser/tests/things.h"
#include "environment/db/db.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/inlet.h"
#include "kernel/obex.h"
#include "kernel/outlet.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "tests/support/queues.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

symbol *S(const char *s) { return gensym(s); }

// The order of the lines matters: the tests compare whole sequences, so a surplus or missing
// message fails them as well as a wrong one.
std::vector<std::string> s_log; // what the browser and the preview's objects heard

/* ---- the preview's objects: each logs what it is sent ---- */

struct standin {
    object ob;
    symbol *name;
};

// Writes one line per message: class name, selector and arguments with spaces between, as in
// "sfplay~ open hit.wav". It serves as the method for open, pause and resume directly, and
// standin_new and standin_int call it too.
void standin_log(standin *x, symbol *s, long argc, atom *argv)
{
    std::string line = std::string(x->name->name) + " " + s->name;
    for (long i = 0; i < argc; i++) {
        char *text = nullptr;
        long size = 0;
        // Starting from a null pointer and size 0, atom_gettext allocates the text, which is freed
        // after each argument.
        atom_gettext(1, &argv[i], &size, &text, 0);
        line += std::string(" ") + (text ? text : "");
        sysmem_freeptr(text);
    }
    s_log.push_back(line);
}
// int is declared with a typed long argument and not as a list of atoms, so the number is wrapped
// in an atom to give the same kind of line: 1 sent to the output reads "dac~ int 1".
void standin_int(standin *x, long n)
{
    atom a;
    atom_setlong(&a, n);
    standin_log(x, S("int"), 1, &a);
}

vekclass *s_standins[3];
// Both arrays use the index order of the names in standin_new: 0 the player, 1 the output, 2 the
// sampler. The play button test starts from s_made[0] to find the preview patcher.
standin *s_made[3]; /* the last of each class */

// One constructor for three classes; the symbol it is called with tells which, and an unknown one
// gives null. The two name lists, here and in standins, must keep the same order, since k also
// picks the class to allocate.
void *standin_new(symbol *s, long argc, atom *argv)
{
    const char *names[] = {"sfplay~", "dac~", "snapshot~"};
    // Enough outlets and inlets for the cords the test expects: the player's outlets 0 to 3 and
    // the output's inlets 0 and 1.
    const long outlets[] = {4, 0, 1}, inlets[] = {1, 2, 1};
    for (int k = 0; k < 3; k++) {
        if (s != S(names[k]))
            continue;
        auto *x = (standin *)object_alloc(s_standins[k]);
        x->name = s;
        // Counts from 1 because an object has its left inlet already; the output therefore gets
        // one more and the other two classes none.
        for (long i = 1; i < inlets[k]; i++)
            inlet_new(x, nullptr);
        for (long i = 0; i < outlets[k]; i++)
            outlet_new(x, nullptr);
        // Comes after name is set, since standin_log reads it.
        standin_log(x, S("new"), argc, argv);
        s_made[k] = x;
        return x;
    }
    return nullptr;
}

void standins()
{
    // SetUp calls this before each test, but the classes are to be registered once per process; a
    // filled first slot marks that as done.
    if (s_standins[0])
        return;
    const char *names[] = {"sfplay~", "dac~", "snapshot~"};
    for (int k = 0; k < 3; k++) {
        vekclass *c = class_new(names[k], (method)standin_new, nullptr, sizeof(standin), nullptr, ATOM_GIMME, 0);
        for (const char *sel : {"open", "pause", "resume"})
            class_addmethod(c, (method)standin_log, sel, ATOM_GIMME, 0);
        class_addmethod(c, (method)standin_int, "int", ATOM_LONG, 0);
        class_register(S("box"), c);
        s_standins[k] = c;
    }
}

/* ---- the browser and its play buttons ---- */

struct button final : PreviewButton {
    std::string name;
    // Begins at -1 so that a report of 0 can be told from no report at all, which the play button
    // test depends on.
    double progress = -1;
    int resets = 0;
    void setProgress(double p) override { progress = p; }
    void reset() override { resets++; }
};

// The test owns the buttons: TearDown deletes what is still listed, so a test that deletes one
// itself has to erase it here too.
std::vector<button *> s_buttons;

struct browser {
    object ob;
};

void browser_makeplaybutton(browser *, object *, void **c)
{
    s_buttons.push_back(new button);
    *c = s_buttons.back();
}
// Both query messages are logged, so that a slider move that sends the browser more than initquery
// shows up as an extra line.
void browser_initquery(browser *) { s_log.push_back("browser initquery"); }
void browser_sendquery(browser *) { s_log.push_back("browser sendquery"); }

// The class is built on the first call and kept in a static; each call then allocates a new object
// straight from it, without the class being registered under a name.
object *browser_new()
{
    static vekclass *c = [] {
        vekclass *k = class_new("audiotest_browser", nullptr, nullptr, sizeof(browser), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)browser_makeplaybutton, "makeplaybutton", ATOM_CANT, 0);
        class_addmethod(k, (method)browser_initquery, "initquery", ATOM_CANT, 0);
        class_addmethod(k, (method)browser_sendquery, "sendquery", ATOM_CANT, 0);
        return k;
    }();
    return (object *)object_alloc(c);
}

struct Sound {
    const char *filename, *path, *meta; /* meta null: NULL */
};
// The durations sit on both sides of the slider's limits: 100 and 600 around the lower end at
// position 25, 8499 and 8500 around the upper end at 75, 1199999 and 1200000 around the top. The
// damaged, garbled and array rows all carry 700, which would fall between 600 and 8500 if it were
// read, so their absence from the lists shows that such metadata counts as none.
const Sound kSounds[] = {
    {"click.wav", "/home/u/Music", R"({"duration": 100, "format": "WAVE", "channels": 1})"},
    {"hit.wav", "/home/u/Music", R"({"duration": 600, "format": "WAVE", "channels": 2})"},
    {"snare.aif", "/home/u/Music", R"({"duration": 3000.5, "format": "AIFF", "channels": 2})"},
    {"phrase.wav", "/home/u/Music", R"({"duration": 8499, "channels": 6})"},
    {"bar.wav", "/home/u/Music", R"({"duration": 8500})"},
    {"song.flac", "/home/u/Music", R"({"duration": 1199999})"},
    {"long.flac", "/home/u/Music", R"({"duration": 1200000})"},
    {"nolength.wav", "/home/u/Music", R"({"format": "WAVE"})"},
    {"nometa.wav", "/home/u/Music", nullptr},
    {"damaged.wav", "/home/u/Music", R"({"duration": 700, "format": )"},
    {"garbled.wav", "/home/u/Music", R"(duration 700 "format" [})"},
    {"array.wav", "/home/u/Music", R"([{"duration": 700}])"},
    {"factory.wav", "Q31:/media", R"({"duration": 1000})"},
};

class AudioOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        stdboxes_initclass();
        standins();
        browsercategories_initclass();
        browsermodel_initclass();
        // Kept so that TearDown can put back the database that was in use before.
        previous = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("audiotest", nullptr, &db), 0);
        db_query_direct(db, nullptr,
                        "CREATE TABLE _things (_filename TEXT, _name TEXT, _path TEXT, _kind TEXT, _status TEXT, "
                        "_meta TEXT)");
        for (const Sound &s : kSounds) {
            std::string name = s.filename;
            name = name.substr(0, name.rfind('.'));
            // A missing blob needs a statement of its own with NULL written out, so that the
            // column holds a real NULL and not some text.
            if (s.meta)
                db_query(db, nullptr, "INSERT INTO _things VALUES (%s, %s, %s, 'audiofile', '', %s)", s.filename,
                         name.c_str(), s.path, s.meta);
            else
                db_query(db, nullptr, "INSERT INTO _things VALUES (%s, %s, %s, 'audiofile', '', NULL)", s.filename,
                         name.c_str(), s.path);
        }
        // Two rows that no expected list contains: one is marked deleted, the other is of another
        // kind. Their metadata is valid, so it can't be the reason they are left out.
        db_query_direct(db, nullptr,
                        "INSERT INTO _things VALUES ('gone.wav', 'gone', '/x', 'audiofile', 'deleted', '{}'),"
                        "('photo.png', 'photo', '/x', 'imagefile', '', '{}')");
        unibrowser_search_setdatabase(db);
        owner = categoryowner_lookup(S("browser_audio"), S("box"), nullptr);
        ASSERT_NE(owner, nullptr);
        model = (object *)object_new(S("nobox"), S("browsermodel"));
        // Runs the base pass, after the database is set and filled. The SQL test counts on it
        // being done by now.
        object_method(model, S("basequery"), S("browser_audio"), S("box"));
        fake = browser_new();
        // Drops what setting up logged, so each test starts with an empty log.
        s_log.clear();
    }
    void TearDown() override
    {
        // The owner closes first, while the browser and buttons it was given still exist. Two
        // tests have closed it already, so a second close must do no harm.
        object_method(owner, S("close"));
        object_free(model);
        object_free(fake);
        for (button *b : s_buttons)
            delete b;
        s_buttons.clear();
        // Restored before db_close, so that the search isn't left with a closed database.
        unibrowser_search_setdatabase(previous);
        db_close(&db);
    }

    // The file names the model lists for the criteria.
    std::vector<std::string> listed(_dictionary *extra, const char *text = "")
    {
        std::vector<std::string> out = ownertest::results(model, "browser_audio", text, extra);
        // Sorted, so the expected lists are in alphabetical order and don't depend on the order of
        // the rows.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Gives the first match in the patcher's order, which is the box made last, or null if there
    // is none.
    _jbox *find(_jpatcher *p, const char *vekclass)
    {
        for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (jbox_get_vekclass(b) == S(vekclass))
                return b;
        return nullptr;
    }

    t_database *db = nullptr, *previous = nullptr;
    object *owner = nullptr, *model = nullptr, *fake = nullptr;
};

TEST_F(AudioOwner, SliderPositionsNarrowTheListByDuration)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    _rect r = {10, 40, 200, 254};
    // Lays the slider and its labels out in the patcher, within r; the browser object passed along
    // is the one that later hears initquery.
    object_method(owner, S("filtertab_layout"), fake, p, nullptr, &r);
    _jbox *box = find(p, "rslider");
    ASSERT_NE(box, nullptr);
    auto *slider = (object *)jbox_get_object(box);
    long ac = 0;
    atom *av = nullptr;
    // The value comes back in newly allocated atoms, which are freed below. A fresh slider stands
    // at 25 and 75.
    ASSERT_EQ(object_getvalueof(slider, &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(&av[0]), 25);
    EXPECT_EQ(atom_getlong(&av[1]), 75);
    sysmem_freeptr(av);
    _rect at = {};
    jbox_get_patching_rect(box, &at);
    // The slider takes 30 of the 200 units of width in r and the whole height.
    EXPECT_EQ(at.width, 30);
    EXPECT_EQ(at.height, 254);

    std::vector<std::string> labels;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (jbox_get_vekclass(b) == S("comment")) {
            long size = 0;
            char *text = nullptr;
            object_method(jbox_get_object(b), S("gettext"), &size, &text);
            labels.push_back(text ? text : "");
            sysmem_freeptr(text);
        }
    std::reverse(labels.begin(), labels.end()); /* the patcher lists the last made first */
    EXPECT_EQ(labels, (std::vector<std::string>{"600 samples", "275 ms", "1.1 seconds", "3.5 seconds",
                                                "16 seconds"}));

    // nolength.wav shows how a missing duration counts: it is listed with the low end at 0 but not
    // at 25, so it is treated as shorter than 600. long.flac, at exactly 1200000, appears with
    // both ends at 127 but not from 0 to 127, as the upper limit is exclusive.
    const struct {
        long low, high;
        std::vector<std::string> listed;
    } cases[] = {
        {25, 75, {"factory.wav", "hit.wav", "phrase.wav", "snare.aif"}}, // 600 <= d < 8500
        {0, 127, {"bar.wav", "click.wav", "factory.wav", "hit.wav", "nolength.wav", "phrase.wav", "snare.aif",
                  "song.flac"}}, // d < 1200000
        {127, 127, {"bar.wav", "click.wav", "factory.wav", "hit.wav", "long.flac", "nolength.wav", "phrase.wav",
                    "snare.aif", "song.flac"}}, // no limits: every file with metadata
        {0, 0, {}},                             // 1200000 <= d < 1200000
        {75, 25, {"factory.wav", "hit.wav", "phrase.wav", "snare.aif"}}, // the slider keeps its ends in order
    };
    for (const auto &c : cases) {
        // Emptied for each case, so the check below sees exactly one initquery per move.
        s_log.clear();
        atom ends[2];
        atom_setlong(&ends[0], c.low);
        atom_setlong(&ends[1], c.high);
        typedmess(slider, S("list"), 2, ends);
        EXPECT_EQ(s_log, std::vector<std::string>{"browser initquery"}) << c.low << " " << c.high;
        _dictionary *extra = nullptr;
        // The criteria reflect the slider's position at the time of the call, so they are fetched
        // anew after each move; the dictionary is the caller's to free.
        object_method(owner, S("ouc_dictionary"), (void *)3L, (void *)0L, &extra);
        EXPECT_EQ(listed(extra), c.listed) << c.low << " " << c.high;
        object_free(extra);
    }
    // The letter matches anywhere in the name, as phrase.wav and nolength.wav show.
    EXPECT_EQ(listed(nullptr, "h"), (std::vector<std::string>{"hit.wav", "nolength.wav", "phrase.wav"}))
        << "no criteria: every file with metadata that the search finds";

    atom ends[2];
    atom_setlong(&ends[0], 25);
    atom_setlong(&ends[1], 75);
    typedmess(slider, S("list"), 2, ends);
    object_method(owner, S("close"));
    EXPECT_EQ(find(p, "rslider"), nullptr) << "close frees the slider; the labels stay";
    EXPECT_NE(find(p, "comment"), nullptr);
    object_free(p);

    // a browser patcher that went away took the labels: the next one gets its own
    p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    object_method(owner, S("filtertab_layout"), fake, p, nullptr, &r);
    long comments = 0;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        comments += jbox_get_vekclass(b) == S("comment");
    // Five again, as in the first layout: the labels are neither missing nor doubled.
    EXPECT_EQ(comments, 5);
    EXPECT_NE(find(p, "rslider"), nullptr);
    object_method(owner, S("close"));
    object_free(p);
}

TEST_F(AudioOwner, DetailsNameFormatLengthAndChannels)
{
    // Covers each branch of the text: 1 and 2 channels have words, other counts a number;
    // milliseconds become seconds with one decimal, so 1234 reads 1.2. Without its key the format
    // is Unknown and the length and channel count are 0. The last case puts angle brackets and an
    // ampersand in the name, and brackets in the format, which must come out as character
    // references and not as markup.
    const struct {
        const char *filename, *meta, *text;
    } cases[] = {
        {"mono.wav", R"({"format": "WAVE", "duration": 1234, "channels": 1})",
         "Name: mono.wav<br/><br/>Format: WAVE<br/>Length: 1.2 seconds<br/>Mono"},
        {"two.aif", R"({"format": "AIFF", "duration": 500, "channels": 2})",
         "Name: two.aif<br/><br/>Format: AIFF<br/>Length: 0.5 seconds<br/>Stereo"},
        {"six.wav", R"({"duration": 60000, "channels": 6})",
         "Name: six.wav<br/><br/>Format: Unknown<br/>Length: 60.0 seconds<br/>6 Channels"},
        {"a<b>&.wav", R"({"format": "<i>x</i>"})",
         "Name: a&#0060;b&#0062;&#0038;.wav<br/><br/>Format: &#0060;i&#0062;x&#0060;/i&#0062;<br/>"
         "Length: 0.0 seconds<br/>0 Channels"},
    };
    for (const auto &c : cases) {
        _dictionary *result = dictionary_new();
        dictionary_appendsym(result, S("filename"), S(c.filename));
        dictionary_appenddictionary(result, S("metadata"), (object *)dictionary_fromjson(c.meta));
        const char *text = nullptr;
        // Starts at 1 so that the check for 0 proves the owner wrote it: the text stays the
        // owner's and isn't freed here.
        char mustfree = 1;
        object_method(owner, S("makedetails"), result, &text, &mustfree);
        EXPECT_STREQ(text, c.text) << c.filename;
        EXPECT_EQ(mustfree, 0);
        object_free(result);
    }
}

TEST_F(AudioOwner, BaseAndResultSqlBindNothingButTheSearch)
{
    const categoryowner_sql *sql = nullptr;
    // SetUp has run the base pass, so asking for stage 0 again must give no SQL.
    object_method(owner, S("basequery"), (void *)0L, &sql);
    EXPECT_EQ(sql, nullptr) << "done after the base pass";
    // The apostrophe would end a quoted SQL string and the underscore is a LIKE wildcard, so one
    // text tests both binding and escaping.
    object_method(owner, S("query"), S("it's_"), nullptr, &sql);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->text.find("it's"), std::string::npos) << sql->text;
    ASSERT_EQ(sql->values.size(), 2u);
    // The underscore is escaped with a backslash to match itself, while the percent sign added at
    // the end stays a wildcard: names beginning with the text.
    EXPECT_EQ(sql->values[0].text, "it's\\_%");
}

// The play buttons through the hidden preview patcher: its boxes and
// cords, play, pause and resume on one row, switching rows, and a file
// played to its end starting again from the start.
TEST_F(AudioOwner, PlayButtonsDriveThePreviewPatcher)
{
    void *made = nullptr;
    object_method(owner, S("createpreviewcomponent"), fake, &made);
    ASSERT_EQ(s_buttons.size(), 1u);
    EXPECT_EQ(made, s_buttons[0]);
    // A second button from the same owner: the count below stays at three new objects, one of each
    // class.
    object_method(owner, S("createpreviewcomponent"), fake, &made);
    auto *one = s_buttons[0], *two = s_buttons[1];
    EXPECT_EQ(std::count_if(s_log.begin(), s_log.end(),
                            [](const std::string &l) { return l.find(" new") != std::string::npos; }),
              3)
        << "one preview patcher for all buttons";
    EXPECT_EQ(s_log[0], "sfplay~ new 2 120000 1");
    EXPECT_EQ(s_log[2], "snapshot~ new 200");

    // the patcher around the player: its boxes and five cords
    void *p = nullptr;
    // The obex entry #P leads from an object to the patcher it lies in, which is how the test
    // reaches a patcher that the owner doesn't hand out.
    ASSERT_EQ(object_obex_lookup(s_made[0], S("#P"), &p), VEK_ERR_NONE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("preview"));
    EXPECT_EQ(object_attr_getlong(p, S("isolateaudio")), 1);
    std::vector<std::string> cords;
    auto name_of = [](void *box) {
        void *o = jbox_get_object((_jbox *)box);
        return std::string(object_classname(o)->name);
    };
    // Each cord becomes "source outlet target inlet", so "sfplay~ 3 bbbang 0" runs from the
    // player's fourth outlet to the relay. Sorting makes the order of creation irrelevant.
    for (auto *l = (_jpatchline *)jpatcher_get_firstline((_jpatcher *)p); l;
         l = (_jpatchline *)jpatchline_get_nextline(l))
        cords.push_back(name_of(jpatchline_get_box1(l)) + " " + std::to_string(jpatchline_get_outletnum(l)) + " " +
                        name_of(jpatchline_get_box2(l)) + " " + std::to_string(jpatchline_get_inletnum(l)));
    std::sort(cords.begin(), cords.end());
    EXPECT_EQ(cords, (std::vector<std::string>{"sfplay~ 0 dac~ 0", "sfplay~ 1 dac~ 1", "sfplay~ 2 snapshot~ 0",
                                               "sfplay~ 3 bbbang 0", "snapshot~ 0 flonum 0"}));
    // The test's player and sampler send nothing out, so the test plays their part: floats to this
    // box act as the position and bangs to the relay as the end of the file.
    auto *position = (object *)jbox_get_object(find((_jpatcher *)p, "flonum"));
    object *relay = nullptr;
    // Looks at the class of the object inside the box, where find compares the class of the box
    // itself.
    for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S("bbbang"))
            relay = (object *)jbox_get_object(b);
    ASSERT_NE(position, nullptr);
    ASSERT_NE(relay, nullptr);

    // Returns the lines since the last call and empties the log, so each expectation covers one
    // step.
    auto heard = [] {
        std::vector<std::string> out = s_log;
        s_log.clear();
        return out;
    };
    using lines = std::vector<std::string>;
    s_log.clear();
    // object_method passes the pointer on untyped, so the cast must give exactly the base class
    // pointer that the owner takes.
    object_method(owner, S("resume"), S("hit.wav"), static_cast<PreviewButton *>(one));
    EXPECT_EQ(heard(), (lines{"dac~ int 1", "sfplay~ open hit.wav", "sfplay~ int 1"}));
    object_method(owner, S("pause"));
    object_method(owner, S("resume"), S("hit.wav"), static_cast<PreviewButton *>(one));
    EXPECT_EQ(heard(), (lines{"sfplay~ pause", "sfplay~ int 1"})) << "still at 0: from the start";

    atom at;
    atom_setfloat(&at, 400);
    typedmess(position, S("float"), 1, &at);
    // The position reaches the button through a queue, so the queues have to run before progress
    // is checked. It moves from -1 to 0, which shows that the button was told.
    vektest::pump_queues();
    EXPECT_EQ(one->progress, 0) << "no length known: no proportion";
    object_method(owner, S("pause"));
    object_method(owner, S("resume"), S("hit.wav"), static_cast<PreviewButton *>(one));
    // The same row after a pause: the file isn't opened again, and with a position above 0 the
    // player gets resume where it got int 1 before.
    EXPECT_EQ(heard(), (lines{"sfplay~ pause", "sfplay~ resume"})) << "paused at 400: resumes there";

    // another row: the old button is reset and the old file's end ignored
    object_method(owner, S("resume"), S("snare.aif"), static_cast<PreviewButton *>(two));
    EXPECT_EQ(heard(), (lines{"dac~ int 1", "sfplay~ open snare.aif", "sfplay~ int 1"}));
    EXPECT_EQ(one->resets, 1);
    // The first bang after the switch counts as the end of hit.wav and must leave the new button
    // alone; the next one, below, is the end of snare.aif.
    typedmess(relay, S("bang"), 0, nullptr);
    vektest::pump_queues();
    EXPECT_EQ(two->resets, 0) << "the end of the file replaced";

    // the file plays to its end: the button resets and the next press starts it anew
    typedmess(relay, S("bang"), 0, nullptr);
    vektest::pump_queues();
    EXPECT_EQ(two->resets, 1);
    object_method(owner, S("resume"), S("snare.aif"), static_cast<PreviewButton *>(two));
    // The name is the same as before, yet the file is opened again, because playing to the end has
    // cleared the current row.
    EXPECT_EQ(heard(), (lines{"dac~ int 1", "sfplay~ open snare.aif", "sfplay~ int 1"}));

    // a button that goes away is forgotten
    delete two;
    // Taken off the list, or TearDown would delete it a second time.
    s_buttons.erase(std::find(s_buttons.begin(), s_buttons.end(), two));
    // An end of file with no button left must pass without touching the deleted one.
    typedmess(relay, S("bang"), 0, nullptr);
    vektest::pump_queues();
    object_method(owner, S("close"));
    // By the time the owner has closed, the player is paused and the output switched off, in that
    // order.
    EXPECT_EQ(heard(), (lines{"sfplay~ pause", "dac~ int 0"}));
}

} // namespace
