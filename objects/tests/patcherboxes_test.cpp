// thispatcher and pcontrol against a stand-in patcher: which messages run
// at once and which later on the main thread, whose outlets carry the
// patcher's answers, tabs, saving, and the method calls of pcontrol.
#include "objects/tests/standins.h"

#include <thread>

namespace {

using objtest::hint;
using objtest::Recorder;
using objtest::send;
using standin::make_in;
using standin::make_patcher;
using standin::Patcher;
using standin::pump;

// Swapping with a fresh vector empties the patcher's log as it is read, so a check sees just what
// arrived since the previous take.
std::vector<std::string> take(Patcher *p)
{
    std::vector<std::string> out;
    out.swap(*p->log);
    return out;
}

TEST(ObjectsThispatcher, WhenMessagesRun)
{
    Patcher *p = make_patcher();
    void *tp = make_in(p, "thispatcher");
    ASSERT_TRUE(tp);
    EXPECT_EQ(gensym("#Q")->thing, tp); // while its patcher is read
    send(tp, 0, "foo 1 2");
    // The patcher receives this one as "locked_bgcolor" with the four numbers unchanged.
    send(tp, 0, "bgcolor 1 0 0 1");
    send(tp, 0, "window getsize"); // the box bound to "#Q" runs it at once
    EXPECT_EQ(take(p), (std::vector<std::string>{"foo 1 2", "locked_bgcolor 1 0 0 1", "window getsize"}));
    // "end" clears the "#Q" binding and leaves no entry in the log. From here the same "window
    // getsize" that ran at once above waits for pump, and the waiting messages then run in the
    // order they were sent.
    send(tp, 0, "end");
    EXPECT_EQ(gensym("#Q")->thing, nullptr);
    for (const char *later : {"window getsize", "wclose", "replace x", "patcher y"})
        send(tp, 0, later);
    EXPECT_TRUE(take(p).empty()); // not within the sender's call
    pump();
    EXPECT_EQ(take(p), (std::vector<std::string>{"window getsize", "wclose", "replace x", "patcher y"}));
    // The thread is joined before the log is checked, so an empty log means the message is waiting
    // for the main thread, not that it was never sent.
    std::thread t([&] { send(tp, 0, "bar"); });
    t.join();
    EXPECT_TRUE(take(p).empty());
    pump();
    EXPECT_EQ(take(p), std::vector<std::string>{"bar"});
    object_free(tp);
    standin::free_patcher(p);
}

TEST(ObjectsThispatcher, AnswersLeaveTheDispatchingBox)
{
    Patcher *p = make_patcher();
    void *a = make_in(p, "thispatcher");
    void *b = make_in(p, "thispatcher");
    // The box made last takes over "#Q", so b runs its message inside send, while a's waits for
    // pump.
    EXPECT_EQ(gensym("#Q")->thing, b);
    // One recorder listens to both boxes, a on its inlet 0 and b on its inlet 1. The number that
    // starts a recorded line is that inlet, which tells whose outlet carried the answer.
    Recorder rec(2);
    rec.listen(a, 0, 0);
    rec.listen(b, 0, 1);
    Recorder path;
    path.listen(b, 1);
    send(b, 0, "window getsize");
    send(a, 0, "window getsize");
    pump();
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 window getsize", "0 window getsize"}));
    // b is still bound to "#Q", so its answer is there without a pump, and it leaves by the second
    // outlet.
    send(b, 0, "path");
    EXPECT_EQ(path.take(), std::vector<std::string>{"0 path"});
    EXPECT_EQ(thispatcher_getoutlet1(), nullptr); // only while a message is dispatched
    EXPECT_EQ(hint(a, 1, 0), " Messages (write,dispose,etc.) to Send to Patcher");
    EXPECT_EQ(hint(a, 2, 0), " Output From window info Messages");
    EXPECT_EQ(hint(a, 2, 1), " Pathname If patcher Is a File");
    // b goes first while a is still alive, which shows that the binding is cleared and not handed
    // back to the older box.
    object_free(b);
    EXPECT_EQ(gensym("#Q")->thing, nullptr); // a freed box is not left bound
    object_free(a);
    standin::free_patcher(p);
}

TEST(ObjectsThispatcher, SetActiveTabAndSave)
{
    Patcher *parent = make_patcher();
    Patcher *tab = make_patcher();
    Patcher *p = make_patcher();
    standin::View *view = standin::make_view();
    tab->firstview = view;
    parent->tab = tab;
    // The box sits in p, but the view belongs to a tab of p's parent, so setactivetab has to go up
    // to the parent and down to its tab. Three messages leave two entries: 1 and 2.5 show the tab,
    // the symbol "first" does not.
    p->parentpatcher = parent;
    void *tp = make_in(p, "thispatcher");
    send(tp, 0, "setactivetab 1");
    send(tp, 0, "setactivetab first");
    send(tp, 0, "setactivetab 2.5");
    EXPECT_EQ(*view->log, (std::vector<std::string>{"showtab", "showtab"}));
    // Both saves append to this one binbuf. The first adds just the "#N" and "end" lines; after
    // "savewindow 1" the second also writes the window and savewindow lines, placed before "end".
    binbuf *b = binbuf_new();
    object_method(tp, gensym("save"), b);
    send(tp, 0, "savewindow 1");
    object_method(tp, gensym("save"), b);
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    EXPECT_STREQ(*h, "#N thispatcher;\n#Q end;\n#N thispatcher;\n#Q window 1 2;\n#Q savewindow 1;\n#Q end;\n");
    sysmem_freehandle(h);
    object_free(b);
    object_free(tp);
    standin::free_view(view);
    for (Patcher *q : {p, tab, parent})
        standin::free_patcher(q);
}

TEST(ObjectsPcontrol, CallsConnectedPatchersLater)
{
    Patcher *home = make_patcher();
    Patcher *sub = make_patcher();
    void *pc = make_in(home, "pcontrol");
    ASSERT_TRUE(pc);
    void *plain = objtest::make("int 3");
    Recorder rec;
    rec.listen(plain, 0);
    outlet_add(outlet_nth(pc, 0), sub);
    outlet_add(outlet_nth(pc, 0), plain);
    // The missing second argument is filled with 0, so this arrives as "setrock 0 0", while
    // "enable 1 2" passes both numbers on. "open" arrives as "dblclick" and "close" as "wclose".
    send(pc, 0, "enable 0");
    send(pc, 0, "enable 1 2");
    send(pc, 0, "open");
    send(pc, 0, "close");
    EXPECT_TRUE(take(sub).empty());
    pump();
    EXPECT_EQ(take(sub), (std::vector<std::string>{"setrock 0 0", "setrock 1 2", "dblclick", "wclose"}));
    EXPECT_TRUE(rec.take().empty()); // an ordinary box is not a patcher
    EXPECT_EQ(hint(pc, 1, 0), " Control Message to Send to Patcher Window");
    EXPECT_EQ(hint(pc, 2, 0), " Connect to Inlet of Patcher to be Controlled");
    object_free(pc);
    object_free(plain);
    standin::free_patcher(sub);
    standin::free_patcher(home);
}

} // namespace
