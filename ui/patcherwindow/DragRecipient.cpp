/* The drag-receiving mix-in (see the header). */
#include "ui/patcherwindow/DragRecipient.h"
#include "ui/clue/jclue.h"

#include <vector>

namespace {

// Turns JUCE drag callbacks into named messages to a receiver object that a subclass supplies.
// Application drags, files and text are all brought to a t_jdrag, and begin() must succeed first
// because it sets the receiver_ and reference_ that the messages carry. The interest query asks
// the receiver for actions, entering and moving report the position, and a drop sends dragdrop if
// the drag has actions or dragfail if it has none. Text is rewritten as a description string and
// then takes the application path. A timer repeats the move step for a drag that entered without
// actions.
long answer(object *o, const char *message, t_jdrag *drag, object *reference)
{
    return (long)(t_ptr_int)object_method(o, gensym(message), drag, reference);
}

} // namespace

bool DragRecipient::begin()
{
    // The receiver is looked up while receiver_ is null and then kept, whereas the reference is
    // fetched again on each successful call.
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

void DragRecipient::send(const char *message, t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    object_method(receiver_, gensym(message), drag, reference_, source, (void *)(t_ptr_int)p.x,
                  (void *)(t_ptr_int)p.y);
}

void DragRecipient::startHover(t_jdrag *drag, juce::Component *source)
{
    // A drag that already has actions needs no timer. One without them, say accepted through
    // couldacceptdrag, gets repeated move steps even while the mouse rests.
    if (jdrag_actioncount(drag) != 0)
        return;
    hoverDrag_ = drag;
    hoverSource_ = source;
    startTimer(hoverMs);
}

void DragRecipient::moveStep(t_jdrag *drag, juce::Component *source, juce::Point<int> p)
{
    long rebuild = 0;
    object_method(receiver_, VEK_SYM("dragmove"), drag, reference_, source, (void *)(t_ptr_int)p.x,
                  (void *)(t_ptr_int)p.y, &rebuild);
    // A nonzero rebuild asks for the actions to be made again. The old ones are cleared first, so
    // that they do not stay beside the new ones.
    if (rebuild) {
        jdrag_clearactions(drag);
        answer(receiver_, "acceptsdrag", drag, reference_);
    }
}

/* ---- drags inside the application ---- */

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details)
{
    t_jdrag *drag = getDrag(details.description.toString());
    if (!drag || !zgetfn(receiver_, VEK_SYM("acceptsdrag")))
        return false;
    // Actions left by an earlier query go first, because itemDropped chooses between dragdrop and
    // dragfail by their count.
    jdrag_clearactions(drag);
    if (answer(receiver_, "acceptsdrag", drag, reference_))
        return true;
    return zgetfn(receiver_, VEK_SYM("couldacceptdrag")) && answer(receiver_, "couldacceptdrag", drag, reference_);
}

void DragRecipient::itemDragEnter(const SourceDetails &details)
{
    if (t_jdrag *drag = getDrag(details.description.toString())) {
        send("dragenter", drag, details.sourceComponent.get(), details.localPosition);
        startHover(drag, details.sourceComponent.get());
    }
}

void DragRecipient::itemDragMove(const SourceDetails &details)
{
    if (t_jdrag *drag = getDrag(details.description.toString())) {
        moveStep(drag, details.sourceComponent.get(), details.localPosition);
        dragMovedTo(drag, details.localPosition);
    }
}

void DragRecipient::itemDragExit(const SourceDetails &details)
{
    // The guides, the timer and hoverDrag_ are cleared before the drag is looked up, so this
    // happens even when getDrag returns null.
    dragEnded();
    stopTimer();
    hoverDrag_ = nullptr;
    if (t_jdrag *drag = getDrag(details.description.toString())) {
        object_method(receiver_, VEK_SYM("dragexit"), drag, reference_, details.sourceComponent.get());
        jclue_writetext(0, "", "");
    }
}

void DragRecipient::itemDropped(const SourceDetails &details)
{
    stopTimer();
    hoverDrag_ = nullptr;
    t_jdrag *drag = getDrag(details.description.toString());
    if (!drag)
        return;
    if (jdrag_actioncount(drag) == 0) {
        object_method(receiver_, VEK_SYM("dragfail"), drag, reference_);
        return;
    }
    // The screen point is taken from the local position before dropPoint runs, since an override
    // may answer in another space; PatcherFrameComponent answers in patcher coordinates.
    const juce::Point<int> screen = recipient_ ? recipient_->localPointToGlobal(details.localPosition)
                                               : details.localPosition;
    jdrag_setscreenpoint(drag, screen.x, screen.y);
    const juce::Point<int> at = dropPoint(drag, details.localPosition);
    dragEnded();
    send("dragdrop", drag, details.sourceComponent.get(), at);
}

void DragRecipient::timerCallback()
{
    if (!hoverDrag_ || !receiver_) {
        stopTimer();
        return;
    }
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    // No callback supplies a position here, so the mouse's screen position is converted;
    // getLocalPoint reads its point as a screen point when the source is null.
    moveStep(hoverDrag_, hoverSource_.getComponent(), recipient_ ? recipient_->getLocalPoint(nullptr, mouse) : mouse);
}

/* ---- files from other programs ---- */

t_jdrag *DragRecipient::fileDrag(const juce::StringArray &files)
{
    if (!begin())
        return nullptr;
    // The pointers in paths refer to strings owned by held, so held is filled completely first;
    // growing it afterwards could move the strings and leave the pointers dangling.
    std::vector<std::string> held;
    std::vector<const char *> paths;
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
    /* another receiver's actions for the same files stay when this one refuses */
    void *kept = jdrag_stashactions(drag);
    const bool interested =
        answer(receiver_, "acceptsdrag", drag, reference_) ||
        (zgetfn(receiver_, VEK_SYM("couldacceptdrag")) && answer(receiver_, "couldacceptdrag", drag, reference_));
    jdrag_unstashactions(drag, kept, !interested);
    return interested;
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (t_jdrag *drag = fileDrag(files)) {
        send("dragenter", drag, nullptr, {x, y});
        startHover(drag, nullptr);
    }
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (t_jdrag *drag = fileDrag(files)) {
        moveStep(drag, nullptr, {x, y});
        dragMovedTo(drag, {x, y});
    }
}

void DragRecipient::fileDragExit(const juce::StringArray &files)
{
    dragEnded();
    stopTimer();
    hoverDrag_ = nullptr;
    if (t_jdrag *drag = fileDrag(files)) {
        object_method(receiver_, VEK_SYM("dragexit"), drag, reference_, nullptr);
        jclue_writetext(0, "", "");
    }
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    stopTimer();
    hoverDrag_ = nullptr;
    t_jdrag *drag = fileDrag(files);
    if (!drag)
        return;
    if (jdrag_actioncount(drag) == 0) {
        object_method(receiver_, VEK_SYM("dragfail"), drag, reference_);
        return;
    }
    const juce::Point<int> screen = recipient_ ? recipient_->localPointToGlobal(juce::Point<int>(x, y))
                                               : juce::Point<int>(x, y);
    jdrag_setscreenpoint(drag, screen.x, screen.y);
    object *receiver = receiver_;
    // Handling the drop may delete the receiver. The watcher is made before the message and asked
    // after it, so fileDragExit is skipped once the deletion has been seen.
    object *watcher = objectdeletionwatcher_new(receiver);
    const juce::Point<int> at = dropPoint(drag, {x, y});
    dragEnded();
    send("dragdrop", drag, nullptr, at);
    const bool alive = !watcher || !objectdeletionwatcher_wasobjectdeleted(watcher);
    if (watcher)
        object_free(watcher);
    if (alive)
        fileDragExit(files);
}

/* ---- text from other programs ---- */

juce::String DragRecipient::textDescription(const juce::String &text)
{
    if (text.startsWith("color:")) {
        // The digits after the prefix are read as hexadecimal ARGB: "color: ff336699" gives alpha
        // 1.0, red 0.2, green 0.4 and blue 0.6.
        const int at = text.indexOf("color: ");
        const juce::uint32 argb = at < 0 ? 0 : (juce::uint32)text.substring(at + 7).trim().getHexValue64();
        const juce::Colour c(argb);
        return jdrag_color_tostring(VEK_SYM(""), 0, VEK_SYM(""), 0, c.getRed() / 255.0, c.getGreen() / 255.0,
                                    c.getBlue() / 255.0, c.getAlpha() / 255.0);
    }
    return jdrag_url_tostring(text.toRawUTF8());
}

DragRecipient::SourceDetails DragRecipient::textDetails(const juce::String &text, int x, int y)
{
    // There is no source component for outside text, so the receiver gets null there, as it does
    // for files.
    return SourceDetails(textDescription(text), nullptr, {x, y});
}

bool DragRecipient::isInterestedInTextDrag(const juce::String &text)
{
    return isInterestedInDragSource(textDetails(text, 0, 0));
}
void DragRecipient::textDragEnter(const juce::String &text, int x, int y) { itemDragEnter(textDetails(text, x, y)); }
void DragRecipient::textDragMove(const juce::String &text, int x, int y) { itemDragMove(textDetails(text, x, y)); }
void DragRecipient::textDragExit(const juce::String &text) { itemDragExit(textDetails(text, 0, 0)); }
void DragRecipient::textDropped(const juce::String &text, int x, int y) { itemDropped(textDetails(text, x, y)); }
