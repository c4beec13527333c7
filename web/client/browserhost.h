/* The engine's host of one windowless browser, as a browser object drives
 * it: resizing, focus and input events in the engine's own terms (event
 * flags, mouse button types, wheel deltas). A client with a browser gives
 * its host; the host turns the events into the engine program's input. */
#ifndef VEK_WEB_CLIENT_BROWSERHOST_H
#define VEK_WEB_CLIENT_BROWSERHOST_H

#include <cstdint>

namespace vekcef {

/* The engine's event flags. */
enum EventFlag : uint32_t {
    CapsLockOn = 1,
    ShiftDown = 2,
    ControlDown = 4,
    AltDown = 8,
    LeftMouseButton = 16,
    MiddleMouseButton = 32,
    RightMouseButton = 64,
    CommandDown = 128,
};

enum class MouseButton : int { Left = 0, Middle = 1, Right = 2 };

struct MouseEvent {
    int x = 0, y = 0;
    uint32_t modifiers = 0;
};

enum class KeyEventType : int { RawKeyDown = 0, KeyUp = 2, Char = 3 };

struct KeyEvent {
    KeyEventType type = KeyEventType::RawKeyDown;
    uint32_t modifiers = 0;
    int windowsKeyCode = 0;
    int nativeKeyCode = 0;
    bool isSystemKey = false;
    char16_t character = 0;
    char16_t unmodifiedCharacter = 0;
    bool focusOnEditableField = false;
};

class BrowserHost {
public:
    virtual ~BrowserHost() = default;
    /* The view's size changed: the host asks the render handler again. */
    virtual void WasResized() = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual void SendMouseMoveEvent(const MouseEvent &event, bool mouseLeave) = 0;
    virtual void SendMouseClickEvent(const MouseEvent &event, MouseButton button, bool mouseUp, int clickCount) = 0;
    /* Deltas in the engine's units, positive up and left as a wheel turned
     * away from the user. */
    virtual void SendMouseWheelEvent(const MouseEvent &event, int deltaX, int deltaY) = 0;
    virtual void SendKeyEvent(const KeyEvent &event) = 0;
};

} // namespace vekcef

#endif
