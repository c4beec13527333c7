/* The patcher browser (see the header). The browser holds the last results
 * dictionary of the model and answers every row question from it, so a row
 * beyond the list is simply no record. The result boxes find the browser
 * through the bound object of "__patcherbrowser__", set just before they
 * are made. One table maps each host view to its browser. */
#include "browser/slideout/patcherbrowser.h"

#include "browser/owners/categoryowner.h"
#include "browser/slideout/PlayCircleComponent.h"
#include "environment/builtinprefs.h"
#include "kernel/atom.h"
#include "kernel/atomarray.h"
#include "kernel/attr.h"
#include "kernel/charset.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/sysmem.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/drag/jdrag.h"
#include "ui/menus/jmenu.h"
#include "ui/patcherview/patcherview.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Goes through t_atom_long so the number has the full width of a message argument before it is
// passed as a pointer.
#define ASLONG(n) ((void *)(t_atom_long)(n))

// One open browser over one host view. pb_new sets only searchtext, extra, pendingsub and draggers
// and counts on the rest starting at zero. The browser frees tabs, extra, saved, the draggers and
// the patcher; owner and hostview are borrowed, and the boxes go with the patcher.
struct t_patcherbrowser {
    object ob;
    _jpatcher *patcher;
    object *view;
    object *hostview;
    _jbox *title;
    _jbox *results;
    _jbox *filtertabs;
    _jbox *search;
    _jbox *details;
    // The category's key, which is also the symbol of its view command. It is null once
    // forget_patcher has run.
    symbol *category;
    symbol *searchtext;
    _jbox *divider;
    symbol *name_space;
    object *dblistener;
    _jbox *gridlabel, *gridindicator, *gridclick, *listlabel, *listindicator, *listclick;
    // Held by a retained reference. The records handed out by record_at point into it, so they
    // last only until the next "results" notice replaces it.
    _dictionary *resultsdict;
    // The part of the query that the owner supplies for the chosen tab and subcategory. It may be
    // null, and pb_sendquery then sends an empty dictionary in its place.
    _dictionary *extra;
    object *owner;
    _dictionary *tabs;
    long defaulttab;
    // The selection carried over a change between list and grid, kept from switch_mode until the
    // new box reports "results_refreshed".
    atom *saved;
    long savedcount;
    // Index into the selected tab's subcategories. 0 is the plain tab, whose label is shown
    // without a suffix.
    long subcategory;
    // A subcategory that restore_tab leaves for the next ft_itemselected to pick up; -1 means none
    // is waiting.
    long pendingsub;
    // Set once the view has been narrowed for a drag. From then on the mouse release closes the
    // browser.
    char shrunk;
    char viewcontrol;
    // Set while ft_submenupopup is waiting in its menu, so that a click meanwhile does not free
    // the browser under it.
    char submenuopen;
    std::vector<object *> *draggers;
};

// What a dragged or double-clicked row becomes. It keeps its own copies of the symbols, so a later
// results dictionary does not change what is being dragged.
struct t_browserdragger {
    object ob;
    object *browser;
    long row;
    symbol *kind;
    symbol *filename;
    symbol *dragname;
};

vekclass *s_class = nullptr, *s_dragger = nullptr;
std::map<object *, t_patcherbrowser *> *s_instances = nullptr;
// The last tab, subcategory and search text of each category, keyed by tabkey. It is shared by the
// browsers and outlives each of them, so a reopened browser can start where the last one stopped.
_dictionary *s_selectedtabs = nullptr;
object *s_model = nullptr;
symbol *s_controller = nullptr;

// Makes the one shared model on first use. pb_notify compares senders with s_model, so the model
// should be reached through here and not created elsewhere.
object *model()
{
    if (!s_model)
        s_model = (object *)object_new(gensym("nobox"), gensym("browsermodel"));
    return s_model;
}

object *boxobj(_jbox *b) { return b ? (object *)jbox_get_object(b) : nullptr; }

_jrgba colour(const char *name)
{
    // Both start as transparent black, which is what the caller gets if the lookup writes nothing.
    // Only the first of the two colours is used.
    _jrgba on = {0, 0, 0, 0}, off = {0, 0, 0, 0};
    jcolor_getcolor(gensym(name), &on, &off);
    return on;
}

/* The frame of the host view's window, or null. */
PatcherFrameComponent *frame_of(object *view)
{
    if (!view)
        return nullptr;
    juce::Component *frame = nullptr;
    object_method(view, gensym("getframecomponent"), &frame);
    // A view nested in another may have no frame of its own, so its root view is asked next. The
    // test against view avoids asking the same object twice.
    if (!frame)
        if (object *root = (object *)patcherview_get_rootview(view); root && root != view)
            object_method(root, gensym("getframecomponent"), &frame);
    // The cast gives null both for no component and for a frame of another class, so callers need
    // one test only.
    return dynamic_cast<PatcherFrameComponent *>(frame);
}

// Puts this browser's click screen over the host window or takes it away. Its own screen is
// removed first in both cases, so switching on twice does not stack two; a screen owned by another
// object is not removed.
void clickscreen(t_patcherbrowser *x, bool on)
{
    PatcherFrameComponent *frame = frame_of(x->hostview);
    if (!frame)
        return;
    PatcherFrameClickScreenComponent *screen = frame->getClickScreen();
    if (screen && screen->getOwner() == (object *)x)
        frame->removeClickScreen();
    // The border's order is top, left, bottom, right, so this leaves one pixel at the left.
    if (on)
        frame->addClickScreen((object *)x, juce::BorderSize<int>(0, 1, 0, 0));
}

/* ---- records ---- */

long record_count(t_patcherbrowser *x)
{
    // The atoms stay the dictionary's and are not freed here, unlike the attribute values read in
    // selected_index.
    long ac = 0;
    atom *av = nullptr;
    if (!x->resultsdict || dictionary_getatoms(x->resultsdict, gensym("results"), &ac, &av) != VEK_ERR_NONE)
        return 0;
    return ac;
}

// Gives a borrowed record, or null for a negative row, a row past the end, no results yet or an
// entry that is not an object. The row handlers rely on that null instead of checking the range
// themselves.
_dictionary *record_at(t_patcherbrowser *x, long row)
{
    long ac = 0;
    atom *av = nullptr;
    if (row < 0 || !x->resultsdict || dictionary_getatoms(x->resultsdict, gensym("results"), &ac, &av) != VEK_ERR_NONE ||
        row >= ac || atom_gettype(av + row) != ATOM_OBJ)
        return nullptr;
    return (_dictionary *)atom_getobj(av + row);
}

// Treats a missing key, a failed read and an empty symbol alike as null, so callers can choose
// their fallback with one test.
symbol *record_sym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (!d || dictionary_getsym(d, gensym(key), &s) != VEK_ERR_NONE || !s || !*s->name)
        return nullptr;
    return s;
}

/* ---- filter tabs ---- */

long tab_count(t_patcherbrowser *x)
{
    long ac = 0;
    atom *av = nullptr;
    if (!x->tabs || dictionary_getatoms(x->tabs, gensym("tabs"), &ac, &av) != VEK_ERR_NONE)
        return 0;
    return ac;
}

_dictionary *tab_at(t_patcherbrowser *x, long row)
{
    long ac = 0;
    atom *av = nullptr;
    if (row < 0 || !x->tabs || dictionary_getatoms(x->tabs, gensym("tabs"), &ac, &av) != VEK_ERR_NONE || row >= ac ||
        atom_gettype(av + row) != ATOM_OBJ)
        return nullptr;
    return (_dictionary *)atom_getobj(av + row);
}

// Returns the tab's subcategories in menu order; the positions in this vector are the numbers kept
// in subcategory and pendingsub. A null tab or one without the key gives an empty vector.
std::vector<symbol *> subcategories(_dictionary *tab)
{
    std::vector<symbol *> out;
    long ac = 0;
    atom *av = nullptr;
    if (tab && dictionary_getatoms(tab, gensym("subcategories"), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; ++i)
            out.push_back(atom_getsym(av + i));
    return out;
}

// The first selected row of a box, or -1 for no box or no selection. The attribute read hands over
// its atoms, so they are freed here after the number is taken out.
long selected_index(_jbox *b)
{
    if (!b)
        return -1;
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(boxobj(b), gensym("selected"), &ac, &av);
    const long n = ac > 0 ? (long)atom_getlong(av) : -1;
    sysmem_freeptr(av);
    return n;
}

// Selects by the box's attribute. For the filter tabs this is also how a query starts: the box
// answers a selection with "filtertab_itemselected", which leads through ft_itemselected and
// update_tab to pb_sendquery.
void set_selected(_jbox *b, long n)
{
    if (!b)
        return;
    atom a;
    atom_setlong(&a, n);
    object_attr_setvalueof(boxobj(b), gensym("selected"), 1, &a);
}

// A category named "abc" gives "patcherbrowser_abc_selectedtab". With no category the middle is
// empty, so such browsers would share one entry.
std::string tabkey(t_patcherbrowser *x)
{
    return std::string("patcherbrowser_") + (x->category ? x->category->name : "") + "_selectedtab";
}

// Sends the current text, category, namespace and extra to the model. Nothing is returned here:
// the rows arrive as a "results" notice in pb_notify.
void pb_sendquery(t_patcherbrowser *x)
{
    _dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("text"), x->searchtext);
    dictionary_appendsym(q, gensym("category"), x->category ? x->category : gensym(""));
    dictionary_appendsym(q, gensym("classnamespace"), x->name_space ? x->name_space : gensym("box"));
    // A clone goes in, because q is freed below and x->extra must stay usable for the next query
    // and for remember_extra.
    dictionary_appenddictionary(q, gensym("extra"), (object *)(x->extra ? dictionary_clone(x->extra) : dictionary_new()));
    object_method(model(), gensym("query"), q);
    object_free(q);
}

// Stores the current extra together with the search text under the category's key, for restore_tab
// to read. Called on a change of tab and on a change of text, so the stored pair stays in step.
void remember_extra(t_patcherbrowser *x)
{
    if (!x->extra || !s_selectedtabs)
        return;
    _dictionary *copy = dictionary_clone(x->extra);
    // The owner's extra may already carry a "filter"; it is taken out first so that the text in
    // the search box is the one remembered.
    dictionary_deleteentry(copy, gensym("filter"));
    dictionary_appendsym(copy, gensym("filter"), x->searchtext);
    symbol *k = gensym(tabkey(x).c_str());
    dictionary_deleteentry(s_selectedtabs, k);
    dictionary_appenddictionary(s_selectedtabs, k, (object *)copy);
}

// Takes ownership of d, which may be null, and frees the former extra. Passing x->extra itself
// would leave a freed pointer behind.
void set_extra(t_patcherbrowser *x, _dictionary *d)
{
    if (x->extra)
        object_free(x->extra);
    x->extra = d;
}

// Makes a tab and subcategory current: asks the owner for the matching extra, remembers it and
// sends the query. If the owner gives none, the remembered entry stays as it was and the query
// goes out with an empty extra.
void update_tab(t_patcherbrowser *x, long row, long sub)
{
    if (sub != x->subcategory) {
        // Stored before the repaint, because ft_getitem builds the row's label from it.
        x->subcategory = sub;
        object_method(boxobj(x->filtertabs), gensym("repaintrow"), ASLONG(row));
    }
    _dictionary *d = nullptr;
    object_method(x->owner, gensym("ouc_dictionary"), ASLONG(row), ASLONG(sub), &d);
    set_extra(x, d);
    if (d)
        remember_extra(x);
    pb_sendquery(x);
}

// Brings back the category's remembered text and tab. True means a tab was selected, and that
// selection starts the query; on false the caller must select one. The text is restored even when
// the tab is not found, so the fallback tab is searched with it too.
bool restore_tab(t_patcherbrowser *x)
{
    object *copy = nullptr;
    if (!s_selectedtabs ||
        dictionary_getdictionary(s_selectedtabs, gensym(tabkey(x).c_str()), &copy) != VEK_ERR_NONE || !copy)
        return false;
    auto *c = (_dictionary *)copy;
    if (symbol *filter = record_sym(c, "filter")) {
        x->searchtext = filter;
        if (x->search)
            object_method(boxobj(x->search), gensym("set"), filter);
    }
    symbol *label = record_sym(c, "category");
    // Without a remembered category label there is no tab to look for.
    if (!label)
        return false;
    for (long i = 0; i < tab_count(x); ++i) {
        _dictionary *tab = tab_at(x, i);
        // Symbols are unique per name, so comparing pointers compares the labels.
        if (record_sym(tab, "label") != label)
            continue;
        const std::vector<symbol *> subs = subcategories(tab);
        symbol *sub = record_sym(c, "subcategory");
        // Set before the selection below, since ft_itemselected uses it at once. With
        // subcategories a, b, c and a remembered c it becomes 2; a subcategory that no longer
        // exists leaves it at 0.
        x->pendingsub = 0;
        for (size_t k = 0; sub && k < subs.size(); ++k)
            if (subs[k] == sub)
                x->pendingsub = (long)k;
        // The selection can lead to remember_extra, which replaces the entry that c points into,
        // so c must not be read after this line.
        set_selected(x->filtertabs, i);
        return true;
    }
    return false;
}

// Starts the first query. With filter tabs it only selects a row and leaves the sending to the
// selection; without them it asks the owner for row 0, subcategory 0 and sends the query itself.
void pb_initquery(t_patcherbrowser *x)
{
    if (x->filtertabs) {
        if (!restore_tab(x))
            set_selected(x->filtertabs, 0);
        return;
    }
    _dictionary *d = nullptr;
    object_method(x->owner, gensym("ouc_dictionary"), ASLONG(0), ASLONG(0), &d);
    set_extra(x, d);
    pb_sendquery(x);
}

// Reloads the tabs from the owner and keeps the selected position where it still exists. With 3
// tabs left, a former row 1 stays 1 and a former row 5 falls back to 0.
void pb_updatefiltertabs(t_patcherbrowser *x)
{
    // Read before the reload, while the box still shows the old list.
    const long old = selected_index(x->filtertabs);
    if (x->tabs)
        object_free(x->tabs);
    // Cleared before asking, so that an owner that writes nothing leaves no tabs and not a freed
    // pointer.
    x->tabs = nullptr;
    object_method(x->owner, gensym("filtertab"), &x->tabs);
    t_atom_long deflt = 0;
    if (x->tabs)
        dictionary_getlong(x->tabs, gensym("defaultvalue"), &deflt);
    x->defaulttab = (long)deflt;
    if (x->filtertabs) {
        // The list must learn its new number of rows before a row in it is selected.
        object_method(boxobj(x->filtertabs), gensym("refresh"));
        /* at the first load nothing was selected: the first query selects */
        if (old >= 0)
            set_selected(x->filtertabs, old < tab_count(x) ? old : 0);
    }
}

/* ---- the result boxes and the layout ---- */

symbol *results_class(t_patcherbrowser *x)
{
    symbol *s = x->owner ? object_attr_getsym(x->owner, gensym("results_classname")) : nullptr;
    return s && *s->name ? s : gensym("results");
}

// The quotes keep a font name with spaces together as one value in the box description text.
std::string fontname()
{
    symbol *f = preferences_getsystemfontname();
    return std::string("\"") + (f && *f->name ? f->name : "Arial") + "\"";
}

void make_resultboxes(t_patcherbrowser *x)
{
    symbol *cls = results_class(x);
    // Bound again on each call, since switch_mode makes new boxes long after the browser was
    // opened.
    s_controller->thing = (object *)x;
    symbol *kind = x->owner ? object_attr_getsym(x->owner, gensym("kind")) : nullptr;
    const _jrgba bg = colour("browser_background");
    const long multiselect = x->owner ? (long)(signed char)object_attr_getchar(x->owner, gensym("multiselect")) : 0;
    // An empty kind is written as a pair of quotes, so that @kind still has a value and does not
    // run into the next attribute.
    x->results = newobject_sprintf(x->patcher,
                                   "@vekclass %s @controllername %s @kind %s @fontsize 11 @fontname %s "
                                   "@patching_rect 10 10 10 10 @multiselect %ld @bgcolor %.2f %.2f %.2f %.2f",
                                   cls->name, s_controller->name, kind && *kind->name ? kind->name : "\"\"",
                                   fontname().c_str(), multiselect, bg.red, bg.green, bg.blue, bg.alpha);
    object_method(x->owner, gensym("results_customize"), boxobj(x->results));
    // Attached so that the box's "free" and "results_refreshed" notices reach pb_notify.
    if (x->results)
        object_attach_byptr(x, boxobj(x->results));
    x->filtertabs = nullptr;
    // The list view gets a second list with the prefix "filtertab", answered by the ft_ functions.
    // A grid has none, and neither does an owner that lays out its own filter area.
    if (cls == gensym("results") && !(x->owner && zgetfn(x->owner, gensym("filtertab_layout"))))
        x->filtertabs = newobject_sprintf(x->patcher,
                                          "@vekclass results @controllername %s @fontsize 11 @fontname %s "
                                          "@patching_rect 10 10 10 10 @prefix filtertab",
                                          s_controller->name, fontname().c_str());
}

void place(_jbox *b, double l, double t, double w, double h)
{
    if (!b)
        return;
    const _rect r = {l, t, w, h};
    jbox_set_patching_rect(b, &r);
}

// Places the boxes from top to bottom for a view of W by H. At 480 by 400, with no view control,
// options or details, T is 31 and L is 369: the tabs take 5 to 120 across and the results the
// remaining 360. With 60 of details L is 299, so the lists end at 330, the divider sits at 339 and
// the details start at 340.
void pb_layout(t_patcherbrowser *x, double W, double H)
{
    const long D = x->owner ? (long)object_attr_getlong(x->owner, gensym("detailsheight")) : 0;
    double T = x->viewcontrol ? 55 : 31;
    if (x->owner && zgetfn(x->owner, gensym("option_layout"))) {
        // The owner may move or resize this rectangle. The lists then start 29 below the y it
        // leaves, which is 59 if it keeps 30, or 83 if it keeps 54.
        _rect r = {0, x->viewcontrol ? 54.0 : 30.0, 240, 28};
        ((void (*)(object *, object *, _jpatcher *, object *, _rect *))zgetfn(x->owner, gensym("option_layout")))(
            x->owner, (object *)x, x->patcher, x->view, &r);
        T = r.y + 29;
    }
    if (x->title && x->owner) {
        symbol *label = object_attr_getsym(x->owner, gensym("label"));
        object_method(boxobj(x->title), gensym("settext"), label ? label->name : "");
    }
    place(x->title, 5, 3, 70, 20);
    place(x->search, 94, 3, W - 97, 22);
    // The 10 is a gap above the details, in which the divider is drawn; without details it is not
    // taken off.
    const double L = H - D - (D ? 10 : 0) - T;
    // Either the browser's own tab list or the owner's layout fills the same left column,
    // according to what make_resultboxes decided.
    if (x->filtertabs)
        place(x->filtertabs, 5, T, 115, L);
    else if (x->owner && zgetfn(x->owner, gensym("filtertab_layout"))) {
        _rect r = {5, T, 115, L};
        ((void (*)(object *, object *, _jpatcher *, object *, _rect *))zgetfn(x->owner, gensym("filtertab_layout")))(
            x->owner, (object *)x, x->patcher, x->view, &r);
    }
    // Only the list leaves the 120 wide tab column free; another results class takes the full
    // width.
    if (results_class(x) == gensym("results"))
        place(x->results, 120, T, W - 120, L);
    else
        place(x->results, 0, T, W, L);
    if (D) {
        place(x->details, 5, H - D, W - 10, D);
        place(x->divider, 5, H - D - 1, W - 10, 1);
    } else {
        // With no details height the two boxes are moved out of sight but kept, so a later layout
        // can bring them back.
        place(x->details, -100, -100, 10, 10);
        place(x->divider, -100, -100, 1, 1);
    }
    // build makes the six view control boxes together, so one stands for all. Each click area
    // covers its half of the 240 wide strip, label and indicator included.
    if (x->gridlabel) {
        place(x->gridlabel, 22, 31, 98, 24);
        place(x->listlabel, 142, 31, 98, 24);
        place(x->gridindicator, 7, 36, 12, 12);
        place(x->listindicator, 127, 36, 12, 12);
        place(x->gridclick, 0, 31, 120, 24);
        place(x->listclick, 120, 31, 120, 24);
    }
}

// Falls back to the size that build gives a new patcher, so a layout has usable numbers even
// without one.
void browser_size(t_patcherbrowser *x, double *W, double *H)
{
    _rect r = {0, 0, 480, 400};
    if (x->patcher)
        jpatcher_get_rect(x->patcher, &r);
    *W = r.width;
    *H = r.height;
}

void show_mode(t_patcherbrowser *x)
{
    // The mode is read back from the owner through results_class, so indicators and labels follow
    // what the owner holds.
    const bool list = results_class(x) == gensym("results");
    auto setint = [](_jbox *b, long n) {
        if (b)
            object_method(boxobj(b), gensym("int"), ASLONG(n));
    };
    setint(x->listindicator, list);
    setint(x->gridindicator, !list);
    const _jrgba on = colour("toolbar_active_unique"), off = colour("vekwindow_posttext");
    // Passing the address of red hands over the colour as an array of four, which relies on red,
    // green, blue and alpha lying next to each other as doubles.
    if (x->listlabel)
        object_attr_setdouble_array(boxobj(x->listlabel), gensym("textcolor"), 4, list ? &on.red : &off.red);
    if (x->gridlabel)
        object_attr_setdouble_array(boxobj(x->gridlabel), gensym("textcolor"), 4, list ? &off.red : &on.red);
}

// Changes between list and grid by deleting the result boxes and making new ones. The other boxes
// stay. The selection is set aside first and comes back when the new box reports that it has
// refreshed.
void switch_mode(t_patcherbrowser *x, bool list)
{
    if (x->owner) {
        // Must come first: show_mode, make_resultboxes and pb_layout below all read the mode from
        // this attribute.
        object_attr_setsym(x->owner, gensym("results_classname"), gensym(list ? "results" : "photogrid"));
        if (list)
            object_method(x->owner, gensym("close"));
    }
    show_mode(x);
    long ac = 0;
    atom *av = nullptr;
    if (x->results && object_attr_getvalueof(boxobj(x->results), gensym("selected"), &ac, &av) == VEK_ERR_NONE &&
        ac > 0) {
        sysmem_freeptr(x->saved);
        // The browser keeps the atoms it was given instead of copying them, so they are not freed
        // here; the other branch frees what it does not keep.
        x->saved = av;
        x->savedcount = ac;
    } else {
        sysmem_freeptr(av);
    }
    for (_jbox **b : {&x->results, &x->filtertabs})
        if (*b) {
            // Only the results box was attached. Detaching before the deletion keeps its "free"
            // notice from coming back to pb_notify in the middle of the change.
            if (b == &x->results)
                object_detach_byptr(x, boxobj(*b));
            jpatcher_deleteobj(x->patcher, *b);
            *b = nullptr;
        }
    make_resultboxes(x);
    double W, H;
    browser_size(x, &W, &H);
    pb_layout(x, W, H);
    // With tabs, selecting the default one starts the query. Without them nothing would, so it is
    // sent directly with the extra already held.
    if (x->filtertabs) {
        object_method(boxobj(x->filtertabs), gensym("refresh"));
        set_selected(x->filtertabs, x->defaulttab);
    } else {
        pb_sendquery(x);
    }
}

/* ---- details, drags ---- */

void show_details(t_patcherbrowser *x, long row)
{
    object *details = boxobj(x->details);
    if (!details)
        return;
    // Cleared first, so that row -1 or an owner without details for the row leaves the box blank
    // and not with the previous row's text.
    object_attr_setsym(details, gensym("text"), gensym(""));
    if (row < 0)
        return;
    const char *text = nullptr;
    char mustfree = 0;
    object_method(x->owner, gensym("makedetails"), record_at(x, row), &text, &mustfree);
    if (text)
        object_method(details, gensym("prepend2"), text);
    // The owner says through mustfree whether the text was made for this call. It is freed only
    // after the box has been given it.
    if (mustfree)
        sysmem_freeptr((void *)text);
}

// Wraps a row for dragging, or gives null for a row without a record or a kind. The result belongs
// to x->draggers and is freed with the browser, so callers must not free it.
object *make_dragger(t_patcherbrowser *x, long row)
{
    _dictionary *r = record_at(x, row);
    symbol *kind = record_sym(r, "kind");
    if (!kind)
        return nullptr;
    auto *d = (t_browserdragger *)object_alloc(s_dragger);
    if (!d)
        return nullptr;
    d->browser = (object *)x;
    d->row = row;
    d->kind = kind;
    d->filename = record_sym(r, "filename");
    if (!d->filename)
        d->filename = gensym("");
    // The file name is the name to drag unless the owner's "getname" puts another one in dragname.
    d->dragname = d->filename;
    if (method getname = x->owner ? zgetfn(x->owner, gensym("getname")) : nullptr)
        ((void (*)(object *, object *, long, symbol *, symbol **))getname)(x->owner, (object *)x, row, d->filename,
                                                                          &d->dragname);
    x->draggers->push_back((object *)d);
    return (object *)d;
}

/* ---- messages ---- */

void pb_rowheight(t_patcherbrowser *, t_atom_long *n) { *n = 22; }
void pb_count(t_patcherbrowser *x, t_atom_long *n) { *n = record_count(x); }

// Gives the row's text and, where the caller passes a place for them, its file name and the
// owner's info. The texts are symbol names, so mustfree stays 0. A row without a record sets only
// the empty text and mustfree and leaves filename and info as the caller had them.
void pb_getitem(t_patcherbrowser *x, long row, long, const char **text, const char **filename, void **info,
                char *mustfree)
{
    _dictionary *r = record_at(x, row);
    *text = "";
    *mustfree = 0;
    if (!r)
        return;
    symbol *name = record_sym(r, "displayname");
    *text = name ? name->name : "";
    if (filename) {
        symbol *f = record_sym(r, "filename");
        *filename = f ? f->name : "";
    }
    if (info) {
        *info = nullptr;
        object_method(x->owner, gensym("getresultinfo"), ASLONG(row), r, info);
    }
}

void *pb_getnthresult(t_patcherbrowser *x, long row) { return record_at(x, row); }

// Even rows are light and odd rows dark, so row 0 is light. An unselected row gets a selection
// colour with alpha 0, which draws nothing.
void pb_itemcolors(t_patcherbrowser *, long row, long selected, _jrgba *bg, _jrgba *sel, _jrgba *text)
{
    *bg = colour(row % 2 ? "patcherbrowser_results_darkrowbg" : "patcherbrowser_results_lightrowbg");
    *sel = selected ? colour("patcherbrowser_results_selected") : _jrgba{0, 0, 0, 0};
    *text = colour("patcherbrowser_results_textcolor");
}

void pb_itemselected(t_patcherbrowser *x, long row) { show_details(x, row); }

// Treats a double-click as a drag dropped at once: the row's dragger goes into the shared drag and
// the host's patcher is asked to insert it.
void pb_itemdblclick(t_patcherbrowser *x, long row)
{
    object *d = make_dragger(x, row);
    if (!d || !x->hostview)
        return;
    t_jdrag *drag = jdrag_new();
    jdrag_addsource(drag, d);
    auto *patcher = (object *)patcherview_get_patcher(x->hostview);
    if (patcher)
        object_method(patcher, gensym("insertdrag"), drag, x->hostview);
}

// Leaves *o untouched when the row cannot be dragged, so the caller must clear it beforehand.
void pb_getdrag(t_patcherbrowser *x, long row, object **o)
{
    if (object *d = make_dragger(x, row))
        *o = d;
}

void pb_previewcomponent(t_patcherbrowser *x, long, void **c)
{
    object_method(x->owner, gensym("createpreviewcomponent"), (object *)x, c);
}

/* A play button for the owner's rows. */
void pb_makeplaybutton(t_patcherbrowser *, object *owner, void **c) { *c = (juce::Component *)new PlayCircleComponent(owner); }

void pb_rowfilename(t_patcherbrowser *x, long row, const char **name)
{
    symbol *f = record_sym(record_at(x, row), "filename");
    *name = f ? f->name : "";
}

void pb_addmetadata(t_patcherbrowser *x, long row, _dictionary *out)
{
    object *meta = nullptr;
    _dictionary *r = record_at(x, row);
    if (r && out && dictionary_getdictionary(r, gensym("metadata"), &meta) == VEK_ERR_NONE && meta)
        dictionary_copyunique(out, (_dictionary *)meta);
}

void pb_contextmenu(t_patcherbrowser *x, long row, long item)
{
    object_method(x->owner, gensym("contextmenu"), (object *)x, ASLONG(row), ASLONG(item));
}

void pb_getcontextmenu(t_patcherbrowser *x, long row, t_atom_long *count, symbol ***items)
{
    object_method(x->owner, gensym("getcontextmenu"), (object *)x, ASLONG(row), count, items);
}

void ft_rowheight(t_patcherbrowser *x, t_atom_long *n)
{
    *n = x->owner ? object_attr_getlong(x->owner, gensym("rowheight")) : 0;
}
void ft_count(t_patcherbrowser *x, t_atom_long *n) { *n = tab_count(x); }

// The tab's label, with the chosen subcategory added on the selected row. Label "abc" with
// subcategories x, y and subcategory 1 gives "abc y", allocated, with mustfree 1; subcategory 0
// gives plain "abc", a symbol's name that must not be freed.
void ft_getitem(t_patcherbrowser *x, long row, long selected, char **text, void *, void *, char *mustfree)
{
    _dictionary *tab = tab_at(x, row);
    symbol *label = record_sym(tab, "label");
    *text = (char *)(label ? label->name : "");
    *mustfree = 0;
    const std::vector<symbol *> subs = subcategories(tab);
    // The index may have been chosen on a tab with more subcategories, so it is checked against
    // this tab's own list.
    if (!selected || x->subcategory == 0 || x->subcategory >= (long)subs.size())
        return;
    const std::string s = std::string(*text) + " " + subs[(size_t)x->subcategory]->name;
    *text = (char *)sysmem_newptr((long)s.size() + 1);
    // If the allocation fails the row shows an empty constant text, and mustfree is still 0 so
    // nobody tries to free it.
    if (!*text) {
        *text = (char *)"";
        return;
    }
    std::memcpy(*text, s.c_str(), s.size() + 1);
    *mustfree = 1;
}

void ft_itemcolors(t_patcherbrowser *, long, long selected, _jrgba *bg, _jrgba *sel, _jrgba *text)
{
    *text = colour(selected ? "toolbar_active_unique" : "patcherbrowser_results_textcolor");
    *bg = colour("browser_background");
    // A selected tab is marked by its text colour alone; alpha 0 keeps the selection fill from
    // showing.
    sel->alpha = 0;
}

// The one point where a tab selection turns into a query. A waiting subcategory from restore_tab
// is used once and then cleared, so later clicks on tabs start at subcategory 0.
void ft_itemselected(t_patcherbrowser *x, long row)
{
    update_tab(x, row, x->pendingsub == -1 ? 0 : x->pendingsub);
    x->pendingsub = -1;
}

// The list also sends double-clicks for tabs; this answers them without doing anything.
void ft_nothing(t_patcherbrowser *, long) {}

void ft_submenucount(t_patcherbrowser *x, long row, t_atom_long *n)
{
    *n = 0;
    object_method(x->owner, gensym("submenucount"), ASLONG(row), n);
}

// Shows the tab's subcategories as a menu below the row and makes the chosen one current.
void ft_submenupopup(t_patcherbrowser *x, long row, _rect *screen)
{
    const std::vector<symbol *> subs = subcategories(tab_at(x, row));
    if (subs.empty() || !screen)
        return;
    t_jpopupmenu *m = jpopupmenu_create();
    // Item numbers start at 1 because a result of 0 or less is taken as no choice. The third item
    // has number 3 and gives subcategory 2 below.
    for (size_t i = 0; i < subs.size(); ++i)
        jpopupmenu_additem(m, (int)i + 1, subs[i]->name, nullptr, 0, 0, nullptr);
    // The menu blocks here with x in use. The flag makes pb_clickinscreen ignore clicks until it
    // closes, as freeing the browser now would leave the lines below with a dead x.
    x->submenuopen = 1;
    const int n = jpopupmenu_popup_belowrect(m, *screen, 0);
    x->submenuopen = 0;
    jpopupmenu_destroy(m);
    if (n > 0)
        update_tab(x, row, n - 1);
}

// Runs a link in the details text: the first atom names a message for the owner and the rest are
// its arguments. Anything but a leading symbol is ignored, and a message the owner lacks is
// reported instead of sent.
void pb_detailsaction(t_patcherbrowser *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || !x->owner)
        return;
    symbol *sel = atom_getsym(argv);
    if (!zgetfn(x->owner, sel)) {
        object_error((object *)x, "details link: the browser's category does not answer %s", sel->name);
        return;
    }
    typedmess(x->owner, sel, argc - 1, argv + 1);
}

void pb_clickscreen_mousedown(t_patcherbrowser *x, object *screen)
{
    // The list's click area means list and another screen means grid. The null test matters
    // because boxobj gives null for a missing box, which a null screen would otherwise match.
    switch_mode(x, screen && screen == boxobj(x->listclick));
}

// A click outside closes the browser, so x is gone when this returns.
void pb_clickinscreen(t_patcherbrowser *x)
{
    if (!x->submenuopen)
        object_free(x);
}

// Gets the browser out of the way of a drag without freeing it: the draggers are freed with the
// browser, so closing here would take away the object being dragged. pb_mouseup does the closing.
void pb_shrink(t_patcherbrowser *x)
{
    if (x->shrunk)
        return;
    if (x->view) {
        _rect r = {0, 0, 1, 1};
        // The rectangle is passed as four doubles from x on, so only its width changes and its
        // position and height are written back as read.
        object_attr_getdouble_array(x->view, gensym("rect"), 4, &r.x);
        r.width = 1;
        object_attr_setdouble_array(x->view, gensym("rect"), 4, &r.x);
    }
    x->shrunk = 1;
}

void pb_mouseup(t_patcherbrowser *x)
{
    if (x->shrunk)
        object_free(x);
}

// A shrunk browser only waits for the mouse release, so it gets no click screen even when asked
// for one.
void pb_enableclickscreen(t_patcherbrowser *x, long on) { clickscreen(x, on && !x->shrunk); }

void openquery_deferred(t_patcherbrowser *x, symbol *, long, atom *)
{
    symbol *omni = x->owner ? object_attr_getsym(x->owner, gensym("omnistring")) : nullptr;
    // Large enough for the longest fragment: 8 characters of "#browse/", up to 255 of encoded text
    // and the closing zero make 264.
    char fragment[300];
    patcherbrowser_browsefragment(omni ? omni->name : "", x->searchtext ? x->searchtext->name : "", fragment,
                                  sizeof fragment);
    atom args[3];
    atom_setsym(args, gensym(fragment));
    atom_setsym(args + 1, gensym("file"));
    atom_setlong(args + 2, 0);
    // Only the creation of this object is wanted, so it is freed as soon as it exists.
    if (object *b = (object *)object_new_typed(gensym("nobox"), gensym("unibrowser"), 3, args))
        object_free(b);
}

// The model's base query comes first, then the tabs, then the query for the selected tab, as
// pb_initquery looks up the remembered tab in the newly loaded list.
void pb_refreshdb(t_patcherbrowser *x)
{
    object_method(model(), gensym("basequery"), x->category, x->name_space ? x->name_space : gensym("box"));
    pb_updatefiltertabs(x);
    pb_initquery(x);
}

// Drops everything that lives in the patcher without freeing the patcher. It serves both a patcher
// that is already going away and pb_free, which frees it afterwards.
void forget_patcher(t_patcherbrowser *x)
{
    if (x->owner)
        object_method(x->owner, gensym("close"));
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->view = nullptr;
    // The boxes are the patcher's and go with it, so the pointers are only cleared; place and
    // boxobj accept null.
    x->title = x->results = x->filtertabs = x->search = x->details = x->divider = nullptr;
    x->gridlabel = x->gridindicator = x->gridclick = x->listlabel = x->listindicator = x->listclick = nullptr;
    if (x->category)
        jmenu_command_setstate(x->category, 0);
    // Cleared so that pb_free does not switch the command's state off a second time.
    x->category = nullptr;
}

void *pb_notify(t_patcherbrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("free")) {
        // Sorted by sender, since the host view, the patcher, the listener and the results box
        // each need a different answer when they go.
        if (sender && sender == x->hostview) {
            /* the view goes with its window: the browser over it too */
            if (s_instances)
                s_instances->erase(x->hostview);
            // Cleared before the free so that pb_free does not send to, or detach from, a view
            // that is going away. x must not be used after the next line.
            x->hostview = nullptr;
            object_free(x);
        } else if (sender && (object *)sender == (object *)x->patcher) {
            forget_patcher(x);
        } else if (sender && sender == x->dblistener) {
            x->dblistener = nullptr;
        } else if (x->results && sender == boxobj(x->results)) {
            x->results = nullptr;
        }
    } else if (msg == gensym("searchtext") && (!x->search || sender == boxobj(x->search) || !sender)) {
        // The new text is stored first, because remember_extra and pb_sendquery both read it from
        // the browser.
        x->searchtext = data ? (symbol *)data : gensym("");
        remember_extra(x);
        pb_sendquery(x);
    } else if (msg == gensym("results") && sender == s_model) {
        if (x->resultsdict)
            object_release((object *)x->resultsdict);
        x->resultsdict = (_dictionary *)data;
        // The dictionary comes from the model, so the browser takes its own reference to answer
        // rows from it after this notice ends.
        if (x->resultsdict)
            object_retain((object *)x->resultsdict);
        // Comes after the new dictionary is in place, as the refreshed box asks back for the count
        // and the rows.
        if (x->results)
            object_method(boxobj(x->results), gensym("refresh"));
    } else if (msg == gensym("update") && !data) {
        pb_refreshdb(x);
    } else if (msg == gensym("results_refreshed")) {
        // A saved selection makes sense only once the new box has its rows, so it waits for this
        // notice and is then dropped, to be applied once.
        if (x->saved && x->results) {
            object_attr_setvalueof(boxobj(x->results), gensym("selected"), x->savedcount, x->saved);
            sysmem_freeptr(x->saved);
            x->saved = nullptr;
            x->savedcount = 0;
        }
    } else if (msg == gensym("openquery")) {
        defer_low(x, (method)openquery_deferred, nullptr, 0, nullptr);
    } else if (msg == gensym("attr_modified") && sender && sender == x->view && data) {
        symbol *name = (symbol *)object_method(data, gensym("getname"));
        // A hidden view also switches off its command's state, though the browser itself still
        // exists.
        if (name == gensym("visible") && x->category && !object_attr_getlong(x->view, gensym("visible")))
            jmenu_command_setstate(x->category, 0);
    }
    return nullptr;
}

void *pb_new(symbol *, long, atom *)
{
    auto *x = (t_patcherbrowser *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->searchtext = gensym("");
    x->extra = dictionary_new();
    x->pendingsub = -1;
    x->draggers = new std::vector<object *>;
    // This attachment is what brings the model's "results" and "update" notices to pb_notify.
    object_attach_byptr_register(x, model(), gensym("nobox"));
    return x;
}

// Takes the browser apart from the outside in: first the links through which messages could still
// arrive, then the patcher with its boxes, then the data. Parts already cleared by pb_notify or
// forget_patcher are skipped.
void pb_free(t_patcherbrowser *x)
{
    // Cleared only if it still names this browser, so another one's binding is left alone.
    if (s_controller->thing == (object *)x)
        s_controller->thing = nullptr;
    if (x->hostview)
        object_method(x->hostview, gensym("commandupdate"));
    object_detach_byptr(x, model());
    if (x->hostview) {
        object_detach_byptr(x, x->hostview);
        // Needs hostview to find the window's frame, so it comes before the pointer is cleared.
        clickscreen(x, false);
        if (s_instances)
            s_instances->erase(x->hostview);
        x->hostview = nullptr;
    }
    // forget_patcher clears x->patcher, so the pointer is kept here for the free. Detaching first
    // also means the free is not reported back to this browser.
    if (_jpatcher *p = x->patcher) {
        forget_patcher(x);
        object_free(p);
    }
    // Reached with a category only when there was no patcher, for instance when build could not
    // make one.
    if (x->category)
        jmenu_command_setstate(x->category, 0);
    set_extra(x, nullptr);
    if (x->resultsdict)
        object_release((object *)x->resultsdict);
    if (x->tabs)
        object_free(x->tabs);
    sysmem_freeptr(x->saved);
    if (!x->draggers->empty())
        jdrag_new(); /* the shared drag lets go of them */
    for (object *d : *x->draggers)
        object_free(d);
    delete x->draggers;
}

// Answers both ways, by return value and through out, which may be null.
symbol *dragger_getname(t_browserdragger *d, symbol **out)
{
    if (out)
        *out = d->dragname;
    return d->dragname;
}

/* ---- building ---- */

_jbox *comment(t_patcherbrowser *x, const char *text, double size)
{
    _jbox *b = newobject_sprintf(x->patcher, "@vekclass comment @patching_rect 0 0 10 10 @fontname %s @fontsize %.1f",
                                 fontname().c_str(), size);
    // Set by message and not in the description above, where spaces and signs in the text would be
    // read as part of the attributes.
    if (b)
        object_method(boxobj(b), gensym("settext"), text);
    return b;
}

// An invisible area that reports its clicks to this browser, where pb_clickscreen_mousedown tells
// the two apart.
_jbox *clickarea(t_patcherbrowser *x)
{
    _jbox *b = newobject_sprintf(x->patcher, "@vekclass clickscreen @patching_rect 0 0 10 10");
    if (b)
        object_attr_setobj(boxobj(b), gensym("listener"), (object *)x);
    return b;
}

// Makes the patcher, its boxes and the view on it. The owner, category and hostview must be set
// before. If no patcher can be made, x is left without boxes or a view.
void build(t_patcherbrowser *x, symbol *windowclass)
{
    x->patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    if (!x->patcher)
        return;
    const _rect r = {0, 0, 480, 400};
    jpatcher_set_defrect(x->patcher, &r);
    object_attach_byptr_register(x, x->patcher, gensym("nobox"));
    symbol *label = object_attr_getsym(x->owner, gensym("label"));
    x->title = comment(x, label ? label->name : "", 13);
    x->search = newobject_sprintf(x->patcher, "@vekclass browsersearch @patching_rect 0 0 10 10");
    // Attached so that typed text arrives in pb_notify as "searchtext".
    if (x->search)
        object_attach_byptr(x, boxobj(x->search));
    x->details = newobject_sprintf(x->patcher, "@vekclass markup @patching_rect 0 0 10 10");
    x->divider = newobject_sprintf(x->patcher, "@vekclass panel @patching_rect 0 0 10 10");
    symbol *first = nullptr, *second = nullptr;
    object_method(x->owner, gensym("viewcontrol"), &first, &second);
    // Only an owner that names both modes gets the switch. viewcontrol then moves the lists down
    // by 24 in pb_layout.
    if (first && second) {
        x->viewcontrol = 1;
        x->gridlabel = comment(x, first->name, 11);
        x->listlabel = comment(x, second->name, 11);
        x->gridindicator = newobject_sprintf(x->patcher, "@vekclass toggle @patching_rect 0 0 10 10");
        x->listindicator = newobject_sprintf(x->patcher, "@vekclass toggle @patching_rect 0 0 10 10");
        x->gridclick = clickarea(x);
        x->listclick = clickarea(x);
        // The areas lie over the labels and indicators, so they must be in front to get the
        // clicks.
        for (_jbox *b : {x->gridclick, x->listclick})
            if (b)
                jbox_bringtofront(b);
    }
    make_resultboxes(x);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("followownerview"), 1);
    dictionary_appendsym(d, gensym("toolbarcmd"), x->category); /* beside its toolbar button */
    dictionary_appendlong(d, gensym("autodismiss"), 0);
    // The host view is only lent to the dictionary: without this flag, freeing d below would free
    // the view too.
    dictionary_appendobject_flags(d, gensym("ownerview"), x->hostview, DICTIONARY_FLAG_NOFREE);
    atom args[3];
    atom_setobj(args, (object *)x->patcher);
    atom_setsym(args + 1, windowclass ? windowclass : gensym(""));
    atom_setobj(args + 2, d);
    x->view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args);
    object_free(d);
    if (x->view) {
        object_attach_byptr(x, x->view);
        // With no window class the view is made but not shown, which leaves showing it to the
        // caller.
        if (windowclass && *windowclass->name)
            object_method(x->view, gensym("vis"));
    }
    pb_layout(x, r.width, r.height);
    show_mode(x);
}

t_vek_err get_resultsview(t_patcherbrowser *x, void *, long *ac, atom **av)
{
    return atom_answer_obj(ac, av, boxobj(x->results));
}

t_vek_err get_browserview(t_patcherbrowser *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->view); }

/* ---- the view commands ---- */

t_vek_err command_open(object *view, symbol *cmd, long, atom *, atom *)
{
    // The command works as a switch: choosing the open category again closes its browser, and
    // choosing another one replaces it through patcherbrowser_open.
    auto *open = (t_patcherbrowser *)patcherbrowser_find(view);
    if (open && open->category == cmd) {
        object_free(open);
        return VEK_ERR_NONE;
    }
    return patcherbrowser_open(view, cmd, gensym("jpopupholder")) ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long command_enabled(object *view, symbol *cmd)
{
    // Asked for the command's availability, this also brings its checked state up to date for this
    // view. The answer is 1 for every view.
    auto *open = (t_patcherbrowser *)patcherbrowser_find(view);
    jmenu_command_setstate(cmd, open && open->category == cmd);
    return 1;
}

void add_commands()
{
    /* the owners register their keys; the commands are named by them */
    browsercategories_initclass();
    // The commands are added to the view's class, so that class must exist by now; otherwise none
    // are added.
    vekclass *view = class_findbyname(gensym("nobox"), gensym("patcherview"));
    if (!view)
        return;
    // At most 64 categories get a command.
    symbol *keys[64];
    const long n = categoryowner_keys(keys, 64);
    for (long i = 0; i < n; ++i)
        class_addcommand(view, (method)command_open, (method)command_enabled, nullptr, keys[i]);
}

} // namespace

VEK_BEGIN_C

void patcherbrowser_browsefragment(const char *omnistring, const char *searchtext, char *out, size_t size)
{
    /* the text, cut before a character that would not fit whole */
    std::string text = std::string(omnistring ? omnistring : "") + " " + (searchtext ? searchtext : "");
    size_t n = std::min<size_t>(text.size(), 255);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With 254 plain letters and a two-byte
    // character, n starts at 255 on the second byte and steps back to 254, so the character is
    // dropped whole.
    while (n > 0 && n < text.size() && ((unsigned char)text[n] & 0xC0) == 0x80)
        --n;
    text.resize(n);
    // Each byte becomes at most three characters, as in %20, and one more is needed for the
    // closing zero.
    std::vector<char> encoded(text.size() * 3 + 1);
    charset_urlencode(text.c_str(), encoded.data());
    /* the encoded form, cut before an escape or a character that would not fit whole */
    std::string e = encoded.data();
    if (e.size() > 255) {
        size_t m = 255;
        // An escape starting at 254 or 253 would be split by a cut at 255, so the cut moves to its
        // start. One starting at 252 ends at 254 and stays.
        if (e[m - 1] == '%')
            m -= 1;
        else if (e[m - 2] == '%')
            m -= 2;
        // True where an escape for a UTF-8 continuation byte starts, 80 to BF in hexadecimal. It
        // compares with capital A and B, so it counts on capitals from the encoder.
        auto continuation = [&e](size_t at) {
            return at + 2 < e.size() && e[at] == '%' && (e[at + 1] == '8' || e[at + 1] == '9' || e[at + 1] == 'A' ||
                                                        e[at + 1] == 'B');
        };
        // Steps back to the start of a split character. With %C3 at 250 and %A9 at 253, the cut
        // goes from 253 to 250, and both are dropped.
        while (m >= 3 && continuation(m))
            m -= 3;
        e.resize(m);
    }
    std::snprintf(out, size, "#browse/%s", e.c_str());
}

// Uses find and not the index operator, which would add an empty entry for each view asked about.
object *patcherbrowser_find(object *hostview)
{
    if (!s_instances)
        return nullptr;
    auto it = s_instances->find(hostview);
    return it == s_instances->end() ? nullptr : (object *)it->second;
}

// Opens the category's browser over a view, replacing the one already there, and returns it or
// null. The caller need not free it: the browser frees itself on a click outside, on the mouse
// release after a drag or when the view goes.
object *patcherbrowser_open(object *hostview, symbol *category, symbol *windowclass)
{
    if (!hostview || !category)
        return nullptr;
    symbol *name_space = gensym("box");
    // Looked up before the old browser is freed, so an unknown category leaves that one open.
    object *owner = categoryowner_lookup(category, name_space, nullptr);
    if (!owner)
        return nullptr;
    if (object *old = patcherbrowser_find(hostview))
        object_free(old);
    auto *x = (t_patcherbrowser *)object_new(gensym("box"), gensym("patcherbrowser"));
    if (!x)
        return nullptr;
    // pb_new knows none of these, so they are filled in before build, which reads them for the
    // title, the boxes and the view.
    x->owner = owner;
    x->category = category;
    x->name_space = name_space;
    x->hostview = hostview;
    object_attach_byptr_register(x, hostview, gensym("nobox"));
    (*s_instances)[hostview] = x;
    build(x, windowclass);
    jmenu_command_setstate(category, 1);
    clickscreen(x, true);
    // The tabs must be loaded before pb_initquery, which searches them for the remembered one.
    pb_updatefiltertabs(x);
    pb_initquery(x);
    return (object *)x;
}

// Registers the browser and its dragger once; later calls return at once. It must run before a
// browser is opened, as the instance map, the remembered tabs and the controller symbol are made
// here.
void patcherbrowser_initclass(void)
{
    if (s_class)
        return;
    s_instances = new std::map<object *, t_patcherbrowser *>;
    s_selectedtabs = dictionary_new();
    s_controller = gensym("__patcherbrowser__");
    vekclass *c = class_new("patcherbrowser", (method)pb_new, (method)pb_free, sizeof(t_patcherbrowser), nullptr,
                            ATOM_GIMME, 0L);
    // The two prefixes match those of the two lists made in make_resultboxes, so one browser can
    // answer both.
    const std::pair<const char *, method> cant[] = {
        {"results_getrowheight", (method)pb_rowheight},
        {"results_count", (method)pb_count},
        {"results_getitem", (method)pb_getitem},
        {"getnthresult", (method)pb_getnthresult},
        {"results_itemcolors", (method)pb_itemcolors},
        {"results_itemselected", (method)pb_itemselected},
        {"results_displayinfo", (method)pb_itemselected},
        {"results_itemdblclick", (method)pb_itemdblclick},
        {"results_getdrag", (method)pb_getdrag},
        {"results_previewcomponent", (method)pb_previewcomponent},
        {"makeplaybutton", (method)pb_makeplaybutton},
        {"results_rowfilename", (method)pb_rowfilename},
        {"results_addmetadata", (method)pb_addmetadata},
        {"results_contextmenu", (method)pb_contextmenu},
        {"results_getcontextmenu", (method)pb_getcontextmenu},
        {"filtertab_getrowheight", (method)ft_rowheight},
        {"filtertab_count", (method)ft_count},
        {"filtertab_getitem", (method)ft_getitem},
        {"filtertab_itemcolors", (method)ft_itemcolors},
        {"filtertab_itemselected", (method)ft_itemselected},
        {"filtertab_itemdblclick", (method)ft_nothing},
        {"filtertab_itemsubmenucount", (method)ft_submenucount},
        {"filtertab_itemsubmenupopup", (method)ft_submenupopup},
        {"initquery", (method)pb_initquery},
        {"sendquery", (method)pb_sendquery},
        {"updatefiltertabs", (method)pb_updatefiltertabs},
        {"clickscreen_mousedown", (method)pb_clickscreen_mousedown},
        {"clickinscreen", (method)pb_clickinscreen},
        {"enableclickscreen", (method)pb_enableclickscreen},
        {"shrink", (method)pb_shrink},
        {"mouseup", (method)pb_mouseup},
        {"notify", (method)pb_notify},
    };
    // These take raw pointers and plain C arguments, so they are marked ATOM_CANT to keep them
    // from being called by typed messages.
    for (const auto &m : cant)
        class_addmethod(c, m.second, m.first, ATOM_CANT, 0L);
    class_addmethod(c, (method)pb_detailsaction, "detailsaction", ATOM_GIMME, 0L);
    class_addattr(c, attribute_new("resultsview", gensym("object"), ATTR_READONLY, (method)get_resultsview, nullptr));
    class_addattr(c, attribute_new("browserview", gensym("object"), ATTR_READONLY, (method)get_browserview, nullptr));
    class_register(gensym("box"), c);
    s_class = c;

    // Has no constructor of its own: make_dragger allocates it and fills in every field.
    vekclass *d = class_new("browserdragger", nullptr, nullptr, sizeof(t_browserdragger), nullptr, 0L);
    class_addmethod(d, (method)dragger_getname, "getname", ATOM_CANT, 0L);
    // Exposes kind as the drag's role, read straight from the field by its offset.
    class_addattr(d, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_browserdragger, kind)));
    class_register(gensym("nobox"), d);
    s_dragger = d;
    browsersearch_initclass();
    add_commands();
}

VEK_END_C
