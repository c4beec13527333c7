/* universal: one message to every object of a class in its patcher, and
 * with "descend" in every subpatcher below it too, in box order. "anything"
 * names the class by its selector and sends the atoms; "send" takes the
 * class name as its first atom. The class name "anything" matches every
 * object. While one delivery runs, the broadcaster reaches nobody: a
 * message sent back into it meanwhile is dropped. */
#include "kernel/vek.h"
#include "kernel/methodclass.h"

#include <cstddef>
#include <cstdio>

namespace {

struct t_universal {
    object ob;
    object *patcher;
    char descend;
    char busy;
};

vekclass *s_class;

/* How the objects of one class take a delivery. */
enum t_call : char {
    CALL_NONE,    /* not reached, or a method that takes no typed message */
    CALL_GENERAL, /* the general dispatch (no entry: an attribute setter; other argument types) */
    CALL_GIMME,
    CALL_LONG,
    CALL_FLOAT,
};

/* What one class answers a delivery: how its objects take it and the
 * entry its method tables hold for the selector; small: its objects have
 * the small header. */
struct t_classentry {
    vekclass *c;
    t_call call;
    char small;
    method fn;
};

/* One delivery: the class to match (null: every object) and the message,
 * its selector picked once from the first atom's kind; the entries of the
 * classes met, by class, so that the objects of one class cost one lookup,
 * and the entry of the last object's class, which the next is checked
 * against in place. */
struct t_broadcast {
    symbol *classname;
    symbol *selector;
    long argc;
    const atom *argv;
    char number; /* ATOM_LONG or ATOM_FLOAT: the message is that one number; else 0 */
    t_classentry seen[16];
    const t_classentry *last;
};

messlist *class_entry(vekclass *c, symbol *sel)
{
    for (; c; c = class_superclass(c))
        if (messlist *m = class_mess(c, sel))
            return m;
    return nullptr;
}

/* How the entry a class holds takes the message, called as the general
 * dispatch calls it. */
t_call call_of(const t_broadcast *b, const messlist *m)
{
    if (!m)
        return CALL_GENERAL;
    const char *types = m->m_type;
    if (types[0] == ATOM_GIMME)
        return CALL_GIMME;
    if (types[0] == ATOM_CANT)
        return CALL_NONE;
    if (b->number && types[0] == b->number && types[1] == 0)
        return b->number == ATOM_LONG ? CALL_LONG : CALL_FLOAT;
    return CALL_GENERAL;
}

const t_classentry &entry_of(t_broadcast *b, vekclass *c, object *o)
{
    t_classentry &e = b->seen[((t_ptr_uint)c >> 4) % (sizeof b->seen / sizeof b->seen[0])];
    if (e.c != c) {
        e.c = c;
        e.call = CALL_NONE;
        e.small = (class_getflags(c) & CLASS_FLAG_SMALLHEADER) != 0;
        e.fn = nullptr;
        if (!b->classname || object_classname(o) == b->classname) {
            const messlist *m = class_entry(c, b->selector);
            e.call = call_of(b, m);
            e.fn = m ? m->m_fun : nullptr;
        }
    }
    return e;
}

long visit(void *context, void *item)
{
    t_broadcast *b = (t_broadcast *)context;
    object *o = (object *)item;
    if (!o)
        return 0;
    t_call call = CALL_GENERAL;
    method fn = nullptr;
    if (vekclass *c = b->last ? object_methodclass_after(o, b->last->c, b->last->small) : object_methodclass(o)) {
        if (!b->last || b->last->c != c)
            b->last = &entry_of(b, c, o);
        call = b->last->call;
        fn = b->last->fn;
    } else if (b->classname && object_classname(o) != b->classname)
        return 0;
    switch (call) {
    case CALL_NONE:
        break;
    case CALL_GIMME:
        ((void *(*)(void *, symbol *, long, const atom *))fn)(o, b->selector, b->argc, b->argv);
        break;
    case CALL_LONG:
        ((void *(*)(void *, t_atom_long))fn)(o, b->argv->a_w.w_long);
        break;
    case CALL_FLOAT:
        ((void *(*)(void *, double))fn)(o, b->argv->a_w.w_float);
        break;
    case CALL_GENERAL:
        object_method_typed(o, b->selector, b->argc, b->argv, nullptr);
        break;
    }
    return 0;
}

/* The walk's runs: each object in turn while the patcher's boxes stay as
 * they were; an object of the last class met that takes one integer is
 * called straight. */
long visit_run(void *context, void *item)
{
    t_broadcast *b = (t_broadcast *)context;
    const vek_iterate_run *r = (const vek_iterate_run *)item;
    while (!*r->held) {
        long i = *r->at;
        void *o = i < r->end ? r->items[i] : nullptr;
        if (!o)
            break;
        *r->at = i + 1;
        const t_classentry *e = b->last;
        if (__builtin_expect(e && e->call == CALL_LONG && object_methodclass_after(o, e->c, e->small) == e->c, 1))
            ((void *(*)(void *, t_atom_long))e->fn)(o, b->argv->a_w.w_long);
        else
            visit(b, o);
    }
    return 0;
}

void broadcast(t_universal *x, symbol *classname, long argc, const atom *argv)
{
    if (!x->patcher || !classname || argc < 1 || x->busy)
        return;
    t_broadcast b = {classname == gensym("anything") ? nullptr : classname, nullptr, argc, argv, 0, {}, nullptr};
    switch (atom_gettype(argv)) {
    case ATOM_SYM:
        b.selector = atom_getsym(argv);
        b.argc = argc - 1;
        b.argv = argv + 1;
        break;
    case ATOM_FLOAT:
        b.selector = gensym(argc == 1 ? "float" : "list");
        break;
    case ATOM_LONG:
        b.selector = gensym(argc == 1 ? "int" : "list");
        break;
    default:
        return;
    }
    if (b.argc == 1 && (atom_gettype(b.argv) == ATOM_LONG || atom_gettype(b.argv) == ATOM_FLOAT))
        b.number = (char)atom_gettype(b.argv);
    long result = 0;
    x->busy = 1;
    object_method(x->patcher, gensym("iterate"), (void *)visit_run, &b, (void *)(t_ptr_int)(x->descend ? 33 : 32),
                  &result);
    x->busy = 0;
}

void universal_anything(t_universal *x, symbol *s, long argc, atom *argv) { broadcast(x, s, argc, argv); }

void universal_send(t_universal *x, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM)
        broadcast(x, atom_getsym(argv), argc - 1, argv + 1);
}

void universal_nothing(t_universal *) {}

void universal_assist(t_universal *, void *, long io, long, char *text)
{
    if (io == 1)
        std::snprintf(text, 256, "Class Name and Message");
}

void *universal_new(symbol *, long argc, atom *argv)
{
    t_universal *x = (t_universal *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->patcher = (object *)gensym("#P")->thing;
    long plain = attr_args_offset((short)argc, argv);
    if (plain > 0 && atom_gettype(argv) == ATOM_LONG && atom_getlong(argv) != 0)
        x->descend = 1;
    attr_args_process(x, (short)argc, argv);
    return x;
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *c = class_new("universal", (method)universal_new, nullptr, sizeof(t_universal), nullptr, ATOM_GIMME, 0);
    for (const char *quiet : {"bang", "int", "float", "list"})
        class_addmethod(c, (method)universal_nothing, quiet, ATOM_GIMME, 0);
    class_addmethod(c, (method)universal_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)universal_send, "send", ATOM_GIMME, 0);
    class_addmethod(c, (method)universal_assist, "assist", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("descend", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_universal, descend)));
    class_attr_addattr_parse(c, "descend", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, "descend", "label", gensym("symbol"), 0, "s", gensym_tr("Descend into Subpatchers"));
    class_attr_addattr_parse(c, "descend", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "descend", "default", gensym("char"), 0, "0");
    class_setflags(c, CLASS_FLAG_OBJECTMESSAGES);
    class_register(gensym("box"), c);
    s_class = c;
}
