/* The text editor window's content (see the header). Ctrl+Return is the
 * code box's evaluate key: a text window takes it and does nothing, so no
 * line break is typed. Ctrl+V and Shift+Insert paste through the jed's
 * "paste", which expands compressed patcher text first. */
#include "editors/jed/JedWindowContent.h"
#include "kernel/text.h"

namespace {

// Lays out a code editor above a status line and keeps both in step with the object that owns the
// text. Keys and clicks go to the editor, which has the status line repainted when the caret may
// have moved; the status line reads the caret from the editor and asks the owner for its error
// text each time it paints. A click on an error that names a line is sent back to the owner as
// "selectline". The document's save point decides the owner's "dirty" attribute.
juce::String owner_status(object *jed)
{
    char *status = nullptr;
    object_method(jed, VEK_SYM("geterrorstatus"), &status);
    return status ? juce::String::fromUTF8(status) : juce::String();
}

} // namespace

class JedWindowContent::Editor : public juce::CodeEditorComponent {
public:
    // The null tokeniser means plain text without syntax colouring.
    Editor(object *jed, juce::CodeDocument &d) : juce::CodeEditorComponent(d, nullptr), jed_(jed)
    {
        // Tabs are four columns wide and stay tab characters instead of becoming spaces.
        setTabSize(4, false);
    }
    bool keyPressed(const juce::KeyPress &key) override
    {
        const auto mods = key.getModifiers();
        if ((mods.isCommandDown() && key.getKeyCode() == 'V') ||
            (mods.isShiftDown() && key.getKeyCode() == juce::KeyPress::insertKey)) {
            object_method_typed(jed_, VEK_SYM("paste"), 0, nullptr, nullptr);
            return true;
        }
        if (mods.isCommandDown() && key.getKeyCode() == juce::KeyPress::returnKey)
            return true;
        // The caret is compared before and after the key, so the status line is repainted only
        // when the position has changed.
        int before = getCaretPos().getPosition();
        bool handled = juce::CodeEditorComponent::keyPressed(key);
        if (getCaretPos().getPosition() != before)
            if (auto *p = dynamic_cast<JedWindowContent *>(getParentComponent()))
                p->repaintStatus();
        return handled;
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        juce::CodeEditorComponent::mouseUp(e);
        if (auto *p = dynamic_cast<JedWindowContent *>(getParentComponent()))
            p->repaintStatus();
    }

private:
    object *jed_;
};

class JedWindowContent::StatusLine : public juce::Component {
public:
    StatusLine(object *jed, JedWindowContent &content) : jed_(jed), content_(content) {}
    juce::String leftText() const
    {
        juce::String s;
        // Lines are counted from 0 inside and shown from 1; -1 means that there is no mouse line,
        // and that part is left out.
        if (mouseLine_ >= 0)
            s << juce::String::fromUTF8(str_tr("Cursor Line")) << ": " << (mouseLine_ + 1) << "   ";
        s << juce::String::fromUTF8(str_tr("Insertion Point Line")) << ": "
          << (content_.editor().getCaretPos().getLineNumber() + 1);
        return s;
    }
    // The text's width plus 15 for the gap at the right edge. A status needing more than half the
    // line gets all of it: at width 640 a text of 200 takes 215, but one of 320 needs 335 and
    // takes 640.
    int statusWidth(const juce::String &status) const
    {
        int w = font().getStringWidth(status) + 15;
        return w > getWidth() / 2 ? getWidth() : w;
    }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colour(0xffe8e8e8));
        g.setColour(juce::Colour(0xff595959));
        g.setFont(font());
        juce::String left = leftText();
        g.drawText(left, 10, 0, font().getStringWidth(left) + 5, getHeight(), juce::Justification::centredLeft, true);
        juce::String status = owner_status(jed_);
        if (status.isEmpty())
            return;
        int w = statusWidth(status);
        juce::Font f = font();
        f.setUnderline(overStatus_);
        g.setFont(f);
        g.drawText(status, getWidth() - w, 0, w - 15, getHeight(), juce::Justification::centredRight, true);
    }
    bool over(int x) const
    {
        juce::String status = owner_status(jed_);
        // Only a status that mentions a line can be clicked, and only from where its text area
        // begins to the right edge.
        return status.containsIgnoreCase("line") && x > getWidth() - statusWidth(status);
    }
    void mouseMove(const juce::MouseEvent &e) override
    {
        bool now = over(e.x);
        // Repaints only when the pointer enters or leaves the status, as the underline changes
        // just then.
        if (now != overStatus_) {
            overStatus_ = now;
            repaint();
        }
        setMouseCursor(now ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        overStatus_ = false;
        repaint();
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (!over(e.x))
            return;
        juce::String status = owner_status(jed_);
        int at = status.indexOf("line");
        if (at < 0)
            return;
        juce::String digits = status.substring(at + 5).initialSectionContainingOnly("0123456789");
        if (digits.isNotEmpty())
            object_method(jed_, VEK_SYM("selectline"), (void *)(t_ptr_int)digits.getIntValue());
    }
    void setMouseLine(int line)
    {
        if (line != mouseLine_) {
            mouseLine_ = line;
            repaint();
        }
    }

private:
    static juce::Font font() { return juce::Font(13.0f); }
    object *jed_;
    JedWindowContent &content_;
    int mouseLine_ = -1;
    bool overStatus_ = false;
};

JedWindowContent::JedWindowContent(object *jed) : jed_(jed)
{
    editor_ = std::make_unique<Editor>(jed, document_);
    status_ = std::make_unique<StatusLine>(jed, *this);
    addAndMakeVisible(*editor_);
    addAndMakeVisible(*status_);
    document_.addListener(this);
    // Comes last because setting the size calls resized(), which uses both children.
    setSize(640, 480);
}

// The document holds a plain pointer to its listener, so it has to be taken out before this object
// goes.
JedWindowContent::~JedWindowContent() { document_.removeListener(this); }

juce::CodeEditorComponent &JedWindowContent::editor() { return *editor_; }

// With reset the new text counts as saved and cannot be undone. Without it the replacement stays
// in the undo history as an edit. Either way the caret goes to the start.
void JedWindowContent::setText(const juce::String &text, bool reset)
{
    document_.replaceAllContent(text);
    if (reset) {
        document_.clearUndoHistory();
        setSavePoint();
    }
    editor_->moveCaretTo(juce::CodeDocument::Position(document_, 0), false);
    repaintStatus();
}

void JedWindowContent::setSavePoint()
{
    document_.setSavePoint();
    // Marking the save point edits no text, so the attribute is cleared here directly.
    object_attr_setchar(jed_, VEK_SYM("dirty"), 0);
}

void JedWindowContent::selectLine(int n)
{
    juce::CodeDocument::Position start(document_, n, 0);
    // The length comes from the line the position settled on, since JUCE brings an n past the end
    // back to the last line. Line ends are not counted: "abc" with its line break gives 3.
    int length = document_.getLine(start.getLineNumber()).trimCharactersAtEnd("\r\n").length();
    editor_->moveCaretTo(start, false);
    // Passing true extends the selection from the line's start. Of a line longer than 1000
    // characters only the first 1000 are selected.
    editor_->moveCaretTo(juce::CodeDocument::Position(document_, start.getLineNumber(), juce::jmin(length, 1000)), true);
    editor_->scrollToKeepCaretOnScreen();
    repaintStatus();
}

void JedWindowContent::setEditorFont(const juce::Font &f) { editor_->setFont(f); }

void JedWindowContent::repaintStatus() { status_->repaint(); }

void JedWindowContent::resized()
{
    // The bottom 20 pixels belong to the status line: at 640 by 480 the editor is 460 high. The
    // jmax keeps its height from going negative in a very low window.
    editor_->setBounds(0, 0, getWidth(), juce::jmax(0, getHeight() - 20));
    status_->setBounds(0, getHeight() - 20, getWidth(), 20);
}

void JedWindowContent::changed()
{
    char dirty = document_.hasChangedSinceSavePoint() ? 1 : 0;
    // Written only when the value differs, so ordinary typing does not set the attribute at each
    // key. Undoing back to the save point brings it to 0 again.
    if (object_attr_getchar(jed_, VEK_SYM("dirty")) != dirty)
        object_attr_setchar(jed_, VEK_SYM("dirty"), dirty);
}
