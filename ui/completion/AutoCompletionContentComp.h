/* The completion popup's list holder: the sectioned list box of
 * completions over an optional help area 60 pixels high at the bottom. The
 * help area shows marked-up text, which this system cannot draw yet, so
 * the popup makes the holder without one. It never takes the keyboard
 * focus. Main thread only. */
#ifndef VEK_UI_COMPLETION_AUTOCOMPLETIONCONTENTCOMP_H
#define VEK_UI_COMPLETION_AUTOCOMPLETIONCONTENTCOMP_H
#include "ui/dataview/HierarchicalListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutoCompletionComponent;

class AutoCompletionContentComp : public juce::Component {
public:
    static constexpr int helpHeight = 60;

    /* Takes the list box; with help, leaves the bottom for the help area. */
    AutoCompletionContentComp(HierarchicalListBox *list, AutoCompletionComponent *owner, bool help);
    ~AutoCompletionContentComp() override;

    HierarchicalListBox *getList() const { return list_.get(); }
    AutoCompletionComponent *getOwner() const { return owner_; }
    bool hasHelpArea() const { return help_; }

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    std::unique_ptr<HierarchicalListBox> list_;
    AutoCompletionComponent *owner_;
    bool help_;
};

#endif
