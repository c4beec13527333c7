// The sequencer fixture of seq_fixture.h.
#include "objects/tests/seq_fixture.h"
#include "objects/seq.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <unistd.h>

namespace seqtest {

void SeqFixture::SetUp()
{
    objtest::setup();
    systhread_setmainthread();
    sched_ = scheduler_new();
    /* Run as a device host runs it: its time is the logical time the test
     * sets, on any thread (a time of 0 would mean "not started"). */
    scheduler_is_run_by_pluginterface(sched_);
    scheduler_settime(sched_, 1);
    patcher_ = standin::make_patcher(sched_);
    folder_ = std::make_unique<vektest::TempFolder>("vek-seq");
    dir_ = folder_->root();
}

void SeqFixture::TearDown()
{
    // Boxes go first, newest to oldest, while the recorders listening to their outlets, the
    // patcher and the scheduler still exist.
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
        object_free(*it);
    recorders_.clear();
    standin::free_patcher(patcher_);
    object_free(sched_);
    folder_.reset();
}

void *SeqFixture::box(const std::string &text)
{
    void *o = standin::make_in(patcher_, text);
    // A failed creation returns null to the test and is not stored, so TearDown frees only real
    // boxes.
    if (o)
        boxes_.push_back(o);
    return o;
}

void SeqFixture::at(double t)
{
    scheduler_run(sched_, t);
}

void SeqFixture::send_at(double t, void *o, const std::string &message)
{
    // Only the clock moves here; whatever falls due by t stays pending until a later at().
    scheduler_settime(sched_, t);
    objtest::send(o, 0, message);
}

objtest::Recorder &SeqFixture::rec(void *o)
{
    long n = outlet_count(o);
    // Each recorder has its own heap allocation, so references returned earlier stay valid when
    // the vector grows; they end at TearDown.
    recorders_.push_back(std::make_unique<objtest::Recorder>(n));
    for (long i = 0; i < n; i++)
        recorders_.back()->listen(o, i, i);
    return *recorders_.back();
}

std::string SeqFixture::read_file(const std::string &name) const
{
    return vektest::read_file(file(name));
}

void SeqFixture::write_file(const std::string &name, const std::vector<unsigned char> &bytes) const
{
    std::ofstream out(file(name), std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<std::string> SeqFixture::events(void *seqbox)
{
    // The cast is unchecked, so seqbox must really be a t_seq.
    t_jmidifile *m = ((vekobj::t_seq *)seqbox)->sequence;
    std::vector<std::string> out;
    long n = jmidifile_getnumevents(m);
    for (long i = 0; i < n; i++) {
        t_jmidievent e;
        jmidifile_getevent(m, i, &e);
        char time[32];
        // %g drops trailing zeros and keeps six significant digits: 500.0 gives "500:", and bytes
        // 144 60 100 then make "500: 144 60 100".
        std::snprintf(time, sizeof time, "%g:", e.time);
        std::string line = time;
        for (long k = 0; k < e.count; k++)
            line += " " + std::to_string(e.bytes[k]);
        out.push_back(line);
    }
    return out;
}

std::vector<unsigned char> smf(const std::vector<std::vector<unsigned char>> &tracks, int division, int format)
{
    // A negative format is chosen from the track count: one track gives 0, two give 1.
    if (format < 0)
        format = tracks.size() > 1 ? 1 : 0;
    // Numbers are big-endian: division 480 is stored as 1, 224. The track count fills only the low
    // byte, so at most 255 tracks fit.
    std::vector<unsigned char> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (unsigned char)format,
                                    0, (unsigned char)tracks.size(), (unsigned char)(division >> 8),
                                    (unsigned char)(division & 0xFF)};
    for (const auto &t : tracks) {
        size_t n = t.size();
        // The length is four bytes, high byte first: 300 becomes 0, 0, 1, 44.
        f.insert(f.end(), {'M', 'T', 'r', 'k', (unsigned char)(n >> 24), (unsigned char)(n >> 16),
                           (unsigned char)(n >> 8), (unsigned char)n});
        // Track bytes are copied unchanged, so delta times and the end-of-track event must come
        // from the caller.
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

std::vector<unsigned char> meta(int type, const std::vector<unsigned char> &data)
{
    // The length is written as a single byte, which is a valid variable-length quantity up to 127
    // data bytes.
    std::vector<unsigned char> m = {0xFF, (unsigned char)type, (unsigned char)data.size()};
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

} // namespace seqtest
