/* The in-place text field (TextfieldComponent.h). The editor is made anew
 * for each edit and set up from the text field's attributes as they are
 * then; a change made while the editor is being set up (initialising) is
 * not the user's and is not reported.
 *
 * The editor shows the text as the box paints it: the font the box's text
 * is drawn in (jbox_createfont) at the view's zoom, the colours of the
 * object the box is painted from, and the text field's justification. */
#include "ui/textedit/TextfieldComponent.h"
#include "ui/widgets/MouseHider.h"
#include "ui/completion/AutoCompletionComponent.h"
#include "graphics/font.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/textlayout.h"
#include "patcher/jbox.h"
#include "patcher/textfield.h"

#include <algorithm>
#include <cmath>

namespace {

bool flag(object *tf, const char *name) { return tf && object_attr_getchar(tf, gensym(name)) != 0; }

juce::Colour colour_of(object *o, const char *name, juce::Colour fallback)
{
    double v[4];
    if (!o || !object_attr_get(o, gensym(name)) || object_attr_getdouble_array(o, gensym(name), 4, v) < 4)
        return fallback;
    return juce::Colour::fromFloatRGBA((float)v[0], (float)v[1], (float)v[2], (float)v[3]);
}

/* What the box is painted from: a box that wraps an object with its own
 * text colour (message, comment) paints in the object's colours. */
object *look_of(object *box)
{
    object *o = (object *)jbox_get_object((_jbox *)box);
    return o && o != box && object_valid(o) && object_attr_get(o, VEK_SYM("textcolor")) ? o : box;
}

/* The colour the look object answers through the method of that name, else fallback. */
juce::Colour answered_colour(object *look, const char *answer, juce::Colour fallback)
{
    method m = zgetfn(look, gensym(answer));
    if (!m)
        return fallback;
    _jrgba c = {0, 0, 0, 1};
    ((void *(*)(void *, _jrgba *))m)(look, &c);
    return juce_color_from_jrgba(c);
}

/* The toolkit's justification for a text-layout justification code. */
juce::Justification justification_of(long code)
{
    int flags = code & JGRAPHICS_TEXT_JUSTIFICATION_RIGHT        ? juce::Justification::right
                : code & JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED ? juce::Justification::horizontallyCentred
                                                                  : juce::Justification::left;
    flags |= code & JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM      ? juce::Justification::bottom
             : code & JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED ? juce::Justification::verticallyCentred
                                                              : juce::Justification::top;
    return juce::Justification(flags);
}

bool is_return(const juce::KeyPress &k) { return k.getKeyCode() == juce::KeyPress::returnKey; }
bool is_tab(const juce::KeyPress &k) { return k.getKeyCode() == juce::KeyPress::tabKey; }

} // namespace

TextfieldTextEditor::TextfieldTextEditor(TextfieldComponent *owner) : owner_(owner) {}

bool TextfieldTextEditor::keyPressed(const juce::KeyPress &pressed)
{
    juce::KeyPress key = pressed;
    if (owner_->keyFilter && !owner_->keyFilter(key))
        return true; /* refused: swallowed without a trace */
    /* the completion list takes Up, Down and Tab while it shows, and sees
     * every other key after the editor */
    AutoCompletionComponent *completion = owner_->getCompletion();
    const int code = key.getKeyCode();
    if (completion && completion->listBoxVisible() &&
        (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || is_tab(key))) {
        completion->notifyKeyPressed(key);
        return true;
    }
    if (completion && key.getTextCharacter() == ' ')
        completion->handleSpaceBar();
    const bool shift = key.getModifiers().isShiftDown();
    const bool objectbox = object_classname(owner_->getBox()) == VEK_SYM("newobj");
    /* Shift+Return is Return; an object box keeps its Return choice, every
     * other box has it the other way round with Shift */
    bool wantsreturn = owner_->wantsReturn();
    if (shift && is_return(key) && !objectbox)
        wantsreturn = !wantsreturn;
    if ((is_return(key) && !wantsreturn) || (is_tab(key) && !owner_->wantsTab())) {
        juce::Component::SafePointer<TextfieldTextEditor> alive(this);
        if (owner_->onCommit)
            owner_->onCommit(is_return(key) ? TextfieldComponent::Commit::returnKey
                                            : TextfieldComponent::Commit::tabKey,
                             shift);
        (void)alive;
        return true;
    }
    if (is_return(key)) {
        insertTextAtCaret("\n");
        return true;
    }
    if (is_tab(key)) {
        insertTextAtCaret("\t");
        return true;
    }
    inserting_++;
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    bool used = juce::TextEditor::keyPressed(key);
    if (alive)
        inserting_--, owner_->noteTextChange();
    if (alive && (completion = owner_->getCompletion()))
        completion->notifyKeyPressed(key);
    return used;
}

/* Typed characters that come as text go through the key rules one by one. */
juce::String TextfieldTextEditor::getTooltip()
{
    for (juce::Component *p = getParentComponent(); p; p = p->getParentComponent())
        if (auto *client = dynamic_cast<juce::TooltipClient *>(p))
            return client->getTooltip();
    return {};
}

void TextfieldTextEditor::insertTextAtCaret(const juce::String &text)
{
    const bool typed = inserting_ == 0 && text.length() == 1 &&
                       (text[0] == '\r' || text[0] == '\n' || text[0] == '\t');
    if (typed) {
        juce::KeyPress k(text[0] == '\t' ? juce::KeyPress::tabKey : juce::KeyPress::returnKey);
        if (keyPressed(k))
            return;
    }
    inserting_++;
    juce::TextEditor::insertTextAtCaret(text);
    inserting_--;
    owner_->noteTextChange();
}

TextfieldComponent::TextfieldComponent(object *box, double zoom)
    : box_(box), textfield_((object *)jbox_get_textfield((_jbox *)box)), zoom_(zoom)
{
    setInterceptsMouseClicks(false, true);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextfieldComponent::~TextfieldComponent()
{
    completion_.reset();
    if (editor_) {
        editor_->removeListener(this);
        setEditView(nullptr); /* the view may go before the box */
    }
}

/* The font the box draws its text in, its size in points times the zoom. */
juce::Font TextfieldComponent::boxFont() const
{
    t_jfont *f = jbox_createfont(box_);
    symbol *family = f ? jfont_get_family(f) : nullptr;
    const double size = f ? jfont_get_font_size(f) : 0;
    int style = juce::Font::plain;
    if (f && jfont_get_weight(f) == JGRAPHICS_FONT_WEIGHT_BOLD)
        style |= juce::Font::bold;
    if (f && jfont_get_slant(f) == JGRAPHICS_FONT_SLANT_ITALIC)
        style |= juce::Font::italic;
    jfont_destroy(f);
    juce::Font font(family && *family->name ? juce::String::fromUTF8(family->name) : juce::Font::getDefaultSansSerifFontName(),
                    12.0f, style);
    return font.withPointHeight((float)(zoom_ * (size > 0 ? size : 12)));
}

void TextfieldComponent::applySettings()
{
    wantsReturn_ = flag(textfield_, "wantsreturn");
    wantsTab_ = flag(textfield_, "wantstab");
    editor_->setPopupMenuEnabled(false);
    editor_->setReadOnly(flag(textfield_, "readonly"));
    editor_->setMultiLine(true, flag(textfield_, "wordwrap") || object_classname(box_) == VEK_SYM("newobj"));
    editor_->setReturnKeyStartsNewLine(false);
    /* Escape goes on to the box, which gives the keys to the canvas and so
     * ends the edit */
    editor_->setEscapeAndReturnKeysConsumed(false);
    editor_->setTabKeyUsedAsCharacter(false);
    editor_->setScrollbarsShown(false);
    editor_->setScrollToShowCursor(flag(textfield_, "autoscroll"));
    editor_->setIndents(0, 0);
    editor_->setBorder(juce::BorderSize<int>(0));
    editor_->setJustification(justification_of(textfield_ ? object_attr_getchar(textfield_, VEK_SYM("justification")) : 0));
    object *look = look_of(box_);
    const juce::Colour text = answered_colour(look, "gettextdisplaycolor", colour_of(look, "textcolor", juce::Colours::black));
    const juce::Colour fill = colour_of(look, "bgcolor", juce::Colours::white);
    editor_->setColour(juce::TextEditor::textColourId, text);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, text);
    /* an opaque fill hides the box's own text under the editor */
    editor_->setColour(juce::TextEditor::backgroundColourId, fill.withAlpha(1.0f));
    editor_->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    editor_->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightColourId,
                       text.getBrightness() > 0.6f ? juce::Colour(0xff6a8bb3) : juce::Colour(0xffb4d5fe));
    editor_->setColour(juce::CaretComponent::caretColourId, answered_colour(look, "getcaretcolor", text));
    editor_->applyFontToAllText(boxFont(), true);
}

void TextfieldComponent::setEditView(void *view)
{
    if (textfield_ && zgetfn(textfield_, VEK_SYM("seteditview")))
        object_method(textfield_, VEK_SYM("seteditview"), view);
}

void TextfieldComponent::beginEdit(const juce::KeyPress *firstKey)
{
    if (editor_) {
        if (editor_->isShowing())
            editor_->grabKeyboardFocus();
        return;
    }
    changed_ = false;
    editor_ = std::make_unique<TextfieldTextEditor>(this);
    addAndMakeVisible(*editor_);
    editor_->addListener(this);
    initialising_ = true;
    applySettings();
    placeEditor();
    editor_->setText(juce::String::fromUTF8(textfield_ ? textfield_gettext(textfield_) : ""), false);
    original_ = last_ = editor_->getText();
    initialising_ = false;
    setInterceptsMouseClicks(true, true);
    /* the editor's line may reach into the box's bottom margin, as the
     * box's own text does */
    setPaintingIsUnclipped(true);
    if (flag(textfield_, "selectallonedit"))
        editor_->selectAll();
    else
        editor_->moveCaretToEnd();
    if (editor_->isShowing())
        editor_->grabKeyboardFocus();
    setEditView(editView);
    object *target = nullptr;
    if (zgetfn(box_, VEK_SYM("autocompletion")))
        object_method(box_, VEK_SYM("autocompletion"), &target);
    if (target)
        completion_ = std::make_unique<AutoCompletionComponent>(nullptr, *editor_, target, 2);
    if (firstKey && !is_return(*firstKey))
        editor_->keyPressed(*firstKey);
}

juce::String TextfieldComponent::endEdit(bool *changed)
{
    juce::String text;
    if (editor_) {
        noteTextChange();
        text = editor_->getText();
        completion_.reset();
        editor_->removeListener(this);
        editor_.reset();
        setEditView(nullptr);
    }
    if (changed)
        *changed = changed_ && text != original_;
    changed_ = false;
    setInterceptsMouseClicks(false, true);
    setPaintingIsUnclipped(false);
    return text;
}

/* The editor fills the component, but is never less than a line high: a
 * shorter one scrolls its first line up, where the box draws the line
 * from the top and lets the margin cut it. */
void TextfieldComponent::placeEditor()
{
    if (!editor_)
        return;
    juce::Rectangle<int> area = getLocalBounds();
    if (editor_->getJustificationType().testFlags(juce::Justification::top))
        area.setHeight(std::max(area.getHeight(), (int)std::ceil(editor_->getFont().getHeight())));
    editor_->setBounds(area);
}

bool TextfieldComponent::canCutOrCopy() const { return editor_ && !editor_->getHighlightedRegion().isEmpty(); }

void TextfieldComponent::setZoom(double zoom)
{
    zoom_ = zoom;
    if (editor_)
        editor_->applyFontToAllText(boxFont(), true);
    placeEditor();
}

void TextfieldComponent::resized()
{
    placeEditor();
}

bool TextfieldComponent::handleKey(const juce::KeyPress &key) { return editor_ && editor_->keyPressed(key); }

void TextfieldComponent::noteTextChange()
{
    if (initialising_ || !editor_ || editor_->getText() == last_)
        return;
    last_ = editor_->getText();
    MouseHider::getInstance()->hideUntilMouseMoves();
    if (!changed_) {
        changed_ = true;
        if (onFirstChange)
            onFirstChange();
    }
    if (onTextChanged)
        onTextChanged(last_);
}

void TextfieldComponent::textEditorFocusLost(juce::TextEditor &)
{
    if (onCommit)
        onCommit(Commit::focusLost, false);
}
