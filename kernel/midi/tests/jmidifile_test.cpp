// The MIDI event store: byte assembly, standard MIDI files through the tempo
// map, the time edits, the message interface and damaged files.
#include "tests/support/logcapture.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds a copy of one stored event, so a list taken before an edit or a second read can still be
// compared afterwards.
struct Ev {
    double time;
    std::vector<int> bytes;
};

std::vector<Ev> events(t_jmidifile *m)
{
    std::vector<Ev> out;
    t_jmidievent e;
    // The index runs until jmidifile_getevent returns non-zero, which it does for the first index
    // past the end, so an empty store gives an empty vector.
    for (long i = 0; jmidifile_getevent(m, i, &e) == 0; i++)
        out.push_back({e.time, std::vector<int>(e.bytes, e.bytes + e.count)});
    return out;
}

void feed(t_jmidifile *m, double time, std::initializer_list<int> bytes)
{
    // All bytes of one call carry the same time. Status and data go in one at a time, so the store
    // has to find the event boundaries itself.
    for (int b : bytes) {
        t_jmidibyte x{time, b};
        jmidifile_addbyte(m, &x);
    }
}

std::string filebytes(t_jmidifile *m, long flag)
{
    // The handle starts with no bytes and is filled by the writer. The text is copied out with the
    // reported size before the handle is freed, and flag picks the file format: 0 for format 0
    // with one track, 1 for format 1.
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    EXPECT_EQ(jmidifile_writebytes(m, flag, h, &size), 0);
    std::string s(*h, (size_t)size);
    sysmem_freehandle(h);
    return s;
}

// A format-1 file: tempo track (120 bpm, then 60 bpm at beat 2), one note track.
std::string two_track_file()
{
    // Delta times are variable-length numbers of seven bits a byte: 0x87 0x40 is 7 * 128 + 64 =
    // 960 ticks, and 0x83 0x60 is 3 * 128 + 96 = 480. The first 960 ticks last 2 * 500 ms, the
    // next 480 last 1000 ms at the slower tempo, so tick 1440 falls at 2000 ms. The tempo change
    // sits in the other track, so the reader must apply it across tracks.
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0, /* 480 ticks a quarter */
        'M', 'T', 'r', 'k', 0, 0, 0, 19,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       /* 500000 us */
        0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, /* at 960: 1000000 us */
        0x00, 0xFF, 0x2F, 0x00,
        'M', 'T', 'r', 'k', 0, 0, 0, 22,
        0x00, 0x90, 0x3C, 0x64,      /* 0 ms */
        0x87, 0x40, 0x3C, 0x00,      /* running status, tick 960 = 1000 ms */
        0x83, 0x60, 0xC0, 0x05,      /* tick 1440 = 2000 ms */
        0x00, 0xF0, 0x03, 0x01, 0x02, 0xF7,
        0x00, 0xFF, 0x2F, 0x00,
    };
    // The explicit size is needed because the data holds zero bytes; a plain C string would end
    // right after "MThd".
    return std::string((const char *)bytes, sizeof bytes);
}

class Jmidifile : public ::testing::Test {
protected:
    void SetUp() override { m = jmidifile_new(); }
    void TearDown() override { object_free(m); }
    t_jmidifile *m = nullptr;
};

TEST_F(Jmidifile, AssemblesBytesWithRunningStatusSysexAndRealtime)
{
    LogCapture logs;
    // The pair 62, 90 has no status byte of its own and takes over the 0x90 before it, which makes
    // two note events from five bytes.
    feed(m, 0, {0x90, 60, 100, 62, 90});
    feed(m, 10, {0xF0, 1, 0xF8, 2, 0xF7});
    // A program change has one data byte, so 5 completes the first event and 6 alone makes the
    // second by running status.
    feed(m, 20, {0xC0, 5, 6});
    // Only 0xF6 is a whole message here. The 0xF7 ends a sysex that was never begun and 0xF4 (244)
    // is undefined; both are logged and store nothing, which leaves the total at seven.
    feed(m, 30, {0xF6, 0xF7, 0xF4});
    std::vector<Ev> got = events(m);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].bytes, (std::vector<int>{0x90, 60, 100}));
    EXPECT_EQ(got[1].bytes, (std::vector<int>{0x90, 62, 90}));
    EXPECT_EQ(got[2].bytes, (std::vector<int>{0xF8})); /* complete before the sysex around it */
    EXPECT_EQ(got[3].bytes, (std::vector<int>{0xF0, 1, 2, 0xF7}));
    EXPECT_EQ(got[3].time, 10); /* the sysex keeps its start time */
    EXPECT_EQ(got[4].bytes, (std::vector<int>{0xC0, 5}));
    EXPECT_EQ(got[5].bytes, (std::vector<int>{0xC0, 6}));
    EXPECT_EQ(got[6].bytes, (std::vector<int>{0xF6}));
    jmidifile_clear(m);
    EXPECT_EQ(jmidifile_getnumevents(m), 0);
    // After the clear there is no status for a lone data byte to run on, so it is logged and
    // dropped.
    feed(m, 0, {60});
    EXPECT_TRUE(logs.contains("jmidifile_addbytes: end sysex without start"));
    EXPECT_TRUE(logs.contains("unknown status byte 244"));
    EXPECT_TRUE(logs.contains("jmidifile_addbytes: status byte should be first"));
    EXPECT_EQ(jmidifile_getnumevents(m), 0);
}

TEST_F(Jmidifile, KeepsTimeOrderForLateArrivals)
{
    // The event at 10 arrives second but must sort first. The two at 50 share a time and must stay
    // in order of arrival, so key 3 goes behind key 1.
    feed(m, 50, {0x90, 1, 1});
    feed(m, 10, {0x90, 2, 1});
    feed(m, 50, {0x90, 3, 1});
    std::vector<Ev> got = events(m);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bytes[1], 2);
    EXPECT_EQ(got[1].bytes[1], 1);
    EXPECT_EQ(got[2].bytes[1], 3);
}

TEST_F(Jmidifile, ReadsThroughTheTempoMapAndMergesTracks)
{
    std::string file = two_track_file();
    // Starts at a value no tempo has, so the check for 0 below shows that a failed search still
    // writes its result.
    double bpm = -1;
    ASSERT_EQ(jmidifile_readbytes(m, (const unsigned char *)file.data(), (long)file.size()), 0);
    EXPECT_EQ(jmidifile_getfirsttempoevent(m, &bpm), -1); /* meta events were not kept */
    EXPECT_EQ(bpm, 0);
    std::vector<Ev> got = events(m);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_DOUBLE_EQ(got[1].time, 1000);
    EXPECT_EQ(got[1].bytes, (std::vector<int>{0x90, 0x3C, 0}));
    EXPECT_DOUBLE_EQ(got[2].time, 2000);
    EXPECT_EQ(got[3].bytes, (std::vector<int>{0xF0, 1, 2, 0xF7}));

    jmidifile_includemeta(m, 1);
    // A read replaces what the store held: the four events from before plus the four meta events
    // give eight, where appending would give twelve.
    ASSERT_EQ(jmidifile_readbytes(m, (const unsigned char *)file.data(), (long)file.size()), 0);
    ASSERT_EQ(jmidifile_getfirsttempoevent(m, &bpm), 0);
    // 500000 microseconds a quarter is 60000000 / 500000 = 120 beats a minute, the tempo at time 0
    // and not the later one.
    EXPECT_DOUBLE_EQ(bpm, 120);
    got = events(m);
    ASSERT_EQ(got.size(), 8u); /* two tempo events and two ends of track */
    EXPECT_EQ(got[0].bytes, (std::vector<int>{0xFF, 0x51, 3, 0x07, 0xA1, 0x20}));
}

TEST_F(Jmidifile, WrittenFilesReadBackAtTheirTimes)
{
    std::string file = two_track_file();
    jmidifile_includemeta(m, 1);
    ASSERT_EQ(jmidifile_readbytes(m, (const unsigned char *)file.data(), (long)file.size()), 0);
    // This time lies between the events at 1000 and 2000 ms and need not fall on a whole tick of
    // the written file, which is why times are compared with a tolerance below while bytes must
    // match exactly.
    feed(m, 1500.3, {0x80, 10, 0});
    std::vector<Ev> before = events(m);
    for (long flag : {0L, 1L}) {
        std::string out = filebytes(m, flag);
        // The first 14 bytes are the whole header: format 0 with one track or format 1 with two,
        // then 0x03C0 = 960 ticks a quarter. The strings are built with explicit lengths because
        // of their zero bytes.
        EXPECT_EQ(out.substr(0, 14), std::string("MThd\0\0\0\6\0", 9) + (flag ? "\x01" : std::string("\0", 1)) +
                                          (flag ? std::string("\0\2", 2) : std::string("\0\1", 2)) + "\x03\xC0");
        t_jmidifile *back = jmidifile_new();
        jmidifile_includemeta(back, 1);
        ASSERT_EQ(jmidifile_readbytes(back, (const unsigned char *)out.data(), (long)out.size()), 0);
        std::vector<Ev> after = events(back);
        std::vector<Ev> b2, a2; /* compare without the ends of track, which are rewritten */
        for (auto &e : before)
            if (!(e.bytes[0] == 0xFF && e.bytes[1] == 0x2F))
                b2.push_back(e);
        for (auto &e : after)
            if (!(e.bytes[0] == 0xFF && e.bytes[1] == 0x2F))
                a2.push_back(e);
        ASSERT_EQ(a2.size(), b2.size()) << flag;
        for (size_t i = 0; i < a2.size(); i++) {
            EXPECT_NEAR(a2[i].time, b2[i].time, 1.0) << i;
            EXPECT_EQ(a2[i].bytes, b2[i].bytes) << i;
        }
        object_free(back);
    }
}

// An escaped event shaped like a channel message but carrying a status byte
// in its data must go out as an escape again: written plainly, the reader
// would end the event at that byte and lose the rest of the track.
TEST_F(Jmidifile, EscapedChannelShapesStayEscaped)
{
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 17,
        0x00, 0xF7, 0x03, 0x90, 0x80, 0x40, /* escape: note-on with a status byte as its key */
        0x60, 0x90, 0x3C, 0x64,
        0x60, 0x80, 0x3C, 0x00,
        0x00, 0xFF, 0x2F, 0x00,
    };
    ASSERT_EQ(jmidifile_readbytes(m, bytes, (long)sizeof bytes), 0);
    std::vector<Ev> before = events(m);
    ASSERT_EQ(before.size(), 3u);
    // The store keeps only the three payload bytes; the 0xF7 and the length in front of them are
    // gone. The writer therefore has to recognise from the bytes alone that this is no plain
    // note-on.
    EXPECT_EQ(before[0].bytes, (std::vector<int>{0x90, 0x80, 0x40}));
    std::string out = filebytes(m, 0);
    t_jmidifile *back = jmidifile_new();
    ASSERT_EQ(jmidifile_readbytes(back, (const unsigned char *)out.data(), (long)out.size()), 0);
    std::vector<Ev> after = events(back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++)
        EXPECT_EQ(after[i].bytes, before[i].bytes) << i;
    object_free(back);
}

TEST_F(Jmidifile, TimeEditsRefuseWhatTheyCannotDo)
{
    EXPECT_EQ(jmidifile_setinitialdelay(m, 10), -1); /* empty */
    EXPECT_EQ(jmidifile_delayevents(m, 10), -1);
    feed(m, 100, {0x90, 1, 1});
    feed(m, 300, {0x90, 2, 1});
    EXPECT_EQ(jmidifile_setinitialdelay(m, -1), -1);
    // The whole sequence shifts so that its first event lands at 50: 100 becomes 50 and 300
    // becomes 250, the gap staying 200.
    EXPECT_EQ(jmidifile_setinitialdelay(m, 50), 0);
    EXPECT_EQ(events(m)[1].time, 250);
    EXPECT_EQ(jmidifile_delayevents(m, 0), -1);
    // Moving by -60 would put the first event at -10, so the call is refused and nothing moves.
    // Moving by -50 brings it exactly to 0, which is allowed, and leaves the second at 200 for the
    // scaling to double.
    EXPECT_EQ(jmidifile_delayevents(m, -60), -1);
    EXPECT_EQ(jmidifile_delayevents(m, -50), 0);
    EXPECT_EQ(events(m)[0].time, 0);
    EXPECT_EQ(jmidifile_scaleevents(m, 2), 0);
    EXPECT_EQ(events(m)[1].time, 400);
    EXPECT_EQ(jmidifile_scaleevents(m, -1), -1);
}

TEST_F(Jmidifile, AnswersItsMessagesByName)
{
    // Made by class name, the way other code reaches the class without its C functions, and
    // separate from the fixture's own store.
    t_jmidifile *o = (t_jmidifile *)object_new_typed(gensym("nobox"), gensym("jmidifile"), 0, nullptr);
    ASSERT_NE(o, nullptr);
    t_jmidibyte b{5, 0x90};
    object_method(o, gensym("addbyte"), &b);
    // The same record is reused with a new byte and the unchanged time 5, so the three calls build
    // one note-on.
    b.byte = 60;
    object_method(o, gensym("addbyte"), &b);
    b.byte = 1;
    object_method(o, gensym("addbyte"), &b);
    EXPECT_EQ((long)object_method(o, gensym("getnumevents")), 1);
    t_jmidievent e;
    EXPECT_EQ((long)object_method(o, gensym("getevent"), (void *)0L, &e), 0);
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ((long)object_method(o, gensym("getevent"), (void *)1L, &e), -1);
    // The delay goes by address, not by value. The single event moves from 5 to 20.
    double ms = 20;
    EXPECT_EQ((long)object_method(o, gensym("setinitialdelay"), &ms), 0);
    jmidifile_getevent(o, 0, &e);
    EXPECT_EQ(e.time, 20);
    double bpm = 1;
    EXPECT_EQ((long)object_method(o, gensym("getfirsttempoevent"), &bpm), -1);
    object_method(o, gensym("clear"));
    EXPECT_EQ(jmidifile_getnumevents(o), 0);
    object_free(o);
}

TEST_F(Jmidifile, DamagedFilesNeverCrash)
{
    std::string file = two_track_file();
    jmidifile_includemeta(m, 1);
    // Tries each length from 0 to one byte short of the whole file. The results are ignored, since
    // some cuts may still read; what counts is that the reader stays inside the given length.
    for (size_t cut = 0; cut < file.size(); cut++)
        jmidifile_readbytes(m, (const unsigned char *)file.data(), (long)cut);
    // A fixed seed makes the 2000 damaged files the same in each run, so a failure can be
    // repeated. The unsigned arithmetic wraps by definition.
    unsigned seed = 7;
    for (int round = 0; round < 2000; round++) {
        std::string bad = file;
        for (int k = 0; k < 3; k++) {
            seed = seed * 1103515245 + 12345;
            // Position and new value come from different bits of the seed. Two of the three
            // changes may hit the same place, so a round damages at most three bytes.
            bad[(seed >> 8) % bad.size()] = (char)(seed >> 16);
        }
        jmidifile_readbytes(m, (const unsigned char *)bad.data(), (long)bad.size());
        // Whatever the damaged read left in the store must also be writable, in format 0 and
        // format 1 by turns; filebytes expects the writer to succeed.
        filebytes(m, round & 1);
    }
    EXPECT_EQ(jmidifile_readbytes(m, (const unsigned char *)"MThd", 4), -1);
    std::string zero_division = file;
    // Bytes 12 and 13 hold the ticks a quarter. Zero leaves no way to turn ticks into time, so the
    // file must be refused.
    zero_division[12] = zero_division[13] = 0;
    EXPECT_EQ(jmidifile_readbytes(m, (const unsigned char *)zero_division.data(), (long)zero_division.size()), -1);
}

TEST_F(Jmidifile, ReadsAndWritesFilesByPath)
{
    vektest::TempFolder temp("vek-midi");
    short path = path_new_from_folder(temp.root().c_str());
    feed(m, 0, {0x90, 60, 100});
    feed(m, 500, {0x80, 60, 0});
    ASSERT_EQ(jmidifile_write(m, "t.mid", path, 0), 0);
    t_jmidifile *back = jmidifile_new();
    // Reads through the message by name while the file was written through the C function, so both
    // ways must agree on the name and folder arguments.
    ASSERT_EQ((long)object_method(back, gensym("read"), "t.mid", (void *)(long)path), 0);
    std::vector<Ev> got = events(back);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1].time, 500, 1);
    EXPECT_EQ(jmidifile_read(back, "missing.mid", path), -1);
    object_free(back);
}

} // namespace
