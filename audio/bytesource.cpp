/* Byte sources over a descriptor (pread, so readers never disturb each
 * other's offsets) and over memory; scratch files made with O_TMPFILE (or a
 * temporary unlinked at once) so that nothing named is left behind by a
 * writer that never finishes. */
#include "audio/bytesource.h"

#include "kernel/files/atomicfile.h"
#include "kernel/files/regularfile.h"
#include "kernel/post.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vekaudio {

namespace {

// Owns the descriptor, so what descriptor() hands out is valid only while the source lives. The
// size is the one given at construction; read() doesn't consult it and finds the end through
// pread.
class FileSource : public ByteSource {
public:
    FileSource(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    int64_t size() const override { return size_; }
    int descriptor() const override { return fd_; }
    int64_t read(void *into, int64_t n) override
    {
        int64_t done = 0;
        // pread may deliver less than asked, so the loop goes on until n bytes are in. The end of
        // the file and a failure both end it, and the caller sees only a shorter count.
        while (done < n) {
            ssize_t got = ::pread(fd_, (char *)into + done, (size_t)(n - done), pos_ + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        pos_ += done;
        return done;
    }

private:
    int fd_;
    int64_t size_;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void *data, int64_t size) : data_((const char *)data), size_(size) {}
    int64_t size() const override { return size_; }
    int64_t read(void *into, int64_t n) override
    {
        // seek() allows positions past the end, where the remainder must be 0 and not negative.
        // With size 100, position 90 and n 20, left and take are 10 and the position becomes 100.
        int64_t left = pos_ < size_ ? size_ - pos_ : 0;
        int64_t take = std::min(n, left);
        if (take > 0)
            std::memcpy(into, data_ + pos_, (size_t)take);
        pos_ += take;
        return take;
    }

private:
    const char *data_;
    int64_t size_;
};

} // namespace

std::unique_ptr<ByteSource> ByteSource::openFile(const std::string &path)
{
    const char *refusal = nullptr;
    int fd = regularfile_open(path.c_str(), &refusal);
    if (fd < 0) {
        if (regularfile_refused_kind(refusal))
            error("%s: %s", path.c_str(), refusal); /* a pipe would hold the opening for ever */
        return nullptr;
    }
    struct stat st;
    // No object owns the descriptor yet, so this failure has to close it by hand.
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new FileSource(fd, (int64_t)st.st_size));
}

std::unique_ptr<ByteSource> ByteSource::fromMemory(const void *data, int64_t size)
{
    return std::unique_ptr<ByteSource>(new MemorySource(data, size < 0 ? 0 : size));
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.wav" gives "/", since the text before its slash is empty; "/snd/a.wav" gives "/snd".
    return slash == 0 ? "/" : path.substr(0, slash);
}

ScratchFile::ScratchFile(const std::string &target)
{
    std::string folder = folderOf(atomicfile_resolve(target));
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        return;
    std::string pattern = folder + "/.vekaudio.XXXXXX";
    std::string buffer = pattern;
    // mkostemp writes the chosen name into buffer, so the unlink must use buffer and not pattern.
    // The unlinked file lives on until its descriptor is closed.
    fd_ = mkostemp(&buffer[0], O_CLOEXEC);
    if (fd_ >= 0)
        ::unlink(buffer.c_str());
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int ScratchFile::commit(const std::string &target)
{
    if (fd_ < 0)
        return EBADF;
    return atomicfile_replace(target, [this](int out) -> int {
        struct stat st;
        if (fstat(fd_, &st) != 0)
            return errno ? errno : EIO;
        // An explicit offset makes the copy start at byte 0 wherever the writer left the
        // descriptor's own position.
        off_t from = 0;
        int64_t left = st.st_size;
        while (left > 0) {
            ssize_t n = copy_file_range(fd_, &from, out, nullptr, (size_t)std::min<int64_t>(left, 1 << 30), 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 comes here too. Each round copies at most 65536 bytes, then the kernel
            // copy is tried again.
            if (n <= 0) {
                /* copy_file_range refused (another file system): plain reads and writes */
                char buf[65536];
                ssize_t got = ::pread(fd_, buf, sizeof buf, from);
                // Ending early, with bytes still owed, is an error, so a short copy is never
                // reported as success.
                if (got <= 0)
                    return got < 0 ? errno : EIO;
                for (ssize_t w = 0; w < got;) {
                    ssize_t put = ::write(out, buf + w, (size_t)(got - w));
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                        return errno ? errno : EIO;
                    w += put;
                }
                // pread leaves from alone, while copy_file_range advances it itself; only this
                // branch adds to it.
                n = got;
                from += got;
            }
            left -= n;
        }
        return 0;
    });
}

} // namespace vekaudio
