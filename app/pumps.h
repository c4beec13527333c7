/* The main-thread pumps: each services one of the kernel's main-thread
 * queues inside the toolkit's message loop, at most once per interval.
 *
 * A pump's triggered, scheduled and running marks, its interval and the end
 * time of its last run change only under its own critical section, so any
 * thread may trigger it; the work itself always runs on the message thread.
 * Repeated triggers before a run are absorbed by "triggered"; a trigger
 * during a run re-arms the pump when the run ends, one interval after it. */
#ifndef VEK_APP_PUMPS_H
#define VEK_APP_PUMPS_H
#include <juce_events/juce_events.h>

class MainThreadEventHandler : private juce::Timer, private juce::MessageListener {
public:
    explicit MainThreadEventHandler(double intervalms);
    ~MainThreadEventHandler() override;

    /* Asks for a run: at once when an interval has passed since the last
     * one ended, else when it has. Any thread. */
    void triggerEvent();
    void setInterval(double ms);
    double getInterval() const;

protected:
    /* One run's work, on the message thread. */
    virtual void handleEvent() = 0;

private:
    void timerCallback() override;
    void handleMessage(const juce::Message &) override;
    void invoke();
    void schedule_locked();

    juce::CriticalSection lock;
    bool triggered = false, scheduled = false, running = false;
    double interval;
    double lastEnd = 0;
};

/* The three pumps of the application object. */
class QueueHandler : public MainThreadEventHandler {
public:
    using MainThreadEventHandler::MainThreadEventHandler;
protected:
    void handleEvent() override;
};

class SysqueueHandler : public MainThreadEventHandler {
public:
    using MainThreadEventHandler::MainThreadEventHandler;
protected:
    void handleEvent() override;
};

class SchedPollHandler : public MainThreadEventHandler {
public:
    using MainThreadEventHandler::MainThreadEventHandler;
protected:
    void handleEvent() override;
};

/* The display-refresh interval for a refresh rate: 1000 / rate, or
 * 33.333 ms for a rate below 1. */
double vekapplication_refreshinterval(double rate);

/* The application object's pumps, for tests and the benchmark; null while
 * there is no application object. */
struct vekapplication_pumps {
    MainThreadEventHandler *queue, *sysqueue, *poll;
};
vekapplication_pumps vekapplication_getpumps();
#endif
