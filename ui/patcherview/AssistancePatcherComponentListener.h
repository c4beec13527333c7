/* Inlet and outlet assistance: resting on a box's inlet or outlet writes a
 * hint to the clue window at once and, after a delay, shows a bubble
 * beside it with the object's explanation, its light ringed in the colour
 * of an outlet, a hot inlet or a cold inlet. */
#ifndef VEK_UI_PATCHERVIEW_ASSISTANCEPATCHERCOMPONENTLISTENER_H
#define VEK_UI_PATCHERVIEW_ASSISTANCEPATCHERCOMPONENTLISTENER_H

#include "ui/patcherview/PatcherProbes.h"
#include "ui/widgets/MyBubbleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>


/* The bubble: a message with a light ringed in the spot's colour. */
class AssistanceBubbleComponent : public MyBubbleMessageComponent {
public:
    /* Gives the bubble its light when it has none. */
    void setSpotColour(juce::Colour spot);
};

/* One shown assistance: never visible itself, it holds the bubble (a
 * desktop window) for as long as it lives. */
class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent *pc) : patcherComponent(pc) {}
    ~AssistanceComponent() override;
    /* Shows the bubble for the inlet or outlet under the pointer, if any. */
    void show();
    AssistanceBubbleComponent *getBubble() const;

private:
    PatcherComponent *patcherComponent;
    juce::Component::SafePointer<juce::Component> bubble;
};

class AssistancePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit AssistancePatcherComponentListener(PatcherComponent *) {}
    ~AssistancePatcherComponentListener() override;
    void mouseEnterOutletArea(PatcherComponent *pc) override;
    void mouseExitOutletArea(PatcherComponent *pc) override;
    void mouseEnterInletArea(PatcherComponent *pc) override;
    void mouseExitInletArea(PatcherComponent *pc) override;
    void mouseConnectBegin(PatcherComponent *pc) override;
    void mouseConnectEnd(PatcherComponent *pc) override;
    void timerCallback() override;
    void makeAssistanceComponent(PatcherComponent *pc);

    AssistanceComponent *getAssistance() const { return assistance.get(); }
    /* The delay of the bubble that is waiting, 0 when none waits. */
    int getPendingDelay() const { return isTimerRunning() ? getTimerInterval() : 0; }

    static constexpr int firstDelay = 750, quickDelay = 200;
    static constexpr int quickInletWindow = 2000, quickOutletWindow = 1000;

private:
    void enter(PatcherComponent *pc, bool outlet);
    void leave();

    std::unique_ptr<AssistanceComponent> assistance;
    bool connecting = false;
    PatcherComponent *pending = nullptr;
    juce::Component::SafePointer<juce::Component> lastBox;
    unsigned lastTime = 0;
};

#endif
