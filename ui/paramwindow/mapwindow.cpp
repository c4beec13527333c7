/* The mappings window's view (see paramwindow.h): the model of
 * parameters/windows/parammapwindow.h shown by a data view box,
 * "parameter_map_windata", in a locked patcher of its own. The model's
 * window object answers "makepatcherview" with a view of that patcher
 * (made once), which the drawer shows. */
#include "ui/paramwindow/paramwindow.h"
#include "ui/paramwindow/paramwindow_internal.h"
#include "parameters/mapping/parammap.h"
#include "parameters/windows/parammapwindow.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"
#include "kernel/external.h"

#include <cstdio>
#include <vector>

namespace {

symbol *S(const char *s) { return gensym(s); }

const char *const kColumns[] = {"active", "type",     "source",   "parameter", "min",   "max",
                                "exponent", "steps", "relative", "trigger",   "pickup"};

struct t_mapdata {
    _jbox box;
    t_jdataview *dv;
    t_parameter_map_window *model;
    object *map;
};

vekclass *s_mapdata_class;

/* Rows are the model's row numbers plus one. */
long row_of(void *row) { return (long)(t_ptr_int)row - 1; }

void fill(t_mapdata *x)
{
    if (!x->model)
        return;
    std::vector<void *> rows((size_t)parameter_map_window_rowcount(x->model));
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
        t_jcolumn *c = jdataview_addcolumn(x->dv, S(name), nullptr);
        jcolumn_setlabel(c, S(parameter_map_window_columnlabel(S(name))));
        jcolumn_setwidth(c, 80);
        jcolumn_setrowcomponentmsg(c, S("map_rowcomponent"));
        jcolumn_setvaluemsg(c, S("map_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
    }
    jdataview_setautosizerightcolumn(x->dv, 1);
    jbox_ready(&x->box);
    return x;
}

void mapdata_free(t_mapdata *x)
{
    if (x->map)
        object_detach_byptr(x, x->map);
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

void m_getcellmenu(t_mapdata *, symbol *col, void *, long *count, atom **items, char **enabled, long *current)
{
    long n = 0;
    const char *const *names = parameter_map_window_cellmenu(col, &n);
    *count = 0;
    *items = nullptr;
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    if (!names || n <= 0 || !(*items = (atom *)sysmem_newptr(sizeof(atom) * (size_t)n)))
        return;
    for (long i = 0; i < n; ++i)
        atom_setsym(*items + i, S(names[i]));
    *count = n;
}

long m_getcelleditable(t_mapdata *x, symbol *col, void *row)
{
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
    if (kind)
        *kind = col == S("active") ? 1 : parameter_map_window_cellmenu(col, &n) ? 5 : 2;
    if (options)
        *options = parameter_map_window_cellmenu(col, &n) ? 9 : 0;   /* menus pass the item's index */
}

void *m_setvalue(t_mapdata *x, symbol *col, void *row, long ac, atom *av)
{
    if (x->model)
        parameter_map_window_setvalue(x->model, row_of(row), col, ac, av);
    fill(x);
    return nullptr;
}

void m_selectedrow(t_mapdata *x, void *row)
{
    if (x->model)
        parameter_map_window_selectrow(x->model, row_of(row));
}

void m_notify(t_mapdata *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == _sym->s_free && sender == x->map) {
        object_detach_byptr(x, sender);
        x->map = nullptr;
        x->model = nullptr;   /* the window model goes with its map */
    } else if (sender == x->map && (msg == S("updatewindow") || msg == S("updatefilter"))) {
        if (x->model)
            parameter_map_window_update(x->model);
        fill(x);
    }
}

/* "makepatcherview" of the model's window object: a view, without a
 * window, of a new patcher holding the table; the caller owns both (the
 * view's patcher goes after the view). */
object *makepatcherview(object *window, long)
{
    param_map_window_initclass();
    auto *p = (_jpatcher *)object_new_typed(_sym->s_nobox, S("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    const double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(p, S("bgcolor"), 4, white);
    jcolor_linkcolor(p, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("noedit"), 1);
    object_attr_setchar(p, S("cansave"), 0);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    auto *box = (_jbox *)newobject_sprintf(p, "@vekclass parameter_map_windata @patching_rect 0. 0. 400. 300.");
    if (!box) {
        object_free(p);
        return nullptr;
    }
    auto *x = (t_mapdata *)jbox_get_object(box);
    x->model = (t_parameter_map_window *)window;
    if (t_parameter_map *map = parameter_map_get(parameter_map_window_getpatcher(x->model), 0)) {
        x->map = (object *)map;
        object_attach_byptr_register(x, map, _sym->s_nobox);
    }
    fill(x);
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, S(""));
    auto *view = (object *)object_new_typed(_sym->s_nobox, S("patcherview"), 2, args);
    if (!view)
        object_free(p);
    return view;
}

void add_makepatcherview(vekclass *c) { class_addmethod(c, (method)makepatcherview, "makepatcherview", ATOM_CANT, 0); }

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
        {(method)m_getcelleditable, "getcelleditable"},
        {(method)m_getcelltextcolor, "getcelltextcolor"},
        {(method)m_rowcomponent, "map_rowcomponent"},
        {(method)m_setvalue, "map_setvalue"},
        {(method)m_selectedrow, "selectedrow"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", S("atom"), 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_mapdata_class = c;
}

void param_map_window_register(void) { register_class_registration_hook("parameter_map_window", add_makepatcherview); }

VEK_END_C
