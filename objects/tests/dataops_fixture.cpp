// The operator-table runner (see dataops_fixture.h).
#include "objects/tests/dataops_fixture.h"
#include "tests/support/atoms.h"

#include <cstring>
#include <mutex>

namespace optest {

namespace {

struct listener {
    object ob;
    long inletnum;
    std::vector<std::string> *log;
};

vekclass *s_listener;

std::string render_atom(const atom &a)
{
    if (atomisatomarray(&a))
        return render((_atomarray *)a.a_w.w_obj);
    if (atomisstring(&a))
        return "\"" + std::string(string_getptr((_string *)a.a_w.w_obj)) + "\"";
    if (atomisdictionary(&a))
        return "{dict}";
    std::string t = vektest::message_text(nullptr, 1, &a);
    return t.substr(t.find_first_not_of(' ') == std::string::npos ? 0 : t.find_first_not_of(' '));
}

std::string resolve(symbol *s, long argc, atom *argv)
{
    if (argc == 1 && argv[0].a_type == ATOM_SYM && s == gensym("array")) {
        if (_atomarray *a = arrayobj_findregistered_retain(argv[0].a_w.w_sym)) {
            std::string t = "array " + render(a);
            arrayobj_release(a);
            return t;
        }
    }
    if (argc == 1 && argv[0].a_type == ATOM_SYM && s == gensym("string")) {
        if (_string *t = stringobj_findregistered_retain(argv[0].a_w.w_sym)) {
            std::string r = "string \"" + std::string(string_getptr(t)) + "\"";
            stringobj_release(t);
            return r;
        }
    }
    if (s && strchr(s->name, ' ')) // one selector holding a space
        return "\"" + std::string(s->name) + "\"" + vektest::message_text(nullptr, argc, argv);
    return vektest::message_text(s, argc, argv);
}

void listener_anything(listener *x, symbol *s, long argc, atom *argv)
{
    x->log->push_back(std::to_string(proxy_getinlet(x)) + " " + resolve(s, argc, argv));
}

vekclass *listener_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_listener = class_new("optest_listener", nullptr, nullptr, sizeof(listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_listener, (method)listener_anything, "anything", ATOM_GIMME, 0);
    });
    return s_listener;
}

// Atoms of one bracketed level; nested levels become arrays (owned).
_atomarray *parse_level(const std::vector<std::string> &tokens, size_t &at)
{
    _atomarray *a = atomarray_new(0, nullptr);
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
    while (at < tokens.size() && tokens[at] != "]") {
        if (tokens[at] == "[") {
            at++;
            atom o;
            atom_setobj(&o, parse_level(tokens, at));
            atomarray_appendatom(a, &o);
        } else {
            std::vector<atom> v = vektest::message_atoms(tokens[at]);
            atomarray_appendatoms(a, (long)v.size(), v.data());
        }
        at++;
    }
    return a;
}

std::vector<std::string> tokens_of(const std::string &text)
{
    std::vector<std::string> t;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty())
            t.push_back(cur);
        cur.clear();
    };
    for (char ch : text) {
        if (ch == '[' || ch == ']') {
            flush();
            t.push_back(std::string(1, ch));
        } else if (ch == ' ') {
            flush();
        } else {
            cur += ch;
        }
    }
    flush();
    return t;
}

} // namespace

std::string render(_atomarray *a)
{
    std::string t = "[";
    for (long i = 0; i < a->ac; i++)
        t += (i ? " " : "") + render_atom(a->av[i]);
    return t + "]";
}

Op::Op(const std::string &text)
{
    box = objtest::make(text);
    EXPECT_TRUE(box) << "no box " << text;
    auto *l = (listener *)object_alloc(listener_class());
    l->log = &log_;
    long n = box ? outlet_count(box) : 0;
    for (long i = n - 1; i >= 1; i--)
        proxy_new(l, i, &l->inletnum);
    listener_ = (object *)l;
    for (long i = 0; i < n; i++) {
        void *dest = i == 0 ? (void *)l : (void *)inlet_nth(l, i);
        outlet_add(outlet_nth(box, i), dest);
    }
}

void Op::helper(const std::string &text)
{
    void *h = objtest::make(text);
    EXPECT_TRUE(h) << "no helper " << text;
    helpers_.push_back(h);
}

void Op::cord(long from, long outlet, long to, long inlet)
{
    void *src = node(from), *dst = node(to);
    if (!src || !dst)
        return;
    void *dest = inlet == 0 ? dst : (void *)inlet_nth(dst, inlet);
    ASSERT_TRUE(dest && outlet_nth(src, outlet)) << from << ":" << outlet << " -> " << to << ":" << inlet;
    outlet_add(outlet_nth(src, outlet), dest);
}

Op::~Op()
{
    if (box)
        object_free(box);
    for (void *h : helpers_)
        if (h)
            object_free(h);
    object_free(listener_);
    for (_atomarray *a : made_)
        arrayobj_release(a);
    for (_string *t : texts_)
        stringobj_release(t);
}

lines Op::operator()(const std::string &msg, long inlet)
{
    log_.clear();
    if (!box)
        return {};
    size_t open = msg.find('[');
    if (msg.rfind("text:", 0) == 0) {
        symbol *name = nullptr;
        texts_.push_back(stringobj_register(string_new(msg.c_str() + 5), &name));
        objtest::send(box, inlet, "string " + std::string(name->name));
    } else if (open == std::string::npos) {
        objtest::send(box, inlet, msg);
    } else {
        size_t at = 0;
        _atomarray *a = parse_level(tokens_of(msg.substr(open + 1)), at);
        symbol *name = nullptr;
        made_.push_back(arrayobj_register(a, &name));
        objtest::send(box, inlet, "array " + std::string(name->name));
    }
    return log_;
}

lines Op::run(const std::vector<In> &steps)
{
    lines all;
    for (const In &s : steps) {
        lines l = (*this)(s.msg, s.inlet);
        all.insert(all.end(), l.begin(), l.end());
    }
    return all;
}

void run_rows(const std::vector<Row> &rows)
{
    for (const Row &r : rows) {
        Op op(r.box);
        for (const std::string &h : r.helpers)
            op.helper(h);
        for (const Cord &c : r.cords)
            op.cord(c.from, c.outlet, c.to, c.inlet);
        lines got = op.run(r.steps);
        if (r.only >= 0) {
            std::string lead = std::to_string(r.only) + " ";
            lines kept;
            for (const std::string &l : got)
                if (l.rfind(lead, 0) == 0)
                    kept.push_back(l);
            got = kept;
        }
        std::string steps;
        for (const In &s : r.steps)
            steps += " | " + std::to_string(s.inlet) + ": " + s.msg;
        EXPECT_EQ(got, r.out) << r.box << steps;
    }
}

} // namespace optest
