// Values between dictionaries and patchers: value conversion of names into
// private copies, atom safety of outgoing objects, value output by name,
// type names and the template check.
#include "kernel/data/tests/datatest.h"

#include <cstring>

namespace {

// Collects what reaches an outlet as "selector atoms".
struct sink {
    // The object header has to come first: object_alloc creates the instance as a plain object,
    // and the same pointer is cast to sink here and handed back to outlet_add and object_free.
    object ob;
    // Borrowed from the Out that made this sink. Both handlers follow it unchecked, so it must be
    // set before the first message arrives.
    std::vector<std::string> *log;
};

// Serves both "anything" and "list". Without atoms the line is the bare selector, with no trailing
// blank, so an empty list is logged as "list".
void sink_anything(sink *x, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    if (ac)
        line += " " + text_of(ac, av);
    x->log->push_back(line);
}
// A single integer reaches this method without a selector, so the word "int" is written here to
// tell it from a list.
void sink_int(sink *x, t_atom_long n)
{
    x->log->push_back("int " + std::to_string(n));
}

// An outlet wired to a logging sink. Both objects share one class, but owner merely carries the
// outlet and gets no log pointer, so messages must go to s alone.
struct Out {
    Out()
    {
        // The static local runs the lambda once, on the first Out, and later ones reuse the same
        // class.
        static vekclass *c = [] {
            vekclass *k = class_new("dictvaluetest_sink", nullptr, nullptr, sizeof(sink), nullptr, 0);
            class_addmethod(k, (method)sink_anything, "anything", ATOM_GIMME, 0);
            class_addmethod(k, (method)sink_anything, "list", ATOM_GIMME, 0);
            class_addmethod(k, (method)sink_int, "int", ATOM_LONG, 0);
            return k;
        }();
        owner = (object *)object_alloc(c);
        s = (sink *)object_alloc(c);
        s->log = &log;
        out = outlet_new(owner, nullptr);
        outlet_add(out, s);
    }
    // Members are destroyed after this body has run, so log still exists while both objects are
    // being freed.
    ~Out()
    {
        object_free(owner);
        object_free(s);
    }
    object *owner;
    sink *s;
    outlet *out;
    std::vector<std::string> log;
};

// Callers keep the pointer that dictobj_register returns, not the one they passed in, and free it
// themselves.
_dictionary *named(const char *json, const char *name)
{
    _dictionary *d = json_dict(json);
    symbol *n = S(name);
    return dictobj_register(d, &n);
}

long refcount(void *o)
{
    return object_getrefcount(o);
}

} // namespace

TEST(ValueConversion, NamesBecomeCopiesByForm)
{
    // Declared first and so destroyed last, after the frees in the body and after the other
    // locals.
    NoDictionaryLeft guard;
    _dictionary *d1 = named("{\"k\": 1}", "dv_d1");
    struct Case {
        std::vector<atom> in;
        // True runs dictobj_convertatoms2, which also folds the two atoms "dictionary dv_d1" into
        // one. dictobj_convertatoms leaves that pair as two symbols, and both calls accept the
        // single "obj:dictionary:" form.
        bool pairs;
        long count;     // atoms out
        bool copy;      // the first is a new dictionary
    } cases[] = {
        {{AS("dictionary"), AS("dv_d1")}, true, 1, true},
        {{AS("dictionary"), AS("dv_d1")}, false, 2, false},
        {{AS("obj:dictionary:dv_d1")}, false, 1, true},
        {{AS("obj:dictionary:dv_d1")}, true, 1, true},
        {{AS("dictionary"), AS("dv_nosuch")}, true, 2, false},
        {{AS("obj:dictionary:dv_nosuch")}, true, 1, false},
        {{A(1), AS("dictionary"), AS("dv_d1"), AF(2.5)}, true, 3, false},
    };
    for (auto &c : cases) {
        // One output slot per input atom is enough here, since folding a pair can only shorten the
        // list.
        std::vector<atom> out(c.in.size());
        long n = c.pairs ? dictobj_convertatoms2((long)c.in.size(), c.in.data(), out.data())
                         : dictobj_convertatoms((long)c.in.size(), c.in.data(), nullptr, out.data());
        ASSERT_EQ(n, c.count);
        bool copy = atomisdictionary(&out[0]);
        EXPECT_EQ(copy, c.copy);
        // The scan covers all results because a copy need not come first: 1, "dictionary",
        // "dv_d1", 2.5 gives three atoms with the copy at index 1, while the case's copy flag is
        // false.
        for (long i = 0; i < n; i++)
            if (atomisdictionary(&out[i])) {
                EXPECT_NE((void *)out[i].a_w.w_obj, (void *)d1);
                dictionary_appendlong(d1, S("later"), 2); // the copy does not follow
                EXPECT_FALSE(dictionary_hasentry((_dictionary *)out[i].a_w.w_obj, S("later")));
                // d1 serves all the cases. If the key stayed, the next copy would already contain
                // "later" and the check above would fail.
                dictionary_deleteentry(d1, S("later"));
                object_free(out[i].a_w.w_obj);
            }
    }
    // The output may be the input array itself.
    atom inplace[3] = {AS("dictionary"), AS("dv_d1"), A(7)};
    // Three atoms become two: the pair collapses into slot 0 and the 7 moves from index 2 to index
    // 1.
    ASSERT_EQ(dictobj_convertatoms2(3, inplace, inplace), 2);
    ASSERT_TRUE(atomisdictionary(&inplace[0]));
    EXPECT_EQ(inplace[1].a_w.w_long, 7);
    object_free(inplace[0].a_w.w_obj);
    object_free(d1);
}

TEST(ValueConversion, OtherObjectsStayThemselves)
{
    object *other = (object *)jsonwriter_new();
    atom in = AO(other), out;
    ASSERT_EQ(dictobj_convertatoms2(1, &in, &out), 1);
    // The same pointer comes back and not a copy, so a single free covers both in and out.
    EXPECT_EQ((void *)out.a_w.w_obj, (void *)other);
    object_free(other);
}

TEST(AtomSafety, ObjectsBecomeNames)
{
    NoDictionaryLeft guard;
    _dictionary *d = dictionary_new();
    object *other = (object *)jsonwriter_new();
    atom a = AO(d);
    // Without flags, a dictionary that has no name yet becomes a fixed symbol and the result is 0.
    // The writer object and the null object below give 1.
    EXPECT_EQ(dictobj_atom_safety(&a), 0);
    EXPECT_EQ(a.a_w.w_sym, S("dictionary_object"));
    a = AO(other);
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.a_w.w_sym, S("<other-object>"));
    a = AO(nullptr);
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    a = A(3);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 0);
    EXPECT_EQ(a.a_w.w_long, 3);

    // Flags 1 registers and takes a reference, which release gives back.
    atom held = AO(d);
    // The call overwrites its atom with a symbol, so held keeps the object pointer that the
    // release needs.
    a = held;
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 0);
    symbol *name = dictobj_namefromptr(d);
    ASSERT_TRUE(name);
    EXPECT_EQ(a.a_w.w_sym, reg_object_singlesym(S("dictionary"), name));
    // One reference is the test's own and the other was taken by the flag. Once it is released,
    // object_free(d) drops the last one.
    EXPECT_EQ(refcount(d), 2);
    dictobj_atom_release(&held);
    EXPECT_EQ(refcount(d), 1);
    object_free(d);
    object_free(other);
}

TEST(ValueOutput, DictionaryValuesGoByName)
{
    NoDictionaryLeft guard;
    _dictionary *d = json_dict("{\"n\": {\"b\": 2}, \"l\": [1, {\"c\": 3}], \"s\": 5}");
    Out o;
    atom v;
    // A nested dictionary: key, namespace, a name that stays the same.
    dictionary_getatom(d, S("n"), &v);
    // The first send has to register the nested dictionary. The second must find that name again,
    // which is why both log lines are equal.
    dictobj_outlet_atoms_prefix(o.out, S("n"), 1, &v);
    dictobj_outlet_atoms_prefix(o.out, S("n"), 1, &v);
    ASSERT_EQ(o.log.size(), 2u);
    symbol *name = dictobj_namefromptr((_dictionary *)v.a_w.w_obj);
    ASSERT_TRUE(name);
    EXPECT_EQ(o.log[0], std::string("n dictionary ") + name->name);
    EXPECT_EQ(o.log[1], o.log[0]);
    // Only the parent's reference remains after two sends, so freeing d also frees the nested
    // dictionary.
    EXPECT_EQ(refcount(v.a_w.w_obj), 1);

    // Several atoms led by an object: one registered array (legacy off) or
    // one name per object (legacy on); no reference is left behind.
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, S("l"), &ac, &av);
    // The stored order is 1, then the dictionary. Swapping puts the object in front, while av
    // keeps its order and av[1] is still the dictionary below.
    atom list[2] = {av[1], av[0]};
    o.log.clear();
    dictobj_outlet_atoms_prefix_ext(o.out, S("l"), 2, list, 0);
    dictobj_outlet_atoms_prefix_ext(o.out, S("l"), 2, list, 1);
    ASSERT_EQ(o.log.size(), 2u);
    // rfind with position 0 tests for a prefix; the rest of the generated name is not predictable.
    EXPECT_EQ(o.log[0].rfind("l obj:array:u", 0), 0u) << o.log[0];
    symbol *inner = dictobj_namefromptr((_dictionary *)av[1].a_w.w_obj);
    ASSERT_TRUE(inner);
    EXPECT_EQ(o.log[1], std::string("l obj:dictionary:") + inner->name + " 1");
    EXPECT_EQ(refcount(av[1].a_w.w_obj), 1);

    // A plain value, and another object as a placeholder.
    o.log.clear();
    atom five = A(5);
    dictobj_outlet_atoms_prefix(o.out, S("s"), 1, &five);
    // With the prefix "s" the number follows a selector and logs "s 5"; without one it goes out as
    // a plain integer through sink_int.
    dictobj_outlet_atoms(o.out, 1, &five);
    object *other = (object *)jsonwriter_new();
    atom oa = AO(other);
    dictobj_outlet_atoms_prefix(o.out, S("p"), 1, &oa);
    EXPECT_EQ(o.log, (std::vector<std::string>{"s 5", "int 5", "p <other-object>"}));
    object_free(other);
    object_free(d);
}

TEST(ValueOutput, PreparedListAndArray)
{
    Out o;
    PostCapture posts;
    _atomarray *a = atomarray_new(0, nullptr);
    symbol *name = nullptr;
    arrayobj_register(a, &name);
    atom one = AO(a);
    // With no prefix, the registered array is sent as the message "array" followed by its name.
    outlet_atoms_prefix(o.out, nullptr, 1, &one);
    // A leading symbol becomes the selector, giving "set 1 2". Numbers alone go out under "list",
    // and so does the emptied array.
    atom words[3] = {AS("set"), A(1), A(2)};
    _atomarray *msg = atomarray_new(3, words);
    outlet_atomarray(o.out, msg);
    atom nums[2] = {A(1), A(2)};
    atomarray_setatoms(msg, 2, nums);
    outlet_atomarray(o.out, msg);
    atomarray_setatoms(msg, 0, nullptr);
    outlet_atomarray(o.out, msg);
    EXPECT_EQ(o.log, (std::vector<std::string>{std::string("array ") + name->name, "set 1 2", "list 1 2", "list"}));
    object_free(msg);
    object_free(a);
}

TEST(ValueTypes, TypeNames)
{
    _dictionary *d = dictionary_new();
    _atomarray *a = atomarray_new(0, nullptr);
    _string *s = string_new("x");
    struct Case {
        atom a;
        const char *type;
    } cases[] = {{AT(ATOM_NOTHING), "null"}, {A(1), "int"},      {AF(1.5), "float"},
                 {AS("x"), "symbol"},        {AO(d), "dictionary"}, {AO(a), "array"},
                 {AO(s), "string"},          {AT(ATOM_SEMI), ""}};
    for (auto &c : cases)
        EXPECT_EQ(dictobj_atomtotype(&c.a), S(c.type)) << c.type;
    EXPECT_EQ(dictobj_atomtotype(nullptr), S(""));
    object_free(d);
    object_free(a);
    object_free(s);
}

TEST(ValueTemplates, Validate)
{
    NoDictionaryLeft guard;
    // "*" accepts whatever value the key has, here an array. Other values must match in type too,
    // so 1 does not match 1.0, and keys beyond the template, such as "c", are allowed.
    _dictionary *t = json_dict("{\"a\": \"*\", \"b\": 1}");
    // Built by hand because JSON text would store "x" as a string object, and this case needs a
    // symbol on the template side.
    _dictionary *x = dictionary_new();
    dictionary_appendsym(x, S("x"), S("x"));
    struct Case {
        _dictionary *templ;
        const char *candidate;
        long ok;
    } cases[] = {
        {t, "{\"a\": [1, 2], \"b\": 1, \"c\": 0}", 1},
        {t, "{\"a\": 1}", 0},
        {t, "{\"a\": 1, \"b\": 2}", 0},
        {t, "{\"a\": 1, \"b\": 1.0}", 0},
        {x, "{\"x\": \"x\"}", 1}, // a string object against the symbol
        {x, "{\"x\": \"y\"}", 0},
    };
    for (auto &c : cases) {
        _dictionary *cand = json_dict(c.candidate);
        EXPECT_EQ(dictobj_validate(c.templ, cand), c.ok) << c.candidate;
        object_free(cand);
    }
    // The same rules hold one level down: the extra "z" passes and the changed "k" fails.
    _dictionary *nested = json_dict("{\"n\": {\"k\": 1}}");
    _dictionary *good = json_dict("{\"n\": {\"k\": 1, \"z\": 0}}");
    _dictionary *bad = json_dict("{\"n\": {\"k\": 2}}");
    EXPECT_EQ(dictobj_validate(nested, good), 1);
    EXPECT_EQ(dictobj_validate(nested, bad), 0);
    // A null template matches nothing, whereas the empty one below asks for nothing and so accepts
    // the candidate.
    EXPECT_EQ(dictobj_validate(nullptr, good), 0);
    _dictionary *empty = dictionary_new();
    EXPECT_EQ(dictobj_validate(empty, good), 1);
    for (_dictionary *d : {t, x, nested, good, bad, empty})
        object_free(d);
}
