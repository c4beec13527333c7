/* The watchpoints window (see the header). A row's reference is its
 * watchpoint; the table box hears of new and removed watchpoints from the
 * object bound to "#wiretaps" and of each one's messages and flags from
 * the watchpoint itself. */
#include "ui/watchpoints/watchpoints.h"
#include "ui/windows/jwind.h"
#include "kernel/extensions.h"
#include "ui/dataview/jdataview.h"

#include "environment/builtinprefs.h"
#include "environment/preferences.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "kernel/data/dictionary.h"
#include "kernel/external.h"
#include "kernel/msgstack.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/wiretap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#define S(s) VEK_SYM(s)
// Holds the column widths between windows: save_widths writes it and tapcontroller_show reads it.
constexpr const char *kPrefFile = "tapwindow.vekpref";

// The table's box. The _jbox has to stay the first member, because a pointer to the struct is also
// used as the object and as the box. The memory comes from object_alloc, which runs no C++
// constructors, so the vector is a pointer made in viewer_new and deleted in viewer_free.
struct tapviewer {
    _jbox box;
    t_jdataview *dv;
    // The watchpoints that have a row now. The client messages check their row reference against
    // this list before they use it.
    std::vector<_wiretap *> *rows; /* owned */
    double brgba[4], frgba[4], frgba2[4];
    double rowheight;
};

// Ties the window's patcher to the viewer inside it. There is one at a time, in s_controller, and
// it lives as long as its window: the end of the patcher frees the controller, and freeing the
// controller frees a patcher it still has.
struct tapcontroller {
    object ob;
    tapviewer *viewer;
    _jpatcher *patcher;
    _dictionary *widths; /* owned */
};

// A set s_viewer_class also tells watchpoints_initclass that the classes exist already.
vekclass *s_viewer_class, *s_controller_class;
tapviewer *s_viewer;
tapcontroller *s_controller;
// As x, y, width and height. While s_rect still equals this, makepatcher places the window beside
// the front patcher.
const double kFirstRect[4] = {300, 100, 380, 400};
// The remembered rectangle, shared by the preference's getter and setter, save_rect and the making
// of the next window.
double s_rect[4] = {300, 100, 380, 400};

_wiretap *row_tap(void *row) { return (_wiretap *)row; }
// Compares the pointer without following it, so a reference to a watchpoint that is gone simply
// gives false.
bool known(tapviewer *x, void *row)
{
    return std::find(x->rows->begin(), x->rows->end(), row_tap(row)) != x->rows->end();
}

// Null and a watchpoint that has a row already are ignored, so the same one may be announced
// twice. It enters the list before the table gets the row, so that a cell message sent meanwhile
// finds it known.
void add_row(tapviewer *x, _wiretap *w)
{
    if (!w || known(x, w))
        return;
    object_attach_byptr(x, w);
    x->rows->push_back(w);
    jdataview_addrow(x->dv, w);
}

// Both "wiretap_removed" and the watchpoint's own "free" lead here; whichever comes second finds
// nothing and does no harm to the table. The list is cut first, so later messages about the row
// are refused.
void remove_row(tapviewer *x, _wiretap *w)
{
    auto it = std::find(x->rows->begin(), x->rows->end(), w);
    if (it == x->rows->end())
        return;
    x->rows->erase(it);
    jdataview_deleterow(x->dv, w);
}

// Changes go through the cord's patcher under a transaction name, which is what makes them
// undoable.
void set_info(_wiretap *w, const char *transaction, t_atom_long id, t_atom_long flags)
{
    wiretap_setinfo(wiretap_get_patcher(w), wiretap_get_cord(w), transaction, id, flags);
}

// Runs some time after the menu choice, when the watchpoint may have gone. The pointer is
// therefore looked for among the existing watchpoints and used only if found.
void remove_deferred(tapviewer *, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    auto *w = (_wiretap *)atom_getobj(argv);
    for (long i = 0; i < wiretap_count(); i++)
        if (wiretap_nth(i) == w) {
            set_info(w, "Remove Watchpoint", 0, 0);
            return;
        }
}

/* ---- the table's client messages ---- */

void getcelltext(tapviewer *x, symbol *col, void *row, char *text, long size)
{
    // On this early return the buffer is left as it came.
    if (!known(x, row) || size <= 0)
        return;
    _wiretap *w = row_tap(row);
    // Stays the answer for a column not named below and for a history too short to show.
    text[0] = 0;
    if (col == S("classname"))
        std::snprintf(text, (size_t)size, "%s", wiretap_get_senderclass(w)->name);
    else if (col == S("patchername")) {
        _jpatcher *p = wiretap_get_patcher(w);
        symbol *t = p ? jpatcher_get_title(p) : nullptr;
        std::snprintf(text, (size_t)size, "%s", t ? t->name : "");
    } else if (col == S("count"))
        std::snprintf(text, (size_t)size, "%ld", (long)wiretap_get_count(w));
    else if (col == S("value")) {
        char *t = wiretap_lastmessage_text(w);
        // Stops one short of the room given: a size of 512 yields at most 510 characters and the
        // terminator.
        std::snprintf(text, (size_t)(size > 1 ? size - 1 : size), "%s", t ? t : "");
        sysmem_freeptr(t);
    } else if (col == S("history")) {
        atom last[4];
        // Up to four of the latest atoms, oldest first, so the newest is last[n - 1].
        long n = history_copy(wiretap_get_history(w), 4, last);
        // With a single atom there is nothing before the newest, which the value column shows
        // already.
        if (n <= 1)
            return;
        /* the three before the newest, newest first */
        atom shown[3];
        long k = 0;
        // For 3 4 5 6, n is 4 and i runs 2, 1, 0, giving 5 4 3. With n at 2 only last[0] is shown.
        for (long i = n - 2; i >= 0 && k < 3; i--)
            shown[k++] = last[i];
        char *t = nullptr;
        long ts = 0;
        atom_gettext(k, shown, &ts, &t, 0);
        // However large the buffer, the cell gets at most 256 characters.
        std::snprintf(text, (size_t)std::min(size, 257L), "%s", t ? t : "");
        sysmem_freeptr(t);
    }
}

void getcellvalue(tapviewer *x, symbol *col, void *row, long *count, atom *av)
{
    // For other columns count and av stay untouched; their cells get their content from
    // getcelltext or their own paint method.
    if (col != S("action") || !known(x, row))
        return;
    atom_setlong(av, tapviewer_item_for_flags((long)wiretap_get_flags(row_tap(row))));
    *count = 1;
}

/* The items into the asking cell's buffer (count holds its room). */
void menu(long *count, atom *items, char **enabled, std::initializer_list<std::pair<const char *, bool>> rows)
{
    // Never more than the caller's room: seven rows with room for five give the first five.
    const long n = std::min((long)rows.size(), *count);
    *count = 0;
    if (n <= 0)
        return;
    *enabled = (char *)sysmem_newptr(n);
    long i = 0;
    for (const auto &r : rows) {
        if (i >= n)
            break;
        atom_setsym(items + i, gensym_tr(r.first));
        // If the allocation failed, the items are still handed over, only without their enabled
        // marks.
        if (*enabled)
            (*enabled)[i] = r.second;
        ++i;
    }
    *count = n;
}

// Serves the two menu columns. An unknown row or another column gets a count of 0, which means no
// menu.
void getcellmenu(tapviewer *x, symbol *col, void *row, long *count, atom *items, char **enabled, long *current)
{
    if (!known(x, row)) {
        *count = 0;
        return;
    }
    _wiretap *w = row_tap(row);
    if (col == S("action")) {
        // The order has to match the tables in tapviewer_flags_for_item and
        // tapviewer_item_for_flags, since only the position comes back to action_setvalue.
        menu(count, items, enabled, {{"none", true}, {"watch", true}, {"break", true}, {"break/watch", true},
                                     {"print", true}});
        if (current)
            *current = tapviewer_item_for_flags((long)wiretap_get_flags(w));
    } else if (col == S("number")) {
        // With an empty history the last two items are shown but disabled.
        const bool held = history_size(wiretap_get_history(w)) > 0;
        // number_setvalue switches on these positions, so an item put in or moved here needs its
        // case changed there too. The separator takes up position 3.
        menu(count, items, enabled,
             {{"Remove Watchpoint", !g_msg_debug_intraceloop},
              {"Show in Patcher", true},
              {"Reset Count", true},
              {"-", false},
              {wiretap_get_historyon(w) ? "Disable History" : "Enable History", true},
              {"Clear History", held},
              {"Open History in Text Window", held}});
        // These items are commands, not states, so none is marked as the current one.
        if (current)
            *current = -1;
    } else {
        *count = 0;
    }
}

void rowcomponent(long kind, long opts, long *outkind, long *options)
{
    *outkind = kind;
    if (options)
        *options = opts;
}
void number_rowcomponent(tapviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    rowcomponent(JDV_CELL_MENU, 13, kind, options);
}
void action_rowcomponent(tapviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    rowcomponent(JDV_CELL_MENU, 9, kind, options);
}

// Carries out the command at the chosen position of the menu built in getcellmenu. Position 3, the
// separator, has no case and falls to the default.
void number_setvalue(tapviewer *x, symbol *, void *row, long count, atom *av)
{
    if (!known(x, row) || count < 1)
        return;
    _wiretap *w = row_tap(row);
    switch (atom_getlong(av)) {
    case 0: {
        atom a;
        atom_setobj(&a, w);
        // Removing the watchpoint deletes the very row whose cell is still handling this choice,
        // so it waits until the call is over.
        defer_low(x, (method)remove_deferred, nullptr, 1, &a);
        break;
    }
    case 1:
        if (_jpatcher *p = wiretap_get_patcher(w))
            object_method(p, S("vis"));
        break;
    case 2:
        wiretap_reset_count(w);
        // viewer_notify redraws for a change of message or flags only, so the reset count has to
        // be redrawn here.
        jdataview_redrawcell(x->dv, S("count"), row);
        break;
    case 4:
        // The menu words this item from the same state, so the label names what the toggle will
        // do.
        wiretap_set_historyon(w, !wiretap_get_historyon(w));
        break;
    case 5:
        history_clear(wiretap_get_history(w));
        break;
    case 6:
        history_open(wiretap_get_history(w), wiretap_get_senderclass(w));
        break;
    default:
        break;
    }
}

void action_setvalue(tapviewer *x, symbol *, void *row, long count, atom *av)
{
    if (!known(x, row) || count < 1)
        return;
    _wiretap *w = row_tap(row);
    const long flags = tapviewer_flags_for_item((long)atom_getlong(av));
    t_atom_long id = 0;
    // The id is read so that it can be passed back unchanged; the choice alters the flags alone.
    wiretap_info(w, nullptr, &id);
    // Choosing the item already in force makes no change and so leaves no undo step.
    if (flags != wiretap_get_flags(w))
        set_info(w, "Modify Watchpoint", id, flags);
    jdataview_redrawrow(x->dv, row);
}

// Draws a disc whose colour tells the flags, with the watchpoint's id on it.
void number_paint(tapviewer *x, object *view, symbol *, void *row, long, long, double width, double)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || !known(x, row))
        return;
    _wiretap *w = row_tap(row);
    const long flags = (long)wiretap_get_flags(w);
    // Both directions are measured from the column's width, not the row's height. At the fixed
    // width of 22 the centre is 11, and the disc of 16 reaches from 3 to 19.
    const double s = width;
    // The order of the tests matters. Flags 5 are caught first as blue, flags 1 are orange, and 2
    // or 3 are red, as the second test leaves out anything with bit 2. Flags 0 keep the pale
    // default.
    double r = 204, gr = 219, b = 204;
    if ((flags & 1) && (flags & 4))
        r = 95, gr = 173, b = 210;
    else if (flags & 1 && !(flags & 2))
        r = 235, gr = 161, b = 88;
    else if (flags & 2)
        r = 221, gr = 70, b = 82;
    jgraphics_set_source_rgba(g, r / 255, gr / 255, b / 255, 1);
    jgraphics_set_line_width(g, 3);
    jgraphics_ellipse(g, s / 2 - 8, s / 2 - 8, 16, 16);
    jgraphics_fill(g);
    // Break and watch together get a second, smaller disc centred at 6 when the width is 22, so it
    // juts out at the upper left. It is fainter while tracing is off.
    if (flags == 3) {
        jgraphics_set_source_rgba(g, 221 / 255.0, 70 / 255.0, 82 / 255.0, g_vek_trace ? 1.0 : 0.68);
        jgraphics_ellipse(g, s / 2 - 5 - 4.5, s / 2 - 5 - 4.5, 9, 9);
        jgraphics_fill(g);
    }
    char label[32];
    t_atom_long id = 0;
    wiretap_info(w, nullptr, &id);
    std::snprintf(label, sizeof label, "%ld", (long)id);
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, label, font, s / 2 - 4, s / 2 - 7, 20, 20, (t_jgraphics_text_justification)9,
                    (t_jgraphics_textlayout_flags)1);
    // White reads well on the coloured discs, black on the pale one for flags 0.
    const _jrgba colour = flags ? _jrgba{1, 1, 1, 1} : _jrgba{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &colour);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// The row reference is itself the watchpoint object, so no lookup is needed.
void *getrowobject(tapviewer *, symbol *, void *row) { return row; }
// Answers "selected" and "unselected"; selecting a row has no effect on the watchpoint.
void nothing(tapviewer *, symbol *, void *) {}

// Reports the header's clue as handled without supplying one.
void columnclue(tapviewer *, symbol *col, long *handled)
{
    (void)col;
    if (handled)
        *handled = 1;
}

// Two kinds of sender arrive here. The listener announces watchpoints coming, going or needing a
// redraw, with the watchpoint in data; a watchpoint itself reports its end or a changed attribute.
void viewer_notify(tapviewer *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender == wiretap_listener()) {
        if (msg == S("wiretap_added"))
            add_row(x, (_wiretap *)data);
        else if (msg == S("wiretap_removed"))
            remove_row(x, (_wiretap *)data);
        else if (msg == S("wiretap_redraw"))
            for (_wiretap *w : *x->rows)
                jdataview_redrawrow(x->dv, w);
        return;
    }
    // Also drops late messages from a watchpoint whose row has been taken out already.
    if (!known(x, sender))
        return;
    if (msg == S("free"))
        remove_row(x, (_wiretap *)sender);
    else if (msg == S("attr_modified") && data) {
        // For "attr_modified", data is the attribute object, which has to be asked for its name.
        // Other attributes do not show in the row and cause no redraw.
        symbol *name = (symbol *)object_method(data, S("getname"));
        if (name == S("lastmessage") || name == S("flags"))
            jdataview_redrawrow(x->dv, sender);
    }
}

void newpatcherview(tapviewer *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void freepatcherview(tapviewer *x, object *view) { jdataview_patcherinvis(x->dv, view); }

struct column {
    const char *name, *label;
    long width, min, max;
    bool hideable;
};
// The names are keys: getcelltext, getcellvalue, getcellmenu and makedataview compare against
// them, so a rename has to be made there as well. Equal minimum and maximum fix "number" at 22,
// the size its disc is drawn for.
const column kColumns[] = {
    {"number", "", 22, 22, 22, false},         {"action", "Action", 50, 40, 100, true},
    {"classname", "Sender", 75, 50, 150, true}, {"patchername", "Patcher", 75, 50, 150, true},
    {"value", "Value", 75, 50, 250, false},    {"count", "Count", 60, 30, 100, true},
    {"history", "History", 100, 30, 350, true},
};

// Reads the row height, font name and font size from the box, so it has to run after the box's
// attributes are set.
void makedataview(tapviewer *x)
{
    t_jdataview *dv = x->dv = jdataview_new();
    // The message names given to the table below are sent to this object, so each needs a method
    // of the same name in watchpoints_initclass.
    jdataview_setclient(dv, (object *)x);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setheight(dv, (long)x->rowheight);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcolumnheadercluemsg(dv, S("columnclue"));
    if (symbol *f = jbox_get_fontname(&x->box))
        jdataview_setfontname(dv, f);
    jdataview_setfontsize(dv, jbox_get_fontsize(&x->box));
    for (const column &c : kColumns) {
        t_jcolumn *col = jdataview_addcolumn(dv, gensym(c.name), nullptr);
        if (!col)
            continue;
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.min);
        jcolumn_setmaxwidth(col, c.max);
        jcolumn_sethideable(col, c.hideable);
        // Only this column paints itself; "action" gets a menu cell, and the rest show the plain
        // text from getcelltext.
        if (!std::strcmp(c.name, "number")) {
            jcolumn_setcustompaint(col, S("number_paint"));
            jcolumn_setrowcomponentmsg(col, S("number_rowcomponent"));
            jcolumn_setvaluemsg(col, S("number_setvalue"), nullptr, nullptr);
        } else if (!std::strcmp(c.name, "action")) {
            jcolumn_setrowcomponentmsg(col, S("action_rowcomponent"));
            jcolumn_setvaluemsg(col, S("action_setvalue"), nullptr, nullptr);
        }
    }
}

void *viewer_new(symbol *, long argc, atom *argv)
{
    auto *x = (tapviewer *)object_alloc(s_viewer_class);
    if (!x)
        return nullptr;
    // Defaults come before the attributes are processed, so that arguments can override them:
    // "@rowheight 21." replaces the 18 below.
    const double b[4] = {1, 1, 1, 1}, f[4] = {0.95, 0.95, 0.95, 1}, f2[4] = {0.65, 0.67, 0.75, 1};
    std::copy(b, b + 4, x->brgba);
    std::copy(f, f + 4, x->frgba);
    std::copy(f2, f2 + 4, x->frgba2);
    x->rowheight = 18;
    x->rows = new std::vector<_wiretap *>;
    if (jbox_new(&x->box, 71, argc, argv) != VEK_ERR_NONE) {
        delete x->rows;
        // object_free leads to viewer_free, which tests and deletes rows; the null keeps it from
        // touching the deleted vector.
        x->rows = nullptr;
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    if (argc && argv)
        attr_args_process(x, (short)argc, argv);
    makedataview(x);
    // From here on new watchpoints are announced to this viewer. The loop adds those that exist
    // already, and add_row drops any duplicate.
    object_attach_byptr_register(x, wiretap_listener(), S("nobox"));
    for (long i = 0; i < wiretap_count(); i++)
        add_row(x, wiretap_nth(i));
    jbox_ready(&x->box);
    s_viewer = x;
    return x;
}

// Undoes viewer_new. The controller's pointer is cleared first, so tapcontroller_getviewer stops
// handing out this box.
void viewer_free(tapviewer *x)
{
    if (s_viewer == x)
        s_viewer = nullptr;
    if (s_controller && s_controller->viewer == x)
        s_controller->viewer = nullptr;
    object_detach_byptr(x, wiretap_listener());
    if (x->rows)
        for (_wiretap *w : *x->rows)
            object_detach_byptr(x, w);
    // The box goes before the table because freepatcherview still uses the table, should closing
    // the box call it. The row list goes last, as known reads it.
    jbox_free(&x->box);
    if (x->dv)
        object_free(x->dv);
    delete x->rows;
}

/* ---- the controller ---- */

void save_widths(tapcontroller *x)
{
    if (!x->viewer)
        return;
    _dictionary *d = nullptr;
    jdataview_savecolumnwidths(x->viewer->dv, &d);
    if (!d)
        return;
    // The new dictionary takes the place of the old one, which has to be freed since the
    // controller owns it.
    if (x->widths)
        object_free(x->widths);
    x->widths = d;
    preferences_writedictionary(d, kPrefFile);
}

// Copies the rectangle of the window around the patcher's first view into s_rect. Without a view
// or a window, or with fewer than four numbers, the remembered one stays.
void save_rect(tapcontroller *x)
{
    object *view = x->patcher ? (object *)jpatcher_get_firstview(x->patcher) : nullptr;
    if (!view)
        return;
    object *w = (object *)object_method(view, S("getwind"));
    long ac = 0;
    atom *av = nullptr;
    if (w && object_attr_getvalueof(w, S("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
        for (int i = 0; i < 4; i++)
            s_rect[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
}

// The end of the viewer only clears its pointer; the end of the patcher, meaning the window is
// gone, ends the controller too.
void controller_notify(tapcontroller *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender == x->viewer && msg == S("free"))
        x->viewer = nullptr;
    if (sender != x->patcher || msg != S("free"))
        return;
    // Both saves need the pointers cleared below, so they come first.
    save_widths(x);
    save_rect(x);
    if (object *view = (object *)jpatcher_get_firstview(x->patcher))
        if (object_attr_getobj(view, S("owner")) == (object *)x)
            object_attr_setobj(view, S("owner"), nullptr); /* the view outlives this controller */
    object_detach_byptr(x, x->patcher);
    // Has to be null before object_free, or controller_free would free the patcher a second time
    // while it is already going away.
    x->patcher = nullptr;
    x->viewer = nullptr;
    object_free(x);
}

void controller_free(tapcontroller *x)
{
    if (x->patcher) {
        // Detaching first keeps the patcher's "free" from reaching controller_notify, which would
        // free this controller again.
        object_detach_byptr(x, x->patcher);
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
    if (x->widths)
        object_free(x->widths);
    if (s_controller == x)
        s_controller = nullptr;
}

/* The window closes: its column widths are kept for the next one. */
void controller_patcherview_invis(tapcontroller *x, object *) { save_widths(x); }

void controller_updatecommand(tapcontroller *, long *enabled)
{
    if (enabled)
        *enabled = 1;
}

/* The window opens where it last stood or, at its first place, beside
 * the patcher in front. */
_jpatcher *makepatcher(tapcontroller *x, const double *r)
{
    auto *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    _rect defrect = {r[0], r[1], r[2], r[3]};
    // All four numbers have to match. {300, 100, 380, 400} is placed beside the front patcher,
    // {120, 90, 400, 300} is used as given.
    if (std::equal(r, r + 4, kFirstRect))
        jwind_placebesidefrontpatcher(&defrect);
    jpatcher_set_defrect(p, &defrect);
    jpatcher_set_title(p, gensym_tr("Watchpoints"));
    const double bg[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(p, S("bgcolor"), 4, bg);
    object_attr_setchar(p, S("noedit"), 1);
    object_attr_setchar(p, S("presentation"), 0);
    object_attr_setsym(p, S("toolbarid"), S(""));
    object_attr_setchar(p, S("cansave"), 0);
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    // If the attach fails, the patcher is registered under a fresh unique name and attached again.
    // Without the attachment the controller would not hear the window close.
    if (object_attach_byptr(x, p) != VEK_ERR_NONE) {
        object_register_unique(S("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }
    return p;
}

tapviewer *maketapviewer(tapcontroller *x, _jpatcher *p)
{
    char text[512];
    // The box starts at the window's origin and fills its width and height. The text is parsed
    // into atoms and then into the dictionary a box is made from.
    std::snprintf(text, sizeof text,
                  "@vekclass tapviewer @patching_rect 0. 0. %.6f %.6f @fontname \"%s\" @fontsize 14. @rowheight 21. "
                  "@frgba .97 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
                  s_rect[2], s_rect[3], preferences_getsystemfontname()->name);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    _dictionary *d = dictionary_new();
    attr_args_dictionary(d, (short)ac, av);
    sysmem_freeptr(av);
    _dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), (object *)d);
    void *box = newobject_fromdictionary(p, outer);
    // d went into outer above, so only outer is freed here.
    object_free(outer);
    auto *v = box ? (tapviewer *)jbox_get_object((_jbox *)box) : nullptr;
    // A box that came out as another class must not be cast to tapviewer and counts as a failure.
    if (!v || object_classname(v) != S("tapviewer")) {
        error("could not make tapviewer");
        return nullptr;
    }
    // Lets controller_notify hear when the viewer is freed and drop its pointer.
    object_attach_byptr_register(x, v, S("nobox"));
    return v;
}

/* The preference "tapwindow_rect": the open window's rectangle, else the one remembered. */
t_vek_err rect_get(object *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // An open window may have been moved since the last save, so it is asked first.
    if (s_controller)
        save_rect(s_controller);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, s_rect[i]);
    *ac = 4;
    return VEK_ERR_NONE;
}

// Only remembers the rectangle for the next window; an open one is not moved. Fewer than four
// atoms are refused and change nothing.
t_vek_err rect_set(object *, void *, long ac, atom *av)
{
    if (ac < 4 || !av)
        return VEK_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        s_rect[i] = atom_getfloat(av + i);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

long tapviewer_flags_for_item(long item)
{
    // Indexed by the place in the action menu. The last entry, print, is bits 1 and 4 together; an
    // item outside 0 to 4 gives 0.
    static const long flags[] = {0, 1, 2, 3, 5};
    return item >= 0 && item < 5 ? flags[item] : 0;
}

// The inverse for the five combinations the menu offers. Others, such as 4 alone, show as item 0,
// "none".
long tapviewer_item_for_flags(long flags)
{
    switch (flags) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 4;
    default: return 0;
    }
}

void watchpoints_initclass(void)
{
    if (s_viewer_class)
        return;
    wiretap_initclass();
    vekclass *c = class_new("tapviewer", (method)viewer_new, (method)viewer_free, sizeof(tapviewer), nullptr,
                            ATOM_GIMME, 0);
    jbox_initclass(c, 0x42000);
    // These names are what the table and the notifications call, and have to agree with the
    // strings in makedataview. ATOM_CANT marks methods with raw C arguments, which messages from a
    // patcher cannot call.
    const std::pair<method, const char *> cant[] = {
        {(method)viewer_notify, "notify"},
        {(method)newpatcherview, "newpatcherview"},
        {(method)freepatcherview, "freepatcherview"},
        {(method)jdataview_containersizechange, "containersizechange"},
        {(method)getcelltext, "getcelltext"},
        {(method)getcellvalue, "getcellvalue"},
        {(method)getcellmenu, "getcellmenu"},
        {(method)getrowobject, "getrowobject"},
        {(method)nothing, "selected"},
        {(method)nothing, "unselected"},
        {(method)number_paint, "number_paint"},
        {(method)number_rowcomponent, "number_rowcomponent"},
        {(method)number_setvalue, "number_setvalue"},
        {(method)action_rowcomponent, "action_rowcomponent"},
        {(method)action_setvalue, "action_setvalue"},
        {(method)columnclue, "columnclue"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // The attributes write straight into the struct by offset as float64, so these members have to
    // remain doubles.
    const std::pair<const char *, long> colours[] = {{"brgba", offsetof(tapviewer, brgba)},
                                                     {"frgba", offsetof(tapviewer, frgba)},
                                                     {"frgba2", offsetof(tapviewer, frgba2)}};
    for (const auto &k : colours)
        class_addattr(c, attr_offset_array_new(k.first, S("float64"), 4, 0, nullptr, nullptr, -1, k.second));
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr, offsetof(tapviewer, rowheight)));
    class_register(S("box"), c);
    s_viewer_class = c;

    // No creation method is given, as tapcontroller_show allocates the one instance itself.
    vekclass *k = class_new("tapcontroller", nullptr, (method)controller_free, sizeof(tapcontroller), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(k, (method)controller_notify, "notify", ATOM_CANT, 0);
    class_addmethod(k, (method)controller_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addmethod(k, (method)controller_patcherview_invis, "patcherview_invis", ATOM_CANT, 0);
    class_register(S("nobox"), k);
    s_controller_class = k;
    preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect", "Windows", 0, (method)rect_get,
                       (method)rect_set, PREFERENCES_FLAG_INVISIBLE);
}

// The first call builds controller, patcher and viewer; later calls find s_controller set and just
// show the same window again.
void tapcontroller_show(void)
{
    if (!s_controller_class)
        watchpoints_initclass();
    if (!s_controller) {
        auto *x = (tapcontroller *)object_alloc(s_controller_class);
        if (!x)
            return;
        s_controller = x;
        x->patcher = makepatcher(x, s_rect);
        if (preferences_readdictionary(kPrefFile, &x->widths) != VEK_ERR_NONE)
            x->widths = nullptr;
        x->viewer = x->patcher ? maketapviewer(x, x->patcher) : nullptr;
        // Widths can be restored only now, after the viewer has made its columns.
        if (x->viewer && x->widths)
            jdataview_restorecolumnwidths(x->viewer->dv, x->widths);
    }
    if (!s_controller->patcher)
        return;
    // The window is shown before its first view is asked for. controller_notify clears the view's
    // owner again when the patcher goes.
    object_method(s_controller->patcher, S("vis"));
    if (object *view = (object *)jpatcher_get_firstview(s_controller->patcher))
        object_attr_setobj(view, S("owner"), (object *)s_controller);
}

void vekwatchpoints_register(void)
{
    // The plus sign turns the captureless lambda into a plain function pointer, which can then be
    // cast to method.
    class_extend(&vek_vek_extensions, "ui/watchpoints: watchpointswindow", [](vekclass *c) { class_addmethod(c, (method) + [](object *) { tapcontroller_show(); }, "watchpointswindow", 0); });
}

// Null before the first show and again after the window has closed, because the controller goes
// with it.
object *tapcontroller_getpatcher(void) { return s_controller ? (object *)s_controller->patcher : nullptr; }
object *tapcontroller_getviewer(void) { return s_controller ? (object *)s_controller->viewer : nullptr; }
// Untyped for callers, who cast it back to t_jdataview; the argument has to be a tapviewer or
// null.
void *tapviewer_getdataview(object *viewer) { return viewer ? ((tapviewer *)viewer)->dv : nullptr; }

VEK_END_C
