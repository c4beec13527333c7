// The object defaults registry: registration from "defaultname", which
// default applies to an object, boxes following a changed default at once
// or in one transaction, per-patcher registries, factory defaults, and the
// defaults travelling through a settings file.
#include "style/tests/stylefixtures.h"
#include "tests/support/symbols.h"
#include "style/defaults.h"
#include "kernel/data/dictionary.h"

#include <cstddef>
#include <cstring>

using namespace stest;

namespace {

using vektest::S;

// A box whose "framecolor" has the factory default white.
struct FrameBox {
    // Must stay the first member: a FrameBox pointer and a _jbox pointer are then the same
    // address, which the cast in framebox() relies on.
    _jbox box;
    double frame[4];
};

vekclass *s_framebox;

void *framebox_new(symbol *, long argc, atom *argv) { return new_box_object(s_framebox, 0, argc, argv); }

void framebox_free(FrameBox *x) { jbox_free(&x->box); }

// SetUp calls this before every test, but the class is made and registered once per process, since
// s_framebox stays set between tests.
void framebox_class()
{
    if (s_framebox)
        return;
    s_framebox = class_new("framebox", (method)framebox_new, (method)framebox_free, sizeof(FrameBox), nullptr,
                           ATOM_GIMME, 0);
    class_setflags(s_framebox, CLASS_FLAG_BOX);
    jbox_initclass(s_framebox, 0);
    class_addattr(s_framebox, attr_offset_array_new("framecolor", S("float64"), 4, 0, nullptr, nullptr, -1,
                                                    (long)offsetof(FrameBox, frame)));
    // The label holds a space and so goes in as one atom; the two settings after it are given as
    // text to be parsed.
    atom label;
    atom_setsym(&label, S("Frame Color"));
    class_attr_addattr_atoms(s_framebox, "framecolor", "label", S("symbol"), 0, 1, &label);
    class_attr_addattr_parse(s_framebox, "framecolor", "style", S("symbol"), 0, "rgba");
    // Marks the attribute for the registry, where it appears as "framebox_framecolor", class and
    // attribute joined by an underscore. The four numbers must equal kWhite, or the boxes the
    // tests make white would not be at the factory default.
    class_attr_addattr_parse(s_framebox, "framecolor", "defaultname", S("float64"), 0, "1. 1. 1. 1.");
    class_register(S("box"), s_framebox);
}

// Makes a box from a dictionary through the patcher, then sets its colour explicitly. Whether it
// follows the default thus depends on its value alone: kWhite puts it at the factory default,
// kBlue off it.
_jbox *framebox(_jpatcher *p, std::vector<double> colour)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("vekclass"), S("framebox"));
    atom r[4];
    atom_setfloat(r, 10), atom_setfloat(r + 1, 10), atom_setfloat(r + 2, 20), atom_setfloat(r + 3, 20);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    atom a, res;
    atom_setobj(&a, d);
    atom_setobj(&res, nullptr);
    jpatcher_newobject(p, S("newobject"), 1, &a, &res);
    object_free(d);
    _jbox *b = (_jbox *)atom_getobj(&res);
    set(b, "framecolor", colour);
    return b;
}

const std::vector<double> kWhite = {1, 1, 1, 1}, kRed = {1, 0, 0, 1}, kGreen = {0, 1, 0, 1}, kBlue = {0, 0, 1, 1};

// The default that applies to o, not o's own colour. A failed read gives an empty vector, which
// can't equal a colour of four numbers.
std::vector<double> user_default(void *o, const char *attr)
{
    long ac = 0;
    atom *av = nullptr;
    char mustfree = 0;
    std::vector<double> out;
    if (defaults_attr_getvalueof(o, S(attr), &ac, &av, &mustfree) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    if (mustfree)
        sysmem_freeptr(av);
    return out;
}

// Reads one setting of a registry attribute, such as its "label"; null when it is missing or has
// no value. The symbol is taken out before the array is freed.
symbol *setting(void *registry, const char *attr, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *out = nullptr;
    if (object_attr_attr_getvalueof(registry, S(attr), S(name), &ac, &av) == VEK_ERR_NONE && ac > 0)
        out = atom_getsym(av);
    sysmem_freeptr(av);
    return out;
}

class Defaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        framebox_class();
        registry = defaults_getinstance();
        patcher = new_patcher();
    }
    // The registry outlives the test, so its factory values are put back: a default left red would
    // make the next test's white boxes count as customised. The patcher goes first, so its boxes
    // are gone before that change.
    void TearDown() override
    {
        free_patcher(patcher);
        object_method(registry, S("defaultdefaults"));
    }
    void *registry = nullptr;
    _jpatcher *patcher = nullptr;
};

} // namespace

TEST_F(Defaults, AMarkedClassAttributeIsRegisteredWithItsFactoryDefault)
{
    ASSERT_EQ(S("defs")->thing, registry);
    EXPECT_EQ(get(registry, "jpatcher_default_sigplcolor"), (std::vector<double>{0.854, 1, 0.514, 1}));
    EXPECT_EQ(setting(registry, "jpatcher_default_sigplcolor", "category"), S("Patcher"));
    EXPECT_EQ(object_attr_attr_getlong(registry, S("jpatcher_default_sigplcolor"), S("category_first")), 1);
    EXPECT_EQ(setting(registry, "framebox_framecolor", "category"), S("framebox")) << "no icon on the search path";
    EXPECT_EQ(setting(registry, "framebox_framecolor", "attrname"), S("framecolor"));
    EXPECT_EQ(setting(registry, "framebox_framecolor", "classname"), S("framebox"));
    EXPECT_EQ(setting(registry, "framebox_framecolor", "label"), S("Frame Color"));
    EXPECT_NE(defaults_class_attr_get(registry, S("framebox"), S("framecolor")), nullptr);
    EXPECT_EQ(defaults_class_attr_get(registry, S("framebox"), S("nosuch")), nullptr);

    // Registering again (a prototype rebuilt) keeps one attribute and labels it with its class.
    defaults_register(s_framebox, class_attr_get(s_framebox, S("framecolor")));
    EXPECT_EQ(setting(registry, "framebox_framecolor", "label"), S("Frame Color"));
}

TEST_F(Defaults, BoxesAtTheOldDefaultFollowAChangeAndCustomisedOnesKeepTheirs)
{
    _jbox *plain = framebox(patcher, kWhite), *custom = framebox(patcher, kBlue);
    EXPECT_TRUE(defaults_comparevalue(plain, S("framecolor")));
    EXPECT_FALSE(defaults_comparevalue(custom, S("framecolor")));
    EXPECT_TRUE(jbox_isdefaultattribute(plain, S("framecolor")));

    set(registry, "framebox_framecolor", kRed);
    EXPECT_EQ(get(plain, "framecolor"), kRed);
    EXPECT_EQ(get(custom, "framecolor"), kBlue);
    // The patcher follows its own class's defaults the same way.
    const std::vector<double> factory = get(registry, "jpatcher_default_sigplcolor");
    // The patcher must be at the old default here, or it would count as customised and not follow
    // the change to green.
    ASSERT_EQ(get(patcher, "default_sigplcolor"), factory);
    set(registry, "jpatcher_default_sigplcolor", kGreen);
    EXPECT_EQ(get(patcher, "default_sigplcolor"), kGreen);
    EXPECT_EQ(user_default(plain, "framecolor"), kRed);
    EXPECT_TRUE(defaults_comparevalue(plain, S("framecolor")));

    // The factory defaults come back, and the boxes at the user default with them.
    object_method(registry, S("defaultdefaults"));
    EXPECT_EQ(get(registry, "framebox_framecolor"), kWhite);
    // The box was at red, the default in force, and so goes back to white with it; blue was never
    // the default.
    EXPECT_EQ(get(plain, "framecolor"), kWhite);
    EXPECT_EQ(get(custom, "framecolor"), kBlue);
}

TEST_F(Defaults, ChangesInsideATransactionApplyOnceFromTheFirstOldToTheLastNewValue)
{
    // The green box tells two ways of applying apart. Change by change, white to green and then
    // green to red would carry it to red as well; applied once, only white to red is left and it
    // stays green.
    _jbox *plain = framebox(patcher, kWhite), *green = framebox(patcher, kGreen);
    defaults_update_transaction_begin(registry);
    set(registry, "framebox_framecolor", kGreen);
    set(registry, "framebox_framecolor", kRed);
    EXPECT_EQ(get(plain, "framecolor"), kWhite) << "nothing moves before the end";
    defaults_update_transaction_end(registry);
    EXPECT_EQ(get(plain, "framecolor"), kRed);
    EXPECT_EQ(get(green, "framecolor"), kGreen) << "green was never the default the boxes had";
    EXPECT_EQ(defaults_update_transaction_object_apply(registry, plain), VEK_ERR_NONE) << "no table after the end";
}

TEST_F(Defaults, APatchersOwnRegistryWinsAndFallsBackToTheGlobalOne)
{
    void *own = defaults_new();
    // Stored under "defaults" among the patcher's own objects, where the lookup for its boxes
    // tries it before the global registry.
    object_obex_store(patcher, S("defaults"), (object *)own);
    _jbox *b = framebox(patcher, kWhite);
    EXPECT_EQ(user_default(b, "framecolor"), kWhite) << "its registry lacks the attribute";

    // Gives the patcher's registry the attribute it lacked, so the fallback to the global value
    // ends here.
    object_method(own, S("initnameddefault"), S("framebox"), S("framecolor"));
    ASSERT_NE(defaults_class_attr_get(own, S("framebox"), S("framecolor")), nullptr);
    set(own, "framebox_framecolor", kGreen);
    EXPECT_EQ(user_default(b, "framecolor"), kGreen);
    EXPECT_EQ(get(registry, "framebox_framecolor"), kWhite) << "the two never share a value";

    // A global change is not for a patcher whose own registry holds the attribute.
    set(registry, "framebox_framecolor", kRed);
    // The box still has the white it was made with: neither the green of its patcher's registry
    // nor the red of the global one has changed it.
    EXPECT_EQ(get(b, "framecolor"), kWhite);

    _dictionary *proto = (_dictionary *)object_method(own, S("createoverriddenprototype"), S("framebox"));
    ASSERT_NE(proto, nullptr);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(proto, S("framecolor"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 4);
    // The second number tells the two registries apart: 1 in the patcher's green, 0 in the red
    // just set globally.
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 1.0) << "green from the patcher's registry";
    object_free(proto);
    EXPECT_EQ(object_method(own, S("createoverriddenprototype"), S("nosuchclass")), nullptr);
}

// The skin files store every attribute of the registry by name and set
// them back the same way; this is that road without the file.
TEST_F(Defaults, UserDefaultsTravelAsTheRegistrysAttributes)
{
    _jbox *b = framebox(patcher, kWhite);
    set(registry, "framebox_framecolor", kRed);
    _dictionary *saved = dictionary_new();
    long n = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(registry, &n, &names), VEK_ERR_NONE);
    // Each attribute is saved under its own name, so the same symbol is both key and attribute
    // name, here and when it is read back.
    for (long i = 0; i < n; i++)
        dictionary_appendattribute(saved, names[i], names[i], registry);
    sysmem_freeptr(names);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(saved, S("framebox_framecolor"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 4);
    // 0 is the second number of red; the factory white would give 1.
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 0.0);

    // The reset puts registry and box back to white. The red seen at the end can then only come
    // from the saved dictionary, and the box, being at the default again, is able to follow it.
    object_method(registry, S("defaultdefaults"));
    EXPECT_EQ(get(b, "framecolor"), kWhite);
    EXPECT_EQ(dictionary_getattribute(saved, S("framebox_framecolor"), S("framebox_framecolor"), registry),
              VEK_ERR_NONE);
    EXPECT_EQ(get(registry, "framebox_framecolor"), kRed);
    EXPECT_EQ(get(b, "framecolor"), kRed) << "restoring is an ordinary change";
    object_free(saved);
}
