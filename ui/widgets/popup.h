/* Box popups: a text an object shows in a bubble next to its box, from any
 * thread (the print object's "popup" mode).
 *
 * popup_show stores the object and the text under the handle's lock and
 * asks for one asynchronous update, so calls from any thread are safe and
 * many calls before the main thread runs make one update showing the
 * latest text. The update, on the main thread, reuses the handle's bubble
 * while it lives, else makes one at the object's box in the first view of
 * its patcher; an object without a box shown there shows nothing until a
 * later call. popup_free on the main thread deletes the handle and its
 * bubble at once; from another thread it cancels the pending update and
 * leaves the deletion to the main thread, so an update never runs on a
 * freed handle. All three do nothing with a null handle. */
#ifndef VEK_UI_WIDGETS_POPUP_H
#define VEK_UI_WIDGETS_POPUP_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void *popup_new(void);
VEK_API void popup_show(void *popup, object *owner, const char *text);
VEK_API void popup_free(void *popup);
VEK_END_C

#ifdef __cplusplus
#include "ui/widgets/MyBubbleComponent.h"

/* The popup's bubble: an arrow 1 pixel from the box, a light, shown at
 * once, faded out over 250 ms 1,500 ms after it shows (or after the
 * pointer leaves it), then deleted. */
class PopupComponent : public MyBubbleMessageComponent {
public:
    explicit PopupComponent(juce::Component *boxComponent);
    juce::Component *getBoxComponent() const { return box_; }

private:
    juce::Component *box_;
};

class Popper : public juce::AsyncUpdater {
public:
    ~Popper() override;
    void show(object *owner, const char *text);
    void handleAsyncUpdate() override;
    /* The bubble while it lives. */
    PopupComponent *getBubble() const { return bubble_.getComponent(); }
    /* How many updates ran (one per pass of the main thread at most). */
    long getUpdateCount() const { return updates_; }

private:
    juce::CriticalSection lock_;
    juce::String text_;
    object *owner_ = nullptr;
    juce::Component::SafePointer<PopupComponent> bubble_;
    long updates_ = 0;
};
#endif
#endif
