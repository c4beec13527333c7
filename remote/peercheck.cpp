/* Who may talk to a listening transport: the per-user socket folder (made
 * 0700, refused when another user owns it or others can enter it) and the
 * peer of every accepted socket, which must run as this user or as root.
 * A local peer is known from SO_PEERCRED; a TCP peer on the loopback
 * address by the owner of its end of the connection, the uid that
 * /proc/net/tcp shows for it, asked of the kernel's socket diagnostics
 * for that one connection (the table itself when those are unavailable).
 * Only established connections count, so a stale entry of a closed one
 * never vouches for a new peer. Anything not proven allowed is refused. */
#include "remote/remote_private.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool uid_allowed(long uid) { return uid == (long)geteuid() || uid == 0; }

void refuse_peer(const char *what, long uid)
{
    veklogger_log(nullptr, VEKLOG_WARN, "remote: refused a peer (%s, uid %ld)", what, uid);
    error("remote: refused a connection from a process of another user (%s, uid %ld)", what, uid);
}

std::string read_file(const char *path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* "AABBCCDD:PPPP" as the kernel prints an IPv4 end (address in host
 * order); in tcp6 tables the address is an IPv4-mapped one. */
bool parse_end(const std::string &field, bool v6, uint32_t *ip, uint16_t *port)
{
    size_t colon = field.find(':');
    if (colon == std::string::npos)
        return false;
    std::string addr = field.substr(0, colon);
    if (v6) {
        if (addr.size() != 32 || addr.compare(0, 24, "0000000000000000FFFF0000") != 0)
            return false;
        addr = addr.substr(24);
    }
    if (addr.size() != 8)
        return false;
    char *end = nullptr;
    unsigned long a = std::strtoul(addr.c_str(), &end, 16);
    if (*end)
        return false;
    unsigned long p = std::strtoul(field.c_str() + colon + 1, &end, 16);
    if (*end || p > 0xFFFF)
        return false;
    /* the table prints the address's bytes as one host-order word */
    *ip = ntohl((uint32_t)a);
    *port = (uint16_t)p;
    return true;
}

/* The owner of the established TCP socket from peer to local (host byte
 * order) as the kernel's socket diagnostics give it: uid, -1 when there
 * is no such socket, -2 when the diagnostics cannot be asked. */
long diag_uid(uint32_t peer_ip, uint16_t peer_port, uint32_t local_ip, uint16_t local_port)
{
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -2;
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 r;
    } req{};
    req.nlh.nlmsg_len = sizeof req;
    req.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.nlh.nlmsg_flags = NLM_F_REQUEST;
    req.r.sdiag_family = AF_INET;
    req.r.sdiag_protocol = IPPROTO_TCP;
    req.r.idiag_states = 1u << TCP_ESTABLISHED;
    req.r.id.idiag_sport = htons(peer_port);
    req.r.id.idiag_dport = htons(local_port);
    req.r.id.idiag_src[0] = htonl(peer_ip);
    req.r.id.idiag_dst[0] = htonl(local_ip);
    req.r.id.idiag_cookie[0] = req.r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    long uid = -2;
    if (sendto(fd, &req, sizeof req, 0, (sockaddr *)&kernel, sizeof kernel) == (ssize_t)sizeof req) {
        alignas(nlmsghdr) char buf[8192];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        nlmsghdr *h = (nlmsghdr *)buf;
        if (n > 0 && NLMSG_OK(h, (unsigned)n)) {
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
                const inet_diag_msg *m = (const inet_diag_msg *)NLMSG_DATA(h);
                if (m->idiag_state == TCP_ESTABLISHED)
                    uid = (long)m->idiag_uid;
            } else if (h->nlmsg_type == NLMSG_ERROR) {
                const nlmsgerr *e = (const nlmsgerr *)NLMSG_DATA(h);
                uid = e->error == -ENOENT ? -1 : -2;
            }
        }
    }
    ::close(fd);
    return uid;
}

} // namespace

std::string remote_socket_folder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && runtime[0] == '/' ? runtime : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/com.orbel." + std::to_string((unsigned long)geteuid());
}

std::string remote_socket_path(const char *name, bool prefix)
{
    std::string n = name ? name : "";
    return prefix ? remote_socket_folder() + "/" + n : n;
}

long remote_check_socket_folder(const std::string &folder)
{
    std::string dir = folder.empty() ? "." : folder;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error("remote: cannot make the socket folder %s: %s", dir.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error("remote: %s is not a folder", dir.c_str());
        return -1;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        error("remote: refusing the socket folder %s: it must belong to this user with no access for others",
              dir.c_str());
        return -1;
    }
    return 0;
}

long remote_proctcp_finduid(const char *table, bool v6, uint32_t peer_ip, uint16_t peer_port, uint32_t local_ip,
                            uint16_t local_port)
{
    std::istringstream lines(table ? table : "");
    std::string line;
    std::getline(lines, line); /* the heading */
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string f[8];
        for (std::string &s : f)
            fields >> s;
        uint32_t lip = 0, rip = 0;
        uint16_t lport = 0, rport = 0;
        if (!parse_end(f[1], v6, &lip, &lport) || !parse_end(f[2], v6, &rip, &rport))
            continue;
        if (lip != peer_ip || lport != peer_port || rip != local_ip || rport != local_port || f[3] != "01")
            continue;
        char *end = nullptr;
        long uid = std::strtol(f[7].c_str(), &end, 10);
        if (f[7].empty() || *end)
            return -1;
        return uid;
    }
    return -1;
}

bool remote_peer_allowed(int fd, bool local)
{
    if (local) {
        struct ucred cred;
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
            refuse_peer("local socket, no credentials", -1);
            return false;
        }
        if (!uid_allowed((long)cred.uid)) {
            refuse_peer("local socket", (long)cred.uid);
            return false;
        }
        return true;
    }
    sockaddr_in peer{}, self{};
    socklen_t plen = sizeof peer, slen = sizeof self;
    if (getpeername(fd, (sockaddr *)&peer, &plen) != 0 || getsockname(fd, (sockaddr *)&self, &slen) != 0 ||
        peer.sin_family != AF_INET) {
        refuse_peer("tcp, unknown address", -1);
        return false;
    }
    uint32_t pip = ntohl(peer.sin_addr.s_addr), sip = ntohl(self.sin_addr.s_addr);
    uint16_t pport = ntohs(peer.sin_port), sport = ntohs(self.sin_port);
    if ((pip >> 24) != 127) {
        refuse_peer("tcp, not the loopback address", -1);
        return false;
    }
    long uid = diag_uid(pip, pport, sip, sport);
    if (uid == -2)
        uid = remote_proctcp_finduid(read_file("/proc/net/tcp").c_str(), false, pip, pport, sip, sport);
    if (uid < 0)
        uid = remote_proctcp_finduid(read_file("/proc/net/tcp6").c_str(), true, pip, pport, sip, sport);
    if (uid < 0 || !uid_allowed(uid)) {
        refuse_peer("tcp", uid);
        return false;
    }
    return true;
}
