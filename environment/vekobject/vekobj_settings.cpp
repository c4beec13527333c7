/* Settings and state messages of the vek object: the scheduler and timer,
 * queries about the running system, the display and editing switches that
 * a program without windows keeps, and the application-level actions.
 *
 * Settings are plain stores (read by their users on their next pass) or
 * calls into the scheduler; nothing here takes a lock. Queries reply
 * through their receiver argument and send nothing when it is unbound. */
#include "environment/vekobject/vekobj_private.h"
#include "kernel/data/dictionary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Settings and queries are answered by small handlers that kSettings ties to selectors. A setter
// stores into a file-level variable or calls the scheduler, and its getter reads the same place
// and replies to the receiver symbol it was given; other handlers return their result directly as
// a pointer-sized value. Import font scale also has followers: vek_importfontscale_extend adds a
// function to a list, and m_importfontscale calls the list after each accepted change. Selectors
// tied to m_ignore are known to the object but have no handler of their own here.
double g_vek_flushrate = 30.0;
int g_vek_scrollbarwidth = 10;
char g_vek_autoboxedit_patching = 0;
char g_vek_selecttextonclick_patching = 0;
double g_vek_importfontscale = 1.0;
char g_buffer_cords_to_image = 0;
t_atom_long g_vek_buffer_to_image_length_or_width = 4096;
long g_vek_maxdeferredpaintrects = 0;
char g_vek_notypeinfo = 0;
char g_vek_postobjectcasts = 0;
char g_vek_showstylemap = 0;
char g_vek_enabledatabase = 0;
char g_vek_nostatusitem = 0;
char g_vek_optionsdirty = 0;
// Holds what systimer_setinterval returned, not what was asked for, so "sendinterval" reports the
// interval the timer took.
double g_timer_increment = 1.0;
// Three characters and a terminator. utils_setcontext receives this buffer without its size, so
// the array must stay large enough for what that function writes.
char g_vek_messagecontext[4] = "000";

namespace {

using namespace vekmsg;

/* ---- scheduler and timing ---- */

void m_set(X *, double t) { systimer_settime(t); }

void m_goto(X *, t_atom_long month, t_atom_long day, t_atom_long year)
{
    // Fields not set below stay zero. The arguments come as month, day, year, and the resulting
    // seconds are only posted, in hexadecimal; no clock is changed.
    _datetime d = {};
    d.year = (t_uint32)year;
    d.month = (t_uint32)month;
    d.day = (t_uint32)day;
    post("%llx", (unsigned long long)systime_datetoseconds(&d));
}

void m_interval(X *, double t)
{
    // Both ends are allowed. A value outside, such as 25, or one that is not a number fails the
    // test and leaves the timer, the stored interval and the dirty flag as they were.
    if (t >= 1 && t <= 20) {
        g_timer_increment = systimer_setinterval(t);
        g_vek_optionsdirty = 1;
    }
}

void m_sendinterval(X *, symbol *r) { vek_reply_float(r, g_timer_increment); }
void m_preempt(X *, t_atom_long v) { vek_setoverdrive(v != 0); }
// The integer result travels in the pointer that the handler returns, so the caller has to cast it
// back. The handlers below that return void pointers for flags and counts work the same way.
void *m_lockoverdrive(X *, t_atom_long a) { return (void *)(t_ptr_int)vek_lockoverdrive((long)a); }
void *m_unlockoverdrive(X *, t_atom_long a) { return (void *)(t_ptr_int)vek_unlockoverdrive((long)a); }
void m_checkpreempt(X *, symbol *r) { vek_reply_int(r, g_vek_wantpreempt); }
// Negative values become 0. The value is set through the attribute, not by writing
// v_eventinterval, so the attribute's own handling applies; the getter reads the field directly.
void m_seteventinterval(X *x, t_atom_long v) { object_attr_setlong(x, VEK_SYM("eventinterval"), v <= 0 ? 0 : v); }
void m_geteventinterval(X *x, symbol *r) { vek_reply_int(r, x->v_eventinterval); }

void m_setslop(X *, double s)
{
    // Values below 1 are dropped, which also keeps the -1 that m_getslop uses for reading from
    // arriving here as a setting.
    if (s >= 1)
        sched_setslop(nullptr, s);
}

void m_getslop(X *, symbol *r)
{
    double slop = 0;
    // A -1 asks for the current value, which comes back through the pointer.
    sched_setslop(&slop, -1);
    vek_reply_float(r, slop);
}

/* The three throttles share one shape: set when positive, read with -1. */
void throttle_set(void (*fn)(long, long *), t_atom_long n)
{
    // Since -1 is the request to read, zero and negative numbers must not get through; they are
    // ignored.
    if (n > 0)
        fn((long)n, nullptr);
}

void throttle_reply(void (*fn)(long, long *), symbol *r)
{
    long old = 0;
    // The function to query is passed in by the getters below, and each setter names the same one,
    // so a pair always works on one throttle.
    fn(-1, &old);
    vek_reply_int(r, old);
}

void m_setpollthrottle(X *, t_atom_long n) { throttle_set(sched_setpollthrottle, n); }
void m_setqueuethrottle(X *, t_atom_long n) { throttle_set(sched_setqueuethrottle, n); }
void m_setsysqelemthrottle(X *, t_atom_long n) { throttle_set(sysqelem_setthrottle, n); }
void m_getpollthrottle(X *, symbol *r) { throttle_reply(sched_setpollthrottle, r); }
void m_getqueuethrottle(X *, symbol *r) { throttle_reply(sched_setqueuethrottle, r); }
void m_getsysqelemthrottle(X *, symbol *r) { throttle_reply(sysqelem_setthrottle, r); }

void m_refreshrate(X *x, double r)
{
    // A rate of 0 is refused and the old one stays. Because the rate is a plain variable and not
    // set through the attribute, object_attr_touch is needed to announce the change.
    if (r == 0)
        return;
    g_vek_flushrate = r;
    object_attr_touch(x, VEK_SYM("refreshrate"));
}

void m_getrefreshrate(X *, symbol *r) { vek_reply_float(r, g_vek_flushrate); }
void m_takedump(X *) { sched_takedump(); }
void m_printqueue(X *) { sched_printqueue(); }

void purge_task(void *owner, symbol *, long, atom *)
{
    // The owner is also the data: it prints its own text, so a call that did run would show which
    // string it came from.
    cpost("%s\n", string_getptr((_string *)owner));
}

/* Freeing an owner cancels its pending calls, so nothing is ever posted. */
void m_testschedulepurge(X *)
{
    // Two owners share a text and two share a delay, so only the owner itself tells the pending
    // calls apart. The first is freed right after it is scheduled, the others once all four have
    // been queued, which tries the cancelling at both moments. The long delays keep the calls from
    // coming due before the owners are freed.
    const char *texts[] = {"hello", "hello again", "hello", "again"};
    const long delays[] = {1000000, 1000000, 2000000, 3000000};
    std::vector<_string *> owners;
    for (int i = 0; i < 4; i++) {
        _string *s = string_new(texts[i]);
        schedule_defer(s, M(purge_task), delays[i], nullptr, 0, nullptr);
        if (i == 0)
            object_free(s);
        else
            owners.push_back(s);
    }
    for (_string *s : owners)
        object_free(s);
}


/* ---- system queries and reports ---- */

void m_getversion(X *, symbol *r) { vek_reply_int(r, (short)vekversion()); }
// m_conditional compares with this same symbol, so the reply and that test have to change
// together.
void m_getsystem(X *, symbol *r) { vek_reply_selector(r, VEK_SYM("macintosh")); }
void m_getarch(X *, symbol *r) { vek_reply_selector(r, VEK_SYM("x64")); }
void m_getruntime(X *, symbol *r) { vek_reply_int(r, 1); }

/* "system macintosh sel ..." and "runtime <non-zero> sel ...". */
void m_conditional(X *x, symbol *s, long argc, atom *argv)
{
    // At least a condition and a selector are needed. "system macintosh size" has argc 2: the
    // condition holds and size is sent to this same object with no arguments.
    if (argc < 2 || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    // The selector decides how the first atom is read. For "runtime" it must be an integer, so
    // "runtime 0 size" does nothing, and neither does a float in that place.
    bool go = s == VEK_SYM("system") ? atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == VEK_SYM("macintosh")
                               : atom_gettype(argv) == ATOM_LONG && atom_getlong(argv) != 0;
    if (go)
        typedmess(x, atom_getsym(argv + 1), argc - 2, argv + 2);
}

void m_size(X *) { post("%lld symbols in memory", (long long)symbol_count()); }

void m_paths(X *)
{
    post("-- startup paths:");
    path_printnamed("vek-startup");
    post("-- search paths:");
    path_printlist(g_path_pathlist_search);
    post("-- help paths:");
    path_printlist(g_path_pathlist_help);
    post("-- action paths:");
    post("-- current default paths:");
    path_printlist(g_path_pathlist_default);
}

void m_externs(X *)
{
    post("%s", str_tr("Installed external objects"));
    _hashtab *box = class_namespace_fromsym(VEK_SYM("box"));
    long n = 0;
    symbol **names = nullptr;
    // On success the array of names belongs to this function, which frees it after the loop; the
    // symbols in it are not freed.
    if (!box || hashtab_getkeys(box, &n, &names) != VEK_ERR_NONE)
        return;
    // Sorting makes the report independent of the order in which the hash table holds its keys.
    symbolarray_sort(n, names);
    for (long i = 0; i < n; i++) {
        vekclass *c = class_getifloaded(VEK_SYM("box"), names[i]);
        // A class that is not loaded counts as path 0, and entries with path 0 are left out of the
        // report.
        short path = c ? class_getpath(c) : 0;
        if (!(path & 0xFFFF))
            continue;
        char line[VEK_PATH_MAX + 128];
        // Bit 15 separates folders on disk from collectives. A short of -32767 has the bits
        // 0x8001, so its folder is looked up and printed; a path of 5 lacks that bit and is listed
        // as coming from a collective.
        if (path & 0x8000) {
            char folder[VEK_PATH_MAX];
            if (path_topathname(path, "", folder) != 0)
                continue;
            // The length is tested before the last character is read, so an empty folder string
            // never leads to an index of -1. A slash is added only where none ends the folder:
            // "/a/b" and "/a/b/" both give "/a/b/foo" for foo.
            size_t len = std::strlen(folder);
            std::snprintf(line, sizeof line, "%s%s%s", folder, len && folder[len - 1] == '/' ? "" : "/",
                          names[i]->name);
        } else {
            std::snprintf(line, sizeof line, "%s (%s)", names[i]->name, str_tr("installed from a collective"));
        }
        post(" %s", line);
    }
    sysmem_freeptr(names);
}

void m_midilist(X *) { sysmidi_listinfo(); }
void m_purgemididevices(X *) { sysmidi_purge_missing(); }

void m_dictinstances(X *)
{
    long live = 0, made = 0;
    dictionary_counts(&live, &made);
    post("%ld dictionaries in memory (%ld made)", live, made);
}

void m_printsymvalue(X *, symbol *s)
{
    // Shows what the symbol is bound to as a raw address, in hexadecimal and in decimal; an
    // unbound symbol shows 0. The bound object is not touched, so it need not be valid.
    post("%s value %lx (%ld)", s->name, (unsigned long)(t_ptr_uint)s->thing, (long)(t_ptr_int)s->thing);
}

void m_printproperty(X *, symbol *classname, symbol *property)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), classname);
    // An unknown class and a class without the property both end without a message.
    symbol *value = c ? class_getproperty(c, property) : nullptr;
    if (value)
        post("property %s of %s is %s", property->name, classname->name, value->name);
}

void m_notypeinfo(X *, t_atom_long v) { g_vek_notypeinfo = v != 0; }
void m_postobjectcasts(X *, t_atom_long v) { g_vek_postobjectcasts = v != 0; }

void m_debug(X *, t_atom_long v)
{
    g_vek_debug = v != 0;
    post(v ? "turning on debugging" : "turning off debugging");
}

void m_runfuzzyfloatcmptests(X *) { fuzzy_floatcmp_runtests(); }
void m_test2floats(X *, double a, double b) { post("f1=%f, f2=%f", a, b); }
void m_test3floats(X *, double a, double b, double c) { post("f1=%f, f2=%f, f3=%f", a, b, c); }
void m_test4floats(X *, double a, double b, double c, double d)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f", a, b, c, d);
}
void m_test5floats(X *, double a, double b, double c, double d, double e)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", a, b, c, d, e);
}

/* The audio library starts when its first object is made. */
void m_dspstatus(X *, symbol *, long, atom *)
{
    // If the "dsp" symbol is not bound yet, a temporary object is made to start the library. The
    // binding is therefore read again afterwards, and the temporary object is kept until the
    // status message has been sent. If there is still no binding, nothing is sent.
    void *temporary = nullptr;
    if (!VEK_SYM("dsp")->thing)
        temporary = newinstance(VEK_SYM("cycle~"), 0, nullptr);
    if (void *dsp = VEK_SYM("dsp")->thing)
        if (object_valid(dsp))
            typedmess(dsp, VEK_SYM("status"), 0, nullptr);
    if (temporary)
        object_free(temporary);
}

void *m_gettargetflags(X *) { return (void *)(t_ptr_int)vek_target_flags_get(); }
// The masked bits are returned as they are, not reduced to 0 or 1: flags of 0x20 give 0x20.
// Callers must test for nonzero, here and in the other masked queries.
void *m_gettargeteditor(X *) { return (void *)(t_ptr_int)(vek_target_flags_get() & 0x21); }
void *m_gettargetrtapp(X *) { return (void *)(t_ptr_int)(vek_target_flags_get() & VEK_TARGET_RUNTIME_APP); }
void *m_gettargetrtany(X *) { return (void *)(t_ptr_int)(vek_target_flags_get() & VEK_TARGET_RUNTIME_ANY); }
void *m_within_freeobject(X *) { return (void *)(t_ptr_int)object_freeingdepth(); }
void *m_gettargetvft(X *) { return (void *)(t_ptr_int)(vek_target_flags_get() & VEK_TARGET_VFT); }
void *m_gettarnstartup(X *) { return (void *)(t_ptr_int)g_vek_tarnstartup; }
// Points to a string constant, which the caller must neither change nor free.
void *m_getpattr_separator(X *) { return (void *)"::"; }

/* ---- display and editing switches ---- */

void m_retiredswitch(X *, symbol *s, long, atom *)
{
    // Several selectors share this handler, so the name in the error comes from the message
    // itself.
    error("%s message is no longer supported!", s->name);
}

void m_setmaxdeferredpaintrects(X *, t_atom_long n)
{
    post("Max of %d paint rectangles will be deferred", (int)n);
    g_vek_maxdeferredpaintrects = (long)n;
}

void m_buffercordstoimage(X *, t_atom_long v)
{
    // The value is reduced to 0 or 1 before the comparison; otherwise a 2 sent while the switch
    // holds 1 would count as a change. The notice to reload appears only when the setting really
    // changes.
    char on = v != 0;
    if (on != g_buffer_cords_to_image) {
        g_buffer_cords_to_image = on;
        post("buffer cords to image set, reload patcher to take effect");
    }
}

void m_maxbuffertoimagesize(X *, t_atom_long n) { g_vek_buffer_to_image_length_or_width = n; }

void m_setdefaultpatcherwidth(X *, t_atom_long n)
{
    // The limit itself is refused: 100 leaves the old width in place and 101 is the smallest width
    // accepted. The height below follows the same rule.
    if (n > 100)
        g_vek_defaultpatcherwidth = (short)n;
}

void m_setdefaultpatcherheight(X *, t_atom_long n)
{
    if (n > 100)
        g_vek_defaultpatcherheight = (short)n;
}

void m_getdefaultpatcherwidth(X *, symbol *r) { vek_reply_int(r, g_vek_defaultpatcherwidth); }
void m_getdefaultpatcherheight(X *, symbol *r) { vek_reply_int(r, g_vek_defaultpatcherheight); }
void m_setdefaultscrollbarwidth(X *, t_atom_long n) { g_vek_scrollbarwidth = (int)n; }
// "autoboxedit" and "autoboxedit_patching" both lead here, and their two getters also share one
// handler, so the names cannot drift apart.
void m_autoboxedit(X *, t_atom_long v) { g_vek_autoboxedit_patching = v != 0; }
void m_selecttextonclick(X *, t_atom_long v) { g_vek_selecttextonclick_patching = v != 0; }
void m_getautoboxedit(X *, symbol *r) { vek_reply_int(r, g_vek_autoboxedit_patching); }
void m_getselecttextonclick(X *, symbol *r) { vek_reply_int(r, g_vek_selecttextonclick_patching); }
std::vector<vek_importfontscale_fn> &importfontscale_followers()
{
    // Built on first use and never freed, so a registration made while other files are still
    // initialising their globals finds the list ready, and the list is still there while globals
    // are destroyed at exit.
    static auto *followers = new std::vector<vek_importfontscale_fn>;
    return *followers;
}

void m_getimportfontscale(X *, symbol *r) { vek_reply_float(r, g_vek_importfontscale); }

/* A scale that is not a positive number would give fonts no size; it is ignored. */
void m_importfontscale(X *, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    // The new scale is stored first, so a follower that reads the variable sees the value it is
    // being passed. Followers run in the order they were added. A follower must not add another
    // one from inside its call, since a growing vector would invalidate this loop.
    g_vek_importfontscale = scale;
    for (vek_importfontscale_fn fn : importfontscale_followers())
        fn(scale);
}
void m_showstylemap(X *, t_atom_long v) { g_vek_showstylemap = v != 0; }
// The sense is inverted: the message says whether to have the item, the variable whether to leave
// it out, so "vekinwmenu 0" stores 1.
void m_vekinwmenu(X *, t_atom_long v) { g_vek_nostatusitem = v == 0; }
void m_usecontext(X *, t_atom_long v) { utils_usecontext(v != 0); }
void m_setcontext(X *, t_atom_long n) { utils_setcontext((long)n, g_vek_messagecontext); }

/* ---- application ---- */

void quit_deferred(X *, symbol *, long, atom *) { vek_quit_now(); }

/* While the message debugger holds a message the queue waits, so a quit
 * asked then is answered at once rather than carried out on release. */
void m_quit(X *x, symbol *, long, atom *)
{
    // Both conditions are needed: a quit from another thread is queued even while the debugger
    // holds a message.
    if (g_msg_debug_intraceloop && systhread_ismainthread())
        vek_quit_now();
    else
        defer_low(x, M(quit_deferred), nullptr, 0, nullptr);
}
/* At once on the main thread; from another (a clock, a remote peer) it is
 * deferred there, since quitting closes the windows. */
void m_quitnow(X *, symbol *, long, atom *) { vek_quit_now(); }
void m_safemode(X *, t_atom_long v) { g_vek_safemode = v != 0; }

void m_sendtonamed(X *, symbol *, long argc, atom *argv)
{
    // Takes a name, a selector and then the arguments to pass on. Any valid object bound to the
    // name is reached, whatever its class, and the null at the end of the call below means that a
    // result is not collected.
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    void *o = atom_getsym(argv)->thing;
    if (o && object_valid(o))
        object_method_typed(o, atom_getsym(argv + 1), argc - 2, argv + 2, nullptr);
}

void m_sendattr(X *x, symbol *attr, symbol *receiver)
{
    // Starting from a null pointer leaves it to the attribute call to supply the array, which is
    // freed below whether or not a reply was sent.
    long ac = 0;
    atom *av = nullptr;
    // The attribute's name doubles as the selector of the reply. An attribute that yields no
    // values sends nothing.
    if (object_attr_getvalueof(x, attr, &ac, &av) == VEK_ERR_NONE && ac > 0)
        vek_reply(receiver, attr, ac, av);
    sysmem_freeptr(av);
}

void *m_checkpatcherversion(X *, t_atom_long major, t_atom_long, t_atom_long)
{
    // The cast keeps the version from being sign-extended, and each part takes four bits. For
    // 0x0862 own is 8 and the version prints as 8.6.2, so a major of 9 posts the notice while 8
    // returns quietly.
    long v = (unsigned short)vekversion();
    long own = (v >> 8) & 0xF;
    if (own >= major)
        return nullptr;
    // The notice is only information: the handler returns null with or without it, and the second
    // and third arguments are not looked at.
    post("You are opening a patcher or device created with Vek %ld in an older", (long)major);
    post("version of the software (%ld.%ld.%ld). It's possible that everything", own, (v >> 4) & 0xF, v & 0xF);
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available from https://www.orbel.com/downloads");
    return nullptr;
}

t_vek_err loadbang_switch(symbol *s, atom *rv)
{
    // The result is set before anything else, so a caller that reads it finds 0 and not leftover
    // contents.
    if (rv)
        atom_setlong(rv, 0);
    // Any selector other than "loadbangsuspend" resumes, so a further selector tied to this
    // handler would need a branch of its own.
    if (s == VEK_SYM("loadbangsuspend"))
        loadbang_suspend();
    else
        loadbang_resume();
    return VEK_ERR_NONE;
}

t_vek_err m_loadbangswitch(X *, symbol *s, long, atom *, atom *rv) { return loadbang_switch(s, rv); }

/* The plug-in scanner publishes its progress functions on two symbols. */
void *m_vstscan_getprogress(X *)
{
    // The symbol holds a plain function here and not an object, so it must be called and never be
    // sent a message. While nothing is published the answer is -1.
    auto fn = (t_atom_long(*)(void *))VEK_SYM("##setplugpath_vstscan_percent##")->thing;
    return (void *)(t_ptr_int)(fn ? fn(nullptr) : -1);
}

void *m_vstscan_gettooltip(X *)
{
    // Works like the progress query, except that null is the answer when no function is published.
    auto fn = (void *(*)(void *))VEK_SYM("##setplugpath_vstscan_progressmsg##")->thing;
    return fn ? fn(nullptr) : nullptr;
}

// Any word but "development" selects production, so after this message v_pbs holds one of just two
// symbols.
void m_setpbs(X *x, symbol *s) { x->v_pbs = s == VEK_SYM("development") ? VEK_SYM("development") : VEK_SYM("production"); }
void *m_getpbs(X *x) { return x->v_pbs; }
void m_dbenable(X *, t_atom_long v) { g_vek_enabledatabase = v != 0; }

// The argument list of a row has to fit the parameters of its handler: "goto" lists three because
// m_goto takes month, day and year. Where two spellings name the same setting, both rows point to
// one handler. Rows go above the final row of nulls, which is the only mark of the table's end.
const vek_message kSettings[] = {
    /* scheduler and timing */
    {"set", M(m_set), {F}, true},
    {"goto", M(m_goto), {L, L, L}, true},
    {"interval", M(m_interval), {F}, true},
    {"sendinterval", M(m_sendinterval), {Y}, true},
    {"preempt", M(m_preempt), {L}, true},
    {"lockoverdrive", M(m_lockoverdrive), {C}, true},
    {"unlockoverdrive", M(m_unlockoverdrive), {C}, true},
    {"checkpreempt", M(m_checkpreempt), {Y}, true},
    {"seteventinterval", M(m_seteventinterval), {L}, true},
    {"geteventinterval", M(m_geteventinterval), {Y}, true},
    {"setslop", M(m_setslop), {F}, true},
    {"getslop", M(m_getslop), {Y}, true},
    {"setpollthrottle", M(m_setpollthrottle), {L}, true},
    {"getpollthrottle", M(m_getpollthrottle), {Y}, true},
    {"setqueuethrottle", M(m_setqueuethrottle), {L}, true},
    {"getqueuethrottle", M(m_getqueuethrottle), {Y}, true},
    {"setsysqelemthrottle", M(m_setsysqelemthrottle), {L}, true},
    {"getsysqelemthrottle", M(m_getsysqelemthrottle), {Y}, true},
    {"refreshrate", M(m_refreshrate), {F}, true},
    {"getrefreshrate", M(m_getrefreshrate), {Y}, true},
    {"takedump", M(m_takedump), {}, true},
    {"printqueue", M(m_printqueue), {}, true},
    {"testschedulepurge", M(m_testschedulepurge), {}, true},
    {"stop", M(m_ignore), {DL}, true},
    {"start", M(m_ignore), {}, true},
    {"printthreads", M(m_ignore), {}, true},
    {"write", M(m_ignore), {L}, true},
    {"granularity", M(m_ignore), {L}, true},
    /* system queries and reports */
    {"getversion", M(m_getversion), {Y}, true},
    {"getsystem", M(m_getsystem), {Y}, true},
    {"getarch", M(m_getarch), {Y}, true},
    {"getruntime", M(m_getruntime), {Y}, true},
    {"system", M(m_conditional), {G}, true},
    {"runtime", M(m_conditional), {G}, true},
    {"size", M(m_size), {}, true},
    {"paths", M(m_paths), {}, true},
    {"externs", M(m_externs), {}, true},
    {"midilist", M(m_midilist), {}, true},
    {"purgemididevices", M(m_purgemididevices), {}, false},
    {"dict:instances", M(m_dictinstances), {}, true},
    {"printsymvalue", M(m_printsymvalue), {Y}, true},
    {"printproperty", M(m_printproperty), {Y, Y}, true},
    {"notypeinfo", M(m_notypeinfo), {L}, true},
    {"postobjectcasts", M(m_postobjectcasts), {DL}, false},
    {"debug", M(m_debug), {DL}, true},
    {"runfuzzyfloatcmptests", M(m_runfuzzyfloatcmptests), {}, false},
    {"test2floats", M(m_test2floats), {F, F}, true},
    {"test3floats", M(m_test3floats), {F, F, F}, true},
    {"test4floats", M(m_test4floats), {F, F, F, F}, true},
    {"test5floats", M(m_test5floats), {F, F, F, F, F}, true},
    {"dspstatus", M(m_dspstatus), {G}, false},
    {"gettargetflags", M(m_gettargetflags), {C}, false},
    {"gettargeteditor", M(m_gettargeteditor), {C}, false},
    {"gettargetrtapp", M(m_gettargetrtapp), {C}, false},
    {"gettargetrtany", M(m_gettargetrtany), {C}, false},
    {"gettargetvft", M(m_gettargetvft), {C}, false},
    {"within_freeobject", M(m_within_freeobject), {C}, true},
    {"gettarnstartup", M(m_gettarnstartup), {C}, false},
    {"getpattr_separator", M(m_getpattr_separator), {C}, true},
    {"int", M(m_ignore), {L}, true},
    {"v2", M(m_ignore), {}, true},
    {"vek", M(m_ignore), {G}, true},
    {"zvl", M(m_ignore), {G}, true},
    {"dsp", M(m_ignore), {G}, true},
    {"enabledspstatus", M(m_ignore), {}, true},
    {"modifiers", M(m_ignore), {L}, true},
    /* display, cursor and editing */
    {"debugrepaints", M(m_retiredswitch), {G}, true},
    {"coalescerepaintrectangles", M(m_retiredswitch), {G}, true},
    {"triggerrepaintsfrommainthread", M(m_retiredswitch), {G}, true},
    {"setmaxdeferredpaintrects", M(m_setmaxdeferredpaintrects), {L}, true},
    {"buffercordstoimage", M(m_buffercordstoimage), {L}, true},
    {"maxbuffertoimagesize", M(m_maxbuffertoimagesize), {L}, true},
    {"setdefaultpatcherwidth", M(m_setdefaultpatcherwidth), {L}, true},
    {"setdefaultpatcherheight", M(m_setdefaultpatcherheight), {L}, true},
    {"getdefaultpatcherwidth", M(m_getdefaultpatcherwidth), {Y}, true},
    {"getdefaultpatcherheight", M(m_getdefaultpatcherheight), {Y}, true},
    {"setdefaultscrollbarwidth", M(m_setdefaultscrollbarwidth), {L}, true},
    {"setscrollmultiplier", M(m_ignore), {F}, true},
    {"autoboxedit", M(m_autoboxedit), {L}, true},
    {"autoboxedit_patching", M(m_autoboxedit), {L}, true},
    {"selecttextonclick_patching", M(m_selecttextonclick), {L}, true},
    {"getautoboxedit", M(m_getautoboxedit), {Y}, true},
    {"getautoboxedit_patching", M(m_getautoboxedit), {Y}, true},
    {"getselecttextonclick_patching", M(m_getselecttextonclick), {Y}, true},
    {"importfontscale", M(m_importfontscale), {F}, true},
    {"getimportfontscale", M(m_getimportfontscale), {Y}, true},
    {"newobj_border", M(m_ignore), {G}, true},
    {"showstylemap", M(m_showstylemap), {L}, true},
    {"editmenustatus", M(m_ignore), {}, true},
    {"vekinwmenu", M(m_vekinwmenu), {L}, true},
    {"usecontext", M(m_usecontext), {L}, true},
    {"setcontext", M(m_setcontext), {L}, true},
    {"setvekwindowsize", M(m_ignore), {L, L, L, L}, true},
    {"setfinderwindowsize", M(m_ignore), {L, L, L, L}, true},
    {"setcollwindowsize", M(m_ignore), {L, L, L, L}, true},
    {"getfloatvekwindow", M(m_ignore), {Y}, true},
    {"setfloatvekwindow", M(m_ignore), {L}, true},
    {"portenforce", M(m_ignore), {L}, true},
    /* application, objects and developer hooks */
    {"quit", M(m_quit), {G}, true},
    {"quitnow", M(on_main_thread<m_quitnow>), {G}, true},
    {"safemode", M(m_safemode), {L}, true},
    {"sendtonamed", M(m_sendtonamed), {G}, false},
    {"sendattr", M(m_sendattr), {Y, Y}, true},
    {"checkpatcherversion", M(m_checkpatcherversion), {C}, true},
    {"loadbangsuspend", M(m_loadbangswitch), {GB}, true},
    {"loadbangresume", M(m_loadbangswitch), {GB}, true},
    {"vstscan_getprogress", M(m_vstscan_getprogress), {C}, false},
    {"vstscan_gettooltip", M(m_vstscan_gettooltip), {C}, false},
    {"setpbs", M(m_setpbs), {Y}, true},
    {"getpbs", M(m_getpbs), {C}, true},
    {"db.enable", M(m_dbenable), {L}, true},
    {"showdebugger", M(m_ignore), {G}, true},
    {"showmatrixprobe", M(m_ignore), {G}, true},
    {"showwiretaps", M(m_ignore), {G}, true},
    {"showwatchpoints", M(m_ignore), {G}, true},
    {"newfilebrowser", M(m_ignore), {G}, true},
    {"packagebrowser", M(m_ignore), {G}, true},
    {"db.filter", M(m_ignore), {G}, true},
    {"db.flushorphans", M(m_ignore), {G}, true},
    {"db.object_addinternal", M(m_ignore), {G}, true},
    {"db.addvirtual", M(m_ignore), {G}, true},
    {"db.object_typed", M(m_ignore), {G}, true},
    {"db.addobjectmetadata", M(m_ignore), {G}, true},
    {"db.addmetadata", M(m_ignore), {G}, true},
    {"db.updatemetadata", M(m_ignore), {G}, true},
    {"db.exportmetadata", M(m_ignore), {G}, true},
    {"db.importmetadata", M(m_ignore), {G}, true},
    {"db.log", M(m_ignore), {G}, true},
    {"db.dump", M(m_ignore), {G}, true},
    {"db.search", M(m_ignore), {G}, true},
    {nullptr, nullptr, {}, false},
};

} // namespace

// The table is constant and lasts as long as the program, so the caller may keep the pointer and
// must not free it.
const vek_message *vek_settings_messages(void) { return kSettings; }

void vek_importfontscale_extend(const char *label, vek_importfontscale_fn fn)
{
    // A null function is refused here, which is why m_importfontscale can call each entry without
    // checking it.
    if (!fn)
        return;
    // The label serves the log line alone and is not stored, so a follower cannot be looked up or
    // removed by it later.
    veklogger_log(nullptr, VEKLOG_TRACE, "extension %s of importfontscale: %g", label ? label : "", g_vek_importfontscale);
    // There is no check for duplicates: a function added twice is called twice for each change.
    // Nothing takes an entry out, so the function must stay callable for the rest of the run.
    importfontscale_followers().push_back(fn);
    // The new follower is called at once with the scale in force, so one that joins after the
    // scale was set to 1.5 receives 1.5 now and need not wait for the next change.
    fn(g_vek_importfontscale);
}
