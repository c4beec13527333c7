// The vek object: its binding from kernel start-up on, the routes that
// reach it, its queries' replies and the settings of its vocabulary.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/vekobject/vekobj_debug.h"
#include "objects/objects.h"
#include "remote/tests/server/testkit.h"
#include "remote/vekremote.h"
#include "kernel/atomarray.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "tests/support/recorder.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"
#include "environment/questions.h"
#include "kernel/files/loader.h"
#include "kernel/external.h"
#include "kernel/services.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using rtest::atoms_of;
using rtest::free_port;
using rtest::text_of;

using vektest::S;
// The object is read from its symbol at each call rather than kept, so a test sees what is bound
// at that moment. Symbols are compared by pointer throughout, which works because the same name
// yields the same symbol.
void *vek() { return S("vek")->thing; }

// Collects the replies its receiver symbol gets.
struct Receiver {
    // The object header must come first, because the kernel handles a Receiver through a plain
    // object pointer.
    object ob;
    // Points at the vector inside the owning Replies. It is a pointer because the kernel allocates
    // the struct and runs no C++ constructor that could build a vector here.
    std::vector<std::string> *got;
};
// Set once in the kernel start-up callback below, so a Replies can only be made after that has
// run.
vekclass *s_receiver_class;

// Turns one message into one line, selector first and then its atoms: an int reply of 640 becomes
// "int 640". Without arguments no space is added, so a reply whose selector is itself the answer
// reads simply "macintosh".
void receiver_anything(Receiver *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    if (argc)
        line += " " + text_of(argc, argv);
    x->got->push_back(line);
}

// Binds a receiver object to a symbol for as long as it lives, so queries that name the symbol
// have somewhere to answer. The receiver keeps the address of got_, and the destructor frees the
// receiver, so use it as a named local and do not copy it.
class Replies {
public:
    explicit Replies(const char *name) : sym_(S(name))
    {
        r_ = (Receiver *)object_alloc(s_receiver_class);
        r_->got = &got_;
        sym_->thing = r_;
    }
    ~Replies()
    {
        // Unbound before the free, so the symbol never points at a freed object.
        sym_->thing = nullptr;
        object_free(r_);
    }
    // Gives the lines since the last take. Moving the vector out leaves got_ empty, so the next
    // call starts from nothing.
    std::vector<std::string> take() { return std::move(got_); }

private:
    symbol *sym_;
    Receiver *r_;
    std::vector<std::string> got_;
};

// Sends the vek object one message given as text ("selector atoms...").
void tell(const std::string &message)
{
    // The first atom is the selector and the rest are the arguments: "interval 20" goes out as
    // selector interval with one atom. A single word gives a count of 0. The assertion for empty
    // text leaves only this function, not the test that called it.
    std::vector<atom> av = atoms_of(message);
    ASSERT_FALSE(av.empty());
    typedmess(vek(), atom_getsym(av.data()), (long)av.size() - 1, av.data() + 1);
}

// For untyped methods, whose arguments and results are pointer-sized. The long is widened through
// t_ptr_int on the way in, and callers expecting a number cast the result back the same way.
void *call(const char *sel, long a = 0) { return object_method(vek(), S(sel), (void *)(t_ptr_int)a); }

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    // The vek object's own start-up has to run inside the kernel's, before a test sends it
    // anything.
    vek_internals_init();
    // Not registered under a name: Replies allocates from the class pointer directly.
    s_receiver_class = class_new("vekobjtest_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, ATOM_NOTHING, 0);
    // The catch-all entry lets one function take replies of whatever selector a query chooses.
    class_addmethod(s_receiver_class, (method)receiver_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(s_receiver_class, (method)receiver_anything, "hello", ATOM_GIMME, 0); // typed calls need it
});
// The program draws and measures text with JUCE: its caches go at the end.
::testing::Environment *const s_juce = vektest::release_juce_at_end();

// Checks defaults, so it has to come before the tests that change them; SettingsKeepTheirRanges,
// for one, leaves eventinterval at 7. Tests of one suite run in the order written unless shuffling
// is asked for.
TEST(VekObject, IsTheBoundNoboxInstanceFromKernelStartUp)
{
    t_vekobj *x = vek_getinstance();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(vek(), (void *)x);
    EXPECT_EQ(object_classname(x), S("vek"));
    EXPECT_EQ(class_findbyname(S("nobox"), S("vek")), object_class(x));
    EXPECT_TRUE(object_isregistered(x));
    // This symbol holds the address of the global variable itself, not an object, so it must not
    // be sent messages.
    EXPECT_EQ(S("g_vek_newest")->thing, (void *)&g_vek_newest);
    ASSERT_NE(S("zarvel")->thing, nullptr);
    EXPECT_EQ(object_classname(S("zarvel")->thing), S("zarveldummy"));
    // Both names lead to one and the same dummy object.
    EXPECT_EQ(S("zvl")->thing, S("zarvel")->thing);
    // Start-up has already run this step; a second run must leave the same instance bound, not
    // make another.
    m_obj_init(); // once only
    EXPECT_EQ(vek(), (void *)x);

    EXPECT_EQ(object_attr_getlong(x, S("eventinterval")), 2);
    EXPECT_EQ(object_attr_getsym(x, S("fontpanelfontname")), S("Arial"));
    EXPECT_EQ(object_attr_getfloat(x, S("fontpanelfontsize")), 12);
    EXPECT_EQ(object_attr_getfloat(x, S("mixerlatency")), 30);
    EXPECT_EQ(object_attr_getfloat(x, S("mixerramptime")), 10);
    EXPECT_EQ(object_attr_getlong(x, S("locked")), 1);
    EXPECT_EQ(object_attr_getchar(x, S("scrollbarmode")), 2);
    EXPECT_EQ(object_attr_getchar(x, S("openvekzip")), 1);
    EXPECT_EQ(object_attr_getchar(x, S("isruntime")), 1);
    EXPECT_EQ(object_attr_getsym(x, S("vekurlproxy")), vek_sym_empty());
    double rgba[4] = {};
    // The return value is the number of components copied, so 4 shows that alpha came along with
    // the three colours.
    EXPECT_EQ(object_attr_getdouble_array(x, S("fontpanelfontcolor"), 4, rgba), 4);
    EXPECT_EQ(rgba[3], 1.0);
    // These read an attribute of an attribute: the setting exists on the object and is marked
    // invisible there.
    for (const char *a : {"activewindow", "quitting", "eventinterval", "islib", "disablevirtualmididestinations"})
        EXPECT_EQ(object_attr_attr_getlong(x, S(a), S("invisible")), 1) << a;
    EXPECT_EQ(object_attr_attr_getlong(x, S("disablevirtualmidisources"), S("documented")), 1);
    // The preference calls take plain C names and are checked against the same default as the
    // attribute above. The changed value is read back to show that a set is kept.
    EXPECT_EQ(preferences_getsym("fontpanelfontname"), S("Arial"));
    EXPECT_EQ(preferences_setsym("fontpanelfontname", S("Courier")), VEK_ERR_NONE);
    EXPECT_EQ(preferences_getsym("fontpanelfontname"), S("Courier"));
}

// In a message box, text after a semicolon goes to the object bound to the segment's first word.
// Two segments are sent by one bang, and their order matters: the width is set to 640 by the first
// and read back by the second, so the reply proves both arrived.
TEST(VekObject, AMessageBoxSegmentReachesItAndQueriesAnswerItsReceiver)
{
    Replies r("vekobjtest_rcv");
    void *box = object_new_typed(S("box"), S("message"), 0, nullptr);
    ASSERT_NE(box, nullptr);
    object_method(box, S("settext"), "; vek setdefaultpatcherwidth 640; vek getdefaultpatcherwidth vekobjtest_rcv");
    typedmess(box, S("bang"), 0, nullptr);
    object_free(box);
    EXPECT_EQ(g_vek_defaultpatcherwidth, 640);
    EXPECT_EQ(r.take(), std::vector<std::string>{"int 640"});
}

// Each query carries the receiver's name as its last atom. The version is the number 2148, which
// is 0x864 and so stands for 8.6.4, the version the patcher check further down prints. The
// sendattr reply uses the attribute's name as its selector where the plain queries say int or
// float. Several rows are defaults that later tests change, such as the height of 400.
TEST(VekObject, QueriesReplyThroughTheReceiverNamedLast)
{
    Replies r("vekobjtest_q");
    struct row {
        const char *message;
        const char *reply;
    } rows[] = {
        {"getversion vekobjtest_q", "int 2148"},
        {"getsystem vekobjtest_q", "macintosh"},
        {"getarch vekobjtest_q", "x64"},
        {"getruntime vekobjtest_q", "int 1"},
        {"geteventinterval vekobjtest_q", "int 2"},
        {"getrefreshrate vekobjtest_q", "float 30."},
        {"getimportfontscale vekobjtest_q", "float 1."},
        {"getenablepathcache vekobjtest_q", "int 1"},
        {"getsetdlgtofilepath vekobjtest_q", "int 1"},
        {"checkpreempt vekobjtest_q", "int 0"},
        {"getautoboxedit vekobjtest_q", "int 0"},
        {"getdefaultpatcherheight vekobjtest_q", "int 400"},
        {"sendattr eventinterval vekobjtest_q", "eventinterval 2"},
    };
    // Taking after every message ties each reply to its own query, and comparing whole vectors
    // also catches a second, unwanted reply.
    for (const row &w : rows) {
        tell(w.message);
        EXPECT_EQ(r.take(), std::vector<std::string>{w.reply}) << w.message;
    }
    // the scheduler's settings are read back as they are
    tell("setpollthrottle 33");
    // A value that should be refused follows one that was accepted, so the reply tells the two
    // apart: 33 must still be there after the 0, and likewise 12.5 after the 0.5 for slop.
    tell("setpollthrottle 0"); // ignored
    tell("getpollthrottle vekobjtest_q");
    tell("setqueuethrottle 44");
    tell("getqueuethrottle vekobjtest_q");
    tell("setsysqelemthrottle 55");
    tell("getsysqelemthrottle vekobjtest_q");
    tell("setslop 12.5");
    tell("setslop 0.5"); // ignored
    tell("getslop vekobjtest_q");
    EXPECT_EQ(r.take(), (std::vector<std::string>{"int 33", "int 44", "int 55", "float 12.5"}));
    // an unbound receiver gets nothing, and nothing is posted
    PostCapture c;
    // The name has no object bound to it, so the reply has nowhere to go; that must stay silent
    // instead of posting an error.
    tell("getversion vekobjtest_nobody");
    EXPECT_TRUE(c.lines().empty());
}

// The kernel was started with the editor flag alone, so the first group sees just that. The bits
// added in the middle stay set afterwards.
TEST(VekObject, TargetFlagQueriesReportTheFlagsSet)
{
    auto flag = [](const char *q) { return (long)(t_ptr_int)call(q); };
    EXPECT_EQ(flag("gettargetflags"), VEK_TARGET_EDITOR);
    EXPECT_EQ(flag("gettargeteditor"), VEK_TARGET_EDITOR);
    EXPECT_EQ(flag("gettargetrtapp"), 0);
    EXPECT_EQ(flag("gettargetrtany"), 0);
    EXPECT_EQ(flag("gettargetvft"), 0);
    // The result 0x27 is 0x06 joined with the two editor bits, 0x21. Each narrower query masks out
    // its own part: 0x21 for the editor, 0x02 for rtapp, 0x04 for rtany, and 0 for vft, whose bits
    // were not given.
    vek_core_init(0x06 | VEK_TARGET_EDITOR_2); // only ORs bits in
    EXPECT_EQ(flag("gettargetflags"), 0x27);
    EXPECT_EQ(flag("gettargeteditor"), 0x21);
    EXPECT_EQ(flag("gettargetrtapp"), 0x02);
    EXPECT_EQ(flag("gettargetrtany"), 0x04);
    EXPECT_EQ(flag("gettargetvft"), 0);
    EXPECT_EQ(flag("gettarnstartup"), 0);
    // This query returns a C string, hence the comparison by content; getpbs returns a symbol,
    // compared by pointer.
    EXPECT_STREQ((const char *)call("getpattr_separator"), "::");
    EXPECT_EQ(call("getpbs"), (void *)S("production"));
    tell("setpbs development");
    EXPECT_EQ(call("getpbs"), (void *)S("development"));
    // An unknown word does not leave the earlier setting in place: after development, staging
    // gives production.
    tell("setpbs staging");
    EXPECT_EQ(call("getpbs"), (void *)S("production"));
    EXPECT_EQ((long)(t_ptr_int)call("vstscan_getprogress"), -1);
    EXPECT_EQ(call("vstscan_gettooltip"), nullptr);
}

// An object that asks the vek object how deep in freeing it is while it
// is freed, and frees the one it owns from its own destructor.
struct FreeProbe {
    object ob;
    // Owned: freed by this object's destructor, or null at the end of the chain.
    FreeProbe *inner;
    // Points to a variable of the test, because the depth must still be readable after the object
    // is gone.
    long *seen;
};

// The depth is recorded before the inner object is freed, so each probe notes the level at which
// its own destructor runs.
void freeprobe_free(FreeProbe *x)
{
    *x->seen = (long)(t_ptr_int)call("within_freeobject");
    if (x->inner)
        object_free(x->inner);
}

// The class is made and registered on the first call only, by the static initialiser. Both fields
// must be set before the object is freed, since the destructor reads them.
FreeProbe *freeprobe(long *seen, FreeProbe *inner)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vektest_freeprobe", nullptr, (method)freeprobe_free, sizeof(FreeProbe), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    FreeProbe *x = (FreeProbe *)object_alloc(c);
    x->inner = inner;
    x->seen = seen;
    return x;
}

TEST(VekObject, WithinFreeobjectCountsNestedFrees)
{
    // Starting at -1 tells a destructor that never ran from one that saw a depth of 0.
    long outer = -1, inner = -1;
    EXPECT_EQ((long)(t_ptr_int)call("within_freeobject"), 0);
    // One call frees both: the outer destructor sees depth 1 and frees the inner from within,
    // which sees 2. The count must be back at 0 afterwards, or later frees would report the wrong
    // depth.
    object_free(freeprobe(&outer, freeprobe(&inner, nullptr)));
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ((long)(t_ptr_int)call("within_freeobject"), 0);
}

TEST(VekObject, SettingsKeepTheirRanges)
{
    Replies r("vekobjtest_s");
    // Neither 0.5 nor 25 is taken as given: the query after them answers 1. The 20 that follows is
    // accepted unchanged.
    tell("interval 0.5");
    tell("interval 25");
    tell("sendinterval vekobjtest_s");
    tell("interval 20");
    tell("sendinterval vekobjtest_s");
    EXPECT_EQ(r.take(), (std::vector<std::string>{"float 1.", "float 20."}));
    EXPECT_EQ(g_vek_optionsdirty, 1);
    // Puts the interval back to 1 for the tests that follow.
    tell("interval 1");

    // The lower limit is exclusive: 100 is refused and the old 400 stays, while 101 is the
    // smallest height accepted.
    tell("setdefaultpatcherheight 100");
    EXPECT_EQ(g_vek_defaultpatcherheight, 400);
    tell("setdefaultpatcherheight 101");
    EXPECT_EQ(g_vek_defaultpatcherheight, 101);

    // A negative interval is clamped, not refused: the value was 2 before, so 0 can only have come
    // from the message.
    tell("seteventinterval -5");
    EXPECT_EQ(object_attr_getlong(vek(), S("eventinterval")), 0);
    tell("seteventinterval 7");
    EXPECT_EQ(object_attr_getlong(vek(), S("eventinterval")), 7);

    // Zero leaves the rate at 30, a usable value, before 60 shows that a valid rate is taken.
    tell("refreshrate 0");
    EXPECT_EQ(g_vek_flushrate, 30.0);
    tell("refreshrate 60");
    EXPECT_EQ(g_vek_flushrate, 60.0);

    // Each row names a message that must leave the flag at exactly 1 and one that must leave it at
    // 0. Any nonzero number counts as on, so 3 and 9 are stored as 1, and a missing argument
    // counts as off, as for postobjectcasts. The vekinwmenu row runs the other way, because its
    // variable records the absence of the item: 0 sets it and 1 clears it. Plain autoboxedit 0
    // also clears the patching variant.
    struct flagrow {
        const char *on, *off;
        char *value;
    } flags[] = {
        {"notypeinfo 3", "notypeinfo 0", &g_vek_notypeinfo},
        {"postobjectcasts 1", "postobjectcasts", &g_vek_postobjectcasts},
        {"showstylemap 1", "showstylemap 0", &g_vek_showstylemap},
        {"autoboxedit_patching 9", "autoboxedit 0", &g_vek_autoboxedit_patching},
        {"selecttextonclick_patching 1", "selecttextonclick_patching 0", &g_vek_selecttextonclick_patching},
        {"sortpatcherdictonsave 1", "sortpatcherdictonsave 0", &g_vek_sort_patcher_dict_on_save},
        {"setdlgtofilepath 1", "setdlgtofilepath 0", &g_vek_setdlgtofilepath},
        {"db.enable 1", "db.enable 0", &g_vek_enabledatabase},
        {"vekinwmenu 0", "vekinwmenu 1", &g_vek_nostatusitem},
        {"safemode 1", "safemode 0", &g_vek_safemode},
        {"testing_dialogsuppress 1", "testing_dialogsuppress 0", &g_vek_testing_dialogsuppress},
    };
    for (const flagrow &f : flags) {
        tell(f.on);
        EXPECT_EQ(*f.value, 1) << f.on;
        tell(f.off);
        EXPECT_EQ(*f.value, 0) << f.off;
    }
    // The getter must follow the flag set by message. Safe mode is switched off again so that it
    // does not carry over into other tests.
    tell("safemode 1");
    EXPECT_EQ(vek_safemode_get(), 1);
    tell("safemode 0");

    tell("stopscheduler");
    EXPECT_TRUE(sched_isstopped());
    tell("resume");
    EXPECT_FALSE(sched_isstopped());
}

// At file level because a follower is a plain function pointer, with no place to pass it a vector.
std::vector<double> s_scales;
void record_scale(double scale) { s_scales.push_back(scale); }

TEST(VekObject, ImportFontScaleIsKeptAndHandedToItsFollowers)
{
    // Filing a follower calls it at once with the current scale, which is why one entry is there
    // before any message is sent. The follower stays filed, so later scale messages in other tests
    // reach record_scale too.
    vek_importfontscale_extend("test: record_scale", record_scale);
    EXPECT_EQ(s_scales, std::vector<double>{g_vek_importfontscale}) << "filing does not hand over the scale";
    const struct {
        const char *message;
        double kept;
        bool handed;
    } rows[] = {
        {"importfontscale 2", 2.0, true},   {"importfontscale 0", 2.0, false},
        {"importfontscale -1", 2.0, false}, {"importfontscale 0.5", 0.5, true},
        {"importfontscale 3", 3.0, true},   {"importfontscale 1", 1.0, true},
    };
    // Clearing first means s_scales holds only what this message caused. Zero and negative scales
    // keep the previous value and call nobody: after 2, both 0 and -1 leave 2 and an empty list.
    for (const auto &w : rows) {
        s_scales.clear();
        tell(w.message);
        EXPECT_EQ(g_vek_importfontscale, w.kept) << w.message;
        EXPECT_EQ(s_scales, w.handed ? std::vector<double>{w.kept} : std::vector<double>{}) << w.message;
    }
    // A null follower must not be called when the next scale is handed out. The scale is already 1
    // here, so the single entry also shows that an unchanged value is still passed on.
    vek_importfontscale_extend("test: null", nullptr);
    s_scales.clear();
    tell("importfontscale 1");
    EXPECT_EQ(s_scales, std::vector<double>{1.0}) << "a null follower is filed";
}

TEST(VekObject, OverdriveLocksRestoreTheStateBeforeTheFirst)
{
    // Both starting states are tried, because with only one of them an unlock that simply forced
    // that state would pass.
    for (long before : {1, 0}) {
        vek_setoverdrive(before);
        EXPECT_EQ(g_vek_preempt, before);
        // Locks nest by count: two locks need two unlocks, and the state from before the first one
        // returns with the last.
        object_method(vek(), S("lockoverdrive"), (void *)0);
        object_method(vek(), S("lockoverdrive"), (void *)0);
        EXPECT_EQ(g_vek_preempt, 0);
        object_method(vek(), S("unlockoverdrive"), (void *)0);
        object_method(vek(), S("unlockoverdrive"), (void *)0);
        EXPECT_EQ(g_vek_preempt, before) << before;
        EXPECT_EQ(g_vek_lockpreempt, 0);
        // an unlock without a lock changes nothing
        object_method(vek(), S("unlockoverdrive"), (void *)0);
        EXPECT_EQ(g_vek_lockpreempt, 0);
        EXPECT_EQ(g_vek_preempt, before);
    }
    // The message and the scheduler's own getter must agree. Overdrive ends off, which the
    // membench test relies on for its first line.
    tell("preempt 1");
    EXPECT_EQ(sched_getoverdrive(), 1);
    tell("preempt 0");
    EXPECT_EQ(sched_getoverdrive(), 0);
}

TEST(VekObject, ReportsPostTheirLines)
{
    // The goto rows turn a date into seconds, so the time zone is fixed to keep a local offset out
    // of the numbers.
    setenv("TZ", "UTC", 1);
    tzset();
    // The goto result is printed in hexadecimal, counted from 1 January 1904: one day later is
    // 86400 seconds, which is 0x15180. The repeated buffercordstoimage 1 expects no line, since
    // only a change of the setting is announced.
    struct row {
        const char *message;
        std::vector<std::string> lines;
    } rows[] = {
        {"goto 1 1 1904", {"0"}},
        {"goto 1 2 1904", {"15180"}},
        {"test2floats 1 2.5", {"f1=1.000000, f2=2.500000"}},
        {"test5floats 1 2 3 4 5", {"f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000, f5=5.000000"}},
        {"debug 1", {"turning on debugging"}},
        {"debug 0", {"turning off debugging"}},
        {"setmaxdeferredpaintrects 12", {"Max of 12 paint rectangles will be deferred"}},
        {"buffercordstoimage 1", {"buffer cords to image set, reload patcher to take effect"}},
        {"buffercordstoimage 1", {}},
        {"debugrepaints 1", {"debugrepaints message is no longer supported!"}},
        {"newtable", {"vek_newtable: no longer supported"}},
    };
    for (const row &w : rows) {
        PostCapture c;
        tell(w.message);
        EXPECT_EQ(c.texts(), w.lines) << w.message;
    }
    // Sent before the new capture is made, so the line announcing this change is not counted among
    // those checked below.
    tell("buffercordstoimage 0");
    PostCapture c;
    tell("size");
    ASSERT_EQ(c.lines().size(), 1u);
    // The number of symbols depends on what ran before, so only the wording is checked.
    EXPECT_NE(c.lines()[0].text.find(" symbols in memory"), std::string::npos);
    c.clear();
    // dictionaries: one more made shows in both counts
    long live = -1, made = -1, live2 = -1, made2 = -1;
    // One dictionary is alive between the two reports, and it is freed only after the second. Both
    // counts are compared by difference, because other dictionaries may exist already.
    tell("dict:instances");
    _dictionary *d = dictionary_new();
    tell("dict:instances");
    object_free(d);
    ASSERT_EQ(c.lines().size(), 2u);
    ASSERT_EQ(std::sscanf(c.lines()[0].text.c_str(), "%ld dictionaries in memory (%ld made)", &live, &made), 2);
    ASSERT_EQ(std::sscanf(c.lines()[1].text.c_str(), "%ld dictionaries in memory (%ld made)", &live2, &made2), 2);
    EXPECT_EQ(live2, live + 1);
    EXPECT_EQ(made2, made + 1);
    c.clear();
    // The value is a bare number, not an object, so it is taken off the symbol again right after
    // the message, before the check. It is printed in hexadecimal and decimal: 0x2a is 42.
    gensym("vekobjtest_bound")->thing = (void *)(t_ptr_int)0x2a;
    tell("printsymvalue vekobjtest_bound");
    gensym("vekobjtest_bound")->thing = nullptr;
    EXPECT_EQ(c.texts(), std::vector<std::string>{"vekobjtest_bound value 2a (42)"});
}

TEST(VekObject, PatcherVersionCheckWarnsAboutNewerDocumentsOnly)
{
    PostCapture c;
    // The arguments are major, minor and bugfix. Exactly the running version, 8.6.4, gives no
    // warning; 9.0.0 is newer and gives five lines.
    EXPECT_EQ(object_method(vek(), S("checkpatcherversion"), (void *)8, (void *)6, (void *)4), nullptr);
    EXPECT_TRUE(c.lines().empty());
    EXPECT_EQ(object_method(vek(), S("checkpatcherversion"), (void *)9, (void *)0, (void *)0), nullptr);
    std::vector<std::string> lines = c.texts();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "You are opening a patcher or device created with Vek 9 in an older");
    EXPECT_EQ(lines[1], "version of the software (8.6.4). It's possible that everything");
    // Only the start of the last line is compared, as what follows it is a download location.
    EXPECT_EQ(lines[4].rfind("is available from ", 0), 0u);
}

TEST(VekObject, ConditionalAndForwardedMessages)
{
    // The message after the condition is carried out only if the condition matches. Each row sends
    // a different width, so a wrongly forwarded 3 or 4 would show in place of the 17.
    tell("system macintosh setdefaultscrollbarwidth 17");
    EXPECT_EQ(g_vek_scrollbarwidth, 17);
    tell("system windows setdefaultscrollbarwidth 3");
    tell("runtime 0 setdefaultscrollbarwidth 4");
    EXPECT_EQ(g_vek_scrollbarwidth, 17);
    tell("runtime 1 setdefaultscrollbarwidth 5");
    EXPECT_EQ(g_vek_scrollbarwidth, 5);

    // a remote send reaches the name's receives through its hub only
    void *rcv = newinstance(S("receive"), 1, atoms_of("vekobjtest_remote").data());
    ASSERT_NE(rcv, nullptr);
    vektest::Recorder heard(1, false);
    heard.listen(rcv, 0);
    tell("handleremotesend vekobjtest_remote hello 1 2");
    // A name without a hub is passed over: nothing is heard and nothing fails.
    tell("handleremotesend vekobjtest_nohub hello");
    EXPECT_EQ(heard.take(), std::vector<std::string>{"hello 1 2"});
    object_free(rcv);

    Replies r("vekobjtest_named");
    // Unlike the remote send above, this goes to whatever object is bound to the symbol, here the
    // receiver, and ignores a name with nothing bound.
    tell("sendtonamed vekobjtest_named hello 1 2");
    tell("sendtonamed vekobjtest_unbound hello");
    EXPECT_EQ(r.take(), std::vector<std::string>{"hello 1 2"});

    atom rv = {};
    // The result starts out as a symbol, so finding the long 0 in it proves that the method wrote
    // it.
    atom_setsym(&rv, S("x"));
    EXPECT_EQ(object_method_typed(vek(), S("loadbangsuspend"), 0, nullptr, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_gettype(&rv), ATOM_LONG);
    EXPECT_EQ(atom_getlong(&rv), 0);
    // Balances the suspend above, so loadbangs are not left suspended for later tests.
    EXPECT_EQ(object_method_typed(vek(), S("loadbangresume"), 0, nullptr, &rv), VEK_ERR_NONE);
}

TEST(VekObject, UnknownSelectorsFailButEveryListedMessageIsTaken)
{
    PostCapture c;
    for (const char *m : {"vek 1 2 3", "zvl a", "dsp", "v2", "int 4", "cascade", "restoreall", "newpatcher",
                          "showdebugger", "db.log x", "db.search a b", "stop", "start", "write 1", "granularity 2",
                          "enabledspstatus", "modifiers 3", "setvekwindowsize 1 2 3 4", "portenforce 1",
                          "updatepath x", "fontinfomake a", "refgen", "setrefgentestpath /tmp", "newobj_border 1 2",
                          "editmenustatus", "setscrollmultiplier 2.5", "importfontscale 2", "optionsdirty",
                          "printthreads", "install", "checkforupdates"})
        tell(m);
    // The list passes only if nothing at all is posted, so a notice fails it as much as an error
    // does; the text names the culprit.
    for (const PostedLine &l : c.lines())
        ADD_FAILURE() << "unexpected line: " << l.text;
    // Emptied so that the one line expected next belongs to the unknown selector alone.
    c.clear();
    tell("vekobjtest_nosuchmessage 1");
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.lines()[0].text, "doesn't understand \"vekobjtest_nosuchmessage\"");
    EXPECT_EQ(c.lines()[0].kind, POST_KIND_ERROR);
}

TEST(VekObject, ReferenceMarkingLeavesOutTheUndocumented)
{
    vekclass *c = object_class(vek());
    // Reads the mark from the method's own object. A selector without a method object, or one
    // whose object lacks the attribute, counts as not marked, so the first loop does not prove
    // that its selectors exist.
    auto undocumented = [c](const char *sel) {
        object *mo = class_getmethod_object(c, S(sel));
        return mo && object_attr_get(mo, S("undocumented")) && object_attr_getlong(mo, S("undocumented")) == 1;
    };
    for (const char *sel : {"dspstatus", "newpatcher", "sendtonamed", "gettargetflags", "runfuzzyfloatcmptests",
                            "stopscheduler", "resume"})
        EXPECT_FALSE(undocumented(sel)) << sel;
    for (const char *sel : {"size", "takedump", "quit", "formats", "setsearchpath", "startvekserver", "debugipc"})
        EXPECT_TRUE(undocumented(sel)) << sel;
}

TEST(VekObject, FileLayerMessagesGoThroughIt)
{
    PostCapture direct;
    // The list printed by a direct call is the standard for the message. It must not be empty, or
    // two silent calls would count as equal.
    fileformat_printlist();
    std::vector<std::string> expected = direct.texts();
    direct.clear();
    ASSERT_FALSE(expected.empty());
    tell("formats");
    EXPECT_EQ(direct.texts(), expected);

    // The four letters of the second argument are packed into the type code that the suffix then
    // maps to.
    tell("fileformat .vekobjtest VOBT");
    EXPECT_EQ(fileformat_suffixtotype(S(".vekobjtest")), VEK_FOURCC('V', 'O', 'B', 'T'));
    direct.clear();
    // Eighteen kinds follow the description; 16 are kept and the 2 beyond that are reported. The
    // suffix itself is still filed, as the type lookup shows.
    tell("fileformat .vekobjtest2 VOB2 0 Many k1 k2 k3 k4 k5 k6 k7 k8 k9 k10 k11 k12 k13 k14 k15 k16 k17 k18");
    EXPECT_EQ(direct.texts(), std::vector<std::string>{"fileformat: .vekobjtest2: only 16 kinds are kept, 2 left out"});
    EXPECT_EQ(fileformat_suffixtotype(S(".vekobjtest2")), VEK_FOURCC('V', 'O', 'B', '2'));

    direct.clear();
    tell("closefile vekobjtest_nodoc");
    EXPECT_EQ(direct.texts(), std::vector<std::string>{"closefile: no patcher associated with vekobjtest_nodoc"});
    direct.clear();
    // The vek object is borrowed as something already bound to the name, so opening a file under
    // it is refused. The binding is removed before the check, whatever its outcome.
    gensym("vekobjtest_taken")->thing = vek();
    tell("openfile vekobjtest_taken some.vekpat");
    gensym("vekobjtest_taken")->thing = nullptr;
    EXPECT_EQ(direct.texts(), std::vector<std::string>{"openfile: vekobjtest_taken: symbol in use"});
    direct.clear();
    tell("openfile vekobjtest_doc vekobjtest-missing.vekpat");
    EXPECT_EQ(direct.texts(), std::vector<std::string>{"openfile: vekobjtest-missing.vekpat: file not found"});
    // A failed open must leave the name unbound, so that it can be used for another try.
    EXPECT_EQ(gensym("vekobjtest_doc")->thing, nullptr);
    EXPECT_EQ((short)(t_ptr_int)call("appsupport_path"), path_getsupportpath());
}

TEST(VekObject, StartsAndStopsTheOneRemoteServer)
{
    long port = free_port(), other = free_port();
    // A running server holds the main loop open, and this count shows it: 0 before, 1 while it
    // runs, 0 after the stop. A failed start must not leave a hold behind either.
    EXPECT_EQ(vek_mainloop_holdcount(), 0);
    tell("startvekserver " + std::to_string(port));
    ASSERT_TRUE(remote_server_isrunning());
    void *server = vekserver_getinstance();
    EXPECT_EQ(vek_mainloop_holdcount(), 1);
    // The same instance after this shows that the request was ignored, not answered by a restart
    // on the other port.
    tell("startvekserver " + std::to_string(other)); // a second start does nothing
    EXPECT_EQ(vekserver_getinstance(), server);
    // The remote address carries the port after the one given to the start message.
    EXPECT_EQ(vekserver_getremoteurl(), S(("vekremote://127.0.0.1:" + std::to_string(port + 1)).c_str()));
    tell("stopvekserver");
    EXPECT_FALSE(remote_server_isrunning());
    EXPECT_EQ(vekserver_getinstance(), nullptr);
    EXPECT_EQ(vek_mainloop_holdcount(), 0);

    // a port that is taken: reported, and no server is kept
    int busy = rtest::occupy_port(other);
    ASSERT_GE(busy, 0);
    PostCapture c;
    tell("startvekserver " + std::to_string(other));
    // Released only after the start attempt, so the port is certain to be taken while the server
    // tries to listen.
    close(busy);
    EXPECT_EQ(vekserver_getinstance(), nullptr);
    EXPECT_TRUE(c.contains("startvekserver: the remote object server could not listen", POST_KIND_ERROR));
    EXPECT_EQ(vek_mainloop_holdcount(), 0);

    tell("debugipc 1");
    EXPECT_EQ(g_vekremote_cpost_enable, 1);
    tell("debugipc 0");
    EXPECT_EQ(g_vekremote_cpost_enable, 0);
}

TEST(VekObject, QuitEndsTheHeadlessLoopOnALaterPass)
{
    ASSERT_EQ(vek_mainloop_quitrequested(), 0);
    tell("quit");
    // The message only schedules the request; the flag changes when the loop next gets to run the
    // deferred work.
    EXPECT_EQ(vek_mainloop_quitrequested(), 0); // deferred
    // Runs at most 50 passes and stops as soon as the request shows, so a quit that never arrives
    // fails the check below and does not hang.
    for (int i = 0; i < 50 && !vek_mainloop_quitrequested(); i++)
        vek_mainloop_runonce(20);
    EXPECT_EQ(vek_mainloop_quitrequested(), 1);
    EXPECT_EQ(object_attr_getchar(vek(), S("quitting")), 1);
}

// The bytes of a device document block: tag, little-endian size, data.
std::string block(const char *tag, const std::string &data)
{
    // Takes exactly four characters, so a tag must have at least that many.
    std::string b(tag, 4);
    // The size counts the data alone, without the eight bytes of tag and size, and is written
    // lowest byte first: 300, or 0x12C, becomes 2C 01 00 00.
    uint32_t n = (uint32_t)data.size();
    for (int i = 0; i < 4; i++)
        b.push_back((char)((n >> (8 * i)) & 0xFF));
    return b + data;
}

TEST(VekObject, MakeTvkdWrapsAPatcherBesideIt)
{
    vektest::TempFolder tmp("vek-tvkd");
    const std::string patcher = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    tmp.file("devices/song.vekpat", patcher);
    tmp.file("devices/a.b.vekpat", patcher);
    tmp.file("devices/plain", patcher);
    tmp.file("devices/unknownkind.vekpat", patcher);
    short folder = path_new_from_folder(tmp.path("devices").c_str());
    // On the search path so that the first two messages, which give no folder id, can find their
    // patchers by name. It is removed at the end, before the temporary folder goes.
    path_addpath(folder, 0, 0);
    const std::string id = std::to_string(folder);
    // The rows vary one thing at a time. The first word picks the four-letter type, and with no
    // type given the result is the audio one, aaaa. Only the last suffix is replaced, so
    // a.b.vekpat becomes a.b.tvkd, and a name without a suffix gains one. The annotation is stored
    // with its terminating zero, hence length 6 for hello.
    struct row {
        std::string message, written, expected;
    } rows[] = {
        {"maketvkd instrument song.vekpat", "devices/song.tvkd",
         block("ampf", "iiii") + block("ptch", patcher)},
        {"maketvkd unknownkind.vekpat 0", "devices/unknownkind.tvkd", block("ampf", "aaaa") + block("ptch", patcher)},
        {"maketvkd notealgorithm_generator a.b.vekpat " + id + " hello", "devices/a.b.tvkd",
         block("ampf", "nagg") + block("anno", std::string("hello", 6)) + block("ptch", patcher)},
        {"maketvkd m plain " + id, "devices/plain.tvkd", block("ampf", "mmmm") + block("ptch", patcher)},
    };
    for (const row &w : rows) {
        PostCapture c;
        tell(w.message);
        EXPECT_TRUE(c.lines().empty()) << w.message << ": " << (c.lines().empty() ? "" : c.lines()[0].text);
        EXPECT_EQ(tmp.read(w.written), w.expected) << w.message;
    }
    // The 29 is the fixed part: 12 bytes for the type block, 8 of header and 1 terminator for the
    // annotation, and 8 of header for the patcher. The 5 is the word hello.
    EXPECT_EQ(tmp.read("devices/a.b.tvkd").size(), patcher.size() + 5 + 29);

    // the loader reads back what was written, annotation skipped
    t_handle h = nullptr;
    // Only the patcher's own bytes come back, without block headers. The handle belongs to the
    // caller and is freed below.
    ASSERT_EQ(loader_loadtvkd_tohandle("a.b.tvkd", folder, &h), 0);
    EXPECT_EQ(std::string(*h, sysmem_handlesize(h)), patcher);
    sysmem_freehandle(h);
    // The same type as in the annotated row, here by number: the code holds the letters n, a, g, g
    // from the highest byte down.
    EXPECT_EQ(tvkdtype_to_fourcharcode(4), (t_fourcc)0x6E616767);
    EXPECT_FALSE(is_processing_tvkd_type(0x6E616767));

    // the device save wraps its own data in place
    tmp.file("devices/inplace.tvkd", patcher);
    // Source and destination are the same file, holding a bare patcher. The data must be read in
    // full before the file is written over.
    tell("maketvkd audio inplace.tvkd " + id);
    EXPECT_EQ(tmp.read("devices/inplace.tvkd"), block("ampf", "aaaa") + block("ptch", patcher));
    path_removepath(folder);
}

TEST(VekObject, MakeTvkdNamesWhatItCannotDoAndKeepsTheOldDocument)
{
    vektest::TempFolder tmp("vek-tvkd");
    tmp.file("d/empty.vekpat", "");
    tmp.file("d/song.vekpat", "{}");
    tmp.file("d/song.tvkd", "older device");
    // This folder is not put on the search path, so files in it are found only through the id; the
    // row without one ends in file not found.
    short folder = path_new_from_folder(tmp.path("d").c_str());
    const std::string id = std::to_string(folder);
    struct row {
        std::string message, error;
    } rows[] = {
        {"maketvkd audio missing.vekpat " + id, "maketvkd: missing.vekpat could not be read: No such file or directory"},
        {"maketvkd audio empty.vekpat " + id, "maketvkd: empty.vekpat is empty"},
        {"maketvkd audio vekobjtest-nowhere.vekpat", "maketvkd: vekobjtest-nowhere.vekpat: file not found"},
    };
    for (const row &w : rows) {
        PostCapture c;
        tell(w.message);
        EXPECT_TRUE(c.contains(w.error, POST_KIND_ERROR)) << w.message;
    }
    // The empty patcher is refused before a device document is created beside it.
    EXPECT_FALSE(tmp.exists("d/empty.tvkd"));

    // another device of that name is replaced only when the user agrees
    vek_question_clear_answers();
    std::string asked;
    // Answers the next question without a dialog and keeps its wording, so the test can check that
    // the file at risk is named. Button 2 declines, and the older device must stay as it was.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        asked = q.message;
        VekAnswer a;
        a.button = 2;
        return a;
    });
    tell("maketvkd audio song.vekpat " + id);
    EXPECT_NE(asked.find("song.tvkd"), std::string::npos) << asked;
    EXPECT_EQ(tmp.read("d/song.tvkd"), "older device");
    // Button 1 agrees, and the same message now replaces the document.
    vek_question_answer_in_advance(1);
    tell("maketvkd audio song.vekpat " + id);
    EXPECT_EQ(tmp.read("d/song.tvkd"), block("ampf", "aaaa") + block("ptch", "{}"));

    // a destination that cannot be written is named and nothing is left
    tmp.file("d/stuck.vekpat", "{}");
    // A folder with the destination's name cannot be opened as a file for writing, whatever the
    // user's rights.
    tmp.folder("d/stuck.tvkd");
    vek_question_answer_in_advance(1);
    PostCapture c;
    tell("maketvkd audio stuck.vekpat " + id);
    EXPECT_TRUE(c.contains("Could not open stuck.tvkd for writing", POST_KIND_ERROR));
    EXPECT_EQ(tmp.read("d/stuck.vekpat"), "{}");
    // No answer is left over, so the replacement question was asked for the folder as well and
    // used up the one filed for it.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

// The help-category and font tables filled by message; an empty mapping
// removes a font mapping, and the maps come before the built-in list.
TEST(VekObject, HelpCategoriesAndFontMapsAreKeptByKind)
{
    // The same kind of message exists for words, tags and topics. Looking up the word among the
    // tags finds nothing, which shows that the kinds are kept apart.
    tell("texthelpcategory vekobjtest_word words");
    tell("taghelpcategory vekobjtest_tag tags");
    tell("generalhelpcategory vekobjtest_topic topics");
    tell("categoryhelp words vekobjtest_wordshelp Words");
    EXPECT_EQ(nametab_helpcategory(NAMETAB_HELP_TEXT, S("vekobjtest_word")), S("words"));
    EXPECT_EQ(nametab_helpcategory(NAMETAB_HELP_TAG, S("vekobjtest_tag")), S("tags"));
    EXPECT_EQ(nametab_helpcategory(NAMETAB_HELP_GENERAL, S("vekobjtest_topic")), S("topics"));
    EXPECT_EQ(nametab_helpcategory(NAMETAB_HELP_TAG, S("vekobjtest_word")), nullptr);

    struct row {
        const char *message;
        long map;
    } rows[] = {{"fontmap", FONTMAP_LOAD}, {"genericfontmap", FONTMAP_GENERIC},
                {"savefontmap", FONTMAP_SAVE}, {"genericsavefontmap", FONTMAP_GENERICSAVE}};
    // Each message maps a font named after itself, and that name is then looked up in all four
    // maps. It must appear in its own and give null in the other three, so a message wired to the
    // wrong map fails twice.
    for (const row &r : rows) {
        tell(std::string(r.message) + " vekobjtest_font" + r.message + " Shown");
        for (const row &other : rows)
            EXPECT_EQ(fontmap_getmapping(other.map, S((std::string("vekobjtest_font") + r.message).c_str())),
                      other.map == r.map ? S("Shown") : nullptr)
                << r.message << " in " << other.message;
    }
    // Substitution consults the generic map but not the save map: a font known only there comes
    // back under its own name.
    EXPECT_EQ(fontmap_substitute(S("vekobjtest_fontgenericfontmap")), S("Shown"));
    EXPECT_EQ(fontmap_substitute(S("vekobjtest_fontsavefontmap")), S("vekobjtest_fontsavefontmap"));
    tell("fontmap Courier Mono2");
    EXPECT_EQ(fontmap_substitute(S("Courier")), S("Mono2"));
    tell("fontmap Courier \"\"");
    // Only the absence of Mono2 is checked, because with the mapping gone the answer may come from
    // the built-in list.
    EXPECT_NE(fontmap_substitute(S("Courier")), S("Mono2"));
}

// The font fallback setting is kept. (The category messages belong to the
// object database and are tried with it.)
TEST(VekObject, FontFallbackIsKept)
{
    // The setting is on by default and is switched on again at the end.
    EXPECT_EQ(vek_fontfallback_enabled(), 1);
    tell("enablefontfallback 0");
    EXPECT_EQ(vek_fontfallback_enabled(), 0);
    tell("enablefontfallback 1");
}

// The standalone options and the text dialog's answer.
TEST(VekObject, OptionsAndTheTestDialog)
{
    void *x = vek();
    // Kept so that the attribute can be put back. The option goes by another name than the
    // attribute it sets: vekwindowvisible 0 clears vekatstartup.
    const char was = object_attr_getchar(x, S("vekatstartup"));
    tell("setoption vekwindowvisible 0");
    EXPECT_EQ(object_attr_getchar(x, S("vekatstartup")), 0);
    tell("setoption nosuchoption 1"); // ignored
    object_attr_setchar(x, S("vekatstartup"), was);

    vek_question_clear_answers();
    // Echoes the question back as the typed answer, message first and then the suggested text. The
    // posted "Title words" therefore shows which word of the command arrived in which place.
    vek_question_answer_in_advance([](const VekQuestion &q) {
        VekAnswer a;
        a.button = 1;
        a.text = q.message + " " + q.text;
        return a;
    });
    PostCapture c;
    tell("testdialog Title words");
    std::vector<std::string> posted;
    for (const auto &l : c.lines())
        posted.push_back(l.text);
    EXPECT_EQ(posted, (std::vector<std::string>{"result is 1", "and text is Title words"}));
}

TEST(VekObject, TheDebugPanelRecordsCountersOnlyOnceMadeAndEnabled)
{
    // Before the panel exists a counter reports success and does nothing, so callers need not ask
    // first. The L suffix matters: the format's l reads a long from variable arguments.
    EXPECT_EQ(vekdebug_setformat(S("vekobjtest_count"), "l", 3L), VEK_ERR_NONE);
    EXPECT_EQ(S("vekdebug")->thing, nullptr) << "a counter made the panel";
    EXPECT_EQ(vekdebug_isenabled(), 0);
    void *panel = vekdebug_new();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(S("vekdebug")->thing, panel);
    // A second call returns the existing panel.
    EXPECT_EQ(vekdebug_new(), panel);
    EXPECT_EQ(vekdebug_setformat(S("vekobjtest_count"), "l", 3L), VEK_ERR_NONE);
    // The panel exists now but is disabled, so the call again succeeds without creating an
    // attribute.
    EXPECT_EQ(object_attr_get(panel, S("vekobjtest_count")), nullptr) << "recorded while disabled";
    object_attr_setchar(panel, S("enabledebug"), 1);
    EXPECT_EQ(vekdebug_isenabled(), 1);
    // Each format letter yields one atom, l for a long and s for a symbol, so the attribute reads
    // 7 boxes.
    EXPECT_EQ(vekdebug_setformat(S("vekobjtest_count"), "ls", 7L, S("boxes")), VEK_ERR_NONE);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(panel, S("vekobjtest_count"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "7 boxes");
    // The attribute getter allocated the atoms, and the caller has to free them.
    sysmem_freeptr(av);
    object_attr_setchar(panel, S("enabledebug"), 0);
}

TEST(VekObject, MembenchLogsItsFourPasses)
{
    // Declared outside the block so that the text outlives the capture, which ends before anything
    // is checked.
    std::string log;
    {
        LogCapture capture;
        tell("membench");
        log = capture.text();
    }
    // Depends on overdrive having been left off by the earlier tests.
    EXPECT_NE(log.find("membench: overdrive is off"), std::string::npos) << log;
    for (const char *line : {"entering getbytes iteration in main thread", "entering 1. > getbytes iteration in main thread",
                             "entering 3. > getbytes iteration in main thread",
                             "in main thread; size < SYSMEM_MAX_GETBYTES", "in main thread; size > SYSMEM_MAX_GETBYTES"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(VekObject, APeersPathLinkChangesTheSearchPathHere)
{
    remotevekpathsync_initclass();
    remotevekpathsync_initclass(); // once only
    vektest::TempFolder tmp("vek-pathsync");
    std::string one = tmp.folder("one"), two = tmp.folder("two");
    void *x = object_new(S("nobox"), S("remotevekpathsync"));
    ASSERT_NE(x, nullptr);
    // The new instance binds itself to two symbols, this fixed one and one of its own given by
    // localobjid. Both are checked again after the free.
    EXPECT_EQ(S("##remotevekpathsync_instance##")->thing, x);
    symbol *local = object_attr_getsym(x, S("localobjid"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->thing, x);

    atom rv = {};
    // Called without a path, the method is still found and run, so the call returns no error; the
    // failure is in the result atom, as -1.
    EXPECT_EQ(object_method_typed(x, S("addpath"), 0, nullptr, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), -1);
    // Paths come in pairs with a number. The fifth atom has no partner and is dropped without
    // spoiling the two full pairs, so the result is 0.
    std::vector<atom> five = atoms_of(one + " 0 " + two + " 1 " + "dangling");
    EXPECT_EQ(object_method_typed(x, S("addpaths"), (long)five.size(), five.data(), &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 0);
    atom all = {};
    ASSERT_EQ(object_method_typed(x, S("getallpaths"), 0, nullptr, &all), VEK_ERR_NONE);
    ASSERT_EQ(atom_gettype(&all), ATOM_OBJ);
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)atom_getobj(&all), &ac, &av);
    std::string listed = text_of(ac, av);
    EXPECT_NE(listed.find(one + " 0"), std::string::npos) << listed;
    EXPECT_NE(listed.find(two + " 1"), std::string::npos) << listed;
    // The reply's array belongs to the caller. Its atoms were turned into text first and are not
    // freed separately.
    object_free(atom_getobj(&all));
    // without the peer's id an instance announces nothing, and nothing fails
    for (const std::string &f : {one, two}) {
        atom a;
        atom_setsym(&a, gensym(f.c_str()));
        EXPECT_EQ(object_method_typed(x, S("removepath"), 1, &a, &rv), VEK_ERR_NONE);
        EXPECT_EQ(atom_getlong(&rv), 0);
    }
    ASSERT_EQ(object_method_typed(x, S("getallpaths"), 0, nullptr, &all), VEK_ERR_NONE);
    // With the folders gone the reply may hold no array at all, so its type is checked before it
    // is read.
    if (atom_gettype(&all) == ATOM_OBJ) {
        atomarray_getatoms((_atomarray *)atom_getobj(&all), &ac, &av);
        EXPECT_EQ(text_of(ac, av).find(one), std::string::npos);
        object_free(atom_getobj(&all));
    }
    object_free(x);
    // Both names must be released with the object, or a later message to either would reach freed
    // memory.
    EXPECT_EQ(S("##remotevekpathsync_instance##")->thing, nullptr);
    EXPECT_EQ(local->thing, nullptr);
}

} // namespace
