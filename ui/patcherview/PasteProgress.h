/* The progress of a long paste into a patcher window: once the paste has
 * run for a moment, a small panel over the window shows a bar and Cancel;
 * Escape cancels too. The paste runs on the main thread; as it reports, the
 * panel runs the message loop briefly so that it paints and hears its
 * button and keys, and it holds the window modal meanwhile so that no
 * other edit reaches the patcher before the paste ends. */
#ifndef VEK_UI_PATCHERVIEW_PASTEPROGRESS_H
#define VEK_UI_PATCHERVIEW_PASTEPROGRESS_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PasteProgressPanel : public juce::Component {
public:
    PasteProgressPanel();
    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    double value = 0;
    bool cancelled = false;

private:
    juce::Label label_;
    juce::ProgressBar bar_;
    juce::TextButton cancel_;
};

/* One paste's progress over the window of a component; the clipboard
 * pastes report to it while it is the controller's paste progress. */
class PasteProgress {
public:
    explicit PasteProgress(juce::Component *over, int delayMs = 250);
    ~PasteProgress();
    /* jpatcher_pasteprogress_fn: non-zero once cancelled. */
    static long report(void *progress, long done, long total);
    PasteProgressPanel *getPanel() const { return panel_.get(); }

private:
    juce::Component::SafePointer<juce::Component> over_;
    juce::uint32 start_, last_;
    int delay_;
    std::unique_ptr<PasteProgressPanel> panel_;
};

#endif
