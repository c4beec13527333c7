/* The completion popup's description pane: the description laid out as
 * markup, where a class name marked "o" links to the class's reference
 * page. The markup layer lies beside this one and is reached through its
 * kernel interface; without it the pane shows the text as it is. Main
 * thread only. */
#ifndef VEK_UI_COMPLETION_DESCRIPTIONPANE_H
#define VEK_UI_COMPLETION_DESCRIPTIONPANE_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DescriptionPane : public juce::Component {
public:
    DescriptionPane();
    ~DescriptionPane() override;

    void setText(const juce::String &text);
    /* The markup component, null without the markup layer. */
    juce::Component *getMarkup() const { return markup_.get(); }
    const juce::String &getText() const { return text_; }

    void resized() override;

private:
    /* One parse into the markup component; whether the text was well formed. */
    bool layOut(const juce::String &text);

    std::unique_ptr<juce::Component> markup_;
    juce::Label plain_;
    _hashtab *elements_ = nullptr;
    juce::String text_;
};

#endif
