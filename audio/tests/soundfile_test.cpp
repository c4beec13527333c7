// Opening and reading sound files: the formats and their ids, headerless
// files, the file information of sndfile_info, instrument data and
// markers, and reading floats across channel counts and the end.
#include "audio/rawaudioformat.h"
#include "audio/tests/soundfixtures.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <unistd.h>

using namespace audiotest;

namespace {

// Runs from -50/64 to 49/64 in steps of 1/64, which 16-bit, 24-bit and float samples hold exactly.
// Channels past the first are negated, so swapped channels show: frame 100 is -0.78125 on channel
// 0 and 0.78125 on channel 1.
float ramp(int i, int c) { return (float)((i % 100) - 50) / 64.0f * (c ? -1.0f : 1.0f); }
// The left repeats every 8 frames between 0.25 and 0.359375 and the right is constant, so a mix, a
// swap and a wrong frame each give other values.
float stereo(int i, int c) { return c == 0 ? 0.25f + (float)(i % 8) / 64.0f : -0.5f; }

std::string bytes_file(const vektest::TempFolder &dir, const std::string &name, const std::vector<uint8_t> &b)
{
    std::string path = dir.path(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone opens the path.
    std::ofstream(path, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
    return path;
}

TEST(SoundFile, FormatsMadeAtTestTimeReportTheirDescriptionAndId)
{
    vektest::TempFolder dir;
    // frames counts per channel, and bits is what the object must report: 16 for the Vorbis row,
    // although that format stores no sample width. The float AIFF still has the id AIFF.
    struct Case {
        const char *name;
        int format, channels, rate, frames;
        long bits;
        t_fourcc id;
    } cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, 16, VEK_FOURCC('W', 'A', 'V', 'E')},
        {"a.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 48000, 777, 24, VEK_FOURCC('A', 'I', 'F', 'F')},
        {"b.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 22050, 300, 32, VEK_FOURCC('A', 'I', 'F', 'F')},
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 96000, 4096, 16, VEK_FOURCC('F', 'L', 'A', 'C')},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 10000, 16, VEK_FOURCC('O', 'g', 'g', 'S')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = make_sound(dir, c.name, c.format, c.channels, c.rate, c.frames, ramp);
        SoundFileObject sf;
        ASSERT_EQ(sf.open(path), 0);
        unsigned long long length = 0;
        sf.msg("getlength64", &length);
        EXPECT_EQ(sf.msg("getsr"), c.rate);
        EXPECT_EQ(length, (unsigned long long)c.frames);
        EXPECT_EQ(sf.msg("getbitspersample"), c.bits);
        EXPECT_EQ(sf.msg("getchannelcount"), c.channels);
        EXPECT_EQ((t_fourcc)sf.msg("getformat"), c.id);
    }
    // every suffix of the kind is registered
    for (const char *s : {".wav", ".aif", ".aiff", ".flac", ".ogg", ".data", ".raw"})
        EXPECT_NE(fileformat_suffixtotype(gensym(s)), 0u) << s;
}

// A path id that is no folder of the path table (the default path, a
// collective's volume) is read whole into memory and opened from there.
TEST(SoundFile, AFileOutsideTheFolderTableOpensFromMemory)
{
    vektest::TempFolder dir;
    make_sound(dir, "mem.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 3000, ramp);
    short before = path_getdefault();
    // The open below passes path id 0 and a bare name, so the file is found through this default
    // folder.
    path_setdefault(path_new_from_folder(dir.root().c_str()), 0);
    SoundFileObject sf;
    ASSERT_EQ(sf.msg("open", 0L, "mem.flac", 0L, 0L), 0);
    // The default path is put back before anything is read, so the length and samples below must
    // come from what the open already holds.
    path_setdefault(before, 0);
    unsigned long long length = 0;
    sf.msg("getlength64", &length);
    EXPECT_EQ(length, 3000u);
    EXPECT_EQ((t_fourcc)sf.msg("getformat"), VEK_FOURCC('F', 'L', 'A', 'C'));
    float f[2];
    sf.msg("readfloats", f, 100ULL, 1ULL, 2L);
    // f[1] is channel 1 of frame 100, 50/64 = 0.78125.
    EXPECT_NEAR(f[1], ramp(100, 1), 1e-6);
}

TEST(SoundFile, DamagedAndForeignFilesFailToOpen)
{
    vektest::TempFolder dir;
    std::string good = make_sound(dir, "good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 500, ramp);
    std::string bytes = vektest::read_file(good);
    SoundFileObject sf;
    // 0 leaves an empty file, 7 stops inside the RIFF size field and 30 inside the format chunk.
    for (size_t cut : {(size_t)0, (size_t)7, (size_t)30})
        EXPECT_EQ(sf.open(dir.file("cut" + std::to_string(cut) + ".wav", bytes.substr(0, cut))), -1) << cut;
    EXPECT_EQ(sf.open(dir.file("text.wav", "not a sound file at all, only words")), -1);
    // a FLAC file that does not say how long it is: refused, as no frame
    // count can be trusted
    std::string flac = vektest::read_file(make_sound(dir, "f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
                                                     500, ramp));
    // The frame count of a FLAC stream is 36 bits long: the low half of byte 21 and bytes 22 to
    // 25. The high half of byte 21 belongs to the sample width and is kept. A count of zero means
    // unknown.
    flac[21] = (char)(flac[21] & 0xf0);
    for (int i = 22; i < 26; i++)
        flac[(size_t)i] = 0;
    EXPECT_EQ(sf.open(dir.file("nolength.flac", flac)), -1);
    // These are the bytes of the good file, so the suffix alone is the cause of the refusal.
    EXPECT_EQ(sf.open(dir.file("sound.txt", bytes)), -1) << "a suffix no format claims";
    EXPECT_EQ(sf.open(dir.path("missing.wav")), -1);
    // After the failed opens the object must report an empty state, not values of a file it turned
    // down.
    EXPECT_EQ(sf.msg("getchannelcount"), 0);
    EXPECT_EQ(sf.msg("getlength"), 0);
}

// A pipe would hold the opening until something wrote to it: it is refused,
// as a folder is, with the name and what it is said; nothing waits.
TEST(SoundFile, APipeOrAFolderIsRefusedByWhatItIsWithoutWaiting)
{
    vektest::TempFolder dir;
    SoundFileObject sf;
    // Both names end in .wav, so the suffix cannot be the reason for the refusal.
    for (const std::string &file : {dir.fifo("pipe.wav"), dir.folder("folder.wav")}) {
        SCOPED_TRACE(file);
        const bool pipe = file == dir.path("pipe.wav");
        PostCapture posts;
        // The open runs on a thread of its own, so one that blocks is reported after 3 seconds and
        // does not hang the test.
        auto run = std::async(std::launch::async, [&] { return sf.open(file); });
        if (run.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits on the pipe";
            // Opening the writing end releases a reader blocked in its open. O_NONBLOCK keeps this
            // call from waiting in turn: with no reader there it fails, and fd is negative.
            int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); /* lets it go */
            run.wait();
            if (fd >= 0)
                ::close(fd);
        }
        EXPECT_EQ(run.get(), -1);
        // Compared with pipe, so the message must appear for the pipe and must be absent for the
        // folder.
        EXPECT_EQ(posts.contains(file + ": a named pipe, not a regular file"), pipe)
            << ::testing::PrintToString(posts.texts());
    }
}

TEST(SoundFile, HeaderlessFilesTakeTheirDescriptionAndAreBounded)
{
    vektest::TempFolder dir;
    std::string thousand = bytes_file(dir, "a.raw", std::vector<uint8_t>(1000, 1));
    // One byte to skip and three 16-bit samples.
    std::string seven = bytes_file(dir, "b.data", {0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc});
    SoundFileObject sf;
    auto length = [&] {
        unsigned long long n = 0;
        sf.msg("getlength64", &n);
        return n;
    };
    t_jsoundfile_rwraw_data d{44100, 2, gensym("int16"), 1, 0, 0, nullptr};
    ASSERT_EQ(sf.openraw(thousand, &d), 0);
    // 1000 bytes / (2 channels * 2 bytes) = 250 frames.
    EXPECT_EQ(length(), 250u);
    EXPECT_EQ((t_fourcc)sf.msg("getformat"), VEK_FOURCC('D', 'A', 'T', 'A'));
    // A frame count in the description limits the length to less than the file holds.
    d.frames = 100;
    ASSERT_EQ(sf.openraw(thousand, &d), 0);
    EXPECT_EQ(length(), 100u);

    t_jsoundfile_rwraw_data mono{8000, 1, gensym("int16"), 0, 0, 1, nullptr};
    ASSERT_EQ(sf.openraw(seven, &mono), 0);
    // (7 - 1) / 2 = 3 samples after the offset of 1.
    EXPECT_EQ(length(), 3u);
    EXPECT_EQ(sf.msg("getsr"), 8000);
    // The 9s show that the zero past the end is written and not left over.
    float got[4] = {9, 9, 9, 9};
    sf.msg("readfloats", got, 0ULL, 4ULL, 1L);
    EXPECT_FLOAT_EQ(got[0], (float)0x1234 / 32768.0f) << "big-endian from the offset";
    // 0x9abc has its top bit set, so as a signed sample it is -25924, about -0.791.
    EXPECT_FLOAT_EQ(got[2], (float)(int16_t)0x9abc / 32768.0f);
    EXPECT_EQ(got[3], 0.0f) << "past the end";

    // Each row breaks one limit: the offset is 1001 in a file of 1000 bytes, and 1441 channels * 4
    // bytes = 5764 is just over 5760.
    struct Bad {
        const char *why;
        t_jsoundfile_rwraw_data d;
    } bad[] = {
        {"no channels", {44100, 0, gensym("int16"), 0, 0, 0, nullptr}},
        {"offset past the end", {44100, 1, gensym("int16"), 0, 0, 1001, nullptr}},
        {"a frame over 5760 bytes", {44100, 1441, gensym("float32"), 0, 0, 0, nullptr}},
    };
    for (Bad &b : bad)
        EXPECT_EQ(sf.openraw(thousand, &b.d), -1) << b.why;
    // 1440 * 4 = 5760 is the widest frame taken. The file is shorter than one such frame and still
    // opens.
    t_jsoundfile_rwraw_data widest{44100, 1440, gensym("float32"), 0, 0, 0, nullptr};
    EXPECT_EQ(sf.openraw(thousand, &widest), 0) << "a frame of exactly 5760 bytes";
}

TEST(SoundFile, TheHeaderlessReaderReadsPastTheEndAsZeros)
{
    std::vector<uint8_t> b;
    for (int i = 0; i < 20; i++) {
        // Twenty big-endian 16-bit samples with the values 1 to 20.
        b.push_back(0);
        b.push_back((uint8_t)(i + 1));
    }
    vekaudio::Q31RawAudioFormat format;
    std::unique_ptr<vekaudio::AudioFormatReader> r(
        format.createReaderFor(vekaudio::ByteSource::fromMemory(b.data(), (int64_t)b.size())));
    ASSERT_TRUE(r);
    // The bytes carry no header, so the test sets the width and the length on the reader before it
    // reads.
    r->bitsPerSample = 16;
    r->lengthInSamples = 20;
    std::vector<int> out(10, -1);
    int *ch[] = {out.data()};
    // Ten samples from position 16 of 20: four exist, and the other six must come out as zeros
    // over the -1 fill.
    ASSERT_TRUE(r->readSamples(ch, 1, 0, 16, 10));
    // Sample 16 has the value 17, and it sits in the top 16 bits of the 32-bit integer.
    EXPECT_EQ(out[0], 17 << 16);
    EXPECT_EQ(out[3], 20 << 16);
    for (int i = 4; i < 10; i++)
        EXPECT_EQ(out[(size_t)i], 0) << i;
    EXPECT_EQ(format.createWriterForFloat(1, 44100, 1, 20, 0, false), nullptr);
}

TEST(SoundFile, SndfileInfoDescribesAFileOrLeavesTheRecord)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "info.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1234, ramp);
    std::string name;
    short folder = folder_of(path, name);
    t_sndfile_info info;
    // The fill makes each field that the call leaves alone recognizable as 0x55555555.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(sndfile_info(name.c_str(), folder, 0, &info), 0);
    EXPECT_EQ(info.sr, 44100);
    EXPECT_EQ(info.samplesize, 2);
    EXPECT_EQ(info.framesize, 4);
    // length counts the samples of both channels: 1234 * 2 = 2468.
    EXPECT_EQ(info.length, 1234 * 2);
    EXPECT_EQ(info.frames, info.length / 4);
    EXPECT_EQ(info.channels, 2);
    EXPECT_STREQ(info.name, "info.wav");
    EXPECT_EQ(info.unchanged, 0x55555555);

    t_sndfile_info untouched;
    // A failed call must leave the caller's record as it was, whether the type is given or 0.
    std::memset(&untouched, 0x55, sizeof untouched);
    EXPECT_NE(sndfile_info("missing.wav", folder, 0, &untouched), 0);
    EXPECT_NE(sndfile_info("missing.wav", folder, VEK_FOURCC('W', 'A', 'V', 'E'), &untouched), 0);
    EXPECT_EQ(untouched.sr, 0x55555555);
    EXPECT_EQ(sndfile_writeheader(), -1);
}

TEST(SoundFile, AiffInstrumentDataAndMarkersAfterEvenAndOddNames)
{
    vektest::TempFolder dir;
    // The INST layout of AIFF: base note, detune, low and high note, low and high velocity as
    // bytes, then seven 16-bit values: gain, and for the sustain and release loops a mode, a start
    // and an end. That makes 6 + 14 = 20 bytes.
    std::vector<uint8_t> inst = {60, (uint8_t)-12, 10, 100, 1, 127};
    for (int v : {-6, 1, 1, 2, 0, 3, 4})
        for (uint8_t byte : be16(v))
            inst.push_back(byte);
    Aiff aiff(1, std::vector<int16_t>(100, 1000));
    // AIFF stores a name as a length byte and its text, padded to an even size: "ab" takes 4
    // bytes, "odd" 4 and "" 2. A reader that misjudges the padding loses every marker after it.
    aiff.chunk("MARK", mark_chunk({{1, 10, "ab"}, {2, 20, "odd"}, {3, 30, ""}, {4, 40, "x"}}));
    aiff.chunk("INST", inst);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(aiff.write(dir, "inst.aif")), 0);
    EXPECT_EQ(sf.msg("getdetune"), -12);
    EXPECT_EQ(sf.msg("getbasepitch"), 60);
    EXPECT_EQ(sf.msg("gethighpitch"), 100);
    EXPECT_EQ(sf.msg("getgain"), -6);
    // The loop ends are marker ids as the chunk stores them, so 1 is expected here and not that
    // marker's position, 10.
    EXPECT_EQ(sf.msg("getsustainloopstart"), 1);
    EXPECT_EQ(sf.msg("getreleaseloopend"), 4);
    for (auto [id, pos] : {std::pair<long, long>{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 0}})
        EXPECT_EQ(sf.msg("searchmarkers", id), pos) << id;

    // instrument values stay from the last file that had them
    std::string wav = make_sound(dir, "plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 10, ramp);
    ASSERT_EQ(sf.open(wav), 0);
    EXPECT_EQ(sf.msg("getdetune"), -12);
    // Unlike the instrument values, markers do not outlive their file: id 1 was at 10 before.
    EXPECT_EQ(sf.msg("searchmarkers", 1L), 0);
}

TEST(SoundFile, MarkerAndInstrumentWalksStayInsideTheirChunks)
{
    vektest::TempFolder dir;
    // The second row announces a name of 200 bytes and holds one; the third has one byte of a
    // two-byte count.
    struct Case {
        const char *why;
        std::vector<uint8_t> mark;
    } cases[] = {
        {"a count above the markers held", mark_chunk({{1, 10, "ab"}}, 30000)},
        {"a name running past the chunk", {0, 2, 0, 1, 0, 0, 0, 10, 200, 'a'}},
        {"a chunk shorter than its count", {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Aiff aiff(1, std::vector<int16_t>(50, 5));
        // INST gets 3 of its 20 bytes, so its reader meets a short chunk as well.
        aiff.chunk("MARK", c.mark).chunk("INST", {1, 2, 3});
        SoundFileObject sf;
        ASSERT_EQ(sf.open(aiff.write(dir, "m.aif")), 0);
        // The answer is not checked, as the damaged chunks may or may not yield id 2. Id 9 is in
        // none of them, so the search after it has to walk to the end and return 0.
        sf.msg("searchmarkers", 2L);
        EXPECT_EQ(sf.msg("searchmarkers", 9L), 0);
    }
    // a chunk size past the end of the file
    Aiff aiff(1, std::vector<int16_t>(50, 5));
    aiff.chunk("MARK", mark_chunk({{7, 3, "abc"}}));
    std::vector<uint8_t> size = be32(0x7fffff00);
    // MARK is the last chunk, so its size field starts 4 bytes before its body, counted back from
    // the end. The body is 12 bytes (count 2, id 2, position 4, name 4), which puts the field 16
    // bytes from the end.
    std::copy(size.begin(), size.end(), aiff.bytes.end() - (long)mark_chunk({{7, 3, "abc"}}).size() - 4);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(aiff.write(dir, "long.aif")), 0);
    // The marker itself lies within the file, so it is still found in spite of the false size.
    EXPECT_EQ(sf.msg("searchmarkers", 7L), 3);
}

TEST(SoundFile, ReadFloatsMixesOrRepeatsChannelsAndReadsZerosPastTheEnd)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "s.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 200, stereo);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(path), 0);
    std::vector<float> one(10), four(40);
    sf.msg("readfloats", one.data(), 5ULL, 10ULL, 1L);
    sf.msg("readfloats", four.data(), 5ULL, 10ULL, 4L);
    for (int i = 0; i < 10; i++) {
        float l = stereo(5 + i, 0), r = stereo(5 + i, 1);
        // One channel is the mean of both: frame 5 gives (0.328125 - 0.5) / 2 = -0.0859375.
        EXPECT_FLOAT_EQ(one[(size_t)i], (l + r) / 2) << i;
        EXPECT_FLOAT_EQ(four[(size_t)i * 4], l);
        // Channels past the file's last repeat it, so 1, 2 and 3 all carry the right.
        for (int c = 1; c < 4; c++)
            EXPECT_FLOAT_EQ(four[(size_t)i * 4 + c], r);
    }
    std::vector<float> tail(200, 9.0f);
    // Frames 190 to 199 exist, which fills 20 floats; tail[18] is the left of frame 199, and the
    // remaining 180 must be zeros over the 9s.
    sf.msg("readfloats", tail.data(), 190ULL, 100ULL, 2L);
    EXPECT_FLOAT_EQ(tail[18], stereo(199, 0));
    for (size_t i = 20; i < 200; i++)
        ASSERT_EQ(tail[i], 0.0f) << i;
}

TEST(SoundFile, ReadCallbackFillsTheRequestAndReportsAFailedRead)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 100, stereo);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(path), 0);
    std::vector<float> buf(20);
    t_asyncfile_params p{};
    p.buffer = (char *)buf.data();
    p.position = 50;
    p.count = 10;
    // The buffer's 20 floats are 10 frames of 2 channels, the number passed in this field.
    p.unused1 = 2;
    p.result = 99;
    EXPECT_EQ(sf.msg("readcallback", &p), 0);
    EXPECT_EQ(p.donecount, 10);
    EXPECT_EQ(p.result, 0);
    EXPECT_NEAR(buf[0], stereo(50, 0), 1e-6);

    sf.msg("close");
    // The message returns 0 even when the read fails, so a caller has to look at result. donecount
    // still holds 10 from the first read and must be set back to 0.
    p.result = 99;
    EXPECT_EQ(sf.msg("readcallback", &p), 0);
    EXPECT_EQ(p.result, -1) << "nothing was read";
    EXPECT_EQ(p.donecount, 0);
}

TEST(SoundFile, ClmTextIsHandedOutOnlyWhenTheFileHasIt)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "w.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 64, ramp);
    SoundFileObject sf;
    char *text = (char *)1;
    EXPECT_EQ(sf.msg("getclmstring", &text), -1) << "no file";
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(sf.open(path), 0);
    // Reset to non-null, so the null below must come from this call and not from the one before.
    text = (char *)1;
    EXPECT_EQ(sf.msg("getclmstring", &text), -1);
    EXPECT_EQ(text, nullptr);

    std::string bytes = vektest::read_file(path);
    // A RIFF chunk: the id, the size 10 with its low byte first, and nine characters with a
    // terminator. The size is even, so no padding byte follows.
    std::string clm = std::string("clm ") + std::string("\x0a\0\0\0", 4) + "<!>wt 256" + std::string(1, '\0');
    bytes += clm;
    // The RIFF size leaves out the first 8 bytes and has to be written again after the append, or
    // the new chunk would lie outside the size that the file declares.
    uint32_t riff = (uint32_t)bytes.size() - 8;
    std::memcpy(&bytes[4], &riff, 4);
    ASSERT_EQ(sf.open(dir.file("clm.wav", bytes)), 0);
    ASSERT_EQ(sf.msg("getclmstring", &text), 0);
    EXPECT_STREQ(text, "<!>wt 256");
    sysmem_freeptr(text);
}

} // namespace
