/* The browser client of one page: a view of the engine program, shared by
 * the web view box and every component that shows the page. The engine's
 * events reach the owner object as its private messages ("onloadstart",
 * "onloadend", "onaddresschange", "ontitlechange", "vekurlcallback",
 * "ongotfocus"), script dialogs become the application's questions, and
 * the components hear of new snapshots and of the window to embed. A page
 * whose engine program ended has no browser until its next load. Main
 * thread only. */
#ifndef VEK_WEB_CLIENT_CLIENT_H
#define VEK_WEB_CLIENT_CLIENT_H
#include "kernel/vek.h"
#include "web/client/browserhost.h"
#include "web/client/renderhandler.h"
#include "web/protocol/protocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

/* Where an offscreen page's drop-down is shown: under the element (screen
 * coordinates), moved left as far as a menu of the given width needs to
 * stay inside bounds, never past their left side. */
juce::Rectangle<int> vek_dropdown_area(juce::Rectangle<int> element, int menuWidth, juce::Rectangle<int> bounds);

class VekPageDispatcher;

class VekCefClient : public juce::ReferenceCountedObject {
public:
    /* A render handler takes the offscreen page's paints and gives its
     * view's size in place of the snapshot and the showers. */
    explicit VekCefClient(object *owner, VekCefRenderHandler::Ptr renderHandler = nullptr);
    ~VekCefClient() override;

    /* The owner, read and cleared under the client's lock. */
    object *getOwner();
    void clearOwner();

    bool hasBrowser() const { return view_ != 0; }
    /* The engine's host of the browser, null without one. */
    vekcef::BrowserHost *getHost() { return view_ ? host_.get() : nullptr; }
    VekCefRenderHandler *getRenderHandler() const { return renderHandler_.get(); }
    /* Makes the page's view in the engine: window is the X window to embed
     * into (on screen), 0 offscreen. */
    bool createBrowser(unsigned long window, int width, int height, const std::string &url);
    void closeBrowser();
    void setOffscreen(bool offscreen, bool transparent);
    bool isOffscreen() const { return offscreen_; }
    int mode() const { return offscreen_ ? (transparent_ ? 2 : 0) : 1; }

    void loadUrl(const std::string &url);
    void goBack();
    void goForward();
    void reload();
    void executeJavaScript(const std::string &code);
    void find(const std::string &text, bool forward, bool matchCase, bool findNext);
    void stopFinding(bool clearSelection);
    void editCommand(vekweb::EditCommand command);
    bool canGoBack() const { return canBack_; }
    bool canGoForward() const { return canForward_; }
    const std::string &currentUrl() const { return url_; }

    /* Size and input of the page. */
    void resize(int width, int height);
    void mouse(vekweb::MouseAction action, double x, double y, int button, int clicks, int modifiers);
    void wheel(double x, double y, double dx, double dy, int modifiers);
    void key(bool down, int keysym, int keycode, int modifiers, const std::string &text);
    void focus(bool on);

    /* The last offscreen snapshot, and the components repainted by each. */
    const juce::Image &snapshot() const { return snapshot_; }
    void addShower(juce::Component *c);
    void removeShower(juce::Component *c);

    /* The page's vek object: its requests' dispatcher, messages to it, a
     * call of a global function of the page (its return value goes to the
     * owner's owner as "retval" with the call id), and the file-list text
     * of the last file drag into the page. */
    VekPageDispatcher &pageDispatcher();
    void sendPageMessage(const std::string &name, vekweb::Value entries);
    void callPageFunction(int32_t id, symbol *name, long argc, atom *argv);
    std::string &draggedFiles() { return draggedFiles_; }
    /* A message for the page's script bindings (every frame's). */
    void sendToPage(const std::string &name, vekweb::Value args);
    /* A box message for the page's handlers; nothing without a browser. */
    void onAnything(symbol *s, long argc, const atom *argv);

    /* From the engine. */
    void received(const vekweb::Message &m);
    void helperEnded();

private:
    void send(vekweb::Kind kind, std::vector<vekweb::Value> args = {});
    void tell(const char *msg, const std::string &text);
    void takeSnapshot(const vekweb::Message &m);
    void paint(const vekweb::Message &m, const char *pixels);
    void dialog(const vekweb::Message &m);
    void optionMenu(const vekweb::Message &m);

    std::mutex lock_;
    object *owner_;
    VekCefRenderHandler::Ptr renderHandler_;
    std::unique_ptr<vekcef::BrowserHost> host_;
    uint32_t view_ = 0;
    bool offscreen_ = false, transparent_ = false;
    bool canBack_ = false, canForward_ = false;
    unsigned long window_ = 0;
    int width_ = 320, height_ = 240;
    std::string url_;
    std::string draggedFiles_;
    std::unique_ptr<VekPageDispatcher> dispatcher_;
    juce::Image snapshot_;
    std::vector<juce::Component::SafePointer<juce::Component>> showers_;
};

#endif
