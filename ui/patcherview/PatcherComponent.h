/* The canvas of one patcher view: a viewport over a content component
 * sized to the patcher's extent, six stacked layers, one BoxComponent per
 * box and one PatchlineComponent per cord, the box selection, and the zoom
 * controller that maps patcher coordinates to content pixels.
 *
 * Components are made and deleted only by the patcher's reports (the
 * boxnotify_ and linenotify_ handlers), so the two tables always name
 * exactly the boxes and cords the canvas shows. The extent is recomputed
 * through one queue element, so a batch of changes costs one update. */
#ifndef VEK_UI_PATCHERVIEW_PATCHERCOMPONENT_H
#define VEK_UI_PATCHERVIEW_PATCHERCOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/CanvasGesture.h"
#include "ui/patcherview/HoledList.h"
#include "ui/patcherview/PatcherContentComponent.h"
#include "ui/patcherview/PatcherLookAndFeel.h"
#include "ui/patcherview/SelectedComponentSet.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "ui/colour/colorpanel.h"
#include "ui/windows/jkeyboard.h"

#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct _jbox;
struct _jpatchercontroller;
class BoxComponent;
class PatchlineComponent;
class PatcherComponentListener;
class PatchlineHandleComponent;
class PatcherComponent;
class ParameterMappingOverlay;
class TingeComponent;
class PaletteTargetComponent;
class PatcherComponentDisableScreen;
class BoxGroupFrames;
class BoxFramePictures;
class SharedPictures;
class EqualPictures;
class BoxScalingComponent;
class InspectorButtonComponent;
class VekTooltipClient;

/* The canvas's tooltip window. The toolkit's looks under the mouse every
 * 123 ms for as long as it lives, asking the X server where the pointer is
 * each time; this one looks only while the mouse moves or is pressed, and
 * after that for two seconds (long enough for a tip to show) where a tip
 * could show: over a tooltip client of the canvas, or while a tip is shown.
 * Elsewhere it looks once more, so that it knows the mouse left the last
 * client, and stops. A tip shown stays until the mouse moves again. */
class CanvasTooltips : public juce::TooltipWindow {
public:
    /* A window of the desktop: a tip stays inside the display's work area.
     * It shows only the tips of canvas's own components (not of a canvas
     * inside it), at the delay and place their client asks for. */
    CanvasTooltips(juce::Component *canvas, int delayMs);
    ~CanvasTooltips() override;
    bool isLooking();
    /* How long it goes on looking after the last mouse event, in ms. */
    int looksFor() const { return rest_.getTimerInterval(); }
    juce::String getTipFor(juce::Component &c) override;
    /* Hears the mouse over this window (and everything in it) only. The
     * toolkit's tooltip window listens to every mouse, which makes the
     * toolkit ask the X server where the pointer is ten times a second for
     * as long as it lives; this one stops that listening when made. */
    void listenTo(juce::Component *window);

private:
    struct Waker : juce::MouseListener {
        CanvasTooltips &owner;
        explicit Waker(CanvasTooltips &o) : owner(o) {}
        void mouseMove(const juce::MouseEvent &) override { owner.wake(); }
        void mouseEnter(const juce::MouseEvent &) override { owner.wake(); }
        void mouseExit(const juce::MouseEvent &) override { owner.wake(); }
        void mouseDown(const juce::MouseEvent &e) override
        {
            owner.wake();
            tip().mouseDown(e); /* a press dismisses a shown tip */
        }
        void mouseDrag(const juce::MouseEvent &) override { owner.wake(); }
        void mouseUp(const juce::MouseEvent &) override { owner.wake(); }
        void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &d) override
        {
            owner.wake();
            tip().mouseWheelMove(e, d);
        }
        juce::Component &tip() { return owner; }
    };
    struct Rest : juce::Timer {
        CanvasTooltips &owner;
        explicit Rest(CanvasTooltips &o) : owner(o) {}
        void timerCallback() override;
    };
    /* The tooltip window's own timer (a private base of the toolkit's class). */
    juce::Timer &looker() { return *(juce::Timer *)(juce::TooltipWindow *)this; }
    /* The look that lets the tip's client place the tip. */
    struct Look : juce::LookAndFeel_V4 {
        CanvasTooltips &owner;
        explicit Look(CanvasTooltips &o) : owner(o) {}
        juce::Rectangle<int> getTooltipBounds(const juce::String &tip, juce::Point<int> screenPos,
                                              juce::Rectangle<int> parentArea) override;
        void drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height) override;
    };
    VekTooltipClient *tipClient() const;
    /* Whether a tip could show with the mouse over c. */
    bool couldShowTipFor(juce::Component *c);
    void wake();
    Waker waker_{*this};
    Rest rest_{*this};
    Look look_{*this};
    juce::Component::SafePointer<juce::Component> window_, canvas_, client_;
    int delay_;
};

/* The selection summary the view enables its menu items from (editops). */
struct _pvselinfo {
    long boxcount, linecount, hiddenboxes, hiddenlines, clickableboxes, clicksettableboxes, backgroundboxes,
        coloredboxes, unused9, infoboxes, fixedwidthboxes, subpatcherboxes, presentationboxes, probedlines,
        probeflag1lines, probeflag2lines, flaggedprobes, sameclass, editingtext, cornerlines, disabledlines,
        signallines, dblclickboxes;
};

/* The scroll view of the canvas: animated scrolls by timer, and the strips
 * outside the content painted in the patcher's background. */
class PatcherViewport : public juce::Viewport, public juce::Timer {
public:
    explicit PatcherViewport(PatcherComponent *canvas);
    /* Keeps the view position inside the content while clamping is on. */
    void constrainVisibleArea();
    /* The view position, or the target of a running scroll animation. */
    juce::Point<int> getPosition() const;
    void setPosition(juce::Point<int> p);
    bool isAnimating() const { return endTime_ != 0; }
    void startAnimation(juce::Point<int> target, int ms);
    void stopAnimation();
    void setClamp(bool on) { clamp_ = on; }

    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void timerCallback() override;
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;

    /* Scroll bars (PatcherViewport_bars.cpp): bars that fade lie over the
     * content and take no room; bars that do not fade take their width. */
    void setScrollBarsEnabled(bool vertical, bool horizontal);
    bool isVerticalScrollBarShown() const { return enableV_; }
    bool isHorizontalScrollBarShown() const { return enableH_; }
    /* The bars of the viewport's axes as they show now (the overlay bars
     * while the look fades them). */
    juce::ScrollBar &getShownScrollBar(bool vertical);
    bool barsFade() const { return overlayV_ != nullptr; }
    /* Widens (or narrows) an extent by a bar's thickness where a bar that
     * takes room would otherwise hide the content's last strip. */
    void allowForScrollBars(double ox, double oy, double &ex, double &ey, const _rect &span) const;
    juce::ScrollBar *createScrollBarComponent(bool isVertical) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void viewedComponentChanged(juce::Component *content) override;

private:
    void applyScrollBarMode();
    void layoutOverlayBars();
    /* Moves the view with an overlay bar; lays the bars out again when the
     * content changes size. */
    struct OverlayListener : juce::ScrollBar::Listener, juce::ComponentListener {
        PatcherViewport &owner;
        explicit OverlayListener(PatcherViewport &o) : owner(o) {}
        void scrollBarMoved(juce::ScrollBar *bar, double start) override;
        void componentMovedOrResized(juce::Component &, bool, bool) override { owner.layoutOverlayBars(); }
    };
    OverlayListener overlayListener_{*this};
    juce::Component::SafePointer<juce::Component> watched_;
    std::unique_ptr<FadingScrollBar> overlayV_, overlayH_;
    bool enableV_ = true, enableH_ = true;
    PatcherComponent *canvas_;
    juce::uint32 endTime_ = 0;
    juce::Point<int> target_;
    bool clamp_ = true;
};

/* The patcher's background for the canvas's mode. */
juce::Colour patcher_background(PatcherComponent *canvas);

class PatcherComponent : public juce::Component, public SelectionColour {
public:
    PatcherComponent(object *patcher, object *view);
    ~PatcherComponent() override;
    /* Shown in a box of a locked view, the canvas lets the box have the
     * click for Ctrl+Shift when the box drag-scrolls, and for Alt with
     * "helpinlockedpatchers" on. */
    bool hitTest(int x, int y) override;

    object *getPatcher() const { return patcher_; }
    /* The undo controller of the patcher shown. */
    _jpatchercontroller *controller() const;
    object *getView() const { return view_; }
    PatcherViewport &getViewport() { return *viewport_; }
    ZoomController &getZoomController() { return *zoom_; }
    PatcherContentComponent &getContent() { return *content_; }
    juce::Component &getBoxLayer() { return boxLayer_; }
    juce::Component &getBackgroundLayer() { return backgroundLayer_; }
    juce::Component &getCordLayer() { return cordLayer_; }
    juce::Component &getToolsLayer() { return toolsLayer_; }
    juce::Component &getHideWhenDraggingLayer() { return hideWhenDraggingLayer_; }
    /* The box frames' pictures, shared by the boxes of this view. */
    BoxFramePictures &getFramePictures();
    /* Pictures of small cords, for others that paint alike while boxes move. */
    SharedPictures &getCordPictures();
    /* Pictures of boxes and cords held once for all that look alike. */
    EqualPictures &getEqualPictures();
    juce::Component &getPatchingToolsLayer() { return patchingToolsLayer_; }
    bool getLocked() const;
    bool getPresentation() const;

    /* Builds the components of every box and cord of the patcher. */
    void init();
    /* The mode change: which boxes and cords show, the cord layer's place. */
    void updateVisibilityOfContent(bool animate);
    /* Drops the cached images of boxes and cords (made again when painted). */
    void freeCachedImages();
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    /* Whether c (the canvas or a component inside it) shows on screen: each
     * component up to the canvas visible, and the canvas showing. The canvas
     * learns that from its visibility and parent changes, and asks the
     * window system once at the start of each batch of placements (a
     * minimised window tells its components nothing). */
    bool shows(const juce::Component &c) const;
    /* Between these, boxes whose rectangle changes and cords that change
     * are placed once, at the outermost end. */
    void beginPlacing();
    void endPlacing();
    /* ---- mapping (ParameterMappingOverlay.cpp) ---- */
    /* Whether the box's parameter is mapped from the source type. */
    bool isBoxMapped(BoxComponent *box, symbol *type) const;
    /* The overlay shown in mapping mode, made when create is set. */
    ParameterMappingOverlay *getMappingOverlay(bool create);
    /* ---- the inspector button (InspectorButtonComponent.cpp) ---- */
    /* Runs the box's action menu; the button goes. */
    void showCircleMenuFor(BoxComponent *box);
    /* Shows the button for a pointer on the box's left edge (unlocked, not
     * in presentation, no modifier, one box selected at most), deletes it
     * otherwise. */
    void updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, long hit);
    /* Whether there was a button to delete. */
    bool freeInspectorButton();
    /* Escape: the button goes and stays away until the pointer moves. */
    bool dismissInspectorButton();
    InspectorButtonComponent *getInspectorButton() const { return inspectorButton_.get(); }

    /* The canvas's tooltip window, made when the canvas first shows. */
    CanvasTooltips *getTooltips() const { return tooltips_.get(); }
    /* The empty canvas shows no tip (its content says so to the tooltip
     * window); the tooltip window's delay and place. */
    juce::String getTooltip() { return {}; }
    void updateTooltipBounds(const juce::String &, juce::Point<int>, juce::Rectangle<int>, juce::Rectangle<int> &) {}
    int getDelayBeforeTipAppears() { return 0; }

    /* ---- extent, coordinates and zoom ---- */
    void resized() override;
    void doUpdateBounds(bool force);
    /* Asks for one deferred extent update. */
    void setBoundsUpdate();
    /* Bounds updates wait while the patcher animates its boxes. */
    void setViewNotifying(bool on);
    void scrollViewportTo(const _pt *point, bool animate);
    void scrollViewportToShow(const _rect *rect, bool animate);
    void updateOffset(double x, double y);
    double getZoomFactor() const { return zoom_->getZoom(); }
    void ZoomTo(double zoom, bool keepPoint, _pt point);
    void worldToCanvas(int x, int y, double &px, double &py) const;
    void componentPositionToCanvas(juce::Component *c, int x, int y, double &px, double &py);
    void screenToCanvas(int x, int y, double &px, double &py);
    void canvasToScreen(double px, double py, int &x, int &y);
    /* The span of the boxes shown in the view's mode; false when none. */
    bool boxSpan(_rect &span, bool selectedOnly = false);

    /* ---- box and cord reports ---- */
    void boxnotify_newobject(object *box);
    void boxnotify_free(object *box);
    void boxnotify_zorder(object *box);
    void boxnotify_hidden(object *box);
    void boxnotify_presentation(object *box);
    void boxnotify_presentation_rect(object *box);
    void boxnotify_patching_rect(object *box);
    void boxnotify_canhilite(object *box);
    void boxnotify_ignoreclick(object *box);
    void boxnotify_redraw(object *box);
    void boxnotify_color(object *box);
    void boxnotify_opaque(object *box);
    void boxnotify_useimagebuffer(object *box);
    void boxnotify_textchanged(object *box);
    void boxnotify_grabfocus(object *box);
    void boxnotify_inletoutlet(object *box);
    void boxnotify_annotation(object *box);
    void linenotify_newobject(object *line);
    void linenotify_free(object *line);
    void linenotify_hidden(object *line);
    void linenotify_linechanged(object *line);
    void patchernotify_bglocked();

    BoxComponent *getBoxComponent(object *box) const;
    PatchlineComponent *getPatchlineComponent(object *line) const;
    /* The component of an abandoned cord still drawing back, else null. */
    PatchlineComponent *getFadingPatchlineComponent(object *line) const;
    const HoledList<BoxComponent> &getBoxComponents() const { return boxes_; }
    const std::vector<std::unique_ptr<PatchlineComponent>> &getPatchlineComponents() const { return lines_; }
    /* The box component's destructor takes it out of the table. */
    void notifyBoxComponentIsAboutToDie(BoxComponent *c);

    /* ---- selection ---- */
    bool isSelected(const BoxComponent *c) const;
    void setSelectedBoxes(const std::vector<BoxComponent *> &boxes);
    void addBoxesToSelection(long count, atom *boxes);
    void deselectAll();
    std::vector<BoxComponent *> getSelectedBoxes() const;
    bool isMovingOrSizing() const { return gesture<MoveGesture>() || gesture<SizeGesture>(); }

    /* ---- selections as object lists, hidden sets, cord hit tests ---- */
    /* The selected boxes after `lead` empty atoms and before `trail` ones:
     * a new list (the caller frees it) when *count is 0, else the caller's,
     * -1 when it is too short; nothing (-1) in mapping mode. */
    long getSelectedBoxes(long *count, atom **list, long lead, long trail);
    /* The box selection becomes exactly the listed boxes that have
     * components (in presentation, those shown there). */
    void setSelectedBoxes(long count, atom *list);
    /* As for cords below. */
    long getHiddenBoxes(long *count, atom **list);
    long setHiddenBoxes(long count, atom *list);
    /* Whether the view's "autolockunselected" applies to the box: not to
     * boxes that ignore clicks or answer "noautolockunselected". */
    bool getAutoLockUnselected(BoxComponent *box);
    /* The cord selection becomes exactly the listed cords that have
     * components (cords or their monikers); nothing in presentation. */
    void setSelectedLines(long count, atom *lines);
    /* The selected cords in selection order: a new list (the caller frees
     * it) when *count is 0, else the caller's, -1 when it is too short;
     * nothing (-1) in mapping mode. */
    long getSelectedLines(long *count, atom **lines);
    std::vector<PatchlineComponent *> getSelectedPatchlines() const;
    /* After each change of a selection set, with its kind: the next
     * Duplicate takes the default offset, the scaling tool goes (unless a
     * press is changing it), selected cords update their badges. */
    void notifySelectionChanged(symbol *kind);
    /* The cords whose "hidden" is on, in component order: 0 and a new list,
     * or -1, no list and count 0 when there is none. */
    long getHiddenLines(long *count, atom **lines);
    /* Every shown cord gets "hidden" 1 when listed, else 0; always 0. */
    long setHiddenLines(long count, atom *lines);
    /* The cord component under the mouse: the selected ones first, then
     * all in creation order, visible ones only; its segment in *segment. */
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment);
    /* The cord under the pointer, or null. */
    PatchlineComponent *getHoveredCord() const;
    /* The probes of the cords under the pointer (PatcherProbes.h): the signal probe, then the event probe. */
    const std::vector<std::unique_ptr<PatcherComponentListener>> &getComponentListeners() const
    {
        return componentListeners_;
    }
    /* The cord handle under the mouse, null when none (or when it went). */
    PatchlineHandleComponent *getHoveredHandle() const;
    void setHoveredHandle(PatchlineHandleComponent *h);

    /* The canvas content as a picture, without selection highlights. */
    juce::Image createPatcherSnapshot(const _rect *area, bool selectedOnly, bool noFade);

    /* ---- keys (PatcherComponent_keys.cpp) ---- */
    /* The key map of a press that reached the content component: editing
     * keys of an unlocked view, key commands, the key delegate, then the
     * global key-down event; true when the key was used. */
    bool keyPressedFromContentComponent(const VekKeyPress &key);
    /* Key-ups for the keys of the keys-down list that are up now; false. */
    bool keyStateChangedFromContentComponent(bool isKeyDown);
    /* Sends target message (view, key code, modifiers, character), between
     * "keymessage_begin" and "keymessage_end" to the view's clients: false
     * when it has no such method, else whether it answered non-zero. */
    bool sendKeyMessageToObject(object *target, const VekKeyPress &key, symbol *message);
    /* Whether the box's class gets a key pressed on the box. */
    bool keyPressed(const juce::KeyPress &key, BoxComponent *box);
    /* Whether the box may keep the keyboard focus it got. */
    bool focusGained(FocusChangeType type, BoxComponent *box);
    using juce::Component::focusGained;
    /* Keys reach the canvas through its content only. */
    bool keyPressed(const juce::KeyPress &) override { return false; }
    bool keyStateChanged(bool) override { return false; }
    /* The presses whose key-down event went out and whose key-up is still
     * due, oldest first; one list for the application. */
    static std::vector<VekKeyPress> &keysDown();
    /* A patcher point on the patcher grid when snapping is on, then in
     * whole units when the patcher wants them. */
    juce::Point<double> snapPointForView(juce::Point<double> p) const;
    /* Whether a drag snaps to the grid and to boxes: the view's "gridsnap"
     * and "snaptoobjects" as Alt and Ctrl change them. */
    void getEffectiveSnapSettings(bool &grid, bool &objects) const;
    /* A point of a drag over the canvas (patcher coordinates), snapped to
     * the left and top edges of boxes or to the grid; unchanged in a locked
     * view and for colour drags. */
    juce::Point<double> snapDragPoint(juce::Point<double> p, bool colour) const;
    /* The same while a drag moves: the boxes snapped to show alignment
     * guides from the point, until the next move or deleteGuides. */
    juce::Point<double> snapDragPointShowingGuides(juce::Point<double> p, bool colour);
    void deleteGuides();
    bool hasGuides() const { return hguide_ != nullptr || vguide_ != nullptr; }
    /* A point of the canvas in patcher coordinates. */
    juce::Point<double> canvasToPatcher(juce::Point<int> p) const;
    /* While a drag it would take is over it, the canvas shows a frame. */
    void setDragActive(bool on);
    bool isDragActive() const { return dragActive_; }
    void paintOverChildren(juce::Graphics &g) override;

    /* Milliseconds of box and cord fades; 0 shows and hides at once. */
    static int s_boxfadetime;
    /* ---- fades (PatcherComponent_fades.cpp) ---- */
    /* The fade of a mode change: none while the canvas is not showing, the
     * patcher's "boxanimatetime" (7 times with Shift) when animated, else
     * s_boxfadetime. */
    int contentFadeTime(bool animate) const;
    /* A component painted before fades in or out over ms through the
     * toolkit's animator (out through a proxy, the component hidden at
     * once), gliding to its bounds for this mode when asked; else it is
     * placed (when shown, or asked to glide) and shown or hidden at once. */
    static void fadeTo(ZoomableComponent *c, bool visible, int ms, bool glide);
    /* Hides a going component, fading a proxy out over s_boxfadetime when it was painted. */
    static void fadeOutGoing(ZoomableComponent *c);
    /* Units kept between boxes snapped side by side (never negative). */
    static int s_boxsnapmargin;
    /* The boxes of the move or size gesture, none outside one. */
    std::vector<BoxComponent *> getGestureBoxes() const;
    /* While boxes move or size (PatcherComponent_dragover.cpp): a badge on
     * each moved box that a box under it takes, and on each box under a
     * moved box that the moved box takes; clear takes them all away. */
    void updateDragoverFeedback(bool clear);
    void addDragoverFeedbackBadge(BoxComponent *box, object *source);
    /* The drag-over badge shown on a box, or null. */
    juce::Component *getDragoverBadge(object *box) const;
    /* Sizing the initial window area (PatcherComponent_openrect.cpp): the
     * edges a patcher point is on (each within 2 units, as the view's owner
     * allows; a device, whose height the owner refuses, sizes its width). */
    bool canSizeOpenRect(double x, double y, bool &width, bool &height, bool &device) const;
    const OpenRectGesture *getOpenRectGesture() const { return gesture<OpenRectGesture>(); }
    /* The box the present press landed on, or null. */
    BoxComponent *getPressedBox() const { return pressed_; }

    /* ---- edit operations (PatcherComponent_editops.cpp) ---- */
    /* Cut, Copy, Paste and Clear apply to the text being edited or to a
     * focused box first, then to the selection; nothing in mapping mode. */
    void menu_cut();
    void menu_copy(bool compressed);
    void menu_paste(bool atMouse);
    void menu_clear();
    /* The copies land where the previous ones were moved to, relative to
     * their originals, when a Duplicate came since the selection changed. */
    void menu_dup();
    void deleteSelection();
    /* 1 and the colour of the first selected cord (else box); 0 without. */
    int getColorOfSelection(_jrgba *colour) override;
    void menu_reference();
    void menu_selectioninfo(_pvselinfo *info);
    /* Whether the box sits between one source and one destination on its
     * first inlet and outlet, so that Shift-Clear can join them. */
    bool canBoxBeExtracted(BoxComponent *box);

    /* ---- boxes into and out of cords (PatcherComponent_cordinsert.cpp) ---- */
    /* Joins each source of the box to each of its destinations and removes its cords. */
    void extractBox(BoxComponent *box);
    /* During a Shift move of one lone box: the cord under its first inlet
     * that both its ends accept becomes the drop target, shown highlighted. */
    void handleDragBoxOverLineHitTest();
    void clearDragBoxOverLineState();
    /* At the release: the box goes into the drop target's connection. */
    void handleDragBoxOverLineMouseUp();
    /* ---- tinges ---- */
    /* A tinge over rect (scrolled into view when asked and both scroll bars
     * show): kept ones are answered and stay until fadeTingeAndDelete,
     * others fade by themselves (after 2.5 s when hilite, else 1 s). */
    TingeComponent *tinge(const _rect *rect, bool hilite, bool scroll, bool animate, bool keep);
    /* A kept tinge fades (how >= 0) or goes at once (how < 0); any other
     * pointer is left alone. */
    void fadeTingeAndDelete(void *tinge, long how);
    void deleteTinge(TingeComponent *t);
    const std::vector<std::unique_ptr<TingeComponent>> &getTinges() const { return tinges_; }

    /* ---- drag scrolling and canvas overlays (PatcherComponent_scroll.cpp) ---- */
    /* A drag step with the mouse outside the viewport's visible area
     * scrolls toward it by a fifth of the distance (at most 100 pixels
     * right or down), never outside the content, and asks for the drag to
     * repeat every 50 ms while the mouse rests there. */
    void handleDragAutoScroll(const juce::MouseEvent &e);
    /* A hand-scroll drag step: the content follows the mouse, and with the
     * mouse back at the press point the view is back where it was. */
    void handleDragScroll(const juce::MouseEvent &e);
    /* The pulsing target marker at a canvas point; a new one replaces the
     * one shown. hideTarget deletes it. */
    void showTarget(int x, int y);
    void hideTarget();
    PaletteTargetComponent *getTarget() const { return target_.get(); }
    /* Shows or hides the screen that covers the canvas and takes its
     * clicks (the view's "disableui"). */
    void showDisableScreen(bool shown);
    PatcherComponentDisableScreen *getDisableScreen() const { return disableScreen_.get(); }
    /* The screen that shows while the device is frozen, in the host's
     * default colour 42 at alpha 100/255 (taken again by refreshFreezeColour). */
    void showFreezeScreen(bool shown);
    void refreshFreezeColour();
    PatcherComponentDisableScreen *getFreezeScreen() const { return freezeScreen_.get(); }
    /* The patcher of the canvas a content component belongs to; null for
     * any other component. */
    static object *patcherFromContentComponent(juce::Component *c);

    /* ---- mouse listeners ---- */
    /* The listener object gets "mousemove", "mousedown" and the like for
     * the canvas and its children, as (view, x, y, modifiers) with the
     * point in patcher coordinates. Removing takes one adapter of that
     * object away; -1 when there is none (or no object), else 0. */
    long addMouseListenerObject(object *listener);
    long removeMouseListenerObject(object *listener);
    /* ---- the mouse state machine (PatcherComponent_mouse.cpp) ----
     * One press runs from a tracked mouse down to its release; events of
     * any other pointer meanwhile are ignored. The press either edits
     * (select, and one gesture of CanvasGesture.h: rubber band, move, size,
     * connect, cord handle, segment drag, hand scroll) or, in a locked view
     * or for a box that wants it, interacts with the box's class, which the
     * box-forwarded handlers answer with true. */
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    /* Box-forwarded handlers: true when the box's class gets the event too. */
    bool mouseDown(const juce::MouseEvent &e, BoxComponent *box, int hit, long index, bool allowTextEdit,
                   bool wantsInteraction);
    bool mouseDrag(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseUp(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseMove(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseEnter(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseExit(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseWheelMoveOverBox(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel, BoxComponent *box);
    void beginMouseDown(const juce::MouseEvent &e, juce::Component *pressed);
    /* Boxes (and with cords, cords) touching rect (content coordinates;
     * null: all) become the selection; toggle turns round those selected
     * when the rubber band began. Nothing in a locked view. */
    void selectWithin(bool boxes, bool cords, const juce::Rectangle<int> *rect, bool toggle);
    void setCurrentUseBox(BoxComponent *box);
    BoxComponent *getCurrentUseBox() const;
    /* Focus to the content when it shows (the canvas without one). */
    void grabKeyboardFocus();
    bool isMouseDown() const { return press_.down; }
    /* Once the release of a popup click on a box of an unlocked view is
     * handled: the one menu the press asked for, the box's context menu or
     * that of a cord it hit above the box; none when the press showed the
     * inlet's menu already. */
    void showReleaseMenu(BoxComponent &box);
    bool isRubberBandActive() const { return gesture<RubberBandGesture>() != nullptr; }
    juce::Rectangle<int> getRubberBandRect() const;
    bool isHandScrolling() const { return gesture<HandScrollGesture>() != nullptr; }
    /* The hover record: what the last mouse move found under the mouse. */
    int getHoverResult() const { return hover_.result; }
    juce::Component *getHoverComponent() const { return hover_.component.getComponent(); }
    long getHoverIndex() const { return hover_.index; }
    int getHoverSegment() const { return hover_.segment; }
    /* A cord's segment is passed for HitLine and HitLineLocked; moving to
     * another segment of the same cord tells the listeners mouseMoveOnLine. */
    void updateMouseNearParameters(int result, juce::Component *component, long index, int segment = 0);
    /* Pending cords: the cords being drawn (PatcherComponent_connect.cpp). */
    bool hasPendingLines() const { return !getPendingLines().empty(); }
    const std::vector<object *> &getPendingLines() const;
    void abandonPendingLine(bool immediately);
    /* ---- box text editing (PatcherComponent_edit.cpp) ---- */
    /* Starts editing the box's text (key: the first typed key, or null). */
    bool beginEditBox(object *box, const juce::KeyPress *key);
    /* Ends the edit of the box being edited, if any. */
    void endEditBox();
    BoxComponent *getEditBox() const { return editBox_; }
    /* Made by the box that begins or ends an edit. */
    void setEditBox(BoxComponent *box) { editBox_ = box; }
    /* A new, empty object box at the canvas point, its text being edited. */
    BoxComponent *showObjectPalette(double x, double y);
    /* Moving boxes (PatcherComponent_move.cpp): begin, steps by the total
     * offset in patcher coordinates, end; one undo step per gesture. */
    /* byPointer: the pointer drives the move (false for the arrow keys). */
    void beginMoveSelectedBoxes(bool byPointer = true);
    void beginMoveBoxes(const std::vector<BoxComponent *> &boxes, bool byPointer = true);
    void moveBoxes(double dx, double dy);
    void endMoveBoxes(bool cancel);
    static const juce::Identifier PROP_START_X, PROP_START_Y, PROP_START_WIDTH, PROP_START_HEIGHT;
    /* ---- sizing boxes (PatcherComponent_size.cpp): begin, steps by the
     * total offset in patcher coordinates, end; one undo step per gesture ---- */
    void beginSizeSelectedBoxes(SizingMode mode);
    void beginSizeBoxes(const std::vector<BoxComponent *> &boxes, SizingMode mode);
    void sizeBoxes(double dx, double dy);
    void endSizeBoxes();
    bool isSizing() const { return gesture<SizeGesture>() != nullptr; }
    SizingMode getSizingMode() const;
    /* Keeps the start rectangle's aspect ratio for the edges of a mode. */
    static void constrainAspectRatio(SizingMode mode, double &left, double &top, double &right, double &bottom,
                                     const _rect &start);
    /* Gives each selected box of an unlocked view its sizing handles, in
     * selection order: on the four corners in the patching view (clockwise
     * from the top-left), on the edges its growth allows in presentation. */
    void updateSizingHandles();
    /* The same for one box. */
    void updateSizingHandles(BoxComponent *c);
    void addSizingHandles(BoxComponent *c);
    /* A selection of more boxes than this has handles only on the boxes in
     * and near the visible area, made again as that area changes. */
    static constexpr size_t kHandlesEverywhereUpTo = 500;
    /* The visible area changed: a large selection's handles are made again
     * soon. */
    void sizingHandlesAreaChanged();
    /* A selected box moved: a large selection's handles are made again soon
     * when the box came into or left the area that has them. */
    void selectedBoxMoved(BoxComponent *c);
    const juce::OwnedArray<juce::Component> &getSizingHandles() const { return sizingHandles_; }
    static const juce::Identifier PROP_START_FONTSIZE;
    /* A box or cord is going: a gesture on it ends, cords drawn from it go. */
    void boxGoing(BoxComponent *box);
    void lineGoing(PatchlineComponent *cord);

    /* ---- box groups and the scaling tool (PatcherComponent_groups.cpp) ---- */
    /* The grouped box selected on its own (a double click chose it), or null. */
    BoxComponent *getGroupIndividualSelection() const { return groupIndividual_; }
    void setGroupIndividualSelection(BoxComponent *box);
    /* A box of a group selects its group (appended to `into`, else as the
     * selection), or itself alone when a member is already selected on its
     * own; false when the box is in no group. */
    bool handleBoxGroup(BoxComponent *box, std::vector<BoxComponent *> *into);
    /* The group frames again from the patcher's groups. */
    void updateBoxGroups();
    BoxGroupFrames &getGroupFrames();
    /* Opens the scaling tool of a mode (0 over the selection, 2 making room
     * from the press) while boxes are selected, or closes it when that one
     * is open. */
    void handleScaleMenu(int mode);
    BoxScalingComponent *getScalingTool() const { return scaleTool_.get(); }
    /* The scaling tool's frame follows its boxes once an undo or redo that
     * moved them ends, not once per box (also on the next bounds update,
     * for a view the replay does not tell). */
    void followScalingToolAfterReplay();
    /* The last press in patcher coordinates. */
    juce::Point<double> getMouseDownCanvasPoint() const;

private:
    /* In mapping mode: count 0, no list, true. */
    bool reportsNoSelection(long *count, atom **list) const;
    void placeLayers();
    void updateCordLayer();
    void setBoxClicks(BoxComponent *c);
    void removeFromSelection(BoxComponent *c);
    static void updateBoundsTask(PatcherComponent *x);

    object *patcher_;
    object *view_;
    std::unique_ptr<ZoomController> zoom_;
    std::unique_ptr<PatcherViewport> viewport_;
    std::unique_ptr<PatcherContentComponent> content_;
    juce::Component backgroundLayer_, boxLayer_, cordLayer_, toolsLayer_, hideWhenDraggingLayer_,
        patchingToolsLayer_;
    std::unordered_map<object *, BoxComponent *> boxTable_;
    std::unordered_map<object *, PatchlineComponent *> lineTable_;
    HoledList<BoxComponent> boxes_; /* in the order they were made */
    std::vector<std::unique_ptr<PatchlineComponent>> lines_;
    SelectedComponents<BoxComponent> selected_{this};
    std::unordered_map<object *, std::unique_ptr<PatchlineComponent>> fading_; /* abandoned cords drawing back */
    SelectedComponents<PatchlineComponent> selectedLines_{this};
    juce::Component::SafePointer<juce::Component> hoveredHandle_;
    BoxComponent *pressed_ = nullptr;

    /* ---- mouse interaction state ---- */
    struct PressState {
        bool down = false;
        juce::Component::SafePointer<juce::Component> component;
        int sourceType = 0, sourceIndex = -1;
        int dragMode = 0, previousDragMode = 0;
        long index = 0;
        juce::ModifierKeys mods;
        juce::Point<int> downPoint, lastPoint;
        std::vector<juce::Point<float>> history;
        bool lockedAtPress = false;
        bool contextClickSeen = false, cordAddedByShift = false, pendingFinished = false;
        bool editTextOnMouseUp = false, editDrag = false, duplicated = false;
        juce::Component::SafePointer<PatchlineComponent> cord; /* the cord the press clicked */
        /* the menu a popup click shows on release: the pressed box's
         * (Default), none (Shown: the press showed one), or menuCord's */
        enum class Menu { Default, Shown, Cord } menu = Menu::Default;
        juce::Component::SafePointer<PatchlineComponent> menuCord;
    };
    struct HoverRecord {
        juce::Component::SafePointer<juce::Component> component;
        int result = 0;
        long index = 0;
        int segment = 0; /* of a cord: the segment found under the mouse */
    };
    bool samePress(const juce::MouseEvent &e) const;
    void endPress();
    void addMousePositionToHistory(const juce::MouseEvent &e);
    juce::Point<int> contentPoint(const juce::MouseEvent &e) const;
    juce::Point<double> patcherPoint(const juce::MouseEvent &e) const;
    void repaintDragRect();
    void dragRubberBand(const juce::MouseEvent &e);
    void handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *cord, int segment);
    void selectBoxOnPress(const juce::MouseEvent &e, BoxComponent *box);
    void refreshHoverAfterUp(const juce::MouseEvent &e);
    void setLineSelected(PatchlineComponent *cord, bool selected);
    bool decideInteraction(const juce::MouseEvent &e, BoxComponent *box, int hit, bool wantsInteraction);
    void editingPressOnBox(const juce::MouseEvent &e, BoxComponent *box, int hit, long index, PatchlineComponent *cord,
                           int segment);
    /* ---- the gesture slot ---- */
    template <class G> G *gesture() { return std::get_if<G>(&gesture_); }
    template <class G> const G *gesture() const { return std::get_if<G>(&gesture_); }
    bool hasGesture() const { return !std::holds_alternative<std::monostate>(gesture_); }
    /* Ends the active gesture as its own end does (a move or size records
     * its step, cords being drawn are abandoned). */
    void endGesture();
    /* Ends the active gesture and makes G the active one. */
    template <class G> G &startGesture()
    {
        endGesture();
        return gesture_.emplace<G>();
    }
    /* At a release: every gesture but cords still being drawn ends. */
    void releaseGesture();
    /* The move or size gesture, null when neither is active. */
    BoxesGesture *boxesGesture();
    /* connecting (PatcherComponent_connect.cpp) */
    /* A connect gesture of its own starts; startConnecting adds a pending
     * cord from the box's port to it (null when none could be made). */
    ConnectGesture &beginConnecting(bool segmented);
    object *startConnecting(object *box, long index, bool fromOutlet);
    /* The connect gesture leaves the slot, its cords with it. */
    ConnectGesture takePendingLines();
    void dropTakenLines(ConnectGesture &taken, bool freeCords);
    /* The cords draw back over ms milliseconds, their components kept till they go. */
    void fadeTakenLines(ConnectGesture &taken, long ms);
    void endConnecting();
    void updateFanSpacing(ConnectGesture &g);
    void finishPendingLine(const juce::MouseEvent &e);
    void pressOnCanvasWithPendingLines(const juce::MouseEvent &e);
    void pressOnBoxWithPendingLines(const juce::MouseEvent &e, BoxComponent *box);
    void updatePendingComponents();
    void insertPendingLineEndpoint(object *cord, juce::Point<int> p);
    void updatePendingLinesEndpoint(juce::Point<int> p);
    long narrowToWedge(std::vector<atom> &list, long count, _jbox *anchor, long port);
    bool pointedPortConnects(_jbox *under, long hit, long index, bool outlets) const;
    void updateHighlightedInletOrOutlet(double x, double y);
    void handleDragPatchline(const juce::MouseEvent &e);
    void handleDragConnection(const juce::MouseEvent &e);
    PressState press_;
    HoverRecord hover_;
    juce::Component::SafePointer<BoxComponent> useBox_;
    CanvasGesture gesture_;
    GestureStep step_;
    symbol *editedRect() const;
    void showCordHandles(bool show);
    double snapCoordinate(double v) const;
    void moveCordCorners(MoveGesture &g, _jbox *first, const _rect &before);
    void finishMoveOrSizeObjects(std::vector<BoxComponent *> boxes, bool cancel);
    void duplicateForDrag();
    void showObjectPaletteAt(const juce::MouseEvent &e);
    /* To the nearest whole number, halves away from zero. */
    static double roundHalfAway(double v);
    std::unique_ptr<CanvasTooltips> tooltips_;
    std::unique_ptr<InspectorButtonComponent> inspectorButton_;
    juce::Point<int> inspectorDismissedAt_{INT_MIN, INT_MIN};
    bool insideMouseUp_ = false;
    bool cordsBelowBoxes_ = false;
    qelem *boundsUpdate_ = nullptr;
    bool showing_ = false;
    int placing_ = 0;
    std::vector<juce::Component::SafePointer<ZoomableComponent>> toPlace_;
    bool dragActive_ = false;
    std::unique_ptr<ZoomableComponent> hguide_, vguide_;
    std::unordered_map<object *, std::unique_ptr<ZoomableComponent>> dragoverBadges_;
    std::unordered_set<object *> dragoverHits_; /* boxes badged for taking a moved box */
    std::vector<object *> dragoverCandidates_; /* the boxes that test, found once a gesture */
    bool dragoverCandidatesKnown_ = false;
    void dragoverBoxGoing(object *box);
    bool beginSizeOpenRect(const juce::MouseEvent &e);
    void dragOpenRect(const juce::MouseEvent &e);
    void endSizeOpenRect();
    void showOpenRectCursor(const juce::MouseEvent &e);
    int openRectCursor_ = 0; /* the edges the cursor shows: 1 width, 2 height */
    juce::Point<double> snapPoint(juce::Point<double> p, bool colour, bool guides);
    std::unordered_set<ZoomableComponent *> placePending_;
    void placeLater(ZoomableComponent *c);
    bool viewNotifying_ = false;
    bool boundsUpdatePending_ = false;
    /* a paste from the menu runs: the extent waits for its end, and what it
     * makes goes straight to the front, where the paste brings it */
    bool pasting_ = false;
    bool resetExtent_ = false;
    int shownPresentation_ = -1; /* the presentation state boxes were last drawn for; -1 before the first */
    _rect lastDuplicate_ = {0, 0, 0, 0}; /* the span the last Duplicate copied; reset by selection changes */

    /* ---- tinges ---- */
    std::vector<std::unique_ptr<TingeComponent>> tinges_;
    std::vector<TingeComponent *> keptTinges_;

    /* ---- mouse listeners ---- */
    std::vector<std::unique_ptr<juce::MouseListener>> mouseListeners_;
    std::vector<std::unique_ptr<PatcherComponentListener>> componentListeners_;
    /* ---- box text editing ---- */
    BoxComponent *editBox_ = nullptr;
    /* ---- keys ---- */
    struct KeyRoute;
    void followFocus();
    KeyRoute routeKey(const VekKeyPress &key);
    KeyRoute mappingKey(const VekKeyPress &key);
    KeyRoute editingKey(const VekKeyPress &key);
    bool walkToBox(int direction);
    bool walkCords(int direction);
    bool moveSelectionByKey(const VekKeyPress &key, int direction);
    bool beginEditByKey(const VekKeyPress &key);
    bool runKeyCommand(const VekKeyPress &key);
    void sendGlobalKeyEvents(const VekKeyPress &key);
    std::unique_ptr<juce::FocusChangeListener> focusFollower_;
    /* ---- sizing boxes ---- */
    _rect sizedRect(BoxComponent *c, SizingMode mode, double edges[4], bool keepAspect, bool heightFollows,
                    bool &scaleFont);
    void setSizedRect(BoxComponent *c, const _rect &r, bool scaleFont);
    void addGestureBoxes(BoxesGesture &g, const std::vector<BoxComponent *> &boxes);
    /* A drag from a handle's press: begins the size, then steps it. */
    void dragSizingHandle(const juce::MouseEvent &e);
    juce::OwnedArray<juce::Component> sizingHandles_;
    /* the handles' cursors, kept while the view lives: the window system
     * makes a standard cursor anew whenever its last user goes */
    std::vector<juce::MouseCursor> sizingCursors_;
    bool handlesInViewOnly_ = false; /* the handles are those of a large selection */
    juce::Rectangle<double> handlesArea_;             /* ...of the boxes in this canvas area */
    std::unordered_set<const BoxComponent *> handled_; /* ...which are these */
    static bool inArea(const juce::Rectangle<double> &area, BoxComponent *c);
    int zorderHint_ = 0;             /* where the last box placed in its layer stands */
    int takeHint_ = 0;               /* where the last box taken from its layer stood */
    qelem *handlesUpdate_ = nullptr; /* remakes them */
    static void updateSizingHandlesTask(PatcherComponent *x);
    void scheduleSizingHandles();

    /* ---- drag scrolling and canvas overlays ---- */
    std::unique_ptr<PaletteTargetComponent> target_;
    std::unique_ptr<PatcherComponentDisableScreen> disableScreen_;
    std::unique_ptr<PatcherComponentDisableScreen> freezeScreen_;
    std::unique_ptr<ParameterMappingOverlay> mappingOverlay_;

    /* ---- box groups and the scaling tool ---- */
    void groupsBoxMoved(object *box);
    void groupsBoxGoing(BoxComponent *box);
    void groupsViewChanged();
    BoxComponent *groupIndividual_ = nullptr;
    std::unique_ptr<BoxGroupFrames> groupFrames_;
    std::unique_ptr<BoxFramePictures> framePictures_;
    std::unique_ptr<SharedPictures> cordPictures_;
    std::unique_ptr<EqualPictures> equalPictures_;
    std::unique_ptr<BoxScalingComponent> scaleTool_;
    bool scaleToolStale_ = false;
};

#endif
