/* The box component of a box that shows a patcher view (see the header). */
#include "ui/patcherview/ViewHolderBoxComponent.h"
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/clue/jclue.h"
#include "ui/windows/jmouse.h"
#include "patcher/jboxview.h"
#include "patcher/jpatcher.h"

#include <cstdio>

// Wraps a box around a contained patcher view and decides who gets the mouse. Hit testing either
// claims a point or lets it fall through to what lies below, judged by the contained patcher's own
// hit test. A nested mouse listener turns a modified drag into a new "offset", working from values
// saved at the press. File and item drags are forwarded to one recipient object, which the box
// owns and which may be absent. The listener is a member, so it is unregistered before it is
// destroyed.
ViewHolderBoxComponent::~ViewHolderBoxComponent() { removeMouseListener(&dragScroll_); }

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent *canvas, object *box) : BoxComponent(canvas, box)
{
    object_attr_setlong(box, VEK_SYM("growboth"), 1);
    // The component itself takes no clicks but its children do, so presses reach the contained
    // view. The listener added below with true also hears the events of nested children.
    setInterceptsMouseClicks(false, true);
    if (TextfieldComponent *t = getTextfieldComponent())
        t->setVisible(false);
    addMouseListener(&dragScroll_, true);
    // The cast to juce::Component settles which base address goes through the untyped call, as
    // this class has several bases. The result is held as a FileDragAndDropTarget and deleted with
    // this component.
    if (zgetfn(box, VEK_SYM("newdragrecipient")))
        drops_.reset((juce::FileDragAndDropTarget *)object_method(box, VEK_SYM("newdragrecipient"), canvas->getView(),
                                                                   (juce::Component *)this));
}

bool ViewHolderBoxComponent::displaysView(object *box)
{
    // The class is asked only when it has the method; a null box or a class without it counts as
    // not showing a view.
    return box && zgetfn(box, VEK_SYM("candisplayview")) && object_method(box, VEK_SYM("candisplayview"));
}

// Reads the attribute at every call, so a changed setting counts from the next paint or hit test.
long ViewHolderBoxComponent::flag(const char *name) const { return object_attr_getlong(getBox(), gensym(name)); }

bool ViewHolderBoxComponent::lockedDragScroll() const { return flag("lockeddragscroll") != 0; }

// Replaces the base class's painting with nothing; the frame is drawn over the children instead.
void ViewHolderBoxComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}

void ViewHolderBoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (jbox_get_object((_jbox *)getBox()) && getCanvas()->getView()) {
        const int m = getMarginForScreen();
        // The frame lies inside the screen margin on all sides: with a margin of 4, a component of
        // 100 by 60 gets a frame at 4, 4 of 92 by 52.
        const juce::Rectangle<int> frame(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
        // A black frame needs both attributes and shows locked or not. Without it an unlocked view
        // gets a light blue frame, so the box can still be seen while editing, and a locked view
        // gets none.
        if (flag("viewvisibility") && flag("border")) {
            g.setColour(juce::Colours::black);
            g.drawRect(frame, 1);
        } else if (!getCanvas()->getLocked()) {
            g.setColour(juce::Colour(0xFFADD8E6u));
            g.drawRect(frame, 1);
        }
    }
    // Called last, so what the base class draws lies on top of the frame.
    BoxComponent::paintOverChildren(g, transform);
}

object *ViewHolderBoxComponent::containedView() const
{
    return zgetfn(getBox(), VEK_SYM("containedview"))
               ? (object *)object_method(getBox(), VEK_SYM("containedview"), getCanvas()->getView())
               : nullptr;
}

bool ViewHolderBoxComponent::hitTest(int x, int y)
{
    PatcherComponent *canvas = getCanvas();
    if (!canvas->getLocked())
        return BoxComponent::hitTest(x, y);
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    // Skips the clickthrough test below, so that a scroll drag can also start over an empty spot
    // of the contained patcher.
    if (lockedDragScroll() && mods.isCommandDown() && mods.isShiftDown())
        return Component::hitTest(x, y);
    if (flag("clickthrough") && getNumChildComponents() > 0) {
        object *inner = containedView();
        PatcherComponent *innerCanvas = nullptr;
        if (inner)
            object_method(inner, VEK_SYM("patchercomponent"), &innerCanvas);
        _jpatcher *patcher = inner ? (_jpatcher *)object_attr_getobj(inner, VEK_SYM("patcher")) : nullptr;
        if (innerCanvas && patcher) {
            double px = 0, py = 0;
            // The point arrives in this component's pixels, while the patcher's hit test works in
            // the contained canvas's coordinates.
            innerCanvas->componentPositionToCanvas(this, x, y, px, py);
            long result = HitNothing, index = 0;
            _jbox *hit = nullptr;
            jpatcher_hittest(patcher, inner, &result, &hit, &index, px, py);
            // False lets the mouse reach what lies behind the box. When something was hit, or no
            // inner canvas or patcher was found, the ordinary box test decides.
            if (result == HitNothing)
                return false;
        }
    }
    return BoxComponent::hitTest(x, y);
}

bool ViewHolderBoxComponent::showContextMenu() { return boxcontextmenu_show(*this); }

/* ---- drag scrolling ---- */

/* In an unlocked view a box whose box view the kernel keeps moves the
 * offset in its own "mousedrag", and the clue reads it; other boxes are
 * moved from here. */
void ViewHolderBoxComponent::DragScroll::mouseDown(const juce::MouseEvent &e)
{
    PatcherComponent *canvas = owner.getCanvas();
    const bool locked = canvas->getLocked();
    // Set afresh at each press, so the drag and release handlers ignore gestures that began
    // without the modifiers. Only a locked view also needs "lockeddragscroll".
    active = (!locked || owner.lockedDragScroll()) && e.mods.isCommandDown() && e.mods.isShiftDown() &&
             owner.containedView();
    if (!active)
        return;
    boxMoves = !locked && jboxview_find_containedview((_jbox *)owner.getBox(), canvas->getView());
    // The offset at the press is the base for the whole drag; each step is worked out from it, so
    // rounding does not add up.
    object_attr_getdouble_array(owner.getBox(), VEK_SYM("offset"), 2, start);
    jmouse_setcursor(owner.getCanvas()->getView(), owner.getBox(), JMOUSE_CURSOR_DRAGGINGHAND);
}

void ViewHolderBoxComponent::DragScroll::mouseUp(const juce::MouseEvent &)
{
    if (!active)
        return;
    active = false;
    jmouse_setcursor(owner.getCanvas()->getView(), owner.getBox(), JMOUSE_CURSOR_ARROW);
}

void ViewHolderBoxComponent::DragScroll::mouseDrag(const juce::MouseEvent &e)
{
    if (!active)
        return;
    // Screen positions do not depend on which child got the event, nor on the contents moving
    // under the pointer.
    const juce::Point<int> d = e.getScreenPosition() - e.getMouseDownScreenPosition();
    const double zoom = object_attr_getfloat(owner.getCanvas()->getView(), VEK_SYM("zoomfactor"));
    const double scale = zoom > 0 ? zoom : 1;
    // The pixel distance is divided by the zoom to give patcher units: from 10, 20 at zoom 2, a
    // drag of 30, -8 gives 25, 16.
    double offset[2] = {start[0] + d.x / scale, start[1] + d.y / scale};
    if (boxMoves)
        object_attr_getdouble_array(owner.getBox(), VEK_SYM("offset"), 2, offset);
    else
        object_attr_setdouble_array(owner.getBox(), VEK_SYM("offset"), 2, offset);
    char text[256];
    std::snprintf(text, sizeof text, str_tr("X Offset %ld, Y Offset %ld"), (long)offset[0], (long)offset[1]);
    jclue_writetext(0, str_tr("Move bpatcher Contents"), text);
}

/* ---- drags, handed to the class's recipient ---- */

juce::DragAndDropTarget *ViewHolderBoxComponent::itemTarget() const
{
    // Casts across to the other drag interface; the result is null when there is no recipient or
    // when it takes only files.
    return dynamic_cast<juce::DragAndDropTarget *>(drops_.get());
}

bool ViewHolderBoxComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    return drops_ && drops_->isInterestedInFileDrag(files);
}

void ViewHolderBoxComponent::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (drops_)
        drops_->fileDragEnter(files, x, y);
}

void ViewHolderBoxComponent::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (drops_)
        drops_->fileDragMove(files, x, y);
}

void ViewHolderBoxComponent::fileDragExit(const juce::StringArray &files)
{
    if (drops_)
        drops_->fileDragExit(files);
}

void ViewHolderBoxComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    if (drops_)
        drops_->filesDropped(files, x, y);
}

bool ViewHolderBoxComponent::isInterestedInDragSource(const SourceDetails &details)
{
    juce::DragAndDropTarget *t = itemTarget();
    return t && t->isInterestedInDragSource(details);
}

void ViewHolderBoxComponent::itemDragEnter(const SourceDetails &details)
{
    if (juce::DragAndDropTarget *t = itemTarget())
        t->itemDragEnter(details);
}

void ViewHolderBoxComponent::itemDragMove(const SourceDetails &details)
{
    if (juce::DragAndDropTarget *t = itemTarget())
        t->itemDragMove(details);
}

void ViewHolderBoxComponent::itemDragExit(const SourceDetails &details)
{
    if (juce::DragAndDropTarget *t = itemTarget())
        t->itemDragExit(details);
}

void ViewHolderBoxComponent::itemDropped(const SourceDetails &details)
{
    if (juce::DragAndDropTarget *t = itemTarget())
        t->itemDropped(details);
}
