// Keys and modifiers between the toolkit and the kernel.
#include "ui/windows/jkeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace {

// The flags are raw ModifierKeys bits; text is the character the press would type, 0 for keys that
// type none.
juce::KeyPress key(int code, int flags, juce::juce_wchar text)
{
    return juce::KeyPress(code, juce::ModifierKeys(flags), text);
}

// Each row is converted twice, to a key code and to a character. The code ignores case, so 'A' and
// 'a' both give 97, while the character keeps it: 65 and 97.
TEST(Keys, CodesAndCharactersOfKeyPresses)
{
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    // The toolkit's Super bit plays Control here and its Ctrl bit plays Command, so the "Control"
    // rows pass super and the "Command" row passes ctrl.
    const int alt = juce::ModifierKeys::altModifier, super = VEK_TOOLKIT_SUPER;
    struct row {
        const char *what;
        juce::KeyPress press;
        // With Control alone or with Shift, the character is the ASCII control code: 'c' is 99,
        // less 96 gives 3; '_' is 95, less 64 gives 31. Option added keeps the typed 0xe7, and
        // Command keeps 'c'. F1 to F12 run from -17 down to -28 and share character 16; F13 has 0.
        long code, character;
    } rows[] = {
        {"Shift+A", key('A', shift, 'A'), 97, 65},
        {"a", key('a', 0, 'a'), 97, 97},
        {"Control+C", key('C', super, 'c'), 99, 3},
        {"Control+c", key('c', super, 'c'), 99, 3},
        {"Control+@", key('@', super, '@'), '@', 0},
        {"Control+_", key('_', super | shift, '_'), '_', 31},
        {"Control+Option+C", key('C', super | alt, 0xe7), 99, 0xe7},
        {"Command+C (Ctrl)", key('C', ctrl, 'c'), 99, 'c'},
        {"F1", key(juce::KeyPress::F1Key, 0, 0), -17, 16},
        {"F12", key(juce::KeyPress::F12Key, 0, 0), -28, 16},
        {"F13", key(juce::KeyPress::F13Key, 0, 0), -29, 0},
        {"up", key(juce::KeyPress::upKey, 0, 0), -9, 30},
        {"down", key(juce::KeyPress::downKey, 0, 0), -10, 31},
        {"left", key(juce::KeyPress::leftKey, 0, 0), -11, 28},
        {"right", key(juce::KeyPress::rightKey, 0, 0), -12, 29},
        {"forward delete", key(juce::KeyPress::deleteKey, 0, 0), -6, 127},
        {"home", key(juce::KeyPress::homeKey, 0, 0), -15, 1},
        {"end", key(juce::KeyPress::endKey, 0, 0), -16, 4},
        {"page up", key(juce::KeyPress::pageUpKey, 0, 0), -13, 11},
        {"page down", key(juce::KeyPress::pageDownKey, 0, 0), -14, 12},
        {"space", key(juce::KeyPress::spaceKey, 0, ' '), -2, ' '},
        {"return", key(juce::KeyPress::returnKey, 0, '\r'), -4, '\r'},
        {"pad 7", key(juce::KeyPress::numberPad7, 0, '7'), -40, '7'},
        {"rewind", key(juce::KeyPress::rewindKey, 0, 0), -54, 0},
        {"digit", key('5', 0, '5'), '5', '5'},
    };
    for (const row &r : rows) {
        EXPECT_EQ(vek_keycode_from_juce_keycode(r.press.getKeyCode()), r.code) << r.what;
        EXPECT_EQ(vek_character_from_juce_keypress(r.press), r.character) << r.what;
    }
}

TEST(Keys, KeyCodeTableReadsBothWays)
{
    // The trip out and back must give the same code for all 53 values, so no two codes may share a
    // toolkit key.
    for (long code = -54; code <= -2; ++code)
        EXPECT_EQ(vek_keycode_from_juce_keycode(juce_keycode_from_vek_keycode(code)), code) << code;
    // Letters of either case and codes outside the table pass unchanged toward the toolkit.
    for (long code : {97L, 65L, 49L, 59L, -1L, -60L})
        EXPECT_EQ(juce_keycode_from_vek_keycode(code), code);
    // -1 lies just above the range looped over and passes unchanged in this direction as well.
    EXPECT_EQ(vek_keycode_from_juce_keycode(-1), -1);
}

TEST(Keys, ControlCharactersHaveNoText)
{
    // These are characters the first test expects from keys without text, such as 30 for up and
    // 127 for forward delete; they must not turn into typed text.
    for (long c : {1L, 4L, 11L, 12L, 16L, 28L, 29L, 30L, 31L, 127L})
        EXPECT_EQ(juce_textcharacter_from_vek_character(c), 0) << c;
    // 3 is kept although it is a control character, so a test for values below 32 would not do in
    // the conversion.
    for (long c : {3L, (long)'a', (long)'A', (long)' '})
        EXPECT_EQ(juce_textcharacter_from_vek_character(c), c) << c;
}

TEST(Keys, ModifierBits)
{
    using M = juce::ModifierKeys;
    struct row {
        const char *what;
        int flags;
        // Repeat is passed beside the flags, as the toolkit's modifiers have no bit for it.
        long repeat;
        long bits;
    } rows[] = {
        {"none", 0, 0, 0},
        {"Ctrl is Command", M::ctrlModifier, 0, VEK_MOD_COMMAND},
        {"shift", M::shiftModifier, 0, VEK_MOD_SHIFT},
        {"Super is Control and a popup click", VEK_TOOLKIT_SUPER, 0, VEK_MOD_CONTROL | VEK_MOD_POPUP},
        {"alt is Option", M::altModifier, 0, VEK_MOD_OPTION},
        {"left button", M::leftButtonModifier, 0, VEK_MOD_LEFTBUTTON},
        {"right button is a popup click", M::rightButtonModifier, 0, VEK_MOD_RIGHTBUTTON | VEK_MOD_POPUP},
        {"middle button", M::middleButtonModifier, 0, VEK_MOD_MIDDLEBUTTON},
        {"Ctrl-click is no popup click", M::ctrlModifier | M::leftButtonModifier, 0,
         VEK_MOD_COMMAND | VEK_MOD_LEFTBUTTON},
        {"caps lock", VEK_TOOLKIT_CAPSLOCK, 0, VEK_MOD_CAPSLOCK},
        {"repeat", M::shiftModifier, 1, VEK_MOD_SHIFT | VEK_MOD_REPEAT},
    };
    // The bits are compared as a whole, so an extra one fails too: Ctrl with the left button must
    // not gain the popup bit, while Super or the right button must.
    for (const row &r : rows)
        EXPECT_EQ(vek_modifiers_from_juce_modifier_keys(r.flags, r.repeat), r.bits) << r.what;

    // Back to the toolkit: the popup click becomes Super and the right
    // button; Caps Lock and repeat are dropped.
    EXPECT_EQ(juce_modifiers_from_vek_modifiers(VEK_MOD_COMMAND | VEK_MOD_SHIFT | VEK_MOD_OPTION),
              M::ctrlModifier | M::shiftModifier | M::altModifier);
    // The two directions are not inverses: the right button alone gives the popup bit, but that
    // bit comes back with Super added.
    EXPECT_EQ(juce_modifiers_from_vek_modifiers(VEK_MOD_POPUP), VEK_TOOLKIT_SUPER | M::rightButtonModifier);
    EXPECT_EQ(juce_modifiers_from_vek_modifiers(VEK_MOD_CAPSLOCK | VEK_MOD_REPEAT), 0);
}

} // namespace
