/* The colour well box "colorwell": a swatch of its "color" (or of its
 * fill when "isfillattr" is set) that opens the colour popup under itself
 * when clicked in a locked view. The popup talks to it by message and
 * attribute; the well passes what changed on to its clients:
 *   "colorchange"          data: an atom array of the colour (r g b a)
 *   "colorchange_dynamic"  data: the named colour's id
 *   "colorwell_begintransaction", "colorwell_endtransaction"
 *   "popuphiding"          the popup closes.
 * The popup's picker opens the colour panel for the well. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "graphics/colorattr.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "style/fillcodec.h"
#include "ui/colour/colorpanel.h"

#include <cstddef>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// The framework's box and object calls take a pointer to the whole struct as a pointer to its
// header, so box has to stay the first field. colorwell_initclass registers many of the other
// fields by byte offset and type name, which means a field whose type changes here needs its
// registration changed too.
struct t_colorwell {
    _jbox box;
    outlet *out;
    _jrgba color, color1, color2, pickercolor, bgcolor;
    char filltype, isfillattr, dynamiccolor_on, dynamiccolor_fillgradient, dynamicenabled, draggable;
    symbol *captiontext, *colorattrname, *stylemapname, *dynamiccolor, *preview, *dragrole;
    // The record that "get" hands out. It is kept apart from the colour fields: updatecolor
    // rewrites its gradient flag and colours from them, while "set" replaces it whole.
    _fillspec fill;
    object *proxy;            /* the colour panel's proxy while the well uses the panel */
};

// Null until colorwell_initclass has finished; colorwell_new allocates from it.
vekclass *s_class;

void *colorwell_new(symbol *, long argc, atom *argv)
{
    // The defaults run before jbox_new because a failure there frees the object, and
    // colorwell_free then reads proxy, which must already be null. The outlet comes next and the
    // saved attributes last, so values from the dictionary win over the defaults.
    return colorpopup::new_box<t_colorwell>(
        s_class, argc, argv, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH,
        [](t_colorwell *x) {
            x->color = x->color1 = {1, 1, 1, 1};
            x->color2 = x->pickercolor = {0, 0, 0, 1};
            x->bgcolor = {0, 0, 0, 1};
            x->filltype = x->isfillattr = x->dynamiccolor_on = x->dynamiccolor_fillgradient = x->dynamicenabled = 0;
            x->draggable = 1;
            // Symbol fields start as the empty symbol rather than null, and the message handlers
            // below keep to that by replacing a null name with it.
            x->captiontext = x->colorattrname = x->stylemapname = x->dynamiccolor = x->preview = x->dragrole =
                gensym("");
            x->fill = _fillspec{};
            x->proxy = nullptr;
        },
        [](t_colorwell *x) { x->out = outlet_new(x, nullptr); });
}

// Whatever still points back at the well goes first: the proxy, whose callback has x as its user
// data, then the popup, if this well owns it. A popup opened by another well is left alone. The
// box goes last.
void colorwell_free(t_colorwell *x)
{
    if (x->proxy) {
        colorpanel_enable(x->proxy, nullptr, 0);
        object_free(x->proxy);
    }
    if (object *p = colorpopup_current(); p && colorpopup::popup_owner(p) == (object *)x)
        object_free(p);
    jbox_free(&x->box);
}

// Sends the same four numbers twice: to clients as an atom array, and out of the outlet as a list.
// The array belongs to this function and is freed straight after the notification, so a client
// must copy what it wants to keep.
void tell_color(t_colorwell *x, const _jrgba &c)
{
    atom a[4];
    atom_setfloat(a, c.red), atom_setfloat(a + 1, c.green), atom_setfloat(a + 2, c.blue), atom_setfloat(a + 3, c.alpha);
    _atomarray *arr = atomarray_new(4, a);
    object_notify(x, sym("colorchange"), arr);
    object_free(arr);
    outlet_list(x->out, nullptr, 4, a);
}

// Fewer than four atoms are ignored and extra ones are not read. With filltype and isfillattr both
// set, "updatecolor 1 0 0 1" leaves color alone and rebuilds the fill as a gradient from color1
// and color2; otherwise color and the fill both become plain red. Clients are told 1 0 0 1 in
// either case.
void colorwell_updatecolor(t_colorwell *x, symbol *, long ac, atom *av)
{
    if (ac < 4)
        return;
    const _jrgba c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    if (x->filltype && x->isfillattr) {
        x->fill.isgradient = 1;
        x->fill.color1 = x->color1;
        x->fill.color2 = x->color2;
    } else {
        x->color = c;
        x->fill.isgradient = 0;
        x->fill.color = c;
    }
    jbox_redraw(&x->box);
    tell_color(x, c);
}

// Records the name and switches the dynamic state on without touching color or the fill.
void colorwell_updatecolor_dynamic(t_colorwell *x, symbol *id)
{
    x->dynamiccolor = id ? id : gensym("");
    x->dynamiccolor_on = 1;
    jbox_redraw(&x->box);
    object_notify(x, sym("colorchange_dynamic"), id);
}

void colorwell_colornotify(t_colorwell *x, symbol *what) { object_notify(x, what, nullptr); }
/* The colour panel's colours: each one is the well's "pickercolor", one
 * gesture between a begin and an end of a transaction. */
void panel_colour(void *userdata, long type, _jrgba *colour)
{
    // Type 1 starts a gesture, 2 continues it and 3 ends it. The begin notification precedes the
    // first colour, so that change falls inside the transaction. The colour is set through the
    // attribute, not written to the field, and only pickercolor changes here.
    auto *x = (t_colorwell *)userdata;
    if (type == 1)
        object_notify(x, sym("colorwell_begintransaction"), nullptr);
    if ((type == 1 || type == 2) && colour) {
        const double v[4] = {colour->red, colour->green, colour->blue, colour->alpha};
        object_attr_setdouble_array(x, sym("pickercolor"), 4, v);
    }
    if (type == 3)
        object_notify(x, sym("colorwell_endtransaction"), nullptr);
}

/* "picker" with 1 opens the colour panel on the colour; with 0 shows the
 * colour in the panel when the well holds it. */
void colorwell_picker(t_colorwell *x, symbol *, long ac, atom *av)
{
    if (ac < 5)
        return;
    // Atom 0 is the open flag and atoms 1 to 4 are the colour, hence the minimum of five.
    _jrgba c = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    const bool open = atom_getlong(av) != 0;
    // The proxy is made on the first opening and reused until the well is freed.
    if (open && !x->proxy)
        x->proxy = colorproxy_new(panel_colour, x);
    // Without the open flag, the colour goes to the panel only while this well's proxy is the
    // attached one, so a panel serving another owner keeps its colour.
    if (x->proxy && (open || colorpanel_attachedproxy() == x->proxy))
        colorpanel_enable(x->proxy, &c, open ? 1 : 0);
}

// dynamicenabled is set even when on is 0: it makes later clicks open the popup with
// COLORPOPUP_DYNAMIC, while dynamiccolor_on says whether a named colour is in use. Unlike
// updatecolor_dynamic, this notifies no client.
void colorwell_enabledynamiccolor(t_colorwell *x, symbol *name, long on)
{
    x->dynamicenabled = 1;
    x->dynamiccolor = name ? name : gensym("");
    x->dynamiccolor_on = on ? 1 : 0;
}

/* "get": the well's fill record. */
void colorwell_get(t_colorwell *x, _fillspec *fs)
{
    if (fs)
        *fs = x->fill;
}

/* "set": a fill record, and whether to keep its colours. */
void colorwell_set(t_colorwell *x, const _fillspec *fs, long store)
{
    if (!fs)
        return;
    x->fill = *fs;
    // With store 0 only the fill record changes; filltype and the colours stay, and the next
    // updatecolor writes them over the record's own.
    if (store) {
        x->filltype = fs->isgradient ? 1 : 0;
        x->color = fs->color;
        x->color1 = fs->color1;
        x->color2 = fs->color2;
    }
    jbox_redraw(&x->box);
}

void colorwell_paint(t_colorwell *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->color);
    // Drawing is relative to the box's own corner, so only the size of r is used.
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void colorwell_mousedown(t_colorwell *x, object *view, _pt, long)
{
    if (!view || !patcherview_get_locked(view))
        return;
    _rect r;
    jbox_get_rect_for_view(&x->box, view, &r);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    const _rect screen = {sx, sy, r.width, r.height};
    // Captions are always asked for. A well with isfillattr and dynamicenabled set, for example,
    // passes 0x01 | 0x08 | 0x10 = 0x19.
    const long flags = COLORPOPUP_CAPTIONS | (x->isfillattr ? COLORPOPUP_FILL : 0) |
                       (x->dynamicenabled ? COLORPOPUP_DYNAMIC : 0) |
                       (x->dynamiccolor_fillgradient ? COLORPOPUP_GRADIENT_ON_LEAVE : 0);
    colorpopup_open((object *)x, 0, flags, view, &screen);
}

} // namespace

namespace colorpopup {

// Later calls return at once, since s_class is set as the last step.
void colorwell_initclass()
{
    if (s_class)
        return;
    vekclass *c = class_new("colorwell", (method)colorwell_new, (method)colorwell_free, sizeof(t_colorwell), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    for (auto [n, off] : {std::pair<const char *, size_t>{"color", offsetof(t_colorwell, color)},
                          {"color1", offsetof(t_colorwell, color1)},
                          {"color2", offsetof(t_colorwell, color2)},
                          {"pickercolor", offsetof(t_colorwell, pickercolor)},
                          {"bgcolor", offsetof(t_colorwell, bgcolor)}}) {
        // Each colour is exposed as four float64 values at the field's offset, which relies on
        // _jrgba being four doubles in a row.
        class_addattr(c, attr_offset_array_new(n, sym("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba, -1,
                                               (long)off));
        class_attr_addattr_parse(c, n, "style", sym("symbol"), 0, "rgba");
    }
    // These fields are declared char to match the attribute type. dynamicenabled is not among
    // them: only the enabledynamiccolor message turns it on.
    for (auto [n, off] : {std::pair<const char *, size_t>{"filltype", offsetof(t_colorwell, filltype)},
                          {"isfillattr", offsetof(t_colorwell, isfillattr)},
                          {"dynamiccolor_on", offsetof(t_colorwell, dynamiccolor_on)},
                          {"dynamiccolor_fillgradient", offsetof(t_colorwell, dynamiccolor_fillgradient)},
                          {"draggable", offsetof(t_colorwell, draggable)}})
        class_addattr(c, attr_offset_new(n, sym("char"), 0, nullptr, nullptr, (long)off));
    for (auto [n, off] : {std::pair<const char *, size_t>{"captiontext", offsetof(t_colorwell, captiontext)},
                          {"colorattrname", offsetof(t_colorwell, colorattrname)},
                          {"stylemapname", offsetof(t_colorwell, stylemapname)},
                          {"dynamiccolor", offsetof(t_colorwell, dynamiccolor)},
                          {"preview", offsetof(t_colorwell, preview)},
                          {"dragrole", offsetof(t_colorwell, dragrole)}})
        class_addattr(c, attr_offset_new(n, sym("symbol"), 0, nullptr, nullptr, (long)off));
    class_addmethod(c, (method)colorwell_updatecolor, "updatecolor", ATOM_GIMME, 0L);
    // ATOM_CANT marks methods that take raw C arguments, which must be called from code with
    // exactly the parameters declared above.
    class_addmethod(c, (method)colorwell_updatecolor_dynamic, "updatecolor_dynamic", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_colornotify, "colornotify", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_picker, "picker", ATOM_GIMME, 0L);
    class_addmethod(c, (method)colorwell_enabledynamiccolor, "enabledynamiccolor", ATOM_SYM, ATOM_LONG, 0L);
    class_addmethod(c, (method)colorwell_set, "set", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_get, "get", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_mousedown, "mousedown", ATOM_CANT, 0L);
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace colorpopup
