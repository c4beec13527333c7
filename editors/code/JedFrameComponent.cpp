/* The text editor window's content (see the header). */
#include "editors/code/JedFrameComponent.h"

#include "editors/syntax/tokenisers.h"
#include "ui/widgets/widgets.h"

namespace {

// Builds and connects the window's editor, find bar and status line, and runs the text search. The
// status line listens to the code editor in two ways: mouse events give the line under the
// pointer, and change messages sent after key presses give the caret's line. Find messages come in
// through handleFindMessage and act on the editor's selection, which also serves as the search
// position. The status line refers to the text editor, so dropEditorComponents must destroy it
// before the editor.
constexpr int k_statusHeight = 20;

int caret_line(JedTextEditor &e) { return e.getCodeEditor().getCaretPos().getLineNumber(); }

} // namespace

JedLineComponent::JedLineComponent(object *owner, JedTextEditor &editor) : owner_(owner), editor_(editor) {}

// Asks the owner afresh on each call and keeps no copy. No owner, no such method or a null answer
// all give an empty string.
juce::String JedLineComponent::errorStatus() const
{
    const char *text = nullptr;
    if (owner_ && zgetfn(owner_, VEK_SYM("geterrorstatus")))
        text = (const char *)object_method(owner_, VEK_SYM("geterrorstatus"));
    return juce::String::fromUTF8(text ? text : "");
}

juce::String JedLineComponent::leftText() const
{
    juce::String s;
    // -1 means no line is known and leaves that part out. Lines are stored from 0 and shown from
    // 1, so a stored 4 reads as 5.
    if (mouseLine_ != -1)
        s << juce::String::fromUTF8(str_tr("Cursor Line")) << ": " << (mouseLine_ + 1) << "   ";
    if (insertionLine_ != -1)
        s << juce::String::fromUTF8(str_tr("Insertion Point Line")) << ": " << (insertionLine_ + 1);
    return s;
}

// The 15 extra pixels are the margin right of the text. A box wider than half the line takes the
// whole width: on a 400 pixel line, 120 pixels of text give 135, while 190 give 205 and so 400.
int JedLineComponent::errorBoxWidth(const juce::String &status) const
{
    const int w = (int)widget_systemfont(13.0f).getStringWidthFloat(status) + 15;
    return w > getWidth() / 2 ? getWidth() : w;
}

// Uses the same box width as paint, so the area that reacts to the mouse matches the drawn status.
bool JedLineComponent::overErrorStatus(int x) const
{
    const juce::String status = errorStatus();
    return status.containsIgnoreCase("line") && x > getWidth() - errorBoxWidth(status);
}

void JedLineComponent::paint(juce::Graphics &g)
{
    g.fillAll(jed_theme_colour("toolbar_background_active"));
    g.setColour(jed_theme_colour("jed_linenumber_text"));
    const juce::Font font = widget_systemfont(13.0f);
    g.setFont(font);
    const juce::String left = leftText();
    g.drawText(left, 10, 0, (int)font.getStringWidthFloat(left) + 5, getHeight(), juce::Justification::centredLeft,
               true);
    const juce::String status = errorStatus();
    if (status.isEmpty())
        return;
    const int w = errorBoxWidth(status);
    g.setFont(overError_ ? font.withStyle(juce::Font::underlined) : font);
    g.drawText(status, getWidth() - w, 0, w - 15, getHeight(), juce::Justification::centredRight, true);
}

void JedLineComponent::mouseMove(const juce::MouseEvent &e)
{
    // Moves arrive both from this component and from the code editor it listens to; only its own
    // concern the error status.
    if (e.eventComponent == this) {
        const bool over = overErrorStatus(e.x);
        if (over != overError_) {
            overError_ = over;
            repaint();
        }
        setMouseCursor(over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        return;
    }
    JedCodeEditorComponent &ed = editor_.getCodeEditor();
    // The event may come from a child of the editor, so its position is converted to the editor's
    // coordinates before the line is looked up.
    const juce::Point<int> p = e.getEventRelativeTo(&ed).getPosition();
    const int line = ed.getPositionAt(p.x, p.y).getLineNumber();
    if (line != mouseLine_) {
        mouseLine_ = line;
        repaint();
    }
}

void JedLineComponent::mouseExit(const juce::MouseEvent &)
{
    if (overError_) {
        overError_ = false;
        repaint();
    }
    if (mouseLine_ != -1) {
        mouseLine_ = -1;
        repaint();
    }
}

void JedLineComponent::setInsertionLine(int line)
{
    if (line != insertionLine_) {
        insertionLine_ = line;
        repaint();
    }
}

void JedLineComponent::mouseUp(const juce::MouseEvent &e)
{
    // A click in the editor moves the caret without the change message that keyPressed sends, so
    // the caret's line is read here.
    if (e.eventComponent != this)
        setInsertionLine(caret_line(editor_));
    else if (overErrorStatus(e.x))
        selectErrorLine();
}

void JedLineComponent::changeListenerCallback(juce::ChangeBroadcaster *) { setInsertionLine(caret_line(editor_)); }

void JedLineComponent::selectErrorLine()
{
    const juce::String status = errorStatus();
    const int at = status.indexOf("line");
    if (at < 0)
        return;
    const juce::String rest = status.substring(at + 5);
    if (!rest.containsAnyOf("0123456789") || !juce::CharacterFunctions::isDigit(rest[0]))
        return;
    if (owner_)
        object_method(owner_, VEK_SYM("selectline"), (void *)(t_ptr_int)rest.getLargeIntValue());
}

JedFrameComponent::JedFrameComponent(object *owner) : owner_(owner) { makeEditorComponents(); }

JedFrameComponent::~JedFrameComponent() { dropEditorComponents(); }

// The status line is taken off the editor's listener lists while both still exist. On the first
// call, from the constructor, the pointers are null and nothing happens.
void JedFrameComponent::dropEditorComponents()
{
    if (editor_)
        editor_->getCodeEditor().removeAllChangeListeners();
    if (line_ && editor_)
        editor_->getCodeEditor().removeMouseListener(line_.get());
    line_.reset();
    find_.reset();
    editor_.reset();
}

void JedFrameComponent::makeEditorComponents()
{
    // Read before the old find bar is destroyed, so a bar that was open is open again after the
    // rebuild.
    const bool findShown = find_ && find_->isVisible();
    dropEditorComponents();
    editor_ = std::make_unique<JedTextEditor>(owner_);
    find_ = std::make_unique<FindComponent>(false);
    find_->setFindMaster(owner_);
    addAndMakeVisible(editor_->getAnnotationComponent());
    addChildComponent(*find_);
    find_->setVisible(findShown);
    line_ = std::make_unique<JedLineComponent>(owner_, *editor_);
    // Fills in the caret's line at once; otherwise it would stay unknown until the first key or
    // click. The argument is ignored, so null will do.
    line_->changeListenerCallback(nullptr);
    addAndMakeVisible(*line_);
    // true also delivers events from the editor's nested children.
    editor_->getCodeEditor().addMouseListener(line_.get(), true);
    editor_->getCodeEditor().addChangeListener(line_.get());
    resized();
}

void JedFrameComponent::resized()
{
    // The editor gets what the bars leave: with a height of 300 and the 26 pixel find bar open, it
    // starts at 26 and is 254 high. A window too low for the bars gives it height 0, not a
    // negative one.
    const int top = find_ && find_->isVisible() ? FindComponent::barHeight : 0;
    if (find_)
        find_->setBounds(0, 0, getWidth(), FindComponent::barHeight);
    if (editor_)
        editor_->getAnnotationComponent().setBounds(0, top, getWidth(),
                                                    juce::jmax(0, getHeight() - k_statusHeight - top));
    if (line_)
        line_->setBounds(0, getHeight() - k_statusHeight, getWidth(), k_statusHeight);
}

void JedFrameComponent::showFindBar()
{
    find_->setVisible(true);
    resized();
    if (isShowing())
        find_->activateFind(true);
}

void JedFrameComponent::hideFindBar()
{
    if (!find_->isVisible())
        return;
    find_->setVisible(false);
    resized();
    if (isShowing())
        editor_->getCodeEditor().grabKeyboardFocus();
}

bool JedFrameComponent::findNext(bool forward)
{
    const juce::String needle = find_->getFindText();
    if (needle.isEmpty())
        return false;
    JedCodeEditorComponent &ed = editor_->getCodeEditor();
    const juce::String text = editor_->getDocument().getAllContent();
    const juce::Range<int> sel = ed.getHighlightedRegion();
    int at;
    if (forward) {
        // Starting at the selection's end keeps the current match from being found again; the
        // second search wraps to the top.
        at = text.indexOfIgnoreCase(sel.getEnd(), needle);
        if (at < 0)
            at = text.indexOfIgnoreCase(needle);
    } else {
        at = -1;
        // Walks the matches from the top and keeps the last one that starts before the selection.
        // With "abc" in "abcabcabc" and the selection at 6, it passes 0 and settles on 3; with the
        // selection at 0 it finds none and wraps to 6.
        for (int i = text.indexOfIgnoreCase(needle); i >= 0 && i < sel.getStart(); i = text.indexOfIgnoreCase(i + 1, needle))
            at = i;
        if (at < 0)
            at = text.lastIndexOfIgnoreCase(needle);
    }
    if (at < 0)
        return false;
    ed.setHighlightedRegion({at, at + needle.length()});
    return true;
}

bool JedFrameComponent::handleFindMessage(symbol *message)
{
    if (message == VEK_SYM("findreturnkeypressed") || message == VEK_SYM("findnextclicked"))
        findNext(true);
    else if (message == VEK_SYM("findprevclicked"))
        findNext(false);
    else if (message == VEK_SYM("finddoneclicked"))
        hideFindBar();
    else if (message == VEK_SYM("findtextchanged")) {
        // Collapsing the selection to its start lets the current match be found again as the find
        // text grows, where findNext would otherwise go on from its end.
        JedCodeEditorComponent &ed = editor_->getCodeEditor();
        const int start = ed.getHighlightedRegion().getStart();
        ed.setHighlightedRegion({start, start});
        findNext(true);
    } else
        return false;
    return true;
}

bool JedFrameComponent::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0) ||
        key == juce::KeyPress('F', juce::ModifierKeys::commandModifier, 0)) {
        showFindBar();
        return true;
    }
    return false;
}
