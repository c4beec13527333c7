/*
 * Runs one web page in the engine program: calls become messages tagged with the number of the
 * client's view, and what the engine sends back arrives in received, which turns it into messages
 * to the owner, frames, dialogs, menus or page requests. A view lasts from createBrowser until
 * closeBrowser or helperEnded sets view_ to 0, and send drops whatever is sent without one.
 * HelperHost translates input events into the same calls. Frames go to the render handler if there
 * is one, otherwise into a snapshot that the showers draw. The owner is used under lock_, so
 * clearOwner waits for a message to it that is still running.
 */
#include "web/client/client.h"
#include "web/client/dispatcher.h"
#include "web/client/engine.h"
#include "web/client/vekapi_requests.h"
#include "environment/questions.h"
#include "kernel/logger.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using vekweb::Kind;
using vekweb::Value;

namespace {

/* The engine program's input from the engine's events: its buttons are
 * 1 left, 2 middle, 3 right; Command is its Control and the Control of
 * the flags its Meta (Super); a wheel step of 10 is one line, downwards
 * positive. A key press carries its text, so the character event adds
 * nothing. */
class HelperHost : public vekcef::BrowserHost {
public:
    explicit HelperHost(VekCefClient &client) : client_(client) {}

    // Flags for mouse buttons and caps lock are dropped. Shift with Command, 2 + 128, gives
    // ModShift and ModControl.
    static int modifiers(uint32_t flags)
    {
        return (flags & vekcef::ShiftDown ? vekweb::ModShift : 0) |
               (flags & vekcef::CommandDown ? vekweb::ModControl : 0) |
               (flags & vekcef::AltDown ? vekweb::ModAlt : 0) | (flags & vekcef::ControlDown ? vekweb::ModMeta : 0);
    }

    void WasResized() override
    {
        vekcef::Rect r;
        if (VekCefRenderHandler *h = client_.getRenderHandler())
            h->GetViewRect(r);
        client_.resize(r.width, r.height);
    }

    void SetFocus(bool focus) override { client_.focus(focus); }

    void SendMouseMoveEvent(const vekcef::MouseEvent &e, bool leave) override
    {
        client_.mouse(leave ? vekweb::MouseAction::Leave : vekweb::MouseAction::Move, e.x, e.y, 0, 0,
                      modifiers(e.modifiers));
    }

    void SendMouseClickEvent(const vekcef::MouseEvent &e, vekcef::MouseButton button, bool up, int clicks) override
    {
        // Any button other than right or middle goes as 1, the left.
        const int b = button == vekcef::MouseButton::Right ? 3 : button == vekcef::MouseButton::Middle ? 2 : 1;
        client_.mouse(up ? vekweb::MouseAction::Up : vekweb::MouseAction::Down, e.x, e.y, b, clicks,
                      modifiers(e.modifiers));
    }

    void SendMouseWheelEvent(const vekcef::MouseEvent &e, int dx, int dy) override
    {
        // An owner's increment of 2 arrives here as 20 and leaves as -2.0, two lines upwards.
        client_.wheel(e.x, e.y, -dx / 10.0, -dy / 10.0, modifiers(e.modifiers));
    }

    void SendKeyEvent(const vekcef::KeyEvent &e) override
    {
        // The key press before it has already sent the text, so passing this on would enter the
        // character twice.
        if (e.type == vekcef::KeyEventType::Char)
            return;
        const bool down = e.type == vekcef::KeyEventType::RawKeyDown;
        const char32_t c = e.character;
        std::string text;
        // Text goes with presses only, and only for printable characters. Half of a surrogate pair
        // is no character by itself, so it gives no text.
        if (down && c >= 32 && c != 127 && (c < 0xd800 || c > 0xdfff))
            text = juce::String::charToString((juce::juce_wchar)c).toStdString();
        // Keysyms as X numbers them: Return, 13, becomes 0xff0d; characters from 32 to 255 keep
        // their value; higher ones get the Unicode prefix, so 0x20ac becomes 0x10020ac. A key
        // without a character keeps its native code.
        int keysym = e.nativeKeyCode;
        if (c == 8 || c == 9 || c == 13 || c == 27 || c == 127)
            keysym = 0xff00 | (int)c;
        else if (c >= 32)
            keysym = c < 0x100 ? (int)c : 0x1000000 | (int)c;
        client_.key(down, keysym, 0, modifiers(e.modifiers), text);
    }

private:
    // The client owns this host through host_, so the reference stays good for the host's life.
    VekCefClient &client_;
};

} // namespace

// No view is made yet; that waits for createBrowser. The render handler may be null, in which case
// takeSnapshot keeps the frames for the showers.
VekCefClient::VekCefClient(object *owner, VekCefRenderHandler::Ptr renderHandler)
    : owner_(owner), renderHandler_(std::move(renderHandler)), dispatcher_(std::make_unique<VekPageDispatcher>(this))
{
    veklogger_log(nullptr, VEKLOG_INFO, "VekCefClient::VekCefClient: this=%p\n", (void *)this);
}

VekCefClient::~VekCefClient()
{
    veklogger_log(nullptr, VEKLOG_INFO, "VekCefClient::~VekCefClient: this=%p\n", (void *)this);
    // Releases the view's number while the client still exists; without a view this does nothing.
    closeBrowser();
}

// The lock covers the read only. Calls that clearOwner must wait for are made with the lock held,
// as in tell.
object *VekCefClient::getOwner()
{
    std::lock_guard<std::mutex> guard(lock_);
    return owner_;
}

void VekCefClient::clearOwner()
{
    std::lock_guard<std::mutex> guard(lock_);
    owner_ = nullptr;
}

VekPageDispatcher &VekCefClient::pageDispatcher()
{
    return *dispatcher_;
}

void VekCefClient::sendPageMessage(const std::string &name, Value entries)
{
    send(Kind::PageMessage, {Value::string(name), std::move(entries)});
}

void VekCefClient::callPageFunction(int32_t id, symbol *name, long argc, atom *argv)
{
    // Tested here, although send would drop the message anyway, so that the lost call is logged
    // and the atoms are not converted for nothing.
    if (!view_) {
        veklogger_log(nullptr, VEKLOG_ERROR, "VekCefClient::SendMessage: m_browser is nullptr, this=%p\n", (void *)this);
        return;
    }
    // The list starts with the id and the function's name; the 2 passed with the atoms matches
    // these two entries.
    Value entries = Value::list();
    entries.append(Value::integer(id));
    entries.append(Value::string(name ? name->name : ""));
    vekweb::webvalue_setlistfromatoms(argc, argv, entries, 2);
    sendPageMessage("vek_v8_message", std::move(entries));
}

// The one gate to the engine: without a view the message is dropped silently, so most callers need
// no test of their own.
void VekCefClient::send(Kind kind, std::vector<Value> args)
{
    if (view_)
        vekcef::send(vekweb::make_message(kind, view_, std::move(args)));
}

bool VekCefClient::createBrowser(unsigned long window, int width, int height, const std::string &url)
{
    // An existing view is kept and the arguments are ignored; a new address for it goes through
    // loadUrl.
    if (view_)
        return true;
    // Nothing has been changed yet, so after a false the caller can simply try again.
    if (!vekcef::running(true))
        return false;
    window_ = offscreen_ ? 0 : window;
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    url_ = url;
    // The number must be there before CreateView is sent, since send drops messages without one. A
    // new host replaces that of an earlier view, so a host pointer must not be kept across views.
    view_ = vekcef::attach(this);
    host_ = std::make_unique<HelperHost>(*this);
    // The window number travels as a double, which holds whole numbers exactly up to 2^53, because
    // an unsigned long may not fit the integer value used for the rest.
    send(Kind::CreateView, {Value::integer(mode()), Value::real((double)window_), Value::integer(width_),
                            Value::integer(height_), Value::string(url)});
    veklogger_log(nullptr, VEKLOG_INFO, "VekCefClient::createBrowser: this=%p view=%u mode=%d\n", (void *)this,
                  view_, mode());
    return true;
}

void VekCefClient::closeBrowser()
{
    if (!view_)
        return;
    // CloseView goes out while view_ still names the view; after the number is released and
    // zeroed, send would drop it. A second call stops at the test above.
    send(Kind::CloseView);
    vekcef::release(view_);
    view_ = 0;
    canBack_ = canForward_ = false;
}

// Unlike closeBrowser this neither tells the engine nor releases the number; it only forgets the
// view, so the next createBrowser makes a new one.
void VekCefClient::helperEnded()
{
    view_ = 0;
    canBack_ = canForward_ = false;
}

void VekCefClient::setOffscreen(bool offscreen, bool transparent)
{
    // Setting the same mode again keeps the view and its snapshot; a real change drops both.
    if (offscreen == offscreen_ && transparent == transparent_)
        return;
    offscreen_ = offscreen;
    transparent_ = transparent;
    snapshot_ = {};
    if (!view_)
        return;
    /* a new mode is a new view of the page, made again by the next load */
    closeBrowser();
}

void VekCefClient::loadUrl(const std::string &url)
{
    // The address is remembered even when there is no view and the message is dropped.
    url_ = url;
    send(Kind::LoadUrl, {Value::string(url)});
}

void VekCefClient::goBack() { send(Kind::Navigate, {Value::integer((int32_t)vekweb::NavigateWhat::Back)}); }
void VekCefClient::goForward() { send(Kind::Navigate, {Value::integer((int32_t)vekweb::NavigateWhat::Forward)}); }
void VekCefClient::reload() { send(Kind::Navigate, {Value::integer((int32_t)vekweb::NavigateWhat::Reload)}); }

void VekCefClient::executeJavaScript(const std::string &code)
{
    // One counter serves all clients. The results are not matched to these numbers here: received
    // only logs failures.
    static int32_t next = 0;
    send(Kind::ExecuteScript, {Value::integer(next++), Value::string(code)});
}

void VekCefClient::find(const std::string &text, bool forward, bool matchCase, bool findNext)
{
    send(Kind::Find, {Value::string(text), Value::integer(forward), Value::integer(matchCase), Value::integer(findNext)});
}

void VekCefClient::stopFinding(bool clearSelection)
{
    send(Kind::StopFind);
    if (clearSelection)   // the engine ends the search but keeps the match selected
        executeJavaScript("window.getSelection().removeAllRanges()");
}

void VekCefClient::editCommand(vekweb::EditCommand command) { send(Kind::Edit, {Value::integer((int32_t)command)}); }

void VekCefClient::resize(int width, int height)
{
    // Raised to 1 before the comparison, so sizes of 0 and 1 count as the same and send nothing.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    send(Kind::Resize, {Value::integer(width), Value::integer(height)});
}

void VekCefClient::mouse(vekweb::MouseAction action, double x, double y, int button, int clicks, int modifiers)
{
    send(Kind::Mouse, {Value::integer((int32_t)action), Value::real(x), Value::real(y), Value::integer(button),
                       Value::integer(clicks), Value::integer(modifiers)});
}

void VekCefClient::wheel(double x, double y, double dx, double dy, int modifiers)
{
    send(Kind::Wheel, {Value::real(x), Value::real(y), Value::real(dx), Value::real(dy), Value::integer(modifiers)});
}

void VekCefClient::key(bool down, int keysym, int keycode, int modifiers, const std::string &text)
{
    send(Kind::Key, {Value::integer(down), Value::integer(keysym), Value::integer(keycode), Value::integer(modifiers),
                     Value::string(text)});
}

void VekCefClient::focus(bool on) { send(Kind::Focus, {Value::integer(on)}); }

void VekCefClient::sendToPage(const std::string &name, Value args) { send(Kind::ToPage, {Value::string(name), std::move(args)}); }

void VekCefClient::onAnything(symbol *s, long argc, const atom *argv)
{
    // Without a view send would drop the result, so the conversion of the atoms is skipped too.
    if (view_)
        sendToPage("OnAnything", vekapi_anything(s, argc, argv));
}

// An owner without a method of this name is passed over. The lock is held through the call and
// std::mutex is not recursive, so the method must not come back to getOwner, clearOwner or tell on
// the same thread.
void VekCefClient::tell(const char *msg, const std::string &text)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ && zgetfn(owner_, gensym(msg)))
        object_method(owner_, gensym(msg), text.c_str());
}

/* The snapshot's pixels, inline or in the named shared memory, checked
 * against the size they claim before any is used: copied into the
 * snapshot for the showers, or handed to the render handler as they are
 * (rows of width * 4 bytes, repacked only when the stride is wider). */
void VekCefClient::takeSnapshot(const vekweb::Message &m)
{
    // The message's values: 0 to 2 are width, height and stride, 3 to 6 the dirty rectangle, 7 the
    // inline pixels and 8 the shared memory's name.
    const int w = m.i(0), h = m.i(1), stride = m.i(2);
    // The width is limited before it is multiplied, so w * 4 cannot overflow; a negative stride
    // fails the last test.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || stride < w * 4)
        return;
    // Widened before multiplying, as a large stride times the height can pass the int range. A 100
    // by 50 frame with a stride of 400 needs 20000 bytes.
    const size_t bytes = (size_t)stride * (size_t)h;
    const std::string &name = m.s(8);
    const char *pixels = nullptr;
    // Stays MAP_FAILED for inline pixels, which is how the code below knows there is nothing to
    // unmap.
    void *mapped = MAP_FAILED;
    if (name.empty()) {
        if (m.v(7).getString().size() < bytes)
            return;
        pixels = m.v(7).getString().data();
    } else {
        // The name must have the portable form for shm_open, one slash at the start and no other:
        // "/a" passes, "a" and "/a/b" do not.
        if (name.find('/', 1) != std::string::npos || name[0] != '/')
            return;
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        struct stat st;
        if (fd < 0)
            return;
        // The object's real size is tested first, because reading mapped pages beyond its end
        // raises SIGBUS. A failed fstat, a short object and a failed mmap all leave mapped
        // unchanged and share the exit below.
        if (fstat(fd, &st) == 0 && (size_t)st.st_size >= bytes)
            mapped = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
        // The mapping stays valid after its descriptor is closed.
        close(fd);
        if (mapped == MAP_FAILED)
            return;
        pixels = (const char *)mapped;
    }
    if (renderHandler_) {
        // The pixels are unmapped right after this, so the render handler may use them only during
        // the call. The snapshot is not touched on this path.
        paint(m, pixels);
        if (mapped != MAP_FAILED)
            munmap(mapped, bytes);
        return;
    }
    // A change of size starts a new, cleared image; otherwise the old one is kept and only its
    // dirty part is overwritten.
    if (!snapshot_.isValid() || snapshot_.getWidth() != w || snapshot_.getHeight() != h)
        snapshot_ = juce::Image(juce::Image::ARGB, w, h, true);
    juce::Rectangle<int> dirty(m.i(3), m.i(4), m.i(5), m.i(6));
    // Clipping keeps the row copies inside both buffers: in a frame 100 wide, x 90 with width 20
    // becomes width 10. A rectangle with nothing left in the frame means the whole frame.
    dirty = dirty.getIntersection({0, 0, w, h});
    if (dirty.isEmpty())
        dirty = {0, 0, w, h};
    {
        // The block ends the write access to the image before the showers are asked to repaint.
        juce::Image::BitmapData out(snapshot_, juce::Image::BitmapData::writeOnly);
        for (int y = dirty.getY(); y < dirty.getBottom(); ++y)
            std::memcpy(out.getLinePointer(y) + dirty.getX() * 4, pixels + (size_t)y * stride + dirty.getX() * 4,
                        (size_t)dirty.getWidth() * 4);
    }
    if (mapped != MAP_FAILED)
        munmap(mapped, bytes);
    for (auto &c : showers_)
        if (c)
            c->repaint();
}

void VekCefClient::paint(const vekweb::Message &m, const char *pixels)
{
    const int w = m.i(0), h = m.i(1), stride = m.i(2);
    std::string packed;
    // With a width of 100 and a stride of 512, rows 512 bytes apart are copied to 400 apart. The
    // copy lives until OnPaint has returned.
    if (stride != w * 4) {
        packed.resize((size_t)w * 4 * (size_t)h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&packed[(size_t)y * w * 4], pixels + (size_t)y * stride, (size_t)w * 4);
        pixels = packed.data();
    }
    const juce::Rectangle<int> dirty = juce::Rectangle<int>(m.i(3), m.i(4), m.i(5), m.i(6)).getIntersection({0, 0, w, h});
    const vekcef::Rect r = dirty.isEmpty() ? vekcef::Rect{0, 0, w, h}
                                           : vekcef::Rect{dirty.getX(), dirty.getY(), dirty.getWidth(), dirty.getHeight()};
    renderHandler_->OnPaint(vekcef::PaintElement::View, {r}, pixels, w, h);
}

void VekCefClient::addShower(juce::Component *c) { showers_.emplace_back(c); }

// Removes every entry for the component, so adding it twice still takes one removal, and clears
// out entries whose component is gone.
void VekCefClient::removeShower(juce::Component *c)
{
    showers_.erase(std::remove_if(showers_.begin(), showers_.end(),
                                  [c](const juce::Component::SafePointer<juce::Component> &p) {
                                      return !p || p.getComponent() == c;
                                  }),
                   showers_.end());
}

void VekCefClient::dialog(const vekweb::Message &m)
{
    VekQuestion q;
    q.message = m.s(2);
    q.setButton(1, "OK");
    const bool confirm = m.i(1) == 1;
    if (confirm) {
        q.setButton(2, "Cancel");
        q.escapeButton = 2;
    }
    // The view may have been closed or replaced by the time the question is answered, and the id
    // means something only to the view that asked, so the answer goes back only if the number is
    // unchanged.
    const uint32_t view = view_;
    const int id = m.i(0);
    const int button = vek_question_ask(q).button;
    // A confirmation answers 1 for OK and 0 for anything else; other dialogs always answer 1.
    if (view && view == view_)
        send(Kind::DialogAnswer, {Value::integer(id), Value::integer(confirm ? button == 1 : 1)});
}

// Moves the element left by as much as the menu would pass the right edge, but not beyond the left
// one. With x 700, a menu 200 wide and a right edge at 800, x becomes 600, or 650 if the bounds
// start there.
juce::Rectangle<int> vek_dropdown_area(juce::Rectangle<int> element, int menuWidth, juce::Rectangle<int> bounds)
{
    const int over = element.getX() + menuWidth - bounds.getRight();
    if (over > 0)
        element.setX(std::max(bounds.getX(), element.getX() - over));
    return element;
}

/* The page's drop-down as the application's popup menu under the element,
 * inside the window; the choice, or none, goes back to the engine. */
void VekCefClient::optionMenu(const vekweb::Message &m)
{
    const int id = m.i(0);
    juce::Component *shower = nullptr;
    for (auto &c : showers_)
        if (c && c->isShowing()) {
            shower = c.getComponent();
            break;
        }
    // With nowhere to show the menu, the request is still answered, with -1 for no choice.
    if (!shower) {
        send(Kind::OptionMenuAnswer, {Value::integer(id), Value::integer(-1)});
        return;
    }
    juce::PopupMenu menu;
    juce::LookAndFeel &look = shower->getLookAndFeel();
    const juce::Rectangle<int> element = shower->localAreaToGlobal(juce::Rectangle<int>(m.i(1), m.i(2), m.i(3), m.i(4)));
    int widest = element.getWidth();
    const Value &items = m.v(5);
    // Ids start at 1 because JUCE reports 0 for a dismissed menu. The callback takes 1 off again,
    // so the first entry answers 0 and a dismissal -1. Group labels use up a number too, which
    // keeps the answers in step with the page's list.
    for (size_t n = 0; n < items.size(); n++) {
        const juce::String label = juce::String::fromUTF8(items.at(n).at(0).getString().c_str());
        const int flags = items.at(n).at(1).getInt();
        if (flags & vekweb::OptionGroupLabel)
            menu.addSectionHeader(label);
        else
            menu.addItem((int)n + 1, label, (flags & vekweb::OptionEnabled) != 0, (flags & vekweb::OptionSelected) != 0);
        // The width is worked out beforehand because vek_dropdown_area needs it to shift the menu;
        // it starts from the element's own width.
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize(label, false, -1, w, h);
        widest = std::max(widest, w + 2 * look.getPopupMenuBorderSize() + 6);
    }
    // The menu must fit both the window and the usable area of the element's display; if no
    // display is found, the window alone counts.
    juce::Rectangle<int> bounds = shower->getTopLevelComponent()->getScreenBounds();
    if (const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(element))
        bounds = bounds.getIntersection(d->userArea);
    const uint32_t view = view_;
    // The menu is answered after this function has returned. The counted pointer keeps the client
    // alive until then, and the view's number tells whether the asking view is still there.
    juce::ReferenceCountedObjectPtr<VekCefClient> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetScreenArea(vek_dropdown_area(element, widest, bounds))
                           .withMinimumWidth(element.getWidth()),
                       [self, view, id](int chosen) {
                           if (view && self->view_ == view)
                               self->send(Kind::OptionMenuAnswer, {Value::integer(id), Value::integer(chosen - 1)});
                       });
}

// Kinds without a case are ignored.
void VekCefClient::received(const vekweb::Message &m)
{
    switch (m.kind) {
    case Kind::LoadStart: tell("onloadstart", {}); break;
    case Kind::LoadEnd: {
        // Sent here rather than through tell because the argument is a number, widened to pointer
        // size, and not text.
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ && zgetfn(owner_, gensym("onloadend")))
            object_method(owner_, gensym("onloadend"), (void *)(t_ptr_int)m.i(0));
        break;
    }
    case Kind::LoadingState:
        canBack_ = m.i(1) != 0;
        canForward_ = m.i(2) != 0;
        break;
    case Kind::Url:
        url_ = m.s(0);
        tell("onaddresschange", m.s(0));
        break;
    case Kind::Title: tell("ontitlechange", m.s(0)); break;
    case Kind::SchemeRequest: {
        const std::string &scheme = m.s(1), &rest = m.s(2);
        // Only these two schemes reach the owner, and only with at least two characters after the
        // scheme. The lock ends with the block, before the answer is sent.
        if ((scheme == "vek" || scheme == "vekmessage") && rest.size() >= 2) {
            std::lock_guard<std::mutex> guard(lock_);
            if (owner_ && zgetfn(owner_, gensym("vekurlcallback")))
                object_method(owner_, gensym("vekurlcallback"), scheme.c_str(), rest.c_str());
        }
        // The answer goes out for every request, whether or not the owner was told.
        send(Kind::SchemeAnswer, {Value::integer(m.i(0)), Value::integer(1)});
        break;
    }
    case Kind::Snapshot: takeSnapshot(m); break;
    case Kind::Dialog: dialog(m); break;
    case Kind::OptionMenu: optionMenu(m); break;
    case Kind::ProcessEnded:
        error(m.i(0) == (int32_t)vekweb::EndReason::Killed ? "Vek CEF Helper was killed" : "Vek CEF Helper crashed");
        break;
    case Kind::GotFocus: tell("ongotfocus", {}); break;
    case Kind::ScriptResult:
        // Successful scripts leave no trace; their results are not used here.
        if (!m.i(1))
            veklogger_log(nullptr, VEKLOG_INFO, "VekCefClient: script failed: %s\n", m.s(3).c_str());
        break;
    case Kind::PageRequest: {
        /* a modal chooser may run inside: the client stays while it does */
        juce::ReferenceCountedObjectPtr<VekCefClient> keep(this);
        dispatcher_->received(m.s(0), m.v(1));
        break;
    }
    case Kind::Log: veklogger_log(nullptr, VEKLOG_INFO, "Vek Helper: %s\n", m.s(1).c_str()); break;
    case Kind::FromPage: vekapi_processmessage(*this, m.s(0), m.v(1)); break;
    default: break;
    }
}
