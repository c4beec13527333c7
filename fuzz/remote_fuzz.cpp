// Fuzz target: the remote protocol's reader on any bytes, as a peer could
// send them, read message after message until the stream fails. A message
// that reads must have a selector, content only with a length inside the
// limit, and must read back the same after the writer has written it.
#include "remote/remote_private.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct buffer_source : remote_source {
    const char *data;
    size_t size, pos = 0;
    buffer_source(const char *d, size_t n) : data(d), size(n) {}
    static long next(void *arg, char *byte)
    {
        buffer_source *s = (buffer_source *)arg;
        if (s->pos >= s->size)
            return 0;
        *byte = s->data[s->pos++];
        return 1;
    }
    long readline(char **text, long *length) override
    {
        return remote_readline(next, this, REMOTE_MAX_LINE, false, text, length);
    }
    long read(char *buffer, long count) override
    {
        if ((size_t)count > size - pos)
            return -1;
        std::memcpy(buffer, data + pos, (size_t)count);
        pos += (size_t)count;
        return count;
    }
};

// A connection object that keeps what is written to it.
struct sink {
    object ob;
    std::string *out;
};
vekclass *s_sink;

void *sink_write(sink *x, const char *data, long count)
{
    x->out->append(data, (size_t)count);
    return (void *)(t_ptr_int)count;
}

struct message {
    long result;
    symbol *sel;
    long argc, clen;
    atom *argv;
    t_atom_long flags;
    char *content;
};

message next_message(remote_source &src)
{
    message m{};
    m.result = vekremote_parse(src, &m.sel, &m.argc, &m.argv, &m.flags, &m.clen, &m.content);
    return m;
}

void release(message &m)
{
    sysmem_freeptr(m.argv);
    sysmem_freeptr(m.content);
}

/* Compared unquoted: the atom text writes an overflowing float as "inf",
 * which reads back as a symbol of the same text. */
std::string args_text(const message &m)
{
    long size = 0;
    char *text = nullptr;
    atom_gettext(m.argc, m.argv, &size, &text, ATOM_GETTEXT_DEFAULT);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

void check_roundtrip(const message &m)
{
    std::string out;
    sink *x = (sink *)object_alloc(s_sink);
    x->out = &out;
    if (vekremote_sendmessage(x, m.sel, m.argc, m.argv, m.flags, m.clen, m.content) != 0)
        std::abort();
    object_free(x);
    buffer_source again(out.data(), out.size());
    message n = next_message(again);
    bool same = n.result == 0 && n.flags == m.flags && n.clen == m.clen &&
                (m.clen == 0 || std::memcmp(n.content, m.content, (size_t)m.clen) == 0);
    /* the header cuts a selector at 2047 bytes less its prefix; compare when it fits */
    if (std::strlen(m.sel->name) < 1900)
        same = same && n.sel == m.sel && args_text(n) == args_text(m);
    release(n);
    if (!same)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    if (!s_sink) {
        s_sink = class_new("remotefuzz_sink", nullptr, nullptr, sizeof(sink), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_sink, (method)sink_write, "write", ATOM_CANT, 0);
    }
    buffer_source src((const char *)data, size);
    for (;;) {
        size_t before = src.pos;
        message m = next_message(src);
        if (m.result == 0) {
            if (!m.sel || m.clen < 0 || m.clen > REMOTE_MAX_CONTENT || (m.clen > 0) != (m.content != nullptr) ||
                (m.argc > 0) != (m.argv != nullptr))
                std::abort();
            check_roundtrip(m);
        } else if (m.sel || m.argv || m.content) {
            std::abort();
        }
        release(m);
        if (src.pos == before)
            break;
    }
    return 0;
}
