/* Show, select and reveal services and obtrusive errors (see reveal.h).
 * Every step that finds nothing ends the service quietly. */
#include "ui/console/reveal.h"

#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"

#include <cstdio>
#include <vector>

namespace {

// Leads from a row or an object to its patcher, from there to a view, and then sends the view a
// message. object_reveal is the centre: showing, selecting and inspecting call it first and stop
// when it answers null. Obtrusive errors take a separate path, from the object's box to its
// patcher, and fall back to a console post. vekwindow_showoutput opens nothing through
// object_reveal; it asks the patcher's first view for its sidebar and passes the sidebar's owner
// to this helper.
void (*s_filterhelper)(object *, long, object *);

// Accepts null and invalid objects, so callers can pass the result of an earlier step without
// testing it.
bool understands(void *o, const char *selector) { return o && object_valid(o) && zgetfn(o, gensym(selector)); }

/* The answer of the patcher's associated object to "openassoc", or null. */
void *open_assoc(void *patcher)
{
    void *assoc = nullptr;
    if (understands(patcher, "getassoc")) {
        void *answer = object_method(patcher, VEK_SYM("getassoc"), &assoc);
        // The associated object may come back through the argument or as the return value; the
        // argument wins when both are set.
        assoc = assoc ? assoc : answer;
    }
    if (!understands(assoc, "openassoc"))
        return nullptr;
    void *view = object_method(assoc, VEK_SYM("openassoc"), patcher);
    // Three answers must be told apart: null when there is nothing to open, -1 when the method ran
    // but gave no view, else the view. Callers must test for -1 before using the result as a
    // pointer.
    return view ? view : (void *)-1; /* has the method, answered null */
}

/* For a patcher inside an embedded box: a view in a window of its own. */
void *window_view(void *patcher)
{
    long count = (long)object_attr_getlong(patcher, VEK_SYM("numviews"));
    void *fallback = nullptr;
    for (long i = 0; i < count; i++) {
        void *view = object_method(patcher, VEK_SYM("getnthview"), (void *)(t_ptr_int)i);
        if (!view)
            continue;
        // The first view found is kept as a last resort, used only if no view has a window of its
        // own and none can be opened or made.
        if (!fallback)
            fallback = view;
        void *holder = understands(view, "getholder") ? object_method(view, VEK_SYM("getholder")) : nullptr;
        // A view held by a "bpatcher_holder" is drawn inside the embedding box, so the search goes
        // on past it. A view without a holder is passed over as well.
        if (holder && object_classname(holder) != VEK_SYM("bpatcher_holder"))
            return view;
    }
    void *view = open_assoc(patcher);
    if (view == (void *)-1 || !view)
        view = jpatcher_makeview((_jpatcher *)patcher, nullptr);
    return view ? view : fallback;
}

void tinge(void *view, long count, atom *objs, atom *texts, long color, long scroll, long persistent)
{
    if (understands(view, "tinge"))
        object_method(view, VEK_SYM("tinge"), (void *)(t_ptr_int)count, objs, texts, (void *)(t_ptr_int)color,
                      (void *)(t_ptr_int)scroll, (void *)(t_ptr_int)persistent);
}

void show_objects(long count, void **objs, atom *texts, long show)
{
    if (count < 1 || !objs)
        return;
    // Only the first object's view is used, and all the objects are marked in that one view.
    void *view = object_reveal(objs[0], show);
    if (!view)
        return;
    // At most 256 objects are marked: a count of 300 marks the first 256 and ignores the rest.
    std::vector<atom> atoms((size_t)std::min(count, 256L));
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setobj(&atoms[i], objs[i]);
    tinge(view, (long)atoms.size(), atoms.data(), texts, 1, 1, 0);
}

void *box_of(void *obj)
{
    void *box = nullptr;
    return object_obex_lookup(obj, VEK_SYM("#B"), &box) == VEK_ERR_NONE ? box : nullptr;
}

/* A box's patcher, or the patcher of the object's box. */
void *patcher_of_box(void *obj)
{
    if (!obj || !object_valid(obj))
        return nullptr;
    // A box answers the attribute itself; for any other object the question is repeated on its
    // box.
    if (void *p = object_attr_getobj(obj, VEK_SYM("patcher")))
        return p;
    void *box = box_of(obj);
    return box ? object_attr_getobj(box, VEK_SYM("patcher")) : nullptr;
}

} // namespace

void vekwindow_setfilterhelper(void (*helper)(object *, long, object *)) { s_filterhelper = helper; }

void postrow_reveal(Postrow *row)
{
    object *referent = postrow_referent(row);
    if (!referent)
        return;
    void *obj = vekwindow_getpostreference(referent);
    // The row's text is wrapped in a string object so that an atom can carry it. It is freed only
    // after the tinge message has returned, and also when there was no view.
    _string *text = string_new(row->text);
    if (void *view = object_reveal(obj, 1)) {
        atom o, t;
        atom_setobj(&o, obj);
        atom_setobj(&t, text);
        tinge(view, 1, &o, &t, 1, 1, 0);
    }
    object_free(text);
}

void postrow_select(Postrow *row)
{
    object *referent = postrow_referent(row);
    if (!referent)
        return;
    void *obj = vekwindow_getpostreference(referent);
    object_select(1, &obj);
}

VEK_BEGIN_C

void *object_reveal(void *obj, long show)
{
    void *patcher = object_patcher(obj);
    if (!patcher)
        return nullptr;
    bool embedded = jpatcher_containedwithin((_jpatcher *)patcher, VEK_SYM("bpatcher"), 1);
    void *view = show && embedded ? window_view(patcher) : jpatcher_get_firstview((_jpatcher *)patcher);
    // Without show, nothing is opened or brought forward: the answer is the view that already
    // exists, or null.
    if (!show)
        return view;
    void *opened = open_assoc(patcher);
    // The associated object handled the request but gave no view, so the patcher is made visible
    // and its first view is asked for again.
    if (opened == (void *)-1) {
        object_method(patcher, VEK_SYM("vis"));
        return jpatcher_get_firstview((_jpatcher *)patcher);
    }
    if (opened)
        return opened;
    if (view) {
        // -1 means that no tab was selected, so the view is asked to show itself. The view is
        // returned either way.
        if (patcherview_showtab(view) == -1)
            object_method(view, VEK_SYM("vis"));
        return view;
    }
    object_method(patcher, VEK_SYM("vis"));
    return jpatcher_get_firstview((_jpatcher *)patcher);
}

long patcherview_showtab(void *view)
{
    void *holder = understands(view, "getholder") ? object_method(view, VEK_SYM("getholder")) : nullptr;
    if (!holder)
        return -1;
    void *main = nullptr;
    if (understands(holder, "getassoc")) {
        void *answer = object_method(holder, VEK_SYM("getassoc"), &main);
        main = main ? main : answer;
    }
    // The holder's associated object is made visible in preference to the view. This happens
    // before the tab is tried, so even a -1 answer may have changed what is visible.
    patcherview_set_visible(main ? main : view, 1);
    /* The window frame selects the tab showing the view when it has tabs. */
    if (understands(holder, "showtabforview") && object_method(holder, VEK_SYM("showtabforview"), view))
        return 0;
    return -1;
}

void object_show(long count, void **objs, atom *texts) { show_objects(count, objs, texts, 1); }

// Marks the objects only if their patcher already has a view; it opens none.
void object_show_ifvisible(long count, void **objs, atom *texts) { show_objects(count, objs, texts, 0); }

// The count is not read: only the first object is selected, so the array must hold at least one
// entry.
void object_select(long, void **objs)
{
    if (!objs || !objs[0])
        return;
    void *view = object_reveal(objs[0], 1);
    // The object is revealed even when it turns out to have no box; only the selection is then
    // left out.
    void *box = view ? box_of(objs[0]) : nullptr;
    if (!box)
        return;
    patcherview_set_locked(view, 0);
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, VEK_SYM("selectedboxes"), 1, &a);
}

void object_inspect(long count, void **objs)
{
    if (count < 1 || !objs)
        return;
    void *view = object_reveal(objs[0], 1);
    if (!view)
        return;
    std::vector<atom> boxes;
    // Null entries and objects without a box are skipped, so the inspector may get fewer boxes
    // than count, or none.
    for (long i = 0; i < count; i++)
        if (void *box = objs[i] ? box_of(objs[i]) : nullptr) {
            boxes.emplace_back();
            atom_setobj(&boxes.back(), box);
        }
    object_method_typed(view, VEK_SYM("inspector"), (long)boxes.size(), boxes.data(), nullptr);
}

void object_error_obtrusive_va(void *obj, const char *format, va_list args)
{
    void *patcher = patcher_of_box(obj);
    if (!patcher) {
        // args is read by exactly one of the two branches, since a va_list cannot be read twice
        // without a copy.
        object_post_va(obj, POST_KIND_ERROR, format, args);
        return;
    }
    char text[2048];
    // Longer messages are cut to 2047 characters; vsnprintf keeps the last byte for the closing
    // zero.
    std::vsnprintf(text, sizeof text, format, args);
    jpatcher_error_obtrusive((_jpatcher *)patcher, obj, text, nullptr, nullptr, nullptr);
}

void object_error_obtrusive(void *obj, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    object_error_obtrusive_va(obj, format, args);
    va_end(args);
}

void vekwindow_showoutput(void *obj)
{
    void *patcher = object_patcher(obj);
    void *view = patcher ? jpatcher_get_firstview((_jpatcher *)patcher) : nullptr;
    void *sidebar = understands(view, "keepopenveksidebar") ? object_method(view, VEK_SYM("keepopenveksidebar"))
                                                            : nullptr;
    object *owner = sidebar ? (object *)object_attr_getobj(sidebar, VEK_SYM("owner")) : nullptr;
    // The helper is called only for a sidebar owned by a window controller, and only once one has
    // been set.
    if (owner && object_classname(owner) == VEK_SYM("vekwindowcontroller") && s_filterhelper)
        s_filterhelper(owner, 3, (object *)obj);
}

void object_consolepurge(void *) {}

VEK_END_C
