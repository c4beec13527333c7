/* Object lists: the set of objects an inspector shows at once (boxes of a
 * selection, their objects, or a patcher), with the questions the
 * inspector asks of them as a whole and the edits it makes to all of them.
 * A list owns its item array but never its items; every operation reads
 * the items as they are when it runs. */
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"
#include "kernel/appinterfaces.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Holds object pointers in a fixed-length array and answers or edits for the whole set in one
// call. The constructors share alloc_list, and is_list guards the entry points, so a null or
// foreign pointer mostly behaves as an empty list. Edits, notices and style questions walk a copy
// from items_of, so an item's reaction may shrink the list without upsetting the loop. Attribute
// changes take one of two routes: item by item through set_one, or the whole array at once through
// a controller in objectlist_setattr.
struct _objectlist {
    object ob;
    t_atom_long count;
    object **items; /* owned array, null when the count is 0 */
};


namespace {

vekclass *s_class;


// Serves as the class's free method and is also called by objectlist_remove on a list that lives
// on. It therefore has to leave a valid empty list behind: null array, count 0.
void objectlist_destroy(_objectlist *x)
{
    sysmem_freeptr(x->items);
    x->items = nullptr;
    x->count = 0;
}

void initclass()
{
    // The class is made with the first list, and call_once keeps two threads from creating it
    // twice.
    static std::once_flag once;
    std::call_once(once, [] {
        s_class = class_new("objectlist", nullptr, (method)objectlist_destroy, sizeof(_objectlist), nullptr,
                            ATOM_NOTHING, 0);
    });
}

_objectlist *alloc_list(long count)
{
    initclass();
    _objectlist *x = (_objectlist *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // A negative count is treated as 0, and then no array is made. The array is cleared, so slots
    // the caller does not fill read as null.
    x->count = count > 0 ? count : 0;
    x->items = x->count ? (object **)sysmem_newptrclear(sizeof(object *) * x->count) : nullptr;
    return x;
}

bool is_list(_objectlist *x) { return x && object_class(x) == s_class; }

std::vector<object *> items_of(_objectlist *x)
{
    // Gives an empty vector for null, for an object of another class and for an empty list, so
    // callers can loop over the result without further tests.
    if (!is_list(x) || !x->items)
        return {};
    return std::vector<object *>(x->items, x->items + x->count);
}

/* Sets an attribute of one item as an edit of its top patcher. */
void set_one(object *item, symbol *name, long argc, atom *argv)
{
    // The context is opened on the item's top patcher and must be closed on each path out, so an
    // early return may not be added between begin and end.
    eventcontext *ec = eventcontext_begin(0, 0, 0, object_top_patcher(item));
    // A patcher's attributes are set through its own controller; other items take the value
    // directly.
    if (patcher_is(item))
        jpatchercontroller_setpatcherattr_of((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)item), item,
                                             name, argc, argv);
    else
        object_attr_setvalueof(item, name, argc, argv);
    eventcontext_end(ec);
}

long has_style(void *o) { return interface_object_hasstyle(o); }

// The caller receives the array and has to free it with sysmem_freeptr. With no names the answer
// is 0 and null, with nothing to free.
void answer_names(const std::vector<symbol *> &kept, long *count, symbol ***names)
{
    *count = (long)kept.size();
    *names = nullptr;
    if (kept.empty())
        return;
    *names = (symbol **)sysmem_newptr(sizeof(symbol *) * kept.size());
    std::copy(kept.begin(), kept.end(), *names);
}

} // namespace

VEK_BEGIN_C

void *objectlist_new(long count, void **objects)
{
    _objectlist *x = alloc_list(count);
    // The loop runs to x->count and not to the argument, so a negative count copies nothing.
    if (x && objects)
        for (long i = 0; i < x->count; i++)
            x->items[i] = (object *)objects[i];
    return x;
}

void *objectlist_new_fromatoms(long count, atom *atoms, long flag)
{
    _objectlist *x = alloc_list(count);
    // With a nonzero flag the atoms carry object addresses as integers, otherwise they are object
    // atoms. The wrong flag would read the atoms as the wrong type.
    if (x && atoms)
        for (long i = 0; i < x->count; i++)
            x->items[i] = flag ? (object *)(t_ptr_int)atom_getlong(atoms + i) : (object *)atom_getobj(atoms + i);
    return x;
}

// The new list has the same length and order, so item i is the object of box i. It belongs to the
// caller, and the source list is unchanged.
void *objectlist_fromboxobjectlist(_objectlist *list)
{
    std::vector<object *> boxes = items_of(list);
    _objectlist *x = alloc_list((long)boxes.size());
    for (size_t i = 0; x && i < boxes.size(); i++)
        x->items[i] = (object *)jbox_get_object((_jbox *)boxes[i]);
    return x;
}

void objectlist_free(_objectlist *x)
{
    if (is_list(x))
        object_free(x);
}

void objectlist_toatoms(_objectlist *x, long *count, atom **atoms)
{
    // An empty list or a failed allocation returns early; the final count is written only after
    // all atoms are filled.
    std::vector<object *> items = items_of(x);
    char alloc = 0;
    *count = 0;
    *atoms = nullptr;
    if (items.empty() || atom_alloc_array((long)items.size(), count, atoms, &alloc) != VEK_ERR_NONE)
        return;
    for (size_t i = 0; i < items.size(); i++)
        atom_setobj(*atoms + i, items[i]);
    *count = (long)items.size();
}

long objectlist_count(_objectlist *x) { return is_list(x) ? (long)x->count : 0; }

void *objectlist_getfirst(_objectlist *x) { return is_list(x) && x->count > 0 ? x->items[0] : nullptr; }

// Order counts: {A, B} and {B, A} differ. Two empty or invalid lists are the same.
long objectlist_same(_objectlist *x, _objectlist *other) { return items_of(x) == items_of(other) ? 1 : 0; }

long objectlist_contains(_objectlist *x, void *o)
{
    std::vector<object *> items = items_of(x);
    // Null is never contained, even if a slot holds null.
    return o && std::find(items.begin(), items.end(), (object *)o) != items.end() ? 1 : 0;
}

// Order does not matter here: {B, A} matches a list of {A, B}. Without a valid list only a count
// of 0 matches.
long objectlist_matchlist(_objectlist *x, long count, void **objects)
{
    if (!is_list(x))
        return count == 0 ? 1 : 0;
    if (count != x->count)
        return 0;
    for (long i = 0; i < count; i++)
        if (!objectlist_contains(x, objects[i]))
            return 0;
    return 1;
}

// Compares slot by slot, so order counts, and an invalid list gives 0 even for a count of 0.
long objectlist_atom_sameobjects(_objectlist *x, long count, atom *atoms)
{
    if (!is_list(x) || count != x->count)
        return 0;
    for (long i = 0; i < count; i++)
        if ((object *)atom_getobj(atoms + i) != x->items[i])
            return 0;
    return 1;
}

// Gives null both for an empty list and for mixed classes; objectlist_sameclass therefore answers
// 0 for an empty list.
symbol *objectlist_classname(_objectlist *x)
{
    std::vector<object *> items = items_of(x);
    if (items.empty())
        return nullptr;
    symbol *name = object_classname(items[0]);
    for (object *o : items)
        if (object_classname(o) != name)
            return nullptr;
    return name;
}

long objectlist_sameclass(_objectlist *x) { return objectlist_classname(x) ? 1 : 0; }

void objectlist_getcommonboxattributes(_objectlist *x, long *count, symbol ***names)
{
    std::vector<object *> items = items_of(x);
    std::vector<symbol *> kept;
    if (!items.empty()) {
        // The first item supplies the candidate names. With several items the others are checked
        // against them, and names unique to an object are left out, since one value cannot be
        // given to all. A single item is checked against itself, and its unique attributes stay.
        bool several = items.size() > 1;
        for (symbol *name : patcher_attribute_names(items[0])) {
            bool keep = true;
            for (size_t i = several ? 1 : 0; keep && i < items.size(); i++)
                keep = object_attr_get(items[i], name) && object_attr_inspectable(items[i], name) &&
                       !(several && object_attr_unique(items[i], name));
            if (keep)
                kept.push_back(name);
        }
    }
    answer_names(kept, count, names);
}

void objectlist_getcommonobjattributes(_objectlist *x, long *count, symbol ***names)
{
    std::vector<symbol *> kept;
    // objectlist_sameclass is 0 for an empty list, so items[0] is read only when it exists. As the
    // classes are equal, the first item's names stand for all.
    if (objectlist_sameclass(x) && !patcher_is(x->items[0]))
        for (symbol *name : patcher_attribute_names(x->items[0]))
            if (object_attr_inspectable(x->items[0], name))
                kept.push_back(name);
    answer_names(kept, count, names);
}

void objectlist_attach(_objectlist *x, void *client)
{
    // The client is attached to each item under the name "box"; objectlist_detach has to be called
    // with the same client to undo it.
    for (object *o : items_of(x))
        object_attach_byptr_register(client, o, VEK_SYM("box"));
}

void objectlist_detach(_objectlist *x, void *client)
{
    for (object *o : items_of(x))
        object_detach_byptr(client, o);
}

void objectlist_attr_setvalueof(_objectlist *x, symbol *name, long argc, atom *argv)
{
    // An earlier item's change may free a later one, so each is checked just before its turn.
    for (object *o : items_of(x))
        if (object_valid(o))
            set_one(o, name, argc, argv);
}

void objectlist_setattr(_objectlist *x, symbol *name, void *controller, long argc, atom *argv)
{
    if (!is_list(x) || x->count == 0)
        return;
    // A single dictionary atom has its own controller call, which takes the dictionary itself.
    // Either way the controller gets all items in one call.
    if (argc == 1 && atomisdictionary(argv))
        jpatchercontroller_dictionary_setattr_objects((_jpatchercontroller *)controller, (long)x->count, x->items,
                                                      name, (_dictionary *)argv->a_w.w_obj);
    else
        jpatchercontroller_setattr_objects((_jpatchercontroller *)controller, (long)x->count, x->items, name, argc,
                                           argv);
}

void objectlist_setinherited(_objectlist *x, symbol *name, void *controller, void *)
{
    for (object *o : items_of(x)) {
        // The style name is mapped for each item separately, since the matching attribute may
        // differ between objects; items without one are skipped.
        symbol *attr = interface_object_attr_attrname_forstylemap(o, name);
        if (!attr)
            continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(o, attr, &ac, &av) == VEK_ERR_NONE) {
            // The item's current value is written back through the controller. The one-item list
            // is needed because the attribute name holds for this object only, and freeing it does
            // not touch the item.
            _objectlist *one = (_objectlist *)objectlist_new(1, (void **)&o);
            objectlist_setattr(one, attr, controller, ac, av);
            objectlist_free(one);
        }
        // Runs on failure too, as the getter may leave av null or filled.
        sysmem_freeptr(av);
    }
}

void *objectlist_addattr(_objectlist *x, symbol *name, symbol *type, long flags, long argc, atom *argv)
{
    void *first = nullptr;
    atom one;
    atom_setlong(&one, 1);
    for (object *o : items_of(x)) {
        // Each object needs an attribute of its own. Once it is added it belongs to the object, so
        // it is freed here only when adding failed.
        _attr *a = attribute_new(name->name, type, flags, nullptr, nullptr);
        if (!a || object_addattr(o, a) != VEK_ERR_NONE) {
            if (a)
                object_free(a);
            continue;
        }
        object_attr_setvalueof(o, name, argc, argv);
        // Tags the new attribute with an "instanceattr" of 1, which sets it apart from those that
        // come with the class.
        object_attr_addattr_atoms(o, name->name, "instanceattr", VEK_SYM("long"), 0, 1, &one);
        if (!first)
            first = a;
    }
    // The first attribute that was added, or null if none was; it still belongs to its object.
    return first;
}

void objectlist_deleteattr(_objectlist *x, symbol *name)
{
    for (object *o : items_of(x))
        object_deleteattr(o, name);
}

void objectlist_remove(_objectlist *x, void *o)
{
    if (!is_list(x) || !x->items)
        return;
    long at = -1;
    // The loop does not stop at a match, so the last one is taken: removing A from {A, B, A}
    // leaves {A, B}.
    for (long i = 0; i < x->count; i++)
        if (x->items[i] == o)
            at = i;
    if (at < 0)
        return;
    if (x->count == 1) {
        objectlist_destroy(x);
        return;
    }
    // The remaining items move to a new array in the same order, so an items pointer read before
    // this call must not be used afterwards.
    object **items = (object **)sysmem_newptr(sizeof(object *) * (x->count - 1));
    for (long i = 0, j = 0; i < x->count; i++)
        if (i != at)
            items[j++] = x->items[i];
    sysmem_freeptr(x->items);
    x->items = items;
    x->count--;
}

void objectlist_notify(_objectlist *x, symbol *name, void *data)
{
    for (object *o : items_of(x))
        object_notify(o, name, data);
}

void objectlist_redraw(_objectlist *x)
{
    // Patchers, cords and boxes each have their own way to redraw; items of other kinds are passed
    // over.
    for (object *o : items_of(x)) {
        if (patcher_is(o))
            jpatcher_redraw((_jpatcher *)o);
        else if (jpatchline_is(o))
            jpatchline_notifychanged((_jpatchline *)o);
        else if (jbox_is(o))
            jbox_redraw((_jbox *)o);
    }
}

// An empty list answers 1 here and 0 in objectlist_anyhasstyle, so a caller that needs at least
// one item must check the count.
long objectlist_allhavestyle(_objectlist *x)
{
    for (object *o : items_of(x))
        if (!has_style(o))
            return 0;
    return 1;
}

long objectlist_anyhasstyle(_objectlist *x)
{
    for (object *o : items_of(x))
        if (has_style(o))
            return 1;
    return 0;
}

VEK_END_C
