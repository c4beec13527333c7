/* The mix-in through which an on-screen component turns the toolkit's drag
 * callbacks (drags inside the application, files and text from other
 * programs) into messages to a kernel object: "acceptsdrag" and
 * "couldacceptdrag" for interest, "dragenter", "dragmove" (also every
 * 500 ms while a drag without actions rests), "dragexit", then "dragdrop",
 * or "dragfail" when no action was offered. A part of the receiver under
 * the pointer (a box of the patcher) is asked first: while it takes the
 * drag, the drag messages are its, and the receiver's again once the
 * pointer leaves it or it refuses. */
#ifndef VEK_UI_DRAG_DRAGRECIPIENT_H
#define VEK_UI_DRAG_DRAGRECIPIENT_H
#include "ui/drag/jdrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      public juce::Timer {
public:
    static constexpr int hoverMs = 500;
    explicit DragRecipient(juce::Component *recipient = nullptr) : recipient_(recipient) {}
    ~DragRecipient() override;
    void setRecipientComponent(juce::Component *c) { recipient_ = c; }

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;
    virtual object *getDragReceiver() = 0;
    virtual object *getDragReference() = 0;
    /* The part of the receiver at the point in the recipient that is asked
     * before the receiver, or null. */
    virtual object *getDragReceiverAt(juce::Point<int>) { return nullptr; }
    /* What the drag messages go to now: the part under the pointer that
     * took the drag, else the receiver. */
    object *getDragTarget() const;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDragEnter(const juce::String &text, int x, int y) override;
    void textDragMove(const juce::String &text, int x, int y) override;
    void textDragExit(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

    void timerCallback() override;
    /* The drag a description names, refreshing receiver and reference;
     * null when it names none or there is no receiver. */
    t_jdrag *getDrag(const juce::String &description);
    /* The point a drop hands the receiver, from the point in the recipient;
     * the recipient's own point unless a recipient converts it. */
    virtual juce::Point<int> dropPoint(t_jdrag *, juce::Point<int> local) { return local; }
    /* A drag moved to the point in the recipient, and a drag that left or
     * dropped: what the recipient shows of it follows. */
    virtual void dragMovedTo(t_jdrag *, juce::Point<int>) {}
    virtual void dragEnded() {}
    /* The description of a text from another program. */
    static juce::String textDescription(const juce::String &text);
    /* Starts the toolkit's drag of the description with its picture held
     * at the offset from the pointer (null centres it), noting where the
     * pointer holds the source's picture, so that the drag's point over a
     * recipient and its drop are the picture's top-left. */
    static void startDragging(juce::DragAndDropContainer &container, const juce::var &description,
                              juce::Component *source, const juce::ScaledImage &image, bool toOtherWindows,
                              const juce::Point<int> *offset, const juce::MouseInputSource *input);
    /* Notes the point of the source's picture that the pointer holds. */
    static void notePictureGrab(const juce::Component *source, juce::Point<int> grab);
    /* The top-left of the dragged picture for the pointer's point. */
    static juce::Point<int> pictureOrigin(const SourceDetails &details);

private:
    bool begin();
    void retarget(t_jdrag *drag, juce::Component *source, juce::Point<int> p);
    void enter(t_jdrag *drag, juce::Component *source, juce::Point<int> p);
    void leave(t_jdrag *drag, juce::Component *source);
    /* true when an action ran, false after "dragfail" */
    bool drop(t_jdrag *drag, juce::Component *source, juce::Point<int> pointer, juce::Point<int> at);
    void forgetPart();
    t_jdrag *fileDrag(const juce::StringArray &files);
    void moveStep(t_jdrag *drag, juce::Component *source, juce::Point<int> p);
    void send(const char *message, t_jdrag *drag, juce::Component *source, juce::Point<int> p);
    void startHover(t_jdrag *drag, juce::Component *source);
    SourceDetails textDetails(const juce::String &text, int x, int y);

    juce::Component *recipient_;
    object *receiver_ = nullptr;
    object *reference_ = nullptr;
    t_jdrag *hoverDrag_ = nullptr;
    juce::Component::SafePointer<juce::Component> hoverSource_;
    /* the part under the pointer (whether it took the drag or not), a
     * watcher of its freeing, and whether it took the drag */
    object *part_ = nullptr;
    object *partWatcher_ = nullptr;
    bool partTook_ = false;
    bool entered_ = false;
    char forceMenu_ = 0; /* the drag's menu choice as the receiver left it */
};

#endif
