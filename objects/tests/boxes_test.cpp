// The standard boxes' text, which documents save and load.
#include "objects/tests/scenario.h"

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

std::string gettext(void *o)
{
    long size = -1;
    char *text = nullptr;
    EXPECT_EQ(object_method(o, gensym("gettext"), &size, &text), nullptr);
    std::string s = text ? text : "(null)";
    EXPECT_EQ(size, (long)s.size());
    sysmem_freeptr(text);
    return s;
}

TEST(ObjectsBoxes, MessageTextRoundTrips)
{
    void *m = make("message");
    EXPECT_EQ(gettext(m), "");
    object_method(m, gensym("settext"), "a $1, b 2.5; vekboxreceiver c");
    EXPECT_EQ(gettext(m), "a $1, b 2.5; vekboxreceiver c");
    Recorder out, named;
    out.listen(m, 0);
    gensym("vekboxreceiver")->thing = named.box;
    send(m, 0, "int 7");
    gensym("vekboxreceiver")->thing = nullptr;
    EXPECT_EQ(out.take(), (std::vector<std::string>{"0 a 7", "0 b 2.5"}));
    EXPECT_EQ(named.take(), std::vector<std::string>{"0 c"});
    send(m, 0, "set x y");
    EXPECT_EQ(gettext(m), "x y");
    object_method(m, gensym("settext"), "");
    EXPECT_EQ(gettext(m), "");
    object_free(m);
}

TEST(ObjectsBoxes, CommentKeepsItsTextOthersHaveNone)
{
    void *c = make("comment hello there");
    EXPECT_EQ(inlet_count(c), 0);
    EXPECT_EQ(outlet_count(c), 0);
    EXPECT_EQ(gettext(c), "hello there");
    object_method(c, gensym("settext"), "new words");
    EXPECT_EQ(gettext(c), "new words");
    object_free(c);
    for (const char *cls : {"button", "toggle", "number", "flonum"}) {
        void *o = make(cls);
        object_method(o, gensym("settext"), "ignored");
        EXPECT_EQ(gettext(o), "") << cls;
        object_free(o);
    }
}

} // namespace
