/* route (and routepass) and messfilt: messages leave through the outlet of
 * every entry that matches them, or unchanged through the rightmost outlet.
 *
 * route tries its entries left to right and its right inlets change one
 * match value each; messfilt matches selectors and tries its entries right
 * to left. Entries are read by index at each step, so an outlet that feeds
 * back into a right inlet changes only later comparisons. */
#include "objects/common.h"

#include <type_traits>

namespace {

using namespace vekobj;

// One match value and the outlet it opens. In route, entry i belongs to right inlet i + 1 and only
// the value changes after creation.
struct route_entry {
    atom value;
    outlet *out;
};

struct t_route {
    object ob;
    outlet *nomatch;
    // Attached to nomatch in route_new and used by both send_nomatch functions.
    outlet_numbermirror sent; /* nomatch's calls */
    short count;
    // Zero stands for the left inlet. The proxies made in route_new share this field, and the hop
    // functions test it directly.
    long inletnum;
    // Owned by the object: allocated once in route_new for count entries, never resized, released
    // in route_free.
    route_entry *entries;
    char pass;
    char takes_int;     /* some entry matches an int: a number of its type, or "int" */
    char takes_float;   /* likewise for a float */
};

constexpr long MESSFILT_MAX = 10;

// The entries sit inside the object, so the class needs no free function.
struct t_messfilt {
    object ob;
    short count;
    outlet *nomatch;
    route_entry entries[MESSFILT_MAX];
};

vekclass *s_route_class, *s_messfilt_class;

bool is_number(const atom *a)
{
    return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT;
}

bool is_sym(const atom *a, symbol *s)
{
    return a->a_type == ATOM_SYM && a->a_w.w_sym == s;
}

/* The first atom of a list against one entry; numbers of the other type
 * match at single precision. */
bool list_matches(const atom *entry, const atom *first)
{
    switch (entry->a_type) {
    case ATOM_LONG:
        if (first->a_type == ATOM_LONG)
            return first->a_w.w_long == entry->a_w.w_long;
        // Only the integer side is rounded. An entry of 16777217 becomes 16777216 as a float, so a
        // list starting with 16777216.0 matches it.
        return first->a_type == ATOM_FLOAT && first->a_w.w_float == (double)(float)entry->a_w.w_long;
    case ATOM_FLOAT:
        if (first->a_type == ATOM_FLOAT)
            return first->a_w.w_float == entry->a_w.w_float;
        return first->a_type == ATOM_LONG && (double)(float)first->a_w.w_long == entry->a_w.w_float;
    case ATOM_SYM:
        return first->a_type == ATOM_SYM && first->a_w.w_sym == entry->a_w.w_sym;
    default:
        return false;
    }
}

/* ---- route ---- */

/* Which number types some entry may match, read again after every store:
 * a number no entry takes leaves by the last outlet at once. */
void route_scan(t_route *x)
{
    // The flags are rebuilt from nothing because a store can also remove the last entry of a type.
    // A "list" entry sets neither flag, since a lone number never matches it.
    x->takes_int = x->takes_float = 0;
    for (long i = 0; i < x->count; i++) {
        const atom *e = &x->entries[i].value;
        x->takes_int |= e->a_type == ATOM_LONG || is_sym(e, VEK_SYM("int"));
        x->takes_float |= e->a_type == ATOM_FLOAT || is_sym(e, VEK_SYM("float"));
    }
}

void route_store(t_route *x, long inlet, const atom *value)
{
    // Inlets count from 1 here, entries from 0; a number outside the entries is ignored.
    if (inlet >= 1 && inlet <= x->count) {
        x->entries[inlet - 1].value = *value;
        // With stale flags route_number would send a number straight to the last outlet although
        // the new entry matches it.
        route_scan(x);
    }
}

void route_storesym(t_route *x, long inlet, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    route_store(x, inlet, &a);
}

// These overloads let route_number serve both types. They compare exactly and within one type: a
// lone 2.0 does not match an entry of 2, although a list beginning with 2.0 does.
bool same_number(const atom *e, t_atom_long n) { return e->a_type == ATOM_LONG && e->a_w.w_long == n; }
bool same_number(const atom *e, double f) { return e->a_type == ATOM_FLOAT && e->a_w.w_float == f; }
void send_number(outlet *o, t_atom_long n) { outlet_int(o, n); }
void send_number(outlet *o, double f) { outlet_float(o, f); }

/* A number no entry takes, out of the last outlet, where the thread's hop
 * count is hops and its limit limit. */
void *send_nomatch(t_route *x, t_atom_long n, long hops, char *limit)
{
    return outlet_int_mirrored_from(&x->sent.m, n, &x->nomatch, hops, limit);
}

void *send_nomatch(t_route *x, double f, long hops, char *limit)
{
    return outlet_float_mirrored_from(&x->sent, f, &x->nomatch, hops, limit);
}

/* An int or a float: entries naming its type take it as it is, entries of
 * the same number type and value match it; the other number type never does. */
template <typename T>
void route_number(t_route *x, T v, symbol *type)
{
    // A number at a right inlet replaces that entry's value and sends nothing.
    if (long in = inlet_of(x, x->inletnum)) {
        atom a;
        // This is an ordinary if, so both branches are compiled for both types and need their
        // casts.
        if (std::is_same<T, double>::value)
            atom_setfloat(&a, (double)v);
        else
            atom_setlong(&a, (t_atom_long)v);
        return route_store(x, in, &a);
    }
    // No entry can match, so the loop is skipped and the number leaves through the mirrored call
    // with the thread's current hop count.
    if (!(std::is_same<T, double>::value ? x->takes_float : x->takes_int)) {
        char *limit;
        long hops = vek_thread_hops(&limit);
        send_nomatch(x, v, hops, limit);
        return;
    }
    bool matched = false;
    // Every entry is tried, so one number can leave several times. With entries "int" and 5, a 5
    // goes out of the first outlet as 5 and out of the second as a bang, or as 5 when pass is set.
    for (long i = 0; i < x->count; i++) {
        const atom *e = &x->entries[i].value;
        outlet *out = x->entries[i].out;
        if (same_number(e, v)) {
            if (x->pass)
                send_number(out, v);
            else
                outlet_bang(out);
            matched = true;
        } else if (is_sym(e, type)) {
            send_number(out, v);
            matched = true;
        }
    }
    if (!matched)
        send_number(x->nomatch, v);
}

/* route_int and route_float entered by a mirrored hop: a number no entry
 * takes hops on, anything else takes the thread's count back first. */
__attribute__((noinline)) void route_int_slow(t_route *x, t_atom_long n, long hops)
{
    // The count must be back in the thread before route_number runs, because that reads it again
    // with vek_thread_hops and its sends may start further calls.
    vek_thread_keephops(hops);
    route_number(x, n, VEK_SYM("int"));
}

__attribute__((noinline)) void route_float_slow(t_route *x, double f, long hops)
{
    vek_thread_keephops(hops);
    route_number(x, f, VEK_SYM("float"));
}

void *route_int_hop(t_route *x, t_atom_long n, long hops, char *limit)
{
    // The quick way is open only when the last message came in at the left inlet and no entry
    // takes an int. A nonzero inletnum may mean a value to store, which route_number sorts out.
    if (__builtin_expect(x->inletnum != 0 || x->takes_int, 0)) {
        route_int_slow(x, n, hops);
        // route_number has already stored or sent the number, so no result of a mirrored call is
        // left to hand back.
        return nullptr;
    }
    return send_nomatch(x, n, hops, limit);
}

void *route_float_hop(t_route *x, double f, long hops, char *limit)
{
    // Same test as for ints but on the float flag, so entries that match only ints do not slow
    // floats down.
    if (__builtin_expect(x->inletnum != 0 || x->takes_float, 0)) {
        route_float_slow(x, f, hops);
        return nullptr;
    }
    return send_nomatch(x, f, hops, limit);
}

void route_int(t_route *x, t_atom_long n)
{
    route_number(x, n, VEK_SYM("int"));
}

void route_float(t_route *x, double f)
{
    route_number(x, f, VEK_SYM("float"));
}

void route_list(t_route *x, symbol *, long argc, atom *argv)
{
    // A right inlet takes the first item as the new value and drops the rest; an empty list leaves
    // the entry as it was.
    if (long in = inlet_of(x, x->inletnum)) {
        if (argc > 0)
            route_store(x, in, argv);
        return;
    }
    // An empty list at the left inlet sends nothing, not even from the last outlet.
    if (argc <= 0)
        return;
    bool matched = false;
    for (long i = 0; i < x->count; i++) {
        const atom *e = &x->entries[i].value;
        outlet *out = x->entries[i].out;
        // A "list" entry takes any list that starts with a number and sends it whole, whether or
        // not pass is set. An "int" or "float" entry does not take such a list, since list_matches
        // compares symbols only with symbols.
        if (is_sym(e, VEK_SYM("list")) && is_number(argv)) {
            outlet_list(out, nullptr, argc, argv);
            matched = true;
        } else if (list_matches(e, argv)) {
            // Without pass the matched item is taken off: entry 1 turns the list 1 2 3 into 2 3.
            if (x->pass)
                outlet_list(out, nullptr, argc, argv);
            else
                outlet_message(out, argc - 1, argv + 1);
            matched = true;
        }
    }
    if (!matched)
        outlet_list(x->nomatch, nullptr, argc, argv);
}

void route_anything(t_route *x, symbol *s, long argc, atom *argv)
{
    // Only the selector is stored; the arguments of a message at a right inlet are dropped.
    if (long in = inlet_of(x, x->inletnum))
        return route_storesym(x, in, s);
    bool matched = false;
    for (long i = 0; i < x->count; i++) {
        // Number entries are never equal to a selector, so only symbol entries count here.
        if (!is_sym(&x->entries[i].value, s))
            continue;
        if (x->pass)
            outlet_anything(x->entries[i].out, s, argc, argv);
        else
            outlet_message(x->entries[i].out, argc, argv);
        matched = true;
    }
    if (!matched)
        outlet_anything(x->nomatch, s, argc, argv);
}

void route_bang(t_route *x)
{
    // Treating bang as a selector lets an entry named "bang" match it, and a bang at a right inlet
    // stores that symbol as the match value.
    route_anything(x, VEK_SYM("bang"), 0, nullptr);
}

void entry_text(const atom *a, char *buf, long size)
{
    // size and buf are this function's own copies, so nothing atom_gettext does to them reaches
    // the caller's variables.
    atom_gettext(1, a, &size, &buf, 0);
}

void route_assist(t_route *x, void *, long kind, long index, char *text)
{
    char value[256] = "";
    if (kind == ASSIST_INLET) {
        if (index == 0)
            return assist(text, "Number or list to be Routed");
        // Inlet 1 describes entry 0. For an index past the entries the text stays empty.
        if (index <= x->count)
            entry_text(&x->entries[index - 1].value, value, sizeof value);
        return assist(text, "Change Selector for Match %s", value);
    }
    // Outlets count from 0 in step with the entries, so the index equal to count is the last
    // outlet and falls through to the text below.
    if (index >= 0 && index < x->count) {
        entry_text(&x->entries[index].value, value, sizeof value);
        return assist(text, "Outputs if Input Matches %s", value);
    }
    assist(text, "Input if Input Doesn't Match");
}

void route_helpname(t_route *x, char *text)
{
    if (text)
        strncpy_zero(text, x->pass ? "routepass" : "route", 256);
}

void *route_new(symbol *sel, long argc, atom *argv)
{
    t_route *x = (t_route *)object_alloc(s_route_class);
    if (!x)
        return nullptr;
    // Declared outside the block because argv may point to it until the entries are copied further
    // down. Without arguments the object gets a single entry, the integer 0.
    atom zero;
    if (argc <= 0) {
        atom_setlong(&zero, 0);
        argc = 1;
        argv = &zero;
    }
    // Both names create this class; the name used settles for good whether matched items are kept.
    x->pass = sel == VEK_SYM("routepass");
    // count is a short, so a longer argument list is cut at its largest value.
    x->count = (short)(argc > 32767 ? 32767 : argc);
    x->entries = (route_entry *)sysmem_newptrclear(x->count * (long)sizeof(route_entry));
    if (!x->entries) {
        object_free(x);
        return nullptr;
    }
    // Outlets are created from right to left, so the one for unmatched messages comes first and
    // entry 0 last. The proxies also start from the highest inlet.
    x->nomatch = outlet_new(x, nullptr);
    outlet_numbermirror_attach(x->nomatch, &x->sent);
    for (long i = x->count; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    for (long i = x->count - 1; i >= 0; i--) {
        x->entries[i].value = argv[i];
        x->entries[i].out = outlet_new(x, nullptr);
    }
    // Has to follow the copying of all values, or the flags would miss entries.
    route_scan(x);
    return x;
}

void route_free(t_route *x)
{
    // route_store overwrites values in place, so this is still the array from route_new.
    sysmem_freeptr(x->entries);
}

/* ---- messfilt ---- */

template <typename Send>
void messfilt_dispatch(t_messfilt *x, symbol *s, Send send)
{
    // Shared by all the messfilt inputs: send runs once for each entry equal to s, from the last
    // to the first, or once with nomatch when there is none.
    bool matched = false;
    for (long i = x->count - 1; i >= 0; i--)
        if (is_sym(&x->entries[i].value, s)) {
            send(x->entries[i].out);
            matched = true;
        }
    if (!matched)
        send(x->nomatch);
}

void messfilt_bang(t_messfilt *x)
{
    messfilt_dispatch(x, VEK_SYM("bang"), [](outlet *o) { outlet_bang(o); });
}

void messfilt_int(t_messfilt *x, t_atom_long n)
{
    // Only the type name is looked up, not the value: an int 5 matches the entry "int" but never
    // an entry of 5.
    messfilt_dispatch(x, VEK_SYM("int"), [n](outlet *o) { outlet_int(o, n); });
}

void messfilt_float(t_messfilt *x, double f)
{
    messfilt_dispatch(x, VEK_SYM("float"), [f](outlet *o) { outlet_float(o, f); });
}

void messfilt_list(t_messfilt *x, symbol *, long argc, atom *argv)
{
    // The lambda copies the argv pointer, not the atoms. That is enough because it is used only
    // before this call returns.
    messfilt_dispatch(x, VEK_SYM("list"), [=](outlet *o) { outlet_list(o, nullptr, argc, argv); });
}

void messfilt_anything(t_messfilt *x, symbol *s, long argc, atom *argv)
{
    messfilt_dispatch(x, s, [=](outlet *o) {
        // The same lambda serves both cases, so it tells them apart by outlet: an unmatched
        // message keeps its selector, a matched one leaves with its arguments alone.
        if (o == x->nomatch)
            outlet_anything(o, s, argc, argv);
        else
            outlet_message(o, argc, argv);
    });
}

void messfilt_assist(t_messfilt *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        return assist(text, "Message to be Routed");
    if (index >= 0 && index < x->count) {
        char value[256] = "";
        entry_text(&x->entries[index].value, value, sizeof value);
        return assist(text, "Message Arguments if Message is %s", value);
    }
    assist(text, "Input Message if Message Doesn't Match");
}

void *messfilt_new(symbol *, long argc, atom *argv)
{
    t_messfilt *x = (t_messfilt *)object_alloc(s_messfilt_class);
    if (!x)
        return nullptr;
    // Arguments past the tenth are dropped, as the array is fixed. With none, every message leaves
    // through nomatch.
    x->count = (short)(argc < 0 ? 0 : argc > MESSFILT_MAX ? MESSFILT_MAX : argc);
    x->nomatch = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; i--) {
        x->entries[i].value = argv[i];
        x->entries[i].out = outlet_new(x, nullptr);
    }
    return x;
}

} // namespace

VEK_BEGIN_C

void route_initclass(void)
{
    // This one test covers both classes, as they are registered in the same call.
    if (s_route_class)
        return;
    vekclass *c = class_new("route", (method)route_new, (method)route_free, sizeof(t_route), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)route_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)route_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)route_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)route_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)route_bang, "bang", 0);
    class_addmethod(c, (method)route_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)route_helpname, "helpname", ATOM_CANT, 0);
    // Pairs each plain method with its hop form, so the functions named here must stay the ones
    // added for "int" and "float" above.
    outlet_mirror_hopentry((void *(*)(void *, t_atom_long))(method)route_int, (outlet_mirror_call)route_int_hop);
    outlet_mirror_fhopentry((void *(*)(void *, double))(method)route_float, (outlet_mirror_fcall)route_float_hop);
    // The alias makes the second name create the same class; route_new tells the two apart by its
    // selector.
    static const char *const aliases[] = {"routepass", nullptr};
    register_box(c, aliases);
    s_route_class = c;

    c = class_new("messfilt", (method)messfilt_new, nullptr, sizeof(t_messfilt), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)messfilt_bang, "bang", 0);
    class_addmethod(c, (method)messfilt_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)messfilt_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)messfilt_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)messfilt_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)messfilt_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_messfilt_class = c;
}

VEK_END_C
