/* The magnifier: one round window floating over the application that shows
 * the patcher under the mouse (or under itself) at twice the size, through
 * a second view of that patcher. Lock, presentation and selection are
 * copied between the two views. The application object "vek" toggles it
 * with "magnifier". */
#ifndef VEK_UI_MAGNIFIER_MAGNIFIER_H
#define VEK_UI_MAGNIFIER_MAGNIFIER_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* The registration step: "magnifier" on the class of "vek". */
VEK_API void vekmagnifier_register(void);
VEK_API void magnifier_initclass(void);
VEK_API void magnifier_toggle(void);
VEK_API void magnifier_shutdown(void);
VEK_END_C

#ifdef __cplusplus
#include <juce_gui_basics/juce_gui_basics.h>

class ClippedToPathComponent;
class PatcherComponent;

class SettingsButtonComponentListener {
public:
    virtual ~SettingsButtonComponentListener() = default;
    virtual void settingsButtonClicked() = 0;
};

/* The small triangle that opens the magnifier's mode menu. */
class SettingsButtonComponent : public juce::Component {
public:
    explicit SettingsButtonComponent(SettingsButtonComponentListener *listener) : listener_(listener) {}
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    SettingsButtonComponentListener *listener_;
};

class PatcherMagnifierComponent : public juce::Component, public SettingsButtonComponentListener {
public:
    explicit PatcherMagnifierComponent(object *magnifier);
    ~PatcherMagnifierComponent() override;

    void toggle();
    /* Copies one of the shared attributes from one view to the other. */
    void synchronizeAttr(symbol *name, bool fromSource);
    void updateWithScreenPosition(juce::Point<int> p);
    /* The deepest component at a screen point, the magnifier and its
     * content left out; null for none. */
    juce::Component *findComponentAt(const juce::Point<int> &p);
    void createPatcherview();
    void centerMagnifierOnPosition(juce::Point<int> p);
    void releaseViews();

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void settingsButtonClicked() override;

    /* For tests: the mode (1 under the cursor, 2 with Option held, 3 under
     * the lens), the source canvas, the magnifying view, the button. */
    int getMode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    PatcherComponent *getSourceCanvas() const { return sourceCanvas_; }
    object *getMagnifyingView() const { return magnifyingView_; }
    SettingsButtonComponent &getSettingsButton() { return *settings_; }

private:
    bool follows(const juce::MouseEvent &e) const;
    juce::Point<int> centre() const;
    std::vector<symbol *> synchronised_;
    object *magnifier_;
    int mode_ = 1;
    std::unique_ptr<SettingsButtonComponent> settings_;
    std::unique_ptr<ClippedToPathComponent> holder_;
    float thickness_ = 5.0f;
    juce::Path handle_, circle_;
    juce::Point<int> dragStart_;
    PatcherComponent *sourceCanvas_ = nullptr;
    object *sourceView_ = nullptr;
    object *magnifyingView_ = nullptr;
    bool ignoreDrag_ = false;
    bool menuShowing_ = false;
};

/* The one magnifier's component, null before the first toggle. */
PatcherMagnifierComponent *magnifier_component(void);
#endif
#endif
