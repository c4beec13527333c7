/* The Edit menu's commands of a view and when each is enabled, the messages
 * that begin and end text editing in a box, and the insertion of new boxes.
 *
 * Enablement looks in a fixed order: the keyboard focus (a dialog's text
 * editor or a modal component turns the clipboard commands off), the box
 * being text-edited in the outermost canvas (its text decides), a focused
 * box that keeps the keyboard in this view (it answers for itself; in a
 * locked view the focus decides alone), then the clipboard and the
 * selection summary. The summary is computed once per event context, so a
 * menu update that asks for every command counts the selection once.
 *
 * The commands that change the patcher set the controller's view around
 * the canvas operation, so new boxes are placed and selected in this view. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/clipboard/systemclip.h"
#include "ui/completion/AutoCompletionComponent.h"
#include "ui/textedit/TextfieldComponent.h"
#include "kernel/data/dicttext.h"
#include "kernel/eventcontext.h"
#include "kernel/files/loader.h"
#include "kernel/msgstack.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/jpatchercontroller.h"

#include <cstring>

namespace {

enum { TYPE_TEXT = 1, TYPE_OLDPATCHER = 2, TYPE_PATCHER = 4 };

t_patcherview *view_of(void *view) { return view && object_valid(view) ? (t_patcherview *)view : nullptr; }

_jpatchercontroller *view_controller(t_patcherview *x)
{
    return x && x->v_patcher ? (_jpatchercontroller *)jpatcher_get_controller(x->v_patcher) : nullptr;
}

bool tracing() { return g_msg_debug_intraceloop != 0; }

bool is(symbol *cmd, const char *name) { return cmd && !std::strcmp(cmd->name, name); }

/* The last PatcherComponent among the canvas and its parents. */
PatcherComponent *outermost(PatcherComponent *canvas)
{
    PatcherComponent *top = canvas;
    for (juce::Component *c = canvas; c; c = c->getParentComponent())
        if (auto *p = dynamic_cast<PatcherComponent *>(c))
            top = p;
    return top;
}

BoxComponent *editing_box(PatcherComponent *canvas) { return canvas ? outermost(canvas)->getEditBox() : nullptr; }

/* A text editor of a box's field lets the clipboard commands through; any
 * other focused text editor, or a modal component over the canvas, stops
 * them. */
bool focus_allows(PatcherComponent *canvas)
{
    const bool blocked = canvas->isCurrentlyBlockedByAnotherModalComponent();
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    if (!focused)
        return !blocked;
    if (focused->findParentComponentOfClass<TextfieldComponent>())
        return true;
    return !dynamic_cast<juce::TextEditor *>(focused) && !blocked;
}

long clipboard_types(t_patcherview *x)
{
    systemclip_beginpatchercontext(x->v_patcher);
    const long types = jclipboard_datatypes();
    systemclip_endpatchercontext(x->v_patcher);
    return types;
}

/* The box's own answer for a box command, once it decides. */
long box_answer(object *o, symbol *boxcmd)
{
    if (!boxcmd)
        return 0;
    if (zgetfn(o, VEK_SYM("menuitem_enable")))
        return (long)(t_ptr_int)object_method(o, VEK_SYM("menuitem_enable"), boxcmd);
    return zgetfn(o, boxcmd) != nullptr;
}

/* "copy" and its relatives: the box command is "bcopy", "bcut" or none. */
long copy_enabled(t_patcherview *x, symbol *boxcmd)
{
    if (!focus_allows(x->v_component))
        return 0;
    if (BoxComponent *e = editing_box(x->v_component))
        return e->canCutOrCopyTextEditing();
    long handled = 0;
    const long answer = patcherview_focusedbox_menu_enable(x, boxcmd, &handled);
    return handled ? answer : patcherview_selinfo(x).boxcount;
}

/* A box in text editing takes plain text only; the canvas takes patchers. */
long paste_enabled(t_patcherview *x)
{
    if (!focus_allows(x->v_component))
        return 0;
    const long types = clipboard_types(x);
    if (editing_box(x->v_component))
        return (types & TYPE_TEXT) && !(types & TYPE_PATCHER);
    long handled = 0;
    const long answer = patcherview_focusedbox_menu_enable(x, VEK_SYM("bpaste"), &handled);
    return handled ? answer : (types & (TYPE_OLDPATCHER | TYPE_PATCHER)) != 0;
}

long clear_enabled(t_patcherview *x)
{
    if (tracing())
        return 0;
    if (editing_box(x->v_component))
        return 1;
    long handled = 0;
    const long answer = patcherview_focusedbox_menu_enable(x, VEK_SYM("bclear"), &handled);
    if (handled)
        return answer;
    const _pvselinfo &info = patcherview_selinfo(x);
    return info.boxcount || info.linecount;
}

/* Select All works on the text being edited or, unlocked, on the canvas. */
long selectall_enabled(t_patcherview *x)
{
    if (dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent()))
        return 1;
    return !x->v_component->getLocked();
}

void selectall(PatcherComponent *canvas)
{
    if (auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent()))
        editor->selectAll();
    else
        canvas->selectWithin(true, true, nullptr, false);
}

/* Runs a canvas operation with the controller aimed at this view. */
template <typename F> void in_view(t_patcherview *x, F operation)
{
    _jpatchercontroller *c = view_controller(x);
    if (c)
        jpatchercontroller_setpatcherview(c, x);
    operation();
    if (c)
        jpatchercontroller_setpatcherview(c, nullptr);
}

bool holds_object(long n, const atom *av)
{
    for (long i = 0; i < n; ++i)
        if (atom_gettype(av + i) == ATOM_OBJ)
            return true;
    return false;
}

/* The attribute's value as one atom or an array; false without a value.
 * Object values are left out: a dictionary owns the objects it holds, and
 * these belong to the box. */
bool append_attribute(_dictionary *d, object *o, symbol *name)
{
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, name, &n, &av) != VEK_ERR_NONE || n < 1 || !av || holds_object(n, av)) {
        sysmem_freeptr(av);
        return false;
    }
    if (n == 1)
        dictionary_appendatom(d, name, av);
    else
        dictionary_appendatoms(d, name, n, av);
    sysmem_freeptr(av);
    return true;
}

/* The one selected box's class and attribute values, onto the clipboard. */
void copyattributes(t_patcherview *x)
{
    const std::vector<BoxComponent *> selected = x->v_component->getSelectedBoxes();
    if (x->v_ismappingenabled || selected.size() != 1)
        return;
    object *o = (object *)jbox_getobject((_jbox *)selected[0]->getBox());
    if (!o)
        return;
    _linklist *names = nullptr;
    if (object_getattrlist(o, class_is_ui(object_class(o)) ? 0 : 1, &names) != VEK_ERR_NONE || !names)
        return;
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("classname"), object_classname(o));
    for (long i = 0, n = (long)linklist_getsize(names); i < n; ++i)
        if (auto *name = (symbol *)linklist_getindex(names, i))
            append_attribute(d, o, name);
    object_free(names);
    if (object *clip = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("clipboard"))) {
        object_method(clip, VEK_SYM("fromdictionary"), d);
        object_free(clip);
    }
    object_free(d);
}

/* ---- the text-editing messages ---- */

/* Deselects all, then edits the box's text: unless tracing holds the loop. */
bool edit_box(t_patcherview *x, _jbox *box)
{
    PatcherComponent *canvas = x->v_component;
    if (!canvas || !box || tracing())
        return false;
    canvas->deselectAll();
    canvas->setSelectedLines(0, nullptr);
    return canvas->beginEditBox((object *)box, nullptr);
}

void *begineditbox(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv)
        edit_box(x, jpatcher_boxfromatom(x->v_patcher, argv));
    return nullptr;
}

/* The box that was edited, while the canvas still shows it (an edit that
 * retyped the box leaves a new one). */
void *endeditbox(t_patcherview *x, symbol *, long, atom *)
{
    PatcherComponent *canvas = x->v_component;
    BoxComponent *edited = canvas ? canvas->getEditBox() : nullptr;
    if (!edited)
        return nullptr;
    object *box = edited->getBox();
    canvas->endEditBox();
    return canvas->getBoxComponent(box) ? box : nullptr;
}

void *seteditboxhighlightedregion(t_patcherview *x, symbol *, long argc, atom *argv)
{
    BoxComponent *e = editing_box(x->v_component);
    if (e && argc >= 2 && argv) {
        const long start = (long)atom_getlong(argv), end = (long)atom_getlong(argv + 1);
        e->setTextHighlightedRegion((int)start, end < 0 ? -1 : (int)(end - start));
    }
    return nullptr;
}

void *seteditboxcaretposition(t_patcherview *x, symbol *, long argc, atom *argv)
{
    BoxComponent *e = editing_box(x->v_component);
    if (e && argc >= 1 && argv)
        e->setTextCaretPosition((int)atom_getlong(argv));
    return nullptr;
}

void insertboxtext(t_patcherview *x, _jbox *box, const char *text)
{
    if (!edit_box(x, box) || !text)
        return;
    if (BoxComponent *c = x->v_component->getBoxComponent((object *)box))
        c->insertText(text);
}

void show_completion(BoxComponent *c)
{
    TextfieldComponent *field = c->getTextfieldComponent();
    if (AutoCompletionComponent *completion = field ? field->getCompletion() : nullptr)
        completion->tryToComplete(false);
}

} // namespace

/* ---- the selection summary ---- */

const _pvselinfo &patcherview_selinfo(t_patcherview *x)
{
    if (!x->v_selinfo)
        x->v_selinfo = (_pvselinfo *)sysmem_newptrclear(sizeof(_pvselinfo));
    eventcontext *ec = eventcontext_get();
    const t_atom_long key = ec ? ec->id : 0;
    if (!ec || key != x->v_selinfocontext) {
        if (x->v_component)
            x->v_component->menu_selectioninfo(x->v_selinfo);
        else
            *x->v_selinfo = _pvselinfo{};
        x->v_selinfocontext = key;
    }
    return *x->v_selinfo;
}

void patcherview_freeselinfo(t_patcherview *x)
{
    sysmem_freeptr(x->v_selinfo);
    x->v_selinfo = nullptr;
}

void patcherview_editcommand_messages(vekclass *c)
{
    static const struct {
        const char *name;
        method fn;
        short type;
    } kMessages[] = {
        {"begineditbox", (method)begineditbox, ATOM_GIMME},
        {"endeditbox", (method)endeditbox, ATOM_GIMME},
        {"seteditboxhighlightedregion", (method)seteditboxhighlightedregion, ATOM_GIMME},
        {"seteditboxcaretposition", (method)seteditboxcaretposition, ATOM_GIMME},
        {"insertboxtext", (method)insertboxtext, ATOM_CANT},
    };
    for (const auto &m : kMessages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
}

VEK_BEGIN_C

long patcherview_focusedbox_menu_enable(void *view, symbol *boxcmd, long *handled)
{
    t_patcherview *x = view_of(view);
    long ignored = 0;
    long &decided = handled ? *handled : ignored;
    if (!x)
        return decided = 0;
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent()) {
        auto *b = dynamic_cast<BoxComponent *>(c);
        if (!b)
            continue;
        if (!x->v_component || x->v_component->getBoxComponent(b->getBox()) != b)
            break;
        object *o = (object *)jbox_getobject((_jbox *)b->getBox());
        if (!o)
            break;
        if (!x->v_locked && !object_method(o, VEK_SYM("unlockedinteraction_continuousfocus")))
            break;
        decided = 1;
        return box_answer(o, boxcmd);
    }
    decided = x->v_locked ? 1 : 0;
    return 0;
}

long patcherview_edit_enabled(void *view, symbol *cmd)
{
    t_patcherview *x = view_of(view);
    if (!x || !x->v_component || !cmd)
        return 0;
    if (is(cmd, "copy"))
        return copy_enabled(x, VEK_SYM("bcopy"));
    if (is(cmd, "cut"))
        return tracing() ? 0 : copy_enabled(x, VEK_SYM("bcut"));
    if (is(cmd, "copycompressed"))
        return copy_enabled(x, nullptr);
    if (is(cmd, "copyattributes"))
        return copy_enabled(x, nullptr) == 1;
    if (is(cmd, "paste") || is(cmd, "contextualpaste"))
        return paste_enabled(x);
    if (is(cmd, "clr"))
        return clear_enabled(x);
    if (is(cmd, "dup"))
        return editing_box(x->v_component) ? 1 : copy_enabled(x, nullptr);
    if (is(cmd, "selectall"))
        return selectall_enabled(x);
    return 0;
}

long patcherview_edit(void *view, symbol *cmd)
{
    t_patcherview *x = view_of(view);
    PatcherComponent *c = x ? x->v_component : nullptr;
    if (!c || !patcherview_edit_enabled(view, cmd))
        return 0;
    if (is(cmd, "cut"))
        in_view(x, [c] { c->menu_cut(); });
    else if (is(cmd, "copy") || is(cmd, "copycompressed"))
        in_view(x, [c, cmd] { c->menu_copy(is(cmd, "copycompressed")); });
    else if (is(cmd, "copyattributes"))
        copyattributes(x);
    else if (is(cmd, "paste") || is(cmd, "contextualpaste"))
        c->menu_paste(is(cmd, "contextualpaste"));
    else if (is(cmd, "clr"))
        c->menu_clear();
    else if (is(cmd, "dup"))
        in_view(x, [c] { c->menu_dup(); });
    else if (is(cmd, "selectall"))
        selectall(c);
    else
        return 0;
    return 1;
}

void patcherview_doinsert(void *view, _dictionary *box)
{
    t_patcherview *x = view_of(view);
    _jpatchercontroller *c = view_controller(x);
    if (!c || !box)
        return;
    t_atom_long flags = NEWOBJ_RECENT | NEWOBJ_INTOVIEW | NEWOBJ_SELECT | NEWOBJ_FIXWIDTH | NEWOBJ_TOFRONT;
    void *vek = VEK_SYM("vek")->thing;
    const bool mechanics = object_valid(vek) && object_attr_getlong(vek, VEK_SYM("patchingmechanics"));
    if (mechanics && !x->v_presentation && interface_ShiftKeyDown())
        flags |= NEWOBJ_AUTOCONNECT;
    _dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, VEK_SYM("box"), (object *)object_clone(box));
    atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_setautoeditnextbox(c);
    jpatchercontroller_setpatcherview(c, x);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    jpatchercontroller_setpatcherview(c, nullptr);
    object_free(wrapper);
}

void *patcherview_inserttextobj_autocomplete(void *view, long argc, atom *argv, _pt point, long showcompletion)
{
    t_patcherview *x = view_of(view);
    _jpatchercontroller *c = view_controller(x);
    if (!c || !x->v_component)
        return nullptr;
    PatcherComponent *canvas = x->v_component;
    canvas->endEditBox();
    symbol *text = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : VEK_SYM("");
    _dictionary *d = patcherview_newbox_at(x, VEK_SYM("newobj"), point);
    if (!d)
        return nullptr;
    jpatchercontroller_setkeepnewobjects(c, 1);
    patcherview_doinsert(x, d);
    object_free(d);
    long n = 0;
    atom *made = nullptr;
    _jbox *box = nullptr;
    if (jpatcher_getnewobjects(x->v_patcher, &n, &made) == VEK_ERR_NONE && n > 0)
        box = jpatcher_boxfromatom(x->v_patcher, made);
    if (box && edit_box(x, box)) {
        BoxComponent *bc = canvas->getBoxComponent((object *)box);
        if (bc && *text->name)
            bc->insertText(text->name);
        if (bc && showcompletion)
            show_completion(bc);
    }
    sysmem_freeptr(made);
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(x->v_patcher);
    return box;
}

VEK_END_C
