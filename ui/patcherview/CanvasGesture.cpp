/* The undo step of a canvas gesture (CanvasGesture.h). */
#include "ui/patcherview/CanvasGesture.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"

// Brackets a gesture's edits between a begin and an end or cancel on the patcher's controller,
// which is looked up for each call, not stored. The open_ flag ties the calls together: the three
// begin methods pass through open(), and rename, end and cancel do nothing unless it is set.
_jpatchercontroller *GestureStep::controller() const
{
    return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher_);
}

template <class Open> void GestureStep::open(Open how)
{
    if (open_)
        return;
    // Without a controller the flag stays false, so a later begin tries again.
    if (_jpatchercontroller *c = controller()) {
        how(c);
        open_ = true;
    }
}

void GestureStep::begin(const char *name)
{
    open([name](_jpatchercontroller *c) { jpatchercontroller_begintransaction(c, name); });
}

void GestureStep::beginLocalized(symbol *key)
{
    open([key](_jpatchercontroller *c) { jpatchercontroller_begintransaction_localized(c, key); });
}

void GestureStep::beginCommand(symbol *command)
{
    open([command](_jpatchercontroller *c) { jpatchercontroller_begintransaction_command(c, command); });
}

void GestureStep::rename(symbol *key)
{
    if (_jpatchercontroller *c = open_ ? controller() : nullptr)
        jpatchercontroller_renametransaction_localized(c, key);
}

void GestureStep::end()
{
    if (!open_)
        return;
    // Cleared before the lookup, so the step counts as closed even when no controller is found.
    open_ = false;
    if (_jpatchercontroller *c = controller())
        jpatchercontroller_endtransaction(c);
}

void GestureStep::cancel(bool revert)
{
    if (!open_)
        return;
    open_ = false;
    if (_jpatchercontroller *c = controller())
        jpatchercontroller_canceltransaction(c, revert ? 1 : 0);
}
