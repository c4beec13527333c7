/* The on-screen part of a code box in one view: a frame in the box's
 * background colour with the caption in its header, the code editor inside
 * and a compile icon in the bottom-left corner; inside a sidebar only the
 * editor. Clicks on the frame go to the box's own component (moving and
 * selecting it); a click on the icon or Ctrl+Return compiles. */
#ifndef VEK_EDITORS_CODEBOX_CODEBOXCOMPONENT_H
#define VEK_EDITORS_CODEBOX_CODEBOXCOMPONENT_H
#include "editors/code/JedTextEditor.h"

#include <memory>

class CodeBoxComponent : public juce::Component, public JedCodeEditorComponent::JedListener {
public:
    CodeBoxComponent(object *box, bool withIcon);
    ~CodeBoxComponent() override;

    JedTextEditor &getTextEditor() { return *editor_; }
    JedCodeEditorComponent &getCodeEditor() { return editor_->getCodeEditor(); }
    void setMargin(int m) { margin_ = m; }
    void setInsideSidebar(bool inside) { insideSidebar_ = inside; }
    bool hasIcon() const { return icon_; }
    /* Whether a point is on the compile icon. */
    bool inIconArea(juce::Point<float> p) const;

    void evaluate() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    object *box_;
    std::unique_ptr<JedTextEditor> editor_;
    int margin_ = 4;
    bool insideSidebar_ = false, icon_, hover_ = false, pressed_ = false, forwarding_ = false;
};
#endif
