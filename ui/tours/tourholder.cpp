/* The window object "tourholder" of a stop's patcher view: instead of a
 * window, a TourHolderComponent over the tour window's frame (toolbars
 * included, the drawer left out) that dims all of it but the guide's mask
 * rectangles, centres the stop's canvas on it and slides stops in and out
 * by the sign of the guide's last step. Presses inside a mask reach the
 * toolbar control under them, or the mask box itself. */
#include "ui/tours/tours_internal.h"
#include "patcher/accessors.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/ToolbarControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace {


vekclass *s_class;

constexpr int kSlideMs = 600;

} // namespace

// Child of the owner view's frame and parent of the stop view's patcher component. It deletes
// neither, nor the guide: they are plain pointers. A null guide means no dimming and no mask
// presses, and without a parent the holder shows and hides without sliding.
class TourHolderComponent : public juce::Component {
public:
    explicit TourHolderComponent(object *view) : stopView(view)
    {
        object_method(view, VEK_SYM("patchercomponent"), &patcherComponent);
        guide = tourguide_ofpatcher(object_attr_getobj(view, VEK_SYM("patcher")));
        setWantsKeyboardFocus(false);
        if (patcherComponent)
            addAndMakeVisible(patcherComponent);
    }

    ~TourHolderComponent() override
    {
        if (patcherComponent)
            removeChildComponent(patcherComponent);
    }

    // A null view changes nothing, so an owner can be replaced but not cleared here. The holder
    // joins the frame hidden; show() reveals it.
    void setOwnerView(object *view)
    {
        if (!view)
            return;
        ownerView = view;
        juce::Component *frame = nullptr;
        object_method(view, VEK_SYM("getframecomponent"), &frame);
        if (!frame)
            return;
        frame->addChildComponent(this);
        setBounds(frameBounds());
        // setBounds calls resized only when the size changes, so this centres the canvas when the
        // bounds were right already.
        resized();
    }

    /* The frame's area left of its drawer. */
    juce::Rectangle<int> frameBounds() const
    {
        auto *frame = dynamic_cast<PatcherFrameComponent *>(getParentComponent());
        if (!frame)
            return getBounds();
        // A child's bounds count from its parent's corner: a 1000 by 700 frame with a 240 drawer
        // gives 0, 0, 760, 700. A drawer wider than the frame gives width 0.
        juce::Rectangle<int> b = frame->getLocalBounds();
        return b.withWidth(std::max(0, b.getWidth() - frame->getDrawerWidth()));
    }

    // The repaint matters even when the bounds stay the same, as paint is where the mask
    // rectangles are fetched again.
    void updateRect()
    {
        setBounds(frameBounds());
        repaint();
    }

    void show()
    {
        // The calls below go out to the views, which could lead back here; a nested show then does
        // nothing.
        if (busy)
            return;
        busy = true;
        if (ownerView)
            object_method(ownerView, VEK_SYM("makefrontmost"));
        patcherview_set_visible(stopView, 1);
        if (patcherComponent)
            savedBounds = patcherComponent->getBounds();
        animateVisible();
        busy = false;
    }

    // Grows the holder from a one pixel strip to its full bounds, from the right edge when the
    // guide's direction is negative and from the left when it is positive. With bounds 0, 0, 800,
    // 600 and direction -1 it starts at x 799. Direction 0 shows it at once.
    void animateVisible()
    {
        const long direction = guide ? guide->direction : 0;
        if (!guide || direction == 0 || !getParentComponent()) {
            setVisible(true);
            return;
        }
        const juce::Rectangle<int> full = getBounds();
        setBounds(direction < 0 ? full.withX(full.getRight() - 1).withWidth(1) : full.withWidth(1));
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().animateComponent(this, full, 1.0f, kSlideMs, false, 3.0, 0.0);
    }

    // Shrinks towards the edge opposite to the one animateVisible grows from: with direction 1 the
    // old stop collapses onto the right edge while the next one grows from the left. Direction 0
    // counts as negative here.
    void slideOut()
    {
        if (!isVisible())
            return;
        if (tourguide_freeing(guide) || !getParentComponent() || !isShowing()) {
            setVisible(false);
            return;
        }
        const juce::Rectangle<int> b = getBounds();
        const long direction = guide->direction;
        const juce::Rectangle<int> strip = direction <= 0 ? b.withWidth(1) : b.withX(b.getRight() - 1).withWidth(1);
        // The true asks for a proxy, a snapshot that moves in the holder's stead, so the holder
        // can be hidden on the next line without cutting the slide short.
        juce::Desktop::getInstance().getAnimator().animateComponent(this, strip, 1.0f, kSlideMs, true, 3.0, 0.0);
        setVisible(false);
    }

    void resized() override
    {
        if (!patcherComponent)
            return;
        const juce::Rectangle<int> b = getLocalBounds();
        patcherComponent->setCentrePosition(b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2);
    }

    void paint(juce::Graphics &g) override
    {
        if (!guide)
            return;
        tourguide_updatemasks(guide); /* the toolbars may have moved since */
        if (guide->maskRects)
            for (const _rect &r : *guide->maskRects) {
                // Rounded outwards so that no dimmed sliver covers a mask's edge: x 10.4 with
                // width 20.2 is cut out from 10 to 31.
                const int x0 = (int)std::floor(r.x), y0 = (int)std::floor(r.y);
                const int x1 = (int)std::ceil(r.x + r.width), y1 = (int)std::ceil(r.y + r.height);
                g.excludeClipRegion({x0, y0, x1 - x0, y1 - y0});
            }
        const _jrgba &c = guide->overlayColor;
        g.setColour(juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha));
        g.fillAll();
    }

    static bool isToolbarControl(juce::Component *c)
    {
        if (dynamic_cast<ToolbarControlComponent *>(c))
            return true;
        auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c);
        return item && item->getDefinition() && item->getDefinition()->menu;
    }

    /* The toolbar control under a screen point, in the frame below this holder. */
    juce::Component *toolbarControlAt(juce::Point<int> screen)
    {
        juce::Component *frame = getParentComponent();
        juce::Component *found = nullptr;
        // Depth first, and a later match replaces an earlier one: a nested control wins over its
        // container, and of overlapping siblings the one in front wins, as JUCE keeps children in
        // back to front order. The holder itself is skipped, since it lies over the toolbars.
        std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
            if (c == this || !c->isShowing() || !c->getScreenBounds().contains(screen))
                return;
            if (isToolbarControl(c))
                found = c;
            for (int i = 0; i < c->getNumChildComponents(); ++i)
                walk(c->getChildComponent(i));
        };
        if (frame)
            for (int i = 0; i < frame->getNumChildComponents(); ++i)
                walk(frame->getChildComponent(i));
        return found;
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (!guide || !guide->maskRects || !guide->maskBoxes)
            return;
        tourguide_updatemasks(guide);
        const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
        // Copies, because the handlers called in the loop may make the guide rebuild its lists
        // during the walk.
        const std::vector<_rect> rects = *guide->maskRects;
        const std::vector<object *> boxes = *guide->maskBoxes;
        for (size_t i = 0; i < rects.size() && i < boxes.size(); ++i) {
            const _rect &r = rects[i];
            // Half open, so masks that share an edge do not both take a press there: with x 10 and
            // width 20, 29 is inside and 30 is not. A hit does not end the loop, so overlapping
            // masks each get the press.
            if (!(r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height))
                continue;
            symbol *command = tourmask_command(boxes[i]);
            // A mask without a command, or with no control under the pointer, gets the press
            // itself, in the holder's coordinates.
            juce::Component *control = command && *command->name ? toolbarControlAt(e.getScreenPosition()) : nullptr;
            if (control) {
                // JUCE sends the drag and release to the holder, where the press landed, so the
                // control is kept for passing them on.
                pressedControl = control;
                control->mouseDown(e.getEventRelativeTo(control));
            } else
                tourmask_toolbarmousedown(boxes[i], stopView, {(double)p.x, (double)p.y}, 0);
        }
    }

    void mouseDrag(const juce::MouseEvent &e) override
    {
        if (pressedControl)
            pressedControl->mouseDrag(e.getEventRelativeTo(pressedControl.getComponent()));
    }

    void mouseUp(const juce::MouseEvent &e) override
    {
        if (pressedControl)
            pressedControl->mouseUp(e.getEventRelativeTo(pressedControl.getComponent()));
        pressedControl = nullptr;
    }

    object *stopView;
    object *ownerView = nullptr;
    juce::Component *patcherComponent = nullptr;
    t_tourguide *guide = nullptr;
    // Turns null if the control is deleted in mid-press; the drag and release are then dropped.
    juce::Component::SafePointer<juce::Component> pressedControl;
    juce::Rectangle<int> savedBounds;
    bool busy = false;
};

namespace {

struct t_tourholder {
    object ob;
    void *obex;
    char busy;
    object *view;
    TourHolderComponent *component;
};

// Needs the stop's view as first argument and gives null without it. The optional dictionary is
// applied last because ownerview_set hands the view to the component and does nothing without one.
void *holder_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_tourholder *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->view = (object *)atom_getobj(argv);
    x->component = new TourHolderComponent(x->view);
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_OBJ)
        if (auto *d = (_dictionary *)atom_getobj(argv + 1); d && object_classname(d) == VEK_SYM("dictionary"))
            attr_dictionary_process(x, d);
    return x;
}

void holder_free(t_tourholder *x)
{
    delete x->component;
    x->component = nullptr;
}

long holder_notify(t_tourholder *, symbol *, symbol *, void *, void *) { return 0; }

void holder_vis(t_tourholder *x)
{
    if (x->busy || !x->component)
        return;
    x->busy = 1;
    x->component->show();
    x->busy = 0;
}

void holder_invis(t_tourholder *x, long)
{
    if (x->component)
        x->component->slideOut();
}

void to_rect(const juce::Rectangle<int> &b, _rect *r)
{
    if (r)
        *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

void holder_getrect(t_tourholder *x, _rect *r)
{
    if (x->component)
        to_rect(x->component->getBounds(), r);
}

void holder_getpatcherrect(t_tourholder *x, _rect *r)
{
    if (x->component)
        to_rect(x->component->savedBounds, r);
}

// Ignored: the holder's place follows from its frame, through frameBounds.
void holder_setrect(t_tourholder *, _rect *) {}

void holder_getdefaultfocuscomponent(t_tourholder *x, juce::Component **out)
{
    if (out)
        *out = x->component && x->component->getWantsKeyboardFocus() ? x->component : nullptr;
}

void holder_getcomponentpeer(t_tourholder *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

long holder_paintsbackground(t_tourholder *) { return 1; }

void holder_helpok(t_tourholder *, long *out)
{
    if (out)
        *out = 0;
}

// Null detaches the guide. An object of another class is ignored, since the cast would read it as
// a t_tourguide.
void holder_setguide(t_tourholder *x, object *guide)
{
    if (x->component && (!guide || object_classname(guide) == VEK_SYM("tourguide")))
        x->component->guide = (t_tourguide *)guide;
}

t_vek_err ownerview_get(t_tourholder *x, void *, long *ac, atom **av)
{
    return atom_answer_obj(ac, av, x->component ? x->component->ownerView : nullptr);
}

t_vek_err ownerview_set(t_tourholder *x, void *, long ac, atom *av)
{
    if (ac && av && x->component)
        x->component->setOwnerView((object *)atom_getobj(av));
    return VEK_ERR_NONE;
}

} // namespace

// The class name is checked before the cast, so null and objects of other classes have no effect.
void tourholder_updaterect(object *holder)
{
    if (holder && object_classname(holder) == VEK_SYM("tourholder"))
        if (auto *x = (t_tourholder *)holder; x->component)
            x->component->updateRect();
}

void tourholder_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("tourholder", (method)holder_new, (method)holder_free, sizeof(t_tourholder), nullptr,
                            ATOM_GIMME, 0L);
    class_obexoffset_set(c, offsetof(t_tourholder, obex));
    const std::pair<method, const char *> methods[] = {
        {(method)holder_notify, "notify"},
        {(method)holder_vis, "vis"},
        {(method)holder_invis, "invis"},
        {(method)holder_getrect, "getrect"},
        {(method)holder_getpatcherrect, "getpatcherrect"},
        {(method)holder_setrect, "setrect"},
        {(method)holder_getdefaultfocuscomponent, "getdefaultfocuscomponent"},
        {(method)holder_getcomponentpeer, "getcomponentpeer"},
        {(method)holder_paintsbackground, "paintsbackground"},
        {(method)holder_helpok, "helpok"},
        {(method)holder_setguide, "setguide"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    // Two names for one pair of accessors: setting either one moves the holder to that view's
    // frame.
    for (const char *name : {"ownerview", "assoc"})
        class_addattr(c, attr_offset_new(name, VEK_SYM("object"), 0, (method)ownerview_get, (method)ownerview_set, 0));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}
