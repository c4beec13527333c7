/* ipcwrapper: a TCP connection to a port on the local host carrying framed
 * messages (magic 0xF2B49E2C, a length, the data; little-endian words) to
 * and from a peer process, with each received message handed to the owner
 * on the main thread.
 *
 * A reader thread reads frames; a frame whose magic is wrong or whose
 * announced length exceeds IPCWRAPPER_MAX_MESSAGE ends the connection
 * before anything is allocated for it. Received data, and the connection's
 * coming and going, reach the main thread as messages to the connection's
 * listener; sends are serialised by the connection's lock. */
#include "audio/audioservices.h"

#include "kernel/vek.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

void jurl_initclass(void);

namespace {

// The value is in host order; sender and reader each convert it, so the bytes on the wire are the
// same on every host.
const juce::uint32 kMagic = 0xF2B49E2Cu;

struct t_ipcwrapper;

// Once posted, a message belongs to JUCE's message queue, which deletes it after delivery. The
// data block is filled only for the kind Data.
struct Received : juce::Message {
    enum Kind { Made, Lost, Data } kind;
    juce::MemoryBlock data;
    explicit Received(Kind k) : kind(k) {}
};

// The lock guards the socket pointer and the writes. The reader takes the pointer once and then
// reads without the lock, so a blocked read never holds up a send.
class WrapperInterprocessConnection : private juce::Thread, public juce::MessageListener {
public:
    WrapperInterprocessConnection(t_ipcwrapper *w, object *o, int p) : juce::Thread("ipcwrapper"), wrapper(w), owner(o), port(p) {}
    ~WrapperInterprocessConnection() override { disconnect(); }

    // The old connection ends first, so there is one socket and one reader at a time. The new
    // socket is connected in a local variable: on failure the connection simply stays closed.
    bool connectToSocket(const juce::String &host, int portNumber, int timeoutMs)
    {
        disconnect();
        std::unique_ptr<juce::StreamingSocket> s(new juce::StreamingSocket());
        if (!s->connect(host, portNumber, timeoutMs))
            return false;
        {
            // The lock is taken only for the hand-over, not during connect, which may block for
            // the whole timeout.
            std::lock_guard<std::mutex> g(lock_);
            socket_ = std::move(s);
        }
        // Posted before the reader starts, so that Made is queued ahead of the first Data message.
        postMessage(new Received(Received::Made));
        startThread();
        return true;
    }

    // The steps depend on their order: set the exit flag, close the socket so that a blocked read
    // returns, wait for the reader, and only then delete the socket it was using. The lock is
    // released before the wait because the reader takes it too, and holding it here would keep the
    // reader from ending.
    void disconnect()
    {
        signalThreadShouldExit();
        {
            std::lock_guard<std::mutex> g(lock_);
            if (socket_)
                socket_->close();
        }
        stopThread(4000);
        std::lock_guard<std::mutex> g(lock_);
        // With no socket there is nothing to report, so disconnecting twice or before any
        // connection posts no Lost.
        if (socket_) {
            socket_.reset();
            postMessage(new Received(Received::Lost));
        }
    }

    // Header and data go out in one write under the lock, so frames sent from two threads can't
    // mix. Three bytes of data make an 11-byte frame: the magic, the length 3 and the data. True
    // means that the whole frame was written.
    bool sendMessage(const void *data, size_t size)
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!socket_ || !socket_->isConnected())
            return false;
        juce::MemoryBlock frame(8 + size);
        juce::uint32 head[2] = {juce::ByteOrder::swapIfBigEndian(kMagic),
                                juce::ByteOrder::swapIfBigEndian((juce::uint32)size)};
        frame.copyFrom(head, 0, 8);
        frame.copyFrom(data, 8, size);
        return socket_->write(frame.getData(), (int)frame.getSize()) == (int)frame.getSize();
    }

    void handleMessage(const juce::Message &m) override;

    t_ipcwrapper *wrapper;
    object *owner;
    int port;
    std::atomic<bool> connected{false};

private:
    // TCP may deliver fewer bytes than asked for, so this loops until n have arrived. A closed
    // socket, an error or a request to exit gives false; n of 0 gives true at once.
    bool readFully(juce::StreamingSocket &s, void *into, int n)
    {
        for (int done = 0; done < n;) {
            int got = s.read((char *)into + done, n - done, true);
            if (got <= 0 || threadShouldExit())
                return false;
            done += got;
        }
        return true;
    }

    void run() override
    {
        juce::StreamingSocket *s;
        {
            std::lock_guard<std::mutex> g(lock_);
            s = socket_.get();
        }
        while (s && !threadShouldExit()) {
            juce::uint32 head[2];
            if (!readFully(*s, head, 8))
                break;
            juce::uint32 magic = juce::ByteOrder::swapIfBigEndian(head[0]);
            juce::uint32 size = juce::ByteOrder::swapIfBigEndian(head[1]);
            if (magic != kMagic || size > (juce::uint32)IPCWRAPPER_MAX_MESSAGE)
                break;
            auto *m = new Received(Received::Data);
            m->data.setSize(size);
            // A length of 0 is valid and delivers an empty block. Until it is posted the message
            // is still owned here, so a broken read must delete it.
            if (size && !readFully(*s, m->data.getData(), (int)size)) {
                delete m;
                break;
            }
            postMessage(m);
        }
        // When disconnect asked for the exit, it reports the loss itself. Otherwise the peer went
        // away or sent a bad frame, and the reader closes the socket so that later sends are
        // refused.
        if (!threadShouldExit()) {
            std::lock_guard<std::mutex> g(lock_);
            if (socket_) {
                socket_->close();
                postMessage(new Received(Received::Lost));
            }
        }
    }

    std::mutex lock_;
    std::unique_ptr<juce::StreamingSocket> socket_;
};

// The instance comes from object_alloc, not from new, so the C++ part is held by pointer and is
// made and deleted by hand.
struct t_ipcwrapper {
    object ob;
    WrapperInterprocessConnection *connection;
};

vekclass *s_class = nullptr;

void WrapperInterprocessConnection::handleMessage(const juce::Message &m)
{
    // The cast holds because this file posts nothing but Received objects to the connection.
    const auto &r = static_cast<const Received &>(m);
    switch (r.kind) {
    case Received::Made:
        cpost("WrapperInterprocessConnection(%p): VEK SIDE connection made %d\n", (void *)this, port);
        break;
    case Received::Lost:
        cpost("WrapperInterprocessConnection(%p): VEK SIDE connection lost %d\n", (void *)this, port);
        // Clearing this makes the next sendmessage try to connect again.
        connected = false;
        break;
    // The owner gets a pointer into the message, valid only during the call; it must copy what it
    // wants to keep.
    case Received::Data:
        if (owner)
            object_method(owner, gensym("handlemessage"), wrapper, r.data.getData(),
                          (void *)(t_ptr_int)r.data.getSize());
        break;
    }
}

bool connect(t_ipcwrapper *x)
{
    return x->connection->connectToSocket("localhost", x->connection->port, 2000);
}

void ipcwrapper_connect(t_ipcwrapper *x) { connect(x); }

// Connects on demand, which can block the caller for up to 2000 ms; if that fails the text is
// dropped. The terminating zero is sent as well, so "ok" travels as 3 bytes.
void ipcwrapper_sendmessage(t_ipcwrapper *x, const char *text)
{
    if (!text)
        return;
    if (!x->connection->connected)
        x->connection->connected = connect(x);
    if (x->connection->connected)
        x->connection->sendMessage(text, std::strlen(text) + 1);
}

void ipcwrapper_disconnect(t_ipcwrapper *x) { x->connection->disconnect(); }

// A failed connection doesn't fail the constructor: the object is returned anyway, and sendmessage
// tries again later.
void *ipcwrapper_new(object *owner, long port)
{
    t_ipcwrapper *x = (t_ipcwrapper *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->connection = new WrapperInterprocessConnection(x, owner, (int)port);
    x->connection->connected = connect(x);
    return x;
}

void ipcwrapper_free(t_ipcwrapper *x)
{
    // The destructor disconnects, which waits for the reader before the memory goes.
    delete x->connection;
    x->connection = nullptr;
}

} // namespace

void jipcwrapper_initclass(void)
{
    if (!s_class) {
        vekclass *c = class_new("ipcwrapper", (method)ipcwrapper_new, (method)ipcwrapper_free, sizeof(t_ipcwrapper),
                                nullptr, ATOM_CANT, 0);
        class_addmethod(c, (method)ipcwrapper_connect, "connect", ATOM_CANT, 0);
        class_addmethod(c, (method)ipcwrapper_sendmessage, "sendmessage", ATOM_CANT, 0);
        class_addmethod(c, (method)ipcwrapper_disconnect, "disconnect", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    }
    // Outside the guard, so it runs on each call, not just the first.
    jurl_initclass();
}
