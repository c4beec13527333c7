/* Boxes that turn events into bangs and flags: bangbang, active,
 * closebang, freebang, savebang, and the note filter stripnote.
 *
 * closebang keeps one table entry per view it is attached to, holding
 * whether that view was hidden; a view leaves the table when it is
 * unlinked or freed, so every view in the table is one it still watches
 * and the destructor can detach from each. */
#include "objects/builtins.h"
#include "objects/common.h"

namespace {

using namespace vekobj;

constexpr t_atom_long BANGBANG_MAX = 40;

// The outlet array is allocated separately from the box, so bangbang_free has to release it.
struct t_bangbang {
    object ob;
    t_atom_long count;
    outlet **outs;        /* the first made (rightmost) first */
};

struct t_active {
    object ob;
    outlet *out;
};

struct t_closebang {
    object ob;
    void *patcher;        /* null once the patcher is freed */
    _hashtab *views;      /* view -> 1 when hidden */
    outlet *out;
};

struct t_bangbox {        /* freebang and savebang */
    object ob;
    outlet *out;
};

struct t_stripnote {
    object ob;
    outlet *pitch;
    outlet *velocityout;
    t_atom_long velocity;
};

// Each pointer doubles as the mark that its class is registered, which is what lets the initclass
// functions be called repeatedly.
vekclass *s_bangbang_class, *s_active_class, *s_closebang_class, *s_freebang_class, *s_savebang_class,
    *s_stripnote_class;

/* ---- bangbang ---- */

void bangbang_bang(t_bangbang *x)
{
    // Walking the array upward sends from right to left, since the rightmost outlet was made first
    // and sits at index 0.
    for (t_atom_long i = 0; i < x->count; i++)
        outlet_bang(x->outs[i]);
}

// Here index counts outlets from the left, the opposite of outs. With three outlets, index 2 fires
// first, 1 next and 0 last.
void bangbang_assist(t_bangbang *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "Any Message, Repeated as One or More bangs");
    else if (index == x->count - 1)
        assist(text, "First bang Output");
    else if (index == 0)
        assist(text, "Last bang Output");
    else
        assist(text, "bang Output After Right Outlet");
}

void *bangbang_new(t_atom_long n)
{
    t_bangbang *x = (t_bangbang *)object_alloc(s_bangbang_class);
    if (!x)
        return nullptr;
    // Zero, a negative number or no argument gives 2 outlets, 1 stays 1, and 100 is cut to 40. The
    // loops and the allocation below rely on count being at least 1.
    x->count = n <= 0 ? 2 : n > BANGBANG_MAX ? BANGBANG_MAX : n;
    x->outs = (outlet **)sysmem_newptrclear(x->count * (long)sizeof(outlet *));
    if (!x->outs) {
        object_free(x);
        return nullptr;
    }
    for (t_atom_long i = 0; i < x->count; i++)
        x->outs[i] = outlet_new(x, "bang");
    return x;
}

void bangbang_free(t_bangbang *x)
{
    sysmem_freeptr(x->outs);
}

/* ---- active ---- */

void active_int(t_active *x, t_atom_long n)
{
    // Reduces the number to a flag, so 5 and -1 both send 1.
    outlet_int(x->out, n != 0);
}

void active_assist(t_active *, void *, long, long, char *text)
{
    assist(text, " 1 When Window Active, O When Window Inactive");
}

void *active_new()
{
    t_active *x = (t_active *)object_alloc(s_active_class);
    if (x)
        x->out = outlet_new(x, "int");
    return x;
}

/* ---- the bang boxes ---- */

void bangbox_bang(t_bangbox *x)
{
    outlet_bang(x->out);
}

// Builds either bang box; the two differ only in their class. The constructors below exist because
// a class constructor here receives no argument telling which class is meant.
void *bangbox_make(vekclass *c)
{
    t_bangbox *x = (t_bangbox *)object_alloc(c);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

void *freebang_new()
{
    return bangbox_make(s_freebang_class);
}

void *savebang_new()
{
    return bangbox_make(s_savebang_class);
}

void freebang_assist(t_bangbox *, void *, long, long, char *text)
{
    assist(text, " Sends bang When Patcher Is Freed");
}

void savebang_assist(t_bangbox *, void *, long, long, char *text)
{
    assist(text, " Sends bang When Patcher Is Saved");
}

/* ---- closebang ---- */

symbol *viewkey(void *view)
{
    // Only the address serves as the key. The result is not a real symbol, so its name must not be
    // read.
    return (symbol *)view;
}

// Tells whether the view is in the table. Pass null for hidden when only that matters.
bool recorded(t_closebang *x, void *view, t_atom_long *hidden)
{
    t_atom_long flag = 0;
    bool found = hashtab_lookuplong(x->views, viewkey(view), &flag) == VEK_ERR_NONE;
    if (hidden)
        *hidden = flag;
    return found;
}

void watch_view(t_closebang *x, void *view)
{
    // The test makes repeated calls harmless: linkview and loadbang may name a view that the
    // constructor already found, and it must be attached only once.
    if (!view || recorded(x, view, nullptr))
        return;
    object_attach_byptr(x, view);
    // A new entry starts as visible (0), without asking the view.
    hashtab_storelong(x->views, viewkey(view), 0);
}

// Follows the patcher's list of views from firstview through nextview. It runs at creation and
// again at loadbang, which picks up views added in between.
void watch_views(t_closebang *x)
{
    if (!x->patcher)
        return;
    for (void *v = object_attr_getobj(x->patcher, VEK_SYM("firstview")); v; v = object_attr_getobj(v, VEK_SYM("nextview")))
        watch_view(x, v);
}

/* Forgets a view; answers whether it was watched and visible. */
bool forget_view(t_closebang *x, void *view)
{
    // Detaches even when the view is not in the table. The hidden flag has to be read before the
    // entry is removed.
    object_detach_byptr(x, view);
    t_atom_long hidden = 0;
    if (!recorded(x, view, &hidden))
        return false;
    hashtab_chuckkey(x->views, viewkey(view));
    return hidden == 0;
}

// Falls back to the patcher itself when no top patcher is reported, so the result is null only if
// the argument was.
void *top_of(void *patcher)
{
    void *top = object_top_patcher(patcher);
    return top ? top : patcher;
}

// The first view of the top patcher is the exception in this box: hiding or unlinking it sends
// nothing. Once the patcher is gone the answer is false.
bool is_top_firstview(t_closebang *x, void *view)
{
    return x->patcher && object_attr_getobj(top_of(x->patcher), VEK_SYM("firstview")) == view;
}

// Serves two kinds of sender: the patcher, which reports views coming and going and its own end,
// and the watched views, which report attribute changes and their end. The patcher is handled
// first and returns.
void closebang_notify(t_closebang *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->patcher) {
        if (msg == VEK_SYM("linkview")) {
            watch_view(x, data);
        } else if (msg == VEK_SYM("unlinkview")) {
            bool top = is_top_firstview(x, data);
            // A view that was hidden earlier sends no bang here, because hiding it was the moment
            // to send one.
            if (forget_view(x, data) && !top)
                outlet_bang(x->out);
        } else if (msg == VEK_SYM("free")) {
            // Must be worked out while x->patcher is still set. Only a box whose patcher is itself
            // the top one bangs when that patcher is freed.
            bool own_top = top_of(x->patcher) == x->patcher;
            object_detach_byptr(x, x->patcher);
            // Cleared before the bang, so anything the bang triggers finds no patcher, and
            // closebang_free does not detach from it again.
            x->patcher = nullptr;
            if (own_top)
                outlet_bang(x->out);
        }
        return;
    }
    t_atom_long hidden = 0;
    // A message from a view that is not in the table is ignored.
    if (!sender || !recorded(x, sender, &hidden))
        return;
    if (msg == VEK_SYM("attr_modified")) {
        symbol *name = data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
        if (name != VEK_SYM("visible"))
            return;
        // The flag is the reverse of the attribute: visible 1 is stored as 0, visible 0 as 1.
        t_atom_long now = object_attr_getlong(sender, VEK_SYM("visible")) ? 0 : 1;
        hashtab_storelong(x->views, viewkey(sender), now);
        // Only the step from visible to hidden counts. Hiding sends one bang, a second report of
        // the same state finds hidden already 1 and sends none, and showing the view again arms it
        // for the next time.
        if (now && !hidden && !is_top_firstview(x, sender))
            outlet_bang(x->out);
    } else if (msg == VEK_SYM("free")) {
        // Freeing a view that was still visible counts as closing it; a hidden one goes silently.
        if (forget_view(x, sender))
            outlet_bang(x->out);
    }
}

void closebang_bang(t_closebang *x)
{
    outlet_bang(x->out);
}

// Sends nothing despite its name; it only attaches to views that the constructor could not yet
// see.
void closebang_loadbang(t_closebang *x)
{
    watch_views(x);
}

// Accepts the "closebang" message and does nothing, since the bangs come from closebang_notify. In
// freebang and savebang the matching message does send the bang.
void closebang_nothing(t_closebang *) {}

void closebang_assist(t_closebang *, void *, long, long, char *text)
{
    assist(text, " Sends bang When Patcher Window Is Closed");
}

void *closebang_new()
{
    t_closebang *x = (t_closebang *)object_alloc(s_closebang_class);
    if (!x)
        return nullptr;
    object_obex_lookup(x, VEK_SYM("#P"), &x->patcher);
    if (x->patcher && !object_valid(x->patcher))
        x->patcher = nullptr;
    // The table has to exist before watch_views runs, because each view is looked up and stored in
    // it.
    x->views = hashtab_new(0);
    if (!x->views) {
        object_free(x);
        return nullptr;
    }
    hashtab_flags(x->views, 2);
    if (x->patcher)
        object_attach_byptr(x, x->patcher);
    watch_views(x);
    x->out = outlet_new(x, "bang");
    return x;
}

void closebang_free(t_closebang *x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    // The table is null when the constructor failed to make it and freed the box.
    if (!x->views)
        return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x->views, &n, &keys);
    // The keys are the views themselves. Each is detached before the table goes, as the table is
    // the only record of which views are attached.
    for (long i = 0; i < n; i++)
        object_detach_byptr(x, keys[i]);
    // The key array is separate from the table and is released on its own.
    sysmem_freeptr(keys);
    object_free(x->views);
}

/* ---- stripnote ---- */

void stripnote_int(t_stripnote *x, t_atom_long pitch)
{
    // Velocity 0 marks a note-off, so its pitch is dropped.
    if (!x->velocity)
        return;
    // Velocity leaves first and pitch last, so a receiver has the velocity in hand when the pitch
    // arrives. With velocity 100 stored, pitch 60 sends 100 and then 60.
    outlet_int(x->velocityout, x->velocity);
    outlet_int(x->pitch, pitch);
}

void stripnote_float(t_stripnote *x, double pitch)
{
    stripnote_int(x, trunc_long(pitch));
}

// Only stores the value. The velocity must arrive before the pitch it belongs to, and it stays in
// force for later pitches until replaced.
void stripnote_in1(t_stripnote *x, t_atom_long v)
{
    x->velocity = v;
}

void stripnote_ft1(t_stripnote *x, double v)
{
    x->velocity = trunc_long(v);
}

void stripnote_assist(t_stripnote *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "%s", index == 0 ? " Pitch (from notein Left Outlet)" : " Velocity (from notein Velocity Outlet)");
    else
        assist(text, "%s", index == 0 ? " Pitch" : " Velocity if Note-on Message");
}

void *stripnote_new()
{
    // The allocation below needs the class pointer, and qnew_stripnote calls this constructor
    // directly. Once the class is registered the call returns at once.
    stripnote_initclass();
    t_stripnote *x = (t_stripnote *)object_alloc(s_stripnote_class);
    if (!x)
        return nullptr;
    // Outlets are made from right to left, so velocity comes first to stand on the right.
    x->velocityout = outlet_new(x, "int");
    x->pitch = outlet_new(x, "int");
    inlet4(x, x, "int", "in1");
    return x;
}

void *qnew_stripnote(object *)
{
    class_findbyname(VEK_SYM("box"), VEK_SYM("stripnote"));
    void *o = stripnote_new();
    // Records the new box in g_vek_newest; after a failure the previous value stays.
    if (o)
        g_vek_newest = (object *)o;
    return o;
}

// Builds the class of either bang box. A "bang", a double-click and the message named by internal
// all run bangbox_bang, so the three cannot drift apart.
vekclass *bangbox_class(const char *name, method newfn, method assistfn, const char *internal)
{
    vekclass *c = class_new(name, newfn, nullptr, sizeof(t_bangbox), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)bangbox_bang, "bang", 0);
    class_addmethod(c, (method)bangbox_bang, internal, ATOM_CANT, 0);
    class_addmethod(c, (method)bangbox_bang, "dblclick", ATOM_CANT, 0);
    method_label(c, "dblclick", "Retrigger");
    class_addmethod(c, assistfn, "assist", ATOM_CANT, 0);
    register_box(c);
    return c;
}

} // namespace

VEK_BEGIN_C

void bangbang_initclass(void)
{
    if (s_bangbang_class)
        return;
    vekclass *c = class_new("bangbang", (method)bangbang_new, (method)bangbang_free, sizeof(t_bangbang), nullptr,
                            ATOM_DEFLONG, 0);
    // Each selector reaches the same function, which takes only the box, so whatever values come
    // with the message are ignored.
    for (const char *sel : {"bang", "int", "float", "anything"})
        class_addmethod(c, (method)bangbang_bang, sel, ATOM_GIMME, 0);
    class_addmethod(c, (method)bangbang_assist, "assist", ATOM_CANT, 0);
    static const char *const aliases[] = {"b", nullptr};
    register_box(c, aliases);
    s_bangbang_class = c;
}

void active_initclass(void)
{
    if (s_active_class)
        return;
    vekclass *c = class_new("active", (method)active_new, nullptr, sizeof(t_active), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)active_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)active_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_active_class = c;
}

void closebang_initclass(void)
{
    if (s_closebang_class)
        return;
    vekclass *c = class_new("closebang", (method)closebang_new, (method)closebang_free, sizeof(t_closebang), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)closebang_bang, "bang", 0);
    class_addmethod(c, (method)closebang_bang, "dblclick", ATOM_CANT, 0);
    method_label(c, "dblclick", "Retrigger");
    class_addmethod(c, (method)closebang_nothing, "closebang", ATOM_CANT, 0);
    class_addmethod(c, (method)closebang_loadbang, "loadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)closebang_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)closebang_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_closebang_class = c;
}

void freebang_initclass(void)
{
    if (!s_freebang_class)
        s_freebang_class = bangbox_class("freebang", (method)freebang_new, (method)freebang_assist, "freebang");
}

void savebang_initclass(void)
{
    if (!s_savebang_class)
        s_savebang_class = bangbox_class("savebang", (method)savebang_new, (method)savebang_assist, "savebang");
}

void stripnote_initclass(void)
{
    if (s_stripnote_class)
        return;
    vekclass *c = class_new("stripnote", (method)stripnote_new, nullptr, sizeof(t_stripnote), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)stripnote_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)stripnote_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stripnote_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)stripnote_ft1, "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)stripnote_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    s_stripnote_class = c;
    register_box(c);
}

// Adds a "stripnote" message to the given class, which creates the box directly through
// qnew_stripnote. A null class is ignored.
void stripnote_qnew_register(vekclass *c)
{
    if (c)
        class_addmethod(c, (method)qnew_stripnote, "stripnote", 0);
}

VEK_END_C
