/* trigger (alias "t"): every message is copied to all outlets, right to
 * left, each outlet converting it by the type letter or constant it was
 * made with.
 *
 * An incoming message is reduced once to its numeric and symbolic readings;
 * each entry then only picks from them, so converting costs nothing per
 * outlet beyond the send. A number or a bang skips the readings for the
 * entries that pass it on or bang. */
#include "objects/common.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using namespace vekobj;

enum {
    KIND_BANG = -1,
    KIND_PASS = 0,
    KIND_INT = 1,
    KIND_FLOAT = 2,
    KIND_SYM = 3,
    KIND_INPUTINT = 5,
    KIND_INPUTFLOAT = 6,
    KIND_INPUTSYM = 7,
    KIND_INPUTLIST = 8
};

struct trigger_entry {
    atom kind;          /* the kind in the type slot, a constant's value in the payload */
    outlet *out;
};

struct t_trigger {
    t_fan fan;
};

struct reading {
    t_atom_long i;
    double f;
    symbol *sym;
    symbol *sel;
    long argc;          /* -1 an int, -2 a float */
    const atom *argv;
    long intype;
};

vekclass *s_trigger_class;

trigger_entry *entries(t_trigger *x)
{
    return (trigger_entry *)x->fan.entries;
}

void send_symbolic(outlet *out, const reading &r)
{
    if (r.argc <= 0)
        outlet_anything(out, r.sym, 0, nullptr);
    else
        outlet_anything(out, r.sel, r.argc, r.argv);
}

void send_entry(const trigger_entry *e, const reading &r)
{
    outlet *out = e->out;
    switch (e->kind.a_type) {
    case KIND_INT: outlet_int(out, e->kind.a_w.w_long); break;
    case KIND_FLOAT: outlet_float(out, e->kind.a_w.w_float); break;
    case KIND_SYM: outlet_anything(out, e->kind.a_w.w_sym, 0, nullptr); break;
    case KIND_INPUTINT: outlet_int(out, r.i); break;
    case KIND_INPUTFLOAT: outlet_float(out, r.f); break;
    case KIND_BANG: outlet_bang(out); break;
    case KIND_INPUTSYM: send_symbolic(out, r); break;
    case KIND_INPUTLIST:
        if (r.argc == -1)
            outlet_int(out, r.i);
        else if (r.argc == -2)
            outlet_float(out, r.f);
        else if (r.argc > 0 && r.sel == VEK_SYM(""))
            outlet_list(out, nullptr, r.argc, r.argv);
        else
            outlet_anything(out, r.sel, r.argc, r.argv);
        break;
    case KIND_PASS:
        if (r.intype == ATOM_LONG)
            outlet_int(out, r.i);
        else if (r.intype == ATOM_FLOAT)
            outlet_float(out, r.f);
        else if (r.intype == ATOM_SYM)
            send_symbolic(out, r);
        break;
    default: break;
    }
}

reading int_reading(t_atom_long n) { return {n, (double)n, VEK_SYM(""), VEK_SYM(""), -1, nullptr, ATOM_LONG}; }
reading float_reading(double f) { return {(t_atom_long)f, f, VEK_SYM(""), VEK_SYM(""), -2, nullptr, ATOM_FLOAT}; }
reading bang_reading() { return {0, 0, VEK_SYM("bang"), VEK_SYM("bang"), 0, nullptr, ATOM_SYM}; }

/* The kinds that need a reading, out of line, so a fan needs no frame for it. */
template <typename T>
__attribute__((noinline)) void read_entry(const trigger_entry *e, T v)
{
    send_entry(e, std::is_same<T, double>::value ? float_reading((double)v) : int_reading((t_atom_long)v));
}

__attribute__((noinline)) void bang_read_entry(const trigger_entry *e)
{
    send_entry(e, bang_reading());
}

/* A number or a bang goes out of each entry that only passes it on, or
 * bangs, straight; constants and symbols take the reading send_entry
 * uses (made only for them), so every entry sends what send_entry would. */
inline void number_entry(const trigger_entry *e, t_atom_long n)
{
    switch (e->kind.a_type) {
    case KIND_BANG: outlet_bang(e->out); return;
    case KIND_INPUTINT:
    case KIND_INPUTLIST:
    case KIND_PASS: outlet_int(e->out, n); return;
    case KIND_INPUTFLOAT: outlet_float(e->out, (double)n); return;
    default: read_entry(e, n); return;
    }
}

inline void number_entry(const trigger_entry *e, double f)
{
    switch (e->kind.a_type) {
    case KIND_BANG: outlet_bang(e->out); return;
    case KIND_INPUTINT: outlet_int(e->out, (t_atom_long)f); return;
    case KIND_INPUTFLOAT:
    case KIND_INPUTLIST:
    case KIND_PASS: outlet_float(e->out, f); return;
    default: read_entry(e, f); return;
    }
}

inline void bang_entry(const trigger_entry *e)
{
    switch (e->kind.a_type) {
    case KIND_BANG: outlet_bang(e->out); return;
    case KIND_INPUTINT: outlet_int(e->out, 0); return;
    case KIND_INPUTFLOAT: outlet_float(e->out, 0); return;
    default: bang_read_entry(e); return;
    }
}

/* Each fan below sends its leftmost entry last, as its own last call. */
template <typename T>
void fan_number(t_trigger *x, T v)
{
    for (long i = x->fan.count - 1; i > 0; i--)
        number_entry(entries(x) + i, v);
    if (x->fan.count > 0)
        number_entry(entries(x), v);
}

void trigger_int(t_trigger *x, t_atom_long n)
{
    fan_number<t_atom_long>(x, n);
}

void trigger_float(t_trigger *x, double f)
{
    fan_number<double>(x, f);
}

void trigger_bang(t_trigger *x)
{
    for (long i = x->fan.count - 1; i > 0; i--)
        bang_entry(entries(x) + i);
    if (x->fan.count > 0)
        bang_entry(entries(x));
}

__attribute__((noinline)) void anything_read_entry(const trigger_entry *e, symbol *s, long argc, atom *argv)
{
    send_entry(e, reading{0, 0, s, s, argc, argv, ATOM_SYM});
}

/* entries that pass a message on send it straight, as send_symbolic does */
inline void anything_entry(const trigger_entry *e, symbol *s, long argc, atom *argv)
{
    if (e->kind.a_type == KIND_INPUTSYM || e->kind.a_type == KIND_PASS)
        outlet_anything(e->out, s, argc > 0 ? argc : 0, argc > 0 ? argv : nullptr);
    else
        anything_read_entry(e, s, argc, argv);
}

void trigger_anything(t_trigger *x, symbol *s, long argc, atom *argv)
{
    for (long i = x->fan.count - 1; i > 0; i--)
        anything_entry(entries(x) + i, s, argc, argv);
    if (x->fan.count > 0)
        anything_entry(entries(x), s, argc, argv);
}

/* A list out of the entries from the rightmost down to last, reduced once
 * before any send. */
__attribute__((noinline)) void fan_list(t_trigger *x, long last, long argc, atom *argv)
{
    const atom *first = argv;
    reading r = {0, 0, VEK_SYM(""), VEK_SYM(""), argc, argv, first->a_type};
    if (first->a_type == ATOM_LONG) {
        r.i = first->a_w.w_long;
        r.f = (double)first->a_w.w_long;
    } else if (first->a_type == ATOM_FLOAT) {
        r.i = atom_getlong(first);
        r.f = first->a_w.w_float;
    } else if (first->a_type == ATOM_SYM) {
        r.sym = first->a_w.w_sym;
    }
    /* a list entry passes the list on straight, as send_entry does */
    for (long i = x->fan.count - 1; i >= last; i--) {
        const trigger_entry *e = entries(x) + i;
        if (e->kind.a_type == KIND_INPUTLIST)
            outlet_list(e->out, nullptr, argc, argv);
        else
            send_entry(e, r);
    }
}

/* A list entry on the left passes the list on last, with no frame here. */
void trigger_list(t_trigger *x, symbol *, long argc, atom *argv)
{
    if (argc <= 0 || x->fan.count <= 0)
        return;
    if (entries(x)->kind.a_type != KIND_INPUTLIST)
        return fan_list(x, 0, argc, argv);
    if (x->fan.count > 1)
        fan_list(x, 1, argc, argv);
    outlet_list(entries(x)->out, nullptr, argc, argv);
}

void entry_text(const trigger_entry *e, char *buf, size_t size)
{
    switch (e->kind.a_type) {
    case KIND_PASS: std::snprintf(buf, size, "anything"); break;
    case KIND_INT: std::snprintf(buf, size, "%lld", (long long)e->kind.a_w.w_long); break;
    case KIND_FLOAT: std::snprintf(buf, size, "%f", e->kind.a_w.w_float); break;
    case KIND_SYM: std::snprintf(buf, size, "%s", e->kind.a_w.w_sym->name); break;
    case KIND_INPUTINT: std::snprintf(buf, size, "int"); break;
    case KIND_INPUTFLOAT: std::snprintf(buf, size, "float"); break;
    case KIND_INPUTSYM: std::snprintf(buf, size, "symbol"); break;
    case KIND_INPUTLIST: std::snprintf(buf, size, "list"); break;
    default: std::snprintf(buf, size, "bang"); break;
    }
}

void trigger_assist(t_trigger *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        return assist(text, "Message to be Fanned to Multiple Outputs");
    char what[256] = "bang";
    if (index >= 0 && index < x->fan.count)
        entry_text(entries(x) + index, what, sizeof what);
    assist(text, "Output Order %ld (%s)", x->fan.count - index, what);
}

/* The entry an argument makes and its outlet type; false for arguments
 * that are neither numbers nor symbols. */
bool entry_of(const atom *arg, atom *kind, const char **type)
{
    *type = nullptr;
    if (arg->a_type == ATOM_LONG) {
        *kind = *arg;
        *type = "int";
        return true;
    }
    if (arg->a_type == ATOM_FLOAT) {
        *kind = *arg;
        *type = "float";
        return true;
    }
    if (arg->a_type != ATOM_SYM)
        return false;
    const char *s = arg->a_w.w_sym->name;
    short k = KIND_SYM;
    if (s[0] && !s[1]) {
        switch (s[0]) {
        case 'i': k = KIND_INPUTINT, *type = "int"; break;
        case 'f': k = KIND_INPUTFLOAT, *type = "float"; break;
        case 'l': k = KIND_INPUTLIST; break;
        case 's': k = KIND_INPUTSYM; break;
        case 'b': k = KIND_BANG, *type = "bang"; break;
        default: break;
        }
    } else if (s[0] == '#' && s[1] >= '0' && s[1] <= '9') {
        k = KIND_PASS;
    }
    if (k == KIND_SYM && std::strncmp(s, "get", 3) != 0)
        *type = s;
    kind->a_type = k;
    kind->a_w.w_sym = arg->a_w.w_sym;
    return true;
}

void *trigger_new(symbol *, long argc, atom *argv)
{
    t_trigger *x = (t_trigger *)object_alloc(s_trigger_class);
    if (!x)
        return nullptr;
    long n = argc > 0 ? argc : 2;
    trigger_entry *e = (trigger_entry *)sysmem_newptrclear(n * (long)sizeof(trigger_entry));
    if (!e) {
        object_free(x);
        return nullptr;
    }
    x->fan.entries = e;
    long count = 0;
    std::vector<const char *> outtypes(n, nullptr);
    if (argc <= 0) {
        for (long i = 0; i < 2; i++)
            e[i].kind.a_type = KIND_INPUTINT;
        count = 2;
    } else {
        for (long i = 0; i < argc; i++)
            if (entry_of(argv + i, &e[count].kind, &outtypes[count]))
                count++;
    }
    x->fan.count = count;
    for (long i = count - 1; i >= 0; i--)
        e[i].out = outlet_new(x, outtypes[i]);
    return x;
}

} // namespace

VEK_BEGIN_C

void trigger_initclass(void)
{
    if (s_trigger_class)
        return;
    vekclass *c = class_new("trigger", (method)trigger_new, (method)fan_free, sizeof(t_trigger), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)trigger_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)trigger_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)trigger_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)trigger_bang, "bang", 0);
    class_addmethod(c, (method)trigger_anything, "anything", ATOM_GIMME, 0);
    /* as "anything" would take it, found without a search for a method or attribute of that name */
    class_addmethod(c, (method)trigger_anything, "symbol", ATOM_GIMME, 0);
    class_addmethod(c, (method)trigger_assist, "assist", ATOM_CANT, 0);
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    static const char *const aliases[] = {"t", nullptr};
    register_box(c, aliases);
    s_trigger_class = c;
}

VEK_END_C
