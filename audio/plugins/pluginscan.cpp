/* A plug-in file is scanned in a child process: the child asks the format
 * for the file's descriptions and writes them back as the XML of a plug-in
 * list; a child that crashes, fails or hangs leaves the file on the cache's
 * list of bad files and the host unharmed. */
#include "audio/plugins/pluginhost_internal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This bounds the whole answer, not one read: the deadline is fixed once before the loop, so a
// child that trickles bytes is still cut off after 30 s.
constexpr int kScanSeconds = 30;

// Runs in the child only and leaves through _exit, so the exit handlers and stdio buffers copied
// by fork do not run or flush a second time. Status 0 tells the parent that the whole text went
// out, 3 that a write failed.
[[noreturn]] void scan_child(juce::AudioPluginFormat &format, const juce::String &file, int out)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, file);
    juce::KnownPluginList list;
    for (auto *d : found)
        list.addType(*d);
    std::string text = list.createXml()->toString().toStdString();
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // A pipe may take less than it is offered: of 100000 bytes with 65536 taken, 34464 stay
        // for the next turn.
        ssize_t n = write(out, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3);
        p += n;
        left -= (size_t)n;
    }
    _exit(0);
}

// Without a preferences folder there is no list, and the error is then the only trace of the
// failure.
void refuse(juce::AudioPluginFormat &format, const juce::String &file, const char *why)
{
    error("%s: the plug-in %s while scanned; it is left out", file.toRawUTF8(), why);
    juce::File cache;
    if (juce::KnownPluginList *list = jpluginwrapper_knownplugins_forformat(format, cache)) {
        list->addToBlacklist(file);
        jpluginwrapper_writelist(cache, *list);
    }
}

} // namespace

bool jpluginwrapper_scan(juce::AudioPluginFormat &format, const juce::String &file,
                         juce::OwnedArray<juce::PluginDescription> &results)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error("%s: could not scan the plug-in: %s", file.toRawUTF8(), std::strerror(errno));
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        error("%s: could not scan the plug-in: %s", file.toRawUTF8(), std::strerror(errno));
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        scan_child(format, file, fds[1]);
    }
    // The parent drops its own write end, since read reports end of file only when no process
    // holds one; otherwise the loop would wait for the deadline after the child had finished.
    close(fds[1]);
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kScanSeconds);
    bool hung = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, (int)left.count());
        if (r < 0 && errno == EINTR)
            continue;
        // Zero from poll is the deadline; an error ends the loop too, but leaves the verdict to
        // the exit status.
        if (r <= 0) {
            hung = r == 0;
            break;
        }
        char buffer[4096];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, (size_t)n);
    }
    // Closed before the wait, so that a child still writing meets a broken pipe instead of
    // blocking for ever on a full one.
    close(fds[0]);
    if (hung)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        char why[64];
        if (hung)
            std::snprintf(why, sizeof why, "did not answer in %d s", kScanSeconds);
        else if (WIFSIGNALED(status))
            std::snprintf(why, sizeof why, "crashed (signal %d)", WTERMSIG(status));
        else
            std::snprintf(why, sizeof why, "failed (status %d)", WEXITSTATUS(status));
        refuse(format, file, why);
        return false;
    }
    // A child that found nothing also exits with 0, so true can come with empty results.
    juce::KnownPluginList list;
    jpluginwrapper_readlist(juce::String::createStringFromData(text.data(), (int)text.size()), list);
    for (const auto &d : list.getTypes())
        results.add(new juce::PluginDescription(d));
    return true;
}
