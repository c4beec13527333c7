/* The string operators that cut, join and reshape text: concat, prepend
 * (append), rotate, reverse, split, index (at), substring (sub, slice),
 * remove, trim (trimstart, trimend), toupper (tolower) and length.
 *
 * Positions are UTF-8 characters. Each "bang" writes into the outlet
 * texts under the locks and sends after them; a shape function builds
 * outlet 0's text from the inlet texts with the unlocked string
 * operations, so a multi-byte character is always copied whole. */
#include "objects/dataops.h"

#include <cstring>

namespace vekobj {

namespace {

// State of every class in this table of operators. The numbers are kept as given and fitted to the
// text at each bang, because the text's length can change between bangs.
struct t_strop {
    t_dataop d;
    t_atom_long a, b; /* positions: rotate, split point, index, start/end */
    // Set when an end was given. It is separate from b because an end of 0 is a valid value for
    // substring and slice.
    char hasend;
    outlet *plain;    /* length: int; index: element */
};

vekclass *s_concat, *s_prepend, *s_rotate, *s_reverse, *s_split, *s_index, *s_sub, *s_remove, *s_trim, *s_case,
    *s_length;

/* Writes outlet 0's text from inlet texts t[0..] of len[0..] bytes (empty
 * when missing). */
typedef void (*text_fn)(t_strop *, const char *const *t, const long *len, _string *out);

// The bang shared by the operators that have one text outlet. F is a template argument, so each
// operator gets a function of its own that can be registered as a plain method.
template <text_fn F> void text_bang(t_strop *x)
{
    Computing<_string> c(x);
    const char *t[3] = {"", "", ""};
    long len[3] = {0, 0, 0};
    for (long i = 0; i < 3; i++)
        if (_string *s = c.in(i)) {
            // Borrowed, not copied: the pointers are good until c.release(), so F must not keep
            // them.
            t[i] = s->s_text; /* under the lock Computing holds */
            len[i] = s->s_length;
        }
    // Without a text at inlet 0 the output is left alone, and its earlier content is sent again.
    if (_string *out = c.out(0))
        if (c.in(0))
            F(x, t, len, out);
    c.release();
    stringobj_outlet_send(x, 0);
}

void append_range(_string *out, const char *t, size_t from, size_t to)
{
    // The test also keeps the unsigned subtraction from wrapping round when to is below from.
    if (to > from)
        string_append_len_nolock(out, t + from, (long)(to - from));
}

void concat_text(t_strop *, const char *const *t, const long *, _string *out)
{
    string_replace_nolock(out, t[0]);
    string_append_nolock(out, t[1]);
}

void prepend_text(t_strop *x, const char *const *t, const long *, _string *out)
{
    bool append = x->d.mode == 1;
    // The separator goes between the two even when one is empty. With "b" at inlet 0, "a" at inlet
    // 1 and "-" as separator, prepend gives "a-b" and append "b-a".
    string_replace_nolock(out, append ? t[0] : t[1]);
    string_append_nolock(out, t[2]);
    string_append_nolock(out, append ? t[1] : t[0]);
}

void rotate_text(t_strop *x, const char *const *t, const long *len, _string *out)
{
    CharIndex chars(t[0], len[0]);
    long n = chars.count();
    // Has to come before the remainder below, which would divide by zero.
    if (n == 0)
        return string_clear_nolock(out);
    // The remainder keeps the sign of a, so both directions need a case. For "abcd", 1 gives split
    // 3 and "dabc"; -1 gives split 1 and "bcda". A remainder of 0 gives split n, and the second
    // range copies the whole text.
    long r = (long)(x->a % n), split = r >= 0 ? n - r : -r;
    size_t at = chars.skip(0, split), end = chars.bytes();
    string_clear_nolock(out);
    append_range(out, t[0], at, end);
    append_range(out, t[0], 0, at);
}

void reverse_text(t_strop *, const char *const *t, const long *len, _string *out)
{
    long bytes;
    // Called for the byte length of the characters it could count; what follows them is left out
    // of the result.
    stringobj_countchars(t[0], len[0], &bytes);
    size_t end = (size_t)bytes;
    std::string &r = scratch_text();
    r.resize(end);
    reverse_chars(t[0], end, &r[0]);
    string_replace_nolock(out, r.c_str());
}

/* The inclusive character range of substring and slice; false for none. */
bool sub_range(t_strop *x, long n, long *s, long *e)
{
    if (n == 0)
        return false;
    // Too large a start becomes the last character and a negative one counts from the end,
    // stopping at 0. With n = 5, 8 gives 4, -2 gives 3 and -9 gives 0.
    t_atom_long st = x->a > n - 1 ? n - 1 : x->a;
    if (st < 0 && (st += n) < 0)
        st = 0;
    t_atom_long en = n - 1;
    bool slice = x->d.mode == 2;
    if (x->hasend && !slice) {
        // The end of substring is inclusive and is fitted in the same way as the start.
        en = x->b > n - 1 ? n - 1 : x->b;
        if (en < 0 && (en += n) < 0)
            en = 0;
    } else if (x->hasend) {
        // The end of slice is exclusive, so it may be n itself, and 0 stands for n. With n = 5, -1
        // gives t = 4 and a last character of 3.
        t_atom_long t = x->b > n ? n : x->b;
        if (t == 0)
            t = n;
        if (t < 0 && (t += n) < 0)
            t = 0;
        // Becomes -1 when a negative end reaches past the beginning; the return below then reports
        // no range.
        en = t - 1;
    }
    *s = (long)st;
    *e = (long)en;
    // A start after the end is no range for slice, but substring accepts it and sub_text reads it
    // backwards.
    return st <= en || !slice;
}

void sub_text(t_strop *x, const char *const *t, const long *len, _string *out)
{
    CharIndex chars(t[0], len[0]);
    long s, e;
    if (!sub_range(x, chars.count(), &s, &e))
        return string_clear_nolock(out);
    // The copy needs ascending offsets, while s and e keep the direction: "abcde" with start 3 and
    // end 1 takes "bcd" and writes "dcb".
    long lo = s < e ? s : e, hi = s < e ? e : s;
    size_t from = chars.skip(0, lo), to = chars.skip(from, hi - lo + 1);
    string_clear_nolock(out);
    if (s <= e)
        return append_range(out, t[0], from, to);
    std::string &r = scratch_text(); /* backwards, each character whole */
    r.resize(to - from);
    reverse_chars(t[0] + from, to - from, &r[0]);
    string_replace_nolock(out, r.c_str());
}

void remove_text(t_strop *x, const char *const *t, const long *len, _string *out)
{
    CharIndex chars(t[0], len[0]);
    long f = chars.count() - 1;
    auto clamp = [f](t_atom_long v) { return (long)(v < 0 ? 0 : v > f ? f : v); };
    // An end of 0 means just the character at the start. From "abcde", 1 and 3 leave "ae", while 1
    // and 0 leave "acde". Negative positions are not counted from the end here but become 0.
    long s = clamp(x->a), e = x->b == 0 ? s : clamp(x->b);
    long lo = s < e ? s : e, hi = s < e ? e : s;
    // With no characters f is -1 and the positions above mean nothing, so this has to come before
    // they are used.
    if (f < 0)
        return string_clear_nolock(out);
    size_t from = chars.skip(0, lo), to = chars.skip(from, hi - lo + 1);
    string_clear_nolock(out);
    append_range(out, t[0], 0, from);
    append_range(out, t[0], to, (size_t)len[0]);
}

bool is_space(char c)
{
    // None of these values occurs inside a multi-byte UTF-8 character, which is why trim_text can
    // step by bytes without cutting one.
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

void trim_text(t_strop *x, const char *const *t, const long *len, _string *out)
{
    size_t from = 0, to = (size_t)len[0];
    // Mode 1 trims just the start and mode 2 just the end; mode 0 runs both loops. For a text of
    // spaces alone, from reaches to and the second loop stops at once.
    if (x->d.mode != 2)
        while (from < to && is_space(t[0][from]))
            from++;
    if (x->d.mode != 1)
        while (to > from && is_space(t[0][to - 1]))
            to--;
    string_clear_nolock(out);
    append_range(out, t[0], from, to);
}

void case_text(t_strop *x, const char *const *t, const long *len, _string *out)
{
    const bool upper = x->d.mode == 0;
    const unsigned char first = upper ? 'a' : 'A';
    const char shift = upper ? 'A' - 'a' : 'a' - 'A';
    size_t n = (size_t)len[0];
    std::string &r = scratch_text();
    r.resize(n);
    // The restrict promise holds because src is the inlet text and dst the scratch buffer; they
    // must stay separate storage.
    const char *__restrict src = t[0];
    char *__restrict dst = &r[0];
    // The cast turns the range test into one comparison, as values below first wrap to large ones.
    // For upper case, "m" is 109 - 97 = 12 and is shifted; "5" is 53 - 97, which wraps to 212 and
    // is kept.
    for (size_t i = 0; i < n; i++) /* ASCII letters only: bytes of other characters are >= 0x80 */
        dst[i] = (char)((unsigned char)(src[i] - first) < 26 ? src[i] + shift : src[i]);
    string_replace_nolock(out, r.c_str());
}

/* ---- classes with outputs of their own ---- */

void split_bang(t_strop *x)
{
    Computing<_string> c(x);
    _string *in = c.in(0), *lo = c.out(0), *hi = c.out(1);
    if (in && lo && hi) {
        const char *t = string_getptr(in) ? string_getptr(in) : "";
        // One byte offset for each character and a last one for the end, so at[n] is valid and n
        // is the size less one.
        std::vector<size_t> at = char_offsets(t);
        // Clamped to 0..n: "abc" at 1 gives "a" and "bc", at 3 or more "abc" and an empty text.
        long n = (long)at.size() - 1, p = (long)(x->a < 0 ? 0 : x->a > n ? n : x->a);
        string_clear_nolock(lo);
        append_range(lo, t, 0, at[p]);
        string_clear_nolock(hi);
        append_range(hi, t, at[p], at[n]);
    }
    c.release();
    // The right outlet sends first, following the right-to-left order of the platform, so the left
    // one arrives when the other is already there.
    stringobj_outlet_send(x, 1);
    stringobj_outlet_send(x, 0);
}

void index_bang(t_strop *x)
{
    Computing<_string> c(x);
    _string *in = c.in(0), *rest = c.out(0);
    symbol *element = nullptr;
    if (in && rest) {
        const char *t = string_getptr(in) ? string_getptr(in) : "";
        std::vector<size_t> at = char_offsets(t);
        long n = (long)at.size() - 1;
        // -1 is the last character. A value still negative after adding n is out of range and not
        // clamped, unlike in substring.
        t_atom_long i = x->a < 0 ? x->a + n : x->a;
        string_clear_nolock(rest);
        if (i >= 0 && i < n) {
            // A symbol outlives the locks, so it can be sent after the release, when t may no
            // longer be read.
            element = gensym(std::string(t + at[i], at[i + 1] - at[i]).c_str());
            append_range(rest, t, 0, at[i]);
            append_range(rest, t, at[i + 1], at[n]);
        } else {
            // Out of range removes nothing: the whole text goes out and no element follows.
            string_append_nolock(rest, t);
        }
    }
    c.release();
    stringobj_outlet_send(x, 0);
    if (element)
        outlet_anything(x->plain, element, 0, nullptr);
}

void length_bang(t_strop *x)
{
    Computing<_string> c(x);
    // Counted while the text is locked; a missing text counts as 0, and the number is still sent.
    long n = c.in(0) ? count_chars(c.in(0)->s_text, c.in(0)->s_length) : 0;
    c.release();
    outlet_int(x->plain, n);
}

void length_clear(t_strop *x)
{
    Computing<_string> c(x);
    if (c.in(0)) {
        // string_clear locks for itself, so the read lock held by Computing is lifted around it
        // and then restored for the release at the end of the scope.
        string_rdunlock(c.in(0));
        string_clear(c.in(0));
        string_rdlock(c.in(0));
    }
}

void set_a(t_strop *x, t_atom_long n)
{
    // Just stores the number; the next bang applies it.
    x->a = n;
}

void set_b(t_strop *x, t_atom_long n)
{
    x->b = n;
}

/* substring's inlet 1: start and, with a second atom, end. */
void sub_atomproc(t_strop *x, long argc, atom *argv, long kind)
{
    if (proxy_getinlet(x) == 0)
        return stringobj_atomproc_default(x, argc, argv, kind);
    // Other kinds leave the stored range as it is.
    if (kind < 1 || kind > 3)
        return;
    x->a = argc > 0 ? atom_number(&argv[0]) : 0;
    x->b = argc > 1 ? atom_number(&argv[1]) : 0;
    // With a single atom the range runs to the last character; an empty list resets the start to 0
    // as well.
    x->hasend = argc > 1;
}

/* prepend's "separator": the text of inlet 2. */
t_vek_err separator_get(t_strop *x, void *, long *argc, atom **argv)
{
    _string *s = stringobj_inletvalue(x, 2);
    if (!s)
        return VEK_ERR_GENERIC;
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    std::string t = text_of(s);
    // An empty separator is reported as the word emptystring, which separator_set turns back into
    // an empty text, so a saved value can be restored.
    atom_setsym(*argv, t.empty() ? VEK_SYM("emptystring") : gensym(t.c_str()));
    return VEK_ERR_NONE;
}

t_vek_err separator_set(t_strop *x, void *, long argc, atom *argv)
{
    bool empty = argc <= 0 || (argc == 1 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == VEK_SYM("emptystring"));
    std::string t = empty ? std::string() : atoms_text(argc, argv);
    Computing<_string> c(x);
    // Only the inlet text changes, so the lock on the output is not kept during the write.
    c.release_outs();
    if (_string *s = c.in(2)) {
        string_rdunlock(s);
        string_replace(s, t.c_str());
        string_rdlock(s);
    }
    return VEK_ERR_NONE;
}

/* ---- creation ---- */

const Hints h_concat{{"left string in will be concatenated with the right string", "set right string"}, {"string out"}};
// Indexed by mode, so the order must follow the class name and then its aliases in defs(). The
// same holds for h_sub and h_case.
const Hints h_prepend[2] = {{{"string in", "string in will be prepended to the string in the left inlet",
                              "set separator string (or 'emptystring')"},
                             {"string out"}},
                            {{"string in", "string in will be appended to the string in the left inlet",
                              "set separator string (or 'emptystring')"},
                             {"string out"}}};
const Hints h_rotate{{"string to rotate", "positions to rotate (negative to rotate left)"}, {"string out"}};
const Hints h_reverse{{"string in"}, {"reversed string out"}};
const Hints h_split{{"string in", "string in"}, {"string < of split point", "string >= of split point"}};
const Hints h_index{{"string in", "position in string to extract (0-based)"},
                    {"indexed element of the string", "string with indexed element removed"}};
const Hints h_sub[3] = {{{"string in", "subsstring indices (0-based)"}, {"substring out"}},
                        {{"string in", "subsstring indices (0-based)"}, {"substring out"}},
                        {{"string in", "slice indices (0-based)"}, {"sliced string out"}}};
const Hints h_remove{{"string in", "remove start index (0-based)", "remove end index (0-based)"}, {"string out"}};
const Hints h_trim{{"string in"}, {"trimmed string out"}};
const Hints h_case[2] = {{{"string in"}, {"uppercase string out"}}, {{"string in"}, {"lowercase string out"}}};
const Hints h_length{{"string in"}, {"length out"}};

// One row for each class. cls is the address of the class pointer, not its value, so the table can
// be built before the classes exist. in and out count text inlets and outlets only.
struct Def {
    vekclass **cls;
    const char *name;
    std::vector<const char *> aliases;
    long in, out;
    method bang;
    const Hints *hints;
};

const std::vector<Def> &defs()
{
    static const std::vector<Def> d = {
        {&s_concat, "string.concat", {}, 2, 1, (method)text_bang<concat_text>, &h_concat},
        {&s_rotate, "string.rotate", {}, 1, 1, (method)text_bang<rotate_text>, &h_rotate},
        {&s_reverse, "string.reverse", {}, 1, 1, (method)text_bang<reverse_text>, &h_reverse},
        {&s_length, "string.length", {}, 1, 0, (method)length_bang, &h_length},
        {&s_split, "string.split", {}, 1, 2, (method)split_bang, &h_split},
        {&s_index, "string.index", {}, 1, 1, (method)index_bang, &h_index},
        {&s_sub, "string.substring", {"string.sub", "string.slice"}, 2, 1, (method)text_bang<sub_text>, h_sub},
        {&s_remove, "string.remove", {}, 1, 1, (method)text_bang<remove_text>, &h_remove},
        {&s_trim, "string.trim", {"string.trimstart", "string.trimend"}, 1, 1, (method)text_bang<trim_text>, &h_trim},
        {&s_case, "string.toupper", {"string.tolower"}, 1, 1, (method)text_bang<case_text>, h_case},
        {&s_prepend, "string.prepend", {"string.append"}, 3, 1, (method)text_bang<prepend_text>, h_prepend},
    };
    return d;
}

const Def *def_of(vekclass *c)
{
    for (const Def &d : defs())
        if (*d.cls == c)
            return &d;
    return nullptr;
}

void *edit_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    const Def *def = def_of(c);
    // The mode is the place in this list: the class name is 0 and its aliases follow in table
    // order, so reordering a row's aliases changes what they do.
    std::vector<const char *> names{def->name};
    // string.at is missing from the table's aliases because string_edit_init adds it separately,
    // so it has to be listed here for mode_of.
    if (c == s_index)
        names.push_back("string.at");
    names.insert(names.end(), def->aliases.begin(), def->aliases.end());
    long mode = mode_of(s, names);
    // Just these rows point to an array of hints. trim has modes too but a single Hints, so
    // indexing it by mode would run past it.
    bool perMode = c == s_sub || c == s_case || c == s_prepend;
    auto *x = (t_strop *)dataop_alloc(c, s, mode, perMode ? &def->hints[mode] : def->hints);
    if (!x)
        return nullptr;
    if (c == s_sub && mode == 1)
        x->d.help = gensym("string.substring");
    // Inlets are made from right to left, so the one for the end comes before the one for the
    // start.
    if (c == s_remove)
        intin(x, 2);
    if (c == s_rotate || c == s_split || c == s_index || c == s_remove)
        intin(x, 1);
    if (c == s_length)
        x->plain = outlet_new(x, nullptr);
    stringobj_setupobject_direct(x, def->in, def->out);
    // Made after the text outlet, which puts it to the left of it, as h_index lists them.
    if (c == s_index)
        x->plain = outlet_new(x, nullptr);
    long lead = attr_args_offset((short)argc, argv);
    // Words before the first attribute are the starting text of inlet 1 for these two classes; the
    // others read their arguments as numbers.
    if ((c == s_concat || c == s_prepend) && lead > 0) {
        if (_string *s1 = stringobj_inletvalue(x, 1))
            string_replace(s1, atoms_text(lead, argv).c_str());
    } else {
        std::vector<t_atom_long> n = number_args(argc, argv);
        if (!n.empty())
            x->a = n[0];
        if (n.size() > 1) {
            x->b = n[1];
            x->hasend = 1;
        }
    }
    // Has to follow the setup above, because separator_set writes into inlet text 2.
    attr_args_process(x, (short)argc, argv);
    return x;
}

} // namespace

void string_edit_init()
{
    const long mask = STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED | STRINGOBJ_MASK_ARRAY_UNSUPPORTED;
    // Fills the class pointers through the table; the lines below need them, and so does def_of
    // when an object is created.
    for (const Def &d : defs())
        *d.cls = dataop_class(true, d.name, (method)edit_new, nullptr, sizeof(t_strop), d.in, d.out, mask, d.bang,
                              d.aliases);
    for (vekclass *c : {s_rotate, s_split, s_index, s_remove})
        class_addmethod(c, (method)set_a, "in1", ATOM_LONG, 0);
    class_addmethod(s_remove, (method)set_b, "in2", ATOM_LONG, 0);
    class_addmethod(s_sub, (method)sub_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(s_length, (method)length_clear, "clear", 0);
    // Has accessors in place of a field in t_strop, as the separator's one copy is the text of
    // inlet 2.
    _attr *sep = attr_offset_new("separator", VEK_SYM("atom"), 0, (method)separator_get, (method)separator_set, 0);
    class_addattr(s_prepend, sep);
    class_alias(s_index, gensym("string.at")); /* without a help name of its own */
}

} // namespace vekobj
