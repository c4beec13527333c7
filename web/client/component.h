/* The component that shows a page in one patcher view: on screen, the
 * engine's window embedded with XEmbed; offscreen, the page's snapshots
 * painted (mode 2 over a transparent background) with clicks, wheel and
 * keys passed to the page, Ctrl combinations left to the menus; files
 * dragged in are named to the page's vek object. The view
 * owns it; the box forgets it when it goes. Main thread only. */
#ifndef VEK_WEB_CLIENT_COMPONENT_H
#define VEK_WEB_CLIENT_COMPONENT_H
#include "kernel/vek.h"
#include "web/client/client.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>

class CefComponent : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     private juce::ComponentMovementWatcher {
public:
    CefComponent(VekCefClient *client, object *view);
    ~CefComponent() override;

    void setOffscreen(bool offscreen, bool transparent);
    /* Loads the page, making the browser first when there is none. */
    void loadUrl(const std::string &url);
    /* The X window an on-screen page is embedded into. */
    unsigned long nativeWindow();
    object *patcherView() const { return view_; }
    void forgetBox();

    /* Engine key values of a key press: the X keysym and the modifier bits. */
    static int keysymOf(const juce::KeyPress &key);
    static int modifiersOf(const juce::ModifierKeys &mods);

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    /* A drag of files entering the page leaves its file-list text with
     * the client, for the page to ask for. */
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

private:
    /* The embedded window follows the component on the screen and leaves
     * it while the component is not showing: the toolkit's embedding
     * follows neither. */
    void componentMovedOrResized(bool, bool) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void placeSocket();
    void mouse(vekweb::MouseAction action, const juce::MouseEvent &e);

    juce::ReferenceCountedObjectPtr<VekCefClient> client_;
    object *view_;
    bool offscreen_ = false, transparent_ = false;
    std::unique_ptr<juce::XEmbedComponent> socket_;
};

#endif
