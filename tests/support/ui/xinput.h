// The real pointer and keyboard, faked at the X server through the X test
// extension on a connection of the driver's own. Keys are named by their X
// key names ("Shift_L", "Return", "a", "F12").
//
// Each call sends its event and returns once this program's toolkit has
// handled every event the server sent it up to then (toolkit_catch_up),
// wherever the event went: the calls wait on the window system, never on
// time. They answer false when there is no display to send to. The send_
// forms do not wait: for input meant for another program.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace vektest {

// Whether the server shows the desktop window of c (mapped, with its
// parents), as seen from a connection of its own; showing() waits for it.
bool mapped(juce::Component &c);
bool showing(juce::Component &c);

// Handles, before it returns, every event the server has sent this
// program's toolkit so far, then pumps once.
void toolkit_catch_up();

class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    // Whether the connection opened (there is a display with the extension).
    bool ready() const { return display_ != nullptr; }

    bool move_to(juce::Point<int> screen);
    // Button 1 is the left, 2 the middle, 3 the right.
    bool button(bool down, int which = 1);
    // A move, a press and a release.
    bool click(juce::Point<int> screen, int which = 1);
    bool key(const char *name, bool down);
    bool tap(const char *name);
    // Letters, digits and spaces, capitals with the left Shift.
    bool type(const std::string &text);

    void send_motion(juce::Point<int> screen);
    void send_button(bool down, int which = 1);
    void send_key(const char *name, bool down);

    // The server's key code of an X key name.
    unsigned keycode(const char *name) const;
    // Raises the desktop window of c above the others.
    void raise(juce::Component &c);

private:
    void *display_;
};

} // namespace vektest
