/* Every box component's listener for the box listeners of its patcher
 * (jpatcher_addboxlistener): it turns the mouse events of the box
 * component and all its children into "boxmousedown", "boxmousedrag",
 * "boxmouseup", "boxmousemove", "boxmouseenter" and "boxmouseleave" (box,
 * view, point from the box's top-left corner in patcher units, kernel
 * modifier bits). Moving between the box and its children reports no
 * leave and no second enter. */
#ifndef VEK_UI_PATCHERVIEW_BOXCOMPONENTMOUSELISTENER_H
#define VEK_UI_PATCHERVIEW_BOXCOMPONENTMOUSELISTENER_H
#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;

class BoxComponentMouseListener : public juce::MouseListener {
public:
    /* Listens to component (the box component when null) and its children. */
    BoxComponentMouseListener(BoxComponent *box, juce::Component *component = nullptr);
    ~BoxComponentMouseListener() override;

    void mouseMove(const juce::MouseEvent &e) override { send(e, "boxmousemove"); }
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override { send(e, "boxmousedown"); }
    void mouseDrag(const juce::MouseEvent &e) override { send(e, "boxmousedrag"); }
    void mouseUp(const juce::MouseEvent &e) override { send(e, "boxmouseup"); }

private:
    void send(const juce::MouseEvent &e, const char *message);

    BoxComponent *box_;
    juce::WeakReference<juce::Component> watched_;
    bool entered_ = false;
};
#endif
