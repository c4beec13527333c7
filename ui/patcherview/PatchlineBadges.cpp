/*
 * Draws what sits on a cord: a round badge for its wiretap, a square one with its channel count, a
 * dot that travels along it and a bubble with the last message. Working out the badge's bounds
 * also finds its distance along the path, which the dot uses as the place where a breakpoint holds
 * it. Badge and dot listen to the cord's change broadcaster to follow it when it changes, and the
 * cord must outlive both. A timer drives the dot, and the end of a continue run is reported to the
 * cord, which deletes the dot.
 */
#include "ui/patcherview/PatchlineBadges.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/viewcolours.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/msgstack.h"
#include "patcher/accessors.h"
#include "patcher/jpatchline.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "patcher/wiretap.h"
#include "ui/widgets/ActivityIndicator.h"

#include <limits>

namespace {

juce::Colour colour_of(const char *name)
{
    _jrgba c = view_colour(gensym(name));
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

// Returns a copy, so the caller can keep it after the cord's own path is rebuilt. A cord without a
// path gives an empty one.
juce::Path cord_path(PatchlineComponent *cord)
{
    if (t_jpath *p = jpatchline_getpath((_jpatchline *)cord->getObject()))
        if (juce::Path *jp = jgraphics_juce_path_from_path(p))
            return *jp;
    return {};
}

/* The distance along the path of its point nearest to p. */
float distance_of_nearest(const juce::Path &path, juce::Point<float> p)
{
    juce::PathFlatteningIterator it(path);
    // along is the length of the segments already passed. For a path (0, 0), (10, 0), (10, 10) and
    // p at (12, 4), the second segment is nearer and its closest point is (10, 4), so the result
    // is 10 + 4 = 14. On a tie the earlier segment wins, and an empty path gives 0.
    float along = 0, best = 0, bestd = std::numeric_limits<float>::max();
    while (it.next()) {
        juce::Line<float> seg(it.x1, it.y1, it.x2, it.y2);
        juce::Point<float> q;
        float d = seg.getDistanceFromPoint(p, q);
        if (d < bestd) {
            bestd = d;
            best = along + seg.getStart().getDistanceFrom(q);
        }
        along += seg.getLength();
    }
    return best;
}

bool tracing() { return g_vek_trace != 0; }

} // namespace

// Shared by all badges and filled by the badge constructor. Until one has been built they are
// transparent, and so are the fills lookFor returns.
juce::Colour PatchlineBadgeComponent::monitorColour, PatchlineBadgeComponent::breakColour,
    PatchlineBadgeComponent::postColour, PatchlineBadgeComponent::disabledColour;

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent *c)
    : ZoomableComponent(c->getZoomController()), cord(c)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
    cord->getChanges().addChangeListener(this);
    setInterceptsMouseClicks(false, false);
    monitorColour = colour_of("patchline_badge_monitor");
    breakColour = colour_of("patchline_badge_break");
    postColour = colour_of("patchline_badge_post");
    disabledColour = colour_of("patchline_badge_disabled");
}

PatchlineBadgeComponent::~PatchlineBadgeComponent() { cord->getChanges().removeChangeListener(this); }

void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *) { updateComponentBounds(); }

void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double x1, y1, x2, y2;
    cord->getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    x = cx - diameter / 2;
    y = cy - diameter / 2;
    width = height = diameter + 2;
    juce::Path path = cord_path(cord);
    // Kept for the message dot, so the bounds must be updated before getPathPosition is used. With
    // an empty path the earlier value stays.
    if (!path.isEmpty())
        pathPosition = distance_of_nearest(path, {(float)cx, (float)cy});
}

PatchlineBadgeComponent::look PatchlineBadgeComponent::lookFor(bool disabled, bool hasWiretap, t_atom_long flags,
                                                                t_atom_long id, bool on)
{
    const float a = on ? 1.0f : 0.4f;
    look l;
    if (disabled) {
        l.label = "x";
        flags = 0;
    } else {
        if (!hasWiretap)
            flags = 0;
        l.label = id == -1 ? juce::String() : juce::String((juce::int64)id);
    }
    l.fontSize = l.label.length() <= 1 ? 14.0f : 12.0f;
    l.inner = juce::Colours::transparentBlack;
    // 3 is tested first, as the test for bit 2 would otherwise claim it. After that 2, 6 and 7
    // take the break colour, 5 the post colour, 1 the monitor colour, and 0 and 4 the disabled
    // one.
    if (!disabled && flags == 3) {
        l.outer = monitorColour;
        l.inner = breakColour.withMultipliedAlpha(a);
    } else if (disabled || (flags & 2))
        l.outer = breakColour;
    else if ((flags & 1) && (flags & 4))
        l.outer = postColour;
    else if (flags & 1)
        l.outer = monitorColour;
    else
        l.outer = disabledColour;
    l.outer = l.outer.withMultipliedAlpha(a);
    l.text = (disabled || flags ? juce::Colours::white : juce::Colour(85, 85, 85)).withMultipliedAlpha(a);
    return l;
}

void PatchlineBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *line = cord->getObject();
    const bool disabled = object_attr_getlong(line, VEK_SYM("disabled")) != 0;
    const bool locked = cord->getCanvas()->getLocked();
    if (jpatchline_get_hidden((_jpatchline *)line) && locked)
        return;
    // On a locked canvas the badge shows only while tracing is on or the cord is disabled; on an
    // unlocked one it shows regardless.
    if (!(tracing() || !locked || disabled))
        return;
    void *w = jpatchline_get_wiretap((_jpatchline *)line);
    look l = lookFor(disabled, w != nullptr, wiretap_get_flags(w), w ? wiretap_get_id(w) : -1, tracing());
    juce::Graphics::ScopedSaveState save(g);
    g.addTransform(t);
    const float d = diameter;
    g.setColour(l.outer);
    g.fillEllipse(0, 0, d, d);
    if (!l.inner.isTransparent()) {
        g.setColour(l.inner);
        g.fillEllipse(0.2f * d, 0.2f * d, 0.6f * d, 0.6f * d);
    }
    g.setColour(l.text);
    g.setFont(juce::Font("Arial", l.fontSize, juce::Font::bold));
    g.drawText(l.label, juce::Rectangle<float>(0, 0, d, d), juce::Justification::centred, false);
}

void PatchlineInfoBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    object *line = cord->getObject();
    if (jpatchline_get_hidden((_jpatchline *)line) && cord->getCanvas()->getLocked())
        return;
    long ac = 0;
    atom *av = nullptr;
    juce::String label;
    if (object_attr_getvalueof(line, VEK_SYM("channels"), &ac, &av) == VEK_ERR_NONE && ac > 0)
        label = juce::String((juce::int64)atom_getlong(av));
    sysmem_freeptr(av);
    const float size = fontSizeFor(label);
    double c[4] = {0.35, 0.35, 0.35, 1};
    object_attr_getdouble_array(line, VEK_SYM("paintcolor"), 4, c);
    juce::Graphics::ScopedSaveState save(g);
    g.addTransform(t);
    g.setColour(juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]).darker(0.2f));
    g.fillRoundedRectangle(0, 0, diameter, diameter, 4);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font("Arial", size, juce::Font::bold));
    g.drawText(label, juce::Rectangle<float>(0, 0, diameter, diameter), juce::Justification::centred, false);
}

float PatchlineInfoBadgeComponent::fontSizeFor(const juce::String &label)
{
    return label.length() <= 1 ? 14.0f : label.length() == 2 ? 12.0f : 10.0f;
}

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent *c, PatchlineBadgeComponent *b)
    : ZoomableComponent(c->getZoomController()), cord(c), badge(b)
{
    setInterceptsMouseClicks(false, false);
    cord->getChanges().addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation() { cord->getChanges().removeChangeListener(this); }

void PatchlineMessageAnimation::copyPath() { path = cord_path(cord); }

float PatchlineMessageAnimation::badgePosition() const
{
    // The cord is asked each time, since it may have no badge. The middle of the copied path then
    // serves, so copyPath has to run first.
    PatchlineBadgeComponent *b = cord->getBadge();
    return b ? b->getPathPosition() : path.getLength() / 2;
}

void PatchlineMessageAnimation::triggerBreakpointAnimation()
{
    // The dot repeats its way from the cord's start to the badge until a continue run takes over.
    // dotPosition has to be set before the bounds are updated, as they are worked out from it.
    copyPath();
    startPosition = 0;
    endPosition = badgePosition();
    startTime = juce::Time::getMillisecondCounter();
    dotPosition = startPosition;
    breakpointMode = true;
    restartPending = false;
    updateComponentBounds();
    startTimer(frameMs);
}

void PatchlineMessageAnimation::triggerContinueAnimation()
{
    copyPath();
    startPosition = badgePosition();
    endPosition = path.getLength();
    startTime = juce::Time::getMillisecondCounter();
    dotPosition = startPosition;
    breakpointMode = false;
    restartPending = false;
    updateComponentBounds();
    startTimer(frameMs);
}

void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    juce::Point<float> p = path.getPointAlongPath(dotPosition);
    x = p.x - dotDiameter / 2;
    y = p.y - dotDiameter / 2;
    width = height = dotDiameter + 2;
}

void PatchlineMessageAnimation::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    juce::Path dot;
    dot.addEllipse(1, 1, dotDiameter - 2, dotDiameter - 2);
    g.setColour(juce::Colour(59, 182, 153).withAlpha(0.77f));
    g.fillPath(dot, t);
}

void PatchlineMessageAnimation::timerCallback() { step(juce::Time::getMillisecondCounter()); }

void PatchlineMessageAnimation::step(juce::uint32 now)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // is 16.
    juce::uint32 elapsed;
    // The hold at the badge is over, so the dot goes back to the start and the timer from holdMs
    // to frameMs.
    if (restartPending) {
        dotPosition = startPosition;
        startTime = now;
        restartPending = false;
        startTimer(frameMs);
        elapsed = 0;
    } else
        elapsed = now - startTime;
    if (elapsed < (juce::uint32)travelMs) {
        // Linear in time: on a run from 0 to 80, a quarter of travelMs puts the dot at 20.
        dotPosition = startPosition + (endPosition - startPosition) * (float)elapsed / (float)travelMs;
        updateComponentBounds();
    } else if (breakpointMode) {
        restartPending = true;
        dotPosition = endPosition;
        startTimer(holdMs);
        updateComponentBounds();
    } else {
        stopTimer();
        // No member may be touched after this call.
        cord->animationEnded(); /* deletes this */
    }
}

void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (PatchlineBadgeComponent *b = cord->getBadge())
        b->updateComponentBounds(); /* its path position first, whichever listener hears first */
    copyPath();
    if (breakpointMode) {
        endPosition = badgePosition();
        // A moving dot picks up the new end on its next frame, but a held one would stay off the
        // badge until the hold ends, so it is moved now.
        if (restartPending) {
            dotPosition = endPosition;
            updateComponentBounds();
        }
    } else
        endPosition = path.getLength();
}

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent *c) : cord(c)
{
    setInterceptsMouseClicks(true, true);
    setActivityIndicator(std::make_unique<ActivityIndicator>(this, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153)));
    setFadeTimes(0, 250);
    setTimeout(1500);
}

void WatchpointDisplayComponent::show()
{
    auto *w = (_wiretap *)jpatchline_get_wiretap((_jpatchline *)cord->getObject());
    char *text = w ? wiretap_lastmessage_text(w) : nullptr;
    const juce::String shown = juce::String::fromUTF8(text ? text : "");
    // The buffer is this method's to free, and the String already has its own copy.
    sysmem_freeptr(text);
    if (shown.isEmpty())
        return;
    // The window goes on the desktop once and is reused by later calls.
    if (!isOnDesktop())
        addToDesktop(1026);
    if (PatchlineBadgeComponent *b = cord->getBadge())
        showAt((juce::Component *)b, shown);
}
