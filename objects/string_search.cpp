/* The string operators that look for text in text and compare texts:
 * indexof, compare and change, startswith (endswith, contains), replace
 * (replaceall) and passcmp.
 *
 * Searches are the layer's character search (a byte match within the
 * part of the text the character walk sees); prefix, suffix and
 * comparison tests are byte-wise. passcmp has one outlet per match text
 * and locks with a table sized to its own counts. */
#include "objects/dataops.h"

#include <cstring>
#include <string_view>

namespace vekobj {

namespace {

// Six box classes share this struct and one creation function. search_new finds the class from the
// name typed, derives a mode where one class serves several names, and builds the inlets and
// outlets. Each bang handler reaches its texts through Computing, works out its result while they
// are held, releases them, and only then sends, so whatever the outlets trigger runs without them
// held. The class pointers filled by string_search_init steer both creation and compare_bang,
// which serves two classes.
struct t_search {
    t_dataop d;
    outlet *plain;
    t_atom_long last;
    char cmpmode, casemode;
    std::vector<std::string> *matches; /* passcmp */
};

vekclass *s_indexof, *s_compare, *s_change, *s_starts, *s_replace, *s_passcmp;

const Hints h_indexof{{"string in", "string in"}, {"index out"}};
const Hints h_compare{{"string in", "string in"}, {"1 if identical, 0 if different"}};
const Hints h_change{{"string in", "string in"}, {"string out if changed", "1 if different, 0 if identical"}};
const Hints h_starts[3] = {
    {{"string in (string1)", "comparison string in (string2)"}, {"1 if string1 starts with string2, 0 if not"}},
    {{"string in (string1)", "comparison string in (string2)"}, {"1 if string1 ends with string2, 0 if not"}},
    {{"string in (string1)", "comparison string in (string2)"}, {"1 if string1 contains string2, 0 if not"}}};
const Hints h_replace{{"string in", "search string", "replacement string"}, {"string out"}};

// Gives an empty text for a null string or a null pointer inside it, so callers can hand the
// result straight to strcmp or a string_view.
const char *text(_string *s)
{
    const char *t = s ? string_getptr(s) : nullptr;
    return t ? t : "";
}

void indexof_bang(t_search *x)
{
    Computing<_string> c(x);
    // A missing input gives -1 without a search.
    x->last = c.in(0) && c.in(1) ? stringobj_indexof_impl(text(c.in(1)), text(c.in(0)), 0) : -1;
    t_atom_long r = x->last;
    c.release();
    outlet_int(x->plain, r);
}

// Folds ASCII A to Z only, so bytes of 128 and up, such as those of UTF-8 letters, compare
// exactly.
int fold(unsigned char ch, bool nocase)
{
    return nocase && ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
}

/* The difference of the first differing bytes, 0 for equal texts. */
long compare_bytes(const char *a, const char *b, bool nocase)
{
    if (!nocase && strcmp(a, b) == 0)
        return 0; /* the common case, at the library's speed */
    // A text that ends early yields 0 against a nonzero byte, so the walk stops there and never
    // passes either terminator: "ab" against "abc" gives 0 - 99 = -99, "abd" against "abc" gives
    // 1.
    for (;; a++, b++) {
        int ca = fold((unsigned char)*a, nocase), cb = fold((unsigned char)*b, nocase);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

void compare_bang(t_search *x)
{
    bool change = object_class(x) == s_change;
    Computing<_string> c(x);
    _string *l = c.in(0), *r = c.in(1);
    if (!l || !r)
        return;
    // change ignores casemode and counts a difference in case as a change.
    long d = compare_bytes(text(l), text(r), !change && x->casemode);
    if (change) {
        if (d != 0 && c.out(0))
            string_replace_nolock(c.out(0), text(l));
        // The left text is copied first, then the outputs and the read lock on the right text are
        // let go, because string_replace writes to that text. The lock is taken again so that
        // c.release() finds it held as before.
        std::string now = text(l);
        c.release_outs();
        string_rdunlock(r); /* the right text takes the left one for the next comparison */
        string_replace(r, now.c_str());
        string_rdlock(r);
    }
    c.release();
    if (change) {
        // The number leaves before the text, keeping the right-to-left outlet order.
        outlet_int(x->plain, d != 0);
        if (d != 0)
            stringobj_outlet_send(x, 0);
        return;
    }
    outlet_int(x->plain, x->cmpmode ? d : d == 0);
}

void starts_bang(t_search *x)
{
    Computing<_string> c(x);
    if (!c.in(0) || !c.in(1))
        return;
    // The views point into the strings' own memory, so the test has to finish before the release.
    std::string_view s1 = text(c.in(0)), s2 = text(c.in(1));
    // An empty second text gives 0 in all three modes. For endswith the size check must come
    // first, since the unsigned subtraction would wrap; "cat" with "at" compares from 3 - 2 = 1.
    bool yes = !s2.empty() && (x->d.mode == 0   ? s1.substr(0, s2.size()) == s2
                               : x->d.mode == 1 ? s1.size() >= s2.size() && s1.substr(s1.size() - s2.size()) == s2
                                                : s1.find(s2) != std::string_view::npos);
    c.release();
    outlet_int(x->plain, yes);
}

void replace_bang(t_search *x)
{
    Computing<_string> c(x);
    _string *in = c.in(0), *sought = c.in(1), *with = c.in(2), *out = c.out(0);
    if (in && sought && with && out) {
        const char *t = text(in);
        std::string_view seen(t, (size_t)stringobj_walkable(t));
        std::string_view s(text(sought), (size_t)stringobj_walkable(text(sought)));
        std::string_view w(text(with));
        std::string &r = scratch_text();
        size_t from = 0, at;
        // An empty search text is skipped: it would match without moving from, and replaceall
        // would never end.
        while (!s.empty() && (at = seen.find(s, from)) != std::string_view::npos) {
            r.append(t + from, at - from).append(w);
            // The search resumes behind the match in the source, so inserted text is not searched
            // again: "aaa" with "aa" replaced by "b" gives "ba".
            from = at + s.size();
            if (x->d.mode == 0)
                break;
        }
        // The tail is copied from t, not from seen, so bytes beyond the walkable part survive, and
        // a text without a match is copied whole.
        r.append(t + from);
        string_replace_nolock(out, r.c_str());
    }
    c.release();
    stringobj_outlet_send(x, 0);
}

/* ---- passcmp ---- */

bool passcmp_matches(const std::string &entry, const char *input)
{
    // search_new stores this entry for an empty argument; it matches nothing but keeps its outlet,
    // so later indexes stay aligned.
    if (entry == "##invalid##")
        return false;
    if (entry == "emptystring")
        return !*input || strcmp(input, "emptystring") == 0;
    // A prefix is enough: the entry "foo" also takes "foobar", so it hides a longer entry placed
    // after it.
    return strncmp(input, entry.c_str(), entry.size()) == 0;
}

void passcmp_bang(t_search *x)
{
    long n = (long)x->matches->size();
    Computing<_string> c(x, 1, n + 1);
    // Stays -1 when there is no input string, and then nothing is sent. Otherwise n, the last
    // outlet, stands for no match, and the loop ends at the first entry that lowers it.
    long target = -1;
    if (_string *in = c.in(0)) {
        const char *t = text(in);
        target = n;
        for (long i = 0; i < n && target == n; i++)
            if (passcmp_matches((*x->matches)[i], t))
                target = i;
        if (_string *out = c.out(target))
            string_replace_nolock(out, t);
    }
    c.release();
    if (target >= 0)
        stringobj_outlet_send(x, target);
}

void passcmp_assist(t_search *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        return index == 0 ? assist(text, "string in") : (void)0;
    if (index < (long)x->matches->size())
        return assist(text, "string out if comparison matches '%s'", (*x->matches)[index].c_str());
    assist(text, "string out if there are no matches");
}

/* ---- creation ---- */

void *search_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    // The position of the name in the list becomes the mode: string.endswith gives 1. The order
    // must agree with h_starts and with the tests in starts_bang and replace_bang.
    long mode = c == s_starts    ? mode_of(s, {"string.startswith", "string.endswith", "string.contains"})
                : c == s_replace ? mode_of(s, {"string.replace", "string.replaceall"})
                                 : 0;
    const Hints *h = c == s_indexof   ? &h_indexof
                     : c == s_compare ? &h_compare
                     : c == s_change  ? &h_change
                     : c == s_starts  ? &h_starts[mode]
                     : c == s_replace ? &h_replace
                                      : nullptr;
    auto *x = (t_search *)dataop_alloc(c, s, mode, h);
    if (!x)
        return nullptr;
    long lead = attr_args_offset((short)argc, argv);
    if (c == s_passcmp) {
        x->matches = new std::vector<std::string>();
        for (long i = 0; i < lead; i++) {
            std::string t = atoms_text(1, &argv[i]);
            x->matches->push_back(t.empty() ? "##invalid##" : t);
        }
        stringobj_setupobject_direct(x, 1, lead + 1);
        return x;
    }
    x->last = -1;
    // Outlets are created from right to left, so making this one before the string outlet puts the
    // number at index 1, as h_change describes.
    if (c == s_change)
        x->plain = outlet_new(x, nullptr);
    stringobj_setupobject_direct(x, c == s_replace ? 3 : 2, c == s_change || c == s_replace ? 1 : 0);
    if (c != s_change && c != s_replace)
        x->plain = outlet_new(x, nullptr);
    if (c == s_replace) {
        // Here each argument fills its own inlet, the search text and then the replacement;
        // further ones are ignored.
        for (long i = 0; i < lead && i < 2; i++)
            string_replace(stringobj_inletvalue(x, i + 1), atoms_text(1, &argv[i]).c_str());
    } else if (c != s_indexof && lead > 0) {
        // All leading arguments together form the right text; indexof takes none.
        string_replace(stringobj_inletvalue(x, 1), atoms_text(lead, argv).c_str());
    }
    attr_args_process(x, (short)argc, argv);
    return x;
}

void search_free(t_search *x)
{
    // Only passcmp allocates this; for the other classes it must be null, which delete accepts.
    delete x->matches;
}

vekclass *search_class(const char *name, long in, long out, method bang, std::vector<const char *> aliases = {})
{
    const long mask = STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED | STRINGOBJ_MASK_ARRAY_UNSUPPORTED;
    return dataop_class(true, name, (method)search_new, (method)search_free, sizeof(t_search), in, out, mask, bang,
                        aliases);
}

} // namespace

void string_search_init()
{
    s_indexof = search_class("string.indexof", 2, 0, (method)indexof_bang);
    s_compare = search_class("string.compare", 2, 0, (method)compare_bang);
    declare_attr(s_compare, "cmpmode", "char", offsetof(t_search, cmpmode), "Use Alphabetic Comparison", "onoff",
                 nullptr, false);
    declare_attr(s_compare, "casemode", "char", offsetof(t_search, casemode), "Compare Case-Insensitively", "onoff",
                 nullptr, false);
    s_change = search_class("string.change", 2, 1, (method)compare_bang);
    s_replace = search_class("string.replace", 3, 1, (method)replace_bang, {"string.replaceall"});
    s_starts = search_class("string.startswith", 2, 0, (method)starts_bang, {"string.endswith", "string.contains"});
    /* the counts are each instance's own */
    s_passcmp = search_class("string.passcmp", 0, 0, (method)passcmp_bang);
    class_addmethod(s_passcmp, (method)passcmp_assist, "assist", ATOM_CANT, 0);
}

} // namespace vekobj
