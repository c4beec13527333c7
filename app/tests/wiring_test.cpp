// The kernel's callback interfaces as the application has them installed:
// the patcher layer reaches the styles and the defaults registry, the
// environment's user history and safe mode, and the interface's folder
// chooser; the drawing layer reaches the boxes and the colour registry by
// their headers.
#include <gtest/gtest.h>
#include "app/startup.h"
#include "environment/questions.h"
#include "environment/templates.h"
#include "environment/userhistory.h"
#include "environment/vekobject/vekobj.h"
#include "graphics/colorattr.h"
#include "graphics/mgraphics.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/menus/jmenu.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Wiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = vekcore_get_interface();
        register_vekcore_interface();
    }
    void TearDown() override
    {
        vek_question_clear_answers();
        vekcore_set_interface(previous);
        loading_set_interface(nullptr);
        vekpatcher_set_interface(nullptr);
        set_dialog_interface(nullptr);
        set_input_state_interface(nullptr);
        set_jboxview_interface(nullptr);
        set_jed_interface(nullptr);
        set_jfont_interface(nullptr);
        set_jpatcher_interface(nullptr);
        set_jpatchercontroller_interface(nullptr);
        set_vekdb_interface(nullptr);
        set_preferences_interface(nullptr);
        set_project_interface(nullptr);
        set_textfield_interface(nullptr);
        set_wind_interface(nullptr);
        set_xpcoll_interface(nullptr);
        set_menus_interface(nullptr);
    }
    vekcore_interface *previous = nullptr;
};

std::vector<double> colour(void *o, const char *attr)
{
    double c[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(o, gensym(attr), 4, c);
    return {c[0], c[1], c[2], c[3]};
}

// The patcher class carries the style layer's colours: its "bgcolor" is a
// style attribute, and a template's saved colour keys reach the attribute
// they stand for.
TEST_F(Wiring, APatchersStyleColoursComeFromTheStyleLayerAndTemplatesSetThem)
{
    ASSERT_TRUE(interface_style_installed());
    ASSERT_TRUE(interface_defaults_installed());
    const struct {
        const char *key, *attr;
    } cases[] = {{"default_bgcolor", "bgcolor"}, {"bgcolor", "locked_bgcolor"}};
    for (const auto &c : cases) {
        vektest::TempFolder folder("vek-templates");
        folder.file("tpl.vekpat", std::string("{\"patcher\": {\"") + c.key + "\": [0.25, 0.5, 0.75, 1.0]}}");
        templates_setfolders({path_new_from_folder(folder.root().c_str())}, nullptr, nullptr);
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, VEK_SYM("newobj_subpatcher_template"), VEK_SYM("tpl"));
        atom a;
        atom_setobj(&a, d);
        void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
        templates_setfolders({}, nullptr, nullptr);
        object_free(d);
        ASSERT_NE(p, nullptr) << c.key;
        EXPECT_TRUE(interface_object_attr_isstyleattr(p, VEK_SYM("bgcolor"))) << c.key;
        EXPECT_EQ(colour(p, c.attr), (std::vector<double>{0.25, 0.5, 0.75, 1.0})) << c.key;
        object_free(p);
    }
}

// The completion's history and the start-up's safe mode are the
// environment's.
TEST_F(Wiring, TheUserHistoryAndSafeModeAreTheEnvironments)
{
    userhistory_add(VEK_SYM("newobj"), VEK_SYM("wiringtest_counter"), VEK_SYM("newobj"), VEK_SYM(""));
    std::vector<std::string> seen;
    interface_userhistory_foreach(VEK_SYM("newobj"), "wiringtest", [](symbol *text, t_atom_long, void *arg) {
        ((std::vector<std::string> *)arg)->push_back(text->name);
    }, &seen);
    EXPECT_EQ(seen, std::vector<std::string>{"wiringtest_counter"});
    EXPECT_EQ(interface_vek_safemode_get(), vek_safemode_get());
}

// Collect files asks the interface for its folder and copies the patcher
// there; a cancelled chooser copies nothing.
TEST_F(Wiring, CollectFilesAsksForItsFolderAndCopies)
{
    vektest::TempFolder from("vek-collect"), into("vek-collected");
    char name[VEK_PATH_MAX];
    short folder = 0;
    ASSERT_EQ(path_frompathname(from.file("main.vekpat", "{\"patcher\": {}}").c_str(), &folder, name), 0);
    auto *p = (_jpatcher *)fileload(name, folder);
    ASSERT_NE(p, nullptr);
    auto choose = [](int button, std::string text) {
        vek_question_answer_in_advance([button, text](const VekQuestion &) {
            VekAnswer a;
            a.button = button;
            a.text = text;
            return a;
        });
    };
    choose(0, "");
    EXPECT_EQ(jpatcher_collectfiles(p), VEK_ERR_NONE);
    EXPECT_FALSE(std::filesystem::exists(into.path("main.vekpat")));
    choose(1, into.root());
    PostCapture posts;
    EXPECT_EQ(jpatcher_collectfiles(p), VEK_ERR_NONE);
    EXPECT_TRUE(std::filesystem::exists(into.path("main.vekpat")));
    EXPECT_TRUE(posts.contains("Collect Externals and Subpatchers complete"));
    object_free(p);
}

// A drawing owned by a real box asks that box to redraw.
TEST_F(Wiring, ADrawingRedrawsTheBoxThatOwnsIt)
{
    auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    _jbox *b = newobject_fromboxtext(p, "t b");
    ASSERT_NE(b, nullptr);
    mgraphics_initclass();
    atom owner;
    atom_setobj(&owner, b);
    object *mg = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("mgraphics"), 1, &owner);
    ASSERT_NE(mg, nullptr);
    b->b_redrawpending = 0;
    object_method(mg, VEK_SYM("redraw"));
    EXPECT_EQ(b->b_redrawpending & 3, 2) << "the whole box waits for its redraw";
    object_free(mg);
    object_free(p);
}

// The colour layer's interface step reaches the menus through their
// interface: the interface file is read from the "interfaces" folder.
TEST_F(Wiring, TheMenusReadTheInterfaceFileThroughTheirInterface)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    juce::ScopedJuceInitialiser_GUI toolkit;
    vektest::TempFolder folder("vek-wiring");
    std::ifstream in(std::string(VEK_TEST_SOURCE_DIR) + "/app/interfaces/vekinterface.json");
    std::stringstream text;
    text << in.rdbuf();
    folder.file("interfaces/vekinterface.json", text.str());
    short interfaces = path_new_from_folder(folder.path("interfaces").c_str());
    ASSERT_NE(interfaces, 0);
    path_addpath(interfaces, 0, 0);
    _dictionary *before = jmenu_interface_getdictionary();
    interface_jmenu_interface_init();
    path_removepath(interfaces);
    EXPECT_NE(jmenu_interface_getdictionary(), nullptr);
    EXPECT_NE(jmenu_interface_getdictionary(), before) << "the interface file was not read again";
}

} // namespace
