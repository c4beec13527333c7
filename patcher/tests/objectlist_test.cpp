// Object lists: membership questions, common attributes of several
// objects, setting and adding attributes on all items, and removal.
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"
#include "patcher/tests/docfixtures.h"

using namespace dtest;

namespace {

// Two small classes with overlapping attributes: "uid" is unique to each
// object, "secret" is not shown in inspectors.
struct Item {
    // The header comes first so one pointer serves both as an object * and as an Item *; the tests
    // cast between the two to read the fields directly.
    object ob;
    t_atom_long size, color, uid, secret, other;
};
vekclass *s_first, *s_second;

// Adds the attributes in the order of attrs, and the tests rely on that order when they compare
// attribute lists. Any name besides the first four takes the offset of "other", so a further
// attribute needs its own field and its own branch here.
vekclass *item_class(const char *name, std::vector<const char *> attrs)
{
    vekclass *c = class_new(name, nullptr, nullptr, sizeof(Item), nullptr, ATOM_NOTHING, 0);
    for (const char *a : attrs) {
        long offset = !strcmp(a, "size") ? offsetof(Item, size) : !strcmp(a, "color") ? offsetof(Item, color)
                      : !strcmp(a, "uid") ? offsetof(Item, uid) : !strcmp(a, "secret") ? offsetof(Item, secret)
                                                                                         : offsetof(Item, other);
        class_addattr(c, attr_offset_new(a, gensym("long"), 0, nullptr, nullptr, offset));
    }
    class_attr_addattr_parse(c, "uid", "unique", gensym("long"), 0, "1");
    // Only one of the two classes has "secret", so the mark is set only where the attribute
    // exists.
    if (class_attr_get(c, gensym("secret")))
        class_attr_addattr_parse(c, "secret", "invisible", gensym("long"), 0, "1");
    return c;
}

// Both classes are made together on the first call and kept in the statics, so every later test in
// the run shares them. The caller frees the object.
object *item(bool first)
{
    if (!s_first) {
        // The shared attributes stand in different orders here: "color" before "size" in the first
        // class, after it in the second. A result of color, size for a mixed list can therefore
        // only follow the first item's class.
        s_first = item_class("polfirst", {"color", "uid", "secret", "size"});
        s_second = item_class("polsecond", {"size", "other", "uid", "color"});
    }
    return (object *)object_alloc(first ? s_first : s_second);
}

// Takes over the array: the names are copied out and s is freed, so a caller must not touch it
// afterwards.
std::vector<std::string> names(long n, symbol **s)
{
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(s[i]->name);
    sysmem_freeptr(s);
    return out;
}

std::vector<std::string> common_box(_objectlist *l)
{
    // Starting from zero and null makes a getter that reports nothing come out as an empty vector.
    long n = 0;
    symbol **s = nullptr;
    objectlist_getcommonboxattributes(l, &n, &s);
    return names(n, s);
}

std::vector<std::string> common_obj(_objectlist *l)
{
    long n = 0;
    symbol **s = nullptr;
    objectlist_getcommonobjattributes(l, &n, &s);
    return names(n, s);
}

// The pointer array belongs to the by-value parameter and is gone when this returns, so the list
// has to keep the items and not the array.
_objectlist *list_of(std::vector<object *> v) { return (_objectlist *)objectlist_new((long)v.size(), (void **)v.data()); }

} // namespace

TEST(ObjectList, MembershipAndOrder)
{
    object *a = item(true), *b = item(true), *c = item(false);
    _objectlist *ab = list_of({a, b}), *ba = list_of({b, a}), *empty = list_of({}), *empty2 = list_of({});
    void *reversed[] = {b, a}, *other[] = {a, c};
    EXPECT_EQ(objectlist_count(ab), 2);
    EXPECT_EQ(objectlist_getfirst(ab), a);
    EXPECT_EQ(objectlist_getfirst(empty), nullptr);
    // The comparison is sensitive to order: the same two objects the other way round are a
    // different list. Later checks in these tests build on this.
    EXPECT_EQ(objectlist_same(ab, ba), 0);
    EXPECT_EQ(objectlist_same(empty, empty2), 1);
    // Matching against an array ignores order, unlike the comparison above, but every object must
    // be present and the counts must agree: one entry against a list of two fails.
    EXPECT_EQ(objectlist_matchlist(ab, 2, reversed), 1);
    EXPECT_EQ(objectlist_matchlist(ab, 2, other), 0);
    EXPECT_EQ(objectlist_matchlist(ab, 1, reversed), 0);
    EXPECT_EQ(objectlist_contains(ab, c), 0);
    EXPECT_EQ(objectlist_contains(ab, nullptr), 0);
    EXPECT_EQ(objectlist_contains(empty, a), 0);
    EXPECT_EQ(objectlist_classname(ab), gensym("polfirst"));
    EXPECT_EQ(objectlist_sameclass(ab), 1);
    _objectlist *mixed = list_of({a, c});
    // Items of different classes have no common class name, so the answer is null and not the
    // first item's class.
    EXPECT_EQ(objectlist_classname(mixed), nullptr);
    // An empty list does not count as being of one class.
    EXPECT_EQ(objectlist_sameclass(empty), 0);

    long n = 0;
    atom *av = nullptr;
    // The atoms are allocated for the caller, who frees them once the list built from them has
    // been compared.
    objectlist_toatoms(ab, &n, &av);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(objectlist_atom_sameobjects(ab, n, av), 1);
    EXPECT_EQ(objectlist_atom_sameobjects(ba, n, av), 0);
    EXPECT_EQ(objectlist_atom_sameobjects(nullptr, n, av), 0);
    _objectlist *fromatoms = (_objectlist *)objectlist_new_fromatoms(n, av, 0);
    EXPECT_EQ(objectlist_same(fromatoms, ab), 1);
    sysmem_freeptr(av);
    atom longs[2];
    // Here the objects travel as integers holding their addresses, which goes with the last
    // argument 1 below; the atoms made by the list itself went with 0. With b put first, the
    // result must equal ba.
    atom_setlong(longs, (t_atom_long)(t_ptr_int)b);
    atom_setlong(longs + 1, (t_atom_long)(t_ptr_int)a);
    _objectlist *frompointers = (_objectlist *)objectlist_new_fromatoms(2, longs, 1);
    EXPECT_EQ(objectlist_same(frompointers, ba), 1);

    // Freeing a list leaves its items alive, so the objects are freed separately, after every list
    // that refers to them.
    for (_objectlist *l : {ab, ba, empty, empty2, mixed, fromatoms, frompointers})
        objectlist_free(l);
    for (object *o : {a, b, c})
        object_free(o);
}

TEST(ObjectList, CommonAttributes)
{
    object *a = item(true), *b = item(true), *c = item(false);
    struct commoncase {
        std::vector<object *> items;
        // The two questions differ on "uid". The box list drops a unique attribute as soon as
        // there are two items, while the object list keeps it for two objects of one class but is
        // empty when the classes differ. "secret" is in neither.
        std::vector<std::string> box, obj;
    } cases[] = {
        {{a, c}, {"color", "size"}, {}},                      // the first's order; the unique "uid" dropped
        {{a}, {"color", "uid", "size"}, {"color", "uid", "size"}}, // one object keeps its unique attribute
        {{a, b}, {"color", "size"}, {"color", "uid", "size"}},
        {{}, {}, {}},
    };
    for (const commoncase &k : cases) {
        _objectlist *l = list_of(k.items);
        EXPECT_EQ(common_box(l), k.box) << k.items.size();
        EXPECT_EQ(common_obj(l), k.obj) << k.items.size();
        objectlist_free(l);
    }
    _jpatcher *p = load(document({}, {}));
    _objectlist *patcher = list_of({(object *)p});
    EXPECT_TRUE(common_obj(patcher).empty()); // a patcher has no common object attributes
    objectlist_free(patcher);
    object_free(p);
    for (object *o : {a, b, c})
        object_free(o);
}

TEST(ObjectList, SettingAndAddingOnEveryItem)
{
    object *a = item(true), *c = item(false);
    _objectlist *l = list_of({a, c});
    atom v;
    atom_setlong(&v, 7);
    // The value is set through the attribute's name and read back from the struct, which shows
    // that both objects were written and not just the first.
    objectlist_attr_setvalueof(l, gensym("size"), 1, &v);
    EXPECT_EQ(((Item *)a)->size, 7);
    EXPECT_EQ(((Item *)c)->size, 7);
    atom_setlong(&v, 9);
    objectlist_setattr(l, gensym("color"), nullptr, 1, &v);
    EXPECT_EQ(((Item *)a)->color, 9);
    EXPECT_EQ(((Item *)c)->color, 9);

    atom_setlong(&v, 3);
    // Neither class has "extra", so it is added to each object by itself; the "instanceattr" check
    // below tells it from a class attribute.
    EXPECT_NE(objectlist_addattr(l, gensym("extra"), gensym("long"), 0, 1, &v), nullptr);
    for (object *o : {a, c}) {
        EXPECT_EQ(object_attr_getlong(o, gensym("extra")), 3);
        EXPECT_EQ(object_attr_attr_getlong(o, gensym("extra"), gensym("instanceattr")), 1);
    }
    objectlist_deleteattr(l, gensym("extra"));
    EXPECT_EQ(object_attr_get(a, gensym("extra")), nullptr);
    EXPECT_EQ(object_attr_get(c, gensym("extra")), nullptr);
    EXPECT_EQ(objectlist_allhavestyle(l), 0);
    EXPECT_EQ(objectlist_anyhasstyle(l), 0);
    objectlist_free(l);
    for (object *o : {a, c})
        object_free(o);
}

TEST(ObjectList, RemoveTakesTheLastOccurrence)
{
    object *a = item(true), *b = item(false);
    // The first case separates the two possible removals: taking the last a from a, b, a leaves a,
    // b, while taking the first would leave b, a, and the ordered comparison tells them apart. The
    // last case removes an object that is not in the list, which changes nothing.
    struct removecase {
        std::vector<object *> before;
        object *gone;
        std::vector<object *> after;
    } cases[] = {
        {{a, b, a}, a, {a, b}},
        {{a, b}, b, {a}},
        {{a}, a, {}},
        {{a}, b, {a}},
    };
    for (const removecase &k : cases) {
        _objectlist *l = list_of(k.before), *want = list_of(k.after);
        objectlist_remove(l, k.gone);
        EXPECT_EQ(objectlist_same(l, want), 1) << k.before.size();
        objectlist_free(l);
        objectlist_free(want);
    }
    _jpatcher *p = load(document({newobj("obj-1", "pemit", 0, 0)}, {}));
    _objectlist *boxes = list_of({(object *)box(p, "obj-1")});
    // Makes a second list, of the objects inside the boxes, which is freed on its own. Both lists
    // go before the patcher that owns the boxes.
    _objectlist *objects = (_objectlist *)objectlist_fromboxobjectlist(boxes);
    EXPECT_EQ(objectlist_getfirst(objects), jbox_get_object(box(p, "obj-1")));
    objectlist_redraw(boxes);
    objectlist_free(objects);
    objectlist_free(boxes);
    object_free(p);
    for (object *o : {a, b})
        object_free(o);
}

namespace {

std::vector<std::string> s_heard;
// Keeps the message and the class of its sender; as the two items are of different classes, the
// text shows which one spoke and in what order.
void heard_notify(object *, symbol *, symbol *msg, void *sender, void *) { s_heard.push_back(std::string(msg->name) + " " + object_classname(sender)->name); }

} // namespace

TEST(ObjectList, ClientsHearEveryItem)
{
    static vekclass *client_class = [] {
        vekclass *c = class_new("polclient", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)heard_notify, "notify", ATOM_CANT, 0);
        return c;
    }();
    object *a = item(true), *c = item(false);
    object *client = (object *)object_alloc(client_class);
    _objectlist *l = list_of({a, c});
    objectlist_attach(l, client); // the items were never registered: attaching registers them
    // Attaching may itself have been heard, so the record is emptied and only the notification
    // below counts.
    s_heard.clear();
    objectlist_notify(l, gensym("changed"), nullptr);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"changed polfirst", "changed polsecond"}));
    objectlist_detach(l, client);
    s_heard.clear();
    objectlist_notify(l, gensym("changed"), nullptr);
    EXPECT_TRUE(s_heard.empty());
    objectlist_free(l);
    for (object *o : {a, c, client})
        object_free(o);
}
