/* The pumps' scheduling, and the kernel object "vekapplication" that owns
 * the three of them and follows the vek object's "eventinterval" and
 * "refreshrate".
 *
 * The trigger functions the scheduler calls reach the pumps through one
 * pointer guarded by a mutex, held while a trigger runs: freeing the object
 * clears the pointer under it first, so no trigger from another thread can
 * reach a pump being deleted. Lock order: that mutex, then a pump's own
 * critical section. */
#include "app/pumps.h"
#include "environment/shell/alerts.h"
#include "app/startup.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/core.h"
#include "ui/menus/jmenu.h"

#include <mutex>
#include <unistd.h>

namespace {

struct t_vekapplication {
    object ob;
    long nesting;
    QueueHandler *queue;
    SysqueueHandler *sysqueue;
    SchedPollHandler *poll;
};

vekclass *s_appclass = nullptr;
t_vekapplication *s_app = nullptr;

std::mutex &applock()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

template <typename F> void with_app(F f)
{
    std::lock_guard<std::mutex> guard(applock());
    if (s_app)
        f(s_app);
}

} // namespace

/* ---- pumps ---- */

MainThreadEventHandler::MainThreadEventHandler(double intervalms) : interval(intervalms) {}

MainThreadEventHandler::~MainThreadEventHandler() { stopTimer(); }

void MainThreadEventHandler::triggerEvent()
{
    const juce::ScopedLock sl(lock);
    if (triggered)
        return;
    triggered = true;
    if (scheduled || running)
        return; /* the run in progress, or the one due, re-arms */
    schedule_locked();
}

/* Waits out the rest of the interval since the last run ended: on a timer
 * for more than a millisecond, else by a message on the next loop pass. */
void MainThreadEventHandler::schedule_locked()
{
    double since = systimer_gettime() - lastEnd;
    double remaining = interval - (since > 0 ? since : 0);
    if (remaining < 0)
        remaining = 0;
    scheduled = true;
    if (remaining > 1.0)
        startTimer((int)remaining);
    else
        postMessage(new juce::Message);
}

void MainThreadEventHandler::timerCallback()
{
    stopTimer();
    invoke();
}

void MainThreadEventHandler::handleMessage(const juce::Message &) { invoke(); }

void MainThreadEventHandler::invoke()
{
    {
        const juce::ScopedLock sl(lock);
        /* The timer counts whole milliseconds and may fire a little early:
         * a run never starts before its interval has passed. */
        if (lastEnd > 0 && systimer_gettime() - lastEnd < interval) {
            schedule_locked();
            return;
        }
        triggered = false;
        scheduled = false;
        running = true;
    }
    handleEvent();
    const juce::ScopedLock sl(lock);
    running = false;
    lastEnd = systimer_gettime();
    if (triggered)
        schedule_locked();
}

void MainThreadEventHandler::setInterval(double ms)
{
    const juce::ScopedLock sl(lock);
    interval = ms;
}

double MainThreadEventHandler::getInterval() const
{
    const juce::ScopedLock sl(lock);
    return interval;
}

void QueueHandler::handleEvent()
{
    /* The menus' bar goes up once, on the first pass, after the interface
     * file has filled it. */
    static bool first = true;
    if (first) {
        first = false;
        jmenu_startup();
    }
    sched_pump_queue();
}
void SysqueueHandler::handleEvent() { sched_pump_sysqueue(); }
void SchedPollHandler::handleEvent() { sched_pump_schedpoll(); }

double vekapplication_refreshinterval(double rate) { return rate < 1.0 ? 1000.0 / 30.0 : 1000.0 / rate; }

vekapplication_pumps vekapplication_getpumps()
{
    vekapplication_pumps p = {nullptr, nullptr, nullptr};
    with_app([&](t_vekapplication *x) { p = {x->queue, x->sysqueue, x->poll}; });
    return p;
}

/* ---- the application object ---- */

namespace {

double vek_refreshrate(void *vek)
{
    if (vek && object_attr_get(vek, VEK_SYM("refreshrate")))
        return object_attr_getfloat(vek, VEK_SYM("refreshrate"));
    return g_vek_flushrate;
}

long vek_eventinterval(void *vek) { return vek ? (long)object_attr_getlong(vek, VEK_SYM("eventinterval")) : 2; }

/* Nested run loop: runs the toolkit's loop in slices until it quits or the
 * nesting count changes (a "quit" with flag 0 ends the innermost loop). */
long app_run(t_vekapplication *x)
{
    long mine = ++x->nesting;
    while (x->nesting == mine) {
        if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(10))
            break;
        juce::Timer::callPendingTimersSynchronously();
    }
    return 0;
}

long app_quit(t_vekapplication *x, short flag)
{
    if (!systhread_ismainthread()) { /* the loops and their count are the main thread's */
        juce::MessageManager::callAsync([x, flag] { app_quit(x, flag); });
        return 0;
    }
    veklogger_log(nullptr, VEKLOG_TRACE, "vekapplication_quit");
    if (flag) {
        if (x->nesting <= 0)
            vekapplication_finishquit(); /* no browser pages to close first */
        else
            x->nesting--;
    } else if (x->nesting > 0) {
        x->nesting--;
    }
    return 0;
}

long app_notify(t_vekapplication *x, symbol *, symbol *msg, void *sender, void *data)
{
    void *vek = VEK_SYM("vek")->thing;
    if (msg != VEK_SYM("attr_modified") || !sender || sender != vek || !data)
        return 0;
    symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
    if (name == VEK_SYM("eventinterval")) {
        double ms = (double)vek_eventinterval(vek);
        x->queue->setInterval(ms);
        x->poll->setInterval(ms);
    } else if (name == VEK_SYM("refreshrate")) {
        x->sysqueue->setInterval(vekapplication_refreshinterval(vek_refreshrate(vek)));
    }
    return 0;
}

void *app_new()
{
    auto *x = (t_vekapplication *)object_alloc(s_appclass);
    if (!x)
        return nullptr;
    x->nesting = 0;
    x->queue = new QueueHandler(2.0);
    x->sysqueue = new SysqueueHandler(vekapplication_refreshinterval(30.0));
    x->poll = new SchedPollHandler(2.0);
    VEK_SYM("vekapplication")->thing = x;
    return x;
}

void app_free(t_vekapplication *x)
{
    delete x->queue;
    delete x->sysqueue;
    delete x->poll;
    if (VEK_SYM("vekapplication")->thing == x)
        VEK_SYM("vekapplication")->thing = nullptr;
}

void app_initclass()
{
    if (s_appclass)
        return;
    vekclass *c = class_new("vekapplication", (method)app_new, (method)app_free, sizeof(t_vekapplication), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)app_run, "run", ATOM_CANT, 0);
    class_addmethod(c, (method)app_quit, "quit", ATOM_CANT, 0);
    class_addmethod(c, (method)app_notify, "notify", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_appclass = c;
}

/* The toolkit's loop on Linux keeps the callbacks of one pass in storage
 * that a nested loop (a modal question) refills; a pass whose callback
 * nested one can end thinking it dispatched nothing, and the loop then
 * sleeps until another event, never looking at the quit. Once quitting, no
 * message may be posted, so a one-shot readable pipe wakes it instead. */
void wake_message_loop()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    auto drop = [read = fds[0], write = fds[1]] {
        juce::LinuxEventLoop::unregisterFdCallback(read);
        close(read);
        close(write);
    };
    juce::LinuxEventLoop::registerFdCallback(fds[0], [drop](int) { drop(); });
    if (::write(fds[1], "", 1) != 1)
        drop();
}

} // namespace

VEK_BEGIN_C

void vekapplication_init(void)
{
    app_initclass();
    if (s_app)
        return;
    auto *x = (t_vekapplication *)object_new(VEK_SYM("nobox"), VEK_SYM("vekapplication"));
    if (!x)
        return;
    void *vek = VEK_SYM("vek")->thing;
    if (vek)
        object_attach_byptr(x, vek);
    x->queue->setInterval((double)vek_eventinterval(vek));
    x->poll->setInterval((double)vek_eventinterval(vek));
    x->sysqueue->setInterval(vekapplication_refreshinterval(vek_refreshrate(vek)));
    {
        std::lock_guard<std::mutex> guard(applock());
        s_app = x;
    }
    vek_setquitprocedure(vek_app_quit); /* closes every document window, waits for web pages, then quits */
    x->queue->triggerEvent();
    x->sysqueue->triggerEvent();
}

void vekapplication_free(void)
{
    t_vekapplication *x;
    {
        std::lock_guard<std::mutex> guard(applock());
        x = s_app;
        s_app = nullptr;
    }
    if (!x)
        return;
    vek_setquitprocedure(nullptr);
    if (void *vek = VEK_SYM("vek")->thing)
        object_detach_byptr(x, vek);
    object_free(x);
}

void vekapplication_triggerscheddequeue(void)
{
    with_app([](t_vekapplication *x) { x->queue->triggerEvent(); });
}

void vekapplication_triggersysqelemdequeue(void)
{
    with_app([](t_vekapplication *x) { x->sysqueue->triggerEvent(); });
}

void vekapplication_triggerschedpoll(void)
{
    with_app([](t_vekapplication *x) {
        if (x->poll)
            x->poll->triggerEvent();
    });
}

void vekapplication_finishquit(void)
{
    veklogger_log(nullptr, VEKLOG_TRACE, "vekapplication_finishquit");
    juce::JUCEApplicationBase::quit();
    wake_message_loop();
}

VEK_END_C
