/* A patcher's windows and views: showing it, forwarding messages to its
 * views, closing it, the inspector's hooks, drag tinges between views, and
 * the names that windows and menus show for it.
 *
 * The patcher never owns a view; views link and unlink themselves, so every
 * walk that sends to views goes over a copy of the view list taken before
 * the first message. "dispose", "front" and "frontnocheck" only queue their
 * work for the main thread; the queue drops a call whose patcher has been
 * freed meanwhile, so they are safe from any thread and from an object of
 * the patcher that is itself about to go. */
#include "patcher/accessors.h"
#include "patcher/patcher_private.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {


// Copies the list in order and skips empty slots, so index 0 here is the first view that exists.
// The copy holds bare pointers: a view freed by an earlier message is still in it, which is why
// the loops in jpatcher_view and jpatcher_wclose test object_valid before each send. The patcher
// itself is not tested here, so callers check patcher_is first.
std::vector<void *> views_of(_jpatcher *x)
{
    std::vector<void *> out;
    for (long i = 0, n = (long)linklist_getsize(x->p_views); i < n; i++)
        if (void *v = linklist_getindex(x->p_views, i))
            out.push_back(v);
    return out;
}

std::vector<_jbox *> boxes_of(_jpatcher *x) { return jpatcher_boxvector(x); }

// Null when the patcher has no view. Like views_of it reads x directly, so x must have passed
// patcher_is.
void *first_view(_jpatcher *x) { return linklist_getindex(x->p_views, 0); }

/* ---- queued work ---- */

void dispose_now(_jpatcher *x, symbol *, long, atom *)
{
    // What gets freed depends on who holds the patcher. With a box inside another patcher, the
    // outer patcher deletes the box and x goes with it; with a box that sits in no patcher, the
    // box is freed; only a patcher without a box is freed directly. Freeing x first in the boxed
    // cases would leave the box pointing at a dead object.
    _jbox *box = x->p_box;
    if (jbox_is(box) && patcher_is(box->b_patcher))
        jpatcher_deleteobj(box->b_patcher, box); /* the box frees the patcher it holds */
    else if (jbox_is(box))
        object_free(box);
    else
        object_free(x);
}

void front_now(_jpatcher *x, symbol *, long, atom *) { jpatcher_vis_imp(x, 1); }
void frontnocheck_now(_jpatcher *x, symbol *, long, atom *) { jpatcher_vis_imp(x, 0); }

// The patcher is tested when the call is queued, so a null or invalid x queues nothing. The text
// in what becomes the symbol passed to fn, and the three functions queued here ignore it.
void queue(_jpatcher *x, void (*fn)(_jpatcher *, symbol *, long, atom *), const char *what)
{
    if (patcher_is(x))
        patcher_defer_low(x, (method)fn, gensym(what), 0, nullptr);
}

/* A pointer-sized answer from a typed call's result atom. */
void *answer_of(const atom &a)
{
    // A method may return its pointer as an object atom or as an integer wide enough to hold it,
    // so both forms are read. Any other atom type gives null.
    if (a.a_type == ATOM_OBJ)
        return a.a_w.w_obj;
    if (a.a_type == ATOM_LONG)
        return (void *)(t_ptr_int)a.a_w.w_long;
    return nullptr;
}

// One view and what it returned from "tinge". jpatcher_checktinge allocates the pairs and
// jpatcher_fadetinges hands each answer back to the view it came from. The list owns the memory of
// the pair, not the view.
struct tinge_pair {
    void *view;
    void *answer;
};

} // namespace

VEK_BEGIN_C

/* ---- showing ---- */

void jpatcher_dispose(_jpatcher *x) { queue(x, dispose_now, "dispose"); }
void jpatcher_front(_jpatcher *x) { queue(x, front_now, "front"); }
void jpatcher_frontnocheck(_jpatcher *x) { queue(x, frontnocheck_now, "frontnocheck"); }

void *jpatcher_editobject(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    /* a box that hosts the patcher decides how to open it */
    void *host = x->p_box ? jbox_getobject(x->p_box) : nullptr;
    // The host is asked only if it is a different object from x. When the box's object is the
    // patcher itself, its "editobject" is this very method, and calling it would recurse without
    // end.
    if (object_valid(host) && host != (void *)x && zgetfn(host, VEK_SYM("editobject")))
        return object_method(host, VEK_SYM("editobject"));
    return jpatcher_vis_imp(x, 1);
}

void *jpatcher_ownervis(_jpatcher *x, void *owner)
{
    if (!patcher_is(x))
        return nullptr;
    // An existing first view just gets the new owner; a view is created only if there is none.
    // Either way the owner is in place before the patcher is shown.
    if (void *v = first_view(x))
        object_attr_setobj(v, VEK_SYM("owner"), owner);
    else
        jpatcher_makeview(x, owner);
    return jpatcher_vis_imp(x, 1);
}

void *jpatcher_getnthview(_jpatcher *x, long index)
{
    // The negative index is refused before it reaches the list; an index past the end is left to
    // linklist_getindex.
    return patcher_is(x) && index >= 0 ? linklist_getindex(x->p_views, index) : nullptr;
}

/* "view" [index] selector args...: to the view at that index, or to every view. */
void *jpatcher_view(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 1 || !argv)
        return nullptr;
    // For the arguments "1 zoom 2" the leading integer selects view 1, argc drops from 3 to 2, the
    // selector is "zoom" and one argument, 2, is passed on. For "zoom 2" there is no index and
    // every view gets the message. A selector must follow in both forms, or nothing is sent.
    bool indexed = argv[0].a_type == ATOM_LONG;
    long index = indexed ? (long)argv[0].a_w.w_long : 0;
    if (indexed)
        argc--, argv++;
    if (argc < 1 || argv[0].a_type != ATOM_SYM)
        return nullptr;
    symbol *sel = argv[0].a_w.w_sym;
    if (indexed) {
        void *v = index >= 0 ? linklist_getindex(x->p_views, index) : nullptr;
        if (!v)
            return nullptr;
        atom result;
        // Preset to integer 0, so a method that writes no result makes answer_of return null
        // instead of reading an unset atom.
        atom_setlong(&result, 0);
        object_method_typed(v, sel, argc - 1, argv + 1, &result);
        return answer_of(result);
    }
    // A broadcast has no single answer, so results are dropped and the caller gets null. An
    // earlier view's method may have freed a later one, hence the test on each turn.
    for (void *v : views_of(x))
        if (object_valid(v))
            object_method_typed(v, sel, argc - 1, argv + 1, nullptr);
    return nullptr;
}

void jpatcher_wclose(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // Closing one view may take others with it, so each one is tested just before its turn.
    for (void *v : views_of(x))
        if (object_valid(v))
            object_method(v, VEK_SYM("wclose"));
}

static void *to_first_view(_jpatcher *x, const char *sel, long n)
{
    // An invalid patcher and a patcher without views both give null. The view's method receives
    // the patcher as well as the number, so its signature must take both.
    void *v = patcher_is(x) ? first_view(x) : nullptr;
    return v ? object_method(v, gensym(sel), x, (void *)(t_ptr_int)n) : nullptr;
}

void *jpatcher_fullscreen(_jpatcher *x, long n) { return to_first_view(x, "fullscreen", n); }
void *jpatcher_topmost(_jpatcher *x, long n) { return to_first_view(x, "topmost", n); }

void jpatcher_savewindow(_jpatcher *x, void *a, void *b)
{
    if (void *v = patcher_is(x) ? first_view(x) : nullptr)
        object_method(v, VEK_SYM("savewindow"), a, b);
}

/* ---- finding views ---- */

void *jpatcher_getview(_jpatcher *x, long flags)
{
    // The bits of flags combine: 1 accepts only visible views, 2 only views that return a frame
    // component, 4 continues with the parent patcher when none fits. With 5, for example, the
    // result is the first visible view of x or of its nearest ancestor that has one; with 0 it is
    // simply the first view. The depth limit ends the climb even if the parent chain should loop.
    for (int depth = 0; patcher_is(x) && depth < 1024; depth++) {
        for (void *v : views_of(x)) {
            if ((flags & 1) && !patcherview_get_visible(v))
                continue;
            if ((flags & 2) && !object_method(v, VEK_SYM("getframecomponent_nosearch")))
                continue;
            return v;
        }
        if (!(flags & 4))
            return nullptr;
        x = jpatcher_get_parentpatcher(x);
    }
    return nullptr;
}

long jpatcher_canbevisible(_jpatcher *x)
{
    if (!patcher_is(x))
        return 0;
    void *v = first_view(x);
    // Without a view the answer depends on having a parent patcher. With a view and
    // p_showrootpatcherontab set, the answer is 1.
    if (!v || x->p_showrootpatcherontab)
        return v || jpatcher_get_parentpatcher(x) ? 1 : 0;
    // With the setting off, a view that is its own root patcher view counts as not visible, while
    // a view under some other root does count.
    return object_method(v, VEK_SYM("rootpatcherview")) != v ? 1 : 0;
}

t_vek_err jpatcher_getrect_imp(_jpatcher *x, _rect *r, long saved)
{
    if (!patcher_is(x) || !r)
        return VEK_ERR_GENERIC;
    // The first view that has a holder decides, and later views are not asked. Its error code is
    // returned as it is, so a failure there does not fall back to the stored rectangle.
    for (void *v : views_of(x)) {
        if (!object_method(v, VEK_SYM("getholder")))
            continue;
        if (saved)
            return (t_vek_err)(t_ptr_int)object_method(v, VEK_SYM("getsaverect"), r);
        return patcherview_get_rect(v, r);
    }
    // No view has a holder, so the patcher's own stored rectangle is used, in the order x, y,
    // width, height.
    r->x = x->p_rect[0], r->y = x->p_rect[1], r->width = x->p_rect[2], r->height = x->p_rect[3];
    return VEK_ERR_NONE;
}

void jpatcher_clearifunlocked(void *view, char *flag)
{
    // The flag is only ever cleared, never set, so one call for each of several views leaves it
    // nonzero only if none of them is unlocked. A null view leaves it as it was.
    if (flag && view && !patcherview_get_locked(view))
        *flag = 0;
}

/* ---- before a view becomes visible ---- */

VEK_END_C

namespace {
/* The loaded box's text sizing record, out of its store; all 0 without one. */
jbox_textinfo_record take_textinfo(_jbox *b)
{
    jbox_textinfo_record info = {};
    void *stored = nullptr;
    // The record is copied out first, then its entry leaves the store, then its memory is freed.
    // In this order the store never holds a pointer to freed memory, and a second call finds
    // nothing and returns zeros.
    if (object_obex_lookup(b, VEK_SYM("boxtextinfo"), &stored) == VEK_ERR_NONE && stored) {
        info = *(jbox_textinfo_record *)stored;
        object_obex_chuck(b, VEK_SYM("boxtextinfo"));
        sysmem_freeptr(stored);
    }
    return info;
}
} // namespace

void jbox_droptextinfo(_jbox *b)
{
    if (!jbox_is(b) || !(b->b_state & JBOX_STATE_TEXTINFO))
        return;
    // The record is taken only to release it; the returned copy is ignored. JBOX_STATE_DEFERRED
    // stays as it is, so a later jpatcher_update_box_before_vis still clears that bit but does no
    // relining.
    take_textinfo(b);
    b->b_state &= ~JBOX_STATE_TEXTINFO;
}

VEK_BEGIN_C

void jpatcher_update_box_before_vis(_jbox *b)
{
    if (!jbox_is(b) || !(b->b_state & JBOX_STATE_DEFERRED))
        return;
    // The text flag must be read before both bits are cleared. Clearing them ahead of the work
    // means the box is handled once, and a nested call from one of the methods below returns at
    // the first test.
    bool loaded = b->b_state & JBOX_STATE_TEXTINFO;
    b->b_state &= ~(JBOX_STATE_DEFERRED | JBOX_STATE_TEXTINFO);
    if (!loaded)
        return;
    const jbox_textinfo_record info = take_textinfo(b);
    if (info.fixwidth)
        object_method_typed(b, VEK_SYM("bfixwidth"), 0, nullptr, nullptr);
    // Line counts are applied only to boxes that do not grow in both directions, and the
    // presentation rectangle only if the box is in the presentation. Fixing the width comes before
    // relining, and the rectangles are validated last, once both have had their effect.
    if (!b->b_growboth) {
        jbox_reline(b, VEK_SYM("patching_rect"), (long)info.linecount);
        if (b->b_presentation)
            jbox_reline(b, VEK_SYM("presentation_rect"), (long)info.presentation_linecount);
    }
    jbox_validaterects(b);
}

void jpatcher_update_boxes_before_vis(_jpatcher *x)
{
    // The walk uses a copy of the box list, so the methods called on a box may change the list.
    // Boxes without the deferred flag cost one test each.
    if (patcher_is(x))
        for (_jbox *b : boxes_of(x))
            jpatcher_update_box_before_vis(b);
}

/* ---- drag tinges between views in different modes ---- */

_linklist *jpatcher_checktinge(_jpatcher *x, void *source, long viewcount, long sourceindex, long drag)
{
    if (!patcher_is(x) || !source)
        return nullptr;
    // Picks the views among the first viewcount that are unlocked and in the other mode,
    // presentation against patching, than the source. The index i must match the position in the
    // view list for sourceindex to leave out the source itself. With nothing picked, the selection
    // is never fetched.
    std::vector<void *> views = views_of(x), others;
    char presentation = patcherview_get_presentation(source);
    for (long i = 0; i < (long)views.size() && i < viewcount; i++)
        if (i != sourceindex && !patcherview_get_locked(views[i]) && patcherview_get_presentation(views[i]) != presentation)
            others.push_back(views[i]);
    if (others.empty())
        return nullptr;
    long ac = 0;
    atom *av = nullptr;
    // The selection arrives in an atom array that this function must free, on this early exit as
    // well as at the end.
    if (object_attr_getvalueof(source, VEK_SYM("selectedboxes"), &ac, &av) != VEK_ERR_NONE || ac < 1 || !av) {
        sysmem_freeptr(av);
        return nullptr;
    }
    _linklist *pairs = nullptr;
    for (void *v : others) {
        void *answer = object_method(v, VEK_SYM("tinge"), (void *)(t_ptr_int)ac, av, (void *)(t_ptr_int)drag);
        // Every picked view gets the "tinge" message, but answers are kept only while dragging.
        // With drag at 0 no list is made and the function returns null, which jpatcher_fadetinges
        // accepts.
        if (!drag)
            continue;
        tinge_pair *p = (tinge_pair *)sysmem_newptrclear(sizeof(tinge_pair));
        if (!p)
            continue;
        if (!pairs) {
            pairs = linklist_new();
            // The elements are plain memory, not objects. The flag makes the list release them
            // that way when it is freed.
            linklist_flags(pairs, LINKLIST_FLAG_MEMORY);
        }
        p->view = v, p->answer = answer;
        linklist_append(pairs, p);
    }
    // Freed only after the last view has been called, since all of them are passed the same array.
    sysmem_freeptr(av);
    return pairs;
}

void jpatcher_fadetinges(_linklist *pairs)
{
    if (!pairs)
        return;
    // The list may outlive some of its views, so each is tested before its answer is returned to
    // it. Freeing the list frees the pairs too, so the caller must not use it again.
    for (long i = 0, n = (long)linklist_getsize(pairs); i < n; i++) {
        tinge_pair *p = (tinge_pair *)linklist_getindex(pairs, i);
        if (p && object_valid(p->view))
            object_method(p->view, VEK_SYM("fadetinge"), p->answer);
    }
    object_free(pairs);
}

/* ---- closing ---- */

long jpatcher_forbidclose(_jpatcher *x)
{
    if (!patcher_is(x))
        return 0;
    for (_jbox *b : boxes_of(x)) {
        void *o = jbox_getobject(b);
        if (!object_valid(o))
            continue;
        // The debugger test comes first: an object on the message stack blocks the close without
        // being asked. The walk stops at the first object that refuses, so the user sees one
        // message and the objects after it are not asked.
        if (msg_stack_contains_object(o)) {
            vekcore_object_error_obtrusive((object *)o, "%s",
                                           str_tr("patcher cannot be closed because objects are in use by debugger"));
            return 1;
        }
        if (method m = zgetfn(o, VEK_SYM("forbidclose")))
            if (((void *(*)(void *))m)(o)) {
                object_warn((object *)o, "%s", str_tr("patcher cannot be closed at this time"));
                return 1;
            }
    }
    return 0;
}

void jpatcher_close_canceled(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    // Goes to every object that answers the message, whether or not it was asked before the close
    // was stopped, because jpatcher_forbidclose keeps no record of how far it got.
    for (_jbox *b : boxes_of(x)) {
        void *o = jbox_getobject(b);
        if (method m = object_valid(o) ? zgetfn(o, VEK_SYM("close_canceled")) : nullptr)
            ((void *(*)(void *))m)(o);
    }
}

/* ---- names ---- */

void jpatcher_namestring(_jpatcher *x, char *text)
{
    if (!text)
        return;
    const char *name = "patcher";
    // Declared outside the branch because name may point into it until the final copy.
    std::string stem;
    if (patcher_is(x) && x->p_filename && x->p_filename != VEK_SYM("")) {
        stem = x->p_filename->name;
        // Only the last extension goes: "synth.main.ext" becomes "synth.main". A name whose only
        // dot comes first, such as ".synth", is kept whole, as cutting it would leave nothing. The
        // file name wins over the title, and "patcher" stands in when both are absent.
        size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0)
            stem.erase(dot);
        name = stem.c_str();
    } else if (patcher_is(x) && x->p_title && x->p_title != VEK_SYM(""))
        name = x->p_title->name;
    // The caller's buffer must hold JPATCHER_NAMESTRING_SIZE characters; longer names are cut to
    // fit. Passing the name through "%s" keeps a percent sign in it from being read as a format.
    std::snprintf(text, JPATCHER_NAMESTRING_SIZE, "%s", name);
}

symbol *jpatcher_get_windowtitle(_jpatcher *x, long *istitle)
{
    // An empty title counts as none. The order differs from jpatcher_namestring: here the title
    // comes first, then p_name with nothing cut off, then the empty symbol. istitle tells the
    // caller which kind it got.
    bool title = patcher_is(x) && x->p_title && x->p_title != VEK_SYM("");
    if (istitle)
        *istitle = title ? 1 : 0;
    if (title)
        return x->p_title;
    return patcher_is(x) && x->p_name ? x->p_name : VEK_SYM("");
}

void jpatcher_getmenuclassname(_jpatcher *x, symbol **out)
{
    char text[JPATCHER_NAMESTRING_SIZE];
    jpatcher_namestring(x, text);
    if (out)
        *out = gensym(text);
}

/* ---- the inspector's hooks ---- */

void jpatcher_inspector_rect(_jpatcher *, _rect *r)
{
    if (r)
        *r = {100, 100, 560, 500};
}

void jpatcher_inspector_color(_jpatcher *, _jrgba *c)
{
    // Channels run from 0 to 1, so 243 of 255 gives about 0.953. The decimal points matter, since
    // integer division would make these channels 0.
    if (c)
        *c = {243 / 255., 237 / 255., 235 / 255., 1};
}

void jpatcher_inspector_title(_jpatcher *x, symbol **out)
{
    /* bounded: a patcher's name may be longer than any fixed buffer */
    char text[JPATCHER_NAMESTRING_SIZE];
    // The translated text is itself the format, so a translation must keep exactly one "%s".
    // Without a name the result is " inspector", with its leading space.
    std::snprintf(text, sizeof text, str_tr("%s inspector"), patcher_is(x) && x->p_name ? x->p_name->name : "");
    if (out)
        *out = gensym(text);
}

void jpatcher_inspector_customize(_jpatcher *, void *inspector)
{
    if (object_valid(inspector))
        object_attr_setlong(inspector, VEK_SYM("name_width"), 260);
}

void jpatcher_inspector_fontattr(_jpatcher *, symbol **name, symbol **size, symbol **face)
{
    // The answers are the names of attributes, not font values. Each output may be null if the
    // caller does not want it.
    if (name)
        *name = VEK_SYM("default_fontname");
    if (size)
        *size = VEK_SYM("default_fontsize");
    if (face)
        *face = VEK_SYM("default_fontface");
}

void jpatcher_inspector_toolbarid(_jpatcher *, symbol **out)
{
    if (out)
        *out = VEK_SYM("patcherinspector");
}

VEK_END_C

std::vector<_jbox *> jpatcher_boxvector(_jpatcher *x)
{
    // Unlike views_of this tests the patcher itself, so an invalid one gives an empty vector and
    // callers may loop over the result without a check. Empty slots are left out, so positions can
    // differ from those in the box list.
    std::vector<_jbox *> out;
    if (!patcher_is(x))
        return out;
    for (long i = 0, n = (long)linklist_getsize(x->p_boxes); i < n; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i))
            out.push_back(b);
    return out;
}

/* The message table of the windows-and-views group. */
void jpatcher_window_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_dispose, "dispose", 0);
    // Both double-click messages go straight to jpatcher_vis, while "editobject" first offers the
    // opening to the object that hosts the patcher.
    class_addmethod(c, (method)jpatcher_vis, "mousedoubleclick", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_vis, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_editobject, "editobject", ATOM_CANT, 0);
    // The label hangs on the method's own object, so this has to come after "editobject" has been
    // added.
    if (object *m = class_getmethod_object(c, VEK_SYM("editobject")))
        object_addattr(m, attribute_new_sym("label", VEK_SYM("symbol"), 0, gensym_tr("Open")));
    class_addmethod(c, (method)jpatcher_wclose, "wclose", 0);
    class_addmethod(c, (method)jpatcher_fullscreen, "fullscreen", ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_topmost, "topmost", ATOM_LONG, 0);
    class_addmethod(c, (method)jpatcher_savewindow, "savewindow", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_ownervis, "ownervis", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_front, "front", 0);
    class_addmethod(c, (method)jpatcher_frontnocheck, "frontnocheck", 0);
    class_addmethod(c, (method)jpatcher_view, "view", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_inspector_rect, "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_inspector_color, "inspector_color", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_inspector_title, "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_inspector_customize, "inspector_customize", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_inspector_fontattr, "inspector_fontattr", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_inspector_toolbarid, "inspector_toolbarid", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_getmenuclassname, "getmenuclassname", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_getnthview, "getnthview", 0);
}
