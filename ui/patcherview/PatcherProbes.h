/* Probes of the cord under the pointer, as listeners of the canvas: over a
 * signal cord a bubble with a row per channel, paged 16 at a time; over a
 * message cord a bubble with the last message the outlet sent. The signal
 * probe obeys the preference "probeenable", the event probe
 * "eventprobing". */
#ifndef VEK_UI_PATCHERVIEW_PATCHERPROBES_H
#define VEK_UI_PATCHERVIEW_PATCHERPROBES_H
#include "kernel/vek.h"
#include "ui/widgets/MyBubbleComponent.h"

#include <memory>

class PatcherComponent;
class PatchlineComponent;

/* What the canvas tells its listeners of the cords under the pointer. */
class PatcherComponentListener {
public:
    virtual ~PatcherComponentListener() = default;
    virtual void mouseEnterLine(PatcherComponent *) {}
    virtual void mouseExitLine(PatcherComponent *) {}
    /* The pointer moves to another segment of the cord it is on. */
    virtual void mouseMoveOnLine(PatcherComponent *) {}
    virtual void mouseEnterLineLocked(PatcherComponent *pc) { mouseEnterLine(pc); }
    virtual void mouseExitLineLocked(PatcherComponent *pc) { mouseExitLine(pc); }
    virtual void freeingLine(PatcherComponent *, juce::Component *) {}
    virtual void lineWatchpointGotMessage(PatcherComponent *, juce::Component *) {}
    virtual void lineAdded(PatcherComponent *, juce::Component *) {}
    /* Moving and sizing boxes; byPointer is false for key-driven edits. */
    virtual void moveBoxBegin(PatcherComponent *, bool /*byPointer*/) {}
    virtual void movedBox(PatcherComponent *) {}
    virtual void moveBoxEnd(PatcherComponent *) {}
    virtual void sizeBoxBegin(PatcherComponent *, bool /*byPointer*/) {}
    virtual void sizedBox(PatcherComponent *) {}
    virtual void sizeBoxEnd(PatcherComponent *) {}
    /* Sizing the patcher's initial window area by its edges. */
    virtual void sizeOpenRectBegin(PatcherComponent *) {}
    virtual void sizedOpenRect(PatcherComponent *) {}
    virtual void sizeOpenRectEnd(PatcherComponent *) {}
    /* The pointer enters or leaves a box's inlet or outlet; the canvas's
     * hover record still names the one left, and already the one entered. */
    virtual void mouseEnterOutletArea(PatcherComponent *) {}
    virtual void mouseExitOutletArea(PatcherComponent *) {}
    virtual void mouseEnterInletArea(PatcherComponent *) {}
    virtual void mouseExitInletArea(PatcherComponent *) {}
    /* A cord starts and stops being drawn. */
    virtual void mouseConnectBegin(PatcherComponent *) {}
    virtual void mouseConnectEnd(PatcherComponent *) {}
};

class SignalBubbleComponent : public MyBubbleContentComponent, public juce::KeyListener {
public:
    SignalBubbleComponent(int channels);
    bool keyPressed(const juce::KeyPress &key);
    bool keyPressed(const juce::KeyPress &key, juce::Component *) override { return keyPressed(key); }
    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    /* "%d - %d of %d" while there are more channels than rows; empty otherwise. */
    juce::String getPagingText() const;
    int getShownCount() const; /* the channels of the current page */

    static constexpr int maxRows = 16;

private:
    int contentWidth = 100;
    int rowHeight;
    int shownChannels = 1, totalChannels = 1, firstChannel = 0;
    juce::Font font;
};

class SignalProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent *pc) : patcherComponent(pc) {}
    ~SignalProbePatcherComponentListener() override;
    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseExitLine(PatcherComponent *pc) override;
    void freeingLine(PatcherComponent *pc, juce::Component *c) override;
    void timerCallback() override;
    SignalBubbleComponent *getBubble() const { return bubble.get(); }

private:
    std::unique_ptr<SignalBubbleComponent> bubble;
    PatchlineComponent *probedCord = nullptr;
    bool otherProbeStarted = false;
    PatcherComponent *patcherComponent;
    juce::WeakReference<juce::Component> keyTarget;
};

class EventProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit EventProbePatcherComponentListener(PatcherComponent *pc);
    ~EventProbePatcherComponentListener() override;
    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseExitLine(PatcherComponent *pc) override;
    void freeingLine(PatcherComponent *pc, juce::Component *c) override;
    void lineWatchpointGotMessage(PatcherComponent *pc, juce::Component *c) override;
    /* With event probing on, the cord's outlet keeps its last message from now on. */
    void lineAdded(PatcherComponent *pc, juce::Component *c) override;
    void timerCallback() override;
    /* The bubble's text for a cord: its outlet's last message, "no data" before any. */
    static void getProbeValues(object *patchline, juce::String &out);
    MyBubbleMessageComponent *getBubble() const { return bubble.getComponent(); }
    PatchlineComponent *getProbedCord() const { return probedCord; }

private:
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble;
    juce::Component::SafePointer<MyBubbleMessageComponent> fading; /* deletes itself when it has faded */
    PatchlineComponent *probedCord = nullptr;
    PatcherComponent *patcherComponent;
    juce::Rectangle<int> target;
    symbol *classNamespace;
};
#endif
