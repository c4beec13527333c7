/* Reading only regular files (see the header). The name is looked at
 * before it is opened, so a pipe, a device or a folder is never
 * opened for reading; the open itself does not block (a pipe swapped in
 * after the look would otherwise hold it), and the descriptor is looked at
 * again before it is handed out. */
#include "kernel/files/regularfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *refusal_of(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return nullptr;
    if (S_ISDIR(st.st_mode))
        return "a folder, not a regular file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device, not a regular file";
    if (S_ISSOCK(st.st_mode))
        return "a socket, not a regular file";
    return "not a regular file";
}

const char *error_text(int err) { return err == ENOENT ? "no such file" : std::strerror(err); }

/* regularfile_refusal; absent tells that nothing, not even a link, has the
 * name. The name is looked at without following a link first: a failure
 * there is the failure stat would meet on the way, and what is no link is
 * what stat would find. */
const char *refusal_by_name(const char *native, bool *absent)
{
    struct stat st;
    if (absent)
        *absent = false;
    if (!native || !*native)
        return "no such file";
    if (lstat(native, &st) != 0) {
        if (absent)
            *absent = errno == ENOENT;
        return error_text(errno);
    }
    if (S_ISLNK(st.st_mode) && stat(native, &st) != 0)
        return error_text(errno);
    return refusal_of(st);
}

/* regularfile_open, with what the descriptor's fstat told in st. A
 * descriptor only read here keeps O_NONBLOCK, which reads of a regular
 * file ignore; the read clears it if one refuses to wait. */
int open_regular(const char *native, int access, const char **refusal, struct stat &st, bool handed_out,
                 bool *absent)
{
    const char *why = refusal_by_name(native, absent);
    int fd = -1;
    if (!why) {
        fd = open(native, (access & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            why = error_text(errno);
        else if (fstat(fd, &st) != 0)
            why = error_text(errno);
        else
            why = refusal_of(st);
        if (why && fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    /* Of the flags it was opened with, only O_NONBLOCK is one F_SETFL sets:
     * setting none clears it without asking for the others first. */
    if (fd >= 0 && handed_out)
        fcntl(fd, F_SETFL, 0);
    if (refusal)
        *refusal = why;
    return fd;
}

} // namespace

VEK_BEGIN_C

const char *regularfile_refusal(const char *native)
{
    return refusal_by_name(native, nullptr);
}

int regularfile_open(const char *native, const char **refusal)
{
    return regularfile_open_mode(native, O_RDONLY, refusal);
}

int regularfile_open_mode(const char *native, int access, const char **refusal)
{
    struct stat st;
    return open_regular(native, access, refusal, st, true, nullptr);
}

long regularfile_refused_kind(const char *refusal)
{
    static const char tail[] = "not a regular file";
    const size_t n = refusal ? std::strlen(refusal) : 0;
    return n >= sizeof tail - 1 && std::strcmp(refusal + n - (sizeof tail - 1), tail) == 0;
}

VEK_END_C

namespace {

std::string larger_than(size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

} // namespace

bool regularfile_fits(const char *native, size_t limit, std::string *reason)
{
    const char *why = refusal_by_name(native, nullptr);
    struct stat st;
    if (!why && stat(native, &st) != 0)
        why = error_text(errno);
    if (why) {
        if (reason)
            *reason = why;
        return false;
    }
    if ((size_t)st.st_size > limit) {
        if (reason)
            *reason = larger_than(limit);
        return false;
    }
    return true;
}

bool regularfile_read(const char *native, size_t limit, std::string &out, std::string *reason, unsigned *mode,
                      bool *absent)
{
    out.clear();
    const char *why = nullptr;
    struct stat st;
    const int fd = open_regular(native, O_RDONLY, &why, st, false, absent);
    if (fd < 0) {
        if (reason)
            *reason = why ? why : "can't be opened";
        return false;
    }
    if (mode)
        *mode = (unsigned)(st.st_mode & 07777);
    const std::string toolarge = larger_than(limit);
    bool ok = (size_t)st.st_size <= limit;
    if (!ok && reason)
        *reason = toolarge;
    if (ok) {
        out.reserve((size_t)st.st_size);
        char buf[65536];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && fcntl(fd, F_SETFL, 0) == 0) /* a file system that honours it */
                continue;
            if (n < 0) {
                ok = false;
                if (reason)
                    *reason = error_text(errno);
                break;
            }
            if (n == 0)
                break;
            if (out.size() + (size_t)n > limit) { /* grew while being read */
                ok = false;
                if (reason)
                    *reason = toolarge;
                break;
            }
            out.append(buf, (size_t)n);
        }
    }
    close(fd);
    if (!ok)
        out.clear();
    return ok;
}
