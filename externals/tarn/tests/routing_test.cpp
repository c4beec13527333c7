// tarn.routing loaded by the loader in a device patcher whose device is the
// host double: the double answers the port list, the available types and
// channels and the current ones in the host's text form, and each outlet
// goes to a print.
#include "externals/tarn/tests/devicepatcher.h"
#include "tests/support/kernel.h"

#include <algorithm>

namespace {

using namespace tarntest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

const char kTypes[] = R"({"available_routing_types": [{"display_name": "Ext", "identifier": 1},)"
                      R"( {"display_name": "Resampling", "identifier": 2}, {"display_name": "Master", "identifier": 3}]})";
const char kChannels[] = R"({"available_routing_channels": [{"display_name": "1/2", "identifier": 10},)"
                         R"( {"display_name": "3/4", "identifier": 11}, {"display_name": "5/6", "identifier": 12}]})";

class Routing : public DevicePatcher {
protected:
    // The host's answers for a port list of `ports` on audio outputs.
    void answer(const std::string &ports = "id 21 id 22 id 23", const char *types = kTypes)
    {
        auto &r = *device->replies;
        r["path_set_path this_device"] = {"path_curr_id", "12"};
        for (const char *property : {"audio_inputs", "audio_outputs", "midi_inputs", "midi_outputs"})
            r[std::string("obs_set_prop ") + property] = {"obs_list_val", ports};
        r["obs_set_prop available_routing_types"] = {"obs_dict_val", host_json(types)};
        r["obs_set_prop available_routing_channels"] = {"obs_dict_val", host_json(kChannels)};
        r["obj_get routing_type"] = {"obj_prop_val",
                                     host_json(R"({"routing_type": {"display_name": "Resampling", "identifier": 2}})")};
        r["obj_get routing_channel"] = {"obj_prop_val",
                                        host_json(R"({"routing_channel": {"display_name": "5/6", "identifier": 12}})")};
    }
    // One tarn.routing (id "obj-1" unless given) with its outlets 0 to 3 on
    // prints o0 to o3; the device becomes ready after the load, as a host's
    // does, and tells it so.
    object *open(const std::string &text = "tarn.routing", const std::string &id = "obj-1",
                 const std::string &ports = "id 21 id 22 id 23", const char *types = kTypes)
    {
        make_device(false);
        answer(ports, types);
        std::vector<std::string> boxes = {box(id, text)}, lines;
        for (int o = 0; o < 4; o++) {
            const std::string print = "print-" + std::to_string(o);
            boxes.push_back(box(print, "print o" + std::to_string(o), o + 2));
            lines.push_back(line(id, o, print));
        }
        p = load(boxes, lines);
        routing = p ? object_of(p, id.c_str()) : nullptr;
        if (!routing)
            return nullptr;
        device->client = routing;
        device->ready = 1;
        ptest::host_device_notify(device, "deviceready");
        return routing;
    }
    void close()
    {
        TearDown();
        device = nullptr;
        p = nullptr;
    }
    std::vector<std::string> printed(PostCapture &posts)
    {
        std::vector<std::string> out = posts.console();
        posts.clear();
        return out;
    }
    _jpatcher *p = nullptr;
    object *routing = nullptr;
};

// The port class from the creation argument, the "port" attribute or the
// message selects the property observed in the port list.
TEST_F(Routing, ThePortClassSelectsTheObservedPortList)
{
    const struct {
        const char *text;
        const char *property;
    } cases[] = {{"tarn.routing @port midi_out", "midi_outputs"}, {"tarn.routing 7", "midi_outputs"},
                 {"tarn.routing -3", "audio_inputs"},              {"tarn.routing somewhere", "audio_outputs"},
                 {"tarn.routing audioin", "audio_inputs"},         {"tarn.routing midi_inputs", "midi_inputs"},
                 {"tarn.routing 2.5", "audio_outputs"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(open(c.text));
        EXPECT_EQ(object_attr_getsym(routing, gensym("port"))->name, std::string(c.property));
        const std::vector<std::string> sent = requests();
        EXPECT_NE(std::find(sent.begin(), sent.end(),
                            std::string("obj-1 tarn_routing_obs_port obs_set_prop ") + c.property),
                  sent.end());
        close();
    }
    // setting it rebuilds with the new port list
    ASSERT_TRUE(open());
    device->told->clear();
    atom a;
    atom_setsym(&a, gensym("midi_out"));
    object_attr_setvalueof(routing, gensym("port"), 1, &a);
    const std::vector<std::string> sent = requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "obj-1 tarn_routing_obs_port obs_set_prop midi_outputs"), sent.end());
}

// A port list picks the entry at the index; its port info lists the types
// (outlet 2) and channels (outlet 3) by display name and reports the
// current ones' positions (outlets 0 and 1); "type" sends the chosen
// element back as quoted JSON in the host's form.
TEST_F(Routing, ThePortOfTheIndexListsAndSelectsItsRouting)
{
    PostCapture posts;
    ASSERT_TRUE(open());
    run_queues();
    const std::vector<std::string> said = printed(posts);
    const std::vector<std::string> first(said.begin(), said.begin() + std::min<size_t>(said.size(), 4));
    EXPECT_EQ(first, (std::vector<std::string>{"o3: 1/2 3/4 5/6", "o2: Ext Resampling Master", "o1: 2", "o0: 1"}));
    std::vector<std::string> sent = requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "obj-1 tarn_routing_obs_port obs_set_id 12"), sent.end());
    auto observed = std::find_if(sent.begin(), sent.end(), [](const std::string &s) {
        return s.find("obs_set_id 21") != std::string::npos;
    });
    ASSERT_NE(observed, sent.end()) << "the first entry's port info";
    EXPECT_EQ(observed->rfind("obj-1 tarn_routing_u", 0), 0u) << *observed;

    device->told->clear();
    atom n;
    atom_setlong(&n, 1);
    typedmess(routing, gensym("type"), 1, &n);
    sent = requests();
    ASSERT_GE(sent.size(), 2u);
    const std::string &set = sent[0];
    EXPECT_NE(set.find(" obj_set routing_type \"{ &quot;display_name&quot; : &quot;Resampling&quot;, "
                       "&quot;identifier&quot; : 2 }\""),
              std::string::npos)
        << set;
    EXPECT_NE(sent[1].find(" obj_get routing_type"), std::string::npos) << sent[1];
    for (long beyond : {3L, -1L}) {
        device->told->clear();
        atom_setlong(&n, beyond);
        typedmess(routing, gensym("type"), 1, &n);
        EXPECT_TRUE(requests().empty()) << beyond;
    }

    // the index is kept within the list and picks another entry; one set
    // before any list has come waits for it
    close();
    ASSERT_TRUE(open("tarn.routing @index 1"));
    sent = requests();
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string &s) { return s.find("obs_set_id 22") != std::string::npos; }),
              sent.end());
    const struct {
        long set, reads;
        const char *entry;
    } indexes[] = {{5, 2, "obs_set_id 23"}, {-2, 0, "obs_set_id 21"}, {1, 1, "obs_set_id 22"}};
    for (const auto &c : indexes) {
        device->told->clear();
        object_attr_setlong(routing, gensym("index"), c.set);
        EXPECT_EQ(object_attr_getlong(routing, gensym("index")), c.reads) << c.set;
        sent = requests();
        EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                               [&](const std::string &s) { return s.find(c.entry) != std::string::npos; }),
                  sent.end())
            << c.set;
    }
}

// Types without display names send nothing out of outlet 2 but still
// replace the stored list; an empty port list sends "<none>" out of outlet
// 3, then 2, and makes no port info.
TEST_F(Routing, NamelessTypesAndAnEmptyPortList)
{
    PostCapture posts;
    ASSERT_TRUE(open("tarn.routing", "obj-1", "id 21", R"({"available_routing_types": [{"identifier": 1}, {"identifier": 2}]})"));
    std::vector<std::string> said = printed(posts);
    for (const std::string &s : said)
        EXPECT_NE(s.rfind("o2:", 0), 0u) << s;
    // the list is stored: the current type (identifier 2) is at position 1
    EXPECT_NE(std::find(said.begin(), said.end(), "o0: 1"), said.end());

    close();
    posts.clear();
    ASSERT_TRUE(open("tarn.routing", "obj-1", ""));
    said = printed(posts);
    EXPECT_EQ(said, (std::vector<std::string>{"o3: <none>", "o2: <none>"}));
    for (const std::string &s : requests())
        EXPECT_EQ(s.find("available_routing"), std::string::npos) << s;
}

// Freeing drops every observation: the box's own requests end with
// "path_set_path", "obj_set_id" 0, "obs_set_id" 0 and "free", and each
// observer sends "free" too.
TEST_F(Routing, FreeingEndsEveryObservation)
{
    ASSERT_TRUE(open());
    device->told->clear();
    object_free(p);
    patchers.clear();
    std::vector<std::string> plain;
    size_t frees = 0;
    for (const std::string &s : requests()) {
        if (s.rfind("obj-1 ", 0) == 0 && s.compare(6, 12, "tarn_routing") != 0)
            plain.push_back(s);
        frees += s.size() >= 6 && s.compare(s.size() - 6, 6, " free ") == 0;
    }
    EXPECT_EQ(plain, (std::vector<std::string>{"obj-1 path_set_path ", "obj-1 obj_set_id 0", "obj-1 obs_set_id 0",
                                               "obj-1 free "}));
    EXPECT_EQ(frees, 5u) << "the box, its port observer and the three of its port info";
}

// A box path that leaves no room in the 256-byte address is refused with
// an error, for the box's own address and for its observers'.
TEST_F(Routing, AnAddressBeyond256BytesIsRefused)
{
    const struct {
        size_t length;
        bool plain, observed;
    } cases[] = {{200, true, true}, {240, true, false}, {255, true, false}, {256, false, false}, {600, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string id = "obj-" + std::string(c.length - 4, 'x');
        PostCapture posts;
        ASSERT_TRUE(open("tarn.routing", id));
        bool plain = false, observed = false;
        for (const std::string &s : requests()) {
            plain |= s.rfind(id + " path_set_path", 0) == 0;
            observed |= s.rfind(id + " tarn_routing_obs_port", 0) == 0;
        }
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(observed, c.observed);
        bool refused = false;
        for (const PostedLine &l : posts.lines())
            refused |= l.text.find("box path too long") != std::string::npos;
        EXPECT_EQ(refused, !c.observed);
        close();
    }
}

} // namespace
