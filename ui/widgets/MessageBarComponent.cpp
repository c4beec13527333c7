/* The message bar (see the header). The bar's child buttons and the URL are
 * made and deleted only by setMessage, setDontShowAgain and addHyperLink,
 * and go with the bar. */
#include "ui/widgets/MessageBarComponent.h"
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/widgets/VekHyperlinkButton.h"
#include "ui/widgets/widgets.h"
#include "environment/simpleprefs.h"

#include <algorithm>

namespace {

// Shows one message at a time and reports clicks to its listeners. setMessage() checks the
// preference that buttonClicked() writes, then builds or drops the check box and link, which
// resized() places from measured text widths; it returns whether to hide the bar and leaves the
// hiding to its caller. For the clear button, pressed_ records a press that began there and
// highlighted_ whether the pointer is there now. A listener may delete the bar during a call, so
// the notifying loops watch a SafePointer.
bool preference_set(symbol *key)
{
    _dictionary *prefs = simpleprefs_dictionary();
    t_atom_long v = 0;
    // A null key, no dictionary, a failed lookup and a stored 0 all mean that the message may be
    // shown.
    return key && prefs && dictionary_getlong(prefs, key, &v) == VEK_ERR_NONE && v != 0;
}

juce::String text_of(const char *s) { return widget_cuttext(s, MessageBarComponent::maxTextBytes); }

} // namespace

MessageBarComponent::MessageBarComponent() : font_(widget_systemfont(14.0f))
{
    setBounds(0, 0, 0, 0);
    setSize(0, defaultHeight);
}

MessageBarComponent::~MessageBarComponent() = default;

void MessageBarComponent::addListener(MessageBarComponentListener *l)
{
    // Null and repeated listeners are ignored, so each one is told once per event.
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

void MessageBarComponent::removeListener(MessageBarComponentListener *l)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

juce::Button *MessageBarComponent::getLinkButton() const { return link_.get(); }

bool MessageBarComponent::setMessage(const char *title, const char *text, const char *linkText, const char *linkURL,
                                     symbol *key, const char *dontShowText)
{
    title_ = text_of(title);
    text_ = text_of(text);
    const bool hide = text_.isEmpty() || preference_set(key);
    if (hide) {
        link_.reset();
        url_.reset();
        key_ = nullptr;
        check_.reset();
    } else {
        setDontShowAgain(key, text_of(dontShowText));
        const juce::String lt = text_of(linkText), lu = text_of(linkURL);
        if (lt.isNotEmpty() || lu.isNotEmpty()) {
            addHyperLink(lt, lu);
        } else {
            link_.reset(); /* not the link of the message before */
            url_.reset();
        }
    }
    repaint();
    return hide;
}

void MessageBarComponent::setDontShowAgain(symbol *key, const juce::String &text)
{
    // Changed before the check for an existing box, so a box that is kept stores its next click
    // under the new key.
    key_ = key;
    if (!key) {
        check_.reset();
        return;
    }
    if (check_)
        return;
    check_ = std::make_unique<CheckBoxToggleButton>(text.isNotEmpty() ? text
                                                                      : juce::String::fromUTF8(str_tr("Don't show again")));
    check_->setColourName(gensym("inspector_disabled_text"));
    check_->setFont(font_);
    addAndMakeVisible(*check_);
    check_->addListener(this);
    resized();
}

// Assigning the new link deletes the one before, so the bar has at most one.
void MessageBarComponent::addHyperLink(const juce::String &text, const juce::String &url)
{
    url_ = std::make_unique<juce::URL>(url);
    link_ = std::make_unique<VekHyperlinkButton>(text, *url_);
    addAndMakeVisible(*link_);
    link_->addListener(this);
    resized();
}

int MessageBarComponent::titleWidth() const { return title_.isEmpty() ? 0 : font_.getStringWidth(title_); }

int MessageBarComponent::colonWidth() const { return font_.getStringWidth(":"); }

int MessageBarComponent::textWidth() const { return font_.getStringWidth(text_); }

int MessageBarComponent::hyperLinkWidth() const
{
    const int titled = title_.isEmpty() ? 0 : titleWidth() + colonWidth();
    // With a title of 60, a colon of 4 and a text of 200 the sum is 264, and resized() puts the
    // link at 294, just after the text, which paint() ends at 280. In a bar 250 wide the result is
    // limited to 214.
    return std::min(textWidth() + titled, getWidth() - 36);
}

bool MessageBarComponent::inClearArea(juce::Point<int> p) const
{
    // In a bar 600 by 26 the area begins at x = 574.
    return p.x >= getWidth() - getHeight() && p.y >= 0 && p.y < getHeight();
}

void MessageBarComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(255, 242, 182), 0, 0, juce::Colour(250, 231, 147), 0, (float)h, false));
    g.fillAll();
    g.setColour(juce::Colours::black);
    if (title_.isNotEmpty()) {
        const juce::Font underlined = font_.withStyle(juce::Font::underlined);
        g.setFont(underlined);
        g.drawText(title_, 10, 0, w - h, h, juce::Justification::centredLeft, true);
        g.setFont(font_);
        // The colon is drawn separately in the plain font, so the underline ends with the title.
        g.drawText(":", 10 + underlined.getStringWidth(title_), 0, 100, h, juce::Justification::centredLeft, true);
    }
    const int x = titleWidth() + colonWidth() + 16;
    // The text leaves 22 pixels at the right for the clear button, so this test ensures that it
    // has at least one pixel of width.
    if (w - x >= 23) {
        g.setFont(font_);
        g.drawText(text_, x, 0, w - x - 22, h, juce::Justification::centredLeft, true);
    }
    // At height 26, y0 is 7 and x0 is w - 19, which leaves the 12-pixel circle 7 pixels from the
    // top, bottom and right edges.
    int y0 = h / 2 - 6;
    int x0 = w - (y0 + 12);
    // Shifting the circle by one pixel shows it as pressed.
    if (highlighted_) {
        ++x0;
        ++y0;
    }
    g.setColour(juce::Colour(0xFF808080));
    g.fillEllipse((float)x0, (float)y0, 12.0f, 12.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine((float)x0 + 3, (float)y0 + 3, (float)x0 + 9, (float)y0 + 9, 1.5f);
    g.drawLine((float)x0 + 3, (float)y0 + 9, (float)x0 + 9, (float)y0 + 3, 1.5f);
    g.setColour(juce::Colour(182, 186, 192));
    g.drawHorizontalLine(h - 1, 0.0f, (float)w);
}

void MessageBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (link_) {
        const juce::Font underlined = font_.withStyle(juce::Font::underlined);
        link_->setFont(underlined, false, juce::Justification::centred);
        link_->setBounds(hyperLinkWidth() + 30, 0, underlined.getStringWidth(link_->getButtonText()) + 3, h);
    }
    if (check_) {
        const int c = font_.getStringWidth(check_->getButtonText()) + (int)(check_->getFont().getHeight() - 1 + 8);
        // This is the left edge of the clear circle as in paint(): 600 by 26 gives 581. A check
        // box 130 wide then starts at 581 - 130 - 12 = 439.
        const int x = (int)(w - (h * 0.5 - 6 + 12)) + (highlighted_ ? 1 : 0);
        check_->setBounds(x - c - 12, 0, c, h);
        // The check box gives way to the message: with title, colon and text totalling 264 and a
        // box of 130, it shows only in a bar wider than 442.
        check_->setVisible(w > c + (titleWidth() + colonWidth() + textWidth() + 12) + 36);
    }
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e)
{
    if (inClearArea(e.getPosition())) {
        pressed_ = highlighted_ = true;
        repaint();
        return;
    }
    juce::Component::SafePointer<MessageBarComponent> self(this);
    // Going backwards by index lets a listener remove itself without another being skipped. The
    // size is tested again because a call may shorten the list by more than one.
    for (size_t i = listeners_.size(); i-- > 0 && self;)
        if (i < listeners_.size())
            listeners_[i]->messageBarClicked(this);
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Only a press that began in the clear area is followed. Dragging out drops the highlight and
    // dragging back restores it, with a repaint only on a change.
    if (!pressed_)
        return;
    const bool inside = inClearArea(e.getPosition());
    if (inside != highlighted_) {
        highlighted_ = inside;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &)
{
    juce::Component::SafePointer<MessageBarComponent> self(this);
    if (pressed_ && highlighted_) {
        // Reset before the calls, because the bar may no longer exist after them.
        highlighted_ = false;
        for (size_t i = listeners_.size(); i-- > 0 && self;)
            if (i < listeners_.size())
                listeners_[i]->messageBarClearButtonClicked(this);
    }
    // Once a listener has deleted the bar, no member may be touched.
    if (!self)
        return;
    pressed_ = false;
    repaint();
}

void MessageBarComponent::buttonClicked(juce::Button *b)
{
    if (b == check_.get()) {
        // Unticking stores 0, which lets the message appear again. The listeners are not told
        // about the check box.
        if (_dictionary *prefs = simpleprefs_dictionary(); prefs && key_)
            dictionary_appendlong(prefs, key_, (t_atom_long)(unsigned char)(check_->getToggleState() ? 1 : 0));
        return;
    }
    if (b != link_.get())
        return;
    juce::Component::SafePointer<MessageBarComponent> self(this);
    for (size_t i = listeners_.size(); i-- > 0 && self;)
        if (i < listeners_.size())
            listeners_[i]->messageBarLinkButtonClicked(this, b);
}
