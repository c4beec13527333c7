/* value: a message stored under a name, shared by every value box of that
 * name. The store is the name's hub (send.h), which guards it, so boxes on
 * different schedulers may store and read it at once; a bang sends a copy
 * taken under the hub's lock, never the shared atoms themselves. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <vector>

namespace {

using namespace vekobj;

constexpr long VALUE_INLINE = 16; /* atoms a bang copies without allocating */

struct t_value {
    object ob;
    outlet *out;
    _through *hub;
};

vekclass *s_value_class;

void value_bang(t_value *x)
{
    atom buf[VALUE_INLINE];
    atom *heap = nullptr;
    long n = through_getvalue(x->hub, buf, VALUE_INLINE, &heap);
    if (n > 0)
        outlet_message(x->out, n, heap ? heap : buf);
    sysmem_freeptr(heap);
}

void value_int(t_value *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    through_setvalue(x->hub, 1, &a);
}

void value_float(t_value *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    through_setvalue(x->hub, 1, &a);
}

void value_list(t_value *x, symbol *, long argc, atom *argv)
{
    through_setvalue(x->hub, argc, argv);
}

/* "symbol" s and any other message: the selector first, then the atoms. */
void value_anything(t_value *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> all((size_t)argc + 1);
    atom_setsym(&all[0], s);
    for (long i = 0; i < argc; i++)
        all[(size_t)i + 1] = argv[i];
    through_setvalue(x->hub, argc + 1, all.data());
}

void value_dblclick(t_value *x)
{
    if (vek_target_flags_get() & (VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2))
        object_method(x->hub, VEK_SYM("dblclick"));
}

void value_assist(t_value *x, void *, long kind, long, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "int or float Sets Value, bang Causes Output");
    else
        assist(text, "Value Shared by All value %s Objects", through_name(x->hub)->name);
}

void *value_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_SYM) {
        object_error(newbox(), "value: new: missing or bad arguments");
        return nullptr;
    }
    t_value *x = (t_value *)object_alloc(s_value_class);
    if (!x)
        return nullptr;
    x->hub = through_new(argv[0].a_w.w_sym);
    if (!x->hub) {
        object_free(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    if (argc > 1)
        through_setvalue(x->hub, argc - 1, argv + 1);
    return x;
}

void value_free(t_value *x)
{
    through_detach(x->hub);
}

} // namespace

VEK_BEGIN_C

void value_initclass(void)
{
    if (s_value_class)
        return;
    through_initclass();
    vekclass *c = class_new("value", (method)value_new, (method)value_free, sizeof(t_value), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)value_bang, "bang", 0);
    class_addmethod(c, (method)value_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)value_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)value_anything, "symbol", ATOM_GIMME, 0);
    class_addmethod(c, (method)value_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)value_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)value_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)value_assist, "assist", ATOM_CANT, 0);
    static const char *const aliases[] = {"v", nullptr};
    register_box(c, aliases);
    s_value_class = c;
}

VEK_END_C
