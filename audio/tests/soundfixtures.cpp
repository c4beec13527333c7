// The sound-file tests' fixtures (see soundfixtures.h), and the program's
// kernel with the sound-file class.
#include "audio/tests/soundfixtures.h"

#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"

#include <cmath>
#include <fstream>

namespace {
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { jsoundfile_initclass(); });
// The message loop and JUCE's singletons go at the end.
::testing::Environment *const s_juce = vektest::release_juce_at_end();
}

namespace audiotest {

// Splits at the last slash: "/tmp/x/p.wav" gives the name "p.wav" and the id of folder "/tmp/x".
// The path must hold a slash.
short folder_of(const std::string &path, std::string &name)
{
    size_t slash = path.rfind('/');
    name = path.substr(slash + 1);
    return path_new_from_folder(path.substr(0, slash).c_str());
}

long SoundFileObject::open(const std::string &path, long channels, long frames) const
{
    std::string name;
    short folder = folder_of(path, name);
    return msg("open", (long)folder, name.c_str(), channels, frames);
}

long SoundFileObject::openraw(const std::string &path, t_jsoundfile_rwraw_data *d) const
{
    std::string name;
    short folder = folder_of(path, name);
    return msg("openraw", (long)folder, name.c_str(), d);
}

// msg() passes its arguments through word(), which would cut a double down to an integer. So the
// method pointer is looked up and called with its real signature, which keeps the rate's fraction
// and its floating-point passing.
void SoundFileObject::sr(double rate) const
{
    ((void (*)(void *, double))object_method_direct_getmethod(o_, gensym("sr")))(o_, rate);
}

std::string make_sound(const vektest::TempFolder &dir, const std::string &name, int format, int channels,
                       int rate, int frames, float (*fn)(int, int))
{
    std::string path = dir.path(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An empty path tells the caller that libsndfile refused the file, for instance for a format
    // and channel count that don't go together.
    if (!f)
        return "";
    // Samples are interleaved, frame after frame: in a stereo file, channel 1 of frame 3 lies at 3
    // * 2 + 1 = 7.
    std::vector<float> data((size_t)frames * channels);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            data[(size_t)i * channels + c] = fn(i, c);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

namespace {
// The one reader behind read_sound and read_ints. The sf_readf_ function passed in sets the sample
// type, and libsndfile converts from whatever the file holds.
template <class T> std::vector<T> read_all(const std::string &path, SF_INFO *out,
                                           sf_count_t (*read)(SNDFILE *, T *, sf_count_t))
{
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    // Handed out before the check for failure, so the caller's struct is written even when the
    // open fails and the result is empty.
    if (out)
        *out = info;
    if (!f)
        return {};
    std::vector<T> data((size_t)info.frames * info.channels);
    read(f, data.data(), info.frames);
    sf_close(f);
    return data;
}
} // namespace

std::vector<float> read_sound(const std::string &path, SF_INFO *out) { return read_all<float>(path, out, sf_readf_float); }
std::vector<int> read_ints(const std::string &path, SF_INFO *out) { return read_all<int>(path, out, sf_readf_int); }

// Only the low 16 bits are kept, so negative samples come out in two's complement: -2 gives FF FE.
std::vector<uint8_t> be16(int v) { return {(uint8_t)(v >> 8), (uint8_t)v}; }
std::vector<uint8_t> be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

namespace {
void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &b) { to.insert(to.end(), b.begin(), b.end()); }
void append(std::vector<uint8_t> &to, const char *id)
{
    for (int i = 0; i < 4; i++)
        to.push_back((uint8_t)id[i]);
}

// 80-bit extended float of a whole sample rate.
std::vector<uint8_t> extended(int rate)
{
    // Sign and exponent fill the first two bytes, and a 64-bit mantissa with its leading 1 stored
    // fills the other eight. For 44100 the result is 40 0E AC 44 and six zeros.
    std::vector<uint8_t> b(10, 0);
    int exp = 0;
    uint64_t m = (uint64_t)rate;
    // Shifts until the highest set bit reaches bit 63. The rate must be above 0, as a zero has no
    // bit to bring there and the loop would not end.
    while (!(m & 0x8000000000000000ULL)) {
        m <<= 1;
        exp++;
    }
    // 16383 is the exponent's bias and 63 the place of the top bit. 44100 takes 48 shifts, so e is
    // 16398, or 0x400E.
    int e = 16383 + 63 - exp;
    b[0] = (uint8_t)(e >> 8);
    b[1] = (uint8_t)e;
    for (int i = 0; i < 8; i++)
        b[2 + i] = (uint8_t)(m >> (56 - 8 * i));
    return b;
}
} // namespace

Aiff::Aiff(int channels, const std::vector<int16_t> &samples, int rate)
{
    append(bytes, "FORM");
    // A placeholder for the FORM size, which chunk() fills in at bytes 4 to 7.
    append(bytes, be32(0));
    append(bytes, "AIFF");
    std::vector<uint8_t> comm;
    append(comm, be16(channels));
    append(comm, be32((uint32_t)(samples.size() / (size_t)channels)));
    append(comm, be16(16));
    append(comm, extended(rate));
    chunk("COMM", comm);
    std::vector<uint8_t> ssnd;
    // The two zeros are the SSND chunk's offset and block size, which come before the samples.
    append(ssnd, be32(0));
    append(ssnd, be32(0));
    for (int16_t s : samples)
        append(ssnd, be16(s));
    chunk("SSND", ssnd);
}

Aiff &Aiff::chunk(const char *id, const std::vector<uint8_t> &data)
{
    append(bytes, id);
    append(bytes, be32((uint32_t)data.size()));
    append(bytes, data);
    // Chunks start at even offsets. The pad byte is not in the chunk's own size, written above,
    // but it does count in the FORM size below.
    if (data.size() & 1)
        bytes.push_back(0);
    // The FORM size leaves out its own id and size field, 8 bytes. Setting it after each chunk
    // keeps bytes a complete file at every point: 100 mono samples make 12 + 26 + 216 = 254 bytes,
    // so 246 is stored.
    uint32_t form = (uint32_t)bytes.size() - 8;
    std::vector<uint8_t> size = be32(form);
    std::copy(size.begin(), size.end(), bytes.begin() + 4);
    return *this;
}

std::string Aiff::write(const vektest::TempFolder &dir, const std::string &name)
{
    std::string path = dir.path(name);
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
    return path;
}

std::vector<uint8_t> mark_chunk(const std::vector<Marker> &markers, int declared)
{
    // A declared count of 0 or more goes in as given, even when it disagrees with the markers that
    // follow, so a test can build a chunk that misstates its length.
    std::vector<uint8_t> b = be16(declared < 0 ? (int)markers.size() : declared);
    for (const Marker &m : markers) {
        append(b, be16(m.id));
        append(b, be32(m.position));
        b.push_back((uint8_t)m.name.size());
        b.insert(b.end(), m.name.begin(), m.name.end());
        // The length byte and the name together must take an even number of bytes: "loop" takes 5
        // and gets a pad, "end" takes 4 and gets none.
        if ((1 + m.name.size()) & 1)
            b.push_back(0);
    }
    return b;
}

} // namespace audiotest
