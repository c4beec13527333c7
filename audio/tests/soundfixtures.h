// What the sound-file tests share: a jsoundfile driven through its raw
// messages, sound files made at test time with libsndfile, and an AIFF
// builder whose chunks the test chooses byte by byte.
#pragma once

#include "audio/jsoundfile.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace audiotest {

template <class T> void *word(T v)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return (void *)v;
    else
        return (void *)(t_ptr_int)v;
}

// One jsoundfile, freed with the fixture.
class SoundFileObject {
public:
    SoundFileObject() : o_(object_new(gensym("nobox"), gensym("jsoundfile"))) {}
    ~SoundFileObject() { object_free(o_); }
    void *get() const { return o_; }
    template <class... A> long msg(const char *sel, A... a) const
    {
        return (long)(t_ptr_int)object_method(o_, gensym(sel), word(a)...);
    }
    // "open" of a native path, with playback set up when frames is not 0.
    long open(const std::string &path, long channels = 0, long frames = 0) const;
    long openraw(const std::string &path, t_jsoundfile_rwraw_data *d) const;
    void sr(double rate) const;

private:
    void *o_;
};

// The folder id and the name of a native path.
short folder_of(const std::string &path, std::string &name);

// A file of frames frames of channels channels, sample (frame, channel)
// given by fn, written by libsndfile in format (SF_FORMAT_WAV | ...).
std::string make_sound(const vektest::TempFolder &dir, const std::string &name, int format, int channels,
                       int rate, int frames, float (*fn)(int frame, int channel));
// All the frames of a file as floats, and as left-aligned integers.
std::vector<float> read_sound(const std::string &path, SF_INFO *info = nullptr);
std::vector<int> read_ints(const std::string &path, SF_INFO *info = nullptr);

// An AIFF file byte by byte: 16-bit samples, then extra chunks.
struct Aiff {
    std::vector<uint8_t> bytes;
    Aiff(int channels, const std::vector<int16_t> &interleaved, int rate = 44100);
    Aiff &chunk(const char *id, const std::vector<uint8_t> &data);
    std::string write(const vektest::TempFolder &dir, const std::string &name);
};
std::vector<uint8_t> be16(int v);
std::vector<uint8_t> be32(uint32_t v);
// A "MARK" chunk's data from (id, position, name) triples.
struct Marker {
    int id;
    uint32_t position;
    std::string name;
};
std::vector<uint8_t> mark_chunk(const std::vector<Marker> &markers, int declared = -1);

} // namespace audiotest
