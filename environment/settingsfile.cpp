/* Reading and replacing settings files. Reads go through the native path so
 * that a file which exists but does not parse can be told apart from a
 * missing one; only the first is damage, and damage is renamed aside before
 * the caller falls back to its defaults, so what the user set is still on
 * disk. Writes go through atomicfile_replace: the old file stays whole
 * until the new one is complete. A file that already holds the text (with
 * the mode asked for) is left as it is, so saving settings nobody changed
 * costs no sync of the disk. */
#include "environment/settingsfile.h"
#include "kernel/files/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool native_path(const char *name, short path, std::string &out)
{
    char buf[VEK_PATH_MAX];
    if (!name || path_toabsolutesystempath(path, name, buf) != 0)
        return false;
    out = buf;
    return true;
}

bool exists(const std::string &file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool read_text(const std::string &file, std::string &text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

void keep_aside(const char *name, const std::string &file)
{
    std::string aside = settingsfile_asidename(file);
    if (::rename(file.c_str(), aside.c_str()) == 0) {
        const char *slash = std::strrchr(aside.c_str(), '/');
        error("%s is damaged; it was kept as %s and the defaults are used", name, slash ? slash + 1 : aside.c_str());
    } else {
        error("%s is damaged and could not be kept aside (%s); the defaults are used", name, std::strerror(errno));
    }
}

/* The file already holds the text, and is readable by its owner alone
 * when that is asked for. */
bool holds_already(const std::string &file, const char *text, size_t size, long owneronly)
{
    struct stat st;
    if (owneronly && (::stat(file.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600))
        return false;
    return atomicfile_holds(file.c_str(), text, size) != 0;
}

} // namespace

std::string settingsfile_asidename(const std::string &file)
{
    std::string base = file + SETTINGSFILE_DAMAGED_SUFFIX;
    struct stat st;
    if (::lstat(base.c_str(), &st) != 0)
        return base;
    for (int n = 2;; n++) {
        std::string candidate = base + "-" + std::to_string(n);
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
}

VEK_BEGIN_C

t_vek_err settingsfile_read(const char *name, short path, _dictionary **d)
{
    if (!d)
        return VEK_ERR_GENERIC;
    *d = nullptr;
    std::string file, text;
    if (!native_path(name, path, file) || !exists(file))
        return VEK_ERR_GENERIC;
    if (read_text(file, text))
        *d = dictionary_fromjson(text.c_str());
    if (*d)
        return VEK_ERR_NONE;
    keep_aside(name, file);
    return VEK_ERR_INVALID_PTR;
}

int settingsfile_write(const char *name, short path, const char *text, size_t size, long owneronly)
{
    std::string file;
    int err = EINVAL;
    if (native_path(name, path, file)) {
        if (holds_already(file, text, size, owneronly))
            return 0;
        atomicfile_options options;
        if (owneronly)
            options.mode = 0600;
        err = atomicfile_replace(file, [&](int fd) -> int {
            for (size_t done = 0; done < size;) {
                ssize_t n = ::write(fd, text + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                done += (size_t)n;
            }
            return 0;
        }, options);
    }
    if (err)
        error("error %d writing %s", err, name ? name : "");
    return err;
}

int settingsfile_writedictionary(_dictionary *d, const char *name, short path, long owneronly)
{
    t_handle h = nullptr;
    if (!d || dictionary_serializeblob(d, &h) != VEK_ERR_NONE) {
        error("error %d writing %s", EINVAL, name ? name : "");
        return EINVAL;
    }
    const char *json = h && *h ? *h : "";
    int err = settingsfile_write(name, path, json, std::strlen(json), owneronly);
    sysmem_freehandle(h);
    return err;
}

VEK_END_C
