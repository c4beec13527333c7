/* pack (alias "list"): one element per inlet, each of a type fixed at
 * creation; anything at the left inlet sends the whole list.
 *
 * Every store converts to the element's own type, so the element array
 * always holds exactly the types it was made with and can be sent as it
 * is. */
#include "objects/common.h"

namespace {

using namespace vekobj;

// Collects values that arrive at separate inlets into one array of atoms and sends them on as a
// single message. The creation arguments fix the number of elements and their types; the message
// methods find the receiving inlet, convert values into the elements from there on, and send when
// that inlet is the left one. "set" stores without sending, while "send", "nth" and "preset" read
// the elements without changing them.
struct t_pack {
    object ob;
    outlet *out;
    short count;
    // The proxies made in pack_new are given this field's address; inlet_of takes it to tell which
    // inlet a message came in at.
    long inletnum;
    atom *elems;
};

vekclass *s_pack_class;

void store(atom *elem, const atom *value)
{
    // The element's type decides, not the incoming one: 3.9 into an int element is cut to 3, 5
    // into a float element becomes 5.0, and a symbol into either becomes 0. An element of a type
    // not listed here stays as it was created.
    switch (elem->a_type) {
    case ATOM_LONG:
        elem->a_w.w_long = value->a_type == ATOM_LONG    ? value->a_w.w_long
                           : value->a_type == ATOM_FLOAT ? (t_atom_long)value->a_w.w_float
                                                         : 0;
        break;
    case ATOM_FLOAT:
        elem->a_w.w_float = value->a_type == ATOM_FLOAT  ? value->a_w.w_float
                            : value->a_type == ATOM_LONG ? (double)value->a_w.w_long
                                                         : 0.0;
        break;
    case ATOM_SYM:
        elem->a_w.w_sym = value->a_type == ATOM_SYM ? value->a_w.w_sym : VEK_SYM("");
        break;
    default:
        break;
    }
}

void send_list(t_pack *x)
{
    // A leading symbol travels as the message's selector: the elements foo 1 2 go out as foo with
    // the arguments 1 2, while 5 1 2 goes out as a list of three.
    if (x->elems[0].a_type == ATOM_SYM)
        outlet_anything(x->out, x->elems[0].a_w.w_sym, x->count - 1, x->elems + 1);
    else
        outlet_list(x->out, nullptr, x->count, x->elems);
}

/* Stores from the receiving inlet's element on; true when that is the left inlet. */
bool store_from(t_pack *x, long argc, const atom *argv)
{
    long first = inlet_of(x, x->inletnum);
    // Surplus atoms are dropped, and elements past the last atom keep their value. With three
    // elements, 7 8 9 at inlet 1 stores 7 and 8 in the last two, drops 9 and answers false.
    for (long i = 0; i < argc && first + i < x->count; i++)
        store(x->elems + first + i, argv + i);
    return first == 0;
}

void pack_bang(t_pack *x)
{
    if (inlet_of(x, x->inletnum) == 0)
        send_list(x);
}

void pack_one(t_pack *x, const atom *a)
{
    if (store_from(x, 1, a))
        send_list(x);
}

/* A number into the receiving inlet's element, stored as store would. */
void store_long(atom *elem, t_atom_long n)
{
    if (elem->a_type == ATOM_LONG)
        elem->a_w.w_long = n;
    else if (elem->a_type == ATOM_FLOAT)
        elem->a_w.w_float = (double)n;
    else if (elem->a_type == ATOM_SYM)
        elem->a_w.w_sym = VEK_SYM("");
}

void store_double(atom *elem, double f)
{
    if (elem->a_type == ATOM_LONG)
        elem->a_w.w_long = (t_atom_long)f;
    else if (elem->a_type == ATOM_FLOAT)
        elem->a_w.w_float = f;
    else if (elem->a_type == ATOM_SYM)
        elem->a_w.w_sym = VEK_SYM("");
}

void pack_int(t_pack *x, t_atom_long n)
{
    long first = inlet_of(x, x->inletnum);
    if (first < x->count)
        store_long(x->elems + first, n);
    if (first == 0)
        send_list(x);
}

void pack_float(t_pack *x, double f)
{
    long first = inlet_of(x, x->inletnum);
    if (first < x->count)
        store_double(x->elems + first, f);
    if (first == 0)
        send_list(x);
}

void pack_symbol(t_pack *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    pack_one(x, &a);
}

void pack_list(t_pack *x, symbol *, long argc, atom *argv)
{
    if (store_from(x, argc, argv))
        send_list(x);
}

void pack_set(t_pack *x, symbol *, long argc, atom *argv)
{
    // Ignoring the answer is what keeps a "set" at the left inlet from sending.
    store_from(x, argc, argv);
}

void pack_anything(t_pack *x, symbol *s, long argc, atom *argv)
{
    // Without this test the word list itself would be stored as the first value.
    if (s == VEK_SYM("list"))
        return pack_list(x, s, argc, argv);
    long first = inlet_of(x, x->inletnum);
    atom head;
    atom_setsym(&head, s);
    // The selector counts as the first value and the arguments follow it. In a pack of three ints,
    // foo 1 2 at the left inlet stores 0 1 2, since a symbol converts to 0.
    store(x->elems + first, &head);
    for (long i = 0; i < argc && first + 1 + i < x->count; i++)
        store(x->elems + first + 1 + i, argv + i);
    if (first == 0)
        send_list(x);
}

void pack_send(t_pack *x, symbol *, long argc, atom *argv)
{
    void *target = send_target(x, argc, argv);
    if (!target || inlet_of(x, x->inletnum) != 0)
        return;
    if (x->elems[0].a_type == ATOM_SYM)
        typedmess(target, x->elems[0].a_w.w_sym, x->count - 1, x->elems + 1);
    else
        typedmess(target, VEK_SYM("list"), x->count, x->elems);
}

void pack_nth(t_pack *x, t_atom_long n)
{
    // n counts from 1, so nth 2 on 10 20 30 sends 20; a number outside 1 to count sends nothing.
    if (n < 1 || n > x->count)
        return;
    const atom *e = x->elems + n - 1;
    if (e->a_type == ATOM_SYM)
        outlet_anything(x->out, e->a_w.w_sym, 0, nullptr);
    else
        outlet_atoms(x->out, 1, e);
}

void pack_preset(t_pack *x)
{
    binbuf *b = (binbuf *)VEK_SYM("_preset")->thing;
    if (!b)
        return;
    atom *av = (atom *)sysmem_newptr((x->count + 3) * (long)sizeof(atom));
    if (!av)
        return;
    // Three atoms go ahead of the elements, hence count + 3 above: the object, its class name and
    // the word list, so the record reads as a list message holding the present values.
    atom_setobj(av, x);
    atom_setsym(av + 1, object_classname(x));
    atom_setsym(av + 2, VEK_SYM("list"));
    atom_copy(x->count, x->elems, av + 3);
    binbuf_insert(b, nullptr, x->count + 3, av);
    sysmem_freeptr(av);
}

const char *type_name(const atom *a)
{
    switch (a->a_type) {
    case ATOM_LONG: return "int";
    case ATOM_FLOAT: return "float";
    case ATOM_SYM: return "symbol";
    default: return "???";
    }
}

void pack_assist(t_pack *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_OUTLET)
        return assist(text, "Combined list from Inputs");
    const char *type = index >= 0 && index < x->count ? type_name(x->elems + index) : "???";
    if (index == 0)
        assist(text, "%s to be Element 1 In List, Causes Output", type);
    else
        assist(text, "%s to be Element %ld In List", type, index + 1);
}

void *pack_new(symbol *, long argc, atom *argv)
{
    t_pack *x = (t_pack *)object_alloc(s_pack_class);
    if (!x)
        return nullptr;
    // No arguments give two int elements; the upper limit keeps the count within a short.
    x->count = (short)(argc <= 0 ? 2 : argc > 32767 ? 32767 : argc);
    x->elems = (atom *)sysmem_newptrclear(x->count * (long)sizeof(atom));
    if (!x->elems) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < x->count; i++) {
        atom *e = x->elems + i;
        // The words i and f stand for an int 0 and a float 0. Another argument gives its element
        // both type and first value, so i 2.5 foo makes 0, 2.5 and foo.
        if (argc <= 0)
            atom_setlong(e, 0);
        else if (argv[i].a_type == ATOM_SYM && argv[i].a_w.w_sym == VEK_SYM("i"))
            atom_setlong(e, 0);
        else if (argv[i].a_type == ATOM_SYM && argv[i].a_w.w_sym == VEK_SYM("f"))
            atom_setfloat(e, 0);
        else
            *e = argv[i];
    }
    x->out = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    return x;
}

void pack_free(t_pack *x)
{
    sysmem_freeptr(x->elems);
}

} // namespace

VEK_BEGIN_C

void pack_initclass(void)
{
    if (s_pack_class)
        return;
    vekclass *c = class_new("pack", (method)pack_new, (method)pack_free, sizeof(t_pack), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)pack_bang, "bang", 0);
    class_addmethod(c, (method)pack_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)pack_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)pack_symbol, "symbol", ATOM_SYM, 0);
    class_addmethod(c, (method)pack_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)pack_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)pack_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)pack_send, "send", ATOM_GIMME, 0);
    class_addmethod(c, (method)pack_nth, "nth", ATOM_LONG, 0);
    class_addmethod(c, (method)pack_preset, "preset", 0);
    class_addmethod(c, (method)pack_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    static const char *const aliases[] = {"list", nullptr};
    register_box(c, aliases);
    s_pack_class = c;
}

VEK_END_C
