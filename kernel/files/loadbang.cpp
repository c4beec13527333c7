/* Load bangs: the queue of patchers waiting for theirs, its suspension,
 * the pass that sends "loadbang" through a patcher tree innermost first,
 * and the box class "loadbang".
 *
 * The queue is last-in first-out: a patcher finishes construction after
 * the patchers inside it, so it is ahead of them. Each queued patcher keeps
 * its successor itself ("getnextloadbang"/"setnextloadbang"); a patcher
 * class that does not answer those keeps it in a table here. A patcher is
 * in the queue at most once, so the links never form a cycle, and every
 * round of the drain takes at least its head out. A table of each queued
 * patcher's predecessor makes membership and removal constant time. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/internal.h"
#include "kernel/once.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>


namespace {

void *s_head;
bool s_inpass;
bool s_disabled;
long s_nolbdisable;
long s_suspendcount;
std::unordered_map<void *, void *> *s_links = new std::unordered_map<void *, void *>;
/* Each queued patcher's predecessor (null for the head): membership and
 * removal without walking the queue. */
std::unordered_map<void *, void *> *s_prev = new std::unordered_map<void *, void *>;


void *next_of(void *p)
{
    if (method m = object_valid(p) ? zgetfn(p, VEK_SYM("getnextloadbang")) : nullptr) {
        void *next = nullptr;
        ((void *(*)(void *, void **))m)(p, &next);
        return next;
    }
    auto it = s_links->find(p);
    return it == s_links->end() ? nullptr : it->second;
}

void set_next(void *p, void *next)
{
    if (method m = object_valid(p) ? zgetfn(p, VEK_SYM("setnextloadbang")) : nullptr) {
        ((void (*)(void *, void *))m)(p, next);
        return;
    }
    if (next)
        (*s_links)[p] = next;
    else
        s_links->erase(p);
}

/* Every patcher of the tree, each after the patchers inside it (boxes in
 * order, each box's subpatchers), the given one last. */
void collect(void *p, std::vector<void *> &out, std::unordered_set<void *> &seen)
{
    if (!object_valid(p) || !seen.insert(p).second)
        return;
    symbol *first = VEK_SYM("firstobject"), *next = VEK_SYM("nextobject");
    for (void *box = object_attr_getobj(p, first); object_valid(box); box = object_attr_getobj(box, next)) {
        long index = 0;
        for (int guard = 0; guard < 1024; guard++) {
            void *sub = object_subpatcher(box, &index, nullptr);
            if (!sub)
                break;
            if (ispatcher(sub))
                collect(sub, out, seen);
        }
    }
    out.push_back(p);
}

void walk(void *p, void (*fn)(void *))
{
    std::vector<void *> order;
    std::unordered_set<void *> seen;
    collect(p, order, seen);
    for (void *q : order)
        fn(q);
}

void parameters(void *p)
{
    if (object_valid(p))
        vek_patcher_loadbang_parameter(p);
}

/* ---- the box class "loadbang" ---- */

struct loadbangbox {
    object ob;
    outlet *out;
};

vekclass *s_loadbangclass;

void *loadbang_new(symbol *, long, atom *)
{
    loadbangbox *x = (loadbangbox *)object_alloc(s_loadbangclass);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

void loadbang_loadbang(loadbangbox *x)
{
    if (!s_disabled)
        outlet_bang(x->out);
}

void loadbang_bang(loadbangbox *x) { outlet_bang(x->out); }

void loadbang_assist(loadbangbox *, void *, long, long index, char *text)
{
    if (index == 0 && text)
        std::snprintf(text, 500, "%s", " Outputs bang When Patcher Window is Loaded");
}

} // namespace

long loadbang_suspendcount() { return s_suspendcount; }

VEK_BEGIN_C

long loadbang_suspend(void)
{
    if (s_suspendcount == 0)
        loadbang_clearqueue();
    return ++s_suspendcount;
}

long loadbang_resume(void)
{
    if (s_suspendcount <= 0)
        return s_suspendcount = 0;
    if (--s_suspendcount == 0 && !g_loader_inlowload)
        loadbang_dequeue();
    return s_suspendcount;
}

void loadbang_queueobject(void *patcher)
{
    if (!patcher)
        return;
    loadbang_deleteobject(patcher);
    set_next(patcher, s_head);
    if (s_head)
        (*s_prev)[s_head] = patcher;
    (*s_prev)[patcher] = nullptr;
    s_head = patcher;
}

void loadbang_clearqueue(void)
{
    if (s_inpass)
        return;
    if (g_vek_debug)
        post("loadbang_clearqueue");
    s_head = nullptr;
    s_prev->clear();
}

void loadbang_deleteobject(void *patcher)
{
    auto it = s_prev->find(patcher);
    if (it != s_prev->end()) {
        void *prev = it->second, *after = next_of(patcher);
        s_prev->erase(it);
        if (prev)
            set_next(prev, after);
        else
            s_head = after;
        if (after)
            (*s_prev)[after] = prev;
    }
    s_links->erase(patcher);
}

void loadbang_dequeue(void)
{
    if (s_inpass)
        return;
    s_inpass = true;
    while (void *p = s_head) {
        eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x401, 0, p);
        parameters(p);
        walk(p, jpatcher_doloadbang_dequeue);
        eventcontext_end(ec);
        if (s_head == p)
            loadbang_deleteobject(p);   /* a head the walk did not reach */
    }
    s_inpass = false;
}

void loadbang_patcher(void *patcher)
{
    if (!s_nolbdisable && interface_CmdKeyDown() && interface_ShiftKeyDown()) {
        s_disabled = true;
        const char *text = str_tr("loadbang inhibited (due to cmd and shift keys down)");
        if (!vek_patcher_error_obtrusive(patcher, text, VEK_SYM("loadbang_disable_noshow")))
            vekcore_object_error_obtrusive((object *)patcher, "%s", text);
    }
    if (object_valid(patcher)) {
        parameters(patcher);
        walk(patcher, jpatcher_doloadbang);
    }
    s_disabled = false;
}

void jpatcher_doloadbang(void *patcher)
{
    if (object_valid(patcher))
        object_method(patcher, VEK_SYM("loadbang"));
}

void jpatcher_doloadbang_dequeue(void *patcher)
{
    loadbang_deleteobject(patcher);
    jpatcher_doloadbang(patcher);
}

long loadbang_disabled(void) { return s_disabled ? 1 : 0; }
void noloadbangdisable_set(long value) { s_nolbdisable = value != 0; }
long noloadbangdisable_get(void) { return s_nolbdisable; }

void loadbang_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("loadbang", (method)loadbang_new, nullptr, sizeof(loadbangbox), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, (method)loadbang_loadbang, "loadbang", 0);
        class_addmethod(c, (method)loadbang_bang, "bang", 0);
        class_addmethod(c, (method)loadbang_bang, "dblclick", ATOM_CANT, 0);
        class_addmethod(c, (method)loadbang_assist, "assist", ATOM_CANT, 0);
        if (object *m = class_getmethod_object(c, VEK_SYM("dblclick")))
            object_addattr_parse(m, "label", VEK_SYM("symbol"), 0, "Retrigger");
        class_register(VEK_SYM("box"), c);
        s_loadbangclass = c;
    });
}

VEK_END_C
