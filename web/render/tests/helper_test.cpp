// The engine program under a display, driven over its pipe as vek drives
// it: pages from a loopback server, their events, navigation, script and
// its values, the custom schemes, dialogs, new windows, find, snapshots
// with offscreen input and drop-downs, embedding into a window, the data folder, proxy
// and inspector settings, and its end on Quit, on a bad frame and when
// vek goes.
#include "web/render/tests/helperdriver.h"
#include "tests/support/tempfolder.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/stat.h>

using namespace helpertest;

namespace {

constexpr uint32_t kView = 5;

std::string text(const Value &v)
{
    return vekweb::value_totext(v);
}

/* Runs a script and gives its result's text, or "error: ..." */
std::string run(Helper &h, uint32_t view, const std::string &script)
{
    static int32_t id = 100;
    int32_t mine = ++id;
    h.send(Kind::ExecuteScript, view, {Value::integer(mine), Value::string(script)});
    Message r = h.wait_for([&](const Message &m) { return m.kind == Kind::ScriptResult && m.i(0) == mine; });
    if (r.kind != Kind::ScriptResult)
        return "no answer";
    return r.i(1) ? text(r.v(2)) : "error: " + r.s(3);
}

/* The parent of a process, from /proc. */
pid_t parent_of(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0)
            return (pid_t)atoi(line.c_str() + 5);
    return 0;
}

/* The page processes started below a process. */
std::vector<pid_t> page_processes(pid_t root)
{
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    while (dirent *d = proc ? readdir(proc) : nullptr) {
        pid_t pid = (pid_t)atoi(d->d_name);
        if (pid <= 0)
            continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("WebKitWebProces", 0) != 0)
            continue;
        for (pid_t p = parent_of(pid); p > 1; p = parent_of(p))
            if (p == root) {
                found.push_back(pid);
                break;
            }
    }
    if (proc)
        closedir(proc);
    return found;
}

uint32_t pixel(const Message &snapshot, int x, int y)
{
    const std::string &p = snapshot.s(7);
    uint32_t v;
    memcpy(&v, p.data() + (size_t)y * snapshot.i(2) + (size_t)x * 4, 4);
    return v;
}

} // namespace

TEST(VekHelper, LoadsNavigatesAndRunsScript)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    PageServer server;
    vektest::TempFolder tmp;
    std::string data = tmp.path("prefs/CEF 114");
    {
        Helper h;
        h.send(Kind::Settings, 0, settings(data));
        h.send(Kind::CreateView, kView, offscreen(0, 320, 240, server.url("title.html")));
        EXPECT_EQ(h.wait(Kind::ViewCreated, kView).kind, Kind::ViewCreated);
        EXPECT_EQ(h.wait(Kind::LoadStart, kView).kind, Kind::LoadStart);
        Message end = h.wait(Kind::LoadEnd, kView);
        ASSERT_EQ(end.kind, Kind::LoadEnd);
        EXPECT_EQ(end.i(0), 200);
        EXPECT_EQ(h.wait_title(kView, "Fixture title").kind, Kind::Title);
        EXPECT_EQ(h.wait_for([&](const Message &m) { return m.kind == Kind::Url && m.s(0) == server.url("title.html"); })
                      .kind,
            Kind::Url);

        // a snapshot of the view's size, opaque white where the page is
        Message snap = h.wait(Kind::Snapshot, kView);
        ASSERT_EQ(snap.kind, Kind::Snapshot);
        EXPECT_EQ(snap.i(0), 320);
        EXPECT_EQ(snap.i(1), 240);
        EXPECT_EQ(pixel(snap, 300, 200), 0xffffffffu);

        // script results through the value conversion
        struct {
            const char *script, *result;
        } cases[] = {
            {"document.title = 'x'; 6 * 7", "42"},
            {"[true, 2, 2.5, 'x', null]", "[true, 2, 2.500000, \"x\", null]"},
            {"({a: 1})", "{\"a\" : 1}"},
            {"new Date()", "null"},
            {"undefined", "null"},
            {"[[1, 2], [3]]", "[[1, 2], [3]]"},
            {"4294967295", "-1"},
            {"4294967297", "4294967297.000000"},
            {"var f = function () {}; f.p = 'q'; f", "{\"p\" : \"q\"}"},
            {"var o = {a: 1}; o.self = o; o", "{\"a\" : 1, \"self\" : null}"},
            {"var d = 0; var deep = []; for (var i = 0; i < 5000; i++) deep = [deep]; deep.length", "1"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(run(h, kView, c.script), c.result) << c.script;
        EXPECT_EQ(h.wait_title(kView, "x").kind, Kind::Title);
        EXPECT_EQ(run(h, kView, "throw new Error('boom')").rfind("error: ", 0), 0u);
        // a deep array stops at the bound instead of exhausting the stack
        std::string deep = run(h, kView, "deep");
        EXPECT_GT(deep.size(), 1000u) << deep.substr(0, 200);

        // navigation
        h.send(Kind::LoadUrl, kView, {Value::string(server.url("second.html"))});
        EXPECT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);
        // back comes to the page as the script left it
        h.send(Kind::Navigate, kView, {Value::integer((int)vekweb::NavigateWhat::Back)});
        EXPECT_EQ(h.wait_title(kView, "x").kind, Kind::Title);
        h.send(Kind::Navigate, kView, {Value::integer((int)vekweb::NavigateWhat::Forward)});
        EXPECT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);
        h.take();
        h.send(Kind::Navigate, kView, {Value::integer((int)vekweb::NavigateWhat::Reload)});
        EXPECT_EQ(h.wait(Kind::LoadEnd, kView).i(0), 200);

        // a new window's page replaces this one's
        h.send(Kind::LoadUrl, kView, {Value::string(server.url("title.html"))});
        h.wait_title(kView, "Fixture title");
        run(h, kView, "window.open('second.html'); 0");
        EXPECT_EQ(h.wait(Kind::NewWindow, kView).s(0), server.url("second.html"));
        EXPECT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);

        h.send(Kind::Quit, 0);
        EXPECT_EQ(h.wait(Kind::ViewClosed, kView).kind, Kind::ViewClosed);
        int status = -1;
        EXPECT_TRUE(h.exited(10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // the engine's data stays in its own private folder
    struct stat st;
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(tmp.exists("prefs/CEF 114/cookies.sqlite"));
}

TEST(VekHelper, SchemesDialogsAndFind)
{
    PageServer server;
    Helper h;
    h.send(Kind::Settings, 0, settings(""));
    h.send(Kind::CreateView, kView, offscreen(0, 200, 100, server.url("title.html")));
    ASSERT_EQ(h.wait_title(kView, "Fixture title").kind, Kind::Title);

    // scheme requests: the rest after the first colon, when two bytes or more
    run(h, kView, "function load(u) { var f = document.createElement('iframe'); f.src = u; document.body.appendChild(f); } 0");
    struct {
        const char *url, *scheme, *rest;
    } cases[] = {
        {"vekmessage:foo/1/2.5/bar", "vekmessage", "foo/1/2.5/bar"},
        {"vekmessage:x/", "vekmessage", "x/"},
        {"vek:name/3", "vek", "name/3"},
        {"vek:x:y", "vek", "x:y"},
    };
    for (const auto &c : cases) {
        run(h, kView, std::string("load('vekmessage:a'); load('") + c.url + "'); 0");
        Message r = h.wait(Kind::SchemeRequest, kView);
        ASSERT_EQ(r.kind, Kind::SchemeRequest) << c.url;
        EXPECT_EQ(r.s(1), c.scheme);
        EXPECT_EQ(r.s(2), c.rest);
        EXPECT_EQ(r.s(3), c.url);
        h.send(Kind::SchemeAnswer, kView, {Value::integer(r.i(0)), Value::integer(1)});
    }
    // the answer ends the request (a page of another origin may not read
    // it: the page sees it fail)
    run(h, kView, "var x = new XMLHttpRequest(); x.open('GET', 'vekmessage:ping/1');"
        " x.onload = function () { document.title = 'loaded ' + x.responseText.length; };"
        " x.onerror = function () { document.title = 'failed'; }; x.send(); 0");
    Message ping = h.wait(Kind::SchemeRequest, kView);
    EXPECT_EQ(ping.s(2), "ping/1");
    h.send(Kind::SchemeAnswer, kView, {Value::integer(ping.i(0)), Value::integer(1)});
    Message t = h.wait_for([](const Message &m) { return m.kind == Kind::Title && m.s(0) != "Fixture title"; });
    EXPECT_TRUE(t.s(0) == "failed" || t.s(0) == "loaded 0") << t.s(0);

    // alert and confirm wait for vek's answer
    h.send(Kind::ExecuteScript, kView, {Value::integer(1), Value::string("alert('100% done'); confirm('sure?') ? 'yes' : 'no'")});
    Message alert = h.wait(Kind::Dialog, kView);
    EXPECT_EQ(alert.i(1), 0);
    EXPECT_EQ(alert.s(2), "100% done");
    h.send(Kind::DialogAnswer, kView, {Value::integer(alert.i(0)), Value::integer(1)});
    Message confirm = h.wait(Kind::Dialog, kView);
    EXPECT_EQ(confirm.i(1), 1);
    EXPECT_EQ(confirm.s(2), "sure?");
    h.send(Kind::DialogAnswer, kView, {Value::integer(confirm.i(0)), Value::integer(0)});
    Message answer = h.wait(Kind::ScriptResult, kView);
    EXPECT_EQ(text(answer.v(2)), "\"no\"");

    // find in the page
    h.send(Kind::Find, kView, {Value::string("needle"), Value::integer(1), Value::integer(0), Value::integer(0)});
    EXPECT_EQ(h.wait(Kind::FindResult, kView).i(0), 2);
    h.send(Kind::Find, kView, {Value::string("NEEDLE"), Value::integer(1), Value::integer(1), Value::integer(0)});
    EXPECT_EQ(h.wait(Kind::FindResult, kView).i(0), 0);
    h.send(Kind::StopFind, kView);

    // editing commands reach the focused page
    run(h, kView, "document.body.innerHTML = '<input id=i value=abc>'; document.getElementById('i').focus(); 0");
    h.send(Kind::Edit, kView, {Value::integer((int)vekweb::EditCommand::SelectAll)});
    h.send(Kind::Edit, kView, {Value::integer((int)vekweb::EditCommand::Delete)});
    EXPECT_EQ(run(h, kView, "document.getElementById('i').value"), "\"\"");
}

TEST(VekHelper, OffscreenSnapshotsAndInput)
{
    PageServer server;
    Helper h;
    h.send(Kind::Settings, 0, settings(""));
    h.send(Kind::CreateView, 1, offscreen(2, 120, 60, server.url("clear.html")));
    h.send(Kind::CreateView, 2, offscreen(0, 120, 60, server.url("title.html")));
    ASSERT_EQ(h.wait_title(1, "Clear").kind, Kind::Title);
    ASSERT_EQ(h.wait_title(2, "Fixture title").kind, Kind::Title);
    h.wait(Kind::LoadEnd, 1);

    // transparent: the red box is opaque, the rest clear
    Message snap;
    for (int tries = 0; tries < 20; tries++) {
        snap = h.wait(Kind::Snapshot, 1);
        ASSERT_EQ(snap.kind, Kind::Snapshot);
        if (pixel(snap, 5, 5) == 0xffff0000u)
            break;
    }
    EXPECT_EQ(pixel(snap, 5, 5), 0xffff0000u);
    EXPECT_EQ(pixel(snap, 100, 50) >> 24, 0u);
    // a change sends only its own area as dirty
    h.take();
    run(h, 1, "document.getElementById('box').style.background = '#0000ff'; 0");
    Message change = h.wait_for([](const Message &m) { return m.kind == Kind::Snapshot && m.view == 1 && pixel(m, 5, 5) == 0xff0000ffu; });
    ASSERT_EQ(change.kind, Kind::Snapshot);
    EXPECT_EQ(change.i(3), 0);
    EXPECT_EQ(change.i(4), 0);
    EXPECT_LE(change.i(5), 24);
    EXPECT_LE(change.i(6), 14);

    // a resize gives snapshots of the new size
    h.send(Kind::Resize, 1, {Value::integer(80), Value::integer(30)});
    Message resized = h.wait_for([](const Message &m) { return m.kind == Kind::Snapshot && m.view == 1 && m.i(0) == 80; });
    EXPECT_EQ(resized.i(1), 30);

    // clicks and keys reach the page
    h.send(Kind::Focus, 2, {Value::integer(1)});
    h.send(Kind::Mouse, 2, {Value::integer(0), Value::real(30), Value::real(20), Value::integer(1), Value::integer(1), Value::integer(0)});
    h.send(Kind::Mouse, 2, {Value::integer(1), Value::real(30), Value::real(20), Value::integer(1), Value::integer(1), Value::integer(0)});
    EXPECT_EQ(h.wait_title(2, "down 30 20").kind, Kind::Title);
    h.send(Kind::Key, 2, {Value::integer(1), Value::integer('a'), Value::integer(38), Value::integer(0), Value::string("a")});
    h.send(Kind::Key, 2, {Value::integer(0), Value::integer('a'), Value::integer(38), Value::integer(0), Value::string("a")});
    EXPECT_EQ(h.wait_title(2, "key a").kind, Kind::Title);

    h.send(Kind::CloseView, 1);
    EXPECT_EQ(h.wait(Kind::ViewClosed, 1).kind, Kind::ViewClosed);
    // messages for a closed view are logged, not obeyed
    h.send(Kind::LoadUrl, 1, {Value::string(server.url("second.html"))});
    EXPECT_EQ(h.wait(Kind::Log).kind, Kind::Log);
}

TEST(VekHelper, OffscreenDropDownGoesToVek)
{
    PageServer server;
    Helper h;
    h.send(Kind::Settings, 0, settings(""));
    h.send(Kind::CreateView, 1, offscreen(0, 120, 60, server.url("select.html")));
    ASSERT_EQ(h.wait_title(1, "Select").kind, Kind::Title);
    h.wait(Kind::LoadEnd, 1);
    // a click on the element: its items and place come over the pipe
    auto click = [&] {
        h.send(Kind::Focus, 1, {Value::integer(1)});
        for (int action : {0, 1})
            h.send(Kind::Mouse, 1, {Value::integer(action), Value::real(80), Value::real(20), Value::integer(1),
                                       Value::integer(1), Value::integer(0)});
        return h.wait(Kind::OptionMenu, 1);
    };
    Message menu = click();
    ASSERT_EQ(menu.kind, Kind::OptionMenu);
    EXPECT_EQ(menu.i(1), 60);
    EXPECT_EQ(menu.i(2), 8);
    EXPECT_EQ(menu.i(3), 50);
    EXPECT_EQ(menu.i(4), 24);
    ASSERT_EQ(menu.v(5).size(), 3u);
    EXPECT_EQ(menu.v(5).at(0).at(0).getString(), "first");
    EXPECT_EQ(menu.v(5).at(0).at(1).getInt(), vekweb::OptionEnabled | vekweb::OptionSelected);
    EXPECT_EQ(menu.v(5).at(1).at(1).getInt(), 0);
    EXPECT_EQ(menu.v(5).at(2).at(0).getString(), "a third, longer choice");
    // the choice changes the element's value
    h.send(Kind::OptionMenuAnswer, 1, {Value::integer(menu.i(0)), Value::integer(2)});
    EXPECT_EQ(h.wait_title(1, "chose c3").kind, Kind::Title);
    EXPECT_EQ(run(h, 1, "document.getElementById('s').value"), "\"c3\"");
    // none chosen: the value stays, and the menu opens again
    Message again = click();
    ASSERT_EQ(again.kind, Kind::OptionMenu);
    EXPECT_EQ(again.v(5).at(2).at(1).getInt(), vekweb::OptionEnabled | vekweb::OptionSelected);
    h.send(Kind::OptionMenuAnswer, 1, {Value::integer(again.i(0)), Value::integer(-1)});
    // an answer to a menu that is gone, or an item out of range, does nothing
    h.send(Kind::OptionMenuAnswer, 1, {Value::integer(again.i(0)), Value::integer(0)});
    EXPECT_EQ(run(h, 1, "document.getElementById('s').value"), "\"c3\"");
    Message third = click();
    ASSERT_EQ(third.kind, Kind::OptionMenu);
    h.send(Kind::OptionMenuAnswer, 1, {Value::integer(third.i(0)), Value::integer(99)});
    EXPECT_EQ(run(h, 1, "document.getElementById('s').value"), "\"c3\"");
    // a view closed with its menu open ends cleanly
    Message open = click();
    ASSERT_EQ(open.kind, Kind::OptionMenu);
    h.send(Kind::CloseView, 1);
    EXPECT_EQ(h.wait(Kind::ViewClosed, 1).kind, Kind::ViewClosed);
}

TEST(VekHelper, EmbedsIntoAWindow)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 120, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    PageServer server;
    {
        Helper h;
        h.send(Kind::Settings, 0, settings(""));
        h.send(Kind::CreateView, kView, {Value::integer(1), Value::real((double)window), Value::integer(200),
                                              Value::integer(120), Value::string(server.url("title.html"))});
        ASSERT_EQ(h.wait_title(kView, "Fixture title").kind, Kind::Title);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XSync(display, False);
        XQueryTree(display, window, &root, &parent, &children, &count);
        EXPECT_GE(count, 1u) << "the page's window is inside the given one";
        if (children)
            XFree(children);
        // embedded views send no snapshots
        for (const auto &m : h.take())
            EXPECT_NE(m.kind, Kind::Snapshot);

        // vek's window going away under the page does not end the helper,
        // nor does a window that never existed
        XDestroyWindow(display, window);
        XSync(display, False);
        EXPECT_EQ(h.wait(Kind::ViewClosed, kView).kind, Kind::ViewClosed);
        h.send(Kind::CreateView, kView + 1, {Value::integer(1), Value::real(0x7ffffff0), Value::integer(10),
                                                  Value::integer(10), Value::string("")});
        EXPECT_NE(h.wait(Kind::Log).s(1).find("does not exist"), std::string::npos);
        h.send(Kind::CreateView, kView + 2, offscreen(0, 50, 50, server.url("second.html")));
        EXPECT_EQ(h.wait_title(kView + 2, "Second").kind, Kind::Title);
        EXPECT_EQ(run(h, kView + 2, "1 + 1"), "2");
    }
    XCloseDisplay(display);
}

TEST(VekHelper, ProxyInspectorAndItsEnd)
{
    PageServer server;
    // the proxy URL is the engine's proxy; text that is no URL is refused
    {
        Helper h;
        std::string proxy = server.url("");
        proxy.pop_back();
        h.send(Kind::Settings, 0, settings("", proxy));
        h.send(Kind::CreateView, kView, offscreen(0, 100, 100, "http://pages.invalid/second.html"));
        EXPECT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);
        bool proxied = false;
        for (const auto &r : server.requests())
            proxied |= r.find("GET http://pages.invalid/second.html") == 0;
        EXPECT_TRUE(proxied);
    }
    {
        Helper h;
        h.send(Kind::Settings, 0, settings("", "not a url"));
        Message log = h.wait(Kind::Log);
        EXPECT_NE(log.s(1).find("proxyurl.pref"), std::string::npos) << log.s(1);
    }
    // the inspector listens on the loopback address at the given port, and
    // with port 0 not at all, whatever the environment vek passes on says
    for (int on : {1, 0}) {
        int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, (sockaddr *)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(probe, (sockaddr *)&a, &n);
        close(probe);
        std::string inherited = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        if (!on)
            setenv("WEBKIT_INSPECTOR_HTTP_SERVER", inherited.c_str(), 1);
        Helper h;
        unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
        h.send(Kind::Settings, 0, settings("", "", on ? ntohs(a.sin_port) : 0));
        h.send(Kind::CreateView, kView, offscreen(0, 100, 100, server.url("second.html")));
        ASSERT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);
        int c = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(connect(c, (sockaddr *)&a, sizeof a) == 0, on == 1) << strerror(errno);
        close(c);
    }
    // the page's process ending is reported, and the view loads again
    {
        Helper h;
        h.send(Kind::Settings, 0, settings(""));
        h.send(Kind::CreateView, kView, offscreen(0, 100, 100, server.url("second.html")));
        ASSERT_EQ(h.wait_title(kView, "Second").kind, Kind::Title);
        std::vector<pid_t> pages = page_processes(h.pid());
        ASSERT_FALSE(pages.empty());
        for (pid_t p : pages)
            kill(p, SIGKILL);
        Message ended = h.wait(Kind::ProcessEnded, kView);
        ASSERT_EQ(ended.kind, Kind::ProcessEnded);
        EXPECT_EQ(ended.i(0), (int)vekweb::EndReason::Crashed);
        h.send(Kind::LoadUrl, kView, {Value::string(server.url("title.html"))});
        EXPECT_EQ(h.wait_title(kView, "Fixture title").kind, Kind::Title);
    }
    // a bad frame from vek ends the helper with a failure
    {
        Helper h;
        h.send_raw(std::string("\xff\xff\xff\xff", 4));
        int status = 0;
        ASSERT_TRUE(h.exited(10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    }
    // vek going away (its pipe closed) ends the helper: the destructor checks
}

TEST(VekHelper, SwitchesBecomeSettings)
{
    PageServer server;
    struct {
        int on;
        const char *files, *media;
    } cases[] = {{1, "read true", "\"object\""}, {0, "blocked", "\"undefined\""}};
    for (const auto &c : cases) {
        Helper h;
        h.send(Kind::Settings, 0, {Value::string(""), Value::string(""), Value::integer(0), Value::integer(c.on),
                                      Value::integer(c.on)});
        // a page from a file reading another file beside it
        h.send(Kind::CreateView, 1, offscreen(0, 50, 50, std::string("file://") + VEK_HELPER_FIXTURES + "/files.html"));
        EXPECT_EQ(h.wait_for([](const Message &m) { return m.kind == Kind::Title && m.s(0) != "Files"; }).s(0), c.files);
        h.send(Kind::CreateView, 2, offscreen(0, 50, 50, server.url("second.html")));
        ASSERT_EQ(h.wait_title(2, "Second").kind, Kind::Title);
        EXPECT_EQ(run(h, 2, "typeof navigator.mediaDevices"), c.media) << c.on;
    }
}
