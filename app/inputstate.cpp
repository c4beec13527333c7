/* The default functions behind the input-state queries: the keyboard and
 * mouse layer of the windows, whose answers the interface reads. */
#include "app/inputstate.h"
#include "ui/windows/jkeyboard.h"

namespace {

long cmdperiod() { return CmdPeriodDown(); }
long option() { return OptionKeyDown(); }
long shift() { return ShiftKeyDown(); }
long command() { return CmdKeyDown(); }
long anykey() { return AnyKeyDown(); }
long optionkeys() { return CurrentOptionKeysDown(); }
long iskey(short key) { return IsKeyDown(key); }
long control() { return CtrlKeyDown(); }
long capslock() { return AlphaLockDown(); }
long leftbutton() { return IsLeftMouseButtonDown(); }

} // namespace

vekapp_inputfunctions vekapp_inputfunctions_default()
{
    return {cmdperiod, option, shift, command, anykey, optionkeys, iskey, control, capslock, leftbutton};
}
