/* The recovery log: a JSON file in the support folder's "Logs" holding the
 * steps made since the patcher was last saved, so that a killed program's
 * unsaved edits can be replayed when its patcher is opened again.
 *
 * A log file exists exactly while the controller's logname is not empty.
 * Every write replaces the whole file atomically, so a program killed
 * midway leaves the previous log whole; a write that finds nothing
 * between the saved and the current state deletes the file. */
#include "patcher/controller/controller_records.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/atomicfile.h"
#include "patcher/jpatcher_files.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string native_name(short path, const char *name)
{
    char out[VEK_PATH_MAX];
    if (!path || path_toabsolutesystempath(path, name, out) != 0)
        return std::string();
    return out;
}

/* "stack-YYYY-MM-DD_HH-MM-SS.log", or with "[n]" before ".log" for the
 * n-th name taken in the same second. */
void format_name(char *buffer, size_t size, const std::tm &t, long n)
{
    if (n == 0)
        std::snprintf(buffer, size, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d.log", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    else
        std::snprintf(buffer, size, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d[%ld].log", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, n);
}

void notify_workspace(_jpatchercontroller *x)
{
    if (x->patcher && zgetfn(x->patcher, VEK_SYM("notifyvekworkspacechange")))
        object_method(x->patcher, VEK_SYM("notifyvekworkspacechange"));
}

bool read_text(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool recovery_off()
{
    void *vek = VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_getsym(vek, VEK_SYM("crashrecovery")) == VEK_SYM("Never");
}

void raise_counter(_undomanager *m, t_atom_long serial)
{
    if (m->serialcounter < serial + 1)
        m->serialcounter = serial + 1;
}

/* Moves steps from the top of one stack to the top of the other without
 * running them while keep says so; how many moved. */
template <class Keep>
long move_steps(_undomanager *m, _linklist *from, _linklist *to, Keep keep)
{
    long n = 0;
    while (_undoable_command *c = (_undoable_command *)linklist_getindex(from, 0)) {
        raise_counter(m, c->serialnumber);
        if (!keep(c->serialnumber))
            break;
        linklist_chuckindex(from, 0);
        linklist_insertindex(to, c, 0);
        n++;
    }
    return n;
}

void read_log(_undomanager *m)
{
    _jpatchercontroller *x = m->controller;
    if (!x->logname[0] || linklist_getsize(m->undostack) || linklist_getsize(m->redostack))
        return;
    std::string text;
    if (!read_text(native_name(x->logpath, x->logname), text))
        return;
    _dictionary *d = dictionary_new();
    if (dictionary_deserializeblob(d, (long)text.size(), text.c_str()) == VEK_ERR_NONE)
        undomanager_fromdictionary(m, d);
    object_free(d);
}

} // namespace

VEK_BEGIN_C

bool jpatchercontroller_recoveryallowed(_jpatchercontroller *x)
{
    if (!x || recovery_off())
        return false;
    void *assoc = nullptr;
    if (x->patcher)
        jpatcher_getassoc(x->patcher, &assoc);
    return !(object_valid(assoc) && zgetfn(assoc, VEK_SYM("nosave")) && object_method(assoc, VEK_SYM("nosave")));
}

short jpatchercontroller_logfolder(void)
{
    short support = path_appsupport_vekfolder(), logs = 0;
    if (!support)
        return 0;
    if (path_getpath(support, "Logs", &logs) == 0 && logs)
        return logs;
    return path_createfolder(support, "Logs", &logs) == 0 ? logs : 0;
}

const char *jpatchercontroller_getlogname(_jpatchercontroller *x) { return x ? x->logname : ""; }

void jpatchercontroller_setlogname(_jpatchercontroller *x, const char *name)
{
    if (!x)
        return;
    /* the name comes from a saved workspace: it may only name a file of the log folder */
    if (name && *name && (std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, ".."))) {
        error("recovery log name refused: %s", name);
        name = "";
    }
    std::snprintf(x->logname, sizeof x->logname, "%s", name ? name : "");
    x->logpath = x->logname[0] ? jpatchercontroller_logfolder() : 0;
}

long jpatchercontroller_createlogfile(_jpatchercontroller *x)
{
    if (!x || x->logname[0])
        return 0;
    short folder = jpatchercontroller_logfolder();
    if (!folder)
        return -1;
    std::time_t now = std::time(nullptr);
    std::tm t;
    localtime_r(&now, &t);
    char name[512];
    format_name(name, sizeof name, t, 0);
    for (long n = 1; path_exists(folder, name) && n < 100000; n++)
        format_name(name, sizeof name, t, n);
    std::string path = native_name(folder, name);
    if (path.empty() || atomicfile_write(path.c_str(), "", 0) != 0)
        return -1;
    std::snprintf(x->logname, sizeof x->logname, "%s", name);
    x->logpath = folder;
    notify_workspace(x);
    return 0;
}

void jpatchercontroller_deletelogfile(_jpatchercontroller *x)
{
    if (!x || !x->logname[0])
        return;
    std::string path = native_name(x->logpath, x->logname);
    if (!path.empty())
        std::remove(path.c_str());
    x->logname[0] = 0;
    x->logpath = 0;
}

long jpatcher_notifyloadfinished_fun(_jpatcher *patcher, void *)
{
    _jpatchercontroller *x = (_jpatchercontroller *)jpatcher_get_controller(patcher);
    if (!x || jpatchercontroller_topserialnumber(x) == jpatcher_get_savedserial(patcher))
        return 0;
    void *view = jpatcher_getfirstview(patcher);
    if (!view)
        jpatcher_vis(patcher);
    else if (!object_attr_getchar(view, VEK_SYM("visible")))
        object_method(view, VEK_SYM("vis"));
    jpatcher_error_obtrusive(patcher, nullptr, str_tr("Unsaved changes were restored! Revert or undo to rollback."),
                             nullptr, nullptr, VEK_SYM("unsaved_noshow"));
    return 0;
}

void jpatchercontroller_notifysaved(_jpatchercontroller *x)
{
    if (x && x->logname[0])
        undomanager_armlog(x->undomanager);
}

void undomanager_doupdatelogfile(_undomanager *m)
{
    _jpatchercontroller *x = m ? m->controller : nullptr;
    if (!x || !jpatchercontroller_recoveryallowed(x))
        return;
    _dictionary *d = dictionary_new();
    if (undomanager_appendtodictionary(m, d, 0) != 0) {
        object_free(d);
        if (x->logname[0]) {
            jpatchercontroller_deletelogfile(x);
            notify_workspace(x);
        }
        return;
    }
    if (!x->logname[0])
        jpatchercontroller_createlogfile(x);
    t_handle text = nullptr;
    if (x->logname[0] && dictionary_serializeblob(d, &text) == VEK_ERR_NONE && text) {
        size_t size = strnlen(*text, (size_t)sysmem_handlesize(text));
        std::string path = native_name(x->logpath, x->logname);
        if (path.empty() || atomicfile_write(path.c_str(), *text, size) != 0)
            error("could not write the recovery log %s", x->logname);
    }
    if (text)
        sysmem_freehandle(text);
    object_free(d);
}

long undomanager_loadfromlogfile(_undomanager *m)
{
    if (!m || recovery_off())
        return -1;
    _jpatchercontroller *x = m->controller;
    t_atom_long saved = jpatcher_get_savedserial(x->patcher);
    m->loadinglog = 1;
    read_log(m);
    long n = move_steps(m, m->redostack, m->undostack, [&](t_atom_long s) { return s <= saved; });
    for (long i = 0; i < n; i++)
        undomanager_undo(m);
    n = move_steps(m, m->undostack, m->redostack, [&](t_atom_long s) { return s > saved; });
    for (long i = 0; i < n; i++)
        undomanager_redo(m);
    if (m->baseserial == 0 && saved > 0)
        m->baseserial = saved;
    m->loadinglog = 0;
    jpatcher_updatedirty(x->patcher);
    return 0;
}

VEK_END_C
