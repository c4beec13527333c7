// The built-in preferences: every one exists on the vek object with its
// type, default and settings, and the accessors do what their settings
// need (restart questions, folder checks, the scan button, the port).
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/builtinprefs.h"
#include "environment/dialogs.h"
#include "environment/preferences.h"
#include "environment/simpleprefs.h"
#include "environment/tests/fixture.h"
#include "kernel/appinterfaces.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <cstdio>
#include <string>

namespace {

using vektest::S;
void *vek() { return vek_getinstance(); }

std::string value_text(const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(vek(), S(name), &ac, &av) != VEK_ERR_NONE)
        return "<error>";
    long size = 0;
    char *text = nullptr;
    atom_gettext(ac, av, &size, &text, 0);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    return out;
}

long setting(const char *name, const char *s) { return object_attr_attr_getlong(vek(), S(name), S(s)); }

struct row {
    const char *key, *type, *value; // the value before any change in this program
    long invisible, save;
};

// Every preference of the environment as a whole, with its type and its
// value after the defaults and the earlier run's file (wiggletime 500).
const row kRows[] = {
    {"export_dpi", "long", "72", 0, 1}, {"overdrive", "char", "0", 0, 1}, {"autofixwidth", "char", "1", 1, 1},
    {"segpatchcords", "char", "0", 0, 1}, {"assistance", "char", "1", 0, 1}, {"layoutbubbles", "char", "0", 0, 1},
    {"autoconnectusesmouseposition", "char", "0", 0, 1}, {"patchingmechanics", "char", "1", 0, 1},
    {"vekatstartup", "char", "1", 1, 1}, {"filebrowseratstartup", "char", "0", 1, 1},
    {"helpinlockedpatchers", "char", "0", 1, 1}, {"loadbangonpaste", "char", "0", 0, 1},
    {"autoboxedit_patching", "char", "0", 0, 1}, {"selecttextonclick_patching", "char", "0", 0, 1},
    {"probeenable", "char", "0", 1, 1}, {"eventprobing", "char", "0", 1, 1}, {"disableschedstop", "char", "0", 1, 1},
    {"startuptour", "char", "1", 1, 1}, {"refreshrate", "float64", "30.", 0, 1},
    {"autocompletionspace", "char", "1", 0, 1}, {"setinterval", "float64", "1.", 0, 1},
    {"seteventinterval", "long", "2", 0, 1}, {"setslop", "float64", nullptr, 0, 1},
    {"setpollthrottle", "long", nullptr, 0, 1}, {"setqueuethrottle", "long", "100", 0, 1},
    {"setsysqelemthrottle", "long", nullptr, 0, 1}, {"setmixergbitmode", "long", "0", 0, 1},
    {"setmixerlatency", "float64", "30.", 0, 1}, {"setmixerramptime", "float64", "10.", 0, 1},
    {"setmixerparallel", "long", "0", 0, 1}, {"defaultprojectsfolder", "symbol", "", 0, 1},
    {"defaultv4tdevicesfolder", "symbol", "", 0, 1}, {"setscrollbarmode", "long", "2", 0, 1},
    {"setarrowkeysscrollpatcher", "long", "0", 0, 1}, {"setnativefontpanel", "long", "0", 0, 1},
    {"imprint_setdefaults", "char", "0", 1, 1}, {"vekurlproxyname", "symbol", "", 0, 1},
    {"checkforupdates", "char", "1", 0, 1}, {"restorewindows", "char", "1", 0, 1},
    {"crashrecovery", "symbol", "Ask", 0, 1}, {"externaleditor", "symbol", "", 0, 1},
    {"useexternaleditor", "char", "0", 0, 1}, {"videoengine", "symbol", "avf", 0, 1},
    {"defaultcachesize", "float64", "4.5", 0, 1}, {"glengine", "symbol", "gl3", 1, 1},
    {"gfxengine", "symbol", "glcore", 0, 1}, {"defaultglcontext", "symbol", "", 0, 1},
    {"wiggletime", "long", nullptr, 0, 1}, {"default_template", "symbol", "", 0, 1},
    {"showpatcherstyle", "char", "0", 1, 1}, {"prioritizepatchlines", "char", "0", 0, 1},
    {"savesingletons", "char", "0", 0, 1}, {"wheelzoomfactor", "float32", "75.", 0, 1},
    {"vstscanmode", "long", "0", 0, 1}, {"vstscan", "symbol", nullptr, 0, 0},
    {"constrainduplicates", "char", "0", 0, 1}, {"savedependencies", "char", "1", 0, 1},
    {"n4v_debug_log_enabled", "char", "0", 0, 1}, {"n4v_debug_log_name", "symbol", "", 0, 1},
    {"n4v_debug_log_folder", "symbol", "", 0, 1}, {"n4v_external_node_binary", "symbol", "", 0, 1},
    {"n4v_process_manager_path", "symbol", "", 0, 1}, {"jwebremotedebuggingport", "long", "9222", 0, 1},
    {"zepo_server_autostart", "char", "1", 1, 1}, {"zepo_log_file", "symbol", "", 1, 1},
    {"zepo_log_folder", "symbol", "", 1, 1}, {"zepo_log_level", "long", "1", 1, 1},
    {"translation", "symbol", "\"Deutsch (de)\"", 0, 1},
};

TEST(BuiltinPreferences, EachExistsWithItsTypeValueAndSettings)
{
    for (const row &r : kRows) {
        void *attr = object_attr_get(vek(), S(r.key));
        ASSERT_NE(attr, nullptr) << r.key;
        EXPECT_EQ(attr_gettype(attr), S(r.type)) << r.key;
        if (r.value) {
            EXPECT_EQ(value_text(r.key), r.value) << r.key;
        }
        EXPECT_EQ(setting(r.key, "invisible"), r.invisible) << r.key;
        EXPECT_EQ(setting(r.key, "save"), r.save) << r.key;
        EXPECT_NE(object_attr_attr_get(vek(), S(r.key), S("label")), nullptr) << r.key;
        EXPECT_NE(object_attr_attr_get(vek(), S(r.key), S("category")), nullptr) << r.key;
    }
    EXPECT_EQ(setting("n4v_debug_log_folder", "order"), 3);
    EXPECT_EQ(setting("setmixergbitmode", "basic"), 1);
    EXPECT_EQ(attr_getflags(object_attr_get(vek(), S("vstscan"))), ATTR_SET_OPAQUE);
}

TEST(BuiltinPreferences, AccessorsWriteTheSettingTheyStandFor)
{
    struct change {
        const char *key, *set, *readback, *target, *targetvalue;
    } changes[] = {
        {"setmixerlatency", "12.5", "12.5", "mixerlatency", "12.5"},
        {"seteventinterval", "5", "5", "eventinterval", "5"},
        {"setscrollbarmode", "1", "1", "scrollbarmode", "1"},
        {"vekurlproxyname", "http://user:secret@proxy:3128", "http://user:secret@proxy:3128", "vekurlproxy",
         "http://user:secret@proxy:3128"},
        {"setqueuethrottle", "50", "50", nullptr, nullptr},
        {"gfxengine", "gl2", "gl2", "glengine", "gl2"},
        {"gfxengine", "glcore", "glcore", "glengine", "gl3"},
        {"crashrecovery", "Never", "Never", nullptr, nullptr},
    };
    PostCapture posts;
    for (const change &c : changes) {
        atom a;
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, c.set);
        ASSERT_EQ(ac, 1) << c.set;
        a = av[0];
        sysmem_freeptr(av);
        object_attr_setvalueof(vek(), S(c.key), 1, &a);
        EXPECT_EQ(value_text(c.key), c.readback) << c.key;
        if (c.target) {
            EXPECT_EQ(value_text(c.target), c.targetvalue) << c.key;
        }
    }
    EXPECT_FALSE(posts.contains("Restart Vek to change graphics engine.")); // no video window class loaded
    EXPECT_EQ(g_pref_recoveredits, 0);
    object_attr_setsym(vek(), S("crashrecovery"), S("Always"));
    EXPECT_EQ(g_pref_recoveredits, 1);
    EXPECT_EQ(value_text("crashrecovery"), "Always");
    object_attr_setsym(vek(), S("vekurlproxyname"), S(""));
}

TEST(BuiltinPreferences, ExternalEditorKeepsTheApplicationName)
{
    const char *cases[][2] = {
        {"/usr/share/applications/gedit.desktop", "gedit"},
        {"/opt/Editor.app", "Editor"},
        {"my.editor", "my.editor"}, // no folder: kept as given
        {"kate", "kate"},
    };
    for (auto &c : cases) {
        object_attr_setsym(vek(), S("externaleditor"), S(c[0]));
        EXPECT_EQ(value_text("externaleditor"), c[1]) << c[0];
    }
}

TEST(BuiltinPreferences, FolderPreferencesTakeOnlyExistingFolders)
{
    vektest::TempFolder tmp;
    std::string file = tmp.file("log.txt");
    for (const char *key : {"n4v_debug_log_folder", "zepo_log_folder"}) {
        object_attr_setsym(vek(), S(key), S(tmp.root().c_str()));
        EXPECT_EQ(value_text(key), tmp.root()) << key;
        object_attr_setsym(vek(), S(key), S(file.c_str()));
        EXPECT_EQ(value_text(key), "") << key;
        object_attr_setsym(vek(), S(key), S((tmp.root() + "/absent").c_str()));
        EXPECT_EQ(value_text(key), "") << key;
    }
}

std::string s_published;
void publish(const char *json) { s_published = json; }

TEST(BuiltinPreferences, ExportTargetLogSettingsReachTheirConsumer)
{
    object_attr_setlong(vek(), S("zepo_log_level"), 3);
    EXPECT_TRUE(s_published.empty()); // nothing published, nothing called
    S("##zepo_setpreferences##")->thing = (void *)publish;
    object_attr_setvalueof(vek(), S("zepo_log_level"), 0, nullptr);
    EXPECT_EQ(value_text("zepo_log_level"), "1");
    _dictionary *d = dictionary_fromjson(s_published.c_str());
    ASSERT_NE(d, nullptr) << s_published;
    t_atom_long level = 0;
    EXPECT_EQ(dictionary_getlong(d, S("zepo_log_level"), &level), VEK_ERR_NONE);
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(dictionary_hasentry(d, S("zepo_log_file")));
    object_free(d);
    S("##zepo_setpreferences##")->thing = nullptr;
}

long s_scans = 0;
void fullscan(symbol *mode)
{
    if (mode == S("full"))
        s_scans++;
}

TEST(BuiltinPreferences, TheScanButtonStartsOneScanFromIdle)
{
    S("##setplugpath_fullscan##")->thing = (void *)fullscan;
    object_attr_setsym(vek(), S("vstscan"), S(""));
    for (int i = 0; i < 2; i++)
        object_attr_setsym(vek(), S("vstscan"), S("inscan"));
    EXPECT_EQ(value_text("vstscan"), "scanning...");
    EXPECT_EQ(s_scans, 0);
    object_attr_setsym(vek(), S("vstscan"), S("")); // the scan ends
    object_attr_setsym(vek(), S("vstscan"), S("Full Scan"));
    EXPECT_EQ(s_scans, 1);
    EXPECT_EQ(value_text("vstscan"), "\"Full Scan\"");
    object_attr_setsym(vek(), S("vstscan"), S("done"));
    EXPECT_EQ(s_scans, 1);
    object_attr_setsym(vek(), S("vstscan"), S(""));
    S("##setplugpath_fullscan##")->thing = nullptr;
}

TEST(BuiltinPreferences, TheDebuggingPortSaysOnlyWhenItChanges)
{
    PostCapture posts;
    object_attr_setlong(vek(), S("jwebremotedebuggingport"), cweb_getremotedebuggingport());
    EXPECT_TRUE(posts.lines().empty());
    object_attr_setlong(vek(), S("jwebremotedebuggingport"), 9333);
    EXPECT_TRUE(posts.contains("jweb: Remote Debugging Port will update on Vek restart"));
    EXPECT_EQ(cweb_getremotedebuggingport(), 9333);
}

TEST(BuiltinPreferences, OverdriveGoesThroughTheScheduler)
{
    object_attr_setchar(vek(), S("overdrive"), 1);
    EXPECT_EQ(g_vek_preempt, 1);
    EXPECT_EQ(g_vek_wantpreempt, 1);
    EXPECT_EQ(sched_getoverdrive(), 1);
    vek_setoverdrive(0); // the vek object's own call reaches the preference
    EXPECT_EQ(object_attr_getlong(vek(), S("overdrive")), 0);
    EXPECT_EQ(sched_getoverdrive(), 0);
}

TEST(BuiltinPreferences, DefaultCacheSizeLivesInTheSimplePreferences)
{
    object_attr_setfloat(vek(), S("defaultcachesize"), 2.5);
    double size = 0;
    EXPECT_EQ(dictionary_getfloat(simpleprefs_dictionary(), S("defaultcachesize"), &size), VEK_ERR_NONE);
    EXPECT_EQ(size, 2.5);
    dictionary_deleteentry(simpleprefs_dictionary(), S("defaultcachesize"));
    EXPECT_EQ(value_text("defaultcachesize"), "1."); // absent: 1
}

// A store writes the simple preferences' file: setting the value they
// answer already (1 while they hold none) stores nothing, any other does.
TEST(BuiltinPreferences, DefaultCacheSizeStoresOnlyANewValue)
{
    struct Case {
        double held; // 0: none held
        double set;
        bool stored;
    } cases[] = {{0, 1, false}, {0, 2, true}, {3.5, 3.5, false}, {3.5, 1, true}, {3.5, 2, true}};
    _dictionary *d = simpleprefs_dictionary();
    std::string file = envtest::settings_folder() + "/" SIMPLEPREFS_FILENAME;
    for (const Case &c : cases) {
        dictionary_deleteentry(d, S("defaultcachesize"));
        if (c.held)
            dictionary_appendfloat(d, S("defaultcachesize"), c.held);
        envtest::run_pending();
        std::remove(file.c_str());
        object_attr_setfloat(vek(), S("defaultcachesize"), c.set);
        envtest::run_pending();
        EXPECT_EQ(!vektest::read_file(file).empty(), c.stored) << c.held << " -> " << c.set;
        EXPECT_EQ(value_text("defaultcachesize"), c.set == 1 ? "1." : c.set == 2 ? "2." : "3.5");
    }
    dictionary_deleteentry(d, S("defaultcachesize"));
}

TEST(BuiltinPreferences, WindowHooksAndFontNames)
{
    double w = 0, h = 0;
    object_method(vek(), S("inspector_rect"), &w, &h);
    EXPECT_EQ(w, 640.0);
    EXPECT_EQ(h, 360.0);
    EXPECT_EQ(object_method(vek(), S("inspector_title")), (void *)S("Einstellungen"));
    EXPECT_EQ(object_method(vek(), S("inspector_clueclass")), (void *)S("vek"));
    EXPECT_EQ(object_method(vek(), S("inspector_toolbarid")), (void *)S("preferenceswindow_group"));
    EXPECT_EQ(object_method(vek(), S("inspector_getcommontabname")), (void *)S("Patchen"));
    symbol *names[3] = {};
    EXPECT_EQ(object_method(vek(), S("inspector_fontattr"), names), (void *)3);
    EXPECT_EQ(names[2], S("default_fontface"));
    EXPECT_EQ(object_method(vek(), S("command_enable"), S("showprefsfolder")), (void *)1);
    EXPECT_EQ(object_method(vek(), S("command_enable"), S("revealinfinder")), (void *)0);

    EXPECT_EQ(preferences_getdefaultfontname(), S("Arial"));
    EXPECT_EQ(preferences_getdefaultfontsize(), 12.0);
    EXPECT_EQ(preferences_getsystemfontname(), S("Lato Regular"));
    const struct {
        long bold, italic;
        const char *name;
    } styles[] = {{1, 1, "Lato Heavy Italic"}, {0, 1, "Lato Italic"}, {1, 0, "Lato Heavy"},
                  {1, 2, "Lato Heavy"},        {2, 2, "Lato Regular"}, {0, 0, "Lato Regular"}};
    for (auto &s : styles)
        EXPECT_EQ(preferences_getsystemfontname_style(s.bold, s.italic), S(s.name)) << s.bold << s.italic;
}

} // namespace

namespace {

TEST(BuiltinPreferences, TheKernelsPreferencesInterfaceReachesThem)
{
    EXPECT_EQ(interface_preferences_getsystemfontname(), S("Lato Regular"));
    EXPECT_EQ(interface_preferences_getdefaultfontname(), S("Arial"));
    EXPECT_EQ(interface_preferences_getdefaultfontsize(), 12.0);
    static char sw = 0;
    void *attr = interface_preferences_defineoption("envtest_viainterface", "Via Interface", "Testing", &sw, nullptr, 0);
    ASSERT_NE(attr, nullptr);
    object_attr_setlong(vek(), S("envtest_viainterface"), 1);
    EXPECT_EQ(sw, 1);
    EXPECT_NE(interface_preferences_define("envtest_viadefine", "long", "Via Define", nullptr, "Testing", 0, nullptr,
                                           nullptr, 0),
              nullptr);
    EXPECT_NE(object_attr_get(vek(), S("envtest_viadefine")), nullptr);
}

} // namespace
