/* The console list box (see vekviewerbox.h). Its list model shows only
 * rows the console model's store holds: "add" offers the new store rows,
 * "clear" rebuilds from the whole store, so a deleted row is never shown. */
#include "ui/console/view/vekviewerbox.h"

#include "patcher/accessors.h"
#include "style/jcolor.h"
#include "ui/console/reveal.h"
#include "ui/console/view/EventViewerComponent.h"
#include "ui/console/view/vekwindowcontroller.h"

#include <algorithm>
#include <cstring>

namespace {

// Null until vekviewerbox_initclass has registered the class. That function uses it as its
// run-once test, and box_new allocates each box from it.
vekclass *s_class;
void (*s_clipboard)(const char *);

// One colour of the box, kept in a table so that three steps agree: the starting value is looked
// up under initial, the attribute called name is linked to the theme colour linked, and offset
// says where in the box the value lies.
struct ColourAttr {
    const char *name, *initial, *linked;
    size_t offset;
};
// The starting and linked names agree except for hilitetext. A colour added here gets its
// attribute, theme lookup and link without further code, but needs a line of its own in
// fallback_colours.
const ColourAttr kColours[] = {
    {"bgcolor", "inspector_background", "inspector_background", offsetof(vekviewerbox, bgcolor)},
    {"stripe2", "refbar_stripe2", "refbar_stripe2", offsetof(vekviewerbox, stripe2)},
    {"errorbg1", "vekwindow_errorbackground", "vekwindow_errorbackground", offsetof(vekviewerbox, errorbg1)},
    {"errorbg2", "vekwindow_errorbackground2", "vekwindow_errorbackground2", offsetof(vekviewerbox, errorbg2)},
    {"warnbg1", "vekwindow_warningbackground1", "vekwindow_warningbackground1", offsetof(vekviewerbox, warnbg1)},
    {"warnbg2", "vekwindow_warningbackground2", "vekwindow_warningbackground2", offsetof(vekviewerbox, warnbg2)},
    {"errortext", "vekwindow_errortext", "vekwindow_errortext", offsetof(vekviewerbox, errortext)},
    {"warntext", "vekwindow_warningtext", "vekwindow_warningtext", offsetof(vekviewerbox, warntext)},
    {"bugtext", "vekwindow_bugtext", "vekwindow_bugtext", offsetof(vekviewerbox, bugtext)},
    {"posttext", "vekwindow_posttext", "vekwindow_posttext", offsetof(vekviewerbox, posttext)},
    {"postobject", "vekwindow_postobject", "vekwindow_postobject", offsetof(vekviewerbox, postobject)},
    {"selectionbg", "vekwindow_selection_background", "vekwindow_selection_background",
     offsetof(vekviewerbox, selectionbg)},
    {"hilitetext", "toolbar_enabled_on", "vekwindow_postobject_hilite", offsetof(vekviewerbox, hilitetext)},
};

_jrgba &colour(vekviewerbox *x, const ColourAttr &a) { return *(_jrgba *)((char *)x + a.offset); }

/* Colours of a theme that has none of these: a light console. */
void fallback_colours(vekviewerbox *x)
{
    x->bgcolor = {0.98, 0.98, 0.98, 1};
    x->stripe2 = {0.93, 0.93, 0.94, 1};
    x->errorbg1 = {1.0, 0.86, 0.86, 1};
    x->errorbg2 = {0.97, 0.82, 0.82, 1};
    x->warnbg1 = {1.0, 0.95, 0.8, 1};
    x->warnbg2 = {0.97, 0.92, 0.76, 1};
    x->errortext = {0.6, 0.0, 0.0, 1};
    x->warntext = {0.45, 0.3, 0.0, 1};
    x->bugtext = {0.4, 0.1, 0.5, 1};
    x->posttext = {0.1, 0.1, 0.1, 1};
    x->postobject = {0.25, 0.25, 0.3, 1};
    x->selectionbg = {0.62, 0.75, 0.95, 1};
    x->hilitetext = {0.2, 0.45, 0.9, 1};
}

// Writes the fallbacks first and then lays the theme over them one colour at a time, so a theme
// that knows only some of the names still leaves no colour unset.
void read_theme_colours(vekviewerbox *x)
{
    fallback_colours(x);
    for (const ColourAttr &a : kColours) {
        _jrgba on;
        if (jcolor_getcolor(gensym(a.initial), &on, nullptr) == VEK_ERR_NONE)
            colour(x, a) = on;
    }
}

void link_theme_colours(vekviewerbox *x)
{
    for (const ColourAttr &a : kColours)
        jcolor_linkcolor(x, gensym(a.name), gensym(a.linked));
}

// Picks a background from the row's type and the parity of its index. Index 0 counts as even, so
// an error at index 4 gets errorbg1 and one at index 5 gets errorbg2. An index with no row behind
// it is striped like an ordinary row.
const _jrgba &row_background(vekviewerbox *x, long index)
{
    Postrow *row = x->model->rowAt((int)index);
    int type = row ? row->type : 0;
    bool odd = index % 2;
    if (type == POST_KIND_ERROR)
        return odd ? x->errorbg2 : x->errorbg1;
    if (type == POST_KIND_WARNING || type == POST_KIND_BUG)
        return odd ? x->warnbg2 : x->warnbg1;
    return odd ? x->stripe2 : x->bgcolor;
}

// The row's type decides, and other is what the remaining types get. It is returned by reference,
// so callers pass a field of the box rather than a temporary.
const _jrgba &type_colour(vekviewerbox *x, long index, const _jrgba &other)
{
    Postrow *row = x->model->rowAt((int)index);
    switch (row ? row->type : 0) {
    case POST_KIND_ERROR: return x->errortext;
    case POST_KIND_WARNING: return x->warntext;
    case POST_KIND_BUG: return x->bugtext;
    default: return other;
    }
}

/* ---- messages ---- */

void box_background(vekviewerbox *x, long index, _jrgba *c) { *c = row_background(x, index); }
void box_textcolor(vekviewerbox *x, long index, _jrgba *c) { *c = type_colour(x, index, x->posttext); }
void box_name_textcolor(vekviewerbox *x, long index, _jrgba *c, _jrgba *hilite)
{
    *c = type_colour(x, index, x->postobject);
    if (hilite)
        *hilite = x->hilitetext;
}

void box_rowdoubleclicked(vekviewerbox *x, long index) { postrow_reveal(x->model->rowAt((int)index)); }

// The enablers of several commands depend on the selection, so the controller is told to have them
// asked again.
void box_selectionchanged(vekviewerbox *x)
{
    if (x->controller)
        object_method(x->controller, VEK_SYM("refreshcommands"));
}

/* Calls f with every list of the box that still exists. */
template <class F> void each_list(vekviewerbox *x, F f)
{
    if (!x->lists)
        return;
    auto &lists = *x->lists;
    // A SafePointer turns null when its component is deleted, so lists whose view has gone are
    // dropped here and nobody has to unregister them.
    lists.erase(std::remove(lists.begin(), lists.end(), nullptr), lists.end());
    // Walks a copy, because f may cause a list to be made or destroyed; the test on each entry
    // catches one that died during the walk.
    for (auto &list : std::vector<juce::Component::SafePointer<EventViewerComponent>>(lists))
        if (list)
            f(*list.getComponent());
}

void scroll_to_end(vekviewerbox *x)
{
    int rows = (int)x->model->shownRows().size();
    if (rows)
        each_list(x, [rows](EventViewerComponent &c) { c.getList().scrollToEnsureRowIsOnscreen(rows - 1); });
}

// New output scrolls the lists when the box's own autoscroll is set or when the controller's now
// attribute is on, which cmd_now toggles.
bool follows(vekviewerbox *x)
{
    return x->autoscroll || (x->controller && object_attr_getchar(x->controller, VEK_SYM("now")));
}

void box_notify(vekviewerbox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Tested first because the other branches reach into the model, which box_new creates after
    // the attributes have been applied.
    if (!x->model) { /* attributes applied while the box is being made */
        jbox_notify(&x->box, s, msg, sender, data);
    } else if (sender == x->console && msg == VEK_SYM("add")) {
        // The order matters: the model takes in the new rows, the refresh tells the lists their
        // new length, and then the last row is one they can scroll to.
        x->model->addNewRows();
        vekviewerbox_refresh(x);
        if (follows(x))
            scroll_to_end(x);
    } else if (sender == x->console && (msg == VEK_SYM("clear") || msg == VEK_SYM("invalidate"))) {
        x->model->updateData();
        // The selection is held as row indexes. After a clear an old index would stand for some
        // other row, so it is dropped; an invalidate keeps it.
        if (msg == VEK_SYM("clear"))
            each_list(x, [](EventViewerComponent &c) { c.getList().deselectAllRows(); });
        vekviewerbox_refresh(x);
    } else if (sender == x->console && msg == VEK_SYM("font")) {
        // The layout has to match the fontdata struct in vekwindowcontroller.cpp, since the data
        // arrives as an untyped pointer. That side sends a null name or a size of -1 for the half
        // that did not change, and vekviewerbox_setfont skips that half.
        struct fontdata {
            symbol *name;
            double size;
        } *f = (fontdata *)data;
        if (f)
            vekviewerbox_setfont(x, f->name, f->size);
    } else if (msg == VEK_SYM("attr_modified") && data) {
        // The font attributes are plain fields with no setter, so this notification is where a
        // change reaches the juce font and the line heights. The box's own values are passed back
        // in to have both recomputed.
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (name == VEK_SYM("fontname") || name == VEK_SYM("fontsize"))
            vekviewerbox_setfont(x, x->fontname, x->fontsize);
        else
            jbox_notify(&x->box, s, msg, sender, data);
    } else if (sender != x->console) {
        jbox_notify(&x->box, s, msg, sender, data);
    }
}

// Rebuilds the rows only when the type really changes, as updateData goes through the whole store.
// The lists are not refreshed here; cmd_showonlyerrors does that next.
void box_showonlyerrors(vekviewerbox *x, long flag)
{
    int type = flag ? 1 : -1;
    if (x->model->filter.type != type) {
        x->model->filter.type = type;
        x->model->updateData();
    }
}

// Edits the filter without applying it; the shown rows change at the next updateData, for instance
// through vekviewerbox_rebuild. With reset the given class replaces the ones before, without it
// the class joins them.
void box_classfilter(vekviewerbox *x, symbol *cls, long reset)
{
    if (reset)
        x->model->filter.classes.clear();
    if (cls && cls != VEK_SYM(""))
        x->model->filter.classes.push_back(cls);
}

// Works on two separate places: single holds one patcher and is set or cleared by assignment,
// while the list takes one entry per add and loses one per removal. The reset empties the list and
// leaves single alone. As with the class filter, the caller rebuilds the rows.
void box_patcherfilter(vekviewerbox *x, object *patcher, long add, long single, long reset)
{
    ConsoleFilter &f = x->model->filter;
    if (reset)
        f.patchers.clear();
    if (!patcher)
        return;
    if (single) {
        f.single = add ? patcher : nullptr;
    } else if (add) {
        f.patchers.push_back(patcher);
    } else {
        auto it = std::find(f.patchers.begin(), f.patchers.end(), patcher);
        if (it != f.patchers.end())
            f.patchers.erase(it);
    }
}

void box_textfilter(vekviewerbox *x, const char *text) { x->model->setTextFilter(juce::String::fromUTF8(text)); }

long box_performfilter(vekviewerbox *x, Postrow *row) { return row && x->model->performFilter(row); }

void box_scrolltoend(vekviewerbox *x) { scroll_to_end(x); }

void box_focus(vekviewerbox *x, bool on)
{
    x->focused = on;
    jbox_redraw(&x->box);
}
void box_focusgained(vekviewerbox *x) { box_focus(x, true); }
void box_focuslost(vekviewerbox *x) { box_focus(x, false); }

// Posts the text to the box's console and adds no row itself: the row shows up when the console
// notifies add, through box_notify.
void post_into(vekviewerbox *x, const char *text)
{
    std::string copy(text);
    vekwindow_poststring(x->console, nullptr, 0, 7, &copy[0]);
}

// Joins the message name and its arguments with one space, so the message set with arguments 1 and
// 2 is posted as set 1 2. The int, float and list methods come through here too.
void box_anything(vekviewerbox *x, symbol *s, long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    std::string line = s ? s->name : "";
    if (argc && atom_gettext(argc, argv, &size, &text, 0) == VEK_ERR_NONE && text && *text)
        line = line.empty() ? std::string(text) : line + " " + text;
    sysmem_freeptr(text);
    post_into(x, line.c_str());
}
void box_list(vekviewerbox *x, symbol *, long argc, atom *argv) { box_anything(x, VEK_SYM(""), argc, argv); }
void box_int(vekviewerbox *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    box_anything(x, VEK_SYM(""), 1, &a);
}
void box_float(vekviewerbox *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    box_anything(x, VEK_SYM(""), 1, &a);
}
void box_bang(vekviewerbox *x) { post_into(x, "bang"); }

// The numbers are the item ids given in box_contextmenu. Cases 4 and 5 gather their rows when the
// item is chosen, not when the menu opened, so rows posted in between are included and rows the
// filter hides are not.
void context_action(vekviewerbox *x, Postrow *row, object *referent, int choice, const std::string &selected)
{
    switch (choice) {
    case 1: postrow_reveal(row); break;
    case 2: postrow_select(row); break;
    case 3:
        // Filtering works through the controller's search rows, so without a controller the item
        // does nothing. The 3 passed on is the search row's criterion, not the menu id.
        if (x->controller)
            vekwindowcontroller_filter_helper((vekwindowcontroller *)x->controller, 3, referent);
        break;
    case 4: vekviewerbox_copyfromrows(x, vekviewerbox_selectbyreferent(x, referent)); break;
    case 5: vekwindow_delete(x->console, vekviewerbox_selectbyreferent(x, referent)); break;
    case 10: console_puttext(selected.c_str()); break;
    default: break;
    }
}

void box_contextmenu(vekviewerbox *x, Postrow *row, long sx, long sy)
{
    if (!x->showcontextmenu)
        return;
    // Taken before the menu opens and kept by value in the callback, so the copy holds what was
    // selected at the click even if the selection changes while the menu is up.
    std::string selected = vekwindow_gettext(vekviewerbox_makeselectedarray(x));
    object *referent = postrow_referent(row);
    juce::PopupMenu menu;
    if (referent) {
        menu.addItem(1, str_tr("Show This Object"));
        menu.addItem(3, str_tr("Filter By This Object"));
        menu.addItem(4, str_tr("Copy All Output By This Object"));
        menu.addItem(5, str_tr("Delete All Output By This Object"));
        if (!selected.empty())
            menu.addItem(10, str_tr("Copy Selected Text"));
    } else if (!selected.empty()) {
        menu.addItem(10, str_tr("Copy Selected Text"));
    } else {
        return;
    }
    // A 10 by 10 area that ends at the click's height: a click at 300, 200 gives x 300, y 190 and
    // bottom 200.
    juce::Rectangle<int> below((int)sx, (int)sy - 10, 10, 10);
    object *target = (object *)x;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(below),
                       [x, target, row, referent, selected](int choice) {
                           // The menu answers later, when the box may have been freed, so target
                           // is checked before x is used. A choice of 0 means the menu was
                           // dismissed.
                           if (object_valid(target) && choice)
                               context_action(x, referent ? row : nullptr, referent, choice == 6 ? 10 : choice,
                                              selected);
                       });
}

// Marks obj in the window's current tab and takes the mark off the previous one. The box remembers
// what is marked and the handle of the mark, so asking for the same object again does nothing, and
// passing null just removes the mark.
void box_tinge(vekviewerbox *x, object *obj)
{
    if (!x->controller || obj == x->tinged)
        return;
    object *root = (object *)object_attr_getobj(x->controller, VEK_SYM("rootpatcherview"));
    if (!root)
        return;
    void *view = zgetfn(root, VEK_SYM("currenttabpatcherview")) ? object_method(root, VEK_SYM("currenttabpatcherview"))
                                                                  : nullptr;
    if (!view) {
        x->tinged = nullptr;
        return;
    }
    // The old mark is faded with its own handle before the handle is overwritten; afterwards there
    // would be no way to name it.
    if (x->tingehandle && zgetfn(view, VEK_SYM("fadetinge")))
        object_method(view, VEK_SYM("fadetinge"), x->tingehandle, (void *)-1);
    x->tinged = nullptr;
    x->tingehandle = nullptr;
    // An object is marked only if it still exists and lies in the patcher this view shows.
    // Otherwise tinged stays null, so the next call with the same object tries again.
    if (obj && object_valid(obj) && object_patcher(obj) == patcherview_get_patcher(view)) {
        atom a;
        atom_setobj(&a, obj);
        if (zgetfn(view, VEK_SYM("tinge")))
            x->tingehandle = object_method(view, VEK_SYM("tinge"), (void *)1, &a, nullptr, (void *)0, (void *)0,
                                           (void *)1);
        x->tinged = obj;
    }
}

/* The view's component of this box owns the list it is handed. */
void box_newpatcherview(vekviewerbox *x, object *view)
{
    if (!view || !zgetfn(view, VEK_SYM("setcontainedcomponent")) || !zgetfn(view, VEK_SYM("boxcomponent")))
        return;
    juce::Component *holder = nullptr;
    object_method(view, VEK_SYM("boxcomponent"), x, &holder);
    if (!holder)
        return;
    object_method(view, VEK_SYM("setcontainedcomponent"), x, vekviewerbox_makecomponent(x));
    if (auto *c = (vekwindowcontroller *)x->controller) {
        box_showonlyerrors(x, c->showonlyerrors);
        if (x->model->getShowTimes() != (c->showtimestamps != 0))
            x->model->setShowTimes(c->showtimestamps);
    }
}

void refresh_task(vekviewerbox *x, symbol *, long, atom *) { vekviewerbox_refresh(x); }
void box_patcherview_vis(vekviewerbox *x, object *) { defer_low(x, (method)refresh_task, nullptr, 0, nullptr); }
// Nothing to undo: the view's component deletes the list, and its entry in lists turns null by
// itself.
void box_freepatcherview(vekviewerbox *, object *) {}

void *box_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    vekviewerbox *x = (vekviewerbox *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_COLOR | BOXFLAG_FONTATTR, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    /* the rows are a component that paints itself into the window's
     * picture: a picture of the box would hold them a second time */
    object_attr_setlong(x, VEK_SYM("useimagebuffer"), 0);
    // Later steps override earlier ones: built-in font and theme colours first, then the values
    // stored in the dictionary, and last the links to the theme.
    x->fontname = gensym("Arial");
    x->fontsize = 12;
    read_theme_colours(x);
    attr_dictionary_process(x, d);
    link_theme_colours(x);
    // globalvekwindow is known only now that the dictionary has been applied. The shared console
    // is borrowed; a private one belongs to this box, and box_free frees it.
    if (x->globalvekwindow) {
        vekwindow_initclass();
        x->console = s_vekwindow_instance;
    } else {
        x->console = vekwindow_new();
        x->box.b_drawfirstin = 1;
    }
    x->model = new VekWindowEventViewerModel(x->console, (object *)x);
    x->lists = new std::vector<juce::Component::SafePointer<EventViewerComponent>>();
    vekviewerbox_setfont(x, x->fontname, x->fontsize);
    object_attach_byptr_register(x, x->console, VEK_SYM("nobox"));
    jbox_ready(&x->box);
    return x;
}

void box_free(vekviewerbox *x)
{
    // backref is the address of this box's component field, so it must not outlive the box.
    if (x->component)
        x->component->backref = nullptr; /* its view or window frees it */
    x->component = nullptr;
    delete x->lists;
    x->lists = nullptr;
    delete x->model;
    x->model = nullptr;
    if (x->console) {
        object_detach_byptr(x, x->console);
        if (!x->globalvekwindow)
            object_free(x->console);
    }
    jbox_free(&x->box);
}

void add_colour_attrs(vekclass *c)
{
    for (const ColourAttr &a : kColours) {
        class_addattr(c, attr_offset_array_new(a.name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)a.offset));
        class_attr_addattr_parse(c, a.name, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.name, "paint", VEK_SYM("long"), 0, "1");
    }
}

void add_attrs(vekclass *c)
{
    add_colour_attrs(c);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(vekviewerbox, fontname)));
    class_addattr(c, attr_offset_new("fontsize", VEK_SYM("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(vekviewerbox, fontsize)));
    for (const char *name : {"fontname", "fontsize"}) {
        class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "fontname", "default", VEK_SYM("atom"), 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", VEK_SYM("atom"), 0, "10.");
    const std::pair<const char *, size_t> chars[] = {{"showcontextmenu", offsetof(vekviewerbox, showcontextmenu)},
                                                     {"globalvekwindow", offsetof(vekviewerbox, globalvekwindow)},
                                                     {"focused", offsetof(vekviewerbox, focused)},
                                                     {"autoscroll", offsetof(vekviewerbox, autoscroll)}};
    for (const auto &ch : chars)
        class_addattr(c, attr_offset_new(ch.first, VEK_SYM("char"), 0, nullptr, nullptr, (long)ch.second));
}

void add_methods(vekclass *c)
{
    const std::pair<method, const char *> cant[] = {
        {(method)box_newpatcherview, "newpatcherview"},   {(method)box_patcherview_vis, "patcherview_vis"},
        {(method)box_freepatcherview, "freepatcherview"}, {(method)box_rowdoubleclicked, "rowdoubleclicked"},
        {(method)box_selectionchanged, "selectionchanged"}, {(method)box_background, "background"},
        {(method)box_textcolor, "textcolor"},             {(method)box_name_textcolor, "name_textcolor"},
        {(method)box_notify, "notify"},                   {(method)box_showonlyerrors, "showonlyerrors"},
        {(method)box_classfilter, "classfilter"},         {(method)box_patcherfilter, "patcherfilter"},
        {(method)box_textfilter, "textfilter"},           {(method)box_contextmenu, "contextmenu"},
        {(method)box_tinge, "tinge"},                     {(method)box_performfilter, "performfilter"},
        {(method)box_scrolltoend, "scrolltoend"},         {(method)box_focusgained, "focusgained"},
        {(method)box_focuslost, "focuslost"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)box_bang, "bang", 0L);
    class_addmethod(c, (method)box_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)box_float, "float", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)box_list, "list", ATOM_GIMME, 0L);
    class_addmethod(c, (method)box_anything, "anything", ATOM_GIMME, 0L);
}

void system_clipboard(const char *text) { juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text)); }

} // namespace

void vekviewerbox_initclass()
{
    if (s_class)
        return;
    vekclass *c = class_new("vekviewerbox", (method)box_new, (method)box_free, sizeof(vekviewerbox), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x142000);
    add_attrs(c);
    add_methods(c);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

// Returns a list the caller must give an owner, such as a view's component or ConsoleWindow. An
// older list loses its backref, because component now stands for the new one, but it stays in
// lists and keeps getting updates.
EventViewerComponent *vekviewerbox_makecomponent(vekviewerbox *x)
{
    if (x->component)
        x->component->backref = nullptr;
    auto *c = new EventViewerComponent(x->model);
    x->component = c;
    c->backref = &x->component;
    if (x->lists)
        x->lists->emplace_back(c);
    return c;
}

// Reads the selection of the newest list, not of others that show the same rows; while no list
// exists the result is empty.
std::vector<Postrow *> vekviewerbox_makeselectedarray(vekviewerbox *x)
{
    std::vector<Postrow *> rows;
    if (!x->component)
        return rows;
    juce::SparseSet<int> selected = x->component->getList().getSelectedRows();
    // SparseSet counts and indexes single values, not ranges: with rows 2, 3 and 7 selected the
    // size is 3 and selected[2] is 7.
    for (int i = 0; i < selected.size(); i++)
        if (Postrow *row = x->model->rowAt(selected[i]))
            rows.push_back(row);
    return rows;
}

std::vector<Postrow *> vekviewerbox_selectbyreferent(vekviewerbox *x, object *obj)
{
    std::vector<Postrow *> rows;
    for (Postrow *row : x->model->shownRows())
        if (postrow_referent(row) == obj)
            rows.push_back(row);
    return rows;
}

void vekviewerbox_copyfromrows(vekviewerbox *, const std::vector<Postrow *> &rows)
{
    std::string text = vekwindow_gettext(rows);
    if (!text.empty())
        console_puttext(text.c_str());
}

void vekviewerbox_reveal(vekviewerbox *x)
{
    std::vector<Postrow *> rows = vekviewerbox_makeselectedarray(x);
    if (!rows.empty())
        postrow_reveal(rows.front());
}

void vekviewerbox_clearfilterlist(vekviewerbox *x) { x->model->filter.clearLists(); }

// A null name or a size of 0 or less leaves that part as it is, so a caller can change one of the
// two. The model has to exist, as it holds the juce font.
void vekviewerbox_setfont(vekviewerbox *x, symbol *name, double size)
{
    if (name)
        x->fontname = name;
    if (size > 0)
        x->fontsize = size;
    x->model->setFont(juce::Font(juce::String::fromUTF8(x->fontname->name), (float)x->fontsize, juce::Font::plain));
    // One and a half times the font's height, cut to a whole number: a height of 13.5 gives 20.
    const int height = (int)(1.5f * x->model->getFont().getHeight());
    each_list(x, [height](EventViewerComponent &c) { c.getList().setLineHeight(height); });
    vekviewerbox_refresh(x);
    each_list(x, [](EventViewerComponent &c) { c.repaint(); });
}

// Brings every live list in line with the model's shown rows; it does not filter anew, which is
// the work of updateData. Without a live list it stops early and skips recalculateLastRow.
void vekviewerbox_refresh(vekviewerbox *x)
{
    bool shown = false;
    each_list(x, [&shown](EventViewerComponent &) { shown = true; });
    if (!shown)
        return;
    x->model->recalculateLastRow();
    const int rows = (int)x->model->shownRows().size();
    each_list(x, [rows](EventViewerComponent &c) {
        c.forgetMouseRow();
        juce::IrregularListBox &list = c.getList();
        list.updateContent();
        if (rows)
            list.repaintRow(rows - 1);
    });
}

void vekviewerbox_rebuild(vekviewerbox *x)
{
    x->model->updateData();
    vekviewerbox_refresh(x);
}

void console_setclipboard(void (*put)(const char *)) { s_clipboard = put; }

void console_puttext(const char *text) { (s_clipboard ? s_clipboard : system_clipboard)(text); }
