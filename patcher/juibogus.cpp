/* Boxes that stand for objects of other kinds: the placeholder box
 * "juibogus" made when a document names a class that does not exist, and
 * the wrapper box "stdbox" that holds a standard box object (message,
 * button, toggle, number, flonum, comment), a plain object whose text comes
 * and goes through its private "gettext" and "settext" messages.
 *
 * Both keep the class name the document gave in "realclass", so a saved
 * record names the same class again. The wrapped object keeps its own look
 * and behaviour attributes: the record's keys that name them are given to
 * it, it saves those that differ from their defaults, and the box listens
 * to it ("redraw", and changes of attributes flagged "paint") to repaint. A placeholder keeps every key of its
 * record that names none of its attributes as an instance attribute flagged
 * "save" and "bogus", and grows inlets and outlets as cords ask for them. */
#include "patcher/attrdefaults.h"
#include "patcher/jnewobj.h"
#include "patcher/textfield.h"
#include "patcher/patcher_private.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <mutex>

namespace {

struct placeholder {
    _jbox box;
    symbol *realclass;
};

vekclass *s_bogusclass, *s_stdclass;


symbol *dict_realclass(_dictionary *d)
{
    symbol *s = nullptr;
    return d && dictionary_getsym(d, VEK_SYM("realclass"), &s) == VEK_ERR_NONE && s ? s : VEK_SYM("");
}

void *juibogus_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    placeholder *x = (placeholder *)object_alloc(s_bogusclass);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->box.b_bogus = 1;
    x->realclass = dict_realclass(d);
    if (d) {
        /* the copy stays with the box: the attributes made from its keys
         * hold its values, sub-dictionaries included */
        _dictionary *copy = (_dictionary *)object_clone(d);
        if (copy) {
            attrdefaults_context ctx = {copy, x};
            dictionary_funall(copy, object_addattrs_fromdictionary_cb, &ctx);
            object_obex_store(x, VEK_SYM("##bogusrecord##"), (object *)copy);
        }
    }
    jbox_ready(&x->box);
    return x;
}

void juibogus_free(placeholder *x) { jbox_free(&x->box); }

/* Gives the wrapped object its text, with an abstraction's "#1"-style
 * arguments put in. */
void settext_with_args(placeholder *x, _jpatcher *p, void *o, const char *text)
{
    atombuf *atoms = nullptr;
    t_handle h = nullptr;
    long length = 0;
    if (std::strchr(text, '#') && atombuf_text_flags(&atoms, text, (long)std::strlen(text), 0) == VEK_ERR_NONE &&
        jbox_replace_poundargs(&x->box, p, atoms, text) && (h = sysmem_newhandle(0)) &&
        atombuf_totext_flags(atoms, h, &length, 0) == VEK_ERR_NONE && length > 0)
        text = *h;
    object_method(o, VEK_SYM("settext"), (void *)text);
    if (h)
        sysmem_freehandle(h);
    atombuf_free(atoms);
}

/* The record's "text": a string as it stands; atoms (as "@text hello
 * world" typed into an object box gives them) in their text form. */
std::string record_text(_dictionary *d)
{
    long n = 0;
    atom *av = nullptr;
    const char *one = nullptr;
    if (!d || dictionary_getatoms(d, VEK_SYM("text"), &n, &av) != VEK_ERR_NONE || n <= 0)
        return "";
    if (n == 1 && (atom_gettype(av) == ATOM_SYM || atom_gettype(av) == ATOM_OBJ))
        return dictionary_getstring(d, VEK_SYM("text"), &one) == VEK_ERR_NONE && one ? one : "";
    char *text = nullptr;
    long size = 0;
    std::string out;
    if (atom_gettext(n, av, &size, &text, ATOM_GETTEXT_DEFAULT) == VEK_ERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

/* Messages reaching a placeholder through its cords go nowhere. */
void juibogus_anything(placeholder *, symbol *, long, atom *) {}

/* A standard box's font is its object's, or else its patcher's: the box
 * answers "fontname" and "fontsize" so that measuring its text (for its
 * size and its editor) uses the font its painter draws in. Not saved by
 * the box: the object saves its own. */
bool is_font_attr(symbol *name) { return name == VEK_SYM("fontname") || name == VEK_SYM("fontsize"); }

t_vek_err stdbox_getfont(placeholder *x, void *attr, long *ac, atom **av)
{
    symbol *name = attr_getname(attr);
    object *o = x->box.b_object;
    object *p = (object *)x->box.b_patcher;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    if (name == VEK_SYM("fontname")) {
        symbol *font = object_valid(o) && object_attr_get(o, name) ? object_attr_getsym(o, name) : nullptr;
        if ((!font || !*font->name) && object_valid(p) && object_attr_get(p, name))
            font = object_attr_getsym(p, name);
        atom_setsym(*av, font ? font : VEK_SYM(""));
    } else {
        double size = object_valid(o) && object_attr_get(o, name) ? object_attr_getfloat(o, name) : 0;
        if (size <= 0 && object_valid(p) && object_attr_get(p, name))
            size = object_attr_getfloat(p, name);
        atom_setfloat(*av, size > 0 ? size : 12);
    }
    return VEK_ERR_NONE;
}

t_vek_err stdbox_setfont(placeholder *x, void *attr, long ac, atom *av)
{
    object *o = x->box.b_object;
    if (object_valid(o) && object_attr_get(o, attr_getname(attr)))
        object_attr_setvalueof(o, attr_getname(attr), ac, av);
    return VEK_ERR_NONE;
}

/* The record's keys that name attributes of the object and not of the box,
 * the font's, and a "size" of one value (a box's size is two: the object's
 * count of items). */
void stdbox_giveattributes(placeholder *x, void *o, _dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE)
        return;
    symbol *enable = VEK_SYM("parameter_enable");
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (keys[i] == enable || !object_attr_get(o, keys[i]) ||
            dictionary_getatoms(d, keys[i], &ac, &av) != VEK_ERR_NONE)
            continue;
        if (!object_attr_get(x, keys[i]) || is_font_attr(keys[i]) || (keys[i] == VEK_SYM("size") && ac == 1))
            object_attr_setvalueof(o, keys[i], ac, av);
    }
    dictionary_freekeys(d, n, keys);
    /* parameter mode last: the parameter starts from the settings above */
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_get(o, enable) && dictionary_getatoms(d, enable, &ac, &av) == VEK_ERR_NONE)
        object_attr_setvalueof(o, enable, ac, av);
}

/* The object's attributes flagged "save" that hold a value other than their default. */
void stdbox_saveattributes(void *o, _dictionary *d)
{
    long n = 0;
    symbol **names = nullptr;
    if (class_attr_getnames(object_class(o), &n, &names) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_attr_getlong(o, names[i], VEK_SYM("save")) && !object_isdefaultattribute(o, names[i]) &&
            object_attr_getvalueof(o, names[i], &ac, &av) == VEK_ERR_NONE && ac > 0)
            dictionary_appendattribute(d, names[i], names[i], o);
        sysmem_freeptr(av);
    }
    sysmem_freeptr(names);
}

/* Message and comment boxes are typed into, through the box's text field,
 * which holds the wrapped object's text between edits; the object keeps the
 * text, so the field is made on first use. */
bool has_editable_text(symbol *name) { return name == VEK_SYM("message") || name == VEK_SYM("comment"); }

void stdbox_synctextfield(placeholder *x, object *o)
{
    object *tf = x->box.b_textfield;
    if (!object_valid(tf) || !object_valid(o) || object_attr_getchar(tf, VEK_SYM("isediting")))
        return;
    char *text = nullptr;
    long size = 0;
    object_method(o, VEK_SYM("gettext"), &size, &text);
    textfield_settext(tf, text ? text : "");
    sysmem_freeptr(text);
}

/* "preparetextfield": the field is made once the box wraps its object. */
void *stdbox_preparetextfield(placeholder *x, object *tf)
{
    object *o = x->box.b_object;
    if (!object_valid(tf) || !object_valid(o))
        return nullptr;
    object_attr_setchar(tf, VEK_SYM("editwhenunlocked"), 1);
    object_attr_setchar(tf, VEK_SYM("autofixwidth"), 1); /* typing widens the box, as an object box's */
    object_attr_setchar(tf, VEK_SYM("editonclick"), 0);
    object_attr_setchar(tf, VEK_SYM("wantsreturn"), 0);
    object_attr_setchar(tf, VEK_SYM("dontsave"), 1); /* the object saves its text */
    atom margins[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(margins + i, i % 2 ? 3 : 4);
    object_attr_setvalueof(tf, VEK_SYM("textmargins"), 4, margins);
    /* the editor places the text as the painter does: a message's line
     * centred in the box (left 1 + vertically centred 32), a comment's at the top */
    if (object_classname(o) == VEK_SYM("message"))
        object_attr_setchar(tf, VEK_SYM("justification"), 1 | 32);
    stdbox_synctextfield(x, o);
    return nullptr;
}

/* The size of a standard box whose record gives none (an object box
 * typed as "message ...", a record with a position only). */
struct default_size {
    const char *name;
    double width, height;
};
const default_size kDefaultSizes[] = {{"message", 50, 22}, {"comment", 100, 20}, {"toggle", 24, 24},
                                      {"button", 24, 24},  {"number", 50, 22},   {"flonum", 50, 22},
                                      {"panel", 128, 128}};
constexpr double kWidestFit = 400; /* a longer text wraps */

/* Without a size of its own the box takes its class's, and a text box is
 * widened to show its text on one line, as far as the widest fit. */
void stdbox_defaultsize(placeholder *x, symbol *name, _dictionary *d)
{
    long n = 0;
    atom *av = nullptr;
    if (d && ((dictionary_getatoms(d, VEK_SYM("patching_rect"), &n, &av) == VEK_ERR_NONE && n >= 4) ||
              dictionary_hasentry(d, VEK_SYM("patching_size"))))
        return;
    const _rect r = jbox_patchingrect(&x->box);
    for (const default_size &d : kDefaultSizes)
        if (std::strcmp(name->name, d.name) == 0) {
            jbox_setrect(&x->box, VEK_SYM("patching_rect"), r.x, r.y, d.width, d.height);
            object *tf = jbox_textfield(&x->box);
            method fit = object_valid(tf) ? zgetfn(tf, VEK_SYM("sizeboxtofittext")) : nullptr;
            if (fit && *textfield_gettext(tf))
                ((void *(*)(void *, symbol *, double, double))fit)(tf, VEK_SYM("patching_rect"), d.width, kWidestFit);
            return;
        }
}

/* "bfixwidth": a text box fits its text, never narrower than its class's
 * default width, so a short text still leaves a box to click on. */
void *stdbox_bfixwidth(placeholder *x, symbol *, long argc, atom *argv)
{
    double floor = 0;
    for (const default_size &d : kDefaultSizes)
        if (x->realclass && std::strcmp(x->realclass->name, d.name) == 0)
            floor = d.width;
    jbox_bfixwidth_atleast(&x->box, argc, argv, floor);
    return nullptr;
}

/* "enter": the user finished typing; the text becomes the object's. */
void stdbox_enter(placeholder *x)
{
    object *o = x->box.b_object;
    object *tf = jbox_textfield(&x->box);
    if (!object_valid(o) || !object_valid(tf))
        return;
    std::string text = textfield_gettext(tf);
    settext_with_args(x, x->box.b_patcher, o, text.c_str());
    stdbox_synctextfield(x, o);
    jbox_redraw(&x->box);
}

/* "settext": the editor's text while the user types, into the text field
 * (which fits the box to it); the object takes it at "enter". */
void *stdbox_settext(placeholder *x, const char *text)
{
    jbox_settext(&x->box, text);
    return nullptr;
}

/* The wrapped object's changes repaint the box; the box's own go to the box layer. */
void *stdbox_notify(placeholder *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (!sender || sender != (void *)x->box.b_object)
        return jbox_notify(&x->box, s, msg, sender, data);
    if (msg == VEK_SYM("redraw") ||
        (msg == VEK_SYM("attr_modified") && data && jbox_attr_paints(sender, data))) {
        stdbox_synctextfield(x, (object *)sender);
        jbox_redraw(&x->box);
    }
    return nullptr;
}

void *stdbox_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    symbol *name = dict_realclass(d);
    _jpatcher *p = nullptr;
    object *po = nullptr;
    if (d && dictionary_getobject(d, VEK_SYM("#P"), &po) == VEK_ERR_NONE)
        p = patcher_is(po) ? (_jpatcher *)po : nullptr;
    symbol *ns = p && p->p_classnamespace ? p->p_classnamespace : VEK_SYM("box");
    /* the record is "#D" while the object is made and takes its settings */
    symbol *D = VEK_SYM("#D");
    struct bound {
        symbol *s;
        void *saved;
        ~bound() { s->thing = saved; }
    } keep{D, D->thing};
    D->thing = d;
    void *o = name != VEK_SYM("") ? object_new_typed(ns, name, 0, nullptr) : nullptr;
    if (!object_valid(o))
        return nullptr;
    placeholder *x = (placeholder *)object_alloc(s_stdclass);
    /* Number boxes take typed digits, so a click gives them the keyboard;
     * comments and panels draw no box frame (a panel draws its own). */
    long flags = name == VEK_SYM("number") || name == VEK_SYM("flonum") ? BOXFLAG_HILITE : 0;
    if (name == VEK_SYM("comment") || name == VEK_SYM("panel"))
        flags |= BOXFLAG_NOBORDER;
    if (!x || jbox_new(&x->box, flags, argc, argv) != VEK_ERR_NONE) {
        object_free(o);
        if (x)
            object_free(x);
        return nullptr;
    }
    if (has_editable_text(name))
        x->box.b_state |= JBOX_STATE_LAZYTEXT;
    x->realclass = name;
    const std::string text = record_text(d);
    if (!text.empty())
        settext_with_args(x, p, o, text.c_str());
    object_obex_storeflags(o, VEK_SYM("#B"), x, OBEX_STORE_REFERENCE);
    object_obex_storeflags(o, VEK_SYM("#P"), p, OBEX_STORE_REFERENCE);
    stdbox_giveattributes(x, o, d);
    jbox_setinlet(&x->box, o);
    stdbox_defaultsize(x, name, d);
    object_attach_byptr_register(x, o, VEK_SYM("nobox"));
    jbox_apply_own_attributes(&x->box, d);
    jbox_ready(&x->box);   /* d, unchanged since jbox_new, is read for the saved colours */
    return x;
}

void stdbox_free(placeholder *x)
{
    jbox_notifyfree(&x->box);
    object *o = x->box.b_object;
    if (object_valid(o))
        object_detach_byptr(x, o);
    jpatcher_boxobject_changing(&x->box);
    x->box.b_object = nullptr;
    x->box.b_ob.o_inlet = nullptr;
    x->box.b_ob.o_outlet = nullptr;
    if (object_valid(o) && (void *)o != (void *)x)
        object_free_ofbox(o, x); /* one retained elsewhere forgets this box */
    jbox_free(&x->box);
}

/* The wrapped object's text goes into the record as "text" (as written,
 * when an abstraction's arguments were put into it). */
void stdbox_savetext(placeholder *x, object *o, _dictionary *d)
{
    char *text = nullptr;
    long size = 0;
    void *frozen = object_attr_get(x, VEK_SYM("frozen_text")) ? object_attr_getobj(x, VEK_SYM("frozen_text")) : nullptr;
    if (object_valid(frozen) && x->box.b_patcher && x->box.b_patcher->p_save_frozen_text) {
        dictionary_appendsym(d, VEK_SYM("text"), gensym(string_getptr((_string *)frozen)));
        return;
    }
    object_method(o, VEK_SYM("gettext"), &size, &text);
    if (text && *text)
        dictionary_appendsym(d, VEK_SYM("text"), gensym(text));
    sysmem_freeptr(text);
}

void stdbox_jsave(placeholder *x, _dictionary *d)
{
    object *o = x->box.b_object;
    if (!d || !object_valid(o) || !zgetfn(o, VEK_SYM("gettext")))
        return;
    stdbox_savetext(x, o, d);
    stdbox_saveattributes(o, d);
    object_append_saved_attr_attributes(o, d);
}

/* A placeholder class with its one own method, registered in ns. */
vekclass *make_class(const char *name, method newfn, method freefn, method own, const char *ownname, long owntype,
                     symbol *ns)
{
    vekclass *c = class_new(name, newfn, freefn, sizeof(placeholder), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_new("realclass", VEK_SYM("symbol"), 0x300, nullptr, nullptr,
                                     (long)offsetof(placeholder, realclass)));
    class_addmethod(c, own, ownname, owntype, 0);
    class_register(ns, c);
    return c;
}

} // namespace

VEK_BEGIN_C

void juibogus_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_bogusclass = make_class("juibogus", (method)juibogus_new, (method)juibogus_free, (method)juibogus_anything,
                                  "anything", ATOM_GIMME, VEK_SYM("box"));
    });
}

void jstdbox_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_stdclass = make_class("stdbox", (method)stdbox_new, (method)stdbox_free, (method)stdbox_jsave, "jsave",
                                ATOM_CANT, VEK_SYM("nobox"));
        class_addmethod(s_stdclass, (method)stdbox_notify, "notify", ATOM_CANT, 0);
        class_addmethod(s_stdclass, (method)stdbox_enter, "enter", ATOM_CANT, 0);
        class_addmethod(s_stdclass, (method)stdbox_settext, "settext", ATOM_CANT, 0);
        class_addmethod(s_stdclass, (method)stdbox_preparetextfield, "preparetextfield", ATOM_CANT, 0);
        class_addmethod(s_stdclass, (method)stdbox_bfixwidth, "bfixwidth", ATOM_GIMME, 0);
        class_addattr(s_stdclass, attribute_new("fontname", VEK_SYM("symbol"), 0, (method)stdbox_getfont,
                                                (method)stdbox_setfont));
        class_addattr(s_stdclass, attribute_new("fontsize", VEK_SYM("float64"), 0, (method)stdbox_getfont,
                                                (method)stdbox_setfont));
    });
}

long jstdbox_wraps(vekclass *c) { return c && !class_is_box(c) && class_method(c, VEK_SYM("settext")) ? 1 : 0; }

VEK_END_C
