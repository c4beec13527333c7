// The category owners: the registry, the search clause with its bound
// values, embedded descriptions, and the image owner on a database of a
// dozen images driven through the browser model.
#include <gtest/gtest.h>
#include "browser/model/browsermodel.h"
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "browser/tests/things.h"
#include "browser/owners/tests/ownerquery.h"
#include "environment/db/db.h"
#include "environment/preferences.h"
#include "graphics/jgraphics.h"
#include "kernel/atomarray.h"
#include "objects/objects.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

// Called at the start of more than one test, so each of these set-up calls has to bear being
// repeated in one run.
void init()
{
    stdboxes_initclass(); /* made on first use in a program: the option's boxes */
    jgraphics_imageformats_init();
    browsercategories_initclass();
    browsermodel_initclass();
}

symbol *S(const char *s) { return gensym(s); }

// The owner depends on both category and name space: the same pair gives the same object again,
// while another name space gives a different one.
TEST(CategoryOwners, RegistryGivesOneOwnerAPairAndNoneForAnUnknownKey)
{
    init();
    const char *classes[] = {"objects_categoryowner", "audio_categoryowner", "video_categoryowner",
                             "image_categoryowner", "snippet_categoryowner", "vekfortarn_categoryowner",
                             "glimbo_categoryowner", "drok_categoryowner", "collections_categoryowner",
                             "plugin_categoryowner", "orudsp_categoryowner", "oruzvl_categoryowner",
                             "oruop_dsp_categoryowner", "oruop_zvl_categoryowner", "zepo_categoryowner"};
    for (const char *c : classes)
        EXPECT_NE(class_findbyname(S("nobox"), S(c)), nullptr) << c;
    // The last pointer starts non-null, so the null check shows that a failed lookup clears the
    // caller's pointer as well as returning null.
    object *box = nullptr, *oru = nullptr, *again = nullptr, *none = (object *)1;
    categoryowner_lookup(S("browser_images"), S("box"), &box);
    categoryowner_lookup(S("browser_images"), S("dsp.oru"), &oru);
    categoryowner_lookup(S("browser_images"), S("box"), &again);
    EXPECT_EQ(categoryowner_lookup(S("browser_nothing"), S("box"), &none), nullptr);
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(oru, nullptr);
    EXPECT_NE(box, oru);
    EXPECT_EQ(box, again);
    EXPECT_EQ(object_classname(box), S("image_categoryowner"));
    EXPECT_EQ(object_attr_getsym(box, S("label")), S("Images"));
    EXPECT_EQ(object_attr_getsym(box, S("omnistring")), S("kind:image factory:true"));
    EXPECT_EQ(object_attr_getlong(box, S("detailsheight")), 60);
    // The out pointer may be null when the caller uses only the return value.
    object *audio = categoryowner_lookup(S("browser_audio"), S("box"), nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(object_attr_getlong(audio, S("rowheight")), 22);
    EXPECT_EQ(object_attr_getlong(audio, S("multiselect")), 1);
}

// The search text is bound, LIKE-escaped: "_" and "%" stand for themselves,
// a quote is a quote.
TEST(CategoryOwners, SearchClauseBindsTheEscapedText)
{
    // In the SQL text this is a single backslash between quotes; the doubling belongs to the C++
    // literal.
    const char *esc = " ESCAPE '\\' ";
    struct {
        const char *text;
        std::string clause;
        std::vector<std::string> values;
    } const cases[] = {
        {"", "", {}},
        {"beach", " AND ( _filename LIKE ? OR _filename LIKE ? ) ", {"beach%", "%beach%"}},
        {"a_b", std::string(" AND ( _filename LIKE ?") + esc + "OR _filename LIKE ?" + esc + ") ", {"a\\_b%", "%a\\_b%"}},
        {"50%", std::string(" AND ( _filename LIKE ?") + esc + "OR _filename LIKE ?" + esc + ") ", {"50\\%%", "%50\\%%"}},
        {"it's", " AND ( _filename LIKE ? OR _filename LIKE ? ) ", {"it's%", "%it's%"}},
    };
    for (const auto &c : cases) {
        // Starts empty for each case, since the function adds its values to the list it is given.
        Values values;
        EXPECT_EQ(categoryowner_searchclause(S(c.text), "_filename", values), c.clause) << c.text;
        std::vector<std::string> texts;
        for (const Bound &b : values)
            texts.push_back(b.text);
        EXPECT_EQ(texts, c.values) << c.text;
    }
}

// The text between the first two marks is taken and trimmed. A single mark or none leaves the
// dictionary without a "description" entry, and a long text is cut to at most 510 bytes without
// splitting a character.
TEST(CategoryOwners, DescriptionLiesBetweenTheMarks)
{
    const std::string longtext = "## " + std::string(600, 'w') + " ##";
    // 509 letters and then two-byte characters: the first of these would take bytes 510 and 511. A
    // plain cut at 510 would leave half of it behind, so the expected text ends at 509.
    std::string accented = "## " + std::string(509, 'w');
    for (int i = 0; i < 10; i++)
        accented += "\xc3\xa9"; /* a two-byte character across the cut */
    accented += " ##";
    struct {
        const char *text;
        const char *description; /* null: none */
    } const cases[] = {
        {"x## some words ##y", "some words"},
        {"##tight##", "tight"},
        {"a ## one mark only", nullptr},
        {"no marks", nullptr},
        {"## first ## second ##", "first"},
        {longtext.c_str(), nullptr},
        {accented.c_str(), nullptr},
    };
    for (const auto &c : cases) {
        _dictionary *d = dictionary_new();
        categoryowner_append_description(c.text, d);
        const char *got = nullptr;
        dictionary_getstring(d, S("description"), &got);
        // One side is a std::string, so this compares the contents and not the pointers.
        if (c.text == longtext)
            EXPECT_EQ(std::string(got ? got : ""), std::string(510, 'w'));
        else if (c.text == accented)
            EXPECT_EQ(std::string(got ? got : ""), std::string(509, 'w')) << "cut before the character";
        else if (c.description)
            EXPECT_STREQ(got, c.description) << c.text;
        else
            EXPECT_EQ(got, nullptr) << c.text;
        object_free(d);
    }
    // Null for both arguments must simply be accepted; there is nothing to check but that the call
    // returns.
    categoryowner_append_description(nullptr, nullptr);
}

// ---- the image owner through the model ----

struct client {
    object ob;
    std::vector<_dictionary *> *heard;
};

// Adds each answer instead of keeping the last one, so that query can check that exactly one
// arrived. A null answer is kept too.
void client_notify(client *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("results"))
        x->heard->push_back((_dictionary *)data);
}

vekclass *client_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("ownertest_client", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)client_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

struct Row {
    const char *filename, *kind, *path, *status;
};
// Ten of the fifteen rows are expected from an empty search. The svg, the tiff, the image whose
// status names another project, the folder and the audio file stay out. Three of the ten count as
// built-in content by their paths: "logo.png", "sample.jpeg" and "demo.png".
const Row kImages[] = {
    {"beach.png", "imagefile", "/home/u/Pictures", ""},
    {"sunset.jpg", "imagefile", "/home/u/Pictures", ""},
    {"a_b.png", "imagefile", "/home/u/Pictures", ""},
    {"axb.png", "imagefile", "/home/u/Pictures", ""},
    {"my photo.gif", "imagefile", "/home/u/Pictures", ""},
    {"it's.png", "imagefile", "/home/u/Pictures", ""},
    {"a<b>.png", "imagefile", "/home/u/a&b", ""},
    {"logo.png", "imagefile", "Q31:/media", ""},
    {"sample.jpeg", "imagefile", "./media", ""},
    {"demo.png", "imagefile", "/home/u/examples/img", ""},
    {"drawing.svg", "vectorimagefile", "/home/u/Pictures", ""},
    {"scan.tiff", "imagefile", "/home/u/Pictures", ""},
    {"other.png", "imagefile", "/home/u/Other", "project:other"},
    {"Pictures", "folder", "/home/u", ""},
    {"song.wav", "audiofile", "/home/u/Music", ""},
};

// Each test runs on a new database with three collections. The owner is looked up and not made
// here, so its option and its tabs may carry over; close in TearDown ends its use by one test
// before the next begins.
class ImageOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        init();
        // Remembered first, because TearDown restores it even if a later step of the set-up fails.
        previous = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("ownertest", nullptr, &db), 0);
        db_query_direct(db, nullptr, "CREATE TABLE _things (_filename TEXT, _kind TEXT, _path TEXT, _status TEXT)");
        for (const Row &r : kImages)
            db_query(db, nullptr, "INSERT INTO _things VALUES (%s, %s, %s, %s)", r.filename, r.kind, r.path,
                     r.status);
        unibrowser_search_setdatabase(db);
        // Each collection has a purpose: "Holiday" mixes images with a sound, "Brand" holds
        // nothing but a built-in image, and "Sounds" holds no image and so must not become a tab.
        collection("Holiday", {"beach.png", "my photo.gif", "song.wav"});
        collection("Brand", {"logo.png"});
        collection("Sounds", {"song.wav"});
        owner = categoryowner_lookup(S("browser_images"), S("box"), nullptr);
        ASSERT_NE(owner, nullptr);
        model = (object *)object_new(S("nobox"), S("browsermodel"));
        ASSERT_NE(model, nullptr);
        listener = (client *)object_alloc(client_class());
        // Set before attaching, since client_notify follows this pointer without a check.
        listener->heard = &heard;
        object_attach_byptr(listener, model);
    }
    // The collections are written to the user's collections folder of the test and would reach
    // later tests if they were not deleted. The listener lets go of the model before either is
    // freed, and the database is swapped out before it is closed.
    void TearDown() override
    {
        object_method(owner, S("close"));
        for (const char *name : {"Holiday", "Brand", "Sounds"})
            collection_deletenamed(S(name));
        object_detach_byptr(listener, model);
        object_free(listener);
        object_free(model);
        unibrowser_search_setdatabase(previous);
        db_close(&db);
    }
    // Writes a file list collection to disk. An ASSERT in a helper leaves only the helper, so
    // after a failed write the calling test goes on with its failure recorded.
    void collection(const char *name, std::vector<std::string> files)
    {
        CollectionPtr c = collection_new(name, kFileList);
        for (auto &f : files)
            c->contents.push_back({f, nullptr});
        ASSERT_EQ(collection_write(*c, browsertest::user_collections()), 0);
    }

    // "filename|kind|displayname|path" of each result of the query.
    std::vector<std::string> query(const char *text, _dictionary *extra = nullptr)
    {
        // Builds the query dictionary the model expects and flattens each result to one string.
        // The answer is read after the query has been freed, so it must not depend on the query,
        // and it is not freed here because it was only lent by the notification.
        _dictionary *q = dictionary_new();
        dictionary_appendsym(q, S("category"), S("browser_images"));
        dictionary_appendsym(q, S("classnamespace"), S("box"));
        dictionary_appendsym(q, S("text"), S(text));
        if (extra)
            dictionary_appenddictionary(q, S("extra"), (object *)dictionary_clone(extra));
        // Drops the answers of an earlier query, so the count below covers this one alone.
        heard.clear();
        object_method(model, S("query"), q);
        object_free(q);
        std::vector<std::string> out;
        EXPECT_EQ(heard.size(), 1u);
        if (heard.empty() || !heard[0])
            return out;
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(heard[0], S("results"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            auto *r = (_dictionary *)atom_getobj(&av[i]);
            symbol *f = nullptr, *k = nullptr, *n = nullptr;
            dictionary_getsym(r, S("filename"), &f);
            dictionary_getsym(r, S("kind"), &k);
            dictionary_getsym(r, S("displayname"), &n);
            object *meta = nullptr;
            const char *path = "";
            // A result without metadata keeps the empty path and is still listed.
            if (dictionary_getdictionary(r, S("metadata"), &meta) == VEK_ERR_NONE)
                dictionary_getstring((_dictionary *)meta, S("path"), &path);
            out.push_back(std::string(f ? f->name : "?") + "|" + (k ? k->name : "?") + "|" + (n ? n->name : "?") +
                          "|" + path);
        }
        return out;
    }
    // Cuts at the first bar, which ends the file name; none of the file names in the table
    // contains one.
    std::vector<std::string> names(const char *text, _dictionary *extra = nullptr)
    {
        std::vector<std::string> out;
        for (const std::string &r : query(text, extra))
            out.push_back(r.substr(0, r.find('|')));
        return out;
    }
    std::vector<std::string> tabs() { return ownertest::tabs(owner); }
    // Lets the model run the owner's base stages, which is when the collection tabs are gathered.
    // Tests that read the tabs call it first.
    void basepass() { object_method(model, S("basequery"), S("browser_images"), S("box")); }

    t_database *db = nullptr, *previous = nullptr;
    object *owner = nullptr, *model = nullptr;
    client *listener = nullptr;
    std::vector<_dictionary *> heard;
};

// The display name loses the extension and nothing else. The rows come sorted by name, and in byte
// order '<' lies before '_' and '_' before 'x', hence "a<b>", "a_b", "axb".
TEST_F(ImageOwner, QueryKeepsReadableImagesWithTheirNamesAndPaths)
{
    EXPECT_EQ(query(""), (std::vector<std::string>{
                             "a<b>.png|imagefile|a<b>|/home/u/a&b",
                             "a_b.png|imagefile|a_b|/home/u/Pictures",
                             "axb.png|imagefile|axb|/home/u/Pictures",
                             "beach.png|imagefile|beach|/home/u/Pictures",
                             "demo.png|imagefile|demo|/home/u/examples/img",
                             "it's.png|imagefile|it's|/home/u/Pictures",
                             "logo.png|imagefile|logo|Q31:/media",
                             "my photo.gif|imagefile|my photo|/home/u/Pictures",
                             "sample.jpeg|imagefile|sample|./media",
                             "sunset.jpg|imagefile|sunset|/home/u/Pictures",
                         }));
    // "a_b" must not find "axb.png" and "%" must not find everything: both would happen if the
    // wildcards reached LIKE unescaped.
    struct {
        const char *text;
        std::vector<std::string> found;
    } const searches[] = {
        {"a_b", {"a_b.png"}},
        {"it's", {"it's.png"}},
        {"photo", {"my photo.gif"}},
        {"%", {}},
        {"sun", {"sunset.jpg"}},
    };
    for (const auto &s : searches)
        EXPECT_EQ(names(s.text), s.found) << s.text;
}

// Drives the owner directly, as the model does in a base pass: finalize 0 opens the pass, the
// stages are then asked for by number until one gives null, and finalize 1 ends it.
TEST_F(ImageOwner, BaseStagesAndTheirSqlTexts)
{
    const categoryowner_sql *sql = nullptr;
    object_method(owner, S("finalize"), (void *)0L);
    // Both stages have fixed SQL without bound values. The built-in path pattern belongs to stage
    // 0 alone, which tells the two texts apart.
    for (long stage : {0L, 1L}) {
        object_method(owner, S("basequery"), (void *)stage, &sql);
        ASSERT_NE(sql, nullptr);
        EXPECT_TRUE(sql->values.empty());
        EXPECT_EQ(sql->text.find("'Q31:/%'") != std::string::npos, stage == 0) << sql->text;
    }
    object_method(owner, S("basequery"), (void *)2L, &sql);
    EXPECT_EQ(sql, nullptr);
    object_method(owner, S("finalize"), (void *)1L);
    object_method(owner, S("basequery"), (void *)0L, &sql);
    EXPECT_EQ(sql, nullptr) << "done until the next finalize 0";
    // A search does not need an open base pass. The text "x_y" arrives as two values, the first
    // being "x\_y%".
    object_method(owner, S("query"), S("x_y"), nullptr, &sql);
    ASSERT_NE(sql, nullptr);
    ASSERT_EQ(sql->values.size(), 2u);
    EXPECT_EQ(sql->values[0].text, "x\\_y%");
    EXPECT_NE(sql->text.find("_filename LIKE ? ESCAPE '\\'"), std::string::npos) << sql->text;
    EXPECT_EQ(sql->text.find("x_y"), std::string::npos) << "the text is bound, never pasted";
}

// A tab's dictionary carries the criteria that go into the query as "extra". Tab 0, "All", and an
// index past the end both give an empty one, so neither narrows anything.
TEST_F(ImageOwner, CollectionTabsNarrowTheQuery)
{
    basepass();
    EXPECT_EQ(tabs(), (std::vector<std::string>{"All", "Brand", "Holiday"}));
    _dictionary *all = nullptr, *holiday = nullptr, *beyond = nullptr;
    object_method(owner, S("ouc_dictionary"), (void *)0L, (void *)0L, &all);
    // The tabs are counted from "All" at 0, so Brand is 1 and Holiday 2.
    object_method(owner, S("ouc_dictionary"), (void *)2L, (void *)0L, &holiday);
    object_method(owner, S("ouc_dictionary"), (void *)9L, (void *)0L, &beyond);
    EXPECT_EQ(dictionary_getentrycount(all), 0);
    EXPECT_EQ(dictionary_getentrycount(beyond), 0);
    symbol *category = nullptr;
    dictionary_getsym(holiday, S("category"), &category);
    EXPECT_EQ(category, S("Holiday"));
    // "Holiday" lists "song.wav" as well, but the collection only narrows the image query and
    // cannot bring in other kinds.
    EXPECT_EQ(names("", holiday), (std::vector<std::string>{"beach.png", "my photo.gif"}));
    _dictionary *missing = dictionary_sprintf("@category Nowhere");
    EXPECT_EQ(names("", missing), std::vector<std::string>{}) << "a collection not in the table admits nothing";
    // Each of these was handed over to the caller, including the empty ones.
    for (_dictionary *d : {all, holiday, beyond, missing})
        object_free(d);
}

// The option box is a radiogroup in the browser's patcher: switching it off
// leaves out built-in content, in the tabs and in the results.
TEST_F(ImageOwner, BuiltInContentOptionIsARadioGroup)
{
    // The browser's patcher is made without a window; the owner only needs somewhere to put its
    // boxes.
    _jpatcher *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    _rect r = {10, 20, 240, 28};
    object_method(owner, S("option_layout"), nullptr, p, nullptr, &r);
    std::vector<std::string> classes;
    object *radio = nullptr;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b)) {
        object *o = (object *)jbox_get_object(b);
        classes.push_back(object_classname(o)->name);
        if (classes.back() == "radiogroup")
            radio = o;
    }
    // Sorted, so the test depends on which boxes are made and not on their order.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"comment", "radiogroup"}));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(object_attr_getlong(radio, S("itemtype")), 1);
    EXPECT_EQ(object_attr_getlong(radio, S("size")), 1);
    double shown = -1;
    object_method(radio, S("getvalue"), &shown);
    EXPECT_EQ(shown, 1) << "the option starts on";
    EXPECT_EQ(preferences_getchar("imagesbrowser_factorycontent"), 1);
    basepass();
    EXPECT_EQ(tabs(), (std::vector<std::string>{"All", "Brand", "Holiday"}));

    // The switch is worked by sending the radiogroup an int, as a click would end up doing: the
    // value has to travel from the box to the option and on to the preference.
    atom off;
    atom_setlong(&off, 0);
    typedmess(radio, S("int"), 1, &off);
    EXPECT_EQ(*imagesbrowser_factorycontent(), 0);
    EXPECT_EQ(preferences_getchar("imagesbrowser_factorycontent"), 0) << "the preference follows the option";
    // The tabs follow at once, without a new base pass. "Brand" goes because its only file,
    // "logo.png", is built-in content.
    EXPECT_EQ(tabs(), (std::vector<std::string>{"All", "Holiday"}));
    const std::vector<std::string> mine = names("");
    for (const char *factory : {"logo.png", "sample.jpeg", "demo.png"})
        EXPECT_EQ(std::count(mine.begin(), mine.end(), factory), 0) << factory;
    // Ten images less the three built-in ones.
    EXPECT_EQ(mine.size(), 7u);

    // The option is kept in a preference and would outlast this test, so it is switched on again
    // before closing.
    atom on;
    atom_setlong(&on, 1);
    typedmess(radio, S("int"), 1, &on);
    object_method(owner, S("close"));
    EXPECT_EQ(jpatcher_get_firstobject(p), nullptr) << "close frees both boxes";

    // A browser whose patcher goes first: "close" only forgets the boxes.
    object_method(owner, S("option_layout"), nullptr, p, nullptr, &r);
    EXPECT_NE(jpatcher_get_firstobject(p), nullptr);
    object_free(p);
    object_method(owner, S("close"));
}

// While a browser shows the owner a collection change waits for "close";
// the next base pass then lists the tabs anew.
TEST_F(ImageOwner, CollectionChangeWaitsForClose)
{
    // The base pass fills the tabs while the owner is in use, so the collection written next comes
    // too late for them.
    basepass();
    collection("Later", {"sunset.jpg"});
    EXPECT_EQ(tabs(), (std::vector<std::string>{"All", "Brand", "Holiday"}));
    // Closing alone does not list the tabs; it lets the next base pass gather them again, now with
    // "Later".
    object_method(owner, S("close"));
    basepass();
    EXPECT_EQ(tabs(), (std::vector<std::string>{"All", "Brand", "Holiday", "Later"}));
    // TearDown deletes only the three collections that SetUp wrote, so this one is removed here.
    collection_deletenamed(S("Later"));
}

// The name and the path are each escaped for the markup around them, with <, > and & as four-digit
// entities; dots and slashes stay. The dimensions 640 and 480 come out as "(640 x 480)".
TEST_F(ImageOwner, DetailsEscapeTheNameAndThePath)
{
    _dictionary *result = dictionary_sprintf("@filename \"a<b>.png\" @kind imagefile");
    _dictionary *meta = dictionary_sprintf("@dimensions 640 480");
    dictionary_appendstring(meta, S("path"), "/home/u/a&b");
    // The metadata now belongs to the result, so only the result is freed at the end.
    dictionary_appenddictionary(result, S("metadata"), (object *)meta);
    const char *text = nullptr;
    // Starts at 1, so the 0 checked below was written by the owner: the text stays the owner's and
    // the caller must not free it.
    char mustfree = 1;
    object_method(owner, S("makedetails"), result, &text, &mustfree);
    EXPECT_STREQ(text, "<b>a&#0060;b&#0062;.png</b> (640 x 480)<br />/home/u/a&#0038;b");
    EXPECT_EQ(mustfree, 0);
    object_method(owner, S("makedetails"), nullptr, &text, &mustfree);
    EXPECT_STREQ(text, "");
    object_free(result);
}

} // namespace
