// The hub as a host device reads and drives it: queries by index, host
// automation applied at once or ramped over ticks (a parameter pending
// once however often it is set), records written to the host's automation
// stream and the full-buffer notice, and focus sent to the device.
#include "tests/support/hostdevice.h"
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/paramhub.h"
#include "tests/support/logcapture.h"

#include <string>
#include <vector>

namespace {

using namespace ptest;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// A device patcher of four parameters in the host program, on a
// scheduler whose time the test sets.
struct Device {
    HostDevice *device;
    HostInterface *plug;
    _jpatcher *p;
    t_param_hub *hub;
    void *sched;
    Device()
    {
        device = new_host_device("tarnowner");
        plug = new_host_interface(1);
        _hashtab *proto = hashtab_new(0);
        hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        hashtab_storeflags(proto, gensym("##pluginterface##"), plug, HASHTAB_FLAG_REFERENCE);
        std::string json = document({
            param_newobj("obj-1", "ptest_valued", named("level", "\"parameter_type\": 0, \"parameter_mmax\": 100")),
            param_newobj("obj-2", "ptest_valued",
                         named("mode", "\"parameter_type\": 2, \"parameter_enum\": [\"low\", \"mid\", \"high\"]")),
            param_newobj("obj-3", "ptest_valued", named("kept", "\"parameter_type\": 0, \"parameter_invisible\": 1")),
            param_newobj("obj-4", "ptest_valued", named("quiet", "\"parameter_type\": 0, \"parameter_invisible\": 2")),
        });
        p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
        hub = parameter_get_hub_for_patcher(p, 0);
        sched = scheduler_fromobject(p);
        scheduler_chaintoglobal(sched, 0);
        scheduler_is_run_by_pluginterface(sched);
    }
    ~Device()
    {
        object_free(p);
        object_free(plug);
        object_free(device);
    }
    void at(double t) { scheduler_settime(sched, t); }
    template <typename... Args> long ask(const char *msg, Args... args)
    {
        return (long)(t_ptr_int)object_method(hub, gensym(msg), args...);
    }
    // The host's setter, called as the host calls it (the values are doubles).
    void automate(long index, double value, double time, double ramptime, const char *msg = "setautomationvalue")
    {
        auto fn = (void (*)(t_param_hub *, long, double, double, double, double))zgetfn(hub, gensym(msg));
        ASSERT_NE(fn, nullptr);
        fn(hub, index, value, time, ramptime, 0);
    }
    const char *valuestring(long index, double value)
    {
        auto fn = (void *(*)(t_param_hub *, long, const char **, double))zgetfn(hub, gensym("getparamvaluestring"));
        const char *text = nullptr;
        fn(hub, index, &text, value);
        return text;
    }
};

TEST(ParamHost, QueriesByIndex)
{
    Device d;
    ASSERT_NE(d.hub, nullptr);
    const char *text = nullptr;
    // inside the host nothing gathers at load: index 0 fails until the count is asked
    EXPECT_EQ(d.ask("getparamname", (void *)0, &text), -1);
    long count = -1;
    EXPECT_EQ(d.ask("getparamcount", &count), 0);
    EXPECT_EQ(count, 2);   // Stored Only and Hidden parameters get no index
    EXPECT_EQ(d.ask("getparamname", (void *)0, &text), 0);
    EXPECT_STREQ(text, "level");
    EXPECT_EQ(d.ask("getparamname", (void *)(t_ptr_int)count, &text), -1);
    EXPECT_EQ(text, nullptr);
    long type = 0;
    EXPECT_EQ(d.ask("getparamtype", (void *)1, &type), 0);
    EXPECT_EQ(type, PARAM_TYPE_ENUM);
    const char **names = nullptr;
    long n = 0;
    for (int call = 0; call < 2; call++) {   // the second call frees the first array
        ASSERT_EQ(d.ask("getparamenumnames", (void *)1, &names, &n), 0);
        ASSERT_EQ(n, 3);
        EXPECT_STREQ(names[0], "low");
        EXPECT_STREQ(names[2], "high");
    }
    EXPECT_EQ(d.ask("getparamenumnames", (void *)0, &names, &n), -1);   // Float
    EXPECT_EQ(names, nullptr);
    EXPECT_STREQ(d.valuestring(1, 1), "mid");
    symbol *cls = nullptr;
    EXPECT_EQ(d.ask("getparamboxclass", (void *)0, &cls), 0);
    EXPECT_STREQ(cls->name, "ptest_valued");
    float lo = -1, hi = -1;
    EXPECT_EQ(d.ask("getparamvaluerange", (void *)0, &lo, &hi), 0);
    EXPECT_EQ(hi, 100);

    // after the swap the host's automation states come in on the main thread
    d.device->parameterstate = 3;
    run_queue();
    EXPECT_EQ(param_of(d.p, "obj-1")->parameter_automation_state, 3);
    EXPECT_EQ(param_of(d.p, "obj-2")->parameter_automation_state, 3);

    // device state bits: a notice that changes nothing tells nobody
    EXPECT_EQ(d.ask("devicestate", (void *)4, (void *)1), 0);
    EXPECT_EQ(d.hub->devicestate, 4u);
    d.ask("devicestate", (void *)4, (void *)1);
    EXPECT_EQ(d.hub->devicestate, 4u);
    d.ask("devicestate", (void *)4, (void *)0);
    EXPECT_EQ(d.hub->devicestate, 0u);
}

TEST(ParamHost, AutomationAppliesAtOnceOrRampsOverTicks)
{
    Device d;
    long count = 0;
    d.ask("getparamcount", &count);
    auto *level = (Valued *)object_of(d.p, "obj-1");
    t_param_object *x = param_of(d.p, "obj-1");
    ASSERT_TRUE(level && x);
    d.at(100);
    d.automate(0, 40, 100, 0);
    EXPECT_EQ(level->value, 40);   // no ramp and its time has come: at once

    // a ramp of 100 ms from 40 to 80 advances on each tick until it ends
    d.automate(0, 80, 100, 100);
    EXPECT_EQ(d.hub->curpending->count, 1u);
    const struct { double at; double value; } steps[] = {{150, 60}, {200, 80}};
    for (const auto &s : steps) {
        d.at(s.at);
        d.ask("tick");
        EXPECT_DOUBLE_EQ(x->parameter_automation_value, s.value) << s.at;
        EXPECT_DOUBLE_EQ(level->value, s.value) << s.at;
    }
    d.ask("tick");
    EXPECT_EQ(d.hub->curpending->count, 0u);   // the ramp ran out

    // many sets between two ticks enter the parameter once
    for (int i = 0; i < 50; i++)
        d.automate(0, i, 300, 10);
    EXPECT_EQ(d.hub->curpending->count, 1u);

    // during a restore the value waits for its end and is not announced
    object_method(d.hub, gensym("beginrestore"));
    d.automate(0, 12, 300, 0);
    EXPECT_NE(level->value, 12);
    object_method(d.hub, gensym("endrestore"));
    EXPECT_EQ(level->value, 12);
}

TEST(ParamHost, LocalChangesGoToTheHostsAutomationStream)
{
    Device d;
    long count = 0;
    d.ask("getparamcount", &count);
    d.plug->schedtime = 250;
    d.plug->told->clear();
    const struct { const char *id; size_t written; } cases[] = {
        {"obj-1", 1},   // automatable
        {"obj-3", 0},   // Stored Only: no index
        {"obj-4", 0},   // Hidden
    };
    for (const auto &c : cases) {
        size_t before = d.plug->told->size();
        param_object_set_automation_value(param_of(d.p, c.id), 30);
        EXPECT_EQ(d.plug->told->size() - before, c.written) << c.id;
    }
    ASSERT_FALSE(d.plug->told->empty());
    EXPECT_EQ(d.plug->told->front(), "write 250 0 30");
    d.ask("begingesture");
    EXPECT_EQ(d.plug->told->back(), "write 250 999999 1");

    LogCapture log;
    d.plug->capacity = 0;
    EXPECT_EQ(param_hub_write_param_automation(d.hub, 0, 1), -1);
    EXPECT_TRUE(log.contains("create_param_automation: parambuffer is full!"));
}

TEST(ParamHost, FocusTellsTheDeviceWhichParameter)
{
    Device d;
    long count = 0;
    d.ask("getparamcount", &count);
    d.device->told->clear();
    t_param_object *stored = param_of(d.p, "obj-3");
    t_param_object *mode = param_of(d.p, "obj-2");
    d.ask("wantsfocus", stored);
    EXPECT_EQ(stored->parameter_focus, 1);
    d.ask("wantsfocus", mode);
    EXPECT_EQ(stored->parameter_focus, 0);
    EXPECT_EQ(d.hub->focusparam, mode);
    EXPECT_EQ(*d.device->told, (std::vector<std::string>{"deviceselected", "focus 1"}));
    d.ask("unselectdevice");
    EXPECT_EQ(mode->parameter_focus, 0);
    EXPECT_EQ(d.hub->focusparam, nullptr);
}

} // namespace
