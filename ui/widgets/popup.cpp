/* Box popups (see the header). The lock guards only the stored object and
 * text; the bubble is made, shown and deleted on the main thread alone. */
#include "ui/widgets/popup.h"
#include "ui/widgets/ActivityIndicator.h"
#include "ui/widgets/widgets.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

namespace {

/* Popup texts come from patchers and externals. */
constexpr size_t kMaxPopupText = 2048;

/* The component of the object's box in the first view of its patcher. */
juce::Component *box_component(object *o)
{
    void *box = nullptr;
    if (!object_valid(o) || object_obex_lookup(o, gensym("#B"), &box) != VEK_ERR_NONE || !box)
        return nullptr;
    object *view = (object *)jpatcher_get_firstview((_jpatcher *)jbox_get_patcher((_jbox *)box));
    juce::Component *c = nullptr;
    // The view writes its answer through &c; if it has no such method c stays null, which the
    // caller takes as nowhere to show the bubble.
    if (view && zgetfn(view, gensym("boxcomponent")))
        object_method(view, gensym("boxcomponent"), box, &c);
    return c;
}

} // namespace

PopupComponent::PopupComponent(juce::Component *boxComponent) : box_(boxComponent)
{
    setInterceptsMouseClicks(true, true);
    setActivityIndicator(std::make_unique<ActivityIndicator>(this, juce::Colour(255, 230, 128),
                                                             juce::Colour(153, 153, 153), false));
    setFadeTimes(0, 250);
    setTimeout(1500);
    setShowArrow(true);
    setArrowLength(1);
}

Popper::~Popper()
{
    // Cancelled first, so no update can start on a handle that is being taken apart. The bubble
    // may have deleted itself already; the pointer is then null and the delete does nothing.
    cancelPendingUpdate();
    delete bubble_.getComponent();
}

void Popper::show(object *owner, const char *text)
{
    {
        // Object and text change under one lock, so an update never pairs one call's text with
        // another call's object.
        const juce::ScopedLock hold(lock_);
        owner_ = owner;
        text_ = widget_cuttext(text, kMaxPopupText);
    }
    triggerAsyncUpdate();
}

void Popper::handleAsyncUpdate()
{
    // Counts passes, including those that end up showing nothing.
    ++updates_;
    juce::String text;
    object *owner;
    {
        // Copied out so that the lock is not held while the bubble is made and shown; a thread
        // calling show meanwhile waits only for the copy.
        const juce::ScopedLock hold(lock_);
        text = text_;
        owner = owner_;
    }
    // A bubble that has faded and deleted itself reads as null here, so the next update makes a
    // new one.
    if (!bubble_ && owner)
        if (juce::Component *box = box_component(owner))
            bubble_ = new PopupComponent(box);
    PopupComponent *bubble = bubble_.getComponent();
    if (!bubble)
        return;
    if (!bubble->isOnDesktop())
        bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble->showAt(bubble->getBoxComponent(), text);
}

VEK_BEGIN_C

void *popup_new(void) { return new Popper(); }

void popup_show(void *popup, object *owner, const char *text)
{
    if (popup)
        ((Popper *)popup)->show(owner, text);
}

void popup_free(void *popup)
{
    auto *p = (Popper *)popup;
    if (!p)
        return;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no main thread to hand the deletion to, so it happens
    // here.
    if (!mm || mm->isThisTheMessageThread()) {
        delete p;
        return;
    }
    p->cancelPendingUpdate();
    // An update already running on the main thread finishes before this deletion, since both run
    // there one after the other.
    juce::MessageManager::callAsync([p] { delete p; });
}

VEK_END_C
