// A parameter in a device patcher finds the host's device object through
// its patcher: the learning mode comes from the device, and the device's
// class tells whether the object runs inside the host program. The device
// and interface stand-ins answer in the forms the parameter system uses.
#include "tests/support/hostdevice.h"
#include "parameters/tests/paramfixture.h"
#include "parameters/global/paramglobal.h"

namespace {

using namespace ptest;

// A parameter whose owner sits in a patcher that holds a device.
struct InDevice {
    explicit InDevice(const char *deviceclass)
    {
        // Builds the chain the lookups follow: owner to patcher under "#P", patcher to device
        // under "##plugdevice##". Both links stand before the parameter is made on the owner.
        patcher = object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        device = new_host_device(deviceclass);
        // Stored as a reference, so the patcher does not own the device and the destructor frees
        // the device itself.
        object_obex_storeflags(patcher, gensym("##plugdevice##"), device, OBEX_STORE_REFERENCE);
        owner = object_new(gensym("nobox"), gensym("ptest_owner"));
        object_obex_storeflags(owner, gensym("#P"), patcher, OBEX_STORE_REFERENCE);
        param = param_object_new((object *)owner);
    }
    ~InDevice()
    {
        // Frees along the direction of the links, parameter first and device last, so that no
        // object outlives something that still refers to it.
        object_free(param);
        object_free(owner);
        object_free(patcher);
        object_free(device);
    }
    void *patcher, *owner;
    HostDevice *device;
    t_param_object *param;
};

TEST(HostDevice, TheParameterFindsTheDeviceOfItsPatcher)
{
    const struct { const char *cls; long intarn; } devices[] = {
        {"tarnowner", 1}, {"vft_device", 1}, {"vektilde_plugdevice", 0}};
    for (const auto &d : devices) {
        InDevice in(d.cls);
        in.device->learningmode = 2;
        EXPECT_EQ(param_object_get_plugdevice(in.param), (object *)in.device) << d.cls;
        EXPECT_EQ(object_attr_getlong(in.param, gensym("parameter_learning_mode")), 2) << d.cls;
        // The answer must be the same whether the question starts at the owner, one link below the
        // patcher, or at the patcher itself.
        EXPECT_EQ(object_is_in_Tarn(in.owner), d.intarn) << d.cls;
        EXPECT_EQ(object_is_in_Tarn(in.patcher), d.intarn) << d.cls;
        EXPECT_EQ(param_plugdevice_is_Tarn(in.device), d.intarn) << d.cls;
        EXPECT_EQ(object_is_in_device(in.owner), 0) << d.cls;   // no device document behind it
    }
}

TEST(HostDevice, TheStandInsAnswerInTheFormsTheyAreAsked)
{
    HostDevice *device = new_host_device("tarnowner");
    device->devicestate = 5;
    device->manualvalue = 0.25;
    atom index, rv;
    atom_setlong(&index, 3);
    EXPECT_EQ(object_method_typed(device, gensym("getdevicestate"), 0, nullptr, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 5);
    object_method_typed(device, gensym("getparamvalue_typemanual"), 1, &index, &rv);
    EXPECT_EQ(atom_getfloat(&rv), 0.25);
    object_method(device, gensym("begingesture"));
    object_method_typed(device, gensym("focus"), 1, &index, nullptr);
    object_method(device, gensym("fileref_changed"), gensym("clip"), gensym("/tmp/a.wav"));
    long count = 0;
    // The call passes no array length, so the caller has to bring enough room; two of the 256
    // places are filled here.
    symbol *items[256];
    const char *shortcuts[256];
    char checks[256];
    object_method(device, gensym("contextmenu_items"), (void *)3, &count, items, shortcuts, checks);
    EXPECT_EQ(count, 2);
    // The log holds four notifications in call order, with their arguments as text. The two typed
    // queries made before them, for the state and the value, leave no entry.
    EXPECT_EQ(*device->told, (std::vector<std::string>{"begingesture", "focus 3", "fileref_changed clip /tmp/a.wav",
                                                         "contextmenu_items 3"}));
    EXPECT_STREQ(object_attr_getsym(device, gensym("name"))->name, "Device");

    HostInterface *plug = new_host_interface(1);
    // With room for one record, the first write answers non-null and the second null, though both
    // pass the same arguments.
    plug->capacity = 1;
    void *out = object_method(plug, gensym("automationoutput"));
    char record[40] = {0};
    EXPECT_NE(object_method(out, gensym("write"), (void *)1, (void *)1, record), nullptr);
    EXPECT_EQ(object_method(out, gensym("write"), (void *)1, (void *)1, record), nullptr);   // full
    plug->schedtime = 1234.5;
    double t = 0;
    object_method(object_method(plug, gensym("audiobuffer")), gensym("server_getschedtime"), &t);
    EXPECT_EQ(t, 1234.5);
    EXPECT_EQ(object_attr_getlong(plug, gensym("plugcontext")), 1);
    object_free(plug);
    object_free(device);
}

} // namespace
