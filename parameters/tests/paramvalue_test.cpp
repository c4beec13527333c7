// Values between an object, its parameter and the host: the linear-value
// setter and what it lets through, value requests and queries, the value
// a box reports, the update limit and deferral of host-driven updates, the
// modulation of a finished tick, and the setter under several threads.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramvalue.h"
#include "parameters/hub/paramhub.h"
#include "tests/support/atoms.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ptest;
using vektest::A;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// A loaded patcher of one "ptest_valued" parameter, on a scheduler whose
// time the test sets.
struct Loaded {
    _jpatcher *p;
    Valued *o;
    t_param_object *x;
    void *sched;
    explicit Loaded(const std::string &settings)
    {
        p = load(document({param_newobj("obj-1", "ptest_valued", settings)}));
        o = (Valued *)object_of(p, "obj-1");
        x = object_parameter_get(o);
        sched = scheduler_fromobject(p);
        scheduler_chaintoglobal(sched, 0);
        scheduler_is_run_by_pluginterface(sched);
    }
    ~Loaded() { object_free(p); }
    void at(double t)
    {
        scheduler_settime(sched, t);
        scheduler_run(sched, t);
    }
};

TEST(ParamValue, AnIntSettlesOnlyOnANewRoundedValue)
{
    Loaded l(named("steps", "\"parameter_type\": 1, \"parameter_vekval\": 3"));
    ASSERT_NE(l.x, nullptr);
    l.o->sets = 0;
    const struct { long variant; double linear; long sets; double value; } cases[] = {
        {0, 3.2, 0, 0},   // no context: the rounded value did not change
        {PARAM_CONTEXT_AUTOMATION | PARAM_CONTEXT_NOTIFY, 3.2, 0, 0},
        {0, 3.6, 1, 4},
        {PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY, 4.2, 2, 4},   // a plain change applies it again
        {PARAM_CONTEXT_VALUEOF | PARAM_CONTEXT_NOTIFY, 3.9, 3, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linear);
        eventcontext *ec = c.variant ? eventcontext_begin(EVENTCONTEXT_PARAMETER, c.variant, 0, l.x) : nullptr;
        EXPECT_EQ(param_object_parameter_tarnval_setter(l.x, c.linear), VEK_ERR_NONE);
        if (ec)
            eventcontext_end(ec);
        EXPECT_EQ(l.o->sets, c.sets);
        if (c.sets) {
            EXPECT_EQ(l.o->value, c.value);
        }
    }
}

TEST(ParamValue, RequestsAndQueries)
{
    Loaded l(named("level", "\"parameter_type\": 0, \"parameter_mmax\": 10, \"parameter_vekval\": 5"));
    ASSERT_NE(l.x, nullptr);
    l.o->value = 5;
    double n = -1, r = -1;
    EXPECT_EQ(object_parameter_value_set(l.o, PARAM_REQUEST_GET, &n, &r, 0), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(n, 0.5);
    EXPECT_DOUBLE_EQ(r, 5);

    n = 0.8;
    EXPECT_EQ(object_parameter_value_set(l.o, PARAM_REQUEST_SET_NORMALISED, &n, &r, 1), VEK_ERR_NONE);
    EXPECT_DOUBLE_EQ(l.o->value, 8);   // the owner got it, and the slots say what it holds
    EXPECT_DOUBLE_EQ(r, 8);
    EXPECT_DOUBLE_EQ(l.x->tarnval, 8);

    long sets = l.o->sets;
    {   // a conversion only: the slot gets the normalised value, the owner nothing
        param_setting_scope convert(l.x, PARAM_CONTEXT_CONVERT);
        r = 2;
        EXPECT_EQ(object_parameter_value_set(l.o, PARAM_REQUEST_SET_REAL, &n, &r, 1), VEK_ERR_GENERIC);
        EXPECT_DOUBLE_EQ(n, 0.2);
    }
    EXPECT_EQ(l.o->sets, sets);

    // the owner's setter giving the value back to its parameter is refused
    l.o->reenter = 1;
    r = 3;
    object_parameter_value_set(l.o, PARAM_REQUEST_SET_REAL, &n, &r, 1);
    EXPECT_EQ(l.o->reentered, VEK_ERR_GENERIC);
    EXPECT_DOUBLE_EQ(l.o->value, 3);
    l.o->reenter = 0;

    long ac = 0;
    atom *av = nullptr;
    set(l.x, "parameter_vekval", 10.0);   // at the upper bound
    EXPECT_EQ(object_parameter_getinfo(l.o, 41, &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(text(std::vector<atom>(av, av + ac)), "1");
    EXPECT_EQ(object_parameter_getinfo(l.o, 4, &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(text(std::vector<atom>(av, av + ac)), "level");
    EXPECT_EQ(object_parameter_getinfo(l.o, 19, &ac, &av), VEK_ERR_GENERIC);
    EXPECT_EQ(object_parameter_getinfo(l.o, 35, &ac, &av), VEK_ERR_NONE);   // the hub's device state
    sysmem_freeptr(av);
    double v = -1;
    object_parameter_value_get(l.o, 0, 0, &v);
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_EQ(object_parameter_get_order(l.o), 0);
    EXPECT_TRUE(object_parameter_is_initialized(l.o));
    EXPECT_TRUE(object_parameter_is_automated(l.o));

    t_param_notify_info info;
    EXPECT_EQ(object_parameter_notify(l.o, nullptr, _sym->s_attr_modified, l.o, nullptr, &info), 0);
    EXPECT_EQ(info.type, -1);
    EXPECT_EQ(object_parameter_notify(l.o, nullptr, _sym->s_attr_modified, l.x,
                                      object_attr_get(l.x, gensym("parameter_shortname")), &info), 1);
    EXPECT_EQ(info.type, 5);
    EXPECT_EQ(text(std::vector<atom>(info.atoms, info.atoms + info.count)), "level");
    sysmem_freeptr(info.atoms);
}

TEST(ParamValue, TheParameterFollowsItsBox)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("notes")),
                                  param_box("obj-2", "flonum", named("gain", "\"parameter_invisible\": 1"))}));
    void *number = object_of(p, "obj-1"), *flonum = object_of(p, "obj-2");
    t_param_object *x = object_parameter_get(number), *stored = object_parameter_get(flonum);
    ASSERT_NE(x, nullptr);
    atom a = A(64);
    typedmess(number, gensym("int"), 1, &a);   // a value the box takes by itself
    EXPECT_EQ(x->tarnval, 64);
    EXPECT_EQ(x->parameter_automation_value, 64);
    EXPECT_EQ(value_of(number), 64);
    typedmess(flonum, gensym("float"), 1, &a);   // a stored-only parameter keeps it as its blob value
    ASSERT_NE(stored->blob_value, nullptr);
    EXPECT_EQ(atomarray_getsize(stored->blob_value), 1);
    EXPECT_EQ(object_parameter_value_changed(number, 1), VEK_ERR_NONE);
    EXPECT_EQ(value_of(number), 64);
    object_free(p);
}

// The value goes to whatever "valueof" the owner answers now: one put in
// place of the parameter's own takes the next value.
TEST(ParamValue, TheOwnersValueGoesToTheValueofItAnswersNow)
{
    Loaded l(named("swap", "\"parameter_type\": 1, \"parameter_vekval\": 3"));
    ASSERT_NE(l.x, nullptr);
    EXPECT_EQ(param_object_parameter_tarnval_setter(l.x, 2), VEK_ERR_NONE);
    EXPECT_EQ(l.o->value, 2);
    void *own = object_attr_get(l.o, gensym("valueof"));
    ASSERT_EQ(object_chuckattr(l.o, gensym("valueof")), VEK_ERR_NONE);
    _attr *other = attribute_new_long("valueof", gensym("float64"), 0, 0);
    ASSERT_EQ(object_addattr(l.o, other), VEK_ERR_NONE);
    l.o->sets = 0;
    EXPECT_EQ(param_object_parameter_tarnval_setter(l.x, 5), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_getfloat(l.o, gensym("valueof")), 5);
    EXPECT_EQ(l.o->sets, 0);
    object_deleteattr(l.o, gensym("valueof"));
    object_addattr(l.o, own);
    EXPECT_EQ(param_object_parameter_tarnval_setter(l.x, 7), VEK_ERR_NONE);
    EXPECT_EQ(l.o->value, 7);
}

// A Float parameter limited to an update in 100 ms, whose host update at
// 1000 went through (sets counted after it).
struct Limited : Loaded {
    t_param_hub *hub;
    long sets;
    explicit Limited(const char *name)
        : Loaded(named(name, "\"parameter_type\": 0, \"parameter_speedlim\": 100")),
          hub(parameter_get_hub_for_patcher(p, 0))
    {
        at(1000);
        param_hub_automation_set(hub, x, 10, 1000, 0, 0, 1);
        sets = o ? o->sets : 0;
    }
};

TEST(ParamValue, TheUpdateLimitPassesTheLastValue)
{
    Limited l("swept");
    ASSERT_NE(l.x, nullptr);
    EXPECT_EQ(l.o->value, 10);   // the first after a while goes through
    for (double t : {1010.0, 1020.0, 1030.0}) {
        l.at(t);
        param_hub_automation_set(l.hub, l.x, t / 100, t, 0, 0, 1);
    }
    l.at(1099);
    EXPECT_EQ(l.o->sets, l.sets);
    l.at(1100);
    EXPECT_EQ(l.o->sets, l.sets + 1);   // once, with the last
    EXPECT_DOUBLE_EQ(l.o->value, 10.3);
    EXPECT_EQ(*l.o->contexts, "0x10000904 0x10000903 0x10000901");
}

TEST(ParamValue, HostThreadsLimitedAtOnceShareOneUpdate)
{
    Limited l("raced");
    ASSERT_NE(l.x, nullptr);
    scheduler_settime(l.sched, 1010);
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; t++)
        hosts.emplace_back([&, t] { param_hub_automation_set(l.hub, l.x, 20 + t, 1010, 0, 0, 1); });
    for (std::thread &t : hosts)
        t.join();
    l.at(1099);
    EXPECT_EQ(l.o->sets, l.sets);
    l.at(1110);
    EXPECT_EQ(l.o->sets, l.sets + 1);   // one pending update, on the patcher's scheduler
    EXPECT_GE(l.o->value, 20);
}

TEST(ParamValue, DeferredUpdatesReachTheBoxOnTheMainThread)
{
    Loaded l(named("late", "\"parameter_type\": 0, \"parameter_defer\": 1"));
    ASSERT_NE(l.x, nullptr);
    t_param_hub *hub = parameter_get_hub_for_patcher(l.p, 0);
    long sets = l.o->sets;
    scheduler_settime(l.sched, 500);
    std::thread scheduler([&] { param_hub_automation_set(hub, l.x, 42, 500, 0, 0, 1); });
    scheduler.join();
    EXPECT_EQ(l.o->sets, sets);   // nothing reached the box on that thread
    run_queue();
    EXPECT_EQ(l.o->sets, sets + 1);
    EXPECT_EQ(l.o->offmain, 0);
    EXPECT_EQ(l.o->value, 42);
    EXPECT_EQ(*l.o->contexts, "0x10000904 0x10000903 0x10000901");   // it came from the host's automation
}

TEST(ParamValue, AHostValueDuringARestoreLandsAtItsEnd)
{
    Loaded l(named("restored", "\"parameter_type\": 0, \"parameter_initial_enable\": 1, \"parameter_initial\": [5]"));
    ASSERT_NE(l.x, nullptr);
    t_param_hub *hub = parameter_get_hub_for_patcher(l.p, 0);
    EXPECT_EQ(l.o->value, 5);   // the initial value, at load
    object_method(hub, gensym("beginrestore"));
    long sets = l.o->sets;
    std::thread host([&] {
        for (double v : {20.0, 30.0, 40.0})
            param_hub_automation_set(hub, l.x, v, 0, 0, 0, 1);
    });
    host.join();
    EXPECT_EQ(l.o->sets, sets);   // held in the restore
    object_method(hub, gensym("endrestore"));
    EXPECT_EQ(l.o->sets, sets + 1);   // once, with the last
    EXPECT_EQ(l.o->value, 40);
}

TEST(ParamValue, AFinishedTickAppliesTheModulation)
{
    Parameter p;
    p->initialized = 1;
    set(p.param, "parameter_range", {A(0), A(100)});
    const struct { long mode; double v, m, result; } cases[] = {
        {PARAM_MODMODE_BIPOLAR, 80, 1, 100},  {PARAM_MODMODE_BIPOLAR, 20, -1, 0},
        {PARAM_MODMODE_BIPOLAR, 20, 0.5, 30}, {PARAM_MODMODE_UNIPOLAR, 70, -1, 0},
        {PARAM_MODMODE_UNIPOLAR, 70, 0.5, 52.5}, {PARAM_MODMODE_ADDITIVE, 50, 0.5, 75},
        {PARAM_MODMODE_ADDITIVE, 90, 1, 100}, {PARAM_MODMODE_ABSOLUTE, 50, 10, 60},
        {PARAM_MODMODE_NONE, 50, 10, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        p->parameter_modmode = (t_int32)c.mode;
        p->parameter_automation_value = c.v;
        p->parameter_clipmodulation_value = c.m;
        param_object_tick_finish_apply_modulation(p.param, 7);
        EXPECT_DOUBLE_EQ(p->tarnval, c.result);
        EXPECT_EQ(p->last_tick_time, 7);
    }
    // without modulation applied, a host-indexed parameter with a mode takes the clip value itself
    p->parameter_index = 0;
    p->parameter_modmode = PARAM_MODMODE_ABSOLUTE;
    p->parameter_clipmodulation_value = 33;
    param_object_tick_finish_do_not_apply_modulation(p.param, 8);
    EXPECT_DOUBLE_EQ(p->tarnval, 33);
    p->parameter_index = -1;
    param_object_tick_finish_do_not_apply_modulation(p.param, 9);
    EXPECT_DOUBLE_EQ(p->tarnval, 50);
    // a tick with nothing to do does nothing
    p->tarnval = 1;
    p->ramp_pending = 0;
    param_object_tick(p.param, 0, 10);
    EXPECT_DOUBLE_EQ(p->tarnval, 1);
}

TEST(ParamValue, TheSetterGivesTheOwnerOneValueAtATime)
{
    Loaded l(named("shared", "\"parameter_type\": 0"));
    ASSERT_NE(l.x, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; i++)
                param_object_parameter_tarnval_setter(l.x, (t * 500 + i) % 127);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(l.o->overlap, 1);
    EXPECT_GE(l.o->sets, 1000);
}

} // namespace
