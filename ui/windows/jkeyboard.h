/* Keys and modifiers in kernel terms: the conversions between the
 * toolkit's modifier flags, key codes and characters and the kernel's
 * modifier bits, key codes and characters, and the queries of the hardware
 * state of the modifier keys and the mouse button.
 *
 * Kernel modifier bits: 1 Command, 2 Shift, 4 Control, 8 Option, 16/32/64
 * the left/right/middle button, 128 contextual-menu click, 256 Caps Lock,
 * 512 key repeat. On Linux Command is Ctrl and Control is the Super key;
 * the toolkit has no flag for Super or Caps Lock, so the platform layer
 * adds them as the toolkit flags 8 and 128 (vek_toolkit_modifiers). */
#ifndef VEK_UI_WINDOWS_JKEYBOARD_H
#define VEK_UI_WINDOWS_JKEYBOARD_H
#include "kernel/vek.h"

enum {
    VEK_MOD_COMMAND = 1,
    VEK_MOD_SHIFT = 2,
    VEK_MOD_CONTROL = 4,
    VEK_MOD_OPTION = 8,
    VEK_MOD_LEFTBUTTON = 16,
    VEK_MOD_RIGHTBUTTON = 32,
    VEK_MOD_MIDDLEBUTTON = 64,
    VEK_MOD_POPUP = 128,
    VEK_MOD_CAPSLOCK = 256,
    VEK_MOD_REPEAT = 512,
};

/* Toolkit flags the platform layer adds to JUCE's: the Super key (the
 * Control of the kernel) and Caps Lock. */
enum {
    VEK_TOOLKIT_SUPER = 8,
    VEK_TOOLKIT_CAPSLOCK = 128,
};

VEK_BEGIN_C
/* The toolkit's current modifier flags (as last updated by events),
 * converted, without the repeat bit. */
VEK_API long jkeyboard_getcurrentmodifiers(void);

/* Hardware state of the left-hand modifier keys and the left button: 1 or
 * 0, from the window server's combined state. */
VEK_API short CmdKeyDown(void);
VEK_API short ShiftKeyDown(void);
VEK_API short OptionKeyDown(void);
VEK_API short CtrlKeyDown(void);
VEK_API short AlphaLockDown(void);
VEK_API short CmdPeriodDown(void);
VEK_API short IsKeyDown(long code); /* the X key code in the low 16 bits */
VEK_API short IsLeftMouseButtonDown(void);
VEK_API short AnyKeyDown(void); /* always 0 */
/* Command 256, Shift 512, Caps Lock 1024, Option 2048, Control 4096. */
VEK_API long CurrentOptionKeysDown(void);
VEK_END_C

#ifdef __cplusplus
#include <juce_gui_basics/juce_gui_basics.h>

long vek_modifiers_from_juce_modifier_keys(int toolkitflags, long repeat);
int juce_modifiers_from_vek_modifiers(long bits);
long vek_keycode_from_juce_keycode(int code);
int juce_keycode_from_vek_keycode(long code);
/* The key's text character, a control character for the arrows and the
 * navigation and function keys, or code - 64 for Control (not Option)
 * with a key whose code, upper-cased, lies in 64..95. */
long vek_character_from_juce_keypress(const juce::KeyPress &key);
/* 0 (no text) for the control characters the keys above give, else the
 * character. */
long juce_textcharacter_from_vek_character(long character);
/* JUCE's flags of an event plus the Super and Caps Lock flags read from
 * the keyboard state. */
int vek_toolkit_modifiers(const juce::ModifierKeys &mods);

/* The window server's key code of a toolkit key code (its key symbol's
 * code), 0 when there is no server or no such key. */
long vek_nativekeycode_from_juce_keycode(int code);

/* A key press with what the platform knows beside the toolkit's press:
 * whether it is an automatic repeat, the window server's key code, and
 * the Super and Caps Lock flags in its modifiers. */
class VekKeyPress : public juce::KeyPress {
public:
    VekKeyPress(const juce::KeyPress &key, bool repeat);
    bool isRepeat() const { return repeat_; }
    long getNativeKeyCode() const { return native_; }
    /* The kernel's modifier word, with the repeat bit for a repeat. */
    long getKernelModifiers() const;
    /* While the toolkit's key state, which follows the events in order,
     * has the key down; never without a window server. */
    bool isKeyDown() const;

private:
    bool repeat_;
    long native_;
};

/* Tells automatic key repeats, which the toolkit does not mark: it drops
 * the key releases of a repeat, so a press of the key pressed last, with
 * no key released since, is a repeat. A component feeds it its key
 * presses and key-state changes. */
class KeyRepeatTracker {
public:
    /* 1 when the press repeats the key held, else 0. */
    long keyPressed(const juce::KeyPress &key);
    void keyStateChanged(bool isKeyDown);

private:
    int last_ = 0;
    bool held_ = false;
};
#endif
#endif
