/* The box listeners' mouse (see the header). Nothing is computed for a
 * patcher without box listeners. */
#include "ui/patcherview/BoxComponentMouseListener.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/jpatcher.h"
#include "ui/windows/jkeyboard.h"

BoxComponentMouseListener::BoxComponentMouseListener(BoxComponent *box, juce::Component *component)
    : box_(box), watched_(component ? component : box)
{
    // The flag asks for the events of nested children too, so a press on a component inside the
    // box is reported as one on the box.
    watched_->addMouseListener(this, true);
}

BoxComponentMouseListener::~BoxComponentMouseListener()
{
    // The watched component may have been deleted first; the weak reference is null then and there
    // is nothing to detach from.
    if (juce::Component *c = watched_.get())
        c->removeMouseListener(this);
}

void BoxComponentMouseListener::send(const juce::MouseEvent &e, const char *message)
{
    auto *patcher = (_jpatcher *)jbox_get_patcher((_jbox *)box_->getBox());
    if (!jpatcher_hasboxlisteners(patcher))
        return;
    const juce::Point<double> p = box_->patcherPoint(e);
    const _rect r = box_->getBoxRect();
    // Corner-relative: a pointer at (110, 55) over a box at (100, 50) is sent as (10, 5).
    _pt at = {p.x - r.x, p.y - r.y};
    const long mods = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0);
    jpatcher_boxlisteners_send(patcher, gensym(message), (_jbox *)box_->getBox(), box_->getCanvas()->getView(), &at,
                               mods);
}

void BoxComponentMouseListener::mouseEnter(const juce::MouseEvent &e)
{
    if (entered_)
        return;
    entered_ = true;
    send(e, "boxmouseenter");
}

void BoxComponentMouseListener::mouseExit(const juce::MouseEvent &e)
{
    // Crossing from the box onto one of its children also raises an exit; the pointer still counts
    // as over the box, so entered_ stays set and the child's enter is dropped.
    if (box_->isMouseOver(true))
        return;
    entered_ = false;
    send(e, "boxmouseleave");
}
