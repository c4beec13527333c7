// Real key presses through the X test extension, for the tests of keys.
// Keys are named by their X key names ("Shift_L", "a", "F12").
#pragma once

namespace wintest {

class XKeys {
public:
    XKeys();
    ~XKeys();
    XKeys(const XKeys &) = delete;
    XKeys &operator=(const XKeys &) = delete;
    // Each waits until the window system has delivered the event.
    void press(const char *key);
    void release(const char *key);
    void tap(const char *key);

private:
    void send(const char *key, bool down);
    void *display_;
};

} // namespace wintest
