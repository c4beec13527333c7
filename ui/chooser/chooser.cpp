/* The chooser box (see the header): items, choosing and reporting, the data
 * view's client calls, attributes and the drag object. */
#include "ui/chooser/chooser.h"
#include "ui/chooser/chooser_internal.h"

#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "kernel/files/path.h"
#include "kernel/preset.h"
#include "kernel/time/defer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <strings.h>

namespace {

// Holds a list of texts and shows it through a data view with a single column, for which the box
// is the client. Messages change the items under the lock and then queue a rebuild, so the rows
// follow later; a choice sets current, selects the row and, unless it is a silent one, sends item
// and index to the outlets. Clicks come the other way, from the view into the client methods, and
// end in the same report. The suppress flag keeps selections made by the program from coming back
// as clicks, and outlets are called with the lock released.
vekclass *s_class, *s_dragclass;
// Limits one report on a multiple selection: of 1500 selected rows the first 1024 are sent.
const size_t kMultiMax = 1024;

using Lock = std::lock_guard<std::mutex>;

symbol *sym(const std::string &s) { return gensym(s.c_str()); }

// Turns atoms into one text, empty when there are none. The buffer that atom_gettext makes is
// freed here, so callers only handle the string.
std::string atoms_text(long argc, const atom *argv)
{
    if (argc <= 0 || !argv)
        return "";
    char *text = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_DEFAULT);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

t_jcolumn *list_column(t_chooser *x) { return jdataview_getnamedcolumn(x->dataview, VEK_SYM("list")); }

// A row handle is the index plus one, so item 0 is handle 1 and null is free to mean no row. Going
// back, null becomes -1, which the range checks on items turn away.
void *row_of(long index) { return (void *)(t_ptr_int)(index + 1); }
long index_of(void *row) { return (long)(t_ptr_int)row - 1; }

/* ---- the view ---- */

void rebuild_deferred(t_chooser *x, symbol *, long, atom *)
{
    // Old rows are removed before the new ones are added, so handles past the end of a shortened
    // list disappear.
    jdataview_clear(x->dataview);
    std::vector<void *> rows;
    {
        // Only the handles are collected under the lock. The view is called afterwards, since a
        // call back into chooser_getcelltext would try to take the same mutex, which is not
        // recursive.
        Lock l(*x->lock);
        rows.reserve(x->items->size());
        for (size_t i = 0; i < x->items->size(); i++)
            rows.push_back(row_of((long)i));
    }
    if (!rows.empty())
        jdataview_addrows(x->dataview, (long)rows.size(), rows.data());
    jdataview_redrawcolumn(x->dataview, VEK_SYM("list"));
}

void redraw_deferred(t_chooser *x, symbol *, long, atom *)
{
    jdataview_redrawcolumn(x->dataview, VEK_SYM("list"));
    jbox_redraw(&x->box);
}

void viewselect_deferred(t_chooser *x, symbol *, long, atom *argv)
{
    const long i = (long)atom_getlong(argv);
    // Selecting a cell can make the view call chooser_selectedrow. With suppress set that call
    // returns at once, so a silent choice stays silent and a reported one is not reported twice.
    x->suppress = 1;
    jdataview_selectcell(x->dataview, VEK_SYM("list"), row_of(i));
    x->suppress = 0;
    redraw_deferred(x, nullptr, 0, nullptr);
}

/* ---- choosing and reporting ---- */

/* Selects item i without reporting; false when there is none. */
bool choose(t_chooser *x, long i)
{
    {
        // The check and the assignment share one lock, so the list cannot shrink between them.
        // With three items 0 to 2 are accepted; -1 and 3 leave current as it was.
        Lock l(*x->lock);
        if (i < 0 || i >= (long)x->items->size())
            return false;
        x->current = i;
    }
    object_notify(x, VEK_SYM("modified"), nullptr);
    atom a;
    atom_setlong(&a, i);
    // On the main thread the row is selected before choose() returns. This order matters to
    // choose_and_report, because report_multiple reads the selection from the view and not from
    // current. Other threads queue the selection instead of touching the view.
    if (systhread_ismainthread())
        viewselect_deferred(x, nullptr, 1, &a);
    else
        defer(x, (method)viewselect_deferred, nullptr, 1, &a);
    return true;
}

// Reports what is selected in the view, as two lists in the same order. With items 1 and 3
// selected the view gives handles 2 and 4, and the lists hold the two texts and the numbers 1 and
// 3.
void report_multiple(t_chooser *x, bool dbl)
{
    void **rows = jdataview_getselectedrows(x->dataview);
    if (!rows)
        return;
    std::vector<long> indices;
    // The array ends at a null handle, which is one reason why item 0 must not have the handle 0.
    for (void **r = rows; *r && indices.size() < kMultiMax; r++)
        indices.push_back(index_of(*r));
    // The array belongs to this function, so it is freed before the return for an empty selection.
    sysmem_freeptr(rows);
    if (indices.empty())
        return;
    // Entry k of one list describes entry k of the other. An index that is no longer in the list
    // gets an empty symbol but keeps its place, so the two stay aligned.
    std::vector<atom> items(indices.size()), numbers(indices.size());
    {
        Lock l(*x->lock);
        for (size_t k = 0; k < indices.size(); k++) {
            const long i = indices[k];
            std::string s;
            if (i >= 0 && i < (long)x->items->size()) {
                const ChooserItem &it = (*x->items)[(size_t)i];
                // An item without a folder of its own uses the common one. Prefix mode 1 has no
                // branch here, because the setters of multiselect and prefix_mode keep the two
                // from being on together.
                s = x->prefixpath && x->prefix_mode == 0 ? chooser_pathname(it.path ? (short)it.path : x->prefixpath, it.text)
                                                         : it.text;
            }
            atom_setsym(&items[k], sym(s));
            atom_setlong(&numbers[k], i);
        }
    }
    // The items leave before the indices. The lock is already released, since an object connected
    // to the outlet may send a message straight back to this box, and that would lock the same
    // mutex again.
    outlet_anything((outlet *)x->outlets[dbl ? CHOOSER_OUT_DITEM : CHOOSER_OUT_ITEM], VEK_SYM("selecteditems"),
                    (long)items.size(), items.data());
    outlet_anything((outlet *)x->outlets[dbl ? CHOOSER_OUT_DINDEX : CHOOSER_OUT_INDEX], VEK_SYM("selectedindices"),
                    (long)numbers.size(), numbers.data());
}

/* Sends item i's message, then i, out of the single- or double-click outlets. */
void report(t_chooser *x, long i, bool dbl)
{
    if (x->multiselect) {
        report_multiple(x, dbl);
        return;
    }
    // The defaults stand for an index with no item: an empty selector without arguments goes out,
    // followed by the index.
    symbol *selector = VEK_SYM("");
    atom arg;
    long argc = 0;
    {
        Lock l(*x->lock);
        if (i >= 0 && i < (long)x->items->size()) {
            const ChooserItem &it = (*x->items)[(size_t)i];
            const short folder = it.path ? (short)it.path : x->prefixpath;
            // For the item a.txt with a prefix folder, mode 0 sends the whole pathname as
            // selector, mode 1 sends the folder's pathname with a.txt as its argument, and mode 2
            // sends just a.txt. Without a prefix folder the text goes out alone in each mode.
            if (x->prefixpath && x->prefix_mode == 0) {
                selector = sym(chooser_pathname(folder, it.text));
            } else if (x->prefixpath && x->prefix_mode == 1) {
                selector = sym(chooser_pathname(folder, ""));
                atom_setsym(&arg, sym(it.text));
                argc = 1;
            } else {
                selector = sym(it.text);
            }
        }
    }
    // As with multiple selections, the item goes out before its index, and both after the lock is
    // released.
    outlet_anything((outlet *)x->outlets[dbl ? CHOOSER_OUT_DITEM : CHOOSER_OUT_ITEM], selector, argc, &arg);
    outlet_int((outlet *)x->outlets[dbl ? CHOOSER_OUT_DINDEX : CHOOSER_OUT_INDEX], i);
}

// An index that choose() turns down sends nothing.
void choose_and_report(t_chooser *x, long i)
{
    if (choose(x, i))
        report(x, i, false);
}

void chooser_int(t_chooser *x, t_atom_long n) { choose_and_report(x, (long)n); }
// The fraction is cut off, so 2.9 chooses item 2 and -0.5 chooses item 0.
void chooser_float(t_chooser *x, double f) { choose_and_report(x, (long)f); }
void chooser_set(t_chooser *x, t_atom_long n) { choose(x, (long)n); }

void chooser_bang(t_chooser *x)
{
    long i, count;
    {
        Lock l(*x->lock);
        i = x->current;
        count = (long)x->items->size();
    }
    // Reports again without choosing. The comparison keeps an empty list silent, where current is
    // 0 and count is 0, and also a current that lies past the end after items were removed.
    if (i < count)
        report(x, i, false);
}

// The four steps do not wrap around: with three items and current 2, next asks for 3, which
// choose() refuses. The set versions move without reporting.
void chooser_next(t_chooser *x) { choose_and_report(x, x->current + 1); }
void chooser_prev(t_chooser *x) { choose_and_report(x, x->current - 1); }
void chooser_setnext(t_chooser *x) { choose(x, x->current + 1); }
void chooser_setprev(t_chooser *x) { choose(x, x->current - 1); }

// Chooses an item by its text. Selector and arguments are joined with a space, so the message red
// apple finds the item "red apple". The whole text must match, including case; the first of
// several equal items wins, and no match does nothing.
void chooser_anything(t_chooser *x, symbol *s, long argc, atom *argv)
{
    std::string text = s ? s->name : "";
    if (argc > 0)
        text += " " + atoms_text(argc, argv);
    long found = -1;
    {
        Lock l(*x->lock);
        for (size_t i = 0; i < x->items->size() && found < 0; i++)
            if ((*x->items)[i].text == text)
                found = (long)i;
    }
    // Runs outside the block above because choose() takes the lock itself.
    if (found >= 0)
        choose_and_report(x, found);
}

/* ---- changing the items ---- */

void chooser_clear(t_chooser *x)
{
    {
        Lock l(*x->lock);
        x->items->clear();
    }
    // The items are gone at once, but the rows only when the queued rebuild runs. Client methods
    // can be asked for old rows in between and therefore check their index.
    chooser_rebuild(x);
}

void chooser_append(t_chooser *x, symbol *, long argc, atom *argv)
{
    // All the arguments together form one item, so append red apple adds a single line. The path 0
    // stored with it means that the common prefix folder applies.
    const std::string text = atoms_text(argc, argv);
    if (text.empty())
        return;
    {
        Lock l(*x->lock);
        x->items->push_back({text, 0});
    }
    chooser_rebuild(x);
}

void chooser_insert(t_chooser *x, symbol *, long argc, atom *argv)
{
    // Needs a position and at least one atom of text.
    if (argc < 2)
        return;
    const std::string text = atoms_text(argc - 1, argv + 1);
    if (text.empty())
        return;
    long at = (long)atom_getlong(argv);
    {
        Lock l(*x->lock);
        // Clamped under the lock, where the size is certain. With three items, position 10 becomes
        // 3 and appends, while -4 becomes 0.
        at = std::max(0L, std::min(at, (long)x->items->size()));
        x->items->insert(x->items->begin() + at, {text, 0});
    }
    chooser_rebuild(x);
}

void chooser_delete(t_chooser *x, symbol *, long argc, atom *argv)
{
    if (argc <= 0)
        return;
    {
        Lock l(*x->lock);
        // Items are marked first and removed afterwards, so each argument refers to the list as it
        // was before the message. A repeated index counts once, and one out of range is ignored.
        std::vector<char> gone(x->items->size(), 0);
        for (long k = 0; k < argc; k++) {
            const t_atom_long i = atom_getlong(argv + k);
            if (i >= 0 && i < (t_atom_long)gone.size())
                gone[(size_t)i] = 1;
        }
        size_t n = 0;
        // Moves the kept items to the front, with n counting them. Deleting 0 and 2 from A B C D
        // moves B to 0 and D to 1, and the resize leaves B D. The test against i spares an item
        // that is already in place from being moved onto itself.
        for (size_t i = 0; i < x->items->size(); i++)
            if (!gone[i] && n++ != i)
                (*x->items)[n - 1] = std::move((*x->items)[i]);
        x->items->resize(n);
    }
    chooser_rebuild(x);
}

/* Each sort carries its own direction, so choosers sorting on two threads never share one. */
void chooser_sort(t_chooser *x, t_atom_long n)
{
    // Zero sorts downwards, just like a negative number.
    const bool ascending = n > 0;
    {
        Lock l(*x->lock);
        // Case is ignored, so "Apple" and "apple" count as equal, and the stable sort keeps such
        // items in their earlier order in both directions. Whole items are sorted, so each text
        // keeps its folder.
        std::stable_sort(x->items->begin(), x->items->end(), [ascending](const ChooserItem &a, const ChooserItem &b) {
            const int c = strcasecmp(a.text.c_str(), b.text.c_str());
            return ascending ? c < 0 : c > 0;
        });
    }
    chooser_rebuild(x);
}

void chooser_count(t_chooser *x)
{
    long n;
    {
        Lock l(*x->lock);
        // The number is copied so that the outlet can be called without the lock.
        n = (long)x->items->size();
    }
    atom a;
    atom_setlong(&a, n);
    outlet_anything((outlet *)x->outlets[CHOOSER_OUT_DUMP], VEK_SYM("count"), 1, &a);
}

// Clears the selection in the view only and does not itself change current.
void deselect_deferred(t_chooser *x, symbol *, long, atom *) { jdataview_selectnone(x->dataview); }
void chooser_deselect(t_chooser *x) { defer(x, (method)deselect_deferred, nullptr, 0, nullptr); }

void chooser_dictionary(t_chooser *x, symbol *name)
{
    // The dictionary is retained by the lookup, so each path after a successful one has to reach
    // the release at the end.
    _dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d)
        return;
    long argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("items"), &argc, &argv) == VEK_ERR_NONE && argc > 0) {
        {
            Lock l(*x->lock);
            x->items->clear();
            // Each atom of the array becomes one item, unlike set_items, where an item runs up to
            // the next comma. A missing or empty array leaves the present items alone.
            for (long i = 0; i < argc; i++)
                x->items->push_back({atoms_text(1, argv + i), 0});
        }
        chooser_rebuild(x);
        // The items changed without passing through the attribute's setter, so those watching the
        // attribute are told here.
        object_notify(x, VEK_SYM("attr_modified"), object_attr_get(x, VEK_SYM("items")));
    }
    dictobj_release(d);
}

void chooser_preset(t_chooser *x) { preset_int((object *)x, x->current); }

// The value of the box is the index of the current item, as chooser_getvalueof hands it out.
// Restoring it goes the normal way, so it is reported, and an index that no longer exists is
// ignored.
void chooser_setvalueof(t_chooser *x, long argc, atom *argv)
{
    if (argc > 0 && argv)
        choose_and_report(x, (long)atom_getlong(argv));
}

void chooser_getvalueof(t_chooser *x, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) == VEK_ERR_NONE)
        atom_setlong(*argv, x->current);
}

/* ---- the data view's client ---- */

void chooser_getcelltext(t_chooser *x, symbol *, void *row, char *text, long size)
{
    // A size of zero would make the last index below negative.
    if (size <= 0)
        return;
    Lock l(*x->lock);
    // The view may still hold a row that has been removed, since rebuilds are queued; such a row
    // shows an empty text.
    const long i = index_of(row);
    const std::string s = i >= 0 && i < (long)x->items->size() ? (*x->items)[(size_t)i].text : "";
    // strncpy adds no terminator when it cuts a text short, so the next line writes one. With a
    // size of 8 at most 7 bytes are copied and text[7] is set to 0.
    strncpy(text, s.c_str(), (size_t)size - 1);
    text[size - 1] = 0;
}

void chooser_getrowcolor(t_chooser *x, void *, long odd, _jrgba *c) { *c = odd ? x->bgcolor : x->stripecolor; }

void chooser_paintitem(t_chooser *x, object *view, symbol *, void *row, long selected, long, double w, double h)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    if (!g)
        return;
    const long n = (long)(t_ptr_int)row;
    x->rowheight = h;
    const _jrgba clear = {0, 0, 0, 0};
    // Here n is the handle, not the index, so item 0 has n = 1 and gets the stripe colour, and
    // item 1 the background colour. A selected row without a custom colour is filled with a
    // transparent one, which leaves what lies beneath visible.
    const _jrgba &bg = selected ? (x->useselectioncolor ? x->selectioncolor : clear) : (n % 2 ? x->stripecolor : x->bgcolor);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    std::string text;
    {
        // The text is copied so that the drawing below does not hold the lock. A row that has no
        // item any more keeps its background but gets no text.
        Lock l(*x->lock);
        if (n - 1 < 0 || n - 1 >= (long)x->items->size())
            return;
        text = (*x->items)[(size_t)(n - 1)].text;
    }
    t_jfont *font = jbox_createfont((object *)x);
    double o = 0;
    // The play button takes up 1.2 row heights, by which the text moves right. Since previewrow is
    // an index and n a handle, one is added before comparing them.
    if (x->preview) {
        chooser_paint_playbutton(x, g, (double)x->effmargin, h, n == x->previewrow + 1);
        o = 1.2 * h;
    }
    long just = JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    switch (x->box.b_textjustification) {
    case 0: just |= JGRAPHICS_TEXT_JUSTIFICATION_LEFT; break;
    case 1: just |= JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED; break;
    case 2: just |= JGRAPHICS_TEXT_JUSTIFICATION_RIGHT; break;
    default: break;
    }
    t_jtextlayout *layout = jtextlayout_create();
    const double m = (double)x->effmargin;
    // The margin applies on both sides and the button's space only on the left. With w 200, margin
    // 10 and a 20 high row with a button, the text starts at 34 and is 156 wide, so it ends at
    // 190.
    jtextlayout_set(layout, text.c_str(), font, m + o, 0, w - (2 * m + o), h, (t_jgraphics_text_justification)just,
                    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(layout, &x->textcolor);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// Called by the view when its selection changes. It is the counterpart of choose(): the row is
// already selected, so only current has to follow before the report.
void chooser_selectedrow(t_chooser *x, void *row)
{
    if (x->suppress)
        return;
    // Remembers the time so that chooser_click, when it gets the same mouse click, does not report
    // the item once more.
    clock_getftime(&x->lastreport);
    x->current = index_of(row);
    object_notify(x, VEK_SYM("modified"), nullptr);
    report(x, x->current, false);
}

// Works like chooser_selectedrow but reports through the double-click outlets.
void chooser_doubleclick(t_chooser *x, symbol *, void *row)
{
    if (x->suppress)
        return;
    clock_getftime(&x->lastreport);
    x->current = index_of(row);
    object_notify(x, VEK_SYM("modified"), nullptr);
    report(x, x->current, true);
}

void *chooser_click(t_chooser *x, symbol *, void *row, double cx, double cy)
{
    if (!row)
        return nullptr;
    const long i = index_of(row);
    double now = 0;
    clock_getftime(&now);
    // Covers a click on the item that is already current. It counts only when the selectedclick
    // attribute is on and the last report is older than the double-click time: with 500 ms and a
    // report at 1000, a click at 1300 is ignored and one at 1600 reports.
    if (i == x->current && x->selectedclick && !x->suppress &&
        now - x->lastreport > (double)juce::MouseEvent::getDoubleClickTimeout()) {
        x->lastreport = now;
        object_notify(x, VEK_SYM("modified"), nullptr);
        report(x, i, false);
    }
    // The preview code gets the row number counted from 1, and is asked even when the click was
    // not reported.
    chooser_playbutton_click(x, i + 1, cx, cy);
    return nullptr;
}

void chooser_focus(t_chooser *x, object *view) { jdataview_repaintforview(x->dataview, view); }

void chooser_newpatcherview(t_chooser *x, object *view) { jdataview_patchervis(x->dataview, view, (object *)x); }
void chooser_freepatcherview(t_chooser *x, object *view) { jdataview_patcherinvis(x->dataview, view); }

long chooser_oksize(t_chooser *x, _rect *r)
{
    // Keeps the single column as wide as the box and leaves the proposed rectangle unchanged.
    if (t_jcolumn *c = list_column(x); c && r)
        jcolumn_setwidth(c, (long)r->width);
    return 0;
}

void chooser_paint(t_chooser *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

// Does nothing, because choosing comes through the calls the data view makes to its client.
void chooser_mousedown(t_chooser *, object *, _pt, long) {}

// Answers 1 only when an object is stored under jspainter. The method after this one then runs
// paint, looked up by name instead of calling chooser_paint directly, so a paint method put in its
// place would be the one that runs.
long chooser_haspaintoverchildren(t_chooser *x)
{
    void *painter = nullptr;
    return object_obex_lookup(x, VEK_SYM("jspainter"), &painter) == 0 && painter ? 1 : 0;
}

void chooser_performpaintoverchildren(t_chooser *x, object *view)
{
    if (method m = zgetfn(x, VEK_SYM("paint")))
        ((void (*)(t_chooser *, object *))m)(x, view);
}

void chooser_assist(t_chooser *x, void *, long io, long n, char *s)
{
    static const char *const out[6][2] = {
        {"Index (Message or Single-Click)", "selectedindices Message (Message or Single-Click)"},
        {"Item (Message or Single-Click)", "selecteditems Message (Message or Single-Click)"},
        {"Index (Double-Click)", "selectedindices Message (Double-Click)"},
        {"Item (Double-Click)", "selecteditems Message (Double-Click)"},
        {"Preview Control", "Preview Control"},
        {"Dump Outlet", "Dump Outlet"}};
    // An io of 1 means the inlet. For an outlet the table's row is the outlet number and its
    // column the multiselect state; other numbers leave s untouched.
    if (io == 1)
        strcpy(s, "Messages");
    else if (n >= 0 && n < 6)
        strcpy(s, out[n][x->multiselect ? 1 : 0]);
}

/* The view's row height and the effective margin from the box font's line height. */
void measure_font(t_chooser *x)
{
    t_jfont *font = jbox_createfont((object *)x);
    t_jgraphics_font_extents e{};
    jfont_extents(font, &e);
    jfont_destroy(font);
    // Fractions are cut off: a line height of 12 gives rows of 19, from 19.2, and a margin of 9,
    // from 9.6. A margin attribute of 0 asks for this automatic value, and any other value is used
    // as it is.
    jdataview_setheight(x->dataview, (long)(1.6 * e.height));
    x->effmargin = x->margin ? x->margin : (long)(0.8 * e.height);
}

void *chooser_notify(t_chooser *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only the box's own font changes matter here. Each message is still passed on to the preview
    // code and to jbox_notify, whose result is returned.
    if (msg == VEK_SYM("attr_modified") && sender == x && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (name == VEK_SYM("fontname") || name == VEK_SYM("fontsize") || name == VEK_SYM("fontface"))
            measure_font(x);
    }
    chooser_preview_notify(x, msg, sender);
    return jbox_notify(&x->box, s, msg, sender, data);
}

/* ---- attributes ---- */

t_vek_err get_items(t_chooser *x, void *, long *ac, atom **av)
{
    std::vector<atom> out;
    {
        Lock l(*x->lock);
        for (const ChooserItem &it : *x->items) {
            // Each text is parsed back into atoms, with a comma atom between items, so "red apple"
            // and "3" become red apple , 3. The comma is put in only before a later item, so none
            // leads or trails.
            long n = 0;
            atom *parsed = nullptr;
            atom_setparse(&n, &parsed, it.text.c_str());
            if (n > 0) {
                if (!out.empty()) {
                    atom comma{};
                    comma.a_type = ATOM_COMMA;
                    out.push_back(comma);
                }
                out.insert(out.end(), parsed, parsed + n);
            }
            sysmem_freeptr(parsed);
        }
    }
    // An empty list is written as a marker symbol, which set_items turns back into no items.
    if (out.empty())
        return atom_answer_sym(ac, av, VEK_SYM("<empty>"));
    char alloc = 0;
    if (atom_alloc_array((long)out.size(), ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    std::copy(out.begin(), out.end(), *av);
    *ac = (long)out.size();
    return VEK_ERR_NONE;
}

t_vek_err set_items(t_chooser *x, void *, long ac, atom *av)
{
    {
        Lock l(*x->lock);
        x->items->clear();
        const bool empty = ac <= 0 || !av || (ac == 1 && atom_gettype(av) == ATOM_SYM && atom_getsym(av) == VEK_SYM("<empty>"));
        // Cuts the atoms at the commas. For red apple , 3 the first round takes atoms 0 and 1 and
        // goes on at 3, the second takes the 3 and ends at 5. Commas with nothing between them add
        // no item.
        for (long start = 0; !empty && start < ac;) {
            long end = start;
            while (end < ac && atom_gettype(av + end) != ATOM_COMMA)
                end++;
            if (end > start)
                x->items->push_back({atoms_text(end - start, av + start), 0});
            start = end + 1;
        }
    }
    chooser_rebuild(x);
    return VEK_ERR_NONE;
}

t_vek_err set_margin(t_chooser *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) {
        x->margin = (long)atom_getlong(av);
        // While the box is being created ready is still 0, and chooser_new measures once itself
        // after the attributes have been read.
        if (x->ready)
            measure_font(x);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_headerheight(t_chooser *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) {
        const t_atom_long v = atom_getlong(av);
        // Values outside 0 to 99 are ignored and not clamped, so the old height stays.
        if (v >= 0 && v <= 99) {
            x->headerheight = (long)v;
            jdataview_setcolumnheaderheight(x->dataview, (double)v);
        }
    }
    return VEK_ERR_NONE;
}

t_vek_err set_headerlabel(t_chooser *x, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && av && atom_getsym(av) ? atom_getsym(av) : VEK_SYM("");
    // Equal symbols are the same pointer, so this comparison is enough to see that the label has
    // not changed.
    if (s != x->headerlabel) {
        x->headerlabel = s;
        if (t_jcolumn *c = list_column(x))
            jcolumn_setlabel(c, s);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_enabledrag(t_chooser *x, void *, long ac, atom *av)
{
    x->enabledrag = ac > 0 && av && atom_getlong(av) != 0;
    jdataview_setdragenabled(x->dataview, x->enabledrag);
    return VEK_ERR_NONE;
}

t_vek_err set_multiselect(t_chooser *x, void *, long ac, atom *av)
{
    const char on = ac > 0 && av && atom_getlong(av) != 0;
    if (on == x->multiselect)
        return VEK_ERR_NONE;
    x->multiselect = on;
    jdataview_setcanselectmultiple(x->dataview, on);
    // A multiple report sends one symbol per item and has no place for a separate folder, so mode
    // 1 falls back to 0. Together with the refusal in set_prefix_mode this keeps the two settings
    // apart, whichever is set first.
    if (on && x->prefix_mode == 1) {
        object_warn(x, "multiple selection disables prefix mode 1");
        x->prefix_mode = 0;
    }
    return VEK_ERR_NONE;
}

t_vek_err set_keynavigate(t_chooser *x, void *, long ac, atom *av)
{
    const char on = ac > 0 && av && atom_getlong(av) != 0;
    // Skipping an unchanged value relies on chooser_new, which sets the search column and also
    // starts keynavigate at 1. Turning it off takes the search column away.
    if (on != x->keynavigate) {
        x->keynavigate = on;
        jdataview_setsearchcolumn(x->dataview, on ? list_column(x) : nullptr);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_prefix_mode(t_chooser *x, void *, long ac, atom *av)
{
    if (ac <= 0 || !av)
        return VEK_ERR_NONE;
    // Clamped, so 5 becomes 2 and -1 becomes 0.
    const long v = (long)std::max<t_atom_long>(0, std::min<t_atom_long>(2, atom_getlong(av)));
    // Refused with an error, and the earlier mode stays in force.
    if (v == 1 && x->multiselect) {
        object_error(x, "cannot use prefix mode 1 with multiple selection");
        return VEK_ERR_GENERIC;
    }
    x->prefix_mode = v;
    return VEK_ERR_NONE;
}

/* ---- creation ---- */

void *chooser_new(symbol *, long argc, atom *argv)
{
    // The box is made from a dictionary; without one nothing has been allocated yet and null is
    // returned.
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_chooser *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The view and its column come before the attributes are processed, because several setters
    // call into them.
    x->dataview = jdataview_new();
    jdataview_setclient(x->dataview, (object *)x);
    jdataview_setcolumnheaderheight(x->dataview, 0);
    t_jcolumn *c = jdataview_addcolumn(x->dataview, VEK_SYM("list"), nullptr);
    jcolumn_setlabel(c, VEK_SYM(""));
    jdataview_setsearchcolumn(x->dataview, c);
    jcolumn_setcustompaint(c, VEK_SYM("paintitem"));
    jcolumn_setmaxwidth(c, 8000);
    jcolumn_setcellclickmsg(c, VEK_SYM("click"));
    jdataview_setautosizerightcolumn(x->dataview, 1);
    // On failure the view is freed and its pointer cleared, since object_free(x) runs
    // chooser_free, which would free a view that is still set.
    if (jbox_new(&x->box, 327, argc, argv) != VEK_ERR_NONE) {
        object_free(x->dataview);
        x->dataview = nullptr;
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // The list and its lock must exist before attr_dictionary_process below, which can call
    // set_items with the saved items.
    x->items = new std::vector<ChooserItem>;
    x->lock = new std::mutex;
    x->prefix = x->collection = x->filekind = x->filtertext = x->headerlabel = VEK_SYM("");
    x->prefixpath = 0;
    x->current = 0;
    x->progress = 0;
    x->previewrow = 0;
    x->player = nullptr;
    // These starting values come before the saved attributes, so that a saved 0 can still replace
    // them.
    x->keynavigate = 1;
    x->enabledrag = 1;
    x->types = (t_filetypelist *)sysmem_newptrclear(sizeof(t_filetypelist));
    x->loadsel = VEK_SYM("open");
    x->clock = nullptr;
    x->poll = nullptr;
    chooser_preview_new(x);
    for (int i = 5; i >= 0; i--)
        x->outlets[i] = outlet_new(x, nullptr);
    // The order matters from here on: the attributes set the font and margin, measure_font uses
    // them, and only then does ready let set_margin measure by itself.
    attr_dictionary_process(x, d);
    measure_font(x);
    jdataview_setdragenabled(x->dataview, x->enabledrag);
    x->ready = 1;
    jbox_ready(&x->box);
    return x;
}

void chooser_free(t_chooser *x)
{
    // The list and the lock go after the box and the view, because the client methods that these
    // can call need both.
    chooser_preview_free(x);
    jbox_free(&x->box);
    if (x->dataview)
        object_free(x->dataview);
    delete x->items;
    delete x->lock;
    sysmem_freeptr(x->types);
}

/* ---- the drag object ---- */

struct t_chooserdrag {
    object ob;
    // The row's index when the drag began. It is not updated when items change, so it is checked
    // again before use.
    long index;
    t_chooser *owner;
    symbol *dragrole;
};

void *chooser_getrowobject(t_chooser *x, void *row)
{
    const long i = index_of(row);
    std::string text;
    {
        Lock l(*x->lock);
        // A row whose item has gone gives null, and no drag object is made.
        if (i < 0 || i >= (long)x->items->size())
            return nullptr;
        text = (*x->items)[(size_t)i].text;
    }
    auto *drag = (t_chooserdrag *)object_alloc(s_dragclass);
    drag->index = i;
    drag->owner = x;
    symbol *kind = nullptr;
    // The kind is worked out from the item's text as a file name. When that fails or gives an
    // empty name, the plain kind file is used.
    if (filekind_getname_fromfilename(text.c_str(), 0, &kind) != 0 || !kind || !*kind->name)
        kind = VEK_SYM("file");
    drag->dragrole = kind;
    return drag;
}

void chooserdrag_getname(t_chooserdrag *d, symbol **out)
{
    if (!out)
        return;
    t_chooser *x = d->owner;
    Lock l(*x->lock);
    // The list may have become shorter during the drag; the name is then empty.
    if (d->index < 0 || d->index >= (long)x->items->size()) {
        *out = VEK_SYM("");
        return;
    }
    // With a prefix folder the whole pathname is given whatever the prefix mode is, unlike in
    // report().
    const ChooserItem &it = (*x->items)[(size_t)d->index];
    *out = x->prefixpath ? sym(chooser_pathname(it.path ? (short)it.path : x->prefixpath, it.text)) : sym(it.text);
}

void chooserdrag_dropaction(t_chooserdrag *) {}

// Registers a colour as an array of four doubles at the given offset, so the field behind it has
// to have that layout, as an _jrgba does.
void colour_attr(vekclass *c, const char *name, size_t offset, const char *label, const char *preview)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)offset));
    class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "category", VEK_SYM("symbol"), 0, "Color");
    atom a;
    atom_setsym(&a, gensym(label));
    class_attr_addattr_atoms(c, name, "label", VEK_SYM("symbol"), 0, 1, &a);
    class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name, "preview", VEK_SYM("symbol"), 0, preview);
}

} // namespace

/* ---- shared ---- */

void chooser_rebuild(t_chooser *x) { defer_low(x, (method)rebuild_deferred, nullptr, 0, nullptr); }
// Repaints the rows that are there. A change to the number of items needs chooser_rebuild, which
// also makes the rows anew.
void chooser_redraw(t_chooser *x) { defer(x, (method)redraw_deferred, nullptr, 0, nullptr); }

// Falls back to the bare text when no pathname can be made. An empty text is allowed, and report()
// uses it in prefix mode 1 to get the folder's own name.
std::string chooser_pathname(short folder, const std::string &text)
{
    char name[VEK_PATH_MAX] = "";
    if (path_topathname(folder, text.c_str(), name) != 0)
        return text;
    return name;
}

void chooser_attr(vekclass *c, const char *name, const char *type, size_t offset, method setter, const char *category,
                  const char *label, const char *style, method getter)
{
    // A null getter or setter means plain access to the field at this offset, so the type name
    // must match the field's real type.
    class_addattr(c, attr_offset_new(name, gensym(type), 0, getter, setter, (long)offset));
    class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
    atom a;
    atom_setsym(&a, gensym(category));
    class_attr_addattr_atoms(c, name, "category", VEK_SYM("symbol"), 0, 1, &a);
    atom_setsym(&a, gensym(label));
    class_attr_addattr_atoms(c, name, "label", VEK_SYM("symbol"), 0, 1, &a);
    if (style && *style)
        class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, style);
}

VEK_BEGIN_C

void *chooser_dataview(object *box)
{
    // The class name is checked before the cast, so a box of another class gives null.
    return box && s_class && object_classname(box) == VEK_SYM("chooser") ? ((t_chooser *)box)->dataview : nullptr;
}

void chooser_initclass(void)
{
    // Later calls return here, so the classes are registered once.
    if (s_class)
        return;
    // The data view's class has to exist before the first chooser_new asks for one.
    jdataview_initclass();
    vekclass *c = class_new("chooser", (method)chooser_new, (method)chooser_free, sizeof(t_chooser), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x240000);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 100. 100.");
    colour_attr(c, "bgcolor", offsetof(t_chooser, bgcolor), "Background Color", "rect_fill");
    colour_attr(c, "stripecolor", offsetof(t_chooser, stripecolor), "Background Color 2", "rect_fill");
    colour_attr(c, "textcolor", offsetof(t_chooser, textcolor), "Text Color", "text_letter");
    class_attr_addattr_parse(c, "textcolor", "stylemap", VEK_SYM("symbol"), 0, "textcolor_inverse");
    colour_attr(c, "selectioncolor", offsetof(t_chooser, selectioncolor), "Selection Color", "rect_fill");
    for (const char *colour : {"bgcolor", "stripecolor", "textcolor", "selectioncolor"})
        class_attr_addattr_parse(c, colour, "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "default", VEK_SYM("float64"), 0, "0.93 0.93 0.93 1.");
    class_attr_addattr_parse(c, "stripecolor", "default", VEK_SYM("float64"), 0, "0.87 0.87 0.87 1.");
    class_attr_addattr_parse(c, "textcolor", "default", VEK_SYM("float64"), 0, "0. 0. 0. 1.");
    class_attr_addattr_parse(c, "selectioncolor", "default", VEK_SYM("float64"), 0, "0.4 0.6 0.9 1.");
    chooser_attr(c, "useselectioncolor", "char", offsetof(t_chooser, useselectioncolor), nullptr, "Color",
                 "Use Custom Selection Color", "onoff");
    chooser_attr(c, "margin", "long", offsetof(t_chooser, margin), (method)set_margin, "Appearance", "Text Margin", "");
    chooser_attr(c, "headerheight", "long", offsetof(t_chooser, headerheight), (method)set_headerheight, "Appearance",
                 "Header Height", "");
    chooser_attr(c, "headerlabel", "symbol", offsetof(t_chooser, headerlabel), (method)set_headerlabel, "Appearance",
                 "Header Label", "text_onesymbol");
    chooser_attr(c, "preview", "char", offsetof(t_chooser, preview), nullptr, "Appearance", "Show Preview", "onoff");
    chooser_attr(c, "enabledrag", "char", offsetof(t_chooser, enabledrag), (method)set_enabledrag, "Behavior",
                 "Enable Drag", "onoff");
    chooser_attr(c, "selectedclick", "char", offsetof(t_chooser, selectedclick), nullptr, "Behavior",
                 "Report Clicks on Selected Items", "onoff");
    chooser_attr(c, "multiselect", "char", offsetof(t_chooser, multiselect), (method)set_multiselect, "Behavior",
                 "Multiple Selection", "onoff");
    chooser_attr(c, "keynavigate", "char", offsetof(t_chooser, keynavigate), (method)set_keynavigate, "Behavior",
                 "Keys Select Matching Items", "onoff");
    // These two defaults agree with the values that chooser_new assigns, so a box made without
    // saved settings behaves as the attributes declare.
    class_attr_addattr_parse(c, "keynavigate", "default", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "enabledrag", "default", VEK_SYM("long"), 0, "1");
    // The offset is 0 because the getter and setter do all the work and no single field holds the
    // items.
    class_addattr(c, attr_offset_new("items", VEK_SYM("atom"), 0, (method)get_items, (method)set_items, 0));
    class_attr_addattr_parse(c, "items", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "items", "category", VEK_SYM("symbol"), 0, "Items");
    class_attr_addattr_parse(c, "items", "label", VEK_SYM("symbol"), 0, "Items");
    class_attr_addattr_parse(c, "items", "style", VEK_SYM("symbol"), 0, "text_large");
    class_attr_addattr_parse(c, "items", "basic", VEK_SYM("long"), 0, "1");
    for (const char *painted : {"margin", "headerheight", "headerlabel", "preview", "useselectioncolor", "items"})
        class_attr_addattr_parse(c, painted, "paint", VEK_SYM("long"), 0, "1");
    chooser_attr(c, "prefix_mode", "long", offsetof(t_chooser, prefix_mode), (method)set_prefix_mode, "Files",
                 "Prefix Mode", "enumindex");
    // The position in this list is the stored value: Concatenate is 0, Prepend 1 and Ignore 2, as
    // report() tells them apart. The order must not change.
    class_attr_addattr_parse(c, "prefix_mode", "enumvals", VEK_SYM("atom"), 0, "Concatenate Prepend Ignore");
    chooser_populate_attrs(c);

    class_addmethod(c, (method)chooser_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)chooser_float, "float", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)chooser_bang, "bang", 0L);
    class_addmethod(c, (method)chooser_set, "set", ATOM_LONG, 0L);
    class_addmethod(c, (method)chooser_next, "next", 0L);
    class_addmethod(c, (method)chooser_prev, "prev", 0L);
    class_addmethod(c, (method)chooser_setnext, "setnext", 0L);
    class_addmethod(c, (method)chooser_setprev, "setprev", 0L);
    class_addmethod(c, (method)chooser_anything, "anything", ATOM_GIMME, 0L);
    class_addmethod(c, (method)chooser_clear, "clear", 0L);
    class_addmethod(c, (method)chooser_append, "append", ATOM_GIMME, 0L);
    class_addmethod(c, (method)chooser_insert, "insert", ATOM_GIMME, 0L);
    class_addmethod(c, (method)chooser_delete, "delete", ATOM_GIMME, 0L);
    class_addmethod(c, (method)chooser_sort, "sort", ATOM_LONG, 0L);
    class_addmethod(c, (method)chooser_count, "count", 0L);
    class_addmethod(c, (method)chooser_deselect, "deselect", 0L);
    class_addmethod(c, (method)chooser_dictionary, "dictionary", ATOM_SYM, 0L);
    class_addmethod(c, (method)chooser_preset, "preset", 0L);
    class_addmethod(c, (method)chooser_setvalueof, "setvalueof", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_getvalueof, "getvalueof", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_paintitem, "paintitem", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_getcelltext, "getcelltext", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_getrowcolor, "getrowcolor", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_getrowobject, "getrowobject", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_selectedrow, "selectedrow", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_doubleclick, "doubleclick", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_click, "click", ATOM_CANT, 0L);
    // Gaining and losing the focus share one method, since each only needs the rows repainted for
    // that view.
    class_addmethod(c, (method)chooser_focus, "focusgained", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_focus, "focuslost", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_oksize, "oksize", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_haspaintoverchildren, "haspaintoverchildren", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_performpaintoverchildren, "performpaintoverchildren", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_assist, "assist", ATOM_CANT, 0L);
    chooser_preview_methods(c);
    class_register(VEK_SYM("box"), c);
    s_class = c;

    // The drag object is never a box in a patcher, so it goes into the nobox name space. Its
    // dragrole attribute makes the file kind found by chooser_getrowobject readable from outside.
    vekclass *d = class_new("chooserdrag", nullptr, nullptr, sizeof(t_chooserdrag), nullptr, 0L);
    class_addattr(d, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_chooserdrag, dragrole)));
    class_addmethod(d, (method)chooserdrag_getname, "getname", ATOM_CANT, 0L);
    class_addmethod(d, (method)chooserdrag_dropaction, "dropaction", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), d);
    s_dragclass = d;
}

VEK_END_C
