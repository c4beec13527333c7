/* The drag-receiving mix-in (see the header). */
#include "ui/drag/DragRecipient.h"
#include "ui/clue/jclue.h"

#include <vector>

namespace {

/* The source whose picture is dragged (compared, never used) and the point
 * of the picture the pointer holds (main thread). */
const void *s_grabSource;
// One pair serves all recipients: the drag starts at a source component and is then handled by
// whichever recipient it passes over.
juce::Point<int> s_grab;

// Sends a question about the drag and returns the reply as a number, carried in the pointer-sized
// result; anything but 0 means yes.
long answer(object *o, const char *message, t_jdrag *drag, object *reference)
{
    return (long)(t_ptr_int)object_method(o, gensym(message), drag, reference);
}

} // namespace

DragRecipient::~DragRecipient()
{
    stopTimer();
    forgetPart();
}

// Has to succeed before a message is sent. A receiver once found is kept, while the reference is
// asked for again on every call, so it can change during a drag.
bool DragRecipient::begin()
{
    if (!receiver_)
        receiver_ = getDragReceiver();
    if (!receiver_)
        return false;
    reference_ = getDragReference();
    return true;
}

t_jdrag *DragRecipient::getDrag(const juce::String &description)
{
    if (!begin())
        return nullptr;
    return jdrag_fromstring(description.toRawUTF8());
}

// Puts the target back to the receiver. The watcher is owned here and freed; the part is only
// pointed to and is left alone.
void DragRecipient::forgetPart()
{
    if (partWatcher_)
        object_free(partWatcher_);
    partWatcher_ = nullptr;
    part_ = nullptr;
    partTook_ = false;
}

object *DragRecipient::getDragTarget() const
{
    // A part can be freed while the drag rests on it. The watcher tells, and the receiver then
    // stands in for it without the old pointer being used.
    const bool gone = partWatcher_ && objectdeletionwatcher_wasobjectdeleted(partWatcher_);
    return partTook_ && !gone ? part_ : receiver_;
}

/* The part under the point asked when it is another than before: the drag's
 * actions become its, or the receiver's when it refuses; the drag leaves the
 * old target and enters the new one. */
void DragRecipient::retarget(t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    object *part = getDragReceiverAt(p);
    const bool gone = partWatcher_ && objectdeletionwatcher_wasobjectdeleted(partWatcher_);
    // A part that refused is remembered too, so resting on it does not ask it again at every step.
    // A freed part counts as a change even when the new one has the same address.
    if (part == part_ && !gone)
        return;
    // These three are read before forgetPart() clears what they depend on: who had the drag,
    // whether it still exists, and whose actions the drag holds.
    object *before = partTook_ ? part_ : receiver_;
    const bool beforeAlive = !(partTook_ && gone);
    const bool receiversActions = !partTook_;
    forgetPart();
    bool took = false;
    if (part) {
        // The part answers with a drag of its own to fill, the present actions being set aside.
        // They come back only when the part refuses and they were the receiver's; those of an
        // earlier part must not return.
        void *kept = jdrag_stashactions(drag);
        took = answer(part, "acceptsdrag", drag, reference_) != 0;
        jdrag_unstashactions(drag, kept, !took && receiversActions);
        part_ = part;
        partWatcher_ = objectdeletionwatcher_new(part);
        partTook_ = took;
    }
    if (!took)
        jdrag_setforcemenu(drag, forceMenu_); /* as the receiver left it */
    // The earlier part had the drag and nobody new takes it, so its actions are dropped and the
    // receiver fills in its own again. From a part that refused to empty ground this is not
    // needed: the receiver's actions never left.
    if (!took && !receiversActions) {
        jdrag_clearactions(drag);
        answer(receiver_, "acceptsdrag", drag, reference_);
    }
    object *after = took ? part : receiver_;
    // During enter() entered_ is still false, so no exit or enter is sent from here and the target
    // gets a single "dragenter". Later, moving between two refusing parts sends nothing, as the
    // receiver is the target before and after.
    if (entered_ && after != before) {
        if (beforeAlive)
            object_method(before, VEK_SYM("dragexit"), drag, reference_, source);
        send("dragenter", drag, source, p);
    }
}

void DragRecipient::send(const char *message, t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    // The point travels as two pointer-sized integers, since the arguments of object_method are
    // untyped.
    object_method(getDragTarget(), gensym(message), drag, reference_, source, (void *)(t_ptr_int)p.x,
                  (void *)(t_ptr_int)p.y);
}

void DragRecipient::startHover(t_jdrag *drag, juce::Component *source)
{
    // The timer is only for a drag that nobody has offered an action for yet; repeated "dragmove"
    // messages let the target react to a pointer that rests.
    if (jdrag_actioncount(drag) != 0)
        return;
    hoverDrag_ = drag;
    hoverSource_ = source;
    startTimer(hoverMs);
}

void DragRecipient::moveStep(t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    // The target is settled first, so the message goes to what is under the pointer now and not to
    // what was there a step ago.
    retarget(drag, source, p);
    object *target = getDragTarget();
    long rebuild = 0;
    object_method(target, VEK_SYM("dragmove"), drag, reference_, source, (void *)(t_ptr_int)p.x,
                  (void *)(t_ptr_int)p.y, &rebuild);
    // The target sets this through the last argument when its actions no longer fit the point. The
    // old ones are cleared first, or the new ones would be added to them.
    if (rebuild) {
        jdrag_clearactions(drag);
        answer(target, "acceptsdrag", drag, reference_);
    }
}

void DragRecipient::enter(t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    /* the drag holds the receiver's actions: it was just asked for its interest */
    entered_ = false;
    forgetPart();
    // Kept before a part is asked, because a part may change the setting; retarget() puts it back
    // whenever the receiver has the drag.
    forceMenu_ = object_attr_getchar(drag, VEK_SYM("forcemenu"));
    retarget(drag, source, p);
    send("dragenter", drag, source, p);
    entered_ = true;
    startHover(drag, source);
}

void DragRecipient::leave(t_jdrag *drag, juce::Component *source)
{
    // The exit goes out before the part is forgotten, otherwise the receiver would get it in place
    // of the part that was entered.
    object_method(getDragTarget(), VEK_SYM("dragexit"), drag, reference_, source);
    entered_ = false;
    forgetPart();
    jclue_writetext(0, "", "");
}

// The two points differ when a picture is dragged: the pointer picks the part, and the picture's
// top-left is where the drop lands. With the pointer at (120, 80) holding the picture at (15, 10),
// the part is looked up at (120, 80) and the drop is at (105, 70).
bool DragRecipient::drop(t_jdrag *drag, juce::Component *source, juce::Point<int> pointer, juce::Point<int> local)
{
    retarget(drag, source, pointer);
    // Taken before forgetPart(), after which getDragTarget() would name the receiver even if a
    // part had taken the drag.
    object *target = getDragTarget();
    entered_ = false;
    forgetPart();
    if (jdrag_actioncount(drag) == 0) {
        if (zgetfn(target, VEK_SYM("dragfail")))
            object_method(target, VEK_SYM("dragfail"), drag, reference_);
        return false;
    }
    const juce::Point<int> screen = recipient_ ? recipient_->localPointToGlobal(local) : local;
    jdrag_setscreenpoint(drag, screen.x, screen.y);
    const juce::Point<int> at = dropPoint(drag, local);
    dragEnded();
    // What runs here may free the receiver, so all state is settled before it and no member is
    // read after it.
    object_method(target, VEK_SYM("dragdrop"), drag, reference_, source, (void *)(t_ptr_int)at.x,
                  (void *)(t_ptr_int)at.y);
    return true;
}

/* ---- drags inside the application ---- */

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description.toString());
    if (!drag || !zgetfn(receiver_, VEK_SYM("acceptsdrag")))
        return false;
    if (entered_)
        return true; /* asked again while over it (every step): its target keeps the actions */
    // The drag may still hold actions from another recipient it passed over, so it is emptied
    // before this receiver is asked.
    jdrag_clearactions(drag);
    if (answer(receiver_, "acceptsdrag", drag, reference_))
        return true;
    // A receiver without an action at present can still ask to be entered. If the drag then has no
    // actions, enter() starts the timer.
    return zgetfn(receiver_, VEK_SYM("couldacceptdrag")) && answer(receiver_, "couldacceptdrag", drag, reference_);
}

void DragRecipient::itemDragEnter(const SourceDetails &details)
{
    if (t_jdrag *drag = getDrag(details.description.toString()))
        enter(drag, details.sourceComponent.get(), details.localPosition);
}

void DragRecipient::itemDragMove(const SourceDetails &details)
{
    if (t_jdrag *drag = getDrag(details.description.toString())) {
        moveStep(drag, details.sourceComponent.get(), details.localPosition);
        // The pointer chooses the target above, but what the recipient shows follows the picture's
        // top-left.
        dragMovedTo(drag, pictureOrigin(details));
    }
}

void DragRecipient::itemDragExit(const SourceDetails &details)
{
    // Display and timer are ended before the drag is looked up, so they stop even when the
    // description names no drag.
    dragEnded();
    stopTimer();
    hoverDrag_ = nullptr;
    if (t_jdrag *drag = getDrag(details.description.toString()))
        leave(drag, details.sourceComponent.get());
}

void DragRecipient::itemDropped(const SourceDetails &details)
{
    stopTimer();
    hoverDrag_ = nullptr;
    if (t_jdrag *drag = getDrag(details.description.toString()))
        drop(drag, details.sourceComponent.get(), details.localPosition, pictureOrigin(details));
}

// Runs every hoverMs until an exit or a drop stops it, and repeats the move at the mouse's present
// place.
void DragRecipient::timerCallback()
{
    if (!hoverDrag_ || !receiver_) {
        stopTimer();
        return;
    }
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    // The mouse position is in screen coordinates and is converted to the recipient's. The source
    // is held by a SafePointer, so it reads as null if the component has been deleted meanwhile.
    moveStep(hoverDrag_, hoverSource_.getComponent(), recipient_ ? recipient_->getLocalPoint(nullptr, mouse) : mouse);
}

/* ---- files from other programs ---- */

t_jdrag *DragRecipient::fileDrag(const juce::StringArray &files)
{
    if (!begin())
        return nullptr;
    std::vector<std::string> held;
    std::vector<const char *> paths;
    // All strings are stored before any pointer is taken: a growing vector moves its strings, and
    // pointers into short ones would then dangle. The pointers hold until this function returns.
    for (const juce::String &f : files)
        held.push_back(f.toStdString());
    for (const std::string &p : held)
        paths.push_back(p.c_str());
    return jdrag_files((long)paths.size(), paths.data());
}

bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files)
{
    t_jdrag *drag = fileDrag(files);
    if (!drag || !zgetfn(receiver_, VEK_SYM("acceptsdrag")))
        return false;
    if (entered_)
        return true;
    /* another receiver's actions for the same files stay when this one refuses */
    void *kept = jdrag_stashactions(drag);
    const bool interested =
        answer(receiver_, "acceptsdrag", drag, reference_) ||
        (zgetfn(receiver_, VEK_SYM("couldacceptdrag")) && answer(receiver_, "couldacceptdrag", drag, reference_));
    // The stash is given back in either case: with interest the new actions stay, without it the
    // earlier ones return.
    jdrag_unstashactions(drag, kept, !interested);
    return interested;
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (t_jdrag *drag = fileDrag(files))
        enter(drag, nullptr, {x, y});
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (t_jdrag *drag = fileDrag(files)) {
        moveStep(drag, nullptr, {x, y});
        // Files carry no picture noted here, so the pointer's point is used as it is.
        dragMovedTo(drag, {x, y});
    }
}

void DragRecipient::fileDragExit(const juce::StringArray &files)
{
    dragEnded();
    stopTimer();
    hoverDrag_ = nullptr;
    if (t_jdrag *drag = fileDrag(files))
        leave(drag, nullptr);
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    stopTimer();
    hoverDrag_ = nullptr;
    t_jdrag *drag = fileDrag(files);
    if (!drag)
        return;
    // The drop may free the receiver. The watcher is made beforehand, because afterwards the
    // pointer itself can tell nothing.
    object *watcher = objectdeletionwatcher_new(receiver_);
    const bool dropped = drop(drag, nullptr, {x, y}, {x, y});
    const bool alive = !watcher || !objectdeletionwatcher_wasobjectdeleted(watcher);
    if (watcher)
        object_free(watcher);
    // After a drop that ran, the exit is played too, and the receiver gets "dragexit". It is left
    // out when the receiver is gone, since the message would go to a freed object.
    if (alive && dropped)
        fileDragExit(files);
}

/* ---- the dragged picture ---- */

void DragRecipient::startDragging(juce::DragAndDropContainer &container, const juce::var &description,
                                  juce::Component *source, const juce::ScaledImage &image, bool toOtherWindows,
                                  const juce::Point<int> *offset, const juce::MouseInputSource *input)
{
    /* where the toolkit holds the picture; without one it pictures the
     * source where it was pressed, and the pointer's point is the drop's */
    juce::Point<int> grab;
    if (!image.getImage().isNull()) {
        const juce::Rectangle<double> bounds = image.getScaledBounds();
        // The offset runs from pointer to picture, so its negative is the point held. For a 100 by
        // 40 picture, offset (-20, -5) gives (20, 5), (10, -5) is pulled to the edge at (0, 5),
        // and no offset gives the centre (50, 20).
        grab = (offset ? bounds.getConstrainedPoint(-offset->toDouble()) : bounds.getCentre()).roundToInt();
    }
    notePictureGrab(source, grab);
    container.startDragging(description, source, image, toOtherWindows, offset, input);
}

void DragRecipient::notePictureGrab(const juce::Component *source, juce::Point<int> grab)
{
    s_grabSource = source;
    s_grab = grab;
}

juce::Point<int> DragRecipient::pictureOrigin(const SourceDetails &details)
{
    // The noted point counts only for the source it was noted for. Other drags, and text, which
    // has no source, keep the pointer's point.
    if (details.sourceComponent == nullptr || details.sourceComponent.get() != s_grabSource)
        return details.localPosition;
    return details.localPosition - s_grab;
}

/* ---- text from other programs ---- */

juce::String DragRecipient::textDescription(const juce::String &text)
{
    if (text.startsWith("color:")) {
        const int at = text.indexOf("color: ");
        // The 7 characters of "color: " are skipped and the rest is read as hexadecimal, alpha in
        // the top byte. "color: ff336699" gives red 51 / 255 = 0.2, green 0.4, blue 0.6 and alpha
        // 1.
        const juce::uint32 argb = at < 0 ? 0 : (juce::uint32)text.substring(at + 7).trim().getHexValue64();
        const juce::Colour c(argb);
        return jdrag_color_tostring(VEK_SYM(""), 0, VEK_SYM(""), 0, c.getRed() / 255.0, c.getGreen() / 255.0,
                                    c.getBlue() / 255.0, c.getAlpha() / 255.0);
    }
    // Any other text is described as a URL, with no check here that it is one.
    return jdrag_url_tostring(text.toRawUTF8());
}

// Wraps the text as if it were a drag inside the application with no source component, so the text
// callbacks below can pass straight to the item ones.
DragRecipient::SourceDetails DragRecipient::textDetails(const juce::String &text, int x, int y)
{
    return SourceDetails(textDescription(text), nullptr, {x, y});
}

bool DragRecipient::isInterestedInTextDrag(const juce::String &text)
{
    // The point is not used when asking for interest, so (0, 0) will do.
    return isInterestedInDragSource(textDetails(text, 0, 0));
}
void DragRecipient::textDragEnter(const juce::String &text, int x, int y) { itemDragEnter(textDetails(text, x, y)); }
void DragRecipient::textDragMove(const juce::String &text, int x, int y) { itemDragMove(textDetails(text, x, y)); }
void DragRecipient::textDragExit(const juce::String &text) { itemDragExit(textDetails(text, 0, 0)); }
void DragRecipient::textDropped(const juce::String &text, int x, int y) { itemDropped(textDetails(text, x, y)); }
