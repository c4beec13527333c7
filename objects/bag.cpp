/* bag: an unordered collection of integers, and grab: a query of another
 * object whose answer leaves through grab's own outlets.
 *
 * bag keeps its items newest first; what it sends is a copy taken before
 * the first send, so a receiver that changes the bag cannot disturb the
 * walk. grab lends its result outlets' connections to the queried object
 * only for the duration of the query (outlet substitution). */
#include "objects/builtins.h"
#include "objects/common.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

using namespace vekobj;

// Stores integers in one object and forwards queries in the other, both through plain message
// methods over a small state. For bag, the second inlet sets addmode, bag_int adds to or removes
// from the vector accordingly, and the bang, cut, length and send methods read it out. For grab,
// grab_new builds the array of result outlets once and grab_query passes it along with each
// message. Each class pointer is set at the end of its initclass function, where it also marks the
// class as already registered.
struct t_bag {
    object ob;
    outlet *out;
    t_atom_long addmode;  /* 0 removes */
    short duplicates;     /* 1: an item may be held more than once */
    std::vector<t_atom_long> *items; /* front first */
};

struct t_grab {
    object ob;
    symbol *name;         /* null: the send outlet is used */
    outlet *sendout;
    t_atom_long count;    /* result outlets */
    void *scheduler;
    outlet **results;     /* leftmost first, null-terminated */
};

vekclass *s_bag_class, *s_grab_class;

/* ---- bag ---- */

void bag_int(t_bag *x, t_atom_long n)
{
    std::vector<t_atom_long> &v = *x->items;
    auto it = std::find(v.begin(), v.end(), n);
    if (x->addmode) {
        // With duplicates off, adding an item that is already held does not move it to the front:
        // 5 3 stays 5 3 when 3 arrives. With duplicates on it becomes 3 5 3.
        if (x->duplicates || it == v.end())
            v.insert(v.begin(), n);
    } else if (it != v.end()) {
        // One removal takes only the copy nearest the front, so 3 5 3 becomes 5 3.
        v.erase(it);
    }
}

void bag_in1(t_bag *x, t_atom_long n)
{
    x->addmode = n;
}

void bag_bang(t_bag *x)
{
    std::vector<t_atom_long> items(*x->items);
    for (t_atom_long n : items)
        outlet_int(x->out, n);
}

void bag_cut(t_bag *x)
{
    if (x->items->empty())
        return;
    // New items go in at the front, so the back is the oldest one and repeated cuts give the items
    // in order of arrival.
    t_atom_long n = x->items->back();
    // The item leaves the bag before it is sent, so a receiver that sends cut again gets the next
    // one.
    x->items->pop_back();
    outlet_int(x->out, n);
}

void bag_clear(t_bag *x)
{
    x->items->clear();
}

void bag_length(t_bag *x)
{
    outlet_int(x->out, (t_atom_long)x->items->size());
}

void bag_send(t_bag *x, symbol *, long argc, atom *argv)
{
    void *target = send_target(x, argc, argv);
    if (!target)
        return;
    // The method is looked up once and then called directly for each item; a target without an int
    // method gets nothing.
    method m = zgetfn(target, VEK_SYM("int"));
    if (!m)
        return;
    auto call = [&](t_atom_long n) { ((void (*)(void *, t_atom_long))m)(target, n); };
    // A single argument sends the items themselves. With more, the second decides, and only the
    // symbol length has an effect: the count goes out as one int.
    if (argc == 1) {
        std::vector<t_atom_long> items(*x->items);
        for (t_atom_long n : items)
            call(n);
    } else if (argv[1].a_type == ATOM_SYM && argv[1].a_w.w_sym == VEK_SYM("length")) {
        call((t_atom_long)x->items->size());
    }
}

void bag_assist(t_bag *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, "%s", index == 0 ? " list Adds Items, bang Dumps Items" : " Item Value in List");
    else
        assist(text, " Output for Items When bang is Received");
}

void *bag_new(symbol *arg)
{
    t_bag *x = (t_bag *)object_alloc(s_bag_class);
    if (!x)
        return nullptr;
    x->items = new (std::nothrow) std::vector<t_atom_long>();
    // bag_free may meet a null items pointer on this path; deleting null does nothing.
    if (!x->items) {
        object_free(x);
        return nullptr;
    }
    // Any non-empty symbol turns duplicates on; its spelling is not looked at.
    x->duplicates = arg && arg != VEK_SYM("") ? 1 : 0;
    x->out = outlet_new(x, "int");
    inlet4(x, x, "int", "in1");
    return x;
}

void bag_free(t_bag *x)
{
    delete x->items;
}

/* ---- grab ---- */

void grab_query(t_grab *x, symbol *s, long argc, atom *argv)
{
    // When there is a send outlet, its connections decide who is queried and no name is looked up.
    if (x->sendout) {
        outlet_substmess(x->sendout, x->results, s, argc, argv);
        return;
    }
    // The bound object is read at each query, so a target may be bound to the name or replaced
    // after grab was made.
    void *target = x->name ? x->name->thing : nullptr;
    if (!target || !object_valid(target))
        return;
    if (through_is(target))
        through_fanmess((_through *)target, x->scheduler, x->results, s, argc, argv);
    else
        substmess(target, nullptr, x->results, s, argc, argv);
}

void grab_set(t_grab *x, symbol *s)
{
    // Only a grab made with a name can be redirected. One made without a name has a send outlet,
    // which grab_query tests first.
    if (x->name)
        x->name = s;
}

void grab_assist(t_grab *x, void *, long kind, long index, char *text)
{
    // The send outlet stands to the right of the results, so its index equals count: with 2
    // results, indexes 0 and 1 are results and 2 is the send outlet.
    if (kind == ASSIST_INLET)
        assist(text, "Message to Send to Object");
    else if (x->sendout && index == x->count)
        assist(text, "Connect to Object That Will Receive Message");
    else
        assist(text, "Result of Remote Message");
}

void *grab_new(t_atom_long count, symbol *name)
{
    t_grab *x = (t_grab *)object_alloc(s_grab_class);
    if (!x)
        return nullptr;
    bool named = name && name != VEK_SYM("");
    // A count of 0 still gives one result outlet, while a negative count asks for none: 0 becomes
    // 1, -3 becomes 0 and 4 stays 4.
    x->count = count == 0 ? 1 : count < 0 ? 0 : count;
    // The extra zeroed slot is the closing null: 2 results take 3 slots.
    x->results = (outlet **)sysmem_newptrclear((x->count + 1) * (long)sizeof(outlet *));
    if (!x->results) {
        object_free(x);
        return nullptr;
    }
    x->scheduler = scheduler_fromobject(x);
    if (named)
        x->name = name;
    else
        x->sendout = outlet_new(x, nullptr);
    // Outlets are made from right to left, which is why the send outlet comes before this loop and
    // the loop counts down to put the leftmost in results[0].
    for (t_atom_long i = x->count - 1; i >= 0; i--)
        x->results[i] = outlet_new(x, nullptr);
    return x;
}

void grab_free(t_grab *x)
{
    sysmem_freeptr(x->results);
}

} // namespace

VEK_BEGIN_C

void bag_initclass(void)
{
    if (s_bag_class)
        return;
    vekclass *c = class_new("bag", (method)bag_new, (method)bag_free, sizeof(t_bag), nullptr, ATOM_DEFSYM, 0);
    class_addmethod(c, (method)bag_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)bag_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)bag_bang, "bang", 0);
    class_addmethod(c, (method)bag_cut, "cut", 0);
    class_addmethod(c, (method)bag_clear, "clear", 0);
    class_addmethod(c, (method)bag_length, "length", 0);
    class_addmethod(c, (method)bag_send, "send", ATOM_GIMME, 0);
    class_addmethod(c, (method)bag_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    register_box(c);
    s_bag_class = c;
}

void grab_initclass(void)
{
    if (s_grab_class)
        return;
    // grab_query asks through_is about its target, so that class is set up before a grab can
    // exist.
    through_initclass();
    vekclass *c = class_new("grab", (method)grab_new, (method)grab_free, sizeof(t_grab), nullptr, ATOM_DEFLONG,
                            ATOM_DEFSYM, 0);
    as_message<t_grab, grab_query>::add(c);
    class_addmethod(c, (method)grab_set, "set", ATOM_SYM, 0);
    class_addmethod(c, (method)grab_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_grab_class = c;
}

VEK_END_C
