// Boxes answer a run of messages the same whether each message is looked
// up afresh or found as the messages before it were.
#include "objects/tests/scenario.h"

#include <string>
#include <vector>

namespace {

void restamp(object *) {}

struct boxkind {
    const char *box;      /* what the messages go into */
    long inlet;
    const char *heard;    /* a box of its own whose outlets are printed; null: the box's */
};

const char *const kMessages[] = {
    "bang",       "int 3",      "int 1",     "float 2.5", "float 2",     "list 1 2 3", "list 7",
    "list 1.5",   "list x",     "list 1 2",  "symbol foo", "symbol x",   "x 1",        "foo",
    "y 2 3",      "set 4",      "int 2",     "list",
};

// The lines the box's outlets print for the messages sent twice over; with
// `fresh` every lookup made so far is dropped before each message.
std::vector<std::string> printed(const boxkind &k, bool fresh, vekclass *scratch)
{
    objtest::Scenario s;
    s.run(std::string("new b ") + k.box);
    std::string heard = "b";
    if (k.heard) {
        s.run(std::string("new h ") + k.heard);
        heard = "h";
    }
    for (long i = 0; i < outlet_count(s.object(heard)); i++) {
        std::string n = std::to_string(i);
        s.run("new p" + n + " print out" + n);
        s.run("connect " + heard + " " + n + " p" + n + " 0");
    }
    for (int round = 0; round < 2; round++)
        for (const char *m : kMessages) {
            if (fresh)
                class_addmethod(scratch, (method)restamp, "restamp", 0);
            s.run("send b " + std::to_string(k.inlet) + " " + m);
        }
    return s.lines();
}

TEST(RepeatedDispatch, BoxesPrintWhatAFreshLookupOfEveryMessagePrints)
{
    objtest::setup();
    const boxkind kinds[] = {
        {"t l", 0, nullptr},          {"t s", 0, nullptr},         {"t f f", 0, nullptr},
        {"t b l s a i", 0, nullptr},  {"route x y z", 0, nullptr}, {"route 1 2", 0, nullptr},
        {"sel 1 2 3", 0, nullptr},    {"sel x foo", 0, nullptr},   {"unpack 0 0", 0, nullptr},
        {"pack 0 0", 0, nullptr},     {"gate 1 1", 1, nullptr},
        {"gate 2 1", 1, nullptr},     {"gate 2 1", 0, nullptr},    {"s dispatchtest", 0, "r dispatchtest"},
        {"f 5", 0, nullptr},          {"+ 1.", 0, nullptr},
    };
    vekclass *scratch = class_new("dispatchtest_scratch", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    for (const boxkind &k : kinds) {
        std::vector<std::string> general = printed(k, true, scratch);
        EXPECT_FALSE(general.empty()) << k.box;
        EXPECT_EQ(printed(k, false, scratch), general) << k.box << " into inlet " << k.inlet;
    }
    class_free(scratch);
}

} // namespace
