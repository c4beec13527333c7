/* The inlet and outlet boxes of subpatchers.
 *
 * An inlet box makes an inlet on its patcher that relays into the box's own
 * outlet; an outlet box makes an outlet on its patcher and a relay inlet of
 * its own that feeds it. The box that holds the patcher (an object box with
 * a subpatcher or an abstraction) shows the patcher's inlets and outlets,
 * ordered by the boxes' patching x (jbox_inlet, jbox_moveinlet). Each
 * patcher record is listed with its box here while the box lives, so the
 * ordering and the cords' type lookup find the box behind a record. */
#include "patcher/attrdefaults.h"
#include "patcher/jinout.h"
#include "patcher/patcher_private.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// The box must stay the first member: object pointers are cast to jinout * and &x->box is handed
// out as the box.
struct jinout {
    _jbox box;
    void *record;       /* the patcher's inlet (inlet box) or outlet (outlet box) */
    // Stays null in inlet boxes, which is how jinout_free knows there is no relay to delete.
    inlet *relay;       /* outlet boxes: the box's inlet that feeds the record */
    _string *comment;
    _jpatcher *patcher;
    t_atom_long index;  /* last known 1-based place on the holding box */
    double tricolor[4];
    char cool;          /* inlet boxes */
};

vekclass *s_inletclass, *s_outletclass;
// Keyed by the record pointer. Entries are added in jinout_new and erased in jinout_free, so a
// record found here belongs to a living box.
std::unordered_map<void *, jinout *> s_records;

const long kBoxFlags = BOXFLAG_NOBORDER | BOXFLAG_DRAWINLAST | BOXFLAG_GROWY;

bool is_inlet(jinout *x) { return object_class(x) == s_inletclass; }

// Null for a patcher that no box holds, such as a top-level one, and callers treat that as an
// ordinary case.
_jbox *holder(jinout *x) { return patcher_is(x->patcher) ? x->patcher->p_box : nullptr; }

// Only the presence of the mark counts, not its value: a box carrying it never gets the patcher's
// inlets and outlets.
bool imbeddable(_jbox *box)
{
    void *mark = nullptr;
    return box && object_obex_lookup(box, VEK_SYM("##noimbedinoutlets##"), &mark) != VEK_ERR_NONE;
}

void imbed(jinout *x, _jbox *box)
{
    if (!imbeddable(box))
        return;
    if (is_inlet(x))
        jbox_inlet(box, x->record);
    else
        jbox_outlet(box, x->record);
}

// 0 means that no box holds the patcher.
long getindex(jinout *x)
{
    _jbox *box = holder(x);
    if (!box)
        return 0;
    return is_inlet(x) ? jbox_getinletindex(box, x->record) : jbox_getoutletindex(box, x->record);
}

// Never null, so callers can test the first character without checking the pointer.
const char *comment_text(jinout *x) { return x->comment ? string_getptr(x->comment) : ""; }

void *jinout_new(symbol *, long argc, atom *argv, bool isinlet)
{
    // Boxes are made from a dictionary only; without one, creation fails before anything is
    // allocated.
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    jinout *x = (jinout *)object_alloc(isinlet ? s_inletclass : s_outletclass);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, kBoxFlags, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->patcher = x->box.b_patcher;
    // The box and its object are one and the same here.
    x->box.b_object = (object *)x;
    x->comment = string_new("");
    x->tricolor[0] = x->tricolor[1] = x->tricolor[2] = 0.5, x->tricolor[3] = 1;
    if (isinlet) {
        // The box's outlet comes first because the patcher's inlet is created with it as its
        // target.
        outlet *out = outlet_new(x, nullptr);
        inlet *in = inlet4(x->patcher, out, nullptr, nullptr);
        inlet_chain(in, out);
        x->record = in;
    } else {
        // The mirror image: the outlet belongs to the patcher and the relay inlet to this box, so
        // a cord into the box leaves through the patcher's outlet.
        outlet *out = outlet_new(x->patcher, nullptr);
        x->relay = inlet4(x, out, nullptr, nullptr);
        inlet_chain(x->relay, out);
        x->record = out;
    }
    // Must precede imbed, since placing the record by its box's x position needs to find the box
    // behind it.
    s_records[x->record] = x;
    if (_jbox *box = holder(x))
        imbed(x, box);
    // Comes after the comment string and the default colour are set: set_comment drops the text
    // when there is no string, and saved values have to win over the defaults.
    jbox_apply_own_attributes(&x->box, d);
    jbox_ready(&x->box);
    return x;
}

void *jinlet_new(symbol *s, long argc, atom *argv) { return jinout_new(s, argc, argv, true); }
void *joutlet_new(symbol *s, long argc, atom *argv) { return jinout_new(s, argc, argv, false); }

void jinout_free(jinout *x)
{
    if (x->relay) {
        /* the relay knows the outlet it feeds: it goes first */
        inlet_delete(x->relay);
        x->relay = nullptr;
    }
    if (x->record) {
        // Erased first, so that jinout_boxofrecord can no longer return this box while its record
        // is being taken away.
        s_records.erase(x->record);
        _jbox *box = holder(x);
        _jpatcher *outer = box ? box->b_patcher : nullptr;
        // While both patchers live on, the outer one is sent the holding box and the record so
        // that the cords go too. If there is no outer patcher, or either is already freeing its
        // contents, the record is deleted directly. A valid outer implies a valid x->patcher, so
        // reading its flag needs no further check.
        if (patcher_is(outer) && !x->patcher->p_freeingcontents && !outer->p_freeingcontents)
            object_method(outer, VEK_SYM("freelinesconnectedto"), box, (void *)1, x->record);
        else if (is_inlet(x))
            inlet_delete((inlet *)x->record);
        else
            outlet_delete((outlet *)x->record);
        x->record = nullptr;
    }
    jbox_redrawpeers(&x->box);
    jbox_free(&x->box);
    // Cleared after freeing, so that comment_text falls back to its literal.
    if (x->comment)
        object_free(x->comment);
    x->comment = nullptr;
}

/* ---- attributes ---- */

t_vek_err get_comment(jinout *x, void *, long *ac, atom **av)
{
    const char *text = comment_text(x);
    // An empty comment is answered as zero atoms and allocates nothing.
    if (!*text) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setsym(*av, gensym(text));
    return VEK_ERR_NONE;
}

// Only the first atom counts, and only if it is a symbol; a number's value is not turned into
// text. The string object stays the same and just its contents are replaced.
t_vek_err set_comment(jinout *x, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && av && av->a_type == ATOM_SYM ? av->a_w.w_sym : VEK_SYM("");
    if (x->comment)
        string_replace(x->comment, s->name);
    return VEK_ERR_NONE;
}

t_vek_err get_record(jinout *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setobj(*av, x->record);
    return VEK_ERR_NONE;
}


/* ---- messages ---- */

void jinout_jsave(jinout *x, _dictionary *d)
{
    // The stored place is brought up to date even when there is no dictionary to write to.
    x->index = getindex(x);
    if (!d)
        return;
    if (x->comment)
        dictionary_appendsym(d, VEK_SYM("comment"), gensym(comment_text(x)));
    dictionary_appendlong(d, VEK_SYM("index"), x->index);
}

// Places the record on the box named by the sender, not on the one holder() finds; a box with the
// refusing mark is still left alone.
void jinout_imbed(jinout *x, _jbox *box) { imbed(x, box); }

void *jinout_dblclick(jinout *x)
{
    if (_jbox *box = holder(x))
        vekcore_object_reveal((object *)box, 1);
    return nullptr;
}

// The caller's buffer must hold at least 500 bytes. Longer comments are cut to fit, terminating
// null included.
void jinout_assist(jinout *x, void *, long, long, char *text)
{
    if (!text)
        return;
    if (*comment_text(x))
        std::snprintf(text, 500, "\"%s\"", comment_text(x));
    else
        std::snprintf(text, 500, "%s",
                      str_tr(is_inlet(x) ? "Outputs Incoming Messages to Patcher" : "Sends Messages Out Patcher's Outlet"));
}

/* Old text form: x, y and a size, and the comment text bound to "g_inout_binlet". */
void jinout_stdargs(void *, _dictionary *d, symbol *, long argc, atom *argv)
{
    symbol *holdersym = VEK_SYM("g_inout_binlet");
    t_handle text = nullptr;
    // The binbuf is used up here whether or not its conversion works: the symbol is cleared before
    // the binbuf is freed, so it never points at a dead object and the next box cannot pick up the
    // same text.
    if (object_valid(holdersym->thing)) {
        binbuf *b = (binbuf *)holdersym->thing;
        long size = 0;
        text = sysmem_newhandle(0);
        if (text && binbuf_totext(b, text, &size) != VEK_ERR_NONE) {
            sysmem_freehandle(text);
            text = nullptr;
        }
        holdersym->thing = nullptr;
        freeobject(b);
    }
    // The third number serves as both width and height: 10 20 25 becomes the rectangle 10 20 25
    // 25. With fewer than three numbers no rectangle is written.
    if (d && argc >= 3 && argv) {
        t_atom_long v[3] = {atom_getlong(argv), atom_getlong(argv + 1), atom_getlong(argv + 2)};
        atom r[4];
        atom_setfloat(r, (double)v[0]), atom_setfloat(r + 1, (double)v[1]);
        atom_setfloat(r + 2, (double)v[2]), atom_setfloat(r + 3, (double)v[2]);
        dictionary_appendatoms(d, VEK_SYM("patching_rect"), 4, r);
    }
    if (d && text && *text)
        dictionary_appendsym(d, VEK_SYM("comment"), gensym(*text));
    if (text)
        sysmem_freehandle(text);
}

// Also refreshes the stored place, as saving does.
void *jinout_getindex(jinout *x) { return (void *)(t_ptr_int)(x->index = getindex(x)); }

// The value is passed as one ready symbol instead of being parsed, so labels with spaces need no
// inner quotes. translate is for text the user reads, not for keywords such as style names.
void setting(vekclass *c, const char *name, const char *key, const char *value, bool translate = false)
{
    atom a;
    atom_setsym(&a, translate ? gensym_tr(value) : gensym(value));
    class_attr_addattr_atoms(c, name, key, VEK_SYM("symbol"), 0, 1, &a);
}

void flag(vekclass *c, const char *name, const char *key)
{
    class_attr_addattr_parse(c, name, key, VEK_SYM("long"), 0, "1");
}

vekclass *make_class(const char *name, method newfn, bool isinlet)
{
    vekclass *c = class_new(name, newfn, (method)jinout_free, sizeof(jinout), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX | CLASS_FLAG_OBJECTMESSAGES);
    // The class asks for no inlet of its own; the outlet box creates its relay in jinout_new
    // instead.
    class_setnoinlet(c, 1);
    jbox_initclass(c, BOXFLAG_FIXWIDTH);
    symbol *ob = VEK_SYM("object");
    class_addattr(c, attribute_new("comment", ob, 0, (method)get_comment, (method)set_comment));
    setting(c, "comment", "style", "text_onesymbol");
    setting(c, "comment", "label", "Comment", true);
    setting(c, "comment", "category", "Behavior", true);
    flag(c, "comment", "selfsave");
    flag(c, "comment", "basic");
    setting(c, "comment", "introduced", "7.0.0");
    const char *record = isinlet ? "inlet" : "outlet";
    // The record can be read through this attribute, but its setter is attr_setter_refuse, so it
    // cannot be swapped from outside.
    class_addattr(c, attribute_new(record, ob, 0x302, (method)get_record, (method)attr_setter_refuse));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 30. 30.");
    // Bound straight to the field by its offset, so the type and count given here must match the
    // struct's four doubles.
    class_addattr(c, attr_offset_array_new("tricolor", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1,
                                           (long)offsetof(jinout, tricolor)));
    flag(c, "tricolor", "paint");
    flag(c, "tricolor", "save");
    setting(c, "tricolor", "style", "rgba");
    setting(c, "tricolor", "label", "Triangle Color", true);
    setting(c, "tricolor", "preview", "triangle_fill_270");
    setting(c, "tricolor", "introduced", "7.0.0");
    class_attr_addattr_parse(c, "tricolor", "default", VEK_SYM("atom"), 0, "0.5 0.5 0.5 1.");
    // Only the inlet class gets this attribute, although the field exists in both kinds of box.
    if (isinlet) {
        class_addattr(c, attr_offset_new("cool", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(jinout, cool)));
        class_attr_addattr_parse(c, "cool", "default", VEK_SYM("atom"), 0, "0");
        setting(c, "cool", "label", "Show as Cold", true);
        setting(c, "cool", "style", "onoff");
        flag(c, "cool", "save");
        flag(c, "cool", "paint");
        setting(c, "cool", "introduced", "8.0.2");
    }
    setting(c, "style", "introduced", "7.0.0");
    class_addmethod(c, (method)jinout_jsave, "jsave", ATOM_CANT, 0);
    class_addmethod(c, (method)jinout_imbed, "imbed", ATOM_CANT, 0);
    class_addmethod(c, (method)jinout_dblclick, "mousedoubleclick", ATOM_CANT, 0);
    class_addmethod(c, (method)jinout_dblclick, "dblclick", ATOM_CANT, 0);
    if (object *m = class_getmethod_object(c, VEK_SYM("dblclick")))
        object_addattr_parse(m, "label", VEK_SYM("symbol"), 0, "\"Open Parent\"");
    class_addmethod(c, (method)jinout_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)jinout_stdargs, "stdargs", ATOM_CANT, 0);
    class_addmethod(c, (method)jinout_getindex, "getindex", ATOM_CANT, 0);
    class_register(VEK_SYM("box"), c);
    return c;
}

} // namespace

VEK_BEGIN_C

void jinlet_initclass(void)
{
    static std::once_flag once;
    // Repeated calls must not build a second class: is_inlet compares against this one pointer,
    // and boxes of an earlier class would no longer be recognised.
    std::call_once(once, [] {
        VEK_SYM("tricolor");
        VEK_SYM("patcher_cool_inlet");
        s_inletclass = make_class("inlet", (method)jinlet_new, true);
    });
}

void joutlet_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] { s_outletclass = make_class("outlet", (method)joutlet_new, false); });
}

long jinlet_getindex(void *box)
{
    // Validity and class are tested before the cast, so any other object, an outlet box included,
    // answers 0.
    return object_valid(box) && object_class(box) == s_inletclass ? getindex((jinout *)box) : 0;
}

long joutlet_getindex(void *box)
{
    return object_valid(box) && object_class(box) == s_outletclass ? getindex((jinout *)box) : 0;
}

// A null or unlisted record answers null, which includes records not made by an inlet or outlet
// box.
_jbox *jinout_boxofrecord(void *record)
{
    auto it = record ? s_records.find(record) : s_records.end();
    return it == s_records.end() ? nullptr : &it->second->box;
}

VEK_END_C
