/* The content of a text editor window: the find bar (hidden until asked
 * for, 26 pixels at the top), the editor, and the status line (20 pixels
 * at the bottom) with the line under the mouse, the caret's line and the
 * owner's error status, which selects its line when clicked. The owner
 * object (the window's object) is the find bar's master; it hands the find
 * bar's messages to handleFindMessage. Main thread only. */
#ifndef VEK_EDITORS_CODE_JEDFRAMECOMPONENT_H
#define VEK_EDITORS_CODE_JEDFRAMECOMPONENT_H
#include "editors/code/JedTextEditor.h"
#include "ui/widgets/FindComponent.h"

#include <memory>

class JedLineComponent : public juce::Component, public juce::ChangeListener {
public:
    JedLineComponent(object *owner, JedTextEditor &editor);

    int getMouseLine() const { return mouseLine_; }
    int getInsertionLine() const { return insertionLine_; }
    bool isOverError() const { return overError_; }
    /* The owner's "geterrorstatus" text. */
    juce::String errorStatus() const;
    /* The status names a line and x lies in its box. */
    bool overErrorStatus(int x) const;
    /* Sends "selectline" with the status's line number to the owner. */
    void selectErrorLine();
    /* The left text as painted. */
    juce::String leftText() const;

    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

private:
    int errorBoxWidth(const juce::String &status) const;
    void setInsertionLine(int line);

    object *owner_;
    JedTextEditor &editor_;
    int mouseLine_ = -1, insertionLine_ = -1;
    bool overError_ = false;
};

class JedFrameComponent : public juce::Component {
public:
    explicit JedFrameComponent(object *owner);
    ~JedFrameComponent() override;

    /* A new editor, find bar and status line (a new syntax); the text and
     * annotations are the caller's to carry over. */
    void makeEditorComponents();
    JedTextEditor &getTextEditor() { return *editor_; }
    FindComponent &getFindBar() { return *find_; }
    JedLineComponent &getStatusLine() { return *line_; }

    void showFindBar();
    void hideFindBar();
    /* Selects the next (or previous) match of the find text after (before)
     * the selection, letter case ignored, wrapping at the ends; false when
     * there is none. */
    bool findNext(bool forward = true);
    /* The find bar's messages: "findreturnkeypressed" and "findnextclicked"
     * find forward, "findprevclicked" backward, "finddoneclicked" hides the
     * bar; "findtextchanged" finds from the selection's start. True when
     * the message was one of these. */
    bool handleFindMessage(symbol *message);

    void resized() override;
    bool keyPressed(const juce::KeyPress &key) override;

private:
    void dropEditorComponents();

    object *owner_;
    std::unique_ptr<JedTextEditor> editor_;
    std::unique_ptr<FindComponent> find_;
    std::unique_ptr<JedLineComponent> line_;
};
#endif
