/* The component of a box that shows a whole patcher view inside itself
 * (a box whose class answers "candisplayview" with 1). It holds the
 * contained view's component as its child, draws a thin frame around it,
 * lets clicks on an empty spot of the contained patcher fall through to
 * what lies below ("clickthrough") and, with "lockeddragscroll", hits
 * everywhere while Ctrl and Shift are held in a locked view, where a drag
 * then moves the box's "offset" (the contained view scrolls with it) under a
 * dragging hand, the clue window reading the offset. In an unlocked view a
 * Ctrl+Shift drag does the same through the box's "mousedrag". The box's
 * class answers "containedview"(view) with the view it made for a view.
 * In an unlocked view a right click offers the class's "contextmenu"
 * items in the box's context menu (BoxContextMenu.h).
 * Drags over it go to the drag recipient its class makes, when it makes
 * one ("newdragrecipient" with the view and this component). */
#ifndef VEK_UI_PATCHERVIEW_VIEWHOLDERBOXCOMPONENT_H
#define VEK_UI_PATCHERVIEW_VIEWHOLDERBOXCOMPONENT_H
#include "ui/patcherview/BoxComponent.h"

#include <memory>

class ViewHolderBoxComponent : public BoxComponent,
                               public juce::FileDragAndDropTarget,
                               public juce::DragAndDropTarget {
public:
    ViewHolderBoxComponent(PatcherComponent *canvas, object *box);
    ~ViewHolderBoxComponent() override;

    /* Whether the box's class shows a view in its box. */
    static bool displaysView(object *box);

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    bool doesDisplayPatcherView() const override { return true; }
    bool lockedDragScroll() const;
    /* Shows the box's context menu (BoxContextMenu.h) at the mouse. */
    bool showContextMenu();

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

private:
    long flag(const char *name) const;
    /* The view the box's class made for this canvas's view, or null. */
    object *containedView() const;
    juce::DragAndDropTarget *itemTarget() const;
    /* Sees the presses and drags of the contained view too. */
    struct DragScroll : juce::MouseListener {
        explicit DragScroll(ViewHolderBoxComponent &o) : owner(o) {}
        void mouseDown(const juce::MouseEvent &e) override;
        void mouseDrag(const juce::MouseEvent &e) override;
        void mouseUp(const juce::MouseEvent &) override;
        ViewHolderBoxComponent &owner;
        bool active = false, boxMoves = false;
        double start[2] = {0, 0};
    } dragScroll_{*this};
    std::unique_ptr<juce::FileDragAndDropTarget> drops_;
};

#endif
