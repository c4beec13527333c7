/* The mappings window's model (see parammapwindow.h). */
#include "parameters/mapping/parammapwindow.h"
#include "parameters/core/paramapi.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "kernel/external.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Keeps a copied list of mapping rows, answers cell queries from that copy and sends edits to the
// map, after which the list is fetched again. The class must be set up by
// parameter_map_window_initclass before a window can be created. Creation picks a filter, attaches
// to the map and fills the rows; from then on the notify method refills them when the map reports
// a change. Row indexes go through one bounds check, and columns and commands are symbols compared
// by pointer.
const vek_class_extensions parameter_map_window_extensions = {"parameter_map_window"};

struct _parameter_map_window {
    object ob;
    object *patcher;
    // Set to null when the map announces its own end, so window_free knows whether there is still
    // something to detach from.
    t_parameter_map *map;
    symbol *filter;
    // Owned by the window: created in window_new, deleted in window_free. Pointers into it last
    // only until the next refill.
    std::vector<t_parameter_mapinfo> *rows;   /* the map's rows of the filter's type */
};

namespace {

vekclass *s_window_class = nullptr;


// The mode value stored in a row is the index into its table, so the order matters. The lengths 4,
// 4 and 3 are repeated in parameter_map_window_cellmenu and must change together with the tables.
const char *const kRelative[] = {"Off", "Relative (two's complement)", "Relative (offset 64)",
                                 "Relative (offset 16)"};
const char *const kTrigger[] = {"Toggle", "Momentary Switch", "Cycle", "Retrigger"};
const char *const kPickup[] = {"Off", "Pickup", "Scale"};

const struct {
    const char *name;
    const char *label;
} kColumns[] = {{"active", "On"},         {"type", "Type"},         {"source", "Source"},
                {"parameter", "Parameter"}, {"min", "Min."},        {"max", "Max."},
                {"exponent", "Exponent"}, {"steps", "Steps"},       {"relative", "Relative Mode"},
                {"trigger", "Trigger Mode"}, {"pickup", "Pickup Mode"}};

// Replaces the whole list, so a row index may name a different mapping afterwards, and earlier row
// pointers no longer hold.
void refill(t_parameter_map_window *x)
{
    x->rows->clear();
    t_parameter_mapinfo *all = nullptr;
    long n = parameter_map_getmappings(x->patcher, x->filter, &all);
    // The structs are copied by value, which lets the returned array be freed straight away.
    x->rows->assign(all, all + n);
    if (all)
        sysmem_freeptr(all);
}

void window_notify(t_parameter_map_window *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free) {
        // Other objects' free messages are ignored; only the end of this window's own map clears
        // the pointer.
        if (sender == x->map)
            x->map = nullptr;
        return;
    }
    if (msg == VEK_SYM("updatewindow"))
        refill(x);
    else if (msg == VEK_SYM("updatefilter") && data) {
        // The message carries the new filter symbol itself as its data; without data it is
        // ignored.
        x->filter = (symbol *)data;
        refill(x);
    }
}

void *window_new(symbol *, long ac, atom *av)
{
    // Expects the patcher as a single object atom. Anything else leaves patcher null, and no
    // window is made.
    object *patcher = ac > 0 && av->a_type == ATOM_OBJ ? (object *)av->a_w.w_obj : nullptr;
    t_parameter_map *map = patcher ? parameter_map_get(patcher, 1) : nullptr;
    if (!map)
        return nullptr;
    auto *x = (t_parameter_map_window *)object_alloc(s_window_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->map = map;
    x->rows = new std::vector<t_parameter_mapinfo>;
    symbol *type = nullptr;
    // An active mapping mode decides the filter. Otherwise the choice follows the counts: 0 midi
    // and 3 key mappings give "key", while 2 midi and 3 key, or none at all, give "midi".
    if (parameter_map_ismapping(patcher, &type))
        x->filter = type;
    else if (!parameter_map_mapcount_forsource(patcher, VEK_SYM("midi")) && parameter_map_mapcount_forsource(patcher, VEK_SYM("key")))
        x->filter = VEK_SYM("key");
    else
        x->filter = VEK_SYM("midi");
    // Attaching is what brings the map's messages to window_notify; the filter is already set
    // here, so a refill has a type to ask for.
    object_attach_byptr_register(x, map, VEK_SYM("nobox"));
    refill(x);
    return x;
}

void window_free(t_parameter_map_window *x)
{
    // Skipped when the map went first, since window_notify has then cleared the pointer.
    if (x->map)
        object_detach_byptr(x, x->map);
    delete x->rows;
}

// Null for a negative index or one past the end; callers treat that as "no such row".
const t_parameter_mapinfo *row_of(t_parameter_map_window *x, long row)
{
    return row >= 0 && row < (long)x->rows->size() ? &(*x->rows)[(size_t)row] : nullptr;
}

// The comparison is unsigned, so a negative number stored in the field becomes a huge one and also
// reads "INVALID". With 4 items, 3 gives the last and 4 gives "INVALID".
const char *menu_text(const char *const *items, long n, uint32_t v) { return v < (uint32_t)n ? items[v] : "INVALID"; }

_jpatchercontroller *controller(t_parameter_map_window *x)
{
    // Undo history is taken from the top patcher's controller, whichever patcher the window holds.
    // Null when there is no patcher or no top patcher.
    _jpatcher *top = x->patcher ? jpatcher_get_toppatcher((_jpatcher *)x->patcher) : nullptr;
    return top ? (_jpatchercontroller *)jpatcher_get_controller(top) : nullptr;
}

} // namespace

VEK_BEGIN_C

void parameter_map_window_initclass(void)
{
    // Later calls do nothing, so the class is registered once.
    if (s_window_class)
        return;
    vekclass *c = class_new("parameter_map_window", (method)window_new, (method)window_free,
                            sizeof(t_parameter_map_window), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)window_notify, "notify", ATOM_CANT, 0);
    class_extensions_run(&parameter_map_window_extensions, c); /* the window's view ("makepatcherview") joins the class here */
    class_register(VEK_SYM("nobox"), c);
    s_window_class = c;
}

t_parameter_map_window *parameter_map_window_new(void *patcher)
{
    atom a;
    atom_setobj(&a, patcher);
    return (t_parameter_map_window *)window_new(nullptr, 1, &a);
}

symbol *parameter_map_window_getfilter(t_parameter_map_window *x) { return x->filter; }
void *parameter_map_window_getpatcher(t_parameter_map_window *x) { return x ? x->patcher : nullptr; }

const char *parameter_map_window_tabname(long tab) { return tab == 0 ? "MIDI" : tab == 1 ? "Keyboard" : ""; }

void parameter_map_window_settab(t_parameter_map_window *x, long tab)
{
    // Any other tab number leaves the filter, the rows and the mapping mode as they were.
    if (tab != 0 && tab != 1)
        return;
    x->filter = gensym(tab == 0 ? "midi" : "key");
    refill(x);
    if (parameter_map_ismapping(x->patcher, nullptr))
        parameter_map_mappingenabled(x->patcher, x->filter, 1);
}

void parameter_map_window_update(t_parameter_map_window *x) { refill(x); }

long parameter_map_window_rowcount(t_parameter_map_window *x) { return (long)x->rows->size(); }

const t_parameter_mapinfo *parameter_map_window_row(t_parameter_map_window *x, long row) { return row_of(x, row); }

const char *parameter_map_window_columnlabel(symbol *column)
{
    // gensym returns one pointer per distinct name, so comparing pointers compares names.
    for (const auto &c : kColumns)
        if (column == gensym(c.name))
            return c.label;
    return nullptr;
}

const char *const *parameter_map_window_cellmenu(symbol *column, long *n)
{
    // The comma expression stores the count first and then returns the table.
    if (column == VEK_SYM("relative"))
        return *n = 4, kRelative;
    if (column == VEK_SYM("trigger"))
        return *n = 4, kTrigger;
    if (column == VEK_SYM("pickup"))
        return *n = 3, kPickup;
    *n = 0;
    return nullptr;
}

void parameter_map_window_celltext(t_parameter_map_window *x, long row, symbol *c, char *text, long size)
{
    const t_parameter_mapinfo *r = row_of(x, row);
    // Written first as the fallback, so a missing row, an unknown column or a type that fails
    // verification still leaves readable text.
    std::snprintf(text, (size_t)size, "INVALID");
    if (!r)
        return;
    if (c == VEK_SYM("active"))
        std::snprintf(text, (size_t)size, "%d", (int)r->active);
    else if (c == VEK_SYM("type") && parameter_map_global_verify_srctype(r->srctype))
        std::snprintf(text, (size_t)size, "%s", r->srctype->name);
    else if (c == VEK_SYM("source"))
        std::snprintf(text, (size_t)size, "%s", parameter_map_readablesrcname_fromsrcname(r->srctype, r->srcname)->name);
    else if (c == VEK_SYM("parameter"))
        std::snprintf(text, (size_t)size, "%s", r->dstname->name);
    else if (c == VEK_SYM("min") || c == VEK_SYM("max") || c == VEK_SYM("exponent"))
        std::snprintf(text, (size_t)size, "%0.3f", c == VEK_SYM("min") ? r->min : c == VEK_SYM("max") ? r->max : r->scale);
    else if (c == VEK_SYM("steps"))
        std::snprintf(text, (size_t)size, "%lld", (long long)r->steps);
    else if (c == VEK_SYM("relative") || c == VEK_SYM("trigger") || c == VEK_SYM("pickup")) {
        long n = 0;
        const char *const *items = parameter_map_window_cellmenu(c, &n);
        // The mode value picks the menu item: a trigger value of 2 shows "Cycle".
        uint32_t v = c == VEK_SYM("relative") ? r->relative : c == VEK_SYM("trigger") ? r->trigger : r->pickup;
        std::snprintf(text, (size_t)size, "%s", menu_text(items, n, v));
    }
}

void parameter_map_window_cellvalue(t_parameter_map_window *x, long row, symbol *c, atom *value)
{
    const t_parameter_mapinfo *r = row_of(x, row);
    // The same fallback as in the cell text: it stays unless a branch below replaces it.
    atom_setsym(value, VEK_SYM("INVALID"));
    if (!r)
        return;
    // Any nonzero flag becomes 1 here, whereas the cell text prints the stored number.
    if (c == VEK_SYM("active"))
        atom_setlong(value, r->active ? 1 : 0);
    else if (c == VEK_SYM("type") && parameter_map_global_verify_srctype(r->srctype))
        atom_setsym(value, r->srctype);
    else if (c == VEK_SYM("source"))
        atom_setsym(value, parameter_map_readablesrcname_fromsrcname(r->srctype, r->srcname));
    else if (c == VEK_SYM("parameter"))
        atom_setsym(value, r->dstname);
    else if (c == VEK_SYM("min") || c == VEK_SYM("max") || c == VEK_SYM("exponent"))
        atom_setfloat(value, c == VEK_SYM("min") ? r->min : c == VEK_SYM("max") ? r->max : r->scale);
    else if (c == VEK_SYM("steps"))
        atom_setlong(value, (t_atom_long)r->steps);
    else if (c == VEK_SYM("relative") || c == VEK_SYM("trigger") || c == VEK_SYM("pickup"))
        atom_setlong(value, c == VEK_SYM("relative") ? r->relative : c == VEK_SYM("trigger") ? r->trigger : r->pickup);
}

long parameter_map_window_celldimmed(t_parameter_map_window *x, long row, symbol *c)
{
    const t_parameter_mapinfo *r = row_of(x, row);
    if (!r)
        return 0;
    // Trigger mappings dim exponent and steps; the return below dims the relative mode for rows
    // without the MIDI flag.
    if ((c == VEK_SYM("exponent") || c == VEK_SYM("steps")) && (r->flags & PARAMETER_MAP_TRIGGER))
        return 1;
    return c == VEK_SYM("relative") && !(r->flags & PARAMETER_MAP_MIDI) ? 1 : 0;
}

long parameter_map_window_celleditable(t_parameter_map_window *x, long row, symbol *c)
{
    // A dimmed cell can't be edited, and the type column never can. parameter_map_window_setvalue
    // relies on this check to refuse such edits.
    return row_of(x, row) && c != VEK_SYM("type") && !parameter_map_window_celldimmed(x, row, c) ? 1 : 0;
}

long parameter_map_window_setvalue(t_parameter_map_window *x, long row, symbol *c, long ac, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    const t_parameter_mapinfo *found = row_of(x, row);
    if (!found || ac < 1 || !av || !parameter_map_window_celleditable(x, row, c))
        return -1;
    // Copied because found points into the row list, and a refill during the map calls below would
    // leave it dangling.
    t_parameter_mapinfo r = *found;
    long err = -1;
    if (c == VEK_SYM("source") || c == VEK_SYM("parameter")) {
        symbol *name = atom_getsym(av);
        // An empty name is refused before the map is asked. The flag tells the map which end
        // changes: true for the parameter, false for the source.
        err = name && name->name[0] ? parameter_map_updatesrcdst(x->patcher, &r, name, c == VEK_SYM("parameter"), nullptr)
                                    : -1;
    } else if (c == VEK_SYM("active")) {
        err = parameter_map_active(x->patcher, &r, atom_getlong(av) != 0);
    } else {
        // The map receives both the row as it was and a copy with one field changed.
        t_parameter_mapinfo n = r;
        if (c == VEK_SYM("min"))
            n.min = atom_getfloat(av);
        else if (c == VEK_SYM("max"))
            n.max = atom_getfloat(av);
        else if (c == VEK_SYM("exponent"))
            n.scale = atom_getfloat(av);
        else if (c == VEK_SYM("steps"))
            n.steps = atom_getlong(av);
        else if (c == VEK_SYM("relative"))
            n.relative = (uint32_t)atom_getlong(av);
        else if (c == VEK_SYM("trigger"))
            n.trigger = (uint32_t)atom_getlong(av);
        else if (c == VEK_SYM("pickup"))
            n.pickup = (uint32_t)atom_getlong(av);
        err = parameter_map_updatemap(x->patcher, &r, &n);
    }
    // Runs after a refused edit too, so the list shows what the map really holds.
    refill(x);
    return err;
}

void parameter_map_window_selectrow(t_parameter_map_window *x, long row)
{
    VEK_ASSERT_MAIN_THREAD();
    if (const t_parameter_mapinfo *r = row_of(x, row))
        parameter_map_setlearning_forparameter(x->patcher, r->dstname);
}

long parameter_map_window_command(t_parameter_map_window *x, symbol *command, long count, const long *rows)
{
    VEK_ASSERT_MAIN_THREAD();
    long err = -1;
    if (command == VEK_SYM("removemap")) {
        // Rows are copied out before the deletion, and indexes out of range are dropped: 0 and 9
        // in a list of three rows yield one entry.
        std::vector<t_parameter_mapinfo> chosen;
        for (long i = 0; i < count; i++)
            if (const t_parameter_mapinfo *r = row_of(x, rows[i]))
                chosen.push_back(*r);
        // An empty selection must not reach the map, because a count of 0 with a null array is how
        // "removeallmaps" below asks for everything to go.
        err = chosen.empty() ? -1 : parameter_map_deletemaps(x->patcher, (long)chosen.size(), chosen.data());
    } else if (command == VEK_SYM("removeallmaps")) {
        err = parameter_map_deletemaps(x->patcher, 0, nullptr);
    } else if (command == VEK_SYM("undo") || command == VEK_SYM("redo")) {
        // This test also proves that the controller exists, which is why the pointer is used below
        // without a null check.
        if (!parameter_map_window_commandenabled(x, command, nullptr))
            return -1;
        _jpatchercontroller *c = controller(x);
        if (command == VEK_SYM("undo"))
            jpatchercontroller_undo(c);
        else
            jpatchercontroller_redo(c);
        err = 0;
    } else if (command == VEK_SYM("savemappings")) {
        err = parameter_map_savemappings(x->patcher, nullptr);
    } else if (command == VEK_SYM("loadmappings")) {
        err = parameter_map_loadmappings(x->patcher, nullptr);
    }
    // Also reached for an unknown command, which still returns -1.
    refill(x);
    return err;
}

long parameter_map_window_commandenabled(t_parameter_map_window *x, symbol *command, char *text)
{
    _jpatchercontroller *c = controller(x);
    bool undo = command == VEK_SYM("undo"), redo = command == VEK_SYM("redo");
    // The plain label is written before any test, so a disabled item has its text too. Commands
    // other than undo and redo show their own name and are always enabled.
    if (text)
        std::snprintf(text, 256, "%s", undo ? "Undo" : redo ? "Redo" : command->name);
    if (!undo && !redo)
        return 1;
    if (!c || !(undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c)))
        return 0;
    // Undo is enabled only when the top step belongs to the mapping category, so this window can't
    // undo an unrelated patcher edit. A mapping step named "Create Mapping" gives "Undo Create
    // Mapping".
    symbol *category = undo ? jpatchercontroller_topundocategory(c) : jpatchercontroller_topredocategory(c);
    bool ours = category == VEK_SYM("parameter_map");
    if (ours && text)
        std::snprintf(text, 256, "%s %s", undo ? "Undo" : "Redo",
                      undo ? jpatchercontroller_topundoname(c) : jpatchercontroller_topredoname(c));
    return undo ? ours : 1;
}

VEK_END_C
