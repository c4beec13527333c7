// The MIDI tool externals loaded by the loader from the build's externals,
// in a patcher whose device is the host double and in one without a device.
#include "externals/tarn/tests/devicepatcher.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ptest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

// The number gives the box its id, so box(2, "print") becomes "obj-2", the same name that line()
// builds for its ends. It is also passed on as the third argument, so boxes of one patcher need
// different numbers.
std::string box(int id, const std::string &text) { return tarntest::box("obj-" + std::to_string(id), text, id); }

std::string line(int from, int outlet, int to)
{
    return tarntest::line("obj-" + std::to_string(from), outlet, "obj-" + std::to_string(to));
}

// Each test opens its own patcher. The fixture also serves the tarn.miditool.in tests through an
// alias, which is why open() takes the boxes as a parameter.
class MiditoolOut : public tarntest::DevicePatcher {
protected:
    // A patcher of one tarn.miditool.out, inside the device double or not.
    object *open(bool indevice, const std::string &boxes = box(1, "tarn.miditool.out"),
                 const std::string &lines = "")
    {
        // Several boxes or cables come as one string already joined by commas, and load() receives
        // it as a single entry. An empty cable text becomes an empty list, not a list holding one
        // empty entry.
        _jpatcher *p = load({boxes}, lines.empty() ? std::vector<std::string>{} : std::vector<std::string>{lines},
                            indevice);
        // The box under test must have number 1. The result is null when loading failed, so
        // callers assert on it before sending anything.
        return p ? object_of(p, "obj-1") : nullptr;
    }
};

TEST_F(MiditoolOut, DictionaryReachesTheDeviceWithItsAtoms)
{
    object *out = open(true);
    ASSERT_TRUE(out) << "tarn.miditool.out was not loaded";
    ASSERT_TRUE(device->told);
    // Drops whatever the device was told during loading, so the exact comparison below covers just
    // the two messages.
    device->told->clear();
    atom a;
    atom_setsym(&a, gensym("notes_7"));
    typedmess(out, gensym("dictionary"), 1, &a);
    // Without atoms the message is still forwarded, as the bare name "miditool_out".
    typedmess(out, gensym("dictionary"), 0, nullptr);
    EXPECT_EQ(*device->told, (std::vector<std::string>{"miditool_out notes_7", "miditool_out"}));
}

TEST_F(MiditoolOut, OutsideADeviceEveryDictionaryWarns)
{
    object *out = open(false);
    ASSERT_TRUE(out) << "tarn.miditool.out was not loaded";
    // The capture starts after the load, so only posts caused by the messages are counted.
    PostCapture posts;
    atom a;
    atom_setsym(&a, gensym("d"));
    // Two sends tell a warning for each message from one that is given once per object.
    for (int i = 0; i < 2; i++)
        typedmess(out, gensym("dictionary"), 1, &a);
    std::string said;
    for (const std::string &l : posts.console())
        said += l + "\n";
    EXPECT_EQ(posts.count("method miditool_out called on invalid object"), 2u) << said;
}

using MiditoolIn = MiditoolOut;

// One box whose notes and context outlets both go to a print.
TEST_F(MiditoolIn, EachPairOfDictionariesGoesOutUnderFreshNamesContextFirst)
{
    // Both outlets reach the same print, so the order of its posts is the order in which the
    // outlets fired.
    object *in = open(true, box(1, "tarn.miditool.in") + "," + box(2, "print"), line(1, 0, 2) + "," + line(1, 1, 2));
    ASSERT_TRUE(in) << "tarn.miditool.in was not loaded";
    ASSERT_TRUE(device->miditoolproxy) << "the box did not register";
    PostCapture posts;
    std::vector<std::string> names;
    for (int round = 0; round < 2; round++) {
        atom pair[2];
        // The pair goes in as notes, then context, the reverse of the order expected at the
        // outlets.
        for (int i = 0; i < 2; i++) {
            _dictionary *d = dictionary_new();
            dictionary_appendsym(d, gensym("kind"), gensym(i ? "context" : "notes"));
            atom_setobj(pair + i, d);
        }
        atom rv;
        object_method_typed(device->miditoolproxy, gensym("send_to_externals"), 2, pair, &rv);
        EXPECT_EQ(atom_getlong(&rv), 0);
        const std::vector<std::string> said = posts.texts();
        // Fatal, because the checks below index both entries.
        ASSERT_EQ(said.size(), 2u);
        posts.clear();
        // context (outlet 1), then notes (outlet 0); print shows each one's content
        EXPECT_NE(said[0].find("context"), std::string::npos) << said[0];
        EXPECT_NE(said[1].find("notes"), std::string::npos) << said[1];
        // The names are read back from the dictionaries passed in, so this also shows that the box
        // registered these very objects.
        const symbol *notes = dictobj_namefromptr((_dictionary *)atom_getobj(pair));
        const symbol *context = dictobj_namefromptr((_dictionary *)atom_getobj(pair + 1));
        ASSERT_TRUE(notes && context);
        names.push_back(notes->name);
        names.push_back(context->name);
    }
    // the second pair replaced the first, which is no longer registered
    for (const std::string &n : names)
        EXPECT_FALSE(n.empty());
    // Each round adds notes, then context: 0 and 1 are the first pair, 2 and 3 the second. This
    // compares the two notes names.
    EXPECT_NE(names[0], names[2]);
    // A successful lookup takes a reference, hence the release below if the name is unexpectedly
    // still registered.
    _dictionary *first = dictobj_findregistered_retain(gensym(names[0].c_str()));
    EXPECT_FALSE(first);
    if (first)
        dictobj_release(first);

    atom wrong[3];
    for (atom &a : wrong)
        atom_setsym(&a, gensym("x"));
    // Goes straight to the box, past the proxy, with a count other than two. The count is widened
    // to pointer size because the call is untyped.
    object_method(in, gensym("input"), (void *)(t_ptr_int)3, wrong);
    atom one;
    atom_setsym(&one, gensym("x"));
    atom rv;
    object_method_typed(device->miditoolproxy, gensym("send_to_externals"), 1, &one, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
    EXPECT_TRUE(posts.texts().empty());
}

TEST_F(MiditoolIn, ABoxRegisteredTwiceGetsEachInputTwice)
{
    object *in = open(true, box(1, "tarn.miditool.in") + "," + box(2, "print"), line(1, 0, 2));
    ASSERT_TRUE(in) << "tarn.miditool.in was not loaded";
    ASSERT_TRUE(device->miditoolproxy);
    atom self;
    atom_setobj(&self, in);
    // The box already registered itself while loading, so this is its second registration.
    object_method_typed(device, gensym("miditool_in_register"), 1, &self, nullptr);
    PostCapture posts;
    atom pair[2];
    atom_setobj(pair, dictionary_new());
    atom_setobj(pair + 1, dictionary_new());
    object_method_typed(device->miditoolproxy, gensym("send_to_externals"), 2, pair, nullptr);
    // Only outlet 0 is cabled, so one input makes one post and two posts mean two deliveries.
    EXPECT_EQ(posts.texts().size(), 2u);
    device->told->clear();
    object_method(in, gensym("bang"));
    // The double registration does not double this request: one bang tells the device once.
    EXPECT_EQ(*device->told, (std::vector<std::string>{"miditool_patchstate_changed"}));
}

} // namespace
