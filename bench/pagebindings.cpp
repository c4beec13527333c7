// The page bindings' round trips against plain WebKitGTK in the same run:
//   getDict  VekAPI.getDict of a 1,000-key registered dictionary, page to
//            vek (this program, answering as vek does) to page, through
//            `Vek Helper` and the pipe, against a bare script-message round
//            trip that answers the same dictionary as JSON in a WebKitGTK
//            view of this process (aim: within 2x); median per call;
//   anything box messages into a page handler per second;
//   1 MB     a 1 MB value page to vek (VekAPI.outlet) and vek to page (a
//            box message), each until it has arrived.
//   bench_pagebindings HELPER [CALLS]   (needs a display)
#include "web/client/vekapi_requests.h"
#include "web/protocol/protocol.h"
#include "kernel/data/dictobj.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

// Times the same page loop in two places: a WebKitGTK view inside this process, then a view in a
// helper process driven over a pair of pipes. Pages report progress and results by changing their
// title, which both sides wait for. While the helper's page runs, this program must keep reading
// messages and answering queries, because each getDict call waits for its reply. The bare run
// finishes before the helper starts, so the two do not compete for the processor.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string write_page(const std::string &dir, const char *name, const std::string &body)
{
    const std::string path = dir + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    return "file://" + path;
}

// calls `call()` (a Promise) N times in a row; the title becomes "done MS"
std::string loop_page(const std::string &call, int n)
{
    // One page serves both engines: the VekAPI handlers are set up only where that object exists.
    // go() awaits each call before making the next, so the time it reports is for round trips in
    // sequence, not overlapped.
    return "<!DOCTYPE html><html><head><title>wait</title></head><body><script>\n"
           "window.go = async function () { const t = performance.now();\n"
           "  for (let i = 0; i < " + std::to_string(n) + "; i++) await " + call + ";\n"
           "  document.title = 'done ' + (performance.now() - t); };\n"
           "window.count = 0;\n"
           "if (window.VekAPI) { VekAPI.addHandler('tick', function () { if (++count == " + std::to_string(n) + ") document.title = 'ticks'; });\n"
           "  VekAPI.addHandler('big', function (s) { document.title = 'big ' + s.length; }); }\n"
           "</script></body></html>";
}

// A child process with its standard input and output on pipes. Call start first, then send and
// read, and stop last, which reaps the child.
struct Helper {
    pid_t pid = 0;
    // Our ends of the pipes: to feeds the child's standard input, from carries its standard
    // output.
    int to = -1, from = -1;
    vekweb::MessageReader reader;

    bool start(const char *path)
    {
        int in[2], out[2];
        // Close-on-exec keeps our ends out of the child, which would otherwise hold its own input
        // open and never see it end. The dup2 actions clear the flag on descriptors 0 and 1.
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC))
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        char *argv[] = {(char *)"Vek Helper", nullptr};
        const int err = posix_spawn(&pid, path, &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        // The child's ends are closed here so that reading from reports end of file once the child
        // is gone.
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
    // Takes the next message, waiting if none is buffered. The limit applies to each wait for
    // data, not to the whole call; a timeout, end of file or malformed input gives false.
    bool next(Message *m, int ms = 20000)
    {
        for (;;) {
            // The reader is asked before polling because one read may have brought several
            // messages; polling first could wait while one is already buffered.
            const auto st = reader.next(m);
            if (st == vekweb::MessageReader::Got)
                return true;
            if (st == vekweb::MessageReader::Bad)
                return false;
            pollfd p{from, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0 || vekweb::message_readfd(from, reader) <= 0)
                return false;
        }
    }
    // Messages until the title starts with the prefix, answering queries as vek does.
    bool title(const std::string &prefix, std::string *got = nullptr, Message *query = nullptr)
    {
        Message m;
        while (next(&m)) {
            // Titles that do not start with the prefix are passed over, as are messages that are
            // neither titles nor queries.
            if (m.kind == Kind::Title && m.s(0).rfind(prefix, 0) == 0) {
                if (got)
                    *got = m.s(0);
                return true;
            }
            if (m.kind == Kind::FromPage && m.s(0) == "sendQueryToBrowser") {
                if (query)
                    *query = m;
                Value result;
                // The query's list holds an id, a request name and its arguments. The reply
                // repeats the id, then gives success and the result, so a query [7, name, args] is
                // answered [7, true, result].
                bool ok = vekapi_request(nullptr, m.v(1).at(1).getString(), m.v(1).at(2), &result);
                Value reply = Value::list();
                reply.append(Value::integer(m.v(1).at(0).getInt()));
                reply.append(Value::boolean(ok));
                reply.append(std::move(result));
                send(Kind::ToPage, m.view, {Value::string("sendQueryToRenderer"), std::move(reply)});
            }
        }
        return false;
    }
    void run(const std::string &script) { send(Kind::ExecuteScript, 1, {Value::integer(1), Value::string(script)}); }
    // Quit is sent while the pipe is still open. The reading end closes only after the child has
    // exited, so its last writes still have somewhere to go.
    void stop()
    {
        send(Kind::Quit, 0);
        close(to);
        int st;
        waitpid(pid, &st, 0);
        close(from);
    }
};

// Plain WebKitGTK: the page's bare channel answers the dictionary's JSON.
double peer_round_trips(const std::string &url, const std::string &json)
{
    GtkWidget *window = gtk_offscreen_window_new();
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    WebKitWebView *web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
    gtk_widget_show_all(window);
    // The signal is connected before the handler is registered, so no message can arrive
    // unanswered. The handler keeps a pointer to json, which must outlive the view.
    g_signal_connect(manager, "script-message-with-reply-received::bare",
        G_CALLBACK(+[](WebKitUserContentManager *, JSCValue *v, WebKitScriptMessageReply *reply, gpointer data) {
            // The JSON is parsed afresh for each call, so the peer also pays for building the
            // object every time.
            JSCValue *answer = jsc_value_new_from_json(jsc_value_get_context(v), ((std::string *)data)->c_str());
            webkit_script_message_reply_return_value(reply, answer);
            g_object_unref(answer);
            return TRUE;
        }),
        (gpointer)&json);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
    webkit_web_view_load_uri(web, url.c_str());
    // Waits for the title as well as the load, since go() exists only once the page's script has
    // run.
    while (webkit_web_view_is_loading(web) || !webkit_web_view_get_title(web))
        g_main_context_iteration(nullptr, TRUE);
    // The trailing 0 makes the script's value a plain number instead of the promise that go()
    // returns.
    webkit_web_view_evaluate_javascript(web, "go(); 0", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    while (std::string(webkit_web_view_get_title(web) ? webkit_web_view_get_title(web) : "").rfind("done", 0) != 0)
        g_main_context_iteration(nullptr, TRUE);
    // Skips the five characters of "done ", so "done 84.5" reads as 84.5 ms for all the calls
    // together.
    double ms = atof(webkit_web_view_get_title(web) + 5);
    gtk_widget_destroy(window);
    g_object_unref(manager);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pagebindings HELPER [CALLS]\n");
        return 2;
    }
    // At least one call, because the results are divided by this; text that is not a number also
    // becomes 1.
    const int calls = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    // Writing to a helper that has died then fails with an error instead of ending this program.
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/bench-pagebindings-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_pagebindings: no display\n");
        return 2;
    }

    // the dictionary, registered as a dict box would, and its JSON for the peer
    symbol *name = gensym("bench");
    _dictionary *d = dictionary_new();
    for (int i = 0; i < 1000; i++)
        dictionary_appendlong(d, gensym(("key" + std::to_string(i)).c_str()), i);
    // The page asks for the dictionary as 'bench', so this name and the one in the getDict call
    // below must agree.
    d = dictobj_register(d, &name);
    std::string json = "{";
    // Builds {"key0":0,"key1":1,...}, the same keys and values as the dictionary, so both engines
    // carry the same data.
    for (int i = 0; i < 1000; i++)
        json += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    json += "}";

    const std::string ours = write_page(dir, "ours.html", loop_page("VekAPI.getDict('bench')", calls));
    const std::string bare = write_page(dir, "bare.html", loop_page("webkit.messageHandlers.bare.postMessage(0)", calls));
    const double peer = peer_round_trips(bare, json) / calls;

    Helper h;
    if (!h.start(argv[1]))
        return 1;
    h.send(Kind::Settings, 0, {Value::string(dir + "/data"), Value::string(""), Value::integer(0), Value::integer(0),
                               Value::integer(1)});
    // This message gives the view the number 1, which the later scripts and page messages address.
    h.send(Kind::CreateView, 1, {Value::integer(0), Value::real(0), Value::integer(400), Value::integer(300),
                                 Value::string(ours)});
    std::string t;
    // "wait" is the title in the page's own markup, so go() is not sent before the page has
    // reported itself.
    if (!h.title("wait"))
        return 1;
    h.run("go(); 0");
    // This wait also serves the page's getDict queries; without it the first promise would never
    // resolve.
    if (!h.title("done", &t))
        return 1;
    const double engine = atof(t.c_str() + 5) / calls;

    // box messages into a page handler
    auto t0 = Clock::now();
    Value tick = Value::list();
    tick.append(Value::string("tick"));
    // The messages are sent without waiting in between, and the page changes its title only on the
    // last one. With 200 calls in 50 ms the result is 4,000 per second.
    for (int i = 0; i < calls; i++)
        h.send(Kind::ToPage, 1, {Value::string("OnAnything"), tick});
    h.title("ticks");
    const double perSecond = calls / (ms_since(t0) / 1000);

    // 1 MB each way
    t0 = Clock::now();
    h.run("VekAPI.outlet('x'.repeat(1 << 20)); 0");
    Message m;
    // Uses next and not title, so the clock stops when the query arrives and no time goes into
    // answering it.
    while (h.next(&m) && !(m.kind == Kind::FromPage && m.s(0) == "sendQueryToBrowser")) {
    }
    const double up = ms_since(t0);
    // The value is built before the clock starts. The page answers with "big" and the string's
    // length, so the time runs until its handler has the whole string and the new title has come
    // back.
    Value big = Value::list();
    big.append(Value::string("big"));
    big.append(Value::string(std::string(1 << 20, 'y')));
    t0 = Clock::now();
    h.send(Kind::ToPage, 1, {Value::string("OnAnything"), big});
    h.title("big");
    const double down = ms_since(t0);
    // The helper stops before the dictionary is released, since queries are answered from it.
    h.stop();
    dictobj_release(d);

    std::printf("getDict of 1,000 keys, page to vek to page: Vek Helper %.3f ms, bare WebKitGTK round trip %.3f ms "
                "(%.2fx), %d calls\n", engine, peer, peer > 0 ? engine / peer : 0.0, calls);
    std::printf("box messages into a page handler: %.0f per second\n", perSecond);
    std::printf("1 MB value: page to vek %.1f ms, vek to page %.1f ms\n", up, down);
    return 0;
}
