/* The basic processing of new boxes that the pastes need: bring them to the
 * front, keep them in the visible part of the view, select them, and record
 * the step that removes them (undo) and makes them again where they ended
 * up (redo), with "newobjects" and "removeobjects" as the records.
 *
 * These are weak: the box-editing layer's full processing (placement,
 * collision avoidance, automatic connection, load bangs) takes their place
 * when it is linked, and its "newobjects" and "removeobjects" are kept in
 * place of these, which are added only to a class that has none. */
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_records.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

std::vector<atom> logged_boxes(_jpatcher *p)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (jpatcher_getnewobjects(p, &n, &av) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            if (jpatcher_boxfromatom(p, av + i)) {
                atom a;
                atom_setobj(&a, jpatcher_boxfromatom(p, av + i));
                out.push_back(a);
            }
    sysmem_freeptr(av);
    return out;
}

bool replaying(_jpatchercontroller *x) { return jpatchercontroller_isreplaying(x) != 0; }

void select_only(void *view, std::vector<atom> &boxes)
{
    object_attr_setvalueof(view, VEK_SYM("selectedlines"), 0, nullptr);
    object_attr_setvalueof(view, VEK_SYM("selectedboxes"), (long)boxes.size(), boxes.data());
}

/* Moves boxes that lie wholly outside the visible canvas into it. */
void keep_visible(_jpatchercontroller *x, void *view, std::vector<atom> &boxes)
{
    _rect v = {0, 0, 0, 0}, s;
    object_method(view, VEK_SYM("getvisiblecanvasrect"), &v);
    if (v.width <= 0 || v.height <= 0 ||
        jpatcher_boxspan(x->patcher, view, (long)boxes.size(), boxes.data(), &s) != VEK_ERR_NONE)
        return;
    if (x->pasteoffset[0] > v.x + v.width - 50 || x->pasteoffset[1] > v.y + v.height - 50)
        x->pasteoffset[0] = x->pasteoffset[1] = 15;
    bool apart = s.x > v.x + v.width || s.y > v.y + v.height || s.x + s.width < v.x || s.y + s.height < v.y;
    if (!apart)
        return;
    double dx = x->pasteoffset[0] + v.x - s.x, dy = x->pasteoffset[1] + v.y - s.y;
    for (atom &a : boxes) {
        _jbox *b = (_jbox *)atom_getobj(&a);
        _rect r;
        jbox_get_patching_rect(b, &r);
        r.x += dx, r.y += dy;
        jbox_set_patching_rect(b, &r);
    }
}

/* Where each re-made box goes in the drawing order: before the first box
 * after it that is not re-made with it (null: in front). One walk from the
 * front of the patcher's list finds them all. */
std::unordered_map<symbol *, _jbox *> order_anchors(_jpatcher *p, const std::vector<atom> &boxes)
{
    std::unordered_set<void *> remade;
    for (const atom &a : boxes)
        remade.insert(atom_getobj(&a));
    std::vector<_jbox *> all;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
        all.push_back((_jbox *)b);
    std::unordered_map<symbol *, _jbox *> anchors;
    _jbox *outside = nullptr;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (remade.count(*it))
            anchors[jbox_get_id(*it)] = outside;
        else
            outside = *it;
    }
    return anchors;
}

void put_order(_dictionary *record, const std::unordered_map<symbol *, _jbox *> &anchors)
{
    object *d = nullptr;
    symbol *id = nullptr;
    if (dictionary_getdictionary(record, VEK_SYM("box"), &d) || !d ||
        dictionary_getsym((_dictionary *)d, VEK_SYM("id"), &id) || !id)
        return;
    auto it = anchors.find(id);
    if (it != anchors.end() && it->second)
        dictionary_appendsym((_dictionary *)d, VEK_SYM("orderbefore"), jbox_get_id(it->second));
    else
        dictionary_appendlong((_dictionary *)d, VEK_SYM("orderfront"), 1);
}

/* "newobjects" [flags, {"box": ...}...] making the boxes as they are now,
 * then "newlines" of every cord touching them. */
void record_remake(_jpatchercontroller *x, long which, t_atom_long flags, std::vector<atom> &boxes)
{
    _dictionary *d = dictionary_new();
    jpatcher_appendboxestodictionary(x->patcher, d, (long)boxes.size(), boxes.data());
    long n = 0;
    atom *records = nullptr;
    dictionary_getatoms(d, VEK_SYM("boxes"), &n, &records);
    std::vector<atom> av(1 + (size_t)n);
    atom_setlong(&av[0], flags);
    std::unordered_map<symbol *, _jbox *> anchors = order_anchors(x->patcher, boxes);
    for (long i = 0; i < n; i++) {
        av[1 + i] = records[i];
        if (atomisdictionary(records + i))
            put_order((_dictionary *)records[i].a_w.w_obj, anchors);
    }
    long ncords = 0;
    atom *cords = nullptr;
    jpatcher_getsemiconnectedlines(x->patcher, (long)boxes.size(), boxes.data(), &ncords, &cords);
    if (which == UNDOABLE_DO) {
        jpatchercontroller_record(x, which, VEK_SYM("newobjects"), (long)av.size(), av.data());
        jpatchercontroller_savelines(x, which, ncords, cords);
    } else {
        jpatchercontroller_savelines(x, which, ncords, cords);
        jpatchercontroller_record(x, which, VEK_SYM("newobjects"), (long)av.size(), av.data());
    }
    sysmem_freeptr(cords);
    object_free(d);
}

long newobjects_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return -1;
    bool recording = !replaying(x);
    if (recording)
        jpatchercontroller_begintransaction_localized(x, argc > 2 ? VEK_SYM("insertobjects")
                                                                  : VEK_SYM("insertobject"));
    jpatcher_beginlognewobjects(x->patcher);
    for (long i = 1; i < argc; i++)
        if (atomisdictionary(argv + i))
            newobject_fromdictionary(x->patcher, (_dictionary *)argv[i].a_w.w_obj);
    jpatchercontroller_processnewobjects(x, x->view, atom_getlong(argv));
    jpatcher_endlognewobjects(x->patcher);
    if (recording)
        jpatchercontroller_endtransaction(x);
    return 0;
}

long removeobjects_imp(_jpatchercontroller *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return -1;
    if (atom_gettype(argv) == ATOM_LONG)
        argc--, argv++;
    std::vector<atom> boxes;
    for (long i = 0; i < argc; i++)
        if (_jbox *b = (_jbox *)jpatchercontroller_resolve(x, argv + i)) {
            atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    bool recording = !replaying(x);
    if (recording) {
        jpatchercontroller_begintransaction_localized(x, boxes.size() < 2 ? VEK_SYM("removeobject")
                                                                          : VEK_SYM("removeobjects"));
        jpatchercontroller_record(x, UNDOABLE_DO, VEK_SYM("removeobjects"), (long)boxes.size(), boxes.data());
        record_remake(x, UNDOABLE_UNDO, NEWOBJ_SELECT, boxes);
    }
    long result = boxes.empty() ? 0 : (long)jpatcher_remove(x->patcher, VEK_SYM("remove"), (long)boxes.size(),
                                                              boxes.data());
    if (recording)
        jpatchercontroller_endtransaction(x);
    return result;
}

} // namespace

VEK_BEGIN_C

__attribute__((weak)) long jpatchercontroller_processnewobjects(_jpatchercontroller *x, void *view, t_atom_long flags)
{
    std::vector<atom> boxes = logged_boxes(x->patcher);
    if (boxes.empty())
        return -1;
    bool live = view && object_valid(view);
    if (live && (flags & NEWOBJ_SELECT) && !object_attr_getlong(view, VEK_SYM("locked")))
        select_only(view, boxes);
    if ((flags & NEWOBJ_TOFRONT) && !replaying(x))
        for (atom &a : boxes)
            jbox_bringtofront((_jbox *)atom_getobj(&a));
    if (live && (flags & NEWOBJ_INTOVIEW))
        keep_visible(x, view, boxes);
    if (x->transaction && !(flags & NEWOBJ_NORECORD)) {
        jpatchercontroller_record(x, UNDOABLE_UNDO, VEK_SYM("removeobjects"), (long)boxes.size(), boxes.data());
        record_remake(x, UNDOABLE_DO, flags & ~(t_atom_long)NEWOBJ_TOOFFSET, boxes);
    }
    return -1;
}

void jpatchercontroller_addbasicnewobjects(vekclass *c)
{
    if (!class_method(c, VEK_SYM("newobjects")))
        class_addmethod(c, (method)newobjects_imp, "newobjects", ATOM_GIMME, 0);
    if (!class_method(c, VEK_SYM("removeobjects")))
        class_addmethod(c, (method)removeobjects_imp, "removeobjects", ATOM_GIMME, 0);
}

VEK_END_C
