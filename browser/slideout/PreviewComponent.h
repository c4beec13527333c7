/* The preview a category owner hands to a results row: the row sets the
 * component's ID to its file name, then calls initializePreview. */
#ifndef VEK_BROWSER_SLIDEOUT_PREVIEWCOMPONENT_H
#define VEK_BROWSER_SLIDEOUT_PREVIEWCOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class PreviewComponent : public juce::Component {
public:
    /* Returns the preview to rest for the row it now shows. */
    virtual void initializePreview() = 0;
};
#endif
