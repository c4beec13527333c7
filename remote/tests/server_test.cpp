// The server in this process: where it listens, the ids it gives, the
// client calls against it from the main thread (which run its requests
// while they wait), and the limits on what a peer can make it hold.
#include "remote/tests/support.h"
#include "kernel/tests/posts.h"

#include <arpa/inet.h>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace rtest;

struct Local {
    object ob;
    t_atom_long value;
};
vekclass *s_local;

t_vek_err local_twice(Local *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, x->value * 2);
    return VEK_ERR_NONE;
}

t_vek_err local_snapshot(Local *x, symbol *, long, atom *, atom *rv)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("value"), x->value);
    atom_setobj(rv, d);
    return VEK_ERR_NONE;
}

t_vek_err local_contentsize(Local *, symbol *, long, atom *, atom *rv)
{
    long length = -1;
    char *content = nullptr;
    vekserver_getcontent(&length, &content);
    atom_setlong(rv, content ? length : -1);
    return VEK_ERR_NONE;
}

void *local_new() { return object_alloc(s_local); }

void define_local()
{
    if (s_local)
        return;
    s_local = class_new("remotetest_local", (method)local_new, nullptr, sizeof(Local), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_local, (method)local_twice, "twice", ATOM_GIMMEBACK, 0);
    class_addmethod(s_local, (method)local_snapshot, "snapshot", ATOM_GIMMEBACK, 0);
    class_addmethod(s_local, (method)local_contentsize, "contentsize", ATOM_GIMMEBACK, 0);
    class_addattr(s_local, attr_offset_new("value", S("long"), 0, nullptr, nullptr, offsetof(Local, value)));
    class_register(S("nobox"), s_local);
}

// A server of this process on a free port, freed at the end.
class Server {
public:
    explicit Server(long mode = 2, long idle_ms = REMOTE_IDLE_MS)
    {
        define_local();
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
        long p = free_port();
        while (p >= 65535)
            p = free_port();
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
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons((uint16_t)p);
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr *)&in, sizeof in), 0);
    listen(fd, 1);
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
    void *a = remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest_local"), 0, nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(remoteobject_getid(a), 1);
    EXPECT_EQ(remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest_nosuchclass"), 0, nullptr, 0, nullptr),
              nullptr);
    void *b = remote_object_new_typed(url.c_str(), S("nobox"), S("remotetest_local"), 0, nullptr, 0, nullptr);
    EXPECT_EQ(remoteobject_getid(b), 2); // the failed one used no id

    atom v;
    atom_setlong(&v, 21);
    EXPECT_EQ(remote_object_attr_setvalueof(a, S("value"), 1, &v, 0, nullptr), VEK_ERR_NONE);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(a, S("value"), &ac, &av, 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "21");
    sysmem_freeptr(av);
    atom rv;
    EXPECT_EQ(remote_object_method_typed(a, S("twice"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 42);
    EXPECT_EQ(remote_object_method_typed(a, S("snapshot"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
    ASSERT_TRUE(atomisdictionary(&rv));
    t_atom_long value = 0;
    dictionary_getlong((_dictionary *)atom_getobj(&rv), S("value"), &value);
    EXPECT_EQ(value, 21);
    object_free(atom_getobj(&rv));
    EXPECT_EQ(remote_object_method_typed(a, S("contentsize"), 0, nullptr, &rv, 5, "hello"), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 5);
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
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_new_typed \"nobox\"\0\r\n")),
              BYTES("remote message object_new_typed_response -1 0\0\r\n"));
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_get \"vek\"\0\r\n")),
              BYTES("remote message object_get_response 0 1\0\r\n"));
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_free 1\0\r\n")),
              BYTES("remote message object_free_response 0\0\r\n"));
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_free 1\0\r\n")),
              BYTES("remote message object_free_response -1\0\r\n"));
    // a second server cannot be made by a peer
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_new_typed \"nobox\" \"vekserver\"\0\r\n")),
              BYTES("remote message object_new_typed_response -1 0\0\r\n"));
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_method_typed 99 \"twice\"\0\r\n")),
              BYTES("remote message object_method_typed_response -1 0\0\r\n"));
    EXPECT_EQ(exchange(server.port(), BYTES("remote message object_attr_getvalueof 1\0\r\n")),
              BYTES("remote message object_attr_getvalueof_response -1\0\r\n"));
}

TEST(RemoteServer, PeersCannotMakeItHoldTooMuch)
{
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
