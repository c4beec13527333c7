// The helpers of connections.h and the environment that starts the kernel.
#include "remote/tests/connections.h"
#include "tests/support/kernel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rtest {

namespace {

vekclass *s_memconn;

long mem_next(void *arg, char *byte)
{
    MemConn *x = (MemConn *)arg;
    if (*x->pos >= x->in->size())
        return 0;
    *byte = (*x->in)[(*x->pos)++];
    return 1;
}

void *mem_write(MemConn *x, const char *data, long count)
{
    x->out->append(data, (size_t)count);
    return (void *)(t_ptr_int)count;
}

void *mem_readline(MemConn *x, char **text, long *length)
{
    return (void *)(t_ptr_int)remote_readline(mem_next, x, REMOTE_MAX_LINE, false, text, length);
}

void *mem_read(MemConn *x, char *buffer, long count)
{
    size_t left = x->in->size() - *x->pos;
    if ((size_t)count > left)
        return (void *)(t_ptr_int)-1;
    std::memcpy(buffer, x->in->data() + *x->pos, (size_t)count);
    *x->pos += (size_t)count;
    return (void *)(t_ptr_int)count;
}

/* A closed connection has nothing more to read. */
void *mem_disconnect(MemConn *x)
{
    *x->pos = x->in->size();
    return nullptr;
}

// The kernel, the memory connection class, and writes to a closed socket
// that fail rather than end the program. Sockets go to the temporary
// home's runtime folder, which server processes inherit.
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    s_memconn = class_new("remotetest_memconn", nullptr, nullptr, sizeof(MemConn), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_memconn, (method)mem_write, "write", ATOM_CANT, 0);
    class_addmethod(s_memconn, (method)mem_readline, "readline", ATOM_CANT, 0);
    class_addmethod(s_memconn, (method)mem_read, "read", ATOM_CANT, 0);
    class_addmethod(s_memconn, (method)mem_disconnect, "disconnect", ATOM_CANT, 0);
    signal(SIGPIPE, SIG_IGN);
});

long long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void *memconn_new(std::string *in, size_t *pos, std::string *out)
{
    MemConn *x = (MemConn *)object_alloc(s_memconn);
    x->in = in;
    x->pos = pos;
    x->out = out;
    return x;
}

long MemSource::readline(char **text, long *length)
{
    MemConn c{};
    c.in = &data;
    c.pos = &pos;
    return remote_readline(mem_next, &c, REMOTE_MAX_LINE, false, text, length);
}

long MemSource::read(char *buffer, long count)
{
    if (pos + (size_t)count > data.size())
        return -1;
    std::memcpy(buffer, data.data() + pos, (size_t)count);
    pos += (size_t)count;
    return count;
}

int connect_tcp(long port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connect_local(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

std::string read_reply(int fd, int lines, int timeout_ms)
{
    std::string out;
    long long end = now_ms() + timeout_ms;
    int seen = 0;
    while (seen < lines && now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, (int)(end - now_ms())) <= 0)
            break;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; i++)
            seen += buf[i] == '\n';
        out.append(buf, (size_t)n);
    }
    return out;
}

bool closed_by_peer(int fd, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, (int)(end - now_ms())) <= 0)
            return false;
        char buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

bool pump_until(const std::function<bool()> &done, double timeout_ms)
{
    long long end = now_ms() + (long long)timeout_ms;
    while (!done()) {
        if (now_ms() >= end)
            return false;
        vek_mainloop_runonce(10);
    }
    return true;
}

void drive_remotetest(void *proxy)
{
    atom v;
    atom_setlong(&v, 21);
    EXPECT_EQ(remote_object_attr_setvalueof(proxy, S("value"), 1, &v, 0, nullptr), VEK_ERR_NONE);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(proxy, S("value"), &ac, &av, 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "21");
    sysmem_freeptr(av);
    atom rv;
    EXPECT_EQ(remote_object_method_typed(proxy, S("twice"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 42);
    EXPECT_EQ(remote_object_method_typed(proxy, S("snapshot"), 0, nullptr, &rv, 0, nullptr), VEK_ERR_NONE);
    ASSERT_TRUE(atomisdictionary(&rv));
    t_atom_long value = 0;
    symbol *name = nullptr;
    dictionary_getlong((_dictionary *)atom_getobj(&rv), S("value"), &value);
    dictionary_getsym((_dictionary *)atom_getobj(&rv), S("name"), &name);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(name, S("a\"b c"));
    object_free(atom_getobj(&rv));
    EXPECT_EQ(remote_object_method_typed(proxy, S("contentsize"), 0, nullptr, &rv, 6, "hello!"), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 6);
}

} // namespace rtest
