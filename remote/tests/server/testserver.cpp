/* A headless program that serves remote requests, for the end-to-end tests
 * and the benchmark: it starts the kernel (the vek object comes with it),
 * defines the test class "remotetest", starts the server by sending the
 * vek object ";vek startvekserver [PORT]" as message text, prints
 * "ready ADDRESS" (or "failed") and runs the main loop until "quit" or the
 * time given with --for.
 *
 *   remote_testserver [--port N] [--for SECONDS] [--idle MS] [--interval MS]
 *
 * (--interval sets the main-thread queue pump's interval, 2 ms by default.)
 *
 * "remotetest" has the long attribute "value" and the methods "twice"
 * (answers value * 2), "snapshot" (answers a new dictionary), "echo"
 * (answers its first atom), "contentsize" (answers the request's content
 * length) and "pause" (sleeps the given milliseconds, then answers 0). */
#include "kernel/vek.h"
#include "remote/remote_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct remotetest {
    object ob;
    t_atom_long value;
};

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

vekclass *s_class = nullptr;

void *rt_new(void) { return object_alloc(s_class); }

void define_class()
{
    vekclass *c = class_new("remotetest", (method)rt_new, nullptr, sizeof(remotetest), nullptr, ATOM_NOTHING, 0);
    s_class = c;
    class_addmethod(c, (method)rt_twice, "twice", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_snapshot, "snapshot", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_echo, "echo", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_contentsize, "contentsize", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)rt_pause, "pause", ATOM_GIMMEBACK, 0);
    class_addattr(c, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, offsetof(remotetest, value)));
    class_register(gensym("nobox"), c);
}

/* The start message goes through the message-text evaluator, as a
 * message box's ";vek startvekserver 5000" segment does. */
void send_start(long port)
{
    std::string text = ";vek startvekserver";
    if (port >= 0)
        text += " " + std::to_string(port);
    binbuf *b = binbuf_new();
    char *p = const_cast<char *>(text.c_str());
    binbuf_text(b, &p, (long)text.size());
    binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}

} // namespace

int main(int argc, char **argv)
{
    long port = -1, idle = -1;
    double interval = -1;
    double seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port"))
            port = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--for"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--idle"))
            idle = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--interval"))
            interval = std::atof(argv[i + 1]);
    }
    if (vek_core_init(VEK_TARGET_EDITOR) != 0)
        return 1;
    define_class();
    if (interval >= 0)
        vek_mainloop_setinterval(VEK_PUMP_QUEUE, interval);
    if (idle >= 0)
        vekserver_setidletime(idle);
    send_start(port);
    if (!remote_server_isrunning()) {
        std::printf("failed\n");
        std::fflush(stdout);
        return 1;
    }
    /* the address this process listens on (the remote URL names the peer's) */
    if (port >= 0)
        std::printf("ready vekremote://127.0.0.1:%ld\n", port);
    else
        std::printf("ready vft64_%s_LS\n", vek_versionstring());
    std::fflush(stdout);
    double end = systimer_gettime() + seconds * 1000;
    while (!vek_mainloop_quitrequested()) {
        if (!vek_mainloop_pending() && !vek_mainloop_holdcount())
            break;
        double t = systimer_gettime();
        if (t >= end)
            break;
        vek_mainloop_runonce(std::min(end - t, 100.0));
    }
    quittask_exec();
    vek_core_deinit();
    return 0;
}
