// Support information through the vek object: a receiver gets the name of
// a dictionary with the version, the system and the current settings; the
// clipboard gets the same as JSON; the environment is never part of it.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "kernel/vek.h"
#include "patcher/clipboard/systemclip.h"
#include "tests/support/symbols.h"

#include <string>
#include <sys/utsname.h>

namespace {

using vektest::S;

// The object header has to stay the first member, since a Taker pointer is handed around as an
// object pointer. got stays null until the "dictionary" message delivers a name.
struct Taker {
    object ob;
    symbol *got;
};
vekclass *s_taker;

void taker_dictionary(Taker *x, symbol *name) { x->got = name; }

TEST(SupportInfo, AReceiverGetsTheDictionaryAndTheClipboardItsJson)
{
    // The class is kept in a static and registered once, so running the test again in the same
    // process reuses it.
    if (!s_taker) {
        s_taker = class_new("supportinfotest_taker", nullptr, nullptr, sizeof(Taker), nullptr, 0);
        class_addmethod(s_taker, (method)taker_dictionary, "dictionary", ATOM_SYM, 0);
    }
    Taker *t = (Taker *)object_alloc(s_taker);
    t->got = nullptr;
    // Binding the object to the symbol makes it reachable by name, and the message passes only
    // that name. The binding is removed before object_free so the symbol never points at freed
    // memory.
    S("supportinfotest_rcv")->thing = t;
    atom a;
    atom_setsym(&a, S("supportinfotest_rcv"));
    object_attr_setlong(vek_getinstance(), S("eventinterval"), 5);
    typedmess(vek_getinstance(), S("getsupportinfo"), 1, &a);
    S("supportinfotest_rcv")->thing = nullptr;
    symbol *got = t->got;
    object_free(t);
    ASSERT_NE(got, nullptr);

    // The lookup retains the dictionary, so the release further down must pair with it and come
    // after the last read from d.
    _dictionary *d = dictobj_findregistered_retain(got);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(S("#vek:supportinfo")->thing, (void *)d);
    const char *platform = nullptr, *os = nullptr, *overdrive = nullptr;
    dictionary_getstring(d, S("platform"), &platform);
    dictionary_getstring(d, S("osversion"), &os);
    dictionary_getstring(d, S("overdrive"), &overdrive);
    EXPECT_STREQ(platform, "linux");
    struct utsname u = {};
    ASSERT_EQ(uname(&u), 0);
    // A missing entry leaves os null, and building a std::string from null is undefined, hence the
    // fallback.
    EXPECT_EQ(std::string(os ? os : ""), std::string("Linux ") + u.release + " " + u.machine);
    EXPECT_STREQ(overdrive, "off");
    t_atom_long interval = 0;
    dictionary_getlong(d, S("eventinterval"), &interval);
    EXPECT_EQ(interval, 5);
    EXPECT_FALSE(dictionary_hasentry(d, S("environment")));
    dictobj_release(d);

    typedmess(vek_getinstance(), S("copysupportinfotoclipboard"), 0, nullptr);
    long length = 0;
    t_handle h = sysmem_newhandle(0);
    systemclip_gettext(&length, h);
    // The string is built from the reported length, so it does not depend on a terminating zero in
    // the handle.
    std::string json(*h, (size_t)length);
    sysmem_freehandle(h);
    EXPECT_NE(json.find("\"platform\" : \"linux\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"eventinterval\" : 5"), std::string::npos) << json;
    object_attr_setlong(vek_getinstance(), S("eventinterval"), 2);
}

} // namespace
