/* Reading and replacing settings files. Reads go through the native path so
 * that a file which exists but does not parse can be told apart from a
 * missing one; only the first is damage, and damage is renamed aside before
 * the caller falls back to its defaults, so what the user set is still on
 * disk. A file that is there but can't be read (no permission, a folder, a
 * pipe or a device, too large) is no damage: it is named, left as it is and
 * never written over in this run. Writes go through atomicfile_replace: the
 * old file stays whole until the new one is complete. A file another
 * program changed since this process read or wrote it is read again before
 * the save, and its changes are merged in (what this process changed wins).
 * A file that already holds the text (with the mode asked for) is left as
 * it is, so saving settings nobody changed costs no sync of the disk. */
#include "environment/settingsfile.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/regularfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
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

/* A settings file is read only when it is a regular file within this size. */
constexpr size_t SETTINGS_FILE_MAX = 64u << 20;

/* What this process knows of a settings file it read or wrote: the file as
 * it was then (so a change by another program is seen) and its text (the
 * base a save merges the other program's changes against), or why it was
 * not read, when it is there but could not be (it is then never written
 * over: the user's file stays as it is). */
struct known {
    bool seen = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    std::string text;
    std::string unread;
};

std::mutex s_knownlock;
std::map<std::string, known> s_known;

/* The file as it is now (seen false when there is none). */
known look(const std::string &file)
{
    known k;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) {
        k.seen = true;
        k.dev = st.st_dev;
        k.ino = st.st_ino;
        k.size = st.st_size;
        k.mtime = st.st_mtim;
    }
    return k;
}

bool same_file(const known &a, const known &b)
{
    return a.seen == b.seen && (!a.seen || (a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
                                            a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec));
}

void remember(const std::string &file, const std::string &text, const std::string &unread = "")
{
    known k = look(file);
    k.text = text;
    k.unread = unread;
    std::lock_guard<std::mutex> guard(s_knownlock);
    s_known[file] = k;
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

/* ---- merging another program's changes ---- */

std::string entry_text(_dictionary *d, symbol *key)
{
    _dictionary *one = dictionary_new();
    symbol *keys[] = {key, nullptr};
    dictionary_copyentries(d, one, keys);
    char *text = nullptr;
    dictionary_stringify(one, &text);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    object_free(one);
    return out;
}

_dictionary *sub_dictionary(_dictionary *d, symbol *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, key, &o) == VEK_ERR_NONE && o &&
                   object_classname(o) == VEK_SYM("dictionary")
               ? (_dictionary *)o
               : nullptr;
}

std::vector<symbol *> keys_of(_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<symbol *> out(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    return out;
}

/* Makes mine hold what theirs changed since base (true when that changed
 * mine): an entry mine left as
 * base had it takes theirs (or goes, when theirs removed it), an entry only
 * theirs added joins, an entry mine changed stays mine; dictionaries on all
 * three sides merge entry by entry. */
bool merge(_dictionary *base, _dictionary *mine, _dictionary *theirs)
{
    bool changed = false;
    for (symbol *key : keys_of(theirs)) {
        bool inmine = dictionary_hasentry(mine, key), inbase = base && dictionary_hasentry(base, key);
        _dictionary *b = sub_dictionary(base, key), *m = sub_dictionary(mine, key), *t = sub_dictionary(theirs, key);
        if (b && m && t) {
            changed |= merge(b, m, t);
            continue;
        }
        bool take = inmine ? inbase && entry_text(mine, key) == entry_text(base, key)      /* mine left it */
                           : !(inbase && entry_text(base, key) == entry_text(theirs, key)); /* mine did not remove it */
        if (take && !(inmine && entry_text(mine, key) == entry_text(theirs, key))) {
            changed = true;
            symbol *keys[] = {key, nullptr};
            dictionary_deleteentry(mine, key);
            dictionary_copyentries(theirs, mine, keys);
        }
    }
    for (symbol *key : keys_of(mine))
        if (!dictionary_hasentry(theirs, key) && base && dictionary_hasentry(base, key) &&
            entry_text(mine, key) == entry_text(base, key)) {
            changed = true;
            dictionary_deleteentry(mine, key);
        }
    return changed;
}

/* The text to save in place of mine when another program changed the file
 * since this process read or wrote it: true with mine and their changes
 * merged, false when their file adds nothing to mine. */
bool merge_theirs(const std::string &file, const std::string &basetext, const char *text, size_t size,
                  std::string &out)
{
    std::string theirtext, reason;
    if (!regularfile_read(file.c_str(), SETTINGS_FILE_MAX, theirtext, &reason))
        return false;
    _dictionary *theirs = dictionary_fromjson(theirtext.c_str());
    _dictionary *mine = dictionary_fromjson(std::string(text, size).c_str());
    _dictionary *base = basetext.empty() ? nullptr : dictionary_fromjson(basetext.c_str());
    bool merged = theirs && mine && merge(base, mine, theirs);
    if (merged) {
        t_handle h = nullptr;
        merged = dictionary_serializeblob(mine, &h) == VEK_ERR_NONE && h && *h;
        if (merged)
            out = *h;
        sysmem_freehandle(h);
    }
    for (_dictionary *d : {theirs, mine, base})
        if (d)
            object_free(d);
    return merged;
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
    std::string file, text, reason;
    if (!native_path(name, path, file))
        return VEK_ERR_GENERIC;
    if (!regularfile_read(file.c_str(), SETTINGS_FILE_MAX, text, &reason)) {
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
            remember(file, "");
            return VEK_ERR_GENERIC;
        }
        /* there, but not to be read: not damage, and not to be replaced */
        error("%s could not be read (%s); the defaults are used and the file is left as it is", file.c_str(),
              reason.c_str());
        remember(file, "", reason);
        return VEK_ERR_GENERIC;
    }
    *d = dictionary_fromjson(text.c_str());
    if (*d) {
        remember(file, text);
        return VEK_ERR_NONE;
    }
    keep_aside(name, file);
    remember(file, "");
    return VEK_ERR_INVALID_PTR;
}

int settingsfile_write(const char *name, short path, const char *text, size_t size, long owneronly)
{
    std::string file, merged;
    int err = EINVAL;
    if (native_path(name, path, file)) {
        known before;
        {
            std::lock_guard<std::mutex> guard(s_knownlock);
            auto at = s_known.find(file);
            if (at != s_known.end())
                before = at->second;
        }
        if (!before.unread.empty()) {
            error("%s was not read (%s), so it is not written over", file.c_str(), before.unread.c_str());
            return EPERM;
        }
        if (!same_file(before, look(file)) && merge_theirs(file, before.text, text, size, merged)) {
            text = merged.c_str();
            size = merged.size();
        }
        if (holds_already(file, text, size, owneronly)) {
            remember(file, std::string(text, size));
            return 0;
        }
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
        if (!err)
            remember(file, std::string(text, size));
    }
    if (err)
        error("error %d writing %s (%s)", err, name ? name : "", std::strerror(err));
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
