/* Styles as dictionaries: the dictionary form of a style and its reader,
 * style comparison, taking a loaded or pasted patcher's styles into its
 * table, the paste protocol around it, copying a style with its parents
 * flattened, and the style library folders and files.
 *
 * A style made from a dictionary belongs to the caller until it is stored;
 * the paste marks are set only between the two paste calls, so marks of 0
 * outside a paste always mean "came with the paste" inside one. */
#include "style/style.h"
#include "style/style_registrations.h"
#include "style/style_internal.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/files/atomicfile.h"
#include "kernel/symbol.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vekstyle;
namespace fs = std::filesystem;

namespace {

// Converts styles to and from dictionaries and uses that form to compare, merge, copy and paste
// them. In memory a style files its values by attribute and then by class key; the dictionary form
// has the class key outside and the attribute inside, and the reader and writer swap the two
// levels. A paste runs from jpatcher_prepastestyles, which marks the styles already there, through
// style_pastemerge and style_pasteboxes, to jpatcher_postpastestyles, which drops unused newcomers
// and clears the marks. Keys are read in sorted order, so output and comparisons don't depend on
// the order in which values were stored.
std::vector<symbol *> sorted_keys(_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    std::vector<symbol *> out(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    std::sort(out.begin(), out.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return out;
}

// The result still belongs to d and must not be freed by the caller. A missing key and a value
// that is not a dictionary both give null.
_dictionary *sub_dictionary(_dictionary *d, symbol *key)
{
    object *sub = nullptr;
    if (dictionary_getdictionary(d, key, &sub) != VEK_ERR_NONE)
        return nullptr;
    return (_dictionary *)sub;
}

/* A fill dictionary copied with its keys in ascending byte order. */
_dictionary *sorted_copy(_dictionary *fill)
{
    _dictionary *out = dictionary_new();
    for (symbol *k : sorted_keys(fill)) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(fill, k, &n, &av) == VEK_ERR_NONE)
            dictionary_appendatoms(out, k, n, av);
    }
    return out;
}

bool is_dictionary_value(long n, const atom *av)
{
    // The count is tested first, so av is not read when there are no atoms.
    return n == 1 && av->a_type == ATOM_OBJ && object_classname(av->a_w.w_obj) == VEK_SYM("dictionary");
}

/* Places a value into d's sub-dictionary for a class key. */
void put_value(_dictionary *d, symbol *classkey, symbol *attr, long n, atom *av)
{
    // This is where the two levels swap for writing. A style's "bgcolor" value for the class key
    // "default" ends up as "bgcolor" inside d's "default" dictionary, which is made when its first
    // value arrives.
    _dictionary *sub = sub_dictionary(d, classkey);
    if (!sub) {
        sub = dictionary_new();
        dictionary_appenddictionary(d, classkey, (object *)sub);
    }
    dictionary_deleteentry(sub, attr);
    if (is_dictionary_value(n, av))
        dictionary_appenddictionary(sub, attr, (object *)sorted_copy((_dictionary *)av->a_w.w_obj));
    else
        dictionary_appendatoms(sub, attr, n, av);
}

/* The value a style answers for one attribute and class key, as a
 * four-atom request (a fill yields its "color"). */
std::vector<atom> value_for_compare(_style *s, symbol *attr, symbol *classkey)
{
    atom four[4];
    long n = 4;
    atom *av = four;
    std::vector<atom> out;
    long sn = 0;
    atom *stored = nullptr;
    if (stored_value(s, attr, classkey, &sn, &stored) != VEK_ERR_NONE)
        return out;
    // A plain value is compared exactly as it is stored. Only a fill goes through the getter,
    // which reduces it to a colour. A value that can't be read gives an empty list.
    if (!is_dictionary_value(sn, stored)) {
        out.assign(stored, stored + sn);
        return out;
    }
    if (style_getvalueof(s, attr, nullptr, classkey, &n, &av, nullptr) == VEK_ERR_NONE)
        out.assign(av, av + n);
    // The getter may put a buffer of its own in place of the local array. Only such a buffer is
    // freed; freeing the array on the stack would corrupt memory.
    if (av != four)
        sysmem_freeptr(av);
    return out;
}

bool atoms_same(const atom &a, const atom &b)
{
    // Numbers of different types are compared by value, so the long 1 equals the float 1.0. Any
    // other mix of types is unequal. Symbols and objects are compared by identity.
    if (a.a_type != b.a_type)
        return (a.a_type == ATOM_FLOAT || a.a_type == ATOM_LONG) && (b.a_type == ATOM_FLOAT || b.a_type == ATOM_LONG) &&
               atom_getfloat(&a) == atom_getfloat(&b);
    switch (a.a_type) {
    case ATOM_FLOAT: return a.a_w.w_float == b.a_w.w_float;
    case ATOM_LONG: return a.a_w.w_long == b.a_w.w_long;
    case ATOM_SYM: return a.a_w.w_sym == b.a_w.w_sym;
    default: return a.a_w.w_obj == b.a_w.w_obj;
    }
}

/* The set of patchers inside a paste (main thread only). */
std::set<void *> &pasting()
{
    static std::set<void *> s;
    return s;
}

void set_marks(void *patcher, char mark)
{
    _hashtab *t = style_gethashtab(patcher, 0);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *s = nullptr;
        if (hashtab_lookup(t, keys[i], &s) == VEK_ERR_NONE && is_style(s))
            ((_style *)s)->pastemark = mark;
    }
    sysmem_freeptr(keys);
}

/* Adds a style name and its parents, as seen from patcher, to used. */
void add_chain(void *patcher, symbol *name, std::set<symbol *> &used)
{
    // The name is added before the lookup, so it counts as used even when the patcher holds no
    // style for it. A name already seen ends the walk because its parents were added then. This
    // also ends a loop: "a" with parent "b" and "b" with parent "a" adds both and returns at the
    // second "a".
    for (int i = 0; i < kMaxWalk && name && name->name[0]; i++) {
        if (!used.insert(name).second)
            return;
        void *s = nullptr;
        if (hashtab_lookup(style_gethashtab(patcher, 0), style_hash(patcher, name), &s) != VEK_ERR_NONE ||
            !is_style(s))
            return;
        name = ((_style *)s)->parentstyle;
    }
}

symbol *sym_attr(void *o, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    symbol *out = nullptr;
    // The symbol stays valid after the buffer is freed, because the atoms only point at it. A
    // failed read, an empty value and a value that is not a symbol all give null.
    if (object_attr_getvalueof(o, gensym(name), &n, &av) == VEK_ERR_NONE && n > 0 && av->a_type == ATOM_SYM)
        out = av->a_w.w_sym;
    sysmem_freeptr(av);
    return out;
}

void set_style_sym(void *box, symbol *name)
{
    atom a;
    atom_setsym(&a, name);
    object_attr_setvalueof(box, VEK_SYM("style"), 1, &a);
}

std::vector<atom> read_attr(void *box, symbol *name)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (object_attr_getvalueof(box, name, &n, &av) == VEK_ERR_NONE && av)
        out.assign(av, av + n);
    sysmem_freeptr(av);
    return out;
}

bool values_differ(const std::vector<atom> &a, const std::vector<atom> &b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); i++) {
        // Two floats may differ by less than 0.001, so 0.5 and 0.5004 count as the same while 0.5
        // and 0.502 differ. All other pairs must match exactly.
        if (a[i].a_type == ATOM_FLOAT && b[i].a_type == ATOM_FLOAT) {
            if (std::fabs(a[i].a_w.w_float - b[i].a_w.w_float) >= 0.001)
                return true;
        } else if (!atoms_same(a[i], b[i]))
            return true;
    }
    return false;
}

/* Whether a box attribute is read through the style layer. */
bool reads_through_style(void *box, symbol *name)
{
    return object_attr_isstyleattr(box, name) || object_attr_getfill(box, name);
}

} // namespace

namespace vekstyle {

long patcher_mergestyle(void *patcher, _dictionary *d, long *conflict)
{
    style_mergetopatcher(patcher, d, conflict);
    return 0;
}

/* The patcher document's "styles": every local style, each with its name first. */
void patcher_writestyles(void *patcher, _dictionary *pd)
{
    long n = 0;
    symbol **names = nullptr;
    style_getnames(patcher, &n, &names);
    std::vector<atom> list;
    for (long i = 0; i < n; i++) {
        void *s = nullptr;
        if (hashtab_lookup(style_gethashtab(patcher, 0), style_hash(patcher, names[i]), &s) != VEK_ERR_NONE ||
            !is_style(s))
            continue;
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, VEK_SYM("name"), ((_style *)s)->name);
        style_appendtodictionary((_style *)s, d);
        list.emplace_back();
        atom_setobj(&list.back(), d);
    }
    sysmem_freeptr(names);
    // A patcher without local styles gets no "styles" entry, not an empty one.
    if (!list.empty())
        dictionary_appendatoms(pd, VEK_SYM("styles"), (long)list.size(), list.data());
}

} // namespace vekstyle

VEK_BEGIN_C

void style_appendtodictionary(_style *s, _dictionary *d)
{
    if (!is_style(s) || !d)
        return;
    for (symbol *attr : sorted_keys(s->values)) {
        if (std::strstr(attr->name, "_dictionary") || attr == VEK_SYM("style"))
            continue;
        _dictionary *sub = sub_dictionary(s->values, attr);
        if (!sub)
            continue;
        // Each class key of the attribute becomes an outer key of d, so an attribute with values
        // for two class keys is written in two places.
        for (symbol *k : sorted_keys(sub)) {
            long n = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(sub, k, &n, &av) == VEK_ERR_NONE && n > 0)
                put_value(d, k, attr, n, av);
        }
    }
    /* an existing key keeps its place: a document's "name" stays first */
    dictionary_appendsym(d, VEK_SYM("parentstyle"), s->parentstyle ? s->parentstyle : VEK_SYM(""));
    dictionary_appendsym(d, VEK_SYM("name"), s->name);
    dictionary_appendlong(d, VEK_SYM("multi"), s->multi);
}

_style *style_fromdictionary(_dictionary *d)
{
    if (!d)
        return nullptr;
    symbol *name = nullptr;
    // A missing or empty name is replaced by a unique one, so the new style has a name it can be
    // stored under and matches no existing style.
    if (dictionary_getsym(d, VEK_SYM("name"), &name) != VEK_ERR_NONE || !name || !name->name[0])
        name = symbol_unique();
    _style *s = style_new(name);
    if (!s)
        return nullptr;
    t_atom_long multi = 0;
    dictionary_getdeflong(d, VEK_SYM("multi"), &multi, 0);
    s->multi = multi;
    symbol *classname = nullptr;
    dictionary_getdefsym(d, VEK_SYM("classname"), &classname, VEK_SYM("default"));
    s->classname = classname;
    // Each entry of d that is itself a dictionary is taken as a class key. "name", "multi" and
    // "parentstyle" drop out because their values are not dictionaries. "bgcolor" inside "default"
    // is filed in the style as "default" inside "bgcolor".
    for (symbol *k : sorted_keys(d)) {
        _dictionary *sub = sub_dictionary(d, k);
        if (!sub)
            continue;
        for (symbol *attr : sorted_keys(sub)) {
            long n = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(sub, attr, &n, &av) != VEK_ERR_NONE || n < 1)
                continue;
            _dictionary *dest = sub_dictionary(s->values, attr);
            if (!dest) {
                dest = dictionary_new();
                dictionary_appenddictionary(s->values, attr, (object *)dest);
            }
            dictionary_deleteentry(dest, k);
            // d stays with the caller, so a fill is cloned. Otherwise the style and d would both
            // hold the same object, and freeing one would break the other.
            if (is_dictionary_value(n, av))
                dictionary_appenddictionary(dest, k, (object *)dictionary_clone((_dictionary *)av->a_w.w_obj));
            else
                dictionary_appendatoms(dest, k, n, av);
            // Without this mark the value would be stored but treated as inherited, as
            // box_dumpstyle does.
            set_ownvalue(s, attr, true);
        }
    }
    symbol *parent = nullptr;
    dictionary_getdefsym(d, VEK_SYM("parentstyle"), &parent, VEK_SYM(""));
    s->parentstyle = parent ? parent : VEK_SYM("");
    s->classname = classname;
    style_changed();
    return s;
}

long style_color_equal(const atom *a, const atom *b)
{
    // Components are compared after rounding to steps of 1/255. 0.5 and 0.501 both round to 128
    // and match, while 0.5 and 0.51 give 128 and 130 and differ. Both arguments must point at four
    // atoms.
    for (int i = 0; i < 4; i++)
        if (std::lround(255 * atom_getfloat(a + i)) != std::lround(255 * atom_getfloat(b + i)))
            return 0;
    return 1;
}

long style_equal(_style *a, _style *b)
{
    // "multi" is compared only as on or off, so 1 and 2 count as equal. The names of the two
    // styles play no part in the result.
    if (!is_style(a) || !is_style(b) || (a->multi != 0) != (b->multi != 0))
        return 0;
    // The attribute lists are sorted and hold unique symbols, so comparing the pointers is enough
    // to show that both styles set the same attributes.
    std::vector<symbol *> an = sorted_keys(a->values), bn = sorted_keys(b->values);
    if (an != bn)
        return 0;
    for (symbol *attr : an) {
        _dictionary *as = sub_dictionary(a->values, attr), *bs = sub_dictionary(b->values, attr);
        std::vector<symbol *> ak = as ? sorted_keys(as) : std::vector<symbol *>{};
        std::vector<symbol *> bk = bs ? sorted_keys(bs) : std::vector<symbol *>{};
        if (ak.size() != bk.size())
            return 0;
        for (size_t i = 0; i < ak.size(); i++) {
            std::vector<atom> av = value_for_compare(a, attr, ak[i]), bv = value_for_compare(b, attr, bk[i]);
            if (av.size() != bv.size())
                return 0;
            if (av.size() == 4 ? !style_color_equal(av.data(), bv.data()) : !av.empty() && !atoms_same(av[0], bv[0]))
                return 0;
        }
    }
    return 1;
}

void style_mergetopatcher(void *patcher, _dictionary *d, long *conflict)
{
    if (conflict)
        *conflict = 0;
    _style *s = style_fromdictionary(d);
    if (!s)
        return;
    _style *e = style_lookup(patcher, s->name);
    // The style already in reach wins: the new one is freed and nothing is stored. The caller
    // learns through conflict whether the two differed; it stays 0 when they are equal or when the
    // style is new.
    if (e && e->name == s->name) {
        if (conflict && !style_equal(s, e))
            *conflict = 1;
        object_free(s);
        return;
    }
    // From here on the patcher's table owns the style.
    style_store(patcher, s->name, s);
}

// Keeps a pasted box looking as it did where it came from when its style's name means something
// else here. Each style attribute is read under the pasted style and under the local one, and
// those that differ become the box's own values. If "a" had red text in the source and has black
// text here, the box keeps style "a" and gets red as its own text colour.
void style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *d)
{
    _style *t = style_fromdictionary(d);
    if (!t || !box)
        return;
    symbol *u = symbol_unique();
    // The pasted style is renamed before it is stored, so it can't replace or hide the local style
    // of the same name.
    t->name = u;
    style_store(patcher, u, t);
    symbol **names = nullptr;
    long count = class_stylenames((vekclass *)object_class(box), &names);
    std::vector<std::pair<symbol *, std::vector<atom>>> changes;
    for (long i = 0; i < count; i++) {
        symbol *name = names[i];
        // "style" is the attribute being switched for the test and "parentstyle" follows from it,
        // so neither can be compared like the others.
        if (name == VEK_SYM("style") || name == VEK_SYM("parentstyle") || !object_attr_get(box, name) ||
            !reads_through_style(box, name))
            continue;
        // The box is switched twice for each attribute and ends on stylename, so the temporary
        // style is no longer selected when it is removed.
        set_style_sym(box, u);
        std::vector<atom> pasted = read_attr(box, name);
        set_style_sym(box, stylename);
        if (values_differ(pasted, read_attr(box, name)))
            changes.emplace_back(name, pasted);
    }
    /* set after every selection, so the last selection can't undo an earlier own value */
    for (auto &c : changes)
        object_attr_setvalueof(box, c.first, (long)c.second.size(), c.second.data());
    style_remove(patcher, u, 0);   /* the table frees t */
}

void style_copy_internal(void *context, _style *source, _style *target, long replace)
{
    if (!is_style(source) || !is_style(target) || source == target)
        return;
    for (symbol *attr : sorted_keys(source->values)) {
        // With replace off, a value the target already holds is kept. The parents are copied in
        // this way, so the nearer style wins: if the source sets "bgcolor" and its parent sets
        // "bgcolor" and "textcolor", the target takes "bgcolor" from the source and "textcolor"
        // from the parent.
        if (!replace && dictionary_hasentry(target->values, attr))
            continue;
        _dictionary *sub = sub_dictionary(source->values, attr);
        if (!sub)
            continue;
        dictionary_deleteentry(target->values, attr);
        dictionary_appenddictionary(target->values, attr, (object *)dictionary_clone(sub));
    }
    // Marks all of the target's values, including those it held before the copy, so none of them
    // is treated as inherited.
    for (symbol *attr : sorted_keys(target->values))
        set_ownvalue(target, attr, true);
    style_changed();
    // Without a context there is nowhere to look parents up, so only the source's own values are
    // copied.
    if (!context || !source->parentstyle || !source->parentstyle->name[0])
        return;
    static int depth = 0;   /* a parent loop ends at the walk's limit */
    if (depth >= kMaxWalk)
        return;
    _style *parent = source->parentstyle == VEK_SYM("global") ? style_getglobal() : style_lookup(context, source->parentstyle);
    depth++;
    style_copy_internal(context, parent, target, 0);
    depth--;
}

// Starts with replace on: the source's values overwrite the target's, and the parents then only
// fill the gaps.
void style_copy(void *context, _style *source, _style *target) { style_copy_internal(context, source, target, 1); }

void style_removeunused(void *patcher, long onlyunmarked)
{
    if (!patcher)
        return;
    // A style is in use if the patcher or one of its boxes names it, or if it is a parent of such
    // a style.
    std::set<symbol *> used;
    add_chain(patcher, sym_attr(patcher, "style"), used);
    for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher); b; b = jbox_get_nextobject((_jbox *)b))
        add_chain(patcher, sym_attr(b, "style"), used);
    long n = 0;
    symbol **names = nullptr;
    // The names are collected before the loop, so removing styles from the table doesn't disturb
    // the walk.
    style_getnames(patcher, &n, &names);
    bool removed = false;
    for (long i = 0; i < n; i++) {
        if (used.count(names[i]))
            continue;
        void *s = nullptr;
        hashtab_lookup(style_gethashtab(patcher, 0), style_hash(patcher, names[i]), &s);
        // During a paste the marked styles were there before it, so they stay even when unused.
        // Only the unused ones that came with the paste go.
        if (onlyunmarked && is_style(s) && ((_style *)s)->pastemark)
            continue;
        style_remove(patcher, names[i], 0);
        removed = true;
    }
    sysmem_freeptr(names);
    // The patcher is marked as changed only if a style was really removed.
    if (removed)
        jpatcher_set_dirty((_jpatcher *)patcher, 1);
}

// Must run before any pasted style is stored. A style stored earlier would be marked as one of the
// patcher's own and would survive the clean-up.
void jpatcher_prepastestyles(void *patcher)
{
    pasting().insert(patcher);
    set_marks(patcher, 1);
}

void jpatcher_postpastestyles(void *patcher)
{
    // The removal has to come before the marks are cleared; otherwise the patcher's own unused
    // styles would look like newcomers and be removed. The patcher leaves the set last, so
    // jpatcher_ispastingstyles still answers 1 during the removal.
    style_removeunused(patcher, 1);
    set_marks(patcher, 0);
    pasting().erase(patcher);
}

long jpatcher_ispastingstyles(void *patcher) { return pasting().count(patcher) != 0; }

_dictionary *style_pastemerge(void *patcher, long count, atom *styles)
{
    // The caller gets a new dictionary in every case and owns it. It is empty when no styles were
    // given or none of them conflicted.
    _dictionary *conflicts = dictionary_new();
    for (long i = 0; styles && i < count; i++) {
        if (!is_dictionary_value(1, styles + i))
            continue;
        _dictionary *d = (_dictionary *)styles[i].a_w.w_obj;
        symbol *name = nullptr;
        long conflict = 0;
        style_mergetopatcher(patcher, d, &conflict);
        // The pasted version is kept under its name because the merge has thrown its own copy
        // away. style_pasteboxes needs it to work out the differences.
        if (conflict && dictionary_getsym(d, VEK_SYM("name"), &name) == VEK_ERR_NONE && name)
            dictionary_appenddictionary(conflicts, name, (object *)dictionary_clone(d));
    }
    return conflicts;
}

void style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes)
{
    for (long i = 0; conflicts && boxes && i < count; i++) {
        // A box that is no longer valid is skipped, as is one whose style is not among the
        // conflicts. Such a box already gets the right values from the style stored in the
        // patcher.
        symbol *name = object_valid(boxes[i]) ? sym_attr(boxes[i], "style") : nullptr;
        if (_dictionary *d = name && name->name[0] ? sub_dictionary(conflicts, name) : nullptr)
            style_applydifferences(patcher, boxes[i], name, d);
    }
}

VEK_END_C
