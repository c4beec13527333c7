/* Scripting a patcher: the "script" message and its sub-messages, which
 * make, name, connect, move, hide, replace, duplicate and delete boxes that
 * are addressed by their scripting names.
 *
 * Every sub-message has an argument pattern of exact atom types; a call
 * whose arguments do not start with that pattern, or a sub-message name
 * that is not in the table, does nothing and reports nothing. Names are
 * looked up in the patcher's own name table only, so a script never
 * reaches into a subpatcher. Whatever a sub-message binds or switches on
 * for the duration of a creation ("#P", hidden creation, the new-object
 * log) it puts back before it returns. */
#include "patcher/patcher_private.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {


/* At least as many atoms as types, each of the first of exactly its type. */
bool matches(long argc, const atom *argv, const char *types, long n)
{
    if (argc < n || (n > 0 && !argv))
        return false;
    for (long i = 0; i < n; i++)
        if (argv[i].a_type != types[i])
            return false;
    return true;
}


_jbox *named(_jpatcher *x, const atom *a) { return jpatcher_getnamedbox(x, atom_getsym(a)); }

_rect patching_rect(_jbox *b)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(b, VEK_SYM("patching_rect"), &r);
    return r;
}

void set_patching_rect(_jbox *b, double x, double y, double w, double h)
{
    _rect r = {x, y, w, h};
    jbox_set_rect_for_sym(b, VEK_SYM("patching_rect"), &r);
}

/* Sends the patcher a message that makes a box and answers what it made:
 * the result atom of a method that gives one back, else the method's own
 * return value. */
void *send_creation(_jpatcher *x, symbol *sel, long argc, atom *argv)
{
    messlist *m = class_mess(object_class(x), sel);
    if (m && m->m_type[0] == ATOM_GIMMEBACK) {
        atom result;
        atom_setobj(&result, nullptr);
        object_method_typed(x, sel, argc, argv, &result);
        return result.a_type == ATOM_OBJ ? result.a_w.w_obj : nullptr;
    }
    return typedmess(x, sel, argc, argv);
}

/* The selector a message of atoms goes with: a leading symbol; "int" or
 * "float" for a single number; "list" for two or more atoms starting with
 * a number; none otherwise. */
symbol *message_selector(long argc, const atom *argv)
{
    if (argc < 1 || !argv)
        return nullptr;
    short t = argv[0].a_type;
    if (t == ATOM_SYM)
        return argv[0].a_w.w_sym;
    if (t != ATOM_LONG && t != ATOM_FLOAT)
        return nullptr;
    if (argc >= 2)
        return VEK_SYM("list");
    return t == ATOM_LONG ? VEK_SYM("int") : VEK_SYM("float");
}

/* Arguments of the handlers: the patcher, hidden mode, the atoms after the
 * sub-message name. */
struct call {
    _jpatcher *x;
    bool hidden;
    long argc;
    atom *argv;
};

/* ---- making and naming ---- */

void script_new(const call &c)
{
    _jpatcher *x = c.x;
    symbol *name = atom_getsym(c.argv);
    symbol *P = VEK_SYM("#P");
    void *savedP = P->thing;
    t_atom_long savedhidden = x->p_hiddencreation;
    P->thing = x;
    g_vek_newest = nullptr;
    if (c.hidden)
        x->p_hiddencreation = 1;
    void *made = send_creation(x, atom_getsym(c.argv + 1), c.argc - 2, c.argv + 2);
    if (!made)
        made = g_vek_newest;
    x->p_hiddencreation = savedhidden;
    P->thing = savedP;
    if (!made)
        return;
    if (!object_valid(made)) {
        error("instantiating object via scripting: name=%s", name->name);
        return;
    }
    _jbox *box = jpatcher_getjboxfromobj(x, made);
    if (!box)
        return;
    if (c.hidden)
        jbox_set_hidden(box, 1);
    jpatcher_forceboxname(x, box, name);
}

/* Box text of atoms, in a new string. */
std::string box_text(long argc, const atom *argv)
{
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == VEK_ERR_NONE && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

void script_newobject(const call &c)
{
    std::string text = box_text(c.argc, c.argv);
    if (!text.empty())
        newobject_fromboxtext(c.x, text.c_str());
}

/* "@vekclass newobj @varname N @hidden H [@patching_position X Y] [@text "T"]",
 * at most 4096 bytes; the text is cut to fit and keeps its closing quote.
 * Backslashes are escaped as well as double quotes, so the text the box
 * gets is byte for byte the text of the atoms. */
void script_newdefault(const call &c)
{
    const size_t limit = 4096;
    bool placed = !matches(c.argc, c.argv, "\3\3", 2);
    long first = placed ? 3 : 1;
    char head[1024];
    std::snprintf(head, sizeof head, "@vekclass newobj @varname %s @hidden %d", atom_getsym(c.argv)->name,
                  c.hidden ? 1 : 0);
    std::string desc = head;
    if (placed) {
        std::snprintf(head, sizeof head, " @patching_position %f %f", atom_getfloat(c.argv + 1),
                      atom_getfloat(c.argv + 2));
        desc += head;
    }
    std::string text = box_text(c.argc - first, c.argv + first);
    if (!text.empty()) {
        desc += " @text \"";
        for (char ch : text) {
            size_t need = (ch == '"' || ch == '\\') ? 2 : 1;
            if (desc.size() + need + 1 > limit - 1)
                break;
            if (need == 2)
                desc += '\\';
            desc += ch;
        }
        desc += '"';
    }
    if (desc.size() > limit - 1)
        desc.resize(limit - 1);
    newobject_sprintf(c.x, "%s", desc.c_str());
}

/* The box's text atoms equal the atoms exactly: count, types and values. */
bool same_text(_jbox *b, long argc, const atom *argv)
{
    long n = b->b_boxatoms ? atombuf_count(b->b_boxatoms) : 0;
    if (n != argc)
        return false;
    const atom *mine = n ? atombuf_firstatom(b->b_boxatoms) : nullptr;
    for (long i = 0; i < n; i++)
        if (!atom_equal((atom *)mine + i, (atom *)argv + i))
            return false;
    return true;
}

bool holds_subpatcher(void *o)
{
    long index = 0;
    return object_valid(o) && object_subpatcher(o, &index, nullptr) != nullptr;
}

/* What "class" looks for. */
struct class_search {
    symbol *classname;
    long argc;
    atom *argv;
};

/* What "nth" counts down. */
struct nth_search {
    symbol *classname;
    long n;
};

void script_class(const call &c)
{
    class_search s = {atom_getsym(c.argv + 1), c.argc - 1, c.argv + 1};
    void *found = nullptr;
    linklist_findfirst(c.x->p_boxes, &found, (linklist_test_fn)jpatcher_classintobox_iterfun, &s);
    if (found)
        jpatcher_forceboxname(c.x, (_jbox *)found, atom_getsym(c.argv));
}

void script_nth(const call &c)
{
    if (_jbox *b = jpatcher_nthintobox(c.x, nullptr, c.argv + 1))
        jpatcher_forceboxname(c.x, b, atom_getsym(c.argv));
}

/* ---- cords ---- */

/* The four atoms of a connection between two named boxes, or false when a
 * name is not found. */
bool cord_atoms(_jpatcher *x, const atom *argv, atom out[4], _jbox **src, _jbox **dst)
{
    *src = named(x, argv);
    *dst = named(x, argv + 2);
    if (!*src || !*dst)
        return false;
    atom_setobj(out, *src);
    atom_setlong(out + 1, atom_getlong(argv + 1));
    atom_setobj(out + 2, *dst);
    atom_setlong(out + 3, atom_getlong(argv + 3));
    return true;
}

/* "connect" and "connectcolor": extra is the fifth argument of the
 * connection (-1 a hidden cord, else a colour index), or none. */
void connect_named(const call &c, const atom *extra)
{
    atom av[5];
    _jbox *src, *dst;
    if (!cord_atoms(c.x, c.argv, av, &src, &dst))
        return;
    long outletnum = (long)av[1].a_w.w_long, inletnum = (long)av[3].a_w.w_long;
    if (outletnum < 0 || inletnum < 0 || !jbox_outletcanconnecttoinlet(dst, src, outletnum, inletnum)) {
        if (!jpatcher_getpatchline(c.x, src, outletnum, dst, inletnum))
            post("script connect: can't make connection (%s %d -> %s %d)", atom_getsym(c.argv)->name,
                 (int)outletnum, atom_getsym(c.argv + 2)->name, (int)inletnum);
        return;
    }
    long n = 4;
    if (extra)
        av[n++] = *extra;
    else if (c.hidden)
        atom_setlong(av + n++, -1);
    if (jpatcher_connect(c.x, VEK_SYM("connect"), n, av) == VEK_ERR_NONE && !jbox_getoutlet(src, outletnum))
        error("%s", "script connect: NULL outlet returned");
}

void script_connect(const call &c) { connect_named(c, nullptr); }
void script_connectcolor(const call &c) { connect_named(c, c.argv + 4); }

void script_disconnect(const call &c)
{
    atom av[4];
    _jbox *src, *dst;
    if (cord_atoms(c.x, c.argv, av, &src, &dst) && jpatcher_disconnect(c.x, VEK_SYM("disconnect"), 4, av) != VEK_ERR_NONE)
        error("%s", "script disconnect: connection not found");
}

/* The extra atoms are a message to the cord itself: a selector and its
 * arguments. */
void script_sendpatchline(const call &c)
{
    const long most = 251;
    std::vector<atom> av(4);
    _jbox *src, *dst;
    if (!cord_atoms(c.x, c.argv, av.data(), &src, &dst))
        return;
    long n = c.argc - 4 < most ? c.argc - 4 : most;
    av.insert(av.end(), c.argv + 4, c.argv + 4 + n);
    jpatcher_sendpatchline(c.x, VEK_SYM("sendpatchline"), (long)av.size(), av.data());
}

/* ---- boxes by name ---- */

void script_delete(const call &c)
{
    if (_jbox *b = named(c.x, c.argv)) {
        jbox_set_varname(b, VEK_SYM(""));
        jpatcher_deleteobj(c.x, b);
    }
}

void script_send(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jpatcher_sendmessage(jbox_getobject(b), c.argc - 1, c.argv + 1);
}

void script_sendbox(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jpatcher_sendmessage(b, c.argc - 1, c.argv + 1);
}

void script_move(const call &c)
{
    if (_jbox *b = named(c.x, c.argv)) {
        _rect r = patching_rect(b);
        set_patching_rect(b, (double)atom_getlong(c.argv + 1), (double)atom_getlong(c.argv + 2), r.width, r.height);
    }
}

void script_offset(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jpatcher_movebox(nullptr, b, VEK_SYM("patching_rect"), atom_getlong(c.argv + 1), atom_getlong(c.argv + 2));
}

void script_size(const call &c)
{
    if (_jbox *b = named(c.x, c.argv)) {
        _rect r = patching_rect(b);
        set_patching_rect(b, r.x, r.y, (double)atom_getlong(c.argv + 1), (double)atom_getlong(c.argv + 2));
    }
}

void script_offsetfrom(const call &c)
{
    _jbox *b = named(c.x, c.argv), *other = named(c.x, c.argv + 1);
    if (!b || !other)
        return;
    _rect o = patching_rect(other), r = patching_rect(b);
    double px = o.x + (double)atom_getlong(c.argv + 3), py = o.y + (double)atom_getlong(c.argv + 4);
    if (atom_getlong(c.argv + 2)) {
        px += o.width;
        py += o.height;
    }
    set_patching_rect(b, px, py, r.width, r.height);
}

/* A flag setter of one named box: "hide" and its kin. */
template <t_vek_err (*set)(_jbox *, char), char value>
void script_flag(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        set(b, value);
}

void script_bringtofront(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jbox_bringtofront(b);
}

void script_sendtoback(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jbox_sendtoback(b);
}

void script_background(const call &c)
{
    if (_jbox *b = named(c.x, c.argv))
        jbox_set_background(b, atom_getlong(c.argv + 1) != 0);
}

/* ---- replacing and duplicating ---- */

void script_replace(const call &c) { jpatcher_script_replace(c.x, c.argc, c.argv); }

void script_pastereplace(const call &c)
{
    _jbox *source = named(c.x, c.argv);
    if (!source)
        return;
    _dictionary *fragment = dictionary_new();
    atom a;
    atom_setobj(&a, source);
    jpatcher_appendboxestodictionary(c.x, fragment, 1, &a);
    /* the copies keep the names of the boxes they replace, not the source's */
    long nb = 0;
    atom *boxes = nullptr;
    object *record = nullptr;
    if (dictionary_getatoms(fragment, VEK_SYM("boxes"), &nb, &boxes) == VEK_ERR_NONE && nb > 0 &&
        atomisdictionary(boxes) &&
        dictionary_getdictionary((_dictionary *)boxes[0].a_w.w_obj, VEK_SYM("box"), &record) == VEK_ERR_NONE && record)
        dictionary_deleteentry((_dictionary *)record, VEK_SYM("varname"));
    std::vector<atom> av(1);
    atom_setobj(av.data(), fragment);
    for (long i = 1; i < c.argc; i++)
        if (c.argv[i].a_type == ATOM_SYM) {
            atom_setobj(&a, named(c.x, c.argv + i));
            av.push_back(a);
        }
    if (av.size() > 1)
        jpatcher_replace(c.x, VEK_SYM("replace"), (long)av.size(), av.data());
    object_free(fragment);
}

void script_duplicate(const call &c)
{
    std::vector<atom> boxes;
    for (long i = 0; i < c.argc; i++)
        if (c.argv[i].a_type == ATOM_SYM)
            if (_jbox *b = named(c.x, c.argv + i)) {
                atom a;
                atom_setobj(&a, b);
                boxes.push_back(a);
            }
    void *controller = c.x->p_controller;
    if (boxes.empty() || !object_valid(controller))
        return;
    atom dummy;
    atom_setsym(&dummy, VEK_SYM("dummy"));
    typedmess(controller, VEK_SYM("begintransaction"), 1, &dummy);
    typedmess(controller, VEK_SYM("duplicate"), (long)boxes.size(), boxes.data());
    typedmess(controller, VEK_SYM("canceltransaction"), 0, nullptr);
}

/* ---- the table ---- */

struct submessage {
    const char *name;
    const char *patterns[3]; /* alternatives of atom type codes; null ends the list */
    void (*fn)(const call &);
};

#define S "\3"
#define L "\1"
#define F "\2"

const submessage s_table[] = {
    {"new", {S S}, script_new},
    {"newobject", {S}, script_newobject},
    {"newdefault", {S L L S, S F F S, S S}, script_newdefault},
    {"class", {S S}, script_class},
    {"nth", {S S L}, script_nth},
    {"connect", {S L S L}, script_connect},
    {"connectcolor", {S L S L L}, script_connectcolor},
    {"disconnect", {S L S L}, script_disconnect},
    {"sendpatchline", {S L S L}, script_sendpatchline},
    {"delete", {S}, script_delete},
    {"send", {S}, script_send},
    {"sendbox", {S}, script_sendbox},
    {"move", {S L L}, script_move},
    {"offset", {S L L}, script_offset},
    {"hide", {S}, script_flag<jbox_set_hidden, 1>},
    {"show", {S}, script_flag<jbox_set_hidden, 0>},
    {"ignoreclick", {S}, script_flag<jbox_set_ignoreclick, 1>},
    {"respondtoclick", {S}, script_flag<jbox_set_ignoreclick, 0>},
    {"bringtofront", {S}, script_bringtofront},
    {"sendtoback", {S}, script_sendtoback},
    {"background", {S L}, script_background},
    {"size", {S L L}, script_size},
    {"offsetfrom", {S S L L L}, script_offsetfrom},
    {"replace", {S S}, script_replace},
    {"pastereplace", {S S}, script_pastereplace},
    {"duplicate", {S}, script_duplicate},
};

#undef S
#undef L
#undef F

const submessage *find_submessage(symbol *name)
{
    for (const submessage &m : s_table)
        if (name == gensym(m.name))
            return &m;
    return nullptr;
}

} // namespace

VEK_BEGIN_C

long jpatcher_script_validate_args(long argc, atom *argv, long n, ...)
{
    if (n < 0)
        return 0;
    std::vector<char> types((size_t)n + 1, 0);
    va_list args;
    va_start(args, n);
    for (long i = 0; i < n; i++)
        types[(size_t)i] = (char)va_arg(args, int);
    va_end(args);
    return matches(argc, argv, types.data(), n) ? 1 : 0;
}

void jpatcher_script(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return;
    bool hidden = argv[0].a_w.w_sym == VEK_SYM("hidden");
    if (hidden) {
        argc--, argv++;
        if (argc < 1 || argv[0].a_type != ATOM_SYM)
            return;
    }
    const submessage *m = find_submessage(argv[0].a_w.w_sym);
    if (!m)
        return;
    call c = {x, hidden, argc - 1, argv + 1};
    for (const char *pattern : m->patterns)
        if (pattern && matches(c.argc, c.argv, pattern, (long)std::strlen(pattern))) {
            m->fn(c);
            return;
        }
}

long jpatcher_script_replace(_jpatcher *x, long argc, atom *argv)
{
    if (!patcher_is(x) || !matches(argc, argv, "\3\3", 2))
        return 0;
    _jbox *old = jpatcher_getnamedbox(x, argv[0].a_w.w_sym);
    if (!old)
        return 0;
    symbol *name = jbox_varname(old);
    bool started = !x->p_newobjlog;
    if (started)
        jpatcher_beginlognewobjects(x);
    long before = jpatcher_getnewobjectssize(x);
    symbol *P = VEK_SYM("#P");
    void *savedP = P->thing;
    P->thing = x;
    send_creation(x, argv[1].a_w.w_sym, argc - 2, argv + 2);
    P->thing = savedP;
    long count = 0;
    atom *made = nullptr;
    jpatcher_getnewobjects(x, &count, &made);
    std::vector<atom> boxes;
    for (long i = before; i < count; i++)
        if (jbox_is(atom_getobj(made + i)))
            boxes.push_back(made[i]);
    if (made)
        sysmem_freeptr(made);
    if (!boxes.empty()) {
        _jbox *first = (_jbox *)atom_getobj(boxes.data());
        jbox_set_varname(old, VEK_SYM(""));
        jbox_set_varname(first, name);
        _dictionary *fragment = dictionary_new();
        jpatcher_appendboxestodictionary(x, fragment, (long)boxes.size(), boxes.data());
        jpatcher_deleteobj(x, first);
        atom av[2];
        atom_setobj(av, fragment);
        atom_setobj(av + 1, old);
        jpatcher_replace(x, VEK_SYM("replace"), 2, av);
        object_free(fragment);
    }
    if (started)
        jpatcher_endlognewobjects(x);
    return 0;
}

_jbox *jpatcher_nthintobox(_jpatcher *x, void *, atom *argv)
{
    if (!patcher_is(x) || !argv || argv[0].a_type != ATOM_SYM || argv[1].a_type != ATOM_LONG)
        return nullptr;
    nth_search s = {argv[0].a_w.w_sym, (long)argv[1].a_w.w_long};
    if (s.n < 1)
        return nullptr;
    void *found = nullptr;
    linklist_findfirst(x->p_boxes, &found, (linklist_test_fn)jpatcher_nthintobox_iterfun, &s);
    return (_jbox *)found;
}

long jpatcher_classintobox_iterfun(_jbox *b, void *arg)
{
    class_search *s = (class_search *)arg;
    void *o = b ? jbox_getobject(b) : nullptr;
    if (!object_valid(o) || (object_classname(o) != s->classname && !holds_subpatcher(o)))
        return 0;
    return same_text(b, s->argc, s->argv) ? 1 : 0;
}

long jpatcher_nthintobox_iterfun(_jbox *b, void *arg)
{
    nth_search *s = (nth_search *)arg;
    void *o = b ? jbox_getobject(b) : nullptr;
    return object_valid(o) && object_classname(o) == s->classname && --s->n == 0 ? 1 : 0;
}

void jpatcher_movebox(void *, _jbox *box, symbol *rectname, t_atom_long dx, t_atom_long dy)
{
    if (!jbox_is(box) || !rectname)
        return;
    _rect r = {0, 0, 0, 0};
    if (jbox_get_rect_for_sym(box, rectname, &r) != VEK_ERR_NONE)
        return;
    r.x += (double)dx;
    r.y += (double)dy;
    jbox_set_rect_for_sym(box, rectname, &r);
}

void jpatcher_sendmessage(void *o, long argc, atom *argv)
{
    symbol *sel = object_valid(o) ? message_selector(argc, argv) : nullptr;
    if (!sel)
        return;
    if (argv[0].a_type == ATOM_SYM)
        typedmess(o, sel, argc - 1, argv + 1);
    else
        typedmess(o, sel, argc, argv);
}

long jpatcher_call_object_method_typed(void *o, jpatcher_typedmessage *m)
{
    if (object_valid(o) && m && m->sel)
        object_method_typed(o, m->sel, m->argc, m->argv, nullptr);
    return 0;
}

VEK_END_C

void jpatcher_script_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_script, "script", ATOM_GIMME, 0);
}
