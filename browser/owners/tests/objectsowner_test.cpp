// The objects owner on a small database of object rows: the packages and
// their tags, the name search, the operators switch, and the tree's
// selection and open branches kept across browsers (with a tree class of
// the test's own that answers as the tree box does).
#include <gtest/gtest.h>
#include "browser/model/browsermodel.h"
#include "browser/owners/owner_internal.h"
#include "browser/owners/tests/ownerquery.h"
#include "browser/tests/things.h"
#include "environment/db/db.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

// Equal strings give the same symbol pointer, which is why the checks below can compare symbols
// with ==.
symbol *S(const char *s) { return gensym(s); }

// One row of the _things table with kind 'object' and an empty status. A null type ends up as SQL
// NULL, by way of the empty string in SetUp.
struct Thing {
    const char *name, *package, *tags, *type;
};
// The tags vary the separators on purpose: a comma with or without a space, leading commas, a
// doubled space, a quote, and tags that repeat the package name. "testpackage" and the empty
// package are found by a search but get no tab, and "patchy", of type JSON, is found by no search
// here.
const Thing kObjects[] = {
    {"line", "Vek", "Timing", nullptr},
    {"line~", "Vek", "MSP Timing", nullptr},
    {"mc.line", "Vek", "Timing,Multichannel", nullptr},
    {"pipeline", "Vek", "Lists", nullptr},
    {"lifo", "Vek", "Lists", "kWoX"},
    {"+", "Vek", "Math, Operators", nullptr},
    {"abs", "Vek", "Timing,Math", nullptr},
    {"scale", "Vek", "Timing, Math", nullptr},
    {"gate", "Vek", ",,Control", nullptr},
    {"oper", "Vek", "Operator", nullptr},
    {"dk.synth", "drok", "drok synth, drok  fx", nullptr},
    {"dk.bass", "drok", "fx,  bass,Math", nullptr},
    {"quoted", "it's", "quote's tag", nullptr},
    {"hidden", "testpackage", "Secret", nullptr},
    {"nopack", "", "None", nullptr},
    {"patchy", "Vek", "Timing", "JSON"},
};

/* Every listed object with the operators switch off. */
const std::vector<std::string> kAllButOperators = {"dk.synth", "gate",    "hidden",   "lifo",   "line", "line~",
                                                   "mc.line",  "nopack", "pipeline", "quoted", "scale"};

/* ---- a tree answering as the tree box: items with a name, a parent and an
 * associated object, "select" and "setopen" logged ---- */

struct item {
    object ob;
    symbol *name;
    item *parent;
    void *assoc;
};

// Shared by all item instances, so it has to be emptied before a part of a test whose calls are to
// be compared; open_tree does that.
std::vector<std::string> s_tree; // "select NAME", "setopen NAME"
vekclass *s_item;

symbol *item_getname(item *x) { return x->name; }
void *item_getparent(item *x) { return x->parent; }
void *item_getassoc(item *x) { return x->assoc; }
// Records the call and leaves the tree's selected field as it was. A test that wants a selection
// has to set that field itself.
void item_select(item *x) { s_tree.push_back(std::string("select ") + x->name->name); }
void item_setopen(item *x, long) { s_tree.push_back(std::string("setopen ") + x->name->name); }

// The box comes first so that a tree pointer also serves as a box pointer. The list is held by
// pointer because object_alloc runs no C++ constructor, so tree_new makes it with new and
// tree_free deletes it.
struct tree {
    _jbox box;
    std::vector<item *> *items;
    item *selected;
};

// Items stay in one flat list and the nesting lies only in their parent pointers. The returned
// item is what the caller hands back as the parent of later ones, while the tree keeps ownership.
void *tree_add(tree *x, item *parent, symbol *name, void *assoc)
{
    auto *i = (item *)object_alloc(s_item);
    i->name = name;
    i->parent = parent;
    i->assoc = assoc;
    x->items->push_back(i);
    return i;
}
void *tree_getselected(tree *x) { return x->selected; }
// Accepts the scroll request without logging it, so the log holds nothing but selections and
// opened branches.
void tree_nothing(tree *) {}

vekclass *s_tree_class;

void *tree_new(symbol *, long argc, atom *argv)
{
    auto *x = (tree *)object_alloc(s_tree_class);
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->items = new std::vector<item *>;
    jbox_ready(&x->box);
    return x;
}

// Frees the items along with the list, so item pointers, like the tree pointer itself, are dead
// once the owner has closed its browser.
void tree_free(tree *x)
{
    jbox_free(&x->box);
    for (item *i : *x->items)
        object_free(i);
    delete x->items;
}

// Registers the class in the box name space under the name that the owner asks for when it lays
// out its filter tree. It must therefore run before the first layout. The guard makes later calls
// from SetUp harmless, as the classes last for the whole run.
void tree_classes()
{
    if (s_tree_class)
        return;
    s_item = class_new("objectstest_item", nullptr, nullptr, sizeof(item), nullptr, ATOM_NOTHING, 0);
    const std::pair<method, const char *> items[] = {{(method)item_getname, "getname"},
                                                     {(method)item_getparent, "getparent"},
                                                     {(method)item_getassoc, "getassoc"},
                                                     {(method)item_select, "select"},
                                                     {(method)item_setopen, "setopen"}};
    for (auto &m : items)
        class_addmethod(s_item, m.first, m.second, ATOM_CANT, 0);
    s_tree_class = class_new("jdtquery", (method)tree_new, (method)tree_free, sizeof(tree), nullptr, ATOM_GIMME, 0);
    jbox_initclass(s_tree_class, 0);
    class_addmethod(s_tree_class, (method)tree_add, "add", ATOM_CANT, 0);
    class_addmethod(s_tree_class, (method)tree_getselected, "getselected", ATOM_CANT, 0);
    class_addmethod(s_tree_class, (method)tree_nothing, "ensureselecteditemisvisible", ATOM_CANT, 0);
    class_register(S("box"), s_tree_class);
}

// Finds an item by name and place. Without a parent name only top-level items match, so "All"
// means the root entry and not a leaf of some package; with one, the parent's name must match as
// well, which tells Vek's "Math" from drok's.
item *item_named(tree *t, const char *name, const char *parent = nullptr)
{
    for (item *i : *t->items)
        if (i->name == S(name) && (!parent ? !i->parent : i->parent && i->parent->name == S(parent)))
            return i;
    return nullptr;
}

// Each test gets a fresh database and model, but the owner comes from the registry by its key
// pair. What the owner remembers, such as the operators switch or the tree selection, can thus
// outlast a test.
class ObjectsOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        stdboxes_initclass();
        tree_classes();
        browsercategories_initclass();
        browsermodel_initclass();
        // Kept so that TearDown can put back the database that was in use before.
        previous = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("objectstest", nullptr, &db), 0);
        db_query_direct(db, nullptr,
                        "CREATE TABLE _things (_name TEXT, _kind TEXT, _type TEXT, _status TEXT, _package TEXT, "
                        "_tags TEXT)");
        for (const Thing &t : kObjects)
            db_query(db, nullptr, "INSERT INTO _things VALUES (%s, 'object', %s, '', %s, %s)", t.name,
                     t.type ? t.type : "", t.package, t.tags);
        // The loop above writes a missing type as an empty string, since its %s needs a string.
        // This turns those into NULL, so the rows look like objects without a type.
        db_query_direct(db, nullptr, "UPDATE _things SET _type = NULL WHERE _type = ''");
        // Two rows that must stay out: one is deleted, the other is no object. Their tags "Gone"
        // and "Audio" must not turn up among the tabs either.
        db_query_direct(db, nullptr,
                        "INSERT INTO _things VALUES ('old', 'object', NULL, 'deleted', 'Vek', 'Gone'),"
                        "('song', 'audiofile', NULL, '', 'Vek', 'Audio')");
        unibrowser_search_setdatabase(db);
        owner = categoryowner_lookup(S("browser_objects"), S("box"), nullptr);
        ASSERT_NE(owner, nullptr);
        model = (object *)object_new(S("nobox"), S("browsermodel"));
        // The base pass reads the packages and tags out of the table. It has to follow
        // setdatabase, and the tab and tree tests depend on it having run.
        object_method(model, S("basequery"), S("browser_objects"), S("box"));
    }
    // The owner closes first, while the model and the database still exist. The previous database
    // is set again before this one is closed, so the search never points at a closed database.
    void TearDown() override
    {
        object_method(owner, S("close"));
        object_free(model);
        unibrowser_search_setdatabase(previous);
        db_close(&db);
    }
    std::vector<std::string> names(const char *text) { return ownertest::results(model, "browser_objects", text, nullptr); }
    // Lays out the filter tab in the patcher and takes the first box there as the tree, or returns
    // null if no box was made. The log is cleared after the layout, so it holds only what the
    // "vis" notification causes: restoring the selection and the open branches.
    tree *open_tree(_jpatcher *p)
    {
        _rect r = {0, 40, 200, 300};
        object_method(owner, S("filtertab_layout"), nullptr, p, nullptr, &r);
        auto *b = (_jbox *)jpatcher_get_firstobject(p);
        if (!b)
            return nullptr;
        auto *t = (tree *)jbox_get_object(b);
        s_tree.clear();
        object_notify(t, S("vis"), nullptr);
        return t;
    }

    t_database *db = nullptr, *previous = nullptr;
    object *owner = nullptr, *model = nullptr;
};

// Tags are split at commas, trimmed, stripped of a leading package name, capitalised and merged.
// For drok, "drok synth" becomes "Synth", while "drok  fx" and "fx" together give a single "Fx".
TEST_F(ObjectsOwner, PackagesAndTheirTagsCapitalisedSortedOnce)
{
    _dictionary *tabs = nullptr;
    object_method(owner, S("filtertab"), &tabs);
    ASSERT_NE(tabs, nullptr);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(tabs, S("tabs"), &ac, &av);
    std::vector<std::string> got;
    for (long i = 0; i < ac; i++) {
        auto *tab = (_dictionary *)atom_getobj(&av[i]);
        symbol *label = nullptr;
        dictionary_getsym(tab, S("label"), &label);
        std::string line = label ? label->name : "?";
        long n = 0;
        atom *subs = nullptr;
        dictionary_getatoms(tab, S("subcategories"), &n, &subs);
        for (long k = 0; k < n; k++)
            line += std::string("|") + atom_getsym(&subs[k])->name;
        got.push_back(line);
    }
    // "All" has to come first and is left in place. The packages after it are sorted here, so
    // their order is not part of the check; capitals sort before small letters, which puts "Vek"
    // ahead of "drok".
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "All",
                       "Vek|All|Control|Lists|MSP Timing|Math|Multichannel|Operator|Operators|Timing",
                       "drok|All|Bass|Fx|Math|Synth",
                       "it's|All|Quote's tag",
                   }));
    object_free(tabs);

    // the criteria of a package's tags, and how many a tab has
    long drok = 0;
    // The position of drok is looked up by its category, since the order of the package tabs is
    // not taken for granted.
    for (long tab = 1; tab <= 3; tab++) {
        _dictionary *d = nullptr;
        object_method(owner, S("ouc_dictionary"), (void *)tab, (void *)0L, &d);
        symbol *category = nullptr;
        dictionary_getsym(d, S("category"), &category);
        if (category == S("drok"))
            drok = tab;
        object_free(d);
    }
    ASSERT_NE(drok, 0);
    t_atom_long count = -1;
    object_method(owner, S("submenucount"), (void *)drok, &count);
    // The leaves are Bass, Fx, Math and Synth. The leading "All" is not counted, though it does
    // hold index 0, so index 2 below is "Fx".
    EXPECT_EQ(count, 4);
    object_method(owner, S("submenucount"), (void *)0L, &count);
    EXPECT_EQ(count, 0);
    _dictionary *d = nullptr;
    object_method(owner, S("ouc_dictionary"), (void *)drok, (void *)2L, &d);
    symbol *sub = nullptr;
    dictionary_getsym(d, S("subcategory"), &sub);
    EXPECT_EQ(sub, S("Fx"));
    object_free(d);
}

// Two letters match only at the start of a name or after a dot, so "li" finds "mc.line" but not
// "pipeline"; with three letters "lin" finds both. "it'" finds nothing because the name is
// searched and not the package, and "_" finds nothing because it is no wildcard.
TEST_F(ObjectsOwner, SearchTextAndOperatorsSwitch)
{
    const struct {
        const char *text;
        std::vector<std::string> found;
    } cases[] = {
        {"li", {"lifo", "line", "line~", "mc.line"}},              // begins with it or holds it after a dot
        {"lin", {"line", "line~", "mc.line", "pipeline"}},         // anywhere
        {"", kAllButOperators},
        {"it'", {}},
        {"_", {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> got = names(c.text);
        EXPECT_EQ(got, c.found) << c.text;
    }
    // the switch on: operators and math objects come back
    _jpatcher *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    _rect r = {0, 0, 240, 28};
    object_method(owner, S("option_layout"), nullptr, p, nullptr, &r);
    object *radio = nullptr;
    // The option is laid out as several boxes; the switch is recognised by its class, not by its
    // position.
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S("radiogroup"))
            radio = (object *)jbox_get_object(b);
    ASSERT_NE(radio, nullptr);
    atom on;
    atom_setlong(&on, 1);
    typedmess(radio, S("int"), 1, &on);
    // Four rows come back: "+", "abs", "dk.bass" and "oper". "scale" is listed either way, and
    // "patchy" stays out even now.
    EXPECT_EQ(names(""), (std::vector<std::string>{"+", "abs", "dk.bass", "dk.synth", "gate", "hidden", "lifo",
                                                   "line", "line~", "mc.line", "nopack", "oper", "pipeline",
                                                   "quoted", "scale"}));
    // The owner outlives this test and the others expect the switch to be off, so it is put back
    // before closing.
    atom off;
    atom_setlong(&off, 0);
    typedmess(radio, S("int"), 1, &off);
    object_method(owner, S("close"));
    object_free(p);
}

// A selected package and tag narrow the rows; the selection and the open
// branches come back in the next browser's tree.
TEST_F(ObjectsOwner, TreeSelectionAndOpenBranchesSurviveClosing)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    tree *t = open_tree(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s_tree, std::vector<std::string>{"select All"}) << "a new tree starts at All";
    ASSERT_NE(item_named(t, "Synth", "drok"), nullptr);
    EXPECT_EQ(item_named(t, "All", "drok"), nullptr) << "no All leaf";

    // Setting the field is enough, as the owner asks the tree for its selection when a query runs.
    // Of the two drok rows only "dk.synth" is left, because the operators switch, being off, hides
    // "dk.bass" with its Math tag.
    t->selected = item_named(t, "drok");
    EXPECT_EQ(names(""), (std::vector<std::string>{"dk.synth"}));
    // A tag matches as a whole: "line~" has "MSP Timing" and is left out. "abs" does carry Timing
    // but is hidden by the operators switch.
    t->selected = item_named(t, "Timing", "Vek");
    EXPECT_EQ(names(""), (std::vector<std::string>{"line", "mc.line", "scale"})) << "Timing first or after a comma";
    t->selected = item_named(t, "Quote's tag", "it's");
    EXPECT_EQ(names(""), (std::vector<std::string>{"quoted"}));
    // The tag text of "gate" is ",,Control", so empty entries before a tag must not keep it from
    // matching.
    t->selected = item_named(t, "Control", "Vek");
    EXPECT_EQ(names(""), (std::vector<std::string>{"gate"}));
    // Opening two branches and closing one again shows that the owner follows both notifications:
    // only Vek may be reopened later.
    object_notify(t, S("itemopened"), item_named(t, "Vek"));
    object_notify(t, S("itemopened"), item_named(t, "drok"));
    object_notify(t, S("itemclosed"), item_named(t, "drok"));
    object_method(owner, S("close"));
    EXPECT_EQ(jpatcher_get_firstobject(p), nullptr) << "close frees the tree";

    // The first tree and its items are gone, so what comes back must have been kept by name or the
    // like and found again in the new tree.
    t = open_tree(p);
    ASSERT_NE(t, nullptr);
    // Sorted because the order in which selection and branches are restored does not matter here.
    std::sort(s_tree.begin(), s_tree.end());
    EXPECT_EQ(s_tree, (std::vector<std::string>{"select Control", "setopen Vek"}));
    // The restored selection was only logged by item_select, so "getselected" still answers null
    // and the query runs over all packages.
    EXPECT_EQ(names(""), kAllButOperators) << "no selection yet: no narrowing";
    // With the root "All" selected, the search gives the same four names for "li" as it does
    // without a tree.
    t->selected = item_named(t, "All");
    EXPECT_EQ(names("li").size(), 4u);
    object_method(owner, S("close"));
    object_free(p);
}

// The characters <, > and & of the name become four-digit numeric entities, while the bold tags
// around it stay markup. A null result gives an empty string rather than a null pointer.
TEST_F(ObjectsOwner, DetailsEscapeTheClassName)
{
    _dictionary *result = dictionary_new();
    dictionary_appendsym(result, S("filename"), S("a<b>&"));
    const char *text = nullptr;
    char mustfree = 1;
    object_method(owner, S("makedetails"), result, &text, &mustfree);
    EXPECT_STREQ(text, "<b>a&#0060;b&#0062;&#0038;</b> - ");
    object_method(owner, S("makedetails"), nullptr, &text, &mustfree);
    EXPECT_STREQ(text, "");
    object_free(result);
}

} // namespace
