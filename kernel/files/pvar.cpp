/* The box "pvar": stands for the object of its own patcher that has a
 * given scripting name, forwarding every message to it and putting out
 * whatever the target's outlets put out.
 *
 * The target is looked up again for every message, so renaming or deleting
 * it takes effect at once; the mirrored outlets are linked while a target
 * is held and unlinked before another is taken or the pvar goes. A pvar
 * never takes itself as its target. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/internal.h"
#include "kernel/once.h"

#include <cstdio>
#include <mutex>


namespace {

// outs and mirrored run in parallel: mirrored[i] is the target's outlet linked to outs[i], or null
// where nothing is linked. Both arrays belong to the pvar and are allocated once, so count must
// not change after creation.
struct pvar {
    object ob;
    // Never null: a pvar without a name holds the empty symbol, which lets the code test
    // *name->name directly.
    symbol *name;
    long count;
    outlet **outs;
    outlet **mirrored;
    object *target;
    // Set when the name found no target at creation; the loadbang then tries once more, and
    // connect clears it.
    char pending;
    // Kept for the whole life of the pvar and never cleared here, so uses of the object itself
    // check object_valid first.
    object *patcher;
};

vekclass *s_class;


/* The object of the box named so in the pvar's patcher, or null. */
object *find_target(pvar *x, symbol *name)
{
    // An empty name matches no box, and a patcher that has gone is not asked.
    if (!name || !*name->name || !object_valid(x->patcher))
        return nullptr;
    void *box = vek_patcher_getnamedbox(x->patcher, name);
    object *o = box ? vekcore_jbox_get_object((object *)box) : nullptr;
    return object_valid(o) ? o : nullptr;
}

void disconnect(pvar *x)
{
    // A target that is no longer valid must not be touched: its outlets went with it, so only the
    // pvar's own records are cleared below.
    if (x->target && object_valid(x->target)) {
        object_detach_byptr(x, x->target);
        for (long i = 0; i < x->count; i++)
            if (x->mirrored[i])
                outlet_rm(x->mirrored[i], x->outs[i]);
    }
    for (long i = 0; i < x->count; i++)
        x->mirrored[i] = nullptr;
    x->target = nullptr;
}

void disconnect_logged(pvar *x)
{
    if (g_vek_debug)
        post("disconnect %s", x->name->name);
    disconnect(x);
}

void connect(pvar *x, object *target)
{
    if (g_vek_debug)
        post("pvar_connect %s", x->name->name);
    // The old links go first, so connecting to the target already held doesn't add a second link
    // to each outlet.
    disconnect(x);
    x->target = target;
    object_attach_byptr_register(x, target, VEK_SYM("box"));
    for (long i = 0; i < x->count; i++) {
        // The target may have fewer outlets than the pvar. With count 3 and a target of two
        // outlets the loop stops at i = 2, leaving mirrored[2] null and the third outlet silent.
        outlet *o = outlet_nth(target, i);
        if (!o)
            break;
        x->mirrored[i] = o;
        outlet_add(o, x->outs[i]);
    }
    x->pending = 0;
}

/* Links to the named target when it is another object; false otherwise. */
bool link_by_name(pvar *x)
{
    object *t = find_target(x, x->name);
    // A pvar may itself carry the name it looks for; linking its outlets to themselves would loop.
    if (!t || t == (object *)x)
        return false;
    connect(x, t);
    return true;
}

void *pvar_new(symbol *, long argc, atom *argv)
{
    pvar *x = (pvar *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->name = VEK_SYM("");
    x->count = 1;
    // "#P" is bound to the patcher being built while its boxes are made, so it has to be read here
    // and remembered.
    void *p = VEK_SYM("#P")->thing;
    x->patcher = object_valid(p) ? (object *)p : nullptr;
    if (x->patcher)
        object_attach_byptr(x, x->patcher);
    // The count may come first or after a name: "3" gives three outlets and no name, "foo 2" gives
    // two outlets for foo, and "foo" alone keeps the default of one.
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        x->count = (long)atom_getlong(argv);
    } else if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        x->name = atom_getsym(argv);
        if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
            x->count = (long)atom_getlong(argv + 1);
    }
    if (x->count < 0) {
        object_error(x, "pvar: bad outlet count argument");
        x->count = 0;
    }
    // The extra slot keeps the allocation above zero bytes when count is 0.
    x->outs = (outlet **)sysmem_newptrclear((x->count + 1) * (long)sizeof(outlet *));
    x->mirrored = (outlet **)sysmem_newptrclear((x->count + 1) * (long)sizeof(outlet *));
    for (long i = x->count - 1; i >= 0; i--)   /* each new outlet becomes the leftmost */
        x->outs[i] = outlet_new(x, nullptr);
    // The named box may be created later than this one, so a miss here is no error.
    if (*x->name->name && !link_by_name(x))
        x->pending = 1;
    return x;
}

void pvar_free(pvar *x)
{
    if (x->count > 0 && x->target) {
        if (g_vek_debug)
            post("disconnect %s", x->name->name);
        if (object_valid(x->target))
            disconnect(x);
    }
    // disconnect reads both arrays, so they are freed only after it.
    sysmem_freeptr(x->outs);
    sysmem_freeptr(x->mirrored);
    if (object_valid(x->patcher))
        object_detach_byptr(x, x->patcher);
}

/* Sends a message on to the current holder of the name. */
void forward(pvar *x, symbol *sel, long argc, atom *argv)
{
    object *t = find_target(x, x->name);
    if (t && t != (object *)x)
        typedmess(t, sel, argc, argv);
}

void pvar_int(pvar *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    forward(x, VEK_SYM("int"), 1, &a);
}

void pvar_float(pvar *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    forward(x, VEK_SYM("float"), 1, &a);
}

void pvar_bang(pvar *x) { forward(x, VEK_SYM("bang"), 0, nullptr); }
void pvar_anything(pvar *x, symbol *s, long argc, atom *argv) { forward(x, s, argc, argv); }

void pvar_loadbang(pvar *x)
{
    if (!x->pending)
        return;
    if (g_vek_debug)
        post("pvar_loadbang %s", x->name->name);
    link_by_name(x);
}

void pvar_setname(pvar *x, symbol *name)
{
    if (!name)
        name = VEK_SYM("");
    // Symbols are unique for their text, so comparing pointers compares names.
    if (name == x->name)
        return;
    // The lookup and the disconnect need the old name, so both come before the assignment. If the
    // new name has no box yet, the link is made when the patcher reports varname_set.
    object *old = find_target(x, x->name);
    if (old && old != (object *)x)
        disconnect_logged(x);
    x->name = name;
    if (*name->name)
        link_by_name(x);
}

void pvar_notify(pvar *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        // Freed objects other than the target, such as the patcher, are only detached from.
        if (sender == x->target)
            disconnect_logged(x);
        else if (sender)
            object_detach_byptr(x, sender);
        return;
    }
    // Name changes count only when they come from the pvar's own patcher and concern exactly its
    // name.
    if (sender != x->patcher || !*x->name->name || (symbol *)data != x->name)
        return;
    if (msg == VEK_SYM("varname_set"))
        link_by_name(x);
    else if (msg == VEK_SYM("varname_unset"))
        disconnect_logged(x);
}

void pvar_assist(pvar *x, void *, long kind, long index, char *text)
{
    if (!text)
        return;
    object *t = find_target(x, x->name);
    // Another pvar holding the name is shown as disconnected, because the classes are compared
    // rather than the objects.
    const char *state = *x->name->name && t && object_class(t) != object_class(x) ? "Connected" : "Disconnected";
    // Kind 1 is an inlet. Outlets are counted from 1 for the reader, so index 0 shows as "output
    // 1".
    if (kind == 1)
        std::snprintf(text, 500, "Messages for Object %s (%s)", x->name->name, state);
    else
        std::snprintf(text, 500, "Object %s (%s) output %ld (%s)", x->name->name, state, index + 1,
                      index >= 0 && index < x->count && x->mirrored[index] ? "In Use" : "Not In Use");
}

} // namespace

VEK_BEGIN_C

void pvar_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("pvar", (method)pvar_new, (method)pvar_free, sizeof(pvar), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, (method)pvar_int, "int", ATOM_LONG, 0);
        class_addmethod(c, (method)pvar_float, "float", ATOM_FLOAT, 0);
        class_addmethod(c, (method)pvar_bang, "bang", 0);
        // These selectors share one handler because the selector itself is passed on to the
        // target.
        class_addmethod(c, (method)pvar_anything, "list", ATOM_GIMME, 0);
        class_addmethod(c, (method)pvar_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(c, (method)pvar_anything, "preset", ATOM_GIMME, 0);
        class_addmethod(c, (method)pvar_loadbang, "loadbang", 0);
        class_addmethod(c, (method)pvar_setname, "setname", ATOM_DEFSYM, 0);
        class_addmethod(c, (method)pvar_assist, "assist", ATOM_CANT, 0);
        class_addmethod(c, (method)pvar_notify, "notify", ATOM_CANT, 0);
        class_register(VEK_SYM("box"), c);
        // pvar_new allocates from s_class, so no pvar can be made before this has run.
        s_class = c;
    });
}

VEK_END_C
