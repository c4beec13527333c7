/* Code annotations (see the header). */
#include "editors/code/JedCodeAnnotation.h"

#include "editors/syntax/tokenisers.h"

namespace {

/* The line with every tab widened to the next multiple of the tab size. */
int expanded_length(const juce::String &line, int tab)
{
    // n is the column reached so far. With a tab size of 4, "a\tb" goes 1, 4, 5. A tab size of 0
    // or less counts a tab as one column.
    int n = 0;
    for (int i = 0; i < line.length(); ++i)
        n = line[i] == '\t' && tab > 0 ? (n / tab + 1) * tab : n + 1;
    return n;
}

} // namespace

void JedCodeAnnotationButtonComponent::paint(juce::Graphics &g)
{
    const juce::Font font = owner_.getEditor().getFont();
    g.setColour(jed_theme_colour("vekwindow_errorbackground"));
    g.fillEllipse(getLocalBounds().toFloat().reduced(1.0f));
    g.setColour(jed_theme_colour("vekwindow_errortext"));
    g.setFont(font);
    // Centres the mark by its measured width, so it stays in the middle whatever font the editor
    // uses.
    const float x = (float)juce::roundToInt(getWidth() / 2.0f - font.getStringWidthFloat("!") / 2.0f);
    g.drawSingleLineText("!", (int)x, juce::roundToInt(font.getAscent() + 1.0f));
}

void JedCodeAnnotationButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    // A press that is dragged off the button before release does not toggle it.
    if (contains(e.getPosition()))
        toggle();
}

void JedCodeAnnotationButtonComponent::toggle()
{
    // Flipped before the callback runs, because the callback repaints the line component, whose
    // paint reads this state.
    expanded_ = !expanded_;
    if (onToggle)
        onToggle();
}

void JedCodeAnnotationLineComponent::paint(juce::Graphics &g)
{
    // A collapsed annotation keeps its line component in place but draws nothing.
    if (!annotation_.getButton().isExpanded())
        return;
    JedCodeEditorComponent &ed = annotation_.getOwner().getEditor();
    const juce::Font font = ed.getFont();
    const float w = ed.getCharWidth();
    // Annotation lines count from 1, the document's lines from 0.
    const juce::String line = ed.getDocument().getLine(annotation_.getLine() - 1);
    const int x0 = juce::roundToInt(w * (float)(expanded_length(line, ed.getTabSize()) + 2)) + 4;
    g.setFont(font);
    g.setColour(jed_theme_colour("vekwindow_posttext"));
    const juce::Rectangle<int> box(x0, 0, juce::jmax(0, getWidth() - x0), getHeight());
    // A description, once set, is shown in place of the message.
    if (annotation_.hasDescription())
        g.drawFittedText(annotation_.getDescription(), box, juce::Justification::centredRight, 1, 0.85f);
    else if (x0 < getWidth())
        g.drawFittedText(annotation_.getMessage(), box, juce::Justification::centredRight, 1, 0.85f);
    // Painted after the text with translucent colours, so the shading lies over the message and
    // over the code line beneath.
    juce::ColourGradient grad(juce::Colours::white.withAlpha((juce::uint8)204), 0, 0,
                              juce::Colour::greyLevel(46.0f / 255.0f).withAlpha((juce::uint8)25), 0,
                              (float)getHeight(), false);
    grad.addColour(0.48, juce::Colour((juce::uint8)193, (juce::uint8)193, (juce::uint8)193, (juce::uint8)38));
    grad.addColour(0.52, juce::Colour((juce::uint8)46, (juce::uint8)46, (juce::uint8)46, (juce::uint8)25));
    g.setGradientFill(grad);
    g.fillAll();
    g.setColour(juce::Colour((juce::uint8)229, (juce::uint8)229, (juce::uint8)229));
    g.fillRect(0, 0, getWidth(), 1);
    g.setColour(juce::Colour((juce::uint8)209, (juce::uint8)209, (juce::uint8)209));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

JedCodeAnnotation::JedCodeAnnotation(JedCodeAnnotationComponent &owner, int type, const juce::String &message,
                                     int line, int column)
    : owner_(owner), button_(std::make_unique<JedCodeAnnotationButtonComponent>(owner)),
      lineComponent_(std::make_unique<JedCodeAnnotationLineComponent>(*this)),
      lineButton_(std::make_unique<juce::Component>()), type_(type), message_(message), line_(line), column_(column)
{
    // Capturing this is sound because the annotation owns the button, so the callback goes away
    // with it.
    button_->onToggle = [this] { lineComponent_->repaint(); };
    owner_.getEditor().addJedListener(this);
}

// Reaches the editor through the owner, so annotations have to be destroyed while the editor still
// exists.
JedCodeAnnotation::~JedCodeAnnotation() { owner_.getEditor().removeJedListener(this); }

void JedCodeAnnotation::setDescription(const juce::String &description)
{
    description_ = description;
    hasDescription_ = true;
    updateComponents();
}

void JedCodeAnnotation::updateComponents()
{
    JedCodeEditorComponent &ed = owner_.getEditor();
    const int first = ed.getFirstLineOnScreen(), shown = ed.getNumLinesOnScreen();
    const int count = ed.getDocument().getNumLines();
    const int L = line_;
    if (first < L && L <= juce::jmin(first + shown + 1, count)) {
        const juce::Rectangle<int> ch = ed.getCharacterBounds(juce::CodeDocument::Position(ed.getDocument(), L - 1, 0));
        // Character bounds are relative to the editor, while both components are its siblings, so
        // the editor's own position is added.
        const int x = ch.getX() + ed.getX(), y = ch.getY() + ed.getY();
        lineComponent_->setBounds(x, y, juce::jmax(0, ed.getWidth() - ch.getX()), ch.getHeight());
        button_->setBounds(4, y, ed.getLineHeight(), ch.getHeight());
        lineComponent_->setVisible(true);
        button_->setVisible(true);
        lineComponent_->repaint();
        button_->repaint();
    } else {
        lineComponent_->setVisible(false);
        button_->setVisible(false);
    }
}

JedCodeAnnotationComponent::JedCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser)
    : editor_(std::make_unique<JedCodeEditorComponent>(document, tokeniser))
{
    addAndMakeVisible(*editor_);
    resized();
    editor_->addJedListener(this);
}

JedCodeAnnotationComponent::~JedCodeAnnotationComponent()
{
    editor_->removeJedListener(this);
    // The annotations go before the editor, because each one's destructor unregisters itself from
    // it.
    annotations_.clear();
    editor_.reset();
}

// The returned pointer stays owned by the component and is valid until clearAnnotations or
// destruction. Later additions do not move it, since the vector holds pointers.
JedCodeAnnotation *JedCodeAnnotationComponent::addAnnotation(int type, const juce::String &text, int line, int column)
{
    annotations_.push_back(std::make_unique<JedCodeAnnotation>(*this, type, text, line, column));
    JedCodeAnnotation *a = annotations_.back().get();
    // Added hidden; updateComponents then shows the line and the button only if the line is on
    // screen.
    addChildComponent(*a->lineComponent_);
    addChildComponent(*a->button_);
    addChildComponent(*a->lineButton_);
    a->updateComponents();
    return a;
}

void JedCodeAnnotationComponent::clearAnnotations() { annotations_.clear(); }

void JedCodeAnnotationComponent::resized()
{
    // The editor is resized first, as updateComponents takes its positions from the editor's new
    // layout.
    editor_->setBounds(getLocalBounds());
    for (auto &a : annotations_)
        a->updateComponents();
}

void JedCodeAnnotationComponent::codeEditorFontChanged()
{
    // A new font changes line height and character width, so every annotation has to be placed
    // again.
    resized();
    repaint();
}

JedCodeAnnotation *annotation_component_add_annotation_to_editor(JedCodeAnnotationComponent *c, _dictionary *d)
{
    if (!c || !d)
        return nullptr;
    symbol *type = nullptr;
    if (dictionary_getsym(d, VEK_SYM("type"), &type) != VEK_ERR_NONE)
        type = nullptr;
    t_atom_long line = 1, col = -1;
    dictionary_getdeflong(d, VEK_SYM("line"), &line, 1);
    dictionary_getdeflong(d, VEK_SYM("col"), &col, -1);
    const char *msg = nullptr, *description = nullptr;
    if (dictionary_getstring(d, VEK_SYM("msg"), &msg) != VEK_ERR_NONE)
        msg = nullptr;
    if (dictionary_getstring(d, VEK_SYM("description"), &description) != VEK_ERR_NONE)
        description = nullptr;
    // Only "warning" gives a warning; a missing or different type becomes an error.
    JedCodeAnnotation *a = c->addAnnotation(type == VEK_SYM("warning") ? JedCodeAnnotation::warning
                                                                      : JedCodeAnnotation::error,
                                            juce::String::fromUTF8(msg ? msg : ""), (int)line, (int)col);
    // An empty description is ignored, so the message stays visible instead of being replaced by
    // blank text.
    if (description && *description)
        a->setDescription(juce::String::fromUTF8(description));
    return a;
}
