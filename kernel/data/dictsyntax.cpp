/* Dictionary message syntax (see dictsyntax.h).
 *
 * Text becomes JSON in three passes: words and the structural tokens
 * ":", "{", "}"; the colons at brace depth 0, each of which separates the
 * token before it (a key) from what follows; and the JSON output, where a
 * value of one brace group recurses and anything else is a number, a
 * string or a list. The JSON reader then decides whether the text holds.
 * A text that holds no key (only structural tokens, or a colon right after
 * another structural token) gives a JSON text the reader refuses, so it
 * never parses as an empty dictionary. */
#include "kernel/data/dictsyntax.h"
#include "kernel/data/dictionary_private.h"
#include "kernel/data/json.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Non-zero keeps dictobj_key_parse from posting its missing-segment error; the error code it
// returns stays the same.
long s_quiet = 0;


/* ---- pass 1: tokens ---- */

std::string quoted_word(const std::string &w)
{
    // Later passes know structure only by the token's text, so these three words keep their
    // quotes: a quoted { stays a three-character token and never opens a group. Other quoted words
    // lose theirs, so "12" and 12 give the same token.
    if (w == "{" || w == "}" || w == ":")
        return "\"" + w + "\"";
    return w;
}

// Only the space separates words; a tab or line break becomes part of a word. The text a : "b c" {
// gives the four tokens a, :, b c and {.
std::vector<std::string> tokenize(const char *text)
{
    std::vector<std::string> tokens;
    std::string pending;
    bool inquotes = false, haspending = false;
    auto flush = [&] {
        if (haspending && !pending.empty())
            tokens.push_back(pending);
        pending.clear();
        haspending = false;
    };
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (inquotes) {
            // A closing quote pushes its word even when empty, so "" gives an empty token, whereas
            // flush drops empty words. A backslash has no special meaning here.
            if (c == '"') {
                tokens.push_back(quoted_word(pending));
                pending.clear();
                inquotes = false;
            } else {
                pending += c;
            }
            continue;
        }
        // A quote in the middle of a word ends that word first: ab"c" gives the tokens ab and c.
        if (c == '"') {
            flush();
            inquotes = true;
        } else if (c == ' ' || c == ':' || c == '{' || c == '}') {
            flush();
            if (c != ' ')
                tokens.push_back(std::string(1, c));
        } else {
            pending += c;
            haspending = true;
        }
    }
    if (!pending.empty()) /* a last word, or the rest of an unclosed quote */
        tokens.push_back(pending);
    return tokens;
}

/* ---- pass 2: top-level colons ---- */

std::vector<size_t> toplevel_colons(const std::vector<std::string> &t)
{
    std::vector<size_t> colons;
    long depth = 0;
    for (size_t i = 0; i < t.size(); i++) {
        // A brace at index 0 does not count, so text wrapped in braces reads like bare text. In {
        // a : 1 } the colon is still at depth 0, and the last } finds depth 0 and is ignored.
        // Nested groups rely on this, because write_group passes their braces along.
        if (t[i] == "{" && i > 0)
            depth++;
        else if (t[i] == "}" && depth > 0)
            depth--;
        else if (t[i] == ":" && depth == 0)
            colons.push_back(i);
    }
    return colons;
}

/* ---- pass 3: output ---- */

bool is_structural(const std::string &t)
{
    return t == ":" || t == "{" || t == "}";
}

bool is_quoted(const std::string &v)
{
    // tokenize removes all quotes except those quoted_word puts back, so among tokens only the
    // three quoted structural words pass. They are written as they stand, since more quotes would
    // break the JSON string.
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

bool single_is_numeric(const std::string &v)
{
    // Accepts an optional minus, digits and at most one dot: -1.5 is a number, while 1e5 and +3
    // become strings. A lone minus is a string too.
    if (v.empty() || (v.size() == 1 && v[0] == '-'))
        return false;
    size_t i = v[0] == '-' ? 1 : 0;
    int dots = 0;
    for (; i < v.size(); i++) {
        if (v[i] == '.')
            dots++;
        else if (v[i] < '0' || v[i] > '9')
            return false;
    }
    return dots <= 1;
}

bool is_hexletter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/* Whether a list element is written bare (a number) or as a string. */
bool element_is_bare(const std::string &t)
{
    if (is_quoted(t))
        return true;
    // Skips a minus and the leading digits; what stops the scan decides. 12 runs to its end and is
    // bare, 12ab stops at a hex letter and is a string, and 1.5 stops at the dot and goes on to
    // the sscanf test.
    size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        i++;
    bool marked = false;
    if (i < t.size()) {
        if (is_hexletter(t[i]))
            return false;
        marked = true;
    }
    double value;
    int consumed = -1;
    // %n stores the number of characters read without adding to sscanf's result, so the whole
    // token must have been consumed: 1.5 passes, while 1.5x stops after 3 of 4 characters and
    // becomes a string. Unlike in a single value, an exponent after a dot is accepted, as in
    // 1.5e3.
    if (sscanf(t.c_str(), "%lf%n", &value, &consumed) == 1 && consumed == (int)t.size() &&
        t.find('.') != std::string::npos && t.find_first_of(" \"") == std::string::npos)
        return true;
    return !marked;
}

// Braces at both ends are not enough: { a : 1 } { b : 2 } has them but counts two groups, so it is
// written as a list. Extra closing braces at the end, left over from an enclosing group, do no
// harm, as only groups opened at depth 0 are counted.
bool one_brace_group(const std::vector<std::string> &t, size_t from, size_t to)
{
    if (to - from < 2 || t[from] != "{" || t[to - 1] != "}")
        return false;
    long depth = 0, groups = 0;
    for (size_t i = from; i < to; i++) {
        if (t[i] == "{") {
            if (depth == 0)
                groups++;
            depth++;
        } else if (t[i] == "}") {
            depth--;
        }
    }
    return groups == 1;
}

// Declared ahead because write_group calls it for nested groups, with top false so that an empty
// group { } becomes an empty object and not the refused text.
std::string json_of_text(const char *text, bool top = true);

// Joins the group's tokens back into text and runs all three passes on it. Words with a space get
// their quotes again, or the second tokenize would split them.
void write_group(std::string &out, const std::vector<std::string> &t, size_t from, size_t to)
{
    std::string joined;
    for (size_t i = from; i < to; i++) {
        if (i > from)
            joined += ' ';
        joined += t[i].find(' ') != std::string::npos ? "\"" + t[i] + "\"" : t[i];
    }
    out += json_of_text(joined.c_str(), false);
    // Each branch of write_value ends its output with a two-character separator, here a comma and
    // a space, elsewhere a comma and a line break. json_of_text cuts exactly two characters after
    // the last value, so a new branch must keep to this length.
    out += ", ";
}

void write_list(std::string &out, const std::vector<std::string> &t, size_t from, size_t to)
{
    // Closing braces of enclosing groups end up behind the last value. In { a : 1 } the value
    // range is 1 }, and without this step the brace would become a list element.
    while (to > from && t[to - 1] == "}")
        to--;
    size_t n = to - from;
    if (n == 0) { /* only closing braces: no value to write */
        out += "\"*\",\n";
        return;
    }
    if (n > 1)
        out += "[ ";
    for (size_t i = from; i < to; i++)
        out += element_is_bare(t[i]) ? "\t" + t[i] + ", " : "\t\"" + t[i] + "\", ";
    // Drops the comma and space after the last element. The tokens 1 2 x become [ 1, 2, "x" ],
    // apart from the tabs, and a single element left after trimming gets no brackets.
    out.resize(out.size() - 2);
    out += n > 1 ? " ],\n" : " ,\n";
}

void write_value(std::string &out, const std::vector<std::string> &t, size_t from, size_t to)
{
    // A key directly followed by another key has an empty range and gets "*" as its value: in a :
    // b : 1 the key a is stored with "*" and b with 1.
    if (to <= from) {
        out += "\"*\",\n";
    } else if (to - from == 1) {
        const std::string &v = t[from];
        out += single_is_numeric(v) || is_quoted(v) || v.empty() ? v : "\"" + v + "\"";
        out += ",\n";
    } else if (one_brace_group(t, from, to)) {
        write_group(out, t, from, to);
    } else {
        write_list(out, t, from, to);
    }
}

/* The JSON text of a syntax text; "" (which the reader refuses) when the
 * text holds no key: a structural token before a colon, or, for the whole
 * text, nothing but structural tokens. */
std::string json_of_text(const char *text, bool top)
{
    // A null or empty text has no tokens at all, passes the next test and gives an empty object.
    std::vector<std::string> t = tokenize(text ? text : "");
    if (top && !t.empty() && std::all_of(t.begin(), t.end(), is_structural))
        return "";
    std::vector<size_t> colons = toplevel_colons(t);
    std::string out = "{\n";
    for (size_t k = 0; k < colons.size(); k++) {
        size_t c = colons[k];
        // A colon at index 0 has no token before it, and c - 1 would wrap around.
        if (c == 0)
            continue;
        if (is_structural(t[c - 1]))
            return "";
        out += "\t\"" + t[c - 1] + "\" : ";
        // A value ends before the next key, which is the token just before the next colon. In a :
        // 1 b : 2 the colons are at 1 and 4, so the first value covers index 2 only. Tokens before
        // the first key are not written.
        size_t to = k + 1 < colons.size() ? colons[k + 1] - 1 : t.size();
        write_value(out, t, c + 1, to < c + 1 ? c + 1 : to);
    }
    if (!colons.empty()) /* a lone leading colon takes the "{" with it */
        out.resize(out.size() - 2);
    out += "\n}\n";
    return out;
}

/* ---- dictionary to atoms ---- */

struct atomlist {
    // The list does not free its block; whoever declares it must free av or hand it on. The push
    // functions do not check the capacity, so reserve_for has to come first.
    atom *av = nullptr;
    long count = 0;
    long capacity = 0;

    bool reserve_for(long more)
    {
        // The 4 extra atoms cover the key, the colon and the two braces that flatten_value adds
        // around a value. With count 0 and more 1 the capacity doubles from 4 to 8, because 5
        // would not fit below 4.
        long cap = capacity > 0 ? capacity : 1;
        while (count + more + 4 >= cap)
            cap *= 2;
        if (cap == capacity && av)
            return true;
        atom *grown = (atom *)sysmem_resizeptr(av, cap * (long)sizeof(atom));
        if (!grown)
            return false;
        av = grown;
        capacity = cap;
        return true;
    }
    void push(const atom &a) { av[count++] = a; }
    void push_sym(symbol *s)
    {
        atom a;
        atom_setsym(&a, s);
        push(a);
    }
};

bool flatten(_dictionary *d, atomlist &list);

// False means only that memory ran out. A key without a readable or non-empty value is left out
// and the walk goes on.
bool flatten_value(_dictionary *d, symbol *key, atomlist &list)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms_ext2(d, key, 0, &ac, &av, 1) != VEK_ERR_NONE || ac <= 0)
        return true;
    if (!list.reserve_for(ac))
        return false;
    list.push_sym(key);
    list.push_sym(VEK_SYM(":"));
    if (atomisdictionary(&av[0])) {
        atomlist nested;
        // A nested dictionary is flattened into a list of its own and then copied between braces.
        // Its values were already rewritten at their own level, so its structural symbols must not
        // go through the rewrite below.
        bool ok = flatten((_dictionary *)av[0].a_w.w_obj, nested) && list.reserve_for(nested.count);
        if (ok) {
            list.push_sym(VEK_SYM("{"));
            for (long i = 0; i < nested.count; i++)
                list.push(nested.av[i]);
            list.push_sym(VEK_SYM("}"));
        }
        if (nested.av)
            sysmem_freeptr(nested.av);
        return ok;
    }
    long first = list.count;
    for (long i = 0; i < ac; i++)
        list.push(av[i]);
    // Only the value atoms are rewritten, not the key and colon before them. A stored symbol {
    // gets quotes here, and tokenize later reads it back as a word instead of the start of a
    // group.
    dictobj_dictionarytoatoms_rewrite(list.count - first, list.av + first);
    return true;
}

bool flatten(_dictionary *d, atomlist &list)
{
    // Held from fetching the keys until the last value is read. Nested dictionaries take their own
    // lock in the recursive call while this one is still held.
    dictionary_transaction_lock(d);
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nkeys, &keys);
    // A block brought by the caller is used as it is. Otherwise the first block has 4 atoms for
    // each key, enough for key, colon and a short value; if that allocation fails, the capacity
    // stays 0 and reserve_for tries again.
    if (!list.av) {
        list.capacity = 0;
        if (nkeys > 0) {
            list.av = (atom *)sysmem_newptr(4 * nkeys * (long)sizeof(atom));
            list.capacity = list.av ? 4 * nkeys : 0;
        }
    }
    bool ok = true;
    for (long i = 0; i < nkeys && ok; i++)
        ok = flatten_value(d, keys[i], list);
    if (keys)
        dictionary_freekeys(d, nkeys, keys);
    dictionary_transaction_unlock(d);
    return ok;
}

/* ---- atoms to dictionary ---- */

std::string message_text(long argc, const atom *argv)
{
    long size = 0;
    char *text = nullptr;
    atom_gettext(argc, argv, &size, &text, 128);
    std::string s = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return s;
}

const char *atom_text(const atom *a)
{
    // The pointer belongs to the symbol or string object, so callers must not free it. Numbers and
    // other atoms give null.
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    if (atomisstring(a))
        return string_getptr((_string *)a->a_w.w_obj);
    return nullptr;
}

/* The dictionary of a JSON object text: 0 with *d set, else the reader's code or -1. */
t_vek_err parse_json(_dictionary **d, const char *json, char *errortext)
{
    _jsonreader *r = jsonreader_new();
    if (!r)
        return VEK_ERR_GENERIC;
    atom result;
    // Preset so that the checks after parsing see a defined atom even when the reader stores
    // nothing.
    result.a_type = ATOM_NOTHING;
    result.a_w.w_obj = nullptr;
    t_vek_err err = jsonreader_parse(r, json, &result);
    if (err != VEK_ERR_NONE) {
        if (errortext)
            jsonreader_errorstring(r, json, errortext);
        else
            cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    } else if (atomisdictionary(&result)) {
        *d = (_dictionary *)result.a_w.w_obj;
    } else {
        // Valid JSON whose top value is no dictionary, such as an array, ends here: the object is
        // freed, *d is not set and errortext stays as it was.
        if (result.a_type == ATOM_OBJ && result.a_w.w_obj)
            object_free(result.a_w.w_obj);
        err = VEK_ERR_GENERIC;
    }
    // Freed only now, because jsonreader_errorstring above still needs the reader.
    object_free(r);
    return err;
}

/* The index of "name[i]" read with "%i"; the key cut before "[". */
void split_subscript(symbol **key, long *index)
{
    const char *k = (*key)->name;
    size_t len = strlen(k);
    if (len == 0 || k[len - 1] != ']')
        return;
    // For tags[1] the copy is tags[1 without the closing bracket, the index becomes 1 and the key
    // tags. With tags[x] the key is cut as well, but *index keeps the caller's preset.
    std::string copy(k, len - 1);
    size_t open = copy.find('[');
    if (open == std::string::npos)
        return;
    long i = 0;
    if (sscanf(copy.c_str() + open + 1, "%li", &i) == 1)
        *index = i;
    *key = gensym(copy.substr(0, open).c_str());
}

/* One step of a key path: the dictionary under the segment, or null. */
_dictionary *descend(_dictionary *d, symbol *segment)
{
    // The segment is first tried as a plain key. Only when that finds no dictionary is a form like
    // list[2] considered.
    object *sub = nullptr;
    if (dictionary_getdictionary(d, segment, &sub) == VEK_ERR_NONE && sub)
        return (_dictionary *)sub;
    const char *s = segment->name;
    size_t len = strlen(s);
    if (len == 0 || s[len - 1] != ']')
        return nullptr;
    const char *open = strchr(s, '[');
    long index = -1;
    if (open)
        sscanf(open + 1, "%ld", &index);
    // The number read here only tells whether the subscript is usable: list[x] and list[-1] give
    // null. The lookup below gets the whole segment, brackets included, and counts only if it
    // yields a single dictionary.
    if (index < 0)
        return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_get_ex(d, segment, &ac, &av, nullptr) == VEK_ERR_NONE && ac == 1 && atomisdictionary(av))
        return (_dictionary *)av->a_w.w_obj;
    return nullptr;
}

} // namespace

VEK_BEGIN_C

t_vek_err dictobj_dictionarytoatoms_rewrite(long argc, atom *argv)
{
    // Symbols are unique for each text, so comparing pointers is enough. The replacements match
    // none of the three tests, so a second run changes nothing.
    for (long i = 0; i < argc && argv; i++) {
        if (argv[i].a_type != ATOM_SYM)
            continue;
        symbol *s = argv[i].a_w.w_sym;
        if (s == VEK_SYM("{"))
            atom_setsym(&argv[i], VEK_SYM("\"{\""));
        else if (s == VEK_SYM("}"))
            atom_setsym(&argv[i], VEK_SYM("\"}\""));
        else if (s == VEK_SYM(":"))
            atom_setsym(&argv[i], VEK_SYM("\":\""));
    }
    return VEK_ERR_NONE;
}

t_vek_err dictobj_dictionarytoatoms(_dictionary *d, long *argc, atom **argv)
{
    if (!d || !argc || !argv)
        return VEK_ERR_GENERIC;
    atomlist list;
    if (*argc > 0 && *argv) {
        list.av = *argv;
        // The capacity comes from the size of the block; *argc only signals that there is one to
        // reuse.
        list.capacity = sysmem_ptrsize(*argv) / (long)sizeof(atom);
    }
    // Must be noted before flatten, which may allocate a block or replace the caller's. Afterwards
    // the two cases look alike, and the cleanup below may free only a block made here.
    bool reused = list.av != nullptr;
    bool ok = flatten(d, list);
    if ((!ok || list.count == 0) && !reused && list.av) {
        sysmem_freeptr(list.av);
        list.av = nullptr;
    }
    *argc = ok ? list.count : 0;
    *argv = list.av; /* a reused block, grown or not, goes back to the caller */
    return ok && list.count > 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err dictobj_jsonfromstring(long *length, char **json, const char *text)
{
    std::string out = json_of_text(text);
    if (json) {
        *json = (char *)sysmem_newptr((long)out.size() + 1);
        if (*json)
            memcpy(*json, out.c_str(), out.size() + 1);
    }
    // The length leaves out the terminating zero. It is 0 when json is null or the allocation
    // failed.
    if (length)
        *length = json && *json ? (long)out.size() : 0;
    return VEK_ERR_NONE;
}

t_vek_err dictobj_dictionaryfromstring(_dictionary **d, const char *text, long isjson, char *errortext)
{
    if (!d)
        return VEK_ERR_INVALID_PTR;
    // *d must be null or a dictionary the caller gives up, as an uninitialised pointer would be
    // freed here. The old one goes before parsing, so after a failure *d is null.
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    if (isjson)
        return parse_json(d, text ? text : "", errortext);
    std::string json = json_of_text(text);
    return parse_json(d, json.c_str(), errortext);
}

t_vek_err dictobj_dictionaryfromatoms(_dictionary **d, long argc, const atom *argv)
{
    // The atoms go through text so that one tokenizer serves both forms. With no errortext passed
    // on, a reader error is logged.
    std::string text = message_text(argc, argv);
    return dictobj_dictionaryfromstring(d, text.c_str(), 0, nullptr);
}

t_vek_err dictobj_dictionaryfromatoms_extended(_dictionary **d, symbol *, long argc, const atom *argv)
{
    if (!d || argc <= 0 || !argv)
        return VEK_ERR_GENERIC;
    const char *first = atom_text(&argv[0]);
    if (!first)
        return VEK_ERR_GENERIC;
    std::string t = first;
    // A leading digit may mean the compressed form. If decompression fails, the text is kept and
    // read as ordinary syntax, so a key such as 12 still works.
    if (!t.empty() && t[0] >= '0' && t[0] <= '9') {
        t_handle h = nullptr;
        if (compression_decompressjson_headless(first, (long)t.size(), &h) == VEK_ERR_NONE) {
            std::string plain = h && *h ? *h : "";
            if (h)
                sysmem_freehandle(h);
            if (plain.empty())
                return VEK_ERR_GENERIC;
            t = plain;
        }
    }
    // Takes the reader's description and is then dropped, which keeps these failures out of the
    // log.
    char discarded[256];
    // JSON is taken from the first atom alone; atoms after it are ignored.
    if (!t.empty() && t[0] == '{') {
        if (*d) {
            object_free(*d);
            *d = nullptr;
        }
        return parse_json(d, t.c_str(), discarded);
    }
    if (argc == 1)
        return dictobj_dictionaryfromstring(d, t.c_str(), 0, discarded);
    // With several atoms the text is built from argv again, not from t, and a reader error does
    // reach the log.
    std::string text = message_text(argc, argv);
    return dictobj_dictionaryfromstring(d, text.c_str(), 0, nullptr);
}

symbol *dictobj_atom_to_key(const atom *a)
{
    if (!a)
        return nullptr;
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    if (a->a_type == ATOM_LONG) {
        // The longest 64-bit value, with its minus sign, takes 20 characters and a terminator.
        char text[32];
        snprintf(text, sizeof text, "%lld", (long long)a->a_w.w_long);
        return gensym(text);
    }
    if (atomisstring(a)) {
        const char *text = string_getptr((_string *)a->a_w.w_obj);
        return gensym(text ? text : "");
    }
    return nullptr;
}

long dictobj_key_parse_setquiet(long quiet)
{
    // The old value is returned so that a caller can silence a stretch of lookups and then restore
    // the setting.
    long old = s_quiet;
    s_quiet = quiet;
    return old;
}

// For a::b::c[1] the loop steps through a and b, *target becomes the dictionary under b,
// *targetkey becomes c and *index 1. The outputs are written only on success.
t_vek_err dictobj_key_parse(void *x, _dictionary *d, const atom *keyatom, long create, _dictionary **target,
                            symbol **targetkey, long *index)
{
    symbol *key = dictobj_atom_to_key(keyatom);
    if (!key || !d)
        return VEK_ERR_GENERIC;
    if (strstr(key->name, "::")) {
        // Only the first 2047 characters of a path are used.
        std::string path(key->name, strnlen(key->name, 2047));
        size_t start = 0, at;
        while ((at = path.find("::", start)) != std::string::npos) {
            symbol *segment = gensym(path.substr(start, at - start).c_str());
            _dictionary *next = descend(d, segment);
            if (!next && !create) {
                if (!s_quiet)
                    object_error((object *)x, "no dictionary named %s, cannot access values", segment->name);
                return VEK_ERR_GENERIC;
            }
            // A segment whose value is something other than a dictionary also counts as missing.
            // The new dictionary is attached to its parent before the walk goes on into it.
            if (!next) {
                next = dictionary_new();
                dictionary_appenddictionary(d, segment, (object *)next);
            }
            d = next;
            start = at + 2;
        }
        key = gensym(path.substr(start).c_str());
    }
    // Without index the brackets stay part of the final key.
    if (index)
        split_subscript(&key, index);
    if (target)
        *target = d;
    if (targetkey)
        *targetkey = key;
    return VEK_ERR_NONE;
}

VEK_END_C
