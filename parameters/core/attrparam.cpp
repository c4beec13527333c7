/* The class "attr_param" and the twins of its settings (see attrparam.h).
 *
 * Every setting of a "valueof" lives in the owner's parameter data object;
 * the attribute object itself holds only its owner. Most accessors forward
 * to the parameter's attribute of the same name; the few that act on the
 * owner's box or on the twins are the special ones below. A "valueof"
 * whose owner has no parameter answers nothing and changes nothing. */
#include "parameters/core/attrparam.h"
#include "kernel/attrlists.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramvalue.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "kernel/once.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace vekparam;

// Gives a parameter's settings two faces. Accessors on the "valueof" object reach the parameter
// data through its owner, and underscore-named twins on the owner's class forward to that
// "valueof" in turn. The rows of kSettings drive both: attr_param_initclass declares an attribute
// for each row, and class_parameter_dummy_attr_init copies the eligible ones onto another class,
// invisible at first. show_twins then reveals, object by object, those that suit the parameter's
// type, using bit masks that make_twins must have built beforehand. This class pointer stays null
// until the class is fully declared.
vekclass *attr_param_class = nullptr;

namespace {

t_param_object *param_of(void *valueof)
{
    // The owner is validated on each call, so a null "valueof" and an owner that is no longer
    // valid both come back as null, which the accessors treat as "no parameter".
    auto *v = (t_attr_param *)valueof;
    return v && object_valid(v->owner) ? object_parameter_get(v->owner) : nullptr;
}

_jbox *box_of(object *o)
{
    // Starts as null and is validated after the lookup, so an object without a box, or with one no
    // longer valid, gives null.
    void *box = nullptr;
    if (!o || object_obex_lookup(o, _sym->s_B, &box) != VEK_ERR_NONE || !object_valid(box))
        return nullptr;
    return (_jbox *)box;
}

/* ---- plain accessors ---- */

t_vek_err forward_get(void *v, void *attr, long *ac, atom **av)
{
    // The attribute passed in belongs to the "valueof" and serves only for its name; the
    // parameter's own attribute of that name does the work.
    t_param_object *x = param_of(v);
    if (!x)
        return answer_room(0, ac, av);
    return object_attr_getvalueof(x, attr_getname(attr), ac, av);
}

t_vek_err forward_set(void *v, void *attr, long ac, atom *av)
{
    // Unlike long_set and float_set, this hands on the whole list, an empty one included, and
    // returns the parameter's own error.
    t_param_object *x = param_of(v);
    return x ? object_attr_setvalueof(x, attr_getname(attr), ac, av) : (t_vek_err)VEK_ERR_NONE;
}

// Takes the first atom and ignores the rest. An empty list leaves the setting as it was, and the
// caller gets no error in either case.
t_vek_err long_set(void *v, void *attr, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (x && ac > 0 && av)
        set_long(x, attr_getname(attr), atom_getlong(av));
    return VEK_ERR_NONE;
}

t_vek_err float_set(void *v, void *attr, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (x && ac > 0 && av)
        set_float(x, attr_getname(attr), atom_getfloat(av));
    return VEK_ERR_NONE;
}

t_vek_err nothing_set(void *, void *, long, atom *) { return VEK_ERR_NONE; }

/* Raw fields whose parameter attribute answers something else. */
t_vek_err tarnval_get(void *v, void *, long *ac, atom **av)
{
    // Reads the field directly, because forwarding by name would return the parameter attribute's
    // different answer.
    t_param_object *x = param_of(v);
    return x ? atom_answer_float(ac, av, x->tarnval) : answer_room(0, ac, av);
}

t_vek_err invisible_get(void *v, void *, long *ac, atom **av)
{
    t_param_object *x = param_of(v);
    return x ? atom_answer_long(ac, av, x->parameter_invisible) : answer_room(0, ac, av);
}

/* ---- special accessors ---- */

t_vek_err linknames_get(void *v, void *, long *ac, atom **av)
{
    t_param_object *x = param_of(v);
    return atom_answer_long(ac, av, x && x->parameter_linknames ? 1 : 0);
}

t_vek_err linknames_set(void *v, void *, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (!x || ac < 1 || !av)
        return VEK_ERR_NONE;
    // Any nonzero value counts as 1. The field is read back afterwards, so the names are brought
    // together only if the link is really on.
    set_long(x, s_ps->parameter_linknames, atom_getlong(av) ? 1 : 0);
    if (!x->parameter_linknames)
        return VEK_ERR_NONE;
    // An existing scripting name wins and is copied to the long name; otherwise the long name
    // becomes the scripting name. That second case runs scriptname_set, which sees the link on and
    // sets it again, so this setter is entered a second time and, if the box now has a name,
    // copies it back to the long name.
    symbol *script = object_attr_getsym(v, s_ps->parameter_scriptname);
    if (!script || !script->name[0])
        object_attr_setsym(v, s_ps->parameter_scriptname, x->parameter_longname);
    else
        object_attr_setsym(v, s_ps->parameter_longname, script);
    return VEK_ERR_NONE;
}

t_vek_err type_enable_get(void *v, void *, long *ac, atom **av)
{
    t_param_object *x = param_of(v);
    // Without a parameter the answer is 2, the value that allows choosing among all four types.
    return atom_answer_long(ac, av, x ? x->parameter_type_enable : 2);
}

atom symbol_atom(const char *text)
{
    atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

// The two tests split the four values of the type enable: 0 neither chooses nor offers Blob, 1
// chooses among three types, 2 does both, and 3 offers Blob without letting the type be chosen.
bool chooses_type(long e) { return e == 1 || e == 2; }
bool offers_blob(long e) { return e == 2 || e == 3; }

t_vek_err type_enable_set(void *v, void *, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (!x)
        return VEK_ERR_NONE;
    long value = ac > 0 && av ? (long)atom_getlong(av) : 0;
    // An empty list counts as 0 and other values are clamped: -5 becomes 0 and 7 becomes 3. The
    // narrowing to char further down relies on this.
    value = value < 0 ? 0 : value > 3 ? 3 : value;
    // Kept because the field is overwritten at the end, while the twin's disabled flag is touched
    // only when the old and new values differ in what they allow.
    long old = x->parameter_type_enable;
    object *owner = ((t_attr_param *)v)->owner;
    symbol *twin = s_ps->_parameter_type;
    if (object_attr_get(owner, twin)) {
        // The order matters: the first three entries are the list without Blob, so taking a prefix
        // of 3 or 4 yields either list.
        static const atom types[4] = {symbol_atom("Float"), symbol_atom("Int"), symbol_atom("Enum"),
                                      symbol_atom("Blob")};
        // For example, 1 gives a visible twin with three types, 2 a visible one with four, and 3 a
        // hidden one with four.
        long hidden = !chooses_type(value), offered = offers_blob(value) ? 4 : 3;
        if (object_attr_getinvisible(owner, twin) != hidden)
            object_attr_setinvisible(owner, twin, hidden);
        /* the class's copy offers all four already */
        auto same = [](const atom &a, const atom &b) {   /* atom_equal of a symbol */
            return b.a_type == ATOM_SYM && b.a_w.w_sym == a.a_w.w_sym;
        };
        auto *current = (_attr *)object_attr_attr_get(owner, twin, VEK_SYM("enumvals"));
        // Writes a list on the object only when the one in force differs. The count is compared
        // first, so std::equal never runs past the end of the current list.
        if (!current || current->ownc != offered || !std::equal(types, types + offered, current->ownv, same))
            object_attr_addattr_atoms(owner, twin->name, "enumvals", VEK_SYM("atom"), 0, offered, types);
        // Going from 1 to 2 comes through here because the Blob offer changes, although the type
        // stays choosable and the twin stays enabled.
        if (chooses_type(value) != chooses_type(old) || offers_blob(value) != offers_blob(old))
            set_flag_disabled(owner, twin, !chooses_type(value));
    }
    x->parameter_type_enable = (char)value;
    // The field was written directly, past its attribute, so the change has to be announced
    // separately.
    object_attr_touch(x, s_ps->parameter_type_enable);
    return VEK_ERR_NONE;
}

t_vek_err type_set(void *v, void *, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (!x || ac < 1 || !av || !chooses_type(x->parameter_type_enable))
        return VEK_ERR_NONE;
    // A type past PARAM_TYPE_ENUM needs the value 2. With 1 the request is dropped and the caller
    // still gets no error.
    if (atom_getlong(av) > PARAM_TYPE_ENUM && x->parameter_type_enable != 2)
        return VEK_ERR_NONE;
    return object_attr_setvalueof(x, s_ps->parameter_type, 1, av);
}

t_vek_err tarnval_set(void *v, void *attr, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    if (!x || ac < 1 || !av)
        return VEK_ERR_NONE;
    // This calls the parameter's setter directly rather than its attribute, so both notifications
    // below are sent by hand: one for this attribute and one for "parameter_vekval". If the setter
    // fails, neither goes out.
    t_vek_err err = param_object_parameter_tarnval_setter(x, atom_getfloat(av));
    if (err != VEK_ERR_NONE)
        return err;
    object_notify(x, _sym->s_attr_modified, attr);
    object_notify(x, _sym->s_attr_modified, object_attr_get(x, s_ps->parameter_vekval));
    return VEK_ERR_NONE;
}

t_vek_err vekval_get(void *v, void *, long *ac, atom **av)
{
    // The value is asked of the owner, through its own "valueof" attribute, and not of the
    // parameter object. vekval_set takes the same route.
    object *owner = ((t_attr_param *)v)->owner;
    return owner ? object_attr_getvalueof(owner, s_ps->valueof, ac, av) : answer_room(0, ac, av);
}

t_vek_err vekval_set(void *v, void *, long ac, atom *av)
{
    object *owner = ((t_attr_param *)v)->owner;
    return owner ? object_attr_setvalueof(owner, s_ps->valueof, ac, av) : (t_vek_err)VEK_ERR_NONE;
}

t_vek_err initial_set(void *v, void *, long ac, atom *av)
{
    t_param_object *x = param_of(v);
    // The value goes first: if the parameter refuses it, the enable flag keeps its state, though
    // the caller is still told there was no error.
    if (!x || object_attr_setvalueof(x, s_ps->parameter_initial, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_NONE;
    // The enable flag follows the value: a nonempty list switches it on and an empty one switches
    // it off. It is compared as 0 or 1, so a repeat of the same state announces nothing.
    char on = ac > 0 && av ? 1 : 0;
    if (on != (x->parameter_initial_enable ? 1 : 0)) {
        x->parameter_initial_enable = on;
        object_attr_touch(x, s_ps->parameter_initial_enable);
    }
    return VEK_ERR_NONE;
}

t_vek_err initial_editable_get(void *v, void *, long *ac, atom **av)
{
    // There is no field for this setting. The state is the "inspector" mark on this object's
    // "parameter_initial" attribute, and an object lacking that attribute answers 1.
    long on = object_attr_get(v, s_ps->parameter_initial)
                  ? (long)object_attr_attr_getlong(v, s_ps->parameter_initial, VEK_SYM("inspector"))
                  : 1;
    return atom_answer_long(ac, av, on ? 1 : 0);
}

t_vek_err initial_editable_set(void *v, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_NONE;
    long on = atom_getlong(av) ? 1 : 0;
    /* the declaration's "inspector" 1 stands until it is switched off */
    atom room[1];
    // A one-atom buffer is offered for the answer. If the pointer comes back changed, the answer
    // lies in memory allocated for us, which must be freed here, and only after the value has been
    // read.
    long n = 1;
    atom *got = room;
    bool declared =
        object_attr_attr_getvalueof(v, s_ps->parameter_initial, VEK_SYM("inspector"), &n, &got) == VEK_ERR_NONE;
    bool shown = declared && n >= 1 && got && atom_getlong(got) != 0;
    if (got != room)
        sysmem_freeptr(got);
    // With "inspector" declared as 1, setting 1 on a fresh object adds nothing; setting 0 gives
    // this object its own mark.
    if (!declared || shown != (on != 0)) {
        atom a;
        atom_setlong(&a, on);
        object_attr_addattr_atoms(v, s_ps->parameter_initial->name, "inspector", VEK_SYM("long"), 0, 1, &a);
    }
    object *owner = ((t_attr_param *)v)->owner;
    symbol *twin = s_ps->_parameter_initial;
    // The two tests are equal exactly when the twin's visibility contradicts the new state.
    // Invisible 1 with on 1 matches and the twin is shown; invisible 1 with on 0 does not match
    // and nothing is done.
    if (owner && object_attr_get(owner, twin) && (object_attr_getinvisible(owner, twin) != 0) == (on != 0))
        object_attr_setinvisible(owner, twin, !on);
    return VEK_ERR_NONE;
}

t_vek_err scriptname_get(void *v, void *, long *ac, atom **av)
{
    _jbox *box = box_of(((t_attr_param *)v)->owner);
    // The box's own name is what is stored, not a copy of it; a missing box or name reads as the
    // empty symbol.
    symbol *name = box ? jbox_get_varname(box) : nullptr;
    return atom_answer_sym(ac, av, name ? name : VEK_SYM(""));
}

/* The name a nameless box is given: its class's, or an object's help name. */
symbol *default_boxname(_jbox *box, object *owner)
{
    // When the box and the owner are different objects, the owner names the box. The text starts
    // empty, so a "helpname" method that writes nothing is noticed and the class name is used
    // instead.
    if ((void *)box != (void *)owner && object_valid(owner)) {
        if (method help = zgetfn(owner, VEK_SYM("helpname"))) {
            char text[256] = "";
            ((void (*)(object *, char *))help)(owner, text);
            if (text[0])
                return gensym(text);
        }
        return object_classname(owner);
    }
    return object_classname(box);
}

t_vek_err scriptname_set(void *v, void *, long ac, atom *av)
{
    object *owner = ((t_attr_param *)v)->owner;
    _jbox *box = box_of(owner);
    if (!box)
        return VEK_ERR_GENERIC;
    symbol *current = jbox_get_varname(box);
    bool hasname = current && current->name[0];
    // A symbol renames the box, and an empty list on a nameless box makes up a name. An empty list
    // on a named box, or a first atom that is not a symbol, leaves the name alone but still
    // reaches the link step below.
    if (ac > 0 && av && av->a_type == ATOM_SYM) {
        // Symbols are unique per text, so comparing pointers compares names. An unchanged name
        // returns here, before the link step.
        if (av->a_w.w_sym == current)
            return VEK_ERR_NONE;
        jbox_set_varname(box, av->a_w.w_sym);
    } else if (ac <= 0 && !hasname) {
        _jpatcher *p = (_jpatcher *)jbox_get_patcher(box);
        symbol *base = default_boxname(box, owner);
        // The class or help name is made unique within the patcher; a box without a patcher gets
        // it as it is.
        jbox_set_varname(box, p ? jpatcher_uniqueboxname(p, base) : base);
    }
    t_param_object *x = param_of(v);
    // Setting the link to 1 again is not redundant: it runs linknames_set, which copies the new
    // scripting name to the long name.
    if (x && x->parameter_linknames)
        object_attr_setlong(v, s_ps->parameter_linknames, 1);
    return VEK_ERR_NONE;
}

} // namespace

/* On a holder without an id, out keeps the holders inside it. */
bool attr_param_holders(void *patcher, object *owner, std::string &out)
{
    out.clear();
    // Climbs from the innermost patcher outward, putting one "id::" in front at each step. A box
    // inside obj-9, itself in the second instance under obj-5, first gives "obj-9::" and then
    // "obj-5.2::obj-9::". A top-level patcher leaves the text empty and counts as success.
    for (_jpatcher *p = (_jpatcher *)patcher; p;) {
        _jbox *holder = (_jbox *)jpatcher_get_box(p);
        std::string prefix;
        if (holder) {
            symbol *hid = jbox_get_id(holder);
            if (!hid) {
                object_error(owner, "error constructing path for parameter object");
                return false;
            }
            prefix = hid->name;
            p = (_jpatcher *)jbox_get_patcher(holder);
        } else {
            // A patcher with no holding box may still belong to an object that hosts it, so that
            // object's box is tried next. If there is none, this is the top level and the climb
            // ends.
            void *assoc = nullptr;
            object_method(p, VEK_SYM("getassoc"), &assoc);
            _jbox *abox = object_valid(assoc) ? box_of((object *)assoc) : nullptr;
            if (!abox)
                break;
            symbol *aid = jbox_get_id(abox);
            if (!aid) {
                object_error(owner, "error constructing path for parameter object");
                return false;
            }
            prefix = aid->name;
            t_atom_long index = 0;
            // The method returns an integer in a pointer-sized result, hence the double cast. An
            // index of 0, or no such method, adds no suffix; 3 turns "obj-5" into "obj-5.3".
            if (method getindex = zgetfn(assoc, VEK_SYM("getindex")))
                index = (t_atom_long)(t_ptr_int)((void *(*)(void *, void *))getindex)(assoc, p);
            if (index > 0)
                prefix += "." + std::to_string((long)index);
            p = (_jpatcher *)jbox_get_patcher(abox);
        }
        out.insert(0, prefix + "::");
    }
    return true;
}

symbol *attr_param_path(void *valueof, attr_param_paths *kept)
{
    // The longest path made into a symbol; anything beyond this many characters is cut off.
    const size_t limit = 2047;
    if (!valueof || !attr_param_class || object_class(valueof) != attr_param_class)
        return VEK_SYM("");
    object *owner = ((t_attr_param *)valueof)->owner;
    _jbox *box = box_of(owner);
    // A box with an id is not enough: without a parameter the path is empty as well.
    symbol *id = box && param_of(valueof) ? jbox_get_id(box) : nullptr;
    if (!id || !id->name[0])
        return VEK_SYM("");
    void *patcher = jbox_get_patcher(box);
    std::string own;
    const std::string *holders = &own;
    // The kept holders are matched by patcher alone, so a caller must not carry them across a
    // change of ids or nesting. Only a complete climb is stored; after a failed one, the partial
    // text is used for this answer and the next call climbs again.
    if (kept && kept->known && kept->patcher == patcher)
        holders = &kept->holders;
    else if (attr_param_holders(patcher, owner, own) && kept) {
        kept->patcher = patcher;
        kept->known = true;
        kept->holders = own;
    }
    // In a top-level patcher the path is the box's id itself, so its symbol is returned without
    // building a string.
    if (holders->empty() && std::strlen(id->name) <= limit)
        return id;
    std::string path = *holders + id->name;
    if (path.size() > limit)
        path.resize(limit);
    return gensym(path.c_str());
}

namespace {

/* "obj-5.2::obj-9::obj-3": the box ids from the outermost patcher down. */
t_vek_err path_get(void *v, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, attr_param_path(v)); }

/* ---- the settings ---- */

enum {
    // Separate bits, so a row can combine them. NOINSPECTOR stands apart from the others: it
    // writes "inspector" as 0, where the rest write their mark as 1.
    SAVE = 1, BASIC = 2, HIDDEN = 4, INSPECTOR = 8, DISABLED = 16, BLOB = 32, FILE_ = 64, TARN9 = 128, NOINSPECTOR = 256
};

// One row of the settings table. The label, style, enumvals and dflt texts may be null, which
// leaves that mark undeclared; an order of 0 is a real position, so -1 stands for none.
struct settingdecl {
    const char *name;
    const char *type;
    long marks;
    const char *label;   /* null: none */
    long order;          /* -1: none */
    const char *style;
    const char *enumvals;
    const char *dflt;
    method get;
    method set;
};

#define G(f) (method) f
// Quotes keep a name of several words as one entry. Entries are picked by position from 0, so the
// default "10" of "parameter_unitstyle" means "Native (Type)".
const char *const kUnitStyles = "Int Float \"Time (ms)\" \"Frequency (Hz)\" \"Loudness (dB)\" \"Percent (%)\" Pan "
                                "Semitone \"Midi Note\" Custom \"Native (Type)\"";

// The table may hold at most 64 rows, one bit each in the masks below. A row gets a twin on other
// classes if it has SAVE without HIDDEN, or has INSPECTOR: "parameter_range" does,
// "parameter_mmin" does not. Rows are pointed to after start-up, so the table must stay in place.
const settingdecl kSettings[] = {
    {"parameter_order", "long", SAVE | BLOB | FILE_, "Order", 15, nullptr, nullptr, "0", G(forward_get), G(long_set)},
    {"parameter_linknames", "char", SAVE, "Link to Scripting Name", 20, "onoff", nullptr, "0", G(linknames_get),
     G(linknames_set)},
    {"parameter_longname", "symbol", SAVE | BASIC | BLOB | FILE_, "Long Name", 25, nullptr, nullptr, nullptr,
     G(forward_get), G(forward_set)},
    {"parameter_shortname", "symbol", SAVE | BASIC | BLOB, "Short Name", 30, nullptr, nullptr, nullptr,
     G(forward_get), G(forward_set)},
    {"parameter_index", "long", 0, nullptr, -1, nullptr, nullptr, nullptr, G(forward_get), G(long_set)},
    {"parameter_path", "symbol", 0, nullptr, -1, nullptr, nullptr, nullptr, G(path_get), G(nothing_set)},
    {"parameter_type", "long", SAVE | BASIC, "Type", 35, "enumindex", "Float Int Enum", nullptr, G(forward_get),
     G(type_set)},
    {"parameter_type_enable", "char", HIDDEN, nullptr, -1, nullptr, nullptr, "1", G(type_enable_get),
     G(type_enable_set)},
    {"parameter_mmin", "float64", SAVE | HIDDEN, "Min", 40, nullptr, nullptr, "0.", G(forward_get), G(forward_set)},
    {"parameter_mmax", "float64", SAVE | HIDDEN, "Max", 45, nullptr, nullptr, "127.", G(forward_get),
     G(forward_set)},
    {"parameter_vekval", "atom", 0, nullptr, -1, nullptr, nullptr, nullptr, G(vekval_get), G(vekval_set)},
    {"parameter_enum", "atom", SAVE | HIDDEN, "Enumeration Values", -1, nullptr, nullptr, nullptr, G(forward_get),
     G(forward_set)},
    {"parameter_range", "atom", INSPECTOR | BASIC, "Range/Enum", 50, nullptr, nullptr, nullptr, G(forward_get),
     G(forward_set)},
    {"parameter_enum_icons", "atom", SAVE | DISABLED, "Enumeration Icons", 55, nullptr, nullptr, nullptr,
     G(forward_get), G(forward_set)},
    {"parameter_lmin", "float64", 0, nullptr, -1, nullptr, nullptr, nullptr, G(forward_get), G(float_set)},
    {"parameter_lmax", "float64", 0, nullptr, -1, nullptr, nullptr, nullptr, G(forward_get), G(float_set)},
    {"parameter_tarnval", "float64", 0, nullptr, -1, nullptr, nullptr, nullptr, G(tarnval_get), G(tarnval_set)},
    {"parameter_modmode", "long", SAVE, "Clip Modulation Mode", 60, "enumindex",
     "None Unipolar Bipolar Additive Absolute", nullptr, G(forward_get), G(forward_set)},
    {"parameter_modmin", "float64", SAVE | HIDDEN, "Modulation Min", 65, nullptr, nullptr, "0.", G(forward_get),
     G(float_set)},
    {"parameter_modmax", "float64", SAVE | HIDDEN, "Modulation Max", 70, nullptr, nullptr, "127.", G(forward_get),
     G(float_set)},
    {"parameter_modrange", "atom", INSPECTOR | DISABLED, "Clip Modulation Range", 75, nullptr, nullptr, nullptr,
     G(forward_get), G(forward_set)},
    {"parameter_initial_enable", "char", SAVE | BASIC | BLOB | FILE_, "Initial Enable", 80, "onoff", nullptr, "0",
     G(forward_get), G(long_set)},
    {"parameter_initial", "atom", SAVE | BASIC | INSPECTOR | BLOB | FILE_, "Initial Value", 85, nullptr, nullptr,
     nullptr, G(forward_get), G(initial_set)},
    {"parameter_initial_editable", "char", NOINSPECTOR, nullptr, -1, nullptr, nullptr, "1", G(initial_editable_get),
     G(initial_editable_set)},
    {"parameter_unitstyle", "long", SAVE | BASIC, "Unit Style", 90, "enumindex", kUnitStyles, "10", G(forward_get),
     G(long_set)},
    {"parameter_units", "symbol", SAVE, "Custom Units", 95, nullptr, nullptr, "\"\"", G(forward_get),
     G(forward_set)},
    {"parameter_exponent", "float64", SAVE, "Exponent", 100, nullptr, nullptr, "1.", G(forward_get), G(float_set)},
    {"parameter_steps", "long", SAVE, "Steps", 105, nullptr, nullptr, "0", G(forward_get), G(long_set)},
    {"parameter_speedlim", "float64", SAVE, "Update Limit (ms)", 110, nullptr, nullptr, "1.", G(forward_get),
     G(float_set)},
    {"parameter_defer", "char", SAVE, "Defer Automation Output", 115, "onoff", nullptr, "0", G(forward_get),
     G(long_set)},
    {"parameter_invisible", "char", SAVE | BLOB, "Parameter Visibility", 125, "enumindex",
     "\"Automated and Stored\" \"Stored Only\" \"Hidden\"", "0", G(invisible_get), G(long_set)},
    {"parameter_info", "symbol", SAVE | HIDDEN, "Info View Text", 120, nullptr, nullptr, "\"\"", G(forward_get),
     G(forward_set)},
    {"parameter_annotation_name", "symbol", SAVE | HIDDEN, "Info View Title", 0, nullptr, nullptr, "\"\"",
     G(forward_get), G(forward_set)},
    {"parameter_scriptname", "symbol", HIDDEN, nullptr, -1, nullptr, nullptr, nullptr, G(scriptname_get),
     G(scriptname_set)},
    {"parameter_mapping_index", "long", SAVE | TARN9, "Automapping Index", 130, nullptr, nullptr, "0",
     G(forward_get), G(long_set)},
};
#undef G

void setting(vekclass *c, const char *attr, const char *name, const char *type, const char *text)
{
    // The text is parsed into atoms, so a symbol containing spaces must arrive in quotes.
    class_attr_addattr_parse(c, attr, name, gensym(type), 0, text);
}

// Without the quotes a label such as "Long Name" would parse as two atoms.
std::string quoted(const char *text) { return std::string("\"") + text + "\""; }

void declare_setting(vekclass *c, const settingdecl &d)
{
    // The attribute must exist on the class before any of the marks below can be attached to it by
    // name.
    class_addattr(c, attribute_new(d.name, gensym(d.type), 0, d.get, d.set));
    const std::pair<long, const char *> flags[] = {{SAVE, "save"},         {BASIC, "basic"},
                                                   {HIDDEN, "invisible"},  {INSPECTOR, "inspector"},
                                                   {DISABLED, "disabled"}, {BLOB, "showforblob"},
                                                   {FILE_, "showforfile"}, {TARN9, "showonlyinTarn9"}};
    for (const auto &f : flags)
        if (d.marks & f.first)
            setting(c, d.name, f.second, "long", "1");
    if (d.marks & NOINSPECTOR)
        setting(c, d.name, "inspector", "long", "0");
    if (d.label)
        setting(c, d.name, "label", "symbol", quoted(str_tr(d.label)).c_str());
    if (d.order >= 0)
        setting(c, d.name, "order", "long", std::to_string(d.order).c_str());
    if (d.style)
        setting(c, d.name, "style", "symbol", d.style);
    if (d.enumvals)
        setting(c, d.name, "enumvals", "atom", d.enumvals);
    if (d.dflt)
        setting(c, d.name, "default", "atom", d.dflt);
}

void *attr_param_clone(t_attr_param *x)
{
    // The cast back requires the attribute part to be the first member. The owner lies outside
    // that part, so it is carried over by hand, and both objects then refer to the same owner.
    auto *copy = (t_attr_param *)attr_object_clone(&x->a);
    if (copy)
        copy->owner = x->owner;
    return copy;
}

// Releases the attribute part and leaves the owner alone, since the object merely refers to it.
void attr_param_free(t_attr_param *x) { attr_object_delete(&x->a); }

/* ---- twins ---- */

bool is_twin(symbol *name) { return name && !std::strncmp(name->name, "_parameter_", 11); }

t_attr_param *valueof_of(void *o)
{
    // The class is compared because an object may have a "valueof" attribute of another kind,
    // which must not be cast.
    void *a = o ? object_attr_get(o, s_ps->valueof) : nullptr;
    return a && attr_param_class && object_class(a) == attr_param_class ? (t_attr_param *)a : nullptr;
}

/* Whether the twin of a "valueof" setting is shown for a parameter of the
 * type (the setting's "showforblob" and "showforfile" are its declaration's),
 * its "showonlyinTarn9" aside. */
bool qualifies(long type, bool type_enable, const settingdecl &d)
{
    // Take "parameter_steps", which has neither mark: a Blob parameter shows it only with a type
    // enable, a File parameter never does, and types up to Enum always do. The type enable makes
    // no difference for File.
    if (type == PARAM_TYPE_BLOB)
        return type_enable || (d.marks & BLOB);
    if (type == PARAM_TYPE_FILE)
        return (d.marks & FILE_) != 0;
    return type <= PARAM_TYPE_ENUM;
}

/* The settings' twins by name, sorted, made once at start-up and only
 * read afterwards (without a lock). */
std::vector<std::pair<symbol *, symbol *>> s_twins;

/* The settings whose twins parameter mode shows, with their names. */
struct shown {
    const settingdecl *decl;
    symbol *twin;
};
// A setting's position here is its bit number in all the masks, so the order must not change once
// they are built.
std::vector<shown> s_shown;
/* Of s_shown, one bit each: those a type qualifies (without and with a type
 * enable), and those shown only in Tarn9. */
uint64_t s_qualified[PARAM_TYPE_COUNT][2];
uint64_t s_tarn9;

void make_twins()
{
    for (const settingdecl &d : kSettings) {
        // "parameter_steps" gets the twin "_parameter_steps". Every row enters s_twins, including
        // the three left out of s_shown.
        symbol *name = gensym(d.name), *twin = gensym((std::string("_") + d.name).c_str());
        s_twins.emplace_back(name, twin);
        /* the type's and the initial value's twins follow their own settings; the mapping index has none */
        if (name != s_ps->parameter_type && name != s_ps->parameter_initial && name != s_ps->parameter_mapping_index)
            s_shown.push_back({&d, twin});
    }
    // Sorted by symbol address, not alphabetically; the binary search in twin_of depends on this
    // same order.
    std::sort(s_twins.begin(), s_twins.end());
    // Runs after s_shown is complete, because the index is the bit number. The 1 is widened to 64
    // bits first so that shifts beyond 31 work.
    for (size_t i = 0; i < s_shown.size(); i++) {
        const settingdecl &d = *s_shown[i].decl;
        for (long type = 0; type < PARAM_TYPE_COUNT; type++)
            for (int enable = 0; enable < 2; enable++)
                if (qualifies(type, enable, d))
                    s_qualified[type][enable] |= uint64_t(1) << i;
        if (d.marks & TARN9)
            s_tarn9 |= uint64_t(1) << i;
    }
}

/* Which of s_shown's twins a class has, one bit each: twins are class
 * attributes and some classes lack a few. Remembered for the last few
 * classes a thread asked about, while no class attribute changes. */
uint64_t twins_of_class(vekclass *c)
{
    static_assert(sizeof kSettings / sizeof kSettings[0] <= 64, "a bit for each shown setting");
    struct known {
        vekclass *c;
        unsigned long changes;
        uint64_t bits;
    };
    thread_local known last[8];
    thread_local unsigned next;
    unsigned long changes = class_attr_changes();   /* read first: a change under way drops the answer */
    // An entry counts only if both the class and the change count match, so any change to class
    // attributes makes older entries useless without clearing them.
    for (const known &k : last)
        if (k.c == c && k.changes == changes)
            return k.bits;
    uint64_t bits = 0;
    for (size_t i = 0; i < s_shown.size(); i++)
        if (class_attr_get(c, s_shown[i].twin))
            bits |= uint64_t(1) << i;
    // Slots are reused in turn: a ninth answer overwrites the first.
    last[next++ % 8] = {c, changes, bits};
    return bits;
}

} // namespace

namespace vekparam {

void show_twins(void *o, t_param_object *x)
{
    // Starts from the twins the class really has and then only removes bits, so no name is passed
    // on that the class lacks.
    uint64_t bits = twins_of_class(object_class(o));
    long type = x->parameter_type;
    bool enable = x->parameter_type_enable != 0;
    if (type >= 0 && type < PARAM_TYPE_COUNT) {
        bits &= s_qualified[type][enable];
    } else {
        // A type outside the table is tested setting by setting. The loop walks a copy because
        // bits changes underway; rest &= rest - 1 drops the lowest set bit, as in 1100 to 1000.
        for (uint64_t rest = bits; rest; rest &= rest - 1) {
            size_t i = (size_t)__builtin_ctzll(rest);
            if (!qualifies(type, enable, *s_shown[i].decl))
                bits &= ~(uint64_t(1) << i);
        }
    }
    /* a qualified twin shown only in Tarn9: the object asked for each, lowest first */
    for (uint64_t tarn = bits & s_tarn9; tarn; tarn &= tarn - 1)
        if (!object_parameter_is_in_Tarn(o))
            bits &= ~(uint64_t(1) << __builtin_ctzll(tarn));
    // One place more than there are settings, for "annotation_name", which is no twin and has no
    // bit.
    symbol *names[sizeof kSettings / sizeof kSettings[0] + 1];
    long n = 0;
    for (; bits; bits &= bits - 1)   /* the class's twins shown, lowest first */
        names[n++] = s_shown[(size_t)__builtin_ctzll(bits)].twin;
    if (object_attr_get(o, VEK_SYM("annotation_name")))
        names[n++] = VEK_SYM("annotation_name");
    object_attr_setinvisible_list(o, n, names, 0);
}

symbol *twin_of(symbol *name)
{
    // Names outside the table, or asked for before make_twins has run, fall through to building
    // the same underscore name as text, which is slower but gives an equal result.
    auto it = std::lower_bound(s_twins.begin(), s_twins.end(), name,
                               [](const std::pair<symbol *, symbol *> &e, symbol *n) { return e.first < n; });
    if (it != s_twins.end() && it->first == name)
        return it->second;
    return gensym((std::string("_") + name->name).c_str());
}

} // namespace vekparam

VEK_BEGIN_C

void attr_param_init(void)
{
    // Safe to repeat: a second run would append every twin again and spoil the bit numbers, so the
    // tables are built once. Registering the class calls this too.
    vek_once([] { make_twins(); });
}

void attr_param_initclass(void)
{
    vek_once([] {
        attr_param_init();
        vekclass *c = class_new("attr_param", nullptr, (method)attr_param_free, sizeof(t_attr_param), nullptr,
                                ATOM_NOTHING, 0);
        attr_setup_class(c);
        class_addmethod(c, (method)attr_param_clone, "object_clone", ATOM_CANT, 0);
        for (const settingdecl &d : kSettings)
            declare_setting(c, d);
        // Stored after all settings are declared. The release here pairs with the acquire in
        // attr_param_new, so a thread that sees the pointer also sees the finished class.
        __atomic_store_n(&attr_param_class, c, __ATOMIC_RELEASE);
        class_register(_sym->s_nobox, c);
    });
}

t_attr_param *attr_param_new(object *owner, symbol *name, symbol *type, long flags, method get, method set)
{
    if (!name)
        return nullptr;
    vekclass *c = __atomic_load_n(&attr_param_class, __ATOMIC_ACQUIRE);
    if (!c) {
        // The lookup is made for its side effect of registering the class; its result is ignored
        // and the published pointer is read again. If that is still null, no object is made.
        class_findbyname(_sym->s_nobox, VEK_SYM("attr_param")); /* registered at first use */
        c = __atomic_load_n(&attr_param_class, __ATOMIC_ACQUIRE);
    }
    if (!c)
        return nullptr;
    auto *x = (t_attr_param *)object_alloc(c);
    if (!x)
        return nullptr;
    attr_object_setup(&x->a, name, type, flags, get, set);
    x->owner = owner;
    return x;
}

t_vek_err class_parameter_add_dummy_attr(vekclass *c, vekclass *attrparam, symbol *name)
{
    // A missing target class or an unknown setting is an error, whereas a setting that merely
    // qualifies for no twin returns without one further down.
    _attr *from = attrparam ? (_attr *)class_attr_get(attrparam, name) : nullptr;
    if (!c || !from)
        return VEK_ERR_GENERIC;
    bool save = class_attr_attr_get(attrparam, name, _sym->s_save) &&
                atom_getlong(((_attr *)class_attr_attr_get(attrparam, name, _sym->s_save))->ownv);
    auto flag = [&](const char *s) {
        _attr *set = (_attr *)class_attr_attr_get(attrparam, name, gensym(s));
        return set && set->ownc > 0 && atom_getlong(set->ownv) != 0;
    };
    // Either saved and not invisible, or marked for the inspector. "parameter_mmin" is saved but
    // invisible and is passed over; "parameter_range" is not saved but has the inspector mark and
    // gets a twin.
    if (!((save && !flag("invisible")) || flag("inspector")))
        return VEK_ERR_NONE;
    symbol *twin = twin_of(name);
    // The twin takes the original's type and flags but not its accessors: the dummy ones hold no
    // value and pass each call to the object's "valueof".
    _attr *copy = attribute_new(twin->name, from->type, from->flags, (method)object_parameter_dummy_attr_get,
                                (method)object_parameter_dummy_attr_set);
    if (!copy)
        return VEK_ERR_GENERIC;
    class_addattr(c, copy);
    /* the copy's face travels with it, less what only the original saves */
    _hashtab *settings = attr_settings(from);
    if (settings && from->settingorder)
        for (long i = 0, n = (long)linklist_getsize(from->settingorder); i < n; i++) {
            symbol *s = (symbol *)linklist_getindex(from->settingorder, i);
            if (s == _sym->s_save || s == _sym->s_default)
                continue;
            if (_attr *rec = attr_object_clone((_attr *)attr_setting_get(from, s)))
                class_attr_addattr(c, twin->name, rec);
        }
    /* most parameters offer Blob too: those offering three types hold their own list */
    if (name == s_ps->parameter_type)
        setting(c, twin->name, "enumvals", "atom", "Float Int Enum Blob");
    // Hidden at class level, so an object without a parameter shows no twins; show_twins lifts
    // this for each object.
    setting(c, twin->name, "invisible", "long", "1");
    setting(c, twin->name, "category", "symbol", quoted(str_tr("Parameter")).c_str());
    for (const char *s : {"hidefromquickref", "nofreeze", "dragdisabled"})
        setting(c, twin->name, s, "long", "1");
    return VEK_ERR_NONE;
}

t_vek_err class_parameter_dummy_attr_init(vekclass *c)
{
    // The settings must be declared before their marks can be read, and this lookup registers the
    // class if that has not happened yet.
    vekclass *ap = class_findbyname(_sym->s_nobox, VEK_SYM("attr_param"));
    if (!ap || !c)
        return VEK_ERR_GENERIC;
    for (const settingdecl &d : kSettings) {
        symbol *name = gensym(d.name);
        // The result is not checked, since many rows rightly get no twin. The mapping index is
        // kept out by name, as its marks alone would qualify it.
        if (!std::strncmp(d.name, "parameter_", 10) && name != s_ps->parameter_mapping_index)
            class_parameter_add_dummy_attr(c, ap, name);
    }
    const char *an = "annotation_name";
    // A class may bring its own "annotation_name", which then keeps its accessors and default; the
    // label and basic mark below are applied either way.
    if (!class_attr_get(c, VEK_SYM("annotation_name"))) {
        class_addattr(c, attribute_new(an, _sym->s_symbol, 0, (method)object_annotation_name_get,
                                       (method)object_annotation_name_set));
        setting(c, an, "category", "symbol", quoted(str_tr("Description")).c_str());
        setting(c, an, "default", "atom", "\"\"");
        setting(c, an, "save", "long", "1");
        setting(c, an, "invisible", "long", "1");
    }
    setting(c, an, "label", "symbol", quoted(str_tr("Info View Title")).c_str());
    setting(c, an, "basic", "long", "1");
    if (class_attr_get(c, VEK_SYM("annotation"))) {
        setting(c, "annotation", "label", "symbol", quoted(str_tr("Info View Text")).c_str());
        setting(c, "annotation", "basic", "long", "1");
    }
    return VEK_ERR_NONE;
}

void object_parameter_enable_dummy_attrs(void *o)
{
    t_attr_param *valueof = valueof_of(o);
    t_param_object *x = object_parameter_get(o);
    if (valueof && x)
        show_twins(o, x);
}

void object_parameter_disable_dummy_attrs(void *o)
{
    long n = 0;
    symbol **names = nullptr;
    if (!o || object_attr_getnames(o, &n, &names) != VEK_ERR_NONE)
        return;
    // Goes by the name prefix and not by s_shown, so the twins of the type and the initial value,
    // which show_twins leaves alone, are hidden too.
    for (long i = 0; i < n; i++)
        if (is_twin(names[i]))
            object_attr_setinvisible(o, names[i], 1);
    // Frees the list of names, not the symbols in it.
    sysmem_freeptr(names);
    if (object_attr_get(o, VEK_SYM("annotation_name")))
        object_attr_setinvisible(o, VEK_SYM("annotation_name"), 1);
}

t_vek_err object_parameter_dummy_attr_get(void *o, void *attr, long *ac, atom **av)
{
    t_attr_param *valueof = valueof_of(o);
    symbol *name = attr_getname(attr);
    if (!valueof || !is_twin(name))
        return VEK_ERR_GENERIC;
    // Skipping the first character turns "_parameter_steps" into "parameter_steps"; is_twin has
    // already made sure the underscore is there.
    return object_attr_getvalueof(valueof, gensym(name->name + 1), ac, av);
}

t_vek_err object_parameter_dummy_attr_set(void *o, void *attr, long ac, atom *av)
{
    t_attr_param *valueof = valueof_of(o);
    symbol *name = attr_getname(attr);
    if (!valueof || !is_twin(name))
        return VEK_ERR_GENERIC;
    t_param_object *x = object_parameter_get(o);
    // The parameter is marked dirty only for a change made outside patcher loading, with target
    // flag 8 clear, on a parameter that has an index of 0 or more and whose object is in Tarn. The
    // mark is set before the value is passed on, whatever the setter then answers.
    if (x && !(vek_target_flags_get() & 8) && !jpatcher_loading_eventcontext() && x->parameter_index >= 0 &&
        object_parameter_is_in_Tarn(o))
        x->parameter_dirty = 1;
    return object_attr_setvalueof(valueof, gensym(name->name + 1), ac, av);
}

t_vek_err object_annotation_name_get(void *o, void *, long *ac, atom **av)
{
    // Reads the parameter's field without going through the "valueof"; with no parameter the
    // answer is the empty symbol.
    t_param_object *x = object_parameter_get(o);
    return atom_answer_sym(ac, av, x ? x->parameter_annotation_name : VEK_SYM(""));
}

t_vek_err object_annotation_name_set(void *o, void *, long ac, atom *av)
{
    // Without a parameter the text is dropped and no error is returned.
    if (t_param_object *x = object_parameter_get(o))
        x->parameter_annotation_name = text_symbol(ac, av);
    return VEK_ERR_NONE;
}

VEK_END_C
