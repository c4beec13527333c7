// The core callback interface: the defaults answer until an implementation
// is installed, and every forwarder reaches the installed one.
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CoreInterface, DefaultsPostAndAnswerNothing)
{
    vekcore_interface *defaults = vekcore_get_interface();
    ASSERT_NE(defaults, nullptr);
    EXPECT_NE(dynamic_cast<vekcore_default_interface *>(defaults), nullptr);

    vekclass *c = class_new("iftest.thing", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *o = (object *)object_alloc(c);
    {
        // The log capture ends with this block, before the PostCapture below starts.
        LogCapture log;
        char text[] = "a line";
        vekcore_object_poststring(o, POST_KIND_WARNING, 0, text); // the default output: the log
        EXPECT_TRUE(log.contains("iftest.thing: a line"));
    }
    PostCapture posts;
    // This call names no object, so its captured line is expected to carry a null one.
    vekcore_ouchstring("ouch %d", 3);
    vekcore_object_error_obtrusive(o, "obtrusive %s", "error");
    std::vector<PostedLine> lines = posts.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].o, nullptr);
    EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[0].text, "ouch 3");
    EXPECT_EQ(lines[1].o, o);
    EXPECT_EQ(lines[1].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[1].text, "obtrusive error");

    EXPECT_EQ(vekcore_class_buildprototype(c), 0);
    EXPECT_EQ(vekcore_class_cloneprototype(c), nullptr);
    EXPECT_EQ(vekcore_dictionary_copyunique_defaults(nullptr, c), 0);
    // Starts as a real object, so that the null afterwards shows that the call cleared it.
    object *patcher = o;
    EXPECT_EQ(vekcore_event_getproject(&patcher), nullptr);
    EXPECT_EQ(patcher, nullptr);
    EXPECT_EQ(vekcore_isnewex(o), 0);
    EXPECT_EQ(vekcore_jbox_get_object(o), nullptr);
    EXPECT_EQ(vekcore_popup_new(), nullptr);
    // A writable array, because the parameter is a plain char pointer, which a string literal does
    // not convert to in C++.
    char name[] = "iftest.nothing.vkl_x86_64";
    EXPECT_EQ(vekcore_external_load(name, -32000, gensym("iftest.nothing")), -1);
    // The object goes before the class it was made from.
    object_free(o);
    class_free(c);
}

// Overrides a few operations and counts what reaches it.
class RecordingInterface : public vekcore_default_interface {
public:
    // Holds the calls in order of arrival; the test compares the whole list, so a missing, extra
    // or misplaced call fails it.
    std::vector<std::string> calls;
    void object_poststring(object *, long kind, long, char *text) override
    {
        calls.push_back("post " + std::to_string(kind) + " " + text);
    }
    short external_load(char *name, short path, symbol *classname) override
    {
        calls.push_back(std::string("load ") + name + " " + std::to_string(path) + " " + classname->name);
        return 0;
    }
    // Leaves no entry in the list. Its answer of 1, where the default gives 0, shows that the call
    // arrived.
    long isnewex(object *) override { return 1; }
    // The forwarder takes variable arguments and passes them on as a va_list, so the formatting
    // happens here. Text beyond 63 characters would be cut.
    void ouchstring(const char *format, va_list args) override
    {
        char text[64];
        vsnprintf(text, sizeof text, format, args);
        calls.push_back(std::string("ouch ") + text);
    }
    void popup_show(void *, object *, const char *text) override { calls.push_back(std::string("popup ") + text); }
};

TEST(CoreInterface, ForwardersReachTheInstalledImplementation)
{
    RecordingInterface mine;
    // The kernel now calls into an object on this test's stack, so it has to be taken out again
    // before the test returns.
    vekcore_set_interface(&mine);
    EXPECT_EQ(vekcore_get_interface(), &mine);
    char file[] = "x.vkl_x86_64";
    EXPECT_EQ(vekcore_external_load(file, -3, gensym("x")), 0);
    EXPECT_EQ(vekcore_isnewex(nullptr), 1);
    vekcore_ouchstring("%s and %d", "args", 2);
    vekcore_popup_show(nullptr, nullptr, "menu");
    post("through post"); // the kernel's own lines leave through the same operation
    // Null takes the recorder out; without this, later calls would reach a destroyed object.
    vekcore_set_interface(nullptr);
    EXPECT_NE(vekcore_get_interface(), &mine);
    EXPECT_EQ(mine.calls, (std::vector<std::string>{"load x.vkl_x86_64 -3 x", "ouch args and 2", "popup menu",
                                                    "post 0 through post"}));
}

} // namespace
