// What a parameter follows of its owner and its patcher: which parameters
// keep a blob value, which settings the parameters window may show, the
// owner's attribute changes, and the host device's gesture and context
// menu for a parameter inside a device.
#include "tests/support/hostdevice.h"
#include "parameters/tests/paramfixture.h"
#include "parameters/core/attrparam.h"
#include "parameters/core/paramclass.h"
#include "parameters/core/paramload.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramvalue.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "tests/support/atoms.h"
#include "tests/support/posts.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace ptest;
using vektest::A;
using vektest::AO;
using vektest::AS;

// Returns JSON members without enclosing braces, to be set inside a box's attributes: named("a",
// "\"parameter_type\": 0") gives "parameter_longname": "a", "parameter_type": 0. With an empty
// second argument no comma is added. Nothing is escaped, so a name holding a quote would break the
// JSON.
std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// A document loaded as the patcher of a host device of the class.
struct InDevice {
    InDevice(const char *deviceclass, const std::vector<std::string> &boxes)
    {
        // The device must exist before the load, since the patcher's boxes find it through the
        // prototype table passed to the loader.
        device = new_host_device(deviceclass);
        _hashtab *proto = hashtab_new(0);
        // Stored as a reference, so freeing the table below leaves the device alive; the
        // destructor frees it.
        hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        std::string json = document(boxes);
        p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
    }
    ~InDevice()
    {
        // The patcher goes first, so that its parameters still have a live device while they are
        // torn down.
        object_free(p);
        object_free(device);
    }
    HostDevice *device;
    _jpatcher *p;
};

TEST(ParamOwner, WhichParametersKeepABlobValue)
{
    // The answer depends on type and visibility together: at visibility 0 a Float keeps nothing
    // while a Blob does, and at 2 the Blob keeps nothing either.
    const struct { long type, visibility; bool kept; } cases[] = {
        {PARAM_TYPE_FLOAT, 1, true}, {PARAM_TYPE_FLOAT, 0, false}, {PARAM_TYPE_ENUM, 1, true},
        {PARAM_TYPE_BLOB, 0, true},  {PARAM_TYPE_BLOB, 2, false},  {PARAM_TYPE_FILE, 1, true}};
    for (const auto &c : cases) {
        // A new parameter for each row, so a blob value kept by an earlier row cannot make a later
        // one pass.
        Parameter p(c.type);
        set(p.param, "parameter_invisible", (double)c.visibility);
        atom a = A(3);
        param_object_parameter_setblobval(p.param, 1, &a);
        EXPECT_EQ(p->blob_value != nullptr, c.kept) << c.type << " " << c.visibility;
    }
    // a File parameter inside the host program leaves its file to the host
    InDevice in("tarnowner", {param_newobj("obj-1", "ptest_valued", named("file", "\"parameter_type\": 4"))});
    t_param_object *file = param_of(in.p, "obj-1");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(param_object_is_blobstored(file));
    // The same box and settings as above; the class of the enclosing device alone turns the answer
    // from false to true.
    InDevice plugin("vektilde_plugdevice", {param_newobj("obj-1", "ptest_valued", named("file", "\"parameter_type\": 4"))});
    EXPECT_TRUE(param_object_is_blobstored(param_of(plugin.p, "obj-1")));
}

TEST(ParamOwner, WhatTheParametersWindowMayShow)
{
    // One setting can differ by type: parameter_units shows for a Float but not for an Enum, and
    // parameter_info for a Float but not for a Blob.
    const struct { long type; const char *attr; bool shown; } cases[] = {
        {PARAM_TYPE_FLOAT, "parameter_units", true},   {PARAM_TYPE_ENUM, "parameter_units", false},
        {PARAM_TYPE_INT, "parameter_modmode", true},   {PARAM_TYPE_ENUM, "parameter_modmode", false},
        {PARAM_TYPE_BLOB, "parameter_invisible", true}, {PARAM_TYPE_FILE, "parameter_invisible", false},
        {PARAM_TYPE_FILE, "parameter_order", true},    {PARAM_TYPE_FLOAT, "parameter_mapping_index", false},
        {PARAM_TYPE_BLOB, "parameter_info", false},    {PARAM_TYPE_FLOAT, "parameter_info", true},
    };
    for (const auto &c : cases) {
        Parameter p(c.type);
        EXPECT_EQ(param_object_display_enabled(p.param, gensym(c.attr)) != 0, c.shown) << c.type << " " << c.attr;
    }
    Parameter typed;
    set(typed.param, "parameter_type_enable", 3.0);
    EXPECT_FALSE(param_object_display_enabled(typed.param, gensym("parameter_type")));
    Parameter file(PARAM_TYPE_FILE);
    // This must hold before the object is put in, or the false below would prove nothing about the
    // object.
    EXPECT_TRUE(param_object_display_enabled(file.param, gensym("parameter_initial")));
    _dictionary *d = dictionary_new();
    set(file.param, "parameter_initial", std::vector<atom>{AO(d)});   // an object in the initial value
    EXPECT_FALSE(param_object_display_enabled(file.param, gensym("parameter_initial")));
    object_free(d);
    // Written straight to the field rather than through an attribute. The table above shows
    // parameter_order for a File, so the change to false comes from this value.
    file->parameter_bogus = 2;
    EXPECT_FALSE(param_object_display_enabled(file.param, gensym("parameter_order")));
}

TEST(ParamOwner, TheOwnersChangesReachItsParameter)
{
    _jpatcher *p = load(document({param_newobj("obj-1", "ptest_valued", named("a", "\"parameter_type\": 0")),
                                  param_box("obj-2", "number", named("b"))}));
    void *o = object_of(p, "obj-1");
    t_param_object *x = object_parameter_get(o);
    ASSERT_NE(x, nullptr);
    set(o, "annotation_name", std::vector<atom>{AS("Cutoff"), AS("frequency")});
    // The two symbols set on the owner arrive as one, joined by a space.
    EXPECT_STREQ(x->parameter_annotation_name->name, "Cutoff frequency");
    // Starts at 0, so the 1 expected below has to come from the call.
    long visible = 0;
    EXPECT_EQ(object_parameter_get_effective_annotation_name(o, &visible), gensym("Cutoff frequency"));
    EXPECT_EQ(visible, 1);

    // the parameter of an abstraction records its overridden settings
    x->inherited = 1;
    set(o, "_parameter_unitstyle", 4.0);
    // The owner's attribute has a leading underscore, but the override is recorded under the
    // parameter's own name without it.
    ASSERT_NE(x->overrides, nullptr);
    t_atom_long style = 0;
    EXPECT_EQ(dictionary_getlong(x->overrides, gensym("parameter_unitstyle"), &style), VEK_ERR_NONE);
    EXPECT_EQ(style, 4);

    // Capturing starts before both settings: the first takes index 3 and the second asks for the
    // same one, and together they must post the message exactly once.
    PostCapture posts;
    set(x, "parameter_mapping_index", 3.0);
    set(param_of(p, "obj-2"), "parameter_mapping_index", 3.0);
    EXPECT_EQ(posts.count("Automapping index exists."), 1u);
    object_free(p);
}

TEST(ParamOwner, PathsAndSavedStates)
{
    std::string inner = "{\"boxes\": [" + param_box("obj-7", "number", named("deep")) + "], \"lines\": []}";
    _jpatcher *p = load(document({"{\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"p inner\", "
                                  "\"patching_rect\": [10, 80, 60, 22], \"patcher\": " + inner + "}}"}));
    auto *inside = (_jpatcher *)jbox_get_object(box(p, "obj-3"));
    ASSERT_TRUE(jpatcher_is_patcher(inside));
    // The path is read from the object behind "valueof". It joins the box ids from the outside in
    // with "::", so obj-7 inside obj-3 gives obj-3::obj-7.
    auto *valueof = (object *)object_attr_get(object_of(inside, "obj-7"), gensym("valueof"));
    EXPECT_EQ(text(get(valueof, "parameter_path")), "obj-3::obj-7");
    object_free(p);

    // A missing parameter_enable is told apart from a stored 0: it gives -1.
    struct { const char *saved; long state; } states[] = {{"{\"saved_object_attributes\": {\"parameter_enable\": 1}}", 1},
                                                          {"{\"saved_object_attributes\": {\"parameter_enable\": 0}}", 0},
                                                          {"{\"saved_object_attributes\": {}}", -1}};
    for (const auto &s : states) {
        _dictionary *d = dictionary_fromjson(s.saved);
        // The function takes no argument and reads the dictionary bound to this symbol. The
        // earlier binding is put back before the dictionary is freed, so the symbol is not left
        // pointing at freed memory.
        symbol *D = gensym("#D");
        void *was = D->thing;
        D->thing = d;
        EXPECT_EQ(object_parameter_getenable_savestate(), s.state) << s.saved;
        D->thing = was;
        object_free(d);
    }
    _dictionary *d = dictionary_fromjson("{\"_parameter_range\": [1, 2], \"annotation_name\": \"kept\"}");
    Parameter owned;
    object_parameter_dictionary_process(owned.owner, d);
    // The underscored entry is taken out of the dictionary as it is processed, while
    // annotation_name ends up on the owner.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("_parameter_range")));
    EXPECT_EQ(owned.owner->annotation_name, gensym("kept"));
    object_free(d);
}

TEST(ParamOwner, TheHostDeviceHearsOfGesturesAndGivesAMenu)
{
    InDevice in("tarnowner", {param_newobj("obj-1", "ptest_valued", named("knob", "\"parameter_type\": 0"))});
    void *o = object_of(in.p, "obj-1");
    t_param_object *x = object_parameter_get(o);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(object_parameter_is_in_Tarn(o));
    // Loading may already have sent the device messages; clearing them lets the comparison below
    // be exact.
    in.device->told->clear();
    object_parameter_value_changed(o, 1);   // the user began to change it
    EXPECT_EQ(*in.device->told, std::vector<std::string>{"begingesture"});
    in.device->told->clear();
    std::thread elsewhere([&] { param_object_tarn_gesture_begin(x); });
    // Joined before the check, so an empty list means the message was deferred and not merely
    // late. run_queue then delivers it on this thread.
    elsewhere.join();
    EXPECT_TRUE(in.device->told->empty());   // the device is addressed on the main thread only
    run_queue();
    EXPECT_EQ(*in.device->told, std::vector<std::string>{"begingesture"});

    in.device->told->clear();
    long count = 0;
    symbol *items[256];
    char *shortcuts[256];
    char checks[256];
    object_parameter_getcontextmenuitems(o, &count, items, shortcuts, checks);
    EXPECT_EQ(count, 0);   // not indexed by a host yet
    // Set by hand in place of a host's indexing. The same number comes back in the action message:
    // index 4 and action 1 give "contextmenu_action 4 1".
    x->parameter_index = 4;
    object_parameter_getcontextmenuitems(o, &count, items, shortcuts, checks);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(items[1], gensym("---"));
    object_parameter_contextaction(o, 1);
    EXPECT_EQ(in.device->told->back(), "contextmenu_action 4 1");

    // The context is opened on the device, yet it silences the parameter inside it. It must be
    // ended again, as the last check confirms.
    eventcontext *preset = eventcontext_begin(EVENTCONTEXT_PARAMETER, 0x10000905, 0, in.device);
    EXPECT_EQ(object_parameter_is_in_endrestorepreset(in.device), 1);
    in.device->told->clear();
    object_parameter_value_changed(o, 1);   // no gesture while the host restores a preset
    EXPECT_TRUE(in.device->told->empty());
    eventcontext_end(preset);
    EXPECT_EQ(object_parameter_is_in_endrestorepreset(in.device), 0);

    // a parameter without a host device ignores its gesture queue element
    Parameter loose;
    // No expectation follows: returning without a crash is the whole test.
    param_object_tarn_gesture_begin_qfn(loose.param);
}

/* A parameter's gesture queue element is made at its first gesture from
 * another thread: two threads that begin one at once share one element. */
TEST(ParamOwner, AGestureBegunFromTwoThreadsAtOnceIsToldOnce)
{
    // The element is made at a parameter's first gesture, so one box offers the race once; eight
    // boxes give eight tries.
    std::vector<std::string> boxes;
    for (int i = 1; i <= 8; i++)
        boxes.push_back(param_newobj("obj-" + std::to_string(i), "ptest_valued",
                                     named(("knob" + std::to_string(i)).c_str(), "\"parameter_type\": 0")));
    InDevice in("tarnowner", boxes);
    for (int i = 1; i <= 8; i++) {
        t_param_object *x = object_parameter_get(object_of(in.p, ("obj-" + std::to_string(i)).c_str()));
        ASSERT_NE(x, nullptr);
        in.device->told->clear();
        std::atomic<int> ready{0};
        auto begin = [&] {
            ready++;
            // Each thread counts itself in and spins until both have arrived, so the two calls
            // start as close together as possible.
            while (ready.load() < 2) {
            }
            param_object_tarn_gesture_begin(x);
        };
        std::thread one(begin), two(begin);
        one.join();
        two.join();
        EXPECT_TRUE(in.device->told->empty());
        run_queue();
        // Two begins before the queue runs must yield a single message; a second element would
        // show up here as a second "begingesture".
        EXPECT_EQ(*in.device->told, std::vector<std::string>{"begingesture"}) << "box " << i;
    }
}

TEST(ParamOwner, ADeprecatedColourDefaultBecomesADynamicColour)
{
    // The class is made just to carry the attribute: no object of it is created, and it is freed
    // at the end.
    vekclass *c = class_new("ptest_coloured", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, -1, 0));
    class_parameter_register_default_color(c, gensym("bgcolor"), gensym("surface_bg"));
    long ac = 0;
    atom *av = nullptr;
    class_attr_attr_getvalueof(c, gensym("bgcolor"), gensym("dynamiccolor_default"), &ac, &av);
    ASSERT_EQ(ac, 1);
    // Looks for the colour's name within the symbol, so the test does not depend on the exact text
    // around it.
    EXPECT_NE(std::string(atom_getsym(av)->name).find("surface_bg"), std::string::npos);
    // The getter allocated the atoms because it was handed a null pointer, which leaves the caller
    // to free them.
    sysmem_freeptr(av);
    class_free(c);
}

} // namespace
