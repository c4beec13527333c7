/* The play button and the "playcircle" box. The box's sweep is advanced by
 * a scheduler clock, which only changes the sweep and sets a queue
 * element; the element carries the sweep to the component on the main
 * thread. The view owns the component, so the box holds it by a safe
 * pointer. */
#include "browser/slideout/PlayCircleComponent.h"
#include "browser/slideout/slideoutbox.h"

#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/registry.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"
#include "ui/widgets/widgets.h"

#include <cmath>

PlayCircleComponent::PlayCircleComponent(object *owner) : owner_(owner) {}

PlayCircleComponent::~PlayCircleComponent() = default;

void PlayCircleComponent::setProgress(double p)
{
    if (p == progress_)
        return;
    progress_ = p;
    repaint();
}

// Repaints unconditionally, while initializePreview reaches the same state through the setters and
// repaints just on a change. Neither sends the owner a message.
void PlayCircleComponent::reset()
{
    playing_ = 0;
    progress_ = 0;
    repaint();
}

// Changes the picture without telling the owner; "resume" and "pause" come from mouseDown alone.
void PlayCircleComponent::setPlaying(bool on)
{
    if ((playing_ != 0) == on)
        return;
    playing_ = on ? 1 : 0;
    repaint();
}

void PlayCircleComponent::initializePreview()
{
    setPlaying(false);
    setProgress(0);
}

void PlayCircleComponent::mouseDown(const juce::MouseEvent &)
{
    // The state flips before the message goes out, so an owner that asks isPlaying() during the
    // call sees the new state.
    playing_ = !playing_;
    repaint();
    if (!owner_)
        return;
    // The cast matters because the class has two bases and the PreviewButton part may lie at
    // another address than the component. A message argument gets no automatic conversion, so the
    // receiver must be given the exact type it expects.
    if (playing_)
        object_method(owner_, gensym("resume"), gensym(getComponentID().toRawUTF8()),
                      static_cast<unibrowser::PreviewButton *>(this));
    else
        object_method(owner_, gensym("pause"));
}

void PlayCircleComponent::mouseUp(const juce::MouseEvent &) { repaint(); }

void PlayCircleComponent::paint(juce::Graphics &g)
{
    const float W = (float)getWidth(), H = (float)getHeight();
    // The stroke is 3 wide and centred on its path, so the path is inset by 1.5 on each side. At
    // 22 x 22 the ring runs from 1.5 to 20.5 and its stroke just reaches the edges.
    const float w = W - 3, h = H - 3;
    const float cx = w / 2 + 1.5f, cy = h / 2 + 1.5f;
    const juce::PathStrokeType stroke(3.0f);

    juce::Path track;
    track.addEllipse(cx - w / 2, cy - h / 2, w, h);
    g.setColour(juce::Colour(160, 160, 160));
    g.strokePath(track, stroke);

    // Angle 0 is at three o'clock and angles run clockwise; anything but a
    // fraction strictly between 0 and 1 (a NaN too) draws the whole ring.
    const juce::Colour colour = widget_colour("toolbar_enabled_off");
    juce::Path ring;
    if (progress_ > 0 && progress_ < 1) {
        // JUCE measures arc angles clockwise from twelve o'clock, so half pi moves the start to
        // three o'clock. A progress of 0.25 ends at pi, which is six o'clock.
        const float quarter = juce::MathConstants<float>::halfPi;
        ring.addCentredArc(cx, cy, w / 2, h / 2, 0, quarter,
                           quarter + (float)progress_ * juce::MathConstants<float>::twoPi, true);
    } else {
        ring.addEllipse(cx - w / 2, cy - h / 2, w, h);
    }
    g.setColour(colour);
    g.strokePath(ring, stroke);

    const float a = 0.28f * W, b = 0.25f * H;
    // Clamped because a very small button would give a negative size: the width, 0.44 W - 3, falls
    // below zero under about 7 pixels.
    const float sw = std::max(0.0f, w - 2 * a), sh = std::max(0.0f, h - 2 * b);
    const float ox = a + 1.5f, oy = b + 1.5f;
    if (playing_) {
        g.fillRect(ox, oy, 0.4f * sw, sh);
        g.fillRect(ox + 0.6f * sw, oy, 0.4f * sw, sh);
    } else {
        juce::Path t;
        t.addTriangle(ox + 0.1f * sw, oy, ox + sw, oy + 0.5f * sh, ox + 0.1f * sw, oy + sh);
        g.fillPath(t);
    }
}

namespace {

// The box must stay the first member, since the kernel's object pointer is cast to this struct.
// The safe pointer is held through a heap pointer because the struct is allocated by its size and
// no C++ constructor runs for its members.
struct t_playcircle {
    _jbox box;
    juce::Component::SafePointer<PlayCircleComponent> *component;
    object *view;
    _clock *tick;
    qelem *repaint;
    double sweep;
};

vekclass *s_class = nullptr;
constexpr double kTickMs = 100;
constexpr double kTicks = 150; /* 15 s */

// Null before the first view exists and again once the view has deleted the component, so each
// caller checks.
PlayCircleComponent *component_of(t_playcircle *x) { return x->component ? x->component->getComponent() : nullptr; }

void playcircle_tick(t_playcircle *x)
{
    x->sweep += 1.0 / kTicks;
    if (x->sweep > 1 - 1e-9) /* the 150th step, whatever rounding left */
        x->sweep = 1;
    // The element reads the sweep when it runs, so a late run shows the latest value. Setting it
    // before the end test makes sure the final 1 is delivered too.
    qelem_set(x->repaint);
    if (x->sweep < 1)
        clock_fdelay(x->tick, kTickMs);
}

void playcircle_repaint(t_playcircle *x)
{
    PlayCircleComponent *c = component_of(x);
    if (c)
        c->setProgress(x->sweep);
    // A finished sweep leaves a full ring and returns the button to its play symbol. The sweep
    // stays at 1, which tells playcircle_int to start over.
    if (x->sweep >= 1) {
        if (c)
            c->setPlaying(false);
        clock_unset(x->tick);
    }
}

void *playcircle_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_playcircle *)slideoutbox_new(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    x->tick = clock_new(x, (method)playcircle_tick);
    x->repaint = qelem_new(x, (method)playcircle_repaint);
    slideoutbox_ready(x, d);
    return x;
}

void playcircle_free(t_playcircle *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    // The clock goes before the queue element because its tick sets that element; in the other
    // order a tick could reach freed memory. Deleting x->component frees the safe pointer, not the
    // component, which the view owns.
    if (x->tick)
        object_free(x->tick);
    if (x->repaint)
        qelem_free(x->repaint);
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->box);
}

// Zero pauses and keeps the sweep, so a pause at 0.4 carries on from 0.4. A finished sweep starts
// again from 0, and the first step comes one tick after the call.
void playcircle_int(t_playcircle *x, long n)
{
    PlayCircleComponent *c = component_of(x);
    if (!n) {
        if (c)
            c->setPlaying(false);
        clock_unset(x->tick);
        return;
    }
    if (c)
        c->setPlaying(true);
    if (x->sweep >= 1)
        x->sweep = 0;
    clock_fdelay(x->tick, kTickMs);
}

void playcircle_newpatcherview(t_playcircle *x, object *view)
{
    if (!view)
        return;
    auto *c = new PlayCircleComponent((object *)x);
    c->setVisible(true);
    // Drops the old safe pointer but not the component it pointed to. From here on the box follows
    // the newest view's component.
    delete x->component;
    x->component = new juce::Component::SafePointer<PlayCircleComponent>(c);
    object_method(view, gensym("setcontainedcomponent"), x, c);
}

void playcircle_nothing(t_playcircle *, object *) {}

// Keeps the box attached to one view at a time, the latest to become visible, so that its "free"
// notice reaches playcircle_notify.
void playcircle_vis(t_playcircle *x, object *view)
{
    if (!view || view == x->view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    object_attach_byptr_register(x, view, gensym("nobox"));
    x->view = view;
}

void playcircle_invis(t_playcircle *x, object *view)
{
    // A null view means whichever one is attached; a notice about any other view is ignored.
    if (!x->view || (view && view != x->view))
        return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void *playcircle_notify(t_playcircle *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Forgets a dying view, so that a later invis or free does not detach from an object that is
    // gone.
    if (msg == gensym("free") && sender && sender == x->view)
        x->view = nullptr;
    return jbox_notify(&x->box, s, msg, sender, data);
}

} // namespace

VEK_BEGIN_C
void playcircle_initclass(void)
{
    // A second call does nothing, so the class is registered once.
    if (s_class)
        return;
    vekclass *c = class_new("playcircle", (method)playcircle_new, (method)playcircle_free, sizeof(t_playcircle),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 22. 22.");
    class_addmethod(c, (method)playcircle_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)playcircle_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)playcircle_nothing, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)playcircle_vis, "patcherview_vis", ATOM_CANT, 0L);
    class_addmethod(c, (method)playcircle_invis, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(c, (method)playcircle_notify, "notify", ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
