// The operators beyond the group table: hints, names, the fuzzy attribute,
// results that are not plain numbers and the overflow that would trap.
#include "objects/tests/scenario.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using objtest::hint;
using objtest::make;
using objtest::Recorder;
using objtest::send;

TEST(ObjectsArith, HintsAndOperatorNames)
{
    for (const char *text : {"- 3", "- 3.5"}) {
        void *o = make(text);
        ASSERT_TRUE(o) << text;
        EXPECT_EQ(hint(o, 1, 0), "Set Left Operand, Trigger the Calculation");
        EXPECT_EQ(hint(o, 1, 1), "Set Right Operand");
        EXPECT_EQ(hint(o, 1, 2), "");
        EXPECT_EQ(hint(o, 2, 0), "Result = Left - Right");
        char name[256] = "";
        EXPECT_EQ(object_method(o, gensym("opname"), name), nullptr);
        EXPECT_STREQ(name, "-");
        object_free(o);
    }
}

TEST(ObjectsArith, OutletTypesFollowTheMembers)
{
    const struct { const char *text, *type; } cases[] = {
        {"+ 1", "int"}, {"+ 1.", "float"}, {"/ 2.", "float"}, {"> 1.", "int"},
        {"== 1.", "int"}, {"% 2.", "int"}, {"<< 1", "int"}};
    for (const auto &c : cases) {
        void *o = make(c.text);
        ASSERT_TRUE(o) << c.text;
        EXPECT_STREQ(outlet_gettype(outlet_nth(o, 0))->name, c.type) << c.text;
        object_free(o);
    }
}

TEST(ObjectsArith, FloatOnlyMembersRefuseFloats)
{
    for (const char *op : {"&&", "&", "||", "|", ">>", "<<"}) {
        PostCapture c;
        EXPECT_EQ(make(std::string(op) + " 2.5"), nullptr) << op;
        ASSERT_EQ(c.lines().size(), 1u) << op;
        EXPECT_EQ(c.lines()[0].text, "int only");
        EXPECT_EQ(c.lines()[0].kind, POST_KIND_ERROR);
    }
    void *sym = make("+ foo"); // a symbol argument is the int 0
    Recorder rec;
    rec.listen(sym, 0);
    send(sym, 0, "int 4");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 4"});
    object_free(sym);
}

TEST(ObjectsArith, FuzzyAttributeRefusesOtherSymbols)
{
    void *eq = make("== 0.5");
    Recorder rec;
    rec.listen(eq, 0);
    atom a;
    atom_setsym(&a, gensym("epsilon"));
    EXPECT_EQ(object_attr_setvalueof(eq, gensym("fuzzy"), 1, &a), VEK_ERR_NONE);
    atom_setsym(&a, gensym("loose"));
    EXPECT_NE(object_attr_setvalueof(eq, gensym("fuzzy"), 1, &a), VEK_ERR_NONE);
    EXPECT_NE(object_attr_setvalueof(eq, gensym("fuzzy"), 0, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_getsym(eq, gensym("fuzzy")), gensym("epsilon")); // the refused value left it
    send(eq, 0, "float 0.5000004");
    atom_setfloat(&a, 0.1);
    EXPECT_EQ(object_attr_setvalueof(eq, gensym("fuzzy"), 1, &a), VEK_ERR_NONE);
    send(eq, 0, "float 0.52");
    send(eq, 0, "float 0.6");
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 1", "0 int 1", "0 int 0"}));
    object_free(eq);
}

TEST(ObjectsArith, FloatDivisionAndRemainderByZero)
{
    void *div = make("/ 2.");
    void *mod = make("% 2.");
    Recorder rec(2);
    rec.listen(div, 0, 0);
    rec.listen(mod, 0, 1);
    send(div, 1, "float 0.");
    send(div, 0, "int 0"); // 0 times infinity
    send(div, 0, "int -1");
    send(mod, 1, "float 0.");
    send(mod, 0, "float 5.");
    std::vector<std::string> got = rec.take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[0].find("nan"), std::string::npos) << got[0];
    EXPECT_EQ(got[1], "0 float -inf");
    EXPECT_NE(got[2].find("nan"), std::string::npos) << got[2];
    object_free(div);
    object_free(mod);
}

TEST(ObjectsArith, IntegerWrapsWithoutTrapping)
{
    const struct { const char *op; t_atom_long left, right, result; } cases[] = {
        {"/", LONG_MIN, -1, LONG_MIN}, {"%", LONG_MIN, -1, 0},     {"+", LONG_MAX, 1, LONG_MIN},
        {"-", LONG_MIN, 1, LONG_MAX},  {"*", LONG_MIN, -1, LONG_MIN}, {"<<", 1, 63, LONG_MIN},
        {">>", LONG_MIN, 63, -1},      {"/", 7, -2, -3},           {"%", 7, -2, 1}};
    for (const auto &c : cases) {
        void *o = make(c.op);
        Recorder rec;
        rec.listen(o, 0);
        send(o, 1, "int " + std::to_string(c.right));
        send(o, 0, "int " + std::to_string(c.left));
        EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int " + std::to_string(c.result)})
            << c.left << " " << c.op << " " << c.right;
        object_free(o);
    }
}

// The integer members send through their own copy of the outlet's call:
// after a send it still follows a rewired outlet, and a member fed back into
// itself trips the stack guard and works again once the loop is undone.
TEST(ObjectsArith, IntegerSendsFollowRewiringAndStopARunawayLoop)
{
    void *a = make("+ 1"), *b = make("+ 10");
    outlet *out = outlet_nth(a, 0);
    Recorder rec;
    outlet_add(out, b);
    rec.listen(b, 0);
    send(a, 0, "int 1");
    send(a, 0, "int 2");
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 12", "0 int 13"}));
    outlet_rm(out, b);
    rec.listen(a, 0);
    send(a, 0, "int 3");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 4"});

    void *loop = make("+ 1");
    outlet *back = outlet_nth(loop, 0);
    outlet_add(back, loop);
    {
        PostCapture c;
        send(loop, 0, "int 0");
        EXPECT_EQ(c.count("stack overflow -- outlets are disabled until this message is cleared"), 1u);
    }
    outlet_rm(back, loop);
    rec.listen(loop, 0);
    send(loop, 0, "int 5");
    EXPECT_EQ(rec.take(), std::vector<std::string>{"0 int 6"});
    for (void *o : {a, b, loop})
        object_free(o);
}

// A runaway ring of members spends a hop on every hop, whatever its size
// and whether its members are integer, float or both in turn: none passes
// more numbers than a member of its kinds fed back into itself (a larger ring, a few
// frames' worth fewer: each member's first number takes a walk), and each
// says so once.
TEST(ObjectsArith, ARunawayRingStopsAfterTheSameHopsWhateverItsSize)
{
    auto run_ring = [](const std::vector<const char *> &kinds, int size) {
        std::vector<void *> ring;
        for (int i = 0; i < size; i++)
            ring.push_back(make(kinds[i % kinds.size()]));
        for (int i = 0; i < size; i++)
            outlet_add(outlet_nth(ring[i], 0), ring[(i + 1) % size]);
        {
            PostCapture c;
            send(ring[0], 0, "int 0");
            EXPECT_EQ(c.count("stack overflow -- outlets are disabled until this message is cleared"), 1u) << size;
        }
        for (int i = 0; i < size; i++)
            outlet_rm(outlet_nth(ring[i], 0), ring[(i + 1) % size]);
        // each member's left operand is the last number it took; a bang
        // sends that plus one
        long passed = 0;
        for (void *o : ring) {
            Recorder rec;
            rec.listen(o, 0);
            send(o, 0, "bang");
            std::vector<std::string> got = rec.take();
            EXPECT_EQ(got.size(), 1u) << size;
            if (!got.empty())
                passed = std::max(passed, std::stol(got[0].substr(got[0].rfind(' ') + 1)) - 1);
        }
        for (void *o : ring)
            object_free(o);
        return passed;
    };
    const std::vector<std::vector<const char *>> rings = {{"+ 1"}, {"+ 1."}, {"+ 1.", "+ 1"}};
    for (const auto &kinds : rings) {
        // where the stack, not the hops, stops a ring (frames of a build
        // without inlining), a member of each kind alone sets its own bound
        long one = 0;
        for (const char *kind : kinds)
            one = std::max(one, run_ring({kind}, 1));
        EXPECT_GT(one, 1000) << kinds[0];
        for (int size : {2, 3, 100, 1000}) {
            long passed = run_ring(kinds, size);
            EXPECT_LE(passed, one) << kinds[0] << " " << kinds.size() << " " << size;
            EXPECT_GT(passed, one / 2) << kinds[0] << " " << kinds.size() << " " << size;
        }
    }
}

// A chain longer than any run of hops one frame allows still passes every
// number through each member, in order, however deep it is entered.
TEST(ObjectsArith, AChainLongerThanAFramesHopsDeliversEveryNumber)
{
    std::vector<void *> chain;
    for (int i = 0; i < 1000; i++) {
        chain.push_back(make("+ 1"));
        if (i)
            outlet_add(outlet_nth(chain[i - 1], 0), chain[i]);
    }
    Recorder rec;
    rec.listen(chain.back(), 0);
    send(chain[0], 0, "int 0");
    send(chain[0], 0, "int 5");
    send(chain[500], 0, "int 0");
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 1000", "0 int 1005", "0 int 500"}));
    for (void *o : chain)
        object_free(o);
}

} // namespace

namespace {

// The integer members' own copies of their outlet's call are a shortcut of
// the general walk: a chain of each kind gives the same messages, in the
// same order, when every outlet also feeds a second receiver, which keeps
// the sends on the general walk.
TEST(ObjectsArith, AChainSendsTheSameMessagesWithoutItsShortcut)
{
    const char *kinds[] = {"+ 3",  "- 3",  "* 3",  "/ 3",  "% 3",  "<< 1",  ">> 1",  "& 6", "| 6", "== 3",
                           "!= 3", "> 3",  "< 3",  ">= 3", "<= 3", "&& 1",  "|| 0",  "+ 1.5", "- 0.5",
                           "* 2.", "/ 4.", "% 2.", "> 1."};
    const char *feed[] = {"int 7", "int -7", "int 0", "int 9223372036854775807", "float 2.5", "bang",
                          "list 3 4", "int 5"};
    auto run = [&](const char *kind, bool general) {
        std::vector<void *> chain;
        for (int i = 0; i < 6; i++) {
            chain.push_back(make(kind));
            if (i)
                outlet_add(outlet_nth(chain[i - 1], 0), chain[i]);
        }
        Recorder end, aside;
        end.listen(chain.back(), 0);
        if (general)
            for (size_t i = 0; i + 1 < chain.size(); i++)
                aside.listen(chain[i], 0);
        for (const char *m : feed)
            send(chain[0], 0, m);
        send(chain[2], 1, "int 0"); // a zero right operand midway
        send(chain[0], 0, "int 11");
        std::vector<std::string> got = end.take();
        for (void *o : chain)
            object_free(o);
        return got;
    };
    for (const char *kind : kinds) {
        const std::vector<std::string> shortcut = run(kind, false);
        EXPECT_EQ(shortcut.size(), 9u) << kind;
        EXPECT_EQ(shortcut, run(kind, true)) << kind;
    }
}

// Float members, select and route pass numbers on through their own copies
// of the outlet's calls, hop after hop, into each other and into the integer
// members: chains of each mix give the same messages, in the same order
// (matches and what leaves the end), as the general walk, which a second
// receiver on every outlet along the chain makes them take.
TEST(ObjectsArith, MixedChainsSendTheSameMessagesWithoutTheirShortcut)
{
    struct box {
        const char *text;
        long through; // the outlet the chain goes on from
    };
    const std::vector<std::vector<box>> chains = {
        {{"sel 1 2 3", 3}, {"sel 4 5", 2}, {"sel 9", 1}, {"sel 1 2 3", 3}},
        {{"sel 1.5 2", 2}, {"sel 2.5", 1}, {"sel 4 4.5", 2}, {"sel 1.5 2", 2}},
        {{"sel", 1}, {"sel", 1}, {"sel 3", 1}},
        {{"select 3.55 @matchfloat 1 @fuzzy 0.1", 1}, {"sel 7.5", 1}, {"select 2 @matchfloat 1", 1}},
        {{"+ 1.", 0}, {"sel 5 6", 2}, {"+ 1", 0}, {"sel 8.5", 1}, {"* 0.5", 0}, {"== 4.", 0}, {"sel 0", 1}},
        {{"- 0.5", 0}, {"+ 2", 0}, {"/ 2.", 0}, {"sel 1", 1}, {"> 1.", 0}, {"+ 0.25", 0}, {"% 2.", 0}},
        {{"== 3. @fuzzy 0.6", 0}, {"sel 1", 1}, {"+ 1.", 0}, {"!= 2. @fuzzy 0.5", 0}, {"sel 7", 1}},
        {{"route x y z", 3}, {"route 1 2", 2}, {"route x", 1}, {"route 7 float", 2}, {"route x y z", 3}},
        {{"route float x", 2}, {"route 3 int", 2}, {"routepass 2.5 4", 2}, {"route x", 1}},
        {{"+ 1.", 0}, {"route x y", 2}, {"sel 4 5", 2}, {"route x", 1}, {"+ 1", 0}, {"route 9", 1}, {"sel 2", 1}},
        {{"sel 1 2 3 4 5", 5}, {"sel 6 7 8 9", 4}, {"route 4 5 6 7 8", 5}, {"sel 0", 1}},
    };
    const char *feed[] = {"int 3",   "float 3.5", "float 2",  "int 7",    "float 1.5", "bang",
                          "list 4 5", "float 4.5", "int -1",  "float 8.5", "float 2.5", "float 3.6"};
    auto run = [&](const std::vector<box> &kind, bool general) {
        std::vector<void *> chain;
        for (const box &b : kind) {
            chain.push_back(make(b.text));
            EXPECT_TRUE(chain.back()) << b.text;
            if (chain.size() > 1)
                outlet_add(outlet_nth(chain[chain.size() - 2], kind[chain.size() - 2].through), chain.back());
        }
        // one inlet a box: its matches, and the end's numbers at the last
        Recorder seen((long)chain.size()), aside;
        for (size_t i = 0; i < chain.size(); i++)
            for (long o = 0; o < outlet_count(chain[i]); o++)
                if (o != kind[i].through)
                    seen.listen(chain[i], o, (long)i);
        seen.listen(chain.back(), kind.back().through, (long)chain.size() - 1);
        if (general)
            for (size_t i = 0; i + 1 < chain.size(); i++)
                aside.listen(chain[i], kind[i].through);
        for (const char *m : feed)
            send(chain[0], 0, m);
        if (outlet_count(chain[1]) > 1)
            send(chain[1], 1, "int 4"); // a new value or right operand midway
        for (const char *m : feed)
            send(chain[0], 0, m);
        std::vector<std::string> got = seen.take();
        for (void *o : chain)
            object_free(o);
        return got;
    };
    for (const std::vector<box> &kind : chains) {
        const std::vector<std::string> shortcut = run(kind, false);
        EXPECT_GT(shortcut.size(), 6u) << kind[0].text;
        EXPECT_EQ(shortcut, run(kind, true)) << kind[0].text;
    }
}

} // namespace
