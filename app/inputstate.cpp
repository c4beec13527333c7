/* The default functions behind the input-state queries: the windows' key
 * and button queries, which read the window server's state. */
#include "app/inputstate.h"
#include "ui/windows/jkeyboard.h"

namespace {

long cmdperiod() { return CmdPeriodDown(); }
long option() { return OptionKeyDown(); }
long shift() { return ShiftKeyDown(); }
long command() { return CmdKeyDown(); }
long anykey() { return AnyKeyDown(); }
long iskey(short key) { return IsKeyDown(key); }
long control() { return CtrlKeyDown(); }
long capslock() { return AlphaLockDown(); }
long leftbutton() { return IsLeftMouseButtonDown(); }

} // namespace

vekapp_inputfunctions vekapp_inputfunctions_default()
{
    return {cmdperiod, option, shift, command, anykey, CurrentOptionKeysDown, iskey, control, capslock, leftbutton};
}
