// The standard boxes: their text, which documents save and load, and what
// the value boxes send and show.
#include "objects/tests/scenario.h"
#include "objects/tests/seq_fixture.h"

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

// The size starts at -1 so that a method that does not set it fails. It must count the characters
// without the terminator. A null text becomes "(null)", whose six characters expose a size of 0.
// The text is the caller's to free, after it has been copied.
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
    // One text covers three kinds of part: $1 is replaced by the incoming value, a comma starts
    // another message to the outlet, and a semicolon makes the next word the receiver of what
    // follows.
    object_method(m, gensym("settext"), "a $1, b 2.5; vekboxreceiver c");
    EXPECT_EQ(gettext(m), "a $1, b 2.5; vekboxreceiver c");
    Recorder out, named;
    out.listen(m, 0);
    // Binding the recorder to the symbol makes it the named receiver. It is unbound right after
    // the send, since the recorder is gone when the test ends and the symbol is not.
    gensym("vekboxreceiver")->thing = named.box;
    send(m, 0, "int 7");
    gensym("vekboxreceiver")->thing = nullptr;
    EXPECT_EQ(out.take(), (std::vector<std::string>{"0 a 7", "0 b 2.5"}));
    EXPECT_EQ(named.take(), std::vector<std::string>{"0 c"});
    // "set" replaces the whole text, including the parts after the comma and the semicolon.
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
    // These boxes accept the settext call but hold no text, so gettext must still answer an empty
    // string.
    for (const char *cls : {"button", "toggle", "number", "flonum"}) {
        void *o = make(cls);
        object_method(o, gensym("settext"), "ignored");
        EXPECT_EQ(gettext(o), "") << cls;
        object_free(o);
    }
}

} // namespace

namespace {

// The start value of -1 shows up in the comparison if the method writes nothing.
double getvalue(void *o)
{
    double v = -1;
    object_method(o, gensym("getvalue"), &v);
    return v;
}

// The text is parsed into atoms just as typed attribute values are. An empty text gives no atoms,
// which is how a bound is taken away again.
void setattr(void *o, const char *name, const std::string &text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text.c_str());
    object_attr_setvalueof(o, gensym(name), ac, av);
    sysmem_freeptr(av);
}

// What the value boxes send and show: a toggle flips between 0 and its
// number, the number boxes keep within their bounds and "set" sends nothing.
TEST(ObjectsBoxes, ValueBoxesSendAndShowTheirValue)
{
    // The toggle remembers its last number: after "int 5" a bang gives 0. The number box clips 50
    // to 10 and -9 to -2 and cuts 3.7 to 3; its "set 4" is silent until the bang sends it.
    struct {
        const char *cls, *minimum, *maximum;
        std::vector<std::string> in, out;
        double shown;
    } const cases[] = {
        {"toggle", "", "", {"bang", "bang", "int 5", "bang", "set 3"}, {"0 int 1", "0 int 0", "0 int 5", "0 int 0"}, 3},
        {"number", "-2", "10", {"int 50", "float 3.7", "int -9", "set 4", "bang"}, {"0 int 10", "0 int 3", "0 int -2", "0 int 4"}, 4},
        {"flonum", "0.5", "", {"float 0.25", "int 2", "float 1.5"}, {"0 float 0.5", "0 float 2.", "0 float 1.5"}, 1.5},
        {"number", "", "", {"int -100000"}, {"0 int -100000"}, -100000},
    };
    for (const auto &c : cases) {
        void *o = make(c.cls);
        // An empty column leaves the bound unset, and the last row shows that an unset minimum
        // lets -100000 through.
        if (*c.minimum)
            setattr(o, "minimum", c.minimum);
        if (*c.maximum)
            setattr(o, "maximum", c.maximum);
        Recorder out;
        out.listen(o, 0);
        for (const std::string &m : c.in)
            send(o, 0, m);
        EXPECT_EQ(out.take(), c.out) << c.cls;
        EXPECT_EQ(getvalue(o), c.shown) << c.cls;
        object_free(o);
    }
}

TEST(ObjectsBoxes, BoundsAnswerNothingUntilSetAndClipTheHeldValue)
{
    void *n = make("number");
    // The count starts at -1 so that the 0 of an unset bound has to be written by the getter.
    long ac = -1;
    atom *av = nullptr;
    object_attr_getvalueof(n, gensym("maximum"), &ac, &av);
    EXPECT_EQ(ac, 0);
    sysmem_freeptr(av);
    send(n, 0, "set 20");
    // Setting the bound changes the value already held, from 20 to 12, without a new message.
    setattr(n, "maximum", "12");
    EXPECT_EQ(getvalue(n), 12);
    setattr(n, "maximum", "");
    send(n, 0, "set 20");
    EXPECT_EQ(getvalue(n), 20) << "an empty bound is none";
    object_free(n);
}

} // namespace

namespace {

using ButtonFlash = seqtest::SeqFixture;

// A button lights for a moment after any message.
TEST_F(ButtonFlash, LightsForAMomentAfterAnyMessage)
{
    void *b = box("button");
    ASSERT_NE(b, nullptr);
    // The message arrives at 10. The button must still be lit at 60 and dark again by 111, so a
    // longer or much shorter flash fails.
    send_at(10, b, "int 4");
    EXPECT_EQ(getvalue(b), 1);
    at(60);
    EXPECT_EQ(getvalue(b), 1);
    at(111);
    EXPECT_EQ(getvalue(b), 0);
}

} // namespace

namespace {

// A radio group chooses one item by index; as check boxes each item is a
// bit of the value. Values outside the items are kept to them.
TEST(ObjectsBoxes, RadioGroupKeepsItsValueToItsItems)
{
    // A single choice clips to the items: with three, 7 becomes 2 and -1 becomes 0. Check boxes
    // keep the bits that have an item: 13 is binary 1101, and three items leave 101, which is 5,
    // where clipping would have given 7.
    struct {
        long itemtype, size;
        std::vector<std::string> in, out;
        double shown;
    } const cases[] = {
        {0, 3, {"int 2", "int 7", "int -1", "set 1", "bang"}, {"0 int 2", "0 int 2", "0 int 0", "0 int 1"}, 1},
        {1, 1, {"int 1", "int 0", "int 3", "set 0"}, {"0 int 1", "0 int 0", "0 int 1"}, 0},
        {1, 3, {"int 5", "int 13", "float 2.5"}, {"0 int 5", "0 int 5", "0 int 2"}, 2},
    };
    for (const auto &c : cases) {
        void *o = make("radiogroup");
        ASSERT_NE(o, nullptr);
        // Type and size are set before any message, as they decide how a value is limited.
        setattr(o, "itemtype", std::to_string(c.itemtype));
        setattr(o, "size", std::to_string(c.size));
        Recorder out;
        out.listen(o, 0);
        for (const std::string &m : c.in)
            send(o, 0, m);
        EXPECT_EQ(out.take(), c.out) << c.itemtype << " " << c.size;
        EXPECT_EQ(getvalue(o), c.shown) << c.itemtype << " " << c.size;
        object_free(o);
    }
    void *o = make("radiogroup");
    setattr(o, "size", "0");
    EXPECT_EQ(object_attr_getlong(o, gensym("size")), 1) << "at least one item";
    object_free(o);
}

} // namespace
