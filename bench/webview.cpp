// The web view's engine path against plain WebKitGTK in the same run:
//   load    a local 1 MB page to its load's end, through `Vek Helper` and
//           the pipe (as vek drives it) and in a WebKitGTK view of this
//           process (the peer); median of the runs (aim: within 10%);
//   cold    a new `Vek Helper` to its first painted (snapshot) page (aim: under 1 s);
//   frames  snapshots per second of an animated offscreen page (aim: 30),
//           with the time vek's main thread spends on each (the client's
//           snapshot handling: reading the frame and copying its pixels
//           into the image; aim: under 4 ms).
//   bench_webview HELPER [RUNS]   (needs a display)
#include "web/client/client.h"
#include "web/protocol/protocol.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string write_page(const std::string &dir, const char *name, const std::string &body)
{
    const std::string path = dir + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    return "file://" + path;
}

std::string big_page()
{
    std::string s = "<!DOCTYPE html><html><head><title>big</title></head><body>";
    while (s.size() < (1u << 20))
        s += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>\n";
    return s + "</body></html>";
}

const char *kAnimated = "<!DOCTYPE html><html><head><title>anim</title><style>"
                        "@keyframes m{from{left:0}to{left:250px}}"
                        "div{position:absolute;top:50px;width:50px;height:50px;background:red;"
                        "animation:m 1s linear infinite alternate}</style></head><body><div></div></body></html>";

struct Helper {
    pid_t pid = 0;
    int to = -1, from = -1;
    vekweb::MessageReader reader;
    double busy = 0;   // ms spent reading and decoding, waits left out

    bool start(const char *path)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC))
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        char *argv[] = {(char *)"Vek Helper", nullptr};
        const int err = posix_spawn(&pid, path, &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        to = in[1];
        from = out[0];
        return err == 0;
    }
    void send(Kind k, uint32_t view, std::vector<Value> args = {})
    {
        vekweb::message_writefd(to, vekweb::make_message(k, view, std::move(args)));
    }
    // The next message, or false after ms without one.
    bool next(Message *m, int ms = 10000)
    {
        for (;;) {
            auto t = Clock::now();
            const auto st = reader.next(m);
            busy += ms_since(t);
            if (st == vekweb::MessageReader::Got)
                return true;
            if (st == vekweb::MessageReader::Bad)
                return false;
            pollfd p{from, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return false;
            t = Clock::now();
            const long n = vekweb::message_readfd(from, reader);
            busy += ms_since(t);
            if (n <= 0)
                return false;
        }
    }
    bool until(Kind k, Message *m, int ms = 10000)
    {
        while (next(m, ms))
            if (m->kind == k)
                return true;
        return false;
    }
    void stop()
    {
        send(Kind::Quit, 0);
        close(to);
        int st;
        waitpid(pid, &st, 0);
        close(from);
    }
};

void settings(Helper &h, const std::string &dir)
{
    h.send(Kind::Settings, 0, {Value::string(dir + "/data"), Value::string(""), Value::integer(0), Value::integer(0),
                               Value::integer(1)});
}

void create(Helper &h, uint32_t view, const std::string &url)
{
    h.send(Kind::CreateView, view, {Value::integer(0), Value::real(0), Value::integer(400), Value::integer(300),
                                    Value::string(url)});
}

// Plain WebKitGTK: one offscreen view of this process, loading the page.
double peer_load(const std::string &url)
{
    static GtkWidget *window = nullptr;
    static WebKitWebView *web = nullptr;
    if (!window) {
        window = gtk_offscreen_window_new();
        web = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        gtk_widget_show_all(window);
    }
    static bool done;
    done = false;
    gulong id = g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent e, gpointer) {
                                     if (e == WEBKIT_LOAD_FINISHED)
                                         done = true;
                                 }),
                                 nullptr);
    const auto t = Clock::now();
    webkit_web_view_load_uri(web, url.c_str());
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
    const double ms = ms_since(t);
    g_signal_handler_disconnect(web, id);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_webview HELPER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/bench-webview-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string big = write_page(dir, "big.html", big_page());
    const std::string small = write_page(dir, "small.html", "<html><body style='background:#0f0'>hi</body></html>");
    const std::string anim = write_page(dir, "anim.html", kAnimated);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_webview: no display\n");
        return 2;
    }

    // cold start to the first painted page
    std::vector<double> cold;
    for (int r = 0; r < std::min(runs, 5); ++r) {
        const auto t = Clock::now();
        Helper h;
        if (!h.start(argv[1]))
            return 1;
        settings(h, dir);
        create(h, 1, small);
        Message m;
        if (!h.until(Kind::Snapshot, &m))
            return 1;
        cold.push_back(ms_since(t));
        h.stop();
    }

    // the 1 MB page, alternately through the helper and in this process
    Helper h;
    h.start(argv[1]);
    settings(h, dir);
    create(h, 1, small);
    Message m;
    h.until(Kind::LoadEnd, &m);
    peer_load(small);
    std::vector<double> engine, peer;
    for (int r = 0; r < runs; ++r) {
        const auto t = Clock::now();
        h.send(Kind::LoadUrl, 1, {Value::string(big + "?" + std::to_string(r))});
        if (!h.until(Kind::LoadEnd, &m))
            return 1;
        engine.push_back(ms_since(t));
        peer.push_back(peer_load(big + "?" + std::to_string(r)));
    }

    // offscreen frames of an animated page for two seconds
    h.send(Kind::LoadUrl, 1, {Value::string(anim)});
    h.until(Kind::LoadEnd, &m);
    VekCefClient client(nullptr);
    client.setOffscreen(true, false);
    int frames = 0;
    std::vector<double> handling;   // reading, decoding and handling each frame
    const auto t = Clock::now();
    h.busy = 0;
    while (ms_since(t) < 2000) {
        if (!h.next(&m, 2000))
            break;
        if (m.kind != Kind::Snapshot)
            continue;
        const auto w0 = Clock::now();
        client.received(m);
        handling.push_back(h.busy + ms_since(w0));
        h.busy = 0;
        ++frames;
    }
    h.stop();

    const double e = median(engine), p = median(peer);
    std::printf("load 1 MB page to its end: Vek Helper %.1f ms, plain WebKitGTK %.1f ms (%+.1f%%), median of %d\n", e,
                p, p > 0 ? (e - p) / p * 100 : 0.0, runs);
    std::printf("cold start to the first painted page: %.1f ms (median of %zu)\n", median(cold), cold.size());
    std::printf("offscreen frames: %.1f per second, main-thread work per frame %.2f ms (median), %.2f ms (max)\n",
                frames / 2.0, median(handling), handling.empty() ? 0.0 : *std::max_element(handling.begin(), handling.end()));
    return 0;
}
