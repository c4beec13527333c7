// Real keys, pressed through the X test extension: the hardware key-state
// queries, the Super and Caps Lock flags the platform layer adds, and key
// presses reaching a focused window as the kernel sees them.
#include "ui/tests/windowtest.h"
#include "ui/windows/jkeyboard.h"

#include "tests/support/ui/xinput.h"

namespace {

using namespace wintest;

using KeyState = WindowTest;

// Presses keys at the X server and checks what comes back by two routes. The first test asks
// directly: the key-state functions, and the flags vek_toolkit_modifiers adds to an empty JUCE
// modifier set. The second waits for events: a focused component turns JUCE key presses into key
// codes, characters and modifier bits, and the first five are compared. A pressed key stays down
// at the server until it is released, so the tests let go of it themselves.
TEST_F(KeyState, LeftHandModifierKeysAndTheAddedFlags)
{
    vektest::XInput keys;
    keys.key("Shift_R", true);
    EXPECT_EQ(ShiftKeyDown(), 0); // only the left-hand key counts
    keys.key("Shift_R", false);
    keys.key("Shift_L", true);
    EXPECT_EQ(ShiftKeyDown(), 1);
    EXPECT_EQ(CurrentOptionKeysDown() & 512, 512);
    keys.key("Shift_L", false);
    EXPECT_EQ(ShiftKeyDown(), 0);

    keys.key("Super_L", true);
    EXPECT_EQ(CtrlKeyDown(), 1);
    // The set passed in is empty, so both expected bits must come from the held Super key.
    long bits = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(juce::ModifierKeys()), 0);
    EXPECT_EQ(bits, VEK_MOD_CONTROL | VEK_MOD_POPUP);
    keys.key("Super_L", false);

    keys.tap("Caps_Lock");
    EXPECT_EQ(AlphaLockDown(), 1);
    EXPECT_EQ(vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(juce::ModifierKeys()), 0),
              VEK_MOD_CAPSLOCK);
    // Caps Lock is a toggle: this second tap turns it off again, so later tests start without it.
    keys.tap("Caps_Lock");
    EXPECT_EQ(AlphaLockDown(), 0);
    EXPECT_EQ(AnyKeyDown(), 0);
}

// A patcher component that hears keys as the kernel does.
struct KeyView : juce::Component {
    KeyView() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress &key) override
    {
        // The tracker is also fed by keyStateChanged below; its answer becomes the repeat argument
        // of the modifier conversion.
        long repeat = repeats.keyPressed(key);
        juce::KeyPress full(key.getKeyCode(), juce::ModifierKeys(vek_toolkit_modifiers(key.getModifiers())),
                            key.getTextCharacter());
        codes.push_back(vek_keycode_from_juce_keycode(key.getKeyCode()));
        characters.push_back(vek_character_from_juce_keypress(full));
        modifiers.push_back(vek_modifiers_from_juce_modifier_keys(full.getModifiers().getRawFlags(), repeat));
        return true;
    }
    bool keyStateChanged(bool down) override
    {
        repeats.keyStateChanged(down);
        return false;
    }
    KeyRepeatTracker repeats;
    std::vector<long> codes, characters, modifiers;
};

TEST_F(KeyState, KeyPressesReachTheFocusedWindowInKernelTerms)
{
    KeyView view;
    Owner *o = make_owner(100, 100, 300, 200);
    o->content = &view;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    // Key events go to the window with the focus, so a tap sent before this holds could be lost.
    ASSERT_TRUE(run_until([&] { return view.hasKeyboardFocus(false) && view.getPeer() && view.getPeer()->isFocused(); }));

    vektest::XInput keys;
    keys.key("Shift_L", true);
    keys.tap("a");
    keys.key("Shift_L", false);
    keys.key("Super_L", true);
    keys.tap("c");
    keys.key("Super_L", false);
    keys.tap("F12");
    keys.key("b", true); // held past the server's repeat delay: the later presses repeat
    EXPECT_TRUE(run_until([&] { return view.codes.size() >= 5; }));
    keys.key("b", false);
    // Stops here when fewer came, since the iterator range and indexes below need five elements.
    ASSERT_GE(view.codes.size(), 5u);
    // Shift and Super add no entries. Shift with a keeps code 97 while its character is 65; the
    // held b gives 98 twice, its press and first repeat.
    EXPECT_EQ(std::vector<long>(view.codes.begin(), view.codes.begin() + 5), (std::vector<long>{97, 99, -28, 98, 98}));
    EXPECT_EQ(view.characters[0], 65);
    EXPECT_EQ(view.characters[1], 3);
    EXPECT_EQ(view.characters[2], 16);
    EXPECT_EQ(view.modifiers[0], VEK_MOD_SHIFT);
    EXPECT_EQ(view.modifiers[1], VEK_MOD_CONTROL | VEK_MOD_POPUP);
    EXPECT_EQ(view.modifiers[3], 0);
    EXPECT_EQ(view.modifiers[4], VEK_MOD_REPEAT);
    object_method(w, VEK_SYM("invis"));
}

} // namespace
