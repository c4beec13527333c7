/* Conversions between the toolkit's keys and modifiers and the kernel's,
 * and the hardware key-state queries. The key table is one list of pairs
 * read in both directions, so the two conversions cannot disagree; codes
 * not in it pass unchanged (letters are lower-cased toward the kernel). */
#include "ui/windows/jkeyboard.h"
#include "ui/windows/platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

struct keypair {
    // An address rather than a value, so building the table does not depend on whether the
    // toolkit's constants are initialised yet.
    const int *toolkit;
    long kernel;
};

/* The toolkit's codes are platform constants, read when the table is used. */
const keypair s_keys[] = {
    {&juce::KeyPress::spaceKey, -2},
    {&juce::KeyPress::escapeKey, -3},
    {&juce::KeyPress::returnKey, -4},
    {&juce::KeyPress::tabKey, -5},
    {&juce::KeyPress::deleteKey, -6},
    {&juce::KeyPress::backspaceKey, -7},
    {&juce::KeyPress::insertKey, -8},
    {&juce::KeyPress::upKey, -9},
    {&juce::KeyPress::downKey, -10},
    {&juce::KeyPress::leftKey, -11},
    {&juce::KeyPress::rightKey, -12},
    {&juce::KeyPress::pageUpKey, -13},
    {&juce::KeyPress::pageDownKey, -14},
    {&juce::KeyPress::homeKey, -15},
    {&juce::KeyPress::endKey, -16},
    {&juce::KeyPress::F1Key, -17},
    {&juce::KeyPress::F2Key, -18},
    {&juce::KeyPress::F3Key, -19},
    {&juce::KeyPress::F4Key, -20},
    {&juce::KeyPress::F5Key, -21},
    {&juce::KeyPress::F6Key, -22},
    {&juce::KeyPress::F7Key, -23},
    {&juce::KeyPress::F8Key, -24},
    {&juce::KeyPress::F9Key, -25},
    {&juce::KeyPress::F10Key, -26},
    {&juce::KeyPress::F11Key, -27},
    {&juce::KeyPress::F12Key, -28},
    {&juce::KeyPress::F13Key, -29},
    {&juce::KeyPress::F14Key, -30},
    {&juce::KeyPress::F15Key, -31},
    {&juce::KeyPress::F16Key, -32},
    {&juce::KeyPress::numberPad0, -33},
    {&juce::KeyPress::numberPad1, -34},
    {&juce::KeyPress::numberPad2, -35},
    {&juce::KeyPress::numberPad3, -36},
    {&juce::KeyPress::numberPad4, -37},
    {&juce::KeyPress::numberPad5, -38},
    {&juce::KeyPress::numberPad6, -39},
    {&juce::KeyPress::numberPad7, -40},
    {&juce::KeyPress::numberPad8, -41},
    {&juce::KeyPress::numberPad9, -42},
    {&juce::KeyPress::numberPadAdd, -43},
    {&juce::KeyPress::numberPadSubtract, -44},
    {&juce::KeyPress::numberPadMultiply, -45},
    {&juce::KeyPress::numberPadDivide, -46},
    {&juce::KeyPress::numberPadSeparator, -47},
    {&juce::KeyPress::numberPadDecimalPoint, -48},
    {&juce::KeyPress::numberPadEquals, -49},
    {&juce::KeyPress::numberPadDelete, -50},
    {&juce::KeyPress::playKey, -51},
    {&juce::KeyPress::stopKey, -52},
    {&juce::KeyPress::fastForwardKey, -53},
    {&juce::KeyPress::rewindKey, -54},
};

/* Keys that give a control character instead of their text. */
struct controlchar {
    long kernelcode;
    long character;
};
// Both columns are searched: vek_character_from_juce_keypress goes from code to character, so left
// (-11) gives 28, and juce_textcharacter_from_vek_character looks for the character. Backspace
// (-7) has no row and keeps its own text.
const controlchar s_controlchars[] = {
    {-9, 30}, {-10, 31}, {-11, 28}, {-12, 29}, {-6, 127}, {-15, 1}, {-16, 4}, {-13, 11}, {-14, 12},
};

// The kernel codes descend, so F1 is the upper end (-17) and F12 the lower (-28). F13 (-29) falls
// outside and keeps its text character.
bool is_function_key_f1_to_f12(long kernelcode) { return kernelcode <= -17 && kernelcode >= -28; }

struct flagpair {
    int toolkit;
    long kernel;
};
/* JUCE's command flag is its ctrl flag on Linux: Ctrl is the kernel's
 * Command, the Super key (added by the platform layer) its Control. */
const flagpair s_flags[] = {
    {juce::ModifierKeys::ctrlModifier, VEK_MOD_COMMAND},
    {juce::ModifierKeys::shiftModifier, VEK_MOD_SHIFT},
    {VEK_TOOLKIT_SUPER, VEK_MOD_CONTROL},
    {juce::ModifierKeys::altModifier, VEK_MOD_OPTION},
    {juce::ModifierKeys::leftButtonModifier, VEK_MOD_LEFTBUTTON},
    {juce::ModifierKeys::rightButtonModifier, VEK_MOD_RIGHTBUTTON},
    {juce::ModifierKeys::middleButtonModifier, VEK_MOD_MIDDLEBUTTON},
};

} // namespace

// A right click with Shift gives 2 + 32 + 128 = 162. Super sets the popup bit with or without a
// button: held alone it gives 4 + 128 = 132.
long vek_modifiers_from_juce_modifier_keys(int toolkitflags, long repeat)
{
    long bits = 0;
    for (const flagpair &f : s_flags)
        if (toolkitflags & f.toolkit)
            bits |= f.kernel;
    /* The popup click: the right button, or a Super-click. */
    if (toolkitflags & (juce::ModifierKeys::rightButtonModifier | VEK_TOOLKIT_SUPER))
        bits |= VEK_MOD_POPUP;
    // The two words reuse numbers: toolkit 128 is Caps Lock while kernel 128 is the popup click,
    // so flags cannot be passed on unconverted.
    if (toolkitflags & VEK_TOOLKIT_CAPSLOCK)
        bits |= VEK_MOD_CAPSLOCK;
    if (repeat)
        bits |= VEK_MOD_REPEAT;
    return bits;
}

// Not an exact inverse: the popup bit turns on both Super and the right button, so the kernel's
// 160 for a plain right click comes back as 8 + 32 = 40. The Caps Lock and repeat bits are
// dropped.
int juce_modifiers_from_vek_modifiers(long bits)
{
    int flags = 0;
    for (const flagpair &f : s_flags)
        if (bits & f.kernel)
            flags |= f.toolkit;
    if (bits & VEK_MOD_POPUP)
        flags |= VEK_TOOLKIT_SUPER | juce::ModifierKeys::rightButtonModifier;
    return flags;
}

long vek_keycode_from_juce_keycode(int code)
{
    for (const keypair &k : s_keys)
        if (*k.toolkit == code)
            return k.kernel;
    if (code >= 'A' && code <= 'Z')
        return code - 'A' + 'a';
    return code;
}

int juce_keycode_from_vek_keycode(long code)
{
    for (const keypair &k : s_keys)
        if (k.kernel == code)
            return *k.toolkit;
    // Letters are not upper-cased again: 'Q' (81) becomes 113 toward the kernel and stays 113
    // here.
    return (int)code;
}

// The order of the tests decides: a key in the control table gives its character whatever
// modifiers are held, then F1 to F12 give 16, then Control combinations are tried, and the typed
// text comes last.
long vek_character_from_juce_keypress(const juce::KeyPress &key)
{
    long kernelcode = vek_keycode_from_juce_keycode(key.getKeyCode());
    for (const controlchar &c : s_controlchars)
        if (c.kernelcode == kernelcode)
            return c.character;
    if (is_function_key_f1_to_f12(kernelcode))
        return 16;
    auto mods = key.getModifiers();
    // JUCE does not set this flag on Linux, so the press must carry modifiers from
    // vek_toolkit_modifiers, as a VekKeyPress does.
    bool control = (mods.getRawFlags() & VEK_TOOLKIT_SUPER) != 0;
    if (control && !mods.isAltDown()) {
        long code = key.getKeyCode();
        if (code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        // Codes 64..95 become 0..31: A (65) gives 1 and [ (91) gives 27. The digit 1 (49) lies
        // outside and falls through to its text.
        if (code >= 64 && code <= 95)
            return code - 64;
    }
    return (long)key.getTextCharacter();
}

long juce_textcharacter_from_vek_character(long character)
{
    for (const controlchar &c : s_controlchars)
        if (c.character == character)
            return 0;
    // 16 is tested apart because it stands for twelve function keys and has no row in the table.
    return character == 16 ? 0 : character;
}

int vek_toolkit_modifiers(const juce::ModifierKeys &mods)
{
    // Clearing both flags first makes them depend on the keyboard at the time of this call, so
    // flags that were converted before can be passed again without keeping an old Super or Caps
    // Lock.
    int flags = mods.getRawFlags() & ~(VEK_TOOLKIT_SUPER | VEK_TOOLKIT_CAPSLOCK);
    if (cocoa_utils_ctrldown()) /* the Super key */
        flags |= VEK_TOOLKIT_SUPER;
    if (cocoa_utils_alphalockdown())
        flags |= VEK_TOOLKIT_CAPSLOCK;
    return flags;
}

long vek_nativekeycode_from_juce_keycode(int code)
{
    /* the toolkit's codes are key symbols: the low byte of those in the
     * 0xff00 page, flagged when they are extended keys */
    const int extended = 0x10000000;
    // 0x10000051 becomes 0xff51, Tab (9) becomes 0xff09, and 'A' becomes 97, the symbol of the
    // unshifted letter. Other codes are used as they are.
    long keysym = code;
    if (code & extended)
        keysym = 0xff00 | (code & 0xff);
    else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey ||
             code == juce::KeyPress::escapeKey || code == juce::KeyPress::backspaceKey)
        keysym = 0xff00 | code;
    else if (code >= 'A' && code <= 'Z')
        keysym = code - 'A' + 'a';
    return code > 0 ? cocoa_utils_keycodeforkeysym(keysym) : 0;
}

VekKeyPress::VekKeyPress(const juce::KeyPress &key, bool repeat)
    : juce::KeyPress(key.getKeyCode(), juce::ModifierKeys(vek_toolkit_modifiers(key.getModifiers())),
                     key.getTextCharacter()),
      repeat_(repeat), native_(vek_nativekeycode_from_juce_keycode(key.getKeyCode()))
{
}

long VekKeyPress::getKernelModifiers() const
{
    return vek_modifiers_from_juce_modifier_keys(getModifiers().getRawFlags(), repeat_ ? 1 : 0);
}

// native_ is tested first: it is 0 without a window server, and the toolkit is then not asked at
// all.
bool VekKeyPress::isKeyDown() const
{
    /* the toolkit asks its display connection, which exists when ours does */
    return native_ != 0 && (juce::KeyPress::isKeyCurrentlyDown(getKeyCode()) || isCurrentlyDown());
}

// Pressing A, A, B, A with no release between answers 0, 1, 0, 0: the last A follows B, so it does
// not count as a repeat. The comparison must come before last_ is overwritten.
long KeyRepeatTracker::keyPressed(const juce::KeyPress &key)
{
    bool repeat = held_ && key.getKeyCode() == last_;
    last_ = key.getKeyCode();
    held_ = true;
    return repeat ? 1 : 0;
}

void KeyRepeatTracker::keyStateChanged(bool isKeyDown)
{
    // The release of any key ends the hold, not just that of last_, so the next press counts as
    // new even if it is the same key.
    if (!isKeyDown)
        held_ = false;
}

VEK_BEGIN_C

long jkeyboard_getcurrentmodifiers(void)
{
    return vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(juce::ModifierKeys::currentModifiers), 0);
}

short CmdKeyDown(void) { return (short)(cocoa_utils_cmddown() != 0); }
short ShiftKeyDown(void) { return (short)(cocoa_utils_shiftdown() != 0); }
short OptionKeyDown(void) { return (short)(cocoa_utils_optiondown() != 0); }
short CtrlKeyDown(void) { return (short)(cocoa_utils_ctrldown() != 0); }
short AlphaLockDown(void) { return (short)(cocoa_utils_alphalockdown() != 0); }
short CmdPeriodDown(void) { return (short)(cocoa_utils_cmdperioddown() != 0); }
short IsKeyDown(long code) { return (short)(cocoa_utils_keydown(code & 0xffff) != 0); }
short IsLeftMouseButtonDown(void) { return (short)(cocoa_utils_leftmousebuttondown() != 0); }
short AnyKeyDown(void) { return 0; }

long CurrentOptionKeysDown(void)
{
    // This layout is not that of the VEK_MOD bits: 256 is Command here but Caps Lock there.
    // Command with Option gives 256 + 2048 = 2304.
    return (CmdKeyDown() ? 256 : 0) | (ShiftKeyDown() ? 512 : 0) | (AlphaLockDown() ? 1024 : 0) |
           (OptionKeyDown() ? 2048 : 0) | (CtrlKeyDown() ? 4096 : 0);
}

VEK_END_C
