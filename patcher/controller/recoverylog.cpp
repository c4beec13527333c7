/* The recovery log: a file in the support folder's "Logs" holding the
 * steps made since the patcher was last saved, so that a killed program's
 * unsaved edits can be replayed when its patcher is opened again.
 *
 * A log file exists exactly while the controller's logname is not empty.
 * Its first line is the stacks' dictionary form (the steps between the
 * saved and the current state) with the entry "journal"; every later line
 * is one change of the stacks since, appended as it is made, so a write
 * costs what the change holds however long the stacks are. Each line is
 * one JSON object: {"push": step} stacks a step and clears the redo stack,
 * {"undo": serial} and {"redo": serial} move the top step across (with
 * "step" when the file does not hold it yet), {"pop": serial} takes the
 * top undo step off, {"clearredo": 1} clears the redo stack. A program
 * killed midway leaves at most a torn last line, which reading drops. The
 * first line is replaced atomically, with the lines after it dropped, when
 * the log starts, when the saved state or the stacks changed under it, and
 * when most of the file no longer describes a step on the stacks. A log
 * that is one JSON document (the form every write replaced whole) is read
 * as before. A write that finds nothing between the saved and the current
 * state deletes the file. */
#include "patcher/controller/controller_records.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/atomicfile.h"
#include "patcher/jpatcher_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

/* What the log file holds beyond its first line, and the lines waiting to
 * be appended to it. */
struct recovery_journal {
    bool synced = false;        /* the file is this journal's: its lines follow the stacks */
    std::string pending;        /* lines made since the last write */
    std::unordered_map<t_atom_long, size_t> held; /* serial -> bytes of the steps the file holds */
    size_t live = 0, dead = 0;  /* bytes of steps still on the stacks, and of the rest */
    t_atom_long saved = 0;      /* the saved serial the first line was written for */
};

namespace {

/* Dead bytes beyond the live ones that make the next write start afresh. */
constexpr size_t kCompactSlack = 1 << 20;

recovery_journal &journal_of(_undomanager *m)
{
    if (!m->journal)
        m->journal = new recovery_journal;
    return *m->journal;
}

void journal_forget(_jpatchercontroller *x)
{
    if (x && x->undomanager && x->undomanager->journal)
        *x->undomanager->journal = recovery_journal();
}

/* A dictionary as one line of JSON, without the line's end. */
std::string one_line(_dictionary *d)
{
    std::string out;
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return out;
    object_attr_setlong(w, VEK_SYM("format"), 0);
    t_handle text = nullptr;
    if (jsonwriter_writedictionary(w, d) == VEK_ERR_NONE && jsonwriter_getoutput(w, &text) == VEK_ERR_NONE && text)
        out.assign(*text, strnlen(*text, (size_t)sysmem_handlesize(text)));
    object_free(w);
    /* strings carry their line ends escaped: what is left is spacing */
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void forget_step(recovery_journal &j, t_atom_long serial)
{
    auto it = j.held.find(serial);
    if (it == j.held.end())
        return;
    j.live -= std::min(j.live, it->second);
    j.dead += it->second;
    j.held.erase(it);
}

void forget_stack(recovery_journal &j, _linklist *stack)
{
    for (void *item = linklist_getindex(stack, 0); item; linklist_next(stack, item, &item))
        forget_step(j, ((_undoable_command *)item)->serialnumber);
}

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

/* The steps of the stacks (or of one) whose serial lies between the saved
 * state and the current one, as the dictionary form keeps them. */
bool in_window(_undomanager *m, t_atom_long serial)
{
    t_atom_long a = jpatcher_get_savedserial(m->controller->patcher), b = jpatchercontroller_topserialnumber(m->controller);
    return serial > std::min(a, b) && serial <= std::max(a, b);
}

bool any_in_window(_undomanager *m, _linklist *stack)
{
    for (void *item = linklist_getindex(stack, 0); item; linklist_next(stack, item, &item))
        if (in_window(m, ((_undoable_command *)item)->serialnumber))
            return true;
    return false;
}

/* Whether a log write has something to save. The top of the undo stack is
 * the current state and the top of the redo stack the step after it, so
 * the usual answers come from the tops; stacks out of serial order (read
 * from a dictionary) are searched. */
bool something_to_save(_undomanager *m)
{
    t_atom_long saved = jpatcher_get_savedserial(m->controller->patcher);
    t_atom_long current = jpatchercontroller_topserialnumber(m->controller);
    if (saved == current)
        return false;
    _undoable_command *u = (_undoable_command *)linklist_getindex(m->undostack, 0);
    _undoable_command *r = (_undoable_command *)linklist_getindex(m->redostack, 0);
    if ((u && current > saved) || (r && in_window(m, r->serialnumber)))
        return true;
    return any_in_window(m, m->undostack) || any_in_window(m, m->redostack);
}

/* Drops the steps outside the window, as a log in the one-document form
 * never held them. */
void keep_window(_undomanager *m)
{
    t_atom_long a = jpatcher_get_savedserial(m->controller->patcher), b = jpatchercontroller_topserialnumber(m->controller);
    t_atom_long low = std::min(a, b), high = std::max(a, b);
    for (_linklist *stack : {m->undostack, m->redostack})
        for (long i = 0; i < (long)linklist_getsize(stack);) {
            _undoable_command *c = (_undoable_command *)linklist_getindex(stack, i);
            if (c->serialnumber > low && c->serialnumber <= high) {
                i++;
                continue;
            }
            linklist_chuckindex(stack, i);
            object_free(c);
        }
}

_undoable_command *step_entry(_undomanager *m, _dictionary *d, const char *key)
{
    object *held = nullptr;
    if (dictionary_getdictionary(d, gensym(key), &held) != VEK_ERR_NONE || !held)
        return nullptr;
    return undoable_command_fromdictionary(m, (_dictionary *)held);
}

t_atom_long top_serial(_linklist *stack)
{
    _undoable_command *c = (_undoable_command *)linklist_getindex(stack, 0);
    return c ? c->serialnumber : -1;
}

/* One line of the journal applied to the stacks. */
void apply_change(_undomanager *m, _dictionary *d)
{
    t_atom_long serial = -1;
    if (_undoable_command *c = step_entry(m, d, "push")) {
        linklist_clear(m->redostack);
        linklist_insertindex(m->undostack, c, 0);
        serial = c->serialnumber;
    } else if (dictionary_getlong(d, VEK_SYM("undo"), &serial) == VEK_ERR_NONE ||
               dictionary_getlong(d, VEK_SYM("redo"), &serial) == VEK_ERR_NONE) {
        const bool undo = dictionary_hasentry(d, VEK_SYM("undo"));
        _linklist *from = undo ? m->undostack : m->redostack, *to = undo ? m->redostack : m->undostack;
        _undoable_command *c = nullptr;
        if (top_serial(from) == serial) {
            c = (_undoable_command *)linklist_getindex(from, 0);
            linklist_chuckindex(from, 0);
        } else {
            c = step_entry(m, d, "step");
        }
        if (c)
            linklist_insertindex(to, c, 0);
    } else if (dictionary_getlong(d, VEK_SYM("pop"), &serial) == VEK_ERR_NONE) {
        if (top_serial(m->undostack) == serial) {
            object *c = (object *)linklist_getindex(m->undostack, 0);
            linklist_chuckindex(m->undostack, 0);
            object_free(c);
        }
    } else if (dictionary_hasentry(d, VEK_SYM("clearredo"))) {
        linklist_clear(m->redostack);
    }
    if (serial > m->serialcounter)
        m->serialcounter = serial;
}

/* A journal: its first line, then its changes up to the first line that
 * does not read (a torn end). False when the text is not one. */
bool read_journal(_undomanager *m, const std::string &text)
{
    size_t end = text.find('\n');
    _dictionary *first = dictionary_fromjson(text.substr(0, end).c_str());
    if (!first)
        return false;
    if (!dictionary_hasentry(first, VEK_SYM("journal"))) {
        object_free(first);
        return false;
    }
    undomanager_fromdictionary(m, first);
    object_free(first);
    while (end != std::string::npos) {
        size_t start = end + 1;
        end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        _dictionary *d = dictionary_fromjson(line.c_str());
        if (!d)
            break;
        apply_change(m, d);
        object_free(d);
    }
    keep_window(m);
    return true;
}

void read_log(_undomanager *m)
{
    _jpatchercontroller *x = m->controller;
    if (!x->logname[0] || linklist_getsize(m->undostack) || linklist_getsize(m->redostack))
        return;
    std::string text;
    if (!read_text(native_name(x->logpath, x->logname), text) || read_journal(m, text))
        return;
    _dictionary *d = dictionary_new();
    if (dictionary_deserializeblob(d, (long)text.size(), text.c_str()) == VEK_ERR_NONE)
        undomanager_fromdictionary(m, d);
    object_free(d);
}

/* Appends the bytes to the file: 0, or an errno. */
int append_file(const std::string &path, const std::string &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    for (size_t done = 0; done < bytes.size() && !err;) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += (size_t)n;
        else if (n < 0 && errno != EINTR)
            err = errno;
    }
    if (!err && ::fdatasync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    return err;
}

/* The first line afresh: the stacks' window in the dictionary form. 0, or
 * -1 when there is nothing to save, or an errno. */
int write_first_line(_undomanager *m, const std::string &path)
{
    recovery_journal &j = journal_of(m);
    _dictionary *d = dictionary_new();
    if (undomanager_appendtodictionary(m, d, 0) != 0) {
        object_free(d);
        return -1;
    }
    dictionary_appendlong(d, VEK_SYM("journal"), 1);
    std::string line = one_line(d) + "\n";
    int err = atomicfile_write(path.c_str(), line.data(), line.size());
    j = recovery_journal();
    if (!err) {
        j.synced = true;
        j.saved = jpatcher_get_savedserial(m->controller->patcher);
        j.live = line.size();
        object *u = nullptr;
        dictionary_getdictionary(d, VEK_SYM("undo"), &u);
        std::vector<t_atom_long> serials;
        for (const char *key : {"undostack", "redostack"}) {
            long n = 0;
            atom *av = nullptr;
            dictionary_getatoms((_dictionary *)u, gensym(key), &n, &av);
            for (long i = 0; i < n; i++) {
                t_atom_long s = 0;
                if (atomisdictionary(av + i) &&
                    dictionary_getlong((_dictionary *)av[i].a_w.w_obj, VEK_SYM("serialnumber"), &s) == VEK_ERR_NONE)
                    serials.push_back(s);
            }
        }
        for (t_atom_long s : serials)
            j.held[s] = line.size() / serials.size();
    }
    object_free(d);
    return err;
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
    journal_forget(x);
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
    journal_forget(x);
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
    journal_forget(x);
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

void undomanager_journal(_undomanager *m, int change, _undoable_command *c)
{
    _jpatchercontroller *x = m->controller;
    recovery_journal *j = m->journal;
    if (!j || !j->synced || !x->logname[0] || m->loadinglog)
        return;
    if (!jpatchercontroller_recoveryallowed(x)) {
        *j = recovery_journal(); /* the next write that may starts afresh */
        return;
    }
    _dictionary *d = dictionary_new();
    bool step = false;
    switch (change) {
    case JOURNAL_PUSH:
        forget_stack(*j, m->redostack);
        dictionary_appenddictionary(d, VEK_SYM("push"), (object *)undoable_command_todictionary(c));
        step = true;
        break;
    case JOURNAL_UNDO:
    case JOURNAL_REDO:
        dictionary_appendlong(d, change == JOURNAL_UNDO ? VEK_SYM("undo") : VEK_SYM("redo"), c->serialnumber);
        if ((step = !j->held.count(c->serialnumber)))
            dictionary_appenddictionary(d, VEK_SYM("step"), (object *)undoable_command_todictionary(c));
        break;
    case JOURNAL_POP:
        forget_step(*j, c->serialnumber);
        dictionary_appendlong(d, VEK_SYM("pop"), c->serialnumber);
        break;
    default:
        forget_stack(*j, m->redostack);
        dictionary_appendlong(d, VEK_SYM("clearredo"), 1);
        break;
    }
    std::string line = one_line(d) + "\n";
    object_free(d);
    if (step) {
        j->held[c->serialnumber] = line.size();
        j->live += line.size();
    } else {
        j->dead += line.size();
    }
    j->pending += line;
}

void undomanager_journal_reset(_undomanager *m)
{
    if (m && m->journal)
        m->journal->synced = false;
}

void undomanager_journal_free(_undomanager *m)
{
    delete m->journal;
    m->journal = nullptr;
}

void undomanager_doupdatelogfile(_undomanager *m)
{
    _jpatchercontroller *x = m ? m->controller : nullptr;
    if (!x || !jpatchercontroller_recoveryallowed(x))
        return;
    if (!something_to_save(m)) {
        if (x->logname[0]) {
            jpatchercontroller_deletelogfile(x);
            notify_workspace(x);
        }
        return;
    }
    if (!x->logname[0])
        jpatchercontroller_createlogfile(x);
    if (!x->logname[0])
        return;
    recovery_journal &j = journal_of(m);
    std::string path = native_name(x->logpath, x->logname);
    int err = 0;
    if (!j.synced || j.saved != jpatcher_get_savedserial(x->patcher) || j.dead > j.live + kCompactSlack) {
        err = path.empty() ? ENOENT : write_first_line(m, path);
        if (err == -1) { /* the stacks hold nothing between the states after all */
            jpatchercontroller_deletelogfile(x);
            notify_workspace(x);
            return;
        }
    } else if (!j.pending.empty()) {
        err = path.empty() ? ENOENT : append_file(path, j.pending);
        j.pending.clear();
        if (err)
            j.synced = false; /* the next write starts the file afresh */
    }
    if (err)
        error("could not write the recovery log %s", x->logname);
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
    undomanager_journal_reset(m); /* the next write starts the file afresh */
    jpatcher_updatedirty(x->patcher);
    return 0;
}

VEK_END_C
