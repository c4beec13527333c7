/* The conflicts window of a patcher's collective (see the header): row n
 * is the n-th entry of the collective in conflict with its disk copy, with
 * both copies' date and size and a menu of the merge action. */
#include "ui/filepreferences/filepreferences.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "kernel/obex.h"
#include "kernel/systime.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "patcher/patcher_extensions.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

symbol *S(const char *s) { return gensym(s); }

const t_fourcc kExternalBundle = VEK_FOURCC('k', 'W', 'o', 'X');

// The box that draws the table and answers its data view's cell messages. `box` must stay first,
// because the struct is handled both as an rcviewer and as a _jbox. The three colours must stay
// adjacent and in this order, since filepreferences_addtableattrs gets only the offset of the
// first.
struct rcviewer {
    _jbox box;
    t_jdataview *dv;
    double brgba[4], frgba[4], frgba2[4];
    double rowheight;
    // The resolveconflicts object, not owned. It is null until makewindow sets it and again once
    // rc_free clears it; in both states row_conflict finds no entry, so the cell methods leave
    // early.
    object *controller;
};

// Ties one patcher to its conflicts window and outlives neither. It listens for the free of the
// window, the viewer and the patcher, and rc_notify and rc_free undo the links in an order that
// keeps either side from freeing it twice.
struct resolveconflicts {
    object ob;
    _jpatcher *window;
    rcviewer *viewer;
    object *owner;
    // Borrowed from the patcher and read once in rc_new; a different collective set on the patcher
    // later is not picked up by an open window.
    t_xpcoll *collective;
};

vekclass *s_rcviewer_class, *s_rc_class;
// The first two are finished cell texts. The two menu strings still hold a "%s" for "Older" or
// "Newer" and serve as formats in v_getcellmenu, so a translation has to keep exactly that one
// placeholder.
char s_usedevice[128], s_usedisk[128], s_menudevice[128], s_menudisk[128];

resolveconflicts *rc_of(rcviewer *v) { return v ? (resolveconflicts *)v->controller : nullptr; }

/* The n-th conflict of the collective (from 1), none past the last. */
t_xpcentry *conflict_at(t_xpcoll *c, long n)
{
    for (long i = 0, count = c ? xpcoll_entrycount(c) : 0; i < count; ++i) {
        t_xpcentry *e = xpcoll_entryat(c, i);
        // n counts down on conflicts alone. With entries A (conflict), B (none), C (conflict) and
        // n = 2, A brings n to 1, B leaves it, C brings it to 0 and is returned. An n of 0 or less
        // matches nothing.
        if (xpcentry_isconflict(e) && --n == 0)
            return e;
    }
    return nullptr;
}

/* Counted by the rule the rows follow, so the two never disagree. */
long conflict_count(t_xpcoll *c)
{
    long n = 0;
    for (long i = 0, count = c ? xpcoll_entrycount(c) : 0; i < count; ++i)
        n += xpcentry_isconflict(xpcoll_entryat(c, i)) ? 1 : 0;
    return n;
}

// A row handle is the conflict's number cast to a pointer, not the address of an entry. It is
// looked up afresh on each call, so a row left over after conflicts have gone yields null instead
// of a dangling entry.
t_xpcentry *row_conflict(rcviewer *v, void *row)
{
    resolveconflicts *x = rc_of(v);
    return x ? conflict_at(x->collective, (long)(intptr_t)row) : nullptr;
}

// Falls back from the file name to the key and then to an empty string, so callers can pass the
// result to "%s" without a null check.
const char *entry_name(t_xpcentry *e)
{
    return e->filename ? e->filename->name : e->key ? e->key->name : "";
}

// Leaves the text untouched when the row has no conflict or the column is none of the four made in
// makedataview.
void v_getcelltext(rcviewer *v, symbol *col, void *row, char *text, long size)
{
    t_xpcentry *e = row_conflict(v, row);
    if (!e || !text || size < 1)
        return;
    if (col == S("name"))
        std::snprintf(text, (size_t)size, "%s", entry_name(e));
    else if (col == S("device"))
        resolveconflicts_infostr(e->type, e->moddate, e->size, text, size);
    else if (col == S("disk"))
        resolveconflicts_infostr(e->type, e->diskdate, e->disksize, text, size);
    else if (col == S("action")) {
        long a = xpcentry_mergeaction(e);
        std::snprintf(text, (size_t)size, "%s", a == XPC_MERGE_USECOLL ? s_usedevice : a == XPC_MERGE_USEDISK ? s_usedisk : str_tr("Choose..."));
    }
}

// On entry *count is the room in items, on return the number of items filled. The outputs are
// reset before the checks, so an early return means an empty menu, with no enabled array and no
// current item.
void v_getcellmenu(rcviewer *v, symbol *col, void *row, long *count, atom *items, char **enabled, long *current)
{
    const long room = count ? *count : 0;
    if (count)
        *count = 0;
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    t_xpcentry *e = row_conflict(v, row);
    if (!e || col != S("action") || !count || !items || room < 3)
        return;
    char device[256], disk[256];
    // Each copy is labelled against the other: with a device date of 100 and a disk date of 200,
    // the device item says "Older" and the disk item "Newer".
    std::snprintf(device, sizeof device, s_menudevice, str_tr(e->diskdate >= e->moddate ? "Older" : "Newer"));
    std::snprintf(disk, sizeof disk, s_menudisk, str_tr(e->moddate >= e->diskdate ? "Older" : "Newer"));
    // The item order is a contract: v_getcellvalue reports these positions and v_action_setvalue
    // indexes its actions by them, so all three change together.
    atom_setsym(items, gensym_tr("No Action"));
    atom_setsym(items + 1, gensym(device));
    atom_setsym(items + 2, gensym(disk));
    // One byte per item, all enabled. The array passes to the caller and is not freed here; if the
    // allocation fails, the menu is still returned with a null array.
    if (enabled && (*enabled = (char *)sysmem_newptr(3)))
        std::memset(*enabled, 1, 3);
    *count = 3;
}

// Gives the menu position of the stored action: 1 for the device copy, 2 for the disk copy, 0 for
// anything else. A row without a conflict gives a count of 0.
void v_getcellvalue(rcviewer *v, symbol *, void *row, long *count, atom *av)
{
    t_xpcentry *e = row_conflict(v, row);
    if (!count)
        return;
    if (!e || !av) {
        *count = 0;
        return;
    }
    long a = xpcentry_mergeaction(e);
    atom_setlong(av, a == XPC_MERGE_USECOLL ? 1 : a == XPC_MERGE_USEDISK ? 2 : 0);
    *count = 1;
}

// True only in the "action" column of a live conflict with neither copy chosen, the same cells
// that read "Choose...". The colour and style methods share this test so that both mark the same
// cells.
bool undecided(rcviewer *v, symbol *col, void *row)
{
    t_xpcentry *e = row_conflict(v, row);
    long a = e ? xpcentry_mergeaction(e) : 0;
    return e && col == S("action") && a != XPC_MERGE_USECOLL && a != XPC_MERGE_USEDISK;
}

void v_getcelltextcolor(rcviewer *v, symbol *col, void *row, _jrgba *c)
{
    if (c && undecided(v, col, row))
        *c = {1, 0, 0, 1};
}

void v_getcelltextstyle(rcviewer *v, symbol *col, void *row, long *style, long *)
{
    if (style && undecided(v, col, row))
        *style = 1;
}

// Takes the menu position picked by the user and stores the matching action in the entry itself,
// so the choice outlives the window's rows.
void v_action_setvalue(rcviewer *v, symbol *, void *row, long ac, atom *av)
{
    t_xpcentry *e = row_conflict(v, row);
    if (!e || ac < 1 || !av)
        return;
    // Indexed by menu position: 0 clears the choice, 1 takes the device copy, 2 the disk copy. The
    // range check below keeps other values from reading past the array.
    const long actions[] = {0, XPC_MERGE_USECOLL, XPC_MERGE_USEDISK};
    long item = (long)atom_getlong(av);
    if (item >= 0 && item <= 2)
        xpcentry_setmergeaction(e, actions[item]);
    // The cell's text, colour and style all depend on the action, so the row is drawn again at
    // once.
    if (v->dv)
        jdataview_redrawrow(v->dv, row);
}

void v_action_rowcomponent(rcviewer *, symbol *, void *, long *kind, long *options)
{
    if (kind)
        *kind = JDV_CELL_MENU;
    if (options)
        *options = 5;
}

// Opens the copy belonging to the column clicked: the collective's own volume for "device", the
// entry's disk folder for "disk". The "action" column leaves folder at 0 and opens nothing.
void v_doubleclick(rcviewer *v, symbol *col, void *row)
{
    t_xpcentry *e = row_conflict(v, row);
    resolveconflicts *x = rc_of(v);
    if (!e || !x || col == S("name"))
        return;
    short folder = col == S("device") ? xpcoll_getvol(x->collective) : col == S("disk") ? e->diskpath : 0;
    if (!folder)
        return;
    if (object *o = (object *)fileload_unique(entry_name(e), folder, e->type, 1))
        object_method(o, S("vis"));
}

void v_newpatcherview(rcviewer *v, object *view)
{
    if (v->dv)
        jdataview_patchervis(v->dv, view, (object *)v);
}
void v_freepatcherview(rcviewer *v, object *view)
{
    if (v->dv)
        jdataview_patcherinvis(v->dv, view);
}

// When the data view is freed by someone else, the pointer is dropped here, so rcviewer_free does
// not free it again. Every other notification goes on to the box's own handler.
void *v_notify(rcviewer *v, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free && sender == v->dv) {
        object_detach_byptr(v, sender);
        v->dv = nullptr;
        return nullptr;
    }
    return jbox_notify(&v->box, s, msg, sender, data);
}

// Reads the row height and font from the box, so it must run after the attributes have been
// processed.
void makedataview(rcviewer *v)
{
    t_jdataview *dv = jdataview_new();
    v->dv = dv;
    jdataview_setclient(dv, (object *)v);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setheight(dv, (long)v->rowheight);
    if (symbol *font = object_attr_getsym(v, S("fontname")))
        jdataview_setfontname(dv, font);
    double size = object_attr_getfloat(v, S("fontsize"));
    // A size of zero or less leaves the data view's own font size in place.
    if (size > 0)
        jdataview_setfontsize(dv, size);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    struct {
        const char *name, *label;
        long width, min, max;
    } columns[] = {{"name", "Name", 200, 35, 450},
                   {"device", "Device Version", 160, 35, 250},
                   {"action", "Action", 140, 35, 250},
                   {"disk", "Disk Version", 160, 35, 250}};
    // The column names double as keys: the cell methods compare against these exact strings, while
    // the labels are translated and free to change.
    for (const auto &c : columns) {
        t_jcolumn *col = jdataview_addcolumn(dv, S(c.name), nullptr);
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.min);
        jcolumn_setmaxwidth(col, c.max);
        jcolumn_sethideable(col, 1);
        // Only this column gets a menu, a setter and the undecided marking. The message names must
        // match those the class registers in resolveconflicts_initclass.
        if (!std::strcmp(c.name, "action")) {
            jcolumn_setrowcomponentmsg(col, S("action_rowcomponent"));
            jcolumn_setvaluemsg(col, S("action_setvalue"), nullptr, nullptr);
            jcolumn_setcelltextcolormsg(col, S("getcelltextcolor"));
            jcolumn_setcelltextstylemsg(col, S("getcelltextstyle"));
        }
    }
    filepreferences_linkthemecolours((object *)dv);
    // Attaching is what brings the data view's free to v_notify.
    object_attach_byptr_register(v, dv, _sym->s_nobox);
}

void *rcviewer_new(symbol *, long ac, atom *av)
{
    _dictionary *d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto *v = (rcviewer *)object_alloc(s_rcviewer_class);
    if (!v)
        return nullptr;
    // Defaults go in before the dictionary is processed, so attributes given in the box text win:
    // makewindow passes a row height of 22, which replaces the 14 set below.
    const double b[4] = {1, 1, 1, 1}, f[4] = {0.96, 0.96, 0.96, 1}, f2[4] = {0.65, 0.67, 0.75, 1};
    std::memcpy(v->brgba, b, sizeof b);
    std::memcpy(v->frgba, f, sizeof f);
    std::memcpy(v->frgba2, f2, sizeof f2);
    v->rowheight = 14;
    if (jbox_new(&v->box, 71, ac, av) != VEK_ERR_NONE) {
        object_free(v);
        return nullptr;
    }
    v->box.b_object = (object *)v;
    // The order matters from here: attributes first, then the data view built from them, and the
    // box declared ready only once its table exists.
    attr_dictionary_process(v, d);
    makedataview(v);
    jbox_ready(&v->box);
    return v;
}

void rcviewer_free(rcviewer *v)
{
    jbox_free(&v->box);
    if (v->dv) {
        // Detached before the free, so the data view's own free message does not come back to this
        // half-destroyed box.
        object_detach_byptr(v, v->dv);
        object_free(v->dv);
    }
}

/* ---- the window's object ---- */

void *rc_new(object *owner)
{
    auto *x = (resolveconflicts *)object_alloc(s_rc_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->collective = (t_xpcoll *)object_attr_getobj(owner, S("collective"));
    return x;
}

// Cuts the three links one by one; each may already be null, because rc_notify clears the one
// whose far end is going away.
void rc_free(resolveconflicts *x)
{
    if (x->owner) {
        // Taking the entry off the patcher lets the next resolveconflicts_show make a new object
        // instead of finding this freed one.
        object_obex_chuck(x->owner, S("resolveconflicts_editor"));
        object_detach_byptr(x, x->owner);
    }
    if (x->viewer) {
        object_detach_byptr(x, x->viewer);
        // The box is still alive until the window is freed below, and it must not reach back into
        // this object meanwhile.
        x->viewer->controller = nullptr;
    }
    if (_jpatcher *p = x->window) {
        // Cleared and detached before the window is freed; otherwise its free message would reach
        // rc_notify, which would free this object a second time.
        x->window = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

/* The window's rectangle of the owner, kept when the window goes. */
struct rcpreferences {
    // Left, top, width and height, in the order makewindow uses them.
    double rect[4];
};

// Needs both window and owner still set, so rc_notify calls it before clearing anything. Without a
// view or a positive width, the rectangle stored earlier stays as it was.
void store_rect(resolveconflicts *x)
{
    object *view = x->window ? (object *)jpatcher_get_firstview(x->window) : nullptr;
    _rect r = {0, 0, 0, 0};
    if (!x->owner || !view || object_attr_get_rect(view, S("rect"), &r) != VEK_ERR_NONE || r.width <= 0)
        return;
    rcpreferences *p = nullptr;
    object_obex_lookup(x->owner, S("resolveconflicts_editor_prefs"), (void **)&p);
    // The block is made on the first close and overwritten in place on later ones.
    if (!p) {
        p = (rcpreferences *)sysmem_newptrclear(sizeof(rcpreferences));
        if (!p)
            return;
        object_obex_storeflags(x->owner, S("resolveconflicts_editor_prefs"), p, OBEX_STORE_MEMORY);
    }
    p->rect[0] = r.x, p->rect[1] = r.y, p->rect[2] = r.width, p->rect[3] = r.height;
}

// The window's or the patcher's end also ends this object. The viewer's end alone does not: the
// object stays, and updates and selection commands find no table to work on.
void rc_notify(resolveconflicts *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym->s_free)
        return;
    if (sender == x->window) {
        store_rect(x);
        object_detach_byptr(x, sender);
        x->window = nullptr;
        x->viewer = nullptr;
        object_free(x);
    } else if (sender == x->owner) {
        object_detach_byptr(x, sender);
        // With the owner cleared, rc_free skips the lookup table of a patcher that is already
        // being freed, but it still closes the window.
        x->owner = nullptr;
        object_free(x);
    } else if (sender == x->viewer) {
        object_detach_byptr(x, sender);
        x->viewer = nullptr;
    }
}

// Builds the window and its single box. If either fails, the matching pointer stays null and the
// callers test for that.
void makewindow(resolveconflicts *x)
{
    double rect[4] = {200, 100, 660, 380};
    // A rectangle stored by an earlier close replaces the default whole.
    rcpreferences *prefs = nullptr;
    if (object_obex_lookup(x->owner, S("resolveconflicts_editor_prefs"), (void **)&prefs) == VEK_ERR_NONE && prefs)
        std::memcpy(rect, prefs->rect, sizeof rect);
    symbol *name = object_attr_getsym(x->owner, S("name"));
    char title[512];
    std::snprintf(title, sizeof title, str_tr("%s Conflicts"), name && name->name[0] ? name->name : "Untitled");
    x->window = (_jpatcher *)filepreferences_newwindow((object *)x, rect, title, "resolveconflictswindow");
    if (!x->window)
        return;
    // The box starts at the origin with the window's width and height, so the table fills the
    // window.
    auto *box = (_jbox *)newobject_sprintf(x->window,
                                           "@vekclass rcviewer @patching_rect 0. 0. %.6f %.6f @fontname \"%s\" "
                                           "\t\t@fontsize 14. @rowheight 22.",
                                           rect[2], rect[3], systemfontname());
    auto *v = box ? (rcviewer *)jbox_get_object(box) : nullptr;
    // The class name is checked before v is used as an rcviewer, because the cast alone would
    // accept a box of any other class.
    if (!v || object_classname(v) != S("rcviewer")) {
        error("could not make rcviewer");
        return;
    }
    v->controller = (object *)x;
    x->viewer = v;
    object_attach_byptr_register(x, v, S("box"));
}

void rc_refresh(resolveconflicts *x) { resolveconflicts_update((object *)x); }

// Posts one line per conflict, numbered as in the table. Each lookup scans the collective from its
// start, and the loop stops if an entry can't be found.
void rc_list(resolveconflicts *x)
{
    for (long i = 1, n = conflict_count(x->collective); i <= n; ++i) {
        t_xpcentry *e = conflict_at(x->collective, i);
        if (!e)
            break;
        char device[256], disk[256];
        resolveconflicts_infostr(e->type, e->moddate, e->size, device, sizeof device);
        resolveconflicts_infostr(e->type, e->diskdate, e->disksize, disk, sizeof disk);
        post("conflict %ld: %s: device (%s), disk (%s)", i, entry_name(e), device, disk);
    }
}

// Uses only the first of several selected rows. Handles start at 1, so a null in first place means
// there is no selection. The entry belongs to the collective and stays valid after the row list is
// freed.
t_xpcentry *first_selected(resolveconflicts *x)
{
    void **rows = x->viewer && x->viewer->dv ? jdataview_getselectedrows(x->viewer->dv) : nullptr;
    t_xpcentry *e = rows && rows[0] ? conflict_at(x->collective, (long)(intptr_t)rows[0]) : nullptr;
    sysmem_freeptr(rows);
    return e;
}

// Acts only on an entry with a disk folder; the workspace object is made for this one call and
// freed right after.
void rc_reveal(resolveconflicts *x)
{
    t_xpcentry *e = first_selected(x);
    if (!e || !e->diskpath)
        return;
    if (object *w = (object *)object_new(_sym->s_nobox, S("workspace"))) {
        object_method(w, S("revealinfinder"), (void *)(intptr_t)e->diskpath, entry_name(e));
        object_free(w);
    }
}

long en_always(resolveconflicts *, symbol *) { return 1; }
long en_selection(resolveconflicts *x, symbol *)
{
    return x->viewer && x->viewer->dv && jdataview_selectedrowcount(x->viewer->dv) > 0;
}

long rc_updatecommand(resolveconflicts *x, symbol *cmd, long *flag)
{
    if (flag)
        *flag = 1;
    return object_commandenabled(x, cmd);
}

void show_message(object *patcher) { resolveconflicts_show(patcher); }

} // namespace

VEK_BEGIN_C

void resolveconflicts_initclass(void)
{
    // s_rc_class is set last and marks the whole setup as done, so resolveconflicts_show can call
    // this each time.
    if (s_rc_class)
        return;
    std::snprintf(s_usedevice, sizeof s_usedevice, str_tr("← %s"), str_tr("Use Device Version"));
    std::snprintf(s_usedisk, sizeof s_usedisk, str_tr("%s →"), str_tr("Use Disk Version"));
    // The inner "%s" is inserted as plain text and survives: this yields "← Use (%s) Device
    // Version", which v_getcellmenu later fills to "← Use (Older) Device Version".
    std::snprintf(s_menudevice, sizeof s_menudevice, str_tr("← %s"), str_tr("Use (%s) Device Version"));
    std::snprintf(s_menudisk, sizeof s_menudisk, str_tr("%s →"), str_tr("Use (%s) Disk Version"));
    vekclass *c = class_new("rcviewer", (method)rcviewer_new, (method)rcviewer_free, sizeof(rcviewer), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x42000);
    // The messages the data view sends to its client, beside the box's own. They are looked up by
    // name, and each function's parameters must fit what the sender passes, as nothing here checks
    // them.
    const std::pair<method, const char *> cant[] = {
        {(method)v_notify, "notify"},
        {(method)v_newpatcherview, "newpatcherview"},
        {(method)v_freepatcherview, "freepatcherview"},
        {(method)jdataview_containersizechange, "containersizechange"},
        {(method)v_getcelltext, "getcelltext"},
        {(method)v_getcellmenu, "getcellmenu"},
        {(method)v_getcellvalue, "getcellvalue"},
        {(method)v_getcelltextcolor, "getcelltextcolor"},
        {(method)v_getcelltextstyle, "getcelltextstyle"},
        {(method)v_action_setvalue, "action_setvalue"},
        {(method)v_action_rowcomponent, "action_rowcomponent"},
        {(method)v_doubleclick, "doubleclick"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    filepreferences_addtableattrs(c, offsetof(rcviewer, dv), offsetof(rcviewer, brgba), offsetof(rcviewer, rowheight));
    class_register(S("box"), c);
    s_rcviewer_class = c;

    vekclass *k = class_new("resolveconflicts", (method)rc_new, (method)rc_free, sizeof(resolveconflicts), nullptr,
                            ATOM_CANT, 0);
    class_addmethod(k, (method)rc_notify, "notify", ATOM_CANT, 0);
    class_addmethod(k, (method)rc_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addcommand(k, (method)rc_reveal, (method)en_selection, nullptr, S("revealinfinder"));
    class_addcommand(k, (method)rc_list, (method)en_always, nullptr, S("listconflicts"));
    class_addcommand(k, (method)rc_refresh, (method)en_always, nullptr, S("refreshconflicts"));
    class_register(_sym->s_nobox, k);
    s_rc_class = k;
}

void resolveconflicts_register(void)
{
    // The lambda runs with the patcher class and adds the message to it; nothing is made until a
    // patcher receives that message.
    class_extend(&jpatcher_extensions, "ui/filepreferences: resolveconflicts",
                 [](vekclass *c) { class_addmethod(c, (method)show_message, "resolveconflicts", 0); });
}

object *resolveconflicts_show(object *patcher)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!patcher)
        return nullptr;
    resolveconflicts_initclass();
    resolveconflicts *x = nullptr;
    // The patcher holds at most one such object under this name, so a second call shows the
    // existing window again.
    if (object_obex_lookup(patcher, S("resolveconflicts_editor"), (void **)&x) != VEK_ERR_NONE || !x) {
        x = (resolveconflicts *)object_new(_sym->s_nobox, S("resolveconflicts"), patcher);
        if (!x)
            return nullptr;
        makewindow(x);
        // Attaching brings the patcher's free to rc_notify. The entry is stored as a plain
        // reference: the patcher does not own the object, and rc_free removes the entry.
        object_attach_byptr_register(x, patcher, _sym->s_nobox);
        object_obex_storeflags(patcher, S("resolveconflicts_editor"), x, OBEX_STORE_REFERENCE);
    }
    if (x->window) {
        object_method(x->window, S("vis"));
        if (object *view = (object *)jpatcher_get_firstview(x->window))
            object_attr_setobj(view, S("owner"), (object *)x);
    }
    // Runs on every show, so a window shown again catches up with conflicts that came or went
    // meanwhile.
    resolveconflicts_update((object *)x);
    return (object *)x;
}

// Rows are numbered 1 to count without gaps, so only the tail changes: with 2 rows and 5 conflicts
// it adds 3, 4 and 5; with 5 rows and 2 conflicts it deletes 5, 4 and 3. With equal counts the
// rows are redrawn, since their entries may have changed.
void resolveconflicts_update(object *o)
{
    auto *x = (resolveconflicts *)o;
    if (!x || !x->viewer || !x->viewer->dv)
        return;
    t_jdataview *dv = x->viewer->dv;
    long count = conflict_count(x->collective), rows = jdataview_getnumrows(dv);
    if (rows < count) {
        for (long n = rows + 1; n <= count; ++n) {
            jdataview_addrow(dv, (void *)(intptr_t)n);
            jdataview_showrow(dv, (void *)(intptr_t)n);
        }
    } else if (rows > count) {
        for (long n = rows; n > count; --n)
            jdataview_deleterow(dv, (void *)(intptr_t)n);
    } else {
        for (long n = 1; n <= count; ++n)
            jdataview_redrawrow(dv, (void *)(intptr_t)n);
    }
}

object *resolveconflicts_getdataview(object *o)
{
    auto *x = (resolveconflicts *)o;
    return x && x->viewer ? (object *)x->viewer->dv : nullptr;
}

// Sizes are cut down to whole units: 1023 gives "1023 bytes", 1024 and 1536 both "1 KB", 1048575
// "1023 KB" and 1048576 "1 MB". Text longer than room is truncated but still terminated.
void resolveconflicts_infostr(t_fourcc type, t_atom_ulong date, t_atom_ulong size, char *out, long room)
{
    if (!out || room < 1)
        return;
    _datetime d;
    systime_secondstodate(date, &d);
    char text[256] = "";
    sysdateformat_formatdatetime(&d, 16, 0, text, sizeof text);
    if (type == kExternalBundle)
        std::snprintf(out, (size_t)room, "%s", text);
    else if (size <= 1023)
        std::snprintf(out, (size_t)room, str_tr("%s - %ld bytes"), text, (long)size);
    else if (size <= 1048575)
        std::snprintf(out, (size_t)room, str_tr("%s - %ld KB"), text, (long)(size / 1024));
    else
        std::snprintf(out, (size_t)room, str_tr("%s - %ld MB"), text, (long)(size / 1048576));
}

VEK_END_C
