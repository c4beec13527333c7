/* Hides the mouse cursor while the user types and shows it again once the
 * mouse has moved more than 3 pixels (straight-line) from where it was
 * hidden, or at once on a press or drag. One instance, made on first use
 * and deleted by the toolkit at shutdown (showing the cursor if hidden). */
#ifndef VEK_UI_WIDGETS_MOUSEHIDER_H
#define VEK_UI_WIDGETS_MOUSEHIDER_H
#include <juce_gui_basics/juce_gui_basics.h>

class MouseHider : public juce::MouseListener, public juce::Timer, public juce::DeletedAtShutdown {
public:
    static MouseHider *getInstance();
    ~MouseHider() override;

    /* Nothing while hidden already. */
    void hideUntilMouseMoves();
    bool isHidden() const { return hidden_; }

    void mouseMove(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void timerCallback() override;

private:
    MouseHider() = default;
    void unhide();
    void unhideIfMoved();

    bool hidden_ = false;
    juce::Point<float> at_;
};
#endif
