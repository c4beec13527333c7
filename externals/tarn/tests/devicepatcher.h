// A patcher of a few boxes loaded by the loader inside the host device
// double, the tarn bundles and print found on the search path, and the
// host's text form of JSON for the double's replies.
#pragma once
#include "tests/support/hostdevice.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarntest {

inline std::string box(const std::string &id, const std::string &text, int row = 1)
{
    return "{\"box\":{\"id\":\"" + id + "\",\"vekclass\":\"newobj\",\"text\":\"" + text +
           "\",\"patching_rect\":[10," + std::to_string(30 * row) + ",100,22]}}";
}

inline std::string line(const std::string &from, int outlet, const std::string &to)
{
    return "{\"patchline\":{\"source\":[\"" + from + "\"," + std::to_string(outlet) + "],\"destination\":[\"" + to +
           "\",0]}}";
}

// JSON as the host writes it into a reply: quoted, each inner double quote
// as "&quot;".
inline std::string host_json(const std::string &json)
{
    std::string out = "\"";
    for (char c : json)
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out + "\"";
}

inline void run_queues()
{
    for (int i = 0; i < 4; i++)
        vek_mainloop_run_until_idle(1.0);
}

class DevicePatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool once = false;
        if (once)
            return;
        once = true;
        path_searchpath_add(path_new_from_folder(VEK_TEST_BINARY_DIR "/externals/tarn"), 0);
        print_initclass();
    }
    // The device is made (and its replies may be set) before the patcher
    // loads; the first box is the device's client.
    ptest::HostDevice *make_device(bool ready = true)
    {
        device = ptest::new_host_device("tarnowner");
        device->ready = ready;
        return device;
    }
    // A patcher inside the device, or outside any with indevice false.
    _jpatcher *load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {},
                    bool indevice = true)
    {
        if (!device && indevice)
            make_device();
        std::string b, l;
        for (const std::string &s : boxes)
            b += (b.empty() ? "" : ",") + s;
        for (const std::string &s : lines)
            l += (l.empty() ? "" : ",") + s;
        _hashtab *proto = hashtab_new(0);
        if (indevice)
            hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        const std::string json =
            "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,300],\"boxes\":[" + b + "],\"lines\":[" + l + "]}}";
        _jpatcher *p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
        if (p)
            patchers.push_back(p);
        return p;
    }
    static object *object_of(_jpatcher *p, const char *id)
    {
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (jbox_get_id(b) && std::strcmp(jbox_get_id(b)->name, id) == 0)
                return (object *)jbox_get_object(b);
        return nullptr;
    }
    // The requests the device was sent, as "address command text".
    std::vector<std::string> requests()
    {
        std::vector<std::string> out;
        for (const std::string &t : *device->told)
            if (t.rfind("api_handlemessage ", 0) == 0)
                out.push_back(t.substr(18));
        return out;
    }
    void TearDown() override
    {
        for (_jpatcher *p : patchers)
            object_free(p);
        patchers.clear();
        if (device)
            object_free(device);
    }
    ptest::HostDevice *device = nullptr;
    std::vector<_jpatcher *> patchers;
};

} // namespace tarntest
