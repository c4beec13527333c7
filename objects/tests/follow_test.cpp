// follow: recording a score, following it through matches, skipped and
// wrong notes, octaves, the look-ahead and window, "next", playback through
// the internal note parser, and the creation arguments.
#include "objects/tests/seq_fixture.h"

namespace {

using namespace seqtest;
using objtest::Recorder;
using strings = std::vector<std::string>;

// Each test drives a box through its messages alone: scored() fills it by recording, play() sends
// pitches and empties the recorder. "follow" itself answers with a count, so a test has to empty
// the recorder after it, or that line would turn up in the first play() result.
class Follow : public SeqFixture {
protected:
    // A box holding the score: each pitch at its time (ms).
    void *scored(const std::string &text, const std::vector<std::pair<double, int>> &notes)
    {
        void *f = box(text);
        // Recording opens at 1000, which becomes time zero of the score: a note listed at 40 is
        // sent at 1040 and stored as 40.
        send_at(1000, f, "record");
        for (const auto &n : notes)
            send_at(1000 + n.first, f, "int " + std::to_string(n.second));
        // Offsets have to stay below 4000, or a note would come after this stop.
        send_at(5000, f, "stop");
        return f;
    }
    // Plays pitches in and answers what both outlets sent.
    strings play(void *f, Recorder &r, const std::vector<int> &pitches)
    {
        // All pitches go in before the log is emptied, so the result is one flat list. A pitch
        // that matches nothing leaves no gap in it, and one that skips notes adds several lines.
        for (int p : pitches)
            objtest::send(f, 0, "int " + std::to_string(p));
        return r.take();
    }
    // Four different pitches, so that each can match in one place only.
    const std::vector<std::pair<double, int>> score_ = {{0, 60}, {100, 62}, {200, 64}, {300, 65}};
};

TEST_F(Follow, RecordsNoteOnsOfVelocitySixty)
{
    void *f = scored("follow", {{0, 60}, {40, 62}});
    // The stored bytes are a note-on for channel 1 (144), the pitch and a fixed velocity of 60,
    // since "int" carries no velocity.
    EXPECT_EQ(events(f), (strings{"0: 144 60 60", "40: 144 62 60"}));
    EXPECT_EQ(objtest::hint(f, 1, 0), " MIDI Pitch Input, Many Other Messages");
    EXPECT_EQ(objtest::hint(f, 2, 1), " MIDI Pitch Output");
    EXPECT_EQ(outlet_count(f), 2);
}

TEST_F(Follow, MatchesCountThroughTheScore)
{
    void *f = scored("follow", score_);
    Recorder &r = rec(f);
    EXPECT_TRUE(play(f, r, {60}).empty()) << "not following yet";
    objtest::send(f, 0, "follow 0");
    // The number is the count of notes passed, which is also the zero-based index of the note
    // expected next. "follow 2" below therefore expects 64 and answers its match with 3.
    EXPECT_EQ(r.take(), strings{"0 int 0"});
    EXPECT_EQ(play(f, r, {60, 62, 64, 65}), (strings{"0 int 1", "0 int 2", "0 int 3", "0 int 4"}));
    // The capture opens before the surplus 65, so the check further down covers what is posted by
    // that pitch as well as by "follow 9".
    PostCapture c;
    EXPECT_TRUE(play(f, r, {65}).empty());
    objtest::send(f, 0, "follow 2");
    EXPECT_EQ(r.take(), strings{"0 int 2"}) << "starts at the third note";
    EXPECT_EQ(play(f, r, {64}), strings{"0 int 3"});
    objtest::send(f, 0, "follow 9");
    EXPECT_TRUE(c.contains("still end of score"));
    // A start beyond the score is limited to its length: 9 becomes 4.
    EXPECT_EQ(r.take(), strings{"0 int 4"});
}

TEST_F(Follow, SkippedNotesAreReportedAndForgiven)
{
    // The second 62 at 250 is the point of this score: a late 62 could be taken for it and wrongly
    // move the position on.
    void *f = scored("follow", {{0, 60}, {100, 62}, {200, 64}, {250, 62}, {300, 65}});
    Recorder &r = rec(f);
    objtest::send(f, 0, "follow");
    r.take();
    EXPECT_EQ(play(f, r, {60, 64}), (strings{"0 int 1", "0 int 2", "0 int 3"})) << "62 skipped";
    EXPECT_TRUE(play(f, r, {62}).empty()) << "a late 62 within the window is taken from the skipped notes";
    EXPECT_TRUE(play(f, r, {70}).empty()) << "a wrong note";
    // The skipped 62 was used up by the late one, so this 62 counts as the fourth note.
    EXPECT_EQ(play(f, r, {62, 65}), (strings{"0 int 4", "0 int 5"}));
}

TEST_F(Follow, WindowAndLookaheadFromTheArguments)
{
    write_file("score.txt", [] {
        std::string t = "0 144 60 60;\n100 144 62 60;\n100 144 64 60;\n200 144 65 60;\n300 144 67 60;\n";
        return std::vector<unsigned char>(t.begin(), t.end());
    }());
    // The two numbers are the look-ahead in notes and the window in milliseconds. With both at 0 a
    // match has to share the expected note's time.
    void *f = box("follow " + file("score.txt") + " 0 0");
    ASSERT_EQ(events(f).size(), 5u);
    Recorder &r = rec(f);
    objtest::send(f, 0, "follow");
    r.take();
    EXPECT_TRUE(play(f, r, {62}).empty()) << "only the expected note and notes at its time";
    EXPECT_EQ(play(f, r, {60}), strings{"0 int 1"});
    // After 60 the box expects 62 at 100. 64 has the same time, so it matches even without
    // look-ahead, and 62 is reported as passed on the way.
    EXPECT_EQ(play(f, r, {64}), (strings{"0 int 2", "0 int 3"})) << "at the same time as the expected note";
    EXPECT_TRUE(play(f, r, {67}).empty());

    void *wide = box("follow " + file("score.txt") + " 1 150");
    Recorder &rw = rec(wide);
    objtest::send(wide, 0, "follow");
    rw.take();
    // 60 is expected and the look-ahead of one note reaches 62. 64 lies beyond that, but at 100 ms
    // it is inside the window of 150.
    EXPECT_EQ(play(wide, rw, {64}), (strings{"0 int 1", "0 int 2", "0 int 3"}))
        << "the note after the look-ahead is within the window";
    EXPECT_TRUE(play(wide, rw, {60}).empty()) << "60 was skipped less than the window before";
    EXPECT_TRUE(play(wide, rw, {62}).empty());
    // The two late notes left the position at 3, so 65 is expected. 67 is one note ahead, and both
    // are counted.
    EXPECT_EQ(play(wide, rw, {67}), (strings{"0 int 4", "0 int 5"}));
}

TEST_F(Follow, LateNotesOutsideTheWindowAreSearchedFor)
{
    void *f = scored("follow", {{0, 60}, {100, 62}, {400, 64}, {500, 62}});
    Recorder &r = rec(f);
    objtest::send(f, 0, "follow");
    r.take();
    EXPECT_EQ(play(f, r, {60, 64}), (strings{"0 int 1", "0 int 2", "0 int 3"}));
    EXPECT_EQ(play(f, r, {62}), strings{"0 int 4"}) << "62 lies 300 ms before 64: the score's next 62 matches";

    void *g = scored("follow", {{0, 60}, {100, 62}, {400, 64}});
    Recorder &rg = rec(g);
    objtest::send(g, 0, "follow");
    rg.take();
    EXPECT_EQ(play(g, rg, {60, 64}), (strings{"0 int 1", "0 int 2", "0 int 3"}));
    // This score has no second 62, so the search runs to its end without a match and no count is
    // sent.
    EXPECT_TRUE(play(g, rg, {62}).empty()) << "forgotten, searched for and not found";
}

TEST_F(Follow, OctavesMatchWithTheFlag)
{
    write_file("s.txt", [] {
        std::string t = "0 144 60 60;\n100 144 62 60;\n";
        return std::vector<unsigned char>(t.begin(), t.end());
    }());
    void *plain = box("follow " + file("s.txt")), *oct = box("follow -o " + file("s.txt"));
    Recorder &rp = rec(plain), &ro = rec(oct);
    objtest::send(plain, 0, "follow");
    objtest::send(oct, 0, "follow");
    rp.take();
    ro.take();
    EXPECT_TRUE(play(plain, rp, {72}).empty());
    // 72 is 60 plus 12 and 50 is 62 minus 12, so the flag works in both directions.
    EXPECT_EQ(play(oct, ro, {72, 50}), (strings{"0 int 1", "0 int 2"}));
}

TEST_F(Follow, NextStepsThroughTheScore)
{
    void *f = scored("follow", {{0, 60}, {100, 62}});
    Recorder &r = rec(f);
    PostCapture c;
    objtest::send(f, 0, "next");
    EXPECT_TRUE(c.contains("next: need to turn on follow", POST_KIND_ERROR));
    objtest::send(f, 0, "follow");
    r.take();
    objtest::send(f, 0, "next");
    // The pitch leaves the right outlet before the count leaves the left one.
    EXPECT_EQ(r.take(), (strings{"1 int 60", "0 int 1"}));
    objtest::send(f, 0, "next");
    EXPECT_EQ(r.take(), (strings{"1 int 62", "0 int 2"}));
    objtest::send(f, 0, "next");
    EXPECT_TRUE(c.contains("end of score"));
    EXPECT_EQ(r.take(), strings{"0 int 2"}) << "the unchanged note count";
}

TEST_F(Follow, PlaybackSendsThePitches)
{
    void *f = scored("follow", {{0, 60}, {100, 62}});
    Recorder &r = rec(f);
    // The score's time zero now falls on 6000, so the note stored at 100 is due at 6100.
    send_at(6000, f, "start");
    at(6000);
    EXPECT_EQ(r.take(), strings{"1 int 60"});
    at(6100);
    EXPECT_EQ(r.take(), strings{"1 int 62"}) << "and nothing at the end";
    // These bytes enter the note parser one at a time. 144 opens a note-on, whose pitch 70 is sent
    // even with velocity 0. 71 and 9 reuse that status, while 128 changes it to note-off, so 72 is
    // dropped.
    objtest::send(f, 0, "in1 144");
    objtest::send(f, 0, "in1 70");
    objtest::send(f, 0, "in1 0");
    objtest::send(f, 0, "in1 71");
    objtest::send(f, 0, "in1 9");
    objtest::send(f, 0, "in1 128");
    objtest::send(f, 0, "in1 72");
    objtest::send(f, 0, "in1 9");
    EXPECT_EQ(r.take(), (strings{"1 int 70", "1 int 71"})) << "running status; other kinds are ignored";
}

TEST_F(Follow, CreationArguments)
{
    PostCapture c;
    // The class name counts as the first argument: 3 stands where a file name belongs and x is the
    // third. Both are reported, yet the box is still made.
    void *f = box("follow 3 x 7");
    ASSERT_TRUE(f);
    EXPECT_TRUE(c.contains("bad filename", POST_KIND_ERROR));
    EXPECT_TRUE(c.contains("third arg needs an integer", POST_KIND_ERROR));
    // 1 is accepted as third argument, while 2.5 is refused as fourth because it is a float.
    box("follow nosuchscore.mid 1 2.5");
    EXPECT_TRUE(c.contains("couldn't read nosuchscore.mid", POST_KIND_ERROR));
    EXPECT_TRUE(c.contains("fourth arg needs an integer", POST_KIND_ERROR));
}

} // namespace
