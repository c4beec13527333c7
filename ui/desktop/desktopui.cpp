/* Desktop overlays (jdesktopui_): undecorated windows that forward their
 * paint, hit tests and mouse events to an owning object and fade in and
 * out; and the "caption" object, which labels a screen rectangle. Fades
 * set the window's opacity too (what a compositor shows) and the
 * owner's painting is drawn at that alpha. */
#include "ui/desktop/desktopui.h"
#include "ui/desktop/desktop.h"
#include "graphics/colorattr.h"
#include "graphics/fillsource_juce.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/noboxclass.h"
#include "patcher/jbox.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>
#include <cmath>

// The opaque handle C callers hold. It owns the component, and its own address is what the owner's
// methods receive as their second argument, so an owner with several overlays can tell them apart.
struct _jdesktopui {
    DesktopUIComponent *component;
};

namespace {

/* ---- the owner's watcher: a kernel object attached to it ---- */

struct t_watcher {
    // Stands between the owner and the component, which is no kernel object and so cannot be
    // attached itself. Each of the two pointers is cleared when its side goes first: owner by
    // watcher_notify, component by the component's destructor.
    object ob;
    DesktopUIComponent *component;
    object *owner;
};

vekclass *s_watcher_class;

void *watcher_new(DesktopUIComponent *c, object *owner)
{
    auto *x = (t_watcher *)object_alloc(s_watcher_class);
    if (!x)
        return nullptr;
    x->component = c;
    x->owner = owner;
    object_attach_byptr_register(x, owner, VEK_SYM("nobox"));
    return x;
}

// A null owner means watcher_notify has already detached, so the detach here is for an owner that
// outlives its overlay.
void watcher_free(t_watcher *x)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
}

void watcher_notify(t_watcher *x, symbol *, symbol *msg, void *sender, void *)
{
    // The owner is being freed: detach while its pointer can still be used, then clear it so
    // watcher_free does not detach a second time. The component stays alive without an owner; its
    // paint then draws nothing and its mouse events go nowhere.
    if (sender == x->owner && msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->owner);
        x->owner = nullptr;
        if (x->component)
            x->component->ownerFreed();
    }
}

vekclass *make_watcher_class()
{
    const kernel_cant_method methods[] = {{(method)watcher_notify, "notify"}};
    return kernel_class_make("jdesktopui_watcher", (method)watcher_new, (method)watcher_free, sizeof(t_watcher),
                             methods);
}

juce::Rectangle<int> rounded(const _rect &r)
{
    // The self-comparison fails for NaN, which becomes 0, and the clamp keeps lround's result
    // within int. Negative sizes become 0: {10.4, 20.6, -5, 30} gives x 10, y 21, width 0, height
    // 30.
    auto v = [](double d) { return d == d ? (int)std::lround(std::clamp(d, -1.0e9, 1.0e9)) : 0; };
    return {v(r.x), v(r.y), std::max(0, v(r.width)), std::max(0, v(r.height))};
}

long vekmods(const juce::MouseEvent &e) { return vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0); }

} // namespace

/* ---- DesktopUIComponent ---- */

DesktopUIComponent::DesktopUIComponent(object *ownerIn, long flagsIn, juce::Rectangle<int> bounds)
    : owner(ownerIn), flags(flagsIn)
{
    // Made with the first overlay. It has to come before watcher_new, which allocates from this
    // class.
    if (!s_watcher_class)
        s_watcher_class = make_watcher_class();
    if (owner)
        watcher = (object *)watcher_new(this, owner);
    setOpaque(false);
    setBounds(bounds);
    // The window never takes the keyboard from the window being worked in. It stays hidden until
    // show(true).
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(false);
}

DesktopUIComponent::~DesktopUIComponent()
{
    stopTimer();
    // The watcher's back pointer is cleared before the watcher is freed, so a notification
    // arriving meanwhile cannot call into a component that is half destroyed. Freeing it also
    // detaches it from an owner that is still alive.
    if (watcher) {
        ((t_watcher *)watcher)->component = nullptr;
        object_free(watcher);
    }
}

object *DesktopUIComponent::getOwner() const { return owner; }

// The owner's "paint" is looked up at every paint, so an owner that has no such method, or is
// gone, leaves the window empty. During a fade the whole painting goes through one layer, so
// overlapping shapes fade as a single picture instead of showing through each other.
void DesktopUIComponent::paint(juce::Graphics &g)
{
    method paintfn = owner ? zgetfn(owner, VEK_SYM("paint")) : nullptr;
    if (!paintfn)
        return;
    const bool layer = alpha < 1.0f;
    if (layer)
        g.beginTransparencyLayer(alpha);
    t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform(), getWidth(), getHeight());
    // Set just for the length of the owner's call: jdesktopui_get_jgraphics returns this context
    // inside "paint" and null at other times. The context wraps g and must not be kept by the
    // owner.
    graphics = jg;
    ((void (*)(object *, void *))paintfn)(owner, handle);
    graphics = nullptr;
    jgraphics_destroy(jg);
    if (layer)
        g.endTransparencyLayer();
}

// Lets the owner shape the area that takes the mouse: nonzero means the point, in the window's own
// coordinates, belongs to the overlay. Without a "hittest" method the toolkit's rule applies.
bool DesktopUIComponent::hitTest(int x, int y)
{
    method fn = owner ? zgetfn(owner, VEK_SYM("hittest")) : nullptr;
    if (!fn)
        return juce::Component::hitTest(x, y);
    return ((long (*)(object *, void *, long, long))fn)(owner, handle, x, y) != 0;
}

// The common path of the plain mouse events. The owner's method gets the handle, the modifiers as
// a long and the position as two doubles, in that order; the cast fixes this signature, so methods
// of these names must match it. An owner without the method ignores the event.
void DesktopUIComponent::mouseCall(const char *name, const juce::MouseEvent &e)
{
    method fn = owner ? zgetfn(owner, gensym(name)) : nullptr;
    if (fn)
        ((void (*)(object *, void *, long, double, double))fn)(owner, handle, vekmods(e), e.position.x,
                                                                e.position.y);
}

void DesktopUIComponent::mouseMove(const juce::MouseEvent &e) { mouseCall("mousemove", e); }
void DesktopUIComponent::mouseEnter(const juce::MouseEvent &e) { mouseCall("mouseenter", e); }
void DesktopUIComponent::mouseExit(const juce::MouseEvent &e) { mouseCall("mouseleave", e); }
void DesktopUIComponent::mouseDown(const juce::MouseEvent &e) { mouseCall("mousedown", e); }
void DesktopUIComponent::mouseDrag(const juce::MouseEvent &e) { mouseCall("mousedrag", e); }
void DesktopUIComponent::mouseUp(const juce::MouseEvent &e) { mouseCall("mouseup", e); }
void DesktopUIComponent::mouseDoubleClick(const juce::MouseEvent &e) { mouseCall("mousedoubleclick", e); }

// Goes round mouseCall because the method takes two more doubles, the wheel's deltas.
void DesktopUIComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w)
{
    method fn = owner ? zgetfn(owner, VEK_SYM("mousewheel")) : nullptr;
    if (fn)
        ((void (*)(object *, void *, long, double, double, double, double))fn)(
            owner, handle, vekmods(e), e.position.x, e.position.y, w.deltaX, w.deltaY);
}

// Keeps an own copy of the opacity beside the window's: paint compares it with 1 to decide on a
// layer, and show works out from it how much of a fade is left.
void DesktopUIComponent::setFadeAlpha(float a)
{
    alpha = a;
    setAlpha(a);
}

void DesktopUIComponent::setFadeTimes(int in, int out)
{
    fadeIn = std::max(0, in);
    fadeOut = std::max(0, out);
}

// Starts or reverses a fade; timerCallback carries it on. The state is the direction (fadingIn, 1
// or 0) and the end time (fadeEnd), from which each tick computes the opacity afresh, so late
// ticks do not lengthen a fade.
void DesktopUIComponent::show(bool visible)
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (visible) {
        if (fadeIn <= 0) {
            // A fade-out may be running; left alone, its last tick would hide the window just
            // shown.
            stopTimer();
            setFadeAlpha(1.0f);
            setVisible(true);
            return;
        }
        fadingIn = 1.0f;
        float remaining = 1.0f;
        if (isVisible()) {
            // Fully shown with no timer: nothing to do. With the timer running the window may be
            // on its way out, so the fade has to be turned round.
            if (alpha == 1.0f && !isTimerRunning())
                return;
            repaint();
            // Continues from the present opacity. With fadeIn 200 and alpha 0.25, remaining is
            // 0.75 and the end lies 150 ms ahead; the tick formula 1 - 150/200 then starts at 0.25
            // again, without a jump.
            if (alpha > 0.0f && alpha < 1.0f)
                remaining = 1.0f - alpha;
        } else {
            // Opacity goes to 0 before the window appears, or it would flash up at its last
            // opacity.
            setFadeAlpha(0.0f);
            setVisible(true);
        }
        fadeEnd = now + (juce::uint32)(fadeIn * remaining);
        startTimer(33);
        return;
    }
    if (fadeOut <= 0) {
        stopTimer();
        setVisible(false);
        return;
    }
    // The window stays visible during the fade-out; the tick that reaches 0 hides it.
    fadingIn = 0.0f;
    fadeEnd = now + (juce::uint32)fadeOut;
    startTimer(33);
    repaint();
}

void DesktopUIComponent::timerCallback()
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    const float remaining = fadeEnd > now ? (float)(fadeEnd - now) : 0.0f;
    // Fading out with fadeOut 300 and 120 ms left gives 0.4; fading in, 1 minus the same kind of
    // quotient. The lower limit of 1 prevents a division by zero, since the times can be set to 0
    // while a fade runs.
    float a = fadingIn != 0.0f ? 1.0f - remaining / (float)std::max(1, fadeIn) : remaining / (float)std::max(1, fadeOut);
    a = std::clamp(a, 0.0f, 1.0f);
    setFadeAlpha(a);
    if (a <= 0.0f) {
        setVisible(false);
        stopTimer();
    } else if (fadingIn != 0.0f && a >= 1.0f) {
        repaint();
        stopTimer();
    } else {
        repaint();
    }
}

/* ---- the exported functions ---- */

VEK_BEGIN_C

t_jdesktopui *jdesktopui_new(object *owner, _jdesktopui_flags flags, _rect rect)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *ui = new _jdesktopui;
    ui->component = new DesktopUIComponent(owner, flags, rounded(rect));
    // The handle can be set this late because the window starts hidden, so the owner has not been
    // asked to paint yet.
    ui->component->setHandle(ui);
    return ui;
}

void jdesktopui_destroy(t_jdesktopui *ui)
{
    if (!ui)
        return;
    // Deleting the component closes the window and frees the watcher. The handle is invalid
    // afterwards; null is accepted.
    delete ui->component;
    delete ui;
}

void jdesktopui_setvisible(t_jdesktopui *ui, long visible)
{
    if (ui)
        ui->component->show(visible != 0);
}

void jdesktopui_setalwaysontop(t_jdesktopui *ui, long ontop)
{
    if (ui)
        ui->component->setAlwaysOnTop(ontop != 0);
}

void jdesktopui_setrect(t_jdesktopui *ui, _rect rect)
{
    if (ui)
        ui->component->setBounds(rounded(rect));
}

// Answers whole pixels, so a position set as 10.4 reads back as 10. A null ui gives an empty
// rectangle.
void jdesktopui_getrect(t_jdesktopui *ui, _rect *rect)
{
    if (!rect)
        return;
    *rect = {0, 0, 0, 0};
    if (!ui)
        return;
    const juce::Rectangle<int> b = ui->component->getBounds();
    *rect = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

void jdesktopui_setposition(t_jdesktopui *ui, long x, long y)
{
    if (ui)
        ui->component->setTopLeftPosition((int)std::clamp(x, -1000000000L, 1000000000L),
                                          (int)std::clamp(y, -1000000000L, 1000000000L));
}

void jdesktopui_setfadetimes(t_jdesktopui *ui, long fade_in, long fade_out)
{
    // Limits both times to between 0 and one hour in milliseconds, which also makes the narrowing
    // to int lossless.
    if (ui)
        ui->component->setFadeTimes((int)std::clamp(fade_in, 0L, 3600000L), (int)std::clamp(fade_out, 0L, 3600000L));
}

void *jdesktopui_get_jgraphics(t_jdesktopui *ui) { return ui ? ui->component->getCurrentGraphics() : nullptr; }

void jdesktopui_redraw(t_jdesktopui *ui)
{
    if (ui)
        ui->component->repaint();
}

void jdesktopui_redrawrect(t_jdesktopui *ui, _rect rect)
{
    if (ui)
        ui->component->repaint(rounded(rect));
}

VEK_END_C

DesktopUIComponent *jdesktopui_component(t_jdesktopui *ui) { return ui ? ui->component : nullptr; }

/* ---- captions ---- */

DesktopCaption::DesktopCaption(const juce::String &t, juce::Rectangle<int> labelledIn, int position,
                               juce::Rectangle<int> bounding, juce::Colour tc, juce::Colour bg, bool lines)
    : text(t), labelled(labelledIn), textColour(tc), background(bg), sideLines(lines)
{
    const juce::Font font = widget_systemfont(12.0f, juce::Font::bold);
    // The 14 is the 7 pixel margin on both sides of the text; paint starts the text at 7 and must
    // stay in step.
    const int w = (int)std::ceil(font.getStringWidthFloat(text)) + 14, h = 26;
    const juce::Point<int> c = labelled.getCentre();
    juce::Rectangle<int> b;
    switch (position) {
    // For a rectangle at (100, 200) sized 40 by 20 and a label 60 wide, the centre is (120, 210)
    // and the label above it lands at (90, 174).
    case 0: b = {c.x - w / 2, labelled.getY() - h, w, h}; break;
    case 1: b = {c.x - w / 2, labelled.getBottom(), w, h}; break;
    case 2: b = {labelled.getRight(), c.y - h / 2, w, h}; break;
    default: b = {labelled.getX() - w, c.y - h / 2, w, h}; break;
    }
    // An empty bounding rectangle, as caption_show passes without a view, means no limit.
    if (!bounding.isEmpty())
        b = b.constrainedWithin(bounding);
    setBounds(b);
    setInterceptsMouseClicks(false, false);
}

DesktopCaption::~DesktopCaption() { stopTimer(); }

void DesktopCaption::paint(juce::Graphics &g)
{
    g.fillAll(background);
    g.setColour(textColour);
    g.setFont(widget_systemfont(12.0f, juce::Font::bold));
    g.drawText(text, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (sideLines) {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, getHeight());
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}

void DesktopCaption::startDelayed(int delayMs) { startTimer(std::max(1, delayMs)); }

// One timer serves two phases: its first tick ends the delay and opens the window, later ticks
// poll the mouse. The desktop's mouse position is asked because the label itself takes no mouse
// events and the rectangle belongs to another window.
void DesktopCaption::timerCallback()
{
    if (!shown) {
        shown = true;
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible(true);
        startTimer(250);
        return;
    }
    if (labelled.contains(juce::Desktop::getInstance().getMousePosition()))
        return;
    stopTimer();
    // Has to remain the last statement: the container's callback destroys this caption, and no
    // member may be touched afterwards.
    if (onMouseLeft)
        onMouseLeft();   // deletes this
}

void DesktopCaptionContainer::setCaption(std::unique_ptr<DesktopCaption> c)
{
    // The move destroys the former caption, whether it is on screen or still waiting out its
    // delay. The callback captures the container, which owns the caption and therefore outlives
    // it.
    caption = std::move(c);
    if (caption)
        caption->onMouseLeft = [this] { caption.reset(); };
}

void DesktopCaptionContainer::hideCaption() { caption.reset(); }

namespace {

struct t_caption {
    object ob;
    DesktopCaptionContainer *container;
};

vekclass *s_caption_class;

void *caption_new()
{
    auto *x = (t_caption *)object_alloc(s_caption_class);
    if (x)
        x->container = new DesktopCaptionContainer;
    return x;
}

void caption_free(t_caption *x)
{
    delete x->container;
    x->container = nullptr;
}

// A null colour selects the named interface colour; if the lookup sets nothing, the result stays
// transparent.
juce::Colour colour_or(const _jrgba *c, const char *named)
{
    if (c)
        return juce_color_from_jrgba(*c);
    juce::Colour out = juce::Colours::transparentBlack;
    jcolor_getjucecolor(gensym(named), out);
    return out;
}

void caption_show(t_caption *x, object *view, _rect *rect, const char *text, _jrgba *textcolour, _jrgba *bg,
                  long position, long sidelines)
{
    if (!x->container || !rect)
        return;
    const juce::Colour tc = colour_or(textcolour, "toolbar_enabled_off");
    const juce::Colour bc = colour_or(bg, "toolbar_background_active");
    _rect bounding = {0, 0, 0, 0};
    if (view)
        object_attr_get_rect(view, VEK_SYM("windowrect"), &bounding);
    // Cuts fractions off instead of rounding as the overlays do: 10.9 becomes 10. NaN becomes 0
    // and negative sizes become 0.
    auto trunc = [](const _rect &r) {
        auto v = [](double d) { return d == d ? (int)std::clamp(d, -1.0e9, 1.0e9) : 0; };
        return juce::Rectangle<int>(v(r.x), v(r.y), std::max(0, v(r.width)), std::max(0, v(r.height)));
    };
    auto c = std::make_unique<DesktopCaption>(juce::String::fromUTF8(text ? text : ""), trunc(*rect), (int)position,
                                              trunc(bounding), tc, bc, sidelines != 0);
    c->startDelayed(500);
    // A second "show" within the 500 ms drops the first caption before it has appeared.
    x->container->setCaption(std::move(c));
}

void caption_hide(t_caption *x)
{
    if (x->container)
        x->container->hideCaption();
}

vekclass *make_caption_class()
{
    const kernel_cant_method methods[] = {{(method)caption_show, "show"}, {(method)caption_hide, "hide"}};
    return kernel_class_make("caption", (method)caption_new, (method)caption_free, sizeof(t_caption), methods);
}

} // namespace

DesktopCaptionContainer *caption_getcontainer(object *x)
{
    // The class name is checked before the cast, so other objects and null give null.
    return x && object_classname(x) == VEK_SYM("caption") ? ((t_caption *)x)->container : nullptr;
}

VEK_BEGIN_C

void caption_initclass(void)
{
    if (s_caption_class)
        return;
    s_caption_class = make_caption_class();
    class_register(VEK_SYM("nobox"), s_caption_class);
}

VEK_END_C
