/* The built-in MIDI driver "coremidi": the ALSA sequencer. Every port of
 * every other sequencer client that can be read from is an input port of
 * the MIDI system, every one that can be written to an output port.
 *
 * Inputs are subscribed to one port of our own client, stamped in real time
 * by a queue of ours started at a known timer time, so a packet's time is
 * that start plus the sequencer's stamp; a thread decodes events into bytes
 * and queues them as packets. Outputs go directly (not queued) from the
 * calling thread, one encoder under a lock. Without a sequencer (no
 * /dev/snd/seq) the driver still loads, makes no ports and says why.
 *
 * libasound is bound by name when a sequencer is there to open (see
 * kernel/sharedlib.h), so a start-up without one never loads it; every
 * call into it below is reached only through an open sequencer. */
#include "kernel/internal.h"
#include "kernel/noboxclass.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/sharedlib.h"
#include "kernel/once.h"

#include <alsa/asoundlib.h>

#include <alloca.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The libasound functions this driver calls, as a list macro: VEK_SHAREDLIB_TABLE below builds
// alsalib from it, and the calls read snd().name(...). A function newly called through snd() must
// be added here. The two _sizeof entries are needed because the info structs are opaque and get
// their stack space by a size asked for at run time. The snd_seq_ev_ macros of the ALSA header
// only fill in the event struct, so they need no entry.
#define VEK_ALSA_FUNCTIONS(X) \
    X(snd_midi_event_decode) X(snd_midi_event_encode_byte) X(snd_midi_event_free) X(snd_midi_event_new) \
    X(snd_midi_event_no_status) X(snd_seq_alloc_named_queue) X(snd_seq_client_id) \
    X(snd_seq_client_info_get_client) X(snd_seq_client_info_get_name) X(snd_seq_client_info_set_client) \
    X(snd_seq_close) X(snd_seq_connect_from) X(snd_seq_create_simple_port) X(snd_seq_disconnect_from) \
    X(snd_seq_drain_output) X(snd_seq_event_input) X(snd_seq_event_output_direct) X(snd_seq_get_port_info) \
    X(snd_seq_open) X(snd_seq_poll_descriptors) X(snd_seq_poll_descriptors_count) \
    X(snd_seq_port_info_get_capability) X(snd_seq_port_info_get_client) X(snd_seq_port_info_get_name) \
    X(snd_seq_port_info_get_port) X(snd_seq_port_info_set_client) X(snd_seq_port_info_set_port) \
    X(snd_seq_port_info_set_timestamp_queue) X(snd_seq_port_info_set_timestamp_real) \
    X(snd_seq_port_info_set_timestamping) X(snd_seq_query_next_client) X(snd_seq_query_next_port) \
    X(snd_seq_set_client_name) X(snd_seq_set_port_info) X(snd_seq_control_queue) X(snd_strerror) \
    X(snd_seq_client_info_sizeof) X(snd_seq_port_info_sizeof)
VEK_SHAREDLIB_TABLE(alsalib, VEK_ALSA_FUNCTIONS)

std::atomic<const alsalib *> s_alsa{nullptr};

/* Binds libasound once; false (said once in the log) when it is missing. */
bool bind_alsa()
{
    // The lambda runs a single time, so a failed bind is not retried and later calls just see the
    // null pointer. The table is static because s_alsa keeps its address, and it is stored only
    // after the bind succeeded: a non-null s_alsa means a bound table.
    vek_once([] {
        static alsalib lib;
        std::string why;
        if (alsalib_bind("libasound.so.2", lib, why))
            s_alsa.store(&lib);
        else
            veklogger_log(nullptr, VEKLOG_WARN, "coremidi: %s: no MIDI ports", why.c_str());
    });
    return s_alsa.load() != nullptr;
}

/* The bound library: only used where a sequencer was opened through it. */
const alsalib &snd() { return *s_alsa.load(); }

// The sequencer address of another client's port. add_port makes one for each port record and
// hands it over as p_driverref; the driver's remotes vector owns it.
struct remote {
    int client, port;
};

// Begins with the _mididriver part, because the MIDI system casts driver objects to that type to
// read d_name and d_usable and to call d_send. The memory comes from object_alloc, which runs no
// C++ constructors, so the mutex and the vector are held by pointer, made in driver_new and
// deleted in driver_free.
struct alsadriver {
    _mididriver d;
    snd_seq_t *seq;
    int client, inport, outport, queue;
    double queuestart;            /* timer ms at which the queue's time was 0 */
    snd_midi_event_t *decoder, *encoder;
    systhread thread;
    int wake[2];                  /* written to stop the input thread */
    std::mutex *sendlock;
    std::vector<remote *> *remotes;
};

std::atomic<vekclass *> s_class{nullptr};

// Packs a sequencer address into the number kept in p_data1, by which input_event finds the port
// record again. Port numbers are a byte in ALSA, so addresses cannot collide: client 128 port 1
// gives 128 * 256 + 1 = 32769.
t_atom_long key_of(int client, int port) { return (t_atom_long)client * 256 + port; }

remote *remote_of(_midiportinfo *p) { return p ? (remote *)p->p_driverref : nullptr; }

// Runs on the input thread for each event. Events for another port of our client, and events whose
// source has no input port record, are dropped. So are those the decoder has no MIDI bytes for,
// where it answers zero or a negative number.
void input_event(alsadriver *x, const snd_seq_event_t *ev, unsigned char *buf, long size)
{
    if (ev->dest.port != x->inport || !x->decoder)
        return;
    _midiportinfo *port = sysmidi_data1toport(key_of(ev->source.client, ev->source.port), 1);
    if (!port)
        return;
    long n = snd().snd_midi_event_decode(x->decoder, buf, size, ev);
    if (n <= 0)
        return;
    // A real-time stamp counts from the queue's start: with queuestart 5000, a stamp of 2 s and
    // 500000000 ns gives 5000 + 2000 + 500 = 7500 ms. An event without such a stamp gets the time
    // now, which includes whatever delay it had on the way.
    double time = x->queuestart;
    if ((ev->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL)
        time += (double)ev->time.time.tv_sec * 1000.0 + (double)ev->time.time.tv_nsec / 1e6;
    else
        time = systimer_gettime();
    sysmidi_enqbigpacket(port, buf, n, 0, time);
}

// The input thread: sleeps in poll without a timeout until the sequencer has events or
// close_sequencer writes to the pipe. It uses x->seq, the decoder and the pipe without a lock, so
// those must exist before it starts and outlive it.
void *input_thread(void *arg)
{
    alsadriver *x = (alsadriver *)arg;
    systhread_set_name("alsamidi");
    int n = snd().snd_seq_poll_descriptors_count(x->seq, POLLIN);
    std::vector<pollfd> fds((size_t)n + 1);
    snd().snd_seq_poll_descriptors(x->seq, fds.data(), (unsigned)n, POLLIN);
    // The slot after the sequencer's own descriptors watches the read end of the wake pipe;
    // anything reported there ends the loop.
    fds[(size_t)n] = {x->wake[0], POLLIN, 0};
    std::vector<unsigned char> buf(65536);
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[(size_t)n].revents)
            break;
        snd_seq_event_t *ev = nullptr;
        // The sequencer is open in non-blocking mode, so this reads until the input is empty, when
        // the call answers an error, and then goes back to poll. The event lies in the library's
        // buffer and must be used up before the next read.
        while (snd().snd_seq_event_input(x->seq, &ev) >= 0 && ev)
            input_event(x, ev, buf.data(), (long)buf.size());
    }
    return nullptr;
}

// Sets up everything the driver needs, in order: the access check, the binding of libasound, the
// sequencer, our two ports, the queue, the coders and last the thread. On a false answer x->seq is
// null, which the other functions take as "no sequencer".
bool open_sequencer(alsadriver *x)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        veklogger_log(nullptr, VEKLOG_WARN, "coremidi: no ALSA sequencer (/dev/snd/seq: %s): no MIDI ports",
                      std::strerror(errno));
        return false;
    }
    if (!bind_alsa())
        return false;
    int err = snd().snd_seq_open(&x->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        veklogger_log(nullptr, VEKLOG_WARN, "coremidi: the ALSA sequencer cannot be opened (%s): no MIDI ports",
                      snd().snd_strerror(err));
        x->seq = nullptr;
        return false;
    }
    snd().snd_seq_set_client_name(x->seq, "Vek");
    x->client = snd().snd_seq_client_id(x->seq);
    // Capabilities say what other clients may do with the port. Our input is therefore the one
    // they may write to, and our output the one they may read from.
    x->inport = snd().snd_seq_create_simple_port(x->seq, "Vek In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    x->outport = snd().snd_seq_create_simple_port(x->seq, "Vek Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    x->queue = snd().snd_seq_alloc_named_queue(x->seq, "Vek");
    // Tells the sequencer to stamp whatever arrives at our input with the real time of our queue.
    // Without a port or a queue this is passed over and input_event falls back on the time now.
    if (x->inport >= 0 && x->queue >= 0) {
        size_t size = snd().snd_seq_port_info_sizeof();
        auto *info = (snd_seq_port_info_t *)alloca(size);
        std::memset(info, 0, size);
        if (snd().snd_seq_get_port_info(x->seq, x->inport, info) == 0) {
            snd().snd_seq_port_info_set_timestamping(info, 1);
            snd().snd_seq_port_info_set_timestamp_real(info, 1);
            snd().snd_seq_port_info_set_timestamp_queue(info, x->queue);
            snd().snd_seq_set_port_info(x->seq, x->inport, info);
        }
        snd().snd_seq_control_queue(x->seq, x->queue, SND_SEQ_EVENT_START, 0, nullptr); /* snd_seq_start_queue */
        // The start request sits in the output buffer until it is drained. The timer is read right
        // after that, since queuestart has to match the queue's zero as closely as possible: a gap
        // here shifts every stamped input by the same amount.
        snd().snd_seq_drain_output(x->seq);
    }
    x->queuestart = systimer_gettime();
    snd().snd_midi_event_new(65536, &x->decoder);
    snd().snd_midi_event_new(4096, &x->encoder);
    if (x->decoder)
        snd().snd_midi_event_no_status(x->decoder, 1);
    // The thread comes last because it uses the fields set above. If it cannot be started the
    // sequencer stays open and the answer is still true, so output works without input.
    if (pipe2(x->wake, O_CLOEXEC) != 0 || systhread_create(input_thread, x, 0, 0, 0, &x->thread) != 0) {
        veklogger_log(nullptr, VEKLOG_WARN, "coremidi: no MIDI input thread: %s", std::strerror(errno));
        x->thread = nullptr;
    }
    return true;
}

// Called by "stop" and again by driver_free; a second call finds null pointers and descriptors of
// -1 and does nothing. The thread is joined first, because it still uses the pipe, the sequencer
// and the decoder that are released after it.
void close_sequencer(alsadriver *x)
{
    if (x->thread) {
        char c = 0;
        if (write(x->wake[1], &c, 1) < 0) {
        }
        systhread_join(x->thread, nullptr);
        x->thread = nullptr;
    }
    for (int &fd : x->wake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    if (x->seq) {
        snd().snd_seq_close(x->seq);
        x->seq = nullptr;
    }
    if (x->decoder)
        snd().snd_midi_event_free(x->decoder);
    if (x->encoder)
        snd().snd_midi_event_free(x->encoder);
    x->decoder = x->encoder = nullptr;
}

// Makes the port record for one direction of a remote port; a port that both reads and writes
// comes here twice and gets two records. The remote goes into x->remotes before the record exists,
// so it is freed with the driver even when sysmidi_createport fails.
void add_port(alsadriver *x, snd_seq_client_info_t *cinfo, snd_seq_port_info_t *pinfo, long isinput)
{
    remote *r = new remote{snd().snd_seq_port_info_get_client(pinfo), snd().snd_seq_port_info_get_port(pinfo)};
    x->remotes->push_back(r);
    const std::string raw =
        std::string(snd().snd_seq_client_info_get_name(cinfo)) + ": " + snd().snd_seq_port_info_get_name(pinfo);
    char name[256];
    sysmidi_conformname(raw.c_str(), name, sizeof name);
    _midiportinfo *p = sysmidi_createport(sysmidi_uniqueid(), r, gensym(name), x, isinput,
                                          MIDIPORT_ENABLED | MIDIPORT_SAVE);
    if (!p)
        return;
    // The key must be set before subscribing, or the first events would find no port. p_enabled is
    // read back from the record because sysmidi_createport may have replaced it with a saved
    // setting; a port saved as disabled is not subscribed.
    p->p_data1 = key_of(r->client, r->port);
    if (isinput && p->p_enabled)
        snd().snd_seq_connect_from(x->seq, x->inport, r->client, r->port);
}

void driver_openports(alsadriver *x)
{
    if (!x->seq && !open_sequencer(x))
        return;
    size_t csize = snd().snd_seq_client_info_sizeof(), psize = snd().snd_seq_port_info_sizeof();
    auto *cinfo = (snd_seq_client_info_t *)alloca(csize);
    auto *pinfo = (snd_seq_port_info_t *)alloca(psize);
    std::memset(cinfo, 0, csize);
    std::memset(pinfo, 0, psize);
    // The query functions answer the next number above the one set, so -1 starts at the lowest
    // client, and the same is done for the ports of each client.
    snd().snd_seq_client_info_set_client(cinfo, -1);
    while (snd().snd_seq_query_next_client(x->seq, cinfo) >= 0) {
        int client = snd().snd_seq_client_info_get_client(cinfo);
        // Our own ports would loop output back into input, and the system client carries timer and
        // announcement events rather than an instrument.
        if (client == x->client || client == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd().snd_seq_port_info_set_client(pinfo, client);
        snd().snd_seq_port_info_set_port(pinfo, -1);
        while (snd().snd_seq_query_next_port(x->seq, pinfo) >= 0) {
            unsigned caps = snd().snd_seq_port_info_get_capability(pinfo);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                continue;
            // Both bits are required: a port that can be read but not subscribed to could not be
            // connected to our input.
            const unsigned in = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            const unsigned out = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((caps & in) == in)
                add_port(x, cinfo, pinfo, 1);
            if ((caps & out) == out)
                add_port(x, cinfo, pinfo, 0);
        }
    }
    snd().snd_seq_drain_output(x->seq);
}

// Sends up to three bytes on the calling thread. The lock covers encoding and output together,
// because the encoder keeps state from byte to byte and a system exclusive event points into the
// encoder's buffer until it is sent.
void driver_send(void *driver, _midiportinfo *port, long count, long b1, long b2, long b3)
{
    alsadriver *x = (alsadriver *)driver;
    remote *r = remote_of(port);
    if (!x->seq || !x->encoder || !r || x->outport < 0)
        return;
    const long bytes[3] = {b1, b2, b3};
    std::lock_guard<std::mutex> guard(*x->sendlock);
    // The encoder answers 1 when a byte completes an event. For 0x90, 60, 100 the first two answer
    // 0 and the third fills ev, which is then sent. An unfinished message stays in the encoder for
    // the next call.
    for (long i = 0; i < count && i < 3; i++) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (snd().snd_midi_event_encode_byte(x->encoder, (int)(bytes[i] & 0xFF), &ev) != 1)
            continue;
        snd_seq_ev_set_source(&ev, x->outport);
        snd_seq_ev_set_dest(&ev, r->client, r->port);
        snd_seq_ev_set_direct(&ev);
        snd().snd_seq_event_output_direct(x->seq, &ev);
    }
}

// Subscribes or unsubscribes an input when its enabled flag really changes; p_enabled already
// holds the new value and previous the old one. Output ports are not in the input list and return
// early, since they are addressed directly and have no subscription.
void driver_portenable(alsadriver *x, _midiportinfo *port, long previous)
{
    remote *r = remote_of(port);
    if (!x->seq || !r || x->inport < 0 || linklist_objptr2index(sysmidi_getinports(nullptr), port) < 0)
        return;
    if (port->p_enabled && !previous)
        snd().snd_seq_connect_from(x->seq, x->inport, r->client, r->port);
    else if (!port->p_enabled && previous)
        snd().snd_seq_disconnect_from(x->seq, x->inport, r->client, r->port);
}

// Usable even without a sequencer, so the driver stays in the list; whether ports can be made is
// found out in driver_openports.
void driver_info(alsadriver *x) { x->d.d_usable = 1; }
void driver_setup(alsadriver *, void *) {}
void driver_stop(alsadriver *x) { close_sequencer(x); }

void *driver_new()
{
    alsadriver *x = (alsadriver *)object_alloc(s_class.load());
    if (!x)
        return nullptr;
    x->d.d_name = VEK_SYM("coremidi");
    x->d.d_send = driver_send;
    // -1 marks an id or descriptor that does not exist, since 0 is a valid one. The seq, thread
    // and coder fields are not set here: the code counts on object_alloc for cleared memory.
    x->client = x->inport = x->outport = x->queue = -1;
    x->wake[0] = x->wake[1] = -1;
    x->sendlock = new std::mutex;
    x->remotes = new std::vector<remote *>;
    return x;
}

void driver_free(alsadriver *x)
{
    close_sequencer(x);
    for (remote *r : *x->remotes)
        delete r;
    delete x->remotes;
    delete x->sendlock;
}

} // namespace

VEK_BEGIN_C

void alsamidi_initclass(void)
{
    // The MIDI system looks these messages up by name and skips those a driver lacks. There is no
    // "createinport", "createoutport", "deleteinport" or "deleteoutport" here, so such requests
    // for this driver end in an error message from the MIDI system.
    kernel_nobox_class(&s_class, [] {
        vekclass *c = class_new("coremidi", (method)driver_new, (method)driver_free, sizeof(alsadriver), nullptr,
                                ATOM_NOTHING, 0);
        class_addmethod(c, (method)driver_info, "mididriverinfo", ATOM_CANT, 0);
        class_addmethod(c, (method)driver_setup, "setup", ATOM_CANT, 0);
        class_addmethod(c, (method)driver_openports, "openports", ATOM_CANT, 0);
        class_addmethod(c, (method)driver_portenable, "portenable", ATOM_CANT, 0);
        class_addmethod(c, (method)driver_stop, "stop", ATOM_CANT, 0);
        return c;
    });
}

VEK_END_C
