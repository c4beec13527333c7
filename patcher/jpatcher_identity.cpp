/* Identity across copies and undo, and position sorting.
 *
 * A moniker names a box, the object in a box, a cord or a patcher by ids
 * only (box ids, outlet and inlet numbers, the patcher id), never by
 * pointer, so a moniker made before a box was copied, freed and pasted
 * back names the box that now has that id. Anything that is not a
 * dictionary stands for itself. Sorting runs the kernel's stable merge
 * sort over the boxes: a comparison answers whether its first box stays
 * first, which keeps ties in order for the ascending comparisons and
 * reverses them for the descending ones. */
#include "patcher/patcher_private.h"

#include <algorithm>
#include <vector>

namespace {


// Writes ids into read-only dictionaries, finds the live thing again from them, compares two of
// them, and orders arrays of box or cord atoms by position. jpatcher_monikerforobject stores a
// "type" entry plus the ids that type needs; jpatcher_objectformoniker and
// jpatcher_comparemonikers read the same keys, so a key changed in one place must change in all
// three. Both kinds of sort end in sort_atoms, which rewrites the caller's array in place: boxes
// come through jpatcher_sortboxes, cords through jpatcher_sortlines. No state is kept here between
// calls.
bool is_dictionary(void *o) { return object_valid(o) && object_classname(o) == VEK_SYM("dictionary"); }

// Null when the entry is missing or the lookup fails, so callers must allow for null as well as
// for the empty symbol.
symbol *entry_sym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE ? s : nullptr;
}

bool nonempty(symbol *s) { return s && s != VEK_SYM(""); }

// Two dictionaries that both lack the key, or both hold "", do not match: an absent id never
// counts as equal. Symbols are unique per text, so comparing pointers is enough.
bool same_nonempty(_dictionary *a, _dictionary *b, const char *key)
{
    symbol *x = entry_sym(a, key);
    return nonempty(x) && x == entry_sym(b, key);
}

/* Equal when present in both. */
bool same_if_both(_dictionary *a, _dictionary *b, const char *key)
{
    t_atom_long x = 0, y = 0;
    symbol *k = gensym(key);
    if (!dictionary_hasentry(a, k) || !dictionary_hasentry(b, k))
        return true;
    dictionary_getlong(a, k, &x);
    dictionary_getlong(b, k, &y);
    return x == y;
}

_dictionary *moniker(const char *type)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("type"), gensym(type));
    return d;
}

// Search argument for cord_matches: the four values that tell one cord from another within a
// patcher.
struct cord_key {
    symbol *box1, *box2;
    t_atom_long outletnum, inletnum;
};

// Answers 1 to stop linklist_findfirst at this cord. A cord with either end unattached is passed
// over before its boxes are read.
long cord_matches(void *item, void *arg)
{
    _jpatchline *l = (_jpatchline *)item;
    cord_key *k = (cord_key *)arg;
    return l && l->l_box1 && l->l_box2 && l->l_box1->b_idkey == jbox_idkey(k->box1) && l->l_box2->b_idkey == jbox_idkey(k->box2) &&
                   jpatchline_outletnum(l) == k->outletnum && jpatchline_inletnum(l) == k->inletnum
               ? 1
               : 0;
}

/* A sort over a linked list of the items, written back into the atoms;
 * items that are not objects go to the end. */
long sort_atoms(long count, atom *atoms, long (*compare)(void *, void *))
{
    _linklist *list = linklist_new();
    // The list only refers to the boxes or cords; it must not own them, since they outlive the
    // sort.
    linklist_flags(list, LINKLIST_FLAG_REFERENCE);
    long empties = 0;
    for (long i = 0; i < count; i++) {
        void *o = atoms[i].a_type == ATOM_OBJ ? atoms[i].a_w.w_obj : nullptr;
        if (o)
            linklist_append(list, o);
        else
            empties++;
    }
    // All objects have been copied into the list by now, so the atoms can be overwritten below
    // without losing one.
    linklist_sort(list, compare);
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++)
        atom_setobj(atoms + i, linklist_getindex(list, i));
    // n + empties equals count, so the whole array is rewritten. With four atoms whose second is a
    // symbol, n is 3 and empties is 1: slots 0 to 2 get the sorted objects and slot 3 becomes
    // ATOM_NOTHING, the symbol itself being dropped.
    for (long i = n; i < n + empties; i++)
        atoms[i].a_type = ATOM_NOTHING, atoms[i].a_w.w_obj = nullptr;
    linklist_chuck(list);
    return 0;
}

double coord(void *b, bool presentation, bool vertical)
{
    const _rect r = presentation ? jbox_rarefields((_jbox *)b).presentation_rect : jbox_patchingrect((_jbox *)b);
    return vertical ? r.y : r.x;
}

/* The eight comparisons: ascending keeps a first unless a's coordinate is
 * greater, descending only when it is greater. */
template <bool presentation, bool vertical, bool ascending>
long cmp_position(void *a, void *b)
{
    double x = coord(a, presentation, vertical), y = coord(b, presentation, vertical);
    // With both coordinates at 10, ascending gives !(10 > 10), which is 1, and a stays first;
    // descending gives 10 > 10, which is 0, and b goes ahead.
    return (ascending ? !(x > y) : x > y) ? 1 : 0;
}

// A cord sorts by the smaller x of its two ends, whichever way it runs: one from x 120 to x 40
// counts as 40.
double line_left(void *line)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jpatchline_get_startpoint((_jpatchline *)line, &x1, &y1);
    jpatchline_get_endpoint((_jpatchline *)line, &x2, &y2);
    return std::min(x1, x2);
}

// Strictly less, so equal left ends answer 0, where the ascending box comparisons answer 1.
long cmp_lines(void *a, void *b) { return line_left(a) < line_left(b) ? 1 : 0; }

// Any rectname other than "patching_rect" selects the presentation rectangle.
long sort_by(_jpatcher *x, symbol *rectname, long ascending, long count, atom *boxes, bool vertical)
{
    bool patching = rectname == VEK_SYM("patching_rect");
    // Indexed by patching, vertical, ascending, while the template's first argument is
    // presentation, the opposite sense of the first index. "patching_rect", horizontal, ascending
    // reads table[1][0][1], which is cmp_position<false, false, true>.
    long (*const table[2][2][2])(void *, void *) = {
        {{cmp_position<true, false, false>, cmp_position<true, false, true>},
         {cmp_position<true, true, false>, cmp_position<true, true, true>}},
        {{cmp_position<false, false, false>, cmp_position<false, false, true>},
         {cmp_position<false, true, false>, cmp_position<false, true, true>}},
    };
    return jpatcher_sortboxes(x, count, boxes, table[patching][vertical][ascending != 0]);
}

} // namespace

VEK_BEGIN_C

_dictionary *jpatcher_monikerforobject(_jpatcher *x, void *o)
{
    if (!object_valid(o))
        return nullptr;
    _dictionary *d = nullptr;
    if (jpatchline_is(o)) {
        _jpatchline *l = (_jpatchline *)o;
        d = moniker("jpatchline");
        // An unattached end is written as "", which jpatcher_objectformoniker later refuses to
        // look up.
        dictionary_appendsym(d, VEK_SYM("box1"), l->l_box1 ? jbox_id(l->l_box1) : VEK_SYM(""));
        dictionary_appendlong(d, VEK_SYM("outletnum"), jpatchline_outletnum(l));
        dictionary_appendsym(d, VEK_SYM("box2"), l->l_box2 ? jbox_id(l->l_box2) : VEK_SYM(""));
        dictionary_appendlong(d, VEK_SYM("inletnum"), jpatchline_inletnum(l));
    } else if (patcher_is(o)) {
        d = moniker("jpatcher");
        dictionary_appendsym(d, VEK_SYM("id"), jpatcher_get_patcherid((_jpatcher *)o));
    } else if (jbox_is(o)) {
        d = moniker("jbox");
        dictionary_appendsym(d, VEK_SYM("id"), jbox_id((_jbox *)o));
    } else if (_jbox *b = jpatcher_getjboxfromobj(x, o)) {
        d = moniker("jbox");
        dictionary_appendsym(d, VEK_SYM("id"), jbox_id(b));
        dictionary_appendlong(d, VEK_SYM("isfirstin"), 1);
    }
    // Must follow every append, as the dictionary is read-only from here on.
    if (d)
        patcher_dictionary_readonly(d);
    return d;
}

void *jpatcher_objectformoniker(_jpatcher *x, void *m)
{
    if (!is_dictionary(m))
        return m;
    _dictionary *d = (_dictionary *)m;
    symbol *type = entry_sym(d, "type");
    if (type == VEK_SYM("jbox")) {
        _jbox *b = jpatcher_getboxfromid(x, entry_sym(d, "id"));
        // Stays 0 for a moniker without "isfirstin", which then resolves to the box itself.
        t_atom_long first = 0;
        dictionary_getlong(d, VEK_SYM("isfirstin"), &first);
        return b && first ? jbox_getobject(b) : b;
    }
    if (type == VEK_SYM("jpatchline") && patcher_is(x)) {
        cord_key k = {entry_sym(d, "box1"), entry_sym(d, "box2"), 0, 0};
        dictionary_getlong(d, VEK_SYM("outletnum"), &k.outletnum);
        dictionary_getlong(d, VEK_SYM("inletnum"), &k.inletnum);
        void *found = nullptr;
        if (nonempty(k.box1) && nonempty(k.box2))
            linklist_findfirst(x->p_lines, &found, cord_matches, &k);
        return found;
    }
    // Looked up by id alone, without using x, unlike boxes and cords, which are searched for in x.
    if (type == VEK_SYM("jpatcher"))
        return jpatcher_getbyid(entry_sym(d, "id"));
    return nullptr;
}

long jpatcher_comparemonikers(void *, void *a, void *b)
{
    if (a == b)
        return 1;
    if (!is_dictionary(a) || !is_dictionary(b))
        return 0;
    _dictionary *x = (_dictionary *)a, *y = (_dictionary *)b;
    symbol *type = entry_sym(x, "type");
    if (!type || type != entry_sym(y, "type"))
        return 0;
    // "isfirstin" is not compared, so the moniker of a box and that of its object match.
    if (type == VEK_SYM("jbox"))
        return same_nonempty(x, y, "id") ? 1 : 0;
    if (type == VEK_SYM("jpatchline"))
        return same_nonempty(x, y, "box1") && same_nonempty(x, y, "box2") && same_if_both(x, y, "outletnum") &&
                       same_if_both(x, y, "inletnum")
                   ? 1
                   : 0;
    return 0;
}

// Symbols match by identity and objects by pointer or by the "id" of two dictionaries; "type" is
// not looked at. Atoms of other types, such as numbers, answer 0 even when equal.
long jpatcher_compareboxatoms(void *, atom *a, atom *b)
{
    if (!a || !b || a->a_type != b->a_type)
        return 0;
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym == b->a_w.w_sym ? 1 : 0;
    if (a->a_type != ATOM_OBJ)
        return 0;
    void *x = a->a_w.w_obj, *y = b->a_w.w_obj;
    if (x == y)
        return 1;
    return is_dictionary(x) && is_dictionary(y) && same_nonempty((_dictionary *)x, (_dictionary *)y, "id") ? 1 : 0;
}

_jpatcher *jpatcher_frompatcherid(symbol *id) { return jpatcher_getbyid(id); }

// Returns -1 and leaves the atoms alone without a valid patcher, array or comparison, otherwise 0.
// x is only checked; the boxes sorted are the ones passed in.
long jpatcher_sortboxes(_jpatcher *x, long count, atom *boxes, long (*compare)(void *, void *))
{
    if (!patcher_is(x) || !boxes || !compare)
        return -1;
    return sort_atoms(count, boxes, compare);
}

long jpatcher_sortboxes_byxpos_sym(_jpatcher *x, symbol *rectname, long ascending, long count, atom *boxes)
{
    return sort_by(x, rectname, ascending, count, boxes, false);
}

long jpatcher_sortboxes_byypos_sym(_jpatcher *x, symbol *rectname, long ascending, long count, atom *boxes)
{
    return sort_by(x, rectname, ascending, count, boxes, true);
}

long jpatcher_sortlines(_jpatcher *x, long count, atom *cords)
{
    if (!patcher_is(x) || !cords)
        return -1;
    return sort_atoms(count, cords, cmp_lines);
}

// These eight give each template instance a plain name that can be passed as the compare argument
// of jpatcher_sortboxes. leftright and topbottom are the ascending ones; rightleft and bottomtop
// pass false for ascending, so for x 30 against x 10 rightleft answers 1.
long jbox_cmpfn_patching_rect_leftright(void *a, void *b) { return cmp_position<false, false, true>(a, b); }
long jbox_cmpfn_patching_rect_rightleft(void *a, void *b) { return cmp_position<false, false, false>(a, b); }
long jbox_cmpfn_patching_rect_topbottom(void *a, void *b) { return cmp_position<false, true, true>(a, b); }
long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b) { return cmp_position<false, true, false>(a, b); }
long jbox_cmpfn_presentation_rect_leftright(void *a, void *b) { return cmp_position<true, false, true>(a, b); }
long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b) { return cmp_position<true, false, false>(a, b); }
long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b) { return cmp_position<true, true, true>(a, b); }
long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b) { return cmp_position<true, true, false>(a, b); }

VEK_END_C
