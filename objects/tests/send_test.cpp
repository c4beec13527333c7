// The send and receive hub beyond the group tables: inlets and hints,
// names taken by other objects, delivery between schedulers, completion,
// presets, attaching and detaching while a message travels, and the shared
// value under concurrent use.
#include "objects/tests/standins.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;
using standin::make_in;
using standin::make_patcher;
using standin::Patcher;
using standin::pump;

_through *hub_of(const char *name)
{
    void *o = gensym(name)->thing;
    return through_is(o) ? (_through *)o : nullptr;
}

TEST(ObjectsSend, InletsHintsAndHubLifetime)
{
    void *named = make("receive vekhint");
    void *unnamed = make("r");
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(inlet_count(unnamed), 1);
    void *again = make("r vekhint");
    EXPECT_EQ(inlet_count(again), 0);
    EXPECT_EQ(hint(named, 1, 0), "set Changes Receive Source (currently vekhint)");
    EXPECT_EQ(hint(unnamed, 1, 0), "set Changes Receive Source (currently not assigned)");
    EXPECT_EQ(hint(named, 2, 0), "Message Received from send vekhint");
    EXPECT_EQ(hint(unnamed, 2, 0), "Message Received from send ");
    void *s = make("s vekhint");
    EXPECT_EQ(hint(s, 1, 0), "Message to Send to receive vekhint");
    EXPECT_EQ(object_method(s, gensym("checkin")), nullptr);
    EXPECT_TRUE(class_getobjflags(object_class(s)) & 0x10);
    EXPECT_TRUE(hub_of("vekhint"));
    for (void *o : {named, unnamed, again, s})
        object_free(o);
    EXPECT_EQ(gensym("vekhint")->thing, nullptr); // the last holder took the hub with it
}

TEST(ObjectsSend, NameTakenByAnotherObject)
{
    void *other = make("print vekother");
    gensym("vekother")->thing = other;
    for (const char *text : {"send vekother", "receive vekother", "value vekother"}) {
        PostCapture c;
        EXPECT_EQ(make(text), nullptr) << text;
        EXPECT_TRUE(c.contains("vekother: already exists", POST_KIND_ERROR)) << text;
    }
    // "set" to such a name keeps the old hub
    void *r = make("receive vekkept");
    Recorder rec;
    rec.listen(r, 0);
    {
        PostCapture c;
        send(r, 0, "set vekother");
        EXPECT_TRUE(c.contains("vekother: already exists"));
    }
    void *s = make("send vekkept");
    send(s, 0, "int 3");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 3"});
    gensym("vekother")->thing = nullptr;
    for (void *o : {r, s, other})
        object_free(o);
}

TEST(ObjectsSend, HubAnswersItsOwnMessages)
{
    void *r = make("receive vekself");
    Recorder rec;
    rec.listen(r, 0);
    void *hub = gensym("vekself")->thing;
    object_method(hub, gensym("int"), (void *)(t_ptr_int)4);
    atom a[2];
    atom_setsym(a, gensym("x"));
    atom_setlong(a + 1, 1);
    typedmess(hub, gensym("foo"), 2, a);
    typedmess(hub, gensym("bang"), 0, nullptr);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 4", "0 foo x 1", "0 bang"}));
    object_free(r);
}

// Two schedulers that do not share a time base; the sender runs on its
// own thread as a scheduler thread does.
struct TwoSchedulers {
    TwoSchedulers() : s1(scheduler_new()), s2(scheduler_new()), p1(make_patcher(s1)), p2(make_patcher(s2)) {}
    ~TwoSchedulers()
    {
        standin::free_patcher(p1);
        standin::free_patcher(p2);
        object_free(s1);
        object_free(s2);
    }
    // Runs fn on a scheduler thread of s1 at the logical time `at`.
    template <class F> void on_s1(double at, F fn)
    {
        std::thread t([&] {
            systhread_marktimerthread(1);
            void *before = scheduler_set(s1);
            scheduler_settime(s1, at);
            fn();
            scheduler_set(before);
            systhread_marktimerthread(0);
        });
        t.join();
    }
    void *s1, *s2;
    Patcher *p1, *p2;
};

TEST(ObjectsSend, BetweenSchedulersArrivesAtTheSendersTime)
{
    TwoSchedulers two;
    void *r = make_in(two.p2, "receive vekcross");
    void *near = make_in(two.p1, "receive vekcross");
    void *s = make_in(two.p1, "send vekcross");
    ASSERT_TRUE(r && near && s);
    Recorder rec(2);
    rec.listen(r, 0, 0);
    rec.listen(near, 0, 1);
    scheduler_run(two.s2, 40.0);
    two.on_s1(100.0, [&] {
        send(s, 0, "int 1");
        send(s, 0, "foo 2");
        send(s, 0, "int 3");
    });
    // the receiver of the sender's own scheduler heard each at once
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 int 1", "1 foo 2", "1 int 3"}));
    scheduler_run(two.s2, 99.0);
    EXPECT_TRUE(rec.take().empty()); // 60 ms later: the difference of the two times
    scheduler_run(two.s2, 100.5);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 1", "0 foo 2", "0 int 3"}));
    for (void *o : {s, near, r})
        object_free(o);
}

// Receivers counted wherever they attach: on the hub itself or on another
// scheduler's hub; a send alone holds the hub but receives nothing.
TEST(ObjectsSend, ReceiversAreSeenOnEverySchedulerAndGoneWhenFreed)
{
    TwoSchedulers two;
    void *s = make_in(two.p1, "send vekheard");
    ASSERT_TRUE(s);
    EXPECT_EQ(through_hasreceivers(hub_of("vekheard")), 0);
    void *near = make_in(two.p1, "receive vekheard");
    ASSERT_TRUE(near);
    EXPECT_EQ(through_hasreceivers(hub_of("vekheard")), 1);
    object_free(near);
    EXPECT_EQ(through_hasreceivers(hub_of("vekheard")), 0);
    void *far = make_in(two.p2, "receive vekheard");
    ASSERT_TRUE(far);
    EXPECT_EQ(through_hasreceivers(hub_of("vekheard")), 1);
    object_free(far);
    object_free(s);
    EXPECT_EQ(through_hasreceivers(nullptr), 0);
}

TEST(ObjectsSend, ChainedSchedulersShareTheirTime)
{
    TwoSchedulers two;
    scheduler_chaintoglobal(two.s1, 1);
    scheduler_chaintoglobal(two.s2, 1);
    void *r = make_in(two.p2, "receive vekchained");
    void *s = make_in(two.p1, "send vekchained");
    Recorder rec;
    rec.listen(r, 0);
    two.on_s1(10.0, [&] { send(s, 0, "int 8"); });
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 8"});
    object_free(s);
    object_free(r);
    scheduler_chaintoglobal(two.s1, 0);
    scheduler_chaintoglobal(two.s2, 0);
}

struct Done {
    static void call(void *arg) { ((std::atomic<int> *)arg)->fetch_add(1); }
};

TEST(ObjectsSend, CompletionRunsOnceAfterTheLastDelivery)
{
    TwoSchedulers two;
    void *r = make_in(two.p2, "receive vekdone");
    void *s = make_in(two.p1, "send vekdone");
    _through *hub = hub_of("vekdone");
    std::atomic<int> done{0};
    // from the main thread every delivery is immediate
    through_scheduler_sendit_extended(hub, two.s1, nullptr, 0, gensym("bang"), 0, nullptr, Done::call, &done);
    EXPECT_EQ(done.load(), 1);
    scheduler_run(two.s2, 5.0);
    two.on_s1(7.0, [&] {
        through_scheduler_sendit_extended(hub, two.s1, nullptr, 0, gensym("bang"), 0, nullptr, Done::call, &done);
    });
    EXPECT_EQ(done.load(), 1); // queued: not yet
    scheduler_run(two.s2, 8.0);
    EXPECT_EQ(done.load(), 2);
    // flag 1: nothing is queued, so the completion runs at once
    two.on_s1(9.0, [&] {
        through_scheduler_sendit_extended(hub, two.s1, nullptr, 1, gensym("bang"), 0, nullptr, Done::call, &done);
    });
    EXPECT_EQ(done.load(), 3);
    object_free(s);
    object_free(r);
}

TEST(ObjectsSend, PlugDeviceGetsACopy)
{
    struct device {
        object ob;
        std::vector<std::string> *log;
        static void handlesend(device *d, symbol *name, symbol *sel, long argc, atom *argv)
        {
            std::string line = std::string(name->name) + " " + sel->name + " " + std::to_string(argc);
            for (long i = 0; i < argc; i++)
                line += " " + std::to_string(atom_getfloat(argv + i));
            d->log->push_back(line);
        }
    };
    static vekclass *c = [] {
        vekclass *k = class_new("vekplugdevice", nullptr, nullptr, sizeof(device), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)device::handlesend, "handlesend", ATOM_CANT, 0);
        return k;
    }();
    std::vector<std::string> log;
    device *d = (device *)object_alloc(c);
    d->log = &log;
    Patcher *p = make_patcher();
    object_obex_storeflags(p, gensym("##plugdevice##"), d, OBEX_STORE_REFERENCE);
    void *s = make_in(p, "send vekplug");
    // each way the send box takes a message
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"int 6", "vekplug int 1 6.000000"},
        {"float 2.5", "vekplug float 1 2.500000"},
        {"bang", "vekplug bang 0"},
        {"list 1 2", "vekplug list 2 1.000000 2.000000"},
    };
    for (const auto &[message, want] : cases) {
        log.clear();
        send(s, 0, message);
        EXPECT_EQ(log, std::vector<std::string>{want}) << message;
    }
    object_free(s);
    standin::free_patcher(p);
    object_free(d);
}

// A receiver that writes one preset message per "preset" it hears.
struct PresetWriter {
    object ob;
    static void preset(PresetWriter *x)
    {
        binbuf *b = (binbuf *)gensym("_preset")->thing;
        binbuf_vinsert(b, "ossl", x, gensym("writer"), gensym("int"), 5);
    }
};

TEST(ObjectsSend, PresetMessagesAreAddressedToTheSendBox)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekpresetwriter", nullptr, nullptr, sizeof(PresetWriter), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)PresetWriter::preset, "preset", 0);
        return k;
    }();
    void *r = make("receive vekpreset");
    PresetWriter *w = (PresetWriter *)object_alloc(c);
    outlet_add(outlet_nth(r, 0), w);
    void *s = make("send vekpreset");
    binbuf *previous = binbuf_new();
    symbol *slot = gensym("_preset");
    void *before = slot->thing;
    slot->thing = previous;
    object_method(s, gensym("preset"));
    slot->thing = before;
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(previous, &n, &av);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(atom_getobj(av), (object *)s);
    EXPECT_EQ(atom_getsym(av + 1), gensym("send"));
    EXPECT_EQ(atom_getsym(av + 2), gensym("int"));
    EXPECT_EQ(atom_getlong(av + 3), 5);
    EXPECT_EQ(av[4].a_type, ATOM_SEMI);
    sysmem_freeptr(av);
    object_free(previous);
    object_free(s);
    object_free(r);
    object_free(w);
}

// A receiver that attaches or detaches an outlet while the message it hears
// is still travelling through the hub.
struct Meddler {
    object ob;
    _through *hub;
    void *scheduler;
    outlet *victim;
    long attached;
    bool detach;
    static void anything(Meddler *x, symbol *, long, atom *)
    {
        if (x->detach)
            through_rm(x->hub, x->scheduler, x->victim);
        else
            x->attached = through_add(x->hub, x->scheduler, x->victim);
    }
};

vekclass *meddler_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekmeddler", nullptr, nullptr, sizeof(Meddler), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Meddler::anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

TEST(ObjectsSend, AttachingWhileSendingIsRefusedThenRetried)
{
    void *other = scheduler_new();
    void *r = make("receive vekmeddle");
    Meddler *m = (Meddler *)object_alloc(meddler_class());
    m->hub = hub_of("vekmeddle");
    m->scheduler = other;
    m->victim = outlet_new(nullptr, nullptr);
    outlet_add(outlet_nth(r, 0), m);
    void *s = make("send vekmeddle");
    send(s, 0, "bang");
    EXPECT_EQ(m->attached, -1); // the send holds the hub's read lock
    EXPECT_EQ(through_add(m->hub, other, m->victim), 0);
    // detaching the last receiver of a scheduler during a send finishes later
    m->detach = true;
    send(s, 0, "bang");
    pump();
    EXPECT_EQ(through_add(m->hub, other, m->victim), 0);
    through_rm(m->hub, other, m->victim);
    object_free(s);
    object_free(r);
    object_free(m->victim);
    object_free(m);
    object_free(other);
    EXPECT_EQ(gensym("vekmeddle")->thing, nullptr);
}

// A receiver that frees the receive box it hangs on, the last holder of the hub.
struct Freer {
    object ob;
    void *box;
    static void anything(Freer *x, symbol *, long, atom *)
    {
        object_free(x->box);
        x->box = nullptr;
    }
};

TEST(ObjectsSend, LastReceiverFreedByItsOwnMessage)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekfreer", nullptr, nullptr, sizeof(Freer), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Freer::anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    Freer *f = (Freer *)object_alloc(c);
    f->box = make("receive vekfreed");
    outlet_add(outlet_nth(f->box, 0), f);
    typedmess(gensym("vekfreed")->thing, gensym("foo"), 0, nullptr);
    pump();
    EXPECT_EQ(f->box, nullptr);
    EXPECT_EQ(gensym("vekfreed")->thing, nullptr);
    object_free(f);
}

// A receiver that frees its receive box and the send box, the only holders
// of the hub, on the first message it hears, and looks whether the name
// still holds the hub.
struct Dropper {
    object ob;
    void *boxes[2];
    long heard;
    bool bound;
    static void drop(Dropper *x)
    {
        x->heard++;
        for (void *&o : x->boxes)
            if (o) {
                object_free(o);
                o = nullptr;
            }
        x->bound = through_is(gensym("vekdropped")->thing);
    }
    static void bang(Dropper *x) { drop(x); }
    static void integer(Dropper *x, t_atom_long) { drop(x); }
    static void real(Dropper *x, double) { drop(x); }
    static void anything(Dropper *x, symbol *, long, atom *) { drop(x); }
};

// The hub outlives the send whose receiver frees its last holders, and
// goes once the send is over: for each way a send box sends, with the
// receive on the sender's scheduler and on the hub itself.
TEST(ObjectsSend, LastHoldersFreedWhileTheirSendTravels)
{
    static vekclass *c = [] {
        vekclass *k = class_new("vekdropper", nullptr, nullptr, sizeof(Dropper), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Dropper::bang, "bang", 0);
        class_addmethod(k, (method)Dropper::integer, "int", ATOM_LONG, 0);
        class_addmethod(k, (method)Dropper::real, "float", ATOM_FLOAT, 0);
        class_addmethod(k, (method)Dropper::anything, "list", ATOM_GIMME, 0);
        class_addmethod(k, (method)Dropper::anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    for (const char *message : {"bang", "int 3", "float 2.5", "list 1 2", "foo x"}) {
        for (bool onhub : {false, true}) {
            Patcher *p = make_patcher();
            void *r = onhub ? make("receive") : make_in(p, "receive vekdropped");
            if (onhub)
                send(r, 0, "set vekdropped");
            void *s = make_in(p, "send vekdropped");
            ASSERT_TRUE(r && s);
            Dropper *d = (Dropper *)object_alloc(c);
            d->boxes[0] = r;
            d->boxes[1] = s;
            outlet_add(outlet_nth(r, 0), d);
            send(s, 0, message);
            pump();
            EXPECT_EQ(d->heard, 1) << message << (onhub ? " on the hub" : "");
            EXPECT_TRUE(d->bound) << message << (onhub ? " on the hub" : "");
            EXPECT_EQ(gensym("vekdropped")->thing, nullptr) << message << (onhub ? " on the hub" : "");
            object_free(d);
            standin::free_patcher(p);
        }
    }
}

TEST(ObjectsSend, ValueIsConsistentUnderConcurrentStores)
{
    void *writer = make("value vekrace");
    void *reader = make("value vekrace");
    // each stored list holds its own length n, n times
    struct Check {
        object ob;
        std::atomic<long> *bad;
        static void list(Check *x, symbol *, long argc, atom *argv)
        {
            for (long i = 0; i < argc; i++)
                if (atom_getlong(argv + i) != argc)
                    x->bad->fetch_add(1);
        }
    };
    static vekclass *c = [] {
        vekclass *k = class_new("vekvaluecheck", nullptr, nullptr, sizeof(Check), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Check::list, "list", ATOM_GIMME, 0);
        class_addmethod(k, (method)Check::list, "int", ATOM_GIMME, 0);
        return k;
    }();
    std::atomic<long> bad{0};
    Check *check = (Check *)object_alloc(c);
    check->bad = &bad;
    outlet_add(outlet_nth(reader, 0), check);
    std::atomic<bool> stop{false};
    std::thread t([&] {
        atom av[40];
        for (long round = 0; !stop.load(); round++) {
            long n = 1 + round % 40;
            for (long i = 0; i < n; i++)
                atom_setlong(av + i, n);
            object_method(writer, gensym("list"), (void *)(t_ptr_int)n, av);
        }
    });
    for (int i = 0; i < 20000; i++)
        object_method(reader, gensym("bang"));
    stop.store(true);
    t.join();
    EXPECT_EQ(bad.load(), 0);
    object_free(writer);
    object_free(reader);
    object_free(check);
}

TEST(ObjectsSend, ValueHintsAndBadArguments)
{
    void *v = make("v vekhinted 1");
    EXPECT_EQ(hint(v, 1, 0), "int or float Sets Value, bang Causes Output");
    EXPECT_EQ(hint(v, 2, 0), "Value Shared by All value vekhinted Objects");
    PostCapture c;
    EXPECT_EQ(make("value 3"), nullptr);
    EXPECT_EQ(make("value"), nullptr);
    EXPECT_EQ(c.count("value: new: missing or bad arguments"), 2u);
    object_free(v);
    // all boxes gone: the value went with the hub
    void *again = make("value vekhinted");
    Recorder rec;
    rec.listen(again, 0);
    send(again, 0, "bang");
    EXPECT_TRUE(rec.take().empty());
    object_free(again);
}

} // namespace

namespace {

// Every message kind reaches every receiver alike, whether the send box
// takes it as a number or bang of its own or the hub is sent the message
// itself: receivers hanging on the hub, then each scheduler's in the order
// the schedulers first had receivers, the latest attached first.
TEST(ObjectsSend, EveryKindReachesReceiversInOrder)
{
    TwoSchedulers two;
    void *a = make_in(two.p2, "receive vekorder");
    void *b = make_in(two.p1, "receive vekorder");
    void *c = make_in(two.p2, "receive vekorder");
    void *d = make("receive");
    void *s = make_in(two.p1, "send vekorder");
    ASSERT_TRUE(a && b && c && d && s);
    send(d, 0, "set vekorder");
    Recorder rec(4);
    rec.listen(a, 0, 0);
    rec.listen(b, 0, 1);
    rec.listen(c, 0, 2);
    rec.listen(d, 0, 3);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bang", "bang"},         {"int 3", "int 3"},         {"float 2.5", "float 2.5"},
        {"list 1 2", "list 1 2"}, {"foo x 1", "foo x 1"},     {"symbol s", "symbol s"},
        {"1 2.5 x", "list 1 2.5 x"},
    };
    for (const auto &[message, heard] : cases) {
        const std::vector<std::string> want = {"3 " + heard, "2 " + heard, "0 " + heard, "1 " + heard};
        send(s, 0, message);
        EXPECT_EQ(rec.take(), want) << "send box: " << message;
        send(hub_of("vekorder"), 0, message);
        EXPECT_EQ(rec.take(), want) << "hub: " << message;
    }
    for (void *o : {s, d, c, b, a})
        object_free(o);
}

// A send box whose name has one receive on its scheduler jumps into that
// box's outlet once a send found it; whatever changed since, its numbers
// and bangs reach the receivers as the hub's own messages (the general
// path) do, in the same order. Each case sends once to find the shortcut,
// makes its change, then sends every kind from the send box and the hub.
// The send box hears its messages from a receive of another name, as in a
// patcher: a send from outside every delivery takes no shortcut.
TEST(ObjectsSend, ShortcutSendsMatchTheGeneralPath)
{
    struct World {
        TwoSchedulers two;
        vektest::Recorder rec{4};
        std::vector<void *> boxes;  // the first receive, the send box, its feed
    };
    struct Case {
        const char *what;
        std::function<void(World &)> change;
        size_t heard;  // lines a message
    };
    const std::vector<Case> cases = {
        {"as made", [](World &) {}, 1},
        {"a second receive beside it",
         [](World &w) {
             w.boxes.push_back(make_in(w.two.p1, "receive vekrelay"));
             w.rec.listen(w.boxes.back(), 0, 1);
         },
         2},
        {"the receive freed",
         [](World &w) {
             object_free(w.boxes[0]);
             w.boxes[0] = nullptr;
         },
         0},
        {"the receive freed and another made",
         [](World &w) {
             object_free(w.boxes[0]);
             w.boxes[0] = make_in(w.two.p1, "receive vekrelay");
             w.rec.listen(w.boxes[0], 0, 2);
         },
         1},
        {"its cord moved",
         [](World &w) {
             outlet_rm(outlet_nth(w.boxes[0], 0), w.rec.box);
             w.rec.listen(w.boxes[0], 0, 3);
         },
         1},
        {"a second cord",
         [](World &w) { w.rec.listen(w.boxes[0], 0, 1); },
         2},
        {"a receive on the hub itself",
         [](World &w) {
             w.boxes.push_back(make("receive"));
             send(w.boxes.back(), 0, "set vekrelay");
             pump();
             w.rec.listen(w.boxes.back(), 0, 1);
         },
         2},
        {"a receive on another scheduler",
         [](World &w) {
             w.boxes.push_back(make_in(w.two.p2, "receive vekrelay"));
             w.rec.listen(w.boxes.back(), 0, 1);
         },
         2},
    };
    for (const Case &k : cases) {
        World w;
        w.boxes = {make_in(w.two.p1, "receive vekrelay"), make_in(w.two.p1, "send vekrelay"),
                   make_in(w.two.p1, "receive vekrelayfeed")};
        ASSERT_TRUE(w.boxes[0] && w.boxes[1] && w.boxes[2]);
        outlet_add(outlet_nth(w.boxes[2], 0), w.boxes[1]);
        void *feed = hub_of("vekrelayfeed");
        w.rec.listen(w.boxes[0], 0, 0);
        send(feed, 0, "bang");
        ASSERT_EQ(w.rec.take(), std::vector<std::string>{"0 bang"}) << k.what;
        k.change(w);
        for (int round = 0; round < 2; round++)
            for (const char *message : {"bang", "int 3", "float 2.5", "int -1"}) {
                send(hub_of("vekrelay"), 0, message);
                pump();
                std::vector<std::string> general = w.rec.take();
                send(feed, 0, message);
                pump();
                EXPECT_EQ(w.rec.take(), general) << k.what << ": " << message;
                EXPECT_EQ(general.size(), k.heard) << k.what << ": " << message;
            }
        for (auto it = w.boxes.rbegin(); it != w.boxes.rend(); ++it)
            if (*it)
                object_free(*it);
        EXPECT_EQ(gensym("vekrelay")->thing, nullptr) << k.what;
        EXPECT_EQ(gensym("vekrelayfeed")->thing, nullptr) << k.what;
    }
}

// A receiver that acts once, the first time it hears a message, then logs
// what it heard.
struct Actor {
    object ob;
    std::function<void()> *act;
    std::vector<std::string> *log;
    const char *name;
    static void heard(Actor *x, const std::string &what)
    {
        if (std::function<void()> *f = x->act) {
            x->act = nullptr;
            (*f)();
        }
        x->log->push_back(std::string(x->name) + " " + what);
    }
    static void integer(Actor *x, t_atom_long n) { heard(x, "int " + std::to_string(n)); }
    static void bang(Actor *x) { heard(x, "bang"); }
};

Actor *make_actor(const char *name, std::vector<std::string> *log)
{
    static vekclass *c = [] {
        vekclass *k = class_new("veksendactor", nullptr, nullptr, sizeof(Actor), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)Actor::integer, "int", ATOM_LONG, 0);
        class_addmethod(k, (method)Actor::bang, "bang", 0);
        return k;
    }();
    Actor *x = (Actor *)object_alloc(c);
    x->log = log;
    x->name = name;
    return x;
}

// Receivers made, freed or sent to while a message travels: each case sends
// "int 1" then "int 2" from a send box to receivers A and B of one
// scheduler and C of another, A acting on the first message it hears.
TEST(ObjectsSend, ChangesWhileSendingKeepTheOrder)
{
    struct Case {
        const char *what;
        std::function<void(std::vector<void *> &boxes, Patcher *near, Patcher *far, std::vector<Actor *> &extra,
                           std::vector<std::string> *log)>
            act;
        std::vector<std::string> want;
    };
    auto attach = [](void *box, Actor *x) { outlet_add(outlet_nth(box, 0), x); };
    const std::vector<Case> cases = {
        {"nothing", [](auto &, auto, auto, auto &, auto) {}, {"A int 1", "B int 1", "C int 1", "A int 2", "B int 2", "C int 2"}},
        {"A frees B", [](auto &boxes, auto, auto, auto &, auto) { object_free(boxes[1]); boxes[1] = nullptr; },
         {"A int 1", "C int 1", "A int 2", "C int 2"}},
        {"A frees C", [](auto &boxes, auto, auto, auto &, auto) { object_free(boxes[2]); boxes[2] = nullptr; },
         {"A int 1", "B int 1", "A int 2", "B int 2"}},
        {"A frees itself", [](auto &boxes, auto, auto, auto &, auto) { object_free(boxes[0]); boxes[0] = nullptr; },
         {"A int 1", "B int 1", "C int 1", "B int 2", "C int 2"}},
        {"A frees the send box", [](auto &boxes, auto, auto, auto &, auto) { object_free(boxes[3]); boxes[3] = nullptr; },
         {"A int 1", "B int 1", "C int 1"}},
        {"A makes D beside B",
         [&](auto &boxes, auto near, auto, auto &extra, auto log) {
             boxes.push_back(make_in(near, "receive vekmeddled"));
             extra.push_back(make_actor("D", log));
             attach(boxes.back(), extra.back());
         },
         {"A int 1", "B int 1", "C int 1", "D int 2", "A int 2", "B int 2", "C int 2"}},
        {"A makes D on a third scheduler",
         [&](auto &boxes, auto, auto, auto &extra, auto log) {
             boxes.push_back(make("receive vekmeddled"));
             extra.push_back(make_actor("D", log));
             attach(boxes.back(), extra.back());
         },
         {"A int 1", "B int 1", "C int 1", "A int 2", "B int 2", "C int 2", "D int 2"}},
        {"A sends again",
         [](auto &boxes, auto, auto, auto &, auto) { send(boxes[3], 0, "int 9"); },
         {"A int 9", "B int 9", "C int 9", "A int 1", "B int 1", "C int 1", "A int 2", "B int 2", "C int 2"}},
    };
    for (const Case &k : cases) {
        TwoSchedulers two;
        std::vector<std::string> log;
        void *b = make_in(two.p1, "receive vekmeddled"); // heard after A, attached later
        void *a = make_in(two.p1, "receive vekmeddled");
        std::vector<void *> boxes = {a, b, make_in(two.p2, "receive vekmeddled"), make_in(two.p1, "send vekmeddled")};
        std::vector<Actor *> actors = {make_actor("A", &log), make_actor("B", &log), make_actor("C", &log)};
        std::vector<Actor *> extra;
        for (int i = 0; i < 3; i++)
            attach(boxes[i], actors[i]);
        std::function<void()> act = [&] { k.act(boxes, two.p1, two.p2, extra, &log); };
        actors[0]->act = &act;
        void *s = boxes[3];
        send(s, 0, "int 1");
        pump();
        if (boxes[3])
            send(s, 0, "int 2");
        EXPECT_EQ(log, k.want) << k.what;
        for (void *o : boxes)
            if (o)
                object_free(o);
        for (Actor *x : actors)
            object_free(x);
        for (Actor *x : extra)
            object_free(x);
        EXPECT_EQ(gensym("vekmeddled")->thing, nullptr) << k.what;
    }
}

// A shortcut send whose receiver frees the receive, the send box or both
// (the hub's last holders) while the message travels: the hub goes once
// nothing holds it, and later sends find the name as the frees left it.
TEST(ObjectsSend, ShortcutSendWhoseReceiverFreesTheBoxes)
{
    for (int frees : {1, 2, 3}) {
        Patcher *p = make_patcher();
        std::vector<std::string> log;
        std::vector<void *> boxes = {make_in(p, "receive vekrelayfreed"), make_in(p, "send vekrelayfreed"),
                                     make_in(p, "receive vekrelayfeed")};
        Actor *a = make_actor("A", &log);
        outlet_add(outlet_nth(boxes[0], 0), a);
        outlet_add(outlet_nth(boxes[2], 0), boxes[1]);
        void *feed = hub_of("vekrelayfeed");
        send(feed, 0, "int 1");
        std::function<void()> act = [&] {
            for (int i = 0; i < 2; i++)
                if (frees & (1 << i)) {
                    if (i == 1)
                        outlet_rm(outlet_nth(boxes[2], 0), boxes[1]); // its cord goes with it
                    object_free(boxes[i]);
                    boxes[i] = nullptr;
                }
        };
        a->act = &act;
        send(feed, 0, "int 2");
        send(feed, 0, "int 3");
        pump();
        EXPECT_EQ(log, (std::vector<std::string>{"A int 1", "A int 2"})) << frees;
        EXPECT_EQ(through_is(gensym("vekrelayfreed")->thing), frees != 3) << frees;
        for (void *o : boxes)
            if (o)
                object_free(o);
        object_free(a);
        standin::free_patcher(p);
        EXPECT_EQ(gensym("vekrelayfreed")->thing, nullptr) << frees;
    }
}

} // namespace

namespace {

// Counts the ints it hears; each must be one more than the last.
struct InOrder {
    object ob;
    std::atomic<long> *heard, *bad;
    static void integer(InOrder *x, t_atom_long n)
    {
        if (n != x->heard->load() + 1)
            x->bad->fetch_add(1);
        x->heard->store(n);
    }
    static InOrder *make(std::atomic<long> *heard, std::atomic<long> *bad)
    {
        static vekclass *c = [] {
            vekclass *k = class_new("veksendinorder", nullptr, nullptr, sizeof(InOrder), nullptr, ATOM_NOTHING, 0);
            class_addmethod(k, (method)InOrder::integer, "int", ATOM_LONG, 0);
            return k;
        }();
        InOrder *x = (InOrder *)object_alloc(c);
        x->heard = heard;
        x->bad = bad;
        return x;
    }
};

// A scheduler thread sends while the main thread makes and frees receivers
// of the same name on another scheduler, whose hub comes and goes: the
// steady receiver hears every message once, in order.
TEST(ObjectsSend, ReceiversComeAndGoWhileAnotherThreadSends)
{
    TwoSchedulers two;
    std::atomic<long> heard{0}, bad{0};
    InOrder *counter = InOrder::make(&heard, &bad);
    void *steady = make_in(two.p1, "receive vekchurn");
    void *s = make_in(two.p1, "send vekchurn");
    ASSERT_TRUE(steady && s);
    outlet_add(outlet_nth(steady, 0), counter);
    constexpr long N = 20000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        systhread_marktimerthread(1);
        void *before = scheduler_set(two.s1);
        for (long i = 1; i <= N; i++)
            object_method(s, gensym("int"), (void *)(t_ptr_int)i);
        scheduler_set(before);
        systhread_marktimerthread(0);
        done.store(true);
    });
    while (!done.load()) {
        void *r = make_in(two.p2, "receive vekchurn");
        pump();
        object_free(r);
    }
    sender.join();
    pump();
    EXPECT_EQ(heard.load(), N);
    EXPECT_EQ(bad.load(), 0);
    for (void *o : {s, steady})
        object_free(o);
    object_free(counter);
    EXPECT_EQ(gensym("vekchurn")->thing, nullptr);
}

} // namespace

namespace {

// The thread that made the hub, a scheduler thread, sends while the main
// thread attaches and detaches receivers of another scheduler, so the hubs
// are written beside the maker's reads: the steady receiver hears every
// message once, in order. The maker sends to the send box itself, and
// through an outlet into it, where its sends take the shortcut whenever
// the other scheduler has no receiver.
TEST(ObjectsSend, AnotherThreadChangesTheHubsWhileItsMakerSends)
{
    for (bool fed : {false, true}) {
        TwoSchedulers two;
        std::atomic<long> heard{0}, bad{0};
        InOrder *counter = InOrder::make(&heard, &bad);
        std::atomic<int> phase{0};
        void *s = nullptr;
        outlet *feed = outlet_new(nullptr, nullptr);
        constexpr long N = 20000;
        std::thread maker([&] {
            _through *own = through_new(gensym("vekchanged"));
            phase.store(1);
            while (phase.load() != 2)
                std::this_thread::yield();
            systhread_marktimerthread(1);
            void *before = scheduler_set(two.s1);
            for (long i = 1; i <= N; i++)
                if (fed)
                    outlet_int(feed, i);
                else
                    object_method(s, gensym("int"), (void *)(t_ptr_int)i);
            scheduler_set(before);
            systhread_marktimerthread(0);
            through_detach(own);
            phase.store(3);
        });
        while (phase.load() != 1)
            std::this_thread::yield();
        void *steady = make_in(two.p1, "receive vekchanged");
        s = make_in(two.p1, "send vekchanged");
        ASSERT_TRUE(steady && s);
        outlet_add(outlet_nth(steady, 0), counter);
        outlet_add(feed, s);
        _through *hub = hub_of("vekchanged");
        outlet *far = outlet_new(nullptr, nullptr);
        phase.store(2);
        while (phase.load() != 3) {
            if (through_add(hub, two.s2, far) == 0)
                through_rm(hub, two.s2, far);
            pump();
        }
        maker.join();
        pump();
        EXPECT_EQ(heard.load(), N) << fed;
        EXPECT_EQ(bad.load(), 0) << fed;
        object_free(feed);
        for (void *o : {s, steady})
            object_free(o);
        object_free(far);
        object_free(counter);
        EXPECT_EQ(gensym("vekchanged")->thing, nullptr) << fed;
    }
}

} // namespace
