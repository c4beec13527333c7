// Writing sound files: the conversion of floats to samples, dither, the
// headerless writer, the writer kept open, loop rewriting, and that no
// failure replaces or deletes the file being written.
#include "audio/jsoundfile_internal.h"
#include "audio/tests/soundfixtures.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>

using namespace audiotest;

namespace {

const t_fourcc kWave = VEK_FOURCC('W', 'A', 'V', 'E');
const t_fourcc kAiff = VEK_FOURCC('A', 'I', 'F', 'F');
const t_fourcc kFlac = VEK_FOURCC('F', 'L', 'A', 'C');

// Runs from 1/1024 to 1000/1024 and is never 0, so no frame can pass for silence. Channel 1 is the
// negative of channel 0.
float ramp(int i, int c) { return (float)(i % 1000 + 1) / 1024.0f * (c ? -1.0f : 1.0f); }

std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> out;
    DIR *d = opendir(folder.c_str());
    // A folder that can't be opened gives an empty list, since the loop then ends at once.
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            out.push_back(e->d_name);
    if (d)
        closedir(d);
    // readdir returns names in no set order; sorting lets the tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Names the file to write with "open" (which answers -1 for a new file).
void name_file(const SoundFileObject &sf, const std::string &path, t_fourcc format)
{
    sf.open(path);
    sf.msg("format", (unsigned long)format);
}

TEST(SoundWrite, FloatsBecomeFullRangeSamplesRoundedAsAsked)
{
    vektest::TempFolder dir;
    const float in[] = {0.5f, -1.0f, -5.0f, 1.0f, 2.0f, 0.0f};
    // 0.5 scaled by 2147483647 is 1073741823.5. Quantization 0 rounds it up to 1073741824, while 1
    // cuts the fraction off.
    struct Case {
        long quantization;
        int half;
    } cases[] = {{0, 1073741824}, {1, 1073741823}};
    for (const Case &c : cases) {
        SoundFileObject sf;
        std::string path = dir.path("q" + std::to_string(c.quantization) + ".wav");
        name_file(sf, path, kWave);
        sf.sr(44100);
        object_attr_setlong(sf.get(), gensym("quantization"), c.quantization);
        ASSERT_EQ(sf.msg("writefloats", in, 6ULL, 1L, 32L, 0L), 0);
        std::vector<int> got = read_ints(path);
        ASSERT_EQ(got.size(), 6u);
        EXPECT_EQ(got[0], c.half);
        EXPECT_EQ(got[1], -2147483647);
        EXPECT_EQ(got[2], -2147483647) << "never -2147483648";
        EXPECT_EQ(got[3], 2147483647);
        EXPECT_EQ(got[4], 2147483647);
        EXPECT_EQ(got[5], 0);
    }
    // bits 0 write 24-bit samples; AIFF takes the float flag
    SoundFileObject sf;
    name_file(sf, dir.path("z.wav"), kWave);
    // The count is in frames: 3 frames of 2 channels use up the six floats.
    ASSERT_EQ(sf.msg("writefloats", in, 3ULL, 2L, 0L, 0L), 0);
    SF_INFO info;
    read_sound(dir.path("z.wav"), &info);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    EXPECT_EQ(info.frames, 3);
    name_file(sf, dir.path("f.aif"), kAiff);
    ASSERT_EQ(sf.msg("writefloats", in, 6ULL, 1L, 32L, 1L), 0);
    std::vector<float> f = read_sound(dir.path("f.aif"), &info);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // The integer cases above clip this same -5 to full scale; a float file keeps it.
    EXPECT_EQ(f[2], -5.0f) << "floats as they are";
}

TEST(SoundWrite, AnUnknownFormatIsRefusedAndTheOldFileStaysWhole)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "keep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 100, ramp);
    // The whole file is kept as bytes, so that even a changed header would show in the comparison
    // at the end.
    std::string before = vektest::read_file(path);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(path), 0);
    sf.msg("format", (unsigned long)VEK_FOURCC('Z', 'Z', 'Z', 'Z'));
    PostCapture posts;
    float data[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(sf.msg("preparetowrite", 1L, 16L, 0L), -1);
    // The refused prepare must leave no writer open.
    EXPECT_EQ(sf.msg("writestatus"), 0);
    EXPECT_EQ(sf.msg("writefloats", data, 4ULL, 1L, 16L, 0L), -1);
    EXPECT_TRUE(posts.contains("jsoundfile_writefloats: bogus format specified"));
    sf.msg("format", (unsigned long)kFlac);
    // The format is known this time and only the sample size is refused, so the failure comes for
    // a different reason than the one above. The old file must survive both.
    EXPECT_EQ(sf.msg("writefloats", data, 4ULL, 1L, 32L, 0L), -1) << "FLAC holds no 32-bit samples";
    EXPECT_EQ(vektest::read_file(path), before);
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"keep.wav"}) << "no temporary left";
}

TEST(SoundWrite, AKeptWriterReplacesTheFileOnlyWhenItFinishes)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "w.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 10, ramp);
    std::string before = vektest::read_file(path);
    SoundFileObject sf;
    ASSERT_EQ(sf.open(path), 0);
    sf.sr(48000);
    ASSERT_EQ(sf.msg("preparetowrite", 2L, 16L, 0L), 0);
    EXPECT_EQ(sf.msg("writestatus"), 1);
    EXPECT_EQ(sf.msg("writeformatcanloop"), 1);
    EXPECT_EQ(vektest::read_file(path), before) << "the old file is there while writing";
    std::vector<float> block(200, 0.25f);
    t_asyncfile_params p{};
    p.buffer = (char *)block.data();
    p.count = 200;
    p.unused1 = 2;
    // The message's own return value says only that the request was taken; how the write went is
    // in p.result and p.donecount.
    EXPECT_EQ(sf.msg("writecallback", &p), 0);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.donecount, 200);
    p.unused2 = 1; /* rewinds, then writes again over the start */
    p.count = 100;
    EXPECT_EQ(sf.msg("writecallback", &p), 0);
    EXPECT_EQ(sf.msg("finishwriting"), 0);
    EXPECT_EQ(sf.msg("writestatus"), 0);
    SF_INFO info;
    std::vector<float> got = read_sound(path, &info);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    // The count is in samples, so the first 200 make 100 stereo frames. After the rewind, 100
    // samples cover frames 0 to 49 again, and the file neither grows to 150 frames nor shrinks to
    // 50.
    EXPECT_EQ(info.frames, 100);
    EXPECT_NEAR(got[0], 0.25f, 1e-4);
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"w.wav"});

    // a write request without a writer fails
    p.unused2 = 0;
    // finishwriting has closed the writer. The message still returns 0 and the failure shows only
    // in p.result, so a caller must look there.
    EXPECT_EQ(sf.msg("writecallback", &p), 0);
    EXPECT_EQ(p.result, -1);
}

TEST(SoundWrite, HeaderlessFilesAreSamplesInTheByteOrderAsked)
{
    vektest::TempFolder dir;
    short folder = path_new_from_folder(dir.root().c_str());
    struct Case {
        const char *type;
        char little;
        float value;
        // Values with zero bytes are built with an explicit length, because a plain literal would
        // end at its first zero. 0x12345678 / 2^31 has a different value in each byte: int16 keeps
        // 0x1234, written 34 12 in little order, and int8 keeps 0x12.
        std::string bytes;
    } cases[] = {
        {"float32", 0, 1.0f, std::string("\x3f\x80\x00\x00", 4)},
        {"float32", 1, 1.0f, std::string("\x00\x00\x80\x3f", 4)},
        {"int16", 1, (float)0x12345678 / 2147483648.0f, "\x34\x12"},
        {"int8", 0, (float)0x12345678 / 2147483648.0f, "\x12"},
        {"int24", 0, -1.0f, std::string("\x80\x00\x00", 3)},
    };
    // Each case writes the same r.raw over the one before. The lengths vary between 4 bytes and 1,
    // so the exact comparison also catches a tail left by a longer file.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.little ? " little" : " big"));
        SoundFileObject sf;
        float v = c.value;
        t_jsoundfile_rwraw_data d{44100, 1, gensym(c.type), c.little, 1, 0, &v};
        ASSERT_EQ(sf.msg("writeraw", (long)folder, "r.raw", &d), 0);
        EXPECT_EQ(vektest::read_file(dir.path("r.raw")), c.bytes);
    }
    SoundFileObject sf;
    t_jsoundfile_rwraw_data none{44100, 0, gensym("int16"), 0, 1, 0, nullptr};
    EXPECT_EQ(sf.msg("writeraw", (long)folder, "n.raw", &none), -1);
    EXPECT_FALSE(dir.exists("n.raw"));
}

// The dither of a block, computed here from the formulas for a 16-bit file.
std::vector<int> dithered(const std::vector<float> &in, long mode, t_atom_ulong seed)
{
    // s is the number of 16-bit steps in 1.0. e1 and e2 are the errors of the last two samples,
    // and k is how strongly they are fed back: not at all in mode 1, by half from mode 2 on.
    double s = 32768.0, e1 = 0, e2 = 0, k = mode >= 2 ? 0.5 : 0;
    vek_xoshiro256 rng;
    random_xoshiro256_seed(seed, &rng);
    std::vector<int> out;
    for (float x : in) {
        // Two numbers are drawn for each sample, r1 first. The order has to match the writer's, or
        // the two random streams drift apart and every later sample differs.
        double r1 = random_xoshiro256_nextdouble_unipolar(&rng), r2 = random_xoshiro256_nextdouble_unipolar(&rng);
        // The difference of two uniform numbers gives triangular noise within one step either way.
        // The added half step makes up for the rounding down that follows, so the result is
        // rounded to nearest on average.
        double noise = (r1 - r2) / s + 0.5 / s, y;
        if (k == 0) {
            y = x + noise;
        } else {
            // Takes the two past errors into account before the noise is added, which moves the
            // error towards high frequencies.
            double u = x + k * (2 * e1 - e2);
            y = u + noise;
            // Rounds towards minus infinity: -2.5 is cut to -2 and then lowered to -3.
            double q = std::trunc(s * y) - (y < 0 ? 1 : 0);
            e2 = e1;
            // The error is measured from u, before the noise, so the dither itself is part of what
            // gets shaped.
            e1 = u - q / s;
        }
        double v = y <= -1 ? -2147483647.0 : std::min(y, 1.0) * 2147483647.0;
        // The shift keeps the top 16 bits, and the multiplication puts them back at the top of the
        // int, where read_ints returns a 16-bit sample.
        out.push_back(((int)std::nearbyint(v) >> 16) * 65536);
    }
    return out;
}

TEST(SoundWrite, DitherAddsShapedNoiseByItsFormulas)
{
    vektest::TempFolder dir;
    std::vector<float> in;
    for (int i = 0; i < 64; i++)
        in.push_back((float)std::sin(i * 0.3) * 0.01f);
    // The expected values start a fresh generator from this seed for each mode, so the writer has
    // to start over from it for each file too.
    vekaudio::setDitherSeed(12345);
    for (long mode : {1L, 2L}) {
        SCOPED_TRACE(mode);
        SoundFileObject sf;
        std::string path = dir.path("d" + std::to_string(mode) + ".wav");
        name_file(sf, path, kWave);
        object_attr_setlong(sf.get(), gensym("dither"), mode);
        ASSERT_EQ(sf.msg("writefloats", in.data(), 64ULL, 1L, 16L, 0L), 0);
        EXPECT_EQ(read_ints(path), dithered(in, mode, 12345));
    }
    // The seed is global to the program, so it is set to 0 again to keep 12345 from reaching later
    // tests.
    vekaudio::setDitherSeed(0);
}

TEST(SoundWrite, RewriteLoopRotatesFramesAndCarriesMarkersAndInstrument)
{
    vektest::TempFolder dir;
    std::vector<int16_t> samples;
    for (int i = 0; i < 100; i++)
        samples.push_back((int16_t)(i * 100));
    Aiff aiff(1, samples);
    aiff.chunk("MARK", mark_chunk({{1, 10, "loop"}, {2, 60, "end"}}));
    // The 20 bytes of an AIFF instrument: base note 60, detune -12, the note and velocity ranges,
    // a gain of 0, then a sustain loop of mode 1 from marker 1 to marker 2, and an empty release
    // loop.
    aiff.chunk("INST", {60, (uint8_t)-12, 0, 127, 1, 127, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0});
    std::string path = aiff.write(dir, "loop.aif");
    std::string name;
    short folder = folder_of(path, name);
    SoundFileObject sf;
    ASSERT_EQ(sf.msg("rewriteloop", name.c_str(), (long)folder, 30LL), 0);
    std::vector<int> got = read_ints(path);
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front() >> 16, 3000) << "the first frame is the old frame 30";
    EXPECT_EQ(got.back() >> 16, 2900) << "the last is the old frame 29";
    ASSERT_EQ(sf.open(path), 0);
    // Positions wrap round the 100 frames: 10 - 30 + 100 = 80, while 60 - 30 = 30 needs no wrap.
    EXPECT_EQ(sf.msg("searchmarkers", 1L), 80) << "10 moved back by 30, around the end";
    EXPECT_EQ(sf.msg("searchmarkers", 2L), 30);
    EXPECT_EQ(sf.msg("getdetune"), -12);
    // The loop's end is a marker's id, not a position, so it stays 2 although that marker has
    // moved.
    EXPECT_EQ(sf.msg("getsustainloopend"), 2);
    sf.msg("close");
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"loop.aif"}) << "nothing left beside it";

    // start 0 leaves the file as it was; a coded file goes through its codec
    std::string before = vektest::read_file(path);
    ASSERT_EQ(sf.msg("rewriteloop", name.c_str(), (long)folder, 0LL), 0);
    EXPECT_EQ(vektest::read_file(path), before);
    std::string flac = make_sound(dir, "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 5000, ramp);
    folder = folder_of(flac, name);
    ASSERT_EQ(sf.msg("rewriteloop", name.c_str(), (long)folder, 4000LL), 0);
    std::vector<float> f = read_sound(flac);
    ASSERT_EQ(f.size(), 10000u);
    EXPECT_NEAR(f[0], ramp(4000, 0), 1e-4);
    EXPECT_NEAR(f[1], ramp(4000, 1), 1e-4);
    // Index 9998 is the left sample of the last frame, 4999, which held old frame (4999 + 4000) %
    // 5000 = 3999. The ramp is at its top there and at its bottom in frame 4000, so being off by
    // one frame would show.
    EXPECT_NEAR(f[9998], ramp(3999, 0), 1e-4);
    EXPECT_EQ(sf.msg("rewriteloop", name.c_str(), (long)folder, 5001LL), -1) << "past the end";
    EXPECT_EQ(sf.msg("rewriteloop", "missing.aif", (long)folder, 1LL), -1);
}

TEST(SoundWrite, WritableTypesListEveryFormatWithItsIdAndSuffix)
{
    SoundFileObject sf;
    t_fourcc *ids = nullptr;
    symbol **exts = nullptr;
    long count = 0;
    char flag = 0;
    sf.msg("getwriteabletypes", &ids, &exts, &count, &flag);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(flag, 1);
    // The order matters: ids and suffixes are parallel arrays, compared here by index.
    const t_fourcc want[] = {kWave, kAiff, kFlac, VEK_FOURCC('O', 'g', 'g', 'S'), VEK_FOURCC('D', 'A', 'T', 'A')};
    const char *suffix[] = {".wav", ".aiff", ".flac", ".ogg", ".data"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(ids[i], want[i]) << i;
        EXPECT_STREQ(exts[i]->name, suffix[i]);
    }
    // Both arrays belong to the caller, which must free them; the suffixes are symbols and are not
    // freed.
    sysmem_freeptr(ids);
    sysmem_freeptr(exts);
}

} // namespace
