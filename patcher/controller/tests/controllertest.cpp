// The controller tests' fixture (controllertest.h).
#include "patcher/controller/tests/controllertest.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/jpatchline.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ctest {

// Every test starts from the same state: the preference back at "Ask", no recovery logs and a new
// patcher. If the patcher has no controller, the fatal assertion keeps the test body from running,
// but TearDown still runs.
void Edit::SetUp()
{
    m_obj_init();
    set_recovery("Ask");
    remove_logs();
    p = ptest::new_patcher();
    c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
}

// Only the patcher is freed, since c was obtained from it. The logs go last, so one written before
// or during the free does not reach the next test.
void Edit::TearDown()
{
    object_free(p);
    remove_logs();
}

_jbox *Edit::box(double x, double y, const char *id, long ins, long outs)
{
    // ins counts all inlets, while make_box takes one less: the default of 2 passes 1.
    return ptest::make_box(p, x, y, 60, 20, ins - 1, outs, id);
}

long Edit::drag_cord(_jbox *from, long outlet, _jbox *to, long inlet)
{
    atom av[3];
    atom_setobj(av, p);
    atom_setobj(av + 1, from);
    atom_setlong(av + 2, outlet);
    _jpatchline *pending = (_jpatchline *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 3, av);
    if (!pending)
        return -2;
    long err = jpatchercontroller_completeconnection(c, pending, to, inlet);
    // A refused cord still belongs to this function and is freed here. A completed one stays in
    // the patcher, so it must not be freed.
    if (err)
        object_free(pending);
    return err;
}

long Edit::cords() const
{
    long n = 0;
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline((_jpatchline *)l))
        n++;
    return n;
}

_jpatchline *Edit::cord(_jbox *from, long outlet, _jbox *to, long inlet) const
{
    return jpatcher_getpatchline(p, from, outlet, to, inlet);
}

static std::string folder()
{
    char out[VEK_PATH_MAX];
    short path = jpatchercontroller_logfolder();
    // Without a log folder, or when its path cannot be converted, the result is an empty string.
    return path && path_toabsolutesystempath(path, "", out) == 0 ? std::string(out) : std::string();
}

std::vector<std::string> logs()
{
    std::vector<std::string> out;
    DIR *d = opendir(folder().c_str());
    // d is tested before readdir, so a folder that does not open gives an empty list.
    for (dirent *e; d && (e = readdir(d));) {
        std::string name = e->d_name;
        if (name.rfind("stack-", 0) == 0)
            out.push_back(name);
    }
    if (d)
        closedir(d);
    return out;
}

std::string log_text(const std::string &name)
{
    std::ifstream in(folder() + "/" + name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_log(const std::string &name, const std::string &text)
{
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(folder() + "/" + name, std::ios::binary | std::ios::trunc) << text;
}

void remove_logs()
{
    // logs() has read all the names and closed the folder before the first unlink.
    for (const std::string &name : logs())
        unlink((folder() + "/" + name).c_str());
}

void run_queue()
{
    // Something queued during one pass can still run in a later one, and the fixed count ends the
    // loop even if work keeps queueing itself.
    for (int i = 0; i < 8; i++)
        sched_pump_queue();
}

void set_recovery(const char *value) { object_attr_setsym(vek_getinstance(), gensym("crashrecovery"), gensym(value)); }

_rect patching_rect(_jbox *b)
{
    _rect r;
    jbox_get_patching_rect(b, &r);
    return r;
}

std::vector<std::string> box_order(_jpatcher *p)
{
    std::vector<std::string> ids;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
        ids.push_back(jbox_get_id((_jbox *)b)->name);
    return ids;
}

} // namespace ctest
