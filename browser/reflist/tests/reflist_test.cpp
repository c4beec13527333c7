// The reference lists on their real boxes and views: "obc" refilled from a
// small object database, "refbar" over reference dictionaries, "querylist"
// and "querykind", and the reference sidebar following a patcher view.
#include "browser/markup/markup.h"
#include "browser/objdb/objdata.h"
#include "browser/reflist/reflist.h"
#include "browser/reflist/reflist_internal.h"
#include "environment/db/db.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/drag/jdrag.h"
#include "ui/patcherview/tests/viewtest.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Notes every notification (and its symbol, when it carries one) and every
// "showdoc" it is sent, standing in for the vek object too.
struct Listener {
    object ob;
    // Held by pointer because object_alloc only knows the size given to class_new and runs no C++
    // constructor: listener_new makes the vector and listener_free deletes it.
    std::vector<std::string> *heard;
};
vekclass *s_listener = nullptr;

void *listener_new()
{
    auto *x = (Listener *)object_alloc(s_listener);
    x->heard = new std::vector<std::string>();
    return x;
}
void listener_free(Listener *x) { delete x->heard; }
// The data pointer is read as a symbol for "action" and "iconaltclicked" only; for other messages
// nothing is assumed about it. "attr_modified" is dropped, so a test can compare the whole list
// without the attribute changes that happen along the way.
void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    std::string s = msg->name;
    if (msg == gensym("action") || msg == gensym("iconaltclicked"))
        s += std::string(" ") + ((symbol *)data)->name;
    if (msg != gensym("attr_modified"))
        x->heard->push_back(s);
}
// Notes the selector and the first argument, as in "showdoc intro.vektut.xml"; further arguments
// are not kept, and a message without arguments leaves the bare selector.
void listener_showdoc(Listener *x, symbol *s, long argc, atom *argv)
{
    x->heard->push_back(std::string(s->name) + (argc ? std::string(" ") + atom_getsym(argv)->name : ""));
}

// Registers the class on the first call and reuses it in later tests, since the class pointer
// outlives each fixture. The caller frees the listener, after detaching it from whatever it was
// attached to.
Listener *new_listener()
{
    if (!s_listener) {
        vekclass *c = class_new("refliststest", (method)listener_new, (method)listener_free, sizeof(Listener), nullptr, 0);
        class_addmethod(c, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_addmethod(c, (method)listener_showdoc, "showdoc", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        s_listener = c;
    }
    return (Listener *)object_new(gensym("nobox"), gensym("refliststest"));
}

// Searches depth first and answers the first list found, or null when the component and its
// descendants hold none.
RefListComponent *find_list(juce::Component *c)
{
    if (auto *l = dynamic_cast<RefListComponent *>(c))
        return l;
    for (auto *child : c->getChildren())
        if (auto *l = find_list(child))
            return l;
    return nullptr;
}

// A single click at height 5 in the component. The tests use x = 10 to hit a header's triangle and
// x = 50 to hit a row beyond it.
juce::MouseEvent click(juce::Component *c, float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, 5}, mods, 0, 0, 0, 0, 0, c, c, now,
                            {x, 5}, now, 1, false);
}

// The caller owns the dictionary and frees it. The error text is dropped, so a broken literal
// shows only through the checks that follow.
_dictionary *dict(const char *text)
{
    _dictionary *d = nullptr;
    char err[256] = "";
    dictobj_dictionaryfromstring(&d, text, 1, err);
    return d;
}

class RefList : public ViewTest {
protected:
    void SetUp() override
    {
        // Runs before each test, so these calls are repeated within one process; the boxes can be
        // created only once their classes are registered.
        obc_initclass();
        refbar_initclass();
        querylist_initclass();
        querykind_initclass();
        refbarwindow_initclass();
        markup_initclass();
    }
    void TearDown() override
    {
        // The object database is global to the process. Dropping it here keeps the objects of one
        // test out of the next, and it also runs after tests that read none.
        objdata_free();
        ViewTest::TearDown();
    }
    // A patcher holding one box of the class, shown in a windowless view.
    object *loadBox(const char *cls, const std::string &extra = "")
    {
        // The box gets the id "l", by which the next line finds it again; extra is added to its
        // saved attributes, as the "classnamespace" of the class reference test is.
        load(document({box(cls, "l", 0, 0, 300, 2000, extra)}));
        return (object *)jbox_get_object(boxnamed("l"));
    }
    // Looked up again on each call, so after another loadBox the helpers below work on the new
    // view's list and not on a component kept from the old one.
    RefListComponent &list()
    {
        RefListComponent *l = find_list((juce::Component *)canvas());
        EXPECT_NE(l, nullptr);
        return *l;
    }
    void *section(int i) { return list().model().getSectionAtIndex(i); }
    // Takes the title as painted, with its counts ("Filters (10 of 25)"), rather than the plain
    // section name that categories() reads.
    std::string title(int i) { return list().model().headerTitle(section(i)).toStdString(); }
    // The texts of the rows a section lists, "text - description" when it has one.
    std::vector<std::string> rows(void *s)
    {
        // Asks the model directly and not the painted rows, so the result holds what a section
        // would list, independent of scrolling. A row without a description yields its text alone.
        std::vector<std::string> out;
        auto &m = list().model();
        for (int r = 0; r < m.getNumRowsForSection(s); ++r) {
            juce::Image icon;
            juce::String text, detail;
            m.getSectionItem(s, r, icon, nullptr, text, detail);
            out.push_back((text + (detail.isEmpty() ? "" : " - " + detail)).toStdString());
        }
        return out;
    }
    // Turns a section and a row in it into the row number the list box's click methods take. An r
    // of -1 stands for the section's header.
    int flatRow(void *s, int r)
    {
        int row = 0;
        list().list().sectionAndRowToRow(s, r, row);
        return row;
    }
    vektest::TempFolder dir{"vek-reflist"};
};

// The database: "Basic" with 3 objects, "Aardvark" with 1 and "Filters" with
// 30 named f00 to f29; the filter keeps the filters below a limit.
void read_database(vektest::TempFolder &dir)
{
    // The text is left without its closing brace so that the loop can append entries; the brace is
    // added when the file is written.
    std::string json = "{ \"b0\": {\"category\": [\"Basic\"], \"digest\": \"first\"}, \"b1\": {\"category\": [\"Basic\"]},"
                       " \"b2\": {\"category\": [\"Basic\"]}, \"ant\": {\"category\": [\"Aardvark\"]}";
    for (int i = 0; i < 30; ++i) {
        char name[8];
        // Two digits give names of three characters, "f00" to "f29", which below() turns back into
        // numbers.
        std::snprintf(name, sizeof name, "f%02d", i);
        json += std::string(", \"") + name + "\": {\"category\": [\"Filters\"]}";
    }
    const std::string file = dir.file("obj-qlookup.json", json + "}");
    const char *files[] = {file.c_str()};
    ASSERT_EQ(objdata_initfromfiles(files, 1), 0);
}

// The filter callback: data carries the limit itself, not a pointer to it. Names not beginning
// with f pass whatever the limit; with 25, "f24" gives 24 and passes while "f25" does not, which
// leaves 25 filters.
long below(void *data, symbol *name, symbol *, long, symbol *)
{
    return name->name[0] != 'f' || std::atoi(name->name + 1) < (long)(t_ptr_int)data;
}

// Refills the box through its "performfilter" message. The limit is widened to pointer size
// because it travels in an untyped argument.
void refill(object *obc, long limit)
{
    object_method(obc, gensym("performfilter"), (void *)below, (void *)(t_ptr_int)limit, (void *)0, (void *)0, nullptr);
}

// The box allocates the array of names and the caller frees it; the symbols in it are not freed.
// Count and pointer start at zero and null, so a box that has not been filled gives an empty list.
std::vector<std::string> categories(object *box)
{
    long n = 0;
    symbol **names = nullptr;
    object_method(box, gensym("getcategories"), &n, &names);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i)
        out.push_back(names[i]->name);
    sysmem_freeptr(names);
    return out;
}

TEST_F(RefList, ObjectsByCategoryRefillsKeepEachCategorysStateAndCountShownRows)
{
    read_database(dir);
    object *obc = loadBox("obc");
    ASSERT_NE(obc, nullptr);
    EXPECT_TRUE(categories(obc).empty()) << "no categories before the first fill";
    EXPECT_EQ((long)object_method(obc, gensym("count")), 0);
    refill(obc, 30);
    // Basic stands before Aardvark, so the order checked here is not alphabetical.
    EXPECT_EQ(categories(obc), (std::vector<std::string>{"Basic", "Aardvark", "Filters"}));
    EXPECT_EQ(title(2), "Filters (30)");
    // All sections are open and unlimited: 3 + 1 + 30 = 34.
    EXPECT_EQ((long)object_method(obc, gensym("count")), 34);

    // the user closes Aardvark (a click on its triangle) and shows 10 filters
    Listener *client = new_listener();
    // Attached only after the first fill, so the two notifications compared below come from the
    // two user actions alone.
    object_attach_byptr(client, obc);
    // Row -1 is the header and x = 10 its triangle, so this click closes the section instead of
    // selecting something.
    list().list().listBoxItemClicked(flatRow(section(1), -1), click(&list().list(), 10));
    list().model().sectionSetShowsAll(section(2), false);
    EXPECT_EQ(*client->heard, (std::vector<std::string>{"countchanged", "countchanged"}));
    EXPECT_EQ(title(2), "Filters (10 of 30)");
    EXPECT_EQ((long)object_method(obc, gensym("count")), 13) << "3 basic, Aardvark closed, 10 filters";

    // In the title the first number is what is shown and the second what passed the filter. With
    // 25 passing, ten are shown and more can be asked for; with 3 there is nothing beyond the
    // limit, so the row for more or less goes away.
    struct {
        long limit;
        const char *title;
        bool more;
    } cases[] = {{25, "Filters (10 of 25)", true}, {3, "Filters (3 of 3)", false}};
    for (auto &c : cases) {
        refill(obc, c.limit);
        EXPECT_FALSE(list().model().isSectionOpen(section(1))) << "Aardvark stays closed";
        EXPECT_EQ(title(2), c.title);
        EXPECT_EQ(list().model().sectionShowsMoreOrLess(section(2)), c.more);
    }
    // After the last refill, with limit 3: 3 basic, none from the closed Aardvark and 3 filters.
    EXPECT_EQ((long)object_method(obc, gensym("count")), 6);

    // a double click asks for one; an option-click names the object; a drag carries its record
    void *basic = section(0);
    // The double click is on "b1" and the option-click after it on "b0". The order matters: the
    // checks read the listener's list from its end, and "getname" answers the row clicked last.
    list().list().listBoxItemDoubleClicked(flatRow(basic, 1), click(&list().list(), 50));
    list().list().listBoxItemClicked(flatRow(basic, 0), click(&list().list(), 50, juce::ModifierKeys::altModifier));
    EXPECT_EQ(client->heard->back(), "iconaltclicked b0");
    EXPECT_EQ((*client->heard)[client->heard->size() - 2], "action makeone");
    symbol *selected = nullptr;
    object_method(obc, gensym("getname"), &selected);
    EXPECT_STREQ(selected->name, "b0");
    juce::SparseSet<int> rows;
    // A juce range excludes its end, so {1, 2} is row 1 alone, which is "b1".
    rows.addRange({1, 2});
    const juce::String text = list().model().getSectionDragSourceDescription(basic, rows);
    // Takes the drag through its string form and back, as a drop target receives it, to show that
    // the row's record can still be reached from the text.
    t_jdrag *drag = jdrag_fromstring(text.toRawUTF8());
    ASSERT_NE(drag, nullptr);
    object *info = jdrag_getobject(drag, 0);
    ASSERT_NE(info, nullptr);
    symbol *name = nullptr;
    object_method(info, gensym("getname"), &name);
    EXPECT_STREQ(name ? name->name : "", "b1");
    // The box lives on after the listener, so the listener is detached before it is freed;
    // otherwise the next notification would go to freed memory.
    object_detach_byptr(client, obc);
    object_free(client);

    // a new box and view: Aardvark still closed, a category new to the table open
    obc = loadBox("obc");
    // The closed state set on the first box must show up in this second one, so it cannot be kept
    // in the box alone. This part depends on the clicks made above.
    refill(obc, 30);
    EXPECT_FALSE(list().model().isSectionOpen(section(1)));
    EXPECT_TRUE(list().model().isSectionOpen(section(0)));

    // "disclosecategory": one name leaves only it open, the empty symbol opens all
    object_method(obc, gensym("disclosecategory"), gensym("Filters"));
    // All 30 filters count here, so the limit of ten set on the first box does not apply any more.
    EXPECT_EQ((long)object_method(obc, gensym("count")), 30);
    object_method(obc, gensym("disclosecategory"), gensym(""));
    EXPECT_EQ((long)object_method(obc, gensym("count")), 34);
}

// The operators' dictionary of the refbar and sidebar tests.
const char *kOperators = "{ \"Arithmetic\": { \"adsr\": { \"digest\": \"shapes envelopes\" }, "
                         "\"envfollow\": { \"digest\": \"TEXT HERE\" }, \"OBJARG_NAME\": { } }, "
                         "\"Logic\": { \"and\": { \"digest\": \"both\" } } }";

// Drives the box only by messages and reads the outcome from the list's model, first over the
// operator dictionary and then over a single name long enough to reach the limit of the filter
// text.
TEST_F(RefList, RefbarFiltersItsSectionsByNameAndDigest)
{
    object *rb = loadBox("refbar");
    ASSERT_NE(rb, nullptr);
    _dictionary *ops = dict(kOperators);
    object_method(rb, gensym("dictionary_categories"), ops);
    EXPECT_EQ(categories(rb), (std::vector<std::string>{"Arithmetic", "Logic"}));
    EXPECT_EQ(rows(section(0)), (std::vector<std::string>{"adsr - shapes envelopes", "envfollow"}))
        << "OBJARG_NAME is never listed; TEXT HERE is no digest";
    // "env" contained in either text keeps adsr, through "shapes envelopes", as well as envfollow.
    // Neither "adsr" nor its digest begins with "env", so the startswith form drops it. "both"
    // occurs only in the digest of "and", and an empty text lets everything through.
    struct {
        const char *message, *text;
        std::vector<std::string> arithmetic;
        bool logic;
    } cases[] = {
        {"perform_filter_contains", "env", {"adsr - shapes envelopes", "envfollow"}, false},
        {"perform_filter_startswith", "env", {"envfollow"}, false},
        {"perform_filter_contains", "both", {}, true},
        {"perform_filter_startswith", "", {"adsr - shapes envelopes", "envfollow"}, true},
    };
    for (auto &c : cases) {
        object_method(rb, gensym(c.message), gensym(c.text));
        EXPECT_EQ(rows(section(0)), c.arithmetic) << c.message << " " << c.text;
        // A section left without passing items hides its header too, so no empty heading stays in
        // the list.
        EXPECT_EQ(list().model().isSectionHeaderVisible(section(0)), !c.arithmetic.empty());
        EXPECT_EQ(list().model().isSectionHeaderVisible(section(1)), c.logic) << c.message << " " << c.text;
    }
    object_free(ops);

    // a text past 63 bytes is cut before the character that crosses byte 63:
    // 62 x, then a two-byte é, keeps the 62 x, which "xx...xa" contains
    const std::string name = std::string(62, 'x') + "a";
    _dictionary *one = dict(("{ \"Long\": { \"" + name + "\": { } } }").c_str());
    object_method(rb, gensym("dictionary_categories"), one);
    // Byte 63 is the first half of the é. A cut at exactly 63 bytes would leave that lone half in
    // the filter text, and the name, which has an "a" there, would no longer match.
    const std::string longtext = std::string(62, 'x') + "\xC3\xA9" + "tail";
    object_method(rb, gensym("perform_filter_contains"), gensym(longtext.c_str()));
    EXPECT_EQ(rows(section(0)), std::vector<std::string>{name});
    object_free(one);
}

// Sections are addressed by index here, so a change in their order breaks these checks: 4 and 5
// are the attributes, 7 the related documents. The name space of the box changes only the title of
// section 4.
TEST_F(RefList, RefbarSectionsOfAClassReference)
{
    struct {
        const char *space;
        const char *attributes;
    } cases[] = {{"box", "Attributes"}, {"zepo", "Dynamic Attributes"}};
    for (auto &c : cases) {
        object *rb = loadBox("refbar", std::string("\"classnamespace\": \"") + c.space + "\"");
        // The "option" entry of "fixed" moves it from the ordinary attributes to section 5; "size"
        // has none and stays in section 4.
        _dictionary *info = dict("{ \"attributes\": { \"size\": { \"digest\": \"how big\" }, "
                                 "\"fixed\": { \"option\": 1 } }, "
                                 "\"seealsos\": { \"tutorial\": { \"intro\": { \"digest\": \"Getting started\" } } } }");
        refbar_fromreference(rb, info);
        EXPECT_EQ(title(4), c.attributes);
        EXPECT_EQ(rows(section(4)), std::vector<std::string>{"size - how big"});
        EXPECT_EQ(title(5), "Fixed Attributes");
        EXPECT_EQ(rows(section(5)), std::vector<std::string>{"fixed"});
        EXPECT_EQ(title(7), "See Also");
        EXPECT_EQ(rows(section(7)), std::vector<std::string>{"Getting started"}) << "a tutorial shows its digest";

        // a double click on the tutorial asks vek to show its document
        Listener *vek = new_listener();
        object *real = (object *)gensym("vek")->thing;
        // The listener takes the place of the vek object only around the double click, and the
        // real one is put back before anything is checked. The row shows the digest, but the
        // request is built from the name "intro".
        gensym("vek")->thing = (object *)vek;
        list().list().listBoxItemDoubleClicked(flatRow(section(7), 0), click(&list().list(), 50));
        gensym("vek")->thing = real;
        EXPECT_EQ(*vek->heard, std::vector<std::string>{"showdoc intro.vektut.xml"});
        object_free(vek);
        // The dictionary is freed after the last use of the rows, because their records point to
        // information they do not own.
        object_free(info);
    }
}

// A new box already has its sections but no items: categories() lists the thirteen names, while
// the hidden headers leave the list without a single row.
TEST_F(RefList, QueryListHasThirteenClosedEmptySections)
{
    object *ql = loadBox("querylist");
    ASSERT_NE(ql, nullptr);
    EXPECT_EQ(categories(ql), (std::vector<std::string>{"objects", "abstractions", "dsp code generator",
                                                         "zarvel code generator", "zarvel abstractions",
                                                         "tva abstractions", "poly abstractions", "pfft abstractions",
                                                         "clippings", "patchers", "tarn", "midi", "audio"}));
    auto &m = list().model();
    // An assertion that ends the test, since the loop below asks for thirteen sections by index.
    ASSERT_EQ(m.getNumSections(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_FALSE(m.isSectionOpen(section(i)));
        EXPECT_FALSE(m.sectionShowsAll(section(i)));
        EXPECT_FALSE(m.isSectionHeaderVisible(section(i)));
    }
    EXPECT_EQ(list().list().getNumRows(), 0);
}

// At file level because a query function receives only the kind and the result pointer, with no
// room for a database.
t_database *s_db = nullptr;
// Constant rows, so no table is needed. The first column is the name and the second the role; the
// answer of db_query is passed on, 0 meaning success.
long query_rows(object *, object **result)
{
    return db_query(s_db, (t_db_result **)result, "SELECT 'adsr', 'object' UNION ALL SELECT 'intro', 'tutorial'");
}
// Fails without setting a result, so "execute" has to report zero rows from the return value
// alone.
long query_fails(object *, object **) { return -1; }

TEST_F(RefList, QueryKindAnswersNamesAndRolesOfItsQuery)
{
    db_init();
    ASSERT_EQ(db_open("reflisttest", nullptr, &s_db), 0);
    struct {
        querykind_fn fn;
        bool roles;
        long count;
    } cases[] = {{query_rows, true, 2}, {query_rows, false, 2}, {query_fails, true, 0}};
    for (auto &c : cases) {
        object *kind = (object *)object_new(gensym("nobox"), gensym("querykind"), nullptr, gensym("label"), c.fn, nullptr);
        ASSERT_NE(kind, nullptr);
        // Starts at -1 so that a count of 0 after the failing query proves that "execute" wrote
        // it.
        long n = -1;
        symbol **names = nullptr, **roles = nullptr;
        // A null third argument asks for names only; the names must arrive just the same.
        object_method(kind, gensym("execute"), &n, &names, c.roles ? &roles : nullptr);
        EXPECT_EQ(n, c.count);
        if (c.count) {
            EXPECT_STREQ(names[1]->name, "intro");
        }
        if (c.count && c.roles) {
            EXPECT_STREQ(roles[1]->name, "tutorial");
        }
        symbol *label = nullptr;
        object_method(kind, gensym("getlabel"), &label);
        EXPECT_STREQ(label->name, "label");
        // The arrays belong to the caller and are released for each case; the symbols in them are
        // not.
        sysmem_freeptr(names);
        sysmem_freeptr(roles);
        object_free(kind);
    }
    db_close(&s_db);
}

// The document window's stand-in: its holder and its active window at once.
struct Window {
    object ob;
    // The patcher view this window claims to show; null until new_window sets it, and not freed
    // with the window.
    object *tab;
};
vekclass *s_window = nullptr;
void *win_new() { return object_alloc(s_window); }
// Answers the view as its return value, while "getholder" and "currenttabpatcherview" below write
// theirs through a pointer. The sidebar may ask in either way and gets the same view.
object *win_assoc(Window *x) { return x->tab; }
void win_holder(Window *x, object **out) { *out = (object *)x; }
void win_tab(Window *x, object **out) { *out = x->tab; }
object *new_window(object *tab)
{
    if (!s_window) {
        vekclass *c = class_new("reflisttestwindow", (method)win_new, nullptr, sizeof(Window), nullptr, 0);
        class_addmethod(c, (method)win_assoc, "getassoc", ATOM_CANT, 0);
        class_addmethod(c, (method)win_holder, "getholder", ATOM_CANT, 0);
        class_addmethod(c, (method)win_tab, "currenttabpatcherview", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        s_window = c;
    }
    auto *w = (Window *)object_new(gensym("nobox"), gensym("reflisttestwindow"));
    w->tab = tab;
    return (object *)w;
}

class Sidebar : public RefList {
protected:
    // Frees the sidebar's view before the patcher it shows, and takes the window out of the
    // "activewindow" attribute before freeing it. The base fixture comes last, because the window
    // refers to its view.
    void TearDown() override
    {
        // Null when a test never got as far as a sidebar; there is then no view to ask for.
        if (sidebarPatcher) {
            object_free(object_attr_getobj(sidebar, gensym("view")));
            object_free(sidebarPatcher);
        }
        if (window) {
            object_attr_setobj(gensym("vek")->thing, gensym("activewindow"), nullptr);
            object_free(window);
        }
        RefList::TearDown();
    }
    object *open(object *tab)
    {
        window = new_window(tab);
        // The window is made the active one before the sidebar is created, so the sidebar can find
        // the view from its first moment.
        object_attr_setobj(gensym("vek")->thing, gensym("activewindow"), window);
        sidebar = refbarwindow_new(window);
        if (!sidebar)
            return nullptr;
        object *v = (object *)object_attr_getobj(sidebar, gensym("view"));
        // Remembered here because TearDown needs the patcher after the view that leads to it is
        // gone.
        sidebarPatcher = (object *)patcherview_get_patcher(v);
        patcherview_set_visible(v, 1);
        return sidebar;
    }
    // Selects exactly the boxes with these ids, replacing the earlier selection; an empty list
    // clears it. Events are pumped before returning, since callers look at the sidebar straight
    // away.
    void select(std::vector<const char *> ids)
    {
        std::vector<atom> boxes(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            atom_setobj(&boxes[i], boxnamed(ids[i]));
        object_attr_setvalueof(view(), gensym("selectedboxes"), (long)boxes.size(), boxes.data());
        pump();
    }
    // The classes of the sidebar's boxes, sorted, and its refbar.
    std::vector<std::string> classes()
    {
        std::vector<std::string> out;
        for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)sidebarPatcher); b; b = (_jbox *)jbox_get_nextobject(b))
            out.push_back(object_classname(jbox_get_object(b))->name);
        // Sorted so that the comparison does not depend on the order of the boxes in the patcher.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The text of the first comment box, or empty without one. "gettext" hands over an allocated
    // buffer, so it is copied into the string before being freed.
    std::string heading()
    {
        for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)sidebarPatcher); b; b = (_jbox *)jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym("comment")) {
                char *text = nullptr;
                long size = 0;
                object_method(jbox_get_object(b), gensym("gettext"), &size, &text);
                std::string s = text ? text : "";
                sysmem_freeptr(text);
                return s;
            }
        return "";
    }
    object *refbar()
    {
        for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)sidebarPatcher); b; b = (_jbox *)jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym("refbar"))
                return (object *)jbox_get_object(b);
        return nullptr;
    }
    std::string title()
    {
        symbol *t = object_attr_getsym(sidebarPatcher, gensym("title"));
        return t ? t->name : "";
    }
    bool enabled(const char *c) { return object_commandenabled(sidebar, gensym(c)) != 0; }
    // Null until open() sets them; TearDown relies on that to know what there is to free.
    object *window = nullptr, *sidebar = nullptr, *sidebarPatcher = nullptr;
};

TEST_F(Sidebar, AnOperatorPatcherListsItsOperatorsAndGoesBackToThem)
{
    _dictionary *ops = dict(kOperators);
    // The symbol bound to the dictionary and the patcher's class name space must be the same name,
    // as that is how the operators are found.
    gensym("reflistops")->thing = (object *)ops;
    load(document({testbox("a", 10, 10, 40, 20)}));
    object_attr_setsym(patcher(), gensym("classnamespace"), gensym("reflistops"));
    ASSERT_NE(open(view()), nullptr);
    // Selecting a box and then clearing the selection brings the sidebar back to the operator
    // list, a step that enters the history.
    select({"a"});
    select({});
    EXPECT_EQ(title(), "Operators");
    EXPECT_EQ(heading(), "operator list");
    EXPECT_EQ(classes(), (std::vector<std::string>{"comment", "markup", "panel", "refbar"}));
    ASSERT_NE(refbar(), nullptr);
    EXPECT_EQ(categories(refbar()), (std::vector<std::string>{"Arithmetic", "Logic"}));
    EXPECT_TRUE(enabled("refbar_back")) << "the step to the operators is in the history";
    EXPECT_FALSE(enabled("refbar_fwd"));
    object_handlecommand(sidebar, gensym("refbar_back"), 0, nullptr, nullptr);
    EXPECT_EQ(title(), "Operators");
    EXPECT_TRUE(enabled("refbar_fwd")) << "the back step left its place for a forward step";
    // Exactly one box of each class: had the back step added a list without removing the old one,
    // the names would appear twice.
    EXPECT_EQ(classes(), (std::vector<std::string>{"comment", "markup", "panel", "refbar"})) << "one list, made anew";
    // Unbound before it is freed, so the symbol, which lives on for later tests, does not keep a
    // pointer to freed memory.
    gensym("reflistops")->thing = nullptr;
    object_free(ops);
}

TEST_F(Sidebar, SelectingInABoxPatcherAddsNoHistoryAndHelpSaysWhenThereIsNone)
{
    load(document({testbox("a", 10, 10, 40, 20), testbox("b", 60, 10, 40, 20)}));
    ASSERT_NE(open(view()), nullptr);
    // One box, both boxes, then none: the three kinds of selection change, and none of them may
    // leave a step to go back to.
    for (auto ids : {std::vector<const char *>{"a"}, {"a", "b"}, {}})
        select(ids);
    EXPECT_FALSE(enabled("refbar_back"));
    EXPECT_TRUE(classes().empty()) << "nothing is shown without class information";
    // Capturing starts only now, so the texts searched below come from the last selection and the
    // help command.
    PostCapture posts;
    select({"a"});
    atom result;
    object_handlecommand(sidebar, gensym("refbar_help"), 0, nullptr, &result);
    EXPECT_EQ(atom_getlong(&result), -1);
    bool said = false;
    // Searched as a part of the text, because the message goes on with the name of the class.
    for (auto &t : posts.texts())
        said |= t.find("no help file found for") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(Sidebar, ShowdocFindsTheDocumentOfAKindOnTheSearchPath)
{
    load(document({testbox("a", 10, 10, 40, 20)}));
    ASSERT_NE(open(view()), nullptr);
    const std::string tutorial = dir.file("intro.vektut.xml", "<tutorial/>");
    const std::string vignette = dir.file("notes.vekvig.xml", "<vignette/>");
    // Both files are written before their folder joins the search path, so the lookups below can
    // find them.
    path_searchpath_add(path_new_from_folder(dir.root().c_str()), 0);
    Listener *vek = new_listener();
    object *real = (object *)gensym("vek")->thing;
    gensym("vek")->thing = (object *)vek;
    const struct {
        const char *type, *name;
    } cases[] = {{"tutorial", "intro"}, {"vignette", "notes"}, {"tutorial", "missing"}};
    for (auto &c : cases) {
        // The arguments are pairs of key and value: "type" with the kind of document, "name" with
        // the name without suffix. From "tutorial" and "intro" the sidebar has to arrive at
        // intro.vektut.xml.
        atom a[4];
        atom_setsym(a, gensym("type"));
        atom_setsym(a + 1, gensym(c.type));
        atom_setsym(a + 2, gensym("name"));
        atom_setsym(a + 3, gensym(c.name));
        typedmess(sidebar, gensym("showdoc"), 4, a);
    }
    gensym("vek")->thing = real;
    // The listener gets full paths, which shows that the file was located first. The third case
    // sends nothing, so three requests leave two entries.
    EXPECT_EQ(*vek->heard, (std::vector<std::string>{"showdoc " + tutorial, "showdoc " + vignette}))
        << "a document not on the search path is not shown";
    object_free(vek);
}

} // namespace
