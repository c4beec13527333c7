/* What a box tells about itself: its hint as a tooltip while the pointer
 * rests on it in a locked view, and its annotation (or its class's digest
 * from the reference pages) in the clue window while the pointer is in it. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PostCircularMenu.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/clue/jclue.h"
#include "kernel/data/dictionary.h"
#include "kernel/interfaces.h"
#include "patcher/textfield.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool has_text(symbol *s) { return s && s->name && *s->name; }

/* The first word of an object box's text, at most 255 characters. */
std::string first_word(_jbox *b)
{
    // A box without a text field counts as empty text and gives an empty word. Otherwise leading
    // blanks are skipped and the word ends at the next blank, so "  metro 500" gives "metro".
    auto *tf = (object *)jbox_get_textfield(b);
    const char *text = tf ? textfield_gettext(tf) : "";
    text += std::strspn(text, " \t\n");
    return std::string(text, std::min<size_t>(255, std::strcspn(text, " \t\n")));
}

} // namespace

/* The topmost box under the main pointer, in the box layer and then the
 * background layer, that has a hint of its own (locked views only). */
static juce::TooltipClient *hint_box_under_mouse(PatcherComponent *canvas)
{
    if (!canvas->getLocked())
        return nullptr;
    const juce::Point<float> screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    // Children are stored back to front, so counting down from the last meets the frontmost box
    // first. The background layer is searched only once no box in the box layer has qualified.
    for (juce::Component *layer : {&canvas->getBoxLayer(), &canvas->getBackgroundLayer()})
        for (int i = layer->getNumChildComponents(); --i >= 0;) {
            auto *c = dynamic_cast<BoxComponent *>(layer->getChildComponent(i));
            if (!c)
                continue;
            const juce::Point<float> p = c->getLocalPoint(nullptr, screen);
            // The right and bottom edges are exclusive: a box 50 wide takes x from 0 to just under
            // 50. This tests the plain rectangle, not hitTest, so a box that would decline the
            // mouse at this point is still considered.
            if (p.x < 0 || p.y < 0 || p.x >= (float)c->getWidth() || p.y >= (float)c->getHeight())
                continue;
            _jbox *b = (_jbox *)c->getBox();
            // In presentation, a box that is not part of it must not answer, even though its
            // component may still be a child of the layer.
            if (canvas->getPresentation() && !b->b_presentation)
                continue;
            // A box without a hint does not end the search, so a hinted box lying beneath it is
            // still found.
            if (has_text(jbox_get_hint(b)))
                return c;
        }
    return nullptr;
}

// Decides who speaks for the pointer: this box, another box with a hint, or nobody (null). The
// text, the placement and the delay each ask here anew, so the answer follows the pointer and must
// stay cheap and free of side effects.
juce::TooltipClient *BoxComponent::getTooltipClientUnderMouse()
{
    _jbox *b = (_jbox *)box_;
    // In this state the box may show a hint without the view being locked, but only over its body:
    // the frame, an inlet or an outlet gives a kind other than HitBox and no tooltip.
    if (canvas_->getAutoLockUnselected(this)) {
        const juce::Point<float> screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        double px = 0, py = 0;
        canvas_->screenToCanvas((int)screen.x, (int)screen.y, px, py);
        long hit = HitNothing, index = 0;
        jbox_hittest(b, canvas_->getView(), 0, &hit, &index, px, py);
        if (hit != HitBox)
            return nullptr;
    } else if (!canvas_->getLocked())
        return nullptr;
    // A hidden box or one with hints disabled ends the matter here. It does not pass the question
    // on to the boxes around it.
    if (object_attr_getchar(b, VEK_SYM("hint_disabled")) || b->b_hidden)
        return nullptr;
    const char *hint = jbox_get_hintstring(b);
    if (hint && *hint)
        return this;
    auto *o = (object *)jbox_get_object(b);
    if (o && object_classname(o) == VEK_SYM("hint"))
        return nullptr;
    // With no hint of its own, the box lets another one under the pointer answer, so a plain box
    // covering a hinted one does not silence it.
    return hint_box_under_mouse(canvas_);
}

juce::String BoxComponent::getTooltip()
{
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (client == this)
        return juce::String::fromUTF8(jbox_get_hintstring((_jbox *)box_));
    /* Inlets and outlets explain themselves in assistance bubbles. */
    return client ? client->getTooltip() : juce::String();
}

// Centres the tip below the box, leaving a gap of half the tip's height, then keeps it inside the
// area. A box at (100, 200) of 60 by 20 with a tip of 100 by 16 gives x = 100 + 30 - 50 = 80 and y
// = 200 + 20 + 8 = 228. The mouse position plays no part.
void BoxComponent::updateTooltipBounds(const juce::String &tip, juce::Point<int> screenPos,
                                       juce::Rectangle<int> area, juce::Rectangle<int> &bounds)
{
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    // Another box places the tip against its own bounds. With no client the cast yields null and
    // the bounds stay as they came.
    if (client != this) {
        if (auto *other = dynamic_cast<VekTooltipClient *>(client))
            other->updateTooltipBounds(tip, screenPos, area, bounds);
        return;
    }
    const juce::Rectangle<int> s = getScreenBounds();
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const int x = s.getX() + s.getWidth() / 2 - w / 2, y = s.getY() + s.getHeight() + h / 2;
    // The room left for moving is never negative, because jlimit needs its lower limit at or below
    // the upper one. A tip wider than the area then starts at the area's left edge and is cut to
    // its width.
    const int dx = std::max(0, area.getWidth() - w), dy = std::max(0, area.getHeight() - h);
    bounds = {juce::jlimit(area.getX(), area.getX() + dx, x), juce::jlimit(area.getY(), area.getY() + dy, y),
              std::min(w, area.getWidth()), std::min(h, area.getHeight())};
}

int BoxComponent::getDelayBeforeTipAppears()
{
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (client != this) {
        auto *other = dynamic_cast<VekTooltipClient *>(client);
        return other ? other->getDelayBeforeTipAppears() : 0;
    }
    method m = zgetfn(box_, VEK_SYM("gethintdelay"));
    if (!m)
        return 0;
    // The class writes its delay through the pointer. Zero stands if it writes nothing.
    t_int32 delay = 0;
    ((void (*)(object *, t_int32 *))m)(box_, &delay);
    return (int)delay;
}

// The box's own annotation comes first; the class digest is used only without one. The headline of
// an annotation is the object's annotation name, else "class (scripting name)", else the box's
// description, else empty.
void BoxComponent::showAnnotation()
{
    // Set before anything is written, so it is true even when the box turns out to have nothing to
    // say.
    annotationShown_ = true;
    _jbox *b = (_jbox *)box_;
    auto *obj = (object *)jbox_get_object(b);
    const char *annotation = jbox_get_annotation(b);
    char headline[1024] = "";
    if (annotation && *annotation) {
        long user = 1;
        symbol *name = obj ? object_attr_getsym(obj, VEK_SYM("annotation_name")) : nullptr;
        if (has_text(name)) {
            std::snprintf(headline, sizeof headline, "%s", name->name);
            // An annotation name whose attribute is invisible changes the first argument of the
            // clue call from 1 to 0.
            user = object_attr_getinvisible(obj, VEK_SYM("annotation_name")) ? 0 : 1;
        } else if (symbol *varname = jbox_get_varname(b); has_text(varname))
            std::snprintf(headline, sizeof headline, "%s (%s)", obj ? object_classname(obj)->name : "",
                          varname->name);
        else if (symbol *description = jbox_getdescription(b))
            std::snprintf(headline, sizeof headline, "%s", description->name);
        jclue_writetext(user, headline, annotation);
        return;
    }
    // Views that have an owner get no class digests, only annotations set on the box itself.
    if (((t_patcherview *)canvas_->getView())->v_owner || !obj)
        return;
    symbol *vekclass = jbox_get_vekclass(b);
    // For these two box classes the typed text names the class to look up, so "metro 500" asks for
    // "metro". Other boxes use the class name of the object they hold.
    symbol *c = vekclass == VEK_SYM("newobj") || vekclass == VEK_SYM("jbogus") ? gensym(first_word(b).c_str())
                                                                             : object_classname(obj);
    auto *info = (_dictionary *)vekcore_object_refpage_get_class_info_fromclassname(c);
    if (!info)
        return;
    symbol *space = object_attr_getsym(canvas_->getPatcher(), VEK_SYM("classnamespace"));
    // The lookup name and the displayed name are kept apart: c finds the reference entry, while
    // shown may be replaced for the headline only.
    symbol *shown = c, *digest = nullptr;
    if (space == VEK_SYM("box"))
        dictionary_getsym(info, VEK_SYM("q31object"), &shown);
    if (shown == VEK_SYM("jpatcher"))
        shown = jbox_getdescription(b);
    // Without a digest nothing is written and the clue window is left as it is.
    if (dictionary_getsym(info, VEK_SYM("digest"), &digest) != VEK_ERR_NONE || !digest)
        return;
    // The description fetched for a patcher may be null, hence the fallback to the lookup name.
    std::snprintf(headline, sizeof headline, "%s: %s", shown ? shown->name : c->name, digest->name);
    jclue_writetext(1, headline, "");
}

void BoxComponent::clearAnnotation()
{
    annotationShown_ = false;
    jclue_clear();
}

void BoxComponent::showInletMenu(long inlet, long) { PostCircularMenu::showInletMenu(this, canvas_->getView(), (int)inlet, 0); }

void BoxComponent::setInspectorButton(bool shown)
{
    inspectorButton_ = shown;
    repaint();
}
