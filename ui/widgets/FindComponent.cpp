/* The find bar (see the header). */
#include "ui/widgets/FindComponent.h"
#include "ui/widgets/widgets.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <algorithm>

namespace {

// Lays out the find bar and passes user actions on to the find master. Keys, text changes and
// button clicks go through tell(), which takes only a message name. A result label calls back
// resultLabelClicked(), which has a screen position to pass and so fetches the master's method and
// calls it directly. Label widths depend on their text, so the result setters run resized() again.
juce::String tr(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

using resultfn = void *(*)(void *, double, double);

} // namespace

/* ---- the result labels ---- */

FindComponentLabel::FindComponentLabel(FindComponent *owner, const juce::String &name) : juce::Label(name), owner_(owner)
{
    setFont(widget_systemfont(14.0f));
    setColour(juce::Label::textColourId, widget_colour("vekwindow_posttext"));
}

// The height is set before the width because it is part of the sum: at height 20 a text 80 wide
// gives 80 + 20 + 6 = 106. A negative height keeps the current one.
void FindComponentLabel::changeWidthToFitText(int height)
{
    if (height >= 0)
        setSize(getWidth(), height);
    setSize(std::max(1, getFont().getStringWidth(getText())) + getHeight() + 6, getHeight());
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &)
{
    if (owner_)
        owner_->resultLabelClicked(this);
}

/* ---- the bar ---- */

FindComponent::FindComponent(bool showSelectAll)
    : selectAll_(tr("Select All"), juce::URL()), prev_(tr("Prev"), juce::URL()), next_(tr("Next"), juce::URL()),
      done_(tr("Done")), result1_(this, "TopResults"), result2_(this, "SubpatcherResults"), showSelectAll_(showSelectAll)
{
    const juce::Colour text = widget_colour("toolbar_searchbar_text");
    field_.setBackgroundColour(widget_colour("toolbar_searchbar_background"));
    field_.setTextColour(text);
    field_.setMagnifyingGlassColour(text);
    field_.setHighlightBackgroundColour(widget_colour("toolbar_searchbar_hilite"));
    field_.setEmptyTextColour(widget_colour("toolbar_searchbar_emptytext"));
    field_.setHasClearButton(true);
    field_.setHasMagnifyingGlass(false);
    field_.getEditor()->addListener(this);
    field_.getEditor()->setIndents(5, 1);
    field_.getEditor()->setInputRestrictions(maxFindText);
    field_.addClearableTextEditorListener(this);
    // selectAll_ gets its colour and listener even when it is not shown, so setSelectAllVisible()
    // has only to add or remove the child.
    for (juce::HyperlinkButton *b : {&selectAll_, &prev_, &next_}) {
        b->setColour(juce::HyperlinkButton::textColourId, text);
        b->addListener(this);
    }
    done_.addListener(this);
    // Clicking Done must not pull the keyboard focus out of the search field.
    done_.setWantsKeyboardFocus(false);
    done_.setMouseClickGrabsKeyboardFocus(false);
    done_.setBroughtToFrontOnMouseClick(false);
    result2_.setFont(result2_.getFont().withStyle(juce::Font::underlined));
    addAndMakeVisible(result1_);
    addAndMakeVisible(result2_);
    addAndMakeVisible(field_);
    if (showSelectAll_)
        addAndMakeVisible(selectAll_);
    addAndMakeVisible(prev_);
    addAndMakeVisible(next_);
    addAndMakeVisible(done_);
    // Comes last because the change of height runs resized(), which measures the fonts and texts
    // set above. The width stays 0 until the bar's owner sets it.
    setBounds(0, 0, 0, barHeight);
}

// The editor and buttons are destroyed after this body has run. Detaching first keeps them from
// calling into a bar that is being taken apart.
FindComponent::~FindComponent()
{
    field_.getEditor()->removeListener(this);
    for (juce::Button *b : {(juce::Button *)&selectAll_, (juce::Button *)&prev_, (juce::Button *)&next_,
                            (juce::Button *)&done_})
        b->removeListener(this);
}

void FindComponent::tell(const char *message)
{
    if (master_)
        object_method(master_, gensym(message));
}

// The other buttons do not move, since resized() counts the width of selectAll_ whether or not it
// is shown.
void FindComponent::setSelectAllVisible(bool show)
{
    if (show == showSelectAll_)
        return;
    showSelectAll_ = show;
    if (show)
        addAndMakeVisible(selectAll_);
    else
        removeChildComponent(&selectAll_);
}

void FindComponent::activateFind(bool activate)
{
    if (!activate)
        return;
    field_.getEditor()->selectAll();
    field_.getEditor()->grabKeyboardFocus();
}

juce::String FindComponent::getFindText() const { return field_.getEditor()->getText(); }

void FindComponent::setFindText(const juce::String &text)
{
    // The editor's input restrictions apply to typed and pasted text, not to setText(), so the
    // text is cut here as well. The false suppresses the change message, so the master does not
    // hear its own update.
    field_.getEditor()->setText(widget_cuttext(text.toRawUTF8(), maxFindText), false);
}

void FindComponent::setFindResult1Text(const juce::String &text)
{
    result1_.setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindResult2Text(const juce::String &text)
{
    result2_.setText(text, juce::dontSendNotification);
    resized();
}

// Done is left out, so the bar can still be closed while searching is disabled.
void FindComponent::setFindEnablement(bool enabled)
{
    for (juce::Button *b : {(juce::Button *)&selectAll_, (juce::Button *)&next_, (juce::Button *)&prev_})
        b->setEnabled(enabled);
}

void FindComponent::paint(juce::Graphics &g)
{
    // Under any other look and feel the cast gives null and no background is drawn.
    if (auto *look = dynamic_cast<VekLookAndFeel *>(&getLookAndFeel()))
        look->paintBarBackground(g, getWidth(), getHeight(), false, false);
}

void FindComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    for (juce::HyperlinkButton *b : {&selectAll_, &prev_, &next_}) {
        b->setFont(widget_systemfont(14.0f, juce::Font::bold), false, juce::Justification::centredLeft);
        // The 6 is a placeholder: changeWidthToFitText() replaces the width but keeps the height.
        // This has to happen before the widths are added up below.
        b->setSize(6, h - 6);
        b->changeWidthToFitText();
    }
    done_.setSize(13, 13);
    const int r = w - (selectAll_.getWidth() + next_.getWidth() + prev_.getWidth() + done_.getWidth());
    // The field takes a third of the remaining space less 40, between 100 and 250: r = 640 gives
    // 200, and r = 340 or less gives 100. At r = 792 the division also yields 250, so the width
    // does not jump at the limit.
    field_.setSize(r > 792 ? 250 : std::max(100, (r - 40) / 3), h - 6);
    result1_.changeWidthToFitText(h - 6);
    result2_.changeWidthToFitText(h - 6);
    const int f = field_.getWidth(), sa = selectAll_.getWidth();
    done_.setTopLeftPosition(w - 5 - done_.getWidth(), (int)(h / 2.0 - done_.getHeight() / 2.0));
    field_.setTopLeftPosition(5, 3);
    // Each button starts 5 pixels after the one before it. With a field of 200, Select All of 70
    // and Prev of 35, they start at 210, 285 and 325.
    selectAll_.setTopLeftPosition(f + 10, 3);
    prev_.setTopLeftPosition(f + sa + 15, 3);
    next_.setTopLeftPosition(f + sa + prev_.getWidth() + 20, 3);
    result2_.setTopLeftPosition(w - 5 - result2_.getWidth(), 2);
    // Placed from the left edge of result2_, so result2_ must be positioned first.
    result1_.setTopLeftPosition(result2_.getX() - result1_.getWidth(), 2);
}

void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { tell("finddoneclicked"); }

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &) { tell("findreturnkeypressed"); }

void FindComponent::textEditorTextChanged(juce::TextEditor &) { tell("findtextchanged"); }

void FindComponent::buttonClicked(juce::Button *b)
{
    if (b == &selectAll_)
        tell("findselectallclicked");
    else if (b == &prev_)
        tell("findprevclicked");
    else if (b == &next_)
        tell("findnextclicked");
    else if (b == &done_)
        tell("finddoneclicked");
}

void FindComponent::resultLabelClicked(FindComponentLabel *label)
{
    if (!master_)
        return;
    symbol *selector = gensym(label == &result1_ ? "findresults1clicked" : "findresults2clicked");
    method m = object_method_direct_getmethod(master_, selector);
    // The receiver is looked up separately because the object that handles the selector need not
    // be the master itself. The method must take two doubles, as resultfn states, because the call
    // is made through that cast.
    void *receiver = object_method_direct_getobject(master_, selector);
    if (!m || !receiver)
        return;
    const juce::Rectangle<int> r = label->getScreenBounds();
    ((resultfn)m)(receiver, (double)r.getX(), (double)r.getBottom());
}
