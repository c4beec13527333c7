/* The banks window of a parameter hub (see paramwindow.h): one row per
 * bank, its name and its eight slots, each slot a menu of the hub's
 * indexed parameters. Every edit and the window's commands go through the
 * hub patcher's controller, so each is one undo step. */
#include "ui/paramwindow/paramwindow.h"
#include "ui/paramwindow/paramwindow_internal.h"
#include "parameters/core/paramobject.h"
#include "parameters/hub/parambanks.h"
#include "parameters/hub/paramhub.h"
#include "patcher/accessors.h"
#include "patcher/controller/bankedits.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/dataview/jdataview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {


// Shows the banks of a hub in a data view box inside a locked patcher, and turns cell edits and
// toolbar commands into calls on the hub patcher's controller. The rows are the bank pointers
// themselves, so the cell callbacks get a bank back and read it directly. param_banks_show_window
// makes the window, records it in the hub and fills it. After that the window is told of changes
// by messages such as "newbank" or "editbank", and refill reads the whole list again. The window
// listens to its patcher, view, table and hub, and it frees itself when the patcher or the hub
// goes.
struct t_bankdata {
    // The box has to stay the first member, because a t_bankdata pointer is also used as the
    // object and as the box.
    _jbox box;
    t_jdataview *dv;
    double rowheight;
    object *owner;   /* the banks window */
    t_param_hub *hub;
    // Nonzero while b_setvalue stores an edit, so that an edit arriving in the meantime is
    // dropped.
    char notifying;
};

// The object behind the window. It owns windowpatcher, while view, windata and hub are only
// watched: bankswindow_notify sets each to null when it is freed, and bankswindow_free detaches
// from those that are left.
struct t_bankswindow {
    object ob;
    _jpatcher *windowpatcher;
    object *view;
    t_bankdata *windata;
    t_param_hub *hub;
};

vekclass *s_bankdata_class, *s_bankswindow_class;
// Position and size for the next window. The position stays at 50, 100, and bankswindow_notify
// overwrites width and height when a window's patcher closes, so a new window opens at the last
// size used in this run.
double s_saverect[4] = {50, 100, 1050, 300};

t_param_bank *bank_of(void *row) { return (t_param_bank *)row; }

/* The slot of a column "param1" to "param8", -1 for any other. */
long slot_of(symbol *col)
{
    // The length is checked by characters: name[5] must exist and name[6] must be the end. "param"
    // and "param12" are both refused, and name[6] is read only once name[5] is known not to be the
    // terminator.
    if (!col || std::strncmp(col->name, "param", 5) || !col->name[5] || col->name[6])
        return -1;
    // "param3" gives 3 and so slot 2. A character that is no digit, as in "paramx", falls outside
    // the range and gives -1.
    long n = col->name[5] - '0';
    return n >= 1 && n <= PARAM_BANK_SLOTS ? n - 1 : -1;
}

_jpatchercontroller *hub_controller(t_param_hub *hub)
{
    // Null when the hub has no owner patcher. The callers then change the hub's banks directly.
    return hub && hub->owner ? (_jpatchercontroller *)jpatcher_get_controller(hub->owner) : nullptr;
}

void *bankdata_new(symbol *, long ac, atom *av)
{
    if (!object_dictionaryarg(ac, av))
        return nullptr;
    auto *x = (t_bankdata *)object_alloc(s_bankdata_class);
    if (!x)
        return nullptr;
    x->rowheight = 18;
    // The box is set up before the data view exists, so a failure here frees an object whose dv is
    // still null, which bankdata_free checks for.
    if (!paramwindow_initbox(&x->box, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->dv = paramwindow_newdataview((object *)x, x->rowheight);
    // The loop includes its upper bound: column 0 is the name, and columns 1 to PARAM_BANK_SLOTS
    // are "param1" onwards with their number as label. slot_of depends on these names.
    for (long i = 0; i <= PARAM_BANK_SLOTS; ++i) {
        char name[16], label[16];
        std::snprintf(name, sizeof name, i ? "param%ld" : "bankname", i);
        std::snprintf(label, sizeof label, "%ld", i);
        t_jcolumn *c = jdataview_addcolumn(x->dv, gensym(name), nullptr);
        jcolumn_setlabel(c, i ? gensym(label) : VEK_SYM("Name"));
        jcolumn_setwidth(c, 100);
        jcolumn_setsortable(c, 1);
        jcolumn_setdraggable(c, 0);
        // These message names have to match the ones registered in param_banks_window_initclass,
        // since the data view calls the box back through them.
        jcolumn_setrowcomponentmsg(c, VEK_SYM("banks_rowcomponent"));
        jcolumn_setvaluemsg(c, VEK_SYM("banks_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, VEK_SYM("getcelltextcolor"));
    }
    object_attach_byptr_register(x, x->dv, _sym->s_nobox);
    jbox_ready(&x->box);
    return x;
}

void bankdata_free(t_bankdata *x)
{
    jbox_free(&x->box);
    if (x->dv) {
        // Detached before it is freed, so that the data view's free notice does not reach a box
        // that is itself being torn down.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
}

void b_newpatcherview(t_bankdata *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void b_freepatcherview(t_bankdata *x, object *view) { jdataview_patcherinvis(x->dv, view); }

void b_getcelltext(t_bankdata *, symbol *col, void *row, char *text, long size)
{
    // A bank without a name is shown by its place counted from one, so index 0 reads "Bank 1". An
    // empty slot reads "-", and a missing bank or an unknown column reads "INVALID".
    t_param_bank *b = bank_of(row);
    long slot = slot_of(col);
    if (!b)
        std::snprintf(text, (size_t)size, "INVALID");
    else if (col == VEK_SYM("bankname") && b->name && b->name->name[0])
        std::snprintf(text, (size_t)size, "%s", b->name->name);
    else if (col == VEK_SYM("bankname"))
        std::snprintf(text, (size_t)size, "Bank %ld", (long)b->index + 1);
    else if (slot >= 0)
        std::snprintf(text, (size_t)size, "%s", b->params[slot] && b->params[slot]->name[0] ? b->params[slot]->name : "-");
    else
        std::snprintf(text, (size_t)size, "INVALID");
}

void b_getcellvalue(t_bankdata *, symbol *col, void *row, long *count, atom *av)
{
    t_param_bank *b = bank_of(row);
    long slot = slot_of(col);
    // count comes in as the room in av and goes out as the number of atoms written. With no room
    // nothing is touched.
    if (!count || !av || *count < 1)
        return;
    *count = 1;
    if (b && col == VEK_SYM("bankname")) {
        char index[32];
        std::snprintf(index, sizeof index, "%ld", (long)b->index);
        atom_setsym(av, b->name ? b->name : gensym(index));
    } else if (b && slot >= 0) {
        atom_setsym(av, b->params[slot] ? b->params[slot] : VEK_SYM("-"));
    } else {
        atom_setsym(av, VEK_SYM("empty"));
    }
}

void b_getcellmenu(t_bankdata *x, symbol *col, void *, long *count, atom *items, char **enabled, long *current)
{
    // The room has to be read before count is reset to 0, because count carries the capacity in
    // and the number of items out.
    const long room = *count;
    *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    if (slot_of(col) < 0)
        return;
    // The first item is "--", which b_setvalue turns into an empty slot, so choosing it clears the
    // cell.
    std::vector<symbol *> names{VEK_SYM("--")};
    // The "--" item counts towards the limit: with room for 4 items the menu holds "--" and three
    // parameters. Whatever the room, it stops at 512 items. Parameters without an entry in the
    // index table keep their place as "--".
    if (t_param_hub_data *d = x->hub ? x->hub->curdata : nullptr)
        for (t_atom_long i = 0; i < d->param_count && (long)names.size() < std::min(room, 512L); ++i)
            names.push_back(d->index_table && d->index_table[i] ? d->index_table[i]->parameter_longname : VEK_SYM("--"));
    // The list already holds "--" at this point, so without this check one item would be written
    // into an array with no room.
    if (room < 1)
        return;
    if (enabled)
        *enabled = (char *)sysmem_newptr(names.size());
    // The enabled array is allocated here and handed to the caller. It may be null after a failed
    // allocation, so it is tested again for each item.
    for (size_t i = 0; i < names.size(); ++i) {
        atom_setsym(items + i, names[i]);
        if (enabled && *enabled)
            (*enabled)[i] = 1;
    }
    *count = (long)names.size();
}

long b_getcelleditable(t_bankdata *, symbol *, void *) { return 1; }

// Only placeholder banks change the colour; for other rows the colour passed in is left as it is.
void b_getcelltextcolor(t_bankdata *, symbol *, void *row, _jrgba *c)
{
    if (bank_of(row) && bank_of(row)->placeholder)
        paramwindow_disabled_colour(c);
}

void *b_getrowobject(t_bankdata *, void *row) { return row; }

void b_rowcomponent(t_bankdata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    // Every column other than the name is a menu, filled by b_getcellmenu.
    if (kind)
        *kind = col == VEK_SYM("bankname") ? JDV_CELL_TEXT : JDV_CELL_MENU;
    if (options)
        *options = 0;
}

/* An edit of a cell: the bank with the new name or slot, stored through the
 * controller as one undo step. */
void *b_setvalue(t_bankdata *x, symbol *col, void *row, long ac, atom *av)
{
    VEK_ASSERT_MAIN_THREAD();
    t_param_bank *b = bank_of(row);
    // An edit that arrives while another is being stored is ignored, as is one without a bank.
    if (!b || x->notifying)
        return nullptr;
    // The edit is made on a copy. The bank itself still holds the old values when the controller
    // is called, and nothing after that call reads through the row pointer.
    t_param_bank copy = *b;
    long slot = slot_of(col);
    // Anything but a symbol counts as empty input: it clears the name, or sets the slot to "-".
    symbol *s = ac > 0 && av && atom_gettype(av) == ATOM_SYM ? atom_getsym(av) : nullptr;
    if (col == VEK_SYM("bankname"))
        copy.name = s ? s : VEK_SYM("");
    else if (slot >= 0)
        copy.params[slot] = !s || !s->name[0] || s == VEK_SYM("--") ? VEK_SYM("-") : s;
    else
        return nullptr;
    // The controller is given all the slots and not just the edited one, with missing ones written
    // as "-". Changing slot 2 therefore sends the other seven along unchanged.
    atom slots[PARAM_BANK_SLOTS];
    for (long i = 0; i < PARAM_BANK_SLOTS; ++i)
        atom_setsym(slots + i, copy.params[i] ? copy.params[i] : VEK_SYM("-"));
    x->notifying = 1;
    // Without a controller the copy is stored straight into the hub.
    if (_jpatchercontroller *c = hub_controller(x->hub))
        jpatchercontroller_editbank(c, copy.index, copy.name, PARAM_BANK_SLOTS, slots);
    else
        param_banks_editbank_direct(x->hub, nullptr, &copy);
    x->notifying = 0;
    return nullptr;
}

// Serves both "selectedrow" and "unselected". The "removebank" command is enabled by the
// selection, so the toolbar has to ask again after either.
void b_selection(t_bankdata *x)
{
    auto *w = (t_bankswindow *)x->owner;
    if (w && w->view)
        object_method(w->view, VEK_SYM("invalidatetoolbar"));
}

void b_notify(t_bankdata *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == _sym->s_free)
        object_detach_byptr(x, sender);
}

/* ---- the window ---- */

/* The rows again from the hub's list. */
void refill(t_bankswindow *x)
{
    if (!x->windata || !x->hub)
        return;
    _linklist *list = param_banks_getbanks(x->hub);
    // The array is sized from the list and then cut to the number of entries really copied, so no
    // unfilled null row reaches the data view.
    std::vector<void *> rows((size_t)linklist_getsize(list));
    rows.resize((size_t)linklist_makearray(list, rows.data(), (long)rows.size()));
    t_jdataview *dv = x->windata->dv;
    // Clearing and adding happen between the begin and end calls, so the two steps run with the
    // data view's notifications held off.
    jdataview_init_nonotify_begin(dv);
    jdataview_clear(dv);
    if (!rows.empty())
        jdataview_addrows(dv, (long)rows.size(), rows.data());
    jdataview_init_nonotify_end(dv);
}

// The list passed in is not used; all rows are read again from the hub, so calling this twice adds
// nothing twice.
void w_addsomerows(t_bankswindow *x, _linklist *) { refill(x); }
// Empties the table only. The banks in the hub are not touched.
void w_clear(t_bankswindow *x)
{
    if (x->windata)
        jdataview_clear(x->windata->dv);
}
/* A single change of the controller: the rows are rebuilt, so placeholders
 * the change made show too. */
void w_changed(t_bankswindow *x) { refill(x); }

// Builds the window around a hub given as the first atom and returns null without one. The table
// is still empty on return; param_banks_show_window fills it afterwards.
void *bankswindow_new(symbol *, long ac, atom *av)
{
    auto *hub = ac > 0 && atom_gettype(av) == ATOM_OBJ ? (t_param_hub *)atom_getobj(av) : nullptr;
    if (!hub)
        return nullptr;
    auto *x = (t_bankswindow *)object_alloc(s_bankswindow_class);
    if (!x)
        return nullptr;
    x->hub = hub;
    symbol *name = hub->owner ? object_attr_getsym(hub->owner, VEK_SYM("name")) : nullptr;
    // The owner patcher's name comes first, then the name of the plugdevice, and with neither the
    // title says "[unknown]".
    if ((!name || !name->name[0]) && hub->plugdevice)
        name = object_attr_getsym(hub->plugdevice, VEK_SYM("name"));
    char title[256];
    std::snprintf(title, sizeof title, str_tr("Parameter Banks in %s"), name && name->name[0] ? name->name : "[unknown]");
    auto *p = (_jpatcher *)object_new_typed(_sym->s_nobox, VEK_SYM("jpatcher"), 0, nullptr);
    if (!p) {
        object_free(x);
        return nullptr;
    }
    const _rect r = {s_saverect[0], s_saverect[1], s_saverect[2], s_saverect[3]};
    jpatcher_set_defrect(p, &r);
    jpatcher_set_title(p, gensym(title));
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    object_attr_setchar(p, VEK_SYM("cansave"), 0);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM("parameterbankswindow"));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    x->windowpatcher = p;
    object_attach_byptr_register(x, p, _sym->s_nobox);
    auto *box = (_jbox *)newobject_sprintf(p, "@vekclass param_banks_windata @patching_rect %.6f %.6f %.6f %.6f "
                                              "@fontname Arial @fontsize 12. @rowheight 18.",
                                           0., 0., s_saverect[2], s_saverect[3]);
    if (box) {
        // newobject_sprintf returns the box, while the fields to be set belong to the object
        // behind it.
        x->windata = (t_bankdata *)jbox_get_object(box);
        x->windata->owner = (object *)x;
        x->windata->hub = hub;
        object_attach_byptr_register(x, x->windata, VEK_SYM("box"));
    }
    // The patcher has to be made visible before its first view is asked for, as the view is needed
    // for the owner link and for the toolbar updates.
    object_method(p, VEK_SYM("vis"));
    x->view = (object *)jpatcher_get_firstview(p);
    if (x->view) {
        object_attr_setobj(x->view, VEK_SYM("owner"), x);
        object_attach_byptr_register(x, x->view, _sym->s_nobox);
    }
    object_attach_byptr_register(x, hub, _sym->s_nobox);
    return x;
}

void bankswindow_free(t_bankswindow *x)
{
    /* the view outlives the window for a moment when its patcher goes */
    if (x->view)
        object_attr_setobj(x->view, VEK_SYM("owner"), nullptr);
    // Pointers that bankswindow_notify has already cleared are skipped, so only objects that still
    // exist are detached.
    for (object *o : {(object *)x->view, (object *)x->windata, (object *)x->hub})
        if (o)
            object_detach_byptr(x, o);
    if (x->windowpatcher) {
        _jpatcher *p = x->windowpatcher;
        // The pointer is cleared and the patcher detached before it is freed. Otherwise its free
        // notice would come back to bankswindow_notify, which would free this window a second
        // time.
        x->windowpatcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

void bankswindow_notify(t_bankswindow *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym->s_free)
        return;
    object_detach_byptr(x, sender);
    if (sender == x->windowpatcher) {
        // The size is read from the view while it is still there and kept for the next window. A
        // width of 0 is not kept.
        _rect r = {0, 0, 0, 0};
        if (x->view && patcherview_get_rect(x->view, &r) == VEK_ERR_NONE && r.width > 0)
            s_saverect[2] = r.width, s_saverect[3] = r.height;
        // The patcher is already going, so bankswindow_free must not free it again, and the table
        // box goes with it.
        x->windowpatcher = nullptr;
        x->windata = nullptr;
        object_free(x);
    } else if (sender == (void *)x->hub) {
        x->hub = nullptr;
        // Here windowpatcher is still set, so freeing the window closes its patcher too. x must
        // not be used after this call.
        object_free(x);
    } else if (sender == x->view) {
        x->view = nullptr;
    } else if (sender == x->windata) {
        x->windata = nullptr;
    }
}

std::vector<t_param_bank *> selected(t_bankswindow *x)
{
    std::vector<t_param_bank *> out;
    // The data view returns an array that ends with a null pointer and belongs to the caller,
    // hence the free below. The banks in it still belong to the hub.
    void **rows = x->windata ? jdataview_getselectedrows(x->windata->dv) : nullptr;
    for (void **r = rows; r && *r; ++r)
        out.push_back(bank_of(*r));
    sysmem_freeptr(rows);
    return out;
}

void cmd_addbank(t_bankswindow *x)
{
    VEK_ASSERT_MAIN_THREAD();
    std::vector<t_param_bank *> sel = selected(x);
    // The new bank goes after the first selected one: with index 2 selected it asks for 3. Without
    // a selection it passes -1, and a negative index is passed on unchanged.
    t_atom_long index = sel.empty() ? -1 : sel[0]->index < 0 ? sel[0]->index : sel[0]->index + 1;
    if (_jpatchercontroller *c = hub_controller(x->hub))
        jpatchercontroller_newbank(c, index, VEK_SYM(""), 0, nullptr);
    else if (x->hub)
        param_banks_newbank(x->hub, nullptr, index, VEK_SYM(""), 0, nullptr);
}

void cmd_removebank(t_bankswindow *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // The indices are collected before anything is deleted, because a deletion can rebuild the
    // rows and leave the selected bank pointers invalid.
    std::vector<t_atom_long> indices;
    for (t_param_bank *b : selected(x))
        indices.push_back(b->index);
    _jpatchercontroller *c = hub_controller(x->hub);
    for (t_atom_long index : indices)
        if (c)
            jpatchercontroller_deletebank(c, index);
        else if (x->hub)
            param_banks_deletebank(x->hub, nullptr, index);
}

long en_always(t_bankswindow *, symbol *) { return 1; }
long en_selection(t_bankswindow *x, symbol *) { return x->windata && jdataview_selectedrowcount(x->windata->dv) > 0; }

object *first_view(t_bankswindow *x)
{
    return x->hub && x->hub->owner ? (object *)jpatcher_get_firstview(x->hub->owner) : nullptr;
}

// Forwards undo and redo under their own command name to the first view of the hub's patcher,
// whose controller holds the steps made here. Without such a view it returns an error, and
// en_undoredo reports the command as disabled.
t_vek_err cmd_undoredo(t_bankswindow *x, symbol *cmd, long ac, atom *av, atom *result)
{
    VEK_ASSERT_MAIN_THREAD();
    object *v = first_view(x);
    if (!v)
        return VEK_ERR_GENERIC;
    return object_method_typed(v, cmd, ac, av, result);
}

long en_undoredo(t_bankswindow *x, symbol *cmd)
{
    object *v = first_view(x);
    return v ? object_commandenabled(v, cmd) : 0;
}

long bw_updatecommand(t_bankswindow *x, symbol *cmd, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(x, cmd);
}

object *bw_getpatcherview(t_bankswindow *x) { return x->view; }
// Gives the table both as the return value and through out, when out is given.
object *bw_getviewer(t_bankswindow *x, object **out)
{
    if (out)
        *out = (object *)x->windata;
    return (object *)x->windata;
}

void show_banks(t_param_hub *hub) { param_banks_show_window(hub); }

} // namespace

VEK_BEGIN_C

void param_banks_window_initclass(void)
{
    // Each class has its own guard, so this can be called before every opening and registers each
    // class once.
    if (!s_bankdata_class) {
        vekclass *c = class_new("param_banks_windata", (method)bankdata_new, (method)bankdata_free, sizeof(t_bankdata),
                                nullptr, ATOM_GIMME, 0);
        class_setflags(c, CLASS_FLAG_BOX);
        jbox_initclass(c, 8192);
        const std::pair<method, const char *> cant[] = {
            {(method)b_notify, "notify"},
            {(method)b_newpatcherview, "newpatcherview"},
            {(method)b_freepatcherview, "freepatcherview"},
            {(method)jdataview_containersizechange, "containersizechange"},
            {(method)b_getcelltext, "getcelltext"},
            {(method)b_getcellvalue, "getcellvalue"},
            {(method)b_getcellmenu, "getcellmenu"},
            {(method)b_getcelleditable, "getcelleditable"},
            {(method)b_getcelltextcolor, "getcelltextcolor"},
            {(method)b_getrowobject, "getrowobject"},
            {(method)b_rowcomponent, "banks_rowcomponent"},
            {(method)b_setvalue, "banks_setvalue"},
            {(method)b_selection, "selectedrow"},
            {(method)b_selection, "unselected"},
        };
        for (const auto &m : cant)
            class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
        class_addattr(c, attr_offset_new("dv", VEK_SYM("object"), 514, nullptr, nullptr, (long)offsetof(t_bankdata, dv)));
        class_addattr(c, attr_offset_new("rowheight", VEK_SYM("float64"), 0, nullptr, nullptr,
                                         (long)offsetof(t_bankdata, rowheight)));
        class_addattr(c, attr_offset_new("owner", VEK_SYM("object"), 514, nullptr, nullptr, (long)offsetof(t_bankdata, owner)));
        class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
        // Registered among the boxes so that newobject_sprintf finds it by name; the window class
        // below goes into the nobox namespace, where object_new_typed looks for it.
        class_register(VEK_SYM("box"), c);
        s_bankdata_class = c;
    }
    if (s_bankswindow_class)
        return;
    vekclass *c = class_new("param_banks_window", (method)bankswindow_new, (method)bankswindow_free,
                            sizeof(t_bankswindow), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)bankswindow_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)w_addsomerows, "addsomerows", ATOM_CANT, 0);
    class_addmethod(c, (method)w_clear, "clear", ATOM_CANT, 0);
    // The three change messages share one handler, since each ends in a full refill.
    for (const char *m : {"newbank", "deletebank", "editbank"})
        class_addmethod(c, (method)w_changed, m, ATOM_CANT, 0);
    class_addmethod(c, (method)bw_getviewer, "getviewer", ATOM_CANT, 0);
    class_addmethod(c, (method)bw_getpatcherview, "getpatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)bw_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addcommand(c, (method)cmd_addbank, (method)en_always, nullptr, VEK_SYM("addbank"));
    class_addcommand(c, (method)cmd_removebank, (method)en_selection, nullptr, VEK_SYM("removebank"));
    class_addcommand(c, (method)cmd_undoredo, (method)en_undoredo, nullptr, VEK_SYM("undo"));
    class_addcommand(c, (method)cmd_undoredo, (method)en_undoredo, nullptr, VEK_SYM("redo"));
    class_register(_sym->s_nobox, c);
    s_bankswindow_class = c;
}

void param_banks_show_window(t_param_hub *hub)
{
    if (!hub)
        return;
    param_banks_window_initclass();
    // A hub has at most one window recorded: a second call only shows the view of the existing one
    // again.
    if (hub->bankswindow) {
        if (object *view = ((t_bankswindow *)hub->bankswindow)->view)
            patcherview_set_visible(view, 1);
        return;
    }
    atom a;
    atom_setobj(&a, hub);
    auto *x = (t_bankswindow *)object_new_typed(_sym->s_nobox, VEK_SYM("param_banks_window"), 1, &a);
    if (!x)
        return;
    hub->bankswindow = (object *)x;
    // The hub listens to the window and so gets its free notice, just as the window listens to the
    // hub.
    object_attach_byptr_register(hub, x, _sym->s_nobox);
    refill(x);
}

object *param_banks_window_getwindata(object *window)
{
    return window ? (object *)((t_bankswindow *)window)->windata : nullptr;
}

t_jdataview *param_banks_windata_getdataview(object *windata)
{
    return windata ? ((t_bankdata *)windata)->dv : nullptr;
}

void param_banks_add_showmethod(vekclass *c) { class_addmethod(c, (method)show_banks, "showbankswindow", 0); }

VEK_END_C
