/* The colour well box (see the header). */
#include "ui/colour/colorwell.h"
#include "ui/colour/boxdrag.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/colorattr.h"
#include "graphics/fillsource_juce.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/svg.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/dictionary.h"
#include "kernel/registry.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/colour/colorpanel.h"

#include <cstddef>

namespace {

// Implements the swatch as a box object paired with a JUCE component. Mouse events on the
// component send the box messages by name; a click ends in showpopup, which builds the popup and
// passes it the box's screen position. Colours come back through updatecolor, set and dynamiccolor
// into the box's fill record, while the colour panel reports through changecallback, which writes
// pickercolor and leaves fill alone. The component keeps its own copy of the fill, refreshed by
// setFill. The popup, proxy and view pointers can go null during a call or notification, so they
// are tested before use.
struct t_colorwell {
    _jbox box;
    // Becomes null by itself when the component is deleted, which is why callers go through
    // component_of. The well owns this heap-allocated SafePointer, not the component it points to.
    juce::Component::SafePointer<ColorWellComponent> *component;
    object *view;            /* the view the well is attached to */
    symbol *colorattrname;   /* also "label" */
    object *proxy;           /* the colour panel's proxy while the well uses the panel */
    long popupoffset;
    symbol *preview;
    _jrgba bgcolor, pickercolor;
    // The stored value of the well. The color, color1, color2, proportion, angle and filltype
    // attributes are registered as offsets into this record.
    _fillspec fill;
    symbol *dragrole;
    char draggable, isfillattr;
    symbol *captiontext;
    object *caption;
    object *captionview;
    object *popup;
    symbol *stylemapname;
    // Milliseconds from now_ms, written by popup_gone and read by showColorPopup to ignore a click
    // that comes too soon after closing.
    double popupclosetime;
    // In canvas coordinates, not screen ones: showpopup and colorwell_notify both store the canvas
    // result of screen_rect here.
    _rect lastpopuprect;
    char enable, dynamiccolor_enable;
    symbol *dynamiccolor;
    // While dynamiccolor_on is set, the value stands for the name in dynamiccolor; updatecolor and
    // set clear it because they bring a literal colour.
    char dynamiccolor_on, dynamiccolor_fillgradient;
    outlet *out;
};

vekclass *s_class;


ColorWellComponent *component_of(t_colorwell *x) { return x->component ? x->component->getComponent() : nullptr; }

void set_active(t_colorwell *x, bool on)
{
    if (ColorWellComponent *c = component_of(x))
        c->setActive(on);
}

double now_ms() { return (double)juce::Time::currentTimeMillis(); }

// Sends red, green, blue, alpha in that order as floats; an opaque red leaves the outlet as 1. 0.
// 0. 1.
void tell_colour(t_colorwell *x, const _jrgba &c)
{
    atom a[4];
    atom_setfloat(a, c.red), atom_setfloat(a + 1, c.green), atom_setfloat(a + 2, c.blue), atom_setfloat(a + 3, c.alpha);
    outlet_list(x->out, nullptr, 4, a);
}

void forget_popup(t_colorwell *x) { x->popup = nullptr; }

/* Lets go of the colour panel: stops its tracking and detaches the proxy when it is the attached one. */
void drop_proxy(t_colorwell *x)
{
    object *p = x->proxy;
    if (!p)
        return;
    // Cleared before the calls below, so a type 4 callback arriving while the panel is being
    // disabled finds no proxy and can't queue a second free of it.
    x->proxy = nullptr;
    if (!g_vek_testing_dialogsuppress)
        colorpanel_enable(p, nullptr, 0);
    object_free(p);
}

// Runs when the popup is hiding or being freed by someone else, so it drops the pointer without
// freeing the object. The proxy goes too, since the panel was serving that popup session; the
// closing time feeds the delay in showColorPopup.
void popup_gone(t_colorwell *x)
{
    forget_popup(x);
    x->popupclosetime = now_ms();
    drop_proxy(x);
}

// Callback given to colorproxy_new, with the well as userdata. Types 1 and 3 open and close a
// transaction and then still apply a colour if one came along; type 4 ends the session and returns
// before the colour is looked at; other types just deliver a colour.
void changecallback(void *userdata, long type, _jrgba *colour)
{
    auto *x = (t_colorwell *)userdata;
    if (type == 1)
        object_notify(x, VEK_SYM("colorwell_begintransaction"), nullptr);
    else if (type == 3)
        object_notify(x, VEK_SYM("colorwell_endtransaction"), nullptr);
    else if (type == 4) {
        object_notify(x, VEK_SYM("colorwell_stop"), nullptr);
        set_active(x, false);
        if (object *p = x->proxy) { /* the panel let go: freed once its notification is over */
            // Cleared at once although the free is deferred, so a later make_proxy creates a new
            // proxy instead of reusing one that is waiting to be freed.
            x->proxy = nullptr;
            defer_low(p, (method)object_free, nullptr, 0, nullptr);
        }
        return;
    }
    if (colour) {
        atom a[4];
        atom_setfloat(a, colour->red), atom_setfloat(a + 1, colour->green);
        atom_setfloat(a + 2, colour->blue), atom_setfloat(a + 3, colour->alpha);
        // Goes to pickercolor, not to color: the well's fill stays as it was until a message such
        // as updatecolor changes it.
        object_attr_setvalueof(x, VEK_SYM("pickercolor"), 4, a);
    }
}

// Creates the proxy on first need and keeps it for later calls, so picker and updatecolor share
// one proxy until drop_proxy or a type 4 callback lets it go.
void make_proxy(t_colorwell *x)
{
    if (!x->proxy)
        x->proxy = colorproxy_new(changecallback, x);
}

/* The box's rectangle in a view, its top-left corner in screen coordinates. */
bool screen_rect(t_colorwell *x, object *view, _rect *canvas, _rect *screen)
{
    // On failure the caller's screen rectangle is left untouched, so showpopup starts with zeros
    // and still has defined values to send.
    if (!view || jbox_get_rect_for_view(&x->box, view, canvas) != VEK_ERR_NONE)
        return false;
    double fx = 0, fy = 0;
    // Only the corner is converted, and the casts to long then cut it towards zero, so 120.7
    // becomes 120. Width and height remain in canvas units.
    patcherview_canvas_to_screen(view, canvas->x, canvas->y, &fx, &fy);
    *screen = {(double)(long)fx, (double)(long)fy, canvas->width, canvas->height};
    return true;
}

void *colorwell_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_colorwell *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Fields get their values before jbox_new, because object_alloc's result may be handed to
    // object_free on failure and colorwell_free reads component, view, proxy, popup and caption.
    x->component = nullptr;
    x->view = x->proxy = x->caption = x->captionview = x->popup = nullptr;
    x->colorattrname = VEK_SYM("color");
    x->popupoffset = 4;
    x->preview = x->dragrole = x->captiontext = x->dynamiccolor = VEK_SYM("");
    x->stylemapname = nullptr;
    x->bgcolor = x->pickercolor = {0, 0, 0, 0};
    x->fill = _fillspec{};
    x->draggable = x->isfillattr = x->dynamiccolor_enable = x->dynamiccolor_on = x->dynamiccolor_fillgradient = 0;
    x->enable = 1;
    x->popupclosetime = 0;
    x->lastpopuprect = {0, 0, 0, 0};
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    x->caption = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("caption"));
    // Applied after the defaults above, so attributes present in the dictionary replace them, and
    // before jbox_ready, so the box is announced as ready with its final values.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The proxy goes first because its callback holds this well as userdata. The view is detached
// next, while the well is still whole, and the box part is freed after the objects that the well
// made.
void colorwell_free(t_colorwell *x)
{
    drop_proxy(x);
    if (x->view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
    if (object *p = x->popup) {
        // Cleared before the free, so a "free" notice from the popup no longer matches x->popup
        // and colorwell_notify doesn't run popup_gone during teardown.
        x->popup = nullptr;
        object_free(p);
    }
    if (x->caption)
        object_free(x->caption);
    x->caption = nullptr;
    jbox_free(&x->box);
    // Deletes the SafePointer holder; the component itself is not deleted by this line.
    delete x->component;
    x->component = nullptr;
}

/* ---- messages ---- */

void colorwell_showpopup(t_colorwell *x)
{
    if (object *p = x->popup) {
        x->popup = nullptr;
        object_free(p);
        return;
    }
    // Bits 1 and 2 are always set; the box's options add 8, 16 and 32. A fill well with dynamic
    // colours enabled but without gradients for them passes 3 + 8 + 16 = 27.
    const long flags = 3 | (x->isfillattr ? 8 : 0) | (x->dynamiccolor_enable ? 16 : 0) |
                       (x->dynamiccolor_fillgradient ? 32 : 0);
    atom args[3];
    atom_setobj(args, x);
    atom_setlong(args + 1, x->popupoffset);
    atom_setlong(args + 2, flags);
    object *popup = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("colorpopup"), 3, args);
    if (!popup)
        return;
    auto *patcher = (_jpatcher *)jbox_get_patcher(&x->box);
    object *view = patcher ? (object *)jpatcher_get_firstview(patcher) : nullptr;
    _rect canvas = {0, 0, 0, 0}, screen = {0, 0, 0, 0};
    if (screen_rect(x, view, &canvas, &screen))
        x->lastpopuprect = canvas;
    // Stored before "show" is sent, so a hiding or free notice that arrives during that call is
    // recognised as this popup's. Such a notice nulls x->popup, and the comparison after the call
    // then skips the announcement and the active state.
    x->popup = popup;
    atom show[6];
    atom_setobj(show, view);
    atom_setobj(show + 1, x->captionview);
    atom_setfloat(show + 2, screen.x), atom_setfloat(show + 3, screen.y);
    atom_setfloat(show + 4, screen.width), atom_setfloat(show + 5, screen.height);
    typedmess(popup, VEK_SYM("show"), 6, show);
    if (x->popup != popup)
        return; /* gone while showing */
    object_notify(x, VEK_SYM("popupshowing"), nullptr);
    set_active(x, true);
}

// Handles notices from the popup, the view and the well itself, then passes them on to
// jbox_notify. The one exception is the popup's own "free", which returns early. Attribute changes
// matter here only while a popup is open; without one they go straight to jbox_notify.
void colorwell_notify(t_colorwell *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        set_active(x, false);
        if (sender && sender == x->popup) {
            popup_gone(x);
            return;
        }
        // The view is dying, so the pointer is dropped without a detach; a later colorwell_free or
        // patcherview_vis then won't call object_detach_byptr on it.
        if (sender && sender == x->view)
            x->view = nullptr;
    } else if (msg == VEK_SYM("popuphiding")) {
        // The popup may be identified as sender or as data. popup_gone runs first and nulls
        // x->popup, so a repeated hiding notice fails this test and does nothing more.
        if (x->popup && (sender == x->popup || data == x->popup)) {
            popup_gone(x);
            set_active(x, false);
            jbox_redraw(&x->box);
        }
    } else if (msg == VEK_SYM("attr_modified") && x->popup && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (sender && sender == x->view && (name == VEK_SYM("rect") || name == VEK_SYM("visiblecanvasrect"))) {
            _rect canvas, screen;
            if (screen_rect(x, x->view, &canvas, &screen) && canvas.x != x->lastpopuprect.x) {
                x->lastpopuprect = canvas;
                atom a[4];
                atom_setfloat(a, screen.x), atom_setfloat(a + 1, screen.y);
                atom_setfloat(a + 2, screen.width), atom_setfloat(a + 3, screen.height);
                typedmess(x->popup, VEK_SYM("updateviewrect"), 4, a);
            }
        } else if (sender == x && name == VEK_SYM("color")) {
            object_notify(x, VEK_SYM("colorchanged"), nullptr);
        }
    }
    jbox_notify(&x->box, s, msg, sender, data);
}

// The well follows one view at a time: a newly visible view replaces the attached one, and a
// repeat for the same view is ignored so it isn't attached twice. The attachment is what brings
// the view's rect changes to colorwell_notify.
void colorwell_patcherview_vis(t_colorwell *x, object *view)
{
    if (!view || view == x->view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    x->view = view;
}

// A null view means whichever is attached. A different view going away is ignored, so the current
// attachment stays in place.
void colorwell_patcherview_invis(t_colorwell *x, object *view)
{
    if (!x->view || (view && view != x->view))
        return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// Makes a component for the view and points the well at it. With several views the newest
// component wins: setFill and setActive calls from the well reach that one and not the earlier
// ones.
void colorwell_newpatcherview(t_colorwell *x, object *view)
{
    if (!view)
        return;
    // Built before the old holder is deleted; its constructor reads bgcolor, fill and preview from
    // the well, so those must already be set.
    auto *c = new ColorWellComponent((object *)x);
    delete x->component;
    x->component = new juce::Component::SafePointer<ColorWellComponent>(c);
    c->setFill(x->fill);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
}

// Forgets the component without deleting it, whichever view is passed. component_of then gives
// null, and later colour changes update the stored fill alone.
void colorwell_freepatcherview(t_colorwell *x, object *)
{
    delete x->component;
    x->component = nullptr;
}

// Opens or updates the panel through the proxy. Without a colour it starts from the stored fill
// colour. When dialogs are suppressed the panel call is skipped, but the proxy is still made and
// the well still becomes active.
void colorwell_picker(t_colorwell *x, long show, _jrgba *colour)
{
    make_proxy(x);
    _jrgba c = colour ? *colour : x->fill.color;
    if (!g_vek_testing_dialogsuppress)
        colorpanel_enable(x->proxy, &c, show);
    set_active(x, true);
}

// Takes a literal colour, replacing fill.color and keeping the record's gradient fields. The order
// matters: the record and component are updated before the notification, so a client that reads
// back with "get" sees the new colour, and the outlet follows the notification.
void colorwell_updatecolor(t_colorwell *x, _jrgba *colour)
{
    if (!colour)
        return;
    x->fill.color = *colour;
    x->dynamiccolor_on = 0;
    if (ColorWellComponent *c = component_of(x))
        c->setFill(x->fill);
    object_notify(x, VEK_SYM("colorchange"), &x->fill);
    tell_colour(x, *colour);
    make_proxy(x);
    // Passes the new colour on to the panel with 0 as the show argument, where picker passes its
    // caller's value.
    if (!g_vek_testing_dialogsuppress && x->proxy)
        colorpanel_enable(x->proxy, colour, 0);
    set_active(x, true);
}

// Switches the well to a named colour. Repeating the name already in force is dropped without a
// notification, but the same name is announced again if a literal colour has cleared
// dynamiccolor_on in between. fill.color isn't touched here.
void colorwell_updatecolor_dynamic(t_colorwell *x, symbol *name)
{
    if (name == x->dynamiccolor && x->dynamiccolor_on)
        return;
    x->dynamiccolor = name ? name : VEK_SYM("");
    x->dynamiccolor_on = 1;
    object_notify(x, VEK_SYM("colorchange_dynamic"), x->dynamiccolor);
}

// Without store, the fill reaches the component but not the record, so "get" keeps returning the
// earlier value. A null fill still clears dynamiccolor_on before returning.
void colorwell_set(t_colorwell *x, const _fillspec *fill, long store, long notify)
{
    x->dynamiccolor_on = 0;
    if (!fill)
        return;
    if (ColorWellComponent *c = component_of(x))
        c->setFill(*fill);
    if (store)
        x->fill = *fill;
    if (notify)
        object_notify(x, VEK_SYM("colorchanged"), nullptr);
}

void colorwell_get(t_colorwell *x, _fillspec *fill)
{
    if (fill)
        *fill = x->fill;
}

void colorwell_colornotify(t_colorwell *x, symbol *name)
{
    if (name)
        object_notify(x, name, nullptr);
}

// Shows the caption text over the box, or does nothing when there is no caption object or no text.
void colorwell_showcaption(t_colorwell *x)
{
    if (!x->caption || !x->captiontext || !*x->captiontext->name)
        return;
    _rect r = {0, 0, 0, 0}, viewrect = {0, 0, 0, 0};
    jbox_get_patching_rect(&x->box, &r);
    if (x->captionview) {
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(x->captionview, VEK_SYM("rect"), 4, v);
        viewrect = {v[0], v[1], v[2], v[3]};
    }
    // Shifts the box by the view's origin and lets the height run to the view's bottom edge. A box
    // at 10, 40 and 50 wide, in a view rect of 100, 200, 300, 150, gives 110, 240, 50, 110.
    const _rect place = {r.x + viewrect.x, r.y + viewrect.y, r.width, viewrect.height - r.y};
    _jrgba bg = {0, 0, 0, 1}, off;
    jcolor_getcolor(VEK_SYM("formatpalette_background"), &bg, &off);
    object_method(x->caption, VEK_SYM("show"), x->captionview, &place, x->captiontext->name, nullptr, &bg, (void *)1,
                  (void *)1);
}

void colorwell_hidecaption(t_colorwell *x)
{
    if (x->caption)
        object_method(x->caption, VEK_SYM("hide"));
}

// Expects four colour numbers, a name and a flag; "0.2 0.4 0.6 1. accent 1" sets that colour,
// names it accent and turns dynamiccolor_on on. Shorter lists are ignored whole. The popup is told
// last, when the fields it may read back are final.
void colorwell_dynamiccolor(t_colorwell *x, symbol *, long argc, atom *argv)
{
    if (argc < 6 || !argv)
        return;
    object_attr_setvalueof(x, VEK_SYM("color"), 4, argv);
    x->dynamiccolor = atom_getsym(argv + 4);
    x->dynamiccolor_on = atom_getlong(argv + 5) != 0;
    if (x->popup)
        object_method(x->popup, VEK_SYM("update_dynamic"));
}

// Makes the dynamic option available, which adds 16 to the flags of the next popup, and then sets
// the name and state through their attributes. A popup already open keeps the flags it was made
// with.
void colorwell_enabledynamiccolor(t_colorwell *x, symbol *name, long on)
{
    x->dynamiccolor_enable = 1;
    object_attr_setsym(x, VEK_SYM("dynamiccolor"), name ? name : VEK_SYM(""));
    object_attr_setchar(x, VEK_SYM("dynamiccolor_on"), on ? 1 : 0);
}

// Checks the class name before the cast, so a null box or one of another class gives null instead
// of being read as a t_colorwell. The component's methods rely on this and do nothing on null.
t_colorwell *well_of(object *box)
{
    return box && object_classname(box) == VEK_SYM("colorwell") ? (t_colorwell *)box : nullptr;
}

} // namespace

/* ---- the component ---- */

ColorWellComponent::ColorWellComponent(object *b) : box(b)
{
    setMouseClickGrabsKeyboardFocus(false);
    if (t_colorwell *x = well_of(b)) {
        background = juce_color_from_jrgba(x->bgcolor);
        fill = x->fill;
    }
    getPreview();
}

ColorWellComponent::~ColorWellComponent() = default;

void ColorWellComponent::setActive(bool a)
{
    if (a == active)
        return;
    active = a;
    repaint();
}

void ColorWellComponent::setFill(const _fillspec &f)
{
    fill = f;
    repaint();
}

void ColorWellComponent::getPreview()
{
    t_colorwell *x = well_of(box);
    if (!x || !x->preview || !*x->preview->name)
        return;
    const juce::String name = "cp_" + juce::String::fromUTF8(x->preview->name) + ".svg";
    t_jsvg *loaded = nullptr;
    jsvg_load_cached(gensym(name.toRawUTF8()), &loaded);
    if (loaded)
        preview = loaded;
}

// Draws from two sources: the plain colour comes from the well's record, while a gradient comes
// from the component's own copy in fill. With no preview drawing it paints a circle and returns;
// otherwise it recolours a copy of the SVG.
void ColorWellComponent::paint(juce::Graphics &g)
{
    t_colorwell *x = well_of(box);
    if (!x)
        return;
    const int h = getHeight();
    // Leaves a 3 pixel margin on both sides: a height of 24 gives a circle of 18, from 3 to 21.
    const float s = (float)(h - 6);
    _jrgba cj = x->fill.color, off;
    if (!x->enable)
        jcolor_getcolor(VEK_SYM("toolbar_disabled_inactive"), &cj, &off);
    const juce::Colour c = juce_color_from_jrgba(cj);
    juce::Colour d = c;
    // Darkens only for a press in the left two thirds or so: at a width of 100, a press at x 60
    // counts and one at 70 doesn't. c stays undarkened because the translucency test below needs
    // the real colour.
    if (isMouseButtonDown() && mouseDownX <= 0.67 * getWidth())
        d = d.darker(0.5f);
    if (!preview) {
        if (x->isfillattr) {
            juce::FillType type;
            jgraphics_filltype_from_fillspec(&fill, 0, 0, s, s, &type);
            g.setFillType(type);
        } else {
            g.setColour(d);
        }
        g.fillEllipse(3, 3, s, s);
        return;
    }
    if (active) {
        g.setColour(background.darker(0.4f));
        g.fillRect(0, 0, h, h);
    }
    _dictionary *forblack = nullptr;
    // Translucency is tested before isfillattr, so a see-through colour gets the split drawing
    // even on a fill well. Half-transparent red gives about 0.5 0 0 over black and 1 0.5 0.5 over
    // white; the gradient points at 0.49 and 0.51 make the border between the two halves nearly
    // sharp.
    if (c.getFloatAlpha() != 1.0f) {
        const juce::Colour b = juce::Colours::black.overlaidWith(c), w = juce::Colours::white.overlaidWith(c);
        forblack = dictionary_sprintf("@type gradient @color1 %.2f %.2f %.2f 1. @color2 %.2f %.2f %.2f 1. "
                                      "@angle 270 @proportion 0.5 @pt1 0.5 0.49 @pt2 0.5 0.51",
                                      b.getFloatRed(), b.getFloatGreen(), b.getFloatBlue(), w.getFloatRed(),
                                      w.getFloatGreen(), w.getFloatBlue());
    } else if (x->isfillattr) {
        forblack = dictionary_new();
        fillspec_setdictionary(&fill, forblack);
    } else {
        forblack = dictionary_sprintf("@type color @color %f %f %f %f", d.getFloatRed(), d.getFloatGreen(),
                                      d.getFloatBlue(), d.getFloatAlpha());
    }
    const juce::Colour contrast = background.contrasting(0.6f);
    _dictionary *forwhite = dictionary_sprintf("@type color @color %f %f %f %f", contrast.getFloatRed(),
                                               contrast.getFloatGreen(), contrast.getFloatBlue(),
                                               contrast.getFloatAlpha());
    t_jsvg_remap *remapper = jsvg_remap_create(preview);
    const _jrgba black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
    // Black parts of the drawing take the well's colour and white parts a tone that contrasts with
    // the background, so a preview SVG must use exactly these two as its placeholders.
    jsvg_remap_addfill(remapper, &black, forblack);
    jsvg_remap_addfill(remapper, &white, forwhite);
    // The remap yields a separate drawing, because preview belongs to the cache and may serve
    // other users. The copy is destroyed at the end of this paint; the dictionaries are freed
    // right after the remap, before the early return, so that path leaves nothing behind.
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remapper, &copy);
    jsvg_remap_destroy(remapper);
    object_free(forblack);
    object_free(forwhite);
    if (!copy)
        return;
    _rect r = {3, 3, s, s};
    // The jgraphics context draws through the same juce::Graphics, so its state is saved and put
    // back around the drawing.
    g.saveState();
    t_jgraphics *jg = jgraphics_create_internal(&g, {}, getWidth(), getHeight());
    jgraphics_draw_jsvg(jg, copy, &r, 2, 1.0);
    jgraphics_destroy(jg);
    g.restoreState();
    jsvg_destroy(copy);
}

void ColorWellComponent::mouseEnter(const juce::MouseEvent &)
{
    object_method(box, VEK_SYM("showcaption"));
    repaint();
}

void ColorWellComponent::mouseExit(const juce::MouseEvent &)
{
    object_method(box, VEK_SYM("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseDown(const juce::MouseEvent &e)
{
    // Kept for paint, which compares it with the width while the button is held.
    mouseDownX = e.x;
    object_method(box, VEK_SYM("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseDrag(const juce::MouseEvent &e)
{
    // JUCE reports a drag only after the pointer has moved far enough, so small jitters don't
    // start one. mouseUp uses the same test, which makes a gesture either a drag or a click, not
    // both.
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    boxdrag_start(
        this, e,
        [this] {
            juce::String d = getDragSourceDescription();
            if (d.isNotEmpty() && isMouseOver())
                repaint();
            return d;
        },
        getHeight(), getHeight(), {0, 0});
}

void ColorWellComponent::mouseUp(const juce::MouseEvent &e)
{
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown())
        showColorPopup();
}

// An empty string means there is nothing to drag; it comes back when draggable is off or the box
// isn't a colorwell.
juce::String ColorWellComponent::getDragSourceDescription()
{
    t_colorwell *x = well_of(box);
    return x && x->draggable ? boxdrag_description(box) : juce::String();
}

void ColorWellComponent::showColorPopup()
{
    t_colorwell *x = well_of(box);
    if (!x)
        return;
    object_method(box, VEK_SYM("hidecaption"));
    // Keeps a click that has just closed the popup from opening it again. After closing at 10000,
    // a click at 10300 is ignored and one at 10501 goes through; popupclosetime starts at 0, so
    // the first click always passes.
    if (now_ms() - x->popupclosetime > 500)
        object_method(box, VEK_SYM("showpopup"));
}

ColorWellComponent *colorwell_component(object *box)
{
    t_colorwell *x = well_of(box);
    return x ? component_of(x) : nullptr;
}

VEK_BEGIN_C

void colorwell_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("colorwell", (method)colorwell_new, (method)colorwell_free, sizeof(t_colorwell), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    const size_t fill = offsetof(t_colorwell, fill);
    // No accessor methods are given, so the attribute reads and writes the field directly. The
    // type name must match the field's C type, since nothing but the offset ties them together.
    auto attr = [c](const char *name, const char *type, size_t offset) {
        class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, (long)offset));
    };
    auto rgba = [c](const char *name, size_t offset) {
        class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba,
                                               -1, (long)offset));
        class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
    };
    attr("colorattrname", "symbol", offsetof(t_colorwell, colorattrname));
    attr("popupoffset", "long", offsetof(t_colorwell, popupoffset));
    attr("popupclosetime", "float64", offsetof(t_colorwell, popupclosetime));
    attr("preview", "symbol", offsetof(t_colorwell, preview));
    rgba("bgcolor", offsetof(t_colorwell, bgcolor));
    attr("draggable", "char", offsetof(t_colorwell, draggable));
    attr("dragrole", "symbol", offsetof(t_colorwell, dragrole));
    attr("filltype", "char", fill + offsetof(_fillspec, isgradient));
    attr("isfillattr", "char", offsetof(t_colorwell, isfillattr));
    rgba("pickercolor", offsetof(t_colorwell, pickercolor));
    rgba("color", fill + offsetof(_fillspec, color));
    rgba("color1", fill + offsetof(_fillspec, color1));
    rgba("color2", fill + offsetof(_fillspec, color2));
    attr("proportion", "float64", fill + offsetof(_fillspec, proportion));
    attr("angle", "float64", fill + offsetof(_fillspec, angle));
    attr("captiontext", "symbol", offsetof(t_colorwell, captiontext));
    attr("captionview", "object", offsetof(t_colorwell, captionview));
    attr("label", "symbol", offsetof(t_colorwell, colorattrname));
    attr("popup", "object", offsetof(t_colorwell, popup));
    attr("stylemapname", "symbol", offsetof(t_colorwell, stylemapname));
    attr("enable", "char", offsetof(t_colorwell, enable));
    attr("dynamiccolor_enable", "char", offsetof(t_colorwell, dynamiccolor_enable));
    attr("dynamiccolor", "symbol", offsetof(t_colorwell, dynamiccolor));
    attr("dynamiccolor_on", "char", offsetof(t_colorwell, dynamiccolor_on));
    attr("dynamiccolor_fillgradient", "char", offsetof(t_colorwell, dynamiccolor_fillgradient));
    // ATOM_CANT methods receive raw C arguments, so a caller must match the function's signature
    // exactly. Only dynamiccolor takes an atom list and enabledynamiccolor a typed symbol and
    // long.
    class_addmethod(c, (method)colorwell_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_patcherview_vis, "patcherview_vis", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_patcherview_invis, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_showpopup, "showpopup", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_picker, "picker", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_updatecolor, "updatecolor", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_updatecolor_dynamic, "updatecolor_dynamic", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_set, "set", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_get, "get", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_colornotify, "colornotify", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_showcaption, "showcaption", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_hidecaption, "hidecaption", ATOM_CANT, 0L);
    class_addmethod(c, (method)colorwell_dynamiccolor, "dynamiccolor", ATOM_GIMME, 0L);
    class_addmethod(c, (method)colorwell_enabledynamiccolor, "enabledynamiccolor", ATOM_SYM, ATOM_LONG, 0L);
    class_register(VEK_SYM("box"), c);
    // Set last, so the guard at the top sees a class only once it is fully built and registered.
    // colorwell_new allocates from it.
    s_class = c;
}

VEK_END_C
