/* Makes moving and sizing boxes precise: each step snaps the boxes to
 * other boxes' edges and centres, to a nearly vertical cord of the box
 * under the pointer and to the grid, shows alignment guides for what it
 * snapped to, and tells the step as text in a layout bubble beside the
 * boxes or in the clue window. */
#ifndef VEK_UI_PATCHERVIEW_SIZINGPATCHERCOMPONENTLISTENER_H
#define VEK_UI_PATCHERVIEW_SIZINGPATCHERCOMPONENTLISTENER_H

#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "kernel/types.h"
#include "patcher/jpatcher.h"

#include <memory>

class MyBubbleMessageComponent;

/* A guide line between two canvas points, filled in "alignmentguide". */
class AlignmentGuideComponent : public ZoomableComponent {
public:
    AlignmentGuideComponent(ZoomController &zoom, double x1, double y1, double x2, double y2);
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    /* The line's two ends, canvas coordinates. */
    juce::Line<double> getLine() const { return {x1_, y1_, x2_, y2_}; }

private:
    double x1_, y1_, x2_, y2_;
};

/* Snap flags: the edges that take part, and whether the boxes move. */
enum { SNAP_EDGE_LEFT = 1, SNAP_EDGE_TOP = 2, SNAP_EDGE_RIGHT = 4, SNAP_EDGE_BOTTOM = 8, SNAP_MOVE = 16 };

class SizingPatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit SizingPatcherComponentListener(PatcherComponent *pc) : patcherComponent(pc) {}
    ~SizingPatcherComponentListener() override;

    void moveBoxBegin(PatcherComponent *pc, bool byPointer) override;
    void movedBox(PatcherComponent *pc) override;
    void moveBoxEnd(PatcherComponent *pc) override;
    void sizeBoxBegin(PatcherComponent *pc, bool byPointer) override;
    void sizedBox(PatcherComponent *pc) override;
    void sizeBoxEnd(PatcherComponent *pc) override;
    /* The initial window area's size, under "Initial Window Size"; no snapping. */
    void sizeOpenRectBegin(PatcherComponent *pc) override;
    void sizedOpenRect(PatcherComponent *pc) override;
    void sizeOpenRectEnd(PatcherComponent *pc) override;
    void timerCallback() override;

    /* Snaps the boxes (moved when flags has SNAP_MOVE, else sized at the
     * flagged edges) from the focus box's rectangle, and shows the guides. */
    void snapBoxes(PatcherComponent *pc, long count, atom *boxes, object *focus, int flags);
    /* The boxes whose rectangle meets the box's grown by 10 on every side,
     * in the patcher's order; the caller frees the list. */
    static void getNearBoxes(_jpatcher *p, bool presentation, object *box, long *count, atom **boxes);

    AlignmentGuideComponent *getGuideA() const { return guideA.get(); }
    AlignmentGuideComponent *getGuideB() const { return guideB.get(); }
    MyBubbleMessageComponent *getLayoutBubble() const;

    static constexpr int guideHoldTime = 950;
    /* Once a process: the preference "patcher_boxsnapmargin". */
    static void definePreferences();

private:
    void begin(bool pointer);
    void end();
    void makeAssistanceComponent();
    void deleteBubble();
    void showAt(PatcherComponent *pc, const _rect &r, const juce::String &text);
    void report(PatcherComponent *pc, const _rect &span, const juce::String &text, const char *one, const char *many,
                long count);
    void fadeGuides();

    juce::Component::SafePointer<juce::Component> layoutBubble;
    PatcherComponent *patcherComponent;
    bool byPointer = false;
    bool wroteClue = false; /* this edit's step is in the clue window (another tool's clue is left alone) */
    std::unique_ptr<AlignmentGuideComponent> guideA, guideB;
};

#endif
