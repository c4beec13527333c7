/* The boxes of a stop patcher: "tourmask" (a region or a toolbar command
 * left undimmed and clickable), "tourbutton" (moves the tour or sends a
 * view command on its release), "tourpatcher" (a thispatcher acting on the
 * tour window) and "tourlistener" (reports the cords the user connects).
 * Masks and buttons draw their dashed outline only while their view is
 * unlocked. */
#include "ui/tours/tours_internal.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "ui/patcherview/patcherview.h"
#include "ui/windows/jmouse.h"

namespace {


// Filled in by tourboxes_initclass and handed to object_alloc by the constructors. s_mask is also
// the guard that keeps all four classes from being registered twice.
vekclass *s_mask, *s_button, *s_patcher, *s_listener;

struct t_tourmask {
    // The box comes first so that a pointer to the object is also a pointer to its _jbox;
    // jbox_notify is registered as a method of this class and relies on that.
    _jbox box;
    // A toolbar command name, or the empty symbol for a mask that marks a region of the stop
    // itself.
    symbol *command;
    char clickenabled;
};

struct t_tourbutton {
    _jbox box;
    symbol *identifier;
    // Nonzero while the button also listens to the patcher's box clicks. Change it through
    // set_unlockedclick, which keeps the listener registration in step with the flag.
    char unlockedclick;
};

struct t_tourpatcher {
    object ob;
    // Owned by this object and freed with it. Null when no tour window was known at creation, and
    // messages are then dropped.
    object *thispatcher;
};

struct t_tourlistener {
    object ob;
    // Borrowed, and null when the object is created outside the loading of a stop.
    t_tourguide *guide;
    outlet *out;
};

// Shared constructor of the two box classes. It returns null without a dictionary, on failed
// allocation or when jbox_new fails. The order matters: the box is set up, init puts in the
// defaults, the dictionary's values are laid over them, and jbox_ready comes last, when the
// attributes are final.
template <typename T>
T *box_new(vekclass *c, long argc, atom *argv, void (*init)(T *))
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (T *)object_alloc(c);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Runs before the dictionary is read. The other way round, a saved command would be replaced
    // by the empty symbol.
    init(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

/* The dashed outline and, when there is one, the text centred in the box. */
void paint_outline(_jbox *box, object *view, double dash, symbol *text)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(box, view, &r) != VEK_ERR_NONE)
        return;
    const _jrgba black = {0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &black);
    double dashes[2] = {dash, dash};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_set_line_width(g, 1);
    // The half-pixel inset keeps the 1-wide line inside the box. For a width of 50 the path runs
    // from 0.5 to 49.5, so the stroke covers 0 to 50.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
    // Back to a solid line, so the dash pattern does not carry over to later drawing in this
    // context.
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (!text || !*text->name)
        return;
    t_jfont *font = jfont_create(systemfontsym()->name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, text->name, font, 0, 0, r.width, r.height, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                    JGRAPHICS_TEXTLAYOUT_NOWRAP);
    jtextlayout_settextcolor(layout, &black);
    jtextlayout_draw(layout, g);
    // Font and layout are made anew for each paint, so both are released here.
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

/* ---- tourmask ---- */

void *mask_new(symbol *, long argc, atom *argv)
{
    return box_new<t_tourmask>(s_mask, argc, argv, [](t_tourmask *x) { x->command = VEK_SYM(""); });
}

void mask_free(t_tourmask *x) { jbox_free(&x->box); }

void mask_paint(t_tourmask *x, object *view)
{
    if (!patcherview_get_locked(view))
        paint_outline(&x->box, view, 4, x->command);
}

// A click on the mask inside the stop's view. It needs both clickenabled and a command; the guide,
// attached to the mask in setup_masks, gets the command as the notification's data.
void mask_mousedown(t_tourmask *x, object *, _pt, long)
{
    if (x->clickenabled && x->command && *x->command->name)
        object_notify(x, VEK_SYM("tourmask_mousedown"), x->command);
}

void mask_toolbarmousedown(t_tourmask *x, object *, _pt, long)
{
    // Either condition is enough here, unlike in mask_mousedown. A mask with a command and
    // clickenabled 0 ignores clicks in the view but still passes on a toolbar click. With
    // clickenabled alone the command sent is empty, and guide_notify ignores it.
    if ((x->command && *x->command->name) || x->clickenabled)
        object_notify(x, VEK_SYM("tourmask_mousedown"), x->command);
}

/* ---- tourbutton ---- */

void *button_new(symbol *, long argc, atom *argv)
{
    return box_new<t_tourbutton>(s_button, argc, argv, [](t_tourbutton *x) { x->identifier = VEK_SYM(""); });
}

void button_free(t_tourbutton *x)
{
    // The listener is removed before jbox_free, while the box can still be asked for its patcher.
    // Left registered, the patcher would hold a pointer to a freed button.
    if (x->unlockedclick)
        if (auto *p = (_jpatcher *)jbox_get_patcher(&x->box))
            jpatcher_removeboxlistener(p, x);
    jbox_free(&x->box);
}

void button_paint(t_tourbutton *x, object *view)
{
    // A button with unlockedclick set shows no outline even in an unlocked view, since it stays in
    // use there.
    if (!patcherview_get_locked(view) && !x->unlockedclick)
        paint_outline(&x->box, view, 2, x->identifier);
}

// The guide attaches itself to the stop's buttons in load_stop, so these notifications arrive in
// guide_notify. It acts on the release and takes the identifier as the step to perform.
void button_mousedown(t_tourbutton *x, object *, _pt, long) { object_notify(x, VEK_SYM("tour_mousedown"), x->identifier); }
void button_mouseup(t_tourbutton *x, object *, _pt, long) { object_notify(x, VEK_SYM("tour_mouseup"), x->identifier); }
void button_mouseenter(t_tourbutton *x, object *view, _pt, long) { jmouse_setcursor(view, &x->box, 6); }
void button_mouseleave(t_tourbutton *x, object *view, _pt, long) { jmouse_setcursor(view, &x->box, 1); }

// As a box listener the button can be told of clicks on other boxes, so it compares the clicked
// box's object with itself before notifying.
void button_boxmousedown(t_tourbutton *x, _jbox *b, object *, _pt *, long)
{
    if (b && jbox_get_object(b) == x)
        object_notify(x, VEK_SYM("tour_mousedown"), x->identifier);
}

void button_boxmouseup(t_tourbutton *x, _jbox *b, object *, _pt *, long)
{
    if (b && jbox_get_object(b) == x)
        object_notify(x, VEK_SYM("tour_mouseup"), x->identifier);
}

// Setter for the unlockedclick attribute, also used when a saved value is applied in box_new. A
// missing value is an error and leaves the flag alone.
t_vek_err set_unlockedclick(t_tourbutton *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    const char on = atom_getlong(av) != 0;
    // An unchanged value stops here, so the button is not added as a listener twice. Values are
    // reduced to 0 or 1 first: setting 5 on a button already at 1 changes nothing.
    if (on == x->unlockedclick)
        return VEK_ERR_NONE;
    x->unlockedclick = on;
    if (auto *p = (_jpatcher *)jbox_get_patcher(&x->box)) {
        if (on)
            jpatcher_addboxlistener(p, x);
        else
            jpatcher_removeboxlistener(p, x);
    }
    jbox_redraw(&x->box);
    return VEK_ERR_NONE;
}

/* ---- tourpatcher ---- */

void *tourpatcher_new(symbol *, long, atom *)
{
    auto *x = (t_tourpatcher *)object_alloc(s_patcher);
    if (!x)
        return nullptr;
    // The patcher's own link to the guide is tried first. load_stop stores that link after the
    // file has loaded, so an object created during the load finds its guide through
    // tourguide_loading instead.
    t_tourguide *g = tourguide_ofpatcher(VEK_SYM("#P")->thing);
    if (!g)
        g = tourguide_loading();
    if (g && g->tourPatcher) {
        // The new thispatcher should belong to the tour window and not to the stop being loaded,
        // so "#P" points at the tour patcher while it is made. The old value must be put back,
        // because the objects created next still need it.
        void *before = VEK_SYM("#P")->thing;
        VEK_SYM("#P")->thing = g->tourPatcher;
        x->thispatcher = (object *)object_new_typed(VEK_SYM("box"), VEK_SYM("thispatcher"), 0, nullptr);
        VEK_SYM("#P")->thing = before;
    }
    return x;
}

void tourpatcher_free(t_tourpatcher *x)
{
    if (x->thispatcher)
        object_free(x->thispatcher);
    x->thispatcher = nullptr;
}

void tourpatcher_anything(t_tourpatcher *x, symbol *s, long argc, atom *argv)
{
    if (x->thispatcher)
        object_method_typed(x->thispatcher, s, argc, argv, nullptr);
}

/* ---- tourlistener ---- */

void *tourlistener_new(symbol *, long, atom *)
{
    auto *x = (t_tourlistener *)object_alloc(s_listener);
    if (!x)
        return nullptr;
    // The guide's list of listeners exists before the stop's file is loaded, so registering from a
    // constructor works. With a null guide the call does nothing.
    x->out = outlet_new(x, nullptr);
    x->guide = tourguide_loading();
    tourguide_addlistener(x->guide, (object *)x);
    return x;
}

// Takes the object off the guide's list so that later cord changes are not sent to freed memory.
void tourlistener_free(t_tourlistener *x) { tourguide_removelistener(x->guide, (object *)x); }

// The name reported for a box: its scripting name when set, else the class name of its object. An
// unnamed button is reported as "tourbutton".
symbol *box_name(_jbox *b)
{
    symbol *name = jbox_get_varname(b);
    if (name && *name->name)
        return name;
    object *o = (object *)jbox_get_object(b);
    return o ? object_classname(o) : VEK_SYM("");
}

void tourlistener_report(t_tourlistener *x, symbol *s, long argc, atom *argv)
{
    outlet_anything(x->out, s, (short)argc, argv);
}

// The boxes are turned into names now and the output is put off to the low-priority queue, so the
// queued report does not depend on either box still existing.
void report_line(t_tourlistener *x, const char *what, _jbox *from, _jbox *to)
{
    atom names[2];
    atom_setsym(names, box_name(from));
    atom_setsym(names + 1, box_name(to));
    defer_low(x, (method)tourlistener_report, gensym(what), 2, names);
}

void tourlistener_connected(t_tourlistener *x, _jbox *from, _jbox *to) { report_line(x, "lineconnected", from, to); }
void tourlistener_disconnected(t_tourlistener *x, _jbox *from, _jbox *to)
{
    report_line(x, "linedisconnected", from, to);
}

} // namespace

// Returns null for anything that is not a tourmask and the empty symbol for a region mask, so
// callers must test both. The class name is checked before the cast.
symbol *tourmask_command(object *mask)
{
    return mask && object_classname(mask) == VEK_SYM("tourmask") ? ((t_tourmask *)mask)->command : nullptr;
}

// Lets code that holds a mask as a plain object pass on a toolbar click. Null and objects of other
// classes are ignored.
void tourmask_toolbarmousedown(object *mask, object *view, _pt pt, long modifiers)
{
    if (mask && object_classname(mask) == VEK_SYM("tourmask"))
        mask_toolbarmousedown((t_tourmask *)mask, view, pt, modifiers);
}

symbol *tourbutton_identifier(object *button)
{
    return button && object_classname(button) == VEK_SYM("tourbutton") ? ((t_tourbutton *)button)->identifier : nullptr;
}

// May be called repeatedly; the classes are made on the first call.
void tourboxes_initclass(void)
{
    if (s_mask)
        return;
    vekclass *c = class_new("tourmask", (method)mask_new, (method)mask_free, sizeof(t_tourmask), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_new("command", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_tourmask, command)));
    class_attr_addattr_parse(c, "command", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "command", "paint", VEK_SYM("long"), 0, "1");
    class_addattr(c, attr_offset_new("clickenabled", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_tourmask, clickenabled)));
    class_attr_addattr_parse(c, "clickenabled", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "clickenabled", "style", VEK_SYM("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 50. 50.");
    class_addmethod(c, (method)mask_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)mask_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)mask_toolbarmousedown, "toolbarmousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_mask = c;

    c = class_new("tourbutton", (method)button_new, (method)button_free, sizeof(t_tourbutton), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_new("identifier", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_tourbutton, identifier)));
    class_attr_addattr_parse(c, "identifier", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "identifier", "paint", VEK_SYM("long"), 0, "1");
    // The custom setter is needed because changing this flag must also add or remove the box
    // listener. Writing to the offset directly would leave the registration behind.
    class_addattr(c, attr_offset_new("unlockedclick", VEK_SYM("char"), 0, nullptr, (method)set_unlockedclick,
                                     (long)offsetof(t_tourbutton, unlockedclick)));
    class_attr_addattr_parse(c, "unlockedclick", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "unlockedclick", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "unlockedclick", "default", VEK_SYM("atom"), 0, "0");
    class_attr_addattr_parse(c, "unlockedclick", "style", VEK_SYM("symbol"), 0, "onoff");
    class_attr_addattr_format(c, "unlockedclick", "label", VEK_SYM("symbol"), 0, "s", gensym_tr("Unlocked Click"));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 50. 50.");
    const std::pair<method, const char *> methods[] = {
        {(method)button_paint, "paint"},         {(method)button_mousedown, "mousedown"},
        {(method)button_mouseup, "mouseup"},     {(method)button_mouseenter, "mouseenter"},
        {(method)button_mouseleave, "mouseleave"}, {(method)button_boxmousedown, "boxmousedown"},
        {(method)button_boxmouseup, "boxmouseup"}, {(method)jbox_notify, "notify"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_button = c;

    c = class_new("tourpatcher", (method)tourpatcher_new, (method)tourpatcher_free, sizeof(t_tourpatcher), nullptr,
                  ATOM_GIMME, 0L);
    class_addmethod(c, (method)tourpatcher_anything, "anything", ATOM_GIMME, 0L);
    class_register(VEK_SYM("box"), c);
    s_patcher = c;

    c = class_new("tourlistener", (method)tourlistener_new, (method)tourlistener_free, sizeof(t_tourlistener), nullptr,
                  ATOM_GIMME, 0L);
    // Called by the guide with two box pointers, not atoms, hence ATOM_CANT.
    class_addmethod(c, (method)tourlistener_connected, "lineconnected", ATOM_CANT, 0L);
    class_addmethod(c, (method)tourlistener_disconnected, "linedisconnected", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_listener = c;
}
