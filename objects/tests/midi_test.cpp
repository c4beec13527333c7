// The MIDI boxes against a set-up of two input and two output ports of
// test drivers (port a at channel offset 0, b at 16, each output port on a
// driver of its own so that sent bytes tell the port): port binding by
// argument, message, attribute and plug, the input filters and outputs,
// the output messages, the byte parser and formatter tables, and the port
// menus and set-up notifications of the interface layer.
#include "tests/support/mididriver.h"
#include "objects/midi.h"
#include "objects/tests/standins.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using miditest::TestDriver;
using objtest::Recorder;
using objtest::send;

// Input tests push packets in with in() and read what boxes send from recorders; output tests send
// messages to boxes and read the bytes with sent(). Both readers empty their log, so each check
// covers only what happened since the last one.
class MidiBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        objtest::setup();
        systhread_setmainthread();
        home_ = std::make_unique<miditest::ScratchHome>();
        // The instance has to exist before drivers can be added to it.
        sysmidi_createinstance();
        da_ = TestDriver::make("testmidi");
        db_ = TestDriver::make("testmidi");
        sysmidi_adddriver(da_);
        sysmidi_adddriver(db_);
        ina_ = da_->port("Keys", 1);
        inb_ = db_->port("Pads", 1);
        outa_ = da_->port("Synth", 0);
        outb_ = db_->port("Drums", 0);
        // The set-up runs once all ports exist, and gives them the letters and channel offsets on
        // which the tests count.
        typedmess(sysmidi_getinstance(), gensym("autosetup"), 0, nullptr);
    }
    void TearDown() override
    {
        // Boxes go before the instance whose ports they are bound to. Recorders made by rec()
        // outlive them, since they are members and are destroyed after TearDown.
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
            object_free(*it);
        object_free(sysmidi_getinstance());
        home_.reset();
    }
    void *box(const std::string &text)
    {
        void *o = objtest::make(text);
        // A box that could not be made is not tracked, so TearDown has no null to free. The caller
        // still sees the null.
        if (o)
            boxes_.push_back(o);
        return o;
    }
    void *box_in(standin::Patcher *p, const std::string &text)
    {
        void *o = standin::make_in(p, text);
        if (o)
            boxes_.push_back(o);
        return o;
    }
    // A packet from a port, delivered by the scheduler as a poll does.
    void in(_midiportinfo *p, std::vector<unsigned char> bytes)
    {
        double t = 0;
        scheduler_gettime(scheduler_getglobal(), &t);
        // The packet carries the scheduler's present time, so it is not dated ahead or behind.
        sched_midipacket_scheduler(p, bytes.data(), (long)bytes.size(), scheduler_getglobal(), t, 0);
    }
    static std::vector<std::vector<long>> sent(TestDriver *d)
    {
        // The driver's list is guarded by its lock, and is taken and emptied in one step under it.
        std::lock_guard<std::mutex> g(*d->lock);
        std::vector<std::vector<long>> v;
        v.swap(*d->sent);
        return v;
    }
    // The cast holds only for boxes whose struct begins with the common MIDI part.
    static t_midicommon *head(void *o) { return (t_midicommon *)o; }
    // A recorder on every outlet of a box, outlet i into inlet i.
    Recorder &rec(void *o)
    {
        long n = outlet_count(o);
        // The vector holds pointers, so a reference returned earlier stays good when a later call
        // makes the vector grow.
        recorders_.push_back(std::make_unique<Recorder>(n));
        for (long i = 0; i < n; i++)
            recorders_.back()->listen(o, i, i);
        return *recorders_.back();
    }

    TestDriver *da_ = nullptr, *db_ = nullptr;
    _midiportinfo *ina_ = nullptr, *inb_ = nullptr, *outa_ = nullptr, *outb_ = nullptr;
    std::vector<void *> boxes_;
    std::vector<std::unique_ptr<Recorder>> recorders_;
    std::unique_ptr<miditest::ScratchHome> home_;
};

using Bytes = std::vector<std::vector<long>>;

// ---- port binding ----

TEST_F(MidiBoxes, ChannelsCountAcrossPorts)
{
    // "b 2" is channel 2 on a port with offset 16, hence 18. A plain 18 names no port, so that box
    // listens on all of them and filters by the full channel number.
    void *onb = box("notein b 2"), *any = box("notein 18");
    ASSERT_TRUE(onb && any);
    EXPECT_EQ(head(onb)->channel, 18);
    EXPECT_EQ(head(onb)->port, inb_);
    EXPECT_EQ(head(any)->port, nullptr);
    EXPECT_EQ(head(any)->allports, 1);
    Recorder r1(2), r2(2);
    r1.listen(onb, 0, 0);
    r1.listen(onb, 1, 1);
    r2.listen(any, 0, 0);
    r2.listen(any, 1, 1);
    in(inb_, {0x91, 60, 100});  // port b, channel 2: channel 18
    in(ina_, {0x91, 61, 100});  // port a, channel 2: channel 2
    in(inb_, {0x90, 62, 100});  // port b, channel 1: channel 17
    // Velocity comes before pitch because outlets fire from right to left. Of the three packets
    // only the first adds up to channel 18.
    EXPECT_EQ(r1.take(), (std::vector<std::string>{"1 int 100", "0 int 60"}));
    EXPECT_EQ(r2.take(), (std::vector<std::string>{"1 int 100", "0 int 60"}));

    void *out = box("noteout 18");
    // An output needs one port, so 18 is split into port b and channel 2, which gives status 0x91.
    // The velocity is still 0 because none has been sent to its inlet.
    EXPECT_EQ(head(out)->port, outb_);
    send(out, 0, "int 60");
    EXPECT_EQ(sent(db_), (Bytes{{0x91, 60, 0}}));
    EXPECT_TRUE(sent(da_).empty());
    send(out, 0, "int 61");
    EXPECT_EQ(sent(db_), (Bytes{{0x91, 61, 0}})) << "keeps its port";
}

TEST_F(MidiBoxes, RawBoxesBindByNumberOrHearAll)
{
    // Raw boxes take a port number counted from 0: no argument gives the first port and 1 the
    // second.
    void *first = box("midiin"), *second = box("midiin 1"), *all = box("midiin all");
    ASSERT_TRUE(first && second && all);
    EXPECT_EQ(head(first)->port, ina_);
    EXPECT_EQ(head(second)->port, inb_);
    Recorder &r1 = rec(first), &r2 = rec(second), &r3 = rec(all);
    in(ina_, {0xC0, 5});
    in(inb_, {0xC1, 6});
    // Each byte arrives as its own int, status included: 0xC0 is 192.
    EXPECT_EQ(r1.take(), (std::vector<std::string>{"0 int 192", "0 int 5"}));
    EXPECT_EQ(r2.take(), (std::vector<std::string>{"0 int 193", "0 int 6"}));
    EXPECT_EQ(r3.take(), (std::vector<std::string>{"0 int 192", "0 int 5", "0 int 193", "0 int 6"}));
    send(all, 0, "port all");
    // The box moves to port b, so the packet on port a no longer reaches it.
    send(first, 0, "port b");
    in(ina_, {0xC0, 5});
    in(inb_, {0xC1, 6});
    EXPECT_EQ(r1.take(), (std::vector<std::string>{"0 int 193", "0 int 6"}));
    EXPECT_TRUE(r3.take().empty()) << "a raw box told all hears nothing";
}

TEST_F(MidiBoxes, UnknownPortNamesAndMatchport)
{
    void *loose = box("ctlin nosuchport 7"), *strict = box("ctlin nosuchport 7 @matchport 1");
    ASSERT_TRUE(loose && strict);
    EXPECT_EQ(object_attr_getlong(strict, gensym("matchport")), 1);
    Recorder r(2);
    // The two boxes use different recorder inlets: had the strict one heard the packet, a line
    // starting with 1 would appear.
    r.listen(loose, 0, 0);
    r.listen(strict, 0, 1);
    in(inb_, {0xB3, 7, 90});
    // With an unknown port name the loose box hears any port and any channel, here channel 4 of
    // port b.
    EXPECT_EQ(r.take(), (std::vector<std::string>{"0 int 90"}));

    void *out = box("ctlout nosuchport 7 2"), *strictout = box("ctlout nosuchport 7 2 @matchport 1");
    send(out, 0, "int 5");
    send(strictout, 0, "int 5");
    // Channel 2 belongs to port a, so the loose box sends status 0xB1 there. The box with
    // matchport sends nothing.
    EXPECT_EQ(sent(da_), (Bytes{{0xB1, 7, 5}})) << "sends on its channel's port";
    EXPECT_TRUE(sent(db_).empty());
}

TEST_F(MidiBoxes, NameAttributeAndPortMessage)
{
    void *n = box("notein"), *raw = box("midiin none"), *out = box("noteout");
    ASSERT_TRUE(n && raw && out);
    EXPECT_EQ(object_attr_getsym(n, gensym("name")), gensym("all"));
    EXPECT_EQ(object_attr_getsym(raw, gensym("name")), gensym("none"));
    EXPECT_EQ(object_attr_getsym(out, gensym("name")), gensym("Synth")) << "follows its channel's port";
    // "Pa" is found at the start of "Pads", and the letter follows the port: 2 stands for b.
    object_attr_setsym(n, gensym("name"), gensym("Pa"));
    EXPECT_EQ(head(n)->port, inb_) << "partial names match";
    EXPECT_EQ(head(n)->letter, 2);
    object_attr_setsym(n, gensym("name"), gensym("nothing like it"));
    EXPECT_EQ(head(n)->port, inb_) << "unknown names are ignored";
    object_attr_setsym(n, gensym("name"), gensym("none"));
    EXPECT_EQ(object_attr_getsym(n, gensym("name")), gensym("none"));
    Recorder r;
    // Only the pitch outlet is connected, so one note makes one line.
    r.listen(n, 0);
    in(ina_, {0x90, 60, 1});
    EXPECT_TRUE(r.take().empty());
    send(n, 0, "Keys");  // any other selector names a port
    EXPECT_EQ(head(n)->port, ina_);
    in(ina_, {0x90, 60, 1});
    EXPECT_EQ(r.take(), (std::vector<std::string>{"0 int 60"}));
    // An unknown name in a message leaves the binding as it was, just as it does through the
    // attribute.
    send(n, 0, "port zzz");
    EXPECT_EQ(head(n)->port, ina_);
    send(out, 0, "port b");
    send(out, 0, "int 1");
    EXPECT_EQ(sent(db_), (Bytes{{0x90, 1, 0}}));
}

TEST_F(MidiBoxes, RebindsByLetterWhenItsPortChanges)
{
    void *n = box("notein a");
    ASSERT_EQ(head(n)->port, ina_);
    // the letters swap: the box follows its letter to the other port
    ina_->p_abbrev = 2;
    inb_->p_abbrev = 1;
    // The box is told that its own port has changed. It looks up letter 1 again, which inb_ now
    // carries, and moves there.
    object_method(n, gensym("inportupdate"), ina_, (void *)1);
    EXPECT_EQ(head(n)->port, inb_);
    EXPECT_EQ(head(n)->letter, 1);
    // no port carries its letter: the first listed port
    inb_->p_abbrev = 3;
    // Now ina_ has letter 2 and inb_ letter 3, so letter 1 is gone and the box takes the first
    // port in the list.
    object_method(n, gensym("inportupdate"), inb_, (void *)1);
    EXPECT_EQ(head(n)->port, ina_);
    // an unrelated port's change is ignored
    object_method(n, gensym("inportupdate"), inb_, (void *)1);
    EXPECT_EQ(head(n)->port, ina_);
}

// A device's plug interface: answers the port queries and logs the calls.
struct Plug {
    // The object header must come first, since the struct is used as an object. The remaining
    // fields are filled in by the test after object_alloc.
    object ob;
    t_atom_long plugcontext;
    _midiportinfo *in, *out;
    std::vector<std::string> *log;
};

vekclass *plug_class()
{
    // The static initialiser registers the class once, however often the function is called.
    static vekclass *c = [] {
        vekclass *k = class_new("vektestplug", nullptr, nullptr, sizeof(Plug), nullptr, ATOM_NOTHING, 0);
        // The unary plus turns the lambda into a plain function pointer, which can then be cast to
        // method. This works only without captures.
        class_addmethod(k, (method) + [](Plug *p, void *) { p->log->push_back("announcemidiin"); }, "announcemidiin",
                        ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Plug *p, void *) { p->log->push_back("announcemidiout"); },
                        "announcemidiout", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Plug *p, void *) {
            p->log->push_back("midiinport");
            return (void *)p->in;
        }, "midiinport", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Plug *p, void *) {
            p->log->push_back("midioutport");
            return (void *)p->out;
        }, "midioutport", ATOM_CANT, 0);
        // The attribute reads the struct field directly through its offset, so the field's type
        // has to agree with "long".
        class_addattr(k, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(Plug, plugcontext)));
        return k;
    }();
    return c;
}

TEST_F(MidiBoxes, DevicePlugSuppliesThePort)
{
    std::vector<std::string> log;
    Plug *plug = (Plug *)object_alloc(plug_class());
    // The log and the ports are set before any box is made, because boxes announce themselves to
    // the plug while they are being created.
    plug->log = &log;
    plug->in = inb_;
    plug->out = outa_;
    standin::Patcher *p = standin::make_patcher();
    // The plug is stored by reference under the key where boxes look for it. The test keeps
    // ownership and frees it at the end.
    object_obex_storeflags(p, gensym("##pluginterface##"), plug, OBEX_STORE_REFERENCE);
    void *n = box_in(p, "notein a"), *out = box_in(p, "noteout 18");
    ASSERT_TRUE(n && out);
    EXPECT_EQ(log, (std::vector<std::string>{"announcemidiin", "announcemidiout"}));
    EXPECT_EQ(head(n)->port, nullptr) << "asked for when first needed";
    // The "port a" message does not win over the plug: the note on port a is dropped and 61 from
    // port b arrives.
    send(n, 0, "port a");
    Recorder r;
    r.listen(n, 0);
    in(ina_, {0x90, 60, 1});
    in(inb_, {0x90, 61, 1});
    EXPECT_EQ(r.take(), (std::vector<std::string>{"0 int 61"}));
    send(out, 0, "int 70");
    // Channel 18 would normally lead to port b. The plug supplies outa_, so the note goes out
    // there, still with the channel nibble for channel 2.
    EXPECT_EQ(sent(da_), (Bytes{{0x91, 70, 0}}));
    // Each box asked for its port once, and not before the first message or packet that needed it.
    EXPECT_EQ(log, (std::vector<std::string>{"announcemidiin", "announcemidiout", "midiinport", "midioutport"}));
    // The boxes are freed before the patcher and the plug they refer to. They also have to leave
    // boxes_, or TearDown would free them a second time.
    for (void *o : {n, out}) {
        object_free(o);
        boxes_.erase(std::find(boxes_.begin(), boxes_.end(), o));
    }
    standin::free_patcher(p);
    object_free(plug);
}

// ---- input boxes ----

TEST_F(MidiBoxes, NoteinReportsChannelVelocityPitch)
{
    void *n = box("notein");
    ASSERT_EQ(outlet_count(n), 3);
    Recorder r(3);
    for (long i = 0; i < 3; i++)
        r.listen(n, i, i);
    // 0x92 is channel 3, and with the offset of port b it is reported as 19.
    in(inb_, {0x92, 64, 90});
    // Without a status byte the packet takes over the last one from the same port, so 65 and 91
    // are again a note on channel 19.
    in(inb_, {65, 91});  // running status
    // The release velocity 33 is not passed on: a note-off is reported with velocity 0.
    in(ina_, {0x80, 64, 33});
    EXPECT_EQ(r.take(), (std::vector<std::string>{"2 int 19", "1 int 90", "0 int 64", "2 int 19", "1 int 91",
                                                  "0 int 65", "2 int 1", "1 int 0", "0 int 64"}))
        << "channel, velocity, pitch; a note-off comes as velocity 0";
    EXPECT_EQ(objtest::hint(n, 1, 0), " port Message Sets MIDI Input Port/Device");
    EXPECT_EQ(objtest::hint(n, 2, 2), " MIDI Channel");
}

TEST_F(MidiBoxes, ControllerFilterAndSet)
{
    void *seven = box("ctlin 7"), *any = box("ctlin");
    // A box with a fixed controller number needs no outlet for it, so it has one fewer.
    ASSERT_EQ(outlet_count(seven), 2) << "value and channel";
    ASSERT_EQ(outlet_count(any), 3);
    Recorder &r7 = rec(seven), &ra = rec(any);
    in(ina_, {0xB0, 7, 100});
    in(ina_, {0xB0, 10, 50});
    EXPECT_EQ(r7.take(), (std::vector<std::string>{"1 int 1", "0 int 100"}));
    EXPECT_EQ(ra.take(), (std::vector<std::string>{"2 int 1", "1 int 7", "0 int 100", "2 int 1", "1 int 10",
                                                   "0 int 50"}));
    send(seven, 0, "set -1");
    // The box keeps its three outlets, but while it is set to one controller the number outlet
    // stays silent, as the result below shows.
    send(any, 0, "set 10");
    in(ina_, {0xB0, 10, 51});
    in(ina_, {0xB0, 11, 52});
    EXPECT_TRUE(r7.take().empty()) << "set -1 leaves a box without a number outlet filtering";
    EXPECT_EQ(ra.take(), (std::vector<std::string>{"2 int 1", "0 int 51"}));
    // Opening the filter again brings the controller number back.
    send(any, 0, "set -1");
    in(ina_, {0xB0, 11, 52});
    EXPECT_EQ(ra.take(), (std::vector<std::string>{"2 int 1", "1 int 11", "0 int 52"}));
    EXPECT_EQ(objtest::hint(any, 2, 1), " Controller Number");
}

TEST_F(MidiBoxes, OneByteKindsAndKeyFilters)
{
    // One row is a box text, the packet sent to it and the lines expected. An empty list means
    // that the packet has to be filtered out.
    struct row {
        const char *text;
        std::vector<unsigned char> bytes;
        std::vector<std::string> out;
    };
    // A few rows need a closer look. Bend reports the second data byte alone, so 0x7F, 0x01 gives
    // 1. Programs count from 1 unless zerobased is set. In "polyin a 1" the number is the channel,
    // so all keys pass and the key gets an outlet. "ctlin 128" accepts controller 0, while -3
    // accepts every controller.
    const std::vector<row> rows = {
        {"bendin 1", {0xE0, 0x00, 0x40}, {"0 int 64"}},
        {"bendin", {0xE5, 0x7F, 0x01}, {"1 int 6", "0 int 1"}},
        {"pgmin 1", {0xC0, 0}, {"0 int 1"}},
        {"pgmin 1 @zerobased 1", {0xC0, 0}, {"0 int 0"}},
        {"touchin", {0xD3, 70}, {"1 int 4", "0 int 70"}},
        {"polyin 64 1", {0xA0, 64, 20}, {"0 int 20"}},
        {"polyin 64 1", {0xA0, 65, 21}, {}},
        {"polyin a 1", {0xA0, 65, 21}, {"1 int 65", "0 int 21"}},
        {"polyin a 1", {0xA1, 65, 21}, {}},
        {"notein 1", {0x90, 60, 10}, {"1 int 10", "0 int 60"}},
        {"ctlin 0", {0xB0, 0, 10}, {"1 int 1", "0 int 10"}},
        {"ctlin 128", {0xB0, 0, 11}, {"1 int 1", "0 int 11"}},
        {"ctlin -3", {0xB0, 5, 12}, {"2 int 1", "1 int 5", "0 int 12"}},
    };
    for (const row &r : rows) {
        void *o = box(r.text);
        ASSERT_TRUE(o) << r.text;
        // Boxes of earlier rows are still alive and may hear the packet too. Each row has a
        // recorder of its own, so they cannot disturb its result.
        Recorder &out = rec(o);
        in(ina_, r.bytes);
        EXPECT_EQ(out.take(), r.out) << r.text;
    }
}

// Target flags can only be added, by start-up, so the case runs in a child
// process of its own.
TEST_F(MidiBoxes, MappingIsOfferedNotesControllersAndBends)
{
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // the child does not inherit a half-copied set of threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto offered = [this] {
        struct Mapper : vekcore_default_interface {
            std::string seen;
            void parameter_map_global_midievent(_midi_eventnotification *e) override
            {
                // Each event is written as kind, two data values, channel, port name and letter in
                // brackets, to be matched as text by the parent process.
                seen += "[" + std::to_string(e->kind) + " " + std::to_string(e->data1) + " " +
                        std::to_string(e->data2) + " " + std::to_string(e->channel) + " " + e->portname->name +
                        " " + std::to_string(e->letter) + "]";
            }
        } mapper;
        vek_core_init(VEK_TARGET_EDITOR_2);
        vekcore_set_interface(&mapper);
        // Mapping is turned off for port a. Both ports get the same packets, so every event in the
        // result has to come from Pads.
        ina_->p_mapping = 0;
        for (_midiportinfo *p : {ina_, inb_})
            for (std::vector<unsigned char> bytes : {std::vector<unsigned char>{0x81, 60, 5}, {0x92, 61, 100},
                                                     {62, 0}, {0xB3, 7, 90}, {0xE4, 1, 64}, {0xA0, 1, 2},
                                                     {0xC0, 3}, {0xD0, 4}, {0xF8}})
                sched_midipacket_scheduler_impl(p, bytes.data(), (long)bytes.size(), scheduler_getglobal(), 1, 0, 0);
        vekcore_set_interface(nullptr);
        home_.reset();
        std::fprintf(stderr, "%s\n", mapper.seen.c_str());
        // _Exit runs no destructors, which is why the interface and the scratch home are released
        // by hand just before.
        std::_Exit(0);
    };
    // Channels count from 0 here: 0x81 on port b is 16 + 1 = 17, where a notein box would report
    // 18. Running status with velocity 0 stays kind 1, a note-on. Key pressure, program, channel
    // pressure and clock packets are not offered.
    EXPECT_EXIT(offered(), ::testing::ExitedWithCode(0),
                "\\[0 60 5 17 Pads 2\\]\\[1 61 100 18 Pads 2\\]\\[1 62 0 18 Pads 2\\]"
                "\\[3 7 90 19 Pads 2\\]\\[6 1 64 20 Pads 2\\]\n");
}

TEST_F(MidiBoxes, BoxesMadeWithNoneHearNothing)
{
    // All five boxes share one recorder inlet, so a single line from any of them fails the test.
    Recorder r;
    for (const char *text : {"notein none", "bendin none", "touchin none", "pgmin none", "midiin none"})
        r.listen(box(text), 0);
    for (_midiportinfo *p : {ina_, inb_})
        for (auto bytes : std::vector<std::vector<unsigned char>>{{0x90, 1, 2}, {0xE0, 1, 2}, {0xD0, 1}, {0xC0, 1}})
            in(p, bytes);
    EXPECT_TRUE(r.take().empty());
}

TEST_F(MidiBoxes, ByteBoxesSplitByKind)
{
    void *x = box("xmidiin"), *raw = box("midiin all"), *rt = box("rtin"), *sx = box("sysexin");
    ASSERT_TRUE(x && raw && rt && sx);
    Recorder &rx = rec(x), &rr = rec(raw), &rrt = rec(rt), &rsx = rec(sx);
    // The clock byte between two notes shows the split: it reaches rtin and is missing from the
    // two byte streams.
    in(ina_, {0x90, 60, 1});
    in(ina_, {0xF8});
    in(ina_, {0x90, 61, 1});
    in(inb_, {0xF0, 1, 2, 0xF7});
    // The second note from Keys brings no new port line, because the port has not changed. The
    // packet from Pads does.
    EXPECT_EQ(rx.take(), (std::vector<std::string>{"1 port Keys", "0 int 144", "0 int 60", "0 int 1", "0 int 144",
                                                   "0 int 61", "0 int 1", "1 port Pads", "0 int 240", "0 int 1",
                                                   "0 int 2", "0 int 247"}))
        << "the port name when it changes, before the bytes";
    EXPECT_EQ(rr.take(), (std::vector<std::string>{"0 int 144", "0 int 60", "0 int 1", "0 int 144", "0 int 61",
                                                   "0 int 1", "0 int 240", "0 int 1", "0 int 2", "0 int 247"}))
        << "never a real-time byte";
    EXPECT_EQ(rrt.take(), (std::vector<std::string>{"0 int 248"}));
    // The framing bytes 240 and 247 are part of the sysex output.
    EXPECT_EQ(rsx.take(), (std::vector<std::string>{"0 int 240", "0 int 1", "0 int 2", "0 int 247"}));
    // This repeats the name of the last port without waiting for a new packet.
    send(x, 0, "lastport");
    EXPECT_EQ(rx.take(), (std::vector<std::string>{"1 port Pads"}));
    EXPECT_EQ(objtest::hint(x, 2, 1), " Port Name of MIDI Input");
    EXPECT_EQ(objtest::hint(rt, 2, 0), " Incoming MIDI Clock Messages");
    EXPECT_EQ((symbol *)object_method(x, gensym("refpagename")), gensym("xmidiin"));
}

TEST_F(MidiBoxes, DisabledBoxesAndShortPackets)
{
    void *n = box("notein"), *raw = box("midiin");
    // Inlet 0 takes the pitch and inlet 1 the raw bytes, so a failure shows which box spoke.
    Recorder r(2);
    r.listen(n, 0, 0);
    r.listen(raw, 0, 1);
    send(n, 0, "enable 0");
    send(raw, 0, "enable 0");
    in(ina_, {0x90, 60, 1});
    EXPECT_TRUE(r.take().empty());
    send(n, 0, "enable 1");
    // The raw box is still disabled here. Otherwise its bytes would be logged and the check for an
    // empty log would fail.
    in(ina_, {0x90, 60});  // one data byte short: no note
    EXPECT_TRUE(r.take().empty());
}

// ---- output boxes ----

TEST_F(MidiBoxes, ChannelMessagesOut)
{
    // Without arguments ctlout uses controller 1. The argument 0 is a real controller number and
    // not a missing one.
    void *note = box("noteout"), *ctl = box("ctlout"), *ctl0 = box("ctlout 0"), *bend = box("bendout"),
         *pgm = box("pgmout"), *pgm0 = box("pgmout @zerobased 1"), *touch = box("touchout 3"),
         *poly = box("polyout 64 2");
    send(note, 0, "int 60");
    // The right inlets only store their value; a message goes out when the left inlet gets a
    // number. The first note is thus sent with velocity 0 and the second with 100.
    send(note, 1, "int 100");
    send(note, 0, "int 60");
    // Values are limited to 0 to 127, so 200 is sent as 127 and -5 as 0.
    send(ctl, 0, "int 200");
    send(ctl, 0, "int -5");
    send(ctl0, 0, "int 9");
    send(bend, 0, "int 64");
    // Programs count from 1, so 1 is sent as 0, and 0 cannot go lower and is sent as 0 too. With
    // zerobased set, 1 is sent unchanged.
    send(pgm, 0, "int 1");
    send(pgm, 0, "float 1.");
    send(pgm0, 0, "int 1");
    send(pgm, 0, "int 0");
    // The float loses its fraction and becomes 12. Channel 3 gives status 0xD2.
    send(touch, 0, "float 12.9");
    send(poly, 0, "int 33");
    // The key 300 is limited to 127 and channel 0 is raised to 1, so the last message is 0xA0,
    // 127, 34.
    send(poly, 1, "int 300");
    send(poly, 2, "int 0");
    send(poly, 0, "int 34");
    EXPECT_EQ(sent(da_), (Bytes{{0x90, 60, 0},
                                {0x90, 60, 100},
                                {0xB0, 1, 127},
                                {0xB0, 1, 0},
                                {0xB0, 0, 9},
                                {0xE0, 0, 64},
                                {0xC0, 0},
                                {0xC0, 0},
                                {0xC0, 1},
                                {0xC0, 0},
                                {0xD2, 12},
                                {0xA1, 64, 33},
                                {0xA0, 127, 34}}));
    EXPECT_EQ(objtest::hint(note, 1, 1), " Velocity (0 for Note-off)");
    EXPECT_EQ(objtest::hint(bend, 1, 1), " MIDI Channel");
    EXPECT_EQ(inlet_count(pgm), 2);
    EXPECT_EQ(inlet_count(note), 3);
}

TEST_F(MidiBoxes, ChannelInletMovesBetweenPorts)
{
    void *note = box("noteout"), *all = box("noteout all"), *none = box("noteout none"), *named = box("noteout a");
    // Channel 17 is channel 1 of port b, so a box without a named port moves there. The box named
    // a keeps its port and sends on channel 1 of it.
    send(note, 2, "int 17");
    send(note, 0, "int 60");
    send(named, 2, "int 17");
    send(named, 0, "int 61");
    // Output boxes made with "all" or "none" have no port to send on, so neither 62 nor 63 appears
    // below.
    send(all, 0, "int 62");
    send(none, 0, "int 63");
    EXPECT_EQ(sent(db_), (Bytes{{0x90, 60, 0}}));
    EXPECT_EQ(sent(da_), (Bytes{{0x90, 61, 0}})) << "a named port stays";
    send(note, 2, "int 99");
    // Two output ports of 16 channels each make 32 the highest channel.
    EXPECT_EQ(head(note)->channel, 32) << "limited to the output channels";
    send(note, 2, "int -4");
    EXPECT_EQ(head(note)->channel, 1);
    // With channel 1 the box is back on port a.
    send(note, 0, "int 1");
    EXPECT_EQ(sent(da_), (Bytes{{0x90, 1, 0}}));
}

TEST_F(MidiBoxes, MidioutSendsBytes)
{
    void *m = box("midiout"), *second = box("midiout 1");
    // The bytes of a list go out one by one, as five separate entries together with the float,
    // whose fraction is dropped.
    send(m, 0, "list 240 1 2 247");
    send(m, 0, "float 144.5");
    send(second, 0, "int 7");
    EXPECT_EQ(sent(da_), (Bytes{{240}, {1}, {2}, {247}, {144}}));
    EXPECT_EQ(sent(db_), (Bytes{{7}}));
    PostCapture c;
    send(m, 0, "info");
    EXPECT_TRUE(c.contains("output ports"));
    EXPECT_EQ(objtest::hint(m, 1, 0), " Raw MIDI Messages");
}

// ---- parser and formatter ----

TEST(MidiParse, PostsTheExpectedLines)
{
    EXPECT_GROUP("midi");
}

TEST(MidiParse, HintsFollowTheResolution)
{
    // With hires 2 the bend range is the signed 14-bit one. The formatter is made without it and
    // keeps the range 0 to 127.
    void *p = objtest::make("midiparse @hires 2"), *f = objtest::make("midiformat");
    ASSERT_TRUE(p && f);
    EXPECT_EQ(objtest::hint(p, 2, 5), "Pitch Bend (-8192 to 8191)");
    EXPECT_EQ(objtest::hint(p, 2, 7), "midievent Message");
    EXPECT_EQ(objtest::hint(f, 1, 5), "Pitch Bend (0-127)");
    EXPECT_EQ(objtest::hint(f, 1, 6), " Set MIDI Channel");
    EXPECT_EQ(objtest::hint(f, 2, 1), "midievent Message Output");
    EXPECT_EQ(inlet_count(f), 7);
    // This test uses no fixture, so it has to free its boxes itself.
    object_free(p);
    object_free(f);
}

// ---- interface layer ----

struct Popup {
    // The interface takes a plain function pointer, so show() cannot carry an object with it. What
    // it was given and what it is to answer are therefore kept in function statics, which the test
    // reads and sets by reference.
    static std::vector<std::string> &items()
    {
        static std::vector<std::string> v;
        return v;
    }
    static long &checked()
    {
        static long c;
        return c;
    }
    static long &dy()
    {
        static long d;
        return d;
    }
    static long &answer()
    {
        static long a;
        return a;
    }
    static long show(long count, const char *const *texts, long check, long dx, long y)
    {
        // The texts are copied, so the test can look at them after the caller's array is gone.
        items().assign(texts, texts + count);
        checked() = check;
        dy() = y;
        EXPECT_EQ(dx, -50);
        return answer();
    }
};

TEST_F(MidiBoxes, PortPopupOfADoubleClick)
{
    t_midiobj_ui ui = {};
    ui.popup = Popup::show;
    midiobj_set_ui(&ui);
    midicommon_ui_initclasses();
    void *n = box("notein b"), *raw = box("midiin"), *out = box("noteout");
    // A disabled port stays in the menu and is marked in its text.
    inb_->p_enabled = 0;
    Popup::answer() = 0;
    object_method(n, gensym("dblclick"));
    EXPECT_EQ(Popup::items(), (std::vector<std::string>{"None", "-", "All Devices by Channel", "-", "Keys",
                                                        "Pads (disabled)"}));
    // The checked index counts from 0, separators included, so 5 is Pads. The answer counts from 1
    // instead: 3 picks "All Devices by Channel", and 0 means that nothing was chosen.
    EXPECT_EQ(Popup::checked(), 5);
    // The three offsets in this test fit one rule: 12, less 12 for every real entry above the
    // checked one. Pads has three above it, giving -24; Keys has one, giving 0; None has none,
    // giving 12.
    EXPECT_EQ(Popup::dy(), -24);
    EXPECT_EQ(head(n)->port, inb_) << "nothing chosen";
    Popup::answer() = 3;
    object_method(n, gensym("dblclick"));
    EXPECT_EQ(head(n)->port, nullptr);
    EXPECT_EQ(head(n)->allports, 1);
    Recorder r;
    r.listen(n, 0);
    in(ina_, {0x90, 1, 1});
    EXPECT_EQ(r.take().size(), 1u) << "hears every port";

    Popup::answer() = 1;
    object_method(raw, gensym("dblclick"));
    EXPECT_EQ(Popup::items(), (std::vector<std::string>{"None", "-", "Keys", "Pads (disabled)"}));
    // The menu is built before the choice takes effect, so it still checks Keys although this call
    // ends with None.
    EXPECT_EQ(Popup::checked(), 2);
    EXPECT_EQ(Popup::dy(), 0);
    EXPECT_EQ(head(raw)->port, nullptr);
    EXPECT_EQ(head(raw)->allports, 0) << "None leaves it deaf";
    Popup::answer() = 0;
    object_method(raw, gensym("dblclick"));
    EXPECT_EQ(Popup::checked(), 0) << "None checked";
    EXPECT_EQ(Popup::dy(), 12);

    Popup::answer() = 4;
    object_method(out, gensym("dblclick"));
    EXPECT_EQ(Popup::items(), (std::vector<std::string>{"None", "-", "Synth", "Drums"}));
    EXPECT_EQ(head(out)->port, outb_);
    // The port number shown is the port's id plus one.
    EXPECT_EQ(head(out)->portnumber, outb_->p_id + 1);
    send(out, 0, "int 5");
    // Choosing a port leaves the channel at 1, so the status is 0x90 on the new port.
    EXPECT_EQ(sent(db_), (Bytes{{0x90, 5, 0}}));
    // The interface is taken away again, because ui is a local variable and later tests expect to
    // start without one.
    midiobj_set_ui(nullptr);
}

TEST_F(MidiBoxes, ObjectMenuItems)
{
    midicommon_ui_initclasses();
    void *n = box("notein b"), *raw = box("midiin");
    long count = 0;
    symbol **items = nullptr;
    // The method allocates the array of symbols and hands it over, so the caller has to free it
    // after each call.
    object_method(n, gensym("objectspecific_enumerate"), &count, &items);
    std::vector<std::string> names;
    for (long i = 0; i < count; i++)
        names.push_back(items[i]->name);
    sysmem_freeptr(items);
    // This list starts with a separator, and the current choice is marked with "!" in its text
    // instead of by an index.
    EXPECT_EQ(names, (std::vector<std::string>{"-", "None", "-", "All Devices by Channel", "-", "Keys", "!Pads"}));
    // The item number counts from 0 and includes the leading separator, so 5 is Keys and 3 is "All
    // Devices by Channel".
    object_method(n, gensym("objectspecific_itemchosen"), (void *)5);
    EXPECT_EQ(head(n)->port, ina_);
    object_method(n, gensym("objectspecific_itemchosen"), (void *)3);
    EXPECT_EQ(head(n)->allports, 1);
    // The raw box has no "All Devices" entry and no separator after it, so its ports start at 3
    // and Pads is 4.
    object_method(raw, gensym("objectspecific_itemchosen"), (void *)4);
    EXPECT_EQ(head(raw)->port, inb_);
    object_method(raw, gensym("objectspecific_itemchosen"), (void *)1);
    object_method(raw, gensym("objectspecific_enumerate"), &count, &items);
    names.clear();
    for (long i = 0; i < count; i++)
        names.push_back(items[i]->name);
    sysmem_freeptr(items);
    EXPECT_EQ(names, (std::vector<std::string>{"-", "!None", "-", "Keys", "Pads"}));
}

// A stand-in patcher whose "iterate" walks a list of objects.
struct Walked {
    // The header has to come first, and the list is only pointed to: it belongs to the test and
    // has to outlive every walk.
    object ob;
    std::vector<void *> *objects;
};

TEST_F(MidiBoxes, DeletedPortRebindsEveryBox)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekwalked", nullptr, nullptr, sizeof(Walked), nullptr, ATOM_NOTHING, 0);
        // The callback gets the caller's argument first and the object second.
        class_addmethod(k, (method) + [](Walked *w, long (*fn)(void *, void *), void *arg, long, long *) {
            for (void *o : *w->objects)
                fn(arg, o);
        }, "iterate", ATOM_CANT, 0);
        return k;
    }();
    static Walked *walked;
    Walked *w = walked = (Walked *)object_alloc(c);
    std::vector<void *> objects;
    w->objects = &objects;
    vek_patcher_hooks hooks = {};
    hooks.eachdo = [](long (*fn)(void *, void *), void *arg) { fn(walked, arg); };
    vek_set_patcher_hooks(&hooks);  // the notifications come with the classes, no interface needed

    void *onb = box("notein b"), *ona = box("notein a"), *out = box("noteout b");
    // The boxes have to be in the list before the port is deleted, as those left out would not be
    // told.
    objects = {onb, ona, out};
    // Deletion takes two steps: the port is marked, then all marked input ports are removed. From
    // here on the test no longer touches inb_.
    inb_->p_deletemark = 1;
    sysmidi_deletemarked(1);
    EXPECT_EQ(head(onb)->port, ina_) << "no port has its letter: the first port";
    EXPECT_EQ(head(ona)->port, ina_);
    EXPECT_EQ(head(out)->port, outb_) << "input ports only";
    outa_->p_abbrev = 2;
    outb_->p_abbrev = 5;
    // The 0 stands for output ports. outa_ now carries letter 2, which is the letter the box was
    // made with, so the box moves there.
    sysmidi_updateobjects(outa_, 0);
    EXPECT_EQ(head(out)->port, outa_) << "follows its letter";

    // The hooks are cleared before the object they walk is freed.
    vek_set_patcher_hooks(nullptr);
    object_free(w);
}

TEST_F(MidiBoxes, SetupWindowOpensLaterOnTheMainThread)
{
    // The lambdas below have no captures, so the counters are static. They are set to 0 by hand,
    // since a static would keep its value if the test were repeated.
    static int shown, refreshed;
    shown = refreshed = 0;
    t_midiobj_ui ui = {};
    ui.setup_show = [] { shown++; };
    ui.setup_invalidate = [] { refreshed++; };
    midiobj_set_ui(&ui);
    sysmidi_ui_initclass();
    object_method(sysmidi_getinstance(), gensym("open"));
    EXPECT_EQ(shown, 0) << "asked for later";
    // Opening is queued, and working off the queue is what shows the window. Refreshing, below,
    // takes effect at once.
    sched_dequeue();
    EXPECT_EQ(shown, 1);
    object_method(sysmidi_getinstance(), gensym("midisetup_invalidate"));
    EXPECT_EQ(refreshed, 1);
    midiobj_set_ui(nullptr);
    object_method(sysmidi_getinstance(), gensym("open"));
    object_method(sysmidi_getinstance(), gensym("midisetup_invalidate"));
    // The queue is run once more, so a request left waiting by "open" would still be counted. The
    // sum stays at one opening and one refresh.
    sched_dequeue();
    EXPECT_EQ(shown + refreshed, 2) << "without an interface nothing is shown";
}

} // namespace
