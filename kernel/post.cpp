/* Posting: every console line is formatted into 2048 bytes here (finished
 * lines of any length come in through object_poststring_flags) and leaves
 * the kernel through the core interface's object_poststring. Without an
 * installed interface the kernel's defaults write it to the log and, for
 * headless programs, to standard output. Quit tasks live here too. */
#include "kernel/internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

// Turns messages into finished text and passes each one to an optional listener, then to the core
// interface. The printf-style calls go through emit; atoms, dictionaries and strings are first
// rendered by atom_gettext and then take the same path. post_default_output is the far end: it
// adds the poster's name, logs, echoes and passes errors on. The listener and the quit list each
// have a mutex, released before their callbacks run, so a callback can change either without
// deadlock.
long g_vek_debug;

namespace {

std::atomic<long> s_stdout{0};
std::mutex s_listener_mutex;
post_listener_fn s_listener;
void *s_listener_arg;
long s_usecontext;

struct quittask {
    method fn;
    void *arg;
};
std::mutex s_quit_mutex;
// Null until the first install and again once quittask_exec has taken the list. Being a plain
// pointer, it has no destructor that runs at process exit.
std::vector<quittask> *s_quittasks;

std::atomic<post_errordispatch_fn> s_errordispatch{nullptr};

/* The listener, then the core interface, which may trim the text in place. */
void send_line(void *o, long kind, long flags, char *text)
{
    post_listener_fn fn;
    void *arg;
    {
        // Copies both fields under one lock so a function is never paired with another listener's
        // arg. A thread past this block may still call the old listener after post_setlistener
        // returns, so its arg has to outlive that call.
        std::lock_guard<std::mutex> lock(s_listener_mutex);
        fn = s_listener;
        arg = s_listener_arg;
    }
    if (fn)
        fn(arg, (object *)o, kind, text);
    vekcore_object_poststring((object *)o, kind, flags, text);
}

void emit(void *o, long kind, const char *fmt, va_list args)
{
    char text[POST_MAXTEXT];
    // Cuts at 2047 characters plus the terminator: a 3000-character line loses its last 953.
    std::vsnprintf(text, sizeof text, fmt, args);
    send_line(o, kind, 0, text);
}

} // namespace

VEK_BEGIN_C

void post_setstdout(long flag)
{
    s_stdout.store(flag);
}

void post_setlistener(post_listener_fn fn, void *arg)
{
    std::lock_guard<std::mutex> lock(s_listener_mutex);
    s_listener = fn;
    s_listener_arg = arg;
}

void object_poststring_flags(void *o, long kind, long flags, const char *text)
{
    if (!text)
        text = "";
    // A writable copy, terminator included, because the caller's text is const and the core
    // interface may edit what it gets.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    send_line(o, kind, flags, copy.data());
}

symbol *object_postname(void *o)
{
    if (!o || !object_valid(o))
        return VEK_SYM("");
    // The answer comes back through the out-argument, not the return value. A method that leaves
    // it null or gives an empty symbol falls through to the class name.
    if (method m = zgetfn(o, VEK_SYM("postname"))) {
        symbol *name = nullptr;
        ((void *(*)(void *, symbol **))m)(o, &name);
        if (name && *name->name)
            return name;
    }
    return object_classname(o);
}

void post_seterrordispatch(post_errordispatch_fn fn)
{
    s_errordispatch.store(fn);
}

void post_default_output(object *o, long kind, long, const char *text)
{
    // Indexed by kind, so a bug logs at error level; a kind outside 0 to 3, such as 7, logs as
    // info.
    static const long levels[] = {VEKLOG_INFO, VEKLOG_ERROR, VEKLOG_WARN, VEKLOG_ERROR};
    long level = kind >= 0 && kind <= 3 ? levels[kind] : (long)VEKLOG_INFO;
    symbol *postname = object_postname(o);
    const char *name = postname->name;
    if (*name)
        veklogger_log(nullptr, level, "%s: %s", name, text);
    else
        veklogger_log(nullptr, level, "%s", text);
    if (s_stdout.load()) {
        static std::mutex out;
        std::lock_guard<std::mutex> lock(out);
        if (*name)
            std::fprintf(stdout, "%s: %s\n", name, text);
        else
            std::fprintf(stdout, "%s\n", text);
        // Flushed per line so that output sent to a pipe or file appears at once.
        std::fflush(stdout);
    }
    // Bugs share the error log level but are not dispatched. The pointer is loaded once, so
    // clearing it meanwhile cannot turn the call into a null one.
    if (kind == POST_KIND_ERROR)
        if (post_errordispatch_fn dispatch = s_errordispatch.load())
            dispatch(o, postname, text);
}

void object_post_va(void *o, long kind, const char *fmt, va_list args)
{
    emit(o, kind, fmt, args);
}

// A macro because va_start must run in the variadic function itself; each user has to call its
// last named parameter fmt.
#define VEK_POST_BODY(obj, kind)        \
    do {                                \
        va_list args;                   \
        va_start(args, fmt);            \
        emit((obj), (kind), fmt, args); \
        va_end(args);                   \
    } while (0)

void post(const char *fmt, ...) { VEK_POST_BODY(nullptr, POST_KIND_POST); }
void error(const char *fmt, ...) { VEK_POST_BODY(nullptr, POST_KIND_ERROR); }
void warn(const char *fmt, ...) { VEK_POST_BODY(nullptr, POST_KIND_WARNING); }
void bug(const char *fmt, ...) { VEK_POST_BODY(nullptr, POST_KIND_BUG); }
void object_post(void *o, const char *fmt, ...) { VEK_POST_BODY(o, POST_KIND_POST); }
void object_warn(void *o, const char *fmt, ...) { VEK_POST_BODY(o, POST_KIND_WARNING); }
void object_error(void *o, const char *fmt, ...) { VEK_POST_BODY(o, POST_KIND_ERROR); }
void object_bug(void *o, const char *fmt, ...) { VEK_POST_BODY(o, POST_KIND_BUG); }

static void post_atoms_as_line(void *o, long argc, const atom *argv, long kind)
{
    long size = 0;
    char *text = nullptr;
    // The text belongs to this function and is freed below; if rendering fails, nothing is posted.
    if (atom_gettext(argc, argv, &size, &text, 0) == VEK_ERR_NONE && text) {
        // Passing the text through "%s" keeps percent signs in it from being read as formats.
        // Unlisted kinds post as plain lines.
        switch (kind) {
        case POST_KIND_ERROR: object_error(o, "%s", text); break;
        case POST_KIND_WARNING: object_warn(o, "%s", text); break;
        case POST_KIND_BUG: object_bug(o, "%s", text); break;
        default: object_post(o, "%s", text); break;
        }
        sysmem_freeptr(text);
    }
}

void object_postdictionary(void *o, _dictionary *d, long kind)
{
    atom a;
    atom_setobj(&a, d);
    post_atoms_as_line(o, 1, &a, kind);
}

void object_postatomarray(void *o, _atomarray *a, long kind)
{
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &ac, &av);
    post_atoms_as_line(o, ac, av, kind);
}

void object_poststringobj(void *o, _string *s, long kind)
{
    atom a;
    atom_setobj(&a, s);
    post_atoms_as_line(o, 1, &a, kind);
}

void postatom(const atom *a)
{
    post_atoms_as_line(nullptr, 1, a, POST_KIND_POST);
}

void postargs(long argc, const atom *argv)
{
    post_atoms_as_line(nullptr, argc, argv, POST_KIND_POST);
}

// Returns the previous flag so a caller can restore it afterwards.
long utils_usecontext(long flag)
{
    long prev = s_usecontext;
    s_usecontext = flag;
    return prev;
}

// Writes the last three decimal digits, zero-padded and without sign, so code needs four bytes:
// 1234 gives "234" and -7 gives "007".
void utils_setcontext(long n, char *code)
{
    if (!code)
        return;
    if (n < 0)
        n = -n;
    code[0] = (char)('0' + (n / 100) % 10);
    code[1] = (char)('0' + (n / 10) % 10);
    code[2] = (char)('0' + n % 10);
    code[3] = 0;
}

void quittask_install(method fn, void *arg)
{
    if (!fn)
        return;
    std::lock_guard<std::mutex> lock(s_quit_mutex);
    if (!s_quittasks)
        s_quittasks = new std::vector<quittask>();
    s_quittasks->push_back({fn, arg});
}

// Drops only the oldest entry matching both fn and arg, so a pair installed twice needs two
// removals.
void quittask_remove(method fn, void *arg)
{
    std::lock_guard<std::mutex> lock(s_quit_mutex);
    if (!s_quittasks)
        return;
    for (auto it = s_quittasks->begin(); it != s_quittasks->end(); ++it)
        if (it->fn == fn && it->arg == arg) {
            s_quittasks->erase(it);
            return;
        }
}

// Detaches the list under the lock, then runs it newest first: A, B, C installed in that order run
// as C, B, A. A task installed meanwhile starts a new list for a later call, and removal no longer
// reaches the tasks being run.
void quittask_exec(void)
{
    std::vector<quittask> *tasks;
    {
        std::lock_guard<std::mutex> lock(s_quit_mutex);
        tasks = s_quittasks;
        s_quittasks = nullptr;
    }
    if (!tasks)
        return;
    for (auto it = tasks->rbegin(); it != tasks->rend(); ++it)
        ((void (*)(void *))it->fn)(it->arg);
    delete tasks;
}

VEK_END_C
