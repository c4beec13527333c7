/* The colour panel object, the colour proxy and the colour selector box
 * (see the header). */
#include "ui/colour/colorpanel.h"
#include "ui/colour/JColourSelector.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/style.h"
#include "ui/colour/panelbridges.h"
#include "ui/menus/jmenu.h"
#include "ui/windows/jkeyboard.h"

#include <cstddef>
#include <vector>

namespace {

class ColorPanelMouseTrackTimer;

// Client side of the panel. state is the type the next colour is sent with: 1 opens a gesture, 2
// continues it, and 3 marks an ended one, which the next colour turns back into 1.
struct t_colorproxy {
    object ob;
    void *obex;
    colorproxy_callback callback;
    void *userdata;
    long state;
};

// attached is a borrowed pointer, null when picks go to the selection. colour holds the last
// colour given to the panel by a proxy or a selection; picks made in the panel are not stored
// here. tracking is 1 while the timer runs.
struct t_colorpanel {
    object ob;
    void *obex;
    t_colorproxy *attached;
    _jrgba colour;
    char shown;
    char tracking;
    ColorPanelMouseTrackTimer *timer;
};

vekclass *s_panelclass, *s_proxyclass, *s_selectorclass;
t_colorpanel *s_instance;


// Polls for the end of a gesture. armed limits it to one "colormouseup" for each arming; the timer
// keeps ticking afterwards without effect until stop_tracking stops it.
class ColorPanelMouseTrackTimer : public juce::Timer {
public:
    explicit ColorPanelMouseTrackTimer(t_colorpanel *p) : panel(p) {}
    void timerCallback() override
    {
        if (armed && !IsLeftMouseButtonDown()) {
            armed = 0;
            object_notify(panel, VEK_SYM("colormouseup"), nullptr);
        }
    }
    t_colorpanel *panel;
    long armed = 0;
};

/* ---- the panel ---- */

void stop_tracking(t_colorpanel *x)
{
    // The timer object is kept for the next gesture; only panel_free deletes it.
    if (!x->tracking)
        return;
    if (x->timer)
        x->timer->stopTimer();
    x->tracking = 0;
}

void detach_attached(t_colorpanel *x)
{
    if (t_colorproxy *p = x->attached) {
        // Sent while the proxy is still attached, since this message is what makes it close an
        // open gesture and report type 4. After the detach it would no longer hear it.
        object_notify(x, VEK_SYM("paneldetaching"), nullptr);
        object_detach_byptr(p, x);
        x->attached = nullptr;
    }
}

t_colorpanel *panel_make()
{
    auto *x = (t_colorpanel *)object_alloc(s_panelclass);
    if (!x)
        return nullptr;
    x->attached = nullptr;
    x->colour = {0, 0, 0, 1};
    x->shown = x->tracking = 0;
    x->timer = nullptr;
    // Registered under a unique name because proxies attach to the panel to receive its
    // notifications.
    object_register(VEK_SYM("nobox"), symbol_unique(), x);
    return x;
}

void *panel_new(symbol *, long, atom *) { return panel_make(); }

void panel_free(t_colorpanel *x)
{
    // The timer points back at the panel, so it is stopped and deleted before the panel's memory
    // goes.
    stop_tracking(x);
    delete x->timer;
    x->timer = nullptr;
    if (x == s_instance)
        s_instance = nullptr;
}

void panel_closing(t_colorpanel *x, void *)
{
    // A panel that is not open has nothing to undo, so a repeated close does nothing.
    if (!x->shown)
        return;
    cocoa_utils_colorpanel_init(nullptr);
    stop_tracking(x);
    detach_attached(x);
    x->shown = 0;
}

void panel_notify(t_colorpanel *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == VEK_SYM("free"))
        panel_closing(x, nullptr);
}

/* The attribute a panel colour sets on an object. */
symbol *colour_attribute(object *o)
{
    // The object may name its own colour attribute in "colorattrname"; a missing or empty name
    // means "color". If the object lacks the attribute so chosen, its style map is asked which one
    // stands for "color". The caller skips a null result.
    symbol *name = object_attr_get(o, VEK_SYM("colorattrname")) ? object_attr_getsym(o, VEK_SYM("colorattrname")) : nullptr;
    if (!name || !*name->name)
        name = VEK_SYM("color");
    if (!object_attr_get(o, name))
        name = object_attr_attrname_forstylemap(o, VEK_SYM("color"));
    return name;
}

// Appends to out, so boxes and lines can be gathered into one list by two calls. Null entries are
// left out.
void objects_of(object *view, const char *attr, std::vector<object *> &out)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(view, gensym(attr), &ac, &av) == 0 && av) {
        for (long i = 0; i < ac; i++)
            if (object *o = atom_getobj(av + i))
                out.push_back(o);
        // The array was allocated by the call, as av went in null, so it is freed here; the
        // objects in it are not owned.
        sysmem_freeptr(av);
    }
}

} // namespace

VEK_BEGIN_C

void colorpanel_colorview(object *view, const _jrgba *colour)
{
    if (!view || !colour)
        return;
    std::vector<object *> objects;
    objects_of(view, "selectedboxes", objects);
    objects_of(view, "selectedlines", objects);
    auto *patcher = (object *)object_attr_getobj(view, VEK_SYM("patcher"));
    auto *controller = patcher ? (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher) : nullptr;
    // Checked before the controller is touched, so an empty selection leaves no coalescing request
    // waiting for some later transaction.
    if (objects.empty() || !controller)
        return;
    // This applies to the next transaction, so it has to come before the begin below.
    jpatchercontroller_coalesce_next_transaction(controller);
    // "editactive" is raised on the whole selection before the first attribute changes and lowered
    // after the last one, still inside the transaction.
    for (object *o : objects)
        object_attr_setlong(o, VEK_SYM("editactive"), 1);
    jpatchercontroller_begintransaction_localized(controller, VEK_SYM("colorchange"));
    atom rgba[4];
    atom_setfloat(rgba, colour->red), atom_setfloat(rgba + 1, colour->green);
    atom_setfloat(rgba + 2, colour->blue), atom_setfloat(rgba + 3, colour->alpha);
    for (object *o : objects) {
        atom target;
        atom_setobj(&target, o);
        // An object without a colour attribute is passed over; the rest of the selection still
        // gets the colour.
        if (symbol *name = colour_attribute(o))
            jpatchercontroller_setattr(controller, 1, &target, name, -1, 4, rgba);   /* the value only */
    }
    for (object *o : objects)
        object_attr_setlong(o, VEK_SYM("editactive"), 0);
    jpatchercontroller_endtransaction(controller);
}

void colorpanel_colorchanged(object *panelobject, _jrgba *colour)
{
    auto *x = (t_colorpanel *)panelobject;
    if (!x || !colour)
        return;
    // An attached proxy takes the colour alone; the selection in the front window stays as it is.
    if (x->attached) {
        object_notify(x, VEK_SYM("colorchanged"), colour);
        return;
    }
    object *window = interface_gettopnonfloatingwindow();
    // The selection is used only if the top window is a "jwind" whose command target is a
    // "patcherview". With any other window in front the pick is dropped.
    if (!window || object_classname(window) != VEK_SYM("jwind"))
        return;
    auto *target = (object *)object_attr_getobj(window, VEK_SYM("commandtarget"));
    if (!target || object_classname(target) != VEK_SYM("patcherview"))
        return;
    colorpanel_colorview(target, colour);
}

void colorpanel_notify_selection_changed(SelectionColour *canvas)
{
    t_colorpanel *x = s_instance;
    _jrgba colour;
    // A proxy's colour must not be replaced by a selection's, hence the attached test. The canvas
    // is asked last, and a result of 0 leaves both the stored colour and the panel unchanged.
    if (!x || !x->shown || x->attached || !canvas || !canvas->getColorOfSelection(&colour))
        return;
    x->colour = colour;
    cocoa_utils_colorpanel_setcolor(&x->colour);
}

object *colorpanel_instance(void) { return (object *)s_instance; }

object *colorpanel_attachedproxy(void) { return s_instance ? (object *)s_instance->attached : nullptr; }

void colorpanel_enable(object *proxyobject, _jrgba *colour, long show)
{
    t_colorpanel *x = s_instance;
    auto *proxy = (t_colorproxy *)proxyobject;
    if (!x)
        return;
    // Without a colour, tracking stops whichever proxy asks, but only the attached proxy is
    // detached. The panel window is left open.
    if (!colour) {
        stop_tracking(x);
        if (proxy && proxy == x->attached)
            detach_attached(x);
        return;
    }
    // The old proxy is let go before the new one is attached, so its types 3 and 4 come first. A
    // null proxy with a colour just frees the panel, and later picks go to the selection.
    if (proxy != x->attached) {
        detach_attached(x);
        if (proxy) {
            object_attach_byptr(proxy, x);
            x->attached = proxy;
            // Sent after attaching so that it reaches the new proxy, which goes back to state 1.
            object_notify(x, VEK_SYM("panelattaching"), nullptr);
        }
    }
    x->colour = *colour;
    // Updates the colour without opening the window; shown keeps its value.
    if (!show) {
        cocoa_utils_colorpanel_setcolor(&x->colour);
        return;
    }
    cocoa_utils_colorpanel_init((object *)x);
    cocoa_utils_colorpanel_show(&x->colour, 1);
    x->shown = 1;
}

/* ---- the proxy ---- */

object *colorproxy_new(colorproxy_callback callback, void *userdata)
{
    // Registers the classes on first use, so a proxy can be made before anything else has set up
    // the panel.
    colorpanel_initclass();
    auto *x = (t_colorproxy *)object_alloc(s_proxyclass);
    if (!x)
        return nullptr;
    x->callback = callback;
    x->userdata = userdata;
    x->state = 1;
    return (object *)x;
}

VEK_END_C

namespace {

// A proxy made by class name has no callback; it follows the gesture states but reports to nobody.
void *colorproxy_make(symbol *, long, atom *) { return colorproxy_new(nullptr, nullptr); }

void colorproxy_destroy(t_colorproxy *x)
{
    // Detaching here still notifies the proxy, so the callback can run with types 3 and 4 during
    // destruction. userdata must therefore stay valid until the proxy is freed.
    if (t_colorpanel *p = s_instance) {
        stop_tracking(p);
        if (p->attached == x)
            detach_attached(p);
    }
}

void proxy_call(t_colorproxy *x, long type, _jrgba *c)
{
    if (x->callback)
        x->callback(x->userdata, type, c);
}

// Turns panel messages into gesture types. Three colours followed by a button release give 1, 2,
// 2, 3, and the next colour starts again at 1.
void proxy_notify(t_colorproxy *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *panel = (t_colorpanel *)sender;
    if (msg == VEK_SYM("panelattaching")) {
        x->state = 1;
    } else if (msg == VEK_SYM("colorchanged")) {
        if (x->state >= 3)
            x->state = 1;
        proxy_call(x, x->state, (_jrgba *)data);
        // The first colour of a gesture starts the watch for the button release. The timer is
        // created once per panel and reused; if the button is already up, the next tick ends the
        // gesture.
        if (x->state == 1 && panel) {
            if (!panel->timer)
                panel->timer = new ColorPanelMouseTrackTimer(panel);
            panel->timer->armed = 1;
            panel->timer->startTimer(100);
            panel->tracking = 1;
            x->state = 2;
        }
    } else if (msg == VEK_SYM("colormouseup")) {
        if (x->state <= 2) {
            proxy_call(x, 3, nullptr);
            x->state = 3;
        }
    } else if (msg == VEK_SYM("paneldetaching")) {
        // Letting go in state 2 sends 3 and then 4; in state 1 or 3 no gesture is open, so only 4
        // is sent.
        if (x->state != 1 && x->state != 3) {
            proxy_call(x, 3, nullptr);
            x->state = 3;
        }
        proxy_call(x, 4, nullptr);
    }
}

void proxy_enable(t_colorproxy *x, _jrgba *colour, long show)
{
    // Nothing is attached or shown while dialogs are suppressed for testing.
    if (!g_vek_testing_dialogsuppress)
        colorpanel_enable((object *)x, colour, show);
}

/* ---- the colour selector box ---- */

class ColorSelectorListener;

// box comes first because the object is also used as a _jbox. component is a heap-held safe
// pointer that turns null when the picker is deleted elsewhere. listener is owned; panel is
// borrowed.
struct t_colorselector {
    _jbox box;
    juce::Component::SafePointer<ColourSelectorWithSwatches> *component;
    ColorSelectorListener *listener;
    _jrgba colour;
    object *panel;
};

ColourSelectorWithSwatches *component_of(t_colorselector *x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

class ColorSelectorListener : public juce::ChangeListener {
public:
    explicit ColorSelectorListener(t_colorselector *b) : box(b) {}
    void changeListenerCallback(juce::ChangeBroadcaster *source) override
    {
        auto *c = dynamic_cast<ColourSelectorWithSwatches *>(source);
        if (!c)
            return;
        // A pick goes through the "color" attribute rather than straight into the field. The
        // setter stores it, and the resulting "attr_modified" lets selector_notify pass it to the
        // panel object.
        const juce::Colour colour = c->shown(c->getCurrentColour());
        atom rgba[4];
        atom_setfloat(rgba, colour.getFloatRed()), atom_setfloat(rgba + 1, colour.getFloatGreen());
        atom_setfloat(rgba + 2, colour.getFloatBlue()), atom_setfloat(rgba + 3, colour.getFloatAlpha());
        object_attr_setvalueof(box, VEK_SYM("color"), 4, rgba);
    }
    t_colorselector *box;
};

void show_in_component(t_colorselector *x)
{
    if (ColourSelectorWithSwatches *c = component_of(x)) {
        const juce::Colour colour = juce_color_from_jrgba(x->colour);
        // After a pick the picker normally has this colour already, so the comparison saves
        // setting it again.
        if (colour != c->getCurrentColour())
            c->setCurrentColour(colour);
    }
}

// Unhooks the listener and drops the safe pointer; the picker itself is not deleted.
void forget_component(t_colorselector *x)
{
    if (ColourSelectorWithSwatches *c = component_of(x))
        if (x->listener)
            c->removeChangeListener(x->listener);
    delete x->component;
    x->component = nullptr;
}

void *selector_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_colorselector *)object_alloc(s_selectorclass);
    if (!x)
        return nullptr;
    // Set before jbox_new because a failure there frees the object, and selector_free reads
    // component and listener.
    x->component = nullptr;
    x->listener = nullptr;
    x->colour = {1, 1, 1, 1};
    x->panel = nullptr;
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // No picker exists yet, so a saved colour is only stored; selector_newpatcherview shows it
    // later.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void selector_free(t_colorselector *x)
{
    jbox_free(&x->box);
    // Fetched before forget_component, which deletes the safe pointer it is read from. The
    // listener goes last, once the picker no longer refers to it. If the picker is already gone, c
    // is null and the delete does nothing.
    ColourSelectorWithSwatches *c = component_of(x);
    forget_component(x);
    delete c;
    delete x->listener;
    x->listener = nullptr;
}

void selector_newpatcherview(t_colorselector *x, object *view)
{
    if (!view)
        return;
    forget_component(x);
    // 31 is 1 + 2 + 4 + 8 + 16, so every section is on, alpha included.
    auto *c = new ColourSelectorWithSwatches(31, 4, 7);
    c->setEmbedded(true);
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    x->component = new juce::Component::SafePointer<ColourSelectorWithSwatches>(c);
    // One listener serves the box for its whole life and moves to each new picker.
    if (!x->listener)
        x->listener = new ColorSelectorListener(x);
    show_in_component(x);
    c->addChangeListener(x->listener);
}

void selector_freepatcherview(t_colorselector *x, object *) { forget_component(x); }

void selector_nothing(t_colorselector *, object *) {}

void selector_setpanel(t_colorselector *x, object *panel) { x->panel = panel; }

void selector_list(t_colorselector *x, symbol *, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return;
    // Written straight to the field, not through the attribute, so a list changes the picker
    // without sending "colorchanged" to the panel object. Lists shorter than four are ignored, and
    // values past the fourth are not read.
    x->colour = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    show_in_component(x);
}

t_vek_err selector_getcolor(t_colorselector *x, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // An array with room for four atoms is reused; otherwise a new one is allocated, which the
    // caller then has to free.
    if (!*av || *ac < 4)
        *av = (atom *)sysmem_newptr(4 * sizeof(atom));
    if (!*av)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = 4;
    atom_setfloat(*av, x->colour.red), atom_setfloat(*av + 1, x->colour.green);
    atom_setfloat(*av + 2, x->colour.blue), atom_setfloat(*av + 3, x->colour.alpha);
    return VEK_ERR_NONE;
}

t_vek_err selector_setcolor(t_colorselector *x, void *, long ac, atom *av)
{
    // Fewer than four values leave the colour as it was, and the call still reports success.
    if (ac >= 4 && av) {
        x->colour = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        show_in_component(x);
    }
    return VEK_ERR_NONE;
}

void selector_notify(t_colorselector *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("attr_modified") && sender == x && data && attr_getname(data) == VEK_SYM("color")) {
        // The stored panel may have been freed since "setpanel", so it is checked on each use.
        // When it takes the colour, jbox_notify is skipped; without a valid panel the change is
        // handled as an ordinary box notification.
        if (x->panel && object_valid(x->panel)) {
            object_method(x->panel, VEK_SYM("colorchanged"), &x->colour);
            return;
        }
    }
    jbox_notify(&x->box, s, msg, sender, data);
}

} // namespace

VEK_BEGIN_C

void colorpanel_initclass(void)
{
    // Makes repeated calls harmless, which colorproxy_new relies on.
    if (s_panelclass)
        return;
    vekclass *c = class_new("colorpanel", (method)panel_new, (method)panel_free, sizeof(t_colorpanel), nullptr,
                            ATOM_GIMME, 0L);
    class_obexoffset_set(c, offsetof(t_colorpanel, obex));
    class_addmethod(c, (method)colorpanel_colorchanged, "colorchanged", ATOM_CANT, 0L);
    class_addmethod(c, (method)panel_closing, "panelclosing", ATOM_CANT, 0L);
    class_addmethod(c, (method)panel_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_panelclass = c;

    vekclass *p = class_new("colorproxy", (method)colorproxy_make, (method)colorproxy_destroy, sizeof(t_colorproxy), nullptr,
                            ATOM_GIMME, 0L);
    class_obexoffset_set(p, offsetof(t_colorproxy, obex));
    class_addmethod(p, (method)proxy_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(p, (method)proxy_enable, "enable", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), p);
    s_proxyclass = p;

    // panel_make allocates from s_panelclass, so the shared panel can only be made after the class
    // is registered and stored.
    s_instance = panel_make();
    gensym("##colorpanel_notify_selection_changed##")->thing = (void *)colorpanel_notify_selection_changed;
}

void colorselector_initclass(void)
{
    if (s_selectorclass)
        return;
    vekclass *c = class_new("colorselector", (method)selector_new, (method)selector_free, sizeof(t_colorselector),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // The four doubles of the colour field, read and written through the two accessors, so that
    // setting the attribute also updates the picker.
    class_addattr(c, attr_offset_array_new("color", VEK_SYM("float64"), 4, 0, (method)selector_getcolor,
                                           (method)selector_setcolor, -1, (long)offsetof(t_colorselector, colour)));
    class_attr_addattr_parse(c, "color", "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "color", "paint", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)selector_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)selector_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)selector_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    for (const char *nothing : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)selector_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)selector_setpanel, "setpanel", ATOM_OBJ, 0L);
    class_addmethod(c, (method)selector_list, "list", ATOM_GIMME, 0L);
    class_register(VEK_SYM("box"), c);
    s_selectorclass = c;
}

VEK_END_C

JColourSelector *colorselector_component(object *box)
{
    // The class is checked before the cast. A selector box whose view has no picker gives null
    // too.
    return box && object_classname(box) == VEK_SYM("colorselector") ? component_of((t_colorselector *)box) : nullptr;
}
