/* universal: one message to every object of a class in its patcher, and
 * with "descend" in every subpatcher below it too, in box order. "anything"
 * names the class by its selector and sends the atoms; "send" takes the
 * class name as its first atom. The class name "anything" matches every
 * object. While one delivery runs, the broadcaster reaches nobody: a
 * message sent back into it meanwhile is dropped. */
#include "kernel/vek.h"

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

/* One delivery: the class to match (null: every object) and the message,
 * its selector picked once from the first atom's kind. */
struct t_broadcast {
    t_universal *x;
    symbol *classname;
    symbol *selector;
    long argc;
    const atom *argv;
};

long visit(void *context, void *item)
{
    t_broadcast *b = (t_broadcast *)context;
    t_universal *x = b->x;
    object *o = (object *)item;
    if (x->busy || !o)
        return 0;
    if (b->classname && object_classname(o) != b->classname)
        return 0;
    x->busy = 1;
    object_method_typed(o, b->selector, b->argc, b->argv, nullptr);
    x->busy = 0;
    return 0;
}

void broadcast(t_universal *x, symbol *classname, long argc, const atom *argv)
{
    if (!x->patcher || !classname || argc < 1)
        return;
    t_broadcast b = {x, classname == gensym("anything") ? nullptr : classname, nullptr, argc, argv};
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
    long result = 0;
    object_method(x->patcher, gensym("iterate"), (void *)visit, &b, (void *)(t_ptr_int)(x->descend ? 1 : 0),
                  &result);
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
