/* tarn.miditool.in: the notes and note context the host hands a MIDI tool,
 * as two named dictionaries, and the host's notifications. The device
 * makes one tarn.miditool.in.proxy by name; the boxes register with it
 * through the device, and it passes what the host sends to every one. */
#include "externals/tarn/topdevice.h"
#include "kernel/vek.h"

namespace {

// Two classes cooperate here: a proxy that keeps a list of boxes and the last pair of dictionaries
// sent, and the box, which finds its device and hands itself over as an atom. A send replaces the
// held pair, then calls "input" on the listed boxes with the two names; a notification goes
// through with its arguments unchanged. The dictionaries stay registered until the next valid send
// or the proxy's end, so the names can still be looked up after the call. The list does not own
// its boxes, so a box has to leave it before it is freed.
struct t_proxy {
    object ob;
    _linklist *boxes;
    _dictionary *notes;
    symbol *notesname;
    _dictionary *context;
    symbol *contextname;
};

// device and toppatcher stay null until a lookup succeeds. out[0] carries the notes, out[1] the
// context and out[2] the host's notifications.
struct t_miditool_in {
    object ob;
    object *toppatcher;
    object *device;
    outlet *out[3];
};

vekclass *s_proxy = nullptr;
vekclass *s_box = nullptr;

// rv may be null, since a caller can ask for no result, as tell_device does. A refusal therefore
// travels in the atom as -1, while the return value stays VEK_ERR_NONE.
t_vek_err answer(atom *rv, t_atom_long v)
{
    if (rv)
        atom_setlong(rv, v);
    return VEK_ERR_NONE;
}

bool one_object(long argc, atom *argv) { return argc == 1 && atom_gettype(argv) == ATOM_OBJ && atom_getobj(argv); }

// Clears the pointers as well, so that a second call does not release the same dictionary twice.
void release_held(t_proxy *x)
{
    if (x->notes)
        dictobj_release(x->notes);
    if (x->context)
        dictobj_release(x->context);
    x->notes = x->context = nullptr;
    x->notesname = x->contextname = gensym("");
}

void *miditoolproxy_new()
{
    t_proxy *x = (t_proxy *)object_alloc(s_proxy);
    if (!x)
        return nullptr;
    x->boxes = linklist_new();
    if (x->boxes)
        linklist_flags(x->boxes, LINKLIST_FLAG_REFERENCE); /* the boxes are their patchers' */
    x->notesname = x->contextname = gensym("");
    return x;
}

void miditoolproxy_free(t_proxy *x)
{
    object_free(x->boxes);
    release_held(x);
}

// Appends without looking for the box first, so a box registered twice gets its input twice until
// it deregisters.
t_vek_err proxy_register(t_proxy *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!one_object(argc, argv))
        return answer(rv, -1);
    linklist_append(x->boxes, atom_getobj(argv));
    return answer(rv, 0);
}

t_vek_err proxy_deregister(t_proxy *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!one_object(argc, argv))
        return answer(rv, -1);
    while (linklist_chuckobject(x->boxes, atom_getobj(argv)) == VEK_ERR_NONE)
        ; /* every entry of a box registered more than once: none is left to a freed box */
    return answer(rv, 0);
}

t_vek_err proxy_send(t_proxy *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Checked before release_held, so a malformed call leaves the held pair as it was.
    if (argc != 2 || atom_gettype(argv) != ATOM_OBJ || atom_gettype(argv + 1) != ATOM_OBJ)
        return answer(rv, -1);
    release_held(x);
    symbol *notesname = nullptr, *contextname = nullptr;
    x->notes = dictobj_register((_dictionary *)atom_getobj(argv), &notesname);
    x->context = dictobj_register((_dictionary *)atom_getobj(argv + 1), &contextname);
    // A name counts only together with its dictionary. If registration gives null, the empty
    // symbol takes its place and the boxes still get two atoms, the count miditool_in_input
    // insists on.
    x->notesname = x->notes && notesname ? notesname : gensym("");
    x->contextname = x->context && contextname ? contextname : gensym("");
    atom names[2];
    atom_setsym(names, x->notesname);
    atom_setsym(names + 1, x->contextname);
    linklist_methodall(x->boxes, gensym("input"), (void *)(t_ptr_int)2, names);
    return answer(rv, 0);
}

void proxy_notification(t_proxy *x, symbol *s, long argc, atom *argv)
{
    linklist_methodall(x->boxes, gensym("notification"), s, (void *)(t_ptr_int)argc, argv);
}

// A device once found is kept; after a failure the next call looks again.
bool verify_device(t_miditool_in *x)
{
    if (x->device)
        return true;
    void *box = nullptr;
    x->device = tarn_top_device((object *)x, &x->toppatcher, &box);
    return x->device != nullptr;
}

void tell_device(t_miditool_in *x, const char *message)
{
    atom a;
    atom_setobj(&a, x);
    object_method_typed(x->device, gensym(message), 1, &a, nullptr);
}

void *miditool_in_new(symbol *, long, atom *)
{
    t_miditool_in *x = (t_miditool_in *)object_alloc(s_box);
    if (!x)
        return nullptr;
    for (int i = 2; i >= 0; i--)
        x->out[i] = (outlet *)outlet_new(x, nullptr);
    if (verify_device(x))
        tell_device(x, "miditool_in_register");
    return x;
}

void miditool_in_free(t_miditool_in *x)
{
    if (verify_device(x))
        tell_device(x, "miditool_in_deregister");
}

// Uses the stored device without a new lookup, so a bang does nothing in a box that found none at
// creation.
void miditool_in_bang(t_miditool_in *x)
{
    if (x->device)
        object_method_typed(x->device, gensym("miditool_patchstate_changed"), 0, nullptr, nullptr);
}

void miditool_in_input(t_miditool_in *x, long argc, atom *argv)
{
    if (argc != 2)
        return;
    // The context goes out before the notes, so whatever the notes trigger already has the context
    // that belongs to them.
    outlet_anything(x->out[1], gensym("dictionary"), 1, argv + 1);
    outlet_anything(x->out[0], gensym("dictionary"), 1, argv);
}

void miditool_in_notification(t_miditool_in *x, symbol *s, long argc, atom *argv)
{
    outlet_anything(x->out[2], s, (short)argc, argv);
}

void miditool_in_assist(t_miditool_in *, void *, long io, long index, char *text)
{
    const char *says = io == 1 ? "(bang) Trigger output"
                       : index == 1 ? "Dictionary containing the note context"
                                    : "Dictionary containing the notes from Tarn";
    snprintf_zero(text, 512, "%s", says);
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *p = class_new("tarn.miditool.in.proxy", (method)miditoolproxy_new, (method)miditoolproxy_free, sizeof(t_proxy),
                            nullptr, 0);
    class_addmethod(p, (method)proxy_register, "register_external", ATOM_GIMMEBACK, 0);
    class_addmethod(p, (method)proxy_deregister, "deregister_external", ATOM_GIMMEBACK, 0);
    class_addmethod(p, (method)proxy_send, "send_to_externals", ATOM_GIMMEBACK, 0);
    class_addmethod(p, (method)proxy_notification, "notification_to_externals", ATOM_CANT, 0);
    class_register(gensym("nobox"), p);
    s_proxy = p;

    vekclass *c = class_new("tarn.miditool.in", (method)miditool_in_new, (method)miditool_in_free,
                            sizeof(t_miditool_in), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)miditool_in_bang, "bang", 0);
    // ATOM_CANT methods take their arguments as raw values, so this signature must match what
    // proxy_send passes through linklist_methodall: a count, then the atoms.
    class_addmethod(c, (method)miditool_in_input, "input", ATOM_CANT, 0);
    class_addmethod(c, (method)miditool_in_notification, "notification", ATOM_CANT, 0);
    class_addmethod(c, (method)miditool_in_assist, "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_box = c;
}
