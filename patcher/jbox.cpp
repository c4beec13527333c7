/* Boxes: the class set-up every box class runs, the instance life cycle
 * (jbox_new, jbox_ready, jbox_free), the box's own notifications, its
 * attributes and messages, scripting names and redraw requests.
 *
 * A box class is recognised by the flags jbox_initclass leaves in the
 * class's extra table. The box stores itself under "#B" in its own
 * extension store by reference (never owned, or freeing the store would
 * free the box). Every attribute declared here is marked "jboxattr". */
#include "kernel/appinterfaces.h"
#include "patcher/patcher_extensions.h"
#include "patcher/patcher_private.h"
#include "patcher/jboxview.h"
#include "kernel/data/dictionary.h"
#include "kernel/interfaces.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// Sets up box classes and runs each box from creation to release. jbox_initclass declares
// attributes and messages whose accessors are the small functions below it in the call chain.
// jbox_new clears the record, reads the dictionary, picks an id and links the box into its
// patcher; what needs the finished object is parked in the box's extension store until jbox_ready
// applies it, and jbox_free undoes the lot. Changes reach the patcher through jpatcher_boxnotify.
// Seldom-used values share one optional record, read through jbox_rarefields and made by
// jbox_rarefields_make. Redraw requests meet in the atomic byte b_redrawpending, which
// jbox_boxnotifyredrawifspooled empties.
const vek_class_extensions jbox_extensions = {"jbox"};

// jbox_new clears the record by its size and BFIELD hands out offsets into it, so both follow the
// layout. A field that changes the size stops the build here, and the layout then has to be looked
// at before the number is changed.
static_assert(sizeof(_jbox) == 120, "a box record ends its byte fields on 8 bytes");

namespace {

#define BFIELD(f) ((long)offsetof(_jbox, f))
// Added to the class flags when they are stored, so that a box class with no flags at all still
// differs from a class that is no box: flags 0 are stored as 0x40000000, jbox_is finds the bit,
// and jbox_classflags masks it out and answers 0. The bit is therefore not free for use as a box
// flag.
#define JBOX_MARK 0x40000000L

// Raised as the last step of a successful jbox_new and lowered as the last step of jbox_free. A
// box whose jbox_new found no patcher was not counted, and jbox_free leaves before the decrement
// for it because b_patcher is still null.
long s_boxinstances;

// The callers bring the entry into 0 to 15 first, each in its own way: set_color turns a number
// outside the range into 0, box_legacycolor clamps it to the nearer end.
_jrgba box_color_entry(long entry)
{
    _jrgba c;
    jrgba_boxcolor_entry(entry, &c);
    return c;
}

// The attribute must already be in the class, since both the mark and the flag are attached by
// looking its name up. The direct argument tells attributes held in the box record from those
// worked out by an accessor.
void mark_jboxattr(vekclass *c, const char *name, bool direct)
{
    atom a;
    atom_setlong(&a, 1);
    class_attr_addattr_atoms(c, name, "jboxattr", VEK_SYM("long"), 0, 1, &a);
    if (direct)
        if (_attr *attr = (_attr *)class_attr_get(c, gensym(name)))
            attr->flags |= 0x10000000;
}

void setting_long(vekclass *c, const char *name, const char *setting, long v)
{
    atom a;
    atom_setlong(&a, v);
    class_attr_addattr_atoms(c, name, setting, VEK_SYM("long"), 0, 1, &a);
}

// Texts meant for the user (labels, categories) are passed with translate set and go through
// gensym_tr; style names and filter characters are keys, so they are passed without it and stay
// the same in every language.
void setting_sym(vekclass *c, const char *name, const char *setting, const char *v, bool translate)
{
    atom a;
    atom_setsym(&a, translate ? gensym_tr(v) : gensym(v));
    class_attr_addattr_atoms(c, name, setting, VEK_SYM("symbol"), 0, 1, &a);
}

void bfield(vekclass *c, const char *name, symbol *type, long flags, long offset, method get, method set)
{
    class_addattr(c, attr_offset_new(name, type, flags, get, set, offset));
    mark_jboxattr(c, name, true);
    // Both bits of 0x300 must be set before the attribute is marked invisible: 0x302 & 0x300 gives
    // 0x300 and passes, while flags of 0, or with just one of the two bits, leave the attribute
    // visible.
    if ((flags & 0x300) == 0x300)
        setting_long(c, name, "invisible", 1);
}


/* A flag attribute over a bit, marked as a field of the box; without a
 * setter of its own, any value above 0 sets it. */
void bbit(vekclass *c, const char *name, long flags, method set = nullptr)
{
    // The shared getter and setter are told which bit they serve by the attribute's name alone, so
    // the name given here must stand in s_bitnames. A name that is not in the table makes both
    // answer VEK_ERR_GENERIC.
    class_addattr(c, attribute_new(name, VEK_SYM("char"), flags, (method)jbox_get_bitattr,
                                   set ? set : (method)jbox_set_bitattr));
    mark_jboxattr(c, name, true);
    if ((flags & 0x300) == 0x300)
        setting_long(c, name, "invisible", 1);
}

// An attribute with no field behind it. A null setter is replaced by attr_setter_refuse, which is
// how read-only values such as "vekclass" or "nextobject" are declared; the mark is made with
// direct off because no offset can be read for it.
void bcomputed(vekclass *c, const char *name, symbol *type, long flags, method get, method set)
{
    class_addattr(c, attribute_new(name, type, flags, get, set ? set : (method)attr_setter_refuse));
    mark_jboxattr(c, name, false);
    if ((flags & 0x300) == 0x300)
        setting_long(c, name, "invisible", 1);
}

char *copy_text(const char *text)
{
    // The length plus one takes the closing zero along. The result belongs to the caller and is
    // null when no memory could be had.
    size_t n = std::strlen(text);
    char *p = (char *)sysmem_newptr((long)n + 1);
    if (p)
        std::memcpy(p, text, n + 1);
    return p;
}

/* A text of the rare record; no record is made to store no text. */
void replace_text(_jbox *b, char *jbox_rare::*field, const char *text)
{
    // The condition groups as (text or an existing record): clearing a text that was not stored
    // returns here without making a record, and so does a failed allocation.
    jbox_rare *r = text || b->b_rare ? jbox_rarefields_make(b) : nullptr;
    if (!r)
        return;
    // The old text is released after the new copy is made, because the caller may pass a pointer
    // into it, as in jbox_set_hintstring(b, jbox_get_hintstring(b)). Releasing it first would copy
    // from freed memory. If the copy fails, the field ends up null and the old text is gone.
    char *old = r->*field;
    r->*field = text ? copy_text(text) : nullptr;
    sysmem_freeptr(old);
}

/* ---- attribute accessors ---- */

t_vek_err get_vekclass(_jbox *b, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jbox_getclassname(b)); }
// A box that wraps nothing answers itself, as jbox_getobject falls back to the box when b_object
// is null.
t_vek_err get_object(_jbox *b, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, jbox_getobject(b)); }
t_vek_err get_textfield(_jbox *b, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, jbox_textfield(b)); }
t_vek_err get_id(_jbox *b, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jbox_id(b)); }
/* As the field's own write: the first atom's symbol, "" for any other atom. */
t_vek_err set_id(_jbox *b, void *, long ac, atom *av)
{
    // No arguments at all is the generic error; a negative count, or a count without atoms, is an
    // invalid pointer. So ac 0 gives VEK_ERR_GENERIC, while ac 2 with a null av gives
    // VEK_ERR_INVALID_PTR.
    if (ac < 1 || !av)
        return ac < 0 || ac ? VEK_ERR_INVALID_PTR : VEK_ERR_GENERIC;
    if (patcher_is(b->b_patcher))
        jpatcher_boxes_changing(b->b_patcher); /* walks in place hold the key they began with */
    // The record holds a key, not a symbol, so the symbol is converted on the way in and get_id
    // converts it back. The key is stored as given; the search for another box with the same id
    // belongs to box_assignid, at creation.
    b->b_idkey = jbox_idkey(av->a_type == ATOM_SYM && av->a_w.w_sym ? av->a_w.w_sym : VEK_SYM(""));
    return VEK_ERR_NONE;
}

// Every value but 0 counts as on here, whereas jbox_set_bitattr wants a value above 0: -1 switches
// "hidden" on but would switch "growy" off. The note goes out after the bit is stored and also
// when the value did not change, so receivers read the new state and must bear repeats.
t_vek_err set_flag_and_notify(_jbox *b, long bit, long ac, atom *av, const char *note)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    jbox_setbit(b, bit, atom_getlong(av) != 0);
    jpatcher_boxnotify(b->b_patcher, b, gensym(note));
    return VEK_ERR_NONE;
}

t_vek_err set_hidden(_jbox *b, void *, long ac, atom *av) { return set_flag_and_notify(b, JBOX_BIT_HIDDEN, ac, av, "hidden"); }
t_vek_err set_opaque(_jbox *b, void *, long ac, atom *av) { return set_flag_and_notify(b, JBOX_BIT_OPAQUE, ac, av, "opaque"); }
t_vek_err set_useimagebuffer(_jbox *b, void *, long ac, atom *av)
{
    return set_flag_and_notify(b, JBOX_BIT_USEIMAGEBUFFER, ac, av, "useimagebuffer");
}

// A text that was not set answers the empty symbol, so a reader cannot tell it from one set to "".
t_vek_err get_text_sym(char *text, long *ac, atom **av) { return atom_answer_sym(ac, av, text ? gensym(text) : VEK_SYM("")); }

/* A text attribute's setter: the first argument must be a symbol. */
t_vek_err set_text_sym(_jbox *b, char *jbox_rare::*field, long ac, atom *av, const char *note)
{
    if (ac < 1 || !av || av->a_type != ATOM_SYM)
        return VEK_ERR_GENERIC;
    replace_text(b, field, av->a_w.w_sym->name);
    // The hint passes no note, the annotation passes its own name; a text that other parts must
    // follow needs one.
    if (note)
        jpatcher_boxnotify(b->b_patcher, b, gensym(note));
    return VEK_ERR_NONE;
}

t_vek_err get_hint(_jbox *b, void *, long *ac, atom **av) { return get_text_sym(jbox_rarefields(b).hint, ac, av); }
t_vek_err set_hint(_jbox *b, void *, long ac, atom *av) { return set_text_sym(b, &jbox_rare::hint, ac, av, nullptr); }
/* Kept in the box's extension store: few boxes turn their hint off. */
t_vek_err get_hintdisabled(_jbox *b, void *, long *ac, atom **av)
{
    // The value starts at 0 because the lookup leaves it alone when the box has no such entry,
    // which means the hint is on.
    t_atom_long off = 0;
    object_obex_lookuplong(b, VEK_SYM("hint_disabled"), &off);
    return atom_answer_long(ac, av, off != 0);
}
t_vek_err set_hintdisabled(_jbox *b, void *, long ac, atom *av)
{
    // Stored as 0 or 1 whatever number came in. A call without arguments keeps the setting and
    // still reports success.
    if (ac > 0 && av)
        object_obex_storelong(b, VEK_SYM("hint_disabled"), atom_getlong(av) != 0);
    return VEK_ERR_NONE;
}
t_vek_err get_annotation(_jbox *b, void *, long *ac, atom **av)
{
    return get_text_sym(jbox_rarefields(b).annotation, ac, av);
}
t_vek_err set_annotation(_jbox *b, void *, long ac, atom *av)
{
    return set_text_sym(b, &jbox_rare::annotation, ac, av, "annotation");
}

t_vek_err get_color(_jbox *b, void *, long *ac, atom **av)
{
    char alloc = 0;
    // Room for the four components is asked for before anything is written, and a failure leaves
    // without touching *av. The colour is read through jbox_rarefields, so a box with no rare
    // record answers the shared default.
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    jrgba_to_atoms(&jbox_rarefields(b).color, *av);
    *ac = 4;
    return VEK_ERR_NONE;
}

// Takes one number as an entry of the box colours, or three or four components; two values are an
// error. With three the alpha becomes 1. An entry outside 0 to 15 becomes entry 0, so 20 gives
// entry 0 here, where the "color" message of box_legacycolor gives entry 15.
t_vek_err set_color(_jbox *b, void *, long ac, atom *av)
{
    _jrgba c;
    if (ac == 1 && av) {
        long n = (long)atom_getlong(av);
        c = box_color_entry(n >= 0 && n <= 15 ? n : 0);
    } else if (ac >= 3 && av) {
        c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), ac > 3 ? atom_getfloat(av + 3) : 1};
    } else
        return VEK_ERR_GENERIC;
    // A box without a rare record that is given the default colour stays without one, since
    // reading it gives the same answer. Once a record exists the colour is written in any case, or
    // a return to the default would be lost.
    if (b->b_rare || !jrgba_compare(&c, &jbox_rarefields(b).color))
        if (jbox_rare *r = jbox_rarefields_make(b))
            r->color = c;
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("color"));
    return VEK_ERR_NONE;
}

t_vek_err get_varname(_jbox *b, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jbox_varname(b)); }
t_vek_err get_prototypename(_jbox *b, void *, long *ac, atom **av)
{
    return atom_answer_sym(ac, av, jbox_rarefields(b).prototypename);
}

t_vek_err set_prototypename(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    jbox_set_prototypename(b, atom_getsym(av));
    return VEK_ERR_NONE;
}

t_vek_err get_nextobject(_jbox *b, void *, long *ac, atom **av)
{
    // The out value stays null when the box has no patcher or stands at that end of the list, and
    // null is then the answer. Neighbours are those of p_boxes, the list whose order box_link
    // arranges.
    void *next = nullptr;
    if (b->b_patcher)
        linklist_next(b->b_patcher->p_boxes, b, &next);
    return atom_answer_obj(ac, av, next);
}

t_vek_err get_prevobject(_jbox *b, void *, long *ac, atom **av)
{
    void *prev = nullptr;
    if (b->b_patcher)
        linklist_prev(b->b_patcher->p_boxes, b, &prev);
    return atom_answer_obj(ac, av, prev);
}

t_vek_err set_varname(_jbox *b, void *, long ac, atom *av)
{
    // A missing argument is taken as the empty name, which clears the name. The name the box ends
    // up with can differ from the one asked for, because jbox_setname numbers it when another box
    // has it.
    symbol *s = ac > 0 && av ? atom_getsym(av) : VEK_SYM("");
    return jbox_setname(b, s ? s : VEK_SYM(""));
}

t_vek_err set_background(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    char value = atom_getlong(av) != 0;
    // An unchanged value must stop here: the steps below move the box in the patcher's order, and
    // setting the same value again would otherwise restack it.
    if (value == b->b_background)
        return VEK_ERR_NONE;
    // Stored before the box is moved and the patcher told, so that both meet the new value. The
    // move to the back happens when the flag goes on and also when it goes off.
    b->b_background = value;
    jbox_sendtoback(b);
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("background"));
    return VEK_ERR_NONE;
}

t_vek_err set_ignoreclick(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    char old = b->b_ignoreclick;
    b->b_ignoreclick = atom_getlong(av) != 0;
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("ignoreclick"));
    // The annotation is disabled together with clicks. Going from 0 to 1 disables it and from 1 to
    // 0 enables it again; from 0 to 0 is skipped, so a box that did not ignore clicks gets no
    // setting of its own for it.
    if (b->b_ignoreclick || old)
        object_attr_setdisabled(b, VEK_SYM("annotation"), b->b_ignoreclick);
    return VEK_ERR_NONE;
}

t_vek_err get_vekfilename(_jbox *b, void *, long *ac, atom **av)
{
    void *o = jbox_getobject(b);
    vekclass *c = object_valid(o) ? object_class(o) : nullptr;
    symbol *file = nullptr;
    // The file is that of the wrapped object's class, looked up by class name. It stays null when
    // the object is not valid or the name table has no file for the class.
    if (c) {
        char name[VEK_PATH_MAX] = "";
        if (nametab_filename(name, class_nameget(c)) && name[0])
            file = gensym(name);
    }
    return atom_answer_sym(ac, av, file);
}

t_vek_err get_jspainterfile(_jbox *b, void *, long *ac, atom **av)
{
    void *painter = nullptr;
    object_obex_lookup(b, VEK_SYM("jspainter"), &painter);
    return atom_answer_sym(ac, av, object_valid(painter) ? object_attr_getsym(painter, VEK_SYM("filename")) : VEK_SYM(""));
}

t_vek_err set_jspainterfile(_jbox *b, void *, long ac, atom *av)
{
    void *painter = nullptr;
    // The old painter goes first, in three steps: it is told to reset the box while it is still
    // attached, then taken out of the store, then freed. Freeing it before the store lets go would
    // leave a dead pointer under "jspainter" for the next lookup.
    if (object_obex_lookup(b, VEK_SYM("jspainter"), &painter) == VEK_ERR_NONE) {
        if (object_valid(painter))
            object_method(painter, VEK_SYM("resetbox"));
        object_obex_chuck(b, VEK_SYM("jspainter"));
        if (object_valid(painter))
            object_free(painter);
    }
    symbol *file = ac > 0 && av ? atom_getsym(av) : nullptr;
    // With an empty or missing file name the work ends with the removal, which is how a painter is
    // taken off a box.
    if (file && file != VEK_SYM("")) {
        // While that symbol has nothing bound to it, a js object is made and freed again at once
        // before the painter is created. The bindings of "#P" and "#B" are emptied for that
        // moment, so that the short-lived object finds no patcher or box there, and are put back
        // afterwards because the box being made may be in the middle of using them.
        if (!VEK_SYM("__JS_INIT_GLOBAL_VARS__")->thing) {
            symbol *P = VEK_SYM("#P"), *B = VEK_SYM("#B");
            void *savedP = P->thing, *savedB = B->thing;
            P->thing = B->thing = nullptr;
            if (void *js = object_new_typed(VEK_SYM("box"), VEK_SYM("js"), 0, nullptr))
                object_free(js);
            P->thing = savedP, B->thing = savedB;
        }
        // The new painter is given the box and not kept here; the getter and the next call of this
        // setter look for it under "jspainter" in the box's store.
        object_new(VEK_SYM("nobox"), VEK_SYM("jspainter"), b, file);
    }
    return VEK_ERR_NONE;
}

/* ---- box messages ---- */

void *box_message(_jbox *b, symbol *, long argc, atom *argv)
{
    // The first atom is the name of the message and the rest are its arguments: "set 1 2" reaches
    // the wrapped object as "set" with two atoms. Anything but a symbol in front is refused.
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    return typedmess(b->b_object, argv[0].a_w.w_sym, argc - 1, argv + 1);
}

t_vek_err box_subpatcher(_jbox *b, symbol *, long argc, atom *argv, atom *result)
{
    void *sub = nullptr;
    // A box that is its own object is left out, since asking it would put the same question to the
    // box again; it answers null, as does a box with no object.
    if (b->b_object && (void *)b->b_object != (void *)b) {
        long index = argc > 0 ? (long)atom_getlong(argv) : 0;
        sub = object_subpatcher(b->b_object, &index, nullptr);
    }
    if (result)
        atom_setobj(result, sub);
    return VEK_ERR_NONE;
}

t_vek_err box_understands(_jbox *b, symbol *, long argc, atom *argv, atom *result)
{
    // The whole chain of tests is the condition of the final choice, so a missing object, no
    // argument or a number instead of a name all answer 0 rather than an error.
    long yes = b->b_object && argc > 0 && argv[0].a_type == ATOM_SYM && zgetfn(b->b_object, argv[0].a_w.w_sym) ? 1 : 0;
    if (result)
        atom_setlong(result, yes);
    return VEK_ERR_NONE;
}

void *box_bpupdate(_jbox *b, void *arg)
{
    void *o = b->b_object;
    // The method is fetched by name and called through a cast, so "pupdate" must take the object
    // and one pointer. An object without it makes this a no-op that answers null.
    method m = object_valid(o) ? zgetfn(o, VEK_SYM("pupdate")) : nullptr;
    return m ? ((void *(*)(void *, void *))m)(o, arg) : nullptr;
}

void box_boxdump(_jbox *b)
{
    object_post(b, "jbox: varname=[%s] vekclass=[%s] background=[%d]", jbox_varname(b)->name,
                jbox_getclassname(b)->name, (int)b->b_background);
}

void box_iosetup(_jbox *b, void *o)
{
    // The flag is set before jbox_io runs, so that the inlets are set up with it. A class without
    // inlets keeps what its class flags gave.
    if (object_valid(o) && !class_noinlet(object_class(o)))
        b->b_drawfirstin = 1;
    jbox_io(b);
}

void box_startprogress(_jbox *b, void *arg) { object_method(b->b_patcher, VEK_SYM("startprogress"), b, arg); }
void box_stopprogress(_jbox *b) { object_method(b->b_patcher, VEK_SYM("stopprogress"), b); }

void box_legacycolor(_jbox *b, symbol *, long argc, atom *argv)
{
    _jrgba c;
    if (argc == 1) {
        long n = (long)atom_getlong(argv);
        c = box_color_entry(n < 0 ? 0 : n > 15 ? 15 : n);
    } else if (argc == 3 || argc == 4) {
        double v[3];
        for (int i = 0; i < 3; i++) {
            v[i] = atom_getfloat(argv + i);
            // Each component is judged on its own: a value above 1 is taken as 0 to 255 and
            // scaled, so 128 becomes about 0.502, while 1 stays 1. The message 255 1 0 therefore
            // gives 1, 1, 0. The alpha is passed on unscaled.
            if (v[i] > 1)
                v[i] /= 255;
        }
        c = {v[0], v[1], v[2], argc == 4 ? atom_getfloat(argv + 3) : 1};
    } else
        return;
    atom av[4];
    atom_setfloat(av, c.red), atom_setfloat(av + 1, c.green), atom_setfloat(av + 2, c.blue), atom_setfloat(av + 3, c.alpha);
    // Set through the attribute instead of the field, so that the attribute's own setter does the
    // storing and the telling.
    object_attr_setvalueof(b, VEK_SYM("color"), 4, av);
}

/* ---- creation helpers ---- */

/* Atoms of a key: the dictionary's, else the prototype's. */
bool key_atoms(_dictionary *d, _dictionary *proto, symbol *key, long *ac, atom **av)
{
    // The box's own dictionary wins and the prototype fills the gaps. The atoms stay the
    // dictionary's: callers read them and do not free them, and must be done with them before that
    // entry changes.
    if (d && dictionary_getatoms(d, key, ac, av) == VEK_ERR_NONE)
        return true;
    return proto && dictionary_getatoms(proto, key, ac, av) == VEK_ERR_NONE;
}

/* Whether the box's style gives this attribute: a style attribute the box's
 * own dictionary does not name keeps following its style, so the class
 * default (the look without the style layer) does not pin it. */
bool style_gives(_jbox *b, _dictionary *d, symbol *key)
{
    if (!interface_object_attr_isstyleattr(b, key))
        return false;
    // No dictionary, or the class prototype standing in for one (jbox_new does that when none was
    // given), means the box names nothing itself. Otherwise the style gives way as soon as the
    // dictionary has an entry for the key, whatever its value.
    return !d || d == dictionary_prototypefromclass(object_class(b)) || !dictionary_hasentry(d, key);
}

/* Sets the box's attribute of that name from the key, or the wrapped
 * object's when the box has none; a key no one has is left alone. */
void apply_key(_jbox *b, _dictionary *d, _dictionary *proto, const char *name)
{
    symbol *key = gensym(name);
    long ac = 0;
    atom *av = nullptr;
    // Leaves both when no dictionary has the key and when the style provides the value, so a
    // prototype's colour does not override the style although key_atoms found it.
    if (!key_atoms(d, proto, key, &ac, &av) || style_gives(b, d, key))
        return;
    if (object_attr_get(b, key))
        object_attr_setvalueof(b, key, ac, av);
    else if (b->b_object && (void *)b->b_object != (void *)b && object_attr_get(b->b_object, key))
        object_attr_setvalueof(b->b_object, key, ac, av);
}

t_atom_long key_long(_dictionary *d, _dictionary *proto, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    // A missing key and a stored 0 give the same answer; box_readdictionary relies on that and
    // treats 0 as nothing saved.
    return key_atoms(d, proto, gensym(name), &ac, &av) && ac > 0 ? atom_getlong(av) : 0;
}

symbol *key_sym(_dictionary *d, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    // Looks at the given dictionary alone, with no prototype behind it, and takes nothing but a
    // symbol; a text kept as a string object answers null.
    if (d && dictionary_getatoms(d, gensym(name), &ac, &av) == VEK_ERR_NONE && ac > 0 && av->a_type == ATOM_SYM)
        return av->a_w.w_sym;
    return nullptr;
}

/* The id key of a value read as key_sym reads it, the text of a string
 * taken as it is (no symbol made for an id of the compact form); 0 when
 * the value is neither. */
t_ptr_uint key_idkey(_dictionary *d, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms_ext(d, gensym(name), 0, &ac, &av) != VEK_ERR_NONE || ac < 1)
        return 0;
    if (av->a_type == ATOM_SYM)
        return jbox_idkey(av->a_w.w_sym);
    if (av->a_type == ATOM_OBJ && object_valid(av->a_w.w_obj) && object_classname(av->a_w.w_obj) == VEK_SYM("string"))
        return jbox_idkey_text(string_getptr((_string *)av->a_w.w_obj));
    return 0;
}

// The pointer is borrowed from the symbol or string in the dictionary. box_readdictionary hands it
// on in box_placement until box_maketextfield uses it, so that entry must stay as it is in
// between; replace_attribute_poundargs skips the "text" key.
const char *key_text(_dictionary *d, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, gensym(name), &ac, &av) != VEK_ERR_NONE || ac < 1)
        return nullptr;
    if (av->a_type == ATOM_SYM)
        return av->a_w.w_sym->name;
    if (av->a_type == ATOM_OBJ && object_valid(av->a_w.w_obj) && object_classname(av->a_w.w_obj) == VEK_SYM("string"))
        return string_getptr((_string *)av->a_w.w_obj);
    return nullptr;
}

// The inner dictionary stays its parent's property. Whoever wants to keep it must copy it or take
// it out of the parent, as box_keeppending does.
_dictionary *key_dict(_dictionary *d, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, gensym(name), &ac, &av) != VEK_ERR_NONE || ac < 1 || av->a_type != ATOM_OBJ)
        return nullptr;
    return object_valid(av->a_w.w_obj) && object_classname(av->a_w.w_obj) == VEK_SYM("dictionary") ? (_dictionary *)av->a_w.w_obj
                                                                                         : nullptr;
}

} // namespace

/* The dictionary's entries for the class's own attributes (those not
 * declared by the box layer, which jbox_new applied with its own rules: a
 * duplicate id is replaced there and must not come back here). */
void jbox_apply_own_attributes(_jbox *b, _dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!b || !d || dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        // Entries that name no attribute of the box are passed over, and so are those the box
        // layer marked. A saved "id" that box_assignid had to replace is such a one: it stays
        // unread here and the new id stands.
        if (object_attr_get(b, keys[i]) && !object_attr_jboxattr(b, keys[i]) &&
            dictionary_getatoms(d, keys[i], &ac, &av) == VEK_ERR_NONE)
            object_attr_setvalueof(b, keys[i], ac, av);
    }
    dictionary_freekeys(d, n, keys);
}

bool jbox_is(void *o)
{
    // Validity and header kind are settled before the class is asked for, so that the function can
    // be called on a pointer of unknown kind, as jbox_get_boxpath does with what it finds in a
    // store.
    if (!object_valid(o) || object_is_smallheader(o))
        return false;
    _hashtab *extra = class_extra_get(object_class(o), 0);
    t_atom_long flags = 0;
    // Both the entry and the mark are asked for. The table is read here without asking for its
    // creation; jbox_initclass is the place that requests one.
    return extra && hashtab_lookuplong(extra, VEK_SYM("jboxflags"), &flags) == VEK_ERR_NONE && (flags & JBOX_MARK);
}

const jbox_rare &jbox_rarefields(const _jbox *b)
{
    // One constant record stands in for every box that has none of its own: texts null, names the
    // empty symbol. The reference answered must not be kept across jbox_rarefields_make, which
    // gives the box its own record and leaves such a reference on the shared one.
    static const jbox_rare defaults = {{0, 0, 0, 0}, {1, 1, 1, 1}, nullptr, nullptr, VEK_SYM(""), VEK_SYM(""), nullptr,
                                       nullptr, 0, {0, 0, 0, 0}};
    return b && b->b_rare ? *b->b_rare : defaults;
}

jbox_rare *jbox_rarefields_make(_jbox *b)
{
    // A new record starts as a copy of the defaults, so making one changes no value that was
    // readable before. A failed allocation answers null, and callers then skip their write.
    if (!b->b_rare)
        if ((b->b_rare = (jbox_rare *)sysmem_newptr(sizeof(jbox_rare))))
            *b->b_rare = jbox_rarefields(nullptr);
    return b->b_rare;
}

namespace {
// The place of a name in this table is its bit number: "growy" is the twelfth name and so bit 11,
// which must equal JBOX_BIT_GROWY. A new bit needs its constant, its name in the same place, and a
// case in both jbox_getbit and jbox_setbit.
const char *const s_bitnames[JBOX_BIT_COUNT] = {"hidden", "background", "ignoreclick", "presentation", "opaque",
                                                "useimagebuffer", "paintoverchildren", "mousedragdelta",
                                                "editactive", "canhilite", "drawfirstin", "growy", "growboth",
                                                "nogrow", "drawinlast"};

// Answers -1 for a null attribute as well as for an unknown name, because the empty name matches
// no entry.
long bit_named(void *attr)
{
    const char *name = attr ? ((_attr *)attr)->name->name : "";
    for (long i = 0; i < JBOX_BIT_COUNT; i++)
        if (!std::strcmp(name, s_bitnames[i]))
            return i;
    return -1;
}
} // namespace

// An unknown bit reads as false, and jbox_setbit ignores one, so a constant forgotten in one of
// the switches shows up as a flag that does not stick, not as an error.
bool jbox_getbit(const _jbox *b, long bit)
{
    switch (bit) {
    case JBOX_BIT_HIDDEN: return b->b_hidden;
    case JBOX_BIT_BACKGROUND: return b->b_background;
    case JBOX_BIT_IGNORECLICK: return b->b_ignoreclick;
    case JBOX_BIT_PRESENTATION: return b->b_presentation;
    case JBOX_BIT_OPAQUE: return b->b_opaque;
    case JBOX_BIT_USEIMAGEBUFFER: return b->b_useimagebuffer;
    case JBOX_BIT_PAINTOVERCHILDREN: return b->b_paintoverchildren;
    case JBOX_BIT_MOUSEDRAGDELTA: return b->b_mousedragdelta;
    case JBOX_BIT_EDITACTIVE: return b->b_editactive;
    case JBOX_BIT_CANHILITE: return b->b_canhilite;
    case JBOX_BIT_DRAWFIRSTIN: return b->b_drawfirstin;
    case JBOX_BIT_GROWY: return b->b_growy;
    case JBOX_BIT_GROWBOTH: return b->b_growboth;
    case JBOX_BIT_NOGROW: return b->b_nogrow;
    case JBOX_BIT_DRAWINLAST: return b->b_drawinlast;
    default: return false;
    }
}

// Stores the flag and tells no one. Setters whose change the patcher must hear of send the note
// themselves, as set_flag_and_notify and set_background do.
void jbox_setbit(_jbox *b, long bit, bool v)
{
    switch (bit) {
    case JBOX_BIT_HIDDEN: b->b_hidden = v; break;
    case JBOX_BIT_BACKGROUND: b->b_background = v; break;
    case JBOX_BIT_IGNORECLICK: b->b_ignoreclick = v; break;
    case JBOX_BIT_PRESENTATION: b->b_presentation = v; break;
    case JBOX_BIT_OPAQUE: b->b_opaque = v; break;
    case JBOX_BIT_USEIMAGEBUFFER: b->b_useimagebuffer = v; break;
    case JBOX_BIT_PAINTOVERCHILDREN: b->b_paintoverchildren = v; break;
    case JBOX_BIT_MOUSEDRAGDELTA: b->b_mousedragdelta = v; break;
    case JBOX_BIT_EDITACTIVE: b->b_editactive = v; break;
    case JBOX_BIT_CANHILITE: b->b_canhilite = v; break;
    case JBOX_BIT_DRAWFIRSTIN: b->b_drawfirstin = v; break;
    case JBOX_BIT_GROWY: b->b_growy = v; break;
    case JBOX_BIT_GROWBOTH: b->b_growboth = v; break;
    case JBOX_BIT_NOGROW: b->b_nogrow = v; break;
    case JBOX_BIT_DRAWINLAST: b->b_drawinlast = v; break;
    default: break;
    }
}

t_vek_err jbox_get_bitattr(_jbox *b, void *attr, long *ac, atom **av)
{
    long bit = bit_named(attr);
    if (bit < 0)
        return VEK_ERR_GENERIC;
    return atom_answer_long(ac, av, jbox_getbit(b, bit));
}

t_vek_err jbox_set_bitattr(_jbox *b, void *attr, long ac, atom *av)
{
    // A broken argument list is told apart from an empty one: a negative count or missing atoms is
    // an invalid pointer, while no arguments or a name outside the table is the generic error
    // below.
    if (ac < 0 || (ac && !av))
        return VEK_ERR_INVALID_PTR;
    long bit = bit_named(attr);
    if (ac < 1 || bit < 0)
        return VEK_ERR_GENERIC;
    jbox_setbit(b, bit, atom_getlong(av) > 0);
    return VEK_ERR_NONE;
}

// The three texts are the record's own copies and go with it; the symbols in it are not owned and
// are left alone. The pointer is cleared, so a later read in the course of the release gets the
// defaults.
void jbox_rarefields_free(_jbox *b)
{
    if (!b->b_rare)
        return;
    sysmem_freeptr(b->b_rare->hint);
    sysmem_freeptr(b->b_rare->annotation);
    sysmem_freeptr(b->b_rare->objectfill);
    sysmem_freeptr(b->b_rare);
    b->b_rare = nullptr;
}

VEK_BEGIN_C

long jbox_classflags(vekclass *c)
{
    // The answer 0 means either a box class without flags or a class that is no box; jbox_is is
    // the function that separates the two.
    _hashtab *extra = c ? class_extra_get(c, 0) : nullptr;
    t_atom_long flags = 0;
    if (!extra || hashtab_lookuplong(extra, VEK_SYM("jboxflags"), &flags) != VEK_ERR_NONE)
        return 0;
    return (long)(flags & ~JBOX_MARK);
}

// Runs once for each box class. Every attribute is added before its settings, which are attached
// by name, and the flags decide which parts the class gets: a colour, a visible "ignoreclick", the
// old colour message. The geometry, text, editor and view parts add their share through calls
// along the way.
t_vek_err jbox_initclass(vekclass *c, long flags)
{
    if (!c)
        return VEK_ERR_INVALID_PTR;
    class_set_ui(c, 1);
    if (flags & BOXFLAG_MULTITOUCH)
        class_set_multitouch(c, 1);
    // Points the class at the slot in the object header that holds the extension store. The store
    // is what "#B", the painter, the view and the pending settings of this file are kept in.
    class_obexoffset_set(c, (long)offsetof(object, o_obex));
    symbol *ch = VEK_SYM("char"), *sy = VEK_SYM("symbol"), *ob = VEK_SYM("object");

    bcomputed(c, "vekclass", sy, 0x302, (method)get_vekclass, nullptr);
    bcomputed(c, "object", ob, 0x302, (method)get_object, nullptr);
    bfield(c, "patcher", ob, 0x302, BFIELD(b_patcher), nullptr, nullptr);
    bbit(c, "hidden", 0, (method)set_hidden);
    setting_long(c, "hidden", "save", 1);
    setting_sym(c, "hidden", "style", "onoff", false);
    setting_sym(c, "hidden", "label", "Hide on Lock", true);
    setting_sym(c, "hidden", "category", "Appearance", true);
    class_attr_addattr_parse(c, "hidden", "default", VEK_SYM("atom"), 0, "0");
    bcomputed(c, "hint", sy, 0, (method)get_hint, (method)set_hint);
    setting_sym(c, "hint", "style", "text_large_onesymbol", false);
    setting_sym(c, "hint", "label", "Hint", true);
    setting_sym(c, "hint", "category", "Description", true);
    bcomputed(c, "hint_disabled", ch, 0, (method)get_hintdisabled, (method)set_hintdisabled);
    setting_long(c, "hint_disabled", "save", 1);
    setting_sym(c, "hint_disabled", "style", "onoff", false);
    setting_sym(c, "hint_disabled", "label", "Disable Hint", true);
    setting_sym(c, "hint_disabled", "category", "Description", true);
    class_attr_addattr_parse(c, "hint_disabled", "default", VEK_SYM("atom"), 0, "0");
    // The colour has no offset (-1) because it lives in the rare record, so the pair of accessors
    // does all the reading and writing. A class without the flag has no "color" attribute at all.
    if (flags & BOXFLAG_COLOR) {
        class_addattr(c, attr_offset_array_new("color", VEK_SYM("float64"), 4, 0, (method)get_color, (method)set_color,
                                               -1, 0));
        mark_jboxattr(c, "color", true);
        setting_long(c, "color", "save", 1);
        setting_sym(c, "color", "style", "rgba", false);
        setting_sym(c, "color", "label", "Color", true);
        setting_sym(c, "color", "category", "Color", true);
    }
    bcomputed(c, "nextobject", ob, 0x302, (method)get_nextobject, nullptr);
    bcomputed(c, "prevobject", ob, 0x302, (method)get_prevobject, nullptr);
    bcomputed(c, "varname", sy, 0, (method)get_varname, (method)set_varname);
    setting_sym(c, "varname", "style", "filtertext", false);
    setting_sym(c, "varname", "label", "Scripting Name", true);
    setting_sym(c, "varname", "filterval", ".:", false);
    setting_sym(c, "varname", "category", "Name", true);
    setting_long(c, "varname", "unique", 1);
    // The offset leads to a key where the attribute's type is a symbol, so both accessors are
    // needed: they convert between the two forms.
    bfield(c, "id", sy, 0x302, BFIELD(b_idkey), (method)get_id, (method)set_id);
    setting_long(c, "id", "save", 1);
    setting_sym(c, "id", "style", "text", false);
    setting_sym(c, "id", "label", "Object ID", true);
    bbit(c, "canhilite", 0x302);
    bbit(c, "background", 0, (method)set_background);
    setting_long(c, "background", "save", 1);
    setting_sym(c, "background", "style", "onoff", false);
    setting_sym(c, "background", "label", "Include in Background", true);
    setting_sym(c, "background", "category", "Appearance", true);
    class_attr_addattr_parse(c, "background", "default", VEK_SYM("atom"), 0, "0");
    // For a class that ignores clicks by nature the attribute is hidden and its default is 1, in
    // step with box_initfields, which starts such a box with the flag on. Its annotation is
    // disabled for the whole class further down, as set_ignoreclick does for a single box.
    bool ignore = flags & BOXFLAG_IGNORECLICK;
    bbit(c, "ignoreclick", ignore ? 0x302 : 0, (method)set_ignoreclick);
    setting_long(c, "ignoreclick", "save", 1);
    setting_sym(c, "ignoreclick", "style", "onoff", false);
    setting_sym(c, "ignoreclick", "label", "Ignore Click", true);
    setting_sym(c, "ignoreclick", "category", "Behavior", true);
    class_attr_addattr_parse(c, "ignoreclick", "default", VEK_SYM("atom"), 0, ignore ? "1" : "0");
    if (ignore)
        setting_long(c, "ignoreclick", "invisible", 1);
    bcomputed(c, "vekfilename", sy, 0x302, (method)get_vekfilename, nullptr);
    // Drawing and growing traits come from the class flags in box_initfields; here they are
    // declared for reading by name, with flags that keep them out of sight.
    for (const char *name : {"drawfirstin", "growy", "growboth", "nogrow", "drawinlast"})
        bbit(c, name, 0x302);
    bbit(c, "mousedragdelta", 0x300);
    bcomputed(c, "textfield", ob, 0x302, (method)get_textfield, nullptr);
    bbit(c, "opaque", 0x300, (method)set_opaque);
    bbit(c, "useimagebuffer", 0x300, (method)set_useimagebuffer);
    bbit(c, "editactive", 0x300);
    bbit(c, "paintoverchildren", 0x300);
    bcomputed(c, "prototypename", sy, 0x300, (method)get_prototypename, (method)set_prototypename);
    jbox_geometry_initclass(c, flags);
    bcomputed(c, "annotation", sy, 0, (method)get_annotation, (method)set_annotation);
    setting_sym(c, "annotation", "style", "text_large_onesymbol", false);
    setting_sym(c, "annotation", "label", "Annotation", true);
    setting_sym(c, "annotation", "category", "Description", true);
    if (ignore)
        setting_long(c, "annotation", "disabled", 1);
    bcomputed(c, "jspainterfile", sy, 0, (method)get_jspainterfile, (method)set_jspainterfile);
    setting_long(c, "jspainterfile", "paint", 1);
    setting_sym(c, "jspainterfile", "style", "filename", false);
    setting_sym(c, "jspainterfile", "label", "JS Painter File", true);
    setting_sym(c, "jspainterfile", "category", "Appearance", true);
    jbox_text_initclass(c, flags);
    jbox_register_editor(c);
    jbox_register_gui(c, flags);

    class_addmethod(c, (method)jbox_appendtodictionary, "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, (method)box_message, "message", ATOM_GIMME, 0);
    // The methods declared with ATOM_GIMMEBACK receive one more argument, the atom their answer
    // goes into; box_subpatcher and box_understands both accept a null one.
    class_addmethod(c, (method)box_subpatcher, "subpatcher", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)box_understands, "understands", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)box_bpupdate, "bpupdate", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_orderafter, "orderafter", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_orderbefore, "orderbefore", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_orderincrement, "orderincrement", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_orderdecrement, "orderdecrement", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_bringtofront, "bringtofront", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_bringforward, "bringforward", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_sendtoback, "sendtoback", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_sendbackward, "sendbackward", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_canmoveforward, "canmoveforward", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_canmovebackward, "canmovebackward", ATOM_CANT, 0);
    class_addmethod(c, (method)box_boxdump, "boxdump", ATOM_CANT, 0);
    class_addmethod(c, (method)box_iosetup, "iosetup", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_begin, "dynlet_begin", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_end, "dynlet_end", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_dynlet_update, "dynlet_update", ATOM_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)box_startprogress, "startprogress", ATOM_CANT, 0);
    class_addmethod(c, (method)box_stopprogress, "stopprogress", ATOM_CANT, 0);
    // The message shares its name with the attribute but goes through box_legacycolor, which also
    // takes components of 0 to 255. It is marked as undocumented on the method object.
    if (flags & BOXFLAG_LEGACYCOLOR) {
        class_addmethod(c, (method)box_legacycolor, "color", ATOM_GIMME, 0);
        if (object *m = class_getmethod_object(c, VEK_SYM("color")))
            object_addattr(m, attribute_new_long("undocumented", VEK_SYM("long"), 0, 1));
    }
    // Stored near the end, but before the class extensions run, so that an extension finds a class
    // jbox_is and jbox_classflags can already answer for.
    if (_hashtab *extra = class_extra_get(c, 1))
        hashtab_storelong(extra, VEK_SYM("jboxflags"), (t_atom_long)flags | JBOX_MARK);
    class_extensions_run(&jbox_extensions, c);
    return VEK_ERR_NONE;
}

/* An abstraction's "#1"-style arguments in box atoms take the patcher's
 * arguments; the text as written is kept in "frozen_text" so that saving
 * writes it back unreplaced. 1 when anything was replaced. */
long jbox_replace_poundargs(_jbox *b, _jpatcher *p, atombuf *atoms, const char *text)
{
    long argc = 0, replaced = 0;
    atom *argv = nullptr;
    // The search for '#' comes before the patcher is asked for anything, so that ordinary texts
    // cost one scan. The arguments then come back in memory of their own, which is freed at the
    // end.
    if (!atoms || !text || !std::strchr(text, '#') || !p || !object_attr_get(p, VEK_SYM("arguments")) ||
        object_attr_getvalueof(p, VEK_SYM("arguments"), &argc, &argv) != VEK_ERR_NONE)
        return 0;
    // With the patcher argument 500, the text "metro #1" leaves the atoms as "metro 500" and the
    // string "metro #1" in "frozen_text". That string belongs to the box, and jbox_free takes it
    // back. If nothing was replaced, no attribute is made and the box saves its atoms.
    if (argc > 0 && atombuf_replacepoundargs(atoms, argc, argv)) {
        replaced = 1;
        object_addattr(b, attribute_new("frozen_text", VEK_SYM("object"), 0, nullptr, nullptr));
        object_attr_setobj(b, VEK_SYM("frozen_text"), string_new(text));
        object_attr_setinvisible(b, VEK_SYM("frozen_text"), 1);
    }
    sysmem_freeptr(argv);
    return replaced;
}

/* An abstraction's arguments in the other entries of a box record: the
 * record takes the replaced value, "replaced_args" keeps the value as
 * written, and the box's attribute of that name is frozen at it so that
 * saving writes it back. The text has its own path (box atoms, or the
 * wrapped object's text). */
static void replace_attribute_poundargs(_jbox *b, _jpatcher *p, _dictionary *d)
{
    long argc = 0, nkeys = 0;
    atom *argv = nullptr;
    symbol **keys = nullptr;
    if (!p || !object_attr_get(p, VEK_SYM("arguments")) ||
        object_attr_getvalueof(p, VEK_SYM("arguments"), &argc, &argv) != VEK_ERR_NONE)
        return;
    // The keys are listed before the loop adds "replaced_args" to the same dictionary, so the walk
    // does not meet its own entry; one that came with the saved record is skipped by name.
    if (argc > 0 && dictionary_getkeys_ordered(d, &nkeys, &keys) == VEK_ERR_NONE) {
        _dictionary *replaced = nullptr;
        for (long i = 0; i < nkeys; i++) {
            symbol *key = keys[i];
            long oc = 0;
            atom *ov = nullptr;
            if (key == VEK_SYM("text") || key == VEK_SYM("replaced_args") ||
                !dictionary_replaceargs(d, key, argc, argv, '#', 0, &oc, &ov))
                continue;
            // Made when the first value is replaced, so a record without arguments gets no extra
            // entry. From the append on it belongs to the record, which is why it is not freed
            // here.
            if (!replaced) {
                replaced = dictionary_new();
                dictionary_appenddictionary(d, VEK_SYM("replaced_args"), (object *)replaced);
            }
            dictionary_appendatoms(replaced, key, oc, ov);
            // With the argument "left", an annotation saved as "#1" stands in the record as
            // "left", while ov still holds "#1": that goes into "replaced_args" and becomes the
            // value the attribute is frozen at. A key without an attribute on the box is kept in
            // "replaced_args" alone.
            if (object_attr_get(b, key)) {
                atom one;
                atom_setlong(&one, 1);
                object_attr_addattr_atoms(b, key->name, "frozen", VEK_SYM("char"), 0, 1, &one);
                object_attr_addattr_atoms(b, key->name, "autofrozen", VEK_SYM("char"), 0, 1, &one);
                object_attr_addattr_atoms(b, key->name, "freezevalue", VEK_SYM("atom"), 0, oc, ov);
            }
            sysmem_freeptr(ov);
        }
        dictionary_freekeys(d, nkeys, keys);
    }
    sysmem_freeptr(argv);
}

VEK_END_C

namespace {

/* What the dictionary says about a new box beyond its attributes. */
struct box_placement {
    t_ptr_uint givenid = 0; /* an id key */
    // The box the new one is to stand before, found by its saved id; null when the patcher has no
    // box of that id at this moment.
    _jbox *before = nullptr;
    t_atom_long orderfront = 0;
    // Borrowed from the dictionary, and as it was written, with its "#" arguments unreplaced.
    const char *text = nullptr;
};

/* The patcher a box is made in and its dictionary (null when none), from
 * either constructor form; null with an error posted when there is none. */
_jpatcher *box_patcher(bool dictform, long argc, atom *argv, _dictionary **d)
{
    _jpatcher *p = nullptr;
    // In the dictionary form the patcher travels inside the dictionary, under "#P". In the other
    // form it is the first argument, and a dictionary may follow as the second. Either way the
    // pointer is tested with patcher_is before use, which also catches the null left when nothing
    // was found.
    if (dictform) {
        *d = object_dictionaryarg(argc, argv);
        long ac = 0;
        atom *av = nullptr;
        if (*d && dictionary_getatoms(*d, VEK_SYM("#P"), &ac, &av) == VEK_ERR_NONE && ac > 0 && av->a_type == ATOM_OBJ)
            p = (_jpatcher *)av->a_w.w_obj;
        if (!patcher_is(p)) {
            error("no patcher in box dictionary constructor");
            return nullptr;
        }
        return p;
    }
    if (argc > 0 && argv[0].a_type == ATOM_OBJ)
        p = (_jpatcher *)argv[0].a_w.w_obj;
    if (!patcher_is(p)) {
        error("no patcher in box constructor");
        return nullptr;
    }
    if (argc > 1 && argv[1].a_type == ATOM_OBJ)
        *d = object_dictionaryarg(argc - 1, argv + 1);
    return p;
}

/* The fields a box takes from its class flags and its patcher's font. */
void box_initfields(_jbox *b, _jpatcher *p, vekclass *c, long flags)
{
    b->b_patcher = p; /* before "#B": a box that stores nothing else answers both through a link */
    // An entry already under "#B" is taken out first, then the box is stored by reference. Wrapped
    // objects and patcher owners lead back to their box through this entry, as jbox_get_boxpath
    // shows.
    object_obex_chuck(b, VEK_SYM("#B"));
    object_obex_storeflags(b, VEK_SYM("#B"), b, OBEX_STORE_REFERENCE);
    // The empty id stands until box_assignid runs; it must differ from any saved id, so that the
    // box does not count as the holder of the one it is about to ask for.
    b->b_idkey = (t_ptr_uint)VEK_SYM("");
    b->b_hidden = p->p_hiddencreation != 0;
    // A box can be highlighted either because its class flag says so or because its class declares
    // "nextfocus", since a box in the focus order has to show the focus.
    b->b_canhilite = (flags & BOXFLAG_HILITE) || class_attr_get(c, VEK_SYM("nextfocus"));
    b->b_background = (flags & BOXFLAG_BACKGROUND) != 0;
    b->b_ignoreclick = (flags & BOXFLAG_IGNORECLICK) != 0;
    b->b_drawfirstin = (flags & BOXFLAG_DRAWFIRSTIN) != 0;
    b->b_border = !(flags & BOXFLAG_NOBORDER);
    b->b_growy = (flags & BOXFLAG_GROWY) != 0;
    b->b_growboth = (flags & BOXFLAG_GROWBOTH) != 0;
    b->b_nogrow = (flags & BOXFLAG_NOGROW) != 0;
    b->b_drawinlast = (flags & BOXFLAG_DRAWINLAST) != 0;
    b->b_mousedragdelta = (flags & BOXFLAG_MOUSEDRAGDELTA) != 0;
    b->b_lockediolets = (flags & BOXFLAG_LOCKEDIOLETS) != 0;
    b->b_bgfill = (flags & BOXFLAG_BGFILL) != 0;
    b->b_useimagebuffer = 1;
    jbox_setfont(b, p->p_fontname, p->p_fontsize);
    b->b_fontface = (char)p->p_fontface;
    b->b_textjustification = p->p_textjustification;
    if (flags & BOXFLAG_BOXATOMS)
        b->b_boxatoms = atombuf_new(0, nullptr);
    // With no visible view on the patcher, layout is put off: box_readdictionary then keeps the
    // saved line counts for later and jbox_ready skips the checking of the rectangles.
    if (jpatcher_getvisibleviewcount(p) < 1)
        b->b_state = JBOX_STATE_DEFERRED;
}

/* The box text, into its atoms with "#" arguments replaced. */
const char *box_readtext(_jbox *b, _jpatcher *p, _dictionary *d)
{
    const char *text = key_text(d, "text");
    // A box that keeps its text in a nested "textfield" record is read from there, but a "text" of
    // the box itself comes first, even an empty one.
    if (!text)
        text = key_text(key_dict(d, "textfield"), "text");
    if (text && b->b_boxatoms) {
        symbol *cls = key_sym(d, "vekclass");
        b->b_newobj = cls == VEK_SYM("newobj");
        jbox_textatoms_set(b, text, (long)std::strlen(text), b->b_newobj ? 3 : 0);
        // Replaces arguments in the atoms and leaves the text alone, so what is answered is the
        // text as written.
        jbox_replace_poundargs(b, p, b->b_boxatoms, text);
    }
    return text;
}

/* The patching and presentation geometry; an old "rect" stands for a
 * missing "patching_rect". */
void box_readgeometry(_jbox *b, _dictionary *d, _dictionary *proto)
{
    // The old entry is copied into the dictionary under the new name instead of being applied
    // directly, so that everything later which reads "patching_rect" finds it too. An existing
    // "patching_rect" is not touched.
    if (!dictionary_hasentry(d, VEK_SYM("patching_rect"))) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE ||
            (proto && dictionary_getatoms(proto, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE))
            dictionary_appendatoms(d, VEK_SYM("patching_rect"), ac, av);
    }
    apply_key(b, d, proto, "patching_rect");
    apply_key(b, d, proto, "patching_position");
    apply_key(b, d, proto, "presentation");
    long ac = 0;
    atom *av = nullptr;
    // A presentation rectangle must have four values and a width and height above 0: 10 20 80 22
    // is applied, 10 20 0 0 is passed over and the box keeps what it has. The prototype is not
    // asked for this one.
    if (dictionary_getatoms(d, VEK_SYM("presentation_rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4 &&
        atom_getfloat(av + 2) > 0 && atom_getfloat(av + 3) > 0)
        object_attr_setvalueof(b, VEK_SYM("presentation_rect"), ac, av);
}

/* The saved attributes and placement. The geometry goes first because a
 * font change refits the box's rectangles, which must hold the saved ones by
 * then; the "#" arguments are replaced before any attribute is read. */
box_placement box_readdictionary(_jbox *b, _jpatcher *p, _dictionary *d, _dictionary *proto)
{
    box_placement place;
    // The text is read before replace_attribute_poundargs changes the record, and its own
    // arguments are handled in the atoms.
    place.text = box_readtext(b, p, d);
    /* the style first: naming a style clears the box's own values, which the
     * dictionary then sets again */
    interface_object_style_init(b);
    interface_object_attr_style_process(b, d);
    replace_attribute_poundargs(b, p, d);
    box_readgeometry(b, d, proto);
    static const char *const first[] = {"presentation_position", "hint", "hidden", "fontname", "fontface",
                                        "fontsize", "color", "varname"};
    // Each key goes through the attribute's setter, so the usual effects come with it: a "varname"
    // that another box has is numbered by jbox_setname.
    for (const char *k : first)
        apply_key(b, d, proto, k);
    // Noted, not set: whether the id can be kept is decided in box_assignid, and a new one has to
    // be reported to the patcher.
    place.givenid = key_idkey(d, "id");
    static const char *const second[] = {"background", "ignoreclick", "boxalpha", "annotation", "hinttrack"};
    for (const char *k : second)
        apply_key(b, d, proto, k);
    if (symbol *prototypename = key_sym(d, "prototypename"))
        jbox_set_prototypename(b, prototypename);
    if (symbol *ob = key_sym(d, "orderbefore"))
        place.before = jpatcher_getboxfromid(p, ob);
    place.orderfront = key_long(d, proto, "orderfront");
    t_atom_long fixwidth = key_long(d, proto, "fixwidth");
    t_atom_long linecount = key_long(d, proto, "linecount");
    t_atom_long plinecount = key_long(d, proto, "presentation_linecount");
    apply_key(b, d, proto, "nextfocus");
    apply_key(b, d, proto, "prevfocus");
    // A deferred box is marked as having text information to settle later. The record below is
    // made when at least one of the three saved values is not 0, so boxes without them cost no
    // memory.
    if (b->b_state & JBOX_STATE_DEFERRED)
        b->b_state |= JBOX_STATE_TEXTINFO;
    if ((b->b_state & JBOX_STATE_DEFERRED) && (fixwidth || linecount || plinecount)) {
        jbox_textinfo_record *info = (jbox_textinfo_record *)sysmem_newptrclear(sizeof(jbox_textinfo_record));
        if (info) {
            info->fixwidth = fixwidth, info->linecount = linecount, info->presentation_linecount = plinecount;
            // The record is plain memory and no object, and the flag tells the store so; the store
            // holds it from here on.
            object_obex_storeflags(b, VEK_SYM("boxtextinfo"), info, OBEX_STORE_MEMORY);
        }
    }
    return place;
}

/* The saved id when it is free in the patcher, else a new one (and the
 * rename noted for the cords that name the old one). */
void box_assignid(_jbox *b, _jpatcher *p, t_ptr_uint givenid)
{
    t_ptr_uint none = (t_ptr_uint)VEK_SYM("");
    // A new id is drawn when none was saved, when the saved one is empty, or when another box has
    // it. Pasting a box "obj-3" into a patcher that has an "obj-3" ends in the last case: the copy
    // gets a fresh id and the pair of old and new is noted. With nothing usable saved there is no
    // old name to note.
    if (!givenid || givenid == none || jpatcher_getboxfromidkey(p, givenid)) {
        symbol *id = jpatcher_newobjid(p);
        b->b_idkey = jbox_idkey(id);
        if (givenid && givenid != none)
            jpatcher_appendnamechange(p, jbox_idsym(givenid), id);
    } else
        b->b_idkey = givenid;
}

void box_addinstanceattributes(_jbox *b, _dictionary *d)
{
    // These attributes exist on this one box and not in its class. Each is added without a type,
    // marked as "instanceattr" so it can be told apart, and then given its saved value; the value
    // has to come last, since it is set by name.
    _dictionary *inst = key_dict(d, "instance_attributes");
    long n = 0;
    symbol **keys = nullptr;
    if (!inst || dictionary_getkeys(inst, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        object_addattr(b, attribute_new(keys[i]->name, nullptr, 0x300, nullptr, nullptr));
        atom one;
        atom_setlong(&one, 1);
        object_attr_addattr_atoms(b, keys[i]->name, "instanceattr", VEK_SYM("long"), 0, 1, &one);
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(inst, keys[i], &ac, &av) == VEK_ERR_NONE)
            object_attr_setvalueof(b, keys[i], ac, av);
    }
    dictionary_freekeys(inst, n, keys);
}

/* Frozen attributes and saved attribute attributes wait in the box's store
 * for the object it will hold. */
void box_keeppending(_jbox *b, _dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("frozen_box_attributes"), &ac, &av) == VEK_ERR_NONE && ac > 0) {
        _linklist *pending = linklist_new();
        // The list holds symbols, which are not objects and not its own. The flag says so, and
        // without it freeing the list in jbox_ready would try to free them.
        linklist_flags(pending, LINKLIST_FLAG_DATA);
        for (long i = 0; i < ac; i++) {
            symbol *s = av[i].a_type == ATOM_SYM ? av[i].a_w.w_sym : nullptr;
            if (!s && av[i].a_type == ATOM_OBJ && object_valid(av[i].a_w.w_obj) &&
                object_classname(av[i].a_w.w_obj) == VEK_SYM("string"))
                s = gensym(string_getptr((_string *)av[i].a_w.w_obj));
            // Names may have been saved as symbols or as string objects; anything else in the list
            // is dropped without a word.
            if (s)
                linklist_append(pending, s);
        }
        object_obex_store(b, VEK_SYM("frozen_pendingattrs"), pending);
    }
    if (_dictionary *saa = key_dict(d, "saved_attribute_attributes")) {
        symbol *key = VEK_SYM("saved_attribute_attributes");
        /* a standard box is made ready by its maker while the record stands
         * unchanged: the saved colours and settings are read in the record
         * itself, which the box only borrows */
        if (object_classname(b) == VEK_SYM("stdbox")) {
            object_obex_storeflags(b, key, saa, OBEX_STORE_REFERENCE);
            object_obex_storeflags(b, VEK_SYM("##lent_box_record##"), d, OBEX_STORE_REFERENCE);
            // Tells jbox_ready that a record is on loan even if the settings entry has been taken
            // out of the store by then. The dictionary must outlive the box's jbox_ready, which
            // removes both references.
            b->b_lentrecord = 1;
            return;
        }
        /* one copy of the box: its settings leave it for a place of their own
         * (copied apart only when the copy shares them), the rest stays; the
         * saved colours decide the dynamic colours' links once they are applied */
        auto *whole = (_dictionary *)object_clone(d);
        _dictionary *own = whole ? key_dict(whole, key->name) : nullptr;
        // The entry is taken out of the copy without being freed, and the store becomes its
        // holder. If it cannot be taken out, or is the very dictionary of the original, the
        // settings are copied on their own, so that the store holds nothing the caller's record
        // still owns.
        if (own && own != saa && dictionary_chuckentry(whole, key) == VEK_ERR_NONE)
            object_obex_store(b, key, own);
        else if (void *copy = object_clone(saa))
            object_obex_store(b, key, copy);
        if (whole)
            object_obex_store(b, VEK_SYM("##saved_box_dictionary##"), whole);
    }
}

/* The box's saved attribute settings, applied when the box is ready: the
 * dynamic colours they name first, then each setting, then the links
 * decided from the saved colours. */
void box_applysavedsettings(_jbox *b, _dictionary *saa)
{
    // The dynamic colours belong to the wrapped object, or to the box when it wraps nothing, while
    // the settings in the loop below go to the box's own attributes.
    void *o = object_valid(b->b_object) ? (void *)b->b_object : (void *)b;
    long n = 0;
    symbol **keys = nullptr;
    if (saa)
        interface_dynamiccolor_process_saved_attr_attributes(o, saa);
    if (saa && dictionary_getkeys(saa, &n, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < n; i++) {
            _dictionary *settings = key_dict(saa, keys[i]->name);
            // A setting for an attribute the box does not have, or an entry that is no dictionary,
            // is passed over, so a record saved with other attributes still loads.
            if (!settings || !object_attr_get(b, keys[i]))
                continue;
            long m = 0;
            symbol **names = nullptr;
            if (dictionary_getkeys(settings, &m, &names) != VEK_ERR_NONE)
                continue;
            for (long j = 0; j < m; j++) {
                long ac = 0;
                atom *av = nullptr;
                if (dictionary_getatoms(settings, names[j], &ac, &av) == VEK_ERR_NONE)
                    object_attr_attr_setvalueof(b, keys[i], names[j], ac, av);
            }
            dictionary_freekeys(settings, m, names);
        }
        dictionary_freekeys(saa, n, keys);
    }
    void *whole = nullptr;
    // The full copy is the box's own: it is used, taken out of the store and freed. The lent
    // record in the other branch is just taken out, because its maker still holds it. With neither
    // present the colours' links are left as they are.
    if (object_obex_lookup(b, VEK_SYM("##saved_box_dictionary##"), &whole) == VEK_ERR_NONE && whole) {
        vekcore_object_dynamiccolor_postprocess((object *)o, (_dictionary *)whole);
        object_obex_chuck(b, VEK_SYM("##saved_box_dictionary##"));
        object_free(whole);
    } else if (object_obex_lookup(b, VEK_SYM("##lent_box_record##"), &whole) == VEK_ERR_NONE && whole) {
        vekcore_object_dynamiccolor_postprocess((object *)o, (_dictionary *)whole);
        object_obex_chuck(b, VEK_SYM("##lent_box_record##"));
    }
}

/* The text field of a text box. A box whose atoms hold its text makes its
 * field on first use; one whose text would live only in the field makes it
 * now. A saved text colour asks for the field. */
void box_maketextfield(_jbox *b, _dictionary *d, _dictionary *proto, long flags, const char *text)
{
    if (d && (dictionary_hasentry(d, VEK_SYM("textjustification")) ||
              (proto && dictionary_hasentry(proto, VEK_SYM("textjustification")))))
        apply_key(b, d, proto, "textjustification");
    if (!(flags & BOXFLAG_TEXTFIELD))
        return;
    // With atoms in hand the field can wait, and likewise when there is no text to lose. A text
    // that yields no atoms, or a class without box atoms, has no other place for it, and the field
    // is made at once.
    if (b->b_boxatoms && (atombuf_count(b->b_boxatoms) > 0 || !text || !*text))
        b->b_state |= JBOX_STATE_LAZYTEXT;
    else
        jbox_maketextfield(b, text);
    // After the choice above, because setting the colour calls for the field and must find the box
    // ready to make it.
    apply_key(b, d, proto, "textcolor");
}

/* Into the patcher's list, in front or before the saved neighbour. */
void box_link(_jbox *b, _jpatcher *p, const box_placement &place)
{
    // The box is linked in the ordinary way first and then moved, so that a saved neighbour which
    // is missing or sits in another patcher leaves it in a proper place.
    jpatcher_linkbox(p, b);
    if (place.before && place.before->b_patcher == p && place.before != b) {
        jpatcher_boxes_changing(p);
        // Taken out without being freed, and the neighbour's index is read after that, so it fits
        // the list the box goes into. With A B C and the new box D saved before B, D is linked,
        // taken out, B is found at 1 and the order becomes A D B C.
        linklist_chuckobject(p->p_boxes, b);
        linklist_insertindex(p->p_boxes, b, jpatcher_boxindex(p, place.before));
        jpatcher_boxnotify(p, b, VEK_SYM("zorder"));
    } else if (place.orderfront)
        jbox_bringtofront(b);
}

/* Boxes other than the text boxes are registered, so clients can attach,
 * under a name the registry draws and takes back when the box goes. */
void box_register(_jbox *b, vekclass *c, bool dictform)
{
    symbol *cls = class_nameget(c);
    if (cls == VEK_SYM("newobj") || cls == VEK_SYM("message") || cls == VEK_SYM("comment"))
        return;
    object_register(VEK_SYM("box"), nullptr, b);
    // The box attaches to itself, so its own attribute changes come back to it as notifications;
    // jbox_notify accepts those with the box as sender and redraws from them.
    if (dictform)
        object_attach_byptr(b, b);
}

void box_count() { s_boxinstances++; }

} // namespace

VEK_BEGIN_C

t_vek_err jbox_new(_jbox *b, long flags, long argc, atom *argv)
{
    if (!b)
        return VEK_ERR_INVALID_PTR;
    // Making a box can make other objects, each of which may move this global. It is put back on
    // the way out, on failure too, and jbox_ready sets it to the box once that is complete.
    object *newest = g_vek_newest;
    // The header in front is the kernel's and already filled in, so clearing begins behind it. It
    // ends with the box record: fields a derived class adds after it are not cleared here.
    std::memset((char *)b + sizeof(object), 0, sizeof(_jbox) - sizeof(object));

    vekclass *c = object_class(b);
    bool dictform = class_is_box(c) != 0;
    _dictionary *d = nullptr;
    _jpatcher *p = box_patcher(dictform, argc, argv, &d);
    // Nothing has been stored or linked yet, and b_patcher is null from the clearing, which makes
    // a later jbox_free of this box return at once.
    if (!p) {
        g_vek_newest = newest;
        return VEK_ERR_GENERIC;
    }
    _dictionary *proto = dictionary_prototypefromclass(c);
    // Without a dictionary the class prototype is read as if it were the box's own; style_gives
    // recognises that case by comparing the two. The fallback is dropped when it is the same
    // dictionary, so that no key is looked up twice.
    if (!d)
        d = proto;
    if (proto == d)
        proto = nullptr;

    box_initfields(b, p, c, flags);
    box_placement place = d ? box_readdictionary(b, p, d, proto) : box_placement{};
    // The id is settled before the box enters the patcher's list, so that it does not appear there
    // with an empty one or with one that another box has.
    box_assignid(b, p, place.givenid);
    box_addinstanceattributes(b, d);
    if (d) {
        box_keeppending(b, d);
        interface_jboxview_cachejboxviewattributes(b, d);
    }
    box_maketextfield(b, d, proto, flags, place.text);
    apply_key(b, d, proto, "jspainterfile");
    box_link(b, p, place);
    box_register(b, c, dictform);
    g_vek_newest = newest;
    box_count();
    return VEK_ERR_NONE;
}

// Compares addresses, not contents: the settings count as lent when they are the very dictionary
// inside the borrowed record. Whoever takes them out of the store uses this to know whether to
// free them.
long jbox_savedsettings_lent(void *b, _dictionary *saa)
{
    void *record = nullptr;
    object *own = nullptr;
    return saa && object_obex_lookup(b, VEK_SYM("##lent_box_record##"), &record) == VEK_ERR_NONE && record &&
           dictionary_getdictionary((_dictionary *)record, VEK_SYM("saved_attribute_attributes"), &own) ==
               VEK_ERR_NONE &&
           own == (object *)saa;
}

// Called once the wrapped object is in place, with everything the dictionary left in the store
// still to do: frozen attributes first, then the saved settings, then the view, the inlets and
// outlets and the rectangles. The patcher is told when the box can be shown.
void jbox_ready(_jbox *b)
{
    if (!b)
        return;
    void *pending = nullptr;
    if (object_obex_lookup(b, VEK_SYM("frozen_pendingattrs"), &pending) == VEK_ERR_NONE && pending) {
        long n = (long)linklist_getsize((_linklist *)pending);
        for (long i = 0; i < n; i++) {
            symbol *name = (symbol *)linklist_getindex((_linklist *)pending, i);
            long ac = 0;
            atom *av = nullptr;
            // The attribute is frozen at the value it has now, after the dictionary was applied. A
            // name the object does not answer is skipped. The atoms were allocated for this call
            // and are freed after being copied into the setting.
            if (object_attr_getvalueof(b, name, &ac, &av) == VEK_ERR_NONE) {
                atom one;
                atom_setlong(&one, 1);
                object_attr_addattr_atoms(b, name->name, "frozen", VEK_SYM("char"), 0, 1, &one);
                object_attr_addattr_atoms(b, name->name, "freezevalue", VEK_SYM("atom"), 0, ac, av);
                sysmem_freeptr(av);
            }
        }
        object_obex_chuck(b, VEK_SYM("frozen_pendingattrs"));
        object_free(pending);
    }
    /* the settings (unless the object took them all) and a borrowed record */
    void *saa = nullptr;
    bool held = object_obex_lookup(b, VEK_SYM("saved_attribute_attributes"), &saa) == VEK_ERR_NONE && saa;
    if (held || b->b_lentrecord) {
        // Must be asked before the settings are applied, because box_applysavedsettings takes the
        // borrowed record out of the store and the comparison would then fail, making lent
        // settings look like the box's own and freeing them under their holder.
        bool lent = held && jbox_savedsettings_lent(b, (_dictionary *)saa);
        box_applysavedsettings(b, (_dictionary *)saa);
        if (held) {
            object_obex_chuck(b, VEK_SYM("saved_attribute_attributes"));
            if (!lent)
                object_free(saa);
        }
        b->b_lentrecord = 0;
    }
    if (interface_jboxview_can_display_containingview(b))
        interface_jboxview_restorejboxviewattributes(b);
    jbox_io(b);
    b->b_state |= JBOX_STATE_TEXTREADY;
    if (b->b_textfield)
        object_attr_setchar(b->b_textfield, VEK_SYM("ready"), 1);
    object_obex_autostimulate_set(b, 1);
    // A deferred box has no view to fit into yet, so its rectangles are left as they were read.
    if (!(b->b_state & JBOX_STATE_DEFERRED))
        jbox_validaterects(b);
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("newobject"));
    g_vek_newest = (object *)b;
    // Set after the "newobject" note, so whoever receives the note still sees a box that is not
    // marked ready.
    b->b_state |= JBOX_STATE_READY;
}

void jbox_notifyfree(_jbox *b)
{
    if (!b || !b->b_patcher || (b->b_state & JBOX_STATE_FREETOLD))
        return;
    // Marked before the note is sent: the note goes out once, even if a receiver calls back here
    // or a class calls this ahead of its own release and jbox_free then calls it again.
    b->b_state |= JBOX_STATE_FREETOLD;
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("free"));
}

void jbox_free(_jbox *b)
{
    if (!b || !b->b_patcher)
        return;
    // The note precedes the unlinking, so receivers can still find the box in its patcher while
    // they drop what they hold of it.
    jbox_notifyfree(b);
    jpatcher_unlinkbox(b->b_patcher, b);
    if (b->b_object && (void *)b->b_object != (void *)b) {
        /* the chains are the wrapped object's: it frees them */
        b->b_ob.o_inlet = nullptr;
        b->b_ob.o_outlet = nullptr;
    }
    void *cache = nullptr;
    if (object_obex_lookup(b, VEK_SYM("cached_jboxview_attributes"), &cache) == VEK_ERR_NONE) {
        object_obex_chuck(b, VEK_SYM("cached_jboxview_attributes"));
        object_free(cache);
    }
    void *view = nullptr;
    // As with the cache above, the entry leaves the store before the object is freed, so a lookup
    // made during the release cannot return a view that is half gone.
    if (object_obex_lookup(b, VEK_SYM("jboxview"), &view) == VEK_ERR_NONE) {
        object_obex_chuck(b, VEK_SYM("jboxview"));
        if (object_valid(view))
            object_free(view);
    }
    if (object_attr_get(b, VEK_SYM("frozen_text"))) {
        // The string is fetched while the attribute still exists, as deleting the attribute
        // removes the way to it; it was made by jbox_replace_poundargs and has no other holder
        // here.
        void *frozen = object_attr_getobj(b, VEK_SYM("frozen_text"));
        object_deleteattr(b, VEK_SYM("frozen_text"));
        if (object_valid(frozen))
            object_free(frozen);
    }
    if (object_valid(b->b_textfield))
        object_free(b->b_textfield);
    b->b_textfield = nullptr;
    // Cleared along with the field, or a late request for the text would make a new one on a box
    // that is going away.
    b->b_state &= ~JBOX_STATE_LAZYTEXT;
    jbox_textatoms_release(b->b_boxatoms);
    b->b_boxatoms = nullptr;
    jbox_rarefields_free(b);
    jpatcher_box_droptemp(b);
    s_boxinstances--;
}

VEK_END_C

/* Remembered per thread for the pair of object and attribute record while
 * the kernel reports no change that could alter the lookup (a record freed
 * counts, so a reused address is looked up anew); two places a pair, the
 * one not used last taking a new answer. */
namespace {
// One remembered answer. It counts while the change count stored with it equals the kernel's
// present one; after any counted change every older entry fails the comparison and is looked up
// anew, with no clearing needed.
struct paintmemo {
    void *o;
    void *attr;
    unsigned long changes;
    long paint;
};
// Must stay a power of two, as the hash is cut down with kPaintSets - 1. With two places a set
// this makes 4096 entries, and set indices run from 0 to 4094 in steps of two.
constexpr size_t kPaintSets = 2048;
// Each thread has its own table, made on its first lookup, so no lock is needed.
thread_local std::unique_ptr<paintmemo[]> t_paintmemos;
} // namespace

long jbox_attr_paints(void *o, void *attr)
{
    // Read before the lookup: if something changes while the answer is being fetched, the entry
    // carries the older count and is not believed next time.
    unsigned long changes = attr_lookup_changes();
    if (!t_paintmemos)
        t_paintmemos.reset(new paintmemo[2 * kPaintSets]());
    // Addresses are aligned and lie close together, so their low bits alone would crowd a few
    // sets; the multiplications and shifts spread the pair over all of them.
    uint64_t h = (uint64_t)(uintptr_t)o * 0x9E3779B97F4A7C15ull + (uint64_t)(uintptr_t)attr;
    h = (h ^ h >> 31) * 0xBF58476D1CE4E5B9ull;
    paintmemo *set = &t_paintmemos[2 * ((h ^ h >> 29) & (kPaintSets - 1))];
    for (int i = 0; i < 2; i++)
        if (set[i].o == o && set[i].attr == attr && set[i].changes == changes) {
            // The entry found is moved to the front, which keeps the back place for the one used
            // less recently. A new answer then pushes the front one back and drops the one behind
            // it.
            if (i)
                std::swap(set[0], set[1]);
            return set[0].paint;
        }
    long paint = object_attr_attr_getlong(o, attr_getname(attr), VEK_SYM("paint"));
    set[1] = set[0];
    set[0] = {o, attr, changes, paint};
    return paint;
}

VEK_BEGIN_C

void *jbox_notify(_jbox *b, symbol *, symbol *msg, void *sender, void *data)
{
    // A notification from another object is not the box's affair and ends here. The patcher learns
    // of the box's own through jpatcher_boxnotify.
    if (!b || sender != b)
        return nullptr;
    if (msg == VEK_SYM("attr_modified") && data) {
        symbol *name = attr_getname(data);
        long paint = jbox_attr_paints(b, data);
        if (name == VEK_SYM("viewvisibility"))
            jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("viewvisibilitychanged"));
        else if (name == VEK_SYM("locked_bgcolor") || name == VEK_SYM("bgmode")) {
            interface_jboxview_notifybgcolor(b);
            jbox_redraw(b);
            return nullptr;
        } else if (name == VEK_SYM("border")) {
            jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("inletoutlet"));
            jbox_redraw(b);
            return nullptr;
        } else if (name == VEK_SYM("textcolor")) {
            // While the text is being edited the new colour changes what the editor shows, so the
            // patcher hears of it as a text change.
            if (b->b_textfield && object_attr_getchar(b->b_textfield, VEK_SYM("isediting")))
                jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("textchanged"));
        }
        if (paint)
            jbox_redraw(b);
    } else if (msg == VEK_SYM("free") || msg == VEK_SYM("freecontainedview") || msg == VEK_SYM("rebuildcontainedview")) {
        jpatcher_boxnotify(b->b_patcher, b, msg);
    }
    return nullptr;
}

/* ---- services ---- */

void *jbox_getobject(_jbox *b) { return b ? (b->b_object ? (void *)b->b_object : (void *)b) : nullptr; }

symbol *jbox_getclassname(_jbox *b)
{
    void *o = jbox_getobject(b);
    return object_valid(o) ? object_classname(o) : VEK_SYM("");
}

void *jbox_get_jboxview(_jbox *b)
{
    void *v = nullptr;
    return b && object_obex_lookup(b, VEK_SYM("jboxview"), &v) == VEK_ERR_NONE ? v : nullptr;
}

t_vek_err jbox_setname(_jbox *b, symbol *name)
{
    if (!b || !name)
        return VEK_ERR_GENERIC;
    if (name == jbox_varname(b))
        return VEK_ERR_NONE;
    symbol *chosen = name;
    // The empty name is exempt from the search, so any number of boxes can be without one.
    _jbox *holder = name != VEK_SYM("") ? jpatcher_getnamedbox(b->b_patcher, name) : nullptr;
    if (holder && holder != b) {
        std::string base = name->name;
        // An old number is cut off before a new one is added: "osc[2]" becomes "osc" and the trial
        // runs osc[1], osc[2] and so on, instead of growing into "osc[2][1]". A name ending in ']'
        // with no '[' is kept whole.
        if (!base.empty() && base.back() == ']') {
            size_t open = base.rfind('[');
            if (open != std::string::npos)
                base.resize(open);
        }
        for (long n = 1;; n++) {
            symbol *candidate = gensym((base + "[" + std::to_string(n) + "]").c_str());
            _jbox *owner = jpatcher_getnamedbox(b->b_patcher, candidate);
            // The next free name is the one the box has already: a box called osc[1] that asks for
            // an "osc" held by another keeps its name, and no note is sent.
            if (owner == b)
                return VEK_ERR_NONE;
            if (!owner) {
                chosen = candidate;
                break;
            }
        }
        // The patcher is told of the pair, so that what refers to the name asked for can follow to
        // the one given.
        jpatcher_appendnamechange(b->b_patcher, name, chosen);
    }
    // The two notes stand on either side of the change: "varname_unset" goes out while the old
    // name can still be read, "varname_set" once the new one is stored. The second is sent for an
    // empty new name as well.
    if (jbox_varname(b) != VEK_SYM(""))
        jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("varname_unset"));
    if (jbox_rare *r = jbox_rarefields_make(b))
        r->varname = chosen;
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("varname_set"));
    return VEK_ERR_NONE;
}

void jbox_swapme(_jbox *b, _dictionary *d)
{
    if (!b || !b->b_patcher || !d)
        return;
    // The patcher does the exchange: it gets the new dictionary and the box to be replaced, in
    // that order.
    atom av[2];
    atom_setobj(av, d);
    atom_setobj(av + 1, b);
    object_method_typed(b->b_patcher, VEK_SYM("replace"), 2, av, nullptr);
}

void jbox_grabfocus(_jbox *b)
{
    if (b)
        object_method(b->b_patcher, VEK_SYM("grabfocus"), b);
}

void jbox_show_caption(_jbox *b)
{
    if (b)
        jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("showcaption"));
}

void jbox_hide_caption(_jbox *b)
{
    if (b)
        jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("hidecaption"));
}

long jbox_get_bogus(_jbox *b) { return b ? b->b_bogus : 0; }

long jbox_containsbpatcher(_jbox *b)
{
    void *o = jbox_getobject(b);
    if (!object_valid(o))
        return 0;
    if (isbpatcher(o))
        return 1;
    // A box can also hold a patcher directly; it then counts when the box which owns that patcher
    // holds a bpatcher.
    if (patcher_is(o)) {
        _jbox *holder = ((_jpatcher *)o)->p_box;
        return holder && isbpatcher(jbox_getobject(holder)) ? 1 : 0;
    }
    return 0;
}

long jbox_containsvsttilde(_jbox *b) { return jbox_getclassname(b) == VEK_SYM("vst~") ? 1 : 0; }

long jbox_containsvektilde(_jbox *b)
{
    symbol *s = jbox_getclassname(b);
    return s == VEK_SYM("vek~") || s == VEK_SYM("tvkd~") ? 1 : 0;
}

symbol *jbox_get_boxpath(_jbox *b)
{
    if (!b || !b->b_idkey)
        return nullptr;
    std::string path;
    _jpatcher *p = b->b_patcher;
    // Climbs from the box's patcher to the top, putting one name in front at each level. A box
    // "obj-4" inside "obj-2" gives "obj-2::obj-4", and inside instance 3 of an object in "obj-2"
    // it gives "obj-2.3::obj-4". The limit on the depth ends the walk should the owners form a
    // ring.
    for (int depth = 0; patcher_is(p) && depth < 1023; depth++) {
        void *assoc = nullptr;
        jpatcher_getassoc(p, &assoc);
        _jbox *level = nullptr;
        std::string name;
        if (object_valid(assoc)) {
            if (method m = zgetfn(assoc, VEK_SYM("getindex"))) {
                long index = (long)(t_ptr_int)((void *(*)(void *, void *))m)(assoc, p);
                void *holder = nullptr;
                // An index above 0 is required, as is a box with an id; otherwise the level is
                // left open and the patcher's own box is tried below.
                if (index > 0 && object_obex_lookup(assoc, VEK_SYM("#B"), &holder) == VEK_ERR_NONE && jbox_is(holder) &&
                    ((_jbox *)holder)->b_idkey) {
                    level = (_jbox *)holder;
                    name = std::string(jbox_id(level)->name) + "." + std::to_string(index);
                }
            } else if (void *owner = object_attr_getobj(assoc, VEK_SYM("owner"))) {
                void *holder = nullptr;
                if (object_obex_lookup(owner, VEK_SYM("#B"), &holder) == VEK_ERR_NONE && jbox_is(holder)) {
                    level = (_jbox *)holder;
                    name = level->b_idkey ? jbox_id(level)->name : "";
                }
            }
        }
        // Reached when no associated object named the level. A patcher without a box, or whose box
        // has no id, ends the path, which is how the top patcher stops the walk.
        if (!level) {
            level = (_jbox *)jpatcher_get_box_loadsafe(p);
            if (!jbox_is(level) || !jbox_hasid(level))
                break;
            name = jbox_id(level)->name;
        }
        path = name + "::" + path;
        p = level->b_patcher;
    }
    return gensym((path + jbox_id(b)->name).c_str());
}

/* ---- redraw requests ----
 *
 * Any thread may ask for a redraw; the redraw task takes the pending kind
 * on the main thread, so b_redrawpending (a plain char, for the record's C
 * layout) is only read and written atomically. Whether a view shows the
 * box is a walk of the views, which is the main thread's: a request from
 * another thread marks the box and defers that walk there, with at most
 * one deferral on its way per box (the bit REDRAW_QUEUED). */

namespace {

// The low two bits hold the kind, 1 for the contents and 2 for the whole box; the third says that
// a deferred walk is on its way. Kept apart in one byte, they can be changed together in a single
// atomic step.
enum : char { REDRAW_KIND = 3, REDRAW_QUEUED = 4 };

/* Sets the pending kind (a later request replaces an earlier one), adding
 * the bits in also; answers the value before. */
char set_pending(_jbox *b, char kind, char also)
{
    // On a failed exchange old is loaded afresh, so the loop needs no new read. The queued bit is
    // carried over and the kind replaced: 6 (queued, whole box) met by a contents request becomes
    // 5. The value before tells request_redraw whether a walk was already queued.
    char old = __atomic_load_n(&b->b_redrawpending, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&b->b_redrawpending, &old, (char)((old & REDRAW_QUEUED) | kind | also), true,
                                        __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
    }
    return old;
}

/* Sets the patcher's redraw task when a view shows the box. Main thread. */
void request_task(_jbox *b)
{
    _jpatcher *shower = b->b_patcher;
    // A box inside a bpatcher is seen through the view of the patcher around it, so the search
    // climbs to the outermost such patcher and counts the visible views there. The task that is
    // set is still that of the box's own patcher.
    for (int depth = 0; shower->p_box && jbox_containsbpatcher(shower->p_box) && depth < 1024; depth++)
        shower = shower->p_box->b_patcher;
    long visible = jpatcher_getvisibleviewcount(shower);
    if (visible > 0 && b->b_patcher->p_redrawtask)
        object_method(b->b_patcher->p_redrawtask, VEK_SYM("set"));
}

void request_deferred(_jbox *b, symbol *, long, atom *)
{
    // Cleared before the walk, not after: a request that arrives from another thread during the
    // walk then queues one of its own, where a late clearing would swallow it.
    __atomic_fetch_and(&b->b_redrawpending, (char)~REDRAW_QUEUED, __ATOMIC_ACQ_REL);
    if (b->b_patcher)
        request_task(b);
}

void request_redraw(_jbox *b, char kind)
{
    if (!b || !b->b_patcher)
        return;
    if (systhread_ismainthread()) {
        set_pending(b, kind, 0);
        request_task(b);
        return;
    }
    if (set_pending(b, kind, REDRAW_QUEUED) & REDRAW_QUEUED)
        return; /* the walk is on its way */
    // If the call could not be deferred the bit is taken back, or every later request from other
    // threads would wait for a walk that does not come.
    if (!defer_low(b, (method)request_deferred, nullptr, 0, nullptr))
        __atomic_fetch_and(&b->b_redrawpending, (char)~REDRAW_QUEUED, __ATOMIC_ACQ_REL);
}

} // namespace

void jbox_boxnotifyredrawifspooled(_jbox *b)
{
    // Takes the kind and clears it in one step, leaving the queued bit to its owner: 6 leaves 4
    // behind and gives kind 2, a full "redraw". As this happens before the note, a redraw asked
    // for while the note is handled stays pending for the next round.
    const char pending = __atomic_fetch_and(&b->b_redrawpending, REDRAW_QUEUED, __ATOMIC_ACQ_REL) & REDRAW_KIND;
    if (!pending)
        return;
    jpatcher_boxnotify(b->b_patcher, b, (pending & 1) ? VEK_SYM("redrawcontents") : VEK_SYM("redraw"));
}

long jbox_isbox(void *o) { return jbox_is(o) ? 1 : 0; }
void jbox_redraw(_jbox *b) { request_redraw(b, 2); }
void jbox_redrawcontents(_jbox *b) { request_redraw(b, 1); }

void jbox_redrawpeers(_jbox *b)
{
    // Nothing is asked for while the patcher is freeing its contents, when the boxes in the list
    // may be on their way out.
    if (!b || !b->b_patcher || b->b_patcher->p_freeingcontents)
        return;
    _jpatcher *p = b->b_patcher;
    // Peers are boxes whose wrapped objects share a class, not boxes with the same box class; a
    // box that wraps nothing is compared by its own class.
    vekclass *c = object_class(jbox_getobject(b));
    long n = linklist_getsize(p->p_boxes);
    for (long i = 0; i < n; i++) {
        _jbox *other = (_jbox *)linklist_getindex(p->p_boxes, i);
        if (other && other != b && object_class(jbox_getobject(other)) == c)
            jbox_redraw(other);
    }
}

/* ---- accessors by attribute ---- */

#define CHAR_GET(name) \
    char jbox_get_##name(_jbox *b) { return b ? object_attr_getchar(b, gensym(#name)) : 0; }
// These pairs go by attribute name, not by field, so a class that declares its own accessor for
// one of them is respected and the setter's effects (notes, restacking) take place. A null box
// reads as 0 and refuses to be set.
#define CHAR_SET(name) \
    t_vek_err jbox_set_##name(_jbox *b, char c) { return b ? object_attr_setchar(b, gensym(#name), c) : (t_vek_err)VEK_ERR_GENERIC; }
CHAR_GET(hidden)
CHAR_SET(hidden)
CHAR_GET(background)
CHAR_SET(background)
CHAR_GET(ignoreclick)
CHAR_SET(ignoreclick)
CHAR_GET(presentation)
CHAR_GET(drawfirstin)
CHAR_GET(drawinlast)
CHAR_GET(growy)
CHAR_GET(growboth)
CHAR_GET(nogrow)
CHAR_GET(canhilite)
#undef CHAR_GET
#undef CHAR_SET

void *jbox_get_patcher(_jbox *b) { return b ? object_attr_getobj(b, VEK_SYM("patcher")) : nullptr; }
void *jbox_get_nextobject(_jbox *b) { return b ? object_attr_getobj(b, VEK_SYM("nextobject")) : nullptr; }
void *jbox_get_prevobject(_jbox *b) { return b ? object_attr_getobj(b, VEK_SYM("prevobject")) : nullptr; }
void *jbox_get_textfield(_jbox *b) { return b ? object_attr_getobj(b, VEK_SYM("textfield")) : nullptr; }
void *jbox_get_object(_jbox *b) { return jbox_getobject(b); }
symbol *jbox_get_vekclass(_jbox *b) { return b ? object_attr_getsym(b, VEK_SYM("vekclass")) : nullptr; }
symbol *jbox_get_varname(_jbox *b) { return b ? object_attr_getsym(b, VEK_SYM("varname")) : nullptr; }
t_vek_err jbox_set_varname(_jbox *b, symbol *s) { return b ? object_attr_setsym(b, VEK_SYM("varname"), s) : (t_vek_err)VEK_ERR_GENERIC; }
symbol *jbox_get_id(_jbox *b) { return b ? object_attr_getsym(b, VEK_SYM("id")) : nullptr; }
symbol *jbox_get_hint(_jbox *b) { return b ? object_attr_getsym(b, VEK_SYM("hint")) : nullptr; }
double jbox_get_fontsize(_jbox *b) { return b ? object_attr_getfloat(b, VEK_SYM("fontsize")) : 0; }
symbol *jbox_get_fontname(_jbox *b) { return b ? object_attr_getsym(b, VEK_SYM("fontname")) : nullptr; }

t_vek_err jbox_get_color(_jbox *b, _jrgba *c)
{
    // The rectangle serves as a carrier for four doubles: x, y, width and height are red, green,
    // blue and alpha. jbox_set_color packs them in the same order.
    _rect r;
    t_vek_err err = object_attr_get_rect(b, VEK_SYM("color"), &r);
    if (err == VEK_ERR_NONE && c)
        *c = {r.x, r.y, r.width, r.height};
    return err;
}

t_vek_err jbox_set_color(_jbox *b, const _jrgba *c)
{
    if (!c)
        return VEK_ERR_GENERIC;
    _rect r = {c->red, c->green, c->blue, c->alpha};
    return object_attr_set_rect(b, VEK_SYM("color"), &r);
}

const char *jbox_get_hintstring(_jbox *b)
{
    // Answers "" in place of null, so callers can use the text directly. The pointer leads into
    // the box's own record and holds until the hint is set again or the box is freed.
    const char *hint = b ? jbox_rarefields(b).hint : nullptr;
    return hint ? hint : "";
}
void jbox_set_hintstring(_jbox *b, const char *text)
{
    // Writes the text without a note to the patcher, and null clears it. The annotation's
    // counterpart below does the same, where the attribute's setter sends "annotation".
    if (b)
        replace_text(b, &jbox_rare::hint, text);
}
const char *jbox_get_annotation(_jbox *b)
{
    const char *annotation = b ? jbox_rarefields(b).annotation : nullptr;
    return annotation ? annotation : "";
}
void jbox_set_annotation(_jbox *b, const char *text)
{
    if (b)
        replace_text(b, &jbox_rare::annotation, text);
}
void jbox_set_prototypename(_jbox *b, symbol *name)
{
    if (!b)
        return;
    symbol *s = name ? name : VEK_SYM("");
    // Compared first, so that giving a box the name it already has, or the empty one it starts
    // with, makes no rare record.
    if (s != jbox_rarefields(b).prototypename)
        if (jbox_rare *r = jbox_rarefields_make(b))
            r->prototypename = s;
}

long jbox_instancecount(void) { return s_boxinstances; }

VEK_END_C
