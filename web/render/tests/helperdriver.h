// Drives a real Vek Helper over its pipe as vek does, and serves the
// fixture pages over HTTP on the loopback address (also as a proxy: a
// request for an absolute URL is served by its path).
#pragma once

#include "web/protocol/protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace helpertest {

using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;

// One background thread accepts and answers connections one at a time. The constructor returns
// with the socket already listening, so url() can be used at once. m_requests is shared between
// that thread and the test, so it is touched only under m_lock.
class PageServer {
public:
    PageServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero here, so the kernel picks a free one, and getsockname reads it
        // back for url(). Test runs side by side therefore don't collide.
        bind(m_fd, (sockaddr *)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(m_fd, (sockaddr *)&a, &n);
        m_port = ntohs(a.sin_port);
        listen(m_fd, 16);
        m_thread = std::thread([this] { run(); });
    }
    ~PageServer()
    {
        // The order matters: shutdown makes a blocked accept4 fail, which ends run(). Without it
        // the join could wait forever.
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    std::string url(const std::string &page) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + page;
    }
    /* the request lines seen */
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_requests;
    }

private:
    void run()
    {
        while (!m_stop) {
            int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                return;
            serve(c);
            close(c);
        }
    }
    void serve(int c)
    {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers; a request body is not waited for. A
        // client that closes before that gets no answer and leaves no entry in the log.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, (size_t)n);
        }
        std::string line = request.substr(0, request.find("\r\n"));
        {
            // Logged before the target is cut down to its path, so a proxied request keeps its
            // absolute URL. The proxy test recognises it by that.
            std::lock_guard<std::mutex> l(m_lock);
            m_requests.push_back(line);
        }
        std::istringstream words(line);
        std::string method, target;
        words >> method >> target;
        size_t scheme = target.find("://");
        if (scheme != std::string::npos)
            target = target.substr(target.find('/', scheme + 3));
        std::ifstream file(std::string(VEK_HELPER_FIXTURES) + target.substr(0, target.find('?')));
        std::string body, head;
        if (target.find("..") == std::string::npos && file) {
            body.assign(std::istreambuf_iterator<char>(file), {});
            head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
        } else {
            body = "missing";
            head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
        }
        // run() closes the connection after one answer, and this header tells the client not to
        // reuse it.
        head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        std::string all = head + body;
        (void)!write(c, all.data(), all.size());
    }
    int m_fd = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};

// Owns the child process and the test's ends of its two pipes. Messages read while waiting for
// another stay in m_inbox in arrival order, so a test may wait for them in a different order than
// they came.
class Helper {
public:
    Helper()
    {
        // Writing to a helper that has ended then fails with an error instead of killing the test
        // program.
        signal(SIGPIPE, SIG_IGN);
        int to[2], from[2];
        // Only the dup2 copies on 0 and 1 survive execl. If the child inherited the write end of
        // its own input, closing m_to would never show it the end of the stream.
        EXPECT_EQ(pipe2(to, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from, O_CLOEXEC), 0);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            execl(VEK_HELPER, VEK_HELPER, (char *)nullptr);
            _exit(127);
        }
        close(to[0]);
        // While this copy stayed open, reading m_from would never report the end after the helper
        // is gone.
        close(from[1]);
        m_to = to[1];
        m_from = from[0];
        Message ready = wait(Kind::Ready);
        EXPECT_EQ(ready.i(0), vekweb::kProtocolVersion);
    }
    ~Helper()
    {
        if (m_pid > 0) {
            // Closing the pipe is what tells the helper to end. This is skipped when exited() has
            // already reaped the process and set m_pid to -1.
            close(m_to);
            // a helper that outlives its pipe is a fault; give it time, then end it
            if (!exited(10000)) {
                ADD_FAILURE() << "Vek Helper did not end when its pipe closed";
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
        }
        close(m_from);
    }
    void send(Kind kind, uint32_t view, std::vector<Value> args = {})
    {
        ASSERT_TRUE(vekweb::message_writefd(m_to, vekweb::make_message(kind, view, std::move(args))));
    }
    void send_raw(const std::string &bytes) { (void)!write(m_to, bytes.data(), bytes.size()); }
    /* The next message that matches, keeping the others in the log; a
     * Kind::Quit message (never sent by the helper) when none came. */
    Message wait_for(const std::function<bool(const Message &)> &match, int ms = 20000)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (size_t i = 0; i < m_inbox.size(); i++)
                if (match(m_inbox[i])) {
                    Message m = m_inbox[i];
                    m_inbox.erase(m_inbox.begin() + (long)i);
                    return m;
                }
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !pump(left))
                return vekweb::make_message(Kind::Quit, 0);
        }
    }
    Message wait(Kind kind, uint32_t view = 0, int ms = 20000)
    {
        // View 0 matches a message of any view.
        return wait_for([=](const Message &m) { return m.kind == kind && (!view || m.view == view); }, ms);
    }
    Message wait_title(uint32_t view, const std::string &title)
    {
        return wait_for([&](const Message &m) { return m.kind == Kind::Title && m.view == view && m.s(0) == title; });
    }
    /* Everything that came so far, and forgets it. */
    std::deque<Message> take()
    {
        pump(0);
        std::deque<Message> all;
        all.swap(m_inbox);
        return all;
    }
    bool exited(int ms, int *status = nullptr)
    {
        // Checks every 20 ms. The pump in between empties the helper's output, since a helper
        // blocked on a full pipe could not end.
        for (int waited = 0; waited <= ms; waited += 20) {
            int st = 0;
            if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
                m_pid = -1;
                if (status)
                    *status = st;
                return true;
            }
            pump(0);
            usleep(20000);
        }
        return false;
    }
    pid_t pid() const { return m_pid; }

private:
    /* Reads what arrives within ms; false at the end of the stream. */
    bool pump(int ms)
    {
        pollfd p{m_from, POLLIN, 0};
        // A timeout is not the end of the stream; wait_for() checks its own deadline.
        if (poll(&p, 1, ms) <= 0)
            return true;
        long n = vekweb::message_readfd(m_from, m_reader);
        if (n <= 0)
            return false;
        Message m;
        // One read may bring several messages, so all complete ones are taken out.
        while (m_reader.next(&m) == vekweb::MessageReader::Got)
            m_inbox.push_back(m);
        return !m_reader.failed();
    }
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    vekweb::MessageReader m_reader;
    std::deque<Message> m_inbox;
};

// The last two values switch on file access from file pages and media devices; with 0 the page
// finds them blocked and undefined.
inline std::vector<Value> settings(const std::string &folder, const std::string &proxy = "", int port = 0)
{
    return {Value::string(folder), Value::string(proxy), Value::integer(port), Value::integer(1), Value::integer(1)};
}

// Mode 0 gives an opaque view and 2 a transparent one. Mode 1 embeds into the window given as the
// second value, which is why that is 0 here.
inline std::vector<Value> offscreen(int mode, int w, int h, const std::string &url)
{
    return {Value::integer(mode), Value::real(0), Value::integer(w), Value::integer(h), Value::string(url)};
}

} // namespace helpertest
