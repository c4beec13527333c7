/* "obc": the objects of the object database by category, a section a
 * category and a row an object. Its owner refills it with "performfilter";
 * each category's open state outlives refills and views. */
#include "browser/objdb/objdata.h"
#include "browser/reflist/reflist.h"
#include "browser/reflist/reflist_internal.h"
#include "environment/builtinprefs.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <cstring>
#include <unordered_map>

namespace {

// Shows the result of an object database query as a list of sections and remembers which sections
// were open. obc_performfilter turns the result into categories that the box owns, and the list
// model reads them directly, so the model's section handles are pointers to those categories. Rows
// must therefore stay alive until the list has been updated to their successors. Open states are
// copied into a table shared by the boxes before a refill and when a view closes, and read back
// after a refill and when a view opens.
struct t_catinfo {
    symbol *name;
    std::vector<t_objectinfo *> items; /* owned */
    char open = 1;
    char showsall = 1;
    // Frees the row objects with their category, so replacing the category vector is enough to
    // release the old rows.
    ~t_catinfo()
    {
        for (t_objectinfo *o : items)
            object_free(o);
    }
};

class ObjectsByCategory;

struct t_obc {
    _jbox box;
    // Borrowed from the view, and null while the box is not shown; code that touches the list has
    // to test for that.
    RefListComponent *component;
    symbol *selectedname;
    symbol *fontname;
    symbol *dragrole;
    double scrollpos;
    // Held by pointer because the box is allocated by the kernel, which runs no C++ constructors;
    // obc_new creates the vector and obc_free deletes it.
    std::vector<std::unique_ptr<t_catinfo>> *categories;
};

vekclass *s_class = nullptr;
std::unordered_map<symbol *, long> s_open; /* category name → open, for every box */

// How many rows a section shows before the rest is folded away, also used for the first number in
// the header's title.
constexpr int kShown = 10;

class ObjectsByCategory : public RefListModel {
public:
    explicit ObjectsByCategory(t_obc *b) : box(b) {}
    static t_catinfo *cat(void *s) { return static_cast<t_catinfo *>(s); }
    int getNumSections() override { return (int)box->categories->size(); }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? (*box->categories)[(size_t)i].get() : nullptr;
    }
    bool isSectionOpen(void *s) override { return cat(s)->open; }
    void sectionSetOpen(void *s, bool open) override
    {
        cat(s)->open = open;
        // What is visible changes with the open state, so the owner is told to ask for the count
        // again.
        object_notify(box, VEK_SYM("countchanged"), nullptr);
    }
    bool sectionShowsAll(void *s) override { return cat(s)->showsall; }
    void sectionSetShowsAll(void *s, bool all) override
    {
        cat(s)->showsall = all;
        object_notify(box, VEK_SYM("countchanged"), nullptr);
    }
    bool isSectionHeaderVisible(void *s) override { return !cat(s)->items.empty(); }
    int getNumRowsForSection(void *s) override { return (int)cat(s)->items.size(); }
    juce::String getSectionHeaderName(void *s) override { return juce::String::fromUTF8(cat(s)->name->name); }
    int getSectionDefaultShowingItemCount(void *) override { return kShown; }
    t_objectinfo *item(void *s, int r)
    {
        // Checks both ends of the range and a null section, so the callers below can treat a stale
        // or empty selection as "no item".
        return s && r >= 0 && r < (int)cat(s)->items.size() ? cat(s)->items[(size_t)r] : nullptr;
    }
    void getSectionItem(void *s, int r, juce::Image &icon, juce::Image *, juce::String &text,
                        juce::String &detail) override
    {
        t_objectinfo *o = item(s, r);
        if (!o)
            return;
        text = juce::String::fromUTF8(o->name->name);
        symbol *digest = objectinfo_digest(o);
        detail = digest ? juce::String::fromUTF8(digest->name) : juce::String();
        icon = objectinfo_icon(VEK_SYM("object"));
    }
    void selectedRowsChangedInSection(void *s, int r) override
    {
        if (t_objectinfo *o = item(s, r))
            object_attr_setsym(box, VEK_SYM("selectedname"), o->name);
    }
    void sectionItemClicked(void *s, int r, const juce::MouseEvent &e) override
    {
        // The selection is set first, so a listener to the alt-click already finds the clicked
        // name in the box.
        selectedRowsChangedInSection(s, r);
        if (t_objectinfo *o = item(s, r); o && e.mods.isAltDown())
            object_notify(box, VEK_SYM("iconaltclicked"), o->name);
    }
    void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) override
    {
        // The notification carries no object name; the owner can get it with "getname", from the
        // selection.
        object_notify(box, VEK_SYM("action"), VEK_SYM("makeone"));
    }
    bool paintSectionRowItem(void *s, int r, juce::Graphics &g, int w, int h, bool) override
    {
        juce::Image icon;
        juce::String text, detail;
        getSectionItem(s, r, icon, nullptr, text, detail);
        reflist_paintrow(g, w, h, false, false, getSectionItemFont(s, r), icon, text, detail);
        return true;
    }
    juce::String headerTitle(void *s) override
    {
        const int n = getNumRowsForSection(s);
        juce::String count(n);
        // With 25 objects and a folded section the title ends in "(10 of 25)", with 4 in "(4 of
        // 4)"; a section that shows everything gives just "(25)".
        if (!sectionShowsAll(s))
            count = juce::String(n > kShown ? kShown : n) + juce::String::fromUTF8(gensym_tr(" of ")->name) + count;
        return getSectionHeaderName(s) + " (" + count + ")";
    }
    bool paintSectionHeader(void *s, juce::Graphics &g, int w, int h, bool selected) override
    {
        const juce::String more = sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String();
        if (VekLookAndFeel *look = VekLookAndFeel::getDefault())
            look->paintSectionHeader(g, w, h, selected, headerTitle(s), true, isSectionOpen(s),
                                     getSectionHeaderFont(s), more, !cat(s)->items.empty() && isSectionOpen(s));
        return true;
    }
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    juce::String getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        // A drag carries one object, the first selected row; an empty description means there is
        // nothing to drag.
        return rows.isEmpty() ? juce::String() : objectinfo_dragtext(item(s, rows[0]));
    }

    t_obc *box;
};

void save_open(t_obc *x)
{
    for (auto &c : *x->categories)
        s_open[c->name] = c->open;
}

HierarchicalListBox *list(t_obc *x) { return x->component ? &x->component->list() : nullptr; }

void *obc_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_obc *)reflist_newbox(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    x->categories = new std::vector<std::unique_ptr<t_catinfo>>();
    // Defaults are set before the dictionary is processed, so saved attribute values replace them.
    x->selectedname = VEK_SYM("");
    x->dragrole = VEK_SYM("object");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void obc_free(t_obc *x)
{
    // The box is taken down while the categories still exist, because the list model reads them
    // through the box.
    jbox_free(&x->box);
    x->component = nullptr; /* the view deletes its contained component */
    delete x->categories;
}

void obc_performfilter(t_obc *x, objdata_filter_fn filter, void *data, long flags, long kindcount, object **kinds)
{
    // Until a new component has had its first fill, its categories do not yet count as the user's
    // choice, so the remembered states are not overwritten.
    if (x->component && !x->component->firstFillPending)
        save_open(x);
    // Without a filter function there is no result, and the list becomes empty.
    t_objdata_result *r = filter ? objdata_performfilter(filter, data, flags, kindcount, kinds) : nullptr;
    auto *fresh = new std::vector<std::unique_ptr<t_catinfo>>();
    const long n = r ? objdata_result_categorycount(r) : 0;
    for (long i = 0; i < n; ++i) {
        auto c = std::make_unique<t_catinfo>();
        c->name = objdata_result_categoryname(r, i);
        // A category that was already there keeps its states, matched by name; a new one starts
        // open and showing everything.
        for (auto &old : *x->categories)
            if (old->name == c->name) {
                c->open = old->open;
                c->showsall = old->showsall;
            }
        const long count = objdata_result_entrycount(r, i);
        c->items.reserve((size_t)count);
        for (long e = 0; e < count; ++e) {
            const t_objdata_entry *entry = objdata_result_entry(r, i, e);
            // An entry for which no object could be made is skipped, so a section may hold fewer
            // rows than the result counted.
            if (t_objectinfo *o = objectinfo_new(entry->name, VEK_SYM("object"), entry->digest))
                c->items.push_back(o);
        }
        fresh->push_back(std::move(c));
    }
    /* the result lists "Basic" first, then in byte order */
    std::swap(x->categories, fresh);
    if (list(x))
        list(x)->updateContent(); /* before the old rows go: the list asks nothing of them */
    // Freed after the swap and the update, when the list already works with the new categories;
    // freeing earlier would leave it with pointers to deleted sections.
    delete fresh;
    if (r)
        objdata_result_free(r);
    if (x->component) {
        x->component->firstFillPending = false;
        auto &model = x->component->model();
        for (auto &c : *x->categories) {
            // Brings back the state of a category that was missing from the previous fill: closed,
            // filtered out and found again, it is still closed. Whether it showed everything is
            // not remembered this way.
            auto it = s_open.find(c->name);
            if (it != s_open.end())
                model.sectionSetOpen(c.get(), it->second != 0);
        }
        // The first update ran before these open states were restored, so the rows are worked out
        // once more.
        list(x)->updateContent();
        x->component->repaint();
    }
}

void obc_getcategories(t_obc *x, long *count, symbol ***names)
{
    const long n = (long)x->categories->size();
    *count = n;
    *names = nullptr;
    // An empty list gives a count of 0 and a null array, as does a failed allocation; otherwise
    // the array is a new block that the caller has to free.
    if (!n)
        return;
    *names = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    if (!*names) {
        *count = 0;
        return;
    }
    for (long i = 0; i < n; ++i)
        (*names)[i] = (*x->categories)[(size_t)i]->name;
}

t_catinfo *find(t_obc *x, symbol *name)
{
    for (auto &c : *x->categories)
        if (c->name == name)
            return c.get();
    return nullptr;
}

void obc_scrolltocategory(t_obc *x, symbol *name)
{
    if (t_catinfo *c = find(x, name); c && list(x))
        list(x)->scrollToSectionHeader(c);
}

void obc_disclosecategory(t_obc *x, symbol *name)
{
    if (!x->component)
        return;
    // A null or empty name opens every category. A known name opens that one and closes the
    // others, and an unknown name returns below without changing anything.
    t_catinfo *only = name && *name->name ? find(x, name) : nullptr;
    if (name && *name->name && !only)
        return;
    for (auto &c : *x->categories)
        c->open = !only || c.get() == only;
    // The list has to know the new open states before it can scroll to the right place.
    list(x)->updateContent();
    object_notify(x, VEK_SYM("countchanged"), nullptr);
    if (only)
        list(x)->scrollToSectionHeader(only);
    x->component->repaint();
}

void obc_getname(t_obc *x, symbol **out)
{
    if (out)
        *out = x->selectedname;
}

long obc_count(t_obc *x)
{
    HierarchicalListBox *l = list(x);
    if (!l)
        return 0;
    long headers = 0;
    // Only categories with items have a visible header, so just those are subtracted: 7 rows with
    // two such categories count as 5.
    for (auto &c : *x->categories)
        headers += !c->items.empty();
    return l->getNumRows() - headers;
}

void obc_newpatcherview(t_obc *x, object *view)
{
    x->component = new RefListComponent(std::make_unique<ObjectsByCategory>(x));
    reflist_contain(&x->box, view, x->component);
    for (auto &c : *x->categories) {
        auto it = s_open.find(c->name);
        // Written straight into the field and not through the model, so opening a view sends no
        // "countchanged".
        if (it != s_open.end())
            c->open = (char)it->second;
    }
    x->component->list().updateContent();
}

void obc_freepatcherview(t_obc *x, object *)
{
    // Saved while the component is still known, so the next view of this or another such box opens
    // with the same sections.
    if (x->component)
        save_open(x);
    x->component = nullptr;
}

} // namespace

VEK_BEGIN_C
void obc_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("obc", (method)obc_new, (method)obc_free, sizeof(t_obc), nullptr, ATOM_GIMME, 0);
    reflist_boxclass(c);
    const std::pair<method, const char *> cant[] = {
        {(method)obc_performfilter, "performfilter"},   {(method)obc_getcategories, "getcategories"},
        {(method)obc_scrolltocategory, "scrolltocategory"}, {(method)obc_disclosecategory, "disclosecategory"},
        {(method)obc_getname, "getname"},               {(method)obc_count, "count"},
        {(method)obc_newpatcherview, "newpatcherview"}, {(method)obc_freepatcherview, "freepatcherview"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // These attributes have no setters, so a write goes straight into the field and does not touch
    // the list.
    auto offset = [&](const char *name, const char *type, long off) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, off));
    };
    offset("selectedname", "symbol", (long)offsetof(t_obc, selectedname));
    offset("fontname", "symbol", (long)offsetof(t_obc, fontname));
    offset("dragrole", "symbol", (long)offsetof(t_obc, dragrole));
    offset("scrollpos", "float64", (long)offsetof(t_obc, scrollpos));
    class_register(VEK_SYM("box"), c);
    s_class = c;
    // The rows are objects of this class, so it must be registered before the first filter creates
    // any.
    objectinfo_initclass();
}
VEK_END_C
