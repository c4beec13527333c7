// Playing a sound file: blocks pulled through the chain, speed, and the
// end-of-play callback once per start.
#include "audio/tests/soundfixtures.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// Rises by 0.001 a frame and starts over every 1000 frames. Channel 1 lies 0.0001 higher, so
// swapped channels would show.
float counter(int i, int c) { return (float)(i % 1000) / 1000.0f + (c ? 0.0001f : 0.0f); }

// The object comes first, so that a pointer to it is also a pointer to the whole struct, as the
// cast in ended() needs.
struct Ends {
    object ob;
    int calls = 0;
};

void ended(object *o) { ((Ends *)o)->calls++; }

// Pulls blocks of 64 frames of two channels; the samples of the last one.
class Player {
public:
    Player(const SoundFileObject &sf) : sf_(sf) {}
    void pull(int blocks)
    {
        double *out[] = {left, right};
        for (int i = 0; i < blocks; i++)
            sf_.msg("playsamples", 2UL, 64UL, out);
    }
    double position() const
    {
        // Stays -1, which is no valid position, if the message writes nothing.
        double p = -1;
        sf_.msg("getposition", &p);
        return p;
    }
    double left[64], right[64];

private:
    const SoundFileObject &sf_;
};

TEST(SoundPlay, BeforeAnOpenTheBlocksAreSilence)
{
    SoundFileObject sf;
    Player p(sf);
    // Filled with 7 so that the zeros found later must have been written by the pull.
    std::fill(p.left, p.left + 64, 7.0);
    std::fill(p.right, p.right + 64, 7.0);
    p.pull(1);
    for (int i = 0; i < 64; i++)
        ASSERT_TRUE(p.left[i] == 0 && p.right[i] == 0) << i;
}

TEST(SoundPlay, BlocksFollowTheFileThroughTheBufferAndSpeedScalesTheirPace)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "p.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100, counter);
    SoundFileObject sf;
    double rate = 44100;
    sf.msg("preparetoplay", 64UL, &rate);
    // 512 frames of buffer hold 8 blocks of 64, so the 20 blocks below pass through it two and a
    // half times.
    ASSERT_EQ(sf.open(path, 2, 512), 0);
    Player p(sf);
    sf.msg("start");
    // 20 blocks walk the 512-frame buffer round more than twice
    for (int b = 0; b < 20; b++) {
        p.pull(1);
        for (int i = 0; i < 64; i++) {
            ASSERT_FLOAT_EQ((float)p.left[i], counter(b * 64 + i, 0)) << b << " " << i;
            ASSERT_FLOAT_EQ((float)p.right[i], counter(b * 64 + i, 1));
        }
    }
    EXPECT_NEAR(p.position(), 20 * 64 / 44100.0, 1e-9);

    double minus = -1, two = 2;
    sf.msg("speed", &minus);
    p.pull(10);
    EXPECT_NEAR(p.position(), 30 * 64 / 44100.0, 1e-9) << "-1 changes nothing";
    sf.msg("speed", &two);
    double before = p.position() * 44100;
    p.pull(100);
    // 100 blocks are 6400 frames of output, which at speed 2 use up 12800 frames of the file.
    // Playback begins here near frame 1920, so it stays well inside the 44100.
    EXPECT_NEAR(p.position() * 44100 - before, 2 * 6400, 256 + 2) << "twice the frames of the file";
}

TEST(SoundPlay, TheEndCallbackRunsOncePerStartAndNeverWhileLooping)
{
    vektest::TempFolder dir;
    std::string path = make_sound(dir, "e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, counter);
    vekclass *c = class_new("soundplay_ends", nullptr, nullptr, sizeof(Ends), nullptr, 0, 0);
    Ends *owner = (Ends *)object_alloc(c);
    // object_alloc hands back memory without running the constructor of Ends, so the initializer
    // in the struct does not apply.
    owner->calls = 0;
    SoundFileObject sf;
    ASSERT_EQ(sf.open(path, -1, 256), 0);
    sf.msg("setcallback", owner, ended);
    Player p(sf);
    p.pull(5);
    EXPECT_EQ(owner->calls, 0) << "never started";
    sf.msg("start");
    // 30 blocks are 1920 frames, enough to run past the file's 1000.
    p.pull(30);
    EXPECT_EQ(owner->calls, 1) << "the file ran to its end";
    p.pull(5);
    EXPECT_EQ(owner->calls, 1);

    sf.msg("loop", 1L);
    sf.msg("start");
    // 6400 frames go round the 1000-frame file six times without a call.
    p.pull(100);
    EXPECT_EQ(owner->calls, 1) << "looping never ends";
    sf.msg("pause");
    p.pull(1);
    EXPECT_EQ(owner->calls, 2) << "a pause ends the play";
    sf.msg("resume");
    // The pause has already used up this start's one call, so neither playing on after the resume
    // nor the stop may add a third.
    p.pull(3);
    sf.msg("stop");
    p.pull(3);
    EXPECT_EQ(owner->calls, 2) << "resume does not start again";
    object_free(owner);
    class_free(c);
}

} // namespace
