// The patcher's window and view messages: showing it, forwarding to its
// views, disposing of it, closing checks, drag tinges, the inspector's
// hooks and the names windows and menus show.
#include "patcher/tests/viewfixtures.h"

#include "tests/support/posts.h"

#include <cstring>

using namespace mtest;

namespace {

// Counts only log entries equal to the whole text. Nothing in this file clears a view's log, so
// the counts the tests expect are running totals: after three shows the count is 3, and a later
// call that adds nothing leaves it at 3.
long count_of(LogView *v, const std::string &text)
{
    long n = 0;
    for (const std::string &s : log_of(v))
        n += s == text;
    return n;
}

} // namespace

TEST(WindowMessages, VisMakesOneWindowViewAndReusesIt)
{
    // Collects the views that patchers make on their own; all() lists them in the order they were
    // made, so index 0 is the first view and index 1 the one made later for q.
    MadeViews made;
    _jpatcher *p = ptest::new_patcher();
    for (const char *sel : {"vis", "dblclick", "mousedoubleclick"}) {
        object_method(p, gensym(sel));
        // A fatal check, because the code below indexes all()[0]. The size stays 1 on the second
        // and third selector, which shows that the existing view is used again.
        ASSERT_EQ(made.all().size(), 1u) << sel;
    }
    LogView *v = made.all()[0];
    EXPECT_EQ(count_of(v, "moveifoffdisplay"), 3);
    EXPECT_EQ(count_of(v, "patchernotify vis"), 3);
    /* the off-display check is left to views that do not inhibit it */
    v->inhibit = 1;
    // The fourth show adds no "moveifoffdisplay", so the total stays 3.
    object_method(p, gensym("vis"));
    EXPECT_EQ(count_of(v, "moveifoffdisplay"), 3);

    _dictionary *owner = dictionary_new(); // any object can own a view
    // The patcher already has a view, so that view takes the new owner and no second one is made.
    object_method(p, gensym("ownervis"), owner);
    EXPECT_EQ(made.all().size(), 1u);
    EXPECT_EQ((void *)v->owner, (void *)owner);
    // The index counts from 0, so with one view index 0 finds it and index 1 is past the end and
    // gives null.
    EXPECT_EQ(object_method(p, gensym("getnthview"), (void *)0), v);
    EXPECT_EQ(object_method(p, gensym("getnthview"), (void *)1), nullptr);
    object_free(p);

    /* without a view, "ownervis" makes one that knows its owner */
    _jpatcher *q = ptest::new_patcher();
    object_method(q, gensym("ownervis"), owner);
    ASSERT_EQ(made.all().size(), 2u);
    EXPECT_EQ((void *)made.all()[1]->owner, (void *)owner);
    object_free(q);
    // Freed last, since both views were given this object as their owner.
    object_free(owner);
}

// A leading integer picks one view, counted from 0; without it the message goes to both. So "1
// zoomfactor 2." changes only the second view and "0 zoomfactor 2." only the first. An index past
// the last view (5), or an index with no message after it ("3"), changes nothing.
TEST(WindowMessages, ViewForwardsToOneOrEveryView)
{
    struct row {
        const char *args;
        double first, second; // each view's zoom factor afterwards
    };
    const row rows[] = {
        {"zoomfactor 2.", 2, 2}, {"1 zoomfactor 2.", 1, 2}, {"0 zoomfactor 2.", 2, 1},
        {"5 zoomfactor 2.", 1, 1}, {"3", 1, 1},
    };
    for (const row &r : rows) {
        _jpatcher *p = ptest::new_patcher();
        LogView *a = add_view(p), *b = add_view(p);
        // Both start at 1, so a view the message did not reach still reads 1 and can be told from
        // one set to 2.
        a->zoomfactor = b->zoomfactor = 1;
        std::vector<atom> av = atoms(r.args);
        typedmess(p, gensym("view"), (long)av.size(), av.data());
        EXPECT_EQ(a->zoomfactor, r.first) << r.args;
        EXPECT_EQ(b->zoomfactor, r.second) << r.args;
        // Views from add_view are dropped by the test itself, before the patcher they belong to is
        // freed.
        drop_view(a);
        drop_view(b);
        object_free(p);
    }
}

TEST(WindowMessages, WindowMessagesNeedAView)
{
    _jpatcher *p = ptest::new_patcher();
    // With no view there is nothing to forward to: "fullscreen" returns null, and "wclose" must
    // simply do nothing.
    EXPECT_EQ(object_method(p, gensym("fullscreen"), (void *)1), nullptr);
    object_method(p, gensym("wclose"));
    LogView *a = add_view(p), *b = add_view(p);
    // The answer now comes back through the patcher to the caller, where it was null without a
    // view.
    EXPECT_EQ(object_method(p, gensym("fullscreen"), (void *)1), (void *)7);
    object_method(p, gensym("topmost"), (void *)0);
    object_method(p, gensym("savewindow"), nullptr, nullptr);
    object_method(p, gensym("wclose"));
    // The entries follow the order of the calls, and the second one, "fullscreen 0", belongs to
    // the "topmost" message sent with 0. The other view's log holds "wclose" alone: closing goes
    // to both views, the other messages only to the first.
    EXPECT_EQ(log_of(a), (std::vector<std::string>{"fullscreen 1", "fullscreen 0", "savewindow", "wclose"}));
    EXPECT_EQ(log_of(b), std::vector<std::string>{"wclose"});
    drop_view(a);
    drop_view(b);
    object_free(p);
}

// The dispose message only queues the work, so whatever it will free stays valid until run_queue.
// For a subpatcher the box in the parent goes, and the patcher with it; the count of p drops from
// 2 to 1.
TEST(WindowMessages, DisposeIsQueuedAndFreesTheHoldingBox)
{
    _jpatcher *p = dtest::load(dtest::document(
        {dtest::subpatcher("obj-1", "p inner", 20, 20, dtest::body({}, {})), dtest::newobj("obj-2", "pemit", 0, 0)},
        {}));
    ASSERT_NE(p, nullptr);
    _jpatcher *inner = (_jpatcher *)jbox_get_object(dtest::box(p, "obj-1"));
    ASSERT_TRUE(patcher_is(inner));
    object_method(inner, gensym("dispose"));
    EXPECT_EQ(jpatcher_get_count(p), 2); // nothing happens before the queue runs
    run_queue();
    EXPECT_EQ(jpatcher_get_count(p), 1);
    EXPECT_EQ(dtest::box(p, "obj-1"), nullptr);

    /* a top-level patcher frees itself; one freed before the queue runs is left alone */
    object *watch = objectdeletionwatcher_new(p);
    // p must not be used once the queue has run, so the result is read from the watcher, and there
    // is no object_free(p) at the end.
    object_method(p, gensym("dispose"));
    run_queue();
    EXPECT_TRUE(objectdeletionwatcher_wasobjectdeleted(watch));
    object_free(watch);
    _jpatcher *q = ptest::new_patcher();
    object_method(q, gensym("dispose"));
    // q is gone while its dispose is still queued. No value is checked afterwards; the run only
    // has to finish without touching q.
    object_free(q);
    run_queue();
}

TEST(WindowMessages, FrontIsQueuedAndShowsThePatcher)
{
    MadeViews made;
    _jpatcher *p = ptest::new_patcher();
    object_method(p, gensym("front"));
    // As with dispose, the message returns before anything happens: the view appears only when the
    // queue runs.
    EXPECT_TRUE(made.all().empty());
    run_queue();
    ASSERT_EQ(made.all().size(), 1u);
    EXPECT_EQ(count_of(made.all()[0], "moveifoffdisplay"), 1);
    object_method(p, gensym("frontnocheck"));
    run_queue();
    // "frontnocheck" shows the patcher without the off-display check, so the "moveifoffdisplay"
    // total stays at 1 while the "patchernotify vis" total rises to 2.
    EXPECT_EQ(count_of(made.all()[0], "moveifoffdisplay"), 1);
    EXPECT_EQ(count_of(made.all()[0], "patchernotify vis"), 2);
    object_free(p);
}

// The patcher looks at the object in its p_box. If that is some other object, it is asked to edit
// and no view is made; if there is no box, or the box holds the patcher itself, the patcher shows
// its own window.
TEST(WindowMessages, EditObjectAsksTheHostingObject)
{
    MadeViews made;
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *host = newobject_fromboxtext(p, "mobj");
    _jpatcher *inner = ptest::new_patcher();
    inner->p_box = host; // as a box that hosts a patcher sets it
    object_method(inner, gensym("editobject"));
    EXPECT_EQ(obj_of(host)->edited, 1);
    EXPECT_TRUE(made.all().empty());
    // Without the link the same message falls back to showing the patcher, which makes the first
    // view.
    inner->p_box = nullptr;
    object_method(inner, gensym("editobject"));
    EXPECT_EQ(made.all().size(), 1u);
    /* a subpatcher's box holds the patcher itself: it is shown, not asked again */
    _jpatcher *doc = dtest::load(dtest::document({dtest::subpatcher("obj-1", "p sub", 0, 0, dtest::body({}, {}))}, {}));
    ASSERT_NE(doc, nullptr);
    object_method(jbox_get_object(dtest::box(doc, "obj-1")), gensym("editobject"));
    EXPECT_EQ(made.all().size(), 2u);
    object_free(doc);
    // The method can be fetched as an object with attributes of its own; its label is the text
    // checked here.
    object *m = class_getmethod_object(object_class(p), gensym("editobject"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(object_attr_getsym(m, gensym("label")), gensym("Open"));
    object_free(inner);
    object_free(p);
}

// Two rules with different priorities. The name string takes the file name without its last
// extension, then the title, then the word "patcher"; p_name plays no part, so the third row gives
// "patcher". The window title takes the title, then p_name, then the empty symbol, and ignores the
// file name. In the last row "a.b.vekhelp" therefore gives "a.b" while the window title is "t".
TEST(WindowMessages, NamesForWindowsAndMenus)
{
    struct row {
        const char *filename, *title, *name;
        const char *namestring, *windowtitle;
        long istitle;
    };
    const row rows[] = {
        {"synth.vekpat", "", "", "synth", "", 0},
        {"", "mixer", "p mix", "mixer", "mixer", 1},
        {"", "", "p mix", "patcher", "p mix", 0},
        {"a.b.vekhelp", "t", "", "a.b", "t", 1},
    };
    for (const row &r : rows) {
        _jpatcher *p = ptest::new_patcher();
        p->p_filename = gensym(r.filename), p->p_title = gensym(r.title), p->p_name = gensym(r.name);
        // jpatcher_namestring is given no length, so the caller's buffer must have this size.
        char text[JPATCHER_NAMESTRING_SIZE];
        jpatcher_namestring(p, text);
        EXPECT_STREQ(text, r.namestring);
        // Starts at -1, a value no row expects, so a 0 shows that the call really wrote the flag.
        // It is 1 only when the text came from the title.
        long istitle = -1;
        EXPECT_EQ(jpatcher_get_windowtitle(p, &istitle), gensym(r.windowtitle)) << r.namestring;
        EXPECT_EQ(istitle, r.istitle);
        symbol *menu = nullptr;
        object_method(p, gensym("getmenuclassname"), &menu);
        EXPECT_EQ(menu, gensym(r.namestring));
        object_free(p);
    }
}

// Each hook answers by writing through the pointers it is given, so the caller owns the storage.
// The variables start out zeroed, which makes a hook that wrote nothing show up.
TEST(WindowMessages, InspectorHooks)
{
    _jpatcher *p = ptest::new_patcher();
    p->p_name = gensym("mix");
    _rect r = {};
    object_method(p, gensym("inspector_rect"), &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 560);
    EXPECT_EQ(r.height, 500);
    _jrgba c = {};
    object_method(p, gensym("inspector_color"), &c);
    // Compared with a tolerance, since 237 / 255 has no exact binary form.
    EXPECT_DOUBLE_EQ(c.green, 237 / 255.);
    EXPECT_EQ(c.alpha, 1);
    symbol *title = nullptr, *toolbar = nullptr, *fonts[3] = {};
    object_method(p, gensym("inspector_title"), &title);
    EXPECT_EQ(title, gensym("mix inspector"));
    object_method(p, gensym("inspector_toolbarid"), &toolbar);
    EXPECT_EQ(toolbar, gensym("patcherinspector"));
    object_method(p, gensym("inspector_fontattr"), fonts, fonts + 1, fonts + 2);
    EXPECT_EQ(fonts[0], gensym("default_fontname"));
    EXPECT_EQ(fonts[2], gensym("default_fontface"));
    p->p_name = gensym(std::string(2000, 'n').c_str()); // the title is cut, never overrun
    object_method(p, gensym("inspector_title"), &title);
    // One less than the buffer size: the last byte is kept for the terminating zero.
    EXPECT_EQ(std::strlen(title->name), (size_t)JPATCHER_NAMESTRING_SIZE - 1);
    object_free(p);
}

// Without flags the first view is taken, even a hidden one. Flags 1, 2 and 3 pass over it to the
// visible view with a frame. Adding 4 lets the search go on to the parent patcher when the
// patcher's own views do not fit.
TEST(WindowMessages, FindingViewsAndTheWindowRectangle)
{
    _jpatcher *parent = ptest::new_patcher();
    LogView *pv = add_view(parent);
    // Any non-null pointer will do as a frame here, so the view points to itself.
    pv->frame = pv;
    _jpatcher *p = ptest::new_patcher();
    p->p_creationparent = (object *)parent; // a parent patcher without a box
    // p has no view yet. Flag 0 stays within p and finds nothing, while flag 4 reaches the
    // parent's view.
    EXPECT_EQ(jpatcher_getview(p, 0), nullptr);
    EXPECT_EQ(jpatcher_getview(p, 4), pv);
    EXPECT_EQ(jpatcher_canbevisible(p), 1);
    LogView *hidden = add_view(p, false), *shown = add_view(p, true);
    shown->frame = shown;
    struct row {
        long flags;
        void *want;
    };
    for (const row &r : {row{0, hidden}, row{1, shown}, row{2, shown}, row{3, shown}, row{7, shown}})
        EXPECT_EQ(jpatcher_getview(p, r.flags), r.want) << r.flags;
    shown->frame = nullptr;
    // With its frame gone, no view of p satisfies flag 3. Flag 7 is 3 plus 4, so it goes on to the
    // parent's framed view.
    EXPECT_EQ(jpatcher_getview(p, 3), nullptr);
    EXPECT_EQ(jpatcher_getview(p, 7), pv);

    /* tab groups: the first view shows on its own unless it is its group's root */
    p->p_showrootpatcherontab = 0;
    hidden->root = hidden;
    EXPECT_EQ(jpatcher_canbevisible(p), 0);
    hidden->root = shown;
    EXPECT_EQ(jpatcher_canbevisible(p), 1);

    /* the rectangle comes from the first view in a window, else the stored one */
    _rect r = {};
    // A return of 0 means success. No view of p has a holder yet, so 640 is the stored width.
    EXPECT_EQ(jpatcher_getrect_imp(p, &r, 0), 0);
    EXPECT_EQ(r.width, 640);
    shown->holder = shown;
    shown->rect[2] = 320;
    EXPECT_EQ(jpatcher_getrect_imp(p, &r, 0), 0);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(object_attr_getfloat(p, gensym("rect")), 0); // x of the view's rectangle
    // With a last argument of 1 the width is no longer the 320 put in rect[2], so this form reads
    // a different rectangle.
    EXPECT_EQ(jpatcher_getrect_imp(p, &r, 1), 0);
    EXPECT_EQ(r.width, 3);
    EXPECT_NE(jpatcher_getrect_imp(p, nullptr, 0), 0);
    EXPECT_NE(jpatcher_getrect_imp(nullptr, &r, 0), 0);

    // The flag starts at 1, and a single unlocked view is enough to clear it.
    char all = 1;
    jpatcher_clearifunlocked(shown, &all);
    EXPECT_EQ(all, 0);
    drop_view(hidden);
    drop_view(shown);
    // The child goes before its parent, because p_creationparent still points to the parent.
    object_free(p);
    drop_view(pv);
    object_free(parent);
}

// The source view is in patching mode with two boxes selected. Only "other" is both unlocked and
// in the other mode; "same" fails on the mode and "locked" on the lock, so their logs stay empty.
TEST(WindowMessages, TingesGoToUnlockedViewsInTheOtherMode)
{
    _jpatcher *p = ptest::new_patcher();
    LogView *source = add_view(p), *other = add_view(p), *same = add_view(p), *locked = add_view(p);
    other->presentation = 1;
    locked->presentation = 1, locked->locked = 1;
    EXPECT_EQ(jpatcher_checktinge(p, source, 4, 0, 0), nullptr); // nothing selected
    EXPECT_TRUE(log_of(other).empty());
    source->selected->push_back(gensym("obj-1"));
    source->selected->push_back(gensym("obj-2"));
    EXPECT_EQ(jpatcher_checktinge(p, source, 4, 0, 0), nullptr);
    // The log shows the number of selected ids, 2, and then the call's last argument.
    EXPECT_EQ(log_of(other), std::vector<std::string>{"tinge 2 0"});
    // Only a last argument of 1 returns a list. It is handed to jpatcher_fadetinges, and the test
    // does not free it afterwards.
    _linklist *pairs = jpatcher_checktinge(p, source, 4, 0, 1);
    ASSERT_NE(pairs, nullptr);
    jpatcher_fadetinges(pairs);
    EXPECT_EQ(log_of(other), (std::vector<std::string>{"tinge 2 0", "tinge 2 1", "fadetinge self"}));
    EXPECT_TRUE(log_of(same).empty());
    EXPECT_TRUE(log_of(locked).empty());
    for (LogView *v : {source, other, same, locked})
        drop_view(v);
    object_free(p);
}

TEST(WindowMessages, ForbidCloseStopsAtTheFirstObjectInUse)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *a = newobject_fromboxtext(p, "mobj"), *b = newobject_fromboxtext(p, "mobj");
    // Zero means the patcher may close; anything else forbids it.
    EXPECT_EQ(jpatcher_forbidclose(p), 0);
    {
        PostCapture posts;
        // An object on the message stack counts as in use by the debugger. Now both objects stand
        // in the way, each for its own reason.
        msg_stack_push(obj_of(a), gensym("bang"));
        obj_of(b)->refuse = 1;
        EXPECT_NE(jpatcher_forbidclose(p), 0);
        msg_stack_pop();
        /* one message only, for the first offending object in box order */
        bool debugger = posts.contains("patcher cannot be closed because objects are in use by debugger");
        bool busy = posts.contains("patcher cannot be closed at this time");
        // Exactly one of the two messages must appear. Which one depends on whether a or b comes
        // first in box order, and the test leaves that open.
        EXPECT_NE(debugger, busy);
    }
    {
        // A new capture starts empty, so the message found here belongs to this call. With the
        // stack popped, only the refusal of b is left.
        PostCapture posts;
        EXPECT_NE(jpatcher_forbidclose(p), 0);
        EXPECT_TRUE(posts.contains("patcher cannot be closed at this time"));
    }
    // The cancel reaches both objects, including a, which no longer stands in the way.
    jpatcher_close_canceled(p);
    EXPECT_EQ(obj_of(a)->canceled, 1);
    EXPECT_EQ(obj_of(b)->canceled, 1);
    object_free(p);
}

// While a box waits for its patcher's first display its size is taken as
// given (a document's small boxes stay as saved), but a negative width or
// height becomes the box's minimum.
TEST(WindowMessages, ABoxWaitingForItsFirstDisplayNeverTakesANegativeSize)
{
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = ptest::make_box(p, 10, 10, 50, 20);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->b_state & JBOX_STATE_DEFERRED);
    // Each side is judged by itself: {-1, 40} becomes 10 by 40, with only the width replaced. The
    // minimum of 10 is used for negative values alone, so 5 by 5 and even 0 by 0 are kept as
    // given.
    struct Case {
        double width, height, keptwidth, keptheight;
    } cases[] = {{-30, -5, 10, 10}, {-1, 40, 10, 40}, {60, -0.5, 60, 10}, {5, 5, 5, 5}, {0, 0, 0, 0}, {80, 30, 80, 30}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << " x " << k.height);
        jbox_setrect(b, gensym("patching_rect"), 10, 10, k.width, k.height);
        _rect r = {};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.width, k.keptwidth);
        EXPECT_EQ(r.height, k.keptheight);
        // jbox_checksize corrects the caller's rectangle in place, so it gets a separate copy of
        // the size asked for. Here the test requires only that no side stays negative.
        _rect asked = {0, 0, k.width, k.height};
        jbox_checksize(b, gensym("patching_rect"), &asked);
        EXPECT_GE(asked.width, 0);
        EXPECT_GE(asked.height, 0);
    }
    object_free(p);
}

// The text sizing a loaded box keeps for its first view: a record only
// for values that are not 0, handed over whole and freed then.
TEST(WindowMessages, ABoxKeepsItsTextSizingOnlyWhenItHasSome)
{
    // The last case shows that one value other than 0 is enough: presentation_linecount 2 creates
    // the record, whose linecount is still 0.
    struct Case {
        const char *key;
        t_atom_long value, linecount;
        bool kept;
    } cases[] = {{"linecount", 0, 0, false}, {"linecount", 3, 3, true}, {"presentation_linecount", 2, 0, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.key << " " << k.value);
        _jpatcher *p = ptest::new_patcher();
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("vekclass"), gensym("ptestbox"));
        atom r[4];
        atom_setfloat(r, 10), atom_setfloat(r + 1, 10), atom_setfloat(r + 2, 50), atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        dictionary_appendlong(d, gensym(k.key), k.value);
        atom a, res;
        // The result starts as a null object, so a failed creation is caught by the check below
        // rather than read as garbage.
        atom_setobj(&a, d), atom_setobj(&res, nullptr);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &res);
        object_free(d);
        _jbox *b = (_jbox *)atom_getobj(&res);
        ASSERT_NE(b, nullptr);
        void *info = nullptr;
        // A lookup returns 0 when it succeeds, so the left side is true only if the key was found
        // and holds a record.
        ASSERT_EQ(object_obex_lookup(b, gensym("boxtextinfo"), &info) == 0 && info, k.kept);
        if (k.kept) {
            EXPECT_EQ(((jbox_textinfo_record *)info)->linecount, k.linecount);
        }
        // The record may be freed here, so the info pointer from before must not be followed after
        // this call.
        jpatcher_update_boxes_before_vis(p);
        EXPECT_FALSE(b->b_state & (JBOX_STATE_DEFERRED | JBOX_STATE_TEXTINFO));
        EXPECT_NE(object_obex_lookup(b, gensym("boxtextinfo"), &info), 0);
        object_free(p);
    }
}

TEST(WindowMessages, BoxesSizeTheirTextOnceBeforeTheFirstView)
{
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = ptest::make_box(p, 10, 10, 50, 20); // no visible view yet: sizing waits
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->b_state & JBOX_STATE_DEFERRED);
    // This bit means that text sizing is still to be done, not that a record exists: it is set
    // here although the lookup below fails.
    EXPECT_TRUE(b->b_state & JBOX_STATE_TEXTINFO);
    void *info = nullptr;
    EXPECT_NE(object_obex_lookup(b, gensym("boxtextinfo"), &info), 0) << "nothing to keep: no record";
    jpatcher_update_boxes_before_vis(p);
    EXPECT_FALSE(b->b_state & (JBOX_STATE_DEFERRED | JBOX_STATE_TEXTINFO));
    _rect r = {};
    jbox_get_patching_rect(b, &r);
    // The pass clears the pending bits but leaves the box's width as it was made.
    EXPECT_EQ(r.width, 50);
    jpatcher_update_boxes_before_vis(p); // a second pass finds nothing to do
    object_free(p);
}
