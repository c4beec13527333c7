/* The progress bar of a patcher window's bottom toolbar: a value from 0 to
 * 1 and an optional interface colour name, painted as the toolbar's
 * progress strip. It repaints only when what it shows changes, so a
 * running task may report every step without costing a paint each. */
#ifndef VEK_UI_PATCHERVIEW_PATCHERTOOLBARPROGRESSBAR_H
#define VEK_UI_PATCHERVIEW_PATCHERTOOLBARPROGRESSBAR_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherToolbarProgressBar : public juce::Component {
public:
    /* Clamped to 0..1; repaints when the stored value changes. */
    void setProgress(double value);
    double getProgress() const { return progress_; }
    /* Null or empty for the default colours; repaints when it changes. */
    void setColourName(symbol *name);
    symbol *getColourName() const { return colour_; }
    /* How many repaints the bar asked for (tests). */
    int getRepaintCount() const { return repaints_; }

    void paint(juce::Graphics &g) override;

private:
    void changed();
    double progress_ = 0;
    symbol *colour_ = nullptr;
    int repaints_ = 0;
};

#endif
