// The HTTP request object against an HTTP server on the loopback address,
// and the local connection object against a peer that the test plays.
#include "audio/audioservices.h"
#include "audio/tests/messagethread.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A listening socket on 127.0.0.1 at a port of the system's choosing.
class Listener {
public:
    // Binding without listening reserves a port at which connections are still refused. Tests use
    // that state as a server that is not there, and call listen() when they want one.
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // sin_port stays 0 from the braces, which asks the system for a free port; getsockname
        // after the bind is what reveals the number.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, (sockaddr *)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, (sockaddr *)&a, &n);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    void listen() { ::listen(fd_, 8); }
    int accept() { return ::accept(fd_, nullptr, nullptr); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// Answers every request with 404, a header of its own and "hello", after
// a delay, or (endless) with a body that never ends; keeps each request's
// text.
class HttpServer {
public:
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns and waits in the backlog. The thread is started in the body because
    // lock_ and requests_ are declared after thread_ and do not exist yet in the initializer list.
    explicit HttpServer(int delayms = 0, bool endless = false) : delay_(delayms)
    {
        listener_.listen();
        thread_ = std::thread([this, endless] {
            while (!stop_) {
                int c = listener_.accept();
                // stop_ is looked at again after accept, since the connection that woke it may be
                // the destructor's.
                if (c < 0 || stop_) {
                    if (c >= 0)
                        close(c);
                    break;
                }
                std::string req;
                char buf[4096];
                // body is npos until the blank line is seen, then the offset of the first body
                // byte. With 100 bytes of headers and a Content-Length of 7 the loop reads on
                // until req holds 107 bytes.
                size_t body = std::string::npos, want = 0;
                while (body == std::string::npos || req.size() < body + want) {
                    ssize_t n = read(c, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    req.append(buf, (size_t)n);
                    // The search covers all the text so far, so a blank line split between two
                    // reads is still found.
                    if (body == std::string::npos && (body = req.find("\r\n\r\n")) != std::string::npos) {
                        body += 4;
                        std::string lower = req;
                        for (char &ch : lower)
                            ch = (char)std::tolower((unsigned char)ch);
                        // The lower-cased copy has the same length as req, so an offset found in
                        // it fits req too; 16 is the length of the searched text. A GET without
                        // the header wants 0 bytes and ends at the blank line.
                        size_t at = lower.find("content-length: ");
                        want = at == std::string::npos ? 0 : (size_t)std::atol(req.c_str() + at + 16);
                    }
                }
                {
                    // The request is kept before the delay, so a test can see that it arrived
                    // while its answer is still pending.
                    std::lock_guard<std::mutex> g(lock_);
                    requests_.push_back(req);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
                if (endless) {
                    // Without a Content-Length the body lasts until the connection closes, so the
                    // client cannot tell beforehand how much will come.
                    const char *head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
                    const std::string chunk(1 << 16, 'z');
                    // MSG_NOSIGNAL turns a client's hanging up into a failed send, which ends the
                    // loop below; a plain write would raise SIGPIPE and end the test program.
                    bool open = send(c, head, std::strlen(head), MSG_NOSIGNAL) > 0;
                    while (open && !stop_)
                        open = send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0;
                    close(c);
                    continue;
                }
                const char *answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nX-Test: yes\r\n"
                                     "Connection: close\r\n\r\nhello";
                (void)!write(c, answer, std::strlen(answer));
                close(c);
            }
        });
    }
    // The order matters: stop_ is set first, then a connection of its own wakes the thread from
    // accept, and the join comes before the members that the thread uses are destroyed.
    ~HttpServer()
    {
        stop_ = true;
        int c = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)listener_.port());
        connect(c, (sockaddr *)&a, sizeof a);
        close(c);
        thread_.join();
    }
    std::string url(const std::string &path = "/q") const
    {
        return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

private:
    Listener listener_;
    int delay_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

// A receiver of answers.
struct Receiver {
    object ob;
};
struct Answer {
    int calls = 0;
    std::string body, header;
    // -1 means that no answer came, which keeps it apart from the 0 of an answer without a status.
    long status = -1;
    bool mainthread = false;
};
// The receiver's method captures nothing, so it leaves what it is handed here; SetUp resets it for
// each test.
Answer s_answer;
vekclass *receiver_class()
{
    static vekclass *c = nullptr;
    if (!c) {
        c = class_new("network_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0, 0);
        auto answer = [](Receiver *, void *, const char *body, _hashtab *headers, long status) {
            s_answer.calls++;
            s_answer.body = body;
            // v stays null when the header is not found, and the test then sees an empty string.
            symbol *v = nullptr;
            hashtab_lookupsym(headers, gensym("X-Test"), &v);
            s_answer.header = v ? v->name : "";
            s_answer.status = status;
            s_answer.mainthread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
        // One handler under two names: "answer" is for the test that names its own
        // receiver_method, "response" for those that name none.
        class_addmethod(c, (method)+answer, "response", ATOM_CANT, 0);
        class_addmethod(c, (method)+answer, "answer", ATOM_CANT, 0);
    }
    return c;
}

// NOFREE keeps the receiver out of the dictionary's ownership, so freeing the dictionary leaves it
// alive for the answer and for TearDown.
_dictionary *request(const std::string &url, object *receiver = nullptr)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("url"), gensym(url.c_str()));
    if (receiver)
        dictionary_appendobject_flags(d, gensym("receiver"), receiver, DICTIONARY_FLAG_NOFREE);
    return d;
}

class Jurl : public ::testing::Test {
protected:
    void SetUp() override
    {
        jipcwrapper_initclass();
        audiotest::message_thread();
        s_answer = Answer();
        jurl_ = object_new(gensym("nobox"), gensym("jurl"));
        receiver_ = (object *)object_alloc(receiver_class());
    }
    void TearDown() override
    {
        if (jurl_)
            object_free(jurl_);
        // A test that frees the receiver itself must set the pointer to null, or it would be freed
        // twice here.
        if (receiver_)
            object_free(receiver_);
    }
    // Takes over the dictionary and frees it once the message returns, so a caller must not touch
    // it afterwards.
    void send(_dictionary *d, char **out = nullptr)
    {
        object_method(jurl_, gensym("dictionary"), d, out);
        object_free(d);
    }
    void *jurl_;
    object *receiver_;
};

TEST_F(Jurl, TheAnswerReachesTheReceiverOnTheMainThreadWithItsRealStatus)
{
    HttpServer server;
    _dictionary *d = request(server.url(), receiver_);
    _dictionary *params = dictionary_new();
    dictionary_appendsym(params, gensym("q"), gensym("a b"));
    dictionary_appenddictionary(d, gensym("params"), (object *)params);
    send(d);
    ASSERT_TRUE(audiotest::pump_until([] { return s_answer.calls > 0; }));
    EXPECT_EQ(s_answer.body, "hello");
    EXPECT_EQ(s_answer.header, "yes");
    EXPECT_EQ(s_answer.status, 404) << "the status the server gave";
    EXPECT_TRUE(s_answer.mainthread);
    // The server records a request before it answers, so once the answer is here element 0 exists.
    std::string req = server.requests().at(0);
    // rfind from position 0 tests for a prefix. It stops after the "a" of "a b" and so leaves open
    // how the space is encoded.
    EXPECT_EQ(req.rfind("GET /q?q=a", 0), 0u) << req;
    EXPECT_EQ(req.find("Content-Type"), std::string::npos) << "no body, no content type";
}

TEST_F(Jurl, PostDataWithAnEmptyTypeIsSentAsJson)
{
    HttpServer server;
    _dictionary *d = request(server.url(), receiver_);
    dictionary_appendstring(d, gensym("postdata"), "{\"a\":1}");
    dictionary_appendstring(d, gensym("postdatamimetype"), "");
    dictionary_appendstring(d, gensym("receiver_method"), "answer");
    send(d);
    ASSERT_TRUE(audiotest::pump_until([] { return s_answer.calls > 0; }));
    std::string req = server.requests().at(0);
    EXPECT_EQ(req.rfind("POST /q", 0), 0u);
    EXPECT_NE(req.find("Content-Type: application/json\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("{\"a\":1}"), std::string::npos) << req;
}

TEST_F(Jurl, ASecondRequestWhileOneRunsIsRefused)
{
    // The delay of 300 ms keeps the first request running while the second is sent.
    HttpServer server(300);
    send(request(server.url(), receiver_));
    PostCapture posts;
    send(request(server.url("/second"), receiver_));
    EXPECT_TRUE(posts.contains("url is busy"));
    ASSERT_TRUE(audiotest::pump_until([] { return s_answer.calls > 0; }));
    // Counted after the first answer: a size of 1 shows that "/second" did not reach the server by
    // then.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Jurl, AReceiverFreedBeforeTheAnswerHearsNothingAndTheRequesterStays)
{
    HttpServer server(100);
    send(request(server.url(), receiver_));
    object_free(receiver_);
    receiver_ = nullptr;
    audiotest::pump_until([&] { return server.requests().size() == 1; });
    // The condition is never true, so this pumps for the full 300 ms, well past the server's delay
    // of 100 ms, and gives a wrong delivery time to show itself.
    audiotest::pump_until([] { return false; }, 300);
    EXPECT_EQ(s_answer.calls, 0);
    EXPECT_TRUE(object_valid(jurl_)) << "freed by its creator only";
}

// A body that never ends is read up to the bound (64 MB, the preference's
// default) and no further: the request ends with an error naming the
// address, and neither the caller nor the receiver is handed a cut body.
TEST_F(Jurl, AnEndlessBodyIsCutAtTheBoundAndNamedNotHandedOn)
{
    HttpServer server(0, true);
    const std::string error = server.url() + ": the answer is longer than 64 MB (the httpanswermax preference): "
                                             "nothing kept";
    for (bool withreceiver : {false, true}) {
        SCOPED_TRACE(withreceiver ? "receiver" : "none");
        // A new capture each round, so the error posted in the first cannot satisfy the second.
        PostCapture posts;
        // The pointer starts as non-null, so finding null later proves that it was written.
        char *text = (char *)1;
        if (withreceiver) {
            send(request(server.url(), receiver_));
            // With a receiver the request runs on after send returns, so it is waited for, and a
            // wrongly delivered body ends the wait early. Without one the result is checked as
            // soon as send returns.
            audiotest::pump_until([&] { return posts.contains(error) || s_answer.calls > 0; }, 60000);
            EXPECT_EQ(s_answer.calls, 0);
        } else {
            send(request(server.url()), &text);
            EXPECT_EQ(text, nullptr);
        }
        EXPECT_TRUE(posts.contains(error)) << ::testing::PrintToString(posts.texts());
    }
}

TEST_F(Jurl, WithoutAReceiverTheBodyIsHandedBack)
{
    HttpServer server;
    char *text = (char *)1;
    send(request(server.url()), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // The text belongs to the caller, who frees it.
    sysmem_freeptr(text);

    // nothing there: no body, and an answer without a status says 0
    Listener closed;
    int port = closed.port();
    text = (char *)1;
    send(request("http://127.0.0.1:" + std::to_string(port) + "/"), &text);
    EXPECT_EQ(text, nullptr);
    send(request("http://127.0.0.1:" + std::to_string(port) + "/", receiver_));
    ASSERT_TRUE(audiotest::pump_until([] { return s_answer.calls > 0; }));
    EXPECT_EQ(s_answer.status, 0);
    EXPECT_EQ(s_answer.body, "");

    PostCapture posts;
    send(dictionary_new());
    EXPECT_TRUE(posts.contains("dictionary: no url"));
}

// The owner of an ipcwrapper, keeping what it is handed.
struct Owner {
    object ob;
};
std::vector<std::string> s_handled;
vekclass *owner_class()
{
    static vekclass *c = nullptr;
    if (!c) {
        c = class_new("network_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
        // The text is copied by its length, so it needs no terminator.
        auto handle = [](Owner *, void *, const char *data, long n) { s_handled.emplace_back(data, (size_t)n); };
        class_addmethod(c, (method)+handle, "handlemessage", ATOM_CANT, 0);
    }
    return c;
}

// A stream may deliver fewer bytes than asked, hence the loop. It never asks for more than is
// still due, so bytes of a later frame stay in the socket; a close gives a short string.
std::string read_bytes(int fd, size_t n)
{
    std::string got;
    char buf[256];
    while (got.size() < n) {
        ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.append(buf, (size_t)r);
    }
    return got;
}

TEST(IpcWrapper, FramesTextConnectsLateAndReconnectsAfterThePeerCloses)
{
    jipcwrapper_initclass();
    audiotest::message_thread();
    s_handled.clear();
    Listener peer;
    object *owner = (object *)object_alloc(owner_class());
    void *ipc = object_new(gensym("nobox"), gensym("ipcwrapper"), owner, (void *)(t_ptr_int)peer.port());
    ASSERT_TRUE(ipc) << "made while nothing listens";
    peer.listen();
    // The connection completes in the peer's backlog, so this one thread can send first and accept
    // afterwards.
    object_method(ipc, gensym("sendmessage"), (void *)"abc");
    int c = peer.accept();
    // Twelve bytes: four that open the frame, the size 4 with its low byte first, and "abc" with
    // its terminator. The literal is split because a, b and c would be read as more hex digits of
    // \x00.
    EXPECT_EQ(read_bytes(c, 12), std::string("\x2c\x9e\xb4\xf2\x04\x00\x00\x00" "abc\0", 12));

    // a frame from the peer reaches the owner on the main thread
    const char frame[] = "\x2c\x9e\xb4\xf2\x03\x00\x00\x00xyz";
    // 11 is 8 bytes of header and 3 of text; the literal's own terminator is not sent.
    ASSERT_EQ(write(c, frame, 11), 11);
    ASSERT_TRUE(audiotest::pump_until([] { return !s_handled.empty(); }));
    EXPECT_EQ(s_handled[0], "xyz");

    // the peer goes: the next message connects again first
    close(c);
    // Pumps for 200 ms, time for the close to be noticed before the next message is sent.
    audiotest::pump_until([] { return false; }, 200);
    object_method(ipc, gensym("sendmessage"), (void *)"again");
    c = peer.accept();
    EXPECT_EQ(read_bytes(c, 14).substr(8), std::string("again\0", 6));

    // an announced size past the bound ends the connection, nothing handed over
    const char huge[] = "\x2c\x9e\xb4\xf2\xff\xff\xff\x7f";
    ASSERT_EQ(write(c, huge, 8), 8);
    char byte;
    // A read of 0 means that the other side closed the connection; the call blocks until then.
    EXPECT_EQ(read(c, &byte, 1), 0) << "the connection is closed";
    EXPECT_EQ(s_handled.size(), 1u);
    close(c);
    // The wrapper goes before the owner that it was given.
    object_free(ipc);
    object_free(owner);
}

} // namespace
