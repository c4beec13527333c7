// tarn.map loaded by the loader in a device patcher whose device is the
// host double; the double answers the device's own path, the view, and the
// path and properties of each parameter id, and the device selects a
// parameter by calling the box as the host does.
#include "externals/tarn/tests/devicepatcher.h"
#include "tests/support/kernel.h"

#include <algorithm>

namespace {

using namespace tarntest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

class Map : public DevicePatcher {
protected:
    // stored: the id the device holds for the box, 0 for none.
    void answer(const char *stored)
    {
        auto &r = *device->replies;
        r["obj_get_id"] = {"obj_id", stored};
        r["path_set_path this_device"] = {"path_curr_id", "40"};
        r["40:obj_get_path"] = {"obj_path", "tarn_set tracks 0 devices 1"};
        r["path_set_path tarn_set view"] = {"path_curr_id", "7"};
        r["obs_set_prop selected_parameter"] = {"obs_id_val", "0"};
        r["55:obj_get_path"] = {"obj_path", "tarn_set tracks 1 devices 0 parameters 2"};
        r["56:obj_get_path"] = {"obj_path", "tarn_set tracks 0 devices 1 parameters 4"};
        for (const char *id : {"55", "56"}) {
            r[std::string(id) + ":obj_get min"] = {"obj_prop_val", "0.25"};
            r[std::string(id) + ":obj_get max"] = {"obj_prop_val", "4."};
            r[std::string(id) + ":obj_get default_value"] = {"obj_prop_val", "1."};
            r[std::string(id) + ":obj_get name"] = {"obj_prop_val", "Cutoff"};
        }
    }
    // tarn.map boxes "m1", "m2"... of the texts, each outlet of m<i> on the
    // print "<i>o<outlet>"; the device becomes ready after the load.
    void open(const std::vector<std::string> &texts, const char *stored = "0")
    {
        make_device(false);
        answer(stored);
        std::vector<std::string> boxes, lines;
        for (size_t i = 0; i < texts.size(); i++) {
            const std::string id = "m" + std::to_string(i + 1);
            boxes.push_back(box(id, texts[i], (int)i * 6 + 1));
            for (int o = 0; o < 5; o++) {
                const std::string print = id + "-print" + std::to_string(o);
                boxes.push_back(box(print, "print " + std::to_string(i + 1) + "o" + std::to_string(o),
                                    (int)i * 6 + o + 2));
                lines.push_back(line(id, o, print));
            }
        }
        p = load(boxes, lines);
        ASSERT_TRUE(p);
        for (size_t i = 0; i < texts.size(); i++) {
            const std::string id = "m" + std::to_string(i + 1);
            object *o = object_of(p, id.c_str());
            ASSERT_TRUE(o) << "tarn.map was not loaded";
            maps.push_back(o);
            (*device->clients)[id] = o;
        }
        device->ready = 1;
        ptest::host_device_notify(device, "deviceready");
    }
    // The host selecting a parameter in its view.
    void select(object *map, const char *id)
    {
        object_method(map, gensym("api_sendmessage"), (void *)"obs_id_val", (void *)id);
        run_queues();
    }
    void send(object *map, const char *message, long n = -1)
    {
        atom a;
        atom_setlong(&a, n);
        typedmess(map, gensym(message), n < 0 ? 0 : 1, &a);
        run_queues();
    }
    std::vector<std::string> printed()
    {
        std::vector<std::string> out = posts.console();
        posts.clear();
        return out;
    }
    PostCapture posts;
    _jpatcher *p = nullptr;
    std::vector<object *> maps;
};

// Learning: mapping mode observes the selected parameter; the next one
// selected is mapped and reported, its range and default on request.
// "cancel" before a selection restores the old mapping; "unmap" clears it,
// and without a mapping sends nothing.
TEST_F(Map, TheSelectedParameterIsLearnedAndCancelRestoresTheOldOne)
{
    open({"tarn.map"});
    object *m = maps[0];
    send(m, "unmap");
    EXPECT_TRUE(printed().empty()) << "nothing mapped";
    device->told->clear();
    send(m, "int", 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 1"}));
    EXPECT_EQ(object_attr_getlong(m, gensym("mapping")), 1);
    const std::vector<std::string> sent = requests();
    for (const char *r : {"m1 obj_get_path ", "m1 obs_set_id 7", "m1 obs_set_prop selected_parameter"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), r), sent.end()) << r;

    select(m, "55");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 0", "1o2: Cutoff", "1o1: id 55",
                                                   "1o0: tarn_set tracks 1 devices 0 parameters 2"}));
    EXPECT_EQ(object_attr_getlong(m, gensym("mapping")), 0);
    send(m, "getrange");
    send(m, "getdefault");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o4: range 0.25 4.", "1o4: default 1."}));

    send(m, "bang"); // mapping again: the mapping is set aside
    send(m, "getrange");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 1"}));
    send(m, "cancel");
    send(m, "getrange");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 0", "1o4: range 0.25 4."}));

    send(m, "unmap");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o2: <none>", "1o1: id 0", "1o0: <none>"}));
    send(m, "unmap");
    send(m, "getrange");
    EXPECT_TRUE(printed().empty());
}

// With "strict" a parameter of the object's own device maps nothing and
// mapping mode stays on; another device's parameter maps.
TEST_F(Map, StrictRefusesTheOwnDevicesParameters)
{
    open({"tarn.map @strict 1"});
    object *m = maps[0];
    send(m, "bang");
    printed();
    device->told->clear();
    select(m, "56");
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(object_attr_getlong(m, gensym("mapping")), 1);
    const std::vector<std::string> sent = requests();
    EXPECT_EQ(sent.back(), "m1 obs_set_prop selected_parameter") << "the observer is primed again";
    select(m, "55");
    const std::vector<std::string> said = printed();
    EXPECT_NE(std::find(said.begin(), said.end(), "1o1: id 55"), said.end());
}

// Starting mapping on a second object ends the first's, which sends 0 out
// of its outlet 3.
TEST_F(Map, OnlyOneObjectMapsAtATime)
{
    open({"tarn.map", "tarn.map"});
    send(maps[0], "int", 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 1"}));
    send(maps[1], "int", 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o3: 0", "2o3: 1"}));
    EXPECT_EQ(object_attr_getlong(maps[0], gensym("mapping")), 0);
    EXPECT_EQ(object_attr_getlong(maps[1], gensym("mapping")), 1);
}

// A mapping the device holds for the box is taken up when the device is
// ready, outside mapping mode.
TEST_F(Map, AStoredMappingIsFoundWhenTheDeviceIsReady)
{
    open({"tarn.map"}, "55");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o2: Cutoff", "1o1: id 55",
                                                   "1o0: tarn_set tracks 1 devices 0 parameters 2"}));
    EXPECT_EQ(object_attr_getlong(maps[0], gensym("mapping")), 0);
    send(maps[0], "getrange");
    EXPECT_EQ(printed(), (std::vector<std::string>{"1o4: range 0.25 4."}));
}

// "mapping" among the box's arguments only warns.
TEST_F(Map, MappingInTheArgumentsWarns)
{
    open({"tarn.map @mapping 1"});
    EXPECT_EQ(posts.count("cannot start mapping during object load"), 1u);
    EXPECT_EQ(object_attr_getlong(maps[0], gensym("mapping")), 0);
    for (const std::string &s : requests())
        EXPECT_EQ(s.find("tarn_set view"), std::string::npos) << s;
}

} // namespace
