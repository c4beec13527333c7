/* Box groups (see jboxgroup.h).
 *
 * Invariant: every member of a group is a live box of the group's patcher
 * that the group is attached to; a box's "free" notification drops it
 * before the box goes. A group with fewer than two members stays listed
 * only until the edit that emptied it deletes it, or, when a box was freed
 * by another path, until the next removal visits it. */
#include "patcher/jboxgroup.h"
#include "patcher/accessors.h"
#include "patcher/controller/boxgroupedits.h"
#include "patcher/jbox.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <vector>

struct _jboxgroup {
    object ob;
    // Stays 0 until the group is put in a patcher's list; renumber rewrites it whenever the list
    // loses a group.
    long index;                  /* 1-based place in the group list */
    // Null until add_member stores the first box, so code that reaches a group by any way other
    // than a successful holds test must check the pointer first. Removals can leave the vector
    // allocated but empty.
    std::vector<_jbox *> *boxes; /* not owned; attached to each */
    _jpatcher *patcher;
};

namespace {

vekclass *s_class;
_linklist *s_log; /* groups made while logging, not owned */

symbol *list_key() { return VEK_SYM("##jboxgrouplist##"); }

// Gives null for a null atom, an atom of another type, a null object and an object that is no box,
// so callers need only one test.
_jbox *box_of(const atom *a)
{
    object *o = a && a->a_type == ATOM_OBJ ? a->a_w.w_obj : nullptr;
    return o && jbox_is(o) ? (_jbox *)o : nullptr;
}

bool holds(_jboxgroup *g, _jbox *b)
{
    return g->boxes && std::find(g->boxes->begin(), g->boxes->end(), b) != g->boxes->end();
}

// Does not look for duplicates: callers test holds first. The vector entry and the attachment must
// be made as a pair, since drop_member, group_free and group_notify undo one attachment for each
// entry.
void add_member(_jboxgroup *g, _jbox *b)
{
    if (!g->boxes)
        g->boxes = new std::vector<_jbox *>;
    // The first box decides the patcher; jboxgroup_newforpatcherview later overwrites this with
    // the patcher it was given.
    if (!g->patcher)
        g->patcher = (_jpatcher *)jbox_get_patcher(b);
    g->boxes->push_back(b);
    object_attach_byptr_register(g, b, VEK_SYM("box"));
}

// A box that is not a member is ignored, so removal can run one list of boxes against several
// groups. The group is not deleted here even when it falls below two members; that is left to the
// caller.
void drop_member(_jboxgroup *g, _jbox *b)
{
    if (!g->boxes)
        return;
    auto it = std::find(g->boxes->begin(), g->boxes->end(), b);
    if (it == g->boxes->end())
        return;
    g->boxes->erase(it);
    object_detach_byptr(g, b);
}

long members(_jboxgroup *g) { return g->boxes ? (long)g->boxes->size() : 0; }

// The count is written even when there is nothing to copy, and the array is then null. Otherwise
// the caller owns the array and releases it with sysmem_freeptr; the boxes in it are not owned.
atom *new_array(const std::vector<_jbox *> &boxes, long *count)
{
    *count = (long)boxes.size();
    if (boxes.empty())
        return nullptr;
    atom *av = (atom *)sysmem_newptr(*count * (long)sizeof(atom));
    for (long i = 0; i < *count; i++)
        atom_setobj(av + i, boxes[(size_t)i]);
    return av;
}

// With only a count pointer the caller gets the number and no array is allocated. With only an
// array pointer nothing is written, so callers clear their outputs beforehand.
void give(const std::vector<_jbox *> &boxes, long *count, atom **out)
{
    if (count && out)
        *out = new_array(boxes, count);
    else if (count)
        *count = (long)boxes.size();
}

// A null patcher yields null because l is still null when the first test succeeds. With make false
// a patcher without groups is left untouched, so questions never create a list.
_linklist *list_of(_jpatcher *p, bool make)
{
    void *l = nullptr;
    if (!p || (object_obex_lookup(p, list_key(), &l) == VEK_ERR_NONE && l))
        return (_linklist *)l;
    if (!make)
        return nullptr;
    _linklist *list = linklist_new();
    object_obex_store(p, list_key(), list);
    return list;
}

// Copies the list into a vector, so a caller can delete groups from the list while it walks the
// result. The copy holds plain pointers, and one to a deleted group must not be used again.
std::vector<_jboxgroup *> groups_of(_jpatcher *p)
{
    std::vector<_jboxgroup *> out;
    _linklist *l = list_of(p, false);
    for (long i = 0, n = (long)linklist_getsize(l); i < n; i++)
        out.push_back((_jboxgroup *)linklist_getindex(l, i));
    return out;
}

// Makes the indexes 1, 2, 3 and so on in list order again, as a deletion leaves a gap.
void renumber(_jpatcher *p)
{
    long i = 1;
    for (_jboxgroup *g : groups_of(p))
        g->index = i++;
}

/* Every view of the patcher draws its group frames again. */
void tell_views(_jpatcher *p)
{
    if (!p)
        return;
    for (long i = 0, n = (long)linklist_getsize(p->p_views); i < n; i++) {
        // Views that are no longer valid or have no such method are skipped, so the message goes
        // only to views that can answer it.
        object *view = (object *)linklist_getindex(p->p_views, i);
        if (object_valid(view) && zgetfn(view, VEK_SYM("boxgroupschanged")))
            object_method(view, VEK_SYM("boxgroupschanged"));
    }
}

// The list owns the group, so g must not be used after this call. With groups 1, 2 and 3, deleting
// the second turns index 3 into 2.
void delete_group(_jpatcher *p, _jboxgroup *g)
{
    linklist_deleteobject(list_of(p, false), g);
    renumber(p);
}

/* The groups that hold any of the boxes, newest first, each once. */
std::vector<_jboxgroup *> collect(_jpatcher *p, long count, atom *boxes)
{
    std::vector<_jboxgroup *> found;
    std::vector<_jboxgroup *> all = groups_of(p);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        for (long i = 0; i < count && boxes; i++)
            if (_jbox *b = box_of(boxes + i); b && holds(*it, b)) {
                found.push_back(*it);
                // One matching box is enough; stopping here keeps a group that holds several of
                // the boxes from being listed twice.
                break;
            }
    return found;
}

// Keeps the order given and any duplicates; atoms that name no box are dropped, so the result can
// be shorter than count.
std::vector<_jbox *> boxes_in(long count, atom *boxes)
{
    std::vector<_jbox *> out;
    for (long i = 0; i < count && boxes; i++)
        if (_jbox *b = box_of(boxes + i))
            out.push_back(b);
    return out;
}

/* An id as a document holds it: a symbol, or a string inside a nested array. */
symbol *id_of(const atom *a)
{
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    return atomisstring(a) ? gensym(string_getptr((_string *)a->a_w.w_obj)) : nullptr;
}

/* ---- class methods ---- */

void *group_new(symbol *name, long argc, atom *argv) { return jboxgroup_new(name, argc, argv); }

// Detaches from each remaining box before the vector goes, so no box keeps a registration to a
// freed group.
void group_free(_jboxgroup *g)
{
    if (g->boxes) {
        for (_jbox *b : *g->boxes)
            object_detach_byptr(g, b);
        delete g->boxes;
        g->boxes = nullptr;
    }
    // The log holds bare references, so a group freed while logging must leave it, or a later
    // query would reach freed memory. Later logged groups then move down one index.
    if (s_log)
        linklist_chuckobject(s_log, g);
}

void group_notify(_jboxgroup *g, symbol *, symbol *msg, void *sender, void *)
{
    // The sender is only compared as a pointer, which is enough to tell a member from any other
    // object this group might hear from.
    if (msg != VEK_SYM("free") || !holds(g, (_jbox *)sender))
        return;
    // Only the membership changes here: the group keeps its place in the list and its index even
    // when fewer than two members are left.
    g->boxes->erase(std::find(g->boxes->begin(), g->boxes->end(), (_jbox *)sender));
    object_detach_byptr(g, sender);
}

long group_getindex(_jboxgroup *g) { return g->index; }

void group_getboxes(_jboxgroup *g, long *count, atom **boxes) { jboxgroup_getboxes(g, count, boxes); }

} // namespace

VEK_BEGIN_C

void jboxgroup_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("jboxgroup", (method)group_new, (method)group_free, sizeof(_jboxgroup), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)group_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)group_getindex, "getindex", ATOM_CANT, 0);
    class_addmethod(c, (method)group_getboxes, "getboxes", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
    list_key(), VEK_SYM("boxgroups");
}

_jboxgroup *jboxgroup_new(symbol *, long count, atom *boxes)
{
    jboxgroup_initclass();
    _jboxgroup *g = (_jboxgroup *)object_alloc(s_class);
    if (!g)
        return nullptr;
    // The fields must be set before boxes are added, because holds and add_member read them.
    g->index = 0, g->boxes = nullptr, g->patcher = nullptr;
    // Repeated boxes are taken once: A, B, A gives a group of A and B. The group is in no
    // patcher's list yet, which is why its index stays 0 here.
    for (_jbox *b : boxes_in(count, boxes))
        if (!holds(g, b))
            add_member(g, b);
    if (s_log)
        linklist_append(s_log, g);
    return g;
}

long jboxgroup_getindex(_jboxgroup *g) { return g ? g->index : 0; }

void jboxgroup_getboxes(_jboxgroup *g, long *count, atom **boxes)
{
    if (!count || !boxes)
        return;
    *boxes = g && g->boxes ? new_array(*g->boxes, count) : (*count = 0, nullptr);
}

// The lookup answers 0 for found, so the comparison turns that into 1; a null box gives -1 and
// hence 0.
char jboxgroup_boxisgrouped(_jbox *box) { return jboxgroup_boxes_forbox(box, nullptr, nullptr) == 0; }

long jboxgroup_boxes_forbox(_jbox *box, long *count, atom **boxes)
{
    if (!box)
        return -1;
    std::vector<_jboxgroup *> all = groups_of((_jpatcher *)jbox_get_patcher(box));
    // Walked from the end so that the newest group wins when a box is in several.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (holds(*it, box)) {
            if (count && boxes)
                *boxes = new_array(*(*it)->boxes, count);
            return 0;
        }
    return -1;
}

_linklist *jboxgroup_getlist(_jpatcher *p) { return list_of(p, false); }
long jboxgroup_count(_jpatcher *p) { return (long)linklist_getsize(list_of(p, false)); }
// The position counts from 0 while the index field counts from 1, so the group at position 0 has
// index 1.
_jboxgroup *jboxgroup_getat(_jpatcher *p, long index) { return (_jboxgroup *)linklist_getindex(list_of(p, false), index); }

long jboxgroup_newforpatcherview(void *, _jpatcher *p, long count, atom *boxes)
{
    if (!p || count <= 0 || !boxes)
        return -1;
    _jboxgroup *g = jboxgroup_new(nullptr, count, boxes);
    if (!g)
        return -1;
    g->patcher = p;
    // The list is made only once the group exists, so a failed allocation leaves no empty list
    // behind.
    _linklist *l = list_of(p, true);
    g->index = (long)linklist_append(l, g);
    tell_views(p);
    return 0;
}

// Boxes are offered to fn for each group whether or not they belong to it, so fn has to test
// membership itself. A non-zero answer ends only the current group, and the walk goes on with the
// next older one. As the walk uses a copy of the list, fn must not delete a group still to be
// visited.
void jboxgroup_iterate(_jpatcher *p, void *view, jboxgroup_visit_fn fn, void *data, long count, atom *boxes)
{
    if (!fn || count <= 0 || !boxes)
        return;
    std::vector<_jboxgroup *> all = groups_of(p);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        for (long i = 0; i < count; i++)
            if (_jbox *b = box_of(boxes + i); b && fn(*it, b, view, data))
                break;
}

long jboxgroup_appendtogroup(_jpatcher *p, long count, atom *boxes, long *outcount, atom **outboxes)
{
    if (outcount)
        *outcount = 0;
    if (outboxes)
        *outboxes = nullptr;
    if (!p || count <= 0 || !boxes)
        return -1;
    std::vector<_jboxgroup *> found = collect(p, count, boxes);
    // The target must be unambiguous: boxes touching no group or two groups are refused before
    // anything changes. With a group of A and B, passing B and C adds C and reports just C;
    // passing A and B adds nothing and gives -1.
    if (found.size() != 1)
        return -1;
    _jboxgroup *g = found[0];
    std::vector<_jbox *> added;
    for (_jbox *b : boxes_in(count, boxes))
        if (!holds(g, b))
            add_member(g, b), added.push_back(b);
    give(added, outcount, outboxes);
    if (added.empty())
        return -1;
    tell_views(p);
    return 0;
}

long jboxgroup_removefromgroup(_jpatcher *p, long count, atom *boxes, long *outcount, atom **outboxes)
{
    if (outcount)
        *outcount = 0;
    if (outboxes)
        *outboxes = nullptr;
    std::vector<_jboxgroup *> found = collect(p, count, boxes);
    // Taken before any box is dropped, so the outputs show the full membership. When several
    // groups are touched, no single array could describe them and the outputs stay at 0 and null.
    if (found.size() == 1 && found[0]->boxes)
        give(*found[0]->boxes, outcount, outboxes);
    std::vector<_jbox *> given = boxes_in(count, boxes);
    for (_jboxgroup *g : found) {
        for (_jbox *b : given)
            drop_member(g, b);
        // From a group of A, B and C, removing C leaves two members and the group stays; removing
        // B and C leaves one and the group is deleted. The found vector is a copy, so deleting
        // here does not disturb the loop.
        if (members(g) < 2)
            delete_group(p, g);
    }
    if (!found.empty())
        tell_views(p);
    return 0;
}

// Only counts and changes nothing. *list stays null when no group would dissolve, so the caller
// must test it before freeing.
long jboxgroup_removalwoulddeletegroup(_jpatcher *p, long count, atom *boxes, _linklist **list)
{
    std::vector<_jbox *> given = boxes_in(count, boxes);
    long dissolved = 0;
    for (_jboxgroup *g : collect(p, count, boxes)) {
        long left = members(g);
        for (_jbox *b : given)
            left -= holds(g, b) ? 1 : 0;
        if (left >= 2)
            continue;
        dissolved++;
        if (list) {
            if (!*list) {
                *list = linklist_new();
                // The list must only refer to the groups, so that freeing it leaves them alive in
                // the patcher's list.
                linklist_flags(*list, LINKLIST_FLAG_REFERENCE);
            }
            linklist_append(*list, g);
        }
    }
    return dissolved;
}

long jboxgroup_freegroup(_jpatcher *p, long count, atom *boxes)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    if (!list_of(p, false) || !c)
        return 0;
    _linklist *dissolved = nullptr;
    long n = jboxgroup_removalwoulddeletegroup(p, count, boxes, &dissolved);
    long err = 0;
    // No group would dissolve, but some may still shrink; the remove edit is made only if a group
    // really holds one of the boxes, so no empty edit is issued.
    if (n == 0) {
        if (!collect(p, count, boxes).empty())
            err = jpatchercontroller_jboxgroup_remove(c, count, boxes);
    } else if (n == 1) {
        err = jpatchercontroller_jboxgroup_delete(c, count, boxes);
    } else {
        // Several deletions are bracketed by one wrapper, and each is given the full membership of
        // its own group rather than the caller's mixed list of boxes.
        jpatchercontroller_wrapper_begin(c, VEK_SYM("boxgroup_delete_wrapper"));
        for (long i = 0; i < n && !err; i++) {
            long m = 0;
            atom *own = nullptr;
            jboxgroup_getboxes((_jboxgroup *)linklist_getindex(dissolved, i), &m, &own);
            err = jpatchercontroller_jboxgroup_delete(c, m, own);
            sysmem_freeptr(own);
        }
        // Reached also when an edit failed and stopped the loop, so begin and end stay paired.
        jpatchercontroller_wrapper_end(c, 0);
    }
    if (dissolved)
        object_free(dissolved);
    renumber(p);
    tell_views(p);
    return err;
}

long patcherview_creategroup_withboxes(void *view, long count, atom *boxes)
{
    return jboxgroup_newforpatcherview(view, (_jpatcher *)patcherview_get_patcher(view), count, boxes);
}

long patcherview_appendtogroup_withboxes(void *view, long count, atom *boxes, long *outcount, atom **outboxes)
{
    return jboxgroup_appendtogroup((_jpatcher *)patcherview_get_patcher(view), count, boxes, outcount, outboxes);
}

long patcherview_removefromgroup_withboxes(void *view, long count, atom *boxes, long *outcount, atom **outboxes)
{
    return jboxgroup_removefromgroup((_jpatcher *)patcherview_get_patcher(view), count, boxes, outcount, outboxes);
}

long patcherview_removalwoulddeletegroup(void *view, long count, atom *boxes, _linklist **list)
{
    return jboxgroup_removalwoulddeletegroup((_jpatcher *)patcherview_get_patcher(view), count, boxes, list);
}

long patcherview_freegroup_withboxes(void *view, long count, atom *boxes)
{
    return jboxgroup_freegroup((_jpatcher *)patcherview_get_patcher(view), count, boxes);
}

void patcherview_iterategroupsforboxes(void *view, jboxgroup_visit_fn fn, void *data, long count, atom *boxes)
{
    jboxgroup_iterate((_jpatcher *)patcherview_get_patcher(view), view, fn, data, count, boxes);
}

long patcherview_appendtogroup(void *view)
{
    _jpatchercontroller *c = (_jpatchercontroller *)patcherview_get_controller(view);
    long n = 0;
    atom *selected = nullptr;
    if (!c || object_attr_getvalueof(view, VEK_SYM("selectedboxes"), &n, &selected) != VEK_ERR_NONE)
        return -1;
    // Appending needs at least one member and one newcomer, so fewer than two selected boxes
    // cannot succeed. The array is released on either outcome.
    long err = n >= 2 ? jpatchercontroller_jboxgroup_append(c, n, selected) : -1;
    sysmem_freeptr(selected);
    return err;
}

long patcherview_newgroup_fromnewobjects(void *view)
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(view);
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    // The append has to be tried first: a new group is made only when it fails. Without a
    // controller nothing is done and the answer is still 0.
    if (!c || patcherview_appendtogroup(view) == 0)
        return 0;
    long n = 0;
    atom *made = nullptr;
    jpatcher_getnewobjects(p, &n, &made);
    long err = n > 1 ? jpatchercontroller_jboxgroup_create(c, n, made) : -1;
    sysmem_freeptr(made);
    return err;
}

void jboxgroup_appendgroupstodictionary(_jpatcher *p, _dictionary *d, long count, atom *boxes)
{
    if (!p || !d)
        return;
    std::vector<_jbox *> copied = boxes_in(count, boxes);
    std::vector<_jboxgroup *> whole;
    // A group is kept only if all its members are copied. With groups of A and B and of B and C,
    // copying A and B writes the first alone. The member vector needs no null test, as collect
    // returns only groups that hold a box.
    for (_jboxgroup *g : collect(p, count, boxes)) {
        bool inside = true;
        for (_jbox *b : *g->boxes)
            inside = inside && std::find(copied.begin(), copied.end(), b) != copied.end();
        if (inside)
            whole.insert(whole.begin(), g); /* collected newest first: back to list order */
    }
    std::vector<atom> entries;
    for (_jboxgroup *g : whole) {
        std::vector<atom> ids;
        for (_jbox *b : *g->boxes)
            if (symbol *id = jbox_get_id(b)) {
                atom a;
                atom_setsym(&a, id);
                ids.push_back(a);
            }
        // Boxes without an id are left out, and a group where none has one gets no entry at all.
        if (ids.empty())
            continue;
        _dictionary *entry = dictionary_new();
        dictionary_appendatoms(entry, VEK_SYM("boxes"), (long)ids.size(), ids.data());
        atom a;
        atom_setobj(&a, entry);
        entries.push_back(a);
    }
    if (!entries.empty())
        dictionary_appendatoms(d, VEK_SYM("boxgroups"), (long)entries.size(), entries.data());
}

void patcherview_appendgroupstodictionary(void *view, _dictionary *d, long count, atom *boxes)
{
    jboxgroup_appendgroupstodictionary((_jpatcher *)patcherview_get_patcher(view), d, count, boxes);
}

void jboxgroup_attach_patcherview(void *view) { tell_views((_jpatcher *)patcherview_get_patcher(view)); }

long jpatcher_newboxgroup(_jpatcher *p, symbol *, long argc, atom *argv)
{
    std::vector<atom> boxes;
    for (long i = 0; i < argc && argv; i++)
        if (_jbox *b = jpatcher_boxfromatom(p, argv + i)) {
            atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    // Atoms that resolve to no box were skipped above. If none is left, the count is 0, no group
    // is made, and the answer is still 0.
    jboxgroup_newforpatcherview(jpatcher_get_firstview(p), p, (long)boxes.size(), boxes.data());
    return 0;
}

void jboxgroup_appendtodictionary(_jpatcher *p, _dictionary *d)
{
    // Passing the members of every group makes each group count as held whole, so the code for
    // copied boxes can write the full document. A box listed twice does no harm, since collect
    // reports each group once.
    std::vector<atom> every;
    for (_jboxgroup *g : groups_of(p))
        if (g->boxes)
            for (_jbox *b : *g->boxes) {
                atom a;
                atom_setobj(&a, b);
                every.push_back(a);
            }
    jboxgroup_appendgroupstodictionary(p, d, (long)every.size(), every.data());
}

void jboxgroup_restorefromdictionary(_jpatcher *p, _dictionary *d)
{
    long n = 0;
    atom *entries = nullptr;
    if (!p || !d || dictionary_getatoms(d, VEK_SYM("boxgroups"), &n, &entries) != VEK_ERR_NONE)
        return;
    void *view = jpatcher_get_firstview(p);
    /* one plain id array alone reads back as the ids themselves */
    bool single = n > 0 && id_of(entries);
    // For a plain array of three ids the first entry already reads as an id, so the loop runs once
    // with m at 3. Otherwise each entry is one group, and an entry of another type leaves m at 0
    // and makes none.
    for (long i = 0; i < (single ? 1 : n); i++) {
        long m = single ? n : 0;
        atom *ids = single ? entries : nullptr;
        if (single)
            ;
        else if (atomisdictionary(entries + i))
            dictionary_getatoms((_dictionary *)entries[i].a_w.w_obj, VEK_SYM("boxes"), &m, &ids);
        else if (atomisatomarray(entries + i))
            atomarray_getatoms((_atomarray *)entries[i].a_w.w_obj, &m, &ids);
        std::vector<atom> boxes;
        for (long k = 0; k < m; k++)
            if (symbol *id = id_of(ids + k))
                if (_jbox *b = jpatcher_getboxfromid(p, jpatcher_getnamechange(p, id))) {
                    atom a;
                    atom_setobj(&a, b);
                    boxes.push_back(a);
                }
        if (!boxes.empty())
            jboxgroup_newforpatcherview(view, p, (long)boxes.size(), boxes.data());
    }
}

// A second begin keeps the log already open, and a single end closes it; calls do not nest.
void jboxgroup_beginlognewgroups(void)
{
    if (!s_log) {
        s_log = linklist_new();
        linklist_flags(s_log, LINKLIST_FLAG_REFERENCE);
    }
}

long jboxgroup_loggedgroupscount(void) { return (long)linklist_getsize(s_log); }

long jboxgroup_boxes_forloggedgroup(long index, long *count, atom **boxes)
{
    _jboxgroup *g = (_jboxgroup *)linklist_getindex(s_log, index);
    // A group emptied since it was logged keeps its index but answers -1, so a caller stepping
    // through the count must expect failures in between.
    if (!g || members(g) == 0 || !count || !boxes)
        return -1;
    jboxgroup_getboxes(g, count, boxes);
    return 0;
}

void jboxgroup_endlognewgroups(void)
{
    if (s_log)
        object_free(s_log);
    // The null pointer is what switches logging off: jboxgroup_new and group_free both test it
    // before touching the log.
    s_log = nullptr;
}

VEK_END_C
