/* Device documents of the vek object: "maketvkd" wraps a patcher file as a
 * device document beside it ("ampf" kind, optional "anno" annotation,
 * "ptch" patcher bytes; each block a four-character tag and a little-endian
 * 32-bit size), and "opentvkd" opens one as the patcher "testdevice".
 *
 * The whole source is read before the destination is written, and the
 * destination is replaced atomically, so a device save that writes its
 * patcher data to the device document and then wraps it in place loses
 * nothing when the write fails. Replacing another existing device
 * document asks first. */
#include "environment/questions.h"
#include "environment/vekobject/vekobj_private.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/loader.h"
#include "kernel/files/regularfile.h"
#include "kernel/services.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vekmsg;

const t_fourcc kSourceTypes[] = {VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('v', 'e', 'k', 'b'),
                                 VEK_FOURCC('T', 'E', 'X', 'T')};
const t_fourcc kDeviceType = VEK_FOURCC('t', 'v', 'k', 'd');

/* The kind index of a first atom, 0 when it names no kind. */
long kind_of(symbol *s)
{
    static const struct {
        const char *name;
        long index;
    } kinds[] = {{"audio", 1}, {"a", 1}, {"midi", 2}, {"m", 2}, {"instrument", 3}, {"i", 3},
                 {"notealgorithm_generator", 4}, {"notealgorithm_transformation", 5}};
    for (const auto &k : kinds)
        if (s == gensym(k.name))
            return k.index;
    return 0;
}

bool names_kind(const atom *a)
{
    return atom_gettype(a) != ATOM_SYM || atom_getsym(a) == vek_sym_empty() || kind_of(atom_getsym(a));
}

void put_block_header(std::string &out, const char *tag, uint32_t size)
{
    out.append(tag, 4);
    for (int i = 0; i < 4; i++)
        out.push_back((char)((size >> (8 * i)) & 0xFF));
}

/* Writes all of data to fd: 0 or an errno. */
int write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

/* Copies exactly size bytes of the source to fd: in the kernel where the
 * file system can, else through a buffer of 1 MiB. A source that is not
 * that long any more answers EIO. */
int copy_source(int source, int fd, uint64_t size)
{
    uint64_t left = size;
    while (left > 0) {
        ssize_t n = copy_file_range(source, nullptr, fd, nullptr, (size_t)std::min<uint64_t>(left, 1u << 30), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
            left == size)
            break; /* not between these files: the buffer below */
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        left -= (uint64_t)n;
    }
    if (left == 0)
        return 0;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[1u << 20]);
    if (!buffer)
        return ENOMEM;
    while (left > 0) {
        ssize_t n = read(source, buffer.get(), (size_t)std::min<uint64_t>(left, 1u << 20));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        if (int err = write_all(fd, buffer.get(), (size_t)n))
            return err;
        left -= (uint64_t)n;
    }
    return 0;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa = {}, sb = {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool may_replace(const std::string &destination)
{
    VekQuestion q;
    q.message = "Replace the device " + destination + "?";
    q.informative = "A device document of that name exists already.";
    q.setButton(1, "Replace");
    q.setButton(2, "Cancel");
    q.escapeButton = 2;
    return vek_question_ask(q).button == 1;
}

void m_maketvkd(X *, symbol *, long argc, atom *argv)
{
    long kind = 0;
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    bool located = false;
    if (argc >= 1 && atom_gettype(argv) == ATOM_SYM)
        kind = kind_of(atom_getsym(argv));
    if (argc == 2) {
        const atom *file = names_kind(argv) ? argv + 1 : argv;
        symbol *s = atom_gettype(file) == ATOM_SYM ? atom_getsym(file) : nullptr;
        if (s && s->name[0]) {
            std::strncpy(name, s->name, sizeof name - 1);
            t_fourcc outtype = 0;
            if (locatefile_extended(name, &path, &outtype, kSourceTypes, 3) != 0) {
                error("maketvkd: %s: file not found", s->name);
                return;
            }
            located = true;
        }
    } else if (argc >= 3) {
        if (atom_gettype(argv + 1) == ATOM_SYM && atom_getsym(argv + 1)->name[0]) {
            std::strncpy(name, atom_getsym(argv + 1)->name, sizeof name - 1);
            path = (short)atom_getlong(argv + 2);
            located = true;
        }
    }
    if (!located) {
        t_fourcc types[3] = {kSourceTypes[0], kSourceTypes[1], kSourceTypes[2]};
        t_fourcc outtype = 0;
        if (interface_open_dialog(name, &path, &outtype, types, 3) != 0)
            return;
    }
    t_fourcc code = tvkdtype_to_fourcharcode(kind ? kind : 1);
    symbol *annotation = argc >= 4 && atom_gettype(argv + 3) == ATOM_SYM ? atom_getsym(argv + 3) : nullptr;

    char native[VEK_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, name, native) != 0) {
        error("maketvkd: %s: file not found", name);
        return;
    }
    std::string source = native;
    const char *refusal = nullptr;
    int in = regularfile_open(native, &refusal);
    struct stat st = {};
    if (in < 0 || fstat(in, &st) != 0) {
        error("maketvkd: %s could not be read: %s", name,
              regularfile_refused_kind(refusal) ? refusal : std::strerror(errno ? errno : EIO));
        if (in >= 0)
            close(in);
        return;
    }
    const uint64_t size = (uint64_t)st.st_size;
    if (size >= ((uint64_t)1 << 32) || size == 0) {
        error(size ? "maketvkd: %s is 4 GiB or more, too large for a device" : "maketvkd: %s is empty", name);
        close(in);
        return;
    }
    /* The blocks' headers, then the source copied after them. */
    std::string head;
    put_block_header(head, "ampf", 4);
    for (int i = 3; i >= 0; i--)
        head.push_back((char)((code >> (8 * i)) & 0xFF));
    if (annotation) {
        size_t len = std::strlen(annotation->name);
        put_block_header(head, "anno", (uint32_t)(len + 1));
        head.append(annotation->name, len + 1);
    }
    put_block_header(head, "ptch", (uint32_t)size);

    std::string destination = source;
    size_t slash = destination.rfind('/');
    size_t dot = destination.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        destination.erase(dot);
    destination += ".tvkd";
    struct stat old = {};
    if (stat(destination.c_str(), &old) == 0 && !same_file(source, destination) && !may_replace(destination)) {
        close(in);
        return;
    }
    bool readfailed = false;
    int err = atomicfile_replace(destination, [&](int fd) {
        if (int e = write_all(fd, head.data(), head.size()))
            return e;
        int e = copy_source(in, fd, size);
        readfailed = e == EIO;
        return e;
    });
    close(in);
    if (readfailed)
        error("maketvkd: %s changed while it was read", name);
    else if (err == ENOMEM)
        error("maketvkd: not enough memory to copy %s", name);
    else if (err) {
        size_t base = destination.rfind('/');
        error("Could not open %s for writing", destination.c_str() + (base == std::string::npos ? 0 : base + 1));
    }
}

void m_opentvkd(X *, symbol *, long argc, atom *argv)
{
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc outtype = 0;
    t_fourcc types[1] = {kDeviceType};
    bool found = false;
    if (argc >= 1 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv)->name[0]) {
        std::strncpy(name, atom_getsym(argv)->name, sizeof name - 1);
        found = locatefile_extended(name, &path, &outtype, types, 1) == 0;
    }
    if (!found && interface_open_dialog(name, &path, &outtype, types, 1) != 0)
        return;
    t_handle h = nullptr;
    if (loader_loadtvkd_tohandle(name, path, &h) != 0 || !h)
        return;
    void *patcher = lowload_jpatcher_fromtvkd_data(VEK_SYM("testdevice"), *h, sysmem_handlesize(h), nullptr);
    if (patcher)
        object_method(patcher, VEK_SYM("vis"));
    sysmem_freehandle(h);
}

const vek_message kDevice[] = {
    {"maketvkd", M(m_maketvkd), {G}, true},
    {"opentvkd", M(on_main_thread<m_opentvkd>), {G}, true},
    {nullptr, nullptr, {}, false},
};

} // namespace

const vek_message *vek_device_messages(void) { return kDevice; }
