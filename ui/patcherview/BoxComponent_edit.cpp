/* Box text editing on the box component's side: when the text may be
 * edited, the text field component it owns over the box's text, and the
 * commit of what was typed through the patcher's controller, so that one
 * edit is one undo step ("Typing") however many keys it took.
 *
 * A commit may re-make the box as an object of another class, which frees
 * this component: every step after the commit checks a weak reference. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/widgets/MouseHider.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"
#include "patcher/controller/boxedits.h"
#include "patcher/jpatcher.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>

namespace {

using keyfilterfn = long (*)(void *, object *, long *, long *, long *);

object *textfield_of(object *box) { return (object *)jbox_get_textfield((_jbox *)box); }

// Reads an attribute of the object bound to "vek" as a number; 0 when that object is not valid or
// has no such attribute, so an unknown preference counts as off.
long preference(const char *name)
{
    void *vek = VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, gensym(name)) ? (long)object_attr_getlong(vek, gensym(name)) : 0;
}

/* Object, message and comment boxes (the last two wrap their object). */
bool is_text_box(object *box)
{
    symbol *c = object_classname(box);
    if (c == VEK_SYM("newobj") || c == VEK_SYM("message") || c == VEK_SYM("comment"))
        return true;
    object *o = (object *)jbox_get_object((_jbox *)box);
    // A box that is its own object was already judged by its class above; only a different, valid
    // object is asked for its class name.
    symbol *wrapped = o && o != box && object_valid(o) ? object_classname(o) : nullptr;
    return wrapped == VEK_SYM("message") || wrapped == VEK_SYM("comment");
}

} // namespace

bool BoxComponent::canEdit()
{
    object *tf = textfield_of(box_);
    if (!tf || doesDisplayPatcherView())
        return false;
    // The selection test comes first in the last case: a selected box in an unlocked view is
    // editable only through "editwhenunlocked", whatever the auto-lock says.
    return canvas_->getLocked() || object_attr_getchar(tf, VEK_SYM("editwhenunlocked")) ||
           (!canvas_->isSelected(this) && canvas_->getAutoLockUnselected(this));
}

void BoxComponent::placeTextfield()
{
    if (!textfield_)
        return;
    double m[4] = {0, 0, 0, 0};
    // The margins are in box units, in the order left, top, right, bottom, and stay 0 if the
    // attribute gives nothing. At zoom 2 the component's edge is 14 pixels, so with a width of
    // 228, a left margin of 3 and a right one of 2, the field starts at 14 + 6 = 20 and is 200 -
    // 10 = 190 wide. Width and height never drop below 1, however small the box.
    object_attr_getdouble_array(textfield_of(box_), VEK_SYM("textmargins"), 4, m);
    const double z = getZoomController().getZoom(), edge = getMarginForScreen();
    const juce::Rectangle<int> area = getLocalBounds().reduced((int)edge);
    textfield_->setBounds(area.getX() + (int)(m[0] * z), area.getY() + (int)(m[1] * z),
                          std::max(1, area.getWidth() - (int)((m[0] + m[2]) * z)),
                          std::max(1, area.getHeight() - (int)((m[1] + m[3]) * z)));
    textfield_->setZoom(z);
}

bool BoxComponent::beginEdit(const juce::KeyPress *key)
{
    if (!canEdit())
        return false;
    // The field is made at the first edit and kept for later ones, so its existence does not mean
    // that an edit is open; isEditing asks the field itself.
    if (!textfield_) {
        textfield_ = std::make_unique<TextfieldComponent>(box_, getZoomController().getZoom());
        addAndMakeVisible(*textfield_);
        textfield_->onFirstChange = [this] {
            atom a;
            atom_setobj(&a, box_);
            // The same attribute decides in endEdit whether the text goes through the controller,
            // so a begin is sent only for boxes whose commit also goes there.
            if (object_attr_getchar(textfield_of(box_), VEK_SYM("editwhenunlocked")))
                jpatchercontroller_beginentertext((_jpatchercontroller *)jbox_get_controller((_jbox *)box_), &a);
        };
        textfield_->onTextChanged = [this](const juce::String &t) {
            textfieldComponentNotifyTextChanged(t.toRawUTF8());
        };
        textfield_->onCommit = [this](TextfieldComponent::Commit how, bool shift) { commitEdit(how, shift); };
        textfield_->keyFilter = [this](juce::KeyPress &k) { return keyPressedFilter(k); };
    }
    // A canvas has one edit box. The previous one commits its text and gives up that place before
    // this one takes it.
    if (BoxComponent *other = canvas_->getEditBox(); other && other != this)
        other->endEdit();
    // While the editor is open, the component around it must not take the keyboard focus, or a
    // click on the box's edge would pull it out of the text. endEdit restores both settings.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    toFront(false);
    placeTextfield();
    canvas_->setEditBox(this);
    textfield_->editView = canvas_->getView();
    textfield_->beginEdit(key);
    repaint();
    MouseHider::getInstance()->hideUntilMouseMoves();
    return true;
}

void BoxComponent::endEdit()
{
    // Makes a repeated call harmless: a commit deferred by a lost focus can arrive after Return
    // has already ended the edit.
    if (!isEditing())
        return;
    juce::Component::SafePointer<BoxComponent> alive(this);
    const bool locked = canvas_->getLocked();
    // An unlocked box takes the focus again; a locked one only if its "canhilite" is set.
    setWantsKeyboardFocus(!locked || object_attr_getchar(box_, VEK_SYM("canhilite")));
    setMouseClickGrabsKeyboardFocus(!locked || object_attr_getchar(box_, VEK_SYM("canhilite")));
    bool changed = false;
    const juce::String text = textfield_->endEdit(&changed);
    if (canvas_->getEditBox() == this)
        canvas_->setEditBox(nullptr);
    object *tf = textfield_of(box_);
    // Unchanged text is not committed, so it leaves no undo step and the box is not made anew. The
    // box's object only hears "entertext" without arguments.
    if (!changed) {
        object *o = (object *)jbox_getobject((_jbox *)box_);
        if (zgetfn(o, VEK_SYM("entertext")))
            object_method(o, VEK_SYM("entertext"));
        repaint();
        return;
    }
    bool fixwidth = !locked && preference("autofixwidth") && tf && object_attr_getchar(tf, VEK_SYM("autofixwidth"));
    // Copied out of the members, because the commit below may free this component while the canvas
    // is still needed.
    PatcherComponent *canvas = canvas_;
    object *box = box_;
    if (tf && object_attr_getchar(tf, VEK_SYM("editwhenunlocked"))) {
        _jpatchercontroller *c = (_jpatchercontroller *)jbox_get_controller((_jbox *)box);
        // The controller works on this canvas's view just for the commit; the view it had before
        // is put back afterwards.
        void *before = jpatchercontroller_getview(c);
        jpatchercontroller_setpatcherview(c, canvas->getView());
        atom a;
        atom_setobj(&a, box);
        jpatchercontroller_entertext(c, &a, fixwidth, text.toRawUTF8());
        jpatchercontroller_setpatcherview(c, before);
    } else {
        // Boxes without "editwhenunlocked" bypass the controller: the text is set directly and the
        // class is told with "enter".
        jbox_settext((_jbox *)box, text.toRawUTF8());
        if (zgetfn(box, VEK_SYM("enter")))
            object_method(box, VEK_SYM("enter"));
    }
    if (alive) {
        canvas->boxnotify_zorder(box);
        repaint();
    }
}

/* Return or Tab ended the edit: object, message and comment boxes of an
 * unlocked view leave their (perhaps re-made) box selected. */
void BoxComponent::commitEdit(TextfieldComponent::Commit how, bool shift)
{
    if (how == TextfieldComponent::Commit::focusLost) {
        // The loss of focus is reported from within the text field, which a commit could delete
        // along with this component. The commit therefore waits for the message loop, and the weak
        // pointer covers a component that goes before then.
        juce::Component::SafePointer<BoxComponent> alive(this);
        juce::MessageManager::callAsync([alive] {
            if (alive)
                alive->endEdit();
        });
        return;
    }
    PatcherComponent *canvas = canvas_;
    if (!is_text_box(box_) || canvas->getLocked()) {
        endEdit();
        return;
    }
    _jpatcher *p = (_jpatcher *)jbox_get_patcher((_jbox *)box_);
    // Taken before the edit ends, since afterwards box_ may name a freed box. The moniker finds
    // whatever box stands in its place, and is freed here once looked up. The class test below is
    // made early for the same reason.
    _dictionary *moniker = jpatcher_monikerforobject(p, box_);
    const bool objectbox = object_classname(box_) == VEK_SYM("newobj");
    endEdit();
    void *again = moniker ? jpatcher_objectformoniker(p, moniker) : nullptr;
    if (moniker)
        object_free(moniker);
    // From here on only locals are used, as this component may be gone. Only Return selects the
    // box; the other endings go straight to the focus step.
    if (how == TextfieldComponent::Commit::returnKey && again) {
        atom a;
        atom_setobj(&a, again);
        canvas->setSelectedBoxes(1, &a);
        // Shift-Return in an object box offers the palette for the next object, 10 units under
        // this one: a box at y 50 with height 22 puts it at 82. The position is a patching one, so
        // a presentation view is left out.
        if (shift && objectbox && preference("patchingmechanics") && !canvas->getPresentation()) {
            _rect r;
            jbox_get_patching_rect((_jbox *)again, &r);
            canvas->showObjectPalette(r.x, r.y + r.height + 10);
        }
    }
    /* the editor took the keys with it (or left them in a box): the canvas
     * has them again, so the editing keys act on the new selection */
    juce::Component &content = canvas->getContent();
    // The focus is taken only when nobody has it or when it sits somewhere inside the canvas
    // content. If the user has moved on to a component elsewhere, it stays there.
    if (content.isShowing() && !content.hasKeyboardFocus(false) &&
        (!juce::Component::getCurrentlyFocusedComponent() || content.hasKeyboardFocus(true)))
        content.grabKeyboardFocus();
}

void BoxComponent::setTextHighlightedRegion(int start, int length)
{
    if (!isEditing())
        return;
    TextfieldTextEditor *e = textfield_->getEditor();
    // With 10 characters, start 3 and length -1 select 3 to 10. A start past the end, such as 12,
    // gives an empty range at 12 instead of a reversed one.
    const int end = length < 0 ? e->getTotalNumChars() : start + length;
    e->setHighlightedRegion(juce::Range<int>(start, std::max(start, end)));
}

void BoxComponent::setTextCaretPosition(int position)
{
    if (isEditing())
        textfield_->getEditor()->setCaretPosition(position);
}

void BoxComponent::insertText(const char *text)
{
    if (!isEditing())
        return;
    TextfieldTextEditor *e = textfield_->getEditor();
    e->clear();
    e->setCaretPosition(0);
    // A null text counts as empty, which leaves the editor cleared.
    e->insertTextAtCaret(juce::String::fromUTF8(text ? text : ""));
    e->setCaretPosition(e->getTotalNumChars());
}

void BoxComponent::menu_cut()
{
    if (isEditing())
        textfield_->getEditor()->cut();
}

void BoxComponent::menu_copy()
{
    if (isEditing())
        textfield_->getEditor()->copy();
}

void BoxComponent::menu_paste()
{
    if (isEditing())
        textfield_->getEditor()->paste();
}

void BoxComponent::menu_clear()
{
    // Clearing goes through the editor's own key handling, as if Delete had been typed.
    if (isEditing())
        textfield_->getEditor()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
}

bool BoxComponent::keyPressedFilter(juce::KeyPress &key)
{
    symbol *sel = VEK_SYM("keyfilter");
    void *target = object_method_direct_getobject(box_, sel);
    method m = target ? zgetfn(target, sel) : nullptr; /* the direct lookup answers a false method for none */
    if (!m)
        return true;
    // The three values are passed by address so that the class can alter them in place. They are
    // in the kernel's codes, hence the conversion in both directions.
    long code = vek_keycode_from_juce_keycode(key.getKeyCode());
    long mods = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(key.getModifiers()), 0);
    long character = vek_character_from_juce_keypress(key);
    long pass = ((keyfilterfn)m)(target, canvas_->getView(), &code, &mods, &character);
    // The caller's key is rewritten from the three values even when the filter swallows it;
    // without a filter it is left untouched.
    key = juce::KeyPress(juce_keycode_from_vek_keycode(code), juce::ModifierKeys(juce_modifiers_from_vek_modifiers(mods)),
                         (juce::juce_wchar)juce_textcharacter_from_vek_character(character));
    return pass != 0;
}

void BoxComponent::textfieldComponentNotifyTextChanged(const char *text)
{
    if (zgetfn(box_, VEK_SYM("settext")))
        object_method(box_, VEK_SYM("settext"), (void *)text);
    // Placed again only after the class has heard the text, so that text margins it changes in
    // reply take effect at once.
    placeTextfield();
}
