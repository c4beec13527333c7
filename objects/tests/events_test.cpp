// The event boxes, bag, grab and the key objects beyond the group tables:
// sizes and hints, the internal messages the patcher layer sends, closing
// and freeing patchers and views, and key dispatch through the event
// notifier.
#include "objects/tests/standins.h"

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;
using standin::make_in;
using standin::make_patcher;
using standin::make_view;
using standin::Patcher;
using standin::View;

symbol *method_label(void *o, const char *sel)
{
    object *m = class_getmethod_object(object_class(o), gensym(sel));
    return m ? object_attr_getsym(m, gensym("label")) : nullptr;
}

TEST(ObjectsEvents, SizesAndHints)
{
    const struct { const char *text; long outlets; } sizes[] = {
        {"bangbang", 2}, {"b 0", 2}, {"b -3", 2}, {"bangbang 3", 3}, {"bangbang 50", 40},
        {"grab", 2},     {"grab 3", 4}, {"grab -1", 1}, {"grab 2 vekname", 2}, {"grab -1 vekname", 0}};
    for (const auto &c : sizes) {
        void *o = make(c.text);
        ASSERT_TRUE(o) << c.text;
        EXPECT_EQ(outlet_count(o), c.outlets) << c.text;
        object_free(o);
    }
    void *bb = make("bangbang 3");
    EXPECT_EQ(hint(bb, 1, 0), "Any Message, Repeated as One or More bangs");
    EXPECT_EQ(hint(bb, 2, 2), "First bang Output");
    EXPECT_EQ(hint(bb, 2, 1), "bang Output After Right Outlet");
    EXPECT_EQ(hint(bb, 2, 0), "Last bang Output");
    void *g = make("grab");
    EXPECT_EQ(hint(g, 1, 0), "Message to Send to Object");
    EXPECT_EQ(hint(g, 2, 0), "Result of Remote Message");
    EXPECT_EQ(hint(g, 2, 1), "Connect to Object That Will Receive Message");
    void *bag = make("bag");
    EXPECT_EQ(hint(bag, 1, 0), " list Adds Items, bang Dumps Items");
    EXPECT_EQ(hint(bag, 1, 1), " Item Value in List");
    EXPECT_EQ(hint(bag, 2, 0), " Output for Items When bang is Received");
    void *sn = make("stripnote");
    EXPECT_EQ(hint(sn, 1, 0), " Pitch (from notein Left Outlet)");
    EXPECT_EQ(hint(sn, 1, 1), " Velocity (from notein Velocity Outlet)");
    EXPECT_EQ(hint(sn, 2, 0), " Pitch");
    EXPECT_EQ(hint(sn, 2, 1), " Velocity if Note-on Message");
    void *ac = make("active");
    EXPECT_EQ(hint(ac, 2, 0), " 1 When Window Active, O When Window Inactive");
    for (void *o : {bb, g, bag, sn, ac})
        object_free(o);
}

TEST(ObjectsEvents, InternalMessagesBang)
{
    const struct { const char *text, *internal, *hinttext; } cases[] = {
        {"freebang", "freebang", " Sends bang When Patcher Is Freed"},
        {"savebang", "savebang", " Sends bang When Patcher Is Saved"},
        {"closebang", "closebang", " Sends bang When Patcher Window Is Closed"}};
    for (const auto &c : cases) {
        void *o = make(c.text);
        ASSERT_TRUE(o) << c.text;
        Recorder rec;
        rec.listen(o, 0);
        object_method(o, gensym(c.internal));
        object_method(o, gensym("dblclick"));
        std::vector<std::string> heard = rec.take();
        // closebang's own "closebang" does nothing: closing comes by notification
        EXPECT_EQ(heard.size(), std::string(c.text) == "closebang" ? 1u : 2u) << c.text;
        EXPECT_EQ(method_label(o, "dblclick"), gensym("Retrigger")) << c.text;
        EXPECT_EQ(hint(o, 1, 0), c.hinttext);
        object_free(o);
    }
}

TEST(ObjectsEvents, StripnoteThroughTheClassFactory)
{
    void *o = typedmess(g_vek_qnewobj, gensym("stripnote"), 0, nullptr);
    ASSERT_TRUE(o);
    EXPECT_EQ(object_classname(o), gensym("stripnote"));
    EXPECT_EQ(g_vek_newest, (object *)o);
    Recorder rec(2);
    rec.listen(o, 0, 0);
    rec.listen(o, 1, 1);
    send(o, 1, "int 64");
    send(o, 0, "int 60");
    send(o, 0, "int 62"); // the velocity is kept
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 int 64", "0 int 60", "1 int 64", "0 int 62"}));
    object_free(o);
}

// A patcher with two views, as the patcher layer shows it to closebang.
struct Window {
    Window()
    {
        top = make_patcher();
        first = make_view();
        second = make_view();
        top->firstview = first;
        first->nextview = second;
    }
    ~Window()
    {
        standin::free_view(second);
        standin::free_view(first);
        if (top)
            standin::free_patcher(top);
    }
    void notify_patcher(const char *msg, void *view) { object_notify(top, gensym(msg), view); }
    void hide(View *v)
    {
        v->visible = 0;
        object_notify(v, gensym("attr_modified"), object_attr_get(v, gensym("visible")));
    }
    Patcher *top;
    View *first, *second;
};

TEST(ObjectsEvents, ClosebangHearsViewsAndPatcher)
{
    Window w;
    void *cb = make_in(w.top, "closebang");
    Recorder rec;
    rec.listen(cb, 0);
    // the top-level patcher's first view hidden: the window stays, no bang
    w.hide(w.first);
    EXPECT_TRUE(rec.take().empty());
    // a second view hidden bangs once, hiding it again does not
    w.hide(w.second);
    w.hide(w.second);
    EXPECT_EQ(rec.take().size(), 1u);
    // an added view is watched; its removal bangs unless it was hidden
    View *third = make_view();
    w.notify_patcher("linkview", third);
    w.notify_patcher("unlinkview", third);
    EXPECT_EQ(rec.take().size(), 1u);
    w.notify_patcher("unlinkview", w.second); // hidden already
    EXPECT_TRUE(rec.take().empty());
    // a view freed while watched and shown bangs
    View *fourth = make_view();
    w.notify_patcher("linkview", fourth);
    object_notify(fourth, gensym("free"), nullptr);
    EXPECT_EQ(rec.take().size(), 1u);
    // the top-level patcher freed: one bang
    w.notify_patcher("free", nullptr);
    EXPECT_EQ(rec.take().size(), 1u);
    object_free(cb);
    standin::free_view(third);
    standin::free_view(fourth);
}

TEST(ObjectsEvents, ClosebangInASubpatcherIgnoresItsFree)
{
    static Patcher *s_top;
    s_top = make_patcher();
    vek_patcher_hooks hooks = {};
    hooks.toppatcher = [](void *) -> void * { return s_top; };
    vek_set_patcher_hooks(&hooks);
    Patcher *sub = make_patcher();
    void *cb = make_in(sub, "closebang");
    Recorder rec;
    rec.listen(cb, 0);
    object_notify(sub, gensym("free"), nullptr);
    EXPECT_TRUE(rec.take().empty());
    object_free(cb);
    vek_set_patcher_hooks(nullptr);
    standin::free_patcher(sub);
    standin::free_patcher(s_top);
}

// A client of the event notifier that logs each key and may consume it.
struct KeyClient {
    object ob;
    std::vector<std::string> *log;
    bool consume;
    static void *notify(KeyClient *x, symbol *, symbol *msg, void *, void *data)
    {
        vek_keyrecord *r = (vek_keyrecord *)data;
        x->log->push_back(std::string(msg->name) + " " + std::to_string(r->character));
        if (x->consume && msg == gensym("key"))
            r->resultflags |= 1;
        return nullptr;
    }
};

TEST(ObjectsEvents, KeysReachTheNotifierThenEveryKeyObject)
{
    global_eventnotifier_init();
    static vekclass *c = [] {
        vekclass *k = class_new("vekkeyclient", nullptr, nullptr, sizeof(KeyClient), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)KeyClient::notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    std::vector<std::string> log;
    KeyClient *client = (KeyClient *)object_alloc(c);
    client->log = &log;
    void *notifier = gensym("##eventnotifier##")->thing;
    ASSERT_EQ(object_attach_byptr_register(client, notifier, gensym("vektest")), VEK_ERR_NONE);

    // before the first keyup object (only this test makes one, once per
    // process): the notifier hears the key, nothing handles it
    static bool first = true;
    EXPECT_EQ(vek_unicodekeyup('a', 38, 0, 97), first ? 0 : 1);
    first = false;
    EXPECT_EQ(log, std::vector<std::string>{"keyup 97"});

    void *k1 = make("key");
    void *k2 = make("key");
    ASSERT_TRUE(k1 && k2);
    EXPECT_EQ(inlet_count(k1), 0);
    EXPECT_EQ(outlet_count(k1), 4);
    EXPECT_EQ(hint(k1, 2, 0), "ASCII Code of Key Pressed");
    EXPECT_EQ(hint(k1, 2, 3), "Platform-Independent Keyboard Code of Key Pressed");
    EXPECT_EQ(object_method(k1, gensym("(keyboard)")), (void *)1);
    Recorder rec(2);
    for (long i = 0; i < 4; i++) {
        rec.listen(k1, i, 0);
        rec.listen(k2, i, 1);
    }
    // shift+a: from the right, the independent code reaches both boxes before the modifiers
    EXPECT_EQ(vek_unicodekeydown('A', 38, 2, 65), 1);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 int 65", "0 int 65", "1 int 512", "0 int 512", "1 int 38",
                                                     "0 int 38", "1 int 65", "0 int 65"}));
    // no platform code and no character: those outlets stay silent; flags map to the classic layout
    EXPECT_EQ(vek_unicodekeydown(0, -1, 1 | 4 | 8 | 256, 200), 1);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 int 200", "0 int 200", "1 int 7424", "0 int 7424"}));
    // consumed keys and keys with the suppressing flag reach no box
    EXPECT_EQ(vek_unicodekeydown_flags('b', 11, 0, 98, 1), 1);
    EXPECT_EQ(vek_unicodekeydown('c', 8, 512, 99), 1);
    client->consume = true;
    EXPECT_EQ(vek_unicodekeydown('d', 2, 0, 100), 1);
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(log.back(), "key 100");

    object_free(k1);
    EXPECT_EQ(vek_unicodekeydown('e', 14, 0, 101), 1);
    EXPECT_EQ(rec.take().size(), 0u); // consumed still
    client->consume = false;
    EXPECT_EQ(vek_unicodekeydown('e', 14, 0, 101), 1);
    EXPECT_EQ(rec.take().size(), 4u); // only the remaining box
    // keyup has outlets of its own
    void *up = make("keyup");
    EXPECT_EQ(hint(up, 2, 2), "Modifier Keys of Key Released");
    Recorder uprec;
    uprec.listen(up, 0);
    EXPECT_EQ(vek_unicodekeyup('f', 3, 0, 102), 1);
    EXPECT_EQ(uprec.take(), std::vector<std::string>{"0 int 102"});
    EXPECT_TRUE(rec.take().empty());
    object_free(up);
    object_free(k2);
    object_detach_byptr(client, notifier);
    object_free(client);
}

} // namespace
