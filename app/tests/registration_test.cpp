// Class registration hooks as the application files them: every class the
// box layer initialises as a box receives the hooks filed under "jbox", in
// filing order; a class whose name has none is made without any.
#include <gtest/gtest.h>
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> *s_log = new std::vector<std::string>;

void note(const char *hook, vekclass *c) { s_log->push_back(std::string(hook) + " " + class_nameget(c)->name); }
void editor(vekclass *c) { note("editor", c); }
void gui(vekclass *c) { note("gui", c); }
void drag(vekclass *c) { note("drag", c); }

// Filed before the test's classes are made, as the layers' start-up steps
// file theirs.
bool s_filed = false;
struct FileHooks : ::testing::Environment {
    void SetUp() override
    {
        register_class_registration_hook("jbox", editor);
        register_class_registration_hook("jbox", gui);
        register_class_registration_hook("jbox", drag);
        s_filed = true;
    }
};
::testing::Environment *const s_filehooks = ::testing::AddGlobalTestEnvironment(new FileHooks);

vekclass *box_class(const char *name)
{
    return class_new(name, nullptr, nullptr, sizeof(_jbox) + 16, nullptr, ATOM_GIMME, 0);
}

TEST(ClassRegistrationHooks, EveryBoxClassGetsTheBoxHooksInFilingOrder)
{
    ASSERT_TRUE(s_filed);
    s_log->clear();
    vekclass *a = box_class("apptest.boxa");
    vekclass *b = box_class("apptest.boxb");
    vekclass *plain = box_class("apptest.plain");
    jbox_initclass(a, 0);
    jbox_initclass(b, 0);
    run_class_registration(plain);
    EXPECT_EQ(*s_log, (std::vector<std::string>{"editor apptest.boxa", "gui apptest.boxa", "drag apptest.boxa",
                                                "editor apptest.boxb", "gui apptest.boxb", "drag apptest.boxb"}));
    class_free(a);
    class_free(b);
    class_free(plain);
}

} // namespace
