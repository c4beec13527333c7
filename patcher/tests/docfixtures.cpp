// The document test fixtures of docfixtures.h.
#include "patcher/tests/docfixtures.h"
#include "kernel/data/dicttext.h"
#include "tests/support/atoms.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace dtest {
namespace {

// Puts two small box classes into the object system and wraps the calls that turn JSON text into
// patchers and back. load() runs setup() first, so the boxes in its text can name those classes. A
// message sent to a "pemit" box leaves by its outlet, follows a cord and ends as one line in the
// log that records() shares across the whole process. The text builders nest: records from
// newobj(), cord() and iobox() are joined by body(), and document() wraps the result for load().
vekclass *s_record, *s_emit;

struct Record {
    object ob;
    symbol *name;
    long inlet;
};

struct Emit {
    object ob;
    outlet *out;
    long argc;
    atom argv[16];
};

// The arguments are a name, "r" if absent, and an inlet count, 1 if absent. Inlet 0 is the
// object's own, so "precord r 2" makes a single proxy, for inlet 1, and a count of 1 or less makes
// none.
void *record_new(symbol *, long argc, atom *argv)
{
    Record *x = (Record *)object_alloc(s_record);
    x->name = argc > 0 ? atom_getsym(argv) : gensym("r");
    long inlets = argc > 1 ? (long)atom_getlong(argv + 1) : 1;
    for (long i = inlets - 1; i > 0; i--)
        proxy_new(x, i, &x->inlet);
    return x;
}

void record_any(Record *x, symbol *s, long argc, atom *argv)
{
    // proxy_getinlet() tells which inlet the message being handled came in by, so this has to run
    // inside the message call. A 7 sent as a list to the first inlet of "precord r" gives "r 0
    // list 7"; without arguments the line ends at the selector, as in "r 0 bang".
    std::string line = std::string(x->name->name) + " " + std::to_string(proxy_getinlet(x)) + " " + s->name;
    std::string args = vektest::text_of(argc, argv);
    records().push_back(args.empty() ? line : line + " " + args);
}

void record_int(Record *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    record_any(x, gensym("int"), 1, &a);
}

void record_bang(Record *x) { record_any(x, gensym("bang"), 0, nullptr); }

void *emit_new(symbol *, long argc, atom *argv)
{
    Emit *x = (Emit *)object_alloc(s_emit);
    // Arguments past the sixteenth are dropped, because argv has room for 16 atoms.
    x->argc = argc < 16 ? argc : 16;
    for (long i = 0; i < x->argc; i++)
        x->argv[i] = argv[i];
    x->out = outlet_new(x, nullptr);
    return x;
}

// The type of the first argument picks the message: "pemit hello 1" sends hello with the argument
// 1, "pemit 7" sends a list holding 7, and a bare "pemit" sends a bang.
void emit_bang(Emit *x)
{
    if (x->argc > 0 && x->argv[0].a_type == ATOM_SYM)
        outlet_anything(x->out, x->argv[0].a_w.w_sym, x->argc - 1, x->argv + 1);
    else if (x->argc > 0)
        outlet_list(x->out, nullptr, x->argc, x->argv);
    else
        outlet_bang(x->out);
}

void emit_any(Emit *x, symbol *s, long argc, atom *argv) { outlet_anything(x->out, s, argc, argv); }
void emit_int(Emit *x, t_atom_long n) { outlet_int(x->out, n); }

} // namespace

std::vector<std::string> &records()
{
    static std::vector<std::string> r;
    return r;
}

void setup()
{
    // The flag lets every load() call setup() while the classes are registered a single time. The
    // class pointers are set here, and record_new() and emit_new() allocate from them.
    static std::once_flag once;
    std::call_once(once, [] {
        s_record = class_new("precord", (method)record_new, nullptr, sizeof(Record), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_record, (method)record_any, "anything", ATOM_GIMME, 0);
        class_addmethod(s_record, (method)record_any, "list", ATOM_GIMME, 0);
        class_addmethod(s_record, (method)record_int, "int", ATOM_LONG, 0);
        class_addmethod(s_record, (method)record_bang, "bang", 0);
        class_register(gensym("box"), s_record);
        s_emit = class_new("pemit", (method)emit_new, nullptr, sizeof(Emit), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_emit, (method)emit_bang, "bang", 0);
        class_addmethod(s_emit, (method)emit_bang, "loadbang", 0);
        class_addmethod(s_emit, (method)emit_any, "anything", ATOM_GIMME, 0);
        class_addmethod(s_emit, (method)emit_int, "int", ATOM_LONG, 0);
        class_register(gensym("box"), s_emit);
    });
}

_jpatcher *load(const std::string &json)
{
    setup();
    return (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
}

std::string save(_jpatcher *p)
{
    // The handle is filled by the call and owned here, so its text is copied before it is freed.
    // An empty string means that no text came back.
    t_handle h = nullptr;
    jpatcher_savetohandle(p, &h);
    std::string s = h && *h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return s;
}

_dictionary *parse(const std::string &json) { return dictionary_fromjson(json.c_str()); }

// The names are copied out before the key array is released. A null dictionary gives an empty
// list.
std::vector<std::string> keys(_dictionary *d)
{
    long n = 0;
    symbol **k = nullptr;
    std::vector<std::string> out;
    if (d && dictionary_getkeys_ordered(d, &n, &k) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            out.push_back(k[i]->name);
    dictionary_freekeys(d, n, k);
    return out;
}

// Null in gives null out, so lookups can be chained without a check at each step.
_dictionary *sub(_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

_dictionary *element(_dictionary *d, const char *array, long index, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    // The order of the tests matters: av is indexed only once the lookup has succeeded and index
    // is known to be below n. element(pd, "boxes", 0, "box") takes the first entry of the array
    // and returns the dictionary under its "box" key.
    if (!d || dictionary_getatoms(d, gensym(array), &n, &av) != VEK_ERR_NONE || index >= n || !atomisdictionary(av + index))
        return nullptr;
    return sub((_dictionary *)av[index].a_w.w_obj, key);
}

long count(_dictionary *d, const char *array)
{
    long n = 0;
    atom *av = nullptr;
    // -1 marks a missing entry, which an empty array, 0, must not be confused with.
    return d && dictionary_getatoms(d, gensym(array), &n, &av) == VEK_ERR_NONE ? n : -1;
}

// The id and text go into the JSON as they are, so a caller wanting a quote or a backslash in them
// must pass it already escaped.
std::string newobj(const std::string &id, const std::string &text, double x, double y)
{
    char rect[96];
    std::snprintf(rect, sizeof rect, "[%g, %g, 60, 22]", x, y);
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"newobj\", \"text\": \"" + text +
           "\", \"patching_rect\": " + rect + "}}";
}

std::string cord(const std::string &from, long outlet, const std::string &to, long inlet)
{
    return "{\"patchline\": {\"source\": [\"" + from + "\", " + std::to_string(outlet) + "], \"destination\": [\"" + to +
           "\", " + std::to_string(inlet) + "]}}";
}

// The extra text is pasted in raw: entries such as "\"rect\": [0, 0, 4, 3]" without a trailing
// comma, since the separator is added here when the text is not empty.
std::string body(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                 const std::string &extra)
{
    auto join = [](const std::vector<std::string> &v) {
        std::string s;
        for (size_t i = 0; i < v.size(); i++)
            s += (i ? ", " : "") + v[i];
        return s;
    };
    return "{" + extra + (extra.empty() ? "" : ", ") + "\"boxes\": [" + join(boxes) + "], \"lines\": [" + join(lines) +
           "]}";
}

std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                     const std::string &extra)
{
    return "{\"patcher\": " + body(boxes, lines, extra) + "}";
}

std::string subpatcher(const std::string &id, const std::string &text, double x, double y, const std::string &inner)
{
    std::string record = newobj(id, text, x, y);
    // Cutting these off reopens the box record, so that the patcher entry lands inside "box"
    // beside its text. The inner text must be a body(), not a document(), which would add a second
    // "patcher" level.
    record.resize(record.size() - 2); /* the two closing braces */
    return record + ", \"patcher\": " + inner + "}}";
}

std::string iobox(const std::string &id, const char *cls, double x, double y)
{
    char rect[96];
    std::snprintf(rect, sizeof rect, "[%g, %g, 30, 30]", x, y);
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"" + cls + "\", \"patching_rect\": " + rect + "}}";
}

_jbox *box(_jpatcher *p, const char *id) { return jpatcher_getboxfromid(p, gensym(id)); }

void send(_jbox *b, const std::string &message)
{
    long ac = 0;
    atom *av = nullptr;
    text_toatoms(message.c_str(), &ac, &av);
    void *o = jbox_get_object(b);
    // The first word is the selector and the rest its arguments, so "bang" is sent with none. A
    // message that starts with a number is not sent.
    if (ac > 0 && av[0].a_type == ATOM_SYM)
        typedmess(o, av[0].a_w.w_sym, ac - 1, av + 1);
    sysmem_freeptr(av);
}

// The file is written first so that there is a pathname inside the folder to resolve. The lookup
// leaves the folder's id in path, and the split-off file name is not kept. Tests that list the
// folder therefore find ".keep" in it.
TempFolder::TempFolder() : vektest::TempFolder("vekdoc"), dir(root()), path(0)
{
    char name[VEK_FILENAME_MAX];
    write(".keep", "");
    path_frompathname((dir + "/.keep").c_str(), &path, name);
}

std::string TempFolder::write(const std::string &name, const std::string &text)
{
    return file(name, text);
}

} // namespace dtest
