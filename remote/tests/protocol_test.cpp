// The message form of the remote protocol: the bytes the writer puts on a
// connection and what the reader makes of well-formed and hostile input.
#include "remote/tests/connections.h"

namespace {

using namespace rtest;

// A literal with its zero bytes.
#define BYTES(s) std::string(s, sizeof(s) - 1)

std::string written(const char *sel, const std::vector<atom> &args, t_atom_long flags, long clen,
                    const char *content)
{
    std::string in, out;
    size_t pos = 0;
    void *c = memconn_new(&in, &pos, &out);
    EXPECT_EQ(vekremote_sendmessage(c, S(sel), (long)args.size(), args.data(), flags, clen, content), 0);
    object_free(c);
    return out;
}

TEST(RemoteProtocol, WritesTheHeaderArgumentsAndContentExactly)
{
    std::vector<atom> quote(1);
    atom_setsym(&quote[0], S("a\"b"));
    std::vector<atom> mixed(3);
    atom_setlong(&mixed[0], -7);
    atom_setfloat(&mixed[1], 2.5);
    atom_setsym(&mixed[2], S("back\\slash"));
    struct row {
        const char *sel;
        std::vector<atom> args;
        t_atom_long flags;
        long clen;
        const char *content;
        std::string bytes;
    } rows[] = {
        {"object_free_response", {}, 0, 0, nullptr, "remote message object_free_response\r\n"},
        {"object_get", atoms_of("vek"), 1, 0, nullptr, BYTES("remote flags 1 message object_get \"vek\"\0\r\n")},
        {"m", quote, 0, 0, nullptr, BYTES("remote message m \"a\\\"b\"\0\r\n")},
        {"m", mixed, 0, 0, nullptr, BYTES("remote message m -7 2.5 \"back\\\\slash\"\0\r\n")},
        {"m", {}, 3, 5, "hello", "remote flags 3 content-length 5 message m\r\nhello\r\n"},
        {"m", {}, 0, 5, nullptr, "remote message m\r\n"},   // a length without content sends none
        {"m", {}, 0, 0, "hello", "remote message m\r\n"},   // nor content without a length
    };
    for (const row &r : rows)
        EXPECT_EQ(written(r.sel, r.args, r.flags, r.clen, r.content), r.bytes) << r.sel;
}

TEST(RemoteProtocol, WhatIsWrittenReadsBack)
{
    std::vector<atom> args(4);
    atom_setsym(&args[0], S("a\"b"));
    atom_setsym(&args[1], S("two words"));
    atom_setlong(&args[2], 123456789012LL);
    atom_setsym(&args[3], S("5"));
    std::string bytes = written("object_method_typed_response", args, 3, 5, "x\0y\r\n");
    std::string in = bytes, out;
    size_t pos = 0;
    void *c = memconn_new(&in, &pos, &out);
    symbol *sel = nullptr;
    long argc = 0, clen = 0;
    atom *argv = nullptr;
    t_atom_long flags = 0;
    char *content = nullptr;
    ASSERT_EQ(vekremote_readmessage(c, &sel, &argc, &argv, &flags, &clen, &content), 0);
    object_free(c);
    EXPECT_EQ(sel, S("object_method_typed_response"));
    EXPECT_EQ(flags, 3);
    ASSERT_EQ(clen, 5);
    EXPECT_EQ(std::string(content, 5), std::string("x\0y\r\n", 5));
    ASSERT_EQ(argc, 4);
    EXPECT_EQ(atom_getsym(argv), S("a\"b"));
    EXPECT_EQ(atom_getsym(argv + 1), S("two words"));
    EXPECT_EQ(atom_getlong(argv + 2), 123456789012LL);
    EXPECT_EQ(atom_gettype(argv + 3), ATOM_SYM); // a quoted number stays a symbol
    sysmem_freeptr(argv);
    sysmem_freeptr(content);
}

struct parsed {
    long result;
    std::string sel;
    std::string args;
    t_atom_long flags;
    long clen;
};

std::vector<parsed> parse_all(const std::string &bytes, int messages)
{
    MemSource src(bytes);
    std::vector<parsed> out;
    for (int i = 0; i < messages; i++) {
        symbol *sel = nullptr;
        long argc = 0, clen = 0;
        atom *argv = nullptr;
        t_atom_long flags = 0;
        char *content = nullptr;
        long r = vekremote_parse(src, &sel, &argc, &argv, &flags, &clen, &content);
        out.push_back({r, sel ? sel->name : "(null)", text_of(argc, argv), flags, clen});
        sysmem_freeptr(argv);
        sysmem_freeptr(content);
    }
    return out;
}

TEST(RemoteProtocol, ReaderAcceptsWhatThePartsAllowAndRefusesTheRest)
{
    struct row {
        const char *what;
        std::string bytes;
        long result;
        const char *sel;
        const char *args;
    } rows[] = {
        {"empty lines first", "\r\n\n\r\nremote message a\r\n", 0, "a", ""},
        {"text before remote", BYTES("junk remote message a 1\0\r\n"), 0, "a", "1"},
        {"flags and length", "remote flags 3 content-length 2 message a\r\nxy\r\n", 0, "a", ""},
        {"no remote", "message a\r\n", -1, "(null)", ""},
        {"no message", "remote a\r\n", -1, "(null)", ""},
        {"flags without a space", "remote flags 12\r\n", -1, "(null)", ""},
        {"content cut short", "remote content-length 9 message a\r\nabc", -1, "(null)", ""},
        {"length over 64 MiB", "remote content-length 67108865 message a\r\n", -1, "(null)", ""},
        {"negative length", "remote content-length -4 message a\r\n", -1, "(null)", ""},
        {"nothing at all", "", -1, "(null)", ""},
        {"unterminated line", "remote message a", -1, "(null)", ""},
    };
    for (const row &r : rows) {
        parsed p = parse_all(r.bytes, 1)[0];
        EXPECT_EQ(p.result, r.result) << r.what;
        EXPECT_EQ(p.sel, r.sel) << r.what;
        EXPECT_EQ(p.args, r.args) << r.what;
    }
    // a header without "message " still takes its announced block off the stream
    std::vector<parsed> two = parse_all("remote content-length 3 mess\r\nabc\r\nremote message next\r\n", 2);
    EXPECT_EQ(two[0].result, -1);
    EXPECT_EQ(two[1].result, 0);
    EXPECT_EQ(two[1].sel, "next");
    // the selector is cut to 2047 characters
    parsed longsel = parse_all("remote message " + std::string(3000, 's') + "\r\n", 1)[0];
    EXPECT_EQ(longsel.sel.size(), 2047u);
    // exactly 64 MiB is allowed; the reader asks for the block (it is missing here)
    parsed limit = parse_all("remote content-length 67108864 message a\r\n", 1)[0];
    EXPECT_EQ(limit.result, -1);
}

TEST(RemoteProtocol, ARefusedLengthClosesTheConnection)
{
    // the announced block is never read, so it must never reach the parser
    // as the next request: the connection is closed instead
    for (const char *length : {"67108865", "-4"}) {
        std::string in = std::string("remote content-length ") + length + " message a\r\n" +
                         "remote message object_free 1\r\n";
        std::string out;
        size_t pos = 0;
        void *c = memconn_new(&in, &pos, &out);
        symbol *sel = nullptr;
        long argc = 0, clen = 0;
        atom *argv = nullptr;
        char *content = nullptr;
        EXPECT_EQ(vekremote_readmessage(c, &sel, &argc, &argv, nullptr, &clen, &content), -1) << length;
        EXPECT_EQ(vekremote_readmessage(c, &sel, &argc, &argv, nullptr, &clen, &content), -1) << length;
        EXPECT_EQ(sel, nullptr) << length;
        object_free(c);
    }
}

TEST(RemoteProtocol, TheTransportLineReaderFollowsItsRules)
{
    struct row {
        std::string bytes;
        long maxline;
        bool zeroends;
        long result;
        std::string text;
    } rows[] = {
        {"ab\r\ncd", 0, false, 0, "ab"},
        {"cd", 0, false, -1, "cd"}, // the peer went before the line ended
        {std::string("a\0b\n", 4), 0, false, 0, std::string("a\0b", 3)},
        {std::string("a\0b\n", 4), 0, true, 0, "a"},
        {std::string(1000, 'x') + "\n", 0, false, 0, std::string(1000, 'x')},
        {std::string(11, 'x') + "\n", 10, false, -1, std::string(10, 'x')},
        {std::string(10, 'x') + "\n", 10, false, 0, std::string(10, 'x')},
    };
    for (const row &r : rows) {
        MemSource src(r.bytes);
        struct feed {
            MemSource *s;
        } f{&src};
        char *text = nullptr;
        long length = -1;
        long result = remote_readline(
            [](void *arg, char *byte) -> long {
                MemSource *s = ((feed *)arg)->s;
                if (s->pos >= s->data.size())
                    return 0;
                *byte = s->data[s->pos++];
                return 1;
            },
            &f, r.maxline, r.zeroends, &text, &length);
        EXPECT_EQ(result, r.result);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text, (size_t)length), r.text);
        sysmem_freeptr(text);
    }
}

} // namespace
