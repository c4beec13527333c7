/* The gestures of the patcher canvas, each holding the state it keeps
 * while it lasts. The canvas has one gesture slot, so at most one gesture
 * is active: a press or a drag starts one (ending the one before), the
 * release ends it (only cords still being drawn outlive the release), and
 * a box that goes ends the gesture pressed on it.
 *
 * The undo step a gesture opens is kept apart (GestureStep): an Option
 * drag opens it for the copies it makes and the move that follows joins
 * it, so one gesture is still one step. */
#ifndef VEK_UI_PATCHERVIEW_CANVASGESTURE_H
#define VEK_UI_PATCHERVIEW_CANVASGESTURE_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct _jpatchercontroller;
class BoxComponent;
class PatchlineComponent;

/* The handle a size gesture drags: corners and edges clockwise from the
 * top-left, then moving (inside) and none. */
enum SizingMode {
    SizingTopLeft = 0,
    SizingTop = 1,
    SizingTopRight = 2,
    SizingRight = 3,
    SizingBottomRight = 4,
    SizingBottom = 5,
    SizingBottomLeft = 6,
    SizingLeft = 7,
    SizingMove = 8,
    SizingNone = 9
};

/* Selecting with a rubber band: the rectangle it covers, in content pixels. */
struct RubberBandGesture {
    juce::Rectangle<int> band;
};

/* Scrolling with the hand: the view position it started from, and the
 * mouse's offset from the press point (zero whenever it is back there). */
struct HandScrollGesture {
    juce::Point<int> start, offset;
};

/* Moving or sizing boxes: the boxes, whose components hold their start
 * rectangles as properties while the gesture lasts. */
struct BoxesGesture {
    std::vector<BoxComponent *> boxes;
};

struct MoveGesture : BoxesGesture {
    bool first = true; /* no step yet: the corners of the cords save their undo with the first */
    /* The cord a lone box would go into at the release, and the segment
     * under the box's first inlet. */
    object *dropTarget = nullptr;
    long dropSegment = 0;
};

struct SizeGesture : BoxesGesture {
    SizingMode mode = SizingNone;
};

/* Dragging a segment of the cord the press clicked. */
struct SegmentGesture {
    int segment = 0;
    bool first = true; /* the first step saves the corners' undo */
};

/* Drawing cords: every pending cord has one entry in each of cords, starts
 * (the port its moved end had, for a handle drag) and components (the
 * component that draws it), made and dropped together. */
struct ConnectGesture {
    std::vector<object *> cords;
    std::vector<long> starts;
    std::vector<std::unique_ptr<PatchlineComponent>> components;
    bool segmented = false;  /* clicks add corners; the release does not finish */
    bool continued = false;  /* drawn on from where a Shift finish left off */
    bool fromOutlet = false; /* the free end is the destination */
    double fanSpacing = 0;   /* between the free ends of several cords */
    /* A cord handle drag: the end it took (box and port), and whether it
     * moves the cords (else it copies them). */
    struct Handle {
        object *box = nullptr;
        long index = 0;
        bool move = false;
    };
    std::optional<Handle> handle;
};

/* Sizing the initial window area ("openrect") by its right or bottom edge:
 * the area at the press (its width the device width for a device), the
 * press point in patcher units and the edges that move. */
struct OpenRectGesture {
    double start[4] = {0, 0, 0, 0};
    double downX = 0, downY = 0;
    bool width = false, height = false, device = false;
};

using CanvasGesture =
    std::variant<std::monostate, RubberBandGesture, HandScrollGesture, MoveGesture, SizeGesture, SegmentGesture,
                 ConnectGesture, OpenRectGesture>;

/* The undo step of the gesture under way: opened once through the
 * patcher's controller (a later request joins the open one), then ended
 * or cancelled. */
class GestureStep {
public:
    explicit GestureStep(object *patcher) : patcher_(patcher) {}
    bool isOpen() const { return open_; }
    /* Named by the text, by the key of the "transactions" table, or by the
     * label of a menu command. */
    void begin(const char *name);
    void beginLocalized(symbol *key);
    void beginCommand(symbol *command);
    /* Renames the open step by a key of the "transactions" table. */
    void rename(symbol *key);
    void end();
    /* Closes the step without keeping it, undoing what it recorded when asked. */
    void cancel(bool revert);

private:
    _jpatchercontroller *controller() const;
    template <class Open> void open(Open how);
    object *patcher_;
    bool open_ = false;
};

#endif
