/* Package archives through libarchive and the "vekzlib" object. Every
 * public entry binds the library first (archivelib.h) and fails with the
 * reason when it is missing; the helpers below run only after that.
 *
 * Invariant: an archive is checked in a first pass (every header and every
 * byte of data read, every name checked) before the second pass writes
 * anything, and the second pass writes into a fresh temporary folder that
 * is renamed into the destination only when the whole archive came out. */
#include "environment/packages/vekzlib.h"

#include "environment/packages/archivelib.h"
#include "kernel/files/path.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using reader = std::unique_ptr<struct archive, int (*)(struct archive *)>;

/* The bound library; only called once an entry point's load succeeded. */
const archivelib &la()
{
    // The reason is thrown away because the load cannot fail here any more. The pointer is used
    // without a test, so an entry point must have seen its own archivelib_load succeed before it
    // reaches any helper.
    std::string why;
    return *archivelib_load(why);
}

reader open_reader(const std::string &path, std::string &why)
{
    reader a(la().archive_read_new(), la().archive_read_free);
    la().archive_read_support_format_all(a.get());
    la().archive_read_support_filter_all(a.get());
    if (la().archive_read_open_filename(a.get(), path.c_str(), 16384) != ARCHIVE_OK) {
        why = la().archive_error_string(a.get()) ? la().archive_error_string(a.get()) : "cannot be opened";
        a.reset();
    }
    return a;
}

std::string reason(struct archive *a, const char *fallback)
{
    const char *e = la().archive_error_string(a);
    return e ? e : fallback;
}

/* A link inside the archive may point only at a relative place inside it. */
bool linkok(struct archive_entry *e)
{
    // A plain file or folder has neither target and passes. The target is measured from the
    // archive's root and not from the link's own folder, so a link "a/b/l" to "../x" is refused
    // although it would land on "a/x".
    const char *target = la().archive_entry_symlink(e);
    if (!target)
        target = la().archive_entry_hardlink(e);
    return !target || vekzlib_entryok(target);
}

/* What an entry is when it is none of a file, a folder or a link. */
const char *special_kind(struct archive_entry *e)
{
    switch (la().archive_entry_filetype(e)) {
    case AE_IFREG:
    case AE_IFDIR:
    case AE_IFLNK:
    case 0: /* a hard link's own type may be unset */
        return nullptr;
    case AE_IFCHR:
    case AE_IFBLK:
        return "a device";
    case AE_IFIFO:
        return "a named pipe";
    case AE_IFSOCK:
        return "a socket";
    default:
        return "of an unknown kind";
    }
}

/* An entry's name without "./" parts and a folder's closing slash, so the
 * same place written two ways is seen once. */
std::string plain_name(const std::string &name)
{
    // "./a//b/" splits into ".", "a", "", "b" and "", of which "a" and "b" are kept, giving "a/b".
    // A name like "./" gives an empty string, which vekzlib_unpackproject skips.
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != ".")
            out += (out.empty() ? "" : "/") + part;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

/* The first pass: every entry readable, inside the folder, a file, folder
 * or link, named once, and the whole within the limits. */
bool check_archive(const std::string &path, std::string &why)
{
    reader a = open_reader(path, why);
    if (!a)
        return false;
    struct archive_entry *e = nullptr;
    std::set<std::string> names;
    unsigned long long total = 0, files = 0, folders = 0;
    int r;
    // Only ARCHIVE_OK keeps the loop going. A mere warning from libarchive also ends it and, not
    // being ARCHIVE_EOF, is treated as damage below.
    while ((r = la().archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const char *name = la().archive_entry_pathname(e);
        std::string entry = std::string("entry '") + (name ? name : "") + "'";
        if (!name || !vekzlib_entryok(name) || !linkok(e)) {
            why = entry + " leaves its folder";
            return false;
        }
        if (const char *kind = special_kind(e)) {
            why = entry + " is " + kind;
            return false;
        }
        // insert answers false in second for a name already present, so "pkg/a" and "./pkg/a"
        // collide, and so do a file "pkg/a" and a folder "pkg/a/". Without this a later entry
        // could replace an earlier one while writing.
        if (!names.insert(plain_name(name)).second) {
            why = entry + " is in the archive twice";
            return false;
        }
        const bool folder = la().archive_entry_filetype(e) == AE_IFDIR;
        // The conditional picks one of the two counters and increments it before the comparison,
        // so the 250000th file is still accepted and the 250001st is refused.
        if (++(folder ? folders : files) > (folder ? VEKZLIB_FOLDERS_MAX : VEKZLIB_FILES_MAX)) {
            why = folder ? "more than " + std::to_string(VEKZLIB_FOLDERS_MAX) + " folders"
                         : "more than " + std::to_string(VEKZLIB_FILES_MAX) + " files";
            return false;
        }
        // An oversized entry is refused from its header, before its data is unpacked. The declared
        // size is optional and only a claim, so the loop below counts the real bytes as well.
        if (la().archive_entry_size_is_set(e) && (unsigned long long)la().archive_entry_size(e) > VEKZLIB_ENTRY_MAX) {
            why = entry + " declares " + std::to_string((long long)la().archive_entry_size(e)) +
                  " bytes, more than " + std::to_string(VEKZLIB_ENTRY_MAX);
            return false;
        }
        const void *buf;
        size_t size;
        la_int64_t offset;
        int d;
        unsigned long long bytes = 0;
        while ((d = la().archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
            bytes += size;
            total += size;
            // Both limits are checked after each block, so unpacking stops within one block of the
            // limit. Four entries of exactly 1 GiB bring total to 4 GiB and pass; a fifth is
            // refused at its first non-empty block.
            if (bytes > VEKZLIB_ENTRY_MAX || total > VEKZLIB_TOTAL_MAX) {
                why = entry + (bytes > VEKZLIB_ENTRY_MAX ? " holds more than " + std::to_string(VEKZLIB_ENTRY_MAX)
                                                          : " takes the archive past " + std::to_string(VEKZLIB_TOTAL_MAX)) +
                      " bytes";
                return false;
            }
        }
        if (d != ARCHIVE_EOF) {
            why = reason(a.get(), "damaged entry");
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        why = reason(a.get(), "damaged archive");
        return false;
    }
    return true;
}

// Writes each entry below into, relying on check_archive having accepted the same path: names are
// joined to into without a null test. It stops at the first failure and leaves the partial files
// for vekzlib_extract to delete.
bool write_entries(const std::string &path, const std::string &into, std::string &why)
{
    reader a = open_reader(path, why);
    if (!a)
        return false;
    reader out(la().archive_write_disk_new(), la().archive_write_free);
    // Besides restoring modification times, these options make libarchive itself refuse a path
    // holding ".." or one that would pass through a symbolic link, such as a link "a" followed by
    // an entry "a/f".
    la().archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    struct archive_entry *e = nullptr;
    int r;
    while ((r = la().archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        std::string target = into + "/" + la().archive_entry_pathname(e);
        la().archive_entry_set_pathname(e, target.c_str());
        // A hard link's target is the path of a file already extracted, so it gets the same prefix
        // as the name. A symbolic link's target is left alone, because it is resolved from the
        // link's own place and stays right after the move.
        if (const char *hard = la().archive_entry_hardlink(e))
            la().archive_entry_set_hardlink(e, (into + "/" + hard).c_str());
        if (la().archive_write_header(out.get(), e) != ARCHIVE_OK) {
            why = reason(out.get(), "cannot write entry");
            return false;
        }
        const void *buf;
        size_t size;
        la_int64_t offset;
        int d;
        while ((d = la().archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK)
            if (la().archive_write_data_block(out.get(), buf, size, offset) != ARCHIVE_OK) {
                why = reason(out.get(), "cannot write entry");
                return false;
            }
        if (d != ARCHIVE_EOF || la().archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            why = reason(a.get(), "damaged entry");
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        why = reason(a.get(), "damaged archive");
        return false;
    }
    return la().archive_write_close(out.get()) == ARCHIVE_OK;
}

// Moves each top-level item of from into to. An item of the same name there is replaced whole, not
// merged: an existing folder "pkg" is deleted with its contents before the new "pkg" takes its
// place.
bool move_into(const fs::path &from, const fs::path &to, std::string &why)
{
    std::error_code ec;
    for (const fs::directory_entry &item : fs::directory_iterator(from, ec)) {
        fs::path dest = to / item.path().filename();
        // symlink_status looks at the link itself, so a dangling link also counts as present, and
        // remove_all then deletes the link and not what it points at. The removal is needed since
        // rename will not replace a folder that has contents.
        if (fs::exists(fs::symlink_status(dest)))
            fs::remove_all(dest, ec);
        fs::rename(item.path(), dest, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
    }
    return !ec;
}

bool add_file(struct archive *out, const fs::path &file, const std::string &name, std::string &why)
{
    struct archive_entry *e = la().archive_entry_new();
    la().archive_entry_set_pathname(e, name.c_str());
    la().archive_entry_set_filetype(e, AE_IFREG);
    la().archive_entry_set_perm(e, 0644);
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    la().archive_entry_set_size(e, (la_int64_t)data.size());
    bool ok = la().archive_write_header(out, e) == ARCHIVE_OK &&
              la().archive_write_data(out, data.data(), data.size()) == (la_ssize_t)data.size();
    if (!ok)
        why = reason(out, "cannot write archive");
    la().archive_entry_free(e);
    return ok && !in.bad();
}

bool add_folder(struct archive *out, const std::string &name, std::string &why)
{
    struct archive_entry *e = la().archive_entry_new();
    la().archive_entry_set_pathname(e, (name + "/").c_str());
    la().archive_entry_set_filetype(e, AE_IFDIR);
    la().archive_entry_set_perm(e, 0755);
    bool ok = la().archive_write_header(out, e) == ARCHIVE_OK;
    if (!ok)
        why = reason(out, "cannot write archive");
    la().archive_entry_free(e);
    return ok;
}

// For "/x/pkg" holding "d/f" the entries are "pkg/", "pkg/d/" and "pkg/d/f". The iterator reaches
// a folder before its contents, so each folder's entry precedes what lies in it.
bool zip_tree(struct archive *out, const fs::path &folder, std::string &why)
{
    std::string top = folder.filename().string();
    if (!add_folder(out, top, why))
        return false;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink()) /* a link may lead out of the folder: not archived */
            continue;
        std::string name = top + "/" + fs::relative(it->path(), folder).string();
        bool ok = it->is_directory() ? add_folder(out, name, why)
                                     : !it->is_regular_file() || add_file(out, it->path(), name, why);
        if (!ok)
            return false;
    }
    if (ec)
        why = ec.message();
    return !ec;
}

/* ---- the "vekzlib" object ---- */

vekclass *s_class = nullptr;

void *vekzlib_new() { return object_alloc(s_class); }

void *m_getfilelist(object *, const char *archive)
{
    std::vector<std::string> names;
    std::string why;
    if (!archive || !vekzlib_list(archive, names, why))
        return nullptr;
    _atomarray *list = atomarray_new(0, nullptr);
    for (const std::string &n : names) {
        atom a;
        atom_setsym(&a, gensym(n.c_str()));
        atomarray_appendatom(list, &a);
    }
    return list;
}

// Hands the caller a new block holding the entry's bytes plus a zero byte that *size does not
// count: a 5-byte entry takes 6 bytes and reports 5, so text can be used as a C string. Ownership
// passes to the caller.
long m_getfiledata(object *, const char *archive, const char *entry, char **data, long *size)
{
    std::string bytes, why;
    if (!archive || !entry || !data || !size || !vekzlib_read(archive, entry, bytes, why))
        return -1;
    *data = (char *)sysmem_newptr((long)bytes.size() + 1);
    if (!*data)
        return -1;
    std::memcpy(*data, bytes.data(), bytes.size());
    (*data)[bytes.size()] = 0;
    *size = (long)bytes.size();
    return 0;
}

long m_unzip(object *, const char *archive, const char *folder)
{
    std::string why;
    if (!archive || !folder)
        return -1;
    if (vekzlib_extract(archive, folder, why))
        return 0;
    error("vekzlib: could not extract %s: %s", archive, why.c_str());
    return -1;
}

// dest and ext are joined as they stand, so ext must bring its own dot: "/a/b" and ".zip" give
// "/a/b.zip". A null ext means that dest is already complete.
long m_zipext(object *, const char *folder, const char *dest, const char *ext)
{
    std::string why;
    if (!folder || !dest)
        return -1;
    if (vekzlib_zipfolder(folder, std::string(dest) + (ext ? ext : ""), why))
        return 0;
    error("vekzlib: could not write %s: %s", dest, why.c_str());
    return -1;
}

/* A name as the kernel writes it ("Linux:/a/b") or a native one, native. */
std::string native_name(const char *name)
{
    char out[VEK_PATH_MAX] = "";
    if (path_nameconform(name, out, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0 || !*out)
        return name;
    return out;
}

// projname must have room for VEK_PATH_MAX bytes. Both outputs are cleared before the work, so
// after a failed unpacking they read as an empty name and path 0.
long m_unvekzip(object *, const char *archive, const char *dest, char *projname, short *outpath)
{
    std::string why;
    if (!archive || !dest || !projname || !outpath)
        return -1;
    *projname = 0;
    *outpath = 0;
    std::string file = native_name(archive), into = native_name(dest), folder, project;
    if (!vekzlib_unpackproject(file, into, folder, project, why)) {
        error("vekzlib: could not unpack %s: %s", archive, why.c_str());
        return -1;
    }
    short id = path_new_from_folder(folder.c_str());
    if (!id) {
        error("vekzlib: could not unpack %s: no folder %s", archive, folder.c_str());
        return -1;
    }
    std::snprintf(projname, VEK_PATH_MAX, "%s", project.c_str());
    *outpath = id;
    return 0;
}

long m_vekzip(object *, const char *folder, const char *dest)
{
    std::string why;
    if (!folder || !dest)
        return -1;
    if (vekzlib_zipfolder(native_name(folder), native_name(dest), why))
        return 0;
    error("vekzlib: could not write %s: %s", dest, why.c_str());
    return -1;
}

} // namespace

// project must come in empty, because the search fills it only while it is empty. The refusals
// made in this function itself come before vekzlib_extract, so they leave dest untouched.
bool vekzlib_unpackproject(const std::string &archive, const std::string &dest, std::string &folder,
                           std::string &project, std::string &why)
{
    std::vector<std::string> names;
    if (!vekzlib_check(archive, why) || !vekzlib_list(archive, names, why))
        return false;
    std::string top;
    for (const std::string &n : names) {
        std::string plain = plain_name(n);
        std::string first = plain.substr(0, plain.find('/'));
        if (first.empty())
            continue;
        if (!top.empty() && first != top) {
            why = "entries outside the project folder '" + top + "'";
            return false;
        }
        top = first;
        std::string rest = plain.size() > top.size() ? plain.substr(top.size() + 1) : std::string();
        const std::string ext = ".vekproj";
        // Only an entry directly in the top folder counts, so "pkg/sub/x.vekproj" is passed over.
        // The name needs something before the extension, and the first match wins.
        if (project.empty() && rest.find('/') == std::string::npos && rest.size() > ext.size() &&
            rest.compare(rest.size() - ext.size(), ext.size(), ext) == 0)
            project = rest;
    }
    if (top.empty() || project.empty()) {
        why = "no project file in a folder of its own";
        return false;
    }
    fs::path place = fs::path(dest) / top;
    // move_into would replace an existing folder of this name, so this test is what keeps an
    // earlier project from being deleted.
    if (fs::exists(fs::symlink_status(place))) {
        why = place.string() + " already exists";
        return false;
    }
    if (!vekzlib_extract(archive, dest, why))
        return false;
    folder = place.string();
    return true;
}

bool vekzlib_entryok(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    // Depth may go back to 0 but not below it at any point: "a/../b" runs 1, 0, 1 and is accepted,
    // while "a/../../b" runs 1, 0, -1 and is refused at the second "..".
    long depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            depth++;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// Names are appended as the archive writes them, unchecked, so a caller that builds paths from
// them has to run vekzlib_check first, as vekzlib_unpackproject does. After a failure names may
// hold the entries met so far.
bool vekzlib_list(const std::string &archive, std::vector<std::string> &names, std::string &why)
{
    if (!archivelib_load(why))
        return false;
    reader a = open_reader(archive, why);
    if (!a)
        return false;
    struct archive_entry *e = nullptr;
    int r;
    while ((r = la().archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        std::string name = la().archive_entry_pathname(e) ? la().archive_entry_pathname(e) : "";
        if (la().archive_entry_filetype(e) == AE_IFDIR && (name.empty() || name.back() != '/'))
            name += "/";
        names.push_back(name);
    }
    if (r != ARCHIVE_EOF)
        why = reason(a.get(), "damaged archive");
    return r == ARCHIVE_EOF;
}

// entry has to match the stored name exactly, so "a" does not find "./a". data must come in empty,
// since blocks are appended and its whole size is held against the limit.
bool vekzlib_read(const std::string &archive, const std::string &entry, std::string &data, std::string &why)
{
    if (!archivelib_load(why))
        return false;
    reader a = open_reader(archive, why);
    if (!a)
        return false;
    struct archive_entry *e = nullptr;
    while (la().archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        if (entry != (la().archive_entry_pathname(e) ? la().archive_entry_pathname(e) : ""))
            continue;
        char buf[16384];
        la_ssize_t n;
        while ((n = la().archive_read_data(a.get(), buf, sizeof buf)) > 0) {
            data.append(buf, (size_t)n);
            if (data.size() > VEKZLIB_READ_MAX) {
                why = "entry '" + entry + "' holds more than " + std::to_string(VEKZLIB_READ_MAX) + " bytes";
                return false;
            }
        }
        if (n < 0)
            why = reason(a.get(), "damaged entry");
        return n == 0;
    }
    why = "no entry '" + entry + "'";
    return false;
}

bool vekzlib_check(const std::string &archive, std::string &why)
{
    return archivelib_load(why) && check_archive(archive, why);
}

bool vekzlib_extract(const std::string &archive, const std::string &folder, std::string &why)
{
    if (!archivelib_load(why))
        return false;
    if (!fs::is_directory(folder)) {
        why = "no folder " + folder;
        return false;
    }
    // Checking before the temporary folder is made means that a refused archive leaves nothing
    // behind in the destination.
    if (!check_archive(archive, why))
        return false;
    // The folder lies inside the destination so that move_into can rename within one file system.
    // mkdtemp replaces the X's in place, and temp holds the real name afterwards.
    std::string temp = folder + "/.vekunpack-XXXXXX";
    if (!mkdtemp(temp.data())) {
        why = "cannot make a temporary folder";
        return false;
    }
    bool ok = write_entries(archive, temp, why) && move_into(temp, folder, why);
    std::error_code ec;
    fs::remove_all(temp, ec);
    return ok;
}

bool vekzlib_zipfolder(const std::string &folder, const std::string &path, std::string &why)
{
    if (!archivelib_load(why))
        return false;
    if (!fs::is_directory(folder)) {
        why = "no folder " + folder;
        return false;
    }
    // The temporary file sits next to the target, so the rename stays in one file system and
    // replaces an older archive in one step.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = "cannot make a temporary file";
        return false;
    }
    reader out(la().archive_write_new(), la().archive_write_free);
    la().archive_write_set_format_zip(out.get());
    bool ok = la().archive_write_open_fd(out.get(), fd) == ARCHIVE_OK && zip_tree(out.get(), folder, why);
    // The close stands before "&& ok" so that it runs even after a failure. It writes the zip's
    // directory, so an archive whose close failed is not usable.
    ok = la().archive_write_close(out.get()) == ARCHIVE_OK && ok;
    // libarchive does not close a descriptor given to it through archive_write_open_fd, so it is
    // closed here, after the archive's last bytes went through it.
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temp, path, ec);
    if (!ok || ec) {
        if (ec)
            why = ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

VEK_BEGIN_C

void vekzlib_initclass(void)
{
    if (s_class)
        return;
    // Instances are bare object headers: the methods ignore the object they are called on and keep
    // no state in it between calls.
    s_class = class_new("vekzlib", (method)vekzlib_new, nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_getfilelist, "getfilelist", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_getfiledata, "getfiledata", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_unzip, "unzip", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_zipext, "zipext", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_unvekzip, "unvekzip", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_vekzip, "vekzip", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_class);
}

VEK_END_C
