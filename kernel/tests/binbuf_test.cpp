// Message buffers and atom buffers: text round trips, insertion rules, the
// storage layout, evaluation, the old binary form, files and the patcher
// hooks.
#include "tests/support/posts.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A receiver that records every message as "selector arg arg ...".
struct textprobe {
    // Stays the first member: object_alloc's result is cast straight to textprobe *, so the header
    // has to sit at offset zero.
    object ob;
    // Borrowed, not owned, and it must outlive the probe. Probes given the same vector leave one
    // combined record, which shows the order across receivers.
    std::vector<std::string> *log;
};

// Created by the first new_probe call and reused by later ones, so the class is registered once
// per process.
vekclass *s_probeclass;

// Builds the log line: "bar" with the atom 3 gives "bar 3", and with no atoms the selector stands
// alone, without a trailing space.
std::string atoms_line(symbol *s, long argc, const atom *argv)
{
    std::string line = s->name;
    long size = 0;
    char *text = nullptr;
    if (argc && atom_gettext(argc, argv, &size, &text, 0) == 0 && text)
        line += std::string(" ") + text;
    // atom_gettext hands back text that the caller must free; line already holds a copy.
    sysmem_freeptr(text);
    return line;
}

void probe_anything(textprobe *x, symbol *s, long argc, atom *argv)
{
    x->log->push_back(atoms_line(s, argc, argv));
}
void probe_int(textprobe *x, long n) { x->log->push_back("int " + std::to_string(n)); }
// std::to_string writes six decimals, which is why expected logs read "float 2.500000" for 2.5.
void probe_float(textprobe *x, double f) { x->log->push_back("float " + std::to_string(f)); }
void probe_bang(textprobe *x) { x->log->push_back("bang"); }
void probe_list(textprobe *x, symbol *s, long argc, atom *argv) { probe_anything(x, s, argc, argv); }

textprobe *new_probe(std::vector<std::string> *log)
{
    if (!s_probeclass) {
        s_probeclass = class_new("textprobe", nullptr, nullptr, sizeof(textprobe), nullptr, 0, 0);
        // Takes selectors that have no method of their own here, such as "set" or "append"; the
        // selector arrives as s, so it can be logged.
        class_addmethod(s_probeclass, (method)probe_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_probeclass, (method)probe_list, "list", ATOM_GIMME, 0);
        class_addmethod(s_probeclass, (method)probe_int, "int", ATOM_LONG, 0);
        class_addmethod(s_probeclass, (method)probe_float, "float", ATOM_FLOAT, 0);
        class_addmethod(s_probeclass, (method)probe_bang, "bang", 0);
        class_register(gensym("nobox"), s_probeclass);
    }
    textprobe *x = (textprobe *)object_alloc(s_probeclass);
    x->log = log;
    return x;
}

// The handle starts empty and binbuf_totext sizes it. The size starts at -1 so that a call that
// never set it could not pass for one that returned empty text.
std::string totext(binbuf *b)
{
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    EXPECT_EQ(binbuf_totext(b, h, &size), 0);
    std::string s(*h, (size_t)size);
    // The text is followed by a zero byte that the reported size does not count.
    EXPECT_EQ((*h)[size], 0);
    sysmem_freehandle(h);
    return s;
}

// Replaces whatever the buffer held. The handle has no closing zero, so the length passed to
// binbuf_text is what bounds the text. A failed ASSERT_EQ returns from this helper only; the
// calling test goes on.
void settext(binbuf *b, const std::string &text)
{
    t_handle h = sysmem_newhandle((long)text.size());
    std::memcpy(*h, text.data(), text.size());
    ASSERT_EQ(binbuf_text(b, h, (long)text.size()), 0);
    sysmem_freehandle(h);
}

// binbuf_getatoms gives the caller an array to free, so the atoms are copied into a vector first.
// With no atoms, n stays 0 and the vector is empty.
std::vector<atom> atoms_of(binbuf *b)
{
    long n = 0;
    atom *v = nullptr;
    EXPECT_EQ(binbuf_getatoms(b, &n, &v), 0);
    std::vector<atom> out(v, v + n);
    sysmem_freeptr(v);
    return out;
}

// Gives each test a fresh buffer, an empty log and a list of probes that are freed when the test
// ends.
class Binbuf : public ::testing::Test {
protected:
    void SetUp() override { b = binbuf_new(); }
    void TearDown() override
    {
        freeobject(b);
        for (textprobe *p : probes)
            object_free(p);
    }
    // Makes messages addressed to name reach a new probe. The fixture frees the probe but leaves
    // the symbol's thing alone, and symbols outlive the test, so a test that binds a name sets
    // thing back to nullptr at its end.
    textprobe *bind(const char *name)
    {
        textprobe *p = new_probe(&log);
        probes.push_back(p);
        gensym(name)->thing = p;
        return p;
    }
    binbuf *b = nullptr;
    std::vector<std::string> log;
    // Probes listed here are freed by TearDown; a test must not free them itself.
    std::vector<textprobe *> probes;
    PostCapture posts;
};

TEST_F(Binbuf, IsASmallHeaderObject)
{
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(object_is_smallheader(b));
    EXPECT_EQ(object_classname(b), gensym("binbuf"));
    binbuf *other = binbuf_new();
    // The general object_free works on a binbuf as well as freeobject does, and returns 0 for
    // success.
    EXPECT_EQ(object_free(other), 0);
}

TEST_F(Binbuf, TextRoundTrips)
{
    // Each text is already in the form binbuf_totext writes: a newline after every semicolon, a
    // comma tight against the atom before it, whole floats with a bare point as in "1.", and no
    // semicolon added where the last message lacks one. Other spacing would parse but not compare
    // equal.
    const char *texts[] = {
        "",
        "foo 1 2;\n",
        "a, b 2.5;\nc;\n",
        ";\n;\n",
        "vek v2;\n#N vpatcher 10 20 410 320;\n#P pop;\n",
        "set $1 $2, $1-foo $3bar;\n",
        "\"a b\" \\, \\; \\$1 \\\\ q\\\"uote;\n",
        "1. 0.5 -3 1000.;\n",
        "a \"\" b;\n",
        "trailing atoms",
    };
    for (const char *t : texts) {
        settext(b, t);
        EXPECT_EQ(totext(b), t);
        settext(b, std::string("\xEF\xBB\xBF") + t); /* a leading byte-order mark is not text */
        EXPECT_EQ(totext(b), t);
    }
}

TEST_F(Binbuf, InsertCutsLongMessagesAndTurnsPoundArgumentsIntoDollars)
{
    // One atom more than a message may hold. The first 4096 are kept (values 0 to 4095) and a
    // semicolon closes the message, so the count is 4097 again although the last value was
    // dropped.
    std::vector<atom> many(4097);
    for (long i = 0; i < 4097; i++)
        atom_setlong(&many[(size_t)i], i);
    binbuf_insert(b, nullptr, 4097, many.data());
    EXPECT_TRUE(posts.contains("message too long", POST_KIND_WARNING));
    std::vector<atom> got = atoms_of(b);
    ASSERT_EQ(got.size(), 4097u);
    EXPECT_EQ(got[4095].a_w.w_long, 4095);
    EXPECT_EQ(got[4096].a_type, ATOM_SEMI);

    binbuf_clear(b);
    atom v[4];
    // A pound sign and a single digit becomes a dollar argument, including #0. Two digits, as in
    // #10, or a letter, as in #x, leave the symbol as it was.
    atom_setsym(v, gensym("#1"));
    atom_setsym(v + 1, gensym("#0"));
    atom_setsym(v + 2, gensym("#10"));
    atom_setsym(v + 3, gensym("#x"));
    binbuf_insert(b, nullptr, 4, v);
    EXPECT_EQ(totext(b), "$1 $0 #10 #x;\n");
}

TEST_F(Binbuf, FormatInsertsReadTheirLetters)
{
    binbuf_vinsert(b, "slfo", gensym("x"), 7, 0.1, (void *)nullptr);
    std::vector<atom> got = atoms_of(b);
    // Four letters give four atoms, and the insert adds the closing semicolon as the fifth.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].a_w.w_long, 7);
    EXPECT_EQ(got[2].a_w.w_float, (double)0.1f); /* stored through a float */
    EXPECT_EQ(got[3].a_type, ATOM_OBJ);
    binbuf_clear(b);
    // The unknown letter uses up no argument: the 2 still reaches the second l.
    binbuf_vinsert(b, "l?l", 1, 2); /* unknown letters are skipped */
    EXPECT_EQ(totext(b), "1 2;\n");
}

TEST_F(Binbuf, StorageHasCountTypeBytesAndPayloads)
{
    // Seven atoms: x, 5, 2.5, the comma, $3, $1-y and the semicolon.
    settext(b, "x 5 2.5, $3 $1-y;");
    long bytes = 0;
    const unsigned char *s = binbuf_storage(b, &bytes);
    ASSERT_NE(s, nullptr);
    t_atom_long count;
    std::memcpy(&count, s, 8);
    ASSERT_EQ(count, 7);
    // One type byte per atom, then zeros up to a multiple of eight, so seven atoms take eight
    // bytes and the payloads start at offset 16.
    const unsigned char types[] = {ATOM_SYM, ATOM_LONG, ATOM_FLOAT, ATOM_COMMA, ATOM_DOLLAR, ATOM_DOLLSYM, ATOM_SEMI, 0};
    EXPECT_EQ(std::memcmp(s + 8, types, 8), 0);
    // Count, padded type bytes, then eight bytes for each atom with a value. The comma and the
    // semicolon have none, which leaves five payloads and 56 bytes.
    EXPECT_EQ(bytes, 8 + 8 + 5 * 8);
    const unsigned char *p = s + 16;
    symbol *sym;
    t_atom_long l;
    double f;
    std::memcpy(&sym, p, 8);
    std::memcpy(&l, p + 8, 8);
    std::memcpy(&f, p + 16, 8);
    EXPECT_EQ(sym, gensym("x"));
    EXPECT_EQ(l, 5);
    EXPECT_EQ(f, 2.5);
    // The payload of $3 comes right after that of 2.5, because the comma between them takes no
    // slot. A reader has to go through the type bytes to know which payload belongs to which atom.
    std::memcpy(&l, p + 24, 8);
    std::memcpy(&sym, p + 32, 8);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(sym, gensym("$1-y"));
    atom nothing = {};
    binbuf_insq(b, 1, &nothing); /* untyped atoms cannot be stored */
    EXPECT_EQ(binbuf_countatoms(b), 7);
}

TEST_F(Binbuf, ReadingWalksAtomsAndMessages)
{
    settext(b, "1 2 x; 3;");
    // The caller keeps the position: msg counts messages, idx moves within them, and each
    // successful read advances the pair for the next call.
    long msg = 0, idx = 0;
    t_int32 v = 0;
    ASSERT_EQ(binbuf_getint32(b, &msg, &idx, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(binbuf_getint32(b, &msg, &idx, &v), 0);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(binbuf_getint32(b, &msg, &idx, &v), 0); /* a symbol reads as 0 */
    EXPECT_NE(binbuf_getint32(b, &msg, &idx, &v), 0);  /* the end of the message */
    // binbuf_getint32 does not go past the end of a message, so binbuf_getsemi is what moves on to
    // the next one.
    ASSERT_EQ(binbuf_getsemi(b, &msg, &idx), 0);
    EXPECT_EQ(msg, 1);
    atom a;
    ASSERT_EQ(binbuf_getatom(b, &msg, &idx, &a), 0);
    EXPECT_EQ(a.a_w.w_long, 3);
    // binbuf_getatom does return the semicolon as an atom, and reading it moves msg on from 1 to
    // 2.
    ASSERT_EQ(binbuf_getatom(b, &msg, &idx, &a), 0);
    EXPECT_EQ(a.a_type, ATOM_SEMI);
    EXPECT_EQ(msg, 2);
    EXPECT_NE(binbuf_getatom(b, &msg, &idx, &a), 0);
    EXPECT_NE(binbuf_getsemi(b, &msg, &idx), 0);
}

TEST_F(Binbuf, EvalSendsEachMessageToItsNamedObject)
{
    // With no receiver, the first atom of each message names the object, and a segment after a
    // comma goes to the same object: "tp_foo bar 3, 4" sends "bar 3" and then "int 4". A name
    // alone sends bang, a single number sends int or float, and several atoms starting with a
    // number send list.
    bind("tp_foo");
    bind("#X");
    // Makes sure the lookup fails. The message is then reported and skipped, and the ones after it
    // are still sent.
    gensym("tp_nobody")->thing = nullptr;
    settext(b, "tp_foo 1 2; tp_foo bar 3, 4; #X append 1 0 a; tp_nobody x; tp_foo; tp_foo 2.5;");
    binbuf_eval(b, 0, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"list 1 2", "bar 3", "int 4", "append 1 0 a", "bang", "float 2.500000"}));
    EXPECT_TRUE(posts.contains("tp_nobody: no such object", POST_KIND_ERROR));
    gensym("tp_foo")->thing = nullptr;
    gensym("#X")->thing = nullptr;
}

TEST_F(Binbuf, EvalWithAReceiverSendsEverythingToIt)
{
    textprobe *p = new_probe(&log);
    probes.push_back(p);
    // With a receiver given, the first atom is a selector and not an object name, and the last
    // message goes out even without a closing semicolon.
    settext(b, "metro 100; 5");
    binbuf_eval(b, 0, nullptr, p);
    EXPECT_EQ(log, (std::vector<std::string>{"metro 100", "int 5"}));
}

TEST_F(Binbuf, DynamicEvalFillsArgumentsAndGoesThroughTheOutlet)
{
    textprobe *owner = new_probe(&log);
    probes.push_back(owner);
    // A log of its own for the outlet's receiver, to tell what left by the outlet from what went
    // to a named object.
    std::vector<std::string> outlog;
    textprobe *dest = new_probe(&outlog);
    probes.push_back(dest);
    // The owner only carries the outlet; none of the expected log lines comes from it.
    outlet *o = outlet_new(owner, nullptr);
    ASSERT_EQ(outlet_add(o, dest), 0);
    bind("tp_recv");
    // Segments before the first semicolon go to the outlet; after a semicolon the first atom names
    // the receiver. With the arguments hi and 7, "$1 $2" becomes "hi 7" and $1-x becomes hi-x,
    // while $3 and $12 have no argument and read as 0.
    settext(b, "$1 $2, set $3 $1-x; tp_recv $2 $12; tp_recv $0; tp_recv $0");
    atom args[2];
    atom_setsym(args, gensym("hi"));
    atom_setlong(args + 1, 7);
    binbuf_eval_dynamic(b, 2, args, o, 0);
    EXPECT_EQ(outlog, (std::vector<std::string>{"hi 7", "set 0 hi-x"}));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "list 7 0");
    EXPECT_TRUE(posts.contains("\"$\" variable out of range", POST_KIND_ERROR));
    EXPECT_EQ(log[1], log[2]); /* one serial for $0 within an evaluation */
    // $0 is a real serial number, not the 0 that stands in for a missing argument.
    EXPECT_NE(log[1], "int 0");
    std::string serial = log[1];
    log.clear();
    binbuf_eval_dynamic(b, 2, args, o, 0);
    EXPECT_NE(log[1], serial); /* and a fresh one for the next */
    gensym("tp_recv")->thing = nullptr;
}

// Segments with and without dollars, short and past the buffers kept on
// the stack, reach the outlet as written.
TEST_F(Binbuf, DynamicEvalSendsEverySegmentWhateverItsLength)
{
    textprobe *owner = new_probe(&log);
    probes.push_back(owner);
    textprobe *dest = new_probe(&log);
    probes.push_back(dest);
    outlet *o = outlet_new(owner, nullptr);
    ASSERT_EQ(outlet_add(o, dest), 0);
    // The inputs keep a trailing space and the expected texts have none. The dollar text
    // alternates $1 and $2, so its result alternates a and 5.
    std::string twenty, dollars, expected20, expectedd;
    for (int i = 1; i <= 20; i++) {
        twenty += std::to_string(i) + " ";
        expected20 += (i > 1 ? " " : "") + std::to_string(i);
        dollars += std::string(i % 2 ? "$1 " : "$2 ");
        expectedd += std::string(i > 1 ? " " : "") + (i % 2 ? "a" : "5");
    }
    // One text and the messages it must produce, in order. With the arguments a and 5, "$2, x $1
    // y, 3" gives "int 5", "x a y" and "int 3".
    struct row {
        std::string text;
        std::vector<std::string> out;
    } rows[] = {
        {"1 2 3", {"list 1 2 3"}},
        {"foo 1, 2.5, bar", {"foo 1", "float 2.500000", "bar"}},
        {"$2, x $1 y, 3", {"int 5", "x a y", "int 3"}},
        {twenty, {"list " + expected20}},
        {"p " + dollars + ", q", {"p " + expectedd, "q"}},
        {"set " + twenty + ", " + twenty, {"set " + expected20, "list " + expected20}},
    };
    atom args[2];
    atom_setsym(args, gensym("a"));
    atom_setlong(args + 1, 5);
    for (const row &r : rows) {
        log.clear();
        settext(b, r.text);
        binbuf_eval_dynamic(b, 2, args, o, 0);
        EXPECT_EQ(log, r.out) << r.text;
    }
}

// A receiver that rewrites the buffer and the atoms it was given.
struct rewriter {
    object ob;
    // The buffer that is being evaluated when the message arrives; borrowed from the test.
    binbuf *target;
    std::vector<std::string> *log;
};

// Logs first, since the loop then overwrites the atoms it was handed. Replacing the buffer's text
// happens while binbuf_eval or binbuf_eval_dynamic is still working through that same buffer.
void rewriter_anything(rewriter *x, symbol *s, long argc, atom *argv)
{
    x->log->push_back(atoms_line(s, argc, argv));
    for (long i = 0; i < argc; i++)
        atom_setlong(argv + i, 99);
    settext(x->target, "gone gone gone gone gone gone gone gone gone gone gone gone gone gone gone gone gone");
}

TEST_F(Binbuf, EvaluationGoesOnFromItsOwnCopy)
{
    // Static, so the class is built and registered the first time the test runs and then reused.
    static vekclass *c = [] {
        vekclass *k = class_new("tp_rewriter", nullptr, nullptr, sizeof(rewriter), nullptr, 0, 0);
        class_addmethod(k, (method)rewriter_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(k, (method)rewriter_anything, "list", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    rewriter *r = (rewriter *)object_alloc(c);
    r->target = b;
    r->log = &log;
    gensym("tp_rw")->thing = r;
    // The same three messages with a short and a long first one: one argument, then seventeen.
    for (const char *text : {"tp_rw a 1; tp_rw b 2, c 3", "tp_rw a 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17; tp_rw b 2, c 3"}) {
        log.clear();
        settext(b, text);
        binbuf_eval(b, 0, nullptr, nullptr);
        ASSERT_EQ(log.size(), 3u) << text;
        // Were the evaluation to read from the buffer or from atoms shared with the receiver, a 99
        // or "gone" would turn up here.
        EXPECT_EQ(log[1], "b 2") << text;
        EXPECT_EQ(log[2], "c 3") << text;
    }
    gensym("tp_rw")->thing = nullptr;
    // This object is not in probes, so the test frees it, after the symbol has stopped pointing at
    // it.
    object_free(r);
}

// A message box's one message without dollars goes out from a copy of its
// own, as the walk of segments sends it (a trailing comma, an empty second
// segment, keeps it on that walk): the same messages, in the same order, to
// a receiver that rewrites the buffer and the atoms it is given and to one
// that hears them after it.
TEST_F(Binbuf, ASingleMessageGoesOutAsTheWalkOfSegmentsSendsIt)
{
    static vekclass *c = [] {
        vekclass *k = class_new("tp_rewriter2", nullptr, nullptr, sizeof(rewriter), nullptr, 0, 0);
        class_addmethod(k, (method)rewriter_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(k, (method)rewriter_anything, "list", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    textprobe *owner = new_probe(&log);
    probes.push_back(owner);
    textprobe *after = new_probe(&log);
    probes.push_back(after);
    rewriter *r = (rewriter *)object_alloc(c);
    r->target = b;
    r->log = &log;
    outlet *o = outlet_new(owner, nullptr);
    // outlet_add puts the new connection at the head, so the receiver added last hears first. The
    // plain probe goes in before the rewriter in order to hear after it.
    ASSERT_EQ(outlet_add(o, after), 0);
    ASSERT_EQ(outlet_add(o, r), 0); // the head: hears first
    // Sixteen atoms, and seventeen with the extra one in the last text, so both lengths are tried.
    std::string sixteen;
    for (int i = 1; i <= 16; i++)
        sixteen += std::to_string(i) + " ";
    for (std::string text : std::vector<std::string>{"symbol foo", "7", "2.5", "1 2 3", "foo 1 2.5 bar", "bang", "list 1", "1 foo",
                             "set 1 2", "\"\"", "sym", sixteen, sixteen + "17"}) {
        // Returns a copy of the log, which lets the first result survive the clearing done by the
        // second call.
        auto sent = [&](const std::string &t) {
            log.clear();
            settext(b, t);
            binbuf_eval_dynamic(b, 0, nullptr, o, 0);
            return log;
        };
        std::vector<std::string> one = sent(text);
        // One line from each of the two receivers. Both texts must give equal logs, so the
        // rewriter's 99s must not show in the second line either.
        EXPECT_EQ(one.size(), 2u) << text;
        EXPECT_EQ(one, sent(text + ",")) << text;
    }
    object_free(r);
}

TEST_F(Binbuf, BinaryFormRoundTripsAndRefusesDamage)
{
    settext(b, "x 1 -2 2.5 \"a b\" $1 $2-y, z; x;");
    binbuf_insq(b, 1, nullptr);
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    ASSERT_EQ(binbuf_tobinary(b, h, &size), 0);
    std::string bin(*h, (size_t)size);
    // The length is given explicitly because the header contains zero bytes, which would otherwise
    // end the string.
    EXPECT_EQ(bin.substr(0, 8), std::string("\x03\x00\x00\x00pvek", 8));
    EXPECT_TRUE(binbuf_isbinary(bin.data(), (long)bin.size()));
    binbuf *c = binbuf_new();
    ASSERT_EQ(binbuf_frombinary(c, bin.data(), (long)bin.size()), 0);
    EXPECT_EQ(totext(c), totext(b));
    // Every shorter prefix has to be refused, from no bytes at all to one byte short.
    for (size_t cut = 0; cut < bin.size(); cut++)
        EXPECT_NE(binbuf_frombinary(c, bin.data(), (long)cut), 0) << cut;
    // Starts after the eight header bytes. XOR with a nonzero value always changes the byte, so
    // each pass damages exactly one place.
    for (size_t i = 8; i < bin.size(); i++) {
        std::string bad = bin;
        bad[i] ^= 0x41;
        EXPECT_NE(binbuf_frombinary(c, bad.data(), (long)bad.size()), 0) << i;
    }
    EXPECT_EQ(totext(c), totext(b)); /* failures leave the buffer alone */
    freeobject(c);
    sysmem_freehandle(h);
}

TEST_F(Binbuf, PatcherTextGoesToTheBuilderHook)
{
    settext(b, "vek v2;\n#N vpatcher 10 20 410 320;\n#P pop;");
    EXPECT_TRUE(binbuf_chkload(b));
    EXPECT_EQ(binbuf_loadeval(b, 0, nullptr, 0), nullptr); /* no builder yet */
    // Static because the hook is a plain function pointer: a lambda converts to one only if it
    // captures nothing.
    static binbuf *seen;
    static long seenargc;
    binbuf_set_patcherbuilder([](binbuf *x, long argc, const atom *) -> void * {
        seen = x;
        seenargc = argc;
        return (void *)x;
    });
    atom arg;
    atom_setlong(&arg, 1);
    EXPECT_EQ(binbuf_loadeval(b, 1, &arg, 0), b);
    EXPECT_EQ(seen, b);
    EXPECT_EQ(seenargc, 1);
    // binbuf_make ends in the same hook, whose return value is passed back to the caller.
    EXPECT_EQ(binbuf_make(b, 0, nullptr, 0), b);
    // Texts that do not count as a patcher: another word after #N, no #N message, the "vek v2"
    // line twice, and nothing at all. The builder is still set, so the null result shows that it
    // is not consulted for them.
    for (const char *t : {"#N patcher 1 2 3 4;", "#P pop;", "vek v2; vek v2; #N vpatcher;", ""}) {
        settext(b, t);
        EXPECT_FALSE(binbuf_chkload(b)) << t;
        EXPECT_EQ(binbuf_loadeval(b, 0, nullptr, 0), nullptr) << t;
    }
    // The "vek v2" line is optional; a single one before #N was accepted above.
    settext(b, "#N vpatcher 1 2 3 4;");
    EXPECT_TRUE(binbuf_chkload(b));
    // The hook is shared by the whole process, and the fast load test relies on starting without
    // one.
    binbuf_set_patcherbuilder(nullptr);
}

class BinbufFiles : public Binbuf {
protected:
    void SetUp() override
    {
        // The base has to run first, since it creates the buffer.
        Binbuf::SetUp();
        dir = temp.root();
        path = path_new_from_folder(dir.c_str());
    }
    // Reads the raw bytes, without newline translation, so that binary files compare exactly. A
    // file that cannot be opened gives an empty string.
    std::string file(const char *name)
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void put(const char *name, const std::string &data)
    {
        // The stream closes at the end of the function, so the data is in the file before the test
        // reads it.
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << data;
    }
    vektest::TempFolder temp{"vek-binbuf"};
    std::string dir;
    // Number that stands for the folder in the file calls; 0 means none was obtained.
    short path = 0;
};

TEST_F(BinbufFiles, TextAndBinaryFilesReadBack)
{
    ASSERT_NE(path, 0);
    settext(b, "foo 1 2; bar \"x y\";");
    ASSERT_EQ(binbuf_write(b, "a.txt", path, 0), 0);
    EXPECT_EQ(file("a.txt"), "foo 1 2;\nbar \"x y\";\n");
    ASSERT_EQ(binbuf_write(b, "a.pat", path, 1), 0);
    EXPECT_TRUE(binbuf_isbinary(file("a.pat").data(), (long)file("a.pat").size()));
    // The text file reads back with either flag, so flag 1 allows the binary form without
    // requiring it.
    for (auto [name, flag] : {std::pair<const char *, long>{"a.txt", 0}, {"a.txt", 1}, {"a.pat", 1}}) {
        binbuf *c = binbuf_new();
        ASSERT_EQ(binbuf_read(c, name, path, flag), 0) << name;
        EXPECT_EQ(totext(c), "foo 1 2;\nbar \"x y\";\n") << name;
        freeobject(c);
    }
    put("bom.txt", "\xEF\xBB\xBFx 1;");
    ASSERT_EQ(binbuf_read(b, "bom.txt", path, 0), 0);
    EXPECT_EQ(totext(b), "x 1;\n");
    // Cleared first, so that a nonzero value afterwards must come from the failed read.
    vek_setlastfileerror(0);
    EXPECT_NE(binbuf_read(b, "missing.txt", path, 0), 0);
    EXPECT_NE(vek_lastfileerror(), 0);
}

TEST_F(BinbufFiles, NewFormatLooksAtTheFourthByteAndFastLoadUsesTheHook)
{
    settext(b, "#N vpatcher 1 2 3 4;");
    ASSERT_EQ(binbuf_write(b, "p.pat", path, 1), 0);
    // Eight bytes with an explicit length because of the zeros. Their fourth byte is 1 where the
    // written file has 0, and the flag comes out 0 for this one and 1 for p.pat.
    put("q.pat", std::string("\x02\x00\x00\x01pvek", 8));
    long flag = -1;
    ASSERT_EQ(bf_newformat("p.pat", path, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(bf_newformat("q.pat", path, &flag), 0);
    EXPECT_EQ(flag, 0);
    // A missing file returns 1 and posts its error once.
    EXPECT_EQ(bf_newformat("none.pat", path, &flag), 1);
    EXPECT_EQ(posts.count("none.pat: error -1 opening file"), 1u);

    EXPECT_EQ(bf_fastload("p.pat", path, 1, 0, nullptr), nullptr);
    static long calls;
    binbuf_set_patcherbuilder([](binbuf *x, long, const atom *) -> void * {
        // Adds 1 only if the loaded buffer holds patcher text, so the total of 1 shows both that
        // the hook ran once and that it was given the contents. The address of calls serves as a
        // result that is easy to recognise.
        calls += binbuf_chkload(x);
        return (void *)&calls;
    });
    EXPECT_EQ(bf_fastload("p.pat", path, 1, 0, nullptr), (void *)&calls);
    EXPECT_EQ(calls, 1);
    binbuf_set_patcherbuilder(nullptr);
}

// ---- atom buffers ----

std::string atombuf_string(atombuf *x)
{
    t_handle h = sysmem_newhandle(0);
    long len = -1;
    EXPECT_EQ(atombuf_totext_flags(x, h, &len, 3), 0);
    std::string s(*h, (size_t)len);
    sysmem_freehandle(h);
    return s;
}

TEST(Atombuf, ParsesAndPrintsBoxText)
{
    atombuf *x = nullptr;
    std::string many = "pack"; /* past the sizes of the small records */
    for (int i = 1; i <= 40; i++)
        many += " " + std::to_string(i);
    const std::string texts[] = {"metro 100", many, "set $1, 2 3; foo bar", "; r 1", "\"a b\" 1.5", ""};
    for (const std::string &t : texts) {
        // x starts null and later holds the buffer of the pass before; the call takes its address
        // so that it can create or replace the buffer.
        ASSERT_EQ(atombuf_text_flags(&x, t.c_str(), (long)t.size(), 3), 0);
        EXPECT_EQ(atombuf_string(x), t);
    }
    // Three characters of "a b c" are "a b", hence two atoms.
    ASSERT_EQ(atombuf_text(&x, "a b c", 3), 0); /* the length bounds the text */
    EXPECT_EQ(atombuf_count(x), 2);
    EXPECT_EQ(atom_getsym(atombuf_firstatom(x)), gensym("a"));
    atombuf_free(x);
    atombuf *empty = atombuf_new(0, nullptr);
    EXPECT_EQ(atombuf_count(empty), 0);
    EXPECT_EQ(atombuf_firstatom(empty), nullptr);
    atombuf_free(empty);
}

TEST(Atombuf, MiscBitsMarkSeparatorsAndOldReceivers)
{
    // Bit 1 marks text that starts with #N or #P. Bit 2 marks a comma or semicolon with something
    // after it, so "a b;" and ";" give 0 while "; a" gives 2. "#P a; b" has both, 1 + 2 = 3.
    struct Case {
        const char *text;
        long bits;
    } cases[] = {{"a b", 0}, {"a b;", 0}, {"a, b", 2}, {";", 0}, {"; a", 2}, {"#N vpatcher", 1}, {"#P a; b", 3}};
    for (const auto &c : cases) {
        atombuf *x = nullptr;
        ASSERT_EQ(atombuf_text(&x, c.text, (long)std::strlen(c.text)), 0);
        EXPECT_EQ(atombuf_misc(x), c.bits) << c.text;
        atombuf_free(x);
    }
}

TEST(Atombuf, EvalReachesTheReceiverOrTheNamedObjects)
{
    std::vector<std::string> log;
    textprobe *p = new_probe(&log);
    gensym("tp_ab")->thing = p;
    atombuf *x = nullptr;
    const char *t = "; tp_ab hello $1, 2";
    ASSERT_EQ(atombuf_text(&x, t, (long)std::strlen(t)), 0);
    atom arg;
    atom_setsym(&arg, gensym("there"));
    // Without a receiver, the atom after the leading semicolon names the object, and the argument
    // fills $1: "hello there", then "int 2".
    atombuf_eval(x, 1, &arg, nullptr);
    // With a receiver, tp_ab is the selector instead, and $1 reads as 0 because no arguments are
    // given.
    atombuf_eval(x, 0, nullptr, p);
    EXPECT_EQ(log, (std::vector<std::string>{"hello there", "int 2", "tp_ab hello 0", "int 2"}));
    gensym("tp_ab")->thing = nullptr;
    atombuf_free(x);
    object_free(p);
}

TEST(Atombuf, ReplacesDollarAndPoundArguments)
{
    atombuf *x = nullptr;
    const char *t = "f $1 #2 #1-x plain";
    ASSERT_EQ(atombuf_text(&x, t, (long)std::strlen(t)), 0);
    atom args[3];
    // Index 0 is the place of argument 0, so $1 and #1 take args[1] and #2 takes args[2].
    atom_setlong(args, 0);
    atom_setsym(args + 1, gensym("one"));
    atom_setlong(args + 2, 2);
    // Returns 1 if anything was replaced; y below, with only a plain symbol, gives 0. The dollar
    // is left for the next call.
    EXPECT_EQ(atombuf_replacepoundargs(x, 3, args), 1);
    EXPECT_EQ(atombuf_replaceargs(x, 3, args, '$', 1), 1);
    std::string s = atombuf_string(x);
    EXPECT_EQ(s.find('#'), std::string::npos) << s;
    EXPECT_EQ(s.find('$'), std::string::npos) << s;
    atom none;
    atom_setsym(&none, gensym("plain"));
    atombuf *y = atombuf_new(1, &none);
    EXPECT_EQ(atombuf_replacepoundargs(y, 3, args), 0);
    atombuf_free(y);
    atombuf_free(x);
}

} // namespace
