// The MIDI system: ports and their settings, the saved set-up, the
// arguments of MIDI objects, packets from a driver thread to the scheduler's
// hooks, output through a driver and the bounded packet FIFO.
#include "kernel/charset.h"
#include "tests/support/mididriver.h"
#include "tests/support/sched.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using namespace miditest;
using schedtest::poll_at;

namespace {

// Gives each test its own scheduler, scratch home and MIDI system object. SetUp builds them in
// that order and installs the input hook last; TearDown goes back in reverse, so no packet can
// reach the hook while the system object is being freed.
class SysmidiTest : public schedtest::SchedFixture {
protected:
    void SetUp() override
    {
        SchedFixture::SetUp();
        home_ = std::make_unique<ScratchHome>();
        sysmidi_createinstance();
        ASSERT_NE(sysmidi_getinstance(), nullptr);
        EXPECT_EQ(gensym("#SM")->thing, sysmidi_getinstance());
        // The record of delivered packets lives outside the fixture, so it is emptied here to keep
        // one test's input out of the next one's counts.
        delivered().clear();
        sched_set_midiin_sendinput_method(record_input);
    }
    void TearDown() override
    {
        sched_set_midiin_sendinput_method(nullptr);
        // Asks for the current instance instead of keeping a pointer from SetUp, because a test
        // may free the object and create another. Freeing it must also unbind "#SM", which is
        // checked next.
        if (void *x = sysmidi_getinstance())
            object_free(x);
        EXPECT_EQ(gensym("#SM")->thing, nullptr);
        home_.reset();
        SchedFixture::TearDown();
    }
    // Makes a test driver and registers it, which already sends it "setup" and loads the settings
    // saved under its name. With plain set, the driver's class cannot create or delete ports by
    // message. The tests never free the result and do not use it after the system object is gone.
    TestDriver *driver(const char *name = "testmidi", bool plain = false)
    {
        TestDriver *d = TestDriver::make(name, plain);
        sysmidi_adddriver(d);
        return d;
    }
    // Finds the full path of a file in the preferences folder. On failure it returns an empty
    // string, for which read then gives empty text.
    std::string prefsfile(const char *name)
    {
        short prefs = 0;
        char full[VEK_PATH_MAX];
        if (preferences_path(nullptr, 1, &prefs) != 0 || path_toabsolutesystempath(prefs, name, full) != 0)
            return "";
        return full;
    }
    std::string read(const char *name)
    {
        std::ifstream in(prefsfile(name));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Sends a line of text as a message to the system object: the first atom is the selector and
    // the rest are its arguments. For "abbrev innum 0 7" that is "abbrev" with three arguments.
    // The text must begin with a symbol, and the parsed atoms are freed once the call returns.
    void message(const char *text)
    {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, text);
        typedmess(sysmidi_getinstance(), atom_getsym(av), ac - 1, av + 1);
        sysmem_freeptr(av);
    }
    // Polls until nothing waits, one millisecond apart from start.
    void drain(double start)
    {
        // The bound keeps a queue that never empties from hanging the test; the counts checked
        // afterwards then show the failure.
        for (int i = 0; i < 100000 && sysmidi_haspacket(); i++)
            poll_at(start + i * 0.001);
    }

    std::unique_ptr<ScratchHome> home_;
};

TEST_F(SysmidiTest, PortNamesAreUniquePerDirection)
{
    TestDriver *d = driver();
    EXPECT_EQ(d->calllog(), (std::vector<std::string>{"setup"}));
    EXPECT_TRUE(sysmidi_hasdriver());
    // The suffix counts up from 2 within one direction. The output may be called "Bus" as well,
    // because inputs and outputs are separate lists.
    _midiportinfo *a = d->port("Bus", 1), *b = d->port("Bus", 1), *c = d->port("Bus", 1), *out = d->port("Bus", 0);
    EXPECT_STREQ(a->p_name->name, "Bus");
    EXPECT_STREQ(b->p_name->name, "Bus #2");
    EXPECT_STREQ(c->p_name->name, "Bus #3");
    EXPECT_STREQ(out->p_name->name, "Bus");
    EXPECT_NE(a->p_id, b->p_id);
    EXPECT_EQ(a->p_mapping, 1) << "inputs map by default";
    EXPECT_EQ(out->p_mapping, 0);
    EXPECT_EQ(a->p_enabled, 1);
    EXPECT_EQ(sysmidi_numinports(), 3);
    // Each port stands for 16 channels, so three inputs make 48.
    EXPECT_EQ(sysmidi_inchans(), 48);
}

TEST_F(SysmidiTest, AutosetupLettersAndOffsets)
{
    EXPECT_EQ(sysmidi_numinports(), 1) << "an empty list counts as one";
    EXPECT_EQ(sysmidi_outchans(), 16);
    EXPECT_EQ(sysmidi_parseport(gensym("x"), 1, nullptr, nullptr), -1) << "no ports at all";
    TestDriver *d = driver();
    _midiportinfo *p[3] = {d->port("One", 1), d->port("Two", 1), d->port("Three", 1)};
    message("autosetup");
    for (int i = 0; i < 3; i++) {
        // Letters count from 1 for "a", and offsets step by 16 channels: the ports get 1, 2, 3 and
        // 0, 16, 32 in list order.
        EXPECT_EQ(p[i]->p_abbrev, i + 1);
        EXPECT_EQ(p[i]->p_offset, 16 * i);
    }
    EXPECT_EQ(sysmidi_abbrevtoport(2, 1), p[1]);
    EXPECT_EQ(sysmidi_offsettoport(32, 1), p[2]);
    EXPECT_EQ(sysmidi_idtooffset(p[2]->p_id, 1), 32);

    // Letter 1 is held by One, so the request is refused and Two keeps its 2. Value 0 takes a
    // port's letter away, after which the free letter 5 can be given.
    message("portabbrev innum Two 1");
    EXPECT_EQ(p[1]->p_abbrev, 2) << "the letter belongs to another input";
    message("portabbrev innum Two 0");
    message("portabbrev innum Two 5");
    EXPECT_EQ(p[1]->p_abbrev, 5);
    // This form names the port by its index where "portabbrev" uses the name: index 0 is One. The
    // same holds for "offset" and "portoffset" below, where index 1 is Two.
    message("abbrev innum 0 7");
    EXPECT_EQ(p[0]->p_abbrev, 7);
    message("portoffset innum Three 48");
    EXPECT_EQ(p[2]->p_offset, 48);
    message("offset innum 1 64");
    EXPECT_EQ(p[1]->p_offset, 64);
}

TEST_F(SysmidiTest, LookupsSkipPortsMarkedForDeletion)
{
    TestDriver *d = driver();
    _midiportinfo *a = d->port("Alpha", 1), *b = d->port("Beta", 1), *c = d->port("Gamma", 1);
    b->p_data1 = 0x1234;
    EXPECT_EQ(sysmidi_idtoport(c->p_id, 1), c);
    EXPECT_EQ(sysmidi_idtoport(c->p_id, 0), nullptr);
    EXPECT_EQ(sysmidi_data1toport(0x1234, 1), b);
    EXPECT_EQ(sysmidi_nametoport_flags(gensym("amm"), 1, 1), c) << "a partial match";
    EXPECT_EQ(sysmidi_nametoport_flags(gensym("amm"), 1, 0), nullptr);
    // A marked port stays in the list until sysmidi_deletemarked runs, but lookups already pass
    // over it. The remaining ports move up: Gamma has index 1 although it is third in the list.
    b->p_deletemark = 1;
    EXPECT_EQ(sysmidi_indextoport(1, 1), c);
    EXPECT_EQ(sysmidi_porttoindex(c, 1), 1);
    EXPECT_EQ(sysmidi_porttoindex(b, 1), -1);
    EXPECT_EQ(sysmidi_indextoname(1, 1), gensym("Beta")) << "this one counts every port";
    _midiportinfo **list = nullptr;
    // The array leaves out marked ports, ends with a null entry after the two counted ones and
    // belongs to the caller, who frees it.
    ASSERT_EQ(sysmidi_getindexedports(1, &list), 2);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], c);
    EXPECT_EQ(list[2], nullptr);
    sysmem_freeptr(list);
    long seen = 0;
    // The walk also visits marked ports, so it counts three where the indexed list held two. The
    // lambda captures nothing, as the call takes a plain function pointer, and counts through its
    // argument.
    sysmidi_iterate([](_midiportinfo *, void *arg) { ++*(long *)arg; }, &seen, 1);
    EXPECT_EQ(seen, 3);
    // From here on b points to a removed port, so the test looks for it by name only.
    sysmidi_deletemarked(1);
    EXPECT_EQ(sysmidi_nametoport(gensym("Beta"), 1), nullptr);
    EXPECT_EQ(sysmidi_numinports(), 2);

    short abbrev = -1, found = -1;
    // With Beta gone the letters run a for Alpha and b for Gamma, which is why "b" finds Gamma
    // below.
    message("autosetup");
    EXPECT_EQ(sysmidi_parseport(gensym("Gamma"), 1, &abbrev, &found), c->p_id);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(abbrev, 2);
    EXPECT_EQ(sysmidi_parseport(gensym("b"), 1, &abbrev, &found), c->p_id) << "by letter";
    // The word "none" asks for no port and gives id 0. An unknown name instead falls back to the
    // first port with found at 0, and an empty port list gives -1, so a caller has three results
    // to tell apart.
    EXPECT_EQ(sysmidi_parseport(gensym("none"), 1, &abbrev, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(sysmidi_parseport(gensym("Elsewhere"), 1, &abbrev, &found), a->p_id);
    EXPECT_EQ(found, 0);
}

// A made object of a MIDI class, with what its creator received.
struct Made {
    // The object header comes first, so that a pointer to the record also serves as a pointer to
    // the object.
    object ob;
    t_atom_long port, n1, n2, matchport;
    short count, abbrev, found;
    // Copies of the values bound to the three "##sysmidi_" symbols, taken while the creator runs.
    symbol *savedname;
    t_ptr_int savedletter, savedmatch;
    static vekclass *cls()
    {
        // The static local registers the class once, at first use, however many objects the tests
        // make.
        static vekclass *c = [] {
            vekclass *k = class_new("miditest_made", nullptr, nullptr, sizeof(Made), nullptr, ATOM_CANT, 0);
            // Ties the attribute to the matchport field by its offset. The creator never sets that
            // field, so a value found there came from the attribute arguments.
            class_addattr(k, attr_offset_new("matchport", gensym("long"), 0, nullptr, nullptr,
                                             (long)offsetof(Made, matchport)));
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    static void *create(t_atom_long port, t_atom_long n1, t_atom_long n2, short count, short abbrev, short found)
    {
        Made *x = (Made *)object_alloc(cls());
        x->port = port;
        x->n1 = n1;
        x->n2 = n2;
        x->count = count;
        x->abbrev = abbrev;
        x->found = found;
        // These bindings must be read here, since getmidiargs clears them before its caller sees
        // the object. The letter and the match flag are plain integers kept in the pointer-sized
        // binding, hence the casts.
        x->savedname = (symbol *)gensym("##sysmidi_savedportname##")->thing;
        x->savedletter = (t_ptr_int)gensym("##sysmidi_savedportabbrev##")->thing;
        x->savedmatch = (t_ptr_int)gensym("##sysmidi_matchport##")->thing;
        return x;
    }
};

// Runs getmidiargs on a line of text as an input object named "notein" would. The caller frees the
// result, which is null when an argument is refused.
Made *args(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    Made *m = (Made *)getmidiargs(Made::create, 1, gensym("notein"), ac, av);
    sysmem_freeptr(av);
    return m;
}

TEST_F(SysmidiTest, MidiObjectArguments)
{
    TestDriver *d = driver();
    _midiportinfo *a = d->port("Keys", 1), *b = d->port("Pads", 1);
    message("autosetup");

    // The first argument is read as a port, here letter b for Pads, and is not counted: n1 is 3
    // and count is 1.
    Made *m = args("b 3");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->port, b->p_id);
    EXPECT_EQ(m->n1, 3);
    EXPECT_EQ(m->count, 1);
    EXPECT_EQ(m->found, 1);
    EXPECT_EQ(m->abbrev, 2);
    EXPECT_EQ(m->savedname, gensym("b")) << "published while the creator runs";
    EXPECT_EQ(m->savedletter, 2);
    EXPECT_EQ(gensym("##sysmidi_savedportname##")->thing, nullptr) << "and cleared after";
    object_free(m);

    m = args("3");
    EXPECT_EQ(m->port, a->p_id) << "no port argument: the first port";
    EXPECT_EQ(m->n1, 3);
    EXPECT_EQ(m->found, 0);
    object_free(m);

    // The numbers stop at the first attribute, so count is 2. The match flag is seen twice:
    // published for the creator, then set on the finished object.
    m = args("Keys 1 2 @matchport 1");
    EXPECT_EQ(m->port, a->p_id);
    EXPECT_EQ(m->n1, 1);
    EXPECT_EQ(m->n2, 2);
    EXPECT_EQ(m->count, 2);
    EXPECT_EQ(m->savedmatch, 1);
    EXPECT_EQ(m->matchport, 1) << "the attribute arguments are applied";
    object_free(m);

    // With no arguments at all the port is 0, unlike the case of a lone number above, which gets
    // the first port's id.
    m = (Made *)getmidiargs(Made::create, 1, gensym("notein"), 0, nullptr);
    EXPECT_EQ(m->port, 0);
    EXPECT_EQ(m->count, 0);
    object_free(m);

    // A float is neither a port nor a whole number, so no object is made and the error names the
    // class passed in.
    PostCapture posts;
    EXPECT_EQ(args("3.5"), nullptr);
    EXPECT_TRUE(posts.contains("notein: bad argument"));
}

TEST_F(SysmidiTest, SetupIsSavedAndRestoredPerDriver)
{
    TestDriver *d = driver();
    // Stands for state private to the driver. It is written to the same file on a line for "#MD"
    // and must come back to a driver of the same name.
    d->setting = 7;
    _midiportinfo *in = d->port("Synth", 1), *out = d->port("Synth", 0);
    // Created without MIDIPORT_SAVE, so no line of the saved file may mention it.
    d->port("Scratch", 1, MIDIPORT_ENABLED); /* not saved */
    message("autosetup");
    // With no direction given, the message acts on the input called Synth. The last 1 of the next
    // message picks the output, so ports that share a name are set separately.
    message("portenable Synth 0");
    message("mappingenable Synth 1 1");
    EXPECT_EQ(in->p_enabled, 0);
    EXPECT_EQ(out->p_mapping, 1);
    EXPECT_TRUE(sysmidi_has_outgoing_mapping());
    // Made after "autosetup", so this port has no letter. That is the 0 in its saved line further
    // down.
    message("createinport Virtual testmidi");
    // Stopping writes the set-up to a file named after the driver, and "stop" is the last call the
    // driver gets.
    sysmidi_stop();
    EXPECT_EQ(d->calllog().back(), "stop");
    std::string text = read("midi@testmidi.txt");
    for (const char *line :
         {"midi driverselect", "#SM portabbrev innum Synth 1;", "#SM portoffset innum Synth 0;",
          "#SM portenable Synth 0 0;", "#SM mappingenable Synth 1 1;", "#SM createport innum Virtual;",
          "#SM portabbrev outnum Synth 1;", "#MD testsetting 7;"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Scratch"), std::string::npos);

    // Plays a restart: the system object and the driver are new, and only the files in the scratch
    // home carry over.
    object_free(sysmidi_getinstance());
    sysmidi_createinstance();
    TestDriver *again = driver();
    EXPECT_EQ(again->setting, 7) << "the driver's own line came back to it";
    // Loading settings does not create the driver's ports. They are held until a port with that
    // name and direction is made, and are applied at that moment.
    EXPECT_EQ(sysmidi_nametoport(gensym("Synth"), 1), nullptr) << "settings of ports not made yet wait";
    _midiportinfo *back = again->port("Synth", 1), *backout = again->port("Synth", 0);
    EXPECT_EQ(back->p_abbrev, 1);
    EXPECT_EQ(back->p_enabled, 0);
    EXPECT_EQ(backout->p_mapping, 1);
    EXPECT_EQ(backout->p_abbrev, 1);
    sysmidi_stop();
    // No driver has made Virtual in this second run, yet its settings must survive the save, or a
    // device unplugged for one session would lose its set-up.
    text = read("midi@testmidi.txt");
    EXPECT_NE(text.find("#SM portabbrev innum Virtual 0;"), std::string::npos)
        << "a missing port's settings are written back\n" << text;
    // Drops only settings that are waiting for a port. Synth exists by now, so its lines are
    // written again by the next stop.
    EXPECT_EQ(sysmidi_purge_missing(), 0);
    sysmidi_stop();
    text = read("midi@testmidi.txt");
    EXPECT_EQ(text.find("Virtual"), std::string::npos) << "purged settings are gone\n" << text;
    EXPECT_NE(text.find("#SM portabbrev innum Synth 1;"), std::string::npos) << "present ports stay\n" << text;
}

TEST_F(SysmidiTest, TheDefaultDriverFallsBackToTheOlderFile)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the driver is added and its settings are looked up.
    std::ofstream(prefsfile("vekmidiprefs.txt")) << "#SM portabbrev innum Old 3;\n#SM portoffset innum Old 32;\n";
    TestDriver *d = driver("coremidi");
    _midiportinfo *p = d->port("Old", 1);
    EXPECT_EQ(p->p_abbrev, 3);
    EXPECT_EQ(p->p_offset, 32);
    TestDriver *other = driver("other");
    EXPECT_EQ(other->port("Old", 1)->p_abbrev, 0) << "only the default driver reads the older file";
}

TEST_F(SysmidiTest, PortsByMessage)
{
    TestDriver *d = driver();
    // Added second, so it has index 1 in the driver list, where it is fetched again further down.
    driver("plain", true);
    PostCapture posts;
    struct {
        const char *message, *error;
    } cases[] = {
        {"createinport", "sysmidi: createinport: missing arguments"},
        {"createinport 5", "sysmidi: createinport: bad arguments"},
        {"createinport New nosuch", "sysmidi: createinport: no driver nosuch"},
        {"createinport New plain", "sysmidi: createinport: plain does not support dynamic port creation"},
        {"deleteoutport Nothing", "sysmidi: deleteoutport: no port Nothing"},
    };
    for (auto &c : cases) {
        message(c.message);
        EXPECT_TRUE(posts.contains(c.error)) << c.message;
    }
    // The driver's name is matched without regard to case: TESTMIDI finds testmidi.
    message("createinport New TESTMIDI");
    _midiportinfo *p = sysmidi_nametoport(gensym("New"), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->p_createdbymessage, 1);
    message("createinport New");
    EXPECT_TRUE(posts.contains("sysmidi: createinport: port New already exists"));

    // The driver has the last word on deletion. While it refuses, the port stays and an error is
    // posted; the same message succeeds once it agrees.
    d->refuse_delete = 1;
    message("deleteinport New");
    EXPECT_TRUE(posts.contains("sysmidi: deleteinport: port New cannot be deleted"));
    d->refuse_delete = 0;
    message("deleteinport New");
    EXPECT_EQ(sysmidi_nametoport(gensym("New"), 1), nullptr);

    TestDriver *plainports = (TestDriver *)linklist_getindex(((_sysmidi *)sysmidi_getinstance())->m_drivers, 1);
    // The port comes from the driver itself, so it exists although the class takes no port
    // messages. Deleting it by message then fails for lack of support, not for lack of a port.
    plainports->port("Fixed", 1);
    message("deleteinport Fixed");
    EXPECT_TRUE(posts.contains("sysmidi: deleteinport: driver doesn't delete ports"));
}

TEST_F(SysmidiTest, EnablingAndInfo)
{
    TestDriver *d = driver();
    _midiportinfo *p = d->port("Keys", 1);
    message("enable 0 0");
    message("portenable Keys 1");
    EXPECT_EQ(d->calllog(), (std::vector<std::string>{"setup", "portenable Keys 0 1", "portenable Keys 1 0"}));

    // A receiver for the "infolist" answer. It holds only a pointer to the vector, which belongs
    // to the test body and must outlive the object.
    struct Reply {
        object ob;
        std::vector<atom> *got;
    };
    static vekclass *rc = [] {
        vekclass *k = class_new("miditest_reply", nullptr, nullptr, sizeof(Reply), nullptr, ATOM_CANT, 0);
        // The unary plus turns the lambda into a plain function pointer, which can then be cast to
        // method.
        class_addmethod(k, (method)+[](Reply *x, symbol *, long ac, atom *av) { x->got->assign(av, av + ac); },
                        "infolist", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Reply *r = (Reply *)object_alloc(rc);
    std::vector<atom> got;
    r->got = &got;
    // The query names its receiver by symbol, so the object must be bound to one. The binding is
    // cleared before the object is freed, as the symbol outlives it.
    gensym("miditest_replyto")->thing = r;
    message("inportinfo Keys miditest_replyto");
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(atom_getsym(&got[0]), gensym("Keys"));
    EXPECT_EQ(atom_getsym(&got[1]), gensym("testmidi"));
    EXPECT_EQ(atom_getlong(&got[2]), p->p_id);
    EXPECT_EQ(atom_getlong(&got[5]), 1);
    EXPECT_EQ(atom_getlong(&got[7]), 1);
    PostCapture posts;
    message("outportinfo Keys miditest_replyto");
    EXPECT_TRUE(posts.contains("sysmidi: outportinfo: no port Keys"));
    gensym("miditest_replyto")->thing = nullptr;
    object_free(r);

    posts.clear();
    message("revert");
    EXPECT_TRUE(posts.contains("sysmidi: revert"));
    posts.clear();
    sysmidi_listinfo();
    EXPECT_TRUE(posts.contains("input ports"));
    EXPECT_TRUE(posts.contains(" 1 -- Keys (testmidi) - 0 " + std::to_string(p->p_id) + " 0"));
    EXPECT_TRUE(posts.contains("output ports"));

    // Called twice on purpose: the system remembers that its drivers have been opened, and the
    // second call must not reach them.
    sysmidi_openports(nullptr);
    sysmidi_openports(nullptr);
    size_t opens = 0;
    for (auto &c : d->calllog())
        opens += c == "openports";
    EXPECT_EQ(opens, 1u) << "ports are opened once";
}

TEST_F(SysmidiTest, PacketsReachTheHooksWithTheirTimes)
{
    TestDriver *d = driver();
    _midiportinfo *p = d->port("Keys", 1);
    d->feed(p, {0x90, 60, 100}, 500, 0, T(0));
    // Waits for the feeding thread to end, so all 500 packets are queued before the first poll and
    // the count is exact.
    d->join();
    drain(T(10));
    ASSERT_EQ(delivered().size(), 500u);
    for (size_t i = 0; i < delivered().size(); i++) {
        EXPECT_EQ(delivered()[i].port, p);
        EXPECT_EQ(delivered()[i].bytes, (std::vector<unsigned char>{0x90, 60, 100}));
        EXPECT_EQ(delivered()[i].time, T(0) + (double)i) << "the driver's own time";
    }
    delivered().clear();

    std::vector<unsigned char> sysex(1000, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    // Three ways to settle a time. The first packet brings its own and, only 20 ms old at the
    // poll, keeps it. The second has its stamp flag set and takes the poll's time. The third is
    // 1500 ms old, past the limit of one second, and is moved to the poll's time.
    sysmidi_enqbigpacket(p, sysex.data(), (long)sysex.size(), 0, T(20));
    sysmidi_enqbigpacket(p, sysex.data(), 3, 1, 0);           /* stamped when taken */
    sysmidi_enqbigpacket(p, sysex.data(), 3, 0, T(40) - 1500); /* stale */
    poll_at(T(40));
    ASSERT_EQ(delivered().size(), 3u);
    EXPECT_EQ(delivered()[0].bytes, sysex) << "long packets arrive whole";
    EXPECT_EQ(delivered()[0].time, T(20));
    EXPECT_EQ(delivered()[1].time, T(40)) << "stamped with the time of the poll that took it";
    EXPECT_EQ(delivered()[2].time, T(40)) << "older than a second: delivered at the poll's time";

    // The flag is tested when a packet is queued, so a disabled port takes no room in the FIFO and
    // leaves nothing for the poll to sort out.
    p->p_enabled = 0;
    sysmidi_enqbigpacket(p, sysex.data(), 3, 0, T(50));
    EXPECT_FALSE(sysmidi_haspacket()) << "a disabled port queues nothing";
}

TEST_F(SysmidiTest, TheFifoIsBoundedAndCountsWhatItDrops)
{
    LogCapture log;
    TestDriver *d = driver();
    _midiportinfo *p = d->port("Flood", 1);
    // Each packet needs 65536 bytes and a 32-byte header, 65568 in the ring. Fifteen take 983520
    // bytes; a sixteenth would need 1049088, which is 512 more than the cap of 1048576. So 15 are
    // kept and 25 dropped.
    std::vector<unsigned char> sysex(64 * 1024, 0x22);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    for (int i = 0; i < 40; i++) /* 2.5 MiB offered with nobody reading */
        sysmidi_enqbigpacket(p, sysex.data(), (long)sysex.size(), 0, T(0));
    _sysmidi *x = (_sysmidi *)sysmidi_getinstance();
    EXPECT_LE(sysmem_ptrsize(x->m_buffer), MIDIFIFO_MAXBYTES) << "the ring stops growing at the cap";
    EXPECT_NE(log.text().find("sysmidi: MIDI input FIFO full at 1048576 bytes: dropping packets"), std::string::npos);
    drain(T(1));
    size_t kept = delivered().size();
    EXPECT_EQ(kept, 15u) << "as many as fit in 1 MiB";
    // The losses are summed up in one line when a later packet fits again. The byte count covers
    // the data without headers: 25 * 65536 = 1638400.
    sysmidi_enqbigpacket(p, sysex.data(), 3, 0, T(2));
    EXPECT_NE(log.text().find("sysmidi: 25 MIDI packets (1638400 bytes) dropped while the input FIFO was full"),
              std::string::npos)
        << log.text();
    drain(T(3));
    EXPECT_EQ(delivered().size(), kept + 1);
}

TEST_F(SysmidiTest, APortDeletedWithPacketsWaitingIsForgotten)
{
    TestDriver *d = driver();
    _midiportinfo *keep = d->port("Keep", 1), *gone = d->port("Gone", 1);
    unsigned char note[3] = {0x90, 1, 2};
    // The doomed packet is queued first, so the poll has to get past it to reach the one for Keep.
    sysmidi_enqbigpacket(gone, note, 3, 0, T(0));
    sysmidi_enqbigpacket(keep, note, 3, 0, T(0));
    gone->p_deletemark = 1;
    // Queued packets refer to their port, so removal must also deal with those still waiting, or
    // the poll would deliver input for a port that no longer exists. The other port's packet must
    // come through untouched.
    sysmidi_deletemarked(1);
    drain(T(1));
    ASSERT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[0].port, keep);
}

TEST_F(SysmidiTest, OutputGoesToThePortsDriver)
{
    TestDriver *d = driver();
    _midiportinfo *out = d->port("Out", 0);
    sysmidi_sendbytes(out, 3, 0x90, 60, 100);
    // With a count of 1 only the first byte goes out; the two zeros are fillers. The null port on
    // the next line is ignored and adds nothing to what the driver sent.
    sysmidi_sendbytes(out, 1, 0xF8, 0, 0);
    sysmidi_sendbytes(nullptr, 1, 0xF8, 0, 0);
    EXPECT_EQ(*d->sent, (std::vector<std::vector<long>>{{0x90, 60, 100}, {0xF8}}));
}

TEST_F(SysmidiTest, TheBuiltInDriverLoadsWithoutASequencer)
{
    LogCapture log;
    sysmidi_initdrivers();
    ASSERT_TRUE(sysmidi_hasdriver());
    void *d = linklist_getindex(((_sysmidi *)sysmidi_getinstance())->m_drivers, 0);
    EXPECT_EQ(((_mididriver *)d)->d_name, gensym("coremidi"));
    sysmidi_openports(nullptr);
    // The result depends on the machine. Without access to the sequencer device the driver is
    // still registered but has no inputs and logs the reason; with access, the ports present are
    // unknown, so nothing more is checked.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        EXPECT_EQ(linklist_getsize(sysmidi_getinports(nullptr)), 0);
        EXPECT_NE(log.text().find("coremidi: no ALSA sequencer"), std::string::npos) << log.text();
    }
    sysmidi_stop();
}

// Runs without the fixture, since converting a name needs no system object. The size includes the
// terminator: "ab" and a two-byte character need 5 bytes, so with 4 only "ab" is left. Two
// three-byte characters need 7, so with 6 one remains.
TEST(SysmidiNames, PortNamesFromTheSystemAreUtf8CutAtACharacter)
{
    struct Case {
        const char *in;
        long size;
        const char *out;
    } cases[] = {
        {"Keys: Port 1", 64, "Keys: Port 1"},
        {"Caf\xc3\xa9", 64, "Caf\xc3\xa9"},       // valid UTF-8 stays
        {"Caf\xe9", 64, "Caf\xc3\xa9"},            // a Latin-1 byte becomes its character
        {"ab\xc3\xa9", 4, "ab"},                   // cut before the character that does not fit
        {"\xe2\x82\xac\xe2\x82\xac", 6, "\xe2\x82\xac"},
        {"\xe2\x82", 64, "\xc3\xa2\xc2\x82"},      // a broken sequence is read byte by byte
        {"", 8, ""},
    };
    for (const Case &k : cases) {
        char out[64];
        // Filling the buffer with a visible character first makes a missing terminator show up as
        // extra text in the comparison.
        std::memset(out, 'x', sizeof out);
        sysmidi_conformname(k.in, out, k.size);
        EXPECT_STREQ(out, k.out) << k.in;
        EXPECT_EQ(charset_isvalidutf8(out, -1, nullptr), 1) << k.in;
    }
}

} // namespace
