// The parameter API: the "param.api" box answering "getinfo" with a named
// dictionary, and the functions by long name for values, mapping and the
// state of parameter mode.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramapi.h"
#include "parameters/hub/paramhub.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/atoms.h"
#include "tests/support/posts.h"

#include <string>

namespace {

using namespace ptest;
using vektest::AF;
using vektest::AS;

// The extra settings must already be JSON pairs. The comma is added only when there are some, so a
// lone name does not leave a trailing comma.
std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// What reaches an inlet: the dictionary a "dictionary" message names, as text.
struct Catcher {
    object ob;
    // Held by pointer because object_alloc makes the object from its class; catcher_new creates
    // the string and catcher_free deletes it.
    std::string *got;
};
vekclass *s_catcher;

void catcher_anything(Catcher *x, symbol *s, long ac, atom *av)
{
    // Anything but a "dictionary" message with one symbol is dropped, so an empty string in the
    // test means that no named dictionary arrived.
    if (s != gensym("dictionary") || ac != 1 || av->a_type != ATOM_SYM)
        return;
    // The lookup retains the dictionary, so each path past the null check must reach the release
    // at the end.
    _dictionary *d = dictobj_findregistered_retain(av->a_w.w_sym);
    if (!d)
        return;
    // The order of this list, not the dictionary's own order, fixes the order of the text that the
    // test compares.
    for (const char *key : {"longname", "shortname", "type", "min", "max"}) {
        // Reset for each key, so that a lookup which writes nothing gives an empty value and not
        // the one of the key before.
        long n = 0;
        atom *v = nullptr;
        dictionary_getatoms(d, gensym(key), &n, &v);
        // Works on a copy: a string object is replaced by its text here without touching the atoms
        // the dictionary holds.
        std::vector<atom> value(v, v + n);
        if (n == 1 && v->a_type == ATOM_OBJ)   // a string
            value = {AS(string_getptr((_string *)v->a_w.w_obj))};
        *x->got += std::string(x->got->empty() ? "" : " ") + key + "=" + text(value);
    }
    dictobj_release(d);
}

void *catcher_new()
{
    auto *x = (Catcher *)object_alloc(s_catcher);
    x->got = new std::string;
    return x;
}
void catcher_free(Catcher *x) { delete x->got; }

_jbox *add(_jpatcher *p, const std::string &text, double y)
{
    char fmt[256];
    std::snprintf(fmt, sizeof fmt, "@vekclass newobj @text \"%s\" @patching_rect 10 %g 80 22", text.c_str(), y);
    // The finished text goes through "%s", so a percent sign in it is not read as a format
    // directive a second time.
    return newobject_sprintf(p, "%s", fmt);
}

TEST(ParamApi, TheBoxDescribesAParameterByName)
{
    // The class pointer outlives the test, so a repeated run in the same process does not register
    // the class twice.
    if (!s_catcher) {
        s_catcher = class_new("ptest_catcher", (method)catcher_new, (method)catcher_free, sizeof(Catcher), nullptr,
                              ATOM_NOTHING, 0);
        class_addmethod(s_catcher, (method)catcher_anything, "anything", ATOM_GIMME, 0);
        class_register(gensym("box"), s_catcher);
    }
    _jpatcher *p = load(document({param_box("obj-1", "number", named("volume", "\"parameter_shortname\": \"vol\""))}));
    // Must exist before the boxes are made, because the notice is posted when a box is created.
    // Two boxes are added and the count must still be 1.
    PostCapture posts;
    _jbox *api = add(p, "param.api", 60);
    _jbox *other = add(p, "param.api volume", 90);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(posts.count("the param.api object is unsupported and subject to change."), 1u);
    _jbox *catcher = add(p, "ptest_catcher", 120);
    jpatchercontroller_connectobjects((_jpatchercontroller *)jpatcher_get_controller(p), api, 0, catcher, 0, nullptr);
    std::string *got = ((Catcher *)jbox_get_object(catcher))->got;
    typedmess(jbox_get_object(api), gensym("getinfo"), 0, nullptr);   // no name: nothing
    EXPECT_EQ(*got, "");
    atom name = AS("volume");
    typedmess(jbox_get_object(api), gensym("getinfo"), 1, &name);
    EXPECT_EQ(*got, "longname=volume shortname=vol type=1 min=0 max=127");
    atom missing = AS("nothing");
    // Cleared first, so that the empty string afterwards shows the unknown name sent nothing, and
    // not that the old answer was missing.
    got->clear();
    typedmess(jbox_get_object(api), gensym("getinfo"), 1, &missing);
    EXPECT_EQ(*got, "");
    (void)other;
    object_free(p);
}

TEST(ParamApi, ValuesByLongName)
{
    _jpatcher *p = load(document({param_box("obj-1", "flonum", named("level", "\"parameter_mmax\": 10")),
                                  param_newobj("obj-2", "ptest_valued",
                                               named("menu", "\"parameter_type\": 2, \"parameter_enum\": [1, 2, 3, 4]")),
                                  param_newobj("obj-3", "ptest_valued", named("blob"))}));
    void *level = object_of(p, "obj-1");
    // Lies 0.0000001 below 3 and is stored as exactly 3, while 2.9999 further down, 0.0001 below,
    // is kept as it is. The set call therefore snaps only values very close to a whole number.
    atom v = AF(2.9999999);
    EXPECT_EQ(parameter_api_setvalue(p, gensym("level"), 1, &v), VEK_ERR_NONE);
    EXPECT_EQ(value_of(level), 3);
    v = AF(2.9999);
    parameter_api_setvalue(p, gensym("level"), 1, &v);
    EXPECT_DOUBLE_EQ(value_of(level), 2.9999);
    // Starts as zero and null, is handed to three getters in turn, and is freed once after the
    // last of them.
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(parameter_api_getvalue(p, gensym("level"), &ac, &av), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 2.9999);
    v = AF(3);
    parameter_api_setvalue(p, gensym("menu"), 1, &v);   // the last of four items
    // The four items have indices 0 to 3, so the value 3 normalizes to 3 / 3 = 1.
    EXPECT_EQ(parameter_api_getnormalizedvalue(p, gensym("menu"), &ac, &av), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 1);
    EXPECT_EQ(parameter_api_getvalue(p, gensym("blob"), &ac, &av), VEK_ERR_GENERIC);   // not numeric
    EXPECT_EQ(parameter_api_setvalue(p, gensym("nothing"), 1, &v), VEK_ERR_GENERIC);
    sysmem_freeptr(av);
    EXPECT_EQ(parameter_api_verify_paramname(p, gensym("menu")), 1);
    // The name belongs to a parameter of this patcher and verification still answers 0, so a 0
    // does not show that a name is unused.
    EXPECT_EQ(parameter_api_verify_paramname(p, gensym("blob")), 0);
    EXPECT_EQ(parameter_api_box_fromparamname(p, gensym("level")), (void *)box(p, "obj-1"));
    EXPECT_EQ(parameter_api_getparamname(box(p, "obj-1")), gensym("level"));
    object_free(p);
}

TEST(ParamApi, MappabilityAndTheStateOfParameterMode)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("on")),
                                  "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"toggle\", \"patching_rect\": [90, 10, 20, 20]}}",
                                  param_newobj("obj-3", "ptest_valued", named("blob"))}));
    _jbox *on = box(p, "obj-1"), *off = box(p, "obj-2"), *blob = box(p, "obj-3");
    EXPECT_EQ(parameter_api_objectisparameter(on), 1);
    EXPECT_EQ(parameter_api_objectisparameter(off), 0);
    EXPECT_EQ(parameter_api_objectismappable(on, 0), 1);
    EXPECT_EQ(parameter_api_objectismappable(off, 0), 0);
    EXPECT_EQ(parameter_api_objectismappable(off, 1), 1);   // it could become a parameter
    EXPECT_EQ(parameter_api_objectismappable(blob, 1), 0);
    // The three states seen here are 3 for a box that is a mappable parameter, 2 for one that
    // could become a parameter, and 0 for the parameter without a numeric value.
    EXPECT_EQ(parameter_api_getparameterenablestate(on), 3);
    EXPECT_EQ(parameter_api_getparameterenablestate(off), 2);
    EXPECT_EQ(parameter_api_getparameterenablestate(blob), 0);
    // Switching the setting off wins over the second argument: the next call passes 1 and still
    // gets 0.
    object_attr_setlong(jbox_get_object(on), gensym("parameter_mappable"), 0);
    EXPECT_EQ(parameter_api_objectismappable(on, 1), 0);
    object_free(p);
}

} // namespace
