/* "refbar": the reference of one class, or any dictionary of categories,
 * as sections of documented names, filtered by a text; a double click
 * opens what a row stands for. */
#include "browser/refpage/refpage.h"
#include "browser/reflist/reflist.h"
#include "browser/reflist/reflist_internal.h"
#include "environment/builtinprefs.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "ui/widgets/widgets.h"

#include <cstring>
#include <map>

namespace {

using Sections = std::vector<std::unique_ptr<t_refsection>>;

// Turns a documentation dictionary into sections and shows the rows that pass the filter.
// build_from_reference and refbar_dictionary_categories both clear the box, make sections, fill
// them through add_items, filter them and reload the list, in that order. sections owns the data
// while table only points into it, so the two must change together. RefbarModel reads the sections
// straight from the box, and passes a double click to objectinfo_open and a selection to the
// attributes selectedname and selecteditem. Each box has its own sections, so a filter stays
// within its box.
struct t_refbar {
    _jbox box;
    RefListComponent *component;
    // Both filter fields have the 64 bytes that reflist_copytext expects.
    char contains[64];
    char startswith[64];
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
    symbol *objectname;
    symbol *classnamespace;
    Sections *sections;
    // Finds a section by name without owning it. Where two sections share a name, the later one is
    // kept.
    std::map<symbol *, t_refsection *> *table;
    // Section name first, then item name; the setter keeps both atoms symbols.
    atom selecteditem[2];
};

vekclass *s_class = nullptr;

juce::Colour theme(const char *name) { return widget_colour(name); }

// Gives the row role for a category key, such as "message" for "methods", and null for a key
// outside the table.
symbol *kind_of(symbol *key)
{
    static const std::pair<const char *, const char *> kinds[] = {
        {"methods", "message"}, {"objargs", "argument"}, {"attributes", "attribute"}, {"options", "option"}};
    for (auto &k : kinds)
        if (key == gensym(k.first))
            return gensym(k.second);
    return nullptr;
}

// kPlain and kFixed split one dictionary by the option value of its items; kAll takes them all
// without reading it.
enum Options { kAll, kPlain, kFixed };

bool option_passes(_dictionary *items, symbol *name, Options which)
{
    if (which == kAll)
        return true;
    object *own = nullptr;
    // Starts at 0, so an item without a dictionary of its own counts as plain.
    t_atom_long option = 0;
    if (dictionary_getdictionary(items, name, &own) == VEK_ERR_NONE && own)
        dictionary_getlong((_dictionary *)own, VEK_SYM("option"), &option);
    // With option 1, kFixed compares true with true and passes, while kPlain compares false with
    // true and fails. With option 0 it is the other way round, so an item lands in exactly one of
    // the two sections.
    return (which == kFixed) == (option != 0);
}

// Appends one record per accepted key, in the dictionary's order. Null items add nothing, so
// callers can pass the result of sub untested; the section then has no rows and its header stays
// hidden.
void add_items(t_refbar *x, t_refsection *s, _dictionary *items, symbol *kind, Options which)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!items || dictionary_getkeys_ordered(items, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; ++i) {
        if (keys[i] == VEK_SYM("OBJARG_NAME") || !option_passes(items, keys[i], which))
            continue;
        t_objectinfo *o = objectinfo_new(keys[i], kind, nullptr);
        if (!o)
            continue;
        // Must come before objectinfo_getdocinfo, which replaces the namespace for rows whose role
        // is "object".
        o->classnamespace = x->classnamespace;
        objectinfo_getdocinfo(o, items);
        // From here on the section owns the record and frees it.
        s->items.push_back(o);
    }
    dictionary_freekeys(items, n, keys);
}

// A null dictionary gives null back, so calls can be chained without testing each level.
_dictionary *sub(_dictionary *d, symbol *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, key, &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

// The pointer stays good while the vector grows, because growth moves the unique_ptr and not the
// section itself; clear ends its life. A name used twice makes two sections, but the table then
// leads to the second.
t_refsection *make_section(t_refbar *x, symbol *name, symbol *title)
{
    auto s = std::make_unique<t_refsection>();
    s->name = name;
    s->title = title;
    t_refsection *made = s.get();
    x->sections->push_back(std::move(s));
    (*x->table)[name] = made;
    return made;
}

void clear(t_refbar *x)
{
    // The table goes first, since its pointers lead into the sections. Clearing the sections frees
    // their records as well.
    x->table->clear();
    x->sections->clear();
}

// Before a view exists there is no list to refresh; refbar_newpatcherview filters and reloads once
// it has made one.
void reload(t_refbar *x)
{
    if (x->component) {
        x->component->list().updateContent();
        x->component->repaint();
    }
}

// Makes all ten sections even where info has nothing for them, and those without rows stay hidden.
// A null info therefore leaves a bar with no visible rows. Rows with a null kind, such as inlets
// and tags, do nothing on a double click.
void build_from_reference(t_refbar *x, _dictionary *info)
{
    clear(x);
    const bool zepo = x->classnamespace == VEK_SYM("zepo");
    // kind becomes the dragrole of the rows and read names the dictionary inside info. A null
    // read, used for seealsos only, leads to the two-level path in the loop.
    const struct {
        const char *key, *title, *kind, *read;
        Options which;
    } table[] = {
        {"inlets", "Inlets", nullptr, "inlets", kAll},
        {"outlets", "Outlets", nullptr, "outlets", kAll},
        {"objargs", "Arguments", "argument", "objargs", kAll},
        {"methods", "Messages", "message", "methods", kAll},
        {"attributes", zepo ? "Dynamic Attributes" : "Attributes", "attribute", "attributes", kPlain},
        {"attributes", "Fixed Attributes", "option", "attributes", kFixed}, /* replaces the above in the table */
        {"examples", "Examples", nullptr, "examples", kAll},
        {"seealsos", "See Also", nullptr, nullptr, kAll},
        {"tags", "Tags", nullptr, "tags", kAll},
        {"constructors", "Constructors", nullptr, "constructors", kAll},
    };
    for (auto &t : table) {
        t_refsection *s = make_section(x, gensym(t.key), gensym_tr(t.title));
        if (t.read) {
            add_items(x, s, sub(info, gensym(t.read)), t.kind ? gensym(t.kind) : nullptr, t.which);
            continue;
        }
        _dictionary *also = sub(info, VEK_SYM("seealsos"));
        long n = 0;
        symbol **kinds = nullptr;
        if (!also || dictionary_getkeys_ordered(also, &n, &kinds) != VEK_ERR_NONE)
            continue;
        // seealsos has one level more: its keys are roles, and each holds the items of that role.
        // An item "intro" under "tutorial" becomes a row with the role tutorial, which
        // objectinfo_open then treats as one.
        for (long k = 0; k < n; ++k)
            add_items(x, s, sub(also, kinds[k]), kinds[k], kAll);
        dictionary_freekeys(also, n, kinds);
    }
    // New records carry no result of an earlier filter, so the stored startswith text is applied
    // to them; the contains text is not.
    refsections_filter(*x->sections, x->startswith, true, false);
    reload(x);
}

void refbar_dictionary_categories(t_refbar *x, _dictionary *d)
{
    clear(x);
    long n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == VEK_ERR_NONE) {
        // A key whose value is not a dictionary still gets its section, only without rows.
        for (long i = 0; i < n; ++i)
            add_items(x, make_section(x, keys[i], gensym_tr(keys[i]->name)), sub(d, keys[i]), kind_of(keys[i]), kAll);
        dictionary_freekeys(d, n, keys);
    }
    // Replaces the roles from kind_of, so that a double click treats each row as an object.
    // objectinfo_getdocinfo has already run under the earlier role, so the rows keep the namespace
    // of the box.
    for (auto &s : *x->sections)
        for (t_objectinfo *o : s->items)
            o->dragrole = VEK_SYM("object");
    // The empty text marks all rows, whatever the startswith field holds.
    refsections_filter(*x->sections, "", true, false);
    reload(x);
}

// Keeps no rows itself but reads box->sections at each call. The list holds bare section pointers
// from getSectionAtIndex, which is why a rebuild has to end with reload.
class RefbarModel : public RefListModel {
public:
    explicit RefbarModel(t_refbar *b) : box(b) {}
    static t_refsection *sec(void *s) { return static_cast<t_refsection *>(s); }
    int getNumSections() override { return (int)box->sections->size(); }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? (*box->sections)[(size_t)i].get() : nullptr;
    }
    bool isSectionOpen(void *s) override { return sec(s)->open; }
    void sectionSetOpen(void *s, bool open) override { sec(s)->open = open; }
    bool sectionShowsAll(void *s) override { return sec(s)->showsall; }
    void sectionSetShowsAll(void *s, bool all) override { sec(s)->showsall = all; }
    bool isSectionHeaderVisible(void *s) override { return sec(s)->marked != 0; }
    int getNumRowsForSection(void *s) override { return (int)sec(s)->marked; }
    // Shows the translated title, while the name remains the key for table and selecteditem.
    juce::String getSectionHeaderName(void *s) override { return juce::String::fromUTF8(sec(s)->title->name); }
    int getSectionDefaultShowingItemCount(void *) override { return 150; }
    bool getSectionHeaderShowItemCount(void *) override { return false; }
    juce::Font getSectionHeaderFont(void *) override
    {
        return juce::Font(juce::String::fromUTF8(systemfontsym()->name), 14.0f, juce::Font::bold);
    }
    void getSectionItem(void *s, int r, juce::Image &icon, juce::Image *, juce::String &text,
                        juce::String &detail) override
    {
        t_objectinfo *o = sec(s)->marked_item(r);
        // Cleared before the test, so a row number without an item comes out empty and not with
        // the caller's old values.
        icon = {};
        text = detail = {};
        if (!o)
            return;
        symbol *kind = o->dragrole;
        auto str = [](symbol *sym) { return juce::String::fromUTF8(sym->name); };
        // These three show their digest as the main text and have no detail; other rows show a
        // name and put the digest beside it.
        if (kind == VEK_SYM("tutorial") || kind == VEK_SYM("vignette") || kind == VEK_SYM("topic"))
            text = str(o->digest ? o->digest : o->displayname ? o->displayname : o->name);
        else {
            text = str(o->displayname ? o->displayname : o->name);
            if (symbol *digest = objectinfo_digest(o))
                detail = str(digest);
        }
        // The order of the tests matters: a poly_patcher gets the patcher icon even in the zepo
        // namespace. Without a match the role names the icon, and a null role gives none.
        symbol *iconkind = kind == VEK_SYM("pfft_patcher") || kind == VEK_SYM("poly_patcher") ? VEK_SYM("patcher")
                           : o->classnamespace == VEK_SYM("zepo")                            ? VEK_SYM("zepoobject")
                           : o->classnamespace == VEK_SYM("oru_dsp")                         ? VEK_SYM("oruobject")
                                                                                             : kind;
        icon = objectinfo_icon(iconkind);
    }
    void sectionItemDoubleClicked(void *s, int r, const juce::MouseEvent &) override
    {
        t_objectinfo *o = sec(s)->marked_item(r);
        // A null, box or zepo namespace lets the row open. An oru_dsp row can be selected, but a
        // double click on it does nothing.
        if (o && (!o->classnamespace || o->classnamespace == VEK_SYM("box") || o->classnamespace == VEK_SYM("zepo")))
            objectinfo_open(o);
    }
    // Choosing "bang" under Messages sets selectedname to "bang" and selecteditem to "methods" and
    // "bang", the section's name and not its title. A deselection finds no item and leaves both
    // attributes as they were.
    void selectedRowsChangedInSection(void *s, int r) override
    {
        t_objectinfo *o = s ? sec(s)->marked_item(r) : nullptr;
        if (!o)
            return;
        object_attr_setsym(box, VEK_SYM("selectedname"), o->name);
        atom a[2];
        atom_setsym(a, sec(s)->name);
        atom_setsym(a + 1, o->name);
        object_attr_setvalueof(box, VEK_SYM("selecteditem"), 2, a);
    }
    bool paintSectionRowItem(void *s, int r, juce::Graphics &g, int w, int h, bool selected) override
    {
        juce::Image icon;
        juce::String text, detail;
        getSectionItem(s, r, icon, nullptr, text, detail);
        // r counts visible rows, so the stripes still alternate when the filter hides items in
        // between. The selection colour takes precedence over the stripe.
        g.setColour(theme(selected ? "inspector_selectedrow" : (r & 1) ? "inspector_background" : "refbar_stripe2"));
        reflist_paintrow(g, w, h, selected, (r & 1) != 0, getSectionItemFont(s, r), icon, text, detail);
        return true;
    }
    bool paintSectionHeader(void *s, juce::Graphics &g, int w, int h, bool selected) override
    {
        g.fillAll(theme("inspector_header_background"));
        g.setColour(theme("inspector_headerline"));
        g.fillRect(0, 0, w, 1);
        drawDisclosureTriangle(s, g, w, h, isSectionOpen(s), selected, false);
        g.setFont(getSectionHeaderFont(s));
        g.setColour(theme("vekwindow_posttext"));
        // The title starts at 26, so at that width or less nothing is left for it and it is
        // skipped.
        if (w > 26)
            g.drawText(getSectionHeaderName(s), 26, 0, w - 26, h - 1, juce::Justification::centredLeft, true);
        return true;
    }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override { return theme("refbar_headerline"); }
    juce::Colour getSectionHeaderTextColour(void *, bool) override { return theme("vekwindow_posttext"); }
    juce::Colour getSectionItemTextColour(void *, int, bool) override { return theme("vekwindow_posttext"); }
    int getRowHeight() override { return 24; }
    bool getSelectionIsCircular() override { return false; }
    juce::String getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        return rows.isEmpty() ? juce::String() : objectinfo_dragtext(sec(s)->marked_item(rows[0]));
    }

    t_refbar *box;
};

void *refbar_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_refbar *)reflist_newbox(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // The containers and empty symbols are in place before the dictionary is applied, so saved
    // attributes replace these defaults and not the reverse.
    x->sections = new Sections();
    x->table = new std::map<symbol *, t_refsection *>();
    x->selectedname = VEK_SYM("");
    atom_setsym(x->selecteditem, VEK_SYM(""));
    atom_setsym(x->selecteditem + 1, VEK_SYM(""));
    attr_dictionary_process(x, d);
    // Comes after the saved attributes, so box is only the fallback. The lookup that follows needs
    // a namespace as well as a name.
    if (!x->classnamespace || !*x->classnamespace->name)
        x->classnamespace = VEK_SYM("box");
    // Without an objectname, or without reference data for it, the bar starts with no sections;
    // dictionary_categories or refbar_fromreference can fill it later.
    if (_dictionary *info = x->objectname && *x->objectname->name
                                ? object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname)
                                : nullptr)
        build_from_reference(x, info);
    jbox_ready(&x->box);
    return x;
}

void refbar_free(t_refbar *x)
{
    jbox_free(&x->box);
    x->component = nullptr;
    // The model dereferences box->sections untested, so the sections must last as long as the list
    // can ask for them and go only after jbox_free.
    delete x->table;
    delete x->sections;
}

// A contains filter also searches the stored digests, a startswith filter names only. The two
// texts are not combined: the latest call alone decides the marks.
void filter(t_refbar *x, char *field, symbol *text, bool startswith)
{
    reflist_copytext(field, text ? text->name : "");
    refsections_filter(*x->sections, field, startswith, !startswith);
    reload(x);
}

void refbar_contains(t_refbar *x, symbol *text) { filter(x, x->contains, text, false); }
void refbar_startswith(t_refbar *x, symbol *text) { filter(x, x->startswith, text, true); }

// After build_from_reference "attributes" is listed twice, once for each of its sections. The
// caller has to free the array; with no sections names is null and count is 0.
void refbar_getcategories(t_refbar *x, long *count, symbol ***names)
{
    const long n = (long)x->sections->size();
    *count = 0;
    *names = n ? (symbol **)sysmem_newptr(n * (long)sizeof(symbol *)) : nullptr;
    for (long i = 0; *names && i < n; ++i)
        (*names)[(*count)++] = (*x->sections)[(size_t)i]->name;
}

// Takes the section name, not the title. "attributes" leads to Fixed Attributes, the later of the
// two sections with that name, and an unknown name is ignored.
void refbar_scrolltocategory(t_refbar *x, symbol *name)
{
    auto it = x->table->find(name);
    if (it != x->table->end() && x->component)
        x->component->list().scrollToSectionHeader(it->second);
}

// The component has to be set before the filter call, which reloads the list through it. The empty
// text marks all rows and clears the startswith field.
void refbar_newpatcherview(t_refbar *x, object *view)
{
    x->component = new RefListComponent(std::make_unique<RefbarModel>(x));
    reflist_contain(&x->box, view, x->component);
    refbar_startswith(x, VEK_SYM(""));
}

void refbar_freepatcherview(t_refbar *, object *) {}

t_vek_err get_selecteditem(t_refbar *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    (*av)[0] = x->selecteditem[0];
    (*av)[1] = x->selecteditem[1];
    *ac = 2;
    return VEK_ERR_NONE;
}

// Writes both atoms whatever comes in. A lone "methods" gives "methods" and the empty symbol, an
// atom that is not a symbol counts as empty, and no arguments at all clear the pair.
t_vek_err set_selecteditem(t_refbar *x, void *, long ac, atom *av)
{
    for (long i = 0; i < 2; ++i)
        atom_setsym(x->selecteditem + i, i < ac && av && atom_gettype(av + i) == ATOM_SYM ? atom_getsym(av + i)
                                                                                          : VEK_SYM(""));
    return VEK_ERR_NONE;
}

} // namespace

// The cast is unchecked, so refbar must be a refbar box. The rows change, but objectname keeps its
// value.
void refbar_fromreference(object *refbar, _dictionary *info) { build_from_reference((t_refbar *)refbar, info); }

VEK_BEGIN_C
void refbar_initclass(void)
{
    if (s_class)
        return;
    objectinfo_initclass();
    vekclass *c = class_new("refbar", (method)refbar_new, (method)refbar_free, sizeof(t_refbar), nullptr, ATOM_GIMME, 0);
    reflist_boxclass(c);
    class_addmethod(c, (method)refbar_contains, "perform_filter_contains", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)refbar_startswith, "perform_filter_startswith", ATOM_DEFSYM, 0);
    const std::pair<method, const char *> cant[] = {
        {(method)refbar_dictionary_categories, "dictionary_categories"},
        {(method)refbar_getcategories, "getcategories"},
        {(method)refbar_scrolltocategory, "scrolltocategory"},
        {(method)refbar_newpatcherview, "newpatcherview"},
        {(method)refbar_freepatcherview, "freepatcherview"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // These attributes have no setter, so a later change to objectname or classnamespace writes
    // the field only; the rows stay until the next build.
    auto offset = [&](const char *name, const char *type, long off) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, off));
    };
    offset("selectedname", "symbol", (long)offsetof(t_refbar, selectedname));
    offset("fontname", "symbol", (long)offsetof(t_refbar, fontname));
    offset("scrollpos", "float64", (long)offsetof(t_refbar, scrollpos));
    offset("objectname", "symbol", (long)offsetof(t_refbar, objectname));
    offset("classnamespace", "symbol", (long)offsetof(t_refbar, classnamespace));
    // Goes through its accessors and not an offset, so that a write always fills both atoms with
    // symbols.
    class_addattr(c, attribute_new("selecteditem", VEK_SYM("atom"), 0, (method)get_selecteditem,
                                   (method)set_selecteditem));
    class_register(VEK_SYM("box"), c);
    s_class = c;
}
VEK_END_C
