/* The JUCE application: VekApplication runs the two start-up stages and the
 * shutdown, hands the command line (and later launches' command lines) to
 * processCommandLine, and tracks whether the process is in the foreground.
 *
 * The toolkit calls moreThanOneInstanceAllowed before initialise; the early
 * start-up runs there, so the kernel and its callback tables exist before
 * the first message is dispatched. shutdown runs the shutdown stage only when
 * initialise ran the main start-up. */
#ifndef VEK_APP_APPLICATION_H
#define VEK_APP_APPLICATION_H
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VekApplication : public juce::JUCEApplication, public juce::FocusChangeListener {
public:
    VekApplication();
    ~VekApplication() override;

    const juce::String getApplicationName() override;    /* the kernel's application name */
    const juce::String getApplicationVersion() override; /* "6.0" */
    bool moreThanOneInstanceAllowed() override;          /* runs the early start-up; true */
    void initialise(const juce::String &commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String &commandLine) override;
    void systemRequestedQuit() override;                 /* sends "quit" to the vek object */
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /* Hooks at the start of moreThanOneInstanceAllowed and at the end of
     * initialise, for subclasses (tests); empty here. */
    virtual void beforeEarlyStartup() {}
    virtual void afterInitialise() {}

    void globalFocusChanged(juce::Component *focused) override;

    /* Deep links, host-launch markers, skipped switches and files to open,
     * each parameter in order (see processCommandLine in application.cpp). */
    static void processCommandLine(const juce::StringArray &parameters);
    /* Shows the console while the vek object's "vekatstartup" preference is
     * on; initialise calls it before opening the command line's documents. */
    static void showConsoleAtStartup();

    /* The component under a screen point, searched in the frontmost window
     * that contains it: the deepest visible one the predicate accepts. */
    using ComponentPredicate = std::function<bool(juce::Component *)>;
    static juce::Component *findAcceptableComponentAt(juce::Point<int> screenPoint, const ComponentPredicate &accept);
    static juce::Component *getAcceptableComponentAt(juce::Component *c, int x, int y,
                                                      const ComponentPredicate &accept);

    /* Native path of a file in a folder given by path id; empty on failure. */
    static juce::String getJuceFileFromVekPath(short path, const char *name);
    /* Registers the fonts of a folder and of its subfolders with the toolkit. */
    static void iterateFontsFolder(short path);
    /* Hides every top-level window whose peer is a temporary one. */
    static void hideAllTemporaryWindows();

    bool isInBackground() const { return inBackground; }

private:
    bool inBackground = false;
    bool startupRan = false;
};

/* The application instance the toolkit made, or null (a test, vekrun). */
VekApplication *vek_application(void);
/* Start-up step: files the temporary windows' hider the windows call at
 * shutdown. */
void vekapplication_register(void);

#endif
