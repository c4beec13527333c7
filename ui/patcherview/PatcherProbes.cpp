/*
 * Shows what a cord carries while the pointer is on it, with one listener for signal cords and one
 * for message cords. The canvas reports entering, leaving and freeing a cord; entering asks the
 * cord's object for data through named methods and can open a bubble on the desktop, and leaving
 * undoes that. Both listeners keep a bare pointer to the probed cord, so freeingLine has to reach
 * them before the cord goes. The timer repaints the signal bubble again and again, whereas for the
 * event probe it is a single delay before the bubble opens.
 */
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "environment/builtinprefs.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "ui/widgets/ActivityIndicator.h"

namespace {

constexpr int kFade = 250;
constexpr int kWindowFlags = 0x406;

juce::Rectangle<int> around_pointer()
{
    // Screen coordinates, as the bubbles are desktop windows. With the pointer at (100, 50) the
    // rectangle runs from (96, 46) to (104, 54).
    const juce::Point<int> p = juce::Desktop::getMousePosition();
    return {p.x - 4, p.y - 4, 8, 8};
}

/* In a locked view a multichannel cord shows its channel count while the pointer is on it. */
void multichannel_badge(PatcherComponent *pc, PatchlineComponent *cord, bool entering)
{
    if (!cord || !pc->getLocked())
        return;
    auto *line = (_jpatchline *)cord->getObject();
    if (!jpatchline_istype(line, VEK_SYM("multichannelsignal")) || !jpatchline_ismultichannelsignal(line))
        return;
    cord->showTemporaryBadge(entering);
}

/* With Alt held, the probe's text is posted as a line of the cord's source. */
void post_if_alt(object *line, const juce::String &text)
{
    // The keyboard is read as it is now, not as the last input event left it, because this also
    // runs from a timer and from incoming messages.
    if (!juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown())
        return;
    auto *box = (object *)jpatchline_get_box1((_jpatchline *)line);
    object *source = box ? (object *)jbox_get_object((_jbox *)box) : nullptr;
    // The text goes through %s so that a percent sign in a message is not taken as a format.
    object_post(source ? source : box, "%s", text.toRawUTF8());
}

bool is_signal(object *line)
{
    return jpatchline_istype((_jpatchline *)line, VEK_SYM("signal")) ||
           jpatchline_istype((_jpatchline *)line, VEK_SYM("multichannelsignal"));
}

} // namespace

/* ---- the signal bubble ---- */

SignalBubbleComponent::SignalBubbleComponent(int channels) : font(10.0f)
{
    rowHeight = (int)std::ceil(font.getHeight() + 2);
    totalChannels = channels > 0 ? channels : 1;
    shownChannels = std::min(totalChannels, maxRows);
}

int SignalBubbleComponent::getShownCount() const
{
    // The last page can be short: with 40 channels and the page starting at 32, 32 + 16 exceeds
    // 40, so 8 remain.
    return firstChannel + shownChannels <= totalChannels ? shownChannels : totalChannels - firstChannel;
}

juce::String SignalBubbleComponent::getPagingText() const
{
    if (totalChannels <= shownChannels)
        return {};
    // Each replacement fills the first %d still left, so a translation must keep the order first,
    // last, total. The second page of 40 channels reads 17 - 32 of 40.
    return juce::String(str_tr("%d - %d of %d"))
        .replaceFirstOccurrenceOf("%d", juce::String(firstChannel + 1))
        .replaceFirstOccurrenceOf("%d", juce::String(firstChannel + getShownCount()))
        .replaceFirstOccurrenceOf("%d", juce::String(totalChannels));
}

void SignalBubbleComponent::getContentSize(int &width, int &height)
{
    width = contentWidth;
    height = rowHeight * (shownChannels + 1) + (shownChannels < totalChannels ? 2 * rowHeight : 0);
}

/* No visualizer is published here: the rows stay empty and only the
 * paging rows are drawn. */
void SignalBubbleComponent::paintContent(juce::Graphics &g, int, int)
{
    const juce::Colour text = juce::Colours::black;
    g.setFont(font);
    const int base = (int)std::lround(font.getAscent() + font.getDescent());
    if (totalChannels > shownChannels) {
        g.setColour(text);
        g.drawSingleLineText(getPagingText(), 0, base + rowHeight * shownChannels);
        g.setColour(text.withAlpha(0.8f));
        g.drawSingleLineText(str_tr("Press Space for More"), 0, base + rowHeight * (shownChannels + 1));
    }
}

bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::rightKey) {
        // Steps a full page and wraps to the start: with 40 channels firstChannel goes 0, 16, 32,
        // 0.
        if (totalChannels > shownChannels)
            firstChannel = firstChannel + shownChannels < totalChannels ? firstChannel + shownChannels : 0;
    } else if (code == juce::KeyPress::leftKey) {
        if (totalChannels > shownChannels) {
            // Stepping back past the start lands on the last full page, not on the short one: with
            // 40 channels, left from 0 gives 24, shown as 25 - 40.
            firstChannel -= shownChannels;
            if (firstChannel < 0)
                firstChannel = totalChannels - shownChannels;
        }
    } else if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return false;
    // Up and down also arrive here, so they are consumed without paging; other keys were refused
    // above and stay available to other handlers.
    repaint();
    return true;
}

/* ---- the signal probe ---- */

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener()
{
    stopTimer();
    if (bubble && keyTarget)
        keyTarget->removeKeyListener(bubble.get());
}

void SignalProbePatcherComponentListener::mouseEnterLine(PatcherComponent *pc)
{
    PatchlineComponent *cord = pc->getHoveredCord();
    if (!cord || !cord->getObject())
        return;
    multichannel_badge(pc, cord, true);
    object *line = cord->getObject();
    if (is_signal(line)) {
        if (!g_pref_probeenable)
            return;
        long count = 0;
        object_method(line, VEK_SYM("startprobe"), &count);
        if (count == 0)
            return;
        probedCord = cord;
        bubble = std::make_unique<SignalBubbleComponent>((int)count);
        bubble->setFadeTimes(kFade, kFade);
        bubble->setRound(6);
        bubble->setMinimumWidth(90);
        bubble->setInterceptsMouseClicks(false, false);
        bubble->addToDesktop(kWindowFlags);
        bubble->setPosition(around_pointer().getCentreX(), around_pointer().getCentreY(), around_pointer());
        bubble->setVisible(true);
        juce::Component *focus = juce::Component::getCurrentlyFocusedComponent();
        // Paging keys are heard through the component that has the focus, or the canvas when none
        // has. It is remembered because the focus can move before the bubble goes.
        keyTarget = focus ? focus : (juce::Component *)pc;
        keyTarget->addKeyListener(bubble.get());
        startTimer(100);
        return;
    }
    otherProbeStarted = true;
    // -1 stands for no answer. Any other value is handed back in getprobevalue, and only a cord
    // that reports something there is remembered for the exit to end.
    long value = -1;
    object_method(line, VEK_SYM("startprobe"), &value);
    if (value == -1)
        return;
    long got = 0;
    object_method(line, VEK_SYM("getprobevalue"), (void *)(t_ptr_int)value, &got, nullptr);
    if (got)
        probedCord = cord;
}

void SignalProbePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    stopTimer();
    // A cord can be remembered with the preference off, since cords that carry no signal are
    // probed without testing it. The object itself says whether it needs a repaint.
    if (!g_pref_probeenable && probedCord) {
        char redraw = 0;
        object_method(probedCord->getObject(), VEK_SYM("exitprobe"), &redraw);
        if (redraw)
            probedCord->repaint();
    }
    if (bubble || otherProbeStarted) {
        if (probedCord)
            object_method(probedCord->getObject(), VEK_SYM("endprobe"));
        if (bubble) {
            // Unregister before the reset below, or keyTarget would keep a pointer to a freed
            // listener. The weak reference is null if that component is already gone.
            if (keyTarget)
                keyTarget->removeKeyListener(bubble.get());
            bubble.reset();
        }
    }
    if (probedCord)
        multichannel_badge(patcherComponent, probedCord, false);
    probedCord = nullptr;
}

void SignalProbePatcherComponentListener::freeingLine(PatcherComponent *pc, juce::Component *c)
{
    if (c == probedCord) {
        mouseExitLine(pc);
        probedCord = nullptr;
    }
}

void SignalProbePatcherComponentListener::timerCallback()
{
    if (g_pref_probeenable && bubble)
        bubble->repaint();
}

/* ---- the event probe ---- */

EventProbePatcherComponentListener::EventProbePatcherComponentListener(PatcherComponent *pc) : patcherComponent(pc)
{
    classNamespace = VEK_SYM("box");
    // The namespace is read once, here. A missing or empty one leaves box, the only one
    // mouseEnterLine accepts.
    if (object *p = pc->getPatcher())
        if (symbol *s = object_attr_getsym(p, VEK_SYM("classnamespace")); s && *s->name)
            classNamespace = s;
}

EventProbePatcherComponentListener::~EventProbePatcherComponentListener()
{
    stopTimer();
    // A pointer is null when its bubble has already deleted itself, and deleting null does
    // nothing. Leaving a cord moves its bubble from one pointer to the other, so none is deleted
    // twice.
    for (MyBubbleMessageComponent *b : {bubble.getComponent(), fading.getComponent()})
        delete b;
}

void EventProbePatcherComponentListener::getProbeValues(object *patchline, juce::String &out)
{
    symbol *sel = nullptr;
    // n goes in as the room in av and is read back as the number of atoms, so the method must not
    // raise it above 10.
    long n = 10;
    atom av[10];
    long more = (long)(t_ptr_int)object_method(patchline, VEK_SYM("eventprobe_getdata"), &sel, &n, av);
    if (!sel) {
        out = str_tr("no data");
        return;
    }
    out.clear();
    // These three selectors are left out because the atoms say enough: an int 5 reads 5, while the
    // selector set with 1 and 2 reads set 1 2.
    if (sel != VEK_SYM("int") && sel != VEK_SYM("float") && sel != VEK_SYM("list")) {
        atom s;
        atom_setsym(&s, sel);
        char *t = nullptr;
        long size = 0;
        atom_gettext(1, &s, &size, &t, 0);
        out << juce::String::fromUTF8(t ? t : sel->name);
        sysmem_freeptr(t);
        if (n > 0)
            out << " ";
    }
    if (n > 0) {
        char *t = nullptr;
        long size = 0;
        atom_gettext(n, av, &size, &t, 0x40);
        out << juce::String::fromUTF8(t ? t : "");
        sysmem_freeptr(t);
    }
    if (more)
        out << " ...";
}

void EventProbePatcherComponentListener::mouseEnterLine(PatcherComponent *pc)
{
    if (!g_pref_eventprobing)
        return;
    PatchlineComponent *cord = pc->getHoveredCord();
    if (!cord || !cord->getObject())
        return;
    _jpatchline *line = (_jpatchline *)cord->getObject();
    if (classNamespace != VEK_SYM("box") || jpatchline_issignaltype(line) ||
        jpatchline_istype(line, VEK_SYM("zvl_matrix")))
        return;
    // Entering the same cord again without leaving it refreshes the bubble at once. A new cord
    // waits 100 ms, so sweeping the pointer quickly across cords opens nothing.
    if (cord == probedCord) {
        timerCallback();
        return;
    }
    probedCord = cord;
    startTimer(100);
}

void EventProbePatcherComponentListener::timerCallback()
{
    if (!probedCord || !probedCord->getObject())
        return;
    stopTimer();
    juce::String text;
    getProbeValues(probedCord->getObject(), text);
    object_method(probedCord->getObject(), VEK_SYM("eventprobe_start"));
    if (bubble)
        delete bubble.getComponent();
    auto *b = new MyBubbleMessageComponent();
    bubble = b;
    b->setFadeTimes(kFade, kFade);
    b->setRound(6);
    b->setMinimumWidth(20);
    b->addToDesktop(kWindowFlags);
    target = around_pointer();
    b->showAt(target, text);
    post_if_alt(probedCord->getObject(), text);
}

void EventProbePatcherComponentListener::lineWatchpointGotMessage(PatcherComponent *, juce::Component *c)
{
    if (!bubble || c != probedCord)
        return;
    juce::String text;
    getProbeValues(probedCord->getObject(), text);
    // A list without atoms gives an empty text, and the bubble then keeps the one it had.
    if (text.isEmpty())
        return;
    bubble->updateTextLayout(text);
    bubble->toFront(false);
    bubble->repaint();
    post_if_alt(probedCord->getObject(), text);
}

void EventProbePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    stopTimer();
    if (probedCord)
        object_method(probedCord->getObject(), VEK_SYM("eventprobe_stop"));
    if (bubble) {
        // At most one bubble fades at a time, so an older one is deleted at once. Through fading
        // the destructor can still reach this one.
        delete fading.getComponent();
        fading = bubble.getComponent();
        bubble->fadeOutAndDelete();
    }
    bubble = nullptr;
    probedCord = nullptr;
}

void EventProbePatcherComponentListener::freeingLine(PatcherComponent *pc, juce::Component *c)
{
    if (c == probedCord) {
        mouseExitLine(pc);
        probedCord = nullptr;
    }
}

void EventProbePatcherComponentListener::lineAdded(PatcherComponent *, juce::Component *c)
{
    auto *cord = dynamic_cast<PatchlineComponent *>(c);
    if (!g_pref_eventprobing || !cord || !cord->getObject())
        return;
    // The pair leaves no probe running, yet a later hover can show a message that was sent before
    // it.
    object_method(cord->getObject(), VEK_SYM("eventprobe_start"));
    object_method(cord->getObject(), VEK_SYM("eventprobe_stop"));
}
