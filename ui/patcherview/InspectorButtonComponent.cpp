/* The inspector button beside a box (see InspectorButtonComponent.h) and
 * the canvas's services that show it, delete it and open its menu. */
#include "ui/patcherview/InspectorButtonComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PostCircularMenu.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/clue/jclue.h"

// Draws a small round button at a box's left edge and gives the canvas the calls that make,
// replace and remove it. updateInspectorButton decides from the pointer's place, the modifiers and
// the canvas's state whether a button is wanted. A press goes from mouseDown to showCircleMenuFor,
// which opens the menu and then leaves the button to a deferred delete. The button listens to its
// box, so box_ turns null when the box goes first, and the methods here test it before using it.
InspectorButtonComponent::InspectorButtonComponent(BoxComponent *box)
    : ZoomableComponent(box->getZoomController()), box_(box)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    box_->addComponentListener(this);
    box_->setInspectorButton(true);
}

InspectorButtonComponent::~InspectorButtonComponent()
{
    // The effect is the member shadow_, which is destroyed before the Component base, so the base
    // must let go of it first.
    setComponentEffect(nullptr);
    if (box_) {
        box_->removeComponentListener(this);
        box_->setInspectorButton(false);
    }
}

void InspectorButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    if (!box_) {
        x = y = w = h = 0;
        return;
    }
    const _rect r = box_->getBoxRect();
    // Dividing by the zoom keeps the size on screen constant: at zoom 2 the button is 9 units
    // wide, and for a box at x 100 it starts at 92.8.
    const double size = 18 / getZoomController().getZoom();
    x = r.x - 0.8 * size;
    y = r.y + r.height / 2 - size / 2;
    w = h = size;
}

void InspectorButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    PostCircularMenu::paintLogoCircle(g, 2, 14, isMouseOver(), pressed_);
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    repaint();
    jclue_writemessage("jpatcher", "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    jclue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed_ = true;
    repaint();
    if (box_)
        box_->getCanvas()->showCircleMenuFor(box_); /* deletes this */
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Dragging off the button shows it released and dragging back shows it pressed; only a change
    // repaints.
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != pressed_) {
        pressed_ = over;
        repaint();
    }
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &)
{
    pressed_ = false;
    repaint();
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component &, bool, bool) { updateComponentBounds(); }

void InspectorButtonComponent::componentBeingDeleted(juce::Component &c)
{
    if (&c == box_)
        box_ = nullptr;
}

/* ---- the canvas's inspector button ---- */

void PatcherComponent::showCircleMenuFor(BoxComponent *box)
{
    // If the canvas is deleted while the menu is shown, self turns null and no member is touched
    // afterwards.
    juce::Component::SafePointer<PatcherComponent> self(this);
    PostCircularMenu::show(box, this);
    if (!self)
        return;
    /* the button is in its own press: it goes once the press returns */
    if (inspectorButton_) {
        inspectorButton_->setVisible(false);
        // release() empties inspectorButton_ at once, so a new button can be made before the old
        // one is deleted.
        juce::MessageManager::callAsync([doomed = inspectorButton_.release()] { delete doomed; });
    }
    juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (!mouse.isDragging())
        mouse.triggerFakeMove();
}

bool PatcherComponent::freeInspectorButton()
{
    if (!inspectorButton_)
        return false;
    inspectorButton_.reset();
    return true;
}

bool PatcherComponent::dismissInspectorButton()
{
    // Stored even when there is no button to free; updateInspectorButton ignores moves that report
    // this same point.
    inspectorDismissedAt_ = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    return freeInspectorButton();
}

void PatcherComponent::updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, long hit)
{
    if (e.getScreenPosition() == inspectorDismissedAt_)
        return; /* the toolkit's own move after Escape took the button */
    // The pointer has really moved, so the dismissal ends; returning to the old point later can
    // show a button again.
    inspectorDismissedAt_ = {INT_MIN, INT_MIN};
    object *b = box->getBox();
    const bool wanted =
        (jbox_get_object((_jbox *)b) || (zgetfn(b, VEK_SYM("dragtarget")) && object_method(b, VEK_SYM("dragtarget")))) &&
        !getPresentation() && !(jbox_get_vekclass((_jbox *)b) == VEK_SYM("newobj") && box->isEditing()) &&
        (hit == HitBox || hit == HitFrame) && !e.mods.isShiftDown() && !e.mods.isAltDown() &&
        !e.mods.isCommandDown() && PostCircularMenu::isPointOverButton(box, e) && selected_.size() <= 1;
    if (!wanted) {
        freeInspectorButton();
        return;
    }
    if (inspectorButton_ && inspectorButton_->getBoxComponent() == box)
        return;
    freeInspectorButton();
    inspectorButton_ = std::make_unique<InspectorButtonComponent>(box);
    toolsLayer_.addAndMakeVisible(inspectorButton_.get());
    inspectorButton_->updateComponentBounds();
}
