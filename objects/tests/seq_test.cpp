// seq: recording and playback in scheduler time (speeds, tempo, ticks,
// sysex, meta events, appending), its files (text and standard MIDI, the
// dialogs, atomic writes, damaged and truncated input), printing, dumping
// and editing of the sequence.
#include "objects/seq.h"
#include "objects/tests/seq_fixture.h"

#include <cstring>

#include <dirent.h>

namespace {

using namespace seqtest;
using objtest::Recorder;
using strings = std::vector<std::string>;

// send_at() and at() take absolute scheduler milliseconds, while events() lists times counted from
// the record message. The strings from r.take() start with the outlet number: 0 carries the MIDI
// bytes one int at a time, 1 the bang after the last event, 2 the meta messages.
class Seq : public SeqFixture {
protected:
    // Records each (time, bytes) into the box.
    void record(void *s, const std::vector<std::pair<double, std::vector<int>>> &events, double base = 1000)
    {
        // Time counts from this message and not from the first byte, so a gap before the first
        // event is kept: a byte sent at base + 200 gives an event at 200.
        send_at(base, s, "record");
        for (const auto &e : events)
            for (int b : e.second)
                send_at(base + e.first, s, "int " + std::to_string(b));
        // Stop falls on the time of the last listed event, so the list must be in time order and
        // hold at least one event: back() on an empty vector is undefined.
        send_at(base + events.back().first, s, "stop");
    }
};

TEST_F(Seq, RecordsAndPlaysBackInTime)
{
    void *s = box("seq");
    ASSERT_TRUE(s);
    Recorder &r = rec(s);
    record(s, {{0, {144, 60, 100}}, {500, {128, 60, 0}}});
    EXPECT_EQ(events(s), (strings{"0: 144 60 100", "500: 128 60 0"}));
    send_at(2000, s, "start");
    at(2000);
    EXPECT_EQ(r.take(), (strings{"0 int 144", "0 int 60", "0 int 100"})) << "the first event is at time 0";
    // The second event is due at 2000 + 500. Looking 0.1 ms earlier catches an event that comes
    // too soon, and the exact time one that comes late.
    at(2499.9);
    EXPECT_TRUE(r.take().empty());
    at(2500);
    EXPECT_EQ(r.take(), (strings{"0 int 128", "0 int 60", "0 int 0", "1 bang"}));
    EXPECT_EQ(objtest::hint(s, 1, 0), " MIDI Data In, Many Other Messages");
    EXPECT_EQ(objtest::hint(s, 2, 2), " MIDI Meta Messages When Playing");
}

TEST_F(Seq, StartSpeedScalesTheGaps)
{
    void *s = box("seq");
    Recorder &r = rec(s);
    record(s, {{200, {192, 1}}, {700, {192, 2}}});
    struct row {
        const char *start;
        double first, gap;
    };
    double t = 10000;
    // Speed 1024 is normal, so times are multiplied by 1024 / speed: 2048 turns 200 and 500 into
    // 100 and 250, 512 turns them into 400 and 1000. The wait before the first event is scaled
    // like the gap after it. 0 and bang both play at the recorded speed.
    for (const row &w : {row{"start 2048", 100, 250}, row{"start 512", 400, 1000}, row{"start 0", 200, 500},
                         row{"bang", 200, 500}}) {
        send_at(t, s, w.start);
        at(t + w.first - 0.5);
        EXPECT_TRUE(r.take().empty()) << w.start;
        at(t + w.first);
        EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 1"})) << w.start;
        at(t + w.first + w.gap - 0.5);
        EXPECT_TRUE(r.take().empty()) << w.start;
        at(t + w.first + w.gap);
        EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 2", "1 bang"})) << w.start;
        t += 10000;
    }
}

TEST_F(Seq, TempoChangeTakesEffectFromTheNextEvent)
{
    void *s = box("seq");
    Recorder &r = rec(s);
    record(s, {{0, {192, 1}}, {500, {192, 2}}, {1000, {192, 3}}});
    send_at(5000, s, "start");
    at(5000);
    r.take();
    // The clock for the event at 500 was set when the first event played, so it still fires at
    // 5500. The gap after it is stretched: 500 * 120 / 60 = 1000, which puts the third event at
    // 6500 instead of 6000.
    objtest::send(s, 0, "tempo 60");
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 60.0);
    at(5500);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 2"})) << "already set at the old tempo";
    at(6499);
    EXPECT_TRUE(r.take().empty());
    at(6500);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 3", "1 bang"}));
    objtest::send(s, 0, "tempo 0.5");
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 60.0) << "below 1 is ignored";
    objtest::send(s, 0, "tempo");
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 120.0) << "no value resets";
    objtest::send(s, 0, "sequencetempo 80");
    EXPECT_EQ(object_attr_getfloat(s, gensym("sequencetempo")), 120.0) << "not settable";
}

TEST_F(Seq, IncompleteSysexIsClosedOnStop)
{
    void *s = box("seq");
    PostCapture c;
    send_at(100, s, "record");
    for (const char *b : {"int 240", "int 1", "int 2"})
        send_at(110, s, b);
    // Stop finds the message still open and adds the 247 itself, so the stored event is whole. Its
    // time is when the bytes came, 110 - 100 = 10, not when stop did.
    send_at(120, s, "stop");
    EXPECT_TRUE(c.contains("incomplete sysex"));
    EXPECT_EQ(events(s), (strings{"10: 240 1 2 247"}));
    send_at(130, s, "record");
    send_at(130, s, "int 254");  // active sensing is not recorded
    // A float loses its fraction, so 144.9 is the status byte 144, and 316 becomes 316 - 256 = 60.
    // The second record has also replaced the sequence of the first.
    send_at(130, s, "float 144.9");
    send_at(130, s, "int 316");  // the low eight bits
    send_at(130, s, "int 1");
    send_at(140, s, "stop");
    EXPECT_EQ(events(s), (strings{"0: 144 60 1"}));
}

TEST_F(Seq, TicksDriveThePlayback)
{
    void *s = box("seq");
    Recorder &r = rec(s);
    record(s, {{0, {192, 1}}, {50, {192, 2}}});
    // A start of -1 hands the timing over to tick messages. The first tick has no earlier one to
    // measure from; each later one advances the position by 20.8333 sequence ms. The ticks at
    // 3120, 3140 and 3160 take it to 20.8, 41.7 and 62.5, so the event at 0 plays in the first of
    // these steps and the event at 50 in the third.
    send_at(1000, s, "start -1");
    at(3000);
    EXPECT_TRUE(r.take().empty()) << "nothing plays until ticks arrive";
    send_at(3100, s, "tick");
    at(3100);
    EXPECT_TRUE(r.take().empty()) << "the first tick only starts the count";
    send_at(3120, s, "tick");
    at(3200);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 1"}));
    send_at(3140, s, "tick");  // due 41.7: the next event at 50 waits
    at(3300);
    EXPECT_TRUE(r.take().empty());
    send_at(3160, s, "tick");
    at(3400);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 2", "1 bang"}));
    EXPECT_EQ(((vekobj::t_seq *)s)->lasttick, 3160);

    send_at(4000, s, "start");
    at(4000);
    r.take();
    send_at(4010, s, "start -1");  // the clock of the run before is still set for 4050
    at(4100);
    EXPECT_TRUE(r.take().empty()) << "tick mode waits for ticks";
}

// A box that, on the first byte it gets, sends the sequencer a message.
struct Meddler {
    // The object header has to come first, since the class system treats a Meddler pointer as an
    // object pointer. The test never sets bytes, so the count relies on object_alloc handing out
    // zeroed memory.
    object ob;
    void *seq;
    std::string message;
    long bytes;
};

TEST_F(Seq, PlaybackSurvivesChangesMadeByItsOwnOutput)
{
    // The static keeps the class after the first call. The unary plus turns the captureless lambda
    // into a plain function pointer, which can then be cast to method.
    static vekclass *c = [] {
        vekclass *k = class_new("vekmeddler", nullptr, nullptr, sizeof(Meddler), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method) + [](Meddler *m, t_atom_long) {
            // The count goes up before the message is sent, so bytes that arrive during the send
            // don't send it again. Otherwise start would restart itself without end.
            if (m->bytes++ == 0)
                objtest::send(m->seq, 0, m->message);
        }, "int", ATOM_LONG, 0);
        return k;
    }();
    write_file("other.txt", {'0', ' ', '1', '9', '2', ' ', '1', ';'});
    // Each message arrives while the sequencer is in the middle of sending the ten-byte event.
    // After clear, read and record the rest of it must be dropped, so one byte arrives. With
    // start, that byte is followed by a full second run: 1 + 10 + 2 = 13.
    for (const std::string &message : strings{"clear", "read " + file("other.txt"), "record", "start"}) {
        void *s = box("seq");
        record(s, {{0, {240, 1, 2, 3, 4, 5, 6, 7, 8, 247}}, {10, {192, 1}}});
        Meddler *m = (Meddler *)object_alloc(c);
        m->seq = s;
        // object_alloc runs no constructor, so the string is built in place here and has to be
        // destroyed by hand before object_free.
        new (&m->message) std::string(message);
        outlet_add(outlet_nth(s, 0), m);
        send_at(2000, s, "start");
        at(2100);
        EXPECT_EQ(m->bytes, message == "start" ? 13 : 1) << message << ": the step ends at the change";
        m->message.~basic_string();
        object_free(m);
    }
}

TEST_F(Seq, TickGapsAreClamped)
{
    void *s = box("seq");
    Recorder &r = rec(s);
    record(s, {{0, {192, 1}}, {10, {192, 2}}});
    send_at(1000, s, "start -1");
    send_at(1000, s, "tick");
    send_at(6000, s, "tick");  // a 5 s gap counts as 1250 ms
    // 1250 / 20.8333 makes one sequence ms last 60 scheduler ms, so the event at 10 is due 600 ms
    // after the tick. The odd numerator is 60 * 20.83333333; a plain 1250 over that rounded
    // divisor would give 60.0000000096, outside the tolerance of 1e-9.
    EXPECT_NEAR(((vekobj::t_seq *)s)->timescale, 1249.9999997999998 / 20.83333333, 1e-9);
    at(6000);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 1"}));
    at(6000 + 10 * 60 - 1);
    EXPECT_TRUE(r.take().empty());
    at(6000 + 10 * 60 + 1);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 2", "1 bang"}));
    send_at(7000, s, "start -1");
    send_at(7000, s, "tick");
    send_at(7000.5, s, "tick");  // under 2 ms counts as 2
    EXPECT_NEAR(((vekobj::t_seq *)s)->timescale, 2 / 20.83333333, 1e-12);
}

TEST_F(Seq, AppendContinuesAfterTheLastEvent)
{
    void *s = box("seq");
    record(s, {{0, {144, 60, 100}}, {300, {128, 60, 0}}});
    // The last event's time, 300, is the new zero, and the wait before the first new byte is added
    // to it: 300 + (9200 - 9000) = 500.
    send_at(9000, s, "append");
    send_at(9200, s, "int 192");
    send_at(9200, s, "int 7");
    send_at(9300, s, "stop");
    EXPECT_EQ(events(s), (strings{"0: 144 60 100", "300: 128 60 0", "500: 192 7"}));
    send_at(9400, s, "clear");
    EXPECT_TRUE(events(s).empty());
}

TEST_F(Seq, MetaEventsAndTheFileTempo)
{
    // meta() supplies an event without its delta time, so a 0 has to stand before each one. Where
    // a list of bytes ends in an extra 0, that is the delta time of the meta event added next.
    write_file("meta.mid",
               smf({[] {
                   std::vector<unsigned char> t = {0};
                   auto text = meta(1, {'h', 'e', 'l', 'l', 'o'});
                   t.insert(t.end(), text.begin(), text.end());
                   t.push_back(0);
                   // 0x07A120 is 500000 microseconds a beat, and 60000000 / 500000 = 120 beats a
                   // minute.
                   auto tempo = meta(81, {0x07, 0xA1, 0x20});
                   t.insert(t.end(), tempo.begin(), tempo.end());
                   t.insert(t.end(), {0, 0x90, 60, 64, 0});
                   auto key = meta(89, {0xFE, 0});
                   t.insert(t.end(), key.begin(), key.end());
                   // 0x83 0x60 is the variable-length form of 3 * 128 + 96 = 480 ticks, one beat
                   // at the division smf() writes when it is given none.
                   t.insert(t.end(), {0x83, 0x60, 0x80, 60, 0, 0});
                   // The two data bytes go out as one number, high byte first: 1 * 256 + 2 = 258.
                   auto num = meta(0, {0x01, 0x02});
                   t.insert(t.end(), num.begin(), num.end());
                   // The marker's length is written as 0x80 0x00, a two-byte form of zero, so the
                   // reader has to decode it as a variable-length number. The message then goes
                   // out with its name alone.
                   t.insert(t.end(), {0, 0xFF, 0x06, 0x80, 0x00, 0, 0xFF, 0x2F, 0x00});  // no data
                   return t;
               }()}));
    void *s = box("seq");
    Recorder &r = rec(s);
    objtest::send(s, 0, "tempo 90");
    objtest::send(s, 0, "read " + file("meta.mid"));
    EXPECT_EQ(object_attr_getfloat(s, gensym("sequencetempo")), 120.0);
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 120.0) << "the file's tempo";
    send_at(100, s, "start");
    at(100);
    // Events at the same time keep their order in the file. Key signature bytes go out unsigned,
    // so 0xFE shows as 254 and not as -2.
    EXPECT_EQ(r.take(), (strings{"2 meta text hello", "2 meta tempo 120.", "0 int 144", "0 int 60", "0 int 64",
                                 "2 meta keysignature 254 0"}));
    at(600);
    EXPECT_EQ(r.take(), (strings{"0 int 128", "0 int 60", "0 int 0", "2 meta sequencenumber 258", "2 meta marker",
                                 "1 bang"}))
        << "480 ticks at 120 beats per minute: 500 ms; a three-byte end of track sends nothing";
}

TEST_F(Seq, FileTempoEventsRetimeThePlaybackUnlessOverridden)
{
    auto track = [](std::vector<unsigned char> usec) {
        std::vector<unsigned char> t = {0};
        auto tempo = meta(81, usec);
        t.insert(t.end(), tempo.begin(), tempo.end());
        t.insert(t.end(), {0, 0xC0, 1, 0x83, 0x60, 0xC0, 2, 0, 0xFF, 0x2F, 0});
        return t;
    };
    write_file("slow.mid", smf({track({0x0F, 0x42, 0x40})}));  // 1,000,000 us: 60 bpm
    write_file("plain.mid", smf({{0, 0xC0, 1, 0, 0xFF, 0x2F, 0}}));
    void *s = box("seq");
    objtest::send(s, 0, "read " + file("slow.mid"));
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 60.0);
    EXPECT_EQ(events(s)[2], "1000: 192 2") << "480 ticks at 60 bpm";
    objtest::send(s, 0, "overridetempo 1");
    // With overridetempo on, the tempo set here holds even after the file's tempo event plays, so
    // the gap of 1000 ms shrinks to 1000 * 60 / 120 = 500. The tempo event is still sent from
    // outlet 2, with its own 60.
    objtest::send(s, 0, "tempo 120");
    Recorder &r = rec(s);
    send_at(100, s, "start");
    at(100);
    EXPECT_EQ(r.take(), (strings{"2 meta tempo 60.", "0 int 192", "0 int 1"}));
    at(599);
    EXPECT_TRUE(r.take().empty()) << "twice the file's tempo";
    at(600);
    EXPECT_EQ(r.take(), (strings{"0 int 192", "0 int 2", "1 bang"}));
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 120.0) << "overridden";
    objtest::send(s, 0, "read " + file("plain.mid"));
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 120.0);
    EXPECT_EQ(object_attr_getfloat(s, gensym("sequencetempo")), 120.0);
}

// The meta message of one box is still whole after a box on another
// scheduler played a meta event in the middle of its delivery.
struct Probe {
    object ob;
    void *other;
    void *othersched;
    std::vector<std::string> *log;
    const char *again;  // read into `other` and play it by ticks, on its own scheduler
};

TEST_F(Seq, EveryBoxBuildsItsOwnMetaMessage)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekmetaprobe", nullptr, nullptr, sizeof(Probe), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method) + [](Probe *p, symbol *, long argc, atom *argv) {
            if (p->other) {
                void *o = p->other;
                // other is cleared before the nested playback starts. When it is the very box
                // being heard, the new meta message comes back to this same probe, which must then
                // only log it.
                p->other = nullptr;
                if (p->again) {
                    // The first tick starts the count and the second plays the event at 0 inside
                    // the call, so the box's scheduler need not be run from within its own
                    // delivery.
                    for (const std::string &m : {std::string("read ") + p->again, std::string("start -1"),
                                                 std::string("tick"), std::string("tick")})
                        objtest::send(o, 0, m);
                } else {
                    objtest::send(o, 0, "start");
                    scheduler_run(p->othersched, 1);
                }
            }
            // The arguments are read only after the nested playback has ended. If both deliveries
            // shared one buffer, the outer one would find the inner text here and the log would
            // hold "second" twice.
            p->log->push_back(argc > 1 ? atom_getsym(argv + 1)->name : "");
        }, "meta", ATOM_GIMME, 0);
        return k;
    }();
    auto textfile = [](const char *text) {
        std::vector<unsigned char> t = {0};
        auto m = meta(1, std::vector<unsigned char>(text, text + std::strlen(text)));
        t.insert(t.end(), m.begin(), m.end());
        t.insert(t.end(), {0, 0xFF, 0x2F, 0});
        return smf({t});
    };
    write_file("a.mid", textfile("first"));
    write_file("b.mid", textfile("second"));
    void *othersched = scheduler_new();
    scheduler_is_run_by_pluginterface(othersched);
    scheduler_settime(othersched, 1);
    // make_patcher stores othersched with the patcher and make_in builds b inside it, which puts
    // the two boxes on separate schedulers.
    standin::Patcher *otherpatcher = standin::make_patcher(othersched);
    void *a = box("seq " + file("a.mid"));
    void *b = standin::make_in(otherpatcher, "seq " + file("b.mid"));
    ASSERT_TRUE(a && b);
    std::vector<std::string> log;
    Probe *pa = (Probe *)object_alloc(c), *pb = (Probe *)object_alloc(c);
    pa->other = b;
    pa->othersched = othersched;
    pa->log = pb->log = &log;
    outlet_add(outlet_nth(a, 2), pa);
    outlet_add(outlet_nth(b, 2), pb);
    send_at(10, a, "start");
    at(10);
    EXPECT_EQ(log, (strings{"second", "first"}));

    // the same box, made to play again by the delivery of its meta message
    log.clear();
    std::string again = file("b.mid");
    // The first round left other null, so it is set again. pa->again only points into the local
    // string, which has to stay alive until the playback is over.
    pa->other = a;
    pa->again = again.c_str();
    send_at(20, a, "start");
    at(20);
    EXPECT_EQ(log, (strings{"second", "first"}));
    object_free(b);
    object_free(pa);
    object_free(pb);
    standin::free_patcher(otherpatcher);
    object_free(othersched);
}

TEST_F(Seq, LegacyCreatorMakesTheSameBox)
{
    void *s = typedmess(g_vek_qnewobj, gensym("seq"), 0, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(object_classname(s), gensym("seq"));
    EXPECT_EQ(outlet_count(s), 3);
    object_free(s);
    PostCapture c;
    void *missing = box("seq nosuchfile-for-seq.mid");
    EXPECT_TRUE(missing) << "the box is made anyway";
    EXPECT_TRUE(c.contains("could not locate nosuchfile-for-seq.mid", POST_KIND_ERROR));
}

// ---- files ----

TEST_F(Seq, TextFileRoundTrip)
{
    void *s = box("seq");
    // 500.75 comes back as 500: the text form holds whole milliseconds and drops the fraction,
    // where rounding would give 501.
    record(s, {{0, {144, 60, 100}}, {500.75, {128, 60, 0}}, {600, {192, 5}}, {700, {240, 1, 2, 3, 247}}});
    PostCapture c;
    objtest::send(s, 0, "write " + file("take.txt"));
    EXPECT_TRUE(c.contains("writing: " + file("take.txt")));
    EXPECT_EQ(read_file("take.txt"), "0 144 60 100;\n500 128 60 0;\n600 192 5;\n700 240 1 2 3 247;\n");
    objtest::send(s, 0, "clear");
    // A tempo other than the default is set first, so that the 120 at the end proves that the read
    // reset it.
    objtest::send(s, 0, "tempo 90");
    objtest::send(s, 0, "read " + file("take.txt"));
    EXPECT_TRUE(c.contains("reading take.txt")) << "the name the search path found";
    EXPECT_EQ(events(s), (strings{"0: 144 60 100", "500: 128 60 0", "600: 192 5", "700: 240 1 2 3 247"}));
    EXPECT_EQ(object_attr_getfloat(s, gensym("tempo")), 120.0);
}

TEST_F(Seq, TruncatedTextFileKeepsTheOldSequence)
{
    void *s = box("seq");
    record(s, {{0, {192, 9}}});
    // The last event lacks its third byte and the closing semicolon. The whole text is refused for
    // that, although its first line is sound.
    std::string cut = "0 144 60 100;\n500 128 60";
    write_file("cut.txt", std::vector<unsigned char>(cut.begin(), cut.end()));
    PostCapture c;
    objtest::send(s, 0, "read " + file("cut.txt"));
    EXPECT_TRUE(c.contains("bad MIDI file (truncated)", POST_KIND_ERROR));
    EXPECT_TRUE(c.contains("cut.txt: read failed", POST_KIND_ERROR)) << "says the read failed";
    EXPECT_EQ(events(s), (strings{"0: 192 9"}));
}

TEST_F(Seq, MidiFileWriteAddsTheSuffixAndReadsBack)
{
    void *s = box("seq");
    record(s, {{0, {144, 60, 100}}, {500, {128, 60, 0}}, {750, {240, 1, 2, 247}}});
    objtest::send(s, 0, "write " + file("song"));
    std::string bytes = read_file("song.mid");
    // The header chunk is 14 bytes, with the format in bytes 8 and 9 and the track count in 10 and
    // 11, high byte first. The size is asserted before bytes are indexed.
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), "MThd");
    EXPECT_EQ(bytes[9], 0) << "format 0";
    void *t = box("seq " + file("song.mid"));
    EXPECT_EQ(events(t), (strings{"0: 144 60 100", "500: 128 60 0", "750: 240 1 2 247", "750: 255 47 0"}))
        << "meta events are kept, the end of track included";
    objtest::send(s, 0, "write " + file("other.MIDI"));
    EXPECT_FALSE(read_file("other.MIDI").empty()) << "a MIDI suffix is kept";
}

TEST_F(Seq, MultiTrackFilesKeepTheirTracksWithTheFlag)
{
    // 0x60 is 96 ticks, so the second track's event falls on 96 * 500 / 480 = 100 ms at the
    // default tempo of 120. Each track's end is stored as an event, which is why 255 47 0 appears
    // twice.
    write_file("two.mid", smf({{0, 0xC0, 1, 0, 0xFF, 0x2F, 0}, {0x60, 0xC1, 2, 0, 0xFF, 0x2F, 0}}));
    void *s = box("seq " + file("two.mid"));
    ASSERT_EQ(events(s), (strings{"0: 192 1", "0: 255 47 0", "100: 193 2", "100: 255 47 0"}));
    // The 1 after the name keeps the tracks apart and gives format 1; without it the events go
    // into a single track.
    objtest::send(s, 0, "write " + file("kept.mid") + " 1");
    objtest::send(s, 0, "write " + file("merged.mid"));
    std::string kept = read_file("kept.mid"), merged = read_file("merged.mid");
    ASSERT_GE(kept.size(), 12u);
    ASSERT_GE(merged.size(), 12u);
    EXPECT_EQ(kept[9], 1);
    EXPECT_EQ(kept[11], 2) << "two tracks";
    EXPECT_EQ(merged[11], 1);
}

TEST_F(Seq, WritesReplaceFilesWholeAndReportFailures)
{
    void *s = box("seq");
    record(s, {{0, {192, 1}}});
    write_file("take.txt", {'o', 'l', 'd'});
    objtest::send(s, 0, "write " + file("take.txt"));
    EXPECT_EQ(read_file("take.txt"), "0 192 1;\n");
    std::vector<std::string> names;
    DIR *d = opendir(dir_.c_str());
    while (struct dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(names, strings{"take.txt"}) << "no temporary file is left behind";
    PostCapture c;
    objtest::send(s, 0, "write " + dir_ + "/no/such/folder/take.txt");
    EXPECT_TRUE(c.contains(dir_ + "/no/such/folder/take.txt: can't create", POST_KIND_ERROR));
    // The error names take.mid, so the suffix is already added when creating the file fails.
    objtest::send(s, 0, "write " + dir_ + "/no/such/folder/take");
    EXPECT_TRUE(c.contains(dir_ + "/no/such/folder/take.mid: can't create", POST_KIND_ERROR));
    objtest::send(s, 0, "write " + std::string(600, 'x'));
    EXPECT_TRUE(c.contains("write: file name longer than 511 characters", POST_KIND_ERROR));
}

TEST_F(Seq, DamagedMidiFilesAreReadAsFarAsTheyAreSound)
{
    void *s = box("seq");
    struct row {
        const char *name;
        std::vector<unsigned char> bytes;
        const char *fault;
        strings events;
    };
    // The 14-byte file header and the 8-byte chunk header come first, so byte 21 is the low byte
    // of the track length and the track starts at byte 22. It holds 9 bytes, not 40.
    std::vector<unsigned char> cut = smf({{0, 0xC0, 1, 0x10, 0xC0, 2, 0x10, 0xC0, 3}});
    cut[21] = 40;  // the chunk claims more bytes than the file holds
    // A fault is reported at the byte where the faulty item begins, and the events before it are
    // kept. In data.mid the note-on starts at byte 23 and has a status byte as its second data
    // byte, so reading stops there and the sound program change after it is not picked up. In
    // cut.mid only the length is wrong, so all three events are read, 16 * 500 / 480 = 16.6667 ms
    // apart.
    const std::vector<row> rows = {
        {"cut.mid", cut, "chunk runs past the end of the file at byte 14",
         {"0: 192 1", "16.6667: 192 2", "33.3333: 192 3"}},
        {"running.mid", smf({{0, 60, 64, 0, 0xFF, 0x2F, 0}}), "running status without a status byte at byte 23", {}},
        {"vlq.mid", smf({{0, 0xC0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 2}}),
         "variable-length number longer than four bytes at byte 25", {"0: 192 1"}},
        {"meta.mid", smf({{0, 0xC0, 1, 0, 0xFF, 0x01, 0x7F, 'a'}}),
         "meta event runs past the end of its track at byte 26", {"0: 192 1"}},
        {"data.mid", smf({{0, 0x90, 60, 0x90, 0, 0xC0, 1}}), "status byte in place of a data byte at byte 23", {}},
    };
    for (const row &w : rows) {
        write_file(w.name, w.bytes);
        PostCapture c;
        objtest::send(s, 0, "read " + file(w.name));
        EXPECT_TRUE(c.contains(std::string(w.name) + ": damaged MIDI file (" + w.fault + "), read as far as it is sound",
                               POST_KIND_ERROR))
            << w.name;
        // One box reads the files in turn, so an empty list also shows that the events of the row
        // before are gone.
        EXPECT_EQ(events(s), w.events) << w.name;
    }
}

TEST_F(Seq, RefusedMidiFilesKeepTheOldSequence)
{
    void *s = box("seq");
    record(s, {{0, {192, 9}}});
    std::vector<unsigned char> header = smf({{0, 0xC0, 1}});
    // Byte 7 is the low byte of the header length, which is 6 in a standard MIDI file. Unlike
    // damage inside a track, a bad header makes the read refuse the file.
    header[7] = 2;
    write_file("header.mid", header);
    PostCapture c;
    objtest::send(s, 0, "read " + file("header.mid"));
    EXPECT_TRUE(c.contains("header.mid: bad header length", POST_KIND_ERROR));
    EXPECT_TRUE(c.contains("header.mid: can't open", POST_KIND_ERROR));
    EXPECT_EQ(events(s), strings{"0: 192 9"});
    objtest::send(s, 0, "read " + file("absent.mid"));
    EXPECT_TRUE(c.contains("could not locate " + file("absent.mid"), POST_KIND_ERROR));
    EXPECT_EQ(events(s), strings{"0: 192 9"});
}

TEST_F(Seq, DialogsChooseTheFile)
{
    // A local class can't have static data members, so the prepared answers are held in statics
    // inside functions. An empty chosen() plays the part of a user who cancels, reported by a
    // nonzero result.
    struct Dialogs {
        static std::string &chosen()
        {
            static std::string s;
            return s;
        }
        static t_fourcc &type()
        {
            static t_fourcc t;
            return t;
        }
        static short open(char *name, short *path, t_fourcc *type, const t_fourcc *, long)
        {
            if (chosen().empty())
                return 1;
            strncpy_zero(name, chosen().c_str(), VEK_FILENAME_MAX);
            *path = 0;
            *type = Dialogs::type();
            return 0;
        }
        static short save(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count, t_fourcc sel)
        {
            EXPECT_EQ(count, 2);
            EXPECT_EQ(types[0], sel) << "MIDI preselected";
            EXPECT_STREQ(name, "Untitled.mid");
            return open(name, path, type, types, count);
        }
    };
    t_midiobj_ui ui = {};
    ui.open_dialog = Dialogs::open;
    ui.saveas_dialog = Dialogs::save;
    midiobj_set_ui(&ui);
    void *s = box("seq");
    record(s, {{0, {192, 1}}});
    Dialogs::chosen() = file("chosen.txt");
    Dialogs::type() = VEK_FOURCC('T', 'E', 'X', 'T');
    objtest::send(s, 0, "write");
    EXPECT_EQ(read_file("chosen.txt"), "0 192 1;\n");
    objtest::send(s, 0, "clear");
    objtest::send(s, 0, "read");
    EXPECT_EQ(events(s), strings{"0: 192 1"});
    Dialogs::chosen().clear();
    objtest::send(s, 0, "clear");
    objtest::send(s, 0, "read");
    EXPECT_TRUE(events(s).empty()) << "a cancelled dialog does nothing";
    // ui is local to this test, so it is taken away before the test ends. The write and read that
    // follow have no dialog to ask; nothing is compared, they only have to return.
    midiobj_set_ui(nullptr);
    objtest::send(s, 0, "write");
    objtest::send(s, 0, "read");
}

struct Editor {
    object ob;
    // The text is kept outside the object because inserttext frees the editor before the test
    // looks at it.
    static std::string &text()
    {
        static std::string t;
        return t;
    }
};

TEST_F(Seq, DumpShowsTheFileBytes)
{
    static vekclass *c = [] {
        // The lambda can't capture k, so it finds the class by name; class_register has run by the
        // time a jed is made.
        vekclass *k = class_new("jed", (method) + [](void *) { return object_alloc(class_findbyname(gensym("nobox"), gensym("jed"))); },
                                nullptr, sizeof(Editor), nullptr, ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Editor *e, const char *text, symbol *encoding) {
            Editor::text() = std::string(text) + "|" + encoding->name;
            object_free(e);
        }, "inserttext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
    std::vector<unsigned char> bytes = smf({{0, 0xFF, 0x2F, 0}});
    write_file("d.mid", bytes);
    t_midiobj_ui ui = {};
    ui.open_dialog = [](char *name, short *path, t_fourcc *, const t_fourcc *, long) -> short {
        std::string full = std::string(name);
        EXPECT_TRUE(full.size() > 0) << "proposes the file name";
        *path = 0;
        return 0;
    };
    midiobj_set_ui(&ui);
    void *s = box("seq " + file("d.mid"));
    objtest::send(s, 0, "dump");
    // Dump shows the file and not the events: 26 bytes in decimal, eight to a line, with a space
    // after each. 1 224 is the division, 1 * 256 + 224 = 480.
    EXPECT_EQ(Editor::text(), "77 84 104 100 0 0 0 6 \n0 0 0 1 1 224 77 84 \n114 107 0 0 0 4 0 255 \n47 0 |utf-8");
    midiobj_set_ui(nullptr);
}

// ---- printing and editing ----

TEST_F(Seq, PrintSummarisesTheFirstSixteenEvents)
{
    void *s = box("seq");
    PostCapture c;
    objtest::send(s, 0, "print");
    EXPECT_TRUE(c.contains("no sequence"));
    send_at(100, s, "record");
    for (int i = 0; i < 20; i++)
        for (int b : {144, 60 + i, 100})
            send_at(100 + i * 10, s, "int " + std::to_string(b));
    objtest::send(s, 0, "stop");
    c.clear();
    objtest::send(s, 0, "print");
    std::vector<std::string> lines;
    for (const PostedLine &l : c.lines())
        lines.push_back(l.text);
    // One heading, 16 events and the dots make 18. The assertion ends the test before a shorter
    // list could be indexed past its end.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "midiseq:");
    EXPECT_EQ(lines[1], "(0) 144 60 100");
    EXPECT_EQ(lines[16], "(150) 144 75 100");
    EXPECT_EQ(lines[17], "...");
}

TEST_F(Seq, PrintShowsEveryKindOfEvent)
{
    std::vector<unsigned char> t = {0};
    auto text = meta(1, {'x'});
    t.insert(t.end(), text.begin(), text.end());
    // This event has no closing F7, so the message stays open and the F7 event after it counts as
    // its continuation. That one does end in F7, which leaves the next F7 event nothing to
    // continue.
    t.insert(t.end(), {0, 0xF0, 5, 1, 2, 3, 4, 5});               // open system exclusive
    t.insert(t.end(), {0, 0xF7, 4, 6, 7, 8, 0xF7});               // its continuation
    t.insert(t.end(), {0, 0xF7, 4, 1, 2, 3, 4});                  // an end marker with none open
    // The length 19 covers 18 data bytes and the closing F7. Print shows 240 and the first 15 data
    // bytes, 16 in all, then dots and the last byte.
    t.insert(t.end(), {0, 0xF0, 19});                             // 20 bytes ending in 247
    for (int i = 1; i <= 18; i++)
        t.push_back((unsigned char)i);
    t.push_back(0xF7);
    t.insert(t.end(), {0, 0x90, 60, 64, 0, 0xC0, 5, 0, 0xFF, 0x2F, 0});
    write_file("kinds.mid", smf({t}));
    void *s = box("seq " + file("kinds.mid"));
    PostCapture c;
    objtest::send(s, 0, "print");
    std::vector<std::string> lines;
    for (const PostedLine &l : c.lines())
        lines.push_back(l.text);
    EXPECT_EQ(lines, (strings{"midiseq:", "(0) -> meta event", "(0) -> sysex start -> 240 1 2 3 4 5 ",
                              "(0) -> 247 6 7 8 247 ", "(0) -> erroneous sysex end marker",
                              "(0) -> sysex start -> 240 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ... 247",
                              "(0) 144 60 64", "(0) 192 5", "(0) -> meta event"}));
    send_at(100, s, "record");
    // 248 is stored as an event of its own, and print shows its byte in hex: 248 is 0xF8.
    send_at(105, s, "int 248");
    objtest::send(s, 0, "stop");
    c.clear();
    objtest::send(s, 0, "print");
    EXPECT_TRUE(c.contains("(5) -> unknown event f8"));
}

TEST_F(Seq, DelayAddeventdelayAndHook)
{
    void *s = box("seq");
    PostCapture c;
    objtest::send(s, 0, "delay 10");
    objtest::send(s, 0, "addeventdelay 10.");
    EXPECT_EQ(c.count("empty"), 2u);
    record(s, {{40, {192, 1}}, {90, {192, 2}}});
    EXPECT_EQ(events(s), (strings{"40: 192 1", "90: 192 2"}));
    objtest::send(s, 0, "delay -5");
    EXPECT_TRUE(c.contains("cannot set delay before time 0", POST_KIND_WARNING));
    // delay gives the first event this time and moves the rest by the same amount: 40 to 100 is a
    // shift of 60, so 90 becomes 150. addeventdelay adds its value to the times instead.
    objtest::send(s, 0, "delay 100");
    EXPECT_EQ(events(s), (strings{"100: 192 1", "150: 192 2"}));
    // 100 - 200 would put the first event at -100, so no event moves: the 25.5 that follows is
    // added to 100 and 150.
    objtest::send(s, 0, "addeventdelay -200.");
    EXPECT_TRUE(c.contains("first event delayed before time 0", POST_KIND_WARNING));
    objtest::send(s, 0, "addeventdelay 25.5");
    EXPECT_EQ(events(s), (strings{"125.5: 192 1", "175.5: 192 2"}));
    ((vekobj::t_seq *)s)->due = 40;
    // hook multiplies the event times, and due is scaled with them, 40 * 2 = 80, so the playback
    // position keeps its place among the events.
    objtest::send(s, 0, "hook 2.");
    EXPECT_EQ(events(s), (strings{"251: 192 1", "351: 192 2"}));
    EXPECT_EQ(((vekobj::t_seq *)s)->due, 80);
}

// ---- the file check ----

TEST(MidiFileCheck, NamesTheFirstFault)
{
    // result is -1 for a file that is refused, 1 for one that is damaged further in, and 0 for one
    // without a fault, in which case why is empty.
    struct row {
        std::vector<unsigned char> bytes;
        long result;
        std::string why;
    };
    std::vector<unsigned char> smpte = smf({{0, 0xC0, 1}});
    // A negative high byte marks a division in frames a second: 0xE7 is 231 - 256 = -25. The low
    // byte is the number of ticks in a frame, which must not be 0.
    smpte[12] = 0xE7;  // -25 frames per second
    smpte[13] = 40;
    std::vector<unsigned char> badsmpte = smpte;
    badsmpte[13] = 0;
    // The second row is one byte short of a 14-byte header. Track bytes start at 22: a lone 0x81
    // is an unfinished delta time and is reported there, while a complete delta time of 0 with no
    // event after it is reported at 23.
    const std::vector<row> rows = {
        {{}, -1, "not a standard MIDI file"},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0}, -1, "not a standard MIDI file"},
        {smf({{0, 0xC0, 1}}, 0), -1, "bad time division"},
        {badsmpte, -1, "bad time division"},
        {smpte, 0, ""},
        {smf({{0, 0xC0, 1, 0, 0xFF, 0x2F, 0, 0x55}}), 0, ""},  // bytes after the end of track are not read
        {smf({{0, 0x90}}), 1, "event runs past the end of its track at byte 23"},
        {smf({{0x81}}), 1, "track ends inside a delta time at byte 22"},
        {smf({{0}}), 1, "track ends after a delta time at byte 23"},
        {smf({{0, 0xF1, 1}}), 1, "status byte that no track event starts with at byte 23"},
        {smf({{0, 0xF0, 5, 1}}), 1, "system-exclusive event runs past the end of its track at byte 23"},
        {[] {
             // 14 + 8 + 3 = 25 bytes come before the two added ones, which are too few for an
             // 8-byte chunk header.
             auto f = smf({{0, 0xC0, 1}});
             f.insert(f.end(), {'M', 'T'});
             return f;
         }(),
         1, "file ends inside a chunk header at byte 25"},
    };
    for (size_t i = 0; i < rows.size(); i++) {
        // Starting from a text that no row expects shows that the check also empties why when it
        // finds no fault.
        std::string why = "unset";
        EXPECT_EQ(vekobj::midifile_check(rows[i].bytes.data(), (long)rows[i].bytes.size(), &why), rows[i].result)
            << "row " << i;
        EXPECT_EQ(why, rows[i].why) << "row " << i;
        // the event store reads every one of them without harm
        t_jmidifile *m = jmidifile_new();
        jmidifile_readbytes(m, rows[i].bytes.data(), (long)rows[i].bytes.size());
        object_free(m);
    }
}

} // namespace
