/* Drops onto boxes. A box takes a drag for its drag target (its object,
 * or what its "dragtarget" answers): an attribute or message name becomes
 * a connected message box, a colour sets one of the box's colour
 * attributes, and anything else is the target's own to accept. */
#include "ui/boxactions/boxactions.h"
#include "patcher/accessors.h"
#include "patcher/patcher_extensions.h"
#include "ui/drag/jdrag.h"
#include "ui/drag/jdrag_create.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/prototype.h"
#include "kernel/external.h"

#include <map>
#include <string>
#include <vector>

namespace {

/* The view a drop onto the box runs in, while it runs (main thread). */
std::map<_jbox *, object *> &drop_views()
{
    // Allocated on first use and never freed, so no destructor runs for it at exit.
    static auto *m = new std::map<_jbox *, object *>;
    return *m;
}

// Picks the lock state from the view of a running drop first, then the view passed in, and last
// the patcher itself. A view can therefore be locked while its patcher is not, and a caller with
// no view, such as get_droprole, still follows the view being dropped into. Answers 0 when there
// is neither a view nor a patcher.
long locked_in(_jbox *b, object *view)
{
    auto it = drop_views().find(b);
    object *v = it != drop_views().end() ? it->second : view;
    if (v)
        return object_attr_getchar(v, VEK_SYM("locked"));
    object *p = (object *)jbox_get_patcher(b);
    return p ? object_attr_getchar(p, VEK_SYM("locked")) : 0;
}

bool is_zepo(object *o) { return o && object_namespace(o) == VEK_SYM("zepo"); }

object *target_of(_jbox *b, long locked) { return (object *)jbox_get_dragtarget(b, locked); }

// Reads one setting of an attribute, such as its "style", "label" or "alias". Null means that the
// setting could not be read, is empty or is not a symbol, and callers take this as not set.
symbol *attr_setting_sym(void *o, symbol *name, const char *setting)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(o, name, gensym(setting), &ac, &av) == VEK_ERR_NONE && ac > 0 &&
        atom_gettype(av) == ATOM_SYM)
        s = atom_getsym(av);
    sysmem_freeptr(av);
    return s;
}

/* The index of the first name that is not an attribute of o, -1 when all are. */
long first_missing(object *o, long count, atom *names)
{
    if (o && is_zepo(o))
        return 0; /* no class reference information here: fails at its first name */
    // A null object lacks every name, so it fails at index 0; an empty list of names gives -1.
    for (long i = 0; i < count; i++)
        if (!o || !object_attr_get(o, atom_getsym(names + i)))
            return i;
    return -1;
}

const char *k_connect = "Connect a message box to this object";

// Offers a connected message box when all the names are attributes of the target, or else all are
// attributes of the box. Failing both, the first unmatched name may still be a message the target
// understands. At most one action is added to the drag.
long accept_names(_jbox *x, t_jdrag *drag, object *target)
{
    long count = 0;
    atom *names = nullptr;
    jdrag_attribute_getnames(drag, &count, &names);
    long answer = 0;
    long missing = first_missing(target, count, names);
    if (missing < 0) {
        // An empty list also counts as nothing missing, and must not be offered.
        if (count > 0)
            answer = jdrag_add(drag, (object *)x, VEK_SYM("drag_attr_connectmessage"), str_tr(k_connect), target) > 0;
    } else {
        if (target != (object *)x) {
            const long onbox = first_missing((object *)x, count, names);
            if (onbox < 0) {
                answer = jdrag_add(drag, (object *)x, VEK_SYM("drag_attr_connectmessage"), str_tr(k_connect), target) > 0;
                sysmem_freeptr(names);
                return answer;
            }
            // From here on the name tested is the one the box lacks. If the target lacks name 0
            // but the box has it and lacks name 1, name 1 is looked up as a message of the target.
            missing = onbox;
        }
        symbol *name = atom_getsym(names + missing);
        if (target && name != VEK_SYM("") && zgetfn(target, name))
            answer = jdrag_add(drag, (object *)x, VEK_SYM("drag_connectmessage"), str_tr(k_connect), target) > 0;
    }
    sysmem_freeptr(names);
    return answer;
}

// Offers one "Set ..." action for each visible colour attribute of the box, and answers 1 if at
// least one was added.
long accept_color(_jbox *x, t_jdrag *drag)
{
    object *item = jdrag_getobject(drag, 0);
    symbol *label = item ? object_attr_getsym(item, VEK_SYM("label")) : nullptr;
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    std::vector<symbol *> order(names, names + count);
    sysmem_freeptr(names);
    bool matched = false;
    if (label && label != VEK_SYM(""))
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] == label) {
                // Moves the attribute named like the dragged colour to the front, so it is offered
                // first if it qualifies. With bgcolor, color, textcolor and the label "textcolor",
                // the order becomes textcolor, color, bgcolor.
                std::swap(order[0], order[i]);
                matched = true;
                break;
            }
    // With no attribute of that name there is no obvious choice, so the drag is told to show its
    // menu.
    if (!matched)
        jdrag_setforcemenu(drag, 1);
    long offered = 0;
    for (symbol *name : order) {
        // Skips what is not a colour, what is hidden, and aliases, which would offer the same
        // attribute under a second name.
        if (attr_setting_sym(x, name, "style") != VEK_SYM("rgba") || object_attr_getinvisible(x, name) ||
            attr_setting_sym(x, name, "alias"))
            continue;
        symbol *shown = attr_setting_sym(x, name, "label");
        char text[JDRAG_PATH_MAX];
        jdrag_format(text, sizeof text, "Set %s", (shown && shown != VEK_SYM("") ? shown : name)->name);
        if (jdrag_add(drag, (object *)x, VEK_SYM("drag_applycolor"), text, name) > 0)
            offered++;
    }
    return offered > 0;
}

/* A prototype of the dragged name for the target's class. */
long accept_prototype(_jbox *x, t_jdrag *drag, object *target)
{
    symbol *name = jdrag_getitemsymbol(drag, 0);
    if (!target || !name || !prototype_getnamed(object_classname(target), name))
        return 0;
    char text[JDRAG_PATH_MAX];
    jdrag_format(text, sizeof text, "Apply the %s prototype to this object", name->name);
    jdrag_add(drag, (object *)x, VEK_SYM("drag_applyprototype"), text, (symbol *)target);
    return 1;
}

// In a locked view only the target's own "acceptsdrag_locked" decides. Unlocked, the drag's role
// picks the handler, and that handler's answer is final: a refused attribute, prototype or colour
// is not passed on to "acceptsdrag_unlocked", which gets only drags of other roles.
long box_acceptsdrag(_jbox *x, t_jdrag *drag, object *view)
{
    const long locked = locked_in(x, view);
    object *target = target_of(x, locked);
    if (locked)
        return target && zgetfn(target, VEK_SYM("acceptsdrag_locked"))
                   ? (long)(t_ptr_int)object_method(target, VEK_SYM("acceptsdrag_locked"), drag, view)
                   : 0;
    if (jdrag_matchdragrole(drag, VEK_SYM("attribute"), 0) || jdrag_matchdragrole(drag, VEK_SYM("message"), 0))
        return accept_names(x, drag, target);
    if (jdrag_matchdragrole(drag, VEK_SYM("prototype"), 0))
        return accept_prototype(x, drag, target);
    if (jdrag_matchdragrole(drag, VEK_SYM("color"), 0))
        return accept_color(x, drag);
    return target && zgetfn(target, VEK_SYM("acceptsdrag_unlocked"))
               ? (long)(t_ptr_int)object_method(target, VEK_SYM("acceptsdrag_unlocked"), drag, view)
               : 0;
}

// The flag stays set until box_dragexit or the end of box_dragdrop clears it; the redraw makes the
// change visible.
void box_dragenter(_jbox *x, t_jdrag *, object *, void *, void *, void *)
{
    x->b_draghover = 1;
    jbox_redraw(x);
}

void box_dragexit(_jbox *x, t_jdrag *, object *, void *)
{
    x->b_draghover = 0;
    jbox_redraw(x);
}

void box_dragmove(_jbox *, t_jdrag *, object *, void *, void *, void *, long *) {}

void box_dragdrop(_jbox *x, t_jdrag *drag, object *view, void *, void *px, void *py)
{
    // The drop action may delete the box, so the watcher has to exist before the action runs, and
    // x is not touched afterwards until it has been asked.
    object *watcher = objectdeletionwatcher_new(x);
    // Lets locked_in find this view while the action runs, even when it is called without one.
    drop_views()[x] = view;
    // The point arrives as whole numbers carried in pointers, and is turned back into doubles
    // here.
    jdrag_process_drop(drag, (object *)x, view, VEK_SYM("dropaction"), (double)(t_ptr_int)px, (double)(t_ptr_int)py);
    if (!watcher || !objectdeletionwatcher_wasobjectdeleted(watcher)) {
        x->b_draghover = 0;
        jbox_redraw(x);
    }
    // Uses the pointer only as a key, so this holds for a deleted box too. A leftover entry would
    // make later lock queries follow an old view.
    drop_views().erase(x);
    if (watcher)
        object_free(watcher);
}

/* Makes a box with make() inside one "insertobject" step and connects its
 * outlet 0 to the box's inlet 0. */
template <typename Make> void connect_new(_jbox *x, t_jdrag *drag, object *view, Make make)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jbox_get_controller(x);
    if (!c)
        return;
    // Making the box and connecting it share this transaction, which is ended even when make()
    // returns null. No path between here and the end may return early.
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("insertobject"));
    jdrag_setboxlocation(drag, x);
    if (_jbox *made = make()) {
        void *before = jpatchercontroller_getview(c);
        // The connection is made with the drop's view as the controller's view, and the earlier
        // one is put back right after.
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_connectobjects(c, made, 0, x, 0, nullptr);
        jpatchercontroller_setpatcherview(c, before);
    }
    jpatchercontroller_endtransaction(c);
}

// Has the patcher make the box by sending it the named message. Null, when there is no patcher or
// it lacks the message, makes connect_new skip the connection.
_jbox *patcher_drop(_jbox *x, const char *message, t_jdrag *drag, long index, object *view)
{
    object *p = (object *)jbox_get_patcher(x);
    if (!p || !zgetfn(p, gensym(message)))
        return nullptr;
    return (_jbox *)object_method(p, gensym(message), drag, (void *)(t_ptr_int)index, view);
}

// The kind of target chooses which message the patcher gets; the rest is the same for both.
void drag_attr_connectmessage(_jbox *x, t_jdrag *drag, void *index, object *view, object *target)
{
    const bool zepo = is_zepo(target);
    connect_new(x, drag, view, [&] {
        return patcher_drop(x, zepo ? "drag_zepo_attrset" : "drag_attr_attrui", drag, (long)(t_ptr_int)index, view);
    });
}

void drag_connectmessage(_jbox *x, t_jdrag *drag, void *index, object *view, void *)
{
    connect_new(x, drag, view, [&] { return patcher_drop(x, "drag_message", drag, (long)(t_ptr_int)index, view); });
}

// The argument count travels in a pointer-sized slot, as drag_jbox_connect shows when it passes
// (void *)1 for its single atom.
void drag_generic_connectmessage(_jbox *x, t_jdrag *drag, void *index, object *view, symbol *selector, void *argc,
                                 atom *argv)
{
    connect_new(x, drag, view, [&] {
        return jdrag_createmessage(drag, view, selector, (long)(t_ptr_int)argc, argv, (long)(t_ptr_int)index);
    });
}

// Sends the selector straight to the box's object, once for each dragged item, with the item's
// text as its only argument. No box is made and no transaction is opened; a null selector does
// nothing.
void drag_jbox_message(_jbox *x, t_jdrag *drag, void *, object *, symbol *selector)
{
    object *o = (object *)jbox_getobject(x);
    for (long i = 0; i < jdrag_itemcount(drag) && selector; i++) {
        atom a;
        atom_setsym(&a, gensym(jdrag_getitemstring(drag, i, 0, 0)));
        object_method_typed(o, selector, 1, &a, nullptr);
    }
}

/* One message box an item, all in one undoable step. */
void drag_jbox_connect(_jbox *x, t_jdrag *drag, void *index, object *view, symbol *selector)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jbox_get_controller(x);
    if (!c)
        return;
    // Encloses the transactions that connect_new opens for each item: three items run three inner
    // ones inside this one.
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("insertobject"));
    for (long i = 0; i < jdrag_itemcount(drag) && selector; i++) {
        atom a;
        atom_setsym(&a, gensym(jdrag_getitemstring(drag, i, 0, 0)));
        drag_generic_connectmessage(x, drag, index, view, selector, (void *)1, &a);
    }
    jpatchercontroller_endtransaction(c);
}

// The index says which dragged item names the prototype; without a controller or a name nothing
// happens.
void drag_applyprototype(_jbox *x, t_jdrag *drag, void *index, object *, void *)
{
    _jpatchercontroller *c = (_jpatchercontroller *)jbox_get_controller(x);
    if (symbol *name = jdrag_getitemsymbol(drag, (long)(t_ptr_int)index); c && name)
        jpatchercontroller_applyboxprototype(c, x, name, 0);
}

// Copies the dragged item's colour into the named attribute through the controller, rather than
// setting it on the box directly.
void drag_applycolor(_jbox *x, t_jdrag *drag, void *, object *, symbol *name)
{
    object *item = jdrag_getobject(drag, 0);
    _jpatchercontroller *c = (_jpatchercontroller *)jbox_get_controller(x);
    if (!item || !name || !c)
        return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(item, VEK_SYM("color"), &ac, &av) != VEK_ERR_NONE || ac < 1) {
        sysmem_freeptr(av);
        return;
    }
    // At most four components are kept, and they are copied so that the buffer can be freed at
    // once.
    std::vector<atom> value(av, av + std::min<long>(ac, 4));
    sysmem_freeptr(av);
    if (object_attr_getlong(item, VEK_SYM("dynamic_mode"))) {
        // A dynamic colour takes exactly six atoms: the components first, its name at index 4 and
        // its on state at index 5.
        value.resize(6);
        symbol *dn = object_attr_getsym(item, VEK_SYM("dynamic_name"));
        atom_setsym(&value[4], dn ? dn : VEK_SYM(""));
        atom_setlong(&value[5], object_attr_getlong(item, VEK_SYM("dynamic_on")));
    }
    // The arguments are the attribute name, a 0, the number of values, the values, and the box
    // last. A plain colour of four components makes 3 + 4 + 1 = 8 atoms, a dynamic one 3 + 6 + 1 =
    // 10.
    std::vector<atom> args(3);
    atom_setsym(&args[0], name);
    atom_setlong(&args[1], 0);
    atom_setlong(&args[2], (t_atom_long)value.size());
    args.insert(args.end(), value.begin(), value.end());
    atom target;
    atom_setobj(&target, x);
    args.push_back(target);
    jpatchercontroller_setattr_imp(c, VEK_SYM("setattr"), (long)args.size(), args.data());
}

// Joins the box's own role with those its object reports for the current lock state. Unlocked,
// "box" comes first, so an object with two roles gives three atoms; locked, only the object's
// roles are given. Passing no view to locked_in makes it use the view of a running drop, or else
// the patcher.
t_vek_err get_droprole(_jbox *x, void *, long *ac, atom **av)
{
    object *o = (object *)jbox_get_object(x);
    const bool locked = locked_in(x, nullptr) != 0;
    long vc = 0;
    atom *vv = nullptr;
    if (o)
        object_attr_getvalueof(o, locked ? VEK_SYM("droprole_locked") : VEK_SYM("droprole_unlocked"), &vc, &vv);
    const long n = vc + (locked ? 0 : 1);
    char alloc = 0;
    // Reached only when locked, as an unlocked box always has its own role. Nothing is allocated,
    // and the caller's atom pointer is left as it was.
    if (n == 0) {
        sysmem_freeptr(vv);
        *ac = 0;
        return VEK_ERR_NONE;
    }
    if (atom_alloc_array(n, ac, av, &alloc) != VEK_ERR_NONE) {
        sysmem_freeptr(vv);
        return VEK_ERR_GENERIC;
    }
    long k = 0;
    if (!locked)
        atom_setsym(*av + k++, VEK_SYM("box"));
    for (long i = 0; i < vc; i++)
        (*av)[k++] = vv[i];
    *ac = n;
    sysmem_freeptr(vv);
    return VEK_ERR_NONE;
}

// Adds the attribute and the handlers to the class it is given. The names in the table are the
// link to the rest: boxdrops_* sends "dragenter" and its like, and the accept functions name
// actions such as "drag_applycolor" in jdrag_add, so a name changed here must change there too.
void add_box_drops(vekclass *c)
{
    _attr *a = attribute_new("droprole", VEK_SYM("atom"), 0x302, (method)get_droprole, (method)attr_setter_refuse);
    class_addattr(c, a);
    atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, "droprole", "jboxattr", VEK_SYM("long"), 0, 1, &one);
    class_attr_addattr_atoms(c, "droprole", "invisible", VEK_SYM("long"), 0, 1, &one);
    if (_attr *attr = (_attr *)class_attr_get(c, VEK_SYM("droprole")))
        attr->flags |= 0x10000000;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"acceptsdrag", (method)box_acceptsdrag},
        {"dragenter", (method)box_dragenter},
        {"dragexit", (method)box_dragexit},
        {"dragmove", (method)box_dragmove},
        {"dragdrop", (method)box_dragdrop},
        {"drag_attr_connectmessage", (method)drag_attr_connectmessage},
        {"drag_connectmessage", (method)drag_connectmessage},
        {"drag_generic_connectmessage", (method)drag_generic_connectmessage},
        {"drag_jbox_message", (method)drag_jbox_message},
        {"drag_jbox_connect", (method)drag_jbox_connect},
        {"drag_applycolor", (method)drag_applycolor},
        {"drag_applyprototype", (method)drag_applyprototype},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
}

} // namespace

VEK_BEGIN_C

void vekboxactions_register(void)
{
    class_extend(&jbox_extensions, "ui/boxactions: add_box_drops", add_box_drops);
    class_extend(&newobj_extensions, "ui/boxactions: jnewobj_addstandardtransforms", jnewobj_addstandardtransforms);
}

// Forwards to whatever "acceptsdrag" the box's class has, box_acceptsdrag by default; a null box
// takes nothing.
long boxdrops_accepts(_jbox *box, t_jdrag *drag, object *view)
{
    return box ? (long)(t_ptr_int)object_method(box, VEK_SYM("acceptsdrag"), drag, view) : 0;
}

void boxdrops_enter(_jbox *box, t_jdrag *drag, object *view, double x, double y)
{
    if (box)
        object_method(box, VEK_SYM("dragenter"), drag, view, nullptr, (void *)(t_ptr_int)x, (void *)(t_ptr_int)y);
}

void boxdrops_exit(_jbox *box, t_jdrag *drag, object *view)
{
    if (box)
        object_method(box, VEK_SYM("dragexit"), drag, view, nullptr);
}

// The point is cut to whole numbers to fit the pointer arguments: 12.7 arrives in box_dragdrop as
// 12.
void boxdrops_drop(_jbox *box, t_jdrag *drag, object *view, double x, double y)
{
    if (box)
        object_method(box, VEK_SYM("dragdrop"), drag, view, nullptr, (void *)(t_ptr_int)x, (void *)(t_ptr_int)y);
}

VEK_END_C
