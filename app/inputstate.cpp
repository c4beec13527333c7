/* The default functions behind the input-state queries: the X server's
 * keyboard and pointer state, in the kernel's modifier bits. */
#include "app/inputstate.h"
#include "app/x11state.h"

namespace {

long held(long bits) { return vek_x11_modifiers() & bits; }

long cmdperiod() { return held(1) && vek_x11_keydown('.') ? 1 : 0; }
long option() { return held(8); }
long shift() { return held(2); }
long command() { return held(1); }
long optionkeys() { return held(1 | 2 | 4 | 8); }
long iskey(short key) { return vek_x11_keydown(key); }
long control() { return held(4); }
long capslock() { return held(256); }
long leftbutton() { return held(16); }

} // namespace

vekapp_inputfunctions vekapp_inputfunctions_default()
{
    return {cmdperiod, option, shift, command, vek_x11_anykeydown, optionkeys, iskey, control, capslock, leftbutton};
}
