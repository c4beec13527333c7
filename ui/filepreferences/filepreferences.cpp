/* The File Preferences window (see the header). A row's reference is its
 * slot number; every cell is read from the owner or the global slots when
 * drawn, so the table holds no copy of the slots. */
#include "ui/filepreferences/filepreferences.h"
#include "kernel/extensions.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shows search path slots as an editable table in a patcher window and writes the edits back. A
// filepreferences object holds the window and the commands; an fpviewer box inside the window
// holds the data view and answers its cell messages. filepreferences_doshow builds the window,
// then filepreferences_updatepaths matches the rows to the slots, and the data view asks for cell
// contents by column and row. Edits go through the setvalue methods to the pathslot functions. An
// owner's slots are reached by messages to it, and without an owner the global search path is
// used.
symbol *S(const char *s) { return gensym(s); }

// One bit of a slot's flags, beside bit 1 for subfolders: flags of 257 mean both are on.
constexpr long kEmbedded = 256;
// Global slots 1 to 4 cannot be edited, so slot 5 is the first that can.
constexpr long kReadOnlyGlobal = 4;

// The box must stay the first member, as the same pointer is passed around as a box and as an
// object. The owner is set by makepatcher after the box exists, so methods called earlier have to
// cope without one.
struct fpviewer {
    _jbox box;
    t_jdataview *dv;
    // brgba, frgba and frgba2 must stay adjacent and in this order: filepreferences_addtableattrs
    // finds the second and third by counting on from the offset of the first.
    double brgba[4], frgba[4], frgba2[4], textrgba[4];
    double rowheight;
    object *owner; /* the filepreferences object */
};

// A null owner selects the global slots throughout. The window and viewer pointers are dropped by
// fp_notify when those objects are freed, so the object outlives its window and can open another.
struct filepreferences {
    object ob;
    _jpatcher *window;
    fpviewer *viewer;
    object *owner; /* the slots' owner, none for the global slots */
    symbol *title;
    char showincludeincollective;
};

// Each pointer also serves as the mark that its class is registered; filepreferences_initclass
// skips a class whose pointer is set.
vekclass *s_viewer_class, *s_fp_class;
filepreferences *s_global;
fpviewer *s_lastviewer;

// Slots count from 1, so a row reference is not null. selected_slots depends on that, because a
// null ends the list of selected rows.
void *row_of(long slot) { return (void *)(intptr_t)slot; }
long slot_of(void *row) { return (long)(intptr_t)row; }
bool none(symbol *s) { return !s || s == S("<none>") || !s->name[0]; }

/* ---- the slots, of the owner or global ---- */

long slot_count(filepreferences *x)
{
    // The owner's count comes back in the pointer result and is turned into a number without being
    // dereferenced.
    if (x->owner)
        return (long)(intptr_t)object_method(x->owner, S("pathslot_getprefsize"));
    return path_getprefsize(PATH_PREF_SEARCH);
}

symbol *slot_name(filepreferences *x, long slot)
{
    symbol *s = S("<none>");
    if (x->owner)
        object_method(x->owner, S("pathslot_getname"), (void *)(intptr_t)slot, &s);
    else
        path_getpreflabel(PATH_PREF_SEARCH, slot, &s);
    return s ? s : S("<none>");
}

symbol *slot_path(filepreferences *x, long slot)
{
    symbol *s = S("<none>");
    if (x->owner)
        object_method(x->owner, S("pathslot_getpath"), (void *)(intptr_t)slot, &s);
    else
        path_getprefstring(PATH_PREF_SEARCH, slot, &s);
    return s ? s : S("<none>");
}

/* The slot's flags, or -1 when they cannot be read. */
long slot_flags(filepreferences *x, long slot)
{
    long flags = -1;
    // Slots outside 1 to the count are turned away before the lookup. Callers test for a negative
    // result before they look at single bits, because -1 has all of them set.
    if (slot < 1 || slot > slot_count(x))
        return -1;
    if (x->owner)
        object_method(x->owner, S("pathslot_getflags"), (void *)(intptr_t)slot, &flags);
    else
        path_getprefflags(PATH_PREF_SEARCH, slot, &flags);
    return flags;
}

// An owner decides for each of its slots; the global list goes by slot number alone. The edit
// methods and fp_remove ask here before they write.
bool slot_readonly(filepreferences *x, long slot)
{
    if (x->owner)
        return object_method(x->owner, S("pathslot_isreadonly"), (void *)(intptr_t)slot) != nullptr;
    return slot >= 1 && slot <= kReadOnlyGlobal;
}

bool slot_usable(filepreferences *x, long slot)
{
    // The method is looked up first because an owner need not have it; its slots then all count as
    // usable, as the global ones do.
    if (!x->owner || !zgetfn(x->owner, S("pathslot_isvalid")))
        return true;
    return object_method(x->owner, S("pathslot_isvalid"), (void *)(intptr_t)slot) != nullptr;
}

void store_global(long slot, symbol *path, long flags, symbol *name)
{
    path_setprefstring(PATH_PREF_SEARCH, slot, path, flags, name, 0);
}

// Copies the slot numbers out and frees the data view's array before returning, so callers can
// delete or redraw rows while they walk the result. Without a viewer the result is empty.
std::vector<long> selected_slots(filepreferences *x)
{
    std::vector<long> out;
    void **rows = x->viewer ? jdataview_getselectedrows(x->viewer->dv) : nullptr;
    for (void **r = rows; r && *r; ++r)
        out.push_back(slot_of(*r));
    sysmem_freeptr(rows);
    return out;
}

// Null while the viewer has no owner, which is the case before makepatcher links it and after
// fp_free cuts the link. Each caller has to test for it.
filepreferences *fp_of(fpviewer *v) { return v ? (filepreferences *)v->owner : nullptr; }

void enable_recursive(fpviewer *v, long slot)
{
    filepreferences *x = fp_of(v);
    if (!x || !x->owner || !v->dv)
        return;
    long flags = slot_flags(x, slot);
    // The subfolder switch is disabled while the embedded bit is set: flags of 257 disable it,
    // flags of 1 enable it. The negative test comes first because -1 & 256 is not zero, which
    // would disable the cell of a slot whose flags cannot be read.
    jdataview_enablecell(v->dv, S("recursive"), row_of(slot), flags < 0 || !(flags & kEmbedded));
}

void fpviewer_addrow(fpviewer *v, long slot)
{
    // A null viewer stands for the box made last.
    if (!v)
        v = s_lastviewer;
    filepreferences *x = fp_of(v);
    if (!v || !x)
        return;
    jdataview_addrow(v->dv, row_of(slot));
    if (slot_readonly(x, slot))
        jdataview_enablerow(v->dv, row_of(slot), 0);
    jdataview_showrow(v->dv, row_of(slot));
    enable_recursive(v, slot);
}

/* ---- the viewer box ---- */

void fpviewer_makedataview(fpviewer *v)
{
    // The owner has to be linked before this runs, as its showincludeincollective setting decides
    // whether the last column is made.
    filepreferences *x = fp_of(v);
    const std::pair<const char *, double *> theme[] = {{"inspector_background", v->brgba},
                                                       {"refbar_stripe2", v->frgba},
                                                       {"vekwindow_posttext", v->textrgba},
                                                       {"inspector_selectedrow", v->frgba2}};
    for (const auto &t : theme) {
        // Starts from the field's present colour and is copied back only on success, so a theme
        // colour that is not found leaves the white or black set in fpviewer_new.
        _jrgba c = {t.second[0], t.second[1], t.second[2], t.second[3]};
        if (jcolor_getcolor(S(t.first), &c, nullptr) == VEK_ERR_NONE) {
            t.second[0] = c.red, t.second[1] = c.green, t.second[2] = c.blue, t.second[3] = c.alpha;
        }
    }
    t_jdataview *dv = jdataview_new();
    v->dv = dv;
    jdataview_setclient(dv, (object *)v);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setheight(dv, (long)v->rowheight);
    if (symbol *font = object_attr_getsym(v, S("fontname")))
        jdataview_setfontname(dv, font);
    double size = object_attr_getfloat(v, S("fontsize"));
    if (size > 0)
        jdataview_setfontsize(dv, size);
    const _jrgba sel = {v->frgba2[0], v->frgba2[1], v->frgba2[2], v->frgba2[3]};
    jdataview_setselectcolor(dv, &sel);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, S("columnclue"));
    struct columnspec {
        const char *name, *label;
        long width, min, max;
        bool numeric, hideable, editable, textcolour;
    };
    // The three numbers are the starting width and its limits: the path column opens at 350 and
    // can go from 35 to 1000. The names are also the keys that the cell methods compare against,
    // so renaming one means changing those too.
    const columnspec columns[] = {
        {"slot", "#", 35, 20, 100, true, false, false, false},
        {"name", "Name", 120, 35, 250, false, true, true, false},
        {"path", "Path", 350, 35, 1000, false, false, true, true},
        {"recursive", "Subfolders", 60, 20, 100, true, false, true, false},
        {"includeincollective", "Embedded", 60, 20, 100, true, false, true, false},
    };
    for (const columnspec &c : columns) {
        if (!std::strcmp(c.name, "includeincollective") && !(x && x->showincludeincollective))
            continue;
        t_jcolumn *col = jdataview_addcolumn(dv, S(c.name), nullptr);
        // The number sign is the one label that is not looked up for translation.
        jcolumn_setlabel(col, std::strcmp(c.label, "#") ? gensym_tr(c.label) : S(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.min);
        jcolumn_setmaxwidth(col, c.max);
        jcolumn_setnumeric(col, c.numeric);
        if (c.hideable)
            jcolumn_sethideable(col, 1);
        jcolumn_setcellcluemsg(col, S("cellclue"));
        if (c.editable) {
            char msg[64];
            // The message names are built from the column name: "path" gives path_rowcomponent and
            // path_setvalue. An editable column therefore needs methods registered under exactly
            // these names in filepreferences_initclass. The longest,
            // includeincollective_rowcomponent, has 32 characters and fits the buffer.
            std::snprintf(msg, sizeof msg, "%s_rowcomponent", c.name);
            jcolumn_setrowcomponentmsg(col, S(msg));
            std::snprintf(msg, sizeof msg, "%s_setvalue", c.name);
            jcolumn_setvaluemsg(col, S(msg), nullptr, nullptr);
        }
        if (c.textcolour)
            jcolumn_setcelltextcolormsg(col, S("getcelltextcolor"));
    }
    filepreferences_linkthemecolours((object *)dv);
    jdataview_setautosizerightcolumn(dv, 1);
    // Attaching lets v_notify hear when the data view is freed by someone else and drop the
    // pointer.
    object_attach_byptr_register(v, dv, _sym->s_nobox);
}

void *fpviewer_new(symbol *, long ac, atom *av)
{
    _dictionary *d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto *v = (fpviewer *)object_alloc(s_viewer_class);
    if (!v)
        return nullptr;
    // Defaults go in before the attributes of the dictionary are applied, so that those win:
    // makepatcher asks for a row height of 22, which replaces the 14 here.
    v->rowheight = 14;
    const double white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    std::memcpy(v->brgba, white, sizeof white);
    std::memcpy(v->frgba, white, sizeof white);
    std::memcpy(v->frgba2, white, sizeof white);
    std::memcpy(v->textrgba, black, sizeof black);
    if (jbox_new(&v->box, 71, ac, av) != VEK_ERR_NONE) {
        object_free(v);
        return nullptr;
    }
    v->box.b_object = (object *)v;
    attr_dictionary_process(v, d);
    jbox_ready(&v->box);
    s_lastviewer = v;
    return v;
}

void fpviewer_free(fpviewer *v)
{
    // Keeps fpviewer_addrow from falling back on a box that is gone.
    if (s_lastviewer == v)
        s_lastviewer = nullptr;
    jbox_free(&v->box);
    if (v->dv) {
        // Detached before it is freed, so that the data view's own free notice does not come back
        // to a box that is being taken down.
        object_detach_byptr(v, v->dv);
        object_free(v->dv);
    }
}

void v_newpatcherview(fpviewer *v, object *view)
{
    if (v->dv)
        jdataview_patchervis(v->dv, view, (object *)v);
}
void v_freepatcherview(fpviewer *v, object *view)
{
    if (v->dv)
        jdataview_patcherinvis(v->dv, view);
}

// Text that does not fit is cut to the given size. The switch columns get no text here; their
// state comes from v_getcellvalue.
void v_getcelltext(fpviewer *v, symbol *col, void *row, char *text, long size)
{
    filepreferences *x = fp_of(v);
    if (!x || !text || size < 1)
        return;
    long slot = slot_of(row);
    if (col == S("name"))
        std::snprintf(text, (size_t)size, "%s", slot_name(x, slot)->name);
    else if (col == S("path"))
        std::snprintf(text, (size_t)size, "%s", slot_path(x, slot)->name);
    else if (col == S("slot"))
        std::snprintf(text, (size_t)size, "%ld", slot);
}

void v_getcellvalue(fpviewer *v, symbol *col, void *row, long *count, atom *av)
{
    filepreferences *x = fp_of(v);
    if (!count)
        return;
    long slot = slot_of(row);
    long flags = x ? slot_flags(x, slot) : -1;
    // The count tells the data view whether there is a value: 1 for the slot number and the
    // switches, 0 for the text columns.
    if (!x || !av) {
        *count = 0;
    } else if (col == S("slot")) {
        atom_setlong(av, slot);
        *count = 1;
    } else if (col == S("recursive")) {
        // Flags that cannot be read show subfolders as on and, below, embedded as off. Flags of
        // 256 give the opposite picture: subfolders off, embedded on.
        atom_setlong(av, flags < 0 ? 1 : (flags & 1));
        *count = 1;
    } else if (col == S("includeincollective")) {
        atom_setlong(av, flags < 0 ? 0 : (flags & kEmbedded) != 0);
        *count = 1;
    } else {
        *count = 0;
    }
}

void v_getcelltextcolor(fpviewer *v, symbol *col, void *row, _jrgba *c)
{
    filepreferences *x = fp_of(v);
    // A path that its owner calls invalid is drawn in dark red. In all other cases the colour is
    // left as the caller passed it in.
    if (x && c && col == S("path") && !slot_usable(x, slot_of(row)))
        *c = {0.8, 0, 0, 1.0};
}

void v_getcellfiletypes(fpviewer *, symbol *col, void *, long *count, unsigned int **types, char *folders)
{
    // The count is required and set to 0 first, so each early return below already leaves a
    // complete answer.
    if (!count)
        return;
    *count = 0;
    if (col != S("path") || !types)
        return;
    *types = (unsigned int *)sysmem_newptr(sizeof(unsigned int));
    // The array is not freed here; it passes to the caller together with the count. Its one entry
    // packs the four letters "fold" into an integer, first letter in the highest byte, so that the
    // path cell takes folders.
    if (!*types)
        return;
    **types = ('f' << 24) | ('o' << 16) | ('l' << 8) | 'd';
    *count = 1;
    if (folders)
        *folders = 1;
}

void v_columnclue(fpviewer *, t_jcolumn *c, void *, symbol **group, symbol **key, long *flag)
{
    if (group)
        *group = S("filepreferenceswindow");
    if (key)
        *key = c ? jcolumn_getname(c) : S("");
    if (flag)
        *flag = 1;
}

void v_cellclue(fpviewer *, symbol *col, void *, symbol **group, symbol **key, long *flag, long *)
{
    if (group)
        *group = S("filepreferenceswindow");
    if (key)
        *key = col ? col : S("");
    if (flag)
        *flag = 1;
}

void v_textcolor(fpviewer *v, _jrgba *c)
{
    if (c)
        *c = {v->textrgba[0], v->textrgba[1], v->textrgba[2], v->textrgba[3]};
}

void v_textcomponent(fpviewer *v, symbol *col, void *row, long *kind, long *options)
{
    filepreferences *x = fp_of(v);
    // Serves both the name and the path column. A read-only slot, or a viewer that is not linked
    // yet, gets no text editor.
    bool ro = !x || slot_readonly(x, slot_of(row));
    if (kind)
        *kind = ro ? JDV_CELL_NONE : JDV_CELL_TEXT;
    if (options)
        *options = ro ? 0 : col == S("name") ? 1 : 25;
}

// Read-only slots get a checkbox too, since their state should still show. Their edits are stopped
// by the disabled row and again in set_flag.
void v_checkcomponent(fpviewer *, symbol *, void *, long *kind, long *options)
{
    if (kind)
        *kind = JDV_CELL_CHECKBOX;
    if (options)
        *options = 0;
}

void after_edit(filepreferences *x)
{
    // An owner's table is refreshed at once. For the global slots nothing is redrawn from here;
    // filepreferences_update is the call that refreshes their window.
    if (x->owner && x->window)
        filepreferences_updatepaths((object *)x);
}

// Gives null for a missing value or one that is not a symbol, and the setvalue methods then leave
// the slot alone. value_long gives 0 for a missing value, which set_flag takes as switching off.
symbol *value_sym(long ac, atom *av) { return ac > 0 && av && atom_gettype(av) == ATOM_SYM ? atom_getsym(av) : nullptr; }
long value_long(long ac, atom *av) { return ac > 0 && av ? (long)atom_getlong(av) : 0; }

void v_name_setvalue(fpviewer *v, symbol *, void *row, long ac, atom *av)
{
    filepreferences *x = fp_of(v);
    symbol *s = value_sym(ac, av);
    // The read-only test is repeated at the write itself, as the disabled row only governs what
    // the table lets the user do.
    if (!x || !s || slot_readonly(x, slot_of(row)))
        return;
    pathslot_setname(x->owner, slot_of(row), s);
    after_edit(x);
}

void v_path_setvalue(fpviewer *v, symbol *, void *row, long ac, atom *av)
{
    filepreferences *x = fp_of(v);
    symbol *s = value_sym(ac, av);
    if (!x || !s || slot_readonly(x, slot_of(row)))
        return;
    pathslot_setpath(x->owner, slot_of(row), s);
    after_edit(x);
}

/* A switch edit: the one bit set from the value, the others kept. */
void set_flag(fpviewer *v, void *row, long bit, long ac, atom *av)
{
    filepreferences *x = fp_of(v);
    long slot = slot_of(row);
    if (!x || slot_readonly(x, slot))
        return;
    long flags = slot_flags(x, slot);
    // Without this step -1 would carry all its other bits into the stored flags.
    if (flags < 0)
        flags = 0;
    // Switching subfolders off in flags of 257 gives 0 | (257 & ~1) = 256, so the embedded bit
    // survives.
    pathslot_setflags(x->owner, slot, (value_long(ac, av) ? bit : 0) | (flags & ~bit));
    after_edit(x);
}

void v_recursive_setvalue(fpviewer *v, symbol *, void *row, long ac, atom *av) { set_flag(v, row, 1, ac, av); }

void v_embedded_setvalue(fpviewer *v, symbol *, void *row, long ac, atom *av)
{
    set_flag(v, row, kEmbedded, ac, av);
    // The subfolder cell depends on the embedded bit, so it is enabled or disabled anew after each
    // change of that bit.
    enable_recursive(v, slot_of(row));
}

// Registered for both selecting and unselecting, because removing and revealing are enabled
// according to the selected rows.
void v_selection(fpviewer *v)
{
    if (v->owner)
        object_method(v->owner, S("refreshcommands"));
}

void v_doubleclick(fpviewer *) {}

void *v_notify(fpviewer *v, symbol *s, symbol *msg, void *sender, void *data)
{
    // The pointer must be cleared here, or fpviewer_free would free the data view a second time.
    // Other notices go on to the box's own handling.
    if (msg == _sym->s_free && sender == v->dv) {
        object_detach_byptr(v, sender);
        v->dv = nullptr;
        return nullptr;
    }
    return jbox_notify(&v->box, s, msg, sender, data);
}

/* ---- the window's object ---- */

void *fp_new(object *owner)
{
    auto *x = (filepreferences *)object_alloc(s_fp_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    // The title is read when makepatcher builds the window, so a change made through the attribute
    // shows in the next window and not in an open one.
    x->title = gensym_tr("File Preferences");
    return x;
}

void fp_free(filepreferences *x)
{
    // Lets filepreferences_global make a new object the next time it is asked.
    if (s_global == x)
        s_global = nullptr;
    if (x->viewer) {
        object_detach_byptr(x, x->viewer);
        // The box may live a little longer than this object, until its window is freed below. With
        // the owner cleared, fp_of gives null and the cell methods return early.
        x->viewer->owner = nullptr;
        x->viewer = nullptr;
    }
    if (_jpatcher *p = x->window) {
        // The pointer is cleared and the window detached before it is freed, so that its free
        // notice does not come back to fp_notify and announce a wclose from an object that is
        // itself being freed.
        x->window = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

void fp_notify(filepreferences *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym->s_free)
        return;
    if (sender == x->window) {
        // Tells those attached to this object that the window has closed. The viewer is forgotten
        // along with the window because the box lives inside it.
        object_notify(x, S("wclose"), nullptr);
        object_detach_byptr(x, sender);
        x->window = nullptr;
        x->viewer = nullptr;
    } else if (sender == x->viewer) {
        object_detach_byptr(x, sender);
        x->viewer = nullptr;
    }
}

object *first_view(filepreferences *x) { return x->window ? (object *)jpatcher_get_firstview(x->window) : nullptr; }

long fp_updatecommand(filepreferences *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, cmd);
}

void fp_refreshcommands(filepreferences *x)
{
    if (object *v = first_view(x))
        object_method(v, S("commandupdate"));
}

void makepatcher(filepreferences *x, const _rect &r)
{
    const double rect[4] = {r.x, r.y, r.width, r.height};
    auto *p = (_jpatcher *)filepreferences_newwindow((object *)x, rect, x->title ? x->title->name : "",
                                                     "filepreferenceswindow");
    if (!p)
        return;
    // Stored before the box is made, so if that fails the window is still tracked and gets freed
    // with this object. filepreferences_updatepaths does nothing while there is no viewer.
    x->window = p;
    auto *box = (_jbox *)newobject_sprintf(p,
                                           "@vekclass fpviewer @patching_rect 0. 0. %.6f %.6f @fontname \"%s\" "
                                           "@fontsize 14. @rowheight 22.",
                                           r.width, r.height, systemfontname());
    auto *v = box ? (fpviewer *)jbox_get_object(box) : nullptr;
    // The class is checked before the pointer is used as an fpviewer, since the cast itself proves
    // nothing about the object in the box.
    if (!v || object_classname(v) != S("fpviewer")) {
        error("could not make fpviewer");
        return;
    }
    // The order matters: the owner is linked first because building the columns reads its
    // settings, and the viewer is published after its data view exists.
    v->owner = (object *)x;
    fpviewer_makedataview(v);
    x->viewer = v;
    object_attach_byptr_register(x, v, S("box"));
}

void fp_add(filepreferences *x)
{
    VEK_ASSERT_MAIN_THREAD();
    long count = slot_count(x);
    if (x->owner) {
        // Slots count from 1, so a new slot goes in at the count plus one.
        object_method(x->owner, S("pathslot_addslot"), (void *)(intptr_t)(count + 1), (void *)0, (void *)1);
        if (x->window)
            filepreferences_updatepaths((object *)x);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "userpath_%ld", count + 1);
    // The new global slot has no path yet, subfolders on and a made-up name: after six slots comes
    // slot 7, named userpath_7.
    store_global(count + 1, S("<none>"), 1, gensym(name));
}

void fp_remove(filepreferences *x)
{
    VEK_ASSERT_MAIN_THREAD();
    const long count = slot_count(x);
    for (long slot : selected_slots(x)) {
        // Read-only slots in a mixed selection are passed over without a message. en_remove looks
        // at the first selected slot alone, so such a selection can reach this loop.
        if (slot_readonly(x, slot))
            continue;
        if (x->owner) {
            object_method(x->owner, S("pathslot_removeslot"), (void *)(intptr_t)slot);
            if (x->window)
                filepreferences_updatepaths((object *)x);
            continue;
        }
        // All three values are read before anything is changed, because the path is needed to take
        // the folder out of the live search path and the name and flags may be written back.
        symbol *path = slot_path(x, slot), *name = slot_name(x, slot);
        long flags = slot_flags(x, slot);
        if (!none(path))
            path_removenamed(PATH_PREF_SEARCH, path->name);
        // Only the last slot really goes. With eight slots, removing slot 8 deletes its row, while
        // removing slot 6 empties its path and keeps its name and flags, so that 7 and 8 keep
        // their numbers and rows.
        if (slot == count) {
            if (x->viewer)
                jdataview_deleterow(x->viewer->dv, row_of(slot));
            store_global(slot, S("<none>"), 0, S("<none>"));
        } else {
            store_global(slot, S("<none>"), flags < 0 ? 0 : flags, name);
            if (x->viewer)
                jdataview_redrawrow(x->viewer->dv, row_of(slot));
        }
    }
}

void fp_listpaths(filepreferences *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // Both sources hand over a text handle that is freed at the end of this function, whether or
    // not an editor could be made.
    t_handle text = x->owner ? (t_handle)object_method(x->owner, S("pathslot_listpaths"))
                             : path_tobuffer(g_path_pathlist_search);
    if (!text)
        return;
    if (object *ed = (object *)object_new(_sym->s_nobox, S("jed"), nullptr, nullptr)) {
        object_method(ed, S("settext"), *text, S("utf-8"));
        object_attr_setsym(ed, S("title"), gensym_tr("Path List"));
    }
    sysmem_freehandle(text);
}

void fp_reveal(filepreferences *x)
{
    VEK_ASSERT_MAIN_THREAD();
    for (long slot : selected_slots(x)) {
        symbol *path = slot_path(x, slot);
        // Empty slots and paths that cannot be resolved to a folder and file are skipped, and the
        // rest of the selection is still shown.
        if (none(path))
            continue;
        short folder = 0;
        char file[VEK_FILENAME_MAX] = "";
        if (path_frompathname(path->name, &folder, file) != 0)
            continue;
        if (object *w = (object *)object_new(_sym->s_nobox, S("workspace"))) {
            object_method(w, S("revealinfinder"), (void *)(intptr_t)folder, file);
            object_free(w);
        }
    }
}

long en_always(filepreferences *, symbol *) { return 1; }
// Goes by the first selected slot: in the global list a selection of 3 and 7 disables the command,
// one of 7 alone enables it.
long en_remove(filepreferences *x, symbol *)
{
    std::vector<long> sel = selected_slots(x);
    return !sel.empty() && !slot_readonly(x, sel.front());
}
long en_list(filepreferences *x, symbol *) { return slot_count(x) > 0; }
long en_selection(filepreferences *x, symbol *) { return !selected_slots(x).empty(); }

void show_global(object *) { filepreferences_doshow(filepreferences_global()); }

} // namespace

VEK_BEGIN_C

object *filepreferences_newwindow(object *client, const double rect[4], const char *title, const char *toolbarid)
{
    char quoted[512];
    // The attribute text is split at spaces when parsed, so a title such as File Preferences needs
    // quotes to stay one value.
    std::snprintf(quoted, sizeof quoted, std::strchr(title, ' ') ? "\"%s\"" : "%s", title);
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
                  "@toolbarid %s",
                  rect[0], rect[1], rect[2], rect[3], quoted, 1., 1., 1., 1., toolbarid);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    _dictionary *d = dictionary_new();
    attr_args_dictionary(d, (short)ac, av);
    // The parsed atoms were allocated by atom_setparse and are finished with once the dictionary
    // is filled. The dictionary in turn is freed after the patcher is made, also when making it
    // fails.
    sysmem_freeptr(av);
    atom a;
    atom_setobj(&a, d);
    auto *p = (_jpatcher *)object_new_typed(_sym->s_nobox, S("jpatcher"), 1, &a);
    object_free(d);
    if (!p)
        return nullptr;
    // The window serves as a fixed frame for its table: it cannot be saved as a patcher, stays
    // locked and does not scroll.
    object_attr_setchar(p, S("cansave"), 0);
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    // The client has to be attached to learn of the window's closing. If attaching fails, the
    // window is registered under a unique name and attached again.
    if (object_attach_byptr(client, p) != VEK_ERR_NONE) {
        object_register_unique(_sym->s_nobox, symbol_unique(), p);
        object_attach_byptr(client, p);
    }
    return (object *)p;
}

void filepreferences_linkthemecolours(object *dv)
{
    // Each pair names a theme colour and the data view attribute tied to it.
    const std::pair<const char *, const char *> links[] = {
        {"inspector_selectedrow", "selectcolor"},         {"inspector_background", "rowcolor1"},
        {"refbar_stripe2", "rowcolor2"},                  {"vekwindow_posttext", "headertextcolor"},
        {"inspector_header_background", "headerbgcolor"}, {"inspector_headerline", "headerlinecolor"},
    };
    for (const auto &l : links)
        jcolor_linkcolor(dv, S(l.first), S(l.second));
}

// Takes offsets instead of a struct type, so another box class with a different layout can use it.
// It must offer three arrays of four doubles in a row from the colours offset: with 8-byte
// doubles, frgba2 lies 64 bytes after brgba.
void filepreferences_addtableattrs(vekclass *c, long dv, long colours, long rowheight)
{
    class_addattr(c, attr_offset_new("dv", S("object"), 514, nullptr, nullptr, dv));
    const char *names[] = {"brgba", "frgba", "frgba2"};
    for (long i = 0; i < 3; ++i)
        class_addattr(c, attr_offset_array_new(names[i], S("float64"), 4, 0, nullptr, nullptr, 0,
                                               colours + i * (long)sizeof(double[4])));
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr, rowheight));
    class_attr_addattr_parse(c, "patching_rect", "default", S("atom"), 0, "0. 0. 200. 200.");
}

void filepreferences_initclass(void)
{
    if (!s_viewer_class) {
        vekclass *c = class_new("fpviewer", (method)fpviewer_new, (method)fpviewer_free, sizeof(fpviewer), nullptr,
                                ATOM_GIMME, 0);
        class_setflags(c, CLASS_FLAG_BOX);
        jbox_initclass(c, 0x42000);
        // The names are a contract with the data view and with the messages built in
        // fpviewer_makedataview. One function may serve several names, as v_textcomponent does for
        // two columns.
        const std::pair<method, const char *> cant[] = {
            {(method)v_notify, "notify"},
            {(method)v_newpatcherview, "newpatcherview"},
            {(method)v_freepatcherview, "freepatcherview"},
            {(method)jdataview_containersizechange, "containersizechange"},
            {(method)v_getcelltext, "getcelltext"},
            {(method)v_getcellvalue, "getcellvalue"},
            {(method)v_getcelltextcolor, "getcelltextcolor"},
            {(method)v_getcellfiletypes, "getcellfiletypes"},
            {(method)v_columnclue, "columnclue"},
            {(method)v_cellclue, "cellclue"},
            {(method)v_textcolor, "textcolor"},
            {(method)v_textcomponent, "name_rowcomponent"},
            {(method)v_textcomponent, "path_rowcomponent"},
            {(method)v_checkcomponent, "recursive_rowcomponent"},
            {(method)v_checkcomponent, "includeincollective_rowcomponent"},
            {(method)v_name_setvalue, "name_setvalue"},
            {(method)v_path_setvalue, "path_setvalue"},
            {(method)v_recursive_setvalue, "recursive_setvalue"},
            {(method)v_embedded_setvalue, "includeincollective_setvalue"},
            {(method)v_selection, "selected"},
            {(method)v_selection, "unselected"},
            {(method)v_doubleclick, "doubleclick"},
        };
        // Marked as not to be typed by a user, because these methods take raw pointers instead of
        // checked atoms.
        for (const auto &m : cant)
            class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
        filepreferences_addtableattrs(c, offsetof(fpviewer, dv), offsetof(fpviewer, brgba), offsetof(fpviewer, rowheight));
        class_addattr(c, attr_offset_new("owner", S("object"), 514, nullptr, nullptr, (long)offsetof(fpviewer, owner)));
        class_register(S("box"), c);
        s_viewer_class = c;
    }
    if (s_fp_class)
        return;
    vekclass *c = class_new("filepreferences", (method)fp_new, (method)fp_free, sizeof(filepreferences), nullptr,
                            ATOM_CANT, 0);
    class_addmethod(c, (method)fp_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)fp_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, (method)fp_refreshcommands, "refreshcommands", 0);
    // Each command comes with a function that says whether it is available at the moment, judged
    // by the slots or the selection.
    class_addcommand(c, (method)fp_add, (method)en_always, nullptr, S("addpath"));
    class_addcommand(c, (method)fp_remove, (method)en_remove, nullptr, S("removepath"));
    class_addcommand(c, (method)fp_listpaths, (method)en_list, nullptr, S("listpaths"));
    class_addcommand(c, (method)fp_reveal, (method)en_selection, nullptr, S("revealinfinder"));
    class_addattr(c, attr_offset_new("owner", S("object"), 514, nullptr, nullptr, (long)offsetof(filepreferences, owner)));
    class_addattr(c, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr, (long)offsetof(filepreferences, title)));
    class_addattr(c, attr_offset_new("showincludeincollective", S("char"), 514, nullptr, nullptr,
                                     (long)offsetof(filepreferences, showincludeincollective)));
    class_register(_sym->s_nobox, c);
    s_fp_class = c;
}

void vekfilepreferences_register(void)
{
    // A second call returns at once, so the class extension is added a single time.
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "ui/filepreferences: filepreferences",
                 [](vekclass *c) { class_addmethod(c, (method)show_global, "filepreferences", 0); });
    resolveconflicts_register();
}

object *filepreferences_new(object *owner)
{
    // Registers the classes on first use, so callers need no set-up of their own before asking for
    // an object.
    filepreferences_initclass();
    return (object *)object_new(_sym->s_nobox, S("filepreferences"), owner);
}

object *filepreferences_global(void)
{
    // Made on first request with no owner, which is what ties it to the global slots. Later calls
    // return the same object until fp_free clears the pointer.
    if (!s_global)
        s_global = (filepreferences *)filepreferences_new(nullptr);
    return (object *)s_global;
}

void filepreferences_doshow(object *o)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *x = (filepreferences *)o;
    if (!x)
        return;
    // The window is built on the first showing and again after it was closed; otherwise the open
    // one is shown again.
    if (!x->window)
        makepatcher(x, {200, 100, 585, 380});
    if (x->window) {
        object_method(x->window, S("vis"));
        if (object *v = first_view(x))
            object_attr_setobj(v, S("owner"), (object *)x);
    }
    // The rows are filled after the window exists, and the commands are refreshed last because
    // their state depends on the slots and the selection.
    filepreferences_updatepaths(o);
    if (object *v = first_view(x))
        object_method(v, S("commandupdate"));
}

void filepreferences_update(void)
{
    // A closed window needs no refresh, and the global object is not created just for this.
    if (s_global && s_global->window)
        filepreferences_updatepaths((object *)s_global);
}

void filepreferences_updatepaths(object *o)
{
    auto *x = (filepreferences *)o;
    if (!x || !x->viewer || !x->viewer->dv)
        return;
    t_jdataview *dv = x->viewer->dv;
    long count = slot_count(x), rows = jdataview_getnumrows(dv);
    // When the numbers differ, the difference is made up at the end of the table: five rows and
    // seven slots add rows 6 and 7, while seven rows and five slots delete 7 and then 6. Equal
    // numbers redraw each row, as a path, name or flag may have changed.
    if (rows < count) {
        for (long slot = rows + 1; slot <= count; ++slot)
            fpviewer_addrow(x->viewer, slot);
    } else if (rows > count) {
        for (long slot = rows; slot > count; --slot)
            jdataview_deleterow(dv, row_of(slot));
    } else {
        for (long slot = 1; slot <= count; ++slot) {
            jdataview_redrawrow(dv, row_of(slot));
            // Redrawing alone would not bring the subfolder cell's enabled state in line with the
            // embedded bit.
            enable_recursive(x->viewer, slot);
        }
    }
}

object *filepreferences_getwindow(object *o) { return o ? (object *)((filepreferences *)o)->window : nullptr; }
object *filepreferences_getdataview(object *o)
{
    auto *x = (filepreferences *)o;
    return x && x->viewer ? (object *)x->viewer->dv : nullptr;
}

void pathslot_setname(object *owner, long slot, symbol *name)
{
    if (owner) {
        object_method(owner, S("pathslot_setname"), (void *)(intptr_t)slot, name);
        return;
    }
    // A global slot is written as a whole, so the path and flags are read first and stored again
    // beside the new name.
    symbol *path = S("<none>");
    long flags = 0;
    path_getprefstring(PATH_PREF_SEARCH, slot, &path);
    path_getprefflags(PATH_PREF_SEARCH, slot, &flags);
    store_global(slot, path, flags, name);
}

void pathslot_setpath(object *owner, long slot, symbol *path)
{
    if (owner) {
        object_method(owner, S("pathslot_setpath"), (void *)(intptr_t)slot, path);
        return;
    }
    symbol *old = S("<none>"), *name = S("<none>");
    long flags = 0;
    path_getprefstring(PATH_PREF_SEARCH, slot, &old);
    path_getprefflags(PATH_PREF_SEARCH, slot, &flags);
    path_getpreflabel(PATH_PREF_SEARCH, slot, &name);
    store_global(slot, path, flags, name);
    // Read back because the stored path need not be the text that was passed in. If it equals the
    // old one, the live search path is left untouched.
    symbol *stored = S("<none>");
    path_getprefstring(PATH_PREF_SEARCH, slot, &stored);
    if (stored == old)
        return;
    // The slot list and the live search path are separate, so the old folder is taken out of the
    // one and the new one put in. Either step is skipped for an empty path, as when a new slot
    // gets its first folder.
    if (!none(old))
        path_removenamed(PATH_PREF_SEARCH, old->name);
    if (!none(stored))
        path_addnamed(PATH_PREF_SEARCH, stored->name, flags != 0);
}

void pathslot_setflags(object *owner, long slot, long flags)
{
    if (owner) {
        object_method(owner, S("pathslot_setflags"), (void *)(intptr_t)slot, (void *)(intptr_t)flags);
        return;
    }
    symbol *path = S("<none>"), *name = S("<none>");
    long old = 0;
    path_getprefstring(PATH_PREF_SEARCH, slot, &path);
    path_getprefflags(PATH_PREF_SEARCH, slot, &old);
    path_getpreflabel(PATH_PREF_SEARCH, slot, &name);
    store_global(slot, path, flags, name);
    // Unchanged flags or an empty slot leave nothing to do in the live search path.
    if (old == flags || none(path))
        return;
    // Taken out and added again because the search path receives the setting when a folder is
    // added.
    path_removenamed(PATH_PREF_SEARCH, path->name);
    path_addnamed(PATH_PREF_SEARCH, path->name, flags != 0);
}

VEK_END_C
