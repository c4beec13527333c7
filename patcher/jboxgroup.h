/* Box groups: two or more boxes of one patcher tied together, so that the
 * patcher views select, move and frame them as one.
 *
 * A patcher's groups form one ordered list kept in its extension store
 * under "##jboxgrouplist##", made with the first group; the list owns its
 * groups, a group does not own its boxes. A group is attached to each of
 * its boxes, so a box freed by any path leaves its groups through the
 * "free" notification and no group ever names a freed box. Groups change
 * only through the controller's undoable group edits (or "newboxgroup" and
 * loading); after every change the patcher's views are sent
 * "boxgroupschanged" and redraw their group frames from this list.
 *
 * The functions named patcherview_* act on the patcher of the view they
 * are given; the jboxgroup_* ones that take a patcher and a view do the
 * same for a patcher that may have no view yet (a headless patcher). */
#ifndef VEK_PATCHER_JBOXGROUP_H
#define VEK_PATCHER_JBOXGROUP_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

typedef struct _jboxgroup _jboxgroup;

VEK_BEGIN_C
/* Class "jboxgroup" in "nobox" (idempotent). */
VEK_API void jboxgroup_initclass(void);
/* A group of the boxes in the atoms (object atoms, null ones skipped); an
 * empty group without a count or atoms. Logged while logging new groups. */
VEK_API _jboxgroup *jboxgroup_new(symbol *name, long count, atom *boxes);

/* ---- questions ---- */
VEK_API long jboxgroup_getindex(_jboxgroup *g);
/* A new array of the members (count 0 and no array when there are none). */
VEK_API void jboxgroup_getboxes(_jboxgroup *g, long *count, atom **boxes);
VEK_API char jboxgroup_boxisgrouped(_jbox *box);
/* 0 when the box belongs to a group (and, when both outputs are given, a
 * new array of that group's boxes), -1 otherwise. The newest group that
 * holds the box answers. */
VEK_API long jboxgroup_boxes_forbox(_jbox *box, long *count, atom **boxes);
/* The patcher's groups in list order (not owned), null when none. */
VEK_API _linklist *jboxgroup_getlist(_jpatcher *p);
VEK_API long jboxgroup_count(_jpatcher *p);
VEK_API _jboxgroup *jboxgroup_getat(_jpatcher *p, long index); /* 0-based; null outside */

/* ---- group edits (the controller's records wrap these) ---- */
/* 0 or -1 (no patcher, count or boxes). */
VEK_API long jboxgroup_newforpatcherview(void *view, _jpatcher *p, long count, atom *boxes);
/* Adds the boxes to the one group the rest of them belong to; the boxes
 * actually added in the outputs (count 0 and no array when none). 0 when
 * any were added, -1 otherwise. */
VEK_API long jboxgroup_appendtogroup(_jpatcher *p, long count, atom *boxes, long *outcount, atom **outboxes);
/* Takes the boxes out of their groups; a group left with fewer than two
 * members is deleted. When the outputs are given and exactly one group held
 * any of the boxes, they receive its members as they were. 0. */
VEK_API long jboxgroup_removefromgroup(_jpatcher *p, long count, atom *boxes, long *outcount, atom **outboxes);
/* The number of groups the removal of the boxes would dissolve; those
 * groups appended to *list (made on first use, not owning) when given. */
VEK_API long jboxgroup_removalwoulddeletegroup(_jpatcher *p, long count, atom *boxes, _linklist **list);
/* Before the controller deletes boxes: takes them out of their groups
 * through the controller's undoable edits; 0 or the controller's error. */
VEK_API long jboxgroup_freegroup(_jpatcher *p, long count, atom *boxes);
/* For each group from the last to the first: fn(group, box, view, data) for
 * each non-null box in order until it answers non-zero. */
typedef long (*jboxgroup_visit_fn)(_jboxgroup *g, _jbox *box, void *view, void *data);
VEK_API void jboxgroup_iterate(_jpatcher *p, void *view, jboxgroup_visit_fn fn, void *data, long count,
                               atom *boxes);

VEK_API long patcherview_creategroup_withboxes(void *view, long count, atom *boxes);
VEK_API long patcherview_appendtogroup_withboxes(void *view, long count, atom *boxes, long *outcount,
                                                 atom **outboxes);
VEK_API long patcherview_removefromgroup_withboxes(void *view, long count, atom *boxes, long *outcount,
                                                   atom **outboxes);
VEK_API long patcherview_removalwoulddeletegroup(void *view, long count, atom *boxes, _linklist **list);
VEK_API long patcherview_freegroup_withboxes(void *view, long count, atom *boxes);
VEK_API void patcherview_iterategroupsforboxes(void *view, jboxgroup_visit_fn fn, void *data, long count,
                                               atom *boxes);
/* After a paste: adds the view's selected boxes to their group through the
 * controller; 0 or -1. */
VEK_API long patcherview_appendtogroup(void *view);
/* After a "group" paste: appendtogroup, else one new group of the pasted
 * boxes (when more than one) through the controller. */
VEK_API long patcherview_newgroup_fromnewobjects(void *view);
/* The groups of copied boxes held whole by them, under "boxgroups". */
VEK_API void patcherview_appendgroupstodictionary(void *view, _dictionary *d, long count, atom *boxes);
VEK_API void jboxgroup_appendgroupstodictionary(_jpatcher *p, _dictionary *d, long count, atom *boxes);
/* A view was made: it shows every group of its patcher. */
VEK_API void jboxgroup_attach_patcherview(void *view);

/* The patcher's "newboxgroup" [boxes, box objects or ids...]: a group of
 * the boxes named, made directly (not undoably); 0. */
VEK_API long jpatcher_newboxgroup(_jpatcher *p, symbol *s, long argc, atom *argv);

/* ---- the patcher document ---- */
/* "boxgroups": [{"boxes": [ids]}...] in list order; nothing without groups. */
VEK_API void jboxgroup_appendtodictionary(_jpatcher *p, _dictionary *d);
/* Makes the groups "boxgroups" names ({"boxes": [...]} or a plain id
 * array), following the ids a paste renamed; ids naming no box skipped. */
VEK_API void jboxgroup_restorefromdictionary(_jpatcher *p, _dictionary *d);

/* ---- the new-group log, around a paste ---- */
VEK_API void jboxgroup_beginlognewgroups(void);
VEK_API long jboxgroup_loggedgroupscount(void);
/* A new array of the logged group's members; -1 for a bad index or an
 * empty group. */
VEK_API long jboxgroup_boxes_forloggedgroup(long index, long *count, atom **boxes);
VEK_API void jboxgroup_endlognewgroups(void);
VEK_END_C
#endif
