/* Reading and replacing settings files. Reads go through the native path so
 * that a file which exists but does not parse can be told apart from a
 * missing one; only the first is damage, and damage is renamed aside before
 * the caller falls back to its defaults, so what the user set is still on
 * disk. A file that is there but can't be read (no permission, a folder, a
 * pipe or a device, too large) is no damage: it is named, left as it is and
 * never written over in this run. Writes go through atomicfile_replace: the
 * old file stays whole until the new one is complete. A file another
 * program changed since this process read or wrote it is read again before
 * the save, and its changes are merged in (what this process changed wins);
 * the base of the next merge is the text this process meant to write, so
 * the other program's keys, which this one never held, stay at later saves.
 * A file that already holds the text (with the mode asked for) is left as
 * it is, so saving settings nobody changed costs no sync of the disk; a
 * file written where none was costs none either. The
 * look, merge and replace run holding a lock on the file's folder, so two
 * processes saving the same file at once each merge in what the other
 * wrote. */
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
#include <fcntl.h>
#include <sys/file.h>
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

/* What this process knows of a settings file it read or wrote: its text
 * (the base a save merges the other program's changes against), whether
 * the file held just that text, or why it was not read, when it is there
 * but could not be (it is then never written over: the user's file stays as
 * it is). */
struct known {
    std::string text;   /* read, or meant to be written before a merge */
    std::string unread;
    bool holdstext = true; /* the file held text when remembered (no merge added to it) */
};

std::mutex s_knownlock;
std::map<std::string, known> s_known;

void remember(const std::string &file, const std::string &text, const std::string &unread = "",
              bool holdstext = true)
{
    known k;
    k.text = text;
    k.unread = unread;
    k.holdstext = holdstext;
    std::lock_guard<std::mutex> guard(s_knownlock);
    s_known[file] = k;
}

/* The file's text now, read once for both questions below; readable is
 * false when it could not be read. */
struct ondisk {
    std::string text;
    unsigned mode = 0; /* its permission bits, when readable */
    bool readable = false;
    explicit ondisk(const std::string &file)
    {
        std::string reason;
        readable = regularfile_read(file.c_str(), SETTINGS_FILE_MAX, text, &reason, &mode);
    }
};

/* The file holds what this process last read or wrote there, so no other
 * program changed it since. Its text is compared: a replacement may reuse
 * the inode, size and clock tick of the one it replaced. */
bool unchanged_since(const known &before, const ondisk &now)
{
    if (!now.readable)
        return before.text.empty();
    return before.holdstext && now.text == before.text;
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

bool missing(const std::string &file)
{
    struct stat st;
    return ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
}

/* The file already holds the text, and is readable by its owner alone
 * when that is asked for; now is the file's text when it is still that. */
bool holds_already(const std::string &file, const char *text, size_t size, long owneronly, const ondisk *now)
{
    struct stat st;
    if (owneronly && (now && now->readable ? (now->mode & 0777) != 0600
                                           : ::stat(file.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600))
        return false;
    if (now && now->readable)
        return now->text.size() == size && std::memcmp(now->text.data(), text, size) == 0;
    return atomicfile_holds(file.c_str(), text, size) != 0;
}

/* ---- merging another program's changes ---- */

/* The entries compared and copied here are looked up by key: copying a
 * listed key walks the whole source, which per key of a large file would
 * make the merge quadratic. The three sides are read from JSON, so an
 * object value is the entry's own (a string, array or dictionary). */
std::string entry_text(_dictionary *d, symbol *key)
{
    atom a;
    _dictionary *one = dictionary_new();
    if (dictionary_getatom_ext(d, key, 0, &a) == VEK_ERR_NONE)
        dictionary_appendatom_flags(one, key, &a, a.a_type == ATOM_OBJ ? DICTIONARY_FLAG_NOFREE : 0);
    char *text = nullptr;
    dictionary_stringify(one, &text);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    object_free(one);
    return out;
}

/* Gives dst a copy of src's entry under key (an object value cloned). */
void copy_entry(_dictionary *src, _dictionary *dst, symbol *key)
{
    atom a;
    if (dictionary_getatom_ext(src, key, 0, &a) != VEK_ERR_NONE)
        return;
    if (a.a_type == ATOM_OBJ) {
        object *clone = a.a_w.w_obj ? (object *)object_clone(a.a_w.w_obj) : nullptr;
        if (!clone)
            return;
        a.a_w.w_obj = clone;
        if (dictionary_appendatom_flags(dst, key, &a, 0) != VEK_ERR_NONE)
            object_free(clone);
        return;
    }
    dictionary_appendatom(dst, key, &a);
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
            dictionary_deleteentry(mine, key);
            copy_entry(theirs, mine, key);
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

/* An exclusive lock on the folder holding file while it lives; a folder
 * that can't be locked (opened or flock refused) leaves the write unlocked. */
class folderlock {
public:
    explicit folderlock(const std::string &file)
    {
        size_t slash = file.rfind('/');
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~folderlock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    folderlock(const folderlock &) = delete;
    folderlock &operator=(const folderlock &) = delete;

private:
    int fd_ = -1;
};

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
    bool absent = false;
    if (!regularfile_read(file.c_str(), SETTINGS_FILE_MAX, text, &reason, nullptr, &absent)) {
        struct stat st;
        if (absent || (::lstat(file.c_str(), &st) != 0 && errno == ENOENT)) {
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
        folderlock locked(file);
        std::string mine(text, size);
        ondisk now(file);
        bool merging = !unchanged_since(before, now) && merge_theirs(file, before.text, text, size, merged);
        if (merging) {
            text = merged.c_str();
            size = merged.size();
        }
        /* a merge read the file again: it is compared afresh */
        if (holds_already(file, text, size, owneronly, merging ? nullptr : &now)) {
            remember(file, mine, "", !merging);
            return 0;
        }
        atomicfile_options options;
        if (owneronly)
            options.mode = 0600;
        /* A first write has no old file to keep whole: lost in a crash, it
         * leaves the defaults a missing file gives, so it costs no sync. */
        options.sync = !missing(file);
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
            remember(file, mine, "", !merging);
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
