// Fixtures of the sequencer and score-follower tests: a box in a patcher
// of its own scheduler whose logical time the test moves, a scratch folder
// for files, and standard MIDI files built from track bytes.
#pragma once
#include "objects/midi.h"
#include "objects/tests/standins.h"
#include "tests/support/tempfolder.h"

#include <memory>
#include <string>
#include <vector>

namespace seqtest {

class SeqFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A box made by its text in the test's patcher.
    void *box(const std::string &text);
    // Moves the scheduler to t (ms) and runs what is due.
    void at(double t);
    // Sends a message as at time t, without running the scheduler.
    void send_at(double t, void *o, const std::string &message);
    // A recorder on every outlet of a box, outlet i into inlet i.
    objtest::Recorder &rec(void *o);
    // A file in the scratch folder.
    std::string file(const std::string &name) const { return dir_ + "/" + name; }
    std::string read_file(const std::string &name) const;
    void write_file(const std::string &name, const std::vector<unsigned char> &bytes) const;
    // The box's events as "time: bytes" lines.
    static std::vector<std::string> events(void *seqbox);

    void *sched_ = nullptr;
    standin::Patcher *patcher_ = nullptr;
    std::vector<void *> boxes_;
    std::vector<std::unique_ptr<objtest::Recorder>> recorders_;
    std::unique_ptr<vektest::TempFolder> folder_;
    std::string dir_;
};

// A standard MIDI file: the header (format, division) and one chunk per track.
std::vector<unsigned char> smf(const std::vector<std::vector<unsigned char>> &tracks, int division = 480,
                               int format = -1);
// A meta event's bytes after its delta time: 255, type, length, data.
std::vector<unsigned char> meta(int type, const std::vector<unsigned char> &data);

} // namespace seqtest
