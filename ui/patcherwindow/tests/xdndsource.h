// Another program dragging files over a window, for the drop tests.
#pragma once
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/ui/loop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <string>
#include <utility>

// Another program dragging a file over a window: an X drag-and-drop source
// of its own on a second connection, speaking to the window through the X
// server as any program does (enter, position, the data through the drag's
// selection, drop, finished).
class XdndSource {
public:
    XdndSource() : d_(XOpenDisplay(nullptr))
    {
        if (!d_)
            return;
        src_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        for (auto &[atom, name] : std::initializer_list<std::pair<Atom *, const char *>>{
                 {&selection_, "XdndSelection"}, {&enter_, "XdndEnter"}, {&position_, "XdndPosition"},
                 {&status_, "XdndStatus"}, {&drop_, "XdndDrop"}, {&finished_, "XdndFinished"},
                 {&leave_, "XdndLeave"}, {&copy_, "XdndActionCopy"}})
            *atom = XInternAtom(d_, name, False);
        XSetSelectionOwner(d_, selection_, src_, CurrentTime);
        XSync(d_, False);
    }
    ~XdndSource()
    {
        if (!d_)
            return;
        XDestroyWindow(d_, src_);
        XCloseDisplay(d_);
    }
    bool ready() const { return d_ != nullptr; }

    // Drags the data (of the type, a file list by default) over the window to
    // the screen point and drops it; true once the window says the drop
    // finished.
    bool dragAndDrop(::Window target, juce::Point<int> at, const std::string &uris,
                     const char *type = "text/uri-list")
    {
        uris_data_ = uris;
        type_ = XInternAtom(d_, type, False);
        send(target, enter_, {(long)src_, 3L << 24, (long)type_, 0, 0});
        send(target, position_, {(long)src_, 0, ((long)at.x << 16) | at.y, CurrentTime, (long)copy_});
        if (!vektest::run_until([&] { return serve() == status_; }))
            return false;
        send(target, drop_, {(long)src_, 0, CurrentTime, 0, 0});
        return vektest::run_until([&] { return serve() == finished_; });
    }

private:
    void send(::Window target, Atom type, std::initializer_list<long> data)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        int i = 0;
        for (long l : data)
            e.xclient.data.l[i++] = l;
        XSendEvent(d_, target, False, NoEventMask, &e);
        XSync(d_, False);
    }
    // Answers requests for the drag's data; the type of the last message
    // the window sent, or None.
    Atom serve()
    {
        Atom last = None;
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent &r = e.xselectionrequest;
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.time = r.time;
                n.xselection.property = None;
                if (r.target == type_ && r.property != None) {
                    XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    (const unsigned char *)uris_data_.data(), (int)uris_data_.size());
                    n.xselection.property = r.property;
                }
                XSendEvent(d_, r.requestor, False, NoEventMask, &n);
                XSync(d_, False);
            } else if (e.type == ClientMessage) {
                last = e.xclient.message_type;
            }
        }
        return last;
    }

    ::Display *d_;
    ::Window src_ = 0;
    Atom selection_ = 0, enter_ = 0, position_ = 0, status_ = 0, drop_ = 0, finished_ = 0, leave_ = 0, copy_ = 0,
         type_ = 0;
    std::string uris_data_;
};

