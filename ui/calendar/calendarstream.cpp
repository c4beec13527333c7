/* The calendar stream box and its data model (see the header). */
#include "ui/calendar/calendarstream.h"
#include "ui/calendar/calendarwindow.h"

#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_files.h"
#include "ui/widgets/CalendarItems.h"

#include <cstddef>
#include <set>
#include <vector>

namespace {

// Shows the calendar's events in a box as a tree, grouped under headers by age. A data model
// copies the events into one list per category, and the tree component asks that model for its
// rows by category and index. When the calendar reports a change, the model refills its lists and
// then tells the box to refresh, which rebuilds the tree. The component is made when a patcher
// view is made, so the box must cope with having none. The order of these names is both the
// display order and the priority when an event fits several categories.
const char *const kCategories[] = {"today",    "yesterday", "2daysago",   "3daysago",   "4daysago",      "5daysago",
                                   "6daysago", "7daysago",  "last2weeks", "last30days", "morethan30days"};
// Must equal the number of names above, as it sizes the model's lists and bounds the loops over
// them.
constexpr int kCount = 11;

// The calendar and owner are borrowed; lists is an owned array of kCount vectors. It is made with
// new because object_alloc runs no C++ constructors.
struct t_streammodel {
    object ob;
    object *calendar;
    object *owner;
    std::vector<CalendarEvent> *lists; /* copies: the calendar's own move as it changes */
};

class CalendarStreamComponent;

// The component is held through a SafePointer, which turns null when JUCE deletes the component,
// so component_of never returns a dead one. The box owns the SafePointer and the model.
struct t_calendarstream {
    _jbox box;
    CalendarStreamHeaderItem *root;
    juce::Component::SafePointer<CalendarStreamComponent> *component;
    t_streammodel *model;
    symbol *dragrole, *name;
    object *view;
    object *calendar;
};

vekclass *s_box, *s_model;

// Symbols are compared by pointer, which works because gensym gives the same symbol for the same
// text. An unknown or null category gives -1.
long category_index(symbol *s)
{
    for (int i = 0; i < kCount; i++)
        if (s == gensym(kCategories[i]))
            return i;
    return -1;
}

void model_update(t_streammodel *x)
{
    // Shared by all categories, so an event goes only into the first one that returns it: one
    // found under both 7daysago and last2weeks stays in 7daysago. The time is the key, so events
    // with equal times count as one.
    std::set<t_atom_ulong> placed;
    for (int c = 0; c < kCount; c++) {
        std::vector<CalendarEvent> &list = x->lists[c];
        list.clear();
        for (const CalendarEvent *e : calendar_rangeevents(gensym(kCategories[c])))
            if (placed.insert(e->time).second)
                list.push_back(*e);
    }
}

// Returns null for an unknown category or an index out of range. The pointer leads into the
// model's lists and holds only until the next model_update.
const CalendarEvent *model_event(t_streammodel *x, void *category, long index)
{
    const long c = category_index((symbol *)category);
    if (c < 0 || index < 0 || index >= (long)x->lists[c].size())
        return nullptr;
    return &x->lists[c][(size_t)index];
}

// Counts empty categories too; the tree leaves those out itself.
long model_numcategories(t_streammodel *) { return kCount; }
void *model_categoryreference(t_streammodel *, long i) { return i >= 0 && i < kCount ? gensym(kCategories[i]) : nullptr; }
long model_numitems(t_streammodel *x, symbol *category)
{
    const long c = category_index(category);
    return c < 0 ? 0 : (long)x->lists[c].size();
}
// The name points into the stored event, so callers must not keep it past the next update. Both
// outputs stay untouched when there is no such event.
void model_item(t_streammodel *x, void *category, long index, const char **name, symbol **kind, void *)
{
    if (const CalendarEvent *e = model_event(x, category, index)) {
        *name = e->name.c_str();
        *kind = e->filekind;
    }
}
void model_headername(t_streammodel *, symbol *category, const char **text)
{
    const char *found = nullptr;
    // Falls back to the category's own name when the lookup gives no text. A null category leaves
    // the output as it was.
    if (category && localize_lookupstring(gensym("datenames"), category, &found) == 0 && found)
        *text = found;
    else if (category)
        *text = category->name;
}
void model_headericon(t_streammodel *, const char **text) { *text = ""; }
// A single click does nothing; files open on a double click.
void model_clicked(t_streammodel *, void *, long) {}
void model_doubleclicked(t_streammodel *x, void *category, long index)
{
    const CalendarEvent *e = model_event(x, category, index);
    if (!e)
        return;
    t_fourcc type = 0;
    fileformat_symtofiletype(e->type, &type);
    short path = 0;
    char file[VEK_FILENAME_MAX] = "";
    // An event whose path cannot be resolved is passed over silently.
    if (path_frompathname(e->pathname.c_str(), &path, file) == 0)
        recent_openfile(file, path, type);
}
long model_dragdescription(t_streammodel *, void *, long, symbol **, symbol **) { return 0; }

void model_notify(t_streammodel *x, symbol *, symbol *msg, void *sender, void *)
{
    // Both message and sender are checked, so other notifications do not cause a rebuild.
    if (msg == VEK_SYM("modified") && sender == x->calendar) {
        // The lists must be refilled before the refresh, because the box rebuilds its tree from
        // them at once.
        model_update(x);
        object_method(x->owner, VEK_SYM("refresh"));
    }
}

t_streammodel *model_new(object *owner)
{
    auto *x = (t_streammodel *)object_alloc(s_model);
    // stream_new checks that this symbol has an object bound before it makes a model.
    x->calendar = (object *)VEK_SYM("##calhack##")->thing;
    x->owner = owner;
    x->lists = new std::vector<CalendarEvent>[kCount];
    object_attach_byptr(x, x->calendar);
    model_update(x);
    return x;
}

void model_free(t_streammodel *x)
{
    // Detached before the lists are deleted, so no calendar change can reach a model without them.
    object_detach_byptr(x, x->calendar);
    delete[] x->lists;
}

class CalendarStreamComponent : public juce::Component {
public:
    CalendarStreamComponent(t_calendarstream *box, object *view) : box_(box), view_(view)
    {
        // The root stands for no category and is hidden below, so the category headers appear as
        // the top level.
        root_ = std::make_unique<CalendarStreamHeaderItem>((object *)box->model, nullptr);
        root_->setDrawsInLeftMargin(false);
        tree_.setIndentSize(0);
        tree_.setDefaultOpenness(true);
        tree_.setRootItem(root_.get());
        tree_.setRootItemVisible(false);
        tree_.setMultiSelectEnabled(false);
        tree_.setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colour(0xFF4682B4));
        addAndMakeVisible(tree_);
        // A hidden root still has to be open, or its children would not be shown.
        root_->setOpen(true);
        regenerate();
    }
    ~CalendarStreamComponent() override
    {
        // A TreeView does not own its root item, and root_ is destroyed before tree_ because it is
        // declared later. Clearing the root first keeps the tree from pointing at a deleted item.
        tree_.setRootItem(nullptr);
    }
    void paint(juce::Graphics &) override {}
    void resized() override { tree_.setBounds(getLocalBounds()); }
    void regenerate()
    {
        // Deletes the old headers and, with them, their items. The tree owns whatever addSubItem
        // receives, so the new items below need no delete.
        root_->clearSubItems();
        object *m = (object *)box_->model;
        const long n = (long)(t_ptr_int)object_method(m, VEK_SYM("getnumcategories"));
        for (long i = 0; i < n; i++) {
            void *category = object_method(m, VEK_SYM("getcategoryreference"), (void *)(t_ptr_int)i);
            const long items = (long)(t_ptr_int)object_method(m, VEK_SYM("getnumitemsforcategory"), category);
            // Empty categories get no header: with 2 events today, none yesterday and 1 two days
            // ago, the tree has two headers and three items.
            if (items <= 0)
                continue;
            auto *header = new CalendarStreamHeaderItem(m, category);
            header->setDrawsInLeftMargin(false);
            root_->addSubItem(header);
            // Items refer to events by category and index, so they match the model only until its
            // lists change, and stream_refresh must then rebuild them.
            for (long k = 0; k < items; k++)
                header->addSubItem(new CalendarItem(this, m, category, (int)k));
        }
        root_->treeHasChanged();
    }
    juce::TreeView &tree() { return tree_; }
    CalendarStreamHeaderItem *root() { return root_.get(); }

private:
    t_calendarstream *box_;
    object *view_;
    juce::TreeView tree_;
    std::unique_ptr<CalendarStreamHeaderItem> root_;
};

// Null before a view has been made and again after the component is deleted.
CalendarStreamComponent *component_of(t_calendarstream *x) { return x->component ? x->component->getComponent() : nullptr; }

// The view receives the component; the box keeps only a SafePointer and does not delete it. The
// component's constructor already fills the tree, so the model must exist by now.
void stream_newpatcherview(t_calendarstream *x, object *view)
{
    auto *c = new CalendarStreamComponent(x, view);
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    *x->component = c;
    x->root = c->root();
}

void stream_freepatcherview(t_calendarstream *, object *) {}

void stream_vis(t_calendarstream *x, object *view)
{
    object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    // Remembered so that stream_free can detach if the box is freed while still visible.
    // stream_invis clears it, which prevents a second detach.
    x->view = view;
}

void stream_invis(t_calendarstream *x, object *view)
{
    object_detach_byptr(x, view);
    x->view = nullptr;
}

void stream_size(t_calendarstream *x, double h)
{
    // Stored outside the box, so it is not a setting of this stream alone. It is set before
    // treeHasChanged makes the tree update its layout.
    s_calendarstream_height = h;
    if (CalendarStreamComponent *c = component_of(x))
        c->root()->treeHasChanged();
    jbox_redraw(&x->box);
}

void stream_refresh(t_calendarstream *x)
{
    // Without a component nothing is lost, as a new one reads the model when it is built.
    if (CalendarStreamComponent *c = component_of(x))
        c->regenerate();
    jbox_redraw(&x->box);
}

void stream_getname(t_calendarstream *x, symbol **out)
{
    if (out)
        *out = x->name;
}
// Null becomes the empty symbol, so the name is never null.
void stream_setname(t_calendarstream *x, symbol *s) { x->name = s ? s : VEK_SYM(""); }

void *stream_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    // No box is made without a calendar, since the model attaches to it.
    if (!d || !VEK_SYM("##calhack##")->thing)
        return nullptr;
    auto *x = (t_calendarstream *)object_alloc(s_box);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Allocated separately because object_alloc does not construct C++ members.
    x->component = new juce::Component::SafePointer<CalendarStreamComponent>;
    x->root = nullptr;
    x->view = nullptr;
    x->calendar = nullptr;
    x->model = model_new((object *)x);
    attr_dictionary_process(x, d);
    x->name = x->dragrole = VEK_SYM("");
    jbox_ready(&x->box);
    return x;
}

void stream_free(t_calendarstream *x)
{
    // A view is set only between patcherview_vis and patcherview_invis, the time in which the box
    // is attached to it.
    if (x->view)
        object_detach_byptr(x, x->view);
    jbox_free(&x->box);
    delete x->component;
    // Freeing the model runs model_free, which detaches it from the calendar, so later changes no
    // longer lead to a refresh of this box.
    if (x->model)
        object_free(x->model);
}

} // namespace

// Gives null for a null object, a box of another class or a stream without a component. The tree
// belongs to the component, so the pointer must not outlive it.
juce::TreeView *calendarstream_treeview(object *box)
{
    if (!box || object_classname(box) != VEK_SYM("calendarstream"))
        return nullptr;
    CalendarStreamComponent *c = component_of((t_calendarstream *)box);
    return c ? &c->tree() : nullptr;
}

VEK_BEGIN_C

void calendarstream_initclass(void)
{
    if (s_box)
        return;
    calendarwindow_initclass();
    // Has no constructor method, as models are made only by model_new.
    vekclass *m = class_new("calendarstream_datamodel", nullptr, (method)model_free, sizeof(t_streammodel), nullptr, 0L);
    // The tree component calls the model by these names, so a renamed entry must be changed there
    // as well.
    const std::pair<method, const char *> methods[] = {
        {(method)model_numcategories, "getnumcategories"},
        {(method)model_categoryreference, "getcategoryreference"},
        {(method)model_numitems, "getnumitemsforcategory"},
        {(method)model_item, "getitemincategory"},
        {(method)model_headername, "getcategoryheadername"},
        {(method)model_headericon, "getcategoryheadericon"},
        {(method)model_clicked, "categoryitemclicked"},
        {(method)model_doubleclicked, "categoryitemdoubleclicked"},
        {(method)model_dragdescription, "getdragdescription"},
        {(method)model_notify, "notify"},
    };
    for (const auto &e : methods)
        class_addmethod(m, e.first, e.second, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), m);
    s_model = m;

    vekclass *c = class_new("calendarstream", (method)stream_new, (method)stream_free, sizeof(t_calendarstream), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_calendarstream, dragrole)));
    class_addattr(c, attr_offset_new("calendar", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_calendarstream, calendar)));
    class_addmethod(c, (method)stream_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)stream_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)stream_vis, "patcherview_vis", ATOM_CANT, 0L);
    class_addmethod(c, (method)stream_invis, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(c, (method)stream_size, "size", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)stream_refresh, "refresh", 0L);
    class_addmethod(c, (method)stream_getname, "getname", ATOM_CANT, 0L);
    class_addmethod(c, (method)stream_setname, "setname", ATOM_SYM, 0L);
    // The box uses the general handler because calendar changes go to the model, which then sends
    // the box refresh.
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    // Set last and tested at the top, so repeated calls register nothing twice.
    s_box = c;
}

VEK_END_C
