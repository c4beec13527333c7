/* The remote object protocol's message form and its reader and writer.
 *
 * A message is one header line, "remote [flags N ][content-length N ]message
 * SELECTOR[ ARGS\0]\r\n", then, when a length was given, exactly that many
 * content bytes and "\r\n". Arguments are atom text with every symbol
 * quoted, so they parse back to the same atoms. The reader refuses a
 * content length outside 0..64 MiB before allocating anything and closes
 * the connection, so the unread block is never taken for the next message;
 * a transport with a line limit ends an over-long header line.
 *
 * A read on the main thread never just blocks: a helper thread parses
 * while the main thread runs the local server's waiting requests. */
#include "remote/remote_private.h"
#include "remote/server_private.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/time.h>

// Writes outgoing messages as text and turns incoming ones back into a selector, atoms and an
// optional content block. vekremote_parse works on a remote_source, so the same parsing runs over
// a connection object or any other byte source. vekremote_readmessage chooses the thread: a
// secondary thread parses in place, while the main thread leaves it to parse_thread and waits.
// That wait uses remote_lock and remote_cond, which the server's queue uses too, so one wait
// notices both a finished parse and a new request.
long g_vekremote_cpost_enable = 0;

namespace {


/* Reads through a connection object's "readline" and "read". */
struct connection_source : remote_source {
    // Borrowed: the destructor leaves it alone, and the caller of the read still frees it.
    void *connection;
    explicit connection_source(void *c) : connection(c) {}
    long readline(char **text, long *length) override
    {
        return (long)(t_ptr_int)object_method(connection, VEK_SYM("readline"), text, length);
    }
    long read(char *buffer, long count) override
    {
        long n = (long)(t_ptr_int)object_method(connection, VEK_SYM("read"), buffer, (void *)(t_ptr_int)count);
        // A short read becomes -1, so a partly filled buffer is not taken for a whole block.
        return n == count ? n : -1;
    }
    void close() override
    {
        if (zgetfn(connection, VEK_SYM("disconnect")))
            object_method(connection, VEK_SYM("disconnect"));
    }
};

// Nothing to write counts as success and does not reach the connection; a partial write counts as
// failure.
bool write_all(void *connection, const char *data, long count)
{
    if (count <= 0)
        return true;
    return (long)(t_ptr_int)object_method(connection, VEK_SYM("write"), (void *)data, (void *)(t_ptr_int)count) == count;
}

// Numbers the reads in the trace so that the "in" and "out" lines of overlapping calls can be
// paired; atomic because handler threads read at the same time.
std::atomic<long> s_readcount{0};

/* The state a main-thread read shares with its parsing thread. */
struct readcontext {
    void *connection;
    symbol **sel;
    long *argc;
    atom **argv;
    t_atom_long *flags;
    long *contentlength;
    char **content;
    long result = -1;
    bool done = false;
};

// Parses without holding remote_lock, because the read can block for long and the main thread and
// the handlers need that lock meanwhile.
void *parse_thread(void *arg)
{
    readcontext *r = (readcontext *)arg;
    connection_source source(r->connection);
    long result = vekremote_parse(source, r->sel, r->argc, r->argv, r->flags, r->contentlength, r->content);
    // Result and done change under the lock the waiting loop holds while testing done, so the
    // wake-up cannot fall between its test and its wait.
    std::lock_guard<std::mutex> guard(remote_lock());
    r->result = result;
    r->done = true;
    remote_cond().notify_all();
    return nullptr;
}

} // namespace

void vekremote_initsyms()
{
    for (const char *name : {"object_new_typed", "object_new_typed_response", "object_get", "object_get_response",
                             "object_free", "object_free_response", "object_method_typed",
                             "object_method_typed_response", "object_attr_setvalueof",
                             "object_attr_setvalueof_response", "object_attr_getvalueof",
                             "object_attr_getvalueof_response"})
        gensym(name);
}

void vekremote_cpost(long indent, const char *fmt, ...)
{
    if (!g_vekremote_cpost_enable || !fmt)
        return;
    timeval now;
    gettimeofday(&now, nullptr);
    char prefix[64];
    // Microseconds are padded with blanks, not zeros: 5 s and 42 us print as "(5.    42): ".
    std::snprintf(prefix, sizeof prefix, "%s (%d.%6d): ", vekremote_getmode() == 1 ? "DLL" : "VEK",
                  (int)now.tv_sec, (int)now.tv_usec);
    char text[2048];
    int used = 0;
    // Two blanks a level, stopping at 64 characters (32 levels), which leaves 1984 of the 2048
    // bytes for the message; vsnprintf cuts what does not fit.
    for (long i = 0; i < indent && used < 64; i++) {
        text[used++] = ' ';
        text[used++] = ' ';
    }
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text + used, sizeof text - (size_t)used, fmt, args);
    va_end(args);
    cpost("%s%s", prefix, text);
}

// Returns 0, or -1 after the first write that fails; the rest is then skipped. A message takes up
// to five separate writes with no lock held here, so two threads must not send on one connection
// at the same time.
long vekremote_sendmessage(void *connection, symbol *sel, long argc, const atom *argv, t_atom_long flags,
                           long contentlength, const char *content)
{
    if (!connection || !sel)
        return -1;
    std::string header = "remote ";
    if (flags)
        header += "flags " + std::to_string((long long)flags) + " ";
    // A length without a block is not announced, since the reader would then wait for bytes that
    // do not come.
    bool withcontent = contentlength > 0 && content;
    if (withcontent)
        header += "content-length " + std::to_string(contentlength) + " ";
    header += "message ";
    header += sel->name;
    char *text = nullptr;
    long size = 0;
    // The blank is added only when argument text follows, because the parser takes the first blank
    // after the selector as the start of the arguments.
    if (argc > 0 && argv && atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_QUOTEALL) == VEK_ERR_NONE && text)
        header += " ";
    if (header.size() > 2047)
        header.resize(2047);
    vekremote_cpost(0, "vekremote_sendmessage: (%s thread) [%s%s]\n",
                    systhread_ismainthread() ? "main" : "secondary", header.c_str(), text ? text : "");
    bool ok = write_all(connection, header.data(), (long)header.size());
    // The added 1 sends the text's zero byte, which ends the arguments on the wire.
    if (ok && text)
        ok = write_all(connection, text, (long)std::strlen(text) + 1);
    sysmem_freeptr(text);
    ok = ok && write_all(connection, "\r\n", 2);
    if (ok && withcontent)
        ok = write_all(connection, content, contentlength) && write_all(connection, "\r\n", 2);
    long err = ok ? 0 : -1;
    vekremote_cpost(0, "vekremote_sendmessage: out err=%d\n", (int)err);
    return err;
}

// Clears the outputs given before reading, so they can be tested after a failure. A null sel
// returns -1 with nothing read. On success the argument and content blocks belong to the caller. A
// nonzero result of readline is passed on as it is.
long vekremote_parse(remote_source &source, symbol **sel, long *argc, atom **argv, t_atom_long *flags,
                     long *contentlength, char **content)
{
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    if (flags)
        *flags = 0;
    if (contentlength)
        *contentlength = 0;
    if (content)
        *content = nullptr;
    if (!sel)
        return -1;
    *sel = nullptr;
    char *line = nullptr;
    long length = 0;
    // The "\r\n" after a content block is not read together with it, so it turns up here as an
    // empty line before the next message and is skipped.
    for (;;) {
        long r = source.readline(&line, &length);
        if (r != 0) {
            sysmem_freeptr(line);
            return r;
        }
        if (length > 0)
            break;
        sysmem_freeptr(line);
        line = nullptr;
    }
    long result = -1;
    long clen = 0;
    // Bytes before "remote " are ignored. Example: "remote flags 1 message object_free 12" gives
    // flags 1, then m at "object_free 12", a selector of 11 characters and the argument text "12".
    const char *p = std::strstr(line, "remote ");
    if (p) {
        p += 7;
        bool malformed = false;
        // The order is fixed as the writer puts it: flags are recognised only directly after
        // "remote ", and content-length directly after that or after the flags.
        if (!std::strncmp(p, "flags ", 6)) {
            char *end = nullptr;
            long long f = std::strtoll(p + 6, &end, 10);
            if (flags)
                *flags = (t_atom_long)f;
            const char *space = std::strchr(end, ' ');
            malformed = !space;
            p = space ? space + 1 : p;
        }
        if (!malformed && !std::strncmp(p, "content-length ", 15)) {
            char *end = nullptr;
            long long n = std::strtoll(p + 15, &end, 10);
            // strtoll saturates, so a number too large for it is refused here too. 67108864 is
            // still accepted, 67108865 is not.
            if (n < 0 || n > REMOTE_MAX_CONTENT) {
                sysmem_freeptr(line);
                source.close();
                return -1;
            }
            clen = (long)n;
            p = end;
        }
        const char *m = malformed ? nullptr : std::strstr(p, "message ");
        if (m) {
            m += 8;
            const char *space = std::strchr(m, ' ');
            size_t n = space ? (size_t)(space - m) : std::strlen(m);
            std::string name(m, std::min<size_t>(n, 2047));
            *sel = gensym(name.c_str());
            result = 0;
            if (space && argc && argv && space[1]) {
                // Arguments that do not parse leave the message valid but without arguments, so
                // whoever handles it must check argc.
                if (atom_setparse(argc, argv, space + 1) != VEK_ERR_NONE) {
                    *argc = 0;
                    *argv = nullptr;
                }
            }
        }
    }
    // p, m and space point into the line, so it is freed only after their last use.
    sysmem_freeptr(line);
    // The block is read even when the header held no selector; otherwise its bytes would be taken
    // for the next header line.
    if (clen > 0) {
        char *block = (char *)sysmem_newptr(clen);
        if (!block || source.read(block, clen) != clen) {
            sysmem_freeptr(block);
            *sel = nullptr;
            if (argv) {
                sysmem_freeptr(*argv);
                *argv = nullptr;
                *argc = 0;
            }
            return -1;
        }
        if (content && result == 0) {
            *content = block;
            if (contentlength)
                *contentlength = clen;
        } else {
            sysmem_freeptr(block);
        }
    }
    if (result != 0 && argv && *argv) {
        sysmem_freeptr(*argv);
        *argv = nullptr;
        *argc = 0;
    }
    return result;
}

// Callable from any thread; on the main thread, requests of the local server may run before this
// returns, so callers must expect objects to change meanwhile.
long vekremote_readmessage(void *connection, symbol **sel, long *argc, atom **argv, t_atom_long *flags,
                           long *contentlength, char **content)
{
    long call = ++s_readcount;
    long result = -1;
    if (!connection || !sel) {
        result = -1;
    } else if (!systhread_ismainthread()) {
        vekremote_cpost(0, "vekremote_readmessage in(%d): called on secondary thread\n", (int)call);
        connection_source source(connection);
        result = vekremote_parse(source, sel, argc, argv, flags, contentlength, content);
    } else {
        vekremote_cpost(0, "vekremote_readmessage in(%d): called on main thread\n", (int)call);
        // Lives on this stack while the helper writes to it, so the join below must come before
        // the return.
        readcontext r{connection, sel, argc, argv, flags, contentlength, content};
        systhread thread = nullptr;
        if (systhread_create(parse_thread, &r, 0, 0, 0, &thread) == 0) {
            std::unique_lock<std::mutex> lock(remote_lock());
            while (!r.done) {
                if (vekserver_hasrunnable_locked()) {
                    // vekserver_serviceconnections takes remote_lock itself, and std::mutex is not
                    // recursive. Afterwards the loop tests done again, since the parse may have
                    // ended while a request ran.
                    lock.unlock();
                    vekserver_serviceconnections(1);
                    lock.lock();
                    continue;
                }
                remote_cond().wait(lock);
            }
            lock.unlock();
            systhread_join(thread, nullptr);
            result = r.result;
        }
    }
    // The trace reads these outputs even when no parse ran, so callers set them before the call,
    // as handle_request does.
    vekremote_cpost(0, "vekremote_readmessage out(%d): err=%d s=%s argc=%d flags=%d contentlength=%d\n",
                    (int)call, (int)result, sel && *sel ? (*sel)->name : "(null)", argc ? (int)*argc : 0,
                    flags ? (int)*flags : 0, contentlength ? (int)*contentlength : 0);
    return result;
}
