// The parameter settings: how the type, the bounds, the range, the items,
// the modulation mode, the visibility, the unit style and the initial
// value keep each other consistent, what the inspector is offered for each
// type, and the bounds on texts that come from documents.
#include "parameters/tests/paramfixture.h"
#include "tests/support/atoms.h"

#include <string>

namespace {

using namespace ptest;

using vektest::A;
using vektest::AF;
using vektest::AS;

TEST(ParamSettings, TypeRangeAndItems)
{
    {   // an Enum without items gets two, and a unit style of its own
        Parameter p;
        set(p.param, "parameter_unitstyle", 3.0);
        set(p.param, "parameter_type", 2.0);
        EXPECT_EQ(text(get(p.param, "parameter_enum")), "0 1");
        EXPECT_EQ(text(get(p.param, "parameter_range")), "0 1");
        EXPECT_EQ(p->parameter_unitstyle, 10);
        EXPECT_EQ(text(get(p.param, "parameter_mmax")), "1");
        set(p.param, "parameter_mmin", 5.0);   // an Enum starts at 0
        EXPECT_EQ(p->parameter_mmin, 0);
        set(p.param, "parameter_mmax", 9.0);   // and ends at its last item
        EXPECT_EQ(p->parameter_lmax, 1);
    }
    {   // a Float range switched to Int spans at most 255
        Parameter p;
        set(p.param, "parameter_range", {A(0), A(1000)});
        set(p.param, "parameter_type", 1.0);
        EXPECT_EQ(text(get(p.param, "parameter_range")), "0 255");
        set(p.param, "parameter_mmax", 1000.0);
        EXPECT_EQ(p->parameter_mmax, 255);
        set(p.param, "parameter_range", {A(0), A(1000)});
        EXPECT_EQ(text(get(p.param, "parameter_range")), "0 255");
        EXPECT_EQ(p->parameter_lmax, 255);
    }
    {   // the range is sorted, and symbols do not make one
        Parameter p;
        set(p.param, "parameter_range", {AF(5), AF(2)});
        EXPECT_EQ(text(get(p.param, "parameter_range")), "2 5");
        set(p.param, "parameter_range", {AS("a"), AF(9)});
        EXPECT_EQ(text(get(p.param, "parameter_range")), "2 5");
        set(p.param, "parameter_type", 3.0);   // a Blob has none
        EXPECT_TRUE(get(p.param, "parameter_range").empty());
    }
    {   // the upper bound of an Enum without items makes them
        Parameter p;
        p->parameter_type = PARAM_TYPE_ENUM;
        set(p.param, "parameter_mmax", 3.0);
        EXPECT_EQ(text(get(p.param, "parameter_enum")), "0 1 2 3");
        EXPECT_EQ(p->parameter_lmax, 3);
    }
    {   // items are texts; the range of an Enum is its items
        Parameter p(PARAM_TYPE_ENUM);
        set(p.param, "parameter_range", {AS("low"), A(2), AF(1.5)});
        std::vector<atom> items = get(p.param, "parameter_enum");
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[1].a_type, ATOM_SYM);
        EXPECT_EQ(text(items), "low 2 1.5");
        EXPECT_EQ(p->parameter_lmax, 2);
    }
}

TEST(ParamSettings, BoundsKeepTheHostValueInside)
{
    Parameter p;
    p->parameter_automation_value = 100;
    set(p.param, "parameter_mmax", 50.0);
    EXPECT_EQ(p->parameter_automation_value, 50);
    EXPECT_EQ(p->pending_value, 50);
    set(p.param, "parameter_mmin", 60.0);
    EXPECT_EQ(p->parameter_automation_value, 60);
    set(p.param, "parameter_mmax", {AS("x")});   // a symbol keeps the bound
    EXPECT_EQ(p->parameter_mmax, 50);
}

TEST(ParamSettings, ModulationModeByType)
{
    const struct { long type, mode, stored; double amount; } cases[] = {
        {PARAM_TYPE_INT, 2, 0, 0},   {PARAM_TYPE_INT, 4, 4, 0},  {PARAM_TYPE_FLOAT, 2, 2, 0},
        {PARAM_TYPE_FLOAT, 1, 1, 1}, {PARAM_TYPE_FLOAT, 9, 4, 0}, {PARAM_TYPE_ENUM, 4, 0, 0},
        {PARAM_TYPE_BLOB, 1, 0, 0}};
    for (const auto &c : cases) {
        Parameter p(c.type);
        p->parameter_clipmodulation_value = 0.5;
        set(p.param, "parameter_modmode", (double)c.mode);
        EXPECT_EQ(p->parameter_modmode, c.stored) << c.type << " " << c.mode;
        EXPECT_EQ(p->parameter_clipmodulation_value, c.amount) << c.type << " " << c.mode;
    }
    Parameter p;   // a Float that becomes Int keeps its modulation as Absolute
    set(p.param, "parameter_modmode", 2.0);
    set(p.param, "parameter_type", 1.0);
    EXPECT_EQ(p->parameter_modmode, 4);
    set(p.param, "parameter_modrange", {AF(9), AF(-3)});
    EXPECT_EQ(text(get(p.param, "parameter_modrange")), "-3 9");
}

TEST(ParamSettings, VisibilityAndUnitStyleByType)
{
    const struct { long type; const char *attr; double value; const char *reads; } cases[] = {
        {PARAM_TYPE_BLOB, "parameter_invisible", 0, "1"}, {PARAM_TYPE_FILE, "parameter_invisible", 2, "2"},
        {PARAM_TYPE_FLOAT, "parameter_invisible", 7, "2"}, {PARAM_TYPE_ENUM, "parameter_unitstyle", 3, "9"},
        {PARAM_TYPE_ENUM, "parameter_unitstyle", 10, "10"}, {PARAM_TYPE_FLOAT, "parameter_unitstyle", 12, "10"},
        {PARAM_TYPE_FLOAT, "parameter_unitstyle", -2, "0"}, {PARAM_TYPE_INT, "parameter_steps", -4, "0"}};
    for (const auto &c : cases) {
        Parameter p(c.type);
        set(p.param, c.attr, c.value);
        EXPECT_EQ(text(get(p.param, c.attr)), c.reads) << c.type << " " << c.attr << " " << c.value;
    }
    Parameter blob(PARAM_TYPE_FLOAT);   // the stored visibility reads by the type in force
    set(blob.param, "parameter_invisible", 0.0);
    set(blob.param, "parameter_type", 3.0);
    EXPECT_EQ(text(get(blob.param, "parameter_invisible")), "1");
}

TEST(ParamSettings, TheInspectorIsOfferedWhatTheTypeAllows)
{
    auto disabled = [](Parameter &p, const char *twin) { return object_attr_getdisabled(p.owner, gensym(twin)); };
    auto menu = [](Parameter &p, const char *twin) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getenumenabled(p.owner, gensym(twin), &ac, &av);
        std::vector<atom> v(av, av + ac);
        sysmem_freeptr(av);
        return text(v);
    };
    Parameter blob(PARAM_TYPE_BLOB);
    for (const char *twin : {"_parameter_range", "_parameter_steps", "_parameter_units", "_parameter_modmode"})
        EXPECT_TRUE(disabled(blob, twin)) << twin;
    EXPECT_TRUE(object_attr_getdisabled(blob.owner, gensym("parameter_mappable")));
    EXPECT_EQ(menu(blob, "_parameter_invisible"), "0 1 1");

    set(blob.param, "parameter_type", (double)PARAM_TYPE_FLOAT);   // and back
    EXPECT_FALSE(disabled(blob, "_parameter_range"));
    EXPECT_FALSE(object_attr_getdisabled(blob.owner, gensym("parameter_mappable")));
    set(blob.param, "parameter_type", (double)PARAM_TYPE_BLOB);
    EXPECT_TRUE(object_attr_getdisabled(blob.owner, gensym("parameter_mappable")));

    Parameter in(PARAM_TYPE_INT);
    EXPECT_FALSE(disabled(in, "_parameter_range"));
    EXPECT_FALSE(object_attr_getdisabled(in.owner, gensym("parameter_mappable")));
    EXPECT_EQ(menu(in, "_parameter_modmode"), "1 0 0 0 1");
    EXPECT_EQ(in->parameter_modmode, 4);   // the Float's Additive became Absolute
    EXPECT_FALSE(disabled(in, "_parameter_modrange"));
    set(in.param, "parameter_modmode", 0.0);
    EXPECT_TRUE(disabled(in, "_parameter_modrange"));   // only Absolute has a range

    Parameter en(PARAM_TYPE_ENUM);
    EXPECT_TRUE(disabled(en, "_parameter_units"));   // custom units only with the Custom style
    EXPECT_FALSE(disabled(en, "_parameter_enum_icons"));
    EXPECT_EQ(menu(en, "_parameter_unitstyle"), "0 0 0 0 0 0 0 0 0 1 1");
    set(en.param, "parameter_unitstyle", 9.0);
    EXPECT_FALSE(disabled(en, "_parameter_units"));
}

TEST(ParamSettings, ABoxShowingItsSettingsAsTheyAreKeepsNoFlagsOfItsOwn)
{
    // the flags a loaded box's offer needs are those its attributes show
    // already: neither the object nor its "valueof" makes a table of flags
    _jpatcher *p = load(document({param_box("obj-1", "number", "\"parameter_longname\": \"volume\"")}));
    void *o = object_of(p, "obj-1");
    void *valueof = object_attr_get(o, gensym("valueof"));
    ASSERT_TRUE(valueof);
    void *table = nullptr;
    EXPECT_NE(object_obex_lookup(o, gensym("disabledattrs"), &table), VEK_ERR_NONE);
    EXPECT_NE(object_obex_lookup(valueof, gensym("disabledattrs"), &table), VEK_ERR_NONE);
    EXPECT_FALSE(object_attr_getdisabled(o, gensym("parameter_mappable")));
    EXPECT_FALSE(object_attr_getdisabled(valueof, gensym("parameter_info")));
    set(param_of(p, "obj-1"), "parameter_type", (double)PARAM_TYPE_BLOB);
    EXPECT_TRUE(object_attr_getdisabled(o, gensym("parameter_mappable")));
    EXPECT_TRUE(object_attr_getdisabled(valueof, gensym("parameter_info")));
    set(param_of(p, "obj-1"), "parameter_type", (double)PARAM_TYPE_FLOAT);
    EXPECT_FALSE(object_attr_getdisabled(o, gensym("parameter_mappable")));
    EXPECT_FALSE(object_attr_getdisabled(valueof, gensym("parameter_info")));
    object_free(p);
}

TEST(ParamSettings, SavingABoxLeavesTheSettingsOfItsValueofAsDeclared)
{
    // the settings every "valueof" carries are shared as declared: saving
    // the box reads them where they wait and makes no records of them
    _jpatcher *p = load(document({param_box("obj-1", "number", "\"parameter_longname\": \"volume\"")}));
    void *valueof = object_attr_get(object_of(p, "obj-1"), gensym("valueof"));
    ASSERT_TRUE(valueof);
    std::string first = save(p);
    EXPECT_NE(first.find("\"parameter_longname\" : \"volume\""), std::string::npos) << first;
    EXPECT_EQ(save(p), first);
    EXPECT_EQ(attr_settings_unmade(valueof), 1);
    EXPECT_EQ(((_attr *)valueof)->settings, nullptr);
    object_free(p);
}

TEST(ParamSettings, InitialValuesOwnWhatTheyHold)
{
    Parameter f;
    set(f.param, "parameter_initial", {AF(5), AF(6)});   // one value for a Float
    EXPECT_EQ(text(get(f.param, "parameter_initial")), "5");
    set(f.param, "parameter_initial", std::vector<atom>{});
    EXPECT_TRUE(get(f.param, "parameter_initial").empty());

    Parameter b(PARAM_TYPE_BLOB);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("k"), 1);
    _string *s = string_new("keep");
    object *other = (object *)hashtab_new(0);
    atom dv, sv, ov;
    atom_setobj(&dv, d);
    atom_setobj(&sv, s);
    atom_setobj(&ov, other);
    set(b.param, "parameter_initial", {dv, A(3), sv, ov});
    std::vector<atom> held = get(b.param, "parameter_initial");
    ASSERT_EQ(held.size(), 4u);
    EXPECT_NE(held[0].a_w.w_obj, (object *)d);   // copies, not the caller's objects
    EXPECT_NE(held[2].a_w.w_obj, (object *)s);
    EXPECT_EQ(held[3].a_type, ATOM_SYM);         // what cannot be copied is not kept
    set(b.param, "parameter_initial", {A(1)});   // the copies go with the old value
    EXPECT_STREQ(string_getptr(s), "keep");      // the caller's objects stay
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    object_free(d);
    object_free(s);
    object_free(other);
}

TEST(ParamSettings, NamesAndTextsFromDocumentsAreBounded)
{
    Parameter p;
    set(p.param, "parameter_longname", {AS("volume")});
    set(p.param, "parameter_longname", {AS("")});   // an empty name is not taken
    EXPECT_STREQ(p->parameter_longname->name, "volume");
    set(p.param, "parameter_longname", {AS("gain"), A(2)});
    EXPECT_STREQ(p->parameter_longname->name, "gain 2");
    symbol *old = nullptr;
    object_obex_lookupsym(p.param, gensym("old_longname"), &old);
    EXPECT_STREQ(old ? old->name : "", "volume");

    std::string huge(5000, 'x');
    set(p.param, "parameter_annotation_name", {AS(huge.c_str())});
    EXPECT_EQ(std::string(p->parameter_annotation_name->name).size(), 4095u);
    EXPECT_EQ(p.owner->annotation_name, p->parameter_annotation_name);   // mirrored to the owner
    set(p.param, "parameter_info", {AS("about"), AS("it")});
    EXPECT_STREQ(p.owner->annotation->name, "about it");
    set(p.param, "parameter_info", std::vector<atom>{});   // cleared without touching the owner
    EXPECT_STREQ(p->parameter_info->name, "");
    EXPECT_STREQ(p.owner->annotation->name, "about it");
    set(p.param, "parameter_enum", {AS(huge.c_str()), AS("b")});
    EXPECT_EQ(std::string(atom_getsym(p->enum_items)->name).size(), 1023u);
}

TEST(ParamSettings, SmallSettings)
{
    Parameter p;
    set(p.param, "parameter_order", {AF(3.5)});   // only a long is an order
    EXPECT_EQ(p->parameter_order, 0);
    set(p.param, "parameter_order", 3.0);
    EXPECT_EQ(p->parameter_order, 3);
    set(p.param, "parameter_type_enable", std::vector<atom>{});
    EXPECT_EQ(p->parameter_type_enable, 0);
    EXPECT_EQ(object_attr_setvalueof(p.param, gensym("parameter_mapping_index"), 1,
                                      std::vector<atom>{AF(2.5)}.data()),
              VEK_ERR_GENERIC);
    set(p.param, "parameter_mapping_index", 7.0);
    EXPECT_EQ(p->parameter_mapping_index, 7);
    set(p.param, "parameter_type", 9.0);   // clipped to File
    EXPECT_EQ(p->parameter_type, PARAM_TYPE_FILE);
}

} // namespace
