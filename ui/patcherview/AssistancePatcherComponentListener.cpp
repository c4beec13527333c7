/* Inlet and outlet assistance (see the header). */
#include "ui/patcherview/AssistancePatcherComponentListener.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/assist.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/viewcolours.h"
#include "environment/builtinprefs.h"
#include "kernel/symbol.h"
#include "kernel/systime.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/clue/jclue.h"
#include "ui/widgets/ActivityIndicator.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>
#include <cmath>

namespace {

/* A temporary window that takes neither clicks nor keys. */
const int kBubbleWindowFlags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                               juce::ComponentPeer::windowIgnoresKeyPresses;

// Drives the help shown for a box's inlets and outlets as the pointer rests on them. Entering a
// spot goes through enter(), which writes a clue hint and starts the timer; when it fires,
// makeAssistanceComponent() builds an AssistanceComponent whose show() reads the hover state
// afresh and places the bubble. Leaving a spot, or starting or ending a connection, drops that
// component, and its destructor takes the bubble with it. With g_pref_assistance off the bubble is
// still created but not painted, and the explanation goes to the clue window instead.
juce::Colour colour_of(const _jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

/* The clue hint for the spot, by whether a cord is drawn and a button is down. */
const char *hint(bool outlet, bool connecting, bool buttonDown)
{
    if (outlet)
        return !connecting  ? "Click and drag to connect from the outlet"
               : buttonDown ? "Release mouse button to connect to highlighted outlet"
                            : "Click and drag to connect to highlighted outlet";
    return !connecting  ? "Drag to connect from this inlet"
           : buttonDown ? "Release mouse button to connect to highlighted inlet"
                        : "Click to connect to highlighted inlet";
}

/* A canvas point of the patcher component on the screen. */
juce::Point<int> to_screen(PatcherComponent *pc, double x, double y)
{
    const juce::Point<float> p = juce::Point<float>((float)x, (float)y).transformedBy(pc->getZoomController().getTransform());
    return pc->getContent().localPointToGlobal(p).roundToInt();
}

/* Where the bubble goes when a cord is drawn: 1 right of the box when
 * the cord comes from well left of it, -1 left when it reaches past the
 * box's left edge, else 0 (automatic). */
int side_hint(PatcherComponent *pc, const _rect &box)
{
    // Only the first pending cord counts. With the box at x = 100, a cord spanning 50 to 110 gives
    // 1, since 50 < 80; one spanning 90 to 200 gives -1, since it starts within 20 of the box and
    // ends past 100; one spanning 85 to 95 gives 0.
    const std::vector<object *> &cords = pc->getPendingLines();
    if (cords.empty())
        return 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jpatchline_get_startpoint((_jpatchline *)cords.front(), &x1, &y1);
    jpatchline_get_endpoint((_jpatchline *)cords.front(), &x2, &y2);
    const double left = std::min(x1, x2), width = std::fabs(x1 - x2);
    if (left < box.x - 20)
        return 1;
    if (left + width > box.x)
        return -1;
    return 0;
}

} // namespace

/* ---- the bubble ---- */

void AssistanceBubbleComponent::setSpotColour(juce::Colour spot)
{
    // A bubble keeps the first light it is given. Another spot gets its own colour because
    // makeAssistanceComponent builds a new AssistanceComponent, and with it a new bubble.
    if (!getActivityIndicator())
        setActivityIndicator(std::make_unique<ActivityIndicator>(this, juce::Colour(40, 40, 40), spot, true));
}

/* ---- one assistance ---- */

AssistanceComponent::~AssistanceComponent()
{
    // The bubble is a desktop window and no child of this component, so it has to be deleted by
    // hand. The safe pointer reads null if the window has already gone, which rules out a second
    // delete.
    if (AssistanceBubbleComponent *b = getBubble()) {
        delete b;
        // With the preference off, show() put the explanation in the clue window, so it is cleared
        // along with the bubble that stood for it.
        if (!g_pref_assistance)
            jclue_clear();
    }
}

AssistanceBubbleComponent *AssistanceComponent::getBubble() const
{
    return dynamic_cast<AssistanceBubbleComponent *>(bubble.getComponent());
}

void AssistanceComponent::show()
{
    PatcherComponent *pc = patcherComponent;
    auto *box = dynamic_cast<BoxComponent *>(pc->getHoverComponent());
    const int kind = pc->getHoverResult();
    // The pointer may have moved since the timer was started, so the spot is taken from the
    // present hover state. If it is no longer an inlet or outlet, no bubble is made.
    if (!box || !box->getBox() || (kind != HitInlet && kind != HitOutlet))
        return;
    const bool outlet = kind == HitOutlet;
    const long n = pc->getHoverIndex();
    _jbox *b = (_jbox *)box->getBox();
    _rect r{};
    jbox_get_patching_rect(b, &r);
    // The box's screen rectangle, handed to showAt as the area to keep clear of. The patching
    // rectangle is the right one here because makeAssistanceComponent turns presentation views
    // away.
    const juce::Rectangle<int> avoid =
        juce::Rectangle<int>::leftTopRightBottom(to_screen(pc, r.x, r.y).x, to_screen(pc, r.x, r.y).y,
                                                 to_screen(pc, r.x + r.width, r.y + r.height).x,
                                                 to_screen(pc, r.x + r.width, r.y + r.height).y);
    _rect spot{};
    jbox_ioplacement(b, pc->getView(), n, &spot, nullptr, outlet);
    // The placement is relative to the box, so the box's position is added before converting to
    // the screen.
    spot.x += r.x;
    spot.y += r.y;
    char text[ASSIST_STRING_MAX] = "";
    char cold = 0;
    assist_getstring(b, outlet ? ASSIST_OUTLET : ASSIST_INLET, n, text, &cold);
    symbol *spotName = outlet ? VEK_SYM("patcher_outlet") : cold ? VEK_SYM("patcher_cool_inlet") : VEK_SYM("patcher_hot_inlet");
    const juce::Colour spotColour = colour_of(view_colour(spotName, true));
    const juce::Colour back = colour_of(view_colour(VEK_SYM("assistance_background")));
    const juce::Point<int> anchor = to_screen(pc, spot.x + spot.width / 2, spot.y + spot.height / 2);
    AssistanceBubbleComponent *bb = getBubble();
    if (!bb) {
        bb = new AssistanceBubbleComponent();
        bubble = bb;
        bb->addToDesktop(kBubbleWindowFlags);
        bb->setAlwaysOnTop(true);
    }
    bb->setFadeTimes(0, 0);
    // The margin follows the zoom: at zoom 2 it is 6.
    bb->setMargin(3.0f * (float)pc->getZoomController().getZoom());
    bb->setSidePreference(side_hint(pc, r));
    bb->setShowArrow(false);
    bb->setColours(back, back, back.darker(0.15f).withAlpha(1.0f));
    bb->setTextColour(colour_of(view_colour(VEK_SYM("assistance_text"))));
    bb->setRound(4);
    bb->setSpotColour(spotColour);
    if (!g_pref_assistance) {
        // The unpainted bubble is still kept, as its existence is what makes the destructor clear
        // the clue text written below.
        bb->setPaintingEnabled(false);
        symbol *cls = object_classname(jbox_get_object(b) ? jbox_get_object(b) : (void *)b);
        jclue_writetext(0, cls ? cls->name : "", text);
    }
    bb->showAt(anchor.x, anchor.y, avoid, juce::String::fromUTF8(text));
}

/* ---- the listener ---- */

AssistancePatcherComponentListener::~AssistancePatcherComponentListener()
{
    // The timer goes first, so that no callback can build another assistance during teardown.
    stopTimer();
    assistance.reset();
}

void AssistancePatcherComponentListener::enter(PatcherComponent *pc, bool outlet)
{
    // With the command key held, entering a spot changes nothing: no hint, no timer, and the
    // remembered box and time stay as they were.
    if (jkeyboard_getcurrentmodifiers() & VEK_MOD_COMMAND)
        return;
    auto *box = dynamic_cast<BoxComponent *>(pc->getHoverComponent());
    const unsigned now = systime_ms();
    const unsigned window = outlet ? quickOutletWindow : quickInletWindow;
    // Moving between spots of one box shortens the wait. After an entry at 10000 ms, entering an
    // inlet of the same box at 11500 waits 200 ms (11500 < 12000), while entering an outlet then
    // waits 750 ms (11500 is past 11000). Each entry restarts the window.
    const bool quick = box && lastBox.getComponent() == box && now < lastTime + window;
    pending = pc;
    startTimer(quick ? quickDelay : firstDelay);
    lastBox = box;
    lastTime = now;
    jclue_writetext(0, "connect", str_tr(hint(outlet, connecting, pc->isMouseDown())));
}

void AssistancePatcherComponentListener::leave()
{
    assistance.reset();
    jclue_clear();
}

void AssistancePatcherComponentListener::mouseEnterOutletArea(PatcherComponent *pc) { enter(pc, true); }
void AssistancePatcherComponentListener::mouseEnterInletArea(PatcherComponent *pc) { enter(pc, false); }
void AssistancePatcherComponentListener::mouseExitOutletArea(PatcherComponent *) { leave(); }

void AssistancePatcherComponentListener::mouseExitInletArea(PatcherComponent *)
{
    // With pending null, a timer still running finds nothing to show when it fires.
    pending = nullptr;
    leave();
}

void AssistancePatcherComponentListener::mouseConnectBegin(PatcherComponent *)
{
    connecting = true;
    assistance.reset();
}

void AssistancePatcherComponentListener::mouseConnectEnd(PatcherComponent *)
{
    connecting = false;
    assistance.reset();
}

void AssistancePatcherComponentListener::timerCallback()
{
    if (pending)
        makeAssistanceComponent(pending);
    // A juce::Timer repeats until stopped; this makes it fire once per entry and lets
    // getPendingDelay return to 0.
    stopTimer();
}

void AssistancePatcherComponentListener::makeAssistanceComponent(PatcherComponent *pc)
{
    if (!pc || patcherview_get_presentation(pc->getView())) {
        assistance.reset();
        return;
    }
    // The assignment destroys the previous assistance before show() runs, so its clearing of the
    // clue window cannot wipe the text the new one writes.
    assistance = std::make_unique<AssistanceComponent>(pc);
    assistance->setInterceptsMouseClicks(false, false);
    // addChildComponent leaves the component invisible; it is there to hold the bubble, and the
    // unique_ptr stays its owner.
    pc->addChildComponent(assistance.get());
    assistance->show();
}
