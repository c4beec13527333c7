/* The preset box: numbered slots holding the states of other objects.
 *
 * A slot's data is a run of records [length, object, class, selector,
 * args...], the length counting every atom of the record. Saved, the
 * object atom is the id of its box ("<invalid>" when it has none); the ids
 * are resolved to objects again at the first recall, save or read after
 * loading. Records come from the objects themselves: while a slot is being
 * stored, "_preset" names a message buffer that their "preset" methods fill
 * through preset_int, preset_set and preset_store (one message a record).
 * Which objects are asked: those on the include outlet; else, every box of
 * the preset's own patcher with a "preset" method that is not on the
 * exclude outlet. Objects on the capture outlet give all their attributes.
 *
 * A preset linked by name to another box ("pattrstorage") hands stores,
 * clears, recalls and files to it and keeps only which slots it uses. */
#include "ui/preset/jpreset.h"
#include "graphics/colorattr.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/appinterfaces.h"
#include "kernel/external.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/preset.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/preobj.h"
#include "style/jcolor.h"
#include "style/style.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The highest slot number that store, clear, the loader and the linked object's list accept. The
// slot list grows up to the number asked for, so this also bounds how many empty slots one message
// can create.
constexpr long kMaxSlot = 2048;

// The state of one preset box. The box has to stay the first member: store_box compares a _jbox
// pointer with a t_preset pointer to recognise the preset itself.
struct t_preset {
    _jbox box;
    char embed;
    // Set while recall sends a slot's messages. Store, recall and clear return at once meanwhile,
    // so an object that answers a recalled message by talking back to the preset cannot change it
    // midway.
    char busy;
    // A shift-click is held down on the pressed slot; the store itself happens at mouse up.
    char storepending;
    // The slots came from an old patcher and still hold its ";" format; run_pending converts them.
    char legacypending;
    // Some loaded records still name their objects by box id; run_pending looks the objects up.
    char idpending;
    // The slot last recalled, 0 for none. Storing into a given slot does not move it.
    long current;
    // The slot under a held mouse button, 0 for none.
    long pressed;
    long modifiers;
    // The slot under the mouse, 0 when the mouse is outside.
    long hovered;
    _linklist *slots; /* preobj_rec, slot n at index n - 1 */
    symbol *name;
    void *recalled_out;
    void *stored_out;
    void *exclude_out;
    long spacing;
    long bubblesize;
    long margin;
    _jrgba bgcolor, textcolor, emptycolor, stored1, active1;
    // The name of the linked box, the empty symbol for none. It may be set while linked is null,
    // after a failed attach or when the other box was freed; linked() then tries again.
    symbol *pattrstorage;
    // The object inside the linked box, not the box itself, which is what the attachment is made
    // to.
    object *linked;
    char paramonly;
    // While a file is written, the one slot jsave should include; 0 includes them all.
    long writeslot;
    void *capture_out;
    void *include_out;
    // Objects corded to the capture outlet, kept up to date by preset_patchlineupdate. The preset
    // does not own them, so store checks that each is still valid before using it.
    _linklist *captures;
};

// Set once by jpreset_initclass; preset_new allocates from it.
vekclass *s_class;

// Bits of the modifiers the mouse methods receive. They combine: shift with option is 10, which
// clears a slot where shift alone stores one.
enum { MOD_SHIFT = 2, MOD_OPTION = 8 };

/* ---- slots ---- */

long slot_count(t_preset *x) { return x->slots ? (long)linklist_getsize(x->slots) : 0; }

// Slot numbers count from 1, list indexes from 0. Any number outside the list, 0 and negatives
// included, gives null, so callers may pass an unchecked number.
preobj_rec *slot(t_preset *x, long n)
{
    return n >= 1 && n <= slot_count(x) ? (preobj_rec *)linklist_getindex(x->slots, n - 1) : nullptr;
}

// A slot can be in the list and still be unused: grow adds empty ones and clear_slot leaves them
// in place.
bool holds(t_preset *x, long n)
{
    preobj_rec *s = slot(x, n);
    return s && s->used;
}

// Makes sure slot n exists by appending unused slots up to it: asking for 5 with 2 in the list
// adds 3, 4 and 5. Callers check n against kMaxSlot first. Null means that a slot could not be
// made; those already added stay.
preobj_rec *grow(t_preset *x, long n)
{
    while (slot_count(x) < n) {
        void *o = preobj_new();
        if (!o)
            return nullptr;
        linklist_append(x->slots, o);
    }
    return slot(x, n);
}

// Empties a slot without removing it from the list, since removal would renumber every slot after
// it.
void clear_slot(preobj_rec *s)
{
    if (!s)
        return;
    if (s->data)
        atomarray_clear(s->data);
    s->used = 0;
}

/* Calls fn(record, its atom count) for each whole record of atoms; a length
 * under 4 or past the end ends the walk (damaged data). */
template <typename Fn> void each_record(long count, atom *atoms, Fn fn)
{
    // With the atoms [5, obj, class, int, 7, 6, ...] the first record starts at 0 and the second
    // at 5. The length atom counts itself, so adding it to i lands on the next record.
    for (long i = 0; i < count;) {
        const long len = atom_gettype(atoms + i) == ATOM_LONG ? (long)atom_getlong(atoms + i) : 0;
        if (len < 4 || len > count - i)
            return;
        fn(atoms + i, len);
        i += len;
    }
}

/* ---- the pattrstorage link ---- */

void redraw(t_preset *x) { jbox_redraw(&x->box); }

// Undoes the link and forgets its name. Outside a recall it also empties every slot, because under
// a link they only mirror which slots the other object uses.
void detach(t_preset *x)
{
    if (x->pattrstorage == VEK_SYM(""))
        return;
    // The box is resolved by name, so this has to come before the name is cleared.
    if (_jpatcher *p = object_get_patcher(x))
        if (_jbox *b = jpatcher_resolvebox(p, x->pattrstorage, nullptr))
            object_detach_byptr(x, b);
    x->pattrstorage = VEK_SYM("");
    x->linked = nullptr;
    if (!x->busy) {
        for (long n = 1; n <= slot_count(x); n++)
            clear_slot(slot(x, n));
        x->current = 0;
        redraw(x);
    }
}

// Links to the box called name and marks the slots its object reports as used. Answers -1 and
// changes nothing when there is no patcher or no such box. It only adds marks: a caller that wants
// an exact mirror detaches first, as relink and preset_notify do.
long attach(t_preset *x, symbol *name)
{
    _jpatcher *p = object_get_patcher(x);
    _jbox *b = p ? jpatcher_resolvebox(p, name, nullptr) : nullptr;
    if (!b)
        return -1;
    object_attach_byptr_register(x, b, VEK_SYM("box"));
    x->pattrstorage = name;
    x->linked = (object *)jbox_get_object(b);
    long ac = 0;
    atom *av = nullptr;
    // Objects without this method can still be linked; their slots then just show as empty until
    // something is stored.
    if (x->linked && zgetfn(x->linked, VEK_SYM("usedslotlist"))) {
        /* the answer comes as (long *count, atom **slots), the caller's to free */
        object_method(x->linked, VEK_SYM("usedslotlist"), &ac, &av);
        for (long i = 0; i < ac; i++) {
            const long n = (long)atom_getlong(av + i);
            // Numbers outside 1 to kMaxSlot are dropped. The marked slots get no data of their
            // own, as recall passes the number to the linked object.
            if (n > 0 && n <= kMaxSlot)
                if (preobj_rec *s = grow(x, n))
                    s->used = 1;
        }
        if (av)
            sysmem_freeptr(av);
    }
    return 0;
}

/* The linked object, attaching when needed; null when the name is empty
 * (then the preset is detached) or names no box. */
object *linked(t_preset *x, symbol *wanted)
{
    if (wanted == VEK_SYM("")) {
        detach(x);
        return nullptr;
    }
    // Attaching is retried on each use, so a preset loaded before the box it names finds it later.
    if (!x->linked && attach(x, wanted) != 0)
        return nullptr;
    return x->linked;
}

/* The name the preset links to: kept while detached by a failed attach. */
symbol *link_name(t_preset *x) { return x->pattrstorage ? x->pattrstorage : VEK_SYM(""); }

/* ---- saved form ---- */

void to_save_format(long count, atom *atoms)
{
    // Turns the object atom of each record into a box id in place: [5, obj, class, int, 7] becomes
    // [5, id, class, int, 7]. Callers pass a copy, because the live slot needs its object pointers
    // for the next recall.
    for (long i = 0; i < count;) {
        const long len = atom_gettype(atoms + i) == ATOM_LONG ? (long)atom_getlong(atoms + i) : 0;
        if (len < 2 || len > count - i)
            return;
        if (i + 1 >= count) {
            cpost("overwrite detected\n");
            return;
        }
        atom *o = atoms + i + 1;
        symbol *id = VEK_SYM("<invalid>");
        if (atom_gettype(o) == ATOM_OBJ) {
            void *obj = atom_getobj(o);
            if (obj && object_valid(obj)) {
                // A box gives its own id. Any other object is asked for the box that holds it,
                // which it keeps under "#B".
                if (jbox_isbox(obj))
                    id = jbox_get_id((_jbox *)obj);
                else {
                    void *b = nullptr;
                    object_obex_lookup(obj, VEK_SYM("#B"), &b);
                    if (b && jbox_isbox(b))
                        id = jbox_get_id((_jbox *)b);
                }
            }
        }
        // Whatever is not a valid object with a box ends up as "<invalid>", an id atom that was
        // never resolved included. That is why jsave runs run_pending before it comes here.
        atom_setsym(o, id ? id : VEK_SYM("<invalid>"));
        i += len;
    }
}

// The reverse of to_save_format, done in place on the slot's own atoms. Only symbol atoms are
// touched, so records that already hold an object pass through unchanged and a second run does no
// harm.
void from_save_format(t_preset *x, _atomarray *container)
{
    long count = 0;
    atom *atoms = nullptr;
    if (atomarray_getatoms(container, &count, &atoms) != VEK_ERR_NONE || !atoms)
        return;
    _jpatcher *p = object_get_patcher(x);
    for (long i = 0; i < count;) {
        const long len = atom_gettype(atoms + i) == ATOM_LONG ? (long)atom_getlong(atoms + i) : 0;
        if (len < 2 || len > count - i)
            return;
        atom *o = atoms + i + 1;
        if (atom_gettype(o) == ATOM_SYM) {
            symbol *id = atom_getsym(o);
            void *found = nullptr;
            if (id != VEK_SYM("<invalid>") && p)
                if (_jbox *b = jpatcher_getboxfromid(p, id))
                    found = jbox_get_object(b); /* the object of an object box or standard box, else the box */
            // An id without a box becomes a null object. The record stays in the slot, recall
            // skips it, and the next save writes it as "<invalid>".
            atom_setobj(o, found);
        }
        i += len;
    }
}

/* An old patcher's slot: stretches ended by ";" of [box index, three atoms,
 * selector, args...] become records addressed to the boxes. */
void convert_legacy_slot(t_preset *x, preobj_rec *s)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!s->used || !s->data || atomarray_getatoms(s->data, &count, &atoms) != VEK_ERR_NONE || count == 0)
        return;
    std::vector<atom> records;
    long start = 0;
    for (long i = 0; i < count; i++) {
        const bool semi = atom_gettype(atoms + i) == ATOM_SYM && atom_getsym(atoms + i) == VEK_SYM(";");
        if (!semi)
            continue;
        const long stretch = i - start + 1; /* with its ";" */
        if (stretch - 1 >= 5) {
            _jbox *b = jpatcher_getnthobject(object_get_patcher(x), (long)atom_getlong(atoms + start));
            void *o = b ? jbox_get_object(b) : nullptr;
            atom head[3];
            atom_setlong(head, stretch - 1);
            atom_setobj(head + 1, o);
            atom_setsym(head + 2, o ? object_classname(o) : VEK_SYM("<invalid>"));
            records.insert(records.end(), head, head + 3);
            records.insert(records.end(), atoms + start + 4, atoms + i);
        }
        start = i + 1;
    }
    if (!records.empty())
        atomarray_setatoms(s->data, (long)records.size(), records.data());
}

// Does the work put off at loading, when the boxes a record names may not exist yet. The flags are
// cleared afterwards, so later calls cost nothing until more slots are loaded.
void run_pending(t_preset *x)
{
    if (x->legacypending) {
        for (long n = 1; n <= slot_count(x); n++)
            convert_legacy_slot(x, slot(x, n));
        x->legacypending = 0;
    } else if (x->idpending) {
        for (long n = 1; n <= slot_count(x); n++)
            if (holds(x, n))
                from_save_format(x, slot(x, n)->data);
        x->idpending = 0;
    }
}

// Writes the used slots into d as an array of {"number", "data"} dictionaries, the form
// load_entries reads. Used both for saving the patcher and, through dowrite, for preset files.
void jsave(t_preset *x, _dictionary *d)
{
    if (!d)
        return;
    run_pending(x);
    // A linked preset saves just the name; the other object holds the data.
    if (link_name(x) != VEK_SYM("")) {
        dictionary_appendsym(d, VEK_SYM("pattrstorage"), link_name(x));
        return;
    }
    std::vector<atom> entries;
    for (long n = 1; n <= slot_count(x); n++) {
        // writeslot is 0 in an ordinary save, and then each used slot is included.
        if (!holds(x, n) || (x->writeslot && n != x->writeslot))
            continue;
        long count = 0;
        atom *atoms = nullptr;
        if (atomarray_copyatoms(slot(x, n)->data, &count, &atoms) != VEK_ERR_NONE || !atoms)
            continue;
        // A slot that was stored but collected nothing is left out, so after reloading it shows as
        // unused.
        if (count > 0) {
            to_save_format(count, atoms);
            _dictionary *e = dictionary_new();
            dictionary_appendlong(e, VEK_SYM("number"), n);
            dictionary_appendatoms(e, VEK_SYM("data"), count, atoms);
            atom a;
            atom_setobj(&a, e);
            entries.push_back(a);
        }
        sysmem_freeptr(atoms);
    }
    if (entries.empty())
        return;
    _atomarray *array = atomarray_new((long)entries.size(), entries.data());
    // Hands the entry dictionaries to the array, which frees them with itself.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, VEK_SYM("preset_data"), (object *)array);
}

/* Saved slots, each a dictionary {"number", "data"}. */
void load_entries(t_preset *x, long argc, atom *argv)
{
    for (long i = 0; i < argc; i++) {
        _dictionary *e = atom_gettype(argv + i) == ATOM_OBJ ? (_dictionary *)atom_getobj(argv + i) : nullptr;
        // Anything but a dictionary is passed over, so one damaged entry does not lose the others.
        if (!e || !object_valid(e) || object_classname(e) != VEK_SYM("dictionary"))
            continue;
        t_atom_long number = 0;
        // A missing number and 0 are skipped silently; a number out of range is reported, and
        // loading goes on with the next entry.
        if (dictionary_getlong(e, VEK_SYM("number"), &number) != VEK_ERR_NONE || number == 0)
            continue;
        if (number < 1 || number > kMaxSlot) {
            object_error((object *)x, "preset: slot %lld is outside 1 to %ld", (long long)number, kMaxSlot);
            continue;
        }
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(e, VEK_SYM("data"), &ac, &av) != VEK_ERR_NONE)
            continue;
        preobj_rec *s = grow(x, (long)number);
        if (!s)
            return;
        // Replaces what the slot held. Slots that the data does not mention keep their contents,
        // so reading a file merges it into the preset.
        atomarray_setatoms(s->data, ac, av);
        s->used = 1;
        // The loaded records name their objects by id until run_pending resolves them.
        x->idpending = 1;
    }
    if (argc > 0)
        redraw(x);
}

// Setter of the hidden preset_data attribute: a saved patcher's slots arrive here while preset_new
// processes its dictionary.
t_vek_err set_preset_data(t_preset *x, void *, long argc, atom *argv)
{
    load_entries(x, argc, argv);
    return VEK_ERR_NONE;
}

// Getter for attributes that have no value to show: no atoms, and no error.
t_vek_err get_nothing(t_preset *, void *, long *argc, atom **argv)
{
    *argc = 0;
    *argv = nullptr;
    return VEK_ERR_NONE;
}

/* ---- store, recall, clear ---- */

/* A buffer of messages ended by separators, as records. */
void append_buffer(preobj_rec *s, binbuf *b)
{
    long count = 0;
    atom *atoms = nullptr;
    if (binbuf_getatoms(b, &count, &atoms) != 0 || !atoms) {
        if (atoms)
            sysmem_freeptr(atoms);
        return;
    }
    std::vector<atom> records;
    long start = 0;
    // Goes one step past the last atom so that a final message without a separator is closed too.
    // Separators in a row give no record, since i is then equal to start.
    for (long i = 0; i <= count; i++) {
        if (i < count && atom_gettype(atoms + i) != ATOM_SEMI)
            continue;
        if (i > start) {
            atom len;
            // The length counts itself: a message of four atoms, object, class, selector and one
            // value, becomes a record of length 5.
            atom_setlong(&len, i - start + 1);
            records.push_back(len);
            records.insert(records.end(), atoms + start, atoms + i);
        }
        start = i + 1;
    }
    sysmem_freeptr(atoms);
    if (!records.empty())
        atomarray_appendatoms(s->data, (long)records.size(), records.data());
}

/* Runs fill with "_preset" bound to a new buffer and "_presetobj" to s. */
template <typename Fn> void collect(preobj_rec *s, Fn fill)
{
    binbuf *b = binbuf_new();
    if (!b)
        return;
    symbol *buffer = VEK_SYM("_preset"), *target = VEK_SYM("_presetobj");
    buffer->thing = b;
    target->thing = s;
    fill();
    buffer->thing = nullptr;
    target->thing = nullptr;
    append_buffer(s, b);
    object_free(b);
}

// Tells whether a cord from the outlet reaches o, either directly or through an inlet object that
// o owns.
bool connected_to(void *out, void *o)
{
    const long n = outlet_connectioncount((outlet *)out);
    for (long i = 0; i < n; i++) {
        void *dest = outlet_nthconnection((outlet *)out, i);
        if (dest == o)
            return true;
        if (dest && object_valid(dest) && object_classname(dest) == VEK_SYM("inlet") && inlet_owner((inlet *)dest) == o)
            return true;
    }
    return false;
}

// Appends one record for each attribute of o, with the attribute's name as the selector. Recall
// then sends the name with the saved values as a message, which needs no special case for captured
// objects.
void capture_object(t_preset *x, object *o, preobj_rec *s)
{
    _linklist *names = nullptr;
    // The two choices are added as bits: paramonly gives 2 and a class without a user interface 1,
    // so both together ask for flags 3.
    const long flags = 2 * (x->paramonly != 0) + (class_is_ui(object_class(o)) ? 0 : 1);
    if (object_getattrlist(o, flags, &names) != VEK_ERR_NONE || !names)
        return;
    for (long i = 0, n = (long)linklist_getsize(names); i < n; i++) {
        symbol *name = (symbol *)linklist_getindex(names, i);
        long ac = 0;
        atom *av = nullptr;
        if (!name || object_attr_getvalueof(o, name, &ac, &av) != VEK_ERR_NONE)
            continue;
        // Attributes without a value are skipped, and so are those whose first atom is a unique
        // symbol.
        if (ac > 0 && !(atom_gettype(av) == ATOM_SYM && symbol_is_unique(atom_getsym(av)))) {
            std::vector<atom> rec(4);
            // Three values give length 7: the length atom, object, class and name, then the
            // values.
            atom_setlong(&rec[0], ac + 4);
            atom_setobj(&rec[1], o);
            atom_setsym(&rec[2], object_classname(o));
            atom_setsym(&rec[3], name);
            rec.insert(rec.end(), av, av + ac);
            atomarray_appendatoms(s->data, (long)rec.size(), rec.data());
        }
        if (av)
            sysmem_freeptr(av);
    }
    object_free(names);
}

// What store_box needs besides the box, as the patcher walk passes a single pointer.
struct walk_context {
    t_preset *x;
    preobj_rec *s;
};

// Called for each box of the patcher when neither the include nor the capture outlet has a cord.
// It passes over the preset itself, "newobj" boxes, patchers, objects without a "preset" method
// and those corded to the exclude outlet.
long store_box(void *context, void *item)
{
    auto *c = (walk_context *)context;
    _jbox *b = (_jbox *)item;
    if (!b || (void *)b == (void *)c->x || jbox_getclassname(b) == VEK_SYM("newobj"))
        return 0;
    object *o = (object *)jbox_get_object(b);
    if (!o || o == (object *)c->x || object_classname(o) == VEK_SYM("jpatcher") || !zgetfn(o, VEK_SYM("preset")))
        return 0;
    if (outlet_connectioncount((outlet *)c->x->exclude_out) > 0 && connected_to(c->x->exclude_out, o))
        return 0;
    // A buffer for each object, so the messages of one are turned into records before the next is
    // asked.
    collect(c->s, [o] { object_method(o, VEK_SYM("preset")); });
    return 0;
}

// Fills slot n with the present state of the objects. Slot 0 means the current slot, or slot 1,
// which then becomes current, when there is none. Other numbers leave the current slot as it was.
void store(t_preset *x, long n)
{
    if (x->busy || n < 0 || n > kMaxSlot)
        return;
    if (n == 0) {
        if (!x->current)
            x->current = 1;
        n = x->current;
    }
    preobj_rec *s = grow(x, n);
    if (!s)
        return;
    // Emptied first because the collecting functions below only append; without this a second
    // store would add to the old records.
    atomarray_clear(s->data);
    // With a link only the number is sent on, and the slot is marked used without data.
    if (object *l = linked(x, link_name(x))) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(l, VEK_SYM("store"), 1, &a, nullptr);
        s->used = 1;
        redraw(x);
        return;
    }
    const bool include = outlet_connectioncount((outlet *)x->include_out) > 0;
    const bool capture = outlet_connectioncount((outlet *)x->capture_out) > 0;
    // A cord on either outlet replaces the walk over the patcher. With both, the included objects'
    // records come before the captured attributes, and recall keeps that order.
    if (include || capture) {
        if (include)
            collect(s, [x] { outlet_anything_exact((outlet *)x->include_out, VEK_SYM("preset"), 0, nullptr); });
        if (capture)
            for (long i = 0, k = (long)linklist_getsize(x->captures); i < k; i++) {
                object *o = (object *)linklist_getindex(x->captures, i);
                // The list can lag behind the cords, so validity and connection are both checked
                // again.
                if (o && object_valid(o) && connected_to(x->capture_out, o))
                    capture_object(x, o, s);
            }
    } else if (_jpatcher *p = object_get_patcher(x)) {
        walk_context c = {x, s};
        jpatcher_iterate(p, store_box, &c, 4, nullptr);
    }
    s->used = 1;
    redraw(x);
}

// Sends every record of slot n back to its object and makes n current. An unused slot that exists
// sends nothing but still becomes current; a number past the list does nothing.
void recall(t_preset *x, long n)
{
    // Has to come first: records loaded with box ids have no object to send to until this has run.
    run_pending(x);
    if (n <= 0 || x->busy)
        return;
    preobj_rec *s = slot(x, n);
    if (!s || !s->data)
        return;
    if (object *l = linked(x, link_name(x))) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(l, VEK_SYM("int"), 1, &a, nullptr);
        x->current = n;
        redraw(x);
        return;
    }
    long count = 0;
    atom *atoms = nullptr;
    // Works on a copy, so the walk does not depend on the slot's own atoms while other objects'
    // methods run.
    if (atomarray_copyatoms(s->data, &count, &atoms) == VEK_ERR_NONE && atoms) {
        x->busy = 1;
        each_record(count, atoms, [](atom *r, long len) {
            void *o = atom_gettype(r + 1) == ATOM_OBJ ? atom_getobj(r + 1) : nullptr;
            // Records whose object has gone, or was not found when the ids were resolved, are
            // skipped one by one; the rest are still sent.
            if (!o || !object_valid(o) || atom_gettype(r + 3) != ATOM_SYM)
                return;
            symbol *cls = atom_gettype(r + 2) == ATOM_SYM ? atom_getsym(r + 2) : nullptr;
            symbol *real = nullptr;
            if (object_attr_get(o, VEK_SYM("realclass")))
                real = object_attr_getsym(o, VEK_SYM("realclass"));
            // The saved class has to match the object's class name or its "realclass", so that a
            // record is not sent to an object of another kind.
            if (cls != object_classname(o) && (!real || cls != real))
                return;
            // Four atoms come before the arguments, so a record of length 5 sends its selector
            // with one value.
            object_method_typed(o, atom_getsym(r + 3), len - 4, r + 4, nullptr);
        });
        x->busy = 0;
        sysmem_freeptr(atoms);
    }
    x->current = n;
    redraw(x);
}

// Clears slot n, or every slot when n is 0 or less. It leaves the current slot to its callers,
// which each decide whether to reset it.
void doclear(t_preset *x, long n)
{
    if (object *l = linked(x, link_name(x))) {
        atom a;
        atom_setlong(&a, n);
        // Without a slot number the linked object gets "delete" with no argument.
        object_method_typed(l, VEK_SYM("delete"), n > 0 ? 1 : 0, &a, nullptr);
        redraw(x);
        return;
    }
    if (n <= 0)
        for (long k = 1; k <= slot_count(x); k++)
            clear_slot(slot(x, k));
    else
        clear_slot(slot(x, n));
    redraw(x);
}

// 0 clears the current slot, or slot 1 when there is none, and -1 clears them all. The 0 is
// replaced before doclear is called, where it would mean every slot.
void preset_clear(t_preset *x, t_atom_long n)
{
    if (x->busy || n < -1 || n > kMaxSlot)
        return;
    if (n == 0) {
        if (!x->current)
            x->current = 1;
        n = x->current;
    }
    doclear(x, (long)n);
    if (n == -1 || n == x->current)
        x->current = 0;
    redraw(x);
}

void preset_clearall(t_preset *x)
{
    if (x->busy)
        return;
    doclear(x, 0);
    x->current = 0;
    redraw(x);
}

void preset_store_msg(t_preset *x, t_atom_long n) { store(x, (long)n); }

void preset_intmsg(t_preset *x, t_atom_long n)
{
    // An empty slot is not recalled and nothing is sent out, except for the slot being pressed for
    // a store.
    if (!holds(x, (long)n) && !(x->storepending && x->pressed == n))
        return;
    // The objects are set before the number goes out, so whatever hangs on the outlet sees the
    // recalled state.
    recall(x, (long)n);
    outlet_int((outlet *)x->recalled_out, n);
}

// The fraction is cut off: 2.9 recalls slot 2.
void preset_floatmsg(t_preset *x, double f) { preset_intmsg(x, (t_atom_long)f); }
void preset_bang(t_preset *x) { recall(x, x->current); }
// Serves lists and any unknown message; the arguments are ignored and the current slot is recalled
// again.
void preset_anything(t_preset *x, symbol *, long, atom *) { recall(x, x->current); }

/* ---- files ---- */

void doread(t_preset *x, symbol *, long argc, atom *argv)
{
    char name[VEK_FILENAME_MAX] = "";
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    if (x->name == VEK_SYM("")) {
        typelist_make(types, 1, &ntypes);
    } else {
        char four[5] = "    ";
        // At most four characters are used, and a shorter name is filled up with spaces: "ab"
        // gives 'a', 'b' and two spaces.
        memcpy(four, x->name->name, strnlen(x->name->name, 4));
        types[0] = VEK_FOURCC(four[0], four[1], four[2], four[3]);
        ntypes = 1;
    }
    short path = 0;
    t_fourcc type = 0;
    if (*name) {
        if (locatefile_extended(name, &path, &type, types, ntypes)) {
            object_error((object *)x, "preset: file %s not found", name);
            return;
        }
    } else if (interface_open_dialog(name, &path, &type, types, ntypes)) {
        // A cancelled dialog ends the read without an error.
        return;
    }
    if (type != VEK_FOURCC('J', 'S', 'O', 'N')) {
        object_error((object *)x, "importing old preset files not implemented");
        return;
    }
    _dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != VEK_ERR_NONE || !d) {
        object_error((object *)x, "preset: unable to read %s", name);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("preset_data"), &ac, &av) == VEK_ERR_NONE)
        load_entries(x, ac, av);
    // The patcher's boxes exist by now, so the ids are resolved at once. The loaded atoms were
    // copied into the slots, and the dictionary can be freed.
    run_pending(x);
    object_free(d);
}

void dowrite(t_preset *x, symbol *, long argc, atom *argv)
{
    char name[VEK_FILENAME_MAX] = "";
    const long number = argc > 0 ? (long)atom_getlong(argv) : 0;
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM)
        snprintf(name, sizeof name, "%s", atom_getsym(argv + 1)->name);
    short path = 0;
    if (*name) {
        char file[VEK_FILENAME_MAX];
        // A name with a folder is split into folder and file; one that cannot be placed goes to
        // the default folder under the name as typed.
        if (path_frompotentialpathname(name, &path, file) == 0)
            snprintf(name, sizeof name, "%s", file);
        else
            path = path_getdefault();
    } else {
        snprintf(name, sizeof name, "untitled.vekpresets");
        t_fourcc json = VEK_FOURCC('J', 'S', 'O', 'N'), out = 0;
        if (interface_saveasdialog_extended(name, &path, &out, &json, 1))
            return;
    }
    // A number outside 1 to kMaxSlot, 0 included, writes all slots.
    x->writeslot = number > 0 && number <= kMaxSlot ? number : 0;
    _dictionary *d = dictionary_new();
    jsave(x, d);
    // Reset straight after use, since the next save of the patcher also goes through jsave and has
    // to include every slot.
    x->writeslot = 0;
    if (dictionary_write(d, name, path) != VEK_ERR_NONE)
        object_error((object *)x, "preset: unable to write %s", name);
    object_free(d);
}

/* "read"/"write" [number] [file name]: the linked object's, else deferred. */
void file_message(t_preset *x, symbol *s, long argc, atom *argv, bool write)
{
    if (object *l = linked(x, link_name(x))) {
        object_method_typed(l, s, argc, argv, nullptr);
        return;
    }
    atom av[2];
    long ac = 0;
    symbol *file = nullptr;
    long number = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        file = atom_getsym(argv);
    else if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        number = (long)atom_getlong(argv);
        if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM)
            file = atom_getsym(argv + 1);
    }
    // The arguments are put in the fixed order dowrite and doread expect. "write 3 foo" passes [3,
    // foo], "write foo" passes [0, foo], and "read 3 foo" passes just [foo].
    if (write) {
        atom_setlong(av, number);
        ac = 1;
        if (file)
            atom_setsym(av + ac++, file);
        defer_low(x, (method)dowrite, s, ac, av);
    } else {
        if (file)
            atom_setsym(av + ac++, file);
        defer_low(x, (method)doread, s, ac, av);
    }
}

void preset_read(t_preset *x, symbol *s, long argc, atom *argv) { file_message(x, s, argc, argv, false); }
void preset_write(t_preset *x, symbol *s, long argc, atom *argv) { file_message(x, s, argc, argv, true); }

void preset_name(t_preset *x, symbol *s, long argc, atom *argv)
{
    (void)s;
    x->name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : VEK_SYM("");
}

/* ---- the pattrstorage attribute ---- */

void relink(t_preset *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : VEK_SYM("");
    if (name == VEK_SYM("")) {
        detach(x);
    } else if (object_get_patcher(x)) {
        // The old link goes first, which also empties the slots, so the marks attach makes are
        // those of the new object alone.
        detach(x);
        if (attach(x, name) != 0)
            x->pattrstorage = name; /* unlinked; kept for a later attach */
    } else {
        // Without a patcher no box can be looked up; the name is kept, and linked() attaches at
        // the first use.
        x->pattrstorage = name;
    }
    object_attr_touch((object *)x, VEK_SYM("pattrstorage"));
    redraw(x);
}

t_vek_err set_pattrstorage(t_preset *x, void *, long argc, atom *argv)
{
    // Put off because the box it names may not be there yet while a patcher loads. Only the first
    // atom is passed on, and no atom means detach.
    defer_low(x, (method)relink, nullptr, argc > 0 ? 1 : 0, argv);
    return VEK_ERR_NONE;
}

void preset_notify(t_preset *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (sender == x) {
        jbox_notify(&x->box, s, msg, sender, data);
        return;
    }
    _jpatcher *p = object_get_patcher(x);
    _jbox *b = p && link_name(x) != VEK_SYM("") ? jpatcher_resolvebox(p, link_name(x), nullptr) : nullptr;
    // Only messages from the linked box are handled below; all others take the normal box path.
    if (!b || sender != b) {
        jbox_notify(&x->box, s, msg, sender, data);
        return;
    }
    if (msg == VEK_SYM("slot_modified")) {
        // The name is taken before detach clears it. Detaching and attaching again rebuilds the
        // used marks from scratch, so slots deleted on the other side disappear here too; it also
        // resets the current slot to 0.
        symbol *name = link_name(x);
        detach(x);
        attach(x, name);
    } else if (msg == VEK_SYM("free")) {
        object_detach_byptr(x, b);
        // The name is kept, so a new box with the same name is linked at the next use.
        x->linked = nullptr;
    }
}

/* ---- the capture outlet's cords ---- */

void preset_patchlineupdate(t_preset *x, void *, long type, void *src, long outlet, void *dst, long)
{
    // The outlets are made from right to left in preset_new, so the capture outlet, made first,
    // has index 4.
    if (src != x || outlet != 4 || !dst)
        return;
    if (type == 1) {
        // A second cord to the same object adds no second entry, which would capture its
        // attributes twice.
        if (linklist_objptr2index(x->captures, dst) < 0)
            linklist_append(x->captures, dst);
    } else if (type == 0) {
        linklist_chuckobject(x->captures, dst);
    }
}

/* ---- grid, painting, mouse ---- */

struct grid {
    // pitch is the distance from one slot's edge to the next one's, the gap included.
    long pitch, columns, rows;
};

// A box of 100 by 40 with slots of 8, spacing 4 and margin 4 has pitch 12, 96 / 12 = 8 columns and
// 36 / 12 = 3 rows. A box too small for one slot still gets a grid of 1 by 1.
grid grid_of(t_preset *x, double w, double h)
{
    grid g;
    g.pitch = x->bubblesize + x->spacing;
    g.columns = (long)((w - x->margin) / g.pitch);
    g.rows = (long)((h - x->margin) / g.pitch);
    if (g.columns < 1)
        g.columns = 1;
    if (g.rows < 1)
        g.rows = 1;
    return g;
}

// The slot at a point, numbered from 1 along the rows. It answers a slot for every point: the gap
// after a slot belongs to it, and points outside are moved to the nearest row or column. With the
// default sizes in a 100 by 40 box, (30, 20) is column 2, row 1: 2 + 8 * 1 + 1 = 11.
long slot_at(t_preset *x, double px, double py)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(&x->box, &r);
    const grid g = grid_of(x, r.width, r.height);
    const double m = (double)x->margin;
    long column = 0, row = 0;
    if (px > m) {
        double c = (px - m) / g.pitch;
        if (c > g.columns - 1)
            c = (double)(g.columns - 1);
        column = (long)c;
    }
    if (py > m) {
        const long q = (long)((r.height - m) / g.pitch);
        const long last = q >= 2 ? q - 1 : 0;
        double v = (py - m) / g.pitch;
        if (v > last)
            v = (double)last;
        row = (long)v;
    }
    return column + g.columns * row + 1;
}

/* The hovered slot's number, and the linked object's name for it. */
void label_text(t_preset *x, long n, char *out, size_t size)
{
    snprintf(out, size, "%ld", n);
    if (object *l = link_name(x) != VEK_SYM("") ? linked(x, link_name(x)) : nullptr)
        if (zgetfn(l, VEK_SYM("slotname_get"))) {
            symbol *name = (symbol *)object_method(l, VEK_SYM("slotname_get"), (void *)(t_ptr_int)n);
            if (name && name != VEK_SYM(""))
                snprintf(out + strlen(out), size - strlen(out), ": %s", name->name);
        }
}

void draw_label(t_preset *x, t_jgraphics *g, long n, double sx, double sy, double side, double w, double h)
{
    char text[512];
    label_text(x, n, text, sizeof text);
    symbol *fontname = jbox_get_fontname(&x->box);
    const long face = x->box.b_fontface;
    t_jfont *f = jfont_create(fontname && *fontname->name ? fontname->name : "Arial",
                              (face & 2) ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                              (face & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                              jbox_get_fontsize(&x->box) > 0 ? jbox_get_fontsize(&x->box) : 12);
    if (!f)
        return;
    double tw = 0, th = 0;
    jfont_text_measure(f, text, &tw, &th);
    const double sp = (double)x->spacing;
    double bx, by = sy, bw, bh;
    t_jgraphics_textlayout_flags flags = (t_jgraphics_textlayout_flags)0;
    // Text that fits with a little room is drawn inside the slot itself.
    if (side > tw + 1 && side > th + 2) {
        bx = sx, bw = side, bh = side;
    } else {
        // Otherwise the label goes to the right where there is room, else to the left. In a box
        // 100 wide with slots of 8, a label 14 wide fits beside the slot at 28 (55 <= 98) and
        // starts at 40; for the slot at 88 it starts at 70.
        const bool right = w - 2 >= sx + side + tw + 5;
        if (tw < side && th < side) {
            bx = right ? sx + side + sp : sx - side - sp;
            bw = bh = side;
        } else {
            bw = tw;
            bh = th > side ? th : side;
            bx = right ? sx + side + sp : sx - tw - sp;
            // Too wide for the left side too: it takes the side with more room and is narrowed to
            // it, the text ending in an ellipsis. A label 90 wide at the slot at 28 starts at 40
            // and is cut to 58.
            if (bx < 5) {
                if (sx < w - (sx + side)) {
                    bx = sx + side + sp;
                    bw = w - 2 - bx;
                } else {
                    bx = 2;
                    bw = sx - 2 - sp;
                }
            }
            flags = JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
        }
        // Near the bottom edge the label is moved up so that its text stays inside the box.
        if (sy + th > h)
            by = h - th;
    }
    _jrgba back;
    jgraphics_jrgba_contrasting(&back, &x->textcolor, 1.0);
    back.alpha = 0.4 * x->textcolor.alpha;
    jgraphics_set_source_jrgba(g, &back);
    jgraphics_rectangle_rounded(g, bx - 2, by - 2, bw + 4, bh + 4, 4, 4);
    jgraphics_fill(g);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &x->bgcolor);
    if (layout) {
        jtextlayout_set(layout, text, f, bx, by, bw, bh, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, flags);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(f);
}

void preset_paint(t_preset *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    // The background is painted first, then the slots, then the label, so that the label lies over
    // the neighbouring slots.
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    _jrgba pressedc = x->active1;
    jgraphics_jrgba_set_brightness(&pressedc, 0.4);
    const grid gr = grid_of(x, r.width, r.height);
    const double side = (double)x->bubblesize;
    const bool locked = patcherview_get_locked(view) != 0;
    for (long k = 1; k <= gr.columns * gr.rows; k++) {
        // The inverse of slot_at: for slot 11 in 8 columns, 10 % 8 = 2 and 10 / 8 = 1 give column
        // 2, row 1. The two must keep the same layout, or clicks would land on other slots than
        // those drawn.
        const double sx = (double)(x->margin + ((k - 1) % gr.columns) * gr.pitch);
        const double sy = (double)(x->margin + ((k - 1) / gr.columns) * gr.pitch);
        _jrgba c;
        // For a used slot pressed wins over current, and current over stored. An empty slot lights
        // up only while a store is pending on it.
        if (holds(x, k))
            c = k == x->pressed ? pressedc : k == x->current ? x->active1 : x->stored1;
        else
            c = x->storepending && k == x->pressed ? pressedc : x->emptycolor;
        _jrgba fill = c;
        const bool hovered = locked && k == x->hovered;
        // With shift held the hovered slot previews the click at reduced opacity: the active
        // colour for a store, the empty colour with option for a clear.
        if (hovered && (x->modifiers & MOD_SHIFT)) {
            fill = (x->modifiers & MOD_OPTION) ? x->emptycolor : x->active1;
            fill.alpha *= 0.4;
        }
        jgraphics_set_source_jrgba(g, &fill);
        jgraphics_rectangle(g, sx, sy, side, side);
        jgraphics_fill(g);
        if (hovered) {
            _jrgba outline;
            // Contrasts with the slot's own colour c and not with the faded preview, so the
            // outline does not change when shift goes down.
            jgraphics_jrgba_contrasting(&outline, &c, 0.4);
            jgraphics_set_source_jrgba(g, &outline);
            jgraphics_set_line_width(g, 1);
            // The half pixel puts a line of width 1 on whole pixels, inside the slot's edge.
            jgraphics_rectangle(g, sx + 0.5, sy + 0.5, side - 1, side - 1);
            jgraphics_stroke(g);
        }
    }
    if (locked && x->hovered > 0 && x->hovered <= gr.columns * gr.rows && x->textcolor.alpha > 0) {
        const long k = x->hovered;
        const double sx = (double)(x->margin + ((k - 1) % gr.columns) * gr.pitch);
        const double sy = (double)(x->margin + ((k - 1) / gr.columns) * gr.pitch);
        draw_label(x, g, k, sx, sy, side, r.width, r.height);
    }
}

// Shift and option clear the slot at once, shift alone waits for mouse up to store, and a plain
// click recalls. A plain click on an empty slot does nothing.
void preset_mousedown(t_preset *x, object *, double px, double py, long modifiers)
{
    x->storepending = 0;
    x->pressed = 0;
    x->modifiers = modifiers;
    const long v = slot_at(x, px, py);
    if (modifiers & MOD_SHIFT) {
        if (modifiers & MOD_OPTION) {
            if (x->busy || v < -1 || v > kMaxSlot)
                return;
            doclear(x, v);
            if (v == x->current)
                x->current = 0;
        } else {
            x->pressed = v;
            x->storepending = 1;
        }
        redraw(x);
        return;
    }
    if (holds(x, v)) {
        recall(x, v);
        outlet_int((outlet *)x->recalled_out, v);
        x->pressed = v;
    }
}

// Stores into the slot that was pressed, wherever the mouse was let go, and only then sends the
// number out.
void preset_mouseup(t_preset *x, object *, double, double, long)
{
    x->modifiers = 0;
    if (x->storepending) {
        if (x->pressed) {
            const long n = x->pressed;
            store(x, n);
            outlet_int((outlet *)x->stored_out, n);
            x->storepending = 0;
            x->pressed = 0;
            redraw(x);
        }
    } else if (x->pressed) {
        x->pressed = 0;
        redraw(x);
    }
}

void preset_mousemove(t_preset *x, object *, double px, double py, long modifiers)
{
    const long v = slot_at(x, px, py);
    // Redraws only when the slot or the modifier keys changed, not at every pixel.
    if (v == x->hovered && modifiers == x->modifiers)
        return;
    x->hovered = v;
    x->modifiers = modifiers;
    redraw(x);
}

void preset_mouseleave(t_preset *x, object *, double, double, long)
{
    x->modifiers = 0;
    if (x->hovered) {
        x->hovered = 0;
        redraw(x);
    }
}

// Resolves loaded ids without waiting for the first recall or save.
void preset_loadbang(t_preset *x) { run_pending(x); }

void preset_assist(t_preset *, void *, long kind, long index, char *text)
{
    static const char *const outlets[] = {"Connect to Objects to Include in a Preset", "Preset Number When Recalled",
                                          "Connect to Objects to Exclude From a Preset", "Preset Number When Stored",
                                          "Connect to Object to Capture Attributes"};
    if (kind == 1)
        snprintf(text, 512, "Store or Recall Presets");
    else if (index >= 0 && index < 5)
        snprintf(text, 512, "%s", outlets[index]);
}

/* Old creation atoms: the rectangle, with the old grid's sizes. */
void preset_stdargs(t_preset *, _dictionary *d, long argc, atom *argv)
{
    if (!d)
        return;
    dictionary_appendatoms(d, VEK_SYM("patching_rect"), argc, argv);
    dictionary_appendlong(d, VEK_SYM("bubblesize"), 8);
    dictionary_appendlong(d, VEK_SYM("margin"), 4);
    dictionary_appendlong(d, VEK_SYM("spacing"), 2);
}

/* ---- making and freeing ---- */

void set_colour(_jrgba *c, double r, double g, double b, double a) { *c = {r, g, b, a}; }

void *preset_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_preset *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, 0x1004F, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // The order of creation fixes the indexes from right to left: capture 4, stored 3, exclude 2,
    // recalled 1, include 0. preset_assist and preset_patchlineupdate rely on it.
    x->capture_out = outlet_new(x, nullptr);
    x->stored_out = outlet_new(x, nullptr);
    x->exclude_out = outlet_new(x, "preset");
    x->recalled_out = outlet_new(x, nullptr);
    x->include_out = outlet_new(x, "preset");
    x->captures = linklist_new();
    linklist_flags(x->captures, LINKLIST_FLAG_DATA);
    x->name = VEK_SYM("");
    x->pattrstorage = VEK_SYM("");
    x->linked = nullptr;
    // Slots left by an old patcher's format are taken over as they are and converted later by
    // run_pending, when the boxes they refer to can be found.
    if (_linklist *legacy = vpreset_adopt()) {
        x->slots = legacy;
        x->legacypending = 1;
    } else {
        x->slots = linklist_new();
    }
    x->spacing = 4;
    x->margin = 4;
    x->bubblesize = 8;
    x->embed = 1;
    set_colour(&x->bgcolor, .94, .94, .94, 1);
    set_colour(&x->textcolor, .5, .5, .5, 1);
    set_colour(&x->stored1, .412, .412, .412, 1);
    set_colour(&x->active1, .79, .83, 1, 1);
    set_colour(&x->emptycolor, .83, .83, .83, 1);
    // Comes after the defaults, so that saved values replace them, and after the slot list is
    // made, because the preset_data setter fills it.
    attr_dictionary_process(x, d);
    x->hovered = x->current = x->pressed = 0;
    jbox_ready(&x->box);
    return x;
}

void preset_free(t_preset *x)
{
    // The link is undone first, as finding the other box needs the patcher and the name, before
    // jbox_free takes the box apart.
    if (link_name(x) != VEK_SYM("") && x->linked)
        if (_jpatcher *p = object_get_patcher(x))
            if (_jbox *b = jpatcher_resolvebox(p, link_name(x), nullptr))
                object_detach_byptr(x, b);
    x->linked = nullptr;
    if (x->slots)
        object_free(x->slots);
    x->slots = nullptr;
    jbox_free(&x->box);
    if (x->captures)
        object_free(x->captures);
    x->captures = nullptr;
}

t_vek_err set_bubblesize(t_preset *x, void *, long argc, atom *argv)
{
    if (argc > 0) {
        const long v = (long)atom_getlong(argv);
        // At least 2, which also keeps the pitch that grid_of and slot_at divide by above zero.
        x->bubblesize = v < 2 ? 2 : v;
    }
    return VEK_ERR_NONE;
}

// Adds a colour attribute stored as four doubles directly in the _jrgba at offset. When stylemap
// is given, the attribute also follows that colour of a style.
void colour_attr(vekclass *c, const char *name, size_t offset, const char *label, const char *dflt,
                 const char *preview, const char *stylemap)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba, -1,
                                           (long)offset));
    class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "label", VEK_SYM("symbol"), 0, label);
    class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name, "default", VEK_SYM("float64"), 0, dflt);
    class_attr_addattr_parse(c, name, "preview", VEK_SYM("symbol"), 0, preview);
    class_attr_setstyle(c, name);
    if (stylemap)
        class_attr_stylemap(c, name, stylemap);
}

} // namespace

// This and the accessors below check the class name before the cast, so null or an object of
// another class answers 0.
long jpreset_slotcount(object *preset) { return preset && object_classname(preset) == VEK_SYM("preset") ? slot_count((t_preset *)preset) : 0; }

long jpreset_holds(object *preset, long n)
{
    return preset && object_classname(preset) == VEK_SYM("preset") && holds((t_preset *)preset, n) ? 1 : 0;
}

long jpreset_current(object *preset)
{
    return preset && object_classname(preset) == VEK_SYM("preset") ? ((t_preset *)preset)->current : 0;
}

long jpreset_slotatoms(object *preset, long n, long *count, atom **atoms)
{
    *count = 0;
    *atoms = nullptr;
    if (!preset || object_classname(preset) != VEK_SYM("preset") || !holds((t_preset *)preset, n))
        return 0;
    // The atoms are a copy, which the caller frees; both outputs are already zero and null if this
    // fails.
    return atomarray_copyatoms(slot((t_preset *)preset, n)->data, count, atoms) == VEK_ERR_NONE ? 1 : 0;
}

VEK_BEGIN_C

void jpreset_initclass(void)
{
    // A second call does nothing, so the class is registered once.
    if (s_class)
        return;
    vekclass *c = class_new("preset", (method)preset_new, (method)preset_free, sizeof(t_preset), nullptr, ATOM_GIMME,
                            0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, BOXFLAG_FONTATTR);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 100. 40.");

    class_addattr(c, attr_offset_new("embed", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(t_preset, embed)));
    class_addattr(c, attr_offset_new("paramonly", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(t_preset, paramonly)));
    const struct {
        const char *name, *label;
    } flags[] = {{"embed", "Save Preset in Patcher"}, {"paramonly", "Capture Only Object Parameters"}};
    for (const auto &f : flags) {
        class_attr_addattr_parse(c, f.name, "style", VEK_SYM("symbol"), 0, "onoff");
        class_attr_addattr_parse(c, f.name, "label", VEK_SYM("symbol"), 0, f.label);
        class_attr_addattr_parse(c, f.name, "save", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, f.name, "category", VEK_SYM("symbol"), 0, "Behavior");
        class_attr_addattr_parse(c, f.name, "basic", VEK_SYM("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "embed", "default", VEK_SYM("char"), 0, "1");
    class_attr_addattr_parse(c, "paramonly", "default", VEK_SYM("char"), 0, "0");
    class_addattr(c, attr_offset_new("bubblesize", VEK_SYM("long"), 0, nullptr, (method)set_bubblesize,
                                     (long)offsetof(t_preset, bubblesize)));
    class_attr_addattr_parse(c, "bubblesize", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "bubblesize", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "bubblesize", "label", VEK_SYM("symbol"), 0, "Slot Size");
    class_attr_addattr_parse(c, "bubblesize", "category", VEK_SYM("symbol"), 0, "Appearance");
    class_attr_addattr_parse(c, "bubblesize", "default", VEK_SYM("long"), 0, "8");

    // The default texts repeat the colours preset_new sets; change both together.
    colour_attr(c, "bgcolor", offsetof(t_preset, bgcolor), "Background Color", ".94 .94 .94 1.", "rect_fill", nullptr);
    class_attr_addattr_parse(c, "bgcolor", "category", VEK_SYM("symbol"), 0, "Color");
    class_attr_addattr_parse(c, "bgcolor", "basic", VEK_SYM("long"), 0, "1");
    colour_attr(c, "textcolor", offsetof(t_preset, textcolor), "Text Color", ".5 .5 .5 1.", "text_number", nullptr);
    colour_attr(c, "stored1", offsetof(t_preset, stored1), "Stored Color", ".412 .412 .412 1.", "rect_fill",
                "accentcolor");
    colour_attr(c, "active1", offsetof(t_preset, active1), "Active Color", ".79 .83 1. 1.", "rect_fill", "color");
    colour_attr(c, "emptycolor", offsetof(t_preset, emptycolor), "Empty Color", ".83 .83 .83 1.", "rect_fill",
                "elementcolor");
    for (const char *font : {"fontname", "fontsize", "fontface"})
        if (class_attr_get(c, gensym(font)))
            class_attr_setstyle(c, font);

    class_addattr(c, attr_offset_new("pattrstorage", VEK_SYM("symbol"), 0, nullptr, (method)set_pattrstorage,
                                     (long)offsetof(t_preset, pattrstorage)));
    class_attr_addattr_parse(c, "pattrstorage", "label", VEK_SYM("symbol"), 0, "Pattrstorage");
    class_addattr(c, attr_offset_new("preset_data", VEK_SYM("atom"), 0, (method)get_nothing, (method)set_preset_data, 0));
    class_attr_addattr_parse(c, "preset_data", "invisible", VEK_SYM("long"), 0, "1");
    for (const char *old : {"active2", "bordercolor", "circlecolor", "clicked1", "clicked2", "margin", "showtrack",
                            "spacing", "stored2"}) {
        class_addattr(c, attr_offset_new(old, VEK_SYM("atom"), 0, (method)get_nothing, nullptr, 0));
        class_attr_addattr_parse(c, old, "invisible", VEK_SYM("long"), 0, "1");
    }

    class_addmethod(c, (method)preset_bang, "bang", 0L);
    class_addmethod(c, (method)preset_intmsg, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)preset_floatmsg, "float", ATOM_FLOAT, 0L);
    // A list or an unknown word recalls the current slot, as "bang" does.
    class_addmethod(c, (method)preset_anything, "list", ATOM_GIMME, 0L);
    class_addmethod(c, (method)preset_anything, "anything", ATOM_GIMME, 0L);
    class_addmethod(c, (method)preset_store_msg, "store", ATOM_LONG, 0L);
    class_addmethod(c, (method)preset_clear, "clear", ATOM_LONG, 0L);
    class_addmethod(c, (method)preset_clearall, "clearall", 0L);
    class_addmethod(c, (method)preset_read, "read", ATOM_GIMME, 0L);
    class_addmethod(c, (method)preset_write, "write", ATOM_GIMME, 0L);
    class_addmethod(c, (method)preset_name, "name", ATOM_GIMME, 0L);
    class_addmethod(c, (method)preset_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_mouseup, "mouseup", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_mousemove, "mousemove", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_mouseleave, "mouseleave", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)jsave, "jsave", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_assist, "assist", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_loadbang, "loadbang", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_patchlineupdate, "patchlineupdate", ATOM_CANT, 0L);
    class_addmethod(c, (method)preset_stdargs, "stdargs", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    // Set last, once the class is complete, since it also marks the work as done.
    s_class = c;
}

VEK_END_C
