// A server in another process (the headless test server, started with
// ";vek startvekserver") driven from this one over the real socket: the
// wire format, the client calls, the local socket, the order of requests
// that arrive while the main thread waits, quitting from a peer, and the
// search-path link announcing folders to its peer.
#include "remote/tests/connections.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/atomarray.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "tests/support/tempfolder.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace rtest;

#define BYTES(s) std::string(s, sizeof(s) - 1)

std::string ask(long port, const std::string &request, int lines = 1)
{
    int fd = connect_tcp(port);
    if (fd < 0)
        return "(no connection)";
    send_all(fd, request);
    std::string reply = read_reply(fd, lines);
    close(fd);
    return reply;
}

// A reply with a content block: the header line, then its length and CR LF.
std::string ask_content(long port, const std::string &request)
{
    int fd = connect_tcp(port);
    if (fd < 0)
        return "(no connection)";
    send_all(fd, request);
    std::string reply = read_reply(fd, 1);
    size_t at = reply.find("content-length ");
    if (at != std::string::npos) {
        size_t want = reply.find('\n') + 1 + std::stoul(reply.substr(at + 15)) + 2;
        while (reply.size() < want) {
            std::string more = read_reply(fd, 1, 2000);
            if (more.empty())
                break;
            reply += more;
        }
    }
    close(fd);
    return reply;
}

// Numbers a constructor or method would take as pointers are refused over
// the wire, and the server goes on serving.
TEST(RemoteEndToEnd, PointerTakingClassesAndMethodsAreRefused)
{
    long port = free_port();
    ServerProcess server({"--port", std::to_string(port), "--for", "60"});
    ASSERT_EQ(server.ready(), "vekremote://127.0.0.1:" + std::to_string(port));
    const std::string refused = BYTES("remote message object_new_typed_response -1 0\0\r\n");
    EXPECT_EQ(ask(port, BYTES("remote message object_new_typed \"nobox\" \"vekpcre\" 4096 0\0\r\n")), refused);
    EXPECT_EQ(ask(port, BYTES("remote message object_new_typed \"nobox\" \"sysqelem\" 0 4660 0 0\0\r\n")), refused);
    EXPECT_EQ(ask(port, BYTES("remote message object_get \"vek\"\0\r\n")),
              BYTES("remote message object_get_response 0 1\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_method_typed 1 \"notify\" 4660 0 0 0\0\r\n")),
              BYTES("remote message object_method_typed_response -1 0\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_new_typed \"nobox\" \"remotetest\"\0\r\n")),
              BYTES("remote message object_new_typed_response 0 2\0\r\n"));
}

TEST(RemoteEndToEnd, TheWireFormatOfAServerProcess)
{
    long port = free_port();
    ServerProcess server({"--port", std::to_string(port), "--for", "60"});
    ASSERT_EQ(server.ready(), "vekremote://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(ask(port, BYTES("remote message object_get \"vek\"\0\r\n")),
              BYTES("remote message object_get_response 0 1\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_new_typed \"remotetest\"\0\r\n")),
              BYTES("remote message object_new_typed_response -1 0\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_new_typed \"nobox\" \"remotetest\"\0\r\n")),
              BYTES("remote message object_new_typed_response 0 2\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_attr_setvalueof 2 \"value\" 7\0\r\n")),
              BYTES("remote message object_attr_setvalueof_response 0\0\r\n"));

    std::string reply = ask_content(port, BYTES("remote message object_method_typed 2 \"snapshot\"\0\r\n"));
    const std::string head = "remote content-length ";
    ASSERT_EQ(reply.rfind(head, 0), 0u) << reply;
    size_t space = reply.find(' ', head.size());
    long n = std::stol(reply.substr(head.size(), space - head.size()));
    std::string rest = reply.substr(space);
    const std::string tail = BYTES(" message object_method_typed_response 0 \"dictionary\"\0\r\n");
    ASSERT_EQ(rest.substr(0, tail.size()), tail);
    std::string json = rest.substr(tail.size(), (size_t)n);
    EXPECT_NE(json.find("\"value\" : 7"), std::string::npos) << json;
    EXPECT_EQ(rest.substr(tail.size() + (size_t)n), "\r\n");

    EXPECT_EQ(ask(port, BYTES("remote message object_method_typed 2 \"echo\" \"a\\\"b\"\0\r\n")),
              BYTES("remote message object_method_typed_response 0 \"a\\\"b\"\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_free 2\0\r\n")),
              BYTES("remote message object_free_response 0\0\r\n"));
    EXPECT_EQ(ask(port, BYTES("remote message object_method_typed 2 \"twice\"\0\r\n")),
              BYTES("remote message object_method_typed_response -1 0\0\r\n"));
}

TEST(RemoteEndToEnd, ClientCallsDriveAnObjectInAnotherProcess)
{
    long port = free_port();
    ServerProcess server({"--port", std::to_string(port)});
    ASSERT_FALSE(server.ready().empty());
    const char *url = server.ready().c_str();
    void *p = remote_object_new_typed(url, S("nobox"), S("remotetest"), 0, nullptr, 0, nullptr);
    ASSERT_NE(p, nullptr);
    t_atom_long id = remoteobject_getid(p);
    drive_remotetest(p);
    object_free(p); // frees the peer's object
    std::string request = "remote message object_method_typed " + std::to_string((long long)id) + " \"twice\"";
    request += std::string("\0\r\n", 3);
    EXPECT_EQ(ask(std::stol(server.ready().substr(server.ready().rfind(':') + 1)), request),
              BYTES("remote message object_method_typed_response -1 0\0\r\n"));
}

TEST(RemoteEndToEnd, ALocalSocketServerProcess)
{
    ServerProcess server({"--for", "60"});
    std::string name = std::string("vft64_") + vek_versionstring() + "_LS";
    ASSERT_EQ(server.ready(), name);
    struct stat st;
    ASSERT_EQ(stat((remote_socket_folder() + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    void *vek = remote_object_get(name.c_str(), S("vek"), 0, nullptr);
    ASSERT_NE(vek, nullptr);
    object_free(vek);
    int fd = connect_local(remote_socket_folder() + "/" + name);
    ASSERT_GE(fd, 0);
    send_all(fd, BYTES("remote message object_get \"vek\"\0\r\n"));
    EXPECT_EQ(read_reply(fd), BYTES("remote message object_get_response 0 2\0\r\n"));
    close(fd);
}

// Marks the order of requests against the main thread's own call.
std::atomic<bool> s_incall{false};
std::vector<std::string> s_marks;

struct Marker {
    object ob;
};
t_vek_err marker_mark(Marker *, symbol *, long argc, atom *argv, atom *rv)
{
    s_marks.push_back(std::string(argc ? atom_getsym(argv)->name : "?") + (s_incall ? " during" : " after"));
    atom_setlong(rv, 0);
    return VEK_ERR_NONE;
}

TEST(RemoteEndToEnd, AFlaggedRequestWaitsUntilTheMainThreadsCallReturns)
{
    vekclass *c = class_new("remotetest_marker", nullptr, nullptr, sizeof(Marker), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)marker_mark, "mark", ATOM_GIMMEBACK, 0);
    class_register(S("nobox"), c);
    Marker *m = (Marker *)object_alloc(c);
    S("remotetest_marker")->thing = m;

    long here = free_port(), there = free_port();
    void *own = vekserver_new();
    atom a;
    atom_setlong(&a, here);
    ASSERT_EQ(vekserver_start(own, 0, 1, &a), 0);
    ServerProcess server({"--port", std::to_string(there)});
    ASSERT_FALSE(server.ready().empty());
    void *remote = remote_object_new_typed(server.ready().c_str(), S("nobox"), S("remotetest"), 0, nullptr, 0,
                                           nullptr);
    ASSERT_NE(remote, nullptr);

    std::atomic<bool> finished{false};
    std::thread peer([&] {
        std::string url = "vekremote://127.0.0.1:" + std::to_string(here);
        while (!s_incall)
            usleep(1000);
        void *marker = remote_object_get(url.c_str(), S("remotetest_marker"), 0, nullptr);
        for (const char *which : {"plain", "flagged"}) {
            atom w;
            atom_setsym(&w, S(which));
            atom rv;
            remote_object_method_typed_flags(marker, S("mark"), 1, &w, &rv, which[0] == 'f' ? 1 : 0, 0, nullptr);
        }
        object_free(marker); // a request as well: the main thread must go on pumping
        finished = true;
    });
    atom ms, rv;
    atom_setlong(&ms, 600);
    s_incall = true;
    EXPECT_EQ(remote_object_method_typed(remote, S("pause"), 1, &ms, &rv, 0, nullptr), VEK_ERR_NONE);
    s_incall = false;
    pump_until([&] { return finished.load(); }, 10000);
    peer.join();
    EXPECT_EQ(s_marks, (std::vector<std::string>{"plain during", "flagged after"}));
    object_free(remote);
    object_free(own);
    S("remotetest_marker")->thing = nullptr;
    object_free(m);
}

TEST(RemoteEndToEnd, APeerCanEndTheProgramWithQuit)
{
    long port = free_port();
    ServerProcess server({"--port", std::to_string(port), "--for", "60"});
    ASSERT_FALSE(server.ready().empty());
    void *vek = remote_object_get(server.ready().c_str(), S("vek"), 0, nullptr);
    ASSERT_NE(vek, nullptr);
    atom rv;
    EXPECT_EQ(remote_object_method_typed(vek, S("quit"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
    object_method(vek, S("detach"));
    object_free(vek);
    EXPECT_EQ(server.wait_exit(10000), 0);
}

} // namespace

#ifdef VEK_VEKRUN
// A patcher whose loadbang starts the server on port and then prints
// "ready: listening"; the caller removes the file.
std::string runner_patcher(long port)
{
    char name[] = "/tmp/remotetest-patcher-XXXXXX.vekpat";
    int fd = mkstemps(name, 7);
    if (fd < 0)
        return "";
    std::string doc = R"({"patcher": {"fileversion": 1, "rect": [0, 0, 400, 300], "boxes": [
 {"box": {"id": "obj-1", "vekclass": "newobj", "text": "loadbang", "patching_rect": [20, 20, 60, 22]}},
 {"box": {"id": "obj-2", "vekclass": "newobj", "text": "t b b", "patching_rect": [20, 60, 50, 22]}},
 {"box": {"id": "obj-3", "vekclass": "message", "text": "; vek startvekserver PORT", "patching_rect": [120, 100, 160, 22]}},
 {"box": {"id": "obj-4", "vekclass": "message", "text": "listening", "patching_rect": [20, 100, 60, 22]}},
 {"box": {"id": "obj-5", "vekclass": "newobj", "text": "print ready", "patching_rect": [20, 140, 70, 22]}}],
 "lines": [
 {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
 {"patchline": {"source": ["obj-2", 1], "destination": ["obj-3", 0]}},
 {"patchline": {"source": ["obj-2", 0], "destination": ["obj-4", 0]}},
 {"patchline": {"source": ["obj-4", 0], "destination": ["obj-5", 0]}}]}})";
    doc.replace(doc.find("PORT"), 4, std::to_string(port));
    bool ok = write(fd, doc.data(), doc.size()) == (ssize_t)doc.size();
    close(fd);
    return ok ? name : "";
}

std::string values(void *proxy, const char *attr)
{
    long ac = 0;
    atom *av = nullptr;
    if (remote_object_attr_getvalueof(proxy, S(attr), &ac, &av, 0, nullptr) != VEK_ERR_NONE)
        return "(failed)";
    std::string s = text_of(ac, av);
    sysmem_freeptr(av);
    return s;
}

// The headless runner: a patcher's message box starts the server, a peer
// drives an object it makes by class name and the vek object, and the
// runner stays up while the server listens, until a peer's "quit" or the
// end of its --for time.
TEST(RemoteEndToEnd, APatcherStartsTheServerInsideTheRunner)
{
    struct row {
        const char *seconds;
        bool quit;
    } rows[] = {{"30", true}, {"2", false}};
    for (const row &r : rows) {
        long port = free_port();
        std::string file = runner_patcher(port);
        ASSERT_FALSE(file.empty());
        {
            ServerProcess runner({"--for", r.seconds, file}, VEK_VEKRUN, "ready: ");
            ASSERT_EQ(runner.ready(), "listening");
            std::string url = "vekremote://127.0.0.1:" + std::to_string(port);
            void *vek = remote_object_get(url.c_str(), S("vek"), 0, nullptr);
            ASSERT_NE(vek, nullptr);
            if (r.quit) {
                atom high;
                atom_setlong(&high, 50);
                void *random = remote_object_new_typed(url.c_str(), S("box"), S("random"), 1, &high, 0, nullptr);
                ASSERT_NE(random, nullptr);
                t_atom_long id = remoteobject_getid(random);
                EXPECT_EQ(values(random, "range"), "0 50");
                atom seed;
                atom_setlong(&seed, 1234);
                EXPECT_EQ(remote_object_attr_setvalueof(random, S("seed"), 1, &seed, 0, nullptr), VEK_ERR_NONE);
                EXPECT_EQ(values(random, "seed"), "1234");
                atom rv;
                EXPECT_EQ(remote_object_method_typed(random, S("bang"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
                object_free(random); // frees it in the runner: its id is gone
                std::string request = "remote message object_attr_getvalueof " + std::to_string((long long)id) +
                                      " \"seed\"" + std::string("\0\r\n", 3);
                EXPECT_EQ(ask(port, request), BYTES("remote message object_attr_getvalueof_response -1\0\r\n"));

                atom v;
                atom_setlong(&v, 9);
                EXPECT_EQ(remote_object_attr_setvalueof(vek, S("eventinterval"), 1, &v, 0, nullptr), VEK_ERR_NONE);
                EXPECT_EQ(values(vek, "eventinterval"), "9");
                EXPECT_EQ(remote_object_method_typed(vek, S("quit"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
            }
            object_method(vek, S("detach"));
            object_free(vek);
            EXPECT_EQ(runner.wait_exit(20000), 0) << r.seconds; // long before 30 s when told to quit
        }
        unlink(file.c_str());
    }
}
#endif

namespace {

// The folders on the peer's search path, as "folder recursive" pairs.
std::string peer_paths(void *peer)
{
    atom all = {};
    if (remote_object_method_typed(peer, S("getallpaths"), 0, nullptr, &all, 0, nullptr) != VEK_ERR_NONE ||
        atom_gettype(&all) != ATOM_OBJ)
        return "";
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)atom_getobj(&all), &ac, &av);
    std::string text = text_of(ac, av);
    object_free(atom_getobj(&all));
    return text;
}

} // namespace

// This process's server names its peer one port up: a test server there
// holds the peer's link. A folder added to the search path here reaches the
// peer as one "addpath" with its full path; the peer adds it without
// announcing it back, and a folder leaving here leaves there.
TEST(RemoteEndToEnd, AFolderAddedHereIsAnnouncedToThePeer)
{
    remotevekpathsync_initclass();
    long port = free_port_pair(), peerport = port + 1;
    ServerProcess server({"--port", std::to_string(peerport)});
    ASSERT_FALSE(server.ready().empty());
    const char *url = server.ready().c_str();
    void *peerlink = remote_object_new_typed(url, S("nobox"), S("remotevekpathsync"), 0, nullptr, 0, nullptr);
    ASSERT_NE(peerlink, nullptr);
    void *peer = remote_object_get(url, S("##remotevekpathsync_instance##"), 0, nullptr);
    ASSERT_NE(peer, nullptr);

    atom ours;
    atom_setsym(&ours, S("##remotevekpathsync_instance##")); // the peer's link answers to that name
    void *link = object_new_typed(S("nobox"), S("remotevekpathsync"), 1, &ours);
    ASSERT_NE(link, nullptr);
    std::string start = "startvekserver " + std::to_string(port);
    std::vector<atom> av = atoms_of(start);
    typedmess(S("vek")->thing, atom_getsym(av.data()), (long)av.size() - 1, av.data() + 1);
    ASSERT_EQ(vekserver_getremoteurl(), S(("vekremote://127.0.0.1:" + std::to_string(peerport)).c_str()));

    vektest::TempFolder tmp("vek-announce");
    std::string folder = tmp.folder("shared");
    EXPECT_EQ(peer_paths(peer).find(folder), std::string::npos);
    short here = path_new_from_folder(folder.c_str());
    path_addpath(here, 1, 0);
    std::string there = peer_paths(peer);
    EXPECT_NE(there.find(folder + " 1"), std::string::npos) << there;
    EXPECT_EQ(there.find(folder), there.rfind(folder)) << "announced more than once: " << there;
    path_removepath(here);
    EXPECT_EQ(peer_paths(peer).find(folder), std::string::npos);

    typedmess(S("vek")->thing, S("stopvekserver"), 0, nullptr);
    object_free(link);
    object_free(peer);
    object_free(peerlink);
}
