/* A headless program that serves remote requests, for the end-to-end tests
 * and the benchmark: it starts the kernel (the vek object comes with it),
 * defines the test class "remotetest" and the search-path link's class,
 * starts the server by sending the
 * vek object ";vek startvekserver [PORT]" as message text, prints
 * "ready ADDRESS" (or "failed") and runs the main loop until "quit" or the
 * time given with --for.
 *
 *   remote_testserver [--port N] [--for SECONDS] [--idle MS] [--interval MS]
 *
 * (--interval sets the main-thread queue pump's interval, 2 ms by default.)
 *
 * The test class is that of testclass.h. */
#include "tests/support/startup.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/vek.h"
#include "remote/remote_private.h"
#include "remote/tests/server/testclass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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
    vektest::start(VEK_TARGET_EDITOR);
    if (!vek_core_isinitialized())
        return 1;
    remotetest_defineclass();
    remotevekpathsync_initclass();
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
