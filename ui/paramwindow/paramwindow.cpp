/* The parameters window and its table box (see paramwindow.h). */
#include "ui/paramwindow/paramwindow.h"
#include "parameters/parameters_extensions.h"
#include "ui/paramwindow/paramwindow_internal.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/paramtable.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/interfaces.h"
#include "kernel/files/path.h"
#include "kernel/time/defer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {


// Shared by read_prefs and savestate, so the layout is read back under the name it was written
// with.
const char *const kPrefsFile = "parameter_window.json";

/* ---- the table box ---- */

struct t_windata {
    // Must stay the first member: paramwindow_initbox stores the box's own address in b_object,
    // and window_new casts what jbox_get_object returns back to t_windata, so the two have to
    // share one address.
    _jbox box;
    t_jdataview *dv;
    double rowheight;
    // Made by the first tool_paint that has something to draw, reused for later cells and
    // destroyed in windata_free.
    t_jtextlayout *toollayout;
    // Nonzero turns rows and cells off. The window sets it through the attribute from the hub
    // patcher's "cansave".
    char disabled;
    // Raised while code here changes the columns. windata_notify then ignores "visibilitychanged",
    // which would otherwise make the window save a half-built layout.
    char restoring;
    // Handed to param_table_celltext for each cell. It starts as the hub's value, and
    // cmd_floatprecision writes a change back to the hub.
    char floatprecision;
};

vekclass *s_windata_class, *s_window_class;
// order_sort receives just two rows, so the sort direction has to reach it through these statics,
// which all table boxes share. sortdata fills them from a record and clears them when it is given
// null.
t_jdv_sortrec s_sortdata;
bool s_sorting;

// Turns a view's untyped row pointer into a parameter object, giving nullptr for a null row or for
// an object of another kind. Callers that use the fields test the result first.
t_param_object *row_of(void *row) { return row && param_object_is(row) ? (t_param_object *)row : nullptr; }

void enable_cells(t_windata *x, void *row)
{
    // The columns that get an explicit enabled state per cell. A column left out of this list is
    // not touched when a row's state is worked out again.
    static const char *const kColumns[] = {
        "parameter_type",     "parameter_initial_enable", "parameter_initial",  "parameter_range",
        "parameter_unitstyle", "parameter_units",         "parameter_exponent", "parameter_steps",
        "parameter_modmode",  "parameter_modrange",       "parameter_tarnval",  "parameter_speedlim",
        "parameter_defer",    "parameter_linknames",      "parameter_invisible", "parameter_vekval",
        "parameter_annotation_name", "parameter_info"};
    t_param_object *p = row_of(row);
    for (const char *c : kColumns)
        jdataview_enablecell(x->dv, gensym(c), row, param_table_cellenabled(p, gensym(c), x->disabled));
}

// A row is on only when three things hold: the table isn't disabled, the row is a parameter object
// and it isn't bogus. With disabled 0 and parameter_bogus 1 the row is turned off. The cells are
// then judged one by one.
void enable_row(t_windata *x, void *row)
{
    t_param_object *p = row_of(row);
    jdataview_enablerow(x->dv, row, !x->disabled && p && !p->parameter_bogus);
    enable_cells(x, row);
}

void enable_rows(t_windata *x)
{
    // The array ends with a null pointer and belongs to the caller, so the loop needs no count and
    // the array is freed afterwards. The test on r covers a null array.
    void **rows = jdataview_getallrows(x->dv);
    for (void **r = rows; r && *r; ++r)
        enable_cells(x, *r);
    sysmem_freeptr(rows);
}

/* Rows in one batch, then each enabled from the last to the first; the
 * views hear it all as one change (the cells ask "getcelleditable" and
 * "getcelltextcolor" as they are made). */
void add_rows(t_windata *x, long count, void **rows)
{
    // A search that keeps nothing, or a hub without parameters, ends here and the view is left as
    // it is.
    if (count <= 0)
        return;
    jdataview_init_nonotify_begin(x->dv);
    jdataview_addrows(x->dv, count, rows);
    for (long i = count - 1; i >= 0; --i)
        enable_row(x, rows[i]);
    jdataview_init_nonotify_end(x->dv);
}

void initdataview(t_windata *x)
{
    // Setting up the columns changes their visibility, so the flag stays up until the whole set
    // exists and the view has been registered with.
    x->restoring = 1;
    t_jdataview *dv = paramwindow_newdataview((object *)x, x->rowheight);
    x->dv = dv;
    jdataview_setcolumnheadercluemsg(dv, VEK_SYM("columnclue"));
    jdataview_setshowcolumnheadercaptions(dv, 1);
    for (long i = 0; i < PARAM_TABLE_COLUMNS; ++i) {
        const t_param_table_column *d = param_table_column(i);
        t_jcolumn *c = jdataview_addcolumn(dv, gensym(d->name), nullptr);
        jcolumn_setlabel(c, gensym(d->label));
        // A zero width or limit in the table means no wish: the setter is skipped and the column
        // keeps what jdataview_addcolumn gave it.
        if (d->width)
            jcolumn_setwidth(c, d->width);
        if (d->minwidth)
            jcolumn_setminwidth(c, d->minwidth);
        if (d->maxwidth)
            jcolumn_setmaxwidth(c, d->maxwidth);
        jcolumn_setsortable(c, d->sortable);
        jcolumn_sethideable(c, d->hideable);
        jcolumn_setdraggable(c, d->draggable);
        jcolumn_setnumeric(c, d->numeric);
        jcolumn_setautosize(c, d->autosize);
        jcolumn_setcellcluemsg(c, VEK_SYM("cellclue"));
        if (d->textcolor)
            jcolumn_setcelltextcolormsg(c, VEK_SYM("getcelltextcolor"));
        // The message names are built from the column's prefix and must match the ones
        // param_hub_windata_initclass registers with the same two formats. The prefix "tool" gives
        // "tool_rowcomponent" and "tool_setvalue". The buffer can be reused because gensym keeps
        // its own copy of the text.
        char msg[64];
        std::snprintf(msg, sizeof msg, "%s_rowcomponent", d->prefix);
        jcolumn_setrowcomponentmsg(c, gensym(msg));
        std::snprintf(msg, sizeof msg, "%s_setvalue", d->prefix);
        jcolumn_setvaluemsg(c, gensym(msg), nullptr, nullptr);
        // strcmp gives 0 on equality, so the custom painter goes to the "tool" prefix, and below
        // it the custom sort goes to "order".
        if (!std::strcmp(d->prefix, "tool"))
            jcolumn_setcustompaint(c, VEK_SYM("tool_paint"));
        if (!std::strcmp(d->prefix, "order"))
            jcolumn_setcustomsort(c, VEK_SYM("order_sort"));
        jcolumn_setvisible(c, d->shown);
    }
    jdataview_setautosizerightcolumn(dv, 1);
    // From here on the view's messages arrive in windata_notify with dv as the sender.
    // windata_free undoes the link.
    object_attach_byptr_register(x, dv, _sym->s_nobox);
    x->restoring = 0;
}

// Makes the box in a fixed order: default row height, box and attributes, then the view that
// depends on them, and jbox_ready last. Without a dictionary in the arguments no object is made.
void *windata_new(symbol *, long ac, atom *av)
{
    if (!object_dictionaryarg(ac, av))
        return nullptr;
    auto *x = (t_windata *)object_alloc(s_windata_class);
    if (!x)
        return nullptr;
    // Set before paramwindow_initbox, whose attribute processing may replace it with the
    // "rowheight" of the box's dictionary. initdataview then uses whichever value is left.
    x->rowheight = 18;
    if (!paramwindow_initbox(&x->box, ac, av)) {
        object_free(x);
        return nullptr;
    }
    initdataview(x);
    jbox_ready(&x->box);
    return x;
}

void windata_free(t_windata *x)
{
    jbox_free(&x->box);
    if (x->dv) {
        // Detached before it is freed, so the dying view doesn't send its free message to a box
        // that is itself being taken down.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    if (x->toollayout)
        jtextlayout_destroy(x->toollayout);
}

// The box passes on each patcher view that starts or stops showing it, so that the data view can
// keep its own component per patcher view. The two calls belong together as a pair.
void newpatcherview(t_windata *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void freepatcherview(t_windata *x, object *view) { jdataview_patcherinvis(x->dv, view); }

void getcelltext(t_windata *x, symbol *col, void *row, char *text, long size)
{
    param_table_celltext(row_of(row), col, x->floatprecision, text, size);
}

void getcellvalue(t_windata *, symbol *col, void *row, long *count, atom *av)
{
    // count works both ways: it comes in as the room in av and goes out as the number of atoms
    // written.
    if (count && av)
        *count = param_table_cellvalue(row_of(row), col, *count, av);
}

void getcellmenu(t_windata *, symbol *col, void *row, long *count, atom *items, char **enabled, long *current)
{
    // param_table_cellmenu is given no size, so it fills local arrays of the maximum length, and
    // the result is then cut to the caller's room. If the table offers 12 items and *count came in
    // as 8, 8 are copied. With no items the caller gets a count of 0, a null enabled array and -1
    // as the current item.
    atom all[PARAM_TABLE_MENU_MAX];
    char on[PARAM_TABLE_MENU_MAX];
    const long n = std::min(param_table_cellmenu(row_of(row), col, all, on), *count);
    *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    if (n <= 0)
        return;
    std::memcpy(items, all, sizeof(atom) * (size_t)n);
    // The array of on/off flags is allocated here and handed out through enabled. If the
    // allocation fails the pointer stays null, while the items are still delivered.
    if (enabled && (*enabled = (char *)sysmem_newptr((size_t)n)))
        std::memcpy(*enabled, on, (size_t)n);
    *count = n;
    // Finds the menu item whose symbol equals the cell's present value. The tool column is left
    // out because its menu holds commands, not a value. If two items carry the same symbol the
    // later one is reported.
    if (current && row_of(row) && col != VEK_SYM("tool")) {
        atom v;
        if (param_table_cellvalue(row_of(row), col, 1, &v) == 1)
            for (long i = 0; i < n; ++i)
                if (atom_getsym(&v) == atom_getsym(all + i))
                    *current = i;
    }
}

// Asks the same function as enable_cells, so the answer agrees with the state set on the cells.
long getcelleditable(t_windata *x, symbol *col, void *row)
{
    return param_table_cellenabled(row_of(row), col, x->disabled);
}

void getcelltextcolor(t_windata *x, symbol *col, void *row, _jrgba *c)
{
    // c is written just for cells that can't be edited. For the others it is left alone, so the
    // colour the view passed in stands. The last argument can be 0 because x->disabled has already
    // been tested.
    if (x->disabled || !param_table_cellenabled(row_of(row), col, 0))
        paramwindow_disabled_colour(c);
}

// The row pointer is the parameter object itself, as put in by hub_rows and "param_add", so there
// is nothing to look up.
void *getrowobject(t_windata *, void *row) { return row; }

// Selecting a row tinges the matching box in the patch: from the parameter's owner through its
// "#B" entry to the box, then to the first view of the parameter's patcher. If a link is missing,
// or that view is hidden, nothing happens.
void selectedrow(t_windata *, void *row)
{
    t_param_object *p = row_of(row);
    if (p && p->owner) {
        void *box = nullptr;
        if (object_obex_lookup(p->owner, VEK_SYM("#B"), &box) == VEK_ERR_NONE && box && p->patcher)
            if (object *view = (object *)jpatcher_get_firstview((_jpatcher *)p->patcher))
                if (patcherview_get_visible(view)) {
                    atom a;
                    atom_setobj(&a, box);
                    object_method(view, VEK_SYM("tinge"), (void *)1, &a, nullptr, (void *)1, (void *)0, (void *)0);
                }
    }
}

// Compares two rows for the order column. The direction comes from the record sortdata stored;
// outside such a sort it counts as forwards. A row that isn't a parameter gives 0, so it isn't
// placed before the other one.
long order_sort(void *a, void *b)
{
    t_param_object *pa = row_of(a), *pb = row_of(b);
    if (!pa || !pb)
        return 0;
    return param_table_order_before(pa, pb, s_sorting ? s_sortdata.forwards : 1);
}

void sortdata(t_windata *, symbol *, t_jdv_sortrec *rec)
{
    // The record is copied by value, so the caller's pointer isn't needed once this returns.
    s_sorting = rec != nullptr;
    if (rec)
        s_sortdata = *rec;
    else
        s_sortdata = {};
}

// Names the clue by group and key. The key is the column's name, the same pair cellclue gives, so
// a header and its cells share one clue. A null column gives an empty key, and each out pointer
// may be null.
void columnclue(t_windata *, t_jcolumn *c, void *, symbol **group, symbol **key, long *flag)
{
    if (group)
        *group = VEK_SYM("paramswindow");
    if (key)
        *key = c ? jcolumn_getname(c) : VEK_SYM("");
    if (flag)
        *flag = 1;
}

void cellclue(t_windata *, symbol *col, void *, symbol **group, symbol **key, long *flag, long *textflag)
{
    if (group)
        *group = VEK_SYM("paramswindow");
    if (key)
        *key = col;
    if (flag)
        *flag = 1;
    if (textflag)
        *textflag = 0;
}

void tool_paint(t_windata *x, object *view, symbol *, void *row, long, long, double w, double)
{
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    t_param_object *p = row_of(row);
    if (!g || !p)
        return;
    // Grey marks a bogus parameter, blue-green a working one.
    _jrgba circle = p->parameter_bogus ? _jrgba{0.5, 0.5, 0.5, 1} : _jrgba{61 / 255., 164 / 255., 181 / 255., 1};
    jgraphics_set_source_jrgba(g, &circle);
    // The circle is 13 units across and its place follows from the column width: with w = 20 it
    // runs from 2 to 15 in both directions.
    jgraphics_ellipse(g, w / 2 - 8, w / 2 - 8, 13, 13);
    jgraphics_fill(g);
    if (!x->toollayout) {
        x->toollayout = jtextlayout_create();
        t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 10);
        jtextlayout_set(x->toollayout, "p", f, w / 2 - 5, w / 2 - 10, 20, 20, (t_jgraphics_text_justification)9,
                        (t_jgraphics_textlayout_flags)1);
        jfont_destroy(f);
        const _jrgba white = {1, 1, 1, 1};
        jtextlayout_settextcolor(x->toollayout, &white);
    }
    jtextlayout_draw(x->toollayout, g);
}

/* Every column's editor is the table's; the tool column passes the item. */
void rowcomponent(t_windata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    // A null or unknown column ends up with JDV_CELL_NONE and no options, and so without an
    // editor.
    const t_param_table_column *c = col ? param_table_findcolumn(col->name, 0) : nullptr;
    if (kind)
        *kind = c ? c->editor : (long)JDV_CELL_NONE;
    if (options)
        *options = c ? c->options : 0;
}

// All "<prefix>_setvalue" messages arrive here, and col tells the columns apart. A row that isn't
// a parameter is ignored.
void *setvalue(t_windata *, symbol *col, void *row, long ac, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    t_param_object *p = row_of(row);
    if (!p)
        return nullptr;
    if (col == VEK_SYM("tool")) {
        // A tool choice may come as an item's index or as its text. Text is looked up in a freshly
        // built menu, because param_table_tool takes an index. If nothing matches, or there is no
        // argument, index stays -1 and is still passed on.
        long index = -1;
        if (ac > 0 && atom_gettype(av) == ATOM_LONG) {
            index = (long)atom_getlong(av);
        } else if (ac > 0 && atom_gettype(av) == ATOM_SYM) {
            atom items[PARAM_TABLE_MENU_MAX];
            char on[PARAM_TABLE_MENU_MAX];
            long n = param_table_cellmenu(p, col, items, on);
            for (long i = 0; i < n; ++i)
                if (atom_getsym(items + i) == atom_getsym(av))
                    index = i;
        }
        param_table_tool(p, index);
        return nullptr;
    }
    param_table_setvalue(p, col, ac, av);
    return nullptr;
}

// Hears three kinds of sender: an object being freed, the data view, and the hub, to which
// window_new attaches this box. Hub messages are what keep the rows in step with the parameters
// while the window is open.
void windata_notify(t_windata *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free) {
        object_detach_byptr(x, sender);
        return;
    }
    // Whatever the data view sends ends in this branch, so the tests further down see just the
    // other senders.
    if (sender == x->dv) {
        if (msg == VEK_SYM("visibilitychanged") && !x->restoring) {
            // Cells of a column that has just been shown need their enabled state, so it is set
            // for the rows before the window is told. The window answers the message by saving the
            // layout.
            enable_rows(x);
            object_notify(x, VEK_SYM("visibilitychanged"), nullptr);
        }
        return;
    }
    if (msg == s_ps->param_modify && data) {
        auto *rec = (t_param_hub_modify *)data;
        void *row = rec->param;
        // What gets refreshed depends on the attribute. parameter_bogus switches the whole row,
        // parameter_linknames shows in the long name's cell, and type, modmode, initial_enable,
        // unitstyle and invisible decide which other cells can be edited, so the row's cells are
        // judged again. For the rest, redrawing the attribute's own cell is enough.
        if (rec->name == s_ps->parameter_bogus)
            jdataview_enablerow(x->dv, row, !x->disabled && !rec->param->parameter_bogus);
        else if (rec->name == s_ps->parameter_linknames)
            jdataview_redrawcell(x->dv, s_ps->parameter_longname, row);
        else if (rec->name == s_ps->parameter_type || rec->name == s_ps->parameter_modmode ||
                 rec->name == s_ps->parameter_initial_enable || rec->name == s_ps->parameter_unitstyle ||
                 rec->name == s_ps->parameter_invisible)
            enable_cells(x, row);
        else
            jdataview_redrawcell(x->dv, rec->name, row);
        // A change can only upset the order when it touches the column sorted by, so other changes
        // skip the sort. A negative id means no column is sorted.
        long sortcol = jdataview_getsortcolumn(x->dv);
        if (sortcol >= 0 && jdataview_id2colname(x->dv, sortcol) == rec->name)
            jdataview_resort(x->dv);
    } else if (msg == VEK_SYM("param_valuechanged")) {
        // This message is handled without looking at data, so both value columns are redrawn for
        // all rows.
        jdataview_redrawcolumn(x->dv, s_ps->parameter_tarnval);
        jdataview_redrawcolumn(x->dv, s_ps->parameter_vekval);
    } else if (msg == s_ps->param_add && row_of(data)) {
        // The row has to be in the view before it can be enabled, and the sort comes last to move
        // it from where it was added to its proper place.
        jdataview_addrow(x->dv, data);
        enable_row(x, data);
        jdataview_resort(x->dv);
    } else if (msg == s_ps->param_remove && data) {
        jdataview_deleterow(x->dv, data);
    }
}

// Setter of the "disabled" attribute. A nonzero first atom disables; no argument counts as 0.
t_vek_err set_disabled(t_windata *x, void *, long ac, atom *av)
{
    x->disabled = ac > 0 && av && atom_getlong(av) != 0;
    // The attributes are processed in paramwindow_initbox before initdataview makes the view, so a
    // value from the box's dictionary arrives while there is nothing to redraw.
    if (x->dv) {
        void **rows = jdataview_getallrows(x->dv);
        for (void **r = rows; r && *r; ++r)
            jdataview_redrawrow(x->dv, *r);
        sysmem_freeptr(rows);
    }
    return VEK_ERR_NONE;
}

/* ---- the window ---- */

struct t_window {
    // Has to come first, since a t_window is passed around as an object pointer.
    object ob;
    // Owned by the window. Whichever of the two goes first, the pointer is cleared before the
    // other is freed, so neither is freed twice.
    _jpatcher *windowpatcher;
    object *view;
    // Belongs to the window's patcher, which holds its box. It is null if the box couldn't be made
    // or has been freed, so users of it test it.
    t_windata *windata;
    t_param_hub *hub;
    // The patcher that owns the hub, not the one shown in this window. It is only borrowed and set
    // to null when it is freed.
    _jpatcher *hubpatcher;
    _jbox *separator;
};

// Left, top, width and height, shared by all parameters windows: a closing window stores its place
// here and the next one opens with it.
double s_saverect[4] = {50, 100, 1050, 300};
bool s_saverect_restored, s_damage_said;

/* The preferences file's dictionary; a damaged file is said once by name. */
_dictionary *read_prefs()
{
    short path = 0;
    if (preferences_path(nullptr, 0, &path) != 0 && !path)
        return nullptr;
    char full[512] = "";
    struct stat st;
    // Looking for the file first tells a missing one, which is normal and passes silently, from
    // one that exists but can't be read, which is reported once. The dictionary returned is the
    // caller's to free.
    if (path_toabsolutesystempath(path, kPrefsFile, full) != 0 || stat(full, &st) != 0)
        return nullptr;
    _dictionary *d = nullptr;
    if (dictionary_read(kPrefsFile, path, &d) != VEK_ERR_NONE || !d) {
        if (!s_damage_said) {
            s_damage_said = true;
            error("%s is damaged: the parameters window keeps its default layout", kPrefsFile);
        }
        return nullptr;
    }
    return d;
}

void savestate(t_window *x)
{
    short path = 0;
    // With 1 the preferences folder may be created; read_prefs passes 0 and so doesn't ask for
    // that. Without a table box there is no layout to save.
    if (!x->windata || preferences_path(nullptr, 1, &path) != 0 || !path)
        return;
    _dictionary *d = dictionary_new();
    atom r[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(r + i, s_saverect[i]);
    dictionary_appendatoms(d, VEK_SYM("rect"), 4, r);
    _dictionary *state = dictionary_new();
    t_jdataview *dv = x->windata->dv;
    if (dv && jdataview_getnumcolumns(dv) > 0) {
        std::vector<atom> columns;
        // Only visible columns are written, in their present order, and a hidden one is recorded
        // by being absent. With A shown at 80, B hidden and C shown at 40, the list is A 80, C 40.
        for (long i = 0, n = jdataview_getnumcolumns(dv); i < n; ++i) {
            t_jcolumn *c = jdataview_getnthcolumn(dv, i);
            if (!c || !jcolumn_getvisible(c))
                continue;
            _dictionary *e = dictionary_new();
            dictionary_appendsym(e, VEK_SYM("name"), jcolumn_getname(c));
            dictionary_appendlong(e, VEK_SYM("width"), jcolumn_getwidth(c));
            atom a;
            atom_setobj(&a, e);
            columns.push_back(a);
        }
        dictionary_appendatoms(state, VEK_SYM("columns"), (long)columns.size(), columns.data());
        long sortcol = jdataview_getsortcolumn(dv);
        // With no sorted column both sort entries are left out, and restorestate then leaves the
        // sorting alone.
        if (t_jcolumn *c = sortcol >= 0 ? jdataview_id2column(dv, sortcol) : nullptr) {
            dictionary_appendsym(state, VEK_SYM("sortcolumn"), jcolumn_getname(c));
            dictionary_appendlong(state, VEK_SYM("sortdirection"), jcolumn_getsortdirection(c));
        }
    }
    // d takes over state and with it the dictionaries of the columns, so the single object_free at
    // the end releases them all.
    dictionary_appenddictionary(d, VEK_SYM("state"), (object *)state);
    dictionary_write(d, kPrefsFile, path);
    object_free(d);
}

void restorestate(t_window *x)
{
    _dictionary *d = read_prefs();
    object *state = nullptr;
    t_windata *w = x->windata;
    if (!d || dictionary_getdictionary(d, VEK_SYM("state"), &state) != VEK_ERR_NONE || !state || !w->dv) {
        if (d)
            object_free(d);
        return;
    }
    auto *s = (_dictionary *)state;
    // Each change below could send "visibilitychanged", and the window would answer by writing a
    // half-restored layout over the saved one.
    w->restoring = 1;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_entryisatomarray(s, VEK_SYM("columns")) && dictionary_getatoms(s, VEK_SYM("columns"), &ac, &av) == VEK_ERR_NONE) {
        // The saved list holds just the visible columns, so all are hidden first and the listed
        // ones shown again. A file without a "columns" array doesn't get here and the default
        // columns stay.
        for (long i = 0, n = jdataview_getnumcolumns(w->dv); i < n; ++i)
            jcolumn_setvisible(jdataview_getnthcolumn(w->dv, i), 0);
        for (long i = 0; i < ac; ++i) {
            object *o = atom_gettype(av + i) == ATOM_OBJ ? atom_getobj(av + i) : nullptr;
            if (!o || object_classname(o) != VEK_SYM("dictionary"))
                continue;
            auto *e = (_dictionary *)o;
            symbol *name = nullptr;
            t_atom_long width = 0;
            if (dictionary_getsym(e, VEK_SYM("name"), &name) != VEK_ERR_NONE ||
                dictionary_getlong(e, VEK_SYM("width"), &width) != VEK_ERR_NONE)
                continue;
            // A saved name the table doesn't have is skipped, as are entries that aren't
            // dictionaries or lack a name or width. The rest of the layout is still restored.
            t_jcolumn *c = jdataview_getnamedcolumn(w->dv, name);
            if (!c)
                continue;
            /* each saved column goes to the end in turn, so the shown ones
             * come in the saved order, in the view and in the list alike */
            jcolumn_setwidth(c, (long)width);
            jcolumn_setvisible(c, 1);
            // With the columns A B C D E and B, D saved, B goes to the end and then D behind it: A
            // C E B D, of which B and D are shown.
            jdataview_movecolumn(w->dv, c, jdataview_getnumcolumns(w->dv));
            jcolumn_setwidth(c, (long)width);
            jcolumn_setvisible(c, 1);
        }
    }
    symbol *sortcol = nullptr;
    t_atom_long direction = 0;
    if (dictionary_getsym(s, VEK_SYM("sortcolumn"), &sortcol) == VEK_ERR_NONE &&
        dictionary_getlong(s, VEK_SYM("sortdirection"), &direction) == VEK_ERR_NONE && sortcol)
        jdataview_sortcolumn(w->dv, sortcol, (long)direction);
    w->restoring = 0;
    // While the flag was up the "visibilitychanged" branch didn't run, so its work on the cells is
    // done once here. d is freed last because state and its atoms live inside it.
    enable_rows(w);
    object_free(d);
}

// Set through the attribute and not the field, so that set_disabled runs and redraws the rows. A
// patcher with "cansave" 0 gives disabled 1.
void set_disabled_from_patcher(t_window *x)
{
    if (x->windata && x->hubpatcher)
        object_attr_setlong(x->windata, VEK_SYM("disabled"), object_attr_getlong(x->hubpatcher, VEK_SYM("cansave")) ? 0 : 1);
}

void addsomerows(t_window *x, long count, void **rows)
{
    if (!x->windata)
        return;
    // Has to come before add_rows, since enable_row reads the disabled flag for each new row.
    set_disabled_from_patcher(x);
    add_rows(x->windata, count, rows);
}

// Returns the hub's parameters as a separate array of pointers, so the hub's own list is left as
// it is. A missing hub, data set or list gives an empty vector.
std::vector<void *> hub_rows(t_param_hub *hub)
{
    std::vector<void *> rows;
    if (hub && hub->curdata && hub->curdata->params) {
        rows.resize((size_t)linklist_getsize(hub->curdata->params));
        // Cut to the number of entries really written, so the tail can't hold null rows.
        rows.resize((size_t)linklist_makearray(hub->curdata->params, rows.data(), (long)rows.size()));
    }
    return rows;
}

_jpatcher *make_patcher(t_window *x, const char *title)
{
    auto *p = (_jpatcher *)object_new_typed(_sym->s_nobox, VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    const _rect r = {s_saverect[0], s_saverect[1], s_saverect[2], s_saverect[3]};
    jpatcher_set_defrect(p, &r);
    jpatcher_set_title(p, gensym(title));
    const double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(p, VEK_SYM("bgcolor"), 4, white);
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    // This concerns the window's own patcher. The "cansave" that decides whether the table is
    // disabled is read from the hub's patcher.
    object_attr_setchar(p, VEK_SYM("cansave"), 0);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM("parameterwindow"));
    jcolor_linkcolor(p, VEK_SYM("inspector_background"), VEK_SYM("locked_bgcolor"));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    // Closing the window frees this patcher, and this link is how window_notify learns of it.
    object_attach_byptr_register(x, p, _sym->s_nobox);
    return p;
}

void *window_new(symbol *, long ac, atom *av)
{
    // The one argument has to be the hub as an object atom; without it no window is made.
    auto *hub = ac > 0 && atom_gettype(av) == ATOM_OBJ ? (t_param_hub *)atom_getobj(av) : nullptr;
    if (!hub)
        return nullptr;
    // The file's rectangle is read for the first window only; later ones use what is in memory.
    // The flag goes up before reading, so a missing or damaged file isn't tried again, and a
    // rectangle with fewer than four numbers is ignored.
    if (!s_saverect_restored) {
        s_saverect_restored = true;
        if (_dictionary *d = read_prefs()) {
            long n = 0;
            atom *r = nullptr;
            if (dictionary_getatoms(d, VEK_SYM("rect"), &n, &r) == VEK_ERR_NONE && n >= 4)
                for (int i = 0; i < 4; ++i)
                    s_saverect[i] = atom_getfloat(r + i);
            object_free(d);
        }
    }
    auto *x = (t_window *)object_alloc(s_window_class);
    if (!x)
        return nullptr;
    x->hub = hub;
    x->hubpatcher = hub->owner;
    symbol *name = x->hubpatcher ? object_attr_getsym(x->hubpatcher, VEK_SYM("name")) : nullptr;
    char title[256];
    std::snprintf(title, sizeof title, str_tr("Parameter Objects in %s"), name && name->name[0] ? name->name : "");
    x->windowpatcher = make_patcher(x, title);
    if (!x->windowpatcher) {
        object_free(x);
        return nullptr;
    }
    // The line takes the top unit of the window and the table box starts right below it. With the
    // default size of 1050 by 300 the box is placed at 0, 1 and measures 1050 by 299.
    x->separator = newobject_sprintf(x->windowpatcher, "@vekclass tarn.line @patching_rect 0. 0. %.2f 1.",
                                     s_saverect[2]);
    if (x->separator)
        jcolor_linkcolor(jbox_get_object(x->separator), VEK_SYM("toolbar_disabled_active"), VEK_SYM("linecolor"));
    auto *box = (_jbox *)newobject_sprintf(x->windowpatcher,
                                           "@vekclass param_hub_windata @patching_rect 0. 1. %.6f %.6f @fontname \"%s\" "
                                           "@fontsize 12. @rowheight 18.",
                                           s_saverect[2], s_saverect[3] - 1, systemfontname());
    if (box) {
        x->windata = (t_windata *)jbox_get_object(box);
        object_attach_byptr_register(x, x->windata, VEK_SYM("box"));
    }
    // The patcher has to be made visible first, as the next call asks for the view that this
    // creates.
    object_method(x->windowpatcher, VEK_SYM("vis"));
    x->view = (object *)jpatcher_get_firstview(x->windowpatcher);
    if (x->view) {
        object_attr_setobj(x->view, VEK_SYM("owner"), x);
        object_attach_byptr_register(x, x->view, _sym->s_nobox);
    }
    // Done while the table is still empty; param_hub_show_window adds the rows after this function
    // has returned.
    if (x->windata)
        restorestate(x);
    if (x->hubpatcher)
        object_attach_byptr_register(x, x->hubpatcher, _sym->s_nobox);
    if (x->windata) {
        // It is the table box, not the window, that listens to the hub, so parameter messages go
        // straight to windata_notify.
        object_attach_byptr_register(x->windata, hub, _sym->s_nobox);
        x->windata->floatprecision = hub->floatprecision;
    }
    return x;
}

void window_free(t_window *x)
{
    /* the view outlives the window for a moment when its patcher goes */
    if (x->view)
        object_attr_setobj(x->view, VEK_SYM("owner"), nullptr);
    if (x->windata && x->hub)
        object_detach_byptr(x->windata, x->hub);
    for (object *o : {(object *)x->view, (object *)x->windata, (object *)x->hubpatcher})
        if (o)
            object_detach_byptr(x, o);
    // The patcher is detached and its pointer cleared before it is freed. Otherwise its free
    // message would reach window_notify, which would free this window a second time. When the
    // patcher went first the pointer is already null and this is skipped.
    if (x->windowpatcher) {
        _jpatcher *p = x->windowpatcher;
        x->windowpatcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

void window_notify(t_window *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free) {
        object_detach_byptr(x, sender);
        // The user's closing of the window ends up here: the place is stored, the layout saved and
        // the window object freed along with its patcher.
        if (sender == x->windowpatcher) {
            _rect r = {0, 0, 0, 0};
            // The size comes from the view and the position from the window around it. If the view
            // is gone or has no width, the rectangle stored earlier is kept.
            if (x->view && patcherview_get_rect(x->view, &r) == VEK_ERR_NONE && r.width > 0) {
                if (object *w = (object *)object_method(x->view, VEK_SYM("getwind"))) {
                    long ac = 0;
                    atom *av = nullptr;
                    if (object_attr_getvalueof(w, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
                        r.x = atom_getfloat(av), r.y = atom_getfloat(av + 1);
                    sysmem_freeptr(av);
                }
                s_saverect[0] = r.x, s_saverect[1] = r.y, s_saverect[2] = r.width, s_saverect[3] = r.height;
            }
            // Needs x->windata for the columns, so that pointer is cleared only afterwards. If the
            // box was freed earlier it is already null and nothing is saved.
            savestate(x);
            if (x->windata && x->hub)
                object_detach_byptr(x->windata, x->hub);
            x->windata = nullptr;
            // With windata and windowpatcher cleared, window_free has no patcher left to free and
            // no box to detach from. x must not be used after the object_free below.
            x->windowpatcher = nullptr;
            object_free(x);
            return;
        } else if (sender == x->view) {
            x->view = nullptr;
        } else if (sender == x->hubpatcher) {
            x->hubpatcher = nullptr;
        } else if (sender == x->windata) {
            x->windata = nullptr;
        }
        return;
    }
    // The view was resized: the table box is made to fill it and the line is stretched to the new
    // width.
    if (msg == _sym->s_attr_modified && sender == x->view && data &&
        (symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("rect")) {
        _rect r = {0, 0, 0, 0};
        patcherview_get_rect(x->view, &r);
        if (x->windata) {
            const _rect full = {0, 0, r.width, r.height};
            jbox_set_rect_for_view(&x->windata->box, x->view, &full);
        }
        if (x->separator) {
            const _rect line = {0, 0, r.width, 1};
            jbox_set_patching_rect(x->separator, &line);
        }
    } else if (msg == _sym->s_attr_modified && sender == x->hubpatcher && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (name == VEK_SYM("autosavesnapshot"))
            object_notify(x, VEK_SYM("updateautosavesnapshotstate"), nullptr);
        else if (name == VEK_SYM("cansave"))
            set_disabled_from_patcher(x);
    } else if (msg == VEK_SYM("visibilitychanged") && sender == x->windata) {
        // Sent on by windata_notify when a column is shown or hidden, so the change is on disk
        // before the window closes.
        savestate(x);
    }
}

object *w_getviewer(t_window *x, object **out)
{
    if (out)
        *out = (object *)x->windata;
    return (object *)x->windata;
}

object *w_getpatcherview(t_window *x) { return x->view; }

// True when the hub's patcher is its own hub holder. The snapshot commands and the autosave state
// work only then, and the test also covers a hub patcher that has been freed.
bool own_holder(t_window *x) { return x->hubpatcher && jpatcher_get_hubholder(x->hubpatcher) == x->hubpatcher; }

long en_snapshot(t_window *x, symbol *) { return own_holder(x); }
long en_restore(t_window *x, symbol *)
{
    // The patcher is asked "restoreenabled" only after own_holder has passed, so hubpatcher can't
    // be null here.
    return own_holder(x) && object_method(x->hubpatcher, VEK_SYM("restoreenabled")) != nullptr;
}
long en_always(t_window *, symbol *) { return 1; }

void cmd_snapshot(t_window *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // The command tests its own enabler again, so a call that comes without a prior check does
    // nothing when the command is off. cmd_restore and cmd_backtodefault do the same.
    if (en_snapshot(x, nullptr))
        object_method(x->hubpatcher, VEK_SYM("snapshot"));
}
void cmd_restore(t_window *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (en_restore(x, nullptr))
        object_method(x->hubpatcher, VEK_SYM("restore"));
}
void cmd_backtodefault(t_window *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (en_snapshot(x, nullptr))
        object_method(x->hubpatcher, VEK_SYM("backtodefault"));
}
// For commands that matter only through their enabled state: class_addcommand is still given an
// action, and this one does nothing.
void cmd_nothing(t_window *) {}

void cmd_floatprecision(t_window *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->windata)
        return;
    // Flips between 0 and 1. Both value columns are redrawn because getcelltext formats with this
    // flag, and the hub gets a copy so that the next window on it opens the same way.
    x->windata->floatprecision = !x->windata->floatprecision;
    jdataview_redrawcolumn(x->windata->dv, s_ps->parameter_tarnval);
    jdataview_redrawcolumn(x->windata->dv, s_ps->parameter_vekval);
    if (x->hub)
        x->hub->floatprecision = x->windata->floatprecision;
}

long w_updatecommand(t_window *x, symbol *cmd, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(x, cmd);
}

t_atom_long w_getautosave(t_window *x)
{
    // Reports 0 when the patcher isn't its own hub holder, and w_setautosave ignores a new value
    // in that case.
    return own_holder(x) ? object_attr_getlong(x->hubpatcher, VEK_SYM("autosavesnapshot")) : 0;
}

void w_setautosave(t_window *x, t_atom_long v)
{
    if (own_holder(x))
        object_attr_setlong(x->hubpatcher, VEK_SYM("autosavesnapshot"), v);
}

/* The toolbar's search field calls this directly with its text. */
void w_performsearch(t_window *x, const char *text) { param_hub_window_performsearch((object *)x, text); }

void show_window_method(t_param_hub *hub) { param_hub_show_window(hub); }

// Extends the hub's class: the method takes a t_param_hub, so "show_window" sent to a hub opens
// its window.
void add_show_window(vekclass *c)
{
    class_addmethod(c, (method)show_window_method, "show_window", 0);
    param_banks_add_showmethod(c);
}

/* "dblclick" of a class named "param_tester": the parameters window of the
 * hub the clicked object belongs to. */
void tester_dblclick(object *x)
{
    // Starts as null because the result of the lookup isn't tested. An object without a patcher,
    // or a patcher without a holder or hub, ends in the error message below.
    void *found = nullptr;
    object_obex_lookup(x, VEK_SYM("#P"), &found);
    _jpatcher *holder = found ? jpatcher_get_hubholder((_jpatcher *)found) : nullptr;
    if (t_param_hub *hub = holder ? parameter_get_hub_for_patcher(holder, 0) : nullptr)
        param_hub_show_window(hub);
    else
        vekcore_object_error_obtrusive(x, "parameter: missing parameter hub.");
}

void add_tester_dblclick(vekclass *c) { class_addmethod(c, (method)tester_dblclick, "dblclick", ATOM_CANT, 0); }

} // namespace

// Returns 1 on success and 0 when the dictionary is missing or jbox_new fails. The box is set up
// first, since the attributes are then written into it.
long paramwindow_initbox(_jbox *box, long ac, atom *av)
{
    _dictionary *d = object_dictionaryarg(ac, av);
    if (!d || jbox_new(box, 71, ac, av) != VEK_ERR_NONE)
        return 0;
    box->b_object = (object *)box;
    attr_dictionary_process(box, d);
    return 1;
}

// The caller owns the view returned. The row height is cut to a whole number, so 18.75 becomes 18.
t_jdataview *paramwindow_newdataview(object *box, double rowheight)
{
    t_jdataview *dv = jdataview_new();
    jdataview_setclient(dv, box);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setheight(dv, (long)rowheight);
    paramwindow_theme_colours(dv);
    return dv;
}

void paramwindow_theme_colours(t_jdataview *dv)
{
    // Pairs each colour name of the theme with the setter that takes it, so another colour needs
    // just another entry.
    const std::pair<const char *, void (*)(t_jdataview *, const _jrgba *)> links[] = {
        {"inspector_selectedrow", jdataview_setselectcolor},
        {"inspector_background", jdataview_setrowcolor1},
        {"refbar_stripe2", jdataview_setrowcolor2},
        {"vekwindow_posttext", jdataview_setheadertextcolor},
    };
    for (const auto &l : links) {
        _jrgba c = {1, 1, 1, 1};
        // A name the theme doesn't know is skipped and the view keeps the colour it has.
        if (jcolor_getcolor(gensym(l.first), &c, nullptr) == VEK_ERR_NONE)
            l.second(dv, &c);
    }
}

void paramwindow_disabled_colour(_jrgba *c)
{
    _jrgba grey = {0.5, 0.5, 0.5, 1};
    // Set again on failure, so the result doesn't depend on what an unsuccessful lookup left in
    // the variable.
    if (jcolor_getcolor(gensym("inspector_disabled_text"), &grey, nullptr) != VEK_ERR_NONE)
        grey = {0.5, 0.5, 0.5, 1};
    *c = grey;
}

VEK_BEGIN_C

void vekparamwindow_register(void)
{
    // A second call must not add the extension and the hook again, which would run them twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&param_hub_extensions, "ui/paramwindow: add_show_window", add_show_window);
    register_class_registration_hook_optional("param_tester", add_tester_dblclick);
    param_map_window_register();
}

void param_hub_windata_initclass(void)
{
    if (s_windata_class)
        return;
    vekclass *c = class_new("param_hub_windata", (method)windata_new, (method)windata_free, sizeof(t_windata),
                            nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 8192);
    // The messages the data view and the box receive. Names such as "columnclue", "cellclue",
    // "getcelltextcolor", "tool_paint" and "order_sort" are the ones initdataview gives to the
    // view, so the two places have to change together.
    const std::pair<method, const char *> cant[] = {
        {(method)windata_notify, "notify"},
        {(method)newpatcherview, "newpatcherview"},
        {(method)freepatcherview, "freepatcherview"},
        {(method)jdataview_containersizechange, "containersizechange"},
        {(method)getcelltext, "getcelltext"},
        {(method)getcellvalue, "getcellvalue"},
        {(method)getcellmenu, "getcellmenu"},
        {(method)getcelleditable, "getcelleditable"},
        {(method)getcelltextcolor, "getcelltextcolor"},
        {(method)getrowobject, "getrowobject"},
        {(method)selectedrow, "selectedrow"},
        {(method)order_sort, "order_sort"},
        {(method)sortdata, "sortdata"},
        {(method)columnclue, "columnclue"},
        {(method)cellclue, "cellclue"},
        {(method)tool_paint, "tool_paint"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // Walks the same column table as initdataview, so a column added there gets its two handlers
    // without a change here.
    for (long i = 0; i < PARAM_TABLE_COLUMNS; ++i) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "%s_rowcomponent", param_table_column(i)->prefix);
        class_addmethod(c, (method)rowcomponent, msg, ATOM_CANT, 0);
        std::snprintf(msg, sizeof msg, "%s_setvalue", param_table_column(i)->prefix);
        class_addmethod(c, (method)setvalue, msg, ATOM_CANT, 0);
    }
    class_addattr(c, attr_offset_new("dv", VEK_SYM("object"), 514, nullptr, nullptr, (long)offsetof(t_windata, dv)));
    class_addattr(c, attr_offset_new("rowheight", VEK_SYM("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_windata, rowheight)));
    // Among these attributes this one alone has a setter, because changing it has to redraw the
    // rows; the others are stored straight into their fields.
    class_addattr(c, attr_offset_new("disabled", VEK_SYM("char"), 0, nullptr, (method)set_disabled,
                                     (long)offsetof(t_windata, disabled)));
    class_addattr(c, attr_offset_new("floatprecision", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_windata, floatprecision)));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), c);
    s_windata_class = c;
}

void param_hub_window_initclass(void)
{
    // Comes before the early return and before the window's own class, because window_new makes
    // its table box by that class name.
    param_hub_windata_initclass();
    if (s_window_class)
        return;
    vekclass *c = class_new("param_hub_window", (method)window_new, (method)window_free, sizeof(t_window), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)window_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)w_getviewer, "getviewer", ATOM_CANT, 0);
    class_addmethod(c, (method)w_getpatcherview, "getpatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)w_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, (method)w_performsearch, "performsearch", ATOM_CANT, 0);
    class_addmethod(c, (method)w_getautosave, "getautosavesnapshotstate", ATOM_CANT, 0);
    class_addmethod(c, (method)w_setautosave, "setautosavesnapshotstate", ATOM_CANT, 0);
    // The middle column is the action, the last one the enabler that says whether the command is
    // on.
    const struct {
        const char *name;
        method action, enabler;
    } commands[] = {
        {"snapshotpatcher", (method)cmd_snapshot, (method)en_snapshot},
        {"restorepatchersnapshot", (method)cmd_restore, (method)en_restore},
        {"backtodefault", (method)cmd_backtodefault, (method)en_snapshot},
        {"sidebarsearchbarenabler", (method)cmd_nothing, (method)en_always},
        {"autosavesnapshotenabler", (method)cmd_nothing, (method)en_always},
        {"floatprecision", (method)cmd_floatprecision, (method)en_always},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, gensym(cmd.name));
    class_register(_sym->s_nobox, c);
    s_window_class = c;
}

void param_hub_show_window(t_param_hub *hub)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!hub)
        return;
    param_hub_window_initclass();
    // A hub has one window at a time, so an existing one is brought up again: "vis" is deferred
    // for a view that is already visible, and a hidden view is shown.
    if (hub->window) {
        object *view = (object *)object_method(hub->window, VEK_SYM("getpatcherview"));
        if (!view)
            return;
        if (patcherview_get_visible(view))
            defer(view, (method)object_method, VEK_SYM("vis"), 0, nullptr);
        else
            patcherview_set_visible(view, 1);
        return;
    }
    atom a;
    atom_setobj(&a, hub);
    auto *x = (t_window *)object_new_typed(_sym->s_nobox, VEK_SYM("param_hub_window"), 1, &a);
    if (!x)
        return;
    hub->window = (object *)x;
    // The hub now hears the window's messages, its free message included.
    object_attach_byptr_register(hub, x, _sym->s_nobox);
    // The rows are added last, when the saved columns and sorting are in place.
    std::vector<void *> rows = hub_rows(hub);
    addsomerows(x, (long)rows.size(), rows.data());
}

object *param_hub_window_getwindata(object *window) { return window ? (object *)((t_window *)window)->windata : nullptr; }

t_jdataview *param_hub_windata_getdataview(object *windata) { return windata ? ((t_windata *)windata)->dv : nullptr; }

object *param_hub_window_getview(object *window) { return window ? ((t_window *)window)->view : nullptr; }

void param_hub_window_performsearch(object *window, const char *text)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *x = (t_window *)window;
    if (!x || !x->windata)
        return;
    // The search starts from the hub's full list, not from the rows on show, so a shorter text
    // brings back rows that an earlier one removed.
    std::vector<void *> rows = hub_rows(x->hub), kept;
    if (rows.empty())
        return;
    kept.reserve(rows.size());
    for (void *r : rows)
        if (param_table_matches((t_param_object *)r, text))
            kept.push_back(r);
    // The rows are cleared inside a silent batch and the matches put in anew. With 5 parameters
    // and 2 matches the table ends with 2 rows; with none it stays empty.
    jdataview_init_nonotify_begin(x->windata->dv);
    jdataview_clear(x->windata->dv);
    jdataview_init_nonotify_end(x->windata->dv);
    add_rows(x->windata, (long)kept.size(), kept.data());
}

// Makes the next new window read the preferences again and lets a damaged file be reported once
// more. Windows already open aren't moved.
void param_hub_window_resetsaverect(void)
{
    s_saverect_restored = false;
    s_damage_said = false;
    // Has to equal the starting values of s_saverect, since it stands in for them after a reset.
    const double defaults[4] = {50, 100, 1050, 300};
    std::copy(defaults, defaults + 4, s_saverect);
}

VEK_END_C
