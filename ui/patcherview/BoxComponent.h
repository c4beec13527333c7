/* The on-screen component of one box in one view. It has no drawing of its
 * own: it gives the box's class a drawing context in patcher units and
 * calls the class's "paint", then draws what the environment adds around a
 * box (background fill, border, inlets and outlets, selection outline).
 * In a locked view it turns presses, drags, releases and keys into the
 * class's "mousedown", "mousedrag", "mouseup" and "key" messages.
 *
 * The component extends 7 patcher units past the box on every side, so
 * outlines and inlets drawn outside the box stay inside it; it never owns
 * its box, and its destructor takes it out of the canvas's table. */
#ifndef VEK_UI_PATCHERVIEW_BOXCOMPONENT_H
#define VEK_UI_PATCHERVIEW_BOXCOMPONENT_H
#include "kernel/vek.h"
#include "graphics/jgraphics.h"
#include "patcher/jbox.h"
#include "ui/patcherview/BoxFramePictures.h"
#include "ui/patcherview/SelectableComponent.h"
#include "ui/shellui/VekTooltipClient.h"
#include "ui/textedit/TextfieldComponent.h"
#include "ui/widgets/ViewHolders.h"
#include "ui/windows/jkeyboard.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class PatcherComponent;
class BoxComponentMouseListener;

class BoxComponent : public SelectableComponent,
                     public VekTooltipClient,
                     public BoxHolder,
                     private BoxImageCache::UnlockedLook {
public:
    static constexpr double margin = 7.0;

    BoxComponent(PatcherComponent *canvas, object *box);
    ~BoxComponent() override;

    object *getBox() const override { return box_; }
    object *getObject() const override { return box_; }
    symbol *getType() const override;
    /* Not while its text is being edited. */
    bool canSelect() const override;
    PatcherComponent *getCanvas() const { return canvas_; }
    /* round(zoom * 7): the margin in pixels. */
    int getMarginForScreen() const;
    /* The box's rectangle for the view: presentation or patching. */
    _rect getBoxRect() const;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    /* A move at the same size and zoom keeps the cached image. */
    void updateComponentBounds() override;

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    /* Border, inlets and outlets, in box units. */
    void paintFrame(t_jgraphics *g, const _jboxdrawparams &p);

    /* Repaints less a border of trunc(zoom * inset) + margin pixels. */
    void repaintCanvasInset(double inset);
    void invalidateFrame();
    void invalidateAllLayers();
    void setHilitedInletOutlet(int index, bool isOutlet);
    int getHilitedInlet() const { return hilitedInlet_; }
    int getHilitedOutlet() const { return hilitedOutlet_; }
    void setBufferedToImage(bool on);
    void selectionStatusChanged(bool selected) override;

    /* Box layers, by name (made on first use when create is set). */
    object *getLayer(symbol *name, bool create);
    long removeLayer(symbol *name);
    long invalidateLayer(symbol *name);

    void notify_rect();
    void notify_presentation_rect();
    void notify_presentation();
    /* The view's lock changed. With shownRepainted the caller repaints all
     * of the box that shows, so a box drawn from its pictures only changes
     * the one it puts down. */
    void notify_locked(bool locked, bool shownRepainted = false);
    void notify_canhilite(bool locked);

    void resized() override;

    /* ---- event routing (BoxComponent_events.cpp) ---- */
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void mouseExit(const juce::MouseEvent &e) override;
    /* Keys reach the class as "key" when the canvas lets the box have
     * them; the rest go on to the canvas. */
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    /* Focus in the component or a child: the class hears "focusgained"
     * when the canvas lets the box keep it, "focuslost" when it goes. */
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void handleFocusGained(FocusChangeType cause);
    void handleFocusLost(FocusChangeType cause);
    /* The box test at a component point (the margin never hits). */
    bool hitTest(int x, int y) override;
    /* Ends a press of this component as a release at the press point (its
     * box is going away during a gesture). */
    void finishPress();
    bool isPressed() const { return !activePointers_.empty(); }
    bool isHovered() const { return hover_; }
    /* Whether a double click on the box means something to its class. */
    bool boxWantsDoubleClick();
    /* ---- tips and annotations (BoxComponent_hint.cpp) ---- */
    /* Who answers for the pointer: this box (its hint, over its body in a
     * locked view or an auto-locked unselected box), a box with a hint
     * under the pointer when this one has none, or nobody. */
    juce::TooltipClient *getTooltipClientUnderMouse();
    /* The answering client's tip; without one, the assistance of the inlet
     * or outlet under the mouse of an unlocked view. */
    juce::String getTooltip() override;
    /* Below the box, centred on it, kept inside parentArea. */
    void updateTooltipBounds(const juce::String &tip, juce::Point<int> screenPos, juce::Rectangle<int> parentArea,
                             juce::Rectangle<int> &bounds) override;
    /* The class's "gethintdelay", 0 without one. */
    int getDelayBeforeTipAppears() override;
    /* The box's annotation, or its class's digest, into the clue window. */
    void showAnnotation();
    void clearAnnotation();
    bool isAnnotationShown() const { return annotationShown_; }
    /* Shows the inlet's quick-reference menu. */
    void showInletMenu(long inlet, long);
    /* Set while an inspector button belongs to this box. */
    void setInspectorButton(bool shown);
    bool hasInspectorButton() const { return inspectorButton_; }

    /* Sends a mouse message to the box's class: (view, x, y, modifiers),
     * the point in patcher units from the box's top-left corner; 0 for a
     * pointer that does not own the box or a class without the method. */
    long sendMouseMessage(const juce::MouseEvent &e, symbol *selector);
    /* The "mt_" form for a multitouch class; always 0. */
    long sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *selector);
    /* The event's point in patcher coordinates. */
    juce::Point<double> patcherPoint(const juce::MouseEvent &e) const;

    /* ---- the contained component and the progress bar ---- */
    /* Holds c (deleted with this component unless forgotten first) and
     * places it under the view's zoom (followsZoom) or in pixels. */
    void setContainedComponent(juce::Component *c, bool followsZoom);
    juce::Component *getContainedComponent() const { return contained_.getComponent(); }
    /* Lets go of the contained component without deleting it. */
    virtual void forgetContainedComponent();
    virtual bool doesDisplayPatcherView() const { return false; }
    /* A progress bar over the box that follows *value. */
    void startProgress(double *value);
    void stopProgress();
    juce::ProgressBar *getProgressBar() const { return progress_.get(); }
    /* Places the contained component and the progress bar. */
    void moved() override;
    /* Not for boxes whose class hears of their showing, or holding a component. */
    bool placesQuietly() const override { return !watcher_ && !contained_; }
    /* When the box's class has "boxscreenrectchanged" or
     * "boxvisibilitychanged": a watcher that calls them (box, view[, shown])
     * whenever the component moves or resizes on screen or is shown or hidden. */
    void makeMovementWatcher();
    void deleteMovementWatcher() { watcher_.reset(); }

    /* ---- text editing (BoxComponent_edit.cpp) ---- */
    /* Whether the box's text may be edited now: it has a text field and
     * the view is locked, or the field edits when unlocked, or the box is
     * unselected in an auto-locking view. */
    bool canEdit();
    /* Starts editing, with key as the first typed key; canEdit's answer. */
    bool beginEdit(const juce::KeyPress *key);
    /* Ends editing and commits the text (one undo step when it changed);
     * the component may be gone afterwards when the box was made anew. */
    void endEdit();
    bool isEditing() const { return textfield_ && textfield_->isEditing(); }
    TextfieldComponent *getTextfieldComponent() const { return textfield_.get(); }
    bool canCutOrCopyTextEditing() const { return textfield_ && textfield_->canCutOrCopy(); }
    /* While editing: selects [start, start + length), to the end for a negative length. */
    void setTextHighlightedRegion(int start, int length);
    void setTextCaretPosition(int position);
    /* While editing: the whole text becomes text, the caret after it. */
    void insertText(const char *text);
    void menu_cut();
    void menu_copy();
    void menu_paste();
    void menu_clear();
    /* The box class's "keyfilter" may change the key; false swallows it. */
    bool keyPressedFilter(juce::KeyPress &key);
    /* The editor's text changed: the box's "settext" hears it. */
    void textfieldComponentNotifyTextChanged(const char *text);

private:
    void applyBuffering();
    void paintBackground(t_jgraphics *g, const _jboxdrawparams &p, double w, double h);
    void paintSelection(t_jgraphics *g, double w, double h);
    /* A box drawn from its image has its selection drawn over the image
     * (a change of selection then leaves the image as it is), unless its
     * class draws the selection itself. */
    bool selectionOverImage();
    void paintSelectionOverImage(juce::Graphics &g);
    /* The frame's shapes as drawn now, in box units: those drawn alike
     * locked and unlocked (the border, and the inlets and outlets of a box
     * that shows them locked), then those of the lock state alone; the
     * common part is left empty without `common`. */
    struct FrameParts {
        BoxFramePictures::Frame common, own;
    };
    FrameParts describeFrame(const _jboxdrawparams &p, bool locked, bool common = true);
    void describeIolets(BoxFramePictures::Frame &f, bool show);
    void putFrame(t_jgraphics *jg, juce::Graphics &g, const BoxFramePictures::Frame &frame);
    void paintAnnotationMark(t_jgraphics *jg);
    /* Unlocked, the box draws its locked picture with its unlocked frame
     * and marks over it when its class paints alike either way
     * ("lockindependent"), nothing inside it shows, and locked it draws
     * nothing of that state's own over the common frame. */
    bool drawOverLocked(BoxImageCache &cache) override;
    bool classPaintsAlikeLocked();
    t_jgraphics *makeContext(juce::Graphics &g, const juce::AffineTransform &transform);
    bool callPainter(t_jgraphics *jg, juce::Graphics &g, symbol *selector);

    PatcherComponent *canvas_;
    object *box_;
    int hilitedInlet_ = -1, hilitedOutlet_ = -1;
    bool buffered_ = false;
    double placedZoom_ = 0; /* the zoom of the last placement */
    void beginMouseDown(const juce::MouseEvent &e);
    bool isActivePointer(const juce::MouseEvent &e) const;
    void releasePointer(const juce::MouseEvent &e);
    void sendKeyUps(bool all);
    void sendFocusMessage(symbol *selector);
    KeyRepeatTracker repeats_;
    bool focusReported_ = false;
    std::vector<std::pair<int, int>> activePointers_; /* (source type, index) */
    bool gestureOpened_ = false, hover_ = false;
    bool annotationShown_ = false, inspectorButton_ = false;
    juce::Point<float> pressPoint_;
    juce::Point<float> pressScreen_; /* a box that moves or scrolls away keeps the press here */
    juce::Point<int> lastDrag_;
    std::map<symbol *, object *> layers_;
    float bgCorner_ = -1, frameCorner_ = -1, frameBorder_ = -1;
    _jrgba bgFill_ = {-1, -1, -1, -1}, frameColour_ = {-1, -1, -1, -1};

    /* ---- the contained component and the progress bar ---- */
    /* Its clicks while the view is locked; none while it is unlocked. */
    void updateContainedClicks(bool locked);
    void deleteContained();
    juce::Component::SafePointer<juce::Component> contained_;
    bool containedFollowsZoom_ = true;
    bool containedClicks_ = true, containedChildClicks_ = true;
    std::unique_ptr<juce::ProgressBar> progress_;
    std::unique_ptr<juce::ComponentMovementWatcher> watcher_;
    std::unique_ptr<BoxComponentMouseListener> boxListener_; /* for the patcher's box listeners */

    /* ---- text editing ---- */
    void placeTextfield();
    void commitEdit(TextfieldComponent::Commit how, bool shift);
    std::unique_ptr<TextfieldComponent> textfield_;
};

#endif
