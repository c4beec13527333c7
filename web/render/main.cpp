/* Vek Helper: reads vek's messages from its input, keeps the web context
 * and answers the custom schemes' requests through vek.
 *
 *   Vek Helper [--in FD] [--out FD]
 *
 * Without the options the pipe is standard input and output; standard
 * output is then moved aside so that nothing the libraries print can break
 * a frame. */
#include "web/render/helper.h"

#include "web/render/sanitizer.h"

#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vekhelper {

using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;

// The one Engine, built on the first call and shared by every function here. It has no lock, which
// holds only while everything stays on GTK's main thread.
Engine &engine()
{
    static Engine e;
    return e;
}

// A message that cannot be encoded is dropped and reported on stderr rather than through send_log,
// which would come back into this function. On a failed write _exit ends the process at once with
// status 0, running no destructors or exit handlers, so callers never see a failure.
void send(Message m)
{
    std::string frame;
    if (!vekweb::message_encode(m, frame)) {
        fprintf(stderr, "Vek Helper: message %s not sent: bad arguments or too large\n", vekweb::kind_name(m.kind));
        return;
    }
    /* a failed write: vek has gone */
    if (!vekweb::frame_writefd(engine().out, frame))
        _exit(0);
}

void send_log(int level, const std::string &text)
{
    send(vekweb::make_message(Kind::Log, 0, {Value::integer(level), Value::string(text)}));
}

namespace {

/* Makes the folder and its parents, the folder itself private to the user. */
bool make_private_folder(const std::string &path)
{
    // Only an absolute path is accepted, so the result never depends on the working directory.
    if (path.empty() || path[0] != '/')
        return false;
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
        return false;
    // g_mkdir_with_parents also succeeds for a folder that already exists, with whatever mode it
    // has. lstat does not follow a link in the last component, so a symbolic link is refused here,
    // and an existing folder with mode 0755, say, is changed to 0700.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return (st.st_mode & 0777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

/* An absolute URL with a scheme and a host, as a proxy needs. */
bool proxy_url_valid(const std::string &url)
{
    GUri *uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    // Parsing alone is not enough: "localhost:8080" parses with "localhost" as the scheme and no
    // host, and is refused here.
    bool ok = g_uri_get_host(uri) && *g_uri_get_host(uri);
    g_uri_unref(uri);
    return ok;
}

constexpr guint kAnswerSeconds = 5;

// Runs once for each request passed to vek, answered or not. If the answer came first,
// scheme_answer no longer finds the id and does nothing.
gboolean answer_late(gpointer data)
{
    scheme_answer(GPOINTER_TO_INT(data), true);
    return G_SOURCE_REMOVE;
}

void scheme_request(WebKitURISchemeRequest *request, gpointer)
{
    Engine &e = engine();
    std::string url = webkit_uri_scheme_request_get_uri(request);
    View *v = view_of(webkit_uri_scheme_request_get_web_view(request));
    size_t colon = url.find(':');
    // A request with no view, or from one that is closing, fails at once and is never stored, so
    // no entry is added for a view on its way out.
    if (!v || v->closing) {
        GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no owner");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // At least two characters must follow the colon: "vek:a" has one and gets the empty answer,
    // "vek:ab" has two and goes to vek.
    if (colon == std::string::npos || url.size() - colon - 1 < 2) {
        /* nothing to pass on; the page still gets its empty answer */
        GInputStream *empty = g_memory_input_stream_new();
        webkit_uri_scheme_request_finish(request, empty, 0, "text/plain");
        g_object_unref(empty);
        return;
    }
    int32_t id = e.nextRequest++;
    if (e.nextRequest <= 0)
        e.nextRequest = 1;
    // The map owns a reference, because the request must outlive this callback. scheme_answer or
    // scheme_forget_view releases it, whichever removes the entry.
    e.requests[id] = (WebKitURISchemeRequest *)g_object_ref(request);
    /* a request vek leaves unanswered still ends, with the empty answer */
    g_timeout_add_seconds(kAnswerSeconds, answer_late, GINT_TO_POINTER(id));
    // For "vek:ab" the arguments are the id, "vek", "ab" and the whole "vek:ab".
    send(vekweb::make_message(Kind::SchemeRequest, v->id,
        {Value::integer(id), Value::string(url.substr(0, colon)), Value::string(url.substr(colon + 1)),
            Value::string(url)}));
}

// Runs once at most: both callers check that e.context is still null. It also fills e.settings, so
// the settings exist as soon as the context does.
WebKitWebContext *make_context(const std::string &folder, const std::string &proxy, int port, bool media,
    bool fileaccess)
{
    Engine &e = engine();
    /* the inspector server is read from the environment when the context
     * starts its processes; loopback only, and only for a real port (one
     * inherited from vek's environment never counts) */
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    if (port > 0 && port < 65536) {
        std::string where = "127.0.0.1:" + std::to_string(port);
        g_setenv("WEBKIT_INSPECTOR_HTTP_SERVER", where.c_str(), TRUE);
    } else {
        // Port 0 means no inspector and is not logged; a value such as -1 or 70000 is.
        if (port != 0)
            send_log(1, "remote debugging port " + std::to_string(port) + " is out of range; the inspector stays off");
    }
    WebKitWebsiteDataManager *data;
    if (!folder.empty() && make_private_folder(folder)) {
        std::string cache = folder + "/cache";
        make_private_folder(cache);
        data = webkit_website_data_manager_new("base-data-directory", folder.c_str(), "base-cache-directory",
            cache.c_str(), nullptr);
    } else {
        if (!folder.empty())
            send_log(1, "cannot use the web data folder " + folder + "; nothing is kept");
        data = webkit_website_data_manager_new_ephemeral();
    }
    if (!proxy.empty()) {
        if (proxy_url_valid(proxy)) {
            WebKitNetworkProxySettings *ps = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
            webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, ps);
            webkit_network_proxy_settings_free(ps);
        } else {
            send_log(1, "the proxy url from proxyurl.pref is not a url and is not used: " + proxy);
        }
    }
    WebKitWebContext *c = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The folder name alone does not decide: a folder that was refused above leaves an ephemeral
    // manager, and then no cookie file may be written into it.
    if (!folder.empty() && !webkit_website_data_manager_is_ephemeral(webkit_web_context_get_website_data_manager(c))) {
        std::string cookies = folder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(c), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // Both schemes share one callback; vek tells them apart by the scheme argument of the message.
    webkit_web_context_register_uri_scheme(c, "vek", scheme_request, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(c, "vekmessage", scheme_request, nullptr, nullptr);

    e.settings = webkit_settings_new();
    webkit_settings_set_enable_media_stream(e.settings, media);
    webkit_settings_set_allow_file_access_from_file_urls(e.settings, fileaccess);
    webkit_settings_set_enable_developer_extras(e.settings, port > 0 && port < 65536);
    webkit_settings_set_javascript_can_open_windows_automatically(e.settings, TRUE);
    return c;
}

// The flag is set first so that readable stops dispatching once this returns. The loop takes the
// first view each time and ends only because view_close removes that view from the map.
// gtk_main_quit then lets main return e.status.
void quit()
{
    Engine &e = engine();
    e.quitting = true;
    while (!e.views.empty())
        view_close(e.views.begin()->second);
    gtk_main_quit();
}

// The kinds in the switch need no existing view. All others are looked up by view id, and one that
// matches no view is logged and dropped.
void dispatch(const Message &m)
{
    Engine &e = engine();
    switch (m.kind) {
    case Kind::Settings:
        apply_settings(m);
        return;
    case Kind::CreateView:
        view_create(m);
        return;
    case Kind::SchemeAnswer:
        scheme_answer(m.i(0), m.i(1) != 0);
        return;
    case Kind::Quit:
        quit();
        return;
    default:
        break;
    }
    auto it = e.views.find(m.view);
    if (it == e.views.end()) {
        send_log(2, std::string("message ") + vekweb::kind_name(m.kind) + " for no view " + std::to_string(m.view));
        return;
    }
    view_message(it->second, m);
}

gboolean readable(gint fd, GIOCondition, gpointer)
{
    Engine &e = engine();
    long n = vekweb::message_readfd(fd, e.reader);
    if (n <= 0) {
        /* vek has gone or closed the pipe: close every view and end */
        quit();
        return G_SOURCE_REMOVE;
    }
    Message m;
    vekweb::MessageReader::Status s;
    // One read can bring several messages, or only part of one, so the reader is drained until it
    // has no complete message. The quitting flag is tested before each, since the message just
    // dispatched may have been Quit.
    while (!e.quitting && (s = e.reader.next(&m)) == vekweb::MessageReader::Got)
        dispatch(m);
    if (!e.quitting && e.reader.failed()) {
        fprintf(stderr, "Vek Helper: bad message from vek (%s); ending\n", e.reader.error().c_str());
        e.status = 1;
        quit();
        return G_SOURCE_REMOVE;
    }
    return e.quitting ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The whole text must be a number from 0 to 1048576: "" and "3x" are refused, and *fd is then left
// unchanged.
bool parse_fd(const char *text, int *fd)
{
    char *end = nullptr;
    long n = strtol(text, &end, 10);
    if (!*text || *end || n < 0 || n > 1 << 20)
        return false;
    *fd = (int)n;
    return true;
}

} // namespace

// The first call without earlier settings fixes the defaults: nothing kept on disk, no proxy and
// no inspector. Settings that arrive later are ignored by apply_settings.
WebKitWebContext *context()
{
    Engine &e = engine();
    if (!e.context)
        e.context = make_context("", "", 0, false, false);
    return e.context;
}

void apply_settings(const Message &m)
{
    Engine &e = engine();
    if (e.context) {
        send_log(1, "settings after the engine started are ignored");
        return;
    }
    // The arguments in order: data folder, proxy url, inspector port, media stream, file access
    // from file urls.
    e.context = make_context(m.s(0), m.s(1), m.i(2), m.i(3) != 0, m.i(4) != 0);
}

// The first answer wins, whether from vek or from answer_late, since the entry is erased before
// the request is finished. Handled gives the page an empty text/plain body, not handled a "not
// found" error.
void scheme_answer(int32_t id, bool handled)
{
    Engine &e = engine();
    auto it = e.requests.find(id);
    if (it == e.requests.end())
        return;
    WebKitURISchemeRequest *request = it->second;
    e.requests.erase(it);
    if (handled) {
        GInputStream *empty = g_memory_input_stream_new();
        webkit_uri_scheme_request_finish(request, empty, 0, "text/plain");
        g_object_unref(empty);
    } else {
        GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not handled");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
    g_object_unref(request);
}

// Ends the waiting requests of one view with a "cancelled" error and drops the map's references.
// Their timers still fire later and find no id. erase returns the next entry, so the loop advances
// by itself only when it keeps one.
void scheme_forget_view(WebKitWebView *web)
{
    Engine &e = engine();
    for (auto it = e.requests.begin(); it != e.requests.end();) {
        if (webkit_uri_scheme_request_get_web_view(it->second) == web) {
            GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "view closed");
            webkit_uri_scheme_request_finish_error(it->second, error);
            g_error_free(error);
            g_object_unref(it->second);
            it = e.requests.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vekhelper


int main(int argc, char **argv)
{
    using namespace vekhelper;
    Engine &e = engine();
    // -1 stands for no --out option, which parse_fd can never produce.
    int in = 0, out = -1;
    for (int i = 1; i < argc; i++) {
        int *fd = !strcmp(argv[i], "--in") ? &in : !strcmp(argv[i], "--out") ? &out : nullptr;
        if (!fd || i + 1 >= argc || !parse_fd(argv[++i], fd)) {
            fprintf(stderr, "usage: Vek Helper [--in FD] [--out FD]\n");
            return 2;
        }
    }
    if (out < 0) {
        /* the pipe keeps a descriptor of its own; stray prints go to stderr */
        out = fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (out < 0 || dup2(2, 1) < 0)
            return 2;
    } else {
        // Close-on-exec keeps the pipe out of the processes the libraries start; a copy of the
        // write end held there would keep vek from seeing the end of the stream when this program
        // ends.
        fcntl(out, F_SETFD, FD_CLOEXEC);
    }
    fcntl(in, F_SETFD, FD_CLOEXEC);
    e.out = out;
    // Without this a write to a closed pipe would kill the process by signal; now the write fails
    // and send ends the program with status 0.
    signal(SIGPIPE, SIG_IGN);
#ifdef VEK_ASAN
    /* the accessibility bridge keeps its set-up to the end as well */
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
#endif
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "Vek Helper: cannot open the display\n");
        return 3;
    }
    ignore_x_errors();
    send(vekweb::make_message(vekweb::Kind::Ready, 0, {vekweb::Value::integer(vekweb::kProtocolVersion)}));
    // Hang-up and error are watched as well as input, so that readable also runs when vek closes
    // its end; its read then returns no data and it quits.
    g_unix_fd_add(in, (GIOCondition)(G_IO_IN | G_IO_HUP | G_IO_ERR), readable, nullptr);
    gtk_main();
    return e.status;
}
