// Class registration of parameters and the switch of parameter mode: what
// registration adds to a class that reports and takes a value, the twins
// of the parameter settings and when they show, the "valueof" settings
// with their special rules, and methods whose messages update the
// parameter.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/attrparam.h"
#include "parameters/core/paramclass.h"
#include "tests/support/atoms.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ptest;
using vektest::A;
using vektest::AS;

// Box-space classes with and without a value, and one with a method that
// updates its parameter.
struct Methods {
    // The object header comes first because the tests cast between Methods and object pointers.
    object ob;
    double value;
    // Records what the "int" method received, apart from the value, so the tests can tell a method
    // call from a value being set.
    t_atom_long seen;
};

vekclass *s_valued, *s_plain, *s_own;

t_vek_err valued_get(Methods *x, long *ac, atom **av) { return atom_answer_float(ac, av, x->value); }
t_vek_err valued_set(Methods *x, long ac, atom *av)
{
    // An empty list is accepted and leaves the value as it was.
    if (ac > 0)
        x->value = atom_getfloat(av);
    return VEK_ERR_NONE;
}
void *valued_new() { return object_alloc(s_valued); }
void *plain_new() { return object_alloc(s_plain); }
void *own_new() { return object_alloc(s_own); }
// The result takes the place of the argument: an incoming 5 reaches seen_int as 10.
t_atom_long doubled(Methods *, t_atom_long v) { return 2 * v; }
void seen_int(Methods *x, t_atom_long v) { x->seen = v; }

vekclass *value_class(const char *name, method newfn, bool withvalue)
{
    vekclass *c = class_new(name, newfn, nullptr, sizeof(Methods), nullptr, ATOM_NOTHING, 0);
    // These two methods decide whether registration gives the class parameter mode, so they must
    // be added before class_register is called.
    if (withvalue) {
        class_addmethod(c, (method)valued_get, "getvalueof", ATOM_CANT, 0);
        class_addmethod(c, (method)valued_set, "setvalueof", ATOM_CANT, 0);
    }
    return c;
}

void register_classes()
{
    // Tests call this in whatever order they run, so the flag makes the first call register the
    // classes and the later ones return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    s_valued = value_class("ptest_methods", (method)valued_new, true);
    class_parameter_addmethod(s_valued, (method)seen_int, "int", PARAM_METHOD_PRE, (method)doubled, ATOM_LONG, 0);
    class_register(gensym("box"), s_valued);
    s_plain = value_class("ptest_plain", (method)plain_new, false);
    class_register(gensym("box"), s_plain);
    // a class that declares parameter mode itself is left alone
    s_own = value_class("ptest_own", (method)own_new, true);
    // Added before registration, which then finds the attribute present and adds neither the flag
    // nor the other settings.
    class_addattr(s_own, attribute_new("parameter_enable", gensym("char"), 0, nullptr, nullptr));
    class_register(gensym("box"), s_own);
}

std::string setting(vekclass *c, const char *attr, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    // The call allocates the atoms, which are copied into text and then freed here. A setting that
    // is absent leaves them empty and gives an empty string.
    class_attr_attr_getvalueof(c, gensym(attr), gensym(name), &ac, &av);
    std::string t = text(std::vector<atom>(av, av + ac));
    sysmem_freeptr(av);
    return t;
}

bool shown(void *o, const char *attr) { return !object_attr_getinvisible(o, gensym(attr)); }

TEST(ParamClass, RegistrationGivesValueClassesParameterMode)
{
    register_classes();
    EXPECT_TRUE(class_getflags(s_valued) & CLASS_FLAG_PARAMETER);
    EXPECT_EQ(setting(s_valued, "parameter_enable", "order"), "5");
    EXPECT_EQ(setting(s_valued, "parameter_enable", "label"), "Parameter Mode Enable");
    EXPECT_EQ(setting(s_valued, "parameter_mappable", "order"), "10");
    EXPECT_EQ(setting(s_valued, "parameter_mappable", "default"), "1");
    EXPECT_EQ(setting(s_valued, "_parameter_longname", "category"), "Parameter");
    EXPECT_EQ(setting(s_valued, "_parameter_longname", "label"), "Long Name");
    // The first 16 characters end with the opening parenthesis of the third item, so the test does
    // not depend on what follows it.
    EXPECT_EQ(setting(s_valued, "_parameter_unitstyle", "enumvals").substr(0, 16), "Int Float Time (");
    EXPECT_EQ(setting(s_valued, "_parameter_order", "save"), "");   // the copy does not save itself
    EXPECT_EQ(setting(s_valued, "annotation_name", "label"), "Info View Title");
    EXPECT_EQ(class_attr_get(s_valued, gensym("_parameter_mapping_index")), nullptr);
    EXPECT_EQ(class_attr_get(s_valued, gensym("_parameter_mmin")), nullptr);   // saved but hidden
    EXPECT_NE(class_attr_get(s_valued, gensym("_parameter_range")), nullptr); // shown in the inspector
    EXPECT_FALSE(class_getflags(s_plain) & CLASS_FLAG_PARAMETER);
    EXPECT_EQ(class_attr_get(s_plain, gensym("parameter_enable")), nullptr);
    EXPECT_FALSE(class_getflags(s_own) & CLASS_FLAG_PARAMETER);
    EXPECT_EQ(class_attr_get(s_own, gensym("parameter_mappable")), nullptr);
    // the standard boxes and the data boxes take part, each in its type
    for (const char *name : {"number", "flonum", "toggle", "dict", "array", "string"}) {
        // A class is looked up by name in the "box" space, so a box that was not registered stops
        // the test before its attributes are read.
        vekclass *c = class_findbyname(gensym("box"), gensym(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_NE(class_attr_get(c, gensym("parameter_enable")), nullptr) << name;
        EXPECT_NE(class_attr_get(c, gensym("_parameter_initial")), nullptr) << name;
    }
}

TEST(ParamClass, TheInitialInformationOfAnObject)
{
    register_classes();
    auto *capable = (object *)object_new(gensym("box"), gensym("ptest_methods"));
    auto *plain = (object *)object_new(gensym("box"), gensym("ptest_plain"));
    // Initial information has to be given before parameter mode is switched on, because the
    // parameter reads it when it starts.
    object_parameter_init(capable, PARAM_TYPE_BLOB);
    object_parameter_init(plain, PARAM_TYPE_BLOB);
    object_attr_setlong(capable, gensym("parameter_enable"), 1);
    t_param_object *x = object_parameter_get(capable);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->parameter_type_enable, 2);
    EXPECT_EQ(x->parameter_type, PARAM_TYPE_BLOB);   // no range of its own: a Blob
    EXPECT_EQ(object_attr_getlong(capable, gensym("parameter_mappable")), 1);
    // Starts as 1, so the 0 checked below can only have been written by the lookup.
    t_atom_long mappable = 1;
    object_obex_lookuplong(plain, gensym("parameter_mappable"), &mappable);
    EXPECT_EQ(mappable, 0);   // an explicit Blob of a class without value methods is not mapped
    object_free(plain);
    object_free(capable);
}

TEST(ParamClass, EachTypeOffersItsMenusOnBothFaces)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", "\"parameter_longname\": \"level\"")}));
    void *o = object_of(p, "obj-1");
    t_param_object *x = object_parameter_get(o);
    ASSERT_NE(x, nullptr);
    // The value of "valueof" is itself an object with attributes of its own. The menus are read
    // from it and from the twins on the owner, whose names carry an underscore in front.
    void *valueof = object_attr_get(o, gensym("valueof"));
    ASSERT_NE(valueof, nullptr);
    // Each text has one digit per menu item, 1 for offered and 0 for greyed. Blob and Float come
    // twice, so the menus are also checked when the type returns to one it had before.
    const struct {
        long type;
        const char *modmode, *invisible, *unitstyle;
    } cases[] = {
        {PARAM_TYPE_FLOAT, "1 1 1 1 1", "1 1 1", "1 1 1 1 1 1 1 1 1 1 1"},
        {PARAM_TYPE_ENUM, "1 0 0 0 0", "1 1 1", "0 0 0 0 0 0 0 0 0 1 1"},
        {PARAM_TYPE_BLOB, "0 0 0 0 0", "0 1 1", "0 0 0 0 0 0 0 0 0 0 1"},
        {PARAM_TYPE_FILE, "0 0 0 0 0", "0 1 1", "0 0 0 0 0 0 0 0 0 0 1"},
        {PARAM_TYPE_INT, "1 0 0 0 1", "1 1 1", "1 1 1 1 1 1 1 1 1 1 1"},
        {PARAM_TYPE_BLOB, "0 0 0 0 0", "0 1 1", "0 0 0 0 0 0 0 0 0 0 1"},
        {PARAM_TYPE_FLOAT, "1 1 1 1 1", "1 1 1", "1 1 1 1 1 1 1 1 1 1 1"},
    };
    auto menu = [](void *holder, const char *name) {
        long ac = 0;
        atom *av = nullptr;
        // Reads the enabled flags of one menu as text. The atoms are allocated by the call, so
        // they are freed once copied.
        object_attr_getenumenabled(holder, gensym(name), &ac, &av);
        std::string t = text(std::vector<atom>(av, av + ac));
        sysmem_freeptr(av);
        return t;
    };
    for (const auto &c : cases) {
        set(x, "parameter_type", (double)c.type);
        // Stops here if the type was not taken, since the menus below would then be compared with
        // the wrong row.
        ASSERT_EQ(x->parameter_type, c.type);
        for (auto [name, mask] : {std::pair<const char *, const char *>{"parameter_modmode", c.modmode},
                                  {"parameter_invisible", c.invisible},
                                  {"parameter_unitstyle", c.unitstyle}}) {
            EXPECT_EQ(menu(valueof, name), mask) << c.type << " " << name;
            EXPECT_EQ(menu(o, (std::string("_") + name).c_str()), mask) << c.type << " _" << name;
        }
    }
}

TEST(ParamClass, ParameterModeShowsTheTwinsTheTypeOffers)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", "\"parameter_longname\": \"level\"")}));
    void *o = object_of(p, "obj-1");
    t_param_object *x = object_parameter_get(o);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->parameter_type, PARAM_TYPE_INT);   // the number box's range: Int 0 to 127
    EXPECT_EQ(text(get(x, "parameter_range")), "0 127");
    for (const char *twin : {"_parameter_longname", "_parameter_range", "_parameter_unitstyle", "_parameter_steps",
                             "_parameter_invisible", "annotation_name"})
        EXPECT_TRUE(shown(o, twin)) << twin;
    EXPECT_EQ(text(get(o, "_parameter_longname")), "level");
    // starting as an Int keeps the mode, and both faces are offered the Int's menu
    EXPECT_EQ(x->parameter_modmode, PARAM_MODMODE_ADDITIVE);
    // The mode is written out as 0, so an Int's additive mode is kept in the saved text as well as
    // in memory.
    EXPECT_NE(save(p).find("\"parameter_modmode\" : 0"), std::string::npos);
    for (auto [holder, name] : {std::pair<void *, const char *>{o, "_parameter_modmode"},
                                {object_attr_get(o, gensym("valueof")), "parameter_modmode"}}) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getenumenabled(holder, gensym(name), &ac, &av);
        EXPECT_EQ(text(std::vector<atom>(av, av + ac)), "1 0 0 0 1") << name;
        sysmem_freeptr(av);
    }
    // the type's twin offers Blob only where the type's choice allows it
    void *valueof = object_attr_get(o, gensym("valueof"));
    // Values 2 and 3 put Blob on the list, 1 and 0 do not. The last row repeats 2, so the twin is
    // visible again for the steps that follow.
    for (auto [enable, types] : {std::pair<long, const char *>{2, "Float Int Enum Blob"}, {1, "Float Int Enum"},
                                 {3, "Float Int Enum Blob"}, {0, "Float Int Enum"}, {2, "Float Int Enum Blob"}}) {
        object_attr_setlong(valueof, gensym("parameter_type_enable"), enable);
        long ac = 0;
        atom *av = nullptr;
        object_attr_attr_getvalueof(o, gensym("_parameter_type"), gensym("enumvals"), &ac, &av);
        EXPECT_EQ(text(std::vector<atom>(av, av + ac)), types) << enable;
        sysmem_freeptr(av);
        // Being shown is a separate rule from the list: at 3 the list has Blob and the twin is
        // still hidden.
        EXPECT_EQ(shown(o, "_parameter_type"), enable == 1 || enable == 2) << enable;
    }
    set(o, "_parameter_shortname", std::vector<atom>{AS("lvl")});   // editing a twin sets the setting
    // The parameter's own field is read, not the twin, to show that the edit went through to it.
    EXPECT_EQ(x->parameter_shortname, gensym("lvl"));

    atom off = A(0);
    typedmess(o, gensym("parameter_enable"), 1, &off);   // by message
    // The parameter object is kept and marked instead of freed, which is why x may still be read
    // here and is found again after switching on.
    EXPECT_EQ(x->parameter_bogus, 1);
    // The settings object is detached while the mode is off, so a pointer to it must not be
    // carried across the switch.
    EXPECT_EQ(object_attr_get(o, gensym("valueof")), nullptr);
    for (const char *twin : {"_parameter_longname", "_parameter_range", "_parameter_type", "annotation_name"})
        EXPECT_FALSE(shown(o, twin)) << twin;
    set(o, "parameter_enable", 1.0);   // the same parameter comes back
    EXPECT_EQ(object_parameter_get(o), x);
    EXPECT_EQ(x->parameter_bogus, 0);
    EXPECT_TRUE(shown(o, "_parameter_longname"));
    object_free(p);
}

TEST(ParamClass, ABlobShowsOnlyTheTwinsMarkedForBlobs)
{
    register_classes();
    auto *o = (object *)object_new(gensym("box"), gensym("ptest_methods"));
    // Flag 1 gives type enable 0, where the plain object_parameter_init of the earlier test gives
    // 2. This call also has to come before parameter mode is switched on.
    object_parameter_init_flags(o, PARAM_TYPE_BLOB, 1);   // the type fixed: type enable 0
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    t_param_object *x = object_parameter_get(o);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->parameter_type_enable, 0);
    for (const char *twin : {"_parameter_order", "_parameter_longname", "_parameter_shortname",
                             "_parameter_initial_enable", "_parameter_invisible"})
        EXPECT_TRUE(shown(o, twin)) << twin;
    // The type's own twin is among the hidden ones, because a fixed type leaves nothing to choose.
    for (const char *twin : {"_parameter_range", "_parameter_unitstyle", "_parameter_steps", "_parameter_type",
                             "_parameter_linknames"})
        EXPECT_FALSE(shown(o, twin)) << twin;
    object_free(o);
}

// A Blob whose type may be chosen shows every twin, a File only those
// marked for files.
TEST(ParamClass, TheTwinsShownFollowTheTypeAndItsChoice)
{
    register_classes();
    // The two rows differ in type and in flags: flags 0 leaves the type open to choice, flags 1
    // fixes it. An empty hidden list means that nothing is checked there for the Blob.
    const struct {
        long type, flags;
        bool enabled;
        std::vector<const char *> shown, hidden;
    } cases[] = {
        {PARAM_TYPE_BLOB, 0, true,
         {"_parameter_range", "_parameter_unitstyle", "_parameter_steps", "_parameter_linknames"}, {}},
        {PARAM_TYPE_FILE, 1, false, {"_parameter_order", "_parameter_longname", "_parameter_initial_enable"},
         {"_parameter_shortname", "_parameter_invisible", "_parameter_range", "_parameter_steps"}},
    };
    for (const auto &c : cases) {
        auto *o = (object *)object_new(gensym("box"), gensym("ptest_methods"));
        object_parameter_init_flags(o, c.type, c.flags);
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        t_param_object *x = object_parameter_get(o);
        ASSERT_NE(x, nullptr) << c.type;
        EXPECT_EQ(x->parameter_type, c.type);
        // Only zero or not zero is compared, because the rows state whether a choice is allowed
        // and not which kind.
        EXPECT_EQ(x->parameter_type_enable != 0, c.enabled) << c.type;
        for (const char *twin : c.shown)
            EXPECT_TRUE(shown(o, twin)) << c.type << " " << twin;
        for (const char *twin : c.hidden)
            EXPECT_FALSE(shown(o, twin)) << c.type << " " << twin;
        object_free(o);
    }
}

// Which twins a class has is remembered between objects: a twin the class
// loses or gains in between counts for the next object that switches on.
TEST(ParamClass, TheTwinsShownFollowTheClassAsItChanges)
{
    register_classes();
    // Static because the lambda below is turned into a plain function pointer by the unary plus.
    // That needs a lambda without captures, and it can still reach a static variable.
    static vekclass *c = nullptr;
    c = value_class("ptest_twinning", (method) + [] { return object_alloc(c); }, true);
    class_register(gensym("box"), c);
    // The class of the settings themselves, from which a twin is copied back onto the box class
    // further down.
    vekclass *ap = class_findbyname(gensym("nobox"), gensym("attr_param"));
    ASSERT_NE(ap, nullptr);
    // Each call makes a fresh object and switches it on, so it picks up the class as it is at that
    // moment.
    auto enabled = [] {
        auto *o = (object *)object_new(gensym("box"), gensym("ptest_twinning"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        return o;
    };
    // Taken away before the first object of this class is switched on, so the first list of twins
    // is already made without it.
    ASSERT_EQ(class_deleteattr(c, gensym("_parameter_steps")), VEK_ERR_NONE);
    object *without = enabled();
    EXPECT_EQ(object_attr_get(without, gensym("_parameter_steps")), nullptr);
    EXPECT_TRUE(shown(without, "_parameter_longname"));
    // Named here without the underscore; the twin appears on the class with it.
    ASSERT_EQ(class_parameter_add_dummy_attr(c, ap, gensym("parameter_steps")), VEK_ERR_NONE);
    object *with = enabled();
    EXPECT_TRUE(shown(with, "_parameter_steps"));   // the regained twin is offered, not hidden by its class
    // The older object was switched on while the class lacked this twin. The class now has it, but
    // the object does not start to show it.
    EXPECT_FALSE(shown(without, "_parameter_steps"));
    ASSERT_EQ(class_deleteattr(c, gensym("_parameter_steps")), VEK_ERR_NONE);
    object *again = enabled();   // and one lost again is not offered
    EXPECT_EQ(object_attr_get(again, gensym("_parameter_steps")), nullptr);
    EXPECT_TRUE(shown(again, "_parameter_range"));
    // Freed only now because the first object is looked at again after the second was made.
    for (object *o : {without, with, again})
        object_free(o);
}

TEST(ParamClass, ValueofSettingsWithRulesOfTheirOwn)
{
    _jpatcher *p = load(document({param_box("obj-1", "flonum", "\"parameter_longname\": \"gain\"")}));
    void *o = object_of(p, "obj-1");
    t_param_object *x = object_parameter_get(o);
    auto *valueof = (object *)object_attr_get(o, gensym("valueof"));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(valueof, nullptr);
    EXPECT_EQ(text(get(box(p, "obj-1"), "varname")), "flonum");   // a parameter box gets a scripting name

    // Linking takes over the present scripting name at once, so the saved long name "gain" is
    // replaced without the name being edited.
    object_attr_setlong(valueof, gensym("parameter_linknames"), 1);   // the scripting name becomes the long name
    EXPECT_EQ(x->parameter_longname, gensym("flonum"));
    // Set on the box and not on the object inside it, as the scripting name belongs to the box.
    object_attr_setsym(box(p, "obj-1"), gensym("varname"), gensym("cutoff"));   // and follows it
    EXPECT_EQ(x->parameter_longname, gensym("cutoff"));

    // With enable 1, type 3 is refused and the Float stays, while type 1 is taken. Enable 2 allows
    // 3, and enable 0 refuses even 2.
    struct { long enable, type, result; } types[] = {{1, 3, 0}, {1, 1, 1}, {2, 3, 3}, {0, 2, 0}};
    for (const auto &t : types) {
        object_attr_setlong(valueof, gensym("parameter_type_enable"), t.enable);
        object_attr_setlong(valueof, gensym("parameter_type"), t.type);
        EXPECT_EQ(x->parameter_type, t.result) << t.enable << " " << t.type;
        // Returns the parameter to Float before the next row, so a refused type shows as 0 and not
        // as what the row before left. The row with enable 0 is the last and needs no reset.
        if (x->parameter_type != PARAM_TYPE_FLOAT && t.enable)
            set(x, "parameter_type", 0.0);
    }
    object_attr_setlong(valueof, gensym("parameter_type_enable"), 1);
    EXPECT_TRUE(shown(o, "_parameter_type"));
    object_attr_setlong(valueof, gensym("parameter_type_enable"), 3);
    EXPECT_FALSE(shown(o, "_parameter_type"));

    set(valueof, "parameter_initial", std::vector<atom>{A(4)});
    // Giving an initial value switches its use on, and the empty list below switches it off again,
    // with no separate call for the enable setting.
    EXPECT_EQ(x->parameter_initial_enable, 1);
    set(valueof, "parameter_initial", std::vector<atom>{});
    EXPECT_EQ(x->parameter_initial_enable, 0);
    // Locks the initial value by hiding its twin, and the setting itself must still read back as
    // 0.
    object_attr_setlong(valueof, gensym("parameter_initial_editable"), 0);
    EXPECT_FALSE(shown(o, "_parameter_initial"));
    EXPECT_EQ(object_attr_getlong(valueof, gensym("parameter_initial_editable")), 0);

    // For a box directly in the loaded patcher the path is just the box's id.
    EXPECT_EQ(text(get(valueof, "parameter_path")), "obj-1");
    object_free(p);
}

TEST(ParamClass, SavedSettingsStartTheParameter)
{
    // The saved value stands under "parameter_vekval" and is read into the field tarnval, so the
    // two names have to be kept in step.
    std::string settings = "\"parameter_longname\": \"pitch\", \"parameter_vekval\": 64, \"parameter_speedlim\": 0";
    _jpatcher *p = load(document({param_box("obj-1", "number", settings)}));
    t_param_object *x = param_of(p, "obj-1");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->tarnval, 64);
    EXPECT_EQ(x->parameter_speedlim, 1.0);   // a saved 0 is read as 1
    std::string saved = save(p);
    EXPECT_NE(saved.find("\"parameter_longname\" : \"pitch\""), std::string::npos);
    EXPECT_EQ(saved.find("parameter_unitstyle"), std::string::npos);   // at its default
    object_free(p);

    // Loads the text written above and not the first document, so the long name must survive both
    // the save and the load.
    _jpatcher *again = load(saved);
    EXPECT_EQ(param_of(again, "obj-1")->parameter_longname, gensym("pitch"));
    object_free(again);
}

// A parameter starts from its saved settings, then its class prototype's,
// then the initial information its object gave, an earlier source's
// setting hiding a later one's; an initial type given with a fixed or
// offered type takes the place of the others' type and enable. A string
// object in the prototype reaches the parameter as its text.
struct Layered {
    object ob;
    double value;
};
vekclass *s_layered;
// Loading a document makes the object, so the test cannot hand arguments to it and leaves them
// here for layered_new to pick up.
long s_inittype = -1, s_initflags = -1;   // the initial information of the next object; flags -1: none

void *layered_new()
{
    auto *x = (Layered *)object_alloc(s_layered);
    // Information is given inside the constructor, before the loaded settings start the parameter;
    // negative flags skip the call entirely.
    if (x && s_initflags >= 0)
        object_parameter_init_flags(x, s_inittype, s_initflags);
    return x;
}
t_vek_err layered_get(Layered *x, long *ac, atom **av) { return atom_answer_float(ac, av, x->value); }
t_vek_err layered_set(Layered *x, long ac, atom *av)
{
    if (ac > 0)
        x->value = atom_getfloat(av);
    return VEK_ERR_NONE;
}

TEST(ParamClass, StartingSettingsComeFromTheSavedThenThePrototypeThenTheInitialInformation)
{
    // Registered once per process, since the class pointer is kept between runs of the test.
    if (!s_layered) {
        s_layered = class_new("ptest_layered", (method)layered_new, nullptr, sizeof(Layered), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_layered, (method)layered_get, "getvalueof", ATOM_CANT, 0);
        class_addmethod(s_layered, (method)layered_set, "setvalueof", ATOM_CANT, 0);
        class_register(gensym("box"), s_layered);
    }
    // One prototype setting. Text that begins with a digit becomes an integer, other text a
    // symbol, and null a string object.
    struct proto {
        const char *key;
        const char *text;   // null: a string object "from a string"
    };
    // In the first row the saved "saved" hides the prototype's "proto", but "hz" comes through
    // because nothing saved sets the units. In the third, flags 1 let the initial Int beat both
    // the saved 2 and the prototype's 0, and the type enable becomes 0.
    const struct {
        const char *saved;
        std::vector<proto> prototype;
        long inittype, initflags;
        const char *shortname, *units;
        long type, type_enable;
    } cases[] = {
        {"\"parameter_shortname\": \"saved\"", {{"parameter_shortname", "proto"}, {"parameter_units", "hz"}}, -1, -1,
         "saved", "hz", PARAM_TYPE_BLOB, 2},
        {"", {{"parameter_units", "db"}, {"parameter_type", "1"}}, PARAM_TYPE_ENUM, 0, "", "db", PARAM_TYPE_INT, 2},
        {"\"parameter_type\": 2", {{"parameter_type", "0"}}, PARAM_TYPE_INT, 1, "", "", PARAM_TYPE_INT, 0},
        {"\"parameter_type_enable\": 1", {{"parameter_type_enable", "3"}}, PARAM_TYPE_BLOB, 1, "", "",
         PARAM_TYPE_BLOB, 0},
        {"\"parameter_units\": \"ms\"", {{"parameter_shortname", nullptr}, {"parameter_units", nullptr}}, -1, -1,
         "from a string", "ms", PARAM_TYPE_BLOB, 2},
        {"", {{"parameter_units", nullptr}, {"parameter_steps", "4"}, {"parameter_type", "1"}}, PARAM_TYPE_FLOAT, 0,
         "", "from a string", PARAM_TYPE_INT, 2},
        // an initial type past the last or before the first is read as the type setting reads it
        {"", {{"parameter_units", "db"}}, 9, 1, "", "db", PARAM_TYPE_FILE, 0},
        {"", {{"parameter_units", nullptr}, {"parameter_steps", "4"}, {"parameter_type", "2"}}, -5, 1, "",
         "from a string", PARAM_TYPE_FLOAT, 0},
    };
    // The prototype belongs to the class and is shared by the cases, so what one case puts in
    // would reach the next.
    _dictionary *classproto = dictionary_prototypefromclass(s_layered);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        object *held = nullptr;
        // Clears what the case before left. The nested dictionary may not exist yet, so both the
        // result and the pointer are checked.
        if (dictionary_getdictionary(classproto, gensym("##parameter_prototype##"), &held) == VEK_ERR_NONE && held)
            dictionary_clear((_dictionary *)held);
        for (const proto &e : c.prototype) {
            // Prototype settings are stored by number and not by name; a negative number means
            // that the name is not a known setting.
            long code = object_parameter_symbol2type(gensym(e.key));
            ASSERT_GE(code, 0) << e.key;
            atom a;
            if (e.text)
                a = std::isdigit((unsigned char)e.text[0]) ? A(std::atol(e.text)) : AS(e.text);
            else
                atom_setobj(&a, string_new("from a string"));
            // Has to be done before the document is loaded, because the parameter takes its
            // starting settings from the prototype while the object is being made.
            ASSERT_EQ(class_parameter_setinfo(s_layered, code, 1, &a), VEK_ERR_NONE);
        }
        s_inittype = c.inittype;
        s_initflags = c.initflags;
        _jpatcher *p = load(document({param_newobj("obj-1", "ptest_layered", c.saved)}));
        // Put back right after the load, so an object of this class made later does not pick up
        // this case's information.
        s_initflags = -1;
        t_param_object *x = param_of(p, "obj-1");
        ASSERT_NE(x, nullptr);
        // An empty expected name stands for the default, the name of the class.
        EXPECT_EQ(std::string(x->parameter_shortname->name), c.shortname[0] ? c.shortname : "ptest_layered");
        EXPECT_STREQ(x->parameter_units->name, c.units);
        EXPECT_EQ(x->parameter_type, c.type);
        EXPECT_EQ(x->parameter_type_enable, c.type_enable);
        // The rows with three prototype entries are the ones that set the steps to 4, so the size
        // of the list tells which value to expect.
        EXPECT_EQ(x->parameter_steps, c.prototype.size() == 3 ? 4 : 0);
        object_free(p);
    }
    // The lambda is called on the spot to fetch the nested dictionary. Emptying it keeps the last
    // row's settings from reaching later objects of the class.
    dictionary_clear((_dictionary *)[&] {
        object *held = nullptr;
        dictionary_getdictionary(classproto, gensym("##parameter_prototype##"), &held);
        return held;
    }());
}

TEST(ParamClass, AMethodWithAPreMethodUpdatesTheParameter)
{
    register_classes();
    auto *o = (Methods *)object_new(gensym("box"), gensym("ptest_methods"));
    atom five = A(5);
    // With the mode off the argument arrives unchanged as 5, so the pre-method has not run.
    typedmess(o, gensym("int"), 1, &five);   // parameter mode off: the method alone
    EXPECT_EQ(o->seen, 5);
    // The "int" method writes only to seen, so an unchanged value shows that no value was set
    // through the parameter.
    EXPECT_EQ(o->value, 0);
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    // The same message as before; only the mode has changed, so the difference between 5 and 10
    // comes from the mode alone.
    typedmess(o, gensym("int"), 1, &five);
    EXPECT_EQ(o->seen, 10);   // doubled by the pre-method
    object_free(o);
}

} // namespace
