/* The MIDI setup window (see the header). */
#include "ui/midisetup/midisetup.h"
#include "kernel/extensions.h"

#include "environment/builtinprefs.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/external.h"
#include "kernel/linklist.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/sysmem.h"
#include "kernel/time/sched.h"
#include "objects/midi.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/dataview/jdataview.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shows the ports of the MIDI system in a window, as a table where they can be switched on and
// given a letter and an offset. midisetup_show makes one MidiSetup, whose patcher holds a
// deviceviewer box; that box fills a data view with a row for each port. The data view calls back
// by message name for text, values and menus, and edits go to the port before changed passes them
// on. The controller rebuilds the rows when the MIDI system changes, and ends when its patcher is
// freed, leaving the window's place in s_rect.
void *L(long v) { return (void *)(t_ptr_int)v; }

struct DeviceViewer;

/* One row: a port of the MIDI system. */
struct DevDisplay {
    object ob;
    // Belongs to the MIDI system, not to the row; freeing a row leaves it alone.
    _midiportinfo *port;
    DeviceViewer *viewer;
    char input;
    char dimmed;
};

struct DeviceViewer {
    _jbox box;
    t_jdataview *dv;
    t_jdv_section *inputs, *outputs;
    // These vectors own the rows, while the sections of the data view hold bare pointers to the
    // same ones, so both must be changed together.
    std::vector<DevDisplay *> *inrows, *outrows;
    double rowheight;
    void *sysmidi;
};

// Lives as long as its patcher: setup_notify frees it when the patcher goes. viewer belongs to
// that patcher and is not freed by the controller.
struct MidiSetup {
    object ob;
    DeviceViewer *viewer;
    _jpatcher *patcher;
};

vekclass *s_devdisplay = nullptr, *s_viewer = nullptr, *s_setup = nullptr;
MidiSetup *s_instance = nullptr;
DeviceViewer *s_viewerinstance = nullptr;
// x, y, width and height of the window, written when it closes so that the next one opens in the
// same place.
double s_rect[4] = {300, 100, 386, 400};

// Letters are held as 1 to 26 with 0 for none; offsets go in steps of 16, from 0 to 304.
constexpr long kLetters = 26, kOffsets = 20;

/* ---- rows ---- */

DevDisplay *row_new(DeviceViewer *v, _midiportinfo *port, bool input)
{
    auto *r = (DevDisplay *)object_alloc(s_devdisplay);
    if (!r)
        return nullptr;
    r->port = port;
    r->viewer = v;
    r->input = input ? 1 : 0;
    r->dimmed = 0;
    object_register(VEK_SYM("nobox"), symbol_unique(), r);
    return r;
}

void rows_fill(DeviceViewer *x, bool input)
{
    _linklist *ports = input ? sysmidi_getinports(nullptr) : sysmidi_getoutports(nullptr);
    std::vector<DevDisplay *> &rows = input ? *x->inrows : *x->outrows;
    // A null list counts as empty and null entries are skipped, so row indexes need not match port
    // indexes.
    for (long i = 0, n = ports ? (long)linklist_getsize(ports) : 0; i < n; i++) {
        auto *port = (_midiportinfo *)linklist_getindex(ports, i);
        if (!port)
            continue;
        if (DevDisplay *r = row_new(x, port, input)) {
            rows.push_back(r);
            jdataview_addrowtosection(x->dv, input ? x->inputs : x->outputs, r);
        }
    }
}

void rows_clear(DeviceViewer *x)
{
    for (bool input : {true, false}) {
        std::vector<DevDisplay *> &rows = input ? *x->inrows : *x->outrows;
        std::vector<void *> refs(rows.begin(), rows.end());
        // The data view lets go of the rows before they are freed below; the other way round it
        // would hold pointers to freed memory. The call takes an array of void pointers, hence the
        // copy in refs.
        if (!refs.empty())
            jdataview_deleterowsfromsection(x->dv, input ? x->inputs : x->outputs, (long)refs.size(), refs.data());
        for (DevDisplay *r : rows)
            object_free(r);
        rows.clear();
    }
}

DevDisplay *row_of(DeviceViewer *x, _midiportinfo *port, bool input, bool byname)
{
    // byname also accepts another port record with the same driver and name, compared as symbol
    // pointers. Updates use it; deletion does not, since it could then drop the row of a namesake.
    for (DevDisplay *r : input ? *x->inrows : *x->outrows)
        if (r->port == port ||
            (byname && port && r->port->p_driver == port->p_driver && r->port->p_name == port->p_name))
            return r;
    return nullptr;
}

/* ---- the viewer's cells ---- */

void changed(DevDisplay *r)
{
    // Runs after each edit: the MIDI objects hear of the port's new settings first, then the row
    // is drawn again.
    sysmidi_updateobjects(r->port, r->input);
    jdataview_redrawrow(r->viewer->dv, r);
}

void dv_getcelltext(DeviceViewer *, symbol *col, DevDisplay *r, char *text, long size)
{
    if (!r || size < 1)
        return;
    if (col == VEK_SYM("abbrev")) {
        // A value outside 1 to 26 shows as a dash; 3 shows as c, since 'a' + 3 - 1 is 'c'.
        if (r->port->p_abbrev >= 1 && r->port->p_abbrev <= kLetters)
            snprintf(text, (size_t)size, "%c", 'a' + r->port->p_abbrev - 1);
        else
            snprintf(text, (size_t)size, "-");
    } else if (col == VEK_SYM("offset")) {
        snprintf(text, (size_t)size, "%d", (int)r->port->p_offset);
    } else if (col == VEK_SYM("name")) {
        snprintf(text, (size_t)size, "%s", r->port->p_name ? r->port->p_name->name : "");
    }
}

void dv_getcellvalue(DeviceViewer *, symbol *col, DevDisplay *r, long *count, atom *av)
{
    if (!r)
        return;
    // For the menu columns the value is the index of the chosen item, so an offset of 48 gives 3,
    // and dv_offset_setvalue turns 3 back into 48. Columns without a value, such as name, give a
    // count of 0.
    long v = 0;
    if (col == VEK_SYM("offset"))
        v = r->port->p_offset / 16;
    else if (col == VEK_SYM("abbrev"))
        v = r->port->p_abbrev;
    else if (col == VEK_SYM("enable"))
        v = r->port->p_enabled;
    else if (col == VEK_SYM("mappingenable"))
        v = r->port->p_mapping;
    else {
        *count = 0;
        return;
    }
    atom_setlong(av, v);
    *count = 1;
}

void dv_getcellmenu(DeviceViewer *, symbol *col, DevDisplay *r, long *count, atom *av, char **enabled, long *)
{
    // count arrives as the room in av and leaves as the number of items, so it is read before
    // being set to 0. It stays 0 when the room is too small for the whole menu.
    const long room = *count;
    *count = 0;
    if (!r)
        return;
    if (col == VEK_SYM("abbrev") && room >= kLetters + 1) {
        // One flag for each item, handed over through enabled and not freed here. If the
        // allocation fails the menu is still filled, with a null flag array.
        char *on = (char *)sysmem_newptr(kLetters + 1);
        atom_setsym(av, VEK_SYM("_"));
        if (on)
            on[0] = 1;
        for (long i = 1; i <= kLetters; i++) {
            const char letter[2] = {(char)('a' + i - 1), 0};
            atom_setsym(av + i, gensym(letter));
            if (on) {
                // A letter can be chosen when no port of the same direction has it or when this
                // port has it, so the current choice stays available.
                _midiportinfo *user = sysmidi_abbrevtoport(i, r->input);
                on[i] = !user || user == r->port;
            }
        }
        *enabled = on;
        *count = kLetters + 1;
    } else if (col == VEK_SYM("offset") && room >= kOffsets) {
        // The items show the offsets themselves, 0, 16, 32 up to 304, but dv_offset_setvalue
        // expects the index of the item, not the number shown.
        for (long i = 0; i < kOffsets; i++)
            atom_setlong(av + i, 16 * i);
        *count = kOffsets;
    }
}

void dv_component(long *kind, long *options, long k, long o)
{
    *kind = k;
    if (options)
        *options = o;
}

void dv_enable_rowcomponent(DeviceViewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    dv_component(kind, options, JDV_CELL_CHECKBOX, 0);
}
void dv_mapping_rowcomponent(DeviceViewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    dv_component(kind, options, JDV_CELL_CHECKBOX, 0);
}
void dv_abbrev_rowcomponent(DeviceViewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    dv_component(kind, options, JDV_CELL_MENU, 9);
}
void dv_offset_rowcomponent(DeviceViewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    dv_component(kind, options, JDV_CELL_MENU, 9);
}

void dv_enable_setvalue(DeviceViewer *, symbol *, DevDisplay *r, long argc, atom *argv)
{
    if (!r || argc < 1)
        return;
    sysmidi_doportenable(r->port, atom_getlong(argv) != 0);
    changed(r);
}

void dv_mapping_setvalue(DeviceViewer *, symbol *, DevDisplay *r, long argc, atom *argv)
{
    if (!r || argc < 1)
        return;
    sysmidi_domappingenable(r->port, atom_getlong(argv) != 0, r->input);
    changed(r);
}

void dv_abbrev_setvalue(DeviceViewer *, symbol *, DevDisplay *r, long argc, atom *argv)
{
    if (!r || argc < 1)
        return;
    // The menu index is the stored value, so item 0 clears the letter; input out of range is
    // clamped, 30 giving 26. Whether a letter is free is judged in dv_getcellmenu, not here.
    r->port->p_abbrev = (short)std::clamp(atom_getlong(argv), (t_atom_long)0, (t_atom_long)kLetters);
    changed(r);
}

void dv_offset_setvalue(DeviceViewer *, symbol *, DevDisplay *r, long argc, atom *argv)
{
    if (!r || argc < 1)
        return;
    // Clamped before the multiplication, so an index of 25 becomes 19 and then 304, and the result
    // fits a short.
    r->port->p_offset = (short)(16 * std::clamp(atom_getlong(argv), (t_atom_long)0, (t_atom_long)kOffsets - 1));
    changed(r);
}

void dv_textstyle(DeviceViewer *, symbol *, DevDisplay *r, long *style, long *)
{
    if (r && r->dimmed)
        *style = 2;
}

void *dv_indentlevel(DeviceViewer *, symbol *, void *) { return L(1); }

void dv_portdeleted(DeviceViewer *x, _midiportinfo *port, bool input)
{
    std::vector<DevDisplay *> &rows = input ? *x->inrows : *x->outrows;
    DevDisplay *r = row_of(x, port, input, false);
    if (!r)
        return;
    // The row leaves the data view, then the vector, and is freed last, so neither is left with a
    // dead pointer. A port without a row was ignored above.
    jdataview_deleterowfromsection(x->dv, input ? x->inputs : x->outputs, r);
    rows.erase(std::find(rows.begin(), rows.end(), r));
    object_free(r);
}

void dv_inportdeleted(DeviceViewer *x, _midiportinfo *port) { dv_portdeleted(x, port, true); }
void dv_outportdeleted(DeviceViewer *x, _midiportinfo *port) { dv_portdeleted(x, port, false); }
void dv_inportupdate(DeviceViewer *x, _midiportinfo *port)
{
    // The row holds no copy of the port's settings, so a redraw is enough to show them.
    if (DevDisplay *r = row_of(x, port, true, true))
        jdataview_redrawrow(x->dv, r);
}
void dv_outportupdate(DeviceViewer *x, _midiportinfo *port)
{
    if (DevDisplay *r = row_of(x, port, false, true))
        jdataview_redrawrow(x->dv, r);
}

void dv_newpatcherview(DeviceViewer *x, object *view) { jdataview_patchervis(x->dv, view, (object *)x); }
void dv_freepatcherview(DeviceViewer *x, object *view) { jdataview_patcherinvis(x->dv, view); }

long dv_containersizechange(DeviceViewer *x, double width, double height)
{
    _rect r;
    jbox_get_patching_rect(&x->box, &r);
    // The box keeps its corner and reaches to the container's edge: at x 10 in a width of 400 it
    // becomes 390 wide. A container smaller than the corner gives 0, not a negative size.
    r.width = std::max(0.0, width - r.x);
    r.height = std::max(0.0, height - r.y);
    jbox_set_patching_rect(&x->box, &r);
    return 1;
}

void *dv_notify(DeviceViewer *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

/* Links a colour of the data view to a named interface colour. */
void link_colour(DeviceViewer *x, const char *attr, const char *name)
{
    _jrgba on = {0, 0, 0, 1}, off = on;
    // Passes four doubles from red on, so the members of _jrgba must lie in that order without
    // gaps. When the lookup fails the data view keeps the colour it had.
    if (jcolor_getcolor(gensym(name), &on, &off) == VEK_ERR_NONE)
        object_attr_setdouble_array(x->dv, gensym(attr), 4, &on.red);
}

struct ColumnSpec {
    const char *name, *label;
    long width, min, max;
    bool hideable;
    const char *component; /* row-component and value messages' prefix, or null */
};

// Has to run after the box's attributes are set, as row height, font and font size are read from
// them just once here.
void make_dataview(DeviceViewer *x)
{
    x->dv = jdataview_new();
    jdataview_setclient(x->dv, (object *)x);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setheight(x->dv, (long)x->rowheight);
    symbol *font = jbox_get_fontname(&x->box);
    const double size = jbox_get_fontsize(&x->box);
    jdataview_setfontname(x->dv, font && *font->name ? font : systemfontsym());
    jdataview_setfontsize(x->dv, size > 0 ? size : 14);
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setheadersolidcolor(x->dv, 1);
    link_colour(x, "selectcolor", "inspector_selectedrow");
    link_colour(x, "rowcolor1", "inspector_background");
    link_colour(x, "rowcolor2", "refbar_stripe2");
    link_colour(x, "headertextcolor", "vekwindow_posttext");
    link_colour(x, "headerbgcolor", "inspector_header_background");
    link_colour(x, "headerlinecolor", "inspector_headerline");
    const ColumnSpec columns[] = {
        {"enable", "On", 40, 21, 50, false, "enable"},
        {"mappingenable", "Map", 40, 21, 50, false, "mapping"},
        {"name", "Name", 180, 50, 280, true, nullptr},
        {"abbrev", "Abbrev", 60, 30, 140, true, "abbrev"},
        {"offset", "Offset", 60, 30, 100, false, "offset"},
    };
    for (const ColumnSpec &c : columns) {
        t_jcolumn *col = jdataview_addcolumn(x->dv, gensym(c.name), nullptr);
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.min);
        jcolumn_setmaxwidth(col, c.max);
        jcolumn_sethideable(col, c.hideable);
        if (c.component) {
            char msg[64];
            // The prefix must match messages added in midisetup_initclass: enable gives
            // enable_rowcomponent and enable_setvalue, while the mappingenable column uses the
            // prefix mapping.
            snprintf(msg, sizeof msg, "%s_rowcomponent", c.component);
            jcolumn_setrowcomponentmsg(col, gensym(msg));
            snprintf(msg, sizeof msg, "%s_setvalue", c.component);
            jcolumn_setvaluemsg(col, gensym(msg), nullptr, nullptr);
        }
        if (!std::strcmp(c.name, "name") || !std::strcmp(c.name, "abbrev") || !std::strcmp(c.name, "offset")) {
            jcolumn_setcelltextstylemsg(col, VEK_SYM("textstyle"));
            jcolumn_setindentspacing(col, 5);
        }
    }
    // rows_fill adds to these sections, so they are made before dv_new calls it.
    x->inputs = jdataview_newsection(x->dv, str_tr("Inputs"), nullptr, nullptr, 1, 1);
    x->outputs = jdataview_newsection(x->dv, str_tr("Outputs"), nullptr, nullptr, 1, 1);
}

void *dv_new(symbol *, long argc, atom *argv)
{
    auto *x = (DeviceViewer *)object_alloc(s_viewer);
    if (!x)
        return nullptr;
    x->inrows = new std::vector<DevDisplay *>;
    x->outrows = new std::vector<DevDisplay *>;
    // Set before attr_args_process, so it holds when the arguments give no rowheight; setup_new
    // asks for 21.
    x->rowheight = 18;
    if (jbox_new(&x->box, 71, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_args_process(x, (short)argc, argv);
    x->sysmidi = sysmidi_getinstance();
    make_dataview(x);
    rows_fill(x, true);
    rows_fill(x, false);
    jbox_ready(&x->box);
    s_viewerinstance = x;
    return x;
}

void dv_free(DeviceViewer *x)
{
    if (s_viewerinstance == x)
        s_viewerinstance = nullptr;
    jbox_free(&x->box);
    if (x->dv) {
        rows_clear(x);
        object_free(x->dv);
    }
    delete x->inrows;
    delete x->outrows;
}

/* ---- the controller ---- */

void setup_rebuild(MidiSetup *x)
{
    // The viewer may be null, as setup_new keeps the window even when the box could not be made.
    if (!x->viewer)
        return;
    rows_clear(x->viewer);
    rows_fill(x->viewer, true);
    rows_fill(x->viewer, false);
}

void setup_notify(MidiSetup *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == VEK_SYM("sysmidi_changed") && sender == sysmidi_getinstance()) {
        setup_rebuild(x);
    } else if (msg == VEK_SYM("free") && sender == x->patcher) {
        /* the window's place: the view's while it shows, else the one the
         * view left with the patcher as it closed */
        void *view = jpatcher_get_firstview(x->patcher);
        // The attribute call allocates av for its caller, so it is freed below whichever branch
        // was taken.
        long ac = 0;
        atom *av = nullptr;
        // Used when no visible view gives the place. Without a positive width and height s_rect
        // keeps its earlier values.
        _rect closed;
        if (view && object_attr_getchar(view, VEK_SYM("visible")) &&
            object_attr_getvalueof(view, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
            for (int i = 0; i < 4; i++)
                s_rect[i] = atom_getfloat(av + i);
        else if (jpatcher_get_defrect(x->patcher, &closed), closed.width > 0 && closed.height > 0)
            s_rect[0] = closed.x, s_rect[1] = closed.y, s_rect[2] = closed.width, s_rect[3] = closed.height;
        sysmem_freeptr(av);
        object_detach_byptr(x, x->patcher);
        object_detach_byptr(x, sysmidi_getinstance());
        // Cleared before object_free, so that setup_free finds no patcher and does not free the
        // one already going away. Clearing s_instance lets midisetup_show make a new window.
        x->patcher = nullptr;
        x->viewer = nullptr;
        if (s_instance == x)
            s_instance = nullptr;
        object_free(x);
    }
}

MidiSetup *setup_new()
{
    auto *x = (MidiSetup *)object_alloc(s_setup);
    if (!x)
        return nullptr;
    x->viewer = nullptr;
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    const _rect r = {s_rect[0], s_rect[1], s_rect[2], s_rect[3]};
    jpatcher_set_defrect(x->patcher, &r);
    object_attr_setsym(x->patcher, VEK_SYM("title"), gensym_tr("MIDI Setup"));
    const double bg[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(x->patcher, VEK_SYM("bgcolor"), 4, bg);
    object_attr_setchar(x->patcher, VEK_SYM("presentation"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("cansave"), 0);
    object_attr_setsym(x->patcher, VEK_SYM("toolbarid"), VEK_SYM(""));
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("enablevscroll"), 0);
    object_attach_byptr_register(x, x->patcher, VEK_SYM("nobox"));
    object_attach_byptr_register(x, sysmidi_getinstance(), VEK_SYM("nobox"));
    // Creating the box runs dv_new, which builds the table and reads the port lists. The box
    // starts at the window's full size, and dv_containersizechange fits it to later sizes.
    _jbox *box = newobject_sprintf(x->patcher,
                                   "@vekclass deviceviewer @patching_rect %.6f %.6f %.6f %.6f @fontname \"%s\" "
                                   "@fontsize 14. @rowheight 21. @frgba .87 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
                                   0.0, 0.0, s_rect[2], s_rect[3], systemfontsym()->name);
    x->viewer = box ? (DeviceViewer *)jbox_get_object(box) : nullptr;
    if (!x->viewer)
        object_error(x, "could not make deviceviewer");
    return x;
}

void setup_free(MidiSetup *x)
{
    if (x->patcher) {
        _jpatcher *p = x->patcher;
        // Reached with a patcher when the controller goes first. It stops listening before the
        // patcher is freed, so setup_notify is not called back to free x a second time.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

} // namespace

VEK_BEGIN_C

void midisetup_initclass(void)
{
    // s_setup is the last of the three classes to be assigned and so marks the work as done;
    // repeated calls do nothing.
    if (s_setup)
        return;
    jdataview_initclass();
    s_devdisplay = class_new("devdisplay", nullptr, nullptr, sizeof(DevDisplay), nullptr, ATOM_CANT, 0L);
    class_addmethod(s_devdisplay, (method)method_false, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_devdisplay);

    s_viewer = class_new("deviceviewer", (method)dv_new, (method)dv_free, sizeof(DeviceViewer), nullptr, ATOM_GIMME,
                         0L);
    jbox_initclass(s_viewer, 0);
    // The casts drop the parameter types, so each handler's signature must match what the sender
    // of its message passes; the compiler cannot check it.
    const std::pair<method, const char *> cant[] = {
        {(method)dv_notify, "notify"},
        {(method)dv_newpatcherview, "newpatcherview"},
        {(method)dv_freepatcherview, "freepatcherview"},
        {(method)dv_getcelltext, "getcelltext"},
        {(method)dv_getcellvalue, "getcellvalue"},
        {(method)dv_getcellmenu, "getcellmenu"},
        {(method)dv_enable_rowcomponent, "enable_rowcomponent"},
        {(method)dv_enable_setvalue, "enable_setvalue"},
        {(method)dv_abbrev_rowcomponent, "abbrev_rowcomponent"},
        {(method)dv_abbrev_setvalue, "abbrev_setvalue"},
        {(method)dv_offset_rowcomponent, "offset_rowcomponent"},
        {(method)dv_offset_setvalue, "offset_setvalue"},
        {(method)dv_mapping_rowcomponent, "mapping_rowcomponent"},
        {(method)dv_mapping_setvalue, "mapping_setvalue"},
        {(method)dv_textstyle, "textstyle"},
        {(method)dv_inportdeleted, "inportdeleted"},
        {(method)dv_outportdeleted, "outportdeleted"},
        {(method)dv_inportupdate, "inportupdate"},
        {(method)dv_outportupdate, "outportupdate"},
        {(method)dv_indentlevel, "getcellindentlevel"},
    };
    for (const auto &m : cant)
        class_addmethod(s_viewer, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(s_viewer, (method)dv_containersizechange, "containersizechange", ATOM_CANT, 0L);
    class_addattr(s_viewer, attr_offset_new("rowheight", VEK_SYM("float64"), 0, nullptr, nullptr,
                                            (long)offsetof(DeviceViewer, rowheight)));
    class_attr_addattr_parse(s_viewer, "rowheight", "default", VEK_SYM("float64"), 0, "18");
    class_attr_addattr_parse(s_viewer, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), s_viewer);

    s_setup = class_new("midisetup", nullptr, (method)setup_free, sizeof(MidiSetup), nullptr, ATOM_CANT, 0L);
    class_addmethod(s_setup, (method)setup_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_setup);
}

void midisetup_show(void)
{
    midisetup_initclass();
    if (!s_instance)
        s_instance = setup_new();
    if (s_instance && s_instance->patcher)
        object_method(s_instance->patcher, VEK_SYM("front"));
}

void midisetup_invalidate(void)
{
    if (s_instance && s_instance->viewer)
        jbox_redraw(&s_instance->viewer->box);
}

// Both getters give null while no window is open, and what they return goes with the window, so it
// should not be kept.
void *midisetup_getpatcher(void) { return s_instance ? s_instance->patcher : nullptr; }
void *midisetup_getviewer(void) { return s_instance ? s_instance->viewer : nullptr; }

// rect must have room for four doubles. Moving an open window does not show here, as s_rect is
// written when the window closes.
void midisetup_getdefaultrect(double *rect) { std::copy(s_rect, s_rect + 4, rect); }

void vekmidisetup_register(void)
{
    class_extend(&vek_vek_extensions, "ui/midisetup: midisetup", [](vekclass *c) {
        // The plus turns the lambda into a plain function pointer, which the cast to method needs.
        class_addmethod(c, (method) + [](void *) { midisetup_show(); }, "midisetup", 0L);
    });
    // Starts from the table midiobj_ui returns and replaces two entries, so the others go back as
    // they were.
    t_midiobj_ui ui = vekobj::midiobj_ui();
    ui.setup_show = midisetup_show;
    ui.setup_invalidate = midisetup_invalidate;
    midiobj_set_ui(&ui);
}

VEK_END_C
