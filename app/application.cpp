/* VekApplication: the start-up stages at the toolkit's calling points, the
 * command line, foreground tracking, and the component and font helpers.
 *
 * Every command-line parameter is looked at in order until a deep link or a
 * host-launch marker ends the line; nothing after either is opened. */
#include "app/application.h"
#include "kernel/files/regularfile.h"
#include "app/startup.h"
#include "environment/shell/dropload.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/core.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/interfaces.h"
#include "ui/windows/jwind.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

VekApplication *s_application = nullptr;

constexpr const char *kLinkScheme = "q31vek://";

juce::String trimmed(const juce::String &parameter) { return parameter.trim().unquoted(); }

/* The patcher a link names, as the vek object will find it on the search
 * path: true unless it is there and is no regular file (a pipe would block
 * the main thread, a device never ends), which is refused by name. */
bool openable(const juce::String &name)
{
    char file[VEK_PATH_MAX], full[VEK_PATH_MAX];
    short folder = 0;
    t_fourcc type = 0;
    file[0] = 0;
    std::strncat(file, name.toRawUTF8(), sizeof file - 1);
    if (locatefile_extended(file, &folder, &type, nullptr, 0) != 0 || path_toabsolutesystempath(folder, file, full) != 0)
        return true; /* the vek object says it found none */
    const char *refusal = regularfile_refusal(full);
    if (!refusal)
        return true;
    cpost("Vek: couldn't handle URL, unable to open %s: %s\n", full, refusal);
    error("couldn't handle URL, unable to open %s: %s", full, refusal);
    return false;
}

/* "q31vek://domain/sub/path": the domain and the sub-path's first segment go
 * to the vek object; a link without a sub-path only warns. */
void handle_deeplink(const juce::String &link)
{
    juce::String rest = link.substring((int)std::strlen(kLinkScheme));
    juce::String domain = rest.upToFirstOccurrenceOf("/", false, false);
    juce::String subpath = juce::URL::removeEscapeChars(rest.fromFirstOccurrenceOf("/", false, false));
    if (subpath.isEmpty()) {
        object_warn(nullptr, "couldn't handle URL \"%s\", missing argument", link.toRawUTF8());
        return;
    }
    juce::String first = subpath.upToFirstOccurrenceOf("/", false, false);
    if (domain == "patcher" && !first.isEmpty() && !openable(first))
        return;
    if (void *vek = VEK_SYM("vek")->thing)
        object_method(vek, VEK_SYM("deeplink"), gensym(domain.toRawUTF8()), gensym(first.toRawUTF8()));
}

bool is_hostlaunch(const juce::String &p)
{
    if (p == "/sms")
        return true;
    return p.startsWith("vft_") && p.length() > 4 && p.substring(4).containsOnly("0123456789");
}

/* A relative name is taken from the folder the program was started in.
 * Only a regular file is opened: a pipe would block the start-up, a device
 * never ends; each refusal says why. */
void open_file(const juce::String &parameter)
{
    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(parameter);
    char name[VEK_PATH_MAX];
    short path = 0;
    std::string full = file.getFullPathName().toStdString();
    const char *refusal = full.size() >= VEK_PATH_MAX ? "name too long" : regularfile_refusal(full.c_str());
    if (refusal || path_frompathname(full.c_str(), &path, name) != 0) {
        juce::String shown = parameter.length() > 200 ? parameter.substring(0, 200) + "..." : parameter;
        /* an error, so the console shows it (and echoes it on standard output) */
        object_error(nullptr, "unable to open %s: %s", shown.toRawUTF8(), refusal ? refusal : "not a name Vek can open");
        error("unable to open %s: %s", shown.toRawUTF8(), refusal ? refusal : "not a name Vek can open");
        return;
    }
    dropload(name, path); /* a welcome window, once there is one, closes when this opens something */
}

juce::StringArray parameters_of(const juce::String &commandLine)
{
    juce::StringArray words;
    words.addTokens(commandLine, true);
    words.removeEmptyStrings();
    return words;
}

/* SIGTERM, SIGINT and SIGHUP ask to quit as the system's quit request does:
 * the handler only writes a byte to a pipe that the message loop watches. */
int s_signalpipe[2] = {-1, -1};

void on_signal(int)
{
    char b = 1;
    ssize_t n = write(s_signalpipe[1], &b, 1);
    (void)n;
}

void watch_signals(VekApplication *app)
{
    if (pipe2(s_signalpipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    juce::LinuxEventLoop::registerFdCallback(s_signalpipe[0], [app](int fd) {
        char buf[16];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        app->systemRequestedQuit();
    });
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

void unwatch_signals()
{
    if (s_signalpipe[0] < 0)
        return;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback(s_signalpipe[0]);
    close(s_signalpipe[0]);
    close(s_signalpipe[1]);
    s_signalpipe[0] = s_signalpipe[1] = -1;
}

} // namespace

VekApplication *vek_application(void) { return s_application; }

VekApplication::VekApplication() { s_application = this; }

VekApplication::~VekApplication()
{
    if (s_application == this)
        s_application = nullptr;
}

const juce::String VekApplication::getApplicationName() { return juce::String::fromUTF8(path_getappname()); }

const juce::String VekApplication::getApplicationVersion() { return "6.0"; }

bool VekApplication::moreThanOneInstanceAllowed()
{
    beforeEarlyStartup();
    vek_early_startup();
    return true;
}

void VekApplication::initialise(const juce::String &)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
    juce::StringArray parameters = getCommandLineParameterArray();
    juce::String joined = parameters.joinIntoString(" ");
    if (joined.isNotEmpty()) {
        size_t n = std::strlen(joined.toRawUTF8()) + 1;
        g_vekapp_commandline = (char *)sysmem_newptr((long)n);
        if (g_vekapp_commandline)
            std::memcpy(g_vekapp_commandline, joined.toRawUTF8(), n);
    }
    startupRan = true;
    if (vek_startup() != 0) {
        quit();
        return;
    }
    vekapplication_init();
    watch_signals(this);
    showConsoleAtStartup();
    processCommandLine(parameters);
    juce::MessageManager::callAsync([] { vek_startup_phase2(); }); /* once the loop runs */
    afterInitialise();
}

void VekApplication::shutdown()
{
    unwatch_signals();
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    /* a drag image still fading out is a window: it goes while the display is open */
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    if (startupRan)
        vek_shutdown();
    vekapplication_free();
}

void VekApplication::anotherInstanceStarted(const juce::String &commandLine)
{
    processCommandLine(parameters_of(commandLine));
}

void VekApplication::systemRequestedQuit()
{
    if (void *vek = VEK_SYM("vek")->thing)
        typedmess(vek, VEK_SYM("quit"), 0, nullptr);
}

void VekApplication::processCommandLine(const juce::StringArray &parameters)
{
    for (int i = 0; i < parameters.size(); i++) {
        juce::String p = trimmed(parameters[i]);
        if (p == "--log") {
            i++; /* its level word is no file */
            continue;
        }
        if (p.startsWith(kLinkScheme)) {
            handle_deeplink(p);
            return;
        }
        if (is_hostlaunch(p)) {
            g_vek_tarnstartup = 1;
            return;
        }
        if (p.isEmpty() || p.startsWith("-"))
            continue; /* switches, the system's process serial number included */
        open_file(p);
    }
}

/* Besides a place to read, the console is a window whose menus and keys
 * (File > New) are there when no document was opened. */
void VekApplication::showConsoleAtStartup()
{
    void *vek = VEK_SYM("vek")->thing;
    if (object_valid(vek) && object_attr_get(vek, VEK_SYM("vekatstartup")) &&
        object_attr_getchar(vek, VEK_SYM("vekatstartup")))
        vekcore_vekwindowcontroller_showstandalone();
}

void VekApplication::globalFocusChanged(juce::Component *)
{
    bool foreground = juce::Process::isForegroundProcess();
    if (foreground && inBackground) {
        inBackground = false;
        jwind_notifyprocessactive(1);
        sched_notifyappresumed();
    } else if (!foreground && !inBackground) {
        inBackground = true;
        hideAllTemporaryWindows();
        sched_notifyappsuspended();
        jwind_notifyprocessactive(0);
    }
}

void VekApplication::hideAllTemporaryWindows() { jwind_close_temporaries(); }

juce::Component *VekApplication::findAcceptableComponentAt(juce::Point<int> screenPoint,
                                                           const ComponentPredicate &accept)
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *top = desktop.getComponent(i);
        juce::Point<int> local = top->getLocalPoint(nullptr, screenPoint);
        if (top->getLocalBounds().contains(local))
            return getAcceptableComponentAt(top, local.x, local.y, accept);
    }
    return nullptr;
}

juce::Component *VekApplication::getAcceptableComponentAt(juce::Component *c, int x, int y,
                                                          const ComponentPredicate &accept)
{
    if (!c || !c->isVisible() || !c->getLocalBounds().contains(x, y))
        return nullptr;
    for (int i = c->getNumChildComponents(); --i >= 0;) {
        juce::Component *child = c->getChildComponent(i);
        if (juce::Component *found = getAcceptableComponentAt(child, x - child->getX(), y - child->getY(), accept))
            return found;
    }
    return accept && accept(c) ? c : nullptr;
}

juce::String VekApplication::getJuceFileFromVekPath(short path, const char *name)
{
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (path_topathname(path, name ? name : "", full) != 0)
        return {};
    if (path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return juce::String::fromUTF8(native);
}

/* The toolkit's scan of a font folder takes its subfolders too. */
void VekApplication::iterateFontsFolder(short path)
{
    juce::String folder = getJuceFileFromVekPath(path, "");
    if (folder.isNotEmpty())
        juce::Typeface::scanFolderForFonts(juce::File(folder));
}

/* The package layer lists the packages' "fonts" folders; it is not part of
 * this build, so there is nothing to scan yet. */
void vekapplication_addpackagefonts(void) { veklogger_log(nullptr, VEKLOG_TRACE, "vekapplication_addpackagefonts: no packages"); }
