/* The string operators that turn text into other values and back: iter
 * (chars, bytes, utf8), tosymbol, toarray (tolist), frombytes (fromutf8,
 * fromsymlist, fromchars) and array.join.
 *
 * Text is copied out under the locks and sent from the copy. toarray
 * splits on the separator by bytes: in UTF-8 a byte match of a whole
 * character sequence always starts on a character, so it is the
 * character search, and the text is first cut at the first byte that
 * cannot start a character as the character walk would. */
#include "objects/dataops.h"
#include "kernel/data/arrayreg.h"

#include <cstring>
#include <string_view>

namespace vekobj {

namespace {

// One struct serves the five classes made in string_convert_init, and each uses just some of the
// fields. conv_free tests the pointers, so a field a class does not use has to stay null. d comes
// first because dataop_alloc's result is cast to this type.
struct t_conv {
    t_dataop d;
    outlet *plain;
    _atomarray *result; /* toarray: registered under name */
    symbol *name;
    // Set by clear on toarray and reset by input to inlet 1. While set, the text is not split at
    // all, which differs from an empty separator, which splits into characters.
    char whole;
    _atomarray *elements; /* array.join, under its own mutex */
    systhread_mutex elemlock;
};

// Filled by string_convert_init and compared in conv_new, so that function has to run before an
// object is created.
vekclass *s_iter, *s_tosymbol, *s_toarray, *s_frombytes, *s_join;

/* The text of inlet 0 copied under the locks; false without one. */
bool copy_text(void *x, std::string *text)
{
    Computing<_string> c(x);
    if (!c.in(0))
        return false;
    *text = text_of(c.in(0));
    return true;
}

/* The text up to the first byte that cannot start a character. */
std::string_view walkable(const std::string &t)
{
    // The view points into t and owns nothing, so the caller's string must outlive it and stay
    // unchanged.
    return std::string_view(t.data(), (size_t)stringobj_walkable(t.c_str()));
}

/* ---- iter, chars, bytes, utf8 ---- */

void iter_bang(t_conv *x)
{
    std::string t;
    if (!copy_text(x, &t))
        return;
    // Bytes mode runs over the text as it is, without the walkable cut, since it needs no
    // character boundaries.
    if (x->d.mode == 1) {
        // Read as unsigned, so bytes from 0x80 up go out as 128 to 255 and not as negative
        // numbers.
        for (unsigned char b : t)
            outlet_int(x->plain, b);
        // The closing 0 also goes out for an empty text, which then sends nothing else.
        outlet_int(x->plain, 0);
        return;
    }
    std::string_view v = walkable(t);
    for (size_t i = 0; i < v.size();) {
        long n = char_length(v.data() + i);
        if (x->d.mode == 0) {
            outlet_anything(x->plain, gensym(std::string(v.substr(i, n)).c_str()), 0, nullptr);
        } else {
            t_atom_long packed = 0;
            // The first byte ends up highest. A two-byte character C3 A9 gives 0xC3A9, sent as
            // 50089; an ASCII character gives its own code.
            for (long k = 0; k < n; k++)
                packed = (packed << 8) | (unsigned char)v[i + k];
            outlet_int(x->plain, packed);
        }
        i += n;
    }
    if (x->d.mode == 2)
        outlet_int(x->plain, 0);
}

void tosymbol_bang(t_conv *x)
{
    std::string t;
    // An empty text still sends the empty symbol; only a missing inlet text sends nothing.
    if (copy_text(x, &t))
        outlet_anything(x->plain, gensym(t.c_str()), 0, nullptr);
}

/* ---- toarray, tolist ---- */

std::vector<std::string_view> pieces(const std::string &text, const std::string &sep, bool whole)
{
    std::vector<std::string_view> out;
    std::string_view t = walkable(text), s = walkable(sep);
    // Returns the uncut text as one piece. The pieces are views into text here and below, so the
    // caller must keep it alive while it uses them.
    if (whole)
        return {std::string_view(text)};
    // Also taken when the separator's first byte cannot start a character, because walkable then
    // leaves nothing of it. An empty text gives no pieces here.
    if (s.empty()) {
        for (size_t i = 0; i < t.size(); i += char_length(t.data() + i))
            out.push_back(t.substr(i, char_length(t.data() + i)));
        return out;
    }
    size_t from = 0;
    // Separators side by side give an empty piece between them: "a,,b" split at "," is "a", "",
    // "b".
    for (size_t at; (at = t.find(s, from)) != std::string_view::npos; from = at + s.size())
        out.push_back(t.substr(from, at - from));
    // A separator at the very end adds no empty piece: for "a,b," from reaches 4, the size, and
    // the result is "a", "b". The out.empty() test makes an empty text give one empty piece.
    if (out.empty() || from < t.size())
        out.push_back(t.substr(from));
    return out;
}

/* One atom of a piece read as message text, else the piece as a symbol. */
atom piece_atom(std::string_view p)
{
    // A view has no terminating zero, so the reader gets a copy that does.
    std::string text(p);
    atom a, extra;
    long pos = 0;
    // The first read must find an atom and the second, going on from pos, must find none. "12" is
    // therefore a number, while "1 2" holds two atoms and stays one symbol.
    bool one = readatom_flags(nullptr, text.c_str(), &pos, (long)text.size(), &a, 3) &&
               !readatom_flags(nullptr, text.c_str(), &pos, (long)text.size(), &extra, 3);
    // A lone comma or semicolon would be a message separator in the list, so it becomes a plain
    // symbol as well.
    if (!one || a.a_type == ATOM_COMMA || a.a_type == ATOM_SEMI)
        atom_setsym(&a, gensym(text.c_str()));
    return a;
}

void toarray_bang(t_conv *x)
{
    std::string text, sep;
    bool whole;
    {
        // The inner block ends the locks before anything is split or sent; from there on just the
        // copies are used.
        Computing<_string> c(x);
        if (!c.in(0) || !c.in(1))
            return;
        text = text_of(c.in(0));
        whole = x->whole;
        // The separator is left empty in whole mode, since pieces does not look at it then.
        if (!whole)
            sep = text_of(c.in(1));
    }
    std::vector<std::string_view> parts = pieces(text, sep, whole);
    if (x->d.mode == 1) {
        std::vector<atom> v;
        v.reserve(parts.size());
        for (std::string_view p : parts)
            v.push_back(piece_atom(p));
        // No pieces means no list is sent, whereas toarray still stores an empty array and sends
        // its name.
        if (!v.empty())
            outlet_message(x->plain, (long)v.size(), v.data());
        return;
    }
    // The string objects are made before the write lock is taken, which keeps the lock short. The
    // array has the free-children flag and owns them afterwards, so they are not freed here.
    std::vector<atom> v(parts.size());
    for (size_t i = 0; i < parts.size(); i++)
        atom_setobj(&v[i], string_new_fromcstring(parts[i].data(), (long)parts[i].size()));
    atomarray_wrlock(x->result);
    atomarray_setatoms_nolock(x->result, (long)v.size(), v.data());
    atomarray_wrunlock(x->result);
    // Sent after the unlock, because a receiver that looks the array up by name may want to lock
    // it.
    outlet_array(x->plain, x->name);
}

void toarray_atomproc(t_conv *x, long argc, atom *argv, long kind)
{
    // Input at inlet 1 means there is a separator again, even an empty one, so splitting resumes.
    if (proxy_getinlet(x) == 1)
        x->whole = 0;
    stringobj_atomproc_default(x, argc, argv, kind);
}

void toarray_clear(t_conv *x)
{
    Computing<_string> c(x);
    if (_string *s = c.in(1)) {
        // Computing holds a read lock on this text and string_clear takes its own lock, so the
        // read lock is dropped first. It is taken again so that the unlock at the end of the scope
        // has a lock to match.
        string_rdunlock(s);
        string_clear(s);
        string_rdlock(s);
    }
    x->whole = 1;
}

/* ---- frombytes, fromutf8, fromsymlist, fromchars ---- */

void frombytes_anything(t_conv *x, symbol *s, long argc, atom *argv)
{
    std::string t;
    if (x->d.mode == 2) {
        // The list, int and float handlers pass a null selector. For a message, the selector is
        // its first word and belongs to the text.
        if (s && s != vek_sym_empty())
            t = s->name;
        // Converted one at a time so that nothing is put between them: foo bar becomes "foobar".
        for (long i = 0; i < argc; i++)
            t += atoms_text(1, &argv[i]);
    }
    for (long i = 0; x->d.mode != 2 && i < argc; i++) {
        t_atom_ulong v = (t_atom_ulong)atom_number(&argv[i]);
        if (x->d.mode == 0) {
            // Just the low byte counts, so 321 (256 + 65) adds "A". Zero bytes are skipped because
            // the text is stored through c_str() and would end there.
            if (v & 0xff)
                t += (char)(v & 0xff);
            continue;
        }
        // Starts at the highest non-zero byte of the low 32 bits, which undoes the packing in
        // iter_bang: 0xC3A9 starts at shift 8 and adds C3, then A9. Zero starts at -8 and adds
        // nothing.
        for (int shift = (v & 0xff000000) ? 24 : (v & 0xff0000) ? 16 : (v & 0xff00) ? 8 : (v & 0xff) ? 0 : -8;
             shift >= 0; shift -= 8)
            t += (char)((v >> shift) & 0xff);
    }
    {
        Computing<_string> c(x);
        if (_string *out = c.out(0))
            string_replace_nolock(out, t.c_str());
    }
    stringobj_outlet_send(x, 0);
}

void frombytes_list(t_conv *x, symbol *, long argc, atom *argv)
{
    frombytes_anything(x, nullptr, argc, argv);
}

void frombytes_int(t_conv *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    frombytes_anything(x, nullptr, 1, &a);
}

void frombytes_float(t_conv *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    frombytes_anything(x, nullptr, 1, &a);
}

void frombytes_bang(t_conv *x)
{
    stringobj_outlet_send(x, 0);
}

/* ---- array.join ---- */

/* New elements (clones of the atoms) and the join of them. */
void join_store(t_conv *x, long argc, const atom *argv, _atomarray *from = nullptr)
{
    systhread_mutex_lock(x->elemlock);
    if (from)
        atomarray_rdlock(from);
    atomarray_setatoms_clone(x->elements, argc, argv);
    if (from)
        atomarray_rdunlock(from);
    // Released before the bang, since join_bang takes elemlock itself, and takes it after the text
    // locks.
    systhread_mutex_unlock(x->elemlock);
    object_method(x, VEK_SYM("bang"));
}

void join_atomproc(t_conv *x, long argc, atom *argv, long kind)
{
    // Inlet 1 holds the separator and is stored the default way; input elsewhere replaces the
    // elements and joins at once.
    if (proxy_getinlet(x) == 1)
        return stringobj_atomproc_default(x, argc, argv, kind);
    join_store(x, argc, argv);
}

void join_arrayproc(t_conv *x, _atomarray *a)
{
    if (proxy_getinlet(x) != 1 && a)
        join_store(x, a->ac, a->av, a);
}

void join_bang(t_conv *x)
{
    {
        Computing<_string> c(x);
        _string *sep = c.in(1), *out = c.out(0);
        if (sep && out) {
            const char *s = string_getptr(sep) ? string_getptr(sep) : "";
            std::string joined;
            systhread_mutex_lock(x->elemlock);
            long n = x->elements->ac;
            for (long i = 0; i < n; i++) {
                const atom &e = x->elements->av[i];
                std::string t = atomisstring(&e) ? text_of((_string *)e.a_w.w_obj) : atoms_text(1, &e);
                // An empty element adds neither text nor separator: "a", "", "b" with "," gives
                // "a,b".
                if (t.empty())
                    continue;
                joined += t;
                if (i + 1 < n)
                    joined += s;
            }
            systhread_mutex_unlock(x->elemlock);
            string_replace_nolock(out, joined.c_str());
        }
    }
    stringobj_outlet_send(x, 0);
}

void join_clear(t_conv *x)
{
    Computing<_string> c(x);
    // The output text is not touched by clear, so its lock is given up early. The elements are
    // kept too; just the separator is emptied.
    c.release_outs();
    if (_string *s = c.in(1)) {
        string_rdunlock(s);
        string_clear(s);
        string_rdlock(s);
    }
}

/* ---- creation ---- */

const Hints h_iter{{"string in"}, {"iterated string characters"}};
const Hints h_tosymbol{{"string in"}, {"symbol out"}};
const Hints h_toarray[2] = {{{"string in", "separator string in"}, {"array out"}},
                            {{"string in", "separator string in"}, {"list out"}}};
const Hints h_frombytes[3] = {{{"chars (list) in"}, {"string out"}},
                              {{"bytes (list) in"}, {"string out"}},
                              {{"symbol list in"}, {"string out"}}};
const Hints h_join{{"array in", "separator string in"}, {"string out"}};

void *conv_new(symbol *s, long argc, atom *argv)
{
    // An alias finds the class it belongs to, so the class alone does not tell which operator was
    // typed; mode_of gets that from the name s.
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    long mode = 0;
    const Hints *h = &h_join;
    if (c == s_iter) {
        // Indexed by the name's place in the list below: string.iter and string.chars share mode
        // 0.
        static const long modes[] = {0, 0, 1, 2};
        mode = modes[mode_of(s, {"string.iter", "string.chars", "string.bytes", "string.utf8"})];
        h = &h_iter;
    } else if (c == s_tosymbol) {
        h = &h_tosymbol;
    } else if (c == s_toarray) {
        mode = mode_of(s, {"string.toarray", "string.tolist"});
        h = &h_toarray[mode];
    } else if (c == s_frombytes) {
        // string.fromsymlist and string.fromchars share mode 2, which is why h_frombytes needs
        // three entries for four names.
        static const long modes[] = {0, 1, 2, 2};
        mode = modes[mode_of(s, {"string.frombytes", "string.fromutf8", "string.fromsymlist", "string.fromchars"})];
        h = &h_frombytes[mode];
    }
    auto *x = (t_conv *)dataop_alloc(c, s, mode, h);
    if (!x)
        return nullptr;
    if (s == gensym("string.chars"))
        x->d.help = gensym("string.iter");
    if (s == gensym("string.fromchars"))
        x->d.help = gensym("string.fromsymlist");
    // Returns before the plain outlet is made: frombytes and join send through a text outlet
    // instead.
    if (c == s_frombytes) {
        stringobj_setupobject_direct(x, 0, 1);
        return x;
    }
    if (c == s_join) {
        x->elements = atomarray_new(0, nullptr);
        // The elements are clones that belong to this array alone, so it has to free them.
        atomarray_flags(x->elements, ATOMARRAY_FLAG_FREECHILDREN);
        systhread_mutex_new(&x->elemlock, 0);
        stringobj_setupobject_direct(x, 2, 1);
        return x;
    }
    stringobj_setupobject_direct(x, c == s_toarray ? 2 : 1, 0);
    x->plain = outlet_new(x, nullptr);
    if (c == s_toarray) {
        x->result = atomarray_new(0, nullptr);
        atomarray_flags(x->result, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
        // Only toarray registers its array. The call may hand back another array, hence the
        // assignment, and it fills in name, which conv_free later uses to tell the two cases
        // apart.
        if (mode == 0)
            x->result = arrayobj_register(x->result, &x->name);
        long lead = attr_args_offset((short)argc, argv);
        bool empty = lead == 1 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == VEK_SYM("emptystring");
        // No arguments split at spaces, the word emptystring splits into characters, and anything
        // else before the first attribute is the separator's text.
        std::string sep = lead == 0 ? " " : empty ? "" : atoms_text(lead, argv);
        string_replace(stringobj_inletvalue(x, 1), sep.c_str());
    }
    return x;
}

void conv_free(t_conv *x)
{
    // A registered array is released through the registry; the unnamed one of tolist is freed
    // directly.
    if (x->result && x->name)
        arrayobj_release(x->result);
    else if (x->result)
        object_free(x->result);
    if (x->elements)
        object_free(x->elements);
    if (x->elemlock)
        systhread_mutex_free(x->elemlock);
}

vekclass *conv_class(const char *name, long in, long out, long mask, method bang, std::vector<const char *> aliases)
{
    return dataop_class(true, name, (method)conv_new, (method)conv_free, sizeof(t_conv), in, out, mask, bang,
                        aliases);
}

} // namespace

void string_convert_init()
{
    const long mask = STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED | STRINGOBJ_MASK_ARRAY_UNSUPPORTED;
    s_iter = conv_class("string.iter", 1, 0, mask, (method)iter_bang, {"string.chars", "string.bytes", "string.utf8"});
    s_tosymbol = conv_class("string.tosymbol", 1, 0, mask, (method)tosymbol_bang, {});
    s_toarray = conv_class("string.toarray", 2, 0, mask, (method)toarray_bang, {"string.tolist"});
    class_addmethod(s_toarray, (method)toarray_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(s_toarray, (method)toarray_clear, "clear", 0);
    // All these input kinds are masked because frombytes has no inlet text to store them in; its
    // own methods added below take the input.
    const long none = ARRAYOBJ_MASK_INT | ARRAYOBJ_MASK_FLOAT | ARRAYOBJ_MASK_LIST | ARRAYOBJ_MASK_ANYTHING |
                      ARRAYOBJ_MASK_DICTIONARY | ARRAYOBJ_MASK_ARRAY | ARRAYOBJ_MASK_STRING;
    s_frombytes = conv_class("string.frombytes", 0, 1, none, (method)frombytes_bang,
                             {"string.fromutf8", "string.fromsymlist", "string.fromchars"});
    class_addmethod(s_frombytes, (method)frombytes_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(s_frombytes, (method)frombytes_list, "list", ATOM_GIMME, 0);
    class_addmethod(s_frombytes, (method)frombytes_int, "int", ATOM_LONG, 0);
    class_addmethod(s_frombytes, (method)frombytes_float, "float", ATOM_FLOAT, 0);
    // Arrays are left out of this mask, as array.join takes them through its arrayproc.
    s_join = conv_class("array.join", 2, 1, STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED, (method)join_bang, {});
    class_addmethod(s_join, (method)join_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(s_join, (method)join_arrayproc, "arrayproc", ATOM_CANT, 0);
    class_addmethod(s_join, (method)join_clear, "clear", 0);
}

} // namespace vekobj
