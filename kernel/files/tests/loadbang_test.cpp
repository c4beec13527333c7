// Load bangs and the load-time boxes: the order of a tree's load bangs,
// suspension, the key override, and the boxes "loadbang", "opened" and
// "pvar".
#include "kernel/files/tests/loadtest.h"

#include <cstring>

namespace {

using loadtest::Recorder;
using loadtest::World;

// Keeps the lines that start with the nine characters of "loadbang " and strips them, so "loadbang
// leaf.vekpat" becomes "leaf.vekpat" and "built" lines drop out. The log itself is only read here.
// A test that wants just the later load bangs has to clear it first.
std::vector<std::string> loadbangs()
{
    std::vector<std::string> out;
    for (const std::string &l : loadtest::log())
        if (l.compare(0, 9, "loadbang ") == 0)
            out.push_back(l.substr(9));
    return out;
}

// Sends "assist" to a box with a buffer to fill and returns the text. The calls below use kind 1
// for an inlet and 2 for an outlet, with index counting from 0. Both numbers are widened through
// t_ptr_int because object_method() is handed them as pointers.
std::string hint(void *o, long kind, long index)
{
    // Starts empty, so a box that writes nothing yields an empty string instead of stray bytes.
    char text[512] = "";
    object_method(o, gensym("assist"), nullptr, (void *)(t_ptr_int)kind, (void *)(t_ptr_int)index, text);
    return text;
}

// Writes a tree three levels deep for each test: top holds mid and a "loadbang" box, and mid holds
// leaf twice. One load of top therefore builds four patchers, two of them with the same name.
class LoadBangs : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.write("leaf.vekpat", loadtest::patcher_json({}));
        w.write("mid.vekpat", loadtest::patcher_json({"leaf", "leaf"}));
        w.write("top.vekpat", loadtest::patcher_json({"mid", "loadbang"}));
    }
    World w;
};

TEST_F(LoadBangs, InnermostFirstAfterTheWholeTreeIsBuilt)
{
    void *top = fileload("top.vekpat", w.folder());
    ASSERT_TRUE(top);
    // The whole log is compared, so a load bang sent before the last patcher is built would show
    // up between the "built" lines. The inner patchers come before the ones that hold them in both
    // halves.
    EXPECT_EQ(loadtest::log(), (std::vector<std::string>{
                                   "built leaf.vekpat", "built leaf.vekpat", "built mid.vekpat", "built top.vekpat",
                                   "loadbang leaf.vekpat", "loadbang leaf.vekpat", "loadbang mid.vekpat",
                                   "loadbang top.vekpat"}));
    object_free(top);
}

TEST_F(LoadBangs, SuspendedUntilTheOutermostResume)
{
    // Suspensions nest. Each call returns the new depth, 1 then 2, and each resume returns what is
    // left, 1 then 0. Only the resume that reaches 0 sends the queued load bangs.
    EXPECT_EQ(loadbang_suspend(), 1);
    EXPECT_EQ(loadbang_suspend(), 2);
    void *top = fileload("top.vekpat", w.folder());
    ASSERT_TRUE(top);
    EXPECT_TRUE(loadbangs().empty());
    EXPECT_EQ(loadbang_resume(), 1);
    EXPECT_TRUE(loadbangs().empty());
    EXPECT_EQ(loadbang_resume(), 0);
    EXPECT_EQ(loadbangs(), (std::vector<std::string>{"leaf.vekpat", "leaf.vekpat", "mid.vekpat", "top.vekpat"}));
    // Cleared first so that a second load bang from the explicit dequeue could not hide among
    // those already logged.
    loadtest::log().clear();
    loadbang_dequeue();   // every patcher left the queue
    EXPECT_TRUE(loadbangs().empty());
    object_free(top);
}

TEST_F(LoadBangs, HeldKeysInhibitTheLoadbangBoxes)
{
    // Loading while suspended and then emptying the queue discards the load's own bangs, so the
    // resume sends none. The recorder can then be attached before the box fires for the first
    // time.
    loadbang_suspend();
    void *top = fileload("top.vekpat", w.folder());
    loadbang_clearqueue();
    loadbang_resume();
    ASSERT_TRUE(top);
    // Index 1 is the "loadbang" box, because top.vekpat lists mid first.
    object *box = loadtest::objects_of(top)[1];
    ASSERT_TRUE(box);
    Recorder r;
    r.listen(box, 0);
    PostCapture posts;
    World::cmd = World::shift = true;
    loadbang_patcher(top);
    EXPECT_TRUE(r.take().empty());
    EXPECT_EQ(posts.count("loadbang inhibited (due to cmd and shift keys down)"), 1u);
    // Held keys do not change the disabled state; they act on the load bang being sent.
    EXPECT_EQ(loadbang_disabled(), 0);
    // The keys still count as down here. A "bang" message sent straight to the box passes, since
    // only the load bang is inhibited.
    object_method(box, gensym("bang"));
    EXPECT_EQ(r.take(), std::vector<std::string>{"bang"});
    // With this set to 1 the held keys lose their effect, so the same loadbang_patcher() call that
    // gave nothing above now gives a bang. It is set back to 0 before the keys are released.
    noloadbangdisable_set(1);
    loadbang_patcher(top);
    EXPECT_EQ(r.take(), std::vector<std::string>{"bang"});
    noloadbangdisable_set(0);
    World::cmd = World::shift = false;
    loadbang_patcher(top);
    EXPECT_EQ(r.take(), std::vector<std::string>{"bang"});

    EXPECT_EQ(hint(box, 2, 0), " Outputs bang When Patcher Window is Loaded");
    object *dbl = class_getmethod_object(object_class(box), gensym("dblclick"));
    ASSERT_TRUE(dbl);
    EXPECT_EQ(object_attr_getsym(dbl, gensym("label")), gensym("Retrigger"));
    object_free(top);
}

TEST_F(LoadBangs, QueueKeepsEachPatcherOnce)
{
    loadbang_suspend();
    void *a = fileload("leaf.vekpat", w.folder());
    void *b = fileload("leaf.vekpat", w.folder());
    // Both patchers are already queued by their loads, so these calls exercise the duplicate case.
    // Since a and b share one file name, only the number of logged lines can show a double entry.
    loadbang_queueobject(a);   // queued again: moved to the head, not doubled
    loadbang_queueobject(b);
    object_free(a);            // a freed patcher leaves the queue
    loadtest::log().clear();
    loadbang_resume();
    EXPECT_EQ(loadbangs(), std::vector<std::string>{"leaf.vekpat"});
    object_free(b);
}

TEST_F(LoadBangs, RemovalAnywhereInTheQueueKeepsTheRestInOrder)
{
    for (const char *name : {"a", "b", "c", "d", "e"})
        w.write(std::string(name) + ".vekpat", loadtest::patcher_json({}));
    loadbang_suspend();
    std::vector<void *> p;
    for (const char *name : {"a", "b", "c", "d", "e"})
        p.push_back(fileload((std::string(name) + ".vekpat").c_str(), w.folder()));
    // Each load puts its patcher at the head, so the queue starts as e, d, c, b, a. Removing e, c
    // and a leaves d, b, and queueing c again gives c, d, b, the order expected after the resume.
    loadbang_deleteobject(p[4]);   // the head
    loadbang_deleteobject(p[2]);   // the middle
    loadbang_deleteobject(p[0]);   // the tail
    loadbang_deleteobject(p[0]);   // not queued any more: nothing changes
    loadbang_queueobject(p[2]);    // back, at the head
    loadtest::log().clear();
    loadbang_resume();
    EXPECT_EQ(loadbangs(), (std::vector<std::string>{"c.vekpat", "d.vekpat", "b.vekpat"}));
    for (void *q : p)
        object_free(q);
}

// ---- opened ----

void *make_opened(const char *filter, const char *open)
{
    // Both calls run again for each box made, so they must accept being repeated.
    qnew_init();
    opened_initclass();
    atom args[2];
    atom_setsym(args, gensym(filter));
    atom_setsym(args + 1, gensym(open));
    return typedmess(g_vek_qnewobj, gensym("opened"), 2, args);
}

// All three outlets into one recorder, so the lines keep their order.
struct Report {
    explicit Report(void *o)
    {
        for (long i = 0; i < 3; i++)
            r.listen(o, i);
    }
    std::vector<std::string> take() { return r.take(); }
    Recorder r;
};

TEST_F(LoadBangs, OpenedReportsWhatItStored)
{
    void *any = make_opened("", "");
    void *text = make_opened("TEXT", "");
    ASSERT_TRUE(any && text);
    Report ra(any), rt(text);
    w.write("a.txt", "a");
    EXPECT_EQ(opened_load("a.txt", w.folder(), VEK_FOURCC('T', 'E', 'X', 'T')), 1);
    EXPECT_TRUE(ra.take().empty());   // reported from the main-thread queue
    sched_dequeue();
    std::string full = "Linux:" + w.tree.path("a.txt");
    // The type is heard first although it leaves by outlet 2, as the hint below says, so this
    // order depends on the sequence in which the box fires its outlets.
    std::vector<std::string> textreport{"symbol TEXT", "symbol a.txt", "symbol " + full};
    EXPECT_EQ(rt.take(), textreport);
    EXPECT_EQ(ra.take(), textreport);

    // This test never writes b.vekpat, yet expects 1: the report is made from the name, folder and
    // type passed in.
    EXPECT_EQ(opened_load("b.vekpat", w.folder(), VEK_FOURCC('J', 'S', 'O', 'N')), 1);
    sched_dequeue();
    EXPECT_TRUE(rt.take().empty());   // filtered out
    EXPECT_EQ(ra.take().front(), "symbol JSON");
    // The JSON file was filtered out and so did not replace what this box had stored. The bang
    // repeats the report for a.txt.
    object_method(text, gensym("bang"));
    EXPECT_EQ(rt.take(), textreport);   // each box its own last report

    EXPECT_EQ(hint(text, 1, 0), " bang Reports Opened Filename and Type");
    EXPECT_EQ(hint(text, 2, 2), " Four-character Type Code");

    PostCapture posts;
    void *opener = make_opened("TEXT", "nowhere.pat");
    EXPECT_EQ(opened_load("c.txt", w.folder(), VEK_FOURCC('T', 'E', 'X', 'T')), 1);
    // Expected before sched_dequeue() runs, so the attempt to open does not wait for the queued
    // report. The dequeue then delivers what is pending while the boxes still exist.
    EXPECT_TRUE(posts.contains("can't open nowhere.pat", POST_KIND_ERROR));
    sched_dequeue();
    object_free(opener);
    object_free(text);
    object_free(any);
}

// ---- pvar ----

struct target {
    // Has to stay the first field, because the same pointer is used as an object and, by cast, as
    // a target.
    object ob;
    outlet *out;
};
vekclass *s_targetclass;
// Adds 1 so that the answer differs from the question: 5 in and 6 out shows that the number went
// through the target and back.
void target_int(target *x, t_atom_long n) { outlet_int(x->out, n + 1); }
void *target_new(symbol *, long, atom *)
{
    target *x = (target *)object_alloc(s_targetclass);
    x->out = outlet_new(x, nullptr);
    return x;
}

class Pvars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class is kept in a static pointer and registered once per process, while SetUp runs
        // for each test.
        if (!s_targetclass) {
            s_targetclass = class_new("pvtarget", (method)target_new, nullptr, sizeof(target), nullptr, ATOM_GIMME, 0);
            class_addmethod(s_targetclass, (method)target_int, "int", ATOM_LONG, 0);
            class_register(gensym("box"), s_targetclass);
        }
    }
    void *load(const std::vector<std::string> &boxes)
    {
        w.write("p.vekpat", loadtest::patcher_json(boxes));
        return fileload("p.vekpat", w.folder());
    }
    World w;
};

TEST_F(Pvars, LinksAtLoadbangAndFollowsTheName)
{
    // Argument t is the name to follow and 2 the outlet count. In these box texts the part after
    // "@" is the name given to the box.
    void *p = load({"pvar t 2", "pvtarget@t"});   // the target comes later in the file
    ASSERT_TRUE(p);
    object *pv = loadtest::objects_of(p)[0];
    ASSERT_TRUE(pv);
    EXPECT_EQ(outlet_count(pv), 2);
    Recorder r;
    r.listen(pv, 0);
    object_method(pv, gensym("int"), (void *)5);
    EXPECT_EQ(r.take(), std::vector<std::string>{"int 6"});   // forwarded, and the target's outlet mirrored
    EXPECT_EQ(hint(pv, 1, 0), "Messages for Object t (Connected)");
    EXPECT_EQ(hint(pv, 2, 0), "Object t (Connected) output 1 (In Use)");
    EXPECT_EQ(hint(pv, 2, 1), "Object t (Connected) output 2 (Not In Use)");   // the target has one outlet

    // The rename takes away the name that the pvar follows, so the next int goes nowhere and the
    // hint turns to "Disconnected". Sending "setname" with u links it to the same box again.
    loadtest::rename_box(p, 1, "u");
    object_method(pv, gensym("int"), (void *)5);
    EXPECT_TRUE(r.take().empty());
    EXPECT_EQ(hint(pv, 2, 0), "Object t (Disconnected) output 1 (Not In Use)");
    atom u;
    atom_setsym(&u, gensym("u"));
    typedmess(pv, gensym("setname"), 1, &u);
    object_method(pv, gensym("int"), (void *)1);
    EXPECT_EQ(r.take(), std::vector<std::string>{"int 2"});
    loadtest::rename_box(p, 1, "t");
    loadtest::rename_box(p, 1, "u");   // "varname_set" with its own name links again
    object_method(pv, gensym("int"), (void *)2);
    EXPECT_EQ(r.take(), std::vector<std::string>{"int 3"});
    object_free(p);
}

TEST_F(Pvars, ArgumentsSelfNamesAndTargetsFreedFirst)
{
    PostCapture posts;
    void *p = load({"pvtarget@t", "pvar t", "pvar me@me", "pvar x -1", "pvar 3"});
    ASSERT_TRUE(p);
    std::vector<object *> o = loadtest::objects_of(p);
    // A count of -1 is reported and leaves the box with no outlets. In "pvar 3" the lone number is
    // taken as the count, not as a name.
    EXPECT_TRUE(posts.contains("pvar: bad outlet count argument", POST_KIND_ERROR));
    EXPECT_EQ(outlet_count(o[3]), 0);
    EXPECT_EQ(outlet_count(o[4]), 3);
    EXPECT_EQ(hint(o[2], 1, 0), "Messages for Object me (Disconnected)");   // never its own target
    Recorder r;
    r.listen(o[1], 0);
    object_method(o[1], gensym("int"), (void *)9);
    EXPECT_EQ(r.take(), std::vector<std::string>{"int 10"});
    object_free(p);   // the target goes first: the pvar lets go of it on "free"
}

} // namespace
