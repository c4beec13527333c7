// The host palette: the default table by index and by name, the colours
// the host sends (directly and through the remote object server) changing
// the lookups and the "tarn_" theme colours, the theme manager told around
// an update, and the test of where an object runs.
#include "parameters/tests/paramfixture.h"
#include "parameters/global/paramglobal.h"
#include "patcher/jrgba.h"
#include "remote/vekremote.h"
#include "style/jcolor.h"

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace ptest;

std::vector<double> rgba(const _jrgba &c) { return {c.red, c.green, c.blue, c.alpha}; }
std::vector<double> n255(double r, double g, double b, double a) { return {r / 255, g / 255, b / 255, a / 255}; }

std::vector<double> lookup(const char *name)
{
    _jrgba c = {-1, -1, -1, -1};
    object_parameter_color_get(nullptr, gensym(name), &c);
    return rgba(c);
}

std::vector<double> theme(const char *name)
{
    _jrgba c = {-1, -1, -1, -1};
    jcolor_getcolor(gensym(name), &c, nullptr);
    return rgba(c);
}

TEST(ParamColors, TheDefaultTable)
{
    EXPECT_EQ(tarn_default_color_count(), 71);
    EXPECT_STREQ(tarn_default_color_string(0), "surface_bg");
    EXPECT_STREQ(tarn_default_color_string(70), "arranger_grid_tiles");
    EXPECT_STREQ(tarn_default_color_string(71), "");
    EXPECT_STREQ(tarn_default_color_string(-1), "");
    EXPECT_STREQ(tarn_default_color_symbol(71)->name, "");
    EXPECT_STREQ(tarn_default_dynamic_color_string(6), "tarn_control_selection");
    EXPECT_STREQ(tarn_default_dynamic_color_string(71), "");
    EXPECT_STREQ(tarn_default_generate_dynamic_color_string("anything"), "tarn_anything");
    const std::string longest(250, 'n'); /* the name is cut to 255 bytes with the prefix */
    EXPECT_EQ(tarn_default_generate_dynamic_color_string((longest + "cut").c_str()), "tarn_" + longest);
    EXPECT_EQ(tarn_default_generate_dynamic_color_string(longest.c_str()), "tarn_" + longest);
    EXPECT_STREQ(tarn_default_color_rgbastring(45),   // all four components, the last one whole
                 "1.000000000000000 1.000000000000000 1.000000000000000 0.149019607843137");
    _jrgba c;
    EXPECT_EQ(rgba(*tarn_default_color_rgba(&c, 71)), (std::vector<double>{0, 0, 0, 0}));

    t_param_global *g = param_global_getinstance();
    EXPECT_EQ((long)(t_ptr_int)object_method(g, gensym("colorname_to_index"), gensym("play")), 69);
    EXPECT_EQ((long)(t_ptr_int)object_method(g, gensym("colorname_to_index"), gensym("nothing")), -1);
    EXPECT_EQ(object_method(g, gensym("index_to_colorname"), (void *)71), nullptr);
    EXPECT_EQ(object_method(g, gensym("index_to_colorname"), (void *)0), gensym("surface_bg"));
    EXPECT_EQ(object_attr_getlong(g, gensym("apply_modulation")), 1);
    EXPECT_EQ(param_global_get_legacy_rgba(g, "nothing"), nullptr);
    EXPECT_TRUE(object_valid(object_method(g, gensym("getdefaults"))));
}

TEST(ParamColors, NamesThemeNamesAndLabelsResolveToTheDefaults)
{
    std::vector<double> selection = n255(255, 181, 50, 255);
    EXPECT_EQ(lookup("control_selection"), selection);
    EXPECT_EQ(lookup("tarn_control_selection"), selection);
    EXPECT_EQ(lookup("Control On Default"), selection);
    EXPECT_EQ(theme("tarn_control_selection"), selection);   // the theme colours exist with the defaults
    _jrgba c = {0.5, 0.5, 0.5, 0};
    EXPECT_EQ(object_parameter_color_get(nullptr, gensym("no_such_colour"), &c), VEK_ERR_GENERIC);
    EXPECT_EQ(rgba(c), (std::vector<double>{0.5, 0.5, 0.5, 1}));
}

// The theme manager: an object bound to "thememanager" that counts what it is told.
struct Manager {
    object ob;
    long begun, ended;
};
void manager_begin(Manager *x) { x->begun++; }
void manager_end(Manager *x) { x->ended++; }

TEST(ParamColors, HostColoursChangeTheLookupsAndTheThemeColours)
{
    vekclass *mc = class_new("ptest_thememanager", nullptr, nullptr, sizeof(Manager), nullptr, ATOM_NOTHING, 0);
    class_addmethod(mc, (method)manager_begin, "tarnthemeupdatebegin", 0);
    class_addmethod(mc, (method)manager_end, "tarnthemeupdateend", 0);
    class_register(gensym("nobox"), mc);
    auto *manager = (Manager *)object_alloc(mc);
    gensym("thememanager")->thing = manager;

    _dictionary *d = dictionary_new();
    atom grey[3];
    for (atom &a : grey)
        atom_setfloat(&a, 0.2);
    dictionary_appendatoms(d, gensym("surface_bg"), 3, grey);
    dictionary_appendfloat(d, gensym("led_bg"), 0.5);
    dictionary_appendsym(d, gensym("meter_bg"), gensym("red"));   // not a colour: skipped
    object_method(param_global_getinstance(), gensym("colors_changed"), d);
    object_free(d);

    EXPECT_EQ(lookup("surface_bg"), (std::vector<double>{0.2, 0.2, 0.2, 1}));
    EXPECT_EQ(theme("tarn_surface_bg"), (std::vector<double>{0.2, 0.2, 0.2, 1}));
    EXPECT_EQ(lookup("led_bg"), (std::vector<double>{0.5, 0, 0, 1}));
    EXPECT_EQ(lookup("meter_bg"), n255(40, 40, 40, 255));
    EXPECT_EQ(theme("tarn_meter_bg"), n255(40, 40, 40, 255));
    EXPECT_EQ(manager->begun, 1);
    EXPECT_EQ(manager->ended, 1);
    const double *legacy = param_global_get_legacy_rgba(param_global_getinstance(), "surface_bg");
    ASSERT_TRUE(legacy);   // the defaults stay what they were
    EXPECT_DOUBLE_EQ(legacy[0], 135 / 255.0);
    gensym("thememanager")->thing = nullptr;
    object_free(manager);
}

// A loopback port that is free now.
long free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, (sockaddr *)&a, sizeof a);
    getsockname(fd, (sockaddr *)&a, &n);
    close(fd);
    return ntohs(a.sin_port);
}

TEST(ParamColors, HostColoursArriveThroughTheRemoteObjectServer)
{
    param_global_colors_changed_remote(param_global_getinstance());   // outside a request nothing changes
    EXPECT_EQ(lookup("dial_fg"), n255(40, 40, 40, 255));

    vekremote_prepare(nullptr, 2);
    void *server = vekserver_new();
    ASSERT_TRUE(server);
    atom port;
    atom_setlong(&port, free_port());
    ASSERT_EQ(vekserver_start(server, 0, 1, &port), 0);
    std::string url = "vekremote://127.0.0.1:" + std::to_string(atom_getlong(&port));
    void *global = remote_object_get(url.c_str(), gensym("param_global_instance"), 0, nullptr);
    ASSERT_TRUE(global);
    const char json[] = R"({"dial_fg": [0.25, 0.5, 0.75, 1.0], "dial_needle": "blue"})";
    atom rv;
    EXPECT_EQ(remote_object_method_typed(global, gensym("colors_changed_remote"), 0, nullptr, &rv,
                                         (long)sizeof json - 1, json),
              VEK_ERR_NONE);
    EXPECT_EQ(lookup("dial_fg"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(theme("tarn_dial_fg"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(lookup("dial_needle"), n255(40, 40, 40, 255));
    // pointers never come from a peer
    EXPECT_NE(remote_object_method_typed(global, gensym("colors_changed"), 0, nullptr, &rv, 0, nullptr),
              VEK_ERR_NONE);
    object_free(global);
    object_free(server);
}

TEST(ParamColors, ObjectsOutsideADeviceAreInNeither)
{
    void *patcher = object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_TRUE(patcher);
    EXPECT_EQ(object_is_in_device(patcher), 0);
    EXPECT_EQ(object_is_in_Tarn(patcher), 0);
    EXPECT_EQ(object_is_in_device(nullptr), 0);
    Parameter p;   // an object in no patcher
    EXPECT_EQ(object_is_in_device(p.owner), 0);
    EXPECT_EQ(object_is_in_Tarn(p.owner), 0);
    EXPECT_EQ(param_plugdevice_is_Tarn(patcher), 0);
    object_free(patcher);
}

} // namespace
