/* Two listeners of the canvas: one marks the cord under the pointer (its
 * multichannel badge and, over a movable middle segment, a resize
 * cursor), the other highlights the inlet or outlet under the pointer. */
#ifndef VEK_UI_PATCHERVIEW_CORDANDINLETLISTENERS_H
#define VEK_UI_PATCHERVIEW_CORDANDINLETLISTENERS_H

#include "ui/patcherview/PatcherProbes.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchlinePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit PatchlinePatcherComponentListener(PatcherComponent *pc) : patcherComponent(pc) {}
    ~PatchlinePatcherComponentListener() override;
    void mouseEnterOutletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterInletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseMoveOnLine(PatcherComponent *pc) override;
    void mouseExitLine(PatcherComponent *pc) override;
    void freeingLine(PatcherComponent *pc, juce::Component *c) override;
    void timerCallback() override { handleMouseExitLine(); }
    void handleMouseExitLine();
    juce::Component *getHoveredCord() const { return hovered.getComponent(); }

private:
    /* The resize cursor over a middle segment, the normal one elsewhere. */
    void updateCursor(PatcherComponent *pc);

    PatcherComponent *patcherComponent;
    juce::Component::SafePointer<juce::Component> hovered;
};

class BoxIOComponentListener : public PatcherComponentListener {
public:
    explicit BoxIOComponentListener(PatcherComponent *) {}
    void mouseEnterOutletArea(PatcherComponent *pc) override { hilite(pc, true, true); }
    void mouseExitOutletArea(PatcherComponent *pc) override { hilite(pc, true, false); }
    void mouseEnterInletArea(PatcherComponent *pc) override { hilite(pc, false, true); }
    void mouseExitInletArea(PatcherComponent *pc) override { hilite(pc, false, false); }

private:
    static void hilite(PatcherComponent *pc, bool outlet, bool entering);
};

#endif
