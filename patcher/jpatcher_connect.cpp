/* Connecting boxes in a patcher: "connect", "disconnect", "sendpatchline",
 * "newpatchline", replacing boxes while keeping their cords, keeping and
 * restoring cords across a swap, dropping the cords of an inlet or outlet
 * that goes away, and finding the inlet or outlet nearest to a point.
 *
 * Cords are always made through the patch-cord class, so every rule of a
 * cord (range checks, the outlet's sending order, notification) applies
 * the same whichever way a connection is asked for. A kept cord is its
 * saved record, so it comes back by box id against whatever box then has
 * that id. */
#include "patcher/attrdefaults.h"
#include "patcher/patcher_private.h"

#include <vector>

namespace {


// Read by the disconnect and sendpatchline handlers, which return an error while the flag is
// non-zero, before any cord is looked up.
bool tracer_holds() { return g_msg_debug_intraceloop != 0; }

/* A box named by an object atom, or by its index in the box list (0 the
 * most recently added). */
_jbox *box_or_index(_jpatcher *x, const atom *a)
{
    // An object atom goes through a lookup, because it may carry something other than the box
    // itself.
    if (a->a_type == ATOM_OBJ)
        return jpatcher_getjboxfromobj(x, a->a_w.w_obj);
    if (a->a_type == ATOM_LONG)
        return (_jbox *)linklist_getindex(x->p_boxes, (long)a->a_w.w_long);
    // An atom of another type, such as a symbol or a float, names no box; jpatcher_connect reports
    // the null as invalid arguments.
    return nullptr;
}

/* What "linefromobjects" looks for. */
struct objectpair {
    // Compared with jbox_getobject of a cord's two ends, so these are the objects held by the
    // boxes and not the boxes.
    void *src, *dst;
    long outletnum;
};

/* The first cord with exactly these boxes and numbers. */
_jpatchline *find_cord(_jpatcher *x, long argc, atom *argv)
{
    // The callback reads argv[0] to argv[3] without knowing the count, so a shorter list has to be
    // turned away here.
    if (argc < 4)
        return nullptr;
    void *found = nullptr;
    linklist_findfirst(x->p_lines, &found, (linklist_test_fn)jpatcher_findline, argv);
    return (_jpatchline *)found;
}

/* Saved records of the cords touching a box, as {"patchline": ...} atoms. */
std::vector<atom> cords_as_dictionaries(_jpatcher *x, _jbox *box)
{
    std::vector<atom> out;
    atom b;
    // The lookup takes a list of box atoms, so a single box is passed as a list of one.
    atom_setobj(&b, box);
    long n = 0;
    atom *lines = nullptr;
    if (jpatcher_getsemiconnectedlines(x, 1, &b, &n, &lines) != VEK_ERR_NONE || n == 0)
        return out;
    for (long i = 0; i < n; i++) {
        _dictionary *record = dictionary_new();
        // A cord that cannot be saved is dropped and the rest go on, so the result can hold fewer
        // entries than n.
        if (jpatchline_appendtodictionary((_jpatchline *)atom_getobj(lines + i), record) != VEK_ERR_NONE) {
            object_free(record);
            continue;
        }
        // The extra "patchline" level is the form jpatcher_newpatchline reads, which lets
        // jpatcher_restorelines hand these atoms straight back. Once inside the wrapper the record
        // is no longer freed separately.
        _dictionary *wrap = dictionary_new();
        dictionary_appenddictionary(wrap, VEK_SYM("patchline"), (object *)record);
        atom a;
        atom_setobj(&a, wrap);
        out.push_back(a);
    }
    // Frees just the array of atoms; the cords it points to still belong to the patcher.
    sysmem_freeptr(lines);
    return out;
}

// Frees the dictionaries behind the atoms as well as the atoms. The validity test skips null or
// already freed objects, and clearing the list leaves no stale pointers behind.
void free_atoms(std::vector<atom> &v)
{
    for (atom &a : v)
        if (object_valid(atom_getobj(&a)))
            object_free(atom_getobj(&a));
    v.clear();
}

// When the key is absent r is not touched, so a caller that starts from zeros can read a zero size
// as "no size given".
bool rect_of(_dictionary *d, const char *key, _rect *r)
{
    return dictionary_hasentry(d, gensym(key)) && dictionary_gettrect(d, gensym(key), r) == VEK_ERR_NONE;
}

void put_rect(_dictionary *d, const char *key, double x, double y, double w, double h)
{
    _rect r = {x, y, w, h};
    dictionary_appendtrect(d, gensym(key), &r);
}

void put_pt(_dictionary *d, const char *key, double x, double y)
{
    _pt p = {x, y};
    dictionary_appendtpt(d, gensym(key), &p);
}

// With nonempty set, a null or empty value on the old box is skipped, so it does not overwrite a
// value the record already has. Otherwise the attribute is copied whatever it holds.
void copy_attr_if(_dictionary *d, void *box, const char *name, bool nonempty)
{
    symbol *s = gensym(name);
    if (nonempty) {
        symbol *v = object_attr_getsym(box, s);
        if (!v || v == VEK_SYM(""))
            return;
    }
    dictionary_appendattribute(d, s, s, box);
}

} // namespace

VEK_BEGIN_C

long jpatcher_findline(_jpatchline *line, atom *argv)
{
    if (!line || !argv)
        return 0;
    // All four parts must agree: {A, 0, B, 1} matches the cord from outlet 0 of A to inlet 1 of B,
    // but not one to inlet 0 of B. The ends are compared as box pointers, without the lookup by
    // index that jpatcher_connect allows.
    return line->l_box1 == (void *)atom_getobj(argv) && jpatchline_outletnum(line) == atom_getlong(argv + 1) &&
                   line->l_box2 == (void *)atom_getobj(argv + 2) && jpatchline_inletnum(line) == atom_getlong(argv + 3)
               ? 1
               : 0;
}

t_vek_err jpatcher_connectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum, long,
                              long colorindex, long hidden)
{
    _jpatchline *line = jpatcher_doconnectobj(x, box1, outletnum, box2, inletnum);
    if (!line)
        return VEK_ERR_GENERIC;
    // The index counts from 1 so that 0 can mean "leave the colour alone": 1 picks entry 0 of the
    // box colours, 3 picks entry 2.
    if (colorindex) {
        _jrgba c;
        set_jrgba_from_boxcolor_index(colorindex - 1, &c);
        jpatchline_set_color(line, &c);
    }
    if (hidden)
        jpatchline_set_hidden(line, 1);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_connectobj_withlineformat(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum,
                                             _dictionary *format)
{
    _jpatchline *line = jpatcher_doconnectobj(x, box1, outletnum, box2, inletnum);
    if (!line)
        return VEK_ERR_GENERIC;
    // Formatting needs an existing cord, so it comes second; a refused connection returns before
    // the format is looked at.
    jpatchline_applyformatting(line, format);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_connect(_jpatcher *x, symbol *, long argc, atom *argv)
{
    // Each argument read is guarded by the count, so a short message ends in the error below and
    // not in a read past the list.
    _jbox *src = argc >= 4 ? box_or_index(x, argv) : nullptr;
    _jbox *dst = argc >= 4 ? box_or_index(x, argv + 2) : nullptr;
    bool numbers = argc >= 4 && argv[1].a_type == ATOM_LONG && argv[3].a_type == ATOM_LONG;
    if (!src || !dst || !numbers) {
        error("%s", "patcher: connect: invalid arguments");
        return VEK_ERR_GENERIC;
    }
    long outletnum = (long)argv[1].a_w.w_long, inletnum = (long)argv[3].a_w.w_long;
    // A fifth integer carries colour and visibility together: 3 gives colour index 3, 0 a plain
    // cord, and any negative number a hidden cord in the default colour. On this path
    // p_hiddencreation is not consulted.
    if (argc >= 5 && argv[4].a_type == ATOM_LONG) {
        long c = (long)argv[4].a_w.w_long;
        return c >= 0 ? jpatcher_connectobj(x, src, outletnum, dst, inletnum, 0, c, 0)
                      : jpatcher_connectobj(x, src, outletnum, dst, inletnum, 0, 0, 1);
    }
    _jpatchline *line = jpatcher_doconnectobj(x, src, outletnum, dst, inletnum);
    if (!line)
        return VEK_ERR_GENERIC;
    // Reached only without a fifth integer, so an explicit request takes precedence over the
    // patcher's own setting.
    if (x->p_hiddencreation)
        jpatchline_set_hidden(line, 1);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_disconnect(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (tracer_holds())
        return VEK_ERR_GENERIC;
    _jpatchline *line = find_cord(x, argc, argv);
    if (!line)
        return VEK_ERR_GENERIC;
    // Freeing the cord is the whole disconnection; there is no separate unlinking step here.
    object_free(line);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_sendpatchline(_jpatcher *x, symbol *, long argc, atom *argv)
{
    // The first four atoms name the cord, the fifth is the message and the rest are its arguments,
    // so a list of seven atoms sends two arguments.
    if (tracer_holds() || argc < 5 || argv[4].a_type != ATOM_SYM)
        return VEK_ERR_GENERIC;
    _jpatchline *line = find_cord(x, argc, argv);
    if (!line)
        return VEK_ERR_GENERIC;
    // The outcome of the message is not passed on: success from this handler means that the cord
    // was found.
    object_method_typed(line, argv[4].a_w.w_sym, argc - 5, argv + 5, nullptr);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_newpatchline(_jpatcher *x, symbol *, long argc, atom *argv, atom *result)
{
    void *line = nullptr;
    object *record = nullptr;
    if (argc >= 1 && atomisdictionary(argv) &&
        dictionary_getdictionary((_dictionary *)argv[0].a_w.w_obj, VEK_SYM("patchline"), &record) == VEK_ERR_NONE &&
        record) {
        // The cord's constructor is given the owning patcher first and the saved record second.
        atom av[2];
        atom_setobj(av, x);
        atom_setobj(av + 1, record);
        line = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatchline"), 2, av);
    }
    // Written on failure too, as a null object. The return code is the same either way, so a
    // caller that needs to know whether a cord was made must look at the result atom.
    if (result)
        atom_setobj(result, line);
    return VEK_ERR_NONE;
}

// The inlet takes no part in the match. If one outlet feeds two inlets of the same object, the
// first such cord in the list is returned.
void *jpatcher_linefromobjects(_jpatcher *x, void *src, void *dst, long outletnum)
{
    objectpair k = {src, dst, outletnum};
    void *found = nullptr;
    linklist_findfirst(x->p_lines, &found, (linklist_test_fn)jpatcher_linefromobjects_cb, &k);
    return found;
}

long jpatcher_linefromobjects_cb(_jpatchline *line, void *key)
{
    objectpair *k = (objectpair *)key;
    // Both ends are tested for null before their objects are asked for, since the comparison looks
    // inside the boxes.
    return line && line->l_box1 && line->l_box2 && jbox_getobject(line->l_box1) == k->src &&
                   jbox_getobject(line->l_box2) == k->dst && jpatchline_outletnum(line) == k->outletnum
               ? 1
               : 0;
}

t_vek_err jpatcher_baglines(_jpatcher *x, _jbox *box, long *count, atom **dictionaries)
{
    if (!count || !dictionaries)
        return VEK_ERR_GENERIC;
    *count = 0;
    *dictionaries = nullptr;
    // The outputs are already cleared at this point, so a caller that gets an error sees a count
    // of 0 and a null array.
    if (!patcher_is(x) || !box)
        return VEK_ERR_GENERIC;
    std::vector<atom> kept = cords_as_dictionaries(x, box);
    // A box without cords is a success with a null array, which jpatcher_restorelines accepts.
    if (kept.empty())
        return VEK_ERR_NONE;
    *dictionaries = (atom *)sysmem_newptr((long)kept.size() * (long)sizeof(atom));
    if (!*dictionaries) {
        free_atoms(kept);
        return VEK_ERR_OUT_OF_MEMORY;
    }
    // Copying the atoms hands the dictionaries to the caller, who then owns both them and the
    // array. The local vector gives up only its own storage when it goes out of scope.
    for (size_t i = 0; i < kept.size(); i++)
        (*dictionaries)[i] = kept[i];
    *count = (long)kept.size();
    return VEK_ERR_NONE;
}

void jpatcher_restorelines(_jpatcher *x, long count, atom *dictionaries)
{
    // Results are ignored, so one cord that cannot be made again does not stop the others. This
    // loop does not free the dictionaries or the array.
    for (long i = 0; i < count && dictionaries; i++) {
        atom result;
        atom_setobj(&result, nullptr);
        jpatcher_newpatchline(x, VEK_SYM("newpatchline"), 1, dictionaries + i, &result);
    }
}

long jpatcher_freelineifattached(_jpatchline *line, atom *record)
{
    // The record is the inlet or outlet itself, compared by address with both ends of the cord.
    // The return value is 0 whether or not the cord was freed, and the line pointer must not be
    // used afterwards.
    void *r = atom_getobj(record);
    if (line && r && ((void *)line->l_ob.l_inlet == r || (void *)line->l_ob.l_outlet == r))
        object_free(line);
    return 0;
}

void jpatcher_freelinesconnectedto(_jpatcher *x, _jbox *box, long freeit, void *record)
{
    if (!patcher_is(x) || !record)
        return;
    atom r;
    atom_setobj(&r, record);
    // Cords hold pointers to their inlet and outlet, so they have to go before the record is
    // deleted below. The callback may free the line it is handed, which the traversal has to
    // tolerate.
    jpatcher_applytolines(x, [](_jpatchline *line, void *arg) { jpatcher_freelineifattached(line, (atom *)arg); }, &r);
    if (!freeit)
        return;
    // Whatever is not an inlet is deleted as an outlet, so the record must be one of the two.
    if (inlet_isinlet(record))
        inlet_delete((inlet *)record);
    else
        outlet_delete((outlet *)record);
    if (!box)
        return;
    // The box's inlets and outlets are brought up to date first, because the surviving cords are
    // then updated against them; notification and redrawing follow once both agree.
    jbox_io(box);
    jpatcher_applytolines(x, (void (*)(_jpatchline *, void *))jpatchline_updateifconnected, box);
    jpatcher_boxnotify(x, box, VEK_SYM("inletoutlet"));
    jbox_redraw(box);
}

t_vek_err jpatcher_replace(_jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!patcher_is(x) || argc < 2 || !atomisdictionary(argv))
        return VEK_ERR_GENERIC;
    _dictionary *pd = (_dictionary *)argv[0].a_w.w_obj;
    // Accepts either a whole {"patcher": ...} dictionary or its contents directly.
    object *inner = nullptr;
    if (dictionary_getdictionary(pd, VEK_SYM("patcher"), &inner) == VEK_ERR_NONE && inner)
        pd = (_dictionary *)inner;
    long n = 0;
    atom *boxes = nullptr;
    object *boxrecord = nullptr;
    if (dictionary_getatoms(pd, VEK_SYM("boxes"), &n, &boxes) != VEK_ERR_NONE || n < 1 || !atomisdictionary(boxes) ||
        dictionary_getdictionary((_dictionary *)boxes[0].a_w.w_obj, VEK_SYM("box"), &boxrecord) != VEK_ERR_NONE ||
        !boxrecord)
        return VEK_ERR_GENERIC;
    // This first box record is edited in place and pasted again for each old box, so the caller's
    // dictionary is changed.
    _dictionary *B = (_dictionary *)boxrecord;
    long first = 1;
    bool keep = false;
    // An integer in second place is the keep flag and not a box: in (dictionary, 1, A, B) the
    // boxes start at position 2, in (dictionary, A, B) at position 1.
    if (argc > 1 && argv[1].a_type == ATOM_LONG) {
        keep = argv[1].a_w.w_long != 0;
        first = 2;
    }
    _rect pr = {0, 0, 0, 0}, qr = {0, 0, 0, 0};
    rect_of(B, "patching_rect", &pr);
    // Without a usable presentation size the patching size stands in for it.
    if (!rect_of(B, "presentation_rect", &qr) || qr.width == 0 || qr.height == 0)
        qr = pr;
    for (long i = first; i < argc; i++) {
        _jbox *old = jpatcher_boxfromatom(x, argv + i);
        if (!old)
            continue;
        // Cords, rectangles, neighbour, id and attributes are all read while the old box still
        // exists; nothing may be taken from it after the removal below.
        std::vector<atom> cords = cords_as_dictionaries(x, old);
        _rect opr = jbox_patchingrect(old), oqr = jbox_rarefields(old).presentation_rect;
        bool inpresentation = old->b_presentation;
        _jbox *next = (_jbox *)jbox_get_nextobject(old);
        // Reusing the id is what lets the saved cords find the new box.
        dictionary_appendsym(B, VEK_SYM("id"), jbox_id(old));
        if (jbox_varname(old) != VEK_SYM(""))
            dictionary_appendsym(B, VEK_SYM("varname"), jbox_varname(old));
        if (keep) {
            copy_attr_if(B, old, "annotation", true);
            copy_attr_if(B, old, "hint", true);
            for (const char *k : {"background", "hidden", "ignoreclick"})
                copy_attr_if(B, old, k, false);
        }
        dictionary_deleteentry(B, VEK_SYM("patching_rect"));
        dictionary_deleteentry(B, VEK_SYM("patching_position"));
        // The place comes from the old box and the size from the record: an old box at (100, 40)
        // and a record of 128 by 64 give (100, 40, 128, 64). With no size in the record, just the
        // position is written.
        if (pr.width != 0 && pr.height != 0)
            put_rect(B, "patching_rect", opr.x, opr.y, pr.width, pr.height);
        else
            put_pt(B, "patching_position", opr.x, opr.y);
        dictionary_deleteentry(B, VEK_SYM("presentation_rect"));
        dictionary_deleteentry(B, VEK_SYM("presentation_position"));
        if (inpresentation) {
            if (qr.width != 0 && qr.height != 0)
                put_rect(B, "presentation_rect", oqr.x, oqr.y, qr.width, qr.height);
            else
                put_pt(B, "presentation_position", oqr.x, oqr.y);
            dictionary_appendlong(B, VEK_SYM("presentation"), 1);
        } else
            dictionary_deleteentry(B, VEK_SYM("presentation"));
        dictionary_deleteentry(B, VEK_SYM("orderbefore"));
        dictionary_deleteentry(B, VEK_SYM("orderfront"));
        // Names the neighbour to be placed before, which keeps the stacking order; with no
        // neighbour to name, the new box is asked to go to the front.
        if (next && next->b_idkey)
            dictionary_appendsym(B, VEK_SYM("orderbefore"), jbox_id(next));
        else
            dictionary_appendlong(B, VEK_SYM("orderfront"), 1);
        void *hub = nullptr;
        long index = 0;
        // The hub matters only when the old box holds a subpatcher. Its two messages must enclose
        // the removal, one before and one after.
        bool holdssub = object_subpatcher(jbox_getobject(old), &index, nullptr) != nullptr;
        if (holdssub)
            hub = jpatcher_gethub(jpatcher_get_toppatcher(x));
        if (hub)
            object_method(hub, VEK_SYM("logdeletions"));
        atom oa;
        atom_setobj(&oa, old);
        jpatcher_remove(x, VEK_SYM("remove"), 1, &oa);
        if (hub)
            object_method(hub, VEK_SYM("prunedeletions"));
        if (!cords.empty())
            dictionary_appendatoms(pd, VEK_SYM("lines"), (long)cords.size(), cords.data());
        jpatcher_pastefromdictionary(x, pd);
        // Frees the saved cords and keeps them from being pasted again with the next box in the
        // list.
        dictionary_deleteentry(pd, VEK_SYM("lines"));
        cords.clear(); /* owned by the "lines" entry, freed with it */
    }
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_nearestconnectableio(_jpatcher *x, void *view, _jbox *from, long fromindex, long outlets,
                                        long inlets, double px, double py, long count, atom *boxes, _jbox **box,
                                        long *index, long *kind)
{
    if (box)
        *box = nullptr;
    if (index)
        *index = -1;
    if (kind)
        *kind = -1;
    if (!patcher_is(x) || !boxes)
        return VEK_ERR_GENERIC;
    // Distances are compared squared, so this start value limits the search to points less than
    // 100000 units away.
    double best = 1e10;
    for (long i = 0; i < count; i++) {
        _jbox *b = jpatcher_boxfromatom(x, boxes + i);
        if (!b || b == from)
            continue;
        _rect at;
        if (jbox_get_rect_for_view(b, view, &at) != VEK_ERR_NONE)
            continue;
        // Outlets are tried before inlets. As only a strictly smaller distance wins, a tie goes to
        // the outlet, or to the box listed earlier.
        for (int pass = 0; pass < 2; pass++) {
            bool isoutlet = pass == 0;
            if ((isoutlet && !outlets) || (!isoutlet && !inlets))
                continue;
            long n = isoutlet ? jbox_numoutlets(b) : jbox_numinlets(b);
            for (long k = 0; k < n; k++) {
                // The arguments run destination box, source box, outlet, inlet, so the two boxes
                // trade places between passes. fromindex is therefore an inlet of the starting box
                // when outlets are sought, and an outlet when inlets are sought.
                if (from && !(isoutlet ? jbox_outletcanconnecttoinlet(from, b, k, fromindex)
                                       : jbox_outletcanconnecttoinlet(b, from, fromindex, k)))
                    continue;
                _rect r;
                if (jbox_ioplacement(b, view, k, &r, nullptr, isoutlet) != VEK_ERR_NONE)
                    continue;
                // The placement is relative to the box, so its corner is added before measuring to
                // the centre. With a box at (100, 50), an 8 by 2 inlet at its corner and the point
                // (107, 55), the offsets are -3 and -4 and d is 25.
                double cx = at.x + r.x + r.width / 2 - px, cy = at.y + r.y + r.height / 2 - py;
                double d = cx * cx + cy * cy;
                if (d < best) {
                    best = d;
                    if (box)
                        *box = b;
                    if (index)
                        *index = k;
                    if (kind)
                        *kind = isoutlet ? 0 : 1;
                }
            }
        }
    }
    // Finding nothing is not an error; callers recognise it by the null box and the index of -1.
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_nearestinlet(_jpatcher *x, void *view, long count, atom *boxes, _jbox **box, long *index,
                                double px, double py)
{
    // A null starting box turns off the connection test, so every inlet that has a placement in
    // the view competes and the -1 is never used.
    return jpatcher_nearestconnectableio(x, view, nullptr, -1, 0, 1, px, py, count, boxes, box, index, nullptr);
}

t_vek_err jpatcher_nearestoutlet(_jpatcher *x, void *view, long count, atom *boxes, _jbox **box, long *index,
                                 double px, double py)
{
    return jpatcher_nearestconnectableio(x, view, nullptr, -1, 1, 0, px, py, count, boxes, box, index, nullptr);
}

long jclipboard_datatypes(void)
{
    void *clip = object_new_typed(VEK_SYM("nobox"), VEK_SYM("clipboard"), 0, nullptr);
    if (!clip)
        return 0;
    // The mask must be fetched before the temporary clipboard object is freed. The method result
    // is pointer sized, hence the cast through an integer of that width.
    const long types = (long)(t_ptr_int)object_method(clip, VEK_SYM("datatypes"));
    object_free(clip);
    return types;
}

VEK_END_C

void jpatcher_connect_messages(vekclass *c)
{
    // Registered with a reply so that the new cord can reach the sender through the result atom.
    // The ATOM_CANT entries below take plain C arguments and are meant for calls from code, not
    // for typed messages.
    class_addmethod(c, (method)jpatcher_newpatchline, "newpatchline", ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)jpatcher_connect, "connect", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_disconnect, "disconnect", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_sendpatchline, "sendpatchline", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_replace, "replace", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_linefromobjects, "linefromobjects", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_baglines, "baglines", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_restorelines, "restorelines", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_freelinesconnectedto, "freelinesconnectedto", ATOM_CANT, 0);
}
