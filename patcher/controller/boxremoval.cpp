/* Removing, replacing and retyping boxes through the controller.
 *
 * All of these record the same pattern: the undo side re-creates the old
 * boxes with their cords ("newobjects" then "newlines"), the do side
 * repeats the request. Text entry keeps two snapshots taken when typing
 * began, one re-making the box and one restoring its text and
 * rectangles; the commit copies whichever applies into its step, so one
 * typing step undoes to the box as it was before the first key. */
#include "patcher/controller/boxedits.h"
#include "kernel/eventcontext.h"
#include "patcher/controller/boxgroupedits.h"
#include "patcher/jboxgroup.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/prototype.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A replay runs the same _imp functions as a user's edit, so this test is what keeps an undo or a
// redo from recording itself as a new step.
bool replaying(_jpatchercontroller *x) { return jpatchercontroller_isreplaying(x) != 0; }

// The atoms must already be resolved to boxes, since each is cast straight to _jbox. Both the box
// and the object inside it are looked for; the first hit is reported and ends the search. An empty
// list is not busy.
bool any_busy(const std::vector<atom> &boxes, symbol *step)
{
    for (const atom &a : boxes) {
        void *o = jbox_get_object((_jbox *)a.a_w.w_obj);
        if (msg_stack_contains_object(o) || msg_stack_contains_object(a.a_w.w_obj)) {
            object_error(o ? o : a.a_w.w_obj, "%s: object in use by debugger", step->name);
            return true;
        }
    }
    return false;
}

// Copies the undo side alone. Walking backwards while inserting at index 0 keeps the order: with
// a, b in from and c in into, b goes in first and then a, giving a, b, c. They are clones because
// from is a snapshot the controller keeps and frees separately. If either command is null, nothing
// is copied.
void prepend_clones(_undoable_command *into, _undoable_command *from)
{
    if (!into || !from)
        return;
    for (long i = (long)linklist_getsize(from->undo_invocations) - 1; i >= 0; i--)
        linklist_insertindex(into->undo_invocations, object_clone(linklist_getindex(from->undo_invocations, i)), 0);
}

// Reads the rectangles as they are at the moment of the call, so a caller records the undo side
// before it changes the box and the do side afterwards.
void record_rects(_jpatchercontroller *x, long which, atom *box)
{
    jpatchercontroller_dosaveboxrects(x, which, VEK_SYM("patching_rect"), 1, box);
    jpatchercontroller_dosaveboxrects(x, which, VEK_SYM("presentation_rect"), 1, box);
}

// The pointer leads into the symbol or the string object, so it is good only while that object
// lives. Null means that no text was given: entertext_imp then keeps the text the box has, and
// settext_imp returns without a change.
const char *text_arg(const atom *a)
{
    if (!a)
        return nullptr;
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    // Validity is tested before the class name is asked for, so a stale object pointer yields null
    // here.
    if (a->a_type == ATOM_OBJ && object_valid(a->a_w.w_obj) && object_classname(a->a_w.w_obj) == VEK_SYM("string"))
        return string_getptr((_string *)a->a_w.w_obj);
    return nullptr;
}

/* Re-making the box from its new text: undo removes the new box and
 * re-makes the old one from the snapshot; redo the other way round. */
void record_remade(_jpatchercontroller *x, atom *moniker, _jbox *box)
{
    atom b;
    atom_setobj(&b, box);
    // The box is named by its moniker and not by its pointer, because the old and the new box are
    // different objects and the moniker was taken before "enter" swapped them.
    jpatchercontroller_record(x, UNDOABLE_DO, VEK_SYM("removeobjects"), 1, moniker);
    jpatchercontroller_saveboxes(x, UNDOABLE_DO, NEWOBJ_SELECT, 1, &b);
    // The snapshot goes in before the undo removal is recorded, the same order replaceboxes_imp
    // uses for its undo side.
    prepend_clones(x->transaction, x->textboxstate);
    jpatchercontroller_record(x, UNDOABLE_UNDO, VEK_SYM("removeobjects"), 1, moniker);
}

// For typing that kept the same box. The do side is read from the box now, after its text was
// entered and its width fitted; the state before typing is gone from the box by this time and
// comes from x->textstate, filled by beginentertext.
void record_retyped(_jpatchercontroller *x, _jbox *box)
{
    atom b;
    atom_setobj(&b, box);
    jpatchercontroller_savetext(x, UNDOABLE_DO, box, 1, 0);
    record_rects(x, UNDOABLE_DO, &b);
    prepend_clones(x->transaction, x->textstate);
}

} // namespace

VEK_BEGIN_C

long jpatchercontroller_removeobjects_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return -1;
    // A leading number overrides this default. The undo side of replaceboxes_imp leads with 0,
    // because the do side it would refresh holds a "replace" request and not saved boxes.
    long refresh = 1;
    if (argv[0].a_type == ATOM_LONG)
        refresh = (long)argv[0].a_w.w_long, argc--, argv++;
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc, argv);
    symbol *step = boxes.size() < 2 ? VEK_SYM("removeobject") : VEK_SYM("removeobjects");
    // Tested before the transaction opens, so a refused removal leaves no step behind. It returns
    // 0, the same as an empty list.
    if (any_busy(boxes, step))
        return 0;
    if (boxes.empty())
        return 0;
    bool recording = !replaying(x);
    if (recording)
        jpatchercontroller_begintransaction_localized(x, step);
    jboxgroup_freegroup(x->patcher, (long)boxes.size(), boxes.data());
    if (recording) {
        jpatchercontroller_record(x, UNDOABLE_DO, VEK_SYM("removeobjects"), (long)boxes.size(), boxes.data());
        // The boxes and their cords can be saved only while they exist, so this comes before
        // jpatcher_remove. If saving fails the step is cancelled and the boxes are not removed,
        // since the removal could not be undone.
        if (jpatchercontroller_saveboxes(x, UNDOABLE_UNDO, NEWOBJ_SELECT, (long)boxes.size(), boxes.data()) != 0) {
            jpatchercontroller_canceltransaction(x, 0);
            return -1;
        }
    } else if (refresh && x->undomanager->replaying) {
        // The side refreshed is the one that will run next: undoing a creation refreshes the do
        // side, redoing a removal refreshes the undo side. This has to happen before the boxes are
        // removed below.
        long which = x->undomanager->undoing ? UNDOABLE_DO : UNDOABLE_UNDO;
        jpatchercontroller_refreshboxes(x, x->undomanager->replaying, which, NEWOBJ_SELECT, (long)boxes.size(),
                                        boxes.data());
    }
    long result = (long)jpatcher_remove(x->patcher, VEK_SYM("remove"), (long)boxes.size(), boxes.data());
    if (recording)
        jpatchercontroller_endtransaction(x);
    return result;
}

// Passes the boxes without a leading number, so refresh keeps its default of 1.
long jpatchercontroller_removeobjects(_jpatchercontroller *x, long count, atom *boxes)
{
    return x && count > 0 && boxes ? jpatchercontroller_removeobjects_imp(x, VEK_SYM("removeobjects"), count, boxes)
                                   : -1;
}

long jpatchercontroller_replaceboxes_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // The arguments are optional flags, then the dictionary, then the boxes to replace. Flags with
    // nothing after them are an error.
    t_atom_long flags = 0;
    if (argc > 0 && argv[0].a_type == ATOM_LONG) {
        if (argc < 2)
            return -1;
        flags = argv[0].a_w.w_long, argc--, argv++;
    }
    if (argc < 1 || !atomisdictionary(argv))
        return -1;
    std::vector<atom> boxes = jpatchercontroller_boxatoms(x, argc - 1, argv + 1);
    std::vector<std::vector<atom>> groups;
    // Unlike removeobjects_imp, this opens no transaction of its own: without an open one the
    // boxes are replaced but nothing is recorded. Callers that want an undo step, such as
    // applyboxprototype, begin one first.
    if (!replaying(x) && x->transaction) {
        groups = jpatchercontroller_takegroupsapart(x, (long)boxes.size(), boxes.data());
        std::vector<atom> call(2);
        atom_setlong(&call[0], flags);
        call[1] = argv[0];
        call.insert(call.end(), boxes.begin(), boxes.end());
        jpatchercontroller_record(x, UNDOABLE_DO, VEK_SYM("replace"), (long)call.size(), call.data());
        jpatchercontroller_saveboxes(x, UNDOABLE_UNDO, flags, (long)boxes.size(), boxes.data());
        std::vector<atom> removal(1);
        atom_setlong(&removal[0], 0);
        removal.insert(removal.end(), boxes.begin(), boxes.end());
        jpatchercontroller_record(x, UNDOABLE_UNDO, VEK_SYM("removeobjects"), (long)removal.size(), removal.data());
    }
    // The log has to be open before the replacement, because processnewobjects works on the boxes
    // made since then, and it is closed only after that.
    jpatcher_beginlognewobjects(x->patcher);
    std::vector<atom> av(1, argv[0]);
    av.insert(av.end(), boxes.begin(), boxes.end());
    long result = (long)jpatcher_replace(x->patcher, VEK_SYM("replace"), (long)av.size(), av.data());
    // Outside recording, groups is empty here, as the groups were not taken apart.
    jpatchercontroller_regroup(x, groups);
    // NEWOBJ_NORECORD is added because the "replace" call recorded above already re-makes these
    // boxes on redo; recording them again would make them twice.
    jpatchercontroller_processnewobjects(x, x->view && object_valid(x->view) ? x->view : nullptr,
                                         flags | NEWOBJ_NORECORD);
    jpatcher_endlognewobjects(x->patcher);
    return result;
}

long jpatchercontroller_replaceboxes(_jpatchercontroller *x, _dictionary *d, long count, atom *boxes,
                                     t_atom_long flags)
{
    if (!x || !d)
        return -1;
    std::vector<atom> av(2);
    atom_setlong(&av[0], flags);
    atom_setobj(&av[1], d);
    // A null array or a count of 0 or less adds no boxes, leaving just the flags and the
    // dictionary.
    av.insert(av.end(), boxes, boxes + (count > 0 && boxes ? count : 0));
    return jpatchercontroller_replaceboxes_imp(x, VEK_SYM("replace"), (long)av.size(), av.data());
}

/* The message-text form of a prototype as a dictionary of its first box,
 * through a patcher of its own; null when it makes no box. */
static _dictionary *prototype_textbox(symbol *cls, symbol *name)
{
    binbuf *text = nullptr;
    const long read = prototype_getbinbuf(cls, name, &text);
    _dictionary *d = nullptr;
    if (read == 0 && text) {
        // The scratch patcher exists only to turn the text into a box. It is freed once that box
        // has been written to the dictionary, which the caller then owns.
        auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
        if (p) {
            jpatcher_pastefrombinbuf(p, text, 0);
            if (auto *first = (object *)jpatcher_get_firstobject(p)) {
                atom box;
                atom_setobj(&box, first);
                d = dictionary_new();
                jpatcher_appendboxestodictionary(p, d, 1, &box);
            }
            object_free(p);
        }
    }
    if (text)
        object_free(text);
    return d;
}

// The prototype is taken as a dictionary if it has one, else from its message text. The box is
// then replaced by it in a step titled with the prototype's name. Returns -1 when neither form
// yields a box.
long jpatchercontroller_applyboxprototype(_jpatchercontroller *x, _jbox *box, symbol *name, t_atom_long flags)
{
    object *o = box ? (object *)jbox_get_object(box) : nullptr;
    if (!x || !o || !name)
        return -1;
    symbol *cls = object_classname(o);
    _dictionary *d = nullptr;
    // A failed read may still have handed back a dictionary, so it is freed before the text form
    // is tried.
    if (prototype_getdictionary(cls, name, &d) != 0 || !d) {
        if (d)
            object_free(d);
        d = prototype_textbox(cls, name);
    }
    if (!d)
        return -1;
    char title[256];
    // snprintf cuts a long name so that the title fits the 256 bytes, terminator included.
    std::snprintf(title, sizeof title, "%s (%s)", jpatchercontroller_localizedname(VEK_SYM("applyprototype")),
                  name->name);
    // Opened here because replaceboxes_imp records only inside a transaction.
    jpatchercontroller_begintransaction(x, title);
    std::vector<atom> av(3);
    atom_setlong(&av[0], flags);
    atom_setobj(&av[1], d);
    atom_setobj(&av[2], box);
    const long result = jpatchercontroller_replaceboxes_imp(x, VEK_SYM("replace"), 3, av.data());
    jpatchercontroller_endtransaction(x);
    object_free(d);
    return result;
}

// Records the text field's present text as an "entertext" or "settext" call. Needs an open
// transaction; beginentertext supplies one by lending its snapshot.
long jpatchercontroller_savetext(_jpatchercontroller *x, long which, _jbox *box, long entermode, long retokenize)
{
    object *tf = box ? (object *)jbox_get_textfield(box) : nullptr;
    if (!x || !x->transaction || !box || !tf)
        return -1;
    _string *text = string_new(textfield_gettext(tf));
    atom av[4];
    atom_setobj(av, box);
    // This 0 is the second argument of the replayed call: "entertext" then does not fit the width
    // again, and the rectangles recorded beside it set the size.
    atom_setlong(av + 1, 0);
    atom_setobj(av + 2, text);
    atom_setlong(av + 3, 1);
    // The fourth atom, which asks settext_imp to retokenize, is sent only when wanted.
    jpatchercontroller_record(x, which, entermode ? VEK_SYM("entertext") : VEK_SYM("settext"), retokenize ? 4 : 3,
                              av);
    object_free(text);
    return 0;
}

long jpatchercontroller_beginentertext(_jpatchercontroller *x, atom *box)
{
    _jbox *b = x && box ? jpatcher_boxfromatom(x->patcher, box) : nullptr;
    if (!b)
        return -1;
    // Snapshots from an earlier typing session are dropped, so one box's old state cannot end up
    // in another box's step.
    if (x->textboxstate)
        object_free(x->textboxstate);
    if (x->textstate)
        object_free(x->textstate);
    x->textboxstate = undoable_command_new("savebox");
    x->textstate = undoable_command_new("savetext");
    _undoable_command *open = x->transaction;
    atom a;
    atom_setobj(&a, b);
    // The record functions write to x->transaction, so each snapshot is put there in turn and the
    // real transaction, which may be null, is restored at the end. An exit between the two would
    // leave later edits recording into a snapshot.
    x->transaction = x->textboxstate;
    jpatchercontroller_saveboxes(x, UNDOABLE_UNDO, NEWOBJ_SELECT, 1, &a);
    x->transaction = x->textstate;
    jpatchercontroller_savetext(x, UNDOABLE_UNDO, b, 1, 0);
    record_rects(x, UNDOABLE_UNDO, &a);
    x->transaction = open;
    return -1;
}

long jpatchercontroller_entertext_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    // At least two arguments are required because argv[1], the width flag, is read below without a
    // further check.
    _jbox *box = argc >= 2 ? jpatcher_boxfromatom(x->patcher, argv) : nullptr;
    if (!box)
        return -1;
    bool recording = !replaying(x);
    // Opened before "enter" so that the log's size afterwards tells whether the text made a new
    // box or changed the old one.
    if (recording)
        jpatcher_beginlognewobjects(x->patcher);
    if (const char *text = argc > 2 ? text_arg(argv + 2) : nullptr)
        jbox_settext(box, text);
    // Inside a transaction that is already open the typing joins that step; only one opened here
    // is ended here.
    bool opened = recording && !x->transaction;
    if (opened)
        jpatchercontroller_begintransaction_localized(x, VEK_SYM("typing"));
    atom b;
    atom_setobj(&b, box);
    std::vector<std::vector<atom>> groups;
    if (recording)
        groups = jpatchercontroller_takegroupsapart(x, 1, &b);
    _dictionary *moniker = jpatcher_monikerforobject(x->patcher, box);
    atom m;
    atom_setobj(&m, moniker);
    object_method(box, VEK_SYM("enter"));
    // "enter" may have replaced the box, so the old pointer is not used again; the moniker finds
    // the box that stands there now. When none is found, nothing is recorded, but the regrouping
    // and clean-up below still run.
    box = jpatcher_boxfromatom(x->patcher, &m);
    if (box && atom_getlong(argv + 1)) {
        atom b;
        atom_setobj(&b, box);
        jpatchercontroller_fitwidths_inview(x, 1, &b);
    }
    long result = 0;
    if (recording && box) {
        if (jpatcher_getnewobjectssize(x->patcher) > 0)
            record_remade(x, &m, box);
        else
            record_retyped(x, box);
    }
    if (recording)
        jpatchercontroller_regroup(x, groups);
    // Freed only here because record_remade still reads it through m.
    if (moniker)
        object_free(moniker);
    if (!recording)
        return 0;
    if (opened)
        result = jpatchercontroller_endtransaction(x);
    jpatcher_endlognewobjects(x->patcher);
    return result;
}

long jpatchercontroller_entertext(_jpatchercontroller *x, atom *box, long fixwidth, const char *text)
{
    if (!x || !box || !jpatcher_boxfromatom(x->patcher, box))
        return -1;
    _string *s = text ? string_new(text) : nullptr;
    atom av[3];
    av[0] = *box;
    atom_setlong(av + 1, fixwidth);
    if (s)
        atom_setobj(av + 2, s);
    // The event context surrounds just the commit, and is ended before the string is freed.
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_ENTERTEXT, 0, x->patcher);
    long result = jpatchercontroller_entertext_imp(x, VEK_SYM("entertext"), s ? 3 : 2, av);
    eventcontext_end(ec);
    if (s)
        object_free(s);
    return result;
}

long jpatchercontroller_settext_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    _jbox *box = argc >= 2 ? jpatcher_boxfromatom(x->patcher, argv) : nullptr;
    if (!box)
        return -1;
    const char *text = argc > 2 ? text_arg(argv + 2) : nullptr;
    if (!text)
        return 0;
    bool saverects = atom_getlong(argv + 1) != 0, retokenize = argc > 3 && atom_getlong(argv + 3) != 0;
    // As with replace, recording needs a transaction the caller has opened.
    bool recording = !replaying(x) && x->transaction;
    atom b;
    atom_setobj(&b, box);
    if (recording) {
        // The undo side has to be read before jbox_settext overwrites the text.
        jpatchercontroller_savetext(x, UNDOABLE_UNDO, box, 0, retokenize);
        if (saverects)
            record_rects(x, UNDOABLE_UNDO, &b);
    }
    jbox_settext(box, text);
    jpatchercontroller_fitwidths(x, 1, &b);
    if (retokenize)
        jbox_textatoms_set(box, text, (long)std::strlen(text), 3);
    if (recording) {
        // Read after the width was fitted, so the rectangles saved for redo match the new text.
        jpatchercontroller_savetext(x, UNDOABLE_DO, box, 0, retokenize);
        if (saverects)
            record_rects(x, UNDOABLE_DO, &b);
    }
    return 0;
}

void jpatchercontroller_addboxmethods(vekclass *c)
{
    // The record functions above store requests under these names, so a name changed here must
    // change there too.
    const controller_listmethod lists[] = {
        {"newobjects", (method)jpatchercontroller_newobjects_imp},
        {"removeobjects", (method)jpatchercontroller_removeobjects_imp},
        {"replace", (method)jpatchercontroller_replaceboxes_imp},
        {"entertext", (method)jpatchercontroller_entertext_imp},
        {"settext", (method)jpatchercontroller_settext_imp},
    };
    jpatchercontroller_addlistmethods(c, lists, sizeof lists / sizeof lists[0]);
    class_addmethod(c, (method)jpatchercontroller_createobject, "createobject", ATOM_CANT, 0);
}

VEK_END_C
