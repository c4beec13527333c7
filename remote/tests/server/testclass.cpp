// The test class "remotetest"; see testclass.h. Objects are made on the
// main thread only (requests run there), the count is read there too.
#include "remote/tests/server/testclass.h"
#include "kernel/vek.h"
#include "remote/vekremote.h"

#include <atomic>
#include <cstddef>

namespace {

struct remotetest {
    object ob;
    t_atom_long value;
};

vekclass *s_class = nullptr;
std::atomic<long> s_made{0};

t_vek_err rt_twice(remotetest *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, x->value * 2);
    return VEK_ERR_NONE;
}

t_vek_err rt_snapshot(remotetest *x, symbol *, long, atom *, atom *rv)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("value"), x->value);
    dictionary_appendsym(d, gensym("name"), gensym("a\"b c"));
    atom_setobj(rv, d);
    return VEK_ERR_NONE;
}

t_vek_err rt_echo(remotetest *, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc > 0)
        *rv = argv[0];
    return VEK_ERR_NONE;
}

t_vek_err rt_contentsize(remotetest *, symbol *, long, atom *, atom *rv)
{
    long length = 0;
    char *content = nullptr;
    atom_setlong(rv, vekserver_getcontent(&length, &content) == 0 ? length : -1);
    return VEK_ERR_NONE;
}

t_vek_err rt_pause(remotetest *, symbol *, long argc, atom *argv, atom *rv)
{
    systhread_sleep(argc > 0 ? (long)atom_getlong(argv) : 0);
    atom_setlong(rv, 0);
    return VEK_ERR_NONE;
}

void *rt_new(void)
{
    s_made++;
    return object_alloc(s_class);
}

} // namespace

void remotetest_defineclass()
{
    if (s_class)
        return;
    vekclass *c = class_new("remotetest", (method)rt_new, nullptr, sizeof(remotetest), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)rt_twice, "twice", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_snapshot, "snapshot", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_echo, "echo", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_contentsize, "contentsize", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_pause, "pause", ATOM_GIMMEBACK, 0);
    class_addattr(c, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, offsetof(remotetest, value)));
    class_register(gensym("nobox"), c);
    s_class = c;
}

long remotetest_made() { return s_made.load(); }
