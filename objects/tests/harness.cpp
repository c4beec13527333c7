// The scenario runner and the recorder box of the built-in object tests.
#include <gtest/gtest.h>
#include "objects/tests/harness.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace objtest {

namespace {

// Atoms of one text, separators and dollars as message text has them.
std::vector<atom> parse(const std::string &text)
{
    binbuf *b = binbuf_new();
    // binbuf_text moves the pointer it is given, so it gets a local one and the string itself
    // keeps its start.
    char *p = const_cast<char *>(text.c_str());
    binbuf_text(b, &p, (long)text.size());
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(b, &n, &av);
    // The atoms are copied out before their array and the binbuf are freed. Empty text gives n = 0
    // and an empty vector.
    std::vector<atom> out(av, av + n);
    sysmem_freeptr(av);
    object_free(b);
    // Trailing semicolons would otherwise count as arguments of the message or box.
    while (!out.empty() && out.back().a_type == ATOM_SEMI)
        out.pop_back();
    return out;
}

std::string atoms_text(long argc, const atom *argv)
{
    long size = 0;
    char *text = nullptr;
    atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_RAWQUOTE);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

void deliver(outlet *out, symbol *sel, long argc, const atom *argv)
{
    // Selectors with a typed outlet call use it only when the argument count fits. "int" with no
    // argument or with two goes out as a general message, as does a selector such as "follow".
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

vekclass *s_recorder_class;

// The object header has to come first, because the struct is passed around as an object pointer.
// The log is a pointer since object_alloc runs no C++ constructor; Recorder creates and deletes
// it.
struct recorder {
    object ob;
    long inletnum;
    std::vector<std::string> *log;
};

void recorder_anything(recorder *x, symbol *s, long argc, atom *argv)
{
    // A line is the inlet, the selector and the arguments, as in "0 int 60". The tests compare
    // these strings exactly.
    std::string line = std::to_string(proxy_getinlet(x)) + " " + s->name;
    if (argc > 0)
        line += " " + atoms_text(argc, argv);
    x->log->push_back(line);
}

} // namespace

void setup()
{
    static std::once_flag once;
    // The runtime is started before the class is registered. Each entry point may call setup(), so
    // the flag keeps both to one run per process.
    std::call_once(once, [] {
        qnew_init();
        vek_internals_init();
        s_recorder_class = class_new("recorder", nullptr, nullptr, sizeof(recorder), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_recorder_class, (method)recorder_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_recorder_class, (method)recorder_anything, "error", ATOM_GIMME, 0);
    });
}

std::string console_line(const PostedLine &line)
{
    symbol *name = object_postname(line.o);
    // The sender's name is put in front only if it has one; otherwise the text stands alone.
    return *name->name ? std::string(name->name) + ": " + line.text : line.text;
}

void *make(const std::string &text)
{
    setup();
    std::vector<atom> av = parse(text);
    // Text that is empty or starts with a number names no class and gives null.
    if (av.empty() || av[0].a_type != ATOM_SYM)
        return nullptr;
    symbol *cls = av[0].a_w.w_sym;
    long argc = (long)av.size() - 1;
    // A class registered as a box is made directly. Any other name goes to the general object
    // maker, with the class name as selector and the same arguments.
    if (class_findbyname(gensym("box"), cls))
        return object_new_typed(gensym("box"), cls, argc, av.data() + 1);
    return typedmess(g_vek_qnewobj, cls, argc, av.data() + 1);
}

void send(void *o, long inlet, const std::string &message)
{
    std::vector<atom> av = parse(message);
    void *dest = inlet == 0 ? o : (void *)inlet_nth(o, inlet);
    ASSERT_TRUE(dest) << "no inlet " << inlet;
    // The message travels through a temporary outlet, so the box receives it as it would from a
    // patch cord rather than by a direct method call.
    outlet *feed = outlet_new(nullptr, nullptr);
    ASSERT_EQ(outlet_add(feed, dest), VEK_ERR_NONE);
    // Empty text is a bang. Text starting with a number is sent as a list, even if it is a single
    // number, which is why the tests write "int 60".
    if (av.empty())
        outlet_bang(feed);
    else if (av[0].a_type == ATOM_SYM)
        deliver(feed, av[0].a_w.w_sym, (long)av.size() - 1, av.data() + 1);
    else
        outlet_list(feed, nullptr, (long)av.size(), av.data());
    // The cord is removed before its outlet is freed.
    outlet_rm(feed, dest);
    object_free(feed);
}

std::string hint(void *o, long kind, long index)
{
    // The text stays "unset" if the assist method writes nothing, which makes a missing hint
    // visible in the comparison.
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
        // Scenario files may hold blank lines and # remarks. Expected output is read with this
        // turned off, since such lines can be real output there.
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
    // Symbols let go of their objects before these are freed, so no name is left pointing at a
    // dead object. The objects then go in reverse order of creation.
    for (symbol *s : bound_)
        s->thing = nullptr;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        object_free(*it);
}

void *Scenario::object(const std::string &name) const
{
    auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second;
}

// A command is a verb, an object name and the rest of the line, for example "new a notein 1" or
// "connect a 0 b 1". False means a bad command or a failed connection; a box that could not be
// made is passed over with true.
bool Scenario::run(const std::string &command)
{
    std::istringstream words(command);
    std::string verb, name;
    words >> verb >> name;
    std::string rest;
    std::getline(words, rest);
    if (verb == "new") {
        void *o = make(rest);
        // A failed box is stored as null, so later commands naming it find nothing to act on. Only
        // real objects enter order_ to be freed.
        objects_[name] = o;
        if (o)
            order_.push_back(o);
        return true;
    }
    void *o = object(name);
    if (verb == "bind") {
        // The rest still has its leading blank, which must not become part of the symbol. The
        // command has to supply a symbol name here.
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
        // EXPECT_TRUE does not leave the function, so the pointers are tested again before they
        // are used.
        return dest && outlet_nth(o, outnum) && outlet_add(outlet_nth(o, outnum), dest) == VEK_ERR_NONE;
    }
    if (verb == "send") {
        std::istringstream args(rest);
        long inlet = 0;
        args >> inlet;
        std::string message;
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
    std::vector<std::string> out;
    for (const PostedLine &l : capture_.lines())
        out.push_back(console_line(l));
    return out;
}

std::vector<std::string> run_group(const std::string &group)
{
    Scenario s;
    for (const std::string &command : file_lines(std::string(VEK_OBJECTS_TEST_DIR) + "/scenarios/" + group + ".txt", true))
        s.run(command);
    // The lines are copied while the scenario still lives; its objects are freed on return.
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

Recorder::Recorder(long inlets)
{
    setup();
    recorder *x = (recorder *)object_alloc(s_recorder_class);
    x->log = new std::vector<std::string>();
    // Inlet 0 is the object itself, so only inlets from 1 up need a proxy. They are made from the
    // highest down.
    for (long i = inlets - 1; i >= 1; i--)
        proxy_new(x, i, &x->inletnum);
    box = (object *)x;
}

Recorder::~Recorder()
{
    // The log is reached through the object, so it has to go first.
    delete ((recorder *)box)->log;
    object_free(box);
}

void Recorder::listen(void *from, long outletnum, long inlet)
{
    void *dest = inlet == 0 ? (void *)box : (void *)inlet_nth(box, inlet);
    ASSERT_TRUE(outlet_nth(from, outletnum)) << "no outlet " << outletnum;
    ASSERT_EQ(outlet_add(outlet_nth(from, outletnum), dest), VEK_ERR_NONE);
}

std::vector<std::string> Recorder::take()
{
    std::vector<std::string> out;
    // The swap empties the log as it reads it, so the next call returns only what arrived since.
    out.swap(*((recorder *)box)->log);
    return out;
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
