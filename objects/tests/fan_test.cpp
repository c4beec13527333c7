// trigger, unpack, select and route beyond the group tables: outlet types,
// messages the console cannot show, and hints.
#include "objects/tests/scenario.h"

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;

// Gives an outlet's type name, with "(none)" for both a null type and an empty name, so the tables
// below can compare plain text.
std::string type_of(void *o, long outlet)
{
    symbol *t = outlet_gettype(outlet_nth(o, outlet));
    return t && *t->name ? t->name : "(none)";
}

// Records every outlet of o under its own number.
void listen_all(Recorder &rec, void *o)
{
    for (long i = 0; i < outlet_count(o); i++)
        rec.listen(o, i, i);
}

TEST(ObjectsTrigger, OutletTypesAndHints)
{
    // Number constants type their outlet as i and f do, and foo types it with its own name. The
    // entries l, s, #2 and getx leave the outlet untyped.
    void *t = make("t 3 2.5 i f l s b #2 foo getx");
    const char *types[] = {"int", "float", "int", "float", "(none)", "(none)", "bang", "(none)", "foo", "(none)"};
    const char *what[] = {"3", "2.500000", "int", "float", "list", "symbol", "bang", "anything", "foo", "getx"};
    // The loop indexes two arrays of ten, so a different count has to stop the test here.
    ASSERT_EQ(outlet_count(t), 10);
    for (long i = 0; i < 10; i++) {
        EXPECT_EQ(type_of(t, i), types[i]) << i;
        // Outlets fire from the right, so outlet 9 is number 10 - 9 = 1 and outlet 0 is number 10.
        EXPECT_EQ(hint(t, 2, i), "Output Order " + std::to_string(10 - i) + " (" + what[i] + ")");
    }
    EXPECT_EQ(hint(t, 1, 0), "Message to be Fanned to Multiple Outputs");
    object_free(t);
    void *plain = make("trigger");
    EXPECT_EQ(outlet_count(plain), 2);
    EXPECT_EQ(type_of(plain, 0), "(none)");
    object_free(plain);
}

// Every kind of entry takes an int, a float, a list, other messages and a bang, right to left.
TEST(ObjectsTrigger, EveryEntryKindTakesNumbersListsAndBang)
{
    void *t = make("t 3 2.5 i f l s b #2 foo");
    Recorder rec(9);
    listen_all(rec, t);
    struct row {
        const char *in;
        std::vector<std::string> out;
    };
    // Lines run from outlet 8 down to 0, the order of sending. The constants 3, 2.5 and foo ignore
    // the input. i truncates toward zero, -1.5 becoming -1, and both i and f read a list's first
    // element, or 0 when it is no number. s gives numbers and lists an empty selector, so int 5 is
    // recorded as the tag and a space, and list 7 2.5 has two spaces after the tag. #2 reduces
    // that same list to int 7.
    const row rows[] = {
        {"int 5", {"8 foo", "7 int 5", "6 bang", "5 ", "4 int 5", "3 float 5.", "2 int 5", "1 float 2.5", "0 int 3"}},
        {"float -1.5",
         {"8 foo", "7 float -1.5", "6 bang", "5 ", "4 float -1.5", "3 float -1.5", "2 int -1", "1 float 2.5",
          "0 int 3"}},
        {"bang", {"8 foo", "7 bang", "6 bang", "5 bang", "4 bang", "3 float 0.", "2 int 0", "1 float 2.5", "0 int 3"}},
        {"list 7 2.5",
         {"8 foo", "7 int 7", "6 bang", "5  7 2.5", "4 list 7 2.5", "3 float 7.", "2 int 7", "1 float 2.5", "0 int 3"}},
        {"foo 1 2", {"8 foo", "7 foo 1 2", "6 bang", "5 foo 1 2", "4 foo 1 2", "3 float 0.", "2 int 0", "1 float 2.5", "0 int 3"}},
        {"baz", {"8 foo", "7 baz", "6 bang", "5 baz", "4 baz", "3 float 0.", "2 int 0", "1 float 2.5", "0 int 3"}},
        {"list bar 2",
         {"8 foo", "7  bar 2", "6 bang", "5  bar 2", "4 list bar 2", "3 float 0.", "2 int 0", "1 float 2.5", "0 int 3"}},
    };
    for (const row &r : rows) {
        send(t, 0, r.in);
        EXPECT_EQ(rec.take(), r.out) << r.in;
    }
    object_free(t);
}

// The leftmost entry sends last, as the rest of the fan does: each kind of
// entry alone and on the left of a bang sends what it sends among others.
TEST(ObjectsTrigger, EachKindOfEntrySendsTheSameOnTheLeft)
{
    // The position of a kind here is its index into out in the rows below.
    const char *kinds[] = {"3", "2.5", "i", "f", "l", "s", "b", "foo"};
    const struct {
        const char *in;
        std::vector<std::string> out; // by kind
    } rows[] = {
        {"int 5", {"int 3", "float 2.5", "int 5", "float 5.", "int 5", "", "bang", "foo"}},
        {"float -1.5", {"int 3", "float 2.5", "int -1", "float -1.5", "float -1.5", "", "bang", "foo"}},
        {"bang", {"int 3", "float 2.5", "int 0", "float 0.", "bang", "bang", "bang", "foo"}},
        {"list 7 2.5", {"int 3", "float 2.5", "int 7", "float 7.", "list 7 2.5", " 7 2.5", "bang", "foo"}},
        {"foo 1 2", {"int 3", "float 2.5", "int 0", "float 0.", "foo 1 2", "foo 1 2", "bang", "foo"}},
    };
    for (size_t k = 0; k < sizeof kinds / sizeof *kinds; k++)
        for (bool alone : {true, false}) {
            std::string box = std::string("t ") + kinds[k] + (alone ? "" : " b");
            void *t = make(box.c_str());
            ASSERT_TRUE(t) << box;
            Recorder rec(2);
            listen_all(rec, t);
            for (const auto &r : rows) {
                send(t, 0, r.in);
                std::vector<std::string> want;
                // The bang sits to the right, so it is sent first and the entry under test
                // follows.
                if (!alone)
                    want.push_back("1 bang");
                want.push_back("0 " + r.out[k]);
                EXPECT_EQ(rec.take(), want) << box << " then " << r.in;
            }
            object_free(t);
        }
}

// A list entry on the left sends last, after every other entry has sent
// what the list reads as, whatever the entries to its right.
TEST(ObjectsTrigger, AListEntryOnTheLeftSendsLast)
{
    // In "t l a" the a is a constant like foo, so it sends the message a whatever the list holds.
    // The last case puts the list entry on the right, where it sends first.
    const struct {
        const char *box, *in;
        std::vector<std::string> out;
    } cases[] = {
        {"t l", "list 1 2 3", {"0 list 1 2 3"}},
        {"t l", "list foo 2", {"0 list foo 2"}},
        {"t l l", "list 1.5 x", {"1 list 1.5 x", "0 list 1.5 x"}},
        {"t l i s", "list 7 2.5", {"2  7 2.5", "1 int 7", "0 list 7 2.5"}},
        {"t l f b", "list foo 2", {"2 bang", "1 float 0.", "0 list foo 2"}},
        {"t l 5 foo", "list 4 5", {"2 foo", "1 int 5", "0 list 4 5"}},
        {"t l a", "list -3 2", {"1 a", "0 list -3 2"}},
        {"t f l", "list 7 2.5", {"1 list 7 2.5", "0 float 7."}},
    };
    for (const auto &c : cases) {
        void *t = make(c.box);
        ASSERT_TRUE(t) << c.box;
        // These boxes have from one to three outlets, so the recorder is sized from the box.
        Recorder rec(outlet_count(t));
        listen_all(rec, t);
        send(t, 0, c.in);
        EXPECT_EQ(rec.take(), c.out) << c.box << " then " << c.in;
        object_free(t);
    }
}

TEST(ObjectsTrigger, SymbolOfInputAndEmptyLists)
{
    void *t = make("t s l");
    Recorder rec(2);
    rec.listen(t, 0, 0);
    rec.listen(t, 1, 1);
    send(t, 0, "int 5");
    send(t, 0, "float 1.5");
    send(t, 0, "list foo 2");
    // A list without elements sends nothing from either outlet, so the four messages leave six
    // lines, two for each of the first three.
    send(t, 0, "list");
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"1 int 5", "0 ", "1 float 1.5", "0 ", "1 list foo 2",
                                                    "0  foo 2"}));
    object_free(t);
}

TEST(ObjectsUnpack, OutletTypesAndHints)
{
    // A symbol argument leaves its outlet untyped, unlike trigger, where foo becomes the outlet's
    // type.
    void *u = make("unpack 1 2.5 i f foo");
    const char *types[] = {"int", "float", "int", "float", "(none)"};
    for (long i = 0; i < 5; i++) {
        EXPECT_EQ(type_of(u, i), types[i]) << i;
        EXPECT_EQ(hint(u, 2, i), "Element " + std::to_string(i + 1) + " of List");
    }
    EXPECT_EQ(hint(u, 1, 0), "List to be Unpacked");
    object_free(u);
}

TEST(ObjectsSelect, FuzzyRefusalKeepsTheEpsilon)
{
    // The epsilon is how far a float may stray from the value: 0.1005 is 0.0005 from 0.1 and
    // matches.
    void *s = make("select 0.1 @matchfloat 1 @fuzzy 0.01");
    Recorder rec;
    rec.listen(s, 0);
    atom a;
    atom_setsym(&a, gensym("wide"));
    // The setter has to refuse the symbol and leave 0.01 in place. With the epsilon gone, the
    // float sent next would not match.
    EXPECT_NE(object_attr_setvalueof(s, gensym("fuzzy"), 1, &a), VEK_ERR_NONE);
    send(s, 0, "float 0.1005");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 bang"});
    EXPECT_EQ(object_attr_getchar(s, gensym("exact")), 1); // the alias reads the same field
    object_free(s);
}

// A number matches each value as the value stands now, whatever replaced
// it: an int value by the number's truncation, a float one exactly (or by
// truncation once loose), a symbol never; a float past what a long holds
// truncates to 0.
TEST(ObjectsSelect, NumbersMatchTheValuesAsTheyStandNow)
{
    // A message sent before the tested input. Inlet n, for n above 0, replaces the value that
    // outlet n - 1 answers for.
    struct change {
        long inlet;
        const char *msg;
    };
    // A float of 9.2e18 or more in size counts as 0, a cut-off a little below 2^63. Doubles of
    // this size are 1024 apart, so 9199999999999998976 is the next one below 9.2e18, and it still
    // converts and matches itself. Truncation is toward zero: -0.5 matches 0, not -1. When several
    // values match, the leftmost outlet alone sends, as with "sel 2 2".
    const struct {
        const char *box;
        // Without arguments, a list in the left inlet is input and change at once: "list 5 7"
        // tests 5, which goes to the no-match outlet as "1 int 5", and stores 7 as the value to
        // match.
        std::vector<change> changes;
        const char *in;
        // Output caused by the changes counts too, since nothing is taken from the recorder before
        // the input is sent.
        std::vector<std::string> out; // tagged by outlet
    } cases[] = {
        {"sel 1 2", {}, "float 2.7", {"1 bang"}},
        {"sel 1 2", {}, "int 3", {"2 int 3"}},
        {"sel 1 2", {{2, "float 2.5"}}, "float 2.5", {"1 bang"}},
        {"sel 1 2", {{2, "float 2.5"}}, "int 2", {"1 bang"}},
        {"sel 1 2", {{2, "foo"}}, "int 2", {"2 int 2"}},
        {"sel 1.5 2", {{1, "int 7"}}, "float 7.9", {"0 bang"}},
        {"sel 1.5 2", {}, "int 1", {"2 int 1"}},
        {"sel", {{0, "list 5 2.5"}}, "float 2.5", {"1 int 5", "0 bang"}},
        {"sel", {{0, "list 5 7"}}, "int 7", {"1 int 5", "0 bang"}},
        {"sel 1 2", {}, "float 1e30", {"2 float 1.e+30"}},
        {"sel 0", {}, "float 1e30", {"0 bang"}},
        {"sel 0", {}, "float 9.2e18", {"0 bang"}},
        {"sel 0", {}, "float -9.2e18", {"0 bang"}},
        {"sel 9199999999999998976", {}, "float 9199999999999998976", {"0 bang"}},
        {"sel -9199999999999998976", {}, "float -9199999999999998976", {"0 bang"}},
        {"sel 0 -1", {}, "float -0.5", {"0 bang"}},
        {"sel 7", {}, "int 0", {"1 int 0"}},
        {"sel 7", {}, "float 7.5", {"0 bang"}},
        {"sel 2 2", {}, "int 2", {"0 bang"}},
        {"sel 5 6 7 8", {}, "int 8", {"3 bang"}},
        {"sel 5 6 7 8", {}, "int 5", {"0 bang"}},
        {"sel 1 2 3 4 5", {}, "int 5", {"4 bang"}},
        {"sel 1 2 3 4 5", {}, "int 6", {"5 int 6"}},
        {"sel 1 2 3", {{3, "int 9"}}, "int 9", {"2 bang"}},
        {"sel 1 2 3", {{3, "int 9"}}, "float 3", {"3 float 3."}},
        {"sel 0 1", {{1, "float 0.5"}}, "int 1", {"1 bang"}},
        {"sel 0 1", {{1, "float 0.5"}}, "float 0.5", {"0 bang"}},
        {"sel 1 2 3 4 5", {{5, "int 1"}}, "int 1", {"0 bang"}},
    };
    for (const auto &c : cases) {
        void *s = make(c.box);
        ASSERT_TRUE(s) << c.box;
        Recorder rec(outlet_count(s));
        listen_all(rec, s);
        // The changes go in first, so matching has to use the replaced values and not ones
        // remembered from creation: "sel 1 2 3" with 9 sent to inlet 3 no longer matches 3.
        for (const change &ch : c.changes)
            send(s, ch.inlet, ch.msg);
        send(s, 0, c.in);
        EXPECT_EQ(rec.take(), c.out) << c.box << " then " << c.in;
        object_free(s);
    }
}

TEST(ObjectsSelect, Hints)
{
    // Inlet 0 takes the input, so inlet numbers run one ahead of the values. The outlet after the
    // last value is the no-match one.
    void *s = make("select 1 foo");
    EXPECT_EQ(hint(s, 1, 0), "Value to be Tested");
    EXPECT_EQ(hint(s, 1, 2), "Set Value (foo) to Match");
    EXPECT_EQ(hint(s, 2, 0), "bang if Input Matches 1");
    EXPECT_EQ(hint(s, 2, 2), "Input if Input Doesn't Match");
    EXPECT_EQ(type_of(s, 0), "bang");
    object_free(s);
}

TEST(ObjectsRoute, HintsAndHelpName)
{
    void *r = make("route 1 foo"), *p = make("routepass 1"), *m = make("messfilt a b");
    EXPECT_EQ(hint(r, 1, 0), "Number or list to be Routed");
    EXPECT_EQ(hint(r, 1, 2), "Change Selector for Match foo");
    EXPECT_EQ(hint(r, 2, 0), "Outputs if Input Matches 1");
    EXPECT_EQ(hint(r, 2, 2), "Input if Input Doesn't Match");
    EXPECT_EQ(hint(m, 1, 0), "Message to be Routed");
    EXPECT_EQ(hint(m, 2, 1), "Message Arguments if Message is b");
    EXPECT_EQ(hint(m, 2, 2), "Input Message if Message Doesn't Match");
    // The caller provides the buffer and the method writes the name into it.
    char name[256];
    object_method(r, gensym("helpname"), name);
    EXPECT_STREQ(name, "route");
    object_method(p, gensym("helpname"), name);
    EXPECT_STREQ(name, "routepass");
    // One inlet takes the input, and each of the two entries adds one to change its selector.
    EXPECT_EQ(inlet_count(r), 3);
    void *many = make("messfilt a b c d e f g h i j k l");
    EXPECT_EQ(outlet_count(many), 11); // ten entries and the no-match outlet
    for (void *o : {r, p, m, many})
        object_free(o);
}

TEST(ObjectsNumeric, Hints)
{
    void *a = make("abs"), *ac = make("accum"), *c = make("change");
    EXPECT_EQ(hint(a, 1, 0), " Input for Absolute Value");
    EXPECT_EQ(hint(a, 2, 0), " Absolute Value of Input");
    EXPECT_EQ(hint(ac, 1, 1), " Add Input to Current Value");
    EXPECT_EQ(hint(ac, 1, 2), " Multiplies Current Value by Input");
    EXPECT_EQ(hint(ac, 2, 0), " Accumulator Output");
    EXPECT_EQ(hint(c, 2, 1), " 1 for Logical Transition from 0 to Non-Zero");
    EXPECT_EQ(hint(c, 2, 2), " 1 for Logical Transition from Non-Zero to 0");
    for (void *o : {a, ac, c})
        object_free(o);
}

// A cord between two boxes calls the receiver's own method when that is
// what dispatch would find; every message along such a cord, sent again and
// again, reaches the same boxes in the same order as along cords whose
// outlets also feed a second receiver, which take the general walk.
TEST(ObjectsCords, EveryBoxHearsTheSameAlongAnOnlyCordAsAlongASharedOne)
{
    struct row {
        const char *from, *to;
        std::vector<std::pair<long, long>> cords; // from's outlet to to's inlet
        long in;                                  // from's inlet the messages go into
    };
    const row rows[] = {
        {"t l", "t l", {{0, 0}}, 0},
        {"t s", "t s", {{0, 0}}, 0},
        {"t l s b", "t l s b", {{0, 0}, {1, 0}, {2, 0}}, 0},
        {"route x y z", "route x y z", {{3, 0}, {0, 0}}, 0},
        {"sel 1 2 3", "sel 1 2 3", {{3, 0}, {0, 0}}, 0},
        {"sel a b", "sel a b", {{2, 0}, {0, 0}}, 0},
        {"unpack 0 0", "pack 0 0", {{1, 1}, {0, 0}}, 0},
        {"pack 0 0", "unpack 0 0", {{0, 0}}, 0},
        {"gate 2 2", "gate 2 2", {{1, 1}, {0, 0}}, 1},
    };
    // Neighbouring messages differ in selector or length, so a lookup kept from one message is put
    // to the test by the next.
    const char *messages[] = {"list 1 2 3", "list 1 2", "symbol foo", "list foo 2", "list", "list 1",
                              "int 1",      "float 2.5", "x 1",      "bang",       "list 2 1", "symbol x"};
    for (const row &r : rows) {
        // Both runs build their own pair of boxes, so values stored during one cannot reach the
        // other.
        auto run = [&](bool shared) {
            void *a = make(r.from), *b = make(r.to);
            Recorder rec(outlet_count(b)), sink;
            // Inlet 0 is addressed as the box itself; a higher inlet goes through the object that
            // inlet_nth returns.
            for (const auto &c : r.cords)
                outlet_add(outlet_nth(a, c.first), c.second ? (void *)inlet_nth(b, c.second) : b);
            for (long i = 0; i < outlet_count(b); i++)
                rec.listen(b, i, i);
            // This gives every outlet of both boxes a second receiver. What sink records is not
            // read; it is there to make the cords shared.
            if (shared)
                for (void *o : {a, b})
                    for (long i = 0; i < outlet_count(o); i++)
                        sink.listen(o, i);
            // From the second round on, the first box has met each message before, so repeated
            // dispatch is compared as well as the first.
            for (int round = 0; round < 3; round++)
                for (const char *m : messages)
                    send(a, r.in, m);
            std::vector<std::string> seen = rec.take();
            object_free(a);
            object_free(b);
            return seen;
        };
        std::vector<std::string> only = run(false);
        // Two runs that both recorded nothing would compare equal, so one is checked to be
        // non-empty first.
        EXPECT_FALSE(only.empty()) << r.from;
        EXPECT_EQ(only, run(true)) << r.from << " -> " << r.to;
    }
}

} // namespace
