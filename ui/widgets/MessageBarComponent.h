/* The strip at the top of a patcher window that shows an error that must
 * not go unnoticed: the name of the object that raised it, the message, an
 * optional link, an optional "Don't show again" check box and a round
 * clear button at the right end. The window frame fills and shows it and
 * listens to it.
 *
 * The link is a VekHyperlinkButton: a web link opens in the browser, and
 * every click reaches the bar's listeners, which decide what other links
 * do. Ticking the check box
 * stores 1 under the message's simple-preference key, and a message whose
 * key holds a non-zero preference is not shown again. The clear button
 * counts as clicked only when the press and the release are both inside
 * its area (the bar's right end, as wide as the bar is high). */
#ifndef VEK_UI_WIDGETS_MESSAGEBARCOMPONENT_H
#define VEK_UI_WIDGETS_MESSAGEBARCOMPONENT_H
#include "kernel/vek.h"

#include "ui/widgets/VekHyperlinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class CheckBoxToggleButton;
class MessageBarComponent;

class MessageBarComponentListener {
public:
    virtual ~MessageBarComponentListener() = default;
    /* A click outside the clear area. */
    virtual void messageBarClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarClearButtonClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *link) = 0;
};

class MessageBarComponent : public juce::Component, public juce::TooltipClient, public juce::Button::Listener {
public:
    static constexpr int defaultHeight = 26;
    /* Texts from patchers and externals are cut to this many bytes. */
    static constexpr size_t maxTextBytes = 2048;

    MessageBarComponent();
    ~MessageBarComponent() override;

    /* Listeners are told from the last added to the first. */
    void addListener(MessageBarComponentListener *l);
    void removeListener(MessageBarComponentListener *l);

    /* True when the bar should not show: an empty text, or a key whose
     * simple preference is non-zero (then link, key and check box go). A
     * shown message gets the check box when it has a key and a link when
     * linkText or linkURL is given, and loses a link left by an earlier
     * message otherwise. */
    bool setMessage(const char *title, const char *text, const char *linkText, const char *linkURL, symbol *key,
                    const char *dontShowText);
    /* A null key removes the check box; otherwise one is made (labelled
     * text, or "Don't show again") unless there is one. */
    void setDontShowAgain(symbol *key, const juce::String &text);
    void addHyperLink(const juce::String &text, const juce::String &url);
    int hyperLinkWidth() const;

    const juce::String &getTitle() const { return title_; }
    const juce::String &getText() const { return text_; }
    juce::Button *getLinkButton() const;
    CheckBoxToggleButton *getCheckBox() const { return check_.get(); }
    const juce::URL *getLinkURL() const { return url_.get(); }
    symbol *getPreferenceKey() const { return key_; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    juce::String getTooltip() override { return {}; }
    void buttonClicked(juce::Button *b) override;

private:
    bool inClearArea(juce::Point<int> p) const;
    /* Widths in the bar's font: the title and ":" (0 without a title), the text. */
    int titleWidth() const;
    int colonWidth() const;
    int textWidth() const;

    std::vector<MessageBarComponentListener *> listeners_;
    juce::String title_, text_;
    juce::Font font_;
    bool pressed_ = false, highlighted_ = false;
    std::unique_ptr<juce::URL> url_;
    std::unique_ptr<VekHyperlinkButton> link_;
    std::unique_ptr<CheckBoxToggleButton> check_;
    symbol *key_ = nullptr;
};
#endif
