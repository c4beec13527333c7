/* Walking a patcher and its subpatchers, the parent chain, queries on the
 * boxes and cords of one patcher (counts, connected sets, neighbours), the
 * patcher's load bangs, its link in the loader's load-bang queue, and
 * putting a patcher into the box that holds it.
 *
 * A walk reaches subpatchers through the objects of the boxes (a box that
 * holds a subpatcher or an abstraction answers it as its object's
 * subpatcher) and works on a copy of the boxes it goes on through (or,
 * for load bangs, calls), so a callback may change the patcher it is told
 * about without derailing the walk; the box walk goes over the patcher's
 * box array in place (or a copy of the pointers while the array may not be
 * remade) and takes the boxes' ids once the patcher's boxes change. Load
 * bangs go to the objects directly in the patcher, in three phases, and
 * skip boxes that hold a subpatcher: the loader's pass gives every patcher
 * of a tree its own "loadbang", innermost first. */
#include "patcher/jpatcher_files.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

std::vector<jpatcher_heldbox> jpatcher_heldboxes(_jpatcher *x, bool (*keep)(_jbox *))
{
    if (!keep)
        return jpatcher_heldboxes(x, nullptr, nullptr);
    auto call = [](_jbox *b, void *k) { return (*(bool (**)(_jbox *))k)(b); };
    return jpatcher_heldboxes(x, call, &keep);
}

std::vector<jpatcher_heldbox> jpatcher_heldboxes(_jpatcher *x, bool (*keep)(_jbox *, void *), void *context)
{
    std::vector<jpatcher_heldbox> out;
    if (!patcher_is(x))
        return out;
    std::vector<_jbox *> boxes((size_t)linklist_getsize(x->p_boxes));
    boxes.resize((size_t)linklist_makearray(x->p_boxes, (void **)boxes.data(), (long)boxes.size()));
    size_t count = 0;
    for (_jbox *b : boxes)
        if (b && (!keep || keep(b, context)))
            boxes[count++] = b;
    out.reserve(count); /* only those kept: a deep walk holds one list a level */
    for (size_t i = 0; i < count; i++)
        out.push_back({boxes[i], boxes[i]->b_idkey});
    return out;
}

void jpatcher_boxwalks_hold(_jpatcher *x)
{
    for (jpatcher_boxwalk *w = x->p_boxwalks; w && !w->held; w = w->outer) {
        /* nothing has changed since the walk began: the box in hand and
         * those ahead are all alive */
        long from = w->next > 0 ? w->next - 1 : 0;
        w->rest.reserve((size_t)(w->end - from));
        for (long i = from; i < w->end; i++)
            w->rest.push_back({w->boxes[i], w->boxes[i]->b_idkey});
        w->heldfrom = from;
        w->since = x->p_boxremovals;
        w->held = 1;
    }
}

/* The boxes as the list holds them and what a walk passes for each: its
 * object, or the box when it has none. Remade once the counts it was made
 * at move on; never while a walk may still go over it in place. */
struct jpatcher_boxarray {
    std::vector<_jbox *> boxes;
    std::vector<void *> items;
    t_atom_long changes = -1;
    t_atom_long removals = 0;
};

void jpatcher_boxarray_free(_jpatcher *x)
{
    delete x->p_boxarray;
    x->p_boxarray = nullptr;
}

void jpatcher_boxobject_changing(_jbox *b)
{
    if (b && patcher_is(b->b_patcher))
        jpatcher_boxes_changing(b->b_patcher);
}

bool jpatcher_heldbox_alive(_jpatcher *x, const jpatcher_heldbox &h)
{
    if (h.id && h.id != (t_ptr_uint)VEK_SYM(""))
        return jpatcher_getboxfromidkey(x, h.id) == h.box;
    return linklist_objptr2index(x->p_boxes, h.box) >= 0;
}

namespace {


std::vector<_jbox *> boxes_of(_jpatcher *x)
{
    std::vector<_jbox *> out;
    long n = (long)linklist_getsize(x->p_boxes);
    out.reserve((size_t)n);
    for (long i = 0; i < n; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i))
            out.push_back(b);
    return out;
}

/* Whether the box's object holds a subpatcher: only those boxes lead a walk further. */
bool holds_subpatcher(_jbox *b)
{
    void *o = jbox_getobject(b);
    long index = 0;
    return object_valid(o) && object_subpatcher(o, &index, nullptr);
}

/* Whether the box or its object answers a step of a patcher's load bang. */
bool answers_loadbang(_jbox *b)
{
    void *o = jbox_getobject(b);
    for (symbol *sel : {VEK_SYM("loadbang"), VEK_SYM("aftersnapshotrestore")})
        if (zgetfn(b, sel) || (o != (void *)b && object_valid(o) && zgetfn(o, sel)))
            return true;
    return false;
}

/* The subpatchers of one box's object, the patcher itself excluded. */
std::vector<_jpatcher *> subpatchers_of(_jbox *b, _jpatcher *x)
{
    std::vector<_jpatcher *> out;
    void *o = jbox_getobject(b);
    long index = 0;
    for (void *sub; object_valid(o) && (sub = object_subpatcher(o, &index, nullptr));)
        if (patcher_is(sub) && sub != x)
            out.push_back((_jpatcher *)sub);
    return out;
}

/* A patcher walk: the callback, its flags and the table of patchers seen
 * (null when patchers may be seen twice). */
struct patcher_walk {
    long (*fn)(_jpatcher *, void *);
    void *context;
    long flags;
    _hashtab *visited;
};

bool first_visit(const patcher_walk &w, _jpatcher *p)
{
    if (!w.visited)
        return true;
    symbol *key = jpatcher_get_patcherid(p);
    void *seen = nullptr;
    if (hashtab_lookup(w.visited, key, &seen) == VEK_ERR_NONE && seen == p)
        return false;
    hashtab_storeflags(w.visited, key, p, HASHTAB_FLAG_REFERENCE);
    return true;
}

long visit_patcher(_jpatcher *x, const patcher_walk &w, int depth);

/* 1: stopped. */
long walk_subpatchers(_jpatcher *x, const patcher_walk &w, int depth)
{
    t_atom_long since = x->p_boxremovals;
    for (const jpatcher_heldbox &h : jpatcher_heldboxes(x, holds_subpatcher)) {
        if (!jpatcher_heldbox_alive(x, h, since))
            continue;
        for (_jpatcher *sub : subpatchers_of(h.box, x)) {
            if (!jpatcher_heldbox_alive(x, h, since) || ((w.flags & 1) && sub->p_path) || !first_visit(w, sub))
                continue;
            if (visit_patcher(sub, w, depth + 1))
                return 1;
        }
    }
    return 0;
}

long visit_patcher(_jpatcher *x, const patcher_walk &w, int depth)
{
    if (depth > 512)
        return 0;
    if (w.flags & 2) {
        if (walk_subpatchers(x, w, depth))
            return 1;
        return w.fn(x, w.context) && !(w.flags & 4) ? 1 : 0;
    }
    if (w.fn(x, w.context))
        return (w.flags & 4) ? 0 : 1;
    return walk_subpatchers(x, w, depth);
}

long run_walk(_jpatcher *x, const patcher_walk &w, long *result)
{
    if (result)
        *result = 0;
    if (!patcher_is(x) || !w.fn || !first_visit(w, x))
        return 0;
    long stopped = visit_patcher(x, w, 0);
    if (result)
        *result = stopped;
    return 0;
}

/* The box lists of the box walks in progress on this thread, innermost
 * last: each walk copies the list's pointers into one kept from the walk
 * before, so a delivery allocates nothing once the lists have grown. */
struct box_buffers {
    std::vector<std::unique_ptr<std::vector<_jbox *>>> lists;
    size_t used = 0;
};
thread_local box_buffers t_boxbuffers;

/* The patcher's box array, up to date, or null while the patcher frees its
 * boxes or while a walk that has not held its boxes may go over an array out
 * of date (one in place on it may read it still). */
jpatcher_boxarray *box_array(_jpatcher *x)
{
    if (x->p_freeingcontents || !x->p_boxes)
        return nullptr;
    jpatcher_boxarray *a = x->p_boxarray;
    size_t n = (size_t)linklist_getsize(x->p_boxes);
    if (a && a->changes == x->p_boxchanges && a->removals == x->p_boxremovals && a->boxes.size() == n)
        return a;
    if (x->p_boxwalks && !x->p_boxwalks->held)
        return nullptr;
    if (!a)
        a = x->p_boxarray = new jpatcher_boxarray;
    a->boxes.resize(n);
    a->boxes.resize((size_t)linklist_makearray(x->p_boxes, (void **)a->boxes.data(), (long)n));
    a->items.resize(a->boxes.size());
    for (size_t i = 0; i < a->boxes.size(); i++) {
        _jbox *b = a->boxes[i];
        a->items[i] = b && b->b_object ? (void *)b->b_object : (void *)b;
    }
    a->changes = x->p_boxchanges;
    a->removals = x->p_boxremovals;
    return a;
}

/* One level of a box walk: the box pointers as the list held them at the
 * start (the patcher's box array, or a copy), registered on the patcher so
 * that a change to its boxes or their objects makes the walk take their ids
 * first and read each box's object as it reaches the box. */
class box_walk {
public:
    explicit box_walk(_jpatcher *x) : x_(x)
    {
        if (jpatcher_boxarray *a = box_array(x)) {
            w_.boxes = a->boxes.data();
            w_.end = (long)a->boxes.size();
            items_ = a->items.data();
        } else {
            box_buffers &pool = t_boxbuffers;
            if (pool.used == pool.lists.size())
                pool.lists.push_back(std::make_unique<std::vector<_jbox *>>());
            boxes_ = pool.lists[pool.used++].get();
            boxes_->resize((size_t)linklist_getsize(x->p_boxes));
            boxes_->resize((size_t)linklist_makearray(x->p_boxes, (void **)boxes_->data(), (long)boxes_->size()));
            w_.end = (long)boxes_->size();
            w_.boxes = boxes_->data();
        }
        w_.outer = x->p_boxwalks;
        x->p_boxwalks = &w_;
    }
    ~box_walk()
    {
        x_->p_boxwalks = w_.outer;
        if (boxes_)
            t_boxbuffers.used--;
    }
    box_walk(const box_walk &) = delete;
    box_walk &operator=(const box_walk &) = delete;

    /* The next box still alive, or null at the end. */
    _jbox *next()
    {
        while (w_.next < w_.end) {
            long i = w_.next++;
            if (!w_.held)
                return w_.boxes[i];
            const jpatcher_heldbox &h = w_.rest[(size_t)(i - w_.heldfrom)];
            if (jpatcher_heldbox_alive(x_, h, w_.since))
                return h.box;
        }
        return nullptr;
    }
    /* Whether the box last given is still alive. */
    bool alive() const
    {
        if (!w_.held)
            return true;
        return jpatcher_heldbox_alive(x_, w_.rest[(size_t)(w_.next - 1 - w_.heldfrom)], w_.since);
    }
    /* The walk in place while nothing changes, for walks that pass every box
     * or its item and go no deeper: 1 when fn stopped it, at *stopped; 0 at
     * the end, or once the walk holds its boxes, for next() to go on. */
    long run_in_place(jpatcher_iterate_fn fn, void *context, long flags, _jbox **stopped)
    {
        if (!items_)
            return 0;
        bool boxes = flags & 4;
        if (flags & 32) {
            if (w_.held || w_.next >= w_.end)
                return 0;
            vek_iterate_run run = {boxes ? (void *const *)w_.boxes : items_, &w_.next, w_.end, &w_.held};
            if (!fn(context, &run))
                return 0;
            *stopped = w_.next > 0 ? w_.boxes[w_.next - 1] : nullptr;
            return 1;
        }
        while (!w_.held && w_.next < w_.end) {
            long i = w_.next++;
            _jbox *b = w_.boxes[i];
            if (!b) {
                w_.next = w_.end; /* as next(): a null box ends the walk */
                return 0;
            }
            if (fn(context, boxes ? (void *)b : items_[i])) {
                *stopped = b;
                return 1;
            }
        }
        return 0;
    }
    /* What the walk passes for box b, the one last given: its object, or b
     * when it has none. */
    void *item(_jbox *b) const
    {
        if (items_ && !w_.held)
            return items_[w_.next - 1];
        return b->b_object ? (void *)b->b_object : (void *)b;
    }

private:
    _jpatcher *x_;
    std::vector<_jbox *> *boxes_ = nullptr; /* the copy, when not in place */
    void *const *items_ = nullptr;         /* the array's items, when in place */
    jpatcher_boxwalk w_;
};

/* fn on one item, handed as a run of one with flag 32. */
long call_fn(jpatcher_iterate_fn fn, void *context, long flags, void *item)
{
    if (!(flags & 32))
        return fn(context, item);
    static const char held = 0;
    long at = 0;
    vek_iterate_run run = {&item, &at, 1, &held};
    return fn(context, &run);
}

/* A box walk ("iterate"); 1: stopped, with the box in *stopped. Boxes
 * made during the walk are not reached, nor boxes freed before their turn. */
long iterate_boxes(_jpatcher *x, jpatcher_iterate_fn fn, void *context, long flags, _jbox **stopped, int depth)
{
    if (depth > 512)
        return 0;
    box_walk walk(x);
    if (!(flags & 3) && walk.run_in_place(fn, context, flags, stopped))
        return 1;
    while (_jbox *b = walk.next()) {
        if ((flags & 2) && !b->b_object)
            continue;
        void *item = (flags & 4) ? (void *)b : walk.item(b);
        if (call_fn(fn, context, flags, item)) {
            *stopped = b;
            return 1;
        }
        if (!(flags & 1) || !walk.alive())
            continue;
        for (_jpatcher *sub : subpatchers_of(b, x)) {
            if (!walk.alive() || ((flags & 8) && !jpatcher_is_box_namespace(sub)))
                continue;
            if ((flags & 16) && call_fn(fn, context, flags, sub))
                continue;
            if (iterate_boxes(sub, fn, context, flags, stopped, depth + 1))
                return 1;
        }
    }
    return 0;
}

long clear_visited(_jpatcher *p, void *)
{
    jpatcher_clearvisited(p);
    return 0;
}

/* The box an atom names: a box, an object in a box, or a moniker. */
_jbox *box_of(_jpatcher *x, const atom *a)
{
    if (a->a_type == ATOM_OBJ)
        return jpatcher_getjboxfromobj(x, jpatcher_objectformoniker(x, a->a_w.w_obj));
    return a->a_type == ATOM_SYM ? jpatcher_getboxfromid(x, a->a_w.w_sym) : nullptr;
}

/* A new atom array of boxes, or none for none. */
t_vek_err answer_boxes(const std::vector<_jbox *> &boxes, long *n, atom **out)
{
    *n = 0;
    *out = nullptr;
    if (boxes.empty())
        return VEK_ERR_NONE;
    *out = (atom *)sysmem_newptr((long)(boxes.size() * sizeof(atom)));
    if (!*out)
        return VEK_ERR_OUT_OF_MEMORY;
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(*out + i, boxes[i]);
    *n = (long)boxes.size();
    return VEK_ERR_NONE;
}

std::vector<_jpatchline *> lines_of(_jpatcher *x)
{
    std::vector<_jpatchline *> out;
    for (long i = 0, n = x->p_lines ? (long)linklist_getsize(x->p_lines) : 0; i < n; i++)
        if (_jpatchline *l = (_jpatchline *)linklist_getindex(x->p_lines, i))
            out.push_back(l);
    return out;
}

bool excluded_class(_jbox *b, symbol **excluded)
{
    symbol *own = object_classname(b), *held = jbox_getclassname(b);
    for (symbol **s = excluded; s && *s && *s != VEK_SYM(""); s++)
        if (*s == own || *s == held)
            return true;
    return false;
}

/* What "applytolines" hands its function. */
struct line_call {
    void (*fn)(_jpatchline *, void *, void *, void *);
    void *a, *b, *c;
};

void apply_line_call(_jpatchline *line, void *arg)
{
    line_call *k = (line_call *)arg;
    k->fn(line, k->a, k->b, k->c);
}

bool class_in(void *o, std::initializer_list<const char *> names)
{
    symbol *c = object_valid(o) ? object_classname(o) : nullptr;
    for (const char *n : names)
        if (c == gensym(n))
            return true;
    return false;
}

void tell(_jpatcher *x, const char *what) { object_notify(x, gensym(what), nullptr); }

long notify_parameter(_jpatcher *p, void *)
{
    tell(p, "loadbang_parameter");
    return 0;
}

} // namespace

VEK_BEGIN_C

long jpatcher_traverse_flags(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long *result, long flags)
{
    return run_walk(x, {fn, context, flags, nullptr}, result);
}

long jpatcher_traverse(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long *result)
{
    return jpatcher_traverse_flags(x, fn, context, result, 0);
}

long jpatcher_traverseunique(_jpatcher *x, jpatcher_traverse_fn fn, void *context, _hashtab *visited, long *result)
{
    return run_walk(x, {fn, context, 0, visited}, result);
}

void jpatcher_clearvisited(_jpatcher *x)
{
    if (patcher_is(x))
        x->p_visited = 0;
}

void jpatcher_traverseclear(_jpatcher *x)
{
    long stopped = 0;
    jpatcher_traverse(x, clear_visited, nullptr, &stopped);
    jpatcher_clearvisited(x);
}

long jpatcher_iterate(_jpatcher *x, jpatcher_iterate_fn fn, void *context, long flags, _jbox **stopped)
{
    if (stopped)
        *stopped = nullptr;
    if (!patcher_is(x) || !fn)
        return 0;
    if ((flags & 16) && call_fn(fn, context, flags, x))
        return 0;
    _jbox *at = nullptr;
    iterate_boxes(x, fn, context, flags, &at, 0);
    if (stopped)
        *stopped = at;
    return 0;
}

_jpatcher *jpatcher_getparentpatcher(_jpatcher *x) { return jpatcher_get_parentpatcher(x); }
_jpatcher *jpatcher_gettoppatcher(_jpatcher *x) { return jpatcher_get_toppatcher(x); }

long jpatcher_containedwithin(_jpatcher *x, symbol *classname, long direct)
{
    for (_jpatcher *p = patcher_is(x) ? x : nullptr; p && jbox_is(p->p_box); p = p->p_box->b_patcher) {
        if (object_classname(p->p_box) == classname)
            return 1;
        if (direct || !patcher_is(p->p_box->b_patcher))
            break;
    }
    return 0;
}

long jpatcher_getboxes(_jpatcher *x, long *count, atom **boxes)
{
    if (!count || !boxes)
        return -1;
    *count = 0;
    *boxes = nullptr;
    if (!patcher_is(x))
        return 0;
    return answer_boxes(boxes_of(x), count, boxes) == VEK_ERR_NONE ? 0 : -1;
}

_jbox *jpatcher_getnthobject(_jpatcher *x, long n)
{
    return patcher_is(x) && n >= 0 ? (_jbox *)linklist_getindex(x->p_boxes, n) : nullptr;
}

long jpatcher_getboxconnectioncounts(_jpatcher *x, _jbox *box, long *incoming, long *outgoing)
{
    long in = 0, out = 0;
    if (patcher_is(x))
        for (_jpatchline *l : lines_of(x)) {
            in += l->l_box2 == box;
            out += l->l_box1 == box;
        }
    if (incoming)
        *incoming = in;
    if (outgoing)
        *outgoing = out;
    return 0;
}

t_vek_err jpatcher_findconnected(_jpatcher *x, long count, atom *boxes, long *n, atom **out)
{
    if (!n || !out)
        return VEK_ERR_GENERIC;
    *n = 0;
    *out = nullptr;
    if (!patcher_is(x))
        return VEK_ERR_GENERIC;
    std::unordered_set<_jbox *> marked;
    std::vector<_jbox *> pending;
    for (long i = 0; i < count && boxes; i++)
        if (_jbox *b = box_of(x, boxes + i))
            if (marked.insert(b).second)
                pending.push_back(b);
    std::vector<_jpatchline *> lines = lines_of(x);
    while (!pending.empty()) {
        _jbox *from = pending.back();
        pending.pop_back();
        for (_jpatchline *l : lines)
            if (l->l_box1 == from && l->l_box2 && marked.insert(l->l_box2).second)
                pending.push_back(l->l_box2);
    }
    std::vector<_jbox *> ordered;
    for (_jbox *b : boxes_of(x))
        if (marked.count(b))
            ordered.push_back(b);
    return answer_boxes(ordered, n, out);
}

t_vek_err jpatcher_getneighbors(_jpatcher *x, _jbox *box, long flags, long n, symbol **excluded, long *count,
                                atom **out)
{
    if (!count || !out)
        return VEK_ERR_GENERIC;
    *count = 0;
    *out = nullptr;
    if (!patcher_is(x) || !jbox_is(box) || n < 1)
        return VEK_ERR_GENERIC;
    _rect r = jbox_patchingrect(box);
    double rx = r.x + r.width / 2, ry = r.y + r.height;
    std::vector<std::pair<_jbox *, double>> kept;
    for (_jbox *b : boxes_of(x)) {
        if (b == box || (!(flags & 1) && jbox_numinlets(b) < 1) || excluded_class(b, excluded))
            continue;
        _rect c = jbox_patchingrect(b);
        double d = std::fabs(c.y - ry) + std::fabs(c.x + c.width / 2 - rx);
        if ((long)kept.size() < n) {
            kept.push_back({b, d});
            continue;
        }
        auto far = std::max_element(kept.begin(), kept.end(),
                                    [](const std::pair<_jbox *, double> &a, const std::pair<_jbox *, double> &b) {
                                        return a.second < b.second;
                                    });
        if (d < far->second)
            *far = {b, d};
    }
    std::vector<_jbox *> found;
    for (auto &k : kept)
        found.push_back(k.first);
    return answer_boxes(found, count, out);
}

void *jpatcher_getnextloadbang(_jpatcher *x, void **out)
{
    if (out)
        *out = patcher_is(x) ? x->p_nextloadbang : nullptr;
    return out ? *out : nullptr;
}

void jpatcher_setnextloadbang(_jpatcher *x, void *next)
{
    if (patcher_is(x))
        x->p_nextloadbang = (object *)next;
}

void jpatcher_loadbang_parameter(void *patcher)
{
    _jpatcher *x = patcher_is(patcher) ? (_jpatcher *)patcher : nullptr;
    if (!x)
        return;
    long stopped = 0;
    jpatcher_traverse_flags(x, notify_parameter, nullptr, &stopped, 2);
    void *device = nullptr;
    if (object_obex_lookup(jpatcher_get_hubholder(x), VEK_SYM("##plugdevice##"), &device) == VEK_ERR_NONE &&
        class_in(device, {"vektilde_plugdevice", "tarnowner", "vft_device"}))
        return;
    _jpatcher *top = jpatcher_get_toppatcher(x);
    bool loading = false;
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        loading |= ec->kind == EVENTCONTEXT_LOADING && ec->obj == (object *)top;
    void *hub = loading ? jpatcher_gethub(top) : nullptr;
    if (object_valid(hub) && !object_method(hub, VEK_SYM("has_gathered")))
        object_method(hub, VEK_SYM("quicksetup"));
}

void *jpatcher_loadbang(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    /* once per main-thread pass; the stored value is never 0 once banged */
    t_atom_long serial = eventcontext_serial() + 1;
    if (x->p_loadbangserial == serial)
        return nullptr;
    x->p_loadbangserial = serial;
    tell(x, "loadbang_start");
    std::vector<jpatcher_heldbox> boxes = jpatcher_heldboxes(x, answers_loadbang);
    static const char *const starts[3] = {"loadbang_pattr", "loadbang_internal", "loadbang_loadbang"};
    for (long phase = 0; phase < 3; phase++) {
        tell(x, starts[phase]);
        for (const jpatcher_heldbox &h : boxes)
            if (jpatcher_heldbox_alive(x, h))
                jpatcher_loadbangfun(h.box, phase);
    }
    tell(x, "loadbang_end");
    /* a restored snapshot tells the boxes itself */
    if (jpatcher_snapshot_initial_restore(x))
        return nullptr;
    tell(x, "aftersnapshotrestore");
    for (const jpatcher_heldbox &h : boxes)
        if (jpatcher_heldbox_alive(x, h))
            jpatcher_callboxorobject(h.box, VEK_SYM("aftersnapshotrestore"));
    return nullptr;
}

void jpatcher_imbedboxes(_jbox *box, _jbox *holder)
{
    if (method m = box ? zgetfn(box, VEK_SYM("imbed")) : nullptr)
        ((void *(*)(void *, void *))m)(box, holder);
}

void *jpatcher_imbed(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x))
        return nullptr;
    if (x->p_box && !x->p_editedabstraction) {
        error("%s", "patcher: already in a box");
        return nullptr;
    }
    x->p_box = box;
    for (_jbox *b : boxes_of(x))
        jpatcher_imbedboxes(b, box);
    jpatcher_patchernotify(x, VEK_SYM("imbed"));
    object_notify(x, VEK_SYM("imbed"), box);
    if (box && patcher_is(box->b_patcher)) {
        _jpatcher *p = box->b_patcher;
        if (!x->p_noedit)
            x->p_noedit = p->p_noedit;
        if (!x->p_abstraction)
            x->p_abstraction = p->p_abstraction;
        if (!x->p_editedabstraction)
            x->p_editedabstraction = p->p_editedabstraction;
        if (object_valid(x->p_tabowner))
            object_method(x->p_tabowner, VEK_SYM("addtab"), p);
    }
    return nullptr;
}

VEK_END_C

/* "patcher" and "p": the name the holding box's text gives. */
void jpatcher_name_msg(_jpatcher *x, symbol *, long argc, atom *argv)
{
    object_attr_setvalueof(x, VEK_SYM("name"), argc, argv);
    jpatcher_patchernotify(x, VEK_SYM("title"));
}

/* "applytolines": function(cord, a, b, c) for every cord. */
void jpatcher_applytolines_msg(_jpatcher *x, void (*fn)(_jpatchline *, void *, void *, void *), void *a, void *b,
                               void *c)
{
    line_call k = {fn, a, b, c};
    if (fn)
        jpatcher_applytolines(x, apply_line_call, &k);
}

void jpatcher_traverse_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_name_msg, "patcher", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_name_msg, "p", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_traverse, "traverse", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_traverseunique, "traverseunique", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_traverseclear, "traverseclear", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_iterate, "iterate", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_applytolines_msg, "applytolines", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_findconnected, "findconnected", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_getneighbors, "getneighbors", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_loadbang, "loadbang", 0);
    class_addmethod(c, (method)jpatcher_getnextloadbang, "getnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setnextloadbang, "setnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_imbed, "imbed", ATOM_CANT, 0);
}
