// The scenario runner of the built-in object tests.
#include <gtest/gtest.h>
#include "objects/tests/scenario.h"
#include "tests/support/atoms.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace objtest {

namespace {

// Turns text into boxes and messages and runs whole networks from scenario files. run_group()
// hands each command to a Scenario, which makes boxes through make() and sends through send(),
// then returns the console lines captured meanwhile. A box that could not be made stays under its
// name as null, and connect and send pass over it, so the rest of the scenario still runs. This
// function picks the outlet call by selector and atom count: "int 3" goes out as an int, "int 3 4"
// as a general message.
void deliver(outlet *out, symbol *sel, long argc, const atom *argv)
{
    if (sel == gensym("int") && argc == 1)
        outlet_int(out, atom_getlong(argv));
    else if (sel == gensym("float") && argc == 1)
        outlet_float(out, atom_getfloat(argv));
    else if (sel == gensym("bang") && argc == 0)
        outlet_bang(out);
    else if (sel == gensym("list"))
        outlet_list(out, nullptr, argc, argv);
    else
        outlet_anything(out, sel, argc, argv);
}

} // namespace

void setup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qnew_init();
        vek_internals_init();
    });
}

void *make(const std::string &text)
{
    setup();
    std::vector<atom> av = vektest::message_atoms(text);
    // Empty text or text starting with a number names no class and gives null.
    if (av.empty() || av[0].a_type != ATOM_SYM)
        return nullptr;
    symbol *cls = av[0].a_w.w_sym;
    long argc = (long)av.size() - 1;
    // A box class wins over a factory creator of the same name; "f 2.5" has no box class and goes
    // to the factory.
    if (class_findbyname(gensym("box"), cls))
        return object_new_typed(gensym("box"), cls, argc, av.data() + 1);
    return typedmess(g_vek_qnewobj, cls, argc, av.data() + 1);
}

void send(void *o, long inlet, const std::string &message)
{
    std::vector<atom> av = vektest::message_atoms(message);
    // Inlet 0 is the object itself; the others are reached through what inlet_nth() returns.
    void *dest = inlet == 0 ? o : (void *)inlet_nth(o, inlet);
    ASSERT_TRUE(dest) << "no inlet " << inlet;
    outlet *feed = outlet_new(nullptr, nullptr);
    ASSERT_EQ(outlet_add(feed, dest), VEK_ERR_NONE);
    // An empty message is sent as a bang, and one starting with a number as a list, even when it
    // holds a single number.
    if (av.empty())
        outlet_bang(feed);
    else if (av[0].a_type == ATOM_SYM)
        deliver(feed, av[0].a_w.w_sym, (long)av.size() - 1, av.data() + 1);
    else
        outlet_list(feed, nullptr, (long)av.size(), av.data());
    outlet_rm(feed, dest);
    object_free(feed);
}

std::string hint(void *o, long kind, long index)
{
    // The text stays "unset" if the method writes nothing.
    char text[512] = "unset";
    object_method(o, gensym("assist"), nullptr, (void *)(t_ptr_int)kind, (void *)(t_ptr_int)index, text);
    return text;
}

std::vector<std::string> file_lines(const std::string &path, bool comments)
{
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        // Blank lines are dropped along with comments; in a table of expected lines they are kept,
        // because they count as lines.
        if (comments && (line.empty() || line[0] == '#'))
            continue;
        out.push_back(line);
    }
    return out;
}

Scenario::Scenario()
{
    setup();
}

Scenario::~Scenario()
{
    // Symbols let go of their objects first, so none is left pointing at a freed box.
    for (symbol *s : bound_)
        s->thing = nullptr;
    // The last box made is freed first.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        object_free(*it);
}

void *Scenario::object(const std::string &name) const
{
    auto it = objects_.find(name);
    // Null stands both for an unknown name and for a box that failed to be made.
    return it == objects_.end() ? nullptr : it->second;
}

bool Scenario::run(const std::string &command)
{
    std::istringstream words(command);
    std::string verb, name;
    words >> verb >> name;
    std::string rest;
    // For "new b route 1 2" the name is "b" and the rest " route 1 2", with its leading space.
    std::getline(words, rest);
    if (verb == "new") {
        void *o = make(rest);
        // If a name is used again, the newer box takes it over, while order_ still holds the older
        // one for freeing.
        objects_[name] = o;
        if (o)
            order_.push_back(o);
        return true;
    }
    void *o = object(name);
    if (verb == "bind") {
        std::string sym = rest.substr(rest.find_first_not_of(' '));
        gensym(sym.c_str())->thing = o;
        bound_.push_back(gensym(sym.c_str()));
        return true;
    }
    if (verb == "connect") {
        long outnum = 0, innum = 0;
        std::string dst;
        std::istringstream args(rest);
        args >> outnum >> dst >> innum;
        void *to = object(dst);
        if (!o || !to)
            return true; // a box that failed to be made has no cords
        void *dest = innum == 0 ? to : (void *)inlet_nth(to, innum);
        EXPECT_TRUE(dest && outlet_nth(o, outnum)) << command;
        return dest && outlet_nth(o, outnum) && outlet_add(outlet_nth(o, outnum), dest) == VEK_ERR_NONE;
    }
    if (verb == "send") {
        std::istringstream args(rest);
        long inlet = 0;
        args >> inlet;
        std::string message;
        // With nothing after the inlet number the message is empty, which send() turns into a
        // bang.
        std::getline(args, message);
        if (o)
            send(o, inlet, message);
        return true;
    }
    ADD_FAILURE() << "bad scenario command: " << command;
    return false;
}

std::vector<std::string> Scenario::lines() const
{
    return capture_.console();
}

std::vector<std::string> run_group(const std::string &group)
{
    Scenario s;
    for (const std::string &command : file_lines(std::string(VEK_OBJECTS_TEST_DIR) + "/scenarios/" + group + ".txt", true))
        s.run(command);
    // The lines are copied before s is destroyed, so posts made while the boxes are freed are not
    // among them.
    return s.lines();
}

std::vector<std::string> expected_group(const std::string &group)
{
    return file_lines(std::string(VEK_OBJECTS_TEST_DIR) + "/expected/" + group + ".txt", false);
}

void expect_lines(const std::vector<std::string> &actual, const std::vector<std::string> &expected)
{
    size_t n = std::max(actual.size(), expected.size());
    for (size_t i = 0; i < n; i++) {
        const char *missing = "(no line)";
        EXPECT_EQ(i < actual.size() ? actual[i] : missing, i < expected.size() ? expected[i] : missing)
            << "line " << i + 1;
    }
}

} // namespace objtest

namespace {

/* Every test program of this folder starts with the objects registered, so a
 * test run alone (as ctest runs them) sees what the whole program sees. */
struct RegistrationEnvironment : ::testing::Environment {
    void SetUp() override { objtest::setup(); }
};
::testing::Environment *const s_environment = ::testing::AddGlobalTestEnvironment(new RegistrationEnvironment);

} // namespace
