// The server in this process: where it listens, the ids it gives, the
// client calls against it from the main thread (which run its requests
// while they wait), and the limits on what a peer can make it hold.
#include "remote/tests/connections.h"
#include "tests/support/posts.h"
#include "remote/tests/server/testclass.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace rtest;

// A server of this process on a free port, freed at the end.
class Server {
public:
    explicit Server(long mode = 2, long idle_ms = REMOTE_IDLE_MS)
    {
        remotetest_defineclass();
        vekremote_prepare(nullptr, mode);
        vekserver_setidletime(idle_ms);
        port_ = free_port();
        x_ = vekserver_new();
        atom a;
        atom_setlong(&a, port_);
        started_ = vekserver_start(x_, 0, 1, &a);
    }
    ~Server()
    {
        if (x_)
            object_free(x_);
        vekremote_prepare(nullptr, 2);
        vekserver_setidletime(REMOTE_IDLE_MS);
    }
    long started() const { return started_; }
    long port() const { return port_; }
    std::string url() const { return "vekremote://127.0.0.1:" + std::to_string(port_); }

private:
    void *x_ = nullptr;
    long port_ = 0, started_ = -1;
};

std::string startparam(void *server)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(server, S("startparam"), &ac, &av);
    std::string s = text_of(ac, av);
    sysmem_freeptr(av);
    return s;
}

TEST(RemoteServer, TheModePicksTheListeningSideAndTheRemoteUrl)
{
    struct row {
        long mode;
        long listen_offset, url_offset;
    } rows[] = {{2, 0, 1}, {1, 1, 0}, {0, 0, 1}};
    for (const row &r : rows) {
        vekremote_prepare(nullptr, r.mode);
        long p = free_port_pair();
        void *x = vekserver_new();
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(vekserver_new(), nullptr); // one per process
        EXPECT_EQ(startparam(x), "0");
        atom a;
        atom_setlong(&a, p);
        ASSERT_EQ(vekserver_start(x, 0, 1, &a), 0) << r.mode;
        EXPECT_EQ(startparam(x), std::to_string(p));
        int fd = connect_tcp(p + r.listen_offset);
        EXPECT_GE(fd, 0) << r.mode;
        close(fd);
        EXPECT_EQ(vekserver_getremoteurl(),
                  S(("vekremote://127.0.0.1:" + std::to_string(p + r.url_offset)).c_str()));
        EXPECT_EQ(vekserver_getinstance(), x);
        object_free(x);
        EXPECT_EQ(vekserver_getinstance(), nullptr);
    }
    vekremote_prepare(nullptr, 2);
}

TEST(RemoteServer, WithoutAtomsItListensOnThePrivateLocalSocket)
{
    std::string plain = std::string("vft64_") + vek_versionstring();
    struct row {
        long mode;
        std::string listens, url;
    } rows[] = {{2, plain + "_LS", plain}, {1, plain + "_LS", plain}, {0, plain, plain + "_LS"}};
    for (const row &r : rows) {
        vekremote_prepare(nullptr, r.mode);
        void *x = vekserver_new();
        ASSERT_EQ(vekserver_start(x, 0, 0, nullptr), 0);
        EXPECT_EQ(startparam(x), plain);
        EXPECT_EQ(vekserver_getremoteurl(), S(r.url.c_str()));
        struct stat folder, sock;
        ASSERT_EQ(stat(remote_socket_folder().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_EQ(stat((remote_socket_folder() + "/" + r.listens).c_str(), &sock), 0) << r.mode;
        EXPECT_TRUE(S_ISSOCK(sock.st_mode));
        EXPECT_EQ(sock.st_mode & 0777, 0600u);
        if (r.mode == 2) {
            // a client names the socket as the peer does
            void *vek = remote_object_get((r.listens).c_str(), S("vek"), 0, nullptr);
            EXPECT_NE(vek, nullptr);
            object_free(vek);
        }
        object_free(x);
    }
    vekremote_prepare(nullptr, 2);
}

TEST(RemoteServer, StartAnswersMinusOneWhenItCannotListen)
{
    long p = free_port();
    int fd = occupy_port(p);
    ASSERT_GE(fd, 0);
    void *x = vekserver_new();
    atom a;
    atom_setlong(&a, p);
    EXPECT_EQ(vekserver_start(x, 0, 1, &a), -1);
    EXPECT_FALSE(remote_server_isrunning());
    EXPECT_EQ(vek_mainloop_holdcount(), 0);
    close(fd);
    EXPECT_EQ(vekserver_start(x, 0, 1, &a), 0);
    EXPECT_TRUE(remote_server_isrunning());
    EXPECT_EQ(vek_mainloop_holdcount(), 1);
    object_free(x);
    EXPECT_EQ(vek_mainloop_holdcount(), 0);
}

TEST(RemoteServer, MainThreadClientCallsRunTheirOwnServersRequests)
{
    Server server;
    ASSERT_EQ(server.started(), 0);
    const std::string url = server.url();
    void *a = remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest"), 0, nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(remoteobject_getid(a), 1);
    EXPECT_EQ(remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest_nosuchclass"), 0, nullptr, 0, nullptr),
              nullptr);
    void *b = remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest"), 0, nullptr, 0, nullptr);
    EXPECT_EQ(remoteobject_getid(b), 2); // the failed one used no id

    drive_remotetest(a);
    atom rv;
    EXPECT_EQ(remote_object_method_typed(a, S("nosuchmethod"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_GENERIC);

    // named objects: found, but never freed through the server
    void *vek = remote_object_get(url.c_str(), S("vek"), 0, nullptr);
    ASSERT_NE(vek, nullptr);
    EXPECT_EQ(remoteobject_getid(vek), 3);
    object_free(vek);
    EXPECT_TRUE(object_valid(S("vek")->thing));
    EXPECT_EQ(remote_object_get(url.c_str(), S("remotetest_unbound"), 0, nullptr), nullptr);

    // a detached proxy leaves the peer's object alone
    object_method(b, S("detach"));
    EXPECT_EQ(remoteobject_getid(b), 0);
    EXPECT_EQ(remote_object_method_typed(b, S("twice"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_GENERIC);
    object_free(b);
    object_free(a);

    long length = 7;
    char *content = (char *)"x";
    EXPECT_EQ(vekserver_getcontent(&length, &content), -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(content, nullptr);
    EXPECT_EQ(vekserver_getcontent(nullptr, &content), -1);
}

TEST(RemoteServer, TheSmsSwitchStartsTheServerOnce)
{
    long p = free_port();
    std::string line = "somefile.vekpat /sms " + std::to_string(p) + " more";
    vekremote_prepare(line.c_str(), 2);
    EXPECT_EQ(vekserver_getinstance(), nullptr);
    symbol *url = vekserver_getremoteurl();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url, S(("vekremote://127.0.0.1:" + std::to_string(p + 1)).c_str()));
    void *x = vekserver_getinstance();
    EXPECT_EQ(vekserver_getremoteurl(), url);
    EXPECT_EQ(vekserver_getinstance(), x);
    int fd = connect_tcp(p);
    EXPECT_GE(fd, 0);
    close(fd);
    object_free(x);
    vekremote_prepare("no switch here", 2);
    EXPECT_EQ(vekserver_getremoteurl(), nullptr);
    vekremote_prepare(nullptr, 2);
}

// A raw exchange from a helper thread while the main thread pumps.
std::string exchange(long port, const std::string &request, int lines = 1)
{
    std::string reply;
    std::atomic<bool> done{false};
    std::thread t([&] {
        int fd = connect_tcp(port);
        if (fd >= 0) {
            send_all(fd, request);
            reply = read_reply(fd, lines);
            close(fd);
        }
        done = true;
    });
    pump_until([&] { return done.load(); }, 10000);
    t.join();
    return reply;
}

#define BYTES(s) std::string(s, sizeof(s) - 1)

TEST(RemoteServer, RepliesOnTheWire)
{
    Server server;
    ASSERT_EQ(server.started(), 0);
    struct row {
        std::string request, reply;
    } rows[] = {
        {BYTES("remote message object_new_typed \"nobox\"\0\r\n"),
         BYTES("remote message object_new_typed_response -1 0\0\r\n")},
        {BYTES("remote message object_get \"vek\"\0\r\n"), BYTES("remote message object_get_response 0 1\0\r\n")},
        {BYTES("remote message object_free 1\0\r\n"), BYTES("remote message object_free_response 0\0\r\n")},
        {BYTES("remote message object_free 1\0\r\n"), BYTES("remote message object_free_response -1\0\r\n")},
        // a second server cannot be made by a peer
        {BYTES("remote message object_new_typed \"nobox\" \"vekserver\"\0\r\n"),
         BYTES("remote message object_new_typed_response -1 0\0\r\n")},
        {BYTES("remote message object_method_typed 99 \"twice\"\0\r\n"),
         BYTES("remote message object_method_typed_response -1 0\0\r\n")},
        {BYTES("remote message object_attr_getvalueof 1\0\r\n"),
         BYTES("remote message object_attr_getvalueof_response -1\0\r\n")},
    };
    for (const row &r : rows)
        EXPECT_EQ(exchange(server.port(), r.request), r.reply) << r.request;
}

TEST(RemoteServer, PeersCannotMakeItHoldTooMuch)
{
    // the figures promised; the idle time is shortened below to see it work
    static_assert(REMOTE_MAX_CONTENT == 64L << 20 && REMOTE_MAX_LINE == 64L << 10 && REMOTE_MAX_CONNECTIONS == 64 &&
                      REMOTE_IDLE_MS == 60000,
                  "the server's limits");
    Server server(2, 300);
    ASSERT_EQ(server.started(), 0);
    struct row {
        const char *what;
        std::string request;
    } rows[] = {
        {"content over 64 MiB", "remote content-length 67108865 message object_get\r\n"},
        {"negative content", "remote content-length -1 message object_get\r\n"},
        {"a header line over 64 KiB", "remote message object_get " + std::string(70000, 'x') + "\r\n"},
        {"an unknown request", "remote message object_steal\r\n"},
        {"a silent client", ""},
    };
    for (const row &r : rows) {
        std::atomic<bool> closed{false};
        std::thread t([&] {
            int fd = connect_tcp(server.port());
            send_all(fd, r.request);
            closed = closed_by_peer(fd, 5000);
            close(fd);
        });
        pump_until([&] { return closed.load(); }, 6000);
        t.join();
        EXPECT_TRUE(closed) << r.what;
    }

    // at most 64 at once; the 65th is closed without a word
    std::vector<int> held;
    for (long i = 0; i < REMOTE_MAX_CONNECTIONS; i++)
        held.push_back(connect_tcp(server.port()));
    usleep(100000);
    int extra = connect_tcp(server.port());
    EXPECT_TRUE(closed_by_peer(extra, 2000));
    close(extra);
    for (int fd : held)
        close(fd);
    // once they are gone (and freed on the main thread) the server serves again
    std::string reply;
    for (int i = 0; i < 50 && reply.empty(); i++) {
        pump_until([] { return false; }, 50);
        reply = exchange(server.port(), BYTES("remote message object_get \"vek\"\0\r\n"));
    }
    EXPECT_EQ(reply.rfind("remote message object_get_response 0 ", 0), 0u);
}

// A request line must be complete within the line time, however the bytes
// drip in: a dripping and a silent client are dropped long before the idle
// time, so a peer's half-open connections cannot hold the slots.
TEST(RemoteServer, ARequestLineNotCompleteInTimeIsDropped)
{
    static_assert(REMOTE_LINE_MS == 10000, "the line time promised; shortened below to see it work");
    vekserver_setlinetime(400);
    Server server;
    vekserver_setlinetime(REMOTE_LINE_MS);
    ASSERT_EQ(server.started(), 0);
    for (bool drip : {true, false}) {
        std::atomic<bool> closed{false};
        std::thread t([&] {
            int fd = connect_tcp(server.port());
            auto start = std::chrono::steady_clock::now();
            while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
                if (drip)
                    send_all(fd, "r");
                closed = closed_by_peer(fd, 100);
            }
            close(fd);
        });
        pump_until([&] { return closed.load(); }, 6000);
        t.join();
        EXPECT_TRUE(closed) << (drip ? "dripping" : "silent");
    }
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_get \"vek\"\0\r\n")).rfind(
                  "remote message object_get_response 0 ", 0),
              0u);
}

// A child process of another user connects over TCP and asks for an
// object: it is closed without an answer, the refusal is posted, and the
// request never runs (no object, no id used).
TEST(RemoteServer, APeerOfAnotherUserIsRefusedAndNothingItSentRuns)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    Server server;
    ASSERT_EQ(server.started(), 0);
    PostCapture posts;
    long before = remotetest_made();
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        int fd = connect_tcp(server.port());
        if (fd < 0)
            _exit(3);
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        send_all(fd, BYTES("remote message object_new_typed \"nobox\" \"remotetest\"\0\r\n"));
        char byte;
        ssize_t n = recv(fd, &byte, 1, 0);
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 4); // closed, nothing answered
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_TRUE(pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(posts.contains("remote: refused a connection from a process of another user (tcp, uid 65534)",
                               POST_KIND_ERROR));
    pump_until([] { return false; }, 50);
    EXPECT_EQ(remotetest_made(), before);
    void *mine = remote_object_new_typed(server.url().c_str(), S("nobox"), S("remotetest"), 0, nullptr, 0,
                                         nullptr);
    EXPECT_EQ(remoteobject_getid(mine), 1);
    object_free(mine);
}

// "stopvekserver" sent by a peer frees the server while that very request
// runs; the request finishes and the process goes on without a server.
TEST(RemoteServer, APeerCanStopTheServerFromInsideARequest)
{
    long port = free_port();
    void *x = vekserver_new();
    atom a;
    atom_setlong(&a, port);
    ASSERT_EQ(vekserver_start(x, 0, 1, &a), 0);
    std::string url = "vekremote://127.0.0.1:" + std::to_string(port);
    void *vek = remote_object_get(url.c_str(), S("vek"), 0, nullptr);
    ASSERT_NE(vek, nullptr);
    atom rv;
    remote_object_method_typed(vek, S("stopvekserver"), 0, nullptr, &rv, 0, nullptr); // its reply may be lost
    EXPECT_EQ(vekserver_getinstance(), nullptr);
    EXPECT_EQ(vek_mainloop_holdcount(), 0);
    EXPECT_EQ(connect_tcp(port), -1);
    object_method(vek, S("detach"));
    object_free(vek);
    pump_until([] { return false; }, 100); // the request's record is freed on the main thread
}

TEST(RemoteServer, FreeingItWithRequestsWaitingLeavesNothingBehind)
{
    auto *server = new Server;
    ASSERT_EQ(server->started(), 0);
    std::vector<int> fds;
    for (int i = 0; i < 3; i++) {
        int fd = connect_tcp(server->port());
        send_all(fd, i == 2 ? std::string("remote mess") : BYTES("remote message object_get \"vek\"\0\r\n"));
        fds.push_back(fd);
    }
    usleep(100000); // queued or reading, not run: the main thread does not pump
    delete server;
    for (int fd : fds) {
        EXPECT_TRUE(closed_by_peer(fd, 2000));
        close(fd);
    }
    pump_until([] { return false; }, 100); // the records are freed on the main thread
}

} // namespace
