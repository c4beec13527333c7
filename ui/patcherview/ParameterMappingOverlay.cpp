/* The mapping overlay, mapping mode's keys and the view's mapping
 * messages (see ParameterMappingOverlay.h). */
#include "ui/patcherview/ParameterMappingOverlay.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "parameters/core/paramapi.h"
#include "parameters/mapping/parammap.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/menus/jmenu.h"
#include "ui/windows/jkeyboard.h"
#include "kernel/eventcontext.h"

namespace {

// Lays a component over the canvas for mapping mode and turns its clicks, keys and menu commands
// into calls on the parameter map. The mode itself comes back through the view's "mappingenabled"
// message, which makes the overlay if there is none, shows or hides it and records the mode in
// v_ismappingenabled: 1 for "midi", 2 for "key", otherwise 0. That field gates the focus messages
// and sets the check marks of the mode commands. Clicks and Tab ask the parameter map for a new
// focus rather than setting focus_ themselves.
const juce::Colour kRed(0xFFFF0000);

juce::Colour saturated(juce::Colour c, float factor)
{
    // The limit matters for factors above 1: a saturation of 0.8 times 1.5 would be 1.2 and is
    // held at 1.
    return c.withSaturation(juce::jlimit(0.0f, 1.0f, c.getSaturation() * factor));
}

symbol *name_of(BoxComponent *box) { return box ? parameter_api_getparamname(box->getBox()) : nullptr; }

/* Sets a box's "parameter_enable" as one undo step of the patcher's
 * controller, inside a mapping event context. */
void set_parameter_enable(object *patcher, object *box, long enable)
{
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher);
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_MAPPING, 4096, 0, patcher);
    atom target, value;
    // The attribute belongs to the object the box holds, so that object is the target and not the
    // box.
    auto *o = (object *)jbox_get_object((_jbox *)box);
    atom_setobj(&target, o);
    atom_setlong(&value, enable);
    if (c)
        jpatchercontroller_setattr(c, 1, &target, gensym("parameter_enable"), -1, 1, &value);
    else
        object_attr_setvalueof(o, gensym("parameter_enable"), 1, &value);
    eventcontext_end(ec);
}

} // namespace

// The overlay starts hidden and takes the canvas's size here, as the listener reports only later
// changes. enabled_ is settled once, from the patcher; when it is false, paint draws nothing.
ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent *canvas)
    : canvas_(canvas), colour_(kRed), enabled_(!jpatcher_is_in_vektilde((_jpatcher *)canvas->getPatcher())),
      type_(gensym(""))
{
    setOpaque(false);
    setVisible(false);
    canvas_->addChildComponent(this);
    canvas_->addComponentListener(this);
    setBounds(canvas_->getLocalBounds());
}

// canvas_ is a plain pointer, so the overlay must go before the canvas. The canvas holds it in a
// unique_ptr member, which is destroyed before the canvas's Component base.
ParameterMappingOverlay::~ParameterMappingOverlay() { canvas_->removeComponentListener(this); }

void ParameterMappingOverlay::componentMovedOrResized(juce::Component &, bool, bool)
{
    setBounds(canvas_->getLocalBounds());
}

void ParameterMappingOverlay::enableMapping(bool on, symbol *type, const double *rgb)
{
    if (rgb)
        colour_ = juce::Colour::fromFloatRGBA((float)rgb[0], (float)rgb[1], (float)rgb[2], 1.0f);
    // Switching off drops the type and the focus, so the next time the mode comes on it starts
    // without a focus. type_ becomes the empty symbol, not null.
    type_ = on && type ? type : gensym("");
    if (!on)
        focus_ = nullptr;
    setVisible(on);
    // Raises the overlay above boxes added since it was last shown; false leaves the keyboard
    // focus where it is.
    if (on)
        toFront(false);
    repaint();
}

// focus_ is a safe pointer, so this gives null once the focused box component has been deleted.
BoxComponent *ParameterMappingOverlay::getLearningFocus() const { return focus_.getComponent(); }

void ParameterMappingOverlay::setLearningFocus(BoxComponent *box)
{
    focus_ = box;
    repaint();
}

juce::Rectangle<int> ParameterMappingOverlay::areaOf(BoxComponent *box) const
{
    // Takes the box's margin, scaled by the zoom, off each side. Each inset is limited to half the
    // side, so a 10 pixel wide area with a margin of 8 loses 5 a side and ends at width 0, never
    // negative.
    const int m = (int)(BoxComponent::margin * canvas_->getZoomFactor());
    juce::Rectangle<int> r = getLocalArea(box, box->getLocalBounds());
    return r.reduced(std::min(m, r.getWidth() / 2), std::min(m, r.getHeight() / 2));
}

BoxComponent *ParameterMappingOverlay::boxAt(juce::Point<int> screen) const
{
    BoxComponent *hit = nullptr;
    for (const auto &b : canvas_->getBoxComponents())
        if (b->isShowing() && areaOf(b.get()).contains(getLocalPoint(nullptr, screen)))
            hit = b.get();   /* the topmost: boxes stand in drawing order */
    return hit;
}

void ParameterMappingOverlay::paint(juce::Graphics &g)
{
    if (!enabled_)
        return;
    const double z = canvas_->getZoomFactor();
    const int m = (int)(BoxComponent::margin * z);
    juce::RectangleList<int> mappable, disabled, markers;
    juce::Rectangle<int> focus;
    for (const auto &b : canvas_->getBoxComponents()) {
        if (!b->isVisible())
            continue;
        juce::Rectangle<int> area = areaOf(b.get());
        // A box goes into one list at most: those accepted with 0 are tinted, and those accepted
        // only with 1 are outlined as disabled.
        if (parameter_api_objectismappable(b->getBox(), 0)) {
            if (b.get() == focus_.getComponent()) {
                // The focused box's tint reaches half a margin further out: 4 pixels for a margin
                // of 8.
                mappable.add(area.expanded((int)(m * 0.5)));
                focus = area;
            } else {
                mappable.add(area);
            }
            if (canvas_->isBoxMapped(b.get(), type_))
                markers.add(juce::Rectangle<int>(area.getRight() - 6, area.getY() + 1, 5, 5));
        } else if (parameter_api_objectismappable(b->getBox(), 1)) {
            disabled.add(area);
        }
    }
    const juce::Colour strong = saturated(colour_, 1.5f);
    if (!mappable.isEmpty()) {
        g.setColour(strong.withAlpha(0.2f));
        g.fillRectList(mappable);
    }
    if (!disabled.isEmpty()) {
        juce::Path p;
        for (const auto &r : disabled)
            p.addRectangle(r);
        g.setColour(strong.withAlpha(0.45f));
        g.strokePath(p, juce::PathStrokeType(4.0f));
        juce::Path dashed;
        // The dashes grow with the zoom, 10 pixels on and 10 off at zoom 2, while the line stays 4
        // wide. They lie over the fainter solid outline, so the gaps still show a line.
        const float dash[2] = {(float)(5 * z), (float)(5 * z)};
        juce::PathStrokeType(4.0f).createDashedStroke(dashed, p, dash, 2);
        g.setColour(strong.withAlpha(0.7f));
        g.fillPath(dashed);
    }
    // The focus rectangle stays empty when no visible, mappable box has the focus. For a margin of
    // 8 the frame is 4 thick and begins 2 pixels outside the area.
    if (focus.getWidth() > 0 && focus.getHeight() > 0) {
        g.setColour(saturated(colour_, 0.6f));
        g.drawRect(focus.expanded((int)(0.25 * m)), std::max(1, (int)(0.5 * m)));
    }
    if (!markers.isEmpty()) {
        g.setColour(colour_.darker(0.4f).withAlpha(0.8f));
        g.fillRectList(markers);
    }
    {
        // Washes out everything except the mappable boxes by cutting their areas from the clip and
        // filling the rest. The saved state brings the whole clip back, without which the border
        // below would be cut too.
        juce::Graphics::ScopedSaveState state(g);
        juce::RectangleList<int> keep = mappable;
        keep.clipTo(getLocalBounds().reduced(3));
        for (const auto &r : disabled)
            keep.subtract(r.expanded(2));
        for (const auto &r : keep)
            g.excludeClipRegion(r);
        g.setColour(juce::Colour(0xFFF5F5F5).withAlpha(0.5f));
        g.fillAll();
    }
    g.setColour(saturated(colour_, 0.5f));
    g.drawRect(getLocalBounds(), 6);
}

/* A popup click (right button or Super) on a box opens its mapping menu;
 * a plain click focuses a parameter, a Command-click enables a disabled
 * one; any other click on a box opens the menu, beside every box it
 * clears the focus. */
void ParameterMappingOverlay::mouseDown(const juce::MouseEvent &e)
{
    object *patcher = canvas_->getPatcher();
    BoxComponent *box = boxAt(e.getScreenPosition());
    const juce::ModifierKeys mods = e.mods;
    const bool popup = mods.isPopupMenu() || (vek_toolkit_modifiers(mods) & VEK_TOOLKIT_SUPER);
    if (box && !popup && !mods.isAnyModifierKeyDown()) {
        // A plain click on a box without a parameter name falls through to the menu below.
        if (symbol *name = name_of(box)) {
            parameter_map_setlearning_forparameter(patcher, name);
            repaint();
            return;
        }
    }
    if (box && !popup && mods.isCommandDown() && parameter_api_objectismappable(box->getBox(), 1)) {
        set_parameter_enable(patcher, box->getBox(), 1);
        // The name is read after the enable, so it is the one the parameter has by then.
        if (symbol *name = name_of(box))
            parameter_map_setlearning_forparameter(patcher, name);
        repaint();
        return;
    }
    if (box)
        showContextMenu(box, e.getScreenPosition());
    else if (!popup)
        parameter_map_setlearning_forparameter(patcher, nullptr);
    repaint();
}

void ParameterMappingOverlay::showContextMenu(BoxComponent *box, juce::Point<int> screen)
{
    object *view = canvas_->getView();
    t_jmenu *menu = jmenu_lookup(gensym("boxmappingcontextmenu"));
    if (!view || !menu || !box->getBox())
        return;
    auto *x = (t_patcherview *)view;
    // context_box reads this field, so the menu's commands find their box only while the popupmenu
    // call runs. It is cleared right after, so that a later command does not act on an old box.
    x->v_mapping_ctx_box = box->getBox();
    object_method(view, gensym("popupmenu"), menu, (void *)(t_ptr_int)screen.x, (void *)(t_ptr_int)screen.y);
    x->v_mapping_ctx_box = nullptr;
}

bool ParameterMappingOverlay::walkFocus(int direction)
{
    std::vector<BoxComponent *> named;
    for (const auto &b : canvas_->getBoxComponents())
        if (b->isVisible() && name_of(b.get()))
            named.push_back(b.get());
    if (named.empty())
        return false;
    auto it = std::find(named.begin(), named.end(), focus_.getComponent());
    // With no current focus the start is chosen so that Tab lands on the first box (-1 + 1 = 0)
    // and Shift-Tab on the last (0 - 1 wraps round).
    long i = it == named.end() ? (direction > 0 ? -1 : 0) : (long)(it - named.begin());
    long n = (long)named.size();
    // Adding n before the second remainder keeps the index from going negative: with three boxes,
    // -1 gives 2, and 3 gives 0.
    BoxComponent *next = named[(size_t)(((i + direction) % n + n) % n)];
    // focus_ is not changed here; it follows when the view gets "setlearningfocusbox".
    parameter_map_setlearning_forparameter(canvas_->getPatcher(), name_of(next));
    return true;
}

bool PatcherComponent::isBoxMapped(BoxComponent *box, symbol *type) const
{
    // A box without a parameter name, or a null type, counts as not mapped.
    symbol *name = name_of(box);
    return name && type && parameter_map_ismapped(patcher_, type, name);
}

ParameterMappingOverlay *PatcherComponent::getMappingOverlay(bool create)
{
    // Made at most once and then kept; callers that pass false must be ready for null.
    if (!mappingOverlay_ && create)
        mappingOverlay_ = std::make_unique<ParameterMappingOverlay>(this);
    return mappingOverlay_.get();
}

bool patcherview_mapping_key(PatcherComponent *canvas, const juce::KeyPress &key)
{
    ParameterMappingOverlay *o = canvas->getMappingOverlay(false);
    if (!o)
        return false;
    if (key.isKeyCode(juce::KeyPress::escapeKey)) {
        parameter_map_mappingenabled(canvas->getPatcher(), o->getMappingType(), 0);
        return true;
    }
    // Tab counts as taken even when walkFocus finds no named box.
    if (key.isKeyCode(juce::KeyPress::tabKey))
        return o->walkFocus(key.getModifiers().isShiftDown() ? -1 : 1) || true;
    return false;
}

namespace {

t_patcherview *V(object *v) { return (t_patcherview *)v; }

ParameterMappingOverlay *overlay_of(object *v, bool create)
{
    PatcherComponent *c = V(v)->v_component;
    return c ? c->getMappingOverlay(create) : nullptr;
}

long mappingenabled(object *v, symbol *, long ac, atom *av)
{
    t_patcherview *x = V(v);
    // Cleared first, so a view without a component is left with no mode on.
    x->v_ismappingenabled = 0;
    if (!x->v_component)
        return 0;
    bool on = ac > 0 && atom_getlong(av) != 0;
    // The arguments are the on flag, the type and up to three colour parts. Parts left out keep
    // the red default: with only two given, blue stays 0, and a message with no colour sets the
    // overlay back to red.
    symbol *type = ac > 1 && av[1].a_type == ATOM_SYM ? av[1].a_w.w_sym : gensym("");
    double rgb[3] = {1, 0, 0};
    for (long i = 0; i < 3 && 2 + i < ac; i++)
        rgb[i] = atom_getfloat(av + 2 + i);
    overlay_of(v, true)->enableMapping(on, type, rgb);
    // Another type still shows the overlay but leaves the mode at 0, and the focus messages then
    // do nothing.
    x->v_ismappingenabled = on ? (type == gensym("midi") ? 1 : type == gensym("key") ? 2 : 0) : 0;
    // Both marks are set each time, so switching one mode on takes the check off the other.
    jmenu_command_setstate(gensym("midimap"), x->v_ismappingenabled == 1);
    jmenu_command_setstate(gensym("keymap"), x->v_ismappingenabled == 2);
    patcherview_schedulecommandupdate(x);
    return 0;
}

void *getlearningfocusbox(object *v)
{
    ParameterMappingOverlay *o = V(v)->v_ismappingenabled ? overlay_of(v, false) : nullptr;
    BoxComponent *b = o ? o->getLearningFocus() : nullptr;
    return b ? b->getBox() : nullptr;
}

void *setlearningfocusbox(object *v, object *box)
{
    // A non-null overlay means that the view has a component, so v_component is used below without
    // a test.
    ParameterMappingOverlay *o = V(v)->v_ismappingenabled ? overlay_of(v, false) : nullptr;
    if (o)
        o->setLearningFocus(box ? V(v)->v_component->getBoxComponent(box) : nullptr);
    return nullptr;
}

void *repaintlearningfocusbox(object *v)
{
    if (ParameterMappingOverlay *o = overlay_of(v, false)) {
        o->setLearningFocus(o->getLearningFocus());
        o->repaint();
    }
    return nullptr;
}

void *mappingoverlaycomponent(object *v) { return overlay_of(v, false); }

/* The view's mapping commands. */
void enablemapping_impl(object *v, symbol *type, object *box, long enable)
{
    t_patcherview *x = V(v);
    if (!box || !x->v_patcher || !parameter_api_objectismappable(box, 1) || !jbox_get_object((_jbox *)box))
        return;
    // Sets the attribute only when it differs, which saves an undo step that would change nothing.
    if (object_attr_getlong(jbox_get_object((_jbox *)box), gensym("parameter_enable")) != enable)
        set_parameter_enable((object *)x->v_patcher, box, enable);
    if (enable)
        parameter_map_mappingenabled(x->v_patcher, type, 1);
    // v_ismappingenabled is read only after the call above, so a mode which that call switched on
    // is seen here. Enabling focuses the box; disabling clears the focus.
    ParameterMappingOverlay *o = x->v_component && x->v_ismappingenabled ? overlay_of(v, false) : nullptr;
    if (o)
        o->setLearningFocus(enable ? x->v_component->getBoxComponent(box) : nullptr);
}

/* The one selected box when it is mappable, else null. */
object *selected_mappable(object *v)
{
    t_patcherview *x = V(v);
    if (!x->v_component)
        return nullptr;
    const std::vector<BoxComponent *> selected = x->v_component->getSelectedBoxes();
    return selected.size() == 1 && parameter_api_objectismappable(selected[0]->getBox(), 1) ? selected[0]->getBox()
                                                                                             : nullptr;
}

/* The context box of the menu while the patcher is in a mapping mode, and
 * the mode's type. */
object *context_box(object *v, symbol **type)
{
    t_patcherview *x = V(v);
    *type = nullptr;
    // parameter_map_ismapping fills in the type. The type can be set while the box returned is
    // null, so callers test the box first.
    if (!x->v_component || !x->v_patcher || !parameter_map_ismapping(x->v_patcher, type) || !*type)
        return nullptr;
    object *box = x->v_mapping_ctx_box;
    return box && parameter_api_objectismappable(box, 1) ? box : nullptr;
}

t_vek_err cmd_enablemapping(object *v, symbol *cmd, long, atom *, atom *result)
{
    // One function serves both commands, and the command's name picks the mode. With no single
    // mappable box selected it does nothing, yet the result is still 1.
    if (object *box = selected_mappable(v))
        enablemapping_impl(v, gensym(cmd == gensym("enablemidimapping") ? "midi" : "key"), box, 1);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
long en_enablemapping(object *v, symbol *) { return selected_mappable(v) ? 1 : 0; }

/* The mapping menu's two commands on its context box. */
t_vek_err cmd_contextmapping(object *v, symbol *cmd, long, atom *, atom *result)
{
    symbol *type = nullptr;
    object *box = context_box(v, &type);
    symbol *name = box ? parameter_api_getparamname(box) : nullptr;
    // State 3 is the enabled one: there the comparison gives 0 and the command disables, and in
    // other states it gives 1 and enables.
    if (box && cmd == gensym("enableformapping"))
        enablemapping_impl(v, type, box, parameter_api_getparameterenablestate(box) != 3);
    else if (name && cmd == gensym("deletemapping"))
        parameter_map_deletemap_forsource(V(v)->v_patcher, type, name);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
long en_enableformapping(object *v, symbol *)
{
    symbol *type = nullptr;
    object *box = context_box(v, &type);
    if (!box)
        return 0;
    long state = parameter_api_getparameterenablestate(box);
    // The check for the menu also sets the item's wording: state 3 offers to disable, state 2 to
    // enable. In other states the item is greyed out.
    jmenu_command_settext(gensym("enableformapping"), str_tr(state == 3 ? "Disable for Mapping" : "Enable for Mapping"));
    return state == 2 || state == 3;
}
long en_deletemapping(object *v, symbol *)
{
    symbol *type = nullptr;
    object *box = context_box(v, &type);
    symbol *name = box ? parameter_api_getparamname(box) : nullptr;
    // Needs both a parameter name and a mapping of the current mode's type, so there is something
    // to delete.
    return name && parameter_map_ismapped(V(v)->v_patcher, type, name) ? 1 : 0;
}

/* "midimap" switches MIDI mapping mode (1), "keymap" key mapping mode (2). */
char mode_of(symbol *cmd) { return cmd == gensym("midimap") ? 1 : cmd == gensym("keymap") ? 2 : 0; }

t_vek_err cmd_togglemode(object *v, symbol *cmd, long, atom *, atom *result)
{
    t_patcherview *x = V(v);
    if (const char mode = mode_of(cmd); mode && x->v_patcher)
        parameter_map_mappingenabled(x->v_patcher, gensym(mode == 1 ? "midi" : "key"),
                                     x->v_ismappingenabled == mode ? 0 : 1);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
long en_togglemode(object *v, symbol *cmd)
{
    // The first test keeps a command that has no mode from being checked while v_ismappingenabled
    // is 0, as 0 would equal 0.
    jmenu_command_setstate(cmd, mode_of(cmd) && V(v)->v_ismappingenabled == mode_of(cmd));
    return 1;
}

} // namespace

void patcherview_mapping_messages(vekclass *c)
{
    class_addmethod(c, (method)mappingenabled, "mappingenabled", ATOM_GIMME, 0);
    class_addmethod(c, (method)getlearningfocusbox, "getlearningfocusbox", ATOM_CANT, 0);
    class_addmethod(c, (method)setlearningfocusbox, "setlearningfocusbox", ATOM_CANT, 0);
    class_addmethod(c, (method)repaintlearningfocusbox, "repaintlearningfocusbox", ATOM_CANT, 0);
    class_addmethod(c, (method)mappingoverlaycomponent, "mappingoverlaycomponent", ATOM_CANT, 0);
    // Commands that share a function are told apart by their symbol, so these names must match the
    // ones the functions compare with.
    const struct {
        const char *name;
        method action, enabler;
    } commands[] = {
        {"enablemidimapping", (method)cmd_enablemapping, (method)en_enablemapping},
        {"enablekeymapping", (method)cmd_enablemapping, (method)en_enablemapping},
        {"enableformapping", (method)cmd_contextmapping, (method)en_enableformapping},
        {"deletemapping", (method)cmd_contextmapping, (method)en_deletemapping},
        {"midimap", (method)cmd_togglemode, (method)en_togglemode},
        {"keymap", (method)cmd_togglemode, (method)en_togglemode},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, gensym(cmd.name));
}
