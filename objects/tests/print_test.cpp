// print and error beyond the group table: quoting, kinds, names, hints,
// popups, bounded texts and the listener functions.
#include "kernel/time/sched.h"
#include "objects/tests/scenario.h"

#include <cstring>

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

// The same four messages go to a box with default quoting and to one with bettersymquotes. By
// default the symbol 12 prints just like a number; with the attribute on it is quoted, and quote
// marks inside a symbol are escaped with backslashes.
TEST(ObjectsPrint, SymbolQuoting)
{
    void *plain = make("print");
    void *clear = make("print @bettersymquotes 1");
    atom num[2];
    // The atoms are set directly so that 12 stays a symbol instead of being read from text as a
    // number.
    atom_setsym(num, gensym("12"));
    atom_setsym(num + 1, gensym("a b"));
    PostCapture c;
    for (void *p : {plain, clear}) {
        typedmess(p, gensym("12"), 0, nullptr);
        typedmess(p, gensym("x"), 2, num);
        typedmess(p, gensym("two words"), 0, nullptr);
        typedmess(p, gensym("\"q\""), 0, nullptr);
    }
    EXPECT_EQ(c.console(), (std::vector<std::string>{
                              "print: 12", "print: x 12 \"a b\"", "print: \"two words\"", "print: \"q\"",
                              "print: \"12\"", "print: x \"12\" \"a b\"", "print: \"two words\"",
                              "print: \\\"q\\\""}));
    object_free(plain);
    object_free(clear);
}

TEST(ObjectsPrint, LevelsGiveConsoleKinds)
{
    const long kinds[] = {POST_KIND_POST, POST_KIND_WARNING, POST_KIND_ERROR, POST_KIND_BUG};
    // The level is also the index into kinds, so level 2, for example, must post as
    // POST_KIND_ERROR.
    for (long level = 0; level < 4; level++) {
        void *p = make("print lv @level " + std::to_string(level));
        PostCapture c;
        send(p, 0, "bang");
        ASSERT_EQ(c.lines().size(), 1u);
        EXPECT_EQ(c.lines()[0].kind, kinds[level]) << level;
        EXPECT_EQ(PostCapture::console_line(c.lines()[0]), "lv: bang");
        object_free(p);
    }
}

TEST(ObjectsPrint, NamesAndHints)
{
    void *p = make("print a 7");
    symbol *name = nullptr;
    // The box answers by writing its name through the pointer; of the two arguments, the first
    // one, "a", is what it gives.
    object_method(p, gensym("postname"), &name);
    EXPECT_EQ(name, gensym("a"));
    PostCapture c;
    send(p, 1, "int 1");
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(PostCapture::console_line(c.lines()[0]), "7: 1"); // a number names its inlet as its text
    EXPECT_EQ(object_method(c.lines()[0].o, gensym("postreference")), p);
    char text[512];
    // The 1 asks for an inlet hint and the number after it picks the inlet. The first inlet adds
    // its symbol name in brackets, while the second, made from the number 7, has the bare hint.
    object_method(p, gensym("assist"), nullptr, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, " Anything to be Printed in Vek Window (a)");
    object_method(p, gensym("assist"), nullptr, (void *)1, (void *)1, text);
    EXPECT_STREQ(text, " Anything to be Printed in Vek Window");
    object_free(p);
    void *q = make("print");
    object_method(q, gensym("assist"), nullptr, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, " Anything to be Printed in Vek Window");
    object_free(q);
}

TEST(ObjectsPrint, LongMessagesAreBoundedNotOverflowed)
{
    void *p = make("print");
    std::string sel(40000, 's');
    std::vector<atom> many(3000);
    for (auto &a : many)
        atom_setlong(&a, 7);
    PostCapture c;
    typedmess(p, gensym(sel.c_str()), 0, nullptr);
    // An outlet without an owner delivers the list to the box. It is disconnected before it is
    // freed, while both ends still exist.
    outlet *feed = outlet_new(nullptr, nullptr);
    outlet_add(feed, p);
    outlet_list(feed, nullptr, (long)many.size(), many.data());
    outlet_rm(feed, p);
    object_free(feed);
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_EQ(c.lines()[0].text, std::string(2047, 's')); // cut at the quoting bound
    // 3000 sevens take 3000 digits and 2999 spaces, 5999 characters, well past the 2047 at which
    // the long selector was cut.
    EXPECT_EQ(c.lines()[1].text.size(), 3000u * 2 - 1);   // a line of atoms is posted whole
    object_free(p);
}

TEST(ObjectsPrint, TimePrefixesFromTheSchedulerClock)
{
    // a scheduler run by a host reads its logical time, which the test sets
    void *sched = scheduler_new();
    scheduler_chaintoglobal(sched, 0);
    scheduler_is_run_by_pluginterface(sched);
    // The boxes are made while this scheduler is the current one, and its predecessor is kept so
    // that it can be put back at the end.
    void *previous = scheduler_set(sched);
    void *both = make("print b @time 1 @deltatime 1"), *time = make("print t @time 1"),
         *delta = make("print d @deltatime 1");
    PostCapture c;
    scheduler_settime(sched, 250);
    for (void *p : {both, time, delta})
        send(p, 0, "bang");
    // The time prefix is the clock itself and the delta prefix is the distance from the box's
    // previous message: 350 - 250 gives 100.0 ms. The first message had none before it and showed
    // the full 250.0. With both attributes on, time comes before delta.
    scheduler_settime(sched, 350);
    for (void *p : {both, time, delta})
        send(p, 0, "x 1");
    EXPECT_EQ(c.console(), (std::vector<std::string>{
                              "b: 250.0 ms 250.0 ms - bang", "t: 250.0 ms - bang", "d: 250.0 ms - bang",
                              "b: 350.0 ms 100.0 ms - x 1", "t: 350.0 ms - x 1", "d: 100.0 ms - x 1"}));
    for (void *p : {both, time, delta})
        object_free(p);
    // The earlier scheduler becomes current again before this one is freed, so the current
    // scheduler is never a freed object.
    scheduler_set(previous);
    object_free(sched);
}

TEST(ObjectsPrint, RegisteredDictionaryPostsItsContents)
{
    _dictionary *d = dictionary_new();
    atom one;
    atom_setlong(&one, 1);
    dictionary_appendatom(d, gensym("a"), &one);
    symbol *name = gensym("vekprintdict");
    // Registration returns the dictionary to go on with, so d is replaced by the result, and that
    // pointer is the one later unregistered and freed.
    d = dictobj_register(d, &name);
    ASSERT_TRUE(d);
    void *p = make("print");
    PostCapture c;
    send(p, 0, "dictionary vekprintdict");
    send(p, 0, "dictionary vekprintdict extra");
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_EQ(object_postname(c.lines()[0].o), gensym("print"));
    EXPECT_NE(c.lines()[0].text.find("\"a\""), std::string::npos) << c.lines()[0].text;
    EXPECT_EQ(c.lines()[1].text, "dictionary vekprintdict extra"); // two or more atoms print as they are
    object_free(p);
    dictobj_unregister(d);
    object_free(d);
}

// Counts live popups and records the texts shown. The handle is simply the new count, so the first
// is 1 and never null; popup_free ignores which handle it gets, so this checks the balance and not
// the identity.
struct PopupInterface : vekcore_default_interface {
    std::vector<std::string> shown;
    long live = 0;
    void *popup_new() override { return (void *)(t_ptr_int)++live; }
    void popup_free(void *) override { live--; }
    void popup_show(void *, object *, const char *text) override { shown.push_back(text); }
};

TEST(ObjectsPrint, PopupShowsNamedTextPerInlet)
{
    PopupInterface ui;
    vekcore_set_interface(&ui);
    void *p = make("print a b @popup 1");
    // Two names make two inlets, and there is one popup for each.
    EXPECT_EQ(ui.live, 2);
    send(p, 1, "hi 1");
    send(p, 0, "int 2");
    // Switching the attribute off frees both popups at once, and the "int 3" that follows adds
    // nothing to the shown texts.
    object_attr_setlong(p, gensym("popup"), 0);
    EXPECT_EQ(ui.live, 0);
    send(p, 0, "int 3");
    object_free(p);
    void *one = make("print @popup 1");
    send(one, 0, "bang");
    object_free(one);
    EXPECT_EQ(ui.live, 0);
    // The interface object lives on this test's stack, so it is taken out before the function
    // returns. The box without a name shows its text with no "name: " in front.
    vekcore_set_interface(nullptr);
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"b: hi 1", "a: 2", "bang"}));
}

TEST(ObjectsError, SubscribeAndDispatch)
{
    objtest::setup();
    Recorder listener;
    // Unsubscribing a box that is not on the list reports an error, both before it has subscribed
    // and on a second removal.
    EXPECT_EQ(error_unsubscribe(listener.box), VEK_ERR_GENERIC);
    t_atom_long n = error_subscribe(listener.box);
    EXPECT_GE(n, 1);
    void *owner = make("int");
    error("plain %d", 3);
    object_error(owner, "bad thing");
    warn("not an error");
    // The text arrives already formatted after the selector "error", with the box's name in front
    // when object_error posted it. The warning is not passed to listeners.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"0 error plain 3", "0 error int: bad thing"}));
    EXPECT_EQ(error_unsubscribe(listener.box), VEK_ERR_NONE);
    EXPECT_EQ(error_unsubscribe(listener.box), VEK_ERR_GENERIC);
    error("after");
    EXPECT_TRUE(listener.take().empty());
    object_free(owner);
}

TEST(ObjectsError, AssistAndLeavingWhenFreed)
{
    void *e = make("error 1");
    char text[512];
    object_method(e, gensym("assist"), nullptr, (void *)1, (void *)0, text);
    EXPECT_STREQ(text, " 1 Turns Error Listening On, 0 Turns It Off");
    object_method(e, gensym("assist"), nullptr, (void *)2, (void *)0, text);
    EXPECT_STREQ(text, " Error Message Output");
    EXPECT_EQ(error_unsubscribe(e), VEK_ERR_NONE); // it was listening
    // The check above took the box off the list, so it is put back by hand to give the free
    // something to remove.
    error_subscribe(e);
    object_free(e); // leaves the list
    error("nobody hears this"); // would reach a freed object otherwise
}

} // namespace
