/* The object box: box class "newobj" (alias "newex"). Its text names a class
 * and its arguments; the box evaluates the text as a message to its
 * patcher's class factory and wraps the object that results, or stands as
 * a placeholder ("jbogus") when nothing is made. Retyping keeps the object
 * when its class allows it, otherwise asks the patcher to replace the box.
 *
 * While the object is made, "#B" is bound to the box so that the object
 * (and the loader's messages) find it; the previous binding is restored.
 * The box tells its views and frees its cords before it frees its object,
 * so no cord is ever unplugged from outlets that are already gone. */
#include "kernel/appinterfaces.h"
#include "patcher/patcher_extensions.h"
#include "kernel/files/loader.h"
#include "patcher/attrdefaults.h"
#include "patcher/jnewobj.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"
#include "kernel/once.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

const vek_class_extensions newobj_extensions = {"newobj"};

namespace {

/* The background colour, kept with the box's rare settings, is white
 * while they hold none. */
struct jnewobj {
    _jbox j_box;
};

const _jrgba kWhite = {1, 1, 1, 1};

vekclass *s_class;
vekclass *s_bogusclass;

/* Words whose entered text is replaced; made on first use, never emptied. */
std::mutex s_substitutions_lock;
std::unordered_map<symbol *, std::string> *s_substitutions;

/* The substitution of the first word of an entered text, or the text. */
std::string substituted(const std::string &word, const std::string &text)
{
    std::lock_guard<std::mutex> lock(s_substitutions_lock);
    if (!s_substitutions)
        return text;
    auto it = s_substitutions->find(gensym(word.c_str()));
    return it == s_substitutions->end() ? text : it->second;
}

const long kClassBoxFlags = 0xE82800;
const long kInstanceBoxFlags = 0x1C802;


atombuf *box_atoms(jnewobj *x) { return x->j_box.b_boxatoms; }

bool first_word_is_patcher(atombuf *ab)
{
    if (!ab || atombuf_count(ab) < 1)
        return false;
    atom *a = atombuf_firstatom(ab);
    return a->a_type == ATOM_SYM && (a->a_w.w_sym == VEK_SYM("p") || a->a_w.w_sym == VEK_SYM("patcher"));
}

/* A comma or semicolon anywhere but last refuses the text. */
bool has_separator(atombuf *ab)
{
    long n = ab ? atombuf_count(ab) : 0;
    atom *av = n ? atombuf_firstatom(ab) : nullptr;
    for (long i = 0; i + 1 < n; i++)
        if (av[i].a_type == ATOM_SEMI || av[i].a_type == ATOM_COMMA)
            return true;
    return false;
}

void *make_placeholder()
{
    void *o = nullptr;
    if (void *qn = VEK_SYM("#N")->thing)
        o = typedmess(qn, VEK_SYM("jbogus"), 0, nullptr);
    if (!object_valid(o))
        o = object_new_typed(VEK_SYM("box"), VEK_SYM("jbogus"), 0, nullptr);
    return o;
}

/* Makes the object the text names through the patcher's class factory. */
void *evaluate_text(jnewobj *x, _jpatcher *p)
{
    atombuf *ab = box_atoms(x);
    void *factory = jpatcher_getclassfactory(p);
    if (!ab || atombuf_count(ab) < 1 || !object_valid(factory))
        return nullptr;
    g_vek_newest = nullptr;
    x->j_box.b_bogus = 1;
    /* A class name that is no method of the factory goes to its "anything"
     * as it is: the typed dispatch would turn "int 5" into the factory's
     * "float" creator, making a float box of an int box. */
    atom *av = atombuf_firstatom(ab);
    long ac = atombuf_count(ab);
    if (ac > 0 && av[ac - 1].a_type == ATOM_SEMI)
        ac--;
    method anything = zgetfn(factory, VEK_SYM("anything"));
    void *result = nullptr;
    if (ac > 0 && av[0].a_type == ATOM_SYM && anything && !class_method(object_class(factory), av[0].a_w.w_sym))
        result = ((void *(*)(void *, symbol *, long, atom *))anything)(factory, av[0].a_w.w_sym, ac - 1, av + 1);
    else
        result = atombuf_eval(ab, 0, nullptr, factory);
    x->j_box.b_bogus = 0;
    /* the factory's answer first: an abstraction leaves the newest object
     * somewhere inside itself */
    void *made = object_valid(result) ? result : (void *)g_vek_newest;
    return object_valid(made) && (void *)made != (void *)x ? made : nullptr;
}

/* An embedded subpatcher is part of its abstraction: it takes the
 * abstraction's arguments for its own "#1"-style arguments. They are only
 * lent to the build and removed after it, so saving never writes them. */
void inherit_arguments(_dictionary *pd, _jpatcher *p)
{
    long argc = 0;
    atom *argv = nullptr;
    if (!p || dictionary_hasentry(pd, VEK_SYM("arguments")) || !object_attr_get(p, VEK_SYM("arguments")) ||
        object_attr_getvalueof(p, VEK_SYM("arguments"), &argc, &argv) != VEK_ERR_NONE)
        return;
    if (argc > 0)
        dictionary_appendatoms(pd, VEK_SYM("arguments"), argc, argv);
    sysmem_freeptr(argv);
}

void make_subpatcher(jnewobj *x, _jpatcher *p, _dictionary *boxdict, symbol *ns)
{
    _dictionary *pd = nullptr;
    bool made = false;
    long n = 0;
    atom *av = nullptr;
    if (boxdict && dictionary_getatoms(boxdict, VEK_SYM("patcher"), &n, &av) == VEK_ERR_NONE && n > 0 &&
        av->a_type == ATOM_OBJ && object_valid(av->a_w.w_obj))
        pd = (_dictionary *)av->a_w.w_obj;
    if (!pd) {
        pd = dictionary_new();
        made = true;
        atom one, zero;
        atom_setlong(&one, 1);
        atom_setlong(&zero, 0);
        dictionary_appendatoms(pd, VEK_SYM("visible"), 1, &one);
        dictionary_appendatoms(pd, VEK_SYM("locked"), 1, &zero);
        if (p->p_subpatcher_template && p->p_subpatcher_template != VEK_SYM("")) {
            atom t;
            atom_setsym(&t, p->p_subpatcher_template);
            dictionary_appendatoms(pd, VEK_SYM("newobj_subpatcher_template"), 1, &t);
        }
    } else {
        atom zero;
        atom_setlong(&zero, 0);
        dictionary_appendatoms(pd, VEK_SYM("vol"), 1, &zero);
    }
    dictionary_appendobject_flags(pd, VEK_SYM("#B"), (object *)x, DICTIONARY_FLAG_NOFREE);
    if (ns != VEK_SYM("box")) {
        atom s;
        atom_setsym(&s, ns);
        dictionary_appendatoms(pd, VEK_SYM("classnamespace"), 1, &s);
    }
    inherit_arguments(pd, p);
    atom d;
    atom_setobj(&d, pd);
    symbol *B = VEK_SYM("#B");
    void *savedB = B->thing;
    B->thing = x;
    g_vek_newest = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &d);
    B->thing = savedB;
    dictionary_deleteentry(pd, VEK_SYM("arguments"));
    dictionary_chuckentry(pd, VEK_SYM("#B"));
    if (made)
        object_free(pd);
}

/* A field made later reads the patcher's setting then. */
void set_margins(jnewobj *x, _jpatcher *p)
{
    object *tf = x->j_box.b_textfield;
    if (!tf)
        return;
    double m = p && p->p_tallnewobj ? 6 : 4;
    double margins[4] = {4, m, 4, m};
    object_attr_setdouble_array(tf, VEK_SYM("textmargins"), 4, margins);
}

/* "preparetextfield": the field of an object box is edited once unlocked
 * and widens the box as the text grows. */
void *jnewobj_preparetextfield(jnewobj *x, object *tf)
{
    set_margins(x, x->j_box.b_patcher);
    object_attr_setchar(tf, VEK_SYM("editwhenunlocked"), 1);
    object_attr_setchar(tf, VEK_SYM("autofixwidth"), 1);
    object_attr_setchar(tf, VEK_SYM("editonclick"), 0);
    object_attr_setchar(tf, VEK_SYM("wantsreturn"), 0);
    return nullptr;
}

/* Evaluates messages an older format saved for the object ("save",
 * "save2"), with the patcher's arguments for its dollar arguments. */
void eval_saved(_dictionary *d, const char *key, _jpatcher *p)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE || n < 1)
        return;
    binbuf *b = binbuf_new();
    if (!b)
        return;
    binbuf_set(b, nullptr, n, av);
    long argc = 0;
    atom *argv = nullptr;
    if (p && object_attr_get(p, VEK_SYM("arguments")))
        object_attr_getvalueof(p, VEK_SYM("arguments"), &argc, &argv);
    binbuf_eval(b, argc, argv, nullptr);
    sysmem_freeptr(argv);
    freeobject(b);
}

/* Sets the object's attributes from a saved dictionary (frozen: and freezes them). */
long set_saved_attributes(object *o, _dictionary *saved, bool frozen)
{
    long n = 0;
    symbol **keys = nullptr;
    t_atom_long enable = 0;
    if (!saved || dictionary_getkeys_ordered(saved, &n, &keys) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++) {
        symbol *key = keys[i];
        if (key == VEK_SYM("parameter_enable")) {
            dictionary_getlong(saved, key, &enable);
            continue;
        }
        if (!object_attr_get(o, key) || (!frozen && object_attr_attr_get(o, key, VEK_SYM("dontsave"))))
            continue;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(saved, key, &ac, &av) != VEK_ERR_NONE)
            continue;
        object_attr_setvalueof(o, key, ac, av);
        if (frozen) {
            atom one;
            atom_setlong(&one, 1);
            object_attr_addattr_atoms(o, key->name, "frozen", VEK_SYM("char"), 0, 1, &one);
            object_attr_addattr_atoms(o, key->name, "freezevalue", VEK_SYM("atom"), 0, ac, av);
        }
    }
    dictionary_freekeys(saved, n, keys);
    return (long)enable;
}

_dictionary *saved_dict(_dictionary *d, const char *key)
{
    object *o = nullptr;
    return dictionary_getdictionary(d, gensym(key), &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

/* Applies saved settings to the attributes of the object (own: of the box). */
void jnewobj_getattrattributes(jnewobj *x, _dictionary *saved, long own)
{
    void *target = own ? (void *)x : (void *)x->j_box.b_object;
    if (!object_valid(target) || !saved)
        return;
    _dictionary *wrap = dictionary_new();
    dictionary_appenddictionary(wrap, VEK_SYM("saved_attribute_attributes"), (object *)object_clone(saved));
    object_process_saved_attr_attributes(target, wrap);
    object_free(wrap);
}

/* Step 8 of creation: the object's saved messages, attributes and settings. */
void restore_saved_state(jnewobj *x, _dictionary *d)
{
    object *o = x->j_box.b_object;
    eval_saved(d, "save2", x->j_box.b_patcher);
    long enable = 0;
    if (_dictionary *saved = saved_dict(d, "saved_object_attributes")) {
        eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 8192, 0, x);
        enable = set_saved_attributes(o, saved, false);
        eventcontext_end(ec);
    }
    if (_dictionary *frozen = saved_dict(d, "frozen_object_attributes"))
        enable = set_saved_attributes(o, frozen, true);
    jnewobj_getattrattributes(x, saved_dict(d, "saved_attribute_attributes"), 0);
    jnewobj_getattrattributes(x, saved_dict(d, "saved_newobj_attribute_attributes"), 1);
    if (enable)
        object_attr_setlong(object_valid(o) ? (void *)o : (void *)x, VEK_SYM("parameter_enable"), 1);
}

/* A class of boxes: its own box class, or a standard box the patcher wraps. */
bool is_interface_class(vekclass *c)
{
    return c && class_nameget(c) != VEK_SYM("jpatcher") && (class_is_ui(c) || jstdbox_wraps(c));
}

/* The user-interface class the text's first word names, null for none. */
vekclass *ui_class_named(atombuf *ab, symbol *ns)
{
    if (!ab || atombuf_count(ab) < 1 || atombuf_firstatom(ab)->a_type != ATOM_SYM || first_word_is_patcher(ab))
        return nullptr;
    vekclass *c = class_findbyname_casefree(ns, atombuf_firstatom(ab)->a_w.w_sym);
    return is_interface_class(c) ? c : nullptr;
}

/* The first two values of one of two keys, under a position key. */
void copy_position(_dictionary *from, _dictionary *to, const char *position, const char *rect)
{
    symbol *key = gensym(position);
    if (dictionary_hasentry(to, key))
        return;
    long n = 0;
    atom *av = nullptr;
    if ((dictionary_getatoms(from, key, &n, &av) == VEK_ERR_NONE && n >= 2) ||
        (dictionary_getatoms(from, gensym(rect), &n, &av) == VEK_ERR_NONE && n >= 2))
        dictionary_appendatoms(to, key, 2, av);
}

/* The box of the user-interface class typed as object box text: the rest
 * of the text become its attributes, the place and identity are the box's. */
_dictionary *ui_box_dictionary(jnewobj *x, _dictionary *d, _jpatcher *p, vekclass *c)
{
    _dictionary *ui = dictionary_new();
    dictionary_appendsym(ui, VEK_SYM("vekclass"), class_nameget(c));
    atombuf *ab = box_atoms(x);
    if (atombuf_count(ab) > 1)
        attr_args_dictionary(ui, (short)(atombuf_count(ab) - 1), atombuf_firstatom(ab) + 1);
    dictionary_appendobject_flags(ui, VEK_SYM("#P"), (object *)p, DICTIONARY_FLAG_NOFREE);
    copy_position(d, ui, "patching_position", "patching_rect");
    copy_position(d, ui, "presentation_position", "presentation_rect");
    for (const char *key : {"id", "varname", "hidden", "orderfront", "orderbefore", "presentation"}) {
        long n = 0;
        atom *av = nullptr;
        if (!dictionary_hasentry(ui, gensym(key)) && dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE)
            dictionary_appendatoms(ui, gensym(key), n, av);
    }
    long n = 0;
    atom *av = nullptr;
    if (!dictionary_hasentry(ui, VEK_SYM("boxtext")) && dictionary_getatoms(d, VEK_SYM("text"), &n, &av) == VEK_ERR_NONE)
        dictionary_appendatoms(ui, VEK_SYM("boxtext"), n, av);
    dictionary_copyunique_defaults(ui, c);
    return ui;
}

/* Frees the object box and makes the user-interface box in its place. */
void *become_ui_box(jnewobj *x, _dictionary *d, _jpatcher *p, vekclass *c)
{
    _dictionary *ui = ui_box_dictionary(x, d, p, c);
    object_free(x);
    atom a, made;
    atom_setobj(&a, ui);
    atom_setobj(&made, nullptr);
    jpatcher_newobject(p, VEK_SYM("newobject"), 1, &a, &made);
    dictionary_chuckentry(ui, VEK_SYM("#P"));
    object_free(ui);
    return atom_getobj(&made);
}

void *jnewobj_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    jnewobj *x = (jnewobj *)object_alloc(s_class);
    if (!x)
        return nullptr;
    long n = 0;
    atom *av = nullptr;
    t_atom_long donewobj = 0;
    if (dictionary_getatoms(d, VEK_SYM("donewobj"), &n, &av) == VEK_ERR_NONE && n > 0)
        donewobj = atom_getlong(av);
    symbol *B = VEK_SYM("#B");
    void *savedB = B->thing;
    B->thing = x;
    symbol *D = VEK_SYM("#D"); /* the saved box, for objects that restore from it */
    void *savedD = D->thing;
    D->thing = d;
    VEK_SYM("##fresh_#B##")->thing = (void *)1;
    bool ok = jbox_new(&x->j_box, kInstanceBoxFlags, argc, argv) == VEK_ERR_NONE;
    _jpatcher *p = ok ? x->j_box.b_patcher : nullptr;
    void *made = nullptr;
    bool placeholder_iolets = false;
    if (ok) {
        symbol *ns = p && p->p_classnamespace ? p->p_classnamespace : VEK_SYM("box");
        t_atom_long noeval = 0;
        if (dictionary_getatoms(d, VEK_SYM("noeval"), &n, &av) == VEK_ERR_NONE && n > 0)
            noeval = atom_getlong(av);
        if (!donewobj)
            g_vek_newest = nullptr;
        atombuf *ab = box_atoms(x);
        vekclass *ui = p && g_jpatcher_loaddepth == 0 ? ui_class_named(ab, ns) : nullptr;
        if (ui) {
            B->thing = savedB;
            D->thing = savedD;
            VEK_SYM("##fresh_#B##")->thing = nullptr;
            return become_ui_box(x, d, p, ui);
        }
        if (!donewobj && first_word_is_patcher(ab) && ns == VEK_SYM("box")) {
            make_subpatcher(x, p, d, ns);
            made = g_vek_newest;
        } else if (!donewobj && dictionary_hasentry(d, VEK_SYM("save"))) {
            eval_saved(d, "save", p);
            made = g_vek_newest;
            if (!made) {
                made = make_placeholder();
                x->j_box.b_bogus = 1;
            }
        } else if (!donewobj) {
            if (ab && has_separator(ab))
                object_error(x, "object box has comma or semicolon");
            else if (noeval || !ab || atombuf_count(ab) == 0) {
                made = make_placeholder();
                placeholder_iolets = true;
            } else {
                made = evaluate_text(x, p);
                if (!made) {
                    made = make_placeholder();
                    x->j_box.b_bogus = 1;
                }
            }
        } else {
            made = g_vek_newest;
            if (!made) {
                made = make_placeholder();
                x->j_box.b_bogus = 1;
            }
        }
        if (object_valid(made) && (void *)made != (void *)x && !patcher_is(made) &&
            is_interface_class(object_class(made))) {
            /* typed or loaded text made an interface object: the box becomes
             * a box of that class whatever the load depth; an object of an
             * interface class the text does not name stays a placeholder */
            object_free(made);
            made = nullptr;
            g_vek_newest = nullptr;
            if (vekclass *again = ui_class_named(ab, ns)) {
                B->thing = savedB;
                D->thing = savedD;
                VEK_SYM("##fresh_#B##")->thing = nullptr;
                return become_ui_box(x, d, p, again);
            }
            made = make_placeholder();
            x->j_box.b_bogus = 1;
        }
        if (object_valid(made)) {
            jbox_setinlet(&x->j_box, made);
            void *held = nullptr;
            if (object_obex_lookup(made, VEK_SYM("#B"), &held) != VEK_ERR_NONE || held != x) {
                object_obex_chuck(made, VEK_SYM("#B"));
                object_obex_storeflags(made, VEK_SYM("#B"), x, OBEX_STORE_REFERENCE);
            }
            void *op = nullptr;
            if (object_obex_lookup(made, VEK_SYM("#P"), &op) != VEK_ERR_NONE)
                object_obex_storeflags(made, VEK_SYM("#P"), p, OBEX_STORE_REFERENCE);
            if (placeholder_iolets) {
                jbogus_makeinlet(x, 0);
                jbogus_makeoutlet(x, 0);
                jbox_io(&x->j_box);
            }
            g_vek_newest = nullptr;
        }
    }
    if (ok && object_valid(x->j_box.b_object))
        restore_saved_state(x, d);
    jbox_apply_own_attributes(&x->j_box, d);
    if (patcher_is(made) && first_word_is_patcher(box_atoms(x)))
        atombuf_eval(box_atoms(x), 0, nullptr, made);
    B->thing = savedB;
    D->thing = savedD;
    VEK_SYM("##fresh_#B##")->thing = nullptr;
    if (!ok) {
        object_free(x);
        return nullptr;
    }
    jbox_textatoms_share(&x->j_box);
    jbox_ready(&x->j_box);
    return x;
}

t_vek_err jnewobj_getbgcolor(jnewobj *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    const _jrgba *fill = jbox_rarefields(&x->j_box).objectfill;
    jrgba_to_atoms(fill ? fill : &kWhite, *av);
    *ac = 4;
    return VEK_ERR_NONE;
}

/* As a stored array takes them: the first values given replace as many. */
t_vek_err jnewobj_setbgcolor(jnewobj *x, void *, long ac, atom *av)
{
    if (ac < 0 || (ac && !av))
        return VEK_ERR_INVALID_PTR;
    _jrgba *fill = jbox_rarefields(&x->j_box).objectfill;
    _jrgba c = fill ? *fill : kWhite;
    double *parts[4] = {&c.red, &c.green, &c.blue, &c.alpha};
    for (long i = 0; i < ac && i < 4; i++)
        *parts[i] = atom_getfloat(av + i);
    if (!fill && jrgba_compare(&c, &kWhite))
        return VEK_ERR_NONE;
    if (!fill) {
        jbox_rare *r = jbox_rarefields_make(&x->j_box);
        if (!r || !(r->objectfill = (_jrgba *)sysmem_newptr(sizeof(_jrgba))))
            return VEK_ERR_OUT_OF_MEMORY;
        fill = r->objectfill;
    }
    *fill = c;
    return VEK_ERR_NONE;
}

void jnewobj_free(jnewobj *x)
{
    jbox_notifyfree(&x->j_box);
    object *o = x->j_box.b_object;
    jpatcher_boxobject_changing(&x->j_box);
    x->j_box.b_object = nullptr;
    x->j_box.b_ob.o_inlet = nullptr;
    x->j_box.b_ob.o_outlet = nullptr;
    if (object_valid(o) && (void *)o != (void *)x)
        object_free_ofbox(o, x); /* one retained elsewhere forgets this box */
    jbox_free(&x->j_box);
}

/* Appends a box attribute's value under its name. */
void append_attr(jnewobj *x, _dictionary *d, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &n, &av) == VEK_ERR_NONE && n > 0)
        dictionary_appendatoms(d, gensym(name), n, av);
    sysmem_freeptr(av);
}

bool attr_is_empty(jnewobj *x, const char *name)
{
    symbol *s = object_attr_getsym(x, gensym(name));
    return !s || s == VEK_SYM("");
}

/* What the replacing object box takes over: place, look and identity. */
void append_look(jnewobj *x, _dictionary *d)
{
    append_attr(x, d, "patching_rect");
    if (x->j_box.b_presentation)
        append_attr(x, d, "presentation_rect");
    dictionary_appendlong(d, VEK_SYM("linecount"), -1);
    dictionary_appendlong(d, VEK_SYM("presentation_linecount"), -1);
    for (const char *name : {"fontname", "fontsize", "fontface", "textjustification", "color", "bgcolor", "textcolor",
                             "style"})
        if (!jbox_isdefaultattribute(x, gensym(name)))
            append_attr(x, d, name);
    for (const char *name : {"background", "hidden", "ignoreclick"})
        append_attr(x, d, name);
    for (const char *name : {"varname", "annotation", "hint"})
        if (!attr_is_empty(x, name))
            append_attr(x, d, name);
}

/* "enter": the user finished typing into the box. */
void jnewobj_enter(jnewobj *x)
{
    object *tf = jbox_textfield(&x->j_box);
    if (!tf) {
        object_error(x, "jnewobj_enter: no textfield!");
        return;
    }
    char *textptr = nullptr;
    object_method(tf, VEK_SYM("gettextptr"), &textptr, nullptr);
    if (!textptr) {
        object_error(x, "jnewobj_enter: textPtr is NULL!");
        return;
    }
    if (!*textptr && !x->j_box.b_object)
        return;
    std::string text(textptr, strnlen(textptr, 1023));
    if (!text.empty()) {
        /* offered again when the next box is typed */
        interface_userhistory_add(VEK_SYM("newobj"), gensym(text.c_str()), VEK_SYM("object"), gensym(""));
        _jpatcher *p = x->j_box.b_patcher;
        interface_objectcollection_addtext(p && p->p_classnamespace ? p->p_classnamespace : VEK_SYM("box"),
                                           VEK_SYM("newobj"), VEK_SYM("recent"), gensym(text.c_str()));
    }
    size_t end = text.find_first_of(" \t\r\n");
    std::string word = text.substr(0, end);
    object *o = x->j_box.b_object;
    bool patcherword = word == "p" || word == "patcher";
    bool retype = false;
    if (object_valid(o)) {
        vekclass *c = object_class(o);
        if ((class_getflags(c) & CLASS_FLAG_RETYPEABLE) && word == object_classname(o)->name) {
            method noretype = zgetfn(o, VEK_SYM("noretype"));
            retype = !noretype || !((t_ptr_int(*)(void *, const char *))noretype)(o, textptr);
        }
        if (!retype && patcherword && first_word_is_patcher(box_atoms(x)))
            retype = true;
    }
    if (retype) {
        if (object_attr_get(x, VEK_SYM("frozen_text"))) {
            void *frozen = object_attr_getobj(x, VEK_SYM("frozen_text"));
            object_deleteattr(x, VEK_SYM("frozen_text"));
            if (object_valid(frozen))
                object_free(frozen);
        }
        jbox_textatoms_set(&x->j_box, text.c_str(), (long)text.size(), 3);
        atombuf_eval(box_atoms(x), 0, nullptr, o);
        return;
    }
    /* another class: the patcher replaces this box by one made from the text */
    _dictionary *box = dictionary_new();
    atom a;
    atom_setsym(&a, VEK_SYM("newobj"));
    dictionary_appendatoms(box, VEK_SYM("vekclass"), 1, &a);
    vekclass *named = class_findbyname_casefree(VEK_SYM("box"), gensym(word.c_str()));
    if (patcherword || !is_interface_class(named))
        append_look(x, box);
    else
        append_attr(x, box, "patching_rect");
    atom_setsym(&a, gensym(substituted(word, text).c_str()));
    dictionary_appendatoms(box, VEK_SYM("text"), 1, &a);
    _dictionary *entry = dictionary_new(), *wrap = dictionary_new();
    dictionary_appenddictionary(entry, VEK_SYM("box"), (object *)box);
    atom_setobj(&a, entry);
    dictionary_appendatoms(wrap, VEK_SYM("boxes"), 1, &a);
    jbox_swapme(&x->j_box, wrap);
    object_free(wrap);
}

/* The object's part of the box record: its saved messages, its own
 * entries (a subpatcher's document), its saved and frozen attributes and
 * the saved settings of its attributes and of the box's. */
void jnewobj_jsave(jnewobj *x, _dictionary *d)
{
    object *o = x->j_box.b_object;
    if (!object_valid(o) || (void *)o == (void *)x || !d)
        return;
    if (patcher_is(o) && !first_word_is_patcher(box_atoms(x)))
        return;
    if (method save = zgetfn(o, VEK_SYM("save"))) {
        binbuf *b = binbuf_new();
        ((void *(*)(void *, binbuf *))save)(o, b);
        long n = 0;
        atom *av = nullptr;
        binbuf_getatoms(b, &n, &av);
        if (n > 0)
            dictionary_appendatoms(d, VEK_SYM("save"), n, av);
        sysmem_freeptr(av);
        freeobject(b);
    }
    if (method save2 = zgetfn(o, VEK_SYM("save2"))) {
        binbuf *b = binbuf_new();
        ((void *(*)(void *, binbuf *))save2)(o, b);
        long n = 0;
        atom *av = nullptr;
        binbuf_getatoms(b, &n, &av);
        if (n > 0)
            dictionary_appendatoms(d, VEK_SYM("save2"), n, av);
        sysmem_freeptr(av);
        freeobject(b);
    }
    if (method append = zgetfn(o, VEK_SYM("appendtodictionary")))
        ((void *(*)(void *, _dictionary *))append)(o, d);
    if (!patcher_is(o)) {
        object_appendobjectattributes(o, d, VEK_SYM("save"), 0, VEK_SYM("saved_object_attributes"));
        object_appendobjectattributes(o, d, VEK_SYM("save"), 1, VEK_SYM("frozen_object_attributes"));
    }
    /* the box's own settings were written under the common key: they move to
     * the object box's key, and the object's take the common one */
    object *boxsettings = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("saved_attribute_attributes"), &boxsettings) == VEK_ERR_NONE && boxsettings) {
        dictionary_chuckentry(d, VEK_SYM("saved_attribute_attributes"));
        dictionary_appenddictionary(d, VEK_SYM("saved_newobj_attribute_attributes"), boxsettings);
    }
    if (!patcher_is(o))
        object_append_saved_attr_attributes(o, d);
}

void jnewobj_pupdate(jnewobj *x)
{
    void *frozen = object_attr_get(x, VEK_SYM("frozen_text")) ? object_attr_getobj(x, VEK_SYM("frozen_text")) : nullptr;
    if (object_valid(frozen) && jbox_textfield(&x->j_box))
        textfield_settext(x->j_box.b_textfield, string_getptr((_string *)frozen));
    /* an abstraction's box keeps its patcher: re-making the box here would
     * search the file from the parent's folder, not from where it moved */
    if (!object_valid(frozen) && patcher_is(x->j_box.b_object) && !first_word_is_patcher(box_atoms(x)))
        return;
    jnewobj_enter(x);
}

void jnewobj_postname(jnewobj *x, symbol **out)
{
    if (!out)
        return;
    if (x->j_box.b_bogus) {
        atombuf *ab = box_atoms(x);
        atom *first = ab && atombuf_count(ab) > 0 ? atombuf_firstatom(ab) : nullptr;
        *out = first && first->a_type == ATOM_SYM ? first->a_w.w_sym : VEK_SYM("");
    } else
        *out = x->j_box.b_object ? object_classname(x->j_box.b_object) : VEK_SYM("");
}

void jnewobj_updatetextmargins(jnewobj *x, _jpatcher *p) { set_margins(x, p); }

void *jnewobj_mousedoubleclick(jnewobj *x, void *, _pt *pt, long modifiers)
{
    object *o = x->j_box.b_object;
    if (!object_valid(o))
        return nullptr;
    if (method m = zgetfn(o, VEK_SYM("dblclick")))
        return ((void *(*)(void *))m)(o);
    if (method m = zgetfn(o, VEK_SYM("mousedoubleclick")))
        return ((void *(*)(void *, _pt *, long))m)(o, pt, modifiers);
    return nullptr;
}

void jnewobj_preset(jnewobj *) {}
void *jnewobj_getimage(jnewobj *) { return nullptr; }
void jnewobj_setimage(jnewobj *) {}

struct bogus {
    object ob;
};

void *bogus_new(symbol *, long, atom *) { return object_alloc(s_bogusclass); }

/* A placeholder takes every message and does nothing with it, so its first
 * inlet (the object itself) takes a cord of any kind, as its others do. */
void bogus_anything(bogus *, symbol *, long, atom *) {}

} // namespace

VEK_BEGIN_C

void jbogus_placeholder_initclass(void)
{
    vek_once([] {
        s_bogusclass = class_new("jbogus", (method)bogus_new, nullptr, sizeof(bogus), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_bogusclass, (method)bogus_anything, "anything", ATOM_GIMME, 0);
        class_register(VEK_SYM("box"), s_bogusclass);
    });
}

void jnewobj_initclass(void)
{
    vek_once([] {
        textfield_initclass();
        jbogus_placeholder_initclass();
        vekclass *c = class_new("newobj", (method)jnewobj_new, (method)jnewobj_free, sizeof(jnewobj), nullptr,
                                ATOM_GIMME, 0);
        class_setflags(c, CLASS_FLAG_BOX);
        jbox_initclass(c, kClassBoxFlags);
        class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 100. 0.");
        class_addattr(c, attr_offset_array_new("bgcolor", VEK_SYM("float64"), 4, 0, (method)jnewobj_getbgcolor,
                                               (method)jnewobj_setbgcolor, -1, 0));
        class_attr_addattr_parse(c, "bgcolor", "save", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, "bgcolor", "paint", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, "bgcolor", "style", VEK_SYM("symbol"), 0, "rgba");
        /* without the style system the box's colours stand at these */
        class_attr_addattr_parse(c, "bgcolor", "default", VEK_SYM("atom"), 0, "1. 1. 1. 1.");
        class_attr_addattr_parse(c, "bgcolor", "legacydefault", VEK_SYM("atom"), 0, "1. 1. 1. 1.");
        class_attr_addattr_parse(c, "color", "default", VEK_SYM("atom"), 0, "1. 1. 1. 1.");
        class_addmethod(c, (method)jnewobj_enter, "enter", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_pupdate, "pupdate", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_jsave, "jsave", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_mousedoubleclick, "mousedoubleclick", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_postname, "postname", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_updatetextmargins, "updatetextmargins", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_preparetextfield, "preparetextfield", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_preset, "preset", 0);
        class_addmethod(c, (method)jnewobj_getimage, "getimage", ATOM_CANT, 0);
        class_addmethod(c, (method)jnewobj_setimage, "setimage", ATOM_CANT, 0);
        class_alias(c, VEK_SYM("newex"));
        class_extensions_run(&newobj_extensions, c);   /* the style layer declares the box's style attributes */
        class_register(VEK_SYM("box"), c);
        s_class = c;
    });
}

void substitute_set(symbol *word, long argc, const atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (!word || argc < 1 || atom_gettext(argc, argv, &size, &text, 0) != VEK_ERR_NONE || !text)
        return;
    if (*text) {
        std::lock_guard<std::mutex> lock(s_substitutions_lock);
        if (!s_substitutions)
            s_substitutions = new std::unordered_map<symbol *, std::string>;
        (*s_substitutions)[word] = text;
    }
    sysmem_freeptr(text);
}

long patcher_boxname(void *, void *box, symbol **out)
{
    if (!box || !out)
        return -1;
    *out = jbox_varname((_jbox *)box);
    return 0;
}

VEK_END_C
