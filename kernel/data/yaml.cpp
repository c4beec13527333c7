/* The "yaml" component (nobox class "yaml"): dictionaries read from and
 * written to YAML files over yaml-cpp, through its two functions
 * "dictionary_yamlread" and "dictionary_yamlwrite".
 *
 * The mapping follows the JSON one: a map is a dictionary, a sequence an
 * atom array that owns its objects, a scalar a long, a float or a symbol
 * (true and false are 1 and 0, null is an empty atom). A symbol that would
 * read back as something else is written quoted, so files round-trip.
 * Aliases are followed as copies, within bounds on the nesting and on the
 * number of values made, and an alias inside what it names is refused as a
 * loop, so no document can exhaust the stack or memory. */
#include "kernel/data/dicttext.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/files_internal.h"
#include "kernel/once.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

/* Bounds on what one document may make once its aliases are followed. */
const long YAML_MAX_DEPTH = 256;
const long YAML_MAX_VALUES = 1000000;

struct yamlobject {
    object ob;
};

vekclass *s_yamlclass;

void *yaml_new()
{
    return object_alloc(s_yamlclass);
}

bool parse_long(const std::string &s, t_atom_long &out)
{
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty())
        return false;
    out = (t_atom_long)v;
    return true;
}

bool parse_float(const std::string &s, double &out)
{
    if (s.empty())
        return false;
    if (s == ".inf" || s == "+.inf" || s == "-.inf" || s == ".nan") {
        out = s == ".nan" ? NAN : s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool reads_as_other(const std::string &s)
{
    t_atom_long l;
    double f;
    return s.empty() || parse_long(s, l) || parse_float(s, f) || s == "true" || s == "false" || s == "null" ||
           s == "~" || s == "True" || s == "False" || s == "Null" || s == "NULL" || s == "TRUE" || s == "FALSE";
}

atom scalar_atom(const YAML::Node &n)
{
    atom a;
    std::string s = n.Scalar();
    t_atom_long l = 0;
    double f = 0;
    if (n.Tag() == "!") {   /* quoted: always text */
        atom_setsym(&a, gensym(s.c_str()));
    } else if (parse_long(s, l)) {
        atom_setlong(&a, l);
    } else if (parse_float(s, f)) {
        atom_setfloat(&a, f);
    } else if (s == "true" || s == "True" || s == "TRUE") {
        atom_setlong(&a, 1);
    } else if (s == "false" || s == "False" || s == "FALSE") {
        atom_setlong(&a, 0);
    } else if (s == "null" || s == "Null" || s == "NULL" || s == "~") {
        a.a_type = ATOM_NOTHING;
        a.a_w.w_long = 0;
    } else {
        atom_setsym(&a, gensym(s.c_str()));
    }
    return a;
}

/* Why a document is not taken: a loop, a nesting or an expansion beyond
 * the bounds; the text names where in the document it was met. */
struct refusal {
    std::string text;
};

/* The walk over a loaded document. Aliases make the document a graph: one
 * node may be reached many times (an alias bomb) or from inside itself (a
 * loop), so the walk keeps the nodes it is inside, counts every value it
 * makes, and refuses past its bounds. */
struct walk {
    std::vector<YAML::Node> inside;   /* the maps and sequences from the top to here */
    std::vector<std::string> where;   /* their keys and indices */
    long values = 0;

    std::string place() const
    {
        std::string p;
        for (const std::string &w : where)
            p += w;
        return p.empty() ? "the top" : p;
    }

    void enter(const YAML::Node &n, std::string step)
    {
        where.push_back(std::move(step));
        if (++values > YAML_MAX_VALUES)
            throw refusal{"expands to more than " + std::to_string(YAML_MAX_VALUES) + " values (at " + place() + ")"};
        if (!n.IsMap() && !n.IsSequence())
            return;
        for (const YAML::Node &outer : inside)
            if (outer.is(n))
                throw refusal{"refers to itself at " + place()};
        if ((long)inside.size() >= YAML_MAX_DEPTH)
            throw refusal{"nests deeper than " + std::to_string(YAML_MAX_DEPTH) + " levels at " + place()};
        inside.push_back(n);
    }

    void leave(const YAML::Node &n)
    {
        if (n.IsMap() || n.IsSequence())
            inside.pop_back();
        where.pop_back();
    }

    atom value(const YAML::Node &n, std::string step);
    _dictionary *map(const YAML::Node &n);
    _atomarray *sequence(const YAML::Node &n);
};

void free_atoms(std::vector<atom> &atoms)
{
    for (atom &a : atoms)
        if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
            object_free(a.a_w.w_obj);
}

_atomarray *walk::sequence(const YAML::Node &seq)
{
    std::vector<atom> atoms;
    try {
        for (const YAML::Node &item : seq)
            atoms.push_back(value(item, "[" + std::to_string(atoms.size()) + "]"));
    } catch (...) {
        free_atoms(atoms);
        throw;
    }
    _atomarray *arr = atomarray_new((long)atoms.size(), atoms.data());
    if (arr)
        atomarray_flags(arr, 1);   /* the array owns the dictionaries and arrays inside */
    else
        free_atoms(atoms);
    return arr;
}

atom walk::value(const YAML::Node &n, std::string step)
{
    atom a;
    a.a_type = ATOM_NOTHING;
    a.a_w.w_long = 0;
    enter(n, std::move(step));
    switch (n.Type()) {
    case YAML::NodeType::Map: atom_setobj(&a, (object *)map(n)); break;
    case YAML::NodeType::Sequence: atom_setobj(&a, (object *)sequence(n)); break;
    case YAML::NodeType::Scalar: a = scalar_atom(n); break;
    default: break;
    }
    leave(n);
    return a;
}

_dictionary *walk::map(const YAML::Node &map)
{
    _dictionary *d = dictionary_new();
    try {
        for (const auto &kv : map) {
            const std::string name = kv.first.as<std::string>();
            symbol *key = gensym(name.c_str());
            atom a = value(kv.second, (inside.size() == 1 ? "" : ".") + name); /* the top map's keys stand alone */
            if (atomisdictionary(&a))
                dictionary_appenddictionary(d, key, a.a_w.w_obj);
            else if (atomisatomarray(&a))
                dictionary_appendatomarray(d, key, a.a_w.w_obj);
            else
                dictionary_appendatom(d, key, &a);
        }
    } catch (...) {
        object_free(d);
        throw;
    }
    return d;
}

void emit_dictionary(YAML::Emitter &out, _dictionary *d);

void emit_atom(YAML::Emitter &out, const atom &a)
{
    switch (a.a_type) {
    case ATOM_LONG: out << (long long)a.a_w.w_long; break;
    case ATOM_FLOAT: out << a.a_w.w_float; break;
    case ATOM_SYM: {
        std::string s = a.a_w.w_sym ? a.a_w.w_sym->name : "";
        if (reads_as_other(s))
            out << YAML::DoubleQuoted << s;
        else
            out << s;
        break;
    }
    case ATOM_OBJ: {
        object *o = a.a_w.w_obj;
        if (atomisdictionary(&a)) {
            emit_dictionary(out, (_dictionary *)o);
        } else if (atomisatomarray(&a)) {
            long argc = 0;
            atom *argv = nullptr;
            atomarray_getatoms((_atomarray *)o, &argc, &argv);
            out << YAML::BeginSeq;
            for (long i = 0; i < argc; i++)
                emit_atom(out, argv[i]);
            out << YAML::EndSeq;
        } else if (atomisstring(&a)) {
            const char *s = string_getptr((_string *)o);
            out << YAML::DoubleQuoted << (s ? s : "");
        } else {
            out << (o && object_valid(o) ? object_classname(o)->name : "");
        }
        break;
    }
    case ATOM_NOTHING: out << YAML::Null; break;
    default: {
        char buf[2048];
        atom_string(&a, buf, sizeof buf);
        out << YAML::DoubleQuoted << buf;
    }
    }
}

void emit_dictionary(YAML::Emitter &out, _dictionary *d)
{
    dictionary_transaction_lock(d);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    out << YAML::BeginMap;
    for (long k = 0; k < count; k++) {
        /* a key that may write longer than the 1024 characters of a plain
         * one (escapes take up to six) goes in the explicit form */
        if (std::strlen(keys[k]->name) > 128)
            out << YAML::Key << YAML::LongKey << keys[k]->name << YAML::Value;
        else
            out << YAML::Key << keys[k]->name << YAML::Value;
        long argc = 0;
        atom *argv = nullptr;
        dictionary_getatoms_ext(d, keys[k], 0, &argc, &argv);
        if (dictionary_entryisatomarray(d, keys[k]) || argc != 1) {
            out << YAML::BeginSeq;
            for (long i = 0; i < argc; i++)
                emit_atom(out, argv[i]);
            out << YAML::EndSeq;
        } else {
            emit_atom(out, argv[0]);
        }
    }
    out << YAML::EndMap;
    dictionary_freekeys(d, count, keys);
    dictionary_transaction_unlock(d);
}

t_vek_err yaml_read(yamlobject *, const char *name, short path, _dictionary **d)
{
    if (!d || !name)
        return VEK_ERR_GENERIC;
    *d = nullptr;
    std::string body;
    short err = path_readtext(name, path, body);
    if (err)
        return err;
    try {
        YAML::Node root = YAML::Load(body);
        if (!root.IsMap()) {
            error("dictionary_read_yaml: %s holds no mapping", name);
            return VEK_ERR_GENERIC;
        }
        walk w;
        *d = (_dictionary *)w.value(root, "").a_w.w_obj;
        return *d ? (t_vek_err)VEK_ERR_NONE : (t_vek_err)VEK_ERR_GENERIC;
    } catch (const refusal &r) {
        error("dictionary_read_yaml: %s %s", name, r.text.c_str());
        return VEK_ERR_GENERIC;
    } catch (const YAML::Exception &e) {
        error("dictionary_read_yaml error in %s: %s", name, e.what());
        return VEK_ERR_GENERIC;
    }
}

t_vek_err yaml_write(yamlobject *, _dictionary *d, const char *name, short path)
{
    if (!d || !name)
        return VEK_ERR_GENERIC;
    YAML::Emitter out;
    out.SetDoublePrecision(17);
    emit_dictionary(out, d);
    if (!out.good())
        return VEK_ERR_GENERIC;
    std::string text = std::string(out.c_str()) + "\n";
    short err = path_writefile_safely(name, path, text.data(), (long)text.size());
    if (err)
        error("error %d writing %s", err, name);
    return err;
}

} // namespace

VEK_BEGIN_C

void yaml_initclass(void)
{
    vek_once([] {
        s_yamlclass = class_new("yaml", (method)yaml_new, nullptr, sizeof(yamlobject), nullptr, 0, 0);
        class_addmethod(s_yamlclass, (method)yaml_read, "dictionary_yamlread", ATOM_CANT, 0);
        class_addmethod(s_yamlclass, (method)yaml_write, "dictionary_yamlwrite", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_yamlclass);
    });
}

VEK_END_C
