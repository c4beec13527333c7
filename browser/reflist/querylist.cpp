/* "querylist": things to put into a patcher in thirteen fixed sections,
 * shared by every such box and filtered by a text; a double click hands
 * the row to the box's clients as a drag. "querykind" (nobox): one query
 * of the file database, answering names and their role names. */
#include "browser/reflist/reflist.h"
#include "browser/reflist/reflist_internal.h"
#include "environment/db/db.h"
#include "ui/drag/jdrag.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <cstring>

namespace {

using Sections = std::vector<std::unique_ptr<t_refsection>>;

// Shows one shared set of sections in every querylist box and, separately, wraps a database query
// in an object. The first box makes the sections from these names, the filter functions set marks
// in them, and a QueryList per component answers the list by counting marked items. Marks, open
// state and showsall state lie in the shared sections and not in the box, so a change made through
// one box holds for the others too. querylist_initclass must run before a box is made, because
// ql_new allocates from s_class. The length 13 is repeated in ql_getcategories and has to change
// with this table.
const char *const kSections[13] = {"objects",          "abstractions",       "dsp code generator",
                                   "zarvel code generator", "zarvel abstractions", "tva abstractions",
                                   "poly abstractions", "pfft abstractions", "clippings",
                                   "patchers",         "tarn",               "midi",
                                   "audio"};

// box must stay the first member, because a _jbox pointer from reflist_newbox is cast to this
// type.
struct t_querylist {
    _jbox box;
    // Set when a view is made; code that reaches the list through it tests for null first.
    RefListComponent *component;
    // Both filter fields have the 64 bytes that reflist_copytext expects.
    char contains[64];
    char startswith[64];
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
};

vekclass *s_class = nullptr;
Sections *s_sections = nullptr; /* made at the first box, kept for the process */

/* Rows would come from query kinds answering "get" and records of a class
 * "objectinfo_"; no such class exists, so every section stays empty. */
void make_sections()
{
    // Later boxes find the set already made and leave its marks and open states untouched.
    if (s_sections)
        return;
    s_sections = new Sections();
    for (const char *name : kSections) {
        auto s = std::make_unique<t_refsection>();
        // Name and title are one symbol here; ql_scrolltocategory compares against the name.
        s->name = s->title = gensym(name);
        s->open = 0;
        s->showsall = 0;
        s_sections->push_back(std::move(s));
    }
}

// The void pointers handed to the list are the t_refsection pointers from getSectionAtIndex, and
// sec casts them back without a test. Row numbers count marked items and are not positions in
// items.
class QueryList : public RefListModel {
public:
    explicit QueryList(t_querylist *b) : box(b) {}
    static t_refsection *sec(void *s) { return static_cast<t_refsection *>(s); }
    int getNumSections() override { return s_sections ? (int)s_sections->size() : 0; }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? (*s_sections)[(size_t)i].get() : nullptr;
    }
    bool isSectionOpen(void *s) override { return sec(s)->open; }
    void sectionSetOpen(void *s, bool open) override { sec(s)->open = open; }
    bool sectionShowsAll(void *s) override { return sec(s)->showsall; }
    void sectionSetShowsAll(void *s, bool all) override { sec(s)->showsall = all; }
    // A section with no marked item loses its header too, so a filter that matches nothing in it
    // hides it whole.
    bool isSectionHeaderVisible(void *s) override { return sec(s)->marked != 0; }
    int getNumRowsForSection(void *s) override { return (int)sec(s)->marked; }
    juce::String getSectionHeaderName(void *s) override { return juce::String::fromUTF8(sec(s)->name->name); }
    int getSectionDefaultShowingItemCount(void *) override { return 10; }
    void getSectionItem(void *s, int r, juce::Image &icon, juce::Image *, juce::String &text,
                        juce::String &detail) override
    {
        // A row number without an item leaves text, detail and icon as the caller passed them.
        t_objectinfo *o = sec(s)->marked_item(r);
        if (!o)
            return;
        text = juce::String::fromUTF8(o->name->name);
        symbol *digest = objectinfo_digest(o);
        detail = digest ? juce::String::fromUTF8(digest->name) : juce::String();
        symbol *kind = o->dragrole;
        // pfft and poly patchers share the patcher icon; other roles name their own.
        icon = objectinfo_icon(kind == VEK_SYM("pfft_patcher") || kind == VEK_SYM("poly_patcher") ? VEK_SYM("patcher")
                                                                                                 : kind);
    }
    // A null s or an r without an item changes nothing, so the last selectedname stands after a
    // deselection. The name is set through the attribute and not written straight into the field.
    void selectedRowsChangedInSection(void *s, int r) override
    {
        if (t_objectinfo *o = s ? sec(s)->marked_item(r) : nullptr)
            object_attr_setsym(box, VEK_SYM("selectedname"), o->name);
    }
    void sectionItemClicked(void *s, int r, const juce::MouseEvent &) override { selectedRowsChangedInSection(s, r); }
    void sectionItemDoubleClicked(void *s, int r, const juce::MouseEvent &) override
    {
        t_objectinfo *o = sec(s)->marked_item(r);
        t_jdrag *d = o ? jdrag_new() : nullptr;
        if (!d)
            return;
        jdrag_addsource(d, (object *)o);
        object_notify(box, VEK_SYM("fakedrag"), d); /* the shared drag: it stays */
    }
    bool paintSectionRowItem(void *s, int r, juce::Graphics &g, int w, int h, bool selected) override
    {
        juce::Image icon;
        juce::String text, detail;
        getSectionItem(s, r, icon, nullptr, text, detail);
        reflist_paintrow(g, w, h, selected, (r & 1) != 0, getSectionItemFont(s, r), icon, text, detail);
        return true;
    }
    juce::String headerTitle(void *s) override
    {
        return getSectionHeaderName(s) + " (" + juce::String(sec(s)->marked) + ")";
    }
    bool paintSectionHeader(void *s, juce::Graphics &g, int w, int h, bool selected) override
    {
        const juce::String title = headerTitle(s);
        const juce::String more = sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String();
        if (VekLookAndFeel *look = VekLookAndFeel::getDefault())
            look->paintSectionHeader(g, w, h, selected, title, true, isSectionOpen(s), getSectionHeaderFont(s), more,
                                     true);
        return true;
    }
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    juce::String getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        // Only the first selected row is described: with rows 2 and 5 selected, the text is that
        // of row 2.
        return rows.isEmpty() ? juce::String() : objectinfo_dragtext(sec(s)->marked_item(rows[0]));
    }

    t_querylist *box;
};

void *ql_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_querylist *)reflist_newbox(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // The sections must exist before a view asks for them. selectedname gets its empty default
    // before the dictionary is applied, so that a saved value can replace it.
    make_sections();
    x->selectedname = VEK_SYM("");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void ql_free(t_querylist *x)
{
    jbox_free(&x->box);
    x->component = nullptr;
}

// Keeps the text in the box's field, marks the shared sections by it and then refreshes the list
// of this box. The refresh has to come last, because the model answers row counts from the marks.
// A null text counts as empty.
void filter(t_querylist *x, char *field, symbol *text, bool startswith)
{
    reflist_copytext(field, text ? text->name : "");
    if (s_sections)
        refsections_filter(*s_sections, field, startswith, false);
    if (x->component) {
        x->component->list().updateContent();
        x->component->repaint();
    }
}

void ql_contains(t_querylist *x, symbol *text) { filter(x, x->contains, text, false); }
void ql_startswith(t_querylist *x, symbol *text) { filter(x, x->startswith, text, true); }

// The array is allocated here and not kept, so the caller has to free it. If the allocation fails,
// names is null and count stays 0.
void ql_getcategories(t_querylist *, long *count, symbol ***names)
{
    *count = 0;
    *names = (symbol **)sysmem_newptr(13 * (long)sizeof(symbol *));
    for (long i = 0; *names && i < 13; ++i)
        (*names)[(*count)++] = gensym(kSections[i]);
}

void ql_scrolltocategory(t_querylist *x, symbol *name)
{
    if (!x->component || !s_sections)
        return;
    // Symbols are compared by address, so name must be the interned symbol, as gensym("midi")
    // gives it.
    for (auto &s : *s_sections)
        if (s->name == name)
            x->component->list().scrollToSectionHeader(s.get());
}

// The component must be stored before the filter runs, since filter refreshes through
// x->component. The empty text marks all items, which gives the new view full sections and clears
// what startswith held.
void ql_newpatcherview(t_querylist *x, object *view)
{
    x->component = new RefListComponent(std::make_unique<QueryList>(x));
    reflist_contain(&x->box, view, x->component);
    ql_startswith(x, VEK_SYM(""));
}

void ql_freepatcherview(t_querylist *, object *) {}

/* ---- querykind ---- */

struct t_querykind {
    object ob;
    void *context;
    symbol *label;
    // Gets this object and a place for its result, and returns zero on success. Through the object
    // it can reach context and extra.
    querykind_fn query;
    void *extra;
};

vekclass *s_kind = nullptr;

void *qk_new(void *context, symbol *label, querykind_fn query, void *extra)
{
    auto *x = (t_querykind *)object_alloc(s_kind);
    if (!x)
        return nullptr;
    x->context = context;
    x->label = label;
    x->query = query;
    x->extra = extra;
    return x;
}

// Turns one field of the first n records into a new array of symbols. A null string becomes the
// empty symbol, so callers need not test the entries, but the array itself is null if it could not
// be allocated.
symbol **column(object *result, long n, long field)
{
    auto **out = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    for (long i = 0; out && i < n; ++i) {
        const char *s = db_result_string(result, i, field);
        out[i] = gensym(s ? s : "");
    }
    return out;
}

// Field 0 fills names and field 1 fills roles in the same record order, so with 3 records count is
// 3 and roles[2] belongs to names[2]. With no query, a failed one, no records or null names, count
// is 0 and neither array is written; callers must look at count first.
void qk_execute(t_querykind *x, long *count, symbol ***names, symbol ***roles)
{
    object *result = nullptr;
    const long failed = x->query ? x->query((object *)x, &result) : -1;
    *count = 0;
    if (!failed && result) {
        const long n = db_result_numrecords(result);
        if (n > 0 && names) {
            *names = column(result, n, 0);
            if (roles)
                *roles = column(result, n, 1);
            *count = *names ? n : 0;
        }
    }
    // Also reached after a failed query, so a result it left behind is freed too.
    if (result)
        object_free(result);
}

void qk_getlabel(t_querykind *x, symbol **out)
{
    if (out)
        *out = x->label;
}

} // namespace

VEK_BEGIN_C
void querylist_initclass(void)
{
    if (s_class)
        return;
    objectinfo_initclass();
    vekclass *c = class_new("querylist", (method)ql_new, (method)ql_free, sizeof(t_querylist), nullptr, ATOM_GIMME, 0);
    reflist_boxclass(c);
    class_addmethod(c, (method)ql_contains, "perform_filter_contains", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)ql_startswith, "perform_filter_startswith", ATOM_DEFSYM, 0);
    const std::pair<method, const char *> cant[] = {
        {(method)ql_getcategories, "getcategories"},
        {(method)ql_scrolltocategory, "scrolltocategory"},
        {(method)ql_newpatcherview, "newpatcherview"},
        {(method)ql_freepatcherview, "freepatcherview"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // With no getter or setter given, these attributes are read and written directly at the
    // offset. The type name must therefore fit the field, as float64 fits the double scrollpos.
    auto offset = [&](const char *name, const char *type, long off) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, off));
    };
    offset("selectedname", "symbol", (long)offsetof(t_querylist, selectedname));
    offset("fontname", "symbol", (long)offsetof(t_querylist, fontname));
    offset("scrollpos", "float64", (long)offsetof(t_querylist, scrollpos));
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

void querykind_initclass(void)
{
    // qk_new allocates from s_kind, so this has to run before the first querykind is made.
    if (s_kind)
        return;
    vekclass *c = class_new("querykind", (method)qk_new, nullptr, sizeof(t_querykind), nullptr, ATOM_CANT, 0);
    class_addmethod(c, (method)qk_execute, "execute", ATOM_CANT, 0);
    class_addmethod(c, (method)qk_getlabel, "getlabel", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_kind = c;
}
VEK_END_C
