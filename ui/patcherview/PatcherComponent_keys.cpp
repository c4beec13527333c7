/* The canvas's key map: what a key press reaching the content component
 * does (the editing keys of an unlocked view, key commands of the
 * application's table, the view's key delegate), the global key-down and
 * key-up events that the key objects receive, and which boxes get keys
 * and keep the keyboard focus.
 *
 * The keys-down list holds exactly the presses whose key-down event went
 * out and whose key-up is still due: an entry goes when its key-up is sent
 * (a later press of the key, or a key-state change that finds it up), so
 * every key-down gets one key-up and a held, repeating key only one
 * key-down. Only a canvas that is not inside another canvas sends them. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/ParameterMappingOverlay.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/menus/keycommands.h"
#include "environment/preferences.h"
#include "kernel/msgstack.h"
#include "objects/key.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jpatchline.h"

#include <algorithm>

namespace {

using keyfn = void *(*)(void *, object *, long, long, long);
using commandfn = void *(*)(void *, long, atom *, double, double);

t_patcherview *view_of(object *view) { return (t_patcherview *)view; }

bool tracing_paused() { return g_msg_debug_intraceloop != 0; }

/* The view's key delegate while it is a live object, else null. */
object *key_delegate(object *view)
{
    object *d = view_of(view)->v_keydelegate;
    return d && object_valid(d) ? d : nullptr;
}

/* The direction of an arrow key: 1 up, 2 down, 3 left, 4 right; else 0. */
int arrow_direction(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    return code == juce::KeyPress::upKey      ? NEXTBOX_UP
           : code == juce::KeyPress::downKey  ? NEXTBOX_DOWN
           : code == juce::KeyPress::leftKey  ? NEXTBOX_LEFT
           : code == juce::KeyPress::rightKey ? NEXTBOX_RIGHT
                                              : 0;
}

/* The keys that keep pending cords and the editing keys alive (the
 * patcher's zoom keys). */
bool is_zoom_key(const juce::KeyPress &key)
{
    const juce::juce_wchar c = key.getTextCharacter();
    return c == 'H' || c == 'Z' || c == 'h' || c == 'z';
}

bool is_key(const juce::KeyPress &key, int code) { return key.getKeyCode() == code; }

/* Command-E switches the lock: the Edit command's own key, kept on the
 * canvas so it works where no menu bar takes it. */
bool is_lock_toggle(const juce::KeyPress &key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    return mods.isCommandDown() && !mods.isAltDown() && !mods.isShiftDown() &&
           (key.getKeyCode() == 'E' || key.getKeyCode() == 'e');
}

/* The kernel's key event of a press: (character, native code, modifiers,
 * kernel key code). */
long kernel_key_event(long (*event)(long, long, long, long), const VekKeyPress &key)
{
    return event(vek_character_from_juce_keypress(key), key.getNativeKeyCode(), key.getKernelModifiers(),
                 vek_keycode_from_juce_keycode(key.getKeyCode()));
}

/* The cords out of the box's outlets (or into its inlets), sorted for
 * walking from left to right. */
std::vector<atom> cords_at(object *patcher, object *box, bool into)
{
    std::vector<atom> cords;
    for (object *l = (object *)jpatcher_get_firstline((_jpatcher *)patcher); l;
         l = (object *)jpatchline_get_nextline((_jpatchline *)l))
        if ((into ? jpatchline_get_box2((_jpatchline *)l) : jpatchline_get_box1((_jpatchline *)l)) == box) {
            cords.emplace_back();
            atom_setobj(&cords.back(), l);
        }
    if (!cords.empty())
        jpatcher_sortlines((_jpatcher *)patcher, (long)cords.size(), cords.data());
    return cords;
}

/* The cords leaving the cord's source box and entering its destination
 * box, each once, sorted. */
std::vector<atom> neighbour_cords(object *patcher, object *cord)
{
    std::vector<atom> cords = cords_at(patcher, (object *)jpatchline_get_box1((_jpatchline *)cord), false);
    for (const atom &a : cords_at(patcher, (object *)jpatchline_get_box2((_jpatchline *)cord), true))
        if (std::none_of(cords.begin(), cords.end(), [&](const atom &b) { return atom_getobj(&b) == atom_getobj(&a); }))
            cords.push_back(a);
    jpatcher_sortlines((_jpatcher *)patcher, (long)cords.size(), cords.data());
    return cords;
}

/* The application's key command for a character in patchers: the record
 * [argument count, 0, command, arguments...] or null. */
atom *lookup_key_command(juce::juce_wchar character)
{
    object *app = (object *)VEK_SYM("vek")->thing;
    if (!app || character <= ' ')
        return nullptr;
    atom av[2], result;
    atom_setsym(av, VEK_SYM("patcher"));
    atom_setsym(av + 1, gensym(juce::String::charToString(character).toRawUTF8()));
    atom_setsym(&result, VEK_SYM(""));
    object_method_typed(app, VEK_SYM("lookupcommand"), 2, av, &result);
    atom *record = atom_gettype(&result) == ATOM_OBJ ? (atom *)atom_getobj(&result) : nullptr;
    return record && atom_gettype(record + 2) == ATOM_SYM && atom_getsym(record + 2) != VEK_SYM("") ? record
                                                                                                      : nullptr;
}

/* Keeps the view's menus in step with the keyboard focus: each change of
 * focus into, out of or within the canvas asks for one command update. */
class FocusFollower : public juce::FocusChangeListener {
public:
    explicit FocusFollower(PatcherComponent *canvas) : canvas_(canvas)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~FocusFollower() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    void globalFocusChanged(juce::Component *focused) override
    {
        const bool inside = focused && canvas_->isParentOf(focused);
        if (inside || wasInside_)
            patcherview_schedulecommandupdate(view_of(canvas_->getView()));
        wasInside_ = inside;
    }

private:
    PatcherComponent *canvas_;
    bool wasInside_ = false;
};

} // namespace

/* What the key map decided: whether the key was used, and where the
 * handling goes on (nowhere, to the key delegate, or to the global key
 * events only). */
struct PatcherComponent::KeyRoute {
    enum Next { End, Delegate, Global };
    bool handled;
    Next next;
};

std::vector<VekKeyPress> &PatcherComponent::keysDown()
{
    /* Destroyed at exit, after the last key event: a list never freed would
     * keep the keys held at quitting (Ctrl and Q) alive past JUCE's count of
     * its key presses, which reports them as leaked. */
    static std::vector<VekKeyPress> keys;
    return keys;
}

void PatcherComponent::followFocus() { focusFollower_ = std::make_unique<FocusFollower>(this); }

juce::Point<double> PatcherComponent::snapPointForView(juce::Point<double> p) const
{
    if (object_attr_getchar(view_, VEK_SYM("gridsnap"))) {
        double grid[2] = {0, 0};
        object_attr_getdouble_array(patcher_, VEK_SYM("gridsize"), 2, grid);
        if (grid[0] > 0)
            p.x = roundHalfAway(p.x / grid[0]) * grid[0];
        if (grid[1] > 0)
            p.y = roundHalfAway(p.y / grid[1]) * grid[1];
    }
    if (object_attr_getchar(patcher_, VEK_SYM("integercoordinates")))
        p = {roundHalfAway(p.x), roundHalfAway(p.y)};
    return p;
}

/* ---- the key map ---- */

bool PatcherComponent::keyPressedFromContentComponent(const VekKeyPress &key)
{
    const KeyRoute route = routeKey(key);
    if (route.next == KeyRoute::End)
        return route.handled;
    bool handled = route.handled;
    object *delegate = key_delegate(view_);
    if (route.next == KeyRoute::Delegate && delegate)
        handled = sendKeyMessageToObject(delegate, key, VEK_SYM("key"));
    sendGlobalKeyEvents(key);
    if (handled)
        return true;
    if (is_key(key, juce::KeyPress::escapeKey) && zgetfn(view_, VEK_SYM("finddoneclicked")))
        object_method(view_, VEK_SYM("finddoneclicked"));
    return false;
}

/* Pending cords take every key but the zoom keys; the editing keys apply
 * in an unlocked view unless another key comes during a mouse press. */
PatcherComponent::KeyRoute PatcherComponent::routeKey(const VekKeyPress &key)
{
    if (view_of(view_)->v_ismappingenabled)
        return mappingKey(key);
    if (hasPendingLines()) {
        if (is_key(key, juce::KeyPress::escapeKey)) {
            abandonPendingLine(true);
            return {true, KeyRoute::End};
        }
        if (!is_zoom_key(key))
            return {true, KeyRoute::End};
    }
    if (is_lock_toggle(key)) {
        object_attr_setchar(view_, VEK_SYM("locked"), getLocked() ? 0 : 1);
        return {true, KeyRoute::End};
    }
    if (!getLocked() && (is_zoom_key(key) || !isMouseDown()))
        return editingKey(key);
    return {false, KeyRoute::Delegate};
}

/* While parameters are being mapped nothing is edited: Command keys are
 * the menus', every other key reaches only the event notifier (which the
 * mapping listens to). */
PatcherComponent::KeyRoute PatcherComponent::mappingKey(const VekKeyPress &key)
{
    if (patcherview_mapping_key(this, key))
        return {true, KeyRoute::End};
    if (key.getModifiers().isCommandDown())
        return {false, KeyRoute::End};
    vek_unicodekeydown_flags(vek_character_from_juce_keypress(key), key.getNativeKeyCode(), key.getKernelModifiers(),
                             vek_keycode_from_juce_keycode(key.getKeyCode()), 1);
    return {true, KeyRoute::End};
}

/* The editing keys of an unlocked view, first match wins. */
PatcherComponent::KeyRoute PatcherComponent::editingKey(const VekKeyPress &key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int direction = arrow_direction(key);
    if (mods.isCommandDown())
        return {direction != 0 && walkToBox(direction), KeyRoute::End};
    if (mods.isAltDown() && direction && !getPresentation() && walkCords(direction))
        return {true, KeyRoute::End};
    if (is_key(key, juce::KeyPress::tabKey)) {
        setGroupIndividualSelection(nullptr);
        setSelectedBoxes(0, nullptr);
        setSelectedLines(0, nullptr);
        grabKeyboardFocus();
        return {true, KeyRoute::End};
    }
    if (direction && moveSelectionByKey(key, direction))
        return {true, KeyRoute::Global};
    if (!selected_.empty() || !selectedLines_.empty()) {
        if (is_key(key, juce::KeyPress::deleteKey) || is_key(key, juce::KeyPress::backspaceKey)) {
            if (!tracing_paused())
                deleteSelection();
            return {true, KeyRoute::Global};
        }
        if (beginEditByKey(key))
            return {true, KeyRoute::Global};
    }
    if (is_key(key, juce::KeyPress::escapeKey) && dismissInspectorButton())
        return {true, KeyRoute::Global};
    if (runKeyCommand(key))
        return {true, KeyRoute::Global};
    return {false, KeyRoute::Delegate};
}

/* The next box in the direction from the first selected one (the first box
 * without a selection) becomes the selection, scrolled into view. */
bool PatcherComponent::walkToBox(int direction)
{
    _jbox *next = nullptr;
    if (!selected_.empty())
        jpatcher_findnextbox((_jpatcher *)patcher_, view_, (_jbox *)selected_.front()->getBox(), direction, 0,
                             nullptr, &next);
    else
        next = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher_);
    BoxComponent *c = next ? getBoxComponent((object *)next) : nullptr;
    if (!c)
        return false;
    setSelectedLines(0, nullptr);
    setSelectedBoxes(std::vector<BoxComponent *>{c});
    const _rect r = c->getBoxRect();
    scrollViewportToShow(&r, true);
    return true;
}

/* From one selected box up to its first cord in, down to its first cord
 * out; from one selected cord up to its source, down to its destination,
 * sideways along the cords of those two boxes. False (the key goes on)
 * without exactly one box or exactly one cord selected. */
bool PatcherComponent::walkCords(int direction)
{
    const bool vertical = direction == NEXTBOX_UP || direction == NEXTBOX_DOWN;
    if (selected_.size() == 1 && selectedLines_.empty()) {
        std::vector<atom> cords;
        if (vertical)
            cords = cords_at(patcher_, selected_.front()->getBox(), direction == NEXTBOX_UP);
        if (!cords.empty()) {
            setSelectedBoxes(0, nullptr);
            setSelectedLines(1, cords.data());
        }
        return true;
    }
    if (!selected_.empty() || selectedLines_.size() != 1)
        return false;
    object *cord = selectedLines_.front()->getObject();
    if (vertical) {
        void *end = direction == NEXTBOX_UP ? jpatchline_get_box1((_jpatchline *)cord)
                                            : jpatchline_get_box2((_jpatchline *)cord);
        if (BoxComponent *c = getBoxComponent((object *)end)) {
            setSelectedLines(0, nullptr);
            setSelectedBoxes(std::vector<BoxComponent *>{c});
        }
        return true;
    }
    std::vector<atom> cords = neighbour_cords(patcher_, cord);
    const auto at = std::find_if(cords.begin(), cords.end(), [&](const atom &a) { return atom_getobj(&a) == cord; });
    if (at == cords.end())
        return true;
    long i = (long)(at - cords.begin()) + (direction == NEXTBOX_LEFT ? -1 : 1);
    i = std::max(0L, std::min(i, (long)cords.size() - 1));
    setSelectedLines(1, &cords[(size_t)i]);
    return true;
}

/* One press, one complete move gesture (one undo step): by the patcher's
 * grid when snapping is on or Shift is held, not both, else by 1. */
bool PatcherComponent::moveSelectionByKey(const VekKeyPress &key, int direction)
{
    if (selected_.empty() || hasGesture())
        return false;
    double step[2] = {1, 1};
    if ((object_attr_getchar(view_, VEK_SYM("gridsnap")) != 0) != key.getModifiers().isShiftDown())
        object_attr_getdouble_array(patcher_, VEK_SYM("gridsize"), 2, step);
    const double dx = direction == NEXTBOX_LEFT ? -step[0] : direction == NEXTBOX_RIGHT ? step[0] : 0;
    const double dy = direction == NEXTBOX_UP ? -step[1] : direction == NEXTBOX_DOWN ? step[1] : 0;
    beginPlacing();
    beginMoveSelectedBoxes(false);
    moveBoxes(dx, dy);
    endMoveBoxes(false);
    endPlacing();
    return true;
}

/* Typing into the one selected box starts editing its text: any key with
 * "Typing Edits Selected Box" on, Return always. */
bool PatcherComponent::beginEditByKey(const VekKeyPress &key)
{
    if (selected_.size() != 1 || !selectedLines_.empty() || is_key(key, juce::KeyPress::escapeKey))
        return false;
    if (!is_key(key, juce::KeyPress::returnKey) && !preferences_getlong("autoboxedit_patching"))
        return false;
    const juce::ModifierKeys mods = key.getModifiers();
    if (mods.isAltDown() || mods.isCommandDown() || tracing_paused())
        return false;
    if (!selected_.front()->beginEdit(&key))
        return false;
    setSelectedBoxes(0, nullptr);
    return true;
}

/* The key's command in the application's table (either letter case),
 * called on the view with the mouse point when the patcher's class name
 * space allows it. */
bool PatcherComponent::runKeyCommand(const VekKeyPress &key)
{
    if (key.isRepeat())
        return false;
    const juce::juce_wchar c = key.getTextCharacter();
    atom *record = lookup_key_command(c);
    const juce::juce_wchar other = juce::CharacterFunctions::isUpperCase(c) ? juce::CharacterFunctions::toLowerCase(c)
                                                                             : juce::CharacterFunctions::toUpperCase(c);
    if (!record && other != c)
        record = lookup_key_command(other);
    if (!record || atom_getsym(record + 2) == VEK_SYM("nothing"))
        return false;
    const juce::Point<int> mouse = content_->getMouseXYRelative();
    const juce::Point<double> p = snapPointForView(zoom_->toPatcher(mouse.x, mouse.y));
    if (!interface_keycommand_enabled(record, object_attr_getsym(patcher_, VEK_SYM("classnamespace"))))
        return false;
    symbol *command = atom_getsym(record + 2);
    if (method m = object_method_direct_getmethod(view_, command))
        ((commandfn)m)(object_method_direct_getobject(view_, command), (long)atom_getlong(record), record + 3, p.x,
                       p.y);
    return true;
}

bool PatcherComponent::sendKeyMessageToObject(object *target, const VekKeyPress &key, symbol *message)
{
    method m = target ? object_method_direct_getmethod(target, message) : nullptr;
    if (!m)
        return false;
    object_notify(view_, VEK_SYM("keymessage_begin"), target);
    void *answer = ((keyfn)m)(object_method_direct_getobject(target, message), view_,
                              vek_keycode_from_juce_keycode(key.getKeyCode()), key.getKernelModifiers(),
                              vek_character_from_juce_keypress(key));
    object_notify(view_, VEK_SYM("keymessage_end"), target);
    return answer != nullptr;
}

/* ---- the global key events ---- */

/* A new press of a key still listed first sends that entry's key-up; a
 * repeat of it sends nothing. */
void PatcherComponent::sendGlobalKeyEvents(const VekKeyPress &key)
{
    if (tracing_paused())
        return;
    std::vector<VekKeyPress> &down = keysDown();
    for (size_t i = down.size(); i-- > 0;) {
        if (down[i].getKeyCode() != key.getKeyCode())
            continue;
        if (key.isRepeat())
            return;
        const VekKeyPress old = down[i];
        down.erase(down.begin() + (long)i);
        kernel_key_event(vek_unicodekeyup, old);
        break;
    }
    if (findParentComponentOfClass<PatcherComponent>())
        return;
    down.push_back(key);
    kernel_key_event(vek_unicodekeydown, key);
}

bool PatcherComponent::keyStateChangedFromContentComponent(bool)
{
    std::vector<VekKeyPress> &down = keysDown();
    for (size_t i = down.size(); i-- > 0;) {
        if (i >= down.size() || down[i].isKeyDown())
            continue;
        const VekKeyPress key = down[i];
        down.erase(down.begin() + (long)i);
        kernel_key_event(vek_unicodekeyup, key);
        if (object *delegate = key_delegate(view_))
            sendKeyMessageToObject(delegate, key, VEK_SYM("keyup"));
    }
    return false;
}

/* ---- boxes with the keyboard ---- */

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *box)
{
    const t_patcherview *v = view_of(view_);
    if (v->v_ismappingenabled)
        return false;
    if (!getLocked() && !v->v_unlockedinteraction)
        return getAutoLockUnselected(box) && !isSelected(box);
    return true;
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *box)
{
    return view_of(view_)->v_unlockedinteraction || getLocked() || (getAutoLockUnselected(box) && !isSelected(box));
}
