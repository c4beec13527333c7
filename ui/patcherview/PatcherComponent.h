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
#include "ui/patcherview/ZoomableComponent.h"

#include <memory>
#include <unordered_map>
#include <vector>

class BoxComponent;
class PatchlineComponent;
class PatchlineHandleComponent;
class PatcherComponent;
class TingeComponent;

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

private:
    PatcherComponent *canvas_;
    juce::uint32 endTime_ = 0;
    juce::Point<int> target_;
    bool clamp_ = true;
};

/* The viewed component: background, grid and the keyboard focus target. */
class PatcherContentComponent : public juce::Component {
public:
    explicit PatcherContentComponent(PatcherComponent *canvas);
    void paint(juce::Graphics &g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress &key) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherComponent *canvas_;
};

/* The patcher's background for the canvas's mode. */
juce::Colour patcher_background(PatcherComponent *canvas);

class PatcherComponent : public juce::Component {
public:
    PatcherComponent(object *patcher, object *view);
    ~PatcherComponent() override;

    object *getPatcher() const { return patcher_; }
    object *getView() const { return view_; }
    PatcherViewport &getViewport() { return *viewport_; }
    ZoomController &getZoomController() { return *zoom_; }
    PatcherContentComponent &getContent() { return *content_; }
    juce::Component &getBoxLayer() { return boxLayer_; }
    juce::Component &getBackgroundLayer() { return backgroundLayer_; }
    juce::Component &getCordLayer() { return cordLayer_; }
    juce::Component &getToolsLayer() { return toolsLayer_; }
    juce::Component &getHideWhenDraggingLayer() { return hideWhenDraggingLayer_; }
    juce::Component &getPatchingToolsLayer() { return patchingToolsLayer_; }
    bool getLocked() const;
    bool getPresentation() const;

    /* Builds the components of every box and cord of the patcher. */
    void init();
    /* The mode change: which boxes and cords show, the cord layer's place. */
    void updateVisibilityOfContent(bool animate);
    /* Drops the boxes' cached images (they are made again when painted). */
    void freeCachedImages();
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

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
    const std::vector<std::unique_ptr<BoxComponent>> &getBoxComponents() const { return boxes_; }
    const std::vector<std::unique_ptr<PatchlineComponent>> &getPatchlineComponents() const { return lines_; }
    /* The box component's destructor takes it out of the table. */
    void notifyBoxComponentIsAboutToDie(BoxComponent *c);

    /* ---- selection ---- */
    bool isSelected(const BoxComponent *c) const;
    void setSelectedBoxes(const std::vector<BoxComponent *> &boxes);
    void addBoxesToSelection(long count, atom *boxes);
    void deselectAll();
    std::vector<BoxComponent *> getSelectedBoxes() const { return selected_; }
    bool isMovingOrSizing() const { return false; }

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
     * it) when *count is 0, else the caller's, -1 when it is too short. */
    long getSelectedLines(long *count, atom **lines);
    const std::vector<PatchlineComponent *> &getSelectedPatchlines() const { return selectedLines_; }
    /* The cords whose "hidden" is on, in component order: 0 and a new list,
     * or -1, no list and count 0 when there is none. */
    long getHiddenLines(long *count, atom **lines);
    /* Every shown cord gets "hidden" 1 when listed, else 0; always 0. */
    long setHiddenLines(long count, atom *lines);
    /* The cord component under the mouse: the selected ones first, then
     * all in creation order, visible ones only; its segment in *segment. */
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment);
    /* The cord handle under the mouse, null when none (or when it went). */
    PatchlineHandleComponent *getHoveredHandle() const;
    void setHoveredHandle(PatchlineHandleComponent *h);

    /* The canvas content as a picture, without selection highlights. */
    juce::Image createPatcherSnapshot(const _rect *area, bool selectedOnly, bool noFade);

    /* ---- events forwarded by box components ---- */
    /* Whether the box's class also gets the press (locked view). */
    bool mouseDownOnBox(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseDragOnBox(const juce::MouseEvent &e, BoxComponent *box);
    void mouseUpOnBox(const juce::MouseEvent &e, BoxComponent *box);
    bool keyPressedOnBox(const juce::KeyPress &key, BoxComponent *box);
    /* The canvas's own keys (Ctrl+E toggles the lock); true when used. */
    bool handleCanvasKey(const juce::KeyPress &key);

    /* Milliseconds of box and cord fades; 0 shows and hides at once. */
    static int s_boxfadetime;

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
    int getColorOfSelection(_jrgba *colour);
    void menu_reference();
    void menu_selectioninfo(_pvselinfo *info);
    /* Whether the box sits between one source and one destination on its
     * first inlet and outlet, so that Shift-Clear can join them. */
    bool canBoxBeExtracted(BoxComponent *box);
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

private:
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
    std::vector<std::unique_ptr<BoxComponent>> boxes_;
    std::vector<std::unique_ptr<PatchlineComponent>> lines_;
    std::vector<BoxComponent *> selected_;
    std::vector<PatchlineComponent *> selectedLines_;
    juce::Component::SafePointer<juce::Component> hoveredHandle_;
    BoxComponent *pressed_ = nullptr;
    qelem *boundsUpdate_ = nullptr;
    bool viewNotifying_ = false;
    bool boundsUpdatePending_ = false;
    bool resetExtent_ = false;
    _rect lastDuplicate_ = {0, 0, 0, 0}; /* the span the last Duplicate copied; reset by selection changes */

    /* ---- tinges ---- */
    std::vector<std::unique_ptr<TingeComponent>> tinges_;
    std::vector<TingeComponent *> keptTinges_;

    /* ---- box text editing ---- */
    BoxComponent *editBox_ = nullptr;
};

#endif
