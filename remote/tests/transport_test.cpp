// The connection transports: TCP and local stream sockets, their lines,
// limits and folders, the peer checks, and the named pipes.
#include "remote/tests/connections.h"
#include "tests/support/posts.h"
#include "tests/support/home.h"
#include "tests/support/tempfolder.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace rtest;

// Runs both ends of each connection inside the test process, so that what one object writes can be
// read back from the other and compared. A Listener names an Owner as the receiver of accepted
// connections; owner_handle appends each one to a vector under a mutex, and accepted() waits on
// that vector. client() opens the other end, and write_text and readline move the bytes, with word
// and answer converting between long and the pointer-sized arguments and results of object_method.
// The listener must be started before a client connects, and the test frees its clients while the
// Listener frees what it accepted.
void *word(long v) { return (void *)(t_ptr_int)v; }
// The inverse of word: a message that fails with -1 comes back as a plain -1 to compare with.
long answer(void *r) { return (long)(t_ptr_int)r; }

// The owner of a listener: keeps the connections it is handed.
struct Owner {
    // Must stay the first member, because the block from object_alloc is used both as an object
    // and as an Owner.
    object ob;
    // Borrowed pointers into a Listener or into a test's locals. The class has no constructor to
    // fill them, so they have to be set before startlistening can lead to a call of owner_handle.
    std::mutex *m;
    std::condition_variable *cv;
    // In the order of arrival; the handler only appends, and the side that holds the vector frees
    // its elements.
    std::vector<void *> *got;
};
vekclass *s_owner_class;

// Shares its lock with accepted() and count(), so a connection handed over while a test waits is
// seen whole; notify_all makes the waiter check its condition again.
void *owner_handle(Owner *x, void *connection)
{
    std::lock_guard<std::mutex> g(*x->m);
    x->got->push_back(connection);
    x->cv->notify_all();
    return nullptr;
}

// Ties a listening tcpconnection to the Owner that receives its connections. The Owner points at
// this object's mutex, condition and vector, so a Listener has to stay where it was built; the
// mutex member already rules out copies and moves.
class Listener {
public:
    Listener()
    {
        vekremote_init();
        // The class pointer is static and outlives each Listener, so later ones reuse the class
        // made by the first.
        if (!s_owner_class) {
            s_owner_class = class_new("remotetest_owner", nullptr, nullptr, sizeof(Owner), nullptr, ATOM_NOTHING, 0);
            class_addmethod(s_owner_class, (method)owner_handle, "handleconnection", ATOM_CANT, 0);
        }
        // The class is not registered in a name space, so the object is allocated from the class
        // pointer and not looked up by name.
        owner_ = (Owner *)object_alloc(s_owner_class);
        owner_->m = &m_;
        owner_->cv = &cv_;
        owner_->got = &got_;
        conn_ = object_new_typed(S("nobox"), S("tcpconnection"), 0, nullptr);
    }
    ~Listener()
    {
        // The listening object goes first, while the owner, mutex and vector it hands connections
        // to still exist; the owner goes last.
        object_free(conn_);
        for (void *c : got_)
            object_free(c);
        object_free(owner_);
    }
    void *object() { return conn_; }
    // The type of the first atom picks the transport: a long is a TCP port, a symbol the name of a
    // local socket. The second atom is the object that gets the accepted connections.
    long listen(const atom &where)
    {
        atom a[2] = {where, {}};
        atom_setobj(a + 1, owner_);
        return answer(object_method(conn_, S("startlistening"), word(2), a));
    }
    long listen_port(long port)
    {
        atom a;
        atom_setlong(&a, port);
        return listen(a);
    }
    long listen_name(const std::string &name)
    {
        atom a;
        atom_setsym(&a, S(name.c_str()));
        return listen(a);
    }
    // The next accepted connection, or null after a while.
    void *accepted(size_t n = 1)
    {
        std::unique_lock<std::mutex> l(m_);
        // Counts from one: accepted(2) waits for two connections and returns the second, while
        // accepted() returns the first one however often it is called. The condition is tested
        // before the first wait, so a connection that came earlier is not missed.
        cv_.wait_for(l, std::chrono::seconds(5), [&] { return got_.size() >= n; });
        return got_.size() >= n ? got_[n - 1] : nullptr;
    }
    // Does not wait, so it says something about a refused connection only after the test has seen
    // that connection closed.
    size_t count()
    {
        std::lock_guard<std::mutex> l(m_);
        return got_.size();
    }

private:
    Owner *owner_;
    void *conn_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<void *> got_;
};

// The caller owns the result and gets null when connecting fails. The prefix setting goes in
// before connect because it decides whether a plain name is looked up in the socket folder or
// taken as a whole path.
void *client(const std::string &address, bool prefix = true)
{
    void *c = object_new_typed(S("nobox"), S("tcpconnection"), 0, nullptr);
    object_attr_setchar(c, S("wantsprefix"), prefix);
    if (answer(object_method(c, S("connect"), S(address.c_str()))) != 0) {
        object_free(c);
        return nullptr;
    }
    return c;
}

// The length travels apart from the bytes, so a zero byte inside the string is sent too. No line
// end is added; callers write their own.
long write_text(void *c, const std::string &bytes)
{
    return answer(object_method(c, S("write"), (void *)bytes.data(), word((long)bytes.size())));
}

// Copies the line by its length, which keeps zero bytes, and frees the block the message handed
// out. A null block becomes "(null)" to tell it from an empty line.
std::pair<long, std::string> readline(void *c)
{
    char *text = nullptr;
    long length = 0;
    long r = answer(object_method(c, S("readline"), &text, &length));
    std::string s = text ? std::string(text, (size_t)length) : "(null)";
    sysmem_freeptr(text);
    return {r, s};
}

std::string tcp(long port) { return "vekremote://127.0.0.1:" + std::to_string(port); }

TEST(RemoteTransport, TcpLinesArriveByTheTransportRules)
{
    Listener l;
    long port = free_port();
    ASSERT_EQ(l.listen_port(port), 0);
    EXPECT_EQ(tcpconnection_boundport(l.object()), port);
    void *c = client(tcp(port));
    ASSERT_NE(c, nullptr);
    void *s = l.accepted();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(answer(object_method(c, S("isconnected"))), 1);
    // Seven bytes carry two lines with different endings in a single write. Both endings must be
    // stripped, and the first readline must leave the second line for the next call.
    EXPECT_EQ(write_text(c, std::string("ab\r\ncd\n", 7)), 7);
    EXPECT_EQ(readline(s), std::make_pair(0L, std::string("ab")));
    EXPECT_EQ(readline(s), std::make_pair(0L, std::string("cd")));
    std::string big(1000, 'q');
    // The explicit length 3 keeps the zero byte, at which a plain string constructor would stop.
    // The count is 1000 + 3 + 2 = 1005, and "xy" has no line end, so it must still be there for
    // the read after this line.
    EXPECT_EQ(write_text(c, big + std::string("\0z\n", 3) + "xy"), 1005);
    EXPECT_EQ(readline(s), std::make_pair(0L, big + std::string("\0z", 2)));
    char buf[2] = {};
    EXPECT_EQ(answer(object_method(s, S("read"), buf, word(2))), 2);
    EXPECT_EQ(std::string(buf, 2), "xy");
    // a block behind a line comes whole, however the reads split it
    std::string block(10000, 'b');
    // Distinct end bytes make a block that is shifted or cut short compare unequal.
    block[0] = 'B';
    block.back() = 'E';
    EXPECT_EQ(write_text(c, "h\n" + block), 10002);
    EXPECT_EQ(readline(s), std::make_pair(0L, std::string("h")));
    std::string got(block.size(), 0);
    EXPECT_EQ(answer(object_method(s, S("read"), &got[0], word((long)got.size()))), (long)got.size());
    EXPECT_EQ(got, block);
    // the answer goes the other way too, and a closed peer ends the line
    EXPECT_EQ(write_text(s, "back"), 4);
    EXPECT_EQ(answer(object_method(c, S("disconnect"))), 0);
    EXPECT_EQ(answer(object_method(c, S("disconnect"))), -1);
    EXPECT_EQ(answer(object_method(c, S("isconnected"))), 0);
    EXPECT_EQ(readline(s).first, -1);
    object_method(s, S("waitforclientdisconnect")); // returns: the client is gone
    object_free(c);
    // a refused connection
    EXPECT_EQ(client(tcp(free_port())), nullptr);
}

TEST(RemoteTransport, ListenersHandTheirLimitsToWhatTheyAccept)
{
    Listener l;
    long port = free_port();
    tcpconnection_setlimits(l.object(), 8, 300, 2);
    ASSERT_EQ(l.listen_port(port), 0);
    void *a = client(tcp(port)), *b = client(tcp(port));
    // Waiting for both connections here means that the two places are taken before the third
    // client tries.
    ASSERT_NE(l.accepted(2), nullptr);
    // a line longer than the limit fails
    write_text(a, "0123456789\n");
    // The clients connected one after the other, so the first accepted connection is the peer of
    // a. Its ten characters exceed the limit of 8.
    EXPECT_EQ(readline(l.accepted(1)).first, -1);
    // an idle peer: reading gives up
    EXPECT_EQ(readline(l.accepted(2)).first, -1);
    // a third connection while two live is closed at once
    int third = connect_tcp(port);
    // The connect itself succeeds, because the kernel completes it before the listener takes it;
    // the refusal shows as the peer closing the connection.
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closed_by_peer(third));
    close(third);
    // The refused connection was closed without being handed to the owner.
    EXPECT_EQ(l.count(), 2u);
    object_free(a);
    object_free(b);
}

TEST(RemoteTransport, LocalSocketsLiveInThePrivateFolder)
{
    Listener l;
    // The process id keeps two test runs on one machine from using the same socket file.
    std::string name = "remotetest-" + std::to_string(getpid());
    ASSERT_EQ(l.listen_name(name), 0);
    std::string path = remote_socket_folder() + "/" + name;
    struct stat folder, sock;
    ASSERT_EQ(stat(remote_socket_folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &sock), 0);
    EXPECT_TRUE(S_ISSOCK(sock.st_mode));
    EXPECT_EQ(sock.st_mode & 0777, 0600u);
    void *c = client(name);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(l.accepted(), nullptr);
    write_text(c, "hi\n");
    EXPECT_EQ(readline(l.accepted()), std::make_pair(0L, std::string("hi")));
    object_free(c);
    // without the prefix the name is the whole path
    EXPECT_EQ(client(name, false), nullptr);
    void *full = client(path, false);
    EXPECT_NE(full, nullptr);
    object_free(full);
    // listening again on the object replaces the old listener and its file
    ASSERT_EQ(l.listen_name(name), 0);
    // The new listener has the same path as the one it replaced, so clearing away the old file
    // must not remove the new one.
    void *again = client(name);
    EXPECT_NE(again, nullptr);
    object_free(again);
}

TEST(RemoteTransport, UnsafeFoldersAndLongPathsAreRefused)
{
    vektest::TempFolder temp("remotetest");
    ASSERT_FALSE(temp.root().empty());
    const std::string &base = temp.root();
    chmod(base.c_str(), 0700);
    Listener l;
    // From here on listen_name takes whole paths, which lets the test choose the folder.
    object_attr_setchar(l.object(), S("wantsprefix"), 0);
    // a folder made here is private; an open one, or another user's, is not
    EXPECT_EQ(l.listen_name(base + "/made/s"), 0);
    object_method(l.object(), S("stoplistening"));
    struct stat st;
    ASSERT_EQ(stat((base + "/made").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    mkdir((base + "/open").c_str(), 0755);
    // The umask may have cut the mode given to mkdir, so the open mode is set again explicitly.
    chmod((base + "/open").c_str(), 0755);
    {
        PostCapture c;
        EXPECT_EQ(l.listen_name(base + "/open/s"), -1);
        EXPECT_FALSE(c.lines().empty());
    }
    // a link to a private folder is not the folder
    ASSERT_EQ(symlink((base + "/made").c_str(), (base + "/link").c_str()), 0);
    // The target itself was accepted above under its own name, so the link alone causes this
    // refusal.
    EXPECT_EQ(l.listen_name(base + "/link/s"), -1);
    // Giving a folder away takes root. Its mode is 0700, so only the owner can be the reason for
    // refusing it.
    if (geteuid() == 0) {
        mkdir((base + "/theirs").c_str(), 0700);
        ASSERT_EQ(chown((base + "/theirs").c_str(), 65534, 65534), 0);
        EXPECT_EQ(l.listen_name(base + "/theirs/s"), -1);
    }
    // Pads the path to exactly 104 characters: with a base of 20, "/made/" adds 6 and 78 letters
    // fill the rest. 104 is refused and 103 accepted, which leaves room for the closing zero in a
    // 104-byte address. The base may be at most 98 long for this sum.
    std::string longpath = base + "/made/" + std::string(104 - base.size() - 6, 'p');
    ASSERT_EQ(longpath.size(), 104u);
    EXPECT_EQ(l.listen_name(longpath), -1);
    EXPECT_EQ(client(longpath, false), nullptr);
    EXPECT_EQ(l.listen_name(longpath.substr(0, 103)), 0);
    object_method(l.object(), S("stoplistening"));
}

TEST(RemoteTransport, TheSocketFolderIsInTheRuntimeFolderWhenThereIsOne)
{
    vektest::ScopedEnv keep("XDG_RUNTIME_DIR", std::getenv("XDG_RUNTIME_DIR"));
    const std::string own = "/com.orbel." + std::to_string(geteuid());
    // Trailing slashes are dropped, and a relative, empty or missing setting falls back to /tmp.
    // The effective user id ends each folder name, so two users who both fall back to /tmp get
    // different folders.
    struct row {
        const char *runtime; // null: unset
        std::string folder;
    } rows[] = {
        {"/run/user/77", "/run/user/77" + own},
        {"/run/user/77//", "/run/user/77" + own},
        {"relative/dir", "/tmp" + own},
        {"", "/tmp" + own},
        {nullptr, "/tmp" + own},
    };
    for (const row &r : rows) {
        if (r.runtime)
            setenv("XDG_RUNTIME_DIR", r.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(remote_socket_folder(), r.folder) << (r.runtime ? r.runtime : "(unset)");
        EXPECT_EQ(remote_socket_path("abc", true), r.folder + "/abc");
    }
    EXPECT_EQ(remote_socket_path("abc", false), "abc");
}

TEST(RemoteTransport, ListeningTwiceStopsTheFirstListener)
{
    Listener l;
    long first = free_port(), second = free_port();
    ASSERT_EQ(l.listen_port(first), 0);
    ASSERT_EQ(l.listen_port(second), 0);
    EXPECT_EQ(connect_tcp(first), -1);
    int fd = connect_tcp(second);
    EXPECT_GE(fd, 0);
    close(fd);
    // Stopping an idle listener still answers 0, unlike a second disconnect, which answers -1.
    EXPECT_EQ(answer(object_method(l.object(), S("stoplistening"))), 0);
    EXPECT_EQ(answer(object_method(l.object(), S("stoplistening"))), 0);
    // too few atoms
    EXPECT_EQ(answer(object_method(l.object(), S("startlistening"), word(0), nullptr)), -1);
}

TEST(RemoteTransport, PeerUidsComeFromTheKernelsTable)
{
    const char *table = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                        "   0: 0100007F:1388 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
                        "   1: 0100007F:D431 0100007F:1388 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
                        "   2: 0100007F:1388 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
                        "   3: 0100007F:D433 0100007F:1388 06 00000000:00000000 00:00000000 00000000     0        0 0 1\n";
    const uint32_t lo = 0x7F000001;
    // The local end comes first, so swapping the two ends selects the other side's row: D431 to
    // 1388 belongs to user 1000, the reverse to user 0. Since 0 is a real user, "not found" has to
    // be -1.
    EXPECT_EQ(remote_proctcp_finduid(table, false, lo, 0xD431, lo, 0x1388), 1000);
    EXPECT_EQ(remote_proctcp_finduid(table, false, lo, 0x1388, lo, 0xD431), 0);
    EXPECT_EQ(remote_proctcp_finduid(table, false, lo, 0xD432, lo, 0x1388), -1);
    // a closed connection's leftover entry (TIME_WAIT, owned by root) vouches for nobody
    EXPECT_EQ(remote_proctcp_finduid(table, false, lo, 0xD433, lo, 0x1388), -1);
    // An IPv4 peer on an IPv6 socket appears as a mapped address, with FFFF before the last group,
    // and must be found by the same 32-bit address.
    const char *table6 = "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
                         "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:1388 01 00000000:00000000 00:00000000 00000000  501\n";
    EXPECT_EQ(remote_proctcp_finduid(table6, true, lo, 0xD431, lo, 0x1388), 501);
    EXPECT_EQ(remote_proctcp_finduid("garbage\n1: x y z\n", false, lo, 1, lo, 2), -1);
    EXPECT_EQ(remote_proctcp_finduid(nullptr, false, lo, 1, lo, 2), -1);

    // a peer of this user, over TCP and over a local socket, is accepted
    Listener l;
    long port = free_port();
    ASSERT_EQ(l.listen_port(port), 0);
    int fd = connect_tcp(port);
    EXPECT_NE(l.accepted(), nullptr);
    close(fd);
    int pair[2];
    // This process holds both ends, so the peer's user is its own.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(remote_peer_allowed(pair[0], true));
    close(pair[0]);
    close(pair[1]);
}

TEST(RemoteTransport, NamedPipesCarryBytesBothWays)
{
    vekremote_init();
    std::string name = "remotetest-pipe-" + std::to_string(getpid());
    void *creator = object_new_typed(S("nobox"), S("namedpipewrapper"), 0, nullptr);
    void *opener = object_new_typed(S("nobox"), S("namedpipewrapper"), 0, nullptr);
    EXPECT_EQ(answer(object_method(opener, S("openexisting"), S(name.c_str()))), -1);
    ASSERT_EQ(answer(object_method(creator, S("createnewpipe"), S(name.c_str()))), 0);
    ASSERT_EQ(answer(object_method(opener, S("openexisting"), S(name.c_str()))), 0);
    EXPECT_EQ(answer(object_method(opener, S("isopen"))), 1);
    // The literal's ten characters and its closing zero make eleven bytes. The two readlines take
    // "one\r\n" and "tw\0", the read of two bytes takes "o\n", and the last zero stays unread.
    std::string msg("one\r\ntw\0o\n", 11);
    EXPECT_EQ(answer(object_method(opener, S("write"), (void *)msg.data(), word((long)msg.size()), word(1000))), 11);
    for (const char *expected : {"one", "tw"}) {
        char *text = nullptr;
        long length = 0;
        EXPECT_EQ(answer(object_method(creator, S("readline"), &text, &length, word(1000))), 0);
        EXPECT_EQ(std::string(text, (size_t)length), expected); // a zero byte ends a wrapper's line
        sysmem_freeptr(text);
    }
    char buf[4] = {};
    EXPECT_EQ(answer(object_method(creator, S("read"), buf, word(2), word(1000))), 2);
    EXPECT_EQ(std::string(buf, 2), "o\n");
    EXPECT_EQ(answer(object_method(creator, S("read"), nullptr, word(2), word(10))), -1);
    EXPECT_EQ(answer(object_method(creator, S("write"), (void *)"ok", word(2), word(1000))), 2);
    // The two directions are separate: the opener gets "ok" and none of its own unread bytes.
    EXPECT_EQ(answer(object_method(opener, S("read"), buf, word(2), word(1000))), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    EXPECT_EQ(answer(object_method(opener, S("close"))), 0);
    EXPECT_EQ(answer(object_method(opener, S("isopen"))), 0);
    object_free(opener);
    object_free(creator);
    // A name that climbs out of its folder is refused. The object is stored in creator within the
    // call so that it can be freed below.
    EXPECT_EQ(answer(object_method(creator = object_new_typed(S("nobox"), S("namedpipewrapper"), 0, nullptr),
                                   S("createnewpipe"), S("../escape"))),
              -1);
    object_free(creator);
}

TEST(RemoteTransport, APipeListenerHandsOutItsFirstByteFirst)
{
    vekremote_init();
    std::string name = "remotetest-pipel-" + std::to_string(getpid());
    Listener classes; // makes the owner class
    void *listener = object_new_typed(S("nobox"), S("namedpipeconnection"), 0, nullptr);
    std::mutex m;
    std::condition_variable cv;
    std::vector<void *> got;
    // A second Owner, pointing at this test's locals, keeps the pipe connections apart from those
    // of the Listener above; the test frees them itself.
    Owner *o = (Owner *)object_alloc(s_owner_class);
    o->m = &m;
    o->cv = &cv;
    o->got = &got;
    atom a[2];
    atom_setsym(a, S(name.c_str()));
    atom_setobj(a + 1, o);
    ASSERT_EQ(answer(object_method(listener, S("startlistening"), word(2), a)), 0);
    void *c = object_new_typed(S("nobox"), S("namedpipeconnection"), 0, nullptr);
    bool connected = false;
    // Listening may be reported before the pipe can be opened, so connecting is tried up to 200
    // times with 10 ms between tries, about two seconds in all.
    for (int i = 0; i < 200 && !connected; i++) {
        connected = answer(object_method(c, S("connect"), S(name.c_str()))) == 0;
        if (!connected)
            usleep(10000);
    }
    ASSERT_TRUE(connected);
    EXPECT_EQ(namedpipeconnection_isconnected(c), 1);
    EXPECT_EQ(answer(object_method(c, S("write"), (void *)"xy", word(2))), 2);
    void *s = nullptr;
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(5), [&] { return !got.empty(); });
        s = got.empty() ? nullptr : got[0];
    }
    ASSERT_NE(s, nullptr);
    char buf[2] = {};
    // Both bytes must arrive with "x" in front, even if the listening side had to read one to
    // notice the client.
    EXPECT_EQ(answer(object_method(s, S("read"), buf, word(2))), 2);
    EXPECT_EQ(std::string(buf, 2), "xy");
    object_free(c);
    object_free(s);
    // The listener is stopped and freed before its owner, which it may call until then.
    EXPECT_EQ(answer(object_method(listener, S("stoplistening"))), 0);
    object_free(listener);
    object_free(o);
    EXPECT_EQ(namedpipeconnection_isconnected(nullptr), 0);
}

} // namespace
