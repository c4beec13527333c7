/* the toolkit's X connection, to flush the embedding window to the server */
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "web/client/component.h"
#include "web/client/dispatcher.h"

#include <cmath>

// The client is stored before the body runs because setSize calls resized() at once, which hands
// the 320 by 240 size on to it. No socket exists yet: setOffscreen makes it for an on-screen page.
CefComponent::CefComponent(VekCefClient *client, object *view)
    : juce::ComponentMovementWatcher(this), client_(client), view_(view)
{
    setWantsKeyboardFocus(true);
    setSize(320, 240);
    if (client_)
        client_->addShower(this);
}

CefComponent::~CefComponent()
{
    if (client_)
        client_->removeShower(this);
}

// Once the reference is gone, each later use of client_ finds null, so loads, input and painted
// snapshots stop while the view keeps the component.
void CefComponent::forgetBox()
{
    if (client_)
        client_->removeShower(this);
    client_ = nullptr;
}

void CefComponent::setOffscreen(bool offscreen, bool transparent)
{
    // Both flags start false, so a first call for a plain on-screen page changes neither. The
    // missing socket counts as a change, or the call would return before making one.
    const bool changed = offscreen != offscreen_ || transparent != transparent_ || (!offscreen && !socket_);
    offscreen_ = offscreen;
    transparent_ = transparent;
    setOpaque(!transparent);
    if (!changed)
        return;
    if (offscreen) {
        socket_.reset();
    } else if (!socket_) {
        // The socket accepts the keyboard focus, and the embedded window may not resize it: its
        // size comes from this component. It must exist before the reload below, which asks for
        // its window id.
        socket_ = std::make_unique<juce::XEmbedComponent>(true, false);
        socket_->setBounds(getLocalBounds());
        placeSocket();
    }
    /* the page is made again in the new mode */
    if (client_) {
        // Read before the mode switch, which may close the browser. The page is loaded again only
        // if there was a browser, it is now gone and an address is known; a client that never had
        // one stays without.
        const bool had = client_->hasBrowser();
        client_->setOffscreen(offscreen, transparent);
        if (had && !client_->hasBrowser() && !client_->currentUrl().empty())
            loadUrl(client_->currentUrl());
    }
    repaint();
}

/* The socket's window is made on the toolkit's connection, whose requests
 * wait in its buffer: synced, so that the engine program, handed the id on
 * a connection of its own, finds the window on the server. */
unsigned long CefComponent::nativeWindow()
{
    if (!socket_)
        return 0;
    juce::XWindowSystem *windows = juce::XWindowSystem::getInstanceWithoutCreating();
    // False leaves the events already queued in place for the toolkit to handle.
    if (::Display *d = windows ? windows->getDisplay() : nullptr)
        juce::X11Symbols::getInstance()->xSync(d, False);
    return socket_->getHostWindowID();
}

void CefComponent::loadUrl(const std::string &url)
{
    if (!client_)
        return;
    // A live browser only changes its address. A new one also needs its window and size, with
    // window 0 standing for offscreen.
    if (client_->hasBrowser())
        client_->loadUrl(url);
    else
        client_->createBrowser(offscreen_ ? 0 : nativeWindow(), getWidth(), getHeight(), url);
}

void CefComponent::placeSocket()
{
    if (!socket_)
        return;
    const bool showing = isShowing();
    if (showing && socket_->getParentComponent() != this) {
        addAndMakeVisible(*socket_);
        socket_->setBounds(getLocalBounds());
    } else if (!showing && socket_->getParentComponent() == this) {
        // Only the parent link is cut. socket_ still owns the socket, so it can be added again
        // when the component next shows.
        removeChildComponent(socket_.get());
    }
    if (showing)
        socket_->updateEmbeddedBounds();
}

void CefComponent::componentMovedOrResized(bool, bool)
{
    if (socket_ && socket_->getParentComponent() == this)
        socket_->updateEmbeddedBounds();
}

void CefComponent::componentPeerChanged() { placeSocket(); }
void CefComponent::componentVisibilityChanged() { placeSocket(); }

void CefComponent::paint(juce::Graphics &g)
{
    if (!offscreen_)
        return;
    if (!transparent_)
        g.fillAll(juce::Colours::white);
    // Drawn unscaled from the top left, so a snapshot older than the last resize is not stretched:
    // one of 320 by 240 in a 400 by 300 component leaves a strip at the right and bottom until the
    // next arrives.
    if (client_ && client_->snapshot().isValid())
        g.drawImage(client_->snapshot(), getLocalBounds().toFloat(),
                    juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop | juce::RectanglePlacement::doNotResize);
}

void CefComponent::resized()
{
    if (socket_)
        socket_->setBounds(getLocalBounds());
    if (client_)
        client_->resize(getWidth(), getHeight());
}

int CefComponent::modifiersOf(const juce::ModifierKeys &mods)
{
    return (mods.isShiftDown() ? vekweb::ModShift : 0) | (mods.isCtrlDown() ? vekweb::ModControl : 0) |
           (mods.isAltDown() ? vekweb::ModAlt : 0);
}

void CefComponent::mouse(vekweb::MouseAction action, const juce::MouseEvent &e)
{
    if (!offscreen_ || !client_)
        return;
    // Right wins over middle, and the rest is 1, even a move with no button held.
    const int button = e.mods.isRightButtonDown() ? 3 : e.mods.isMiddleButtonDown() ? 2 : 1;
    client_->mouse(action, e.position.x, e.position.y, button, e.getNumberOfClicks(), modifiersOf(e.mods));
}

void CefComponent::mouseDown(const juce::MouseEvent &e)
{
    // Only an offscreen page needs the component's own focus, since its keys arrive through
    // keyPressed.
    if (offscreen_)
        grabKeyboardFocus();
    mouse(vekweb::MouseAction::Down, e);
}

void CefComponent::mouseUp(const juce::MouseEvent &e) { mouse(vekweb::MouseAction::Up, e); }
void CefComponent::mouseMove(const juce::MouseEvent &e) { mouse(vekweb::MouseAction::Move, e); }
void CefComponent::mouseDrag(const juce::MouseEvent &e) { mouse(vekweb::MouseAction::Move, e); }
void CefComponent::mouseExit(const juce::MouseEvent &e) { mouse(vekweb::MouseAction::Leave, e); }

void CefComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w)
{
    if (!offscreen_ || !client_)
        return;
    /* the toolkit gives about 0.2 a notch, upwards positive; the page takes lines, downwards positive */
    const double notch = 50.0 / 256.0;
    // Dividing by the notch gives notches, and each is three lines: one notch up, deltaY
    // 0.1953125, becomes -3.
    client_->wheel(e.position.x, e.position.y, -w.deltaX / notch * 3.0, -w.deltaY / notch * 3.0, modifiersOf(e.mods));
}

int CefComponent::keysymOf(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    // The low byte of such a code is that of the X keysym: the left arrow, 0x10000051, becomes
    // 0xff51.
    if (code & 0x10000000)   // the toolkit's mark of a key that is no character
        return 0xff00 | (code & 0xff);
    // A key press without text falls back to its key code.
    const juce::juce_wchar c = key.getTextCharacter() ? key.getTextCharacter() : (juce::juce_wchar)code;
    // These have keysyms in the 0xff00 page, not their character values: Return, 13, becomes
    // 0xff0d and Backspace, 8, becomes 0xff08.
    if (c == 8 || c == 9 || c == 13 || c == 27 || c == 127)
        return 0xff00 | (int)c;
    // Latin-1 characters are their own keysyms, 'a' being 0x61; others carry the Unicode mark, so
    // U+20AC becomes 0x10020ac.
    return c < 0x100 ? (int)c : 0x1000000 | (int)c;
}

bool CefComponent::keyPressed(const juce::KeyPress &key)
{
    if (!offscreen_ || !client_)
        return false;
    if (key.getModifiers().isCtrlDown())
        return false;   // the menus' keys
    const int keysym = keysymOf(key), mods = modifiersOf(key.getModifiers());
    const juce::juce_wchar c = key.getTextCharacter();
    // Control characters and a missing character give no text; the keysym alone tells the page of
    // them.
    const std::string text = c >= 32 && c != 127 ? juce::String::charToString(c).toStdString() : std::string();
    // The toolkit reports a press here without its release, so both are sent together, or the page
    // would see the key held down. A KeyPress has no X keycode, hence the 0.
    client_->key(true, keysym, 0, mods, text);
    client_->key(false, keysym, 0, mods, {});
    return true;
}

/* On screen the keys belong to the embedded window: the socket takes the
 * focus, and with it the X input focus goes to the page. */
void CefComponent::focusGained(FocusChangeType)
{
    if (!offscreen_ && socket_ && socket_->isShowing())
        socket_->grabKeyboardFocus();
    else if (offscreen_ && client_)
        client_->focus(true);
}

void CefComponent::focusLost(FocusChangeType)
{
    if (offscreen_ && client_)
        client_->focus(false);
}

bool CefComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    return !files.isEmpty();
}

void CefComponent::fileDragEnter(const juce::StringArray &files, int, int)
{
    if (!client_)
        return;
    std::vector<std::string> names;
    for (const juce::String &f : files)
        names.push_back(f.toStdString());
    // Replaces the text of any earlier drag. It is stored on entry, so filesDropped has nothing
    // left to do.
    client_->draggedFiles() = vek_page_dragtext(names);
}

void CefComponent::filesDropped(const juce::StringArray &, int, int) {}
