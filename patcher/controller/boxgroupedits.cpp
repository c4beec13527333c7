/* The controller's box-group edits (see boxgroupedits.h).
 *
 * Create and delete record before they change the groups, append and
 * remove after, because their undo side names the boxes the change
 * reported. A change that fails cancels the level it opened without
 * reverting, so it leaves no step. */
#include "patcher/controller/boxgroupedits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/jboxgroup.h"
#include "patcher/jbox.h"

#include <vector>

namespace {

// Turns box-group calls into changes of the patcher's groups with matching do and undo records.
// The message handlers pass their atoms to the public functions, which choose one of two shared
// drivers and give it the smallest box count, the names of two opposite messages and the function
// that makes the change. Each driver first resolves the atoms to boxes and, while a step is
// replayed, makes the change alone. Pasted groups are recorded from the group log, and groups of
// boxes about to be remade are carried across as lists of ids.
bool replaying(_jpatchercontroller *x) { return jpatchercontroller_isreplaying(x) != 0; }

void *view_of(_jpatchercontroller *x) { return jpatcher_get_firstview(x->patcher); }

// Compares object pointers position by position, so the same boxes in another order count as
// different.
bool same_boxes(const std::vector<atom> &a, const atom *b, long n)
{
    if ((long)a.size() != n)
        return false;
    for (long i = 0; i < n; i++)
        if (a[(size_t)i].a_w.w_obj != b[i].a_w.w_obj)
            return false;
    return true;
}

/* The members of the one group that holds any of the boxes, as they are
 * before the change; the boxes themselves when none or several do. */
std::vector<atom> members_before(const std::vector<atom> &boxes)
{
    std::vector<atom> found;
    bool any = false, one = true;
    for (const atom &a : boxes) {
        long n = 0;
        atom *av = nullptr;
        if (jboxgroup_boxes_forbox((_jbox *)a.a_w.w_obj, &n, &av) != 0)
            continue;
        // The first group found is copied and later ones are compared with it. For A and B of a
        // group A, B, C, both passes find the same list, so the undo names all three members.
        if (!any)
            found.assign(av, av + n), any = true;
        else if (!same_boxes(found, av, n))
            one = false;
        sysmem_freeptr(av);
    }
    return any && one ? found : boxes;
}

// Opens no transaction itself; the drivers and jpatchercontroller_processnewgroups open a level
// before the records are made.
void record_pair(_jpatchercontroller *x, const char *redo, const std::vector<atom> &doboxes, const char *undo,
                 const std::vector<atom> &undoboxes)
{
    jpatchercontroller_record(x, UNDOABLE_UNDO, gensym(undo), (long)undoboxes.size(), undoboxes.data());
    jpatchercontroller_record(x, UNDOABLE_DO, gensym(redo), (long)doboxes.size(), doboxes.data());
}

// Both drivers must leave through here once they have begun a transaction, or the level would stay
// open.
long finish(_jpatchercontroller *x, long err)
{
    if (err)
        jpatchercontroller_canceltransaction(x, 0);
    else
        jpatchercontroller_endtransaction(x);
    return err;
}

/* The boxes the atoms name, when there are at least `least` of them. */
bool enough(_jpatchercontroller *x, long count, atom *boxes, long least, std::vector<atom> &out)
{
    // The minimum is checked against the resolved list, not against the count passed in. A null
    // controller leaves the list empty and answers false.
    if (x)
        out = jpatchercontroller_boxatoms(x, count, boxes);
    return x && (long)out.size() >= least;
}

/* Create and delete: recorded first, then made. */
long record_then_change(_jpatchercontroller *x, long count, atom *boxes, long least, const char *name,
                        const char *undo, bool undowithmembers,
                        long (*change)(_jpatchercontroller *, std::vector<atom> &))
{
    std::vector<atom> b;
    if (!enough(x, count, boxes, least, b))
        return -1;
    if (replaying(x))
        return change(x, b);
    jpatchercontroller_begintransaction_localized(x, gensym(name));
    // members_before has to run ahead of the change, since a delete breaks up the groups it looks
    // at.
    record_pair(x, name, b, undo, undowithmembers ? members_before(b) : b);
    return finish(x, change(x, b));
}

/* Append and remove: made first, then recorded with the boxes reported. */
long change_then_record(_jpatchercontroller *x, long count, atom *boxes, long least, const char *name,
                        const char *undo,
                        long (*change)(_jpatcher *, long, atom *, long *, atom **))
{
    std::vector<atom> b;
    if (!enough(x, count, boxes, least, b))
        return -1;
    // Nothing is recorded in a replay, so the list of changed boxes is not asked for.
    if (replaying(x))
        return change(x->patcher, (long)b.size(), b.data(), nullptr, nullptr);
    jpatchercontroller_begintransaction_localized(x, gensym(name));
    long n = 0;
    atom *changed = nullptr;
    long err = change(x->patcher, (long)b.size(), b.data(), &n, &changed);
    // Only boxes that really changed go into the undo. Appending A, B and C when A and B are
    // already grouped reports C, so the undo removes C alone. When no box changed, the call
    // succeeds without a record.
    if (!err && n > 0)
        record_pair(x, name, b, undo, std::vector<atom>(changed, changed + n));
    sysmem_freeptr(changed);
    return finish(x, err);
}

long create_change(_jpatchercontroller *x, std::vector<atom> &b)
{
    return jboxgroup_newforpatcherview(view_of(x), x->patcher, (long)b.size(), b.data());
}

// Makes the same group call as a remove, but needs no report of the boxes that left: the undo side
// was recorded from the members beforehand.
long delete_change(_jpatchercontroller *x, std::vector<atom> &b)
{
    return jboxgroup_removefromgroup(x->patcher, (long)b.size(), b.data(), nullptr, nullptr);
}

long create_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_jboxgroup_create(x, argc, argv);
}
long delete_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_jboxgroup_delete(x, argc, argv);
}
long append_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_jboxgroup_append(x, argc, argv);
}
long remove_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_jboxgroup_remove(x, argc, argv);
}

} // namespace

VEK_BEGIN_C

void jpatchercontroller_addboxgroupmethods(vekclass *c)
{
    // These names must stay equal to those the drivers record, because a replayed step finds its
    // handler by them.
    const controller_listmethod lists[] = {
        {"boxgroup_create", (method)create_imp},
        {"boxgroup_delete", (method)delete_imp},
        {"boxgroup_append", (method)append_imp},
        {"boxgroup_remove", (method)remove_imp},
    };
    jpatchercontroller_addlistmethods(c, lists, sizeof lists / sizeof lists[0]);
}

long jpatchercontroller_jboxgroup_create(_jpatchercontroller *x, long count, atom *boxes)
{
    // The undo names just the boxes given, so no members are looked up.
    return record_then_change(x, count, boxes, 2, "boxgroup_create", "boxgroup_delete", false, create_change);
}

long jpatchercontroller_jboxgroup_delete(_jpatchercontroller *x, long count, atom *boxes)
{
    // One box is enough: deleting A out of a group A, B, C records a "boxgroup_create" of all
    // three as the undo.
    return record_then_change(x, count, boxes, 1, "boxgroup_delete", "boxgroup_create", true, delete_change);
}

long jpatchercontroller_jboxgroup_append(_jpatchercontroller *x, long count, atom *boxes)
{
    // Two is the least that can work, one box already in a group and one to join it.
    return change_then_record(x, count, boxes, 2, "boxgroup_append", "boxgroup_remove", jboxgroup_appendtogroup);
}

long jpatchercontroller_jboxgroup_remove(_jpatchercontroller *x, long count, atom *boxes)
{
    return change_then_record(x, count, boxes, 1, "boxgroup_remove", "boxgroup_append", jboxgroup_removefromgroup);
}

_invocation *jpatchercontroller_jboxgroup_newinvocation(_jpatchercontroller *x, symbol *message, long count,
                                                        atom *boxes)
{
    if (!x || !message)
        return nullptr;
    std::vector<atom> monikers;
    for (const atom &a : jpatchercontroller_boxatoms(x, count, boxes)) {
        atom m;
        atom_setobj(&m, jpatcher_monikerforobject(x->patcher, a.a_w.w_obj));
        monikers.push_back(m);
    }
    _invocation *inv = invocation_new(x, message, (long)monikers.size(), monikers.data());
    // The monikers were made for this call and are freed here once the invocation is built; only
    // the invocation passes to the caller.
    for (atom &m : monikers)
        object_free(m.a_w.w_obj);
    return inv;
}

void jpatchercontroller_jboxgroup_newcreateinvocations(_jpatchercontroller *x, long count, atom *boxes)
{
    // The atoms are recorded as given, without resolving them and without opening a transaction.
    // No group is changed here, as the boxes are already grouped.
    if (x && !replaying(x) && count > 0 && boxes) {
        std::vector<atom> b(boxes, boxes + count);
        record_pair(x, "boxgroup_create", b, "boxgroup_delete", b);
    }
}

void jpatchercontroller_processnewgroups(_jpatchercontroller *x)
{
    long groups = jboxgroup_loggedgroupscount();
    // Returning before the transaction begins means that a paste without groups opens no level.
    if (!x || groups == 0 || replaying(x))
        return;
    jpatchercontroller_begintransaction_localized(x, VEK_SYM("boxgroup_create_wrapper"));
    // One level encloses the whole loop, so three pasted groups give three pairs of records in a
    // single transaction.
    for (long i = 0; i < groups; i++) {
        long n = 0;
        atom *av = nullptr;
        if (jboxgroup_boxes_forloggedgroup(i, &n, &av) == 0)
            jpatchercontroller_jboxgroup_newcreateinvocations(x, n, av);
        sysmem_freeptr(av);
    }
    jpatchercontroller_endtransaction(x);
}

VEK_END_C

std::vector<std::vector<atom>> jpatchercontroller_takegroupsapart(_jpatchercontroller *x, long count, atom *boxes)
{
    std::vector<std::vector<atom>> kept;
    for (const atom &a : jpatchercontroller_boxatoms(x, count, boxes)) {
        long n = 0;
        atom *av = nullptr;
        if (jboxgroup_boxes_forbox((_jbox *)a.a_w.w_obj, &n, &av) != 0)
            continue;
        // Ids are kept instead of pointers because the boxes are to be remade, and a pointer to an
        // old box would not lead to the new one.
        std::vector<atom> ids;
        for (long i = 0; i < n; i++) {
            atom id;
            atom_setsym(&id, jbox_get_id((_jbox *)av[i].a_w.w_obj));
            ids.push_back(id);
        }
        // Deletes the whole group, not just the box at hand. If A and B share a group, the pass
        // for A dissolves it and the pass for B finds no group, so the group is kept once.
        jpatchercontroller_jboxgroup_delete(x, n, av);
        sysmem_freeptr(av);
        kept.push_back(ids);
    }
    return kept;
}

// Call it only when boxes with these ids exist again, since jpatchercontroller_jboxgroup_create
// has to resolve them. Each group is made by its own undoable create.
void jpatchercontroller_regroup(_jpatchercontroller *x, const std::vector<std::vector<atom>> &groups)
{
    for (const std::vector<atom> &ids : groups)
        jpatchercontroller_jboxgroup_create(x, (long)ids.size(), const_cast<atom *>(ids.data()));
}
