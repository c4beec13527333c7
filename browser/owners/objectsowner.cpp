/* The objects owner: object classes of the file database, one row a name,
 * grouped by package and, within a package, by the tags of its objects.
 * The browser shows the groups as a tree ("jdtquery") in place of its tab
 * list; a switch hides the operators and math objects. */
#include "browser/owners/owner_internal.h"
#include "browser/refpage/refpage.h"
#include "kernel/atomarray.h"
#include "kernel/attr.h"
#include "kernel/registry.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace unibrowser {
namespace {

// The set drops tags repeated across objects; objects_finalize copies it into the sorted list. A
// package's place in the owner's vector is fixed by the base stages: package n is base stage n and
// also tab n.
struct package {
    symbol *name;
    std::unordered_set<symbol *> tags;
    std::vector<symbol *> sorted;
};

// The shared record must stay first, as the common attributes are read at offsets from the start.
// The shown class is the one whose details were made last, and "help" and "ref" act on it. The
// operators flag is both an attribute and the state of the option box.
struct t_objectsowner {
    t_categoryowner base;
    symbol *shownclass;
    _dictionary *tabs;
    std::vector<package> *packages;
    _jbox *tree;
    object *treewatcher;
    symbol *category, *subcategory; /* the tree's selection */
    char operators;
};

vekclass *s_class;
std::vector<symbol *> *s_packagenames; /* found by base stage 0 */
// Tree label to whether it was open. It is shared by all owners and not cleared on close, so a
// tree made later opens the same packages.
std::unordered_map<symbol *, long> *s_openstate;

// Wrapped in parentheses because it is joined to other conditions with AND, and its inner OR would
// otherwise change their meaning.
const char *kObject = " ( _kind = 'object' AND ( _type IS NULL OR _type = 'kWoX' ) ) ";
// Tags are one comma-separated string, so each word is tested at the start of the string and after
// a comma: both "Math,Signal" and "Signal,Math" are left out.
const char *kOperators = "AND (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags NOT LIKE "
                         "'Math%' AND _tags NOT LIKE '%,Math%')";

symbol *S(const char *s) { return gensym(s); }

object *objects_new(symbol *, symbol *)
{
    auto *x = (t_objectsowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    t_categoryowner *b = &x->base;
    b->rowheight = 22;
    b->detailsheight = 60;
    b->label = gensym_tr("Objects");
    b->description = gensym_tr("objects");
    b->omnistring = S("kind:object factory:true");
    b->prefix = S("");
    b->kind = S("object");
    b->sql = new categoryowner_sql;
    b->text = new std::string;
    x->packages = new std::vector<package>;
    // "All" with an empty subcategory makes populate select the top "All" item the first time.
    x->category = gensym_tr("All");
    x->subcategory = S("");
    if (!s_openstate)
        s_openstate = new std::unordered_map<symbol *, long>;
    return (object *)x;
}

// Called with zero it drops what was gathered, so the base stages can run again. Called with
// nonzero it turns the packages into the tab dictionary, once: an "All" tab first, then a tab for
// each package with its tags as subcategories. For that reason tab 0 is "All" and packages count
// from tab 1.
void objects_finalize(t_objectsowner *x, long flag)
{
    if (!flag) {
        x->packages->clear();
        if (x->tabs)
            object_free(x->tabs);
        x->tabs = nullptr;
        x->base.done = 0;
        return;
    }
    if (x->base.done)
        return;
    _atomarray *tabs = atomarray_new(0, nullptr);
    // With this flag the array takes its tab dictionaries with it when it is freed, so they are
    // not freed one by one here.
    atomarray_flags(tabs, ATOMARRAY_FLAG_FREECHILDREN);
    auto add = [tabs](_dictionary *tab) {
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(tabs, &a);
    };
    _dictionary *all = dictionary_new();
    dictionary_appendsym(all, S("label"), gensym_tr("All"));
    add(all);
    for (package &p : *x->packages) {
        // The set has no useful order. The sorted copy fixes the item numbers that
        // objects_ouc_dictionary turns back into tags.
        p.sorted.assign(p.tags.begin(), p.tags.end());
        categoryowner_sortnames(p.sorted);
        _dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, S("label"), p.name);
        // One slot more than the tags, as "All" takes slot 0: two tags give three entries, and
        // item 1 is the first tag.
        std::vector<atom> subs(p.sorted.size() + 1);
        atom_setsym(&subs[0], gensym_tr("All"));
        for (size_t i = 0; i < p.sorted.size(); i++)
            atom_setsym(&subs[i + 1], p.sorted[i]);
        dictionary_appendatoms(tab, S("subcategories"), (long)subs.size(), subs.data());
        add(tab);
    }
    if (x->tabs)
        object_free(x->tabs);
    x->tabs = dictionary_new();
    dictionary_appendatomarray(x->tabs, S("tabs"), (object *)tabs);
    dictionary_appendlong(x->tabs, S("defaultvalue"), 0);
    // The names are needed only during the base stages. Dropping them lets the next stage 0 start
    // with an empty list.
    delete s_packagenames;
    s_packagenames = nullptr;
    x->base.done = 1;
}

// Stage 0 asks for the package names and stage n for the tags of the nth package. With three
// packages, stages 0 to 3 give a query and stage 4 leaves *out null, which ends the run. The rows
// of stage 0 must therefore be in before stage 1 is asked for.
void objects_basequery(t_objectsowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    categoryowner_sql &sql = *x->base.sql;
    if (x->base.done || stage < 0)
        return;
    sql.values.clear();
    if (stage == 0) {
        sql.text = std::string("SELECT DISTINCT _package FROM _things WHERE _status = '' AND ") + kObject +
                   " GROUP BY LOWER(_package)";
    } else {
        if (!s_packagenames || stage > (long)s_packagenames->size())
            return;
        sql.text = std::string("SELECT _tags FROM _things WHERE _status = '' AND ") + kObject + " AND _package = ?";
        Bound name;
        // Stage 1 is the first name. It is bound to the placeholder, so quotes in a package name
        // do not disturb the SQL.
        name.text = (*s_packagenames)[(size_t)stage - 1]->name;
        sql.values.push_back(name);
    }
    *out = &sql;
}

/* The tag as the tree shows it: a leading package name and the spaces
 * after it dropped, the first character made upper case. */
std::string shown_tag(std::string tag, const char *packagename)
{
    const size_t n = std::strlen(packagename);
    // For the package "Synth", "Synth filters" becomes "filters" and then "Filters". The
    // comparison is case-sensitive. A tag equal to the package name ends up empty, and
    // objects_baseresult drops it.
    if (n && tag.compare(0, n, packagename) == 0) {
        size_t i = n;
        while (i < tag.size() && tag[i] == ' ')
            i++;
        tag.erase(0, i);
    }
    // The cast is needed because toupper is undefined for negative values, which a plain char
    // above 127 can have.
    if (!tag.empty())
        tag[0] = (char)std::toupper((unsigned char)tag[0]);
    return tag;
}

// Stage 0 rows are package names, of which null, empty and "testpackage" ones are dropped. Rows of
// later stages are tag lists, split into the tags of the package that the stage stands for.
void objects_baseresult(t_objectsowner *x, long stage, long, long fields, char **row)
{
    if (fields < 1 || !row)
        return;
    if (stage == 0) {
        if (!row[0] || !*row[0] || !std::strcmp(row[0], "testpackage"))
            return;
        if (!s_packagenames)
            s_packagenames = new std::vector<symbol *>;
        s_packagenames->push_back(gensym(row[0]));
        return;
    }
    if (!s_packagenames || stage > (long)s_packagenames->size())
        return;
    // The first tag row makes an entry for each package name, in order. A package whose own query
    // gave no rows still has its place, so stage - 1 indexes the right one.
    if (x->packages->empty())
        for (symbol *name : *s_packagenames)
            x->packages->push_back({name, {}, {}});
    package &p = (*x->packages)[(size_t)stage - 1];
    const char *text = row[0] ? row[0] : "";
    // Splits at the commas. "Audio, Mixing,,Routing" gives "Audio", "Mixing" and "Routing": the
    // skipping loop at the end passes over spaces and repeated commas, so no empty tag comes from
    // between them.
    while (*text) {
        const char *end = std::strchr(text, ',');
        if (!end)
            end = text + std::strlen(text);
        const std::string tag = shown_tag(std::string(text, end), p.name->name);
        if (!tag.empty())
            p.tags.insert(gensym(tag.c_str()));
        text = end;
        while (*text == ',' || std::isspace((unsigned char)*text))
            text++;
    }
}

// Hands out a copy, because the owner keeps its own to fill the tree from. Before objects_finalize
// has built the tabs the answer is null.
void objects_filtertab(t_objectsowner *x, _dictionary **out) { *out = x->tabs ? dictionary_clone(x->tabs) : nullptr; }

// Tab 1 is the first package and item 1 its first sorted tag. A tab outside the packages gives
// "All" alone; an item outside the tags gives the package with the subcategory "All".
void objects_ouc_dictionary(t_objectsowner *x, long tab, long item, _dictionary **out)
{
    const long count = (long)x->packages->size();
    if (tab < 1 || tab > count) {
        *out = dictionary_sprintf("@category %s", quotestring(gensym_tr("All")->name));
        return;
    }
    const package &p = (*x->packages)[(size_t)tab - 1];
    const std::string name = quotestring(p.name->name); /* quotestring's buffer is shared */
    const char *sub = item >= 1 && item <= (long)p.sorted.size() ? p.sorted[(size_t)item - 1]->name
                                                                  : gensym_tr("All")->name;
    *out = dictionary_sprintf("@category %s @subcategory %s", name.c_str(), quotestring(sub));
}

// Counts the tags only, without the "All" entry that the tab dictionary puts before them.
void objects_submenucount(t_objectsowner *x, long tab, t_atom_long *count)
{
    *count = tab >= 1 && tab <= (long)x->packages->size() ? (t_atom_long)(*x->packages)[(size_t)tab - 1].sorted.size()
                                                          : 0;
}

// The patcher can delete the tree box without telling the owner, leaving x->tree pointing at
// nothing. The watcher is asked first, so other methods should get the tree from here and not from
// the field.
object *tree_object(t_objectsowner *x)
{
    if (!x->tree || !x->treewatcher || objectdeletionwatcher_wasobjectdeleted(x->treewatcher))
        return nullptr;
    return (object *)jbox_get_object(x->tree);
}

/* " AND ( _name LIKE 'TEXT%' OR _name LIKE '%TEXT%' ) ", bound; a text
 * shorter than three characters matches only after a dot. */
std::string name_clause(symbol *text, Values &values)
{
    if (!text || !*text->name)
        return "";
    const std::string escaped = escape_forlike(text->name);
    // The length is in bytes and taken after escaping. Short text would match too many names in
    // the middle, so "ab" is bound as "ab%" and "%.ab%": it finds "abs" and "x.abs" but not "cab".
    if (escaped.size() >= 3)
        return categoryowner_searchclause(text, "_name", values);
    const char *esc = like_escape(escaped);
    Bound begins, afterdot;
    begins.text = escaped + "%";
    afterdot.text = "%." + escaped + "%";
    values.push_back(begins);
    values.push_back(afterdot);
    return std::string(" AND ( _name LIKE ?") + esc + "OR _name LIKE ?" + esc + ") ";
}

// The package and tag come from the item selected in the tree, not from the dictionary passed in.
// With no tree or no selection there is no package or tag condition, and the remembered selection
// is left as it was.
void objects_query(t_objectsowner *x, symbol *text, _dictionary *, const categoryowner_sql **out)
{
    categoryowner_sql &sql = *x->base.sql;
    sql.values.clear();
    // Each clause collects its values apart, since they are worked out in a different order from
    // the one in which the clauses stand in the text.
    Values search, packagevalue, tagvalues;
    std::string packageclause, tagclause;
    const std::string searchclause = name_clause(text, search);
    object *tree = tree_object(x);
    auto *selected = tree ? (object *)object_method(tree, S("getselected")) : nullptr;
    if (selected) {
        auto *name = (symbol *)object_method(selected, S("getname"));
        if (!name || name == gensym_tr("All")) {
            // The item "All" adds no condition, but is remembered so that a rebuilt tree selects
            // it again.
            x->category = gensym_tr("All");
            x->subcategory = S("");
        } else if (object_method(selected, S("getassoc"))) {
            // A package item is known by its associated value: populate gives the tabs to top
            // items and null to tag items.
            packageclause = "AND _package = ?";
            Bound b;
            b.text = name->name;
            packagevalue.push_back(b);
            x->category = name;
            x->subcategory = S("");
        } else {
            // A tag item alone does not say which package it belongs to, so the parent's name
            // supplies that. Without a parent no condition is added.
            auto *parent = (object *)object_method(selected, S("getparent"));
            auto *pname = parent ? (symbol *)object_method(parent, S("getname")) : nullptr;
            if (pname) {
                packageclause = "AND _package = ?";
                Bound b;
                b.text = pname->name;
                packagevalue.push_back(b);
                const std::string escaped = escape_forlike(name->name);
                const char *esc = like_escape(escaped);
                Bound begins, aftercomma;
                // A tag can stand first in the stored string or after a comma, so "Filters" is
                // bound as "Filters%" and "%,Filters%".
                begins.text = escaped + "%";
                aftercomma.text = "%," + escaped + "%";
                tagvalues.push_back(begins);
                tagvalues.push_back(aftercomma);
                tagclause = std::string(" AND ( _tags LIKE ?") + esc + "OR _tags LIKE ?" + esc + ") ";
                x->category = pname;
                x->subcategory = name;
            }
        }
    }
    // Placeholders are filled by position, so this order of package, search and tag must match the
    // order of the clauses in the text below. Changing one without the other would bind values to
    // the wrong conditions.
    for (const Values *v : {&packagevalue, &search, &tagvalues})
        sql.values.insert(sql.values.end(), v->begin(), v->end());
    sql.text = std::string("SELECT DISTINCT _name FROM _things WHERE ") + kObject + " AND _status = '' " +
               packageclause + " " + searchclause + " " + tagclause + " " + (x->operators ? "" : kOperators) +
               " ORDER BY _name";
    *out = &sql;
}

void objects_filter(t_objectsowner *x, long, long fields, char **row, _dictionary *, const char **name, char *skip,
                    _dictionary **, symbol **kind)
{
    if (fields < 1 || !row[0]) {
        *skip = 1;
        return;
    }
    // The name handed out points into this string, so it holds until the next row or
    // objects_makedetails overwrites it.
    x->base.text->assign(row[0]);
    *name = x->base.text->c_str();
    *kind = x->base.kind;
}

// Makes the text from the class name and its digest, and remembers the class for "help" and "ref".
// The text belongs to the owner, so mustfree is cleared. Without a class name the text is empty
// and the remembered class stays.
void objects_makedetails(t_objectsowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    std::string &s = *x->base.text;
    s.clear();
    symbol *classname = nullptr;
    if (result && dictionary_getsym(result, S("filename"), &classname) == VEK_ERR_NONE && classname) {
        x->shownclass = classname;
        symbol *digest = S("");
        if (_dictionary *info = object_refpage_get_class_info_fromclassname_ex(S("box"), classname)) {
            symbol *d = nullptr;
            if (dictionary_getsym(info, S("digest"), &d) == VEK_ERR_NONE && d)
                digest = d;
            // The class information is this method's to free. The digest is a symbol and outlives
            // the dictionary it came from.
            object_free(info);
        }
        s = "<b>" + categoryowner_escaped(classname->name) + "</b> - " + categoryowner_escaped(digest->name);
    }
    *text = s.c_str();
}

void objects_help(t_objectsowner *x, symbol *, long, atom *)
{
    // No class has been remembered until details have been made for one.
    if (x->shownclass)
        classname_openhelp(x->shownclass->name);
}

void objects_ref(t_objectsowner *x, symbol *, long, atom *)
{
    if (x->shownclass)
        classname_openrefpage(x->shownclass->name);
}

// Declared ahead because the layout below fills a new tree at once.
void populate(t_objectsowner *x, object *tree);

// Makes the tree on the first layout and only moves it on later ones, so its selection and open
// items survive a resize. Without a rectangle it just records the browser.
void objects_filtertab_layout(t_objectsowner *x, object *browser, _jpatcher *patcher, void *, _rect *r)
{
    x->base.browser = browser;
    if (!r)
        return;
    if (tree_object(x)) {
        jbox_set_patching_rect(x->tree, r);
        return;
    }
    // A watcher left here belongs to a tree that has been deleted, so it goes before a new one is
    // made.
    if (x->treewatcher)
        object_free(x->treewatcher);
    x->treewatcher = nullptr;
    x->tree = patcher ? newobject_sprintf(patcher, "@vekclass jdtquery @patching_rect %.2f %.2f %.2f %.2f", r->x,
                                          r->y, r->width, r->height)
                      : nullptr;
    if (x->tree) {
        // The watcher must be in place before populate or a notification needs the tree, since
        // tree_object gives null without one.
        x->treewatcher = objectdeletionwatcher_new(x->tree);
        object_attach_byptr(x, jbox_get_object(x->tree));
        /* a view made with the box told "vis" before the owner listened */
        populate(x, (object *)jbox_get_object(x->tree));
    }
}

void objects_option_layout(t_objectsowner *x, object *browser, _jpatcher *patcher, void *view, _rect *r)
{
    x->base.browser = browser;
    // Noted before the call, which may make the box. The view is then attached only the first
    // time, not at each layout.
    const bool made = x->base.radio != nullptr;
    categoryowner_optionboxes(&x->base, patcher, r, 5, 2, 24, "Show Math Operators", x->operators);
    if (!made && x->base.radio && view)
        object_attach_byptr_register(x, view, S("nobox"));
}

/* Fills the tree from the tabs, selecting and opening as last left. */
void populate(t_objectsowner *x, object *tree)
{
    long ntabs = 0;
    atom *tabs = nullptr;
    // Before objects_finalize has run there are no tabs, and the tree stays empty.
    if (!x->tabs || dictionary_getatoms(x->tabs, S("tabs"), &ntabs, &tabs) != VEK_ERR_NONE)
        return;
    symbol *all = gensym_tr("All");
    for (long t = 0; t < ntabs; t++) {
        auto *tab = (_dictionary *)atom_getobj(&tabs[t]);
        symbol *label = nullptr;
        if (!tab || dictionary_getsym(tab, S("label"), &label) != VEK_ERR_NONE || !label)
            continue;
        // The tabs are passed as the item's associated value, which objects_query tests to tell a
        // package from a tag.
        auto *top = (object *)object_method(tree, S("add"), nullptr, label, x->tabs);
        if (!top)
            continue;
        long nsubs = 0;
        atom *subs = nullptr;
        dictionary_getatoms(tab, S("subcategories"), &nsubs, &subs);
        for (long i = 0; i < nsubs; i++) {
            symbol *sub = atom_getsym(&subs[i]);
            // The package item itself already stands for all of its tags, so the "All" entry gets
            // no child.
            if (sub == all)
                continue;
            auto *child = (object *)object_method(tree, S("add"), top, sub, nullptr);
            // The label is compared as well because two packages can have a tag of the same name.
            // Symbols are unique for each spelling, so comparing pointers is enough.
            if (child && label == x->category && sub == x->subcategory)
                object_method(child, S("select"));
        }
        if (label == x->category && x->subcategory == S(""))
            object_method(top, S("select"));
        // Only items recorded as open are opened. A label never seen, or last closed, is left as
        // the tree made it.
        auto open = s_openstate->find(label);
        if (open != s_openstate->end() && open->second)
            object_method(top, S("setopen"), (void *)1L);
    }
}

// Handles the tree first: becoming visible fills it, a new selection sends the query again, and
// opening or closing is recorded by name. Otherwise only a change of the option box matters.
void objects_notify(t_objectsowner *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender)
        return;
    object *tree = tree_object(x);
    if (tree && sender == tree) {
        if (msg == S("vis")) {
            populate(x, tree);
        } else if (msg == S("selected")) {
            if (x->base.browser)
                object_method(x->base.browser, S("sendquery"));
        } else if ((msg == S("itemopened") || msg == S("itemclosed")) && data) {
            if (auto *name = (symbol *)object_method(data, S("getname")))
                (*s_openstate)[name] = msg == S("itemopened") ? 1 : 0;
        }
        return;
    }
    // The box must exist before its object is asked for.
    if (msg == S("modified") && x->base.radio && sender == jbox_get_object(x->base.radio)) {
        x->operators = categoryowner_boxvalue(sender) != 0;
        if (x->base.browser)
            object_method(x->base.browser, S("sendquery"));
    }
}

void objects_animationended(t_objectsowner *x, object *)
{
    if (object *tree = tree_object(x))
        object_method(tree, S("ensureselecteditemisvisible"));
}

// The tree is detached before its box is deleted, so the deletion sends nothing back to this
// owner. The watcher is freed only after that, because tree_object needs it to tell whether the
// tree still exists. Clearing the fields lets a later layout start again.
void objects_close(t_objectsowner *x)
{
    categoryowner_freeoptionboxes(&x->base);
    if (object *tree = tree_object(x)) {
        object_detach_byptr(x, tree);
        if (auto *p = (_jpatcher *)jbox_get_patcher(x->tree))
            jpatcher_deleteobj(p, x->tree);
    }
    if (x->treewatcher)
        object_free(x->treewatcher);
    x->treewatcher = nullptr;
    x->tree = nullptr;
    x->base.browser = nullptr;
}

void objects_free(t_objectsowner *) {}

} // namespace

void objectsowner_register()
{
    vekclass *c = class_new("objects_categoryowner", (method)objects_new, (method)objects_free,
                            sizeof(t_objectsowner), nullptr, ATOM_CANT, 0L);
    const std::pair<method, const char *> methods[] = {
        {(method)objects_finalize, "finalize"},
        {(method)objects_basequery, "basequery"},
        {(method)objects_baseresult, "baseresult"},
        {(method)objects_filtertab, "filtertab"},
        {(method)objects_ouc_dictionary, "ouc_dictionary"},
        {(method)objects_submenucount, "submenucount"},
        {(method)objects_query, "query"},
        {(method)objects_filter, "filter"},
        {(method)objects_makedetails, "makedetails"},
        {(method)objects_filtertab_layout, "filtertab_layout"},
        {(method)objects_option_layout, "option_layout"},
        {(method)objects_notify, "notify"},
        {(method)objects_close, "close"},
        {(method)objects_animationended, "animationended"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    // These two take a message name, a count and atoms, so they are added apart from the table,
    // whose methods share another argument type.
    class_addmethod(c, (method)objects_help, "help", ATOM_GIMME, 0L);
    class_addmethod(c, (method)objects_ref, "ref", ATOM_GIMME, 0L);
    categoryowner_addattrs(c);
    // Measured in the owner's own record, since this field lies outside the shared one.
    class_addattr(c, attr_offset_new("operators", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_objectsowner, operators)));
    class_register(gensym("nobox"), c);
    // Set before the constructor is made known, because objects_new allocates from it.
    s_class = c;
    categoryowner_register(gensym("browser_objects"), objects_new);
}

} // namespace unibrowser
