/* Addressing boxes from outside their patcher: scripting names, name paths
 * through subpatchers ("a::b::c", "parent::x", "::marker::x"), instance
 * suffixes ("osc.2", the second instance of a "poly~" box), box paths of
 * ids, the notifications sent when names come and go, and unique global
 * patcher names.
 *
 * Every lookup answers none rather than report: a missing patcher, word or
 * box simply ends the resolution. Only the first character of the path
 * separator counts, and a run of it is one separator, so "a:::b" and
 * "a::b" name the same box. */
#include "patcher/patcher_private.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Maps each global name to the patcher that holds it. A null table is taken to mean that no name
// is in use.
_hashtab *jpatcher_globalnames();

namespace {


// Asked afresh for every path, so a changed setting applies from the next lookup on. Without a
// valid application object, its method or a nonempty answer, the separator is a colon.
char separator()
{
    void *app = VEK_SYM("vek")->thing;
    const char *text = nullptr;
    if (object_valid(app) && zgetfn(app, VEK_SYM("getpattr_separator")))
        text = (const char *)object_method(app, VEK_SYM("getpattr_separator"));
    return text && *text ? text[0] : ':';
}

bool is_poly(void *o) { return object_valid(o) && object_classname(o) == VEK_SYM("poly~"); }

/* The n-th subpatcher (from 1) of an object. */
_jpatcher *nth_subpatcher(void *o, long n)
{
    // object_subpatcher advances index on each call, so reaching instance n takes n calls in a row
    // with the same variable. Running out early, or an n of 0, gives null.
    long index = 0;
    void *sub = nullptr;
    for (long i = 0; i < n; i++)
        if (!(sub = object_subpatcher(o, &index, nullptr)))
            return nullptr;
    return patcher_is(sub) ? (_jpatcher *)sub : nullptr;
}

/* The patcher a box leads into: its object when that is a patcher, else
 * the object's first subpatcher. */
_jpatcher *inner_patcher(_jbox *b)
{
    void *o = jbox_getobject(b);
    if (patcher_is(o))
        return (_jpatcher *)o;
    return object_valid(o) ? nth_subpatcher(o, 1) : nullptr;
}

/* Looks a word up whole, else as "base.N": the box of base, and for a
 * "poly~" box its N-th instance in *instance. */
_jbox *with_suffix(_jpatcher *x, symbol *word, _jpatcher **instance, _jbox *(*lookup)(_jpatcher *, symbol *))
{
    *instance = nullptr;
    if (!patcher_is(x) || !word)
        return nullptr;
    // The whole word goes first, so a box really named "osc.2" wins over the second instance of
    // "osc".
    if (_jbox *b = lookup(x, word))
        return b;
    const char *text = word->name;
    size_t len = std::strlen(text);
    // Splitting at the last dot lets the base contain dots: "a.b.3" is instance 3 of "a.b". Words
    // like ".5" and "osc.", with nothing on one side of the dot, are turned away below.
    const char *dot = std::strrchr(text, '.');
    if (len < 2 || !dot || dot == text || !dot[1])
        return nullptr;
    char *end = nullptr;
    long n = std::strtol(dot + 1, &end, 10);
    // The number must run to the end of the word and start from 1, so "osc.2x" and "osc.0" name
    // nothing.
    if (*end || n < 1)
        return nullptr;
    _jbox *b = lookup(x, gensym(std::string(text, (size_t)(dot - text)).c_str()));
    // For any box that is not a "poly~" the suffix is dropped: "gain.2" answers the box "gain" and
    // leaves the instance null.
    if (b && is_poly(jbox_getobject(b)))
        *instance = nth_subpatcher(jbox_getobject(b), n);
    return b;
}

bool has_attribute(void *o, symbol *name) { return object_valid(o) && object_attr_get(o, name) != nullptr; }

/* A "poly~" asked through "getassoc" answers the patcher holding it. */
_jpatcher *parent_of(_jpatcher *p)
{
    if (_jpatcher *up = jpatcher_get_parentpatcher(p))
        return up;
    void *assoc = nullptr;
    jpatcher_getassoc(p, &assoc);
    if (!is_poly(assoc) || !zgetfn(assoc, VEK_SYM("parentpatcher")))
        return nullptr;
    void *parent = nullptr;
    object_method(assoc, VEK_SYM("parentpatcher"), &parent);
    return patcher_is(parent) ? (_jpatcher *)parent : nullptr;
}

_jpatcher *marked_patcher(symbol *marker)
{
    // Markers live in a registered table that may not exist yet. No table, an unknown marker and
    // an entry that is no longer a patcher all give null.
    void *table = object_findregistered(VEK_SYM("nobox"), VEK_SYM("__pattr_marker_tab"));
    void *p = nullptr;
    if (!object_valid(table) || !marker || hashtab_lookup((_hashtab *)table, marker, &p) != VEK_ERR_NONE)
        return nullptr;
    return patcher_is(p) ? (_jpatcher *)p : nullptr;
}

// What a path leads to. attr is set only when the last word named an attribute of box instead of a
// box. patcher is normally where the box was found, or the instance its suffix chose; it can be
// set without a box, as for "parent" or "::marker".
struct resolution {
    _jbox *box = nullptr;
    symbol *attr = nullptr;
    _jpatcher *patcher = nullptr;
};

resolution resolve_words(_jpatcher *p, symbol **words)
{
    resolution r;
    long n = 0;
    // The word list ends at a null entry, and a null list counts as empty.
    while (words && words[n])
        n++;
    if (!patcher_is(p) || n == 0)
        return r;
    symbol *parent = VEK_SYM("parent"), *global = VEK_SYM("global");
    // Every word but the last moves p to another patcher; the last is the one that names the
    // target. On these inner positions "parent" goes up even if a box has that name.
    for (long i = 0; i < n - 1; i++) {
        symbol *w = words[i];
        if (w == parent) {
            if (!(p = parent_of(p)))
                return r;
            continue;
        }
        // "global" is special only as the first word, and the word after it is the marker. For
        // "::marker::x" the words are global, marker, x: p becomes the marked patcher, the extra
        // i++ skips the marker, and x is looked up there. With two words the marked patcher itself
        // is the answer.
        if (w == global && i == 0) {
            _jpatcher *marked = marked_patcher(words[1]);
            if (!marked)
                return r;
            if (n == 2) {
                r.patcher = marked;
                return r;
            }
            p = marked;
            i++;
            continue;
        }
        _jpatcher *instance = nullptr;
        _jbox *b = jpatcher_getnamedbox_ex(p, w, &instance);
        if (!b)
            return r;
        bool lastnext = i + 1 == n - 1;
        _jpatcher *inner = instance ? instance : inner_patcher(b);
        // The box leads nowhere, so the path can only succeed if one word is left and it is an
        // attribute of the box's object. A longer path ends here with nothing.
        if (!inner) {
            if (lastnext && has_attribute(jbox_getobject(b), words[n - 1])) {
                r.box = b, r.attr = words[n - 1], r.patcher = p;
            }
            return r;
        }
        /* a box-space patcher's holding box may carry the attribute itself */
        if (lastnext && !jpatcher_getnamedbox(inner, words[n - 1])) {
            void *o = jbox_getobject(b);
            bool boxspace = jpatcher_is_box_namespace(inner);
            if (has_attribute(o, words[n - 1]) || (boxspace && has_attribute(b, words[n - 1]))) {
                r.box = b, r.attr = words[n - 1], r.patcher = p;
                return r;
            }
        }
        p = inner;
    }
    _jpatcher *instance = nullptr;
    r.box = jpatcher_getnamedbox_ex(p, words[n - 1], &instance);
    // For "osc.2" on a "poly~" box, box is the "poly~" and patcher is its second instance.
    // jpatcher_resolvepatcher relies on that difference to tell an instance from a plain box.
    r.patcher = instance ? instance : p;
    // A lone "parent" never enters the loop above. It is tried as a box name first and means the
    // parent patcher only if no box has it.
    if (!r.box && n == 1 && words[0] == parent)
        r.patcher = parent_of(p);
    return r;
}

resolution resolve_name(_jpatcher *x, symbol *name)
{
    resolution r;
    if (!patcher_is(x) || !name)
        return r;
    // Trying the name whole first finds a box whose name contains the separator and spares the
    // common case the splitting.
    if ((r.box = jpatcher_getnamedbox(x, name))) {
        r.patcher = x;
        return r;
    }
    symbol **words = nullptr;
    jpatcher_namepath_symarray_new(name, &words);
    r = resolve_words(x, words);
    // Only the array is released. The symbols in it come from gensym and belong to the symbol
    // table.
    sysmem_freeptr(words);
    return r;
}

void notify_all(void *subject, symbol *what, symbol *name)
{
    // Two audiences: whoever listens to the subject, then whoever listens to the shared notifier.
    // Either may be absent without affecting the other.
    if (object_valid(subject))
        object_notify(subject, what, name);
    void *notifier = VEK_SYM("##varname_notifier##")->thing;
    if (object_valid(notifier))
        object_notify(notifier, what, name);
}

} // namespace

VEK_BEGIN_C

_jbox *jpatcher_getnamedbox_ex(_jpatcher *x, symbol *name, _jpatcher **instance)
{
    return instance ? with_suffix(x, name, instance, jpatcher_getnamedbox) : nullptr;
}

_jbox *jpatcher_getboxfromid_ex(_jpatcher *x, symbol *id, _jpatcher **instance)
{
    return instance ? with_suffix(x, id, instance, jpatcher_getboxfromid) : nullptr;
}

t_vek_err jpatcher_getboxnames(_jpatcher *x, long *count, symbol ***names)
{
    if (!count || !names)
        return VEK_ERR_GENERIC;
    *count = 0;
    *names = nullptr;
    // Both outputs are already cleared, so a caller that ignores the error still sees no names.
    if (!patcher_is(x))
        return VEK_ERR_GENERIC;
    return hashtab_getkeys(x->p_varnames, count, names);
}

long jpatcher_namepath_symarray_new(symbol *name, symbol ***words)
{
    if (!words)
        return 0;
    *words = nullptr;
    const char *text = name ? name->name : "";
    char c = separator();
    std::vector<symbol *> out;
    // A leading separator becomes the word "global", so "::marker::x" gives three words: global,
    // marker and x.
    if (*text == c)
        out.push_back(VEK_SYM("global"));
    for (const char *p = text; *p;) {
        while (*p == c)
            p++;
        const char *start = p;
        while (*p && *p != c)
            p++;
        // Nothing is added for an empty piece, so a trailing separator is ignored: "a::" is the
        // single word "a".
        if (p > start)
            out.push_back(gensym(std::string(start, (size_t)(p - start)).c_str()));
    }
    if (out.empty())
        return 0;
    *words = (symbol **)sysmem_newptr((long)((out.size() + 1) * sizeof(symbol *)));
    // The array has one entry more than the count, for the closing null that resolve_words and the
    // id walk stop at. The caller frees it with sysmem_freeptr; when 0 is returned it is null.
    if (!*words)
        return 0;
    for (size_t i = 0; i < out.size(); i++)
        (*words)[i] = out[i];
    (*words)[out.size()] = nullptr;
    return (long)out.size();
}

_jbox *jpatcher_resolvebox_symarray_ex(_jpatcher *x, symbol **words, symbol **attr, _jpatcher **patcher)
{
    // The outputs are written on failure too, so a caller never reads an attribute left over from
    // an earlier lookup. The word list stays the caller's.
    resolution r = resolve_words(x, words);
    if (attr)
        *attr = r.attr;
    if (patcher)
        *patcher = r.patcher;
    return r.box;
}

_jbox *jpatcher_resolvebox_ex(_jpatcher *x, symbol *name, symbol **attr, _jpatcher **patcher)
{
    resolution r = resolve_name(x, name);
    if (attr)
        *attr = r.attr;
    if (patcher)
        *patcher = r.patcher;
    return r.box;
}

_jbox *jpatcher_resolvebox(_jpatcher *x, symbol *name, symbol **attr)
{
    return jpatcher_resolvebox_ex(x, name, attr, nullptr);
}

void *jpatcher_resolveobj(_jpatcher *x, symbol *name, symbol **attr)
{
    _jbox *b = jpatcher_resolvebox(x, name, attr);
    return b ? jbox_getobject(b) : nullptr;
}

_jpatcher *jpatcher_resolvepatcher(_jpatcher *x, symbol *name)
{
    resolution r = resolve_name(x, name);
    // Paths such as "parent" and "::marker" resolve to a patcher with no box to step into.
    if (!r.box)
        return r.patcher;
    if (r.patcher && r.patcher != r.box->b_patcher)
        return r.patcher; /* an instance suffix chose a subpatcher */
    return inner_patcher(r.box);
}

_jbox *jpatcher_resolvebox_boxpath_symarray(_jpatcher *x, symbol **ids)
{
    _jpatcher *p = patcher_is(x) ? x : nullptr;
    for (long i = 0; p && ids && ids[i]; i++) {
        _jpatcher *instance = nullptr;
        _jbox *b = jpatcher_getboxfromid_ex(p, ids[i], &instance);
        // The last id answers its box and need not lead anywhere. Each earlier one must open into
        // a patcher, or p becomes null and the loop ends without a result.
        if (!b || !ids[i + 1])
            return b;
        p = instance ? instance : inner_patcher(b);
    }
    return nullptr;
}

_jbox *jpatcher_resolvebox_boxpath(_jpatcher *x, symbol *path)
{
    if (!patcher_is(x) || !path)
        return nullptr;
    // As with names, the whole path is tried as one id before it is split. After the split the
    // words are only ids: "parent" and "global" have no special meaning here.
    if (_jbox *b = jpatcher_getboxfromid(x, path))
        return b;
    symbol **ids = nullptr;
    jpatcher_namepath_symarray_new(path, &ids);
    _jbox *b = jpatcher_resolvebox_boxpath_symarray(x, ids);
    sysmem_freeptr(ids);
    return b;
}

void *jpatcher_resolveobj_boxpath(_jpatcher *x, symbol *path)
{
    _jbox *b = jpatcher_resolvebox_boxpath(x, path);
    return b ? jbox_getobject(b) : nullptr;
}

void jpatcher_varname_set(_jbox *box, symbol *name)
{
    if (name)
        notify_all(box, VEK_SYM("varname_set"), name);
}

void jpatcher_varname_unset(void *, symbol *name)
{
    // No box is passed, so only the shared notifier hears that a name went, while
    // jpatcher_varname_set tells the box's listeners as well.
    if (name)
        notify_all(nullptr, VEK_SYM("varname_unset"), name);
}

symbol *jpatcher_uniqueglobalpatchername(_jpatcher *x, symbol *name)
{
    _hashtab *names = jpatcher_globalnames();
    if (!names || !name)
        return name;
    // A name that x already holds counts as free, so asking again for a patcher's own name returns
    // it unchanged.
    auto free_for_me = [&](symbol *s) {
        void *holder = nullptr;
        return hashtab_lookup(names, s, &holder) != VEK_ERR_NONE || holder == (void *)x;
    };
    if (free_for_me(name))
        return name;
    // If "synth" is taken by another patcher, "synth[1]" is tried, then "synth[2]" and so on. The
    // number is added to the name as given, so a taken "synth[1]" leads to "synth[1][1]". The
    // result is only chosen, not entered in the table, so a second call before that happens can
    // return the same name.
    for (long n = 1;; n++) {
        symbol *s = gensym((std::string(name->name) + "[" + std::to_string(n) + "]").c_str());
        if (free_for_me(s))
            return s;
    }
}

VEK_END_C
