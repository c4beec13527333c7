/* Kernel start-up and shutdown, the target flags and version word, the
 * global kernel objects and the patcher-facing queries.
 *
 * vek_core_init runs the kernel's own table of steps in order with
 * vek_startup_run, each between a "-> name()" and a "<- name(): ms" trace
 * line; the layers above start from their programs' lists after it. The
 * target flags only ever gain bits, and only from vek_core_init. */
#include "kernel/internal.h"
#include "kernel/data/json.h"
#include "kernel/files/files_internal.h"
#include "kernel/files/fileformat.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/time/clock.h"
#include "kernel/time/defer.h"
#include "kernel/time/itm.h"
#include "kernel/time/sched.h"
#include "kernel/time/timevalue.h"
#include "kernel/once.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

std::atomic<long> s_targetflags{0};
std::atomic<long> s_initialized{0};
std::atomic<long> s_logging{0};
std::atomic<short> s_version{0x0864};
std::atomic<long> s_loading{0};

struct corestate {
    std::mutex lock;
    std::vector<std::string> args;
    std::set<std::string> unbuilt; /* steps that said they are not part of this build */
};

corestate &core()
{
    static corestate *s = new corestate;
    return *s;
}

/* Whether a step without a function has not said so yet. */
bool first_unbuilt(const char *label)
{
    corestate &s = core();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.unbuilt.insert(label).second;
}

/* The timer, audio and perform marks are per-thread storage of the thread
 * layer; what start-up adds is which thread is the main one. */
void threadkeys_init()
{
    systhread_setmainthread();
}

/* The extension store is made of the kernel's tables, lists and attributes. */
void obex_init()
{
    hashtab_initclass();
    linklist_initclass();
    atomarray_initclass();
    string_initclass();
    attr_initclass();
    binbuf_initclass();
    toolfile_initclass();
}

/* Names whose bound-object slots the kernel publishes or reads. */
void globalsymbols_init()
{
    static const char *const names[] = {"#N", "#D", "#P", "#B", "##eventnotifier##", "__takeover", "zarvel"};
    for (const char *name : names)
        gensym(name);
}

/* The crypto library initialises at the first base64 or digest call. */
void b64_init() {}

/* Transports, and the setclock box with them. */
void itm_step()
{
    itm_initclass();
    setclock_initclass();
}

/* The receiver "#N" with its creators, then the loader that answers it. */
void qnew_step()
{
    qnew_init();
    loader_startup();
}

const vek_startup_step kSteps[] = {
    {"systhread_keys_init", threadkeys_init},
    {"common_symbols_init", common_symbols_init},
    {"defer_init", defer_init},
    {"obex_init", obex_init},
    {"globalsymbols_init", globalsymbols_init},
    {"charset_initclass", charset_initclass},
    {"json_initclass", json_initclass},
    {"msg_stack_init", msg_stack_init},
    {"fileformat_init", fileformat_init},
    {"path_init", path_startup},
    {"eventcontext_init", eventcontext_init},
    {"sched_init", sched_startup},
    {"sysqueue_init", sysqelem_initclass},
    {"b64_init", b64_init},
    {"itm_initclass", itm_step},
    {"sysmidi_initclass", sysmidi_initclass},
    {"jmidifile_initclass", jmidifile_initclass},
    {"proxy_initclass", proxy_initclass},
    {"qnew_init", qnew_step},
    {"sched_start", sched_startlater},
    {"global_eventnotifier_init", global_eventnotifier_init},
    {"jpatcher_kernel_syms_init", jpatcher_kernel_syms_init},
};

/* ---- patcher-facing hooks ---- */

std::atomic<long (*)(void *)> s_ispatcher{nullptr};
std::atomic<void *(*)(void *, long *, void *)> s_subpatcher{nullptr};
std::atomic<void *(*)(void *)> s_toppatcher{nullptr};
std::atomic<void (*)(long (*)(void *, void *), void *)> s_eachdo{nullptr};
std::atomic<void (*)(void *, double *)> s_getftime{nullptr};
std::atomic<void *(*)(void *, symbol *)> s_getnamedbox{nullptr};
std::atomic<void (*)(void *)> s_loadbang_parameter{nullptr};
std::atomic<decltype(vek_patcher_hooks::error_obtrusive)> s_error_obtrusive{nullptr};
std::atomic<void *(*)(void *)> s_boxpatcher{nullptr};

bool has_classname(void *o, const char *name)
{
    return o && object_valid(o) && object_classname(o) == gensym(name);
}

/* ---- placeholder boxes ---- */

struct juibogus {
    object ob;
    symbol *realclass; /* the class that could not be made */
};

vekclass *s_juibogus_class;

void *juibogus_new(symbol *, long argc, atom *argv)
{
    juibogus *x = (juibogus *)object_alloc(s_juibogus_class);
    if (!x)
        return nullptr;
    x->realclass = VEK_SYM("");
    if (_dictionary *d = object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    attr_args_process(x, (short)argc, argv);
    return x;
}

/* The object whose inlets and outlets a box shows: the box itself when it
 * is its own object. */
object *box_object(void *box)
{
    if (!box || !object_valid(box))
        return nullptr;
    object *o = vekcore_jbox_get_object((object *)box);
    return o && object_valid(o) ? o : (object *)box;
}

/* Runs a change of the box's inlets or outlets inside the box's dynlet
 * bracket, so the box redraws them once. */
void box_dynlet(void *box, object *o, void (*grow)(object *o, long index), long index)
{
    bool bracket = box != o;
    if (bracket)
        if (method m = zgetfn(box, VEK_SYM("dynlet_begin")))
            ((void *(*)(void *))m)(box);
    grow(o, index);
    if (bracket)
        if (method m = zgetfn(box, VEK_SYM("dynlet_end")))
            ((void *(*)(void *))m)(box);
}

/* A placeholder grows the inlets and outlets its cords ask for, up to a
 * bound that no real box comes near: a damaged document asking for inlet
 * 196617 gets a refused cord, not two hundred thousand inlets. */
constexpr long JBOGUS_MAXLETS = 1024;

/* outlet_new and proxy_new put the new endpoint leftmost; a placeholder
 * grows to the right, so the newcomer moves to the end of the list. */
void grow_outlets(object *o, long index)
{
    while (outlet_count(o) <= index) {
        outlet *x = outlet_new(o, nullptr);
        if (!x)
            return;
        outlet_move(x, outlet_count(o));
    }
}

void grow_inlets(object *o, long index)
{
    while (inlet_count(o) <= index) {
        inlet *x = (inlet *)proxy_new(o, inlet_count(o), nullptr);
        if (!x)
            return;
        inlet_move(x, inlet_count(o));
    }
}

} // namespace

VEK_BEGIN_C

/* ---- start-up and shutdown ---- */

void vek_core_setargs(int argc, const char *const *argv)
{
    corestate &s = core();
    std::lock_guard<std::mutex> guard(s.lock);
    s.args.clear();
    for (int i = 0; argv && i < argc; i++)
        s.args.emplace_back(argv[i] ? argv[i] : "");
}

void vek_startup_runstep(const char *label, vek_startup_fn fn, const char *arg)
{
    if (!label)
        return;
    if (!arg)
        arg = "";
    veklogger_log(nullptr, VEKLOG_TRACE, "-> %s(%s)", label, arg);
    auto start = std::chrono::steady_clock::now();
    if (fn)
        fn();
    else if (first_unbuilt(label))
        veklogger_log(nullptr, VEKLOG_TRACE, "%s: not part of this build", label);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    veklogger_log(nullptr, VEKLOG_TRACE, "<- %s(%s): %0.3f\n", label, arg, elapsed.count());
}

void vek_startup_run(const vek_startup_step *steps, long count)
{
    for (long i = 0; steps && i < count; i++)
        vek_startup_runstep(steps[i].label, steps[i].fn, "");
}

void vek_core_startlogging(void)
{
    if (s_logging.exchange(1))
        return;
    std::vector<std::string> args;
    {
        corestate &s = core();
        std::lock_guard<std::mutex> guard(s.lock);
        args = s.args;
    }
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    veklogger_init((int)argv.size(), argv.data(), nullptr);
}

t_vek_err vek_core_init(long flags)
{
    s_targetflags.fetch_or(flags);
    if (s_initialized.load())
        return VEK_ERR_NONE;
    vek_core_startlogging();
    veklogger_log(nullptr, VEKLOG_INFO, "Vek is starting: %s\n", vek_versionstring());
    vek_startup_run(kSteps, (long)(sizeof kSteps / sizeof kSteps[0]));
    s_initialized.store(1);
    return VEK_ERR_NONE;
}

void vek_core_deinit(void)
{
    vek_startup_runstep("sched_stop", systimer_stop, "");
    veklogger_log(nullptr, VEKLOG_INFO, "Vek is quitting\n");
    veklogger_shutdown();
    s_logging.store(0);
    s_initialized.store(0);
}

long vek_core_isinitialized(void) { return s_initialized.load(); }

/* ---- target flags and version ---- */

long vek_target_flags_get(void) { return s_targetflags.load(); }
long vek_gettargetrtany(void) { return s_targetflags.load() & VEK_TARGET_RUNTIME_ANY; }
long vek_gettargetvft(void) { return s_targetflags.load() & VEK_TARGET_VFT; }
long vek_gettargeteditor(void) { return s_targetflags.load() & (VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2); }

short vekversion(void) { return s_version.load(); }
void vekversion_set(short version) { s_version.store(version); }

const char *vek_versionstring(void)
{
    thread_local char text[16];
    unsigned v = (unsigned short)s_version.load();
    std::snprintf(text, sizeof text, "%u.%u.%u", (v >> 8) & 0xF, (v >> 4) & 0xF, v & 0xF);
    return text;
}

/* ---- global kernel objects ---- */

void global_eventnotifier_init(void)
{
    vek_once([] {
        vekclass *c = class_new("eventnotifier", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_register(VEK_SYM("nobox"), c);
        VEK_SYM("##eventnotifier##")->thing = object_alloc(c);
    });
}

long obex_zvl_init(void)
{
    /* The video library publishes its entry points as methods of the object
     * it binds to "zarvel"; until it is loaded "zarvel" is unbound or holds
     * the application's placeholder. */
    static std::mutex lock;
    static method findregistered, getinner;
    std::lock_guard<std::mutex> guard(lock);
    if (findregistered && getinner)
        return 1;
    void *z = VEK_SYM("zarvel")->thing;
    if (!z || !object_valid(z) || has_classname(z, "zarveldummy"))
        return 0;
    findregistered = zgetfn(z, VEK_SYM("zvl_object_findregistered"));
    getinner = zgetfn(z, VEK_SYM("zvl_object_getinner"));
    return findregistered && getinner ? 1 : 0;
}

/* ---- patcher-facing queries ---- */

void vek_set_patcher_hooks(const vek_patcher_hooks *hooks)
{
    vek_patcher_hooks none = {};
    const vek_patcher_hooks &h = hooks ? *hooks : none;
    s_ispatcher.store(h.ispatcher);
    s_subpatcher.store(h.subpatcher);
    s_toppatcher.store(h.toppatcher);
    s_eachdo.store(h.eachdo);
    s_getftime.store(h.getftime);
    s_getnamedbox.store(h.getnamedbox);
    s_loadbang_parameter.store(h.loadbang_parameter);
    s_error_obtrusive.store(h.error_obtrusive);
    s_boxpatcher.store(h.boxpatcher);
}

void *object_boxpatcher(void *box)
{
    auto fn = s_boxpatcher.load();
    return fn && box ? fn(box) : nullptr;
}

long ispatcher(void *o)
{
    if (!o || !object_valid(o))
        return 0;
    if (has_classname(o, "jpatcher"))
        return 1;
    auto fn = s_ispatcher.load();
    return fn ? fn(o) : 0;
}

long isbpatcher(void *o) { return has_classname(o, "bpatcher") ? 1 : 0; }

void *object_subpatcher(void *o, long *index, void *arg)
{
    auto fn = s_subpatcher.load();
    return fn && o ? fn(o, index, arg) : nullptr;
}

void *object_top_patcher(void *o)
{
    auto fn = s_toppatcher.load();
    return fn && o ? fn(o) : nullptr;
}

void patcher_eachdo(long (*fn)(void *patcher, void *arg), void *arg)
{
    auto each = s_eachdo.load();
    if (each && fn)
        each(fn, arg);
}

long is_loading_patcher_or_in_ui_command(void) { return s_loading.load() > 0 ? 1 : 0; }

void vek_set_loading_patcher(long delta)
{
    long now = s_loading.fetch_add(delta) + delta;
    if (now < 0)
        s_loading.fetch_sub(now); /* an unmatched end never drives the count below zero */
}

VEK_END_C

void *vek_patcher_getnamedbox(void *patcher, symbol *name)
{
    auto fn = s_getnamedbox.load();
    return fn ? fn(patcher, name) : nullptr;
}

void vek_patcher_loadbang_parameter(void *patcher)
{
    if (auto fn = s_loadbang_parameter.load())
        fn(patcher);
}

bool vek_patcher_error_obtrusive(void *patcher, const char *text, symbol *dontshowid)
{
    auto fn = s_error_obtrusive.load();
    if (fn)
        fn(patcher, nullptr, text, nullptr, nullptr, dontshowid);
    return fn != nullptr;
}

VEK_BEGIN_C

void object_getftime(void *o, double *time)
{
    if (!time)
        return;
    auto fn = s_getftime.load();
    if (fn)
        fn(o, time);
    else
        *time = 0;
}

/* ---- placeholder boxes ---- */

void jbogus_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("juibogus", (method)juibogus_new, nullptr, sizeof(juibogus), nullptr, ATOM_GIMME, 0);
        class_addattr(c, attr_offset_new("realclass", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(juibogus, realclass)));
        s_juibogus_class = c;
        run_class_registration(c);
        class_register(VEK_SYM("box"), c);
    });
}

void *jbogus_makeoutlet(void *box, long index)
{
    object *o = box_object(box);
    if (!o || index < 0 || index >= JBOGUS_MAXLETS)
        return nullptr;
    box_dynlet(box, o, grow_outlets, index);
    return outlet_nth(o, index);
}

void *jbogus_makeinlet(void *box, long index)
{
    object *o = box_object(box);
    if (!o || index < 0 || index >= JBOGUS_MAXLETS)
        return nullptr;
    box_dynlet(box, o, grow_inlets, index);
    bool leftmost = !class_noinlet(object_class(o));
    if (leftmost && index == 0)
        return o; /* the leftmost inlet is the object itself */
    return inlet_nth(o, leftmost ? index : index + 1);
}

VEK_END_C
