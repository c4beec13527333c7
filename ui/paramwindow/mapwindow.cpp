/* The mappings window's view (see paramwindow.h): the model of
 * parameters/mapping/parammapwindow.h shown by a data view box,
 * "parameter_map_windata", in a locked patcher of its own. The model's
 * window object answers "makepatcherview" with 1 with a view of such a
 * patcher for the drawer (the caller keeps it), and with 0 with the view
 * of its own window: a patcher titled "Mappings in <name>" whose tab box
 * ("MIDI", "Keyboard") chooses the type shown, made once and made again
 * after it was closed; "getpatcherview" answers that view while the
 * window is open. */
#include "ui/paramwindow/paramwindow.h"
#include "parameters/parameters_extensions.h"
#include "ui/paramwindow/paramwindow_internal.h"
#include "parameters/mapping/parammap.h"
#include "parameters/mapping/parammapwindow.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"
#include "kernel/external.h"
#include "kernel/time/defer.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {


// Draws the mappings of a window model as a table and keeps no mapping data of its own: the cell
// callbacks turn a row into the model's row number and ask the model. The table sits either in a
// patcher embedded elsewhere or in the model's own window, where a tab box and a line are added.
// Notices from the parameter map refresh the model, then the rows, then the tab. The file-wide
// s_own and s_ownpatchers track the own windows, so that one can be found again and closed later
// without touching a patcher that has already gone.
const char *const kColumns[] = {"active", "type",     "source",   "parameter", "min",   "max",
                                "exponent", "steps", "relative", "trigger",   "pickup"};

// One table box. In an embedded table tab, view and line stay null and own stays 0, so code that
// uses them has to test first. The model is borrowed and becomes null when the map is freed.
struct t_mapdata {
    _jbox box;
    t_jdataview *dv;
    t_parameter_map_window *model;
    object *map;
    object *tab;    /* the own window's tab box and view, attached */
    object *view;
    _jbox *line;
    char own;       /* the table of a model's own window */
};

vekclass *s_mapdata_class;

/* The table of each model's own window, and the own windows' patchers
 * still open. */
std::unordered_map<t_parameter_map_window *, t_mapdata *> s_own;
std::unordered_set<object *> s_ownpatchers;

/* Rows are the model's row numbers plus one. */
long row_of(void *row) { return (long)(t_ptr_int)row - 1; }

void fill(t_mapdata *x)
{
    if (!x->model)
        return;
    std::vector<void *> rows((size_t)parameter_map_window_rowcount(x->model));
    // Row numbers start at one because a row is passed as a pointer and row 0 would look like
    // null. Three mappings give 1, 2 and 3, and row_of turns them back into 0, 1 and 2.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = (void *)(t_ptr_int)(i + 1);
    jdataview_init_nonotify_begin(x->dv);
    jdataview_clear(x->dv);
    if (!rows.empty())
        jdataview_addrows(x->dv, (long)rows.size(), rows.data());
    jdataview_init_nonotify_end(x->dv);
}

void *mapdata_new(symbol *, long ac, atom *av)
{
    if (!object_dictionaryarg(ac, av))
        return nullptr;
    auto *x = (t_mapdata *)object_alloc(s_mapdata_class);
    if (!x)
        return nullptr;
    if (!paramwindow_initbox(&x->box, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->dv = paramwindow_newdataview((object *)x, 18);
    for (const char *name : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(x->dv, gensym(name), nullptr);
        // The column's name is the key given to the model in every cell call; the label is only
        // what the header shows.
        jcolumn_setlabel(c, gensym(parameter_map_window_columnlabel(gensym(name))));
        jcolumn_setwidth(c, 80);
        jcolumn_setrowcomponentmsg(c, VEK_SYM("map_rowcomponent"));
        jcolumn_setvaluemsg(c, VEK_SYM("map_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, VEK_SYM("getcelltextcolor"));
    }
    jdataview_setautosizerightcolumn(x->dv, 1);
    jbox_ready(&x->box);
    return x;
}

// Searches by table and not by model, because x->model may already be null here. It returns right
// after the erase, which makes the iterator invalid. A second call finds nothing and does no harm.
void forget_own(t_mapdata *x)
{
    for (auto it = s_own.begin(); it != s_own.end(); ++it)
        if (it->second == x) {
            s_own.erase(it);
            return;
        }
}

void mapdata_free(t_mapdata *x)
{
    if (x->own) {
        forget_own(x);
        // This has to happen before jbox_free, while the box can still name its patcher.
        // close_patcher relies on the entry being gone once the table is.
        s_ownpatchers.erase((object *)jbox_get_patcher(&x->box));
    }
    // m_notify clears each of these when its object is freed, so only living ones are detached.
    for (object *o : {x->map, x->tab, x->view})
        if (o)
            object_detach_byptr(x, o);
    jbox_free(&x->box);
    if (x->dv)
        object_free(x->dv);
}

void m_newpatcherview(t_mapdata *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void m_freepatcherview(t_mapdata *x, object *view) { jdataview_patcherinvis(x->dv, view); }

void m_getcelltext(t_mapdata *x, symbol *col, void *row, char *text, long size)
{
    if (x->model)
        parameter_map_window_celltext(x->model, row_of(row), col, text, size);
}

void m_getcellmenu(t_mapdata *, symbol *col, void *, long *count, atom *items, char **enabled, long *current)
{
    long n = 0;
    const char *const *names = parameter_map_window_cellmenu(col, &n);
    // The limit is taken before count is reset, as count brings in the room: five names with room
    // for three give three items.
    n = std::min(n, *count);
    *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    // A column without a menu ends here with a count of 0.
    if (!names || n <= 0)
        return;
    for (long i = 0; i < n; ++i)
        atom_setsym(items + i, gensym(names[i]));
    *count = n;
}

void m_getcellvalue(t_mapdata *x, symbol *col, void *row, long *count, atom *av)
{
    if (!x->model || !count || !av || *count < 1)
        return;
    parameter_map_window_cellvalue(x->model, row_of(row), col, av);
    *count = 1;
}

long m_getcelleditable(t_mapdata *x, symbol *col, void *row)
{
    // Without a model nothing can be edited, which is the state after the map has been freed.
    return x->model ? parameter_map_window_celleditable(x->model, row_of(row), col) : 0;
}

void m_getcelltextcolor(t_mapdata *x, symbol *col, void *row, _jrgba *c)
{
    if (x->model && parameter_map_window_celldimmed(x->model, row_of(row), col))
        paramwindow_disabled_colour(c);
}

void m_rowcomponent(t_mapdata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    long n = 0;
    // "active" is tested first and is always a checkbox. Other columns are menus exactly when the
    // model has menu names for them, and text otherwise.
    if (kind)
        *kind = col == VEK_SYM("active")                       ? JDV_CELL_CHECKBOX
                : parameter_map_window_cellmenu(col, &n) ? JDV_CELL_MENU
                                                         : JDV_CELL_TEXT;
    if (options)
        *options = parameter_map_window_cellmenu(col, &n) ? 9 : 0;   /* menus pass the item's index */
}

void *m_setvalue(t_mapdata *x, symbol *col, void *row, long ac, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->model)
        parameter_map_window_setvalue(x->model, row_of(row), col, ac, av);
    // All rows are rebuilt after an edit, whatever the model did with the value, so the table
    // shows what the model holds and not what was typed.
    fill(x);
    return nullptr;
}

void m_selectedrow(t_mapdata *x, void *row)
{
    if (x->model)
        parameter_map_window_selectrow(x->model, row_of(row));
}

// The numbers follow the order of the tab box's labels in make_own: "MIDI" is 0 and "Keyboard" is
// 1. Any filter other than "key" counts as MIDI.
long tab_of(symbol *filter) { return filter == VEK_SYM("key") ? 1 : 0; }

/* The tab shows the model's type (a tab already showing it is left). */
void show_filter(t_mapdata *x)
{
    if (x->tab && x->model) {
        long tab = tab_of(parameter_map_window_getfilter(x->model));
        // Setting the attribute notifies m_notify, which would answer with a filter change, so it
        // is set only when it differs.
        if (object_attr_getlong(x->tab, VEK_SYM("activetab")) != tab)
            object_attr_setlong(x->tab, VEK_SYM("activetab"), tab);
    }
}

void layout(t_mapdata *x)
{
    _rect r = {0, 0, 0, 0};
    if (!x->view || patcherview_get_rect(x->view, &r) != VEK_ERR_NONE || r.width <= 0)
        return;
    // The tab takes the top 30 units and the table the rest: a view of 600 by 600 gives a table of
    // 600 by 570 at y 30. The line spans 29 to 31, across the border of both. A view lower than 30
    // gives a table of height 0 and not a negative one.
    const _rect table = {0, 30, r.width, std::max(0.0, r.height - 30)}, line = {0, 29, r.width, 2},
                tab = {0, 0, r.width, 30};
    jbox_set_patching_rect(&x->box, &table);
    if (x->line)
        jbox_set_patching_rect(x->line, &line);
    if (x->tab)
        jbox_set_patching_rect((_jbox *)x->tab, &tab);
}

void close_patcher(object *p, symbol *, long, atom *)
{
    // This runs later from the queue, when the user may already have closed the window. The
    // pointer is therefore only looked up in the set, and the patcher is freed only if it is still
    // listed.
    if (s_ownpatchers.count(p))
        object_free(p);
}

void m_notify(t_mapdata *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free) {
        object_detach_byptr(x, sender);
        if (sender == x->map) {
            x->map = nullptr;
            // With the model null the cell callbacks do nothing, so rows still on screen cannot
            // reach freed data.
            x->model = nullptr;   /* the window model goes with its map */
            if (x->own) {         /* and the own window with them, once this notice is over */
                forget_own(x);
                if (x->view)      /* its owner, the window model, goes before the view does */
                    object_attr_setobj(x->view, VEK_SYM("owner"), nullptr);
                // The patcher holds this box, so freeing it right here would destroy x in the
                // middle of its own notify method.
                defer_low(jbox_get_patcher(&x->box), (method)close_patcher, nullptr, 0, nullptr);
            }
        } else if (sender == x->tab) {
            x->tab = nullptr;
        } else if (sender == x->view) {
            x->view = nullptr;
        }
        return;
    }
    // The attribute's name is asked from data, so a notice without data is not treated as a
    // change.
    const bool modified = msg == _sym->s_attr_modified && data;
    symbol *attr = modified ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
    if (sender == x->map && (msg == VEK_SYM("updatewindow") || msg == VEK_SYM("updatefilter"))) {
        // The order matters: fill asks the model for its row count and show_filter for its filter,
        // so the model has to be up to date first.
        if (x->model)
            parameter_map_window_update(x->model);
        fill(x);
        show_filter(x);
    } else if (sender == x->tab && attr == VEK_SYM("activetab") && x->model) {
        long tab = object_attr_getlong(x->tab, VEK_SYM("activetab"));
        // When show_filter moved the tab, the model already has this filter and nothing is done.
        // Only a tab chosen by the user gets through, and this ends the loop between the two.
        if (tab != tab_of(parameter_map_window_getfilter(x->model))) {
            parameter_map_window_settab(x->model, tab);
            fill(x);
        }
    } else if (sender == x->view && attr == VEK_SYM("rect")) {
        // The boxes do not follow the window by themselves; each change of the view's rect places
        // them again.
        layout(x);
    }
}

/* A locked patcher for the table, attached to nothing yet. */
_jpatcher *new_patcher()
{
    auto *p = (_jpatcher *)object_new_typed(_sym->s_nobox, VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    const double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(p, VEK_SYM("bgcolor"), 4, white);
    jcolor_linkcolor(p, VEK_SYM("inspector_background"), VEK_SYM("locked_bgcolor"));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    object_attr_setchar(p, VEK_SYM("cansave"), 0);
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    return p;
}

/* The table box of the model in a patcher, filled. */
t_mapdata *new_table(_jpatcher *p, object *window, const _rect &r)
{
    auto *box = (_jbox *)newobject_sprintf(p,
                                           "@vekclass parameter_map_windata @patching_rect %.6f %.6f %.6f %.6f "
                                           "@fontname \"%s\" @fontsize 12.",
                                           r.x, r.y, r.width, r.height, systemfontname());
    if (!box)
        return nullptr;
    auto *x = (t_mapdata *)jbox_get_object(box);
    // The model has to be set before fill, which does nothing without one. The box's own
    // constructor makes only the columns.
    x->model = (t_parameter_map_window *)window;
    // Without a map the table is still filled once, but it gets no update notices.
    if (t_parameter_map *map = parameter_map_get(parameter_map_window_getpatcher(x->model), 0)) {
        x->map = (object *)map;
        object_attach_byptr_register(x, map, _sym->s_nobox);
    }
    fill(x);
    return x;
}

/* The model's own window: its patcher shown in a window of its own. */
object *make_own(object *window)
{
    _jpatcher *p = new_patcher();
    if (!p)
        return nullptr;
    auto *model = (t_parameter_map_window *)window;
    auto *top = (object *)parameter_map_window_getpatcher(model);
    symbol *name = top ? object_attr_getsym(top, VEK_SYM("name")) : nullptr;
    char title[512];
    std::snprintf(title, sizeof title, str_tr("Mappings in %s"), name && name->name[0] ? name->name : "");
    const _rect rect = {600, 100, 600, 600};
    jpatcher_set_defrect(p, &rect);
    jpatcher_set_title(p, gensym(title));
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM("mappings_notitle"));
    auto *tab = (_jbox *)newobject_sprintf(p,
                                           "@vekclass tab @patching_rect 0. 0. 600. 30. @fontsize 11.6 @fontname \"%s\" "
                                           "@fontface 1 @tabs MIDI Keyboard @mode 1 @valign 1 @segmented 1 "
                                           "@colorselectedtext 1",
                                           systemfontname());
    auto *line = (_jbox *)newobject_sprintf(p, "@vekclass tarn.line @patching_rect 0. 29. 600. 2. "
                                               "@linecolor 0.5 0.5 0.5 1.0");
    t_mapdata *x = new_table(p, window, {0, 30, 600, 570});
    if (!x) {
        // Freeing the patcher also removes the tab and line boxes already made in it.
        object_free(p);
        return nullptr;
    }
    x->own = 1;
    x->line = line;
    if (tab) {
        x->tab = (object *)jbox_get_object(tab);
        jcolor_linkcolor(x->tab, VEK_SYM("toolbar_enabled_off"), VEK_SYM("tabcolor"));
        jcolor_linkcolor(x->tab, VEK_SYM("inspector_tab"), VEK_SYM("htabcolor"));
        // The tab is set to the model's filter before the table starts listening to it, so this
        // first change is not reported back as a choice of the user.
        show_filter(x);
        object_attach_byptr_register(x, x->tab, VEK_SYM("box"));
    }
    // Recorded under the model so that getpatcherview finds the window; mapdata_free removes both
    // entries when the patcher goes.
    s_own[model] = x;
    s_ownpatchers.insert((object *)p);
    object_method(p, VEK_SYM("vis"));
    // The view exists only once the patcher is visible. Its rect may already differ from the sizes
    // given above, and changes before the attach were not seen, so layout is called once by hand.
    if ((x->view = (object *)jpatcher_get_firstview(p))) {
        object_attr_setobj(x->view, VEK_SYM("owner"), window);
        object_attach_byptr_register(x, x->view, _sym->s_nobox);
        layout(x);
    }
    return x->view;
}

object *getpatcherview(object *window)
{
    auto it = s_own.find((t_parameter_map_window *)window);
    // Null when no own window is recorded for the model. Embedded tables are not in s_own and so
    // are never returned here.
    return it == s_own.end() ? nullptr : (object *)jpatcher_get_firstview((_jpatcher *)jbox_get_patcher(&it->second->box));
}

/* "makepatcherview": with 1 a view, without a window, of a new patcher
 * holding the table; the caller owns both (the view's patcher goes after
 * the view). With 0 the view of the own window, opened when closed. */
object *makepatcherview(object *window, long embedded)
{
    // The table's box class must exist before new_table creates a box by that name; repeated calls
    // return at once.
    param_map_window_initclass();
    if (!embedded) {
        object *view = getpatcherview(window);
        // An own window that is already open is reused, so a model has no second one.
        return view ? view : make_own(window);
    }
    _jpatcher *p = new_patcher();
    if (!p)
        return nullptr;
    if (!new_table(p, window, {0, 0, 400, 300})) {
        object_free(p);
        return nullptr;
    }
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, VEK_SYM(""));
    auto *view = (object *)object_new_typed(_sym->s_nobox, VEK_SYM("patcherview"), 2, args);
    // Until the view exists the patcher belongs to this function, which frees it on failure. After
    // success it is left to the caller.
    if (!view)
        object_free(p);
    return view;
}

void add_makepatcherview(vekclass *c)
{
    // Both are added to the class of the window model, not to the table's class, so the object
    // they receive is the model.
    class_addmethod(c, (method)makepatcherview, "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)getpatcherview, "getpatcherview", ATOM_CANT, 0);
}

} // namespace

VEK_BEGIN_C

void param_map_window_initclass(void)
{
    if (s_mapdata_class)
        return;
    vekclass *c = class_new("parameter_map_windata", (method)mapdata_new, (method)mapdata_free, sizeof(t_mapdata),
                            nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 8192);
    const std::pair<method, const char *> cant[] = {
        {(method)m_notify, "notify"},
        {(method)m_newpatcherview, "newpatcherview"},
        {(method)m_freepatcherview, "freepatcherview"},
        {(method)jdataview_containersizechange, "containersizechange"},
        {(method)m_getcelltext, "getcelltext"},
        {(method)m_getcellmenu, "getcellmenu"},
        {(method)m_getcellvalue, "getcellvalue"},
        {(method)m_getcelleditable, "getcelleditable"},
        {(method)m_getcelltextcolor, "getcelltextcolor"},
        {(method)m_rowcomponent, "map_rowcomponent"},
        {(method)m_setvalue, "map_setvalue"},
        {(method)m_selectedrow, "selectedrow"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), c);
    s_mapdata_class = c;
}

// Passes add_makepatcherview as a callback along with the extension list of the model's class; the
// callback adds the methods to the class it is given.
void param_map_window_register(void) { class_extend(&parameter_map_window_extensions, "ui/paramwindow: add_makepatcherview", add_makepatcherview); }

VEK_END_C
