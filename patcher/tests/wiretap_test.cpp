// Watchpoints on cords: making, saving and removing them through the cord,
// ids, what "monitor" records with tracing on and off, printing, the
// history ring, and the event probe's reading of the outlet's last message.
#include "patcher/tests/docfixtures.h"
#include "kernel/msgstack.h"
#include "kernel/post.h"
#include "patcher/accessors.h"
#include "patcher/wiretap.h"

#include <atomic>
#include <thread>

using namespace dtest;

namespace {

// Tests watchpoints on a small patcher of two boxes joined by one cord, sending messages into the
// first box and checking what the cord's wiretap recorded. Watchpoints are mostly made and changed
// through the cord's "wiretap_info" attribute, a pair of id and flags; the id test calls
// wiretap_new directly. Recording depends on the global trace switch, which Tracing sets for a
// scope, while Posts collects posted lines for a scope. Wiretap ids and the count are shared by
// the whole process, so each test has to free what it makes.
_jpatchline *first_line(_jpatcher *p) { return (_jpatchline *)jpatcher_get_firstline(p); }

// Joins outlet 0 of the sender to inlet 0 of a recorder. The caller frees the patcher.
_jpatcher *two_boxes()
{
    return load(document({newobj("obj-1", "pemit 5", 20, 20), newobj("obj-2", "precord r 2", 20, 80)},
                         {cord("obj-1", 0, "obj-2", 0)}));
}

// Starts from -1 so that a value the attribute leaves unwritten shows up; a cord with no
// watchpoint reads as {0, 0}.
std::vector<t_atom_long> info(_jpatchline *l)
{
    t_atom_long v[2] = {-1, -1};
    object_attr_getlong_array(l, gensym("wiretap_info"), 2, v);
    return {v[0], v[1]};
}

// Passes the vector's real length, which lets a test send too few values.
void set_info(_jpatchline *l, std::vector<t_atom_long> v)
{
    object_attr_setlong_array(l, gensym("wiretap_info"), (long)v.size(), v.data());
}

std::string text(long n, atom *av)
{
    char *t = nullptr;
    long size = 0;
    atom_gettext(n, av, &size, &t, 0);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

std::string lastmessage(void *w)
{
    // The returned text is the caller's to free, and null is read as an empty string.
    char *t = wiretap_lastmessage_text((_wiretap *)w);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

// Saves the switch before changing it and restores it on leaving the scope, also when a failed
// ASSERT returns early. wiretap_redraw follows each change.
struct Tracing {
    explicit Tracing(long on) : was(g_vek_trace)
    {
        g_vek_trace = on;
        wiretap_redraw();
    }
    ~Tracing()
    {
        g_vek_trace = was;
        wiretap_redraw();
    }
    long was;
};

// Registers its own address as the listener, so it must stay in place while it lives. Each line is
// the kind, a space and the text, as in "4 (to precord) set 1 2.5".
struct Posts {
    Posts() { post_setlistener(&Posts::take, this); }
    ~Posts() { post_setlistener(nullptr, nullptr); }
    static void take(void *arg, object *, long kind, const char *text)
    {
        ((Posts *)arg)->lines.push_back(std::to_string(kind) + " " + text);
    }
    std::vector<std::string> lines;
};

class Watchpoint : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
};

TEST_F(Watchpoint, AddedThroughTheCordSavedWithItAndRemovedByZeroZero)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    // Id 0 with nonzero flags asks for a new watchpoint and leaves the choice of id to the
    // wiretap.
    set_info(l, {0, 3});
    void *w = jpatchline_get_wiretap(l);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(info(l), (std::vector<t_atom_long>{wiretap_get_id(w), 3}));
    EXPECT_GE(wiretap_get_id(w), 1);
    EXPECT_EQ(wiretap_get_flags(w), 3);
    EXPECT_EQ(wiretap_get_senderclass((_wiretap *)w), gensym("pemit"));

    // saved with the cord and made again when the document loads
    std::string doc = save(p);
    _dictionary *d = parse(doc);
    _dictionary *rec = element(sub(d, "patcher"), "lines", 0, "patchline");
    t_atom_long id = 0, flags = 0;
    EXPECT_EQ(dictionary_getlong(rec, gensym("watchpoint_id"), &id), VEK_ERR_NONE);
    dictionary_getlong(rec, gensym("watchpoint_flags"), &flags);
    EXPECT_EQ(id, wiretap_get_id(w));
    EXPECT_EQ(flags, 3);
    object_free(d);

    // one value is ignored; 0 0 removes it
    set_info(l, {0});
    EXPECT_EQ(jpatchline_get_wiretap(l), w);
    // Counted just before the removal, so the check below is relative and does not depend on other
    // watchpoints.
    long before = wiretap_count();
    set_info(l, {0, 0});
    EXPECT_EQ(jpatchline_get_wiretap(l), nullptr);
    EXPECT_EQ(info(l), (std::vector<t_atom_long>{0, 0}));
    EXPECT_EQ(wiretap_count(), before - 1);
    object_free(p);

    // The text was saved before the removal, so it still holds the watchpoint. Its id is free
    // again by now, which lets the loaded one take the same number.
    _jpatcher *again = load(doc);
    void *w2 = jpatchline_get_wiretap(first_line(again));
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(wiretap_get_id(w2), id);
    EXPECT_EQ(wiretap_get_flags(w2), 3);
    object_free(again);
}

TEST_F(Watchpoint, TheThousandAndFirstGetsIdZeroAndAFreedIdIsHandedOutNext)
{
    std::vector<_wiretap *> made;
    // Fills up from whatever the count is now, until no id is left; the next one made then gets id
    // 0.
    while (wiretap_count() < WIRETAP_MAXID)
        made.push_back(wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1));
    _wiretap *extra = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1);
    EXPECT_EQ(wiretap_get_id(extra), 0);
    _wiretap *five = nullptr;
    for (_wiretap *w : made)
        if (wiretap_get_id(w) == 5)
            five = w;
    ASSERT_NE(five, nullptr);
    object_free(five);
    _wiretap *next = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1);
    EXPECT_EQ(wiretap_get_id(next), 5);
    // the list stays in id order
    for (long i = 1; i < wiretap_count(); i++)
        if (wiretap_get_id(wiretap_nth(i))) {
            EXPECT_LT(wiretap_get_id(wiretap_nth(i - 1)), wiretap_get_id(wiretap_nth(i)));
        }
    object_free(next);
    object_free(extra);
    // five is already freed and its id went to next, so it is left out here.
    for (_wiretap *w : made)
        if (w != five)
            object_free(w);
    EXPECT_EQ(wiretap_count(), 0);
}

TEST_F(Watchpoint, RecordsOnlyWhileTracingAndCountsAtomsIntoTheHistory)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    set_info(l, {0, 1});
    _wiretap *w = (_wiretap *)jpatchline_get_wiretap(l);
    {
        // The inner scope ends before the outer Tracing starts, so the two never overlap.
        Tracing off(0);
        send(box(p, "obj-1"), "list 1 2 3");
    }
    EXPECT_EQ(wiretap_get_count(w), 0);
    EXPECT_EQ(history_size(wiretap_get_history(w)), 0);
    EXPECT_EQ(lastmessage(w), "");

    Tracing on(1);
    struct Case {
        const char *sent;
        const char *last;
        long atoms;
    };
    // A list is recorded without its selector, so "list 1 2 3" counts 3 atoms, while "foo 7"
    // counts 2 with its selector. A bang makes the sender put out its 5, one atom. The history
    // thus grows 3, 5, 6, 9.
    const Case cases[] = {
        {"list 1 2 3", "1 2 3", 3}, {"foo 7", "foo 7", 2}, {"bang", "5", 1}, {"set 1 2.5", "set 1 2.5", 3},
    };
    long total = 0, n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        send(box(p, "obj-1"), c.sent);
        total += c.atoms;
        EXPECT_EQ(wiretap_get_count(w), ++n);
        EXPECT_EQ(history_size(wiretap_get_history(w)), total);
        EXPECT_EQ(lastmessage(w), c.last);
    }
    atom newest[3];
    EXPECT_EQ(history_copy(wiretap_get_history(w), 3, newest), 3);
    EXPECT_EQ(text(3, newest), "set 1 2.5");

    // the message still reaches the inlet
    records().clear();
    send(box(p, "obj-1"), "list 4");
    EXPECT_EQ(records(), (std::vector<std::string>{"r 0 int 4"}));
    object_free(p);
}

TEST_F(Watchpoint, PrintFlagPostsEachMessageToTheDestination)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    set_info(l, {0, WIRETAP_WATCH | WIRETAP_PRINT});
    Tracing on(1);
    Posts posts;
    send(box(p, "obj-1"), "set 1 2.5");
    send(box(p, "obj-1"), "list 1 2");
    // A list prints with its selector left empty, hence the two spaces before "1 2".
    EXPECT_EQ(posts.lines, (std::vector<std::string>{"4 (to precord) set 1 2.5", "4 (to precord)  1 2"}));
    // watch alone posts nothing
    set_info(l, {wiretap_get_id(jpatchline_get_wiretap(l)), WIRETAP_WATCH});
    posts.lines.clear();
    send(box(p, "obj-1"), "list 3");
    EXPECT_TRUE(posts.lines.empty());
    object_free(p);
}

TEST_F(Watchpoint, HistoryKeepsTheNewest2048AtomsOldestFirst)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    set_info(l, {0, 1});
    _wiretap *w = (_wiretap *)jpatchline_get_wiretap(l);
    Tracing on(1);
    // Each message adds one atom, 0 to 2049. With room for 2048, the two oldest, 0 and 1, drop
    // out, so the text runs from 2 to 2049.
    for (int i = 0; i < 2050; i++)
        send(box(p, "obj-1"), "list " + std::to_string(i));
    _wiretap_history *h = wiretap_get_history(w);
    EXPECT_EQ(history_size(h), 2048);
    long size = 0;
    char *t = nullptr;
    // Must be an ASSERT: on failure t could still be null, and building a string from null is
    // undefined.
    ASSERT_EQ(history_totext_count(h, 2048, 0, &size, &t), VEK_ERR_NONE);
    std::string all = t;
    sysmem_freeptr(t);
    EXPECT_EQ(all.substr(0, 6), "2 3 4 ");
    EXPECT_EQ(all.substr(all.size() - 10), " 2048 2049");
    history_clear(h);
    EXPECT_EQ(history_size(h), 0);
    object_free(p);
}

TEST_F(Watchpoint, MessagesFromAnotherThreadAreAllCountedAndTheirNoticeWaitsForTheMainThread)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    set_info(l, {0, 1});
    _wiretap *w = (_wiretap *)jpatchline_get_wiretap(l);
    Tracing on(1);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        atom a[3];
        for (int i = 0; i < 3; i++)
            atom_setlong(a + i, i);
        // Calls "monitor" on the wiretap directly, not through the boxes. The count is widened to
        // pointer size because object_method passes its arguments on untyped.
        for (int i = 0; i < 2000; i++)
            object_method((object *)w, gensym("monitor"), gensym("list"), (void *)(t_ptr_int)3, a);
        done = true;
    });
    // Reads while the other thread writes: the text must be empty or the whole message, not a mix.
    while (!done)
        EXPECT_TRUE(lastmessage(w).empty() || lastmessage(w) == "0 1 2");
    // Joined before the totals are read and before the patcher is freed, as the sender still uses
    // w. 2000 messages of 3 atoms make 6000, far over 2048, so the history is full.
    sender.join();
    EXPECT_EQ(wiretap_get_count(w), 2000);
    EXPECT_EQ(history_size(wiretap_get_history(w)), 2048);
    object_free(p);
}

TEST_F(Watchpoint, EventProbeReportsOnlyMessagesSentSinceTheCordWasMadeAndCutsAtItsRoom)
{
    _jpatcher *p = two_boxes();
    _jpatchline *l = first_line(p);
    atom av[10];
    symbol *sel = nullptr;
    // n goes in as the room in av and comes back as the number of atoms written, so it is set to
    // 10 again before each later call.
    long n = 10;
    object_method(l, gensym("eventprobe_start"));
    object_method(l, gensym("eventprobe_getdata"), &sel, &n, av);
    EXPECT_EQ(sel, nullptr);
    send(box(p, "obj-1"), "set 1 2.5");
    n = 10;
    object_method(l, gensym("eventprobe_getdata"), &sel, &n, av);
    EXPECT_EQ(sel, gensym("set"));
    EXPECT_EQ(text(n, av), "1 2.5");

    send(box(p, "obj-1"), "list 1 2 3 4 5 6 7 8 9 10 11 12");
    n = 10;
    // Twelve atoms do not fit in ten: n stays 10 and the result is 1, telling that some were cut.
    long more = (long)(t_ptr_int)object_method(l, gensym("eventprobe_getdata"), &sel, &n, av);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(more, 1);

    // a cord made after the message does not report it
    _jpatchline *later = jpatcher_doconnectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 1);
    ASSERT_NE(later, nullptr);
    n = 10;
    object_method(later, gensym("eventprobe_getdata"), &sel, &n, av);
    EXPECT_EQ(sel, nullptr);
    object_method(l, gensym("eventprobe_stop"));
    object_free(p);
}

} // namespace
